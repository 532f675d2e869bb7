// Connections, transactions, datasets and the generated template, on real database files of a temporary
// installation.
#include "platform/Clock.h"
#include "platform/CompanyLock.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"
#include "testing/TestInstallation.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <random>
#include <thread>

namespace {

using namespace std::chrono_literals;

QString scalar(const QString &database, const QString &sql)
{
    TQuery q(nullptr, database);
    q.SetSQL(sql);
    q.Open();
    return q.Eof() ? QStringLiteral("<no row>") : q.Fields(0).AsString();
}

class CompanyDb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        file = inst.CreateCompany("ACME");
        db = inst.Connect("KorvexPDM", file);
    }

    TestInstallation inst;
    QString file;
    std::unique_ptr<TDatabase> db;
};

// ---------------------------------------------------------------------------------------------------------------
// The template

TEST(TemplateDatabase, IsWrittenInRollbackJournalModeWithItsSeedRows)
{
    QFile f(QStringLiteral(KORVEX_TEMPLATE_DB));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray header = f.read(20);
    EXPECT_EQ(header.left(15), QByteArray("SQLite format 3"));
    EXPECT_EQ(int(header[18]), 1) << "a WAL-mode template would not copy as one file";
    f.close();
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral(KORVEX_TEMPLATE_DB "-wal")));

    TestInstallation inst;
    auto db = inst.Connect("ImpDB", inst.CreateCompany("SEED"));
    const QList<QPair<QString, QString>> seeds = {
        {"SELECT siteno || '|' || newgen || '|' || millions || '|' || verno || '|[' || reqrte || ']|' || basecurrencyid FROM CONTROL",
         "1.0|F|F|5.8|[]|1.0"},
        {"SELECT COUNT(*) FROM CONTROL", "1"},
        {"SELECT UserName || '|' || Enabled || '|' || IsNull(UserPassword) || '|' || Position FROM KORVEXUSERS", "korvex|T|1|0"},
        {"SELECT COUNT(*) FROM DUAL", "1"},
        {"SELECT COUNT(*) FROM CURRENCY", "1"},
        {"SELECT COUNT(*) FROM CRATE", "1"},
        {"SELECT COUNT(*) FROM MASTER", "1"},
        {"SELECT country FROM PRODCONTROL", "1"},
        {"SELECT COUNT(*) FROM TARNSOURCE.COMPANY", "0"},
        {"SELECT COUNT(*) FROM pragma_table_info('COMPANY') WHERE name = 'projectid'", "1"},
        {"SELECT COUNT(*) FROM pragma_table_info('RECORDLOCKS') WHERE name IN ('connectno', 'lockedon')", "2"},
        {"SELECT COUNT(*) FROM pragma_table_info('CONNECTINFO') WHERE name = 'retired'", "1"},
    };
    for (const auto &s : seeds)
        EXPECT_EQ(scalar("ImpDB", s.first).toStdString(), s.second.toStdString()) << s.first.toStdString();
}

TEST_F(CompanyDb, TextComparesWithoutCaseExceptTreeOrder)
{
    db->ExecSQL("INSERT INTO KORVEXUSERS (KorvexUsersid, UserName) VALUES (2, 'abc')");
    EXPECT_EQ(scalar("KorvexPDM", "SELECT COUNT(*) FROM KORVEXUSERS WHERE UserName = 'ABC'"), "1");
    EXPECT_EQ(scalar("KorvexPDM", "SELECT COUNT(*) FROM TARNSOURCE.DUAL WHERE DUMMY = 'x'"), "1");

    // Tree orders of every character 1..255, inserted shuffled, come back ordered by code.
    std::vector<int> codes(255);
    std::iota(codes.begin(), codes.end(), 1);
    std::shuffle(codes.begin(), codes.end(), std::mt19937(7));
    TQuery ins(nullptr, "KorvexPDM");
    ins.SetSQL("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, TreeOrder, CTreeOrder) VALUES (:id, :t, :c)");
    for (int c : codes) {
        const QString order = QStringLiteral("A") + QChar(c);
        ins.ParamByName("id") = c;
        ins.ParamByName("t") = order;
        ins.ParamByName("c") = order;
        ins.ExecSQL();
    }
    for (const char *column : {"CTreeOrder", "TreeOrder"}) {
        TQuery q(nullptr, "KorvexPDM");
        q.SetSQL(QStringLiteral("SELECT KorvexFunctionsId, %1 FROM KORVEXFUNCTIONS ORDER BY %1").arg(column));
        q.Open();
        ASSERT_EQ(q.RecordCount(), 255);
        int expected = 1;
        for (; !q.Eof(); q.Next(), ++expected) {
            ASSERT_EQ(q.Fields(0).AsInteger(), expected) << column;
            ASSERT_EQ(q.Fields(1).AsString(), QStringLiteral("A") + QChar(expected));
        }
    }
    EXPECT_EQ(scalar("KorvexPDM", "SELECT COUNT(*) FROM KORVEXFUNCTIONS WHERE CTreeOrder = 'Aa'"), "1");
}

TEST_F(CompanyDb, TextColumnsKeepLeadingZeros)
{
    TQuery q(nullptr, "KorvexPDM");
    q.SetSQL("UPDATE CONTROL SET companyid = :id, reqrte = :r");
    q.ParamByName("id") = QStringLiteral("00123");
    q.ParamByName("r") = QStringLiteral("5.10");
    q.ExecSQL();
    EXPECT_EQ(scalar("KorvexPDM", "SELECT companyid || '|' || typeof(companyid) || '|' || reqrte FROM CONTROL"), "00123|text|5.10");
}

// ---------------------------------------------------------------------------------------------------------------
// Connections

TEST(Connection, MissingFileFailsAndCreatesNothing)
{
    TestInstallation inst;
    TDatabase db("KorvexPDM");
    db.SetTemplateFile(inst.TemplateFile());
    const QString missing = inst.CompanyFile("NOPE");
    try {
        db.Open(missing);
        FAIL() << "opened a missing file";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), "Failed During Creation Of New Alias");
    }
    EXPECT_FALSE(db.Connected());
    for (const char *suffix : {"", "-wal", "-shm"})
        EXPECT_FALSE(QFileInfo::exists(missing + suffix)) << suffix;
    EXPECT_FALSE(QFileInfo::exists(CompanyLock::LockFileFor(missing)));

    // A missing template is refused too, and leaves the connection closed.
    TDatabase other("ImpDB");
    other.SetTemplateFile(inst.BinPath() + "MISSING.mdb");
    EXPECT_THROW(other.Open(inst.TemplateFile()), EDatabaseError);
    EXPECT_FALSE(other.Connected());
    EXPECT_FALSE(QFileInfo::exists(inst.BinPath() + "MISSING.mdb"));
}

