/*
 * Runs an entry window whose records are the nodes of a tree held in one table, with extra
 * handling when the tree is a bill of material. OpenTreeDocument creates the window, BuildTree
 * reads the TREEDEF row and opens the row and search queries, and LoadNode brings the selected
 * node onto the screen. Without a tree the overridden methods fall back to the plain entry window.
 * Saving, deleting and moving act on the tree's current row and then reload the tree at a chosen
 * id. Bill actions copy, rescale or delete whole subtrees row by row through the store, in one
 * transaction run by RunBomAction. InsertMode, AddAtRoot and CurrentBomId carry state between
 * these steps, so their order matters.
 */
#include "accounting/ui/uTreeDocForm.h"

#include "accounting/ui/UDataTreeEX.h"
#include "accounting/ui/uNewBOM.h"
#include "docstore/TreeNodes.h"
#include "docstore/uMDMap.h"
#include "docstore/uProvideLink.h"
#include "docstore/uStoreTree.h"
#include "docstore/uValidate.h"
#include "entry/KorvexEdit.h"
#include "entry/UFromListEdit.h"
#include "entry/UTDM.h"
#include "entry/UTprovidedata.h"
#include "entry/uICManager.h"
#include "expr/EvalEvents.h"
#include "foundation/uDebugForm.h"
#include "foundation/uDispatch.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/SchemaCatalogue.h"
#include "platform/SqlDialect.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QScopedValueRollback>
#include <QTableView>

#include <cmath>

namespace {

// A column the result does not have reads as empty, so the fallbacks in BuildTree cover a missing
// column and a blank one alike.
QString Column(TQuery &q, const char *name)
{
    const QString n = QString::fromLatin1(name);
    return q.HasField(n) ? q.FieldByName(n).AsString().trimmed() : QString();
}

// Text that is not a number counts as 0, which callers use as "no id" or "not set". Thousands
// separators are not accepted: "1,200" gives 0, so typed quantities have their commas removed
// before they come here.
double Number(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : 0;
}

// Ids travel as doubles. Rounding to a 64-bit integer first keeps every digit, where the default
// double formatting would turn 12345678 into 1.23457e+07.
QString IdText(double id)
{
    return QString::number(qint64(std::llround(id)));
}

} // namespace

TfrmTreeDocForm::TfrmTreeDocForm(TTDM *dataModule, QWidget *parent) : TFRMGenInputForm(dataModule, parent)
{
    setObjectName(QStringLiteral("TfrmTreeDocForm"));
}

TfrmTreeDocForm::~TfrmTreeDocForm()
{
    delete m_tree; // before the queries it shows, which the data module owns
}

// Null when there is no store or the store is of another type, so callers test the result before
// using the tree-only settings.
TStoreTree *TfrmTreeDocForm::TreeStore() const
{
    return dynamic_cast<TStoreTree *>(Store());
}

// The key column is named after the table, TreeTable plus "id". With no tree the text is empty,
// which Number turns into 0.
QString TfrmTreeDocForm::TreeRowId(int row) const
{
    return m_tree ? m_tree->Field(row, TreeTable + QStringLiteral("id")) : QString();
}

