// The store's save: the guards before a delete, the write of the field records to their tables with the standard
// columns, the numbering sequences, delete and cancel of a stored document, and what follows a commit.
#include "docstore/uStoreData.h"

#include "docstore/uMDMap.h"
#include "docstore/uStoreDataParts.h"
#include "foundation/UPDM.h"
#include "foundation/uConnection.h"
#include "platform/Clock.h"
#include "platform/SchemaCatalogue.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <QSet>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace StoreDataParts;

// ---------------------------------------------------------------------------------------------------------------
// Guards

QString TStoreData::CheckDeleteAllowed() const
{
    // The reason comes back as text instead of being raised, so a caller can ask before it starts
    // a delete. Delete does not call this method: it makes its own tests and raises on them.
    QString why;
    if (StoredApproval > ApprovalLevel)
        why = QStringLiteral("EntryDoc has been approved by higher authority. Cannot delete");
    if (!DeleteControlField.isEmpty()) {
        const int i = IndexOfField(DeleteControlField, 1);
        if (i < 0)
            return QStringLiteral("Invalid control field");
        const QString v = Fields[size_t(i)]->Value;
        // The control field's own value is the answer: "f" gives the fixed refusal, "t" leaves a
        // reason found above standing, and other text is handed back as the message to show.
        if (v.compare(QLatin1String("f"), Qt::CaseInsensitive) == 0)
            why = QStringLiteral("Deleting this document is not allowed.");
        else if (v.compare(QLatin1String("t"), Qt::CaseInsensitive) != 0)
            why = v;
    }
    return why;
}

// Exported means that the transaction type's export table holds a row stamped later than the main
// record's modifiedon. With modifiedon 10:00 and an export at 11:00 the answer is true; after a
// further change at 12:00 it is false until the next export. A document without an id, or whose
// main row is gone, counts as not exported.
bool TStoreData::IsExported()
{
    if (MainRecordId <= 0)
        return false;
    const QString sql = QStringLiteral("select modifiedon from ") + TableText(MainTable) + QStringLiteral(" where ")
                        + SqlDialect::quoteIdent(MainTable + QStringLiteral("id")) + QStringLiteral("=:r");
    TQuery *q = WorkQuery(QStringLiteral("sd_work"));
    q->SetSQL(sql);
    q->ParamByName(QStringLiteral("r")).SetValue(qint64(std::llround(MainRecordId)));
    Trace(QStringLiteral("# 2#Firing SQL : ") + sql);
    Trace(QStringLiteral("# 2#Param 1 = ") + IdText(MainRecordId));
    q->Open();
    if (q->Eof()) {
        q->Close();
        return false;
    }
    const QVariant modifiedOn = q->Fields(0).Value();
    q->Close();
    const QString exportTable = TransId + QStringLiteral("ExportMain");
    // The table name is built from TransId, so it is tested before it goes into SQL. A type
    // without an export table is simply not exported, where the select below would fail on the
    // missing table.
    if (!SqlDialect::IsValidIdent(exportTable) || !SchemaCatalogue::TableExists(m_databaseName, exportTable))
        return false;
    q->SetSQL(QStringLiteral("Select * from ") + SqlDialect::quoteIdent(exportTable)
              + QStringLiteral(" where ExportDateTime > :modon"));
    q->ParamByName(QStringLiteral("modon")).SetValue(modifiedOn);
    q->Open();
    const bool exported = !q->Eof();
    q->Close();
    return exported;
}

// ---------------------------------------------------------------------------------------------------------------
// Save

QString TStoreData::NowText(bool server) const
{
    // A preset ModifiedOnText wins over both clocks. Otherwise a save keeps its first reading of
    // each clock, slot 0 for the local one and slot 1 for the server's, so all its rows carry the
    // same text; outside a save each call reads afresh. Without a TPDM instance the server's time
    // falls back to the local clock.
    if (!ModifiedOnText.isEmpty())
        return ModifiedOnText;
    auto now = [server] {
        return SqlDialect::IsoDateTime(server && TPDM::Instance() ? TPDM::Instance()->ServerNow() : Clock::now());
    };
    if (!m_saving)
        return now();
    QString &text = m_saveNow[server ? 1 : 0];
    if (text.isEmpty())
        text = now();
    return text;
}

// Save, Delete and Cancel call this before they touch a table, so a name that cannot stand in SQL
// stops the operation while nothing has been written.
void TStoreData::CheckNames() const
{
    // The hand check of each name costs less than remembering it; only a refused name builds the error.
    auto check = [](const QString &name) {
        // quoteIdent is called only for the error it raises on such a name; its result is not
        // needed.
        if (!SqlDialect::IsValidIdent(name))
            SqlDialect::quoteIdent(name);
    };
    check(MainTable.toUpper());
    // This points into a record's own string, which holds because Fields does not change during
    // the loop. Should a table come up again after another one, it is merely checked twice.
    const QString *lastTable = nullptr;
    for (const auto &r : Fields) {
        if (r->SaveTable.isEmpty())
            continue;
        // The records of one table follow each other.
        if (!lastTable || *lastTable != r->SaveTable) {
            check(r->SaveTable);
            lastTable = &r->SaveTable;
        }
        check(r->FieldName);
    }
}

// Finds the positions of the standard columns in the current table once, so that the rows of a
// save can set them by index instead of by name. Outside a save the answer goes into one shared
// slot set that the next call overwrites, so the reference must not be kept.
TStoreData::TableSlots &TStoreData::SlotsOf(TQuery &t)
{
    TableSlots *pos = &m_freshSlots;
    if (m_saving) {
        // Most records of a save follow one of the same table: the last answer is checked first.
        if (m_lastSlots && m_lastSlotsQuery == &t && m_lastSlotsTable == CurrentTable)
            pos = m_lastSlots;
        else
            pos = &m_savedTableSlots[TablePrefix.trimmed().toUpper() + u'|' + CurrentTable.toUpper()];
        // These three are set before the test below, so the next call for this table and query
        // finds the entry directly, whether it is reused or filled again here.
        m_lastSlots = pos;
        m_lastSlotsQuery = &t;
        m_lastSlotsTable = CurrentTable;
        // Entries stay in the map after a save ends, so one is used again only if the columns,
        // their declared types, the main table and the database are still the same. The main table
        // counts because the mainId and mark positions depend on it; a stale position would write
        // into the wrong column.
        if (!pos->fieldNames.isEmpty() && pos->fieldNames == t.FieldNames() && pos->declTypes == t.FieldDeclTypes()
            && pos->mainTable == MainTable && pos->database == m_databaseName)
            return *pos;
    }
    *pos = TableSlots();
    // The entry was reset as a whole, which also drops its list of numeric columns; AppendRecord
    // gathers that again for the changed table.
    pos->fieldNames = t.FieldNames();
    pos->declTypes = t.FieldDeclTypes();
    pos->mainTable = MainTable;
    pos->database = m_databaseName;
    // The name goes through FieldByName first, so that the case-sensitive indexOf looks for the
    // column's own spelling. A column the table lacks gives -1, which callers must test before
    // using the position.
    auto at = [&](const QString &name) { return t.HasField(name) ? int(t.FieldNames().indexOf(t.FieldByName(name).FieldName())) : -1; };
    pos->approval = at(QStringLiteral("Approval"));
    pos->userName = at(QStringLiteral("UserName"));
    pos->modifiedOn = at(QStringLiteral("ModifiedOn"));
    pos->parentRow = at(QStringLiteral("parentrow"));
    pos->siteNo = at(QStringLiteral("SiteNo"));
    pos->laTemplateId = at(QStringLiteral("LATemplateId"));
    pos->cancel = at(QStringLiteral("cancel"));
    pos->rowNumber = at(CurrentTable + QStringLiteral("row"));
    pos->id = at(CurrentTable + QStringLiteral("id"));
    pos->mainId = at(MainTable + QStringLiteral("ID"));
    // The mark is kept on the main table alone; a column of that name in another table is left out
    // here and so is not set by AppendRecord.
    pos->mark = SameName(CurrentTable, MainTable) ? at(MarkColumn()) : -1;
    return *pos;
}

