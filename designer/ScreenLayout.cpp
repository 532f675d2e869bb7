/*
 * Divides the designer's screen into panels separated by bars, and keeps the containers lying in
 * the panels. Panels and bars link to one another: a panel knows the bar on each of its sides, and
 * a bar lists the panels before it (above or left) and after it (below or right), so both
 * directions have to change together. Edits work in pixels and then record percentages of Size,
 * from which a resize or a restored layout computes the pixels again. Most edits act on
 * CurrentPanel, which PressPanel selects. Merged panels and bars move to recycled lists instead of
 * being destroyed.
 */
#include "designer/ScreenLayout.h"

#include "designer/DesignObjects.h"
#include "designer/DesignerKeys.h"

#include <algorithm>
#include <cmath>

namespace {

// Nearest whole number, a half going to the even neighbour (the default rounding mode). A stored percentage far
// outside the screen is held to a range in which a rectangle's sums cannot overflow.
int RoundPixels(double v)
{
    // That is 16,777,216, so adding a few such values stays far below the limit of an int.
    constexpr double Limit = 1 << 24;
    return int(std::nearbyint(std::clamp(v, -Limit, Limit)));
}

double Percent(int pixels, int whole)
{
    // 200 of 800 pixels give 25. An empty screen gives 0 for everything, so Size has to be set
    // before percentages are recorded.
    return whole > 0 ? double(pixels) / double(whole) * 100.0 : 0.0;
}

void Replace(QList<SplitPanelInfo *> &list, SplitPanelInfo *from, SplitPanelInfo *to)
{
    // The new panel takes the old one's place in the list; nothing happens when the old one is not
    // there.
    const qsizetype i = list.indexOf(from);
    if (i >= 0)
        list[i] = to;
}

// Enters a panel in one of a bar's two lists, once at most; a null bar stands for the screen's
// edge and is passed over. A panel belongs in the After list of its top and left bars and in the
// Before list of its bottom and right bars.
void AppendTo(TDesignerLabel *bar, bool after, SplitPanelInfo *panel)
{
    if (!bar)
        return;
    QList<SplitPanelInfo *> &list = after ? bar->After : bar->Before;
    if (!list.contains(panel))
        list.append(panel);
}

void RemoveFrom(TDesignerLabel *bar, bool after, SplitPanelInfo *panel)
{
    // The bar's list forgets the panel, but the panel's own pointer to the bar is left as it was.
    if (bar)
        (after ? bar->After : bar->Before).removeAll(panel);
}

} // namespace

ScreenLayout::ScreenLayout() = default;
ScreenLayout::~ScreenLayout() = default;

// Panels and bars both hold pixel bounds and the same four percentages.
template<typename T>
void RecordInto(T &item, QSize size)
{
    // All four values relate to the whole screen, not to a panel that was split.
    item.PTop = Percent(item.Bounds.top(), size.height());
    item.PLeft = Percent(item.Bounds.left(), size.width());
    item.PHeight = Percent(item.Bounds.height(), size.height());
    item.PWidth = Percent(item.Bounds.width(), size.width());
}

void ScreenLayout::RecordPercentages(SplitPanelInfo &panel) const
{
    RecordInto(panel, Size);
}

void ScreenLayout::RecordPercentages(TDesignerLabel &bar) const
{
    RecordInto(bar, Size);
}

SplitPanelInfo &ScreenLayout::CreateRootPanel()
{
    // The first panel covers the whole screen and has no bars, so its four bar pointers are not
    // set here.
    auto panel = std::make_unique<SplitPanelInfo>();
    panel->Bounds = QRect(QPoint(0, 0), Size);
    panel->SplitId = GenerateTimeKey();
    RecordPercentages(*panel);
    // The raw pointers are taken before the move empties the local owner; the panel itself does
    // not change its address.
    SplitterPanel = CurrentPanel = panel.get();
    Panels.push_back(std::move(panel));
    return *CurrentPanel;
}

