// The graphic preview as a person uses it: its place on the screen, the page buttons and go-to list with their
// refusals, the table header on a later page, and a print of the same engine after the window closed.
#include "PrintFixture.h"
#include "StatementReport.h"

#include "foundation/uDispatch.h"
#include "platform/ScriptedDialogs.h"
#include "print/UDosPrint.h"
#include "print/ui/PrintPreviewWindow.h"
#include "print/ui/RegisterPrintWindows.h"
#include "testing/PrintGolden.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

using namespace PrintSamples;

// Opens the real preview window and works it by mouse and keyboard. Messages to the user go to the
// scripted dialogs, where the tests read them in the order they came.
class PrintPreviewWindowTest : public PrintFixture
{
protected:
    void SetUp() override
    {
        PrintFixture::SetUp();
        // Installed before any window exists, so that a refusal is recorded and does not wait for
        // somebody to close it.
        m_dialogs.installAsService();
    }
    void TearDown() override
    {
        // The presenters are static and would stay for the next test, where the lambda set in
        // Preview would refer to variables long gone. They are cleared here so that this also
        // happens after a failed test.
        TPrintReport::SetPreviewPresenter(nullptr);
        TDosPrint::SetTextPreviewPresenter(nullptr);
        UnregisterOptionHandler("ShowPrintFile");
        PrintFixture::TearDown();
    }

    // Previews the engine; the window is opened without waiting and handed to use.
    void Preview(TPrintReport &engine, const std::function<void(PrintPreviewWindow &)> &use)
    {
        // Proves that the presenter ran. Without it a preview that never opened would skip every
        // check in use and still pass.
        bool shown = false;
        TPrintReport::SetPreviewPresenter([&](TPrintReport &e) {
            // Lives on the stack of the presenter, so the window is gone before engine.Preview
            // returns and cannot outlast the engine it shows.
            PrintPreviewWindow window(e);
            window.show();
            // Clicks and positions mean something only once the window is really on the screen.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
            use(window);
            shown = true;
        });
        engine.SetDrawLog(true);
        engine.Preview();
        EXPECT_TRUE(shown);
    }

