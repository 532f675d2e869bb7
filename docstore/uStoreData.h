#pragma once
// The generic document store: one document of one document type held as a flat list of field records, moved
// between that list and the document's save tables. Load rebuilds the records from the tables; Save writes them
// back record by record with the standard columns and history rows; Delete and Cancel remove or mark the stored
// document. The owner starts, commits and rolls back the transaction around Save, Delete and Cancel, and calls
// AcceptChanges after a commit; a Snapshot taken before the transaction puts the document back after a rollback.
//
// Every design name (tables, columns, the type's history table) goes through SqlDialect::quoteIdent and every
// value is bound. Row, FieldName and SaveTable of a record are changed only through the store's operations: the
// look-ups by (name, row) and (name, table, row) use an index kept with the records.
#include "expr/DocServices.h"
#include "platform/NoCaseKey.h"
#include "platform/SchemaCatalogue.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class DefinitionRow;
class TQuery;
class TMDMap;

// Attempt counts and pauses of posting and deleting records. Tests shorten them and make the next posts or
// deletes fail; the program keeps these values.
struct TStoreLimits
{
    int Attempts = 100;     // caught attempts before the last one, whose error reaches the owner
    int PauseMs = 5;        // pause between two attempts
    int FailNextPosts = 0;  // tests: so many next posts fail as a locked record would
    int FailNextDeletes = 0;
    int FailNextSequenceUpdates = 0; // tests: so many next sequence updates fail as a locked table would
    // Tests: run between reading a sequence row and advancing it (another workstation's update).
    std::function<void()> BeforeSequenceUpdate;
};
TStoreLimits &StoreLimits();

// One PARAMETERS row of the type as the store reads it.
struct TFieldDef
{
    double ParameterId = 0;
    QString TransId;
    QString Name;
    QChar Type = u'c';          // lower case
    QString SaveTableName;      // trimmed; empty for a field held in memory only
    int FrameNo = 0;
    QString SourceField;
    QString SourceTable;
    bool SourceKey = false;
    int Orders = 0;
    QString CompNameField;
    QString Empty, AsGrid, NoDuplicate, ModeOfEntry, LinkField, Suggestive;
    double Exprn = 0, ValidateExpr = 0;
    int Width = 0, Decimals = 0;
    QString UpdateParents, ApplyRule, Caption, Hidden;
    int ColNo = 0;              // grid column (first data column 1, after the serial column); 0 outside grids
};

// What the master-detail engine reads of one field (GetMapFieldValue).
struct TMapFieldValue
{
    QString NewValue, OldValue;
    QChar FieldType = u'c';
    QString Table;
    double NewIdValue = 0, OldIdValue = 0;
};

// The document state that a failed save may have changed: taken before the owner's transaction, put back after
// its rollback, so that saving again acts as one save would.
struct TStoreSnapshot
{
    std::vector<TFieldRec> Fields;
    QStringList RowIdTable;
    double MainRecordId = 0, SavedMainRecordId = 0, LoadedRecordId = 0;
    bool IsNewDocument = false;
    QString ModifiedOnText;
    QStringList KeptSequenceFields;
    QStringList GroupFields, Groups, GroupCounters;
    double MarkRecordId = 0;
    qint64 LoadedMark = 0;
};

class TStoreData : public IDocumentStore
{
public:
    TStoreData();
    ~TStoreData() override;
    TStoreData(const TStoreData &) = delete;
    TStoreData &operator=(const TStoreData &) = delete;

    // ---- set by the owner
    QObject *DataModule = nullptr; // the store's own module until the owner sets one
    void SetDatabaseName(const QString &name) { m_databaseName = name; }
    QString MainTable;
    QString TablePrefix;
    QString SaveControlField, DeleteControlField;
    bool TrackChanges = false;
    QString OptionName;
    QString UserName;
    QString AsGrids;
    int SiteNo = 0;
    QStringList SubFrames, ParentFrames;
    QString SubFrameHasParentRow;
    TMDMap *MDMap = nullptr;    // the master-detail engine that Save, Delete, Cancel and DeleteRow feed; may be null
    std::function<void(const QString &)> StatusPanel; // progress texts ("Getting lock for ...")
    std::function<void(const QString &)> TraceHook;
    // Whether the hook's owner reads the detail lines (the level lines always go to it); every line when unset.
    std::function<bool()> TraceDetail;
    bool Tracing() const { return TraceHook && (!TraceDetail || TraceDetail()); }
    bool CheckGuards = true;
    QStringList DerivedFields;
    bool NoHistory = false;
    bool LoadBySource = false;
    QString ModifiedOnText;
    int ApprovalLevel = 0;
    QString ApprovalStatus;
    double PrimaryRecordId = 0, SourceRecordId = 0, LATemplateId = 0, ParentRecordId = 0;

