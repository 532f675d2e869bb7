// The sizing squares on the offscreen platform, driven with QTest mouse events.
#include "designer/DesignObjects.h"
#include "designer/ui/THandle.h"

#include <QFrame>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each test presses, moves and releases the mouse on one of the eight squares that a THandle puts
// round a plain widget, then checks the widget, the field attached as its model and the handle
// itself. SetUp wraps a control at (50, 50) sized 100 by 21, and Attach comes before ShowActive,
// the order the tests repeat whenever they change the control or its object. The control and the
// handle are children of the surface member, so Qt deletes both with it and no test frees them.
class HandleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        surface.resize(400, 300);
        control = new QWidget(&surface);
        control->setGeometry(50, 50, 100, 21);
        surface.show();
        handle = new THandle(&surface);
        handle->Attach(control, &field);
        handle->ShowActive();
    }

    // Points are local to the square, not to the surface. With the default press at (0, 0), the
    // target is also the distance dragged. The release repeats the point of the move, and the
    // expected rectangles count that distance once.
    void Drag(THandle::Square square, QPoint to, QPoint from = QPoint(0, 0))
    {
        QWidget *s = handle->SquareWidget(square);
        QTest::mousePress(s, Qt::LeftButton, {}, from);
        QTest::mouseMove(s, to);
        QTest::mouseRelease(s, Qt::LeftButton, {}, to);
    }

    QWidget surface;
    QWidget *control = nullptr;
    TDesignerField field{"InputField1"};
    THandle *handle = nullptr;
};

TEST_F(HandleTest, SquaresLieOnTheBorderOfTheSet)
{
    EXPECT_EQ(handle->parentWidget(), &surface);
    // The handle reaches 4 pixels beyond the control on each side: 50 - 4 = 46 for the corner, 100
    // + 8 = 108 and 21 + 8 = 29 for the size.
    EXPECT_EQ(handle->geometry(), QRect(46, 46, 108, 29));
    struct Case
    {
        THandle::Square square;
        QPoint at;
    };
    // (108 - 4) / 2 = 52; (29 - 4) / 2 = 12.5 goes to the even 12.
    for (const Case &c : std::vector<Case>{{THandle::TL, {0, 0}},
                                           {THandle::TM, {52, 0}},
                                           {THandle::TR, {104, 0}},
                                           {THandle::LM, {0, 12}},
                                           {THandle::RM, {104, 12}},
                                           {THandle::BL, {0, 25}},
                                           {THandle::BM, {52, 25}},
                                           {THandle::BR, {104, 25}}}) {
        EXPECT_EQ(handle->SquareWidget(c.square)->pos(), c.at) << c.square;
        EXPECT_EQ(handle->SquareWidget(c.square)->size(), QSize(4, 4));
    }
    EXPECT_EQ(handle->SquareWidget(THandle::TL)->cursor().shape(), Qt::SizeFDiagCursor);
    EXPECT_EQ(handle->SquareWidget(THandle::TR)->cursor().shape(), Qt::SizeBDiagCursor);
    EXPECT_EQ(handle->SquareWidget(THandle::BM)->cursor().shape(), Qt::SizeVerCursor);
    EXPECT_EQ(handle->SquareWidget(THandle::LM)->cursor().shape(), Qt::SizeHorCursor);
}

TEST_F(HandleTest, DraggingResizesAndFlipsPastTheOppositeEdge)
{
    struct Case
    {
        THandle::Square square;
        QPoint to;
        QRect expected;
        const char *why;
    };
    // An edge dragged past its opposite swaps roles with it, so the rectangle never gets a
    // negative size. For TL by (130, 40) the corner goes to (180, 90) while the right and bottom
    // edges stay at 150 and 71, which gives left 150, top 71, width 30 and height 19. Side squares
    // ignore the other axis: the 7 of RM and the 15 of TM leave no trace.
    for (const Case &c : std::vector<Case>{
             {THandle::BR, {20, 10}, {50, 50, 120, 31}, "bottom right by +20, +10"},
             {THandle::TL, {130, 40}, {150, 71, 30, 19}, "top left past the bottom right corner turns over"},
             {THandle::RM, {-130, 7}, {20, 50, 30, 21}, "right edge past the left edge, width only"},
             {THandle::TM, {15, 6}, {50, 56, 100, 15}, "top edge down, height only"},
             {THandle::BM, {0, -41}, {50, 30, 100, 20}, "bottom edge past the top edge"},
             {THandle::LM, {-10, 0}, {40, 50, 110, 21}, "left edge out"},
         }) {
        // The previous case left its own rectangle behind, so control and model go back to the
        // start before the handle is attached again.
        control->setGeometry(50, 50, 100, 21);
        field.SetBounds(control->geometry());
        handle->Attach(control, &field);
        handle->ShowActive();
        Drag(c.square, c.to);
        EXPECT_EQ(control->geometry(), c.expected) << c.why;
        EXPECT_EQ(field.Bounds, c.expected) << c.why << ": the model follows";
        EXPECT_EQ(handle->geometry(), c.expected.adjusted(-4, -4, 4, 4)) << c.why;
        EXPECT_FALSE(handle->Dragging);
    }
}