TDesignerLabel &ScreenLayout::NewBar(bool horizontal, const QRect &bounds)
{
    const qint32 id = GenerateTimeKey();
    // The name is "s" followed by the id, which is what FindBar searches for.
    auto bar = std::make_unique<TDesignerLabel>(QStringLiteral("s%1").arg(id));
    bar->Tag = 0;   // part of the layout, not a selectable design object
    bar->LabelId = id;
    bar->Horizontal = horizontal;
    bar->Bounds = bounds;
    RecordPercentages(*bar);
    Bars.push_back(std::move(bar));
    // The reference outlives later growth of Bars, since the list moves the owning pointers and
    // not the bars.
    return *Bars.back();
}

SplitPanelInfo *ScreenLayout::PanelOf(const TDesignerFrame *frame) const
{
    // Recycled panels are not searched. The cast serves the lookup alone; the frame is not
    // changed.
    for (const auto &panel : Panels)
        if (panel->Frames.contains(const_cast<TDesignerFrame *>(frame)))
            return panel.get();
    return nullptr;
}

TDesignerLabel *ScreenLayout::FindBar(qint32 id) const
{
    const QString name = QStringLiteral("s%1").arg(id);
    for (const auto &bar : Bars)
        if (bar->Name == name)
            return bar.get();
    return nullptr;
}

// ---- Containers in a panel

void ScreenLayout::LayoutFrames(SplitPanelInfo &panel)
{
    // Brings order numbers, tab sheets and the active page into line with Frames, and is needed
    // after that list changes. Order numbers start at 1, whereas ActivePage is an index into
    // Frames starting at 0.
    for (qsizetype i = 0; i < panel.Frames.size(); ++i)
        panel.Frames[i]->SPLITORDER = qint32(i + 1);
    if (!panel.Tabbed()) {
        // One container sits directly in the panel; a tab control left over loses its sheet.
        panel.TabSheets.clear();
        // Without tabs there is no active page, which -1 stands for.
        panel.ActivePage = -1;
        return;
    }
    for (qsizetype i = 0; i < panel.Frames.size(); ++i) {
        TDesignerFrame *frame = panel.Frames[i];
        // When a second container joins a single one, neither has a sheet yet; both get one here
        // and the later ends up active.
        if (!panel.TabSheets.contains(frame)) {
            panel.TabSheets.append(frame);   // a new sheet becomes the active page
            panel.ActivePage = int(i);
        }
    }
    if (panel.ActivePage < 0 || panel.ActivePage >= panel.Frames.size())
        panel.ActivePage = 0;
}

void ScreenLayout::AddFrame(TDesignerFrame *frame)
{
    // Only the current panel is checked for the frame. One lying in another panel has to be taken
    // out there first, as MoveFrameToPanel does.
    if (!CurrentPanel || !frame || CurrentPanel->Frames.contains(frame))
        return;
    CurrentPanel->Frames.append(frame);
    frame->SPLITID = CurrentPanel->SplitId;
    frame->Visible = ShowContainers;
    // A frame that was removed earlier is in use again and must not stay in the recycled list.
    RecycledFrames.removeAll(frame);
    LayoutFrames(*CurrentPanel);
}

void ScreenLayout::RemoveFrame(TDesignerFrame *frame, bool keep)
{
    if (!CurrentPanel)
        return;
    SplitPanelInfo &panel = *CurrentPanel;
    const qsizetype at = panel.Frames.indexOf(frame);
    if (at < 0)
        return;
    // Remembered as a pointer, because removing an earlier frame shifts the indexes. With A, B, C
    // and C active at 2, removing A makes C's page 1.
    const TDesignerFrame *active = panel.ActivePage >= 0 ? panel.Frames[panel.ActivePage] : nullptr;
    panel.TabSheets.removeAll(frame);
    panel.Frames.removeAt(at);
    // With keep set the frame goes into no list, and the caller has to place it again.
    if (!keep)
        RecycledFrames.append(frame);
    // The active page stays where it was unless it was the removed one, which gives way to its place.
    panel.ActivePage = active && active != frame ? int(panel.Frames.indexOf(active)) : -1;
    LayoutFrames(panel);
    // LayoutFrames has just fallen back to page 0, so this comes after it. Removing the active B
    // from A, B, C selects C at 1; removing an active C selects B, also at 1.
    if (panel.Tabbed() && (!active || active == frame))
        panel.ActivePage = int(std::min<qsizetype>(at, panel.Frames.size() - 1));
}