    // ---- state
    QString TransId;
    std::vector<std::unique_ptr<TFieldRec>> Fields;
    double MainRecordId = 0;
    double SavedMainRecordId = 0;
    double LoadedRecordId = 0;
    bool IsNewDocument = false;
    int StoredApproval = 0, MaxApproved = 0;
    bool HasApprovals = false;
    bool IsCancelled = false;
    bool HasCancelColumn = false, HasTransIdColumn = false, HasOptTransIdColumn = false;
    QString ChildDoc = QStringLiteral("F");
    bool DataFound = false;
    QString NoChange;
    QMap<int, int> FrameRowCounts;
    QStringList RowIdTable;
    mutable double LastIdValue = 0;
    QStringList SequenceFields, SequenceTransTypes, SequencePrefixes, KeptSequenceFields;
    QStringList TrackedFields;
    std::vector<TFieldDef> SavedDefinitions;
    std::vector<TFieldDef> AllDefinitions;
    // The stored document as it was loaded: its main record id (0 for a document not stored) and its
    // modification mark then. Save, Delete and Cancel write only while the stored document still has that mark.
    double MarkRecordId = 0;
    qint64 LoadedMark = 0;
    // The main table's column counting the writes of a document (its modification mark).
    static QString MarkColumn() { return QStringLiteral("ModCount"); }
    static QString ChangedElsewhereText()
    {
        return QStringLiteral("This document was changed or removed at another workstation after it was opened. "
                              "Load it again before saving.");
    }

    // ---- virtual operations
    virtual void AppendRecord();
    virtual void BeginRow(int index);
    virtual void SetTransId(const QString &transId);
    virtual void SetMainTable(const QString &name);
    virtual void Save();
    virtual void Delete(double recordId = 0);
    virtual void Cancel();
    virtual TQuery *OpenTable(const QString &name, TQuery *dataset, bool restrict);

    // ---- field-list operations
    void StoreField(const QString &name, QChar type, const QString &table, const QString &value,
                    const QString &oldValue, int row, double idValue, double oldIdValue, int frame, double recordId,
                    bool isKey);
    // The same, with the field's definition already found (nullptr: it has none); gives the record's position.
    int StoreFieldOf(const TFieldDef *def, const QString &name, QChar type, const QString &table,
                      const QString &value, const QString &oldValue, int row, double idValue, double oldIdValue,
                      int frame, double recordId, bool isKey);
    void StoreFieldOfRecord(const QString &name, QChar type, const QString &table, const QString &value,
                            const QString &oldValue, int row, double idValue, double oldIdValue, int frame,
                            double recordId, bool isKey);
    void StoreFieldByName(const QString &name, int row, const QString &value, const QString &oldValue,
                          double idValue, double oldIdValue, double recordId);
    int IndexOfFieldName(const QString &name) const;
    int IndexOfFieldInTable(const QString &name, const QString &table, int row) const;
    int IndexOfFieldOfRecord(const QString &name, const QString &table, double recordId) const;
    void InsertRow(int frame, int row);
    void ShiftRows(int frame, int row);
    void DeleteSubRow(int frame, int parentRow, int row);
    void DeleteChildRows(int frame, int parentRow);
    void SetFieldParentRow(const QString &name, int row, int parentRow);
    int ParentRowOf(int frame, int row) const;
    int GetFrameRowCount(int frame) const;
    int GetSubRowCount(int frame, int parentRow) const;
    int CountSubRows(int frame, int parentRow) const;
    double SumChildField(int frame, int parentRow, const QString &name);
    void SetChildRowsField(const QString &name, QChar type, const QString &value, double idValue, int frame,
                           int parentRow, bool isKey);
    bool ChildRowsDiffer(const QString &name, const QString &value, int frame, int parentRow, double idValue,
                         bool byId) const;
    int RowOfRecordId(int frame, double recordId) const;
    double RecordIdOfRow(int frame, int row) const;
    bool RecordInDocument(const QString &table, double recordId) const;
    void ResetRecordIds();
    void CheckParentRowColumn(const QString &table);
    void GetMapFieldValue(const QString &name, int row, TMapFieldValue &out) const;
    // Points the master-detail engine's value and row-count hooks at this store.
    void GiveMapHooks();
    void SetSiteNo(int siteNo) { SiteNo = siteNo; }
    void SetTablePrefix(const QString &prefix);
    void ShowStatus(const QString &text) const;
    // How many texts have gone to the status panel: a run that notes a text to show later shows it only while
    // no other text came after it.
    quint64 StatusCount() const { return m_statusCount; }
    bool IsSubFrame(int frame) const;
    // The table text with the prefix (a company of the company list), checked and quoted.
    QString TableText(const QString &name) const;
    // The attached company that TablePrefix names (checked against the company list); empty without a prefix.
    QString PrefixSchema() const;
    void Clear();
    void CloseTables();
    // Every table of the store left with a row appended or in edit gives it up, and all are closed (after a failed
    // save, whose rollback undoes what they hold).
    void CancelPendingRows();
    // The two orders of the records.
    void SortSaveOrder();
    void SortFrameOrder();

