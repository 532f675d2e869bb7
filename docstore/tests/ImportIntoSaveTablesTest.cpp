// Copying a query's result straight into the save tables of a document type: rows made from the result's key
// columns, then filled from its like-named columns, one transaction per copy; and the set-up and source errors.
#include "docstore/tests/DbCallFixture.h"

#include "docstore/UImportFromSql.h"
#include "platform/Exception.h"
#include "platform/TDatabase.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

class ImportIntoSaveTablesTest : public DbCallFixture
{
protected:
    // "PM": the party (PARTYMAST) and its addresses (PARTYADDR, a grid); both have a column "city". The table list
    // names the main table twice, spelt differently. The project also has a table of its own named like a work
    // table.
    void SetUp() override
    {
        DbCallFixture::SetUp();
        DocTypeFixture::Type t;
        t.transId = QStringLiteral("PM");
        t.trackChanges = false;
        t.frames = {Frame{QStringLiteral("Party"), QStringLiteral("PARTYMAST"), false, 0, true,
                          {F("pname", u'c', 30), F("city"), F("balance", u'n', 10, 2)}},
                    Frame{QStringLiteral("Addresses"), QStringLiteral("PARTYADDR"), true, 0, true, {F("city"), F("street", u'c', 30)}}};
        fx.Install(t);
        // Replaces the list that WriteType made with one holding a repeat in another case and a
        // blank after a comma; the importer has to reduce it to PARTYMAST and PARTYADDR.
        fx.Exec(QStringLiteral("update TRANSDEFMASTER set TableName = 'PARTYMAST,partymast, PARTYADDR' where Transid = 'PM'"));
        // SQLite compares table names without case, so this permanent table has the same name as
        // the work table PARTYMAST_temp. Its single row shows whether the import touched it.
        fx.Exec(QStringLiteral("Create Table partymast_temp (recordid Double, note Text(20))"));
        fx.Exec(QStringLiteral("insert into partymast_temp values (99, 'kept')"));
        // PARTYMASTid is a text column here, so that a test can supply a key that is no number.
        fx.Exec(QStringLiteral("Create Table SRC (seq Integer, PARTYMASTid Text(10), PARTYADDRid Double, pname Text(30), "
                               "city Text(20), street Text(30), balance Double)"));
        import.DataModule = &module;
        import.DatabaseName = fx.DatabaseName;
        import.Status = [this](const QString &text) { statuses << text; };
        import.Prepare(QStringLiteral(" pm "));
    }

    struct Src
    {
        // Variants, so that a key can be a number, a text such as P1 or NULL.
        QVariant party, address;
        const char *name, *city, *street;
    };
    void Source(std::initializer_list<Src> rows)
    {
        int seq = 0;
        // A braced list is evaluated from left to right, so seq is already raised when the balance
        // is worked out: row 1 gets 10, row 3 gets 30. Numbering starts again at 1 in each call.
        for (const Src &r : rows)
            fx.Exec(QStringLiteral("insert into SRC values (:s, :p, :a, :n, :c, :st, :b)"),
                    {{"s", ++seq}, {"p", r.party}, {"a", r.address}, {"n", QString::fromLatin1(r.name)},
                     {"c", QString::fromLatin1(r.city)}, {"st", QString::fromLatin1(r.street)}, {"b", seq * 10}});
    }
    void Run(const QString &columns = QStringLiteral("*"))
    {
        import.SQL = QStringLiteral("select ") + columns + QStringLiteral(" from SRC order by seq");
        import.Run();
    }
    // Joins the columns of a row with bars, so a whole table compares as a list of texts. NULL and
    // an empty text look alike in it. A statement that fails is reported as a test failure and
    // gives an empty list.
    QStringList Rows(const QString &sql)
    {
        QStringList out;
        QSqlQuery q(fx.Db().Connection());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            out << values.join(u'|');
        }
        return out;
    }
    QStringList Parties() { return Rows(QStringLiteral("select PARTYMASTid, pname, city, balance from PARTYMAST order by PARTYMASTid")); }
    QStringList Addresses()
    {
        return Rows(QStringLiteral("select PARTYADDRid, PARTYMASTId, city, street from PARTYADDR order by PARTYADDRid"));
    }
    // The connection's temporary tables.
    QStringList WorkTables()
    {
        QStringList names;
        QSqlQuery q(fx.Db().Connection());
        // SQLite lists temporary tables in a catalogue of their own, so permanent tables,
        // partymast_temp among them, do not show up here.
        EXPECT_TRUE(q.exec(QStringLiteral("select name from sqlite_temp_master where type = 'table' order by name")));
        while (q.next())
            names << q.value(0).toString();
        return names;
    }

    // The importer keeps a pointer to this object, which is declared first and so outlives it.
    QObject module;
    TImportFromSql import;
    QStringList statuses;
};

