// The Access dialect on real SQLite files: the statements the program writes, each with the rows it must give;
// the DDL of document tables; the constructs that must be refused; identifier quoting.
#include "platform/Clock.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace {

using Rows = QList<QStringList>;

// Makes a zero-byte file, which SQLite opens as a new, empty database. WriteOnly truncates, so
// passing the name of a file already in the directory would wipe it. The QFile is closed when it
// goes out of scope, before the caller hands the path to TDatabase.
QString emptyFile(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    return path;
}

// Rewinds with First(), so the result doesn't depend on where the cursor stood, then reads each
// field as text. NULL comes back as an empty text here, just like ''. A case that must tell them
// apart has to ask in SQL, as the one with LCase(NULL) IS NULL does, which expects "1".
Rows rowsOf(TQuery &q)
{
    Rows rows;
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList r;
        for (int i = 0; i < q.FieldCount(); ++i)
            r << q.Fields(i).AsString();
        rows << r;
    }
    return rows;
}

// Flattens rows to one line so that a failed EXPECT_EQ prints something readable: {{"1", "0"},
// {"2", "1"}} becomes "(1|0) (2|1)", and no rows become "". Expected and actual rows both go
// through it. Values aren't escaped, so test data should not contain '|'.
std::string show(const Rows &rows)
{
    QStringList out;
    for (const QStringList &r : rows)
        out << u'(' + r.join(u'|') + u')';
    return out.join(u' ').toStdString();
}

// A company-like file with the template attached, holding the few tables the statements read.
class DialectDb : public ::testing::Test
{
protected:
    // Builds the template file first and the company file second, because the company connection
    // names the template as its own. The ASSERT ends SetUp at once if there is no temporary
    // directory, and the test body is then not run.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Expected values depend on this instant. With now() at 2024-03-15 10:30:00, CONNECTINFO
        // row 3 (10:29 the day before) has been idle a minute more than a day and row 4 (10:31) a
        // minute less, so only row 3 passes now()-LASTUPDATED > 1.
        Clock::setFixed(QDateTime(QDate(2024, 3, 15), QTime(10, 30, 0)));
        tmpl = std::make_unique<TDatabase>("DialectTemplate");
        tmpl->Open(emptyFile(dir, "TARNSOURCE.mdb"));
        // ZETA goes in before ACME so that a sorted company list shows that ORDER BY worked, and
        // the row with a NULL id must drop out under IS NOT NULL. Tests count on exactly two
        // companies with an id.
        tmpl->ExecSQL("CREATE TABLE COMPANY (COMPANYID Text(15), COMPANYNAME Text(80), FINYRST Date, FINYRED Date)");
        tmpl->ExecSQL("INSERT INTO COMPANY VALUES ('ZETA', 'Zeta Ltd', '2024-04-01', '2025-03-31')");
        tmpl->ExecSQL("INSERT INTO COMPANY VALUES ('ACME', 'Acme', '2024-04-01', '2025-03-31')");
        tmpl->ExecSQL("INSERT INTO COMPANY VALUES (NULL, 'no id', NULL, NULL)");
        // The template's own connection is closed before the company connection opens with the
        // same file as its template. The object itself lives on until TearDown.
        tmpl->Close();

