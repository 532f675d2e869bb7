// The rows a document's fields and search buttons add to its definition: look-up SQL (INPUTSQL), numbering
// sequences, fixed value lists, change tracking, the DOS conversion map and search definitions.
#include "repository/UStoreProperty.h"

#include "designer/OpenDosMaster.h"
#include "designer/Terminology.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"
#include "repository/ISaveProgress.h"
#include "repository/StoreRowValues.h"

#include <algorithm>

using namespace StoreRows;

namespace {

// Line breaks as an older editor wrote them into SQL texts; each becomes a blank.
const QString LineBreakMark = QStringLiteral("'#$D#$A'");

// The text arrives by value, so the replacement works on a copy and the caller's string stays as
// it is. The mark is matched with its quotes: "select a'#$D#$A'from b" becomes "select a from b".
// Real line breaks are left alone.
QString WithoutLineBreakMarks(QString text)
{
    return text.replace(LineBreakMark, QStringLiteral(" "));
}

// The master kinds of the DOS conversion; any other kind maps transactions.
bool IsMasterKind(const QString &kind)
{
    static const QStringList masters{QStringLiteral("GM"), QStringLiteral("UM"), QStringLiteral("IV"),
                                     QStringLiteral("IM"), QStringLiteral("PM"), QStringLiteral("LM")};
    return masters.contains(kind.trimmed().toUpper());
}

// Builds the key under which ReadStoredSequences files a number and InsertSequences looks it up,
// so both must go through here. The separator keeps field "ab" with prefix "c" apart from field
// "a" with prefix "bc". The field name matches in any case, but the prefix keeps its case: "INV"
// and "inv" are two sequences.
QString SequenceKey(const QString &fieldName, const QString &prefix)
{
    return fieldName.trimmed().toLower() + QChar(0x1f) + prefix.trimmed();
}

// The name the field's stored rows carry: the one it was loaded or last saved under.
QString StoredName(const TDesignerField &field)
{
    return field.OldName.isEmpty() ? field.Name : field.OldName;
}

// Compares the texts first, which makes two blanks equal, and then their values, so "7" and "007"
// are the same number. A blank against "0" is a difference, because the blank does not convert.
bool SameNumber(const QString &a, const QString &b)
{
    if (a.trimmed() == b.trimmed())
        return true;
    bool okA = false, okB = false;
    const double x = a.trimmed().toDouble(&okA);
    const double y = b.trimmed().toDouble(&okB);
    return okA && okB && x == y;
}

// Search and copy-from buttons, by their stored codes or by the project's words for them (a loaded button holds the
// word).
bool IsSearchButton(const TDesignerButton &button)
{
    const QString type = button.OPTIONTYPE.trimmed().toUpper();
    // A blank type has to be turned away here, or it would match a project word that is itself
    // blank.
    if (type.isEmpty())
        return false;
    return type == QLatin1String("SEARCH") || type == QLatin1String("COPYFROM") || type == TermSearch.trimmed().toUpper()
           || type == TermCopyFrom.trimmed().toUpper();
}

QString TableOfField(const TDesignerField &field)
{
    const TDesignerFrame *frame = field.Frame();
    return frame ? frame->TABLENAME : QString();
}

} // namespace

void TStoreProperty::GenerateLookupSQL()
{
    CheckMaps();
    BuildLookupSQL();
}

