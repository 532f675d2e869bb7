// The database layer on both engines: a company file and a database on the PostgreSQL server of the run. One list
// of tests, run on each; the server's run skips, saying why, when there is no server.
#include "platform/SchemaCatalogue.h"
#include "platform/ServerCompany.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "testing/BothEngines.h"
#include "testing/TestServer.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs each test below on a fresh, empty company, once as an SQLite file and once as a PostgreSQL
// database. The fixture owns the company and the main connection, and queries reach a connection
// by its name, so a test works as a second workstation by opening another name and passing it to
// the helpers. Tests write Access-style SQL and expect the same result from both engines,
// branching only where the engines differ. The tests after this fixture need a server of their
// own, to break connections or to receive a copied file.
class Engines : public ::testing::TestWithParam<Engine>
{
protected:
    // A skip or a failed assertion returns from here at once, and GoogleTest then leaves out the
    // test body, so no test runs with db still null.
    void SetUp() override
    {
        if (GetParam() == Engine::Server) {
            QString whyNot;
            if (!TestServer::Available(&whyNot))
                GTEST_SKIP() << whyNot.toStdString();
            // A non-null server is what marks the server run from here on: connect() and the tests
            // ask this pointer rather than the parameter.
            server = std::make_unique<TestServer>();
        } else {
            ASSERT_TRUE(dir.isValid());
            file = dir.filePath(QStringLiteral("company.db"));
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly)); // an empty file is an empty SQLite database
        }
        // This name is the default of exec() and scalar(), so the main connection must be open
        // under it before either is used.
        db = connect(QStringLiteral("KorvexPDM"));
    }

    // Another connection to the same company, as another workstation has.
    std::unique_ptr<TDatabase> connect(const QString &name)
    {
        // The caller owns the connection, and it lasts only as long as the returned pointer: a
        // test that drops the pointer closes the workstation. If opening throws, the half-made
        // object is destroyed on the way out and its name is free again.
        auto d = std::make_unique<TDatabase>(name);
        if (server)
            d->OpenServer(server->Source());
        else
            d->Open(file);
        return d;
    }

    // The query finds its connection by the name in `on`, so a connection of that name must be
    // open. A refused statement comes out as EDatabaseError, which several tests rely on.
    void exec(const QString &sql, const QString &on = QStringLiteral("KorvexPDM"))
    {
        TQuery q(nullptr, on);
        q.SetSQL(sql);
        q.ExecSQL();
    }

    // Gives the first field of the first row as text and ignores the rest. A result without rows
    // gives a marker text, so it cannot be mistaken for an empty value. Most tests join several
    // figures into one text with & and compare them in a single call.
    QString scalar(const QString &sql, const QString &on = QStringLiteral("KorvexPDM"))
    {
        TQuery q(nullptr, on);
        q.SetSQL(sql);
        q.Open();
        return q.Eof() ? QStringLiteral("<no row>") : q.Fields(0).AsString();
    }

    // The column types are Access names, which both engines must accept. Only ID is constrained;
    // the other columns may stay NULL, and several tests insert just ID and NAME. The tests that
    // add columns count on exactly six here.
    void makeParty()
    {
        exec(QStringLiteral("CREATE TABLE PARTY (ID INTEGER PRIMARY KEY, NAME Text(40), BALANCE Double, "
                            "NOTE Memo, SINCE DATE, PHOTO LongBinary)"));
    }

    // Members are destroyed in reverse order, so db closes first, then the test server goes, and
    // the directory with the company file is removed last. Keep db at the end: otherwise the file
    // or the server would go while the connection is still open.
    QTemporaryDir dir;
    QString file;
    std::unique_ptr<TestServer> server;
    std::unique_ptr<TDatabase> db;
};

