// Field queries: the look-up query of a field (its INPUTSQL row), the value list of a FROM LIST field, and the
// queries of the scripts (firesql, sqlget, findrecord, getsqlvalue). Each is bound to the screen's values just
// before it is used; a query reopens only when its SQL or one of its values changed. Field values never become
// SQL text: templates are expanded by SqlTemplate into bound parameters.
#include "docstore/SqlTemplate.h"
#include "entry/ICManagerFields.h"
#include "entry/UKorvexGrid.h"
#include "entry/UTDM.h"
#include "entry/uICManager.h"
#include "foundation/uDebugForm.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"

#include <QDateTime>
#include <QVariantMap>

using namespace ICManagerFields;

namespace {

// The caller has already built the text by the time this tests the switch, so the test saves the
// trace write and not the string work.
void TraceLine(const QString &line)
{
    if (TraceOn())
        Trace(line);
}

// These names are dynamic Qt properties set on the TQuery object itself, so the state goes
// wherever the query goes and ends with it.
const char *const CompanySqlKey = "TCompanySQL";
const char *const ParamTypesKey = "ParamTypes";
// The values a query binds itself, by lower-cased parameter name: a value list's document id and field name.
const char *const OwnParamsKey = "OwnParams";

// Expects a name already in lower case. BindQueryParams takes the values of these names from the
// evaluator's variables and not from a screen field.
bool IsReservedName(const QString &lowered)
{
    static const QStringList names{"username", "recordid", "finyrst", "finyred", "afinyrst", "afinyred",
                                   "usercategory", "userdepartment", "dbrep", "crrep", "currencyname"};
    return names.contains(lowered);
}

// The screen as the value source of a template: the row asked for, all filled rows for a list.
class ScreenValues : public ISqlValueReader
{
public:
    explicit ScreenValues(TICManager &manager) : m(manager) {}
    QChar FieldType(const QString &name) override
    {
        // The read is made only for its side effect: GetFieldValue leaves the type letter behind,
        // and row 1 is enough because the type belongs to the field or column.
        m.GetFieldValue(name, 1);
        return m.LastTypeLetter().toLower();
    }
    QString FieldValue(const QString &name, int row) override { return m.GetFieldValue(name, row); }
    QStringList FieldValues(const QString &name) override { return m.FilledValues(name); }
    double FieldId(const QString &name, int row) override
    {
        // The id belongs to the cell just read, so the read and the fetch of the id must stay
        // together with no other field read between them.
        m.GetFieldValue(name, row);
        return m.LastRecordId();
    }

private:
    TICManager &m;
};

QDateTime ReadDateTime(const QString &text)
{
    const QString t = text.trimmed();
    // The formats are tried in turn and each must fit the whole text, so "05/03/2024" is 5 March
    // and a text with a time needs one of the longer forms. Empty or unreadable text falls through
    // to 1 January 1900, so a date parameter always gets a valid date.
    for (const char *format : {"dd/MM/yyyy", "dd/MM/yyyy hh:mm:ss", "yyyy-MM-dd", "yyyy-MM-ddThh:mm:ss"}) {
        const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(format));
        if (dt.isValid())
            return dt;
    }
    return QDateTime(QDate(1900, 1, 1), QTime(0, 0));
}

double ReadFloat(const QString &text)
{
    bool ok = false;
    // Text that is empty or no number gives 0, which BindQueryParams treats as a case of its own.
    const double v = StripSeparators(text).trimmed().toDouble(&ok);
    return ok ? v : 0;
}

} // namespace

bool TICManager::HasCompanySql(const TQuery *query)
{
    return query && query->property(CompanySqlKey).isValid();
}

// A query without a record gives a default one with an empty template, which tells BindQueryParams
// to leave the SQL as it stands.
TICManager::TCompanySQL TICManager::CompanySql(const TQuery *query)
{
    TCompanySQL sql;
    if (!HasCompanySql(query))
        return sql;
    const QVariantMap map = query->property(CompanySqlKey).toMap();
    sql.Template = map.value(QStringLiteral("template")).toString();
    sql.AutoSelect = map.value(QStringLiteral("autoselect")).toBool();
    sql.RefreshOnSave = map.value(QStringLiteral("refreshonsave")).toBool();
    sql.Spare = map.value(QStringLiteral("spare")).toBool();
    return sql;
}

