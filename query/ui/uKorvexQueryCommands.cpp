// The result window's commands: the command table that the dispatcher, the window's menus and its fixed tool bar
// share, the marks and the exports (the chart, a comma-separated file, an .xlsx workbook, an HTML page and a Word
// document of the result grid).
#include "query/ui/uKorvexQueryMain.h"

#include "foundation/uDebugForm.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/Launcher.h"
#include "platform/SavedFile.h"
#include "print/PrintFiles.h"
#include "print/UConvSGridToHtml.h"
#include "print/XlsxGridWriter.h"
#include "print/uMSWord.h"
#include "query/UAutoGenSequence.h"
#include "query/uKorvexQuery.h"
#include "query/ui/ChartHook.h"
#include "query/ui/uQueryParamsWindow.h"
#include "shell/uGeneralFunctionsWindow.h"

#include <algorithm>
#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QToolBar>
#include <QToolButton>

// The single list of commands. Captions are lower case and have no '&', because DispatchCommand
// brings a control's text into that form before looking it up. The flag marks commands that need a
// row with data. Several captions may share a handler, as "print" and "print report" do.
const std::vector<TfrmKorvexQuery::TCommand> &TfrmKorvexQuery::CommandTable()
{
    using W = TfrmKorvexQuery;
    // Built once and kept for the life of the program, so the pointers FindCommand returns into it
    // stay valid.
    static const std::vector<TCommand> table{
        {"load transaction", true, &W::SBLoadEntryDocClick},
        {"prior", false, &W::SBPriorClick},
        {"next", true, &W::SBnextClick},
        {"change paramvalue", false, &W::SetparametersClick},
        {"printer settings", false, &W::SBPrinterSettingClick},
        {"mark/unmark", true, &W::MarkClick},
        {"mark all/unmark all", false, &W::Mark_allClick},
        {"send to excel", false, &W::SendToExcel},
        {"send to word", false, &W::SendToWord},
        {"post", false, &W::PostMarkedRows},
        {"set factor", false, &W::SetFactor1Click},
        {"print", false, &W::SMPrintClick},
        {"print report", false, &W::SMPrintClick},
        {"preview", false, &W::PreviewReport1Click},
        {"preview report", false, &W::PreviewReport1Click},
        {"print in dos mode", false, &W::SMDosPrintClick},
        {"print document", false, &W::SMPrintDocClick},
        {"preview document", false, &W::SMPreviewdocClick},
        {"close", false, &W::SBCloseClick},
        {"graph", false, &W::ShowGraph},
        {"search", false, &W::SearchTree},
        {"print schedule", false, &W::SMprintSchClick},
        {"preview schedule", false, &W::SMPreviewSchClick},
        {"preview in dos mode", false, &W::PreviewinDosMode1Click},
        {"send to file", false, &W::SendToFile1Click},
        {"send to file dos", false, &W::SendToFileDos1Click},
        {"filter", false, &W::ShowFilterDialog},
        {"group iview", false, &W::MIGroupIVClick},
        {"sort", false, &W::ShowSortDialog},
        {"save as html", false, &W::SaveAsHtml},
        {"send to csv", false, &W::SendToCsv},
    };
    return table;
}

namespace {

// Compares the caption exactly, so the caller must have lower-cased it and removed the '&'. Null
// means that it is no command.
const TfrmKorvexQuery::TCommand *FindCommand(const QString &caption)
{
    for (const TfrmKorvexQuery::TCommand &c : TfrmKorvexQuery::CommandTable())
        if (caption == QLatin1String(c.Caption))
            return &c;
    return nullptr;
}

} // namespace

// Returns false only for a caption that isn't in the table. It doesn't test the row:
// DispatchCommand does that beforehand, and the menus built in this class come here directly
// without it.
bool TfrmKorvexQuery::RunCommand(const QString &caption)
{
    const TCommand *command = FindCommand(caption);
    if (!command)
        return false;
    // BeforeCommand sees the caption first. If it returns true the command counts as done and its
    // handler is not run.
    if (BeforeCommand && BeforeCommand(caption))
        return true;
    // An entry without a handler is only traced, and still counts as a known command.
    if (command->Run)
        (this->*command->Run)();
    else
        Trace(QStringLiteral("# 1#Command ") + caption + QStringLiteral(" is not available"));
    return true;
}