// Writes one row through bound parameters and reads it back, checking both the values and the
// types they arrive in.
TEST_P(Engines, BoundValuesComeBackWithTheirTypes)
{
    makeParty();
    TQuery ins(nullptr, QStringLiteral("KorvexPDM"));
    ins.SetSQL(QStringLiteral("INSERT INTO PARTY (ID, NAME, BALANCE, NOTE, SINCE, PHOTO) VALUES (:id, :name, :balance, :note, :since, :photo)"));
    ins.ParamByName(QStringLiteral("id")).SetAsInteger(7);
    // The quotes and the question mark would end a literal or pass for a placeholder if the value
    // were pasted into the SQL; the last two letters are outside ASCII. The same text is bound
    // again in the WHERE below, so it must match as well as be stored.
    ins.ParamByName(QStringLiteral("name")).SetAsString(QStringLiteral("O'Brien \"Ltd\" ? € ü"));
    ins.ParamByName(QStringLiteral("balance")).SetAsFloat(0.1);
    // Clearing a parameter binds NULL, which is read back as a null field further down.
    ins.ParamByName(QStringLiteral("note")).Clear();
    // The column is declared DATE, yet the time of day must survive with the date.
    ins.ParamByName(QStringLiteral("since")).SetAsDateTime(QDateTime(QDate(2024, 2, 29), QTime(13, 5, 9)));
    // The length is given because the data begins with a zero byte, at which a plain C string
    // would end.
    ins.ParamByName(QStringLiteral("photo")).SetValue(QByteArray("\x00\x01\xff\x27", 4));
    ins.ExecSQL();
    EXPECT_EQ(ins.RowsAffected(), 1);

    TQuery q(nullptr, QStringLiteral("KorvexPDM"));
    // TWICE is computed and so has no declared column type to go by; 7 * 2 must still read as the
    // integer 14.
    q.SetSQL(QStringLiteral("SELECT ID, NAME, BALANCE, NOTE, SINCE, PHOTO, ID * 2 AS TWICE FROM PARTY WHERE NAME = :name"));
    q.ParamByName(QStringLiteral("name")).SetAsString(QStringLiteral("O'Brien \"Ltd\" ? € ü"));
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    // Field names are found in any case, and an integer column arrives as a 64-bit integer on both
    // engines.
    EXPECT_EQ(q.FieldByName(QStringLiteral("id")).Value().typeId(), QMetaType::LongLong);
    EXPECT_EQ(q.FieldByName(QStringLiteral("ID")).AsInteger(), 7);
    EXPECT_EQ(q.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("O'Brien \"Ltd\" ? € ü"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("BALANCE")).Value().typeId(), QMetaType::Double);
    // Compared exactly, without a tolerance: the double must come back as the very value that was
    // bound.
    EXPECT_EQ(q.FieldByName(QStringLiteral("BALANCE")).AsFloat(), 0.1);
    EXPECT_TRUE(q.FieldByName(QStringLiteral("NOTE")).IsNull());
    EXPECT_EQ(q.FieldByName(QStringLiteral("SINCE")).AsDateTime(), QDateTime(QDate(2024, 2, 29), QTime(13, 5, 9)));
    EXPECT_EQ(q.FieldByName(QStringLiteral("PHOTO")).Value().toByteArray(), QByteArray("\x00\x01\xff\x27", 4));
    EXPECT_EQ(q.FieldByName(QStringLiteral("TWICE")).AsInteger(), 14);
    // ValueAt() counts the columns of the SELECT from 0, so 0 is ID, 2 is BALANCE and 3 is NOTE.
    EXPECT_EQ(q.ValueAt(0).kind, TQuery::StoredValue::Integer);
    EXPECT_EQ(q.ValueAt(2).kind, TQuery::StoredValue::Real);
    EXPECT_EQ(q.ValueAt(3).kind, TQuery::StoredValue::Null);
}

// One query object runs five times with only its parameters changed; values left over from an
// earlier run would show in the sum or the names.
TEST_P(Engines, OneStatementRunsAgainWithOtherValues)
{
    makeParty();
    TQuery ins(nullptr, QStringLiteral("KorvexPDM"));
    // :id stands twice in the statement, and one assignment must fill both places.
    ins.SetSQL(QStringLiteral("INSERT INTO PARTY (ID, NAME, BALANCE) VALUES (:id, :name, :id * 1.5)"));
    for (int id = 1; id <= 5; ++id) {
        ins.ParamByName(QStringLiteral("id")).SetAsInteger(id);
        ins.ParamByName(QStringLiteral("name")).SetAsString(QStringLiteral("P%1").arg(id));
        ins.ExecSQL();
    }
    TQuery upd(nullptr, QStringLiteral("KorvexPDM"));
    upd.SetSQL(QStringLiteral("UPDATE PARTY SET NAME = NAME & '!' WHERE ID > :above"));
    upd.ParamByName(QStringLiteral("above")).SetAsInteger(2);
    upd.ExecSQL();
    // IDs 3, 4 and 5 lie above 2, so three rows change.
    EXPECT_EQ(upd.RowsAffected(), 3);
    // The balances are 1.5 + 3 + 4.5 + 6 + 7.5 = 22.5, and the greatest name is P5 with the mark
    // the update added.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) & '|' & SUM(BALANCE) & '|' & MAX(NAME) FROM PARTY")), QStringLiteral("5|22.5|P5!"));
}

// The same query object is opened twice without setting its SQL again, so the column list of the
// first opening must not be reused after the ALTER TABLE.
TEST_P(Engines, ATableChangedByThisConnectionIsReadWithItsNewColumns)
{
    makeParty();
    exec(QStringLiteral("INSERT INTO PARTY (ID, NAME) VALUES (1, 'A')"));
    TQuery q(nullptr, QStringLiteral("KorvexPDM"));
    q.SetSQL(QStringLiteral("SELECT * FROM PARTY"));
    q.Open();
    EXPECT_EQ(q.FieldCount(), 6);
    exec(QStringLiteral("ALTER TABLE PARTY ADD COLUMN CITY Text(20)"));
    q.Open();
    ASSERT_EQ(q.FieldCount(), 7);
    EXPECT_TRUE(q.HasField(QStringLiteral("CITY")));
}

