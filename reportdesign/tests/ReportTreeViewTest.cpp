// The IView designer's object tree as the implementer uses it: opened with Ctrl+F11 from the designer, a parameter
// and the grid, nodes clicked and right-clicked, tool-bar buttons dragged among their siblings, the window docked
// under the inspector and closed again.
#include "reportdesign/tests/ReportDesignerFixture.h"

#include "designer/ReportButton.h"
#include "reportdesign/ReportButton.h"
#include "reportdesign/TfrmRepView.h"

#include <QDir>

namespace {

class ReportTreeViewTest : public ReportDesignerTest
{
protected:
    // Ctrl+F11 into the focused widget of the designer; the tree window it shows.
    TfrmRepView *ShowTree(QWidget *target = nullptr)
    {
        QTest::keyClick(target ? target : d, Qt::Key_F11, Qt::ControlModifier);
        TfrmRepView *tree = d->ObjectTreeView();
        EXPECT_TRUE(tree && tree->isVisible());
        return tree;
    }
    static QStringList Texts(const QTreeWidgetItem *parent)
    {
        QStringList out;
        for (int i = 0; i < parent->childCount(); ++i)
            out << parent->child(i)->text(0);
        return out;
    }
    static QTreeWidgetItem *Child(const QTreeWidgetItem *parent, const QString &text)
    {
        for (int i = 0; i < parent->childCount(); ++i)
            if (parent->child(i)->text(0) == text)
                return parent->child(i);
        ADD_FAILURE() << "no node " << text.toStdString();
        return nullptr;
    }
    // A click of that mouse button on the node, scrolled into view.
    static void ClickNode(TfrmRepView *tree, QTreeWidgetItem *node, Qt::MouseButton button = Qt::LeftButton)
    {
        tree->ReportView->scrollToItem(node);
        const QPoint at = tree->ReportView->visualItemRect(node).center();
        QWidget *viewport = tree->ReportView->viewport();
        if (button == Qt::LeftButton) {
            QTest::mouseClick(viewport, button, {}, at);
            return;
        }
        QTest::mousePress(viewport, button, {}, at);
        QTest::mouseRelease(viewport, button, {}, at);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &menu);
    }
    bool AnyMenuOpen() const
    {
        for (QMenu *m : {d->Pop, d->SQLPop, d->OptionPop, d->ParamPop})
            if (m->isVisible())
                return true;
        return false;
    }
    TReportButton *Top(const QString &caption) const
    {
        for (TReportButton *b : d->BarButtons())
            if (b->Caption == caption)
                return b;
        return nullptr;
    }
};

} // namespace

