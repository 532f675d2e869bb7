/*
 * Turns mouse events on eight small squares into a new rectangle for the attached control. The
 * event filter sends a press to Press, moves to Drag and the release to Finish, which work on two
 * shared rectangles: StartGeometry, fixed at the press, and Geometry, the result being built. Drag
 * computes Geometry from StartGeometry, and Finish hands it to Apply, which writes it to the
 * control and its design object and refits the squares around them. Attach has to come first,
 * since a press without a control is ignored.
 */
#include "designer/ui/THandle.h"

#include "designer/DesignObjects.h"
#include "foundation/uSkin.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>

#include <cmath>
#include <cstdlib>

namespace {

// This table and the three below are indexed by the Square enum, so their order has to stay TL,
// TM, TR, LM, RM, BL, BM, BR.
constexpr const char *SquareNames[] = {"TL", "TM", "TR", "LM", "RM", "BL", "BM", "BR"};

// Opposite corners share a diagonal: TL and BR use one cursor, TR and BL the other.
constexpr Qt::CursorShape SquareCursors[] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                             Qt::SizeHorCursor,   Qt::SizeHorCursor, Qt::SizeBDiagCursor,
                                             Qt::SizeVerCursor,   Qt::SizeFDiagCursor};

// Pointers to members let Press and Finish pick a callback by square: DownEvents[RM] is
// OnRMMouseDown.
constexpr THandle::MouseEvent THandle::*DownEvents[] = {
    &THandle::OnTLMouseDown, &THandle::OnTMMouseDown, &THandle::OnTRMouseDown, &THandle::OnLMMouseDown,
    &THandle::OnRMMouseDown, &THandle::OnBLMouseDown, &THandle::OnBMMouseDown, &THandle::OnBRMouseDown};
constexpr THandle::MouseEvent THandle::*UpEvents[] = {
    &THandle::OnTLMouseUp, &THandle::OnTMMouseUp, &THandle::OnTRMouseUp, &THandle::OnLMMouseUp,
    &THandle::OnRMMouseUp, &THandle::OnBLMouseUp, &THandle::OnBMMouseUp, &THandle::OnBRMouseUp};

// Half of a length, to the nearest whole number with a half going to the even neighbour.
int Half(int length)
{
    // Dividing by 2.0 keeps the half that integer division would drop: a length of 5 gives 2, a
    // length of 7 gives 4.
    return int(std::nearbyint(length / 2.0));
}

// One axis of a resize: the near edge (left or top) or the far edge follows the mouse position, measured in the
// square's coordinates; an edge dragged past the opposite one turns the rectangle over instead of a negative size.
void FollowEdge(bool nearEdge, int mouse, int start, int size, int &begin, int &length)
{
    // With start 100 and size 50, mouse 10 gives begin 110 and length 40. Mouse 60 passes the far
    // edge at 150, so the rectangle begins there with length 10.
    if (nearEdge) {
        if (mouse < size) {
            begin = start + mouse;
            length = size - mouse;
        } else {
            begin = start + size;
            length = mouse - size;
        }
    } else if (mouse > -size) {
        // The start stays put here: start 100, size 50 and mouse -20 give begin 100 and length 30.
        begin = start;
        length = size + mouse;
    } else {
        // Past the near edge the overshoot becomes the length: start 100, size 50 and mouse -70
        // give d = 20, so begin 80 and length 20.
        const int d = std::abs(mouse) - size;
        begin = start - d;
        length = d;
    }
}

} // namespace

THandle::THandle(QWidget *owner)
    : QWidget(owner)
{
    setObjectName(QStringLiteral("THandle"));
    for (int i = 0; i < 8; ++i) {
        QWidget *square = new QWidget(this);
        square->setObjectName(QLatin1String(SquareNames[i]));
        square->resize(HandleSize, HandleSize);
        square->setAutoFillBackground(true);
        // The squares are plain widgets without handlers of their own; the filter is what makes
        // them react to the mouse.
        square->installEventFilter(this);
        m_squares[i] = square;
    }
    // Both live on the control's parent once attached; until then beside the set.
    QWidget *home = owner ? owner : this;
    FrameBevel = new QFrame(home);
    FrameBevel->setObjectName(QStringLiteral("FrameBevel"));
    FrameBevel->setFrameStyle(QFrame::Box | QFrame::Raised);
    FrameBevel->hide();
    CoordinateText = new QLabel(home);
    CoordinateText->setObjectName(QStringLiteral("CoordinateText"));
    CoordinateText->setFrameStyle(QFrame::Box | QFrame::Plain);
    CoordinateText->setAutoFillBackground(true);
    QPalette palette = CoordinateText->palette();
    palette.setColor(QPalette::Window, VclTextToColor(QStringLiteral("cl3DLight")));
    CoordinateText->setPalette(palette);
    CoordinateText->hide();
    // No object is attached yet, so neither special case in ShowActive applies and all eight
    // squares start active.
    ShowActive();
}

