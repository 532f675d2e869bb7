// The IView SQL component on a real company: its parameters and dynamic parts, the test open with test values and
// the designer's values, what a test leaves in the company (nothing), the output field types, the tree flag and the
// change-only text.
#include "reportdesign/tests/SQLComponentFixture.h"

#include "platform/Exception.h"
#include "platform/SchemaCatalogue.h"

TEST_F(SQLComponentTest, ParametersAreTheQueryParametersAndTheBracedNames)
{
    const struct
    {
        const char *text;
        QStringList parameters;
        const char *list;
        bool found;
    } cases[] = {
        {"select * from ITEM where ITEMID = :a and NAME = '{b}'", {"a", "b"}, "a,b,", true},
        {"select * from {cust}", {"cust"}, "cust,", true},
        // A name used twice is one parameter; the list keeps every braced use.
        {"select * from ITEM where ITEMID = :a or RATE = :a or NAME = '{b}' or NAME = '{ B }'", {"a", "b"}, "a,b,b,", true},
        {"select * from ITEM", {}, "", false},
        // A "{" without a "}" is no dynamic part.
        {"select * from ITEM where NAME = '{b'", {}, "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TSQL &sql = NewSQL("Items", QString::fromLatin1(c.text));
        sql.SetPrepared(true);
        EXPECT_TRUE(sql.Prepared);
        EXPECT_EQ(sql.Parameters, c.parameters);
        EXPECT_EQ(sql.ParameterList(), QString::fromLatin1(c.list));
        EXPECT_EQ(sql.CollectParameters(), c.found);
        EXPECT_EQ(sql.IndexOfParam(QStringLiteral("A")), c.parameters.indexOf(QStringLiteral("a")));
    }

    const struct
    {
        const char *before, *after;
        bool changed;
    } lists[] = {
        {"a,b,", "b,a,", false},     // the same items in another order
        {"id,", "userid,", false},   // the item is found as a substring
        {"a,", "", true},
        {"", "", false},
        {"a,", "a,b,", true},        // a parameter added
        {"a,b,", "a,", true},        // one removed
        {"a,", "c,", true},
    };
    for (const auto &l : lists)
        EXPECT_EQ(TSQL::ParametersChanged(QString::fromLatin1(l.before), QString::fromLatin1(l.after)), l.changed)
            << l.before << " / " << l.after;
}

TEST_F(SQLComponentTest, DynamicPartsTakeTheParameterValuesWithoutTheirTypeLetter)
{
    TSQL &sql = NewSQL("Items", QString());
    const struct
    {
        const char *text, *resolved;
    } cases[] = {
        {"select * from {cust}", "select * from ITEM"},
        {"where NAME = '{nobody}'", "where NAME = ''"},
        {"{cust},{ CUST },{qty}", "ITEM,ITEM,2"},
        {"a {qty} b {nm", "a 2 b {nm"},            // a "{" without "}" stays
        {"x } {cust}", "x } ITEM"},                // a "}" before the first "{" is no end of a part
        {"{loop}{cust}", "{loop}ITEM"},            // a value holding braces is not resolved again
        {"{since}", "08/04/1978"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sql.ResolveDynamicPart(QString::fromLatin1(c.text)), QString::fromLatin1(c.resolved)) << c.text;
}

TEST_F(SQLComponentTest, TheTestOpenTriesTestValuesThenTheDesignersValues)
{
    const struct
    {
        const char *name, *text, *kind;
        bool opened;
        const char *error;             // the end of the message raised, empty for none
        QStringList fields, rows;
    } cases[] = {
        // qty 0, nm "SomeVal" and since 8 April 1978 as a date find Bolt.
        {"Test", "select ITEMID, NAME from ITEM where ITEMID > :qty and NAME <> :nm and SINCE = :since", "", true, "",
         {"ITEMID", "NAME"}, {"1"}},
        // "SomeVal" is no row limit; the designer's "2" is.
        {"Retry", "select ITEMID from ITEM order by ITEMID limit :lim", "", true, "", {"ITEMID"}, {"1", "2"}},
        {"Both", "select ITEMID from ITEM limit :bad", "", false, "datatype mismatch. Error in Opening SQL -Both", {}, {}},
        {"Dynamic", "select NAME from {cust} where NAME = :nm", "", true, "", {"NAME"}, {}},
        {"Drop", " Drop table NOSUCHTABLE", "util", false, "", {}, {}},
        {"Util", "delete from ITEM", "util", true, "", {}, {}},
        {"Fn", "update ITEM set NAME = 'gone'", "function", true, "", {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TSQL &sql = NewSQL(QString::fromLatin1(c.name), QString::fromLatin1(c.text));
        if (QByteArray(c.kind) == "util")
            sql.UtilSQL = QStringLiteral("True");
        if (QByteArray(c.kind) == "function")
            sql.FunctionSQL = QStringLiteral("True");
        QString error;
        try {
            sql.OpenSQL(true);
        } catch (const EDatabaseError &e) {
            error = e.Message();
        }
        if (*c.error)
            EXPECT_TRUE(error.endsWith(QString::fromLatin1(c.error))) << error.toStdString();
        else
            EXPECT_EQ(error, QString());
        EXPECT_EQ(sql.Opened, c.opened);
        EXPECT_EQ(FieldNames(sql), c.fields);
        EXPECT_EQ(Column(sql.TestQuery()), c.rows);
        // The inner query always ends closed with the component's own text.
        EXPECT_FALSE(sql.Query().Active());
        EXPECT_EQ(sql.Query().SQL(), sql.SQLText);
        // Nothing a test ran stays in the company.
        EXPECT_EQ(Value("select count(*) from ITEM where NAME in ('Bolt', 'Nut', 'O''Ring')"), "3");
        EXPECT_FALSE(dm->FormwrightDB.InTransaction());
    }
}

TEST_F(SQLComponentTest, AUtilitySqlInTheCallersTransactionFeedsTheReportSqlsAndLeavesNothing)
{
    TSQL &util = NewSQL("MakeTable", "select ITEMID, NAME into TMPITEM from ITEM where RATE >= 1");
    util.UtilSQL = QStringLiteral("True");
    TSQL &report = NewSQL("Report", "select ITEMID, NAME from TMPITEM order by ITEMID");

    dm->FormwrightDB.StartTransaction();
    util.OpenSQL(true);
    report.OpenSQL(true);
    EXPECT_TRUE(dm->FormwrightDB.InTransaction()) << "the caller's transaction stays the caller's";
    dm->FormwrightDB.Rollback();
    EXPECT_TRUE(report.Opened);
    EXPECT_EQ(FieldNames(report), (QStringList{"ITEMID", "NAME"}));
    EXPECT_EQ(Column(report.TestQuery()), (QStringList{"1", "3"}));
    EXPECT_FALSE(SchemaCatalogue::TableExists(Db, QStringLiteral("TMPITEM")));

    // On its own the utility's table is gone again before the report SQL runs.
    util.OpenSQL(true);
    EXPECT_FALSE(SchemaCatalogue::TableExists(Db, QStringLiteral("TMPITEM")));
    report.SetSQLText(QStringLiteral("select ITEMID from TMPITEM"));
    EXPECT_THROW(report.OpenSQL(true), EDatabaseError);
}

TEST_F(SQLComponentTest, OutputFieldTypesFollowTheDeclaredColumnTypes)
{
    // The dialect declares an Access Date column so that it is known as a date.
    EXPECT_EQ(Value("select type from pragma_table_info('ITEM') where name = 'SINCE'"), "DATE TEXT");
    TSQL &sql = NewSQL("Types", "select ITEMID, RATE, SINCE, NAME, PRICE, ITEMID * 2 as TWICE, RATE / 2 as HALF, "
                                "NAME || 'x' as LABEL from ITEM order by ITEMID");
    sql.OpenSQL(true);
    const struct
    {
        const char *name, *type;
    } expected[] = {{"ITEMID", "N"}, {"RATE", "N"}, {"SINCE", "D"}, {"NAME", "C"},
                    {"PRICE", "C"},  {"TWICE", "N"}, {"HALF", "N"},  {"LABEL", "C"}};
    ASSERT_EQ(sql.OutputFields.size(), std::size(expected));
    for (qsizetype i = 0; i < sql.OutputFields.size(); ++i) {
        EXPECT_EQ(sql.OutputFields[i].Name, expected[i].name);
        EXPECT_EQ(sql.OutputFields[i].DataType, expected[i].type) << expected[i].name;
        EXPECT_EQ(sql.OutputFields[i].Width, 80);
    }
    // A table made by a make-table SQL declares its own types, which read the same way.
    EXPECT_EQ(OutputFieldType(QStringLiteral("INT"), {}), "N");
    EXPECT_EQ(OutputFieldType(QString(), QVariant(QStringLiteral("12"))), "C");
}

TEST_F(SQLComponentTest, TreeFlagSameTextAndMissingDatabase)
{
    TSQL &plain = NewSQL("Plain", "select mlevel, mtreeid, mcategory, mnsibblestr, mstatus from ITEM");
    dialogs.answer(mrOk);
    plain.SetTreeQuery(QStringLiteral("True"));
    EXPECT_EQ(plain.TreeQuery, "False");
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].text, "SQL must contain all the following fields- \r"
                                       "MLEVEL,MTREEID,MCATEGORY,MNSIBBLESTR,MNOOFCHILD,MSTATUS");
    EXPECT_EQ(dialogs.shown()[0].type, TMsgDlgType::mtWarning);

    TSQL &tree = NewSQL("Tree", "Select 1 as MLEVEL, 'a' as MTREEID, 'c' as MCATEGORY, 'a' as MNSIBBLESTR, "
                                "0 as MNOOFCHILD, 'A' as MSTATUS");
    tree.SetTreeQuery(QStringLiteral("true"));
    EXPECT_EQ(tree.TreeQuery, "True");
    tree.SetTreeQuery(QStringLiteral("yes"));
    EXPECT_EQ(tree.TreeQuery, "False");

    // The same text again changes nothing: parameters, output fields and the test stay, nothing is marked modified.
    int modified = 0;
    TSQL &items = NewSQL("Items", "select ITEMID, NAME from ITEM where ITEMID < :qty");
    items.SQLChanged = [&] { ++modified; };
    items.OpenSQL(true);
    ASSERT_TRUE(items.Opened);
    items.SetSQLText(items.SQLText);
    EXPECT_TRUE(items.Opened);
    EXPECT_TRUE(items.Prepared);
    EXPECT_EQ(items.Parameters, QStringList{"qty"});
    EXPECT_EQ(FieldNames(items), (QStringList{"ITEMID", "NAME"}));
    EXPECT_EQ(modified, 0);
    items.SetSQLText(QStringLiteral("select NAME from ITEM"));
    EXPECT_FALSE(items.Opened);
    EXPECT_FALSE(items.Prepared);
    EXPECT_TRUE(items.Parameters.isEmpty());
    EXPECT_TRUE(items.OutputFields.isEmpty());
    EXPECT_EQ(modified, 1);

    // Without a database name the SQL stays unprepared and its fields cannot be listed.
    dialogs.clear();
    TSQL lonely;
    lonely.SetSQLText(QStringLiteral("select * from ITEM"));
    lonely.SetPrepared(true);
    EXPECT_FALSE(lonely.Prepared);
    EXPECT_EQ(lonely.ListOutputFields(), nullptr);
    EXPECT_EQ(dialogs.texts(), (QStringList{"No Database Name defined.",
                                            "Can'nt Perform this Operation, Because Query is not - \"Prepared\" "}));
}

TEST_F(SQLComponentTest, TheInspectorsTestOpenHandsBackTheRowsFetched)
{
    TSQL &names = NewSQL("Names", "select ITEMID, NAME from ITEM where NAME <> :nm order by ITEMID");
    TQuery *q = TestOpenSQL(&names);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->FieldNames(), (QStringList{"ITEMID", "NAME"}));
    EXPECT_EQ(Column(*q), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(FieldNames(names), (QStringList{"ITEMID", "NAME"}));

    TSQL &util = NewSQL("Util", "delete from ITEM");
    util.UtilSQL = QStringLiteral("True");
    EXPECT_EQ(TestOpenSQL(&util), nullptr);
    EXPECT_EQ(Value("select count(*) from ITEM"), "3");
}
