// The profile reader and writer on real files.
#include "platform/Exception.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs IniFile against real files in a temporary folder that belongs to a single test, since gtest
// builds a new fixture for every TEST_F. A test puts raw bytes in place, edits them through an
// IniFile object or the static one-call functions, and then compares the resulting bytes or reads
// values back through a newly built IniFile. Comparing bytes matters because line ends, byte order
// mark, comments and unknown lines have to survive an edit, which a comparison of values would not
// show. Tests for refused names, unreadable files and file name lookup complete the set.
class IniFileTest : public ::testing::Test
{
protected:
    // Builds a name inside the temporary folder without creating anything, so a test can also ask
    // for a file that is absent.
    QString path(const QString &name = QStringLiteral("Korvex.INI")) const { return QDir(dir.path()).filePath(name); }

    // WriteOnly truncates, so a second call in one test replaces the earlier content. Without the
    // Text flag the bytes reach the disk as given, line ends included. QFile closes the file on
    // return, before an IniFile reads it. A failed ASSERT_TRUE leaves just this helper, which is
    // why it returns void.
    void writeBytes(const QByteArray &bytes, const QString &name = QStringLiteral("Korvex.INI")) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // A file that cannot be opened gives an empty array, so a comparison with expected content
    // fails instead of stopping the test.
    QByteArray readBytes(const QString &name = QStringLiteral("Korvex.INI")) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
};

TEST_F(IniFileTest, ReadsNamesWithoutRegardToCaseFirstDuplicateWinsValuesTrimmed)
{
    // Two traps are built in: LastLogin occurs twice within one section, and the section itself
    // occurs twice in different spellings. The second [KORVEX] holds a key that the first one
    // lacks, which shows that sections of the same name are not merged on reading.
    writeBytes("; comment line\r\n"
               "orphan=before any section\r\n"
               "[Korvex]\r\n"
               "  LastLogin =  ACME  \r\n"
               "lastlogin=SECOND\r\n"
               "SALES>QTYSearchField=ITEMNAME\r\n"
               "empty=\r\n"
               "[KORVEX]\r\n"
               "MoveOnEnter=t\r\n"
               "[other]\r\n"
               "MoveOnEnter=x\r\n");
    const IniFile ini(path());

    struct Case { const char *section, *key; const char *expected; bool found; };
    const Case cases[] = {
        {"korvex", "LASTLOGIN", "ACME", true},           // trimmed, first of the duplicate keys
        {"KORVEX", "sales>qtysearchfield", "ITEMNAME", true},
        {"korvex", "empty", "", true},
        {"korvex", "MoveOnEnter", "", false},            // only in the second [KORVEX]: the first section wins
        {"other", "moveonenter", "x", true},
        {"korvex", "orphan", "", false},                 // keys before any section belong to none
        {"missing", "LastLogin", "", false},
    };
    for (const Case &c : cases) {
        // Starts as the opposite of the expected answer, so a lookup that left the flag untouched
        // would fail the check below.
        bool found = !c.found;
        EXPECT_EQ(ini.value(c.section, c.key, QString(), &found), QString::fromUtf8(c.expected)) << c.section << "/" << c.key;
        EXPECT_EQ(found, c.found) << c.section << "/" << c.key;
    }
    // The section exists and the key does not, so the caller's default comes back.
    EXPECT_EQ(ini.value("korvex", "absent", "dflt"), "dflt");
    // A repeated section is listed once, in the spelling of its first header.
    EXPECT_EQ(ini.sections(), QStringList({"Korvex", "other"}));
}

