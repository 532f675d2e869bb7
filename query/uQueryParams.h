#pragma once
// The parameter values of an IView run: where each value comes from (the parameter form's controls, an open
// document's fields, the parent level's row after a drill-down, the values the IView remembered from its last
// run) and how it reaches SQL and the evaluator. This is the engine half of the parameter form
// TfrmKorvexQueryParams; the form hands its controls in through IParameterControls, so the binding runs without
// widgets.
//
// A value never becomes SQL text. Result SQLs holding "{name}" keep their text as designed (a template) and are
// rebuilt from it at every binding through SqlTemplate::Expand: a brace part in a value position becomes a
// parameter bound with the parameter's type, inside a quoted literal the literal is joined around a parameter,
// where a name stands only a plain name is accepted. ":name" parameters are bound by the parameter's type: a date
// as a QDate, a number as a double, anything else as text. Empty values bind the placeholders 04/03/1977 (date)
// and 0 (number); values taken from a document use "04-03-1977", "197704" and a single blank.
#include "query/ResultGrid.h"
#include "query/IDocumentFields.h"

#include <QChar>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

class TKorvexQuery;
class TQuery;
struct TExpandedSql;

// One QUERYPARAMS row as the form and the binding read it.
struct TQueryParamRow
{
    qint64 Id = 0;                 // QueryParamsid
    QString Name;                  // ParamName
    QString Caption;               // ParamCaption
    QChar Type = u'c';             // first letter of ParamType, lower-cased: "d", "n", "f" or another ("c")
    int Decimals = 0;
    QString SourceTable, SourceField;
    qint64 ParamsSqlId = 0;        // PARAMSSQLID
    QString ParentField;
    bool MultiSelect = false;      // "t"
    qint64 ExprId = 0, ValidateExprId = 0;
    bool Hidden = false;           // begins with T or Y
    bool NonQueryParam = false;    // begins with T or Y
    QString DefaultValue;          // ParamValue: the default the designer stored ("0", a new parameter's start, is none)
    bool IsLookup() const { return !SourceField.trimmed().isEmpty() || ParamsSqlId > 0; }
    bool IsDate() const { return Type == u'd'; }
    // A numeric look-up gives the record id of its row; others (texts, dates) give their text.
    bool LookupGivesId() const { return Type == u'n' || Type == u'f'; }
    // The evaluator's letter of the type ("f" reads as a number).
    QChar VariableType() const { return Type == u'd' ? u'd' : (Type == u'n' || Type == u'f') ? u'n' : u'c'; }
};

// The form's controls, by parameter name (any case).
class IParameterControls
{
public:
    enum class Kind { None, Edit, Lookup, Date };
    virtual ~IParameterControls() = default;
    virtual Kind ControlKind(const QString &name) = 0;
    // An edit's or look-up's text; a date control's date as dd/MM/yyyy.
    virtual QString ControlText(const QString &name) = 0;
    // The record id of the row a look-up selected (0 when none).
    virtual double ControlRecordId(const QString &name) = 0;
    // Shows the value in the control: as text, a date control as a date (a text that is no date is ignored).
    virtual void ShowControlValue(const QString &name, const QString &value) = 0;
};

class TQueryParamsBinding
{
public:
    explicit TQueryParamsBinding(TKorvexQuery &engine);

    TKorvexQuery &Engine() const { return m_engine; }
    IParameterControls *Controls = nullptr;   // the form's, none headless
    // Document mode: the values come from the open document's fields of the parameters' names.
    IDocumentFields *Document = nullptr;
    int DocumentRow = 1;
    bool ValuesFromRow = false;               // a re-run after a drill-down
    ResultGridRef Grid;                       // the creating window's grid, read by CaptureRowValues
    // While the form shows its defaults, a template that cannot be built yet (a name part still empty) keeps its
    // text as designed; the run's binding raises the error.
    bool DeferTemplateErrors = false;
    // The items of a value that stands for a list (a check list's selection of the script's parameter block): in
    // parentheses, "({name})", each item becomes a parameter of its own. None for a plain value.
    std::function<std::optional<QStringList>(const QString &name)> ListValues;

    // ---- The definition
    // Reads the QUERYPARAMS rows of the engine's loaded IView (ordered by PARAMSORDER).
    void LoadParams();
    const std::vector<TQueryParamRow> &Params() const { return m_params; }
    const TQueryParamRow *FindParam(const QString &name) const;
    bool HasMultiSelect() const;
    // The REPEXPR text of that id; "Expression not found" when there is none.
    QString LoadStoredExpression(qint64 exprId);
    QString EvaluateStoredExpression(qint64 exprId);
    // The evaluation of the text (empty when the evaluator cannot read it).
    QString Evaluate(const QString &expression);

    // ---- Result SQLs
    // Every result SQL whose text holds "{" keeps its text as its template; every parameter starts empty.
    void PrepareResultSQLs();
    bool ResultSQLsNeedNoValues() const;
    void RestoreSQLTemplates();
    const QString *Template(const TQuery &query) const;
    void SetTemplate(const TQuery &query, const QString &text);

    // ---- Values
    void BindAllParameters();
    void BindParameter(const QString &name, const QString &value, bool showInControl, QChar type);
    QString GetParameterValue(const QString &name, int row);
    // The engine's bind-query hook: brace parts become bound parameters, ":" parameters take the evaluator's
    // variables of their names.
    void BindQueryParameters(TQuery &query);
    void SetQueryParam(TQuery &query, const QString &name, QChar type, const QString &value);
    // The text with its brace parts as bound parameters: each part the parameter value of its name or, when that
    // is empty, its evaluation. "{" without "}" raises "Invalid sql " + text.
    TExpandedSql ExpandBraces(const QString &text);
    // A look-up's or list's data set opened with its values; "Error while opening Query  :" + name on failure.
    void OpenLookupQuery(TQuery &query, const QString &name);
    void BindLookupParameters(TQuery &query, const QString &sql);
    void TakeDocumentValues();
    void CaptureRowValues();
    void TakeParentRowValues();
    void RecordParameterValues();
    void RecordNonQueryParams();
    // "197704" for "n", "04-03-1977" for "d", a single blank otherwise.
    static QString PlaceholderValue(QChar type);
    // The value bound for the type: a QDate (empty: 04/03/1977), a double (empty: 0), else text. A text that is
    // no date or no number raises the conversion message.
    static QVariant TypedParam(QChar type, const QString &value);

    const QStringList &ParentNames() const { return m_parentNames; }
    const QStringList &ParentValues() const { return m_parentValues; }
    // The row values another binding captured (the window moved to an engine of another kind).
    void SetParentRowValues(const QStringList &names, const QStringList &values)
    {
        m_parentNames = names;
        m_parentValues = values;
    }

private:
    struct Bound
    {
        QChar Type;
        QString Value;
    };
    void trace(const QString &line) const;
    QString controlValue(const TQueryParamRow &p);
    // Rebuilds a templated data set from its template with the values bound so far and binds its parameters.
    void rebuildFromTemplate(TQuery &query, const QString &templateText);
    QList<TQuery *> resultSets() const;
    QString parentValue(const QString &column) const;

    TKorvexQuery &m_engine;
    std::vector<TQueryParamRow> m_params;
    QHash<QString, QString> m_templates;       // data set name -> its SQL as designed
    QHash<QString, Bound> m_bound;              // lower-cased parameter name -> the value bound last
    QStringList m_parentNames, m_parentValues;
};

// Whether a flag text is true as the parameter rows read Hidden and NonQueryParam: it begins with T or Y.
bool ParamFlag(const QString &text);