TEST_F(CompanyDb, EveryOpenSetsTheConnectionUp)
{
    TQuery before(nullptr, "KorvexPDM");
    before.SetSQL("SELECT * FROM DUAL");
    before.Open();

    db->SetBusyTimeout(1234);
    db->Open(file); // re-created: the open query is closed, the state applied again
    EXPECT_FALSE(before.Active());
    EXPECT_EQ(scalar("KorvexPDM", "PRAGMA foreign_keys"), "1");
    EXPECT_EQ(scalar("KorvexPDM", "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(scalar("KorvexPDM", "PRAGMA busy_timeout"), "1234");
    EXPECT_EQ(scalar("KorvexPDM", "SELECT LCase('ÄB') FROM DUAL"), "äb");
    EXPECT_EQ(scalar("KorvexPDM", "SELECT UserName FROM TARNSOURCE.KORVEXUSERS"), "korvex");
    // A quoted name that names no column is an error, not the text of the name.
    for (const QString &name : {SqlDialect::quoteIdent("NoSuchColumn"), QStringLiteral("[NoSuchColumn]")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_THROW(scalar("KorvexPDM", "SELECT COUNT(*) FROM KORVEXUSERS WHERE " + name + " = 'NoSuchColumn'"), EDatabaseError);
        EXPECT_THROW(scalar("KorvexPDM", "SELECT " + name + " FROM KORVEXUSERS"), EDatabaseError);
    }

    // The open connection holds the in-use lock; deletion's probe gets it only after the close.
    CompanyLock probe;
    EXPECT_FALSE(probe.TryLock(file, CompanyLock::Mode::Exclusive));
    db->Close();
    EXPECT_TRUE(probe.TryLock(file, CompanyLock::Mode::Exclusive));
    probe.Release();
}

TEST_F(CompanyDb, TableMissingFromTheCompanyNeverReachesTheTemplate)
{
    db->ExecSQL("DROP TABLE KORVEXUSERS");
    for (const char *sql : {"SELECT UserName FROM KORVEXUSERS",
                            "SELECT UserName FROM KORVEXUSERS WHERE UserName <> 'TARNSOURCE.x'",
                            "INSERT INTO KORVEXUSERS (KorvexUsersid, UserName) VALUES (9, 'intruder')",
                            "UPDATE KORVEXUSERS SET Enabled = 'F'", "DELETE FROM KORVEXUSERS"}) {
        SCOPED_TRACE(sql);
        TQuery q(nullptr, "KorvexPDM");
        q.SetSQL(sql);
        EXPECT_THROW(QString(sql).startsWith("SELECT") ? q.Open() : q.ExecSQL(), EDatabaseError);
    }
    // Statements that name the template still reach it, and it is unchanged.
    EXPECT_EQ(scalar("KorvexPDM", "SELECT COUNT(*) FROM TARNSOURCE.KORVEXUSERS"), "1");
    EXPECT_EQ(scalar("KorvexPDM", "SELECT Enabled FROM [TARNSOURCE].[KORVEXUSERS]"), "T");
}

TEST_F(CompanyDb, LiveQueryOnTheAttachedTemplateWritesIt)
{
    TQuery q(nullptr, "KorvexPDM");
    q.SetSQL("SELECT * FROM TARNSOURCE.KORVEXUSERS");
    q.Open();
    q.Append();
    q.FieldByName("KorvexUsersid").SetAsInteger(2);
    q.FieldByName("UserName").SetAsString("clerk");
    q.Post();
    ASSERT_TRUE(q.Locate("UserName", "korvex"));
    q.Edit();
    q.FieldByName("Enabled").SetAsString("F");
    q.Post();
    EXPECT_EQ(scalar("KorvexPDM", "SELECT group_concat(UserName || Enabled) FROM "
                                  "(SELECT UserName, IfNull(Enabled, '-') AS Enabled FROM TARNSOURCE.KORVEXUSERS ORDER BY 1)")
                  .toStdString(),
              "clerk-,korvexF");
    ASSERT_TRUE(q.Locate("UserName", "clerk"));
    q.Delete();
    EXPECT_EQ(scalar("KorvexPDM", "SELECT COUNT(*) FROM TARNSOURCE.KORVEXUSERS"), "1");
    // The company's own table is untouched.
    EXPECT_EQ(scalar("KorvexPDM", "SELECT Enabled FROM KORVEXUSERS"), "T");
}

TEST_F(CompanyDb, TwoConnectionsSeeEachOthersCommits)
{
    auto other = inst.Connect("ImpDB", file);
    db->StartTransaction();
    db->ExecSQL("INSERT INTO CONNECTINFO (ConnectNo, LastNumber, active) VALUES (1, 0, 'T')");
    EXPECT_EQ(scalar("ImpDB", "SELECT COUNT(*) FROM CONNECTINFO"), "0");
    db->Commit();
    EXPECT_EQ(scalar("ImpDB", "SELECT COUNT(*) FROM CONNECTINFO"), "1");

    other->ExecSQL("UPDATE CONNECTINFO SET active = 'F' WHERE ConnectNo = 1");
    EXPECT_EQ(scalar("KorvexPDM", "SELECT active FROM CONNECTINFO"), "F");
}

TEST_F(CompanyDb, SecondWriterWaitsForTheFirst)
{
    db->StartTransaction();
    db->ExecSQL("INSERT INTO CONNECTINFO (ConnectNo, LastNumber, active) VALUES (1, 0, 'T')");

    std::promise<void> began;
    std::future<void> beganFuture = began.get_future();
    std::thread writer([&] {
        try {
            TDatabase second("SecondWriter");
            second.SetTemplateFile(inst.TemplateFile());
            second.SetBusyTimeout(20000);
            second.Open(file);
            second.StartTransaction();
            began.set_value();
            second.ExecSQL("INSERT INTO CONNECTINFO (ConnectNo, LastNumber, active) "
                           "SELECT MAX(ConnectNo) + 1, 0, 'T' FROM CONNECTINFO");
            second.Commit();
        } catch (...) {
            began.set_exception(std::current_exception());
        }
    });
    // While the first holds the write lock, the second is still waiting for it.
    EXPECT_EQ(beganFuture.wait_for(300ms), std::future_status::timeout);
    db->Commit();
    ASSERT_EQ(beganFuture.wait_for(15s), std::future_status::ready);
    writer.join();
    EXPECT_NO_THROW(beganFuture.get());
    // The second writer read the first one's row: it numbered its own after it.
    EXPECT_EQ(scalar("KorvexPDM", "SELECT group_concat(ConnectNo) FROM (SELECT ConnectNo FROM CONNECTINFO ORDER BY 1)"), "1,2");
}

TEST_F(CompanyDb, WriterGivesUpAfterTheBusyTimeout)
{
    auto other = inst.Connect("ImpDB", file);
    other->SetBusyTimeout(100);
    other->Open(file);
    db->StartTransaction();
    EXPECT_THROW(other->StartTransaction(), EDatabaseBusy);
    EXPECT_FALSE(other->InTransaction());
    db->ExecSQL("INSERT INTO DUAL VALUES ('Y')");
    db->Commit();
    EXPECT_EQ(scalar("ImpDB", "SELECT COUNT(*) FROM DUAL"), "2");
}

TEST_F(CompanyDb, FailedStatementLeavesTheTransactionForItsRollback)
{
    db->StartTransaction();
    db->ExecSQL("INSERT INTO RECORDLOCKS (lockno, tablerecord) VALUES (1, 'sequence0')");
    EXPECT_THROW(db->ExecSQL("INSERT INTO RECORDLOCKS (lockno, tablerecord) VALUES (2, 'SEQUENCE0')"), EDatabaseError)
        << "tablerecord is unique without regard to case";
    EXPECT_THROW(db->ExecSQL("SELECT nosuchcolumn FROM DUAL"), EDatabaseError);
    EXPECT_TRUE(db->InTransaction());
    EXPECT_THROW(db->StartTransaction(), EDatabaseError);
    db->Rollback();
    EXPECT_FALSE(db->InTransaction());
    EXPECT_EQ(scalar("KorvexPDM", "SELECT COUNT(*) FROM RECORDLOCKS"), "0");

    // The guard: an exception inside the save leaves nothing written.
    try {
        TransactionGuard save(*db);
        db->ExecSQL("INSERT INTO RECORDLOCKS (lockno, tablerecord) VALUES (1, 'crate0')");
        db->ExecSQL("INSERT INTO RECORDLOCKS (lockno, tablerecord) VALUES (2, 'crate0')");
        save.Commit();
    } catch (const EDatabaseError &) {
    }
    EXPECT_FALSE(db->InTransaction());
    EXPECT_EQ(scalar("KorvexPDM", "SELECT COUNT(*) FROM RECORDLOCKS"), "0");
    {
        TransactionGuard save(*db);
        db->ExecSQL("INSERT INTO RECORDLOCKS (lockno, tablerecord) VALUES (1, 'crate0')");
        save.Commit();
    }
    EXPECT_EQ(scalar("KorvexPDM", "SELECT COUNT(*) FROM RECORDLOCKS"), "1");

    // SQLite may end a transaction itself; the rollback that follows accepts it.
    db->StartTransaction();
    db->ExecSQL("ROLLBACK");
    EXPECT_NO_THROW(db->Rollback());
}

// An attempt under a savepoint: a failed one is undone alone, a released one stays with the transaction.
TEST_F(CompanyDb, SavepointsUndoOneAttemptInsideTheTransaction)
{
    EXPECT_THROW(db->Savepoint("attempt"), EDatabaseError) << "outside a transaction it would start one";
    {
        SavepointGuard nothing(*db, "attempt"); // outside a transaction: each statement commits on its own
        db->ExecSQL("INSERT INTO RECORDLOCKS (lockno, tablerecord) VALUES (9, 'free0')");
    }
    EXPECT_EQ(scalar("KorvexPDM", "SELECT COUNT(*) FROM RECORDLOCKS"), "1");
    db->ExecSQL("DELETE FROM RECORDLOCKS");
    {
        TransactionGuard save(*db);
        EXPECT_THROW(db->Savepoint("a; DROP TABLE DUAL"), EDatabaseError);
        db->ExecSQL("INSERT INTO RECORDLOCKS (lockno, tablerecord) VALUES (1, 'kept0')");
        try {
            SavepointGuard attempt(*db, "attempt");
            db->ExecSQL("INSERT INTO RECORDLOCKS (lockno, tablerecord) VALUES (2, 'undone0')");
            db->ExecSQL("INSERT INTO RECORDLOCKS (lockno, tablerecord) VALUES (3, 'KEPT0')"); // unique: fails
            attempt.Release();
        } catch (const EDatabaseError &) {
        }
        EXPECT_TRUE(db->InTransaction());
        {
            SavepointGuard attempt(*db, "attempt");
            db->ExecSQL("INSERT INTO RECORDLOCKS (lockno, tablerecord) VALUES (4, 'again0')");
            attempt.Release();
        }
        save.Commit();
    }
    EXPECT_EQ(scalar("KorvexPDM", "SELECT group_concat(tablerecord, ' ') FROM (SELECT tablerecord FROM RECORDLOCKS "
                                  "ORDER BY lockno)"),
              "kept0 again0");
}

TEST_F(CompanyDb, CommitStepsRunOnceInsideTheTransactionJustBeforeItsCommit)
{
    int runs = 0;
    auto insert = [&](int lockNo) {
        return [this, &runs, lockNo] {
            ++runs;
            db->ExecSQL(QStringLiteral("INSERT INTO RECORDLOCKS (lockno, tablerecord) VALUES (%1, 'step%1')").arg(lockNo));
        };
    };
    // Only a transaction that StartTransaction began takes steps.
    EXPECT_FALSE(db->AddCommitStep("a", insert(1)));
    db->ExecSQL("BEGIN IMMEDIATE");
    EXPECT_FALSE(db->AddCommitStep("a", insert(1)));
    db->ExecSQL("ROLLBACK");

    {
        TransactionGuard save(*db);
        EXPECT_TRUE(db->AddCommitStep("a", insert(1)));
        EXPECT_TRUE(db->AddCommitStep("a", insert(2))) << "a second step of the same name is not added";
        EXPECT_TRUE(db->HasCommitStep("a"));
        EXPECT_EQ(runs, 0);
        save.Commit();
    }
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(db->HasCommitStep("a"));
    EXPECT_EQ(scalar("KorvexPDM", "SELECT group_concat(tablerecord) FROM RECORDLOCKS"), "step1");

    // A step that raises fails the commit: nothing of the transaction is committed.
    try {
        TransactionGuard save(*db);
        db->ExecSQL("INSERT INTO RECORDLOCKS (lockno, tablerecord) VALUES (3, 'row3')");
        db->AddCommitStep("fails", [] { throw EDatabaseError(QStringLiteral("lost")); });
        save.Commit();
        ADD_FAILURE() << "the commit went through";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), "lost");
    }
    EXPECT_FALSE(db->InTransaction());
    EXPECT_EQ(scalar("KorvexPDM", "SELECT group_concat(tablerecord) FROM RECORDLOCKS"), "step1");

    // A rollback drops the steps: the next transaction commits without them.
    db->StartTransaction();
    db->AddCommitStep("a", insert(4));
    db->Rollback();
    db->StartTransaction();
    EXPECT_FALSE(db->HasCommitStep("a"));
    db->Commit();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(scalar("KorvexPDM", "SELECT group_concat(tablerecord) FROM RECORDLOCKS"), "step1");
}

TEST_F(CompanyDb, TableColumnsFollowEveryChangeOfTheSchema)
{
    auto names = [&](const QString &table) {
        QStringList n;
        for (const TDatabase::TableColumn &c : db->MainTableColumns(table))
            n << c.name + (c.keyPosition > 0 ? QStringLiteral("*") : QString());
        return n.join(u',');
    };
    db->ExecSQL("CREATE TABLE KX (KXid Double PRIMARY KEY, a Text(10))");
    EXPECT_EQ(names("kx"), "KXid*,a");
    // A change by this connection, and one by another connection of the same file.
    db->ExecSQL("ALTER TABLE KX ADD b Double");
    EXPECT_EQ(names("KX"), "KXid*,a,b");
    auto other = inst.Connect("Other", file);
    other->ExecSQL("ALTER TABLE KX ADD c Text(5)");
    EXPECT_EQ(names("KX"), "KXid*,a,b,c");
    other->ExecSQL("DROP TABLE KX");
    EXPECT_EQ(names("KX"), "");
}

TEST_F(CompanyDb, CopyAndDeleteTakeTheWholeDatabase)
{
    // The row is still in the WAL of the open connection when the file is copied.
    db->ExecSQL("INSERT INTO DUAL VALUES ('W')");
    ASSERT_GT(QFileInfo(file + "-wal").size(), 0);
    const QString copy = inst.CompanyFile("COPY");
    for (const char *stale : {"-wal", "-shm"}) {
        QFile f(copy + stale);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("stale");
    }
    TDatabase::CopyDatabaseFile(file, copy);
    EXPECT_FALSE(QFileInfo::exists(copy + "-wal"));
    EXPECT_FALSE(QFileInfo::exists(copy + "-shm"));
    {
        auto c = inst.Connect("ImpDB", copy);
        EXPECT_EQ(scalar("ImpDB", "SELECT COUNT(*) FROM DUAL WHERE DUMMY = 'W'"), "1");
    }
    TDatabase::DeleteDatabaseFile(copy);
    for (const char *suffix : {"", "-wal", "-shm"})
        EXPECT_FALSE(QFileInfo::exists(copy + suffix)) << suffix;
    EXPECT_THROW(TDatabase::CopyDatabaseFile(inst.CompanyFile("NONE"), copy), EDatabaseError);
    EXPECT_FALSE(QFileInfo::exists(copy));
}

// A file a connection holds open is never replaced, and a connection holds a file alone only when no other has it.
TEST_F(CompanyDb, AFileInUseIsNeverReplaced)
{
    db->ExecSQL("INSERT INTO DUAL VALUES ('K')");
    const QString other = inst.CompanyFile("OTHER");
    TDatabase::CopyDatabaseFile(file, other);
    {
        auto second = inst.Connect("ImpDB", other);
        auto third = inst.Connect("Third", other);
        EXPECT_THROW(TDatabase::CopyDatabaseFile(file, other), EDatabaseBusy);
        EXPECT_EQ(scalar("ImpDB", "SELECT COUNT(*) FROM DUAL WHERE DUMMY = 'K'"), "1");
        EXPECT_FALSE(second->HoldExclusively()) << "not while another connection has the file";
        third.reset();
        EXPECT_TRUE(second->HoldExclusively());
        // Held alone, the file is opened by no other connection and replaced by no copy.
        TDatabase fourth("Fourth");
        EXPECT_THROW(fourth.Open(other), EDatabaseError);
        EXPECT_THROW(TDatabase::CopyDatabaseFile(file, other), EDatabaseBusy);
        second->ExecSQL("INSERT INTO DUAL VALUES ('L')");
    }
    auto again = inst.Connect("ImpDB", other);
    EXPECT_EQ(scalar("ImpDB", "SELECT COUNT(*) FROM DUAL WHERE DUMMY IN ('K', 'L')"), "2") << "the holder's write is in the file";
}

// ---------------------------------------------------------------------------------------------------------------
// Datasets

TEST_F(CompanyDb, LiveQueryAppendsEditsAndDeletesByKey)
{
    Clock::setFixed(QDateTime(QDate(2024, 3, 15), QTime(10, 30, 0)));
    TQuery q(nullptr, "KorvexPDM");
    q.SetSQL("SELECT * FROM CONNECTINFO WHERE CONNECTNO = :cno");
    q.ParamByName("cno") = 0;
    q.Open();
    EXPECT_TRUE(q.Eof());
    q.Append();
    q.FieldByName("connectno").SetAsInteger(1);
    q.FieldByName("LastNumber").SetAsFloat(0);
    q.FieldByName("LastUpdated").SetAsDateTime(Clock::now());
    q.FieldByName("active").SetAsString("T");
    q.Post();
    EXPECT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("ConnectNo").AsInteger(), 1);

    q.ParamByName("cno") = 1;
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("LastUpdated").AsString(), "2024-03-15 10:30:00");
    EXPECT_EQ(q.FieldByName("LastUpdated").AsDateTime(), Clock::now());
    q.Edit();
    q.FieldByName("LastNumber").SetAsFloat(20037000001234.0);
    q.FieldByName("active").SetAsString("F");
    q.Post();
    EXPECT_EQ(scalar("KorvexPDM", "SELECT LastNumber || active FROM CONNECTINFO"), "20037000001234.0F");
    EXPECT_EQ(q.FieldByName("LastNumber").AsString(), "20037000001234");

    // A row that another connection deleted cannot be posted.
    q.Edit();
    q.FieldByName("active").SetAsString("T");
    {
        auto other = inst.Connect("ImpDB", file);
        other->ExecSQL("DELETE FROM CONNECTINFO");
    }
    EXPECT_THROW(q.Post(), EDatabaseError);
    q.Cancel();
    EXPECT_THROW(q.Delete(), EDatabaseError);

    // Setting a field outside edit mode is refused.
    EXPECT_THROW(q.FieldByName("active").SetAsString("X"), EDatabaseError);
    Clock::reset();
}

