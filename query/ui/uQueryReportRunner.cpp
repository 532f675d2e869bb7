// The report and bulk-post runs of the parameter form: the report engine with its hidden grid, the output buttons
// and their actions, the index page, and the bulk importer.
#include "query/ui/uQueryReportRunner.h"

#include "docstore/UImportFromSql.h"
#include "foundation/TKorvexQueryDM.h"
#include "foundation/UPDM.h"
#include "foundation/uDebugForm.h"
#include "foundation/uGeneralFunctions.h"
#include "foundation/uKorvexIni.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platform/ui/ProgramPrinter.h"
#include "print/UDosPrint.h"
#include "print/UPrintReport.h"
#include "query/ResultGrid.h"
#include "query/UInformationView.h"
#include "query/ui/QueryOutputSettings.h"
#include "query/ui/TypedDateEdit.h"
#include "query/ui/uQueryParamsWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QToolButton>

namespace {

// The query module, the report engine, the bulk definition lookup and the importer all take their
// database name from here, so that one run stays on one database. The fixed name stands in when no
// runtime data module exists.
QString RuntimeDatabase()
{
    return TPDM::Instance() ? TPDM::Instance()->DatabaseName : QStringLiteral("KorvexPDM");
}

const QString TextFilter = QStringLiteral("Text files (*.txt)|*.TXT");

// The output actions of report mode: whether the page set-up (and the print dialog) comes first, whether a file is
// asked for, text mode or graphic, the action handed to the engine, and whether "File Saved at " follows.
struct OutputAction
{
    // ReportOutput compares this text character for character, ampersand included, with the
    // caption it is given. A caption changed here but not on its button or menu entry makes that
    // output do nothing.
    const char *caption;
    bool setUp;
    bool file;
    bool textMode;
    const char *action;
    bool savedMessage;
};

// The captions must stay distinct, because a lookup takes the entry with the equal caption. For
// example, "Send To File Dos Mode" skips the printer set-up, asks for a file name, runs
// PrintTextMode with "sendtofile" and ends with the saved message.
constexpr OutputAction OutputActions[] = {
    {"Pre&view", true, false, false, "preview", false},
    {"&Print", true, false, false, "print", false},
    {"Send To File", false, true, false, "sendtofile", true},
    {"Print in Dos Mode", true, true, true, "print", false},
    {"Send To File Dos Mode", false, true, true, "sendtofile", true},
    {"Preview in Dos Mode", true, true, true, "preview", false},
};

// The index page's markup.
const QString IndexHeading[] = {
    QStringLiteral("{/PHSTART}"),
    QStringLiteral("{/NEWLINE}"),
    QStringLiteral("{/BoldStart}{/Fontstart fontname = Arial; fontcolor = clblack ; fontsize = 10 }{/Align = center; "
                   "Value =  INDEX PAGE  }{/FontEnd}{/BoldEnd}{/NewLine}"),
    QStringLiteral("{/NEWLINE}{/PHEND}"),
};
// The two visible columns add up to the table width, 1400 + 250 = 1650. The third column has width
// 0 and matches the empty third cell that printIndexLines writes in its rows.
const QString IndexTableHeader = QStringLiteral(
    "{/THStart Tablewidth =1650}{/TCOL Width = 1400; Align = Left ;FontName = Courier New ; FontSize = 8; FontStyle = ; "
    "FontColor = Clblack; value =Particulars}{/TCOL Width = 250;  Align = right ;FontName = Courier New ; FontSize = "
    "10; FontStyle = ; FontColor = Clblack;value = Page No}{/TCOL width=0;value =}{/TCOLEND}{/THEND}");
// The text-mode widths add up to 80 (60 + 20), the page width that PrintIndexPageTextMode sets.
// Change them together.
const QString IndexTextTableHeader = QStringLiteral(
    "{/THStart Tablewidth =80}{/TCOL Width = 60; Align = Left ;FontName = Courier New ; FontSize = 8; FontStyle = ; "
    "FontColor = Clblack; value =Particulars}{/TCOL Width = 20;  Align = right ;FontName = Courier New ; FontSize = "
    "10; FontStyle = ; FontColor = Clblack;value = Page No}{/TCOL width=0;value =}{/TREND LINE =TRUE}{/TCOLEND}"
    "{/THEND}");
const QString IndexClosing[] = {
    QStringLiteral("{/TRSTART}{/TD value =}{/TD value=}{/TD value =}{/TREND LINE =TRUE}{/TableEnd}"),
    QStringLiteral("{/Fontstart fontname = Arial ; fontcolor = clblack ; fontsize = 10 }{/FontEnd}{/NewLine}"),
};

// The print engine of one output, handed to the report engine while it writes and taken back on every way out.
struct EngineInUse
{
    TInformationView &view;
    EngineInUse(TInformationView &v, IPrintMarkupSink &engine) : view(v) { view.Engine = &engine; }
    ~EngineInUse() { view.Engine = nullptr; }
};

// Builds the objects of one run and hands control to the engine. Prepare comes last, so the mode
// flags, the bulk definition and the importer have to be in place before it.
void RunForm(const QString &name, bool bulkPost)
{
    // Freed in this order when the form closes: the form, the engine, the data module.
    auto dm = std::make_unique<TKorvexQueryDM>(RuntimeDatabase());
    // Declared before the form but filled after it: locals are destroyed in reverse order, and the
    // form keeps a bare pointer to this engine, so the engine has to outlive the form.
    std::unique_ptr<TInformationView> engine;
    auto form = std::make_unique<TfrmKorvexQueryParams>();
    form->AskForParameters = true;
    // Set before CreateReportEngine, which copies this name into the engine as its query name.
    form->IViewName = name;
    form->ReportMode = true;
    engine = form->CreateReportEngine(*dm);
    if (!engine)
        throw Exception(QStringLiteral("Error While Creating Report Component"));
    if (bulkPost) {
        // The definition is read first because CreateBulkImporter hands the target type and group
        // field found here to the importer.
        form->OpenBulkPostDefinition(name);
        form->CreateBulkImporter();
        form->BulkPostMode = true;
    }
    engine->Prepare();
}

} // namespace