void THandle::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    const int middleLeft = Half(w - HandleSize);
    const int middleTop = Half(h - HandleSize);
    // Listed in Square order. A set 61 wide puts the middle squares at Half(57) = 28.
    const QPoint places[] = {{0, 0},
                             {middleLeft, 0},
                             {w - HandleSize, 0},
                             {0, middleTop},
                             {w - HandleSize, middleTop},
                             {0, h - HandleSize},
                             {middleLeft, h - HandleSize},
                             {w - HandleSize, h - HandleSize}};
    for (int i = 0; i < 8; ++i)
        m_squares[i]->move(places[i]);
}

// A null control only clears the two pointers; the set then stays where it is, and Press and
// Reload do nothing.
void THandle::Attach(QWidget *control, DesignObject *object)
{
    m_control = control;
    m_object = object;
    if (!control)
        return;
    QWidget *parent = control->parentWidget();
    FrameBevel->setParent(parent);
    // Setting the same parent again has no effect in Qt, so a bevel left visible needs hiding
    // explicitly.
    FrameBevel->hide();
    CoordinateText->setParent(parent);
    CoordinateText->hide();
    setParent(parent);
    // A control at 10, 20 sized 50 x 30 gets a set at 6, 16 sized 58 x 38.
    setGeometry(control->geometry().adjusted(-HandleSize, -HandleSize, HandleSize, HandleSize));
    SetSquaresShown(true);
    // Qt hides a widget when its parent changes, so the set has to be shown again.
    show();
    raise();
    // The set covers the control's whole area, so the control goes on top and only the 4 pixel rim
    // with the squares stays reachable.
    control->raise();
    Reload();
}

void THandle::Release()
{
    // The set is hidden rather than destroyed, so its holder can attach it to another control
    // later.
    hide();
    m_control = nullptr;
    m_object = nullptr;
}

void THandle::SetSquare(Square square, bool active)
{
    m_squareActive[square] = active;
    QWidget *w = m_squares[square];
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, active ? QColor(Qt::black) : VclTextToColor(QStringLiteral("clGray")));
    w->setPalette(palette);
    if (active)
        w->setCursor(SquareCursors[square]);
    else
        w->setCursor(Qt::ArrowCursor);
}

void THandle::SetSquaresShown(bool shown)
{
    // While dragging the set is out of sight but keeps the pressed square, which receives the moves.
    for (QWidget *square : m_squares) {
        square->setAutoFillBackground(shown);
        square->update();
    }
}

void THandle::ShowGrey()
{
    // Clearing Active alone makes IsSquareActive false for all squares; the loop brings colours
    // and cursors in line.
    Active = false;
    for (int i = 0; i < 8; ++i)
        SetSquare(Square(i), false);
}

void THandle::ShowActive()
{
    const auto *button = dynamic_cast<const TDesignerButton *>(m_object);
    const auto *field = dynamic_cast<const TDesignerField *>(m_object);
    const bool gridColumn = field && field->Frame() && field->Frame()->IsGrid();
    // Starting from all grey lets the early returns below leave the remaining squares inactive.
    ShowGrey();
    if ((button && button->TopLevel) || gridColumn) {
        Active = true;   // width only
        SetSquare(RM, true);
        return;
    }
    if (button)
        return;   // a drop-down button keeps its size
    Active = true;
    for (int i = 0; i < 8; ++i)
        SetSquare(Square(i), true);
}

void THandle::Reload()
{
    if (m_control)
        Geometry = m_control->geometry();
}

