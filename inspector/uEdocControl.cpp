/*
 * Edits, for one user at a time, which fields are read-only or hidden and which frames are hidden.
 * Two hash maps tie the tree nodes to their data: user nodes to control records, document nodes to
 * design objects. Selecting a user switches the current record and recomputes the state of each
 * document node; the buttons then change the record's lists and the state of the current node
 * together, and SetButtons follows to match captions and enabling. The design objects and the
 * record list belong to the caller and must outlive the dialog.
 */
#include "inspector/uEdocControl.h"

#include "designer/DesignObjects.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"
#include "platform/ui/Guard.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// The state pictures: read-only (1), hidden (2), and both again for a field already so in its definition (3, 4).
QIcon StatePicture(int state)
{
    // Colours and letters are both indexed by the state, so slot 0 is only a filler. States 3 and
    // 4 repeat the letters of 1 and 2 in a darker shade.
    static const QColor colours[] = {{}, QColor(0, 90, 200), QColor(150, 150, 150), QColor(0, 40, 110),
                                     QColor(70, 70, 70)};
    static const char letters[] = " RHRH";
    // State 0 gives an empty icon, which takes the picture off a node when setState applies it.
    if (state < 1 || state > 4)
        return {};
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setBrush(colours[state]);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(1, 1, 14, 14, 3, 3);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(QLatin1Char(letters[state])));
    return QIcon(pixmap);
}

// Half of a non-negative number, rounded up: 25 gives 13 and 24 gives 12.
int CeilHalf(int n) { return n / 2 + n % 2; }

} // namespace

// Pure arithmetic without touching a widget. A 500 by 550 window with 75 by 25 buttons gives trees
// 230 wide (250 - 20) and 450 high (550 - 100), at x 8 and 246. The buttons start at y 487 (24 +
// 450 + 13), with Visible at x 401, flush with the right tree's edge, and ReadOnly at 316, 10
// pixels to its left.
EdocControlLayout EdocControlPlaces(const QSize &window, int buttonWidth, int buttonHeight)
{
    EdocControlLayout l;
    const int left = 8, top = 24;
    const int treeWidth = CeilHalf(window.width()) - 20;
    const int treeHeight = window.height() - 4 * buttonHeight;
    l.UserTree = QRect(left, top, treeWidth, treeHeight);
    l.EdocTree = QRect(2 * left + treeWidth, top, treeWidth, treeHeight);
    const int buttonTop = l.EdocTree.y() + l.EdocTree.height() + CeilHalf(buttonHeight);
    l.Close = QRect(left, buttonTop, buttonWidth, buttonHeight);
    l.Visible = QRect(l.EdocTree.x() + l.EdocTree.width() - buttonWidth, buttonTop, buttonWidth, buttonHeight);
    l.ReadOnly = QRect(l.Visible.x() - 10 - buttonWidth, buttonTop, buttonWidth, buttonHeight);
    l.UserLabel = QRect(left, 4, treeWidth, 18);
    l.EdocLabel = QRect(l.EdocTree.x(), 4, treeWidth, 18);
    return l;
}

