#pragma once
// One SQL text of an IView (a QUERYSQL row). At most one of ForParams, TreeQuery, UtilSQL and FunctionSQL is on; a
// SQL with none on is a report SQL.
//
// The component tests its text: it collects the parameters (":name" and the dynamic parts "{name}"), opens or
// executes the text once with test values (retried once with the designer's parameter values) and lists the output
// fields. Every test runs inside the caller's transaction when one is open, else inside one of its own that is
// always rolled back, so a test never changes the company; the rows fetched stay in TestQuery().
//
// The inner query (Query()) holds the SQL text on the database named by DatabaseName; a parameter's pick list runs
// through it. The icon and name label are a view in the IView designer that follows the events below.
#include "designer/Report.h"

#include <QList>
#include <QVariant>

#include <memory>

class QObject;
class TFormwrightDM;
class TQuery;

// One output field of the last successful test open.
struct TSelectedFields
{
    QString Name;
    QString DataType;              // "N", "D" or "C"
    qint32 Width = 0;
};

class TSQL : public TReportComponent
{
public:
    TSQL();
    ~TSQL() override;
    ReportKind Kind() const override { return ReportKind::SQL; }

    // The inner query, holding SQLText (as last set) on DatabaseName.
    TQuery &Query();
    // The query of the last test open: its fields and rows stay until the next test; closed after a failed test or
    // an executed statement.
    TQuery &TestQuery() { return *m_test; }

    // ForParams, UtilSQL and FunctionSQL "False", TreeQuery "False".
    void ResetFlags();

    // ---- The view: icon and name label in the designer's SQL container
    // A click on the icon, its picture or the label.
    void SelectClick();
    void SetPopupMenu(QObject *menu);
    // A new container also asks the window for the icon's picture (kind "TPrmField").
    void SetContainer(QObject *control);
    // Places icon and label (5 to the left of it), even at the same x.
    void SetIconLeft(qint32 x);
    // When changed: the icon's top and the label's top, 2 below the icon's bottom.
    void SetIconTop(qint32 y);
    void SetIconWidth(qint32 w);
    void SetIconHeight(qint32 h);
    // The size given to the component: the height first, then the width.
    void Resize(qint32 w, qint32 h);

    // ---- Change-only setters
    void SetDatabaseName(const QString &name);
    void SetQueryName(const QString &name);           // also the label and the tree node
    // A new text closes the test, drops the preparation, parameters and output fields, goes into the inner query
    // and marks the IView modified.
    void SetSQLText(const QString &text);
    // Nothing while Opened. True collects the parameters ("No Database Name defined." without a database name,
    // leaving Prepared as it was); false empties parameters and output fields.
    void SetPrepared(bool value);
    // Only "True" (any case) for a text holding the tree fields turns it on; the warning leaves the old value.
    void SetTreeQuery(const QString &value);
    bool IsTreeSQL() const;

    // ---- Parameters
    // Parameters := the inner query's parameters and the braced names, each once; false when there are none.
    bool CollectParameters();
    int IndexOfParam(const QString &name) const;      // without regard to case; -1 when absent
    // Each parameter lower-cased and trimmed with a "," after it, then each braced name likewise, duplicates kept;
    // empty when the text has neither.
    QString ParameterList();
    // Whether the lists differ beyond the order of their items (an item found as a substring counts as found).
    static bool ParametersChanged(QString before, QString after);
    // Every "{name}" replaced by the typed value of the parameter without its type letter (nothing for an unknown
    // name); a repeated name reuses the value found before. Stops at a "{" without a "}" after it.
    QString ResolveDynamicPart(const QString &text) const;
    // The test values by the type of the designer's parameter of that exact name: 0, "SomeVal" or 8 April 1978.
    void SetTestParameters(TQuery &query) const;
    // The dynamic parts resolved into the query's text, then every parameter bound from its typed value.
    void BindDesignerParameters(TQuery &query) const;

