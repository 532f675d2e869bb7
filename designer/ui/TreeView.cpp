/*
 * A Qt window that browses a library database as a tree of nodes and works on the definitions of
 * the group a node names. FormActivate connects and fills the tree once per opening; selecting a
 * leaf fills two grids, whose double-clicked rows collect in two lists. Those lists feed the
 * dependency run, whose result an export from the library then needs. Query1 serves the statements
 * on the tree table, while Query2 and Query3 hold the grids' rows. Loading silences the tree's
 * signals while code rebuilds or prunes it, and handlers that may throw go through run, which
 * turns exceptions into messages.
 */
#include "designer/ui/TreeView.h"

#include "designer/DesignerKeys.h"
#include "designer/UFormwrightDM.h"
#include "foundation/uKorvexIni.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/Registry.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

// Entry joins description and id with this text and EntryId splits on it again, so both depend on
// the exact spacing.
const QString EntrySeparator = QStringLiteral("  - ");
const QChar Tick(0x2714);

// Maps state 1 to a file, 2 to a drive and 3 to a folder picture. Values outside that range are
// clamped, so 0 gives the file and 7 the folder.
QIcon StateIcon(int state)
{
    const QStyle::StandardPixmap pictures[] = {QStyle::SP_FileIcon, QStyle::SP_DriveHDIcon, QStyle::SP_DirIcon};
    return QApplication::style()->standardIcon(pictures[qBound(1, state, 3) - 1]);
}

// The id of a pick-list entry: the text after its last separator.
QString EntryId(const QString &entry)
{
    // Searching from the end keeps a description that itself contains the separator intact: "Stock
    // - old  - INV01" gives "INV01". An entry without a separator counts as an id as a whole.
    const qsizetype at = entry.lastIndexOf(EntrySeparator);
    return at < 0 ? entry.trimmed() : entry.mid(at + EntrySeparator.size()).trimmed();
}

// Copies the texts in list order, so callers can search or walk them without touching the list's
// items.
QStringList ListTexts(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

} // namespace

// ---- Nodes

TLibTreeNode::TLibTreeNode(const QString &caption, TNodeDataRec data) : Data(std::move(data)), StoredCaption(caption)
{
    // The caption goes both into the visible text and into StoredCaption. While the two agree,
    // TreeView1Edited sees nothing to store.
    setText(0, caption);
    SetStateIndex(1);
}

// The sorted tree calls this to order siblings, so captions that differ in case alone count as
// equal and "alpha" stands before "Beta".
bool TLibTreeNode::operator<(const QTreeWidgetItem &other) const
{
    return text(0).compare(other.text(0), Qt::CaseInsensitive) < 0;
}

// State 1 is a plain item, 2 an item that names a user, 3 a node with children. Changing the icon
// makes the tree emit itemChanged, which TreeView1Edited has to tell apart from a rename.
void TLibTreeNode::SetStateIndex(int state)
{
    m_state = state;
    setIcon(0, StateIcon(state));
}

// ---- Window

