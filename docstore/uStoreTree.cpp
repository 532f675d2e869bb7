/*
 * Keeps a tree of records in one table, where a row carries its level, a path that sorts it ahead
 * of the rows below it, the ids of its ancestors and a text of later-sibling flags running from
 * its own level up to the root. Saving, moving and deleting load the affected rows under a lock
 * into one shared dataset, change neighbours and ancestors there, and leave the document's own
 * save or delete to the base store at the end. Values inherited from ancestors are collected while
 * the parent chain is walked, so that walk has to come before BeginRow writes the node. Node id,
 * parent id, mode and collected values are passed between the steps in members, which makes the
 * order of calls inside an operation binding.
 */
#include "docstore/uStoreTree.h"

#include "docstore/TreePath.h"
#include "docstore/uUpdateReportDef.h"
#include "foundation/uConnection.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Exception.h"
#include "platform/SchemaCatalogue.h"
#include "platform/SqlDialect.h"
#include "platform/TQuery.h"

#include <algorithm>
#include <cmath>

namespace {

bool SameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString IdText(double id)
{
    return QString::number(qint64(std::llround(id)));
}

// Ids travel as double, so they are rounded rather than truncated: 41.9999999 and 42 give the same
// id. Comparisons between an id read from a row and one held in a member mostly go through this.
qint64 Whole(double id)
{
    return qint64(std::llround(id));
}

// A value of the document as a number ("," separators dropped, empty is 0); a text that is no number is 0.
double NumberOf(const QString &text, bool *ok = nullptr)
{
    try {
        const double v = TextToFloat(text);
        if (ok)
            *ok = true;
        return v;
    } catch (const std::exception &) {
        // A caller that passes no ok cannot tell a text such as "abc" from "0". For the parent id
        // this means that unreadable text counts as no parent.
        if (ok)
            *ok = false;
        return 0;
    }
}

// Currency arithmetic: four decimals.
double Currency(double v)
{
    // Sums are changed by repeated adding and subtracting, so rounding after each step keeps
    // binary fractions from piling up: 1.23456 becomes 12345.6, rounds to 12346 and returns as
    // 1.2346.
    return double(std::llround(v * 10000.0)) / 10000.0;
}

// A collected group id as a number (0 when it is none); own when nothing was collected ("0").
double GroupIdOf(const QString &value, double own)
{
    // The test is on the text, so an empty value is not taken as "nothing collected": it passes on
    // to NumberOf and gives 0, not own.
    if (value == u"0")
        return own;
    bool ok = false;
    const double v = NumberOf(value, &ok);
    return ok ? v : 0;
}

[[noreturn]] void Raise(const QString &message)
{
    throw EDatabaseError(message);
}

// The flag at a 1-based position of a sibling-flag text, the text padded with "0" where it is short.
QString WithFlag(QString flags, int position, const QString &flag)
{
    // A position below 1 changes nothing. Otherwise the text grows to reach the position: "1" with
    // position 3 and flag "1" is padded to "100" and becomes "101". The flag must hold at least
    // one character.
    if (position < 1)
        return flags;
    while (flags.size() < position)
        flags += u'0';
    flags[position - 1] = flag.at(0);
    return flags;
}

} // namespace

TStoreTree::TStoreTree() = default;

TStoreTree::~TStoreTree() = default;

// ---------------------------------------------------------------------------------------------------------------
// Paths

QString TStoreTree::StartPath() const
{
    return TreePath::Start(NoOfLevels).Text();
}

void TStoreTree::CheckLevel(int level) const
{
    TreePath::CheckLevel(level, NoOfLevels);
}

// Placing a first child steps the parent's path at the child's level; placing a later one steps
// the last sibling's path at that same level. Callers work the path out before they post rows, so
// that a refused level stops them early.
QString TStoreTree::IncPath(const QString &path, int level) const
{
    return TreePath(path, NoOfLevels).Stepped(level).Text();
}

// ---------------------------------------------------------------------------------------------------------------
// Set-up

void TStoreTree::SetTransId(const QString &transId)
{
    // Compared before the base call, because this override does not assign TransId itself. With an
    // unchanged id the rules, the report definition and the closure-table probe are kept as they
    // are.
    const bool changed = transId != TransId;
    TStoreData::SetTransId(transId);
    if (!changed)
        return;
    ParentField = QStringLiteral("mparent");
    StatusField = QStringLiteral("mstatus");
    LoadTreeRules();
    if (SameName(transId, QStringLiteral("mast")))
        ReportDef = std::make_unique<TUpdateReportDef>(DataModule, m_databaseName);
    else
        ReportDef.reset();
    ProbeTreeLink();
}

// Fills RuleFields, RuleValues and RuleKinds in step, so one index addresses the same rule in the
// three lists. A field whose UpdateParents is "t" is summed into the ancestors, and its ApplyRule
// is then not looked at.
void TStoreTree::LoadTreeRules()
{
    SumFields.clear();
    RuleFields.clear();
    RuleValues.clear();
    RuleKinds.clear();
    for (const TFieldDef &d : AllDefinitions) {
        if (d.UpdateParents.trimmed().compare(QLatin1String("t"), Qt::CaseInsensitive) == 0) {
            SumFields << d.Name;
            continue;
        }
        const QString rule = d.ApplyRule.trimmed().toLower();
        if (rule.isEmpty())
            continue;
        RuleFields << d.Name;
        RuleValues << QStringLiteral("*");
        // An unknown rule still takes an entry, with an empty kind, so that the lists stay
        // aligned; the code that collects and applies rules matches none of its cases for it.
        RuleKinds << (rule == u"pe" || rule == u"pc" || rule == u"bs" ? rule : QString());
    }
}

// The result switches closure rows on or off as a whole: when it is false, AddTreeLink and
// DeleteTreeLink return at once.
void TStoreTree::ProbeTreeLink()
{
    const QString table = TransId.toUpper() + QStringLiteral("TREELINK");
    HasTreeLink = SqlDialect::IsValidIdent(table) && SchemaCatalogue::TableExists(m_databaseName, table);
}

void TStoreTree::SetBomFilter(const QString &bomId)
{
    BomId = bomId;
    // The text ends in "and ", so a query that includes it must put another condition right behind
    // it, and must call BindBom after its SQL is set. With an empty id both add nothing.
    m_bomFilter = bomId.isEmpty() ? QString() : QStringLiteral(" (BOMID = :bomid) and ");
}

void TStoreTree::BindBom(TQuery &q) const
{
    if (!m_bomFilter.isEmpty())
        q.ParamByName(QStringLiteral("bomid")).SetAsString(BomId);
}

bool TStoreTree::IsTreeTable() const
{
    return !MainTable.isEmpty() && SameName(CurrentTable, MainTable);
}

// "*" means that no ancestor has supplied a rule value yet, and "0" that no group id was
// collected. An operation has to start from these, or values from the previous node would be
// written into the next one.
void TStoreTree::ResetCollected()
{
    for (QString &v : RuleValues)
        v = QStringLiteral("*");
    for (QString &v : GroupCounters())
        v = QStringLiteral("0");
}

// Frames one operation: on success the lock is given back, on an exception the state is dropped
// and the error passed on. Save runs MoveNode inside its own frame, so the frames can nest; the
// inner one leaves TreeLockNo at 0, and the outer one then unlocks only if a further working set
// was built.
void TStoreTree::RunTreeWork(const std::function<void()> &work)
{
    try {
        work();
    } catch (...) {
        AbandonTreeWork();
        throw;
    }
    ParentMalie.clear();
    HbOrderCache = 0;
    ReleaseTreeLock();
    Trace(QStringLiteral("#resetlevel#"));
}

