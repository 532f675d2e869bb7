// Connection numbers, record identifiers and record locks on real company files; other workstations are real
// processes (the KorvexAgent program) on the same file.
#include "foundation/CurrentValues.h"
#include "foundation/UPDM.h"
#include "foundation/uConnection.h"
#include "foundation/uDebugForm.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/ScriptedDialogs.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"
#include "testing/AgentProcess.h"
#include "testing/TestInstallation.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#ifndef KORVEX_AGENT
#error "KORVEX_AGENT names the agent program"
#endif

namespace {

// One other workstation: a KorvexAgent process answering one line per command.
class Agent : public AgentProcess
{
public:
    Agent() : AgentProcess(QStringLiteral(KORVEX_AGENT)) {}
    // "ok <values>": the values; fails the test on any other answer.
    QStringList Values(const QString &answer)
    {
        EXPECT_TRUE(answer.startsWith("ok")) << answer.toStdString();
        return answer.mid(2).split(u' ', Qt::SkipEmptyParts);
    }
};

class ConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = Current();
        m_dialogs.installAsService();
        m_company = m_inst.CreateCompany("ACME");
        m_pdm = std::make_unique<TPDM>();
    }
    void TearDown() override
    {
        m_pdm.reset();
        m_setup.reset();
        ConnectionLimits() = TConnectionLimits();
        Clock::reset();
        SetCurrent(m_saved);
    }

    void Connect() { ASSERT_TRUE(m_pdm->Connect("ACME", m_company)); }

    // Statements and reads on the company file through a connection of the test's own.
    TQuery &Sql(const QString &sql, const QVariantMap &params = {})
    {
        if (!m_setup)
            m_setup = m_inst.Connect(QStringLiteral("Setup"), m_company);
        m_query = std::make_unique<TQuery>(nullptr, QStringLiteral("Setup"));
        m_query->SetSQL(sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            m_query->ParamByName(it.key()).SetValue(it.value());
        return *m_query;
    }
    void Exec(const QString &sql, const QVariantMap &params = {}) { Sql(sql, params).ExecSQL(); }
    QVariant Value(const QString &sql, const QVariantMap &params = {})
    {
        TQuery &q = Sql(sql, params);
        q.Open();
        return q.Eof() ? QVariant() : q.Fields(0).Value();
    }
    void AddConnectRow(RecordId no, RecordId lastNumber, const QString &active, const QDateTime &updated,
                       const QString &retired = "F")
    {
        Exec("INSERT INTO CONNECTINFO (ConnectNo, LastNumber, LastUpdated, active, retired) VALUES (:n, :l, :u, :a, :r)",
             {{"n", no}, {"l", lastNumber}, {"u", updated}, {"a", active}, {"r", retired}});
    }

    TestInstallation m_inst;
    ScriptedDialogs m_dialogs;
    QString m_company;
    std::unique_ptr<TPDM> m_pdm;
    std::unique_ptr<TDatabase> m_setup;
    std::unique_ptr<TQuery> m_query;
    CurrentValues m_saved;
};

const QDateTime Now(QDate(2026, 5, 10), QTime(9, 30, 0));

TEST_F(ConnectionTest, FirstWorkstationGetsNumberOneAndTheFirstIdentifiers)
{
    struct Case
    {
        const char *why;
        const char *newgen;
        RecordId first, second;
    };
    const Case cases[] = {
        {"counter padded to nine digits", "F", 10001000000000, 10001000000001},
        {"newgen drops the counter's leading zeros", "T", 100010, 100011},
    };
    Clock::setFixed(Now);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Exec("DELETE FROM CONNECTINFO");
        Exec("UPDATE CONTROL SET newgen = :g", {{"g", c.newgen}});
        Connect();
        ASSERT_TRUE(RegisterConnection());
        EXPECT_EQ(Current().ConnectNo, 1);
        EXPECT_EQ(Current().IdCounter, 0);
        EXPECT_EQ(GenerateRecordId(QString(), 0), c.first);
        EXPECT_EQ(GenerateRecordId("ignored", 2), c.second);
        // Every permanent identifier saves the next counter value with the time.
        EXPECT_EQ(Value("SELECT LastNumber FROM CONNECTINFO WHERE ConnectNo = 1").toLongLong(), 2);
        EXPECT_EQ(Value("SELECT active FROM CONNECTINFO WHERE ConnectNo = 1").toString(), "T");
        EXPECT_EQ(Value("SELECT LastUpdated FROM CONNECTINFO WHERE ConnectNo = 1").toString(), "2026-05-10 09:30:00");
        EXPECT_FALSE(m_pdm->KorvexDB.InTransaction());
        ReleaseConnection();
    }
}

