// The screen-area layout without windows: splits, merges, bar drags, containers in panels, percentages and the
// rebuild from stored records.
#include "designer/DesignObjects.h"
#include "designer/DesignerKeys.h"
#include "designer/ScreenLayout.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace {

// Every bar lists the panels that name it, on the right side, and they lie against it; panels and bars fill the
// splitter without overlap.
void ExpectInvariant(const ScreenLayout &layout)
{
    // Summed in 64 bits, so that a large splitter cannot overflow the product of width and height.
    qint64 area = 0;
    for (const auto &p : layout.Panels) {
        area += qint64(p->Bounds.width()) * p->Bounds.height();
        EXPECT_GT(p->Bounds.width(), 0);
        EXPECT_GT(p->Bounds.height(), 0);
        // Each side is checked in both directions: the bar has to list the panel, and the two have
        // to touch. QRect's bottom and right are the last pixel inside the rectangle, hence the +
        // 1 before comparing with the neighbour's first pixel.
        if (p->TopBar) {
            EXPECT_TRUE(p->TopBar->After.contains(p.get()));
            EXPECT_EQ(p->TopBar->Bounds.bottom() + 1, p->Bounds.top());
        }
        if (p->LeftBar) {
            EXPECT_TRUE(p->LeftBar->After.contains(p.get()));
            EXPECT_EQ(p->LeftBar->Bounds.right() + 1, p->Bounds.left());
        }
        if (p->BottomBar) {
            EXPECT_TRUE(p->BottomBar->Before.contains(p.get()));
            EXPECT_EQ(p->Bounds.bottom() + 1, p->BottomBar->Bounds.top());
        }
        if (p->RightBar) {
            EXPECT_TRUE(p->RightBar->Before.contains(p.get()));
            EXPECT_EQ(p->Bounds.right() + 1, p->RightBar->Bounds.left());
        }
    }
    for (const auto &bar : layout.Bars) {
        area += qint64(bar->Bounds.width()) * bar->Bounds.height();
        // The reverse direction: a panel a bar lists has to name that bar. Before means above a
        // horizontal bar or left of a vertical one, After means below or right, so a horizontal
        // bar is its Before panels' BottomBar.
        for (const SplitPanelInfo *p : bar->Before)
            EXPECT_EQ(bar->Horizontal ? p->BottomBar : p->RightBar, bar.get()) << bar->Name.toStdString();
        for (const SplitPanelInfo *p : bar->After)
            EXPECT_EQ(bar->Horizontal ? p->TopBar : p->LeftBar, bar.get()) << bar->Name.toStdString();
    }
    EXPECT_EQ(area, qint64(layout.Size.width()) * layout.Size.height()) << "panels and bars tile the splitter";
}

// Gives each test a 600 by 400 splitter covered by one root panel, with predictable ids.
class ScreenLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // LastKey, KeyBatchMode and the clock are shared by the whole process, so they are set
        // back before each test. The clock stands still except that each reading moves it on,
        // which lets keys drawn one after another see different times.
        LastKey = 0;
        KeyBatchMode = false;
        Clock::setFixed(QDateTime(QDate(2026, 6, 1), QTime(11, 0)));
        Clock::setReadingHook([] { Clock::advance(1); });
        layout.Size = QSize(600, 400);
        root = &layout.CreateRootPanel();
    }
    // Takes the fixed clock away again, so that later tests in the same process do not run on it.
    void TearDown() override { Clock::reset(); }

    // Pressing selects the panel and sets the point at which the split happens; for a horizontal
    // split just the y matters. The result is the new lower panel, or null when the split is
    // refused, while the pressed panel keeps the upper part.
    SplitPanelInfo *SplitH(SplitPanelInfo *panel, int y)
    {
        layout.PressPanel(panel, QPoint(10, y));
        return layout.SplitHorizontal();
    }
    SplitPanelInfo *SplitV(SplitPanelInfo *panel, int x)
    {
        layout.PressPanel(panel, QPoint(x, 10));
        return layout.SplitVertical();
    }

    ScreenLayout layout;
    // Points at a panel held by the layout. A merge can remove a panel, so the pointer is good
    // just as long as that panel survives.
    SplitPanelInfo *root = nullptr;
};

// A place in percent of the splitter, not of the neighbouring panel. The order is top, left,
// width, height, while RestoreBar and RestorePanel take the height before the width.
struct Percentages
{
    double top, left, width, height;
};

