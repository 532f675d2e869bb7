// One Korvex per user: real Korvex processes.
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A name of its own for every test, so parallel runs and a user's running Korvex never meet.
QString uniqueInstance(const char *test)
{
    return QStringLiteral("KorvexTest-%1-%2").arg(QCoreApplication::applicationPid()).arg(test);
}

// A Korvex process; it is killed at the end of the test if it still runs.
std::unique_ptr<QProcess> startKorvex(const QString &instance, const QString &platform = QStringLiteral("offscreen"))
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KORVEX_INSTANCE", instance);
    env.insert("QT_QPA_PLATFORM", platform);
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral(KORVEX_EXE), {});
    return process;
}

struct Stopper
{
    QProcess *process;
    ~Stopper()
    {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(10000);
        }
    }
};

// Polls until a running instance accepts connections on its socket.
bool waitUntilListening(const QString &instance, const QProcess &process)
{
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired() && process.state() != QProcess::NotRunning) {
        QLocalSocket probe;
        probe.connectToServer(SingleInstance::ServerName(instance));
        if (probe.waitForConnected(200))
            return true;
        QTest::qWait(20);
    }
    return false;
}

TEST(SingleInstance, NamesComeFromTheEnvironmentAndTheUser)
{
    const QByteArray saved = qgetenv("KORVEX_INSTANCE");
    qunsetenv("KORVEX_INSTANCE");
    EXPECT_EQ(SingleInstance::InstanceName(), "Korvex");
    qputenv("KORVEX_INSTANCE", "Other");
    EXPECT_EQ(SingleInstance::InstanceName(), "Other");
    qputenv("KORVEX_INSTANCE", saved);

    const QString user = SingleInstance::UserInstanceName("Korvex");
    EXPECT_TRUE(user.startsWith("Korvex-"));
    EXPECT_TRUE(SingleInstance::LockPath("Korvex").endsWith("/" + user + ".lock"));
    EXPECT_TRUE(SingleInstance::ServerName("Korvex").endsWith("/" + user));
    EXPECT_TRUE(SingleInstance::LockPath("Korvex").startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR")));
}

TEST(SingleInstance, SecondStartExitsAtOnceWithoutTouchingTheWindowSystem)
{
    const QString instance = uniqueInstance("second");
    auto first = startKorvex(instance);
    Stopper stopFirst{first.get()};
    ASSERT_TRUE(waitUntilListening(instance, *first)) << "the first Korvex did not start listening";
    EXPECT_TRUE(QFile::exists(SingleInstance::LockPath(instance)));

    // With no usable window system a start that created its application window would abort.
    auto second = startKorvex(instance, QStringLiteral("korvex-no-display"));
    Stopper stopSecond{second.get()};
    ASSERT_TRUE(second->waitForFinished(15000)) << "the second Korvex did not end";
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);   // the first ignores the message and runs on
    EXPECT_TRUE(waitUntilListening(instance, *first));

    // The same start with no Korvex running does reach the window system, and fails there.
    auto alone = startKorvex(uniqueInstance("alone"), QStringLiteral("korvex-no-display"));
    Stopper stopAlone{alone.get()};
    ASSERT_TRUE(alone->waitForFinished(15000));
    EXPECT_FALSE(alone->exitStatus() == QProcess::NormalExit && alone->exitCode() == 0);
}

TEST(SingleInstance, LockOfACrashedInstanceDoesNotBlockTheNextStart)
{
    const QString instance = uniqueInstance("crashed");
    auto crashed = startKorvex(instance);
    Stopper stopCrashed{crashed.get()};
    ASSERT_TRUE(waitUntilListening(instance, *crashed));
    crashed->kill();   // SIGKILL: lock file and socket file stay behind
    ASSERT_TRUE(crashed->waitForFinished(10000));
    ASSERT_TRUE(QFile::exists(SingleInstance::LockPath(instance)));

    auto next = startKorvex(instance);
    Stopper stopNext{next.get()};
    ASSERT_TRUE(waitUntilListening(instance, *next)) << "a stale lock blocked the next start";
    EXPECT_EQ(next->state(), QProcess::Running);
}

TEST(SingleInstance, ClaimInProcessTellsFirstFromRunning)
{
    const QString instance = uniqueInstance("claim");
    SingleInstance first(instance);
    ASSERT_EQ(first.Claim(), SingleInstance::First);
    ASSERT_TRUE(first.Listen());
    SingleInstance second(instance);
    EXPECT_EQ(second.Claim(), SingleInstance::AlreadyRunning);
    EXPECT_TRUE(second.NotifyRunning());
    SingleInstance elsewhere(uniqueInstance("claim-other"));
    EXPECT_EQ(elsewhere.Claim(), SingleInstance::First);
    EXPECT_FALSE(SingleInstance(uniqueInstance("nobody")).NotifyRunning(100));
}

} // namespace