TFrmLibTree::TFrmLibTree(TFormwrightDM *dm, QWidget *parent) : QWidget(parent, Qt::Window), m_dm(dm)
{
    setObjectName(QStringLiteral("TFrmLibTree"));
    setWindowTitle(QStringLiteral("Library"));
    // Closing the window destroys it, and the destructor then closes the library connection.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(532, 404);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    const auto tool = [&](const char *name, const QString &text, const QString &hint) {
        auto *b = new QToolButton(toolBar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(hint);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        toolBar->addWidget(b);
        return b;
    };
    btnImport = tool("btnImport", QStringLiteral("Import"), QStringLiteral("Import an entire implementation user into the library"));
    // Stays off until TreeView1Change meets a node without children that is not the root; the
    // menu's import action follows the same rule.
    btnImport->setEnabled(false);
    btnDeps = tool("btnDeps", QStringLiteral("Dependencies"), QStringLiteral("Get only the primary dependencies"));
    btnDepsPlus = tool("btnDepsPlus", QStringLiteral("Dependencies +"), QStringLiteral("Get even the internal dependencies also"));
    btnExport = tool("btnExport", QStringLiteral("Export"), QStringLiteral("Click to export after seeing the dependencies"));
    btnSelectAll = tool("btnSelectAll", QStringLiteral("Select All"), QString());
    btnDeselectAll = tool("btnDeselectAll", QStringLiteral("Deselect All"), QString());
    btnClose = tool("btnClose", QStringLiteral("Close"), QString());
    layout->addWidget(toolBar);
    // Out of sight behind the tool bar, reachable through its accelerator key only.
    BitBtn1 = new QPushButton(QStringLiteral("&Import"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(-200, -200, 75, 25);

    splDesc = new QSplitter(Qt::Vertical, this);
    splDesc->setObjectName(QStringLiteral("splDesc"));
    layout->addWidget(splDesc, 1);
    splTVW = new QSplitter(Qt::Horizontal, splDesc);
    splTVW->setObjectName(QStringLiteral("splTVW"));

    auto *left = new QWidget(splTVW);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(new QLabel(QStringLiteral(" Library Navigator"), left));
    TreeView1 = new QTreeWidget(left);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    // With sorting on, a node takes its place by caption when it is added or renamed, whatever the
    // insertion order was.
    TreeView1->setSortingEnabled(true);
    TreeView1->sortByColumn(0, Qt::AscendingOrder);
    TreeView1->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    // Both the tree and its viewport are watched because focus events reach the tree itself, while
    // mouse presses arrive at the viewport.
    TreeView1->installEventFilter(this);
    TreeView1->viewport()->installEventFilter(this);
    leftLayout->addWidget(TreeView1);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    import1 = PopupMenu1->addAction(QStringLiteral("Import Project"));
    import1->setObjectName(QStringLiteral("import1"));
    import1->setEnabled(false);
    addgroup1 = PopupMenu1->addAction(QStringLiteral("Add Child Group/Item"));
    addgroup1->setObjectName(QStringLiteral("addgroup1"));
    remove1 = PopupMenu1->addAction(QStringLiteral("Remove"));
    remove1->setObjectName(QStringLiteral("remove1"));
    remove1->setEnabled(false);

    splDbgrd = new QSplitter(Qt::Vertical, splTVW);
    splDbgrd->setObjectName(QStringLiteral("splDbgrd"));
    TabbedNotebook1 = new QTabWidget(splDbgrd);
    TabbedNotebook1->setObjectName(QStringLiteral("TabbedNotebook1"));
    // Builds a read-only grid in which a click selects one whole row. The columns come later, from
    // fillGrid.
    const auto grid = [this](const char *name) {
        auto *g = new QTableWidget(this);
        g->setObjectName(QString::fromLatin1(name));
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setSelectionMode(QAbstractItemView::SingleSelection);
        g->verticalHeader()->hide();
        return g;
    };
    dbgEntryDoc = grid("dbgEntryDoc");
    dbgEntryDoc->installEventFilter(this);
    dbgReport = grid("dbgReport");
    TabbedNotebook1->addTab(dbgEntryDoc, QStringLiteral("Entry Documents"));
    TabbedNotebook1->addTab(dbgReport, QStringLiteral("Reports"));

    splSel = new QSplitter(Qt::Horizontal, splDbgrd);
    splSel->setObjectName(QStringLiteral("splSel"));
    // Builds a captioned list inside its own box and returns the list, not the box, which the
    // splitter passed as parent takes in.
    const auto list = [this](QWidget *parent, const char *name, const QString &caption) {
        auto *box = new QWidget(parent);
        auto *l = new QVBoxLayout(box);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new QLabel(caption, box));
        auto *w = new QListWidget(box);
        w->setObjectName(QString::fromLatin1(name));
        l->addWidget(w);
        return w;
    };
    lstEntryDoc = list(splSel, "lstEntryDoc", QStringLiteral("Entry Documents"));
    lstReports = list(splSel, "lstReports", QStringLiteral("Reports"));
    splDep = new QSplitter(Qt::Horizontal, splSel);
    splDep->setObjectName(QStringLiteral("splDep"));
    auto *depBox = new QWidget(splDep);
    auto *depLayout = new QVBoxLayout(depBox);
    depLayout->setContentsMargins(0, 0, 0, 0);
    depLayout->addWidget(new QLabel(QStringLiteral(" Dependencies"), depBox));
    tvwDep = new QTreeWidget(depBox);
    tvwDep->setObjectName(QStringLiteral("tvwDep"));
    tvwDep->setHeaderHidden(true);
    tvwDep->setEditTriggers(QAbstractItemView::NoEditTriggers);
    depLayout->addWidget(tvwDep);

    auto *memos = new QWidget(splDesc);
    auto *memoLayout = new QVBoxLayout(memos);
    memoLayout->setContentsMargins(0, 0, 0, 0);
    memDesc = new QPlainTextEdit(memos);
    memDesc->setObjectName(QStringLiteral("memDesc"));
    memDesc->setToolTip(QStringLiteral("Project Description"));
    memPurp = new QPlainTextEdit(memos);
    memPurp->setObjectName(QStringLiteral("memPurp"));
    memPurp->setToolTip(QStringLiteral("Transaction Purpose"));
    // The purpose is for reading only and starts hidden, as it shares its place with the
    // description; showDescription swaps the two.
    memPurp->setReadOnly(true);
    memPurp->hide();
    memoLayout->addWidget(memDesc);
    memoLayout->addWidget(memPurp);

    // The queries find their connection by the database's name, so they can be created here
    // although the connection is opened later, in connectLibrary.
    Query1 = new TQuery(this, Database1.DatabaseName());
    Query1->setObjectName(QStringLiteral("Query1"));
    Query2 = new TQuery(this, Database1.DatabaseName());
    Query2->setObjectName(QStringLiteral("Query2"));
    Query3 = new TQuery(this, Database1.DatabaseName());
    Query3->setObjectName(QStringLiteral("Query3"));

    // Wraps a handler into a slot that goes through run. Qt does not support exceptions that leave
    // a slot, so a handler that touches the database is connected this way or calls run itself.
    const auto guarded = [this](void (TFrmLibTree::*handler)()) { return [this, handler] { run([=, this] { (this->*handler)(); }); }; };
    connect(btnImport, &QToolButton::clicked, this, guarded(&TFrmLibTree::btnImportClick));
    connect(btnDeps, &QToolButton::clicked, this, guarded(&TFrmLibTree::btnDepsClick));
    connect(btnDepsPlus, &QToolButton::clicked, this, guarded(&TFrmLibTree::btnDepsPlusClick));
    connect(btnExport, &QToolButton::clicked, this, guarded(&TFrmLibTree::btnExportClick));
    connect(btnSelectAll, &QToolButton::clicked, this, guarded(&TFrmLibTree::btnSelectAllClick));
    connect(btnDeselectAll, &QToolButton::clicked, this, guarded(&TFrmLibTree::btnDeselectAllClick));
    connect(btnClose, &QToolButton::clicked, this, &QWidget::close);
    connect(BitBtn1, &QPushButton::clicked, this, guarded(&TFrmLibTree::BitBtn1Click));
    connect(import1, &QAction::triggered, this, guarded(&TFrmLibTree::import1Click));
    connect(addgroup1, &QAction::triggered, this, guarded(&TFrmLibTree::addgroup1Click));
    connect(remove1, &QAction::triggered, this, guarded(&TFrmLibTree::remove1Click));
    connect(TreeView1, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        PopupMenu1->popup(TreeView1->viewport()->mapToGlobal(at));
    });
    // The order matters: the old node's description must be read from the memo before
    // TreeView1Change puts the new node's text there. Both steps share one run, so a failed save
    // also skips the loading of the new node.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current, QTreeWidgetItem *previous) {
        if (Loading)
            return;
        run([=, this] {
            TreeView1Changing(previous);
            TreeView1Change(current);
        });
    });
    // Any data change of a node arrives here, not just a finished rename. Loading keeps the nodes
    // being built from being taken for edits.
    connect(TreeView1, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int) {
        if (!Loading)
            run([=, this] { TreeView1Edited(item); });
    });
    // A click on the tree brings the description back even when the tree already has the focus and
    // no FocusIn event comes.
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { showDescription(true); });
    connect(dbgEntryDoc, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { run([=, this] { dbgEntryDocDblClick(row); }); });
    connect(dbgReport, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { run([=, this] { dbgReportDblClick(row); }); });
    connect(dbgEntryDoc, &QTableWidget::currentCellChanged, this, [this](int row) { Query2AfterScroll(row); });
    connect(lstEntryDoc, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { lstEntryDocDblClick(lstEntryDoc->row(item)); });
    connect(lstReports, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { lstReportsDblClick(lstReports->row(item)); });
    connect(TabbedNotebook1, &QTabWidget::currentChanged, this, [this](int page) { TabbedNotebook1Change(page); });
}