bool ScreenLayout::MoveFrame(TDesignerFrame *frame, int step)
{
    if (!CurrentPanel)
        return false;
    SplitPanelInfo &panel = *CurrentPanel;
    const qsizetype at = panel.Frames.indexOf(frame);
    // The frame changes places with the one step positions away, and those between stay. A move
    // past either end is refused without a change.
    const qsizetype to = at + step;
    if (at < 0 || to < 0 || to >= panel.Frames.size())
        return false;
    panel.Frames.swapItemsAt(at, to);
    // The same container stays active, so the page number follows whichever of the two was shown.
    if (panel.ActivePage == at)
        panel.ActivePage = int(to);
    else if (panel.ActivePage == to)
        panel.ActivePage = int(at);
    panel.Frames[at]->SPLITORDER = qint32(at + 1);
    panel.Frames[to]->SPLITORDER = qint32(to + 1);
    return true;
}

bool ScreenLayout::MoveFrameToPanel(TDesignerFrame *frame, SplitPanelInfo *target)
{
    SplitPanelInfo *source = PanelOf(frame);
    if (!source || !target || target == source)
        return false;
    // RemoveFrame and AddFrame work on the current panel, hence the two switches. Afterwards the
    // target remains current.
    CurrentPanel = source;
    RemoveFrame(frame, true);
    CurrentPanel = target;
    AddFrame(frame);
    if (target->Tabbed())
        target->ActivePage = int(target->Frames.indexOf(frame));
    return true;
}

void ScreenLayout::PressPanel(SplitPanelInfo *panel, QPoint point)
{
    // The point counts from the panel's own top left corner, as the splits add it to the panel's
    // bounds.
    CurrentPanel = panel;
    SplitPoint = point;
}

void ScreenLayout::ShowFrames()
{
    // The flag is kept as well, because AddFrame gives it to containers placed later.
    ShowContainers = true;
    for (const auto &panel : Panels)
        for (TDesignerFrame *frame : panel->Frames)
            frame->Visible = true;
}

void ScreenLayout::HideFrames()
{
    ShowContainers = false;
    for (const auto &panel : Panels)
        for (TDesignerFrame *frame : panel->Frames)
            frame->Visible = false;
}

// ---- Splits and merges

SplitPanelInfo *ScreenLayout::SplitHorizontal()
{
    if (!CurrentPanel)
        return nullptr;
    SplitPanelInfo &p = *CurrentPanel;
    // The upper part stays in the current panel with all its containers, and the lower part
    // becomes a new, empty one. Height 300 split at 100 with a bar of 5 leaves 100 above and 195
    // below.
    const int y = SplitPoint.y();
    const int t = BarThickness;
    if (y < 1 || p.Bounds.height() - y - t < 1)
        return nullptr;   // no room for a panel on each side

    auto made = std::make_unique<SplitPanelInfo>();
    SplitPanelInfo &n = *made;
    // Worked out while the old panel still has its full height, so it has to come before the
    // setHeight below.
    n.Bounds = QRect(p.Bounds.left(), p.Bounds.top() + y + t, p.Bounds.width(), p.Bounds.height() - y - t);
    n.SplitId = GenerateTimeKey();
    p.Bounds.setHeight(y);
    RecordPercentages(p);
    RecordPercentages(n);

    // The left and right bars now border both halves, so the new panel is added beside the old
    // one.
    n.LeftBar = p.LeftBar;
    AppendTo(n.LeftBar, true, &n);
    n.RightBar = p.RightBar;
    AppendTo(n.RightBar, false, &n);
    // The old bottom edge belongs to the new panel alone, so it takes the old one's place in that
    // bar's list. This has to be done before the old panel's BottomBar is overwritten below.
    n.BottomBar = p.BottomBar;
    if (n.BottomBar)
        Replace(n.BottomBar->Before, &p, &n);

    TDesignerLabel &bar = NewBar(true, QRect(p.Bounds.left(), p.Bounds.top() + y, p.Bounds.width(), t));
    bar.Before = {&p};
    bar.After = {&n};
    p.BottomBar = &bar;
    n.TopBar = &bar;
    // Moves the ownership only; n still refers to the same panel.
    Panels.push_back(std::move(made));
    return &n;
}

