// Field-query templates on a real company: field values in braces, in lists and as parameters always reach the
// database as bound values, so a value never changes the statement and gives the rows its plain value gives.
#include "docstore/SqlTemplate.h"
#include "docstore/tests/DocTypeFixture.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"

#include <QHash>
#include <gtest/gtest.h>

// Runs field templates against a small NAMES table and compares the rows with known names or with
// a hand-written statement that binds the same value. An in-memory reader supplies the fields: a
// test sets them, looks at the expanded statement and its bound values, then binds the template to
// a query and reads the names back. The reader lives as long as the test, so a field keeps its
// last setting until it is set again. The expected lists depend on which quantity, date and name
// share a row. The printer sits in QString's own namespace, where gtest's lookup finds it for
// failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Values by field: a type and one text per row.
class MapValues : public ISqlValueReader
{
public:
    // Replaces the whole field, so setting it again without an id puts the id back to 0. Names are
    // lowered here and in each lookup, which makes them case-insensitive.
    void Set(const QString &name, QChar type, const QStringList &rows, double id = 0)
    {
        m_fields.insert(name.toLower(), {type, rows, id});
    }
    QChar FieldType(const QString &name) override { return m_fields.value(name.toLower()).type; }
    // Rows count from 1. A row outside the list falls back to the first text, and a field that is
    // unknown or has no rows gives an empty one.
    QString FieldValue(const QString &name, int row) override
    {
        const QStringList rows = m_fields.value(name.toLower()).rows;
        return row >= 1 && row <= rows.size() ? rows[row - 1] : rows.value(0);
    }
    // Drops empty rows, so a list can come out shorter than the field's row count, or empty.
    QStringList FieldValues(const QString &name) override
    {
        QStringList out;
        for (const QString &v : m_fields.value(name.toLower()).rows)
            if (!v.isEmpty())
                out << v;
        return out;
    }
    double FieldId(const QString &name, int) override { return m_fields.value(name.toLower()).id; }

private:
    struct Field
    {
        QChar type;
        QStringList rows;
        double id = 0;
    };
    QHash<QString, Field> m_fields;
};

// Each text holds something with a meaning in SQL or in a template: a quote, a brace, a parameter,
// a comment or a second statement. "plain" is the control. All eight are also stored as names, so
// a search for any of them must find a row.
const QStringList OddValues{QStringLiteral("O'Brien"),  QStringLiteral("a{b"),    QStringLiteral("c}d"),
                            QStringLiteral("(:f)"),     QStringLiteral("x -- y"), QStringLiteral("z'; delete from NAMES --"),
                            QStringLiteral("; delete from NAMES"), QStringLiteral("plain")};

class SqlTemplateTest : public ::testing::Test
{
protected:
    // Runs before each test and leaves 12 rows: ids 1 to 10 from the list of names, then 99 and
    // 98.
    void SetUp() override
    {
        fx.Exec(QStringLiteral("Create Table NAMES (NAMESid Double, name Text(50), qty Double, made Date, Constraint "
                               "QPKNAMESid Primary Key(NAMESid))"));
        const QStringList names = OddValues + QStringList{QStringLiteral("O'Brien & Co"), QStringLiteral("other")};
        // Ties each name to its id: row 2 is "a{b" with qty 20 and date 2026-01-02. Reordering the
        // names changes what the other tests expect.
        for (int id = 1; id <= names.size(); ++id)
            fx.Exec(QStringLiteral("insert into NAMES (NAMESid, name, qty, made) values (:i, :n, :q, :m)"),
                    {{"i", id}, {"n", names[id - 1]}, {"q", id * 10},
                     {"m", QStringLiteral("2026-01-%1").arg(id, 2, 10, QChar(u'0'))}});
        // The row that unreadable or empty numbers and dates lead to: they bind as 0 and
        // 1900-01-01, so finding "zero" proves the fallback.
        fx.Exec(QStringLiteral("insert into NAMES (NAMESid, name, qty, made) values (99, 'zero', 0, '1900-01-01')"));
        // Has an empty name for the empty-list case, and a qty that is reached by the text
        // "1,234.5".
        fx.Exec(QStringLiteral("insert into NAMES (NAMESid, name, qty, made) values (98, '', 1234.5, NULL)"));
    }
    QStringList Names(TQuery &q)
    {
        QStringList out;
        for (q.First(); !q.Eof(); q.Next())
            out << q.FieldByName(QStringLiteral("name")).AsString();
        return out;
    }
    // The reference side: runs the statement with its parameters bound directly, without any
    // template expansion.
    QStringList Plain(const QString &sql, const QVariantMap &params)
    {
        QStringList out;
        for (const QVariantMap &r : fx.Rows(sql, params))
            out << r.value(QStringLiteral("name")).toString();
        return out;
    }
    // Reads the rows without opening the query itself, because binding the template also opens it.
    QStringList Run(const QString &templ, int row = 1)
    {
        TQuery q(nullptr, fx.DatabaseName);
        BindQueryParams(q, templ, values, row);
        return Names(q);
    }