    // ---- document operations
    void Load(double recordId);
    void LoadFromSource(double sourceRecordId, double templateId);
    void SaveWithSourceIds(double primaryRecordId, double sourceRecordId, double templateId);
    QString CheckDeleteAllowed() const;
    bool IsExported();
    void AcceptChanges();
    void PostRecord();
    void DeleteRecord(double recordId);
    void WriteHistory(bool whole);
    int MaxModNo(double recordId);
    // The modification mark of the stored document: the main table's mark column when it has one, else the
    // history's last modification number (0 without history); empty when the main record is gone.
    std::optional<qint64> ReadMark(double recordId);

    // ---- numbering sequences of autogenerate fields
    void LoadSequenceFields();
    // The next number of the field; advances the sequence unless peek. Empty without a sequence row.
    QString GetNextSequenceNo(const QString &field, bool peek);
    void SetActiveSequence(const QString &transType, const QString &field, const QString &prefix);
    void KeepSequenceValue(const QString &field);
    bool IsSequenceField(const QString &field) const { return SequenceIndex(field) >= 0; }
    bool IsKeptSequenceField(const QString &field) const;
    // A number as the sequence hands it out: the prefix, then the last number padded to six digits.
    static QString SequenceText(const QString &prefix, const QString &lastNo);

    // ---- imports
    // Takes the grid frame's rows out of the document (row -1; the row kept for the history), fields held in memory
    // first given the record id of their row's saved field: a later StoreFieldOfRecord of the same record places it
    // again, and the save deletes the stored rows left out.
    void UnplaceFrameRows(int frame);
    // Fields of the frame held in memory and still out take the row of their record's saved field (0 without one).
    void PlaceUnsavedFields(int frame);

    TStoreSnapshot Snapshot() const;
    void Restore(const TStoreSnapshot &snapshot);