// The harder case of the test before: the table is changed by a connection that the reading one
// hears nothing from, so the stale column list can only be noticed when the query is opened again.
TEST_P(Engines, ATableChangedByAnotherConnectionIsReadWithItsNewColumns)
{
    makeParty();
    exec(QStringLiteral("INSERT INTO PARTY (ID, NAME) VALUES (1, 'A')"));
    auto other = connect(QStringLiteral("OtherWorkstation"));
    TQuery q(nullptr, QStringLiteral("KorvexPDM"));
    q.SetSQL(QStringLiteral("SELECT * FROM PARTY"));
    q.Open();
    EXPECT_EQ(q.FieldCount(), 6);
    // Outside a transaction, then inside one, which goes on.
    int columns = 6;
    // The first round adds CITY and reads seven columns outside a transaction. In the second the
    // count reaches 8, so the transaction begins after ZIP was added and before the query is
    // opened again.
    for (const char *column : {"CITY", "ZIP"}) {
        exec(QStringLiteral("ALTER TABLE PARTY ADD COLUMN %1 Text(20)").arg(QLatin1String(column)), QStringLiteral("OtherWorkstation"));
        if (++columns == 8)
            db->StartTransaction();
        q.Open();
        EXPECT_EQ(q.FieldCount(), columns) << column;
        EXPECT_TRUE(q.HasField(QLatin1String(column)));
        EXPECT_EQ(q.RecordCount(), 1) << column;
    }
    // Reading the changed table must not have cost the transaction: it is still open, takes an
    // update of the new column and commits it for the other workstation to see.
    EXPECT_TRUE(db->InTransaction());
    exec(QStringLiteral("UPDATE PARTY SET ZIP = '9'"));
    db->Commit();
    EXPECT_EQ(scalar(QStringLiteral("SELECT ZIP FROM PARTY"), QStringLiteral("OtherWorkstation")), QStringLiteral("9"));
}

// Takes one transaction back and commits another, and checks that starting twice or committing
// without a transaction is refused.
TEST_P(Engines, TransactionsCommitAndRollBackWhole)
{
    makeParty();
    EXPECT_FALSE(db->InTransaction());
    db->StartTransaction();
    EXPECT_TRUE(db->InTransaction());
    // The refused second start leaves the first transaction open, as the rollback below still
    // undoes the insert.
    EXPECT_THROW(db->StartTransaction(), EDatabaseError);
    exec(QStringLiteral("INSERT INTO PARTY (ID, NAME) VALUES (1, 'gone')"));
    db->Rollback();
    EXPECT_FALSE(db->InTransaction());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PARTY")), QStringLiteral("0"));

    db->StartTransaction();
    exec(QStringLiteral("INSERT INTO PARTY (ID, NAME) VALUES (2, 'kept')"));
    // The commit steps run inside the transaction, just before its commit.
    ASSERT_TRUE(db->AddCommitStep(QStringLiteral("total"), [&] { exec(QStringLiteral("UPDATE PARTY SET BALANCE = 9")); }));
    db->Commit();
    EXPECT_FALSE(db->InTransaction());
    // The 9 comes from the commit step alone, since the insert set no balance. A whole double
    // joins into text without decimals on both engines.
    EXPECT_EQ(scalar(QStringLiteral("SELECT NAME & '=' & BALANCE FROM PARTY")), QStringLiteral("kept=9"));
    EXPECT_THROW(db->Commit(), EDatabaseError);
}

// Row b is undone and rows a and c stay, which gives a count of 2 with a as the least name and c
// as the greatest.
TEST_P(Engines, SavepointsUndoPartOfATransaction)
{
    makeParty();
    // A savepoint needs an open transaction; without one it is refused and none is started.
    EXPECT_THROW(db->Savepoint(QStringLiteral("outside")), EDatabaseError);
    db->StartTransaction();
    exec(QStringLiteral("INSERT INTO PARTY (ID, NAME) VALUES (1, 'a')"));
    db->Savepoint(QStringLiteral("line"));
    exec(QStringLiteral("INSERT INTO PARTY (ID, NAME) VALUES (2, 'b')"));
    db->RollbackToSavepoint(QStringLiteral("line"));
    // The name is free to use again after the rollback to it. Releasing it later keeps the rows
    // inserted since.
    db->Savepoint(QStringLiteral("line"));
    exec(QStringLiteral("INSERT INTO PARTY (ID, NAME) VALUES (3, 'c')"));
    db->ReleaseSavepoint(QStringLiteral("line"));
    // A name with a hyphen is refused, and the refusal does not harm the transaction, which still
    // commits below.
    EXPECT_THROW(db->Savepoint(QStringLiteral("no-name")), EDatabaseError);
    db->Commit();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) & ':' & MIN(NAME) & MAX(NAME) FROM PARTY")), QStringLiteral("2:ac"));
}

// PostgreSQL by itself refuses every further statement in a transaction once one has failed, while
// SQLite undoes just the failed one. Callers are promised the second behaviour on both engines.
TEST_P(Engines, AFailedStatementUndoesOnlyItselfInATransaction)
{
    makeParty();
    db->StartTransaction();
    exec(QStringLiteral("INSERT INTO PARTY (ID, NAME) VALUES (1, 'a')"));
    db->Savepoint(QStringLiteral("line"));
    exec(QStringLiteral("INSERT INTO PARTY (ID, NAME) VALUES (2, 'b')"));
    // Two kinds of failure: a duplicate key, found while the statement runs, and an unknown
    // column, found before it touches a row. Neither may end the transaction or the savepoint set
    // above.
    EXPECT_THROW(exec(QStringLiteral("INSERT INTO PARTY (ID, NAME) VALUES (1, 'twice')")), EDatabaseError);
    EXPECT_THROW(exec(QStringLiteral("UPDATE PARTY SET NOSUCH = 1")), EDatabaseError);
    EXPECT_TRUE(db->InTransaction());
    exec(QStringLiteral("INSERT INTO PARTY (ID, NAME) VALUES (3, 'c')"));
    // The savepoint taken before the failure still undoes what followed it.
    db->RollbackToSavepoint(QStringLiteral("line"));
    exec(QStringLiteral("INSERT INTO PARTY (ID, NAME) VALUES (4, 'd')"));
    db->Commit();
    // The rollback removed b and c, so a from before the savepoint and d from after the rollback
    // remain.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) & ':' & MIN(NAME) & MAX(NAME) FROM PARTY")), QStringLiteral("2:ad"));
}