// During a save the catalogue is asked once per schema and table. The answers are dropped when the
// save ends, so a table altered between two saves is seen with its new columns.
QList<SchemaCatalogue::Column> TStoreData::TableColumns(const QString &table, const QString &schema)
{
    if (!m_saving)
        return SchemaCatalogue::Columns(m_databaseName, table, schema);
    const QString key = schema.toUpper() + u'.' + table.toUpper();
    auto it = m_savedTableColumns.constFind(key);
    if (it == m_savedTableColumns.constEnd())
        it = m_savedTableColumns.insert(key, SchemaCatalogue::Columns(m_databaseName, table, schema));
    return *it;
}

// The name checks and guards come before the first write, so a refusal leaves the tables as they
// were. No transaction is begun or committed here: that belongs to the caller, who calls
// AcceptChanges once the commit has succeeded.
void TStoreData::Save()
{
    // Every date and time the save writes is of one moment.
    const Clock::Run oneReading;
    Trace(QStringLiteral("#savelevel#"));
    Trace(QStringLiteral("# 1#Writing to tables ") + TransId);
    CheckNames();
    if (CheckGuards) {
        // With StoredApproval 3 and ApprovalLevel 2 the change is refused, unless ApprovalStatus
        // is "e" in either case. WriteStandardColumns stores that status as "W" when the document
        // has approvals.
        if (StoredApproval > ApprovalLevel && ApprovalStatus.toLower() != QLatin1String("e"))
            Raise(QStringLiteral("EntryDoc has been approved by higher authority. Cannot change"));
        if (!SaveControlField.isEmpty()) {
            Trace(QStringLiteral("# 2#Evaluating save control ") + SaveControlField);
            const int i = IndexOfField(SaveControlField, 1);
            if (i < 0)
                Raise(QStringLiteral("Invalid control field"));
            // Only "t", in either case, lets the save through; an empty control field refuses it
            // as well.
            if (Fields[size_t(i)]->Value.compare(QLatin1String("t"), Qt::CaseInsensitive) != 0)
                Raise(QStringLiteral("Saving this document is not allowed. May be due to insufficiant details."));
        }
        // The export test costs queries, so it is made last, and only for a stored document whose
        // NoChange holds a lower-case "e".
        if (MainRecordId > 0 && NoChange.contains(u'e') && IsExported())
            Raise(QStringLiteral("Transaction has been exported. Cannot change"));
    }
    CheckAsLoaded();
    // WriteTables starts a new row whenever the table or the row number changes from one record to
    // the next, so the fields of one row must stand together. The main table's row must also come
    // before the others of a new document, because they store its id.
    SortSaveOrder();
    // The destructor ends the saving state on an error as well as on success; otherwise later
    // calls would go on using this save's times and columns. m_savedTableSlots is left filled,
    // since SlotsOf checks an entry before using it.
    struct Saving
    {
        TStoreData *store;
        explicit Saving(TStoreData *s) : store(s) { store->m_saving = true; }
        ~Saving()
        {
            store->m_saving = false;
            store->m_markInsertedId = 0;
            store->m_savedTableColumns.clear();
            store->m_lastSlots = nullptr;
            store->m_lastSlotsQuery = nullptr;
            store->m_saveNow[0].clear();
            store->m_saveNow[1].clear();
        }
    } saving(this);
    try {
        WriteTables();
    } catch (...) {
        // The caller rolls the save back: a row left appended or in edit would refuse the next save through
        // this store, and rows posted before the error are no longer in the database.
        CancelPendingRows();
        throw;
    }
}

// A tracked query may have been destroyed since it was used, in which case its QPointer is null
// and it is skipped. A row in edit or insert is cancelled before its query is closed.
void TStoreData::CancelPendingRows()
{
    for (const QPointer<TQuery> &q : std::as_const(m_usedQueries)) {
        if (!q)
            continue;
        if (q->DatasetState() == TQuery::State::Edit || q->DatasetState() == TQuery::State::Insert)
            q->Cancel();
        q->Close();
    }
    // The current table is one of the queries the save worked with, so the pointer must not be
    // used again before OpenTable has set it.
    m_table = nullptr;
}

// Walks the sorted records and posts a row when the next one begins. For records of table A in
// rows 1, 1 and 2 followed by table B in row 1, A's row 1 is posted on reaching row 2, A's row 2
// on reaching B, and B's row after the loop.
void TStoreData::WriteTables()
{
    CurrentTable.clear();
    RowIdTable.clear();
    m_rowIds.clear();
    m_rowOfId.clear();
    m_table = nullptr;
    m_firstRecordOfSave = true;
    m_markInsertedId = 0;
    // Removed rows go first, so a unique value that one of them held is free again for the rows
    // written below.
    DeleteRemovedRecords();

    bool pending = false;
    bool begun = false;
    int currentRow = 0;
    for (int i = 0; i < int(Fields.size()); ++i) {
        const TFieldRec &r = *Fields[size_t(i)];
        // Row -1 marks a removed row, already dealt with above. A field without a save table
        // belongs to no stored row.
        if (r.Row < 0 || r.SaveTable.isEmpty())
            continue;
        if (r.SaveTable != CurrentTable) {
            if (pending) {
                if (Tracing())
                    Trace(QStringLiteral("# 3#Posting record"));
                PostRecord();
            }
            CurrentTable = r.SaveTable;
            if (Tracing())
                Trace(QStringLiteral("# 2#Saving to table ") + CurrentTable);
            // OpenTable is asked again at each change of table, and m_table then serves BeginRow,
            // WriteField and PostRecord until the next change.
            m_table = OpenTable(CurrentTable, nullptr, true);
            if (!m_table)
                Raise(CurrentTable + QStringLiteral(" Component not found in DataModule"));
            BeginRow(i);
            pending = true;
            currentRow = r.Row;
            // The first row written gives SavedMainRecordId, which is one more reason why the main
            // table's row must lead the sort order.
            if (!begun) {
                SavedMainRecordId = CurrentRecordId;
                begun = true;
            }
        } else if (r.Row != currentRow) {
            // No test of pending is needed: CurrentTable equals this record's table only after
            // BeginRow has opened a row in it.
            PostRecord();
            if (StatusPanel)
                ShowStatus(QStringLiteral("Storing row no. ") + QString::number(r.Row));
            BeginRow(i);
            currentRow = r.Row;
        }
        WriteField(*Fields[size_t(i)]);
        // BeginRow registers the row under the frame of its first field only. When a field of
        // another frame shares the same table row, that frame gets its own entry here, so that
        // GetRowRecordId can answer for it later.
        if (!m_rowIds.contains({r.FrameNo, r.Row}))
            AddTableRowId(r.FrameNo, r.SaveTable);
    }
    if (pending)
        PostRecord();
    // History, mark and map come after the last post: by then MainRecordId is known for a new
    // document too, and the rows they concern are in the tables.
    WriteHistory(false);
    AdvanceMark(MainRecordId);
    // A cancelled document can still be saved, but it must not post to its masters again, since
    // its cancel has reversed them.
    if (MDMap && !IsCancelled) {
        GiveMapHooks();
        MDMap->Post(TransId, false);
    }
    Trace(QStringLiteral("#resetlevel#"));
}

