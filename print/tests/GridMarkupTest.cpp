// A result grid turned into print markup: rows by their tags, page totals carried and brought forward, page skips,
// hidden columns, styles, the schedules of tree queries, and one grouped grid through both real engines.
#include "PrintFixture.h"

#include "platform/ScriptedDialogs.h"
#include "platform/TQuery.h"
#include "print/SavedReportFile.h"
#include "print/UDosPrint.h"
#include "print/uPrintPreviewDataProvider.h"
#include "print/ui/PrintFromFile.h"
#include "testing/PrintGolden.h"
#include "testing/TestInstallation.h"

#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace {

// Keeps the lines; the page is about to break after a line holding one of the texts of pendingAfter.
class RecordingEngine : public TPrintReport
{
public:
    // The engine has no writer behind it, since AddLine is overridden to collect the lines and
    // draws nothing.
    RecordingEngine() : TPrintReport(nullptr) {}
    void AddLine(const QString &line) override
    {
        lines << line;
        // Set anew for every line, so a pending break lasts only until the next line is added.
        // With an empty pendingAfter the result is false and no page ever fills up.
        PageBreakPending = std::any_of(pendingAfter.begin(), pendingAfter.end(),
                                       [&](const QString &t) { return line.contains(t); });
    }
    QStringList lines;
    QStringList pendingAfter;
};

// Derives from the text engine so that the provider treats it as one, which matters for column
// widths: those are counted in characters and not measured in a font.
class RecordingTextEngine : public TDosPrint
{
public:
    void AddLine(const QString &line) override { lines << line; }
    QStringList lines;
};

// One QUERYCOLS row. The tests fill it by position, so the order of the fields is part of its use:
// in {"amt", "Amount", "n", 2, "F", "r", "F"} the last three are hidden, alignment and separator.
// A new field belongs at the end.
struct ColumnDef
{
    QString name, heading, type;
    int decimals = 0;
    QString hidden = QStringLiteral("F");
    QString alignment = QStringLiteral("l");
    QString separator = QStringLiteral("T");
    QString bold = QStringLiteral("F");
    int fontSize = 8;
};

const QList<ColumnDef> ItemAndAmount{{"item", "Item", "c"}, {"amt", "Amount", "n", 2, "F", "r", "F"}};

// Tests change master and the column list first, then call Define, which writes them to the
// database and builds the grid, and then Run. A change to master after Define has no effect until
// Define is called again.
class GridMarkupTest : public PrintFixture
{
protected:
    void SetUp() override
    {
        PrintFixture::SetUp();
        m_dialogs.installAsService();
        m_db = m_install.Connect(QStringLiteral("KorvexPDM"), m_install.CreateCompany(QStringLiteral("GRID")));
        ASSERT_TRUE(m_db);
        // The keys are the QUERYMASTER column names themselves, because Define builds its INSERT
        // from them. A test that adds a key sets one more column.
        master = {{"QueryName", "Sales"}, {"FontName", "Arial"}, {"FontSize", 10}, {"FontBold", "F"},
                  {"HeadingLineSpace", "F"}, {"ReportStyle", "T"}, {"TotalSeparator", "F"}, {"RowSeparator", "F"}};
        provider.Headings = {QStringLiteral("Sales Register"), QString(), QString()};
    }

    void Exec(const QString &sql, const QVariantMap &values = {})
    {
        TQuery q(nullptr, QStringLiteral("KorvexPDM"));
        q.SetSQL(sql);
        for (auto it = values.begin(); it != values.end(); ++it)
            q.ParamByName(it.key()).SetValue(it.value());
        q.ExecSQL();
    }

