#pragma once
// The screen areas of a document: split panels separated by resize bars, tiling the splitter. Each panel record holds
// its place in percent of the splitter and in pixels, its data containers in order, its four bars and its split id;
// each bar (a TDesignerLabel) holds its place and the panels before it (above or left) and after it (below or right).
// This is the arithmetic of the layout without widgets: the splitter window shows it, the repository writes and
// restores it.
//
// Invariant: the panels and bars tile the splitter; a bar lies between the panels of its two lists; a panel's top or
// left bar lists it among its "after" panels, its bottom or right bar among its "before" panels.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

class TDesignerFrame;
class TDesignerLabel;

struct SplitPanelInfo
{
    double PTop = 0;
    double PLeft = 0;
    double PWidth = 0;
    double PHeight = 0;
    QList<TDesignerFrame *> Frames;   // each one's SPLITID is SplitId, its SPLITORDER its place here from 1
    TDesignerLabel *TopBar = nullptr;
    TDesignerLabel *RightBar = nullptr;
    TDesignerLabel *LeftBar = nullptr;
    TDesignerLabel *BottomBar = nullptr;
    qint32 SplitId = 0;
    QRect Bounds;                     // in the splitter's pixels

    // With two or more containers the panel shows them as tabs, in the order of Frames.
    bool Tabbed() const { return Frames.size() >= 2; }
    QList<TDesignerFrame *> TabSheets;   // the containers that sit on a tab sheet
    int ActivePage = -1;                 // index into Frames of the active tab, -1 when not tabbed
};

enum class MergeSide { Right, Left, Top, Bottom };

class ScreenLayout
{
public:
    ScreenLayout();
    ~ScreenLayout();
    ScreenLayout(const ScreenLayout &) = delete;
    ScreenLayout &operator=(const ScreenLayout &) = delete;

    QSize Size;                       // the splitter's size in pixels
    int BarThickness = 2;
    SplitPanelInfo *SplitterPanel = nullptr;   // the first panel of a new document
    SplitPanelInfo *CurrentPanel = nullptr;
    QPoint SplitPoint;                // the last press in the current panel, in its coordinates
    bool ShowContainers = true;

    std::vector<std::unique_ptr<SplitPanelInfo>> Panels;   // in order
    std::vector<std::unique_ptr<TDesignerLabel>> Bars;
    // Removed panels and bars are kept until the designer window closes, as are removed containers' references.
    std::vector<std::unique_ptr<SplitPanelInfo>> RecycledPanels;
    std::vector<std::unique_ptr<TDesignerLabel>> RecycledBars;
    QList<TDesignerFrame *> RecycledFrames;

    // One panel covering the whole splitter, with a new split id; it becomes current.
    SplitPanelInfo &CreateRootPanel();
    // Appends the container to the current panel (nothing without one).
    void AddFrame(TDesignerFrame *frame);
    // Takes the container out of the current panel; without keep it is recycled.
    void RemoveFrame(TDesignerFrame *frame, bool keep);
    // Moves the container one place forward (+1) or back (-1) in the current panel; false when it cannot.
    bool MoveFrame(TDesignerFrame *frame, int step);
    // Moves a container from its panel to another one, where its tab becomes active; false when nothing moved.
    bool MoveFrameToPanel(TDesignerFrame *frame, SplitPanelInfo *target);
    // A press in a panel: it becomes current and the point is the split point.
    void PressPanel(SplitPanelInfo *panel, QPoint point);
    void ShowFrames();
    void HideFrames();

    // Splits the current panel at the split point; the new panel, or none when the split would leave a panel empty.
    SplitPanelInfo *SplitHorizontal();
    SplitPanelInfo *SplitVertical();
    // Merges the current panel with its neighbour on that side; false (and nothing changed) when refused.
    bool Merge(MergeSide side);

    // A bar drag: press, moves (the mouse position along the bar's axis in the bar's own coordinates), release.
    void BeginBarDrag(TDesignerLabel *bar);
    void MoveBarDrag(int mousePosition);
    void EndBarDrag();
    bool BarDragging() const { return m_dragBar != nullptr; }

    // Turns the percentages of every panel and bar into pixels of the splitter's size.
    void LayoutPanels();
    void Resize(QSize size);

    // The loader's rebuild: bars first, then the panels that name them by id (0 for no bar).
    TDesignerLabel &RestoreBar(qint32 id, bool horizontal, double pTop, double pLeft, double pHeight, double pWidth);
    SplitPanelInfo &RestorePanel(qint32 id, qint32 topBarId, qint32 bottomBarId, qint32 rightBarId,
                                 qint32 leftBarId, double pTop, double pLeft, double pHeight, double pWidth);

    SplitPanelInfo *PanelOf(const TDesignerFrame *frame) const;
    TDesignerLabel *FindBar(qint32 id) const;   // the bar named "s" + id

    // Records the percentages of a panel or bar from its pixels.
    void RecordPercentages(SplitPanelInfo &panel) const;
    void RecordPercentages(TDesignerLabel &bar) const;

private:
    QRect PixelsOf(double pTop, double pLeft, double pHeight, double pWidth) const;
    TDesignerLabel &NewBar(bool horizontal, const QRect &bounds);
    void LayoutFrames(SplitPanelInfo &panel);
    void RecyclePanel(SplitPanelInfo *panel);
    void RecycleBar(TDesignerLabel *bar);

    TDesignerLabel *m_dragBar = nullptr;
    int m_dragStart = 0;
    int m_dragOffset = 0;
    int m_dragMaxBack = 0;     // up or left
    int m_dragMaxForward = 0;  // down or right
};