// Overwrites the SQL of each source-key field that asks for a built query. The columns are the
// source fields of all fields with the same mode of entry, in the order of Objects and without
// case-blind repeats. With source table Customer and source fields Name and City the result is
// "Select Customerid ,  Name, City from CUSTOMER ".
void TStoreProperty::BuildLookupSQL()
{
    QList<TDesignerField *> fields;
    for (DesignObject *object : std::as_const(Objects))
        if (object->Kind() == DesignKind::Field)
            fields << static_cast<TDesignerField *>(object);
    for (TDesignerField *field : std::as_const(fields)) {
        // Both flags must be the whole word "true", in any case; a bare "T" does not count here.
        if (field->SourceKey.toLower() != QLatin1String("true") || field->BUILDSQL.toLower() != QLatin1String("true"))
            continue;
        const QString mode = field->ModeOfEntry.toLower();
        QStringList seen;
        QString list;
        for (const TDesignerField *other : std::as_const(fields)) {
            // A field without a source field would leave an empty item in the list.
            if (other->ModeOfEntry.toLower() != mode || other->SourceField.trimmed().isEmpty()
                || seen.contains(other->SourceField.toLower()))
                continue;
            seen << other->SourceField.toLower();
            list += QStringLiteral(", ") + other->SourceField;
        }
        // Each item was added with a comma before it, and the text put in front of the list ends
        // with its own, so the first comma goes. Its blank stays.
        list.remove(0, 1);
        field->SQL = QStringLiteral("Select ") + field->SourceTable + QStringLiteral("id , ") + list
                     + QStringLiteral(" from ") + field->SourceTable.toUpper() + u' ';
    }
}

// Numbers the runtime drew since the designer loaded the document must survive the save: the stored last numbers
// are read inside the transaction, before the document's rows are deleted.
void TStoreProperty::ReadStoredSequences()
{
    // Cleared before the early return, so a document without a saved id cannot pick up numbers
    // left from an earlier read.
    m_storedLastNumbers.clear();
    // The rows are sought under the id the document was saved with, while the insert methods write
    // under m_transId. A document whose id has changed still finds its numbers this way.
    const QString saved = Document->SavedTRANSID.trimmed();
    if (saved.isEmpty())
        return;
    TQuery q(nullptr, DatabaseName);
    q.SetSQL(QStringLiteral("select FieldName, Prefix, LastNo from SEQUENCE where UCase(TRIM(TransType)) = :t"));
    q.ParamByName(QStringLiteral("t")).SetAsString(saved.toUpper());
    q.Open();
    for (; !q.Eof(); q.Next()) {
        // A row without a number gets no entry, so InsertSequences keeps the designer's number for
        // it rather than comparing against a 0.
        if (q.FieldByName(QStringLiteral("LastNo")).IsNull())
            continue;
        const QString key = SequenceKey(q.FieldByName(QStringLiteral("FieldName")).AsString(),
                                        q.FieldByName(QStringLiteral("Prefix")).AsString());
        const double number = q.FieldByName(QStringLiteral("LastNo")).AsFloat();
        // Several rows can share one key, as the field name is compared without case and both
        // parts are trimmed. The highest number wins whatever the row order: 15 and then 12 leaves
        // 15.
        auto it = m_storedLastNumbers.find(key);
        if (it == m_storedLastNumbers.end())
            m_storedLastNumbers.insert(key, number);
        else
            *it = std::max(*it, number);
    }
}