void TICManager::SetCompanySql(TQuery *query, const TCompanySQL &sql)
{
    query->setProperty(CompanySqlKey, QVariantMap{{QStringLiteral("template"), sql.Template},
                                                  {QStringLiteral("autoselect"), sql.AutoSelect},
                                                  {QStringLiteral("refreshonsave"), sql.RefreshOnSave},
                                                  {QStringLiteral("spare"), sql.Spare}});
}

void TICManager::ClearCompanySql(TQuery *query)
{
    // Setting an invalid QVariant removes a dynamic property, so HasCompanySql answers false again
    // afterwards.
    query->setProperty(CompanySqlKey, QVariant());
}

// A field control wins over a grid column of the same name. From a grid, rows with state 0 and
// blank cells are left out, so the cells "A", "", "B" give two values. Any other name gives one
// value, or an empty list when it is blank, never a list holding an empty text.
QStringList TICManager::FilledValues(const QString &name)
{
    int column = 0;
    if (!FieldControl(name.trimmed()))
        if (TKorvexGrid *grid = FindGridColumn(name, &column)) {
            QStringList values;
            for (int r = grid->FixedRows(); r < grid->RowCount(); ++r)
                if (grid->GetRowState(r) != 0 && !grid->GetCellValue(column, r).trimmed().isEmpty())
                    values << grid->GetCellValue(column, r);
            return values;
        }
    const QString value = GetFieldValue(name, 1);
    return value.trimmed().isEmpty() ? QStringList() : QStringList{value};
}

// Returns null when the field has no INPUTSQL row or its SQL fails. A query that is returned is
// not always open: one with parameters stays closed until BindQueryParams has filled them.
TQuery *TICManager::OpenFieldQuery(const QString &fieldName)
{
    const QString name = fieldName.trimmed();
    if (!m_inputSql || !m_inputSql->Active()
        || !m_inputSql->Locate(QStringLiteral("TransId;FieldName"), QVariantList{m_transId.trimmed(), name},
                               TQuery::CaseInsensitive))
        return nullptr;
    const QString sqlText = m_inputSql->FieldByName(QStringLiteral("SqlText")).AsString();
    TQuery *query = GetNamedQuery(m_transId.trimmed() + QStringLiteral("__") + name.toUpper());
    try {
        query->Close();
        query->SetSQL(sqlText);
        // Values of its own left from an earlier use would win over the screen's values in
        // BindQueryParams, so they are dropped along with the old SQL.
        query->setProperty(OwnParamsKey, QVariant());
        TCompanySQL sql;
        sql.AutoSelect = m_inputSql->HasField(QStringLiteral("AutoSelect"))
                         && m_inputSql->FieldByName(QStringLiteral("AutoSelect")).AsString().trimmed().toLower() == u"t";
        sql.RefreshOnSave = m_inputSql->HasField(QStringLiteral("RefreshOnSave"))
                            && m_inputSql->FieldByName(QStringLiteral("RefreshOnSave")).AsString().trimmed().toLower() == u"t";
        // Must follow SetSQL, because the parameter names are taken from the new statement.
        TypeQueryParams(query);
        // The unexpanded text is kept because BindQueryParams replaces the query's SQL with the
        // expanded form and has to start from the template again at each binding.
        if (SqlTemplate::IsTemplate(sqlText))
            sql.Template = sqlText;
        SetCompanySql(query, sql);
        // Only SQL with neither ":" nor "{" can run as it is. "select a from t" opens here, while
        // "select a from t where b = :c" waits for its value.
        if (!sqlText.contains(u':') && !sqlText.contains(u'{')) {
            TraceLine(QStringLiteral("# 3#Firing SQL related to field ") + name + QStringLiteral(": ") + sqlText);
            query->Open();
            query->First();
        }
    } catch (const std::exception &) {
        ShowMessage(QStringLiteral("Unable to open SQL for ") + name + u' ' + sqlText);
        return nullptr;
    }
    return query;
}