void RunReport(const QString &name)
{
    RunForm(name, false);
}

void RunBulkPost(const QString &name)
{
    RunForm(name, true);
}

// ---------------------------------------------------------------------------------------------------------------
// The report engine and the buttons

std::unique_ptr<TInformationView> TfrmKorvexQueryParams::CreateReportEngine(TKorvexQueryDM &dm)
{
    // The caller receives ownership of the engine, while the form remembers only its address. The
    // data module passed in is also held by address, so both must live as long as the form can
    // still start an output.
    auto engine = std::make_unique<TInformationView>();
    // The grid belongs to the form and is made once; a later call reuses it. The engine gets a
    // bare pointer to it.
    if (!m_hiddenGrid)
        m_hiddenGrid = std::make_unique<ResultGrid>();
    Grid = m_hiddenGrid.get();
    TInformationView &e = *engine;
    e.SetTraceCallback([](const QString &line) { Trace(line); });
    e.Evaluator().SetTraceHook([](const QString &line) { Trace(line); });
    e.DatabaseName = RuntimeDatabase();
    e.Evaluator().DatabaseName = e.DatabaseName;
    e.Evaluator().OwnerComponent = &dm;
    e.SetDataModule(&dm);
    e.GridFont = font();
    e.SetGrid(m_hiddenGrid.get());
    e.SetQueryName(IViewName);
    e.FirstRun = true;
    Attach(e);
    // Not owned. ReportOutput and BulkPost test this pointer and do nothing while it is null.
    m_reportEngine = &e;
    return engine;
}

