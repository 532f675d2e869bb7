// The user's filter expression over loaded rows: which rows pass, and the errors it reports.
#include "platform/Exception.h"
#include "platform/FilterExpression.h"

#include <gtest/gtest.h>

namespace {

// The expression names columns and the rows hold only values, so this order must match the values
// in each row below: MODNO, for example, is index 2. The tests here parse an expression, bind it
// to these names and try it on the rows. The lower-case name and the one with a blank are there to
// test name matching and brackets.
const QStringList kColumns{QStringLiteral("FIELDNAME"), QStringLiteral("OLDVALUE"), QStringLiteral("MODNO"),
                           QStringLiteral("delflag"), QStringLiteral("Row No")};

// Rows as a history query returns them: texts, doubles, integers and NULLs.
const QVector<QVector<QVariant>> kRows{
    {QStringLiteral("ItemName"), QStringLiteral("Bolt"), 1.0, QStringLiteral("f"), 1},
    {QStringLiteral("ITEMCODE"), QStringLiteral("B-01"), 2.0, QStringLiteral("T"), 2},
    {QStringLiteral("qty"), QStringLiteral("12.5"), 3.0, QVariant(), 3},
    {QStringLiteral("Rate"), QVariant(), 3.0, QStringLiteral("t"), 10},
    {QStringLiteral("it's"), QStringLiteral("x"), 2.5, QStringLiteral("f"), 4},
};

// The 1-based numbers of the rows that pass.
QString passing(const QString &text, bool caseInsensitive)
{
    // The order matters: the constructor parses the text and throws if it is wrong, Bind() turns
    // names into column positions, and only then can rows be matched.
    FilterExpression f(text);
    f.Bind(kColumns);
    QStringList out;
    for (int i = 0; i < kRows.size(); ++i)
        if (f.Matches(kRows[i], caseInsensitive))
            out << QString::number(i + 1);
    // No passing row gives an empty text, which is what the cases with empty rows expect.
    return out.join(u',');
}

// Each case states the rows that pass, counted from 1, and the rule it stands for.
TEST(FilterExpressionTest, SelectsRows)
{
    // Two cases by hand. OLDVALUE > 1 keeps only row 3, as "12.5" is the one text that reads as a
    // number. The nested NOT drops rows 1, 3 and 4 by their MODNO and row 2 by its ITEMCODE, which
    // leaves 5.
    struct Case
    {
        const char *text;
        bool caseInsensitive;
        const char *rows;
        const char *why;
    } cases[] = {
        {"", false, "1,2,3,4,5", "an empty expression keeps every row"},
        {"   ", false, "1,2,3,4,5", "blanks are empty too"},
        {"fieldname = 'ItemName'", false, "1", "field names without regard to case"},
        {"FIELDNAME='itemname'", false, "", "texts compare with case unless asked"},
        {"FIELDNAME='itemname'", true, "1", "case-insensitive when asked"},
        {"FIELDNAME = 'Item*'", false, "1", "a trailing star matches a prefix"},
        {"FIELDNAME = 'item*'", true, "1,2", "a prefix without regard to case"},
        {"FIELDNAME <> 'item*'", true, "3,4,5", "not a prefix"},
        {"FIELDNAME < 'ItemName*'", false, "1,2", "the star is plain text for orderings"},
        {"MODNO = 3", false, "3,4", "a number against a double column"},
        {"[Row No] >= 4", false, "4,5", "a bracketed name with a blank; integer column"},
        {"OLDVALUE = 12.5", false, "3", "a number against a numeric text"},
        {"OLDVALUE > 1", false, "3", "texts that are no number never compare with a number"},
        {"OLDVALUE <> 12.5", false, "1,2,4,5", "but they are unequal to it, and so is NULL"},
        {"OLDVALUE = ''", false, "4", "NULL reads as an empty text"},
        {"MODNO = 2.5 or MODNO < 2", false, "1,5", "OR"},
        {"modno >= 2 AND delflag = 't'", true, "2,4", "AND with a case-insensitive flag"},
        {"NOT delflag = 't'", true, "1,3,5", "NOT"},
        {"not (MODNO = 3 or MODNO = 1) and not FIELDNAME = 'ITEMCODE'", false, "5", "parentheses and nested NOT"},
        {"MODNO = 1 OR MODNO = 2 AND DELFLAG = 'f'", false, "1", "AND binds closer than OR"},
        {"(MODNO = 1 OR MODNO = 2) AND DELFLAG = 'f'", false, "1", "parentheses override"},
        {"FIELDNAME = 'it''s'", false, "5", "a doubled quote inside a text"},
        {"FIELDNAME = \"it's\"", false, "5", "double quotes delimit a text too"},
        {"MODNO > -1 AND MODNO != 1 AND MODNO < 2.75", false, "2,5", "signed numbers and !="},
        {"MODNO < .9 OR MODNO = +3", false, "3,4", "a leading point or plus sign"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(passing(QString::fromUtf8(c.text), c.caseInsensitive), QString::fromLatin1(c.rows))
            << c.text << " -- " << c.why;
    }
}

// The message is what the user sees, so it is compared whole, with its position.
TEST(FilterExpressionTest, RefusesBadTextWithItsPosition)
{
    // Positions count from 1 and point at the start of the offending piece: in the first case the
    // opening quote is character 13. When something is missing at the end, the position is one
    // past the text, as with the 13 characters of "MODNO = 1 AND" and position 14.
    struct Case
    {
        const char *text;
        const char *message;
    } cases[] = {
        {"FIELDNAME = 'Bolt", "Filter expression: the text has no closing quote at position 13"},
        {"FIELDNAME 'Bolt'", "Filter expression: a comparison (=, <>, <, <=, >, >=) expected after FIELDNAME at position 11"},
        {"FIELDNAME = Bolt", "Filter expression: a quoted text or a number expected after FIELDNAME = at position 13"},
        {"(MODNO = 1", "Filter expression: \")\" expected at position 11"},
        {"MODNO = 1 MODNO = 2", "Filter expression: unexpected \"MODNO\" at position 11"},
        {"MODNO = 1 AND", "Filter expression: a field name expected at position 14"},
        {"= 1", "Filter expression: a field name expected at position 1"},
        {"MODNO = 1; drop table x", "Filter expression: unexpected \";\" at position 10"},
        {"[MODNO = 1", "Filter expression: the field name has no closing \"]\" at position 1"},
        {"MODNO = 12abc", "Filter expression: \"12a\" is not a number at position 9"},
        {"MODNO ! 1", "Filter expression: unexpected \"!\" at position 7"},
    };
    for (const Case &c : cases) {
        try {
            // Bad text is refused by the constructor alone, before any columns are bound.
            FilterExpression f(QString::fromLatin1(c.text));
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.message)) << c.text;
        }
    }
}

