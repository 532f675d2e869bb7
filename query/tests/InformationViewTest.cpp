// The IView written as print markup, into a recording print engine whose page breaks each test scripts: a whole
// grouped report against its golden file, then the single rules of the markup as one table of small IViews, the
// widths of the two engines, a second run, the index page file and the failures.
#include "QueryFixture.h"

#include "platform/Exception.h"
#include "foundation/uKorvexIni.h"
#include "platform/TQuery.h"
#include "platform/TextMeasurer.h"
#include "print/UDosPrint.h"
#include "print/UPrintReport.h"
#include "query/UInformationView.h"
#include "testing/PrintGolden.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QRegularExpression>

#include <functional>
#include <set>

// The tests print small IViews through TInformationView and compare the markup lines, the engine
// calls and the index page file with expected text. A view is described in memory, stored and
// prepared by Load, optionally changed by Master, and then printed; Master needs the loaded view's
// id, so it has to follow Load. RecordingSink answers the page questions from a script while it
// collects the lines, which makes page breaks repeatable. The trace switch and the index page file
// outlive a fixture, so SetUp and TearDown both take care of them. The last test puts the graphic
// and the text engine in the sink's place.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// A print engine that keeps every markup line and every call. After the table rows numbered in BreakAfterRows
// (counting from 1) the page is nearly full; the row written then ends the page, as does "{/NEWPAGE}".
class RecordingSink : public IPrintMarkupSink
{
public:
    explicit RecordingSink(bool textMode = false) : m_text(textMode) {}

    QStringList Lines;
    QStringList Calls;
    // Part of the script, not of the output: Reset leaves it alone, so a second print breaks after
    // the same rows.
    std::set<int> BreakAfterRows;
    // The current page number, which the view may also set through SetPageNumber. Pages below
    // counts ended pages and is changed by AddLine and Reset alone.
    int Page = 1;
    int Offset = 0;
    int Pages = 0;
    TextMeasurer Measurer{300};

    bool IsTextMode() const override { return m_text; }
    void AddLine(const QString &line) override
    {
        Lines << line;
        // Tested before the row check, which would otherwise return early. A forced page end adds
        // to Pages but leaves Page alone, so a page number that moves after a skip was set by the
        // view.
        if (line.startsWith(QLatin1String("{/NEWPAGE}"))) {
            m_pending = false;
            ++Pages;
            return;
        }
        // A header line has its row marks in the middle, not at the start, so it is not counted as
        // a table row.
        if (!line.startsWith(QLatin1String("{/TRSTART")))
            return;
        // The row that ends a page is not counted itself. With BreakAfterRows = {2}, rows 1 and 2
        // are counted, the next row moves Page from 1 to 2, and the row after that is number 3.
        if (m_pending) {
            m_pending = false;
            ++Pages;
            ++Page;
            return;
        }
        // The count is raised before the lookup, hence numbers from 1. The flag is raised after
        // the line was stored, so the view learns of the full page when it asks before its next
        // row.
        if (BreakAfterRows.count(++m_rows))
            m_pending = true;
    }
    bool IsPageFull() override { return m_pending; }
    bool IsPageBreakPending() const override { return m_pending; }
    // The flag is written as 1 or 0, so expected calls read "page numbers 1".
    void SetPrintLogo(bool on) override { Calls << QStringLiteral("logo %1").arg(on); }
    void SetPrintPageNumbers(bool on) override { Calls << QStringLiteral("page numbers %1").arg(on); }
    int PageNumber() const override { return Page; }
    void SetPageNumber(int number) override { Page = number; }
    int StartingPageOffset() const override { return Offset; }
    int PageCount() const override { return Pages; }
    void SetLeftMargin(float inches) override { Calls << QStringLiteral("left margin %1").arg(inches); }
    void SetRightMargin(float inches) override { Calls << QStringLiteral("right margin %1").arg(inches); }
    void SetTopMargin(float inches) override { Calls << QStringLiteral("top margin %1").arg(inches); }
    void SetBottomMargin(float inches) override { Calls << QStringLiteral("bottom margin %1").arg(inches); }
    void Print() override { Calls << QStringLiteral("Print"); }
    void Preview() override { Calls << QStringLiteral("Preview"); }
    void SaveToFile(const QString &fileName) override { Calls << QStringLiteral("SaveToFile ") + fileName; }
    void SaveOutput(const QString &fileName) override { Calls << QStringLiteral("SaveOutput ") + fileName; }
    void PrintFile() override { Calls << QStringLiteral("PrintFile"); }
    TextMeasurer &DeviceMeasurer() override { return Measurer; }