TFrmLibTree::~TFrmLibTree()
{
    // The queries go before the connection they run on.
    delete Query1;
    delete Query2;
    delete Query3;
    // Cleared so that nothing running during the rest of the destruction finds a pointer to a
    // deleted query.
    Query1 = Query2 = Query3 = nullptr;
    Database1.Close();
}

// Runs the work and shows the message of a std::exception instead of letting it reach Qt's event
// loop. The work stops at the point of the throw, so handlers put the steps that record success
// last.
void TFrmLibTree::run(const std::function<void()> &work)
{
    try {
        work();
    } catch (const std::exception &e) {
        ShowMessage(QString::fromStdString(e.what()));
    }
}

// The root is the first top-level item. It is null until FormActivate has built the tree for the
// first time.
TLibTreeNode *TFrmLibTree::Root() const
{
    return TreeView1->topLevelItemCount() ? Node(TreeView1->topLevelItem(0)) : nullptr;
}

TLibTreeNode *TFrmLibTree::Selected() const
{
    return TreeView1->currentItem() ? Node(TreeView1->currentItem()) : nullptr;
}

// ---- Opening

void TFrmLibTree::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored. Skipping them keeps the tree from being reloaded then.
    if (!event->spontaneous())
        FormShow();
}

void TFrmLibTree::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

// Only arms the load. The work waits for FormActivate, which runs when the window becomes active.
void TFrmLibTree::FormShow()
{
    FirstActivation = true;
}

void TFrmLibTree::FormActivate()
{
    if (!FirstActivation)
        return;
    // Cleared before the work starts, because a message box shown below takes the activation away
    // and gives it back, which would otherwise start the load again.
    FirstActivation = false;
    // Covers the clearing of the tree and the selection of the root below. Without it those would
    // run the selection handlers and write the memo's text to the database.
    Loading = true;
    IncludeInternal = true;
    dbgEntryDoc->hide();
    dbgReport->hide();
    TreeView1->clear();
    // The root is made here and not read from LIBTREE. Its id is what top-level rows carry as
    // their PARENTNODEID.
    auto *root = new TLibTreeNode(QStringLiteral("Library"), {RootNodeId, QString(), QStringLiteral("Library")});
    root->setFlags(root->flags() & ~Qt::ItemIsEditable);
    TreeView1->addTopLevelItem(root);
    // Errors are caught here so that the lines after the block still run: a failed connection
    // leaves a window with the bare root, and Loading is reset.
    try {
        if (connectLibrary())
            loadTree();
    } catch (const std::exception &e) {
        ShowMessage(QString::fromStdString(e.what()));
    }
    root->setExpanded(true);
    TreeView1->setCurrentItem(root);
    TreeView1->setFocus();
    Loading = false;
}

// Reads the library file's path from the registry and opens it. A missing key and a blank value
// are treated alike: a message and false, after which FormActivate skips loadTree.
bool TFrmLibTree::connectLibrary()
{
    const QString key = QString::fromLatin1(LibraryDataSourceKey);
    const QString file = Registry::KeyExists(key) ? Registry::ReadString(key, QString::fromLatin1(DataSourceFileValue)) : QString();
    if (file.trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("The library database \"libraryDB\" is not set up."));
        return false;
    }
    // The library takes over the template file of the designer's own database, which has to be set
    // before Open.
    if (m_dm)
        Database1.SetTemplateFile(m_dm->FormwrightDB.TemplateFile());
    Database1.Open(file.trimmed());
    return true;
}