void THandle::Apply()
{
    FrameBevel->hide();
    // The minimum is applied here and not in Drag, so a drag can shrink the rectangle through zero
    // and flip it over. A width of 3 becomes 10 with the left edge kept.
    Geometry.setWidth(std::max(Geometry.width(), MinimumSize));
    Geometry.setHeight(std::max(Geometry.height(), MinimumSize));
    if (m_control)
        m_control->setGeometry(Geometry);
    if (m_object)
        m_object->SetBounds(Geometry);
    setGeometry(Geometry.adjusted(-HandleSize, -HandleSize, HandleSize, HandleSize));
    SetSquaresShown(true);
    show();
    raise();
    CoordinateText->hide();
    if (m_control)
        m_control->raise();
}

void THandle::Press(Square square, QMouseEvent *event)
{
    if (!m_control)
        return;
    Dragging = true;
    Reload();
    if (!LiveMove) {
        FrameBevel->setGeometry(Geometry);
        FrameBevel->show();
        FrameBevel->raise();
    }
    if (ShowCoordinates) {
        CoordinateText->show();
        CoordinateText->raise();
    }
    SetSquaresShown(false);
    // Drag measures from this rectangle, so it must hold the control's place before the first
    // move.
    StartGeometry = m_control->geometry();
    if (const MouseEvent &handler = this->*DownEvents[square])
        handler(*this, event->button(), event->position().toPoint());
}

void THandle::Drag(Square square, QPoint pos)
{
    // While dragging only the control or the bevel moves; the set stays still until Apply. So pos
    // keeps one origin, and the edges are computed from StartGeometry instead of being added up
    // move by move.
    if (!Dragging)
        return;
    const int x = pos.x();
    const int y = pos.y();
    const int t0 = StartGeometry.top();
    const int l0 = StartGeometry.left();
    const int w0 = StartGeometry.width();
    const int h0 = StartGeometry.height();
    int top = Geometry.top();
    int left = Geometry.left();
    int width = Geometry.width();
    int height = Geometry.height();

    // A corner passes one horizontal and one vertical test, a middle square just one, leaving the
    // other axis as it was. BR on a 60 x 40 control with the mouse at 10, -5 gives 70 x 35.
    if (square == TL || square == LM || square == BL)
        FollowEdge(true, x, l0, w0, left, width);
    if (square == TR || square == RM || square == BR)
        FollowEdge(false, x, l0, w0, left, width);
    if (square == TL || square == TM || square == TR)
        FollowEdge(true, y, t0, h0, top, height);
    if (square == BL || square == BM || square == BR)
        FollowEdge(false, y, t0, h0, top, height);
    Geometry = QRect(left, top, width, height);

    CoordinateText->setText(QStringLiteral("T %1 , L %2, H %3 , W %4").arg(top).arg(left).arg(height).arg(width));
    CoordinateText->adjustSize();
    CoordinateText->move(left - HandleSize, top - HandleSize - CoordinateText->height());
    if (LiveMove && m_control)
        m_control->setGeometry(Geometry);
    else
        FrameBevel->setGeometry(Geometry);
}

void THandle::Finish(Square square, QMouseEvent *event)
{
    if (!Dragging)
        return;
    Dragging = false;
    // The geometry is applied before the callback runs, so a handler sees the final rectangle.
    Apply();
    if (const MouseEvent &handler = this->*UpEvents[square])
        handler(*this, event->button(), event->position().toPoint());
}

bool THandle::eventFilter(QObject *watched, QEvent *event)
{
    const auto it = std::find(m_squares.begin(), m_squares.end(), watched);
    if (it == m_squares.end())
        return QWidget::eventFilter(watched, event);
    // The position in m_squares equals the enum value, because the constructor filled the array in
    // that order.
    const Square square = Square(it - m_squares.begin());
    // The event is a mouse event only for the mouse types: it is cast once its type is known.
    auto mouse = [event] { return static_cast<QMouseEvent *>(event); };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (IsSquareActive(square))
            Press(square, mouse());
        // The event is swallowed for grey squares too, so it does not travel on to the widget
        // behind the set.
        return true;
    case QEvent::MouseMove:
        if (IsSquareActive(square))
            Drag(square, mouse()->position().toPoint());
        return true;
    case QEvent::MouseButtonRelease:
        if (IsSquareActive(square))
            Finish(square, mouse());
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

#include "moc_THandle.cpp"
