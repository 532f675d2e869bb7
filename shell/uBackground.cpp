/*
 * Shows the program's menu as a tree in a frameless window below the main bar and starts the
 * option the user picks. The first show runs RebuildExplorer, which reads the menu rows through
 * m_builder, copies them to MenuNodes if that is set, and lets BuildFunctionTree fill the widgets.
 * m_tree and m_items run in step: each tree item carries its position in m_tree.Items, and
 * OpenOption uses it to pass the menu path and option type to OnOption. Later shows keep the tree,
 * so whoever changes the company must call RebuildExplorer.
 */
#include "shell/uBackground.h"

#include "foundation/UPDM.h"
#include "foundation/uGeneralFunctions.h"
#include "foundation/uSkin.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "shell/ShellGlobals.h"
#include "shell/uGeneralFunctionsWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Holds the item's position in m_tree.Items; Qt::UserRole itself is taken by the index of the node
// image.
constexpr int ItemRole = Qt::UserRole + 1;
}

// A window of its own, not a tool window of the bar: the window manager would raise a tool window with the bar, over
// the document window whose tool bar the user clicks there.
TfmBackGround::TfmBackGround(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TfmBackGround"));
    setWindowTitle(QStringLiteral("Menu Explorer"));

    // Node images by index: none, folder, entry, other row, query, open folder.
    QStyle *style = QApplication::style();
    // The order is fixed by use: menu entries name their image by this index, and the handlers for
    // expanding and collapsing swap 1 and 5.
    m_images = {QIcon(), style->standardIcon(QStyle::SP_DirClosedIcon), style->standardIcon(QStyle::SP_FileIcon),
                style->standardIcon(QStyle::SP_FileLinkIcon), style->standardIcon(QStyle::SP_FileDialogDetailedView),
                style->standardIcon(QStyle::SP_DirOpenIcon)};

    ToolBar1 = new QWidget(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    auto *navigator = new QLabel(QStringLiteral(" Menu Explorer"), ToolBar1);
    navigator->setObjectName(QStringLiteral("lblNavigator"));
    (new QHBoxLayout(ToolBar1))->addWidget(navigator);
    ToolBar1->hide();

    auto *pgcMenu = new QTabWidget(this);
    pgcMenu->setObjectName(QStringLiteral("pgcMenu"));
    // With a single page the tab bar stays out of sight.
    pgcMenu->setTabBarAutoHide(true);
    auto *tsMenu = new QWidget(pgcMenu);
    tsMenu->setObjectName(QStringLiteral("tsMenu"));
    tvwFunction = new QTreeWidget(tsMenu);
    tvwFunction->setObjectName(QStringLiteral("tvwFunction"));
    tvwFunction->setHeaderHidden(true);
    tvwFunction->setIndentation(22);
    tvwFunction->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvwFunction->setExpandsOnDoubleClick(true);
    // Key presses go to the tree while it has the focus, so this window sees Enter only through a
    // filter.
    tvwFunction->installEventFilter(this);
    auto *menuLayout = new QVBoxLayout(tsMenu);
    menuLayout->setContentsMargins(0, 0, 0, 0);
    menuLayout->addWidget(tvwFunction);
    pgcMenu->addTab(tsMenu, QString());

    // The option box of the main window takes the place of the search page, which stays hidden.
    auto *tsSearch = new QWidget(this);
    tsSearch->setObjectName(QStringLiteral("tsSearch"));
    tsSearch->setWindowTitle(QStringLiteral("Search"));
    auto *lblSearch = new QLabel(QStringLiteral("Search"), tsSearch);
    lblSearch->setObjectName(QStringLiteral("lblSearch"));
    auto *edtSearch = new QLineEdit(tsSearch);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    tvwFunctionList = new QListWidget(tsSearch);
    tvwFunctionList->setObjectName(QStringLiteral("tvwFunctionList"));
    // The list sorts itself by caption, so a row number in it is not an index into
    // m_tree.OptionItems.
    tvwFunctionList->setSortingEnabled(true);
    auto *searchLayout = new QVBoxLayout(tsSearch);
    searchLayout->addWidget(lblSearch);
    searchLayout->addWidget(edtSearch);
    searchLayout->addWidget(tvwFunctionList);
    tsSearch->hide();
    auto *pmnuSearch = new QMenu(this);
    pmnuSearch->setObjectName(QStringLiteral("pmnuSearch"));
    pmnuSearch->addAction(QStringLiteral("&Find In Menu Tree"))->setObjectName(QStringLiteral("FindInMenuTree1"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(pgcMenu);

    connect(tvwFunction, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) { OpenOption(item); });
    // Only closed folders change: an item with image 1 gets 5 and the open folder's icon, and
    // collapsing turns 5 back into 1. The stored index must change with the icon, as the other
    // handler tests it. Items with other images keep theirs, even with children.
    connect(tvwFunction, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        if (item->data(0, Qt::UserRole).toInt() == 1) {
            item->setData(0, Qt::UserRole, 5);
            item->setIcon(0, m_images.at(5));
        }
    });
    connect(tvwFunction, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *item) {
        if (item->data(0, Qt::UserRole).toInt() == 5) {
            item->setData(0, Qt::UserRole, 1);
            item->setIcon(0, m_images.at(1));
        }
    });
    if (QScreen *screen = QGuiApplication::primaryScreen())
        connect(screen, &QScreen::availableGeometryChanged, this, &TfmBackGround::PlaceExplorer);

    resize(Shell().ExplorerWidth, 400);
    ScaleFormToSkin(this);
}

