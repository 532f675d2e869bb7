// The library import from project files beside the library: a group copied whole, copied again with and without
// replacing it, a source whose tables differ from the library's, a failing table that leaves the library as it
// was, the removal of a group, and users that are not the library's.
#include "LibraryFixture.h"

#include "admin/LibraryTables.h"
#include "admin/UImportLib.h"
#include "platform/Exception.h"
#include "testing/BoundSql.h"

#include <sqlite3.h>

namespace {

// Gives each test two projects with one document each, SI in STOCK and BL in BILLS. STOCK also has
// a query with its SQL row and a second menu row for SI, so an import of it fills more tables than
// one of BILLS. The library is opened last, after the projects have been written.
class LibraryImportTest : public LibraryTest
{
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        SaveDocument(stockFile, QStringLiteral("SI"), QStringLiteral("Stock issue"), QStringLiteral("SIMAIN"));
        ExecOn(stockFile, QStringLiteral("INSERT INTO QUERYMASTER (QueryMasterid, QueryName) VALUES (501, 'Issues')"));
        ExecOn(stockFile, QStringLiteral("INSERT INTO QUERYSQL (QuerySQLid, QueryMasterid, SQLText) VALUES (601, 501, 'select 1')"));
        ExecOn(stockFile, QStringLiteral("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, Transid) "
                                         "VALUES (9001, 0, 'Issue', 'SI')"));
        SaveDocument(billsFile, QStringLiteral("BL"), QStringLiteral("Bill"), QStringLiteral("BLMAIN"));
        OpenLibrary();
    }

    // Each call makes a new TLibraryImport, so no option carries over from one import to the next.
    // With the defaults the rows are added to the group without a question.
    void Import(const QString &user, bool ask = false, bool replace = false)
    {
        TLibraryImport import;
        import.DatabaseName = QString::fromLatin1(LibraryDB);
        import.GroupId = user;
        import.AskOverwrite = ask;
        import.ReplaceGroup = replace;
        import.ImportLibrary();
    }

    QStringList Documents() { return Rows(QStringLiteral("SELECT GROUPID, Transid FROM TRANSDEFMASTER ORDER BY GROUPID, Transid")); }
};

} // namespace

TEST_F(LibraryImportTest, AGroupIsTheUsersRowsStampedWithItsNameAndAnotherImportAddsToItOrReplacesIt)
{
    // The blanks and the lower case are deliberate: the rows have to be stamped "STOCK" all the
    // same.
    Import(QStringLiteral(" stock "));
    EXPECT_EQ(Documents(), QStringList{"STOCK|SI"});
    // Every DEFTABLES table of the user came, column for column.
    auto user = inst.Connect(QStringLiteral("Check"), stockFile);
    for (const QString &table : {QStringLiteral("TRANSDEFMASTER"), QStringLiteral("FRAMEDETAILS"), QStringLiteral("QUERYSQL")}) {
        // The column list recorded in DEFTABLES drives both selects below, so library and project
        // are compared over the same columns in the same order. GROUPID may not be in it, as it is
        // the stamp the import adds.
        const QString columns = Value(QStringLiteral("SELECT FieldNames FROM DEFTABLES WHERE TableName = :t"), {{"t", table}});
        EXPECT_FALSE(columns.isEmpty()) << table.toStdString();
        EXPECT_FALSE(columns.split(u',').contains(QStringLiteral("GROUPID"))) << columns.toStdString();
        EXPECT_EQ(Rows(QStringLiteral("SELECT %1 FROM %2 WHERE GROUPID = 'STOCK'").arg(columns, table)),
                  BoundTexts(QStringLiteral("Check"), QStringLiteral("SELECT %1 FROM %2").arg(columns, table)))
            << table.toStdString();
    }
    // Key 7 is the folder row from MenuFolder, which has no Transid. The writer chose the key of
    // its own menu row for SI, so that one is looked up, and it is expected to sort after 9001.
    EXPECT_EQ(Rows(QStringLiteral("SELECT KorvexFunctionsId, Transid, FROMLIBRARY, GROUPID FROM KORVEXFUNCTIONS ORDER BY 1")),
              (QStringList{"7|NULL|T|STOCK", "9001|SI|T|STOCK",
                           BoundValue(QStringLiteral("Check"), "SELECT KorvexFunctionsId FROM KORVEXFUNCTIONS WHERE Transid = 'SI' "
                                                               "AND KorvexFunctionsId <> 9001").toString() + "|SI|T|STOCK"}));
    // Closes the test's own connection to the project file before the statements below write to
    // it.
    user.reset();

    // The project moves on: SI is gone, SX is new. Without replacing, the group keeps SI and gains SX.
    ExecOn(stockFile, QStringLiteral("DELETE FROM TRANSDEFMASTER"));
    ExecOn(stockFile, QStringLiteral("DELETE FROM QUERYSQL"));
    ExecOn(stockFile, QStringLiteral("DELETE FROM QUERYMASTER"));
    ExecOn(stockFile, QStringLiteral("DELETE FROM KORVEXFUNCTIONS"));
    ExecOn(stockFile, QStringLiteral("DELETE FROM FRAMEDETAILS"));
    // The group still holds folder key 7 from the first import, and adding a menu row whose key
    // the group already has fails. Key 17 lets the second import add its rows beside the old ones.
    folderKey = 17;
    SaveDocument(stockFile, QStringLiteral("SX"), QStringLiteral("Stock transfer"), QStringLiteral("SXMAIN"));
    Import(QStringLiteral("STOCK"));
    EXPECT_TRUE(dialogs.texts().isEmpty());
    EXPECT_EQ(Documents(), (QStringList{"STOCK|SI", "STOCK|SX"}));

    // Asked and answered Yes, the group is the user's rows alone; other groups stay.
    Import(QStringLiteral("BILLS"));
    // The answer is queued before the import, which asks its question while it runs.
    dialogs.answer(mrYes);
    Import(QStringLiteral("STOCK"), true);
    EXPECT_EQ(dialogs.texts(), QStringList{"Overwrite?"});
    EXPECT_EQ(Documents(), (QStringList{"BILLS|BL", "STOCK|SX"}));
    // Row 601 came with the first import and outlived the second, which only added. It goes now
    // because the project no longer has it, and BILLS never had one.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM QUERYSQL")), "0");
    EXPECT_EQ(Rows(QStringLiteral("SELECT DISTINCT GROUPID FROM FRAMEDETAILS ORDER BY 1")), (QStringList{"BILLS", "STOCK"}));
}