void ExpectPercentages(const SplitPanelInfo &p, Percentages e, const char *why)
{
    EXPECT_DOUBLE_EQ(p.PTop, e.top) << why;
    EXPECT_DOUBLE_EQ(p.PLeft, e.left) << why;
    EXPECT_DOUBLE_EQ(p.PWidth, e.width) << why;
    EXPECT_DOUBLE_EQ(p.PHeight, e.height) << why;
}

TEST_F(ScreenLayoutTest, RootPanelCoversTheSplitter)
{
    EXPECT_EQ(root->Bounds, QRect(0, 0, 600, 400));
    ExpectPercentages(*root, {0, 0, 100, 100}, "root");
    EXPECT_EQ(layout.CurrentPanel, root);
    EXPECT_EQ(layout.SplitterPanel, root);
    EXPECT_GE(root->SplitId, 693594000);
}

TEST_F(ScreenLayoutTest, SplitsGivePanelsAndABar)
{
    // The bar is 2 pixels thick and starts at the split point: the upper panel takes 0 to 100, the
    // bar 100 to 102 and the lower panel the remaining 298. In percent of 400 that is 25 for the
    // upper height, 102 / 400 = 25.5 for the lower top and 74.5 for its height.
    SplitPanelInfo *lower = SplitH(root, 100);
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(root->Bounds, QRect(0, 0, 600, 100));
    EXPECT_EQ(lower->Bounds, QRect(0, 102, 600, 298));
    ExpectPercentages(*root, {0, 0, 100, 25}, "upper");
    ExpectPercentages(*lower, {25.5, 0, 100, 74.5}, "lower");
    ASSERT_EQ(layout.Bars.size(), 1u);
    const TDesignerLabel &bar = *layout.Bars[0];
    EXPECT_TRUE(bar.Horizontal);
    EXPECT_EQ(bar.Bounds, QRect(0, 100, 600, 2));
    EXPECT_EQ(bar.Before, QList<SplitPanelInfo *>{root});
    EXPECT_EQ(bar.After, QList<SplitPanelInfo *>{lower});
    EXPECT_EQ(bar.Name, QString("s%1").arg(bar.LabelId));
    EXPECT_NE(lower->SplitId, root->SplitId);
    ExpectInvariant(layout);

    // Splits the lower panel alone, so the new bar is as high as that panel, 298, not as the
    // splitter. The right panel starts at 150 + 2 = 152 and gets 600 - 152 = 448.
    SplitPanelInfo *right = SplitV(lower, 150);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(lower->Bounds, QRect(0, 102, 150, 298));
    EXPECT_EQ(right->Bounds, QRect(152, 102, 448, 298));
    ExpectPercentages(*right, {25.5, 152.0 / 6, 448.0 / 6, 74.5}, "right");
    EXPECT_EQ(layout.Bars[1]->Bounds, QRect(150, 102, 2, 298));
    EXPECT_EQ(right->TopBar, &bar) << "the new panel takes over the top bar";
    EXPECT_EQ(bar.After, (QList<SplitPanelInfo *>{lower, right}));
    ExpectInvariant(layout);
}

TEST_F(ScreenLayoutTest, SplitsThatLeaveNoRoomAreRefused)
{
    // Both parts need at least one pixel beside the bar. At y 398 the 2-pixel bar would end at 400
    // and leave nothing below; at x 598 the same happens on the right. A refused split must leave
    // no panel or bar behind.
    for (int y : {0, -5, 398, 399, 500})
        EXPECT_EQ(SplitH(root, y), nullptr) << y;
    for (int x : {0, 598, 1000})
        EXPECT_EQ(SplitV(root, x), nullptr) << x;
    EXPECT_EQ(layout.Panels.size(), 1u);
    EXPECT_TRUE(layout.Bars.empty());
    EXPECT_EQ(root->Bounds, QRect(0, 0, 600, 400));

    layout.CurrentPanel = nullptr;
    EXPECT_EQ(layout.SplitHorizontal(), nullptr);
    EXPECT_FALSE(layout.Merge(MergeSide::Bottom));
}