// An identifier's digits: the site, the connection number in four digits, the counter in nine (or as it is).
TEST_F(ConnectionTest, IdentifierDigitsOfSiteConnectionAndCounter)
{
    struct Case
    {
        RecordId site, counter;
        bool newGen;
        RecordId id;
    };
    const Case cases[] = {
        {12, 6789, false, 120001000006789}, {12, 6789, true, 1200016789}, {0, 5, false, 1000000005},
        {0, 0, true, 10}, {999, 999999998, false, 9990001999999998}, {7, 10, true, 7000110},
    };
    Connect();
    ASSERT_TRUE(RegisterConnection());
    const CurrentValues kept = Current();
    for (const Case &c : cases) {
        Current().SiteNo = c.site;
        Current().IdCounter = c.counter;
        Current().NewGen = c.newGen;
        EXPECT_EQ(GenerateRecordId(QString(), 0), c.id) << c.site << " " << c.counter << " " << c.newGen;
    }
    Current().SiteNo = kept.SiteNo;
    Current().NewGen = kept.NewGen;
    ReleaseConnection();
}

TEST_F(ConnectionTest, UsedUpCounterNeverGivesAnotherIdentifier)
{
    Connect();
    ASSERT_TRUE(RegisterConnection());
    Current().IdCounter = MaxIdCounter;
    EXPECT_EQ(GenerateRecordId(QString(), 0), 10001999999999);
    EXPECT_THROW(GenerateRecordId(QString(), 0), Exception);
    // The next claim retires the number instead of starting it again at 0.
    ReleaseConnection();
    ASSERT_TRUE(RegisterConnection());
    EXPECT_EQ(Current().ConnectNo, 2);
    EXPECT_EQ(Value("SELECT retired FROM CONNECTINFO WHERE ConnectNo = 1").toString(), "T");
}

TEST_F(ConnectionTest, ClaimReusesReleasedAndStaleNumbersAndRetiresUsedUpOnes)
{
    struct Row
    {
        RecordId no, lastNumber;
        const char *active;
        qint64 ageSecs;
        const char *retired;
    };
    struct Case
    {
        const char *why;
        QList<Row> rows;
        RecordId claimed;
        RecordId firstId;
        QList<RecordId> retiredAfter;
    };
    const qint64 day = 86400;
    const Case cases[] = {
        {"a released number before a new one", {{1, 5, "T", 60, "F"}, {2, 41, "F", 60, "F"}, {3, 7, "T", 60, "F"}}, 2, 10002000000041, {}},
        {"active but not written for more than a day", {{1, 5, "T", 60, "F"}, {2, 9, "T", day + 60, "F"}}, 2, 10002000000009, {}},
        {"active and written within the day is held", {{1, 5, "T", 60, "F"}, {2, 9, "T", day - 60, "F"}}, 3, 10003000000000, {}},
        {"a retired number is never reused", {{1, 5, "T", 60, "F"}, {2, 9, "F", 60, "T"}}, 3, 10003000000000, {2}},
        {"a used-up counter retires its number", {{1, 5, "T", 60, "F"}, {2, 1000000000, "F", 60, "F"}}, 3, 10003000000000, {2}},
        {"the last counter value is still used", {{2, 999999999, "F", 60, "F"}}, 2, 10002999999999, {}},
    };
    Clock::setFixed(Now);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Exec("DELETE FROM CONNECTINFO");
        for (const Row &r : c.rows)
            AddConnectRow(r.no, r.lastNumber, r.active, Now.addSecs(-r.ageSecs), r.retired);
        Connect();
        ASSERT_TRUE(RegisterConnection());
        EXPECT_EQ(Current().ConnectNo, c.claimed);
        EXPECT_EQ(GenerateRecordId(QString(), 0), c.firstId);
        QList<RecordId> retired;
        TQuery &q = Sql("SELECT ConnectNo FROM CONNECTINFO WHERE retired = 'T' ORDER BY ConnectNo");
        for (q.Open(); !q.Eof(); q.Next())
            retired << q.Fields(0).AsInteger();
        EXPECT_EQ(retired, c.retiredAfter);
        ReleaseConnection();
    }
}

