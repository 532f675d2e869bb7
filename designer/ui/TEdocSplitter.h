#pragma once
// The screen areas of the visual designer: one grey panel per split panel, a black bar per resize bar, a tab control
// in each panel that holds two or more data containers, and the split menu. The arithmetic lives in ScreenLayout
// (held by the document root); this window shows it and turns presses, drags and menu commands into its operations.
// Removed panels, bars, tab sheets and containers move into the recycle panel and are never freed while it lives.
#include "designer/ScreenLayout.h"

#include <QWidget>

#include <functional>
#include <map>

class QMenu;
class QTabWidget;
class TDesignerFrame;
class TDesignerLabel;

class TEdocSplitter : public QWidget
{
    Q_OBJECT

public:
    // Takes the owner's client size.
    TEdocSplitter(ScreenLayout &layout, QWidget *owner);

    ScreenLayout &Layout;
    QMenu *pmSplit = nullptr;
    // The designer window's hidden panel; the splitter keeps a hidden one of its own until it is set.
    QWidget *RecyclePanel = nullptr;
    // Called when a split panel is clicked (the surface places a data container there).
    std::function<void(SplitPanelInfo &panel)> OnPanelClick;
    // Called when a container is picked up by its tab, as if the container itself had been pressed.
    std::function<void(TDesignerFrame &frame)> OnFramePressed;
    // The view of a data container; a plain panel named after the container when unset.
    std::function<QWidget *(TDesignerFrame &frame)> FrameView;

    void CreateRootPanel();
    void AddFrame(TDesignerFrame *frame);
    void RemoveFrame(TDesignerFrame *frame, bool keep);
    void MoveFrame(TDesignerFrame *frame, int step);
    void ShowFrames();
    void HideFrames();
    void LayoutPanels();
    void RestoreBar(qint32 id, bool horizontal, double pTop, double pLeft, double pHeight, double pWidth);
    void RestorePanel(qint32 id, qint32 topBarId, qint32 bottomBarId, qint32 rightBarId, qint32 leftBarId,
                      double pTop, double pLeft, double pHeight, double pWidth);

    // The container waiting to be moved to another panel, if any; a press on a design object cancels it.
    TDesignerFrame *PickedUpFrame() const { return m_pickedUp; }
    void CancelPickUp() { m_pickedUp = nullptr; }

    // Brings every panel, bar, tab control and container view in step with the layout.
    void Sync();

    QWidget *PanelWidget(const SplitPanelInfo *panel) const;
    QWidget *BarWidget(const TDesignerLabel *bar) const;
    QTabWidget *TabControl(const SplitPanelInfo *panel) const;
    QWidget *ViewOf(TDesignerFrame *frame);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *Recycle();
    QWidget *EnsurePanelWidget(SplitPanelInfo *panel);
    QWidget *EnsureBarWidget(TDesignerLabel *bar);
    QTabWidget *EnsureTabControl(SplitPanelInfo *panel, QWidget *panelWidget);
    QWidget *EnsureSheet(TDesignerFrame *frame);
    void SyncFrames(SplitPanelInfo &panel, QWidget *panelWidget);
    void RunMenu(const std::function<void()> &operation);
    SplitPanelInfo *PanelAt(QPoint globalPos) const;
    void FinishMove(SplitPanelInfo *target);
    void RenameSheet(TDesignerFrame &frame);

    std::map<const SplitPanelInfo *, QWidget *> m_panels;
    std::map<const TDesignerLabel *, QWidget *> m_bars;
    std::map<const SplitPanelInfo *, QTabWidget *> m_tabs;
    std::map<TDesignerFrame *, QWidget *> m_views;
    std::map<TDesignerFrame *, QWidget *> m_sheets;
    QWidget *m_ownRecycle = nullptr;
    TDesignerFrame *m_pickedUp = nullptr;
    bool m_syncing = false;
};
