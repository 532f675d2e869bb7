/*
 * Mirrors the designer's component list in a tree of folders and keeps the two in step both ways.
 * The designer's hooks add and remove nodes. Each node carries its object's pointer, m_nodes maps
 * back from object to node, and objects other than blocks hold a TreeNode callback that rewrites
 * their node's text. Those callbacks capture raw node pointers, so a node's object must be
 * released before the node is deleted. m_syncing is raised while the code itself changes the tree,
 * so that the resulting change of current node does not select in the designer. The window also
 * shares the inspector's strip of screen: showing it docks it there, closing it gives the height
 * back.
 */
#include "reportdesign/TfrmRepView.h"

#include "designer/PrmField.h"
#include "designer/Report.h"
#include "designer/ReportButton.h"
#include "designer/SQL.h"
#include "platform/ui/Guard.h"
#include "reportdesign/ReportButton.h"
#include "reportdesign/TFrmReport.h"

#include <QCloseEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

// The picture of an index: a small square of its own colour.
QIcon Picture(int index)
{
    // The hue advances 36 degrees per index, so index 1 gives 36 and index 6 gives 216; from index
    // 10 on the hues repeat, starting again at 0.
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(Qt::darkGray);
    p.setBrush(QColor::fromHsv((index * 36) % 360, 150, 210));
    p.drawRect(2, 2, 11, 11);
    return QIcon(picture);
}

} // namespace

// The two heights always add up to the inspector's old height: with an inspector 500 high and a
// tree of 212, the inspector keeps 288 and the tree starts 288 below its top.
TTreeDock DockUnderInspector(const QRect &inspector, int treeHeight)
{
    const int height = inspector.height() - treeHeight;
    return {QRect(inspector.left(), inspector.top(), inspector.width(), height),
            QRect(inspector.left(), inspector.top() + height, inspector.width(), treeHeight)};
}

// With the inspector's top at 100 and the tree's at 388 the result is 288. A tree moved to or
// above the inspector's top gives zero or less, which the caller has to reject.
int InspectorHeightAbove(const QRect &inspector, const QRect &tree)
{
    return inspector.left() == tree.left() ? tree.top() - inspector.top() : inspector.height();
}

// ---------------------------------------------------------------------------------------------------------------
// The tree

TReportTree::TReportTree(QWidget *parent) : TDragOrderTree(parent)
{
    setObjectName(QStringLiteral("ReportView"));
    setIndentation(19);
    setRootIsDecorated(false);
}

// Comparing parents keeps a button within its own level: a drop-down button can be reordered under
// its owner but not moved to another owner or to the top level.
bool TReportTree::AcceptsDrop(const QTreeWidgetItem *dragged, const QTreeWidgetItem *target) const
{
    if (!dragged || !target || dragged == target || dragged->parent() != target->parent())
        return false;
    const TReportComponent *object = TDragOrderTree::ComponentOf(dragged);
    return object && object->Kind() == ReportKind::Button;
}

void TReportTree::DropOnto(QTreeWidgetItem *dragged, QTreeWidgetItem *target)
{
    if (!AcceptsDrop(dragged, target))
        return;
    // A button's node hangs under the buttons folder or an owner button, so the parent exists. The
    // target's index is looked up after the dragged node is taken out, because the removal may
    // shift it: dragging index 0 onto index 2 leaves the target at 1, and inserting at 1 puts the
    // node directly before it.
    QTreeWidgetItem *parent = target->parent();
    parent->takeChild(parent->indexOfChild(dragged));
    parent->insertChild(parent->indexOfChild(target), dragged);
    // Outside m_syncing this change of current node reaches nodeChosen, so the moved button also
    // becomes the designer's selection. The listener is told last, when the new order is in place.
    setCurrentItem(dragged);
    if (OnNodeMoved)
        OnNodeMoved(dragged);
}

// ---------------------------------------------------------------------------------------------------------------
// The window

