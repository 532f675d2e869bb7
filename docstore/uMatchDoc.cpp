/*
 * Keeps the adjustment entries that the rows of a document hold in a match table. SetMatchName
 * reads the definition, then SetMatchTransId reads the fields, which depend on it. Load turns
 * stored records into Entries, ValidateRow brings a row's entries into line with the document's
 * amounts, and Save writes them back. Entries is a flat list with one element per field; elements
 * sharing EntryNo and Row form one record, and -1 in both marks a deleted one until Save removes
 * its stored record.
 */
#include "docstore/uMatchDoc.h"

#include "docstore/uStoreData.h"
#include "foundation/uConnection.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/DecimalText.h"
#include "platform/Exception.h"
#include "platform/SchemaCatalogue.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <QDate>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// A plain pointer without ownership: the map that it names clears it on destruction, so it does
// not outlive its object.
TMatchDoc *g_currentGroupMap = nullptr;

bool SameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Record ids travel as doubles. Rounding to the nearest integer before a comparison keeps
// 41.9999999 and 42 the same record, where a plain cast would give 41.
qint64 IdOf(double id)
{
    return qint64(std::llround(id));
}

// An amount of a text: "," separators dropped; 0 for an empty text or one that is no number.
double AmountOf(const QString &text)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(StripSeparators(text.trimmed()), &ok);
    return ok && std::isfinite(v) ? v : 0;
}

QString AmountText(double v)
{
    return FloatToText(v == 0 ? 0 : v); // no "-0"
}

// A group number as bound: a number when the text is one, else the text itself (then it matches no group).
QVariant GroupNumberValue(const QString &text)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? QVariant(v) : QVariant(text);
}

void Raise(const QString &message)
{
    throw EDatabaseError(message);
}

// A column that the result does not have reads as empty text, so tables without the optional
// columns still load.
QString FieldText(TQuery &q, const char *name)
{
    return q.HasField(QLatin1String(name)) ? q.FieldByName(QLatin1String(name)).AsString() : QString();
}

// A date column as the program shows it: "dd/MM/yyyy".
QString ShownDate(const QString &stored)
{
    const QDateTime dt = SqlDialect::ParseStoredDateTime(stored);
    // Text that does not parse as a stored date is passed on unchanged rather than blanked.
    return dt.isValid() ? ShortDateText(dt.date()) : stored;
}

} // namespace

TMatchDoc *CurrentGroupMap()
{
    return g_currentGroupMap;
}

void SetCurrentGroupMap(TMatchDoc *map)
{
    g_currentGroupMap = map;
}

// Always sets the amount: 0 when no group map is current.
void CurrentGroupMapAdjustedAmount(const QString &company, double &amount)
{
    amount = g_currentGroupMap ? g_currentGroupMap->GetAdjustedAmount(company) : 0;
}

TMatchDoc::TMatchDoc() = default;

TMatchDoc::~TMatchDoc()
{
    // Another map may have become current meanwhile, so the pointer is cleared just when it still
    // names this object.
    if (g_currentGroupMap == this)
        g_currentGroupMap = nullptr;
}

void TMatchDoc::Trace(const QString &line) const
{
    if (TraceHook)
        TraceHook(line);
}

// An explicitly set DatabaseName wins over the store's; without either the name is empty.
QString TMatchDoc::Database() const
{
    if (!DatabaseName.isEmpty())
        return DatabaseName;
    return Store ? Store->DatabaseName() : QString();
}

// Gives the object under which the queries are kept. Without a DataModule, one of its own is
// created on first use and lives as long as this map.
QObject *TMatchDoc::Module()
{
    if (DataModule)
        return DataModule;
    if (!m_ownModule)
        m_ownModule = std::make_unique<QObject>();
    return m_ownModule.get();
}

// Finds the first field of that name without regard to case, or -1; callers must test the result
// before indexing.
int TMatchDoc::FieldIndex(const QString &name) const
{
    for (size_t i = 0; i < MatchFields.size(); ++i)
        if (SameName(MatchFields[i].Name, name))
            return int(i);
    return -1;
}

// An empty document field matches nothing. Without that test, a setting left blank in the
// definition would match each field whose MatchSource is blank.
bool TMatchDoc::IsDocumentField(const TMatchFields &field, const QString &documentField) const
{
    // The definition names the document field; the match field carrying it is named alike or sourced from it.
    return !documentField.trimmed().isEmpty()
           && (SameName(field.Name, documentField.trimmed()) || SameName(field.MatchSource, documentField.trimmed()));
}

// ---------------------------------------------------------------------------------------------------------------
// Definition

void TMatchDoc::SetMatchName(const QString &name)
{
    // A repeated call with the same name keeps the definition already read, and with it the loaded
    // fields.
    if (m_definitionRead && name == MatchName)
        return;
    // The query compares against LCase(transid), so the bound value has to be in lower case as
    // well.
    TransId = TransId.toLower();
    const QString fail = QStringLiteral("SetMatchName : No fields named ") + name + QStringLiteral("in MatchDef");
    TQuery *q = TQuery::GetQuery(QStringLiteral("GenQuery"), Database(), Module());
    q->SetSQL(QStringLiteral("select * From MATCHDEF where MatchName = :n and LCase(transid) = :t"));
    q->ParamByName(QStringLiteral("n")).SetAsString(name);
    q->ParamByName(QStringLiteral("t")).SetAsString(TransId);
    q->Open();
    if (q->Eof()) {
        q->Close();
        Raise(fail);
    }
    MatchDefId = q->FieldByName(QStringLiteral("MatchDefId")).AsFloat();
    MatchFrameNo = int(q->FieldByName(QStringLiteral("FrameNo")).AsInteger());
    ControlField = FieldText(*q, "ControlField").trimmed();
    const QString defTransId = FieldText(*q, "TRANSID").trimmed();
    ParentTransid = FieldText(*q, "ParentTransid").trimmed();
    // Without a parent of its own, the definition acts as its own parent. Load filters by the
    // parent values and EditGroupRecord stamps them on new records, so they must be filled in
    // either case.
    if (ParentTransid.isEmpty())
        ParentTransid = defTransId;
    ParentMatchDefId = q->HasField(QStringLiteral("ParentMatchDefId"))
                           ? q->FieldByName(QStringLiteral("ParentMatchDefId")).AsFloat()
                           : 0;
    // A missing column and a stored 0 both end here, and the definition's own id takes the
    // parent's place.
    if (ParentMatchDefId <= 0)
        ParentMatchDefId = MatchDefId;
    const QString matchTransId = FieldText(*q, "MATCHTRANSID").trimmed();
    ValidateField1 = FieldText(*q, "ValidateField1").trimmed();
    ValidateField2 = FieldText(*q, "ValidateField2").trimmed();
    DateFieldName = FieldText(*q, "DateFieldName").trimmed();
    IdField = FieldText(*q, "IdField").trimmed();
    AutoShow = FieldText(*q, "AutoShow").trimmed();
    Heading1 = FieldText(*q, "Heading1");
    Heading2 = FieldText(*q, "Heading2");
    q->Close();

    // The match form's open items: the IView named like the group map.
    SQLText.clear();
    q->SetSQL(QStringLiteral("Select QueryMasterid from QUERYMASTER where LCase(QueryName) = :n"));
    q->ParamByName(QStringLiteral("n")).SetAsString(name.toLower());
    q->Open();
    const bool hasView = !q->Eof();
    const double viewId = hasView ? q->FieldByName(QStringLiteral("QueryMasterid")).AsFloat() : 0;
    q->Close();
    // Both the view and its SQL text must exist; if either is absent the call fails with the same
    // message as a missing definition.
    bool hasSql = false;
    if (hasView) {
        q->SetSQL(QStringLiteral("Select SQLText from QUERYSQL where QueryMasterid = :id"));
        q->ParamByName(QStringLiteral("id")).SetAsFloat(viewId);
        q->Open();
        hasSql = !q->Eof();
        if (hasSql)
            SQLText = q->FieldByName(QStringLiteral("SQLText")).AsString();
        q->Close();
    }
    if (!hasSql)
        Raise(fail);
    // The name is taken over after every read has succeeded, so a repeated call after a failure
    // reads the definition again instead of returning early.
    MatchName = name;
    MatchTransId = matchTransId;
    m_definitionRead = true;
    m_loadedTransId.clear(); // the fields' sources depend on the definition: SetMatchTransId reads them again
}