TEST_F(ImportIntoSaveTablesTest, KeysRepeatedInConsecutiveRowsMakeOneRowAndColumnsFillEveryTableThatHasThem)
{
    // Key 7 comes twice in a row and makes one party, filled from row 1, so "Acme again" and York
    // do not reach PARTYMAST. Its two address keys differ, so York does reach address 72: the
    // column city feeds both tables, each by its own key.
    Source({{7, 71, "Acme", "Leeds", "Mill Lane"},
            {7, 72, "Acme again", "York", "High St"},
            {8, 81, "Brook", "Hull", "Quay"}});
    Run();
    // Prepare was given " pm ", so the blanks are dropped and the type is found whatever its case.
    EXPECT_EQ(import.DocumentType, QStringLiteral("PM"));
    EXPECT_EQ(import.Tables, (QStringList{"PARTYMAST", "PARTYADDR"}));
    EXPECT_EQ(Parties(), (QStringList{"7|Acme|Leeds|10", "8|Brook|Hull|30"})) << "the first row of a key fills it";
    EXPECT_EQ(Addresses(), (QStringList{"71|7|Leeds|Mill Lane", "72|7|York|High St", "81|8|Hull|Quay"}));
    // One work table per distinct table, temporary; the project's own table of that name is untouched.
    EXPECT_EQ(WorkTables(), (QStringList{"PARTYADDR_temp", "PARTYMAST_temp"}));
    // The main. prefix is needed: in SQLite a temporary table hides a permanent one of the same
    // name.
    EXPECT_EQ(Rows(QStringLiteral("select recordid, note from main.partymast_temp")), QStringList{"99|kept"});
    EXPECT_EQ(statuses.value(0), QStringLiteral("Opening Query..."));
    EXPECT_TRUE(statuses.contains(QStringLiteral("Inserting record...         RecNo (3)")));
    EXPECT_TRUE(statuses.contains(QStringLiteral("Inserting into PARTYADDR")));
    EXPECT_TRUE(statuses.contains(QStringLiteral("Updating record...         RecNo (1)")));
    EXPECT_FALSE(fx.Db().InTransaction());
    EXPECT_EQ(dialogs.texts(), QStringList());
}

TEST_F(ImportIntoSaveTablesTest, SourcesThatLeaveTablesOutOrFailKeepTheTablesWhole)
{
    // In the third case key 7 returns after 8. Since only neighbouring repeats are merged, a
    // second row 7 is inserted and refused, and the rows already made in that copy must go as
    // well.
    struct Case
    {
        const char *what;
        std::initializer_list<Src> rows;
        QString columns;
        QStringList parties, addresses;
        QString error; // empty: the copy succeeds
    } cases[] = {
        {"without the main key the other tables get parent 0",
         {{7, 71, "Acme", "Leeds", "Mill Lane"}, {8, 81, "Brook", "Hull", "Quay"}},
         "PARTYADDRid, city, street",
         {},
         {"71|0|Leeds|Mill Lane", "81|0|Hull|Quay"}},
        {"an empty result", {}, "*", {}, {}},
        {"a key that repeats after another fails on the duplicate",
         {{7, 71, "Acme", "Leeds", "x"}, {8, 81, "Brook", "Hull", "x"}, {7, 73, "Acme", "York", "x"}},
         "*", {}, {}, "UNIQUE constraint failed: PARTYMAST.PARTYMASTid"},
        {"a key that is no number is named with its row",
         {{7, 71, "Acme", "Leeds", "x"}, {QStringLiteral("P1"), 81, "Brook", "Hull", "x"}},
         "*", {}, {}, "Row 2 of the result: PARTYMASTid \"P1\" is not a number"},
        {"a missing key is no number either",
         {{7, QVariant(), "Acme", "Leeds", "x"}},
         "*", {}, {}, "Row 1 of the result: PARTYADDRid NULL is not a number"},
    };
    for (const Case &c : cases) {
        // The source is emptied for each case, or the rows of the case before would be copied
        // again.
        fx.Exec(QStringLiteral("delete from SRC"));
        Source(c.rows);
        try {
            Run(c.columns);
            EXPECT_TRUE(c.error.isEmpty()) << c.what;
        } catch (const Exception &e) {
            // Any text contains an empty one, so without the second condition an unexpected
            // exception would pass in the cases that should succeed.
            EXPECT_TRUE(e.Message().contains(c.error) && !c.error.isEmpty()) << c.what << ": " << e.Message().toStdString();
        }
        EXPECT_EQ(Parties(), c.parties) << c.what;
        EXPECT_EQ(Addresses(), c.addresses) << c.what;
        // The work tables stay after a copy, failed or not, so from the second case on the import
        // starts with them already there.
        EXPECT_EQ(WorkTables(), (QStringList{"PARTYADDR_temp", "PARTYMAST_temp"})) << c.what;
        EXPECT_FALSE(fx.Db().InTransaction()) << c.what;
        // PARTYADDR alone needs clearing, because every case expects PARTYMAST to end up empty.
        fx.Exec(QStringLiteral("delete from PARTYADDR"));
    }
    EXPECT_EQ(Rows(QStringLiteral("select recordid, note from main.partymast_temp")), QStringList{"99|kept"});
}