// Builds the tree in one pass, using a map from node id to node. That works because the rows come
// sorted by NODELEVEL, so a parent at level 1 is in the map before its children at level 2 look
// for it.
void TFrmLibTree::loadTree()
{
    QHash<qint64, TLibTreeNode *> nodes;
    nodes.insert(RootNodeId, Root());
    Query1->Close();
    Query1->SetSQL(QStringLiteral("SELECT * FROM LIBTREE ORDER BY NODELEVEL, UCase(CAPTION)"));
    Query1->Open();
    for (; !Query1->Eof(); Query1->Next()) {
        const QString caption = Query1->FieldByName(QStringLiteral("CAPTION")).AsString();
        TNodeDataRec data{qint32(Query1->FieldByName(QStringLiteral("NODEID")).AsInteger()),
                          Query1->FieldByName(QStringLiteral("USERNAME")).AsString(),
                          Query1->FieldByName(QStringLiteral("DESCRIPTION")).AsString()};
        // A row whose parent was not loaded before it stands under the root.
        TLibTreeNode *parent = nodes.value(Query1->FieldByName(QStringLiteral("PARENTNODEID")).AsInteger(), Root());
        auto *node = new TLibTreeNode(caption, data);
        node->setFlags(node->flags() | Qt::ItemIsEditable);
        // The state is first set from the row alone, 2 with a user name and 1 without. If a child
        // turns up later, the parent's state is overwritten with 3.
        node->SetStateIndex(data.UserName.trimmed().isEmpty() ? 1 : 2);
        parent->addChild(node);
        parent->SetStateIndex(3);
        // If an id occurs twice, the first node keeps it and later children attach to that one.
        // The second node still appears in the tree.
        if (!nodes.contains(data.NodeId))
            nodes.insert(data.NodeId, node);
    }
    Query1->Close();
}

// ---- Selection

void TFrmLibTree::TreeView1Changing(QTreeWidgetItem *leaving)
{
    if (!leaving)
        return;
    TLibTreeNode *node = Node(leaving);
    const QString text = memDesc->toPlainText();
    if (Database1.Connected()) {
        Query1->Close();
        Query1->SetSQL(QStringLiteral("UPDATE LIBTREE SET DESCRIPTION = :pDescription WHERE NODEID=:pNodeId"));
        Query1->ParamByName(QStringLiteral("pDescription")).SetAsString(text);
        Query1->ParamByName(QStringLiteral("pNodeId")).SetAsInteger(node->Data.NodeId);
        Query1->ExecSQL();
    }
    // Set after the statement, so if the update throws, the record keeps its former text.
    node->Data.Description = text;
}

// Sets the window up for the newly selected node. It is also called directly after an import and
// after a removal, where no selection signal does the job.
void TFrmLibTree::TreeView1Change(QTreeWidgetItem *item)
{
    // Picks and dependencies refer to the definitions of the node shown before, so they go with
    // it. A null item gets no further than this.
    lstEntryDoc->clear();
    lstReports->clear();
    tvwDep->clear();
    if (!item)
        return;
    TLibTreeNode *node = Node(item);
    // Import and removal are for nodes without children. The root and groups can just take further
    // children, and they have no definitions to show.
    if (node->childCount() > 0 || node == Root()) {
        import1->setEnabled(false);
        btnImport->setEnabled(false);
        addgroup1->setEnabled(true);
        remove1->setEnabled(false);
        dbgEntryDoc->hide();
        dbgReport->hide();
        return;
    }
    import1->setEnabled(true);
    btnImport->setEnabled(true);
    remove1->setEnabled(true);
    memDesc->setPlainText(node->Data.Description);
    // State 2 marks an item that holds an imported user's definitions; such an item takes no
    // children.
    addgroup1->setEnabled(node->StateIndex() != 2);
    loadItem(node);
}

// Fills both grids with the definitions of the node's group. The group is kept in LibGroup, which
// runDependencies later passes on as the group of the picked entries.
void TFrmLibTree::loadItem(TLibTreeNode *node)
{
    dbgEntryDoc->show();
    dbgReport->show();
    LibGroup = node->Data.UserName;
    Query2->Close();
    Query3->Close();
    dbgEntryDoc->setRowCount(0);
    dbgReport->setRowCount(0);
    // An item with no user yet has no definitions, so both grids are emptied and hidden instead of
    // queried.
    if (LibGroup.isEmpty() || !Database1.Connected()) {
        dbgEntryDoc->hide();
        dbgReport->hide();
        return;
    }
    // The selected columns M and Purpose are blanks: M reserves the place for the tick and Purpose
    // the place the purpose memo reads from.
    Query2->SetSQL(QStringLiteral("SELECT ' ' AS M, A.TransId ,A.TRANSDESC Description ,' ' Purpose FROM TRANSDEFMASTER A"
                                  " WHERE  A.GROUPID =:pGROUPID ORDER BY UCase(A.TRANSDESC)"));
    Query2->ParamByName(QStringLiteral("pGROUPID")).SetAsString(LibGroup);
    Query2->Open();
    fillGrid(dbgEntryDoc, *Query2, {QStringLiteral("M"), QStringLiteral("TransId"), QStringLiteral("Description"), QStringLiteral("Purpose")},
             {20, 120, 400, 0});
    Query3->SetSQL(QStringLiteral("SELECT ' ' M,QueryMasterId , QUERYNAME Description FROM QUERYMASTER "
                                  "WHERE GROUPID =:pGROUPID ORDER BY UCase(Queryname) "));
    Query3->ParamByName(QStringLiteral("pGROUPID")).SetAsString(LibGroup);
    Query3->Open();
    fillGrid(dbgReport, *Query3, {QStringLiteral("M"), QStringLiteral("QueryMasterId"), QStringLiteral("Description")}, {20, 100, 400});
}

