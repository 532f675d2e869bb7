// The fill of the result grid: layout and headings, the merge of result sets, the value rows with their column
// options and passes, the number and caption routines, the wrap writer; subtotals, balances and the grand total;
// the sorted mode; the style of a cell. Grids are compared as tables: one text per row, the IView's cells joined
// by "|", then the row's tag.
#include "QueryFixture.h"

#include "platform/Exception.h"
#include "platform/TQuery.h"
#include "platform/TextMeasurer.h"
#include "query/FillHelpers.h"
#include "query/ResultCellStyle.h"

#include <algorithm>

// googletest looks for PrintTo in the namespace of the argument's type. QString is global, so this
// has to stay outside the unnamed namespace; with it a failed comparison shows the text in quotes.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using Kind = IViewFixture::SqlKind;

// Holds the ITEM table and the helpers that build, run and read an IView. A test fills ITEM,
// defines columns and blocks on a View, calls Run and compares Table with the rows it expects.
class FillTestBase : public QueryTest
{
protected:
    void SetUp() override
    {
        QueryTest::SetUp();
        // Tracing is off by default. A test that reads the trace turns it on itself and clears the
        // list before its run.
        Current().TraceOn = false;
        // A font of fixed pitch lets widths be given in characters. It is set before any test
        // calls Chars, which measures with this same font.
        engine.GridFont = QFont(QStringLiteral("DejaVu Sans Mono"), 9);
        fx.Exec(QStringLiteral("CREATE TABLE ITEM (ITEMID Double PRIMARY KEY, GRP Text(10), CODE Text(10), "
                               "AMOUNT Double, NOTE Text(200), FLAG Text(5))"));
    }
    void Item(int id, const char *grp, const char *code, double amount, const char *note = "", const char *flag = "")
    {
        // The texts pass through Latin-1, so a test with characters beyond it inserts its rows by
        // its own statement. A missing note or flag is stored as an empty text.
        fx.Exec(QStringLiteral("INSERT INTO ITEM VALUES (:i, :g, :c, :a, :n, :f)"),
                {{"i", id}, {"g", QString::fromLatin1(grp)}, {"c", QString::fromLatin1(code)}, {"a", amount},
                 {"n", QString::fromLatin1(note)}, {"f", QString::fromLatin1(flag)}});
    }
    // The width in pixels of n characters of the grid's font, with room to spare below the next one.
    int Chars(double n)
    {
        TextMeasurer m(96);
        // The half added before the cut rounds to the nearest pixel. A call such as Chars(10.5)
        // leaves half a character spare: ten characters fit and the eleventh does not.
        return int(n * m.Get(engine.GridFont).Width(u'x') + 0.5);
    }
    IViewFixture::IView &View(const QString &name, const QString &sql = QStringLiteral("select * from ITEM order by ITEMID"))
    {
        // The default statement orders by ITEMID, so rows come in the order the test numbered
        // them. A test with blocks passes its own order where the groups need one.
        IViewFixture::IView &v = fx.NewIView(name);
        v.AddSql(QStringLiteral("Items"), sql);
        return v;
    }
    // The IView owns its statements. This is a plain pointer to the first one, used to tie columns
    // to it.
    static TSQL *Items(IViewFixture::IView &v) { return v.Sqls.front().get(); }
    // A hidden text column of the SQL at position `at`, the columns after it moved up.
    static void HiddenBefore(IViewFixture::IView &v, size_t at, const QString &name)
    {
        v.AddColumn(name, QStringLiteral("Character"), Items(v)).Hidden = QStringLiteral("True");
        // AddColumn appends, so the rotation brings the last column to its place. With grp, code,
        // amount and a new note at 2, the order becomes grp, code, note, amount, and amount is
        // from then on Columns[3].
        std::rotate(v.Columns.begin() + qsizetype(at), v.Columns.end() - 1, v.Columns.end());
        // Column numbers count from 1 and must follow the new order, since they were given when
        // the columns were added.
        for (size_t i = 0; i < v.Columns.size(); ++i)
            v.Columns[i]->ColumnNo = qint32(i + 1);
    }
    void Run(IViewFixture::IView &v)
    {
        // An IView is saved only once. A test may therefore save it, change the stored definition
        // by SQL and then run it without the change being overwritten, and it may run the same
        // IView twice.
        if (v.Report.StoredName.isEmpty())
            fx.Save(v);
        engine.SetQueryName(v.Report.Caption);
        engine.RunQuery();
    }
    // Every row from the first (the cells of visible columns); with `dataOnly`, the rows below the headings.
    QStringList Table(bool dataOnly = true) const
    {
        QStringList out;
        // Column 0, which holds the marks, and the tag column are left out, and so are hidden
        // columns, whose width is -1. The visible cells alone make up the row's text.
        for (int r = dataOnly ? grid.FixedRows() : 0; r < grid.RowCount(); ++r) {
            QStringList cells;
            for (int c = 1; c < grid.TagColumn(); ++c)
                if (grid.ColWidth(c) >= 0)
                    cells << grid.Cell(c, r);
            // The blank before the tag is always written, so an empty row without a tag reads "||
            // " with a blank at its end.
            out << cells.join(u'|') + u' ' + grid.Tag(r);
        }
        return out;
    }
};

// The digits a number column writes from its decimal are those FormatNumber writes from the number's text: cut to
// the decimals, with groups of three or the Indian grouping, for signs, zeros, fewer decimals than stored, small
// fractions and the largest exact mantissas (numbers whose general text has no exponent).
TEST(FillNumbers, CutDigitsWriteWhatFormatNumberWritesOfTheText)
{
    // Each entry starts with the mantissa and the number of decimals: {125, 3} is 0.125 and {7, 4}
    // is 0.0007. Cutting 0.0007 to two decimals leaves nothing but zeros, a case where digits and
    // sign are easily lost.
    const EvalNumbers::Decimal numbers[] = {
        {0, 0, true, 0},           {5, 0, true, 0},         {-5, 2, true, 0},          {125, 3, true, 0},
        {-1234567875, 3, true, 0}, {1000000, 0, true, 0},   {99999, 2, true, 0},       {-100, 2, true, 0},
        {123456789012345, 2, true, 0}, {(qint64(1) << 53) - 1, 4, true, 0}, {-((qint64(1) << 53) - 1), 0, true, 0},
        {7, 4, true, 0},           {-123, 6, true, 0},      {1, 1, true, 0},         {-999, 0, true, 0},        {1000, 0, true, 0},
    };
    // The loop changes a setting shared by the whole program. This object must exist before the
    // first change so that the old values come back when the test ends, also after a failed
    // ASSERT.
    CurrentValuesRestore restore;
    for (const bool millions : {false, true}) {
        Current().Millions = millions;
        // Sixteen numbers, five counts of decimals, and comma and grouping on or off make 320
        // comparisons with the text routine.
        for (const EvalNumbers::Decimal &x : numbers)
            for (const int decimals : {0, 1, 2, 3, 6})
                for (const bool comma : {false, true}) {
                    FillHelpers::CutText out;
                    // An ASSERT, because after a refusal the buffer holds no result worth
                    // comparing.
                    ASSERT_TRUE(FillHelpers::CutDigits(x, decimals, comma, out));
                    const QString text = EvalNumbers::DecimalText(x);
                    EXPECT_EQ(QStringView(out.data(), out.size()).toString(),
                              TKorvexQuery::FormatNumber(text, decimals, comma))
                        << text.toStdString() << " decimals " << decimals << " comma " << comma << " millions "
                        << millions;
                }
    }
    // The largest mantissa accepted is 2^53 - 1, tested above. At 2^53 the routine must answer
    // false, and its caller has to format the number from its text instead.
    FillHelpers::CutText out;
    EXPECT_FALSE(FillHelpers::CutDigits(EvalNumbers::Decimal{qint64(1) << 53, 0, true, 0}, 2, true, out))
        << "past the exact mantissas only the text tells";
}

