#pragma once
// One parameter of an IView (a QUERYPARAMS row): its published properties, its mode of entry and its parameter SQL,
// and the rules of the input control the implementer tries it in. The control shows one of three editors (a combo
// box, a check list for multiple selection, a date picker); the model keeps what they show and the control follows
// Changed. Pick lists come from a source table or from a parameter SQL (the inner query of a TSQL); each list's SQL
// runs inside a transaction that is always rolled back.
#include "designer/Report.h"
#include "designer/UFormwrightDM.h"

#include <QDate>
#include <QList>

#include <memory>
#include <optional>

class TEVAL;
class TQuery;
class TSQL;

class TPrmField : public TReportComponent
{
public:
    enum class Editor { None, Combo, CheckList, Date };

    TPrmField();
    ~TPrmField() override;
    ReportKind Kind() const override { return ReportKind::Parameter; }

    // Placement
    qint32 Height = 21;
    qint32 Width = 250;
    qint32 Left = 5;
    qint32 Top = 0;
    // Published properties (Name is the parameter's name)
    QString SaveValue = QStringLiteral("True");
    QString DynamicParam = QStringLiteral("False");
    QString DataType;              // "Character", "Numeric" or "Date/Time"; set by the creator
    qint32 Decimals = 0;
    QString SourceField;
    QString SourceTable;
    QString Expression;
    QString ValidateExpression;
    QString Hidden;
    QString Caption;
    qint32 PrmOrder = 0;
    QString ParentField;
    QString Multiselect = QStringLiteral("False");
    QString ParamValue;
    // The default the parameter is stored with: as read, as a new parameter starts, or as given in the inspector;
    // trial runs leave it alone. Without one (a parameter made in code) ParamValue is stored.
    std::optional<QString> DefaultValue;
    QString StoredValue() const { return DefaultValue ? *DefaultValue : ParamValue; }
    QString NonQueryParam;
    bool IsPresent = false;
    bool QryParam = false;
    // Other fields
    QString ModeOfEntry;
    TSQL *ParamSQL = nullptr;      // the SQL that fills the pick list; none without one
    QStringList KeyValues;
    QString ListSQL;
    qint32 BaseTop = 0;

    // ---- The parameter SQL's query (the inner query of ParamSQL), not owned
    TQuery *ParamSQLPointer = nullptr;
    // The database of the source-table lists: the designer data module's.
    QString ListDatabaseName = QString::fromLatin1(TFormwrightDM::FormwrightDBName);

    // ---- What the editors show
    Editor Shown = Editor::Combo;
    bool DropDownList = false;     // the combo box's style: a list to pick from, else an edit line
    QStringList ComboItems;
    int ItemIndex = -1;            // the item picked in the combo box
    QString ComboText;
    QStringList CheckItems;
    QList<bool> Ticked;
    bool CheckListEnabled = false;
    QDate Date;
    bool MultiLayout = false;      // the control fills its parent (multiple selection)

    // ---- Links of the designer window (none by default)
    TEVAL *Evaluator = nullptr;
    // The typed value of a parameter by name ("C", "N" or "D" followed by the value; empty when unknown).
    std::function<QString(const QString &name)> ValueCallback;
    std::function<void(TReportComponent *sender)> OnSelect;
    std::function<void(TPrmField *sender, bool on)> OnMultiselectChanged;
    // The designer window is loading an IView; its load errors; loading then must not run the IView.
    std::function<bool()> IsLoading;
    QStringList *LoadErrors = nullptr;
    std::function<void()> CancelRunAfterLoading;
    // Ctrl+F11 in the control: the designer window shows its object tree.
    std::function<void()> ShowObjectTreeView;
    std::function<void()> Changed;                 // the control shows the editors again
    std::function<void()> LayoutChanged;           // the control takes its place again (ApplyLayout)
    TextEvent TreeNode;

    // ---- Setters
    void SetDataType(const QString &text);
    // A date type ignores an empty text and raises the conversion error for a text that is no date.
    void SetParamValue(const QString &text);
    void SetCaption(const QString &text);
    void SetDecimals(qint32 n);                    // 0 for a type that is not numeric
    // Refused with "Both SQL and Expression cannot be set." while the other is set.
    void SetExpression(const QString &text);
    void SetParamSQLPointer(TQuery *query);
    // ParamSQL and SetParamSQLPointer with its inner query (none for none); a refusal keeps both.
    void SetParamSQL(TSQL *sql);
    void SetSourceField(const QString &text);
    void SetSourceTable(const QString &text);
    void SetMultiselect(const QString &text);
    bool RefuseMultiselect(const QString &text);
    void ApplyLayout(bool multi);

    // ---- Rules
    void PushToEvaluator();
    void CheckListExit();
    QString TickedKeys() const;                    // each ticked item's key followed by ", "
    void DateChange();
    void PrepareList();
    void EvaluateExpression();
    void Validate();
    void FillList();
    // What the designer window calls to re-read the value list from the parameter SQL.
    void ValidateParamSQL() { FillList(); }
    void FillFromSQL(const QString &sql);
    // Whether a key typed into the combo box's edit line is accepted (text: the line before the key).
    bool EditorKeyPress(const QString &text, const QString &key) const;
    void SelectAll();                              // the check list's menu
    void InvertSelection();

    // "SELECT <TABLE>ID,<field> FROM <TABLE>" over the source table and field, quoted; empty when a name is no
    // plain identifier.
    QString SourceTableSQL() const;

private:
    QChar TypeLetter() const;                      // DataType's first letter, lower-cased
    bool Multi() const;
    void Notify() const;
    // The parameter SQL forgotten after a failure: simple style, single selection.
    void ForgetParamSQL();
    // The list rows into the visible editor's items and KeyValues; false (after the warning) for a missing column.
    bool ReadRows(TQuery &query, bool warnMissingColumn);

    std::unique_ptr<TQuery> m_listQuery;
};