TfrmRepView::TfrmRepView(TFrmReport &designer)
    : QWidget(&designer, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_designer(designer)
{
    setObjectName(QStringLiteral("TfrmRepView"));
    setWindowTitle(QStringLiteral("Object TreeView"));
    resize(208, 212);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ReportView = new TReportTree(this);
    layout->addWidget(ReportView);
    ReportView->setContextMenuPolicy(Qt::CustomContextMenu);
    // Mouse presses are delivered to the viewport, not to the tree widget itself, so the filter
    // has to sit there.
    ReportView->viewport()->installEventFilter(this);
    // The window's own OnNodeMoved is read at the time of the move, so it may be assigned after
    // construction.
    ReportView->OnNodeMoved = [this](QTreeWidgetItem *node) {
        if (OnNodeMoved)
            OnNodeMoved(node);
    };
    connect(ReportView, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { RunGuarded([&] { nodeChosen(current); }); });
    connect(ReportView, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *node) { RunGuarded([&] { nodeClicked(node); }); });
    // The menu was picked by rightPress when the button went down; a null m_menu means that
    // nothing pops up.
    connect(ReportView, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (m_menu)
            m_menu->popup(ReportView->viewport()->mapToGlobal(at));
    });
    bindHooks(true);
    // The folders must exist before the tree is filled, since each add method inserts under one of
    // them.
    BuildSkeleton();
    FillTree();
}

// The designer's objects may outlive the window, so every callback that captures this window or
// one of its nodes is cleared here. The objects must still be alive, because releasing them reads
// their Kind.
TfrmRepView::~TfrmRepView()
{
    bindHooks(false);
    releaseNodes();
    for (TReportCol *column : std::as_const(m_boundColumns))
        column->OnColumnNoChange = nullptr;
    m_boundColumns.clear();
}

void TfrmRepView::bindHooks(bool on)
{
    TFrmReport &d = m_designer;
    if (!on) {
        d.OnHeaderAdded = nullptr;
        d.OnSQLAdded = nullptr;
        d.OnButtonAdded = nullptr;
        d.OnColumnAdded = nullptr;
        d.OnParamAdded = nullptr;
        d.OnBlockAdded = nullptr;
        d.OnObjectRemoved = nullptr;
        return;
    }
    d.OnHeaderAdded = [this](TReport *header) { SetReportNode(header); };
    d.OnSQLAdded = [this](TSQL *sql) { AddSQLNode(sql); };
    d.OnButtonAdded = [this](TReportButton *button, TReportButton *owner) { AddButtonNode(button, owner); };
    d.OnColumnAdded = [this](TReportCol *column) { AddColumnNode(column); };
    d.OnParamAdded = [this](TPrmField *parameter) { AddParamNode(parameter); };
    d.OnBlockAdded = [this](TReportBlock *block) { AddBlockNode(block); };
    d.OnObjectRemoved = [this](TReportComponent *object) { RemoveNode(object); };
}

// Overwrites the folder pointers, so it belongs on an empty tree: at construction or after Rebuild
// has cleared it.
void TfrmRepView::BuildSkeleton()
{
    RootNode = addNode(nullptr, -1, QStringLiteral("IView"), 6, nullptr);
    SQLNode = addNode(RootNode, -1, QStringLiteral("View SQLs"), 9, nullptr);
    ColumnNode = addNode(RootNode, -1, QStringLiteral("View Columns"), 1, nullptr);
    ParamNode = addNode(RootNode, -1, QStringLiteral("View Params"), 5, nullptr);
    BlockNode = addNode(RootNode, -1, QStringLiteral("View Blocks"), 8, nullptr);
    ButtonNode = addNode(RootNode, -1, QStringLiteral("View Buttons"), 10, nullptr);
    ReportView->expandAll();
}

void TfrmRepView::FillTree()
{
    for (TReportComponent *c : std::as_const(m_designer.Components)) {
        switch (c->Kind()) {
        case ReportKind::Report: SetReportNode(static_cast<TReport *>(c)); break;
        case ReportKind::SQL: AddSQLNode(static_cast<TSQL *>(c)); break;
        case ReportKind::Column: AddColumnNode(static_cast<TReportCol *>(c)); break;
        case ReportKind::Parameter: AddParamNode(static_cast<TPrmField *>(c)); break;
        case ReportKind::Block: AddBlockNode(static_cast<TReportBlock *>(c)); break;
        case ReportKind::Button: {
            auto *button = static_cast<TReportButton *>(c);
            // The owner may come later in the list than its drop-down button. AddButtonNode then
            // creates the owner's node early, and the owner's own turn is skipped as already
            // present.
            AddButtonNode(button, ownerOf(button));
            break;
        }
        }
    }
    ReportView->expandAll();
}

void TfrmRepView::Rebuild()
{
    // The objects let go first, since clearing the tree deletes the nodes their callbacks point
    // to. The flag keeps the vanishing current node from changing the designer's selection.
    releaseNodes();
    m_syncing = true;
    ReportView->clear();
    m_syncing = false;
    BuildSkeleton();
    FillTree();
}

