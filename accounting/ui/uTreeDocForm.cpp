#include "accounting/ui/uTreeDocForm.h"

#include "accounting/ui/UDataTreeEX.h"
#include "docstore/TreeNodes.h"
#include "docstore/uStoreTree.h"
#include "entry/KorvexEdit.h"
#include "entry/UFromListEdit.h"
#include "entry/UTDM.h"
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

QString Column(TQuery &q, const char *name)
{
    const QString n = QString::fromLatin1(name);
    return q.HasField(n) ? q.FieldByName(n).AsString().trimmed() : QString();
}

double Number(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : 0;
}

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

TStoreTree *TfrmTreeDocForm::TreeStore() const
{
    return dynamic_cast<TStoreTree *>(Store());
}

QString TfrmTreeDocForm::TreeRowId(int row) const
{
    return m_tree ? m_tree->Field(row, TreeTable + QStringLiteral("id")) : QString();
}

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
    TreeTable = Store()->MainTable;
    const QString database = DataModule()->DatabaseName();
    TQuery *q = DataModule()->Query(QStringLiteral("TreeDefQuery"));
    q->Close();
    q->SetSQL(QStringLiteral("Select * from TREEDEF where LCase(Transid) = :t"));
    q->ParamByName(QStringLiteral("t")).SetAsString(TransId.toLower());
    Trace(QStringLiteral("# 3#Firing SQL : ") + q->SQL());
    q->Open();
    if (q->Eof()) {
        q->Close();
        Trace(QStringLiteral("# 2#No tree definition for ") + TransId + QStringLiteral(": the document opens without its tree"));
        return false;
    }
    IsBomTree = Column(*q, "TreeType").toLower() == u"b";
    PrimaryField = Column(*q, "PrimaryField");
    SecondaryField = Column(*q, "SecondaryField");
    if (SecondaryField.isEmpty())
        SecondaryField = PrimaryField;
    if (TStoreTree *store = TreeStore())
        store->NoOfLevels = int(Number(Column(*q, "NoOfLevels")));
    TreeWidth = std::max(350, int(Number(Column(*q, "Width"))));
    const QString font = Column(*q, "FontName");
    TreeFontName = font.isEmpty() ? QStringLiteral("Arial") : font;
    TreeFontSize = std::max(8, int(Number(Column(*q, "FontSize"))));
    auto colour = [&](const char *name, const QString &fallback) {
        const QString c = Column(*q, name);
        return c.isEmpty() ? fallback : c;
    };
    GroupColor = colour("GroupColor", QStringLiteral("clred"));
    ElementColor = colour("ElementColor", QStringLiteral("clMedGray"));
    SelectedElementColor = colour("SelectedElementColor", QStringLiteral("clRed"));
    TreeColor = colour("TreeColor", QStringLiteral("$000080ff"));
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
    const QString bomFilter = IsBomTree ? QStringLiteral(" where BOMID = :BOMID ") : QString();
    const QString collapse = IsBomTree ? QStringLiteral(" AND (EXTERNALBOM = 'p' OR EXTERNALBOM = 'x') ") : QString();
    const QString head = QStringLiteral("Select ") + primary + u',' + secondary + u','
                         + SqlDialect::quoteIdent(TreeTable + QStringLiteral("id"))
                         + QStringLiteral(", MtreeId,MLevel,MNSibbleStr,MNoOfChild,MStatus,MParent,canadd,candelete,canmove ")
                         + bomColumns + QStringLiteral(" from ") + table + bomFilter;
    const QString order = QStringLiteral(" order by MtreeId");
    const QString full = head + order, collapsed = head + collapse + order;
    q->SetSQL(ExpandAll || !IsBomTree ? full : collapsed);
    AlternateTreeSql = ExpandAll || !IsBomTree ? collapsed : full;
    if (!IsBomTree)
        AlternateTreeSql = full;
    TQuery *search = DataModule()->Query(QStringLiteral("SearchTreeQry"));
    search->Close();
    search->SetSQL(QStringLiteral("Select ") + primary + u',' + secondary
                   + QStringLiteral(",MtreeId,MLevel,MNSibbleStr,MNoOfChild,MStatus,MParent from ") + table + bomFilter
                   + QStringLiteral(" order by ") + primary);
    ReopenTreeQueries();

    m_tree = new TDataTreeEx(this);
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    // The tree starts below the window's tool bar, at the left of the work area.
    const int top = std::max(30, ToolBar()->geometry().bottom() + 2);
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
    for (const char *name : {"Mparent", "MPARENT", "mparent", "MParent"})
        if (QWidget *c = Manager()->FieldControl(QString::fromLatin1(name)))
            return c;
    return nullptr;
}

bool TfrmTreeDocForm::CanAddUnder()
{
    const int row = m_tree ? m_tree->CurrentRow() : -1;
    if (row < 0)
        return true;
    if (!IsTreeGroup(m_tree->Field(row, QStringLiteral("MSTATUS")))) {
        MessageDlg(QStringLiteral("Can not add child under a child."), TMsgDlgType::mtWarning, mbOK);
        return false;
    }
    if (m_tree->Field(row, QStringLiteral("canadd")).trimmed().toLower() == u"f") {
        MessageDlg(QStringLiteral("Can not add under restricted group."), TMsgDlgType::mtWarning, mbOK);
        return false;
    }
    return true;
}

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
        if (TStoreTree *store = TreeStore())
            store->InsertBeforeId = Number(TreeRowId(row));
        shown = list ? list->Text() : QString();
    } else {
        parent = Number(TreeRowId(row));
        shown = m_tree->Field(row, PrimaryField);
    }
    const QString name = control->objectName();
    if (AddAtRoot) {
        if (list) {
            list->SetText(QString());
            list->SetSelectedId(0);
        } else {
            Manager()->SetFieldValue(name, 0, QStringLiteral("0"));
        }
    } else if (IsNew) {
        if (list) {
            if (TQuery *search = list->SearchQuery()) {
                search->Close();
                search->Open();
            }
            list->SetText(shown);
            list->SetSelectedId(parent);
        } else {
            Manager()->SetFieldValue(name, 0, IdText(parent));
        }
    }
}