// The ids hold for this one save. WriteField puts the first two in place of the texts
// "primaryrecordid" and "sourcerecordid", and AppendRecord stores the source and template ids in
// tables that have an LATemplateId column.
void TStoreData::SaveWithSourceIds(double primaryRecordId, double sourceRecordId, double templateId)
{
    PrimaryRecordId = primaryRecordId;
    SourceRecordId = sourceRecordId;
    LATemplateId = templateId;
    struct Reset
    {
        // The ids return to 0 even if Save throws, so the next document cannot inherit them.
        // ParentRecordId is cleared as well, although it is not set by this method.
        TStoreData *s;
        ~Reset() { s->PrimaryRecordId = s->SourceRecordId = s->LATemplateId = s->ParentRecordId = 0; }
    } reset{this};
    Save();
}

void TStoreData::DeleteRemovedRecords()
{
    // A removed row still has one record for each of its fields, so table and record id together
    // are remembered and a row with five fields is deleted once. RecordId 0 means the row was
    // never stored and there is nothing to delete.
    QSet<QPair<QString, qint64>> done;
    for (const auto &r : Fields) {
        if (r->Row != -1 || r->SaveTable.isEmpty() || r->RecordId == 0)
            continue;
        const QPair<QString, qint64> key{r->SaveTable, qint64(std::llround(r->RecordId))};
        if (done.contains(key))
            continue;
        done.insert(key);
        m_table = OpenTable(r->SaveTable, nullptr, true);
        CurrentTable = r->SaveTable;
        Trace(QStringLiteral("# 2#Deleting from ") + r->SaveTable + QStringLiteral(", Record ") + IdText(r->RecordId)
              + QStringLiteral(", Frame No ") + QString::number(r->FrameNo) + QStringLiteral(", Row No ")
              + QString::number(r->DeletedRow));
        DeleteRecord(r->RecordId);
    }
    // With no current table, the first record WriteTables meets opens its table afresh, even if it
    // is the one just deleted from.
    CurrentTable.clear();
}

// The first matching case decides the value: a placeholder text, then a key, the row-number
// column, a number, a date, and last plain text. A new sequence number is put into the record
// beforehand, so it passes through the same cases as a typed value.
void TStoreData::WriteField(const TFieldRec &r)
{
    TQuery &t = *m_table;
    // A new record of an autogenerate field takes the next number, unless the user typed one to keep.
    if (r.RecordId <= 0 && IsSequenceField(r.FieldName) && !IsKeptSequenceField(r.FieldName))
        const_cast<TFieldRec &>(r).Value = GetNextSequenceNo(r.FieldName, false);
    // Left unset, this writes NULL to the column.
    QVariant v;
    static constexpr QLatin1StringView primary("primaryrecordid"), source("sourcerecordid"), parent("parentrecordid");
    if (r.Value == primary || r.Value == source || r.Value == parent) {
        const double id = r.Value == primary ? PrimaryRecordId : r.Value == source ? SourceRecordId : ParentRecordId;
        v = qint64(std::llround(id));
        // The primary and source ids are put back into the record, so it shows the stored id after
        // the save. For a parent id the record keeps its placeholder text.
        if (r.Value != parent) {
            TFieldRec &w = const_cast<TFieldRec &>(r);
            if (w.IsKey)
                w.IdValue = id;
            else
                w.Value = IdText(id);
        }
    } else if (r.IsKey) {
        // A key that was NULL when loaded and is still 0 stays NULL; a key of 0 that was not NULL
        // is written as 0.
        if (!(r.StoredNull && r.IdValue == 0))
            v = r.IdValue;
    } else if (IsRowColumn(r.FieldName, r.SaveTable)) {
        v = r.Row;
    } else if (r.FieldType == u'n') {
        // Blank stays NULL only where the column held NULL before. Otherwise blank is stored as 0
        // and "1,250.5" as 1250.5, while a text that is no number raises and ends the save.
        if (!(r.StoredNull && QStringView(r.Value).trimmed().isEmpty()))
            v = StoredNumber(r.Value);
    } else if (r.FieldType == u'd') {
        // An empty date gives a null value and so clears the column; a text that is no date raises
        // with the field's name.
        v = StoredDate(r.Value, r.FieldName);
    } else {
        v = r.Value;
    }
    if (Tracing())
        Trace(QStringLiteral("# 4#") + r.FieldName + QStringLiteral(" = ") + v.toString());
    t.FieldByName(r.FieldName).SetValue(v);
}

// Opens the row for the record at index, either by editing the stored one or by appending, and
// settles CurrentRecordId. The field values follow through WriteField, and nothing reaches the
// database before PostRecord.
void TStoreData::BeginRow(int index)
{
    const TFieldRec &r = *Fields[size_t(index)];
    TQuery &t = *m_table;
    const QString idColumn = CurrentTable + QStringLiteral("id");
    const bool isMain = SameName(CurrentTable, MainTable);
    if (r.RecordId != 0) {
        if (Tracing())
            Trace(QStringLiteral("# 3#Modifying Record ") + IdText(r.RecordId) + QStringLiteral("To store data from Frame ")
                  + QString::number(r.FrameNo) + QStringLiteral(", Row ") + QString::number(r.Row)
                  + QStringLiteral(" Parent Row ") + QString::number(r.ParentRow));
        CurrentRecordId = r.RecordId;
        // If the stored row can no longer be found it is appended under the same id, because
        // CurrentRecordId is already set and AppendRecord draws a new id only when it is 0.
        if (t.LocateKey(idColumn, qint64(std::llround(r.RecordId)))) {
            t.Edit();
            // An edited first row gets its approval level here; an appended one gets it in
            // AppendRecord.
            if (m_firstRecordOfSave && t.HasField(QStringLiteral("Approval")))
                t.FieldByName(QStringLiteral("Approval")).SetValue(ApprovalLevel);
        } else {
            AppendRecord();
        }
        if (isMain)
            IsNewDocument = false;
    } else {
        // A new row may bring its id in a field named after the table's id column: a text of
        // "1,024" there gives 1024. Without such a field, or with an empty one, the id is 0 and
        // AppendRecord generates one.
        const int i = IndexOfFieldInTable(idColumn, r.SaveTable, r.Row);
        CurrentRecordId = i >= 0 ? NumberOf(Fields[size_t(i)]->Value) : 0;
        if (Tracing())
            Trace(QStringLiteral("# 3#Adding new record to store data from Frame ") + QString::number(r.FrameNo)
                  + QStringLiteral(", Row ") + QString::number(r.Row) + QStringLiteral(" Parent Row ")
                  + QString::number(r.ParentRow));
        AppendRecord();
        if (isMain)
            IsNewDocument = true;
    }
    // This must be set before a row of another table is appended, since AppendRecord writes
    // MainRecordId into each of those rows as their link to the document.
    if (isMain)
        MainRecordId = LoadedRecordId = CurrentRecordId;
    // Rows of sub frames look up their parent's id by frame and row, so a parent has to be
    // registered here before its children are begun.
    AddRowId(r.FrameNo, r.Row, CurrentRecordId, CurrentTable);
    WriteStandardColumns(index);
    // Cleared last, because AppendRecord and WriteStandardColumns both test it for this row.
    m_firstRecordOfSave = false;
}