TEST_F(ConnectionTest, AllNumbersInUseGivesConnectionsExhausted)
{
    Clock::setFixed(Now);
    Sql("SELECT 1").Open();
    m_setup->StartTransaction();
    TQuery &insert = Sql("INSERT INTO CONNECTINFO (ConnectNo, LastNumber, LastUpdated, active) VALUES (:n, 0, :u, 'T')");
    insert.ParamByName("u").SetAsDateTime(Now);
    for (int n = 1; n <= 9999; ++n) {
        insert.ParamByName("n").SetAsInteger(n);
        insert.ExecSQL();
    }
    m_setup->Commit();
    Connect();
    EXPECT_FALSE(RegisterConnection());
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Connections exhausted"});
    EXPECT_FALSE(m_pdm->KorvexDB.InTransaction());
    EXPECT_EQ(Value("SELECT COUNT(*) FROM CONNECTINFO").toInt(), 9999);
    EXPECT_THROW(GenerateRecordId(QString(), 0), Exception);   // no number is held
}

TEST_F(ConnectionTest, TemporaryIdentifiersCountFromTwoAfterEveryConnect)
{
    struct Case
    {
        const char *why;
        RecordId connectNo, tempCounter;   // tempCounter 0: as the connect leaves it
        RecordId expected;
    };
    const Case cases[] = {
        {"first after a connect", 37, 0, 3700002},
        {"a number above 999 keeps its four digits", 1234, 0, 123400002},
        {"a counter above 99999 keeps its digits", 37, 100001, 37100002},
        {"the same digits as connection 371 at counter 2", 371, 0, 37100002},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Connect();
        Current().ConnectNo = c.connectNo;
        if (c.tempCounter)
            Current().TempIdCounter = c.tempCounter;
        EXPECT_EQ(GenerateRecordId(QString(), 1), c.expected);
    }
    // Temporary identifiers write nothing.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM CONNECTINFO").toInt(), 0);
}

TEST_F(ConnectionTest, ReleaseGivesBackOnlyTheOwnNumber)
{
    Clock::setFixed(Now);
    ReleaseConnection();   // before any connect: nothing to do, no error
    AddConnectRow(1, 5, "T", Now);
    Connect();
    ReleaseConnection();   // connected but nothing claimed: another workstation's row is left alone
    EXPECT_EQ(Value("SELECT active FROM CONNECTINFO WHERE ConnectNo = 1").toString(), "T");
    ASSERT_TRUE(RegisterConnection());
    ASSERT_EQ(Current().ConnectNo, 2);
    GenerateRecordId(QString(), 0);
    ReleaseConnection();
    EXPECT_EQ(Value("SELECT active FROM CONNECTINFO WHERE ConnectNo = 2").toString(), "F");
    EXPECT_EQ(Value("SELECT active FROM CONNECTINFO WHERE ConnectNo = 1").toString(), "T");
    EXPECT_THROW(GenerateRecordId(QString(), 0), Exception);   // the number is given back
    // The counter survives the release: the next claim of the number goes on from it.
    ASSERT_TRUE(RegisterConnection());
    EXPECT_EQ(Current().ConnectNo, 2);
    EXPECT_EQ(GenerateRecordId(QString(), 0), 10002000000001);
}

TEST_F(ConnectionTest, LocksAreExclusivePerNameAndUnlockRemovesOnlyTheOwnRows)
{
    Clock::setFixed(Now);
    ConnectionLimits().LockAttempts = 3;
    ConnectionLimits().LockPauseMs = 0;
    Connect();
    ASSERT_TRUE(RegisterConnection());
    const RecordId first = LockRecord("SEQUENCE");
    EXPECT_EQ(first, 100002);   // the first temporary identifier of connection 1
    EXPECT_EQ(Value("SELECT tablerecord FROM RECORDLOCKS WHERE lockno = :n", {{"n", first}}).toString(), "sequence0");
    EXPECT_EQ(Value("SELECT connectno FROM RECORDLOCKS WHERE lockno = :n", {{"n", first}}).toInt(), 1);
    EXPECT_EQ(LockRecord("Sequence"), 0);   // the same key, held
    const RecordId crate = LockRecord("CRATE");
    EXPECT_NE(crate, 0);

    // Another workstation's row with the same lock number stays.
    Exec("INSERT INTO RECORDLOCKS (lockno, tablerecord, connectno, lockedon) VALUES (:n, 'tree0', 371, :t)",
         {{"n", first}, {"t", Now}});
    EXPECT_TRUE(UnlockRecord(first));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM RECORDLOCKS WHERE tablerecord = 'sequence0'").toInt(), 0);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM RECORDLOCKS").toInt(), 2);
    EXPECT_TRUE(UnlockRecord(987654));   // no rows of that number: true, nothing changes
    EXPECT_EQ(Value("SELECT COUNT(*) FROM RECORDLOCKS").toInt(), 2);
    EXPECT_NE(LockRecord("SEQUENCE"), 0);
}