// ---- Layout and merge

using FillTest = OnBothEngines<FillTestBase>;
// A TEST_P runs once its suite is instantiated, which is done here for all tests below. No test
// body asks for its parameter, so one expected table holds for every engine.
BOTH_ENGINES(FillTest);

TEST_P(FillTest, LayoutWidthsAndWrappedHeadings)
{
    Item(1, "g", "a", 1);
    IViewFixture::IView &v = View(QStringLiteral("Layout"));
    // The "~" splits the heading over two rows. A column without a heading shows its name, and
    // amount therefore has an empty cell in the second heading row.
    v.AddColumn(QStringLiteral("code"), QStringLiteral("Character"), Items(v), Chars(10.5)).ColumnHeading =
        QStringLiteral("Item~Code");
    v.AddColumn(QStringLiteral("grp"), QStringLiteral("Character"), Items(v)).Hidden = QStringLiteral("True");
    v.AddColumn(QStringLiteral("amount"), QStringLiteral("Numeric"), Items(v), 90);
    Run(v);
    // Five columns are the mark column, the three defined ones and the tag column at the end.
    ASSERT_EQ(grid.ColCount(), 5);
    EXPECT_EQ(grid.ColWidth(0), 30);
    EXPECT_EQ(grid.ColWidth(1), Chars(10.5));
    EXPECT_EQ(grid.ColWidth(2), -1) << "hidden";
    EXPECT_EQ(grid.ColWidth(3), 90);
    EXPECT_EQ(grid.ColWidth(4), -1) << "the tag column";
    EXPECT_EQ(grid.FixedRows(), 2) << "a \"~\" heading takes two rows";
    EXPECT_EQ(Table(false), (QStringList{"Item|amount [b][l]", "Code| [b][l]", "a|1 [v]"}));
    // Rows 0 and 1 are headings, so the first value row is 2. Hidden columns are filled like the
    // others, because expressions and clicks read them.
    EXPECT_EQ(grid.Cell(2, 2), QStringLiteral("g")) << "a hidden column holds its values";
    EXPECT_EQ(engine.FirstVisibleColumn, 1);
}

TEST_P(FillTest, MergeByRelationField)
{
    // The key a is on both sides, b only on the left and c only on the right, while the numbers 2
    // and 10 match on both sides. One pair of tables serves the text and the number case.
    fx.Exec(QStringLiteral("CREATE TABLE L (K Text(5), N Double, V Text(5))"));
    fx.Exec(QStringLiteral("CREATE TABLE R (K Text(5), N Double, W Text(5))"));
    for (const char *sql : {"INSERT INTO L VALUES ('a', 2, 'l1')", "INSERT INTO L VALUES ('b', 10, 'l2')",
                            "INSERT INTO R VALUES ('a', 2, 'r1')", "INSERT INTO R VALUES ('c', 10, 'r2')"})
        fx.Exec(QString::fromLatin1(sql));
    // The sets are walked side by side like two sorted lists: equal keys share a row, and a
    // smaller key gets a row with the other side empty. Without a relation field the right side
    // stays at its first record, so r1 stands beside l1 and l2.
    struct Case
    {
        const char *name, *left, *right, *relation;
        QStringList rows;
    } cases[] = {
        {"texts", "select * from L order by K", "select * from R order by K", "K",
         {"l1|r1 [v]", "l2| [v]", "|r2 [v]"}},
        // 2 and 10 as numbers: 2 on both sides, then 10 on both; as texts "10" would come before "2".
        {"numbers", "select * from L order by N", "select N, W from R order by N", "N", {"l1|r1 [v]", "l2|r2 [v]"}},
        {"no relation field", "select * from L order by K", "select * from R order by K", "",
         {"l1|r1 [v]", "l2|r1 [v]"}},
    };
    // The trace is on because the order of the keys is reported there and not by an error.
    Current().TraceOn = true;
    for (const Case &c : cases) {
        IViewFixture::IView &v = fx.NewIView(QString::fromLatin1(c.name));
        TSQL &l = v.AddSql(QStringLiteral("L"), QString::fromLatin1(c.left));
        TSQL &r = v.AddSql(QStringLiteral("R"), QString::fromLatin1(c.right));
        l.RelationField = r.RelationField = QString::fromLatin1(c.relation);
        v.AddColumn(QStringLiteral("V"), QStringLiteral("Character"), &l);
        v.AddColumn(QStringLiteral("W"), QStringLiteral("Character"), &r);
        trace.clear();
        Run(v);
        EXPECT_EQ(Table(), c.rows) << c.name;
        // This matters most for the numbers: 2 followed by 10 is in order as numbers, but compared
        // as texts it would be reported as unsorted.
        EXPECT_FALSE(Trace().join(u'\n').contains(QStringLiteral("not in the order"))) << c.name;
    }
    // A set whose keys go down is not sorted by its relation field: the trace says so.
    IViewFixture::IView &v = fx.NewIView(QStringLiteral("unsorted"));
    // The descending order delivers b before a, and the message names the pair where the order
    // breaks. It must be a whole trace line, since contains on a list compares complete entries.
    TSQL &l = v.AddSql(QStringLiteral("L"), QStringLiteral("select * from L order by K desc"));
    l.RelationField = QStringLiteral("K");
    v.AddColumn(QStringLiteral("V"), QStringLiteral("Character"), &l);
    trace.clear();
    Run(v);
    EXPECT_TRUE(Trace().contains(QStringLiteral("# 2#Q") + QString::number(l.QuerySQLId)
                                 + QStringLiteral(" is not in the order of K: a after b")))
        << Show(Trace());
}

// ---- Value rows