        db = std::make_unique<TDatabase>("DialectCompany");
        // Set before Open, as in the test that opens the template itself. Statements then reach
        // the template's table as TARNSOURCE.COMPANY.
        db->SetTemplateFile(dir.filePath("TARNSOURCE.mdb"));
        db->Open(emptyFile(dir, "ACME.mdb"));
        // These run through the Access dialect too, so a break in the translation of column types
        // or bracketed names fails each test of this fixture, not just the DDL ones. DUAL gets a
        // single row, which makes a SELECT of bare expressions FROM DUAL give exactly one row.
        for (const char *ddl : {
                 "CREATE TABLE DUAL (X Text(1))",
                 "CREATE TABLE [PARAMETERS] (Parameterid Double, Transid Text(5), Name Text(30), Type Text(1))",
                 "CREATE TABLE KORVEXFUNCTIONS (KorvexFunctionsId Double, ParentId Double, Caption Text(50), "
                 "CTreeOrder Text(255) COLLATE BINARY, USERPERMISSIONS Memo, DisableParent Memo, MENUITEM Text(1))",
                 "CREATE TABLE CONNECTINFO (ConnectNo Integer, LastNumber Double, LastUpdated Date, active Text(1))",
                 "CREATE TABLE MASTER (MASTERID Double, MODIFIEDON Date, MONTHNO Text(6))",
                 "CREATE TABLE CRATE (currid Double, ratedt Date, exrate Double)",
                 "CREATE TABLE JUNK (a Text(5))",
             })
            db->ExecSQL(ddl);
        // Values are picked to separate near misses. ' AbC ' needs both trimming and case folding
        // to equal 'abc'. At permission position 2, Sales has 't' and must show, Stock has 't' in
        // DisableParent and must not, and Hidden falls out by MENUITEM. The children of Root end
        // in the codes 3, 200 and 5, so the highest is 200.
        for (const char *row : {
                 "INSERT INTO DUAL VALUES ('X')",
                 "INSERT INTO [PARAMETERS] VALUES (1, ' AbC ', 'qty', 'n')",
                 "INSERT INTO [PARAMETERS] VALUES (2, 'abc', 'Rate', 'n')",
                 "INSERT INTO [PARAMETERS] VALUES (3, 'xyz', 'other', 'c')",
                 "INSERT INTO KORVEXFUNCTIONS VALUES (1, 0, 'Root', 'A', 'TTT', 'FFF', 'T')",
                 "INSERT INTO KORVEXFUNCTIONS VALUES (2, 1, 'Sales', 'A' || char(3), 'FtT', 'FFT', 'T')",
                 "INSERT INTO KORVEXFUNCTIONS VALUES (3, 1, 'Stock', 'A' || char(200), 'FTF', 'FtF', 'T')",
                 "INSERT INTO KORVEXFUNCTIONS VALUES (4, 1, 'Hidden', 'A' || char(5), 'TTT', 'FTF', 'F')",
                 "INSERT INTO CONNECTINFO VALUES (1, 10, '2024-03-15 09:00:00', 'T')",
                 "INSERT INTO CONNECTINFO VALUES (2, 20, '2024-03-15 09:00:00', 'F')",
                 "INSERT INTO CONNECTINFO VALUES (3, 30, '2024-03-14 10:29:00', 'T')",
                 "INSERT INTO CONNECTINFO VALUES (4, 40, '2024-03-14 10:31:00', 'T')",
                 "INSERT INTO MASTER VALUES (1, '2024-03-31', NULL)",
                 "INSERT INTO MASTER VALUES (2, '2023-12-05 08:00:00', NULL)",
                 "INSERT INTO CRATE VALUES (1, '2024-01-01', 1)",
                 "INSERT INTO CRATE VALUES (2, '2024-06-01 00:00:00', 2)",
                 "INSERT INTO JUNK VALUES ('a')",
             })
            db->ExecSQL(row);
    }

    // Drops the company connection before the template one, and both before the fixture's
    // directory is removed. The clock is global state: without the reset, later tests in the same
    // process would still see March 2024.
    void TearDown() override
    {
        db.reset();
        tmpl.reset();
        Clock::reset();
    }

    // Runs one statement on the fixture's company connection, which TQuery finds by name.
    // Parameter names are given without the colon. Anything but a SELECT is executed and returns
    // no rows, which looks the same as a SELECT that found nothing.
    Rows query(const QString &sql, const QList<QPair<QString, QVariant>> &params = {})
    {
        TQuery q(nullptr, "DialectCompany");
        q.SetSQL(sql);
        for (const auto &p : params)
            q.ParamByName(p.first) = p.second;
        // The choice rests on the first word alone, so SELECT ... INTO would be opened as a query
        // instead of executed. The make-table test therefore uses a TQuery of its own.
        if (SqlDialect::FirstKeyword(sql) == "SELECT") {
            q.Open();
            return rowsOf(q);
        }
        q.ExecSQL();
        return {};
    }

    // Declared first and so destroyed last: the files' directory must outlive the connections that
    // hold them open, even if TearDown did not release them.
    QTemporaryDir dir;
    std::unique_ptr<TDatabase> tmpl;
    std::unique_ptr<TDatabase> db;
};

// One row of the statement table. The expected values are written as AsString gives them: whole
// numbers without a decimal part, such as "200", and NULL as "".
struct DialectCase
{
    const char *why;
    QString before; // an Access statement run first ("" for none)
    QString sql;
    QList<QPair<QString, QVariant>> params;
    Rows expected;
};