    // ---- The test
    // The output fields of the test query appended (the refusal message when not prepared).
    QList<TSelectedFields> *ListOutputFields();
    // False closes the test. True opens (or, for a function or utility SQL, executes) the text with test values,
    // then with the designer's values; a second failure raises the database's message + ". Error in Opening SQL -"
    // + QueryName, except for a "drop " statement. The inner query ends closed with SQLText.
    void OpenSQL(bool value);

    // The dialog of the text: shows it, takes its answer, tells the window what changed and selects the SQL.
    void EditSQL(QObject *sender);

    // ---- Links of the designer window (none by default)
    const QList<TReportComponent *> *Components = nullptr;   // the designer's component list, not owned
    TFormwrightDM *DesignerData = nullptr;
    std::function<void(TReportComponent *sender)> OnSelect;
    // The window loads the picture of that kind into the image.
    std::function<void(QObject *image, const QString &kind)> OnPictureRequest;
    std::function<void(QObject *sender)> OnParametersChanged;
    std::function<void(TSQL *sql)> OnParamSQLChanged;
    std::function<void()> SQLChanged;                         // the designer's modified flag
    // The SQL text dialog: the text given, the answer back.
    std::function<QString(const QString &title, const QString &text)> RunTextDialog;
    // The object inspector's row of a key gets a value; unset while there is no inspector.
    std::function<void(const QString &key, const QString &value)> InspectorRow;
    // Views of the icon and the label.
    TextEvent NameLabel;
    TextEvent TreeNode;
    std::function<void(QObject *container)> OnContainerChange;
    std::function<void(QObject *menu)> OnPopupMenuChange;
    std::function<void(qint32 iconLeft, qint32 labelLeft)> OnLeftChange;
    std::function<void(qint32 iconTop, qint32 labelTop)> OnTopChange;
    std::function<void(qint32 width, qint32 height)> OnSizeChange;
    QObject *IconImage = nullptr;                             // the view's picture of the icon
    QObject *Container = nullptr;
    QObject *PopupMenu = nullptr;

    qint32 IconLeft = 0;
    qint32 IconTop = 0;
    qint32 IconWidth = 16;
    qint32 IconHeight = 16;
    QString ForParams = QStringLiteral("False");
    QString SQLText;
    QString DatabaseName;
    QString RelationField;
    qint64 QuerySQLId = 0;
    QString QueryName;
    bool Prepared = false;
    bool Opened = false;
    QString ParamsBefore;
    QString ParamsAfter;
    QString TreeQuery = QStringLiteral("False");
    QString PrimaryField;
    QString SecondaryField;
    qint32 SQLOrder = 0;
    QList<TSelectedFields> OutputFields;
    QStringList Parameters;
    QString FunctionSQL = QStringLiteral("False");
    QString UtilSQL = QStringLiteral("False");

private:
    // The inner query takes SQLText when the field was written directly.
    void syncText();
    void runTest(bool execute);

    std::unique_ptr<TQuery> m_query;
    std::unique_ptr<TQuery> m_test;
};

// Whether the text holds a dynamic part: both "{" and "}".
bool HasDynamicPart(const QString &text);

// Every "{name}" of the text replaced by valueOf(name); a name equal (trimmed, in any case) to the one before reuses
// its value. The search goes on after each value put in, so a value holding braces stays as it is; a "{" without a
// "}" after it ends the search.
QString ReplaceDynamicParts(const QString &text, const std::function<QString(const QString &name)> &valueOf);

// The inspector's test open of a SQL (ReportDesignerLinks::OpenSQL): its output fields filled; its test query with the
// rows fetched, or none when nothing was opened. Raises the open's message.
TQuery *TestOpenSQL(TSQL *sql);

// The output field type of a result column: "N" for a declared INTEGER or REAL, "D" for a declared date, "C" for
// another declared type; a column without a declared type by its first value: "N" for a number, else "C".
QString OutputFieldType(const QString &declaredType, const QVariant &firstValue);