// Columns found by position are optional and skipped where the table lacks them. WriteField runs
// after this method, so a field record for one of these columns has the last word.
void TStoreData::WriteStandardColumns(int index)
{
    const TFieldRec &r = *Fields[size_t(index)];
    TQuery &t = *m_table;
    // These two columns are taken by name, not by optional position, so a document with approvals
    // needs them in the table of its first row.
    if (m_firstRecordOfSave && HasApprovals) {
        QString status = ApprovalStatus;
        if (status.compare(QLatin1String("e"), Qt::CaseInsensitive) == 0)
            status = QStringLiteral("W");
        t.FieldByName(QStringLiteral("ApprovalStatus")).SetValue(status);
        t.FieldByName(QStringLiteral("MaxApproved")).SetValue(ApprovalLevel);
    }
    const TableSlots &pos = SlotsOf(t);
    if (pos.userName >= 0)
        t.Fields(pos.userName).SetValue(UserName);
    if (pos.modifiedOn >= 0)
        t.Fields(pos.modifiedOn).SetValue(NowText(true));
    // SubFrames and ParentFrames run in parallel. With SubFrames "3", "4" and ParentFrames "1",
    // "2", a row of frame 4 whose ParentRow is 2 belongs to row 2 of frame 2.
    const int sub = r.ParentRow != 0 ? int(SubFrames.indexOf(QString::number(r.FrameNo))) : -1;
    if (sub >= 0) {
        // A parent id carried by the row's own field is used first. Only when that gives 0 is the
        // parent's registered row asked, and without an id from either the save stops, so no child
        // is stored without its parent.
        const int own = IndexOfFieldInTable(QStringLiteral("parentrecordid"), r.SaveTable, r.Row);
        double parentId = own >= 0 && !Fields[size_t(own)]->Value.isEmpty() ? NumberOf(Fields[size_t(own)]->Value) : 0;
        if (parentId == 0) {
            parentId = GetRowRecordId(ParentFrames.value(sub).toInt(), r.ParentRow);
            if (parentId == 0)
                Raise(QStringLiteral("ParentRecordId improper"));
        }
        t.FieldByName(QStringLiteral("ParentRecordid")).SetValue(qint64(std::llround(parentId)));
    }
    if (pos.parentRow >= 0)
        t.Fields(pos.parentRow).SetValue(r.ParentRow);
    // The row number keeps a grid's lines in their order; the load reads them by it.
    if (pos.rowNumber >= 0)
        t.Fields(pos.rowNumber).SetValue(r.Row);
    if (pos.siteNo >= 0) {
        if (Tracing())
            Trace(QStringLiteral("# 4#SiteNo ") + QString::number(SiteNo));
        t.Fields(pos.siteNo).SetValue(SiteNo);
    }
}

void TStoreData::AppendRecord()
{
    TQuery &t = *m_table;
    // The rows of the table are not needed for an append, but it must be open, as Append works on
    // an active query.
    if (!t.Active())
        t.Open();
    t.Append();
    TableSlots &pos = SlotsOf(t);
    // The numeric columns are collected once for each slot set and then used for every further row
    // appended with it.
    if (!pos.numericKnown) {
        for (const SchemaCatalogue::Column &c : TableColumns(CurrentTable, CurrentSchema()))
            if (SchemaCatalogue::IsNumericType(c.type) && t.HasField(c.name))
                pos.numeric << int(t.FieldNames().indexOf(t.FieldByName(c.name).FieldName()));
        pos.numericKnown = true;
    }
    // Numeric columns without a field in the document store 0 instead of NULL. The zeros go in
    // first, because the ids, the approval level and the field values written afterwards must
    // replace them.
    for (const int c : std::as_const(pos.numeric))
        t.Fields(c).SetValue(0);
    // The document's main row written new counts its first write in its insert, as the update after the
    // writes would.
    const bool markInserted = pos.mark >= 0 && m_firstRecordOfSave;
    if (markInserted)
        t.Fields(pos.mark).SetValue(1);
    // An id settled by BeginRow is kept, be it from the document's own id field or from a stored
    // row that was not found.
    if (CurrentRecordId == 0)
        CurrentRecordId = double(GenerateRecordId(CurrentTable, 0));
    // Keeps the id of the row whose insert already carries its first count. It lasts for this
    // save: WriteTables clears it at the start and Saving at the end.
    if (markInserted)
        m_markInsertedId = CurrentRecordId;
    if (Tracing())
        Trace(QStringLiteral("# 4#RecordId = ") + IdText(CurrentRecordId));
    // A missing column is named by FieldByName's error.
    (pos.id >= 0 ? t.Fields(pos.id) : t.FieldByName(CurrentTable + QStringLiteral("id")))
        .SetValue(qint64(std::llround(CurrentRecordId)));
    if (m_firstRecordOfSave && pos.approval >= 0)
        t.Fields(pos.approval).SetValue(ApprovalLevel);
    // The main table carries no link to itself. Every other table must have the column named after
    // the main table, and FieldByName raises if it is missing.
    if (!SameName(CurrentTable, MainTable))
        (pos.mainId >= 0 ? t.Fields(pos.mainId) : t.FieldByName(MainTable + QStringLiteral("ID")))
            .SetValue(qint64(std::llround(MainRecordId)));
    // A table with LATemplateId is expected to have T1SourceId too, which is why that one is taken
    // by name without a test.
    if (pos.laTemplateId >= 0) {
        Trace(QStringLiteral("# 4#LATemplateId ") + IdText(LATemplateId));
        Trace(QStringLiteral("# 4#T1SourceId ") + IdText(SourceRecordId));
        t.Fields(pos.laTemplateId).SetValue(qint64(std::llround(LATemplateId)));
        t.FieldByName(QStringLiteral("T1SourceId")).SetValue(qint64(std::llround(SourceRecordId)));
    }
    if (pos.cancel >= 0)
        t.Fields(pos.cancel).SetValue(QStringLiteral("F"));
}

