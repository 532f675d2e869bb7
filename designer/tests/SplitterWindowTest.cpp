// The screen-area window on the offscreen platform: the split menu, bar drags with the mouse, tabs of containers,
// moving a container by its tab, the panel click handler and the recycle panel.
#include "designer/DesignObjects.h"
#include "designer/DesignerKeys.h"
#include "designer/ui/TEdocSplitter.h"
#include "platform/Clock.h"

#include <QAction>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Puts a splitter over the layout of an empty document in a 600 by 400 window and gives it a root
// panel. The tests act through widgets and then compare the layout's records with the geometry on
// screen.
class SplitterWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The key state is global to the test program, so it is put back before each test.
        LastKey = 0;
        KeyBatchMode = false;
        // The time starts from a fixed point and moves on with each reading, so successive
        // readings differ while a run stays repeatable.
        Clock::setFixed(QDateTime(QDate(2026, 6, 2), QTime(14, 0)));
        Clock::setReadingHook([] { Clock::advance(1); });
        owner.resize(600, 400);
        splitter = new TEdocSplitter(doc.Layout, &owner);
        owner.show();
        splitter->CreateRootPanel();
        // The layout owns the panel; this is a plain pointer to it. A merge can take the root
        // panel out of the layout, after which it no longer stands for a panel on screen.
        root = doc.Layout.Panels.front().get();
    }
    void TearDown() override { Clock::reset(); }

    QWidget *Panel(const SplitPanelInfo *p) const { return splitter->PanelWidget(p); }

    // Looks for the exact caption and returns nullptr if there is none, which ChooseAt reports as
    // a failure.
    QAction *MenuItem(const QString &caption) const
    {
        for (QAction *a : splitter->pmSplit->actions())
            if (a->text() == caption)
                return a;
        return nullptr;
    }

    // A right press in the panel opens the split menu there; the item is then chosen.
    void ChooseAt(const SplitPanelInfo *p, QPoint at, const QString &caption)
    {
        // The place of the press matters beyond opening the menu: a split chosen from it puts the
        // new bar at that point of the panel.
        QTest::mousePress(Panel(p), Qt::RightButton, {}, at);
        QTest::mouseRelease(Panel(p), Qt::RightButton, {}, at);
        ASSERT_TRUE(splitter->pmSplit->isVisible());
        QAction *item = MenuItem(caption);
        ASSERT_NE(item, nullptr) << caption.toStdString();
        // Triggering an action from code does not close the popup, so it is hidden by hand before
        // the next press.
        item->trigger();
        splitter->pmSplit->hide();
    }

    // doc is declared before owner and so is destroyed after it. The splitter, a child of owner,
    // is therefore gone before the layout it works on.
    TDesignerEDoc doc;
    QWidget owner;
    TEdocSplitter *splitter = nullptr;
    SplitPanelInfo *root = nullptr;
};

