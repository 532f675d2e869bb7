/*
 * Lets the user build an expression by picking fields, functions and operators, checks it with
 * sample values and stores it as a REPEXPR row. ShowExpressionEditor sets the three pointers,
 * calls Prepare to load the lists and the text, and runs the dialog. Showing it resets undo and
 * registers the sample variables. The insert methods judge the character before the insertion
 * place and end in Inserted, which records the text for undo. OK evaluates the text before
 * StoreExpression writes it, and ExprId and ResultType carry the outcome back.
 */
#include "entry/uExpr.h"

#include "expr/UParse.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"
#include "shell/pMain.h"
#include "shell/uBackground.h"
#include "shell/uGeneralFunctionsWindow.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

namespace {

// Serves both as the content of the operator list and as the test of what may stand before an
// insertion. Each operator must stay one character long, because InsertOperator moves on by
// exactly one place.
const QString Operators = QStringLiteral("+-*/><=#&|");

// A null character, which is what CharBefore answers for an empty text, counts as no operator.
bool IsOperator(QChar c)
{
    return !c.isNull() && Operators.contains(c);
}

// The layout and the label have no parent yet; they get one when the caller adds the layout to the
// dialog's own. The buddy makes the caption's "&" letter move the focus to the list.
QVBoxLayout *Column(const QString &caption, QWidget *buddy)
{
    auto *box = new QVBoxLayout;
    auto *label = new QLabel(caption);
    label->setBuddy(buddy);
    box->addWidget(label);
    box->addWidget(buddy, 1);
    return box;
}

} // namespace

TfExpr::TfExpr(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfExpr"));
    setWindowTitle(QStringLiteral("Expression Entry"));
    FieldGrid = new QTableWidget(0, 2, this);
    FieldGrid->setObjectName(QStringLiteral("FieldGrid"));
    FieldGrid->setHorizontalHeaderLabels({QStringLiteral("Description"), QStringLiteral("Id")});
    FieldGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FieldGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FieldGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FieldGrid->verticalHeader()->hide();
    FieldGrid->horizontalHeader()->setStretchLastSection(true);
    FuncList = new QListWidget(this);
    FuncList->setObjectName(QStringLiteral("FuncList"));
    OpList = new QListWidget(this);
    OpList->setObjectName(QStringLiteral("OpList"));
    for (QChar c : Operators)
        OpList->addItem(QString(c));
    ExprEdit = new QLineEdit(this);
    ExprEdit->setObjectName(QStringLiteral("ExprEdit"));
    // The limit holds for texts set by setText too, not just for typing.
    ExprEdit->setMaxLength(300);
    // The line edit receives keys before the dialog and has an undo of its own, so Ctrl+Z has to
    // be caught here to reach UndoList and RedoList.
    ExprEdit->installEventFilter(this);
    btnUndo = new QPushButton(QStringLiteral("&Undo"), this);
    btnUndo->setObjectName(QStringLiteral("btnUndo"));
    btnRedo = new QPushButton(QStringLiteral("&Redo"), this);
    btnRedo->setObjectName(QStringLiteral("btnRedo"));
    H_bbClear = new QPushButton(QStringLiteral("C&lear"), this);
    H_bbClear->setObjectName(QStringLiteral("H_bbClear"));
    H_bbOK = new QPushButton(QStringLiteral("&OK"), this);
    H_bbOK->setObjectName(QStringLiteral("H_bbOK"));
    H_bbOK->setDefault(true);
    H_bbCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    H_bbCancel->setObjectName(QStringLiteral("H_bbCancel"));
    btnUndo->setEnabled(false);
    btnRedo->setEnabled(false);
    // Without this a focused button of the three would take over as default, and Enter would press
    // it instead of OK.
    for (QPushButton *b : {btnUndo, btnRedo, H_bbClear})
        b->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    auto *lists = new QHBoxLayout;
    lists->addLayout(Column(QStringLiteral("&Fields"), FieldGrid), 3);
    lists->addLayout(Column(QStringLiteral("Fu&nctions"), FuncList), 2);
    lists->addLayout(Column(QStringLiteral("O&perators"), OpList), 1);
    layout->addLayout(lists, 1);
    auto *caption = new QLabel(QStringLiteral("Expression"), this);
    caption->setBuddy(ExprEdit);
    layout->addWidget(caption);
    layout->addWidget(ExprEdit);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnUndo, btnRedo, H_bbClear})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(H_bbOK);
    buttons->addWidget(H_bbCancel);
    layout->addLayout(buttons);

    // Column 1 holds the field's name, which is what the evaluator knows; the caption in column 0
    // is for reading.
    auto activateField = [this](int row) {
        if (QTableWidgetItem *id = FieldGrid->item(row, 1))
            InsertField(id->text());
    };
    // Activation is the double click, or Enter on the current row.
    connect(FieldGrid, &QTableWidget::activated, this, [activateField](const QModelIndex &i) { activateField(i.row()); });
    connect(FuncList, &QListWidget::itemActivated, this, [this](QListWidgetItem *i) { InsertFunction(i->text()); });
    connect(OpList, &QListWidget::itemActivated, this, [this](QListWidgetItem *i) { InsertOperator(i->text()); });
    connect(btnUndo, &QPushButton::clicked, this, &TfExpr::Undo);
    connect(btnRedo, &QPushButton::clicked, this, &TfExpr::Redo);
    // Clear empties the box but leaves ExprId alone, so an OK after it deletes the stored row.
    connect(H_bbClear, &QPushButton::clicked, ExprEdit, &QLineEdit::clear);
    connect(H_bbOK, &QPushButton::clicked, this, &TfExpr::H_bbOKClick);
    connect(H_bbCancel, &QPushButton::clicked, this, &QDialog::reject);
    ScaleFormToSkin(this);
}