QString TStoreData::CurrentSchema() const
{
    // The prefix may be held with its trailing dot, as in "abc."; the schema is looked up under
    // "abc". An empty prefix gives an empty schema.
    QString prefix = TablePrefix.trimmed();
    if (prefix.endsWith(u'.'))
        prefix.chop(1);
    return prefix.isEmpty() ? QString() : CompanySchema(prefix);
}

void TStoreData::PostRecord()
{
    // The first attempt posts the edit buffer as it stands. After a lock WithRetries has closed
    // and reopened the table, so a retry must find the row by its id, or append it again, and
    // refill every column from the copy.
    TQuery &t = *m_table;
    const QString name = t.objectName();
    const QString idColumn = name + QStringLiteral("id");
    // Read before the first attempt, because closing the table loses the row it comes from.
    const QVariant id = t.FieldByName(idColumn).Value();
    // The record's values for a retry, copied when an attempt fails (a failed attempt leaves them in the edit
    // buffer; the retry closes the table).
    QVariantList values;
    auto attempt = [&](int n) {
        if (n > 1) {
            if (t.Locate(idColumn, id))
                t.Edit();
            else
                t.Append();
            // The copy is by position, in the column order of the same query, so both loops over
            // FieldCount must stay alike.
            for (int c = 0; c < t.FieldCount(); ++c)
                t.Fields(c).SetValue(values.value(c));
        }
        try {
            // Runs on each attempt, directly before the post, because another workstation may have
            // taken the number during the pause.
            EnsureUniqueNumbers();
            if (StoreLimits().FailNextPosts > 0) {
                // A count above 0 makes that many posts fail as if the table were locked, before
                // the database is asked.
                --StoreLimits().FailNextPosts;
                throw EDatabaseBusy(QStringLiteral("database table is locked: ") + name);
            }
            // The table's rows as selected: a column whose value is the one stored stays out of the update.
            t.PostChanged();
        } catch (...) {
            const bool editing = t.DatasetState() == TQuery::State::Edit || t.DatasetState() == TQuery::State::Insert;
            // One copy, taken at the first failure, serves every later retry.
            if (n == 1 && editing)
                for (int c = 0; c < t.FieldCount(); ++c)
                    values << t.Fields(c).Value();
            throw;
        }
    };
    WithRetries(attempt);
}

// With Attempts 3 there are three tries, each followed by a pause if the table is busy, and then a
// fourth whose error goes to the caller. The table is closed and opened again between tries, so an
// attempt must find its row itself each time.
void TStoreData::WithRetries(const std::function<void(int)> &attempt)
{
    TQuery &t = *m_table;
    const TStoreLimits limits = StoreLimits();
    for (int n = 1; n <= limits.Attempts; ++n) {
        try {
            attempt(n);
            return;
        } catch (const EDatabaseBusy &) {
            // Only another workstation's lock goes away by waiting; any other failure is final at once.
            t.Close();
            ShowStatus(QStringLiteral("Getting lock for ") + t.objectName() + u' ' + QString::number(n));
            QThread::msleep(ulong(limits.PauseMs));
            t.Open();
        }
    }
    attempt(limits.Attempts + 1);
}

void TStoreData::DeleteRecord(double recordId)
{
    TQuery &t = *m_table;
    const QString name = t.objectName();
    const QString idColumn = name + QStringLiteral("id");
    const qint64 id = qint64(std::llround(recordId));
    WithRetries([&](int) {
        if (StoreLimits().FailNextDeletes > 0) {
            --StoreLimits().FailNextDeletes;
            throw EDatabaseBusy(QStringLiteral("database table is locked: ") + name);
        }
        // The id is compared again after Locate, so that a row other than the one asked for is
        // never deleted. A row that is already gone is no error.
        if (t.Locate(idColumn, id) && qint64(std::llround(t.FieldByName(idColumn).AsFloat())) == id)
            t.Delete();
    });
}

// ---------------------------------------------------------------------------------------------------------------
// Numbering sequences

QString TStoreData::SequenceText(const QString &prefix, const QString &lastNo)
{
    // Zeros fill up to six digits; a longer number is used as it is, never cut.
    return prefix + QStringLiteral("000000").left(std::max<qsizetype>(0, 6 - lastNo.size())) + lastNo;
}

int TStoreData::SequenceIndex(const QString &field) const
{
    // The position serves SequenceFields, SequenceTransTypes and SequencePrefixes alike, so the
    // three lists must grow and change together. -1 means the field has no sequence.
    for (int i = 0; i < SequenceFields.size(); ++i)
        if (SameName(SequenceFields[i], field))
            return i;
    return -1;
}

bool TStoreData::IsKeptSequenceField(const QString &field) const
{
    return KeptSequenceFields.contains(field, Qt::CaseInsensitive);
}

// Makes WriteField keep the typed value of this field on a new record instead of drawing a number.
// The name is stored as the sequence spells it, once, and holds until AcceptChanges clears the
// list.
void TStoreData::KeepSequenceValue(const QString &field)
{
    const int e = SequenceIndex(field);
    if (e >= 0 && !IsKeptSequenceField(field))
        KeptSequenceFields << SequenceFields[e];
}

void TStoreData::LoadSequenceFields()
{
    TQuery *q = WorkQuery(QStringLiteral("sd_sequencefields"));
    q->SetSQL(QStringLiteral("Select PREFIX from ") + TableText(QStringLiteral("SEQUENCE"))
              + QStringLiteral(" where TRANSTYPE = :t and FIELDNAME = :f and ACTIVESEQUENCE = 'T'"));
    for (const TFieldDef &d : AllDefinitions) {
        // The index test skips a field defined more than once, and also makes a second call add
        // nothing twice.
        if (d.ModeOfEntry.trimmed().toLower() != QLatin1String("autogenerate") || SequenceIndex(d.Name) >= 0)
            continue;
        q->ParamByName(QStringLiteral("t")).SetAsString(TransId);
        q->ParamByName(QStringLiteral("f")).SetAsString(d.Name);
        q->Open();
        SequenceFields << d.Name;
        SequenceTransTypes << TransId;
        // A field without an active row is still listed, with an empty prefix. GetNextSequenceNo
        // then looks for whichever row is active at that moment, while a prefix found here ties it
        // to that prefix.
        SequencePrefixes << (q->Eof() ? QString() : q->Fields(0).AsString());
        q->Close();
    }
}

void TStoreData::UpdateSequenceRow(const std::function<bool()> &attempt)
{
    // An attempt that returns false is repeated at once, one that meets a lock after a pause, and
    // both use up the same count. When the count runs out, the error is one that PostRecord does
    // not retry.
    const TStoreLimits limits = StoreLimits();
    for (int n = 1; n <= limits.Attempts; ++n) {
        try {
            if (attempt())
                return;
            continue; // the row changed between the read and the update: read it again
        } catch (const EDatabaseBusy &) {
        }
        ShowStatus(QStringLiteral("Getting lock for Sequence table : ") + QString::number(n));
        QThread::msleep(ulong(limits.PauseMs));
    }
    throw ENumberingError(QStringLiteral("Sequence table is locked. Please retry"));
}

