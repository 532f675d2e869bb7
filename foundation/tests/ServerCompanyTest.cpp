// A company on the PostgreSQL server of the test run, named in Korvex.INI with its password in the password file:
// the data module connects there, and a second workstation (a KorvexAgent process) shares the company.
#include "foundation/CurrentValues.h"
#include "foundation/UPDM.h"
#include "foundation/uConnection.h"
#include "foundation/uKorvexIni.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/ScriptedDialogs.h"
#include "platform/ServerCompany.h"
#include "platform/TQuery.h"
#include "testing/AgentProcess.h"
#include "testing/TestInstallation.h"
#include "testing/TestServer.h"

#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

#include <memory>

#ifndef KORVEX_AGENT
#error "KORVEX_AGENT names the agent program"
#endif

namespace {

// Runs the data module against a company that lives on a PostgreSQL server. SetUp copies a newly
// made company to the server, writes the INI section and the password file that lead to it, and
// only then makes the data module; the tests connect by the company's name alone. One test shares
// the company with an agent process, the other spoils one setting at a time and expects a refusal.
// The current values and the clock are shared by the whole process, so TearDown puts both back.
class ServerCompanyTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        QString whyNot;
        // The skip returns from SetUp at once, but TearDown still runs. At that point m_server is
        // null and m_saved has not been filled, which is why TearDown leaves early on a null
        // m_server instead of restoring from it.
        if (!TestServer::SignInRole(&m_user, &m_password, &whyNot))
            GTEST_SKIP() << whyNot.toStdString();
        m_saved = Current();
        m_dialogs.installAsService();
        m_server = std::make_unique<TestServer>();
        {
            // The company the system makes from the template, carried to the server whole.
            TDatabase copy(QStringLiteral("Copy"));
            // The query below works on this database through the shared name "Copy", so both live
            // in one block; the query is declared later and is therefore destroyed first.
            copy.OpenServer(m_server->Source());
            CopyFileToServer(m_inst.CreateCompany(QStringLiteral("SRVCO")), copy);
            TQuery control(nullptr, QStringLiteral("Copy"));
            // The semicolon, quotes and braces must come back unchanged in CompanyName after
            // connecting.
            control.SetSQL(QStringLiteral("UPDATE CONTROL SET companyname = 'Server; \"Co\" {1}'"));
            control.ExecSQL();
        }
        SetUpSource();
        // The data module takes the working folder as its folder when it is made; the program's is BIN.
        m_pdm = std::make_unique<TPDM>();
        // This comes after the data module is made, so that BIN, where the INI and password files
        // were written, is the folder in force when a test connects.
        CurrentValues v = Current();
        v.ProgramPath = m_inst.BinPath();
        SetCurrent(v);
    }
    void TearDown() override
    {
        if (!m_server)
            return;   // skipped before anything was set up
        // The connection can be released only while the data module exists and is connected, so
        // this precedes the reset.
        if (m_pdm && m_pdm->KorvexDB.Connected())
            ReleaseConnection();
        m_pdm.reset();
        // Undoes the fixed time here rather than in the test, so that it also happens when a fatal
        // check ends the test early.
        Clock::reset();
        SetCurrent(m_saved);
    }

    // The company's section in Korvex.INI and its line in the password file.
    void SetUpSource()
    {
        const TDatabase::ServerSource src = m_server->Source();
        Section(QStringLiteral("kind"), QStringLiteral("postgres"));
        Section(QStringLiteral("host"), src.host);
        Section(QStringLiteral("port"), QString::number(src.port));
        Section(QStringLiteral("database"), src.database);
        Section(QStringLiteral("user"), m_user);
        // The fields are host, port, database, user and password, as in PostgreSQL's own password
        // files, with a star for any host and any port. The three values go in through one arg
        // call, so a percent sign in one of them is not taken for a placeholder.
        PasswordFile(QStringLiteral("# the run's server\n*:*:%1:%2:%3\n").arg(src.database, m_user, m_password));
    }
    void Section(const QString &key, const QString &value)
    {
        IniFile::writeValue(KorvexIniPath(m_inst.BinPath()), QStringLiteral("server SRVCO"), key, value);
    }
    void PasswordFile(const QString &text, QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner)
    {
        QFile f(m_inst.BinPath() + QString::fromLatin1(PasswordFileName));
        // Truncating leaves just the given text, with no line from an earlier call. A failed fatal
        // check leaves only this helper; the caller goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        f.close();
        ASSERT_TRUE(f.setPermissions(mode));
    }

    TestInstallation m_inst;
    ScriptedDialogs m_dialogs;
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<TPDM> m_pdm;
    QString m_user, m_password;
    CurrentValues m_saved;
};