// The field's own INPUTSQL query comes first, and the FROMLISTVALUES list is used when that gives
// null. "created" tells the caller which one it got: true only for the list, and only once it has
// opened.
TQuery *TICManager::OpenListValues(const QString &fieldName, bool *created)
{
    if (created)
        *created = false;
    if (TQuery *query = OpenFieldQuery(fieldName))
        return query;
    const QString name = fieldName.trimmed();
    TQuery *query = GetNamedQuery(m_transId.trimmed() + QStringLiteral("__") + name);
    // The document id and the field name are bound, never put into the SQL text.
    QString sql = QStringLiteral("Select FromListValueId, FromListValue from FROMLISTVALUES where LCase(Transtype) = "
                                 ":transtype and LCase(name) = :name");
    if (OrderListValues)
        sql += QStringLiteral(" order by lcase(FromListValue)");
    query->Close();
    query->SetSQL(sql);
    // Both values are lower-cased because the SQL compares them with LCase of the columns.
    const QVariantMap own{{QStringLiteral("transtype"), m_transId.trimmed().toLower()},
                          {QStringLiteral("name"), name.toLower()}};
    for (auto it = own.cbegin(); it != own.cend(); ++it)
        query->ParamByName(it.key()).SetAsString(it.value().toString());
    // Binding to the screen's values leaves these two alone: no screen field stands for them.
    query->setProperty(OwnParamsKey, own);
    // The empty record carries no template, so a later BindQueryParams does not replace this SQL.
    SetCompanySql(query, TCompanySQL());
    TraceLine(QStringLiteral("# 3#SQL ") + sql);
    query->Open();
    if (created)
        *created = true;
    return query;
}

// Records the type letter of each parameter when the SQL is set, and BindQueryParams prefers it to
// the letter read at binding time. A name that no field answers to is recorded as C, the letter
// GetFieldValue starts from. Letters other than C, N and D are not recorded.
void TICManager::TypeQueryParams(TQuery *query)
{
    QVariantMap types;
    for (const QString &param : query->ParamNames()) {
        GetFieldValue(param, 1);
        if (m_lastType == u'C' || m_lastType == u'N' || m_lastType == u'D')
            types.insert(param.toLower(), QString(m_lastType));
    }
    query->setProperty(ParamTypesKey, types);
}

// The owner of a field: the open sub-form's grid holding it, the frame of its control, the grid holding it.
QObject *TICManager::FieldOwner(const QString &name, bool *subForm) const
{
    if (subForm)
        *subForm = false;
    if (name.trimmed().isEmpty())
        return nullptr;
    // The sub-form is asked first, so a name found both there and on the main screen belongs to
    // the sub-form while it is open.
    if (SubFormGrid && SubFormGrid->FindColumn(name.trimmed()) >= 0) {
        if (subForm)
            *subForm = true;
        return SubFormGrid;
    }
    if (QWidget *control = FieldControl(name.trimmed()))
        return FrameWidget(control);
    return FindGridColumn(name);
}