TEST_P(FillTest, ColumnOptionsAndRowPasses)
{
    // The four rows are chosen for all cases at once: a zero amount, repeated groups and codes,
    // the note "f" that clears a number, and the flags T, F, t and x for the two filters.
    Item(1, "A", "x", 10, "one", "T");
    Item(2, "A", "x", 0, "", "F");
    Item(3, "B", "y", 5, "two", "t");
    Item(4, "B", "y", 1234.5, "f", "x");
    struct Case
    {
        const char *name;
        // Changes the definition after the three common columns are added and before Run saves it,
        // so the functions can address the columns by index.
        std::function<void(IViewFixture::IView &)> define;
        QStringList rows;
    } cases[] = {
        {"plain", [](IViewFixture::IView &) {}, {"A|x|10 [v]", "A|x|0 [v]", "B|y|5 [v]", "B|y|1234.5 [v]"}},
        {"no repeat, zero off, empty row taken back",
         [](IViewFixture::IView &v) {
             // Row 2 repeats A and x and has amount 0, so all its cells stay empty and the row is
             // removed. Row 4 repeats B and y as well but keeps its amount, so it stays with two
             // empty cells.
             v.Columns[1]->NoRepeat = QStringLiteral("True");
             v.Columns[2]->ZeroOff = QStringLiteral("True");
             v.Columns[1]->Expression.clear();
             // Row 2: code repeats, amount 0: nothing left to show.
             v.Columns[0]->NoRepeat = QStringLiteral("True");
         },
         {"A|x|10 [v]", "B|y|5 [v]", "||1234.5 [v]"}},
        {"decimals, comma and factor",
         [](IViewFixture::IView &v) {
             // The factor divides: 10 becomes 1.00 and 1234.5 becomes 123.45 before the decimals
             // are applied.
             v.Report.Factor = QStringLiteral("10");
             v.Columns[2]->Decimals = 2;
             v.Columns[2]->ApplyComma = true;
             v.Columns[2]->SetFactor = QStringLiteral("True");
         },
         {"A|x|1.00 [v]", "A|x|0.00 [v]", "B|y|0.50 [v]", "B|y|123.45 [v]"}},
        {"an SQL column with a condition: \"f\" clears it",
         [](IViewFixture::IView &v) {
             // The hidden note goes in before amount, which moves to Columns[3]. On a column with
             // an SQL the expression does not supply the value but decides about it: "f" turns
             // 1234.5 into 0, while "one", "two" and an empty text let the amount through.
             HiddenBefore(v, 2, QStringLiteral("note"));
             v.Columns[3]->Expression = QStringLiteral("note");
         },
         {"A|x|10 [v]", "A|x|0 [v]", "B|y|5 [v]", "B|y|0 [v]"}},
        {"display expression", [](IViewFixture::IView &v) { v.Columns[0]->DisplayExpression = QStringLiteral("grp + {!}"); },
         {"A!|x|10 [v]", "A!|x|0 [v]", "B!|y|5 [v]", "B!|y|1234.5 [v]"}},
        {"line space", [](IViewFixture::IView &v) { v.Report.LineSpace = true; },
         {"A|x|10 [v]", "|| ", "A|x|0 [v]", "|| ", "B|y|5 [v]", "|| ", "B|y|1234.5 [v]", "|| "}},
        {"filter expression: \"F\" leaves a row out", [](IViewFixture::IView &v) {
             // The flags are T, F, t and x. The IView's filter leaves out the row with F and keeps
             // x, so three rows remain.
             HiddenBefore(v, 2, QStringLiteral("flag"));
             v.Report.FilterExpression = QStringLiteral("flag");
         },
         {"A|x|10 [v]", "B|y|5 [v]", "B|y|1234.5 [v]"}},
    };
    for (Case &c : cases) {
        IViewFixture::IView &v = View(QString::fromLatin1(c.name));
        v.AddColumn(QStringLiteral("grp"), QStringLiteral("Character"), Items(v));
        v.AddColumn(QStringLiteral("code"), QStringLiteral("Character"), Items(v));
        v.AddColumn(QStringLiteral("amount"), QStringLiteral("Numeric"), Items(v));
        c.define(v);
        Run(v);
        EXPECT_EQ(Table(), c.rows) << c.name;
    }
    // The window's filter beats the IView's own.
    engine.FilterText = QStringLiteral("flag");
    // The engine still holds the last case's IView, so this run needs no saving. The window's
    // filter is stricter than the IView's: x passed above and is left out here, while T and t both
    // count as yes.
    engine.RunQuery();
    EXPECT_EQ(Table(), (QStringList{"A|x|10 [v]", "B|y|5 [v]"})) << "only rows answering \"t\"";
}

TEST_P(FillTest, ComputedColumnsRunningTotalsAndPasses)
{
    // Every amount is 1, so a running total simply counts the rows of its group. A has 12 rows and
    // B has 13, and the three codes take turns in the order ubt, cb, bi.
    for (int i = 1; i <= 25; ++i)
        Item(i, i <= 12 ? "A" : "B", i % 3 == 0 ? "bi" : (i % 3 == 1 ? "ubt" : "cb"), 1);
    // The alias makes CODE the FontColumn. Its text is turned into style tags behind the [v] of
    // the row, as ubt into [u][bt].
    IViewFixture::IView &v = View(QStringLiteral("Passes"),
                                  QStringLiteral("select ITEMID, GRP, CODE AS FontColumn, AMOUNT from ITEM order by ITEMID"));
    v.Report.LinesPerPage = 10;
    v.AddColumn(QStringLiteral("grp"), QStringLiteral("Character"), Items(v));
    v.AddColumn(QStringLiteral("FontColumn"), QStringLiteral("Character"), Items(v));
    TReportCol &running = v.AddColumn(QStringLiteral("amount"), QStringLiteral("Numeric"), Items(v));
    running.RunningTotal = QStringLiteral("True");
    v.AddColumn(QStringLiteral("double"), QStringLiteral("Numeric"), nullptr).Expression = QStringLiteral("amount * 2");
    TReportCol &later = v.AddColumn(QStringLiteral("later"), QStringLiteral("Numeric"), nullptr);
    // The column is computed from another computed one and is marked ComputePost. For a running
    // total of 3 the double is 6 and this cell 7.
    later.Expression = QStringLiteral("double + 1");
    later.ComputePost = QStringLiteral("True");
    // A block without captions still makes group breaks, which restart the running total, but
    // writes no rows. The table keeps exactly its 25 value rows.
    v.AddBlock(QStringLiteral("grp"), QString(), QString());
    Run(v);
    const QStringList rows = Table();
    ASSERT_EQ(rows.size(), 25) << Show(rows);
    EXPECT_EQ(rows[0], QStringLiteral("A|ubt|1|2|3 [v][u][bt]")) << "the running total, its double, the later cell";
    EXPECT_EQ(rows[2], QStringLiteral("A|bi|3|6|7 [v][b][i]"));
    EXPECT_EQ(rows[9], QStringLiteral("A|ubt|10|20|21 [v][skip][u][bt]")) << "the tenth data row ends a page";
    EXPECT_EQ(rows[11], QStringLiteral("A|bi|12|24|25 [v][b][i]"));
    // Row 13 is the first of B. Its expression still saw the total 13 and gave 26, and after that
    // the cell was set back to 1. In the next row total and double agree again, with 2 and 4.
    EXPECT_EQ(rows[12], QStringLiteral("B|ubt|1|26|27 [v][u][bt]"))
        << "the running total restarts with the group, after the row's expressions saw it";
    EXPECT_EQ(rows[13], QStringLiteral("B|cb|2|4|5 [v][cb]"));
    // Row 20 is the eighth of B, so the total is 8. It also ends the second page of ten rows, and
    // the skip tag stands before the style tag.
    EXPECT_EQ(rows[19], QStringLiteral("B|cb|8|16|17 [v][skip][cb]"));
}

TEST_P(FillTest, PageSkipColumnAndGroupMode)
{
    Item(1, "A", "x", 1.5);
    Item(2, "A", "y", 2.25);
    Item(3, "B", "z", 4);
    IViewFixture::IView &v = View(QStringLiteral("Paged"));
    v.AddColumn(QStringLiteral("code"), QStringLiteral("Character"), Items(v));
    // The cell holds the same text in every row, so each row asks for a page skip, without any
    // limit of lines.
    v.AddColumn(QStringLiteral("PageSkip"), QStringLiteral("Character"), nullptr).Expression = QStringLiteral("{skip}");
    Run(v);
    EXPECT_EQ(Table(), (QStringList{"x|skip [][skip][v]", "y|skip [][skip][v]", "z|skip [][skip][v]"}))
        << "after each text column the page-skip cell as it is then";

    IViewFixture::IView &g = View(QStringLiteral("Grouped"));
    // Columns are held by pointer, so this reference stays good while more columns are added and
    // can be stored as the group column below.
    TReportCol &grp = g.AddColumn(QStringLiteral("grp"), QStringLiteral("Character"), Items(g));
    g.AddColumn(QStringLiteral("code"), QStringLiteral("Character"), Items(g));
    g.AddColumn(QStringLiteral("amount"), QStringLiteral("Numeric"), Items(g));
    // The rows of one group become a single row: the amounts 1.5 and 2.25 add up to 3.75, while
    // code keeps x from the first row of A.
    g.Report.GroupColumn = &grp;
    Run(g);
    EXPECT_EQ(Table(), (QStringList{"A|x|3.75 [v]", "B|z|4 [v]"})) << "sums and the first texts of each group";
}

