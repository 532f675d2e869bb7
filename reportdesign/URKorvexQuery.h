#pragma once
// TRKorvexQuery, the IView engine of the designer. Setting its query name loads a stored IView's definition and,
// when asked to, turns every stored row into a design component made by the designer window's factory, so that
// the window shows the IView as it was saved. The same engine then runs the IView into the design grid with test
// values: the designer has no parameter form and often no real data, so the parameters come from the stored
// QUERYPARAMS values and the parameter controls, the result SQLs are opened with test values first and the
// designer's values second, and the function and utility SQLs take their values from the evaluator.
//
// A test run (the utility and function SQLs it executes and the result SQLs it opens) runs inside one transaction
// that is always rolled back once every result set has been read into the grid, so trying an IView never changes
// the company. Braced parts of SQL ("{name}") are bound through the runtime's brace routine, fed with the
// designer's values, so the designer and a run of the IView read the same statement.
//
// Failures end the load or the run with their exception; the components made so far stay with the window.
#include "docstore/SqlTemplate.h"
#include "query/uKorvexQuery.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TPrmField;
class TQuery;
class TReport;
class TReportComponent;
class TSQL;

class TRKorvexQuery : public TKorvexQuery
{
public:
    TRKorvexQuery();
    // The designer's engine as the window makes it.
    static std::unique_ptr<TRKorvexQuery> Create();

    // ---- Set by the designer window
    QList<TReportComponent *> *Components = nullptr;   // the window's component list, not owned
    QStringList *Names = nullptr;                       // the window's component names; the loader adds to it
    // Makes a component of the kind ("report", "sql", "reportcol", "paramfield" with the parameter's name,
    // "reportblock", "reportbutton"); none when it makes none ("paramfield": a parameter of that name exists).
    std::function<TReportComponent *(const QString &kind, const QString &name)> ComponentFactory;
    // The window's look-ups of the SQL component of a QuerySQLId and of its inner query.
    std::function<TSQL *(qint64 querySqlId)> SQLById;
    std::function<TQuery *(qint64 querySqlId)> SQLQueryById;
    // A new component name from the window: the word followed by the first free number ("Query", "Block").
    std::function<QString(const QString &word)> NewComponentName;
    // The designer's status line; unset shows nothing.
    std::function<void(const QString &text)> OnStatus;
    // The warning of a result SQL that opens in neither attempt; the run then ends with an Exception without a
    // message, which the window's guard does not show.
    std::function<void(const QString &text)> OnWarning;
    bool LoadComponents = false;                        // make components during the next load
    bool UseEngineOpen = false;                         // open the result SQLs the engine's own way (real data)

    // ---- State of the last load
    TQuery *MenuQuery = nullptr;                        // the IView's KORVEXFUNCTIONS rows (owned by the data module)
    TReport *Report = nullptr;                          // the header made by the last component load
    qint64 SummaryColumnId = 0;
    qint64 GroupColumnId = 0;
    int LoadedParamCount = 0;

    // Loads the definition, also under an unchanged name, and the components when LoadComponents is set.
    void SetQueryName(const QString &name) override;
    // The engine's run inside one transaction that is always rolled back.
    bool RunQuery() override;

    // ---- The test run
    void BindParameters() override;
    void OpenResultSQLs() override;
    void PrepareUtilSQL(TQuery &query) override;
    // The QUERYPARAMS row of the name (any case): its type letter, its name, "~" and its value; empty without one.
    QString StoredParamText(const QString &name);
    // The value of the parameter control of a braced name; empty when the IView has no parameter of that name.
    QString BraceParamValue(const QString &name);
    // The parameter control of the name (compared upper-cased and trimmed); none when the window has none.
    TPrmField *FindParamControl(const QString &name) const;
    // Test values by the stored type of each parameter: "C" empty text, "N" 0, "D" today; others stay unbound.
    void BindTestValues(TQuery &query);
    // "d" a date, "f" and "n" a number without ",", any other type the text.
    static void BindTypedParam(TQuery &query, const QString &name, const QString &type, const QString &value);
    // The query's braced parts bound: a part naming a parameter takes its control's value, any other part the
    // evaluator's result for it (empty when it does not evaluate). "{" without "}": "Invalid sql " + text.
    void ResolveBraces(TQuery &query);
    // The utility SQL's braced parts: each the evaluator's result for it. Answers the parameters they became.
    QStringList EvaluateBraces(TQuery &query);

private:
    void loadHeader();
    void loadSQLs();
    void loadColumns();
    void loadParameters();
    void loadBlocks();
    void loadButtons();
    TReportComponent *make(const QString &kind, const QString &name, const QString &label);
    QString expressionOf(qint64 id);
    void status(const QString &text) const;

    // The brace routine's text and generated parameters of each result query, bound again when its text is.
    QHash<const TQuery *, TExpandedSql> m_expanded;
};