// Fills three parallel lists, where one index means the same field in FieldNames, FieldCaptions
// and FieldTypes, then loads the text. It must run before the dialog is shown, because showEvent
// reads both the lists and the text.
void TfExpr::Prepare(qint64 currentId)
{
    FieldNames.clear();
    FieldCaptions.clear();
    FieldTypes.clear();
    if (FieldSource && FieldSource->Active()) {
        const bool keyed = FieldSource->HasField(QStringLiteral("parameterid"));
        // The loop moves the caller's own query, so its current row is remembered and restored.
        // Without a parameterid field, or at the end of the rows, the query is left on its first
        // row.
        const QVariant before = keyed && !FieldSource->Eof()
                                    ? FieldSource->FieldByName(QStringLiteral("parameterid")).Value() : QVariant();
        for (FieldSource->First(); !FieldSource->Eof(); FieldSource->Next()) {
            FieldNames << FieldSource->FieldByName(QStringLiteral("name")).AsString().trimmed();
            FieldCaptions << FieldSource->FieldByName(QStringLiteral("caption")).AsString().trimmed();
            // Lower case lets showEvent tell the types by the first letter "n" or "d".
            FieldTypes << FieldSource->FieldByName(QStringLiteral("type")).AsString().trimmed().toLower();
        }
        if (before.isValid())
            FieldSource->Locate(QStringLiteral("parameterid"), before);
        else
            FieldSource->First();
    }
    FieldGrid->setRowCount(int(FieldNames.size()));
    for (int i = 0; i < FieldNames.size(); ++i) {
        FieldGrid->setItem(i, 0, new QTableWidgetItem(FieldCaptions.at(i)));
        FieldGrid->setItem(i, 1, new QTableWidgetItem(FieldNames.at(i)));
    }

    QStringList functions;
    if (Evaluator)
        for (int i = 0; i < Evaluator->FunctionCount(); ++i) {
            // Only the first letter is raised, so "round" is listed as "Round" and the rest keeps
            // its case.
            const QString name = Evaluator->FunctionAt(i).Name.trimmed();
            if (!name.isEmpty())
                functions << name.left(1).toUpper() + name.mid(1);
        }
    std::sort(functions.begin(), functions.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    functions.removeDuplicates();
    FuncList->clear();
    FuncList->addItems(functions);

    // Set before the early return, since an ExprId of 0 is what makes StoreExpression insert a new
    // row.
    ExprId = currentId;
    ExprEdit->clear();
    if (currentId == 0)
        return;
    // The table is usually handed over on the edited row already; it is searched just when it
    // stands elsewhere.
    const bool onRow = ExprTable && ExprTable->Active() && !ExprTable->Eof()
                       && ExprTable->FieldByName(QStringLiteral("Exprid")).AsInteger() == currentId;
    if (!onRow && !(ExprTable && ExprTable->Active() && ExprTable->Locate(QStringLiteral("Exprid"), currentId))) {
        ShowMessage(QStringLiteral("Expression not found"));
        // With 0 an OK inserts a new row instead of updating a missing one, and Cancel answers 0
        // to the caller.
        ExprId = 0;
        return;
    }
    ExprEdit->setText(ExprTable->FieldByName(QStringLiteral("Expression")).AsString());
}

void TfExpr::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    setGeometry(127, 95, 674, 423);
    UndoList.clear();
    RedoList.clear();
    // While texts come from insertions, the last entry of UndoList is the text in the box. A
    // loaded expression is therefore the first entry, and undoing it empties the box.
    if (!ExprEdit->text().isEmpty())
        UndoList << ExprEdit->text();
    btnUndo->setEnabled(!UndoList.isEmpty());
    btnRedo->setEnabled(false);
    // Gives each field a sample value of its type, so that OK can evaluate the expression without
    // a document. Types other than "n" and "d" are treated as character.
    if (Evaluator)
        for (int i = 0; i < FieldNames.size(); ++i) {
            const QString &type = FieldTypes.at(i);
            if (type.startsWith(u'n'))
                Evaluator->RegisterVariable(FieldNames.at(i), u'n', QStringLiteral("1"));
            else if (type.startsWith(u'd'))
                Evaluator->RegisterVariable(FieldNames.at(i), u'd', QStringLiteral("01/01/1999"));
            else
                Evaluator->RegisterVariable(FieldNames.at(i), u'c', QStringLiteral(" "));
        }
    ApplyFormColours(this);
    FieldGrid->setFocus();
}