TEST_F(SplitterWindowTest, SplitMenuSplitsAndMergesTheCurrentPanel)
{
    QStringList captions;
    for (QAction *a : splitter->pmSplit->actions())
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(captions, (QStringList{"Split Vertical", "Split Horizontal", "-", "Merge With Right", "Merge With Left",
                                     "Merge With Top", "Merge With Bottom"}));
    EXPECT_EQ(splitter->size(), QSize(600, 400)) << "the owner's client size";
    EXPECT_EQ(Panel(root)->palette().color(QPalette::Window), QColor(128, 128, 128));

    // The split takes the y of the point: the upper panel keeps rows 0 to 99, the bar takes 100
    // and 101, and the lower panel starts at 102 with 400 - 102 = 298 rows. The x has no effect.
    ChooseAt(root, QPoint(300, 100), "Split Horizontal");
    ASSERT_EQ(doc.Layout.Panels.size(), 2u);
    SplitPanelInfo *lower = doc.Layout.Panels[1].get();
    EXPECT_EQ(Panel(root)->geometry(), QRect(0, 0, 600, 100));
    EXPECT_EQ(Panel(lower)->geometry(), QRect(0, 102, 600, 298));
    TDesignerLabel *bar = doc.Layout.Bars.front().get();
    QWidget *barWidget = splitter->findChild<QWidget *>(bar->Name);
    ASSERT_NE(barWidget, nullptr) << "the bar is named s + its id";
    EXPECT_EQ(barWidget->geometry(), QRect(0, 100, 600, 2));
    // The cursor shows the direction of movement, not of the bar: a horizontal bar moves up and
    // down.
    EXPECT_EQ(barWidget->cursor().shape(), Qt::SplitVCursor);

    // The point is relative to the lower panel. Its x of 200 puts the bar there, and the new right
    // panel starts at 202 with 600 - 202 = 398 columns.
    ChooseAt(lower, QPoint(200, 50), "Split Vertical");
    ASSERT_EQ(doc.Layout.Bars.size(), 2u);
    EXPECT_EQ(splitter->BarWidget(doc.Layout.Bars[1].get())->cursor().shape(), Qt::SplitHCursor);
    SplitPanelInfo *lowerRight = doc.Layout.Panels[2].get();
    EXPECT_EQ(Panel(lowerRight)->geometry(), QRect(202, 102, 398, 298));

    ChooseAt(root, QPoint(5, 5), "Merge With Bottom");   // the lower half is split: no panel fits
    EXPECT_EQ(doc.Layout.Panels.size(), 3u);
    // The panel on which the menu was opened survives and takes over the neighbour's area; the
    // neighbour leaves the layout.
    ChooseAt(lowerRight, QPoint(5, 5), "Merge With Left");
    EXPECT_EQ(doc.Layout.Panels.size(), 2u);
    EXPECT_EQ(Panel(lowerRight)->geometry(), QRect(0, 102, 600, 298));
    EXPECT_EQ(Panel(lower)->parentWidget(), splitter->findChild<QWidget *>("RecyclePanel"))
        << "the merged panel goes to the recycle panel";
    ChooseAt(lowerRight, QPoint(5, 5), "Merge With Top");
    ASSERT_EQ(doc.Layout.Panels.size(), 1u);
    EXPECT_EQ(Panel(lowerRight)->geometry(), QRect(0, 0, 600, 400));
    // The bar between the merged panels is no longer shown, but its widget still exists, so the
    // pointer can be used here.
    EXPECT_FALSE(barWidget->isVisibleTo(splitter));
}

TEST_F(SplitterWindowTest, BarDragWithTheMouseStaysWithinTheNeighbours)
{
    ChooseAt(root, QPoint(300, 100), "Split Horizontal");
    SplitPanelInfo *lower = doc.Layout.Panels[1].get();
    TDesignerLabel *bar = doc.Layout.Bars.front().get();
    QWidget *barWidget = splitter->BarWidget(bar);

    // Mouse positions are relative to the bar, which moves during the drag, so a later position
    // counts from where the bar is by then.
    QTest::mousePress(barWidget, Qt::LeftButton, {}, QPoint(10, 1));
    QTest::mouseMove(barWidget, QPoint(10, -600));   // far above the splitter
    // The drag stops where the panel above still has 5 pixels.
    EXPECT_EQ(barWidget->geometry().top(), 5);
    QTest::mouseMove(barWidget, QPoint(10, 45));      // 45 below its current place
    // The bar was at 5, so 5 + 45 = 50. The press at y 1 inside the bar is not subtracted.
    EXPECT_EQ(barWidget->geometry().top(), 50);
    // The release keeps the place of the last move. Measured from the bar's new top, y 45 would
    // mean 95, yet the panels below are laid out for 50.
    QTest::mouseRelease(barWidget, Qt::LeftButton, {}, QPoint(10, 45));
    EXPECT_EQ(Panel(root)->geometry(), QRect(0, 0, 600, 50));
    EXPECT_EQ(Panel(lower)->geometry(), QRect(0, 52, 600, 348));
    // Places are kept in percent of the splitter: 52 of 400 rows is 13.
    EXPECT_DOUBLE_EQ(lower->PTop, 13.0);

    QTest::mousePress(barWidget, Qt::LeftButton, {}, QPoint(10, 1));
    QTest::mouseMove(barWidget, QPoint(10, 5000));   // beyond the bottom
    QTest::mouseRelease(barWidget, Qt::LeftButton, {}, QPoint(10, 5000));
    EXPECT_EQ(Panel(lower)->geometry(), QRect(0, 395, 600, 5));

    // Before the resize the bar is at 393 and the panel at 395 of 400, or 98.25 and 98.75 percent,
    // which gives 786 and 790 of 800. Thickness scales too: the bar's 2 rows become 4 and the
    // panel's 5 become 10.
    splitter->resize(1200, 800);
    EXPECT_EQ(Panel(lower)->geometry(), QRect(0, 790, 1200, 10)) << "proportions kept on resize";
    EXPECT_EQ(barWidget->geometry(), QRect(0, 786, 1200, 4));
}