TEST_F(ReportTreeViewTest, TheTreeListsEveryObjectInItsPlaceAndFollowsTheChanges)
{
    ASSERT_TRUE(Start());
    TSQL *sql = AddSQL(QStringLiteral("select CODE from ITEM"));
    for (int i = 0; i < 3; ++i)
        GridMenu(QStringLiteral("Add"));
    const QList<TReportCol *> columns = d->All<TReportCol>(ReportKind::Column);
    ASSERT_EQ(columns.size(), 3);
    IconMenu(QStringLiteral("Add Block"));

    TfrmRepView *tree = ShowTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->windowTitle(), "Object TreeView");
    EXPECT_EQ(tree->RootNode->text(0), "IView - IView3");
    EXPECT_EQ(Texts(tree->RootNode),
              (QStringList{"View SQLs", "View Columns", "View Params", "View Blocks", "View Buttons"}));
    const QList<std::pair<QTreeWidgetItem *, int>> pictures{
        {tree->RootNode, 6}, {tree->SQLNode, 9}, {tree->ColumnNode, 1}, {tree->ParamNode, 5},
        {tree->BlockNode, 8}, {tree->ButtonNode, 10}, {tree->NodeOf(sql), 4}, {tree->NodeOf(columns[0]), 2}};
    for (const auto &[node, picture] : pictures)
        EXPECT_EQ(node->data(0, TfrmRepView::PictureRole).toInt(), picture) << node->text(0).toStdString();
    EXPECT_EQ(Texts(tree->SQLNode), QStringList{"Query1"});
    EXPECT_EQ(Texts(tree->BlockNode), QStringList{"Block1"});
    EXPECT_EQ(Texts(tree->ButtonNode),
              (QStringList{"&Load Transaction", "Printer &Settings", "&Options", "Previe&w", "P&rint", "&Close"}));
    EXPECT_EQ(Child(tree->ButtonNode, "&Options")->childCount(), 8);
    EXPECT_EQ(Texts(Child(tree->ButtonNode, "P&rint")),
              (QStringList{"&Print Report", "Print in Dos Mode", "Print &Document"}));

    // Columns by place: equal places in the order the columns were added, an unplaced column before them all.
    const QString a = columns[0]->FullName, b = columns[1]->FullName, c = columns[2]->FullName;
    EXPECT_EQ(Texts(tree->ColumnNode), (QStringList{a, b, c}));
    columns[2]->SetColumnNo(1);
    EXPECT_EQ(Texts(tree->ColumnNode), (QStringList{a, c, b}));
    columns[1]->SetColumnNo(-1);
    EXPECT_EQ(Texts(tree->ColumnNode), (QStringList{b, a, c}));
    // A rename shows at once, as the plain name.
    columns[0]->SetColumnName(QStringLiteral("Amount"));
    EXPECT_EQ(tree->NodeOf(columns[0])->text(0), "Amount");

    // A parameter added by hand takes the first place: it comes before those of higher order.
    ParamMenu(QStringLiteral("Add Parameter"));
    ParamMenu(QStringLiteral("Add Parameter"));
    const QList<TPrmField *> params = d->All<TPrmField>(ReportKind::Parameter);
    ASSERT_EQ(params.size(), 2);
    EXPECT_EQ(Texts(tree->ParamNode), (QStringList{params[1]->Name, params[0]->Name}));

    // New and removed buttons come and go with their nodes.
    Page(0);
    Choose(d->pnlHeader, QPoint(5, 30), d->OptionPop, QStringLiteral("Add Button"));
    TReportButton *own = d->BarButtons().last();
    EXPECT_EQ(Texts(tree->ButtonNode).last(), own->Caption);
    Click(d->ButtonView(own));
    Choose(d->pnlHeader, QPoint(5, 30), d->OptionPop, QStringLiteral("Remove Button"));
    EXPECT_EQ(tree->ButtonNode->childCount(), 6);
    EXPECT_EQ(tree->NodeOf(own), nullptr);
    // "Add Default Buttons" makes the standard nodes again.
    Choose(d->pnlHeader, QPoint(5, 30), d->OptionPop, QStringLiteral("Add Default Buttons"));
    EXPECT_EQ(tree->ButtonNode->childCount(), 6);
    EXPECT_EQ(Child(tree->ButtonNode, "&Options")->childCount(), 8);
    EXPECT_EQ(tree->NodeOf(Top("&Options")), Child(tree->ButtonNode, "&Options"));
    EXPECT_EQ(Messages(), QStringList());

    // The tree window as a picture in the build folder.
    const QString file = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ObjectTreeView.png"));
    ASSERT_TRUE(tree->grab().save(file));
    EXPECT_EQ(QImage(file).size(), tree->size() * tree->devicePixelRatio());
}

