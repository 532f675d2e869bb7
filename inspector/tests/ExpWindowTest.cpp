// The expression window as the inspector opens it: insertions at their places, the history, the offered fields of
// each context, the checks of "&Ok", the catalogue's help and the function picker.
#include "InspectorFixture.h"

#include "foundation/CurrentValues.h"
#include "inspector/uExpWindow.h"
#include "inspector/uFunctions.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

// Opens the expression window on a property row of the inspector and checks what it inserts,
// offers, accepts and writes back. A test first opens the designer or attaches an iView, selects
// an object and clicks a row, because both the opening text and the offered fields depend on that
// row. Open then builds the window, and Function, Operator, Field, Caret and Text work on the
// member it fills, so they need an Open before them. Each Open replaces the earlier window, which
// ends references kept to it.
class ExpWindowTest : public InspectorTest
{
protected:
    void TearDown() override
    {
        // The window was built on the inspector, so it is destroyed first, while the inspector is
        // still there.
        window.reset();
        // DefaultCategory is static, so the category remembered in the picker test would otherwise
        // carry over into later tests.
        TfrmFunctions::DefaultCategory = -1;
        InspectorTest::TearDown();
    }

    // The window as its caller opens it: context set, the opening text put in, shown.
    TfrmExpWindow &Open(const QString &context, const QString &text = {})
    {
        // The new window is built before the assignment destroys the old one, so for a moment both
        // exist.
        window = std::make_unique<TfrmExpWindow>(inspector.get());
        window->CallContext = context;
        // An empty text leaves the box alone, so that with the empty context the row's own value
        // stays in it, as "Qty*2" does in the test of Ok.
        if (!text.isEmpty())
            window->memExpression->setPlainText(text);
        window->show();
        // Open returns a reference, so it cannot use ASSERT; a window that is not exposed is
        // recorded as a failure and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window;
    }

