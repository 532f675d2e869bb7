/*
 * Fills and checks the fields of one document against their definitions, stopping at the first
 * message. SetStoreData has to run first: it builds the definitions, registers one evaluator
 * variable per field, prepares the expressions and sets up the field queries. Validate then walks
 * the definitions in order, frame rows one after another, and hands each field to ProcessField,
 * which publishes its value as a variable, lets FillField derive a new one, writes it to the store
 * and has CheckField judge it. While expressions run, the evaluator calls back through its hooks
 * for SQL, and those queries read document values through StoreValues. Definition order therefore
 * matters: a field can build on the variables and open queries of the fields before it.
 */
#include "docstore/uValidate.h"

#include "docstore/uStoreData.h"
#include "docstore/uValueStock.h"
#include "expr/ColumnTotals.h"
#include "expr/UKorvexEVAL.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/DecimalText.h"
#include "platform/Exception.h"
#include "platform/SchemaCatalogue.h"
#include "platform/SqlDialect.h"
#include "platform/TQuery.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

bool SameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Thousands commas are dropped first, so "1,250.50" reads as 1250.5. Text the conversion rejects
// gives 0, which lets callers treat it like an entered zero.
double NumberOf(const QString &text)
{
    QString t = text.trimmed();
    t.remove(u',');
    bool ok = false;
    const double d = DecimalToDouble(t, &ok);
    return ok ? d : 0;
}

bool IsPlaceholder(const QString &value)
{
    // The three names are 14, 14 and 15 characters long, so the length test settles nearly every
    // value without a comparison. ProcessField leaves a field holding one of them unfilled and
    // unchecked.
    if (value.size() < 14 || value.size() > 15)
        return false;
    return SameName(value, QStringLiteral("sourcerecordid")) || SameName(value, QStringLiteral("parentrecordid"))
           || SameName(value, QStringLiteral("primaryrecordid"));
}

bool IsYes(const QString &flag)
{
    // Only the first letter after blanks counts: "T" and "true" mean yes, while "Yes", "1" and an
    // empty flag mean no.
    return flag.trimmed().startsWith(u't', Qt::CaseInsensitive);
}

// The text of a query column as the field's type reads it: dates as "dd/MM/yyyy".
QString ColumnText(TQuery &q, int column, QChar type)
{
    if (q.Eof() || column >= q.FieldCount())
        return {};
    TField f = q.Fields(column);
    if (type == u'd' && !f.IsNull()) {
        const QDateTime dt = f.AsDateTime();
        if (dt.isValid())
            return dt.date().toString(QStringLiteral("dd/MM/yyyy"));
    }
    // Null dates and dates that don't read as valid end here too and give the field's own text.
    return f.AsString();
}

// Moves to the first row whose column holds the text (any case); the current row when it does already.
bool LocateText(TQuery &q, int column, const QString &text)
{
    if (column >= q.FieldCount())
        return false;
    // Staying on a matching current row matters when the list holds the same text twice: a search
    // from the top could move the query to another row with another id.
    if (!q.Eof() && SameName(q.Fields(column).AsString(), text))
        return true;
    return q.Locate(q.FieldNames()[column], text, TQuery::CaseInsensitive);
}

// Source of the number each validator appends to the names of its work queries, so that two
// validators sharing a data module don't get hold of each other's query.
int g_nextTempId = 0;

// Sets a variable whose index the caller keeps, registering it while it has none.
void SetVariable(TKorvexEVAL &e, int &index, const QString &name, QChar type, const QString &value)
{
    if (index >= 0) {
        e.AssignVariableAt(index, type, value);
        return;
    }
    const int registered = e.RegisterVariable(name, type, value);
    if (!name.isEmpty()) // an empty name registers nothing
        index = registered;
}

// A plain decimal ("-" once at the start, digits, at most one point followed by digits) with no more decimals
// than wanted and at most 15 significant digits in all: reading it as a double, rounding and writing it back
// gives its own digits, so its fixed form is written digit by digit. Read answers false for any other text.
struct PlainDecimal
{
    bool Read(const QString &text, int decimals);
    // The fixed form: the digits from the first that is no leading zero, the point, the decimals filled with
    // zeros; a minus only before a number other than zero.
    QString Fixed() const;
    qsizetype WholeDigits() const { return intEnd - lead; }

    const QString *text = nullptr;
    int decimals = 0;
    // Positions in text: whole digits from intStart to intEnd, lead the first of them worth
    // writing, decimals from fracStart to fracEnd, ends excluded. For "-007.5" they are intStart
    // 1, lead 3, intEnd 4, fracStart 5 and fracEnd 6.
    qsizetype intStart = 0, lead = 0, intEnd = 0, fracStart = 0, fracEnd = 0;
    bool negative = false, nonZero = false;
};

bool PlainDecimal::Read(const QString &t, int d)
{
    // Only the address is kept, so the text must outlive this object and stay unchanged until
    // Fixed has been called.
    text = &t;
    decimals = d;
    const QChar *p = t.constData();
    const qsizetype n = t.size();
    negative = n > 0 && p[0] == u'-';
    qsizetype i = negative ? 1 : 0;
    intStart = i;
    while (i < n && p[i].unicode() >= u'0' && p[i].unicode() <= u'9')
        ++i;
    intEnd = i;
    if (intEnd == intStart)
        return false;
    // Without a point the decimals are the empty range at the end of the text, so the length sums
    // below need no special case.
    fracStart = fracEnd = n;
    if (i < n) {
        if (p[i] != u'.')
            return false;
        fracStart = ++i;
        while (i < n && p[i].unicode() >= u'0' && p[i].unicode() <= u'9')
            ++i;
        fracEnd = i;
        // Refuses anything left over after the decimals and a point with no digit behind it, such
        // as "5.".
        if (i < n || fracEnd == fracStart)
            return false;
    }
    if (fracEnd - fracStart > d)
        return false;
    lead = intStart;
    // Stops one digit short of the end so that "000" still keeps a single zero.
    while (lead < intEnd - 1 && p[lead] == u'0')
        ++lead;
    // The limit counts the decimals wanted, not those present, because Fixed fills them up: with
    // two decimals, 13 whole digits pass and 14 don't.
    if (WholeDigits() + d > 15)
        return false;
    nonZero = false;
    // The scan runs across the point as well, which is harmless because it isn't a digit from 1 to
    // 9.
    for (qsizetype k = lead; k < fracEnd && !nonZero; ++k)
        nonZero = p[k].unicode() >= u'1' && p[k].unicode() <= u'9';
    return true;
}

