#pragma once
// TMatchDoc: one group map of a document type (a MATCHDEF row). The rows of one frame of the document are tied to
// adjustment records of a match table: a row's amount (and optionally a second amount) is spread over records that
// each belong to a group (GroupNo) and have an order within it (GroupOrder, 1 for the first record of a group). The
// fields of an adjustment record are the fields of the match transaction, whose sources are document fields.
//
// The object reads a document's records (Load), keeps them as entries while the document is edited, checks each
// row against its records (ValidateRow), splits or adjusts records when the row's amount changed, and writes them
// back (Save) inside the document's save transaction, which its caller owns. Every value reaches SQL bound; the
// match table, its columns and the source tables go through SqlDialect::quoteIdent.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TApprovalManager;
class TQuery;
class TStoreData;

// One field of the match transaction, with the value collected for the row at hand.
struct TMatchFields
{
    QString Name;               // field name; also the match-table column
    QString MatchSource;        // document field (or "matchlink") that fills the field for a row
    bool IsKey = false;         // the column holds the id value
    QString SourceField, SourceTable; // where a key's display value comes from
    QString Value;
    double IdValue = 0;
    QString FieldType;          // "n", "d" or "c", lower case
    bool NoValueColumn = false; // a key's display value is looked up record by record, not joined into the load
    bool Suggestive = false;    // a value once collected is not collected again
    int Decimals = 0;
};

// One field of one adjustment record. The entries of one record share TableName, EntryNo and Row.
struct TMatchSaveFields
{
    QString FieldName;
    QString TableName;          // the match table, upper case
    int EntryNo = 0;            // number of the record within the document, from 1; -1 once deleted
    int Row = 0;                // document row; -1 once deleted
    double RecordId = 0;        // 0 while the record is not stored
    QString Value;
    QString OldValue;           // as loaded
    double IdValue = 0;
    bool IsKey = false;
    double OldIdValue = 0;
};

// A regrouping item handed over by the match form: the record becomes the first of the given group.
struct TMatchGroupChange
{
    double RecordId = 0;
    QString GroupNo;
    int GroupOrder = 1;
    QString Date;
};

// The entries and regrouping items of the object, taken before a save transaction and put back after its
// rollback, so that saving again acts as one save would.
struct TMatchSnapshot
{
    std::vector<TMatchSaveFields> Entries;
    QList<TMatchGroupChange> GroupChanges;
    int MaxEntryNo = 0;
};

class TMatchDoc
{
public:
    TMatchDoc();
    virtual ~TMatchDoc();
    TMatchDoc(const TMatchDoc &) = delete;
    TMatchDoc &operator=(const TMatchDoc &) = delete;

    // ---- set by the creator
    QObject *DataModule = nullptr;      // owner of the named work queries; the object's own module when unset
    QString DatabaseName;               // the store's database when empty
    TStoreData *Store = nullptr;        // the document
    QString TransId;                    // the document type (SetMatchName lower-cases it)
    QString TableName;                  // the type's TRANSDEFMASTER.TableName list: main table first, then frames
    TApprovalManager *Approvals = nullptr;
    int Index = 1;                      // position among the document's group maps, from 1
    double TempId = 0;                  // a temporary record id naming the object's own queries
    // Headless document and link posting: true; the entry window: false, true while it validates.
    bool ReadFromStore = true;
    // The entry window's screen reads (its manager's GetFieldValue): the value of a field for a row, with the
    // id value that read leaves behind. Used while ReadFromStore is false.
    std::function<QString(const QString &name, int row, double &idValue)> ScreenValue;
    std::function<void(const QString &line)> TraceHook;

    // ---- the definition (MATCHDEF row, IView SQL, match fields)
    QString MatchName;
    double MatchDefId = 0;
    int MatchFrameNo = 0;
    QString ControlField;
    QString ParentTransid;              // the transid written into and read from the match table
    double ParentMatchDefId = 0;        // the MatchDefId written into and read from the match table
    QString MatchTransId;
    QString ValidateField1, ValidateField2;
    QString DateFieldName;
    QString IdField;
    QString AutoShow;
    QString Heading1, Heading2;
    QString SQLText;                    // the match form's open-items query
    QString MatchTable;                 // the save table of the match field "parentdocid"
    std::vector<TMatchFields> MatchFields;