    DocTypeFixture fx;
    MapValues values;
};

TEST_F(SqlTemplateTest, EveryValueGivesTheRowsOfItsPlainValueAndNeverChangesTheStatement)
{
    struct Form
    {
        const char *templ;
        const char *plain;
        // Turns the field value into what the plain statement must bind. Only the "like" form
        // changes it, adding the percent signs that its template has around the field.
        QString (*param)(const QString &);
    } forms[] = {
        {"select name from NAMES where name = '{f}' order by name", "select name from NAMES where name = :v order by name",
         [](const QString &v) { return v; }},
        {"select name from NAMES where name = {f} order by name", "select name from NAMES where name = :v order by name",
         [](const QString &v) { return v; }},
        {"select name from NAMES where name like '%{f}%' order by name",
         "select name from NAMES where name like :v order by name", [](const QString &v) { return u'%' + v + u'%'; }},
        {"select name from NAMES where name in (:f) order by name", "select name from NAMES where name = :v order by name",
         [](const QString &v) { return v; }},
        {"select name from NAMES where name = :f order by name", "select name from NAMES where name = :v order by name",
         [](const QString &v) { return v; }},
    };
    for (const Form &form : forms) {
        // The first value's statement is the reference for the other seven. It starts afresh for
        // each form, as the forms expand differently.
        QString firstSql;
        for (const QString &v : OddValues) {
            SCOPED_TRACE((QString::fromLatin1(form.templ) + " with " + v).toStdString());
            values.Set(QStringLiteral("f"), u'c', {v});
            const TExpandedSql x = SqlTemplate::Expand(QString::fromLatin1(form.templ), values, 1);
            if (firstSql.isEmpty())
                firstSql = x.Sql;
            EXPECT_EQ(x.Sql, firstSql) << "the value changed the statement";
            const QStringList rows = Run(QString::fromLatin1(form.templ));
            EXPECT_EQ(rows, Plain(QString::fromLatin1(form.plain), {{"v", form.param(v)}}));
            // Without this, two empty results would pass as equal.
            EXPECT_FALSE(rows.isEmpty());
            // A delete carried inside a value would lower this count.
            EXPECT_EQ(fx.Count(QStringLiteral("NAMES")), 12);
        }
    }
    // A literal with text around two fields keeps its parts.
    values.Set(QStringLiteral("a"), u'c', {QStringLiteral("O'")});
    // The pieces O', Br and ien join to O'Brien. The fields become bound parameters joined to the
    // fixed text, while a literal with no field keeps its doubled quote as written.
    values.Set(QStringLiteral("b"), u'c', {QStringLiteral("ien")});
    EXPECT_EQ(Run(QStringLiteral("select name from NAMES where name = '{a}Br{b}'")), QStringList{"O'Brien"});
    EXPECT_EQ(SqlTemplate::Expand(QStringLiteral("x = '{a}Br{b}' and y = 'it''s'"), values, 1).Sql,
              "x = (:sqlt__1 || 'Br' || :sqlt__2) and y = 'it''s'");
}

