// The text preview as a person uses it: page buttons, the go-to list, the messages at either end, and the picture.
#include "PrintFixture.h"

#include "foundation/uDispatch.h"
#include "platform/ScriptedDialogs.h"
#include "print/UDosPrint.h"
#include "print/ui/DosPreviewWindow.h"
#include "print/ui/RegisterPrintWindows.h"
#include "testing/PrintGolden.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

// Preview builds a small text report and hands the open window to the test, which then clicks its
// buttons and reads its text. Message boxes go to m_dialogs, so a test can check which ones
// appeared and none waits for a person.
class DosPreviewTest : public PrintFixture
{
protected:
    void SetUp() override
    {
        PrintFixture::SetUp();
        m_dialogs.installAsService();
    }
    void TearDown() override
    {
        // The presenters and the option handler belong to the whole program. The lambda set by
        // Preview refers to local variables that are gone by now, so leaving it in place would let
        // a later test call into dead references.
        TDosPrint::SetTextPreviewPresenter(nullptr);
        TPrintReport::SetPreviewPresenter(nullptr);
        UnregisterOptionHandler("ShowPrintFile");
        PrintFixture::TearDown();
    }

    // Previews the lines; the window is opened without waiting and handed to use.
    void Preview(const QStringList &lines, const std::function<void(DosPreviewWindow &)> &use)
    {
        bool shown = false;
        // Called from inside engine.Preview(), which is why capturing by reference works: shown,
        // use and the window are needed only until that call returns.
        TDosPrint::SetTextPreviewPresenter([&](TDosPrint &engine) {
            DosPreviewWindow window(engine);
            window.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
            use(window);
            shown = true;
        });
        // The page length is set and the output file opened before the first line is added.
        TDosPrint engine;
        engine.SetLinesPerPage(10);
        engine.OpenOutputFile(Path("out.txt"));
        for (const QString &line : lines)
            engine.AddLine(line);
        engine.Preview();
        // Without this check a test would pass if the presenter was never called, since its
        // expectations all sit inside use.
        EXPECT_TRUE(shown);
        EXPECT_EQ(QDir(Folder()).entryList({"Preview*"}, QDir::Files), QStringList()) << "the preview spool is gone";
    }

