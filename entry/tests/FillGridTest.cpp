// The fill-grid window in its query mode and its IView mode, and the grid fill from definitions.
#include "entry/tests/FillFixture.h"
#include "entry/tests/RenderCheck.h"

#include "entry/uFillGrid.h"

#include <QPushButton>
#include <QTableWidget>

namespace {

// PDouble comes last because it has no map row: its text shows whether the expressions ran for a
// copied row.
const QStringList Picked{"PItem", "PQty", "PDouble"};

// Prepares three stock items plus the SQL and column map named Pick, but no FILLGRID row. Each
// test adds its own, and so chooses the target, the source and whether rows are picked by hand.
class FillGrid : public FillFixture
{
protected:
    void SetUp() override
    {
        FillFixture::SetUp();
        Stock(1, "Bolt", 5);
        Stock(2, "Nut", 7);
        Stock(3, "Washer", 2);
        // The column order matters to the tests that index the dialog's table: StockId is column
        // 0, Mark 1, ItemName 2 and Qty 3.
        InputSql("Pick", "select StockId, Mark, ItemName, Qty from STOCK order by StockId");
        MapRow("Pick", "ItemName", "PItem");
        MapRow("Pick", "Qty", "PQty");
        w = Open();
        // A fatal failure in SetUp keeps the test body from running, so the tests use w without
        // checking it.
        ASSERT_NE(w, nullptr);
    }

