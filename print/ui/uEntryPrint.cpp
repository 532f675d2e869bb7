/*
 * Prints or previews the document of an entry window by running the chosen formats one after
 * another, each through Word or through a template filler and an engine. The helper hangs on the
 * window and keeps one filler and one data provider between runs, so both are pointed at the
 * current data and the filler is emptied before each use. An engine lives for one format only. The
 * page settings use the same choice of formats, and the entry hooks lead into both.
 */
#include "print/ui/uEntryPrint.h"

#include "docstore/uStoreData.h"
#include "entry/EntryHooks.h"
#include "entry/UTDM.h"
#include "entry/uGenInputForm.h"
#include "entry/uICManager.h"
#include "entry/uPrintDocSelection.h"
#include "entry/UTprovidedata.h"
#include "expr/UParse.h"
#include "foundation/uConnection.h"
#include "foundation/uDebugForm.h"
#include "platform/Dialogs.h"
#include "platform/TQuery.h"
#include "platform/ui/ProgramPrinter.h"
#include "print/UDocObject.h"
#include "print/UDosPrintDoc.h"
#include "print/UPrintReport.h"
#include "print/UTprovideprintdata.h"
#include "print/uMSWord.h"
#include "print/DocTablePageSetup.h"
#include "query/ui/uTPrinterSettingsWindow.h"

#include <QListWidget>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>

#include <optional>

namespace {

// The selection dialog of a run, freed at the run's end.
std::unique_ptr<TfrmPrintDocSelection> MakeSelection(TFRMGenInputForm *window, const QString &databaseName)
{
    return std::make_unique<TfrmPrintDocSelection>(databaseName, window);
}

} // namespace

TEntryPrint::TEntryPrint(TFRMGenInputForm *window) : QObject(window), m_window(window)
{
    setObjectName(QStringLiteral("EntryPrint"));
}

TEntryPrint::~TEntryPrint() = default;

