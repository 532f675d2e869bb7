// The trace protocol against a real trace.txt in a temporary working folder.
#include "foundation/CurrentValues.h"
#include "foundation/uDebugForm.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Drives the trace protocol through Trace and compares the text that ends up in trace.txt. A line
// such as "# 3#text" carries a depth and is written with an indent; lines such as "#savelevel#"
// steer the nesting or the cache and are not written. The protocol is a single shared instance and
// finds its folder through the current values, so SetUp points these to a temporary folder and
// resets the protocol, and TearDown undoes both.
class TraceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_saved = Current();
        Current().ProgramPath = m_dir.path() + "/";
        Protocol().Reset();
        Protocol().SetVisible(true);
    }
    void TearDown() override
    {
        Protocol().Reset();
        SetCurrent(m_saved);
    }

    static TTraceProtocol &Protocol() { return TTraceProtocol::Instance(); }
    QString FilePath() const { return m_dir.filePath("trace.txt"); }
    QString FileText() const
    {
        // Opened without text mode, so line ends are compared as they are in the file; the
        // substitute text keeps a missing file apart from an empty one.
        QFile file(FilePath());
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("<no file>");
        return QString::fromUtf8(file.readAll());
    }

    QTemporaryDir m_dir;
    CurrentValues m_saved;
};

TEST_F(TraceTest, WritesIntoTheWorkingFolderOwnerOnly)
{
    EXPECT_EQ(Protocol().FilePath(), FilePath());
    Trace("# 1#Connecting to project demo");
    Trace("# 3#Site No = 1");
    // The indent is the base plus the depth minus one: base 0 and depth 3 give two blanks.
    EXPECT_EQ(FileText(), "Connecting to project demo\n  Site No = 1\n");
    EXPECT_EQ(Protocol().CurrentLevel(), 3);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(FilePath()).constData(), &info), 0);
    // The mask drops the file type bits, leaving read and write for the owner only.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(TraceTest, AppendsToAnExistingFile)
{
    {
        QFile file(FilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("earlier run\n");
    }
    Trace("# 1#A");
    EXPECT_EQ(FileText(), "earlier run\nA\n");
}

TEST_F(TraceTest, HiddenWindowRecordsNothingAndIgnoresControlLines)
{
    QStringList shown;
    Protocol().SetLineShown([&](const QString &line) { shown << line; });
    Protocol().SetVisible(false);
    Trace("# 1#A");
    Trace("#savelevel#");
    Trace("#level=5#");
    Trace("#startcache#");
    EXPECT_FALSE(QFile::exists(FilePath()));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(Protocol().CurrentLevel(), 0);
    EXPECT_FALSE(Protocol().Caching());

    Protocol().SetVisible(true);
    Trace("# 2#B");   // no saved base from the hidden "#savelevel#", no cache
    EXPECT_EQ(FileText(), " B\n");
    // The callback gets the line as it was passed to Trace, with its depth prefix and without the
    // indent.
    EXPECT_EQ(shown, QStringList{"# 2#B"});
}

TEST_F(TraceTest, SaveAndResetLevelNestInnerLines)
{
    Trace("# 1#A");
    Trace("#savelevel#");
    Trace("# 2#B");
    Trace("#resetlevel#");
    Trace("# 2#C");
    // Saving after A makes its level 1 the base, so B gets 1 + 2 - 1 = 2 blanks. After the reset
    // the base is 0 again and C gets one.
    EXPECT_EQ(FileText(), "A\n  B\n C\n");
}

TEST_F(TraceTest, LevelControlLines)
{
    Trace("#resetlevel#");        // empty stack: nothing happens
    EXPECT_EQ(Protocol().CurrentLevel(), 0);
    Trace("#level=4#");
    EXPECT_EQ(Protocol().CurrentLevel(), 4);
    Trace("#savelevel#");         // base 4
    Trace("# 1#X");
    Trace("#savelevel#");         // base 5
    Trace("#10#Y");               // two-digit depth
    Trace("#resetlevel#");        // the popped 5 becomes the level; base 4
    EXPECT_EQ(Protocol().CurrentLevel(), 5);
    Trace("# 0#Z");               // base 4 + depth 0 - 1
    Trace("#resetlevel#");
    EXPECT_EQ(Protocol().CurrentLevel(), 4);
    Trace("# 0#W");               // base 0: no indent
    // X has 4 + 1 - 1 = 4 blanks and raises the level to 5, which becomes the next base; Y has 5 +
    // 10 - 1 = 14, and Z 4 + 0 - 1 = 3. For W the sum is -1, which is written as no indent.
    EXPECT_EQ(FileText(), QString(4, ' ') + "X\n" + QString(14, ' ') + "Y\n" + QString(3, ' ') + "Z\nW\n");
}

TEST_F(TraceTest, CacheMarkers)
{
    Trace("#startcache#");
    Trace("# 1#dropped");
    EXPECT_FALSE(QFile::exists(FilePath()));
    // Throws away the held line and also ends the caching, so the next line goes straight to the
    // file.
    Trace("#clearcache#");
    Trace("# 1#first");
    Trace("#startcache#");
    Trace("# 1#held 1");
    Trace("# 2#held 2");
    EXPECT_EQ(FileText(), "first\n");
    // Writes the held lines in their order, each with its own indent, and ends the caching.
    Trace("#endcache#");
    Trace("# 1#after");
    EXPECT_EQ(FileText(), "first\nheld 1\n held 2\nafter\n");
    EXPECT_FALSE(Protocol().Caching());
}

TEST_F(TraceTest, MultiLineTextGetsTheIndentOnEveryLine)
{
    Trace("# 3#SELECT *\nFROM control\r\nWHERE 1=1");
    // The line feed and the carriage return with line feed both count as one break and are both
    // written as a plain line feed.
    EXPECT_EQ(FileText(), "  SELECT *\n  FROM control\n  WHERE 1=1\n");
}

TEST_F(TraceTest, LineOfAnotherFormIsWrittenWhole)
{
    Trace("plain text");
    // It looks like a control line, but "x" is neither a depth nor a known word, so the hashes are
    // written too.
    Trace("#x#");
    Trace("");
    EXPECT_EQ(FileText(), "plain text\n#x#\n\n");
}

TEST_F(TraceTest, ClearDeletesTheFileAndResetsNesting)
{
    Trace("# 2#A");
    Trace("#savelevel#");
    ASSERT_TRUE(QFile::exists(FilePath()));
    // The saved base of 2 must go with the file; if it stayed, B below would be indented by two
    // blanks.
    Protocol().Clear();
    EXPECT_FALSE(QFile::exists(FilePath()));
    EXPECT_EQ(Protocol().CurrentLevel(), 0);
    Trace("# 1#B");               // base 0 again
    EXPECT_EQ(FileText(), "B\n");
    Protocol().Clear();           // no file: nothing to delete
    EXPECT_FALSE(QFile::exists(FilePath()));
}

TEST_F(TraceTest, TraceOnReadsTheCurrentValue)
{
    // The flag is part of the current values that TearDown restores, so it does not carry over to
    // other tests.
    Current().TraceOn = false;
    EXPECT_FALSE(TraceOn());
    Current().TraceOn = true;
    EXPECT_TRUE(TraceOn());
}

} // namespace
