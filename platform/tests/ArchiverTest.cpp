// The archiver with the real zip and unzip programs: a packed file comes back whole, the listing, the totals and
// the test see the archive as it is, and failures give the program's text.
#include "platform/Archiver.h"
#include "platform/Exception.h"
#include "platform/TDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Gives the message of the Exception that work throws. Work that throws nothing gives "(no
// error)", so a missing failure shows up as a text mismatch; exceptions of other types pass
// through.
QString messageOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const Exception &e) {
        return e.Message();
    }
    return QStringLiteral("(no error)");
}

// A failed ASSERT here ends only this helper; the calling test goes on with its next line.
void writeFile(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A file that cannot be opened reads as empty, so a comparison with expected content fails.
QByteArray readFile(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ArchiverTest : public ::testing::Test
{
protected:
    // A failed ASSERT here keeps the test body from running, so an empty zip or unzip program is a
    // failure and not a skipped test.
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        ASSERT_FALSE(m_archiver.ZipProgram().isEmpty());
        ASSERT_FALSE(m_archiver.UnzipProgram().isEmpty());
        QDir(m_tmp.path()).mkpath("src");
        QDir(m_tmp.path()).mkpath("out");
    }
    QString path(const QString &name) const { return m_tmp.filePath(name); }

    QTemporaryDir m_tmp;
    Archiver m_archiver;
};

TEST_F(ArchiverTest, PackedFileIsListedTestedAndExtractedWhole)
{
    QByteArray data;
    // Varied but repeatable numbers: 0, 7919, then 15838 % 10007 = 5831, and so on.
    for (int i = 0; i < 5000; ++i)
        data += QByteArray::number(i * 7919 % 10007) + ',';
    writeFile(path("src/ABC.mdb"), data);
    // A suffix of its own is kept: zip adds ".zip" only to a name without a dot.
    const QString archive = path("ABC On 1-2-2024 Time=3-4-5.zip.part");
    m_archiver.PackFile(archive, path("src/ABC.mdb"));
    ASSERT_TRUE(QFile::exists(archive));
    EXPECT_EQ(m_archiver.ListEntries(archive), QStringList{"ABC.mdb"});   // no folder, no directory entry
    EXPECT_EQ(m_archiver.UncompressedSize(archive), data.size());
    // Test reports damage by throwing, so returning normally is the check.
    m_archiver.Test(archive);
    // An older file already at the destination must be overwritten without a question.
    writeFile(path("out/ABC.mdb"), "older");
    m_archiver.ExtractEntry(archive, "ABC.mdb", path("out"));
    EXPECT_EQ(readFile(path("out/ABC.mdb")), data);

    // A flipped byte inside the compressed data fails the test.
    QByteArray bytes = readFile(archive);
    // The name first occurs in the entry's local header, ahead of its data; 7 skips the name
    // itself and 20 moves further on.
    const qsizetype at = bytes.indexOf("ABC.mdb") + 7 + 20;
    bytes[at] = char(bytes[at] ^ 0x55);
    writeFile(archive, bytes);
    EXPECT_TRUE(messageOf([&] { m_archiver.Test(archive); }).startsWith("unzip failed (exit ")) ;
}

TEST_F(ArchiverTest, FailuresGiveTheProgramsText)
{
    writeFile(path("src/a.txt"), "a");
    writeFile(path("not.zip"), "plain text, no archive");

    Archiver missing;
    missing.SetZipProgram(path("no-such-zip"));
    // An empty program name must give the same error as a path that does not exist.
    missing.SetUnzipProgram(QString());
    const QString notFound = "Error (2) \nThe specified file was not found.";
    EXPECT_EQ(Archiver::ShellErrorText(2), "The specified file was not found.");
    // A code without a known text gives an empty one.
    EXPECT_EQ(Archiver::ShellErrorText(33), "");
    EXPECT_EQ(messageOf([&] { missing.PackFile(path("a.zip"), path("src/a.txt")); }), notFound);
    EXPECT_EQ(messageOf([&] { missing.ListEntries(path("not.zip")); }), notFound);

    const QString listed = messageOf([&] { m_archiver.ListEntries(path("not.zip")); });
    EXPECT_TRUE(listed.startsWith("unzip failed (exit 9): ")) << listed.toStdString();
    EXPECT_GT(listed.size(), QString("unzip failed (exit 9): ").size());   // with unzip's own words

    // Relative paths and names that unzip would read as options or patterns never reach the programs.
    EXPECT_TRUE(messageOf([&] { m_archiver.PackFile("-T.zip", path("src/a.txt")); }).startsWith("The archive path must be absolute"));
    EXPECT_TRUE(messageOf([&] { m_archiver.Test("not.zip"); }).startsWith("The archive path must be absolute"));
    // not.zip is no archive, so running unzip on it would give "unzip failed (exit 9)"; the
    // expected message shows that the name is refused before that.
    for (const char *entry : {"-x", "*.mdb", "a/b.mdb", "../x", ""})
        EXPECT_TRUE(messageOf([&] { m_archiver.ExtractEntry(path("not.zip"), entry, path("out")); })
                        .startsWith("Not a plain entry name")) << entry;
}

TEST(DatabaseFileCheck, ReadOnlyIntegrityCheckAndTables)
{
    QTemporaryDir tmp;
    // The scope destroys the database object before the bytes are read, so the comparison below
    // covers only what the check itself does.
    const QString good = tmp.filePath("good.mdb");
    {
        TDatabase db("FileCheckMaker");
        // Creates the file empty first; SQLite takes a file of zero bytes as an empty database.
        QFile(good).open(QIODevice::WriteOnly);
        db.Open(good);
        db.ExecSQL("CREATE TABLE CONTROL (controlid Double)");
        db.ExecSQL("CREATE TABLE ROWS (n Double)");
    }
    const QByteArray before = readFile(good);
    const TDatabase::FileCheck check = TDatabase::CheckFileReadOnly(good);
    EXPECT_EQ(check.Integrity, "ok");
    EXPECT_EQ(check.Tables, (QStringList{"CONTROL", "ROWS"}));
    EXPECT_EQ(readFile(good), before);

    // Long enough for a database page but without SQLite's header. Such a file is reported in
    // Integrity with no tables, while a missing file throws.
    writeFile(tmp.filePath("text.mdb"), QByteArray(8192, 'x'));
    const TDatabase::FileCheck text = TDatabase::CheckFileReadOnly(tmp.filePath("text.mdb"));
    EXPECT_EQ(text.Integrity, "file is not a database");
    EXPECT_TRUE(text.Tables.isEmpty());
    EXPECT_THROW(TDatabase::CheckFileReadOnly(tmp.filePath("missing.mdb")), EDatabaseError);
}

} // namespace