TEST_F(ScreenLayoutTest, MergingBackGivesOnePanelWhoseContainersBecomeTabs)
{
    struct Case
    {
        bool horizontal;
        bool fromFirst;   // merge from the first panel, else from the new one
        MergeSide side;
        const char *why;
    };
    // The four cases cover both directions of split, each merged from either side, since the
    // surviving panel may have to grow towards the start or towards the end.
    for (const Case &c : std::vector<Case>{{true, true, MergeSide::Bottom, "upper with lower"},
                                           {true, false, MergeSide::Top, "lower with upper"},
                                           {false, true, MergeSide::Right, "left with right"},
                                           {false, false, MergeSide::Left, "right with left"}}) {
        // A layout of its own for each case, as a merge uses up the split it works on. One
        // container goes into each panel, so the merge has two to bring together.
        ScreenLayout l;
        l.Size = QSize(600, 400);
        SplitPanelInfo *first = &l.CreateRootPanel();
        TDesignerFrame a("DC1"), b("DC2");
        l.AddFrame(&a);
        l.PressPanel(first, QPoint(100, 100));
        SplitPanelInfo *second = c.horizontal ? l.SplitHorizontal() : l.SplitVertical();
        ASSERT_NE(second, nullptr) << c.why;
        l.PressPanel(second, QPoint(5, 5));
        l.AddFrame(&b);
        ASSERT_EQ(b.SPLITID, second->SplitId);

        // The panel pressed last before the merge is the one that stays; the neighbour disappears
        // and its containers move over.
        SplitPanelInfo *kept = c.fromFirst ? first : second;
        l.PressPanel(kept, QPoint(1, 1));
        EXPECT_FALSE(l.Merge(c.horizontal ? MergeSide::Left : MergeSide::Top)) << c.why << ": no neighbour there";
        ASSERT_TRUE(l.Merge(c.side)) << c.why;
        ASSERT_EQ(l.Panels.size(), 1u) << c.why;
        EXPECT_EQ(l.Panels[0].get(), kept);
        EXPECT_EQ(kept->Bounds, QRect(0, 0, 600, 400)) << c.why;
        ExpectPercentages(*kept, {0, 0, 100, 100}, c.why);
        EXPECT_TRUE(l.Bars.empty()) << c.why;
        // The bar between the two panels leaves the layout but is remembered in RecycledBars.
        EXPECT_EQ(l.RecycledBars.size(), 1u);
        EXPECT_EQ(kept->Frames.size(), 2) << c.why;
        EXPECT_TRUE(kept->Tabbed());
        // The moved container has to take over the surviving panel's id, and the orders have to
        // run 1, 2 without a gap or a repeat, whichever panel was kept.
        for (TDesignerFrame *f : kept->Frames)
            EXPECT_EQ(f->SPLITID, kept->SplitId) << c.why;
        EXPECT_EQ(kept->Frames[0]->SPLITORDER, 1);
        EXPECT_EQ(kept->Frames[1]->SPLITORDER, 2);
        EXPECT_EQ(kept->TopBar, nullptr);
        EXPECT_EQ(kept->BottomBar, nullptr);
        EXPECT_EQ(kept->RightBar, nullptr);
        EXPECT_EQ(kept->LeftBar, nullptr);
        ExpectInvariant(l);
    }
}

TEST_F(ScreenLayoutTest, MergeRefusedWhenTheBarBordersASecondPanel)
{
    // Builds a grid of two by two. The vertical bar at 300 is made first and runs the full height,
    // so after the two horizontal splits it has two panels on each side.
    SplitPanelInfo *right = SplitV(root, 300);   // root | right
    SplitPanelInfo *lowerLeft = SplitH(root, 200);
    SplitPanelInfo *lowerRight = SplitH(right, 200);
    ASSERT_TRUE(right && lowerLeft && lowerRight);
    ASSERT_EQ(root->RightBar->After.size(), 2);

    // A refusal must come before anything is moved, so the bounds are compared as a whole with
    // those from before both attempts.
    std::vector<QRect> before;
    for (const auto &p : layout.Panels)
        before.push_back(p->Bounds);
    layout.PressPanel(root, QPoint(1, 1));
    EXPECT_FALSE(layout.Merge(MergeSide::Right));
    layout.PressPanel(right, QPoint(1, 1));
    EXPECT_FALSE(layout.Merge(MergeSide::Left));
    std::vector<QRect> after;
    for (const auto &p : layout.Panels)
        after.push_back(p->Bounds);
    EXPECT_EQ(after, before);
    EXPECT_EQ(layout.Bars.size(), 3u);
    ExpectInvariant(layout);

    layout.PressPanel(root, QPoint(1, 1));
    EXPECT_TRUE(layout.Merge(MergeSide::Bottom)) << "the bar below borders only one panel";
    ExpectInvariant(layout);
}

