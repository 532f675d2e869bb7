// The store's document in memory: its life, the field records and their index, the rows of each frame, the
// row-id table, and the snapshot that puts a document back after a rollback. Definitions and load are in
// uStoreDataLoad.cpp, save, numbering, delete and cancel in uStoreDataSave.cpp, history rows in uStoreDataHistory.cpp.
#include "docstore/uStoreData.h"

#include "docstore/uMDMap.h"
#include "docstore/uStoreDataParts.h"
#include "platform/TQuery.h"

#include <algorithm>
#include <cmath>

using namespace StoreDataParts;

// One object serves the whole process and is handed out by reference: a changed count or pause
// applies to every store from then on, until it is set back.
TStoreLimits &StoreLimits()
{
    static TStoreLimits limits;
    return limits;
}

// ---------------------------------------------------------------------------------------------------------------
// Life

TStoreData::TStoreData() : m_ownModule(std::make_unique<QObject>())
{
    // The store keeps ownership through m_ownModule, so an owner that puts its own module into
    // DataModule neither frees nor leaks this one.
    DataModule = m_ownModule.get();
}

TStoreData::~TStoreData()
{
    // An exception that leaves a destructor ends the program, so errors from closing are dropped
    // here.
    try {
        CloseTables();
    } catch (...) {
    }
    // Tables opened on another owner's data module stay with it.
}

void TStoreData::Trace(const QString &line) const
{
    if (TraceHook)
        TraceHook(line);
}

void TStoreData::ShowStatus(const QString &text) const
{
    // Counted even when no panel is set, so StatusCount tells of a later text in either case.
    ++m_statusCount;
    if (StatusPanel)
        StatusPanel(text);
}

// Gives the query of a name on the present data module. The remembered answer turns null when the
// query is destroyed, and fails the parent test once the owner sets another DataModule; both lead
// to a new request to GetQuery.
TQuery *TStoreData::WorkQuery(const QString &name)
{
    // The query found before is taken while it is still the data module's query of that name.
    if (const QPointer<TQuery> known = m_workQueries.value(name); known && known->parent() == DataModule
        && known->objectName().compare(name, Qt::CaseInsensitive) == 0)
        return known;
    TQuery *q = TQuery::GetQuery(name, m_databaseName, DataModule);
    // A query can come back here after its remembered name was refused, so the list is checked
    // first and CloseTables meets it once.
    if (!m_usedQueries.contains(q))
        m_usedQueries.append(q);
    m_workQueries.insert(name, q);
    return q;
}