// Works out what a clicked control stands for, in a fixed order: a drop-down menu, a numbering
// entry, the "onclick" event, a file dialog, then a command or a drill-down. Each of the first
// steps can end the handling, so moving one changes which controls reach the later ones.
void TfrmKorvexQuery::DispatchCommand(QObject *control)
{
    QObject *source = control;
    // A hidden accelerator button stands for its tool button.
    if (qobject_cast<QPushButton *>(control))
        source = control->property("Tag").value<QObject *>();
    if (!source)
        return;
    // A button heading a drop-down only opens its menu.
    if (auto *menu = qobject_cast<QMenu *>(source->property("Tag").value<QObject *>())) {
        // Only a widget gives a position to open the menu below. Another kind of source with a
        // menu ends here without opening it.
        if (auto *button = qobject_cast<QWidget *>(source))
            PopupMenuBelow(button, menu);
        return;
    }
    QString caption = source->property("text").toString().trimmed().toLower();
    const QString name = source->objectName().trimmed().toLower();
    if (IsNumberingEntry(source)) {
        // Numbering is announced to BeforeCommand as "a_seq" whatever the entry's caption is.
        // NumberMarkedRows gets the caption trimmed and lower-cased but with any '&' still in it,
        // since that is removed further down.
        if (!BeforeCommand || !BeforeCommand(QStringLiteral("a_seq")))
            NumberMarkedRows(caption);
        return;
    }
    // Removes the first '&', the accelerator mark, so that "&graph" matches the table's "graph".
    if (const int amp = int(caption.indexOf(u'&')); amp >= 0)
        caption.remove(amp, 1);
    // The current row's values are loaded before the event is fired, so that whatever answers
    // "onclick" works with this row.
    m_engine->LoadRowVariables(m_grid.Row());
    m_engine->FireEvent(QStringLiteral("onclick"), caption);
    // The first three letters of the object name choose the handling. "e_s" ends after the event;
    // "o_d" and "s_d" ask for a file name and store it in a variable.
    const QString code = name.left(3);
    if (code == QLatin1String("e_s"))
        return;
    if (code == QLatin1String("o_d") || code == QLatin1String("s_d")) {
        const bool opening = code == QLatin1String("o_d");
        const QString file = opening ? Dialogs::instance().OpenFileName(QString(), QString(), QString())
                                     : Dialogs::instance().SaveFileName(QString(), QString(), QString());
        // A cancelled dialog gives an empty name, and the variable then keeps its earlier value.
        if (!file.isEmpty())
            m_engine->Evaluator().RegisterVariable(opening ? QStringLiteral("open_filename") : QStringLiteral("save_filename"),
                                                   u'c', file);
        return;
    }
    const TCommand *command = FindCommand(caption);
    // A caption that is no command drills down from a row with data.
    if (!command || command->RowCheck) {
        // Both a drill-down and a command flagged in the table need data in the row. Commands
        // without the flag, such as "close", run on an empty result too.
        if (!RowHasData(caption))
            return;
        if (!command) {
            DrillDown(caption);
            return;
        }
    }
    RunCommand(caption);
}

// The name's prefix is compared with its capitals, and the caption goes to HasDefinition
// unchanged, so the control's own text and name are used here and not the lower-cased copies.
bool TfrmKorvexQuery::IsNumberingEntry(QObject *control) const
{
    // An "A_SEQ" entry, or one whose caption has a numbering definition.
    return control->objectName().trimmed().startsWith(QLatin1String("A_SEQ"))
           || TAutoGenSequence::HasDefinition(m_engine->DatabaseName, control->property("text").toString());
}

void TfrmKorvexQuery::SBLoadEntryDocClick()
{
    // Leaving the rows shown starts the all-marked state afresh.
    m_allMarked = false;
    OpenSourceDocument();
}

void TfrmKorvexQuery::SBPriorClick()
{
    m_allMarked = false;
    GoPriorLevel();
}