// Column names double as field names and headers, except for column 0, which is left empty for
// drawTicks. Entry, describe and Query2AfterScroll address columns by position, so id must stay 1,
// description 2 and purpose 3.
void TFrmLibTree::fillGrid(QTableWidget *grid, TQuery &query, const QStringList &columns, const QList<int> &widths)
{
    grid->clear();
    grid->setColumnCount(int(columns.size()));
    // clear has removed the header texts along with the cells, so they are set again on each fill.
    grid->setHorizontalHeaderLabels(columns);
    grid->setRowCount(query.RecordCount());
    int row = 0;
    for (query.First(); !query.Eof(); query.Next(), ++row)
        for (int c = 0; c < columns.size(); ++c)
            grid->setItem(row, c, new QTableWidgetItem(c == 0 ? QString() : query.FieldByName(columns[c]).AsString()));
    for (int c = 0; c < widths.size(); ++c) {
        grid->setColumnWidth(c, widths[c]);
        // A width of 0 hides the column but keeps its cells readable. With the widths 20, 120,
        // 400, 0 the purpose is out of sight, yet the memo can still show it.
        grid->setColumnHidden(c, widths[c] == 0);
    }
}

// ---- Picking definitions

QString TFrmLibTree::Entry(QTableWidget *grid, int row)
{
    return grid->item(row, 2)->text() + EntrySeparator + grid->item(row, 1)->text();
}

// The first double-click adds the row's entry to the list, the next one takes it out again. Rows
// outside the grid are ignored.
void TFrmLibTree::toggleEntry(QTableWidget *grid, QListWidget *list, int row)
{
    if (row < 0 || row >= grid->rowCount())
        return;
    const QString entry = Entry(grid, row);
    const QList<QListWidgetItem *> found = list->findItems(entry, Qt::MatchExactly);
    if (found.isEmpty())
        list->addItem(entry);
    else
        delete found.front();
    drawTicks(grid, list);
}

// Works out the whole tick column from the list, which alone records what is picked. Code that
// changes a list while its grid is showing has to call this afterwards, or the marks go stale.
void TFrmLibTree::drawTicks(QTableWidget *grid, QListWidget *list)
{
    const QStringList picked = ListTexts(list);
    for (int row = 0; row < grid->rowCount(); ++row)
        if (QTableWidgetItem *mark = grid->item(row, 0))
            mark->setText(picked.contains(Entry(grid, row)) ? QString(Tick) : QString());
}

void TFrmLibTree::dbgEntryDocDblClick(int row)
{
    toggleEntry(dbgEntryDoc, lstEntryDoc, row);
}

void TFrmLibTree::dbgReportDblClick(int row)
{
    toggleEntry(dbgReport, lstReports, row);
}

void TFrmLibTree::lstEntryDocDblClick(int row)
{
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete lstEntryDoc->takeItem(row);
    drawTicks(dbgEntryDoc, lstEntryDoc);
}

void TFrmLibTree::lstReportsDblClick(int row)
{
    delete lstReports->takeItem(row);
    drawTicks(dbgReport, lstReports);
}

void TFrmLibTree::btnSelectAllClick()
{
    // The page is found by its tab caption, compared in lower case. Changing the caption of the
    // first tab means changing this text too, or its button would act on the reports.
    const bool documents = TabbedNotebook1->tabText(TabbedNotebook1->currentIndex()).toLower() == QLatin1String("entry documents");
    QTableWidget *grid = documents ? dbgEntryDoc : dbgReport;
    QListWidget *list = documents ? lstEntryDoc : lstReports;
    // Emptied first, so rows picked one by one before do not appear twice.
    list->clear();
    for (int row = 0; row < grid->rowCount(); ++row)
        list->addItem(Entry(grid, row));
    drawTicks(grid, list);
}

void TFrmLibTree::btnDeselectAllClick()
{
    if (TabbedNotebook1->currentIndex() == 0) {
        lstEntryDoc->clear();
        drawTicks(dbgEntryDoc, lstEntryDoc);
    } else if (!dbgReport->isHidden()) {
        lstReports->clear();
        drawTicks(dbgReport, lstReports);
    }
}

// ---- Editing the tree

void TFrmLibTree::TreeView1Edited(QTreeWidgetItem *item)
{
    TLibTreeNode *node = Node(item);
    // Icons and other data changes of the node come here too: only a new caption is stored.
    if (node == Root() || node->text(0) == node->StoredCaption)
        return;
    // Stores a new caption through an edit of the node's row. If no row has this id, nothing is
    // written.
    Query1->Close();
    Query1->SetSQL(QStringLiteral("SELECT * FROM LIBTREE WHERE NODEID=:pNODEID"));
    Query1->ParamByName(QStringLiteral("pNODEID")).SetAsInteger(node->Data.NodeId);
    Query1->Open();
    if (!Query1->Eof()) {
        Query1->Edit();
        Query1->FieldByName(QStringLiteral("CAPTION")).SetAsString(node->text(0));
        Query1->Post();
    }
    Query1->Close();
    // Recorded last: if storing throws, the caption still counts as new, and the next change of
    // the node tries to store it again.
    node->StoredCaption = node->text(0);
}

qint32 TFrmLibTree::newNodeKey()
{
    // A key of the clock, stepped past every key LIBTREE already holds.
    qint32 key = GenerateTimeKey();
    // A query of its own leaves Query1 to the caller. With 100 and 103 taken, the loop tries 100,
    // 103 and 106 and returns 106.
    TQuery probe(nullptr, Database1.DatabaseName());
    probe.SetSQL(QStringLiteral("SELECT COUNT(*) AS N FROM LIBTREE WHERE NODEID = :k"));
    for (;;) {
        probe.ParamByName(QStringLiteral("k")).SetAsInteger(key);
        probe.Open();
        const bool taken = probe.FieldByName(QStringLiteral("N")).AsInteger() > 0;
        probe.Close();
        if (!taken)
            return key;
        key += 3;
    }
}