TEST_F(ConnectionTest, ClaimRemovesLockRowsOfTheNumbersEarlierHolderAndOldRows)
{
    Clock::setFixed(Now);
    AddConnectRow(1, 0, "T", Now);
    AddConnectRow(2, 0, "T", Now.addDays(-2));   // its holder crashed two days ago
    const QString insert = "INSERT INTO RECORDLOCKS (lockno, tablerecord, connectno, lockedon) VALUES (:n, :k, :c, :t)";
    Exec(insert, {{"n", 200002}, {"k", "sequence0"}, {"c", 2}, {"t", Now.addDays(-2)}});
    Exec(insert, {{"n", 100002}, {"k", "crate0"}, {"c", 1}, {"t", Now.addSecs(-2 * 3600)}});
    Exec(insert, {{"n", 100003}, {"k", "tree0"}, {"c", 1}, {"t", Now.addSecs(-60)}});
    Connect();
    ASSERT_TRUE(RegisterConnection());
    ASSERT_EQ(Current().ConnectNo, 2);
    QStringList left;
    TQuery &q = Sql("SELECT tablerecord FROM RECORDLOCKS ORDER BY tablerecord");
    for (q.Open(); !q.Eof(); q.Next())
        left << q.Fields(0).AsString();
    EXPECT_EQ(left, QStringList{"tree0"});   // a recent lock of a live workstation stays
    ConnectionLimits().LockAttempts = 1;
    EXPECT_NE(LockRecord("SEQUENCE"), 0);
}

TEST_F(ConnectionTest, GateHeldByAnotherWorkstationFailsTheClaim)
{
    Agent other;
    ASSERT_EQ(other.Ask("connect " + m_company), "ok");
    ASSERT_EQ(other.Ask("hold"), "ok");
    ConnectionLimits().GateAttempts = 2;
    m_pdm->KorvexDB.SetBusyTimeout(20);
    Connect();
    EXPECT_FALSE(RegisterConnection());
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Unable to connect in GateClose."});
    EXPECT_FALSE(m_pdm->NumberClaimed);
    ASSERT_EQ(other.Ask("endhold"), "ok");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM CONNECTINFO").toInt(), 0);
    EXPECT_TRUE(RegisterConnection());
}

TEST_F(ConnectionTest, FailedCounterSaveRaisesAndNoIdentifierRepeats)
{
    Agent other;
    ASSERT_EQ(other.Ask("connect " + m_company), "ok");
    m_pdm->KorvexDB.SetBusyTimeout(20);
    Connect();
    ASSERT_TRUE(RegisterConnection());
    EXPECT_EQ(GenerateRecordId(QString(), 0), 10001000000000);
    ASSERT_EQ(other.Ask("hold"), "ok");
    ConnectionLimits().SaveCounterAttempts = 2;
    EXPECT_THROW(GenerateRecordId(QString(), 0), EDatabaseBusy);   // the identifier built is not handed out
    ASSERT_EQ(other.Ask("endhold"), "ok");
    EXPECT_EQ(GenerateRecordId(QString(), 0), 10001000000002);
    EXPECT_EQ(Value("SELECT LastNumber FROM CONNECTINFO WHERE ConnectNo = 1").toLongLong(), 3);
}

