#pragma once
// The "Expression Window": the modal editor in which an implementer composes one expression for a design
// property. It offers the fields the expression may name, the function catalogue with its help texts and the
// operators, inserts each only where it may stand, keeps an undo and redo history of insertions, checks the text
// with the editor's evaluator and hands it back to the inspector or to the dialog that opened it.
#include <QDialog>
#include <QRect>
#include <QStringList>

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class TEVAL;
class TfrmProperties;

// The function catalogue: entries (category letter and name) and their help texts (lines joined by "\r").
struct TFunctionCatalogue
{
    QStringList Entries;
    QStringList Helps;
};
const TFunctionCatalogue &FunctionCatalogue();

// The window's place: at the work area's left, below the designer's main window, as wide as the work area and as
// high as what the main window leaves of it less 30 pixels.
QRect ExpWindowPlace(const QRect &workArea, const QRect &mainWindow);

class TfrmExpWindow : public QDialog
{
    Q_OBJECT

public:
    TfrmExpWindow(TfrmProperties *inspector, QWidget *parent = nullptr);
    ~TfrmExpWindow() override;

    static inline const QString OperatorChars = QStringLiteral("+=-*&#|<>/");

    // Controls
    QGroupBox *grpExpression = nullptr;
    QTableWidget *sgdFields = nullptr;
    QListWidget *lstFunctions = nullptr;
    QListWidget *lstOperators = nullptr;
    QLabel *lblFunctionName = nullptr;
    QLabel *lblDescription = nullptr;
    QPlainTextEdit *memExpression = nullptr;
    QPushButton *btnIIF = nullptr;
    QPushButton *btnTotal = nullptr;
    QPushButton *btnAmtWord = nullptr;
    QPushButton *btnEVal = nullptr;
    QPushButton *btnGetCostRate = nullptr;
    QPushButton *btnInsertFunction = nullptr;
    QPushButton *btnOperator = nullptr;
    QPushButton *btnUndo = nullptr;
    QPushButton *btnRedo = nullptr;
    QPushButton *btnClear = nullptr;
    QCheckBox *chkDontValidate = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    QMenu *mnuOperators = nullptr;

    // Set by the caller before showing; ResultExpression is read after the modal run.
    QString CallContext;
    QString ContextProperty;
    QString ResultExpression;

    bool ValidateExpression(const QString &text);
    void InsertFunction(const QString &name);
    void InsertField(const QString &name);
    void InsertOperator(const QString &op);
    void RegisterOfferedVariables();
    void ShowFunctionHelp(const QString &name);
    static QString FlattenExpression(const QString &text);

    // The offered fields: name, description, type letter and sample value of each grid row.
    void ListNormalFrameFields();
    void ListSQLColumnFields();
    void ListPrecedingFields(const QString &key);
    void ListReportFields();
    void ListColumnFields();
    void ListParameterFields(bool validation);
    void ListAllFields();
    // The names the field grid offers, in order.
    QStringList OfferedFields() const;

    void Undo();
    void Redo();
    void Clear();
    void OkClick();
    void ShowOperatorMenu();
    void OpenFunctionPicker();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void arrange();
    void setOpeningTextAndFields();
    void addField(const QString &name, const QString &description, const QString &type, bool sample = true);
    void endFields();
    int insertionPoint(bool forOperator) const;
    void inserted(const QString &text, const QString &kind, int end);
    void fieldActivated(int row);

    TfrmProperties *m_inspector;
    TEVAL *m_evaluator = nullptr;
    int m_lastEnd = 0;
    QString m_lastKind;
    bool m_caret = false;
    QStringList m_history;
    QStringList m_redo;
    QString m_numberSample = QStringLiteral("1234");
    QString m_textSample = QStringLiteral("1");
    QString m_dateSample;
};
