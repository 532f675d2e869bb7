// Printing from the result window: the grid as a graphic or text-mode report (printed, previewed or saved), the
// schedule of a tree query, and the stored documents behind the marked rows in their print formats. The window only
// configures the engines: the grid becomes print markup through TPrintPreviewDataProvider, documents are filled by
// Tprintdocument from the data of TProvidePrintdata.
#include "query/ui/uKorvexQueryMain.h"

#include "docstore/uStoreData.h"
#include "entry/uPrintDocSelection.h"
#include "foundation/TKorvexQueryDM.h"
#include "foundation/uConnection.h"
#include "foundation/uDebugForm.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"
#include "platform/ui/ProgramPrinter.h"
#include "print/DocTablePageSetup.h"
#include "print/UDocObject.h"
#include "print/UDosPrint.h"
#include "print/UDosPrintDoc.h"
#include "print/UPrintReport.h"
#include "print/UTprovideprintdata.h"
#include "print/uMSWord.h"
#include "print/uPrintPreviewDataProvider.h"
#include "query/UTreeKorvexQuery.h"
#include "query/uKorvexQuery.h"
#include "query/uTPrinterSettings.h"
#include "query/ui/QueryOutputSettings.h"
#include "query/ui/uQueryParamsWindow.h"
#include "query/ui/uTPrinterSettingsWindow.h"

#include <QLabel>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>

struct TfrmKorvexQuery::PrintState
{
    std::unique_ptr<TPrinterSettings> pageSetup;
    std::unique_ptr<Tprintdocument> filler;
    const QStringList *scheduleRows = nullptr;   // while a schedule prints
};

