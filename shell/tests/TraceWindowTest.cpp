// The trace window over the trace protocol: lines recorded only while it is visible, the status bar, Clear, and
// Show Details reading the file back as a tree.
#include "foundation/CurrentValues.h"
#include "foundation/uDebugForm.h"
#include "shell/uDebugFormWindow.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Points the program path at a temporary folder for each test and puts the saved values back
// afterwards, so trace.txt is written there and later tests see the state they had before.
class TraceWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = Current();
        Current().ProgramPath = m_dir.path() + "/";
    }
    void TearDown() override { SetCurrent(m_saved); }

    // A missing file and an empty one both give an empty string; the tests that need the
    // difference ask QFile::exists.
    QString TraceText()
    {
        QFile f(m_dir.path() + "/trace.txt");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir m_dir;
    CurrentValues m_saved;
};

TEST_F(TraceWindowTest, RecordsOnlyWhileVisible)
{
    TfrmDebug window;
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window.windowTitle(), "Debug form");
    Trace("# 1#hidden");
    // Sent while the window is hidden to show that control lines are ignored too: a level saved
    // here would shift the lines below.
    Trace("#savelevel#");
    EXPECT_FALSE(QFile::exists(m_dir.path() + "/trace.txt"));

    window.show();
    // A line of level n is indented by n - 1 spaces. A has level 1 and gets none. After savelevel
    // the saved 1 is added, so B at level 2 counts as 3 and gets two spaces. After resetlevel C at
    // level 2 gets one. The status bar shows the line as it was sent.
    Trace("# 1#A");
    Trace("#savelevel#");
    Trace("# 2#B");
    Trace("#resetlevel#");
    Trace("# 2#C");
    EXPECT_EQ(window.findChild<QStatusBar *>("sbar")->currentMessage(), "# 2#C");
    EXPECT_EQ(TraceText(), "A\n  B\n C\n") << "the hidden control line changed nothing";
    // The text area shows what the file received, nested as Show Details nests it.
    auto *tv = window.findChild<QTreeWidget *>("tv");
    ASSERT_EQ(tv->topLevelItemCount(), 1);
    QTreeWidgetItem *a = tv->topLevelItem(0);
    EXPECT_EQ(a->text(0), "A");
    // C is less indented than B, so it goes back up to A and does not nest under B.
    ASSERT_EQ(a->childCount(), 2);
    EXPECT_EQ(a->child(0)->text(0), "B");
    EXPECT_EQ(a->child(1)->text(0), "C");
    Trace("# 1#two\nlines");
    EXPECT_EQ(tv->topLevelItemCount(), 3) << "a record of two lines is two lines of the tree";

    window.findChild<QAction *>("Exit1")->trigger();
    EXPECT_FALSE(window.isVisible());
    Trace("# 1#after exit");
    EXPECT_EQ(TraceText(), "A\n  B\n C\ntwo\nlines\n");
    EXPECT_EQ(tv->topLevelItemCount(), 3);
}

// Levels 1, 3, 2, 1 give indents of 0, 2, 1 and 0 spaces, so the tree has two top lines, and the
// first has two children although their depths differ.
TEST_F(TraceWindowTest, ShowDetailsNestsByIndentAndClearStartsAgain)
{
    TfrmDebug window;
    window.show();
    Trace("# 1#Connecting");
    Trace("# 3#Site No = 1");
    Trace("# 2#Opening control table");
    Trace("# 1#Validating User");
    // The tree was already filled while the lines came in. Two top items afterwards, not four,
    // show that reading the file replaces them.
    window.findChild<QAction *>("Showdetails1")->trigger();
    auto *tv = window.findChild<QTreeWidget *>("tv");
    ASSERT_EQ(tv->topLevelItemCount(), 2);
    QTreeWidgetItem *connecting = tv->topLevelItem(0);
    EXPECT_EQ(connecting->text(0), "Connecting");
    ASSERT_EQ(connecting->childCount(), 2) << "both deeper lines sit under the nearest less indented one";
    EXPECT_EQ(connecting->child(0)->text(0), "Site No = 1");
    EXPECT_EQ(connecting->child(1)->text(0), "Opening control table");
    EXPECT_EQ(tv->topLevelItem(1)->text(0), "Validating User");

    window.findChild<QAction *>("Clear1")->trigger();
    EXPECT_FALSE(QFile::exists(m_dir.path() + "/trace.txt"));
    EXPECT_EQ(tv->topLevelItemCount(), 0);
    EXPECT_TRUE(window.findChild<QStatusBar *>("sbar")->currentMessage().isEmpty());
    // Clear removed the file, so this line must create it again and is its only content.
    Trace("# 1#again");
    EXPECT_EQ(TraceText(), "again\n");
}

} // namespace