void TfrmKorvexQuery::SBnextClick()
{
    m_allMarked = false;
    GoNextLevel();
}

void TfrmKorvexQuery::SBCloseClick()
{
    close();
}

void TfrmKorvexQuery::SetparametersClick()
{
    // Set before Rerun, so that the flag is already in force when the query runs again.
    m_params->AskForParameters = true;
    m_engine->Rerun();
    ShowResult();
}

void TfrmKorvexQuery::SBPrinterSettingClick()
{
    m_params->QueryPrintSettings(false);
}

void TfrmKorvexQuery::MarkClick()
{
    // Keeps the mark off the heading: with one fixed row and the cursor in row 0, row 1 is
    // toggled.
    ToggleMark(std::max(m_grid.Row(), m_grid.FixedRows()));
    ShowResult();
}

void TfrmKorvexQuery::Mark_allClick()
{
    // The state is flipped first because MarkAllRows reads it to decide between marking and
    // clearing.
    m_allMarked = !m_allMarked;
    MarkAllRows();
    ShowResult();
}

// Builds the drop-down menus and connects them and the fixed tool bar to RunCommand. The fixed bar
// and its buttons must exist beforehand, since they are found by name here.
void TfrmKorvexQuery::buildCommandMenus()
{
    struct Item
    {
        // caption is the text shown and may hold an '&'; command is the key looked up in the
        // command table and must match it exactly.
        const char *caption, *name, *command;
        bool hidden;
    };
    auto menu = [this](const char *name, std::initializer_list<Item> items) {
        auto *m = new QMenu(this);
        m->setObjectName(QString::fromLatin1(name));
        for (const Item &i : items) {
            QAction *a = m->addAction(QString::fromLatin1(i.caption));
            a->setObjectName(QString::fromLatin1(i.name));
            // A hidden item is still created and connected, so it can be found by name and made
            // visible later.
            a->setVisible(!i.hidden);
            const QString command = QString::fromLatin1(i.command);
            // The lambda keeps its own copy of the command text. A menu item goes straight to
            // RunCommand, so it fires no "onclick" event and makes no row check.
            connect(a, &QAction::triggered, this, [this, command] { guarded([this, command] { RunCommand(command); }); });
        }
        return m;
    };
    m_pmOptions = menu("pmOptions", {{"Change Paramvalue", "Setparameters", "change paramvalue", false},
                                     {"&Graph", "Graph1", "graph", false},
                                     {"Mark/Unmark", "Mark", "mark/unmark", false},
                                     {"Mark All/UnMark All", "Mark_all", "mark all/unmark all", false},
                                     {"Send To Excel", "SendToExcel", "send to excel", false},
                                     {"Send To Csv", "SendToCsv1", "send to csv", false},
                                     {"Send To Word", "SendToWord1", "send to word", false},
                                     {"Post", "Post", "post", false},
                                     {"Set Factor", "SetFactor1", "set factor", false},
                                     {"Send To File", "SendToFile1", "send to file", false},
                                     {"Send To File Dos", "SendToFileDos1", "send to file dos", false},
                                     {"Group Iview", "MIGroupIV", "group iview", false},
                                     {"Filter", "Filter1", "filter", false},
                                     {"Sort", "mSort", "sort", false},
                                     {"Save As HTML", "SaveAsHTML1", "save as html", false}});
    m_pmPrint = menu("PMPrint", {{"&Print Report", "SMPrint", "print report", false},
                                 {"Print in Dos Mode", "SMDosPrint", "print in dos mode", false},
                                 {"Print &Document", "SMPrintDoc", "print document", false},
                                 {"Previe&w Document", "SMPreviewdoc", "preview document", true},
                                 {"Preview in Dos Mode", "PreviewinDosMode1", "preview in dos mode", false}});
    m_pmPreview = menu("pmPreview", {{"Preview Report", "PreviewReport1", "preview report", false},
                                     {"Preview Document", "PreviewDocument1", "preview document", false}});
    // The chart kinds are chosen in the chart window; these items only show a choice.
    m_pmGraph = new QMenu(this);
    m_pmGraph->setObjectName(QStringLiteral("pmGraph"));
    // An action group is exclusive by default, so checking one kind unchecks the others. The
    // first, the bar graph, starts checked.
    auto *kinds = new QActionGroup(m_pmGraph);
    for (const auto &[caption, name] : {std::pair{"&Bar Graph", "BarGraph1"}, std::pair{"&Line Graph", "LineGraph1"},
                                        std::pair{"P&ie Graph", "PieGraph1"}}) {
        QAction *a = m_pmGraph->addAction(QString::fromLatin1(caption));
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(true);
        kinds->addAction(a);
    }
    kinds->actions().constFirst()->setChecked(true);

    // Returns null for a name the bar doesn't have, so the names listed below must match the
    // buttons' object names.
    auto fixed = [this](const char *name) { return m_fixedBar->findChild<QToolButton *>(QString::fromLatin1(name)); };
    for (const auto &[name, command] : {std::pair{"SBLoadEntryDoc", "load transaction"}, std::pair{"SBPrinterSetting", "printer settings"},
                                        std::pair{"SBPrior", "prior"}, std::pair{"SBnext", "next"}, std::pair{"sbGraph", "graph"},
                                        std::pair{"SBClose", "close"}}) {
        const QString caption = QString::fromLatin1(command);
        connect(fixed(name), &QToolButton::clicked, this, [this, caption] { guarded([this, caption] { RunCommand(caption); }); });
    }
    // The pairs copy the menu pointers at this point, so the menus must have been made above.
    for (const auto &[name, menu] : {std::pair{"SBOption", m_pmOptions}, std::pair{"SpPreview", m_pmPreview},
                                     std::pair{"SBPrint", m_pmPrint}}) {
        QToolButton *button = fixed(name);
        // A plain copy for the lambda to capture, because C++17 doesn't allow a structured binding
        // to be captured.
        QMenu *opened = menu;
        connect(button, &QToolButton::clicked, this, [button, opened] { PopupMenuBelow(button, opened); });
    }
}

