// The SQL builder's engine over a company's design rows: the statements it writes for the cases that matter
// (main and frame tables, a source key, a frame field alone, GROUP BY, ORDER BY), that each of them runs, the
// document and field look-ups, and the refusal of a name from design data that is no identifier.
#include "repository/tests/SQLBuilderTestFixture.h"

#include "platform/Exception.h"
#include "repository/uInputSQL.h"

namespace {

// Works on TSQLBuilder directly, with no dialog. The builder is opened after the base fixture has
// written its design rows; the tests that alter [PARAMETERS] and then build a statement open it
// again first.
class SQLBuilderEngine : public SQLBuilderFixture
{
protected:
    void SetUp() override
    {
        SQLBuilderFixture::SetUp();
        builder.Open();
    }

    // BuildSelect takes field ids, not names, so {"CODE", "QTY"} is turned into {"101", "103"}
    // here. The order is kept because the select list follows it. A name the document lacks would
    // give an empty id, not an error.
    QStringList Ids(const QStringList &fields)
    {
        QStringList ids;
        for (const QString &f : fields)
            ids << builder.ParameterIdOf(QStringLiteral("SO"), f);
        return ids;
    }

    // The item of a field as the chosen list holds it.
    static QString Item(const QString &table, const QString &field)
    {
        // The engine's own function makes the padded text, so an expected item equals what
        // ChosenItems returns without the test repeating the padding.
        return TSQLBuilder::ChosenItem(table, field, QStringLiteral("SO"));
    }