TEST_F(IniFileTest, WritingKeepsOtherLinesOrderAndLineEnds)
{
    const QByteArray original = "; settings of this workstation\r\n"
                                "[korvex]\r\n"
                                "LastLogin=ACME\r\n"
                                "garbage line without equals\r\n"
                                "\r\n"
                                "[print]\r\n"
                                "startingpageno=3\r\n";
    writeBytes(original);
    IniFile ini(path());
    // Only the value changes: the line keeps the file's spelling LastLogin, not the lastlogin
    // passed here.
    ini.setValue("KORVEX", "lastlogin", "BETA");                 // existing key, other spelling
    // The new line goes after the last line with text in the section, ahead of the blank line that
    // separates it from [print]. The line without an equals sign counts as text and stays where it
    // was.
    ini.setValue("korvex", "SALES>QTYSearchField", "ITEMNAME");  // new key lands in its section
    // The value is written without its outer blanks, as k=v, and a blank line is put before the
    // new header.
    ini.setValue("new", "k", " v ");                             // new section at the end
    ini.save();

    EXPECT_EQ(readBytes(), QByteArray("; settings of this workstation\r\n"
                                      "[korvex]\r\n"
                                      "LastLogin=BETA\r\n"
                                      "garbage line without equals\r\n"
                                      "SALES>QTYSearchField=ITEMNAME\r\n"
                                      "\r\n"
                                      "[print]\r\n"
                                      "startingpageno=3\r\n"
                                      "\r\n"
                                      "[new]\r\n"
                                      "k=v\r\n"));
    // A second object reads the saved file again, so these values come from disk and not from the
    // edited object.
    const IniFile back(path());
    EXPECT_EQ(back.value("korvex", "SALES>QTYSearchField"), "ITEMNAME");
    EXPECT_EQ(back.value("print", "startingpageno"), "3");
}

TEST_F(IniFileTest, RemovingASectionTakesEveryCopyWithItsLinesAndKeepsTheRest)
{
    // The section to remove occurs twice, in two spellings, and its second copy ends the file
    // without a line end. The first copy takes its comment and the blank line after it along,
    // while the blank line before its header belongs to [korvex] and stays.
    writeBytes("[korvex]\r\nLastLogin=ACME\r\n\r\n[Server ACME]\r\nhost=db1\r\n; its note\r\n\r\n"
               "[other]\r\nkey=1\r\n[server acme]\r\nhost=db2");
    IniFile::deleteSection(path(), QStringLiteral("server ACME"));
    EXPECT_EQ(readBytes(), QByteArray("[korvex]\r\nLastLogin=ACME\r\n\r\n[other]\r\nkey=1\r\n"));
    // Removing a section that is not there must leave the bytes as they are.
    IniFile::deleteSection(path(), QStringLiteral("no such section"));
    EXPECT_EQ(readBytes(), QByteArray("[korvex]\r\nLastLogin=ACME\r\n\r\n[other]\r\nkey=1\r\n"));
}

TEST_F(IniFileTest, CreatesFileAndFolderAndHandlesLastLineWithoutEnd)
{
    // Neither a nor b exists yet, so the write has to create both folders before the file.
    const QString nested = QDir(dir.path()).filePath("a/b/Korvex.INI");
    IniFile::writeValue(nested, "korvex", "LastLogin", "ACME");
    EXPECT_EQ(IniFile(nested).value("korvex", "LastLogin"), "ACME");
    QFile f(nested);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // With no earlier line end to follow, a new file gets plain line feeds.
    EXPECT_EQ(f.readAll(), QByteArray("[korvex]\nLastLogin=ACME\n"));

    writeBytes("[korvex]\nLastLogin=ACME");   // no line end after the last line
    // The unfinished last line must first get its line end, or the new key would become part of
    // the value ACME. The added ends are line feeds, like the one already in the file.
    IniFile::writeValue(path(), "korvex", "TraceAppLoad", "1");
    EXPECT_EQ(readBytes(), QByteArray("[korvex]\nLastLogin=ACME\nTraceAppLoad=1\n"));
}