// Once the box has had the focus, its caret decides. Otherwise the next part goes where the last
// insertion left off, limited to the text's length because Undo or Clear may have shortened it.
int TfExpr::InsertPlace() const
{
    return CaretUsed ? ExprEdit->cursorPosition() : std::min(InsertPos, int(ExprEdit->text().size()));
}

// For place 0 the first character itself is answered, so "a+b" gives "a" at both 0 and 1.
// InsertOperator and InsertFunction therefore test place 0 separately.
QChar TfExpr::CharBefore(int place) const
{
    const QString text = ExprEdit->text();
    if (text.isEmpty())
        return {};
    return text.at(std::clamp(place - 1, 0, int(text.size()) - 1));
}

// Common end of the three insert methods. The caret is shown at the end of the text, but the next
// insertion goes to insertPos, which may lie inside parentheses, until the box gets the focus
// again.
void TfExpr::Inserted(const QString &text, int insertPos)
{
    ExprEdit->setText(text);
    InsertPos = insertPos;
    CaretUsed = false;
    UndoList << text;
    btnUndo->setEnabled(true);
    ExprEdit->setCursorPosition(int(text.size()));
}

// A field may stand in an empty text, after an operator or a comma, or inside an empty pair. With
// "Sum()" and place 4, "qty" gives "Sum(qty)" and the next place is 7, still before the closing
// parenthesis.
void TfExpr::InsertField(const QString &name)
{
    const QString text = ExprEdit->text();
    const int place = InsertPlace();
    const QChar before = CharBefore(place);
    const bool inEmptyPair = before == u'(' && place < text.size() && text.at(place) == u')';
    if (!text.isEmpty() && !inEmptyPair && !IsOperator(before) && before != u',') {
        ShowMessage(QStringLiteral("Invalid place for field.Please place the cursor at correct place."));
        return;
    }
    LastKind = QStringLiteral("Field");
    Inserted(QString(text).insert(place, name), place + int(name.size()));
}