    static void DoubleClick(QListWidget *list, const QString &text)
    {
        // The match is exact, so "Date" does not find "AddToDate". A missing entry ends only this
        // helper, not the calling test.
        const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << text.toStdString();
        list->scrollToItem(found.first());
        const QPoint at = list->visualItemRect(found.first()).center();
        // The plain click makes the entry current before the double-click is handled.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }
    void Function(const QString &name) { DoubleClick(window->lstFunctions, name); }
    void Operator(const QString &op) { DoubleClick(window->lstOperators, op); }
    // The row counts from 0 in the grid, in the order of OfferedFields, so Field(0) is the first
    // offered field. The grid is not scrolled, so the row has to be in view already.
    void Field(int row)
    {
        QTableWidget *grid = window->sgdFields;
        const QPoint at = grid->visualItemRect(grid->item(row, 0)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    }
    // A click into the expression box and the keys that place the caret.
    void Caret(std::initializer_list<Qt::Key> keys)
    {
        // The click gives the box the focus and the keys move the caret on from there; an empty
        // list only clicks.
        QPlainTextEdit *box = window->memExpression;
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
        for (Qt::Key k : keys)
            QTest::keyClick(box, k);
    }
    QString Text() const { return window->memExpression->toPlainText(); }

    std::unique_ptr<TfrmExpWindow> window;
};

TEST_F(ExpWindowTest, InsertionsGoOnlyWhereTheyMayStand)
{
    OpenDesigner();
    Click(Named("Amount"));
    ClickRow("EXPRESSION");
    const QString field = "Invalid place for field.Please place the cursor at right place.";
    const QString op = "Invalid place for operator entry.Please place the cursor at right place";
    const QString fn = "Invalid function entry.Please place the cursor at perfect place";
    // The lambdas read the window member when they run, not when the table is built, so each one
    // works on the window opened for its own case.
    struct Case { const char *text; std::function<void()> insert; const char *result; QStringList messages; };
    // A function at the start wraps the text, "a+b" becoming "Abs(a+b )", and after "a+" it is
    // added, but after "ab" it is refused. Where no Caret is called the caret is still at the
    // start, so "+" is refused before "a+b". The Total button leaves the caret inside its
    // parentheses, which is why the "+" lands there. A second operator after "a+" is refused as
    // well.
    const Case cases[] = {
        {"", [&] { Function("Abs"); }, "Abs( )", {}},
        {"a+b", [&] { Caret({Qt::Key_Home}); Function("Abs"); }, "Abs(a+b )", {}},
        {"a+", [&] { Caret({Qt::Key_End}); Function("Abs"); }, "a+Abs( )", {}},
        {"ab", [&] { Caret({Qt::Key_End}); Function("Abs"); }, "ab", {fn}},
        {"a+b", [&] { Operator("+"); }, "a+b", {op}},
        {"", [&] { QTest::mouseClick(window->btnTotal, Qt::LeftButton); Operator("+"); }, "Total( +)", {}},
        {"a+", [&] { Caret({Qt::Key_End}); Operator("*"); }, "a+", {op}},
        {"IIF(", [&] { Caret({Qt::Key_End}); Field(0); }, "IIF(DocNo", {}},
        {"Abs(1,", [&] { Caret({Qt::Key_End}); Field(0); }, "Abs(1,DocNo", {}},
        {"Rate", [&] { Caret({Qt::Key_Home, Qt::Key_Right, Qt::Key_Right}); Field(0); }, "Rate", {field}},
        {"Rate", [&] { Caret({Qt::Key_End}); Field(window->sgdFields->rowCount() - 1); }, "Rate", {}},
    };
    for (const Case &c : cases) {
        Open(QString(), QString::fromLatin1(c.text));
        // The expected texts with DocNo rest on Field(0) being that field, so this is settled
        // before the insertion.
        ASSERT_EQ(window->OfferedFields().value(0), "DocNo");
        // Drops messages of earlier cases, so that the list compared below belongs to this
        // insertion alone.
        dialogs.clear();
        c.insert();
        EXPECT_EQ(Text(), c.result) << c.text;
        EXPECT_EQ(dialogs.texts(), c.messages) << c.text;
    }
}

TEST_F(ExpWindowTest, UndoRedoAndClearFollowTheInsertions)
{
    OpenDesigner();
    Click(Named("Amount"));
    ClickRow("EXPRESSION");
    TfrmExpWindow &w = Open(QString());
    EXPECT_FALSE(w.btnUndo->isEnabled());
    Function("Power");
    ASSERT_EQ(Text(), "Power( )");
    EXPECT_TRUE(w.btnUndo->isEnabled());
    QTest::mouseClick(w.btnUndo, Qt::LeftButton);
    EXPECT_EQ(Text(), "");
    // The only insertion has been taken back, so undo has nothing left and redo has one step.
    EXPECT_FALSE(w.btnUndo->isEnabled());
    EXPECT_TRUE(w.btnRedo->isEnabled());
    QTest::mouseClick(w.btnRedo, Qt::LeftButton);
    EXPECT_EQ(Text(), "Power( )");
    EXPECT_TRUE(w.btnUndo->isEnabled());
    EXPECT_FALSE(w.btnRedo->isEnabled());
    Field(0);
    ASSERT_EQ(Text(), "Power(DocNo )");
    // One undo takes back one insertion: DocNo goes and the function inserted before it stays.
    QTest::mouseClick(w.btnUndo, Qt::LeftButton);
    EXPECT_EQ(Text(), "Power( )");
    // Clear drops both histories along with the text, so it cannot itself be undone.
    QTest::mouseClick(w.btnClear, Qt::LeftButton);
    EXPECT_EQ(Text(), "");
    EXPECT_FALSE(w.btnUndo->isEnabled());
    EXPECT_FALSE(w.btnRedo->isEnabled());
}

TEST_F(ExpWindowTest, EachDocumentContextOffersItsFields)
{
    OpenDesigner();
    // As a dynamic container, Notes has its field Note left out of the fields for a validation
    // expression, while the approval definition still gets it.
    Surface().DataContainers[2]->FRAMETYPE = FrameKind::Dynamic;   // Notes
    QStringList fields;
    for (DesignObject *o : Surface().AllObjects)
        if (o->Kind() == DesignKind::Field)
            fields << o->Name;
    const qsizetype amount = fields.indexOf("Amount");
    // indexOf gives -1 for a missing name, and mid(0, -1) would return the whole list, so the
    // expected lists below would mean nothing.
    ASSERT_GT(amount, 0);
    struct Case { const char *field; const char *key; const char *context; QStringList offered; };
    QStringList normal = fields;
    normal.removeAll("Note");
    // An expression is offered only the fields before its own, a visible expression also the field
    // itself. With Amount at index n that is the first n and the first n + 1 fields.
    const Case cases[] = {
        {"Amount", "EXPRESSION", "", fields.mid(0, amount)},
        {"Amount", "VISIBLEEXPRESSION", "", fields.mid(0, amount + 1)},
        {"Amount", "VALIDATEEXPRESSION", "", normal},
        {"Amount", "EXPRESSION", "APPROVALDEF", fields},
    };
    for (const Case &c : cases) {
        Click(Named(QString::fromLatin1(c.field)));
        ClickRow(QString::fromLatin1(c.key));
        Open(QString::fromLatin1(c.context));
        EXPECT_EQ(window->OfferedFields(), c.offered) << c.key << " " << c.context;
        window.reset();
    }
}

TEST_F(ExpWindowTest, EachIViewContextOffersItsColumnsParametersOrSqls)
{
    Inspector("REPORT");
    TReport report;
    TReportCol amountCol, rateCol;
    amountCol.ColumnName = amountCol.FullName = "amount";
    amountCol.DataType = "Numeric";
    rateCol.ColumnName = rateCol.FullName = "rate";
    TPrmField from, to, party;
    from.Name = "FromDate";
    from.PrmOrder = 1;
    to.Name = "ToDate";
    to.PrmOrder = 2;
    party.Name = "Party";
    party.PrmOrder = 3;
    // Main has output fields and no FunctionSQL; Totals is the reverse. The cases below tell the
    // two kinds apart by what each one contributes.
    TSQL main, fn;
    main.QueryName = "Main";
    main.OutputFields = {{"partyname", "C", 80}, {"balance", "N", 80}};
    fn.QueryName = "Totals";
    fn.FunctionSQL = "True";
    QList<TReportComponent *> selection, all{&report, &main, &fn, &amountCol, &rateCol, &from, &to, &party};
    AttachIView(selection, all, report);
    struct IViewCase { TReportComponent *object; const char *key; const char *context; QStringList offered; };
    // Without a context the filter is offered the output fields of Main, under REPORT the columns
    // and then the parameters. A column is offered the other columns, here rate although it comes
    // later, and the function SQL Totals. Party, third by PrmOrder, gets the two parameters before
    // it for its expression and itself as well for its validation.
    const IViewCase iviewCases[] = {
        {&report, "FILTEREXPRESSION", "", {"partyname", "balance"}},
        {&report, "FILTEREXPRESSION", "REPORT", {"amount", "rate", "FromDate", "ToDate", "Party"}},
        {&amountCol, "EXPRESSION", "REPORTCOL", {"rate", "Totals"}},
        {&party, "EXPRESSION", "PARAMFIELD", {"FromDate", "ToDate"}},
        {&party, "VALIDATEEXPRESSION", "PARAMFIELDVALIDATE", {"FromDate", "ToDate", "Party"}},
    };
    for (const IViewCase &c : iviewCases) {
        // AttachIView was given this list itself, so a new value and a refresh are enough to move
        // the inspector to the next object.
        selection = {c.object};
        inspector->RefreshSelection();
        ClickRow(QString::fromLatin1(c.key));
        Open(QString::fromLatin1(c.context));
        EXPECT_EQ(window->OfferedFields(), c.offered) << c.key << " " << c.context;
        window.reset();
    }
}

TEST_F(ExpWindowTest, OkChecksTheTextAndHandsItOn)
{
    OpenDesigner();
    auto *amount = static_cast<TDesignerField *>(Named("Amount"));
    // Set before the click, so that the row is filled with this value and the window can open with
    // it.
    amount->Expression = "Qty*2";
    Click(amount);
    ClickRow("EXPRESSION");

    // The empty context opens with the row's value and writes the edited text into the row and the field.
    TfrmExpWindow &w = Open(QString());
    EXPECT_EQ(Text(), "Qty*2");
    Caret({Qt::Key_End});
    QTest::keyClicks(w.memExpression, "+1");
    QTest::mouseClick(w.btnOk, Qt::LeftButton);
    EXPECT_EQ(dialogs.texts(), QStringList{});
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.ResultExpression, "Qty*2+1");
    EXPECT_EQ(amount->Expression, "Qty*2+1");
    EXPECT_EQ(Value("EXPRESSION"), "Qty*2+1");

    // A text that does not evaluate keeps the window open until "Don't Validate." is ticked.
    Open(QString());
    // The closing brace has no opening one, so the text cannot be evaluated.
    window->memExpression->setPlainText("Qty*2}");
    QTest::mouseClick(window->btnOk, Qt::LeftButton);
    EXPECT_EQ(dialogs.texts(), QStringList{"Invalid Expression"});
    EXPECT_TRUE(window->isVisible());
    // The refused text has reached neither the row nor the field; the value of the last accepted
    // Ok still stands.
    EXPECT_EQ(amount->Expression, "Qty*2+1");
    QTest::mouseClick(window->chkDontValidate, Qt::LeftButton);
    QTest::mouseClick(window->btnOk, Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(amount->Expression, "Qty*2}");

    // Cancel hands nothing on; the approval definition only reads the result.
    Open(QString());
    window->memExpression->setPlainText("1+1");
    QTest::mouseClick(window->btnCancel, Qt::LeftButton);
    // The result of a new window starts as its opening text, so after Cancel it holds the row's
    // old value and not "1+1".
    EXPECT_EQ(window->ResultExpression, "Qty*2}");
    EXPECT_EQ(amount->Expression, "Qty*2}");
    // This context gets its text from the caller and not from the clicked row, and Ok leaves the
    // field as it was.
    Open("APPROVALDEF", "Amount>100");
    QTest::mouseClick(window->btnOk, Qt::LeftButton);
    EXPECT_EQ(window->ResultExpression, "Amount>100");
    EXPECT_EQ(amount->Expression, "Qty*2}");

    // An empty text is handed on without a check.
    dialogs.clear();
    Open(QString());
    // Three spaces count as empty, yet they are handed on as they are, not trimmed.
    window->memExpression->setPlainText("   ");
    QTest::mouseClick(window->btnOk, Qt::LeftButton);
    EXPECT_EQ(dialogs.texts(), QStringList{});
    EXPECT_EQ(amount->Expression, "   ");
}

TEST_F(ExpWindowTest, AColumnsFormatSqlResultMustNameAnSqlOfTheIView)
{
    Inspector("REPORT");
    TReport report;
    TReportCol column;
    column.ColumnName = column.FullName = "details";
    TSQL fn;
    fn.QueryName = "Totals";
    fn.FunctionSQL = "True";
    QList<TReportComponent *> selection{&column}, all{&report, &fn, &column};
    AttachIView(selection, all, report);
    ClickRow("EXPRESSION");
    // Totals is the only SQL of this iView, so NoSuchSQL is refused, with a message of its own
    // instead of "Invalid Expression".
    Open("REPORTCOL", "FormatSQLResult({NoSuchSQL},{%|l10|name%})");
    QTest::mouseClick(window->btnOk, Qt::LeftButton);
    EXPECT_EQ(dialogs.texts(), QStringList{"Invalid use of FormatSQLResult function."});
    EXPECT_TRUE(window->isVisible());
    dialogs.clear();
    window->memExpression->setPlainText("FormatSQLResult({totals},{%|l10|name%})");
    // With the box ticked the text is not evaluated, so Ok can close the window without a message.
    QTest::mouseClick(window->chkDontValidate, Qt::LeftButton);
    QTest::mouseClick(window->btnOk, Qt::LeftButton);
    EXPECT_EQ(dialogs.texts(), QStringList{});
    EXPECT_FALSE(window->isVisible());
}

TEST_F(ExpWindowTest, TheCatalogueItsHelpAndThePicker)
{
    const TFunctionCatalogue &catalogue = FunctionCatalogue();
    // There are as many helps as entries, and the list shows all 58 functions.
    ASSERT_EQ(catalogue.Entries.size(), 58);
    ASSERT_EQ(catalogue.Helps.size(), 58);
    OpenDesigner();
    Click(Named("Amount"));
    ClickRow("EXPRESSION");
    TfrmExpWindow &w = Open(QString());
    EXPECT_EQ(w.lstFunctions->count(), 58);
    EXPECT_EQ(w.lstFunctions->item(0)->text(), "Abs");
    EXPECT_EQ(w.lstFunctions->item(1)->text(), "AddToDate");

    // A click shows the help, its double quotes as single ones.
    const QList<QListWidgetItem *> item = w.lstFunctions->findItems("FieldChanged", Qt::MatchExactly);
    ASSERT_EQ(item.size(), 1);
    QTest::mouseClick(w.lstFunctions->viewport(), Qt::LeftButton, {}, w.lstFunctions->visualItemRect(item[0]).center());
    EXPECT_EQ(w.lblFunctionName->text(), "FIELDCHANGED");
    EXPECT_TRUE(w.lblDescription->text().contains("FieldChanged('CustomerName',1) Will Return T/F"));
    EXPECT_FALSE(w.lblDescription->text().contains(u'"'));
    // An unknown name empties both labels, so the help of the function clicked before does not
    // stay under it.
    w.ShowFunctionHelp("NoSuchFunction");
    EXPECT_EQ(w.lblFunctionName->text(), "");
    EXPECT_EQ(w.lblDescription->text(), "");

    // The picker by category; "Other" functions only under "All"; "Default" remembers the category.
    auto picker = std::make_unique<TfrmFunctions>(&w);
    picker->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(picker.get()));
    // The lambdas hold picker by reference, so they also work on the second picker made further
    // down.
    auto names = [&] {
        QStringList list;
        for (int i = 0; i < picker->lstNames->count(); ++i)
            list << picker->lstNames->item(i)->text();
        return list;
    };
    auto category = [&](const char *text) {
        QListWidget *l = picker->lstCategories;
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {},
                          l->visualItemRect(l->findItems(QString::fromLatin1(text), Qt::MatchExactly).first()).center());
    };
    category("Math");
    QStringList math = names();
    EXPECT_EQ(math.size(), 19);
    QStringList sorted = math;
    // The order ignores case, so the expected list is sorted by the upper-cased names.
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return a.toUpper() < b.toUpper(); });
    EXPECT_EQ(math, sorted);
    for (const char *other : {"Convert", "Decode", "Gen_id", "GetRowCount"}) {
        EXPECT_FALSE(math.contains(QString::fromLatin1(other))) << other;
        // Each round goes to "All" and back to "Math", so that every name is looked up after a
        // real change of category.
        category("All");
        EXPECT_TRUE(names().contains(QString::fromLatin1(other))) << other;
        category("Math");
    }
    category("Date");
    // Ok keeps the ticked category even though no function is chosen; the next picker has to open
    // on it.
    QTest::mouseClick(picker->chkDefault, Qt::LeftButton);
    QTest::mouseClick(picker->btnOk, Qt::LeftButton);
    EXPECT_EQ(Text(), "") << "no name chosen, nothing inserted";
    picker = std::make_unique<TfrmFunctions>(&w);
    picker->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(picker.get()));
    EXPECT_EQ(picker->lstCategories->currentItem()->text(), "Date");
    EXPECT_EQ(names().size(), 17);
    const QList<QListWidgetItem *> date = picker->lstNames->findItems("Date", Qt::MatchExactly);
    ASSERT_EQ(date.size(), 1);
    const QPoint at = picker->lstNames->visualItemRect(date[0]).center();
    QTest::mouseClick(picker->lstNames->viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(picker->lblDescription->text().contains("System (machine) date"));
    // A double-click does the work of Ok: the name goes into the expression and the picker closes.
    QTest::mouseDClick(picker->lstNames->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(Text(), "Date( )");
    EXPECT_FALSE(picker->isVisible());
}

TEST_F(ExpWindowTest, TheWindowIsPlacedBelowTheMainWindowAndDrawn)
{
    // The window starts at the main window's lower edge, 120, and takes the screen's width. Its
    // height is 1024 - 120 - 30 = 874. In the second case 600 - 600 - 30 would be negative, so the
    // height is 0, and the left edge is the screen's 0, not the main window's 10.
    EXPECT_EQ(ExpWindowPlace(QRect(0, 0, 1280, 1024), QRect(0, 0, 1280, 120)), QRect(0, 120, 1280, 874));
    EXPECT_EQ(ExpWindowPlace(QRect(0, 0, 800, 600), QRect(10, 0, 700, 600)), QRect(0, 600, 800, 0));

    OpenDesigner();
    Click(Named("Amount"));
    ClickRow("VISIBLEEXPRESSION");
    TfrmExpWindow &w = Open(QString(), "Amount>0");
    w.resize(900, 560);
    const QImage image = w.grab().toImage();
    QTemporaryDir dir;
    ASSERT_TRUE(image.save(dir.filePath("expwindow.png")));
    // The picture is read back from disk, so the colours counted are those of the saved file.
    QImage back(dir.filePath("expwindow.png"));
    ASSERT_FALSE(back.isNull());
    QSet<QRgb> colours;
    for (int y = 0; y < back.height(); y += 7)
        for (int x = 0; x < back.width(); x += 7)
            colours.insert(back.pixel(x, y));
    EXPECT_GT(colours.size(), 3);
}

TEST_F(ExpWindowTest, TheOperatorMenuAndTheTypingLimit)
{
    OpenDesigner();
    Click(Named("Amount"));
    ClickRow("VISIBLEEXPRESSION");
    TfrmExpWindow &w = Open(QString(), "Amount");
    Caret({Qt::Key_End});
    // "O&perator" pops the menu up; its "--" item inserts a minus.
    QTimer::singleShot(0, &w, [&w] {
        QMenu *menu = w.mnuOperators;
        if (!QTest::qWaitForWindowExposed(menu)) {
            ADD_FAILURE() << "no menu";
            return;
        }
        for (QAction *a : menu->actions())
            if (a->text() == "--")
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
        // Also closes the menu when no item matched, since an open one could hold up the click
        // that raised it.
        if (menu->isVisible())
            menu->close();
    });
    QTest::mouseClick(w.btnOperator, Qt::LeftButton);
    EXPECT_EQ(Text(), "Amount-");

    // Typing stops at 250 characters; what the program inserts is not cut.
    const QString long240 = QString(240, u'a');
    w.memExpression->setPlainText(long240 + "+");
    Caret({});
    // The long text can wrap, and End alone would stop at the end of the visible line; with
    // Control the caret goes to the end of the text.
    QTest::keyClick(w.memExpression, Qt::Key_End, Qt::ControlModifier);
    // There are 240 + 1 = 241 characters already, so 9 of the 20 typed ones fit.
    QTest::keyClicks(w.memExpression, QString(20, u'b'));
    EXPECT_EQ(Text().size(), 250);
    // The limit is for typing only: the inserted operator makes the text 251 long.
    Operator("*");
    EXPECT_EQ(Text(), long240 + "+" + QString(9, u'b') + "*");
}

TEST_F(ExpWindowTest, CheckingAnExpressionActsOnNothing)
{
    OpenDesigner();
    auto *amount = static_cast<TDesignerField *>(Named("Amount"));
    Click(amount);
    ClickRow("EXPRESSION");
    // The user name and the row count are taken before any check runs, to be compared once all the
    // texts have been through Ok.
    const QString user = Current().CurUserName;
    const QString parties = fx->Rows("SELECT COUNT(*) FROM PARTY").value(0);
    // Carried out for real, the first three would change the user name, open a file dialog and
    // empty PARTY. Ok has to check each text without those effects and still accept it.
    for (const char *text : {"setsystemvar({username},{intruder})", "opendialog({Text|*.txt})",
                             "firesql({work},{delete from PARTY})", "Getinteger(12.7)+1"}) {
        dialogs.clear();
        Open(QString(), QString::fromLatin1(text));
        QTest::mouseClick(window->btnOk, Qt::LeftButton);
        EXPECT_EQ(dialogs.texts(), QStringList{}) << text;
        EXPECT_FALSE(window->isVisible()) << text;
        // The text is stored exactly as given; the check does not replace it with a computed
        // value.
        EXPECT_EQ(amount->Expression, QString::fromLatin1(text));
    }
    EXPECT_EQ(Current().CurUserName, user);
    EXPECT_EQ(fx->Rows("SELECT COUNT(*) FROM PARTY").value(0), parties);
}