    // ---- working state
    std::vector<TMatchSaveFields> Entries;
    QList<TMatchGroupChange> GroupChanges;
    QStringList RowGroupNumbers;
    QList<double> DeletedRecordIds;
    bool IdChanged = false, SignChanged = false, ControlSwitchedOff = false;
    int MaxEntryNo = 0;
    double LastAppendedId = 0;
    QString LoadSQL;

    // Reads the MATCHDEF row of the name for the document type and the IView SQL of the name, when the name
    // differs from the current one. Raises "SetMatchName : No fields named <name>in MatchDef" without either.
    void SetMatchName(const QString &name);
    // Reads the fields of the match transaction when it differs from the current one. Raises
    // "SetMatchTransId : No fields in <id>" when it has none. Call after SetMatchName.
    void SetMatchTransId(const QString &typeId);

    // Collects the match fields' values for the row (from the screen or the store), then CheckRowChanged.
    void CollectRow(int row);
    // Brings the row's entries in line with the collected values; a changed IdField value, a changed sign of the
    // amount or a control field switched off drops the row's entries (later rows keep their numbers).
    void CheckRowChanged(int row);
    // The group-map check of a row: false when the row's records cannot follow its amount. Not check only, a
    // grown amount adjusts the row's record or adds an adjustment record.
    bool ValidateRow(int row, bool checkOnly);
    // |x| rounded to d decimals, ties to even, with the sign of x.
    static double RoundAmount(int decimals, double x);
    // Whether a record of the groups in RowGroupNumbers (the whole table without any) has a GroupOrder above 1
    // and was not deleted by this save.
    bool GroupHasLaterOrders();
    // A new adjustment record for the row with the two amounts.
    void AddAdjustment(int row, double amount1, double amount2);
    // The collected value of the match field named DateFieldName.
    QString GetMatchDate() const;

    // The document's records; raises "TMatchDoc.Load : Invalid parent table. MatchFrameno may be improper" when
    // the match frame names no table of the type.
    void Load(double documentRecordId);
    // Deletes the records of deleted entries and writes the others, inside the caller's transaction.
    void Save();
    void Clear();
    // After a successful save: the collected values are emptied and deleted entries dropped.
    void ClearValues();
    void DeleteRow(int row);
    // Opens a gap at the row: the entries of that row and the later ones move down by one.
    void InsertRow(int row);
    // The sum of the absolute first amounts of the entries whose "companyname" equals the company (any case),
    // of all entries when it is empty; records numbered 0 or less are left out.
    double GetAdjustedAmount(const QString &company) const;

    TMatchSnapshot Snapshot() const;
    void Restore(const TMatchSnapshot &snapshot);

    // The match field of that name (any case); -1 when none.
    int FieldIndex(const QString &name) const;

protected:
    // Starts writing the record of the entry: appends a new one for RecordId 0, else opens it by id for editing.
    virtual void EditGroupRecord(int entryIndex);
    virtual void LoadMatchFields();

    void Trace(const QString &line) const;
    QString Database() const;
    QObject *Module();
    // The match table as a live single-record query: the data module's component of that name or a new one.
    TQuery *MatchTableQuery();
    // Opens the record of the match table with that id (none for 0); answers whether it is there.
    bool OpenMatchRecord(double recordId);
    void RemoveDelRows();
    void SaveMatchChanges();
    // Runs an attempt until it succeeds: a failed one closes the table, shows "Getting lock for <table> <n>" and
    // pauses; the last attempt's error reaches the caller.
    void WithRetries(const std::function<void(int attempt)> &attempt);
    void PostWithRetry();
    void DeleteWithRetry(double recordId);
    void WriteColumn(TMatchSaveFields &entry);
    bool HasMatchDefIdColumn();
    bool IsDocumentField(const TMatchFields &field, const QString &documentField) const;
    // The store's value of a document field at the row, or at row 1 when the row has no such field.
    QString DocumentValue(const QString &field, int row) const;

private:
    TQuery *m_table = nullptr;
    std::unique_ptr<QObject> m_ownModule;
    QString m_loadedTransId;            // the match transaction whose fields are read
    bool m_definitionRead = false;
};

// The group map being worked on: the one whose records the evaluator function getadjustedamount sums. The entry
// window and link posting set it; null when none.
TMatchDoc *CurrentGroupMap();
void SetCurrentGroupMap(TMatchDoc *map);
// The evaluator's adjusted-amount hook: the current group map's GetAdjustedAmount, 0 without one.
void CurrentGroupMapAdjustedAmount(const QString &company, double &amount);