TEST_F(ReportTreeViewTest, SelectionGoesBothWaysAndTheRightButtonOffersTheMenuOfTheKind)
{
    ASSERT_TRUE(Start());
    TSQL *sql = AddSQL(QStringLiteral("select CODE from ITEM"));
    GridMenu(QStringLiteral("Add"));
    GridMenu(QStringLiteral("Add"));
    const QList<TReportCol *> columns = d->All<TReportCol>(ReportKind::Column);
    IconMenu(QStringLiteral("Add Block"));
    TReportBlock *block = d->All<TReportBlock>(ReportKind::Block).value(0);
    ASSERT_NE(block, nullptr);
    TfrmRepView *tree = ShowTree();
    ASSERT_NE(tree, nullptr);

    // A column's node moves the grid to the column.
    ClickGridColumn(columns[1]->ColumnNo);
    ClickNode(tree, tree->NodeOf(columns[0]));
    EXPECT_EQ(d->Selection, QList<TReportComponent *>{columns[0]});
    EXPECT_EQ(d->Grid->Grid().Col(), columns[0]->ColumnNo);
    EXPECT_FALSE(d->ColumnFromList);
    // The designer's selection selects the node.
    Click(d->NameLabelOf(sql));
    EXPECT_EQ(tree->ReportView->currentItem(), tree->NodeOf(sql));

    // A drop-down button's node selects it and opens its drop-down.
    TReportButton *next = d->DropDownButtons(Top("&Options")).value(1);
    ClickNode(tree, tree->NodeOf(next));
    EXPECT_EQ(d->Selection, QList<TReportComponent *>{next});
    EXPECT_TRUE(d->ButtonView(Top("&Options"))->SubPanel()->isVisible());

    // The right button: a block is selected and offers no menu; a column offers the grid's menu for itself.
    ClickNode(tree, tree->NodeOf(block), Qt::RightButton);
    EXPECT_EQ(d->Selection, QList<TReportComponent *>{block});
    EXPECT_EQ(tree->ContextMenu(), nullptr);
    EXPECT_FALSE(AnyMenuOpen());
    EXPECT_EQ(tree->ReportView->currentItem(), tree->NodeOf(block));
    const QList<std::pair<TReportComponent *, QMenu *>> menus{
        {columns[1], d->Pop}, {sql, d->SQLPop}, {d->Header, d->OptionPop}};
    for (const auto &[object, menu] : menus) {
        ClickNode(tree, tree->NodeOf(object), Qt::RightButton);
        EXPECT_EQ(d->Selection, QList<TReportComponent *>{object});
        EXPECT_EQ(tree->ContextMenu(), menu);
        ASSERT_TRUE(Until([m = menu] { return m->isVisible(); }));
        QTest::keyClick(menu, Qt::Key_Escape);
        Until([m = menu] { return !m->isVisible(); });
    }
    ClickNode(tree, tree->NodeOf(columns[1]), Qt::RightButton);
    EXPECT_EQ(d->Grid->Grid().Col(), columns[1]->ColumnNo);
    QTest::keyClick(d->Pop, Qt::Key_Escape);
    Until([this] { return !d->Pop->isVisible(); });
    EXPECT_EQ(Messages(), QStringList());
}

TEST_F(ReportTreeViewTest, ButtonsAreDraggedAmongTheirSiblingsOnlyAndTheBarFollows)
{
    ASSERT_TRUE(Start());
    TSQL *sql = AddSQL(QStringLiteral("select CODE from ITEM"));
    GridMenu(QStringLiteral("Add"));
    GridMenu(QStringLiteral("Add"));
    const QList<TReportCol *> columns = d->All<TReportCol>(ReportKind::Column);
    TfrmRepView *tree = ShowTree();
    ASSERT_NE(tree, nullptr);
    TReportTree *view = tree->ReportView;
    QTreeWidgetItem *close = tree->NodeOf(Top("&Close"));
    QTreeWidgetItem *load = tree->NodeOf(Top("&Load Transaction"));
    QTreeWidgetItem *prior = tree->NodeOf(d->DropDownButtons(Top("&Options")).value(0));
    QTreeWidgetItem *factor = tree->NodeOf(d->DropDownButtons(Top("&Options")).value(7));
    const QList<std::tuple<const char *, QTreeWidgetItem *, QTreeWidgetItem *, bool>> drops{
        {"column onto a column", tree->NodeOf(columns[1]), tree->NodeOf(columns[0]), false},
        {"column onto an SQL", tree->NodeOf(columns[1]), tree->NodeOf(sql), false},
        {"SQL onto the SQL folder's sibling", tree->NodeOf(sql), tree->ColumnNode, false},
        {"button onto another folder's node", close, tree->NodeOf(sql), false},
        {"button onto a drop-down button", close, prior, false},
        {"folder onto a folder", tree->ButtonNode, tree->SQLNode, false},
        {"button onto itself", close, close, false},
        {"button onto a sibling", close, load, true},
        {"drop-down button onto a sibling", factor, prior, true}};
    for (const auto &[what, dragged, target, accepted] : drops)
        EXPECT_EQ(view->AcceptsDrop(dragged, target), accepted) << what;

    // A refused drop changes nothing.
    view->setCurrentItem(tree->NodeOf(columns[1]));
    view->DropOnto(tree->NodeOf(columns[1]), tree->NodeOf(columns[0]));
    EXPECT_EQ(tree->ColumnNode->child(0), tree->NodeOf(columns[0]));

    // "&Close" before "&Load Transaction": the node and the bar; the save's ordering numbers it first.
    view->setCurrentItem(close);
    view->DropOnto(close, load);
    EXPECT_EQ(tree->ButtonNode->child(0), close);
    EXPECT_EQ(d->BarButtons().value(0), Top("&Close"));
    EXPECT_EQ(d->BarButtons().value(1), Top("&Load Transaction"));
    d->OrderButtons();
    EXPECT_EQ(Top("&Close")->ButtonOrder, 1);
    EXPECT_EQ(Top("&Load Transaction")->ButtonOrder, 2);
    EXPECT_EQ(Top("P&rint")->ButtonOrder, 6);

    // Within a drop-down the column follows.
    view->setCurrentItem(factor);
    view->DropOnto(factor, prior);
    const QList<TReportButton *> options = d->DropDownButtons(Top("&Options"));
    EXPECT_EQ(options.value(0)->Caption, "Set Factor");
    EXPECT_EQ(options.value(1)->Caption, "&Prior");
    d->OrderButtons();
    EXPECT_EQ(options.value(0)->ButtonOrder, 1);
    EXPECT_EQ(options.value(0)->OwnerOrder, 4);
    EXPECT_EQ(Messages(), QStringList());
}