TEntryPrint &TEntryPrint::Of(TFRMGenInputForm *window)
{
    // The constructor sets this object name, and the search depends on it: if the two differed,
    // each call would add another helper to the window.
    if (auto *existing = window->findChild<TEntryPrint *>(QStringLiteral("EntryPrint"), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new TEntryPrint(window);
}

QString TEntryPrint::DatabaseName() const
{
    return m_window->DataModule() ? m_window->DataModule()->DatabaseName() : QStringLiteral("KorvexPDM");
}

QStringList TEntryPrint::SelectPrintFormats(bool print, TfrmPrintDocSelection &dialog)
{
    // The type's formats; a preview offers no text-mode format, and formats of another option are not offered.
    dialog.AllowTextFormats = print;
    dialog.OptionName = m_window->Caption;
    dialog.LoadFormats(m_window->TransId);
    QStringList chosen;
    const QString listed = m_window->Manager() ? m_window->Manager()->Evaluator().GetVariable(QStringLiteral("printdocforms"))
                                               : QString();
    // A list in this variable replaces the dialog. "Invoice, Copy,,Draft" gives Invoice and Copy,
    // because the first empty item ends the list.
    if (!listed.trimmed().isEmpty()) {
        for (const QString &item : listed.split(u',')) {
            const QString name = item.trimmed();
            if (name.isEmpty())
                break;
            chosen << name;
        }
        return chosen;
    }
    const int offered = dialog.Clist->count();
    if (offered == 1) {
        chosen << dialog.Clist->item(0)->text();
    } else if (offered > 1) {
        // The dialog writes the choice through this pointer. It is cleared straight afterwards
        // because the list is local to this call, while the dialog lives on in the caller.
        dialog.SelectedFormats = &chosen;
        dialog.exec();
        dialog.SelectedFormats = nullptr;
    }
    return chosen;
}

void TEntryPrint::PrintCurrentDocument(bool print)
{
    // Kept for the settings action, which then offers formats by the same rule as this run, with
    // or without the text ones.
    m_lastPrint = print;
    std::unique_ptr<TfrmPrintDocSelection> dialog = MakeSelection(m_window, DatabaseName());
    const QStringList chosen = SelectPrintFormats(print, *dialog);
    if (chosen.isEmpty())
        return;
    struct EndRun
    {
        TEntryPrint *self;
        ~EndRun()
        {
            // The filler is made by the first format that goes through an engine, so a run through
            // Word alone may have none.
            if (self->m_filler)
                self->m_filler->ClearFields();
            Trace(QStringLiteral("#level=0"));
        }
    } endRun{this};
    // A preview shows the screen as Print would print it: a new or changed document's values are gathered into the
    // store as a save gathers them, and the store goes back to the document as loaded or saved when the run ends.
    struct ScreenValues
    {
        TStoreData *store = nullptr;
        std::optional<TStoreSnapshot> kept;
        ~ScreenValues()
        {
            if (kept)
                store->Restore(*kept);
        }
    } screen{m_window->Store()};
    // This guard is declared after the one that clears the fields, so it is undone first. Only a
    // preview of unsaved values fills it; otherwise the store is left alone at the end.
    const bool unsaved = m_window->IsNew || (m_window->Manager() && m_window->Manager()->IsEntryChanged());
    if (!print && unsaved && screen.store && m_window->Transfer()) {
        // The snapshot must come before the controls are collected, or it would hold the screen
        // values. It also covers a collection that fails half-way, since the return below still
        // restores the store.
        screen.kept = screen.store->Snapshot();
        try {
            m_window->Transfer()->CollectControls();
        } catch (const Exception &e) {
            ShowMessage(e.Message());
            return;
        }
    }
    for (const QString &name : chosen) {
        Format format;
        // A name without a row, which a list in "printdocforms" may contain, is skipped and the
        // remaining formats still run.
        if (!FindPrintFormatRow(*dialog->DocTable, name, format))
            continue;
        Trace(QStringLiteral("# 1#Printing document ") + name);
        if (format.Word())
            PrintThroughWord(format, print);
        else
            PrintFormat(format, print);
    }
}

void TEntryPrint::PrintFormat(const Format &format, bool print)
{
    // The two objects are made together, so testing one of them is enough.
    if (!m_filler) {
        m_filler = std::make_unique<Tprintdocument>();
        m_provider = std::make_unique<TProvidePrintdata>();
    }
    Tprintdocument &filler = *m_filler;
    filler.DatabaseName = DatabaseName();
    filler.DataModule = m_window->DataModule();
    filler.OutputBox.clear();

    if (!SetFormatBarCode(format, filler, print))
        return;
    std::unique_ptr<TPrintReport> engine = MakeFormatEngine(format, filler, &ProgramPrinter(), false);
    filler.Engine = engine.get();
    // Declared after the engine and so undone before the engine is deleted; the filler outlives
    // this call and must not keep a pointer to it.
    struct Detach
    {
        Tprintdocument &filler;
        ~Detach() { filler.Engine = nullptr; }
    } detach{filler};

    filler.SetDocTableId(format.id);
    // Drops the fields of the format before this one, which would otherwise mix with those the
    // provider is about to add.
    filler.ClearFields();
    TProvidePrintdata &provider = *m_provider;
    provider.PrintDocument = &filler;
    provider.DataModule = m_window->DataModule();
    provider.DatabaseName = DatabaseName();
    provider.Store = m_window->Store();
    provider.SetDocTableId(format.id);
    provider.ProvideData();
    // Noted before PrepareBarCode runs, so the answer does not depend on what that call does to
    // the template.
    const bool hadBarCode = filler.TemplateBox.contains(QLatin1String("{BarCode}"), Qt::CaseInsensitive);
    if (!filler.PrepareBarCode())
        return;   // the message is shown; nothing of this format prints
    const bool barCodeOnly = print && hadBarCode && !filler.BarCodeFileName.isEmpty();

    // ConfirmPrinter: the print dialog unless previewing, printing the bar-code data only, or not asked for.
    TPrinterSettings settings = format.settings;
    const bool printDialog = print && !barCodeOnly && settings.ShowPrinterDialog;
    if (printDialog) {
        QPrintDialog printDialog(&ProgramPrinter(), m_window);
        printDialog.setObjectName(QStringLiteral("PrintDialog"));
        if (printDialog.exec() != QDialog::Accepted)
            return;
        // The settings are a copy, so the number chosen here holds for this print alone. A dialog
        // left at 1 does not override the format: Copies of 3 stay 3.
        if (ProgramPrinter().copyCount() > 1)
            settings.Copies = ProgramPrinter().copyCount();
    }

    // ApplyPageSettings: paper, source, orientation and copies onto the printer, the margins onto the engine.
    if (!format.TextMode())
        ApplyToPrinter(settings, ProgramPrinter(), false);
    ApplyFormatMargins(*engine, settings, format.TextMode());

    if (barCodeOnly)
        return;   // the bar-code data file is the output
    filler.Execute();
    // The job is prepared only once the pages are filled, and a refusal there drops them
    // unprinted. A text format does not use the program printer and skips both job steps.
    if (print) {
        // Without a printer the graphic job goes to a PDF the user names.
        if (!format.TextMode() && !PrepareProgramPrinterJob(QFileInfo(format.name).completeBaseName(), printDialog))
            return;
        engine->Print();
        if (!format.TextMode())
            TellProgramPrinterJob();
    } else {
        engine->Preview();
    }
}

void TEntryPrint::PrintThroughWord(const Format &format, bool print)
{
    TMSWord word;
    word.Store = m_window->Store();
    word.DataModule = m_window->DataModule();
    word.DatabaseName = DatabaseName();
    if (m_window->Manager())
        word.Evaluator = &m_window->Manager()->Evaluator();
    if (auto *panel = m_window->findChild<QWidget *>(QStringLiteral("pnlProgress")))
        word.ProgressPanel = [panel](const QString &text) { panel->setVisible(!text.isEmpty()); };
    word.Trace = [](const QString &line) { Trace(line); };
    Trace(QStringLiteral("# 1#Printing document through MS Word - ") + format.name);
    // The event is looked up by the file name up to its first point, so "Invoice.v2.dot" fires
    // that of "Invoice". It runs before the Word document is made, so that values it sets in the
    // evaluator are there in time.
    if (m_window->Manager())
        m_window->Manager()->FireEvent(format.name.section(u'.', 0, 0), QStringLiteral("BeforePrintDoc"));
    // Path and name are joined as they are, so the path has to end with its separator.
    word.PrintDocument(format.wordPath + format.name, print);
}

void TEntryPrint::EditPrintSettings()
{
    std::unique_ptr<TfrmPrintDocSelection> dialog = MakeSelection(m_window, DatabaseName());
    const QStringList chosen = SelectPrintFormats(m_lastPrint, *dialog);
    for (const QString &name : chosen) {
        Format format;
        if (!FindPrintFormatRow(*dialog->DocTable, name, format))
            continue;
        TPrinterSettings &s = format.settings;
        s.Caption = QStringLiteral("Print Settings - ") + name;
        // Each format is settled before the next is shown: declining one skips only that one, and
        // those already stored stay stored.
        if (!ShowSettings(s))
            continue;
        TQuery *q = m_window->DataModule() ? m_window->DataModule()->Query(QStringLiteral("QryDocTable"))
                                           : nullptr;
        if (!q)
            continue;
        WriteDocTablePageSetup(*q, s, format.id);
    }
}

void RegisterEntryPrint()
{
    EntryHooks &hooks = EntryHooks::Instance();
    // The hook captures nothing and finds the helper from the window at each call, so it also
    // serves windows opened later. Any print mode other than the exact text "preview" prints.
    hooks.PrintDocument = [](TFRMGenInputForm *window) {
        TEntryPrint::Of(window).PrintCurrentDocument(window->PrintMode != QLatin1String("preview"));
    };
    hooks.EditPrintSettings = [](TFRMGenInputForm *window) { TEntryPrint::Of(window).EditPrintSettings(); };
}
