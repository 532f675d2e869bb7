// Main block of KorvexBuilder. Several designers may run at once: there is no single-instance check.
#include "admin/UImportLib.h"
#include "admin/uKorvexDependencies.h"
#include "admin/uKorvexExport.h"
#include "admin/ui/UserPass.h"
#include "admin/ui/uDosToKorvexMap.h"
#include "admin/ui/uExport.h"
#include "admin/ui/uExportUserAction.h"
#include "admin/ui/uImportFromDosWindow.h"
#include "admin/ui/ufrmUserManager.h"
#include "designer/UFormwrightDM.h"
#include "designer/ui/DesignServices.h"
#include "designer/ui/DesignerEditors.h"
#include "designer/ui/MyKorvexGrid.h"
#include "designer/ui/TreeView.h"
#include "designer/ui/uMainForm.h"
#include "designer/ui/uSaveAs.h"
#include "entry/UProGridForm.h"
#include "inspector/uKorvexTI.h"
#include "inspector/uProperties.h"
#include "reportdesign/UPrintDocFrm.h"
#include "reportdesign/TFrmReport.h"
#include "reportdesign/USDDReports.h"

#include "apps/ProgramStart.h"

#include <QApplication>
#include <QTableView>
#include <memory>

namespace {

// The editors and shared dialogs of the subsystems this program holds.
void RegisterServices()
{
    TBuilderServices &services = BuilderServices();
    services.PickFromList = PickFromOpenList;
    services.CreateVisualDesigner = CreateVisualDesignerEditor;
    services.CreateInspector = CreateInspector;
    services.CreateTextInterface = CreateTextInterface;
    services.CreateReportDesigner = CreateReportDesigner;
    services.CreateLibrary = CreateLibraryWindow;
    services.CreateUserManager = CreateUserManagerWindow;
    services.ImportFromDos = ShowImportFromDos;
    services.ShowDosToKorvexMap = ShowDosToKorvexMap;
    services.ShowCopyTo = ShowCopyToDialog;
    services.ShowPrintFormatDesigner = ShowPrintFormatDesigner;
    services.ShowSDDReports = ShowSDDReports;
    services.Library.CreateImportLib = [] { return std::make_unique<TLibraryImport>(); };
    services.Library.CreateDependencies = [] { return std::make_unique<TKorvexDependencyResolver>(); };
    services.Library.CreateExport = [] { return std::make_unique<TKorvexExporter>(); };
    services.Library.ShowUserPass = ShowUserPassDialog;
    services.Library.ShowExport = ShowExportDialog;
    services.Library.ShowExportUserAction = ShowExportUserActionDialog;
    // "New Value" of the designer's grids opens the program's value-list dialog.
    TMyKorvexGrid::ShowValueList() = [](const QString &listName, const QString &transType, const QString &databaseName) {
        TProGridForm::Instance().ShowValues(listName, transType, databaseName);
    };
}

} // namespace

int main(int argc, char **argv)
{
    if (PrintVersionIfAsked(argc, argv))
        return 0;
    return RunProgram(argc, argv, "KorvexBuilder", [] {
        RegisterServices();
        // The main window first, then the data module; showing the window runs the login, queued, so the data
        // module is in place by then.
        auto window = std::make_unique<TfrmBuilder>();
        TFormwrightDM dm;
        window->SetDataModule(&dm);
        window->show();
        const int result = QApplication::exec();
        // The windows and their editors go before the data module their queries run on.
        window.reset();
        return result;
    });
}