// A query opened again takes back the fields it had when its columns are the same; what it writes follows the
// table as it stands at that open: a column another connection added, another table, a key made anew.
TEST_F(CompanyDb, AQueryOpenedAgainWritesTheTableAsItStandsThen)
{
    db->ExecSQL("CREATE TABLE KY (KYid Double PRIMARY KEY, a Text(10), b Double)");
    db->ExecSQL("CREATE TABLE KZ (KYid Double PRIMARY KEY, a Text(10), b Double)");
    TQuery q(nullptr, "KorvexPDM");
    auto append = [&](double id, const QString &a, const QString &c = QString()) {
        q.Open();
        q.Append();
        q.FieldByName("KYid").SetAsFloat(id);
        q.FieldByName("a").SetAsString(a);
        q.FieldByName("b").SetAsFloat(id * 10);
        if (!c.isEmpty())
            q.FieldByName("c").SetAsString(c);
        q.Post();
        q.Close();
    };
    auto rows = [&](const QString &table) {
        return scalar("KorvexPDM", "SELECT group_concat(KYid || ':' || a || ':' || b, ';') FROM " + table);
    };
    q.SetSQL("SELECT * FROM KY");
    append(1, "one");
    append(2, "two");
    auto other = inst.Connect("Other", file);
    other->ExecSQL("ALTER TABLE KY ADD c Text(5)");
    append(3, "three", "x");
    EXPECT_EQ(rows("KY"), "1.0:one:10.0;2.0:two:20.0;3.0:three:30.0");
    EXPECT_EQ(scalar("KorvexPDM", "SELECT group_concat(ifnull(c, '-'), ';') FROM KY"), "-;-;x");

    q.SetSQL("SELECT * FROM KZ");
    append(4, "four");
    EXPECT_EQ(rows("KZ"), "4.0:four:40.0");
    EXPECT_EQ(scalar("KorvexPDM", "SELECT COUNT(*) FROM KY"), "3");

    // Made again with the same columns and a itself the key: an edit finds its row by a, not by KYid.
    other->ExecSQL("DROP TABLE KZ");
    other->ExecSQL("CREATE TABLE KZ (KYid Double, a Text(10) PRIMARY KEY, b Double)");
    append(5, "five");
    append(5, "six");
    q.Open();
    ASSERT_TRUE(q.Locate("a", QVariant("six")));
    q.Edit();
    q.FieldByName("b").SetAsFloat(66);
    q.Post();
    EXPECT_EQ(rows("KZ"), "5.0:five:50.0;5.0:six:66.0");
}