TEST_F(SplitterWindowTest, ContainersShowAsTabsAndLeaveThemOneByOne)
{
    TDesignerFrame a("DC1", &doc), b("DC2", &doc);
    a.SetCaption("Header");
    b.SetCaption("Lines");
    // A single container sits directly in the panel and fills it; a tab control is made when a
    // second one joins.
    splitter->AddFrame(&a);
    QWidget *viewA = splitter->ViewOf(&a);
    EXPECT_EQ(viewA->parentWidget(), Panel(root));
    EXPECT_EQ(viewA->geometry(), QRect(0, 0, 600, 400));
    EXPECT_EQ(splitter->TabControl(root), nullptr);

    splitter->AddFrame(&b);
    QTabWidget *tabs = splitter->TabControl(root);
    ASSERT_NE(tabs, nullptr);
    EXPECT_TRUE(tabs->isVisibleTo(splitter));
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "Header");
    EXPECT_EQ(tabs->tabText(1), "Lines");
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_TRUE(tabs->widget(0)->isAncestorOf(viewA));
    b.SetCaption("Items");
    EXPECT_EQ(tabs->tabText(1), "Items") << "a caption change renames the hosting sheet";

    // Changing the page from the tab control has to reach the layout's record as well, which is
    // what ActivePage shows.
    tabs->setCurrentIndex(0);   // the user picks a tab
    EXPECT_EQ(root->ActivePage, 0);

    splitter->HideFrames();
    EXPECT_FALSE(tabs->isVisibleTo(splitter));
    splitter->ShowFrames();
    EXPECT_TRUE(tabs->isVisibleTo(splitter));

    // With one container left the tabs are hidden, not deleted, and the view of the removed one is
    // kept under the recycle panel, so ViewOf still finds it.
    splitter->RemoveFrame(&b, false);
    EXPECT_FALSE(tabs->isVisibleTo(splitter));
    EXPECT_EQ(viewA->parentWidget(), Panel(root)) << "the other sits directly in the panel";
    EXPECT_TRUE(viewA->isVisibleTo(splitter));
    QWidget *recycle = splitter->findChild<QWidget *>("RecyclePanel");
    EXPECT_TRUE(recycle->isAncestorOf(splitter->ViewOf(&b)));
}

