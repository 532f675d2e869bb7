// The package file on the staging tables of a real library: written byte for byte as the golden file beside this
// test and read back equal; empty and one-row packages; old packages; hand-edited packages refused whole.
#include "LibraryFixture.h"

#include "admin/KorvexPackage.h"
#include "admin/LibraryTables.h"
#include "testing/BoundSql.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

namespace {

// The build supplies the source directory, so the golden file is found whatever the working
// directory is.
const QString Golden = QStringLiteral(KORVEX_TEST_SOURCE_DIR "/library-package.pkg");

// Fixture for the package's two directions. Stage fills the staging tables with awkward values to
// be saved, Load reads a file into emptied ones, and Staged turns their content into text so that
// both states can be compared.
class LibraryPackageTest : public LibraryTest
{
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        OpenLibrary();
        // A design table of this site with a date column, which the library copies as well.
        Exec(QStringLiteral("CREATE TABLE PLANDATES (PLANDATESID Double, Transid Text(5), DUEDATE Date, GROUPID Text(50))"));
        // The row in DEFTABLES is what makes PLANDATES a definition table. It has to exist before
        // the staging tables are reset below, as TEMPPLANDATES is created from it.
        Exec(QStringLiteral("INSERT INTO DEFTABLES (TableName, CopyOrd, PrimaryFieldName, AnyDependencies) "
                            "VALUES ('PLANDATES', 40, 'PLANDATESID', 'F')"));
        LibraryTables::ResetStagingTables(QString::fromLatin1(LibraryDB));
    }

    // Stages five rows whose values are hard to write as text: an apostrophe, a comma inside a
    // value, line breaks, fractions, a negative number, a NULL and a date. They are bound as
    // parameters where quoting would get in the way.
    void Stage()
    {
        Exec(QStringLiteral("INSERT INTO TEMPTRANSDEFMASTER (TransDefMasterid, Transid, TransDesc, TableName, FrameCount, GROUPID) "
                            "VALUES (700000003, 'SI', :d, 'SIMAIN, SIEXTRA', 2, 'STOCK')"),
             {{"d", QStringLiteral("O'Brien's issue")}});
        // The second text contains a line that looks exactly like a package row. A reader that
        // split the file at line ends, without regard for quotes, would take it for a row of its
        // own.
        Exec(QStringLiteral("INSERT INTO TEMPQUERYSQL (QuerySQLid, QueryMasterid, SQLText, SQLOrder) VALUES "
                            "(601, 501, :a, 1), (602, 501, :b, 2)"),
             {{"a", QStringLiteral("select *\r\nfrom SIMAIN")},
              {"b", QStringLiteral("-- kept whole:\r\nINSERT INTO TEMPQUERYSQL (QuerySQLid) VALUES (9)\r\nselect 'x'")}});
        Exec(QStringLiteral("INSERT INTO TEMPSPLITMASTER (Splitmasterid, Transid, Ptop, Pleft, Pheight, Pwidth) "
                            "VALUES (700000006, 'SI', 0.1, 1234567.125, -2.5, NULL)"));
        Exec(QStringLiteral("INSERT INTO TEMPPLANDATES (PLANDATESID, Transid, DUEDATE) VALUES (1, 'SI', :d)"),
             {{"d", QDate(2026, 3, 31)}});
    }

    // Every staged row, table by table.
    QStringList Staged()
    {
        QStringList rows;
        // Each row is prefixed with its table name without TEMP, as in
        // "QUERYMASTER:501|NULL|Issues", so equal values in different tables do not pass for each
        // other.
        for (const QString &table : LibraryTables::DefinitionTables(QString::fromLatin1(LibraryDB)))
            for (const QString &row : Rows(QStringLiteral("SELECT * FROM TEMP") + table))
                rows << table + u':' + row;
        return rows;
    }

    // A package file of the given text.
    QString File(const QByteArray &text)
    {
        // Every call overwrites the same file, so a returned path stands for its text only until
        // the next call. The QFile closes on return, which flushes the text before anyone reads
        // it.
        const QString name = dir.filePath(QStringLiteral("case.pkg"));
        QFile f(name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        return name;
    }

    int Load(const QString &file, TKorvexPackage &package)
    {
        // Starts from empty staging tables, so what is found afterwards came from this package
        // alone.
        LibraryTables::ResetStagingTables(QString::fromLatin1(LibraryDB));
        return package.Load(file, QString::fromLatin1(LibraryDB));
    }

    QTemporaryDir dir;
};

} // namespace

