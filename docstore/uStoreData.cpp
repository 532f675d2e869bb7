#include "docstore/uStoreData.h"

#include "docstore/uMDMap.h"

#include "foundation/CurrentValues.h"
#include "foundation/UPDM.h"
#include "foundation/uConnection.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Clock.h"
#include "platform/CompanyFile.h"
#include "platform/DecimalText.h"
#include "platform/Exception.h"
#include "platform/TDatabase.h"
#include "platform/SchemaCatalogue.h"
#include "platform/SqlDialect.h"
#include "platform/TQuery.h"
#include "repository/DefinitionValues.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <cmath>

TStoreLimits &StoreLimits()
{
    static TStoreLimits limits;
    return limits;
}

namespace {

QString IdText(double id)
{
    return QString::number(qint64(std::llround(id)));
}

bool SameName(const QString &a, const QString &b)
{
    return a.size() == b.size() && (a == b || a.compare(b, Qt::CaseInsensitive) == 0);
}

// Whether the name is the table's row-number column ("<table>row").
bool IsRowColumn(const QString &name, const QString &table)
{
    return name.size() == table.size() + 3 && name.startsWith(table, Qt::CaseInsensitive)
           && name.endsWith(QLatin1String("row"), Qt::CaseInsensitive);
}

// Numbers of the store's arithmetic: "," separators dropped, an empty text is 0.
double NumberOf(const QString &text, bool *ok = nullptr)
{
    QString t = text.trimmed();
    t.remove(u',');
    if (t.isEmpty()) {
        if (ok)
            *ok = true;
        return 0;
    }
    return DecimalToDouble(t, ok);
}

[[noreturn]] void RaiseNotANumber(const QString &text)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

// The value a number field writes: its text read exactly (separators dropped, empty is 0). A text that is no
// number is refused rather than stored as 0 or infinity.
double StoredNumber(const QString &text)
{
    if (text.isEmpty())
        return 0;
    double x = 0;
    if (ReadNumberText(text, x))
        return x;
    QString t = text;
    t.remove(u',');
    if (t.trimmed().isEmpty())
        return 0;
    if (!ReadNumberText(t, x))
        RaiseNotANumber(text);
    return x;
}

// The text a number field loads from its column: NULL is empty; a stored text must be a number.
QString LoadedNumberText(const TField &f)
{
    const QVariant v = f.Value();
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::Double) {
        const double x = v.toDouble();
        if (!std::isfinite(x))
            RaiseNotANumber(NumberText(x));
        return NumberText(x);
    }
    const QString text = f.AsString();
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray)
        StoredNumber(text);
    return text;
}

// Whether two number texts of the store hold the same value; an empty text is 0.
bool SameNumber(const QString &a, const QString &b)
{
    const bool emptyA = QStringView(a).trimmed().isEmpty(), emptyB = QStringView(b).trimmed().isEmpty();
    if (emptyA || emptyB)
        return SameNumberText(emptyA ? QStringView(u"0") : QStringView(a), emptyB ? QStringView(u"0") : QStringView(b));
    return SameNumberText(a, b);
}

// A date text made only of separators and blanks is no date.
bool IsBlankDateText(const QString &text)
{
    for (const QChar c : text)
        if (c != u'/' && c != u'-' && c != u'.' && !c.isSpace())
            return false;
    return true;
}

// Dates travel as "dd/MM/yyyy" and are stored as ISO text; a value already in a stored form stays as it is. A
// text that reads as no date is refused, naming the field: it is never written as text.
QVariant StoredDate(const QString &value, const QString &fieldName)
{
    if (IsDateTextEmpty(value))
        return QVariant();
    const QDateTime dt = SqlDialect::ParseStoredDateTime(value);
    if (!dt.isValid())
        throw EDatabaseError(QStringLiteral("Invalid date in field %1: %2").arg(fieldName, value.trimmed()));
    return value.contains(u':') ? QVariant(value) : QVariant(SqlDialect::IsoDate(dt.date()));
}

QString ShownDate(const TField &f)
{
    if (f.IsNull())
        return QString();
    const QString text = f.AsString();
    const QDateTime dt = SqlDialect::ParseStoredDateTime(text);
    return dt.isValid() ? dt.date().toString(QStringLiteral("dd/MM/yyyy")) : text;
}

void Raise(const QString &message)
{
    throw EDatabaseError(message);
}

// A numbering error inside a post is final: retrying the post would only draw further numbers.
class ENumberingError : public EDatabaseError
{
public:
    using EDatabaseError::EDatabaseError;
};

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Life

TStoreData::TStoreData() : m_ownModule(std::make_unique<QObject>())
{
    DataModule = m_ownModule.get();
}

TStoreData::~TStoreData()
{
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
    ++m_statusCount;
    if (StatusPanel)
        StatusPanel(text);
}

TQuery *TStoreData::WorkQuery(const QString &name)
{
    // The query found before is taken while it is still the data module's query of that name.
    if (const QPointer<TQuery> known = m_workQueries.value(name); known && known->parent() == DataModule
        && known->objectName().compare(name, Qt::CaseInsensitive) == 0)
        return known;
    TQuery *q = TQuery::GetQuery(name, m_databaseName, DataModule);
    if (!m_usedQueries.contains(q))
        m_usedQueries.append(q);
    m_workQueries.insert(name, q);
    return q;
}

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
    m_byNameRow.clear();
    m_byNameTableRow.clear();
    m_indexDirty = false;
    m_indexShared = false;
    for (int i = 0; i < int(Fields.size()); ++i)
        IndexAppended(i);
}

void TStoreData::IndexAppended(int position) const
{
    if (m_indexDirty)
        return;
    const TFieldRec &r = *Fields[size_t(position)];
    // The first record of a key is the one found. The index holds positions + 1: a new entry starts at 0.
    for (int *at : {&m_byNameRow[Key{r.FieldName, QString()}].Slot(r.Row),
                    &m_byNameTableRow[Key{r.FieldName, r.SaveTable}].Slot(r.Row)}) {
        if (*at == 0)
            *at = position + 1;
        else
            m_indexShared = true;
    }
}