// PostChanged stores what Post stores; only a column assigned the very value (and type) its row holds stays out
// of the UPDATE, which an "UPDATE OF" trigger shows. An edited row reads its other fields from the row.
TEST_F(CompanyDb, PostChangedStoresWhatPostStoresAndLeavesOutOnlyUnchangedColumns)
{
    db->ExecSQL("CREATE TABLE PC (PCid INTEGER PRIMARY KEY, t Text(30), n Double, i Integer, m Text(5))");
    db->ExecSQL("CREATE TABLE PCW (id Integer, col Text(5))");
    // A trigger's body is a statement list, which the dialect refuses: made through the connection's handle.
    for (const char *c : {"t", "n", "i"})
        ASSERT_EQ(sqlite3_exec(db->Handle(),
                               QStringLiteral("CREATE TRIGGER PC_%1 AFTER UPDATE OF %1 ON PC BEGIN INSERT INTO PCW VALUES (new.PCid, '%1'); END")
                                   .arg(QLatin1String(c)).toUtf8().constData(),
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
    struct Case
    {
        const char *column;
        QVariant stored, assigned;
        bool written;
    };
    const QString odd = QString::fromUtf8("Grüße ; { } \"q\" 'x'");
    const Case cases[] = {
        {"t", QString("abc"), QString("abc"), false},
        {"t", QString("abc"), QString("abd"), true},
        {"t", odd, odd, false},
        {"t", QString(""), QString(""), false},
        {"t", QString(""), QVariant(), true},
        {"t", QVariant(), QVariant(), false},
        {"t", QVariant(), QString(""), true},
        {"t", QString("7"), qint64(7), true},      // a number into a text column: stored as the text "7"
        {"n", 2.5, 2.5, false},
        {"n", 2.5, 2.25, true},
        {"n", 0.0, -0.0, true},
        {"n", 2.0, QString("2"), true},            // a text into a real column: stored as the real 2.0
        {"i", qint64(5), qint64(5), false},
        {"i", qint64(5), 5, false},
        {"i", qint64(5), 5.0, true},               // stored as the integer 5 either way
        {"i", qint64(5), qint64(6), true},
        {"t", QString("abc"), QString("ABC"), true}, // the same to the column's collation, but not the same text
    };
    TQuery q(nullptr, "KorvexPDM");
    q.SetSQL("SELECT * FROM PC WHERE PCid = :id");
    auto stored = [&](int id, const char *column) {
        return scalar("KorvexPDM", QStringLiteral("SELECT typeof(%1) || ':' || quote(%1) FROM PC WHERE PCid = %2")
                                       .arg(QLatin1String(column)).arg(id));
    };
    int id = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.stored.toString().toStdString() + " -> " + c.assigned.toString().toStdString());
        // Two rows of the same values, written by a post; the one edited by Post, the other by PostChanged.
        const int plain = ++id, changed = ++id;
        for (int row : {plain, changed}) {
            q.ParamByName("id").SetAsInteger(row);
            q.Open();
            q.Append();
            q.FieldByName("PCid").SetAsInteger(row);
            q.FieldByName(c.column).SetValue(c.stored);
            q.FieldByName("m").SetAsString("kept");
            q.Post();
        }
        for (int row : {plain, changed}) {
            q.ParamByName("id").SetAsInteger(row);
            q.Open();
            q.Edit();
            q.FieldByName(c.column).SetValue(c.assigned);
            q.FieldByName("m").SetAsString("new");
            EXPECT_EQ(q.FieldByName("PCid").AsInteger(), row) << "a field not assigned reads the row";
            row == plain ? q.Post() : q.PostChanged();
            // The dataset holds what the table holds.
            EXPECT_EQ(q.FieldByName("m").AsString(), "new");
            EXPECT_EQ(q.FieldByName(c.column).AsString(),
                      scalar("KorvexPDM", QStringLiteral("SELECT %1 FROM PC WHERE PCid = %2").arg(QLatin1String(c.column)).arg(row)));
        }
        EXPECT_EQ(stored(changed, c.column), stored(plain, c.column));
        EXPECT_EQ(scalar("KorvexPDM", QStringLiteral("SELECT m FROM PC WHERE PCid = %1").arg(changed)), "new");
        EXPECT_EQ(scalar("KorvexPDM", QStringLiteral("SELECT count(*) FROM PCW WHERE id = %1").arg(plain)), "1");
        EXPECT_EQ(scalar("KorvexPDM", QStringLiteral("SELECT count(*) FROM PCW WHERE id = %1").arg(changed)),
                  c.written ? "1" : "0");
    }

    // A row whose every assigned value is the one it holds is not written, and fails nothing.
    q.ParamByName("id").SetAsInteger(1);
    q.Open();
    q.Edit();
    q.FieldByName("t").SetAsString("abc");
    q.FieldByName("m").SetAsString("new");
    EXPECT_NO_THROW(q.PostChanged());
    EXPECT_EQ(q.DatasetState(), TQuery::State::Browse);
    EXPECT_EQ(scalar("KorvexPDM", "SELECT count(*) FROM PCW WHERE id = 1"), "1");
}