// Checks the writer against the golden file and then reads that same file back, so a mistake
// shared by writer and reader cannot cancel itself out.
TEST_F(LibraryPackageTest, APackageIsWrittenAsTheGoldenFileAndReadsBackEqual)
{
    Stage();
    TKorvexPackage out;
    out.GroupId = QStringLiteral("STOCK");
    out.MenuFlag = true;
    // The blank before SIEXTRA is deliberate. The list read back is compared with this one, so the
    // blank has to survive the round trip.
    out.Tables = QStringList{QStringLiteral("SIMAIN"), QStringLiteral(" SIEXTRA")};
    const QString written = dir.filePath(QStringLiteral("out.pkg"));
    out.Save(written, QString::fromLatin1(LibraryDB));
    QFile file(written), golden(Golden);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), golden.readAll());
    // The package must not be readable by the group or by others.
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());

    // Taken before Load, which empties the staging tables.
    const QStringList staged = Staged();
    TKorvexPackage in;
    // One row for the document, two for the queries, one for the split and one for the date.
    EXPECT_EQ(Load(Golden, in), 5);
    EXPECT_EQ(Staged(), staged);
    EXPECT_EQ(in.GroupId, "STOCK");
    EXPECT_TRUE(in.MenuFlag);
    EXPECT_EQ(in.Tables, out.Tables);
    // The values themselves, as they were bound.
    EXPECT_EQ(Value(QStringLiteral("SELECT TransDesc FROM TEMPTRANSDEFMASTER")), "O'Brien's issue");
    EXPECT_EQ(Rows(QStringLiteral("SELECT SQLText FROM TEMPQUERYSQL ORDER BY QuerySQLid")),
              (QStringList{"select *\r\nfrom SIMAIN", "-- kept whole:\r\nINSERT INTO TEMPQUERYSQL (QuerySQLid) VALUES (9)\r\nselect 'x'"}));
    // Compared for exact equality, so the writer has to put out enough digits to give back the
    // same double.
    EXPECT_EQ(BoundValue(QString::fromLatin1(LibraryDB), QStringLiteral("SELECT Ptop FROM TEMPSPLITMASTER")).toDouble(), 0.1);
    EXPECT_EQ(BoundValue(QString::fromLatin1(LibraryDB), QStringLiteral("SELECT Pleft FROM TEMPSPLITMASTER")).toDouble(), 1234567.125);
    // A NULL has to return as NULL and not as 0 or an empty string, which is how the older format
    // below wrote it.
    EXPECT_EQ(Value(QStringLiteral("SELECT COALESCE(Pwidth, 'null') FROM TEMPSPLITMASTER")), "null");
    EXPECT_EQ(Value(QStringLiteral("SELECT DUEDATE FROM TEMPPLANDATES")), "2026-03-31");
}

// Small and old packages that must still load, down to one that consists of the group name alone
// without a line end.
TEST_F(LibraryPackageTest, PackagesWithoutRowsWithOneLastRowAndFromOlderWritersRead)
{
    struct Case
    {
        const char *name;
        QByteArray text;
        // The number of rows Load should report. The rows member lists them as text, cut to the
        // columns that the case names.
        int staged;
        QStringList tables;
        QStringList rows;
    } cases[] = {
        {"no rows", "STOCK\r\nF\r\nSIMAIN\r\n", 0, {"SIMAIN"}, {}},
        {"nothing but the group", "STOCK", 0, {}, {}},
        {"one row last, no line end", "STOCK\r\nF\r\nINSERT INTO TEMPQUERYMASTER (QUERYMASTERID,QUERYNAME) VALUES (501,'Issues')", 1,
         {}, {"QUERYMASTER:501|NULL|Issues"}},
        // An older writer: every number whole, nulls as 0 and '', LF line ends.
        {"older writer", "STOCK\nT\nINSERT INTO TEMPSPLITMASTER (SPLITMASTERID,TRANSID,PTOP,PLEFT) VALUES (7,'',0,12)\n", 1, {},
         {"SPLITMASTER:7||0|12"}},
    };
    for (const Case &c : cases) {
        TKorvexPackage in;
        EXPECT_EQ(Load(File(c.text), in), c.staged) << c.name;
        EXPECT_EQ(in.GroupId, "STOCK") << c.name;
        EXPECT_EQ(in.Tables, c.tables) << c.name;
        QStringList shown;
        for (const QString &row : Staged()) {
            // The leading columns the case names.
            const int columns = c.rows.isEmpty() ? 0 : int(c.rows.front().count(u'|')) + 1;
            // Columns that the case does not name are cut off. "QUERYMASTER:501|NULL|Issues" has
            // two bars, hence three columns, so sections 0 to 2 are kept. With no expected rows
            // the end is -1, which keeps the full row and makes the comparison fail.
            shown << row.section(u'|', 0, columns - 1);
        }
        EXPECT_EQ(shown, c.rows) << c.name;
    }
}