// A live workstation that wrote nothing for two days loses its number to the next login's stale-claim rule:
// it must then claim a new number instead of drawing the identifiers the new holder draws.
TEST_F(ConnectionTest, TakenOverNumberIsNeverUsedAgainByItsFormerHolder)
{
    Agent a, b;
    for (Agent *agent : {&a, &b})
        ASSERT_EQ(agent->Ask("connect " + m_company), "ok");
    ASSERT_EQ(a.Ask("claim"), "ok 1");
    EXPECT_EQ(a.Ask("draw 3"), "ok 10001000000000 10001000000001 10001000000002");
    Exec("UPDATE CONNECTINFO SET LastUpdated = :t WHERE ConnectNo = 1", {{"t", Clock::now().addDays(-2)}});
    ASSERT_EQ(b.Ask("claim"), "ok 1");
    EXPECT_EQ(b.Ask("draw 3"), "ok 10001000000003 10001000000004 10001000000005");
    // A learns at its next counter save that the number is no longer its own.
    EXPECT_EQ(a.Ask("draw 3"), "ok 10002000000000 10002000000001 10002000000002");
    EXPECT_EQ(b.Ask("draw 1"), "ok 10001000000006");
    // A's release gives back its new number only; B's stays held.
    ASSERT_EQ(a.Ask("release"), "ok");
    EXPECT_EQ(Value("SELECT active FROM CONNECTINFO WHERE ConnectNo = 1").toString(), "T");
    EXPECT_EQ(Value("SELECT active FROM CONNECTINFO WHERE ConnectNo = 2").toString(), "F");
    EXPECT_EQ(Value("SELECT LastNumber FROM CONNECTINFO WHERE ConnectNo = 1").toLongLong(), 7);
}

// The number can be found taken over in the middle of a save: the new claim is part of the save's transaction.
TEST_F(ConnectionTest, NumberTakenOverDuringASaveIsReplacedInsideItsTransaction)
{
    struct Case
    {
        const char *why;
        bool commit;
        RecordId inSave, afterSave;
    };
    const Case cases[] = {
        {"committed: the new number stays claimed", true, 10002000000000, 10002000000001},
        {"rolled back: the claim goes with it, the counter does not go back", false, 10002000000000, 10002000000001},
    };
    Clock::setFixed(Now);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Exec("DELETE FROM CONNECTINFO");
        Connect();
        ASSERT_TRUE(RegisterConnection());
        EXPECT_EQ(GenerateRecordId(QString(), 0), 10001000000000);
        Exec("UPDATE CONNECTINFO SET claimtoken = 'another run' WHERE ConnectNo = 1");
        m_pdm->KorvexDB.StartTransaction();
        EXPECT_EQ(GenerateRecordId(QString(), 0), c.inSave);
        EXPECT_TRUE(m_pdm->KorvexDB.InTransaction());
        if (c.commit)
            m_pdm->KorvexDB.Commit();
        else
            m_pdm->KorvexDB.Rollback();
        EXPECT_EQ(GenerateRecordId(QString(), 0), c.afterSave);
        EXPECT_EQ(Value("SELECT COUNT(*) FROM CONNECTINFO WHERE ConnectNo = 2 AND active = 'T'").toInt(), 1);
        EXPECT_EQ(Value("SELECT claimtoken FROM CONNECTINFO WHERE ConnectNo = 1").toString(), "another run");
        ReleaseConnection();
    }
}

// Inside a save the counter is written at its first identifier and just before its commit.
TEST_F(ConnectionTest, SaveWritesItsCounterBeforeItsCommitAndALostClaimFailsTheCommit)
{
    Clock::setFixed(Now);
    Connect();
    ASSERT_TRUE(RegisterConnection());
    TDatabase &db = m_pdm->KorvexDB;
    auto lastNumber = [&] { return Value("SELECT LastNumber FROM CONNECTINFO WHERE ConnectNo = 1").toLongLong(); };

    // Rolled back: the counter stays where it was, the identifiers drawn are never handed out again.
    db.StartTransaction();
    EXPECT_EQ(GenerateRecordId(QString(), 0), 10001000000000);
    EXPECT_EQ(GenerateRecordId(QString(), 0), 10001000000001);
    db.Rollback();
    EXPECT_EQ(lastNumber(), 0);

    // Saves in a row continue the numbers, and each commit carries its last counter.
    for (const RecordId first : {RecordId(10001000000002), RecordId(10001000000005)}) {
        TransactionGuard save(db);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(GenerateRecordId(QString(), 0), first + i);
        save.Commit();
        EXPECT_EQ(lastNumber(), first - 10001000000000 + 3);
    }

    // The claim lost inside the save (as a savepoint rolled back to could undo it): nothing is committed.
    {
        TransactionGuard save(db);
        EXPECT_EQ(GenerateRecordId(QString(), 0), 10001000000008);
        db.ExecSQL("UPDATE CONNECTINFO SET claimtoken = 'another run' WHERE ConnectNo = 1");
        EXPECT_EQ(GenerateRecordId(QString(), 0), 10001000000009);
        EXPECT_THROW(save.Commit(), Exception);
        EXPECT_TRUE(db.InTransaction());
    }
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(lastNumber(), 8);
    EXPECT_NE(Value("SELECT claimtoken FROM CONNECTINFO WHERE ConnectNo = 1").toString(), "another run");
}