QTreeWidgetItem *TfrmRepView::addNode(QTreeWidgetItem *parent, int place, const QString &text, int picture,
                                      TReportComponent *object)
{
    auto *node = new QTreeWidgetItem(QStringList{text});
    node->setIcon(0, Picture(picture));
    node->setData(0, PictureRole, picture);
    if (object) {
        node->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void *>(object)));
        m_nodes.insert(object, node);
    } else {
        // Folders hold no object and cannot be dragged.
        node->setFlags(node->flags() & ~Qt::ItemIsDragEnabled);
    }
    // A negative place, or one past the last child, appends; any other place inserts before the
    // child now standing there.
    if (!parent)
        ReportView->addTopLevelItem(node);
    else if (place < 0 || place >= parent->childCount())
        parent->addChild(node);
    else
        parent->insertChild(place, node);
    if (parent)
        parent->setExpanded(true);
    return node;
}

// The header gets no node of its own: it takes over the root, which is why RemoveNode refuses to
// delete that node.
void TfrmRepView::SetReportNode(TReport *header)
{
    if (!header || !RootNode)
        return;
    RootNode->setText(0, QStringLiteral("IView - ") + header->Caption);
    RootNode->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void *>(header)));
    m_nodes.insert(header, RootNode);
    QTreeWidgetItem *root = RootNode;
    header->TreeNode = [root](const QString &text) { root->setText(0, text); };
}

void TfrmRepView::AddSQLNode(TSQL *sql)
{
    if (!sql || m_nodes.contains(sql))
        return;
    QTreeWidgetItem *node = addNode(SQLNode, -1, sql->QueryName, 4, sql);
    // The lambda holds the bare node pointer; releaseNode resets it before the node goes.
    sql->TreeNode = [node](const QString &text) { node->setText(0, text); };
}

void TfrmRepView::AddColumnNode(TReportCol *column)
{
    if (!column || m_nodes.contains(column))
        return;
    // Finds the first node with a greater ColumnNo. With 1, 2 and 5 present, a new 3 gets place 2,
    // before the 5; an equal number goes after those already there, and the highest is appended
    // through -1.
    int place = -1;
    for (int i = 0; i < ColumnNode->childCount(); ++i) {
        const auto *other = static_cast<const TReportCol *>(TDragOrderTree::ComponentOf(ColumnNode->child(i)));
        if (other && other->ColumnNo > column->ColumnNo) {
            place = i;
            break;
        }
    }
    QTreeWidgetItem *node = addNode(ColumnNode, place, column->FullName, 2, column);
    column->TreeNode = [node](const QString &text) { node->setText(0, text); };
    // A column bound once keeps its one notification through every rebuild, including the one it starts itself.
    if (!m_boundColumns.contains(column)) {
        m_boundColumns.insert(column);
        column->OnColumnNoChange = [this](qint32) { Rebuild(); };
    }
}

void TfrmRepView::AddParamNode(TPrmField *parameter)
{
    if (!parameter || m_nodes.contains(parameter))
        return;
    // Same placing as for columns, by PrmOrder: the new node goes before the first greater order,
    // and after equal ones.
    int place = -1;
    for (int i = 0; i < ParamNode->childCount(); ++i) {
        const auto *other = static_cast<const TPrmField *>(TDragOrderTree::ComponentOf(ParamNode->child(i)));
        if (other && other->PrmOrder > parameter->PrmOrder) {
            place = i;
            break;
        }
    }
    QTreeWidgetItem *node = addNode(ParamNode, place, parameter->Name, 7, parameter);
    parameter->TreeNode = [node](const QString &text) { node->setText(0, text); };
}

void TfrmRepView::AddBlockNode(TReportBlock *block)
{
    if (!block || m_nodes.contains(block))
        return;
    // A block gets no TreeNode callback, so its text is the caption at the time it was added.
    addNode(BlockNode, -1, block->Caption, 4, block);
}

void TfrmRepView::AddButtonNode(TReportButton *button, TReportButton *owner)
{
    if (!button || m_nodes.contains(button))
        return;
    QTreeWidgetItem *parent = ButtonNode;
    // An owner without a node is added first, at the top level, so that the drop-down button
    // always has a parent to hang under.
    if (owner) {
        if (!m_nodes.contains(owner))
            AddButtonNode(owner, nullptr);
        parent = m_nodes.value(owner);
    }
    QTreeWidgetItem *node = addNode(parent, -1, button->Caption, 4, button);
    button->TreeNode = [node](const QString &text) { node->setText(0, text); };
}