SplitPanelInfo *ScreenLayout::SplitVertical()
{
    if (!CurrentPanel)
        return nullptr;
    SplitPanelInfo &p = *CurrentPanel;
    // Works as SplitHorizontal does, with the axes exchanged: the left part stays current and the
    // right part is new. Width 400 split at 150 with a bar of 4 leaves 150 and 246.
    const int x = SplitPoint.x();
    const int t = BarThickness;
    if (x < 1 || p.Bounds.width() - x - t < 1)
        return nullptr;

    auto made = std::make_unique<SplitPanelInfo>();
    SplitPanelInfo &n = *made;
    n.Bounds = QRect(p.Bounds.left() + x + t, p.Bounds.top(), p.Bounds.width() - x - t, p.Bounds.height());
    n.SplitId = GenerateTimeKey();
    p.Bounds.setWidth(x);
    RecordPercentages(p);
    RecordPercentages(n);

    // Here the top and bottom bars run along both halves, while the right one passes to the new
    // panel.
    n.TopBar = p.TopBar;
    AppendTo(n.TopBar, true, &n);
    n.BottomBar = p.BottomBar;
    AppendTo(n.BottomBar, false, &n);
    n.RightBar = p.RightBar;
    if (n.RightBar)
        Replace(n.RightBar->Before, &p, &n);

    // The panel already has its new width, but its left edge is unchanged, so the bar starts x
    // pixels from there.
    TDesignerLabel &bar = NewBar(false, QRect(p.Bounds.left() + x, p.Bounds.top(), t, p.Bounds.height()));
    bar.Before = {&p};
    bar.After = {&n};
    p.RightBar = &bar;
    n.LeftBar = &bar;
    Panels.push_back(std::move(made));
    return &n;
}

