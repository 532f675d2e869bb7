// Rich-text documents of entry windows: the name and extension checks, the empty document made with its folder,
// and the opening through the desktop's program.
#include "platform/RecordingLauncher.h"
#include "shell/TWordPadObj.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

// Expects 6 before any check, 0 for a document that exists or was made, 1 for one that is missing
// and not wanted, 3 for a name that is too short and 4 for a wrong extension. A new object per
// case keeps one status from reaching the next.
TEST(WordPad, CheckFileStatusCodes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + "/";
    QFile existing(folder + "notes.wri");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();

    struct Case
    {
        const char *name;
        bool create;
        int status;
        const char *why;
    };
    // The order of the checks shows here. "abcd" also lacks the extension but gives 3, so length
    // comes first, and it is measured without the folder. "notes.txt" does not exist but gives 4,
    // so the extension comes before the search for the file.
    const Case cases[] = {
        {"abcd", true, 3, "four characters"},
        {".wri", true, 3, "the extension alone has four characters"},
        {"notes.rtf", true, 4, "not .wri"},
        {"notes.txt", false, 4, "not .wri"},
        {"notes.wri", false, 0, "exists"},
        {"other.WRI", false, 1, "capitals pass the extension check; missing and not to be made"},
        {"a.wri", true, 0, "five characters pass the name check; made"},
    };
    for (const Case &c : cases) {
        TWordPadObj obj(nullptr);
        EXPECT_EQ(obj.Status, 6);
        EXPECT_EQ(obj.CheckFile(folder + c.name, c.create), c.status) << c.why;
        EXPECT_EQ(obj.Status, c.status);
    }
    EXPECT_TRUE(QFile::exists(folder + "a.wri"));
    EXPECT_FALSE(QFile::exists(folder + "other.WRI"));
}

TEST(WordPad, OpenDocumentMakesTheFolderAndAnEmptyDocument)
{
    QTemporaryDir dir;
    RecordingLauncher launcher;
    // Must come before the first OpenDocument, so that requests are recorded here and no program
    // is started.
    launcher.installAsService();
    QWidget entryWindow;
    const QString file = dir.path() + "/Docs/2024/Letter.wri";
    {
        // The inner block ends the object's life while the window lives on. The child "cnLetter",
        // named after the document, marks it as open in that window and must go with the object,
        // or the next open would be refused.
        TWordPadObj obj(&entryWindow);
        EXPECT_EQ(obj.OpenDocument(file), 0);
        QFile created(file);
        ASSERT_TRUE(created.open(QIODevice::ReadOnly));
        EXPECT_EQ(created.readAll(), QByteArray(TWordPadObj::EmptyDocumentText()) + "\n");
        ASSERT_EQ(launcher.requests().size(), 1);
        EXPECT_EQ(launcher.requests().first().target, QFileInfo(file).absoluteFilePath());
        EXPECT_NE(entryWindow.findChild<QObject *>("cnLetter"), nullptr);
    }
    EXPECT_EQ(entryWindow.findChild<QObject *>("cnLetter"), nullptr) << "released with its object";

    // Stays alive to the end of the test, which is why the next object meets the document as open
    // and gets 2.
    TWordPadObj later(&entryWindow);
    EXPECT_EQ(later.OpenDocument(file), 0) << "the existing document is opened again";
    EXPECT_EQ(launcher.requests().size(), 2);
    // Asked again from the same window while that one is open: already open, nothing started.
    TWordPadObj again(&entryWindow);
    EXPECT_EQ(again.OpenDocument(file), 2);
    EXPECT_EQ(again.OpenDocument(dir.path() + "/x.rtf"), 4);
    EXPECT_EQ(launcher.requests().size(), 2);
}

// Docs is a file, so no folder of that name can be made and the document has no place. CheckFile
// reports this as 5, the static function as false.
TEST(WordPad, CreationFailureGivesFive)
{
    QTemporaryDir dir;
    // A plain file where the folder should be.
    QFile blocker(dir.path() + "/Docs");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TWordPadObj obj(nullptr);
    EXPECT_EQ(obj.CheckFile(dir.path() + "/Docs/Letter.wri", true), 5);
    EXPECT_FALSE(TWordPadObj::CreateEmptyDocument(dir.path() + "/Docs/Letter.wri"));
}