    static void Click(PrintPreviewWindow &w, const char *name)
    {
        auto *button = w.findChild<QToolButton *>(name);
        // An ASSERT leaves only this function, so the test goes on after a missing button; its
        // name is added to the message to tell which one it was.
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Turned into an image because QImage compares by content, which QPixmap does not offer.
    static QImage Shown(PrintPreviewWindow &w) { return w.findChild<QLabel *>("PageImage")->pixmap().toImage(); }
    static QStringList Items(PrintPreviewWindow &w)
    {
        auto *list = w.findChild<QComboBox *>("GoToPage");
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        return items;
    }
    // Chooses number in the go-to list with the keyboard, from the page shown.
    static void Choose(PrintPreviewWindow &w, int number)
    {
        auto *list = w.findChild<QComboBox *>("GoToPage");
        list->setFocus();
        // The list counts from 0: from page 1 to page 3 this is 3 - 1 - 0 = 2 steps down, and a
        // negative number means steps up. For the page already shown it is 0 and no key is sent,
        // which is why Pick exists.
        const int steps = number - 1 - list->currentIndex();
        for (int i = 0; i < std::abs(steps); ++i)
            QTest::keyClick(list, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
    }

    // Chooses number in the opened go-to list with the mouse.
    static void Pick(PrintPreviewWindow &w, int number)
    {
        auto *list = w.findChild<QComboBox *>("GoToPage");
        list->showPopup();
        QAbstractItemView *view = list->view();
        // The popup is a window of its own, and the place of an entry is asked for only after it
        // has appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
        const QRect item = view->visualRect(view->model()->index(number - 1, 0));
        // visualRect answers in coordinates of the viewport, and that is also where an item view
        // takes its mouse events.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
    }

    ScriptedDialogs m_dialogs;
};

// Tries every way past the first and the last page and the choice of the page already shown. Each
// must give its message and leave the picture unchanged.
TEST_F(PrintPreviewWindowTest, RefusalsLeaveThePageAsItWas)
{
    // The messages stand in the order of the clicks: FirstPage, PrevPage and page 1 from the list,
    // then LastPage, NextPage and the last page from the list. A report of one page is at both
    // ends at once, so it gets the same messages.
    const struct
    {
        int pages;
        QStringList firstRefusals, lastRefusals;
    } cases[] = {
        {3, {" This is the First Page", " This is the First Page", " This is the Same Page"},
         {" This is the Last Page", " This is the Last Page", " This is the Same Page"}},
        {1, {" This is the First Page", " This is the First Page", " This is the Same Page"},
         {" This is the Last Page", " This is the Last Page", " This is the Same Page"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pages);
        // Both cases share the fixture's dialogs, so the messages of the first must not count for
        // the second.
        m_dialogs.clear();
        auto writer = Writer("refusals.pdf");
        TPrintReport engine(writer.get());
        if (c.pages == 1) {
            engine.BeginReport(true);
            engine.AddLine("A single page");
        } else {
            Statement(engine, c.pages, true);
        }
        Preview(engine, [&](PrintPreviewWindow &w) {
            const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
            // The window takes the full width and 95 percent of the height, centred from top to
            // bottom: an area 1000 high gives a window of 950 that begins 25 below its top.
            EXPECT_EQ(w.width(), area.width());
            EXPECT_EQ(w.height(), area.height() * 95 / 100);
            EXPECT_EQ(w.y(), area.top() + (area.height() - w.height()) / 2);
            EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
            QStringList numbers;
            for (int p = 1; p <= c.pages; ++p)
                numbers << QString::number(p);
            EXPECT_EQ(Items(w), numbers);

            const QImage first = Shown(w);
            EXPECT_TRUE(PrintGolden::NotFlat(first));
            Click(w, "FirstPage");
            Click(w, "PrevPage");
            Pick(w, 1);   // the page shown, chosen again
            EXPECT_EQ(m_dialogs.texts(), c.firstRefusals);
            EXPECT_EQ(Shown(w), first);

            m_dialogs.clear();
            Click(w, "LastPage");
            // With several pages the first click only moves to the end, and the second one is
            // refused. With a single page the first click is already refused, so it is not
            // repeated and its message is kept.
            if (c.pages > 1) {
                EXPECT_NE(Shown(w), first);
                m_dialogs.clear();
                Click(w, "LastPage");
            }
            const QImage last = Shown(w);
            Click(w, "NextPage");
            Pick(w, c.pages);
            EXPECT_EQ(m_dialogs.texts(), c.lastRefusals);
            EXPECT_EQ(Shown(w), last);
        });
    }
}

// The same three ways to page 3 as in PreviewNavigation, this time through the window's own
// controls.
TEST_F(PrintPreviewWindowTest, ATableOverPageThreeShowsItsHeaderHoweverReached)
{
    auto writer = Writer("nav.pdf");
    TPrintReport engine(writer.get());
    FivePages(engine, true);
    const auto headerOnTop = [&](int page) {
        return Joined(engine, page).startsWith(QStringLiteral("Korvex Trading Stock statement as on 04/03/2026 Code Item "
                                                              "Quantity Amount I%1")
                                                   .arg((page - 1) * 15 + 1, 3, 10, QLatin1Char('0')));
    };
    Preview(engine, [&](PrintPreviewWindow &w) {
        Click(w, "NextPage");
        // Cleared before the step onto page 3, so that the header found is the one drawn by that
        // step.
        engine.ClearDrawLog();
        Click(w, "NextPage");
        EXPECT_TRUE(headerOnTop(3)) << "by Next";
        Click(w, "LastPage");
        Click(w, "PrevPage");
        engine.ClearDrawLog();
        Click(w, "PrevPage");
        EXPECT_TRUE(headerOnTop(3)) << "by Prev";
        Click(w, "FirstPage");
        engine.ClearDrawLog();
        // Two steps down from page 1, so the list passes page 2 on its way.
        Choose(w, 3);
        EXPECT_TRUE(headerOnTop(3)) << "by the list";
        EXPECT_EQ(engine.PreviewPosition(), 2);
        // All these moves were possible ones, so no message may have come up.
        EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join('|').toStdString();
    });
}

// The preview keeps to one page, although printing the same sample moves the footer to a second
// sheet. LastPage is refused here, and page 1 stays as the only page drawn.
TEST_F(PrintPreviewWindowTest, AReportFooterThatDoesNotFitIsNotShown)
{
    auto writer = Writer("footer.pdf");
    TPrintReport engine(writer.get());
    TooTallReportFooter(engine, true);
    Preview(engine, [&](PrintPreviewWindow &w) {
        EXPECT_EQ(Items(w), QStringList{"1"});
        Click(w, "LastPage");
        EXPECT_TRUE(Joined(engine, 1).endsWith("Body 60"));
        EXPECT_FALSE(Joined(engine, 1).contains("Note"));
    });
}

// Uses the window as the program registers it, not the fixture's Preview, and shows that a preview
// leaves the report fit for printing without adding its lines again.
TEST_F(PrintPreviewWindowTest, AfterClosingTheEnginePrintsItsGolden)
{
    RegisterPrintWindows();
    auto writer = Writer("statement.pdf");
    {
        TPrintReport engine(writer.get());
        Statement(engine, 3, false);
        bool closed = false;
        // Preview does not return until the modal window closes, so the work inside it is queued
        // beforehand and runs from the window's own event loop.
        QTimer::singleShot(0, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            EXPECT_EQ(modal->objectName(), "PrintPreviewWindow");
            const QImage page = modal->grab().toImage();
            EXPECT_TRUE(PrintGolden::NotFlat(page));
            const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath("print-png");
            QDir().mkpath(folder);
            EXPECT_TRUE(page.save(QDir(folder).filePath("preview-window-page1.png")));
            QTest::mouseClick(modal->findChild<QToolButton *>("ClosePreview"), Qt::LeftButton);
            // Reached only when a modal window was found, because the ASSERT above leaves just
            // this lambda. The check after Preview then fails.
            closed = true;
        });
        engine.Preview();
        EXPECT_TRUE(closed);
        engine.Print();
    }
    // The engine is already gone with its block and the writer follows, so the file is compared
    // only when both are done with it.
    writer.reset();
    EXPECT_TRUE(PrintGolden::PdfMatches(Path("statement.pdf"), PrintGolden::GoldenPath(KORVEX_TEST_SOURCE_DIR, "statement.txt")));
}

} // namespace
