// The branding file reader and writer against real files in a temporary working folder.
#include "foundation/CurrentValues.h"
#include "foundation/uReadRes.h"
#include "platform/Exception.h"
#include "platform/ScriptedDialogs.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QString Invalid = QStringLiteral("Invalid Korvex.Res file");

// The odd pixel in the corner makes the picture asymmetric, so a logo read back flipped or shifted
// does not compare equal to the one written.
QImage Logo(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    image.setPixel(0, 0, qRgb(1, 2, 3));
    return image;
}

QByteArray Bmp(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

class BrandingTest : public ::testing::Test
{
protected:
    // The title "before" is the marker that the failure tests look for afterwards. The current
    // values are shared by the whole process, so TearDown puts the saved copy back.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_saved = Current();
        Current().ProgramPath = m_dir.path() + "/";
        Current().TitleText = "before";
        m_dialogs.installAsService();
        // The blanks at both ends are deliberate: they are part of the 15 bytes stored in the
        // block, while the reader has to give back the trimmed title.
        m_title = "  Korvex Demo  ";
        m_titleBar = Logo(40, 12, qRgb(200, 10, 10));
        m_login = Logo(17, 9, qRgb(10, 10, 200));
        // A block is a seven-character length field, the body and a 20-byte check value, and the
        // length counts body and check value together. The title's 15 bytes give the length 35 and
        // a block of 42 bytes.
        m_block1 = MakeBrandingBlock(m_title.toLatin1());
        m_block2 = MakeBrandingBlock(Bmp(m_titleBar));
        m_block3 = MakeBrandingBlock(Bmp(m_login));
    }
    void TearDown() override { SetCurrent(m_saved); }

    QByteArray GoodFile() const { return m_block1 + m_block2 + m_block3; }
    // The ASSERT macros return from this helper, not from the test that called it. An existing
    // file is truncated, so a loop can store one case after another under the same name.
    void Store(const QByteArray &bytes, const QString &name = QStringLiteral("Korvex.Res")) const
    {
        QFile file(m_dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // Reads into two images that hold a marker picture, so a failed read that touches them shows.
    bool Read()
    {
        m_gotTitleBar = Logo(1, 1, qRgb(0, 255, 0));
        m_gotLogin = m_gotTitleBar;
        TReadRes reader;
        reader.TitleBarImage = &m_gotTitleBar;
        reader.LoginImage = &m_gotLogin;
        return reader.ReadBrandingFile();
    }

    QTemporaryDir m_dir;
    CurrentValues m_saved;
    ScriptedDialogs m_dialogs;
    QString m_title;
    QImage m_titleBar, m_login;
    QByteArray m_block1, m_block2, m_block3;
    QImage m_gotTitleBar, m_gotLogin;
};

TEST_F(BrandingTest, WrittenFileIsReadBackWithTitleAndBothLogos)
{
    WriteBrandingFile(m_dir.filePath("Korvex.Res"), m_title, m_titleBar, m_login);
    ASSERT_TRUE(Read());
    EXPECT_TRUE(m_dialogs.texts().isEmpty());
    EXPECT_EQ(Current().TitleText, "Korvex Demo");
    // QImage's comparison also looks at the pixel format, and a loaded bitmap may come in another
    // one, so the picture is converted to the format Logo() uses first.
    EXPECT_EQ(m_gotTitleBar.convertToFormat(QImage::Format_RGB32), m_titleBar);
    EXPECT_EQ(m_gotLogin.convertToFormat(QImage::Format_RGB32), m_login);

    // The About box reads the login logo only; the title-bar logo is read and dropped.
    QImage logo;
    TReadRes reader;
    reader.LoginImage = &logo;
    EXPECT_TRUE(reader.ReadBrandingFile());
    EXPECT_EQ(logo.size(), m_login.size());
}

TEST_F(BrandingTest, FileNameIsMatchedWithoutRegardToCase)
{
    Store(GoodFile(), "KORVEX.RES");
    EXPECT_TRUE(Read());
    EXPECT_EQ(Current().TitleText, "Korvex Demo");
}

TEST_F(BrandingTest, MissingFileIsReported)
{
    EXPECT_FALSE(Read());
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Korvex.Res not found in the application path"});
    EXPECT_EQ(Current().TitleText, "before");
}

TEST_F(BrandingTest, LengthFieldsAndTitleForms)
{
    struct Case
    {
        const char *why;
        QByteArray file;
        QString title;
    };
    // Both variants replace exactly seven bytes, so the body stays where it was. With the length
    // 35 the field becomes five blanks and "35", or one blank, "35" and four blanks.
    QByteArray blanksLeft = GoodFile();
    blanksLeft.replace(0, 7, QByteArray::number(m_block1.size() - 7).rightJustified(7, ' '));
    QByteArray blanksBoth = GoodFile();
    blanksBoth.replace(0, 7, " " + QByteArray::number(m_block1.size() - 7) + "    ");
    const QByteArray tail = m_block2 + m_block3;
    // The longest title comes from the block limit: 1004 title bytes and the 20-byte check value
    // make 1024. The blank and the empty title are valid files and clear the title instead of
    // leaving the old one.
    const Case cases[] = {
        {"leading blanks read like leading zeros", blanksLeft, "Korvex Demo"},
        {"blanks on both sides", blanksBoth, "Korvex Demo"},
        {"a title of blanks only is empty", MakeBrandingBlock("      ") + tail, ""},
        {"an empty title block", MakeBrandingBlock("") + tail, ""},
        {"the longest title block, 1024 bytes", MakeBrandingBlock(QByteArray(1004, 'T')) + tail, QString(1004, 'T')},
        {"title bytes are ANSI characters", MakeBrandingBlock("Caf\xE9") + tail, QString::fromUtf8("Café")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        m_dialogs.clear();
        Store(c.file);
        EXPECT_TRUE(Read());
        EXPECT_TRUE(m_dialogs.texts().isEmpty());
        EXPECT_EQ(Current().TitleText, c.title);
    }
}

TEST_F(BrandingTest, DamagedFilesAreInvalidWithoutOverRead)
{
    struct Case
    {
        const char *why;
        std::function<QByteArray()> file;
        int messages;   // "Invalid Korvex.Res file" this many times
    };
    // Offsets at which the title-bar and login blocks start. Adding 7 skips the length field, so
    // b2 + 7 + 2 lies in the file size of the bitmap header, and b3 - 1 is the last byte of the
    // title-bar block's check value.
    const qint64 b2 = m_block1.size();
    const qint64 b3 = b2 + m_block2.size();
    // Toggles the lowest bit of one byte and leaves the file's length alone. At offset 9 that is
    // the third title byte, after the length field and two blanks: "K" becomes "J".
    auto flip = [this](qint64 at) {
        QByteArray bytes = GoodFile();
        bytes[at] = char(bytes[at] ^ 0x01);
        return bytes;
    };
    // Changes the first length field and keeps all bytes behind it, so the field given must be
    // seven characters long.
    auto withLength = [this](const QByteArray &field) { return field + GoodFile().mid(7); };
    // The message counts follow from how the reader goes on: after a wrong check value it
    // continues with the next block, so two damaged blocks give two messages. A cut file or an
    // unusable block ends the reading, and a block with two faults is reported once.
    const Case cases[] = {
        {"one title byte changed", [&] { return flip(9); }, 1},
        {"one pixel byte of the login logo changed", [&] { return flip(b3 + 7 + 60); }, 1},
        {"stored check value of the title-bar logo changed", [&] { return flip(b3 - 1); }, 1},
        {"two blocks changed: one message each, reading goes on", [&] {
             QByteArray bytes = flip(9);
             bytes[b3 + 70] = char(bytes[b3 + 70] ^ 0x40);
             return bytes;
         }, 2},
        {"bitmap size header changed: mismatch and bad bitmap, one message", [&] { return flip(b2 + 7 + 2); }, 1},
        {"changed title, then cut inside the title-bar logo: one message each", [&] { return flip(9).left(b2 + 40); }, 2},
        {"changed title, then a logo block that is no bitmap: one message each", [&] {
             QByteArray bytes = m_block1 + MakeBrandingBlock("not a bitmap at all") + m_block3;
             bytes[9] = char(bytes[9] ^ 0x01);
             return bytes;
         }, 2},
        {"empty file", [] { return QByteArray(); }, 1},
        {"cut inside the first length field", [&] { return GoodFile().left(4); }, 1},
        {"cut inside the title-bar logo", [&] { return GoodFile().left(b2 + 40); }, 1},
        {"cut inside the last check value", [&] { return GoodFile().chopped(5); }, 1},
        {"cut after the second block", [&] { return GoodFile().left(b3); }, 1},
        {"length field is no number", [&] { return withLength("12a4   "); }, 1},
        {"length field of blanks", [&] { return withLength("       "); }, 1},
        {"negative length field", [&] { return withLength("-000030"); }, 1},
        {"length below the check value", [&] { return withLength("0000019"); }, 1},
        {"length beyond the end of the file", [&] { return withLength("9999999"); }, 1},
        {"title block of 1025 bytes", [&] { return MakeBrandingBlock(QByteArray(1005, 'T')) + m_block2 + m_block3; }, 1},
        {"logo block is no bitmap", [&] { return m_block1 + MakeBrandingBlock("not a bitmap at all") + m_block3; }, 1},
        {"logo block longer than its bitmap", [&] { return m_block1 + m_block2 + MakeBrandingBlock(Bmp(m_login) + "xxxx"); }, 1},
        {"bitmap header claims more than the block", [&] {
             // Byte 2 is the low byte of the file size in the bitmap header. The block is made
             // after the change, so its check value matches and the size claim alone has to be
             // noticed.
             QByteArray bmp = Bmp(m_login);
             bmp[2] = char(bmp[2] + 1);
             return m_block1 + m_block2 + MakeBrandingBlock(bmp);
         }, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        m_dialogs.clear();
        Current().TitleText = "before";
        Store(c.file());
        EXPECT_FALSE(Read());
        // Title and login logo must be untouched even when the fault is in the last block, so
        // nothing may be handed over before all three blocks have passed.
        EXPECT_EQ(m_dialogs.texts(), QStringList(c.messages, Invalid));
        EXPECT_EQ(Current().TitleText, "before");
        EXPECT_EQ(m_gotLogin.size(), QSize(1, 1));
    }
}

TEST_F(BrandingTest, WriterRefusesWhatTheReaderCannotHold)
{
    // 1004 characters and the check value fill the reader's 1024-byte title block exactly; one
    // more character must be refused when writing.
    EXPECT_NO_THROW(MakeBrandingFile(QString(1004, 'x'), m_titleBar, m_login));
    EXPECT_THROW(MakeBrandingFile(QString(1005, 'x'), m_titleBar, m_login), Exception);
    EXPECT_THROW(MakeBrandingFile("t", QImage(), m_login), Exception);
    // With the 20-byte check value this body would need the length 10000000, which has eight
    // digits and does not fit the field. One byte less gives 9999999, the largest length possible.
    EXPECT_THROW(MakeBrandingBlock(QByteArray(9999980, 'x')), Exception);
    EXPECT_EQ(MakeBrandingBlock(QByteArray(9999979, 'x')).left(7), "9999999");
}

} // namespace