    // The QUERYMASTER row of master and the QUERYCOLS rows of columns, and the grid: rows[0] the headings, then
    // "cell|cell|tag" per row; a hidden column has width -1.
    void Define(const QList<ColumnDef> &columns, const QStringList &rows, int fixedRows = 1)
    {
        // The old rows go first, so a test may call Define several times and the queries below
        // still find one master row and one set of columns.
        Exec(QStringLiteral("DELETE FROM QUERYMASTER"));
        Exec(QStringLiteral("DELETE FROM QUERYCOLS"));
        QStringList names{QStringLiteral("QueryMasterid")}, marks{QStringLiteral(":id")};
        QVariantMap values{{"id", 1}};
        int k = 0;
        // Column names and parameter marks grow in step. The map is sorted by key, so FontBold
        // becomes :p0, FontName :p1 and so on. The id has its own mark because it is not in
        // master.
        for (auto it = master.begin(); it != master.end(); ++it, ++k) {
            names << it.key();
            marks << QStringLiteral(":p%1").arg(k);
            values.insert(QStringLiteral("p%1").arg(k), it.value());
        }
        Exec(QStringLiteral("INSERT INTO QUERYMASTER (%1) VALUES (%2)").arg(names.join(','), marks.join(',')), values);
        for (int c = 0; c < columns.size(); ++c) {
            const ColumnDef &d = columns[c];
            Exec(QStringLiteral("INSERT INTO QUERYCOLS (QueryColsid, QueryMasterid, ColumnName, ColumnNo, DataType, "
                                "ColumnHeading, Decimals, APPLYCOMMA, Hidden, FontName, FontSize, FontColor, FontBold, "
                                "FontItalic, FontUnderLine, FontStrikeOut, colseparator, ALIGNMENT) VALUES (:id, 1, :n, :no, "
                                ":t, :h, :d, 'T', :hid, 'Arial', :fs, 'clBlack', :b, 'F', 'F', 'F', :sep, :a)"),
                 {{"id", c + 1}, {"n", d.name}, {"no", c + 1}, {"t", d.type}, {"h", d.heading}, {"d", d.decimals},
                  {"hid", d.hidden}, {"b", d.bold}, {"sep", d.separator}, {"a", d.alignment},
                  {"fs", d.fontSize}});
        }
        // A second Define destroys the earlier queries, so a pointer taken from masterRow or
        // columnRows before it is no longer valid. The provider gets the new pointers at the end
        // of this method.
        masterRow = std::make_unique<TQuery>(nullptr, QStringLiteral("KorvexPDM"));
        masterRow->SetSQL(QStringLiteral("SELECT * FROM QUERYMASTER"));
        masterRow->Open();
        columnRows = std::make_unique<TQuery>(nullptr, QStringLiteral("KorvexPDM"));
        columnRows->SetSQL(QStringLiteral("SELECT * FROM QUERYCOLS ORDER BY ColumnNo"));
        columnRows->Open();

        grid.SetColCount(int(columns.size()) + 2);
        grid.SetRowCount(int(rows.size()));
        grid.SetFixedRows(fixedRows);
        grid.SetColWidth(grid.TagColumn(), -1);
        // The width comes from the same flag that went into QUERYCOLS, so the grid and the column
        // rows agree on what is hidden.
        for (int c = 0; c < columns.size(); ++c)
            grid.SetColWidth(c + 1, IsYesFlag(columns[c].hidden) ? -1 : 80);
        for (int r = 0; r < rows.size(); ++r) {
            // Empty parts are kept, so "Stationery||tag" puts an empty text in the amount column
            // and still finds the tag last.
            const QStringList cells = rows[r].split('|');
            for (int c = 0; c < cells.size() - 1; ++c)
                grid.SetCell(c + 1, r, cells[c]);
            grid.SetTag(r, cells.last());
        }
        provider.Grid = &grid;
        provider.IViewRow = masterRow.get();
        provider.ColumnRows = columnRows.get();
        // With no text to measure the columns get width 0, as the expected headers show. Define
        // resets this function each time, so a test that wants real widths must set ColumnText
        // after Define.
        provider.ColumnText = [](int) { return QString(); };
    }

    void Run(TPrintReport &engine, const QString &mode = QString(), const QString &file = QString())
    {
        provider.Engine = &engine;
        provider.Run(mode, file);
    }

    // The lines after the table header line up to the report footer line.
    static QStringList Body(const QStringList &lines)
    {
        // Searches for the start of the header line only, as the rest of it varies with the
        // columns.
        qsizetype from = 0;
        while (from < lines.size() && !lines[from].startsWith(u"{/THStart"))
            ++from;
        // Leaves out the header line and the last line. Of ten lines with the header at index 3,
        // mid(4, 5) returns indexes 4 to 8. Only one line is cut at the end, so this suits reports
        // with a single footer line. Without a header the result is empty.
        return lines.mid(from + 1, lines.size() - from - 2);
    }

    // The provider comes last and is therefore destroyed first, before the grid and the queries it
    // points to. The database and the installation outlive the queries.
    ScriptedDialogs m_dialogs;
    TestInstallation m_install;
    std::unique_ptr<TDatabase> m_db;
    QVariantMap master;
    std::unique_ptr<TQuery> masterRow, columnRows;
    ResultGrid grid;
    TPrintPreviewDataProvider provider;
};

const QString Heading = QStringLiteral("Item|Amount|[b][l]");
// The font is the one SetUp puts into master. The expected markup is compared character for
// character, and its spacing and capitals differ from one kind of line to another ("Arial ;" here,
// "Arial;" in heading lines), so these constants must not be made uniform.
const QString ReportFooter = QStringLiteral("{/Fontstart fontname = Arial ; fontcolor = clblack ; fontsize = 10 }{/FontEnd}{/NewLine}");

QString Row(const QString &item, const QString &amount, const QString &end)
{
    // A plain row with no font style, as printed for the tag [v]. The three texts go in with one
    // arg call, so a percent sign in a cell is left alone.
    return QStringLiteral("{/TRSTART }{/TD  Value =%1}{/TD  Value =%2}%3").arg(item, amount, end);
}
// The ends a row can have: Open when more rows follow on the page, Closed when the row is the last
// before a page break, and Last for the final row, where the report and table ends take the place
// of the row end.
const QString Open = QStringLiteral("{/TREND LINE = False}");
const QString Closed = QStringLiteral("{/TREND LINE = TRUE }");
const QString Last = QStringLiteral("{/REPORTEND}{/TableEnd}");
QString Carried(const QString &total)
{
    // The total arrives already formatted with its two decimals, while ordinary rows repeat the
    // cell text unchanged: a cell "1" is carried as "1.00".
    return QStringLiteral("{/TRSTART }{/TD  Value =Total C/F}{/TD  Value =%1}{/TREND LINE =TRUE }").arg(total);
}
QString Brought(const QString &total)
{
    return QStringLiteral("{/TRSTART }{/TD  Value =Total B/F}{/TD  Value =%1}{/TREND LINE =FALSE }").arg(total);
}
// The style stands on the first cell only, because an empty cell is written without one even in a
// bold and underlined row.
const QString GroupHeading =
    QStringLiteral("{/TRSTART }{/TD  FONTSTYLE = [fsBold,fsUnderLine]; Value =Stationery}{/TD  Value =}{/TREND LINE = False}");

} // namespace

