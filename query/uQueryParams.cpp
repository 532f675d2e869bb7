/*
 * Takes parameter values from form controls, document fields, a parent grid row or remembered
 * values and passes them to result queries and the evaluator. LoadParams and PrepareResultSQLs
 * come first: one fills m_params, the other saves SQL holding braces in m_templates before an
 * expansion replaces it. BindAllParameters, TakeDocumentValues and TakeParentRowValues then walk
 * the parameters, and each value goes through BindParameter, which records it in m_bound and
 * rebuilds the templated queries from there. Look-ups and other queries expand their braces
 * through ExpandBraces, which asks for current values instead of reading m_bound. CaptureRowValues
 * or SetParentRowValues has to supply the parent row before TakeParentRowValues can use it.
 */
#include "query/uQueryParams.h"

#include "docstore/SqlTemplate.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"
#include "query/ResultGrid.h"
#include "query/uKorvexQuery.h"

#include <QDate>
#include <QRegularExpression>

namespace {

const QString DateFormat = QStringLiteral("dd/MM/yyyy");
// The one day that stands for an empty date on each binding path. PlaceholderValue writes the same
// day as "04-03-1977", so the two must change together.
const QDate EmptyDate(1977, 3, 4);

// A null type counts as text. Callers compare the result with lower-case letters only.
QChar Letter(QChar type)
{
    return type.isNull() ? QChar(u'c') : type.toLower();
}

// Expects a letter already lower-cased; "N" would not match.
bool IsNumberType(QChar t)
{
    return t == u'n' || t == u'f';
}

// A date as the parameters write it: dd/MM/yyyy, dd-MM-yyyy (the document placeholder) or ISO text.
QDate ReadDate(const QString &value)
{
    const QString t = value.trimmed();
    const QDate iso = QDate::fromString(t, Qt::ISODate);
    // The length and hyphen test admits only the plain yyyy-MM-dd form here. "2024-05-31" returns
    // at once; "31-05-2024" is no ISO date, has its hyphens at 2 and 5, and goes on as
    // "31/05/2024".
    if (iso.isValid() && t.size() == 10 && t[4] == u'-')
        return iso;
    QString slashed = t;
    if (t.size() == 10 && t[2] == u'-' && t[5] == u'-')
        slashed.replace(u'-', u'/');
    // Any other text ends here too, and one that is no date raises the conversion error that
    // DateVariableText catches.
    return TextToDate(slashed);
}

// The value of a date in the evaluator's dd/MM/yyyy form; a text that is no date stays as it is.
QString DateVariableText(const QString &value)
{
    if (value.trimmed().isEmpty())
        return value;
    try {
        return ReadDate(value).toString(DateFormat);
    } catch (const EConvertError &) {
        return value;
    }
}

// Brace parts must close: "{" without "}" runs nothing.
void CheckBraces(const QString &text)
{
    // Each search resumes behind the last closing brace. In "{a} {b" the first pair passes, the
    // second "{" finds no "}" and raises the error with the whole text.
    qsizetype at = text.indexOf(u'{');
    while (at >= 0) {
        const qsizetype close = text.indexOf(u'}', at + 1);
        if (close < 0)
            throw Exception(QStringLiteral("Invalid sql ") + text);
        at = text.indexOf(u'{', close + 1);
    }
}

// A value reader over two callables: the type and the value of a brace part's name.
class BraceValues : public ISqlValueReader
{
public:
    // Type and Value must both be set before the reader is used, since calling an empty
    // std::function throws. List may stay empty: its users test it first.
    std::function<QChar(const QString &)> Type;
    std::function<QString(const QString &)> Value;

    QChar FieldType(const QString &name) override { return Type(name); }
    // The row is ignored because the callables already know which row they read. Only dates are
    // rewritten, to dd/MM/yyyy, with the empty date for a blank; a date text that cannot be read
    // raises the conversion error.
    QString FieldValue(const QString &name, int) override
    {
        const QChar t = Type(name);
        const QString v = Value(name);
        if (t == u'd')
            return v.trimmed().isEmpty() ? EmptyDate.toString(DateFormat) : ReadDate(v).toString(DateFormat);
        return v;
    }
    QStringList FieldValues(const QString &name) override
    {
        // No list for the name means a plain value, which is returned as a list of one.
        if (List)
            if (const std::optional<QStringList> items = List(name))
                return *items;
        return {FieldValue(name, 0)};
    }
    double FieldId(const QString &, int) override { return 0; }