void TStoreTree::AbandonTreeWork()
{
    // The lock row and every posted row go with the owner's rollback; the working set no longer holds what the
    // database will hold.
    TreeLockNo = 0;
    TreeQuery()->Close();
    ParentMalie.clear();
    HbOrderCache = 0;
    Trace(QStringLiteral("#resetlevel#"));
}

// The working set is found by name among the direct children of DataModule, so stores that share
// the module and the main table get the same dataset and the same cursor. Code that holds this
// pointer must expect Find and the posting helpers to move or edit that one cursor.
TQuery *TStoreTree::TreeQuery()
{
    const QString name = MainTable.toUpper();
    TQuery *q = DataModule ? DataModule->findChild<TQuery *>(name, Qt::FindDirectChildrenOnly) : nullptr;
    if (!q) {
        q = new TQuery(DataModule, m_databaseName);
        q->setObjectName(name);
    }
    if (!m_usedQueries.contains(q))
        m_usedQueries.append(q);
    return q;
}

// ---------------------------------------------------------------------------------------------------------------
// Overrides of the generic store

TQuery *TStoreTree::OpenTable(const QString &name, TQuery *dataset, bool restrict)
{
    if (dataset || !SameName(name, MainTable))
        return TStoreData::OpenTable(name, dataset, restrict);
    TQuery *q = TreeQuery();
    // Without a working set (no tree work yet) the main table opens as any table.
    if (q->SQL().isEmpty())
        return TStoreData::OpenTable(name, dataset, restrict);
    // After AbandonTreeWork the dataset is closed but still has its SQL, so it is read again here
    // and shows what the database holds now.
    if (!q->Active())
        q->Open();
    return q;
}

// The id is settled in Save before the row exists, since the parent's MLCHILD and the closure rows
// already refer to it. The appended row must therefore take NodeId and no other id.
void TStoreTree::AppendRecord()
{
    if (IsTreeTable())
        CurrentRecordId = NodeId;
    TStoreData::AppendRecord();
    if (IsTreeTable())
        m_table->FieldByName(CurrentTable + QStringLiteral("id")).SetValue(Whole(NodeId));
}