TEST_F(ScreenLayoutTest, BarDragsStopFivePixelsShortAndTheNeighboursFollow)
{
    // Two panels and a vertical bar lie on either side of the horizontal bar, so a drag has to
    // resize three things above it and three below.
    SplitPanelInfo *lower = SplitH(root, 100);
    TDesignerLabel *bar = root->BottomBar;
    SplitPanelInfo *upperRight = SplitV(root, 300);
    SplitPanelInfo *lowerRight = SplitV(lower, 200);
    TDesignerLabel *upperCross = root->RightBar;
    TDesignerLabel *lowerCross = lower->RightBar;

    struct Case
    {
        // Added to the bar's present top, so each case starts from where the one before ended and
        // their order matters: 100 + 50 = 150; 150 - 400 is stopped at 5; 5 + 1000 is stopped at
        // 400 - 5 - 2 = 393; 393 - 293 = 100.
        int mouse;        // in the bar's coordinates
        int barTop;
        const char *why;
    };
    for (const Case &c : std::vector<Case>{{50, 150, "down by 50"},
                                           {-400, 5, "up, stopped where the upper panels keep 5 pixels"},
                                           {1000, 393, "down, stopped where the lower panels keep 5 pixels"},
                                           {-293, 100, "back to the start"}}) {
        layout.BeginBarDrag(bar);
        layout.MoveBarDrag(c.mouse);
        EXPECT_EQ(bar->Bounds.top(), c.barTop) << c.why;
        layout.EndBarDrag();
        EXPECT_EQ(root->Bounds.height(), c.barTop) << c.why;
        EXPECT_EQ(upperRight->Bounds.height(), c.barTop) << c.why;
        EXPECT_EQ(upperCross->Bounds.height(), c.barTop) << c.why << ": the bar between the upper panels";
        EXPECT_EQ(lower->Bounds.top(), c.barTop + 2) << c.why;
        EXPECT_EQ(lowerRight->Bounds.bottom(), 399) << c.why;
        EXPECT_EQ(lowerCross->Bounds.top(), c.barTop + 2) << c.why << ": the bar between the lower panels";
        // One percent of the 400-pixel height is 4 pixels, hence the division. The lower panels
        // get what the bar's top and its 2 pixels leave, 398 - barTop.
        EXPECT_DOUBLE_EQ(bar->PTop, c.barTop / 4.0) << c.why;
        EXPECT_DOUBLE_EQ(lower->PHeight, (398 - c.barTop) / 4.0) << c.why;
        ExpectInvariant(layout);
    }
    layout.MoveBarDrag(20);   // no drag under way
    EXPECT_EQ(bar->Bounds.top(), 100);
}

TEST_F(ScreenLayoutTest, EveryPanelAndBarKeepsItsProportionsOnResize)
{
    SplitPanelInfo *lower = SplitH(root, 100);
    SplitV(lower, 300);
    // Panels first and then bars. The list after the resize is filled in the same order, as the
    // two are compared place by place.
    std::vector<QRect> at600;
    for (const auto &p : layout.Panels)
        at600.push_back(p->Bounds);
    for (const auto &b : layout.Bars)
        at600.push_back(b->Bounds);

    // Twice the size makes each edge an exact double, with no rounding involved: the bar at 100
    // goes to 200 and its 2 pixels become 4.
    layout.Resize(QSize(1200, 800));
    std::vector<QRect> doubled;
    for (const QRect &r : at600)
        doubled.emplace_back(r.left() * 2, r.top() * 2, r.width() * 2, r.height() * 2);
    std::vector<QRect> at1200;
    for (const auto &p : layout.Panels)
        at1200.push_back(p->Bounds);
    for (const auto &b : layout.Bars)
        at1200.push_back(b->Bounds);
    EXPECT_EQ(at1200, doubled);
    EXPECT_EQ(layout.BarThickness, 4) << "the last bar's width";

    layout.Resize(QSize(600, 402));   // 25 % of 402 is 100.5: halves go to the even neighbour
    EXPECT_EQ(root->Bounds.height(), 100);
    EXPECT_EQ(layout.Bars[0]->Bounds.top(), 100);
    layout.Resize(QSize(600, 400));
    EXPECT_EQ(at600.front(), root->Bounds);
}