// A message must begin with the name of the query object and carry the engine's own reason, so
// that a reported error can be traced to its query.
TEST_P(Engines, ErrorsNameTheQueryAndTheEnginesReason)
{
    makeParty();
    exec(QStringLiteral("INSERT INTO PARTY (ID, NAME) VALUES (1, 'a')"));
    struct Case
    {
        const char *sql;
        const char *reason; // in the message, whatever the case
    };
    // Each reason is a piece of text that both engines' messages contain. They differ in letter
    // case, as PostgreSQL folds unquoted names to lower case, hence the comparison without regard
    // to case.
    const Case cases[] = {
        {"INSERT INTO PARTY (ID, NAME) VALUES (1, 'twice')", "unique constraint"},
        {"SELECT NOSUCH FROM PARTY", "nosuch"},
        {"SELECT * FROM NOSUCHTABLE", "nosuchtable"},
        {"SELECT * FROM PARTY WHERE ID = = 1", "syntax error"},
    };
    for (const Case &c : cases) {
        TQuery q(nullptr, QStringLiteral("KorvexPDM"));
        q.setObjectName(QStringLiteral("qryParty"));
        q.SetSQL(QString::fromUtf8(c.sql));
        try {
            // The first letter tells how to run the case: the SELECTs are opened, the INSERT is
            // executed.
            q.SQL().startsWith(u'S') ? q.Open() : q.ExecSQL();
            ADD_FAILURE() << c.sql << " ran";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("qryParty: "))) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.reason), Qt::CaseInsensitive)) << c.sql << ": " << e.Message().toStdString();
        }
    }
    // Still the one row from the start: the refused insert left nothing behind.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PARTY")), QStringLiteral("1"));
}

// Changes rows through the query's own fields instead of SQL, then checks the table with a
// separate statement, so the changes must have reached the database and not just the loaded rows.
TEST_P(Engines, LiveQueriesAppendEditAndDeleteRowsByTheirKey)
{
    makeParty();
    TQuery q(nullptr, QStringLiteral("KorvexPDM"));
    q.SetSQL(QStringLiteral("SELECT ID, NAME, BALANCE FROM PARTY ORDER BY ID"));
    q.Open();
    // The first Append() works on an empty result. BALANCE is not set here and stays NULL.
    for (int id : {1, 2, 3}) {
        q.Append();
        q.FieldByName(QStringLiteral("ID")).SetAsInteger(id);
        q.FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("N%1").arg(id));
        q.Post();
    }
    ASSERT_TRUE(q.Locate(QStringLiteral("ID"), 2));
    q.Edit();
    q.FieldByName(QStringLiteral("BALANCE")).SetAsFloat(12.5);
    q.Post();
    ASSERT_TRUE(q.Locate(QStringLiteral("ID"), 3));
    q.Delete();
    // Rows 1 and 2 are left. SUM passes over the NULL balance of row 1, so the total is the 12.5
    // edited into row 2.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) & '|' & SUM(BALANCE) & '|' & MAX(ID) FROM PARTY")), QStringLiteral("2|12.5|2"));
}