TEST_F(ServerCompanyTest, TwoWorkstationsShareTheCompanyOnTheServer)
{
    // The program's clock is far from the server's: the server's time is the one read.
    Clock::setFixed(QDateTime(QDate(2020, 2, 29), QTime(23, 59, 59)));
    ASSERT_TRUE(m_pdm->Connect(QStringLiteral("SRVCO"))) << m_dialogs.messages().join(u'|').toStdString();
    EXPECT_TRUE(m_pdm->KorvexDB.IsServer());
    EXPECT_EQ(Current().CompanyName, QStringLiteral("Server; \"Co\" {1}"));
    // The right-hand time comes from the machine's clock and not from the fixed Clock, so an
    // answer in 2020 would miss the two minutes by years.
    EXPECT_LT(qAbs(m_pdm->ServerNow().secsTo(QDateTime::currentDateTime())), 120);
    ASSERT_TRUE(RegisterConnection());

    AgentProcess other{QStringLiteral(KORVEX_AGENT)};
    ASSERT_EQ(other.Ask("company " + m_inst.BinPath() + " SRVCO"), "ok");
    const QString claimed = other.Ask("claim");
    ASSERT_TRUE(claimed.startsWith("ok ")) << claimed.toStdString();
    // "ok " takes three characters, so the number starts at index 3: "ok 12" gives 12.
    EXPECT_NE(claimed.mid(3).toLongLong(), Current().ConnectNo);

    // Identifiers drawn at once on both workstations never meet.
    other.Send("draw 200");
    // The request was sent without waiting for its answer, which is read only after this loop, so
    // both sides can draw at the same time.
    QSet<RecordId> ids;
    for (int i = 0; i < 200; ++i)
        ids.insert(GenerateRecordId(QString(), 0));
    const QString drawn = other.Answer();
    ASSERT_TRUE(drawn.startsWith("ok")) << drawn.toStdString();
    for (const QString &id : drawn.mid(2).split(u' ', Qt::SkipEmptyParts))
        ids.insert(id.toLongLong());
    // A set drops duplicates, so 200 from here and 200 from the agent reach 400 only if no
    // identifier repeats, within one workstation or across both.
    EXPECT_EQ(ids.size(), 400);

    // A table locked here stays locked for the other workstation until it is unlocked.
    const RecordId lock = LockRecord(QStringLiteral("SALES"));
    ASSERT_GT(lock, 0);
    ASSERT_EQ(other.Ask("set lockattempts 3"), "ok");
    EXPECT_EQ(other.Ask("lock SALES"), "ok 0");
    UnlockRecord(lock);
    // "ok 0" is the answer for a lock that was not obtained; once the lock is given up here, the
    // same request must answer differently.
    EXPECT_NE(other.Ask("lock SALES"), "ok 0");
}

TEST_F(ServerCompanyTest, AServerSourceThatCannotBeUsedIsRefusedWithItsReason)
{
    struct Case
    {
        const char *what;
        // The change gets the fixture as a ServerCompanyTest. A test class derived from it could
        // not reach protected members that way, so the fixture's members are public.
        std::function<void(ServerCompanyTest &)> change;
        const char *reason;
    };
    // The first reason names the role literally, so it fits only while SignInRole supplies that
    // name.
    const Case cases[] = {
        {"wrong password",
         [](ServerCompanyTest &t) { t.PasswordFile(QStringLiteral("*:*:*:%1:Not-The-Password-7\n").arg(t.m_user)); },
         "password authentication failed for user \"korvex_signin\""},
        {"password file others can read",
         [](ServerCompanyTest &t) {
             t.PasswordFile(QStringLiteral("*:*:*:%1:%2\n").arg(t.m_user, t.m_password),
                            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
         },
         "can be read by other users: make it readable by its owner only."},
        {"unknown kind", [](ServerCompanyTest &t) { t.Section(QStringLiteral("kind"), QStringLiteral("oracle")); },
         "has the kind \"oracle\"; only \"postgres\" is known."},
        {"no database", [](ServerCompanyTest &t) { t.Section(QStringLiteral("database"), QString()); },
         "needs a host, a port, a database and a user."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.change(*this);
        // The dialogs keep collecting messages over all cases; the count taken here limits the
        // checks to those of this attempt.
        const qsizetype before = m_dialogs.messages().size();
        EXPECT_FALSE(m_pdm->Connect(QStringLiteral("SRVCO")));
        EXPECT_FALSE(m_pdm->KorvexDB.Connected());
        const QString shown = m_dialogs.messages().mid(before).join(u'|');
        EXPECT_TRUE(shown.contains(QLatin1String(c.reason))) << shown.toStdString();
        // Neither the real password nor the wrong one from the first case may show up in what the
        // user is told.
        EXPECT_FALSE(shown.contains(m_password)) << shown.toStdString();
        EXPECT_FALSE(shown.contains(QLatin1String("Not-The-Password"))) << shown.toStdString();
        // Rewrites the five keys and the password file with its owner-only mode. Without this the
        // kind "oracle" would still be set in the next case and hide the missing database.
        SetUpSource();
    }
}

} // namespace