TEST_F(ScreenLayoutTest, ContainersInAPanel)
{
    TDesignerFrame a("DC1"), b("DC2"), c("DC3");
    layout.AddFrame(&a);
    EXPECT_FALSE(root->Tabbed());
    EXPECT_EQ(a.SPLITID, root->SplitId);
    EXPECT_EQ(a.SPLITORDER, 1);
    layout.AddFrame(&b);
    EXPECT_TRUE(root->Tabbed());
    EXPECT_EQ(root->ActivePage, 1) << "the new tab is active";
    EXPECT_EQ(b.SPLITORDER, 2);
    layout.AddFrame(&b);   // already there
    EXPECT_EQ(root->Frames.size(), 2);

    EXPECT_FALSE(layout.MoveFrame(&a, -1)) << "before the first";
    EXPECT_FALSE(layout.MoveFrame(&b, +1)) << "past the last";
    EXPECT_EQ(root->Frames, (QList<TDesignerFrame *>{&a, &b}));
    // The second container, b, was active. Once a has moved behind it, b stands at index 0, so the
    // active index has to change for the same container to stay in front.
    EXPECT_TRUE(layout.MoveFrame(&a, +1));
    EXPECT_EQ(root->Frames, (QList<TDesignerFrame *>{&b, &a}));
    EXPECT_EQ(a.SPLITORDER, 2);
    EXPECT_EQ(b.SPLITORDER, 1);
    EXPECT_EQ(root->ActivePage, 0) << "the active tab moves with its container";

    layout.AddFrame(&c);   // b, a, c
    layout.RemoveFrame(&c, false);
    EXPECT_TRUE(layout.RecycledFrames.contains(&c));
    EXPECT_EQ(root->ActivePage, 1) << "the removed last tab gives way to the new last";
    // The second argument decides what becomes of the container: with true it merely leaves the
    // panel, with false, as for c above, it also goes into RecycledFrames. With one container left
    // the panel gives up its tabs.
    layout.RemoveFrame(&b, true);
    EXPECT_FALSE(root->Tabbed());
    EXPECT_EQ(root->Frames, QList<TDesignerFrame *>{&a});
    EXPECT_EQ(a.SPLITORDER, 1);
    EXPECT_TRUE(root->TabSheets.isEmpty()) << "the other sits directly in the panel";
    EXPECT_FALSE(layout.RecycledFrames.contains(&b)) << "kept";

    layout.AddFrame(&c);
    EXPECT_FALSE(layout.RecycledFrames.contains(&c)) << "placed again";
}

TEST_F(ScreenLayoutTest, ContainerMovedToAnotherPanelIsItsActiveTab)
{
    TDesignerFrame a("DC1"), b("DC2"), c("DC3");
    layout.AddFrame(&a);
    // The root panel keeps a and the new lower panel is empty until b and c are added to it.
    SplitPanelInfo *lower = SplitH(root, 200);
    layout.PressPanel(lower, QPoint(1, 1));
    layout.AddFrame(&b);
    layout.AddFrame(&c);
    ASSERT_EQ(lower->Frames.size(), 2);

    EXPECT_FALSE(layout.MoveFrameToPanel(&b, lower)) << "its own panel";
    EXPECT_FALSE(layout.MoveFrameToPanel(&b, nullptr));
    // The move closes the gap in the old panel, where c becomes number 1, and appends b to the
    // target as its active tab. The target also becomes the current panel, although the lower one
    // was pressed last.
    EXPECT_TRUE(layout.MoveFrameToPanel(&b, root));
    EXPECT_EQ(root->Frames, (QList<TDesignerFrame *>{&a, &b}));
    EXPECT_EQ(root->ActivePage, 1);
    EXPECT_EQ(b.SPLITID, root->SplitId);
    EXPECT_EQ(b.SPLITORDER, 2);
    EXPECT_EQ(lower->Frames, QList<TDesignerFrame *>{&c});
    EXPECT_EQ(c.SPLITORDER, 1);
    EXPECT_EQ(layout.CurrentPanel, root);
}