// The limit of ten applies on release only. Dragging by (-95, -15) makes 100 - 95 = 5 wide and 21
// - 15 = 6 high, and both become 10 when the button goes up.
TEST_F(HandleTest, BelowTenPixelsTheTextShowsTheSmallValueButTheControlEndsAtTen)
{
    handle->ShowCoordinates = true;
    QWidget *br = handle->SquareWidget(THandle::BR);
    QTest::mousePress(br, Qt::LeftButton, {}, QPoint(0, 0));
    EXPECT_TRUE(handle->CoordinateText->isVisibleTo(&surface));
    QTest::mouseMove(br, QPoint(-95, -15));
    EXPECT_EQ(handle->CoordinateText->text(), "T 50 , L 50, H 6 , W 5");
    EXPECT_EQ(control->size(), QSize(5, 6)) << "live move shows the small size while dragging";
    // The text sits directly on top of the handle, with its left edge at the handle's own 46.
    EXPECT_EQ(handle->CoordinateText->pos(), QPoint(46, 46 - handle->CoordinateText->height()));
    QTest::mouseRelease(br, Qt::LeftButton, {}, QPoint(-95, -15));
    EXPECT_EQ(control->geometry(), QRect(50, 50, 10, 10));
    EXPECT_FALSE(handle->CoordinateText->isVisibleTo(&surface));
}

TEST_F(HandleTest, WithoutLiveMoveTheBevelFollowsUntilRelease)
{
    handle->LiveMove = false;
    QWidget *br = handle->SquareWidget(THandle::BR);
    QTest::mousePress(br, Qt::LeftButton, {}, QPoint(0, 0));
    EXPECT_TRUE(handle->FrameBevel->isVisibleTo(&surface));
    // The bevel takes the would-be bounds of the control, 100 + 30 by 21 + 4, without the 4 pixel
    // border of the handle.
    QTest::mouseMove(br, QPoint(30, 4));
    EXPECT_EQ(handle->FrameBevel->geometry(), QRect(50, 50, 130, 25));
    EXPECT_EQ(control->geometry(), QRect(50, 50, 100, 21)) << "the control waits";
    QTest::mouseRelease(br, Qt::LeftButton, {}, QPoint(30, 4));
    EXPECT_EQ(control->geometry(), QRect(50, 50, 130, 25));
    EXPECT_FALSE(handle->FrameBevel->isVisibleTo(&surface));
}

TEST_F(HandleTest, ActiveSquaresDependOnTheObject)
{
    TDesignerFrame grid("DC1");
    grid.SetAsGrid("true");
    TDesignerField gridField("InputField2");
    gridField.Parent = &grid;
    TDesignerToolBar bar(true);
    TDesignerButton topButton("Button1");
    topButton.PlaceOn(&bar);
    TDesignerButton dropButton("Button2");
    // The button goes on the drop-down bar of topButton, not on the tool bar, and this placement
    // alone is what leaves it without active squares.
    dropButton.PlaceOn(topButton.EnsureDropDownBar());

    const QList<THandle::Square> all{THandle::TL, THandle::TM, THandle::TR, THandle::LM,
                                     THandle::RM, THandle::BL, THandle::BM, THandle::BR};
    struct Case
    {
        DesignObject *object;
        QList<THandle::Square> active;
        const char *why;
    };
    // The same control serves all the cases, so the attached object alone decides which squares
    // are active. A null object counts as an unrestricted control.
    for (const Case &c : std::vector<Case>{{&field, all, "a field of a plain container"},
                                           {&gridField, {THandle::RM}, "a grid column: width only"},
                                           {&topButton, {THandle::RM}, "a top-level button: width only"},
                                           {&dropButton, {}, "a drop-down button: none"},
                                           {nullptr, all, "any other control"}}) {
        handle->Attach(control, c.object);
        handle->ShowActive();
        for (THandle::Square s : all) {
            const bool expected = c.active.contains(s);
            EXPECT_EQ(handle->IsSquareActive(s), expected) << c.why << " square " << s;
            const QColor colour = handle->SquareWidget(s)->palette().color(QPalette::Window);
            EXPECT_EQ(colour, expected ? QColor(Qt::black) : QColor(128, 128, 128)) << c.why << " square " << s;
        }
    }

    // The last case attached no object and made all the squares active, so the drop-down button
    // has to be attached again before the drag.
    handle->Attach(control, &dropButton);
    handle->ShowActive();
    control->setGeometry(50, 50, 100, 21);
    Drag(THandle::BR, QPoint(20, 10));
    EXPECT_EQ(control->geometry(), QRect(50, 50, 100, 21)) << "a grey square does nothing";

    handle->Attach(control, &field);
    // The field would allow all eight squares, so it is ShowGrey that blocks this drag and takes
    // away the sizing cursor.
    handle->ShowGrey();
    Drag(THandle::TL, QPoint(5, 5));
    EXPECT_EQ(control->geometry(), QRect(50, 50, 100, 21));
    EXPECT_EQ(handle->SquareWidget(THandle::TL)->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(HandleTest, PublishedEventsFireAfterTheSetsOwnHandling)
{
    QStringList fired;
    handle->OnBRMouseDown = [&](THandle &sender, Qt::MouseButton button, QPoint) {
        EXPECT_EQ(&sender, handle);
        EXPECT_EQ(button, Qt::LeftButton);
        fired << (sender.Dragging ? "down while dragging" : "down");
    };
    handle->OnBRMouseUp = [&](THandle &sender, Qt::MouseButton, QPoint) {
        // A width of 120, from 100 + 20, shows that the new bounds were already on the control
        // when the handler ran.
        fired << (control->width() == 120 ? "up after apply" : "up");
        EXPECT_FALSE(sender.Dragging);
    };
    Drag(THandle::BR, QPoint(20, 10));
    EXPECT_EQ(fired, (QStringList{"down while dragging", "up after apply"}));

    // Release hides the handle and drops the control, but the squares still exist and can receive
    // a press.
    handle->Release();
    EXPECT_FALSE(handle->isVisibleTo(&surface));
    EXPECT_EQ(handle->Control(), nullptr);
    QTest::mousePress(handle->SquareWidget(THandle::BR), Qt::LeftButton, {}, QPoint(0, 0));
    EXPECT_FALSE(handle->Dragging) << "no control, nothing to resize";
}

} // namespace