// LASTNO holds the number to be given out next. With LASTNO 41 a peek shows 41 and changes
// nothing; a real call returns 41 and leaves 42 in the row. A field without a sequence, or a
// sequence without a row, gives an empty text.
QString TStoreData::GetNextSequenceNo(const QString &field, bool peek)
{
    const int e = SequenceIndex(field);
    if (e < 0)
        return {};
    QString prefix = TablePrefix.trimmed();
    prefix.remove(u'.');
    TQuery *q = WorkQuery(TransId + prefix + QStringLiteral("Sequence"));
    const QString chosen = SequencePrefixes.value(e);
    // A chosen prefix picks its row whether or not it is marked active; the active flag decides
    // only when no prefix is chosen.
    const QString sql = QStringLiteral("Select Sequenceid, PREFIX, LASTNO FROM ") + TableText(QStringLiteral("SEQUENCE"))
                        + QStringLiteral(" WHERE TRANSTYPE = :t and FIELDNAME = :f ")
                        + (chosen.isEmpty() ? QStringLiteral("and ACTIVESEQUENCE = 'T'") : QStringLiteral("and PREFIX = :p"));
    auto read = [&] {
        if (q->SQL() != sql)
            q->SetSQL(sql);
        q->Close();
        q->ParamByName(QStringLiteral("t")).SetAsString(SequenceTransTypes.value(e));
        q->ParamByName(QStringLiteral("f")).SetAsString(SequenceFields[e]);
        if (!chosen.isEmpty())
            q->ParamByName(QStringLiteral("p")).SetAsString(chosen);
        q->Open();
        return !q->Eof();
    };
    auto lastNo = [&] { return qint64(std::llround(q->FieldByName(QStringLiteral("LASTNO")).AsFloat())); };
    const QString &transType = SequenceTransTypes.value(e), &fieldName = SequenceFields[e];
    if (peek) {
        // Cleared before the read, so a peek that finds no row or fails leaves no older one
        // behind.
        m_peek.valid = false;
        QString number;
        if (read()) {
            const QString rowPrefix = q->FieldByName(QStringLiteral("PREFIX")).AsString();
            const qint64 seen = lastNo();
            number = SequenceText(rowPrefix, QString::number(seen));
            // The row just seen is kept with the query and keys it came from, so that the next
            // real call for the same sequence can go straight to its update.
            m_peek = {true, sql, transType, fieldName, chosen, rowPrefix, q->FieldByName(QStringLiteral("Sequenceid")).Value(), seen};
        }
        q->Close();
        return number;
    }
    // The number handed out is the one whose LASTNO this update advanced: a row another workstation advanced
    // (or gave another prefix, or took out of use) after the read changes nothing here and is read again. No
    // row, no number.
    TQuery *u = WorkQuery(QStringLiteral("sd_sequenceupdate"));
    // A plain comparison never matches NULL, so coalesce lets a row with no LASTNO match a seen
    // value of 0, and a row without a prefix match an empty one.
    const QString update = QStringLiteral("Update ") + TableText(QStringLiteral("SEQUENCE"))
                           + QStringLiteral(" set LASTNO = :next where Sequenceid = :id and coalesce(LASTNO, 0) = :seen "
                                            "and TRANSTYPE = :t and FIELDNAME = :f and coalesce(PREFIX, '') = coalesce(:rp, '') ")
                           + (chosen.isEmpty() ? QStringLiteral("and ACTIVESEQUENCE = 'T'") : QStringLiteral("and PREFIX = :p"));
    if (u->SQL() != update)
        u->SetSQL(update);
    QString number;
    bool first = true;
    UpdateSequenceRow([&] {
        // The first attempt takes the row the peek read, if it read this sequence's.
        const bool peeked = std::exchange(first, false) && m_peek.valid && m_peek.sql == sql && m_peek.transType == transType
                            && m_peek.field == fieldName && m_peek.chosen == chosen;
        // A peek is good for one attempt. If its update changes no row, the next attempt has to
        // read the row again or it would fail the same way each time.
        m_peek.valid = false;
        qint64 seen = 0;
        QVariant id;
        QString rowPrefix;
        if (peeked) {
            seen = m_peek.lastNo;
            id = m_peek.id;
            rowPrefix = m_peek.prefix;
        } else {
            // No row ends the loop as a success with an empty number, because trying again would
            // not produce one.
            if (!read()) {
                q->Close();
                number.clear();
                return true;
            }
            seen = lastNo();
            id = q->FieldByName(QStringLiteral("Sequenceid")).Value();
            rowPrefix = q->FieldByName(QStringLiteral("PREFIX")).AsString();
            q->Close();
        }
        // This hook runs between the read and the update, the gap in which another workstation
        // could change the row.
        if (StoreLimits().BeforeSequenceUpdate)
            StoreLimits().BeforeSequenceUpdate();
        if (StoreLimits().FailNextSequenceUpdates > 0) {
            --StoreLimits().FailNextSequenceUpdates;
            throw EDatabaseBusy(QStringLiteral("database table is locked: SEQUENCE"));
        }
        u->ParamByName(QStringLiteral("next")).SetAsInteger(seen + 1);
        u->ParamByName(QStringLiteral("id")).SetValue(id);
        u->ParamByName(QStringLiteral("seen")).SetAsInteger(seen);
        u->ParamByName(QStringLiteral("t")).SetAsString(transType);
        u->ParamByName(QStringLiteral("f")).SetAsString(fieldName);
        u->ParamByName(QStringLiteral("rp")).SetAsString(rowPrefix);
        if (!chosen.isEmpty())
            u->ParamByName(QStringLiteral("p")).SetAsString(chosen);
        u->ExecSQL();
        // No row changed means that what was read is out of date, so the number must not be given
        // out.
        if (u->RowsAffected() == 0)
            return false;
        // The number returned is the one seen, not the one just stored: prefix "INV" and 41 give
        // "INV000041", while the row now holds 42.
        number = SequenceText(rowPrefix, QString::number(seen));
        return true;
    });
    return number;
}