void TMatchDoc::SetMatchTransId(const QString &typeId)
{
    // An empty m_loadedTransId means that the fields are not loaded or are out of date, so they
    // are read even when the type is the same.
    if (!m_loadedTransId.isEmpty() && typeId == m_loadedTransId)
        return;
    MatchTransId = typeId;
    LoadMatchFields();
    if (MatchFields.empty())
        Raise(QStringLiteral("SetMatchTransId : No fields in ") + typeId);
    // Remembered after the check for fields, so a type that failed is read again on the next call.
    m_loadedTransId = typeId;
}

// Rebuilds MatchFields in the order of the "orders" column. That order carries over into the
// entries of each record, and CheckRowChanged depends on it when it pairs dates with group orders.
void TMatchDoc::LoadMatchFields()
{
    MatchFields.clear();
    MatchTable.clear();
    const QString db = Database();
    // The sources of a definition with MATCHRELATION rows come from them.
    QHash<QString, QString> relation; // target field lower-cased -> source field
    TQuery *q = TQuery::GetQuery(QStringLiteral("MatchPrmQuery"), db, Module());
    q->SetSQL(QStringLiteral("Select * from MATCHRELATION where Matchdefid = :id"));
    q->ParamByName(QStringLiteral("id")).SetAsFloat(MatchDefId);
    q->Open();
    // Decided by the definition id alone, while the rows used below must also fit TransId. A
    // definition whose rows all belong to other types therefore gives its fields empty sources and
    // does not fall back to the matchsource column.
    const bool related = !q->Eof();
    q->Close();
    if (related) {
        q->SetSQL(QStringLiteral("SELECT * FROM MATCHRELATION WHERE TRANSID = :t AND MATCHDEFID = :id"));
        q->ParamByName(QStringLiteral("t")).SetAsString(TransId);
        q->ParamByName(QStringLiteral("id")).SetAsFloat(MatchDefId);
        q->Open();
        for (; !q->Eof(); q->Next()) {
            const QString target = FieldText(*q, "TargetField").trimmed().toLower();
            // The first row for a target field wins; a plain insert would let a later duplicate
            // replace it.
            if (!relation.contains(target))
                relation.insert(target, FieldText(*q, "SourceField").trimmed());
        }
        q->Close();
    }

    // An older field table has no match-source column: the sources then come from MATCHRELATION only.
    const bool sourceColumn = SchemaCatalogue::ColumnExists(db, QStringLiteral("PARAMETERS"), QStringLiteral("matchsource"));
    q->SetSQL(QStringLiteral("Select name, ") + (sourceColumn ? QStringLiteral("matchsource, ") : QString())
              + QStringLiteral("sourcekey, savetablename, sourcefield, sourcetable, type, empty ,suggestive, decimals "
                               "from [PARAMETERS] where LCase(transid) = :t order by orders"));
    q->ParamByName(QStringLiteral("t")).SetAsString(MatchTransId.trimmed().toLower());
    q->Open();
    for (; !q->Eof(); q->Next()) {
        TMatchFields f;
        f.Name = FieldText(*q, "name").trimmed();
        // With relation rows in use, a field that has none gets an empty source, and CollectRow
        // then leaves it without a document value.
        f.MatchSource = related ? relation.value(f.Name.toLower()) : FieldText(*q, "matchsource").trimmed();
        f.IsKey = FieldText(*q, "sourcekey").trimmed().toLower() == u"t";
        f.SourceField = FieldText(*q, "sourcefield").trimmed();
        f.SourceTable = FieldText(*q, "sourcetable").trimmed();
        f.FieldType = FieldText(*q, "type").trimmed().toLower();
        f.NoValueColumn = IsYesFlag(FieldText(*q, "empty"));
        f.Suggestive = FieldText(*q, "suggestive").trimmed().toLower() == u"t";
        f.Decimals = int(q->FieldByName(QStringLiteral("decimals")).AsInteger());
        // The match table is the one in which the parentdocid field is saved. Without such a field
        // MatchTable stays empty, and MatchTableQuery raises when Save needs it.
        if (SameName(f.Name, QStringLiteral("parentdocid")))
            MatchTable = FieldText(*q, "savetablename").trimmed();
        MatchFields.push_back(f);
    }
    q->Close();
}

// ---------------------------------------------------------------------------------------------------------------
// Collecting and checking rows

QString TMatchDoc::GetMatchDate() const
{
    // Reads the value that CollectRow put into the date field, so the result belongs to the row
    // collected last.
    const int i = FieldIndex(DateFieldName);
    return i >= 0 ? MatchFields[size_t(i)].Value : QString();
}

// Fills MatchFields with the document's values for one row, from the screen callback or from the
// store, then compares that row's entries with them. The values are overwritten by the next row,
// so use them before collecting another.
void TMatchDoc::CollectRow(int row)
{
    const bool fromScreen = ScreenValue && !ReadFromStore;
    for (TMatchFields &f : MatchFields) {
        // A suggestive field that already has a value keeps it, from one row to the next too,
        // until ClearValues empties it.
        if (f.Suggestive && !f.Value.isEmpty())
            continue;
        if (fromScreen) {
            double id = 0;
            f.Value = ScreenValue(f.MatchSource, row, id);
            f.IdValue = id;
            continue;
        }
        f.Value.clear();
        f.IdValue = 0;
        if (!Store)
            continue;
        // The link to the document is its record id, not a text: the saved id when it is above 0,
        // else the current main id. Value stays empty.
        if (SameName(f.MatchSource, QStringLiteral("matchlink"))) {
            f.IdValue = Store->SavedMainRecordId > 0 ? Store->SavedMainRecordId : Store->MainRecordId;
            continue;
        }
        if (f.MatchSource.isEmpty())
            continue;
        // A field without a cell in this row is read from row 1, so a value held once for the
        // document serves its later rows too.
        int i = Store->IndexOfField(f.MatchSource, row);
        if (i < 0)
            i = Store->IndexOfField(f.MatchSource, 1);
        if (i >= 0) {
            const TFieldRec &r = *Store->Fields[size_t(i)];
            f.Value = r.Value;
            f.IdValue = r.IdValue;
        }
    }
    // The row number stands in until the row has a record id; WriteColumn replaces it on saving.
    for (TMatchFields &f : MatchFields)
        if (SameName(f.Name, QStringLiteral("parentdocid")) && f.Value.isEmpty())
            f.Value = QString::number(row);
    // Must follow the loops above, because it compares the entries with the freshly collected
    // values and may delete them.
    CheckRowChanged(row);
}