    // A fresh engine for the next output: no lines, calls or pages yet.
    void Reset()
    {
        Lines.clear();
        Calls.clear();
        // Page returns to 1 and the row count to 0, so the same break script applies again. Offset
        // and the measurer keep what the test gave them.
        Page = 1;
        Pages = 0;
        m_pending = false;
        m_rows = 0;
    }

    // The lines of the table rows only.
    QStringList Rows() const
    {
        QStringList out;
        for (const QString &l : Lines)
            if (l.startsWith(QLatin1String("{/TRSTART")))
                out << l;
        return out;
    }

private:
    bool m_text;
    bool m_pending = false;
    int m_rows = 0;
};

using IView = IViewFixture::IView;

class InformationViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The trace switch is shared outside the fixture; its former value is kept here and put
        // back in TearDown.
        m_traceWas = Current().TraceOn;
        Current().TraceOn = false;
        view.DatabaseName = IViewFixture::DatabaseName;
        // A fixed-width font, so that the width of one H stands for any character when column
        // widths are computed.
        view.GridFont = QFont(QStringLiteral("DejaVu Sans Mono"), 9);
        fx.Exec(QStringLiteral("CREATE TABLE ITEM (ITEMID Double PRIMARY KEY, GRP Text(10), CODE Text(10), "
                               "AMOUNT Double, NOTE Text(200))"));
        // An index file left by an earlier run would otherwise be read, or appended to, by this
        // test.
        QFile::remove(TInformationView::IndexPageFile());
    }
    void TearDown() override
    {
        QFile::remove(TInformationView::IndexPageFile());
        Current().TraceOn = m_traceWas;
    }
    void Item(int id, const char *grp, const char *code, double amount, const QString &note = {})
    {
        fx.Exec(QStringLiteral("INSERT INTO ITEM VALUES (:i, :g, :c, :a, :n)"),
                {{"i", id}, {"g", QString::fromLatin1(grp)}, {"c", QString::fromLatin1(code)}, {"a", amount},
                 {"n", note}});
    }
    // The width in grid pixels of n characters of the grid's font.
    int Chars(int n) const
    {
        TextMeasurer m(96);
        // One character is rounded first and then multiplied. Rounding the product instead could
        // give a width that is no whole number of characters.
        return n * qRound(m.Get(view.GridFont).Width(u'H'));
    }
    // The device pixels of n characters of the grid's font on the recording engine.
    int DeviceChars(int n)
    {
        // The same rule as Chars, but measured with the sink's own measurer, so expected widths
        // follow the device that the view prints on.
        return n * qRound(sink.Measurer.Get(view.GridFont).Width(u'H'));
    }
    IView &View(const QString &name, const QString &sql = QStringLiteral("select * from ITEM order by ITEMID"))
    {
        IView &v = fx.NewIView(name);
        v.AddSql(QStringLiteral("Items"), sql);
        return v;
    }
    // Relies on View having added the first SQL; a view without one has no front element.
    static TSQL *Items(IView &v) { return v.Sqls.front().get(); }
    TReportCol &Column(IView &v, const char *name, const char *type, int chars)
    {
        return v.AddColumn(QString::fromLatin1(name), QString::fromLatin1(type), Items(v), Chars(chars));
    }
    void Load(IView &v)
    {
        // The definition has to be in the database before the view is named and prepared from it.
        fx.Save(v);
        view.SetQueryName(v.Report.Caption);
        view.Prepare();
    }
    void Master(const QString &assignments)
    {
        // The assignments go into the statement as written, so text values need their own SQL
        // quotes.
        fx.Exec(QStringLiteral("UPDATE QUERYMASTER SET ") + assignments + QStringLiteral(" WHERE QUERYMASTERID = :id"),
                {{"id", view.QueryMasterId()}});
        // The definition query is already open after Load and holds the row as it was read then.
        // Closing and opening it fetches the changed row.
        view.DefinitionQuery(QStringLiteral("QueryMaster"))->Close();
        view.DefinitionQuery(QStringLiteral("QueryMaster"))->Open();
    }
    QStringList Print(const QString &mode = QStringLiteral("preview"))
    {
        // The sink is emptied and attached again on each call, because some tests point the view
        // at another engine in between.
        sink.Reset();
        view.Engine = &sink;
        view.PrintView(mode, QStringLiteral("out.txt"));
        return sink.Lines;
    }
    static QString IndexText()
    {
        QFile f(TInformationView::IndexPageFile());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<none>");
    }

    IViewFixture fx;
    TInformationView view;
    RecordingSink sink;

