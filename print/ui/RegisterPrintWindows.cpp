/*
 * Hands the window functions to the print engines, the option dispatcher and the chart hook as
 * callbacks. Nothing is shown while it runs; a window opens when its callback is invoked later.
 */
#include "print/ui/RegisterPrintWindows.h"

#include "foundation/uDispatch.h"
#include "print/UDosPrint.h"
#include "print/ui/DosPreviewWindow.h"
#include "print/ui/KorvexGraph.h"
#include "print/ui/PrintFromFile.h"
#include "print/ui/PrintPreviewWindow.h"
#include "print/ui/UChequePrinting.h"
#include "print/ui/uPQProvidePrintDoc.h"
#include "print/ui/uPrintTree.h"
#include "print/ui/uEntryPrint.h"
#include "query/ui/ChartHook.h"

void RegisterPrintWindows()
{
    TPrintReport::SetPreviewPresenter(&PrintPreviewWindow::Present);
    TDosPrint::SetTextPreviewPresenter(&DosPreviewWindow::Present);
    // These two windows open without arguments and drop the option text; cheque writing and form
    // reports pass it on to find what to run.
    RegisterOptionHandler(QStringLiteral("ShowPrintFile"), [](const QString &) { ShowPrintFile(); });
    RegisterOptionHandler(QStringLiteral("ShowPrintTree"), [](const QString &) { ShowPrintTree(); });
    RegisterOptionHandler(QStringLiteral("ShowChequeWriting"), [](const QString &option) { ShowChequeWriting(option); });
    RegisterOptionHandler(QStringLiteral("ShowFormReport"), [](const QString &option) { ShowFormReport(option); });
    RegisterEntryPrint();
    SetShowChartHook([](const TChartRequest &r) {
        // The result window keeps the controller of its latest chart only.
        if (r.Owner)
            for (TKorvexGraph *old : r.Owner->findChildren<TKorvexGraph *>(QString(), Qt::FindDirectChildrenOnly))
                delete old;
        // Made after the loop above, so that the search for earlier graphs cannot find and delete
        // the new one.
        auto *graph = new TKorvexGraph(r.Owner, r.Title, r.Background, r.QueryMasterId, r.Grid, r.DatabaseName);
        graph->ShowGraph();
    });
}
