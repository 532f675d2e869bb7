/*
 * Shows a ScreenLayout as widgets. The layout holds the panels, bars, frames and their bounds; an
 * operation here changes the layout first and then calls Sync, which makes missing widgets, gives
 * them their parents and bounds, and moves what has left the layout into a recycle panel. Widgets
 * are remembered in maps keyed by the layout's own pointers, so repeated calls of Sync reuse them.
 * Mouse input comes in through one event filter, which opens the split menu, drags bars and
 * carries a frame from its tab to another panel.
 */
#include "designer/ui/TEdocSplitter.h"

#include "designer/DesignObjects.h"
#include "foundation/uSkin.h"

#include <QFrame>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

void Fill(QWidget *w, const QColor &colour)
{
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, colour);
    w->setPalette(palette);
    // A plain child widget does not paint its palette's background by itself; without this the
    // colour would not show.
    w->setAutoFillBackground(true);
}

template<typename Key, typename Value>
Key KeyOf(const std::map<Key, Value> &map, const QObject *value)
{
    // Searches by value, from a widget back to the layout object it shows. Null means that the
    // widget is not in this map, which eventFilter uses to tell panels from bars.
    for (const auto &[key, v] : map)
        if (v == value)
            return key;
    return nullptr;
}

} // namespace

TEdocSplitter::TEdocSplitter(ScreenLayout &layout, QWidget *owner)
    : QWidget(owner)
    , Layout(layout)
{
    setObjectName(QStringLiteral("TEdocSplitter"));
    if (owner)
        resize(owner->contentsRect().size());
    Layout.Size = size();
    Layout.BarThickness = 2;
    Layout.ShowContainers = true;

    pmSplit = new QMenu(this);
    pmSplit->setObjectName(QStringLiteral("pmSplit"));
    // The operation is captured by value because the parameter is gone by the time the action is
    // triggered.
    const auto item = [&](const char *name, const QString &caption, std::function<void()> operation) {
        QAction *action = pmSplit->addAction(caption);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, [this, operation] { RunMenu(operation); });
    };
    // The operations name no panel. They rely on what the layout was told by PressPanel, which
    // eventFilter calls before it opens this menu.
    item("miSplitVertical", QStringLiteral("Split Vertical"), [this] { Layout.SplitVertical(); });
    item("miSplitHorizontal", QStringLiteral("Split Horizontal"), [this] { Layout.SplitHorizontal(); });
    pmSplit->addSeparator();
    item("miMergeRight", QStringLiteral("Merge With Right"), [this] { Layout.Merge(MergeSide::Right); });
    item("miMergeLeft", QStringLiteral("Merge With Left"), [this] { Layout.Merge(MergeSide::Left); });
    item("miMergeTop", QStringLiteral("Merge With Top"), [this] { Layout.Merge(MergeSide::Top); });
    item("miMergeBottom", QStringLiteral("Merge With Bottom"), [this] { Layout.Merge(MergeSide::Bottom); });
}

void TEdocSplitter::RunMenu(const std::function<void()> &operation)
{
    operation();
    Sync();
}

// ---- The layout's operations, shown

void TEdocSplitter::CreateRootPanel()
{
    // The layout cannot see the widget, so it is given the current size before it works out any
    // bounds.
    Layout.Size = size();
    Layout.CreateRootPanel();
    Sync();
}

void TEdocSplitter::AddFrame(TDesignerFrame *frame)
{
    Layout.AddFrame(frame);
    Sync();
}

void TEdocSplitter::RemoveFrame(TDesignerFrame *frame, bool keep)
{
    Layout.RemoveFrame(frame, keep);
    Sync();
}

void TEdocSplitter::MoveFrame(TDesignerFrame *frame, int step)
{
    Layout.MoveFrame(frame, step);
    Sync();
}

void TEdocSplitter::ShowFrames()
{
    Layout.ShowFrames();
    Sync();
}

void TEdocSplitter::HideFrames()
{
    Layout.HideFrames();
    Sync();
}

void TEdocSplitter::LayoutPanels()
{
    Layout.LayoutPanels();
    Sync();
}

void TEdocSplitter::RestoreBar(qint32 id, bool horizontal, double pTop, double pLeft, double pHeight, double pWidth)
{
    Layout.Size = size();
    Layout.RestoreBar(id, horizontal, pTop, pLeft, pHeight, pWidth);
    Sync();
}