bool ScreenLayout::Merge(MergeSide side)
{
    if (!CurrentPanel)
        return false;
    SplitPanelInfo &p = *CurrentPanel;
    // A copy, since the panel's own bounds are changed further down while the old ones are still
    // needed.
    const QRect pb = p.Bounds;
    const int t = BarThickness;

    // The neighbour lies directly on that side with the same extent along the shared edge.
    SplitPanelInfo *n = nullptr;
    for (const auto &candidate : Panels) {
        const QRect nb = candidate->Bounds;
        if (candidate.get() == &p)
            continue;
        bool fits = false;
        switch (side) {
        case MergeSide::Bottom:
            // A panel at top 0 with height 100 and a bar of 5 needs a neighbour whose top is
            // exactly 105.
            fits = nb.left() == pb.left() && nb.width() == pb.width() && nb.top() == pb.top() + pb.height() + t;
            break;
        case MergeSide::Top:
            fits = nb.left() == pb.left() && nb.width() == pb.width() && nb.top() == pb.top() - nb.height() - t;
            break;
        case MergeSide::Right:
            fits = nb.top() == pb.top() && nb.height() == pb.height() && nb.left() == pb.left() + pb.width() + t;
            break;
        case MergeSide::Left:
            fits = nb.top() == pb.top() && nb.height() == pb.height() && nb.left() == pb.left() - nb.width() - t;
            break;
        }
        if (fits) {
            n = candidate.get();
            break;
        }
    }
    if (!n)
        return false;

    // The bar between them, and whether it borders other panels on the neighbour's side.
    TDesignerLabel *shared = nullptr;
    bool sharedElsewhere = false;
    switch (side) {
    case MergeSide::Bottom:
        shared = p.BottomBar;
        sharedElsewhere = shared && shared->After.size() > 1;
        break;
    case MergeSide::Top:
        shared = p.TopBar;
        sharedElsewhere = shared && shared->Before.size() > 1;
        break;
    case MergeSide::Right:
        shared = p.RightBar;
        sharedElsewhere = shared && shared->After.size() > 1;
        break;
    case MergeSide::Left:
        shared = p.LeftBar;
        sharedElsewhere = shared && shared->Before.size() > 1;
        break;
    }
    // The merge takes away the whole bar, so one that still borders further panels has to stay,
    // and the merge is refused before anything was changed.
    if (sharedElsewhere)
        return false;

    switch (side) {
    case MergeSide::Bottom:
        // The gap left by the bar is taken in too: 100 + 195 + 5 gives back 300.
        p.Bounds.setHeight(pb.height() + n->Bounds.height() + t);
        // The far bar becomes the panel's own, and its list has to name the panel in place of the
        // neighbour.
        p.BottomBar = n->BottomBar;
        if (p.BottomBar)
            Replace(p.BottomBar->Before, n, &p);
        // The neighbour disappears, so its cross bars must not list it any longer; a later bar
        // drag would resize it otherwise.
        RemoveFrom(n->LeftBar, true, n);
        RemoveFrom(n->RightBar, false, n);
        break;
    case MergeSide::Top:
        // Setting the top of a QRect keeps its bottom, so the panel grows upwards over the bar and
        // the neighbour.
        p.Bounds.setTop(n->Bounds.top());
        p.TopBar = n->TopBar;
        if (p.TopBar)
            Replace(p.TopBar->After, n, &p);
        RemoveFrom(n->LeftBar, true, n);
        RemoveFrom(n->RightBar, false, n);
        break;
    case MergeSide::Right:
        p.Bounds.setWidth(pb.width() + n->Bounds.width() + t);
        p.RightBar = n->RightBar;
        if (p.RightBar)
            Replace(p.RightBar->Before, n, &p);
        RemoveFrom(n->TopBar, true, n);
        RemoveFrom(n->BottomBar, false, n);
        break;
    case MergeSide::Left:
        // As with the top, the right edge stays in place.
        p.Bounds.setLeft(n->Bounds.left());
        p.LeftBar = n->LeftBar;
        if (p.LeftBar)
            Replace(p.LeftBar->After, n, &p);
        RemoveFrom(n->TopBar, true, n);
        RemoveFrom(n->BottomBar, false, n);
        break;
    }
    // By now the panel points to the far bar instead, so nothing of it refers to the recycled one.
    // A null bar is simply not found.
    RecycleBar(shared);

    // The neighbour's containers follow, those on tab sheets with their sheets.
    const bool moved = !n->Frames.isEmpty();
    // A container from a neighbour without tabs brings no sheet; LayoutFrames then makes one,
    // which becomes the active page.
    for (TDesignerFrame *frame : n->Frames) {
        frame->SPLITID = p.SplitId;
        if (n->TabSheets.contains(frame))
            p.TabSheets.append(frame);
        p.Frames.append(frame);
        frame->SPLITORDER = qint32(p.Frames.size());
    }
    // The recycled panel must not go on listing containers that now lie elsewhere.
    n->Frames.clear();
    n->TabSheets.clear();
    RecyclePanel(n);
    RecordPercentages(p);
    // With nothing moved in, the active page and the sheets are left untouched.
    if (moved)
        LayoutFrames(p);
    return true;
}

void ScreenLayout::RecyclePanel(SplitPanelInfo *panel)
{
    auto it = std::find_if(Panels.begin(), Panels.end(), [&](const auto &p) { return p.get() == panel; });
    if (it == Panels.end())
        return;
    // The current panel has to be one of those in use, so the selection is dropped with it.
    if (CurrentPanel == panel)
        CurrentPanel = nullptr;
    // The panel lives on in the recycled list, so Merge may still hold its pointer. An unknown
    // panel changes nothing.
    RecycledPanels.push_back(std::move(*it));
    Panels.erase(it);
}

void ScreenLayout::RecycleBar(TDesignerLabel *bar)
{
    auto it = std::find_if(Bars.begin(), Bars.end(), [&](const auto &b) { return b.get() == bar; });
    if (it == Bars.end())
        return;
    // Only the bar's own lists are emptied. Panels that point to the bar have to be given another
    // one by the caller.
    bar->Before.clear();
    bar->After.clear();
    RecycledBars.push_back(std::move(*it));
    Bars.erase(it);
}

// ---- Bar drags