    TFRMGenInputForm *w = nullptr;
};

TEST_F(FillGrid, WithoutMultiselectEveryRowIsCopiedBelowTheFilledRowsAndItsCellsRun)
{
    FillGridRow("Pick", 5, 0, "f");
    TKorvexGrid *g = Grid(w, 5);
    // Three filled rows come first, so the copies have to be placed below them: 3 old rows and 3
    // from STOCK make the 6 expected.
    for (int r = 1; r <= 3; ++r)
        SetRow(g, r, {"PItem", "PQty"}, {"Old" + QString::number(r), "1"});
    w->ShowFillGridAction("Pick", 0);
    EXPECT_EQ(m_dialogs.texts(), QStringList());
    const QStringList rows = RowsOf(g, Picked);
    ASSERT_EQ(rows.size(), 6);
    // The copies start at row 4; the unmapped PDouble is filled by its expression.
    EXPECT_EQ(rows.mid(3), QStringList({"Bolt|5.00|10.00", "Nut|7.00|14.00", "Washer|2.00|4.00"}));
    EXPECT_EQ(g->Cells(g->FindColumn("PItem"), 4), "Bolt");
}

TEST_F(FillGrid, TheLaterOfTwoMapRowsForOneColumnWins)
{
    FillGridRow("Pick", 5, 0, "f");
    // SetUp already mapped ItemName to PItem. This row has the higher id and replaces that
    // mapping, so the stock ids 1, 2 and 3 appear instead of the names.
    MapRow("Pick", "StockId", "PItem");
    w->ShowFillGridAction("Pick", 0);
    EXPECT_EQ(RowsOf(Grid(w, 5), {"PItem"}), QStringList({"1", "2", "3"}));
}

TEST_F(FillGrid, AnEmptyResultCopiesOneBlankRow)
{
    FillGridRow("Pick", 5, 0, "f");
    docs.Exec("DELETE FROM STOCK");
    TKorvexGrid *g = Grid(w, 5);
    SetRow(g, 1, {"PItem", "PQty"}, {"Kept", "1"});
    w->ShowFillGridAction("Pick", 0);
    // The count covers the heading row, the kept row and one blank row. RowsOf passes over the
    // blank one, so the next check lists just Kept.
    EXPECT_EQ(g->RowCount(), 3);    // the kept row and the blank copy
    EXPECT_EQ(RowsOf(g, {"PItem"}), QStringList({"Kept"}));
}

TEST_F(FillGrid, MarkingOneRowMarksTheRowsOfItsKeyAndOkCopiesThemInOrder)
{
    docs.Exec("DELETE FROM STOCK");
    Stock(1, "Bolt", 1);
    Stock(2, "Nut", 2);
    Stock(2, "Nut B", 3);
    Stock(2, "Nut C", 4);
    FillGridRow("Pick", 5, 0, "t");
    // The handler is registered before the action, because the dialog is modal and the action
    // returns once it has closed.
    WhenModal([this](QDialog *d) {
        auto *form = qobject_cast<TFrmFillGrid *>(d);
        ASSERT_NE(form, nullptr);
        auto *sg = form->findChild<QTableWidget *>("SgSourceGrid");
        EXPECT_TRUE(sg->isColumnHidden(0));
        // Index 2 is Nut B, the middle of the three rows with key 2, so marking has to reach both
        // the row above and the row below.
        const QPoint at = sg->visualRect(sg->model()->index(2, 2)).center();
        QTest::mouseClick(sg->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(sg->viewport(), Qt::LeftButton, {}, at);
        // MarkedRows counts from 1 while the table's items count from 0: table rows 1 to 3 are
        // listed as 2 to 4.
        EXPECT_EQ(form->MarkedRows, QStringList({"2", "3", "4"}));
        EXPECT_EQ(sg->item(1, 1)->text(), ".");
        // Bolt has key 1 and stays unmarked.
        EXPECT_EQ(sg->item(0, 1)->text(), "");
        SaveAndCheck(form, "fillgrid-marked.png");
        QTest::mouseClick(form->findChild<QPushButton *>("btnOk"), Qt::LeftButton);
    });
    w->ShowFillGridAction("Pick", 0);
    EXPECT_EQ(RowsOf(Grid(w, 5), {"PItem", "PQty"}), QStringList({"Nut|2.00", "Nut B|3.00", "Nut C|4.00"}));
}

TEST_F(FillGrid, FindAndSearchAgainMoveToTheNextCellWithTheTextAndCancelCopiesNothing)
{
    FillGridRow("Pick", 5, 0, "t");
    WhenModal([this](QDialog *d) {
        auto *sg = d->findChild<QTableWidget *>("SgSourceGrid");
        sg->setCurrentCell(0, 2);
        // The answer is queued before the key press, since the input prompt appears while the key
        // is being handled.
        m_dialogs.answerInput("T");
        QTest::keyClick(sg, Qt::Key_F, Qt::ControlModifier);
        // The search ignores case and begins after the current cell. Bolt also contains a t, but
        // as the starting cell it is passed over and Nut is found.
        EXPECT_EQ(QPoint(sg->currentRow(), sg->currentColumn()), QPoint(1, 2));     // Nut
        QTest::keyClick(sg, Qt::Key_F3);
        // Washer has no t, so the search goes past the end and comes round to the first row.
        EXPECT_EQ(QPoint(sg->currentRow(), sg->currentColumn()), QPoint(0, 2));     // round to Bolt
        // Marks are toggled before Cancel, so that the empty target shows Cancel dropping a
        // selection, not a dialog left untouched.
        static_cast<TFrmFillGrid *>(d)->ToggleAll();
        QTest::mouseClick(d->findChild<QPushButton *>("btnCancel"), Qt::LeftButton);
    });
    w->ShowFillGridAction("Pick", 0);
    EXPECT_EQ(RowsOf(Grid(w, 5), {"PItem"}), QStringList());
}

TEST_F(FillGrid, AFilterNarrowsTheLoadedRowsAndABadOneLeavesThemUnfiltered)
{
    FillGridRow("Pick", 5, 0, "t");
    WhenModal([this](QDialog *d) {
        auto *form = static_cast<TFrmFillGrid *>(d);
        auto *sg = form->findChild<QTableWidget *>("SgSourceGrid");
        QTest::mouseClick(form->findChild<QPushButton *>("btnFilter"), Qt::LeftButton);
        auto *edit = form->findChild<QLineEdit *>("Edit1");
        EXPECT_TRUE(edit->isVisible());
        edit->setText("Qty > 4 and ItemName <> 'x'");
        QTest::mouseClick(form->findChild<QPushButton *>("btnFilterOk"), Qt::LeftButton);
        // Quantities 5 and 7 pass the filter and 2 does not, which leaves Bolt and Nut.
        EXPECT_EQ(sg->rowCount(), 2);
        EXPECT_EQ(sg->item(1, 2)->text(), "Nut");
        QTest::mouseClick(form->findChild<QPushButton *>("btnFilter"), Qt::LeftButton);
        edit->setText("Qty >> 'x");
        // The reply to the error message has to be queued before the click that raises it.
        m_dialogs.answer(mrOk);
        QTest::mouseClick(form->findChild<QPushButton *>("btnFilterOk"), Qt::LeftButton);
        EXPECT_EQ(m_dialogs.texts(), QStringList({"Invalid expression:Qty >> 'x"}));
        // The rejected text also ends the earlier filter: all three rows are back, not the two it
        // had left.
        EXPECT_EQ(sg->rowCount(), 3);
        // ToggleMark counts from 1, so 3 is Washer, a row that exists here just because the first
        // filter is gone.
        form->ToggleMark(3);
        QTest::mouseClick(form->findChild<QPushButton *>("btnOk"), Qt::LeftButton);
    });
    w->ShowFillGridAction("Pick", 0);
    EXPECT_EQ(RowsOf(Grid(w, 5), {"PItem"}), QStringList({"Washer"}));
    // The typed text never reached the SQL.
    EXPECT_EQ(docs.Rows("SELECT COUNT(*) FROM STOCK"), QStringList({"3"}));
}

TEST_F(FillGrid, NamesWithQuotesAreBoundAndErrorsAreShownWithTheCopiedRowsKept)
{
    // A definition exists under this name but no SQL does. The message about the SQL therefore
    // shows that the quoted name was found in FILLGRID.
    FillGridRow("O'Hara", 5, 0, "f");
    w->ShowFillGridAction("O'Hara", 0);
    EXPECT_EQ(m_dialogs.texts(), QStringList({"Fillgrid: Sql Not found "}));
    FillGridRow("Header", 1, 0, "f");
    // With its SQL present this definition gets past the previous error and fails on the target,
    // frame 1, which is not a grid.
    InputSql("Header", "select ItemName from STOCK");
    w->ShowFillGridAction("Header", 0);
    EXPECT_EQ(m_dialogs.texts().last(), "Invalid fillgrid definition. Target frame is not a grid");
}

TEST_F(FillGrid, IViewRowsAreCopiedByColumnNameAndValidaterowFLeavesThemUnevaluated)
{
    FillGridRow("Open Orders", 5, 0, "t");
    MapRow("Open Orders", "Product", "PItem");
    MapRow("Open Orders", "Count", "PQty");
    QStringList runs;
    // Stands in for the document query: it logs the call and fills the grid with a heading row and
    // three data rows. Row 2, for example, holds 20 and P2.
    EntryHooks::Instance().RunDocumentQuery = [&runs](TKorvexGrid *grid, const QString &query, int, TICManager *,
                                                      QLabel *picture, TKorvexQueryDM *) {
        runs << query + (picture ? "|picture" : "");
        grid->SetColCount(3);
        grid->SetRowCount(4);
        // Count stands before Product, while the map rows were added the other way round, so the
        // copy must match columns by heading and not by position.
        const QStringList heads{"", "Count", "Product"};
        for (int c = 0; c < 3; ++c)
            grid->SetCells(c, 0, heads[c]);
        for (int r = 1; r <= 3; ++r) {
            grid->SetCells(1, r, QString::number(r * 10));
            grid->SetCells(2, r, "P" + QString::number(r));
        }
    };
    auto markTwo = [](QDialog *d) {
        auto *form = static_cast<TFrmFillGrid *>(d);
        // Row 3 is marked before row 1, and the copies arrive as P3, then P1: they follow the
        // order of marking, not that of the grid.
        form->ToggleMark(3);
        form->ToggleMark(1);
        EXPECT_EQ(form->IViewGrid->Cells(0, 3), ".");
        QTest::mouseClick(form->findChild<QPushButton *>("btnOk"), Qt::LeftButton);
    };
    WhenModal(markTwo);
    w->ShowFillGridAction("Open Orders", 1);
    EXPECT_EQ(runs, QStringList({"Open Orders|picture"}));
    EXPECT_EQ(RowsOf(Grid(w, 5), Picked), QStringList({"P3|30.00|60.00", "P1|10.00|20.00"}));

    // With F the copied rows are not evaluated: the quantity stays 30 instead of 30.00, and
    // PDouble stays empty. The first run's two rows are still there, hence mid(2) below.
    docs.Exec("UPDATE FILLGRID SET ValidateRow = 'F'");
    WhenModal(markTwo);
    w->ShowFillGridAction("Open Orders", 1);
    EXPECT_EQ(RowsOf(Grid(w, 5), Picked).mid(2), QStringList({"P3|30|", "P1|10|"}));
}

// -- Grid fill from definitions -----------------------------------------------------------------------------------

class GridFill : public FillGrid
{
protected:
    TKorvexGrid *Lines() { return Grid(w, 4); }
    TKorvexGrid *Target() { return Grid(w, 5); }
    // Calls the fill directly, so most tests here need neither a visible window nor real focus.
    // The first test below goes through the focus change itself.
    void Enter(TKorvexGrid *g) { w->Manager()->FillGridFromDefinition(g); }
};

TEST_F(GridFill, EnteringAnEmptyGridFillsItThroughItsAutomaticDefinitionAndAFilledOneNothing)
{
    FillGridRow("Pick", 5, 0, "f", "t");
    w->Manager()->SetFieldValue("DocNo", 0, "D-1");    // the number may not stay empty when the focus leaves it
    w->show();
    // Focus changes reach the widgets only in an active window, so the test waits for that before
    // it moves the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    Target()->InnerGrid()->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(m_dialogs.texts(), QStringList());
    EXPECT_TRUE(Target()->InnerGrid()->hasFocus());
    EXPECT_EQ(RowsOf(Target(), {"PItem"}), QStringList({"Bolt", "Nut", "Washer"}));
    // Leaving the grid and coming back is a second entry. The count must stay at 3, because the
    // grid is already filled.
    w->findChild<QWidget *>("DocNo")->setFocus();
    QApplication::processEvents();
    Target()->InnerGrid()->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(RowsOf(Target(), {"PItem"}).size(), 3);
}

TEST_F(GridFill, TheRepeatCountGivesThatManyRowsAndZeroNone)
{
    FillGridRow("Copy", 5, 4, "f");
    MapRow("Copy", "Item", "PItem");
    MapRow("Copy", "Qty", "PQty");
    SetRow(Lines(), 1, {"Item", "Qty", "RepeatCount"}, {"Bolt", "2", "3"});
    SetRow(Lines(), 2, {"Item", "Qty", "RepeatCount"}, {"Nut", "1", "0"});
    // An empty count means one row, unlike 0, which gives none. The total is 3 + 0 + 1 = 4 rows.
    SetRow(Lines(), 3, {"Item", "Qty", "RepeatCount"}, {"Pin", "4", ""});
    Enter(Target());
    EXPECT_EQ(RowsOf(Target(), Picked),
              QStringList({"Bolt|2.00|4.00", "Bolt|2.00|4.00", "Bolt|2.00|4.00", "Pin|4.00|8.00"}));
    // Entered again once filled: nothing more.
    Enter(Target());
    EXPECT_EQ(RowsOf(Target(), Picked).size(), 4);
}

TEST_F(GridFill, GroupingSumsTheSColumnsAndKeepsTheFirstText)
{
    FillGridRow("Group", 5, 4, "f", "f", "Grp");
    MapRow("Group", "Item", "PItem");
    // The collate type s makes Qty a sum. Item has none and keeps the text of the first row in its
    // group.
    MapRow("Group", "Qty", "PQty", "s");
    SetRow(Lines(), 1, {"Item", "Qty", "Grp"}, {"First A", "2", "A"});
    SetRow(Lines(), 2, {"Item", "Qty", "Grp"}, {"Bolt", "5", "B"});
    // The group a joins A, since groups are compared without regard to case: 2 + 3 = 5. Groups
    // come out in order of first appearance, so A precedes B.
    SetRow(Lines(), 3, {"Item", "Qty", "Grp"}, {"Second a", "3", "a"});
    Enter(Target());
    EXPECT_EQ(RowsOf(Target(), {"PItem", "PQty"}), QStringList({"First A|5.00", "Bolt|5.00"}));
}

TEST_F(GridFill, EachGridToGridDefinitionCopiesByItsOwnMap)
{
    FillGridRow("To Picked", 5, 4, "f");
    MapRow("To Picked", "Item", "PItem");
    FillGridRow("To Lines", 4, 5, "f");
    MapRow("To Lines", "PItem", "Item");
    MapRow("To Lines", "PQty", "Qty");
    SetRow(Target(), 1, {"PItem", "PQty"}, {"Nut", "7"});
    Enter(Lines());
    EXPECT_EQ(RowsOf(Lines(), {"Item", "Qty"}), QStringList({"Nut|7"}));
    // The target is filled only while it is empty, so its one row is cleared cell by cell, the
    // computed PDouble included, before it is entered.
    Target()->SetCells(Target()->FindColumn("PItem"), 1, QString());
    Target()->SetCells(Target()->FindColumn("PQty"), 1, QString());
    Target()->SetCells(Target()->FindColumn("PDouble"), 1, QString());
    Enter(Target());
    // PQty stays blank although Lines now has a quantity, because the map of To Picked names Item
    // alone. The quantity mapping of To Lines is not applied here.
    EXPECT_EQ(RowsOf(Target(), {"PItem", "PQty"}), QStringList({"Nut|"}));
}

TEST_F(GridFill, AMappedSourceThatIsNoColumnRaisesWithTheRowsCopiedSoFarKept)
{
    FillGridRow("Copy", 5, 4, "f");
    MapRow("Copy", "Item", "PItem");
    // Lines has no column Code. The Item mapping was added first and is applied before this one
    // raises, which is why Bolt is still in the target afterwards.
    MapRow("Copy", "Code", "PQty");
    SetRow(Lines(), 1, {"Item"}, {"Bolt"});
    try {
        Enter(Target());
        // Reached only if the fill returns normally, so a missing exception fails the test too.
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Invalid fillgrid definition. Code not found");
    }
    EXPECT_EQ(RowsOf(Target(), {"PItem"}), QStringList({"Bolt"}));
}

TEST_F(GridFill, AGridToGridDefinitionOfTheWindowHandsItsTargetGridOver)
{
    FillGridRow("Copy", 5, 4, "f");
    MapRow("Copy", "Item", "PItem");
    SetRow(Lines(), 1, {"Item"}, {"Bolt"});
    // No SQL is stored under Copy, and the definition names frame 4 as its source, so the row must
    // come from Lines. The action works although the definition is not marked to show
    // automatically.
    w->ShowFillGridAction("Copy", 0);
    EXPECT_EQ(RowsOf(Target(), {"PItem"}), QStringList({"Bolt"}));
}

} // namespace