// Reads the store with the same fallback to row 1 as CollectRow, but leaves MatchFields alone.
QString TMatchDoc::DocumentValue(const QString &field, int row) const
{
    if (!Store || field.isEmpty())
        return QString();
    int i = Store->IndexOfField(field, row);
    if (i < 0)
        i = Store->IndexOfField(field, 1);
    return i >= 0 ? Store->Fields[size_t(i)]->Value : QString();
}

// Refreshes the row's live entries from the collected fields and looks for changes they cannot
// survive: another document id, an amount of the opposite sign, or the control field switched off.
// Any of these drops the row's entries, and ValidateRow then starts from a total of 0.
void TMatchDoc::CheckRowChanged(int row)
{
    IdChanged = SignChanged = ControlSwitchedOff = false;
    QString groupOrder;          // the GroupOrder value last seen
    bool groupOrderSeen = false;
    int pendingDate = -1;        // a "matchdate" entry met before any GroupOrder entry
    for (size_t i = 0; i < Entries.size(); ++i) {
        TMatchSaveFields &e = Entries[i];
        if (e.Row != row || e.EntryNo < 0)
            continue;
        const auto field = std::find_if(MatchFields.begin(), MatchFields.end(),
                                        [&](const TMatchFields &f) { return f.Name == e.FieldName; });
        if (field == MatchFields.end())
            continue;
        // These columns belong to the match record itself or are set by ValidateRow, so they are
        // not refreshed from the document.
        const QString name = field->Name.toLower();
        if (name == u"groupno" || name == u"companyname" || name == u"parentdocid" || name == u"adjustedvalue"
            || name == u"fullyadjusted" || (!ValidateField2.isEmpty() && field->Name == ValidateField2))
            continue;
        if (name == u"grouporder") {
            if (e.Value.trimmed().isEmpty())
                e.Value = QStringLiteral("1");
            // The date came before its order in the field sequence; now that the order is known to
            // be 1, the parked entry takes the document's date.
            if (e.Value.trimmed() == u"1" && pendingDate >= 0)
                Entries[size_t(pendingDate)].Value = GetMatchDate();
            groupOrder = e.Value.trimmed();
            groupOrderSeen = true;
            continue;
        }
        if (name == u"matchdate") {
            // Uses the order last seen in this walk: with 1 the date follows the document, with a
            // higher one it is left as it is.
            if (groupOrder == u"1")
                e.Value = GetMatchDate();
            if (!groupOrderSeen)
                pendingDate = int(i);
            continue;
        }
        if (field->Name == ValidateField1) {
            if (!e.Value.trimmed().isEmpty() && !field->Value.trimmed().isEmpty()) {
                // A change of sign needs two nonzero amounts: 100 against -40 counts, 100 against
                // 0 does not. The entry's amount is left for ValidateRow to adjust.
                const double a = AmountOf(e.Value), b = AmountOf(field->Value);
                if ((a > 0 && b < 0) || (a < 0 && b > 0))
                    SignChanged = true;
            }
            continue;
        }
        if (field->MatchSource.isEmpty() || (field->Suggestive && !field->Value.isEmpty()))
            continue;
        // The texts are compared when the entry has one. For a key field two differing ids count
        // as well, but an id of 0 means unknown and proves no change.
        if (IsDocumentField(*field, IdField)) {
            const bool differs = (!e.Value.isEmpty() && field->Value != e.Value)
                                 || (field->IsKey && e.IdValue != 0 && field->IdValue != 0
                                     && IdOf(field->IdValue) != IdOf(e.IdValue));
            if (differs)
                IdChanged = true;
        }
        if (IsDocumentField(*field, ControlField) && e.Value.trimmed().toLower() != u"t"
            && e.OldValue.trimmed().toLower() == u"t")
            ControlSwitchedOff = true;
        // The entry takes over the document's value after the comparisons above, which need the
        // earlier one.
        e.Value = field->Value;
        e.IdValue = field->IdValue;
    }
    // The flags are still set here, which tells DeleteRow that the row itself remains and the
    // other rows keep their numbers.
    if (IdChanged || SignChanged || ControlSwitchedOff)
        DeleteRow(row);
}

// Rounds to the given number of decimals, or to whole tens or hundreds when decimals is negative.
// At 2 decimals 2.675 gives 2.68 and 2.665 gives 2.66, since the digit before the 5 is odd in the
// first and even in the second.
double TMatchDoc::RoundAmount(int decimals, double x)
{
    // Rounded on the shortest text of the amount, the decimal it reads as (2.675, not the binary 2.67499999...),
    // halfway cases to the even digit.
    char text[NumberTextSize];
    // Works on the absolute value; the sign is put back on return, so negative amounts round as
    // mirror images of positive ones.
    const int n = WriteNumberText(std::fabs(x), text);
    // An "e" marks an exponent, and an "n" catches both "inf" and "nan"; none of these can be
    // handled digit by digit.
    if (std::find(text, text + n, 'e') != text + n || std::find(text, text + n, 'n') != text + n) {
        // Beyond the plain forms: whole numbers far above any amount's decimals, or amounts far below them.
        const double scale = std::pow(10.0, decimals);
        const double result = std::nearbyint(std::fabs(x) * scale) / scale;
        return x < 0 ? -result : result;
    }
    // The digits without the point, and how many of them are whole.
    char digits[NumberTextSize + 2];
    // For 2.675 the digits become 2675 with whole = 1. Text without a point leaves whole at -1,
    // and all its digits then count as whole.
    int count = 0, whole = -1;
    for (int i = 0; i < n; ++i) {
        if (text[i] == '.')
            whole = count;
        else
            digits[count++] = text[i];
    }
    if (whole < 0)
        whole = count;
    // How many leading digits survive: 2.675 at 2 decimals keeps 1 + 2 = 3. With negative
    // decimals, 1350 at -2 keeps 4 - 2 = 2.
    const int kept = whole + decimals;
    // There is no digit to drop, so the amount is returned exactly as it came, sign included.
    if (kept >= count)
        return x;
    double result = 0;
    // A negative count means that the rounding place lies beyond the first digit by more than one
    // position, as for 7 at -2 decimals, and the result is 0.
    if (kept >= 0) {
        const char next = digits[kept];
        bool rest = false;
        // Any nonzero digit after the 5 puts the dropped part above the half, so 2.6651 goes up to
        // 2.67 although the 6 is even.
        for (int i = kept + 1; i < count && !rest; ++i)
            rest = digits[i] != '0';
        // With no digit kept, the digit before the half counts as 0, which is even: 50 at -2
        // decimals gives 0, while 60 gives 100.
        const bool odd = kept > 0 && (digits[kept - 1] - '0') % 2 == 1;
        // The kept digits (after a 0 that takes a carry), one up when the dropped part is above the half or on it
        // after an odd digit, then zeros in place of dropped whole digits.
        char out[NumberTextSize + 4];
        int length = 0;
        out[length++] = '0';
        for (int i = 0; i < kept; ++i) {
            if (i == whole)
                out[length++] = '.';
            out[length++] = digits[i];
        }
        if (next > '5' || (next == '5' && (rest || odd))) {
            // Carries leftwards over nines and the point. For 9.995 at 2 decimals "09.99" becomes
            // "10.00"; the leading 0 guarantees that the walk ends inside the buffer.
            int i = length - 1;
            for (; out[i] == '9' || out[i] == '.'; --i)
                if (out[i] == '9')
                    out[i] = '0';
            ++out[i];
        }
        // Runs when decimals is negative: 1350 at -2 has "014" here and gets two zeros, giving
        // 1400.
        for (int i = kept; i < whole; ++i)
            out[length++] = '0';
        std::from_chars(out, out + length, result);
    }
    return x < 0 ? -result : result;
}

