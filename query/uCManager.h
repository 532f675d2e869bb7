#pragma once
// TCManager: input controls described by "key = value" lines instead of design rows. Each "{start}" ... "{end}"
// block is one control (a look-up, an edit, a date, a combo, a check list or a label) whose value the user leaves
// in an evaluator variable of the block's name. This is the engine half: it reads the definitions, keeps the
// layout cursor, binds the controls' SQLs, runs the enter and exit steps of skipped controls in order and keeps a
// check list's selection (a quoted text or a temporary table of the connection). The window half makes the
// controls through Factory and runs their steps through Steps.
#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QObject;
class TKorvexEVAL;
class TQuery;

enum class TCControlKind { None, Lookup, Edit, Date, Combo, CheckList, Label };

// One control's definition as the block gave it; owned by the builder.
struct TProps
{
    QString Name;                        // lower case
    QString Expr, ValExpr, SQL;
    QString DataType = QStringLiteral("c");
    QString ModeOfEntry = QStringLiteral("to be entered");
    QString SelectInto = QStringLiteral("string");
    QString Delimit = QStringLiteral(",");
    int DataWidth = 10;
    int Decimal = 0;
    TQuery *Query = nullptr;             // look-up, check list, edit with SQL
    TCControlKind Kind = TCControlKind::None;
    QChar TypeLetter() const { return DataType.isEmpty() ? QChar(u'c') : DataType.front(); }
    // "table" mode: the check list's selection table, N + "selection".
    QString SelectionTable() const { return Name + QStringLiteral("selection"); }
    bool TableMode() const { return SelectInto == QLatin1String("table"); }
};

// Where and how the window half shows a control.
struct TCPlace
{
    QRect Label;                         // left 5, the control's top and height
    QRect Control;
    QString Caption;                     // "~nil": no label
    QString FontText;                    // empty: the form's font
    bool Hidden = false;
};

// The control steps the window half runs for a definition (enter and exit processing).
struct TCSteps
{
    std::function<void(TProps &)> Enter;
    std::function<void(TProps &)> Exit;
};

class TCManager
{
public:
    TCManager();
    ~TCManager();
    TCManager(const TCManager &) = delete;
    TCManager &operator=(const TCManager &) = delete;

    QString DatabaseName;
    QObject *QueryOwner = nullptr;       // the named queries are looked up and made on it
    TKorvexEVAL *Evaluator = nullptr;
    QStringList Definition;
    // Makes the controls of a definition (its label, and for a check list its mark-all box and search edit).
    std::function<void(TProps &, const TCPlace &)> Factory;
    // "formleft", "formtop", "formheight" or "formwidth" and its value.
    std::function<void(const QString &key, int value)> OnFormGeometry;
    TCSteps Steps;

    const std::vector<std::unique_ptr<TProps>> &PropsList() const { return m_props; }
    TProps *FindProps(const QString &name) const;

    void BuildControls();
    // The enter notification of every control: the controls skipped since the last visited one run their enter
    // and exit steps first, in order. "Parameter not found" for a name not in the list.
    void RefreshDependents(const QString &name);
    // The definition's SQL into the data set: brace parts become parameters bound with their variables' types (an
    // empty number 0, a string-mode check list one parameter per checked item), ":" parameters take the variables
    // of their names. The data set is closed when its SQL or a value changed. "Invalid SQL" for an unclosed brace.
    void BindSQL(TQuery &query, const TProps &props);
    // The font of a "fontname=..., fontstyle=[b][i], fontsize=n, fontcolor=..." text over the base font.
    static QFont ApplyFont(const QString &text, const QFont &base, QColor *colour = nullptr);
    // Evaluates the validation; a result other than "t" is raised as the message.
    void Validate(const TProps &props);

    // ---- Check lists
    // "'A','B'": the items quoted as SQL literals and joined by the delimiter (the last character cut off).
    static QString StringSelection(const QStringList &checked, const QString &delimit);
    // The items of a "string" selection text, unquoted.
    static QStringList SelectionItems(const QString &text, const QString &delimit);
    // The temporary selection table of the connection, made anew; "Invalid name: " for a name that is no identifier.
    void CreateSelectionTable(const TProps &props);
    void SetSelected(const TProps &props, const QString &item, bool selected);
    bool IsSelected(const TProps &props, const QString &item);
    // The mark-all box: "table" mode empties the table and, checked, selects every row of the list's SQL.
    void MarkAll(const TProps &props, bool checked);
    // The list's rows (first column) when its query had to be opened again; none when it kept its rows.
    std::optional<QStringList> ListRows(TProps &props);
    // The combo's rows (first column of its SQL) on the work query.
    QStringList ComboRows(TProps &props);

    TQuery &WorkQuery();
    // The evaluator variable of the definition as the type reads it.
    QString Value(const QString &name) const;

private:
    void createControl();
    void resetDefinition();
    TQuery &namedQuery(const QString &name);
    QString checkedTable(const TProps &props) const;

    std::vector<std::unique_ptr<TProps>> m_props;
    TProps m_current;
    TCPlace m_place;
    int m_left = 100, m_width = 200, m_height = 21;
    int m_cursor = 10;
    bool m_topGiven = false;
    int m_lastVisited = 0;
    bool m_refreshing = false;
    TQuery *m_work = nullptr;
};

// "key = value" at the first "=": the key trimmed and lower-cased, the value trimmed.
void SplitKeyValue(const QString &line, QString &key, QString &value);