// 0 means that no node can be identified: there is no tree, or the row's id does not read as a
// number.
double TfrmTreeDocForm::CurrentNodeId() const
{
    return m_tree ? Number(TreeRowId(m_tree->CurrentRow())) : 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Building the tree

bool TfrmTreeDocForm::BuildTree()
{
    Trace(QStringLiteral("# 2#Creating tree related components - Start"));
    if (!Store())
        return false;
    // TreeTable comes first because the column check, the SQL and TreeRowId all build on it.
    TreeTable = Store()->MainTable;
    const QString database = DataModule()->DatabaseName();
    // This query serves twice: it first reads the definition row and later, with new SQL, holds
    // the rows the tree shows. All settings must therefore be taken from it before it is closed
    // below.
    TQuery *q = DataModule()->Query(QStringLiteral("TreeDefQuery"));
    q->Close();
    q->SetSQL(QStringLiteral("Select * from TREEDEF where LCase(Transid) = :t"));
    q->ParamByName(QStringLiteral("t")).SetAsString(TransId.toLower());
    Trace(QStringLiteral("# 3#Firing SQL : ") + q->SQL());
    q->Open();
    // With no definition m_tree stays null, and from then on the window behaves as an ordinary
    // entry window.
    if (q->Eof()) {
        q->Close();
        Trace(QStringLiteral("# 2#No tree definition for ") + TransId + QStringLiteral(": the document opens without its tree"));
        return false;
    }
    // A bill tree gets the BOMID filter, two more columns and the collapsed view; the bill checks
    // in saving, adding and deleting depend on this flag too.
    IsBomTree = Column(*q, "TreeType").toLower() == u"b";
    PrimaryField = Column(*q, "PrimaryField");
    SecondaryField = Column(*q, "SecondaryField");
    // The secondary field is optional and repeats the primary one when blank, so the column check
    // below then tests the same name twice.
    if (SecondaryField.isEmpty())
        SecondaryField = PrimaryField;
    if (TStoreTree *store = TreeStore())
        store->NoOfLevels = int(Number(Column(*q, "NoOfLevels")));
    // A missing, blank or unreadable width counts as 0 and ends up as 350. A stored 200 is raised
    // to 350 as well, while 500 stays 500.
    TreeWidth = std::max(350, int(Number(Column(*q, "Width"))));
    const QString font = Column(*q, "FontName");
    TreeFontName = font.isEmpty() ? QStringLiteral("Arial") : font;
    // The same rule as for the width, with 8 as the smallest size.
    TreeFontSize = std::max(8, int(Number(Column(*q, "FontSize"))));
    auto colour = [&](const char *name, const QString &fallback) {
        const QString c = Column(*q, name);
        return c.isEmpty() ? fallback : c;
    };
    GroupColor = colour("GroupColor", QStringLiteral("clred"));
    ElementColor = colour("ElementColor", QStringLiteral("clMedGray"));
    SelectedElementColor = colour("SelectedElementColor", QStringLiteral("clRed"));
    TreeColor = colour("TreeColor", QStringLiteral("$000080ff"));
    // The stored flag picks the starting view of a bill tree; ToggleExpand writes it back.
    ExpandAll = Column(*q, "EXPAND").toLower() == u"t";
    q->Close();

    // Names from the definition go into the SQL only as columns the tree table has, quoted.
    for (const QString &field : {PrimaryField, SecondaryField})
        if (field.isEmpty() || !SchemaCatalogue::ColumnExists(database, TreeTable, field))
            throw Exception(QStringLiteral("The tree field ") + field + QStringLiteral(" is not a column of ") + TreeTable);
    const QString table = SqlDialect::quoteIdent(TreeTable.toUpper());
    const QString primary = SqlDialect::quoteIdent(PrimaryField);
    const QString secondary = SqlDialect::quoteIdent(SecondaryField);
    const QString bomColumns = IsBomTree ? QStringLiteral(",BOMID, SOURCEBOMID") : QString();
    // A row without a path is no node of the tree (the account master's seed row of a new company has none).
    const QString filter = QStringLiteral(" where MtreeId IS NOT NULL AND MtreeId <> ''")
                              + (IsBomTree ? QStringLiteral(" AND BOMID = :BOMID ") : QString());
    // The collapsed view hides the inner rows of included bills; the bill's own rows (EXTERNALBOM as the design
    // leaves it, often empty) stay.
    const QString collapse = IsBomTree ? QStringLiteral(" AND (EXTERNALBOM IS NULL OR EXTERNALBOM <> 'c') ") : QString();
    // The head ends with its where clause, so the collapse condition can be appended with AND
    // before the order is added.
    const QString head = QStringLiteral("Select ") + primary + u',' + secondary + u','
                         + SqlDialect::quoteIdent(TreeTable + QStringLiteral("id"))
                         + QStringLiteral(", MtreeId,MLevel,MNSibbleStr,MNoOfChild,MStatus,MParent,canadd,candelete,canmove ")
                         + bomColumns + QStringLiteral(" from ") + table + filter;
    // Path order puts a node directly before its descendants. NodeAfterSubtree depends on this
    // when it steps over a subtree by comparing levels.
    const QString order = QStringLiteral(" order by MtreeId");
    const QString full = head + order, collapsed = head + collapse + order;
    // The view not in use is kept in AlternateTreeSql for ToggleExpand to swap in. With ExpandAll
    // set, a bill tree runs the full statement and keeps the collapsed one.
    q->SetSQL(ExpandAll || !IsBomTree ? full : collapsed);
    AlternateTreeSql = ExpandAll || !IsBomTree ? collapsed : full;
    // For a plain tree the collapse condition is empty, so both statements are the same and a swap
    // leaves the rows unchanged.
    if (!IsBomTree)
        AlternateTreeSql = full;
    TQuery *search = DataModule()->Query(QStringLiteral("SearchTreeQry"));
    search->Close();
    // The search list is sorted by the primary field instead of the path. It leaves out the
    // collapse condition, so rows hidden in the collapsed view can still be listed here.
    search->SetSQL(QStringLiteral("Select ") + primary + u',' + secondary
                   + QStringLiteral(",MtreeId,MLevel,MNSibbleStr,MNoOfChild,MStatus,MParent from ") + table + filter
                   + QStringLiteral(" order by ") + primary);
    // Both queries are opened, with the bill bound where needed, before the tree receives them as
    // its data sets.
    ReopenTreeQueries();

    m_tree = new TDataTreeEx(this);
    // The window's own screen is preferred, then the primary one; with neither, an area of 800 by
    // 600 is assumed.
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    // The tree starts below the window's tool bar, at the left of the work area.
    const int top = std::max(30, ToolBar()->geometry().bottom() + 2);
    // The height leaves 120 pixels of the work area free but never drops below 100: an area 1080
    // high gives a tree of 960.
    m_tree->setGeometry(20, top, TreeWidth, std::max(100, area.height() - 120));
    m_tree->FontName = TreeFontName;
    m_tree->Fontsize = TreeFontSize;
    m_tree->GroupColor = GroupColor;
    m_tree->ElementColor = ElementColor;
    m_tree->SelectedElementColor = SelectedElementColor;
    m_tree->TreeColor = TreeColor;
    m_tree->TableName = TreeTable.toUpper();
    m_tree->SetPrimaryField(PrimaryField);
    m_tree->SetSecondaryField(SecondaryField);
    m_tree->SetDataSet(q);
    m_tree->SetSearchDataSet(search);
    m_tree->OnGridDblClick = [this] { m_tree->ToggleMark(); };
    m_tree->TreeGrid->setColumnWidth(0, TreeWidth - 5);
    m_tree->show();
    m_tree->raise();
    m_tree->SelectRow(0);
    Trace(QStringLiteral("#level=2#"));
    return true;
}

// Runs both queries again with the present CurrentBomId. It must follow every change of the bill
// or of the SQL text, because the BOMID parameter is bound here. A plain tree has no such
// parameter, hence the condition.
void TfrmTreeDocForm::ReopenTreeQueries()
{
    TQuery *q = DataModule()->Query(QStringLiteral("TreeDefQuery"));
    TQuery *search = DataModule()->Query(QStringLiteral("SearchTreeQry"));
    for (TQuery *each : {q, search}) {
        each->Close();
        if (IsBomTree)
            each->ParamByName(QStringLiteral("BOMID")).SetAsString(CurrentBomId);
        Trace(QStringLiteral("# 3#Firing sql ") + each->SQL());
        each->Open();
    }
}

void TfrmTreeDocForm::FocusTree()
{
    if (m_tree)
        m_tree->TreeGrid->setFocus();
}

// Turns the screen back to an existing record, the tree's current node. With id 0 nothing is
// loaded and the screen keeps its contents. A pending addition at the root is dropped at the end.
void TfrmTreeDocForm::LoadNode()
{
    IsNew = false;
    RecordId = CurrentNodeId();
    if (RecordId != 0)
        LoadDocument();
    FocusTree();
    AddAtRoot = false;
}

// ---------------------------------------------------------------------------------------------------------------
// Adding

QWidget *TfrmTreeDocForm::ParentControl() const
{
    if (!Manager())
        return nullptr;
    // The first spelling that has a control wins, so a screen may name its parent field in one of
    // these four ways.
    for (const char *name : {"Mparent", "MPARENT", "mparent", "MParent"})
        if (QWidget *c = Manager()->FieldControl(QString::fromLatin1(name)))
            return c;
    return nullptr;
}

// Decides whether the current row may take a child and tells the user when it may not.
bool TfrmTreeDocForm::CanAddUnder()
{
    const int row = m_tree ? m_tree->CurrentRow() : -1;
    // With no current row there is no parent to object, so an empty tree can still receive its
    // first node.
    if (row < 0)
        return true;
    if (!IsTreeGroup(m_tree->Field(row, QStringLiteral("MSTATUS")))) {
        MessageDlg(QStringLiteral("Can not add child under a child."), TMsgDlgType::mtWarning, mbOK);
        return false;
    }
    // Only an explicit "f" forbids adding; a blank or other value allows it.
    if (m_tree->Field(row, QStringLiteral("canadd")).trimmed().toLower() == u"f") {
        MessageDlg(QStringLiteral("Can not add under restricted group."), TMsgDlgType::mtWarning, mbOK);
        return false;
    }
    return true;
}

// Sets the parent of the record on the screen from the tree's current row. In insert mode the new
// node becomes a sibling and takes that row's own parent; otherwise it becomes a child of the row.
// AddAtRoot overrides both with parent 0. The field is written only for a root addition or a new
// record.
void TfrmTreeDocForm::FillParentField()
{
    QWidget *control = ParentControl();
    if (!control || !m_tree)
        return;
    const int row = m_tree->CurrentRow();
    auto *list = qobject_cast<TFromListEdit *>(control);
    double parent = 0;
    QString shown;
    if (InsertMode) {
        parent = Number(m_tree->Field(row, QStringLiteral("MPARENT")));
        // The store is told which row the new one goes in front of. The id takes effect together
        // with InsertBefore, which SaveCurrentDocument switches on for the save.
        if (TStoreTree *store = TreeStore())
            store->InsertBeforeId = Number(TreeRowId(row));
        shown = list ? list->Text() : QString();
    } else {
        parent = Number(TreeRowId(row));
        shown = m_tree->Field(row, PrimaryField);
    }
    const QString name = control->objectName();
    // The root has no parent row, so a list field gets empty text and id 0, and a plain field gets
    // "0".
    if (AddAtRoot) {
        if (list) {
            list->SetText(QString());
            list->SetSelectedId(0);
        } else {
            Manager()->SetFieldValue(name, 0, QStringLiteral("0"));
        }
    } else if (IsNew) {
        if (list) {
            // The list's query is run again before the value is set, so that a parent added since
            // it was last opened is among its rows.
            if (TQuery *search = list->SearchQuery()) {
                search->Close();
                search->Open();
            }
            list->SetText(shown);
            // The text alone does not name the parent, since two nodes may share a name; the id
            // goes with it.
            list->SetSelectedId(parent);
        } else {
            // A plain field has no separate id, so it holds the parent's id as its text.
            Manager()->SetFieldValue(name, 0, IdText(parent));
        }
    }
}

// Starts a new record placed relative to the current row, after the checks for included bills and
// restricted groups. A refused check leaves the screen as it was.
void TfrmTreeDocForm::NewDocument()
{
    // The entry window's own follow-ups (after a save or a delete) prepare a plain new document.
    if (m_inBase || !m_tree) {
        TFRMGenInputForm::NewDocument();
        return;
    }
    // The row is checked before the base call, so a refusal does not clear the record being shown.
    const int row = m_tree->CurrentRow();
    if (IsBomTree && IsIncludedRow(row)) {
        ShowMessage(QStringLiteral("Cannot add under this group because it belongs to another BOM. Changes have to be "
                                   "done at source."));
        return;
    }
    if (!AddAtRoot && !CanAddUnder())
        return;
    AddAtRoot = false;
    // The base prepares the empty record first; the parent and the bill are filled in afterwards,
    // since a new record's preparation would otherwise come on top of them.
    TFRMGenInputForm::NewDocument();
    FillParentField();
    // A new row of a bill belongs to the bill shown.
    if (IsBomTree && FieldNamed(QStringLiteral("BOMID")) && Manager()->GetFieldValue(QStringLiteral("BOMID"), 0).isEmpty())
        Manager()->SetFieldValue(FieldNamed(QStringLiteral("BOMID"))->objectName(), 0, CurrentBomId);
}

// Adds a node at the top level. It goes straight to the base class, so the checks on the current
// row do not apply.
void TfrmTreeDocForm::AddAtTop()
{
    AddAtRoot = true;
    TFRMGenInputForm::NewDocument();
    // Set again after the base call, because FillParentField on the next line reads it and must
    // see true to write parent 0.
    AddAtRoot = true;
    FillParentField();
}

// ---------------------------------------------------------------------------------------------------------------
// Saving and deleting

bool TfrmTreeDocForm::SaveCurrentDocument()
{
    if (!m_tree)
        return TFRMGenInputForm::SaveCurrentDocument();
    // The flag is remembered because code run during the save may clear it; it is put back
    // afterwards so that a failed save can be repeated as a root addition.
    const bool addAtRoot = AddAtRoot;
    // Parent 0 is written once more just before saving, so that a parent chosen on the screen in
    // the meantime does not count.
    if (addAtRoot)
        FillParentField();
    TStoreTree *store = TreeStore();
    // Taken before the save, which may change IsNew.
    const bool wasNew = IsNew;
    // The bill steps may replace the ordinary save altogether, and then their result is returned.
    // They are skipped while CreateBomRoot saves the first row of a bill.
    if (IsBomTree && !CreatingRoot) {
        bool result = false;
        if (BomSaveSteps(result))
            return result;
    }
    // Only a new record in insert mode goes in front of another row. The switch is turned off
    // again after the save so that it does not affect the next one.
    if (store)
        store->InsertBefore = wasNew && InsertMode;
    bool saved = false;
    // Cleared so that an id from an earlier save is not taken for this one when PostLinks is not
    // reached.
    m_savedId = 0;
    {
        // While this is set, NewDocument takes the plain path, so follow-ups of the base save do
        // not run the tree checks or fill in a parent.
        const QScopedValueRollback<bool> base(m_inBase, true);
        saved = TFRMGenInputForm::SaveCurrentDocument();
    }
    if (store)
        store->InsertBefore = false;
    AddAtRoot = addAtRoot;
    if (!saved) {
        // The screen keeps what was typed; the tree is read again all the same.
        m_tree->ReloadTree(CurrentNodeId());
        return false;
    }
    // Back to the saved record by its id: a renamed node is found again even when another node has its name.
    m_tree->ReloadTree(m_savedId != 0 ? m_savedId : RecordId);
    // Insert mode lasts for one successful save; after a failed one it stays, so that a second
    // attempt still inserts at the same place.
    InsertMode = false;
    LoadNode();
    return true;
}

bool TfrmTreeDocForm::PostLinks()
{
    // The saved record's id, kept before the store accepts a new record's save and forgets it.
    m_savedId = Store()->SavedMainRecordId;
    return TFRMGenInputForm::PostLinks();
}

// Decides whether the current row may be deleted. With no row the answer is no, without a message;
// a node with children or with candelete "f" is refused with one.
bool TfrmTreeDocForm::CanDeleteNode()
{
    const int row = m_tree ? m_tree->CurrentRow() : -1;
    if (row < 0)
        return false;
    if (Number(m_tree->Field(row, QStringLiteral("MNOOFCHILD"))) >= 1) {
        MessageDlg(QStringLiteral("Can not delete the Parent with child"), TMsgDlgType::mtWarning, mbOK);
        return false;
    }
    if (m_tree->Field(row, QStringLiteral("candelete")).trimmed().toLower() == u"f") {
        MessageDlg(QStringLiteral("Can not delete restricted entry."), TMsgDlgType::mtWarning, mbOK);
        return false;
    }
    return true;
}

// Deletes the current node in one of two ways. An item that heads a bill of its own takes its
// whole subtree along; any other node goes through the base class, and only if it has no children
// and is neither restricted nor part of an included bill.
void TfrmTreeDocForm::DeleteDocument()
{
    if (!m_tree) {
        TFRMGenInputForm::DeleteDocument();
        return;
    }
    const int row = m_tree->CurrentRow();
    // A sub-assembly goes with its whole subtree, without a question.
    if (IsBomTree && row >= 0 && !IsNew && ItemHeadsBom(LoadedItemCode())) {
        // The row to return to is worked out first, while the subtree is still in the tree to be
        // stepped over.
        const double back = NodeAfterSubtree();
        const int level = int(Number(m_tree->Field(row, QStringLiteral("MLEVEL"))));
        const double node = Number(TreeRowId(row));
        RunBomAction([&] { DeleteSubtreeRows(CurrentBomId, level, node); });
        m_tree->ReloadTree(back);
        LoadNode();
        return;
    }
    if (IsBomTree && IsIncludedRow(row)) {
        ShowMessage(QStringLiteral("You can not delete the item because it is part of another BOM."));
        return;
    }
    if (!CanDeleteNode())
        return;
    const double node = Number(TreeRowId(row));
    // Back to the row before the deleted one (the next one for the first row).
    const double before = Number(TreeRowId(row > 0 ? row - 1 : row + 1));
    RecordId = node;
    {
        const QScopedValueRollback<bool> base(m_inBase, true);
        TFRMGenInputForm::DeleteDocument();
    }
    // The base call gives no result here, so the table is asked whether the row still exists. If
    // it does, the tree returns to that node instead of its neighbour.
    TQuery check(nullptr, DataModule()->DatabaseName());
    check.SetSQL(QStringLiteral("select 1 from ") + SqlDialect::quoteIdent(TreeTable.toUpper()) + QStringLiteral(" where ")
                 + SqlDialect::quoteIdent(TreeTable + QStringLiteral("id")) + QStringLiteral(" = :id"));
    check.ParamByName(QStringLiteral("id")).SetAsFloat(node);
    check.Open();
    const bool gone = check.Eof();
    check.Close();
    m_tree->ReloadTree(gone ? before : node);
    if (gone && before == 0)
        m_tree->SelectRow(0);
    LoadNode();
}

// ---------------------------------------------------------------------------------------------------------------
// Moving, expanding, actions and keys

void TfrmTreeDocForm::MoveMarked()
{
    // Moves the marked nodes under the current row, which must be a group that allows adding. The
    // marks are cleared only when all of them have moved.
    const int row = m_tree ? m_tree->CurrentRow() : -1;
    TStoreTree *store = TreeStore();
    TDatabase *db = TDatabase::Find(DataModule()->DatabaseName());
    if (row < 0 || !store || !db)
        return;
    if (m_tree->Field(row, QStringLiteral("canadd")).trimmed().toLower() == u"f"
        || !IsTreeGroup(m_tree->Field(row, QStringLiteral("MSTATUS")))) {
        ShowMessage(QStringLiteral("Can not move to under restricted group/account"));
        return;
    }
    // The target id is read once, so the moves below do not depend on which row is current later.
    const double target = Number(TreeRowId(row));
    // Each element moves in a transaction of its own: a failure keeps the ones moved before and the marks.
    for (const QString &entry : QStringList(m_tree->MarkedEntries)) {
        try {
            // An entry is the node id, a comma and a flag: "1042,f" is node 1042 and is refused,
            // "1042,t" is moved.
            if (entry.section(u',', 1).trimmed().toLower() == u"f")
                throw Exception(QStringLiteral("Can not move restricted account"));
            TransactionGuard transaction(*db);
            store->MoveNode(Number(entry.section(u',', 0, 0)), target);
            DocumentChanged = true;
            // The event runs before Commit, so an exception from it or from the status check
            // undoes this node's move.
            Manager()->FireEvent(QString(), QStringLiteral("aftermove"));
            CheckEventStatus(Manager()->Evaluator(), QStringLiteral("aftermove"), true);
            transaction.Commit();
        } catch (const Exception &e) {
            // The store's open tables hold what the rolled-back statements did.
            store->CloseTables();
            ShowMessage(e.Message());
            m_tree->ReloadTree(target);
            LoadNode();
            return;
        }
    }
    store->CloseTables();
    LoadNode();
    m_tree->ClearMarks();
    m_tree->ReloadTree(target);
    FocusTree();
}

// Switches between the full and the collapsed view and stores the choice in TREEDEF, so that the
// next opening of this document starts with it.
void TfrmTreeDocForm::ToggleExpand()
{
    if (!m_tree)
        return;
    ExpandAll = !ExpandAll;
    TQuery update(nullptr, DataModule()->DatabaseName());
    update.SetSQL(QStringLiteral("update TREEDEF set EXPAND = :e where LCase(TRANSID) = :t"));
    update.ParamByName(QStringLiteral("e")).SetAsString(ExpandAll ? QStringLiteral("T") : QStringLiteral("F"));
    update.ParamByName(QStringLiteral("t")).SetAsString(TransId.toLower());
    update.ExecSQL();
    TQuery *q = DataModule()->Query(QStringLiteral("TreeDefQuery"));
    // The running and the waiting statement change places, so another call switches back.
    const QString active = q->SQL();
    q->Close();
    q->SetSQL(AlternateTreeSql);
    AlternateTreeSql = active;
    const double at = CurrentNodeId();
    // The swapped-in statement has no bill bound yet; reopening binds it.
    ReopenTreeQueries();
    m_tree->ReloadTree(at);
    LoadNode();
}

// Maps the captions of the screen's actions to the tree's methods. Captions not handled here, and
// all of them when there is no tree, go to the base class.
void TfrmTreeDocForm::RunEntryAction(const QString &caption, const QString &controlName)
{
    if (!m_tree) {
        TFRMGenInputForm::RunEntryAction(caption, controlName);
        return;
    }
    // These three work on a tree node, and a new record is not yet one.
    if (IsNew && (caption == u"MARK" || caption == u"MOVE" || caption == u"DELETE")) {
        ShowMessage(QStringLiteral("Click on tree and use ") + caption);
        return;
    }
    if (caption == u"NEW" || caption == u"INSERT") {
        // INSERT differs from NEW only in this flag, which makes FillParentField choose a sibling
        // instead of a child; the base class is given NEW for both.
        InsertMode = caption == u"INSERT";
        TFRMGenInputForm::RunEntryAction(QStringLiteral("NEW"), controlName);
    } else if (caption == u"ADDATFIRST") {
        InsertMode = false;
        AddAtTop();
    } else if (caption == u"SEARCH") {
        m_tree->ShowSearch();
    } else if (caption == u"MARK") {
        m_tree->ToggleMark();
        FocusTree();
    } else if (caption == u"MOVE") {
        MoveMarked();
    } else if (caption == u"EXPAND/COLLAPSE") {
        ToggleExpand();
    } else if (caption == u"NEWBOM" || caption == u"OPENBOM") {
        ChooseBom(caption == u"NEWBOM" ? QStringLiteral("NEW") : QStringLiteral("OPEN"));
    } else if (caption == u"COPY" || caption == u"COPY CHILDREN") {
        CopyNode(caption == u"COPY CHILDREN");
    } else if (caption == u"PASTE") {
        PasteNode();
    } else if (caption == u"UPDATEBOM") {
        UpdateIncludedBoms();
    } else {
        TFRMGenInputForm::RunEntryAction(caption, controlName);
    }
}

void TfrmTreeDocForm::FormKeyUp(int key, Qt::KeyboardModifiers modifiers)
{
    // Escape is ignored here and does not reach the base class.
    if (key == Qt::Key_Escape)
        return;
    // In the tree Enter stays where it is instead of moving between the screen's fields.
    QWidget *focus = QApplication::focusWidget();
    if (focus && qobject_cast<QAbstractItemView *>(focus)) {
        // Switched off for this one call and restored on leaving, also when the call throws.
        const QScopedValueRollback<bool> noMove(MoveOnEnter, false);
        TFRMGenInputForm::FormKeyUp(key, modifiers);
        return;
    }
    TFRMGenInputForm::FormKeyUp(key, modifiers);
}


// ---------------------------------------------------------------------------------------------------------------
// Bills of material

QWidget *TfrmTreeDocForm::FieldNamed(const QString &name) const
{
    if (!Manager())
        return nullptr;
    // Tries the name as given, then in upper case, then in lower case; the first with a control
    // wins.
    for (const QString &n : {name, name.toUpper(), name.toLower()})
        if (QWidget *c = Manager()->FieldControl(n))
            return c;
    return nullptr;
}

// The item code on the screen, possibly edited. LoadedItemCode gives the one in the store, and
// BomSaveSteps compares the two to see whether the item was changed.
QString TfrmTreeDocForm::ItemCode() const
{
    QWidget *c = FieldNamed(QStringLiteral("ITEMID"));
    if (auto *list = qobject_cast<TFromListEdit *>(c))
        return list->Text().trimmed();
    return c ? Manager()->GetFieldValue(c->objectName(), 0).trimmed() : QString();
}

// Empty when no item master row has this id.
QString TfrmTreeDocForm::ItemCodeOf(double itemMasterId) const
{
    TQuery q(nullptr, DataModule()->DatabaseName());
    q.SetSQL(QStringLiteral("SELECT ITEMID FROM ITEMMASTER WHERE ITEMMASTERID = :i"));
    q.ParamByName(QStringLiteral("i")).SetAsFloat(itemMasterId);
    q.Open();
    return q.Eof() ? QString() : q.FieldByName(QStringLiteral("ITEMID")).AsString();
}

QString TfrmTreeDocForm::LoadedItemCode() const
{
    // The item is a key: the store holds its ITEMMASTERID beside the code it shows.
    const int at = Store() ? Store()->IndexOfField(QStringLiteral("itemid"), 1) : -1;
    if (at < 0)
        return QString();
    const TFieldRec &item = Store()->FieldAt(at);
    // An id is looked up for its code; without one, the stored text itself is taken as the code.
    return item.IdValue != 0 ? ItemCodeOf(item.IdValue) : item.Value.trimmed();
}

// BOMMASTER.ITEMID holds the numeric ITEMMASTERID, while ITEMMASTER.ITEMID holds the code, which
// is why the code is translated by the inner select. An empty code heads no bill.
bool TfrmTreeDocForm::ItemHeadsBom(const QString &itemCode) const
{
    if (itemCode.isEmpty())
        return false;
    TQuery q(nullptr, DataModule()->DatabaseName());
    q.SetSQL(QStringLiteral("SELECT * FROM BOMMASTER WHERE ITEMID=(SELECT ITEMMASTERID FROM ITEMMASTER WHERE ITEMID=:c)"));
    q.ParamByName(QStringLiteral("c")).SetAsString(itemCode);
    q.Open();
    return !q.Eof();
}

// Tells whether the row came in with another bill. In bill B1 a row with SOURCEBOMID B2 is
// included; one with B1 or with nothing there is the bill's own.
bool TfrmTreeDocForm::IsIncludedRow(int row) const
{
    if (!m_tree || row < 0)
        return false;
    // A row without a source bill is one of the bill's own.
    const QString source = m_tree->Field(row, QStringLiteral("SOURCEBOMID"));
    return !source.isEmpty() && source != m_tree->Field(row, QStringLiteral("BOMID"));
}

// The bill headed by the item, but only if that bill has rows in this tree table. A bill with no
// rows gives an empty text, so BomSaveSteps does not try to copy it.
QString TfrmTreeDocForm::BomOfItem(const QString &itemCode)
{
    TQuery q(nullptr, DataModule()->DatabaseName());
    q.SetSQL(QStringLiteral("SELECT BOMID FROM BOMMASTER WHERE ITEMID=(SELECT ITEMMASTERID FROM ITEMMASTER WHERE ITEMID=:c)"));
    q.ParamByName(QStringLiteral("c")).SetAsString(itemCode);
    q.Open();
    if (q.Eof())
        return QString();
    const QString bom = q.FieldByName(QStringLiteral("BOMID")).AsString();
    q.Close();
    TQuery rows(nullptr, DataModule()->DatabaseName());
    rows.SetSQL(QStringLiteral("SELECT 1 FROM ") + SqlDialect::quoteIdent(TreeTable.toUpper())
                + QStringLiteral(" WHERE UPPER(BOMID)=:b"));
    rows.ParamByName(QStringLiteral("b")).SetAsString(bom.toUpper());
    rows.Open();
    return rows.Eof() ? QString() : bom;
}

// Runs the work in one transaction and reports whether it was committed. An Exception thrown by
// the work undoes all its rows, is shown to the user and gives false. With no database the work is
// not run at all.
bool TfrmTreeDocForm::RunBomAction(const std::function<void()> &work)
{
    TDatabase *db = TDatabase::Find(DataModule()->DatabaseName());
    if (!db)
        return false;
    try {
        TransactionGuard transaction(*db);
        work();
        transaction.Commit();
    } catch (const Exception &e) {
        // The store's open tables hold what the rolled-back statements did, and the store the last row the
        // action worked on: it starts again empty, so that the screen's next save writes only the screen.
        Store()->CloseTables();
        Store()->Clear();
        if (TStoreTree *store = TreeStore())
            store->SetBomFilter(CurrentBomId);
        ShowMessage(e.Message());
        return false;
    }
    // After a commit the tables are closed as well, so that later work reads them afresh.
    Store()->CloseTables();
    DocumentChanged = true;
    return true;
}

// A field the store does not have is skipped without a word. CopySubtree therefore checks the
// fields it cannot do without before it starts.
void TfrmTreeDocForm::SetStoreValue(const QString &name, const QString &value)
{
    if (Store()->IndexOfField(name, 1) >= 0)
        Store()->StoreFieldByName(name, 1, value);
}

// Loads one row into the store, applies the change and saves it with validation, links and master
// updates, returning the saved id. Failures are thrown, so it belongs inside RunBomAction, which
// then undoes the rows saved before. The store's previous contents are lost.
double TfrmTreeDocForm::SaveRowThroughStore(double id, bool asNew, const std::function<void()> &change)
{
    TStoreData *store = Store();
    store->Clear();
    store->Load(id);
    // Dropping the record ids makes the save add a new row instead of overwriting the one loaded.
    if (asNew)
        store->ResetRecordIds();
    // The change comes after loading and before validation, so the new values are the ones checked
    // and saved.
    change();
    TValidate &validator = Transfer()->Validator();
    validator.ValidateFields = true;
    // Expressions evaluated during validation see onsave as "s". It goes back to "f" before the
    // result is looked at, so an invalid row does not leave it set.
    Manager()->Evaluator().RegisterVariable(QStringLiteral("onsave"), u'c', QStringLiteral("s"));
    const bool valid = validator.Validate();
    Manager()->Evaluator().RegisterVariable(QStringLiteral("onsave"), u'c', QStringLiteral("f"));
    if (!valid)
        throw Exception(validator.ValidationText);
    store->Save();
    // Read before AcceptChanges, after which the store no longer keeps a new record's id.
    const double saved = store->SavedMainRecordId;
    if (!Links()->PostLinks(saved))
        throw EDatabaseError(QStringLiteral("Not posted link transaction"));
    MDMap()->UpdateMasters();
    store->AcceptChanges();
    return saved;
}

// Lists a node and its descendants as pairs of id and level in path order, so the node itself
// comes first. A descendant names its ancestor of level n in the column MPARENTn: for a node at
// level 3 the rows with its id in MPARENT3 are taken. The level is held within 1 to 19 to name one
// of those columns.
QList<QPair<double, int>> TfrmTreeDocForm::SubtreeRows(const QString &bomId, double id, int level) const
{
    const QString table = TreeTable.toUpper();
    TQuery q(nullptr, DataModule()->DatabaseName());
    q.SetSQL(QStringLiteral("SELECT ") + SqlDialect::quoteIdent(table + QStringLiteral("ID")) + QStringLiteral(", MLEVEL FROM ")
             + SqlDialect::quoteIdent(table) + QStringLiteral(" WHERE BOMID = :b AND (")
             + SqlDialect::quoteIdent(table + QStringLiteral("ID")) + QStringLiteral(" = :p OR ")
             + SqlDialect::quoteIdent(QStringLiteral("MPARENT%1").arg(std::clamp(level, 1, 19)))
             + QStringLiteral(" = :p) ORDER BY MTREEID"));
    q.ParamByName(QStringLiteral("b")).SetAsString(bomId);
    q.ParamByName(QStringLiteral("p")).SetAsFloat(id);
    q.Open();
    QList<QPair<double, int>> rows;
    for (; !q.Eof(); q.Next())
        rows.append({q.FieldByName(table + QStringLiteral("ID")).AsFloat(), int(q.FieldByName(QStringLiteral("MLEVEL")).AsInteger())});
    return rows;
}

// Lets the user choose a bill and shows it, first creating its root row when the bill is new or
// has no rows yet.
void TfrmTreeDocForm::ChooseBom(const QString &mode)
{
    const QString remembered = CurrentBomId;
    QString bom, item;
    // The callback writes to local variables, which remain valid because exec returns before this
    // method ends.
    QPointer<TfrmNewBOM> dialog = new TfrmNewBOM(mode, TransId, DataModule()->DatabaseName(), DataModule(),
                                                 [&](const QString &b, const QString &i) {
                                                     bom = b.trimmed();
                                                     item = i;
                                                 },
                                                 this);
    dialog->exec();
    // No bill chosen means the dialog was left without a choice, and the bill shown before stays.
    if (bom.isEmpty()) {
        CurrentBomId = remembered;
        return;
    }
    CurrentBomId = bom;
    ChosenItem = item;
    QString chosenMode = mode;
    if (TStoreTree *store = TreeStore())
        store->SetBomFilter(CurrentBomId);
    TQuery rows(nullptr, DataModule()->DatabaseName());
    rows.SetSQL(QStringLiteral("SELECT 1 FROM ") + SqlDialect::quoteIdent(TreeTable.toUpper())
                + QStringLiteral(" WHERE UPPER(BOMID) = :b"));
    rows.ParamByName(QStringLiteral("b")).SetAsString(CurrentBomId.toUpper());
    rows.Open();
    // A bill chosen for opening but without rows is treated as new, since it has no root to show.
    if (rows.Eof())
        chosenMode = QStringLiteral("NEW");
    rows.Close();
    // The tree shows the chosen bill from here on, the new root included.
    ReopenTreeQueries();
    // The root is saved before OpenBom, so that it is there to be loaded and selected.
    if (chosenMode == u"NEW")
        CreateBomRoot();
    OpenBom();
    // With the root selected, the screen is made ready for the first item under it.
    if (chosenMode == u"NEW")
        NewDocument();
}

void TfrmTreeDocForm::OpenBom()
{
    // Makes the current bill available to the screen's expressions; this is done even without a
    // tree.
    Manager()->Evaluator().RegisterVariable(QStringLiteral("bomid"), u'c', CurrentBomId);
    if (!m_tree)
        return;
    ReopenTreeQueries();
    m_tree->ReloadTree();
    m_tree->TreeGrid->setColumnWidth(0, 400);
    // LoadNode needs a current row, so the first one is taken when the reload leaves none.
    if (m_tree->CurrentRow() < 0)
        m_tree->SelectRow(0);
    LoadNode();
}

// Saves the first row of a bill: the chosen item with quantity 1, at the top level, with the bill
// as its own source.
void TfrmTreeDocForm::CreateBomRoot()
{
    // Makes SaveCurrentDocument skip the bill steps, which would otherwise look for a parent row
    // and for a bill of the same item to include.
    const QScopedValueRollback<bool> creating(CreatingRoot, true);
    TFRMGenInputForm::NewDocument();
    // With this flag SaveCurrentDocument writes parent 0 through FillParentField.
    AddAtRoot = true;
    IsNew = true;
    RecordId = 0;
    auto set = [&](const QString &name, const QString &value) {
        if (QWidget *c = FieldNamed(name))
            Manager()->SetFieldValue(c->objectName(), 0, value);
    };
    set(QStringLiteral("BOMID"), CurrentBomId);
    set(QStringLiteral("SOURCEBOMID"), CurrentBomId);
    set(QStringLiteral("BOMQTY"), QStringLiteral("1"));
    if (auto *list = qobject_cast<TFromListEdit *>(FieldNamed(QStringLiteral("ITEMID")))) {
        list->SetText(ChosenItem);
        TQuery q(nullptr, DataModule()->DatabaseName());
        q.SetSQL(QStringLiteral("SELECT ITEMMASTERID FROM ITEMMASTER WHERE UPPER(ITEMID) = :c"));
        q.ParamByName(QStringLiteral("c")).SetAsString(ChosenItem.trimmed().toUpper());
        q.Open();
        // The list needs the id next to the text; an unknown code gives 0.
        list->SetSelectedId(q.Eof() ? 0 : q.FieldByName(QStringLiteral("ITEMMASTERID")).AsFloat());
    }
    SaveCurrentDocument();
    AddAtRoot = false;
}

// Handles the saves that a bill treats differently. True means the save is settled and result
// holds its outcome; false lets the ordinary save go on. A loaded row is either rescaled, refused
// as part of another bill, or left to the ordinary save. A new row either brings in the item's own
// bill, is refused as a duplicate, or is left likewise.
bool TfrmTreeDocForm::BomSaveSteps(bool &result)
{
    const int row = m_tree ? m_tree->CurrentRow() : -1;
    const QString item = ItemCode();
    if (!IsNew) {
        const QString loaded = LoadedItemCode();
        // A sub-assembly whose quantity changes takes its subtree along; that rescale is the edit.
        if (ItemHeadsBom(loaded) && loaded.toUpper() == item.toUpper()
            && Store()->IndexOfField(QStringLiteral("bomqty"), 1) >= 0) {
            result = UpdateBomQuantities();
            return true;
        }
        if (IsIncludedRow(row)) {
            ShowMessage(QStringLiteral("This item does not belong to this BOM. Modifications have to be done in the "
                                       "Source BOM"));
            result = false;
            return true;
        }
        return false;
    }
    // The new row would go under the current node, so an included bill is hung there too.
    const double parent = CurrentNodeId();
    const QString bom = BomOfItem(item);
    if (!bom.isEmpty()) {
        QString qty = Manager()->GetFieldValue(FieldNamed(QStringLiteral("BOMQTY")) ? FieldNamed(QStringLiteral("BOMQTY"))->objectName()
                                                                                     : QStringLiteral("BOMQTY"), 0).trimmed();
        // Without this "1,200" would be read as 0 and every copied quantity would become 0.
        qty.remove(u',');
        const double factor = qty.isEmpty() ? 1 : Number(qty);
        // The typed quantity multiplies the whole copied bill: with 3, a source root of 1 and a
        // part of 4 become 3 and 12.
        result = RunBomAction([&] { CopySubtree(bom, true, parent, factor, 0); });
        m_tree->ReloadTree(parent);
        // The included bill stands for the screen's row, which is not saved; after a failure the screen keeps it.
        if (result)
            NewDocument();
        return true;
    }
    const QString screenBom = FieldNamed(QStringLiteral("BOMID"))
                                  ? Manager()->GetFieldValue(FieldNamed(QStringLiteral("BOMID"))->objectName(), 0)
                                  : CurrentBomId;
    // An item may stand only once directly under the same parent within a bill; under another
    // parent it is accepted.
    TQuery q(nullptr, DataModule()->DatabaseName());
    q.SetSQL(QStringLiteral("SELECT 1 FROM ") + SqlDialect::quoteIdent(TreeTable.toUpper())
             + QStringLiteral(" WHERE MPARENT = :p AND UPPER(BOMID)=:b AND ITEMID=(SELECT ITEMMASTERID FROM ITEMMASTER "
                              "WHERE UPPER(ITEMID)=:i)"));
    q.ParamByName(QStringLiteral("p")).SetAsFloat(parent);
    q.ParamByName(QStringLiteral("b")).SetAsString(screenBom.toUpper());
    q.ParamByName(QStringLiteral("i")).SetAsString(item.toUpper());
    q.Open();
    if (!q.Eof()) {
        ShowMessage(QStringLiteral("Item already exists."));
        result = false;
        return true;
    }
    return false;
}

// Gives the current sub-assembly its new quantity and changes its descendants in proportion, all
// in one transaction. A blank quantity, old or new, counts as 1.
bool TfrmTreeDocForm::UpdateBomQuantities()
{
    const QString loaded = Store()->GetFieldValue(QStringLiteral("bomqty"), 1).trimmed();
    const double oldQty = loaded.isEmpty() ? 1 : Number(loaded);
    QWidget *qtyField = FieldNamed(QStringLiteral("BOMQTY"));
    QString typed = qtyField ? Manager()->GetFieldValue(qtyField->objectName(), 0).trimmed() : QString();
    typed.remove(u',');
    const double newQty = typed.isEmpty() ? 1 : Number(typed);
    // The old quantity is the divisor below, so 0 cannot be rescaled.
    if (oldQty == 0) {
        ShowMessage(QStringLiteral("Cannot rescale: the quantity as loaded is 0"));
        return false;
    }
    const int row = m_tree->CurrentRow();
    const double node = Number(TreeRowId(row));
    const QList<QPair<double, int>> rows =
        SubtreeRows(CurrentBomId, node, int(Number(m_tree->Field(row, QStringLiteral("MLEVEL")))));
    const bool done = RunBomAction([&] {
        bool first = true;
        for (const auto &[id, level] : rows) {
            Q_UNUSED(level);
            SaveRowThroughStore(id, false, [&] {
                // The first row is the node itself and takes the typed value. From 2 to 5, a part
                // with 6 becomes 5 * (6 / 2) = 15.
                const double qty = first ? newQty : newQty * (Number(Store()->GetFieldValue(QStringLiteral("bomqty"), 1)) / oldQty);
                SetStoreValue(QStringLiteral("bomqty"), QString::number(qty, 'g', 15));
            });
            first = false;
        }
    });
    m_tree->ReloadTree(node);
    LoadNode();
    return done;
}

// Copies rows of the source bill under parentId in the current bill, multiplying quantities by
// factor. With startId 0 the whole bill is copied and CopyChildrenOnly plays no part; otherwise
// the copy is limited to that node's subtree. An unknown startId copies nothing. It saves row by
// row and must run inside RunBomAction.
void TfrmTreeDocForm::CopySubtree(const QString &sourceBomId, bool included, double parentId, double factor, double startId)
{
    const QString table = TreeTable.toUpper();
    TQuery q(nullptr, DataModule()->DatabaseName());
    q.SetSQL(QStringLiteral("SELECT ") + SqlDialect::quoteIdent(table + QStringLiteral("ID")) + QStringLiteral(", MLEVEL FROM ")
             + SqlDialect::quoteIdent(table) + QStringLiteral(" WHERE UPPER(BOMID)=:b ORDER BY MTREEID"));
    q.ParamByName(QStringLiteral("b")).SetAsString(sourceBomId.toUpper());
    q.Open();
    // The list is complete before the first row is saved, so a paste within the same bill does not
    // meet its own new rows.
    QList<QPair<double, int>> rows;
    for (; !q.Eof(); q.Next())
        rows.append({q.FieldByName(table + QStringLiteral("ID")).AsFloat(), int(q.FieldByName(QStringLiteral("MLEVEL")).AsInteger())});
    q.Close();
    if (rows.isEmpty())
        return;
    // A bill without the fields a copy sets is not copied.
    Store()->Clear();
    Store()->Load(rows.first().first);
    for (const char *name : {"mparent", "bomqty", "bomid"})
        if (Store()->IndexOfField(QString::fromLatin1(name), 1) < 0)
            return;
    if (included && Store()->IndexOfField(QStringLiteral("sourcebomid"), 1) < 0)
        return;
    qsizetype from = 0;
    int startLevel = 0;
    if (startId != 0) {
        from = -1;
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (rows[i].first == startId) {
                from = i;
                break;
            }
        if (from < 0)
            return;
        // The level of the starting node marks the end of its subtree, also when the node itself
        // is left out and copying begins with the row after it.
        startLevel = rows[from].second;
        if (CopyChildrenOnly)
            ++from;
    }
    // Holds, for each level, the new id of the last row copied there. Path order brings a parent
    // before its children, so the slot one level up is the parent of the row at hand.
    std::array<double, 21> newIds{};
    const int firstLevel = from < rows.size() ? rows[from].second : 0;
    int counter = int(rows.size());
    bool firstRow = true;
    for (qsizetype i = from; i < rows.size(); ++i) {
        const auto [id, level] = rows[i];
        // The first later row at or above the starting level is outside the subtree. If only the
        // children are wanted and the node has none, this ends the loop at once.
        if (startId != 0 && id != startId && level <= startLevel)
            break;
        Store()->ShowStatus(QStringLiteral("Copying item ") + QString::number(counter--));
        const double saved = SaveRowThroughStore(id, true, [&] {
            // For rows at levels 2, 3, 3 the first goes under parentId and its new id is put in
            // slot 2, from which both others take their parent.
            SetStoreValue(QStringLiteral("mparent"), IdText(level == firstLevel ? parentId : newIds[size_t(std::clamp(level - 1, 0, 20))]));
            const QString qty = Store()->GetFieldValue(QStringLiteral("bomqty"), 1).trimmed();
            // A blank quantity stays blank instead of becoming 0.
            if (!qty.isEmpty())
                SetStoreValue(QStringLiteral("bomqty"), QString::number(Number(qty) * factor, 'g', 15));
            SetStoreValue(QStringLiteral("bomid"), CurrentBomId);
            if (included) {
                // The first row is marked "p" and the rest "c". The collapsed view hides the "c"
                // rows, and UpdateIncludedBoms finds an inclusion by its "p" row.
                SetStoreValue(QStringLiteral("sourcebomid"), sourceBomId);
                SetStoreValue(QStringLiteral("externalbom"), firstRow ? QStringLiteral("p") : QStringLiteral("c"));
            } else {
                // Pasted rows belong to the current bill: with it as their source IsIncludedRow is
                // false for them, so they can be edited, and "x" keeps them visible in the
                // collapsed view.
                SetStoreValue(QStringLiteral("sourcebomid"), CurrentBomId);
                SetStoreValue(QStringLiteral("externalbom"), QStringLiteral("x"));
            }
        });
        newIds[size_t(std::clamp(level, 0, 20))] = saved;
        firstRow = false;
    }
    Store()->ShowStatus(QString());
}

// Just remembers the node and its bill. The rows are read when pasting, so changes made in between
// are copied too, and the paste may go into another bill.
void TfrmTreeDocForm::CopyNode(bool childrenOnly)
{
    CopiedNodeId = CurrentNodeId();
    CopiedBomId = CurrentBomId;
    CopyChildrenOnly = childrenOnly;
}

void TfrmTreeDocForm::PasteNode()
{
    if (CopiedNodeId == 0 || !m_tree)
        return;
    const double target = CurrentNodeId();
    // Factor 1 keeps the quantities, and false makes the copies rows of the current bill instead
    // of an inclusion.
    RunBomAction([&] { CopySubtree(CopiedBomId, false, target, 1, CopiedNodeId); });
    m_tree->ReloadTree(target);
    LoadNode();
}

// Deletes a node and its descendants without a transaction of its own, so it is called from within
// RunBomAction, where a throw undoes the rows already deleted.
void TfrmTreeDocForm::DeleteSubtreeRows(const QString &bomId, int level, double id)
{
    QList<QPair<double, int>> rows = SubtreeRows(bomId, id, level);
    // Going backwards through path order removes children before their parents.
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        const double row = rows[i].first;
        RecordId = row;
        Store()->Clear();
        Store()->Load(row);
        Store()->Delete(row);
        if (!Links()->UnpostLinks(row))
            throw EDatabaseError(QStringLiteral("Could not delete link document(s)"));
        MDMap()->UpdateMasters();
    }
}