// Tells whether a group in RowGroupNumbers has a stored record with a GROUPORDER above 1 that is
// not on the deleted list. Callers fill RowGroupNumbers first, because with an empty list the
// query has no WHERE and looks through the whole table.
bool TMatchDoc::GroupHasLaterOrders()
{
    const QString t = MatchTable.toUpper();
    QString sql = QStringLiteral("SELECT ") + SqlDialect::quoteIdent(t + QStringLiteral("ID"))
                  + QStringLiteral(", GROUPORDER FROM ") + SqlDialect::quoteIdent(t);
    QStringList terms;
    for (int i = 0; i < RowGroupNumbers.size(); ++i)
        terms << QStringLiteral("GROUPNO = :G") + QString::number(i);
    if (!terms.isEmpty())
        sql += QStringLiteral(" WHERE (") + terms.join(QStringLiteral(" OR ")) + u')';
    TQuery *q = TQuery::GetQuery(QStringLiteral("DQCheckGroup") + QString::number(IdOf(TempId)), Database(), Module());
    q->SetSQL(sql);
    // The parameters are numbered like the terms above, G0 for the first group number, so both
    // loops must run over the same unchanged list.
    for (int i = 0; i < RowGroupNumbers.size(); ++i)
        q->ParamByName(QStringLiteral("G") + QString::number(i)).SetValue(GroupNumberValue(RowGroupNumbers[i]));
    q->Open();
    bool later = false;
    for (; !q->Eof() && !later; q->Next()) {
        if (q->FieldByName(QStringLiteral("GROUPORDER")).AsFloat() <= 1)
            continue;
        const double id = q->Fields(0).AsFloat();
        // Records that RemoveDelRows has just removed do not count as later adjustments.
        later = std::none_of(DeletedRecordIds.begin(), DeletedRecordIds.end(),
                             [&](double d) { return IdOf(d) == IdOf(id); });
    }
    q->Close();
    return later;
}

// Appends one entry per match field under a new common EntryNo, which makes them one record for
// Save. MaxEntryNo must be current, or the new number could join the fields to an existing entry
// of the row.
void TMatchDoc::AddAdjustment(int row, double amount1, double amount2)
{
    const int entryNo = MaxEntryNo + 1;
    MaxEntryNo = entryNo;
    for (const TMatchFields &f : MatchFields) {
        TMatchSaveFields e;
        e.FieldName = f.Name;
        e.TableName = MatchTable.toUpper();
        e.EntryNo = entryNo;
        e.Row = row;
        e.IsKey = f.IsKey;
        const QString name = f.Name.toLower();
        // A "0" from the document counts as not given, so it does not become a group number or
        // group order.
        const bool given = !f.MatchSource.isEmpty() && !f.Value.trimmed().isEmpty() && f.Value.trimmed() != u"0";
        // Without a number from the document the record opens a group of its own under a newly
        // generated id.
        if (name == u"groupno")
            e.Value = given ? f.Value : QString::number(qint64(GenerateRecordId(QString(), 0)));
        else if (name == u"grouporder")
            e.Value = given ? f.Value : QStringLiteral("1");
        else if (name == u"fullyadjusted")
            e.Value = QStringLiteral("F");
        else if (name == u"parentdocid")
            e.Value = QString::number(row);
        else if (name == u"matchdate")
            e.Value = GetMatchDate();
        else if (f.Name == ValidateField1)
            e.Value = AmountText(amount1);
        else if (!ValidateField2.isEmpty() && f.Name == ValidateField2)
            e.Value = AmountText(amount2);
        else if (name == u"adjustedvalue")
            e.Value = QStringLiteral("0");
        else {
            // All other fields are copied as collected. The id goes along because a key column is
            // saved by its id, not by its text.
            e.Value = f.Value;
            e.IdValue = f.IdValue;
        }
        Entries.push_back(e);
    }
}