void TEdocSplitter::RestorePanel(qint32 id, qint32 topBarId, qint32 bottomBarId, qint32 rightBarId,
                                 qint32 leftBarId, double pTop, double pLeft, double pHeight, double pWidth)
{
    Layout.Size = size();
    Layout.RestorePanel(id, topBarId, bottomBarId, rightBarId, leftBarId, pTop, pLeft, pHeight, pWidth);
    Sync();
}

void TEdocSplitter::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Sync sets the geometry of child widgets only, so it does not bring on another resize of this
    // one.
    Layout.Resize(size());
    Sync();
}

// ---- Widgets

QWidget *TEdocSplitter::Recycle()
{
    // A panel supplied from outside takes precedence. Otherwise a hidden one is made on first need
    // and kept; being hidden, it keeps the widgets moved into it out of sight.
    if (RecyclePanel)
        return RecyclePanel;
    if (!m_ownRecycle) {
        m_ownRecycle = new QWidget(this);
        m_ownRecycle->setObjectName(QStringLiteral("RecyclePanel"));
        m_ownRecycle->hide();
    }
    return m_ownRecycle;
}

QWidget *TEdocSplitter::PanelWidget(const SplitPanelInfo *panel) const
{
    const auto it = m_panels.find(panel);
    return it == m_panels.end() ? nullptr : it->second;
}

QWidget *TEdocSplitter::BarWidget(const TDesignerLabel *bar) const
{
    const auto it = m_bars.find(bar);
    return it == m_bars.end() ? nullptr : it->second;
}

QTabWidget *TEdocSplitter::TabControl(const SplitPanelInfo *panel) const
{
    const auto it = m_tabs.find(panel);
    return it == m_tabs.end() ? nullptr : it->second;
}

QWidget *TEdocSplitter::ViewOf(TDesignerFrame *frame)
{
    // FrameView may supply the widget. Without that callback, or when it returns null, a plain
    // QFrame takes its place, and the result is remembered for the frame.
    QWidget *&view = m_views[frame];
    if (!view) {
        view = FrameView ? FrameView(*frame) : nullptr;
        if (!view) {
            view = new QFrame(this);
            view->setObjectName(frame->Name);
        }
    }
    return view;
}

QWidget *TEdocSplitter::EnsurePanelWidget(SplitPanelInfo *panel)
{
    // The lookup adds a null entry for a new panel, and the reference lets the new widget be
    // stored straight into it.
    QWidget *&w = m_panels[panel];
    if (!w) {
        w = new QWidget(this);
        w->setObjectName(QStringLiteral("SplitPanel%1").arg(panel->SplitId));
        Fill(w, VclTextToColor(QStringLiteral("clGrayText")));
        w->installEventFilter(this);
    }
    return w;
}

QWidget *TEdocSplitter::EnsureBarWidget(TDesignerLabel *bar)
{
    QWidget *&w = m_bars[bar];
    if (!w) {
        w = new QWidget(this);
        w->setObjectName(bar->Name);
        Fill(w, Qt::black);
        // A horizontal bar is dragged up and down, hence the vertical split cursor.
        w->setCursor(bar->Horizontal ? Qt::SplitVCursor : Qt::SplitHCursor);
        w->installEventFilter(this);
    }
    return w;
}

QTabWidget *TEdocSplitter::EnsureTabControl(SplitPanelInfo *panel, QWidget *panelWidget)
{
    QTabWidget *&tab = m_tabs[panel];
    if (!tab) {
        tab = new QTabWidget(panelWidget);
        tab->setObjectName(QStringLiteral("TabControl%1").arg(panel->SplitId));
        // The filter sits on the tab bar, as that is the widget that receives presses on the tabs.
        tab->tabBar()->installEventFilter(this);
        connect(tab, &QTabWidget::currentChanged, this, [this, panel](int index) {
            // SyncFrames takes the tabs out and puts them back, which also changes the current
            // index. Without the flag, adding the first sheet would overwrite an ActivePage of 2
            // with 0 before it could be restored.
            if (!m_syncing)
                panel->ActivePage = index;
        });
    }
    if (tab->parentWidget() != panelWidget)
        tab->setParent(panelWidget);
    return tab;
}

