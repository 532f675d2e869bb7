// Opening documents and starting programs.
#include "platform/Exception.h"
#include "platform/Launcher.h"
#include "platform/RecordingLauncher.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Checks three parts of starting things outside the program: how a text becomes an address, how a
// recording launcher stands in for the real one, and how a real program gets its arguments. The
// recording launcher is reached through Launcher::instance() while it is installed, and the
// desktop launcher is used directly.
TEST(Launcher, DocumentsBecomeFileAddressesAndAddressesStayAsTheyAre)
{
    struct Case { QString text; QString expected; };
    // A name without a leading slash is taken from the current folder. That holds for
    // C:/old/file.txt too: its C: must not be read as the scheme of an address.
    const Case cases[] = {
        {"https://www.fennmark.com/korvex", "https://www.fennmark.com/korvex"},
        {"mailto:support@fennmark.com", "mailto:support@fennmark.com"},
        {"/data/Report 1.rtf", "file:///data/Report 1.rtf"},
        {"notes.wri", QUrl::fromLocalFile(QDir::current().absoluteFilePath("notes.wri")).toString()},
        {"C:/old/file.txt", QUrl::fromLocalFile(QDir::current().absoluteFilePath("C:/old/file.txt")).toString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DesktopLauncher::UrlOf(c.text).toString(), c.expected) << c.text.toStdString();
}

TEST(Launcher, RecordingLauncherRecordsAndStartsNothing)
{
    // Needs a state with no launcher installed, so a test that installs one must also let it go.
    EXPECT_THROW(Launcher::instance(), Exception);
    {
        // The inner block ends the launcher's life, and with it the installation, which is checked
        // after the block.
        RecordingLauncher launcher;
        launcher.installAsService();
        EXPECT_TRUE(Launcher::instance().OpenDocument("/data/a.rtf"));
        // The caller now gets false, yet the request is still recorded, so the list holds two
        // entries.
        launcher.succeed = false;
        EXPECT_FALSE(Launcher::instance().StartProgram("lp", {"-d", "printer", "/tmp/x"}, "/tmp"));
        ASSERT_EQ(launcher.requests().size(), 2);
        EXPECT_FALSE(launcher.requests()[0].program);
        EXPECT_EQ(launcher.requests()[0].target, "/data/a.rtf");
        EXPECT_TRUE(launcher.requests()[1].program);
        EXPECT_EQ(launcher.requests()[1].arguments, QStringList({"-d", "printer", "/tmp/x"}));
        EXPECT_EQ(launcher.requests()[1].workingFolder, "/tmp");
    }
    EXPECT_FALSE(Launcher::installed());
}

TEST(Launcher, ProgramsGetTheirArgumentsWithoutAShell)
{
    const QString touch = QStandardPaths::findExecutable("touch");
    ASSERT_FALSE(touch.isEmpty());
    QTemporaryDir dir;
    // A shell would split this name, run the command in it and expand the variable.
    const QString name = "a b;touch injected $HOME `id`";
    DesktopLauncher launcher;
    // The call returns without waiting for the program to end, so the test polls up to ten seconds
    // for the file.
    ASSERT_TRUE(launcher.StartProgram(touch, {name}, dir.path()));
    const QDeadlineTimer deadline(10000);
    while (!QFile::exists(QDir(dir.path()).filePath(name)) && !deadline.hasExpired())
        QTest::qWait(10);
    EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath(name)));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{name});
    // A program that cannot be started is answered with false, not with an exception.
    EXPECT_FALSE(launcher.StartProgram(QDir(dir.path()).filePath("no-such-program"), {}, QString()));
}

} // namespace