QString PlainDecimal::Fixed() const
{
    // With two decimals "7.50" is returned as it stands, "-007.5" becomes "-7.50" and "-0.00"
    // becomes "0.00". The longer path writes the point in any case, so callers must want at least
    // one decimal, as FormatNumber makes sure.
    if (lead == intStart && (nonZero || !negative) && fracEnd - fracStart == decimals)
        return *text; // in its fixed form already
    const QChar *p = text->constData();
    QString out;
    out.reserve(WholeDigits() + decimals + 2);
    if (negative && nonZero)
        out.append(u'-');
    out.append(QStringView(p + lead, p + intEnd));
    out.append(u'.');
    out.append(QStringView(p + fracStart, p + fracEnd));
    for (qsizetype k = fracEnd - fracStart; k < decimals; ++k)
        out.append(u'0');
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// The document's values for field queries: the store's records for the row (else row 1), the evaluator's session
// variables, the parent row's values while a sub-frame row is processed.

class TValidate::StoreValues : public ISqlValueReader
{
public:
    explicit StoreValues(TValidate &v) : m_v(v) {}

    // Built-in names are decided before any definition is looked at, so a document field of the
    // same name can't change their type. A name found nowhere gives a null QChar.
    QChar FieldType(const QString &name) override
    {
        const QString lower = name.toLower();
        if (lower == QLatin1String("recordid"))
            return u'n';
        if (lower == QLatin1String("finyrst") || lower == QLatin1String("finyred") || lower == QLatin1String("afinyrst")
            || lower == QLatin1String("afinyred"))
            return u'd';
        if (IsSessionVariable(name) || lower == QLatin1String("comp_name"))
            return u'c';
        if (const TFieldData *d = m_v.Definition(name))
            return d->type;
        if (m_v.Store) {
            // A field without a definition takes the type of its record at row 1, whichever row is
            // being bound.
            const int i = m_v.Store->IndexOfField(name, 1);
            if (i >= 0)
                return m_v.Store->Fields[size_t(i)]->FieldType;
        }
        return QChar();
    }
    QString FieldValue(const QString &name, int row) override { return m_v.FieldValueForSql(name, row); }
    QStringList FieldValues(const QString &name) override
    {
        // Blank values are left out. The stable sort puts the rest in row order and keeps store
        // order between records of the same row.
        QList<QPair<int, QString>> rows;
        for (const auto &r : m_v.Store->Fields)
            if (r->Row > 0 && SameName(r->FieldName, name) && !r->Value.trimmed().isEmpty())
                rows.append({r->Row, r->Value});
        std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        QStringList out;
        for (const auto &r : rows)
            out << r.second;
        return out;
    }
    double FieldId(const QString &name, int row) override
    {
        // Falls back to row 1 so that a query bound for a grid row still finds the id of a header
        // field; 0 means neither row has the field.
        int i = m_v.Store->IndexOfField(name, row);
        if (i < 0)
            i = m_v.Store->IndexOfField(name, 1);
        return i < 0 ? 0 : m_v.Store->Fields[size_t(i)]->IdValue;
    }

private:
    TValidate &m_v;
};

// ---------------------------------------------------------------------------------------------------------------
// Life

TValidate::TValidate()
    : m_ownEvaluator(std::make_unique<TKorvexEVAL>()), m_values(std::make_unique<StoreValues>(*this)),
      m_tempId(QString::number(++g_nextTempId))
{
    Evaluator = m_ownEvaluator.get();
    Evaluator->StoreMode = true;
    PlugHooks(*Evaluator);
}

TValidate::~TValidate()
{
    // The queries are closed here, not deleted, and one that no longer exists is passed over.
    auto close = [](FieldQueryOf &fq) {
        if (fq.Query)
            fq.Query->Close();
    };
    for (FieldQueryOf &fq : m_fieldQueries)
        close(fq);
    for (FieldQueryOf &fq : m_exprQueries)
        close(fq);
    close(m_parserWork);
    // Clears the pointer only if it still leads to this validator's valuer, which is destroyed
    // along with it; a valuer someone else set stays in place.
    if (Evaluator && Evaluator->StockValuer == m_stock.get())
        Evaluator->StockValuer = nullptr;
    // An evaluator that outlives the validator keeps no hook into it.
    if (m_plugged && m_plugged != m_ownEvaluator.get()) {
        m_plugged->OnGetSqlValue = nullptr;
        m_plugged->OnSetSequence = nullptr;
        m_plugged->OnFireSql = nullptr;
        m_plugged->OnSqlGet = nullptr;
        m_plugged->OnFindRecord = nullptr;
    }
}

void TValidate::PlugHooks(TKorvexEVAL &e)
{
    // The hooks capture this validator and replace whatever hooks the evaluator had, so an
    // evaluator serves the validator that was plugged last.
    e.OnGetSqlValue = [this](const QString &a1, const QString &a2, QString &value) { GetSqlValue(a1, a2, value); };
    e.OnSetSequence = [this](const QString &a1, const QString &a2, const QString &a3) { SetSequence(a1, a2, a3); };
    e.OnFireSql = [this](const QString &a1, const QString &a2) { FireSql(a1, a2); };
    e.OnSqlGet = [this](const QString &a1, const QString &a2, QString &value) { SqlGet(a1, a2, value); };
    e.OnFindRecord = [this](const QString &a1, const QString &a2, const QString &a3, QString &value) {
        FindRecord(a1, a2, a3, value);
    };
}

void TValidate::UseEvaluator(TKorvexEVAL *evaluator, bool plugHooks)
{
    // Call this before SetStoreData: the prepared-expression numbers kept in FieldDefs come from
    // the evaluator in use at that time and mean nothing to another one.
    Evaluator = evaluator;
    OwnsEvaluator = evaluator == m_ownEvaluator.get();
    if (plugHooks && evaluator) {
        PlugHooks(*evaluator);
        m_plugged = evaluator;
    }
}

void TValidate::Trace(const QString &line) const
{
    if (Store && Store->TraceHook)
        Store->TraceHook(line);
}

void TValidate::Status(const QString &text) const
{
    if (Store)
        Store->ShowStatus(text);
}

void TValidate::NoteFieldStatus(size_t field, int row, bool grid)
{
    // Remembers the status instead of showing it for each field. The store's status count is kept
    // too, so ShowNotedStatus can tell whether another message has appeared since.
    m_notedStatus = NotedStatus{true, field, row, grid, Store->StatusCount()};
}

void TValidate::ShowNotedStatus()
{
    const NotedStatus noted = m_notedStatus;
    // Cleared before the tests so that a note is used at most once, even when it is dropped
    // because a newer status has been shown.
    m_notedStatus.Pending = false;
    if (!noted.Pending || !Store || Store->StatusCount() != noted.After || noted.Field >= FieldDefs.size())
        return;
    Status(QStringLiteral("Filling dependent : ") + FieldDefs[noted.Field].name
           + (noted.Grid ? QStringLiteral(" Row No. ") + QString::number(noted.Row) : QString()));
}

TQuery *TValidate::WorkQuery(const QString &name)
{
    // Needs Store to be set. A name may bring back a query that already carries SQL, which is why
    // several callers test for empty SQL before setting their own.
    return TQuery::GetQuery(name, Store->DatabaseName(), Store->DataModule);
}

const TValidate::TFieldData *TValidate::Definition(const QString &name) const
{
    // The pointer leads into FieldDefs and is valid until SetStoreData fills that list again.
    const auto it = m_defIndex.constFind(name.toLower());
    return it == m_defIndex.constEnd() ? nullptr : &FieldDefs[size_t(it.value())];
}

TQuery *TValidate::FieldQuery(const QString &name) const
{
    const auto it = m_fieldQueries.constFind(name.toLower());
    return it == m_fieldQueries.constEnd() ? nullptr : it->Query.data();
}

// ---------------------------------------------------------------------------------------------------------------
// Set-up

QString TValidate::GetRepExpression(double id)
{
    if (id == 0)
        return {};
    TQuery *q = WorkQuery(QStringLiteral("Val_RepExpr"));
    if (q->SQL().isEmpty())
        q->SetSQL(QStringLiteral("select * from repexpr where exprid = :i"));
    q->ParamByName(QStringLiteral("i")).SetAsFloat(id);
    q->Open();
    if (q->Eof()) {
        // Closed before raising, because the same named query serves the next expression id.
        q->Close();
        throw EDatabaseError(QStringLiteral("Unable find expression"));
    }
    const QString text = q->FieldByName(QStringLiteral("Expression")).AsString();
    q->Close();
    return text;
}

void TValidate::SetStoreData(TStoreData *store)
{
    Store = store;
    FieldDefs.clear();
    m_defIndex.clear();
    m_fieldQueries.clear();
    // It may point into the query table just cleared, so it must be dropped with it.
    m_current = nullptr;
    // Makes ReadTypeDefinition read the sub-type field and frame names again for the new document
    // type.
    m_typeRead = false;
    // Grid field names are collected in a pass of their own because an expression may name a grid
    // field that is defined further down.
    QSet<QString> gridFields;
    for (const TFieldDef &d : store->AllDefinitions)
        if (IsYes(d.AsGrid))
            gridFields.insert(d.Name.trimmed().toLower());
    const auto isGridField = [&](const QString &name) { return gridFields.contains(name.toLower()); };
    for (const TFieldDef &d : store->AllDefinitions) {
        TFieldData f;
        f.name = d.Name;
        f.savetablename = d.SaveTableName;
        f.type = d.Type.toLower();
        f.modeofentry = d.ModeOfEntry.trimmed().toLower();
        f.caption = d.Caption;
        f.LinkField = d.LinkField.trimmed().toLower();
        f.sourcefield = d.SourceField;
        f.frameno = d.FrameNo;
        f.width = d.Width;
        f.Decimals = d.Decimals;
        f.sourcekey = d.SourceKey;
        f.asgrid = IsYes(d.AsGrid);
        f.noduplicate = IsYes(d.NoDuplicate);
        // A blank flag means the field may stay empty; it becomes mandatory only when the flag
        // holds something that isn't a yes.
        f.Empty = d.Empty.trimmed().isEmpty() || IsYes(d.Empty);
        f.suggestive = IsYes(d.Suggestive);
        Evaluator->RegisterVariable(f.name, f.type, QString());
        if (d.Exprn > 0)
            f.exprn = Evaluator->Prepare(NameTotalColumns(GetRepExpression(d.Exprn), isGridField));
        if (d.ValidateExpr > 0)
            f.validateexpr = Evaluator->Prepare(GetRepExpression(d.ValidateExpr));
        // When a name is defined twice, lookups by name find the first definition, yet both stay
        // in FieldDefs and both are processed.
        if (!m_defIndex.contains(f.name.toLower()))
            m_defIndex.insert(f.name.toLower(), int(FieldDefs.size()));
        FieldDefs.push_back(f);
    }
    // Has to follow the loop, since it creates the queries by walking the finished definitions.
    CreateFieldQueries();
    m_stock = std::make_unique<TValueStock>();
    m_stock->DatabaseName = store->DatabaseName();
    m_stock->OwnerComponent = store->DataModule;
    m_stock->Reset(false);
    // The assignment above destroyed the former valuer, so the evaluator must be pointed to the
    // new one before an expression asks for a stock value.
    Evaluator->StockValuer = m_stock.get();
    // An evaluator from outside keeps the store its owner bound; Validate binds this store to it
    // for the length of a run.
    if (OwnsEvaluator)
        Evaluator->BindStore(store);
}

void TValidate::CreateFieldQueries()
{
    const QString transId = Store->TransId.toLower();
    TQuery *inputSql = WorkQuery(QStringLiteral("Val_InputSql"));
    inputSql->SetSQL(QStringLiteral("Select * from ") + Store->TableText(QStringLiteral("INPUTSQL"))
                     + QStringLiteral(" where LCase(Transid)=:transid"));
    inputSql->ParamByName(QStringLiteral("transid")).SetAsString(transId);
    inputSql->Open();
    // The column may be absent from the table; without this test, reading it for each field would
    // ask for a field the query doesn't have.
    const bool hasSilent = inputSql->HasField(QStringLiteral("silent"));
    for (const TFieldData &d : FieldDefs) {
        // The document type is part of the name, so type "INV" and field "Party" give "inv__party"
        // and equal field names of two types don't meet.
        const QString name = QStringLiteral("%1__%2").arg(transId, d.name.toLower());
        const bool listed = inputSql->Locate(QStringLiteral("fieldname"), d.name, TQuery::CaseInsensitive);
        const bool fromList = d.modeofentry.startsWith(QLatin1String("from list"));
        // A field gets a query if INPUTSQL lists it or if its mode starts with "from list"; where
        // both hold, the INPUTSQL text wins over the value list.
        if (!listed && !fromList)
            continue;
        FieldQueryOf fq;
        fq.Query = WorkQuery(name);
        if (listed) {
            const QString sql = inputSql->FieldByName(QStringLiteral("sqltext")).AsString();
            fq.Sql.AutoSelect = IsYes(inputSql->FieldByName(QStringLiteral("autoselect")).AsString());
            fq.Sql.RefreshOnSave = IsYes(inputSql->FieldByName(QStringLiteral("refreshonsave")).AsString());
            fq.Sql.silent = hasSilent && IsYes(inputSql->FieldByName(QStringLiteral("silent")).AsString());
            // A template is kept beside the query, whose own SQL starts empty; the template is
            // handed over at each binding together with the row.
            if (SqlTemplate::IsTemplate(sql))
                fq.Sql.SqlTemplate = sql;
            if (fq.Query->SQL().isEmpty()) // a query the screen builder made is used as it is
                fq.Query->SetSQL(fq.Sql.SqlTemplate.isEmpty() ? sql : QString());
        } else {
            // The value list of the field, bound by document type and field.
            fq.Sql.ListTransType = transId;
            // Type and field name are kept in lower case to match the LCase comparisons in the SQL
            // below; BindFieldQuery puts them into :__lt and :__ln.
            fq.Sql.ListName = d.name.toLower();
            if (fq.Query->SQL().isEmpty())
                fq.Query->SetSQL(QStringLiteral("Select FromListValueId, FromListValue from FROMLISTVALUES where "
                                                "Lcase(Transtype) = :__lt and LCase(name) = :__ln"));
        }
        m_fieldQueries.insert(d.name.toLower(), fq);
    }
    inputSql->Close();
}

void TValidate::ReadTypeDefinition()
{
    if (m_typeRead)
        return;
    TQuery *q = WorkQuery(QStringLiteral("WorkQuery") + m_tempId);
    q->SetSQL(QStringLiteral("Select subtypefield, framenames from TRANSDEFMASTER where LCase(transid) = :t"));
    q->ParamByName(QStringLiteral("t")).SetAsString(Store->TransId.toLower());
    q->Open();
    if (!q->Eof()) {
        SubTypeField = q->Fields(0).AsString();
        FrameNames = q->Fields(1).AsString();
    }
    q->Close();
    // Set even when no row was found, so a type without an entry isn't asked for again on every
    // run.
    m_typeRead = true;
}

// ---------------------------------------------------------------------------------------------------------------
// Field queries

bool TValidate::SilentSkipped(const FieldQueryOf &fq) const
{
    return SkipSilentSql && fq.Sql.silent;
}

void TValidate::BindFieldQuery(FieldQueryOf &fq, int row)
{
    // Remembered so that BindQueryParams can bind the same query again for another row without
    // being told which one it is.
    m_current = &fq;
    TQuery &q = *fq.Query;
    if (!fq.Sql.ListName.isEmpty()) {
        // A query that already had its SQL when it was fetched may lack these parameters and is
        // then opened without them.
        if (q.ParamNames().contains(QStringLiteral("__lt"))) {
            q.ParamByName(QStringLiteral("__lt")).SetAsString(fq.Sql.ListTransType);
            q.ParamByName(QStringLiteral("__ln")).SetAsString(fq.Sql.ListName);
        }
        // The value list depends on document type and field, not on the row, so it is opened once
        // and stays open across rows. AddListValue closes it to have it read again.
        if (!q.Active())
            q.Open();
        return;
    }
    ::BindQueryParams(q, fq.Sql.SqlTemplate, *m_values, row, [this](const QString &l) { Trace(l); });
}

void TValidate::BindLookupQuery(TQuery &query, int row)
{
    ::BindQueryParams(query, QString(), *m_values, row, [this](const QString &l) { Trace(l); });
}

void TValidate::BindQueryParams(int row)
{
    // Rebinds the field or expression query used last; before the first use there is nothing to
    // do.
    if (m_current && m_current->Query)
        BindFieldQuery(*m_current, row);
}

int TValidate::ActiveRow()
{
    // ProcessField keeps this variable up to date. Blank, unreadable, zero or negative text counts
    // as row 1, where the header fields live.
    const int row = Evaluator->GetVariable(QStringLiteral("activerow")).trimmed().toInt();
    return row > 0 ? row : 1;
}

// Finds the value a query parameter stands for; the first source that applies wins: session
// variable, company prefix, evaluator variable when VariablesFirst is set, parent row, then the
// store at the given row and at row 1.
QString TValidate::FieldValueForSql(const QString &name, int row)
{
    if (IsSessionVariable(name))
        return Evaluator->GetVariable(name);
    if (SameName(name, QStringLiteral("comp_name"))) {
        QString prefix = Store->TablePrefix.trimmed();
        // A prefix such as "main." is handed out as "main", without the dot that joins it to a
        // table name.
        if (prefix.endsWith(u'.'))
            prefix.chop(1);
        return prefix;
    }
    const TFieldData *d = Definition(name);
    // Restricted to the frame being processed and to names without a definition; fields of other
    // frames are still read from the records.
    if (VariablesFirst && (!d || d->frameno == m_frame))
        return Evaluator->GetVariable(name);
    // A sub-frame row has its own numbering: while row 5 with parent row 2 is processed, the
    // parent frame's fields must be read at row 2. Outside such a row m_parentFrame is 0 and this
    // step is passed over.
    if (d && m_parentFrame > 0 && d->frameno == m_parentFrame) {
        const int i = Store->IndexOfField(name, m_parentRow);
        return i < 0 ? QString() : Store->Fields[size_t(i)]->Value;
    }
    int i = Store->IndexOfField(name, row);
    if (i < 0)
        i = Store->IndexOfField(name, 1);
    if (i < 0)
        return SubFormMode ? Evaluator->GetVariable(name) : QString();
    // Only a value read from a record by this path updates LastIdValue; the earlier returns leave
    // the id of an earlier lookup in place.
    Store->LastIdValue = Store->Fields[size_t(i)]->IdValue;
    return Store->Fields[size_t(i)]->Value;
}

// ---------------------------------------------------------------------------------------------------------------
// Evaluator hooks

void TValidate::GetSqlValue(const QString &sql, const QString &column, QString &value)
{
    // A query of its own: a field's query keeps the SQL it fills its field with.
    if (!m_parserWork.Query)
        m_parserWork.Query = WorkQuery(QStringLiteral("ValParserWork") + m_tempId);
    TQuery &q = *m_parserWork.Query;
    // Repeated calls with the same SQL, as when one expression runs for many rows, keep the
    // query's text and only bind new values.
    if (m_parserSql.trimmed().toLower() != sql.trimmed().toLower()) {
        m_parserSql = sql;
        m_parserWork.Sql = TCompanySQL();
        m_parserWork.Sql.AutoSelect = true;
        if (SqlTemplate::IsTemplate(sql))
            m_parserWork.Sql.SqlTemplate = sql;
        else
            q.SetSQL(sql);
    }
    ::BindQueryParams(q, m_parserWork.Sql.SqlTemplate, *m_values, ActiveRow(), [this](const QString &l) { Trace(l); });
    // No row gives an empty value rather than an error.
    value = q.Eof() ? QString() : q.FieldByName(column).AsString();
}

void TValidate::FireSql(const QString &name, const QString &sql)
{
    // The query is filed under its lower-case name, where SqlGet and FindRecord look for it.
    // Firing a second statement under the same name replaces the first one and its rows.
    FieldQueryOf &fq = m_exprQueries[name.toLower()];
    if (!fq.Query)
        fq.Query = WorkQuery(QStringLiteral("Expr_") + name);
    TQuery &q = *fq.Query;
    q.Close();
    fq.Sql = TCompanySQL();
    if (SqlTemplate::IsTemplate(sql))
        fq.Sql.SqlTemplate = sql;
    else
        q.SetSQL(sql);
    // Only text starting with "select" is opened for reading; any other statement is executed and
    // leaves no rows for SqlGet.
    const bool select = sql.trimmed().left(6).toLower() == QLatin1String("select");
    const auto trace = [this](const QString &l) { Trace(l); };
    ::BindParams(q, fq.Sql.SqlTemplate, *m_values, ActiveRow(), trace);
    if (select)
        q.Open();
    else
        q.ExecSQL();
    // Set last, so a statement that raised an error doesn't become the query BindQueryParams
    // repeats.
    m_current = &fq;
}

void TValidate::SqlGet(const QString &name, const QString &column, QString &value)
{
    const auto it = m_exprQueries.find(name.toLower());
    TQuery *q = it == m_exprQueries.end() ? nullptr : it->Query.data();
    // A name that was never fired or a column the result lacks is an error, while a result without
    // rows gives an empty value.
    if (!q || q->SQL().isEmpty() || !q->HasField(column))
        throw Exception(QStringLiteral("Unable to Evaluate an expression : SQLGet"));
    value = q->Eof() ? QString() : q->FieldByName(column).AsString();
}

void TValidate::FindRecord(const QString &name, const QString &column, const QString &wanted, QString &value)
{
    const auto it = m_exprQueries.find(name.toLower());
    TQuery *q = it == m_exprQueries.end() ? nullptr : it->Query.data();
    if (!q || q->SQL().isEmpty())
        throw Exception(QStringLiteral("Unable to Evaluate an expression : SQLGet"));
    if (!q->HasField(column))
        throw Exception(QStringLiteral("Unable to Evaluate an expression : SQLGet") + column);
    // Numeric columns compare as numbers, others as texts in any case.
    bool numeric = false;
    // The column's kind is judged by its value in the first row; an empty result falls through to
    // the text search and answers "F".
    q->First();
    if (!q->Eof()) {
        const int type = q->FieldByName(column).Value().typeId();
        numeric = type == QMetaType::Double || type == QMetaType::LongLong || type == QMetaType::Int;
    }
    bool found = false;
    if (numeric) {
        // The wanted text goes through NumberOf, so "1,250" finds a stored 1250.
        const double n = NumberOf(wanted);
        for (q->First(); !q->Eof() && !found; q->Next())
            found = q->FieldByName(column).AsFloat() == n;
    } else {
        found = q->Locate(column, wanted, TQuery::CaseInsensitive);
    }
    value = found ? QStringLiteral("T") : QStringLiteral("F");
}

void TValidate::SetSequence(const QString &transType, const QString &field, const QString &prefix)
{
    if (field.isEmpty() || !Store)
        return;
    Store->SetActiveSequence(transType, field, prefix);
}

// ---------------------------------------------------------------------------------------------------------------
// Validate

void TValidate::LoadParentRowVariables(int frame, int parentRow)
{
    // SubFrames and ParentFrames are parallel lists: the position of the sub-frame in the first
    // gives its parent in the second.
    const int at = int(Store->SubFrames.indexOf(QString::number(frame)));
    if (at < 0)
        throw EDatabaseError(QStringLiteral("No Parent Frame is available for subframe ") + QString::number(frame));
    const int parentFrame = Store->ParentFrames.value(at).toInt();
    // Set before the early return below, because Validate clears both after each row while the
    // variables loaded earlier stay valid.
    m_parentFrame = parentFrame;
    m_parentRow = parentRow;
    // Neighbouring sub-rows often share a parent: three rows under parent row 1 load its variables
    // once. Validate resets m_lastParentRow to -1 at each frame, so a row number left from another
    // frame can't match.
    if (parentRow == m_lastParentRow)
        return;
    m_lastParentRow = parentRow;
    for (const TFieldData &d : FieldDefs) {
        if (d.frameno != parentFrame)
            continue;
        const int i = Store->IndexOfField(d.name, parentRow);
        const TFieldRec *r = i < 0 ? nullptr : Store->Fields[size_t(i)].get();
        // A key field is passed as its id, written as a whole number, and other fields as their
        // text; a missing record empties the variable so that no value of the previous parent row
        // remains.
        Evaluator->RegisterVariable(d.name, d.type,
                                    !r ? QString() : r->IsKey ? QString::number(qint64(std::llround(r->IdValue))) : r->Value);
    }
}

void TValidate::LoadRowVariables(int frame, int row)
{
    // Unlike the parent row's variables, key fields are given here by their text, not by their id.
    // A field without a record in this row gets an empty value.
    for (const TFieldData &d : FieldDefs) {
        if (d.frameno != frame)
            continue;
        const int i = Store->IndexOfField(d.name, row);
        Evaluator->RegisterVariable(d.name, d.type, i < 0 ? QString() : Store->Fields[size_t(i)]->Value);
    }
}

bool TValidate::RowHasData(int frame, int row) const
{
    for (const TFieldData &d : FieldDefs) {
        if (d.frameno != frame)
            continue;
        const int i = Store->IndexOfField(d.name, row);
        if (i < 0)
            continue;
        const TFieldRec &r = *Store->Fields[size_t(i)];
        // Numbers count only when they differ from zero, so a row holding just "0.00" and blanks
        // has no data. The frame is compared because the record was looked up by name and row
        // alone.
        if (r.FrameNo == frame && (r.FieldType == u'n' ? NumberOf(r.Value) != 0 : !QStringView(r.Value).trimmed().isEmpty()))
            return true;
    }
    return false;
}

void TValidate::DeleteRow(int frame, int row)
{
    // The store drops the row first, so MatchDocDeleteRow is called when the document no longer
    // holds it.
    Store->DeleteRow(frame, row);
    if (MatchDocDeleteRow)
        MatchDocDeleteRow(frame, row);
}

// Returns true only if every field passed; after a failure ValidationText holds the message of the
// field that stopped the run.
bool TValidate::Validate()
{
    Trace(QStringLiteral("#savelevel#"));
    Trace(QStringLiteral("# 1#Validating ") + Store->TransId);
    Trace(QStringLiteral("# 2#Frame No 1"));
    ReadTypeDefinition();
    ValidationText.clear();
    // The run reads the store; the evaluator's own setting comes back afterwards, also after an error.
    struct Restore
    {
        TKorvexEVAL *e;
        bool mode;
        IDocumentStore *store;
        QString frames;
        TValidate *v;
        ~Restore()
        {
            v->ShowNotedStatus();
            e->StoreMode = mode;
            e->BindStore(store);
            e->FrameNames = frames;
        }
    } restore{Evaluator, Evaluator->StoreMode, Evaluator->Store, Evaluator->FrameNames, this};
    // These settings must come after the guard has copied the old ones, or the run's own values
    // would be restored at the end.
    Evaluator->StoreMode = true;
    Evaluator->BindStore(Store);
    Evaluator->FrameNames = FrameNames;
    // Rows without data are removed only during a save; in other runs they are processed like the
    // rest.
    const bool saving = Evaluator->GetVariable(QStringLiteral("onsave")).trimmed().toLower() == QLatin1String("s");
    PrepareRun();

    bool ok = true;
    size_t i = 0;
    while (ok && i < FieldDefs.size()) {
        const TFieldData &first = FieldDefs[i];
        if (!first.asgrid) {
            ok = ProcessField(i, 1, false);
            ++i;
            continue;
        }
        // Neighbouring grid fields of one frame form a block worked row by row: two fields and
        // three rows give both fields of row 1, then of row 2, then of row 3. An expression can
        // therefore use the fields before it in its own row.
        size_t end = i;
        while (end < FieldDefs.size() && FieldDefs[end].asgrid && FieldDefs[end].frameno == first.frameno)
            ++end;
        const int frame = first.frameno;
        m_lastParentRow = -1;
        int rows = Store->GetFrameRowCount(frame);
        const QString validRow = QStringLiteral("validrow") + QString::number(frame);
        // The header doesn't advance the row, because after a deletion the next row is expected to
        // take over the freed number. With three rows, removing row 2 leaves two, and the former
        // row 3 is handled next as row 2.
        for (int row = 1; ok && row <= rows;) {
            if (Store->Tracing())
                Trace(QStringLiteral("# 2#Frame No ") + QString::number(frame) + QStringLiteral(", Row ") + QString::number(row));
            if (saving && !RowHasData(frame, row)) {
                DeleteRow(frame, row);
                rows = Store->GetFrameRowCount(frame);
                continue;
            }
            for (size_t k = i; ok && k < end; ++k)
                ok = ProcessField(k, row, true);
            // Ends the parent lookup with the row; otherwise queries of later fields would go on
            // reading the parent frame at this row.
            m_parentFrame = m_parentRow = 0;
            if (!ok)
                break;
            // For frame 2 the flag field is "validrow2". It is read after the row's fields are
            // processed because one of them may compute it; blank or "f" removes the row, and a
            // row without such a record stays.
            const int v = Store->IndexOfField(validRow, row);
            if (v >= 0) {
                const QString flag = Store->Fields[size_t(v)]->Value.trimmed();
                if (flag.isEmpty() || SameName(flag, QStringLiteral("f"))) {
                    DeleteRow(frame, row);
                    rows = Store->GetFrameRowCount(frame);
                    continue;
                }
            }
            ++row;
        }
        i = end;
    }
    // Every record of a sub-frame row takes the parent row of the row's first record that has one.
    for (const QString &sub : std::as_const(Store->SubFrames)) {
        const int frame = sub.toInt();
        // Two passes are needed, since a record without a parent row may stand in the store before
        // the one that carries it.
        QHash<int, int> parentOf;
        for (const auto &r : Store->Fields)
            if (r->FrameNo == frame && r->Row > 0 && r->ParentRow > 0 && !parentOf.contains(r->Row))
                parentOf.insert(r->Row, r->ParentRow);
        for (auto &r : Store->Fields)
            if (r->FrameNo == frame && r->Row > 0 && parentOf.contains(r->Row))
                r->ParentRow = parentOf.value(r->Row);
    }
    Trace(QStringLiteral("#resetlevel#"));
    return ok && ValidationText.isEmpty();
}

// What every field of the run needs found by name or read from texts: its variable, its field query (the
// queries change only with SetStoreData) and its mode of entry.
void TValidate::PrepareRun()
{
    // A variable not registered yet has a negative index here, and SetVariable registers it at its
    // first use.
    m_activeFrameVar = Evaluator->VariableIndex(u"ActiveFrame");
    m_activeRowVar = Evaluator->VariableIndex(u"ActiveRow");
    m_activeFieldVar = Evaluator->VariableIndex(u"activefield");
    // Runs parallel to FieldDefs: entry k belongs to definition k, and ProcessField uses one index
    // for both.
    m_fieldRuns.assign(FieldDefs.size(), FieldRun());
    for (size_t k = 0; k < FieldDefs.size(); ++k) {
        const TFieldData &def = FieldDefs[k];
        FieldRun &run = m_fieldRuns[k];
        if (!def.name.isEmpty())
            run.Var = Evaluator->VariableIndex(def.name);
        if (!m_fieldQueries.isEmpty()) {
            const auto fq = m_fieldQueries.find(def.name.toLower());
            if (fq != m_fieldQueries.end())
                run.Query = &*fq;
        }
        const QString &mode = def.modeofentry;
        // Must be tested before plain "from", which would match these modes too.
        if (mode.startsWith(QLatin1String("from list")))
            run.Entry = Mode::FromList;
        else if (mode.startsWith(QLatin1String("from")))
            run.Entry = Mode::From;
        else if (mode == QLatin1String("to be entered"))
            run.Entry = Mode::ToBeEntered;
        else if (mode == QLatin1String("to be calculated"))
            run.Entry = Mode::ToBeCalculated;
        else if (mode == QLatin1String("autogenerate"))
            run.Entry = Mode::Autogenerate;
    }
}

void TValidate::SetNumberVariable(int &index, const QString &name, int number, int &last, QString &text)
{
    // A null text marks the first call. The number is turned into text again only when it changes,
    // as the frame number stays the same for a whole block, but the variable is assigned each
    // time.
    if (text.isNull() || number != last) {
        text = QString::number(number);
        last = number;
    }
    SetVariable(*Evaluator, index, name, u'n', text);
}

bool TValidate::ProcessField(size_t field, int row, bool grid)
{
    const TFieldData &def = FieldDefs[field];
    FieldRun &run = m_fieldRuns[field];
    m_frame = def.frameno;
    if (Store->StatusPanel)
        NoteFieldStatus(field, row, grid);
    SetNumberVariable(m_activeFrameVar, QStringLiteral("ActiveFrame"), def.frameno, m_frameNumber, m_frameText);
    SetNumberVariable(m_activeRowVar, QStringLiteral("ActiveRow"), row, m_rowNumber, m_rowText);
    SetVariable(*Evaluator, m_activeFieldVar, QStringLiteral("activefield"), u'c', def.name);

    const int index = Store->IndexOfField(def.name, row);
    const TFieldRec *rec = index < 0 ? nullptr : Store->Fields[size_t(index)].get();
    QString value = rec ? rec->Value : QString();
    double id = rec ? rec->IdValue : 0;
    // A field without a record counts as having a value; its empty text is what lets an expression
    // fill it.
    const bool hasValue = rec ? rec->HasValue : true;
    if (IsPlaceholder(value))
        return true;
    if (grid && rec && rec->ParentRow > 0 && Store->SubFrames.contains(QString::number(def.frameno))) {
        Trace(QStringLiteral("# 3#Parent Row = ") + QString::number(rec->ParentRow));
        LoadParentRowVariables(def.frameno, rec->ParentRow);
    }
    // Set before filling so that the field's own expression sees the entered value and not what
    // the previous row left behind.
    SetVariable(*Evaluator, run.Var, def.name, def.type, value);
    const bool tracing = Store->Tracing();
    if (tracing)
        Trace(QStringLiteral("# 3#") + def.name + QStringLiteral(" = ") + value
              + (id > 0 ? QStringLiteral(" Id = ") + QString::number(qint64(std::llround(id))) : QString()));
    const QString before = value;
    // FillField reports through this text instead of raising, so the field is still stored and
    // checked. A message from CheckField takes precedence over it.
    m_fillError.clear();
    if (FillField(def, run, row, value, id, hasValue)) {
        if (def.type == u'n')
            value = FormatNumber(value, def.Decimals);
        Store->StoreField(def.name, def.type, def.savetablename, value, QString(), row, id, 0, def.frameno, 0,
                          def.sourcekey);
    } else if (!rec) {
        // Even with nothing to fill in, an empty record is made so that the row holds the field
        // for later lookups.
        Store->StoreField(def.name, def.type, def.savetablename, QString(), QString(), row, 0, 0, def.frameno, 0,
                          def.sourcekey);
    }
    if (tracing && value != before)
        Trace(QStringLiteral("# 3#") + def.name + QStringLiteral(" after validation = ") + value);
    // Set again because the validation expression in CheckField and the fields that follow read
    // the variable, not the store.
    SetVariable(*Evaluator, run.Var, def.name, def.type, value);
    QString message = CheckField(def, row, value, id);
    if (message.isEmpty())
        message = m_fillError;
    if (message.isEmpty())
        return true;
    Trace(QStringLiteral("# 3#") + message);
    ValidationText = message;
    return false;
}

void TValidate::AddDerived(const QString &name)
{
    const QString lower = name.toLower();
    // Names are kept in lower case and once each, however many rows the field is processed for.
    if (!Store->DerivedFields.contains(lower))
        Store->DerivedFields << lower;
}

QString TValidate::FieldError(const QString &text, const TFieldData &def) const
{
    return text + def.caption + QStringLiteral(" [") + def.name + u']';
}

bool TValidate::Evaluate(int prepared, const TFieldData &def, QString &value)
{
    // On a false answer the value is left untouched, so callers can pass the entered text and keep
    // it when there is no expression or it gives nothing.
    if (prepared < 0 || !Evaluator->RunPrepared(prepared))
        return false;
    value = Evaluator->Result.toString();
    if (def.type == u'n')
        value = FormatNumber(value, def.Decimals);
    return true;
}

// Derives the value according to the field's mode and answers whether it should be written to the
// store. Faults in the data go to m_fillError; a missing link query is raised. With Calculate off
// only the autogenerate step at the end runs.
bool TValidate::FillField(const TFieldData &def, const FieldRun &run, int row, QString &value, double &id, bool hasValue)
{
    FieldQueryOf *own = run.Query;
    bool produced = false;
    const bool fromMode = run.Entry == Mode::From;
    if (Calculate) {
        if (run.Entry == Mode::ToBeEntered && own) {
            if (!def.suggestive)
                AddDerived(def.name);
            // A suggestive field takes the query's value only while it is empty, so a typed value
            // survives; any other field with a query is overwritten on each run.
            if (!def.suggestive || value.isEmpty()) {
                if (SilentSkipped(*own))
                    return false;
                BindFieldQuery(*own, row);
                value = ColumnText(*own->Query, 0, def.type);
                produced = true;
            }
        }
        if (fromMode && def.sourcekey) {
            if (!own) {
                m_fillError = FieldError(QStringLiteral("SQL not defined for field "), def);
                return produced;
            }
            if (SilentSkipped(*own))
                return produced;
            BindFieldQuery(*own, row);
            TQuery &q = *own->Query;
            // The expression supplies a default first, which is then looked up in the list as if
            // it had been typed.
            if (value.isEmpty() && def.exprn >= 0)
                Evaluate(def.exprn, def, value);
            if (q.RecordCount() == 1 && own->Sql.AutoSelect) {
                q.First();
                value = ColumnText(q, 1, def.type);
                // Forgets the old id so that the step below fetches the one belonging to the row
                // just chosen.
                id = 0;
            }
            // Completes whichever half is missing, with the id in column 0 and the text in column
            // 1: "Cash" with id 0 and a row (12, "Cash") gives id 12, and id 12 without text gives
            // "Cash". When both are present neither is looked up.
            if (id == 0 && !value.isEmpty()) {
                if (!LocateText(q, 1, value))
                    m_fillError = FieldError(QStringLiteral("Invalid selection in field "), def);
                else
                    id = q.Fields(0).AsFloat();
            } else if (id != 0 && value.isEmpty()) {
                if (!q.Locate(q.FieldNames().value(0), id))
                    m_fillError = FieldError(QStringLiteral("Invalid selection in field "), def);
                else
                    value = ColumnText(q, 1, def.type);
            }
            // Key fields finish here and don't reach the general expression step, where the text
            // could change without its id.
            return true;
        }
        if (fromMode && !def.sourcekey) {
            if (!def.suggestive)
                AddDerived(def.name);
            if (!def.suggestive || value.isEmpty()) {
                // The value comes from another field's query, namely the column sourcefield of the
                // row that the link field selects.
                auto lf = m_fieldQueries.find(def.LinkField);
                if (lf == m_fieldQueries.end() || !lf->Query)
                    throw EDatabaseError(FieldError(QStringLiteral("Unable to find LinkField for "), def));
                TQuery &q = *lf->Query;
                // The link field's query must have been opened by then, so the link field has to
                // be defined before this one; otherwise the value stays as it is.
                if (!q.Active() || SilentSkipped(*lf))
                    return produced;
                const QString link = FieldValueForSql(def.LinkField, row);
                // LocateText also moves the link's query to the matching row, which the read below
                // depends on. A text that isn't found is an error only if the link field has a
                // definition.
                if (!link.isEmpty() && !LocateText(q, 1, link) && Definition(def.LinkField)) {
                    m_fillError = FieldError(QStringLiteral("Invalid Selection in "), def);
                    return produced;
                }
                value = q.Eof() || !q.HasField(def.sourcefield) ? QString() : q.FieldByName(def.sourcefield).AsString();
                produced = true;
            }
        }
        if (run.Entry == Mode::FromList && own && !SilentSkipped(*own)) {
            BindFieldQuery(*own, row);
            TQuery &q = *own->Query;
            if (value.isEmpty() && def.exprn >= 0)
                Evaluate(def.exprn, def, value);
            if (q.RecordCount() == 1 && own->Sql.AutoSelect) {
                q.First();
                value = ColumnText(q, 1, def.type);
            }
            if (!value.isEmpty() && !LocateText(q, 1, value)) {
                // A new value is added only when the query reads the shared value list; a field
                // with a list from some other table reports the entry instead.
                if (AcceptNewListValues && q.SQL().contains(QLatin1String("fromlistvalue"), Qt::CaseInsensitive))
                    AddListValue(def.name, value);
                else
                    m_fillError = FieldError(QStringLiteral("Invalid selection in field "), def);
            }
            produced = true;
        }
        if (def.exprn >= 0) {
            const bool calculated = run.Entry == Mode::ToBeCalculated;
            if (calculated)
                AddDerived(def.name);
            // An entered value wins over the expression unless the field is "to be calculated": a
            // typed 5 stays in an ordinary field and is replaced in a calculated one.
            if ((value.isEmpty() || !hasValue || calculated) && Evaluate(def.exprn, def, value))
                produced = true;
        }
    }
    if (run.Entry == Mode::Autogenerate) {
        value = Store->GetFieldValue(def.name, row);
        // Fewer than five characters are taken as the prefix of the sequence to use, not as a
        // finished number: "AB" selects that sequence and the next number replaces it. An empty
        // value draws from the sequence already active.
        if (value.size() < 5) {
            if (!value.isEmpty())
                Store->SetActiveSequence(QString(), def.name, value);
            value = Store->GetNextSequenceNo(def.name, true);
            produced = true;
        } else if (KeepTypedNumbers) {
            Store->KeepSequenceValue(def.name);
        }
    }
    return produced;
}

void TValidate::AddListValue(const QString &field, const QString &value)
{
    // The next id and the row in one statement: no other writer comes between the MAX and the insert, inside the
    // caller's write transaction or not.
    TQuery *q = WorkQuery(QStringLiteral("FromListValues"));
    q->SetSQL(QStringLiteral("insert into FROMLISTVALUES (FromListValueid, FromListValue, TransType, Name) select "
                             "coalesce(max(FromListValueid), 0) + 1, :v, :t, :n from FROMLISTVALUES"));
    q->ParamByName(QStringLiteral("v")).SetAsString(value);
    // Stored in the case the document uses; the list query compares both columns in lower case, so
    // it finds the row all the same.
    q->ParamByName(QStringLiteral("t")).SetAsString(Store->TransId);
    q->ParamByName(QStringLiteral("n")).SetAsString(field);
    q->ExecSQL();
    // The field's list reads the new value at its next binding.
    if (TQuery *list = FieldQuery(field))
        list->Close();
}

// ---------------------------------------------------------------------------------------------------------------
// Checks

QString TValidate::FormatNumber(const QString &text, int d)
{
    // Zero decimals returns the text as typed, commas included. A negative count cuts at the point
    // without rounding, so "12.9" gives "12".
    if (d == 0)
        return text;
    if (PlainDecimal plain; d > 0 && plain.Read(text, d))
        return plain.Fixed();
    QString t = text;
    // Text with an exponent is left whole, since stripping commas and non-numeric characters could
    // take the exponent apart.
    if (!t.contains(u'E', Qt::CaseInsensitive)) {
        t.remove(u',');
        t = TEVAL::KeepNumericChars(t);
    }
    if (t.isEmpty())
        t = QStringLiteral("0");
    if (d < 0)
        return t.section(u'.', 0, 0);
    bool ok = false;
    const double x = DecimalToDouble(t, &ok);
    if (!ok)
        return text;
    // The amount is rounded without its sign, so positive and negative numbers round alike, and
    // the minus returns only if something is left: -0.004 with two decimals gives "0.00".
    const double r = RoundDecimals(d, std::fabs(x));
    return (x < 0 && r != 0 ? QStringLiteral("-") : QString()) + QString::number(r, 'f', d);
}

double TValidate::RecordIdAt(const QString &name, int row) const
{
    const int i = Store->IndexOfField(name, row);
    // 0 means that the field has no record in this row or that its record isn't stored yet.
    return i < 0 ? 0 : Store->Fields[size_t(i)]->RecordId;
}

bool TValidate::EditedStoredValue(const QString &name, int row, const QString &value) const
{
    const int i = Store->IndexOfField(name, row);
    if (i < 0)
        return false;
    const TFieldRec &r = *Store->Fields[size_t(i)];
    return r.RecordId > 0 && value != r.OldValue;
}

bool TValidate::CheckDuplicateInTable(const TFieldData &def, int row, const QString &value, double id)
{
    // A field that isn't saved has no column to compare with, so it can't be a duplicate.
    if (def.savetablename.isEmpty())
        return false;
    const QString table = Store->TableText(def.savetablename);
    const QString column = SqlDialect::quoteIdent(def.name);
    QVariant bound;
    QString sql = QStringLiteral("Select ") + column + QStringLiteral(" from ") + table;
    // For a key field with an id the comparison is made on the id, since the column holds that and
    // not the text shown.
    if (def.sourcekey && id > 0) {
        sql += QStringLiteral(" where ") + column + QStringLiteral(" = :S");
        bound = id;
    } else if (def.type == u'n' || def.type == u'd') {
        sql += QStringLiteral(" where ") + column + QStringLiteral(" = :S");
        bound = SqlTemplate::TypedValue(def.type, value);
    } else {
        sql += QStringLiteral(" where LCase(") + column + QStringLiteral(") = :S");
        bound = value.toLower();
    }
    const double recordId = RecordIdAt(def.name, row);
    // Leaves the document's own stored row out, or saving it again would find itself. The id
    // column is the table name in upper case plus "ID", so table "Voucher" uses VOUCHERID.
    if (recordId > 0)
        sql += QStringLiteral(" and ") + SqlDialect::quoteIdent(def.savetablename.toUpper() + QStringLiteral("ID"))
               + QStringLiteral(" <> :r");
    TQuery *q = WorkQuery(QStringLiteral("DupCheck") + m_tempId);
    // The SQL differs with the field and with whether :r is present, so it is set again only when
    // the text has changed.
    if (q->SQL() != sql)
        q->SetSQL(sql);
    q->ParamByName(QStringLiteral("S")).SetValue(bound);
    if (recordId > 0)
        q->ParamByName(QStringLiteral("r")).SetAsFloat(recordId);
    q->Open();
    const bool found = !q->Eof();
    q->Close();
    return found;
}

QString TValidate::CheckField(const TFieldData &def, int row, const QString &value, double id)
{
    // Returns the first message found, or an empty text when the field passes. The checks run in a
    // fixed order: expression, duplicates, emptiness, then form and width.
    if (!ValidateFields || !Calculate)
        return {};
    // The field as messages name it; built only for a message.
    const auto named = [&def] { return def.caption + QStringLiteral(" [") + def.name + u']'; };
    if (def.validateexpr >= 0) {
        // An expression that can't be run counts as "f". "t" goes on to the checks below, "f" and
        // "_f" give the standard message, another result starting with "_" accepts the field
        // without further checks, and any other text is itself the message.
        const QString result = Evaluator->RunPrepared(def.validateexpr) ? Evaluator->Result.toString() : QStringLiteral("f");
        const QString lower = result.toLower();
        if (lower == QLatin1String("f") || lower == QLatin1String("_f"))
            return QStringLiteral("Invalid input ") + named();
        if (lower.startsWith(u'_'))
            return {};
        if (lower != QLatin1String("t"))
            return result;
    }
    // A stored document keeps the number its field holds, so an autogenerated number edited there is checked
    // as a typed one: renumbering protects only new documents. The number as loaded is no edit (it was unique
    // when it was stored); the check reads the whole table, which every save of a stored document would pay.
    const bool autogenerate = def.modeofentry == QLatin1String("autogenerate");
    const bool storedNumber = autogenerate && !def.asgrid && EditedStoredValue(def.name, row, value);
    if ((def.noduplicate || storedNumber) && !QStringView(value).trimmed().isEmpty()) {
        bool duplicate = false;
        // Grid values are compared within the document, among rows of the same frame and parent
        // row, so two sub-rows under different parents may hold the same value. Fields outside a
        // grid are looked up in the table.
        if (def.asgrid) {
            const QString wanted = value.trimmed().toLower();
            const int here = Store->IndexOfField(def.name, row);
            const int parent = here < 0 ? 0 : Store->Fields[size_t(here)]->ParentRow;
            const int rows = Store->GetFrameRowCount(def.frameno);
            for (int other = 1; other <= rows && !duplicate; ++other) {
                const int i = other == row ? -1 : Store->IndexOfField(def.name, other);
                const TFieldRec *r = i < 0 ? nullptr : Store->Fields[size_t(i)].get();
                duplicate = r && r->FrameNo == def.frameno && r->ParentRow == parent
                            && r->Value.trimmed().toLower() == wanted;
            }
        } else if (!autogenerate || storedNumber || Store->IsKeptSequenceField(def.name)) {
            duplicate = CheckDuplicateInTable(def, row, value, id);
        }
        if (duplicate)
            return QStringLiteral("Duplicate values are not allowed for ") + named();
    }
    if (!def.Empty) {
        // A number counts as empty when it is zero, so "0.00" doesn't satisfy a mandatory field.
        const bool empty = def.type == u'n' ? NumberOf(value) == 0 : IsEmptyValue(value, QString(def.type)) == u"T";
        if (empty)
            return named() + QStringLiteral(" cannot be left empty.");
    }
    // A blank date passes here; whether it may be blank was settled by the check before.
    if (def.type == u'd' && !IsDateTextEmpty(value) && !SqlDialect::ParseStoredDateTime(value).isValid())
        return named() + QStringLiteral(" : Invalid date/time");
    // A plain decimal of at most 15 digits reads back as its own digits.
    PlainDecimal plain;
    const bool plainNumber = def.type == u'n' && plain.Read(value, def.Decimals);
    if (def.type == u'n' && !def.savetablename.isEmpty() && !plainNumber) {
        // The stored number must give back the digits typed: a text of more digits than it holds would be saved
        // rounded.
        QString n = value;
        if (n.contains(u',')) // removing nothing would still copy the shared text
            n.remove(u',');
        const QStringView number = QStringView(n).trimmed();
        if (!number.isEmpty() && !ReadsBackAsWritten(number))
            return QStringLiteral("'%1' is not a valid floating point value for field '%2'").arg(value.trimmed(), def.name);
    }
    if (!def.savetablename.isEmpty()) {
        bool fits = true;
        if (def.type == u'c') {
            // Text is measured without its outer blanks.
            fits = QStringView(value).trimmed().size() <= def.width;
        } else if (plainNumber && def.Decimals > 0) {
            // Its fixed form has these whole digits and the wanted decimals.
            fits = plain.WholeDigits() <= def.width;
        } else if (def.type == u'n') {
            QString n = value;
            n.remove(u',');
            // Measured in the form it will be stored in: "1,234.5" with two decimals becomes
            // "1234.50", four whole digits.
            n = FormatNumber(n, def.Decimals).trimmed();
            // The sign doesn't count towards the width.
            if (n.startsWith(u'-') || n.startsWith(u'+'))
                n.remove(0, 1);
            const int point = int(n.indexOf(u'.'));
            // With decimals the width covers the whole digits alone: width 5 and two decimals
            // accept 12345.67 but not 123456.7. Without decimals a point that is still present
            // fails the check, whatever the length.
            if (def.Decimals > 0)
                fits = (point < 0 ? n.size() : point) <= def.width && (point < 0 || n.size() - point - 1 <= def.Decimals);
            else
                fits = point < 0 && n.size() <= def.width;
        }
        if (!fits)
            return named() + QStringLiteral(" : value exceeds defined width");
    }
    return {};
}