TEST_P(FillTest, NumberCaptionAndWrapRoutines)
{
    // Digits are cut and never rounded: 1234.567 gives 1234.56 and -0.999 gives -0.9. With 0
    // decimals the fraction stays, as 1,234.5 shows when it loses only its comma. A text that is
    // no number comes back unchanged.
    const struct { const char *text; int decimals; bool comma; const char *expected; } numbers[] = {
        {"1234.5", 2, true, "1,234.50"}, {"1234.567", 2, false, "1234.56"}, {"12", 0, false, "12"},
        {"12", 2, false, "12.00"},       {"abc", 2, false, "abc"},          {"", 2, false, ""},
        {"-0.999", 1, false, "-0.9"},    {"1,234.5", 0, false, "1234.5"},
    };
    for (const auto &n : numbers)
        EXPECT_EQ(TKorvexQuery::FormatNumber(QString::fromLatin1(n.text), n.decimals, n.comma),
                  QString::fromLatin1(n.expected)) << n.text;

    // The IView has to run once, because the captions below need its column names and its factor
    // of 1000.
    Item(1, "A", "x", 7);
    IViewFixture::IView &v = View(QStringLiteral("Captions"));
    v.Report.Factor = QStringLiteral("1000");
    v.AddColumn(QStringLiteral("code"), QStringLiteral("Character"), Items(v), Chars(10.5));
    Run(v);
    // The values are set by hand so that the source of each caption shows: a header reads the
    // current row, a footer the previous one, since the group has already changed when its footer
    // is written.
    engine.CurrentValues = QStringList{QStringLiteral(" now ")};
    engine.PreviousValues = QStringList{QStringLiteral(" then ")};
    // Inside a longer caption a value stands between blanks, but a caption that is nothing more
    // than one brace gives the bare value, as "now" or the computed 5 shows.
    const struct { const char *kind, *text, *expected; } captions[] = {
        {"headercaption", "Group {code}", "Group  now "}, {"footercaption", "Total {code}:", "Total  then :"},
        {"headercaption", "{code}", "now"},               {"querycaption", "Amounts{factor}", "Amounts  in 1000's "},
        {"querycaption", "{2 + 3}", "5"},                 {"footercaption", "{code} and {factor}", " then  and   in 1000's "},
        {"querycaption", "no brace", "no brace"},
    };
    for (const auto &c : captions)
        EXPECT_EQ(engine.ExpandCaption(QString::fromLatin1(c.kind), QString::fromLatin1(c.text)).toStdString(),
                  std::string(c.expected)) << c.text;

    // The width takes ten characters. A line breaks after a blank, which stays at its end, and a
    // longer word is cut at ten. Both "~" and a line end start a new line, and the two special
    // characters of the last text are dropped.
    const struct { const char *text; QStringList lines; } wraps[] = {
        {"short", {"short"}},
        {"one two three four", {"one two ", "three four"}},
        {"abcdefghijklmnop", {"abcdefghij", "klmnop"}},
        {"ab~cd", {"ab", "cd"}},
        {"ab\r\ncd", {"ab", "cd"}},
        {"a\u00BFb\u00C6c", {"abc"}},
    };
    for (const auto &w : wraps) {
        // The grid is cut back to one value row each time, so lines of the previous text cannot be
        // read as part of this one.
        grid.SetRowCount(grid.FixedRows() + 1);
        // The answer is the number of rows used, counted from row 1 here. Reading exactly that
        // many cells also checks the count.
        const int rows = engine.WriteWrapped(QString::fromUtf8(w.text), 1, false, Chars(10.5), 1);
        QStringList lines;
        for (int r = 1; r <= rows; ++r)
            lines << grid.Cell(1, r);
        EXPECT_EQ(lines, w.lines) << w.text;
    }
}

// Texts of every kind (beyond ASCII, with ; { } and quotes, empty, longer than the short decoder takes) reach the
// cells as stored; amounts are cut, not rounded, to the decimals with digit groups; a footer reads the last row's
// numbers (one read from the row, one computed with decimals) as their texts, in its caption and in a script.
TEST_P(FillTest, TextsAndAmountsReachTheCellsAsStored)
{
    const QString longText = QStringLiteral("a plain text of seventy characters, longer than a short one is: ending");
    // Stops the test if the text is edited to another length, because the case depends on a text
    // longer than the short kind.
    ASSERT_EQ(longText.size(), 70);
    // The amount has one decimal and the sign is negative, so the cell shows both the added zero
    // and the Indian grouping: -12,34,567.50.
    fx.Exec(QStringLiteral("INSERT INTO ITEM VALUES (1, 'A', 'x', -1234567.5, :n, '')"),
            {{"n", QStringLiteral("Zo\u00EB's caf\u00E9")}});
    fx.Exec(QStringLiteral("INSERT INTO ITEM VALUES (2, 'A', 'y', 0.125, :n, '')"),
            {{"n", QStringLiteral("a;b{c} \"d\"")}});
    fx.Exec(QStringLiteral("INSERT INTO ITEM VALUES (3, 'B', 'x', 1000000, :n, '')"),
            {{"n", QStringLiteral("\u20AC 5 \u65E5\u672C")}});
    Item(4, "B", "z", -0.5, "");
    fx.Exec(QStringLiteral("INSERT INTO ITEM VALUES (5, 'B', 'w', 29.02, :n, '')"), {{"n", longText}});
    IViewFixture::IView &v = View(QStringLiteral("Kinds"), QStringLiteral("select * from ITEM order by GRP, ITEMID"));
    // The script runs before the subtotal is written and reads the last row of the group: 0.125 *
    // 2 gives 0.25 for A, and 29.02 * 2 gives 58.04 for B.
    v.Report.ExpressionSet = QStringLiteral("{beforeprintst 1}\nseen := amount * 2\n");
    v.AddColumn(QStringLiteral("grp"), QStringLiteral("Character"), Items(v));
    v.AddColumn(QStringLiteral("note"), QStringLiteral("Character"), Items(v), Chars(80));
    TReportCol &amount = v.AddColumn(QStringLiteral("amount"), QStringLiteral("Numeric"), Items(v));
    // The two decimals belong to the cell alone. The caption shows 0.125 where the cell shows
    // 0.12, and the total is added from full values: -1234567.5 + 0.125 is -1234567.375, cut to
    // -12,34,567.37.
    amount.Decimals = 2;
    amount.ApplyComma = true;
    amount.DisplayTotal = QStringLiteral("True");
    TReportCol &half = v.AddColumn(QStringLiteral("half"), QStringLiteral("Numeric"), nullptr);
    half.Expression = QStringLiteral("amount / 2");
    half.Decimals = 2;
    v.AddBlock(QStringLiteral("grp"), QString(), QStringLiteral("Last {amount} {half} {seen}"));
    Run(v);
    EXPECT_EQ(Table(), (QStringList{
                           "A|Zo\u00EB's caf\u00E9|-12,34,567.50|-617283.75 [v]",
                           "A|a;b{c} \"d\"|0.12|0.06 [v]",
                           "Last  0.125   0.06   0.25 ||-12,34,567.37| [b][u][T][ST]",
                           "B|\u20AC 5 \u65E5\u672C|10,00,000.00|500000.00 [v]",
                           "B||-0.50|-0.25 [v]",
                           "B|" + longText + "|29.02|14.51 [v]",
                           "Last  29.02   14.51   58.04 ||10,00,028.52| [b][u][T][ST]",
                       }))
        << Show(Table());
}

// ---- Totals

