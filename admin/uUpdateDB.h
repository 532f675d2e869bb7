#pragma once
// The designer's master-detail updater. After the designer's document store has saved a document (or before it
// removes one), Post turns the document's values and its type's UPDATEDETAILS rules into update lines, one per
// master row to change; UpdateMasters hands them to the master-detail engine (TMDMap) as targets, which writes
// them with its bound statements and lock retries. The caller owns the transaction: the updater opens none.
#include <QChar>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TApprovalManager;
class TStoreData;
struct TFieldRec;

// One update line: one change to one master row.
struct TUpdateDetails
{
    QString MasterField;   // upper case
    QString MasterTable;   // trimmed, upper case
    QString SearchField;   // the master column naming the row
    QString SearchValue;   // its value for this line
    QString DetailType;    // type letter of the detail field
    QString Value;         // what the line applies
    QString OldValue;      // the detail field's old value, or "0"
    QString LinkField;     // upper case
    QChar UpdateType = u'0';
    QChar TreeUpdate = u'f';
    QChar InitOnDel;
    bool SourceKey = false; // the link field holds a record id
    bool Reversal = false;  // the line takes back an earlier posting
    int Levels = 0;
    QString LinkType;       // "n" for a record-id link, else the link field's type letter
    QString TablePrefix;
};

class TUpdateDB
{
public:
    TUpdateDB() = default;
    virtual ~TUpdateDB();
    TUpdateDB(const TUpdateDB &) = delete;
    TUpdateDB &operator=(const TUpdateDB &) = delete;

    // ---- set by the caller
    QObject *Owner = nullptr;
    QString DatabaseName;
    TStoreData *Store = nullptr;
    TApprovalManager *Approvals = nullptr; // none: every rule runs, never for the first time

    // Keeps the document type; its rules are read at the first Post.
    virtual void SetTransId(const QString &transId);
    // Gathers the lines of the store's document: for its save (true) or for its deletion or cancellation (false).
    void Post(bool forSave);
    // Writes the gathered lines into the master tables and disposes them.
    void UpdateMasters();
    void PostAndUpdateMasters(bool forSave)
    {
        Post(forSave);
        UpdateMasters();
    }

    std::vector<std::unique_ptr<TUpdateDetails>> Lines;
    QStringList MasterTables; // lower case, in rule order

    // One UPDATEDETAILS row as the updater reads it.
    struct Rule
    {
        double Id = 0;
        QString MasterId, MasterTable, MasterField, SearchField, LinkField, DetailField, ControlField;
        QString UpdateType, TreeUpdate, InitOnDel;
        int Levels = 0;
    };

private:
    // A field entry's values as the rules read them.
    struct Entry
    {
        const TFieldRec *Rec = nullptr;
        QString Value, OldValue;
        double Number = 0, OldNumber = 0;
        bool SourceKey = false;
    };

    void LoadRules();
    void CheckRule(const Rule &rule) const;
    Entry EntryAt(int index) const;
    int FindEntry(const QString &name, int row, bool rowOneServes) const;
    int RowCount(const Rule &rule) const;
    bool Authorize(const Rule &rule);
    void GatherRows();
    void GatherRemovedRows();
    void GatherDeleteRows();
    void GatherTreeRows();
    void GatherTreeRemovedRows();
    void GatherTreeDeleteRows();
    // A full (without the old value) or change line, or a reversal: to the master row, or while gathering tree
    // lines to its ancestors.
    void Forward(const Entry &detail, const Entry &link, bool withOld);
    void Reverse(const Entry &detail, const Entry &link);
    void ForwardLine(const Entry &detail, const Entry &link, bool withOld);
    void ReverseLine(const Entry &detail, const Entry &link);
    void TreeForwardLine(const Entry &detail, const Entry &link, bool withOld);
    void TreeReverseLine(const Entry &detail, const Entry &link);
    QList<double> Ancestors(const QString &value, double number) const;
    void ForwardValue(TUpdateDetails &line, const Entry &detail, bool withOld) const;
    void ReverseValue(TUpdateDetails &line, const Entry &detail) const;
    TUpdateDetails *NewLine(const Entry &detail, const Entry &link, bool reversal) const;
    static bool CompareLines(const TUpdateDetails &a, const TUpdateDetails &b);
    void WriteDebugReport() const;
    QString RecomputeExtreme(const TUpdateDetails &line, bool maximum) const;

    QString m_transId;
    bool m_rulesLoaded = false;
    std::vector<Rule> m_rules;
    const Rule *m_rule = nullptr;
    bool m_firstTime = false;
    bool m_forSave = true;
    bool m_tree = false;
};