private:
    bool m_traceWas = false;
};

TEST_F(InformationViewTest, GroupedReportWithBalancesPageTotalsAndIndexPage)
{
    // The column has to exist before Master can assign to it below. The MarkupRules case on page
    // skips runs without it.
    fx.Exec(QStringLiteral("ALTER TABLE QUERYMASTER ADD COLUMN PrintIndexPage Text(1)"));
    Item(1, "A", "x", 1, QStringLiteral("first"));
    // Longer than the 14 characters of its column, so the report also shows a value that continues
    // on further lines within a group.
    Item(2, "A", "y", 2, QStringLiteral("second, a note too long for its column"));
    Item(3, "A", "y", 3, QStringLiteral("third"));
    Item(4, "B", "x", 4, QStringLiteral("fourth"));
    IView &v = View(QStringLiteral("Stock"), QStringLiteral("select * from ITEM order by GRP, CODE, ITEMID"));
    Column(v, "grp", "Character", 6).ColumnHeading = QStringLiteral("Group");
    Column(v, "code", "Character", 6).ColumnHeading = QStringLiteral("Item~Code");
    Column(v, "note", "Character", 14).ColumnHeading = QStringLiteral("Note");
    TReportCol &amount = Column(v, "amount", "Numeric", 10);
    amount.ColumnHeading = QStringLiteral("Amount");
    amount.DisplayTotal = QStringLiteral("True");
    amount.Decimals = 2;
    amount.ColSeparator = QStringLiteral("True");
    // The blocks are added from the outer to the inner one and match the sort order GRP, CODE of
    // the SQL; the groups would otherwise break apart.
    TReportBlock &groups = v.AddBlock(QStringLiteral("grp"), QStringLiteral("Group {grp}"), QStringLiteral("Total {grp}"));
    groups.PrintBalance = QStringLiteral("True");
    groups.OpeningCaption = QStringLiteral("Opening");
    groups.ClosingCaption = QStringLiteral("Closing");
    groups.BalanceColumns = {QStringLiteral("amount")};
    groups.OpeningExpressions = {QStringLiteral("100")};
    groups.ClosingExpressions = {QStringLiteral("Tot1amount")};
    groups.PageSkip = QStringLiteral("True");
    TReportBlock &codes = v.AddBlock(QStringLiteral("code"), QStringLiteral("Code {code}"), QStringLiteral("Sub {code}"));
    codes.CaptionColumn = QStringLiteral("note");
    Load(v);
    Master(QStringLiteral("QueryHeading1 = 'Stock Report', QueryHeading3 = 'All groups', PAGEFOOTER2 = 'Footer', "
                          "QUERYFOOTER1 = 'End of report', FontName = 'Arial', FontSize = 10, FONTBOLD = 'T', "
                          "PrintPageTotal = 'T', GrandTotal = 'T', PrintLogo = 'T', CaptionColumn = 'grp', "
                          "PrintIndexPage = 'T'"));
    view.IndexPage = true;
    sink.Offset = 4;
    // The page runs full after the fourth counted row, so the page totals appear in the middle of
    // the report, beside the page skips between groups.
    sink.BreakAfterRows = {4};

    const QStringList lines = Print(QStringLiteral("print"));
    const QString index = IndexText();
    QString text = lines.join(u'\n') + QStringLiteral("\n--- calls\n") + sink.Calls.join(u'\n')
        + QStringLiteral("\n--- indexPage.txt\n") + index;
    // Device widths are written as characters of the grid font, which is what they are made of.
    const int h = DeviceChars(1);
    // The second capture holds the digits alone. The two labels differ in the blank after the
    // equals sign, which is part of the markup and must be kept.
    static const QRegularExpression width(QStringLiteral("(Width = |Tablewidth =)(\\d+)"));
    QString shown;
    qsizetype at = 0;
    for (QRegularExpressionMatchIterator it = width.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const int pixels = m.captured(2).toInt();
        // Checked before the division, which would silently cut off a remainder and hide a width
        // that is not made of whole characters.
        EXPECT_EQ(pixels % h, 0) << "a width of whole characters: " << pixels;
        // Copies the text since the last number and puts the character count in place of the
        // pixels: if an H were 30 pixels wide, 180 would become "6H". This keeps the golden file
        // independent of the font's measured width.
        shown += text.mid(at, m.capturedStart(2) - at) + QString::number(pixels / h) + u'H';
        at = m.capturedEnd(2);
    }
    // The tail behind the last width, including the recorded calls and the index page.
    shown += text.mid(at);
    EXPECT_TRUE(PrintGolden::BytesMatch(shown.toUtf8(),
                                        PrintGolden::GoldenPath(QStringLiteral(KORVEX_TEST_SOURCE_DIR),
                                                                QStringLiteral("InformationViewGrouped.txt"))));

    // A second run from the same form writes the same report; the index file is written anew.
    const QStringList again = Print(QStringLiteral("print"));
    EXPECT_EQ(Show(again), Show(lines));
    EXPECT_EQ(IndexText(), index);
}