    // ---- IDocumentStore
    QString DatabaseName() const override { return m_databaseName; }
    QObject *OwnerComponent() const override { return DataModule; }
    double RecordId() const override { return MainRecordId; }
    int FieldCount() const override { return int(Fields.size()); }
    TFieldRec &FieldAt(int index) override { return *Fields[size_t(index)]; }
    int IndexOfField(const QString &name, int row) const override;
    QString GetFieldValue(const QString &name, int row) const override;
    QString GetOldFieldValue(const QString &name, int row) const override;
    double GetRowRecordId(int frame, int row) const override;
    // The save table, key flag and grid column come from the field's definition.
    void StoreField(const QString &name, QChar type, int row, const QString &value, int frame = 0, int column = 0,
                    int parentRow = 0) override;
    void StoreFieldByName(const QString &name, int row, const QString &value) override;
    void AppendEmptyRow(int frame) override;
    void DeleteRow(int frame, int row) override;
    QStringList &GroupFields() override { return m_groupFields; }
    QStringList &Groups() override { return m_groups; }
    QStringList &GroupCounters() override { return m_groupCounters; }

protected:
    void Trace(const QString &line) const;
    const TFieldDef *Definition(const QString &name) const;
    // The schema of another company named by data: "Unknown company <value>" unless the company list holds it.
    QString CompanySchema(const QString &value) const;
    void AddRowId(int frame, int row, double recordId, const QString &table);
    void AddTableRowId(int frame, const QString &table);
    void WriteStandardColumns(int index);
    // Marks the records of these rows of a sub-frame deleted (keeping their row and parent row for the history),
    // after reversing each stored row's master rows.
    void RemoveSubRows(int frame, const QList<int> &rows);
    void WriteField(const TFieldRec &rec);
    void DeleteRemovedRecords();
    void RemoveRecordsOfTables(bool cancel);
    void OpenLoadQuery(const std::vector<const TFieldDef *> &visit, bool firstTable);
    QString LoadSourceValue(const TFieldDef &def, double key, int row);
    void LoadDefinitions();
    // Refuses a saved field whose save table exists without a column of the field's name.
    void RequireSaveColumn(const DefinitionRow &row, const TFieldDef &def,
                           QHash<QString, QList<SchemaCatalogue::Column>> &tableColumns);
    void LoadApprovalLevel();
    void LoadHistorySetup();
    void CheckNames() const;
    TQuery *WorkQuery(const QString &name);
    // Runs an attempt on the current table until it succeeds: a failed one closes the table, shows "Getting lock
    // for <table> <n>", pauses and reopens it; the last attempt's error reaches the owner.
    void WithRetries(const std::function<void(int)> &attempt);
    QString NowText(bool server) const;
    int SequenceIndex(const QString &field) const;
    // Before each post of a new document: autogenerate numbers already in the posted table are drawn again.
    void EnsureUniqueNumbers();
    // Runs one change of a sequence row with retries ("Getting lock for Sequence table : <n>"); an attempt
    // answers false when the row changed under it and must be read again.
    void UpdateSequenceRow(const std::function<bool()> &attempt);
    // The row the last peek read: the next number of the same sequence tries it before reading the row again.
    // Its update takes only a row still as read (the same last number, prefix and choice), else it is read again.
    struct SequencePeek
    {
        bool valid = false;
        QString sql, transType, field, chosen, prefix;
        QVariant id;
        qint64 lastNo = 0;
    };
    SequencePeek m_peek;
    // Inside the writer's transaction, before anything is written: a stored document must still be as it was
    // loaded, else "This document was changed ..." is raised.
    void CheckAsLoaded();
    // After the writes of a stored document: its mark counts one more write; AcceptChanges takes it.
    void AdvanceMark(double recordId);
    bool m_markPending = false;
    // The record id of the main row the save that runs appended with its mark 1 in the insert (0: none):
    // AdvanceMark neither updates nor reads that row back.
    double m_markInsertedId = 0;
    double m_pendingMarkRecordId = 0;
    qint64 m_pendingMark = 0;