TEST(FilterExpressionTest, BindNamesAnUnknownFieldAndCopiesKeepTheirOwnColumns)
{
    FilterExpression f(QStringLiteral("modno = 3 or [No Such] = 'x' or MODNO = 1"));
    // Each field is listed once, in its first spelling and without brackets: the later MODNO is
    // the same field as modno.
    EXPECT_EQ(f.FieldNames(), (QStringList{QStringLiteral("modno"), QStringLiteral("No Such")}));
    try {
        f.Bind(kColumns);
        ADD_FAILURE() << "an unknown field was bound";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Filter expression: field No Such not found"));
    }

    FilterExpression g(QStringLiteral("MODNO = 3"));
    g.Bind(kColumns);
    // The copy is taken after binding and then bound to other columns, which must leave the
    // original's binding alone.
    FilterExpression h = g;
    h.Bind({QStringLiteral("X"), QStringLiteral("MODNO")});
    EXPECT_TRUE(g.Matches(kRows[2]));
    // For h, MODNO is now index 1, where this row holds "12.5"; g still reads index 2, which holds
    // 3.
    EXPECT_FALSE(h.Matches(kRows[2]));
    EXPECT_TRUE(h.Matches(QVector<QVariant>{QVariant(), 3}));
    // Matches() also takes a function from column position to value, and the text "3" equals the
    // number 3 here as it does in a row.
    EXPECT_TRUE(h.Matches([](int c) { return c == 1 ? QVariant(QStringLiteral("3")) : QVariant(); }));

    FilterExpression unbound(QStringLiteral("MODNO = 3"));
    // Without Bind() there are no positions to read from, so matching is an error rather than a
    // row that fails.
    EXPECT_THROW(unbound.Matches(kRows[0]), Exception);
}

} // namespace