void TfrmTreeDocForm::DeleteSubtree(int level, double id)
{
    RunBomAction([&] { DeleteSubtreeRows(CurrentBomId, level, id); });
}

// The id of the row to select once the current subtree is gone: the next row that is not deeper,
// else the row before, else 0. With levels 1, 2, 3, 3, 2 and the second row current, the two rows
// of level 3 are passed over and the last row is taken.
double TfrmTreeDocForm::NodeAfterSubtree() const
{
    const int row = m_tree ? m_tree->CurrentRow() : -1;
    if (row < 0)
        return 0;
    const int level = int(Number(m_tree->Field(row, QStringLiteral("MLEVEL"))));
    int next = row + 1;
    while (next < m_tree->RowCount() && int(Number(m_tree->Field(next, QStringLiteral("MLEVEL")))) > level)
        ++next;
    if (next < m_tree->RowCount())
        return Number(TreeRowId(next));
    return row > 0 ? Number(TreeRowId(row - 1)) : 0;
}

// Replaces the copies of the current bill that other bills include with its present state. All
// inclusions are renewed in one transaction, so a failure leaves every one as it was.
void TfrmTreeDocForm::UpdateIncludedBoms()
{
    const QString source = CurrentBomId;
    const QString table = SqlDialect::quoteIdent(TreeTable.toUpper());
    const QString idColumn = TreeTable.toUpper() + QStringLiteral("ID");
    TQuery q(nullptr, DataModule()->DatabaseName());
    q.SetSQL(QStringLiteral("Select * from ") + table + QStringLiteral(" where externalbom = 'p' and sourcebomid = :s"));
    q.ParamByName(QStringLiteral("s")).SetAsString(source);
    q.Open();
    struct Inclusion
    {
        double id, parent, qty;
        int level;
        QString bom;
    };
    // Collected in full before the work starts, because the work adds and deletes rows that this
    // query would match.
    QList<Inclusion> inclusions;
    for (; !q.Eof(); q.Next())
        inclusions.append({q.FieldByName(idColumn).AsFloat(), q.FieldByName(QStringLiteral("MPARENT")).AsFloat(),
                           q.FieldByName(QStringLiteral("BOMQTY")).AsFloat(), int(q.FieldByName(QStringLiteral("MLEVEL")).AsInteger()),
                           q.FieldByName(QStringLiteral("BOMID")).AsString()});
    q.Close();
    // Each inclusion keeps its factor: its first row's quantity over the source's first row's.
    q.SetSQL(QStringLiteral("Select BOMQTY from ") + table + QStringLiteral(" where UPPER(BOMID) = :s order by MTREEID"));
    q.ParamByName(QStringLiteral("s")).SetAsString(source.toUpper());
    q.Open();
    // The first row in path order is the source's root; a source without rows counts as 1.
    const double rootQty = q.Eof() ? 1 : q.FieldByName(QStringLiteral("BOMQTY")).AsFloat();
    q.Close();
    TStoreTree *store = TreeStore();
    const bool done = RunBomAction([&] {
        for (const Inclusion &in : inclusions) {
            // CopySubtree writes its rows into CurrentBomId, so the member points to the including
            // bill for the time of the copy.
            CurrentBomId = in.bom;
            if (store)
                store->SetBomFilter(in.bom);
            // The new copy goes in before the old one leaves.
            CopySubtree(source, true, in.parent, rootQty == 0 ? 1 : in.qty / rootQty, 0);
            DeleteSubtreeRows(in.bom, in.level, in.id);
        }
        CurrentBomId = source;
        if (store)
            store->SetBomFilter(source);
    });
    // Repeated after the action because a failure leaves the work early, with the bill and the
    // store's filter still on the inclusion being renewed.
    CurrentBomId = source;
    if (store)
        store->SetBomFilter(source);
    if (done)
        ShowMessage(QStringLiteral("Updation Completed"));
    m_tree->ReloadTree(CurrentNodeId());
    LoadNode();
}