    QString m_databaseName;
    QString CurrentTable;
    QString FirstTable;
    TQuery *m_table = nullptr;          // the current table's dataset
    double CurrentRecordId = 0;
    bool m_firstRecordOfSave = false;
    // The catalogue's columns of a table: read once per table while Save runs (it changes no table), fresh
    // otherwise.
    QList<SchemaCatalogue::Column> TableColumns(const QString &table, const QString &schema = {});
    bool m_saving = false;
    QHash<QString, QList<SchemaCatalogue::Column>> m_savedTableColumns;
    // The fields written on every record of a table, as positions among its query's fields (-1 when the query has
    // none of that name): found once per table and kept over saves, found again when the query's fields (names or
    // declared types), the main table or the company are others.
    struct TableSlots
    {
        QStringList fieldNames; // the field list the positions are for
        QStringList declTypes;  // and the fields' declared types (the numeric columns follow them)
        QString mainTable, database;
        bool numericKnown = false;
        QVector<int> numeric;   // the table's numeric columns among the fields
        int approval = -1, userName = -1, modifiedOn = -1, parentRow = -1, siteNo = -1, laTemplateId = -1, cancel = -1;
        int rowNumber = -1;     // the table's "<table>row" column
        int id = -1, mainId = -1; // "<table>id" and the main table's "<main>ID"
        int mark = -1;          // the main table's mark column
    };
    TableSlots &SlotsOf(TQuery &t);
    // The schema of the company the table prefix names, "" for the company's own tables.
    QString CurrentSchema() const;
    // The writing part of Save, inside its guards.
    void WriteTables();
    std::map<QString, TableSlots> m_savedTableSlots;
    TableSlots *m_lastSlots = nullptr; // the last answer of SlotsOf, for the query and table below
    const TQuery *m_lastSlotsQuery = nullptr;
    QString m_lastSlotsTable;
    TableSlots m_freshSlots;
    // The time of the save that runs, by clock (workstation, server): every record of one save has the same.
    mutable QString m_saveNow[2];
    int m_loadingOrder = 0;
    bool m_historyOpen = false;
    QList<QPointer<TQuery>> m_usedQueries; // every query and table the store opened, for CloseTables
    QHash<QString, QPointer<TQuery>> m_workQueries; // WorkQuery's answers by name
    std::unique_ptr<QObject> m_ownModule;

private:
    // A record's name and save table, matched without regard to case.
    struct Key
    {
        QString name;
        QString table;
        static bool Same(const QString &a, const QString &b) { return NoCaseKey::Same(a, b); }
        bool operator==(const Key &o) const { return Same(name, o.name) && Same(table, o.table); }
    };
    friend size_t qHash(const Key &k, size_t seed)
    {
        return qHash(NoCaseKey::Fold(k.table, NoCaseKey::Fold(k.name, 0)), seed);
    }
    // The positions + 1 of the first record of each row of one key (0: none); the rows of a grid are counted
    // from 1, so most rows are places in a vector, and the others are kept aside.
    struct RowSlots
    {
        static constexpr int Direct = 1 << 16;
        std::vector<int> direct;
        QHash<int, int> other;
        int At(int row) const
        {
            if (row >= 0 && row < Direct)
                return size_t(row) < direct.size() ? direct[size_t(row)] : 0;
            return other.value(row, 0);
        }
        int &Slot(int row)
        {
            if (row >= 0 && row < Direct) {
                if (size_t(row) >= direct.size())
                    direct.resize(std::max(size_t(row) + 1, direct.size() * 2), 0);
                return direct[size_t(row)];
            }
            return other[row];
        }
    };
    using RowIndex = QHash<Key, RowSlots>;

    void Invalidate() { m_indexDirty = true; }
    // Sorts the records (stable) and keeps the index up to date.
    void Reorder(const std::function<bool(const TFieldRec &, const TFieldRec &)> &before);
    void RebuildIndex() const;
    void IndexAppended(int position) const;
    int Lookup(RowIndex &index, const QString &name, const QString *table, int row) const;
    // The entry of a key in the index, made when asked (else null when there is none).
    RowSlots *EntryOf(RowIndex &index, const QString &name, const QString &table, bool make) const;

    // The definitions by name, rebuilt when the list of definitions was replaced.
    mutable QHash<NoCaseKey, int> m_definitionIndex;
    mutable const TFieldDef *m_definitionIndexOf = nullptr;
    mutable size_t m_definitionIndexSize = 0;
    mutable quint64 m_statusCount = 0;
    mutable bool m_indexDirty = true;
    mutable bool m_indexShared = false; // two records have one key
    mutable RowIndex m_byNameRow;        // by name alone (the table of the key is empty)
    mutable RowIndex m_byNameTableRow;   // by name and save table
    // The entries found last, by the place of the key's texts: a text held here cannot change, so a text at the
    // same place and of the same length is the same text. An entry counts while no key was added to an index
    // and none was emptied since (the hash may move its entries then).
    struct FoundSlots
    {
        QString name;
        QString table;
        const RowIndex *index = nullptr;
        RowSlots *entry = nullptr;
        quint64 generation = 0;
    };
    mutable std::array<FoundSlots, 128> m_foundSlots; // 64 sets of two
    mutable quint64 m_indexGeneration = 1;
    QHash<QPair<int, int>, double> m_rowIds;
    QHash<QPair<int, qint64>, int> m_rowOfId;
    QStringList m_groupFields, m_groups, m_groupCounters;
};