TfrmEdocControl::TfrmEdocControl(const QList<DesignObject *> &objects, const QList<TDesignerFrame *> &frames,
                                 ControlList *controls, const QString &databaseName, QWidget *parent)
    : QDialog(parent), m_objects(objects), m_frames(frames), m_controls(controls), m_databaseName(databaseName)
{
    setObjectName(QStringLiteral("TfrmEdocControl"));
    setWindowTitle(QStringLiteral("Form Control"));
    lblUser = new QLabel(QStringLiteral("User Heirarchy"), this);
    lblUser->setObjectName(QStringLiteral("lblUser"));
    lblEdoc = new QLabel(QStringLiteral("Transaction Structure"), this);
    lblEdoc->setObjectName(QStringLiteral("lblEdoc"));
    auto tree = [this](const char *name) {
        auto *t = new QTreeWidget(this);
        t->setObjectName(QString::fromLatin1(name));
        t->setHeaderHidden(true);
        t->setSelectionMode(QAbstractItemView::SingleSelection);
        // The selection stays marked while the other tree has the focus.
        QPalette palette = t->palette();
        palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
        palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         palette.color(QPalette::Active, QPalette::HighlightedText));
        t->setPalette(palette);
        return t;
    };
    tvwUser = tree("tvwUser");
    tvwEdoc = tree("tvwEdoc");
    auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    btnReadOnly = button("btnReadOnly", QStringLiteral("Read Only"));
    btnVisible = button("btnVisible", QStringLiteral("Hide"));
    btnClose = button("btnClose", QStringLiteral("&Close"));
    // Both stay off until SetButtons finds a second-level user and a document node selected.
    btnReadOnly->setEnabled(false);
    btnVisible->setEnabled(false);

    // A change of user affects the states of the whole document tree, whereas a change of document
    // node affects the buttons alone.
    connect(tvwUser, &QTreeWidget::currentItemChanged, this,
            Guarded([this](QTreeWidgetItem *node, QTreeWidgetItem *) { userChanged(node); }));
    connect(tvwEdoc, &QTreeWidget::currentItemChanged, this, Guarded([this] { SetButtons(); }));
    connect(btnReadOnly, &QPushButton::clicked, this, Guarded([this] { ReadOnlyClick(); }));
    connect(btnVisible, &QPushButton::clicked, this, Guarded([this] { VisibleClick(); }));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

TfrmEdocControl::~TfrmEdocControl() = default;

void TfrmEdocControl::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    RunGuarded([this] {
        resize(500, 550);
        BuildDocumentTree();
        BuildUserTree();
        // Called directly as well, because resize sends no resize event when the window already
        // has that size.
        arrange();
    });
}

void TfrmEdocControl::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    arrange();
}

void TfrmEdocControl::arrange()
{
    const EdocControlLayout l = EdocControlPlaces(size(), 75, 25);
    tvwUser->setGeometry(l.UserTree);
    tvwEdoc->setGeometry(l.EdocTree);
    btnClose->setGeometry(l.Close);
    btnVisible->setGeometry(l.Visible);
    btnReadOnly->setGeometry(l.ReadOnly);
    lblUser->setGeometry(l.UserLabel);
    lblEdoc->setGeometry(l.EdocLabel);
}

// ---- The trees

void TfrmEdocControl::BuildDocumentTree()
{
    tvwEdoc->clear();
    // Clearing the tree deletes its nodes, so the map must be emptied too, or it would keep
    // pointers to deleted nodes as keys.
    m_nodeObjects.clear();
    for (TDesignerFrame *frame : m_frames) {
        auto *node = new QTreeWidgetItem(tvwEdoc, QStringList{frame->Name});
        node->setData(0, PictureRole, 0);
        m_nodeObjects.insert(node, frame);
        // Each frame collects its own fields in the order of the object list. A field whose frame
        // is not in the frame list gets no node.
        for (DesignObject *object : m_objects) {
            if (object->Kind() != DesignKind::Field || static_cast<TDesignerField *>(object)->Frame() != frame)
                continue;
            auto *child = new QTreeWidgetItem(node, QStringList{object->Name});
            child->setData(0, PictureRole, 1);
            m_nodeObjects.insert(child, object);
        }
    }
    tvwEdoc->expandAll();
    // New nodes carry no state yet; this gives them the one that belongs to the current record.
    showStates();
}