TEST_F(CompanyDb, AppendedRowHoldsItsKeyAsStored)
{
    // An INTEGER PRIMARY KEY left empty is numbered by SQLite, and the new row shows that number.
    db->ExecSQL("INSERT INTO CONNECTINFO (ConnectNo, active) VALUES (7, 'T')");
    TQuery numbered(nullptr, "KorvexPDM");
    numbered.SetSQL("SELECT * FROM CONNECTINFO");
    numbered.Open();
    numbered.Append();
    numbered.FieldByName("active").SetAsString("F");
    numbered.Post();
    EXPECT_EQ(numbered.FieldByName("ConnectNo").AsInteger(), 8);

    // Any other key left empty stays empty in the table, and so in the row, which can then be edited.
    TQuery q(nullptr, "KorvexPDM");
    q.SetSQL("SELECT * FROM MASTER");
    q.Open();
    q.Append();
    q.FieldByName("SLN").SetAsInteger(5);
    q.Post();
    EXPECT_TRUE(q.FieldByName("MASTERID").IsNull());
    q.Edit();
    q.FieldByName("SLN").SetAsInteger(6);
    EXPECT_NO_THROW(q.Post());
    EXPECT_EQ(scalar("KorvexPDM", "SELECT SLN FROM MASTER WHERE MASTERID IS NULL"), "6");
}

TEST_F(CompanyDb, LiveEditingNeedsOneTableAndAKey)
{
    db->ExecSQL("INSERT INTO FROMLISTVALUES (FromListValueid, Name) VALUES (1, 'Root')");
    db->ExecSQL("INSERT INTO RECORDLOCKS (lockno, tablerecord) VALUES (5, 'sequence0')");

    TQuery noKey(nullptr, "KorvexPDM");
    noKey.SetSQL("SELECT * FROM FROMLISTVALUES");
    noKey.Open();
    try {
        noKey.Edit();
        FAIL() << "edited a table without a key";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.Message().contains("no primary key or unique column")) << e.Message().toStdString();
    }
    EXPECT_THROW(noKey.Delete(), EDatabaseError);
    noKey.Append(); // appending needs no key
    noKey.FieldByName("FromListValueid").SetAsInteger(2);
    noKey.Post();
    EXPECT_EQ(scalar("KorvexPDM", "SELECT COUNT(*) FROM FROMLISTVALUES"), "2");

    // A unique column serves as the key.
    TQuery locks(nullptr, "KorvexPDM");
    locks.SetSQL("SELECT * FROM RECORDLOCKS");
    locks.Open();
    locks.Delete();
    EXPECT_EQ(scalar("KorvexPDM", "SELECT COUNT(*) FROM RECORDLOCKS"), "0");

    TQuery join(nullptr, "KorvexPDM");
    join.SetSQL("SELECT A.* FROM CONTROL A, CURRENCY B WHERE A.basecurrencyid = B.currencyid");
    join.Open();
    EXPECT_THROW(join.Append(), EDatabaseError);
    EXPECT_THROW(join.Edit(), EDatabaseError);

    // The key must be among the fields.
    TQuery partial(nullptr, "KorvexPDM");
    partial.SetSQL("SELECT companyname FROM CONTROL");
    partial.Open();
    EXPECT_THROW(partial.Edit(), EDatabaseError);
}