// Feeds packages with one bad part each, or several, and expects an exception together with
// untouched tables and an unfilled package object.
TEST_F(LibraryPackageTest, AnythingButARowOfAStagingTableRefusesThePackageWhole)
{
    struct Case
    {
        const char *name;
        QByteArray text;
        int refused, firstLine;
    } cases[] = {
        {"hand-edited", "STOCK\r\nF\r\nSIMAIN\r\nINSERT INTO TEMPQUERYMASTER (QUERYMASTERID) VALUES (501)\r\nDELETE FROM QUERYMASTER\r\n"
                        "INSERT INTO KORVEXUSERS (USERNAME,USERPASSWORD) VALUES ('x','y')\r\n",
         2, 5},
        {"not a DEFTABLES table", "G\r\nF\r\nINSERT INTO TEMPKORVEXUSERS (USERNAME) VALUES ('x')\r\n", 1, 3},
        {"a column the staging table lacks", "G\r\nF\r\nINSERT INTO TEMPQUERYMASTER (QUERYMASTERID,PASSWORD) VALUES (1,'x')\r\n", 1, 3},
        {"a column twice", "G\r\nF\r\nINSERT INTO TEMPQUERYMASTER (QUERYMASTERID,QUERYMASTERID) VALUES (1,2)\r\n", 1, 3},
        {"fewer values", "G\r\nF\r\nINSERT INTO TEMPQUERYMASTER (QUERYMASTERID,QUERYNAME) VALUES (1)\r\n", 1, 3},
        {"an expression", "G\r\nF\r\nINSERT INTO TEMPQUERYMASTER (QUERYMASTERID) VALUES ((SELECT 1))\r\n", 1, 3},
        {"a second statement after it", "G\r\nF\r\nINSERT INTO TEMPQUERYMASTER (QUERYMASTERID) VALUES (1); DROP TABLE DEFTABLES\r\n", 1, 3},
        {"an open quote runs to the end", "G\r\nF\r\nINSERT INTO TEMPQUERYMASTER (QUERYNAME) VALUES ('a)\r\nINSERT INTO TEMPQUERYMASTER (QUERYNAME) VALUES ('b')\r\n",
         1, 3},
        {"a table name that is no identifier", "G\r\nF\r\nSIMAIN; DROP TABLE X\r\nINSERT INTO TEMPQUERYMASTER (QUERYMASTERID) VALUES (1)\r\n", 1, 3},
    };
    for (const Case &c : cases) {
        TKorvexPackage in;
        try {
            Load(File(c.text), in);
            // Reached only when Load did not throw.
            ADD_FAILURE() << c.name;
        } catch (const EPackageRefused &e) {
            EXPECT_EQ(e.Refused, c.refused) << c.name;
            EXPECT_EQ(e.FirstLine, c.firstLine) << c.name;
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("%1 statements of the package").arg(c.refused))) << e.Message().toStdString();
        }
        // Covers the valid row of the hand-edited case as well: one refused statement keeps all
        // the others out.
        EXPECT_TRUE(Staged().isEmpty()) << c.name;
        EXPECT_TRUE(in.GroupId.isEmpty()) << c.name;
    }
    // The counts show that neither the DROP nor the INSERT into the user table was carried out.
    // The 39 includes the PLANDATES row added in SetUp.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM DEFTABLES")), "39");
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM KORVEXUSERS")), "1");

    TKorvexPackage missing;
    // A file that cannot be opened raises EInOutError, which callers can tell from a package
    // refused for its content.
    EXPECT_THROW(missing.Load(dir.filePath(QStringLiteral("none.pkg")), QString::fromLatin1(LibraryDB)), EInOutError);
}