// ---------------------------------------------------------------------------------------------------------------
// Opening

TfrmTreeDocForm *OpenTreeDocument(const QString &optionName)
{
    // The wait cursor is stacked, so it is restored exactly once on each way out.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TfrmTreeDocForm *window = nullptr;
    try {
        // The cast holds because the factory passed here creates a TfrmTreeDocForm.
        window = static_cast<TfrmTreeDocForm *>(OpenEntryDocumentAs(
            [](TTDM *dm) { return new TfrmTreeDocForm(dm); }, optionName, false, 0, {}, 0, 0, 0));
        if (window) {
            window->show();
            // Validation is off while the tree is built and the first node loaded, and is switched
            // on again on both the normal and the failing path.
            if (TICManager *m = window->Manager())
                m->SetValidation(false);
            // When there is no tree definition the window stays open as a plain entry screen, and
            // the handlers below are not set.
            if (window->BuildTree()) {
                window->LoadNode();
                TDataTreeEx *tree = window->Tree();
                // Clicks and keys in the tree load the node that is then current. The handlers are
                // set after the first load.
                tree->CellClick = [window](int) { window->LoadNode(); };
                tree->KeyDown = [window](QObject *, int, Qt::KeyboardModifiers) { window->LoadNode(); };
            }
            if (TICManager *m = window->Manager())
                m->SetValidation(true);
            if (window->Tree())
                window->Tree()->TreeGrid->setFocus();
        }
    } catch (const Exception &e) {
        // The normal cursor returns before the message is shown, and the half-built window is
        // closed first.
        QApplication::restoreOverrideCursor();
        if (window) {
            if (TICManager *m = window->Manager())
                m->SetValidation(true);
            window->close();
        }
        ShowMessage(e.Message());
        return nullptr;
    }
    QApplication::restoreOverrideCursor();
    return window;
}

// Makes tree documents reachable through the option name "OpenTreeDocument"; it has to run before
// that option is dispatched. The returned window pointer is not needed here.
void RegisterTreeDocumentHandler()
{
    RegisterOptionHandler(QStringLiteral("OpenTreeDocument"), [](const QString &optionName) { OpenTreeDocument(optionName); });
}

#include "moc_uTreeDocForm.cpp"
