// The expression editor on the fixture company: expressions built by double clicks and keys, checked with the
// fields' sample values, and stored in REPEXPR rows read back from the file.
#include "entry/tests/RenderCheck.h"

#include "entry/uExpr.h"
#include "expr/UParse.h"
#include "platform/ScriptedDialogs.h"
#include "platform/TQuery.h"
#include "testing/docs/DocumentTypeFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// The tests work the expression editor like a user, with double clicks, keys and buttons, and then
// check its text, its messages and the rows it stored. SetUp opens one query on the document's
// fields and one on the stored expressions, and every editor of a test shares both, together with
// one evaluator. That sharing lets a test look up the sample values after a check and run two
// editors against the same table. Stored reads the rows back with a query of its own, so it shows
// what reached the table.
class ExpressionEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dialogs.installAsService();
        docs.Install();
        docs.Exec("INSERT INTO [PARAMETERS] (Parameterid, Transid, Name, caption, Type, FrameNo, Orders) "
                  "VALUES (9001, 'SD', 'Rate', 'Rate per unit', 'n', 4, 9)");
        // The only stored expression has id 50, which makes 51 the next new id in the tests below.
        docs.Exec("INSERT INTO REPEXPR (Exprid, Transid, Expression) VALUES (50, 'SD', 'Qty+1')");
        // The queries are opened after the inserts, so that "Rate" is in the field list and
        // expression 50 can be found.
        fields = std::make_unique<TQuery>(nullptr, DocumentTypeFixture::DatabaseName);
        fields->SetSQL("SELECT parameterid, name, caption, type FROM [PARAMETERS] WHERE transid = 'SD' ORDER BY frameno, orders");
        fields->Open();
        exprs = std::make_unique<TQuery>(nullptr, DocumentTypeFixture::DatabaseName);
        exprs->SetSQL("SELECT * FROM REPEXPR");
        exprs->Open();
    }

    std::unique_ptr<TfExpr> Editor(qint64 id = 0)
    {
        auto e = std::make_unique<TfExpr>();
        e->Evaluator = &eval;
        e->FieldSource = fields.get();
        e->ExprTable = exprs.get();
        // Prepare comes after the three pointers, since the constructor is given none of them and
        // the fields and the stored text have to come from these sources.
        e->Prepare(id);
        e->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(e.get()));
        return e;
    }

    // An item view receives its mouse events on the viewport, and visualRect answers in viewport
    // coordinates, so both clicks go there and not to the view itself.
    static void DoubleClick(QAbstractItemView *view, const QModelIndex &index)
    {
        const QPoint at = view->visualRect(index).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    }
    static void Field(TfExpr &e, const QString &name)
    {
        // The search covers all cells, so a field is found by its name in column 1 although the
        // double click then lands on column 0 of that row. A failed assertion leaves only this
        // helper; the calling test goes on.
        const QList<QTableWidgetItem *> found = e.FieldGrid->findItems(name, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << name.toStdString();
        DoubleClick(e.FieldGrid, e.FieldGrid->model()->index(found.first()->row(), 0));
    }
    static void Item(QListWidget *list, const QString &text)
    {
        const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << text.toStdString();
        DoubleClick(list, list->indexFromItem(found.first()));
    }

    // The cast makes the id print as a whole number, so the rows compare as plain text such as
    // "50=Qty+1".
    QStringList Stored() { return docs.Rows("SELECT CAST(Exprid AS INTEGER) || '=' || Expression FROM REPEXPR ORDER BY Exprid"); }

    ScriptedDialogs dialogs;
    DocumentTypeFixture docs;
    TEVAL eval;
    // Declared after docs, the queries are destroyed before the fixture whose database they use.
    std::unique_ptr<TQuery> fields, exprs;
};

} // namespace

TEST_F(ExpressionEditor, ListsFieldsFunctionsAndOperators)
{
    auto e = Editor();
    EXPECT_EQ(e->windowTitle(), "Expression Entry");
    EXPECT_EQ(e->geometry(), QRect(127, 95, 674, 423));
    ASSERT_EQ(e->FieldGrid->rowCount(), e->FieldNames.size());
    // FieldNames and the grid rows run in parallel, so the position of a name is also its row in
    // the grid.
    const int rate = int(e->FieldNames.indexOf("Rate"));
    ASSERT_GE(rate, 0);
    EXPECT_EQ(e->FieldGrid->item(rate, 0)->text(), "Rate per unit");
    EXPECT_EQ(e->FieldGrid->item(rate, 1)->text(), "Rate");
    EXPECT_EQ(e->FieldGrid->horizontalHeaderItem(0)->text(), "Description");
    EXPECT_EQ(e->OpList->count(), 10);
    QStringList functions;
    for (int i = 0; i < e->FuncList->count(); ++i)
        functions << e->FuncList->item(i)->text();
    EXPECT_TRUE(functions.contains("Round"));
    QStringList sorted = functions;
    // The order ignores letter case, so the expected list has to be sorted with the same
    // comparison; a plain sort would put all capitals first.
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(functions, sorted);
    for (const QString &f : functions)
        EXPECT_TRUE(f.at(0) == f.at(0).toUpper()) << f.toStdString();
    SaveAndCheck(e.get(), "expression-editor.png");
}