TEST_F(SplitterWindowTest, ContainerPickedUpByItsTabMovesToAnotherPanel)
{
    TDesignerFrame a("DC1", &doc), b("DC2", &doc), c("DC3", &doc);
    splitter->AddFrame(&a);
    ChooseAt(root, QPoint(300, 150), "Split Horizontal");
    SplitPanelInfo *lower = doc.Layout.Panels[1].get();
    // The click makes the lower panel current, and AddFrame puts containers into the current
    // panel. Without it the two would not be sure to land there.
    QTest::mouseClick(Panel(lower), Qt::LeftButton, {}, QPoint(5, 5));
    splitter->AddFrame(&b);
    splitter->AddFrame(&c);
    QTabBar *tabBar = splitter->TabControl(lower)->tabBar();
    TDesignerFrame *pressed = nullptr;
    splitter->OnFramePressed = [&](TDesignerFrame &f) { pressed = &f; };

    // Released on its own tab control: the move is cancelled.
    QTest::mousePress(tabBar, Qt::LeftButton, {}, tabBar->tabRect(1).center());
    EXPECT_EQ(pressed, &c);
    EXPECT_EQ(splitter->PickedUpFrame(), &c);
    QTest::mouseRelease(tabBar, Qt::LeftButton, {}, tabBar->tabRect(1).center());
    EXPECT_EQ(splitter->PickedUpFrame(), nullptr);
    EXPECT_EQ(lower->Frames.size(), 2);

    // Released on the upper panel: it moves there and is the active tab.
    QTest::mousePress(tabBar, Qt::LeftButton, {}, tabBar->tabRect(1).center());
    // No move is needed in between: the container stays picked up until a release, and the panel
    // receiving that release becomes its new home. The lower panel is left with b alone, so b goes
    // back to sitting directly in it.
    QTest::mouseRelease(Panel(root), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(root->Frames, (QList<TDesignerFrame *>{&a, &c}));
    EXPECT_EQ(c.SPLITID, root->SplitId);
    QTabWidget *upperTabs = splitter->TabControl(root);
    ASSERT_NE(upperTabs, nullptr);
    EXPECT_EQ(upperTabs->count(), 2);
    EXPECT_EQ(upperTabs->currentIndex(), 1);
    EXPECT_EQ(splitter->ViewOf(&b)->parentWidget(), Panel(lower));

    // Dragged off the tab and released over the lower panel, as the mouse grab of the tab bar delivers it.
    QTabBar *upperBar = upperTabs->tabBar();
    QTest::mousePress(upperBar, Qt::LeftButton, {}, upperBar->tabRect(0).center());
    // While a button is held, the widget that was pressed goes on receiving the mouse, so the
    // release is sent to the tab bar with a point far outside it. Row 300 of the splitter lies in
    // the lower panel, as the split was made at 150.
    const QPoint overLower = upperBar->mapFrom(splitter, QPoint(300, 300));
    QTest::mouseRelease(upperBar, Qt::LeftButton, {}, overLower);
    EXPECT_EQ(lower->Frames, (QList<TDesignerFrame *>{&b, &a}));
    EXPECT_EQ(splitter->TabControl(lower)->currentIndex(), 1);
}

TEST_F(SplitterWindowTest, PanelClicksReachTheSurface)
{
    SplitPanelInfo *clicked = nullptr;
    splitter->OnPanelClick = [&](SplitPanelInfo &p) { clicked = &p; };
    ChooseAt(root, QPoint(100, 100), "Split Vertical");
    SplitPanelInfo *right = doc.Layout.Panels[1].get();
    // The handler is called and the panel becomes current, and SplitPoint takes the point in the
    // panel's own coordinates, not the splitter's.
    QTest::mouseClick(Panel(right), Qt::LeftButton, {}, QPoint(30, 40));
    EXPECT_EQ(clicked, right);
    EXPECT_EQ(doc.Layout.CurrentPanel, right);
    EXPECT_EQ(doc.Layout.SplitPoint, QPoint(30, 40));
}

TEST_F(SplitterWindowTest, RestoredBarsAndPanelsGetTheirWidgets)
{
    TDesignerEDoc loaded;
    QWidget window;
    window.resize(600, 400);
    // Declared after window, so it is destroyed first and removes itself from its parent; in the
    // other order window would delete an object that lives on the stack.
    TEdocSplitter restored(loaded.Layout, &window);
    // The numbers are percentages: 25 of 400 rows puts the bar at 100, and 0.5 makes it 2 rows
    // thick.
    restored.RestoreBar(700000011, true, 25, 0, 0.5, 100);
    // Panels name their bars by id, so the bar is restored before them. The two panels name it in
    // different positions, as one lies above and the other below, and just one of them ends up in
    // After.
    restored.RestorePanel(700000021, 0, 700000011, 0, 0, 0, 0, 25, 100);
    restored.RestorePanel(700000022, 700000011, 0, 0, 700000099, 25.5, 0, 74.5, 100);
    QWidget *bar = restored.findChild<QWidget *>("s700000011");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->geometry(), QRect(0, 100, 600, 2));
    EXPECT_EQ(restored.PanelWidget(loaded.Layout.Panels[1].get())->geometry(), QRect(0, 102, 600, 298));
    EXPECT_EQ(loaded.Layout.Panels[1]->LeftBar, nullptr) << "an unknown bar id gives no bar";
    EXPECT_EQ(loaded.Layout.Bars[0]->After.size(), 1);
}

} // namespace