void TfrmRepView::RemoveNode(TReportComponent *object)
{
    QTreeWidgetItem *node = m_nodes.value(object);
    if (!node || node == RootNode)
        return;
    // Unbinding comes before the delete below, while the callbacks' node still exists. The column
    // is also dropped from m_boundColumns, so that no later loop over that set touches a removed
    // column.
    releaseNode(object);
    if (auto *column = dynamic_cast<TReportCol *>(object); column && m_boundColumns.remove(column))
        column->OnColumnNoChange = nullptr;
    // A removed button's drop-down buttons have gone with it; their nodes go with its node.
    QList<QTreeWidgetItem *> below{node};
    // The list grows while it is walked, hence the indexes instead of iterators; it ends up
    // holding the node and all its descendants. The second loop starts at 1 because the node's own
    // object is already released.
    for (qsizetype i = 0; i < below.size(); ++i)
        for (int c = 0; c < below[i]->childCount(); ++c)
            below << below[i]->child(c);
    for (qsizetype i = 1; i < below.size(); ++i)
        if (TReportComponent *child = TDragOrderTree::ComponentOf(below[i]))
            releaseNode(child);
    // Deleting the current node makes the tree choose another one, which must not become the
    // designer's selection.
    m_syncing = true;
    delete node;
    m_syncing = false;
}

// Only unbinds; the tree item stays until the caller deletes it. An object without an entry is
// left alone, so a second call does nothing.
void TfrmRepView::releaseNode(TReportComponent *object)
{
    if (!m_nodes.remove(object))
        return;
    switch (object->Kind()) {
    case ReportKind::Report: static_cast<TReport *>(object)->TreeNode = nullptr; break;
    case ReportKind::SQL: static_cast<TSQL *>(object)->TreeNode = nullptr; break;
    case ReportKind::Column: static_cast<TReportCol *>(object)->TreeNode = nullptr; break;
    case ReportKind::Parameter: static_cast<TPrmField *>(object)->TreeNode = nullptr; break;
    case ReportKind::Button: static_cast<TReportButton *>(object)->TreeNode = nullptr; break;
    case ReportKind::Block: break;
    }
}

void TfrmRepView::releaseNodes()
{
    // The keys are copied because releaseNode removes entries from the hash during the loop.
    // OnColumnNoChange is not touched here; the destructor and closeEvent clear it themselves.
    const QList<const TReportComponent *> objects = m_nodes.keys();
    for (const TReportComponent *object : objects)
        releaseNode(const_cast<TReportComponent *>(object));
    m_nodes.clear();
}

// Ownership is read from the button's view rather than its model: no view, or a view without an
// owner panel, counts as top level.
TReportButton *TfrmRepView::ownerOf(const TReportButton *button) const
{
    const TReportButtonView *view = m_designer.ButtonView(button);
    return view && view->OwnerPanel() ? &view->OwnerPanel()->Owner().Model() : nullptr;
}

// The flag breaks the circle in which a selection from the designer would come back through
// nodeChosen as a new one.
void TfrmRepView::SelectNodeOf(TReportComponent *object)
{
    QTreeWidgetItem *node = m_nodes.value(object);
    if (!node || ReportView->currentItem() == node)
        return;
    m_syncing = true;
    ReportView->setCurrentItem(node);
    m_syncing = false;
}

// ---------------------------------------------------------------------------------------------------------------
// Selection, clicks and menus

void TfrmRepView::nodeChosen(QTreeWidgetItem *node)
{
    if (m_syncing)
        return;
    TReportComponent *object = TDragOrderTree::ComponentOf(node);
    if (!object)
        return;
    // An object already first in the selection is not selected again.
    if (!m_designer.Selection.isEmpty() && m_designer.Selection.first() == object)
        return;
    // Set before SelectComponent, so that it already holds while the selection is carried out.
    if (object->Kind() == ReportKind::Column)
        m_designer.ColumnFromList = true;
    m_designer.SelectComponent(object);
}