// The text test after the conversion is needed because an entry such as "03" converts to 3 but is
// not "3". InsertRow and DeleteRow compare these lists as texts, and this keeps to the same rule.
bool TStoreData::IsSubFrame(int frame) const
{
    // The frame numbers are texts of whole numbers; compared as numbers, no text is made per call.
    for (const QString &sub : SubFrames)
        if (bool ok = false; sub.toInt(&ok) == frame && ok && sub == QString::number(frame))
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------------------------
// Index of the records

void TStoreData::RebuildIndex() const
{
    // A document mostly holds the same names again: their entries are emptied and kept, not made anew, unless
    // the index holds many more keys than there are records.
    for (RowIndex *index : {&m_byNameRow, &m_byNameTableRow}) {
        if (index->isEmpty())
            continue; // a walk over an empty hash would allocate one
        // With 100 records the keys are thrown away from 265 on; below that, leftover names cost
        // less than making the entries again.
        if (index->size() > 2 * qsizetype(Fields.size()) + 64) {
            index->clear();
            // Clearing destroys the entries that m_foundSlots points to. Raising the generation
            // makes EntryOf refuse those pointers.
            ++m_indexGeneration;
            continue;
        }
        // Emptied to no rows, not zeroed: a walk or a fill later covers only the rows of this document, not
        // those of the largest one the store held (the room stays).
        for (RowSlots &rows : *index) {
            // The entries stay where they are in the hash, so pointers to them in m_foundSlots
            // remain usable and the generation is left alone.
            rows.direct.clear();
            rows.other.clear();
        }
    }
    // Both flags must be reset before the loop: IndexAppended returns at once while the index is
    // dirty, and it raises m_indexShared again when it meets a second record of a key.
    m_indexDirty = false;
    m_indexShared = false;
    for (int i = 0; i < int(Fields.size()); ++i)
        IndexAppended(i);
}

void TStoreData::IndexAppended(int position) const
{
    // A dirty index is rebuilt from the whole list at the next look-up, which takes in this record
    // too.
    if (m_indexDirty)
        return;
    const TFieldRec &r = *Fields[size_t(position)];
    // The first record of a key is the one found. The index holds positions + 1: a new entry starts at 0.
    for (int *at : {&EntryOf(m_byNameRow, r.FieldName, QString(), true)->Slot(r.Row),
                    &EntryOf(m_byNameTableRow, r.FieldName, r.SaveTable, true)->Slot(r.Row)}) {
        // If positions 4 and 9 share a key, the slot keeps 5 and the look-ups answer 4. Records of
        // the same name and row in two save tables also share a key, in the index by name alone.
        if (*at == 0)
            *at = position + 1;
        else
            m_indexShared = true;
    }
}

// Finds an entry in two steps: first among the recent answers, by the addresses of the texts, then
// in the hash, without regard to case. The pointer given is good until a key is added to that
// index or the index is cleared, so it must not be kept across such a call.
TStoreData::RowSlots *TStoreData::EntryOf(RowIndex &index, const QString &name, const QString &table, bool make) const
{
    // A load or a validation asks for the same few names row after row: their entries are found without hashing.
    const quint64 place = quint64(quintptr(name.constData())) * 0x9E3779B97F4A7C15ull
                          + quint64(quintptr(table.constData())) * 0xC2B2AE3D27D4EB4Full
                          + quint64(quintptr(&index)) * 0x165667B19E3779F9ull;
    // The top 6 bits of the product sum pick one of 64 sets; set 5, for example, is places 10 and
    // 11 of the array.
    FoundSlots *set = &m_foundSlots[size_t(place >> 58) * 2]; // two ways, the last found first
    const auto same = [&](const FoundSlots &f) {
        return f.generation == m_indexGeneration && f.index == &index && f.name.constData() == name.constData()
               && f.name.size() == name.size() && f.table.constData() == table.constData()
               && f.table.size() == table.size();
    };
    if (same(set[0]))
        return set[0].entry;
    if (same(set[1])) {
        std::swap(set[0], set[1]);
        return set[0].entry;
    }
    RowSlots *entry = nullptr;
    if (const auto it = index.find(Key{name, table}); it != index.end()) {
        entry = &*it;
    } else if (make) {
        entry = &index[Key{name, table}];
        ++m_indexGeneration; // the hash may have moved its other entries
    } else {
        return nullptr;
    }
    // The older of the two answers falls out. The generation is stored after it was raised for a
    // new key, so this answer counts as current while those found before it do not.
    set[1] = std::move(set[0]);
    set[0] = FoundSlots{name, table, &index, entry, m_indexGeneration};
    return entry;
}

// Answers a position in Fields, or -1; a null table searches by name and row alone. A hit is
// checked against the record itself, and a mismatch rebuilds the index and tries once more. An
// empty slot is believed without such a check, so code that gives a record another row, name or
// table must call Invalidate.
int TStoreData::Lookup(RowIndex &index, const QString &name, const QString *table, int row) const
{
    for (int pass = 0; pass < 2; ++pass) {
        if (m_indexDirty)
            RebuildIndex();
        const RowSlots *entry = EntryOf(index, name, table ? *table : QString(), false);
        if (!entry)
            return -1;
        const int i = entry->At(row) - 1;
        if (i < 0)
            return -1;
        // The position may lie past the end when records were taken out of the list without
        // Invalidate; that counts as a mismatch too.
        if (i < int(Fields.size())) {
            const TFieldRec &r = *Fields[size_t(i)];
            if (r.Row == row && SameName(r.FieldName, name) && (!table || SameName(r.SaveTable, *table)))
                return i;
        }
        m_indexDirty = true; // a record was changed behind the index
    }
    return -1;
}

int TStoreData::IndexOfField(const QString &name, int row) const
{
    return Lookup(m_byNameRow, name, nullptr, row);
}

int TStoreData::IndexOfFieldInTable(const QString &name, const QString &table, int row) const
{
    return Lookup(m_byNameTableRow, name, &table, row);
}

// Walks the list and gives the first record of the name in any row, including records of deleted
// rows, whose Row is -1.
int TStoreData::IndexOfFieldName(const QString &name) const
{
    for (int i = 0; i < int(Fields.size()); ++i)
        if (SameName(Fields[size_t(i)]->FieldName, name))
            return i;
    return -1;
}

int TStoreData::IndexOfFieldOfRecord(const QString &name, const QString &table, double recordId) const
{
    // Records not stored yet carry record id 0, so a search for 0 would hit the first of them and
    // mix up separate rows.
    if (recordId == 0)
        return -1;
    for (int i = 0; i < int(Fields.size()); ++i) {
        const TFieldRec &r = *Fields[size_t(i)];
        if (r.RecordId == recordId && SameName(r.FieldName, name) && SameName(r.SaveTable, table))
            return i;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------------------------
// Field records

const TFieldDef *TStoreData::Definition(const QString &name) const
{
    // The list is taken as unchanged while its address and size are the same. Both are compared,
    // since a list refilled in its old memory can differ in size alone.
    if (m_definitionIndexOf != AllDefinitions.data() || m_definitionIndexSize != AllDefinitions.size()) {
        m_definitionIndex.clear();
        // Where a name is defined twice, the first definition in the list counts.
        for (int i = 0; i < int(AllDefinitions.size()); ++i)
            if (const auto key = NoCaseKey{AllDefinitions[size_t(i)].Name}; !m_definitionIndex.contains(key))
                m_definitionIndex.insert(key, i);
        m_definitionIndexOf = AllDefinitions.data();
        m_definitionIndexSize = AllDefinitions.size();
    }
    const auto it = m_definitionIndex.constFind(NoCaseKey{name});
    if (it == m_definitionIndex.constEnd())
        return nullptr;
    const TFieldDef &d = AllDefinitions[size_t(it.value())];
    // The call to itself ends after one more round: the index is then built from the present
    // names, so what it finds passes this test.
    if (SameName(d.Name, name))
        return &d;
    // A definition renamed in place since: the list decides.
    m_definitionIndexOf = nullptr;
    return Definition(name);
}

namespace {
// Puts a value in the form its type is held in. A blank date becomes empty text, "1,234.50"
// becomes "1234.50", and an empty number becomes "0", or stays empty when StoredNull is set.
// HasValue goes off for an empty number, so its "0" can be told from one that was given.
void SetValue(TFieldRec &r, const QString &value)
{
    if (r.FieldType == u'd' && IsBlankDateText(value)) {
        r.Value.clear();
    } else if (r.FieldType != u'n') {
        r.Value = value;
    } else if (value.isEmpty()) {
        if (r.StoredNull)
            r.Value.clear();
        else
            r.Value = QStringLiteral("0");
        r.HasValue = false;
    } else {
        r.Value = value;
        if (value.contains(u',')) // removing nothing would still copy the shared text
            r.Value.remove(u',');
    }
}
} // namespace

void TStoreData::StoreField(const QString &name, QChar type, const QString &table, const QString &value,
                            const QString &oldValue, int row, double idValue, double oldIdValue, int frame,
                            double recordId, bool isKey)
{
    StoreFieldOf(Definition(name), name, type, table, value, oldValue, row, idValue, oldIdValue, frame, recordId, isKey);
}

// Updates the record of this name, save table and row, or appends one. For a record already there,
// only the value, the id value and the deletion mark change: the old values, frame, record id and
// key flag passed in are used for a new record alone.
int TStoreData::StoreFieldOf(const TFieldDef *def, const QString &name, QChar type, const QString &table,
                              const QString &value, const QString &oldValue, int row, double idValue,
                              double oldIdValue, int frame, double recordId, bool isKey)
{
    const QChar t = type.toLower();
    int i = IndexOfFieldInTable(name, table, row);
    if (i < 0) {
        auto r = std::make_unique<TFieldRec>();
        r->SaveTable = table.toUpper();
        r->FieldName = name;
        r->FieldType = t;
        r->Row = row;
        r->FrameNo = frame;
        r->RecordId = recordId;
        r->IsKey = isKey;
        r->Order = m_loadingOrder;
        // The letters set the save order in SortSaveOrder: main table 'a', then other records 'b',
        // then sub-frames 'x'. The test for an empty table keeps memory fields out of 'a' while
        // MainTable is still empty.
        r->TableKind = !table.isEmpty() && SameName(table, MainTable) ? u'a' : IsSubFrame(frame) ? u'x' : u'b';
        // An empty old number is held as "0", the same text SetValue gives an empty new number
        // when StoredNull is off.
        r->OldValue = t == u'n' && oldValue.isEmpty() ? QStringLiteral("0") : oldValue;
        r->OldIdValue = oldIdValue;
        r->ParentRow = 0;
        // Must come before SetValue below, which turns it off again for an empty number.
        r->HasValue = true;
        // A field stored in a frame other than its definition's gets column 0, as that column
        // number belongs to the other grid.
        if (def)
            r->ColNo = def->FrameNo == frame ? def->ColNo : 0;
        Fields.push_back(std::move(r));
        i = int(Fields.size()) - 1;
        IndexAppended(i);
    }
    TFieldRec &r = *Fields[size_t(i)];
    SetValue(r, value);
    r.IdValue = idValue;
    // Storing into a record cancels an earlier deletion mark on it.
    r.DeletedRow = 0;
    return i;
}

// Finds the record by its record id instead of its row, so a record whose row was moved or taken
// out is placed again at the row given.
void TStoreData::StoreFieldOfRecord(const QString &name, QChar type, const QString &table, const QString &value,
                                    const QString &oldValue, int row, double idValue, double oldIdValue, int frame,
                                    double recordId, bool isKey)
{
    const int i = IndexOfFieldOfRecord(name, table, recordId);
    if (i < 0) {
        // The id was not found in the document, so a record made here carries record id 0, not the
        // id that was looked for.
        StoreField(name, type, table, value, oldValue, row, idValue, oldIdValue, frame, 0, isKey);
        return;
    }
    TFieldRec &r = *Fields[size_t(i)];
    const bool hadValue = r.HasValue;
    SetValue(r, value);
    // SetValue turns HasValue off for an empty number; a record that had a value before keeps the
    // flag on this path.
    r.HasValue = r.HasValue || hadValue;
    r.IdValue = idValue;
    r.DeletedRow = 0;
    // The row is part of the index key, so the index is given up when it changes, and kept when
    // the record stays in place.
    if (r.Row != row) {
        r.Row = row;
        Invalidate();
    }
}

void TStoreData::StoreFieldByName(const QString &name, int row, const QString &value, const QString &oldValue,
                                  double idValue, double oldIdValue, double recordId)
{
    const TFieldDef *d = Definition(name);
    // A name without a definition is ignored without an error, whereas StoreField keeps such a
    // field in memory with an empty save table.
    if (!d)
        return;
    StoreFieldOf(d, d->Name, d->Type, d->SaveTableName, value, oldValue, row, idValue, oldIdValue, d->FrameNo, recordId,
               d->SourceKey);
}

void TStoreData::StoreField(const QString &name, QChar type, int row, const QString &value, int frame, int column,
                            int parentRow)
{
    const TFieldDef *d = Definition(name);
    const QString table = d ? d->SaveTableName : QString();
    // The count before the call tells a new record from one already there, which StoreField does
    // not report.
    const int before = int(Fields.size());
    StoreField(name, type, table, value, QString(), row, 0, 0, frame, 0, d && d->SourceKey);
    const int i = IndexOfFieldInTable(name, table, row);
    TFieldRec &r = *Fields[size_t(i)];
    if (column != 0)
        r.ColNo = column;
    // A new record takes the parent row as given, even 0. For an existing one 0 means not stated,
    // and its parent row stays.
    if (int(Fields.size()) > before || parentRow != 0)
        r.ParentRow = parentRow;
}

void TStoreData::StoreFieldByName(const QString &name, int row, const QString &value)
{
    StoreFieldByName(name, row, value, QString(), 0, 0, 0);
}

// Also leaves the field's id value in LastIdValue, or 0 when the field is missing, so a caller
// must read it before the next call. A missing field and an empty one both answer with empty text.
QString TStoreData::GetFieldValue(const QString &name, int row) const
{
    const int i = IndexOfField(name, row);
    LastIdValue = i < 0 ? 0 : Fields[size_t(i)]->IdValue;
    return i < 0 ? QString() : Fields[size_t(i)]->Value;
}

QString TStoreData::GetOldFieldValue(const QString &name, int row) const
{
    const int i = IndexOfField(name, row);
    return i < 0 ? QString() : Fields[size_t(i)]->OldValue;
}

// ---------------------------------------------------------------------------------------------------------------
// Rows

void TStoreData::AppendEmptyRow(int frame)
{
    // The new row's values are empty, numbers too (not "0"): nothing was entered yet.
    const int row = GetFrameRowCount(frame) + 1;
    // The row comes into being through its fields: a frame without definitions gets no records,
    // and its row count stays as it was.
    for (const TFieldDef &d : AllDefinitions) {
        if (d.FrameNo != frame)
            continue;
        StoreField(d.Name, d.Type, d.SaveTableName, QString(), QString(), row, 0, 0, frame, 0, d.SourceKey);
        // StoreField has just put "0" into the number fields; this takes it out again.
        Fields[size_t(IndexOfFieldInTable(d.Name, d.SaveTableName, row))]->Value.clear();
    }
}

// Makes room without adding records. Inserting at 2 among rows 1, 2, 3 leaves 1, 3, 4, and
// sub-rows whose parent was row 2 now point to 3.
void TStoreData::InsertRow(int frame, int row)
{
    for (auto &r : Fields) {
        if (r->FrameNo == frame && r->Row >= row)
            ++r->Row;
        else if (r->ParentRow >= row) {
            // SubFrames and ParentFrames run in parallel: the frame at one place of the first has
            // its parent frame at the same place of the second. A missing parent entry reads as
            // empty text and matches no frame.
            const int at = int(SubFrames.indexOf(QString::number(r->FrameNo)));
            if (at >= 0 && ParentFrames.value(at) == QString::number(frame))
                ++r->ParentRow;
        }
    }
    Invalidate();
}

// Unlike InsertRow, this leaves the parent rows of sub-frames as they are.
void TStoreData::ShiftRows(int frame, int row)
{
    for (auto &r : Fields)
        if (r->FrameNo == frame && r->Row >= row)
            ++r->Row;
    Invalidate();
}

// Takes a row and its sub-rows out of the document and closes the gaps. The records stay in Fields
// with Row -1 and their former row in DeletedRow. The engine is called before the rows are marked,
// because its hook finds values by name and row.
void TStoreData::DeleteRow(int frame, int row)
{
    if (MDMap && RecordIdOfRow(frame, row) > 0) {
        GiveMapHooks();
        MDMap->PostRow(TransId, frame, row);
    }
    // Brings the records of a frame into row order, so the sub-rows collected further down are
    // handed to the engine in ascending order.
    SortFrameOrder();
    for (auto &r : Fields) {
        if (r->FrameNo != frame)
            continue;
        // Deleting row 2 of 4 sets its records to -1 and turns rows 3 and 4 into 2 and 3.
        if (r->Row == row) {
            r->DeletedRow = row;
            r->Row = -1;
        } else if (r->Row > row) {
            --r->Row;
        }
    }
    for (int s = 0; s < SubFrames.size(); ++s) {
        if (ParentFrames.value(s) != QString::number(frame))
            continue;
        const int sub = SubFrames[s].toInt();
        // Counted before the loop below sets these rows to -1, after which they could no longer be
        // found by their parent row.
        const int k = CountSubRows(sub, row);
        if (MDMap) {
            QList<int> reversed;
            for (auto &r : Fields)
                if (r->FrameNo == sub && r->Row > 0 && r->ParentRow == row && !reversed.contains(r->Row))
                    reversed << r->Row;
            GiveMapHooks();
            for (int subRow : std::as_const(reversed))
                MDMap->PostRow(TransId, sub, subRow);
        }
        // If parent row 2 owns sub-rows 3 and 4, then k is 2 and lastRemoved is 4, so sub-row 5
        // becomes 3 while 1 and 2 stay. This relies on the sub-rows of one parent row having
        // consecutive numbers.
        int lastRemoved = 0;
        for (auto &r : Fields)
            if (r->FrameNo == sub && r->Row > 0 && r->ParentRow == row)
                lastRemoved = std::max(lastRemoved, r->Row);
        for (auto &r : Fields) {
            if (r->FrameNo != sub || r->Row < 0)
                continue;
            if (r->ParentRow == row) {
                r->DeletedRow = r->Row;
                r->Row = -1;
                r->DeletedParentRow = r->ParentRow;
                r->ParentRow = -1;
            } else {
                // The parent rows above the deleted one have moved down by one, and their sub-rows
                // must follow or they would hang on the wrong row.
                if (r->ParentRow > row)
                    --r->ParentRow;
                if (r->Row > lastRemoved)
                    r->Row -= k;
            }
        }
    }
    Invalidate();
}

// Does not close the gaps or mark the index stale; DeleteSubRow and DeleteChildRows do what is
// needed of that after the call.
void TStoreData::RemoveSubRows(int frame, const QList<int> &rows)
{
    // A stored row's contribution to the masters comes off once, as DeleteRow takes off a row's.
    if (MDMap) {
        GiveMapHooks();
        // Runs through the given rows before any is marked, since RecordIdOfRow and the value hook
        // need the records still at their rows. Rows with record id 0 are passed over.
        for (const int row : rows)
            if (RecordIdOfRow(frame, row) > 0)
                MDMap->PostRow(TransId, frame, row);
    }
    for (auto &r : Fields) {
        if (r->FrameNo != frame || r->Row <= 0 || !rows.contains(r->Row))
            continue;
        r->DeletedRow = r->Row;
        r->Row = -1;
        r->DeletedParentRow = r->ParentRow;
        r->ParentRow = -1;
    }
}

// The row number is enough to find the sub-row, because sub-rows are numbered through the whole
// frame and not anew under each parent row.
void TStoreData::DeleteSubRow(int frame, int parentRow, int row)
{
    Q_UNUSED(parentRow);
    RemoveSubRows(frame, {row});
    for (auto &r : Fields)
        if (r->FrameNo == frame && r->Row > row)
            --r->Row;
    Invalidate();
}

// The remaining sub-rows keep their numbers, so gaps may stay: removing 3 and 4 of 5 leaves 1, 2
// and 5.
void TStoreData::DeleteChildRows(int frame, int parentRow)
{
    QList<int> rows;
    for (const auto &r : Fields)
        if (r->FrameNo == frame && r->Row > 0 && r->ParentRow == parentRow && !rows.contains(r->Row))
            rows << r->Row;
    RemoveSubRows(frame, rows);
    Invalidate();
}

void TStoreData::SetFieldParentRow(const QString &name, int row, int parentRow)
{
    const int i = IndexOfField(name, row);
    if (i >= 0)
        Fields[size_t(i)]->ParentRow = parentRow;
}

int TStoreData::ParentRowOf(int frame, int row) const
{
    // The first record with a save table decides; fields held in memory are passed over. A row
    // without a saved field answers 0.
    for (const auto &r : Fields)
        if (r->FrameNo == frame && r->Row == row && !r->SaveTable.isEmpty())
            return r->ParentRow;
    return 0;
}

// Gives the highest row number, not a count: rows 1 and 4 alone give 4. Deleted rows at -1 do not
// matter, as the search starts from 0.
int TStoreData::GetFrameRowCount(int frame) const
{
    int n = 0;
    for (const auto &r : Fields)
        if (r->FrameNo == frame)
            n = std::max(n, r->Row);
    return n;
}

// The highest row number within the frame, whereas CountSubRows counts: for sub-rows 3 and 4 under
// one parent this gives 4 and CountSubRows gives 2.
int TStoreData::GetSubRowCount(int frame, int parentRow) const
{
    int n = 0;
    for (const auto &r : Fields)
        if (r->FrameNo == frame && r->ParentRow == parentRow)
            n = std::max(n, r->Row);
    return n;
}

int TStoreData::CountSubRows(int frame, int parentRow) const
{
    QList<int> rows;
    for (const auto &r : Fields)
        if (r->FrameNo == frame && r->Row > 0 && r->ParentRow == parentRow && !rows.contains(r->Row))
            rows.append(r->Row);
    return int(rows.size());
}

// Adds in whole ten-thousandths so that binary fractions do not pile up: 0.1 and 0.2 are added as
// 1000 and 2000 and give 0.3. Text that is not a number is left out.
double TStoreData::SumChildField(int frame, int parentRow, const QString &name)
{
    qint64 sum = 0; // four decimals
    for (auto &r : Fields) {
        if (r->FrameNo != frame || r->Row <= 0 || r->ParentRow != parentRow || !SameName(r->FieldName, name))
            continue;
        // The empty value is really changed in the record, which is why this method is not const.
        if (r->Value.isEmpty())
            r->Value = QStringLiteral("0");
        bool ok = false;
        const double v = NumberOf(r->Value, &ok);
        if (ok)
            sum += std::llround(v * 10000.0);
    }
    return double(sum) / 10000.0;
}

void TStoreData::SetChildRowsField(const QString &name, QChar type, const QString &value, double idValue,
                                   int frame, int parentRow, bool isKey)
{
    // The row numbers are collected first because StoreField may append to Fields, which would
    // break a loop running over it.
    QList<int> rows;
    for (const auto &r : Fields)
        if (r->FrameNo == frame && r->Row > 0 && r->ParentRow == parentRow && !rows.contains(r->Row))
            rows.append(r->Row);
    for (const int row : rows) {
        StoreField(name, type, QString(), value, QString(), row, idValue, 0, frame, 0, isKey);
        // A record just made has parent row 0; without this it would not be found among the
        // children of its row.
        Fields[size_t(IndexOfFieldInTable(name, QString(), row))]->ParentRow = parentRow;
    }
}

// Only child rows that hold the field are compared, so no children, or none with the field,
// answers false. Texts are compared without outer blanks or case.
bool TStoreData::ChildRowsDiffer(const QString &name, const QString &value, int frame, int parentRow,
                                 double idValue, bool byId) const
{
    const QString wanted = value.trimmed().toLower();
    for (const auto &r : Fields) {
        if (r->FrameNo != frame || r->Row <= 0 || r->ParentRow != parentRow || !SameName(r->FieldName, name))
            continue;
        if (byId ? r->IdValue != idValue : r->Value.trimmed().toLower() != wanted)
            return true;
    }
    return false;
}

// Reads the id from the records as they stand now; GetRowRecordId answers from the row-id table
// instead, which does not follow inserted or deleted rows.
double TStoreData::RecordIdOfRow(int frame, int row) const
{
    for (const auto &r : Fields)
        if (r->FrameNo == frame && r->Row == row && !r->SaveTable.isEmpty())
            return r->RecordId;
    return 0;
}

bool TStoreData::RecordInDocument(const QString &table, double recordId) const
{
    for (const auto &r : Fields)
        if (r->RecordId == recordId && SameName(r->SaveTable, table))
            return true;
    return false;
}

// With these ids at 0, DeleteRow no longer has the engine take off the main row itself, since it
// asks for an id above 0.
void TStoreData::ResetRecordIds()
{
    for (auto &r : Fields)
        r->RecordId = 0;
    MainRecordId = SavedMainRecordId = LoadedRecordId = 0;
}

void TStoreData::GetMapFieldValue(const QString &name, int row, TMapFieldValue &out) const
{
    out = TMapFieldValue();
    // A counter field: a new document gives "__autoinc" as new 1, old 0, a change of 1; for a
    // stored one both are 1, so saving it again changes nothing.
    if (SameName(name, QStringLiteral("__autoinc")) || SameName(name, QStringLiteral("__autodec"))) {
        const QString one = SameName(name, QStringLiteral("__autoinc")) ? QStringLiteral("1") : QStringLiteral("-1");
        out.NewValue = one;
        out.OldValue = IsNewDocument ? QStringLiteral("0") : one;
        out.FieldType = u'n';
        return;
    }
    if (!MainTable.isEmpty() && SameName(name, MainTable + QStringLiteral("id"))) {
        out.NewValue = IdText(MainRecordId);
        out.OldValue = IsNewDocument ? QStringLiteral("0") : out.NewValue;
        out.FieldType = u'n';
        out.Table = MainTable;
        return;
    }
    int i = IndexOfField(name, row);
    // A field missing from a higher row is read from row 1, so a grid row can use a value that the
    // document holds once.
    if (i < 0 && row > 1)
        i = IndexOfField(name, 1);
    if (i < 0)
        return;
    const TFieldRec &r = *Fields[size_t(i)];
    out.NewValue = r.Value;
    out.OldValue = r.OldValue;
    out.FieldType = r.FieldType;
    out.NewIdValue = r.IdValue;
    out.OldIdValue = r.OldIdValue;
    out.Table = r.SaveTable;
}

// Needs MDMap to be set. The hooks hold a pointer to this store, so the engine must not call them
// after the store is gone; they are set again before postings here, in case they pointed
// elsewhere.
void TStoreData::GiveMapHooks()
{
    MDMap->ValueHook = [this](const QString &name, int row, TFieldData &answer) { GetMapFieldValue(name, row, answer); };
    MDMap->RowCountHook = [this](int frame) { return GetFrameRowCount(frame); };
}

// "abc" becomes "abc."; an empty prefix stays empty, so no lone dot is put before table names.
void TStoreData::SetTablePrefix(const QString &prefix)
{
    TablePrefix = prefix.isEmpty() ? QString() : prefix + u'.';
}

void TStoreData::Clear()
{
    Fields.clear();
    Invalidate();
    StoredApproval = MaxApproved = 0;
    MainRecordId = SavedMainRecordId = LoadedRecordId = 0;
    MarkRecordId = 0;
    LoadedMark = 0;
    // A mark still waiting for AcceptChanges belongs to the document just dropped.
    m_markPending = false;
    ApprovalStatus.clear();
    ChildDoc = QStringLiteral("F");
    IsCancelled = false;
}

void TStoreData::CloseTables()
{
    for (const QPointer<TQuery> &q : std::as_const(m_usedQueries))
        if (q)
            q->Close();
}

// Orders by table kind, table, row and record id, so the main table's records come before those of
// grids and sub-frames. Within a table, deleted rows at -1 come before the placed ones.
void TStoreData::SortSaveOrder()
{
    Reorder([](const TFieldRec &a, const TFieldRec &b) {
        if (a.TableKind != b.TableKind)
            return a.TableKind < b.TableKind;
        if (a.SaveTable != b.SaveTable)
            return a.SaveTable < b.SaveTable;
        if (a.Row != b.Row)
            return a.Row < b.Row;
        return a.RecordId < b.RecordId;
    });
}

// Orders by frame, then row, then the loading order the record was given when it was made.
void TStoreData::SortFrameOrder()
{
    Reorder([](const TFieldRec &a, const TFieldRec &b) {
        if (a.FrameNo != b.FrameNo)
            return a.FrameNo < b.FrameNo;
        if (a.Row != b.Row)
            return a.Row < b.Row;
        return a.Order < b.Order;
    });
}

// Sorts a list of positions, not the records, because the old and new places are needed to correct
// the index. The records keep their memory addresses; only the pointers to them change place.
void TStoreData::Reorder(const std::function<bool(const TFieldRec &, const TFieldRec &)> &before)
{
    const size_t n = Fields.size();
    // A document is mostly filled and loaded in its order: the records in order up front stay as they are, only
    // the rest is sorted and merged in (stable, so the same order as sorting the whole).
    size_t inOrder = 1;
    // Equal neighbours count as in order. A list of none or one ends here too, as inOrder starts
    // at 1.
    while (inOrder < n && !before(*Fields[inOrder], *Fields[inOrder - 1]))
        ++inOrder;
    if (inOrder >= n)
        return;
    std::vector<int> order(n);
    for (size_t k = 0; k < n; ++k)
        order[k] = int(k);
    const auto less = [&](int a, int b) { return before(*Fields[size_t(a)], *Fields[size_t(b)]); };
    const auto middle = order.begin() + qsizetype(inOrder);
    std::stable_sort(middle, order.end(), less);
    std::inplace_merge(order.begin(), middle, order.end(), less);
    std::vector<std::unique_ptr<TFieldRec>> sorted;
    sorted.reserve(n);
    std::vector<int> moved(n);
    for (size_t k = 0; k < n; ++k) {
        // If the new order is 0, 2, 1, then moved[2] is 1 and moved[1] is 2: a slot holding 3, for
        // position 2, becomes 2.
        moved[size_t(order[k])] = int(k);
        sorted.push_back(std::move(Fields[size_t(order[k])]));
    }
    Fields = std::move(sorted);
    // The index follows the records to their new places. Where two records share a key, which one comes first
    // may have changed: the index is built again.
    if (m_indexDirty || m_indexShared) {
        Invalidate();
        return;
    }
    const auto follow = [&](int &slot) {
        // A slot of 0 means no record and must stay 0.
        if (slot > 0 && slot <= int(n))
            slot = moved[size_t(slot - 1)] + 1;
    };
    for (RowIndex *index : {&m_byNameRow, &m_byNameTableRow})
        for (RowSlots &rows : *index) {
            for (int &slot : rows.direct)
                follow(slot);
            if (!rows.other.isEmpty()) // a walk over an empty hash would allocate one
                for (int &slot : rows.other)
                    follow(slot);
        }
}

// ---------------------------------------------------------------------------------------------------------------
// Row-id table: frame (3), row (5), record id (15), table.

namespace {
// Writes the number's digits, then blanks up to the width (a longer number is kept whole); gives the end.
char16_t *LeftJustified(char16_t *to, qint64 value, int width)
{
    char16_t digits[24];
    int n = 0;
    // Negating as an unsigned number also works for the smallest 64-bit value, whose positive form
    // does not fit a signed one.
    quint64 rest = value < 0 ? 0 - quint64(value) : quint64(value);
    // The loop runs at least once, so 0 is written as "0" and not as blanks alone.
    do {
        digits[n++] = char16_t(u'0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (value < 0)
        digits[n++] = u'-';
    for (int i = n - 1; i >= 0; --i)
        *to++ = digits[i];
    for (int i = n; i < width; ++i)
        *to++ = u' ';
    return to;
}
} // namespace

// Keeps the line and the two look-ups by row and by record id in step, so RowIdTable should be
// added to through here. Frame 2, row 15, id 45 take 3, 5 and 15 places, and the table name starts
// at position 23.
void TStoreData::AddRowId(int frame, int row, double recordId, const QString &table)
{
    // frame (3), row (5) and record id (15), each left-justified, then the table.
    char16_t head[3 * 24];
    char16_t *end = LeftJustified(head, frame, 3);
    end = LeftJustified(end, row, 5);
    end = LeftJustified(end, qint64(std::llround(recordId)), 15);
    QString line;
    line.reserve(qsizetype(end - head) + table.size());
    line.append(QStringView(head, end));
    line += table;
    RowIdTable.append(line);
    const QPair<int, int> fr{frame, row};
    // The first entry of a row or an id is kept, as a search through the lines from the top would
    // find it.
    if (!m_rowIds.contains(fr))
        m_rowIds.insert(fr, recordId);
    // Fractional ids do not make reliable keys, so the id is rounded to a whole number;
    // RowOfRecordId rounds in the same way.
    const QPair<int, qint64> fi{frame, qint64(std::llround(recordId))};
    if (!m_rowOfId.contains(fi))
        m_rowOfId.insert(fi, row);
}

// Lets a frame share the record of a table already listed: the first line of that table gives the
// id, entered as row 1 of this frame. Without such a line nothing is added.
void TStoreData::AddTableRowId(int frame, const QString &table)
{
    for (const QString &line : std::as_const(RowIdTable)) {
        if (line.mid(23, 20).compare(table.left(20), Qt::CaseInsensitive) == 0) {
            AddRowId(frame, 1, line.mid(8, 15).trimmed().toDouble(), table);
            // Must leave at once: AddRowId has appended to the very list this loop walks.
            return;
        }
    }
}

double TStoreData::GetRowRecordId(int frame, int row) const
{
    return m_rowIds.value({frame, row}, 0);
}

int TStoreData::RowOfRecordId(int frame, double recordId) const
{
    return m_rowOfId.value({frame, qint64(std::llround(recordId))}, 0);
}

TStoreSnapshot TStoreData::Snapshot() const
{
    TStoreSnapshot s;
    s.Fields.reserve(Fields.size());
    // The records are copied by value, so changes made to the document afterwards do not reach the
    // snapshot. The two row-id look-ups are not copied, as Restore builds them from the lines.
    for (const auto &r : Fields)
        s.Fields.push_back(*r);
    s.RowIdTable = RowIdTable;
    s.MainRecordId = MainRecordId;
    s.SavedMainRecordId = SavedMainRecordId;
    s.LoadedRecordId = LoadedRecordId;
    s.IsNewDocument = IsNewDocument;
    s.ModifiedOnText = ModifiedOnText;
    s.KeptSequenceFields = KeptSequenceFields;
    s.GroupFields = m_groupFields;
    s.Groups = m_groups;
    s.GroupCounters = m_groupCounters;
    s.MarkRecordId = MarkRecordId;
    s.LoadedMark = LoadedMark;
    return s;
}

// Reads the snapshot without using it up, so it can be put back again. The records are made anew:
// pointers and references to earlier ones are dead after this call.
void TStoreData::Restore(const TStoreSnapshot &s)
{
    Fields.clear();
    for (const TFieldRec &r : s.Fields)
        Fields.push_back(std::make_unique<TFieldRec>(r));
    Invalidate();
    RowIdTable.clear();
    m_rowIds.clear();
    m_rowOfId.clear();
    // Cuts the lines at the widths AddRowId writes (3, 5, 15). Their order matters, because the
    // first entry of a row or an id wins.
    for (const QString &line : s.RowIdTable)
        AddRowId(line.left(3).trimmed().toInt(), line.mid(3, 5).trimmed().toInt(), line.mid(8, 15).trimmed().toDouble(),
                 line.mid(23));
    MainRecordId = s.MainRecordId;
    SavedMainRecordId = s.SavedMainRecordId;
    LoadedRecordId = s.LoadedRecordId;
    IsNewDocument = s.IsNewDocument;
    ModifiedOnText = s.ModifiedOnText;
    KeptSequenceFields = s.KeptSequenceFields;
    m_groupFields = s.GroupFields;
    m_groups = s.Groups;
    m_groupCounters = s.GroupCounters;
    MarkRecordId = s.MarkRecordId;
    LoadedMark = s.LoadedMark;
    // The mark waiting to be accepted came from the writes that were rolled back; AcceptChanges
    // must not take it over.
    m_markPending = false;
    // Datasets may hold rows the rollback undid.
    CloseTables();
}