// Compares the document's amount for the row with the total of its entries. A larger amount raises
// the single entry or adds one for the difference, a smaller one lowers the entry when no later
// adjustment depends on it, and equal amounts change nothing. False means that the row cannot be
// accepted as it stands. With checkOnly, a larger amount is answered with false instead of being
// posted.
bool TMatchDoc::ValidateRow(int row, bool checkOnly)
{
    const auto hasEntries = [&] {
        return std::any_of(Entries.begin(), Entries.end(),
                           [&](const TMatchSaveFields &e) { return e.Row == row && e.EntryNo >= 0; });
    };
    // A row whose control field is not "t" has nothing to match. If it still has live entries the
    // check goes on, because they have to be compared with the document.
    if (!checkOnly && !ControlField.isEmpty() && Store) {
        const int i = Store->IndexOfField(ControlField, row);
        if (i >= 0 && Store->Fields[size_t(i)]->Value.trimmed().toLower() != u"t" && !hasEntries())
            return true;
    }
    // Runs before the totals are taken, since it may delete the row's entries and so bring the
    // group amount down to 0.
    CollectRow(row);

    const int v1 = FieldIndex(ValidateField1);
    const int v2 = ValidateField2.isEmpty() ? -1 : FieldIndex(ValidateField2);
    // The first validation field is required; the second may be left blank in the definition, but
    // once named it must exist.
    if (v1 < 0 || (!ValidateField2.isEmpty() && v2 < 0))
        Raise(QStringLiteral("Unable to find the validation field"));
    const int d1 = MatchFields[size_t(v1)].Decimals;
    const int d2 = v2 >= 0 ? MatchFields[size_t(v2)].Decimals : 0;
    // Each amount is rounded to the decimals of its own field, so that the comparison below works
    // on both sides at the same precision.
    const double p1 = RoundAmount(d1, AmountOf(MatchFields[size_t(v1)].Value));
    const double p2 = v2 >= 0 ? RoundAmount(d2, AmountOf(MatchFields[size_t(v2)].Value)) : 0;
    const QString name1 = MatchFields[size_t(v1)].Name;
    const QString name2 = v2 >= 0 ? MatchFields[size_t(v2)].Name : QString();

    double g1 = 0, g2 = 0;
    int e1 = -1, e2 = -1;
    bool multi = false;
    // Starts at 1, so the first entry added to an empty list gets number 2. What counts is that
    // numbers are above 0 and unused, since Save skips 0 and below.
    MaxEntryNo = 1;
    RowGroupNumbers.clear();
    for (size_t i = 0; i < Entries.size(); ++i) {
        const TMatchSaveFields &e = Entries[i];
        if (e.Row < 0 || e.EntryNo < 0)
            continue;
        MaxEntryNo = std::max(MaxEntryNo, e.EntryNo);
        // Tested before the filter on the row: a group order above 1 in any live entry of the
        // document counts as several orders.
        if (SameName(e.FieldName, QStringLiteral("grouporder")) && AmountOf(e.Value) > 1)
            multi = true;
        if (e.Row != row)
            continue;
        if (SameName(e.FieldName, QStringLiteral("groupno")))
            RowGroupNumbers << e.Value.trimmed();
        if (e.FieldName == name1) {
            // Rounded after each addition, so binary remainders do not build up: 0.1 + 0.2 stays
            // 0.3 and equals a parent amount of 0.3.
            g1 = RoundAmount(d1, g1 + AmountOf(e.Value));
            e1 = int(i);
        }
        if (v2 >= 0 && e.FieldName == name2) {
            g2 = RoundAmount(d2, g2 + AmountOf(e.Value));
            e2 = int(i);
        }
    }
    RowGroupNumbers.removeDuplicates();

    Trace(QStringLiteral("#savelevel#"));
    Trace(QStringLiteral("# 1#Group map validation for row ") + QString::number(row) + QStringLiteral(" Parent amount = ")
          + AmountText(p1) + QStringLiteral(" Group Amount = ") + AmountText(g1));
    bool answer = true;
    // Magnitudes are compared, so negative amounts follow the same path: -100 against -60 counts
    // as larger and leaves -40 to add.
    if (std::fabs(p1) > std::fabs(g1)) {
        if (checkOnly) {
            answer = false;
        } else if (multi || RowGroupNumbers.size() > 1 || e1 < 0 || GroupHasLaterOrders()) {
            // The existing entries stay as they are and the difference gets its own record: a
            // parent amount of 100 over entries of 60 adds 40.
            AddAdjustment(row, RoundAmount(d1, p1 - g1), RoundAmount(d2, p2 - g2));
        } else {
            Entries[size_t(e1)].Value = AmountText(p1);
        }
    } else if (std::fabs(p1) < std::fabs(g1)) {
        // An entry can shrink when the row has at most one group and nothing of a later order
        // exists. Otherwise a drop from 100 to 80 could undercut what has been adjusted already,
        // and the answer is false.
        if (RowGroupNumbers.size() <= 1 && !multi && !GroupHasLaterOrders()) {
            if (e1 >= 0)
                Entries[size_t(e1)].Value = AmountText(p1);
            if (e2 >= 0)
                Entries[size_t(e2)].Value = AmountText(p2);
        } else {
            answer = false;
        }
    }
    Trace(QStringLiteral("#resetlevel#"));
    Trace(QStringLiteral("#level=1#"));
    // The list is just working input for GroupHasLaterOrders and must not leak into the next row's
    // check.
    RowGroupNumbers.clear();
    return answer;
}

// ---------------------------------------------------------------------------------------------------------------
// Rows and entries

void TMatchDoc::DeleteRow(int row)
{
    // With a flag set, the row stays in the document and loses just its entries. Otherwise the row
    // itself is gone and the rows below move up: after deleting row 2, entries of row 3 belong to
    // row 2.
    const bool keepNumbers = IdChanged || SignChanged || ControlSwitchedOff;
    for (TMatchSaveFields &e : Entries) {
        if (e.Row == row) {
            // Marked rather than erased, because RemoveDelRows still needs the RecordId to delete
            // the stored record.
            e.Row = -1;
            e.EntryNo = -1;
        } else if (!keepNumbers && e.Row > row) {
            --e.Row;
        }
    }
}

void TMatchDoc::InsertRow(int row)
{
    // The store opens the gap at the row itself: its entries move down with it.
    for (TMatchSaveFields &e : Entries)
        if (e.Row >= row)
            ++e.Row;
}

// Drops the entries and all working state; the definition and MatchFields stay, so Load can start
// with this call.
void TMatchDoc::Clear()
{
    Entries.clear();
    GroupChanges.clear();
    RowGroupNumbers.clear();
    DeletedRecordIds.clear();
    IdChanged = SignChanged = ControlSwitchedOff = false;
    MaxEntryNo = 0;
}

// Empties the collected values, suggestive ones included, and erases the entries marked as
// deleted. Their record ids go with them, so call it before Save and the stored records would
// remain.
void TMatchDoc::ClearValues()
{
    for (TMatchFields &f : MatchFields) {
        f.Value.clear();
        f.IdValue = 0;
    }
    Entries.erase(std::remove_if(Entries.begin(), Entries.end(),
                                 [](const TMatchSaveFields &e) { return e.EntryNo < 0 || e.Row < 0; }),
                  Entries.end());
}

// Adds up the absolute first validation amounts of the live entries for one company, or for all of
// them when the name is blank. Entries of 60 and -40 for the same company give 100.
double TMatchDoc::GetAdjustedAmount(const QString &company) const
{
    // Gathers a record's company and amount, which lie in separate entries and may come in either
    // order, before the sum can be filtered by company.
    struct Record
    {
        QString company;
        double amount = 0;
    };
    QHash<QPair<int, int>, Record> records;
    // QHash has no fixed order; summing in the order of first appearance gives the same
    // floating-point result on each run.
    QList<QPair<int, int>> order;
    for (const TMatchSaveFields &e : Entries) {
        if (e.EntryNo <= 0)
            continue;
        const QPair<int, int> key{e.EntryNo, e.Row};
        if (!records.contains(key))
            order << key;
        Record &r = records[key];
        if (SameName(e.FieldName, QStringLiteral("companyname")))
            r.company = e.Value;
        else if (!ValidateField1.isEmpty() && SameName(e.FieldName, ValidateField1))
            r.amount += std::fabs(AmountOf(e.Value));
    }
    const QString wanted = company.trimmed().toLower();
    double sum = 0;
    for (const auto &key : order) {
        const Record &r = records[key];
        if (wanted.isEmpty() || r.company.trimmed().toLower() == wanted)
            sum += r.amount;
    }
    return sum;
}

// Copies what the user's changes affect: the entries, pending group changes and the highest entry
// number. The definition and the collected field values are not included.
TMatchSnapshot TMatchDoc::Snapshot() const
{
    return {Entries, GroupChanges, MaxEntryNo};
}

void TMatchDoc::Restore(const TMatchSnapshot &snapshot)
{
    Entries = snapshot.Entries;
    GroupChanges = snapshot.GroupChanges;
    MaxEntryNo = snapshot.MaxEntryNo;
    // These lists describe work on the state being replaced, so they are emptied rather than
    // restored.
    DeletedRecordIds.clear();
    RowGroupNumbers.clear();
}