// The counter's query is kept between identifiers; gone with its data module or on its own, a new one writes.
TEST_F(ConnectionTest, CounterIsSavedAfterItsQueryOrDataModuleWasReplaced)
{
    Clock::setFixed(Now);
    auto lastNumber = [&] { return Value("SELECT LastNumber FROM CONNECTINFO WHERE ConnectNo = 1").toLongLong(); };
    const struct
    {
        const char *why;
        std::function<void()> replace;
    } cases[] = {
        {"the query deleted", [&] { delete m_pdm->findChild<TQuery *>(QStringLiteral("SaveCounterQuery")); }},
        {"the query renamed", [&] { m_pdm->findChild<TQuery *>(QStringLiteral("SaveCounterQuery"))->setObjectName("Other"); }},
        {"a new data module", [&] {
             ReleaseConnection();
             m_pdm.reset(); // the new one may take the old one's place in memory
             m_pdm = std::make_unique<TPDM>();
             Connect();
             ASSERT_TRUE(RegisterConnection());
         }},
    };
    Connect();
    ASSERT_TRUE(RegisterConnection());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const RecordId before = lastNumber();
        EXPECT_TRUE(SaveConnectionCounter());
        c.replace();
        const RecordId id = GenerateRecordId(QString(), 0);
        EXPECT_EQ(lastNumber(), id - 10001000000000 + 1);
        EXPECT_GE(lastNumber(), before + 1);
        ASSERT_NE(m_pdm->findChild<TQuery *>(QStringLiteral("SaveCounterQuery")), nullptr);
    }
}

TEST_F(ConnectionTest, RunningWorkstationRefreshesItsClaimSoItIsNeverTakenForDead)
{
    ConnectionLimits().ClaimRefreshMs = 1;
    Connect();
    ASSERT_TRUE(RegisterConnection());
    const QString old = "2026-05-01 09:00:00";
    Exec("UPDATE CONNECTINFO SET LastUpdated = :t WHERE ConnectNo = 1", {{"t", old}});
    // The data module's timer rewrites the claim time while the program runs its event loop.
    const QDeadlineTimer deadline(10000);
    while (Value("SELECT LastUpdated FROM CONNECTINFO WHERE ConnectNo = 1").toString() == old && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_NE(Value("SELECT LastUpdated FROM CONNECTINFO WHERE ConnectNo = 1").toString(), old);
    Agent other;
    ASSERT_EQ(other.Ask("connect " + m_company), "ok");
    EXPECT_EQ(other.Ask("claim"), "ok 2");
    // After its release nothing refreshes the number any more.
    ReleaseConnection();
    EXPECT_FALSE(RefreshConnectionClaim());
}

TEST_F(ConnectionTest, ReleaseUnderABusyLockIsTriedAgainAndAFailedOneIsTraced)
{
    struct Case
    {
        const char *why;
        int retryMs;
        bool freeAfterFirstFailure;
        const char *active;
        bool traced;
    };
    const Case cases[] = {
        {"the lock is freed after the first attempt", 2000, true, "F", false},
        {"the lock is held through the whole retry time", 100, false, "T", true},
    };
    Agent other;
    ASSERT_EQ(other.Ask("connect " + m_company), "ok");
    m_pdm->KorvexDB.SetBusyTimeout(20);
    Connect();
    QTemporaryDir traceDir;
    Current().ProgramPath = traceDir.path() + "/";
    Current().TraceOn = true;
    QStringList traced;
    TTraceProtocol::Instance().SetVisible(true);
    TTraceProtocol::Instance().SetLineShown([&](const QString &line) { traced << line; });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        traced.clear();
        ASSERT_TRUE(RegisterConnection());
        ASSERT_EQ(other.Ask("hold"), "ok");
        int retries = 0;
        ConnectionLimits().ReleaseRetryMs = c.retryMs;
        ConnectionLimits().OnReleaseRetry = [&](int) {
            if (++retries == 1 && c.freeAfterFirstFailure)
                ASSERT_EQ(other.Ask("endhold"), "ok");
        };
        ReleaseConnection();
        if (c.freeAfterFirstFailure)
            EXPECT_EQ(retries, 1);
        else
            EXPECT_GE(retries, 1);
        if (!c.freeAfterFirstFailure)
            ASSERT_EQ(other.Ask("endhold"), "ok");
        EXPECT_EQ(Value("SELECT active FROM CONNECTINFO WHERE ConnectNo = :n", {{"n", Current().ConnectNo}}).toString(), c.active);
        EXPECT_EQ(traced.filter("could not be released").size(), c.traced ? 1 : 0) << traced.join('\n').toStdString();
        Exec("UPDATE CONNECTINFO SET active = 'F'");
    }
    TTraceProtocol::Instance().Reset();
}