// The other connection reads while the transaction is open: it must neither wait for it nor see
// its row, and must see the row once it is committed.
TEST_P(Engines, AnotherConnectionSeesOnlyCommittedRows)
{
    makeParty();
    auto other = connect(QStringLiteral("OtherWorkstation"));
    db->StartTransaction();
    exec(QStringLiteral("INSERT INTO PARTY (ID, NAME) VALUES (1, 'a')"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PARTY"), QStringLiteral("OtherWorkstation")), QStringLiteral("0"));
    db->Commit();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PARTY"), QStringLiteral("OtherWorkstation")), QStringLiteral("1"));
}

// Runs Access functions, bracketed names and # dates on both engines and compares the rows as
// text, which also pins how numbers and joined values are written.
TEST_P(Engines, AccessStatementsGiveTheSameRowsOnBoth)
{
    makeParty();
    // The rows are chosen for the cases below: a positive, a negative and a zero balance, NOTE
    // missing in 1 and 3, SINCE missing in 3, and date literals in both orders, with and without a
    // time.
    exec(QStringLiteral("INSERT INTO PARTY (ID, NAME, BALANCE, NOTE, SINCE) VALUES (1, 'Alpha', 10.5, NULL, #2024-01-15#)"));
    exec(QStringLiteral("INSERT INTO PARTY (ID, NAME, BALANCE, NOTE, SINCE) VALUES (2, 'beta', -3, 'memo', #12/31/2023 08:30:00#)"));
    exec(QStringLiteral("INSERT INTO PARTY (ID, NAME, BALANCE) VALUES (3, 'Gamma', 0)"));
    struct Case
    {
        const char *access;
        const char *rows; // the first column of every row, joined by "|"
        bool onFile = true; // SQLite has no translation of it
    };
    // Some results by hand, for 'Gamma': Mid from 2 for 3 letters is "amm", its length 5 and the
    // code of G 71, giving amm571; "mm" begins at 3, followed by "Ga" and "ma", giving 3Gama. The
    // LIKE case finds Gamma with 0 and Alpha with 10.5, hence 2:10.5. A date less a date counts in
    // days, and row 3 drops out of the date comparisons because its SINCE is NULL.
    const Case cases[] = {
        {"SELECT [Name] FROM [Party] WHERE [ID] = 2", "beta"},
        {"SELECT LCase(NAME) & UCase(NAME) FROM PARTY WHERE ID = 1", "alphaALPHA"},
        {"SELECT Mid(NAME, 2, 3) & Len(NAME) & Asc(NAME) FROM PARTY WHERE ID = 3", "amm571"},
        {"SELECT Trim('  x  ') & '|' & Nz(NOTE, 'none') FROM PARTY WHERE ID = 1", "x|none"},
        {"SELECT IIf(BALANCE > 0, 'credit', 'debit') FROM PARTY ORDER BY ID", "credit|debit|debit"},
        {"SELECT ID FROM PARTY WHERE IsNull(NOTE) ORDER BY ID", "1|3"},
        {"SELECT InStr(NAME, 'mm') & Left(NAME, 2) & Right(NAME, 2) FROM PARTY WHERE ID = 3", "3Gama"},
        {"SELECT BALANCE & '/' & ID FROM PARTY ORDER BY ID", "10.5/1|-3/2|0/3"},
        {"SELECT NAME FROM PARTY WHERE SINCE < #01/01/2024# OR SINCE >= #2024-01-15#", "Alpha|beta"},
        {"SELECT Format(SINCE, 'YYYYMM') FROM PARTY WHERE NOT IsNull(SINCE) ORDER BY ID", "202401|202312"},
        {"SELECT ID FROM PARTY WHERE now() - SINCE > 1 ORDER BY ID", "1|2"},
        {"SELECT ID FROM PARTY WHERE SINCE < now() AND SINCE < date() ORDER BY ID", "1|2"},
        {"SELECT COUNT(*) & ':' & SUM(BALANCE) FROM PARTY WHERE NAME LIKE 'G%' OR NAME LIKE '%ph%'", "2:10.5"},
        {"SELECT TOP 2 NAME FROM PARTY ORDER BY ID DESC", "Gamma|beta", false},
    };
    for (const Case &c : cases) {
        // A case marked false is passed over in the file run only; the server must still give its
        // rows.
        if (!c.onFile && GetParam() == Engine::File)
            continue;
        TQuery q(nullptr, QStringLiteral("KorvexPDM"));
        q.SetSQL(QString::fromUtf8(c.access));
        QStringList rows;
        try {
            q.Open();
            for (q.First(); !q.Eof(); q.Next())
                rows << q.Fields(0).AsString();
        } catch (const EDatabaseError &e) {
            // The error becomes part of the result, so a refused statement fails its own
            // comparison with the message shown, and the remaining cases still run.
            rows << QStringLiteral("error: ") + e.Message();
        }
        EXPECT_EQ(rows.join(u'|').toStdString(), c.rows) << c.access;
    }
}

// Rows inserted without an ID must get one that is not NULL, differs from the given 7 and rises in
// the order of insertion. The exact numbers are left to the engine.
TEST_P(Engines, AnIntegerKeyNumbersTheRowsInsertedWithoutIt)
{
    makeParty();
    exec(QStringLiteral("INSERT INTO PARTY (ID, NAME) VALUES (7, 'given')"));
    exec(QStringLiteral("INSERT INTO PARTY (NAME) VALUES ('first new')"));
    exec(QStringLiteral("INSERT INTO PARTY (NAME) VALUES ('second new')"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(DISTINCT ID) FROM PARTY WHERE ID IS NOT NULL")), QStringLiteral("3"));
    // Compared as numbers, since as texts "10" would sort before "9".
    EXPECT_LT(scalar(QStringLiteral("SELECT ID FROM PARTY WHERE NAME = 'first new'")).toLongLong(),
              scalar(QStringLiteral("SELECT ID FROM PARTY WHERE NAME = 'second new'")).toLongLong());
}

// Starting a transaction is itself what makes a second workstation wait, before it has read or
// written anything. So a save works from data that no other save is changing.
TEST_P(Engines, SaveTransactionsOfTwoWorkstationsRunOneAfterTheOther)
{
    makeParty();
    auto other = connect(QStringLiteral("Other"));
    // Kept short because the test waits it out in full; the message checked below quotes the same
    // figure.
    other->SetBusyTimeout(150);
    db->StartTransaction();
    exec(QStringLiteral("INSERT INTO PARTY (ID, NAME) VALUES (1, 'first')"));
    // The second workstation's save waits for the first and gives up after its busy timeout, holding nothing.
    try {
        other->StartTransaction();
        ADD_FAILURE() << "a second save transaction began beside the first";
    } catch (const EDatabaseBusy &e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("150 ms"))) << e.Message().toStdString();
    }
    // The failed start must leave no transaction behind, or the later StartTransaction() on this
    // connection would be refused as a second one.
    EXPECT_FALSE(other->InTransaction());
    db->Commit();
    other->StartTransaction();
    // Begun after the first save was committed, the second one sees its row.
    EXPECT_EQ(scalar(QStringLiteral("SELECT NAME FROM PARTY WHERE ID = 1"), QStringLiteral("Other")), QStringLiteral("first"));
    exec(QStringLiteral("INSERT INTO PARTY (ID, NAME) VALUES (2, 'second')"), QStringLiteral("Other"));
    other->Commit();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PARTY")), QStringLiteral("2"));
}

// A connection can read a template file next to its company, under the qualifier TARNSOURCE. On
// the server run too the template is a local file, while the company's tables are in the database.
TEST_P(Engines, TheTemplatesTablesAreReadByTheirQualifiedName)
{
    const QString templateFile = dir.filePath(QStringLiteral("TARNSOURCE.mdb"));
    {
        // An empty file is enough to begin with, as in SetUp(). The connection that fills it ends
        // with this block, so the template is closed before it is opened again below.
        QFile f(templateFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        TDatabase t(QStringLiteral("TemplateMaker"));
        t.Open(templateFile);
        t.ExecSQL(QStringLiteral("CREATE TABLE COMPANY (COMPANYID Text(15), COMPANYNAME Text(80))"));
        // The semicolon, quotes and braces in the value must come through unchanged by whatever
        // carries the template's rows to the connection.
        t.ExecSQL(QStringLiteral("INSERT INTO COMPANY VALUES ('DEMO', 'Acme; \"Goods\" {Ltd}')"));
    }
    makeParty();
    exec(QStringLiteral("INSERT INTO PARTY (ID, NAME) VALUES (1, 'company row')"));
    TDatabase withTemplate(QStringLiteral("WithTemplate"));
    // The template is named before the connection opens. connect() opens at once, so it cannot be
    // used here.
    withTemplate.SetTemplateFile(templateFile);
    if (server)
        withTemplate.OpenServer(server->Source());
    else
        withTemplate.Open(file);
    const QString on = withTemplate.DatabaseName();
    EXPECT_EQ(scalar(QStringLiteral("Select COMPANYNAME from TARNSOURCE.COMPANY where COMPANYID = 'DEMO'"), on),
              QStringLiteral("Acme; \"Goods\" {Ltd}"));
    EXPECT_EQ(scalar(QStringLiteral("Select NAME from PARTY"), on), QStringLiteral("company row"));
    // A company table is never found in the template, nor a template table in the company.
    EXPECT_THROW(scalar(QStringLiteral("Select COMPANYID from COMPANY"), on), EDatabaseError);
    // The qualifier must not fall back to the company: PARTY exists there, with a row, yet is not
    // found under TARNSOURCE.
    EXPECT_THROW(scalar(QStringLiteral("Select NAME from TARNSOURCE.PARTY"), on), EDatabaseError);

    // The catalogue by schema: "main" is the company's own tables, TARNSOURCE the template's; no other is known.
    EXPECT_TRUE(SchemaCatalogue::TableExists(on, QStringLiteral("PARTY"), QStringLiteral("main")));
    EXPECT_FALSE(SchemaCatalogue::TableExists(on, QStringLiteral("COMPANY"), QStringLiteral("main")));
    // The column was created in upper case and is asked for in lower case.
    EXPECT_TRUE(SchemaCatalogue::ColumnExists(on, QStringLiteral("COMPANY"), QStringLiteral("companyname"),
                                              QStringLiteral("TARNSOURCE")));
    EXPECT_FALSE(SchemaCatalogue::TableExists(on, QStringLiteral("PARTY"), QStringLiteral("TARNSOURCE")));
    // An unknown schema is an error and not a plain "no", so a mistyped name cannot pass for a
    // missing table.
    EXPECT_THROW(SchemaCatalogue::TableExists(on, QStringLiteral("PARTY"), QStringLiteral("OTHERCO")), EDatabaseError);
}

// One connection holds the company alone only when no other has it open; meanwhile no other opens it.
TEST_P(Engines, AConnectionHoldsTheCompanyAloneOnlyWhenNoOtherHasIt)
{
    auto second = connect(QStringLiteral("Second"));
    EXPECT_FALSE(db->HoldExclusively()) << "not while another connection has the company";
    // Destroying the connection object gives the company up, which is what lets the next request
    // succeed.
    second.reset();
    ASSERT_TRUE(db->HoldExclusively());
    try {
        connect(QStringLiteral("Third"));
        ADD_FAILURE() << "another connection opened the held company";
    } catch (const EDatabaseError &e) {
        // The wording is checked on the server alone; for a file, being refused with an
        // EDatabaseError is enough.
        if (server)
            EXPECT_EQ(e.Message(), "The database " + server->DatabaseName() + " on the server is held by another connection alone");
    }
    // The holder itself goes on working as usual, here creating a table and filling it.
    makeParty();
    exec(QStringLiteral("INSERT INTO PARTY (ID, NAME) VALUES (1, 'held')"));
    // Closing ends the hold although the object lives on, so another workstation can then open the
    // company.
    db->Close();
    auto after = connect(QStringLiteral("Third"));
    EXPECT_EQ(scalar(QStringLiteral("Select NAME from PARTY"), QStringLiteral("Third")), QStringLiteral("held"))
        << "the holder's rows are kept and the company opens again once it is closed";
}

// Another company's file is attached to a file company; a server company has no files to attach, and says so.
TEST_P(Engines, AnotherCompanyIsAttachedToAFileCompanyOnly)
{
    const QString other = dir.filePath(QStringLiteral("BETA.mdb"));
    {
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    if (!server) {
        db->AttachCompany(QStringLiteral("BETA"), other);
        // Attached under BETA and found as beta: the name is matched without regard to case.
        EXPECT_TRUE(db->IsAttached(QStringLiteral("beta")));
        return;
    }
    try {
        db->AttachCompany(QStringLiteral("BETA"), other);
        ADD_FAILURE() << "attached on a server";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("The company BETA cannot be attached to a database on a server"));
    }
    // The refusal must not leave the name registered as attached.
    EXPECT_FALSE(db->IsAttached(QStringLiteral("BETA")));
}

// Runs the whole list once for each engine, with EngineName supplying the suffix in the test
// names. A new engine would be added to these values and handled in SetUp() and connect().
INSTANTIATE_TEST_SUITE_P(BothEngines, Engines, ::testing::Values(Engine::File, Engine::Server), EngineName);

// -------------------------------------------------------------------------------------------------------------------
// The server's own failures

class ServerOnly : public ::testing::Test
{
protected:
    // Checks for a server but opens nothing, as each test below needs its own database or a source
    // that fails.
    void SetUp() override
    {
        QString whyNot;
        if (!TestServer::Available(&whyNot))
            GTEST_SKIP() << whyNot.toStdString();
    }
};

// Opens three sources that must fail, and checks that the message gives the reason, that the
// password is not in it and that the object counts as unconnected.
TEST_F(ServerOnly, ARefusedOrMissingServerGivesItsReasonAndNeverThePassword)
{
    struct Case
    {
        const char *what;
        TDatabase::ServerSource source;
        const char *reason;
    };
    TDatabase::ServerSource down = TestServer::SourceFor();
    // The temporary directory is deleted at the end of this statement, so the path cannot exist.
    // PostgreSQL's client takes a host that begins with a slash as a socket directory, which is
    // why the reason is a missing file.
    down.host = QTemporaryDir().path() + QStringLiteral("/no-server-here");
    TDatabase::ServerSource noDatabase = TestServer::SourceFor(QStringLiteral("no_such_company"));
    TDatabase::ServerSource noUser = TestServer::SourceFor();
    noUser.user = QStringLiteral("nobody_signs_in");
    const Case cases[] = {
        {"server down", down, "No such file or directory"},
        {"unknown database", noDatabase, "database \"no_such_company\" does not exist"},
        {"unknown user", noUser, "role \"nobody_signs_in\" does not exist"},
    };
    // Taken by value, because the loop sets a password in the source and the table is const.
    for (Case c : cases) {
        c.source.password = QStringLiteral("Sesame-7391");
        TDatabase d(QStringLiteral("Refused"));
        try {
            d.OpenServer(c.source);
            ADD_FAILURE() << c.what << ": connected";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot connect to the database "))) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.reason))) << c.what << ": " << e.Message().toStdString();
            // Looks for the first part of the password only, so a shortened password in the
            // message would be found too.
            EXPECT_FALSE(e.Message().contains(QLatin1String("Sesame"))) << c.what;
        }
        EXPECT_FALSE(d.Connected()) << c.what;
    }
}

// Ends the server process of a connection in mid-transaction and checks, through a second
// connection, that nothing of the transaction was kept.
TEST_F(ServerOnly, AConnectionLostInATransactionSavesNothing)
{
    TestServer company;
    TDatabase db(QStringLiteral("KorvexPDM"));
    db.OpenServer(company.Source());
    TDatabase admin(QStringLiteral("Admin"));
    admin.OpenServer(company.Source());
    db.ExecSQL(QStringLiteral("CREATE TABLE PARTY (ID INTEGER PRIMARY KEY, NAME Text(40))"));
    // The process number must be asked on the connection that is to be lost, and while it still
    // works.
    TQuery pid(nullptr, QStringLiteral("KorvexPDM"));
    pid.SetSQL(QStringLiteral("SELECT pg_backend_pid()"));
    pid.Open();
    const qint64 backend = pid.Fields(0).AsInteger();

    db.StartTransaction();
    db.ExecSQL(QStringLiteral("INSERT INTO PARTY (ID, NAME) VALUES (1, 'half')"));
    TQuery kill(nullptr, QStringLiteral("Admin"));
    // The second argument lets the server wait up to 10000 ms for the process to end. Without it
    // the call could return while the connection is still alive, and the insert below might run.
    kill.SetSQL(QStringLiteral("SELECT pg_terminate_backend(:pid, 10000)"));
    kill.ParamByName(QStringLiteral("pid")).SetAsInteger(backend);
    kill.Open();
    ASSERT_EQ(kill.Fields(0).AsInteger(), 1);
    try {
        db.ExecSQL(QStringLiteral("INSERT INTO PARTY (ID, NAME) VALUES (2, 'lost')"));
        ADD_FAILURE() << "ran on a closed connection";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("connection to the database server was lost"))) << e.Message().toStdString();
    }
    // Rolling back must not throw on a lost connection, so that a caller's ordinary clean-up still
    // works.
    db.Rollback();
    TQuery count(nullptr, QStringLiteral("Admin"));
    count.SetSQL(QStringLiteral("SELECT COUNT(*) FROM PARTY"));
    count.Open();
    // The first insert had succeeded but was never committed, so the server dropped it with the
    // connection.
    EXPECT_EQ(count.Fields(0).AsInteger(), 0);
}

// Copies the installed template and compares it row by row with its file, then copies a file with
// a bad value and checks that the target stays empty.
TEST_F(ServerOnly, AFileIsCopiedToTheServerWholeOrNotAtAll)
{
    // The installation's template: every table, row and unique index arrives.
    TestServer company;
    TDatabase server(QStringLiteral("KorvexPDM"));
    server.OpenServer(company.Source());
    CopyFileToServer(QStringLiteral(KORVEX_TEMPLATE_DB), server);
    TDatabase file(QStringLiteral("TemplateFile"));
    file.SetKeepJournalMode(true);
    file.Open(QStringLiteral(KORVEX_TEMPLATE_DB));
    TQuery tables(nullptr, QStringLiteral("TemplateFile"));
    // The names beginning with sqlite are the engine's own tables and are not part of the company.
    tables.SetSQL(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'"));
    tables.Open();
    int compared = 0;
    for (; !tables.Eof(); tables.Next(), ++compared) {
        const QString table = tables.Fields(0).AsString();
        // Reads a table as one text per row and sorts them: without an ORDER BY the two engines
        // may return the rows in different orders.
        auto rows = [&](const QString &on) {
            TQuery q(nullptr, on);
            q.SetSQL(QStringLiteral("SELECT * FROM %1").arg(table));
            q.Open();
            QStringList all;
            for (; !q.Eof(); q.Next()) {
                QStringList row;
                for (int i = 0; i < q.FieldCount(); ++i)
                    row << q.Fields(i).AsString();
                all << row.join(u'|');
            }
            all.sort();
            return all;
        };
        EXPECT_EQ(rows(QStringLiteral("KorvexPDM")), rows(QStringLiteral("TemplateFile"))) << table.toStdString();
    }
    // Guards the loop above, which would pass without comparing anything if the list of tables
    // came back empty.
    EXPECT_GT(compared, 20);
    // Key positions count from 1, so this shows that the primary key was copied with the columns.
    EXPECT_EQ(server.MainTableColumns(QStringLiteral("CONTROL")).first().keyPosition, 1);
    // The first insert is accepted and the same one again is refused, which shows that the unique
    // index arrived and not just the rows.
    server.ExecSQL(QStringLiteral("INSERT INTO RECORDLOCKS (tablerecord) VALUES ('INVOICE')"));
    EXPECT_THROW(server.ExecSQL(QStringLiteral("INSERT INTO RECORDLOCKS (tablerecord) VALUES ('INVOICE')")), EDatabaseError);

    // A file whose rows the server refuses leaves the server database as it was, naming the table.
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("bad.db"));
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        TDatabase b(QStringLiteral("BadFile"));
        b.Open(bad);
        b.ExecSQL(QStringLiteral("CREATE TABLE AFIRST (ID Double PRIMARY KEY, NAME Text(20))"));
        b.ExecSQL(QStringLiteral("INSERT INTO AFIRST VALUES (1, 'kept out')"));
        b.ExecSQL(QStringLiteral("CREATE TABLE BROKEN (ID Double, AMOUNT Double)"));
        // SQLite stores a text in a Double column without complaint, whereas PostgreSQL refuses
        // it, so this file is valid at its source and fails only during the copy.
        b.ExecSQL(QStringLiteral("INSERT INTO BROKEN VALUES (1, 'twelve')"));
    }
    TestServer other;
    TDatabase target(QStringLiteral("Target"));
    target.OpenServer(other.Source());
    try {
        CopyFileToServer(bad, target);
        ADD_FAILURE() << "a text was copied into a number column";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("Cannot copy the table BROKEN of "))) << e.Message().toStdString();
    }
    EXPECT_FALSE(target.InTransaction());
    // AFIRST has nothing wrong with it, yet it must be missing too: the copy is kept whole or not
    // at all. An empty column list means that there is no such table.
    EXPECT_TRUE(target.MainTableColumns(QStringLiteral("AFIRST")).isEmpty());
}

} // namespace

// The type counts as numeric when, after leading blanks, it begins with one of the known names in
// any case. So "Float(8)" passes, "IN" is too short, and "BIGINT" fails although it contains INT.
TEST(SchemaCatalogueTypes, ANumericTypeIsKnownByItsStartInAnyCaseAndSpacing)
{
    const struct
    {
        const char16_t *type;
        bool numeric;
    } cases[] = {
        {u"INTEGER", true}, {u"int", true}, {u"  Double precision", true}, {u"\treal ", true}, {u"Float(8)", true},
        {u"Text(10)", false}, {u"", false}, {u"IN", false}, {u"VARCHAR(5)", false}, {u"BIGINT", false},
        {u"\u0131nteger", true}, // a dotless i upper-cases to I
        {u"\u00e9int", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SchemaCatalogue::IsNumericType(QString::fromUtf16(c.type)), c.numeric) << QString::fromUtf16(c.type).toStdString();
}