    std::function<std::optional<QStringList>(const QString &)> List;
    // "({name})" of a list value becomes "(:name)", the template's list of parameters.
    QString WithLists(const QString &text) const
    {
        if (!List || !text.contains(QLatin1String("({")))
            return text;
        // Blanks inside the braces are allowed, but the parentheses must enclose the brace part
        // alone. With a list behind ids, "ID IN ({ ids })" becomes "ID IN (:ids)".
        static const QRegularExpression part(QStringLiteral("\\(\\{\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*\\}\\)"));
        QString out;
        qsizetype from = 0;
        for (auto it = part.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // A part without a list keeps its braces: "from" stays where it was, so the text is
            // copied with the next piece or the tail.
            if (!List(m.captured(1)))
                continue;
            out += text.mid(from, m.capturedStart() - from) + QStringLiteral("(:") + m.captured(1) + u')';
            from = m.capturedEnd();
        }
        return out + text.mid(from);
    }
};

// ParamNames and ParamValues run in parallel. Call this after the expanded SQL is set, because the
// generated names exist only in that text.
void BindGenerated(TQuery &query, const TExpandedSql &x)
{
    for (qsizetype i = 0; i < x.ParamNames.size(); ++i)
        query.ParamByName(x.ParamNames[i]).SetValue(x.ParamValues[i]);
}

// Lets BindParameter offer every parameter to every result set and touch only those that use the
// name.
bool HasParam(const TQuery &query, const QString &name)
{
    for (const QString &p : query.ParamNames())
        if (p.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

bool ParamFlag(const QString &text)
{
    const QString t = text.trimmed();
    return !t.isEmpty() && (t[0].toUpper() == u'T' || t[0].toUpper() == u'Y');
}

TQueryParamsBinding::TQueryParamsBinding(TKorvexQuery &engine)
    : m_engine(engine)
{
}

void TQueryParamsBinding::trace(const QString &line) const
{
    m_engine.TraceStep(line);
}

// ---------------------------------------------------------------------------------------------------------------
// The definition

void TQueryParamsBinding::LoadParams()
{
    // Cleared before the check below, so an inactive definition query leaves no parameters of an
    // earlier view.
    m_params.clear();
    TQuery &q = *m_engine.DefinitionQuery(QStringLiteral("QueryParams"));
    if (!q.Active())
        return;
    // A column the definition table lacks reads as empty text, or as 0 in the next helper, so such
    // a table still loads.
    auto text = [&q](const char *field) {
        const QString name = QString::fromLatin1(field);
        return q.HasField(name) ? q.FieldByName(name).AsString() : QString();
    };
    auto number = [&q](const char *field) -> qint64 {
        const QString name = QString::fromLatin1(field);
        return q.HasField(name) ? q.FieldByName(name).AsInteger() : 0;
    };
    for (q.First(); !q.Eof(); q.Next()) {
        TQueryParamRow p;
        p.Id = number("QueryParamsid");
        p.Name = text("ParamName").trimmed();
        p.Caption = text("ParamCaption");
        const QString type = text("ParamType").trimmed();
        p.Type = type.isEmpty() ? QChar(u'c') : type[0].toLower();
        p.Decimals = int(number("Decimals"));
        p.SourceTable = text("SourceTable").trimmed();
        p.SourceField = text("SourceField").trimmed();
        p.ParamsSqlId = number("PARAMSSQLID");
        p.ParentField = text("ParentField").trimmed();
        // Only the exact letter "t", in either case, counts here; "true" or "Y" does not, unlike
        // the two flags read by ParamFlag.
        p.MultiSelect = text("MultiSelect").trimmed().compare(QLatin1String("t"), Qt::CaseInsensitive) == 0;
        p.ExprId = number("Exprid");
        p.ValidateExprId = number("ValidateExpr");
        p.Hidden = ParamFlag(text("Hidden"));
        p.NonQueryParam = ParamFlag(text("NonQueryParam"));
        p.DefaultValue = text("ParamValue").trimmed();
        // Compared as text: "0" is dropped while "0.00" stays a default.
        if (p.DefaultValue == QLatin1String("0"))
            p.DefaultValue.clear();
        m_params.push_back(p);
    }
    q.First();
}

// The pointer refers into m_params and is invalid after the next LoadParams. With duplicate names
// the first row wins.
const TQueryParamRow *TQueryParamsBinding::FindParam(const QString &name) const
{
    for (const TQueryParamRow &p : m_params)
        if (p.Name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

bool TQueryParamsBinding::HasMultiSelect() const
{
    for (const TQueryParamRow &p : m_params)
        if (p.MultiSelect)
            return true;
    return false;
}

// Uses the engine's work query "TempQuery": whatever was open in it is closed first, and it is
// closed again both on success and before the error is raised.
QString TQueryParamsBinding::LoadStoredExpression(qint64 exprId)
{
    TQuery &q = *m_engine.GetWorkQuery(QStringLiteral("TempQuery"));
    q.Close();
    if (q.DatabaseName().isEmpty())
        q.SetDatabaseName(m_engine.DatabaseName);
    q.SetSQL(QStringLiteral("SELECT Expression FROM REPEXPR WHERE EXPRID = :id"));
    q.ParamByName(QStringLiteral("id")).SetAsInteger(exprId);
    q.Open();
    if (q.Eof()) {
        q.Close();
        throw Exception(QStringLiteral("Expression not found"));
    }
    const QString text = q.Fields(0).AsString();
    q.Close();
    return text;
}

QString TQueryParamsBinding::EvaluateStoredExpression(qint64 exprId)
{
    return Evaluate(LoadStoredExpression(exprId));
}

QString TQueryParamsBinding::Evaluate(const QString &expression)
{
    TKorvexEVAL &eval = m_engine.Evaluator();
    return eval.Evaluate(expression) ? eval.Result.toString() : QString();
}

// ---------------------------------------------------------------------------------------------------------------
// Result SQLs

QList<TQuery *> TQueryParamsBinding::resultSets() const
{
    return m_engine.ResultSets();
}

// Must run before the first binding, because a rebuild replaces the braces in the query's SQL and
// the designed text then survives only in m_templates. Values bound for an earlier run are
// forgotten as well.
void TQueryParamsBinding::PrepareResultSQLs()
{
    m_templates.clear();
    m_bound.clear();
    for (TQuery *q : resultSets()) {
        if (q->SQL().contains(u'{')) {
            CheckBraces(q->SQL());
            m_templates.insert(q->objectName(), q->SQL());
        }
        for (const QString &name : q->ParamNames())
            q->ParamByName(name).SetAsString(QStringLiteral(""));
    }
}

bool TQueryParamsBinding::ResultSQLsNeedNoValues() const
{
    for (TQuery *q : resultSets()) {
        // The saved templates are asked too, since a query already expanded may no longer show a
        // brace in its current SQL.
        if (!q->ParamNames().isEmpty() || m_templates.contains(q->objectName()) || q->SQL().contains(u'{')
            || q->SQL().contains(QLatin1String("(:")))
            return false;
    }
    return true;
}

void TQueryParamsBinding::RestoreSQLTemplates()
{
    for (TQuery *q : resultSets()) {
        const auto t = m_templates.constFind(q->objectName());
        if (t != m_templates.cend())
            q->SetSQL(*t);
    }
}

// The pointer refers into m_templates and holds only until that hash changes; null means the query
// has no template.
const QString *TQueryParamsBinding::Template(const TQuery &query) const
{
    const auto t = m_templates.constFind(query.objectName());
    return t == m_templates.cend() ? nullptr : &*t;
}

void TQueryParamsBinding::SetTemplate(const TQuery &query, const QString &text)
{
    m_templates.insert(query.objectName(), text);
}

// Expands the whole template again and binds all its parameters, so a single new value is enough
// to call it. BindParameter must have put that value into m_bound beforehand.
void TQueryParamsBinding::rebuildFromTemplate(TQuery &query, const QString &templateText)
{
    CheckBraces(templateText);
    BraceValues values;
    values.Type = [this](const QString &name) {
        // The type used at the last binding wins over the parameter's definition; "f" is reported
        // as "n".
        const auto b = m_bound.constFind(name.toLower());
        if (b != m_bound.cend())
            return IsNumberType(b->Type) ? QChar(u'n') : b->Type == u'd' ? QChar(u'd') : QChar(u'c');
        const TQueryParamRow *p = FindParam(name);
        return p ? p->VariableType() : QChar(u'c');
    };
    values.Value = [this](const QString &name) {
        // A bound value is taken even when empty. Only a name not bound yet is looked up and, if
        // that gives nothing, evaluated as an expression.
        const auto b = m_bound.constFind(name.toLower());
        if (b != m_bound.cend())
            return b->Value;
        const QString v = GetParameterValue(name, DocumentRow);
        return v.isEmpty() ? Evaluate(name) : v;
    };
    values.List = ListValues;
    const TExpandedSql x = SqlTemplate::Expand(values.WithLists(templateText), values, DocumentRow);
    query.SetSQL(x.Sql);
    BindGenerated(query, x);
    for (const QString &name : query.ParamNames()) {
        if (x.ParamNames.contains(name))
            continue;
        // The text was set anew, so plain ":" parameters bound earlier get their values again.
        // With a and b in one template, binding a leaves b as empty text until b's own turn.
        const auto b = m_bound.constFind(name.toLower());
        if (b == m_bound.cend())
            query.ParamByName(name).SetAsString(QStringLiteral(""));
        else
            query.ParamByName(name).SetValue(TypedParam(b->Type, b->Value));
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Values

QVariant TQueryParamsBinding::TypedParam(QChar type, const QString &value)
{
    const QChar t = Letter(type);
    if (t == u'd')
        return value.trimmed().isEmpty() ? EmptyDate : ReadDate(value);
    // Separators are removed before the conversion; a blank text gives 0 without reaching
    // TextToFloat.
    if (IsNumberType(t))
        return value.trimmed().isEmpty() ? 0.0 : TextToFloat(StripSeparators(value));
    // A null string becomes an empty one, so the parameter carries text and not a null value.
    return value.isNull() ? QStringLiteral("") : value;
}

QString TQueryParamsBinding::PlaceholderValue(QChar type)
{
    const QChar t = Letter(type);
    // Tests "n" alone: an "f" parameter gets the single blank, which TypedParam trims and binds as
    // 0.
    if (t == u'n')
        return QStringLiteral("197704");
    if (t == u'd')
        return QStringLiteral("04-03-1977");
    return QStringLiteral(" ");
}

void TQueryParamsBinding::BindAllParameters()
{
    RestoreSQLTemplates();
    // Loops over a copy, because BindParameter calls out to the engine and the controls, and a
    // reload of m_params on the way would invalidate the loop.
    for (const TQueryParamRow &p : std::vector<TQueryParamRow>(m_params))
        BindParameter(p.Name, GetParameterValue(p.Name, DocumentRow), true, p.Type);
}

// The central step for one value: record it, bring every result set up to date, register the
// evaluator variable, then show it if asked. A conversion error stops it before the last two.
void TQueryParamsBinding::BindParameter(const QString &name, const QString &value, bool showInControl, QChar type)
{
    const QChar t = Letter(type);
    trace(QStringLiteral("# 2#") + name + u'(' + t + QStringLiteral(") = ") + value);
    // Has to precede the loop, since rebuildFromTemplate reads the new value from m_bound.
    m_bound.insert(name.toLower(), Bound{t, value});
    bool placeholder = false;
    for (TQuery *q : resultSets()) {
        // Asked before the rebuild, which replaces the query's text and with it the parameter
        // names.
        const bool uses = HasParam(*q, name);
        if (const QString *tmpl = Template(*q)) {
            try {
                rebuildFromTemplate(*q, *tmpl);
            } catch (const std::exception &) {
                if (!DeferTemplateErrors)
                    throw;
                // The rebuild may have failed after changing the SQL, so the designed text is put
                // back.
                q->SetSQL(*tmpl);
            }
        } else if (uses) {
            q->ParamByName(name).SetValue(TypedParam(t, value));
        }
        // Set when at least one result set has the name as a parameter and the value is a blank
        // date or number.
        placeholder = placeholder || (uses && value.trimmed().isEmpty() && (t == u'd' || IsNumberType(t)));
    }
    QString shown = value;
    // Shows what the query received. A blank number used by a result set appears as "0" in the
    // evaluator and the control; one that no result set uses stays blank.
    if (placeholder)
        shown = t == u'd' ? EmptyDate.toString(DateFormat) : QStringLiteral("0");
    else if (t == u'd')
        shown = DateVariableText(value);
    const QChar letter = t == u'd' ? QChar(u'd') : IsNumberType(t) ? QChar(u'n') : QChar(u'c');
    // Only the evaluator gets the number without separators; the control below shows it as it
    // came.
    m_engine.Evaluator().RegisterVariable(name, letter, letter == u'n' ? StripSeparators(shown) : shown);
    if (showInControl && Controls && !name.isEmpty())
        Controls->ShowControlValue(name, shown);
}

QString TQueryParamsBinding::controlValue(const TQueryParamRow &p)
{
    // Without a form, or without a control for this parameter, the value is the evaluation of the
    // parameter's name.
    switch (Controls ? Controls->ControlKind(p.Name) : IParameterControls::Kind::None) {
    case IParameterControls::Kind::Date:
        return Controls->ControlText(p.Name);
    case IParameterControls::Kind::Edit:
        return p.VariableType() == u'c' ? Controls->ControlText(p.Name) : StripSeparators(Controls->ControlText(p.Name));
    case IParameterControls::Kind::Lookup:
        // Fifteen digits keep long record ids whole: 1234567 stays "1234567", where the default of
        // six would give "1.23457e+06".
        return p.LookupGivesId() ? QString::number(Controls->ControlRecordId(p.Name), 'g', 15)
                                 : Controls->ControlText(p.Name);
    case IParameterControls::Kind::None:
        break;
    }
    return Evaluate(p.Name);
}

QString TQueryParamsBinding::GetParameterValue(const QString &name, int row)
{
    // An open document takes precedence over the controls, even when its field is empty. The row
    // matters only in this case.
    if (Document)
        return Document->GetFieldValue(name, row).Text;
    const TQueryParamRow *p = FindParam(name);
    if (!p)
        return {};
    return controlValue(*p);
}

// Binds one parameter of one query and registers the variable, leaving m_bound, the result sets
// and the controls alone. A blank "f" value becomes "0", is bound as 0.0 and is registered with
// the letter "n".
void TQueryParamsBinding::SetQueryParam(TQuery &query, const QString &name, QChar type, const QString &value)
{
    const QChar t = Letter(type);
    QString v = value;
    if (v.trimmed().isEmpty())
        v = t == u'd' ? EmptyDate.toString(DateFormat) : IsNumberType(t) ? QStringLiteral("0") : v;
    query.ParamByName(name).SetValue(TypedParam(t, v));
    const QChar letter = t == u'd' ? QChar(u'd') : IsNumberType(t) ? QChar(u'n') : QChar(u'c');
    m_engine.Evaluator().RegisterVariable(name, letter, letter == u'n' ? StripSeparators(v) : v);
}

// Only returns the expansion. The caller sets its SQL on a query and then calls BindGenerated.
TExpandedSql TQueryParamsBinding::ExpandBraces(const QString &text)
{
    CheckBraces(text);
    BraceValues values;
    values.Type = [this](const QString &name) {
        if (const TQueryParamRow *p = FindParam(name))
            return p->VariableType();
        TKorvexEVAL &eval = m_engine.Evaluator();
        // Called for its side effect: it sets LastVarType, read on the next line, for a name that
        // is no parameter of the view.
        eval.GetVariable(name);
        const QChar t = eval.LastVarType.isEmpty() ? QChar(u'c') : eval.LastVarType[0].toLower();
        return t == u'd' || t == u'n' ? t : QChar(u'c');
    };
    values.Value = [this](const QString &name) {
        const QString v = GetParameterValue(name, DocumentRow);
        return v.isEmpty() ? Evaluate(name) : v;
    };
    values.List = ListValues;
    return SqlTemplate::Expand(values.WithLists(text), values, DocumentRow);
}

void TQueryParamsBinding::BindQueryParameters(TQuery &query)
{
    TExpandedSql x;
    // Braces are expanded first because this adds parameters of its own; the loop below skips
    // those, as they are already bound.
    if (query.SQL().contains(u'{')) {
        x = ExpandBraces(query.SQL());
        query.SetSQL(x.Sql);
        BindGenerated(query, x);
    }
    TKorvexEVAL &eval = m_engine.Evaluator();
    for (const QString &name : query.ParamNames()) {
        if (x.ParamNames.contains(name))
            continue;
        // Must come before LastVarType is read below. The variable's type counts only when the
        // name is no defined parameter.
        QString value = eval.GetVariable(name);
        QChar type = u'c';
        if (const TQueryParamRow *p = FindParam(name))
            type = p->Type;
        else if (!eval.LastVarType.isEmpty())
            type = eval.LastVarType[0].toLower();
        if (value.isEmpty() && type == u'n')
            value = QStringLiteral("0");
        SetQueryParam(query, name, type, value);
    }
}

void TQueryParamsBinding::OpenLookupQuery(TQuery &query, const QString &name)
{
    const QString *tmpl = Template(query);
    QString sql = tmpl ? *tmpl : query.SQL();
    TExpandedSql x;
    x.Sql = sql;
    if (sql.contains(u'{'))
        x = ExpandBraces(sql);
    // Tests the designed text, not the expanded one, which can hold generated ":" parameters. A
    // text with braces alone therefore skips BindLookupParameters.
    if (sql.contains(u':'))
        BindLookupParameters(query, x.Sql);
    else {
        query.Close();
        query.SetSQL(x.Sql);
    }
    // Both branches have set the expanded SQL by now, so the generated parameters exist.
    BindGenerated(query, x);
    try {
        query.Open();
    } catch (const std::exception &) {
        throw Exception(QStringLiteral("Error while opening Query  :") + name);
    }
    // An open that raises nothing but leaves the query inactive is reported as the same error.
    if (!query.Active())
        throw Exception(QStringLiteral("Error while opening Query  :") + name);
}

void TQueryParamsBinding::BindLookupParameters(TQuery &query, const QString &sql)
{
    query.Close();
    query.SetSQL(sql);
    for (const QString &name : query.ParamNames()) {
        if (name.startsWith(QLatin1String("sqlt__")))
            continue; // a brace part's own parameter
        const TQueryParamRow *p = FindParam(name);
        // A look-up may use only defined parameters; any other name stops the opening.
        if (!p)
            throw Exception(QStringLiteral("ParamName Notfound  : ") + name);
        const TQueryParamRow param = *p;
        QString value = GetParameterValue(name, 1);
        // After a drill-down, an empty value falls back to the parent row's column of the same
        // name.
        if (ValuesFromRow && value.isEmpty() && m_parentNames.contains(name, Qt::CaseInsensitive))
            value = parentValue(name);
        BindParameter(name, value, true, param.Type);
        // BindParameter serves the result sets, so the look-up query gets its value here.
        query.ParamByName(name).SetValue(TypedParam(param.Type, value));
    }
}

void TQueryParamsBinding::TakeDocumentValues()
{
    RestoreSQLTemplates();
    for (const TQueryParamRow &p : std::vector<TQueryParamRow>(m_params)) {
        QString value = GetParameterValue(p.Name, DocumentRow);
        // Replaced before binding, so BindParameter sees a filled value: an empty "n" field is
        // bound as 197704, not as the 0 of a blank number.
        if (value.isEmpty())
            value = PlaceholderValue(p.Type);
        BindParameter(p.Name, value, true, p.Type);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Drill-down values

QString TQueryParamsBinding::parentValue(const QString &column) const
{
    for (qsizetype i = 0; i < m_parentNames.size(); ++i)
        if (m_parentNames[i].compare(column, Qt::CaseInsensitive) == 0)
            return m_parentValues.value(i);
    return {};
}

void TQueryParamsBinding::CaptureRowValues()
{
    // Without a grid the values captured or handed over earlier stay in place.
    if (!Grid)
        return;
    m_parentNames.clear();
    m_parentValues.clear();
    const int row = Grid->Row();
    auto isValueRow = [this](int r) { return Grid->Tag(r).contains(QLatin1String("[v]")); };
    int valueRow = -1;
    if (isValueRow(row)) {
        valueRow = row;
    } else {
        // From a row without the "[v]" tag the search goes upwards first and down only if that
        // finds nothing. From row 12, a tagged row 9 wins over a tagged row 13.
        for (int r = row - 1; r > Grid->FixedRows() && valueRow < 0; --r)
            if (isValueRow(r))
                valueRow = r;
        for (int r = row + 1; r < Grid->RowCount() && valueRow < 0; ++r)
            if (isValueRow(r))
                valueRow = r;
    }
    TKorvexEVAL &eval = m_engine.Evaluator();
    TQuery &cols = *m_engine.DefinitionQuery(QStringLiteral("QueryCols"));
    if (!cols.Active())
        return;
    for (cols.First(); !cols.Eof(); cols.Next()) {
        const QString name = cols.FieldByName(QStringLiteral("Columnname")).AsString();
        const int no = int(cols.FieldByName(QStringLiteral("columnno")).AsInteger());
        const QString type = cols.FieldByName(QStringLiteral("DataType")).AsString().trimmed();
        m_parentNames << name;
        // An empty entry is added when no value row was found, which keeps names and values
        // parallel.
        m_parentValues << (valueRow >= 0 ? Grid->Cell(no, valueRow) : QString());
        // The evaluator takes the cells of the current row, while the parent values come from the
        // value row; the two differ when the current row is untagged.
        eval.RegisterVariable(name, type.isEmpty() ? QChar(u'c') : type[0].toLower(), Grid->Cell(no, row));
    }
    cols.First();
}

void TQueryParamsBinding::TakeParentRowValues()
{
    RestoreSQLTemplates();
    for (const TQueryParamRow &p : std::vector<TQueryParamRow>(m_params)) {
        QString value;
        if (ValuesFromRow) {
            // The parent field comes first, then a column with the parameter's own name, then the
            // evaluator. A captured column that is empty still counts and ends the search.
            if (!p.ParentField.isEmpty() && m_parentNames.contains(p.ParentField, Qt::CaseInsensitive))
                value = parentValue(p.ParentField);
            else if (m_parentNames.contains(p.Name, Qt::CaseInsensitive))
                value = parentValue(p.Name);
            else
                value = Evaluate(p.Name);
        } else {
            value = m_engine.RememberedValue(p.Name);
        }
        BindParameter(p.Name, value, true, p.Type);
        // Stored even after a drill-down, so a later run without row values starts from what was
        // used here.
        m_engine.StoreRememberedValue(p.Name, value);
    }
}

// Reads the evaluator's variables, so it belongs after the binding: dates are then stored as
// dd/MM/yyyy and numbers without separators.
void TQueryParamsBinding::RecordParameterValues()
{
    TKorvexEVAL &eval = m_engine.Evaluator();
    for (const TQueryParamRow &p : m_params)
        m_engine.StoreRememberedValue(p.Name, eval.GetVariable(p.Name));
}

void TQueryParamsBinding::RecordNonQueryParams()
{
    if (!Controls)
        return;
    // Reads the control itself, not the bound value. A parameter without a control keeps what was
    // remembered before.
    for (const TQueryParamRow &p : m_params)
        if (p.NonQueryParam && Controls->ControlKind(p.Name) != IParameterControls::Kind::None)
            m_engine.StoreRememberedValue(p.Name, controlValue(p));
}