TEST_F(CompanyDb, LocateFilterAndFieldAccess)
{
    for (const char *row : {"INSERT INTO KORVEXUSERS (KorvexUsersid, UserName, NodeLevel, ParentUserName) VALUES (2, 'Sales', 1, NULL)",
                            "INSERT INTO KORVEXUSERS (KorvexUsersid, UserName, NodeLevel, ParentUserName) VALUES (3, 'Clerks', 2, 'Sales')",
                            "INSERT INTO KORVEXUSERS (KorvexUsersid, UserName, NodeLevel, ParentUserName) VALUES (4, 'Mary', 3, 'Clerks')",
                            "INSERT INTO KORVEXUSERS (KorvexUsersid, UserName, NodeLevel, ParentUserName) VALUES (5, 'marian', 3, 'Clerks')"})
        db->ExecSQL(row);
    TQuery q(nullptr, "KorvexPDM");
    q.SetSQL("SELECT * FROM KORVEXUSERS ORDER BY KorvexUsersid");
    q.Open();
    EXPECT_FALSE(q.Locate("UserName", "MARY"));
    EXPECT_TRUE(q.Locate("UserName", "MARY", TQuery::CaseInsensitive));
    EXPECT_EQ(q.FieldByName("KorvexUsersid").AsInteger(), 4);
    EXPECT_TRUE(q.Locate("UserName;NodeLevel", {"MAR", 3}, TQuery::CaseInsensitive | TQuery::PartialKey));
    EXPECT_EQ(q.FieldByName("UserName").AsString(), "Mary");
    EXPECT_FALSE(q.Locate("UserName;NodeLevel", {"mary", 2}, TQuery::CaseInsensitive));
    EXPECT_EQ(q.FieldByName("UserName").AsString(), "Mary") << "a failed locate keeps the row";
    // One field against a number: whole numbers, fractions and texts of digits compare as numbers.
    const struct
    {
        const char *field;
        QVariant value;
        int id; // 0: not found
    } numbers[] = {
        {"KorvexUsersid", qint64(5), 5}, {"KorvexUsersid", 3, 3}, {"KorvexUsersid", 2.0, 2},
        {" NodeLevel ", 2, 3}, {"KorvexUsersid", 9, 0}, {"UserName", 3, 0}, {"ParentUserName", qint64(0), 0},
    };
    for (const auto &c : numbers) {
        q.First();
        EXPECT_EQ(q.Locate(c.field, c.value), c.id != 0) << c.field << " " << c.value.toString().toStdString();
        if (c.id != 0)
            EXPECT_EQ(q.FieldByName("KorvexUsersid").AsInteger(), c.id) << c.field;
    }
    EXPECT_THROW(q.Locate("", 1), EDatabaseError);
    // By a key, from wherever the cursor is: every row is found, in any order, and a missing key keeps the row.
    for (const int id : {4, 5, 1, 3, 2, 5}) {
        ASSERT_TRUE(q.LocateKey("KorvexUsersid", id)) << id;
        EXPECT_EQ(q.FieldByName("KorvexUsersid").AsInteger(), id);
    }
    EXPECT_FALSE(q.LocateKey("KorvexUsersid", 9));
    EXPECT_EQ(q.FieldByName("KorvexUsersid").AsInteger(), 5);
    q.Locate("UserName", "Mary");

    q.SetFilter("NodeLevel", 3);
    EXPECT_EQ(q.RecordCount(), 2);
    QStringList names;
    for (q.First(); !q.Eof(); q.Next())
        names << q.FieldByName("UserName").AsString();
    EXPECT_EQ(names, (QStringList{"Mary", "marian"}));
    q.SetFilter("ParentUserName", "clerks", true);
    EXPECT_EQ(q.RecordCount(), 2);
    // A set of values: a row stays when it holds any of them.
    q.SetFilter("UserName", QVariantList{"MARY", "sales"}, true);
    names.clear();
    for (q.First(); !q.Eof(); q.Next())
        names << q.FieldByName("UserName").AsString();
    EXPECT_EQ(names, (QStringList{"Sales", "Mary"}));
    q.SetFilter("UserName", QVariantList{"Mary", "sales"});
    EXPECT_EQ(q.RecordCount(), 1) << "only Mary in its own case";
    q.ClearFilter();
    EXPECT_EQ(q.RecordCount(), 5);

    // Field access: NULL reads as empty and 0, unknown names are errors that name them.
    q.First();
    EXPECT_TRUE(q.FieldByName("UserPassword").IsNull());
    EXPECT_EQ(q.FieldByName("UserPassword").AsString(), "");
    EXPECT_EQ(q.FieldByName("UserPassword").AsFloat(), 0.0);
    EXPECT_FALSE(q.FieldByName("UserPassword").AsDateTime().isValid());
    EXPECT_EQ(q.FieldByName("userpassword").FieldName(), "UserPassword");
    try {
        q.FieldByName("nosuch");
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.Message().contains("'nosuch'")) << e.Message().toStdString();
    }
    EXPECT_THROW(q.FieldByName("UserName").AsFloat(), EDatabaseError);
    EXPECT_THROW(q.ParamByName("x"), EDatabaseError);
}

TEST_F(CompanyDb, DatesAreStoredIsoAndReadInBothForms)
{
    TQuery q(nullptr, "KorvexPDM");
    q.SetSQL("UPDATE CONTROL SET finyrst = :s, finyred = :e, STATEDATE = '31/03/2025', CENTRALDATE = '2024-04-01 08:15:00'");
    q.ParamByName("s") = QDate(2024, 4, 1);
    q.ParamByName("e") = QDateTime(QDate(2025, 3, 31), QTime(0, 0));
    q.ExecSQL();
    EXPECT_EQ(scalar("KorvexPDM", "SELECT finyrst || '|' || finyred FROM CONTROL"), "2024-04-01|2025-03-31 00:00:00");
    EXPECT_EQ(scalar("KorvexPDM", "SELECT COUNT(*) FROM CONTROL WHERE finyrst < '2024-12-01' AND finyrst > '2023-12-31'"), "1");

    q.SetSQL("SELECT * FROM CONTROL");
    q.Open();
    EXPECT_EQ(q.FieldByName("finyrst").AsDate(), QDate(2024, 4, 1));
    EXPECT_EQ(q.FieldByName("STATEDATE").AsDate(), QDate(2025, 3, 31));
    EXPECT_EQ(q.FieldByName("CENTRALDATE").AsDateTime(), QDateTime(QDate(2024, 4, 1), QTime(8, 15)));
    EXPECT_THROW(q.FieldByName("dbrep").AsDateTime(), EDatabaseError);
}

