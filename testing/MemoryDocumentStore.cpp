/*
 * Keeps a document's fields as one flat list of records, looked up by name, regardless of case,
 * together with row. Writes end in StoreField, which changes the matching record or appends one.
 * StoreFieldByName and AppendEmptyRow take type, frame and column from the definitions, so
 * DefineField has to run before them.
 */
#include "testing/MemoryDocumentStore.h"

#include <algorithm>

void MemoryDocumentStore::DefineField(const QString &name, QChar type, int frame, int column)
{
    m_definition.append({name, type, frame, column});
}

const MemoryDocumentStore::FieldDef *MemoryDocumentStore::Definition(const QString &name) const
{
    for (const FieldDef &def : m_definition)
        if (def.name.compare(name, Qt::CaseInsensitive) == 0)
            return &def;
    return nullptr;
}

// Storing first makes sure the record exists, so the index used next cannot be -1. Old value and
// old identifier equal the current ones, so the field starts out unchanged.
void MemoryDocumentStore::Load(const QString &name, int row, const QString &value, double id, double loadedId)
{
    StoreFieldByName(name, row, value);
    TFieldRec &rec = m_records[IndexOfField(name, row)];
    rec.IdValue = id;
    rec.OldValue = value;
    rec.OldIdValue = id;
    rec.RecordId = loadedId;
}

int MemoryDocumentStore::IndexOfField(const QString &name, int row) const
{
    for (int i = 0; i < m_records.size(); ++i)
        if (m_records[i].Row == row && m_records[i].FieldName.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString MemoryDocumentStore::GetFieldValue(const QString &name, int row) const
{
    const int i = IndexOfField(name, row);
    return i < 0 ? QString() : m_records[i].Value;
}

QString MemoryDocumentStore::GetOldFieldValue(const QString &name, int row) const
{
    const int i = IndexOfField(name, row);
    return i < 0 ? QString() : m_records[i].OldValue;
}

void MemoryDocumentStore::StoreField(const QString &name, QChar type, int row, const QString &value, int frame,
                                     int column, int parentRow)
{
    const int i = IndexOfField(name, row);
    // An existing record gets only the new value; its type, frame, column, parent row, old value
    // and identifiers stay.
    if (i >= 0) {
        m_records[i].Value = value;
        return;
    }
    TFieldRec rec;
    rec.FieldName = name;
    rec.FieldType = type;
    rec.Row = row;
    rec.Value = value;
    rec.FrameNo = frame;
    rec.ColNo = column;
    rec.ParentRow = parentRow;
    m_records.append(rec);
}

void MemoryDocumentStore::StoreFieldByName(const QString &name, int row, const QString &value)
{
    const FieldDef *def = Definition(name);
    // A name without a definition is stored with type c in frame 0, column 0.
    StoreField(name, def ? def->type : QChar(u'c'), row, value, def ? def->frame : 0, def ? def->column : 0, 0);
}

void MemoryDocumentStore::AppendEmptyRow(int frame)
{
    // Starting from 0 gives an empty frame row 1 and leaves out deleted rows, which stand at -1.
    // With rows 1 and 2 present the new row is 3.
    int last = 0;
    for (const TFieldRec &rec : m_records)
        if (rec.FrameNo == frame)
            last = std::max(last, rec.Row);
    for (const FieldDef &def : m_definition)
        if (def.frame == frame)
            StoreField(def.name, def.type, last + 1, QString(), frame, def.column, 0);
}

void MemoryDocumentStore::DeleteRow(int frame, int row)
{
    for (TFieldRec &rec : m_records) {
        if (rec.FrameNo != frame || rec.Row < row)
            continue;
        // Records stay in the list, so indexes do not shift. Deleting row 2 of 1, 2, 3 leaves rows
        // 1, -1, 2.
        rec.Row = rec.Row == row ? -1 : rec.Row - 1;
    }
}