void TfrmKorvexQuery::SendToWord()
{
    const QString file = AskSaveFile(QStringLiteral("Send To Word"), FileNamePart(m_firstQueryName), QStringLiteral("docx"),
                                     QStringLiteral("Word documents (*.docx)|*.docx"));
    // An empty name means that the user cancelled. The other exports use the same test.
    if (file.isEmpty())
        return;
    TMSWord word;
    word.GridFile = file;
    word.Grid = &m_grid;
    for (int i = 0; i < 3; ++i)
        word.Headings[size_t(i)] = m_headings[i]->text();
    word.Alignments = m_engine->Alignments();
    word.ProgressPanel = [this](const QString &text) { ShowProgress(text); };
    // The document is opened only when SendGridToWord reports success.
    if (word.SendGridToWord())
        OpenSavedFile(file);
}

// Only rows whose tag contains "[v]" can be marked. "." is the mark, and any other content counts
// as unmarked, so the empty text MarkAllRows leaves and the space written here mean the same.
void TfrmKorvexQuery::ToggleMark(int row)
{
    if (!m_grid.Tag(row).contains(QLatin1String("[v]")))
        return;
    m_grid.SetMark(row, m_grid.Mark(row) == QLatin1String(".") ? QStringLiteral(" ") : QStringLiteral("."));
}

void TfrmKorvexQuery::MarkAllRows()
{
    // Starts at 1 to leave the heading row alone. Rows without "[v]" in their tag keep whatever
    // they have.
    for (int r = 1; r < m_grid.RowCount(); ++r)
        if (m_grid.Tag(r).contains(QLatin1String("[v]")))
            m_grid.SetMark(r, m_allMarked ? QStringLiteral(".") : QString());
}

void TfrmKorvexQuery::ShowGraph()
{
    TChartRequest request;
    request.Owner = this;
    // The title is the first heading that isn't blank. The loop runs from the second heading back
    // to the first, so the first wins if it has text: with "", "Sales" and "North" the title is
    // "Sales". The third is used when the other two are blank.
    request.Title = m_headings[2]->text();
    for (int i = 1; i >= 0; --i)
        if (!m_headings[i]->text().trimmed().isEmpty())
            request.Title = m_headings[i]->text();
    request.QueryMasterId = m_engine->QueryMasterId();
    request.Grid = &m_grid;
    request.DatabaseName = m_engine->DatabaseName;
    if (!ShowChart(request))
        Trace(QStringLiteral("# 1#Command graph is not available"));
}