TEST_F(ExpressionEditor, InsertionsAreRecordedForUndoAndRedo)
{
    auto e = Editor();
    Field(*e, "Qty");
    Item(e->OpList, "*");
    Field(*e, "Rate");
    EXPECT_EQ(e->ExprEdit->text(), "Qty*Rate");
    // Each undo step holds the whole text after an insertion, not just the inserted piece.
    EXPECT_EQ(e->UndoList, (QStringList{"Qty", "Qty*", "Qty*Rate"}));
    QTest::mouseClick(e->btnUndo, Qt::LeftButton);
    // The button has already gone back to "Qty*". Pressing Ctrl+Z while the function list is the
    // target goes back one more step to "Qty", so the shortcut is not tied to the edit box.
    QTest::keyClick(e->FuncList, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(e->ExprEdit->text(), "Qty");
    EXPECT_TRUE(e->btnRedo->isEnabled());
    QTest::keyClick(e->ExprEdit, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(e->ExprEdit->text(), "Qty*");
    QTest::mouseClick(e->btnRedo, Qt::LeftButton);
    EXPECT_EQ(e->ExprEdit->text(), "Qty*Rate");
    // The redo has reached the last recorded text, so nothing is left to repeat.
    EXPECT_FALSE(e->btnRedo->isEnabled());
    EXPECT_TRUE(dialogs.texts().isEmpty());
}

TEST_F(ExpressionEditor, FunctionsNestAndMisplacedEntriesAreRefused)
{
    struct Case
    {
        const char *why;
        // The steps reach Field and Item through the fixture type. That works because both are
        // static; a protected member that is not static could not be called this way from a test
        // class derived from the fixture.
        std::function<void(ExpressionEditor &, TfExpr &)> steps;
        QString text, message;
    };
    const QString fieldMessage = "Invalid place for field.Please place the cursor at correct place.";
    const QString opMessage = "Invalid place for operator entry.Please place the cursor at perfect place";
    const QString fnMessage = "Invalid function entry.Please place the cursor at perfect place";
    // Inserting "Round" gives "Round()" with the cursor between the parentheses, so a second
    // function or a field lands inside them. An operator cannot stand there and moves behind the
    // pair, giving "Round()+". A refused entry leaves the text as it was and shows one message.
    const Case cases[] = {
        {"a function inside an empty pair nests", [](auto &t, TfExpr &e) { t.Item(e.FuncList, "Round"); t.Item(e.FuncList, "Round"); },
         "Round(Round())", {}},
        {"a field goes inside the new parentheses", [](auto &t, TfExpr &e) { t.Item(e.FuncList, "Round"); t.Field(e, "Qty"); },
         "Round(Qty)", {}},
        {"an operator after a function goes behind it", [](auto &t, TfExpr &e) { t.Item(e.FuncList, "Round"); t.Item(e.OpList, "+"); },
         "Round()+", {}},
        {"a function behind an operator", [](auto &t, TfExpr &e) { t.Field(e, "Qty"); t.Item(e.OpList, "+"); t.Item(e.FuncList, "Round"); },
         "Qty+Round()", {}},
        {"an operator after an operator", [](auto &t, TfExpr &e) { t.Field(e, "Qty"); t.Item(e.OpList, "*"); t.Item(e.OpList, "+"); },
         "Qty*", opMessage},
        {"an operator first", [](auto &t, TfExpr &e) { t.Item(e.OpList, "-"); }, "", opMessage},
        {"a field after a field", [](auto &t, TfExpr &e) { t.Field(e, "Qty"); t.Field(e, "Rate"); }, "Qty", fieldMessage},
        {"a function after a field", [](auto &t, TfExpr &e) { t.Field(e, "Qty"); t.Item(e.FuncList, "Round"); }, "Qty", fnMessage},
    };
    for (const Case &c : cases) {
        dialogs.clear();
        auto e = Editor();
        c.steps(*this, *e);
        EXPECT_EQ(e->ExprEdit->text(), c.text) << c.why;
        EXPECT_EQ(dialogs.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.why;
    }
}

TEST_F(ExpressionEditor, OkChecksAndStoresTheExpression)
{
    // A new expression: checked with the sample values, a date field with 01/01/1999.
    auto e = Editor();
    e->ExprEdit->setText("DocDate");
    QTest::mouseClick(e->H_bbOK, Qt::LeftButton);
    EXPECT_EQ(e->result(), QDialog::Accepted);
    // DocDate alone evaluates to its sample date, so the result type is d. Every field gets a
    // sample value in the shared evaluator, which is why Qty can be read as 1 although the
    // expression does not use it.
    EXPECT_EQ(e->ResultType, "d");
    EXPECT_EQ(eval.GetVariable("DocDate"), "01/01/1999");
    EXPECT_EQ(eval.GetVariable("Qty"), "1");
    EXPECT_EQ(e->ExprId, 51);
    EXPECT_EQ(Stored(), (QStringList{"50=Qty+1", "51=DocDate"}));

    // Two editors open at once each get an id of their own.
    auto a = Editor(), b = Editor();
    a->ExprEdit->setText("Qty*2");
    b->ExprEdit->setText("Rate*3");
    QTest::mouseClick(a->H_bbOK, Qt::LeftButton);
    QTest::mouseClick(b->H_bbOK, Qt::LeftButton);
    EXPECT_NE(a->ExprId, b->ExprId);
    EXPECT_EQ(Stored(), (QStringList{"50=Qty+1", "51=DocDate", "52=Qty*2", "53=Rate*3"}));

    // An existing one is edited in place; one that does not evaluate keeps the window open.
    auto edit = Editor(50);
    EXPECT_EQ(edit->ExprEdit->text(), "Qty+1");
    EXPECT_EQ(edit->UndoList, QStringList{"Qty+1"});
    // The second closing parenthesis has no partner, so the evaluation fails.
    edit->ExprEdit->setText("(Qty+2))");
    QTest::mouseClick(edit->H_bbOK, Qt::LeftButton);
    // This check guards the next line, because last() must not be called on an empty list.
    ASSERT_FALSE(dialogs.texts().isEmpty());
    EXPECT_EQ(dialogs.texts().last(), "Invalid expression.Please check all the functions and operators used.");
    EXPECT_TRUE(edit->isVisible());
    edit->ExprEdit->setText("Qty+2");
    QTest::mouseClick(edit->H_bbOK, Qt::LeftButton);
    EXPECT_FALSE(edit->isVisible());
    // The corrected text replaces the row under its old id, and no new row is made.
    EXPECT_EQ(edit->ExprId, 50);
    EXPECT_EQ(Stored().first(), "50=Qty+2");
}

TEST_F(ExpressionEditor, TheModalEditorAnswersTheId)
{
    struct Case
    {
        const char *why;
        qint64 given;
        std::function<void(TfExpr *)> drive;
        qint64 answer;
        QStringList messages, stored;
    };
    const QStringList before{"50=Qty+1"};
    const Case cases[] = {
        {"Cancel answers the given id", 50, [](TfExpr *e) { QTest::mouseClick(e->H_bbCancel, Qt::LeftButton); }, 50, {}, before},
        {"an empty box deletes the row and answers 0", 50,
         [](TfExpr *e) {
             QTest::mouseClick(e->H_bbClear, Qt::LeftButton);
             QTest::mouseClick(e->H_bbOK, Qt::LeftButton);
         },
         0, {}, {}},
        {"an unknown id starts empty and answers 0", 77,
         [](TfExpr *e) {
             EXPECT_TRUE(e->ExprEdit->text().isEmpty());
             QTest::mouseClick(e->H_bbCancel, Qt::LeftButton);
         },
         0, {"Expression not found"}, before},
    };
    for (const Case &c : cases) {
        // The second case deletes the row, so each case starts from a table holding just
        // expression 50.
        docs.Exec("DELETE FROM REPEXPR");
        docs.Exec("INSERT INTO REPEXPR (Exprid, Transid, Expression) VALUES (50, 'SD', 'Qty+1')");
        // The open query still holds the rows it read earlier, so it has to be opened again to see
        // the rebuilt table.
        exprs->Close();
        exprs->Open();
        dialogs.clear();
        // ShowExpressionEditor does not return until the dialog is closed, so the steps are queued
        // beforehand and run from the dialog's own event loop. Capturing c by reference is sound,
        // as the call ends within the same pass.
        QTimer::singleShot(0, [&c] {
            auto *e = qobject_cast<TfExpr *>(QApplication::activeModalWidget());
            if (!e) {
                ADD_FAILURE() << c.why << ": no editor";
                return;
            }
            c.drive(e);
            // If the steps left the dialog open, the modal call would never return and the whole
            // test run would hang, so it is closed here.
            if (e->isVisible())
                e->reject();
        });
        QString type;
        EXPECT_EQ(ShowExpressionEditor(c.given, fields.get(), &eval, exprs.get(), &type), c.answer) << c.why;
        EXPECT_EQ(dialogs.texts(), c.messages) << c.why;
        EXPECT_EQ(Stored(), c.stored) << c.why;
    }
}
