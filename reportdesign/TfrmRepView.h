#pragma once
// TfrmRepView, the IView designer's "Object TreeView": a small window listing the open IView's objects under five
// folders (SQLs, columns, parameters, blocks, buttons). Choosing a node selects its object in the designer and the
// designer's selection selects its node; the right button offers the designer's menu of the object's kind; tool-bar
// buttons are dragged among their siblings to reorder them. While it exists the window mirrors the designer's
// components through the designer's tree hooks.
#include "reportdesign/TFrmReport.h"

#include <QHash>
#include <QRect>
#include <QSet>
#include <QTreeWidget>
#include <QWidget>

#include <functional>

class QMenu;
class TPrmField;
class TReport;
class TReportBlock;
class TReportButton;
class TReportCol;
class TReportComponent;
class TSQL;

// The tree window docked under the inspector: the inspector loses the window's height at its bottom and the window
// takes that strip.
struct TTreeDock
{
    QRect Inspector;
    QRect Tree;
};
TTreeDock DockUnderInspector(const QRect &inspector, int treeHeight);
// The inspector's height after the docked window was resized: down to the window's top while the two stand at the
// same left; otherwise the inspector keeps its height.
int InspectorHeightAbove(const QRect &inspector, const QRect &tree);

// The tree of the window: only a tool-bar button's node is dragged, and only onto a sibling.
class TReportTree : public TDragOrderTree
{
    Q_OBJECT
public:
    explicit TReportTree(QWidget *parent = nullptr);
    bool AcceptsDrop(const QTreeWidgetItem *dragged, const QTreeWidgetItem *target) const override;
    // Puts the dragged node before the target and tells OnNodeMoved; a drop the rule refuses changes nothing.
    void DropOnto(QTreeWidgetItem *dragged, QTreeWidgetItem *target) override;
    std::function<void(QTreeWidgetItem *node)> OnNodeMoved;

protected:
    bool MayDrag(const QTreeWidgetItem *item) const override { return ComponentOf(item) != nullptr; }
};

class TfrmRepView : public QWidget
{
    Q_OBJECT
public:
    // The window of the designer (which owns it): binds the designer's tree hooks and fills the tree.
    explicit TfrmRepView(TFrmReport &designer);
    ~TfrmRepView() override;

    // The picture index of each node, also its selected picture.
    static constexpr int PictureRole = Qt::UserRole + 1;

    TReportTree *ReportView = nullptr;
    QTreeWidgetItem *RootNode = nullptr;
    QTreeWidgetItem *SQLNode = nullptr;
    QTreeWidgetItem *ColumnNode = nullptr;
    QTreeWidgetItem *ParamNode = nullptr;
    QTreeWidgetItem *BlockNode = nullptr;
    QTreeWidgetItem *ButtonNode = nullptr;
    // The inspector's height before the window docked under it.
    int InspectorHeight = 0;
    // A button's node was dragged before a sibling.
    std::function<void(QTreeWidgetItem *node)> OnNodeMoved;

    void BuildSkeleton();
    // A node for every object of the designer's component list, in its order.
    void FillTree();
    // The tree emptied and made again.
    void Rebuild();

    void SetReportNode(TReport *header);
    void AddSQLNode(TSQL *sql);
    void AddButtonNode(TReportButton *button, TReportButton *owner);
    void AddColumnNode(TReportCol *column);
    void AddParamNode(TPrmField *parameter);
    void AddBlockNode(TReportBlock *block);
    void RemoveNode(TReportComponent *object);

    // The object's node; none when it has none.
    QTreeWidgetItem *NodeOf(const TReportComponent *object) const { return m_nodes.value(object); }
    // The designer's selection shown in the tree, without selecting back.
    void SelectNodeOf(TReportComponent *object);
    // The menu the last right-button press chose; none for blocks, buttons and folders.
    QMenu *ContextMenu() const { return m_menu; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, int place, const QString &text, int picture,
                             TReportComponent *object);
    void bindHooks(bool on);
    // Every object lets go of its node; the columns' place notification ends too.
    void releaseNodes();
    void releaseNode(TReportComponent *object);
    void nodeChosen(QTreeWidgetItem *node);
    void nodeClicked(QTreeWidgetItem *node);
    void rightPress(const QPoint &at);
    QWidget *inspector() const;
    // The button whose drop-down holds the button; none for a top-level button.
    TReportButton *ownerOf(const TReportButton *button) const;

    TFrmReport &m_designer;
    QHash<const TReportComponent *, QTreeWidgetItem *> m_nodes;
    QSet<TReportCol *> m_boundColumns;
    QMenu *m_menu = nullptr;
    bool m_syncing = false;
    bool m_docked = false;
    bool m_stale = false;
};