TEST_F(ReportTreeViewTest, OneWindowForEveryCtrlF11DockedUnderTheInspectorAndUnboundWhenClosed)
{
    // The docked place: the inspector gives the window's height at its bottom; a resize gives it back above.
    const TTreeDock dock = DockUnderInspector(QRect(758, 100, 266, 638), 212);
    EXPECT_EQ(dock.Inspector, QRect(758, 100, 266, 426));
    EXPECT_EQ(dock.Tree, QRect(758, 526, 266, 212));
    EXPECT_EQ(InspectorHeightAbove(QRect(758, 100, 266, 426), QRect(758, 450, 266, 288)), 350);
    EXPECT_EQ(InspectorHeightAbove(QRect(758, 100, 266, 426), QRect(700, 450, 266, 288)), 426);

    ASSERT_TRUE(Start());
    ParamMenu(QStringLiteral("Add Parameter"));
    GridMenu(QStringLiteral("Add"));
    GridMenu(QStringLiteral("Add"));
    const QList<TReportCol *> columns = d->All<TReportCol>(ReportKind::Column);
    QWidget &inspector = Inspector();
    const int height = inspector.height();

    TfrmRepView *tree = ShowTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->InspectorHeight, height);
    EXPECT_EQ(inspector.height(), height - tree->height());
    EXPECT_TRUE(d->ObjectTreeViewOpen());
    tree->close();
    EXPECT_EQ(inspector.height(), height);
    EXPECT_FALSE(d->ObjectTreeViewOpen());

    // Closed, the tree follows no column's place any more.
    EXPECT_FALSE(static_cast<bool>(columns[0]->OnColumnNoChange));
    const QStringList before = Texts(tree->ColumnNode);
    columns[0]->SetColumnNo(5);
    EXPECT_EQ(Texts(tree->ColumnNode), before);

    // Ctrl+F11 in a parameter control and in the grid shows the same window again, rebuilt and docked.
    ClickParameter(d->All<TPrmField>(ReportKind::Parameter)[0]);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(ShowTree(QApplication::focusWidget()), tree);
    EXPECT_EQ(Texts(tree->ColumnNode), (QStringList{columns[1]->FullName, columns[0]->FullName}));
    EXPECT_TRUE(static_cast<bool>(columns[0]->OnColumnNoChange));
    EXPECT_EQ(inspector.height(), height - tree->height());
    tree->close();
    Page(0);
    ClickGridColumn(1);
    EXPECT_EQ(ShowTree(d->Grid->viewport()), tree);
    EXPECT_EQ(d->findChildren<TfrmRepView *>().size(), 1);
    EXPECT_TRUE(static_cast<bool>(tree->OnNodeMoved));

    // The designer closes with its tree open: the window goes first and lets go of every object.
    QPointer<TfrmRepView> open(tree);
    m_dialogs.answer(mrNo);
    d->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(open.isNull());
    d = nullptr;
}