// Complements nodeChosen: clicking the node that is already current raises no change signal, so
// only this handler can select its object again when the designer's selection has moved on. For a
// drop-down button it also has the owner's view place its sub panel, with a different argument
// depending on whether the button was already selected.
void TfrmRepView::nodeClicked(QTreeWidgetItem *node)
{
    TReportComponent *object = TDragOrderTree::ComponentOf(node);
    if (!object)
        return;
    TReportButtonView *owner = nullptr;
    if (object->Kind() == ReportKind::Button)
        if (TReportButton *top = ownerOf(static_cast<TReportButton *>(object)))
            owner = m_designer.ButtonView(top);
    if (!m_designer.Selection.isEmpty() && m_designer.Selection.first() == object) {
        if (owner)
            owner->PlaceSubPanel(5);
        return;
    }
    if (object->Kind() == ReportKind::Column)
        m_designer.ColumnFromList = true;
    if (owner)
        owner->PlaceSubPanel(0);
    m_designer.SelectComponent(object);
}

void TfrmRepView::rightPress(const QPoint &at)
{
    QTreeWidgetItem *node = ReportView->itemAt(at);
    if (!node)
        return;
    if (TReportComponent *object = TDragOrderTree::ComponentOf(node);
        object && (m_designer.Selection.isEmpty() || m_designer.Selection.first() != object)) {
        if (object->Kind() == ReportKind::Column)
            m_designer.ColumnFromList = true;
        m_designer.SelectComponent(object);
    }
    // The menu follows the tree's current node, not the item under the pointer. The filter
    // swallows the press, so the tree does not move its current node by itself; it gets there
    // through the designer's selection.
    TReportComponent *chosen = TDragOrderTree::ComponentOf(ReportView->currentItem());
    if (!chosen)
        return;
    switch (chosen->Kind()) {
    case ReportKind::Report: m_menu = m_designer.OptionPop; break;
    case ReportKind::SQL: m_menu = m_designer.SQLPop; break;
    case ReportKind::Column:
        // The grid is moved to the column before its menu is offered.
        m_designer.MoveGridTo(static_cast<TReportCol *>(chosen));
        m_menu = m_designer.Pop;
        break;
    case ReportKind::Parameter: m_menu = m_designer.ParamPop; break;
    case ReportKind::Block:
    case ReportKind::Button: break;
    }
}

bool TfrmRepView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ReportView->viewport() && event->type() == QEvent::MouseButtonPress) {
        // Every press forgets the previous choice, so a menu from an earlier press cannot pop up
        // for a node that has none.
        m_menu = nullptr;
        auto *press = static_cast<QMouseEvent *>(event);
        if (press->button() == Qt::RightButton) {
            RunGuarded([&] { rightPress(press->position().toPoint()); });
            // The right press stops here, while other buttons go on to the tree's normal handling.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------------------------
// Showing, closing, docking

QWidget *TfrmRepView::inspector() const
{
    // Null when there is no inspector or when it is not a widget; callers check for both at once.
    return dynamic_cast<QWidget *>(m_designer.Inspector());
}

void TfrmRepView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The rebuild has to precede the selection at the end, which needs the new nodes. It also
    // binds the columns again, since closeEvent emptied their set.
    if (m_stale) {
        m_stale = false;
        Rebuild();
    }
    if (QWidget *i = inspector(); i && !m_docked) {
        // The height is saved before docking shrinks the inspector. m_docked is set only after
        // both geometries, so resize events arriving in between are ignored by resizeEvent.
        InspectorHeight = i->height();
        const TTreeDock dock = DockUnderInspector(i->geometry(), height());
        i->setGeometry(dock.Inspector);
        setGeometry(dock.Tree);
        m_docked = true;
    }
    if (!m_designer.Selection.isEmpty())
        SelectNodeOf(m_designer.Selection.first());
}

void TfrmRepView::closeEvent(QCloseEvent *event)
{
    // Only the height is restored, so a width changed in the meantime stays. Clearing m_docked
    // makes the next show dock afresh.
    if (QWidget *i = inspector(); i && m_docked)
        i->resize(i->width(), InspectorHeight);
    m_docked = false;
    // Hidden, the tree no longer follows the columns' places; it is made again when shown.
    for (TReportCol *column : std::as_const(m_boundColumns))
        column->OnColumnNoChange = nullptr;
    m_boundColumns.clear();
    m_stale = true;
    event->accept();
}

void TfrmRepView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    QWidget *i = inspector();
    if (!i || !m_docked || !isVisible())
        return;
    // Dragging the docked window's top edge from 388 up to 350 under an inspector at 100 shrinks
    // the inspector from 288 to 250. Once the window has been moved sideways, the inspector keeps
    // its height.
    const int height = InspectorHeightAbove(i->geometry(), geometry());
    if (height > 0)
        i->resize(i->width(), height);
}