// Sets up the buttons and the options menu from ReportMode and BulkPostMode. In a bulk post,
// SetBulkPostMode has to come after this method, because the loop below makes "Print in Dos Mode"
// visible again whenever ReportMode is set.
void TfrmKorvexQueryParams::SetModeButtons()
{
    auto *preview = findChild<QToolButton *>(QStringLiteral("SBPreview"));
    auto *print = findChild<QToolButton *>(QStringLiteral("SBPrint"));
    auto *option = findChild<QToolButton *>(QStringLiteral("SBoption"));
    // The report-mode text is the same string as the preview caption in OutputActions, which
    // ReportOutput searches.
    preview->setText(ReportMode ? QStringLiteral("Pre&view") : QStringLiteral("&View Report"));
    print->setEnabled(ReportMode);
    if (ReportMode) {
        print->setVisible(!BulkPostMode);
        option->show();
    }
    // Outside report mode the Dos print entry disappears, while the other entries stay visible but
    // greyed out.
    for (QAction *entry : m_options->actions()) {
        if (entry->text() == QLatin1String("Print in Dos Mode"))
            entry->setVisible(ReportMode);
        else
            entry->setEnabled(ReportMode);
    }
}

// Without bulk-post mode this hides the post button and leaves the rest alone. With it, the output
// buttons and the menu entries give way to the post button and a message panel.
void TfrmKorvexQueryParams::SetBulkPostMode()
{
    auto *bulk = findChild<QToolButton *>(QStringLiteral("SBBulkPost"));
    auto *message1 = findChild<QLabel *>(QStringLiteral("MessagePnl1"));
    auto *message2 = findChild<QLabel *>(QStringLiteral("MessagePnl2"));
    bulk->setVisible(BulkPostMode);
    if (!BulkPostMode)
        return;
    for (const char *name : {"SBPreview", "SBPrint", "sbtnMenu"})
        findChild<QToolButton *>(QString::fromLatin1(name))->hide();
    for (QAction *entry : m_options->actions())
        entry->setVisible(false);
    // The first panel takes the space while the second is folded to nothing. RunBulkImport later
    // gives both half the form's width to show the two totals.
    message1->setFixedWidth(150);
    message1->show();
    message2->setFixedWidth(0);
    message2->hide();
}