TEST_F(CompanyDb, GetQueryAnswersOneQueryPerNameAndOwner)
{
    QObject owner, otherOwner;
    TQuery *a = TQuery::GetQuery("workquery", "KorvexPDM", &owner);
    EXPECT_EQ(TQuery::GetQuery("WorkQuery", "KorvexPDM", &owner), a);
    EXPECT_NE(TQuery::GetQuery("workquery", "KorvexPDM", &otherOwner), a);
    EXPECT_EQ(a->DatabaseName(), "KorvexPDM");
    EXPECT_EQ(a->parent(), &owner);
    EXPECT_THROW(TQuery::GetQuery("work query", "KorvexPDM", &owner), EDatabaseError);

    // Open runs only statements that give rows: an UPDATE handed to Open is not run.
    a->SetSQL("UPDATE CONTROL SET companyname = 'changed'");
    EXPECT_THROW(a->Open(), EDatabaseError);
    EXPECT_EQ(scalar("KorvexPDM", "SELECT IsNull(companyname) FROM CONTROL"), "1");
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Prepared statements kept by a query

TEST_F(CompanyDb, QueryRunAgainReusesItsStatementUntilTheConnectionChanges)
{
    db->ExecSQL("CREATE TABLE T (id INTEGER PRIMARY KEY, v TEXT UNIQUE)");
    TQuery ins(nullptr, "KorvexPDM"), sel(nullptr, "KorvexPDM");
    const qint64 before = TQuery::PrepareCount();
    for (int i = 1; i <= 3; ++i) {
        ins.SetSQL("INSERT INTO T (id, v) VALUES (:id, :v)");
        ins.ParamByName("id").SetAsInteger(i);
        ins.ParamByName("v").SetAsString(QString("v%1").arg(i));
        ins.ExecSQL();
        sel.SetSQL("SELECT v FROM T WHERE id <= :id ORDER BY id");
        sel.ParamByName("id").SetAsInteger(i);
        sel.Open();
        EXPECT_EQ(sel.RecordCount(), i);
        sel.Last();
        EXPECT_EQ(sel.FieldByName("v").AsString(), QString("v%1").arg(i));
    }
    EXPECT_EQ(TQuery::PrepareCount() - before, 2);

    // A failed run leaves the next one, with other values, to work; a kept statement holds no lock for a writer
    // on another connection, nor for a table dropped and made again.
    ins.ParamByName("id").SetAsInteger(9);
    ins.ParamByName("v").SetAsString("v1");
    EXPECT_THROW(ins.ExecSQL(), EDatabaseError);
    ins.ParamByName("v").SetAsString("v9");
    ins.ExecSQL();
    auto other = inst.Connect("ImpDB", file);
    other->ExecSQL("DELETE FROM T WHERE id = 9");
    db->ExecSQL("DROP TABLE T");
    db->ExecSQL("CREATE TABLE T (id INTEGER PRIMARY KEY, v TEXT UNIQUE)");
    sel.Open();
    EXPECT_EQ(sel.RecordCount(), 0);

    // Reconnected, the query prepares its statement on the new connection.
    db->Open(file);
    const qint64 reopened = TQuery::PrepareCount();
    ins.ExecSQL();
    sel.ParamByName("id").SetAsInteger(9);
    sel.Open();
    EXPECT_EQ(sel.RecordCount(), 1);
    EXPECT_EQ(TQuery::PrepareCount() - reopened, 2);
}

TEST_F(CompanyDb, KeptStatementsAreBoundedAndLetTheConnectionClose)
{
    db->ExecSQL("CREATE TABLE T (id INTEGER PRIMARY KEY, v TEXT)");
    db->ExecSQL("INSERT INTO T (id, v) VALUES (1, 'one')");
    // More texts than the database keeps: the oldest is prepared again, the newest is not.
    const int texts = 80;
    for (int i = 0; i < texts; ++i)
        EXPECT_EQ(scalar("KorvexPDM", QString("SELECT v || '%1' FROM T").arg(i)), QString("one%1").arg(i));
    auto preparedFor = [](const QString &sql) {
        const qint64 before = TQuery::PrepareCount();
        scalar("KorvexPDM", sql);
        return TQuery::PrepareCount() - before;
    };
    EXPECT_EQ(preparedFor(QString("SELECT v || '%1' FROM T").arg(texts - 1)), 0);
    EXPECT_EQ(preparedFor("SELECT v || '0' FROM T"), 1);

    // The kept statements leave nothing open on the file once the database is closed: leaving WAL needs the
    // file to itself.
    db->Close();
    EXPECT_NO_THROW(TDatabase::UseRollbackJournal(file));
}

TEST_F(CompanyDb, ValuesAreStoredAndReadWithTheirTypes)
{
    db->ExecSQL("CREATE TABLE V (id INTEGER PRIMARY KEY, v LONGBINARY)");
    struct Case
    {
        QVariant value;
        const char *storedType;
        int readType; // the type of the value read back
        QString text; // of the value read back
    };
    const Case cases[] = {
        {QVariant(42), "integer", QMetaType::LongLong, "42"},
        {QVariant(qint64(1) << 40), "integer", QMetaType::LongLong, "1099511627776"},
        {QVariant(true), "integer", QMetaType::LongLong, "1"},
        {QVariant(2.5), "real", QMetaType::Double, "2.5"},
        {QVariant(QString("text")), "text", QMetaType::QString, "text"},
        {QVariant(QString("")), "text", QMetaType::QString, ""},
        {QVariant(QString()), "null", QMetaType::QString, ""},
        {QVariant(), "null", QMetaType::QString, ""},
        {QVariant(QByteArray("AB", 2)), "blob", QMetaType::QByteArray, "AB"},
        {QVariant(QDate(2024, 2, 29)), "text", QMetaType::QString, "2024-02-29"},
        {QVariant(qulonglong(7)), "text", QMetaType::QString, "7"},
        {QVariant(QString::fromUtf8("Grüße € 𝄞")), "text", QMetaType::QString, QString::fromUtf8("Grüße € 𝄞")},
    };
    TQuery ins(nullptr, "KorvexPDM"), sel(nullptr, "KorvexPDM");
    ins.SetSQL("INSERT INTO V (id, v) VALUES (:id, :v)");
    sel.SetSQL("SELECT v, typeof(v) AS t FROM V WHERE id = :id");
    int id = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.typeName() ? c.value.typeName() : "null");
        ins.ParamByName("id").SetAsInteger(++id);
        ins.ParamByName("v").SetValue(c.value);
        ins.ExecSQL();
        sel.ParamByName("id").SetAsInteger(id);
        sel.Open();
        EXPECT_EQ(sel.FieldByName("t").AsString(), c.storedType);
        const QVariant back = sel.FieldByName("v").Value();
        EXPECT_EQ(back.typeId(), c.readType);
        EXPECT_EQ(back.isNull(), QString(c.storedType) == "null");
        EXPECT_EQ(back.toString(), c.text);
    }
    EXPECT_EQ(ins.RowsAffected(), 1);

    // Several texts of one statement, found again by texts bound in another: SQLite holds the same characters.
    TQuery two(nullptr, "KorvexPDM");
    two.SetSQL("INSERT INTO V (id, v) VALUES (:id, :a || '|' || :b)");
    two.ParamByName("id").SetAsInteger(100);
    two.ParamByName("a").SetAsString(QString::fromUtf8("ĳssel"));
    two.ParamByName("b").SetAsString(QStringLiteral("plain"));
    two.ExecSQL();
    sel.SetSQL("SELECT id, length(v) AS n FROM V WHERE v = :v");
    sel.ParamByName("v").SetAsString(QString::fromUtf8("ĳssel|plain"));
    sel.Open();
    ASSERT_FALSE(sel.Eof());
    EXPECT_EQ(sel.FieldByName("id").AsInteger(), 100);
    EXPECT_EQ(sel.FieldByName("n").AsInteger(), 11) << "characters, not bytes";

    // A name in double quotes comes without them.
    sel.SetSQL("SELECT v AS \"quoted\" FROM V WHERE id = 1");
    sel.Open();
    EXPECT_EQ(sel.FieldNames(), QStringList{"quoted"});
}

