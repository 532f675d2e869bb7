#pragma once
// Keeps the financial-statement layouts in step with the account master tree: after a node is added ("new"),
// saved under the same parent ("modify") or before it is deleted ("delete"), its rows in the trial-balance
// layout (TrialBalance), the two-sided statements (BlsTable; Trading and PlsTable), the horizontal schedules
// (HBPSchedule) and the vertical schedules (VBPSchedule) are added, renamed or removed, and the schedule numbers
// of the statements' "E" lines are renumbered.
//
// A statement table holds two independent cells per row, one per side; a side's cells form a column of lines in
// the order of the row id. The tree store sets NodeId, ParentId, Mode and Master (its working set, which holds
// the node and its ancestors) and calls Update inside its owner's transaction.
#include <QList>
#include <QObject>
#include <QPair>
#include <memory>
#include <QString>
#include <QVariant>

class TQuery;

class TUpdateReportDef
{
public:
    // Fixed ids of the stored layouts: members of account 72 get a second vertical row with vertical id 510;
    // liabilities and assets with no vertical group go to the vertical ids 80 and 225.
    static constexpr double SecondScheduleAccountId = 72;
    static constexpr double SecondScheduleVerticalId = 510;
    static constexpr double LiabilityVerticalId = 80;
    static constexpr double AssetVerticalId = 225;
    // The fixed lines of PlsTable carry these ids (gross result or stock first, net result last), so the
    // statement windows read only income-statement lines above NetLineId; the income row 103 is left out of the
    // default income-statement layout.
    static constexpr double GrossLineId = 76;
    static constexpr double NetLineId = 77;
    static constexpr double LeftOutIncomeId = 103;

    TUpdateReportDef(QObject *owner, const QString &databaseName);
    ~TUpdateReportDef();
    TUpdateReportDef(const TUpdateReportDef &) = delete;
    TUpdateReportDef &operator=(const TUpdateReportDef &) = delete;

    double NodeId = 0, ParentId = 0;
    QString Mode;               // "new", "modify" or "delete"
    TQuery *Master = nullptr;   // the tree store's working set

    void Update();
    // Posts the row being written on the live query; a failed post is tried again on a reopened query (the row
    // found again by its id, or appended when gone) up to the store's attempt count, then the error is raised.
    void PostWithRetry(TQuery &row, const QString &tableName);
    // From level 3 on, the trimmed name after (level - 2) blanks.
    static QString IndentName(const QString &name, int level);

    // ---- the node as the master row holds it
    double MParent = 0;
    QString MName, MTreeId, Malie, MStatus;
    int MLevel = 0;

    // ---- working values of one update, reset by Update
    int InsertRow = -1;
    double GroupId = 0;
    qint64 SchNo = 0;
    double VerticalId = 0;
    QString LineMark;
    int ScheduleCounter = 0;

    // The columns of one side of a statement table and a statement table held in memory (in the .cpp).
    struct Side;
    struct Sheet;

private:
    void ReadNode();
    QList<double> Chain() const;            // the parent, grandparent, ... up to the root
    double ParentOf(double id) const;
    void AddNew();
    void Modify();
    void Remove();
    void AddTrialBalance();
    void AddStatementLine(bool &underScheduleGroup);
    void AddHorizontal(bool underScheduleGroup);
    void AddVertical();
    Sheet &Load(Sheet &sheet);
    void Renumber(const QString &which);
    void SaveSheets();
    void AppendRow(const QString &table, const QList<QPair<QString, QVariant>> &values);
    // The first row of the table whose MasterId is the node, as the live write query; false when there is none.
    bool OpenNodeRow(const QString &table);
    TQuery *Query(const char *name) const;

    QObject *m_owner;
    QString m_databaseName;
    std::unique_ptr<Sheet> m_bls, m_pls, m_trading;
};