bool TfrmKorvexQueryParams::ReadIndexPageFlag()
{
    // The tests run from left to right, so the field is read only when the query is open, stands
    // on a row and has that column. A value of " T " counts as set; "f", "true" or an empty value
    // does not.
    TQuery &master = *m_engine->DefinitionQuery(QStringLiteral("QueryMaster"));
    return master.Active() && !master.Eof() && master.HasField(QStringLiteral("PrintIndexPage"))
           && master.FieldByName(QStringLiteral("PrintIndexPage")).AsString().trimmed().compare(QLatin1String("t"), Qt::CaseInsensitive) == 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Output actions

bool TfrmKorvexQueryParams::ConfirmPrinter(bool nativePrint)
{
    // A false answer here means that no print dialog follows, and the output goes ahead. Otherwise
    // the user's choice in the dialog decides, and cancelling it stops the output before anything
    // is written.
    if (!QueryPrintSettings(true, nativePrint))
        return true;
    QPrintDialog dialog(&ProgramPrinter(), this);
    dialog.setObjectName(QStringLiteral("PrinterDlg"));
    return dialog.exec() == QDialog::Accepted;
}

// Takes one output from the pressed caption to the finished result: dates, printer set-up, file
// name, report, index page, message. Each question to the user comes before the first line is
// written, so a refusal leaves no half-made output.
void TfrmKorvexQueryParams::ReportOutput(const QString &caption)
{
    if (!TakeTypedDates(m_box))
        return;
    const OutputAction *a = nullptr;
    for (const OutputAction &candidate : OutputActions)
        if (caption == QLatin1String(candidate.caption))
            a = &candidate;
    if (!a || !m_reportEngine)
        return;
    const QString action = QString::fromLatin1(a->action);
    // BulkPost sets this flag on the same engine, so it is cleared before a report is written.
    m_reportEngine->Cancel = false;
    // Only "&Print" passes true: "Print in Dos Mode" has the print action but is text mode, and
    // the previews have another action.
    if (a->setUp && !ConfirmPrinter(!a->textMode && action == QLatin1String("print")))
        return;
    QString file;
    if (a->file) {
        file = Dialogs::instance().SaveFileName(QString(), QString(), TextFilter);
        // An empty name means that no file was chosen, and the output ends quietly.
        if (file.isEmpty())
            return;
    }
    if (a->textMode)
        PrintTextMode(action, file);
    else
        PrintGraphic(action, file);
    if (m_reportEngine->IndexPage) {
        // The index gets a file name only when the report is saved. "Print in Dos Mode" also asks
        // for a file, but that name goes to the report alone and the index receives an empty one.
        const QString indexFile = action == QLatin1String("sendtofile") ? file : QString();
        if (a->textMode)
            PrintIndexPageTextMode(action, indexFile);
        else
            PrintIndexPage(action, indexFile);
    }
    // Reached after both the report and its index are done; an exception from either skips the
    // message. The name shown is the report's, not the index file's.
    if (a->savedMessage)
        ShowMessage(QStringLiteral("File Saved at ") + file);
}

// Writes the report through a graphic print engine that lives for this one output. The margins and
// trailing space are read afresh from the definition's master row at each call.
void TfrmKorvexQueryParams::PrintGraphic(const QString &action, const QString &file)
{
    gatherRunValues();
    const TQueryOutputSettings s = TQueryOutputSettings::Read(*m_engine->DefinitionQuery(QStringLiteral("QueryMaster")));
    TPrintReport engine(&ProgramPrinter());
    engine.TrailingSpace = s.TrailingSpace;
    // The page counter starts at 1 for the screen and a file, at 0 for the printer.
    engine.BeginReport(action != QLatin1String("print"));
    engine.SetLeftMargin(float(s.Left));
    engine.SetRightMargin(float(s.Right));
    engine.SetTopMargin(float(s.Top));
    engine.SetBottomMargin(float(s.Bottom));
    if (action == QLatin1String("print"))
        BeginProgramPrinterJob();
    // Declared after the print engine and therefore destroyed before it, so the report engine
    // drops its pointer while the target still exists, even when PrintView throws.
    EngineInUse inUse(*m_reportEngine, engine);
    m_reportEngine->PrintView(action, file);
}

// The text-mode counterpart of PrintGraphic: the page settings and the chosen file go into the
// text engine through SetUpTextEngine, and no printer job is begun here.
void TfrmKorvexQueryParams::PrintTextMode(const QString &action, const QString &file)
{
    gatherRunValues();
    const TQueryOutputSettings s = TQueryOutputSettings::Read(*m_engine->DefinitionQuery(QStringLiteral("QueryMaster")));
    TDosPrint engine;
    SetUpTextEngine(engine, s, file);
    EngineInUse inUse(*m_reportEngine, engine);
    m_reportEngine->PrintView(action, file);
}

// Turns the index file into print markup: heading, table header, one row per line of the file,
// closing. Both index methods share it, and textMode selects the table header whose widths suit
// the engine passed in.
void TfrmKorvexQueryParams::printIndexLines(TPrintReport &engine, bool textMode)
{
    const QString path = TInformationView::IndexPageFile();
    QFile index(path);
    // Checked before the first AddLine, so a missing index file raises an error without leaving a
    // partly filled engine to print.
    if (!index.open(QIODevice::ReadOnly | QIODevice::Text))
        throw EInOutError(QStringLiteral("Cannot open file \"") + QDir::toNativeSeparators(path) + QStringLiteral("\". ")
                          + index.errorString());
    for (const QString &line : IndexHeading)
        engine.AddLine(line);
    engine.AddLine(textMode ? IndexTextTableHeader : IndexTableHeader);
    engine.AddLine(QStringLiteral("{/TableStart}"));
    while (!index.atEnd()) {
        QString entry = QString::fromUtf8(index.readLine());
        while (entry.endsWith(u'\n') || entry.endsWith(u'\r'))
            entry.chop(1);
        // The first tilde separates the two cells: "Sales~12" gives "Sales" and "12". A line
        // without a tilde gives an empty page cell, and further tildes stay in the page text.
        const QString particulars = entry.section(u'~', 0, 0);
        const QString page = entry.section(u'~', 1);
        // Asked before the row is added, because the answer decides how this same row ends: the
        // row written when the page is full carries LINE =TRUE, as the closing row does.
        const bool full = engine.IsPageFull();
        engine.AddLine(QStringLiteral("{/TRSTART }{/TD FONTSTYLE=[fsBold]; Value =") + particulars
                       + QStringLiteral("}{/TD  FONTSTYLE = [fsBold]; Value =") + page
                       + (full ? QStringLiteral("}{/TD value=}{/TREND LINE =TRUE}")
                               : QStringLiteral("}{/TD value=}{/TREND LINE =FALSE}")));
    }
    for (const QString &line : IndexClosing)
        engine.AddLine(line);
}

void TfrmKorvexQueryParams::PrintIndexPage(const QString &action, const QString &file)
{
    // Cuts a four-character ending such as ".txt", so "sales.txt" leads to "salesindexpage.txt"
    // beside the report. Printing and previewing pass an empty name and do not use the result.
    const QString base = file.left(file.size() - 4);
    TPrintReport engine(&ProgramPrinter());
    engine.BeginReport(action != QLatin1String("print"));
    printIndexLines(engine, false);
    if (action == QLatin1String("print")) {
        // The lines are already collected at this point; the printer job is begun just before they
        // are printed.
        BeginProgramPrinterJob();
        engine.Print();
    } else if (action == QLatin1String("preview")) {
        engine.Preview();
    } else {
        engine.SaveToFile(base + QStringLiteral("indexpage.txt"));
    }
}

void TfrmKorvexQueryParams::PrintIndexPageTextMode(const QString &action, const QString &file)
{
    const QString base = file.left(file.size() - 4);
    const TQueryOutputSettings s = TQueryOutputSettings::Read(*m_engine->DefinitionQuery(QStringLiteral("QueryMaster")));
    // The text engine writes to this fixed file in the ini folder whatever the action is. Saving
    // then copies it to the user's folder.
    const QString output = QDir(KorvexIniFolder()).filePath(QStringLiteral("index.txt"));
    TDosPrint engine;
    engine.SetPageWidth(80);
    engine.SetLinesPerPage(s.LinesPerPage);
    engine.OpenOutputFile(output);
    engine.PrintLogo = false;
    engine.PrintPageNumbers = false;
    engine.BeginReport(action != QLatin1String("print"));
    engine.SpoolFileName = QStringLiteral("prnindex.txt");
    printIndexLines(engine, true);
    if (action == QLatin1String("print")) {
        engine.Print();
        engine.PrintFile();
    } else if (action == QLatin1String("preview")) {
        engine.Preview();
    } else {
        // The text printer ends its own output file as a saved report; the user asked for it under the report's name.
        engine.SaveOutput(output);
        const QString target = base + QStringLiteral("indexpage.txt");
        // QFile::copy does not overwrite, so an index left from an earlier save under the same
        // name has to go first.
        QFile::remove(target);
        // The exception also keeps ReportOutput from announcing a saved file.
        if (!QFile::copy(output, target))
            throw EInOutError(QStringLiteral("Unable to write ") + QDir::toNativeSeparators(target));
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Bulk post

void TfrmKorvexQueryParams::OpenBulkPostDefinition(const QString &name)
{
    // Finds the definition without regard to case, as both sides of the comparison are lowered:
    // "Invoices" and "INVOICES" meet the same row. Only the first row is read, and when there is
    // none both values become empty.
    TQuery &q = *m_engine->GetWorkQuery(QStringLiteral("BulkPostDef"));
    q.Close();
    q.SetDatabaseName(RuntimeDatabase());
    q.SetSQL(QStringLiteral("SELECT * FROM BULKPOSTDEF WHERE LOWER(DEFINITIONNAME) = :name"));
    q.ParamByName(QStringLiteral("name")).SetAsString(name.toLower());
    q.Open();
    m_bulkTargetType = q.Eof() ? QString() : q.FieldByName(QStringLiteral("TargetTransid")).AsString().trimmed();
    m_bulkGroupField = q.Eof() ? QString() : q.FieldByName(QStringLiteral("Groupfield")).AsString().trimmed();
    q.Close();
}

void TfrmKorvexQueryParams::CreateBulkImporter()
{
    auto importer = std::make_unique<TImportFromSql>();
    // The runtime's data module owns the importer's queries; a run without one uses the engine's.
    importer->DataModule = TPDM::Instance() ? static_cast<QObject *>(TPDM::Instance())
                                            : static_cast<QObject *>(m_engine->DataModule());
    importer->DatabaseName = RuntimeDatabase();
    importer->TransactionDatabase = TDatabase::Find(importer->DatabaseName);
    auto *progress = findChild<QProgressBar *>(QStringLiteral("ProgBar"));
    importer->Progress = [progress](int position, int maximum, const QString &) {
        // The maximum goes first and the value is capped, because QProgressBar ignores a value
        // outside its range. A position of 12 with a maximum of 10 shows as 10.
        progress->setMaximum(maximum);
        progress->setValue(std::min(position, maximum));
    };
    importer->GroupField = m_bulkGroupField;
    importer->SetTransId(m_bulkTargetType);
    // Stored last, so an exception during the set-up leaves the form without a half-configured
    // importer.
    m_importer = std::move(importer);
}

void TfrmKorvexQueryParams::BulkPost()
{
    if (!m_importer || !m_reportEngine)
        return;
    // Closing the form later ends the run without a report.
    m_reportEngine->Cancel = true;
    // The run values are gathered before the import. The parameter values are recorded even after
    // a failed import, since RunBulkImport reports its errors itself and returns normally.
    gatherRunValues();
    RunBulkImport();
    m_binding->RecordParameterValues();
}

// Posts the rows of the first result set; later result sets are not used. On failure the details
// go to the trace, the user gets a general message and the totals are not shown.
void TfrmKorvexQueryParams::RunBulkImport()
{
    auto *progress = findChild<QProgressBar *>(QStringLiteral("ProgBar"));
    auto *message1 = findChild<QLabel *>(QStringLiteral("MessagePnl1"));
    auto *message2 = findChild<QLabel *>(QStringLiteral("MessagePnl2"));
    TImportFromSql &importer = *m_importer;
    try {
        // Thrown inside the try block on purpose, so a run without a result query ends the same
        // way as a failed import.
        if (m_reportEngine->ResultSets().isEmpty())
            throw Exception(QStringLiteral("Result Query is not set!"));
        importer.ResultQuery = m_reportEngine->ResultSets().first();
        importer.SQL = importer.ResultQuery->SQL();
        importer.PostQueryResult();
    } catch (const std::exception &e) {
        Trace(QStringLiteral("# 1#Bulk post: ") + QString::fromUtf8(e.what()));
        progress->setValue(0);
        ShowMessage(QStringLiteral("Posting Terminated Unsuccessfully"));
        return;
    }
    message2->setFixedWidth(width() / 2);
    message2->show();
    message1->setFixedWidth(width() / 2);
    message1->setText(QStringLiteral("Processed Records : ") + QString::number(importer.RowsProcessed));
    message2->setText(QStringLiteral("Posted Transactions : ") + QString::number(importer.DocumentsCommitted));
    ShowMessage(QStringLiteral("Posting completed "));
    progress->setValue(0);
}