// Workstations with a very short busy timeout log out while another one writes for 0.7 s: each release is tried
// again until the write lock is free, so no number stays taken. The retry time is long enough that a slow machine
// cannot make the write outlast it.
TEST_F(ConnectionTest, ReleasesDuringALongWriteOfAnotherWorkstationAllGetThrough)
{
    const int workstations = 6;
    Agent writer;
    std::vector<std::unique_ptr<Agent>> agents;
    for (int i = 0; i < workstations; ++i)
        agents.push_back(std::make_unique<Agent>());
    ASSERT_EQ(writer.Ask("connect " + m_company), "ok");
    for (auto &a : agents) {
        ASSERT_EQ(a->Ask("set busytimeout 5"), "ok");
        ASSERT_EQ(a->Ask("set releaseretry 30000"), "ok");
        ASSERT_EQ(a->Ask("connect " + m_company), "ok");
        ASSERT_EQ(a->Values(a->Ask("claim")).size(), 1);
    }
    ASSERT_EQ(Value("SELECT COUNT(*) FROM CONNECTINFO WHERE active = 'T'").toInt(), workstations);
    ASSERT_EQ(writer.Ask("hold"), "ok");
    for (auto &a : agents)
        a->Send("release");
    QThread::msleep(700);
    ASSERT_EQ(writer.Ask("endhold"), "ok");
    for (auto &a : agents)
        EXPECT_EQ(a->Answer(), "ok");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM CONNECTINFO WHERE active = 'F'").toInt(), workstations);
    // Every released number is taken again by the next logins.
    for (auto &a : agents)
        EXPECT_EQ(a->Values(a->Ask("claim")).size(), 1);
    EXPECT_EQ(Value("SELECT MAX(ConnectNo) FROM CONNECTINFO").toInt(), workstations);
}