TEST_F(GridMarkupTest, RowsPrintByTheirTagsWithPageTotalsAndSkips)
{
    struct Case
    {
        const char *name;
        // The tags drive each case. [skip] ends the page after its own row, the [TP] row is the
        // heading repeated on a new page, a [T] row starts the page totals again, and the amount
        // of an [OP] row counts towards them.
        QStringList rows;        // below the heading row
        bool pageTotals;
        // The texts end in "}" so that "Value =1}" matches the cell 1 but not 1.00 or 1,000.10.
        // Without page totals the row after the match is still printed and closes the page. With
        // page totals the carried total follows the matched row directly.
        QStringList pendingAfter;
        // Where a pending break carries a total and no group is open, an empty line stands in
        // place of the repeated heading, hence the "" between Carried and Brought. A page started
        // by a [skip] row has {/NEWPAGE} there instead.
        QStringList expected;
    };
    // The sums to follow: 1,000.10 + 2.05 carries 1,002.15, and after the subtotal the single Pen
    // of 1 carries 1.00 and not 1,006.15. The opening 1,500 plus 1 carries 1,501.00. After 1.50
    // and "n/a" the total is still 1.50. A break due right after a subtotal carries nothing, and
    // the next row closes the page.
    const QList<Case> cases{
        {"the last row ends the report", {"Pen|1,200.50|[v]", "Ink|10.00|[v]"}, false, {},
         {"{/TableStart}", Row("Pen", "1,200.50", Open), Row("Ink", "10.00", Last)}},
        {"a pending break closes the last row", {"Pen|1|[v]", "Ink|2|[v]"}, false, {"Value =Pen}"},
         {"{/TableStart}", Row("Pen", "1", Open), Row("Ink", "2", Closed + "{/TableEnd}")}},
        {"a skip row starts a new page", {"Pen|1|[v][skip]", "Ink|2|[v]", "Cap|3|[v]"}, false, {},
         {"{/TableStart}", Row("Pen", "1", Closed), "{/NEWPAGE}", Row("Ink", "2", Open), Row("Cap", "3", Last)}},
        {"a skip row after a pending break adds no page", {"Pen|1|[v]", "Ink|2|[v][skip]", "Cap|3|[v]"}, false,
         {"Value =Pen}"},
         {"{/TableStart}", Row("Pen", "1", Open), Row("Ink", "2", Closed), Row("Cap", "3", Last)}},
        {"a skip row with page totals", {"Pen|1.25|[v][skip]", "Ink|2|[v]"}, true, {},
         {"{/TableStart}", Row("Pen", "1.25", Closed), Carried("1.25"), "{/NEWPAGE}", Brought("1.25"),
          Row("Ink", "2", Last)}},
        {"the group heading repeats after the carried total; a subtotal resets the totals",
         {"Stationery||[b][u][TP][ST]", "Pen|1,000.10|[v]", "Ink|2.05|[v]", "Cap|3|[v]", "Total|1,005.15|[b][u][T][ST]",
          "Pen|1|[v]", "Ink|2|[v]"},
         true, {"Value =2.05}", "Value =1}"},
         {"{/TableStart}", GroupHeading, Row("Pen", "1,000.10", Open), Row("Ink", "2.05", Open), Carried("1,002.15"),
          GroupHeading, Brought("1,002.15"), Row("Cap", "3", Open),
          "{/TRSTART }{/TD  FONTSTYLE = [fsBold,fsUnderLine]; Value =Total}{/TD  FONTSTYLE = [fsBold,fsUnderLine]; "
          "Value =1,005.15}{/TREND LINE = False}",
          Row("Pen", "1", Open), Carried("1.00"), GroupHeading, Brought("1.00"), Row("Ink", "2", Last)}},
        {"an opening balance seeds the totals", {"Opening|1,500|[b][ST][OP]", "Pen|1|[v]", "Ink|2|[v]"}, true,
         {"Value =1}"},
         {"{/TableStart}",
          "{/TRSTART }{/TD  FONTSTYLE = [fsBold]; Value =Opening}{/TD  FONTSTYLE = [fsBold]; Value =1,500}{/TREND LINE = False}",
          Row("Pen", "1", Open), Carried("1,501.00"), "", Brought("1,501.00"), Row("Ink", "2", Last)}},
        {"no total rows right after a total row", {"Pen|3|[v]", "Sub|3|[b][u][T][ST]", "Ink|2|[v]"}, true,
         {"Value =Sub}"},
         {"{/TableStart}", Row("Pen", "3", Open),
          "{/TRSTART }{/TD  FONTSTYLE = [fsBold,fsUnderLine]; Value =Sub}{/TD  FONTSTYLE = [fsBold,fsUnderLine]; "
          "Value =3}{/TREND LINE = False}",
          Row("Ink", "2", Closed + "{/TableEnd}")}},
        {"unreadable amounts leave the total as it was", {"Pen|1.50|[v]", "Ink|n/a|[v]", "Cap|2|[v]"}, true,
         {"Value =n/a}"},
         {"{/TableStart}", Row("Pen", "1.50", Open), Row("Ink", "n/a", Open), Carried("1.50"), "", Brought("1.50"),
          Row("Cap", "2", Last)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList rows{Heading};
        rows << c.rows;
        // The setting exists twice, in the QUERYMASTER row and as a property of the provider. Both
        // are set alike, and the row before Define writes it.
        master["PrintPageTotal"] = c.pageTotals ? "T" : "F";
        Define(ItemAndAmount, rows);
        provider.PrintPageTotals = c.pageTotals;
        RecordingEngine engine;
        engine.pendingAfter = c.pendingAfter;
        // All cases go through the one provider of the fixture, so totals or a group heading left
        // over from one run would show up in the next case. The engine is new each time and starts
        // with no lines.
        Run(engine);
        EXPECT_EQ(Body(engine.lines), c.expected) << engine.lines.join('\n').toStdString();
        EXPECT_EQ(engine.lines.last(), ReportFooter);
    }
}

TEST_F(GridMarkupTest, TwoFixedRowsPrintTheSecondAsATableRow)
{
    // With the total separator on, the row before the grand total ends in "LINE = TRUE", though no
    // page break is near.
    master["TotalSeparator"] = "T";
    Define(ItemAndAmount, {Heading, "Code|Rs.|[b][l]", "Pen|5|[v]", "Total|5|[b][GT]"}, 2);
    RecordingEngine engine;
    Run(engine);
    const QStringList &lines = engine.lines;
    // A search with a regular expression has to match the whole list entry, which is why the
    // pattern ends in ".*".
    const qsizetype header = lines.indexOf(QRegularExpression(QStringLiteral("\\{/THStart.*")));
    ASSERT_GE(header, 0);
    EXPECT_TRUE(lines[header].endsWith(u"{/TCOL}{/TCOLEND LINE = FALSE }")) << lines[header].toStdString();
    // With two fixed rows the header line stops at {/TCOLEND and leaves out {/THEND}, which comes
    // after the second heading row instead. The grand total is bold and underlined although its
    // tag is only [b][GT]: the row kind decides the style here.
    EXPECT_EQ(lines.mid(header + 1, 4),
              QStringList({"{/TRSTART }{/TD  FONTSTYLE = [fsBold] Value =Code}{/TD  FONTSTYLE = [fsBold] Value =Rs.}"
                           "{/TREND LINE = TRUE }{/THEND}",
                           "{/TableStart}", Row("Pen", "5", "{/TREND LINE = TRUE}"),
                           "{/TRSTART }{/TD  FONTSTYLE = [fsBold,fsUnderLine]; Value =Total}{/TD  FONTSTYLE = "
                           "[fsBold,fsUnderLine]; Value =5}" + Last}));
}

TEST_F(GridMarkupTest, HeadersFootersAndColumnDefinitions)
{
    master["HeadingLineSpace"] = "T";
    // Only the second footer has a text in QUERYMASTER. The report therefore leaves out "unused",
    // and for the second prints the provider's "Signed Ann" in place of the raw text with {name}.
    master["QueryFooter2"] = "Signed {name}";
    provider.Headings = {QStringLiteral("Sales"), QStringLiteral("March"), QStringLiteral("Branch 2")};
    provider.PageFooters = {QStringLiteral("Page foot"), QString(), QString()};
    provider.ReportFooters = {QStringLiteral("unused"), QStringLiteral("Signed Ann"), QString()};
    QList<ColumnDef> columns = ItemAndAmount;
    columns[0].bold = "T";
    // The hidden column is put between the two visible ones, so a header or row that took its
    // cells by position without skipping it would show "Note" or "x".
    columns.insert(1, ColumnDef{"note", "Note", "c", 0, "T"});
    Define(columns, {"Item|Note|Amount|[b][l]", "Pen|x|1|[v]"});
    RecordingEngine engine;
    Run(engine);
    const QString font = QStringLiteral("{/Fontstart fontname = Arial; fontcolor = clblack ; fontsize = 10}");
    // The empty line that HeadingLineSpace adds after each printed heading and footer text.
    const QString spacer = font + QStringLiteral("{/FontEnd}{/NewLine}");
    const auto text = [&](const QString &align, const QString &t) {
        return font + QStringLiteral("{/Align = %1; Value = %2}{/FontEnd}{/NewLine}").arg(align, t);
    };
    // The order of a whole report: page header, page footer, table header, rows, the closing font
    // line and then the report footers. Body would cut off only the last of these, so the full
    // list is compared.
    const QStringList expected{
        "{/PHSTART}", text("center", "Sales"), spacer, "{/BoldStart}" + text("center", "March"), spacer,
        "{/BoldStart}" + text("center", "Branch 2"), spacer, "{/NewLine}{/PHEND}",
        "{/PFSTART}", "{/NewLine}", text("left", "Page foot"), spacer, "{/PFEND}",
        "{/THStart Tablewidth = 0}{/TCOL Width = 0; Align = Left ; VLine = TRUE; FontName = Arial ; FontSize = 8; "
        "FontStyle = [fsBold]; FontColor = clBlack; value =Item}{/TCOL Width = 0; Align = Right ; VLine = False; "
        "FontName = Arial ; FontSize = 8; FontStyle = []; FontColor = clBlack; value =Amount}{/TCOL}{/TCOLEND LINE = "
        "TRUE }{/THEND}",
        "{/TableStart}", Row("Pen", "1", Last), ReportFooter, text("left", "Signed Ann"), spacer};
    EXPECT_EQ(engine.lines, expected) << engine.lines.join('\n').toStdString();

    // With FontBold every text line is bold; headings 2 and 3 keep their own bold start.
    master["FontBold"] = "T";
    // With the spacing off again, the four lines compared below are the header start and the three
    // headings, with nothing between them.
    master["HeadingLineSpace"] = "F";
    Define(columns, {"Item|Note|Amount|[b][l]", "Pen|x|1|[v]"});
    RecordingEngine bold;
    Run(bold);
    EXPECT_EQ(bold.lines.mid(0, 4),
              QStringList({"{/PHSTART}", "{/BoldStart}" + text("center", "Sales").replace("{/NewLine}", "{/BoldEnd}{/NewLine}"),
                           "{/BoldStart}{/BoldStart}" + text("center", "March").replace("{/NewLine}", "{/BoldEnd}{/NewLine}"),
                           "{/BoldStart}{/BoldStart}" + text("center", "Branch 2").replace("{/NewLine}", "{/BoldEnd}{/NewLine}")}));
}

TEST_F(GridMarkupTest, AColumnWithoutAFontSizePrintsAtTheSizeItIsMeasuredAt)
{
    QList<ColumnDef> columns = ItemAndAmount;
    // Size 0 stands for a column with no size of its own and has to print as 8. The other column
    // gets 11 to show that a given size is kept.
    columns[0].fontSize = 0;
    columns[1].fontSize = 11;
    Define(columns, {"Item|Amount|[b][l]", "Pen|1|[v]"});
    RecordingEngine engine;
    Run(engine);
    const QString all = engine.lines.join('\n');
    // The heading text at the end ties the size to its column, so a size of 8 on the wrong column
    // does not satisfy the check.
    EXPECT_TRUE(all.contains("FontSize = 8; FontStyle = []; FontColor = clBlack; value =Item}")) << all.toStdString();
    EXPECT_TRUE(all.contains("FontSize = 11; FontStyle = []; FontColor = clBlack; value =Amount}")) << all.toStdString();
    EXPECT_FALSE(all.contains("FontSize = 0")) << all.toStdString();
}

TEST_F(GridMarkupTest, HiddenColumnsAreAbsentFromHeaderRowsAndTotals)
{
    master["PrintPageTotal"] = "T";
    provider.PrintPageTotals = true;
    QList<ColumnDef> columns = ItemAndAmount;
    columns.insert(1, ColumnDef{"cost", "Cost", "n", 2, "T"});
    Define(columns, {"Item|Cost|Amount|[b][l]", "Pen|9.99|1|[v]", "Ink|9.99|2|[v]"});
    RecordingEngine engine;
    // Matches the visible amount 1 of the Pen row. The closing brace keeps it from matching the
    // 1.00 of the carried and brought rows, which would make another break pending.
    engine.pendingAfter = {"Value =1}"};
    Run(engine);
    const QString all = engine.lines.join('\n');
    EXPECT_FALSE(all.contains("Cost")) << all.toStdString();
    EXPECT_FALSE(all.contains("9.99")) << all.toStdString();
    // The total rows have two cells like the others, and the carried 1.00 is the visible amount
    // alone. Had the hidden cost been added, it would read 10.99.
    EXPECT_EQ(Body(engine.lines), QStringList({"{/TableStart}", Row("Pen", "1", Open), Carried("1.00"), "", Brought("1.00"),
                                               Row("Ink", "2", Last)}));
}

TEST_F(GridMarkupTest, StylesFollowTheRowKindTheCellFontAndReportStyle)
{
    const QStringList rows{Heading, "A|1|[v][bu]", "B|2|[v][u]", "C|3|[v][b]", "|6|[b][u][T][ST]", "Foot|6|[b][T][ST]",
                           "Grand|6|[b][GT]"};
    const auto cells = [](const QStringList &lines) {
        QStringList out;
        // Skips {/TableStart} and takes the text between the first "{/TD " and its "Value =",
        // which is the style of the first cell. A cell without a style leaves a single space.
        for (const QString &line : lines.mid(1))
            out << line.section(QStringLiteral("{/TD "), 1, 1).section(QStringLiteral("Value ="), 0, 0);
        return out;
    };
    // Column 1 of grid row 2, the B row, as row 0 holds the headings. The row tag asks for
    // underline, so the first cell turns bold while the amount beside it stays underlined.
    provider.CellFonts = {TCellFont{1, 2, QStringLiteral("[b]")}};
    Define(ItemAndAmount, rows);
    RecordingEngine styled;
    Run(styled);
    EXPECT_EQ(cells(Body(styled.lines)),
              QStringList({" FONTSTYLE = [fsBold,fsUnderLine] ", " FONTSTYLE = [fsBold] ", " FONTSTYLE = [fsBold] ", " ",
                           " FONTSTYLE = [fsBold]; ", " FONTSTYLE = [fsBold,fsUnderLine]; "}));
    // The cell font replaces the row's tag for its cell only.
    EXPECT_TRUE(Body(styled.lines)[2].contains("{/TD  FONTSTYLE = [fsUnderLine] Value =2}"));

    // With ReportStyle off the same rows lose their styles, the cell font included. Only the Foot
    // row, tagged [b][T][ST], keeps its bold.
    master["ReportStyle"] = "F";
    Define(ItemAndAmount, rows);
    RecordingEngine plain;
    Run(plain);
    EXPECT_EQ(cells(Body(plain.lines)), QStringList({" ", " ", " ", " ", " FONTSTYLE = [fsBold]; ", " "}));
}

TEST_F(GridMarkupTest, FormatDecimalsCutsAndGroups)
{
    // Digits are cut and not rounded, so 1.999 gives 1.99. A number without a point gets two zeros
    // when 0 decimals are asked for, but "1.5" then keeps its point and becomes "1.". Asked for 8
    // decimals, 1.5 gets six. The grouped result is built with FormatDigitGroups, so the case does
    // not depend on how digits are grouped.
    struct Case
    {
        QString text;
        int decimals;
        bool grouping;
        QString expected;
    } const cases[] = {
        {"", 2, true, ""},          {"12", 0, false, "12.00"},    {"12", 3, false, "12.000"},
        {"1.5", 2, false, "1.50"},  {"1.999", 2, false, "1.99"},  {"1.5", 0, false, "1."},
        {"-2.345", 1, false, "-2.3"}, {"1234567.5", 2, true, FormatDigitGroups("1234567.50")},
        {"1.5", 8, false, "1.500000"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TPrintPreviewDataProvider::FormatDecimals(c.text, c.decimals, c.grouping), c.expected)
            << c.text.toStdString() << " " << c.decimals;
}

TEST_F(GridMarkupTest, TenPageTotalRowsOfTenCentsMakeOne)
{
    master["PrintPageTotal"] = "T";
    provider.PrintPageTotals = true;
    QStringList rows{Heading};
    // In binary floating point ten additions of 0.1 give 0.9999999999999999, which would print as
    // 0.99 when cut to two decimals instead of rounded. The carried total has to be exactly 1.00.
    for (int i = 0; i < 10; ++i)
        rows << QStringLiteral("Row %1|0.10|[v]").arg(i);
    rows << "Last|0|[v]";
    Define(ItemAndAmount, rows);
    RecordingEngine engine;
    // The tenth row makes the break pending. The row after it is needed because the last row of a
    // report ends it and carries no total.
    engine.pendingAfter = {"Value =Row 9}"};
    Run(engine);
    EXPECT_TRUE(engine.lines.contains(Carried("1.00"))) << engine.lines.join('\n').toStdString();
}

TEST_F(GridMarkupTest, ColumnWidthsAreMeasuredAtTheEnginesResolutionOrCountedForText)
{
    Define(ItemAndAmount, {Heading, "Pen|1|[v]"});
    provider.ColumnText = [](int column) { return column == 1 ? QStringLiteral("Ballpoint pens") : QString(); };
    const auto widths = [](const QStringList &lines) {
        QList<int> out;
        // Finds the column widths only: "Tablewidth" in the same line has neither the TCOL nor the
        // space in front of the word.
        static const QRegularExpression width(QStringLiteral("TCOL Width = (\\d+)"));
        for (const QString &line : lines)
            for (auto it = width.globalMatch(line); it.hasNext();)
                out << it.next().captured(1).toInt();
        return out;
    };
    // This engine keeps its default resolution. The comparison with the one set to 600 expects a
    // ratio of two, which puts the default at 300.
    RecordingEngine at300;
    Run(at300);
    RecordingEngine at600;
    at600.SetLayoutResolution(600);
    TPrintPreviewDataProvider again;
    again.Grid = &grid;
    again.IViewRow = masterRow.get();
    again.ColumnRows = columnRows.get();
    again.ColumnText = provider.ColumnText;
    again.Engine = &at600;
    again.Run(QString());
    const QList<int> w300 = widths(at300.lines), w600 = widths(at600.lines);
    ASSERT_EQ(w300.size(), 2);
    ASSERT_EQ(w600.size(), 2);
    EXPECT_GT(w300[0], 100);
    EXPECT_NEAR(w600[0], 2 * w300[0], w300[0] / 20);   // hinting moves a few pixels
    // ColumnText returns an empty text for the amount, and an empty text measures 0 whatever the
    // heading says.
    EXPECT_EQ(w300[1], 0);

    RecordingTextEngine text;
    provider.Engine = &text;
    provider.Run(QString());
    EXPECT_EQ(widths(text.lines), QList<int>({13, 0}));   // "Ballpoint pens" less one; an empty text 0
    EXPECT_TRUE(text.lines.join('\n').contains("{/THStart Tablewidth = 13}"));
}

TEST_F(GridMarkupTest, TreeScheduleWritesEachGroupWithItsChildrenAndTotal)
{
    const QList<ColumnDef> columns{{"mname", "Name", "c"}, {"amt", "Amount", "n", 2, "F", "r", "F"}, {"mlevel", "Level", "c"}};
    Define(columns, {"Name|Amount|Level|[b][l]", "Assets|300|0|[v]", "Cash|100|1|[v]", "Petty|5|2|[v]", "Bank|200|1|[v]",
                     "Income|50|top|[v]", "Sales|50|1|[v]"});   // a level that does not read counts 0
    // In this mode the report is made of the rows named in ScheduleRows, each followed by its
    // direct children.
    provider.ScheduleMode = true;
    provider.PrimaryColumn = QStringLiteral("MNAME");
    // The number before the comma is the grid row of a group: row 1 is Assets and row 5 is Income.
    // Petty has level 2, two below Assets, and is left out. The level "top" counts as 0, so Sales
    // at level 1 is a child of Income.
    provider.ScheduleRows = {QStringLiteral("1,0"), QStringLiteral("5,0")};
    RecordingEngine engine;
    Run(engine);
    // Three cells, since the level column is not hidden in this grid and prints with the others.
    const auto child = [](const QString &name, const QString &amount, const QString &level, const QString &end) {
        return QStringLiteral("{/TRSTART }{/TD  Value =%1}{/TD  Value =%2}{/TD  Value =%3}%4").arg(name, amount, level, end);
    };
    // A schedule has no report footer line after it, while Body always cuts the last line. An
    // empty line is added to a copy of the lines for Body to remove, so the closing row stays in
    // the comparison. The total of 300.00 equals Cash 100 plus Bank 200; with Petty it would be
    // 305.00.
    EXPECT_EQ(Body(engine.lines.mid(0) << QString()),
              QStringList({"{/TableStart}",
                           "{/TRSTART }{/TD  FONTSTYLE = [fsBold,fsUnderLine];value =Assets}{TD value= }{TD value= }{/TREND LINE = FALSE}",
                           "{/Newline}", child("Cash", "100", "1", Open), child("Bank", "200", "1", Open),
                           "{/LINE = TRUE}{/Newline}",
                           "{/TRSTART }{/TD value= T O T A L }{/TD value= 300.00}{/TD value= }{/Newline}{/TREND LINE = FALSE}",
                           "{/TRSTART }{/TD  FONTSTYLE = [fsBold,fsUnderLine];value =Income}{TD value= }{TD value= }{/TREND LINE = FALSE}",
                           "{/Newline}", child("Sales", "50", "1", "{/REPORTEND}"),
                           "{/TRSTART }{/TD value = }{/TD value = }{/TD value = }{/Newline}{/TREND LINE = TRUE}"}))
        << engine.lines.join('\n').toStdString();
    EXPECT_EQ(grid.Row(), 5);   // the last group's row was made current
}

TEST_F(GridMarkupTest, AccountsScheduleSplitsDebitsAndCredits)
{
    // The name is kept exactly as written, with two spaces after the dash. The report expected for
    // it has its own four columns and not those defined in QUERYCOLS.
    master["QueryName"] = "Accounts Tree -  Query";
    const QList<ColumnDef> columns{{"mname", "Name", "c"}, {"mstatus", "Kind", "c"}, {"closing", "Closing", "n", 2},
                                   {"clbal", "Balance", "n", 2}, {"mlevel", "Level", "c"}};
    // The sign of the closing amount picks the side: 1,250.5 is a debit, -300 a credit printed
    // without its sign, and "n/a" reads as zero and lands on the credit side as 0.00. Deep at
    // level 2 is no direct child of Assets and adds nothing.
    Define(columns, {"Name|Kind|Closing|Balance|Level|[b][l]", "Assets|g|0|0|0|[v]", "Cash|a|1,250.5|0|1|[v]",
                     "Loan|a|-300|0|1|[v]", "Odd|a|n/a|0|1|[v]", "Deep|a|7|0|2|[v]",
                     "Income|g|0|0|0|[v]"});
    provider.ScheduleMode = true;
    // Income is not listed, so it prints no group of its own. Its row at level 0 only marks where
    // the children of Assets end.
    provider.ScheduleRows = {QStringLiteral("1,0")};
    RecordingEngine engine;
    Run(engine);
    const qsizetype header = engine.lines.indexOf(QRegularExpression(QStringLiteral("\\{/THStart.*")));
    ASSERT_GE(header, 0);
    EXPECT_EQ(engine.lines[header],
              "{/THStart Tablewidth = 70}{/TCOL Width = 0; Align = LEFT ; VLine = true; FontName = Arial; FontSize = 8; "
              "FontStyle = ; FontColor = Clblack; value = Description}{/TCOL Width = 70; Align = LEFT ; VLine = FALSE; "
              "FontName = Arial ; FontSize = 8; FontStyle = ; FontColor = Clblack; value = Group/Ac.} {/TCOL Width = 0; "
              "Align = RIGHT ; VLine = FALSE; FontName = Arial; FontSize = 8; FontStyle = ; FontColor = Clblack; value = "
              "Debit Amt}{/TCOL Width = 0; Align = RIGHT ; VLine = FALSE; FontName = Arial; FontSize = 8; FontStyle = ; "
              "FontColor = Clblack; value = Credit Amt} {/TCOL}{/Newline} {/TCOLEND LINE = TRUE } {/THEND}{/THEND}");
    // Compared up to the last line without Body, because no footer line follows the schedule. The
    // totals are 1,250.50 and 300.00, the sums of the two sides.
    EXPECT_EQ(engine.lines.mid(header + 1),
              QStringList({"{/TableStart}",
                           "{/TRSTART }{/TD  FONTSTYLE = [fsBold,fsUnderLine];value =Assets}{TD value= }{TD value=}{/TREND LINE = FALSE}",
                           "{/Newline}",
                           "{/TRSTART}{/TD FONTSTYLE = [];value =Cash}{/TD value = a}{/TD value= 1,250.50}{/TD value= }{/TREND LINE = FALSE}",
                           "{/TRSTART}{/TD FONTSTYLE = [];value =Loan}{/TD value = a}{/TD value= }{/TD value= 300.00}{/TREND LINE = FALSE}",
                           "{/TRSTART}{/TD FONTSTYLE = [];value =Odd}{/TD value = a}{/TD value= }{/TD value= 0.00}{/TREND LINE = FALSE}",
                           "{/{TRSTART}{/TD value= }{/TD value = }{/TD value = }{/TD value = }{/TREND LINE = TRUE}",
                           "{/{TRSTART}{/TD value= }{/TD value = }{/TD value = }{/TD value = }{/TREND LINE = FALSE}",
                           "{/{TRSTART}{/TD value= T O T A L }{/TD value = }{/TD value =1,250.50}{/TD value = 300.00}{/Newline}{/TREND LINE = TRUE}"}))
        << engine.lines.join('\n').toStdString();
}

// One grouped grid through the graphic engine (a PDF and a saved file) and the text engine (a saved file).
TEST_F(GridMarkupTest, AGroupedGridPrintsThroughBothEngines)
{
    master["PrintPageTotal"] = "T";
    master["TotalSeparator"] = "T";
    // The amounts agree with each other: 1,000.10 + 2.05 = 1,002.15, and with the 250 of Paper the
    // grand total is 1,252.15. A change to one of them means changing the totals and the golden
    // files as well.
    const QStringList rows{Heading, "Stationery||[b][u][TP][ST]", "Pen|1,000.10|[v]", "Ink|2.05|[v]",
                           "Stationery total|1,002.15|[b][u][T][ST]", "Paper||[b][u][TP][ST]", "A4 ream|250|[v]",
                           "Paper total|250|[b][u][T][ST]", "Grand total|1,252.15|[b][GT]"};
    Define(ItemAndAmount, rows);
    // The longest text of each column with "WW" added, so the columns are a little wider than
    // their content. Set after Define, which would otherwise clear it.
    provider.ColumnText = [](int column) { return column == 1 ? QStringLiteral("Stationery totalWW") : QStringLiteral("1,252.15WW"); };
    provider.PrintPageTotals = true;
    {
        // The block ends before the PDF is compared. At its end the engine is destroyed first and
        // then the writer it prints to.
        auto writer = Writer("grouped.pdf");
        TPrintReport engine(writer.get());
        engine.BeginReport(false);
        engine.SetLeftMargin(0.5f);
        engine.SetTopMargin(0.5f);
        Run(engine, "print");
    }
    const QString golden = PrintGolden::GoldenPath(KORVEX_TEST_SOURCE_DIR, "text/grid-grouped.txt");
    EXPECT_TRUE(PrintGolden::PdfMatches(Path("grouped.pdf"), golden));
    EXPECT_TRUE(PrintGolden::PngNotFlat(PrintGolden::PagePng(Path("grouped.pdf"), 1, "grid-grouped")));

    // Each saved by a provider of its own, as each print command makes one.
    const auto save = [&](TPrintReport &engine, const QString &file) {
        // The report is begun before the provider runs, as in the printed case above, because the
        // provider only adds lines to an engine that is ready for them.
        engine.BeginReport(false);
        TPrintPreviewDataProvider saving;
        saving.Grid = &grid;
        saving.IViewRow = masterRow.get();
        saving.ColumnRows = columnRows.get();
        saving.ColumnText = provider.ColumnText;
        saving.Headings = provider.Headings;
        saving.PrintPageTotals = true;
        saving.Engine = &engine;
        saving.Run("sendtofile", file);
    };
    {
        // The graphic engine needs a PDF writer to lay out its pages even when the wanted result
        // is the saved graphic.rpt.
        auto writer = Writer("saved.pdf");
        TPrintReport engine(writer.get());
        save(engine, Path("graphic.rpt"));
    }
    {
        TDosPrint engine;
        // The text engine is given its output file here, and the same path goes to the provider.
        // The block closes the engine before the file is read back.
        engine.OpenOutputFile(Path("text.rpt"));
        save(engine, Path("text.rpt"));
    }
    QFile text(Path("text.rpt"));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_TRUE(PrintGolden::BytesMatch(text.readAll(), PrintGolden::GoldenPath(KORVEX_TEST_SOURCE_DIR, "text/grid-grouped-dos.bin")));

    // The Print From File window takes both saved files.
    for (const auto &[file, kind] : {std::pair{QStringLiteral("graphic.rpt"), SavedReportFile::Kind::Graphic},
                                     std::pair{QStringLiteral("text.rpt"), SavedReportFile::Kind::Text}}) {
        TPrintFileFrm window;
        window.show();
        // The click below needs a window that is really on the screen, so the test stops here if
        // it never appears.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The answer is prepared before the click, because the click itself opens the file dialog
        // and waits for it.
        m_dialogs.answerFile(Path(file));
        QTest::mouseClick(window.findChild<QPushButton *>("BrowseBtn"), Qt::LeftButton);
        EXPECT_TRUE(window.ChosenFile().Valid()) << file.toStdString();
        // Both files end in .rpt, so the extension cannot tell the two kinds apart.
        EXPECT_EQ(window.ChosenFile().FileKind(), kind) << file.toStdString();
        EXPECT_TRUE(window.findChild<QPushButton *>("PreviewBtn")->isEnabled()) << file.toStdString();
    }
}