// Each block decides for itself whether the field has something to store, so one field may add
// rows to several tables or to none. Only the sequences and the fixed list exclude each other,
// since both depend on the mode of entry.
void TStoreProperty::InsertFieldSideRows(TDesignerField &field)
{
    const QString name = field.Name.trimmed();
    if (!field.SQL.trimmed().isEmpty())
        InsertRow(QStringLiteral("INPUTSQL"),
                  {QStringLiteral("InputSqlId"), QStringLiteral("TransId"), QStringLiteral("FieldName"),
                   QStringLiteral("SqlText"), QStringLiteral("BuildSQL"), QStringLiteral("RefreshOnSave"),
                   QStringLiteral("AutoSelect")},
                  {NewKey(QStringLiteral("INPUTSQL"), QStringLiteral("InputSqlId")), m_transId,
                   WithoutLineBreakMarks(name), WithoutLineBreakMarks(field.SQL), First(field.BUILDSQL),
                   First(field.RefreshOnSave), First(field.AUTOSELECT)},
                  QStringLiteral("SQL Details"));

    const QString mode = field.ModeOfEntry.toLower();
    if (mode == QLatin1String("autogenerate"))
        InsertSequences(field);
    // Values are written as they stand, one row each and in list order, blanks and repeats
    // included. An empty list writes nothing.
    if (mode == QLatin1String("from list"))
        for (const QString &value : std::as_const(field.FromListValues))
            InsertRow(QStringLiteral("FROMLISTVALUES"),
                      {QStringLiteral("FromListValueid"), QStringLiteral("TransType"), QStringLiteral("Name"),
                       QStringLiteral("FromListValue")},
                      {NewKey(QStringLiteral("FROMLISTVALUES"), QStringLiteral("FromListValueid")), m_transId, name,
                       value},
                      QStringLiteral("From List Values Details"));

    if (!field.DosFieldName.trimmed().isEmpty()) {
        // The kind set for the whole document goes before the field's own, which is used only when
        // the document has none. The MT column follows from the result: "gm" gives M, and a kind
        // outside the master list gives T.
        QString kind = DosMasterKind();
        if (kind.isEmpty())
            kind = field.DosTransType;
        const TDesignerFrame *frame = field.Frame();
        // The table name is given only for a field that is saved and sits in a frame; otherwise
        // the map row carries an empty one. The frame is tested first because a field may have
        // none.
        const QString table = frame && field.SaveValue.toLower() == QLatin1String("true") ? frame->TABLENAME : QString();
        InsertRow(QStringLiteral("DOSTOKORVEXMAP"),
                  {QStringLiteral("DosTransType"), QStringLiteral("MT"), QStringLiteral("KorvexTransId"),
                   QStringLiteral("DosFieldName"), QStringLiteral("DosPhyfieldName"), QStringLiteral("DosTableName"),
                   QStringLiteral("KorvexFieldName"), QStringLiteral("KorvexTableName"), QStringLiteral("SystemMap"),
                   QStringLiteral("IdMap")},
                  {kind, IsMasterKind(kind) ? QStringLiteral("M") : QStringLiteral("T"), m_transId, field.DosFieldName,
                   field.DosPhyfieldName, field.DosTableName, field.Name, table, field.SystemMap, QStringLiteral("F")},
                  QStringLiteral("DOS Mapping Details"));
    }

    if (field.TRACKCHANGES.toUpper() == QLatin1String("TRUE"))
        InsertRow(QStringLiteral("TRACKFIELDS"), {QStringLiteral("Transid"), QStringLiteral("FieldName")},
                  {m_transId, name}, QStringLiteral("Track Field Details"));
}

// One row per entry. Each last number is the higher of the stored one and the designer's, unless the implementer
// changed the designer's since the load: then it is written as edited, lower or not.
void TStoreProperty::InsertSequences(TDesignerField &field)
{
    // The lists run in parallel but may differ in length, and the longest sets the number of rows.
    // Past its end a list yields an empty string, so three prefixes with two descriptions still
    // make three rows.
    const qsizetype count = std::max({field.SequencePrefixes.size(), field.SequenceDescriptions.size(),
                                      field.SequenceLastNumbers.size(), field.SequenceActive.size()});
    for (qsizetype i = 0; i < count; ++i) {
        const QString prefix = field.SequencePrefixes.value(i);
        const QString designer = field.SequenceLastNumbers.value(i);
        QVariant lastNo = BareNumber(designer, QStringLiteral("The last number of sequence '%1' of %2").arg(prefix, field.Name.trimmed()));
        // Loaded numbers are matched by position, so they must stay in step with the other lists.
        // An entry beyond the loaded ones counts as unedited. With 7 loaded and 12 stored, a
        // designer's "7" or "007" is written as 12, but a designer's "5" is an edit and stays 5.
        const bool edited = i < field.SequenceLoadedNumbers.size() && !SameNumber(designer, field.SequenceLoadedNumbers[i]);
        if (!edited) {
            // The stored numbers were filed under the field's old name, so a renamed field must
            // ask by that name or its count would be lost. The prefix is the present one: after a
            // change of prefix no old number is found unless the new prefix was stored too.
            auto stored = m_storedLastNumbers.constFind(SequenceKey(StoredName(field), prefix));
            // The null test lets a stored 0 fill a blank number. The comparison alone would read
            // the blank as 0 and leave it null.
            if (stored != m_storedLastNumbers.constEnd() && (lastNo.isNull() || *stored > lastNo.toDouble()))
                lastNo = NumberValue(*stored);
        }
        InsertRow(QStringLiteral("SEQUENCE"),
                  {QStringLiteral("Sequenceid"), QStringLiteral("TransType"), QStringLiteral("Prefix"),
                   QStringLiteral("FieldName"), QStringLiteral("ActiveSequence"), QStringLiteral("Description"),
                   QStringLiteral("LastNo")},
                  {NewKey(QStringLiteral("SEQUENCE"), QStringLiteral("Sequenceid")), m_transId, prefix,
                   field.Name.trimmed(), FirstUpper(field.SequenceActive.value(i)),
                   field.SequenceDescriptions.value(i), lastNo},
                  QStringLiteral("Sequence Details"));
    }
}