    static QString Shown(DosPreviewWindow &w) { return w.findChild<QPlainTextEdit *>("PreviewText")->toPlainText(); }
    static void Click(DosPreviewWindow &w, const char *name)
    {
        auto *button = w.findChild<QToolButton *>(name);
        // Returns from the helper only; the test continues after a missing button.
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static QStringList Items(DosPreviewWindow &w)
    {
        auto *list = w.findChild<QComboBox *>("GoToPage");
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        return items;
    }

    ScriptedDialogs m_dialogs;
};

TEST_F(DosPreviewTest, TwoPagesAreReachedByButtonsAndList)
{
    // {/NEWPAGE} ends the first page long before its ten lines are full. Page text is shown behind
    // a margin of two spaces, so the checks start with two blanks.
    Preview({"First page text", "{/NEWPAGE}", "Second page text"}, [&](DosPreviewWindow &w) {
        EXPECT_TRUE(Shown(w).startsWith("  First page text")) << Shown(w).toStdString();
        EXPECT_FALSE(Shown(w).contains("Second"));
        EXPECT_EQ(Items(w), QStringList({"1", "2"}));

        Click(w, "LastPage");
        EXPECT_TRUE(Shown(w).startsWith("  Second page text"));
        EXPECT_TRUE(Shown(w).contains("Page No : 2"));
        Click(w, "NextPage");
        // A move past the end gives the message and leaves the current page where it is.
        EXPECT_EQ(m_dialogs.texts(), QStringList{"This is the Last Page !!!"});
        EXPECT_TRUE(Shown(w).startsWith("  Second page text"));

        Click(w, "PrevPage");
        EXPECT_TRUE(Shown(w).startsWith("  First page text"));
        Click(w, "FirstPage");
        // PrevPage has already gone back to page 1, so FirstPage has nowhere to go and answers
        // with the message.
        EXPECT_EQ(m_dialogs.texts().last(), "This is the First Page !!!");

        // The go-to list, chosen with the keyboard.
        auto *list = w.findChild<QComboBox *>("GoToPage");
        list->setFocus();
        QTest::keyClick(list, Qt::Key_End);
        EXPECT_TRUE(Shown(w).startsWith("  Second page text"));
        QTest::keyClick(list, Qt::Key_Home);
        EXPECT_TRUE(Shown(w).startsWith("  First page text"));
        EXPECT_EQ(m_dialogs.texts().size(), 2);
    });
}

TEST_F(DosPreviewTest, OnePageAnswersEveryMoveWithAMessage)
{
    // With a single page, LastPage answers like NextPage: it reports the end instead of showing
    // the same page again.
    Preview({"Only page"}, [&](DosPreviewWindow &w) {
        EXPECT_EQ(Items(w), QStringList{"1"});
        Click(w, "NextPage");
        Click(w, "LastPage");
        Click(w, "PrevPage");
        EXPECT_EQ(m_dialogs.texts(), QStringList({"This is the Last Page !!!", "This is the Last Page !!!",
                                                  "This is the First Page !!!"}));
        EXPECT_TRUE(Shown(w).startsWith("  Only page"));
    });
}

TEST_F(DosPreviewTest, EmphasisCodesAreStrippedOthersShown)
{
    Preview({"{/BOLDSTART}Bold{/BOLDEND} {/ITALICSTART}Slanted"}, [&](DosPreviewWindow &w) {
        // Takes the first line only, as the rest of the page is not part of this check.
        const QString first = Shown(w).section('\n', 0, 0);
        // The bold codes vanish, while the italic code arrives as an escape character followed by
        // "4". The literal is split in two because "\x1B4" would be read as one hexadecimal
        // escape.
        EXPECT_EQ(first, QString("  Bold \x1B" "4Slanted"));
    });
}

TEST_F(DosPreviewTest, WindowFillsTheWorkAreaAndRendersThePage)
{
    Preview({"{/THSTART}{/TCOL WIDTH = 10; ALIGN = LEFT; VALUE = Item}{/TCOL}{/TCOLEND}{/THEND}", "{/TABLESTART}",
             "{/TRSTART}{/TD VALUE = Bolts}{/TREND}", "{/REPORTEND}"},
            [&](DosPreviewWindow &w) {
                const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
                EXPECT_EQ(w.width(), area.width());
                // Integer arithmetic: a work area 1080 high gives a window of 1026.
                EXPECT_EQ(w.height(), area.height() * 95 / 100);
                EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
                EXPECT_TRUE(Shown(w).contains("Bolts"));
                const QImage picture = w.grab().toImage();
                // The grabbed image is in device pixels, so on a screen with ratio 2 it is twice
                // as wide and high as the window.
                EXPECT_EQ(picture.size(), w.size() * picture.devicePixelRatio());
                EXPECT_TRUE(PrintGolden::NotFlat(picture));
                const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath("print-png");
                // Saving an image does not create folders, so the folder is made first. It lies
                // beside the test program, and the picture stays there after the run.
                QDir().mkpath(folder);
                EXPECT_TRUE(picture.save(QDir(folder).filePath("text-preview.png")));
            });
}

TEST_F(DosPreviewTest, TheProgramsPresenterShowsTheWindowModally)
{
    // Installs the program's own presenter in place of the one the other tests set through
    // Preview.
    RegisterPrintWindows();
    bool closed = false;
    // Queued before Preview is called, because that call blocks while the window is modal. The
    // timer fires inside the window's event loop, finds it as the active modal widget and closes
    // it, which lets Preview return.
    QTimer::singleShot(0, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        EXPECT_EQ(modal->objectName(), "DosPreviewWindow");
        QTest::mouseClick(modal->findChild<QToolButton *>("ClosePreview"), Qt::LeftButton);
        closed = true;
    });
    TDosPrint engine;
    engine.OpenOutputFile(Path("out.txt"));
    engine.AddLine("Shown modally");
    engine.Preview();
    EXPECT_TRUE(closed);

    // A saved spool shown as it stands, its trailer line not shown.
    QFile saved(Path("DPFile.txt"));
    ASSERT_TRUE(saved.open(QIODevice::WriteOnly));
    saved.write("Saved line\r\n\x0C\r\ndosfile savedsuccessfully\r\n");
    saved.close();
    // Replaces the modal presenter, so PreviewFile runs this check and returns without a window to
    // close.
    TDosPrint::SetTextPreviewPresenter([](TDosPrint &e) { EXPECT_EQ(e.PreviewPageText(), "  Saved line"); });
    TDosPrint reader;
    reader.PreviewFile();
    // The form feed ends the only page; the trailer line after it does not count as a second one.
    EXPECT_EQ(reader.PreviewPageCount(), 1);
}

} // namespace