TEST_P(FillTest, TotalsAreExactAndTwoLevelsBreakAsDesigned)
{
    // Ten times 0.1 added as binary fractions ends just below 1, and cutting to two decimals would
    // then show 0.99. The expected 1.00 proves that the sum is exact.
    for (int i = 1; i <= 10; ++i)
        Item(i, "A", "x", 0.1);
    IViewFixture::IView &t = View(QStringLiteral("Tenths"));
    t.Report.GrandTotal = QStringLiteral("True");
    t.AddColumn(QStringLiteral("code"), QStringLiteral("Character"), Items(t));
    TReportCol &amount = t.AddColumn(QStringLiteral("amount"), QStringLiteral("Numeric"), Items(t));
    amount.DisplayTotal = QStringLiteral("True");
    amount.Decimals = 2;
    Run(t);
    EXPECT_EQ(Table().last(), QStringLiteral("Grand Total|1.00 [b][GT]")) << "ten rows of 0.10";
    // The totals are indexed from 0 by column, so 1 is amount. The stored text is the plain number
    // without the two decimals of the cell.
    EXPECT_EQ(engine.GrandTotals.value(1), QStringLiteral("1"));

    // The rows are removed so that the same ITEMID values can be inserted again; ITEMID is the
    // primary key.
    fx.Exec(QStringLiteral("DELETE FROM ITEM"));
    Item(1, "A", "x", 1);
    Item(2, "A", "y", 2);
    Item(3, "B", "x", 4);
    IViewFixture::IView &v = View(QStringLiteral("Two levels"), QStringLiteral("select * from ITEM order by GRP, CODE"));
    v.Report.GrandTotal = QStringLiteral("True");
    v.AddColumn(QStringLiteral("grp"), QStringLiteral("Character"), Items(v));
    v.AddColumn(QStringLiteral("code"), QStringLiteral("Character"), Items(v));
    v.AddColumn(QStringLiteral("amount"), QStringLiteral("Numeric"), Items(v)).DisplayTotal = QStringLiteral("True");
    // The first block is the outer level. When grp changes, the inner footer is written before the
    // outer one and then the outer header before the inner: Sub y, Total A, Group B, Code x.
    v.AddBlock(QStringLiteral("grp"), QStringLiteral("Group {grp}"), QStringLiteral("Total {grp}"));
    v.AddBlock(QStringLiteral("code"), QStringLiteral("Code {code}"), QStringLiteral("Sub {code}"));
    Run(v);
    EXPECT_EQ(Table(), (QStringList{
                           "Group  A || [b][u][TP][ST]", "Code  x || [b][u][TP][ST]", "A|x|1 [v]",
                           "Sub  x ||1 [b][u][T][ST]",   "Code  y || [b][u][TP][ST]", "A|y|2 [v]",
                           "Sub  y ||2 [b][u][T][ST]",   "Total  A ||3 [b][u][T][ST]", "Group  B || [b][u][TP][ST]",
                           "Code  x || [b][u][TP][ST]",  "B|x|4 [v]",                  "Sub  x ||4 [b][u][T][ST]",
                           "Total  B ||4 [b][u][T][ST]", "Grand Total||7 [b][GT]",
                       }))
        << Show(Table());
}

TEST_P(FillTest, ScriptsSetTheTotalsTheFootersShow)
{
    Item(1, "A", "x", 1);
    Item(2, "A", "y", 2);
    Item(3, "B", "x", 4);
    IViewFixture::IView &v = View(QStringLiteral("Set totals"), QStringLiteral("select * from ITEM order by GRP, CODE"));
    // The event comes before the footer is written, so the value set here replaces the sums 3 and
    // 4. The second group shows 99 again because the event runs at its break too.
    v.Report.ExpressionSet = QStringLiteral("{beforeprintst 1}\nsettotalvalue(1, {amount}, {99})\n");
    v.AddColumn(QStringLiteral("grp"), QStringLiteral("Character"), Items(v));
    v.AddColumn(QStringLiteral("amount"), QStringLiteral("Numeric"), Items(v)).DisplayTotal = QStringLiteral("True");
    v.AddBlock(QStringLiteral("grp"), QString(), QStringLiteral("T"));
    Run(v);
    EXPECT_EQ(Table(), (QStringList{"A|1 [v]", "A|2 [v]", "T|99 [b][u][T][ST]", "B|4 [v]", "T|99 [b][u][T][ST]"}))
        << Show(Table());
}

TEST_P(FillTest, ThreeLevelsWriteEachFooterOnce)
{
    // Code and note are the same in both rows, and only grp changes. The inner levels must close
    // and open again just because the outer one does, and none of them may do so twice.
    Item(1, "A", "x", 1, "p");
    Item(2, "B", "x", 2, "p");
    IViewFixture::IView &v = View(QStringLiteral("Three"));
    v.AddColumn(QStringLiteral("grp"), QStringLiteral("Character"), Items(v));
    v.AddColumn(QStringLiteral("code"), QStringLiteral("Character"), Items(v));
    v.AddColumn(QStringLiteral("note"), QStringLiteral("Character"), Items(v));
    v.AddColumn(QStringLiteral("amount"), QStringLiteral("Numeric"), Items(v)).DisplayTotal = QStringLiteral("True");
    v.AddBlock(QStringLiteral("grp"), QStringLiteral("h1"), QStringLiteral("f1"));
    v.AddBlock(QStringLiteral("code"), QStringLiteral("h2"), QStringLiteral("f2"));
    v.AddBlock(QStringLiteral("note"), QStringLiteral("h3"), QStringLiteral("f3"));
    Run(v);
    // Captions are written into the first visible column, so that column alone tells the order of
    // headers, value rows and footers.
    QStringList captions;
    for (int r = grid.FixedRows(); r < grid.RowCount(); ++r)
        captions << grid.Cell(1, r);
    EXPECT_EQ(captions, (QStringList{"h1", "h2", "h3", "A", "f3", "f2", "f1", "h1", "h2", "h3", "B", "f3", "f2", "f1"}));
}

