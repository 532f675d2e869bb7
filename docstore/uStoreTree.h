#pragma once
// The document store of tree documents (the account master, item trees, bills of material): it saves a node as
// the generic store saves any document and, around that save, keeps the tree columns of the main table in step:
// the path id MTREEID (two characters per level holding a 16-bit code, high byte first, so that rows read in
// MTREEID order come depth first), MLEVEL, the parent and ancestor columns, the sibling flags MNSIBBLESTR, the
// parent's last child and every ancestor's descendant count, sums that roll up, values inherited by rule, group
// ids, the optional closure table <TRANSID>TREELINK and, for the account master, the statement layouts.
//
// Each save reads only its working set (the rows below the parent and the parent's ancestors, or the root
// level) under a RECORDLOCKS lock on the table's name, inside the owner's transaction. Every id and the bill id
// are bound; table and column names go through SqlDialect::quoteIdent.
#include "docstore/uStoreData.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>

class TUpdateReportDef;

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
    double TreeLockNo = 0;
    QString BomId;
    std::unique_ptr<TUpdateReportDef> ReportDef;
    bool HasTreeLink = false;
    double OldParentId = 0, ParentId = 0, NodeId = 0;
    bool IsAccount = false;
    QString ParentField = QStringLiteral("mparent"), StatusField = QStringLiteral("mstatus");
    bool IsExisting = false;
    // Rows the tree work fetched in the last save (the working set and the look-ups around it).
    int RowsFetched = 0;

    // ---- overrides
    void AppendRecord() override;
    void BeginRow(int index) override;
    void SetTransId(const QString &transId) override;
    void Save() override;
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
    void AppendRoot();
    void AppendChild();
    void InsertBeforeSibling();
    void SetBelowFlags(double nodeId, const QString &flag);
    void UpdateAncestors();
    void UpdateParentSums(bool adding);
    void CollectRuleValues();
    void ApplyRules();
    void CollectGroupIds();
    void WriteGroupIds();
    int NextHbOrder();
    void LoadTreeRules();
    void ProbeTreeLink();
    void AddTreeLink(double parentId, double childId);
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

    QString m_bomFilter;                       // " (BOMID = :bomid) and " or empty
};
