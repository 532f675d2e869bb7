// Row filters on a filled result window: the grid filled again from the open result sets without SQL, the
// restricted run of a user's filter against a script's, and the "Expression Builder" dialog as a person uses it.
#include "ResultWindowFixture.h"

#include "entry/tests/RenderCheck.h"
#include "platform/TQuery.h"
#include "query/ui/KorvexFiltersWindow.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTableWidget>

namespace {

// Drives row filters on an open result window, both by handing it expression text and by working
// the dialog with mouse and keys. Items builds the three-row window that most tests start from. A
// dialog test registers its handler with WhenModal first and then calls ShowFilterDialog, during
// which the handler runs. The handler sets grid before it uses Type or Choices. Results are read
// back from the window's column 1, the recorded message texts and the QUERYEXPRESSIONS table.
class FilterWindowTest : public ResultWindowTest
{
protected:
    // Opens a window with the rows B2, a1 and C3 in that order. The tests check the returned
    // pointer for null before using it.
    TfrmKorvexQuery *Items()
    {
        // COPYT and TREE are not shown in the window. They give the data-changing calls something
        // to act on, and Data reads them to prove that nothing moved.
        fx.Exec(QStringLiteral("CREATE TABLE COPYT (ITEMID Double, CODE Text(10))"));
        fx.Exec(QStringLiteral("CREATE TABLE TREE (MASTERID Double, MTREEID Text(10))"));
        fx.Exec(QStringLiteral("INSERT INTO TREE VALUES (1, '002'), (2, '001')"));
        // The amounts 20, 300 and 5 and the repeated name "beta" are what the filters tell apart:
        // amount > 10 keeps B2 and a1, while a name containing "et" keeps B2 and C3.
        Item(1, QStringLiteral("B2"), QStringLiteral("beta"), 20);
        Item(2, QStringLiteral("a1"), QStringLiteral("alpha"), 300);
        Item(3, QStringLiteral("C3"), QStringLiteral("beta"), 5);
        // The view's own script sets filtercolumns, so the dialog's headings come from there.
        // "Item Code" differs from its column code, which shows whether a heading or a column name
        // was used.
        IViewFixture::IView &v = View(QStringLiteral("Filterable"),
                                      QStringLiteral("{beforeprintreport}\nfiltercolumns := "
                                                     "{code~Item Code,name~Name,amount~Amount}\n"));
        v.Report.GrandTotal = QStringLiteral("True");
        return Open(v);
    }
    // A snapshot to compare before and after a call. For fresh data it is 3, 0, 002, 001: the two
    // row counts, then the tree ids in MASTERID order so that the comparison is stable.
    QStringList Data()
    {
        return fx.Rows(QStringLiteral("SELECT COUNT(*) FROM ITEM")) + fx.Rows(QStringLiteral("SELECT COUNT(*) FROM COPYT"))
               + fx.Rows(QStringLiteral("SELECT MTREEID FROM TREE ORDER BY MASTERID"));
    }
    // Belongs to the dialog currently open, so each handler that uses Type or Choices has to set
    // it anew. It is not reset when a dialog closes.
    QTableWidget *grid = nullptr;
    // Clicks the condition grid's cell and types the text into the focused widget, then Enter.
    void Type(int row, int col, const QString &text)
    {
        const QRect r = grid->visualRect(grid->model()->index(row, col));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
        // The focused widget is looked up again for each step, because the click or the typing may
        // open an editor that takes the focus from the grid.
        QTest::keyClicks(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    // The items of the choice list open over the current cell.
    QStringList Choices() const
    {
        QStringList items;
        // Lists from cells visited earlier may still exist as hidden children, so only a visible
        // one counts. With no list open the result is empty.
        for (QComboBox *combo : grid->findChildren<QComboBox *>(QStringLiteral("selectioncombo")))
            if (combo->isVisible())
                for (int i = 0; i < combo->count(); ++i)
                    items << combo->itemText(i);
        return items;
    }
    static QString Cell(QTableWidget *g, int row, int col)
    {
        // A table cell that was never filled has no item, and reads here as an empty text just
        // like a cleared one.
        const QTableWidgetItem *item = g->item(row, col);
        return item ? item->text() : QString();
    }
};

TEST_F(FilterWindowTest, AFilterRefillsWithoutSqlAndClearingShowsEveryRow)
{
    TfrmKorvexQuery *w = Items();
    ASSERT_NE(w, nullptr);
    // Taken after the window has opened, so that the statements of the first fill are not counted.
    // The same count at the end shows that the refills prepared no statement.
    const qint64 statements = TQuery::PrepareCount();
    w->ApplyFilter(QStringLiteral(" IIF( ( amount> 10 ),{T},{F})"), true);
    // 20 and 300 are above 10, and 5 is not.
    EXPECT_EQ(Column(w, 1), (QStringList{"B2", "a1"}));
    EXPECT_EQ(Column(w, 1).size(), w->Engine().ValueRowCount);
    // between and containing are the engine's own, and run restricted.
    w->ApplyFilter(QStringLiteral(" IIF( (Between( {amount},{5},{20}) = {T}) & ( CONTAINING( {name},{ET}) ={T} ),{T},{F})"), true);
    // Both bounds belong to the range, so 20 and 5 pass, and ET is found in "beta" whatever the
    // case. C3 was dropped by the filter before and is back, so each filter starts from all rows,
    // not from those last shown.
    EXPECT_EQ(Column(w, 1), (QStringList{"B2", "C3"}));
    // An empty expression removes the filter.
    w->ApplyFilter(QString(), true);
    EXPECT_EQ(Column(w, 1), (QStringList{"B2", "a1", "C3"}));
    EXPECT_EQ(TQuery::PrepareCount(), statements) << "no SQL ran";
    EXPECT_TRUE(dialogs.texts().isEmpty()) << Show(dialogs.texts());
}

// The second argument of ApplyFilter is true for a filter from the user, which is run restricted.
// The last part sends a similar call through the script function instead, where it is allowed to
// run.
TEST_F(FilterWindowTest, AUsersFilterMayNotReachDataAScriptsFilterMay)
{
    TfrmKorvexQuery *w = Items();
    ASSERT_NE(w, nullptr);
    w->Engine().Evaluator().RegisterVariable(QStringLiteral("CopyTableName"), u'c', QString());
    const QStringList before = Data();
    const struct
    {
        const char *call;
        const char *name;
    } cases[] = {
        {"firesql({d},{delete from ITEM})", "firesql"},
        {"posttotable({COPYT},{ITEMID})", "posttotable"},
        {"convertmtreeid({TREE})", "convertmtreeid"},
        {"postrecord({ITEM},{1})", "postrecord"},
        {"sqlget({select count(*) from ITEM},{n})", "sqlget"},
        {"findrecord({ITEM},{CODE},{a1})", "findrecord"},
    };
    for (const auto &c : cases) {
        // Each case expects exactly one message, so those of the case before must go first.
        dialogs.clear();
        // The call stands in the condition of the IIF, so filtering a row would have to evaluate
        // it.
        w->ApplyFilter(QStringLiteral("IIF( ") + QString::fromLatin1(c.call) + QStringLiteral(" = {}, {T}, {F})"), true);
        // One message for a window of three rows: the refusal is reported once, not once per row.
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Function not allowed in a filter: ") + QString::fromLatin1(c.name)});
        EXPECT_EQ(Data(), before) << c.call;
        EXPECT_EQ(Column(w, 1), (QStringList{"B2", "a1", "C3"})) << "filled again without the filter";
        // The refused text is not kept as the current filter either.
        EXPECT_TRUE(w->Engine().FilterText.isEmpty());
    }
    // The same call from a script's "filter" runs.
    dialogs.clear();
    TKorvexEVAL &eval = w->Engine().Evaluator();
    // The delete names one ITEMID, so running it again for further rows removes nothing more. The
    // three items become two however often the condition is evaluated.
    eval.RegisterVariable(QStringLiteral("f"), u'c', QStringLiteral("IIF( firesql({d},{delete from ITEM where ITEMID = 2}) = {}, {T}, {F})"));
    ASSERT_TRUE(eval.Evaluate(QStringLiteral("filter(f)")));
    EXPECT_TRUE(dialogs.texts().isEmpty()) << Show(dialogs.texts());
    EXPECT_EQ(fx.Rows(QStringLiteral("SELECT COUNT(*) FROM ITEM")), QStringList{"2"});
}

TEST_F(FilterWindowTest, AnUnreadableExpressionShowsItsErrorAndStaysStored)
{
    TfrmKorvexQuery *w = Items();
    ASSERT_NE(w, nullptr);
    // Registered before ShowFilterDialog, which runs the handler while it waits. The handler may
    // capture locals by reference because the call returns within this same function.
    WhenModal(QStringLiteral("frmFilters"), [&](QDialog *d) {
        // The quotes in the name check that it reaches the table unharmed.
        QTest::keyClicks(d->findChild<QComboBox *>(QStringLiteral("cmbExpressions")), QStringLiteral("broken 'one'"));
        Click(d, "btnExpression");
        auto *memo = d->findChild<QPlainTextEdit *>(QStringLiteral("mExpression"));
        // The button must move the focus to the memo, so that a person can type the expression
        // straight away.
        EXPECT_EQ(QApplication::focusWidget(), memo);
        QTest::keyClicks(memo, QStringLiteral("IIF( amount > , {T}"));
        Click(d, "btnOk");
    });
    w->ShowFilterDialog();
    // Stops here on a wrong count, since the first text is read on the next line.
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_FALSE(dialogs.texts()[0].isEmpty());
    EXPECT_EQ(Column(w, 1), (QStringList{"B2", "a1", "C3"}));
    // A free expression is stored even when it cannot be evaluated, so the user can open it again
    // and correct it. A line with a refused value, by contrast, is not stored at all.
    EXPECT_EQ(fx.Rows(QStringLiteral("SELECT EXPRESSIONNAME, EXPRESSION FROM QUERYEXPRESSIONS")),
              QStringList{"broken 'one'|IIF( amount > , {T}"});
}

TEST_F(FilterWindowTest, LinesTypedIntoTheGridFilterAndAreStoredUnderTheName)
{
    TfrmKorvexQuery *w = Items();
    ASSERT_NE(w, nullptr);
    QStringList headings, operators, values, refused;
    WhenModal(QStringLiteral("frmFilters"), [&](QDialog *d) {
        // The cast is unchecked and relies on the dialog named frmFilters being a TfrmFilters.
        auto *dialog = static_cast<TfrmFilters *>(d);
        grid = dialog->Grid();
        // A new dialog offers four empty lines.
        EXPECT_EQ(grid->rowCount(), 4);
        QTest::keyClicks(d->findChild<QComboBox *>(QStringLiteral("cmbExpressions")), QStringLiteral("Big"));
        // The next line takes no typing while this one is not complete.
        Type(1, 0, QStringLiteral("Name"));
        // Refused entries are collected here and compared after the dialog has closed. Each must
        // have left its cell empty.
        refused << Cell(grid, 1, 0);
        Type(0, 1, QStringLiteral("="));
        refused << Cell(grid, 0, 1);        // no heading yet
        Type(0, 0, QStringLiteral("Amount"));
        Type(0, 1, QStringLiteral(">"));
        Type(0, 3, QStringLiteral("7"));
        refused << Cell(grid, 0, 3);        // Value Two only for Between
        // With heading, operator and Value One set, the first line is complete, and only then does
        // the next line accept typing.
        Type(0, 2, QStringLiteral("10"));
        Type(0, 4, QStringLiteral("AND"));
        // The choice lists of the next line.
        const QRect cell = grid->visualRect(grid->model()->index(1, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("N"));
        // Read after a single "N" has been typed. All three headings are expected, so typing does
        // not narrow the list.
        headings = Choices();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ame"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // A double click opens the list of the operator cell, then that of the value cell, and
        // Escape leaves each without choosing. The value list needs the heading picked just
        // before, since it shows the texts of that column.
        for (const auto &[col, list] : {std::pair{1, &operators}, {2, &values}}) {
            const QRect r = grid->visualRect(grid->model()->index(1, col));
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, r.center());
            *list = Choices();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        }
        Type(1, 1, QStringLiteral("C"));    // the operator list takes no typing: a letter picks "Containing"
        // "ET" is not among the listed values, so the value cell takes free text as well as a
        // choice.
        Type(1, 2, QStringLiteral("ET"));
        SaveAndCheck(d, QStringLiteral("Filters.png"));
        Click(d, "btnOk");
    });
    w->ShowFilterDialog();
    EXPECT_EQ(refused, (QStringList{"", "", ""}));
    EXPECT_EQ(headings, (QStringList{"Item Code", "Name", "Amount"}));
    EXPECT_EQ(operators, FilterOperators());
    // The values follow the rows, not the alphabet: beta comes from the first row and alpha from
    // the second.
    EXPECT_EQ(values, (QStringList{" ", "beta", "alpha"})) << "distinct texts after a blank";
    EXPECT_TRUE(dialogs.texts().isEmpty()) << Show(dialogs.texts());
    // The first line keeps B2 and a1, the second keeps B2 and C3, and AND leaves the one row they
    // share.
    EXPECT_EQ(Column(w, 1), (QStringList{"B2"}));
    EXPECT_EQ(w->Engine().FilterText, QStringLiteral(" IIF( ( amount> 10 ) & ( CONTAINING( {name},{ET}) ={T} ),{T},{F})"));
    // JOIN is a reserved word in SQL, so the column name has to be quoted. The rows hold the
    // column names amount and name, not the headings that were typed.
    EXPECT_EQ(fx.Rows(QStringLiteral("SELECT EXPRESSIONNAME, COLNAME, OPERATOR, VALUEONE, \"JOIN\" FROM QUERYEXPRESSIONS "
                                     "ORDER BY QUERYEXPRESSIONSID")),
              (QStringList{"Big|amount|>|10|AND", "Big|name|Containing|ET|NULL"}));
}

TEST_F(FilterWindowTest, StoredLinesLoadByNameAndTheGridGrowsToThem)
{
    TfrmKorvexQuery *w = Items();
    ASSERT_NE(w, nullptr);
    // Stored filters belong to a query, so the rows written below must carry the id of the one
    // that is open.
    const double master = double(w->Engine().QueryMasterId());
    // Writes the rows directly instead of saving through the dialog, so that the test can choose
    // the record ids.
    auto store = [&](int id, const char *name, const char *col, const char *op, const char *one) {
        fx.Exec(QStringLiteral("INSERT INTO QUERYEXPRESSIONS (QUERYEXPRESSIONSID, QUERYMASTERID, EXPRESSIONNAME, COLNAME, "
                               "OPERATOR, VALUEONE, \"JOIN\") VALUES (:i, :m, :n, :c, :o, :v, 'OR')"),
                {{"i", id}, {"m", master}, {"n", QString::fromLatin1(name)}, {"c", QString::fromLatin1(col)},
                 {"o", QString::fromLatin1(op)}, {"v", QString::fromLatin1(one)}});
    };
    // Ids that sort differently as texts: the lines come back in number order.
    const int ids[] = {9, 10, 100, 11, 12, 13};
    // The temporary byte array lives until the end of the whole statement, so the pointer stays
    // valid during the call. The line with value 2 names the column "gone", which filtercolumns
    // does not list.
    for (int i = 0; i < 6; ++i)
        store(ids[i], "six", i == 2 ? "gone" : "code", "=", QByteArray::number(i).constData());
    // A second name with the lowest id, whose line must not turn up among those of "six".
    store(5, "other", "name", "=", "beta");
    QStringList loaded, names;
    int rows = 0;
    WhenModal(QStringLiteral("frmFilters"), [&](QDialog *d) {
        grid = static_cast<TfrmFilters *>(d)->Grid();
        auto *combo = d->findChild<QComboBox *>(QStringLiteral("cmbExpressions"));
        for (int i = 0; i < combo->count(); ++i)
            names << combo->itemText(i);
        QTest::keyClicks(combo, QStringLiteral("six"));
        Click(d, "btnGo");
        // Taken before the deletions below, which change the count. The grid must have grown from
        // its four lines to six.
        rows = grid->rowCount();
        for (int r = 0; r < grid->rowCount(); ++r)
            loaded << Cell(grid, r, 0) + u'|' + Cell(grid, r, 2);
        // Ctrl+Delete removes the current line, the lines after moving up: the third, then the last.
        for (const int row : {2, 4}) {
            const QRect r = grid->visualRect(grid->model()->index(row, 0));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, Qt::ControlModifier);
        }
        EXPECT_EQ(grid->rowCount(), 4);
        EXPECT_EQ(Cell(grid, 2, 2), QStringLiteral("4"));
        // Tab in the last cell adds a line.
        const QRect last = grid->visualRect(grid->model()->index(3, 4));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, last.center());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(grid->rowCount(), 5);
        EXPECT_EQ(grid->currentRow(), 4);
        Click(d, "btnOk");
    });
    w->ShowFilterDialog();
    EXPECT_EQ(names, (QStringList{"other", "six"}));
    EXPECT_EQ(rows, 6);
    EXPECT_EQ(loaded, (QStringList{"Item Code|0", "Item Code|1", "Item Code|3", "Item Code|4", "Item Code|5", "|2"}))
        << "in id order; a column no longer listed loads with an empty heading";
    // The empty line added by Tab is not stored. The two deleted lines are gone from the table as
    // well, so OK replaces the rows of the loaded name.
    EXPECT_EQ(fx.Rows(QStringLiteral("SELECT VALUEONE FROM QUERYEXPRESSIONS WHERE EXPRESSIONNAME = 'six' "
                                     "ORDER BY QUERYEXPRESSIONSID")),
              (QStringList{"0", "1", "4", "5"}));
    EXPECT_EQ(Column(w, 1), QStringList{}) << "no code is 0, 1, 4 or 5";
}

TEST_F(FilterWindowTest, DeletingTheOnlyLineLeavesOneEmptyLineAndCancelHandsNothing)
{
    TfrmKorvexQuery *w = Items();
    ASSERT_NE(w, nullptr);
    // A filter is set beforehand so that cancelling and clearing give different results: two rows
    // against three.
    w->ApplyFilter(QStringLiteral("IIF( amount > 10, {T}, {F})"), true);
    WhenModal(QStringLiteral("frmFilters"), [&](QDialog *d) {
        grid = static_cast<TfrmFilters *>(d)->Grid();
        // Three deletions at row 0 use up three of the four starting lines, as the rest move up
        // each time.
        for (int i = 0; i < 3; ++i) {
            const QRect r = grid->visualRect(grid->model()->index(0, 0));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
            QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        }
        // Text is put into the one line left, so the next deletion has something to clear. The
        // line itself must stay, or the grid would have nowhere to type.
        Type(0, 0, QStringLiteral("Name"));
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(grid->rowCount(), 1);
        EXPECT_EQ(Cell(grid, 0, 0), QString());
        Click(d, "BtnCanel");
    });
    w->ShowFilterDialog();
    EXPECT_EQ(Column(w, 1), (QStringList{"B2", "a1"})) << "cancel keeps the filter";
    // Clearing shows every row again, and the count below proves that neither way of leaving the
    // dialog stored a filter.
    WhenModal(QStringLiteral("frmFilters"), [&](QDialog *d) { Click(d, "btnClearFilter"); });
    w->ShowFilterDialog();
    EXPECT_EQ(Column(w, 1), (QStringList{"B2", "a1", "C3"}));
    EXPECT_EQ(fx.Rows(QStringLiteral("SELECT COUNT(*) FROM QUERYEXPRESSIONS")), QStringList{"0"});
}

TEST_F(FilterWindowTest, ARefusedValueKeepsTheDialogOpenAndStoresNothing)
{
    TfrmKorvexQuery *w = Items();
    ASSERT_NE(w, nullptr);
    // Has to be noted inside the handler, between OK and cancel, because the dialog is closed by
    // the time ShowFilterDialog returns.
    bool openAfterOk = false;
    WhenModal(QStringLiteral("frmFilters"), [&](QDialog *d) {
        grid = static_cast<TfrmFilters *>(d)->Grid();
        Type(1, 0, QStringLiteral("Name"));      // refused: the first line is not complete
        Type(0, 0, QStringLiteral("Amount"));
        Type(0, 1, QStringLiteral(">"));
        Type(0, 2, QStringLiteral("5x"));
        Click(d, "btnOk");
        openAfterOk = d->isVisible();
        // The refused OK leaves the dialog open, so the handler must close it, or the modal call
        // would go on waiting.
        Click(d, "BtnCanel");
    });
    w->ShowFilterDialog();
    EXPECT_TRUE(openAfterOk);
    EXPECT_EQ(dialogs.texts(), QStringList{"Invalid value: 5x"});
    // The value is refused before anything is written, so no part of the line reaches the table.
    EXPECT_EQ(fx.Rows(QStringLiteral("SELECT COUNT(*) FROM QUERYEXPRESSIONS")), QStringList{"0"});
    EXPECT_EQ(Column(w, 1), (QStringList{"B2", "a1", "C3"}));
}

// Lines typed into the dialog over a date, a negative and a grouped number column keep the rows whose values meet
// them: dates in the order of their days, signed numbers, and the grid's own grouped texts from the value list.
TEST_F(FilterWindowTest, LinesCompareDatesAsDatesAndTakeSignedAndGroupedNumbers)
{
    fx.Exec(QStringLiteral("CREATE TABLE LEDGER (LEDGERID Double PRIMARY KEY, PARTY Text(30), DOCDATE Date, AMOUNT Double)"));
    // The fields are id, party, date and amount, split at "|". The parties hold semicolons, quotes
    // and braces to show that such row data does not disturb a filter on other columns.
    const QStringList rows{"1|Ann|2025-12-31|-5", "2|Semi; colon|2026-01-01|-12.5", "3|O'Brien \"q\"|2026-01-31|1234.5",
                           "4|Brace {x}|2026-04-30|0", "5|Leap|2028-02-29|1000000.25"};
    for (const QString &r : rows) {
        const QStringList f = r.split(u'|');
        fx.Exec(QStringLiteral("INSERT INTO LEDGER VALUES (:i, :p, :d, :a)"),
                {{"i", f[0].toDouble()}, {"p", f[1]}, {"d", f[2]}, {"a", f[3].toDouble()}});
    }
    IViewFixture::IView &v = fx.NewIView(QStringLiteral("Ledger"));
    v.Report.ExpressionSet = QStringLiteral("{beforeprintreport}\nfiltercolumns := {party~Party,docdate~Date,amount~Amount}\n");
    TSQL &s = v.AddSql(QStringLiteral("Ledger"), QStringLiteral("select * from LEDGER order by LEDGERID"));
    v.AddColumn(QStringLiteral("party"), QStringLiteral("Character"), &s, 120);
    v.AddColumn(QStringLiteral("docdate"), QStringLiteral("Date/Time"), &s);
    TReportCol &amount = v.AddColumn(QStringLiteral("amount"), QStringLiteral("Numeric"), &s, 120);
    amount.Decimals = 2;
    amount.ApplyComma = true;
    TfrmKorvexQuery *w = Open(v);
    ASSERT_NE(w, nullptr);
    // The grid shows 1000000.25 as 10,00,000.25. Cases below type these displayed texts as values,
    // so grouping like this must be read back as the same number.
    ASSERT_EQ(Column(w, 3), (QStringList{"-5.00", "-12.50", "1,234.50", "0.00", "10,00,000.25"}));
    const QString ann = QStringLiteral("Ann"), semi = QStringLiteral("Semi; colon"), brien = QStringLiteral("O'Brien \"q\""),
                  brace = QStringLiteral("Brace {x}"), leap = QStringLiteral("Leap");
    // The date cases fail if dates are compared as text: "31/12/2025" sorts after "01/01/2026", so
    // Ann would be lost from the "<" case. Among the signed numbers, -12.5 lies below -5, so "<"
    // with -5 keeps only that row. Between includes its ends: -5 to 1,234.50 keeps -5, 1234.5 and
    // 0.
    const struct
    {
        const char *heading, *op, *one, *two;
        QStringList kept;
    } cases[] = {
        {"Date", ">=", "01/01/2026", "", {semi, brien, brace, leap}},
        {"Date", "<", "01/01/2026", "", {ann}},
        {"Date", "<=", "31/01/2026", "", {ann, semi, brien}},
        {"Date", ">", "30/04/2026", "", {leap}},
        {"Date", "=", "29/02/2028", "", {leap}},
        {"Amount", "<=", "-5", "", {ann, semi}},
        {"Amount", "<", "-5", "", {semi}},
        {"Amount", "=", "-12.5", "", {semi}},
        {"Amount", "<>", "-5", "", {semi, brien, brace, leap}},
        {"Amount", "Between", "-20", "-5", {ann, semi}},
        {"Amount", "=", "1,234.50", "", {brien}},
        {"Amount", ">=", "10,00,000.25", "", {leap}},
        {"Amount", "Between", "-5", "1,234.50", {ann, brien, brace}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.heading) + " " + c.op + " " + c.one);
        WhenModal(QStringLiteral("frmFilters"), [&](QDialog *d) {
            grid = static_cast<TfrmFilters *>(d)->Grid();
            // Works on row 0 of grid, so grid has to be set before the first call. It only clicks
            // the cell and types nothing.
            auto click = [this](int col) {
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, col)).center());
            };
            // A click into the line's value first (it takes nothing without a heading), then into its heading.
            click(2);
            Type(0, 0, QString::fromLatin1(c.heading));
            // The operator list takes no typing: its letters pick the item, and the next click takes it.
            click(1);
            QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(c.op));
            // Value Two (taken for "Between" only), then Value One.
            if (*c.two)
                Type(0, 3, QString::fromLatin1(c.two));
            else
                click(3);
            Type(0, 2, QString::fromLatin1(c.one));
            click(4); // the editor's text is taken when the cell is left
            // "<", "<=" and "<>" begin with the same character, so this checks that the typed
            // letters picked the exact operator and did not stop at the first match.
            EXPECT_EQ(Cell(grid, 0, 1), QString::fromLatin1(c.op));
            Click(d, "btnOk");
        });
        w->ShowFilterDialog();
        EXPECT_TRUE(dialogs.texts().isEmpty()) << Show(dialogs.texts());
        // The filter of the case before is still on when the dialog opens. The second case keeps
        // Ann, whom the first one dropped, so a new filter has to look at all rows again.
        EXPECT_EQ(Column(w, 1), c.kept) << w->Engine().FilterText.toStdString();
        // Cleared so that a message from a failed case does not fail the ones after it too.
        dialogs.clear();
    }
}

} // namespace
