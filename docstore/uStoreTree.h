#pragma once
// The document store of tree documents (the account master, item trees, bills of material): it saves a node as
// the generic store saves any document and, around that save, keeps the tree columns of the main table in step:
// the path id MTREEID (two characters per level holding a 16-bit code, high byte first, so that rows read in
// MTREEID order come depth first), MLEVEL, the parent and ancestor columns, the sibling flags MNSIBBLESTR, the
// parent's last child and every ancestor's descendant count, sums that roll up, values inherited by rule, group
// ids, the optional closure table <TRANSID>TREELINK and, for the account master, the statement layouts.
//
// A node moves with its whole subtree (paths, levels, ancestors, sibling flags and closure rows follow it); a
// node with nodes below it is not deleted. One bill of materials per table can be worked on alone (BOMID).
//
// Each save, move or delete reads only its working set (the rows below the parent or parents and their
// ancestors, or the root level) under a RECORDLOCKS lock on the table's name, inside the owner's transaction. Every id and the bill id
// are bound; table and column names go through SqlDialect::quoteIdent.
#include "docstore/uStoreData.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class TUpdateReportDef;

// The row-1 parent and status fields of a tree or account document: the parent's new and old key (the entry's key
// values when it carries them, else its value texts read as numbers) and whether the status is "a" (an account).
// A missing field raises "Error getting parent field to save into a/c master" or "Error getting status field to
// save into a/c master".
struct TParentAndStatus
{
    double ParentId = 0;
    double OldParentId = 0;
    bool IsAccount = false;
};
TParentAndStatus ReadParentAndStatus(const TStoreData &store, const QString &parentField, const QString &statusField);

class TStoreTree : public TStoreData
{
public:
    TStoreTree();
    ~TStoreTree() override;

    // ---- set by the creator and the tree document window
    int NoOfLevels = 0;          // maximum depth (at most 19); 0 fails every save with the level message
    bool InsertBefore = false;   // the next new node goes in front of InsertBeforeId, under the same parent
    double InsertBeforeId = 0;
    void SetBomFilter(const QString &bomId);

    // ---- state of one piece of tree work
    int NodeLevel = 0;
    QString NodePath, NodeSibStr;
    std::array<double, 20> Ancestors{};
    QStringList SumFields, MovedValues;
    int HbOrderCache = 0;
    QString ParentMalie;
    QStringList RuleFields, RuleValues, RuleKinds;
    QString TreeMode;
    QString ChainMarks;          // a move's chain marks: "n"/"x" + id + "," per new ancestor, "o" + id + "," per old one
    double TreeLockNo = 0;
    QString BomId;
    std::unique_ptr<TUpdateReportDef> ReportDef;
    bool HasTreeLink = false;
    double OldParentId = 0, ParentId = 0, NodeId = 0;
    bool IsAccount = false;
    QString ParentField = QStringLiteral("mparent"), StatusField = QStringLiteral("mstatus");
    bool IsExisting = false;
    // Rows the tree work fetched in the last save, move or delete (the working set and the look-ups around it),
    // and the tree rows it posted.
    int RowsFetched = 0;
    int RowsPosted = 0;

    // The node with its whole subtree hangs under the new parent as its last child. Refused, writing nothing:
    // a node outside the working set, a new parent outside it, a new parent that is the node or below it, and a
    // move that would put a row below NoOfLevels.
    void MoveNode(double nodeId, double newParentId);

    // ---- overrides
    void AppendRecord() override;
    void BeginRow(int index) override;
    void SetTransId(const QString &transId) override;
    void Save() override;
    // The node leaves the tree (a node with nodes below it is refused), then the base deletes the document.
    void Delete(double recordId = 0) override;
    TQuery *OpenTable(const QString &name, TQuery *dataset, bool restrict) override;

    // The path with the code of that level raised by one and repaired (a low byte 0 becomes 1, a byte 8 to 13
    // becomes 14, a blank becomes 33). A level above NoOfLevels, or a code that stands at 0xFFFF, raises.
    QString IncPath(const QString &path, int level) const;
    QString StartPath() const;
    // The level message for a level above NoOfLevels.
    void CheckLevel(int level) const;

protected:
    void BuildWorkingSet(const QString &mode);
    void ReleaseTreeLock();
    double RootBefore();                       // the root in front of the node; 0 for the first
    void AppendRoot();
    void AppendChild();
    void InsertBeforeSibling();
    void SetBelowFlags(double nodeId, const QString &flag);
    void PostFlag(int position, const QString &flag); // the current row's flag at that position, posted
    void GiveLaterSibling(double id);                 // the current row (id) and the rows below it: "1" at its level
    // Walks the parent's chain up: counts, sums, rules and group ids of a saved node; with sumsOnly only the
    // change of its sum fields (a node moved by its save before its new values are written).
    void UpdateAncestors(bool sumsOnly = false);
    void UpdateParentSums(bool adding);
    bool SumsChanged() const; // a sum field of the document differs from its loaded value
    void CollectRuleValues();
    void ApplyRules();
    void ApplyMoveRules(TQuery &row);
    void CollectGroupIds();
    void WriteGroupIds();
    void WriteMoveGroupIds(TQuery &row);
    void MarkChains();
    void DetachNode();
    void AttachNode();
    void PlaceMovedNode();
    int NextHbOrder();
    void LoadTreeRules();
    void ProbeTreeLink();
    void AddTreeLink(double parentId, double childId);
    void DeleteTreeLink(double parentId, double childId);
    void AddClosureRows();
    void ReadParentAndStatus();
    void UpdateReportLayout(const QString &mode);

private:
    QString IdColumn() const { return MainTable.toUpper() + QStringLiteral("ID"); }
    QString AncestorColumn(int k) const { return QStringLiteral("MPARENT") + QString::number(k); }
    bool IsTreeTable() const;
    bool Find(double id);                      // the working-set row of that id becomes current
    void PostTreeRow();                        // posts the current working-set row with the store's retries
    void BindBom(TQuery &q) const;
    TQuery *TreeQuery();
    void ResetCollected();                     // rule values "*", group-id values "0"
    void AbandonTreeWork();                    // after a failure: the owner's rollback takes the lock and the rows
    // One piece of tree work: on success the lock is released, on failure the work is abandoned and rethrown.
    void RunTreeWork(const std::function<void()> &work);
    // The refusals of a move, checked on the working set before anything is written; keeps the subtree.
    void CheckMove();

    QString m_bomFilter;                       // " (BOMID = :bomid) and " or empty
    // A move or delete: the nodes that leave (1 + the moved node's MNOOFCHILD), the moved node's descendants in
    // path order, and its new place.
    int m_movedCount = 1;
    QList<double> m_subtree;
    QString m_basePath, m_newFlags;
    int m_newLevel = 0;
    std::array<double, 20> m_newAncestors{};
};