TEST_F(SqlTemplateTest, ListsBindOneValuePerFilledRow)
{
    // The empty second row must leave no gap: three parameters, numbered 1 to 3, in row order.
    values.Set(QStringLiteral("f"), u'c', {QStringLiteral("O'Brien"), QString(), QStringLiteral("a{b"), QStringLiteral("plain")});
    const TExpandedSql x = SqlTemplate::Expand(QStringLiteral("select name from NAMES where name in (:f)"), values, 1);
    EXPECT_EQ(x.Sql, "select name from NAMES where name in (:sqlt__1, :sqlt__2, :sqlt__3)");
    EXPECT_EQ(x.ParamValues, (QVariantList{QStringLiteral("O'Brien"), QStringLiteral("a{b"), QStringLiteral("plain")}));
    // "a{b" comes before "O'Brien" only when the sort ignores case; by character code the capital
    // O would be first.
    EXPECT_EQ(Run(QStringLiteral("select name from NAMES where name in (:f) order by name")),
              (QStringList{"a{b", "O'Brien", "plain"}));

    // No filled row: one empty text, as "('')" gave.
    values.Set(QStringLiteral("f"), u'c', {QString(), QString()});
    const TExpandedSql none = SqlTemplate::Expand(QStringLiteral("select name from NAMES where name in (:f)"), values, 1);
    EXPECT_EQ(none.Sql, "select name from NAMES where name in (:sqlt__1)");
    EXPECT_EQ(none.ParamValues, QVariantList{QString()});
    EXPECT_EQ(Run(QStringLiteral("select name from NAMES where name in (:f)")),
              Plain(QStringLiteral("select name from NAMES where name in ('')"), {}));

    // Numbers in a list are numbers; "(:x + 1)" is a parameter in parentheses, no list.
    values.Set(QStringLiteral("q"), u'n', {QStringLiteral("10"), QStringLiteral("1,234.5")});
    // 10 finds O'Brien, and "1,234.5", read without its comma, finds row 98, whose empty name
    // sorts first.
    EXPECT_EQ(Run(QStringLiteral("select name from NAMES where qty in (:q) order by name")), (QStringList{"", "O'Brien"}));
    EXPECT_EQ(SqlTemplate::Expand(QStringLiteral("where qty = (:q + 1)"), values, 1).Sql, "where qty = (:q + 1)");
}

// A table or column name cannot be a bound parameter, so here the value becomes part of the
// statement's text and must be a plain name or be refused.
TEST_F(SqlTemplateTest, NamePositionsTakeOnlyNames)
{
    values.Set(QStringLiteral("t"), u'c', {QStringLiteral("NAMES")});
    values.Set(QStringLiteral("part"), u'c', {QStringLiteral("MES")});
    values.Set(QStringLiteral("col"), u'c', {QStringLiteral("qty")});
    EXPECT_EQ(Run(QStringLiteral("select name from {t} where qty = 20")), QStringList{"a{b"});
    // The field may complete a name begun in the template: NA and MES give NAMES.
    EXPECT_EQ(Run(QStringLiteral("select name from NA{part} where qty = 20")), QStringList{"a{b"});
    EXPECT_EQ(Run(QStringLiteral("select name from [{t}] where [{col}] = 30")), QStringList{"c}d"});
    // The order shows that qty was used as a column: 30, 20, 10, 0. Sorting by a bound text would
    // treat all rows alike.
    EXPECT_EQ(Run(QStringLiteral("select name from NAMES where qty < 40 order by {col} desc")),
              (QStringList{"c}d", "a{b", "O'Brien", "zero"}));
    EXPECT_EQ(Run(QStringLiteral("select a.name from NAMES a where a.{col} = 10")), QStringList{"O'Brien"});

    const QString bad[] = {QStringLiteral("NAMES where 1=1 --"), QStringLiteral("NAMES; delete from NAMES"),
                           QStringLiteral("x\"y"), QString()};
    for (const QString &v : bad) {
        values.Set(QStringLiteral("t"), u'c', {v});
        // Every bad value meets every position. Brackets do not make extra text acceptable, and an
        // empty value is refused even after "x", where a name would remain.
        for (const char *templ : {"select name from {t}", "select name from [{t}]", "select name from x{t}",
                                  "select name from NAMES order by {t}"}) {
            TQuery q(nullptr, fx.DatabaseName);
            try {
                BindQueryParams(q, QString::fromLatin1(templ), values, 1);
                // Reached only when nothing was thrown. An exception of another type is not caught
                // here and fails the test as well.
                ADD_FAILURE() << templ << " took " << v.toStdString();
            } catch (const EDatabaseError &e) {
                EXPECT_EQ(e.Message(), "Invalid SQL");
            }
            EXPECT_FALSE(q.Active());
        }
    }
    EXPECT_EQ(fx.Count(QStringLiteral("NAMES")), 12);
}