namespace {

const QString TextFilter = QStringLiteral("Text files (*.txt)|*.TXT");

// A text file asked for with the save dialog, ".txt" added when the name lacks it; empty when cancelled.
QString AskTextFile()
{
    QString file = Dialogs::instance().SaveFileName(QString(), QString(), TextFilter);
    if (!file.isEmpty() && !file.toLower().contains(QLatin1String(".txt")))
        file += QStringLiteral(".txt");
    return file;
}

// One run over the marked rows: the format dialog and its choice, the print data of the documents, whether the
// print dialog was offered.
struct DocumentRun
{
    bool print = true;
    QString type;
    std::unique_ptr<TfrmPrintDocSelection> dialog;
    std::unique_ptr<TProvidePrintdata> provider;
    QStringList chosen;
    bool choiceMade = false;
    bool printDialogShown = false;
    bool stopped = false;
};

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Commands

bool TfrmKorvexQuery::RunPrintCommand(const QString &caption)
{
    auto confirm = [this](bool nativePrint) { return m_params->ConfirmPrinter(nativePrint); };
    if (caption == QLatin1String("print") || caption == QLatin1String("print report")) {
        if (confirm(true))
            PrintGraphic(QStringLiteral("print"), QString());
    } else if (caption == QLatin1String("preview") || caption == QLatin1String("preview report")) {
        PreviewReport();
    } else if (caption == QLatin1String("print in dos mode") || caption == QLatin1String("preview in dos mode")) {
        if (!confirm(false))
            return true;
        const QString file = AskTextFile();
        if (!file.isEmpty())
            PrintTextMode(caption.startsWith(QLatin1String("print")) ? QStringLiteral("print") : QStringLiteral("preview"),
                          file);
    } else if (caption == QLatin1String("send to file") || caption == QLatin1String("send to file dos")) {
        const QString file = AskTextFile();
        if (file.isEmpty())
            return true;
        if (caption == QLatin1String("send to file"))
            PrintGraphic(QStringLiteral("sendtofile"), file);
        else
            PrintTextMode(QStringLiteral("sendtofile"), file);
        ShowMessage(QStringLiteral("File Saved at ") + file);
    } else if (caption == QLatin1String("print schedule") || caption == QLatin1String("preview schedule")) {
        if (!dynamic_cast<TTreeKorvexQuery *>(m_engine.get()))
            return true;
        const QStringList rows = CollectScheduleRows();
        const bool preview = caption.startsWith(QLatin1String("preview"));
        if (confirm(!preview))
            PrintSchedule(preview, rows);
    } else if (caption == QLatin1String("print document") || caption == QLatin1String("preview document")) {
        PrintMarkedDocuments(caption.startsWith(QLatin1String("print")));
    } else {
        return false;
    }
    return true;
}

void TfrmKorvexQuery::PreviewReport()
{
    if (m_params->ConfirmPrinter(false))
        PrintGraphic(QStringLiteral("preview"), QString());
}

QString TfrmKorvexQuery::WidestColumnText(int column) const
{
    return m_engine->LongestTexts.value(column - 1);
}

// ---------------------------------------------------------------------------------------------------------------
// Reports of the grid

namespace {

// The markup source of a report: headings, footers, the grid and the IView's rows, with the engine's measures.
void ConfigureProvider(TPrintPreviewDataProvider &provider, TPrintReport &report, TKorvexQuery &engine, ResultGrid &grid,
                       QLabel *const headings[3], const TQueryOutputSettings &s,
                       const std::function<QString(int)> &columnText)
{
    for (int i = 0; i < 3; ++i)
        provider.Headings[size_t(i)] = headings[i]->text();
    if (std::any_of(engine.PageFooters.begin(), engine.PageFooters.end(), [](const QString &t) { return !t.isEmpty(); })) {
        provider.PageFooters = engine.PageFooters;
        report.HasPageFooter = true;
    }
    if (std::any_of(engine.QueryFooters.begin(), engine.QueryFooters.end(), [](const QString &t) { return !t.isEmpty(); }))
        provider.ReportFooters = engine.QueryFooters;
    provider.Grid = &grid;
    provider.Engine = &report;
    provider.CaptionColumn = engine.ColumnIndex(s.CaptionColumn);
    provider.ColumnRows = engine.DefinitionQuery(QStringLiteral("QueryCols"));
    provider.IViewRow = engine.DefinitionQuery(QStringLiteral("QueryMaster"));
    provider.ColumnText = columnText;
    provider.PrintPageTotals = s.PrintPageTotal;
    provider.CellFonts = engine.CellFonts();
}

} // namespace

void TfrmKorvexQuery::PrintGraphic(const QString &mode, const QString &file)
{
    if (!m_print)
        m_print = std::make_shared<PrintState>();
    TQuery &master = *m_engine->DefinitionQuery(QStringLiteral("QueryMaster"));
    const TQueryOutputSettings s = TQueryOutputSettings::Read(master);
    const bool print = mode == QLatin1String("print");

    // The page set-up of the IView onto the printer, its margins onto the report.
    if (!m_print->pageSetup)
        m_print->pageSetup = std::make_unique<TPrinterSettings>();
    TPrinterSettings &setup = *m_print->pageSetup;
    setup.PaperSize = DocTableText(master, "PaperSizenew");
    setup.PaperSource = DocTableText(master, "Source");
    setup.Orientation = DocTableText(master, "OrientationNew");
    bool copiesRead = false;
    const int copies = DocTableText(master, "NoOfCopies").trimmed().toInt(&copiesRead);
    setup.Copies = copiesRead ? copies : 1;
    setup.LeftMargin = s.Left;
    setup.RightMargin = s.Right;
    setup.TopMargin = s.Top;
    setup.BottomMargin = s.Bottom;
    ApplyToPrinter(setup, ProgramPrinter(), print);
    TPrintReport report(&ProgramPrinter());
    report.BeginReport(!print);
    report.SetLeftMargin(float(s.Left));
    report.SetRightMargin(float(s.Right));
    report.SetTopMargin(float(s.Top));
    report.SetBottomMargin(float(s.Bottom));
    report.ReportStyle = s.ReportStyle;
    report.TrailingSpace = s.TrailingSpace;
    if (s.PrintLogo)
        report.PrintLogo = true;
    report.PrintPageNumbers = true;

    TPrintPreviewDataProvider provider;
    ConfigureProvider(provider, report, *m_engine, m_grid, m_headings, s, [this](int c) { return WidestColumnText(c); });
    if (m_print->scheduleRows) {
        provider.ScheduleMode = true;
        provider.ScheduleRows = *m_print->scheduleRows;
        if (auto *tree = dynamic_cast<TTreeKorvexQuery *>(m_engine.get()))
            provider.PrimaryColumn = tree->PrimaryField;
    }
    if (print)
        BeginProgramPrinterJob();
    provider.Run(mode, file);
}

void TfrmKorvexQuery::PrintTextMode(const QString &mode, const QString &file)
{
    const TQueryOutputSettings s = TQueryOutputSettings::Read(*m_engine->DefinitionQuery(QStringLiteral("QueryMaster")));
    TDosPrint text;
    SetUpTextEngine(text, s, file);
    TPrintPreviewDataProvider provider;
    ConfigureProvider(provider, text, *m_engine, m_grid, m_headings, s, [this](int c) { return WidestColumnText(c); });
    provider.Run(mode, file);
    if (mode == QLatin1String("print"))
        text.PrintFile();
}

// ---------------------------------------------------------------------------------------------------------------
// Schedules of tree queries

QStringList TfrmKorvexQuery::CollectScheduleRows()
{
    auto *tree = dynamic_cast<TTreeKorvexQuery *>(m_engine.get());
    QStringList rows;
    if (!tree)
        return rows;
    setUpdatesEnabled(false);
    struct Unlock
    {
        QWidget *w;
        ~Unlock() { w->setUpdatesEnabled(true); }
    } unlock{this};
    const int levelCol = m_engine->ColumnIndex(QStringLiteral("MLEVEL"));
    const int childCol = m_engine->ColumnIndex(QStringLiteral("MNOOFCHILD"));
    if (levelCol < 0 || childCol < 0)
        return rows;
    const int start = m_grid.Row() < m_grid.FixedRows() ? m_grid.FixedRows() : m_grid.Row();
    const int col = m_grid.Col();
    auto level = [&](int r) { return m_grid.Cell(levelCol, r).trimmed().toInt(); };
    const int startLevel = level(start);
    for (int r = start; r < m_grid.RowCount(); ++r) {
        if (r > start && level(r) <= startLevel)
            break;
        if (m_grid.Cell(childCol, r).trimmed().toDouble() > 0) {
            rows << QString::number(r) + u',' + m_grid.Cell(levelCol, r).trimmed();
            // A collapsed node (the next row is not deeper) is expanded, so its children follow it.
            if (r + 1 >= m_grid.RowCount() || level(r + 1) <= level(r)) {
                m_grid.SetCurrentCell(col, r);
                tree->GridDblClick();
            }
        }
        if (r + 1 >= m_grid.RowCount() || m_grid.Cell(levelCol, r + 1).trimmed().isEmpty())
            break;
    }
    m_grid.SetCurrentCell(col, start);
    ShowResult();
    return rows;
}

void TfrmKorvexQuery::PrintSchedule(bool preview, const QStringList &rows)
{
    if (!m_print)
        m_print = std::make_shared<PrintState>();
    m_print->scheduleRows = &rows;
    // The provider makes each group row the current one; the cursor goes back to the node afterwards.
    struct Done
    {
        TfrmKorvexQuery &window;
        const QStringList *&rows;
        ResultGrid &grid;
        int col, row;
        ~Done()
        {
            rows = nullptr;
            grid.SetCurrentCell(col, row);
            window.ShowResult();
        }
    } done{*this, m_print->scheduleRows, m_grid, m_grid.Col(), m_grid.Row()};
    PrintGraphic(preview ? QStringLiteral("preview") : QStringLiteral("print"), QString());
}

// ---------------------------------------------------------------------------------------------------------------
// Documents of the marked rows

namespace {

// The formats of one row: its "printformat" text alone when the grid has that column; otherwise the choice made in
// the format dialog at the first row, which serves the following rows too.
QStringList RowFormats(DocumentRun &run, const QString &rowFormat, bool hasFormatColumn)
{
    TfrmPrintDocSelection &dialog = *run.dialog;
    if (hasFormatColumn) {
        dialog.AllowTextFormats = true;
        dialog.LoadFormats(run.type);
        return rowFormat.trimmed().isEmpty() ? QStringList() : QStringList{rowFormat.trimmed()};
    }
    if (!run.choiceMade) {
        run.choiceMade = true;
        dialog.AllowTextFormats = run.print;
        dialog.LoadFormats(run.type);
        const int offered = dialog.Clist->count();
        if (offered == 1) {
            run.chosen << dialog.Clist->item(0)->text();
        } else if (offered > 1) {
            dialog.SelectedFormats = &run.chosen;
            dialog.exec();
            dialog.SelectedFormats = nullptr;
        }
    }
    return run.chosen;
}


// One format of one marked row through its engine: the graphic engine, or the document text printer for a text-mode
// format. False when the user cancelled the print dialog: the command stops there.
bool PrintRowDocument(DocumentRun &run, Tprintdocument &filler, const TPrintFormatRow &format, bool first,
                      double recordId, QWidget *parent)
{
    const bool print = run.print;
    filler.OutputBox.clear();
    const bool barCode = print && !format.barCodeLayout.trimmed().isEmpty()
                         && format.layout.contains(QLatin1String("{BarCode}"), Qt::CaseInsensitive);
    if (!SetFormatBarCode(format, filler, print))
        return true;

    // The print dialog once per command, at the first marked row; Cancel stops before anything prints.
    TPrinterSettings settings = format.settings;
    if (print && !barCode && first && settings.ShowPrinterDialog && !run.printDialogShown) {
        run.printDialogShown = true;
        QPrintDialog dialog(&ProgramPrinter(), parent);
        dialog.setObjectName(QStringLiteral("PrintDialog"));
        if (dialog.exec() != QDialog::Accepted) {
            run.stopped = true;
            return false;
        }
        if (ProgramPrinter().copyCount() > 1)
            settings.Copies = ProgramPrinter().copyCount();
    }

    std::unique_ptr<TPrintReport> engine = MakeFormatEngine(format, filler, &ProgramPrinter(), !print);
    filler.Engine = engine.get();
    struct Detach
    {
        Tprintdocument &filler;
        ~Detach() { filler.Engine = nullptr; }
    } detach{filler};
    if (!format.TextMode())
        ApplyToPrinter(settings, ProgramPrinter(), print);
    ApplyFormatMargins(*engine, settings, format.TextMode());

    filler.SetDocTableId(format.id);
    filler.ClearFields();
    TProvidePrintdata &provider = *run.provider;
    provider.SetDocTableId(format.id);
    provider.LoadRecord(recordId);
    provider.ProvideData();
    if (!filler.PrepareBarCode())
        return true;   // the message is shown; this document is not printed
    if (print && barCode)
        return true;   // the bar-code data file is the output
    filler.Execute();
    if (print) {
        if (!format.TextMode())
            BeginProgramPrinterJob();
        engine->Print();
    } else {
        engine->Preview();   // the document text printer answers that it has no preview
    }
    return true;
}

// One Word format of one marked row: the .docx template filled with the row's document.
void PrintRowDocumentToWord(DocumentRun &run, TKorvexQuery &engine, const TPrintFormatRow &format, int row,
                            double recordId)
{
    TProvidePrintdata &provider = *run.provider;
    provider.LoadRecord(recordId);
    TMSWord word;
    word.Store = provider.Store;
    word.DataModule = engine.DataModule();
    word.DatabaseName = engine.DatabaseName;
    word.Evaluator = &engine.Evaluator();
    word.SequenceFlag = true;
    word.Trace = [](const QString &line) { Trace(line); };
    // The document type's print lines join the engine's script for this document only.
    QStringList typeLines;
    word.ScriptLines = &typeLines;
    const QString shortName = format.name.section(u'.', 0, 0);
    // The scripts' loadprintsql reaches the Word filler while it runs.
    TKorvexEVAL &eval = engine.Evaluator();
    struct Hook
    {
        TKorvexEVAL &eval;
        TKorvexEVAL::TText1 previous;
        ~Hook() { eval.OnLoadPrintSql = previous; }
    } hook{eval, eval.OnLoadPrintSql};
    eval.OnLoadPrintSql = [&word](const QString &name) { word.LoadPrintSql(name); };
    engine.LoadRowVariables(row);
    word.FireBeforePrintDoc(provider.Store ? provider.Store->TransId : run.type, shortName);
    struct Added
    {
        TKorvexQuery &engine;
        int size;
        ~Added() { engine.TruncateScriptLines(size); }
    } added{engine, engine.AppendScriptLines(typeLines)};
    engine.FireEvent(QStringLiteral("BeforePrintDoc"), shortName);
    word.PrintDocument(format.wordPath + format.name, run.print);
}

} // namespace

void TfrmKorvexQuery::PrintMarkedDocuments(bool print)
{
    if (!m_print)
        m_print = std::make_shared<PrintState>();
    TQuery &master = *m_engine->DefinitionQuery(QStringLiteral("QueryMaster"));
    const int typeColumn = m_engine->ColumnIndex(QStringLiteral("Transid"));
    DocumentRun run;
    run.print = print;
    run.type = (typeColumn < 0 ? DocTableText(master, "TransId") : m_grid.Cell(typeColumn, m_grid.FixedRows())).trimmed();
    if (run.type.isEmpty())
        return;
    const int idColumn = m_engine->ColumnIndex(DocTableText(master, "RecordidColumn").trimmed());
    if (idColumn < 0)
        throw Exception(QStringLiteral("Id field not found"));
    const int formatColumn = m_engine->ColumnIndex(QStringLiteral("printformat"));

    TKorvexQueryDM *dm = m_engine->DataModule();
    const QString db = m_engine->DatabaseName;
    run.dialog = std::make_unique<TfrmPrintDocSelection>(db, this);
    if (!m_print->filler) {
        m_print->filler = std::make_unique<Tprintdocument>();
        m_print->filler->DatabaseName = db;
        m_print->filler->DataModule = dm;
    }
    run.provider = std::make_unique<TProvidePrintdata>();
    run.provider->PrintDocument = m_print->filler.get();
    run.provider->DataModule = dm;
    run.provider->DatabaseName = db;
    run.provider->SetTransId(run.type);

    bool first = true;
    for (int r = 1; r < m_grid.RowCount() && !run.stopped; ++r) {
        if (m_grid.Mark(r) != QLatin1String("."))
            continue;
        bool isNumber = false;
        const double recordId = StripSeparators(m_grid.Cell(idColumn, r)).trimmed().toDouble(&isNumber);
        if (!isNumber) {
            Trace(QStringLiteral("# 1#Printing documents: row %1 has no record id").arg(r));
            continue;
        }
        const QStringList formats =
            RowFormats(run, formatColumn < 0 ? QString() : m_grid.Cell(formatColumn, r), formatColumn >= 0);
        if (formats.isEmpty()) {
            if (first)
                break;   // no format chosen: nothing to print
            continue;
        }
        struct EndRow
        {
            Tprintdocument &filler;
            ~EndRow() { filler.ClearFields(); }
        } endRow{*m_print->filler};
        for (const QString &name : formats) {
            TPrintFormatRow format;
            if (!FindPrintFormatRow(*run.dialog->DocTable, name, format))
                continue;
            Trace(QStringLiteral("# 1#Printing document ") + name);
            if (format.Word())
                PrintRowDocumentToWord(run, *m_engine, format, r, recordId);
            else if (!PrintRowDocument(run, *m_print->filler, format, first, recordId, this))
                break;
        }
        first = false;
    }
}