int TStoreData::Lookup(const RowIndex &index, const QString &name, const QString *table, int row) const
{
    for (int pass = 0; pass < 2; ++pass) {
        if (m_indexDirty)
            RebuildIndex();
        const auto it = index.constFind(Key{name, table ? *table : QString()});
        if (it == index.constEnd())
            return -1;
        const int i = it->At(row) - 1;
        if (i < 0)
            return -1;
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

int TStoreData::IndexOfFieldName(const QString &name) const
{
    for (int i = 0; i < int(Fields.size()); ++i)
        if (SameName(Fields[size_t(i)]->FieldName, name))
            return i;
    return -1;
}

int TStoreData::IndexOfFieldOfRecord(const QString &name, const QString &table, double recordId) const
{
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
    if (m_definitionIndexOf != AllDefinitions.data() || m_definitionIndexSize != AllDefinitions.size()) {
        m_definitionIndex.clear();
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
    if (SameName(d.Name, name))
        return &d;
    // A definition renamed in place since: the list decides.
    m_definitionIndexOf = nullptr;
    return Definition(name);
}

namespace {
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
        r->TableKind = !table.isEmpty() && SameName(table, MainTable) ? u'a' : IsSubFrame(frame) ? u'x' : u'b';
        r->OldValue = t == u'n' && oldValue.isEmpty() ? QStringLiteral("0") : oldValue;
        r->OldIdValue = oldIdValue;
        r->ParentRow = 0;
        r->HasValue = true;
        if (def)
            r->ColNo = def->FrameNo == frame ? def->ColNo : 0;
        Fields.push_back(std::move(r));
        i = int(Fields.size()) - 1;
        IndexAppended(i);
    }
    TFieldRec &r = *Fields[size_t(i)];
    SetValue(r, value);
    r.IdValue = idValue;
    r.DeletedRow = 0;
    return i;
}

void TStoreData::StoreFieldOfRecord(const QString &name, QChar type, const QString &table, const QString &value,
                                    const QString &oldValue, int row, double idValue, double oldIdValue, int frame,
                                    double recordId, bool isKey)
{
    const int i = IndexOfFieldOfRecord(name, table, recordId);
    if (i < 0) {
        StoreField(name, type, table, value, oldValue, row, idValue, oldIdValue, frame, 0, isKey);
        return;
    }
    TFieldRec &r = *Fields[size_t(i)];
    const bool hadValue = r.HasValue;
    SetValue(r, value);
    r.HasValue = r.HasValue || hadValue;
    r.IdValue = idValue;
    r.DeletedRow = 0;
    if (r.Row != row) {
        r.Row = row;
        Invalidate();
    }
}

void TStoreData::StoreFieldByName(const QString &name, int row, const QString &value, const QString &oldValue,
                                  double idValue, double oldIdValue, double recordId)
{
    const TFieldDef *d = Definition(name);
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
    const int before = int(Fields.size());
    StoreField(name, type, table, value, QString(), row, 0, 0, frame, 0, d && d->SourceKey);
    const int i = IndexOfFieldInTable(name, table, row);
    TFieldRec &r = *Fields[size_t(i)];
    if (column != 0)
        r.ColNo = column;
    if (int(Fields.size()) > before || parentRow != 0)
        r.ParentRow = parentRow;
}

void TStoreData::StoreFieldByName(const QString &name, int row, const QString &value)
{
    StoreFieldByName(name, row, value, QString(), 0, 0, 0);
}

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
    for (const TFieldDef &d : AllDefinitions) {
        if (d.FrameNo != frame)
            continue;
        StoreField(d.Name, d.Type, d.SaveTableName, QString(), QString(), row, 0, 0, frame, 0, d.SourceKey);
        Fields[size_t(IndexOfFieldInTable(d.Name, d.SaveTableName, row))]->Value.clear();
    }
}

void TStoreData::InsertRow(int frame, int row)
{
    for (auto &r : Fields) {
        if (r->FrameNo == frame && r->Row >= row)
            ++r->Row;
        else if (r->ParentRow >= row) {
            const int at = int(SubFrames.indexOf(QString::number(r->FrameNo)));
            if (at >= 0 && ParentFrames.value(at) == QString::number(frame))
                ++r->ParentRow;
        }
    }
    Invalidate();
}

void TStoreData::ShiftRows(int frame, int row)
{
    for (auto &r : Fields)
        if (r->FrameNo == frame && r->Row >= row)
            ++r->Row;
    Invalidate();
}

void TStoreData::DeleteRow(int frame, int row)
{
    if (MDMap && RecordIdOfRow(frame, row) > 0) {
        GiveMapHooks();
        MDMap->PostRow(TransId, frame, row);
    }
    SortFrameOrder();
    for (auto &r : Fields) {
        if (r->FrameNo != frame)
            continue;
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
                if (r->ParentRow > row)
                    --r->ParentRow;
                if (r->Row > lastRemoved)
                    r->Row -= k;
            }
        }
    }
    Invalidate();
}