TEST_F(IniFileTest, EncodingUtf8WithBomAndLatin1FallbackSurviveAWrite)
{
    // The header follows the three bytes of the byte order mark directly, so the section is found
    // only if the mark is not taken as part of the line. The mark must also still be there, once,
    // after the write.
    writeBytes("\xEF\xBB\xBF[korvex]\nname=Caf\xC3\xA9\n");
    IniFile::writeValue(path(), "korvex", "other", QString::fromUtf8("\xE2\x82\xAC"));
    EXPECT_EQ(IniFile(path()).value("korvex", "name"), QString::fromUtf8("Caf\xC3\xA9"));
    EXPECT_EQ(readBytes(), QByteArray("\xEF\xBB\xBF[korvex]\nname=Caf\xC3\xA9\nother=\xE2\x82\xAC\n"));

    // The byte E9 followed by a line feed is no complete UTF-8 sequence, so the file is read as
    // Latin-1, where E9 is the accented e. The write below must put the same single byte back, not
    // the two bytes of UTF-8.
    writeBytes("[korvex]\nname=Caf\xE9\n", "latin.ini");   // not valid UTF-8
    EXPECT_EQ(IniFile(path("latin.ini")).value("korvex", "name"), QString::fromUtf8("Caf\xC3\xA9"));
    IniFile::writeValue(path("latin.ini"), "korvex", "x", "1");
    EXPECT_EQ(readBytes("latin.ini"), QByteArray("[korvex]\nname=Caf\xE9\nx=1\n"));
}

