#pragma once
// TfExpr: the modal expression editor of entry templates. The expression is built from lists of the document's
// fields, the evaluator's functions and the operators, checked by evaluating it once with sample field values, and
// stored as a REPEXPR row; the caller gets the row's id and the result type.
#include <QDialog>
#include <QStringList>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class TEVAL;
class TQuery;

class TfExpr : public QDialog
{
    Q_OBJECT
public:
    explicit TfExpr(QWidget *parent = nullptr);

    TEVAL *Evaluator = nullptr;     // not owned
    TQuery *FieldSource = nullptr;  // open rows of [PARAMETERS]: parameterid, name, caption, type; not owned
    TQuery *ExprTable = nullptr;    // open "SELECT * FROM REPEXPR", positioned on the edited row; not owned
    qint64 ExprId = 0;
    QString ResultType;
    QStringList FieldNames, FieldCaptions, FieldTypes;
    QStringList UndoList, RedoList;
    QString LastKind;
    int InsertPos = 0;
    bool CaretUsed = false;

    // Fills the lists and shows the expression of the id ("Expression not found" and an empty one when it has no row).
    void Prepare(qint64 currentId);

    void InsertField(const QString &name);
    void InsertOperator(const QString &op);
    void InsertFunction(const QString &name);
    void Undo();
    void Redo();
    void H_bbOKClick();

    QTableWidget *FieldGrid;
    QListWidget *FuncList, *OpList;
    QLineEdit *ExprEdit;
    QPushButton *btnUndo, *btnRedo, *H_bbClear, *H_bbOK, *H_bbCancel;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int InsertPlace() const;
    QChar CharBefore(int place) const;
    void Inserted(const QString &text, int caret);
    bool HandleUndoKeys(QKeyEvent *event);
    // Writes the box's text into the edited row or a new one in one transaction; false when that failed.
    bool StoreExpression(const QString &text);
};

// Shows the editor modally on the expression of currentId and answers the id: the stored one after OK, 0 after the
// expression was cleared, the given id (0 when it was not found) after Cancel. resultType gets "n", "c" or "d".
qint64 ShowExpressionEditor(qint64 currentId, TQuery *fieldSource, TEVAL *evaluator, TQuery *exprTable,
                            QString *resultType, QWidget *parent = nullptr);