// ---------------------------------------------------------------------------------------------------------------
// Loading

bool TMatchDoc::HasMatchDefIdColumn()
{
    return SchemaCatalogue::ColumnExists(Database(), MatchTable, QStringLiteral("MatchDefId"));
}

// Replaces Entries with the document's stored records, numbered from 1 in the order read, and
// keeps each loaded value as its old value too. The definition and fields must have been read
// before, since the SQL is built from them.
void TMatchDoc::Load(double documentRecordId)
{
    Trace(QStringLiteral("#savelevel#"));
    Trace(QStringLiteral("# 1#Loading group transaction, id = ") + QString::number(IdOf(documentRecordId)));
    Clear();
    const QString t = MatchTable.toUpper();
    const QString m = QStringLiteral("m.");
    // The record id must stay the first column, because it is read below by position as Fields(0).
    QString select = QStringLiteral("Select  m.") + SqlDialect::quoteIdent(t + QStringLiteral("id"));
    QString joins;
    int k = 0;
    for (const TMatchFields &f : MatchFields) {
        select += QStringLiteral(", ") + m + SqlDialect::quoteIdent(f.Name);
        // A key column stores an id, so its source table is joined to fetch the text under the
        // name of the field plus "value". Fields marked NoValueColumn are looked up record by
        // record instead.
        if (f.IsKey && !f.NoValueColumn) {
            ++k;
            const QString alias = QStringLiteral("m") + QString::number(k);
            select += QStringLiteral(", ") + alias + u'.' + SqlDialect::quoteIdent(f.SourceField) + QStringLiteral(" as ")
                      + SqlDialect::quoteIdent(f.Name + QStringLiteral("value"));
            // A record whose key names no source row still belongs to the document: joined to the left.
            joins += QStringLiteral(" left join ") + SqlDialect::quoteIdent(f.SourceTable.toUpper()) + QStringLiteral(" as ")
                     + alias + QStringLiteral(" on ") + alias + u'.' + SqlDialect::quoteIdent(f.SourceTable + QStringLiteral("Id"))
                     + QStringLiteral(" = m.") + SqlDialect::quoteIdent(f.Name);
        }
    }
    QString from, where;
    // For frame 1 ParentDocId is the document's own record id. For another frame it is the id of a
    // row in that frame's table, so the query goes through that table to reach the document.
    if (MatchFrameNo == 1) {
        from = QStringLiteral(" From ") + SqlDialect::quoteIdent(t) + QStringLiteral(" as m ");
        where = QStringLiteral(" Where m.ParentDocId = :docid");
    } else {
        // The frame number is also the position in the comma-separated TableName, with the main
        // table as item 1. A number of 0 or a missing item ends in the error below.
        const QString frameTable = MatchFrameNo > 0 ? GetCommaItem(TableName, MatchFrameNo).trimmed() : QString();
        if (frameTable.isEmpty())
            Raise(QStringLiteral("TMatchDoc.Load : Invalid parent table. MatchFrameno may be improper"));
        const QString mainTable = GetCommaItem(TableName, 1).trimmed();
        from = QStringLiteral(" From ") + SqlDialect::quoteIdent(frameTable.toUpper()) + QStringLiteral(" as p, ")
               + SqlDialect::quoteIdent(t) + QStringLiteral(" as m ");
        where = QStringLiteral(" Where p.") + SqlDialect::quoteIdent(mainTable + QStringLiteral("Id"))
                + QStringLiteral(" = :docid and m.ParentDocId = p.") + SqlDialect::quoteIdent(frameTable + QStringLiteral("Id"));
    }
    where += QStringLiteral(" and LCase(m.transid) = :ptransid ");
    // Without the column, records are told apart by transid alone; the parameter is bound further
    // down under the same condition.
    const bool byDefinition = HasMatchDefIdColumn();
    if (byDefinition)
        where += QStringLiteral(" and m.matchdefid = :pmatchdefid ");
    LoadSQL = select + from + joins + where + QStringLiteral(" Order by m.ParentDocId, m.")
              + SqlDialect::quoteIdent(t + QStringLiteral("id"));
    Trace(QStringLiteral("# 2#Firing SQL ") + LoadSQL);

    TQuery *q = TQuery::GetQuery(QStringLiteral("GenQuery"), Database(), Module());
    q->SetSQL(LoadSQL);
    q->ParamByName(QStringLiteral("docid")).SetAsFloat(documentRecordId);
    q->ParamByName(QStringLiteral("ptransid")).SetAsString(ParentTransid.toLower());
    if (byDefinition)
        q->ParamByName(QStringLiteral("pmatchdefid")).SetAsFloat(ParentMatchDefId);
    q->Open();
    // A second query object, because the first is still being read while keys are looked up.
    TQuery *lookup = TQuery::GetQuery(QStringLiteral("QFValue"), Database(), Module());
    int record = 0;
    for (; !q->Eof(); q->Next()) {
        ++record;
        const double id = q->Fields(0).AsFloat();
        const double parentDocId = q->FieldByName(QStringLiteral("ParentDocId")).AsFloat();
        // Entries are tied to rows through the stored record id; without a store they all land on
        // row 0.
        const int row = Store ? Store->RowOfRecordId(MatchFrameNo, parentDocId) : 0;
        for (const TMatchFields &f : MatchFields) {
            TMatchSaveFields e;
            e.FieldName = f.Name;
            e.TableName = t;
            e.EntryNo = record;
            e.Row = row;
            e.RecordId = id;
            e.IsKey = f.IsKey;
            const TField column = q->FieldByName(f.Name);
            if (!f.IsKey) {
                // Dates are turned into the form shown on screen, which is the form that
                // WriteColumn reads back on saving.
                e.Value = f.FieldType == u"d" && !column.IsNull() ? ShownDate(column.AsString()) : column.AsString();
            } else {
                e.IdValue = column.AsFloat();
                if (!f.NoValueColumn) {
                    e.Value = q->FieldByName(f.Name + QStringLiteral("value")).AsString();
                } else {
                    lookup->SetSQL(QStringLiteral("Select ") + SqlDialect::quoteIdent(f.SourceField) + QStringLiteral(" from ")
                                   + SqlDialect::quoteIdent(f.SourceTable.toUpper()) + QStringLiteral(" where ")
                                   + SqlDialect::quoteIdent(f.SourceTable + QStringLiteral("id")) + QStringLiteral(" = :svalue"));
                    lookup->ParamByName(QStringLiteral("svalue")).SetAsFloat(e.IdValue);
                    lookup->Open();
                    // An id that names no source row gives an empty text, while IdValue still
                    // holds the id.
                    e.Value = lookup->Eof() ? QString() : lookup->Fields(0).AsString();
                    lookup->Close();
                }
            }
            // The loaded state is kept for CheckRowChanged, which looks for a switched-off control
            // field, and for the company check in Save.
            e.OldValue = e.Value;
            e.OldIdValue = e.IdValue;
            Entries.push_back(e);
        }
    }
    q->Close();
    MaxEntryNo = record;
    Trace(QStringLiteral("#resetlevel#"));
    Trace(QStringLiteral("#level=1#"));
}