TEST_F(SqlTemplateTest, BrokenTemplatesAreRefusedBeforeAnythingRuns)
{
    values.Set(QStringLiteral("f"), u'c', {QStringLiteral("x")});
    // In turn: a brace left open, one left open inside a literal, an unclosed literal, a closing
    // brace alone, an unclosed bracket and an unclosed comment.
    for (const char *templ : {"select name from NAMES where name = {f", "select name from NAMES where name = '{f'",
                              "select name from NAMES where name = 'x", "select } from NAMES",
                              "select name from [NAMES where 1", "select name /* {f}"}) {
        TQuery q(nullptr, fx.DatabaseName);
        // Gives the query a statement to lose, so the check after the refusal can tell that it was
        // left untouched.
        q.SetSQL(QStringLiteral("select 1"));
        try {
            BindQueryParams(q, QString::fromLatin1(templ), values, 1);
            ADD_FAILURE() << templ << " ran";
        } catch (const EDatabaseError &e) {
            EXPECT_EQ(e.Message(), "Invalid SQL") << templ;
        }
        EXPECT_EQ(q.SQL(), "select 1") << "the query keeps its statement";
        EXPECT_FALSE(q.Active());
    }
    // Braces in comments and names of the dialect stay as written.
    EXPECT_EQ(SqlTemplate::Expand(QStringLiteral("select 1 -- {f\n"), values, 1).Sql, "select 1 -- {f\n");
}

// Each case is a template, the field's type and text, and the names expected. The date is read day
// first, so 02/01/2026 is 2 January, the date of row 2.
TEST_F(SqlTemplateTest, ParametersBindByTheirFieldsTypesAndReopenOnlyOnAChange)
{
    struct Case
    {
        const char *templ;
        QChar type;
        const char *value;
        QStringList rows;
    } cases[] = {
        {"select name from NAMES where qty = {q}", u'n', "1,234.5", {""}},
        {"select name from NAMES where qty = {q}", u'n', "", {"zero"}},
        {"select name from NAMES where qty = {q}", u'n', "abc", {"zero"}},
        {"select name from NAMES where qty = :q", u'n', "abc", {"zero"}},
        {"select name from NAMES where qty = :q", u'n', "20", {"a{b"}},
        {"select name from NAMES where made = :q", u'd', "02/01/2026", {"a{b"}},
        {"select name from NAMES where made = {q}", u'd', "not a date", {"zero"}},
        {"select name from NAMES where made = :q", u'd', "", {"zero"}},
        {"select name from NAMES where name = '{q}'", u'n', "", {}}, // a number inside a literal is its text "0"
    };
    for (const Case &c : cases) {
        values.Set(QStringLiteral("q"), c.type, {QString::fromLatin1(c.value)});
        EXPECT_EQ(Run(QString::fromLatin1(c.templ)), c.rows) << c.templ << " with " << c.value;
    }
    // Uses the field as the last case left it, a number with empty text, so that case must stay
    // last.
    EXPECT_EQ(SqlTemplate::Expand(QStringLiteral("name = '{q}'"), values, 1).ParamValues, QVariantList{"0"});

    // An unchanged value keeps the open rows; a changed one reopens; "id__" binds the field's key id.
    TQuery q(nullptr, fx.DatabaseName);
    // The binding calls below pass no template, so they work on the statement set here.
    q.SetSQL(QStringLiteral("select name from NAMES where NAMESid = :id__party or qty = :q"));
    // The id 3 finds "c}d" although the field's own text is "Acme"; qty 20 adds "a{b".
    values.Set(QStringLiteral("party"), u'c', {QStringLiteral("Acme")}, 3);
    values.Set(QStringLiteral("q"), u'n', {QStringLiteral("20")});
    EXPECT_TRUE(BindQueryParams(q, QString(), values, 1));
    EXPECT_EQ(Names(q), (QStringList{"a{b", "c}d"}));
    QStringList trace;
    // False means that nothing was reopened. The trace lines are still delivered.
    EXPECT_FALSE(BindQueryParams(q, QString(), values, 1, [&](const QString &l) { trace << l; }));
    EXPECT_EQ(trace.first(), "#startcache#");
    EXPECT_EQ(trace.last(), "#clearcache#");
    EXPECT_TRUE(trace.contains("# 5#id__party = 3 As float"));
    // Both halves of the condition now match row 3, so one name is left.
    values.Set(QStringLiteral("q"), u'n', {QStringLiteral("30")});
    EXPECT_TRUE(BindQueryParams(q, QString(), values, 1));
    EXPECT_EQ(Names(q), QStringList{"c}d"});
}

} // namespace