    TSQLBuilder builder;
};

TEST_F(SQLBuilderEngine, StatementsForTheChosenFields)
{
    // One choice in the dialog, the exact text it must give and the number of rows that text must
    // return on the fixture's data.
    struct Case
    {
        const char *why;
        QStringList fields;
        bool groupBy;
        bool orderBy;
        QStringList orderFields;
        QString sql;
        int rows;
    };
    // The row counts follow from the fixture's rows. The join of so1 and so2 gives 2, both lines
    // of order 1, while order 2 has none and drops out. The join to PARTY gives 1, since party 8
    // of order 2 has no row there.
    const Case cases[] = {
        {"three fields of the main table and one of the frame table: key columns first, one relation condition",
         {"CODE", "QTY", "VDATE", "ITEM"}, false, false, {},
         R"(SELECT A."SO1ID",A."CODE", A."QTY", A."VDATE", B."SO2ID",B."ITEM"  FROM  "SO1" A, "SO2" B  WHERE A."SO1ID" = B."SO1ID" )", 2},
        {"a source-key field adds its source table, that table's key column and the condition to it",
         {"CODE", "PARTY"}, false, false, {},
         R"(SELECT A."SO1ID",A."CODE", B."PARTYID",B."PARTYNAME"  FROM  "SO1" A, "PARTY" B  WHERE A."PARTY" = B."PARTYID" )", 1},
        {"a frame field alone: its master table joins FROM with the condition that names it",
         {"ITEM"}, false, false, {},
         R"(SELECT A."SO2ID",A."ITEM"  FROM  "SO2" A, "SO1" B  WHERE B."SO1ID" = A."SO1ID" )", 2},
        {"GROUP BY repeats the select list", {"CODE", "QTY"}, true, false, {},
         R"(SELECT A."SO1ID",A."CODE", A."QTY"  FROM  "SO1" A  GROUP BY  A."SO1ID",A."CODE", A."QTY")", 2},
        {"ORDER BY in the order the fields were picked, by each table's alias",
         {"CODE", "ITEM"}, false, true, {Item("so2", "ITEM"), Item("so1", "CODE")},
         R"(SELECT A."SO1ID",A."CODE", B."SO2ID",B."ITEM"  FROM  "SO1" A, "SO2" B  WHERE A."SO1ID" = B."SO1ID"  ORDER BY B."ITEM", A."CODE")", 2},
        {"picked order fields count only with Order by ticked", {"CODE"}, false, false, {Item("so1", "CODE")},
         R"(SELECT A."SO1ID",A."CODE"  FROM  "SO1" A  )", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const QString sql = builder.BuildSelect(Ids(c.fields), c.groupBy, c.orderBy, c.orderFields);
        EXPECT_EQ(sql, c.sql);
        // A second build on the same builder shows that no aliases, tables or conditions are left
        // over from the first.
        EXPECT_EQ(builder.BuildSelect(Ids(c.fields), c.groupBy, c.orderBy, c.orderFields), sql)
            << "building again gives the same text";
        TQuery run(nullptr, TSQLBuilder::DesignDatabase());
        run.SetSQL(sql);
        // The assertion ends the test here if the statement fails to open, because a row count
        // would then mean nothing.
        ASSERT_NO_THROW(OpenRolledBack(run));
        EXPECT_EQ(run.RecordCount(), c.rows);
    }
}

TEST_F(SQLBuilderEngine, ALowerCaseSourceKeyJoinsItsSourceTableToo)
{
    // A source key stored from a property reading "true" holds "t": its source table must not join unconditioned.
    Exec(QStringLiteral("UPDATE [PARAMETERS] SET SourceKey = 't' WHERE Parameterid = 102"), {});
    // SetUp opened the builder while row 102 still held "T", so it is opened again to build from
    // the changed row.
    builder.Open();
    const QString sql = builder.BuildSelect(Ids({"PARTY"}), false, false, {});
    // The select list has no column of so1, yet so1 stays in FROM as alias A because the condition
    // needs its PARTY column. Without that condition the two rows of so1 and the single row of
    // PARTY would combine to 2 rows, not 1.
    EXPECT_EQ(sql, R"(SELECT B."PARTYID",B."PARTYNAME"  FROM  "SO1" A, "PARTY" B  WHERE A."PARTY" = B."PARTYID" )");
    TQuery run(nullptr, TSQLBuilder::DesignDatabase());
    run.SetSQL(sql);
    OpenRolledBack(run);
    EXPECT_EQ(run.RecordCount(), 1) << "one row of so1 names a party";
}

TEST_F(SQLBuilderEngine, DocumentsAndFieldsAreLookedUpByBoundValues)
{
    EXPECT_EQ(builder.TransIdOf(QStringLiteral("sales ORDER")), "SO") << "descriptions compare lower-case";
    EXPECT_EQ(builder.TransIdOf(QStringLiteral("x' OR '1'='1")), "") << "the description is a value, not SQL";
    // NOTE is missing because its save table is null. ITEM has order 1 but comes last, as frame 2
    // sorts after frame 1.
    EXPECT_EQ(builder.AvailableFields(QStringLiteral("so")),
              (QStringList{"CODE", "PARTY", "QTY", "VDATE", "ITEM"}))
        << "saved fields only, by frame and order, of that document only";
    // Both documents have a field CODE, so the id 201 rather than 101 shows that the document
    // takes part in the look-up. The lower-case name matches as well.
    EXPECT_EQ(builder.ParameterIdOf(QStringLiteral("PO"), QStringLiteral("code")), "201");
    EXPECT_EQ(builder.ParameterIdOf(QStringLiteral("SO"), QStringLiteral("NOTHING")), "");

    // The field is asked for in lower case, but the item carries the name as stored, "ITEM".
    const QStringList items = builder.ChosenItems(QStringLiteral("SO"), QStringLiteral("item"));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(TSQLBuilder::ItemTable(items[0]), "so2");
    EXPECT_EQ(TSQLBuilder::ItemFieldName(items[0]), "ITEM");
    EXPECT_EQ(TSQLBuilder::ItemTransId(items[0]), "SO");
    EXPECT_TRUE(items[0].contains(QString(90, u' '))) << "the document's id is pushed out of sight";
    EXPECT_TRUE(builder.ChosenItems(QStringLiteral("SO"), QStringLiteral("NOTE")).isEmpty()) << "a field not saved";

    // The builder is not opened again after this update, and ChosenItems must still give both
    // tables.
    Exec(QStringLiteral("UPDATE [PARAMETERS] SET SaveTableName = 'so1, so2' WHERE Parameterid = 104"), {});
    EXPECT_EQ(builder.ChosenItems(QStringLiteral("SO"), QStringLiteral("VDATE")),
              (QStringList{Item("so1", "VDATE"), Item("so2", "VDATE")}))
        << "one item per table of a comma-separated save table";
    // The text shown for the order fields leaves out the tables and has no blank after the comma.
    EXPECT_EQ(TSQLBuilder::OrderFieldsText({Item("so1", "CODE"), Item("so2", "ITEM")}), "CODE,ITEM");
}

TEST_F(SQLBuilderEngine, NamesFromDesignDataThatAreNoIdentifiersAreRefused)
{
    // The first row has a save table that is more than a name, the second a field name with a
    // quote in it, so the table part and the column part of a statement are both covered.
    AddField(107, "SO", "EVIL", "C", 1, 6, {}, "F", {}, "so1 a; DROP TABLE so1; --");
    AddField(108, "SO", "X\"Y", "C", 1, 7, {}, "F", {}, "so1");
    builder.Open();
    for (const char *field : {"EVIL", "X\"Y"}) {
        SCOPED_TRACE(field);
        // The exception is caught by hand because its message is compared too; ADD_FAILURE reports
        // a build that returns normally.
        try {
            builder.BuildSelect(Ids({"CODE", field}), false, false, {});
            ADD_FAILURE() << "no statement may be built";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.Message().startsWith("Invalid name for a table or column")) << e.Message().toStdString();
        }
    }
    EXPECT_EQ(Dump(QStringLiteral("so1")).size(), 2);
}

} // namespace