void ScreenLayout::BeginBarDrag(TDesignerLabel *bar)
{
    if (!bar)
        return;
    const auto extent = [&](const SplitPanelInfo *p) {
        return bar->Horizontal ? p->Bounds.height() : p->Bounds.width();
    };
    // No neighbour may become smaller than 5 pixels; a side without panels gives no room.
    const auto room = [&](const QList<SplitPanelInfo *> &panels) {
        if (panels.isEmpty())
            return 0;
        // The smallest panel on a side limits the movement for all: heights of 40 and 90 leave 35
        // pixels. A panel already below 5 gives 0, not a negative range.
        int smallest = extent(panels.first());
        for (const SplitPanelInfo *p : panels)
            smallest = std::min(smallest, extent(p));
        return std::max(0, smallest - 5);
    };
    m_dragBar = bar;
    m_dragMaxBack = room(bar->Before);
    m_dragMaxForward = room(bar->After);
    // The drag is measured from this starting edge, which EndBarDrag also needs to find the cross
    // bars that touched it.
    m_dragStart = bar->Horizontal ? bar->Bounds.top() : bar->Bounds.left();
    m_dragOffset = 0;
}

void ScreenLayout::MoveBarDrag(int mousePosition)
{
    if (!m_dragBar)
        return;
    TDesignerLabel &bar = *m_dragBar;
    const int at = bar.Horizontal ? bar.Bounds.top() : bar.Bounds.left();
    // The mouse position counts from the bar's present edge, so the way already covered is added.
    // Started at 100, now at 110 and the mouse at 5 gives an offset of 15. Both limits are zero or
    // more, so the range is never reversed.
    m_dragOffset = std::clamp(mousePosition + at - m_dragStart, -m_dragMaxBack, m_dragMaxForward);
    // Just the bar moves during the drag; the panels follow in EndBarDrag.
    if (bar.Horizontal)
        bar.Bounds.moveTop(m_dragStart + m_dragOffset);
    else
        bar.Bounds.moveLeft(m_dragStart + m_dragOffset);
}

void ScreenLayout::EndBarDrag()
{
    if (!m_dragBar)
        return;
    TDesignerLabel &bar = *m_dragBar;
    // Cleared at once, so a second call without a new BeginBarDrag does nothing.
    m_dragBar = nullptr;
    const bool h = bar.Horizontal;
    const int start = m_dragStart;
    const int offset = (h ? bar.Bounds.top() : bar.Bounds.left()) - start;
    RecordPercentages(bar);
    // Past this point the offset is not zero, which the adjustment of the cross bars below relies
    // on.
    if (offset == 0)
        return;

    for (SplitPanelInfo *p : bar.Before) {
        if (h)
            p->Bounds.setHeight(p->Bounds.height() + offset);
        else
            p->Bounds.setWidth(p->Bounds.width() + offset);
        RecordPercentages(*p);
        // Cross bars that ended at the old edge follow it.
        for (TDesignerLabel *side : h ? QList{p->LeftBar, p->RightBar} : QList{p->TopBar, p->BottomBar}) {
            if (!side)
                continue;
            // Two neighbouring panels can share a cross bar, which then comes up twice. After the
            // first change it no longer ends at the old edge, so it is not stretched again. A bar
            // running on past the edge does not match either.
            if (h && side->Bounds.top() + side->Bounds.height() == start)
                side->Bounds.setHeight(side->Bounds.height() + offset);
            else if (!h && side->Bounds.left() + side->Bounds.width() == start)
                side->Bounds.setWidth(side->Bounds.width() + offset);
            else
                continue;
            RecordPercentages(*side);
        }
    }
    // The edge at which the panels after the bar began before the drag. An offset of +20 takes 20
    // pixels from them, as those before gained 20.
    const int after = start + BarThickness;
    for (SplitPanelInfo *p : bar.After) {
        if (h)
            p->Bounds.setTop(p->Bounds.top() + offset);   // moves the top edge, keeping the bottom
        else
            p->Bounds.setLeft(p->Bounds.left() + offset);
        RecordPercentages(*p);
        for (TDesignerLabel *side : h ? QList{p->LeftBar, p->RightBar} : QList{p->TopBar, p->BottomBar}) {
            if (!side)
                continue;
            // A cross bar beginning at the old edge moves its start and keeps its end; as above,
            // the changed start stops a second adjustment.
            if (h && side->Bounds.top() == after)
                side->Bounds.setTop(side->Bounds.top() + offset);
            else if (!h && side->Bounds.left() == after)
                side->Bounds.setLeft(side->Bounds.left() + offset);
            else
                continue;
            RecordPercentages(*side);
        }
    }
}

