// Row filters: condition lines turned into the expression text, the values refused, and the named filters kept in
// QUERYEXPRESSIONS, over a real IView (party text, amount number, dt date).
#include "QueryFixture.h"

#include "platform/Exception.h"
#include "query/KorvexFilters.h"

namespace {

// Checks how condition lines become expression text, which values are refused and how named
// filters are stored and read back. SetUp saves and runs a query over four rows and registers the
// heading of each column. A test then builds a TKorvexFilters over that same engine, feeds it
// lines made by Line, and compares exact text, spaces included. Only the parsing of the column
// list is tested without such an object.
class FilterLinesTest : public QueryTest
{
protected:
    void SetUp() override
    {
        // The base goes first, as the steps below already use its fx and engine.
        QueryTest::SetUp();
        fx.Exec(QStringLiteral("CREATE TABLE T (ID Double PRIMARY KEY, PARTY Text(10), AMOUNT Double, DT Date)"));
        // ABC appears twice and row 4 has an empty party, so the value choices can show that
        // repeats and blanks add no entries. The amounts come out as 100, 200, 300 and 400, and
        // every DT is NULL.
        for (const auto &[id, party] : {std::pair{1, "ABC"}, {2, "XYZ"}, {3, "ABC"}, {4, ""}})
            fx.Exec(QStringLiteral("INSERT INTO T VALUES (:i, :p, :a, NULL)"),
                    {{"i", id}, {"p", QString::fromLatin1(party)}, {"a", id * 100}});
        IViewFixture::IView &v = fx.NewIView(QStringLiteral("Filtered"));
        // The order by fixes the row order, which the expected list of amount choices depends on.
        TSQL &s = v.AddSql(QStringLiteral("T"), QStringLiteral("select * from T order by ID"));
        v.AddColumn(QStringLiteral("party"), QStringLiteral("Character"), &s);
        v.AddColumn(QStringLiteral("amount"), QStringLiteral("Numeric"), &s);
        v.AddColumn(QStringLiteral("dt"), QStringLiteral("Date/Time"), &s);
        fx.Save(v);
        engine.SetQueryName(QStringLiteral("Filtered"));
        engine.RunQuery();
        // Each pair is column name, "~", heading. The date column dt has the heading "Date", so a
        // test can see a heading being turned into its column. The spelling given here is the one
        // that reaches the expression: "Amount" with a capital, "party" without.
        engine.Evaluator().RegisterVariable(QStringLiteral("filtercolumns"), u'c',
                                            QStringLiteral("Amount~Amount,party~Party,dt~Date"));
    }
    // The values fill TFilterLine by position, so the order here must stay that of its members:
    // heading, operator, first value, second value, join. Left-out arguments become empty texts,
    // which is how an unset second value or join is written.
    static TFilterLine Line(const char *heading, const char *op, const char *one, const char *two = "",
                            const char *join = "")
    {
        return {QString::fromLatin1(heading), QString::fromLatin1(op), QString::fromLatin1(one),
                QString::fromLatin1(two), QString::fromLatin1(join)};
    }
};

TEST_F(FilterLinesTest, FilterColumnsAreReadAsPairs)
{
    // An empty piece still counts as a pair. After the last "," of "a~A,b~B," comes a piece
    // without "~", so it keeps the name b and gets an empty heading. An empty text gives one pair
    // with both sides empty.
    const struct
    {
        QString text;
        QStringList pairs;
    } cases[] = {
        {QStringLiteral("a~A,b~B"), {"a=A", "b=B"}},
        {QStringLiteral("a~A,b~B,"), {"a=A", "b=B", "b="}},       // a trailing "," yields one more pair
        {QStringLiteral("a~A,Second"), {"a=A", "a=Second"}},       // no "~": the name of the pair before
        {QString(), {"="}},
    };
    for (const auto &c : cases) {
        QStringList pairs;
        for (const TFilterColumn &f : ReadFilterColumns(c.text))
            pairs << f.ColumnName + u'=' + f.Heading;
        EXPECT_EQ(pairs, c.pairs) << c.text.toStdString();
    }
}

TEST_F(FilterLinesTest, EachLineGivesItsTextByOperatorAndColumnType)
{
    TKorvexFilters filters(engine);
    // Two forms depend on the operator as well as on the column type. A negative number in a plain
    // comparison is written (0-5), but Between takes it in braces as {-1000}. A date is wrapped in
    // CTOD for the ordering operators, while "=" and Between pass its text in braces.
    const struct
    {
        TFilterLine line;
        const char *text;
    } cases[] = {
        {Line("Amount", ">=", "500"), "( Amount > 500 | Amount = 500 )"},
        {Line("Party", ">=", "ABC"), "( party > {ABC} | party = {ABC} )"},
        {Line("amount", "<=", "7.5"), "( Amount < 7.5 | Amount = 7.5 )"},   // the heading found in any case
        {Line("Party", "<=", "M"), "( party < {M} | party = {M} )"},
        {Line("Amount", "<>", "3"), "( Amount # 3 )"},
        {Line("Party", "<>", "ABC"), "( party # {ABC} )"},
        {Line("Amount", "=", "10"), "( Amount= 10 )"},
        {Line("Party", "<", "B"), "( party<{B} )"},
        {Line("Amount", "Exactly Equal", "10"), "( Amount= 10 )"},
        {Line("Party", "Exactly Equal", "ABC"), "( party={ABC} )"},
        {Line("Amount", "between", "1", "9"), "(Between( {Amount},{1},{9}) = {T})"},
        {Line("Date", "Between", "01/01/2026", "31/01/2026"), "(Between( {dt},{01/01/2026},{31/01/2026}) = {T})"},
        {Line("Party", "Containing", "b c"), "( CONTAINING( {party},{b c}) ={T} )"},
        // Signs as differences from 0, digit groups dropped, ordered dates as days.
        {Line("Amount", "<=", "-5"), "( Amount < (0-5) | Amount = (0-5) )"},
        {Line("Amount", "=", " 1,234.50 "), "( Amount= 1234.50 )"},
        {Line("Amount", "Between", "-1,000", "+5"), "(Between( {Amount},{-1000},{+5}) = {T})"},
        {Line("Date", ">=", "01/01/2026"), "( dt > CTOD({01/01/2026}) | dt = CTOD({01/01/2026}) )"},
        {Line("Date", "<", "1/1/2026"), "( dt< CTOD({1/1/2026}) )"},
        {Line("Date", "=", "01/01/2026"), "( dt={01/01/2026} )"},
    };
    // Each case is a list of a single line, so the index asked for is 0.
    for (const auto &c : cases)
        EXPECT_EQ(filters.LineExpression({c.line}, 0), QString::fromLatin1(c.text))
            << c.line.Heading.toStdString() << " " << c.line.Operator.toStdString();
}

TEST_F(FilterLinesTest, CompleteLinesAreJoinedInsideTheIIF)
{
    TKorvexFilters filters(engine);
    // The join stands on the line before the gap it fills, and its case does not matter: "and"
    // gives "&" and "OR" gives "|". In the second case the first line has no join at all and is
    // still followed by "|".
    const struct
    {
        QList<TFilterLine> lines;
        const char *text;
    } cases[] = {
        {{Line("Amount", ">", "1", "", "and"), Line("Party", "=", "ABC")},
         " IIF( ( Amount> 1 ) & ( party={ABC} ),{T},{F})"},
        {{Line("Amount", ">", "1"), Line("Party", "=", "ABC", "", "OR"), Line("Party", "=", "XYZ")},
         " IIF( ( Amount> 1 ) | ( party={ABC} ) | ( party={XYZ} ),{T},{F})"},
        // Between without Value Two is not complete: it is left out, and the line before joins nothing.
        {{Line("Amount", ">", "1", "", "AND"), Line("Amount", "Between", "5")}, " IIF( ( Amount> 1 ) & ,{T},{F})"},
        {{Line("", "=", "x")}, " IIF( ,{T},{F})"},
        {{}, " IIF( ,{T},{F})"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(filters.Expression(c.lines), QString::fromLatin1(c.text));
}

TEST_F(FilterLinesTest, ValuesThatCouldChangeTheExpressionAreRefused)
{
    TKorvexFilters filters(engine);
    // What is refused depends on the column. A number must be a whole valid number once its commas
    // are gone, so "5x" and a lone "-" fail. Text may hold nearly anything but a brace, which
    // would end the {…} around it early. A date compared by order must exist, so 31/02/2026 fails.
    const struct
    {
        TFilterLine line;
        const char *refused;
    } cases[] = {
        {Line("Amount", ">", "5x"), "5x"},
        {Line("Amount", "=", "1 | 1 = 1"), "1 | 1 = 1"},
        {Line("Amount", "Between", "1", "9)"), "9)"},
        {Line("Party", "=", "a}b"), "a}b"},
        {Line("Party", "Containing", "{x"), "{x"},
        {Line("Date", "Between", "01/01/2026", "}"), "}"},
        {Line("Date", ">", "31/02/2026"), "31/02/2026"},
        {Line("Date", "<=", "01/01/2026}) | {T"), "01/01/2026}) | {T"},
        {Line("Amount", "<", "1,2x"), "1,2x"},
        {Line("Amount", "<", "-"), "-"},
    };
    for (const auto &c : cases) {
        try {
            filters.Expression({c.line});
            // Reached only when no exception was thrown, so a value that slips through fails the
            // test by name.
            ADD_FAILURE() << "accepted " << c.refused;
        } catch (const Exception &e) {
            // The message repeats the value as typed: "1,2x" keeps the comma that a valid number
            // would lose.
            EXPECT_EQ(e.Message(), QStringLiteral("Invalid value: ") + QString::fromLatin1(c.refused));
        }
    }
}

TEST_F(FilterLinesTest, ValueChoicesAreTheColumnsDistinctTextsAfterABlank)
{
    TKorvexFilters filters(engine);
    // Four rows give two parties: the second ABC and the empty party of row 4 add nothing after
    // the leading blank.
    EXPECT_EQ(filters.ValueChoices(QStringLiteral("party")), (QStringList{" ", "ABC", "XYZ"}));
    EXPECT_EQ(filters.ValueChoices(QStringLiteral("AMOUNT")), (QStringList{" ", "100", "200", "300", "400"}));
    // An unknown or empty column name gives a list with nothing in it, not even the leading blank.
    EXPECT_TRUE(filters.ValueChoices(QStringLiteral("nothere")).isEmpty());
    EXPECT_TRUE(filters.ValueChoices(QString()).isEmpty());
}

TEST_F(FilterLinesTest, ASaveReplacesTheNamesRowsInIdOrder)
{
    TKorvexFilters filters(engine);
    const QString name = QStringLiteral("Bob's \"big\" ones");      // quotes are bound, not spliced
    // None of these three lines may survive the second save under the same name. The value AB'C
    // puts a quote into a value as well as into the name.
    filters.SaveLines(name, {Line("Amount", ">", "1", "", "AND"), Line("Party", "=", "AB'C"), Line("", "=", "x")});
    filters.SaveLines(QStringLiteral("other"), {Line("Party", "=", "XYZ")});
    filters.SaveLines(name, {Line("Party", "Containing", "B", "", "OR"), Line("Amount", "<", "9"),
                             Line("Date", ">", "01/01/2026")});
    // The first name stays in front although its rows are now newer than those of "other", so the
    // names do not follow the record ids.
    EXPECT_EQ(filters.ExpressionNames(), (QStringList{name, "other"}));
    const QList<TFilterLine> lines = filters.LoadLines(name);
    // Each line is flattened to five fields with "|" between them, so an unset value or join shows
    // as an empty field.
    QStringList loaded;
    for (const TFilterLine &l : lines)
        loaded << (QStringList{l.Heading, l.Operator, l.ValueOne, l.ValueTwo, l.Join}).join(u'|');
    EXPECT_EQ(loaded, (QStringList{"Party|Containing|B||OR", "Amount|<|9||", "Date|>|01/01/2026||"}));
    // Reads the table itself, since LoadLines gives headings back. The line entered under "Date"
    // must be stored as dt.
    EXPECT_EQ(fx.Rows(QStringLiteral("SELECT COLNAME, EXPRESSION FROM QUERYEXPRESSIONS WHERE EXPRESSIONNAME = :n "
                                     "ORDER BY QUERYEXPRESSIONSID"),
                      {{"n", name}}),
              (QStringList{"party|NULL", "Amount|NULL", "dt|NULL"}))
        << "the column names stored, line rows with an empty expression";
    // Ids are permanent record ids, so a later save's rows come after in number order, never repeat.
    const QStringList ids = fx.Rows(QStringLiteral("SELECT QUERYEXPRESSIONSID FROM QUERYEXPRESSIONS ORDER BY QUERYEXPRESSIONSID"));
    // Three rows from the last save of the first name plus one for "other". A count of seven would
    // mean that the first save's rows were still there.
    EXPECT_EQ(ids.size(), 4);
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 4);

    // The free expression takes the place of the line stored under "other", so the name still has
    // one row afterwards.
    filters.SaveFreeExpression(QStringLiteral("other"), QStringLiteral("amount > 100"));
    EXPECT_EQ(filters.LoadFreeExpression(QStringLiteral("other")), QStringLiteral("amount > 100"));
    EXPECT_EQ(fx.Rows(QStringLiteral("SELECT COUNT(*) FROM QUERYEXPRESSIONS WHERE EXPRESSIONNAME = 'other'")),
              QStringList{"1"});

    // A column that "filtercolumns" no longer lists loads with an empty heading, and is no complete line.
    engine.Evaluator().RegisterVariable(QStringLiteral("filtercolumns"), u'c', QStringLiteral("party~Party"));
    // A new object is built after the variable has changed, so that it works from the shorter
    // column list.
    TKorvexFilters later(engine);
    const QList<TFilterLine> again = later.LoadLines(name);
    // Stops the test here if the count is wrong, because again[1] is read next. The Amount line
    // keeps its place in the list even though its heading is gone.
    ASSERT_EQ(again.size(), 3);
    EXPECT_EQ(again[1].Heading, QString());
    EXPECT_FALSE(TKorvexFilters::LineComplete(again[1]));
}

} // namespace