// Files whose last byte, last line end or only non-UTF-8 bytes a write used to lose or change: after one set,
// the bytes are as expected and every key reads as it should, before and after.
TEST_F(IniFileTest, EncodingAndLineEndsAreKeptAcrossASet)
{
    struct Case
    {
        const char *why;
        QByteArray in;
        const char *key, *value;   // the value set in section korvex
        QByteArray out;
        // The key being set is left out of the check before the write, because it is either absent
        // then or still has its old value.
        QList<QPair<const char *, const char *>> reads;   // key and its UTF-8 value, before (when present) and after
    };
    // A new line takes its end from the file: CR LF in the second case, where the lone CR before
    // it stays, and CR in the third. In the last case E9 makes the file Latin-1, so C3 A9 reads as
    // two characters. Once Name is Cafe, those bytes alone would be valid UTF-8 and read as one
    // character. The write therefore stores the two characters as C3 83 C2 A9, which keeps the
    // value of Other.
    const Case cases[] = {
        {"a Latin-1 last byte without a final line end", "[korvex]\nCompanyName=Caf\xE9", "LastLogin", "ACME",
         "[korvex]\nCompanyName=Caf\xE9\nLastLogin=ACME\n", {{"CompanyName", "Caf\xC3\xA9"}, {"LastLogin", "ACME"}}},
        {"a last line ending in a lone CR", "[korvex]\r\nA=1\r", "B", "2", "[korvex]\r\nA=1\rB=2\r\n",
         {{"A", "1"}, {"B", "2"}}},
        {"lines ending in lone CRs only", "[korvex]\rA=1\r", "B", "2", "[korvex]\rA=1\rB=2\r", {{"A", "1"}, {"B", "2"}}},
        {"an edit removes the only bytes that are not UTF-8", "[korvex]\nName=Caf\xE9\nOther=\xC3\xA9\n", "Name", "Cafe",
         "[korvex]\nName=Cafe\nOther=\xC3\x83\xC2\xA9\n", {{"Name", "Cafe"}, {"Other", "\xC3\x83\xC2\xA9"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        writeBytes(c.in);
        const IniFile before(path());
        // The key is wrapped in a QByteArray to compare the text; two plain char pointers would be
        // compared by address.
        for (const auto &[key, value] : c.reads)
            if (QByteArray(key) != c.key)
                EXPECT_EQ(before.value("korvex", key), QString::fromUtf8(value)) << key;
        IniFile::writeValue(path(), "korvex", c.key, c.value);
        EXPECT_EQ(readBytes(), c.out);
        const IniFile after(path());
        for (const auto &[key, value] : c.reads)
            EXPECT_EQ(after.value("korvex", key), QString::fromUtf8(value)) << key;
    }
}

TEST_F(IniFileTest, MalformedOrUnreadableFilesReadAsAbsentKeys)
{
    // The first entry gives its length because it starts with a zero byte, where a construction
    // from the bare literal would stop. The last is one very long line of opening brackets with no
    // name and no end.
    const QByteArray malformed[] = {
        QByteArray("\x00\x01\xff\xfe[[[", 8),
        "[korvex\nLastLogin=ACME\n",        // header never closed: no section
        "[]\n=value\n[\n",
        QByteArray(100000, '['),
    };
    for (const QByteArray &bytes : malformed) {
        writeBytes(bytes);
        const IniFile ini(path());
        EXPECT_FALSE(ini.hasSection("korvex"));
        EXPECT_EQ(ini.value("korvex", "LastLogin", "d"), "d");
    }
    // Neither a folder nor an absent file makes the constructor throw; both read as a file without
    // sections.
    QDir(dir.path()).mkdir("folder.ini");   // a folder where a file is expected
    EXPECT_FALSE(IniFile(path("folder.ini")).hasSection("korvex"));
    EXPECT_FALSE(IniFile(path("absent.ini")).hasSection("korvex"));
}

TEST_F(IniFileTest, RefusesNamesAndValuesThatWouldChangeOtherLines)
{
    writeBytes("[korvex]\nLastLogin=ACME\n");
    const QByteArray before = readBytes();
    // Written as they are, these would read back as something else: a=b as key a, [x] as a header,
    // ;x as a comment, and a\nb as two lines. The value and the section name below are refused for
    // the same reason, as a line feed would start new lines and a bracket would close the header
    // early.
    const QString badKeys[] = {"", "a=b", "[x]", "a\nb", ";x"};
    for (const QString &key : badKeys)
        EXPECT_THROW(IniFile::writeValue(path(), "korvex", key, "v"), Exception) << key.toStdString();
    EXPECT_THROW(IniFile::writeValue(path(), "korvex", "LastLogin", "A\n[evil]\nx=1"), Exception);
    EXPECT_THROW(IniFile::writeValue(path(), "a]b", "k", "v"), Exception);
    // Every refusal must come before the file is touched, and the lock file beside it must not
    // remain.
    EXPECT_EQ(readBytes(), before);
    EXPECT_FALSE(QFile::exists(path() + ".lock"));
}

TEST_F(IniFileTest, ResolvesFileNameWithoutRegardToCaseExactSpellingFirst)
{
    const QString folder = dir.path();
    // With no match in the folder, the requested spelling is returned, so a file created later
    // gets that name.
    EXPECT_EQ(IniFile::resolveFileName(folder, "KORVEX.INI"), path("KORVEX.INI"));   // none exists: as given
    writeBytes("[korvex]\n", "korvex.ini");
    EXPECT_EQ(IniFile::resolveFileName(folder, "KORVEX.INI"), path("korvex.ini"));
    EXPECT_EQ(IniFile::resolveFileName(folder, "Korvex.INI"), path("korvex.ini"));
    // Now two files differ in case alone, which needs a file system that tells them apart. Each
    // exact spelling must find its own file.
    writeBytes("[korvex]\n", "Korvex.INI");
    EXPECT_EQ(IniFile::resolveFileName(folder, "Korvex.INI"), path("Korvex.INI"));
    EXPECT_EQ(IniFile::resolveFileName(folder, "korvex.ini"), path("korvex.ini"));
}

TEST_F(IniFileTest, WriteFailureIsReported)
{
    // Reading such a path gives absent keys without an error, but a write must throw, or the
    // caller would take the value as stored.
    QDir(dir.path()).mkdir("Korvex.INI");   // the file's place is taken by a folder
    EXPECT_THROW(IniFile::writeValue(path(), "korvex", "LastLogin", "ACME"), Exception);
}

} // namespace