void TStoreData::RemoveSubRows(int frame, const QList<int> &rows)
{
    // A stored row's contribution to the masters comes off once, as DeleteRow takes off a row's.
    if (MDMap) {
        GiveMapHooks();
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

void TStoreData::DeleteSubRow(int frame, int parentRow, int row)
{
    Q_UNUSED(parentRow);
    RemoveSubRows(frame, {row});
    for (auto &r : Fields)
        if (r->FrameNo == frame && r->Row > row)
            --r->Row;
    Invalidate();
}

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
    for (const auto &r : Fields)
        if (r->FrameNo == frame && r->Row == row && !r->SaveTable.isEmpty())
            return r->ParentRow;
    return 0;
}

int TStoreData::GetFrameRowCount(int frame) const
{
    int n = 0;
    for (const auto &r : Fields)
        if (r->FrameNo == frame)
            n = std::max(n, r->Row);
    return n;
}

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

double TStoreData::SumChildField(int frame, int parentRow, const QString &name)
{
    qint64 sum = 0; // four decimals
    for (auto &r : Fields) {
        if (r->FrameNo != frame || r->Row <= 0 || r->ParentRow != parentRow || !SameName(r->FieldName, name))
            continue;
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
    QList<int> rows;
    for (const auto &r : Fields)
        if (r->FrameNo == frame && r->Row > 0 && r->ParentRow == parentRow && !rows.contains(r->Row))
            rows.append(r->Row);
    for (const int row : rows) {
        StoreField(name, type, QString(), value, QString(), row, idValue, 0, frame, 0, isKey);
        Fields[size_t(IndexOfFieldInTable(name, QString(), row))]->ParentRow = parentRow;
    }
}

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

void TStoreData::ResetRecordIds()
{
    for (auto &r : Fields)
        r->RecordId = 0;
    MainRecordId = SavedMainRecordId = LoadedRecordId = 0;
}

void TStoreData::GetMapFieldValue(const QString &name, int row, TMapFieldValue &out) const
{
    out = TMapFieldValue();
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

void TStoreData::GiveMapHooks()
{
    MDMap->ValueHook = [this](const QString &name, int row, TFieldData &answer) { GetMapFieldValue(name, row, answer); };
    MDMap->RowCountHook = [this](int frame) { return GetFrameRowCount(frame); };
}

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

void TStoreData::Reorder(const std::function<bool(const TFieldRec &, const TFieldRec &)> &before)
{
    const size_t n = Fields.size();
    // A document is mostly filled and loaded in its order: the records in order up front stay as they are, only
    // the rest is sorted and merged in (stable, so the same order as sorting the whole).
    size_t inOrder = 1;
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
        if (slot > 0 && slot <= int(n))
            slot = moved[size_t(slot - 1)] + 1;
    };
    for (RowIndex *index : {&m_byNameRow, &m_byNameTableRow})
        for (RowSlots &rows : *index) {
            for (int &slot : rows.direct)
                follow(slot);
            for (int &slot : rows.other)
                follow(slot);
        }
}

// ---------------------------------------------------------------------------------------------------------------
// Row-id table: frame (3), row (5), record id (15), table.

namespace {
// Appends the number's digits, then blanks up to the width (a longer number is kept whole).
void AppendLeftJustified(QString &line, qint64 value, int width)
{
    char16_t digits[24];
    int n = 0;
    quint64 rest = value < 0 ? 0 - quint64(value) : quint64(value);
    do {
        digits[n++] = char16_t(u'0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (value < 0)
        digits[n++] = u'-';
    for (int i = n - 1; i >= 0; --i)
        line += QChar(digits[i]);
    for (int i = n; i < width; ++i)
        line += u' ';
}
} // namespace

void TStoreData::AddRowId(int frame, int row, double recordId, const QString &table)
{
    // frame (3), row (5) and record id (15), each left-justified, then the table.
    QString line;
    line.reserve(23 + table.size());
    AppendLeftJustified(line, frame, 3);
    AppendLeftJustified(line, row, 5);
    AppendLeftJustified(line, qint64(std::llround(recordId)), 15);
    line += table;
    RowIdTable.append(line);
    const QPair<int, int> fr{frame, row};
    if (!m_rowIds.contains(fr))
        m_rowIds.insert(fr, recordId);
    const QPair<int, qint64> fi{frame, qint64(std::llround(recordId))};
    if (!m_rowOfId.contains(fi))
        m_rowOfId.insert(fi, row);
}

void TStoreData::AddTableRowId(int frame, const QString &table)
{
    for (const QString &line : std::as_const(RowIdTable)) {
        if (line.mid(23, 20).compare(table.left(20), Qt::CaseInsensitive) == 0) {
            AddRowId(frame, 1, line.mid(8, 15).trimmed().toDouble(), table);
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

// ---------------------------------------------------------------------------------------------------------------
// Definitions

void TStoreData::SetTransId(const QString &transId)
{
    if (transId == TransId)
        return;
    TransId = transId;
    LoadDefinitions();
    LoadSequenceFields();
    LoadApprovalLevel();
    LoadHistorySetup();
}

void TStoreData::LoadDefinitions()
{
    // Fields and frames that the option leaves out.
    QStringList excludedNames;
    QList<int> excludedFrames;
    if (!OptionName.isEmpty()) {
        TQuery *q = WorkQuery(QStringLiteral("sd_optstructmap"));
        q->SetSQL(QStringLiteral("Select fieldname, frameno from OPTSTRUCTMAP where optionname = :o and "
                                 "LCase(transid) = LCase(:t)"));
        q->ParamByName(QStringLiteral("o")).SetAsString(OptionName);
        q->ParamByName(QStringLiteral("t")).SetAsString(TransId);
        q->Open();
        for (; !q->Eof(); q->Next()) {
            if (!q->FieldByName(QStringLiteral("fieldname")).IsNull())
                excludedNames << q->FieldByName(QStringLiteral("fieldname")).AsString().toLower();
            if (!q->FieldByName(QStringLiteral("frameno")).IsNull())
                excludedFrames << int(q->FieldByName(QStringLiteral("frameno")).AsInteger());
        }
        q->Close();
    }
    QHash<QString, QList<SchemaCatalogue::Column>> tableColumns;
    auto read = [&](const QString &sql, std::vector<TFieldDef> &into, bool checkColumns) {
        into.clear();
        TQuery *q = WorkQuery(QStringLiteral("sd_definitions"));
        q->SetSQL(sql);
        q->ParamByName(QStringLiteral("t")).SetAsString(TransId);
        q->Open();
        for (; !q->Eof(); q->Next()) {
            auto text = [&](const char *c) { return q->FieldByName(QLatin1String(c)).AsString(); };
            TFieldDef d;
            d.ParameterId = q->FieldByName(QStringLiteral("parameterid")).AsFloat();
            d.TransId = text("transid");
            d.Name = text("name").trimmed();
            d.Type = text("type").isEmpty() ? QChar(u'c') : text("type").at(0).toLower();
            d.SaveTableName = text("savetablename").trimmed();
            d.FrameNo = int(q->FieldByName(QStringLiteral("frameno")).AsInteger());
            d.SourceField = text("sourcefield").trimmed();
            d.SourceTable = text("sourcetable").trimmed();
            d.SourceKey = text("sourcekey").startsWith(u't', Qt::CaseInsensitive);
            d.Orders = int(q->FieldByName(QStringLiteral("orders")).AsInteger());
            d.CompNameField = text("compnamefield").trimmed();
            d.Empty = text("empty");
            d.AsGrid = text("asgrid");
            d.NoDuplicate = text("noduplicate");
            d.ModeOfEntry = text("modeofentry");
            d.LinkField = text("linkfield");
            d.Suggestive = text("suggestive");
            d.Exprn = q->FieldByName(QStringLiteral("exprn")).AsFloat();
            d.ValidateExpr = q->FieldByName(QStringLiteral("validateexpr")).AsFloat();
            d.Width = int(q->FieldByName(QStringLiteral("width")).AsInteger());
            d.Decimals = int(q->FieldByName(QStringLiteral("decimals")).AsInteger());
            d.UpdateParents = text("updateparents");
            d.ApplyRule = text("applyrule");
            d.Caption = text("caption");
            d.Hidden = text("hidden");
            if (excludedNames.contains(d.Name.toLower()) || excludedFrames.contains(d.FrameNo))
                continue;
            if (checkColumns)
                RequireSaveColumn(DefinitionRow(*q, QStringLiteral("PARAMETERS"), QStringLiteral("parameterid")), d,
                                  tableColumns);
            into.push_back(d);
        }
        q->Close();
    };
    read(QStringLiteral("Select * from [PARAMETERS] where transid = :t and savetablename is not null and "
                        "savetablename <> ' ' Order by frameno, savetablename, orders"),
         SavedDefinitions, true);
    read(QStringLiteral("Select * from [PARAMETERS] where transid = :t Order by frameno, orders"), AllDefinitions,
         false);
    // Grid columns as the entry grid numbers them: the serial column first, then one per field in order.
    QMap<int, int> next;
    for (TFieldDef &d : AllDefinitions)
        d.ColNo = d.AsGrid.startsWith(u't', Qt::CaseInsensitive) ? ++next[d.FrameNo] : 0;
    for (TFieldDef &s : SavedDefinitions)
        if (const TFieldDef *d = Definition(s.Name))
            s.ColNo = d->ColNo;

    TQuery *q = WorkQuery(QStringLiteral("sd_work"));
    q->SetSQL(QStringLiteral("Select * from TRANSDEFMASTER where transid = :t"));
    q->ParamByName(QStringLiteral("t")).SetAsString(TransId);
    q->Open();
    NoChange = q->HasField(QStringLiteral("nochange")) && !q->Eof()
                   ? q->FieldByName(QStringLiteral("nochange")).AsString().toLower()
                   : QStringLiteral("f");
    if (!q->Eof() && q->HasField(QStringLiteral("deletecontrolfield")))
        DeleteControlField = q->FieldByName(QStringLiteral("deletecontrolfield")).AsString();
    q->Close();
}

void TStoreData::RequireSaveColumn(const DefinitionRow &row, const TFieldDef &def,
                                   QHash<QString, QList<SchemaCatalogue::Column>> &tableColumns)
{
    // Every save writes each saved field into its table's column of the field's name, so a column the table
    // lacks is refused now, when the type is set up, rather than by the first save. A table that does not exist
    // (yet) is not this check's to refuse.
    // A name that is no identifier is refused by name, before any statement, where the save or load uses it.
    const QString table = def.SaveTableName.toUpper();
    if (!SqlDialect::IsValidIdent(table) || !SqlDialect::IsValidIdent(def.Name))
        return;
    auto known = tableColumns.constFind(table);
    if (known == tableColumns.constEnd())
        known = tableColumns.insert(table, TableColumns(table, CurrentSchema()));
    const QList<SchemaCatalogue::Column> &columns = *known;
    if (columns.isEmpty())
        return;
    for (const SchemaCatalogue::Column &c : columns)
        if (SameName(c.name, def.Name))
            return;
    row.Refuse(QStringLiteral("name"), QStringLiteral("column of ") + table);
}

void TStoreData::LoadApprovalLevel()
{
    TQuery *q = WorkQuery(QStringLiteral("sd_approval"));
    q->SetSQL(QStringLiteral(" Select * from APPROVALDEF where LCase(transid) = :transid"));
    q->ParamByName(QStringLiteral("transid")).SetAsString(TransId.toLower());
    q->Open();
    HasApprovals = !q->Eof();
    ApprovalLevel = HasApprovals ? int(q->FieldByName(QStringLiteral("levelno")).AsInteger()) : 0;
    q->Close();
}

void TStoreData::LoadHistorySetup()
{
    TrackedFields.clear();
    m_historyOpen = false;
    if (!TrackChanges)
        return;
    TQuery *q = WorkQuery(QStringLiteral("sd_trackfields"));
    q->SetSQL(QStringLiteral("Select * from TRACKFIELDS where LCase(transid)=:transid"));
    q->ParamByName(QStringLiteral("transid")).SetAsString(TransId.toLower());
    q->Open();
    for (; !q->Eof(); q->Next())
        TrackedFields << q->FieldByName(QStringLiteral("fieldname")).AsString().toLower();
    q->Close();
    // A type without a history table (or with a name that is no table name) writes no history.
    const QString table = TransId.toUpper() + QStringLiteral("HISTORY");
    m_historyOpen = SqlDialect::IsValidIdent(table) && SchemaCatalogue::TableExists(m_databaseName, table);
}

void TStoreData::SetMainTable(const QString &name)
{
    SqlDialect::quoteIdent(name.toUpper());
    MainTable = name;
    const QList<SchemaCatalogue::Column> columns = SchemaCatalogue::Columns(m_databaseName, name);
    auto has = [&](const char *c) {
        return std::any_of(columns.begin(), columns.end(),
                           [&](const SchemaCatalogue::Column &col) { return SameName(col.name, QLatin1String(c)); });
    };
    HasCancelColumn = has("cancel");
    HasTransIdColumn = has("transid");
    HasOptTransIdColumn = has("opttransid");
}

void TStoreData::CheckParentRowColumn(const QString &table)
{
    SqlDialect::quoteIdent(table);
    SubFrameHasParentRow += SchemaCatalogue::ColumnExists(m_databaseName, table, QStringLiteral("parentrow"))
                                ? u't'
                                : u'f';
}

// ---------------------------------------------------------------------------------------------------------------
// Tables

QString TStoreData::TableText(const QString &name) const
{
    const QString schema = PrefixSchema();
    const QString table = SqlDialect::quoteIdent(name.toUpper());
    return schema.isEmpty() ? table : SqlDialect::quoteIdent(schema) + u'.' + table;
}

QString TStoreData::PrefixSchema() const
{
    QString prefix = TablePrefix.trimmed();
    if (prefix.endsWith(u'.'))
        prefix.chop(1);
    return prefix.isEmpty() ? QString() : CompanySchema(prefix);
}

QString TStoreData::CompanySchema(const QString &value) const
{
    // A company named by data is taken only from the company list; its file is attached under its id.
    const QString id = value.trimmed();
    if (!SqlDialect::IsValidIdent(id))
        Raise(QStringLiteral("Unknown company ") + id);
    TQuery *q = const_cast<TStoreData *>(this)->WorkQuery(QStringLiteral("sd_company"));
    q->SetSQL(QStringLiteral("Select COMPANYID from TARNSOURCE.COMPANY where COMPANYID = :c"));
    q->ParamByName(QStringLiteral("c")).SetAsString(id);
    q->Open();
    const QString known = q->Eof() ? QString() : q->Fields(0).AsString().trimmed();
    q->Close();
    if (known.isEmpty())
        Raise(QStringLiteral("Unknown company ") + id);
    TDatabase *db = TDatabase::Find(m_databaseName);
    if (db && !db->IsAttached(known)) {
        // Companies live side by side in one folder.
        if (db->InTransaction())
            Raise(QStringLiteral("The company ") + known + QStringLiteral(" is not attached"));
        db->AttachCompany(known.toUpper(), QFileInfo(db->FilePath()).absoluteDir().filePath(known.toUpper() + QLatin1String(CompanyFileExtension)));
    }
    return known.toUpper();
}

TQuery *TStoreData::OpenTable(const QString &name, TQuery *dataset, bool restrict)
{
    QString sql = QStringLiteral("Select * from ") + TableText(name);
    const bool restricted = restrict && name.toLower() != QLatin1String("master");
    if (restricted)
        sql += QStringLiteral(" Where ") + SqlDialect::quoteIdent(MainTable.toUpper() + QStringLiteral("ID"))
               + QStringLiteral(" = :mainid");
    if (!dataset) {
        if (DataModule)
            dataset = DataModule->findChild<TQuery *>(name.toUpper(), Qt::FindDirectChildrenOnly);
        if (!dataset) {
            dataset = new TQuery(DataModule, m_databaseName);
            dataset->setObjectName(name.toUpper());
        }
        if (!m_usedQueries.contains(dataset))
            m_usedQueries.append(dataset);
        ShowStatus(QStringLiteral("Opening table ") + TablePrefix.trimmed().toUpper() + name.toUpper());
    }
    if (dataset->SQL() != sql)
        dataset->SetSQL(sql);
    if (restricted) {
        const QVariant wanted = qint64(std::llround(MainRecordId));
        if (dataset->Active() && dataset->ParamByName(QStringLiteral("mainid")).Value() != wanted)
            dataset->Close();
        dataset->ParamByName(QStringLiteral("mainid")).SetValue(wanted);
    }
    if (!dataset->Active())
        dataset->Open();
    return dataset;
}

// ---------------------------------------------------------------------------------------------------------------
// Load

void TStoreData::OpenLoadQuery(const std::vector<const TFieldDef *> &visit, bool firstTable)
{
    const QString table = CurrentTable;
    const int frame = visit.front()->FrameNo;
    QString select = QStringLiteral("Select a.") + SqlDialect::quoteIdent(table + QStringLiteral("id"));
    if (firstTable) {
        select += QStringLiteral(", a.Approval, a.T1SourceId");
        if (HasCancelColumn)
            select += QStringLiteral(", a.cancel ");
        if (HasApprovals)
            select += QStringLiteral(", a.ApprovalStatus, a.MaxApproved");
    }
    const int sub = int(SubFrames.indexOf(QString::number(frame)));
    if (sub >= 0)
        select += SubFrameHasParentRow.mid(sub, 1) == u"t" ? QStringLiteral(", a.ParentRow")
                                                           : QStringLiteral(", a.ParentRecordId");
    const QString rowColumn = table + QStringLiteral("row");
    bool hasRowColumn = false;
    for (const TFieldDef *d : visit) {
        select += QStringLiteral(", a.") + SqlDialect::quoteIdent(d->Name);
        hasRowColumn = hasRowColumn || SameName(d->Name, rowColumn);
    }
    if (!hasRowColumn)
        for (const SchemaCatalogue::Column &c : TableColumns(table, CurrentSchema()))
            hasRowColumn = hasRowColumn || SameName(c.name, rowColumn);
    QString sql;
    if (!MainTable.isEmpty() && !SameName(MainTable, FirstTable)) {
        sql = select + QStringLiteral(" from ") + TableText(table) + QStringLiteral(" as a, ")
              + TableText(MainTable) + QStringLiteral(" b where b.") + SqlDialect::quoteIdent(FirstTable + QStringLiteral("id"))
              + QStringLiteral(" = :rid and a.") + SqlDialect::quoteIdent(MainTable + QStringLiteral("id")) + QStringLiteral(" = b.")
              + SqlDialect::quoteIdent(MainTable + QStringLiteral("id"));
    } else if (LoadBySource && firstTable) {
        sql = select + QStringLiteral(" from ") + TableText(table)
              + QStringLiteral(" as a where a.T1Sourceid = :rid and a.LATemplateId = :tid");
    } else {
        sql = select + QStringLiteral(" from ") + TableText(table) + QStringLiteral(" as a where a.")
              + SqlDialect::quoteIdent(FirstTable + QStringLiteral("id")) + QStringLiteral(" = :rid");
    }
    if (hasRowColumn)
        sql += QStringLiteral(" Order by a.") + SqlDialect::quoteIdent(table.toLower() + QStringLiteral("row"));
    TQuery *q = WorkQuery(QStringLiteral("DQLoad"));
    q->SetSQL(sql);
    const double rid = LoadBySource && firstTable ? MainRecordId : LoadedRecordId;
    q->ParamByName(QStringLiteral("rid")).SetValue(qint64(std::llround(rid)));
    if (sql.contains(QLatin1String(":tid")))
        q->ParamByName(QStringLiteral("tid")).SetValue(qint64(std::llround(LATemplateId)));
    try {
        q->Open();
    } catch (const Exception &e) {
        // The database's cause ("no such column: qty") tells what in the definition or the table is wrong.
        Raise(QStringLiteral("Unable to load. SQL : ") + sql + u'\n' + e.Message());
    }
}

QString TStoreData::LoadSourceValue(const TFieldDef &def, double key, int row)
{
    const QString column = SqlDialect::quoteIdent(def.SourceField.toUpper());
    QString table = SqlDialect::quoteIdent(def.SourceTable.toUpper());
    if (!def.CompNameField.isEmpty()) {
        int i = IndexOfField(def.CompNameField, row);
        if (i < 0)
            i = IndexOfField(def.CompNameField, 1);
        if (i >= 0 && !Fields[size_t(i)]->Value.trimmed().isEmpty())
            table = SqlDialect::quoteIdent(CompanySchema(Fields[size_t(i)]->Value)) + u'.' + table;
    }
    const QString sql = QStringLiteral("Select ") + column + QStringLiteral(" from ") + table + QStringLiteral(" Where ")
                        + SqlDialect::quoteIdent(def.SourceTable.toUpper() + QStringLiteral("id")) + QStringLiteral(" = :k");
    Trace(QStringLiteral("# 3#Firing SQL : ") + sql);
    TQuery *q = WorkQuery(QStringLiteral("sd_source"));
    q->SetSQL(sql);
    q->ParamByName(QStringLiteral("k")).SetValue(key);
    try {
        q->Open();
    } catch (const Exception &e) {
        Raise(QStringLiteral("Unable to load. SQL : Select ") + def.SourceField.toUpper() + QStringLiteral(" from ")
              + def.SourceTable.toUpper() + QStringLiteral(" Where ") + def.SourceTable.toUpper()
              + QStringLiteral("id = ") + IdText(key) + u'\n' + e.Message());
    }
    const QString value = q->Eof() ? QString() : q->Fields(0).AsString();
    q->Close();
    return value;
}

void TStoreData::Load(double recordId)
{
    Trace(QStringLiteral("#savelevel#"));
    Trace(QStringLiteral("# 1#Loading transaction ") + TransId + QStringLiteral(" record ") + IdText(recordId));
    // Every name of the load is checked before the first statement.
    for (const TFieldDef &d : SavedDefinitions) {
        SqlDialect::quoteIdent(d.SaveTableName.toUpper());
        SqlDialect::quoteIdent(d.Name);
    }
    Clear();
    FrameRowCounts.clear();
    RowIdTable.clear();
    m_rowIds.clear();
    m_rowOfId.clear();
    MainRecordId = LoadedRecordId = recordId;
    CurrentTable.clear();
    FirstTable.clear();
    DataFound = false;
    IsCancelled = false;

    TQuery *q = nullptr;
    size_t at = 0;
    while (at < SavedDefinitions.size()) {
        std::vector<const TFieldDef *> visit;
        const QString table = SavedDefinitions[at].SaveTableName;
        while (at < SavedDefinitions.size() && SavedDefinitions[at].SaveTableName == table)
            visit.push_back(&SavedDefinitions[at++]);
        const bool first = FirstTable.isEmpty();
        CurrentTable = table;
        if (first)
            FirstTable = table;
        OpenLoadQuery(visit, first);
        q = WorkQuery(QStringLiteral("DQLoad"));
        if (first && HasCancelColumn && q->HasField(QStringLiteral("cancel")) && !q->Eof())
            IsCancelled = q->FieldByName(QStringLiteral("cancel")).AsString().startsWith(u't', Qt::CaseInsensitive);
        if (SameName(table, MainTable) && q->Eof() && !LoadBySource)
            Raise(QStringLiteral("Data stored in ") + table + QStringLiteral(" is improper. Cannot load transaction"));
        if (!q->Eof())
            DataFound = true;
        const QString idColumn = table + QStringLiteral("id");
        if (first && LoadBySource && !q->Eof())
            LoadedRecordId = q->FieldByName(idColumn).AsFloat();
        if (first && !q->Eof()) {
            if (HasApprovals) {
                StoredApproval = int(q->FieldByName(QStringLiteral("Approval")).AsInteger());
                ApprovalStatus = q->FieldByName(QStringLiteral("ApprovalStatus")).AsString();
                MaxApproved = int(q->FieldByName(QStringLiteral("MaxApproved")).AsInteger());
            }
            ChildDoc = q->FieldByName(QStringLiteral("T1SourceId")).AsFloat() > 0 ? QStringLiteral("T") : QStringLiteral("F");
        }
        const int frame = visit.front()->FrameNo;
        const bool hasParentRow = q->HasField(QStringLiteral("ParentRow"));
        const bool hasParentRecordId = q->HasField(QStringLiteral("ParentRecordId"));
        const int sub = int(SubFrames.indexOf(QString::number(frame)));
        const int parentFrame = sub >= 0 ? ParentFrames.value(sub).toInt() : 0;
        int row = 0;
        int previousParent = 0;
        // Each column's definition as a stored field finds it by name, found once for all rows.
        std::vector<const TFieldDef *> named;
        named.reserve(visit.size());
        for (const TFieldDef *d : visit)
            named.push_back(Definition(d->Name));
        // The columns are found by name at the first row, once for all rows.
        std::vector<TField> columns;
        columns.reserve(visit.size());
        for (; !q->Eof(); q->Next()) {
            ++row;
            if (columns.empty())
                for (const TFieldDef *d : visit)
                    columns.push_back(q->FieldByName(d->Name));
            const double rid = q->FieldByName(idColumn).AsFloat();
            AddRowId(frame, row, rid, table);
            int parentRow = 0;
            if (hasParentRow)
                parentRow = int(q->FieldByName(QStringLiteral("ParentRow")).AsInteger());
            else if (sub >= 0 && hasParentRecordId)
                parentRow = RowOfRecordId(parentFrame, q->FieldByName(QStringLiteral("ParentRecordId")).AsFloat());
            if (sub >= 0) {
                if (parentRow < previousParent)
                    Raise(QStringLiteral("Improper RowOrder in Sub form, Frame No ") + QString::number(frame));
                previousParent = parentRow;
            }
            for (size_t k = 0; k < visit.size(); ++k) {
                const TFieldDef *d = visit[k];
                const TField &f = columns[k];
                double id = 0;
                QString value;
                const bool number = d->Type == u'n' || d->Type == u'N';
                if (d->SourceKey) {
                    id = f.AsFloat();
                    value = LoadSourceValue(*d, id, row);
                } else if (number) {
                    value = LoadedNumberText(f);
                } else {
                    value = d->Type == u'd' ? ShownDate(f) : f.AsString();
                }
                m_loadingOrder = d->Orders;
                const int i = StoreFieldOf(named[k], d->Name, d->Type, table, value, value, row, id, id, d->FrameNo,
                                           rid, d->SourceKey);
                m_loadingOrder = 0;
                TFieldRec &r = *Fields[size_t(i)];
                r.ParentRow = parentRow;
                // A NULL number stays empty (not "0") and is written back as NULL while it stays so.
                r.StoredNull = (number || d->SourceKey) && f.IsNull();
                if (r.StoredNull && !d->SourceKey)
                    r.Value = r.OldValue = QString();
            }
        }
        FrameRowCounts[frame] = std::max(FrameRowCounts.value(frame, 0), row);
        q->Close();
    }

    Trace(QStringLiteral("# 2#Loading no-save fields"));
    for (const TFieldDef &d : AllDefinitions) {
        if (!d.SaveTableName.isEmpty())
            continue;
        const int rows = FrameRowCounts.value(d.FrameNo, 0);
        for (int row = 1; row <= rows; ++row) {
            QString value;
            if (d.Name.startsWith(QLatin1String("old"), Qt::CaseInsensitive)) {
                const int i = IndexOfField(d.Name.mid(3), row);
                if (i >= 0)
                    value = Fields[size_t(i)]->OldValue;
            }
            StoreField(d.Name, d.Type, QString(), value, value, row, 0, 0, d.FrameNo, 0, d.SourceKey);
            if (IsSubFrame(d.FrameNo))
                Fields[size_t(IndexOfFieldInTable(d.Name, QString(), row))]->ParentRow = ParentRowOf(d.FrameNo, row);
        }
    }
    SortFrameOrder();
    SavedMainRecordId = MainRecordId = LoadedRecordId;
    if (DataFound && !MainTable.isEmpty()) {
        if (const std::optional<qint64> mark = ReadMark(MainRecordId)) {
            MarkRecordId = MainRecordId;
            LoadedMark = *mark;
        }
    }
    Trace(QStringLiteral("#resetlevel#"));
}

void TStoreData::LoadFromSource(double sourceRecordId, double templateId)
{
    LATemplateId = templateId;
    SourceRecordId = sourceRecordId;
    Load(sourceRecordId);
    LATemplateId = SourceRecordId = ParentRecordId = 0;
    ChildDoc = QStringLiteral("F");
}

// ---------------------------------------------------------------------------------------------------------------
// Guards

QString TStoreData::CheckDeleteAllowed() const
{
    QString why;
    if (StoredApproval > ApprovalLevel)
        why = QStringLiteral("EntryDoc has been approved by higher authority. Cannot delete");
    if (!DeleteControlField.isEmpty()) {
        const int i = IndexOfField(DeleteControlField, 1);
        if (i < 0)
            return QStringLiteral("Invalid control field");
        const QString v = Fields[size_t(i)]->Value;
        if (v.compare(QLatin1String("f"), Qt::CaseInsensitive) == 0)
            why = QStringLiteral("Deleting this document is not allowed.");
        else if (v.compare(QLatin1String("t"), Qt::CaseInsensitive) != 0)
            why = v;
    }
    return why;
}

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

void TStoreData::CheckNames() const
{
    SqlDialect::quoteIdent(MainTable.toUpper());
    // Each name once: the fields of every row repeat the names of the first, mostly as the very same text
    // (shared with the definition), which is known by where its characters are without reading them.
    QSet<QPair<const QChar *, qsizetype>> seen;
    QSet<QString> checked;
    auto check = [&](const QString &name) {
        const QPair<const QChar *, qsizetype> at{name.constData(), name.size()};
        if (seen.contains(at))
            return;
        if (!checked.contains(name)) {
            SqlDialect::quoteIdent(name);
            checked.insert(name);
        }
        seen.insert(at);
    };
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

TStoreData::TableSlots &TStoreData::SlotsOf(TQuery &t)
{
    TableSlots *pos = &m_freshSlots;
    if (m_saving) {
        // Most records of a save follow one of the same table: the last answer is checked first.
        if (m_lastSlots && m_lastSlotsQuery == &t && m_lastSlotsTable == CurrentTable)
            pos = m_lastSlots;
        else
            pos = &m_savedTableSlots[TablePrefix.trimmed().toUpper() + u'|' + CurrentTable.toUpper()];
        m_lastSlots = pos;
        m_lastSlotsQuery = &t;
        m_lastSlotsTable = CurrentTable;
        if (!pos->fieldNames.isEmpty() && pos->fieldNames == t.FieldNames())
            return *pos;
    }
    *pos = TableSlots();
    pos->fieldNames = t.FieldNames();
    auto at = [&](const QString &name) { return t.HasField(name) ? int(t.FieldNames().indexOf(t.FieldByName(name).FieldName())) : -1; };
    pos->approval = at(QStringLiteral("Approval"));
    pos->userName = at(QStringLiteral("UserName"));
    pos->modifiedOn = at(QStringLiteral("ModifiedOn"));
    pos->parentRow = at(QStringLiteral("parentrow"));
    pos->siteNo = at(QStringLiteral("SiteNo"));
    pos->laTemplateId = at(QStringLiteral("LATemplateId"));
    pos->cancel = at(QStringLiteral("cancel"));
    pos->rowNumber = at(CurrentTable + QStringLiteral("row"));
    return *pos;
}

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

void TStoreData::Save()
{
    // Every date and time the save writes is of one moment.
    const Clock::Run oneReading;
    Trace(QStringLiteral("#savelevel#"));
    Trace(QStringLiteral("# 1#Writing to tables ") + TransId);
    CheckNames();
    if (CheckGuards) {
        if (StoredApproval > ApprovalLevel && ApprovalStatus.toLower() != QLatin1String("e"))
            Raise(QStringLiteral("EntryDoc has been approved by higher authority. Cannot change"));
        if (!SaveControlField.isEmpty()) {
            Trace(QStringLiteral("# 2#Evaluating save control ") + SaveControlField);
            const int i = IndexOfField(SaveControlField, 1);
            if (i < 0)
                Raise(QStringLiteral("Invalid control field"));
            if (Fields[size_t(i)]->Value.compare(QLatin1String("t"), Qt::CaseInsensitive) != 0)
                Raise(QStringLiteral("Saving this document is not allowed. May be due to insufficiant details."));
        }
        if (MainRecordId > 0 && NoChange.contains(u'e') && IsExported())
            Raise(QStringLiteral("Transaction has been exported. Cannot change"));
    }
    CheckAsLoaded();
    SortSaveOrder();
    struct Saving
    {
        TStoreData *store;
        explicit Saving(TStoreData *s) : store(s) { store->m_saving = true; }
        ~Saving()
        {
            store->m_saving = false;
            store->m_savedTableColumns.clear();
            store->m_savedTableSlots.clear();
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

void TStoreData::CancelPendingRows()
{
    for (const QPointer<TQuery> &q : std::as_const(m_usedQueries)) {
        if (!q)
            continue;
        if (q->DatasetState() == TQuery::State::Edit || q->DatasetState() == TQuery::State::Insert)
            q->Cancel();
        q->Close();
    }
    m_table = nullptr;
}

void TStoreData::WriteTables()
{
    CurrentTable.clear();
    RowIdTable.clear();
    m_rowIds.clear();
    m_rowOfId.clear();
    m_table = nullptr;
    m_firstRecordOfSave = true;
    DeleteRemovedRecords();

    bool pending = false;
    bool begun = false;
    int currentRow = 0;
    for (int i = 0; i < int(Fields.size()); ++i) {
        const TFieldRec &r = *Fields[size_t(i)];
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
            m_table = OpenTable(CurrentTable, nullptr, true);
            if (!m_table)
                Raise(CurrentTable + QStringLiteral(" Component not found in DataModule"));
            BeginRow(i);
            pending = true;
            currentRow = r.Row;
            if (!begun) {
                SavedMainRecordId = CurrentRecordId;
                begun = true;
            }
        } else if (r.Row != currentRow) {
            PostRecord();
            if (StatusPanel)
                ShowStatus(QStringLiteral("Storing row no. ") + QString::number(r.Row));
            BeginRow(i);
            currentRow = r.Row;
        }
        WriteField(*Fields[size_t(i)]);
        if (!m_rowIds.contains({r.FrameNo, r.Row}))
            AddTableRowId(r.FrameNo, r.SaveTable);
    }
    if (pending)
        PostRecord();
    WriteHistory(false);
    AdvanceMark(MainRecordId);
    if (MDMap && !IsCancelled) {
        GiveMapHooks();
        MDMap->Post(TransId, false);
    }
    Trace(QStringLiteral("#resetlevel#"));
}

void TStoreData::SaveWithSourceIds(double primaryRecordId, double sourceRecordId, double templateId)
{
    PrimaryRecordId = primaryRecordId;
    SourceRecordId = sourceRecordId;
    LATemplateId = templateId;
    struct Reset
    {
        TStoreData *s;
        ~Reset() { s->PrimaryRecordId = s->SourceRecordId = s->LATemplateId = s->ParentRecordId = 0; }
    } reset{this};
    Save();
}

void TStoreData::DeleteRemovedRecords()
{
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
    CurrentTable.clear();
}

void TStoreData::WriteField(const TFieldRec &r)
{
    TQuery &t = *m_table;
    // A new record of an autogenerate field takes the next number, unless the user typed one to keep.
    if (r.RecordId <= 0 && IsSequenceField(r.FieldName) && !IsKeptSequenceField(r.FieldName))
        const_cast<TFieldRec &>(r).Value = GetNextSequenceNo(r.FieldName, false);
    QVariant v;
    static constexpr QLatin1StringView primary("primaryrecordid"), source("sourcerecordid"), parent("parentrecordid");
    if (r.Value == primary || r.Value == source || r.Value == parent) {
        const double id = r.Value == primary ? PrimaryRecordId : r.Value == source ? SourceRecordId : ParentRecordId;
        v = qint64(std::llround(id));
        if (r.Value != parent) {
            TFieldRec &w = const_cast<TFieldRec &>(r);
            if (w.IsKey)
                w.IdValue = id;
            else
                w.Value = IdText(id);
        }
    } else if (r.IsKey) {
        if (!(r.StoredNull && r.IdValue == 0))
            v = r.IdValue;
    } else if (IsRowColumn(r.FieldName, r.SaveTable)) {
        v = r.Row;
    } else if (r.FieldType == u'n') {
        if (!(r.StoredNull && QStringView(r.Value).trimmed().isEmpty()))
            v = StoredNumber(r.Value);
    } else if (r.FieldType == u'd') {
        v = StoredDate(r.Value, r.FieldName);
    } else {
        v = r.Value;
    }
    if (Tracing())
        Trace(QStringLiteral("# 4#") + r.FieldName + QStringLiteral(" = ") + v.toString());
    t.FieldByName(r.FieldName).SetValue(v);
}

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
        if (t.LocateKey(idColumn, qint64(std::llround(r.RecordId)))) {
            t.Edit();
            if (m_firstRecordOfSave && t.HasField(QStringLiteral("Approval")))
                t.FieldByName(QStringLiteral("Approval")).SetValue(ApprovalLevel);
        } else {
            AppendRecord();
        }
        if (isMain)
            IsNewDocument = false;
    } else {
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
    if (isMain)
        MainRecordId = LoadedRecordId = CurrentRecordId;
    AddRowId(r.FrameNo, r.Row, CurrentRecordId, CurrentTable);
    WriteStandardColumns(index);
    m_firstRecordOfSave = false;
}

void TStoreData::WriteStandardColumns(int index)
{
    const TFieldRec &r = *Fields[size_t(index)];
    TQuery &t = *m_table;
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
    const int sub = int(SubFrames.indexOf(QString::number(r.FrameNo)));
    if (sub >= 0 && r.ParentRow != 0) {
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
    if (!t.Active())
        t.Open();
    t.Append();
    TableSlots &pos = SlotsOf(t);
    if (!pos.numericKnown) {
        for (const SchemaCatalogue::Column &c : TableColumns(CurrentTable, CurrentSchema()))
            if (SchemaCatalogue::IsNumericType(c.type) && t.HasField(c.name))
                pos.numeric << int(t.FieldNames().indexOf(t.FieldByName(c.name).FieldName()));
        pos.numericKnown = true;
    }
    for (const int c : std::as_const(pos.numeric))
        t.Fields(c).SetValue(0);
    if (CurrentRecordId == 0)
        CurrentRecordId = double(GenerateRecordId(CurrentTable, 0));
    if (Tracing())
        Trace(QStringLiteral("# 4#RecordId = ") + IdText(CurrentRecordId));
    t.FieldByName(CurrentTable + QStringLiteral("id")).SetValue(qint64(std::llround(CurrentRecordId)));
    if (m_firstRecordOfSave && pos.approval >= 0)
        t.Fields(pos.approval).SetValue(ApprovalLevel);
    if (!SameName(CurrentTable, MainTable))
        t.FieldByName(MainTable + QStringLiteral("ID")).SetValue(qint64(std::llround(MainRecordId)));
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
    QString prefix = TablePrefix.trimmed();
    if (prefix.endsWith(u'.'))
        prefix.chop(1);
    return prefix.isEmpty() ? QString() : CompanySchema(prefix);
}

void TStoreData::PostRecord()
{
    TQuery &t = *m_table;
    const QString name = t.objectName();
    const QString idColumn = name + QStringLiteral("id");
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
            for (int c = 0; c < t.FieldCount(); ++c)
                t.Fields(c).SetValue(values.value(c));
        }
        try {
            EnsureUniqueNumbers();
            if (StoreLimits().FailNextPosts > 0) {
                --StoreLimits().FailNextPosts;
                throw EDatabaseBusy(QStringLiteral("database table is locked: ") + name);
            }
            t.Post();
        } catch (...) {
            const bool editing = t.DatasetState() == TQuery::State::Edit || t.DatasetState() == TQuery::State::Insert;
            if (n == 1 && editing)
                for (int c = 0; c < t.FieldCount(); ++c)
                    values << t.Fields(c).Value();
            throw;
        }
    };
    WithRetries(attempt);
}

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
    for (int i = 0; i < SequenceFields.size(); ++i)
        if (SameName(SequenceFields[i], field))
            return i;
    return -1;
}

bool TStoreData::IsKeptSequenceField(const QString &field) const
{
    return KeptSequenceFields.contains(field, Qt::CaseInsensitive);
}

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
        if (d.ModeOfEntry.trimmed().toLower() != QLatin1String("autogenerate") || SequenceIndex(d.Name) >= 0)
            continue;
        q->ParamByName(QStringLiteral("t")).SetAsString(TransId);
        q->ParamByName(QStringLiteral("f")).SetAsString(d.Name);
        q->Open();
        SequenceFields << d.Name;
        SequenceTransTypes << TransId;
        SequencePrefixes << (q->Eof() ? QString() : q->Fields(0).AsString());
        q->Close();
    }
}

void TStoreData::UpdateSequenceRow(const std::function<bool()> &attempt)
{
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

QString TStoreData::GetNextSequenceNo(const QString &field, bool peek)
{
    const int e = SequenceIndex(field);
    if (e < 0)
        return {};
    QString prefix = TablePrefix.trimmed();
    prefix.remove(u'.');
    TQuery *q = WorkQuery(TransId + prefix + QStringLiteral("Sequence"));
    const QString chosen = SequencePrefixes.value(e);
    const QString sql = QStringLiteral("Select * FROM ") + TableText(QStringLiteral("SEQUENCE"))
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
    if (!read()) {
        q->Close();
        return {};
    }
    QString number = SequenceText(q->FieldByName(QStringLiteral("PREFIX")).AsString(), QString::number(lastNo()));
    if (peek) {
        q->Close();
        return number;
    }
    // The number handed out is the one whose LASTNO this update advanced: a row another workstation advanced
    // after the read changes nothing here and is read again.
    TQuery *u = WorkQuery(QStringLiteral("sd_sequenceupdate"));
    u->SetSQL(QStringLiteral("Update ") + TableText(QStringLiteral("SEQUENCE"))
              + QStringLiteral(" set LASTNO = :next where Sequenceid = :id and coalesce(LASTNO, 0) = :seen"));
    UpdateSequenceRow([&] {
        if (!read()) {
            number.clear();
            return true;
        }
        const qint64 seen = lastNo();
        const QVariant id = q->FieldByName(QStringLiteral("Sequenceid")).Value();
        const QString rowPrefix = q->FieldByName(QStringLiteral("PREFIX")).AsString();
        q->Close();
        if (StoreLimits().BeforeSequenceUpdate)
            StoreLimits().BeforeSequenceUpdate();
        if (StoreLimits().FailNextSequenceUpdates > 0) {
            --StoreLimits().FailNextSequenceUpdates;
            throw EDatabaseBusy(QStringLiteral("database table is locked: SEQUENCE"));
        }
        u->ParamByName(QStringLiteral("next")).SetAsInteger(seen + 1);
        u->ParamByName(QStringLiteral("id")).SetValue(id);
        u->ParamByName(QStringLiteral("seen")).SetAsInteger(seen);
        u->ExecSQL();
        if (u->RowsAffected() == 0)
            return false;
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
    mark(QStringLiteral("ACTIVESEQUENCE = 'T'"), QStringLiteral("F"));
    mark(QStringLiteral("PREFIX = :p"), QStringLiteral("T"));
}

void TStoreData::EnsureUniqueNumbers()
{
    if (!IsNewDocument || SequenceFields.isEmpty())
        return;
    TQuery &t = *m_table;
    const QString table = t.objectName();
    const QVariant id = t.FieldByName(table + QStringLiteral("id")).Value();
    TQuery *q = WorkQuery(QStringLiteral("sd_uniquenumber"));
    bool changed = true;
    for (int pass = 1; changed; ++pass) {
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
    QStringList visited;
    for (auto d = AllDefinitions.rbegin(); d != AllDefinitions.rend(); ++d) {
        const QString table = d->SaveTableName.toUpper();
        if (table.isEmpty() || visited.contains(table, Qt::CaseInsensitive))
            continue;
        visited << table;
        CurrentTable = table;
        m_table = OpenTable(table, nullptr, true);
        const QString idColumn = table + QStringLiteral("id");
        QList<double> ids;
        for (m_table->First(); !m_table->Eof(); m_table->Next()) {
            const double id = m_table->FieldByName(idColumn).AsFloat();
            if (RecordInDocument(table, id))
                ids << id;
        }
        if (cancel && !m_table->HasField(QStringLiteral("cancel")))
            continue;
        for (const double id : std::as_const(ids)) {
            if (!cancel) {
                Trace(QStringLiteral("# 2#Deleting from table ") + table + QStringLiteral(" record ") + IdText(id));
                DeleteRecord(id);
                continue;
            }
            Trace(QStringLiteral("# 2#Cancelling in ") + table + QStringLiteral(" record ") + IdText(id));
            if (!m_table->Locate(idColumn, qint64(std::llround(id))))
                continue;
            m_table->Edit();
            m_table->FieldByName(QStringLiteral("cancel")).SetValue(QStringLiteral("T"));
            if (m_table->HasField(QStringLiteral("ModifiedOn")))
                m_table->FieldByName(QStringLiteral("ModifiedOn")).SetValue(NowText(false));
            PostRecord();
        }
    }
    CurrentTable.clear();
}

void TStoreData::Delete(double)
{
    IsNewDocument = false;
    Trace(QStringLiteral("#savelevel#"));
    Trace(QStringLiteral("# 1#Deleting transaction ") + TransId + QStringLiteral(" Record ") + IdText(MainRecordId));
    CheckNames();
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
        if (NoChange.contains(u'e') && IsExported())
            Raise(QStringLiteral("Transaction has been exported. Cannot Delete/Cancel."));
    }
    CheckAsLoaded();
    RemoveRecordsOfTables(false);
    WriteHistory(true);
    // The document is gone: nothing stored is held any more.
    m_markPending = true;
    m_pendingMarkRecordId = 0;
    m_pendingMark = 0;
    if (MDMap && !IsCancelled) {
        GiveMapHooks();
        MDMap->Post(TransId, true);
    }
    Trace(QStringLiteral("#resetlevel#"));
}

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
// History

int TStoreData::MaxModNo(double recordId)
{
    // A query of its own: sharing the history insert's would prepare both texts again at every save.
    TQuery *q = WorkQuery(QStringLiteral("sd_historymodno"));
    q->SetSQL(QStringLiteral("select max(modno) as cnt from ") + SqlDialect::quoteIdent(TransId.toUpper() + QStringLiteral("HISTORY"))
              + QStringLiteral(" where recordid=:r"));
    q->ParamByName(QStringLiteral("r")).SetValue(qint64(std::llround(recordId)));
    q->Open();
    const int m = q->Eof() ? 0 : int(q->Fields(0).AsInteger());
    q->Close();
    return m;
}

std::optional<qint64> TStoreData::ReadMark(double recordId)
{
    TQuery *q = WorkQuery(QStringLiteral("sd_mark"));
    q->SetSQL(QStringLiteral("select * from ") + TableText(MainTable) + QStringLiteral(" where ")
              + SqlDialect::quoteIdent(MainTable.toUpper() + QStringLiteral("id")) + QStringLiteral(" = :r"));
    q->ParamByName(QStringLiteral("r")).SetValue(qint64(std::llround(recordId)));
    q->Open();
    if (q->Eof()) {
        q->Close();
        return std::nullopt;
    }
    const bool counted = q->HasField(MarkColumn());
    const qint64 mark = counted ? q->FieldByName(MarkColumn()).AsInteger() : 0;
    q->Close();
    if (counted)
        return mark;
    return m_historyOpen && !NoHistory ? MaxModNo(recordId) : 0;
}

void TStoreData::CheckAsLoaded()
{
    if (MarkRecordId == 0)
        return;
    Trace(QStringLiteral("# 2#Checking the stored document is as loaded"));
    const std::optional<qint64> mark = ReadMark(MarkRecordId);
    if (!mark || *mark != LoadedMark)
        Raise(ChangedElsewhereText());
}

void TStoreData::AdvanceMark(double recordId)
{
    if (recordId == 0 || MainTable.isEmpty())
        return;
    const QString table = TableText(MainTable);
    bool counted = false;
    for (const SchemaCatalogue::Column &c : TableColumns(MainTable, CurrentSchema()))
        counted = counted || SameName(c.name, MarkColumn());
    if (counted) {
        TQuery *q = WorkQuery(QStringLiteral("sd_markadvance"));
        q->SetSQL(QStringLiteral("update ") + table + QStringLiteral(" set ") + SqlDialect::quoteIdent(MarkColumn())
                  + QStringLiteral(" = coalesce(") + SqlDialect::quoteIdent(MarkColumn()) + QStringLiteral(", 0) + 1 where ")
                  + SqlDialect::quoteIdent(MainTable.toUpper() + QStringLiteral("id")) + QStringLiteral(" = :r"));
        q->ParamByName(QStringLiteral("r")).SetValue(qint64(std::llround(recordId)));
        q->ExecSQL();
    }
    const std::optional<qint64> mark = ReadMark(recordId);
    m_markPending = true;
    m_pendingMarkRecordId = mark ? recordId : 0;
    m_pendingMark = mark.value_or(0);
}

void TStoreData::WriteHistory(bool whole)
{
    if (!m_historyOpen || IsNewDocument || NoHistory)
        return;
    Trace(QStringLiteral("# 2#Saving to history table."));
    const int amended = IndexOfField(QStringLiteral("TransAmended"), 1);
    if (amended >= 0) {
        const QString v = Fields[size_t(amended)]->Value.toLower();
        if (v != QLatin1String("t") && v != QLatin1String("yes"))
            return;
    }
    const QString table = TransId.toUpper() + QStringLiteral("HISTORY");
    const int modNo = MaxModNo(SavedMainRecordId) + 1;
    for (const QString &f : std::as_const(TrackedFields))
        DerivedFields.removeAll(f);

    const QList<SchemaCatalogue::Column> columns = TableColumns(table);
    auto length = [&](const char *c) {
        for (const SchemaCatalogue::Column &col : columns)
            if (SameName(col.name, QLatin1String(c)))
                return col.length;
        return 0;
    };
    const int newLength = length("newvalue"), oldLength = length("oldvalue");
    auto fit = [](const QString &text, int max) { return max > 0 && text.size() > max ? QStringLiteral("******") : text; };
    const QString now = SqlDialect::IsoDateTime(TPDM::Instance() ? TPDM::Instance()->ServerNow() : Clock::now());

    TQuery *q = WorkQuery(QStringLiteral("sd_history"));
    q->SetSQL(QStringLiteral("insert into ") + SqlDialect::quoteIdent(table)
              + QStringLiteral(" (MODIFIEDDATE, recordid, USERNAME, fieldname, modno, frameno, parentrow, tablerecid, "
                               "idvalue, oldidvalue, rowno, newvalue, delflag, oldvalue, transdeleted) values (:md, :rid, "
                               ":un, :fn, :mn, :fr, :pr, :tr, :iv, :oiv, :rn, :nv, :df, :ov, :td)"));
    // The parameters stay while the text does: looked up once. The ones every row shares are set once.
    TParam &fn = q->ParamByName(QStringLiteral("fn")), &fr = q->ParamByName(QStringLiteral("fr")),
           &pr = q->ParamByName(QStringLiteral("pr")), &tr = q->ParamByName(QStringLiteral("tr")),
           &iv = q->ParamByName(QStringLiteral("iv")), &oiv = q->ParamByName(QStringLiteral("oiv")),
           &rn = q->ParamByName(QStringLiteral("rn")), &nv = q->ParamByName(QStringLiteral("nv")),
           &df = q->ParamByName(QStringLiteral("df")), &ov = q->ParamByName(QStringLiteral("ov"));
    q->ParamByName(QStringLiteral("md")).SetAsString(now);
    q->ParamByName(QStringLiteral("rid")).SetValue(qint64(std::llround(SavedMainRecordId)));
    q->ParamByName(QStringLiteral("un")).SetAsString(UserName);
    q->ParamByName(QStringLiteral("mn")).SetAsInteger(modNo);
    q->ParamByName(QStringLiteral("td")).SetAsString(whole ? QStringLiteral("T") : QStringLiteral("F"));
    for (const auto &r : Fields) {
        const bool deleted = r->Row == -1;
        // The same text is the same value, number or not.
        if (!whole && !deleted && r->Value == r->OldValue)
            continue;
        if (r->SaveTable.isEmpty() || DerivedFields.contains(r->FieldName.toLower()))
            continue;
        if (IsRowColumn(r->FieldName, r->SaveTable))
            continue;
        bool write = whole;
        if (!write && deleted)
            write = !r->OldValue.isEmpty() && !(r->FieldType == u'n' && NumberOf(r->OldValue) == 0);
        else if (!write && r->FieldType == u'n')
            write = !SameNumber(r->Value, r->OldValue);
        else if (!write)
            write = r->Value != r->OldValue;
        if (!write)
            continue;
        fn.SetAsString(r->FieldName);
        fr.SetAsInteger(r->FrameNo);
        pr.SetAsInteger(r->ParentRow == -1 ? r->DeletedParentRow : r->ParentRow);
        tr.SetValue(qint64(std::llround(r->RecordId)));
        iv.SetAsFloat(r->IdValue);
        oiv.SetAsFloat(r->OldIdValue);
        rn.SetAsInteger(deleted ? r->DeletedRow : r->Row);
        nv.SetAsString(deleted ? QString() : fit(r->Value, newLength));
        df.SetAsString(deleted ? QStringLiteral("t") : QStringLiteral("f"));
        ov.SetAsString(fit(r->OldValue, oldLength));
        q->ExecSQL();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// After the commit, and after a rollback

void TStoreData::AcceptChanges()
{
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
        r.StoredNull = r.StoredNull && (r.IsKey ? r.IdValue == 0 : QStringView(r.Value).trimmed().isEmpty());
        r.RecordId = GetRowRecordId(r.FrameNo, r.Row);
        if (!r.SaveTable.isEmpty() && (tables.isEmpty() || tables.last() != r.SaveTable) && !tables.contains(r.SaveTable))
            tables << r.SaveTable;
        if (kept != k)
            Fields[kept] = std::move(Fields[k]);
        ++kept;
    }
    Fields.resize(kept);
    Invalidate();
    if (DataModule)
        for (const QString &t : std::as_const(tables))
            if (TQuery *q = DataModule->findChild<TQuery *>(t, Qt::FindDirectChildrenOnly))
                q->Close();
}

void TStoreData::UnplaceFrameRows(int frame)
{
    for (auto &r : Fields)
        if (r->FrameNo == frame && r->SaveTable.isEmpty() && r->RecordId == 0 && r->Row > 0)
            r->RecordId = RecordIdOfRow(frame, r->Row);
    for (auto &r : Fields) {
        if (r->FrameNo != frame || r->Row < 0)
            continue;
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
        r->Row = 0;
        for (const auto &saved : Fields)
            if (saved->FrameNo == frame && !saved->SaveTable.isEmpty() && saved->RecordId == r->RecordId && saved->Row >= 0) {
                r->Row = saved->Row;
                break;
            }
    }
    Invalidate();
}

TStoreSnapshot TStoreData::Snapshot() const
{
    TStoreSnapshot s;
    s.Fields.reserve(Fields.size());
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

void TStoreData::Restore(const TStoreSnapshot &s)
{
    Fields.clear();
    for (const TFieldRec &r : s.Fields)
        Fields.push_back(std::make_unique<TFieldRec>(r));
    Invalidate();
    RowIdTable.clear();
    m_rowIds.clear();
    m_rowOfId.clear();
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
    m_markPending = false;
    // Datasets may hold rows the rollback undid.
    CloseTables();
}
