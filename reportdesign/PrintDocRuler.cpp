/*
 * Converts paragraph indents in points to marker positions in pixels and back, and lets the mouse
 * move the markers. The static functions do the arithmetic; painting and hit testing both go
 * through MarkerX, so they agree on where a marker is. During a drag only m_dragX changes, and
 * m_indents is worked out anew by Released when the button goes up.
 */
#include "reportdesign/PrintDocRuler.h"

#include "platform/ui/Guard.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {
int Round(double v)
{
    return int(std::lround(v));
}
} // namespace

PrintDocRuler::PrintDocRuler(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Ruler"));
    setFixedHeight(22);
}

// 72 points are 96 pixels, hence 4/3. The 2 puts the centre of the 8-pixel marker at 6 for an
// indent of 0: 36 points give 48 + 2 = 50.
int PrintDocRuler::FirstMarkerX(const RulerIndents &indents)
{
    return Round(indents.First * 4.0 / 3.0) + 2;
}

int PrintDocRuler::LeftMarkerX(const RulerIndents &indents)
{
    return Round((indents.Left + indents.First) * 4.0 / 3.0) + 2;
}

// Measured back from the right edge: on a 600-pixel ruler an indent of 36 gives 600 - 56 - 6 =
// 538.
int PrintDocRuler::RightMarkerX(const RulerIndents &indents, int rulerWidth)
{
    return rulerWidth - Round((indents.Right + 6) * 4.0 / 3.0) - 6;
}

// Undoes the position functions when d is 4, half a marker: x = 50 gives (50 + 4 - 6) * 3 / 4 = 36
// points. Rounding to a pixel shifts a value by at most 0.375 points, so whole points survive the
// way there and back.
RulerIndents PrintDocRuler::Released(Marker marker, int x, int d, const RulerIndents &before, int rulerWidth)
{
    RulerIndents after = before;
    switch (marker) {
    case FirstMarker:
        // The new first indent is needed before the left one. With First 36 and Left 0, a release
        // at x = 98 gives First 72 and Left 36 - 72 = -36, a hanging indent.
        after.First = Round((x + d - 6) * 3.0 / 4.0);
        // The left marker stays where it is on the ruler: its indent is relative to the first line's.
        after.Left = Round((LeftMarkerX(before) + d - 6) * 3.0 / 4.0) - after.First;
        break;
    case LeftMarker:
        after.Left = Round((x + d - 6) * 3.0 / 4.0) - before.First;
        break;
    case RightMarker:
        after.Right = Round((rulerWidth + d - x - 2) * 3.0 / 4.0) - 12;
        break;
    case NoMarker:
        break;
    }
    return after;
}

void PrintDocRuler::SetIndents(const RulerIndents &indents)
{
    m_indents = indents;
    update();
}

int PrintDocRuler::MarkerX(Marker marker) const
{
    // A dragged marker follows the mouse, while the others still stand at their stored indents.
    if (m_dragged == marker)
        return m_dragX;
    switch (marker) {
    case FirstMarker:
        return FirstMarkerX(m_indents);
    case LeftMarker:
        return LeftMarkerX(m_indents);
    case RightMarker:
        return RightMarkerX(m_indents, width());
    case NoMarker:
        break;
    }
    return -1;
}

void PrintDocRuler::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    p.setPen(palette().text().color());
    for (int i = 1; i <= Ticks; ++i) {
        // Ticks start from the marker centre at indent 0, so the first one, at 54, lies under a
        // marker at 36 points.
        const int x = 6 + i * TickSpacing;
        if (x >= width())
            break;
        p.drawLine(x, height() - 5, x, height() - 1);
    }
    const auto marker = [&](int x, bool top) {
        const int y = top ? 0 : height() / 2;
        p.fillRect(QRect(x, y, MarkerWidth, height() / 2 - 1), palette().highlight());
    };
    marker(MarkerX(FirstMarker), true);
    marker(MarkerX(LeftMarker), false);
    marker(MarkerX(RightMarker), false);
}

void PrintDocRuler::mousePressEvent(QMouseEvent *event)
{
    RunGuarded([&] {
        const QPoint at = event->position().toPoint();
        const bool top = at.y() < height() / 2;
        for (Marker m : {FirstMarker, LeftMarker, RightMarker}) {
            // The first-line marker is taken in the upper half only, the other two in the lower;
            // where those overlap, the left one wins.
            if ((m == FirstMarker) != top)
                continue;
            const int x = MarkerX(m);
            if (at.x() >= x && at.x() < x + MarkerWidth) {
                // The marker is centred on the mouse while it is dragged.
                m_d = MarkerWidth / 2;
                m_dragX = at.x() - m_d;
                m_dragged = m;
                update();
                return;
            }
        }
    });
}

void PrintDocRuler::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragged == NoMarker)
        return;
    m_dragX = int(event->position().x()) - m_d;
    update();
}

void PrintDocRuler::mouseReleaseEvent(QMouseEvent *event)
{
    RunGuarded([&] {
        if (m_dragged == NoMarker)
            return;
        const Marker marker = m_dragged;
        m_dragX = int(event->position().x()) - m_d;
        // The drag ends before the callback runs, so MarkerX already answers from the new indents
        // there and an exception leaves no marker dragged.
        m_dragged = NoMarker;
        m_indents = Released(marker, m_dragX, m_d, m_indents, width());
        update();
        if (IndentsChanged)
            IndentsChanged(m_indents);
    });
}