// Expands the template if there is one, gives each parameter its value, then opens the query if it
// is closed. Any change of SQL or value closes the query on the way, so "still open" at the end
// means that nothing changed. Throws EDatabaseError when the open fails.
void TICManager::BindQueryParams(TQuery *query, const QString &fieldName, int row)
{
    if (!query)
        return;
    bool subFormMode = false;
    QObject *owner = FieldOwner(fieldName, &subFormMode);
    const TCompanySQL sql = CompanySql(query);
    ScreenValues values(*this);
    TExpandedSql expanded;
    if (!sql.Template.isEmpty()) {
        expanded = SqlTemplate::Expand(sql.Template, values, row);
        // The comparison ignores case and outer blanks, so an expansion that gives the same
        // statement keeps the open rows.
        if (expanded.Sql.trimmed().toUpper() != query->SQL().trimmed().toUpper()) {
            query->Close();
            query->SetSQL(expanded.Sql);
        }
    }
    TraceLine(QStringLiteral("#startcache#"));
    TraceLine(QStringLiteral("#savelevel#"));
    TraceLine(QStringLiteral("# 1#Firing SQL related to ") + fieldName);
    TraceLine(QStringLiteral("# 2#SQL : ") + query->SQL());
    const QVariantMap types = query->property(ParamTypesKey).toMap();
    const QVariantMap own = query->property(OwnParamsKey).toMap();
    auto assign = [query](const QString &param, const QVariant &value, bool always) {
        TParam &p = query->ParamByName(param);
        // The type is compared as well as the value, so a text "5" replaced by a number 5 counts
        // as a change. With "always" the value is set and the query closed without comparing.
        if (always || p.Value().typeId() != value.typeId() || p.Value() != value) {
            p.SetValue(value);
            query->Close();
        }
    };
    // The order of the sources matters: values made by the template, then the query's own values,
    // then reserved names, and the screen last. An earlier source hides a screen field of the same
    // name.
    for (const QString &param : query->ParamNames()) {
        const int generated = int(expanded.ParamNames.indexOf(param));
        if (generated >= 0) {
            assign(param, expanded.ParamValues.at(generated), false);
            continue;
        }
        const QString lowered = param.toLower();
        if (const auto it = own.constFind(lowered); it != own.cend()) {
            assign(param, it.value(), false);
            continue;
        }
        if (IsReservedName(lowered)) {
            const QString v = m_eval->GetVariable(lowered);
            if (lowered == u"finyrst" || lowered == u"finyred" || lowered == u"afinyrst" || lowered == u"afinyred")
                assign(param, ReadDateTime(v), false);
            else if (lowered == u"recordid")
                assign(param, ReadFloat(v), false);
            else
                assign(param, v, false);
            continue;
        }
        const bool isId = lowered.startsWith(QLatin1String("id__"));
        // "id__customer" asks for the record id behind the field "customer", so the four
        // characters of the prefix are cut off before the field is looked up.
        const QString field = isId ? param.mid(4) : param;
        bool paramSubForm = false;
        QObject *paramOwner = FieldOwner(field, &paramSubForm);
        const bool ownerIsGrid = qobject_cast<TKorvexGrid *>(paramOwner) != nullptr;
        int askRow;
        // With the field in the sub-form, a parameter from the same grid uses the given row, one
        // from another grid that grid's current row (0), and one outside grids row 1.
        if (subFormMode)
            askRow = paramOwner == owner ? row : ownerIsGrid ? 0 : 1;
        else
            askRow = paramOwner == owner || !ownerIsGrid ? row : -1;
        const QString value = GetFieldValue(field, askRow);
        // The id and the type letter describe the latest read only, so both are taken before
        // anything else calls GetFieldValue.
        const double id = m_lastId;
        const QString type = types.value(lowered, QString(m_lastType)).toString();
        if (isId) {
            TraceLine(QStringLiteral("# 2#ParamType = String, ParamValue = ") + QString::number(id));
            assign(param, id, false);
        } else if (type == u"C") {
            TraceLine(QStringLiteral("# 2#ParamType = String, ParamValue = ") + value);
            const QVariant old = query->ParamByName(param).Value();
            // Text is compared without case, so changing "abc" to "ABC" does not run the query
            // again. The comparison is done here, hence "always" in the call.
            if (!old.isValid() || old.toString().toLower() != value.toLower())
                assign(param, value, true);
        } else if (type == u"D") {
            const QDateTime dt = ReadDateTime(value);
            TraceLine(QStringLiteral("# 2#ParamType = DateTime, ParamValue = ") + dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
            assign(param, dt, false);
        } else if (id != 0) {
            TraceLine(QStringLiteral("# 2#ParamType = Float, ParamValue = ") + QString::number(id));
            assign(param, id, false);
        } else {
            const double number = ReadFloat(value);
            TraceLine(QStringLiteral("# 2#ParamType = Float, ParamValue = ") + QString::number(number));
            // A zero is always set again and closes the query, so the query runs anew even if the
            // parameter was 0 before.
            assign(param, number, number == 0);
        }
    }
    // No value changed, so the rows and the position in them are left untouched.
    if (query->Active()) {
        TraceLine(QStringLiteral("#clearcache#"));
        TraceLine(QStringLiteral("#resetlevel#"));
        return;
    }
    TraceLine(QStringLiteral("#endcache#"));
    try {
        query->Open();
    } catch (const std::exception &) {
        TraceLine(QStringLiteral("#clearcache#"));
        TraceLine(QStringLiteral("#resetlevel#"));
        // The new error carries the field name and the SQL as it was sent, which for a template is
        // the expanded text.
        throw EDatabaseError(fieldName + QStringLiteral(": Error in SQL ") + query->SQL());
    }
    TraceLine(QStringLiteral("#resetlevel#"));
}

// -- Script queries -----------------------------------------------------------------------------------------------

void TICManager::EvalFireSql(const QString &name, const QString &sql)
{
    // The "Expr_" name is what links the script calls: EvalSqlGet and EvalFindRecord find this
    // same query by it, so the script has to fire it first.
    TQuery *query = GetNamedQuery(QStringLiteral("Expr_") + name.trimmed());
    query->Close();
    query->SetSQL(sql);
    const QString field = m_eval->GetVariable(QStringLiteral("activefield"));
    const QString rowText = m_eval->GetVariable(QStringLiteral("activerow")).trimmed();
    // Without an active row the values are read from row 1.
    const int row = rowText.isEmpty() ? 1 : rowText.toInt();
    TypeQueryParams(query);
    // A select is left open for the calls that read from it.
    if (sql.trimmed().left(6).toLower() == u"select") {
        BindQueryParams(query, field, row);
        return;
    }
    // A statement that gives no rows is executed with the values bound, not opened.
    ClearCompanySql(query);
    ScreenValues values(*this);
    BindParams(*query, QString(), values, row);
    query->ExecSQL();
}

QString TICManager::EvalSqlGet(const QString &name, const QString &field)
{
    TQuery *query = GetNamedQuery(QStringLiteral("Expr_") + name.trimmed());
    if (query->SQL().trimmed().isEmpty() || !query->Active() || !query->HasField(field.trimmed()))
        throw EDatabaseError(QStringLiteral("Unable to Evaluate an expression : SQLGet"));
    // Reads the row the query stands on and does not move it. An empty result set gives an empty
    // text, while a query that is not open or lacks the column throws.
    return query->Eof() ? QString() : query->FieldByName(field.trimmed()).AsString();
}

QString TICManager::EvalFindRecord(const QString &name, const QString &field, const QString &value)
{
    TQuery *query = GetNamedQuery(QStringLiteral("Expr_") + name.trimmed());
    if (query->SQL().trimmed().isEmpty() || !query->Active())
        throw EDatabaseError(QStringLiteral("Unable to Evaluate an expression : SQLGet"));
    if (!query->HasField(field.trimmed()))
        throw EDatabaseError(QStringLiteral("Unable to Evaluate an expression : SQLGet") + field);
    // The kind of search is chosen from the value in the current row. At the end of the rows there
    // is no value to judge by, so the text search is used.
    const QVariant current = query->Eof() ? QVariant() : query->FieldByName(field.trimmed()).Value();
    const bool numeric = current.typeId() == QMetaType::Double || current.typeId() == QMetaType::LongLong
                         || current.typeId() == QMetaType::Int;
    bool found = false;
    if (numeric) {
        const double target = ReadFloat(value);
        // Numbers are compared by value, so "10.0" finds 10. The loop stops on the matching row
        // and leaves the query there, so EvalSqlGet can then read other columns of it.
        for (query->First(); !query->Eof(); query->Next())
            if (query->FieldByName(field.trimmed()).AsFloat() == target) {
                found = true;
                break;
            }
    } else {
        found = query->Locate(field.trimmed(), value, TQuery::CaseInsensitive);
    }
    return found ? QStringLiteral("T") : QStringLiteral("F");
}

QString TICManager::EvalGetSqlValue(const QString &sql, const QString &field)
{
    TQuery *query = GetNamedQuery(QStringLiteral("ParserWork"));
    // All calls share one query. When the SQL is the same as last time it is left alone, so
    // BindQueryParams can keep the rows if the values have not changed either.
    if (query->SQL().trimmed().toLower() != sql.trimmed().toLower()) {
        query->Close();
        query->SetSQL(sql);
        TypeQueryParams(query);
    }
    TCompanySQL record;
    record.AutoSelect = true;
    // Only SQL with "(:", a parameter directly after an opening bracket as in "in (:codes)", is
    // bound through the template expansion.
    if (sql.contains(QStringLiteral("(:")))
        record.Template = sql;
    SetCompanySql(query, record);
    struct Release
    {
        TQuery *q;
        // The destructor also runs when the binding throws, so the record of one call never
        // reaches the next SQL on this shared query.
        ~Release() { ClearCompanySql(q); }
    } release{query};
    const QString rowText = m_eval->GetVariable(QStringLiteral("activerow")).trimmed();
    BindQueryParams(query, m_eval->GetVariable(QStringLiteral("activefield")), rowText.isEmpty() ? 1 : rowText.toInt());
    if (!query->Active())
        query->Open();
    // A missing column gives an empty text here, where EvalSqlGet throws.
    return query->Eof() || !query->HasField(field.trimmed()) ? QString() : query->FieldByName(field.trimmed()).AsString();
}

void TICManager::ResetRefreshOnSaveQueries()
{
    QList<TQuery *> queries = DataModule ? DataModule->findChildren<TQuery *>() : findChildren<TQuery *>();
    // Closing is enough: the next BindQueryParams finds the query inactive and opens it again,
    // even with the same values.
    for (TQuery *query : std::as_const(queries))
        if (HasCompanySql(query) && CompanySql(query).RefreshOnSave)
            query->Close();
}