// Eight workstations claim numbers at once and draw identifiers while two more log in and out.
TEST_F(ConnectionTest, WorkstationsHoldDistinctNumbersAndNeverRepeatIdentifiers)
{
    const int drawers = 8, perDrawer = 2000;
    std::vector<std::unique_ptr<Agent>> d, c;
    for (int i = 0; i < drawers; ++i)
        d.push_back(std::make_unique<Agent>());
    for (int i = 0; i < 2; ++i)
        c.push_back(std::make_unique<Agent>());
    // Four released numbers to reuse and four new ones, claimed by all at the same moment.
    for (RecordId n = 1; n <= 4; ++n)
        AddConnectRow(n, n * 100, "F", Clock::now());
    for (auto &a : d)
        a->Send("connect " + m_company);
    for (auto &a : d)
        ASSERT_EQ(a->Answer(), "ok");
    for (auto &a : d)
        a->Send("claim");
    QSet<RecordId> held;
    QList<RecordId> numbers;
    for (auto &a : d) {
        const QStringList v = a->Values(a->Answer());
        ASSERT_EQ(v.size(), 1);
        numbers << v[0].toLongLong();
        held.insert(numbers.last());
    }
    EXPECT_EQ(held.size(), drawers) << "two workstations hold one number";
    for (auto &a : d)
        a->Send(QStringLiteral("draw %1").arg(perDrawer));

    QSet<RecordId> ids;
    int repeats = 0;
    auto take = [&](const QStringList &values) {
        for (const QString &s : values)
            if (!ids.contains(s.toLongLong()))
                ids.insert(s.toLongLong());
            else
                ++repeats;
    };
    // Log in and out while the drawers work: each number is held from its claim's answer to its release.
    int cycles = 0;
    const QDeadlineTimer deadline(60000);
    auto drawersBusy = [&] {
        for (auto &a : d)
            if (!a->HasAnswer())
                return true;
        return false;
    };
    while ((cycles < 3 || drawersBusy()) && !deadline.hasExpired()) {
        ++cycles;
        ASSERT_EQ(c[0]->Ask("connect " + m_company), "ok");
        ASSERT_EQ(c[1]->Ask("connect " + m_company), "ok");
        const QStringList n0 = c[0]->Values(c[0]->Ask("claim"));
        const QStringList n1 = c[1]->Values(c[1]->Ask("claim"));
        ASSERT_EQ(n0.size(), 1);
        ASSERT_EQ(n1.size(), 1);
        EXPECT_NE(n0[0], n1[0]);
        EXPECT_FALSE(held.contains(n0[0].toLongLong()));
        EXPECT_FALSE(held.contains(n1[0].toLongLong()));
        take(c[0]->Values(c[0]->Ask("draw 5")));
        take(c[1]->Values(c[1]->Ask("draw 5")));
        ASSERT_EQ(c[0]->Ask("release"), "ok");
        ASSERT_EQ(c[1]->Ask("release"), "ok");
        // Room for the drawers before the next login: wait a moment for one of them.
        for (auto &a : d)
            if (!a->HasAnswer()) {
                a->HasAnswer(150);
                break;
            }
    }
    for (int i = 0; i < drawers; ++i) {
        const QStringList v = d[i]->Values(d[i]->Answer());
        ASSERT_EQ(v.size(), perDrawer);
        RecordId previous = 0;
        for (const QString &s : v) {
            const RecordId id = s.toLongLong();
            EXPECT_EQ(id / 1000000000 % 10000, numbers[i]) << "an identifier outside its connection number";
            EXPECT_GT(id, previous);
            previous = id;
        }
        take(v);
    }
    EXPECT_EQ(repeats, 0);
    EXPECT_EQ(ids.size(), drawers * perDrawer + cycles * 10);
    EXPECT_GE(cycles, 3);
}

TEST_F(ConnectionTest, SecondWorkstationGetsTheLockOnlyAfterTheFirstUnlocks)
{
    Agent first, second;
    for (Agent *a : {&first, &second}) {
        ASSERT_EQ(a->Ask("connect " + m_company), "ok");
        ASSERT_TRUE(a->Ask("claim").startsWith("ok"));
    }
    const QStringList held = first.Values(first.Ask("lock SEQUENCE"));
    ASSERT_EQ(held.size(), 1);
    ASSERT_NE(held[0], "0");

    // Attempts run out while the first holds the table.
    ASSERT_EQ(second.Ask("set lockattempts 3"), "ok");
    EXPECT_EQ(second.Ask("lock SEQUENCE"), "ok 0");

    // With the full attempts the second waits for the first's unlock.
    ASSERT_EQ(second.Ask("set lockattempts 500"), "ok");
    second.Send("lock SEQUENCE");
    ASSERT_TRUE(first.Ask("temp").startsWith("ok"));
    EXPECT_FALSE(second.HasAnswer()) << "the second took a held lock";
    ASSERT_EQ(first.Ask("unlock " + held[0]), "ok");
    const QStringList got = second.Values(second.Answer());
    ASSERT_EQ(got.size(), 1);
    EXPECT_NE(got[0], "0");
    EXPECT_EQ(Value("SELECT lockno FROM RECORDLOCKS WHERE tablerecord = 'sequence0'").toLongLong(), got[0].toLongLong());
}

} // namespace

TEST_F(ConnectionTest, CompanyMadeBeforeTheClaimColumnsGetsThemAtItsFirstClaim)
{
    // An older company file: CONNECTINFO without retired and claimtoken.
    Exec("DROP TABLE CONNECTINFO");
    Exec("CREATE TABLE CONNECTINFO (ConnectNo Integer PRIMARY KEY, LastNumber Double, LastUpdated Date, active Text(1))");
    m_setup.reset();
    Connect();
    ASSERT_TRUE(RegisterConnection());
    EXPECT_EQ(Current().ConnectNo, 1);
    EXPECT_EQ(GenerateRecordId(QString(), 0), 10001000000000);
    EXPECT_FALSE(Value("SELECT claimtoken FROM CONNECTINFO WHERE ConnectNo = 1").toString().isEmpty());
    ReleaseConnection();
    EXPECT_EQ(Value("SELECT active FROM CONNECTINFO WHERE ConnectNo = 1").toString(), "F");
}
