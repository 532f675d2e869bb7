/*
 * Shows the users and the menu as two trees over one model and turns clicks, edits and drops into
 * model calls. FormCreate opens the queries, the first show loads the model from them, and SaveAll
 * writes it back. The node in m_shown decides what the menu tree does: for the super user its
 * structure is edited, for others their rights are toggled. Tree items hold raw pointers to model
 * nodes, so structural changes go to the model first and the tree is then rebuilt. While m_filling
 * is set, the trees' change signals are ignored.
 */
#include "admin/ui/ufrmUserManager.h"

#include "admin/ui/uFrmSetPassword.h"
#include "designer/UFormwrightDM.h"
#include "foundation/uKorvexIni.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

using namespace AccessControl;

namespace {

// The site's default for a super user that has no row yet, a key of the designer's Korvex.INI (empty: none).
const QString SuperUserPasswordKey = QStringLiteral("DefaultSuperUserPassword");

// A menu row's icon is two squares with a gap, 16 + 4 + 16 = 36 pixels wide: the right's state on
// the left, the node type on the right. StateImageRect covers the left square only, so these
// sizes, the drawing and the click area have to change together.
constexpr int ImageSize = 16;
constexpr int ImageGap = 4;
// NodeRole carries the address of the model node behind an item. The item does not own it, so a
// node may be removed only if the tree is rebuilt before the item is used again.
constexpr int NodeRole = Qt::UserRole;
constexpr int StateRole = Qt::UserRole + 1;

// The icon of a node type: "F" 1, "E" 2, "O", "B" and "S" 3, "Q" 4, anything else 0.
int TypeImage(const QString &nodeType)
{
    const QString t = nodeType.trimmed().toUpper();
    if (t == QLatin1String("F"))
        return 1;
    if (t == QLatin1String("E"))
        return 2;
    if (t == QLatin1String("O") || t == QLatin1String("B") || t == QLatin1String("S"))
        return 3;
    if (t == QLatin1String("Q"))
        return 4;
    return 0;
}

// Fills the left square of the icon: a green disc with a tick when allowed, a red one with a cross
// otherwise. A locked state keeps its sign but gets a paler disc and a grey block in the lower
// right corner.
void DrawState(QPainter &p, int state)
{
    const bool allowed = state == Allowed || state == AllowedLocked;
    const bool locked = state == AllowedLocked || state == NotAllowedLocked;
    QColor colour = allowed ? QColor(0, 150, 0) : QColor(200, 0, 0);
    if (locked)
        colour = colour.lighter(170);
    p.setPen(QPen(colour.darker(130), 1));
    p.setBrush(colour);
    p.drawEllipse(QRect(2, 2, ImageSize - 4, ImageSize - 4));
    p.setPen(QPen(Qt::white, 2));
    if (allowed) {
        p.drawLine(5, 8, 7, 11);
        p.drawLine(7, 11, 11, 5);
    } else {
        p.drawLine(5, 5, 11, 11);
        p.drawLine(11, 5, 5, 11);
    }
    if (locked) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(90, 90, 90));
        p.drawRect(QRect(9, 9, 6, 6));
    }
}

void DrawType(QPainter &p, int image)
{
    // The shift moves the painter's origin 20 pixels to the right and is not undone, so whatever
    // belongs in the left square has to be drawn before this call. Image 0 then draws nothing and
    // leaves the right half transparent.
    p.translate(ImageSize + ImageGap, 0);
    p.setPen(QColor(60, 60, 60));
    switch (image) {
    case 1:
        p.setBrush(QColor(240, 200, 60));
        p.drawRect(QRect(1, 4, 14, 10));
        p.drawRect(QRect(1, 2, 6, 2));
        break;
    case 2:
        p.setBrush(Qt::white);
        p.drawRect(QRect(3, 1, 10, 14));
        p.drawLine(5, 5, 11, 5);
        p.drawLine(5, 8, 11, 8);
        p.drawLine(5, 11, 11, 11);
        break;
    case 3:
        p.setBrush(QColor(190, 190, 190));
        p.drawRoundedRect(QRect(1, 4, 14, 8), 2, 2);
        break;
    case 4:
        p.setBrush(QColor(70, 120, 220));
        p.drawPolygon(QPolygon({QPoint(8, 1), QPoint(15, 8), QPoint(8, 15), QPoint(1, 8)}));
        break;
    default:
        break;
    }
}