TEST_P(FillTest, FooterSwitchesBalancesAndVariables)
{
    Item(1, "A", "x", 1);
    Item(2, "A", "y", 2);
    Item(3, "B", "x", 4);
    // The return type has to be written out. Without it the lambda would return a copy, and
    // changes made by the caller would miss the IView that the fixture saves.
    auto define = [this](const QString &name, const QString &script) -> IViewFixture::IView & {
        IViewFixture::IView &v = View(name, QStringLiteral("select * from ITEM order by GRP, CODE"));
        v.Report.ExpressionSet = script;
        v.Report.GrandTotal = QStringLiteral("True");
        v.AddColumn(QStringLiteral("grp"), QStringLiteral("Character"), Items(v));
        v.AddColumn(QStringLiteral("code"), QStringLiteral("Character"), Items(v));
        v.AddColumn(QStringLiteral("amount"), QStringLiteral("Numeric"), Items(v)).DisplayTotal = QStringLiteral("True");
        return v;
    };
    // A footer caption "0" writes no footer; "displaytotal" F in a script suppresses footers and the grand total.
    IViewFixture::IView &zero = define(QStringLiteral("Zero footer"), QString());
    // The caption "0" suppresses the footer row but not the adding up: the grand total still shows
    // 7.
    zero.AddBlock(QStringLiteral("grp"), QString(), QStringLiteral("0"));
    Run(zero);
    EXPECT_EQ(Table(), (QStringList{"A|x|1 [v]", "A|y|2 [v]", "B|x|4 [v]", "Grand Total||7 [b][GT]"}));
    IViewFixture::IView &hidden = define(QStringLiteral("No totals"),
                                         QStringLiteral("{beforeprintst 1}\ndisplaytotal := {F}\n"));
    // The variable suppresses the texts and sums, but the place of the grand total stays as one
    // empty row without a tag.
    hidden.AddBlock(QStringLiteral("grp"), QString(), QStringLiteral("T"));
    Run(hidden);
    EXPECT_EQ(Table(), (QStringList{"A|x|1 [v]", "A|y|2 [v]", "B|x|4 [v]", "|| "})) << Show(Table());

    // Opening balances at both levels, TotalNo 2 under both openings and only the level-2 closing.
    IViewFixture::IView &b = define(QStringLiteral("Balances"),
                                    QStringLiteral("{afterprintst 2}\nseen := seen + LastTotal\n"));
    // The level-2 group of y opens with 10 and adds its own 2, so its footer and its closing
    // balance both show 12. The openings do not enter the grand total, which is 1 + 2 + 4.
    TReportBlock &one = b.AddBlock(QStringLiteral("grp"), QString(), QStringLiteral("F1"));
    TReportBlock &two = b.AddBlock(QStringLiteral("code"), QString(), QStringLiteral("F2"));
    for (TReportBlock *block : {&one, &two}) {
        block->PrintBalance = QStringLiteral("True");
        block->OpeningCaption = QStringLiteral("Op");
        block->ClosingCaption = QStringLiteral("Cl");
    }
    one.BalanceColumns = {QStringLiteral("amount")};
    one.OpeningExpressions = {QStringLiteral("100")};
    // The variable is named after the level and the column. It holds the level's accumulator, so
    // each closing row repeats the number of the footer above it.
    one.ClosingExpressions = {QStringLiteral("Tot1amount")};
    two.BalanceColumns = {QStringLiteral("amount")};
    two.OpeningExpressions = {QStringLiteral("10")};
    two.ClosingExpressions = {QStringLiteral("Tot2amount")};
    // Registered as a text, so the script's + joins the values of LastTotal one behind the other,
    // and the final text tells how often the event ran.
    engine.Evaluator().RegisterVariable(QStringLiteral("seen"), u'c', QString());
    // The previous IView left F in this variable, and the evaluator keeps it between runs. Without
    // setting it back no footer would be written here.
    engine.Evaluator().RegisterVariable(QStringLiteral("displaytotal"), u'c', QStringLiteral("T"));
    Run(b);
    // Each opening balance goes into every level's accumulator; a level's closing balance is its accumulator.
    EXPECT_EQ(Table(), (QStringList{
                           "Op||10 [b][ST][OP]",   "Op||10 [b][ST][OP]", "A|x|1 [v]",           "F2||121 [b][u][T][ST]",
                           "Cl||121 [b][T][ST]",   "Op||10 [b][ST][OP]", "A|y|2 [v]",           "F2||12 [b][u][T][ST]",
                           "Cl||12 [b][T][ST]",    "F1||133 [b][u][T][ST]", "Cl||133 [b][T][ST]", "Op||10 [b][ST][OP]",
                           "Op||10 [b][ST][OP]",   "B|x|4 [v]",          "F2||114 [b][u][T][ST]", "Cl||114 [b][T][ST]",
                           "F1||224 [b][u][T][ST]", "Cl||224 [b][T][ST]", "Grand Total||7 [b][GT]",
                       }))
        << Show(Table());
    EXPECT_EQ(engine.Evaluator().GetVariable(QStringLiteral("seen")), QStringLiteral("ff")) << "one event per break";
    EXPECT_EQ(engine.Evaluator().GetVariable(QStringLiteral("LastTotal")), QStringLiteral("f"));
}

// The cells show 1, 3 and 7. Adding up what is shown would give 11, but the grand total has to
// repeat the last running total.
TEST_P(FillTest, RunningTotalGrandTotalIsTheLastRunningTotal)
{
    Item(1, "A", "x", 1);
    Item(2, "A", "y", 2);
    Item(3, "A", "z", 4);
    IViewFixture::IView &v = View(QStringLiteral("Running"));
    v.Report.GrandTotal = QStringLiteral("True");
    v.AddColumn(QStringLiteral("code"), QStringLiteral("Character"), Items(v));
    TReportCol &a = v.AddColumn(QStringLiteral("amount"), QStringLiteral("Numeric"), Items(v));
    a.RunningTotal = QStringLiteral("True");
    a.DisplayTotal = QStringLiteral("True");
    Run(v);
    EXPECT_EQ(Table(), (QStringList{"x|1 [v]", "y|3 [v]", "z|7 [v]", "Grand Total|7 [b][GT]"}));
}

// Numbers read from the rows or computed keep their texts unwritten while rows are filled: every reader sees the
// text all the same. A group on a number column breaks where the numbers change, captions show the numbers' texts
// (a computed one with its decimals), a text column whose expression is a number column takes its text, and the
// values and totals left after the fill are texts.
TEST_P(FillTest, NumberTextsReadAsTheyWouldBeWritten)
{
    // The first two amounts are equal and form one group, so the block on amount has three breaks
    // to make out of four rows.
    Item(1, "A", "x", 1.5);
    Item(2, "A", "y", 1.5);
    Item(3, "B", "z", 2.25);
    Item(4, "B", "w", 10);
    IViewFixture::IView &v = View(QStringLiteral("Number group"));
    v.Report.GrandTotal = QStringLiteral("True");
    v.AddColumn(QStringLiteral("code"), QStringLiteral("Character"), Items(v));
    TReportCol &amount = v.AddColumn(QStringLiteral("amount"), QStringLiteral("Numeric"), Items(v));
    amount.DisplayTotal = QStringLiteral("True");
    TReportCol &half = v.AddColumn(QStringLiteral("half"), QStringLiteral("Numeric"), nullptr);
    // The half of 2.25 is 1.125 and is written as 1.13, rounded, while numbers read from a row are
    // cut. The total 7.63 agrees with the halves as shown: 0.75 + 0.75 + 1.13 + 5.00.
    half.Expression = QStringLiteral("amount / 2");
    half.Decimals = 2;
    half.DisplayTotal = QStringLiteral("True");
    // A text column that names a number column takes that column's written text, so it shows 5.00
    // and not 5.
    v.AddColumn(QStringLiteral("halftext"), QStringLiteral("Character"), nullptr).Expression = QStringLiteral("half");
    TReportCol &running = v.AddColumn(QStringLiteral("running"), QStringLiteral("Numeric"), nullptr);
    // No decimals are set on this computed column, so 1.5 counts as 2. That is why the first group
    // runs 2 and 4 and not 1.5 and 3.
    running.Expression = QStringLiteral("amount");
    running.RunningTotal = QStringLiteral("True");
    v.AddBlock(QStringLiteral("amount"), QStringLiteral("Head {amount} {half}"), QStringLiteral("Foot {amount} {half}"));
    Run(v);
    EXPECT_EQ(Table(), (QStringList{
                           "Head  1.5   0.75 |||| [b][u][TP][ST]",
                           "x|1.5|0.75|0.75|2 [v]",
                           "y|1.5|0.75|0.75|4 [v]",
                           "Foot  1.5   0.75 |3|1.50|| [b][u][T][ST]",
                           "Head  2.25   1.13 |||| [b][u][TP][ST]",
                           "z|2.25|1.13|1.13|2 [v]",
                           "Foot  2.25   1.13 |2.25|1.13|| [b][u][T][ST]",
                           "Head  10   5.00 |||| [b][u][TP][ST]",
                           "w|10|5.00|5.00|10 [v]",
                           "Foot  10   5.00 |10|5.00|| [b][u][T][ST]",
                           "Grand Total|15.25|7.63|| [b][GT]",
                       }))
        << Show(Table());
    // After the last row the current values are cleared by type: an empty text for text columns
    // and "0" for numbers. The previous values still hold the last row, which the closing footers
    // need.
    EXPECT_EQ(engine.CurrentValues, (QStringList{"", "0", "0", "", "0"})) << "cleared after the last row";
    EXPECT_EQ(engine.PreviousValues, (QStringList{"w", "10", "5.00", "5.00", "10"}));
    EXPECT_EQ(engine.GrandTotals, (QStringList{"", "15.25", "7.63", "", "10"}))
        << "the running total restarted with the last group, and its grand total with it";
}