// Adds a child under the selected node, first as a row and then in the tree, so a failed Post
// leaves no node without a row behind.
void TFrmLibTree::addgroup1Click()
{
    TLibTreeNode *parent = Selected();
    if (!parent || !addgroup1->isEnabled() || !Database1.Connected())
        return;
    // The level counts the steps up to the root, plus one: a child of the root gets 1, a
    // grandchild 2. loadTree relies on this to meet parents before their children.
    int depth = 1;
    for (QTreeWidgetItem *p = parent; p->parent(); p = p->parent())
        ++depth;
    const QString caption = QStringLiteral("New Group/Item");
    const qint32 key = newNodeKey();
    Query1->Close();
    Query1->SetSQL(QStringLiteral("SELECT * FROM LIBTREE "));
    Query1->Open();
    Query1->Append();
    Query1->FieldByName(QStringLiteral("NODEID")).SetAsInteger(key);
    Query1->FieldByName(QStringLiteral("PARENTNODEID")).SetAsInteger(parent->Data.NodeId);
    Query1->FieldByName(QStringLiteral("ISGROUP")).SetAsString(QStringLiteral("T"));
    Query1->FieldByName(QStringLiteral("CAPTION")).SetAsString(caption);
    Query1->FieldByName(QStringLiteral("NODELEVEL")).SetAsInteger(depth);
    Query1->FieldByName(QStringLiteral("DESCRIPTION")).SetAsString(QString());
    Query1->Post();
    Query1->Close();

    auto *node = new TLibTreeNode(caption, {key, QString(), QString()});
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    parent->addChild(node);
    // The parent now has a child, so it turns into a group whatever its state was.
    parent->SetStateIndex(3);
    parent->setExpanded(true);
    // Selecting the new node fires the selection signal, which saves the parent's description and
    // sets up the buttons for the new node.
    TreeView1->setCurrentItem(node);
}