// Fills the user tree and makes sure that each second-level user has a control record. The query's
// order by level matters: first-level nodes must exist before the second-level rows look for their
// parents. A database exception is shown as a message, and the nodes added up to then stay.
void TfrmEdocControl::BuildUserTree()
{
    tvwUser->clear();
    m_records.clear();
    // The user nodes are gone, so no user is selected and no record may be edited until a new
    // choice is made.
    m_record = nullptr;
    try {
        TQuery q(nullptr, m_databaseName);
        q.SetSQL(QStringLiteral("SELECT * FROM KORVEXUSERS WHERE NODELEVEL =1 OR NODELEVEL =2 ORDER BY NODELEVEL "));
        q.Open();
        for (; !q.Eof(); q.Next()) {
            const qint64 level = q.FieldByName(QStringLiteral("NODELEVEL")).AsInteger();
            const QString name = q.FieldByName(QStringLiteral("USERNAME")).AsString();
            QTreeWidgetItem *node = nullptr;
            if (level == 1) {
                node = new QTreeWidgetItem(tvwUser, QStringList{name});
            } else {
                const qint32 id = qint32(q.FieldByName(QStringLiteral("KORVEXUSERSID")).AsInteger());
                TFieldControlRec *record = nullptr;
                // Takes the first record with the user's id; a later one with the same id is not
                // used.
                for (const auto &r : *m_controls)
                    if (!record && r->UserId == id)
                        record = r.get();
                if (!record) {
                    m_controls->push_back(std::make_unique<TFieldControlRec>());
                    // The raw pointer stays valid while the list grows, because the vector moves
                    // its unique_ptr elements and not the records they point to.
                    record = m_controls->back().get();
                    record->UserId = id;
                }
                const QString parentName = q.FieldByName(QStringLiteral("PARENTUSERNAME")).AsString();
                QTreeWidgetItem *parent = nullptr;
                // Names are compared without regard to case and the first match ends the walk. A
                // user whose parent is not found goes to the top level, but still has a record and
                // can be edited.
                for (QTreeWidgetItemIterator it(tvwUser); *it && !parent; ++it)
                    if ((*it)->text(0).compare(parentName, Qt::CaseInsensitive) == 0)
                        parent = *it;
                node = parent ? new QTreeWidgetItem(parent, QStringList{name})
                              : new QTreeWidgetItem(tvwUser, QStringList{name});
                m_records.insert(node, record);
            }
            node->setData(0, PictureRole, int(level - 1));
        }
    } catch (const Exception &e) {
        ShowMessage(e.Message());
    }
    tvwUser->expandAll();
}

// ---- States

int TfrmEdocControl::State(const QTreeWidgetItem *node)
{
    // A null node and a node that never had a state both give 0, so callers may pass
    // node->parent() unchecked.
    return node ? node->data(0, StateRole).toInt() : 0;
}

void TfrmEdocControl::setState(QTreeWidgetItem *node, int state)
{
    // State and icon are set only here, so the picture cannot differ from what State returns.
    node->setData(0, StateRole, state);
    node->setIcon(0, StatePicture(state));
}

TDesignerField *TfrmEdocControl::fieldOf(const QTreeWidgetItem *node) const
{
    // An unknown or null node gives a null object. The kind is tested before the cast, as
    // static_cast does not check it.
    DesignObject *object = m_nodeObjects.value(node);
    return object && object->Kind() == DesignKind::Field ? static_cast<TDesignerField *>(object) : nullptr;
}

TDesignerFrame *TfrmEdocControl::frameOf(const QTreeWidgetItem *node) const
{
    DesignObject *object = m_nodeObjects.value(node);
    return object && object->Kind() == DesignKind::Frame ? static_cast<TDesignerFrame *>(object) : nullptr;
}

// Derives each node's state from the current record, or 0 with no record. Hidden is tested before
// read-only, so a field in both lists shows as hidden. The definition only selects the variant: a
// field in ReadOnlyFields gets 3 if its definition is read-only too and 1 if not, while a field in
// neither list gets 0 whatever its definition says.
void TfrmEdocControl::showStates()
{
    for (QTreeWidgetItemIterator it(tvwEdoc); *it; ++it) {
        int state = 0;
        if (m_record) {
            if (TDesignerFrame *frame = frameOf(*it)) {
                state = m_record->HiddenFrames.contains(frame) ? 2 : 0;
            } else if (TDesignerField *field = fieldOf(*it)) {
                if (m_record->HiddenFields.contains(field))
                    state = FlagOn(field->Hidden()) ? 4 : 2;
                else if (m_record->ReadOnlyFields.contains(field))
                    state = FlagOn(field->DataReadOnly()) ? 3 : 1;
            }
        }
        setState(*it, state);
    }
}

void TfrmEdocControl::userChanged(QTreeWidgetItem *node)
{
    // First-level users are not in the map, so they give null, as does a null node.
    TFieldControlRec *record = m_records.value(node);
    if (record != m_record) {
        m_record = record;
        showStates();
    }
    // Must follow showStates, because the captions are taken from the nodes' states.
    SetButtons();
}

