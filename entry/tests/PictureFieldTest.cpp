// The picture field: the 1 MB limit at its exact edge, the remembered extension, files that cannot be read, and
// the menu's load (through the open dialog) and clear.
#include "entry/tests/EntryFixture.h"

#include "entry/ImageComp.h"

#include <QAction>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>

namespace {

// Puts a TImageComp on an entry window, loads files written to a temporary folder into it, and
// checks the picture's size, raw bytes and remembered extension along with the texts of the
// dialogs raised on the way. PictureFile makes most of the inputs and returns a path; a test hands
// it to LoadPicture, or to the scripted file dialog when the load goes through the menu. Dialog
// texts pile up within a test, so the one that provokes two separate failures clears them in
// between.
class PictureField : public EntryFixture
{
protected:
    void SetUp() override
    {
        EntryFixture::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        picture = Add<TImageComp>(QStringLiteral("photo"), 10, 10, 200, 150);
    }

    // A real PNG of the given colour, padded with zero bytes to exactly `size` bytes (readers stop at its end).
    QString PictureFile(const QString &name, qint64 size, Qt::GlobalColor colour = Qt::red)
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // A size of 0 leaves the PNG as encoded. For 1048576 the padding is that number less the
        // encoded length, so the limit is met to the byte while the picture stays 40 by 30.
        if (size > 0)
            bytes.append(QByteArray(size - bytes.size(), '\0'));
        const QString path = m_dir.filePath(name);
        // The file is closed, and its buffered bytes written out, when f goes out of scope, so the
        // caller can load the path straight away.
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    QTemporaryDir m_dir;
    TImageComp *picture = nullptr;
};

TEST_F(PictureField, SizeLimitIsOneMegabyte)
{
    EXPECT_TRUE(picture->LoadPicture(PictureFile(QStringLiteral("edge.png"), 1048576)));
    EXPECT_TRUE(m_dialogs.texts().isEmpty());
    EXPECT_EQ(picture->Image->size(), QSize(40, 30));
    EXPECT_EQ(picture->PictureData().size(), 1048576);
    EXPECT_EQ(picture->PictureExt, "png");

    // One byte over the limit still returns true; the dialog text is the sign of the refusal. The
    // other extension would show in PictureExt if the file were taken.
    EXPECT_TRUE(picture->LoadPicture(PictureFile(QStringLiteral("over.bmp"), 1048577, Qt::blue)));
    EXPECT_EQ(m_dialogs.texts(), QStringList{"File size should not be greater than 1MB"});
    EXPECT_EQ(picture->PictureExt, "png") << "the refused file changes nothing";
    EXPECT_EQ(picture->PictureData().size(), 1048576);
}

TEST_F(PictureField, ExtensionIsItsFirstThreeLetters)
{
    // The suffix starts after the last dot and keeps its case, so a.b.GIF gives GIF. A name
    // without a dot, or a suffix holding a character such as $, gives an empty extension.
    const struct
    {
        const char *name;
        const char *ext;
    } cases[] = {{"photo.jpeg", "jpe"}, {"a.b.GIF", "GIF"}, {"noext", ""}, {"odd.j$g", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(PictureExtension(QString::fromLatin1(c.name)), QString::fromLatin1(c.ext)) << c.name;
    EXPECT_TRUE(picture->LoadPicture(PictureFile(QStringLiteral("photo.jpeg"), 0)));
    EXPECT_EQ(picture->PictureExt, "jpe");
}

TEST_F(PictureField, UnreadableFilesAreReportedTwice)
{
    // A plain file where a folder is expected: no user (root included) can open what lies below it.
    const QString blocker = PictureFile(QStringLiteral("plain"), 0);
    const QString path = blocker + QStringLiteral("/photo.jpg");
    EXPECT_FALSE(picture->LoadPicture(path));
    EXPECT_EQ(m_dialogs.texts(), (QStringList{"Fatal Error: Cannot open " + path + " (binary)", "Unable to load the specified file"}));

    m_dialogs.clear();
    const QString text = m_dir.filePath(QStringLiteral("notes.jpg"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    // Closed before the load, since QFile buffers its writes and LoadPicture opens the file by
    // name.
    f.close();
    EXPECT_FALSE(picture->LoadPicture(text));
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Unable to load the specified file"});
    EXPECT_FALSE(picture->HasPicture());
}

TEST_F(PictureField, MenuLoadsAndClears)
{
    ShowWindow();
    const QList<QAction *> items = picture->PopupMenu->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items.at(0)->text(), "Load Picture");
    EXPECT_EQ(items.at(1)->text(), "Scan Picture");
    EXPECT_FALSE(items.at(1)->isEnabled()) << "no scanner here";
    EXPECT_EQ(items.at(2)->text(), "Clear Picture");

    // An empty file name plays the part of a cancelled dialog.
    m_dialogs.answerFile(QString());
    items.at(0)->trigger();
    EXPECT_FALSE(picture->HasPicture()) << "a cancelled dialog changes nothing";
    ASSERT_EQ(m_dialogs.shown().size(), 1);
    EXPECT_EQ(m_dialogs.shown().at(0).filter, "Picture Files(*.jpg,*.bmp,*.gif)|*.BMP;*.JPG;*.GIF");

    m_dialogs.answerFile(PictureFile(QStringLiteral("shot.gif"), 0));
    items.at(0)->trigger();
    EXPECT_TRUE(picture->HasPicture());
    EXPECT_EQ(picture->PictureExt, "gif");

    items.at(2)->trigger();
    EXPECT_FALSE(picture->HasPicture());
    EXPECT_EQ(picture->Image->size(), QSize(0, 0));
}

} // namespace