// The section is applied before the two colours are read, so both come from the skin as the
// MenuTree section leaves it.
void TfmBackGround::ApplyExplorerSkin()
{
    Skin().ApplySection(QStringLiteral("MenuTree"));
    SetWidgetColours(tvwFunction, Skin().TreeBackgroundColor);
    SetWidgetColours(ToolBar1, Skin().HeadingColor);
}

void TfmBackGround::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The first show loads the menu; showing it again (the program restored after a minimise) keeps the tree as
    // the user left it. A company switch rebuilds it explicitly.
    if (event->spontaneous() || m_loaded)
        return;
    ApplyExplorerSkin();
    RebuildExplorer();
}

// Loads the menu for the present user and company and rebuilds everything that depends on it.
// Without a data module the builder keeps the database, user and position it had.
void TfmBackGround::RebuildExplorer()
{
    if (TPDM *pdm = TPDM::Instance()) {
        m_builder.DatabaseName = pdm->DatabaseName;
        m_builder.UserName = pdm->UserName;
        m_builder.Position = pdm->Position;
    }
    try {
        m_builder.LoadMenuRows();
    } catch (const Exception &e) {
        // Showing the explorer runs from the event loop: a menu that cannot be read is reported and leaves the
        // tree empty, and the program stays signed in.
        m_builder.Nodes.clear();
        ShowMessage(e.Message());
    }
    // Done after a failed load as well: BuildFunctionTree prefers this list to the builder's, and
    // it would otherwise show the old menu again.
    if (MenuNodes)
        *MenuNodes = m_builder.Nodes;
    // Set even when the rows could not be read, so showing the window again does not repeat the
    // attempt or its message; only a direct call of RebuildExplorer does.
    m_loaded = true;
    BuildFunctionTree();
    PlaceExplorer();
    Shell().ExplorerReady = true;
}

// Turns the flat list of entries into tree items in one pass. A parent has to stand before its
// children, because it is looked up among the items already made: an entry with Parent 0 hangs
// below m_items[0], one with Parent -1 becomes a top item.
void TfmBackGround::BuildFunctionTree()
{
    // This deletes the tree items, so the pointers in m_items are stale from here until the list
    // is cleared below.
    tvwFunction->clear();
    tvwFunctionList->clear();
    OptionSearchList.clear();
    m_items.clear();
    m_tree = BuildMenuTree(MenuNodes ? *MenuNodes : m_builder.Nodes);
    for (int i = 0; i < m_tree.Items.size(); ++i) {
        const TMenuTreeItem &entry = m_tree.Items.at(i);
        QTreeWidgetItem *parent = entry.Parent >= 0 ? m_items.at(entry.Parent) : nullptr;
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvwFunction);
        item->setText(0, entry.Rec.Caption);
        item->setData(0, Qt::UserRole, entry.Image);
        item->setData(0, ItemRole, i);
        // value() gives an empty icon for an image index outside the list, where at() would not
        // allow one.
        item->setIcon(0, m_images.value(entry.Image));
        m_items.append(item);
    }
    OptionSearchList = m_tree.OptionSearchList;
    for (int index : m_tree.OptionItems)
        tvwFunctionList->addItem(m_tree.Items.at(index).Rec.Caption);
}

// Counts options only, not all entries, and so goes through two lists. If OptionItems is {1, 4},
// index 1 gives m_items[4], while -1 and 2 give a null pointer.
QTreeWidgetItem *TfmBackGround::OptionItem(int index) const
{
    if (index < 0 || index >= m_tree.OptionItems.size())
        return nullptr;
    return m_items.value(m_tree.OptionItems.at(index));
}

// Reached by double click and by Enter, the latter also with no current item, hence the null test.
// Folders, of node type F in either case, start nothing.
void TfmBackGround::OpenOption(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const int index = item->data(0, ItemRole).toInt();
    if (index < 0 || index >= m_tree.Items.size())
        return;
    const TFunctionNodeRec &rec = m_tree.Items.at(index).Rec;
    if (rec.NodeType.compare(QLatin1String("F"), Qt::CaseInsensitive) == 0)
        return;
    // Copies: a company switch run by the option rebuilds the tree while the option runs.
    const QString optionType = rec.OptionType;
    // The path is worked out before the handler runs. Afterwards neither rec nor item may be used,
    // as both can be gone if the option rebuilt the tree.
    if (OnOption)
        OnOption(m_tree.MenuPath(index), optionType);
}

// Goes back to the narrow width only if the explorer was widened, and clears the mark, so a second
// call changes nothing. The widget passed in plays no part.
void TfmBackGround::CollapseExplorer(QWidget *)
{
    if (Widened)
        resize(Shell().ExplorerNarrowWidth, height());
    Widened = false;
}

// Fills the work area from one pixel below the main bar to the bottom and keeps the current width,
// so a widened explorer stays wide. With a work area 1040 high starting at 0 and a bar of 100, the
// window starts at 101 and is 939 high.
void TfmBackGround::PlaceExplorer()
{
    const QRect area = WorkArea();
    setGeometry(area.left(), area.top() + MainBarHeight + 1, width(), area.height() - MainBarHeight - 1);
}

void TfmBackGround::closeEvent(QCloseEvent *event)
{
    // The explorer lives until the program ends or a company switch replaces it.
    event->ignore();
}

void TfmBackGround::changeEvent(QEvent *event)
{
    // The event comes both when the window becomes active and when it stops being so; only the
    // first puts it back in place.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        PlaceExplorer();
    QWidget::changeEvent(event);
}

bool TfmBackGround::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == tvwFunction && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OpenOption(tvwFunction->currentItem());
            // The key is used up here even on a folder or with nothing selected, so the tree does
            // not act on it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