TEST_F(DialectDb, AccessStatementsGiveTheirRows)
{
    // The cases share one database and run in order, so whatever a "before" statement changes
    // stays changed: after the delete case JUNK is empty for the cases below it. In the alias
    // case, Type & Parameterid gives n1 and n2, and DESC puts n2 first, hence "Rate-ab" and then
    // "qty- A", whose blank is the leading one of ' AbC '. The datevalue case matters because the
    // bare text '2024-06-01 00:00:00' sorts after '2024-06-01', so <= needs the time cut off.
    const QList<DialectCase> cases = {
        {"bracketed table name, LCase/Trim on the key", "",
         "SELECT Name FROM [PARAMETERS] WHERE trim(LCase(transid))='abc' ORDER BY Parameterid", {},
         {{"qty"}, {"Rate"}}},
        {"permission characters of position 2 (menu rows)", "",
         "SELECT Caption FROM KORVEXFUNCTIONS WHERE MENUITEM = 'T' AND UCase(MId(USERPERMISSIONS,2,1))='T' "
         "AND UCase(Mid(DisableParent,2,1))<>'T' ORDER BY CTreeOrder", {},
         {{"Root"}, {"Sales"}}},
        {"last tree-order character of the children: by code", "",
         "SELECT MAX(ASC(MID(CTREEORDER,LEN(CTREEORDER),1))) AS CNT FROM KORVEXFUNCTIONS WHERE PARENTID = 1", {},
         {{"200"}}},
        {"a folder without children gives NULL", "",
         "SELECT MAX(ASC(MID(CTREEORDER,LEN(CTREEORDER),1))) AS CNT FROM KORVEXFUNCTIONS WHERE PARENTID = 9", {},
         {{""}}},
        {"tree level from the order length", "",
         "SELECT KORVEXFUNCTIONSID,LEN(TRIM(CTREEORDER))-1 AS LVL FROM KORVEXFUNCTIONS WHERE KORVEXFUNCTIONSID < 3 "
         "ORDER BY KORVEXFUNCTIONSID", {},
         {{"1", "0"}, {"2", "1"}}},
        {"month number of a date, with and without time", "UPDATE MASTER SET MONTHNO = FORMAT(MODIFIEDON, 'YYYYMM')",
         "SELECT MASTERID, MONTHNO FROM MASTER ORDER BY MASTERID", {},
         {{"1", "202403"}, {"2", "202312"}}},
        {"released numbers and those idle for more than a day", "",
         "select connectno from connectinfo where (active = 'F') OR (now()-LASTUPDATED > 1) order by connectno", {},
         {{"2"}, {"3"}}},
        {"server clock", "", "Select now() from dual", {}, {{"2024-03-15 10:30:00"}}},
        {"Date() and Time()", "", "Select Date(), Time() from dual", {}, {{"2024-03-15", "10:30:00"}}},
        {"company list of the attached template", "",
         "SELECT COMPANYID FROM TARNSOURCE.COMPANY WHERE COMPANYID IS NOT NULL ORDER BY COMPANYID", {},
         {{"ACME"}, {"ZETA"}}},
        {"delete * from", "delete * from JUNK", "SELECT COUNT(*) FROM JUNK", {}, {{"0"}}},
        {"& concatenates texts, whole numbers and NULL as Access does", "",
         "SELECT Name & '-' & Parameterid & NULL FROM [PARAMETERS] WHERE Parameterid = 1", {}, {{"qty-1"}}},
        {"Left and Right", "", "SELECT Left('abcdef', 2), Right('abcdef', 3) FROM DUAL", {}, {{"ab", "def"}}},
        {"date literal, month first", "", "SELECT COUNT(*) FROM CRATE WHERE ratedt < #3/1/2024#", {}, {{"1"}}},
        {"UCase and LCase fold all letters", "", "SELECT UCase('straße ä'), LCase('ÄÖÜ') FROM DUAL", {},
         {{"STRASSE Ä", "äöü"}}},
        {"LCase of plain letters, digits and signs, of a number, of mixed and of empty texts", "",
         "SELECT LCase('BS/000042 Ab_Z@[`{'), LCase(12.5), LCase('ÄBc'), LCase(''), LCase(NULL) IS NULL FROM DUAL", {},
         {{"bs/000042 ab_z@[`{", "12.5", "äbc", "", "1"}}},
        {"InStr, IIf, IsNull, Nz, Val, trimmed Str", "",
         "SELECT InStr('abcabc','c'), InStr(4,'abcabc','c'), IIf(1 > 2, 'y', 'n'), IIF(ISNULL(NULL),'t','f'), "
         "Nz(NULL, 'z'), Val(' 12.5kg'), trim(str(10001000000000)) FROM DUAL", {},
         {{"3", "6", "n", "t", "z", "12.5", "10001000000000"}}},
        {"named parameter compared upper-case", "",
         "SELECT Name FROM [PARAMETERS] WHERE UCase(TRIM(TRANSID)) = :pid AND Type = :t", {{"pid", "ABC"}, {"t", "n"}},
         {{"qty"}, {"Rate"}}},
        {"a date parameter compares with stored dates", "",
         "SELECT currid FROM CRATE WHERE datevalue(RATEDT) <= :RATEDT ORDER BY currid", {{"RATEDT", QDate(2024, 6, 1)}},
         {{"1"}, {"2"}}},
        {"Trim removes blanks only", "", "SELECT '[' & Trim('  a b  ') & ']', Len('  x') FROM DUAL", {},
         {{"[a b]", "3"}}},
        {"& with a parameter operand", "", "SELECT Name FROM [PARAMETERS] WHERE Name LIKE :p & '%'", {{"p", "r"}},
         {{"Rate"}}},
        {"& right after a keyword", "", "SELECT'<'&Name FROM [PARAMETERS] WHERE Parameterid = 1", {}, {{"<qty"}}},
        {"an operand of & ends where the next one begins: an alias, a sort order", "",
         "SELECT Name & '-' & Left(Transid, 2) label FROM [PARAMETERS] WHERE Parameterid < 3 ORDER BY Type & Parameterid DESC", {},
         {{"Rate-ab"}, {"qty- A"}}},
        {"& with Left(), a date literal and a parameter on its right", "",
         "SELECT '<' & Left(Name, 1) & #3/1/2024# & :p FROM [PARAMETERS] WHERE Parameterid = 2", {{"p", ">"}},
         {{"<R2024-03-01>"}}},
    };
    for (const DialectCase &c : cases) {
        SCOPED_TRACE(c.why);
        // The preparing statement goes through query() as well, so it is translated like the
        // others; its empty result is ignored.
        if (!c.before.isEmpty())
            query(c.before);
        // EXPECT, not ASSERT, so one wrong statement doesn't hide the cases after it; the trace
        // above names the one that failed.
        EXPECT_EQ(show(query(c.sql, c.params)), show(c.expected)) << c.sql.toStdString();
    }
}