void TfExpr::InsertOperator(const QString &op)
{
    const QString text = ExprEdit->text();
    int place = InsertPlace();
    // After a function the stored place lies between its parentheses, where an operator would be
    // refused or misplaced. One step further passes the ")": "Sum()" with InsertPos 4 gets its "+"
    // at place 5.
    if (!CaretUsed && LastKind == u"Function")
        place = std::min(InsertPos + 1, int(text.size()));
    const QChar before = CharBefore(place);
    // An operator needs something on its left, so a leading sign such as "-a" cannot be picked
    // from the list.
    if (place == 0 || IsOperator(before) || before == u',') {
        ShowMessage(QStringLiteral("Invalid place for operator entry.Please place the cursor at perfect place"));
        return;
    }
    LastKind = QStringLiteral("Operator");
    Inserted(QString(text).insert(place, op), place + 1);
}

void TfExpr::InsertFunction(const QString &name)
{
    QString text = ExprEdit->text();
    const int place = InsertPlace();
    const QChar before = CharBefore(place);
    // Place 0 is allowed in a filled text. If that text starts with no operator, the function then
    // wraps all of it: "Sum" before "a+b" gives "Sum(a+b)".
    if (!text.isEmpty() && place != 0 && before != u'(' && !IsOperator(before) && before != u',') {
        ShowMessage(QStringLiteral("Invalid function entry.Please place the cursor at perfect place"));
        return;
    }
    // After an operator the pair is closed at once, so "a+" becomes "a+Sum()". In the other branch
    // "Abs" at place 4 of "Sum()" gives "Sum(Abs())". Both leave the next place right after the
    // new "(", here 6 and 8.
    if (!text.isEmpty() && IsOperator(before)) {
        text.insert(place, name + QStringLiteral("()"));
    } else {
        // The closing parenthesis goes to the end, so a function inserted inside an empty pair nests in it.
        text.insert(place, name + u'(');
        text += u')';
    }
    LastKind = QStringLiteral("Function");
    Inserted(text, place + int(name.size()) + 1);
}

// The lists hold whole texts, recorded on show and on each insertion; typing adds no entry. With
// "a" and "a+" recorded, Undo moves "a+" to RedoList and shows "a".
void TfExpr::Undo()
{
    if (UndoList.isEmpty())
        return;
    RedoList << UndoList.takeLast();
    btnRedo->setEnabled(true);
    if (UndoList.isEmpty()) {
        ExprEdit->clear();
        btnUndo->setEnabled(false);
    } else {
        ExprEdit->setText(UndoList.last());
    }
}

void TfExpr::Redo()
{
    if (RedoList.isEmpty())
        return;
    UndoList << RedoList.takeLast();
    ExprEdit->setText(UndoList.last());
    btnUndo->setEnabled(true);
    btnRedo->setEnabled(!RedoList.isEmpty());
}

// Answers true even when there is nothing to undo, which keeps the key from the line edit's own
// undo.
bool TfExpr::HandleUndoKeys(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Z || !(event->modifiers() & Qt::ControlModifier))
        return false;
    if (event->modifiers() & Qt::ShiftModifier)
        Redo();
    else
        Undo();
    return true;
}

void TfExpr::keyPressEvent(QKeyEvent *event)
{
    if (!HandleUndoKeys(event))
        QDialog::keyPressEvent(event);
}