// ---------------------------------------------------------------------------------------------------------------
// Saving

TQuery *TMatchDoc::MatchTableQuery()
{
    const QString t = MatchTable.toUpper();
    // The name goes into SQL and serves as the object name, so an empty or malformed one is
    // refused before any query is built.
    if (t.isEmpty() || !SqlDialect::IsValidIdent(t))
        Raise(t + QStringLiteral(" Component not found in DataModule"));
    QObject *module = Module();
    // One query per match table is kept as a child of the module under the table's name, and later
    // calls find it again.
    TQuery *q = module->findChild<TQuery *>(t, Qt::FindDirectChildrenOnly);
    if (!q) {
        q = new TQuery(module, Database());
        q->setObjectName(t);
    }
    return q;
}

// Points m_table at one record and tells whether it exists. When it does not, the query is left
// open and empty, ready for an Append.
bool TMatchDoc::OpenMatchRecord(double recordId)
{
    const QString t = MatchTable.toUpper();
    m_table = MatchTableQuery();
    const QString sql = QStringLiteral("SELECT * FROM ") + SqlDialect::quoteIdent(t) + QStringLiteral(" WHERE ")
                        + SqlDialect::quoteIdent(t + QStringLiteral("ID")) + QStringLiteral(" = :id");
    // Set again when the text differs; a run of records in the same table just binds a new id.
    if (m_table->SQL() != sql)
        m_table->SetSQL(sql);
    m_table->Close();
    m_table->ParamByName(QStringLiteral("id")).SetAsInteger(IdOf(recordId));
    m_table->Open();
    return !m_table->Eof() && IdOf(m_table->Fields(0).AsFloat()) == IdOf(recordId);
}

// Repeats an action while the database reports a lock, pausing between tries on the calling
// thread. With Attempts at 3 it runs at most four times, numbered 1 to 4. Each try may find
// m_table closed, so the action must be able to open its record again.
void TMatchDoc::WithRetries(const std::function<void(int)> &attempt)
{
    const TStoreLimits limits = StoreLimits();
    for (int n = 1; n <= limits.Attempts; ++n) {
        try {
            attempt(n);
            return;
        } catch (const EDatabaseBusy &) {
            // Only another workstation's lock goes away by waiting.
            if (m_table)
                m_table->Close();
            if (Store)
                Store->ShowStatus(QStringLiteral("Getting lock for ") + MatchTable.toUpper() + u' ' + QString::number(n));
            QThread::msleep(ulong(limits.PauseMs));
        }
    }
    // The last try stands outside the catch, so a lock that still holds reaches the caller as an
    // exception.
    attempt(limits.Attempts + 1);
}

// Posts the record being edited in m_table. A lock closes the table and its pending edit, so all
// column values are copied first to rebuild the record on a later try.
void TMatchDoc::PostWithRetry()
{
    TQuery &t = *m_table;
    const QString name = MatchTable.toUpper();
    QVariantList values;
    for (int c = 0; c < t.FieldCount(); ++c)
        values << t.Fields(c).Value();
    // Taken from the edit buffer, so it is known for a newly appended record as well, whose id
    // EditGroupRecord has already set.
    const double id = t.FieldByName(name + QStringLiteral("ID")).AsFloat();
    WithRetries([&](int n) {
        if (n > 1) {
            // The table was closed: the record is found again (appended when it is not there) and refilled.
            if (OpenMatchRecord(id))
                m_table->Edit();
            else
                m_table->Append();
            for (int c = 0; c < m_table->FieldCount(); ++c)
                m_table->Fields(c).SetValue(values[c]);
        }
        // Each count makes one post fail as if the table were locked, which exercises the retry
        // path.
        if (StoreLimits().FailNextPosts > 0) {
            --StoreLimits().FailNextPosts;
            throw EDatabaseBusy(QStringLiteral("database table is locked: ") + name);
        }
        m_table->Post();
    });
}

void TMatchDoc::DeleteWithRetry(double recordId)
{
    WithRetries([&](int) {
        if (StoreLimits().FailNextDeletes > 0) {
            --StoreLimits().FailNextDeletes;
            throw EDatabaseBusy(QStringLiteral("database table is locked: ") + MatchTable.toUpper());
        }
        // The record is opened afresh on each try; if it is no longer there, nothing is left to do
        // and the delete counts as done.
        if (OpenMatchRecord(recordId))
            m_table->Delete();
    });
}

// Deletes the stored records of entries marked as deleted, then raises if one of their groups
// still has later adjustments. Save calls it before writing any entry.
void TMatchDoc::RemoveDelRows()
{
    const QString t = MatchTable.toUpper();
    RowGroupNumbers.clear();
    QSet<qint64> done;
    qint64 previous = 0;
    for (const TMatchSaveFields &e : Entries) {
        const qint64 id = IdOf(e.RecordId);
        // Live entries and records that were not stored yet are skipped. A record has one entry
        // per field, so its id comes up repeatedly but must be deleted once.
        if (e.EntryNo >= 0 || id == 0 || id == previous || done.contains(id))
            continue;
        previous = id;
        done.insert(id);
        if (!OpenMatchRecord(e.RecordId))
            Raise(QStringLiteral("Match.RemoveDelRows : Record not found"));
        // A record of order 1 opens its group, so removing it is what could leave later orders
        // without a base.
        if (m_table->FieldByName(QStringLiteral("GroupOrder")).AsFloat() == 1)
            RowGroupNumbers << m_table->FieldByName(QStringLiteral("GroupNo")).AsString();
        DeletedRecordIds << e.RecordId;
        Trace(QStringLiteral("# 2#Deleting group map entry from ") + t + QStringLiteral(" Id ") + QString::number(id));
        DeleteWithRetry(e.RecordId);
    }
    RowGroupNumbers.removeDuplicates();
    // Checked after the deletes, when DeletedRecordIds holds every removed record. The test for an
    // empty list comes first because without group numbers the query would cover the whole table.
    const bool later = !RowGroupNumbers.isEmpty() && GroupHasLaterOrders();
    RowGroupNumbers.clear();
    if (later)
        Raise(QStringLiteral("Adjustments have been made. Remove adjustments & proceed"));
}