QWidget *TEdocSplitter::EnsureSheet(TDesignerFrame *frame)
{
    QWidget *&sheet = m_sheets[frame];
    if (!sheet) {
        sheet = new QWidget(this);
        sheet->setObjectName(QStringLiteral("Sheet") + frame->Name);
        auto *box = new QVBoxLayout(sheet);
        box->setContentsMargins(0, 0, 0, 0);
        // The container may outlive this window.
        frame->OnCaptionChanged = [window = QPointer<TEdocSplitter>(this)](TDesignerFrame &f) {
            if (window)
                window->RenameSheet(f);
        };
    }
    return sheet;
}

void TEdocSplitter::RenameSheet(TDesignerFrame &frame)
{
    const SplitPanelInfo *panel = Layout.PanelOf(&frame);
    QTabWidget *tab = panel && panel->Tabbed() ? TabControl(panel) : nullptr;
    // The index in Frames is also the tab's index because SyncFrames adds the tabs in that order.
    // A frame outside a tabbed panel is passed over; its caption is read anew when it next gets a
    // tab.
    if (tab)
        tab->setTabText(int(panel->Frames.indexOf(&frame)), frame.Caption());
}

void TEdocSplitter::SyncFrames(SplitPanelInfo &panel, QWidget *panelWidget)
{
    QTabWidget *tab = TabControl(&panel);
    if (panel.Tabbed()) {
        tab = EnsureTabControl(&panel, panelWidget);
        // The tabs are rebuilt each time so that their order follows Frames. removeTab does not
        // delete the page, so the sheets and the views in them survive.
        while (tab->count() > 0)
            tab->removeTab(0);
        for (TDesignerFrame *frame : panel.Frames) {
            QWidget *sheet = EnsureSheet(frame);
            QWidget *view = ViewOf(frame);
            // Adding the view to the sheet's layout also makes the sheet its parent, and the
            // layout then sizes it.
            if (view->parentWidget() != sheet)
                sheet->layout()->addWidget(view);
            view->setVisible(frame->Visible);
            tab->addTab(sheet, frame->Caption());
        }
        // Comes after the loop, because an index whose tab does not exist yet would be ignored.
        tab->setCurrentIndex(panel.ActivePage);
        tab->setGeometry(panelWidget->rect());
        tab->setVisible(Layout.ShowContainers);
        return;
    }
    // A panel that is no longer tabbed keeps its emptied tab control hidden, ready for
    // EnsureTabControl to use again.
    if (tab) {
        while (tab->count() > 0)
            tab->removeTab(0);
        tab->hide();
    }
    for (TDesignerFrame *frame : panel.Frames) {
        QWidget *view = ViewOf(frame);
        // setParent hides a widget, so the visibility has to be set after it.
        if (view->parentWidget() != panelWidget)
            view->setParent(panelWidget);
        view->setGeometry(panelWidget->rect());
        view->setVisible(frame->Visible);
    }
}

void TEdocSplitter::Sync()
{
    // Stays set for the whole run, so that page changes made here are not taken for the user's.
    m_syncing = true;
    for (const auto &panel : Layout.Panels) {
        QWidget *w = EnsurePanelWidget(panel.get());
        if (w->parentWidget() != this)
            w->setParent(this);
        w->setGeometry(panel->Bounds);
        w->show();
        SyncFrames(*panel, w);
    }
    for (const auto &bar : Layout.Bars) {
        QWidget *w = EnsureBarWidget(bar.get());
        if (w->parentWidget() != this)
            w->setParent(this);
        w->setGeometry(bar->Bounds);
        w->show();
        // Bars go above the panels, or a panel overlapping a thin bar could take its mouse events.
        w->raise();
    }

    // What left the layout goes into the recycle panel.
    QWidget *recycle = Recycle();
    // Comes after the panels are synced: frames that went to another panel have by then left the
    // widgets put away here. PanelWidget only looks up, so a panel that was never shown gets no
    // widget now.
    for (const auto &panel : Layout.RecycledPanels)
        if (QWidget *w = PanelWidget(panel.get()); w && w->parentWidget() != recycle)
            w->setParent(recycle);
    for (const auto &bar : Layout.RecycledBars)
        if (QWidget *w = BarWidget(bar.get()); w && w->parentWidget() != recycle)
            w->setParent(recycle);
    for (TDesignerFrame *frame : Layout.RecycledFrames)
        if (QWidget *view = ViewOf(frame); view->parentWidget() != recycle)
            view->setParent(recycle);
    // A sheet is put away once its frame is in no panel or in one without tabs. The view has
    // already been moved out of it above, so it does not disappear along with the sheet.
    for (const auto &[frame, sheet] : m_sheets) {
        const SplitPanelInfo *panel = Layout.PanelOf(frame);
        if ((!panel || !panel->Tabbed()) && sheet->parentWidget() != recycle)
            sheet->setParent(recycle);
    }
    m_syncing = false;
}