QIcon NodeIcon(int state, int typeImage)
{
    QPixmap pixmap(2 * ImageSize + ImageGap, ImageSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    DrawState(p, state);
    DrawType(p, typeImage);
    // The painter has to be finished before the pixmap is copied into the icon.
    p.end();
    return QIcon(pixmap);
}

// The user tree's images: 2 department, 3 user category, 4 user (the level plus one); the super user none.
QIcon UserIcon(int level)
{
    QPixmap pixmap(ImageSize, ImageSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colours[] = {QColor(120, 0, 120), QColor(30, 90, 180), QColor(0, 140, 140), QColor(80, 80, 80)};
    // The level indexes four colours; clamping keeps a value outside 0 to 3 inside the array, so 5
    // takes the last colour.
    p.setPen(colours[qBound(0, level, 3)].darker(130));
    p.setBrush(colours[qBound(0, level, 3)]);
    p.drawEllipse(QRect(5, 1, 6, 6));
    p.drawRoundedRect(QRect(2, 8, 12, 7), 3, 3);
    p.end();
    return QIcon(pixmap);
}

// The object name is more than a label for the option type entries: PrepareMenuNodeMenu finds out
// by it which entry to enable and tick.
QAction *Item(QMenu *menu, const QString &text, const char *name)
{
    QAction *a = menu->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

// Reads the pointer stored under NodeRole; a null item, or one without that data, gives null. The
// type is not checked: T has to be TUserNode for items of tvwUser and TFunctionNodeRec for items
// of tvwFunction, which is why the window goes through UserNode and MenuNode.
template <typename T>
T *FromItem(QTreeWidgetItem *item)
{
    return item ? reinterpret_cast<T *>(item->data(0, NodeRole).value<quintptr>()) : nullptr;
}

} // namespace

// ---- TAccessTree

TAccessTree::TAccessTree(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

// A drag starts with a left press, which makes the pressed item current, so the current item
// stands for the dragged one during the whole drag.
QTreeWidgetItem *TAccessTree::dragged() const
{
    return currentItem();
}

// Gives the state square in viewport coordinates, the same ones mouse events use. It follows the
// item's indentation, skips the style's margin before the icon and centres the square in the row:
// a row 22 pixels high that starts at y = 40 puts its top at 40 + (22 - 16) / 2 = 43.
QRect TAccessTree::StateImageRect(QTreeWidgetItem *item) const
{
    const QRect row = visualItemRect(item);
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return QRect(row.left() + margin, row.top() + (row.height() - ImageSize) / 2, ImageSize, ImageSize);
}

// Only this tree's own items are dragged onto it: a drag from another widget is refused, one from outside the
// program must carry the tree's item format.
bool TAccessTree::ownDrag(const QDropEvent *event) const
{
    if (event->source())
        return event->source() == this;
    const QStringList types = model()->mimeTypes();
    return !types.isEmpty() && event->mimeData() && event->mimeData()->hasFormat(types.first());
}

// Entering is accepted without looking at a target, since the pointer has not settled on one;
// dragMoveEvent then decides for each position.
void TAccessTree::dragEnterEvent(QDragEnterEvent *event)
{
    if (ownDrag(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TAccessTree::dragMoveEvent(QDragMoveEvent *event)
{
    QTreeWidgetItem *target = itemAt(event->position().toPoint());
    // With no CanDrop hook set, every position is refused.
    if (ownDrag(event) && CanDrop && CanDrop(dragged(), target)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TAccessTree::dropEvent(QDropEvent *event)
{
    QTreeWidgetItem *target = itemAt(event->position().toPoint());
    QTreeWidgetItem *source = dragged();
    // The tree never moves items itself: the window moves the model's node and rebuilds, once the drag is over.
    event->setDropAction(Qt::CopyAction);
    // The copy action also matters to the drag's source: after a move action Qt's item view would
    // delete the dragged row itself. The event is accepted even if the checks below then turn the
    // drop down.
    event->accept();
    if (!ownDrag(event) || !CanDrop || !Dropped || !CanDrop(source, target))
        return;
    // The position is converted now because the event no longer exists when the timer fires. The
    // two items are captured as plain pointers, so the tree must not be rebuilt between the drop
    // and the callback.
    const QPoint global = viewport()->mapToGlobal(event->position().toPoint());
    QTimer::singleShot(0, this, [this, source, target, global] { Dropped(source, target, global); });
}

// A hook that answers true swallows the press: the base class then neither changes the selection
// nor prepares a drag. The window uses this for its context menus. keyPressEvent follows the same
// rule.
void TAccessTree::mousePressEvent(QMouseEvent *event)
{
    if (MouseDown && MouseDown(event))
        return;
    QTreeWidget::mousePressEvent(event);
}

// The base class goes first here, so the hook runs when Qt's own handling of the click is
// finished.
void TAccessTree::mouseReleaseEvent(QMouseEvent *event)
{
    QTreeWidget::mouseReleaseEvent(event);
    if (MouseUp)
        MouseUp(event);
}

void TAccessTree::keyPressEvent(QKeyEvent *event)
{
    if (KeyDown && KeyDown(event))
        return;
    QTreeWidget::keyPressEvent(event);
}

// ---- TfrmUserManager

TfrmUserManager::TfrmUserManager(TFormwrightDM *dm, QWidget *parent) : QWidget(parent, Qt::Window), m_dm(dm)
{
    setObjectName(QStringLiteral("TfrmUserManager"));
    setWindowTitle(QStringLiteral("Access Control"));

    lblUser = new QLabel(QStringLiteral(" &User Tree"), this);
    lblUser->setObjectName(QStringLiteral("lblUser"));
    lblFunction = new QLabel(QStringLiteral("&Menu Tree"), this);
    lblFunction->setObjectName(QStringLiteral("lblFunction"));
    splOrgFunc = new QSplitter(Qt::Horizontal, this);
    splOrgFunc->setObjectName(QStringLiteral("splOrgFunc"));
    tvwUser = new TAccessTree(splOrgFunc);
    tvwUser->setObjectName(QStringLiteral("tvwUser"));
    tvwUser->setIconSize(QSize(ImageSize, ImageSize));
    tvwUser->setDragEnabled(true);
    tvwUser->setEditTriggers(QAbstractItemView::EditKeyPressed);
    // Sorting keeps siblings in the user tree in order of their text, whatever order the model
    // has, and a renamed item moves to its new place. The menu tree is left unsorted, because
    // there the order of the model's children is the menu's order and has to show.
    tvwUser->setSortingEnabled(true);
    tvwUser->sortByColumn(0, Qt::AscendingOrder);
    tvwFunction = new TAccessTree(splOrgFunc);
    tvwFunction->setObjectName(QStringLiteral("tvwFunction"));
    tvwFunction->setIconSize(QSize(2 * ImageSize + ImageGap, ImageSize));
    // Double click and keys do not open an editor by themselves in the menu tree; the F2 hook and
    // the handlers that add nodes call editItem, so the rules about who may be renamed stay in one
    // place.
    tvwFunction->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lblUser->setBuddy(tvwUser);
    lblFunction->setBuddy(tvwFunction);
    splOrgFunc->setStretchFactor(0, 1);
    splOrgFunc->setStretchFactor(1, 2);

    auto *labels = new QHBoxLayout;
    labels->setContentsMargins(0, 0, 0, 0);
    labels->addWidget(lblUser);
    labels->addWidget(lblFunction, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(labels);
    layout->addWidget(splOrgFunc, 1);

    pmnuUser = new QMenu(this);
    pmnuUser->setObjectName(QStringLiteral("pmnuUser"));
    SetPassword1 = Item(pmnuUser, QStringLiteral("Change Password"), "SetPassword1");
    AddGroup1 = Item(pmnuUser, QStringLiteral("Add Department"), "AddGroup1");
    AddUser1 = Item(pmnuUser, QStringLiteral("Add User Category"), "AddUser1");
    AddUser2 = Item(pmnuUser, QStringLiteral("Add User"), "AddUser2");
    pmnuUser->addSeparator();
    RemoveGroup1 = Item(pmnuUser, QStringLiteral("Remove"), "RemoveGroup1");
    pmnuUser->addSeparator();
    Save1 = Item(pmnuUser, QStringLiteral("Save"), "Save1");

    pmnuFunction = new QMenu(this);
    pmnuFunction->setObjectName(QStringLiteral("pmnuFunction"));
    Enable1 = Item(pmnuFunction, QStringLiteral("Disable"), "Enable1");
    Hide1 = Item(pmnuFunction, QStringLiteral("Hide"), "Hide1");
    Hide1->setVisible(false);
    SetOptionType1 = pmnuFunction->addMenu(QStringLiteral("Set Option Type"));
    SetOptionType1->setObjectName(QStringLiteral("SetOptionType1"));
    // Each row holds the visible text, the object name and the option type written into the
    // record; a row of nulls becomes a separator. Text and type can differ: "Utility" stores
    // "Util". For the three entry kinds they must stay equal, because PrepareMenuNodeMenu ticks
    // those by comparing the text with the stored type.
    const struct
    {
        const char *text;
        const char *name;
        const char *type;
    } setTypes[] = {{"Entry", "Entry1", "Entry"},           {"Voucher", "Voucher1", "Voucher"},
                    {"TreeDoc", "TreeDoc1", "TreeDoc"},     {nullptr, nullptr, nullptr},
                    {"Report", "Report1", "Report"},        {"Query", "Query1", "Query"},
                    {"Tree Query", "TreeQuery1", "TreeQuery"}, {"Form Report", "FormReport1", "FormReport"},
                    {"Report Setup", "ReportSetup1", "Report Setup"}, {nullptr, nullptr, nullptr},
                    {"Utility", "Default2", "Util"}};
    for (const auto &t : setTypes) {
        if (!t.text) {
            SetOptionType1->addSeparator();
            continue;
        }
        QAction *a = Item(SetOptionType1, QString::fromLatin1(t.text), t.name);
        a->setCheckable(true);
        const QString type = QString::fromLatin1(t.type);
        connect(a, &QAction::triggered, this, [this, type] { SetOptionType(type); });
    }
    pmnuFunction->addSeparator();
    AddFolder1 = Item(pmnuFunction, QStringLiteral("Add Folder"), "AddFolder1");
    AddOption1 = pmnuFunction->addMenu(QStringLiteral("Add Option"));
    AddOption1->setObjectName(QStringLiteral("AddOption1"));
    const struct
    {
        const char *text;
        const char *name;
        const char *type;
    } addTypes[] = {{"Report", "Report2", "Report"},           {"Query", "Query2", "Query"},
                    {"Tree Query", "TreeQuery2", "TreeQuery"}, {"Form Report", "FormReport2", "FormReport"},
                    {"Report Setup", "ReportSetup2", "Report Setup"}, {nullptr, nullptr, nullptr},
                    {"Utility", "Default1", "Util"}};
    for (const auto &t : addTypes) {
        if (!t.text) {
            AddOption1->addSeparator();
            continue;
        }
        QAction *a = Item(AddOption1, QString::fromLatin1(t.text), t.name);
        const QString type = QString::fromLatin1(t.type);
        // The type is captured by value, as the loop variable is gone by the time the action is
        // triggered.
        connect(a, &QAction::triggered, this, [this, type] { run([=, this] { AddOption(type); }); });
    }
    AddReportButton1 = Item(pmnuFunction, QStringLiteral("Add Report Button"), "AddReportButton1");
    pmnuFunction->addSeparator();
    Remove1 = Item(pmnuFunction, QStringLiteral("Remove"), "Remove1");
    pmnuFunction->addSeparator();
    Save2 = Item(pmnuFunction, QStringLiteral("Save"), "Save2");

    pmnuDnD = new QMenu(this);
    pmnuDnD->setObjectName(QStringLiteral("pmnuDnD"));
    AddChild1 = Item(pmnuDnD, QStringLiteral("Add Child"), "AddChild1");
    Insert1 = Item(pmnuDnD, QStringLiteral("Insert"), "Insert1");
    Cancel1 = Item(pmnuDnD, QStringLiteral("Cancel"), "Cancel1");
    for (const auto &[text, name] : {std::pair{"Add Child Last", "AddChildLast1"}, std::pair{"Add First", "AddFirst1"},
                                     std::pair{"Add Last", "AddLast1"}})
        Item(pmnuDnD, QString::fromLatin1(text), name)->setVisible(false);

    // Wraps a handler in run(), so an exception ends in a message box. Qt does not support
    // exceptions that leave a slot and travel through its event loop.
    const auto guarded = [this](void (TfrmUserManager::*handler)()) {
        return [this, handler] { run([=, this] { (this->*handler)(); }); };
    };
    connect(SetPassword1, &QAction::triggered, this, guarded(&TfrmUserManager::SetPassword1Click));
    connect(AddGroup1, &QAction::triggered, this, guarded(&TfrmUserManager::AddGroup1Click));
    connect(AddUser1, &QAction::triggered, this, guarded(&TfrmUserManager::AddUser1Click));
    connect(AddUser2, &QAction::triggered, this, guarded(&TfrmUserManager::AddUser2Click));
    connect(RemoveGroup1, &QAction::triggered, this, guarded(&TfrmUserManager::RemoveGroup1Click));
    connect(Save1, &QAction::triggered, this, guarded(&TfrmUserManager::Save1Click));
    connect(Save2, &QAction::triggered, this, guarded(&TfrmUserManager::Save1Click));
    connect(Enable1, &QAction::triggered, this, guarded(&TfrmUserManager::Enable1Click));
    connect(AddFolder1, &QAction::triggered, this, guarded(&TfrmUserManager::AddFolder1Click));
    connect(AddReportButton1, &QAction::triggered, this, guarded(&TfrmUserManager::AddReportButton1Click));
    connect(Remove1, &QAction::triggered, this, guarded(&TfrmUserManager::Remove1Click));
    connect(splOrgFunc, &QSplitter::splitterMoved, this, [this] { splOrgFuncMoved(); });

    // Filling a tree emits the same signals as the user does. The m_filling checks keep a rebuild
    // from being taken for a selection or a rename.
    connect(tvwUser, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        if (!m_filling)
            run([=, this] { tvwUserChange(current); });
    });
    connect(tvwUser, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) {
        if (!m_filling)
            tvwUserEdited(item);
    });
    connect(tvwFunction, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) {
        if (!m_filling)
            tvwFunctionEdited(item);
    });

    // Right and middle button open the menu on the item under the pointer. That item is made
    // current first, and the selection change runs at once, so the menu is prepared for the node
    // it is opened on. On empty space the item is null and the current one stays.
    tvwUser->MouseDown = [this](QMouseEvent *event) {
        if (event->button() != Qt::RightButton && event->button() != Qt::MiddleButton)
            return false;
        QTreeWidgetItem *item = tvwUser->itemAt(event->position().toPoint());
        if (item)
            tvwUser->setCurrentItem(item);
        prepareUserMenu(item);
        pmnuUser->popup(tvwUser->viewport()->mapToGlobal(event->position().toPoint()));
        return true;
    };
    tvwUser->CanDrop = [this](QTreeWidgetItem *dragged, QTreeWidgetItem *target) {
        return m_model.CanDropUser(UserNode(dragged), UserNode(target));
    };
    tvwUser->Dropped = [this](QTreeWidgetItem *dragged, QTreeWidgetItem *target, const QPoint &) {
        run([=, this] { dropUser(dragged, target); });
    };
    tvwFunction->MouseDown = [this](QMouseEvent *event) {
        if (event->button() != Qt::RightButton && event->button() != Qt::MiddleButton)
            return false;
        QTreeWidgetItem *item = tvwFunction->itemAt(event->position().toPoint());
        if (item)
            tvwFunction->setCurrentItem(item);
        PrepareMenuNodeMenu(item);
        pmnuFunction->popup(tvwFunction->viewport()->mapToGlobal(event->position().toPoint()));
        return true;
    };
    // A left click toggles a right only on the state square; a click on the type icon or the
    // caption just selects the row. In structure mode there is no right to toggle.
    tvwFunction->MouseUp = [this](QMouseEvent *event) {
        if (event->button() != Qt::LeftButton || structureMode())
            return;
        QTreeWidgetItem *item = tvwFunction->itemAt(event->position().toPoint());
        if (item && tvwFunction->StateImageRect(item).contains(event->position().toPoint()))
            run([=, this] { toggleRight(item); });
    };
    // F2 is swallowed whenever a row is current, but opens the editor only in structure mode and
    // only for "F", "Q" and "O" nodes below the root. Without a current row the key goes on to the
    // base class.
    tvwFunction->KeyDown = [this](QKeyEvent *event) {
        QTreeWidgetItem *item = tvwFunction->currentItem();
        if (event->key() != Qt::Key_F2 || !item)
            return false;
        const TFunctionNodeRec *rec = MenuNode(item);
        const QString type = rec ? rec->NodeType.trimmed().toUpper() : QString();
        if (structureMode() && rec && !m_model.IsMenuRoot(rec)
            && (type == QLatin1String("F") || type == QLatin1String("Q") || type == QLatin1String("O")))
            tvwFunction->editItem(item);
        return true;
    };
    tvwFunction->CanDrop = [this](QTreeWidgetItem *dragged, QTreeWidgetItem *target) {
        return canDropMenu(dragged, target);
    };
    tvwFunction->Dropped = [this](QTreeWidgetItem *dragged, QTreeWidgetItem *target, const QPoint &at) {
        run([=, this] { dropMenu(dragged, target, at); });
    };

    FormCreate();
}

TfrmUserManager::~TfrmUserManager() = default;

// Common guard for the window's actions: runs the step and shows a failure as a message. Exception
// is caught first so that its own Message() is used; something thrown that is neither type passes
// through.
void TfrmUserManager::run(const std::function<void()> &step)
{
    try {
        step();
    } catch (const Exception &e) {
        ShowMessage(e.Message());
    } catch (const std::exception &e) {
        ShowMessage(QString::fromStdString(e.what()));
    }
}

// Only opens the two queries; FormShow reads them later and finds them by the same names among the
// children of m_dm. m_queriesOpen becomes true when both are open. Without a data module, or after
// an error, it stays false: the window then comes up with empty trees and closes without asking.
void TfrmUserManager::FormCreate()
{
    if (!m_dm)
        return;
    try {
        const QString db = QString::fromLatin1(TFormwrightDM::FormwrightDBName);
        TQuery *users = TQuery::GetQuery(QStringLiteral("qryKorvexUser"), db, m_dm);
        users->Close();
        users->SetDatabaseName(db);
        users->SetSQL(QStringLiteral("SELECT * FROM KORVEXUSERS ORDER BY NODELEVEL"));
        users->Open();
        TQuery *functions = TQuery::GetQuery(QStringLiteral("qryKorvexFunction"), db, m_dm);
        functions->Close();
        functions->SetDatabaseName(db);
        // In SQL a comparison with NULL is not true, so <>'T' alone would drop the rows whose
        // FROMLIBRARY is empty; the IS NULL test keeps them. TREEORDER delivers the rows in menu
        // order.
        functions->SetSQL(QStringLiteral(
            "SELECT * FROM KORVEXFUNCTIONS WHERE (FROMLIBRARY IS NULL OR FROMLIBRARY<>'T') ORDER BY TREEORDER"));
        functions->Open();
        m_queriesOpen = true;
    } catch (const std::exception &) {
        ShowMessage(QStringLiteral("Query Open error"));
    }
}

void TfrmUserManager::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_opened)
        run([this] { FormShow(); });
}

void TfrmUserManager::FormShow()
{
    // Set before anything can fail, so showing the window again does not load the model a second
    // time over edits already made.
    m_opened = true;
    if (!m_queriesOpen)
        return;
    const QString fallback = ReadIniValue(m_dm->ProgramFolder(), SuperUserPasswordKey);
    // Set before LoadUsers runs; with no entry in the file the model keeps its own default.
    if (!fallback.isEmpty())
        m_model.DefaultSuperUserPassword = fallback;
    TQuery *functions = m_dm->findChild<TQuery *>(QStringLiteral("qryKorvexFunction"));
    TQuery *users = m_dm->findChild<TQuery *>(QStringLiteral("qryKorvexUser"));
    m_model.LoadMenuNodes(*functions);
    m_model.LoadUsers(*users);
    // The model now holds the data, so the queries are not needed any more.
    functions->Close();
    users->Close();
    // The menu tree comes first because ShowRights writes names and states into its items. A null
    // selection finds no item and leaves the tree without a current row.
    buildMenuTree(nullptr);
    buildUserTree(m_model.Root());
    ShowRights(m_model.Root(), true);
    splOrgFuncMoved();
    if (m_model.SuperUserHasNoPassword())
        ShowMessage(NoSuperUserPassword);
}

// ---- Building the trees

QTreeWidgetItem *TfrmUserManager::UserItem(const TUserNode *node) const
{
    // A node without an item, null included, gives null; callers rely on that instead of checking
    // the map first. MenuItem works the same way.
    return m_userItems.value(node);
}

QTreeWidgetItem *TfrmUserManager::MenuItem(const TFunctionNodeRec *rec) const
{
    return m_menuItems.value(rec);
}

TUserNode *TfrmUserManager::UserNode(QTreeWidgetItem *item) const
{
    return FromItem<TUserNode>(item);
}

TFunctionNodeRec *TfrmUserManager::MenuNode(QTreeWidgetItem *item) const
{
    return FromItem<TFunctionNodeRec>(item);
}

// Adds the node and, by recursion, everything below it, and records each item in m_userItems. The
// super user gets neither an icon nor the right to be renamed. New tree items can be dragged by
// default, so the flag is taken away from all but users: departments and categories stay where
// they are.
void TfrmUserManager::addUserItem(QTreeWidgetItem *parent, TUserNode *node)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvwUser);
    item->setText(0, node->Name);
    item->setData(0, NodeRole, QVariant::fromValue(quintptr(node)));
    if (node->Level != SuperUser) {
        item->setIcon(0, UserIcon(node->Level));
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    if (node->Level != User)
        item->setFlags(item->flags() & ~Qt::ItemIsDragEnabled);
    m_userItems.insert(node, item);
    for (const auto &c : node->Children)
        addUserItem(item, c.get());
}

// Rebuilds from the model and makes the given node current. clear() deletes the old items, so item
// pointers taken earlier are invalid afterwards; keep the node instead and ask UserItem again. The
// selection is made silently, so a caller that wants the matching rights must call ShowRights
// itself.
void TfrmUserManager::buildUserTree(TUserNode *select)
{
    m_filling = true;
    tvwUser->clear();
    m_userItems.clear();
    addUserItem(nullptr, m_model.Root());
    tvwUser->expandAll();
    if (QTreeWidgetItem *item = UserItem(select))
        tvwUser->setCurrentItem(item);
    m_filling = false;
}

void TfrmUserManager::addMenuItem(QTreeWidgetItem *parent, TFunctionNodeRec *rec)
{
    auto *item = new QTreeWidgetItem(parent);
    item->setText(0, rec->Caption);
    item->setData(0, NodeRole, QVariant::fromValue(quintptr(rec)));
    const QString type = rec->NodeType.trimmed().toUpper();
    // The same three node types the F2 hook admits; without this flag Qt would not open an editor
    // on the item, not even through editItem.
    if (type == QLatin1String("F") || type == QLatin1String("Q") || type == QLatin1String("O"))
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_menuItems.insert(rec, item);
    for (TFunctionNodeRec *c : rec->Children)
        addMenuItem(item, c);
}

// Rebuilds the menu tree and selects the given record, with the same effect on old item pointers
// as buildUserTree. The root item gets no editable flag and no text here; ShowRights gives it the
// name of the node whose rights are shown.
void TfrmUserManager::buildMenuTree(TFunctionNodeRec *select)
{
    m_filling = true;
    tvwFunction->clear();
    m_menuItems.clear();
    TFunctionNodeRec *root = m_model.MenuRoot();
    auto *top = new QTreeWidgetItem(tvwFunction);
    top->setData(0, NodeRole, QVariant::fromValue(quintptr(root)));
    m_menuItems.insert(root, top);
    for (TFunctionNodeRec *c : root->Children)
        addMenuItem(top, c);
    tvwFunction->expandAll();
    if (QTreeWidgetItem *item = MenuItem(select))
        tvwFunction->setCurrentItem(item);
    m_filling = false;
    // Forced, because the new items have no icons or colours yet although the node shown has not
    // changed. Before the first selection the super user's node is used.
    ShowRights(m_shown ? m_shown : m_model.Root(), true);
}

// ---- Showing rights

bool TfrmUserManager::structureMode() const
{
    // True also while no node is shown. The context menu, dragging, F2 and the state clicks all
    // ask this to choose between editing the menu and setting rights.
    return !m_shown || m_shown->Level == SuperUser;
}

// Paints one row for m_shown. Only the plain Allowed state uses the normal text colour;
// AllowedLocked is greyed like the refused ones, and its icon shows the difference. These setters
// emit itemChanged, so the caller has to hold m_filling.
void TfrmUserManager::showNodeState(TFunctionNodeRec *rec)
{
    QTreeWidgetItem *item = MenuItem(rec);
    if (!item)
        return;
    const TNodeState state = m_model.ShowNodeState(m_shown, rec);
    item->setData(0, StateRole, int(state));
    item->setIcon(0, NodeIcon(state, m_model.IsMenuRoot(rec) ? 0 : TypeImage(rec->NodeType)));
    item->setForeground(0, state == Allowed ? palette().brush(QPalette::Text) : palette().brush(QPalette::Disabled, QPalette::Text));
}

// Makes u the node whose rights the menu tree shows and repaints every row. A null node is
// ignored, and so is the one already shown unless force is set; callers force it after a change to
// the model or a rebuild.
void TfrmUserManager::ShowRights(TUserNode *u, bool force)
{
    if (!u || (u == m_shown && !force))
        return;
    m_shown = u;
    // The old flag is put back at the end instead of simply clearing it, so a caller that is
    // itself filling a tree stays protected.
    const bool filling = m_filling;
    m_filling = true;
    if (QTreeWidgetItem *top = MenuItem(m_model.MenuRoot()))
        top->setText(0, u->Name);
    showNodeState(m_model.MenuRoot());
    for (TFunctionNodeRec *rec : m_model.MenuNodes())
        showNodeState(rec);
    m_filling = filling;
    // Menu nodes may be dragged only while the structure is being edited.
    tvwFunction->setDragEnabled(structureMode());
}

// Rights are shown for the node RightsHolder answers, which need not be the selected one. If it is
// the node already shown, ShowRights returns without repainting.
void TfrmUserManager::tvwUserChange(QTreeWidgetItem *item)
{
    ShowRights(TUserRights::RightsHolder(UserNode(item)));
}

void TfrmUserManager::splOrgFuncMoved()
{
    // Keeps the "Menu Tree" label above its own tree when the splitter moves.
    lblUser->setFixedWidth(tvwUser->width() + 5);
}

// ---- The user tree

void TfrmUserManager::prepareUserMenu(QTreeWidgetItem *item)
{
    const TUserNode *node = UserNode(item);
    // A click on empty space counts as level -1, which matches none of the levels, so only "Save"
    // stays enabled. Each kind of node can be added only on the level directly above it: a
    // department on the super user, a category on a department, a user on a category.
    const int level = node ? node->Level : -1;
    SetPassword1->setEnabled(level == SuperUser || level == User);
    AddGroup1->setEnabled(level == SuperUser);
    AddUser1->setEnabled(level == Department);
    AddUser2->setEnabled(level == Category);
    RemoveGroup1->setEnabled(node && level != SuperUser);
    Save1->setEnabled(true);
}

// Handles a finished in-place edit. The typed text is trimmed, and the model decides whether the
// name may be taken. An empty name is turned down silently, a refused one with a message.
void TfrmUserManager::tvwUserEdited(QTreeWidgetItem *item)
{
    TUserNode *node = UserNode(item);
    if (!node || item->text(0) == node->Name)
        return;
    const QString text = item->text(0).trimmed();
    const bool renamed = text == node->Name || m_model.RenameUserNode(node, text);
    if (!renamed && !text.isEmpty() && text != node->Name)
        ShowMessage(NameExists);
    // The item takes the model's name in every case, so a refused edit falls back to the old name
    // and " Anna " becomes "Anna". The flag keeps this write from calling the handler again.
    m_filling = true;
    item->setText(0, node->Name);
    m_filling = false;
    if (renamed && node->Level == User)
        if (QTreeWidgetItem *top = MenuItem(m_model.MenuRoot()))
            top->setText(0, node->Name);
}

// Shared by the three "Add" commands. A null answer from the model means nothing was added.
// Otherwise the tree is rebuilt around the new node, its rights are shown by hand because the
// rebuild is silent, and the name is opened for editing at once.
void TfrmUserManager::addOrganisationNode(QTreeWidgetItem *parentItem, bool user)
{
    TUserNode *parent = UserNode(parentItem);
    TUserNode *node = user ? m_model.AddUser(parent) : m_model.AddOrganisationNode(parent);
    if (!node)
        return;
    buildUserTree(node);
    ShowRights(TUserRights::RightsHolder(node), true);
    tvwUser->editItem(UserItem(node));
}

void TfrmUserManager::AddGroup1Click()
{
    addOrganisationNode(tvwUser->currentItem(), false);
}

void TfrmUserManager::AddUser1Click()
{
    // The same call as for a department; what differs is the current item, since prepareUserMenu
    // enables this command on departments and the other one on the super user.
    addOrganisationNode(tvwUser->currentItem(), false);
}

void TfrmUserManager::AddUser2Click()
{
    addOrganisationNode(tvwUser->currentItem(), true);
}

void TfrmUserManager::RemoveGroup1Click()
{
    TUserNode *node = UserNode(tvwUser->currentItem());
    if (!node || node->Level == SuperUser)
        return;
    // The question names what goes with the node: a category "Stores" that has users gives "Do you
    // want to delete the user category 'Stores' and the users below it?".
    const bool children = !node->Children.empty();
    QString description;
    if (node->Level == Department)
        description = QStringLiteral("Department '") + node->Name + u'\''
            + (children ? QStringLiteral(" and the user categories below it") : QString());
    else if (node->Level == Category)
        description = QStringLiteral("user category '") + node->Name + u'\''
            + (children ? QStringLiteral(" and the users below it") : QString());
    else
        description = QStringLiteral("user '") + node->Name + u'\'';
    if (MessageDlg(QStringLiteral("Do you want to delete the ") + description + u'?', TMsgDlgType::mtConfirmation,
                   mbYes | mbNo) != mrYes)
        return;
    // Read before the removal, since the node must not be used after it.
    TUserNode *parent = node->Parent;
    m_model.RemoveUserNode(node);
    // The node shown may be the removed one or one below it, so the pointer is dropped before
    // anything can follow it; ShowRights then sets it from the parent.
    m_shown = nullptr;
    buildUserTree(parent);
    ShowRights(TUserRights::RightsHolder(parent), true);
}

void TfrmUserManager::SetPassword1Click()
{
    TUserNode *node = UserNode(tvwUser->currentItem());
    if (!node || (node->Level != SuperUser && node->Level != User))
        return;
    // The dialog writes straight into the node's record and deletes itself on closing, so nothing
    // here may use the pointer after exec().
    auto *dialog = new TfrmSetPassword(node->Name, node->Rec, this);
    dialog->exec();
}

void TfrmUserManager::dropUser(QTreeWidgetItem *dragged, QTreeWidgetItem *target)
{
    TUserNode *user = UserNode(dragged);
    // Both nodes are read from their items before the rebuild deletes those items. A refused drop
    // leaves model and tree as they are.
    if (!m_model.DropUser(user, UserNode(target)))
        return;
    buildUserTree(user);
    ShowRights(TUserRights::RightsHolder(user), true);
}

// ---- The menu tree

void TfrmUserManager::PrepareMenuNodeMenu(QTreeWidgetItem *item)
{
    // Remembered for the menu's handlers: popup() returns at once, and the chosen action is
    // triggered later.
    m_menuTarget = item;
    TFunctionNodeRec *rec = MenuNode(item);
    const bool root = rec && m_model.IsMenuRoot(rec);
    const QString type = rec && !root ? rec->NodeType.trimmed().toUpper() : QString();
    const QString option = rec && !root ? rec->OptionType.trimmed() : QString();
    const QString lower = option.toLower();

    // An option keeps to its family: the entry kinds can change among themselves, the report kinds
    // among themselves. The second family also needs "T" in MenuItem and a type that is not blank.
    // At most one of the two flags is true, so at most one group of entries is enabled.
    const bool entryKind = lower == QLatin1String("entry") || lower == QLatin1String("treedoc")
        || lower == QLatin1String("voucher");
    const bool reportKind = rec && !root && rec->MenuItem.trimmed().toUpper() == QLatin1String("T") && !option.isEmpty()
        && !entryKind;
    SetOptionType1->setEnabled(!option.isEmpty());
    // A type not named here falls to "Default2", the "Utility" entry; "Util" gets its tick this
    // way. It counts only when reportKind is true.
    const QString checked = lower == QLatin1String("query")        ? QStringLiteral("Query1")
        : lower == QLatin1String("report")                         ? QStringLiteral("Report1")
        : lower == QLatin1String("treequery")                      ? QStringLiteral("TreeQuery1")
        : lower == QLatin1String("formreport")                     ? QStringLiteral("FormReport1")
        : lower == QLatin1String("report setup")                   ? QStringLiteral("ReportSetup1")
                                                                   : QStringLiteral("Default2");
    for (QAction *a : SetOptionType1->actions()) {
        if (a->isSeparator())
            continue;
        const QString name = a->objectName();
        const bool entryItem = name == QLatin1String("Entry1") || name == QLatin1String("Voucher1")
            || name == QLatin1String("TreeDoc1");
        a->setEnabled(entryItem ? entryKind : reportKind);
        // setChecked emits toggled but not triggered, so preparing the menu does not call
        // SetOptionType.
        a->setChecked(entryItem ? entryKind && a->text().compare(option, Qt::CaseInsensitive) == 0
                                : reportKind && name == checked);
    }

    // In rights mode only "Enable"/"Disable" is left. Its text names what the click will do, and a
    // locked state disables it. With no node, AllowedLocked stands in, which gives a greyed
    // "Disable".
    if (!structureMode()) {
        AddFolder1->setEnabled(false);
        AddOption1->setEnabled(false);
        AddReportButton1->setEnabled(false);
        Remove1->setEnabled(false);
        const TNodeState state = rec ? m_model.ShowNodeState(m_shown, rec) : AllowedLocked;
        Enable1->setText(state == Allowed || state == AllowedLocked ? QStringLiteral("Disable") : QStringLiteral("Enable"));
        Enable1->setEnabled(rec && (state == Allowed || state == NotAllowed));
        return;
    }
    Enable1->setText(QStringLiteral("Disable"));
    Enable1->setEnabled(false);
    const bool folder = root || type == QLatin1String("F");
    AddFolder1->setEnabled(rec && folder);
    AddOption1->setEnabled(rec && folder);
    // Only nodes without children can be removed, so a folder has to be emptied first.
    Remove1->setEnabled(rec && !root && rec->Children.isEmpty()
                        && (type == QLatin1String("F") || type == QLatin1String("Q") || type == QLatin1String("O")));
    // An "O" node directly below another "O" node takes no report button of its own; below a "Q"
    // node or a folder it does, and so does a "Q" node itself.
    const bool parentButton = rec && !root && rec->Parent && !m_model.IsMenuRoot(rec->Parent)
        && rec->Parent->NodeType.trimmed().toUpper() == QLatin1String("O");
    AddReportButton1->setEnabled(rec && !root && (type == QLatin1String("Q") || (type == QLatin1String("O") && !parentButton)));
}

void TfrmUserManager::toggleRight(QTreeWidgetItem *item)
{
    TFunctionNodeRec *rec = MenuNode(item);
    if (!rec || structureMode())
        return;
    // A user stands for its category: the category is selected first.
    TUserNode *selected = UserNode(tvwUser->currentItem());
    if (selected && selected->Level == User)
        tvwUser->setCurrentItem(UserItem(selected->Parent));
    // Selecting the category above runs tvwUserChange before it returns, so m_shown is up to date
    // here. A successful toggle repaints the whole tree, forced because the node shown is still
    // the same.
    if (m_model.ToggleRight(m_shown, rec))
        ShowRights(m_shown, true);
}

void TfrmUserManager::Enable1Click()
{
    toggleRight(m_menuTarget);
}

// Puts the trimmed caption into the record; a blank one is dropped. The item is then set from the
// record, so it shows the old caption after a blank edit.
void TfrmUserManager::tvwFunctionEdited(QTreeWidgetItem *item)
{
    TFunctionNodeRec *rec = MenuNode(item);
    if (!rec || m_model.IsMenuRoot(rec) || item->text(0) == rec->Caption)
        return;
    const QString text = item->text(0).trimmed();
    if (!text.isEmpty())
        rec->Caption = text;
    m_filling = true;
    item->setText(0, rec->Caption);
    m_filling = false;
}

void TfrmUserManager::cmdAddFolderClick()
{
    AddFolder1Click();
}

void TfrmUserManager::AddFolder1Click()
{
    QTreeWidgetItem *at = m_menuTarget ? m_menuTarget : tvwFunction->currentItem();
    TFunctionNodeRec *parent = MenuNode(at);
    if (!parent || !structureMode())
        return;
    TFunctionNodeRec *rec = m_model.AddFolder(parent);
    buildMenuTree(rec);
    // The rebuild replaced the items, so the new folder's item is looked up by its record before
    // the editor opens on it.
    tvwFunction->editItem(MenuItem(rec));
}

void TfrmUserManager::AddOption(const QString &optionType)
{
    TFunctionNodeRec *parent = MenuNode(m_menuTarget ? m_menuTarget : tvwFunction->currentItem());
    if (!parent || !structureMode())
        return;
    TFunctionNodeRec *rec = m_model.AddOptionNode(parent, optionType);
    buildMenuTree(rec);
    tvwFunction->editItem(MenuItem(rec));
}

void TfrmUserManager::AddReportButton1Click()
{
    TFunctionNodeRec *parent = MenuNode(m_menuTarget ? m_menuTarget : tvwFunction->currentItem());
    if (!parent || !structureMode())
        return;
    TFunctionNodeRec *rec = m_model.AddReportButton(parent);
    buildMenuTree(rec);
    tvwFunction->editItem(MenuItem(rec));
}

void TfrmUserManager::Remove1Click()
{
    TFunctionNodeRec *rec = MenuNode(m_menuTarget ? m_menuTarget : tvwFunction->currentItem());
    if (!rec || m_model.IsMenuRoot(rec) || !structureMode())
        return;
    const QString type = rec->NodeType.trimmed().toUpper();
    QString description;
    if (type == QLatin1String("F"))
        description = QStringLiteral("Folder '") + rec->Caption + u'\'';
    else if (type == QLatin1String("Q"))
        description = rec->OptionType + QStringLiteral(" '") + rec->Caption + u'\'';
    if (MessageDlg(QStringLiteral("Do you want to delete the ") + description + QStringLiteral(" from the 'Korvex' menu?"),
                   TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    // The parent is read while the record still exists, and the menu's target is forgotten because
    // the rebuild deletes its item. The parent becomes the current row.
    TFunctionNodeRec *parent = rec->Parent;
    m_menuTarget = nullptr;
    m_model.RemoveMenuNode(rec);
    buildMenuTree(parent);
}

// Changes the record only. No repaint is needed, since the icon depends on NodeType and the menu's
// tick is worked out again each time it opens.
void TfrmUserManager::SetOptionType(const QString &optionType)
{
    if (TFunctionNodeRec *rec = MenuNode(m_menuTarget))
        if (!m_model.IsMenuRoot(rec))
            rec->OptionType = optionType;
}

bool TfrmUserManager::canDropMenu(QTreeWidgetItem *dragged, QTreeWidgetItem *target) const
{
    TFunctionNodeRec *from = MenuNode(dragged);
    TFunctionNodeRec *to = MenuNode(target);
    if (!structureMode() || !from || !to || from == to || m_model.IsMenuRoot(from))
        return false;
    // Folders (1), "E" nodes (2) and "Q" nodes (4) can be moved; "O", "B" and "S" nodes and
    // unknown types stay where they are.
    const int image = TypeImage(from->NodeType);
    if (image != 1 && image != 2 && image != 4)
        return false;
    if (m_model.IsMenuRoot(to))
        return true;
    // Counts the parents above an item: 0 for the root, 1 for a node directly below it.
    const auto depth = [](const QTreeWidgetItem *i) {
        int d = 0;
        for (; i->parent(); i = i->parent())
            ++d;
        return d;
    };
    // One match is enough: same depth, same icon type, or a folder as target. A "Q" node at depth
    // 3 can go onto an "E" node at depth 3, onto another "Q" node or a folder at any depth, but
    // not onto an "E" node at depth 2.
    return depth(dragged) == depth(target) || TypeImage(to->NodeType) == image || TypeImage(to->NodeType) == 1;
}

void TfrmUserManager::dropMenu(QTreeWidgetItem *dragged, QTreeWidgetItem *target, const QPoint &globalPos)
{
    TFunctionNodeRec *from = MenuNode(dragged);
    TFunctionNodeRec *to = MenuNode(target);
    // Checked again because the drop arrives through a timer, after the drag's own check; it also
    // makes sure that both records are there before they are used below.
    if (!canDropMenu(dragged, target))
        return;
    TAttachMode mode = TAttachMode::AddChildLast;
    // The target decides how the node is attached. The root takes it as its last child, and an "E"
    // or "Q" node has it inserted. For a folder or another type the user is asked, and "Add Child"
    // there means first, not last.
    const int image = TypeImage(to->NodeType);
    if (m_model.IsMenuRoot(to)) {
        mode = TAttachMode::AddChildLast;
    } else if (image == 2 || image == 4) {
        mode = TAttachMode::Insert;
    } else {
        // exec() waits for the choice and gives null when the menu is dismissed; like "Cancel",
        // that ends the drop without a change.
        QAction *chosen = pmnuDnD->exec(globalPos);
        if (chosen == AddChild1)
            mode = TAttachMode::AddChildFirst;
        else if (chosen == Insert1)
            mode = TAttachMode::Insert;
        else
            return;
    }
    if (m_model.MoveMenuNode(from, to, mode))
        buildMenuTree(from);
}

// ---- Saving and closing

bool TfrmUserManager::SaveAll()
{
    // The result tells closeEvent whether the window may close: a missing data module or a failed
    // save gives false.
    if (!m_dm)
        return false;
    try {
        m_model.SaveAll(m_dm->FormwrightDB);
    } catch (const std::exception &) {
        ShowMessage(SaveError);
        return false;
    }
    return true;
}

void TfrmUserManager::Save1Click()
{
    SaveAll();
}

void TfrmUserManager::closeEvent(QCloseEvent *event)
{
    // Only unsaved work is asked about.
    if (!m_opened || !m_queriesOpen || !m_model.HasChanges()) {
        event->accept();
        return;
    }
    const int answer = MessageDlg(QStringLiteral("Do you want to save?"), TMsgDlgType::mtConfirmation,
                                  mbYes | mbNo | mbCancel);
    // "Cancel" and a failed save both keep the window open with its edits; "No" closes and drops
    // them.
    if (answer == mrCancel || (answer == mrYes && !SaveAll())) {
        event->ignore();
        return;
    }
    event->accept();
}

// The window belongs to the main window and deletes itself when closed, so the caller must not
// delete it or keep the pointer beyond that. With no data module it is still created, but its
// trees stay empty.
QWidget *CreateUserManagerWindow(QWidget *mainWindow)
{
    auto *window = new TfrmUserManager(TFormwrightDM::Instance(), mainWindow);
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}