void TStoreData::SetActiveSequence(const QString &transType, const QString &field, const QString &prefix)
{
    const int e = field.isEmpty() ? -1 : SequenceIndex(field);
    if (e < 0)
        return;
    // The store's own choice changes first, so later calls of GetNextSequenceNo use this prefix
    // even if no row matches below.
    SequencePrefixes[e] = prefix;
    if (!transType.isEmpty())
        SequenceTransTypes[e] = transType;
    // The row in use becomes "F", the chosen one "T"; with an empty transtype no row matches.
    TQuery *q = WorkQuery(QStringLiteral("sd_sequenceactive"));
    TQuery *u = WorkQuery(QStringLiteral("sd_sequenceupdate"));
    auto mark = [&](const QString &condition, const QString &flag) {
        q->SetSQL(QStringLiteral("Select Sequenceid from ") + TableText(QStringLiteral("SEQUENCE"))
                  + QStringLiteral(" where TRANSTYPE = :t and FIELDNAME = :f and ") + condition);
        q->ParamByName(QStringLiteral("t")).SetAsString(transType);
        q->ParamByName(QStringLiteral("f")).SetAsString(SequenceFields[e]);
        if (condition.contains(QLatin1String(":p")))
            q->ParamByName(QStringLiteral("p")).SetAsString(prefix);
        q->Open();
        const QVariant id = q->Eof() ? QVariant() : q->Fields(0).Value();
        q->Close();
        // Without a matching row this step is skipped, and the other one still runs.
        if (!id.isValid())
            return;
        u->SetSQL(QStringLiteral("Update ") + TableText(QStringLiteral("SEQUENCE"))
                  + QStringLiteral(" set ACTIVESEQUENCE = :a where Sequenceid = :id"));
        UpdateSequenceRow([&] {
            if (StoreLimits().FailNextSequenceUpdates > 0) {
                --StoreLimits().FailNextSequenceUpdates;
                throw EDatabaseBusy(QStringLiteral("database table is locked: SEQUENCE"));
            }
            u->ParamByName(QStringLiteral("a")).SetAsString(flag);
            u->ParamByName(QStringLiteral("id")).SetValue(id);
            u->ExecSQL();
            return true;
        });
    };
    // The active row is switched off first. In the other order the search for an active row could
    // find the newly chosen one and switch it off again. If the chosen row is already the active
    // one, it goes to "F" and back to "T".
    mark(QStringLiteral("ACTIVESEQUENCE = 'T'"), QStringLiteral("F"));
    mark(QStringLiteral("PREFIX = :p"), QStringLiteral("T"));
}