// ---- Mouse

SplitPanelInfo *TEdocSplitter::PanelAt(QPoint globalPos) const
{
    // Climbs from the innermost child to the panel that contains it, so a point over a frame's
    // content also finds its panel. Over a bar or outside the splitter the result is null.
    for (QWidget *w = childAt(mapFromGlobal(globalPos)); w && w != this; w = w->parentWidget())
        if (auto *panel = const_cast<SplitPanelInfo *>(KeyOf(m_panels, w)))
            return panel;
    return nullptr;
}

void TEdocSplitter::FinishMove(SplitPanelInfo *target)
{
    TDesignerFrame *frame = m_pickedUp;
    // Cleared before the move is tried, so a missing target or a refused move also ends the drag.
    m_pickedUp = nullptr;
    if (frame && target && Layout.MoveFrameToPanel(frame, target))
        Sync();
}

bool TEdocSplitter::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
        return QWidget::eventFilter(watched, event);
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint pos = mouse->position().toPoint();
    const QPoint globalPos = mouse->globalPosition().toPoint();

    if (auto *panel = const_cast<SplitPanelInfo *>(KeyOf(m_panels, watched))) {
        if (type == QEvent::MouseButtonPress) {
            // Must come before the menu opens, since the menu's operations act on the panel
            // pressed last.
            Layout.PressPanel(panel, pos);
            if (mouse->button() == Qt::RightButton)
                pmSplit->popup(globalPos);
        } else if (type == QEvent::MouseButtonRelease) {
            if (m_pickedUp)
                FinishMove(panel);
            else if (mouse->button() == Qt::LeftButton && OnPanelClick)
                OnPanelClick(*panel);
        }
        return false;
    }

    if (auto *bar = const_cast<TDesignerLabel *>(KeyOf(m_bars, watched))) {
        QWidget *w = static_cast<QWidget *>(watched);
        if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            Layout.BeginBarDrag(bar);
            w->raise();
        } else if (type == QEvent::MouseMove && Layout.BarDragging()) {
            // The position is relative to the bar itself, and the bar's widget follows at once, so
            // the next event is measured from its new place. The panels beside it keep their size
            // until the release, when Sync runs.
            Layout.MoveBarDrag(bar->Horizontal ? pos.y() : pos.x());
            w->setGeometry(bar->Bounds);
        } else if (type == QEvent::MouseButtonRelease && Layout.BarDragging()) {
            Layout.EndBarDrag();
            Sync();
        }
        // Events on a bar end here, while those on panels and tabs return false and still reach
        // the widget, so a click on a tab also switches the page.
        return true;
    }

    // Qt sends the release to the widget that got the press, so a frame dragged off its tab is
    // still released here and the target has to be found from the screen position.
    for (const auto &[panel, tab] : m_tabs) {
        if (watched != tab->tabBar())
            continue;
        auto *info = const_cast<SplitPanelInfo *>(panel);
        if (type == QEvent::MouseButtonPress) {
            const int index = tab->tabBar()->tabAt(pos);
            // tabAt gives -1 beside the tabs, and then nothing is picked up.
            if (index >= 0 && index < info->Frames.size()) {
                m_pickedUp = info->Frames[index];
                Layout.CurrentPanel = info;
                if (OnFramePressed)
                    OnFramePressed(*m_pickedUp);
            }
        } else if (type == QEvent::MouseButtonRelease && m_pickedUp) {
            // A release on the tab control itself cancels the move; anywhere else it names the target.
            if (tab->rect().contains(tab->mapFromGlobal(globalPos)))
                m_pickedUp = nullptr;
            else
                FinishMove(PanelAt(globalPos));
        }
        break;
    }
    return false;
}

#include "moc_TEdocSplitter.cpp"