TEST_F(ScreenLayoutTest, RestoreRebuildsTheListsAndTheInvariant)
{
    SplitPanelInfo *lower = SplitH(root, 100);
    SplitV(lower, 300);
    SplitV(root, 200);

    ScreenLayout restored;
    restored.Size = layout.Size;
    // The bars have to be restored before the panels, because RestorePanel finds its bars by id
    // among those already there.
    for (const auto &bar : layout.Bars)
        restored.RestoreBar(bar->LabelId, bar->Horizontal, bar->PTop, bar->PLeft, bar->PHeight, bar->PWidth);
    // An id of 0 stands for a side without a bar, that is, the splitter's edge.
    const auto idOf = [](const TDesignerLabel *bar) { return bar ? bar->LabelId : 0; };
    for (const auto &p : layout.Panels)
        restored.RestorePanel(p->SplitId, idOf(p->TopBar), idOf(p->BottomBar), idOf(p->RightBar), idOf(p->LeftBar),
                              p->PTop, p->PLeft, p->PHeight, p->PWidth);
    restored.LayoutPanels();

    ASSERT_EQ(restored.Panels.size(), layout.Panels.size());
    for (size_t i = 0; i < layout.Panels.size(); ++i) {
        EXPECT_EQ(restored.Panels[i]->Bounds, layout.Panels[i]->Bounds) << i;
        EXPECT_EQ(restored.Panels[i]->SplitId, layout.Panels[i]->SplitId);
    }
    // The two layouts hold different objects, so the lists can be compared by length but not by
    // pointer; the invariant check at the end covers who belongs to which bar.
    for (size_t i = 0; i < layout.Bars.size(); ++i) {
        EXPECT_EQ(restored.Bars[i]->Bounds, layout.Bars[i]->Bounds) << i;
        EXPECT_EQ(restored.Bars[i]->Before.size(), layout.Bars[i]->Before.size()) << i;
        EXPECT_EQ(restored.Bars[i]->After.size(), layout.Bars[i]->After.size()) << i;
    }
    EXPECT_EQ(restored.CurrentPanel, restored.Panels.back().get());
    ExpectInvariant(restored);
}

TEST_F(ScreenLayoutTest, RestoredPanelNamingAnUnknownBarGetsNoBarThere)
{
    ScreenLayout restored;
    restored.Size = QSize(600, 400);
    restored.RestoreBar(700000001, true, 25, 0, 0.5, 100);
    // The bar ids come in the order top, bottom, right, left. The bottom one was restored above
    // and is linked both ways; the right one, 700000099, is not among the bars and leaves that
    // side empty. A height of 25 percent of 400 gives the 100 pixels.
    SplitPanelInfo &p = restored.RestorePanel(700000002, 0, 700000001, 700000099, 0, 0, 0, 25, 100);
    EXPECT_EQ(p.BottomBar, restored.Bars[0].get());
    EXPECT_EQ(p.RightBar, nullptr);
    EXPECT_EQ(p.TopBar, nullptr);
    EXPECT_EQ(restored.Bars[0]->Before, QList<SplitPanelInfo *>{&p});
    EXPECT_EQ(p.Bounds, QRect(0, 0, 600, 100));
}

TEST_F(ScreenLayoutTest, ShowAndHideContainers)
{
    TDesignerFrame a("DC1"), b("DC2");
    layout.AddFrame(&a);
    layout.HideFrames();
    // Hiding is a state of the layout, not a single pass over the containers present, so a
    // container added later is hidden too until ShowFrames.
    layout.AddFrame(&b);
    EXPECT_FALSE(a.Visible);
    EXPECT_FALSE(b.Visible) << "placed while hidden";
    layout.ShowFrames();
    EXPECT_TRUE(a.Visible && b.Visible);
}

TEST_F(ScreenLayoutTest, NothingHappensWithoutACurrentPanel)
{
    TDesignerFrame a("DC1");
    layout.CurrentPanel = nullptr;
    // Without a current panel there is nowhere to put the container. The removal after it must not
    // put the container into RecycledFrames either, since it was never placed.
    layout.AddFrame(&a);
    layout.RemoveFrame(&a, false);
    EXPECT_FALSE(layout.MoveFrame(&a, 1));
    EXPECT_TRUE(root->Frames.isEmpty());
    EXPECT_TRUE(layout.RecycledFrames.isEmpty());
    layout.BeginBarDrag(nullptr);
    EXPECT_FALSE(layout.BarDragging());
}

} // namespace