// ---- Sorted mode

TEST_P(FillTest, SortedModeSortsTextsAndNumbers)
{
    // The rows come as B, A, B. Read in this order they would break three times, so two footers
    // prove that they were sorted first.
    Item(1, "B", "x", 10);
    Item(2, "A", "y", 9);
    Item(3, "B", "z", 1);
    IViewFixture::IView &v = View(QStringLiteral("Sorted"));
    // Setting this identifier is what switches the IView to the sorted mode; its statement still
    // orders by ITEMID. Within B the amounts stay in the order read, 10 before 1.
    v.Report.ReportTransId = QStringLiteral("T1");
    v.AddColumn(QStringLiteral("grp"), QStringLiteral("Character"), Items(v));
    v.AddColumn(QStringLiteral("code"), QStringLiteral("Character"), Items(v));
    v.AddColumn(QStringLiteral("amount"), QStringLiteral("Numeric"), Items(v)).DisplayTotal = QStringLiteral("True");
    v.AddBlock(QStringLiteral("grp"), QString(), QStringLiteral("T"));
    Run(v);
    EXPECT_EQ(Table(), (QStringList{"A|y|9 [v]", "T||9 [b][u][T][ST]", "B|x|10 [v]", "B|z|1 [v]",
                                    "T||11 [b][u][T][ST]"}))
        << "B, A, B gives A, B, B with one footer per group; no sample row";

    IViewFixture::IView &n = View(QStringLiteral("By number"));
    n.Report.ReportTransId = QStringLiteral("T1");
    n.AddColumn(QStringLiteral("code"), QStringLiteral("Character"), Items(n));
    n.AddColumn(QStringLiteral("amount"), QStringLiteral("Numeric"), Items(n));
    // The block supplies the column to sort by. Without captions it adds no rows, so the table
    // shows the order alone. Sorted as texts, 10 would come before 9.
    n.AddBlock(QStringLiteral("amount"), QString(), QString());
    Run(n);
    EXPECT_EQ(Table(), (QStringList{"z|1 [v]", "y|9 [v]", "x|10 [v]"})) << "9 before 10";

    IViewFixture::IView &s = View(QStringLiteral("Summary"));
    s.Report.ReportTransId = QStringLiteral("T1");
    TReportCol &grp = s.AddColumn(QStringLiteral("grp"), QStringLiteral("Character"), Items(s));
    s.AddColumn(QStringLiteral("amount"), QStringLiteral("Numeric"), Items(s));
    // Records with the same summary value become one row: the two amounts of B, 10 and 1, make 11.
    s.Report.SummaryColumn = &grp;
    s.AddBlock(QStringLiteral("grp"), QString(), QString());
    Run(s);
    EXPECT_EQ(Table(), (QStringList{"A|9 [v]", "B|11 [v]"})) << "records of one summary value merged";
}

// ---- Failures

TEST_P(FillTest, BadDefinitionsAndValues)
{
    Item(1, "A", "abc", 1);
    // Returns the message instead of throwing it on. A run that does not fail gives "no error", so
    // a missing exception shows up as a failed comparison.
    auto failure = [this](IViewFixture::IView &v) -> std::string {
        try {
            Run(v);
        } catch (const std::exception &e) {
            return e.what();
        }
        return "no error";
    };
    IViewFixture::IView &missing = View(QStringLiteral("Missing field"));
    missing.AddColumn(QStringLiteral("nosuch"), QStringLiteral("Character"), Items(missing));
    EXPECT_NE(failure(missing).find("Field 'nosuch' not found"), std::string::npos);

    IViewFixture::IView &type = View(QStringLiteral("No type"));
    type.AddColumn(QStringLiteral("code"), QString(), Items(type));
    const std::string noType = failure(type);
    // The message ends with the number of the statement, which is given out on saving, so the
    // expected text has to be built after the run.
    EXPECT_EQ(noType, "DataType Not For  Q " + std::to_string(Items(type)->QuerySQLId));

    IViewFixture::IView &total = View(QStringLiteral("Bad total column"));
    total.AddColumn(QStringLiteral("code"), QStringLiteral("Character"), Items(total));
    total.AddBlock(QStringLiteral("code"), QString(), QString());
    fx.Save(total);
    // The definition is broken in the stored table after saving. Run is not used here; the engine
    // is called directly and reads the changed record.
    fx.Exec(QStringLiteral("UPDATE QUERYSUBTOTALS SET TotalColumn = 'gone'"));
    engine.SetQueryName(QStringLiteral("Bad total column"));
    try {
        engine.RunQuery();
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid Column Name :  gone"));
    }

    // With no row written, the end of the data finds the level's column missing; a balance of a column that is
    // no column of the IView.
    IViewFixture::IView &none = View(QStringLiteral("No rows"), QStringLiteral("select * from ITEM where ITEMID = 0"));
    none.AddColumn(QStringLiteral("code"), QStringLiteral("Character"), Items(none));
    none.AddBlock(QStringLiteral("code"), QString(), QString());
    fx.Save(none);
    // Limited to this IView by its number. Names are stored in lower case, hence 'no rows'. With
    // no data the missing column is found on another path than above, and the message differs.
    fx.Exec(QStringLiteral("UPDATE QUERYSUBTOTALS SET TotalColumn = 'gone' WHERE QueryMasterid = :m"),
            {{"m", fx.Rows(QStringLiteral("SELECT QueryMasterid FROM QUERYMASTER WHERE QueryName = 'no rows'")).value(0)}});
    EXPECT_EQ(failure(none), "Column   :goneNot Found");
    IViewFixture::IView &balance = View(QStringLiteral("Bad balance"));
    balance.AddColumn(QStringLiteral("amount"), QStringLiteral("Numeric"), Items(balance));
    TReportBlock &b = balance.AddBlock(QStringLiteral("amount"), QString(), QString());
    b.PrintBalance = QStringLiteral("True");
    b.OpeningCaption = QStringLiteral("Op");
    b.BalanceColumns = {QStringLiteral("amount")};
    b.OpeningExpressions = {QStringLiteral("1")};
    fx.Save(balance);
    // No column of the IView has this number, so the balance cannot be tied to a column when the
    // definition is used.
    fx.Exec(QStringLiteral("UPDATE QUERYBALANCEDEF SET QueryColsid = 4242"));
    EXPECT_EQ(failure(balance), "Querycolsid not found in QueryBalanceDef ");

    IViewFixture::IView &text = View(QStringLiteral("Text in a number"));
    text.Report.GrandTotal = QStringLiteral("True");
    // The text abc is no number and counts as 0. Its own total does not show, because the caption
    // Grand Total takes the first cell.
    text.AddColumn(QStringLiteral("code"), QStringLiteral("Numeric"), Items(text)).DisplayTotal = QStringLiteral("True");
    text.AddColumn(QStringLiteral("amount"), QStringLiteral("Numeric"), Items(text)).DisplayTotal = QStringLiteral("True");
    Run(text);
    EXPECT_EQ(Table(), (QStringList{"0|1 [v]", "Grand Total|1 [b][GT]"})) << "\"abc\" counts 0";
}

// ---- Cell style