// Puts m_table into append or edit mode for the record of the given entry. It does not post: Save
// fills the columns and posts when the record is complete.
void TMatchDoc::EditGroupRecord(int entryIndex)
{
    const TMatchSaveFields &e = Entries[size_t(entryIndex)];
    const QString t = MatchTable.toUpper();
    Trace(QStringLiteral("# 2#Storing group map data related to frame ") + QString::number(MatchFrameNo)
          + QStringLiteral(", Row ") + QString::number(e.Row));
    if (IdOf(e.RecordId) == 0) {
        // No record is expected under id 0; the call sets m_table, which Save has cleared, and
        // leaves it open for Append.
        OpenMatchRecord(0);
        const double id = double(GenerateRecordId(QString(), 0));
        m_table->Append();
        // A new record starts with its numeric columns at 0, as every appended record of the program.
        for (const SchemaCatalogue::Column &c : SchemaCatalogue::Columns(Database(), t))
            if (SchemaCatalogue::IsNumericType(c.type) && m_table->HasField(c.name))
                m_table->FieldByName(c.name).SetAsInteger(0);
        m_table->FieldByName(t + QStringLiteral("id")).SetAsInteger(IdOf(id));
        // Load filters on this value and on the definition id below, so a record stamped otherwise
        // would not be found again with the document.
        m_table->FieldByName(QStringLiteral("transid")).SetAsString(ParentTransid);
        if (m_table->HasField(QStringLiteral("MatchDefId")))
            m_table->FieldByName(QStringLiteral("MatchDefId")).SetAsFloat(ParentMatchDefId);
        // Save copies this id into the new record's entries, so a later save edits the record
        // instead of appending it twice.
        LastAppendedId = id;
        Trace(QStringLiteral("# 2#as new record into ") + t + QStringLiteral(" Record ") + QString::number(IdOf(id)));
    } else {
        if (!OpenMatchRecord(e.RecordId))
            Raise(QStringLiteral("Unable to locate record in save match"));
        m_table->Edit();
        Trace(QStringLiteral("# 2#into ") + t + QStringLiteral(" Record ") + QString::number(IdOf(e.RecordId)));
    }
}

// Writes one entry into the matching column of the open record, converted according to the field's
// type. The record must already be in append or edit mode.
void TMatchDoc::WriteColumn(TMatchSaveFields &e)
{
    TField column = m_table->FieldByName(e.FieldName);
    if (SameName(e.FieldName, QStringLiteral("parentdocid"))) {
        // The entry names its row by the row's record id from now on; a stored record keeps its owner.
        const double rowId = Store ? Store->GetRowRecordId(MatchFrameNo, e.Row) : 0;
        // A new record has 0 here from EditGroupRecord and gets the row's record id.
        if (column.AsFloat() == 0)
            column.SetAsInteger(IdOf(rowId));
        e.Value = QString::number(IdOf(column.AsFloat()));
        return;
    }
    if (e.IsKey) {
        // Key columns hold the id of the source record; the entry's text is for display and is not
        // stored.
        column.SetAsInteger(IdOf(e.IdValue));
        return;
    }
    const int f = FieldIndex(e.FieldName);
    const QString type = f >= 0 ? MatchFields[size_t(f)].FieldType : QString();
    if (type == u"n") {
        // Read as a number with separators dropped, so "1,250.50" is stored as 1250.5 and text
        // that is no number as 0.
        column.SetAsFloat(AmountOf(e.Value));
    } else if (type == u"d") {
        QDate d;
        // An empty date becomes null. A date in the short form is stored in ISO form, and any
        // other text is stored as it stands.
        if (e.Value.trimmed().isEmpty())
            column.Clear();
        else if (ReadShortDate(e.Value.trimmed(), d))
            column.SetAsString(SqlDialect::IsoDate(d));
        else
            column.SetAsString(e.Value);
    } else {
        column.SetAsString(e.Value);
    }
}

// Writes the group map in a fixed order: sort, delete marked records, write the live ones field by
// field, then apply the pending group changes. A raise at any step stops the ones after it.
void TMatchDoc::Save()
{
    Trace(QStringLiteral("#savelevel#"));
    DeletedRecordIds.clear();
    if (Entries.empty()) {
        Trace(QStringLiteral("#resetlevel#"));
        return;
    }
    Trace(QStringLiteral("# 1#Saving group map from ") + ParentTransid + QStringLiteral(" to ") + MatchTransId);
    MatchTableQuery(); // a match transaction without a match table: no record can be written
    // Brings the fields of each record together, because the loop below posts whenever table, row
    // or entry number changes. The stable sort keeps the fields in their original order within a
    // record.
    std::stable_sort(Entries.begin(), Entries.end(), [](const TMatchSaveFields &a, const TMatchSaveFields &b) {
        if (a.TableName != b.TableName)
            return a.TableName < b.TableName;
        if (a.Row != b.Row)
            return a.Row < b.Row;
        return a.EntryNo < b.EntryNo;
    });
    RemoveDelRows();

    m_table = nullptr;
    bool editing = false;
    QString table;
    int entryNo = 0, row = 0;
    for (size_t i = 0; i < Entries.size(); ++i) {
        TMatchSaveFields &e = Entries[i];
        if (e.EntryNo <= 0 || e.TableName.isEmpty())
            continue;
        const int f = FieldIndex(e.FieldName);
        const QString type = f >= 0 ? MatchFields[size_t(f)].FieldType : QString();
        // A date text without an actual date becomes empty, so that WriteColumn stores null for
        // it.
        if (type == u"d" && IsDateTextEmpty(e.Value))
            e.Value.clear();
        else if (type == u"n") {
            e.Value = StripSeparators(e.Value);
            if (e.Value.trimmed().isEmpty())
                e.Value = QStringLiteral("0");
        }
        // The first field of the next record: the finished one is posted before m_table moves on,
        // or its values would be lost.
        if (!editing || e.TableName != table || e.EntryNo != entryNo || e.Row != row) {
            if (editing)
                PostWithRetry();
            EditGroupRecord(int(i));
            editing = true;
            table = e.TableName;
            entryNo = e.EntryNo;
            row = e.Row;
        }
        // The entries of a new record still have id 0 and take the id given on the append.
        if (IdOf(e.RecordId) == 0)
            e.RecordId = LastAppendedId;
        // A stored record must keep its company: if the document now names another than the one
        // loaded, saving stops. New entries have no old value and pass.
        if (SameName(e.FieldName, QStringLiteral("companyname")) && !e.OldValue.trimmed().isEmpty()
            && !SameName(DocumentValue(f >= 0 ? MatchFields[size_t(f)].MatchSource : QString(), e.Row).trimmed(),
                         e.OldValue.trimmed()))
            Raise(QStringLiteral("Cannot change company name"));
        WriteColumn(e);
    }
    // The last record has no successor in the loop to trigger its post.
    if (editing)
        PostWithRetry();
    SaveMatchChanges();
    Trace(QStringLiteral("#resetlevel#"));
    Trace(QStringLiteral("#level=1#"));
}

// Applies the pending group changes to records already stored: each becomes order 1 of its given
// group, and its match date is copied from the record's own date column when it has one. A record
// that cannot be found stops the save.
void TMatchDoc::SaveMatchChanges()
{
    for (const TMatchGroupChange &c : std::as_const(GroupChanges)) {
        if (!OpenMatchRecord(c.RecordId))
            Raise(QStringLiteral("SaveMatchChanges : Failed in locate"));
        m_table->Edit();
        m_table->FieldByName(QStringLiteral("Grouporder")).SetAsInteger(1);
        m_table->FieldByName(QStringLiteral("GroupNo")).SetValue(GroupNumberValue(c.GroupNo));
        if (!DateFieldName.isEmpty() && m_table->HasField(DateFieldName))
            m_table->FieldByName(QStringLiteral("MatchDate")).SetValue(m_table->FieldByName(DateFieldName).Value());
        PostWithRetry();
    }
}