void TfrmTreeDocForm::NewDocument()
{
    // The entry window's own follow-ups (after a save or a delete) prepare a plain new document.
    if (m_inBase || !m_tree) {
        TFRMGenInputForm::NewDocument();
        return;
    }
    const int row = m_tree->CurrentRow();
    if (IsBomTree && row >= 0
        && m_tree->Field(row, QStringLiteral("BOMID")) != m_tree->Field(row, QStringLiteral("SOURCEBOMID"))) {
        ShowMessage(QStringLiteral("Cannot add under this group because it belongs to another BOM. Changes have to be "
                                   "done at source."));
        return;
    }
    if (!AddAtRoot && !CanAddUnder())
        return;
    AddAtRoot = false;
    TFRMGenInputForm::NewDocument();
    FillParentField();
}

void TfrmTreeDocForm::AddAtTop()
{
    AddAtRoot = true;
    TFRMGenInputForm::NewDocument();
    AddAtRoot = true;
    FillParentField();
}

// ---------------------------------------------------------------------------------------------------------------
// Saving and deleting

bool TfrmTreeDocForm::SaveCurrentDocument()
{
    if (!m_tree)
        return TFRMGenInputForm::SaveCurrentDocument();
    const bool addAtRoot = AddAtRoot;
    if (addAtRoot)
        FillParentField();
    TStoreTree *store = TreeStore();
    const bool wasNew = IsNew;
    if (store)
        store->InsertBefore = wasNew && InsertMode;
    bool saved = false;
    m_savedId = 0;
    {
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

void TfrmTreeDocForm::DeleteDocument()
{
    if (!m_tree) {
        TFRMGenInputForm::DeleteDocument();
        return;
    }
    const int row = m_tree->CurrentRow();
    if (IsBomTree && row >= 0
        && m_tree->Field(row, QStringLiteral("SOURCEBOMID")) != m_tree->Field(row, QStringLiteral("BOMID"))) {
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
    const double target = Number(TreeRowId(row));
    // Each element moves in a transaction of its own: a failure keeps the ones moved before and the marks.
    for (const QString &entry : QStringList(m_tree->MarkedEntries)) {
        try {
            if (entry.section(u',', 1).trimmed().toLower() == u"f")
                throw Exception(QStringLiteral("Can not move restricted account"));
            TransactionGuard transaction(*db);
            store->MoveNode(Number(entry.section(u',', 0, 0)), target);
            DocumentChanged = true;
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
    const QString active = q->SQL();
    q->Close();
    q->SetSQL(AlternateTreeSql);
    AlternateTreeSql = active;
    const double at = CurrentNodeId();
    ReopenTreeQueries();
    m_tree->ReloadTree(at);
    LoadNode();
}

void TfrmTreeDocForm::RunEntryAction(const QString &caption, const QString &controlName)
{
    if (!m_tree) {
        TFRMGenInputForm::RunEntryAction(caption, controlName);
        return;
    }
    if (IsNew && (caption == u"MARK" || caption == u"MOVE" || caption == u"DELETE")) {
        ShowMessage(QStringLiteral("Click on tree and use ") + caption);
        return;
    }
    if (caption == u"NEW" || caption == u"INSERT") {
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
    } else {
        TFRMGenInputForm::RunEntryAction(caption, controlName);
    }
}

void TfrmTreeDocForm::FormKeyUp(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Escape)
        return;
    // In the tree Enter stays where it is instead of moving between the screen's fields.
    QWidget *focus = QApplication::focusWidget();
    if (focus && qobject_cast<QAbstractItemView *>(focus)) {
        const QScopedValueRollback<bool> noMove(MoveOnEnter, false);
        TFRMGenInputForm::FormKeyUp(key, modifiers);
        return;
    }
    TFRMGenInputForm::FormKeyUp(key, modifiers);
}

// ---------------------------------------------------------------------------------------------------------------
// Opening

TfrmTreeDocForm *OpenTreeDocument(const QString &optionName)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TfrmTreeDocForm *window = nullptr;
    try {
        window = static_cast<TfrmTreeDocForm *>(OpenEntryDocumentAs(
            [](TTDM *dm) { return new TfrmTreeDocForm(dm); }, optionName, false, 0, {}, 0, 0, 0));
        if (window) {
            window->show();
            if (TICManager *m = window->Manager())
                m->SetValidation(false);
            if (window->BuildTree()) {
                window->LoadNode();
                TDataTreeEx *tree = window->Tree();
                tree->CellClick = [window](int) { window->LoadNode(); };
                tree->KeyDown = [window](QObject *, int, Qt::KeyboardModifiers) { window->LoadNode(); };
            }
            if (TICManager *m = window->Manager())
                m->SetValidation(true);
            if (window->Tree())
                window->Tree()->TreeGrid->setFocus();
        }
    } catch (const Exception &e) {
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

void RegisterTreeDocumentHandler()
{
    RegisterOptionHandler(QStringLiteral("OpenTreeDocument"), [](const QString &optionName) { OpenTreeDocument(optionName); });
}

#include "moc_uTreeDocForm.cpp"