TEST_P(FillTest, CellStyleFromTagsFontsAndMarks)
{
    Item(1, "A", "x", 1);
    Item(2, "A", "y", 2);
    IViewFixture::IView &v = View(QStringLiteral("Styled"));
    // Each column differs from the other in what it brings along: code is centred without a
    // colour, amount is right-aligned and blue. The style must join this with the tag of the row.
    v.AddColumn(QStringLiteral("code"), QStringLiteral("Character"), Items(v)).Alignment = QStringLiteral("c");
    TReportCol &amount = v.AddColumn(QStringLiteral("amount"), QStringLiteral("Numeric"), Items(v));
    amount.Alignment = QStringLiteral("r");
    amount.FontColor = QStringLiteral("clBlue");
    // Fills the NextQuery cell of the value rows, which the drill-down picture at the end of the
    // test depends on.
    v.AddColumn(QStringLiteral("NextQuery"), QStringLiteral("Character"), nullptr).Expression = QStringLiteral("{more}");
    Run(v);
    const QFont base = engine.GridFont;
    const QColor maroon(128, 0, 0), green(0, 128, 0);
    struct Case
    {
        const char *name, *tag;
        int col, row;
        bool bold, underline, italic;
        QColor text;
        Qt::Alignment align;
    } cases[] = {
        {"subtotal footer", "[b][u][T][ST]", 1, 1, true, true, false, maroon, Qt::AlignHCenter},
        {"grand total", "[b][GT]", 1, 1, true, false, false, green, Qt::AlignHCenter},
        {"[l] wins", "[b][l][st]", 2, 1, true, false, false, Qt::black, Qt::AlignRight},
        {"column colour", "[v]", 2, 2, false, false, false, Qt::blue, Qt::AlignRight},
        {"heading", "[b][l]", 2, 0, true, false, false, Qt::black, Qt::AlignHCenter},
    };
    for (const Case &c : cases) {
        // The tag is written into the grid before the style is asked for, because the style reads
        // it from the row. Rows 0, 1 and 2 are used again by later checks, so their tags are no
        // longer those of the fill.
        grid.SetTag(c.row, QString::fromLatin1(c.tag));
        // The fourth argument tells whether this is the current cell; it is false here so that the
        // inverted colours do not hide those of the tag.
        const TResultCellStyle s = ResultCellStyle(engine, c.col, c.row, false, base);
        EXPECT_EQ(s.Font.bold(), c.bold) << c.name;
        EXPECT_EQ(s.Font.underline(), c.underline) << c.name;
        EXPECT_EQ(s.Font.italic(), c.italic) << c.name;
        EXPECT_EQ(s.Text, c.text) << c.name;
        // The style also carries the vertical alignment, and the mask removes it before comparing.
        EXPECT_EQ(s.Alignment & Qt::AlignHorizontal_Mask, c.align) << c.name;
    }
    // The background depends on the row number: 1 is odd, 2 is even, and the heading row 0 has the
    // colour of the grid.
    EXPECT_EQ(ResultCellStyle(engine, 1, 1, false, base).Background, ResultOddRowColour);
    EXPECT_EQ(ResultCellStyle(engine, 1, 2, false, base).Background, ResultEvenRowColour);
    EXPECT_EQ(ResultCellStyle(engine, 1, 0, false, base).Background, ResultGridColour);
    const TResultCellStyle current = ResultCellStyle(engine, 1, 0, true, base);
    EXPECT_EQ(current.Text, QColor(Qt::white));
    EXPECT_EQ(current.Background, QColor(Qt::black)) << "the current cell, even in a heading row";

    // Cell fonts: a style text replaces the tag; name and size change that cell only.
    engine.OutputRow = 1;
    engine.SetCellFont(QStringLiteral("code"), QStringLiteral("[i]"));
    engine.OutputRow = 2;
    engine.SetCellFont(QStringLiteral("code"), QStringLiteral("fontname=Liberation Serif,fontsize=14"));
    // The tag asks for bold on purpose. The cell has a style text of its own, [i], so it must come
    // out italic and not bold.
    grid.SetTag(1, QStringLiteral("[b][v]"));
    const TResultCellStyle italic = ResultCellStyle(engine, 1, 1, false, base);
    EXPECT_TRUE(italic.Font.italic());
    EXPECT_FALSE(italic.Font.bold()) << "the style text stands for the tag";
    const TResultCellStyle named = ResultCellStyle(engine, 1, 2, false, base);
    EXPECT_EQ(named.Font.family(), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(named.Font.pointSize(), 14);
    // The neighbour in the same row keeps the size of the base font, so the setting belongs to one
    // cell and not to the row.
    EXPECT_EQ(ResultCellStyle(engine, 2, 2, false, base).Font.pointSize(), base.pointSize());

    // Pictures of the mark column.
    grid.SetMark(1, QStringLiteral("."));
    // Column 0 is the mark column. Row 1 carries the mark, while row 2 has none and shows the
    // drill-down picture for its filled NextQuery cell. The heading row gets no such picture.
    EXPECT_TRUE(ResultCellStyle(engine, 0, 1, false, base).MarkPicture);
    EXPECT_FALSE(ResultCellStyle(engine, 0, 2, false, base).MarkPicture);
    EXPECT_TRUE(ResultCellStyle(engine, 0, 2, false, base).DrillPicture);
    EXPECT_FALSE(ResultCellStyle(engine, 0, 0, false, base).DrillPicture);
}

TEST_P(FillTest, DesignerModeFill)
{
    Item(1, "A", "bi", 1);
    IViewFixture::IView &v = View(QStringLiteral("Designer"),
                                  QStringLiteral("select GRP, CODE AS FontColumn, AMOUNT from ITEM"));
    // The event runs for each value row in a normal fill. The variable stays empty if the fill
    // skips the script.
    v.Report.ExpressionSet = QStringLiteral("{beforeprintrow}\nfired := {yes}\n");
    v.AddColumn(QStringLiteral("grp"), QStringLiteral("Character"), Items(v));
    v.AddColumn(QStringLiteral("FontColumn"), QStringLiteral("Character"), Items(v));
    v.AddColumn(QStringLiteral("amount"), QStringLiteral("Numeric"), Items(v));
    // The opening balance gives the table a row that is not a value row. It is written in both
    // modes, but its [OP] tag is missing in designer mode, as are the style tags from FontColumn.
    TReportBlock &b = v.AddBlock(QStringLiteral("grp"), QString(), QString());
    b.PrintBalance = QStringLiteral("True");
    b.OpeningCaption = QStringLiteral("Op");
    b.BalanceColumns = {QStringLiteral("amount")};
    b.OpeningExpressions = {QStringLiteral("5")};
    struct Case
    {
        bool designer;
        QStringList rows;
        const char *fired;
    } cases[] = {
        {false, {"Op||5 [b][ST][OP]", "A|bi|1 [v][b][i]"}, "yes"},
        {true, {"Op||5 [b][ST]", "A|bi|1 [v]"}, ""},
    };
    for (const Case &c : cases) {
        // Both cases use the same IView, saved by the first Run. The mode is a setting of the
        // engine, so nothing in the stored definition differs between them.
        engine.DesignerMode = c.designer;
        // Set back to empty for each case, because the first one leaves "yes" in the evaluator.
        engine.Evaluator().RegisterVariable(QStringLiteral("fired"), u'c', QString());
        Current().TraceOn = true;
        trace.clear();
        Run(v);
        EXPECT_EQ(Table(), c.rows) << c.designer;
        EXPECT_EQ(engine.Evaluator().GetVariable(QStringLiteral("fired")), QString::fromLatin1(c.fired));
        // The two sides must agree: the normal fill has to leave trace lines, and the designer
        // fill must leave none although tracing is on.
        EXPECT_EQ(trace.isEmpty(), c.designer) << "no trace lines in designer mode" << Show(trace);
    }
}

} // namespace