// Brackets, * and ? are pattern characters to unzip, yet legal in the names packed here; each name
// has to be matched literally when its entry is read back.
TEST_F(ArchiverTest, AFolderPackedByNameGivesEachEntryBackByItsOwnName)
{
    QDir(path("src")).mkpath("word/_rels");
    writeFile(path("src/[Content_Types].xml"), "<Types/>");
    writeFile(path("src/word/document.xml"), "<w:document/>");
    // The length is given because the bytes start with a zero, where a plain C string would end: 2
    // bytes and the 7 of " binary" make 9.
    writeFile(path("src/word/_rels/a*b?.rels"), QByteArray("\x00\x01 binary", 9));
    writeFile(path("src/left out.txt"), "not listed");
    const QStringList names{"[Content_Types].xml", "word/document.xml", "word/_rels/a*b?.rels"};
    // The target already holds something that is no archive; PackFolder must replace it and not
    // try to add to it.
    writeFile(path("pack.docx"), "an older file");
    m_archiver.PackFolder(path("pack.docx"), path("src"), names);
    // The exact list also shows that the order is kept, that folders get no entries of their own
    // and that "left out.txt" stays out.
    EXPECT_EQ(m_archiver.ListEntries(path("pack.docx")), names);
    EXPECT_EQ(m_archiver.ReadEntry(path("pack.docx"), "[Content_Types].xml"), "<Types/>");
    EXPECT_EQ(m_archiver.ReadEntry(path("pack.docx"), "word/_rels/a*b?.rels"), QByteArray("\x00\x01 binary", 9));
    // As a pattern this would match word/document.xml, so the failure proves that it was taken as
    // a literal name.
    EXPECT_TRUE(messageOf([&] { m_archiver.ReadEntry(path("pack.docx"), "word/*.xml"); }).startsWith("unzip failed (exit "))
        << "a pattern is no name";
}