// The rows a query keeps give back every value as it was fetched or given: its type, its nullness and its value,
// through edits, appends and deletes; ValueAt reads the same values without a QVariant.
TEST_F(CompanyDb, KeptRowsReadBackEveryValueAsItCame)
{
    const QVector<QVariant> given = {
        QVariant(qint64(-7)), QVariant(2.25), QVariant(QString("text")), QVariant(QString("")),
        QVariant(QString()), QVariant(QMetaType::fromType<QString>()), QVariant(), QVariant(3), QVariant(true),
        QVariant(QDate(2024, 2, 29)), QVariant(QByteArray("AB", 2)), QVariant(QString::fromUtf8("Grüße € 𝄞")),
        QVariant(QString(QChar(0xD800))),
    };
    QStringList names;
    for (int i = 0; i < given.size(); ++i)
        names << QStringLiteral("f%1").arg(i);
    TQuery rows;
    rows.OpenRows(names, {given, given});
    rows.Next();
    for (int i = 0; i < given.size(); ++i) {
        SCOPED_TRACE(i);
        const QVariant back = rows.Fields(i).Value();
        EXPECT_EQ(back.typeId(), given[i].typeId());
        EXPECT_EQ(back.isNull(), given[i].isNull());
        EXPECT_EQ(back, given[i]);
        if (given[i].typeId() == QMetaType::QString)
            EXPECT_EQ(back.toString().isNull(), given[i].toString().isNull());
    }

    db->ExecSQL("CREATE TABLE K (id INTEGER PRIMARY KEY, t Text(20), n Double, b LONGBINARY)");
    db->ExecSQL("INSERT INTO K VALUES (1, 'één', 1.5, x'0102'), (2, NULL, NULL, NULL), (3, '', 3, x''), "
                "(4, 'four', 4.25, NULL)");
    TQuery q(nullptr, "KorvexPDM");
    q.SetSQL("SELECT * FROM K ORDER BY id");
    q.Open();
    using K = TQuery::StoredValue;
    EXPECT_EQ(q.ValueAt(0).kind, K::Integer);
    EXPECT_EQ(q.ValueAt(0).integer, 1);
    EXPECT_EQ(q.ValueAt(1).kind, K::Text);
    EXPECT_EQ(QString::fromUtf8(q.ValueAt(1).text), QString::fromUtf8("één"));
    EXPECT_EQ(q.ValueAt(2).kind, K::Real);
    EXPECT_EQ(q.ValueAt(2).real, 1.5);
    EXPECT_EQ(q.ValueAt(3).kind, K::Other) << "a blob is read as a field";
    EXPECT_EQ(q.Fields(3).Value().toByteArray(), QByteArray("\x01\x02", 2));
    EXPECT_EQ(q.ValueAt(4).kind, K::Other) << "out of range";
    q.Next();
    EXPECT_EQ(q.ValueAt(1).kind, K::Null);
    EXPECT_TRUE(q.Fields(1).Value().isNull());
    EXPECT_EQ(q.Fields(1).Value().typeId(), QMetaType::QString);
    q.Next();
    EXPECT_EQ(q.ValueAt(1).kind, K::Text);
    EXPECT_FALSE(q.Fields(1).Value().toString().isNull()) << "an empty text is no NULL";
    EXPECT_EQ(q.Fields(2).Value().typeId(), QMetaType::Double) << "a whole number in a real column";

    // An edit writes its values into the kept row; while editing, ValueAt leaves the buffer to the fields.
    q.First();
    q.Edit();
    q.FieldByName("t").SetAsString(QString::fromUtf8("één en twee"));
    EXPECT_EQ(q.ValueAt(1).kind, K::Other);
    q.Post();
    EXPECT_EQ(QString::fromUtf8(q.ValueAt(1).text), QString::fromUtf8("één en twee"));
    // A row deleted between others leaves them whole, and a row appended reads back.
    q.Next();
    q.Delete();
    q.Append();
    q.FieldByName("id").SetAsInteger(5);
    q.FieldByName("t").SetAsString("five");
    q.Post();
    QStringList texts;
    for (q.First(); !q.Eof(); q.Next())
        texts << q.FieldByName("id").AsString() + u'=' + q.FieldByName("t").AsString() + u'/' + q.FieldByName("n").AsString();
    EXPECT_EQ(texts, (QStringList{QString::fromUtf8("1=één en twee/1.5"), "3=/3", "4=four/4.25", "5=five/"}));
    EXPECT_TRUE(q.Locate("t", "four"));
    EXPECT_TRUE(q.Locate("n", 3));
    EXPECT_EQ(q.FieldByName("id").AsInteger(), 3);
}

// A text or blob of 16 MB or more is longer than a kept cell can measure: it is kept as a value of its own and
// reads back whole, fetched or given, beside short values in the same rows.
TEST_F(CompanyDb, TextsAndBlobsOfSixteenMegabytesReadBackWhole)
{
    db->ExecSQL("CREATE TABLE H (id INTEGER PRIMARY KEY, t Text(255), b LONGBINARY, s Text(20))");
    db->ExecSQL("INSERT INTO H VALUES (1, hex(zeroblob(8388608)) || 'end', zeroblob(16777216), 'short'), "
                "(2, hex(zeroblob(8388607)) || 'e', zeroblob(16777215), 'two')");
    TQuery q(nullptr, "KorvexPDM");
    q.SetSQL("SELECT * FROM H ORDER BY id");
    q.Open();
    using K = TQuery::StoredValue;
    const QString text = q.Fields(1).Value().toString();
    EXPECT_EQ(text.size(), 16777219);
    EXPECT_TRUE(text.endsWith(QStringLiteral("0end")));
    EXPECT_EQ(q.ValueAt(1).kind, K::Other);
    const QByteArray blob = q.Fields(2).Value().toByteArray();
    EXPECT_EQ(blob.size(), 16777216);
    EXPECT_EQ(blob.count('\0'), 16777216);
    EXPECT_EQ(QString::fromUtf8(q.ValueAt(3).text), QStringLiteral("short"));
    q.Next();
    EXPECT_EQ(q.ValueAt(1).kind, K::Text) << "one byte short of the limit is kept in the cell";
    EXPECT_EQ(q.ValueAt(1).text.size(), 16777215);
    EXPECT_EQ(q.Fields(2).Value().toByteArray().size(), 16777215);
    EXPECT_EQ(q.FieldByName("s").AsString(), QStringLiteral("two"));

    TQuery given;
    given.OpenRows({"t", "s"}, {{QVariant(text), QVariant(QStringLiteral("x"))}});
    given.Next();
    EXPECT_EQ(given.Fields(0).Value().toString(), text);
    EXPECT_EQ(given.Fields(1).Value().toString(), QStringLiteral("x"));
}

// Many rows and long texts: every value reads back after the rows outgrew the first blocks, a text longer than a
// block and texts that end a block whole, and a row deleted early moves every later row forward.
TEST_F(CompanyDb, ManyKeptRowsAndLongTextsReadBackWhole)
{
    db->ExecSQL("CREATE TABLE M (id INTEGER PRIMARY KEY, t Text(255), n Double)");
    db->ExecSQL("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 9000) "
                "INSERT INTO M SELECT x, printf('row %d ', x) || substr(hex(zeroblob(40)), 1, x % 70), x / 8.0 FROM c");
    const QString longText = QString(100000, u'x') + QStringLiteral("end");
    TQuery put(nullptr, "KorvexPDM");
    put.SetSQL("UPDATE M SET t = :t WHERE id = 4500");
    put.ParamByName("t").SetAsString(longText);
    put.ExecSQL();

    TQuery q(nullptr, "KorvexPDM");
    q.SetSQL("SELECT id, t, n FROM M ORDER BY id");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 9000);
    auto expected = [&](int x) {
        return x == 4500 ? longText : QStringLiteral("row %1 ").arg(x) + QString(x % 70, u'0');
    };
    int x = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        ++x;
        ASSERT_EQ(q.FieldByName("id").AsInteger(), x);
        ASSERT_EQ(q.FieldByName("t").AsString(), expected(x)) << x;
        ASSERT_EQ(q.ValueAt(2).real, x / 8.0) << x;
    }
    EXPECT_EQ(x, 9000);

    q.First();
    q.Next();
    q.Delete();
    for (q.First(), x = 0; !q.Eof(); q.Next()) {
        ++x;
        const int id = x == 1 ? 1 : x + 1;
        ASSERT_EQ(q.FieldByName("id").AsInteger(), id);
        ASSERT_EQ(q.FieldByName("t").AsString(), expected(id)) << id;
    }
    EXPECT_EQ(x, 8999);
}

TEST_F(CompanyDb, FieldOfANameIsTheFirstOfItInAnyCaseWhateverWasAskedBefore)
{
    TQuery q(nullptr, "KorvexPDM");
    q.SetSQL("SELECT 1 AS a, 2 AS b, 3 AS A, 4 AS B, 5 AS c");
    q.Open();
    // Each name asked after every other one, so that no earlier look-up decides a later one.
    const QStringList names{"a", "A", "b", "B", "c", "C"};
    const int wanted[] = {1, 1, 2, 2, 5, 5};
    for (const QString &before : names)
        for (int i = 0; i < names.size(); ++i) {
            q.FieldByName(before);
            EXPECT_EQ(q.FieldByName(names[i]).AsInteger(), wanted[i]) << qPrintable(before + " then " + names[i]);
        }
    EXPECT_FALSE(q.HasField("d"));
}