void TStoreProperty::InsertSearchRows(TDesignerButton &button)
{
    if (!IsSearchButton(button))
        return;
    try {
        const TDesignerField *field = button.SEARCHFIELD;
        // Thrown inside the try, so a button without a field is reported and stops the save in the
        // same way as a row that fails.
        if (!field)
            throw Exception(QStringLiteral("The button has no search field"));
        const QString mode = field->ModeOfEntry.trimmed().toUpper();
        const QString query = button.SearchQuery.trimmed();
        // True for a field that picks a record from another table and whose button has no query of
        // its own. The row then names the source field and source table with type C. In every
        // other case, FROM LIST included, it names the field itself, its frame's table and its own
        // data type.
        const bool lookUp = mode.startsWith(QLatin1String("FROM")) && mode != QLatin1String("FROM LIST")
                            && field->SourceKey.toUpper().startsWith(u'T') && query.isEmpty();
        InsertRow(QStringLiteral("SEARCHDETAILS"),
                  {QStringLiteral("SearchDetailsId"), QStringLiteral("ButtonName"), QStringLiteral("TransId"),
                   QStringLiteral("SearchCaption"), QStringLiteral("FieldName"), QStringLiteral("SearchQuery"),
                   QStringLiteral("FieldCaption"), QStringLiteral("ModeOfEntry"), QStringLiteral("SourceField"),
                   QStringLiteral("SourceTable"), QStringLiteral("DataType")},
                  {NewKey(QStringLiteral("SEARCHDETAILS"), QStringLiteral("SearchDetailsId")),
                   TrimmedOrNull(button.Name), NullWhenEmpty(m_transId), TrimmedOrNull(button.CAPTION),
                   TrimmedOrNull(field->Name), NullWhenEmpty(query),
                   QStringLiteral("Enter ") + field->LabelCaption().trimmed(), QStringLiteral("FromList"),
                   lookUp ? field->SourceField.trimmed() : field->Name.trimmed(),
                   lookUp ? field->SourceTable.trimmed() : TableOfField(*field).trimmed(),
                   lookUp ? QStringLiteral("C") : FirstUpper(field->DataType)},
                  QStringLiteral("Search Details"));
    } catch (const std::exception &) {
        // Progress is optional; without it the failure shows only through the exception below.
        if (Progress) {
            Progress->AddMessage(QStringLiteral("Error while saving this ") + TermButton + QStringLiteral(": ")
                                 + button.CAPTION + QStringLiteral(" (") + button.Name.trimmed() + u')');
            Progress->ShowStatus(QStringLiteral("Error"), QStringLiteral(" Process Stopped  "),
                                 QStringLiteral("Error While Saving Search button details"));
        }
        // The new exception has an empty text, so the message of the cause is not passed on to the
        // caller.
        throw Exception(QString());
    }
}