// Here the opened file and its template are the same file, so the TARNSOURCE qualifier has to
// resolve to the connection's own tables, written plain or in brackets. The count is 2 because
// ZETA and ACME have an id and the third row has none.
TEST_F(DialectDb, TemplateQualifierOnTheTemplateItself)
{
    TDatabase own("DialectOnTemplate");
    own.SetTemplateFile(dir.filePath("TARNSOURCE.mdb"));
    own.Open(dir.filePath("TARNSOURCE.mdb"));
    TQuery q(nullptr, "DialectOnTemplate");
    for (const char *sql : {"SELECT COUNT(*) FROM TARNSOURCE.COMPANY WHERE COMPANYID IS NOT NULL",
                            "SELECT COUNT(*) FROM [TARNSOURCE].[COMPANY] WHERE COMPANYID IS NOT NULL"}) {
        SCOPED_TRACE(sql);
        q.SetSQL(sql);
        q.Open();
        EXPECT_EQ(q.Fields(0).AsInteger(), 2);
    }
}

// The DDL that the physical-table builder writes, run as it stands.
TEST_F(DialectDb, DocumentTableDdlRuns)
{
    // The order and the positions matter: the loop inserts a row before index 12, and the trace
    // check below takes the foreign key from index 8. Adding or removing a statement above either
    // one means changing those numbers. Retyping goes by way of a spare column: add it, copy, drop
    // the old one, add it anew, copy back, drop the spare.
    const QStringList ddl = {
        "Create Table [SALES] (SALESid Double, KorvexDoc Text(1),Approval Double,ApprovalStatus  Text(1),MaxApproved Double,"
        "Cancel Text(1),T1Sourceid Double,LaTemplateid Double, MatchDefId Double,Transid Text(5), Constraint QPKSALESid "
        "Primary Key(SALESid))",
        "Create Table [SALESITEM] (SALESITEMid Double , SALESId Double ,  ParentRecordid Number , SALESITEMRow Double,  "
        "Constraint QPKSALESITEMid Primary Key(SALESITEMid))",
        "Alter table [SALES] add [qty]  INTEGER",
        "Alter table [SALES] add [amount]  DOUBLE",
        "Alter table [SALES] add [code]  Text(10)",
        "Alter table [SALES] add [remarks] Memo",
        "Alter table [SALES] add [billdate]  DATE",
        "Alter table [SALESITEM] add partyid  Double ",
        "Alter table [SALESITEM] Add CONSTRAINT FK_PARTY_PARTYid  FOREIGN KEY([partyid]) REFERENCES [PARTY] ( PARTYid ) ",
        "Create Table [SLHISTORY] (RecordID Integer Primary Key, ModifiedDate Date, ModifiedTime Varchar(10), "
        "UserName Varchar(30), FieldName Varchar(30), OldValue Varchar(30), NewValue Varchar(30), RowNo Integer, DelFlag Char(1))",
        "Create Table SLOPERATIONS (SLOPERATIONSID Number, SALESid Number, OperationType Text(1), DefinitionId Double, UserID Double)",
        "Alter table [SALES] Drop Column [amount]",
        // Retyping a column keeps its values.
        "ALTER TABLE sales ADD POSTGRESTEMPcode Text(20)",
        "UPDATE sales SET POSTGRESTEMPcode=code",
        "ALTER TABLE sales DROP COLUMN code",
        "ALTER TABLE sales ADD code Text(20)",
        "UPDATE sales SET code=POSTGRESTEMPcode",
        "ALTER TABLE sales DROP COLUMN POSTGRESTEMPcode",
    };
    for (int i = 0; i < ddl.size(); ++i) {
        // Index 12 is the first retyping step. By then all the columns named in the INSERT exist,
        // and the row must be in place before the copying starts, or the retyping would have no
        // values to keep.
        if (i == 12)
            db->ExecSQL("INSERT INTO SALES (SALESid, qty, code, remarks, billdate) VALUES (1, 5, '00123', 'Long', '2024-03-15')");
        SCOPED_TRACE(ddl[i].toStdString());
        EXPECT_NO_THROW(db->ExecSQL(ddl[i]));
    }
    // The foreign key SQLite cannot add is skipped and traced, not run and not an error.
    QStringList traced;
    // The first hook says whether tracing is on, the second receives each line. The second one
    // holds a reference to the local list, so it must not stay installed after this test returns.
    SqlDialect::SetTraceHooks([] { return true; }, [&](const QString &line) { traced << line; });
    const auto fk = SqlDialect::Translate(ddl[8]);
    // Removed before the checks, because ASSERT_EQ can leave the function early and would leave
    // the hook pointing at a list that is gone.
    SqlDialect::SetTraceHooks({}, {});
    EXPECT_TRUE(fk.skipped);
    EXPECT_TRUE(fk.sql.isEmpty());
    ASSERT_EQ(traced.size(), 1);
    EXPECT_TRUE(traced[0].contains("Skipped") && traced[0].contains("FK_PARTY_PARTYid")) << traced[0].toStdString();

    // The code "00123" has been copied out and back by now; a numeric column on the way would have
    // returned 123.
    EXPECT_EQ(show(query("SELECT SALESid, qty, code, remarks, billdate FROM SALES")),
              show({{"1", "5", "00123", "Long", "2024-03-15"}}));
    // The stored text is 'Long' and the query asks for 'LONG': text columns made through the
    // dialect compare without regard to case.
    EXPECT_EQ(show(query("SELECT COUNT(*) FROM SALES WHERE code = '00123' AND remarks = 'LONG'")), show({{"1"}}));
    // Declared types as SQLite keeps them: no NUMERIC affinity that would turn "00123" into 123.
    EXPECT_EQ(show(query("SELECT name, type FROM pragma_table_info('SALES') WHERE name IN ('qty','code','remarks','billdate','Approval') ORDER BY cid")),
              show({{"Approval", "REAL"}, {"qty", "INTEGER"}, {"remarks", "TEXT"}, {"billdate", "DATE TEXT"}, {"code", "TEXT"}}));
    EXPECT_EQ(show(query("SELECT type FROM pragma_table_info('SLOPERATIONS') WHERE name = 'SALESid'")), show({{"REAL"}}));
    // The primary key constraint holds.
    EXPECT_THROW(db->ExecSQL("INSERT INTO SALES (SALESid) VALUES (1)"), EDatabaseError);
}