// Quotes the field and doubles the quotes inside it, so that commas and quotes in the text don't
// break the columns: 5" pipe becomes "5"" pipe". The comma is left out after the last field.
QString TfrmKorvexQuery::CsvField(const QString &text, bool last)
{
    QString field = text;
    field.replace(u'"', QStringLiteral("\"\""));
    return u'"' + field + u'"' + (last ? QString() : QStringLiteral(","));
}

void TfrmKorvexQuery::SendToCsv()
{
    QString file = AskSaveFile(QString(), FileNamePart(m_firstQueryName), QStringLiteral("csv"), QStringLiteral("csv files (*.csv)|*.CSV"));
    if (file.isEmpty())
        return;
    const QFileInfo info(file);
    // The file gets the ending .csv whatever was typed. Only the last ending is replaced, so
    // "a.b.txt" becomes "a.b.csv".
    file = info.path() + u'/' + info.completeBaseName() + QStringLiteral(".csv");
    // Every row below the heading; the last row only when it holds something (the grid keeps an empty one at its end).
    int lastRow = m_grid.RowCount() - 1;
    // Looks through the data columns of the last row, stopping before the tag column. With only a
    // heading row lastRow is 0, the scan is skipped and no lines are written, which gives an empty
    // file.
    bool lastHasData = false;
    for (int c = 1; c < m_grid.TagColumn() && lastRow > 0; ++c)
        lastHasData = lastHasData || !m_grid.Cell(c, lastRow).isEmpty();
    if (!lastHasData)
        --lastRow;
    QString text;
    for (int r = 1; r <= lastRow; ++r) {
        // Column 0 and the last column are not exported, and neither are columns of width 0, which
        // the user doesn't see.
        for (int c = 1; c <= m_grid.ColCount() - 2; ++c)
            if (m_grid.ColWidth(c) > 0)
                text += CsvField(m_grid.Cell(c, r), c == m_grid.ColCount() - 2);
        text += QStringLiteral("\r\n");
    }
    // QSaveFile writes to a temporary file and replaces the target only at commit, so a failure
    // leaves an existing file as it was. The steps are chained so that the first failure skips the
    // rest and raises the error.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0 || !out.commit())
        throw EInOutError(QStringLiteral("Unable to write ") + file);
    TellSavedFile(file);
}

void TfrmKorvexQuery::SendToExcel()
{
    const QString file = AskSaveFile(QStringLiteral("Send To Excel"), FileNamePart(m_firstQueryName), QStringLiteral("xlsx"),
                                     QStringLiteral("Excel workbooks (*.xlsx)|*.xlsx"));
    if (file.isEmpty())
        return;
    XlsxGridWriter writer;
    writer.Grid = &m_grid;
    writer.ColumnRows = m_engine->DefinitionQuery(QStringLiteral("QueryCols"));
    // Grid columns count from 1 here and LongestTexts from 0, so column 1 takes entry 0.
    writer.ColumnText = [this](int col) { return m_engine->LongestTexts.value(col - 1); };
    writer.Write(file);
    OpenSavedFile(file);
}

void TfrmKorvexQuery::SaveAsHtml()
{
    const QString file = AskSaveFile(QStringLiteral("Save As HTML"), FileNamePart(m_firstQueryName), QStringLiteral("htm"),
                                     QStringLiteral("HTML pages (*.htm)|*.htm"));
    if (file.isEmpty())
        return;
    TConvertStrGridToHTML html;
    // The page takes the three headings as shown in the window, and the column types come from the
    // engine because the grid holds only text.
    html.Heading1 = m_headings[0]->text();
    html.Heading2 = m_headings[1]->text();
    html.Heading3 = m_headings[2]->text();
    html.Border = 0;
    html.Grid = &m_grid;
    html.ColumnTypes = m_engine->ColumnTypes();
    html.SaveAsHTML(m_firstQueryName, file);
    OpenSavedFile(file);
}