// One small IView per rule of the markup, each with what its lines must show.
TEST_F(InformationViewTest, MarkupRules)
{
    struct Case
    {
        const char *name;
        // Adds the columns and blocks to a view that already has its SQL. It runs before Load, so
        // what it sets is saved with the view.
        std::function<void(IView &)> define;
        QString master;                         // QUERYMASTER assignments
        std::set<int> breaks;
        std::function<void(const QStringList &lines, const RecordingSink &sink)> check;
        // A case may replace the SQL; the one with the line counter does so to have the note text
        // under a second column name.
        QString sql = QStringLiteral("select * from ITEM order by ITEMID");
    };
    auto rows = [](const QStringList &lines) {
        QStringList out;
        // The closing row with the table end also begins this way and is included, so the cases
        // compare just the leading rows.
        for (const QString &l : lines)
            if (l.startsWith(QLatin1String("{/TRSTART")))
                out << l;
        return out;
    };
    const Case cases[] = {
        {"a tilde heading takes two header lines, the second with the line",
         [this](IView &v) {
             Column(v, "code", "Character", 10).ColumnHeading = QStringLiteral("Item~Code");
             Column(v, "grp", "Character", 10).ColumnHeading = QStringLiteral("Group");
         },
         {}, {},
         [](const QStringList &lines, const RecordingSink &) {
             // The heading part ends with an empty line and the table header follows it. If there
             // were no empty line, the index -1 would lead to the first line and the checks below
             // would fail.
             const QString header = lines.value(lines.indexOf(QString()) + 1);
             EXPECT_TRUE(header.startsWith(QLatin1String("{/THStart Tablewidth =")));
             EXPECT_TRUE(header.contains(QLatin1String("FontColor = clBlack; value =Item}{/TCOL Width = ")));
             // Group has no tilde and gets an empty cell in the second header line. The rule is
             // drawn under the second line alone, so both lines read as one heading.
             EXPECT_TRUE(header.contains(QLatin1String("value =Group}{/TCOL}{/TCOLEND LINE = FALSE }"
                                                       "{/TRSTART }{/TD  Value =Code}{/TD  Value =}"
                                                       "{/TREND LINE =TRUE}{/THEND}")))
                 << header.toStdString();
         }},
        {"a long value continues while the other cells stay empty",
         [this](IView &v) {
             // The note of the first record takes four lines, and the counter runs 1 to 4 on them.
             // The second record then shows 5: DBROW counts written lines, not records.
             Column(v, "note", "Character", 10);
             Column(v, "code", "Character", 4);
             Column(v, "amount", "Numeric", 8);
             // The same text wrapped beside it shows the line counter on each of its lines.
             Column(v, "counter", "Character", 10).DisplayExpression = QStringLiteral("DBROW");
         },
         {}, {},
         [rows](const QStringList &lines, const RecordingSink &) {
             EXPECT_EQ(rows(lines).mid(0, 5),
                       (QStringList{"{/TRSTART }{/TD  Value =alpha}{/TD  Value =a}{/TD  Value =1}{/TD  Value =1}{/TREND LINE =FALSE}",
                                    "{/TRSTART }{/TD  Value =beta}{/TD  Value =}{/TD  Value =}{/TD  Value =2}{/TREND LINE =FALSE}",
                                    "{/TRSTART }{/TD  Value =gamma,}{/TD  Value =}{/TD  Value =}{/TD  Value =3}{/TREND LINE =FALSE}",
                                    "{/TRSTART }{/TD  Value =delta}{/TD  Value =}{/TD  Value =}{/TD  Value =4}{/TREND LINE =FALSE}",
                                    "{/TRSTART }{/TD  Value =short}{/TD  Value =b}{/TD  Value =2}{/TD  Value =5}{/TREND LINE =FALSE}"}))
                 << Show(rows(lines));
         },
         QStringLiteral("select ITEMID, CODE, AMOUNT, NOTE, NOTE AS COUNTER from ITEM order by ITEMID")},
        {"a line of blank fields is not written and not counted",
         [this](IView &v) {
             Column(v, "note", "Character", 10);
             TReportCol &row = Column(v, "amount", "Numeric", 6);
             row.DisplayExpression = QStringLiteral("DBROW");
         },
         {}, {},
         [rows](const QStringList &lines, const RecordingSink &) {
             // The record with the blank note has ITEMID 0 and sorts first. The next record still
             // shows counter 1, so the blank line used up no number.
             EXPECT_EQ(rows(lines).mid(0, 2),
                       (QStringList{"{/TRSTART }{/TD  Value = x}{/TD  Value =1}{/TREND LINE =FALSE}",
                                    "{/TRSTART }{/TD  Value =short}{/TD  Value =2}{/TREND LINE =FALSE}"}))
                 << Show(rows(lines));
         }},
        {"page totals carry the group's subtotal and repeat its heading",
         [this](IView &v) {
             Column(v, "grp", "Character", 6);
             TReportCol &a = Column(v, "amount", "Numeric", 6);
             a.DisplayTotal = QStringLiteral("True");
             // The heading and the first record fill the page, so "Total C/F" with 1 is the row
             // that ends it. The new page repeats the heading, brings the 1 forward and adds the
             // second record's 2, which gives the group total 3.
             v.AddBlock(QStringLiteral("grp"), QStringLiteral("G {grp}"), QStringLiteral("T {grp}")).CaptionColumn =
                 QStringLiteral("grp");
         },
         QStringLiteral("PrintPageTotal = 'T'"), {2},
         [rows](const QStringList &lines, const RecordingSink &) {
             // The row that fills the page is written before the page is known to be full.
             EXPECT_EQ(rows(lines).mid(0, 7),
                       (QStringList{"{/TRSTART }{/TD  Value =G  A }{/TD  Value =}{/TREND LINE =FALSE}",
                                    "{/TRSTART }{/TD  Value =A}{/TD  Value =1}{/TREND LINE =FALSE}",
                                    "{/TRSTART }{/TD  Value =Total C/F}{/TD  Value =1}{/TREND LINE =TRUE}",
                                    "{/TRSTART }{/TD  FONTSTYLE = [fsBold,fsUnderLine]; Value =G  A }"
                                    "{/TD  FONTSTYLE = [fsBold,fsUnderLine]; Value =}{/TREND LINE =FALSE}",
                                    "{/TRSTART }{/TD  Value =Total B/F}{/TD  Value =1}{/TREND LINE =FALSE}",
                                    "{/TRSTART }{/TD  Value =A}{/TD  Value =2}{/TREND LINE =FALSE}",
                                    "{/TRSTART }{/TD  Value =T  A }{/TD  Value =3}{/TREND LINE =FALSE}"}))
                 << Show(rows(lines));
         }},
        {"page skips mark their page number only with PrintIndexPage",
         [this](IView &v) {
             Column(v, "grp", "Character", 6);
             // Without captions the block writes no heading or total text, so the skip is seen
             // alone. The data has the groups A and B, hence one skip between them.
             v.AddBlock(QStringLiteral("grp"), QString(), QString()).PageSkip = QStringLiteral("True");
         },
         {}, {},
         [](const QStringList &lines, const RecordingSink &sink) {
             EXPECT_FALSE(lines.join(u'\n').contains(QLatin1String("{/PAGENO=")));
             EXPECT_EQ(lines.count(QStringLiteral("{/NEWPAGE}")), 1);
             const qsizetype skip = lines.indexOf(QStringLiteral("{/NEWPAGE}"));
             // The table is closed by a blank row with a line under it before the page is ended.
             EXPECT_EQ(lines.value(skip - 1), QStringLiteral("{/TRSTART }{/TD  Value =}{/TREND LINE =TRUE}"));
             // The sink does not change Page on a forced page end, so the 2 was set by the view.
             EXPECT_EQ(sink.Page, 2) << "the page number advanced";
         }},
        {"the grand total and the closing row",
         [this](IView &v) {
             Column(v, "code", "Character", 6);
             TReportCol &a = Column(v, "amount", "Numeric", 6);
             a.DisplayTotal = QStringLiteral("True");
             // One decimal turns the sum 1 + 2 + 0 into "3.0" in the grand total row.
             a.Decimals = 1;
         },
         QStringLiteral("GrandTotal = 'T', CaptionColumn = 'code'"), {},
         [](const QStringList &lines, const RecordingSink &) {
             // A regular expression given to indexOf has to match the whole string, hence the ".*"
             // on both sides.
             const qsizetype end = lines.indexOf(QRegularExpression(QStringLiteral(".*TableEnd.*")));
             // Stops here if the table end is missing or is the first line, since the row before
             // it is read next.
             ASSERT_GT(end, 0);
             EXPECT_EQ(lines[end - 1], QStringLiteral("{/TRSTART }{/TD  Value =Grand Total  }{/TD  Value =3.0}"
                                                      "{/TREND LINE =FALSE}"));
             // The closing row has one blank cell per column, two here and one in the case below.
             EXPECT_EQ(lines[end], QStringLiteral("{/TRSTART }{/TD Value =  }{/TD Value =  }{/TREND LINE = TRUE }{/TableEnd}"));
             EXPECT_EQ(lines.value(end + 1), QStringLiteral("{/Fontstart fontname = Arial ; fontcolor = clblack ; "
                                                            "fontsize = 10 }{/FontEnd}{/NewLine}"));
         }},
        {"without a grand total the report still ends with the closing row",
         [this](IView &v) { Column(v, "code", "Character", 6); },
         QStringLiteral("GrandTotal = 'F'"), {},
         [](const QStringList &lines, const RecordingSink &sink) {
             // The line after the table is the last one of the report, so the closing row is the
             // last but one.
             EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("{/TRSTART }{/TD Value =  }{/TREND LINE = TRUE }{/TableEnd}"));
             EXPECT_FALSE(lines.join(u'\n').contains(QLatin1String("Grand Total")));
             EXPECT_EQ(sink.Calls, (QStringList{"page numbers 1", "left margin 0.5", "Preview"}))
                 << "the left margin is always half an inch; no logo unless asked";
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so the records of the case before have to go first.
        fx.Exec(QStringLiteral("DELETE FROM ITEM"));
        Item(1, "A", "a", 1, QStringLiteral("alpha beta gamma, delta"));
        Item(2, "A", "b", 2, QStringLiteral("short"));
        Item(3, "B", "c", 0, QStringLiteral("\u00C6\u00BF   "));
        // The extra data hangs on the start of the case's name; renaming that case means changing
        // this test too.
        if (QLatin1String(c.name).startsWith(QLatin1String("a line of blank"))) {
            fx.Exec(QStringLiteral("UPDATE ITEM SET NOTE = :n WHERE ITEMID = 1"), {{"n", QStringLiteral("\u00C6 x")}});
            // The id 0 moves the blank record to the front, where a wrongly counted line would
            // shift the numbers of the others.
            fx.Exec(QStringLiteral("UPDATE ITEM SET ITEMID = 0 WHERE ITEMID = 3"));
        }
        // The view is found again by this caption, so the case names must differ within their
        // first 40 characters.
        IView &v = View(QString::fromLatin1(c.name).left(40), c.sql);
        c.define(v);
        Load(v);
        if (!c.master.isEmpty())
            Master(c.master);
        // A new sink for each case, so neither rows nor breaks carry over. The view holds its
        // address just for this pass and gets the next one before it prints again.
        RecordingSink local;
        local.BreakAfterRows = c.breaks;
        view.Engine = &local;
        view.PrintView(QStringLiteral("preview"));
        c.check(local.Lines, local);
    }
}

TEST_F(InformationViewTest, TextEngineWidthsAreCharactersAndItsOutputsItsOwn)
{
    Item(1, "A", "a", 1);
    IView &v = View(QStringLiteral("Widths"));
    Column(v, "code", "Character", 6);
    // The hidden column's 4 characters must not enter the table width, which is 6 + 9 = 15.
    Column(v, "grp", "Character", 4).Hidden = QStringLiteral("True");
    Column(v, "amount", "Numeric", 9);
    Load(v);
    auto header = [](const QStringList &lines) { return lines.value(lines.indexOf(QString()) + 1); };

    const QString graphic = header(Print());
    EXPECT_TRUE(graphic.startsWith(QStringLiteral("{/THStart Tablewidth =%1}").arg(DeviceChars(15))))
        << graphic.toStdString();
    // The column followed by another visible one has a vertical line, the last one has none; the
    // numeric column is aligned right.
    EXPECT_TRUE(graphic.contains(QStringLiteral("{/TCOL Width = %1; Align = Left ; VLine = TRUE;").arg(DeviceChars(6))));
    EXPECT_TRUE(graphic.contains(QStringLiteral("{/TCOL Width = %1; Align = Right ; VLine = False;").arg(DeviceChars(9))));

    RecordingSink text(true);
    view.Engine = &text;
    // With an unknown mode the graphic engine is asked for no output, while the text engine prints
    // as it does for "print".
    struct Output
    {
        const char *mode;
        QStringList graphicCalls, textCalls;
    } outputs[] = {
        {"preview", {"Preview"}, {"Preview"}},
        {"print", {"Print"}, {"Print", "PrintFile"}},
        {"sendtofile", {"SaveToFile out.txt"}, {"SaveOutput out.txt"}},
        {"nothing", {}, {"Print", "PrintFile"}},
    };
    for (const Output &o : outputs) {
        text.Reset();
        // Set again on each pass, because Print below attaches the graphic sink.
        view.Engine = &text;
        view.PrintView(QString::fromLatin1(o.mode), QStringLiteral("out.txt"));
        EXPECT_TRUE(header(text.Lines).startsWith(QLatin1String("{/THStart Tablewidth =15}{/TCOL Width = 6;")))
            << header(text.Lines).toStdString();
        // The first two calls are the page numbers and the left margin, the same in each mode, so
        // the comparison starts after them.
        EXPECT_EQ(text.Calls.mid(2), o.textCalls) << o.mode;
        Print(QString::fromLatin1(o.mode));
        EXPECT_EQ(sink.Calls.mid(2), o.graphicCalls) << o.mode;
    }
}

TEST_F(InformationViewTest, IndexPageRewrittenOrAppendedAndFailures)
{
    Item(1, "A", "a", 1);
    Item(2, "B", "b", 2);
    IView &v = View(QStringLiteral("Index"));
    Column(v, "grp", "Character", 6);
    v.AddBlock(QStringLiteral("grp"), QStringLiteral("{grp}"), QString());
    Load(v);
    view.IndexPage = true;
    // Printed twice on purpose: with appending not switched on, the entries must be there once.
    Print();
    Print();
    EXPECT_EQ(IndexText(), QStringLiteral("A~1\nB~1\n")) << "rewritten";

    // The text engine counts its pages from its page count.
    WriteIniValue(KorvexIniFolder(), QString::fromLatin1(KorvexIniKey::AppendIndexPage), QStringLiteral("true"));
    RecordingSink text(true);
    // With an offset of 2 and no page ended yet, both groups are entered on page 3, where the runs
    // without an offset gave 1.
    text.Offset = 2;
    view.Engine = &text;
    view.PrintView(QStringLiteral("preview"));
    EXPECT_EQ(IndexText(), QStringLiteral("A~1\nB~1\nA~3\nB~3\n")) << "appended";
    // The setting lies in the ini file and would reach later tests, so it is switched back.
    WriteIniValue(KorvexIniFolder(), QString::fromLatin1(KorvexIniKey::AppendIndexPage), QStringLiteral("false"));

    // The file cannot be made: nothing is printed.
    QFile::remove(TInformationView::IndexPageFile());
    // A directory under the file's name makes it impossible to create the file there.
    ASSERT_TRUE(QDir().mkpath(TInformationView::IndexPageFile()));
    ASSERT_TRUE(QFileInfo(TInformationView::IndexPageFile()).isDir());
    sink.Reset();
    view.Engine = &sink;
    try {
        view.PrintView(QStringLiteral("print"));
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unable to create indexpage.txt file in application path"));
    }
    // Neither a line nor a margin setting reached the engine, so the index file is created before
    // the report is begun.
    EXPECT_TRUE(sink.Lines.isEmpty());
    EXPECT_TRUE(sink.Calls.isEmpty());
    // It is a directory here, which the file removal in TearDown would not delete.
    QDir().rmdir(TInformationView::IndexPageFile());

    // A balance of a column the IView does not have.
    view.IndexPage = false;
    IView &b = View(QStringLiteral("Balance"));
    Column(b, "grp", "Character", 6);
    Column(b, "amount", "Numeric", 6);
    TReportBlock &block = b.AddBlock(QStringLiteral("grp"), QString(), QString());
    block.PrintBalance = QStringLiteral("True");
    block.OpeningCaption = QStringLiteral("Op");
    block.BalanceColumns = {QStringLiteral("amount")};
    block.OpeningExpressions = {QStringLiteral("1")};
    // Saved by hand instead of through Load, because the balance row has to be changed between
    // saving and preparing.
    fx.Save(b);
    // Points the stored balance at an id that belongs to no column of this view.
    fx.Exec(QStringLiteral("UPDATE QUERYBALANCEDEF SET QueryColsid = 4242"));
    view.SetQueryName(b.Report.Caption);
    view.Prepare();
    try {
        Print(QStringLiteral("print"));
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Querycolsid not found in QueryBalanceDef "));
    }
    // The error leaves the print run before the engine is told to print; lines may already have
    // been collected.
    EXPECT_FALSE(sink.Calls.contains(QStringLiteral("Print")));
}

// The print engines take the report: the graphic one prints it to a PDF, the text one saves it as a report file.
TEST_F(InformationViewTest, TheEnginesPrintTheReport)
{
    Item(1, "A", "x", 1, QStringLiteral("first"));
    Item(2, "A", "y", 2, QStringLiteral("second, a note too long for its column"));
    IView &v = View(QStringLiteral("Engines"));
    Column(v, "code", "Character", 6).ColumnHeading = QStringLiteral("Code");
    Column(v, "note", "Character", 14).ColumnHeading = QStringLiteral("Note");
    Column(v, "amount", "Numeric", 10).DisplayTotal = QStringLiteral("True");
    Load(v);
    Master(QStringLiteral("QueryHeading1 = 'Engine Report', GrandTotal = 'T', CaptionColumn = 'code'"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    QPdfWriter pdf(dir.filePath(QStringLiteral("report.pdf")));
    // The same 300 that the recording sink's measurer is built with.
    pdf.setResolution(300);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    {
        // The block ends the engine before the PDF is read back, as the file is complete only once
        // painting on it has finished.
        TPrintReport graphic(&pdf);
        graphic.BeginReport(false);
        view.Engine = &graphic;
        view.PrintView(QStringLiteral("print"));
    }
    const QString text = PrintGolden::PdfText(dir.filePath(QStringLiteral("report.pdf")));
    // The note is looked for in two pieces because its 14-character column breaks it into lines.
    for (const char *shown : {"Engine Report", "second, a", "for its column", "Grand Total", "3"})
        EXPECT_TRUE(text.contains(QLatin1String(shown))) << shown << "\n" << text.toStdString();

    const QString saved = dir.filePath(QStringLiteral("report.txt"));
    {
        TDosPrint dos;
        // The output file is opened before the report begins, and the block ends the engine before
        // the file is read.
        dos.OpenOutputFile(saved);
        dos.BeginReport(false);
        // The graphic engine attached before is gone by now, so the view must get the new one
        // before it prints.
        view.Engine = &dos;
        view.PrintView(QStringLiteral("sendtofile"), saved);
    }
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The saved cells are one character wider than their columns: the 6-character code column
    // shows "Grand T", and the 14-character note column shows 15 characters between its bars.
    const QByteArray bytes = f.readAll();
    // The text engine cuts a cell at its column's characters.
    for (const char *shown : {"Engine Report", "|second, a      |", "|for its column |", "|Grand T|"})
        EXPECT_TRUE(bytes.contains(shown)) << shown << "\n" << bytes.toStdString();
    EXPECT_TRUE(bytes.contains(TDosPrint::SavedTrailer().toLatin1()));
}

} // namespace