TEST_F(ImportIntoSaveTablesTest, ValuesAColumnRefusesAreCollectedIntoOneMessage)
{
    // The unique index makes the second and third Acme fail while the names are filled in, after
    // the rows themselves were made from their keys.
    fx.Exec(QStringLiteral("Create Unique Index IX_PARTYMAST_pname ON PARTYMAST (pname)"));
    Source({{7, 71, "Acme", "Leeds", "a"}, {8, 81, "Acme", "Hull", "b"}, {9, 91, "Acme", "York", "c"}});
    Run();
    // The refused names stay empty; the other columns of those rows are written.
    EXPECT_EQ(Parties(), (QStringList{"7|Acme|Leeds|10", "8||Hull|20", "9||York|30"}));
    EXPECT_EQ(Addresses().size(), 3);
    // Two refused values, one dialog: the messages are gathered during the copy and shown
    // together.
    ASSERT_EQ(dialogs.texts().size(), 1);
    const QString text = dialogs.texts().first();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Values not written into PM:\nPARTYMAST.pname = \"Acme\" (row 2): "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nPARTYMAST.pname = \"Acme\" (row 3): "))) << text.toStdString();
    EXPECT_EQ(import.RefusedValues.size(), 2);
}

TEST_F(ImportIntoSaveTablesTest, BadSetUpIsNamed)
{
    struct Case
    {
        const char *sql;
        QString message;
    } cases[] = {
        {"  ", "Sql Statement should not be empty"},
        {"select nothing from nowhere", "Invalid SQL Statement :select nothing from nowhere"},
    };
    for (const Case &c : cases) {
        import.SQL = QString::fromLatin1(c.sql);
        try {
            import.Run();
            ADD_FAILURE() << c.sql;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    // Both statements fail before the copy begins, and no earlier copy ran in this test, so the
    // list is still empty.
    EXPECT_EQ(WorkTables(), QStringList()) << "nothing is made before the source opens";

    // A table of the list that the project does not have is refused by name before anything is written.
    fx.Exec(QStringLiteral("update TRANSDEFMASTER set TableName = 'PARTYMAST,NOSUCH' where Transid = 'PM'"));
    Source({{7, 71, "Acme", "Leeds", "a"}});
    // The result needs a key column for the missing table. A table without one can be left out of
    // a copy, as the case without the main key shows, and the error would then not be tested.
    fx.Exec(QStringLiteral("Alter table SRC add NOSUCHid Double"));
    fx.Exec(QStringLiteral("update SRC set NOSUCHid = 5"));
    import.Prepare(QStringLiteral("PM"));
    try {
        Run();
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unknown table NOSUCH"));
    }
    // PARTYMAST comes first in the list and has a good key, yet it stays empty, so the tables are
    // checked before the first row is written.
    EXPECT_EQ(Parties(), QStringList());

    try {
        import.Prepare(QStringLiteral("Nope"));
        ADD_FAILURE();
    } catch (const Exception &e) {
        // The message shows the id in lower case although "Nope" was passed.
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid Transid: nope"));
    }
    TImportFromSql unset;
    // The lambdas have different types, so they are wrapped in std::function to share one list.
    // Run has no statement here either, but the missing database is reported first.
    for (const auto &step : {std::function<void()>([&] { unset.Prepare(QStringLiteral("PM")); }),
                             std::function<void()>([&] { unset.Run(); })}) {
        try {
            step();
            ADD_FAILURE();
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Database Error"));
        }
    }
}

} // namespace