// Removes a node without children, after a confirmation. A group has to be emptied first, so no
// row is left whose parent is gone.
void TFrmLibTree::remove1Click()
{
    TLibTreeNode *node = Selected();
    if (!node || node == Root() || node->childCount() > 0 || !Database1.Connected())
        return;
    if (MessageDlg(QStringLiteral("Do you want to delete this Project?"), TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    const QString user = node->Data.UserName;
    // Another node may name the same user. Its definitions are then still in use, so just the tree
    // row is deleted and the group's library rows stay.
    bool shared = false;
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it)
        if (*it != node && Node(*it)->Data.UserName == user)
            shared = true;
    {
        // The node's row and its group's library rows go together or not at all.
        TransactionGuard transaction(Database1);
        Query1->Close();
        Query1->SetSQL(QStringLiteral("DELETE FROM LIBTREE WHERE NODEID=:pNODEID"));
        Query1->ParamByName(QStringLiteral("pNODEID")).SetAsInteger(node->Data.NodeId);
        Query1->ExecSQL();
        if (!shared && !user.trimmed().isEmpty() && BuilderServices().Library.CreateImportLib) {
            std::unique_ptr<TImportLib> importer = BuilderServices().Library.CreateImportLib();
            importer->Owner = m_dm;
            importer->DatabaseName = Database1.DatabaseName();
            importer->GroupId = user;
            importer->DeleteGroupRows();
        }
        // The transaction becomes final here. An exception before this point skips the commit and
        // also the removal of the node from the tree below.
        transaction.Commit();
    }
    // The removed node's description is not stored again: the selection moves without the leaving step.
    Loading = true;
    delete node;
    Loading = false;
    TLibTreeNode *now = Selected();
    // When the selection lands on a group that has just lost its last child, it goes back to a
    // plain item. State 2 is left alone, since it stands for a named user.
    if (now && now->childCount() == 0 && now->StateIndex() != 2 && now != Root())
        now->SetStateIndex(1);
    // Called by hand because Loading held back the selection signal during the deletion.
    TreeView1Change(now);
}

// ---- Importing

QString TFrmLibTree::askUserName()
{
    if (!BuilderServices().Library.ShowUserPass)
        return {};
    return BuilderServices().Library.ShowUserPass(this).trimmed().toUpper();
}

// The tool button obeys the menu action's enabled state, so both ways in follow the rule set by
// TreeView1Change.
void TFrmLibTree::btnImportClick()
{
    if (import1->isEnabled())
        import1Click();
}

// Imports a user's definitions into the selected node. The steps are ordered so that the node and
// its row change last: asking, importing, storing the name, then reloading the grids.
void TFrmLibTree::import1Click()
{
    TLibTreeNode *node = Selected();
    if (!node || node == Root() || !Database1.Connected() || !BuilderServices().Library.CreateImportLib)
        return;
    const QString user = askUserName();
    if (user.isEmpty())
        return;
    Query1->Close();
    Query1->SetSQL(QStringLiteral("SELECT * FROM LIBTREE WHERE UCase(UserName) =:pUserName "));
    Query1->ParamByName(QStringLiteral("pUserName")).SetAsString(user);
    Query1->Open();
    // A row of any node with this name counts, not just the selected one, since the definitions
    // are stored per user and not per node.
    const bool held = !Query1->Eof();
    Query1->Close();
    if (held && MessageDlg(QStringLiteral("Overwrite?"), TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    std::unique_ptr<TImportLib> importer = BuilderServices().Library.CreateImportLib();
    importer->Owner = m_dm;
    importer->DatabaseName = Database1.DatabaseName();
    importer->GroupId = user;
    // The question has been answered above, so the importer is told not to ask again.
    importer->AskOverwrite = false;
    // The group's old rows go in the import's own transaction, so a failed import keeps them.
    importer->ReplaceGroup = held;
    // The import reads another project's file, outside any transaction of this connection; the node names its
    // user only once the import has succeeded.
    importer->ImportLibrary();
    Query1->SetSQL(QStringLiteral("UPDATE LIBTREE SET USERNAME = :pUserName WHERE NODEID=:pNodeid"));
    Query1->ParamByName(QStringLiteral("pUserName")).SetAsString(user);
    Query1->ParamByName(QStringLiteral("pNodeid")).SetAsInteger(node->Data.NodeId);
    Query1->ExecSQL();
    node->SetStateIndex(2);
    node->Data.UserName = user;
    // The node is already selected, so no signal comes. This call loads the imported definitions
    // into the grids and updates the actions.
    TreeView1Change(node);
}

// Differs from import1Click in looking at the selected node's row alone and in writing the user
// into that row before the import runs.
void TFrmLibTree::BitBtn1Click()
{
    TLibTreeNode *node = Selected();
    if (!node || !Database1.Connected() || !BuilderServices().Library.CreateImportLib)
        return;
    const QString user = askUserName();
    if (user.isEmpty())
        return;
    std::unique_ptr<TImportLib> importer = BuilderServices().Library.CreateImportLib();
    importer->Owner = m_dm;
    importer->DatabaseName = Database1.DatabaseName();
    importer->GroupId = user;
    Query1->Close();
    Query1->SetSQL(QStringLiteral("SELECT * FROM LIBTREE WHERE NODEID =:pNODEID"));
    Query1->ParamByName(QStringLiteral("pNODEID")).SetAsInteger(node->Data.NodeId);
    Query1->Open();
    // If the row already names this user, the overwrite question is left to the importer.
    // Otherwise the name is written, provided the row exists.
    if (Query1->Locate(QStringLiteral("USERNAME"), user, TQuery::CaseInsensitive)) {
        importer->AskOverwrite = true;
    } else if (!Query1->Eof()) {
        Query1->Edit();
        Query1->FieldByName(QStringLiteral("USERNAME")).SetAsString(user);
        Query1->Post();
    }
    Query1->Close();
    importer->ImportLibrary();
}

// ---- Dependencies

void TFrmLibTree::btnDepsClick()
{
    // Holds for the one run that follows; runDependencies sets the switch to true again when it
    // ends.
    IncludeInternal = false;
    runDependencies();
}

void TFrmLibTree::btnDepsPlusClick()
{
    runDependencies();
}

void TFrmLibTree::runDependencies()
{
    // Every run puts the switch back, so only "Dependencies +" includes the internal dependencies.
    struct IncludeAgain
    {
        bool &flag;
        // As a destructor this runs on the early returns and on exceptions too, so no way out of
        // the run leaves the switch off.
        ~IncludeAgain() { flag = true; }
    } includeAgain{IncludeInternal};
    if (lstEntryDoc->count() == 0 && lstReports->count() == 0) {
        ShowMessage(QStringLiteral("Please select the Definitions first."));
        return;
    }
    // The former result is dropped before anything can fail, so an export cannot pick up
    // dependencies of an earlier selection.
    Dependencies.reset();
    if (!BuilderServices().Library.CreateDependencies)
        return;
    Dependencies = BuilderServices().Library.CreateDependencies();
    // Each request is the id, a tilde and the kind of key: a document gives "INV01~TRANSID", a
    // report with id 42 gives "42~QUERYMASTERID". Only document ids are put in upper case.
    QStringList requests;
    for (const QString &entry : ListTexts(lstEntryDoc))
        requests << EntryId(entry).toUpper() + QStringLiteral("~TRANSID");
    for (const QString &entry : ListTexts(lstReports))
        requests << EntryId(entry) + QStringLiteral("~QUERYMASTERID");
    Dependencies->RequestList = requests;
    Dependencies->GroupId = LibGroup;
    Dependencies->SecondGroupId.clear();
    Dependencies->Owner = m_dm;
    Dependencies->DatabaseName = Database1.DatabaseName();
    Dependencies->IncludeInternal = IncludeInternal;
    Dependencies->Restrict = true;
    Dependencies->BuildDependencies();

    tvwDep->clear();
    auto *root = new QTreeWidgetItem(tvwDep, {QStringLiteral("Dependencies")});
    // The user role tells the kinds of nodes apart: 2 for this root, 0 for a document, 1 for
    // anything else.
    root->setData(0, Qt::UserRole, 2);
    QStringList path;
    // An empty key selects the rows without a parent, which form the first level.
    addDependencyChildren(root, QString(), path);
    root->setExpanded(true);
}

// Turns the flat result rows into a tree by scanning them all for the given parent and recursing
// into each match. The key must be in upper case, as it is compared with the upper-cased
// ParentKey.
void TFrmLibTree::addDependencyChildren(QTreeWidgetItem *parent, const QString &key, QStringList &path)
{
    for (const TDependencyRow &row : std::as_const(Dependencies->Results)) {
        if (row.ParentKey.toUpper() != key)
            continue;
        const QString id = row.Id.toUpper();
        auto *child = new QTreeWidgetItem(parent, {id + QStringLiteral("  -  ") + describe(row)});
        child->setData(0, Qt::UserRole, row.Kind.compare(QLatin1String("TRANSID"), Qt::CaseInsensitive) == 0 ? 0 : 1);
        // A definition that depends on itself through others ends its branch instead of repeating it for ever.
        const QString childKey = child->text(0).section(u'-', 0, 0).trimmed();
        // With A needing B and B needing A, the branch reads A, B, A: the second A is added, but
        // since the path already holds A it is not opened again.
        if (path.contains(childKey))
            continue;
        path << childKey;
        addDependencyChildren(child, childKey, path);
        // The path holds just the keys from the root down to here. Taking the key off again lets
        // the same definition be opened in another branch.
        path.removeLast();
    }
}

// Looks the id up, ignoring case, in the grid for its kind. A definition that is not among the
// rows loaded there gets an empty description, and its tree caption shows the id alone.
QString TFrmLibTree::describe(const TDependencyRow &row) const
{
    const bool document = row.Kind.compare(QLatin1String("TRANSID"), Qt::CaseInsensitive) == 0;
    QTableWidget *grid = document ? dbgEntryDoc : dbgReport;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 1)->text().compare(row.Id, Qt::CaseInsensitive) == 0)
            return grid->item(r, 2)->text();
    return {};
}

// ---- Export

void TFrmLibTree::btnExportClick()
{
    const TLibraryServices &library = BuilderServices().Library;
    // The last export is dropped before the hooks are checked, so a click that cannot proceed
    // leaves no old exporter behind.
    Exporter.reset();
    if (!library.CreateExport || !library.ShowExport)
        return;
    Exporter = library.CreateExport();
    // The dialog lists the users of this library.
    Exporter->Owner = m_dm;
    Exporter->DatabaseName = Database1.DatabaseName();
    // Cleared ahead of the dialog, so an exception in it leaves the export unconfirmed.
    ExportConfirmed = false;
    ExportConfirmed = library.ShowExport(this, *Exporter);
    if (!ExportConfirmed)
        return;
    TKorvexExport &exporter = *Exporter;
    const bool fromLibrary = exporter.ExportSource == TKorvexExport::Source::Library;
    if (fromLibrary) {
        // An export from the library needs a dependency run first. Both checks count, since the
        // tree may still show nodes after a later run has dropped the result.
        if (tvwDep->topLevelItemCount() == 0 || !Dependencies) {
            ShowMessage(QStringLiteral("Please Click on Dependencies first."));
            return;
        }
        // The exporter gets a plain pointer while the window keeps ownership, so Dependencies must
        // stay alive as long as the exporter uses it.
        exporter.Dependencies = Dependencies.get();
        exporter.GroupId = Dependencies->GroupId;
        exporter.Restrict = Dependencies->Restrict;
        // Group, restriction and requests come from the dependency run, not from the current
        // lists, so picks changed since then do not alter what is exported.
        exporter.RequestList = Dependencies->RequestList;
    }
    exporter.Owner = m_dm;
    exporter.DatabaseName = Database1.DatabaseName();
    // The dialog's source decides the step: the library's definitions are prepared, a package is
    // imported. A false result is reported as duplicates and ends this click, after the user
    // action dialog if one is registered.
    const bool prepared = fromLibrary ? exporter.PrepareExport() : exporter.ImportPackage();
    if (!prepared) {
        ShowMessage(QStringLiteral("Duplicates Found."));
        if (library.ShowExportUserAction)
            library.ShowExportUserAction(this, exporter);
        return;
    }
    // Exporting to a user changes that user's definitions, so it is confirmed once more before
    // CommitExportAsked.
    if (exporter.ExportTarget == TKorvexExport::Target::User) {
        if (MessageDlg(QStringLiteral("Do you want to export to the user ") + exporter.TargetUser.toUpper() + QStringLiteral("  now?"),
                       TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes)
            return;
        CommitExportAsked(exporter, Database1.DatabaseName());
    } else if (fromLibrary) {
        ShowMessage(QStringLiteral("Exported to file ") + exporter.TargetFile + QStringLiteral(" Successfully"));
    }
}

// ---- Purpose memo

void TFrmLibTree::showDescription(bool description)
{
    memDesc->setVisible(description);
    memPurp->setVisible(!description);
}

bool TFrmLibTree::eventFilter(QObject *watched, QEvent *event)
{
    // The focus decides which memo shows: entering the document grid brings up the purpose,
    // entering the tree the description.
    if (event->type() == QEvent::FocusIn) {
        if (watched == dbgEntryDoc)
            showDescription(false);
        else if (watched == TreeView1)
            showDescription(true);
    }
    // Selecting here runs TreeView1Change at once, so the menu's actions are already enabled or
    // disabled for the clicked node when it opens. A press on empty space keeps the selection.
    if (watched == TreeView1->viewport() && event->type() == QEvent::MouseButtonPress) {
        // The right button selects the node under the mouse before the pop-up menu opens.
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton)
            if (QTreeWidgetItem *item = TreeView1->itemAt(mouse->position().toPoint()))
                TreeView1->setCurrentItem(item);
    }
    // The events are passed on, so the tree and the grid still handle them as usual.
    return QWidget::eventFilter(watched, event);
}

void TFrmLibTree::Query2AfterScroll(int row)
{
    // The row is -1 when the grid has no current cell, and the purpose cell may not exist yet
    // while fillGrid is at work. In both cases the memo keeps its text.
    if (row >= 0 && row < dbgEntryDoc->rowCount() && dbgEntryDoc->item(row, 3))
        memPurp->setPlainText(dbgEntryDoc->item(row, 3)->text());
}

void TFrmLibTree::TabbedNotebook1Change(int page)
{
    // With both grids hidden there are no definitions on show, so the description stays in view.
    if (dbgEntryDoc->isHidden() && dbgReport->isHidden())
        return;
    showDescription(false);
    // Reports have no purpose column, so the memo is emptied on their page. On the documents page
    // it takes the purpose of the current row again.
    if (page == 1)
        memPurp->clear();
    else
        Query2AfterScroll(dbgEntryDoc->currentRow());
}

// Creates the window without showing it. The caller need not delete it: it goes when it is closed,
// or with the main window that is its parent.
QWidget *CreateLibraryWindow(QWidget *mainWindow)
{
    return new TFrmLibTree(TFormwrightDM::Instance(), mainWindow);
}

#include "moc_TreeView.cpp"