TEST_F(LibraryImportTest, ASourceTableWithOtherColumnsIsCopiedWithTheCommonOnes)
{
    // The two tables now differ both ways: the project has EXTRANOTE, which the library lacks, and
    // lacks QueryHeading2, which the library has.
    ExecOn(billsFile, QStringLiteral("ALTER TABLE QUERYMASTER ADD EXTRANOTE Text(20)"));
    ExecOn(billsFile, QStringLiteral("ALTER TABLE QUERYMASTER DROP COLUMN QueryHeading2"));
    ExecOn(billsFile, QStringLiteral("INSERT INTO QUERYMASTER (QueryMasterid, QueryName, QueryHeading1, EXTRANOTE) "
                                     "VALUES (701, 'Dues', 'Bills due', 'not in the library')"));
    Import(QStringLiteral("bills"));
    // FieldNames is a comma-separated list in upper case, so the names are looked for in that
    // form.
    const QStringList columns = Value(QStringLiteral("SELECT FieldNames FROM DEFTABLES WHERE TableName = 'QUERYMASTER'")).split(u',');
    EXPECT_FALSE(columns.contains(QStringLiteral("EXTRANOTE")));
    EXPECT_FALSE(columns.contains(QStringLiteral("QUERYHEADING2")));
    EXPECT_EQ(columns.mid(0, 3), (QStringList{"QUERYMASTERID", "REPORTTRANSID", "QUERYNAME"}));
    // QueryHeading2 is still a column of the library's table; with nothing copied into it, it
    // reads as NULL.
    EXPECT_EQ(Rows(QStringLiteral("SELECT QueryMasterid, QueryName, QueryHeading1, QueryHeading2, GROUPID FROM QUERYMASTER")),
              QStringList{"701|Dues|Bills due|NULL|BILLS"});
}