void TStoreData::EnsureUniqueNumbers()
{
    // Only a new document draws numbers. Delete and Cancel clear IsNewDocument, so the posts of a
    // cancel pass through here without a check.
    if (!IsNewDocument || SequenceFields.isEmpty())
        return;
    TQuery &t = *m_table;
    const QString table = t.objectName();
    // Most tables of a document hold none of its numbers.
    if (std::none_of(SequenceFields.cbegin(), SequenceFields.cend(),
                     [&](const QString &field) { return IndexOfFieldInTable(field, table, 1) >= 0; }))
        return;
    // The row's own id keeps it out of the search, so it is not taken for a duplicate of itself.
    const QVariant id = t.FieldByName(table + QStringLiteral("id")).Value();
    TQuery *q = WorkQuery(QStringLiteral("sd_uniquenumber"));
    bool changed = true;
    for (int pass = 1; changed; ++pass) {
        // Passes repeat until one of them changes nothing, since a newly drawn number may be taken
        // as well. Up to 49 passes run, and a fiftieth raises instead of searching on.
        if (pass >= 50)
            throw ENumberingError(QStringLiteral("Unable to get unique number. Please Save again"));
        changed = false;
        for (const QString &field : std::as_const(SequenceFields)) {
            const int i = IndexOfFieldInTable(field, table, 1);
            if (i < 0)
                continue;
            TFieldRec &r = *Fields[size_t(i)];
            // The record's number goes into the posted row again (a retried post starts from its copy).
            t.FieldByName(r.FieldName).SetValue(r.Value);
            // An empty number (no sequence row) is no number to keep unique.
            if (r.Value.isEmpty())
                continue;
            q->SetSQL(QStringLiteral("select ") + SqlDialect::quoteIdent(r.FieldName) + QStringLiteral(" from ")
                      + TableText(table) + QStringLiteral(" where ") + SqlDialect::quoteIdent(r.FieldName)
                      + QStringLiteral(" = :v and ") + SqlDialect::quoteIdent(table + QStringLiteral("id"))
                      + QStringLiteral(" <> :t"));
            q->ParamByName(QStringLiteral("v")).SetAsString(r.Value);
            q->ParamByName(QStringLiteral("t")).SetValue(id);
            q->Open();
            const bool taken = !q->Eof();
            q->Close();
            if (!taken)
                continue;
            Trace(QStringLiteral("# 3#Changed value of ") + r.FieldName);
            // The new number goes into the record as well as the row, so that the document shows
            // what was stored and a retried post starts from it.
            r.Value = GetNextSequenceNo(r.FieldName, false);
            t.FieldByName(r.FieldName).SetValue(r.Value);
            Trace(QStringLiteral("# 3#to ") + r.Value);
            changed = true;
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Delete and cancel

void TStoreData::RemoveRecordsOfTables(bool cancel)
{
    // The definitions are walked backwards, so tables defined later are emptied before the main
    // ones they hang on. Several fields share a table, hence the list of tables already visited.
    QStringList visited;
    for (auto d = AllDefinitions.rbegin(); d != AllDefinitions.rend(); ++d) {
        const QString table = d->SaveTableName.toUpper();
        if (table.isEmpty() || visited.contains(table, Qt::CaseInsensitive))
            continue;
        visited << table;
        CurrentTable = table;
        m_table = OpenTable(table, nullptr, true);
        const QString idColumn = table + QStringLiteral("id");
        // The ids are collected before anything is changed, because a delete or a post moves the
        // cursor and may reopen the table in the middle of the walk.
        QList<double> ids;
        for (m_table->First(); !m_table->Eof(); m_table->Next()) {
            const double id = m_table->FieldByName(idColumn).AsFloat();
            if (RecordInDocument(table, id))
                ids << id;
        }
        // A table without a cancel column keeps its rows as they are; they are neither marked nor
        // deleted.
        if (cancel && !m_table->HasField(QStringLiteral("cancel")))
            continue;
        for (const double id : std::as_const(ids)) {
            if (!cancel) {
                Trace(QStringLiteral("# 2#Deleting from table ") + table + QStringLiteral(" record ") + IdText(id));
                DeleteRecord(id);
                continue;
            }
            Trace(QStringLiteral("# 2#Cancelling in ") + table + QStringLiteral(" record ") + IdText(id));
            // Each row is located afresh, since posting the previous one may have closed and
            // reopened the table. A row that has gone in the meantime is skipped.
            if (!m_table->Locate(idColumn, qint64(std::llround(id))))
                continue;
            m_table->Edit();
            m_table->FieldByName(QStringLiteral("cancel")).SetValue(QStringLiteral("T"));
            if (m_table->HasField(QStringLiteral("ModifiedOn")))
                m_table->FieldByName(QStringLiteral("ModifiedOn")).SetValue(NowText(false));
            // The post goes through the same retries as a save.
            PostRecord();
        }
    }
    CurrentTable.clear();
}

// The argument is not used: the document deleted is the one this store holds under MainRecordId.
void TStoreData::Delete(double)
{
    IsNewDocument = false;
    Trace(QStringLiteral("#savelevel#"));
    Trace(QStringLiteral("# 1#Deleting transaction ") + TransId + QStringLiteral(" Record ") + IdText(MainRecordId));
    CheckNames();
    // RemoveRecordsOfTables takes its tables from the definitions, not from the field records, so
    // their names need a check of their own beyond CheckNames.
    for (const TFieldDef &d : AllDefinitions)
        if (!d.SaveTableName.isEmpty())
            SqlDialect::quoteIdent(d.SaveTableName.toUpper());
    if (CheckGuards) {
        if (StoredApproval > ApprovalLevel)
            Raise(QStringLiteral("EntryDoc has been approved by higher authority. Cannot delete"));
        if (!DeleteControlField.isEmpty()) {
            Trace(QStringLiteral("# 2#Validating Delete Control ") + DeleteControlField);
            const int i = IndexOfField(DeleteControlField, 1);
            if (i < 0)
                Raise(QStringLiteral("Invalid control field"));
            const QString v = Fields[size_t(i)]->Value;
            if (v.compare(QLatin1String("f"), Qt::CaseInsensitive) == 0)
                Raise(QStringLiteral("Deleting this document is not allowed."));
            if (v.compare(QLatin1String("t"), Qt::CaseInsensitive) != 0)
                Raise(v);
        }
        // The export test reads modifiedon from the main row, so it has to come before the rows
        // are removed.
        if (NoChange.contains(u'e') && IsExported())
            Raise(QStringLiteral("Transaction has been exported. Cannot Delete/Cancel."));
    }
    CheckAsLoaded();
    RemoveRecordsOfTables(false);
    WriteHistory(true);
    // The document is gone: nothing stored is held any more.
    m_markPending = true;
    // These values wait until AcceptChanges takes them over after the commit, so a rollback leaves
    // the mark of the document that still exists.
    m_pendingMarkRecordId = 0;
    m_pendingMark = 0;
    if (MDMap && !IsCancelled) {
        GiveMapHooks();
        MDMap->Post(TransId, true);
    }
    Trace(QStringLiteral("#resetlevel#"));
}

// The rows stay in their tables with cancel set to "T"; only tables that have the column are
// touched. The checks come first, as in a delete, and the map is then reversed in the same way.
void TStoreData::Cancel()
{
    Trace(QStringLiteral("#savelevel#"));
    Trace(QStringLiteral("# 1#Writing to database tables ") + TransId + QStringLiteral(" record ") + IdText(MainRecordId));
    IsNewDocument = false;
    CheckNames();
    for (const TFieldDef &d : AllDefinitions)
        if (!d.SaveTableName.isEmpty())
            SqlDialect::quoteIdent(d.SaveTableName.toUpper());
    if (CheckGuards) {
        if (!DeleteControlField.isEmpty()) {
            const int i = IndexOfField(DeleteControlField, 1);
            if (i < 0)
                Raise(QStringLiteral("Invalid control field"));
            if (Fields[size_t(i)]->Value.compare(QLatin1String("t"), Qt::CaseInsensitive) != 0)
                Raise(QStringLiteral("Cancelling this document is not allowed."));
        }
        if (NoChange.contains(u'e') && IsExported())
            Raise(QStringLiteral("Transaction has been exported. Cannot Delete/Cancel."));
    }
    CheckAsLoaded();
    RemoveRecordsOfTables(true);
    AdvanceMark(MainRecordId);
    // A document cancelled already had its masters reversed by its first cancel.
    if (MDMap && !IsCancelled) {
        GiveMapHooks();
        MDMap->Post(TransId, true);
    }
    Trace(QStringLiteral("#resetlevel#"));
}

// ---------------------------------------------------------------------------------------------------------------
// After the commit, and after a rollback

void TStoreData::AcceptChanges()
{
    // To be called only after the commit: from here on the current values count as the stored
    // ones, and what was needed to repeat or undo the save is dropped.
    KeptSequenceFields.clear();
    m_groupFields.clear();
    m_groups.clear();
    m_groupCounters.clear();
    ModifiedOnText.clear();
    if (m_markPending) {
        MarkRecordId = m_pendingMarkRecordId;
        LoadedMark = m_pendingMark;
        m_markPending = false;
    }
    if (IsNewDocument) {
        // After a new document all three ids are 0, so a caller who needs the new id must read it
        // before this call.
        MainRecordId = SavedMainRecordId = LoadedRecordId = 0;
        MarkRecordId = 0;
    }
    QStringList tables;
    // The records of deleted rows go; the others close up in one pass.
    size_t kept = 0;
    for (size_t k = 0; k < Fields.size(); ++k) {
        TFieldRec &r = *Fields[k];
        if (r.Row == -1)
            continue;
        r.OldValue = r.Value;
        r.OldIdValue = r.IdValue;
        // A field still counts as NULL only if it was NULL and is still blank, which is the very
        // case WriteField stored as NULL.
        r.StoredNull = r.StoredNull && (r.IsKey ? r.IdValue == 0 : QStringView(r.Value).trimmed().isEmpty());
        // Rows appended by the save get their ids here from the entries BeginRow made, so the next
        // save edits them instead of adding them again.
        r.RecordId = GetRowRecordId(r.FrameNo, r.Row);
        if (!r.SaveTable.isEmpty() && (tables.isEmpty() || tables.last() != r.SaveTable) && !tables.contains(r.SaveTable))
            tables << r.SaveTable;
        // Records move down over the gaps: if the second of three goes, the third takes its place.
        // The test avoids moving a record onto itself, and the resize below drops the emptied
        // tail.
        if (kept != k)
            Fields[kept] = std::move(Fields[k]);
        ++kept;
    }
    Fields.resize(kept);
    // Positions in Fields have shifted, so lookups made from the old ones must not be used any
    // more.
    Invalidate();
    if (DataModule)
        for (const QString &t : std::as_const(tables))
            if (TQuery *q = DataModule->findChild<TQuery *>(t, Qt::FindDirectChildrenOnly))
                q->Close();
}

void TStoreData::UnplaceFrameRows(int frame)
{
    // Fields without a table carry no record id of their own. They get their row's id now, while
    // Row still tells which one it is, so that PlaceUnsavedFields can match them later.
    for (auto &r : Fields)
        if (r->FrameNo == frame && r->SaveTable.isEmpty() && r->RecordId == 0 && r->Row > 0)
            r->RecordId = RecordIdOfRow(frame, r->Row);
    for (auto &r : Fields) {
        if (r->FrameNo != frame || r->Row < 0)
            continue;
        // The old row number is kept, and DeleteRemovedRecords names it in its trace. A stored
        // record left at Row -1 is deleted by the next save.
        r->DeletedRow = r->Row;
        r->Row = -1;
        if (IsSubFrame(frame) && r->ParentRow != -1) {
            r->DeletedParentRow = r->ParentRow;
            r->ParentRow = -1;
        }
    }
    Invalidate();
}

void TStoreData::PlaceUnsavedFields(int frame)
{
    for (auto &r : Fields) {
        if (r->FrameNo != frame || !r->SaveTable.isEmpty() || r->Row != -1)
            continue;
        // A field without a table follows the saved field of its frame that has the same record
        // id: if record 57 now stands in row 2, the field goes to row 2. Without such a match it
        // stays at row 0.
        r->Row = 0;
        for (const auto &saved : Fields)
            if (saved->FrameNo == frame && !saved->SaveTable.isEmpty() && saved->RecordId == r->RecordId && saved->Row >= 0) {
                r->Row = saved->Row;
                break;
            }
    }
    Invalidate();
}