// Starts with both buttons off and turns on what the selection allows, so each early return leaves
// them disabled.
void TfrmEdocControl::SetButtons()
{
    QTreeWidgetItem *user = tvwUser->currentItem();
    QTreeWidgetItem *node = tvwEdoc->currentItem();
    btnReadOnly->setEnabled(false);
    btnVisible->setEnabled(false);
    if (!user || !m_records.contains(user) || tvwEdoc->topLevelItemCount() == 0 || !node)
        return;
    if (TDesignerField *field = fieldOf(node)) {
        btnReadOnly->setEnabled(true);
        btnVisible->setEnabled(true);
        const int state = State(node);
        // A field hidden by its definition cannot be changed here, so both buttons go off and only
        // the caption reflects the state.
        if (!FlagOn(field->Hidden())) {
            btnVisible->setText(state == 2 ? QStringLiteral("Show") : QStringLiteral("Hide"));
        } else {
            btnReadOnly->setEnabled(false);
            btnVisible->setEnabled(false);
            btnVisible->setText(state == 4 ? QStringLiteral("Hide") : QStringLiteral("Show"));
        }
        // A definition that is read-only blocks the read-only button alone; the field can still be
        // hidden for the user.
        if (!FlagOn(field->DataReadOnly())) {
            btnReadOnly->setText(state == 1 ? QStringLiteral("Read/Write") : QStringLiteral("Read Only"));
        } else {
            btnReadOnly->setEnabled(false);
            btnReadOnly->setText(state == 3 ? QStringLiteral("Read Only") : QStringLiteral("Read/Write"));
        }
        // A hidden frame locks its fields: they must be shown through the frame before they can be
        // set one by one.
        if (State(node->parent()) == 2) {
            btnReadOnly->setEnabled(false);
            btnVisible->setEnabled(false);
        }
        return;
    }
    // The first frame cannot be hidden. For a frame the read-only button keeps the disabled state
    // set at the start.
    btnVisible->setEnabled(tvwEdoc->indexOfTopLevelItem(node) != 0);
    btnVisible->setText(State(node) == 2 ? QStringLiteral("Show") : QStringLiteral("Hide"));
}

// Toggles read-only for the current field. Setting it also takes the field out of the hidden list,
// so that a field is in one of the two lists at most and its single state can describe it.
void TfrmEdocControl::ReadOnlyClick()
{
    QTreeWidgetItem *node = tvwEdoc->currentItem();
    TDesignerField *field = fieldOf(node);
    if (!m_record || !field)
        return;
    const int state = State(node);
    if (state == 1 || state == 3) {
        m_record->ReadOnlyFields.removeAll(field);
        setState(node, 0);
    } else {
        m_record->AddReadOnlyField(field);
        m_record->HiddenFields.removeAll(field);
        setState(node, FlagOn(field->DataReadOnly()) ? 3 : 1);
    }
    SetButtons();
}

void TfrmEdocControl::VisibleClick()
{
    QTreeWidgetItem *node = tvwEdoc->currentItem();
    if (!m_record || !node)
        return;
    const int state = State(node);
    // The counterpart of ReadOnlyClick for hiding: the field leaves the read-only list before it
    // joins the hidden one. Showing it again gives state 0 and does not bring back an earlier
    // read-only setting.
    if (TDesignerField *field = fieldOf(node)) {
        if (state == 2 || state == 4) {
            m_record->HiddenFields.removeAll(field);
            setState(node, 0);
        } else {
            m_record->ReadOnlyFields.removeAll(field);
            m_record->AddHiddenField(field);
            setState(node, FlagOn(field->Hidden()) ? 4 : 2);
        }
    } else if (TDesignerFrame *frame = frameOf(node)) {
        // Only the frame list changes, so the frame's fields keep their own states and can be
        // edited again once the frame is shown.
        if (state == 2) {
            m_record->HiddenFrames.removeAll(frame);
            setState(node, 0);
        } else {
            m_record->AddHiddenFrame(frame);
            setState(node, 2);
        }
    }
    // The new state changes the captions, and no selection signal comes to refresh them.
    SetButtons();
}