bool TfExpr::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ExprEdit) {
        // Focus in the box means the user may have placed the caret, so it takes precedence over
        // InsertPos until the next insertion.
        if (event->type() == QEvent::FocusIn)
            CaretUsed = true;
        else if (event->type() == QEvent::KeyPress && HandleUndoKeys(static_cast<QKeyEvent *>(event)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool TfExpr::StoreExpression(const QString &text)
{
    TDatabase *db = ExprTable ? TDatabase::Find(ExprTable->DatabaseName()) : nullptr;
    if (!db)
        return false;
    try {
        TransactionGuard transaction(*db);
        TQuery write(nullptr, ExprTable->DatabaseName());
        qint64 id = ExprId;
        if (id == 0) {
            // The next id is taken inside the writing transaction, so two workstations never get the same one.
            write.SetSQL(QStringLiteral("SELECT MAX(Exprid) AS M FROM REPEXPR"));
            write.Open();
            id = write.FieldByName(QStringLiteral("M")).AsInteger() + 1;
            write.Close();
            // Both statements name their parameters alike, so the binding below serves the insert
            // and the update.
            write.SetSQL(QStringLiteral("INSERT INTO REPEXPR (Exprid, Expression) VALUES (:id, :e)"));
        } else {
            write.SetSQL(QStringLiteral("UPDATE REPEXPR SET Expression = :e WHERE Exprid = :id"));
        }
        write.ParamByName(QStringLiteral("id")).SetAsInteger(id);
        write.ParamByName(QStringLiteral("e")).SetAsString(text);
        write.ExecSQL();
        transaction.Commit();
        // Taken over after the commit, so a failed insert leaves ExprId at 0.
        ExprId = id;
    } catch (const Exception &) {
        return false;
    }
    // The open table still holds the rows read before the write, so it is read again and put back
    // on the edited row.
    ExprTable->Close();
    ExprTable->Open();
    ExprTable->Locate(QStringLiteral("Exprid"), ExprId);
    return true;
}

// An empty text means detaching the expression: the row is deleted and the id becomes 0. Any other
// text must pass Evaluate, and a failure keeps the dialog open with the text untouched.
void TfExpr::H_bbOKClick()
{
    const QString text = ExprEdit->text();
    if (text.trimmed().isEmpty()) {
        if (ExprId != 0 && ExprTable) {
            TQuery remove(nullptr, ExprTable->DatabaseName());
            remove.SetSQL(QStringLiteral("DELETE FROM REPEXPR WHERE Exprid = :id"));
            remove.ParamByName(QStringLiteral("id")).SetAsInteger(ExprId);
            try {
                remove.ExecSQL();
                ExprTable->Close();
                ExprTable->Open();
            } catch (const Exception &) {
                // The row stays; the expression is still detached from the field.
            }
        }
        ExprId = 0;
        accept();
        return;
    }
    if (!Evaluator || !Evaluator->Evaluate(text)) {
        ShowMessage(QStringLiteral("Invalid expression.Please check all the functions and operators used."));
        ExprEdit->setFocus();
        return;
    }
    ResultType = QString(Evaluator->LastType).toLower();
    // A failed write keeps what was stored: a new expression then has no id.
    StoreExpression(text);
    accept();
}

qint64 ShowExpressionEditor(qint64 currentId, TQuery *fieldSource, TEVAL *evaluator, TQuery *exprTable,
                            QString *resultType, QWidget *parent)
{
    TfExpr editor(parent);
    editor.FieldSource = fieldSource;
    editor.Evaluator = evaluator;
    editor.ExprTable = exprTable;
    // Needs the three pointers set above, and has to come before exec, which triggers showEvent.
    editor.Prepare(currentId);
    // The mouse over the editor collapses the menu explorer.
    if (TKorvexForm *main = TKorvexForm::Instance())
        if (TfmBackGround *explorer = main->Explorer())
            explorer->CollapseExplorer(&editor);
    editor.exec();
    // After Cancel or a cleared expression ResultType is still empty, and that empty text replaces
    // the caller's value.
    if (resultType)
        *resultType = editor.ResultType;
    return editor.ExprId;
}
