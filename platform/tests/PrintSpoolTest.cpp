// Spool files handed to the print command: real programs, their failures, and the recording spool of tests.
#include "platform/Exception.h"
#include "platform/PrintSpool.h"
#include "platform/RecordingPrintSpool.h"
#include "platform/ScriptedDialogs.h"
#include "testing/TryVerify.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Hands spool files to real commands and checks what becomes of the file and which message the
// user gets. Submit returns while the command is still running, so the tests wait until Running()
// is back to zero before they look at results. Messages land in the scripted dialogs that SetUp
// installs as the service, where a test can read them. Convert differs in that it waits for its
// program and answers through its return value or an exception.
class PrintSpoolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps gtest from running the test body, so no command starts
        // without a valid folder.
        ASSERT_TRUE(m_dir.isValid());
        m_dialogs.installAsService();
        // A working folder as users name them.
        m_work = QDir(m_dir.path()).filePath("Work folder; 2026");
        ASSERT_TRUE(QDir().mkpath(m_work));
    }

    // Uses one fixed name with blanks in it, so a later call replaces the earlier file.
    // EXPECT_TRUE is needed here because ASSERT_TRUE cannot be used in a function that returns a
    // value.
    QString Spool(const QByteArray &bytes)
    {
        const QString path = QDir(m_work).filePath("DP file 1.txt");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    QTemporaryDir m_dir;
    QString m_work;
    ScriptedDialogs m_dialogs;
};

TEST_F(PrintSpoolTest, TheFileIsOneArgumentOfTheCommand)
{
    const QString target = QDir(m_dir.path()).filePath("printer out");
    ASSERT_TRUE(QDir().mkpath(target));
    const QByteArray bytes("\x1B" "P\r\nTotal 12.50\r\n\x0C\r\n");
    const QString spool = Spool(bytes);
    ProcessPrintSpool printer;
    // The quotes keep the target folder, which has a blank in its name, as one argument. The spool
    // path is added last, which is why cp gets its target through -t. The final true asks for the
    // spool to be removed when the command ends.
    printer.Submit(QStringLiteral("cp -t \"%1\"").arg(target), spool, true);
    KORVEX_TRY_VERIFY(printer.Running() == 0);
    QFile copied(QDir(target).filePath("DP file 1.txt"));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), bytes);
    EXPECT_FALSE(QFile::exists(spool)) << "the spool goes when the command ends";
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join('\n').toStdString();
}

TEST_F(PrintSpoolTest, FailuresAreReportedInTheProgramsWords)
{
    // A silent failure leaves nothing after the colon, while text on the error stream is added
    // without its line end. Only the program's name appears in the message, not its arguments, and
    // an empty command gives an empty name.
    const struct
    {
        const char *command;
        const char *message;
    } cases[] = {
        {"false", "The print command false failed: "},
        {"sh -c \"echo paper jam >&2; exit 3\"", "The print command sh failed: paper jam"},
        {"korvex-no-such-printer -d lp1", "Unable to start the print command korvex-no-such-printer"},
        {"", "Unable to start the print command "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        // Without this the messages of earlier cases would still be in the list compared below.
        m_dialogs.clear();
        const QString spool = Spool("text");
        ProcessPrintSpool printer;
        printer.Submit(QString::fromUtf8(c.command), spool, false);
        KORVEX_TRY_VERIFY(printer.Running() == 0);
        EXPECT_EQ(m_dialogs.texts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_TRUE(QFile::exists(spool)) << "a spool with a fixed name stays";
    }
}

TEST_F(PrintSpoolTest, TheWindowGoesOnWhileTheCommandRuns)
{
    ProcessPrintSpool printer;
    int runningWhenTimerFired = -1;
    // The timer can fire only if events are handled while the command sleeps. It is due after 20
    // ms and the command takes a second, so it should see one running job; -1 would mean it never
    // fired.
    QTimer::singleShot(20, [&] { runningWhenTimerFired = printer.Running(); });
    printer.Submit("sh -c \"sleep 1\"", Spool("text"), true);
    EXPECT_EQ(printer.Running(), 1);
    KORVEX_TRY_VERIFY(printer.Running() == 0);
    EXPECT_EQ(runningWhenTimerFired, 1);
}

TEST_F(PrintSpoolTest, TheRecordingSpoolKeepsEveryJob)
{
    EXPECT_THROW(PrintSpool::instance(), Exception);
    RecordingPrintSpool recording;
    recording.installAsService();
    const QString spool = Spool("bytes\r\n");
    PrintSpool::instance().Submit("lp -o raw -d \"Front desk\"", spool, true);
    ASSERT_EQ(recording.jobs().size(), 1);
    const auto &job = recording.jobs()[0];
    EXPECT_EQ(job.program, "lp");
    // The quotes around Front desk are gone after the split, and the spool path follows as the
    // last argument.
    EXPECT_EQ(job.arguments, QStringList({"-o", "raw", "-d", "Front desk", spool}));
    // The content has to come from the recorded job, since the file itself is removed as the true
    // in Submit asks.
    EXPECT_EQ(job.bytes, "bytes\r\n");
    EXPECT_FALSE(QFile::exists(spool));
    // A setting of blanks alone counts as not set and gives the default command; any other is used
    // without its outer blanks.
    EXPECT_EQ(PrintSpool::ConfiguredCommand("  "), "lp -o raw");
    EXPECT_EQ(PrintSpool::ConfiguredCommand(" lpr "), "lpr");
}

} // namespace

TEST_F(PrintSpoolTest, AConversionRunsInItsFolderAndWaitsForTheEnd)
{
    const QString spool = Spool("%PDF");
    ProcessPrintSpool spoolRunner;
    // The file is the last argument; the program runs in the folder given.
    EXPECT_TRUE(spoolRunner.Convert(QStringLiteral("cp -t ."), spool, m_dir.path()));
    EXPECT_TRUE(QFile::exists(QDir(m_dir.path()).filePath("DP file 1.txt")));
    // Two kinds of failure are told apart: a program that cannot be started gives false, while one
    // that starts and then fails throws.
    EXPECT_FALSE(spoolRunner.Convert(QStringLiteral("no-such-converter --headless"), spool, m_dir.path()));
    try {
        spoolRunner.Convert(QStringLiteral("ls --no-such-option"), spool, m_dir.path());
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        // Only the start is compared, because the rest is the program's own wording and differs
        // between systems.
        EXPECT_TRUE(e.Message().startsWith("The conversion command ls failed: ")) << e.Message().toStdString();
    }
}