// ---- Pixels from percentages

QRect ScreenLayout::PixelsOf(double pTop, double pLeft, double pHeight, double pWidth) const
{
    const double h = Size.height();
    const double w = Size.width();
    // The parameters come as top, left, height, width, but QRect takes left, top, width, height.
    // 25 percent of 801 pixels is 200.25 and becomes 200; a negative size becomes 0.
    return QRect(RoundPixels(w * pLeft / 100), RoundPixels(h * pTop / 100), std::max(0, RoundPixels(w * pWidth / 100)),
                 std::max(0, RoundPixels(h * pHeight / 100)));
}

void ScreenLayout::LayoutPanels()
{
    // The percentages are read and not written back, so the rounding of one size does not add up
    // over several resizes.
    for (const auto &panel : Panels)
        panel->Bounds = PixelsOf(panel->PTop, panel->PLeft, panel->PHeight, panel->PWidth);
    for (const auto &bar : Bars)
        bar->Bounds = PixelsOf(bar->PTop, bar->PLeft, bar->PHeight, bar->PWidth);
    // Bars scale with the screen, and splits, merges and drags calculate with BarThickness, so it
    // is taken from the last bar's new pixels. Without bars it keeps its value.
    if (!Bars.empty()) {
        const TDesignerLabel &last = *Bars.back();
        BarThickness = last.Horizontal ? last.Bounds.height() : last.Bounds.width();
    }
}

void ScreenLayout::Resize(QSize size)
{
    // The new size has to be in place first, as the pixels are computed from it.
    Size = size;
    LayoutPanels();
}

// ---- Restoring a stored layout

TDesignerLabel &ScreenLayout::RestoreBar(qint32 id, bool horizontal, double pTop, double pLeft, double pHeight,
                                         double pWidth)
{
    auto bar = std::make_unique<TDesignerLabel>(QStringLiteral("s%1").arg(id));
    bar->Tag = 0;
    // The stored id is used again, and with it the name, so that RestorePanel can find the bar.
    // Bars therefore have to be restored before the panels that refer to them.
    bar->LabelId = id;
    bar->Horizontal = horizontal;
    bar->PTop = pTop;
    bar->PLeft = pLeft;
    bar->PHeight = pHeight;
    bar->PWidth = pWidth;
    // Uses the present Size, which should be set before restoring; LayoutPanels computes the
    // pixels again for another one.
    bar->Bounds = PixelsOf(pTop, pLeft, pHeight, pWidth);
    Bars.push_back(std::move(bar));
    return *Bars.back();
}

SplitPanelInfo &ScreenLayout::RestorePanel(qint32 id, qint32 topBarId, qint32 bottomBarId, qint32 rightBarId,
                                           qint32 leftBarId, double pTop, double pLeft, double pHeight,
                                           double pWidth)
{
    auto made = std::make_unique<SplitPanelInfo>();
    SplitPanelInfo &panel = *made;
    panel.SplitId = id;
    // The stored percentages are kept as they are; recording them anew from rounded pixels would
    // change them slightly.
    panel.PTop = pTop;
    panel.PLeft = pLeft;
    panel.PHeight = pHeight;
    panel.PWidth = pWidth;
    panel.Bounds = PixelsOf(pTop, pLeft, pHeight, pWidth);
    // A bar id that names no bar gives no bar on that side.
    const auto bar = [&](qint32 barId) { return barId != 0 ? FindBar(barId) : nullptr; };
    // The bars come without their panel lists, which are filled here from the panels' side, one
    // entry per bar found.
    panel.TopBar = bar(topBarId);
    AppendTo(panel.TopBar, true, &panel);
    panel.LeftBar = bar(leftBarId);
    AppendTo(panel.LeftBar, true, &panel);
    panel.BottomBar = bar(bottomBarId);
    AppendTo(panel.BottomBar, false, &panel);
    panel.RightBar = bar(rightBarId);
    AppendTo(panel.RightBar, false, &panel);
    Panels.push_back(std::move(made));
    // After several calls, the panel restored last is the current one.
    CurrentPanel = &panel;
    return panel;
}