// Comments stand where a definition could be cut wrongly: after a comma, before the comma that
// opens the next line, and before the closing bracket. The length in Text( 20 ) also has blanks
// around it. All four columns must survive with their types.
TEST_F(DialectDb, CommentsAndLengthsInColumnDefinitions)
{
    // A line comment after a definition ends at its line; the definitions after it stay.
    db->ExecSQL("CREATE TABLE NOTES (a Text(10), -- the code\n  b Double -- the amount\n, c Text( 20 ) -- last\n)");
    db->ExecSQL("ALTER TABLE NOTES ADD d Varchar(5) -- added later");
    EXPECT_EQ(show(query("SELECT name, type FROM pragma_table_info('NOTES') ORDER BY cid")),
              show({{"a", "TEXT"}, {"b", "REAL"}, {"c", "TEXT"}, {"d", "TEXT"}}));
    // The parameter stands before the trailing comment and must still be found and bound. The 2
    // goes into a REAL column and still reads back as "2", not "2.0".
    query("INSERT INTO NOTES (a, b, c, d) VALUES (:a, 2, 'x', 'y') -- one row", {{"a", "k"}});
    EXPECT_EQ(show(query("SELECT a, b FROM NOTES")), show({{"k", "2"}}));
}

// An Access make-table query becomes CREATE TABLE ... AS SELECT, which runs as it is written too.
TEST_F(DialectDb, SelectIntoMakesATableOfTheRows)
{
    // Only an INTO of the outer SELECT itself makes a table. The one behind a bracketed subquery
    // still counts, while INSERT INTO and the word inside a text literal stay as they are. A
    // bracketed target becomes a quoted name, and :m becomes a positional mark.
    const QList<QPair<QString, QString>> cases = {
        {"SELECT MASTERID, MONTHNO INTO TMP1 FROM MASTER WHERE MASTERID > :m",
         "CREATE TABLE TMP1 AS SELECT MASTERID, MONTHNO FROM MASTER WHERE MASTERID > ?"},
        {"select * into [Tmp 2] from MASTER", "CREATE TABLE \"Tmp 2\" AS select * from MASTER"},
        {"SELECT (SELECT max(a) FROM JUNK) AS m INTO T3 FROM DUAL",
         "CREATE TABLE T3 AS SELECT (SELECT max(a) FROM JUNK) AS m FROM DUAL"},
        {"INSERT INTO T4 SELECT * FROM MASTER", "INSERT INTO T4 SELECT * FROM MASTER"},
        {"SELECT 'into x' FROM DUAL", "SELECT 'into x' FROM DUAL"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SqlDialect::Translate(c.first).sql.toStdString(), c.second.toStdString()) << c.first.toStdString();

    // Executed, not opened, since the translated statement creates a table and returns no rows.
    // MASTERID > 1 leaves only record 2 of the two in MASTER.
    TQuery make(nullptr, "DialectCompany");
    make.SetSQL("SELECT MASTERID, MODIFIEDON INTO TMP1 FROM MASTER WHERE MASTERID > :m");
    make.ParamByName("m").SetAsInteger(1);
    make.ExecSQL();
    EXPECT_EQ(show(query("SELECT MASTERID FROM TMP1")), show({{"2"}}));
    db->ExecSQL("CREATE TABLE TMP2 AS SELECT a FROM JUNK");
    EXPECT_EQ(show(query("SELECT a FROM TMP2")), show({{"a"}}));
    // The target must be one plain name: a missing name and one qualified by a schema are both
    // refused.
    for (const char *bad : {"SELECT a INTO FROM JUNK", "SELECT a INTO main.T FROM JUNK"})
        EXPECT_THROW(SqlDialect::Translate(bad), EDatabaseError) << bad;
}

TEST(SqlDialect, UntranslatableConstructsAreNamed)
{
    // Each pair holds a statement and the piece of it the error message must name. Several of
    // these would get past SQLite itself, which takes ?, $a and @a as parameters and accepts
    // unknown or absent column types, so the dialect has to stop them. now() - LASTUPDATED is fine
    // alone, but in now() - LASTUPDATED * 2 the product binds first, so it can't be turned into a
    // difference in days. The NUL is added as a QChar because inside a C literal it would end the
    // text.
    const QList<QPair<QString, QString>> cases = {
        {"SELECT TOP 5 * FROM X", "TOP"},
        {"SELECT DISTINCTROW a FROM X", "DISTINCTROW"},
        {"SELECT now() + 1 FROM DUAL", "now() +"},
        {"SELECT 5 - now() FROM DUAL", "now()"},
        {"SELECT * FROM X WHERE now() - LASTUPDATED * 2 > 1", "now() - LASTUPDATED *"},
        {"SELECT * FROM X WHERE d > #31/31/2024#", "#31/31/2024#"},
        {"CREATE TABLE T (a Currency)", "Currency"},
        {"CREATE TABLE T (a)", "column a has no type"},
        {"CREATE TABLE T (a Text(junk))", "the length (junk) of column a"},
        {"CREATE TABLE T (a Text(:p), b Double)", "the length (:p) of column a"},
        {"CREATE TABLE T (a Double, b Varchar(1.5))", "the length (1.5) of column b"},
        {"ALTER TABLE T ADD a Text()", "the length () of column a"},
        {"ALTER TABLE T ADD a Char(5, 2)", "the length (5, 2) of column a"},
        {"CREATE TABLE T (a Text Text(20))", "Text after the type of column a"},
        {"ALTER TABLE T ALTER COLUMN a Text(5)", "ALTER"},
        {"ALTER TABLE T ADD CONSTRAINT PK1 PRIMARY KEY (a)", "ADD CONSTRAINT PRIMARY"},
        {"SELECT 'a' & 1 + 2 FROM DUAL", "'&' next to '+'"},
        {"SELECT 1 FROM DUAL; DROP TABLE X", "one statement"},
        {"SELECT 'abc FROM DUAL", "unterminated text literal"},
        {"SELECT [abc FROM DUAL", "unterminated bracketed name"},
        {"SELECT * FROM X WHERE a = ?", "positional parameter"},
        {"SELECT * FROM X WHERE a = $a OR b = :b", "the parameter $a"},
        {"SELECT * FROM X WHERE a = @a", "the parameter @a"},
        {"SELECT * FROM X WHERE a = :1", "the parameter :1"},
        {"UPDATE X SET m = :FORMAT(d, 'YYMM')", "the parameter :FORMAT followed by \"(d\""},
        {"SELECT * FROM X WHERE a = :a::b", "the parameter :a followed by \"::\""},
        {QString("SELECT 'a") + QChar(0) + "' & b FROM X", "NUL character"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first.toStdString());
        try {
            SqlDialect::Translate(c.first);
            // Reached only when Translate accepted the statement, which is the failure here. It
            // doesn't end the loop.
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError &e) {
            // Matched as a case-sensitive part of the message, so rewording an error in the
            // dialect can break this test.
            EXPECT_TRUE(e.Message().contains(c.second)) << e.Message().toStdString();
        }
    }
}

TEST(SqlDialect, ServerStatementsAreWrittenThePostgreSQLWay)
{
    // With this option Translate writes for PostgreSQL. Only the resulting text is compared, so no
    // server is needed.
    SqlDialect::Options server;
    server.postgres = true;
    // Spaces count in the expected texts: cutting out "TOP 10" or "*" leaves its surrounding
    // blanks behind. Bracketed and quoted names come out in lower case because PostgreSQL folds
    // unquoted names that way and a quoted "Name" would not match them. Operands of & are wrapped
    // in COALESCE, since || with NULL gives NULL. The difference from now() is in seconds, and
    // 86400 of them make the day that Access counts in. The foreign key that is skipped for SQLite
    // is kept here.
    const QList<QPair<QString, QString>> cases = {
        {"SELECT [Name], \"ID\" FROM [PARTY] WHERE [Id] = :id", "SELECT \"name\", \"id\" FROM \"party\" WHERE \"id\" = ?"},
        {"SELECT TOP 10 a FROM T ORDER BY a DESC;", "SELECT   a FROM T ORDER BY a DESC LIMIT 10"},
        {"SELECT LCase(a), UCase(b), Mid(c, 2), Len(d), Asc(e), Nz(f), Nz(g, 0) FROM T",
         "SELECT lower(a), upper(b), substr(c, 2), length(d), ascii(e), COALESCE(f, ''), COALESCE(g, 0) FROM T"},
        {"SELECT IIf(a > 1, 'x', 'y') FROM T WHERE IsNull(b)", "SELECT CASE WHEN a > 1 THEN 'x' ELSE 'y' END FROM T WHERE (b) IS NULL"},
        {"SELECT a & b FROM T", "SELECT COALESCE(CAST(a AS text), '') || COALESCE(CAST(b AS text), '') FROM T"},
        {"SELECT * FROM T WHERE d > #02/29/2024# AND now() - d > 1",
         "SELECT * FROM T WHERE d > TIMESTAMP '2024-02-29' AND (EXTRACT(EPOCH FROM (LOCALTIMESTAMP(0) - CAST(d AS timestamp))) / 86400.0) > 1"},
        {"SELECT Format(d, 'YYYYMM'), now(), date() FROM T", "SELECT to_char(d, 'YYYYMM'), LOCALTIMESTAMP(0), CURRENT_DATE FROM T"},
        {"CREATE TABLE T (ID INTEGER PRIMARY KEY, A Text(20) NOT NULL, B Memo, C Double, D Number, E DATE, F LongBinary, G Char(3))",
         "CREATE TABLE T (ID bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, A varchar(20) NOT NULL, B text, C double precision, D double precision, "
         "E timestamp(0), F bytea, G char(3))"},
        {"CREATE TABLE T (K Text(8) COLLATE BINARY, L Text COLLATE NOCASE)", "CREATE TABLE T (K varchar(8) COLLATE \"C\", L text)"},
        {"ALTER TABLE T ADD CONSTRAINT FK1 FOREIGN KEY (A) REFERENCES U (A)", "ALTER TABLE T ADD CONSTRAINT FK1 FOREIGN KEY (A) REFERENCES U (A)"},
        {"delete * from T where a = 1", "delete  from T where a = 1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SqlDialect::Translate(c.first, server).sql.toStdString(), c.second.toStdString()) << c.first.toStdString();
    // What the server cannot be given is named, as on a company file.
    const QList<QPair<QString, QString>> refused = {
        {"SELECT COUNT(*) FROM TARNSOURCE.COMPANY", "template's table TARNSOURCE.COMPANY"},
        {"SELECT * FROM [TARNSOURCE].COMPANY", "template's table \"TARNSOURCE\""},
        {"SELECT * FROM T WHERE a IN (SELECT TOP 1 a FROM U)", "TOP"},
        {"SELECT InStr(3, a, 'x') FROM T", "InStr with a start position"},
        {"SELECT IIf(a, b) FROM T", "IIf needs three arguments"},
    };
    // TOP is accepted in an outer SELECT, where it can become a LIMIT at the end, but refused in a
    // subquery. The template's tables are refused whether the qualifier is bracketed or not.
    for (const auto &c : refused) {
        try {
            SqlDialect::Translate(c.first, server);
            ADD_FAILURE() << c.first.toStdString() << ": no error";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.Message().contains(c.second)) << e.Message().toStdString();
        }
    }
}

TEST(SqlDialect, RewritesLeaveQuotedTextAlone)
{
    // The literal packs in one example of each thing the dialect rewrites elsewhere, and must come
    // out untouched. Only the brackets and parameters outside the quotes change.
    const auto tr = SqlDialect::Translate("SELECT 'delete * from & now()-x :p [y] #1#', \"a&b\" FROM [T] WHERE c = :p AND d = :q OR e = :P");
    EXPECT_EQ(tr.sql.toStdString(),
              "SELECT 'delete * from & now()-x :p [y] #1#', \"a&b\" FROM \"T\" WHERE c = ? AND d = ? OR e = ?");
    // Every mark gets its own entry, in order and as spelled, so the list lines up with the
    // question marks: :p and :P fill the first and the third.
    EXPECT_EQ(tr.params, (QStringList{"p", "q", "P"}));
    // ParamNames, in contrast, lists each name once regardless of case, keeping the first
    // spelling, and skips the quoted ':b'.
    EXPECT_EQ(SqlDialect::ParamNames("SELECT :a, ':b', :A, :c"), (QStringList{"a", "c"}));
    // LEFT is also a function in Access; before JOIN it must be left as a keyword.
    EXPECT_EQ(SqlDialect::Translate("SELECT a FROM t LEFT JOIN u ON t.x = u.x").sql.toStdString(),
              "SELECT a FROM t LEFT JOIN u ON t.x = u.x");
}

// A name starts with an ASCII letter or underscore, goes on with ASCII letters, digits and
// underscores, and has 1 to 64 characters. Others are refused, not escaped.
TEST(SqlDialect, QuoteIdentAcceptsOnlyPlainNames)
{
    EXPECT_EQ(SqlDialect::quoteIdent("SALES_1").toStdString(), "\"SALES_1\"");
    EXPECT_EQ(SqlDialect::quoteIdent("_x").toStdString(), "\"_x\"");
    EXPECT_EQ(SqlDialect::quoteIdent("a0_Z9").toStdString(), "\"a0_Z9\"");
    EXPECT_NO_THROW(SqlDialect::quoteIdent(QString(64, 'a')));
    // The odd ones guard against common slips in such a check: "abc\n" would pass a regular
    // expression that ends in a plain $, and U+0660 is a digit to Unicode-aware tests though not
    // an ASCII one.
    for (const QString &bad : {QString("a;drop"), QString("x]"), QString(), QString(65, 'a'), QString("1abc"),
                               QString("a b"), QString("a\"b"), QString("é"), QString("abc\n"), QString("a\nb"),
                               QString("Z\u0660")}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_THROW(SqlDialect::quoteIdent(bad), EDatabaseError);
    }
}

// Recognises a plain SELECT * from one table and hands back its schema and name without brackets;
// an unqualified table gives an empty schema. Even an alias, as in FROM A x, is enough for a no.
// After a no, the two output values are not checked.
TEST(SqlDialect, SingleTableQueriesAreRecognised)
{
    QString schema, table;
    EXPECT_TRUE(SqlDialect::SingleTable("SELECT * FROM CONNECTINFO WHERE CONNECTNO = :cno", &schema, &table));
    EXPECT_EQ(table, "CONNECTINFO");
    EXPECT_TRUE(schema.isEmpty());
    EXPECT_TRUE(SqlDialect::SingleTable("select * from TARNSOURCE.[COMPANY] order by 1", &schema, &table));
    EXPECT_EQ(schema, "TARNSOURCE");
    EXPECT_EQ(table, "COMPANY");
    for (const char *ro : {"SELECT * FROM A, B", "SELECT * FROM A JOIN B ON A.x=B.x", "SELECT DISTINCT x FROM A",
                           "SELECT x, COUNT(*) FROM A GROUP BY x", "SELECT * FROM A x", "UPDATE A SET x = 1",
                           "SELECT * FROM (SELECT * FROM A)"})
        EXPECT_FALSE(SqlDialect::SingleTable(ro, &schema, &table)) << ro;
}

} // namespace

// Stored dates and times are ISO text, whatever the year.
TEST(SqlDialect, IsoTextOfDatesAndTimes)
{
    // The year is padded to four digits, so 999 becomes "0999" and still sorts properly as text,
    // and a fifth digit is kept. Milliseconds are cut, not rounded: 23:59:59.999 must not roll
    // over into the next day.
    const struct
    {
        QDateTime at;
        const char *text;
    } cases[] = {
        {QDateTime(QDate(2026, 1, 5), QTime(0, 0, 0)), "2026-01-05 00:00:00"},
        {QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999)), "1999-12-31 23:59:59"},
        {QDateTime(QDate(1000, 2, 9), QTime(7, 8, 9)), "1000-02-09 07:08:09"},
        {QDateTime(QDate(999, 3, 4), QTime(1, 2, 3)), "0999-03-04 01:02:03"},
        {QDateTime(QDate(10000, 1, 1), QTime(12, 0, 0)), "10000-01-01 12:00:00"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(SqlDialect::IsoDateTime(c.at), QLatin1String(c.text));
        // The expected date is everything before the first blank. Taking ten characters would be
        // wrong for the year 10000, whose date has eleven.
        EXPECT_EQ(SqlDialect::IsoDate(c.at.date()), QString::fromLatin1(c.text).left(QString::fromLatin1(c.text).indexOf(u' ')));
    }
    // Invalid dates give an empty text. QString treats null and empty as equal, so this doesn't
    // tell which of the two is returned.
    EXPECT_EQ(SqlDialect::IsoDateTime(QDateTime()), QString());
    EXPECT_EQ(SqlDialect::IsoDate(QDate()), QString());
}