// Writes the tree columns only for a new node; an existing one keeps its place here, as a change
// of place is posted by PlaceMovedNode. Inherited values are written in both cases, by the pair of
// methods that fits TreeMode.
void TStoreTree::BeginRow(int index)
{
    TStoreData::BeginRow(index);
    if (!IsTreeTable())
        return;
    TQuery &t = *m_table;
    if (!IsExisting) {
        t.FieldByName(QStringLiteral("MLEVEL")).SetValue(NodeLevel);
        for (int k = 1; k <= NoOfLevels; ++k)
            t.FieldByName(AncestorColumn(k)).SetValue(Whole(Ancestors[size_t(k)]));
        t.FieldByName(QStringLiteral("MNSIBBLESTR")).SetValue(NodeSibStr);
        t.FieldByName(QStringLiteral("MTREEID")).SetValue(NodePath);
        // AppendChild copies the parent's ancestor columns, and these do not contain the parent
        // itself, so it is added last. For a node at level 3 the parent goes into the column of
        // level 2. A root has no such column.
        if (NodeLevel >= 2)
            t.FieldByName(AncestorColumn(NodeLevel - 1)).SetValue(Whole(ParentId));
    }
    if (TreeMode == u"Move") {
        ApplyMoveRules(t);
        WriteMoveGroupIds(t);
    } else {
        ApplyRules();
        WriteGroupIds();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Save

TParentAndStatus ReadParentAndStatus(const TStoreData &store, const QString &parentField, const QString &statusField)
{
    TParentAndStatus read;
    const int p = parentField.isEmpty() ? -1 : store.IndexOfField(parentField, 1);
    if (p < 0)
        Raise(QStringLiteral("Error getting parent field to save into a/c master"));
    const TFieldRec &parent = *store.Fields[size_t(p)];
    // Current and old parent are taken from the same source: when the current id is 0, both come
    // from the texts, even if an old id is present. Mixing them could make an unchanged parent
    // look like a move.
    if (parent.IdValue != 0) {
        read.ParentId = parent.IdValue;
        read.OldParentId = parent.OldIdValue;
    } else {
        read.ParentId = NumberOf(parent.Value);
        read.OldParentId = NumberOf(parent.OldValue);
    }
    const int s = statusField.isEmpty() ? -1 : store.IndexOfField(statusField, 1);
    if (s < 0)
        Raise(QStringLiteral("Error getting status field to save into a/c master"));
    read.IsAccount = store.Fields[size_t(s)]->Value.trimmed().toLower() == u"a";
    return read;
}

void TStoreTree::ReadParentAndStatus()
{
    // The leading :: picks the free function; without it the member of the same name would hide
    // it.
    const TParentAndStatus read = ::ReadParentAndStatus(*this, ParentField, StatusField);
    ParentId = read.ParentId;
    OldParentId = read.OldParentId;
    IsAccount = read.IsAccount;
}

void TStoreTree::Save()
{
    Trace(QStringLiteral("#savelevel#"));
    Trace(QStringLiteral("# 1#Writing to tree tables ") + TransId);
    RowsFetched = RowsPosted = 0;
    if (IndexOfField(QStringLiteral("bomid"), 1) >= 0)
        SetBomFilter(GetFieldValue(QStringLiteral("bomid"), 1));
    SqlDialect::quoteIdent(MainTable.toUpper());
    ResetCollected();
    ReadParentAndStatus();
    RunTreeWork([&] {
        // A changed parent on an existing record means a move. Everything the steps below need,
        // such as ParentId and OldParentId, was read from the document just before.
        if (MainRecordId != 0 && OldParentId != ParentId) {
            IsExisting = true;
            // The move carries the node's stored sums over to the new chain; what the save changes in them is
            // added to that chain afterwards.
            MoveNode(SavedMainRecordId, ParentId);
            // With a stored sum of 100 edited to 130, MoveNode takes 100 off the old chain and
            // adds 100 to the new one; this pass then adds the remaining 30 to the new chain. The
            // set is rebuilt in "New" mode because UpdateParentSums would otherwise use the moved
            // amounts again.
            if (SumsChanged()) {
                NodeId = SavedMainRecordId;
                BuildWorkingSet(QStringLiteral("New"));
                UpdateAncestors(true);
            }
            TStoreData::Save();
        } else if (MainRecordId != 0) {
            IsExisting = true;
            NodeId = MainRecordId;
            BuildWorkingSet(QStringLiteral("New"));
            // Comes before the base save, since it collects the rule values and group ids that
            // BeginRow writes into the node's row.
            UpdateAncestors();
            TStoreData::Save();
            UpdateReportLayout(QStringLiteral("modify"));
        } else {
            IsExisting = false;
            // A document that already brings its own id keeps it; a new id is generated only when
            // that field is absent, empty, zero or no number.
            const int own = IndexOfField(IdColumn(), 1);
            NodeId = own >= 0 ? NumberOf(Fields[size_t(own)]->Value) : 0;
            if (NodeId == 0)
                NodeId = double(GenerateRecordId(MainTable, 0));
            BuildWorkingSet(QStringLiteral("New"));
            if (ParentId == 0)
                AppendRoot();
            else if (InsertBefore)
                InsertBeforeSibling();
            else
                AppendChild();
            // Runs after the node has been placed, because the placing methods still need the
            // parent's former MLCHILD to find the last sibling, and this call replaces it with the
            // new node.
            UpdateAncestors();
            TStoreData::Save();
            UpdateReportLayout(QStringLiteral("new"));
        }
    });
}

// ---------------------------------------------------------------------------------------------------------------
// The working set

void TStoreTree::BuildWorkingSet(const QString &mode)
{
    // TreeMode outlasts this call: UpdateParentSums and BeginRow later choose their way of working
    // by it.
    TreeMode = mode;
    const QString table = TableText(MainTable);
    const QString id = SqlDialect::quoteIdent(IdColumn());

    // The parent and the node (or the roots).
    QStringList columns{id, QStringLiteral("MLEVEL"), QStringLiteral("MTREEID"), QStringLiteral("MPARENT")};
    for (int k = 1; k <= NoOfLevels; ++k)
        columns << AncestorColumn(k);
    // A small first query fetches just the parent and the node, or the roots when there is no
    // parent. Their levels and ancestors decide which columns the real selection has to filter on.
    TQuery *p = WorkQuery(QStringLiteral("STree_PName"));
    QString sql = QStringLiteral("Select ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" from ") + table
                  + QStringLiteral(" where ") + m_bomFilter;
    if (ParentId != 0)
        sql += QStringLiteral("(") + id + QStringLiteral(" = :parent or ") + id + QStringLiteral(" = :node)");
    else
        sql += QStringLiteral("mlevel = 1 order by mtreeid");
    p->SetSQL(sql);
    BindBom(*p);
    if (ParentId != 0) {
        p->ParamByName(QStringLiteral("parent")).SetValue(Whole(ParentId));
        p->ParamByName(QStringLiteral("node")).SetValue(Whole(NodeId));
    }
    p->Open();
    RowsFetched += p->RecordCount();

    QStringList branches;
    QVariantList values;
    auto bind = [&](const QString &column, double value) {
        // The parameter number is the size of values before the value is appended, so :b0 belongs
        // to values[0] and so on. The loop that binds them at the end relies on this.
        branches << QStringLiteral("(") + column + QStringLiteral(" = :b") + QString::number(values.size())
                        + QStringLiteral(")");
        values << Whole(value);
    };
    QList<double> chained;
    // All rows below the parent, the parent and its ancestors, each once.
    auto chain = [&](double parent, int level, const QList<double> &ancestors) {
        if (chained.contains(parent))
            return;
        chained << parent;
        // Parent 0 stands for the root level, whose siblings are the rows of level 1. It has no id
        // to bind and no ancestors.
        if (parent == 0) {
            branches << QStringLiteral(" (MLEVEL = 1) ");
            return;
        }
        // Rows below a parent carry its id in the column of the parent's level, so one condition
        // brings in the whole subtree. For parent 12 at level 2 it is the level-2 ancestor column
        // = 12, and the next condition adds row 12 itself.
        bind(AncestorColumn(level), parent);
        bind(id, parent);
        for (const double a : ancestors)
            if (a != 0 && !chained.contains(a)) {
                chained << a;
                bind(id, a);
            }
    };
    auto ancestorsOf = [&](int upTo) {
        QList<double> list;
        for (int k = 1; k <= upTo && k <= NoOfLevels; ++k)
            list << p->FieldByName(AncestorColumn(k)).AsFloat();
        return list;
    };

    QString selection;
    if (mode == u"Move" || ParentId != 0) {
        // In "Move" mode this is reached with ParentId 0 as well. No row is found then, so a move
        // to the root level ends in this error.
        if (!LocateFloat(*p, IdColumn(), ParentId))
            Raise(QStringLiteral("Error finding new parent in a/c tree"));
        const int level = int(p->FieldByName(QStringLiteral("MLEVEL")).AsInteger());
        chain(ParentId, level, ancestorsOf(level - 1));
        // For an existing node the chain of its stored parent is needed too: its previous siblings
        // and old ancestors may have to change. The stored parent comes from the row's ancestor
        // columns, not from the document.
        if (IsExisting && LocateFloat(*p, IdColumn(), NodeId)) {
            const int nodeLevel = int(p->FieldByName(QStringLiteral("MLEVEL")).AsInteger());
            const double current = nodeLevel >= 2 ? p->FieldByName(AncestorColumn(nodeLevel - 1)).AsFloat() : 0;
            chain(current, nodeLevel - 1, ancestorsOf(nodeLevel - 2));
            // A root's subtree is below no parent; the root in front of it and its rows take its flag when it
            // is the last root.
            if (nodeLevel == 1) {
                bind(AncestorColumn(1), NodeId);
                if (const double before = RootBefore(); before != 0)
                    bind(AncestorColumn(1), before);
            }
        }
        selection = QStringLiteral("Select * from ") + table + QStringLiteral(" where ") + m_bomFilter
                    + QStringLiteral("(") + branches.join(QStringLiteral(" or")) + QStringLiteral(") ORDER BY MTREEID");
    } else if (p->Eof() && mode != u"Delete") {
        selection = QStringLiteral("Select * from ") + table + QStringLiteral(" where ") + m_bomFilter
                    + QStringLiteral("MLEVEL=1 ORDER BY MTREEID");
    } else if (mode == u"Delete") {
        if (!LocateFloat(*p, IdColumn(), NodeId))
            Raise(QStringLiteral("Record not found"));
        double before = 0;
        // When a root is deleted, the root in front of it may become the last one, so that root's
        // subtree is loaded for DetachNode to correct its flags.
        if (p->RecNo() > 1) {
            p->Prior();
            before = p->FieldByName(IdColumn()).AsFloat();
        }
        values << Whole(before);
        selection = QStringLiteral("Select * from ") + table + QStringLiteral(" where ") + m_bomFilter
                    + QStringLiteral("(MLEVEL=1 or MPARENT1=:b0) ORDER BY MTREEID");
    } else {
        // A new root goes behind the last one, whose subtree must then show that a later root
        // exists. Hence the roots and the rows below the last of them are loaded.
        p->Last();
        values << Whole(p->FieldByName(IdColumn()).AsFloat());
        selection = QStringLiteral("Select * from ") + table + QStringLiteral(" where ") + m_bomFilter
                    + QStringLiteral("(MLEVEL=1 or MPARENT1=:b0) ORDER BY MTREEID");
    }
    p->Close();

    // Taken before the working set is opened, so that the rows about to be edited are read while
    // the lock is held. A result of 0 means no lock was obtained, and nothing has been written at
    // this point.
    TreeLockNo = double(LockRecord(MainTable));
    if (TreeLockNo == 0)
        Raise(QStringLiteral("Database locked. Please retry."));
    Trace(QStringLiteral("# 2#Firing SQL : ") + selection);
    TQuery *t = TreeQuery();
    t->SetSQL(selection);
    BindBom(*t);
    for (int i = 0; i < values.size(); ++i)
        t->ParamByName(QStringLiteral("b") + QString::number(i)).SetValue(values[i]);
    t->Open();
    RowsFetched += t->RecordCount();
}

// Gives the id of the root in front of NodeId in path order, or 0 when the node is the first root
// or is not among the roots.
double TStoreTree::RootBefore()
{
    TQuery *q = WorkQuery(QStringLiteral("STree_Roots"));
    q->SetSQL(QStringLiteral("Select ") + SqlDialect::quoteIdent(IdColumn()) + QStringLiteral(" from ")
              + TableText(MainTable) + QStringLiteral(" where ") + m_bomFilter
              + QStringLiteral("(mlevel = 1) order by mtreeid"));
    BindBom(*q);
    q->Open();
    RowsFetched += q->RecordCount();
    double before = 0;
    if (LocateFloat(*q, IdColumn(), NodeId) && q->RecNo() > 1) {
        q->Prior();
        before = q->Fields(0).AsFloat();
    }
    q->Close();
    return before;
}

void TStoreTree::ReleaseTreeLock()
{
    if (TreeLockNo != 0)
        UnlockRecord(qint64(std::llround(TreeLockNo)));
    TreeLockNo = 0;
}

// Moves the shared cursor to the row when it is found. Many steps use the dataset right after this
// call and depend on that position.
bool TStoreTree::Find(double id)
{
    return LocateFloat(*TreeQuery(), IdColumn(), id);
}

// Posts the current row of the working set. PostRecord works on m_table, so that member points to
// the working set for the call and is put back afterwards, also when posting fails; otherwise the
// base store would go on with the wrong dataset.
void TStoreTree::PostTreeRow()
{
    TQuery *t = TreeQuery();
    Trace(QStringLiteral("# 2#Posting record ") + IdText(t->FieldByName(IdColumn()).AsFloat()) + QStringLiteral(" in ")
          + MainTable);
    TQuery *saved = m_table;
    m_table = t;
    ++RowsPosted;
    try {
        PostRecord();
    } catch (...) {
        m_table = saved;
        throw;
    }
    m_table = saved;
}

// ---------------------------------------------------------------------------------------------------------------
// Placing a new node

void TStoreTree::AppendRoot()
{
    NodeLevel = 1;
    CheckLevel(NodeLevel); // a tree without levels takes no root either
    Ancestors.fill(0);
    TQuery *q = WorkQuery(QStringLiteral("STree_Roots"));
    q->SetSQL(QStringLiteral("Select ") + SqlDialect::quoteIdent(IdColumn()) + QStringLiteral(" from ")
              + TableText(MainTable) + QStringLiteral(" where ") + m_bomFilter
              + QStringLiteral("(mlevel = 1) order by mtreeid"));
    BindBom(*q);
    q->Open();
    RowsFetched += q->RecordCount();
    double last = 0;
    if (!q->IsEmpty()) {
        q->Last();
        last = q->Fields(0).AsFloat();
    }
    q->Close();
    // Find also puts the cursor on the last root, which GiveLaterSibling expects. The new path is
    // computed before that call posts the first change.
    if (last != 0 && last != NodeId && Find(last)) {
        TQuery *t = TreeQuery();
        const QString path = t->FieldByName(QStringLiteral("MTREEID")).AsString();
        NodePath = IncPath(path, 1);
        GiveLaterSibling(last);
    } else {
        NodePath = StartPath();
    }
    NodeSibStr = QStringLiteral("0");
}

// Links the node to its ancestors and its parent, plus a link to itself when it is an account.
// After InsertBeforeSibling the parent is among the ancestors as well; the second request for it
// finds the row and adds none.
void TStoreTree::AddClosureRows()
{
    for (int k = 1; k <= NoOfLevels; ++k)
        if (Ancestors[size_t(k)] != 0)
            AddTreeLink(Ancestors[size_t(k)], NodeId);
    AddTreeLink(ParentId, NodeId);
    if (IsAccount)
        AddTreeLink(NodeId, NodeId);
}

void TStoreTree::AppendChild()
{
    if (!Find(ParentId))
        Raise(QStringLiteral("Parent not found adding to a/c tree"));
    TQuery *t = TreeQuery();
    NodeLevel = int(t->FieldByName(QStringLiteral("MLEVEL")).AsInteger()) + 1;
    // The level check comes before anything is written.
    const QString parentPath = t->FieldByName(QStringLiteral("MTREEID")).AsString();
    NodePath = IncPath(parentPath, NodeLevel);
    Ancestors.fill(0);
    for (int k = 1; k <= NoOfLevels; ++k)
        Ancestors[size_t(k)] = t->FieldByName(AncestorColumn(k)).AsFloat();
    // The first flag is the node's own and is "0", as it becomes the last child. The parent's
    // flags follow: a parent with "10" gives "010".
    NodeSibStr = QStringLiteral("0") + t->FieldByName(QStringLiteral("MNSIBBLESTR")).AsString();
    const double lastChild = t->FieldByName(QStringLiteral("MLCHILD")).AsFloat();
    AddClosureRows();
    if (lastChild > 0 && Find(lastChild)) {
        // With children present, the path follows the last child's path instead of the parent's.
        // The cursor stands on that child now, as GiveLaterSibling needs.
        NodePath = IncPath(t->FieldByName(QStringLiteral("MTREEID")).AsString(), NodeLevel);
        GiveLaterSibling(lastChild);
    }
}

void TStoreTree::InsertBeforeSibling()
{
    if (!Find(InsertBeforeId))
        Raise(QStringLiteral("Invalid record"));
    TQuery *t = TreeQuery();
    NodeLevel = int(t->FieldByName(QStringLiteral("MLEVEL")).AsInteger());
    // Only a child of the same parent can be stepped in front of.
    if (NodeLevel < 2 || t->FieldByName(AncestorColumn(NodeLevel - 1)).AsFloat() != ParentId)
        Raise(QStringLiteral("Invalid record"));
    // The new node takes over the path of the sibling it is put in front of; that sibling and the
    // ones behind it are stepped on below.
    NodePath = t->FieldByName(QStringLiteral("MTREEID")).AsString();
    IncPath(NodePath, NodeLevel); // the level and code checks, before anything is written
    Ancestors.fill(0);
    for (int k = 1; k <= NoOfLevels; ++k)
        Ancestors[size_t(k)] = t->FieldByName(AncestorColumn(k)).AsFloat();
    // The node has a later sibling by definition, so its own flag is "1". The rest of the text
    // describes the levels above and is the same for siblings.
    NodeSibStr = QStringLiteral("1") + t->FieldByName(QStringLiteral("MNSIBBLESTR")).AsString().mid(1);
    // Path order puts the later siblings and their subtrees directly behind the found row, so the
    // run ends at the first row of a higher level. Stepping the code at NodeLevel moves a sibling
    // and the rows below it alike, which keeps them together.
    for (; !t->Eof() && t->FieldByName(QStringLiteral("MLEVEL")).AsInteger() >= NodeLevel; t->Next()) {
        t->Edit();
        t->FieldByName(QStringLiteral("MTREEID")).SetValue(IncPath(t->FieldByName(QStringLiteral("MTREEID")).AsString(), NodeLevel));
        PostTreeRow();
    }
    AddClosureRows();
}

// Changes the row the cursor stands on; the caller must have positioned it.
void TStoreTree::PostFlag(int position, const QString &flag)
{
    TQuery *t = TreeQuery();
    t->Edit();
    t->FieldByName(QStringLiteral("MNSIBBLESTR"))
        .SetValue(WithFlag(t->FieldByName(QStringLiteral("MNSIBBLESTR")).AsString(), position, flag));
    PostTreeRow();
}

// The cursor must already be on the row with this id: the first call changes the current row, and
// only the second looks the id up.
void TStoreTree::GiveLaterSibling(double id)
{
    PostFlag(1, QStringLiteral("1"));
    SetBelowFlags(id, QStringLiteral("1"));
}

void TStoreTree::SetBelowFlags(double nodeId, const QString &flag)
{
    if (!Find(nodeId))
        return;
    TQuery *t = TreeQuery();
    const int level = int(t->FieldByName(QStringLiteral("MLEVEL")).AsInteger());
    // Two path characters stand for a level, so the first 2 * level of them are shared by exactly
    // this node and the rows below it. In path order those rows follow without a gap.
    const QString prefix = t->FieldByName(QStringLiteral("MTREEID")).AsString().left(2 * level);
    for (t->Next(); !t->Eof() && t->FieldByName(QStringLiteral("MTREEID")).AsString().startsWith(prefix); t->Next()) {
        const int rowLevel = int(t->FieldByName(QStringLiteral("MLEVEL")).AsInteger());
        // Flags count from a row's own level upward. For a node at level 2 and a row at level 4
        // the node's flag is the third one: 4 - 2 + 1.
        PostFlag(rowLevel - level + 1, flag);
    }
    Find(nodeId);
}

// ---------------------------------------------------------------------------------------------------------------
// Ancestors: last child, counts, sums, rules and group ids

void TStoreTree::UpdateAncestors(bool sumsOnly)
{
    Trace(QStringLiteral("# 2#Updating parents"));
    // A root has no ancestors to change. The rule values then stay at "*" and the group ids at
    // "0", so the node keeps its own values.
    if (ParentId == 0)
        return;
    if (!Find(ParentId))
        Raise(QStringLiteral("Unable to find parent"));
    TQuery *t = TreeQuery();
    ParentMalie = t->HasField(QStringLiteral("MALIE")) ? t->FieldByName(QStringLiteral("MALIE")).AsString() : QString();
    double id = ParentId;
    bool first = true;
    // The count limits the walk to NoOfLevels + 1 rows, so that ancestor columns pointing in a
    // circle cannot keep it running.
    for (int guard = 0; id != 0 && guard <= NoOfLevels; ++guard) {
        if (!Find(id))
            Raise(QStringLiteral("Unable to find parent"));
        const int level = int(t->FieldByName(QStringLiteral("MLEVEL")).AsInteger());
        const double up = level >= 2 ? t->FieldByName(AncestorColumn(level - 1)).AsFloat() : 0;
        t->Edit();
        if (sumsOnly) {
            UpdateParentSums(true);
            PostTreeRow();
            id = up;
            continue;
        }
        // Only the direct parent records its last child, and only for a node appended at the end;
        // one inserted before a sibling leaves the last child as it was.
        if (first && !IsExisting && !InsertBefore)
            t->FieldByName(QStringLiteral("MLCHILD")).SetValue(Whole(NodeId));
        // MNOOFCHILD counts the rows at all depths below, so each ancestor gains one. An existing
        // node does not get here with differing parents: Save sends that case through MoveNode and
        // then asks for sums only.
        if (OldParentId != ParentId)
            t->FieldByName(QStringLiteral("MNOOFCHILD")).SetValue(t->FieldByName(QStringLiteral("MNOOFCHILD")).AsInteger() + 1);
        UpdateParentSums(true);
        CollectRuleValues();
        CollectGroupIds();
        PostTreeRow();
        first = false;
        id = up;
    }
}

// Compares numbers, not texts, so a value that is merely written differently, such as "1,000"
// against "1000", causes no second pass.
bool TStoreTree::SumsChanged() const
{
    for (const QString &f : SumFields)
        if (NumberOf(GetFieldValue(f, 1)) != NumberOf(GetOldFieldValue(f, 1)))
            return true;
    return false;
}

// In a move the stored amounts travel, negative for the old chain and positive for the new one.
// Otherwise the document's change counts: with 500 stored in the parent and a value edited from
// 100 to 130, the parent becomes 530.
void TStoreTree::UpdateParentSums(bool adding)
{
    TQuery *t = TreeQuery();
    for (int i = 0; i < SumFields.size(); ++i) {
        const QString &f = SumFields[i];
        const double stored = t->FieldByName(f).AsFloat();
        double change;
        if (TreeMode == u"Move") {
            const double moved = NumberOf(MovedValues.value(i));
            change = adding ? moved : -moved;
        } else {
            const double value = NumberOf(GetFieldValue(f, 1)), old = NumberOf(GetOldFieldValue(f, 1));
            change = adding ? value - old : -old;
        }
        t->FieldByName(f).SetValue(Currency(stored + change));
    }
}

// Called once for each row while the chain is climbed from the parent upward, so the order of
// calls decides which ancestor wins.
void TStoreTree::CollectRuleValues()
{
    TQuery *t = TreeQuery();
    for (int i = 0; i < RuleFields.size(); ++i) {
        const QString value = t->FieldByName(RuleFields[i]).AsString();
        QString &r = RuleValues[i];
        const QString &kind = RuleKinds[i];
        // The nearest ancestor whose value is not "x" wins, because r is no longer "*" once it has
        // been set.
        if (kind == u"pc") {
            if (value.compare(QLatin1String("x"), Qt::CaseInsensitive) != 0 && r == u"*")
                r = value.toLower();
        } else if (kind == u"pe") {
            // One ancestor with a value other than "x" is enough, at whatever height; an empty
            // value counts as well.
            if (value.compare(QLatin1String("x"), Qt::CaseInsensitive) != 0)
                r = QStringLiteral("x");
        } else if (kind == u"bs") {
            // Only ancestors with the same MALIE as the direct parent take part. ParentMalie must
            // therefore be set before the chain is walked.
            if (!t->HasField(QStringLiteral("MALIE"))
                || t->FieldByName(QStringLiteral("MALIE")).AsString().toLower() != ParentMalie.toLower())
                continue;
            // A positive number on an ancestor outweighs an unnumbered one: values 0 and then 5
            // give first the next free number and then "0". From there on "0" stays, since it is
            // no longer "*".
            const qint64 n = qint64(NumberOf(value));
            if (n <= 0 && r == u"*")
                r = QString::number(NextHbOrder());
            else if (n > 0)
                r = QStringLiteral("0");
        }
    }
}

// The number is read once per operation and then shared by the rules that ask for it; 0 in the
// cache means it has not been read. RunTreeWork clears the cache, as both the number and
// ParentMalie belong to one operation.
int TStoreTree::NextHbOrder()
{
    if (HbOrderCache != 0)
        return HbOrderCache;
    TQuery *q = WorkQuery(QStringLiteral("STree_HbOrder"));
    if (ParentMalie.isEmpty()) {
        q->SetSQL(QStringLiteral("SELECT MAX(HBORDER)+1 as maxhbord from MASTER"));
    } else {
        q->SetSQL(QStringLiteral("SELECT MAX(HBORDER)+1 as maxhbord from MASTER where trim(lcase(malie))=:malie"));
        q->ParamByName(QStringLiteral("malie")).SetAsString(ParentMalie.toLower());
    }
    q->Open();
    HbOrderCache = q->Eof() ? 1 : int(q->Fields(0).AsInteger());
    q->Close();
    return HbOrderCache;
}

void TStoreTree::ApplyRules()
{
    if (TreeMode == u"Move")
        return; // the moved node's rules are applied by the move
    TQuery &t = *m_table;
    for (int i = 0; i < RuleFields.size(); ++i) {
        const QString &f = RuleFields[i];
        const QString &r = RuleValues[i];
        const int doc = IndexOfField(f, 1);
        if (RuleKinds[i] == u"bs") {
            // Nothing collected leaves the field as it is.
            if (r != u"*" && qint64(NumberOf(t.FieldByName(f).AsString())) == 0) {
                t.FieldByName(f).SetValue(r);
                if (doc >= 0)
                    Fields[size_t(doc)]->Value = r;
            }
        } else if (RuleKinds[i] == u"pe" || RuleKinds[i] == u"pc") {
            // The node's own value is put aside in the field named with a trailing "d" before the
            // inherited one replaces it. ApplyMoveRules reads it back when a new chain supplies
            // nothing.
            const QString own = doc >= 0 ? Fields[size_t(doc)]->Value : QString();
            const QString kept = f + u'd';
            if (t.HasField(kept))
                t.FieldByName(kept).SetValue(own);
            const int keptDoc = IndexOfField(kept, 1);
            if (keptDoc >= 0)
                Fields[size_t(keptDoc)]->Value = own;
            if (r != u"*") {
                t.FieldByName(f).SetValue(r);
                if (doc >= 0)
                    Fields[size_t(doc)]->Value = r;
            }
        }
    }
}

void TStoreTree::CollectGroupIds()
{
    TQuery *t = TreeQuery();
    const QStringList &fields = GroupFields();
    const QStringList &conditions = Groups();
    QStringList &values = GroupCounters();
    // Later calls overwrite earlier ones, so the highest ancestor whose condition is not "x"
    // decides, unlike the "pc" rule where the nearest does. If the parent gives 7 and the
    // grandparent 3, the result is 3.
    for (int i = 0; i < fields.size() && i < values.size(); ++i)
        if (t->FieldByName(conditions.value(i)).AsString().toLower() != u"x")
            values[i] = t->FieldByName(fields[i]).AsString();
}

void TStoreTree::WriteGroupIds()
{
    TQuery &t = *m_table;
    const QStringList &fields = GroupFields();
    const QStringList &values = GroupCounters();
    for (int i = 0; i < fields.size() && i < values.size(); ++i) {
        // Where no ancestor supplied an id, the record becomes its own group and gets
        // MainRecordId.
        const double v = GroupIdOf(values[i], MainRecordId);
        t.FieldByName(fields[i]).SetValue(Whole(v));
        const int doc = IndexOfField(fields[i], 1);
        if (doc >= 0)
            Fields[size_t(doc)]->Value = IdText(v);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Closure rows and layouts

void TStoreTree::DeleteTreeLink(double parentId, double childId)
{
    if (!HasTreeLink)
        return;
    TQuery *q = WorkQuery(QStringLiteral("STree__TreeLink"));
    q->SetSQL(QStringLiteral("DELETE FROM ") + SqlDialect::quoteIdent(TransId.toUpper() + QStringLiteral("TREELINK"))
              + QStringLiteral(" WHERE PARENTID = :p and CHILDID = :c"));
    q->ParamByName(QStringLiteral("p")).SetValue(Whole(parentId));
    q->ParamByName(QStringLiteral("c")).SetValue(Whole(childId));
    q->ExecSQL();
}

void TStoreTree::AddTreeLink(double parentId, double childId)
{
    if (!HasTreeLink)
        return;
    const QString table = SqlDialect::quoteIdent(TransId.toUpper() + QStringLiteral("TREELINK"));
    TQuery *q = WorkQuery(QStringLiteral("STree__TreeLink"));
    q->SetSQL(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE PARENTID = :p AND CHILDID = :c"));
    q->ParamByName(QStringLiteral("p")).SetValue(Whole(parentId));
    q->ParamByName(QStringLiteral("c")).SetValue(Whole(childId));
    q->Open();
    const bool missing = q->Eof();
    q->Close();
    // A link that exists already is left as it is, so callers may ask for the same pair more than
    // once.
    if (!missing)
        return;
    q->SetSQL(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (PARENTID, CHILDID) VALUES (:p, :c)"));
    q->ParamByName(QStringLiteral("p")).SetValue(Whole(parentId));
    q->ParamByName(QStringLiteral("c")).SetValue(Whole(childId));
    q->ExecSQL();
}

void TStoreTree::UpdateReportLayout(const QString &mode)
{
    if (!ReportDef)
        return;
    Trace(QStringLiteral("# 2#Updating Report definitions - Start"));
    ReportDef->NodeId = NodeId;
    ReportDef->ParentId = ParentId;
    ReportDef->Mode = mode;
    // The definition works on the shared dataset itself, so it sees the tree as it stands at the
    // moment of the call. That makes the place of this call among the other steps matter.
    ReportDef->Master = TreeQuery();
    ReportDef->Update();
    Trace(QStringLiteral("# 2#Updating Report definitions - End"));
}

// ---------------------------------------------------------------------------------------------------------------
// Moving a node with its subtree

namespace {

// One row back in the working set; false on its first row.
bool StepBack(TQuery &t)
{
    if (t.RecNo() <= 1)
        return false;
    t.Prior();
    return true;
}

} // namespace

// The order of the steps is fixed: checks come first, the "delete" layout is worked out while the
// node is still in its old place, and the marks are made before either chain changes. DetachNode
// must precede AttachNode, because it stores the counts and sums the new chain receives.
void TStoreTree::MoveNode(double nodeId, double newParentId)
{
    Trace(QStringLiteral("#savelevel#"));
    Trace(QStringLiteral("# 1#Writing to tree tables ") + TransId);
    RowsFetched = RowsPosted = 0;
    SqlDialect::quoteIdent(MainTable.toUpper());
    ResetCollected();
    ParentId = newParentId;
    NodeId = nodeId;
    IsExisting = true;
    RunTreeWork([&] {
        BuildWorkingSet(QStringLiteral("Move"));
        CheckMove();
        UpdateReportLayout(QStringLiteral("delete"));
        MarkChains();
        DetachNode();
        AttachNode();
        PlaceMovedNode();
        UpdateReportLayout(QStringLiteral("new"));
    });
}

void TStoreTree::CheckMove()
{
    TQuery *t = TreeQuery();
    if (!Find(NodeId))
        Raise(QStringLiteral("Unable to find relevant record"));
    const int level = int(t->FieldByName(QStringLiteral("MLEVEL")).AsInteger());
    const QString prefix = t->FieldByName(QStringLiteral("MTREEID")).AsString().left(2 * level);
    int deepest = level;
    // The subtree is noted by id now, since the paths that identify it are rewritten during the
    // move.
    m_subtree.clear();
    for (t->Next(); !t->Eof() && t->FieldByName(QStringLiteral("MTREEID")).AsString().startsWith(prefix); t->Next()) {
        m_subtree << t->FieldByName(IdColumn()).AsFloat();
        deepest = std::max(deepest, int(t->FieldByName(QStringLiteral("MLEVEL")).AsInteger()));
    }
    if (!Find(ParentId))
        Raise(QStringLiteral("Error finding new parent in a/c tree"));
    // If the new parent lies below the node, its ancestor column at the node's level holds the
    // node's id. Such a move would cut the subtree off from the root.
    if (Whole(ParentId) == Whole(NodeId)
        || (level <= NoOfLevels && Whole(t->FieldByName(AncestorColumn(level)).AsFloat()) == Whole(NodeId)))
        Raise(QStringLiteral("A node cannot be moved under itself or under a node below it"));
    const int newLevel = int(t->FieldByName(QStringLiteral("MLEVEL")).AsInteger()) + 1;
    // The whole subtree must fit, not just the node. A node at level 2 with rows down to level 4,
    // moved below a parent at level 3, needs level 4 + 4 - 2 = 6.
    CheckLevel(newLevel + deepest - level);
}

void TStoreTree::MarkChains()
{
    TQuery *t = TreeQuery();
    QList<double> oldChain, newChain{ParentId};
    Find(NodeId);
    for (int k = 1; k <= NoOfLevels; ++k)
        oldChain << t->FieldByName(AncestorColumn(k)).AsFloat();
    Find(ParentId);
    for (int k = 1; k <= NoOfLevels; ++k)
        newChain << t->FieldByName(AncestorColumn(k)).AsFloat();
    ChainMarks.clear();
    // "n" marks an id on the new chain only, "x" one on both, and "o" below one on the old chain
    // only. Moving a node from 20 to 30, both below 10, in a three-level tree gives
    // "n30,x10,x0,x0,o20,". The letter in front and the comma behind keep a search for 3 from
    // matching 30.
    for (const double id : std::as_const(newChain))
        ChainMarks += (oldChain.contains(id) ? u'x' : u'n') + IdText(id) + u',';
    for (const double id : std::as_const(oldChain))
        if (!newChain.contains(id))
            ChainMarks += u'o' + IdText(id) + u',';
}

void TStoreTree::DetachNode()
{
    TQuery *t = TreeQuery();
    if (!Find(NodeId))
        Raise(QStringLiteral("Unable to find relevant record"));
    const int level = int(t->FieldByName(QStringLiteral("MLEVEL")).AsInteger());
    // The node leaves together with the rows below it, so a node with 3 rows below counts as 4.
    // Count and sums are taken before the early return for roots, because AttachNode needs them in
    // that case too.
    m_movedCount = 1 + int(t->FieldByName(QStringLiteral("MNOOFCHILD")).AsInteger());
    MovedValues.clear();
    for (const QString &f : std::as_const(SumFields))
        MovedValues << QString::number(t->FieldByName(f).AsFloat(), 'f', 4);
    if (level == 1) {
        // The roots before it take its level-1 flag: when the last root goes, the one before it becomes last.
        const QString flag = t->FieldByName(QStringLiteral("MNSIBBLESTR")).AsString().left(1);
        // Going back from the node passes the rows below the previous root and ends on that root.
        // The level-1 flag is the last one of a row's text, hence the position rowLevel. Rows that
        // already have the right flag are not posted.
        while (StepBack(*t)) {
            const int rowLevel = int(t->FieldByName(QStringLiteral("MLEVEL")).AsInteger());
            const QString flags = t->FieldByName(QStringLiteral("MNSIBBLESTR")).AsString();
            const QString changed = WithFlag(flags, rowLevel, flag.isEmpty() ? QStringLiteral("0") : flag);
            if (changed != flags) {
                t->Edit();
                t->FieldByName(QStringLiteral("MNSIBBLESTR")).SetValue(changed);
                PostTreeRow();
            }
            if (rowLevel == 1)
                break;
        }
        return;
    }
    const double oldParent = t->FieldByName(AncestorColumn(level - 1)).AsFloat();
    if (!Find(oldParent))
        Raise(QStringLiteral("Unable to find parent"));
    bool changeLast = false;
    double previous = 0;
    if (Whole(t->FieldByName(QStringLiteral("MLCHILD")).AsFloat()) == Whole(NodeId)) {
        // The previous sibling becomes the last child; it and the rows below it lose their flag at its level.
        changeLast = true;
        Find(NodeId);
        while (StepBack(*t)) {
            const double id = t->FieldByName(IdColumn()).AsFloat();
            // Reaching the parent means there is no previous sibling; previous then stays 0, and
            // the parent is left without a last child.
            if (Whole(id) == Whole(oldParent))
                break;
            const int rowLevel = int(t->FieldByName(QStringLiteral("MLEVEL")).AsInteger());
            PostFlag(rowLevel - level + 1, QStringLiteral("0"));
            if (rowLevel == level) {
                previous = id;
                break;
            }
        }
    }
    double id = oldParent;
    bool first = true;
    for (int guard = 0; id != 0 && guard <= NoOfLevels; ++guard) {
        if (!Find(id))
            Raise(QStringLiteral("Unable to find parent"));
        const int rowLevel = int(t->FieldByName(QStringLiteral("MLEVEL")).AsInteger());
        const double up = rowLevel >= 2 ? t->FieldByName(AncestorColumn(rowLevel - 1)).AsFloat() : 0;
        // An ancestor on both chains keeps the node below it: its counts and sums stay.
        if (!ChainMarks.isEmpty() && !ChainMarks.contains(u'o' + IdText(id) + u',')) {
            if (first && changeLast) {
                t->Edit();
                t->FieldByName(QStringLiteral("MLCHILD")).SetValue(Whole(previous));
                PostTreeRow();
            }
            break;
        }
        t->Edit();
        t->FieldByName(QStringLiteral("MNOOFCHILD"))
            .SetValue(t->FieldByName(QStringLiteral("MNOOFCHILD")).AsInteger() - m_movedCount);
        UpdateParentSums(false);
        if (first && changeLast)
            t->FieldByName(QStringLiteral("MLCHILD")).SetValue(Whole(previous));
        PostTreeRow();
        first = false;
        id = up;
    }
}

void TStoreTree::AttachNode()
{
    TQuery *t = TreeQuery();
    if (!Find(ParentId))
        Raise(QStringLiteral("Error finding new parent in a/c tree"));
    ParentMalie = t->HasField(QStringLiteral("MALIE")) ? t->FieldByName(QStringLiteral("MALIE")).AsString() : QString();
    // Read after DetachNode, which can change it: when the last root is moved below the root in
    // front of it, that root's flag has just turned from "1" to "0", and the moved node gets "00".
    m_newFlags = t->FieldByName(QStringLiteral("MNSIBBLESTR")).AsString();
    m_newLevel = int(t->FieldByName(QStringLiteral("MLEVEL")).AsInteger()) + 1;
    m_newAncestors.fill(0);
    for (int k = 1; k <= NoOfLevels; ++k)
        m_newAncestors[size_t(k)] = t->FieldByName(AncestorColumn(k)).AsFloat();
    // The parent's own columns do not name the parent, so it is filled in at its level, m_newLevel
    // - 1.
    m_newAncestors[size_t(m_newLevel - 1)] = ParentId;
    const double lastChild = t->FieldByName(QStringLiteral("MLCHILD")).AsFloat();
    if (lastChild <= 0 || !Find(lastChild)) {
        m_basePath = IncPath(t->FieldByName(QStringLiteral("MTREEID")).AsString(), m_newLevel);
    } else {
        // The former last child and the rows below it get a later sibling.
        m_basePath = t->FieldByName(QStringLiteral("MTREEID")).AsString();
        GiveLaterSibling(lastChild);
    }
    double id = ParentId;
    for (int guard = 0; id != 0 && guard <= NoOfLevels; ++guard) {
        if (!Find(id))
            Raise(QStringLiteral("Unable to find parent"));
        const int rowLevel = int(t->FieldByName(QStringLiteral("MLEVEL")).AsInteger());
        const double up = rowLevel >= 2 ? t->FieldByName(AncestorColumn(rowLevel - 1)).AsFloat() : 0;
        const bool gains = ChainMarks.contains(u'n' + IdText(id) + u',');
        const bool parent = Whole(id) == Whole(ParentId);
        // A shared ancestor already counts the node and gets no new amounts. The direct parent is
        // still edited when it is shared, because the node becomes its last child.
        if (gains || parent) {
            t->Edit();
            if (parent)
                t->FieldByName(QStringLiteral("MLCHILD")).SetValue(Whole(NodeId));
            if (gains) {
                t->FieldByName(QStringLiteral("MNOOFCHILD"))
                    .SetValue(t->FieldByName(QStringLiteral("MNOOFCHILD")).AsInteger() + m_movedCount);
                UpdateParentSums(true);
            }
            PostTreeRow();
        }
        // Collected from the whole new chain, shared ancestors included, since what a node
        // inherits depends on where it stands and not on which rows changed.
        CollectRuleValues();
        CollectGroupIds();
        id = up;
    }
}

void TStoreTree::PlaceMovedNode()
{
    TQuery *t = TreeQuery();
    if (!Find(NodeId))
        return;
    const int oldLevel = int(t->FieldByName(QStringLiteral("MLEVEL")).AsInteger());
    // Index 0 is unused and levels index the array directly, so NoOfLevels must stay below 20.
    std::array<double, 20> oldAncestors{};
    for (int k = 1; k <= NoOfLevels; ++k)
        oldAncestors[size_t(k)] = t->FieldByName(AncestorColumn(k)).AsFloat();
    // Closure rows: the ancestors above the node change for the node and every row below it.
    auto relink = [&](double child) {
        // Only links from above the moved node are exchanged. Links between the node and the rows
        // below it hold after the move as before.
        for (int k = 1; k < oldLevel; ++k)
            if (oldAncestors[size_t(k)] != 0)
                DeleteTreeLink(oldAncestors[size_t(k)], child);
        for (int k = 1; k < m_newLevel; ++k)
            if (m_newAncestors[size_t(k)] != 0)
                AddTreeLink(m_newAncestors[size_t(k)], child);
    };
    const QString path = IncPath(m_basePath, m_newLevel);
    const QString flags = QStringLiteral("0") + m_newFlags;
    relink(NodeId);
    t->Edit();
    t->FieldByName(QStringLiteral("MLEVEL")).SetValue(m_newLevel);
    t->FieldByName(QStringLiteral("MTREEID")).SetValue(path);
    // Columns from the node's own level downward are cleared, so that a node moving up keeps no
    // ids from its former deeper place.
    for (int k = 1; k <= NoOfLevels; ++k)
        t->FieldByName(AncestorColumn(k)).SetValue(Whole(k < m_newLevel ? m_newAncestors[size_t(k)] : 0));
    t->FieldByName(QStringLiteral("MNSIBBLESTR")).SetValue(flags);
    t->FieldByName(QStringLiteral("MPARENT")).SetValue(Whole(ParentId));
    ApplyMoveRules(*t);
    WriteMoveGroupIds(*t);
    PostTreeRow();

    // The rows below follow: the node's new path as their prefix, levels and ancestors shifted, and the flags
    // from the node's level up become the node's new ones.
    const int shift = m_newLevel - oldLevel;
    // The rows are looked up one by one through the ids noted in CheckMove, because by now the
    // node's path has changed and no longer serves as their prefix.
    for (const double child : std::as_const(m_subtree)) {
        if (!Find(child))
            continue;
        const int level = int(t->FieldByName(QStringLiteral("MLEVEL")).AsInteger());
        const int newLevel = level + shift;
        const QString oldPath = t->FieldByName(QStringLiteral("MTREEID")).AsString();
        // For a node going from level 2 to 3 and a row at level 4, 6 characters come from the
        // node's new path and 4 from the row's old one, which makes level 5. Shorter paths are
        // filled up to the full width of 2 * NoOfLevels.
        QString newPath = path.left(2 * m_newLevel) + oldPath.mid(2 * oldLevel, 2 * (level - oldLevel));
        if (newPath.size() < 2 * NoOfLevels)
            newPath += QString(2 * NoOfLevels - newPath.size(), QChar(1));
        std::array<double, 20> ancestors{};
        for (int k = 1; k <= NoOfLevels; ++k)
            ancestors[size_t(k)] = t->FieldByName(AncestorColumn(k)).AsFloat();
        relink(child);
        t->Edit();
        t->FieldByName(QStringLiteral("MLEVEL")).SetValue(newLevel);
        t->FieldByName(QStringLiteral("MTREEID")).SetValue(newPath);
        for (int k = 1; k <= NoOfLevels; ++k) {
            double v = 0;
            if (k < m_newLevel)
                v = m_newAncestors[size_t(k)];
            else if (k == m_newLevel)
                v = NodeId;
            else if (k < newLevel)
                v = ancestors[size_t(k - shift)];
            t->FieldByName(AncestorColumn(k)).SetValue(Whole(v));
        }
        // The row keeps the flags of the levels below the node and takes the rest from the node.
        // At old level 4 under a node of old level 2 it keeps 2 flags.
        t->FieldByName(QStringLiteral("MNSIBBLESTR"))
            .SetValue(t->FieldByName(QStringLiteral("MNSIBBLESTR")).AsString().left(level - oldLevel) + flags);
        PostTreeRow();
    }
}

// Unlike ApplyRules, this replaces the node's present value, as that may come from the old chain.
// When the new chain supplies nothing, the value put aside in the "d" field returns; without such
// a field the present value stays.
void TStoreTree::ApplyMoveRules(TQuery &row)
{
    for (int i = 0; i < RuleFields.size(); ++i) {
        const QString &f = RuleFields[i];
        const QString &r = RuleValues[i];
        const QString kept = f + u'd';
        if (RuleKinds[i] == u"bs") {
            if (r != u"*")
                row.FieldByName(f).SetValue(r);
        } else if (RuleKinds[i] == u"pc") {
            row.FieldByName(f).SetValue(r != u"*" ? r : row.HasField(kept) ? row.FieldByName(kept).AsString() : row.FieldByName(f).AsString());
        } else if (RuleKinds[i] == u"pe") {
            row.FieldByName(f).SetValue(r != u"*" ? QStringLiteral("x") : row.HasField(kept) ? row.FieldByName(kept).AsString() : row.FieldByName(f).AsString());
        }
    }
}

// The moved node itself is the fallback group here, so NodeId is used where WriteGroupIds uses
// MainRecordId.
void TStoreTree::WriteMoveGroupIds(TQuery &row)
{
    const QStringList &fields = GroupFields();
    const QStringList &values = GroupCounters();
    for (int i = 0; i < fields.size() && i < values.size(); ++i)
        row.FieldByName(fields[i]).SetValue(Whole(GroupIdOf(values[i], NodeId)));
}

// ---------------------------------------------------------------------------------------------------------------
// Deleting a node

void TStoreTree::Delete(double recordId)
{
    IsNewDocument = false;
    RowsFetched = RowsPosted = 0;
    if (IndexOfField(QStringLiteral("bomid"), 1) >= 0)
        SetBomFilter(GetFieldValue(QStringLiteral("bomid"), 1));
    SqlDialect::quoteIdent(MainTable.toUpper());
    ResetCollected();
    ReadParentAndStatus();
    // The node leaves the place it is stored at, whatever the document's parent field says now.
    ParentId = OldParentId;
    NodeId = SavedMainRecordId;
    IsExisting = true;
    Trace(QStringLiteral("#savelevel#"));
    Trace(QStringLiteral("# 1#Writing to tree tables ") + TransId);
    RunTreeWork([&] {
        BuildWorkingSet(QStringLiteral("Delete"));
        TQuery *t = TreeQuery();
        if (!Find(NodeId))
            Raise(QStringLiteral("Unable to find relevant record"));
        // Deleting a group with nodes below it would leave them without a parent.
        if (t->FieldByName(QStringLiteral("MNOOFCHILD")).AsInteger() > 0)
            Raise(QStringLiteral("A node that has nodes below it cannot be deleted"));
        const int level = int(t->FieldByName(QStringLiteral("MLEVEL")).AsInteger());
        // Removes the links from the ancestors to the node; the link to itself, which accounts
        // have, goes right after.
        for (int k = 1; k < level && k <= NoOfLevels; ++k)
            if (const double a = t->FieldByName(AncestorColumn(k)).AsFloat(); a != 0)
                DeleteTreeLink(a, NodeId);
        DeleteTreeLink(NodeId, NodeId);
        // Marks left over from an earlier move would make DetachNode stop too soon and leave
        // ancestors still counting the node.
        ChainMarks.clear();
        DetachNode();
        UpdateReportLayout(QStringLiteral("delete"));
        // With the parent unchanged the counts stay; the sums follow the document's edits since loading.
        UpdateAncestors();
        TStoreData::Delete(recordId);
    });
}