TEST_F(LibraryImportTest, AFailingTableLeavesTheLibraryAsItWasAndIsNamed)
{
    Import(QStringLiteral("STOCK"));
    Import(QStringLiteral("BILLS"));
    // Holds the rows of both groups, so the comparison below also notices a change to BILLS while
    // STOCK is being imported.
    const QString before = Dump();
    // QUERYSQL is copied after the tables before it in name order, and after the group's old rows went.
    ASSERT_EQ(sqlite3_exec(library->Handle(),
                           "CREATE TRIGGER refuse_sql BEFORE INSERT ON QUERYSQL BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The first two cases reach the trigger on QUERYSQL, one replacing without a question and one
    // after a Yes. The last deletes nothing, so it stops at KORVEXFUNCTIONS, which comes earlier
    // in name order, and never gets to the trigger.
    struct Case
    {
        const char *name;
        bool ask, replace;
        QList<TModalResult> answers;
        const char *table;
    } cases[] = {{"replacing", false, true, {}, "QUERYSQL"},
                 {"asked, Yes", true, false, {mrYes}, "QUERYSQL"},
                 // Added to the group's rows, the menu row's key is the group's already.
                 {"adding", false, false, {}, "KORVEXFUNCTIONS"}};
    for (const Case &c : cases) {
        for (TModalResult a : c.answers)
            dialogs.answer(a);
        try {
            Import(QStringLiteral("STOCK"), c.ask, c.replace);
            // Reached only when the import returns without an exception. It records the failure
            // and lets the remaining cases run.
            ADD_FAILURE() << c.name;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Problem while copying records from ") + QString::fromLatin1(c.table)) << c.name;
        }
        const QString after = Dump();
        EXPECT_EQ(after, before) << c.name << DumpDifference(before, after);
        // Dump reads through the connection the import used and would see uncommitted rows as
        // well. Equal dumps with no open transaction show that the old state is settled, not
        // merely pending.
        EXPECT_FALSE(library->InTransaction()) << c.name;
    }
}

TEST_F(LibraryImportTest, RemovingAGroupDeletesItsRowsFromEveryTableAndNothingElse)
{
    Import(QStringLiteral("BILLS"));
    // A library's own row without a group.
    Exec(QStringLiteral("INSERT INTO QUERYMASTER (QueryMasterid, QueryName) VALUES (1, 'Library own')"));
    // Taken while STOCK is absent but BILLS and the row without a group are there. Importing STOCK
    // and removing it has to lead back to exactly this text, DEFTABLES rows included.
    const QString bills = Dump();
    Import(QStringLiteral("STOCK"));
    TLibraryImport remove;
    remove.DatabaseName = QString::fromLatin1(LibraryDB);
    // Given in lower case, while the rows carry "STOCK".
    remove.GroupId = QStringLiteral("stock");
    remove.DeleteGroupRows();
    for (const QString &table : LibraryTables::DefinitionTables(QString::fromLatin1(LibraryDB)))
        EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE GROUPID = 'STOCK'").arg(table)), "0") << table.toStdString();
    const QString after = Dump();
    EXPECT_EQ(after, bills) << DumpDifference(bills, after);
    EXPECT_EQ(Rows(QStringLiteral("SELECT QueryName FROM QUERYMASTER WHERE GROUPID IS NULL")), QStringList{"Library own"});
}

TEST_F(LibraryImportTest, OnlyAProjectFileBesideTheLibraryIsAUser)
{
    // A user named as SQLite's own schemas is attached under an alias of its own.
    const QString tempFile = inst.CreateCompany(QStringLiteral("TEMP"));
    SaveDocument(tempFile, QStringLiteral("TT"), QStringLiteral("Temporary"), QStringLiteral("TTMAIN"));
    // The library's own file lies beside the projects but is not listed as a user.
    EXPECT_EQ(LibraryTables::Users(QString::fromLatin1(LibraryDB)), (QStringList{"BILLS", "STOCK", "TEMP"}));
    // "temp" and "main" are schema names in SQLite itself, so a file attached under its bare name
    // could clash with them. The prefix avoids that.
    EXPECT_EQ(LibraryTables::UserAlias(QStringLiteral("temp")), "u_TEMP");
    Import(QStringLiteral("temp"));
    EXPECT_EQ(Documents(), QStringList{"TEMP|TT"});

    const QString before = Dump();
    // In turn: the library itself, a name without a file, an SQLite schema name, a user name with
    // more text after it, and a path to an existing project. Each is refused with the name in
    // upper case, so "main" is reported as "Unknown user MAIN".
    for (const char *user : {"LIBRARY", "NOBODY", "main", "STOCK.TRANSDEFMASTER --", "../DATA/STOCK"}) {
        try {
            Import(QString::fromLatin1(user));
            ADD_FAILURE() << user;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Unknown user ") + QString::fromLatin1(user).toUpper());
        }
    }
    // A user without one of the library's tables stops before anything is copied.
    ExecOn(billsFile, QStringLiteral("DROP TABLE QUERYSQL"));
    // Tables that come before QUERYSQL in name order are still in the project and could have been
    // copied, so the unchanged dump shows that none of them was left in the library.
    EXPECT_THROW(Import(QStringLiteral("BILLS")), Exception);
    EXPECT_EQ(Dump(), before);
}
