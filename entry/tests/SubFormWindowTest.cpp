// The grid sub-form window on the sales docket: the sub-form "Bills" (frame 5: Bill, Amt, Group, Due) splits a
// parent row's amount, checked against REPEXPR 81 ("100"). Its rows live in a real store; the window is shown
// without blocking and driven with QTest.
#include "entry/tests/DocketScreen.h"
#include "entry/tests/EntryFixture.h"

#include "docstore/uStoreData.h"
#include "entry/EntryHooks.h"
#include "entry/UKorvexGrid.h"
#include "entry/USubformMain.h"
#include "foundation/TKorvexQueryDM.h"
#include "platform/Exception.h"
#include "testing/docs/DocumentTypeFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

namespace {

// Drives a sub-form window from definition tables through to the rows it leaves in the store. The
// base fixture fills the tables and a store; Open then builds the window, hands it pointers to the
// fixture's store and evaluator and loads the rows, and Show puts it on screen. Tests act on the
// grid by keys, mouse or direct cell writes, press OK or Cancel and compare StoreRows or the
// dialog texts. Derived fixtures add a query runner for selection mode, a table of totals and a
// table of opening errors. Definition changes have to come before Open, and a window must be
// deleted before another one is opened.
constexpr int SubFrame = 5;
// Grid columns follow the Orders values 1 to 4; column 0 holds the mark and column 5 the hidden
// row tags, so the fields start at 1.
constexpr int BillCol = 1, AmtCol = 2, GroupCol = 3, DueCol = 4;

class SubFormWindow : public ::testing::Test
{
protected:
    // The tables must be installed before the inserts. What is written here is the starting point
    // that Def and the single tests then alter.
    void SetUp() override
    {
        m_dialogs.installAsService();
        docs.Install();
        int order = 0;
        for (const char *name : {"Bill", "Amt", "Group", "Due"}) {
            ++order;
            // Amt and Due are numeric with two decimals, which is why a typed 5 comes back from
            // the store as 5.00.
            const bool number = order == 2 || order == 4;
            // The ids run from 701 to 704 in field order, so Parameterid 702 is Amt; one of the
            // error cases relies on that number.
            docs.Exec(QStringLiteral("insert into [PARAMETERS] (Parameterid, Transid, Name, caption, Type, Width, Decimals, "
                                     "ModeofEntry, Orders, FrameNo, Hidden, Empty, ReadOnly, AsGrid, SaveTableName, "
                                     "Pwidth, SourceKey, NoDuplicate, suggestive, Exprn, ValidateExpr) values (:id, 'SD', "
                                     ":n, :n, :t, 12, :d, 'To Be Entered', :o, 5, 'F', 'T', 'F', 'T', 'SDBILLS', 20, "
                                     "'F', 'F', 'F', 0, 0)"),
                      {{QStringLiteral("id"), 700 + order}, {QStringLiteral("n"), QString::fromLatin1(name)},
                       {QStringLiteral("t"), number ? "n" : "c"}, {QStringLiteral("d"), number ? 2 : 0},
                       {QStringLiteral("o"), order}});
        }
        docs.Exec(QStringLiteral("insert into REPEXPR (Exprid, Expression) values (81, '100')"));
        // ValidateColumn1 and ValidateExprn1 tie Amt to REPEXPR 81, so the amounts are measured
        // against 100. AllowPartial 't' lets a smaller sum pass unless a test changes it.
        docs.Exec(QStringLiteral("insert into SUBFORMDEF (SubformDefid, Transid, Name, FrameNo, FrameType, InvokeField, "
                                 "ValidateColumn1, ValidateExprn1, AllowPartial, InvokeOnChange, Heading1, Heading2, "
                                 "Basedonframe) values (701, 'SD', 'Bills', 5, 's', 'Qty', 'Amt', 81, 't', 'f', "
                                 "'Bills of {Party}', 'entry', 4)"));
        // Party is a field of frame 1, not of the sub-form. It supplies the value for {Party} in
        // the first heading, and StoreRows leaves it out by its frame number.
        store.StoreField(QStringLiteral("Party"), u'c', QStringLiteral("SDMAIN"), QStringLiteral("Acme"), QString(), 1, 501,
                         0, 1, 0, true);
    }

    void TearDown() override
    {
        // The window holds pointers to the store and the evaluator, so it has to go before the
        // fixture's members do. Tests that delete it themselves reset the pointer to null, which
        // makes this delete harmless.
        delete form;
        // The hooks object is shared by the whole process, and the selection fixture's lambda
        // captures its own fixture. Left in place, it would be called on a destroyed object in a
        // later test.
        EntryHooks::Instance().RunDocumentQuery = nullptr;
    }

    // The assignments are pasted into the statement as SQL text, so callers write the quotes
    // around values themselves.
    void Def(const QString &assignments)
    {
        docs.Exec(QStringLiteral("update SUBFORMDEF set ") + assignments + QStringLiteral(" where SubformDefid = 701"));
    }

    // A row of the sub-form in the store.
    void Stored(int row, int parentRow, const QString &bill, const QString &amt, const QString &group = QString())
    {
        for (const auto &[name, value] : {std::pair{QStringLiteral("Bill"), bill}, std::pair{QStringLiteral("Amt"), amt},
                                          std::pair{QStringLiteral("Group"), group}}) {
            // Values go in exactly as given: "30" stays "30" until the window writes the row back
            // as "30.00". Expected results use this to tell rewritten rows from untouched ones.
            store.StoreField(name, name == u"Amt" ? u'n' : u'c', QStringLiteral("SDBILLS"), value, QString(), row, 0, 0,
                             SubFrame, 0, false);
            // The parent row is set per field, not per row, so it has to be repeated for Bill, Amt
            // and Group.
            store.SetFieldParentRow(name, row, parentRow);
        }
    }

    // The store's rows of the sub-form as "row/parent:bill=amt".
    QStringList StoreRows() const
    {
        QStringList rows;
        for (const auto &r : store.Fields)
            if (r->FrameNo == SubFrame && r->Row > 0 && r->FieldName == u"Bill")
                rows << QStringLiteral("%1/%2:%3=%4").arg(r->Row).arg(r->ParentRow).arg(r->Value, store.GetFieldValue(QStringLiteral("Amt"), r->Row));
        // Sorting makes the result independent of the order of the store's fields. It is a text
        // sort, so row 10 would come before row 2.
        rows.sort();
        return rows;
    }

    // The form is assigned to the member before OpenSubForm runs, so TearDown still deletes it
    // when opening throws. A second call overwrites the pointer without deleting the earlier
    // window.
    void Open(const QString &name = QStringLiteral("Bills"), int parentRow = 1, const QString &query = QString())
    {
        form = new TFrmSubFormMain;
        dm = new TKorvexQueryDM(DocumentTypeFixture::DatabaseName, form);
        form->TransId = DocumentTypeFixture::TransId;
        form->Store = &store;
        form->Evaluator = &eval;
        form->ParentRow = parentRow;
        form->QueryDM = dm;
        form->OpenSubForm(query, name);
    }

    void Show()
    {
        // open() returns at once where exec() would block in its own event loop, so the test can
        // go on to send keys and clicks.
        form->open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    }

    // Turns the outcome of opening into text that can be compared. A case that should fail but
    // does not yields "(opened)", which shows up as a plain mismatch.
    QString OpenError(const QString &query = QString())
    {
        try {
            Open(QStringLiteral("Bills"), 1, query);
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return QStringLiteral("(opened)");
    }

    // These helpers go through the form pointer, so they may be used only after Open.
    TKorvexGrid *Grid() const { return form->KorvexGrid(); }
    QTableView *View() const { return Grid()->InnerGrid(); }
    void Ok() { QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton); }
    void Cancel() { QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton); }

    // Typing into a cell as the user does: select it, type, and move on with Tab.
    void Type(int col, int row, const QString &text)
    {
        ASSERT_TRUE(Grid()->SelectCell(col, row));
        // Keys are sent to the view, so it needs the focus before the first character.
        View()->setFocus(Qt::TabFocusReason);
        for (QChar c : text) {
            // The target is looked up again for each character: while no editor is open the key
            // goes to the view, and once typing has opened one the rest go to the editor.
            QWidget *target = Grid()->CellEditor() ? Grid()->CellEditor() : static_cast<QWidget *>(View());
            QTest::keyClicks(target, QString(c));
        }
        // Looked up once more because the last character may have opened the editor, as with the
        // one-letter text "N"; Tab must then reach that editor.
        QWidget *target = Grid()->CellEditor() ? Grid()->CellEditor() : static_cast<QWidget *>(View());
        QTest::keyClick(target, Qt::Key_Tab);
    }

    // Fills a row by writing the cells directly, without key presses, for tests that are about
    // checks on the amounts and not about typing.
    void SetRow(int row, const QString &bill, const QString &amt, const QString &group = QString())
    {
        // RowCount includes the heading row, so row r exists once the count exceeds r. A new grid
        // has 2 rows; asking for row 3 appends two.
        while (Grid()->RowCount() <= row)
            Grid()->AppendRow();
        Grid()->SetCells(BillCol, row, bill);
        Grid()->SetCells(AmtCol, row, amt);
        Grid()->SetCells(GroupCol, row, group);
    }

    DocumentTypeFixture docs;
    ScriptedDialogs m_dialogs;
    TStoreData store;
    TKorvexEVAL eval;
    TFrmSubFormMain *form = nullptr;
    TKorvexQueryDM *dm = nullptr;
};

// -- Entry mode -------------------------------------------------------------------------------------------------------

TEST_F(SubFormWindow, OneDefinitionServesAnyNameAndNoStoredRowsOpenOneEmptyRow)
{
    // The name matches no definition, yet the single one in the table is used;
    // QuotesInNamesAreBound shows the name deciding when there are two.
    Open(QStringLiteral("whatever"));
    EXPECT_EQ(form->FrameNo(), SubFrame);
    EXPECT_EQ(Grid()->ColCount(), 6) << "mark column, four fields, row tags";
    EXPECT_EQ(Grid()->Cells(AmtCol, 0), "Amt");
    EXPECT_EQ(Grid()->ColWidths(0), 20);
    EXPECT_LE(Grid()->ColWidths(5), 0) << "the row tags are hidden";
    // Pwidth is 20, so 120 pixels means the window is 600 wide at this point.
    EXPECT_EQ(Grid()->ColWidths(BillCol), 120) << "20 % of the window as created";
    // One heading row and one empty row to type into.
    EXPECT_EQ(Grid()->RowCount(), 2);
    // A value put in for a brace pair gets a blank on either side, so together with the heading's
    // own blank there are two before Acme.
    EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("STHead1"))->text(), "Bills of  Acme ");
    EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("STHead2"))->text(), "  ENTRY") << "no braces: two blanks before";
    Show();
    Ok();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(StoreRows(), QStringList()) << "blank rows write nothing";
}

TEST_F(SubFormWindow, ARowTypedBetweenLoadedRowsMovesTheLaterStoredRowsDown)
{
    Stored(1, 1, QStringLiteral("A"), QStringLiteral("10"));
    Stored(2, 1, QStringLiteral("B"), QStringLiteral("20"));
    // This row belongs to parent row 2. It is not loaded into the grid, which has 3 rows with its
    // heading, but its store number must still move when a row is put in before it.
    Stored(3, 2, QStringLiteral("C"), QStringLiteral("30"));
    Open();
    ASSERT_EQ(Grid()->RowCount(), 3);
    EXPECT_EQ(Grid()->Cells(BillCol, 2), "B");
    EXPECT_EQ(Grid()->Cells(5, 1), "[O]");
    Show();
    Grid()->InsertRow(2);
    Type(BillCol, 2, QStringLiteral("N"));
    Type(AmtCol, 2, QStringLiteral("5"));
    EXPECT_EQ(Grid()->Cells(BillCol, 2), "N");
    Ok();
    ASSERT_FALSE(form->isVisible()) << m_dialogs.texts().join(u'\n').toStdString();
    // N takes store row 2, B moves from 2 to 3 and C from 3 to 4. C keeps "30" because it was only
    // renumbered, while the rows of the open window were written back with two decimals.
    EXPECT_EQ(StoreRows(), QStringList({"1/1:A=10.00", "2/1:N=5.00", "3/1:B=20.00", "4/2:C=30"}));
}

TEST_F(SubFormWindow, RowsOfALaterParentRowFollowTheEarlierParentRows)
{
    for (int r = 1; r <= 3; ++r)
        Stored(r, 1, QStringLiteral("P%1").arg(r), QStringLiteral("1"));
    Open(QStringLiteral("Bills"), 2);
    // Store rows are numbered across parent rows: parent 1 holds 1 to 3, so the first grid row of
    // parent 2 maps to 4.
    EXPECT_EQ(form->StoreRowOf(1), 4);
    Show();
    Type(BillCol, 1, QStringLiteral("X"));
    Type(AmtCol, 1, QStringLiteral("7"));
    Ok();
    EXPECT_EQ(StoreRows(), QStringList({"1/1:P1=1", "2/1:P2=1", "3/1:P3=1", "4/2:X=7.00"}));
}

TEST_F(SubFormWindow, CtrlDeleteRemovesALoadedRowAtOnceAndCancelKeepsItRemoved)
{
    Stored(1, 1, QStringLiteral("A"), QStringLiteral("10"));
    Stored(2, 1, QStringLiteral("B"), QStringLiteral("20"));
    Open();
    Show();
    ASSERT_TRUE(Grid()->SelectCell(BillCol, 1));
    View()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(View(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Grid()->Cells(BillCol, 1), "B");
    // B is now row 1 but still reads "20", so the deletion renumbered it without writing its
    // amount again.
    EXPECT_EQ(StoreRows(), QStringList({"1/1:B=20"})) << "deleted from the store at once, later rows renumbered";
    Cancel();
    EXPECT_EQ(form->result(), QDialog::Rejected);
    // Cancel discards what is in the grid, but a deletion has already reached the store and is not
    // undone.
    EXPECT_EQ(StoreRows(), QStringList({"1/1:B=20"}));
}

TEST_F(SubFormWindow, ReopensWithTheSizeItWasClosedWith)
{
    Open();
    Show();
    form->resize(700, 450);
    Cancel();
    // Closing with Cancel also saves the size, in the definition row itself. The comparisons
    // return 1 when true, so "1|1" means both columns were filled.
    const QStringList stored = docs.Rows(QStringLiteral("select Width > 0, Height > 0 from SUBFORMDEF where SubformDefid = 701"));
    EXPECT_EQ(stored, QStringList({"1|1"}));
    // The size must come from the table, so a wholly new window is built for the second half.
    delete form;
    form = nullptr;
    Open();
    Show();
    EXPECT_EQ(form->size(), QSize(700, 450));
}

// -- Totals -----------------------------------------------------------------------------------------------------------

struct TotalsCase
{
    // The total is text because it is stored as an expression in REPEXPR, to be evaluated by the
    // window.
    const char *total, *allowPartial;
    bool grouped;
    std::vector<std::array<const char *, 2>> rows;   // amount, group
    const char *message;                              // "" when OK passes
};

// GoogleTest finds this overload by the argument's type and uses it to describe the parameter
// instead of dumping its bytes.
void PrintTo(const TotalsCase &c, std::ostream *os)
{
    *os << "total " << c.total << ", " << c.rows.size() << " rows" << (c.grouped ? " grouped" : "") << ", partial "
        << c.allowPartial;
}

class SubFormTotals : public SubFormWindow, public ::testing::WithParamInterface<TotalsCase>
{
};

TEST_P(SubFormTotals, OkChecksTheValidateColumnAgainstTheTotal)
{
    const TotalsCase &c = GetParam();
    // Replaces the fixture's total of 100; it must be done before Open, like the Def call that
    // follows.
    docs.Exec(QStringLiteral("update REPEXPR set Expression = :e where Exprid = 81"), {{QStringLiteral("e"), QString::fromLatin1(c.total)}});
    Def(QStringLiteral("AllowPartial = '%1'%2").arg(QString::fromLatin1(c.allowPartial), c.grouped ? QStringLiteral(", GroupField = 'Group'") : QString()));
    Open();
    Show();
    int row = 0;
    for (const auto &[amount, group] : c.rows)
        SetRow(++row, QStringLiteral("B%1").arg(row), QString::fromLatin1(amount), QString::fromLatin1(group));
    Ok();
    const QString message = QString::fromLatin1(c.message);
    if (message.isEmpty()) {
        EXPECT_FALSE(form->isVisible()) << m_dialogs.texts().join(u'\n').toStdString();
        EXPECT_EQ(StoreRows().size(), int(c.rows.size()));
    } else {
        EXPECT_TRUE(form->isVisible()) << "a failed check keeps the window open";
        // Comparing the whole list also proves that exactly one message was shown.
        EXPECT_EQ(m_dialogs.texts(), QStringList({message}));
        // The check comes before any writing, so a refused OK leaves the store without a single
        // row of the sub-form.
        EXPECT_EQ(StoreRows(), QStringList());
    }
}

// Without groups, 60 + 30 leaves 10 and passes only if partial sums are allowed, while 60 + 50
// exceeds 100 and fails even then. With groups, "A" and "a" count as one, 60 + 40, and B reaches
// 100 by itself; A at 60 beside B at 100 is a mismatch although partial is on. The last case
// guards against exact comparison of doubles, where 0.1 + 0.2 is not equal to 0.3.
INSTANTIATE_TEST_SUITE_P(Cases, SubFormTotals,
                         ::testing::Values(TotalsCase{"100", "t", false, {{"60", ""}, {"40", ""}}, ""},
                                           TotalsCase{"100", "t", false, {{"60", ""}, {"30", ""}}, ""},
                                           TotalsCase{"100", "F", false, {{"60", ""}, {"30", ""}}, "Not Fully Adjusted For - 'Amt -  10'"},
                                           TotalsCase{"100", "t", false, {{"60", ""}, {"50", ""}}, "Validation Fails for - 'Amt'"},
                                           TotalsCase{"100", "f", true, {{"60", "A"}, {"40", "a"}, {"100", "B"}}, ""},
                                           TotalsCase{"100", "t", true, {{"60", "A"}, {"100", "B"}}, "Mismatch - Aportion"},
                                           TotalsCase{"0.3", "f", false, {{"0.1", ""}, {"0.2", ""}}, ""}));

TEST_F(SubFormWindow, TheEmptyValidateCellTakesWhatRemains)
{
    // The rows hold 60 + 30 = 90. Of 100 that leaves 10; of 80 it would be -10, and the cell gets
    // 0 instead of a negative amount.
    for (const auto &[total, expected] : {std::pair{"100", "10"}, std::pair{"80", "0"}}) {
        docs.Exec(QStringLiteral("update REPEXPR set Expression = :e where Exprid = 81"), {{QStringLiteral("e"), QString::fromLatin1(total)}});
        Open();
        Show();
        SetRow(1, QStringLiteral("B1"), QStringLiteral("60"));
        SetRow(2, QStringLiteral("B2"), QStringLiteral("30"));
        SetRow(3, QStringLiteral("B3"), QString());
        // Selecting the empty cell is what fills it; SetRow has just written a blank there.
        ASSERT_TRUE(Grid()->SelectCell(AmtCol, 3));
        EXPECT_EQ(Grid()->Cells(AmtCol, 3), QString::fromLatin1(expected)) << total;
        Cancel();
        delete form;
        form = nullptr;
    }
}

TEST_F(SubFormWindow, TheRemainderOfAGroupIsWorkedOutForTheSelectedRow)
{
    Def(QStringLiteral("GroupField = 'Group'"));
    Open();
    Show();
    SetRow(1, QStringLiteral("B1"), QStringLiteral("70"), QStringLiteral("A"));
    SetRow(2, QStringLiteral("B2"), QStringLiteral("40"), QStringLiteral("B"));
    SetRow(3, QStringLiteral("B3"), QString(), QStringLiteral("B"));
    // Selecting row 2 first makes the grid move from one row to another, so a remainder worked out
    // for the row being left would show up.
    ASSERT_TRUE(Grid()->SelectCell(AmtCol, 2));
    ASSERT_TRUE(Grid()->SelectCell(AmtCol, 3)) << "entered from the row above";
    // 100 - 40 = 60 for group B. Using group A would give 100 - 70 = 30, and ignoring groups would
    // leave nothing.
    EXPECT_EQ(Grid()->Cells(AmtCol, 3), "60") << "group B of the selected row, not group A";
}

TEST_F(SubFormWindow, InvokeOnChangeChecksNothingAndNeedsNoValidateColumn)
{
    // With InvokeOnChange off, an empty ValidateColumn1 stops the window from opening, as the
    // error cases show.
    Def(QStringLiteral("InvokeOnChange = 'T', ValidateColumn1 = ''"));
    Open();
    Show();
    // 500 is far above the total of 100, so OK can succeed only if no check is made.
    SetRow(1, QStringLiteral("B1"), QStringLiteral("500"));
    Ok();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(StoreRows(), QStringList({"1/1:B1=500.00"}));
}

// -- Selection mode ---------------------------------------------------------------------------------------------------

class SubFormSelection : public SubFormWindow
{
protected:
    void SetUp() override
    {
        SubFormWindow::SetUp();
        // LinkField pairs a query row with a stored row by its Bill, and CopyColumn names the
        // column a newly marked row takes its amount from. ValidateExprn1 = 0 detaches the total
        // of 100.
        Def(QStringLiteral("QueryName = 'Open Bills', LinkField = 'Bill', CopyColumn = 'Due', ValidateExprn1 = 0"));
        // The IView of the test: the sub-form's columns and two open bills with their amounts due.
        EntryHooks::Instance().RunDocumentQuery = [this](TKorvexGrid *grid, const QString &query, int parentRow,
                                                         TICManager *, QLabel *picture, TKorvexQueryDM *module) {
            // Records the arguments as text so a test can check them. dm is compared when the hook
            // runs, which is during OpenSubForm, after Open has set it.
            runs << QStringLiteral("%1|%2|%3|%4").arg(query).arg(parentRow).arg(picture != nullptr).arg(module == dm);
            grid->SetColCount(6);
            // A heading row plus two bills. Amt is left blank, so an amount seen there later was
            // put in by the window.
            grid->SetRowCount(3);
            const QStringList headings{QString(), "Bill", "Amt", "Group", "Due", QString()};
            for (int c = 0; c < 6; ++c)
                grid->SetCells(c, 0, headings.at(c));
            grid->SetCells(BillCol, 1, QStringLiteral("INV-1"));
            grid->SetCells(DueCol, 1, QStringLiteral("70"));
            grid->SetCells(BillCol, 2, QStringLiteral("INV-2"));
            grid->SetCells(DueCol, 2, QStringLiteral("30"));
        };
        // INV-1 already has a stored row and INV-2 has none, which gives the tests one marked and
        // one unmarked row.
        Stored(1, 1, QStringLiteral("INV-1"), QStringLiteral("70"));
    }

    QStringList runs;
};

TEST_F(SubFormSelection, AStoredRowShowsMarkedAndClearingItRemovesIt)
{
    Open(QStringLiteral("Bills"), 1, QStringLiteral("Open Bills"));
    // The query name, parent row 1, a picture label present, and the window's own query module;
    // one entry means the query ran once.
    EXPECT_EQ(runs, QStringList({"Open Bills|1|1|1"}));
    EXPECT_EQ(Grid()->Cells(0, 1), ".");
    // Compared as a number so that the display format of the cell does not matter.
    EXPECT_EQ(Grid()->GetCellValue(AmtCol, 1).toDouble(), 70);
    EXPECT_EQ(Grid()->Cells(5, 1), "[m]");
    EXPECT_EQ(Grid()->Cells(0, 2), "");
    EXPECT_EQ(Grid()->Cells(AmtCol, 2), "");
    Show();
    // Blanking the amount is enough to unselect the row; OK then removes its stored row.
    Grid()->SetCells(AmtCol, 1, QString());
    Ok();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(StoreRows(), QStringList());
}

TEST_F(SubFormSelection, DoubleClickMarksARowWithItsCopyColumnAndOkStoresIt)
{
    Open(QStringLiteral("Bills"), 1, QStringLiteral("Open Bills"));
    Show();
    ASSERT_TRUE(Grid()->SelectCell(BillCol, 2));
    // The view's model does not count the heading row, so grid row 2 is model row 1; the columns
    // are the same in both.
    const QRect cell = View()->visualRect(View()->model()->index(1, BillCol));
    QTest::mouseDClick(View()->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(Grid()->Cells(0, 2), ".");
    EXPECT_EQ(Grid()->Cells(AmtCol, 2), Grid()->Cells(DueCol, 2));
    EXPECT_EQ(Grid()->GetCellValue(AmtCol, 2).toDouble(), 30);
    EXPECT_EQ(Grid()->Cells(5, 2), "[m]");
    // Ctrl+Delete is no selection-mode key.
    QTest::keyClick(View(), Qt::Key_Delete, Qt::ControlModifier);
    // Still the heading and two bills: the key that removes a row in entry mode did nothing here.
    EXPECT_EQ(Grid()->RowCount(), 3);
    Ok();
    EXPECT_FALSE(form->isVisible()) << m_dialogs.texts().join(u'\n').toStdString();
    // INV-1 was stored as "70" and now reads "70.00", so OK rewrote the row that was already
    // marked as well as adding INV-2.
    EXPECT_EQ(StoreRows(), QStringList({"1/1:INV-1=70.00", "2/1:INV-2=30.00"}));
}

TEST_F(SubFormSelection, WithoutARunnerTheGridStaysEmpty)
{
    EntryHooks::Instance().RunDocumentQuery = nullptr;
    Open(QStringLiteral("Bills"), 1, QStringLiteral("Open Bills"));
    // Falls back to the heading and one blank row, with no error raised.
    EXPECT_EQ(Grid()->RowCount(), 2);
    EXPECT_EQ(Grid()->Cells(BillCol, 1), "");
}

// -- Errors and headings ---------------------------------------------------------------------------------------------

struct ErrorCase
{
    // Serves both as the key Arrange acts on and as the name printed for the case, so the two
    // spellings must agree.
    const char *why;
    // An empty query opens in entry mode; a name opens in selection mode, which the link and copy
    // column cases use.
    const char *query;
    const char *message;
};

void PrintTo(const ErrorCase &c, std::ostream *os)
{
    *os << c.why;
}

class SubFormErrors : public SubFormWindow, public ::testing::WithParamInterface<ErrorCase>
{
protected:
    // Breaks one thing in the tables or the store, and must run before the window opens. A reason
    // not listed here changes nothing, and the case then reports "(opened)".
    void Arrange(const QString &why)
    {
        if (why == u"definition table broken")
            docs.Exec(QStringLiteral("drop table REPEXPR"));
        else if (why == u"no validate column")
            Def(QStringLiteral("ValidateColumn1 = ''"));
        else if (why == u"link field unknown")
            Def(QStringLiteral("LinkField = 'Nope'"));
        else if (why == u"copy column unknown")
            Def(QStringLiteral("LinkField = 'Bill', CopyColumn = 'Nope'"));
        else if (why == u"calculated without expression")
            docs.Exec(QStringLiteral("update [PARAMETERS] set ModeofEntry = 'To Be Calculated' where Parameterid = 702"));
        else if (why == u"look-up fails")
            docs.Exec(QStringLiteral("insert into INPUTSQL (InputSqlId, TransId, FieldName, SqlText) values (9, 'SD', "
                                     "'Bill', 'Select Nothing from NOSUCHTABLE')"));
        else if (why == u"stored field unknown") {
            // Puts a field in frame 5 that the definition does not have.
            store.StoreField(QStringLiteral("x"), u'c', QStringLiteral("SDBILLS"), QStringLiteral("1"), QString(), 1, 0, 0,
                             SubFrame, 0, false);
            // Parent row 1 is the one OpenError opens with, so the unknown field is among the rows
            // to be loaded.
            store.SetFieldParentRow(QStringLiteral("x"), 1, 1);
        }
    }
};

TEST_P(SubFormErrors, OpeningStopsWithTheMessage)
{
    const ErrorCase &c = GetParam();
    Arrange(QString::fromLatin1(c.why));
    EXPECT_EQ(OpenError(QString::fromLatin1(c.query)), QString::fromLatin1(c.message)) << c.why;
}

// The messages are compared exactly, including the trailing blank after "not found".
INSTANTIATE_TEST_SUITE_P(
    Cases, SubFormErrors,
    ::testing::Values(ErrorCase{"definition table broken", "", "Error in SQL  - ' select * from REPEXPR '"},
                      ErrorCase{"no validate column", "", "No Value for Validate Column"},
                      ErrorCase{"link field unknown", "Open Bills", "Link Field not Found"},
                      ErrorCase{"copy column unknown", "Open Bills", "Copy Column Field not Found"},
                      ErrorCase{"calculated without expression", "", "No expression is assigned to 'Amt'"},
                      ErrorCase{"look-up fails", "", "Unable to open SQL for PName Select Nothing from NOSUCHTABLE"},
                      ErrorCase{"stored field unknown", "", "Field 'x' not found "}));

TEST_F(SubFormWindow, AnOpenBraceWithoutItsCloseShowsTheHeadingAsItStands)
{
    Def(QStringLiteral("Heading1 = 'Bills of {party', Heading2 = '{Party} and {Party}'"));
    Open();
    // The unclosed brace leaves the heading as it is, with no part replaced and no blanks added.
    EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("STHead1"))->text(), "Bills of {party");
    // The second heading is put in upper case after the values go in. With braces present it does
    // not get the two leading blanks seen for a plain "entry".
    EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("STHead2"))->text(), " ACME  AND  ACME ");
}

TEST_F(SubFormWindow, QuotesInNamesAreBound)
{
    // The doubled quote is SQL escaping, so the stored name is O'Brien. Frame 6 differs from the
    // first definition's frame, which shows which row was picked.
    docs.Exec(QStringLiteral("insert into SUBFORMDEF (SubformDefid, Transid, Name, FrameNo, FrameType, ValidateColumn1, "
                             "InvokeOnChange) values (702, 'SD', 'O''Brien', 6, 's', 'Amt', 't')"));
    Open(QStringLiteral("O'Brien"));
    EXPECT_EQ(form->FrameNo(), 6) << "the row of that name";
    delete form;
    form = nullptr;
    Open(QStringLiteral("bills"));
    // With two definitions present, the lower-case name still leads to frame 5.
    EXPECT_EQ(form->FrameNo(), SubFrame);
}

TEST_F(SubFormWindow, StoreModeReadsTheStoreAndFiresNoEvents)
{
    QStringList bound;
    // Built by hand instead of through Open, because StoreMode and the hook have to be set before
    // OpenSubForm.
    form = new TFrmSubFormMain;
    dm = new TKorvexQueryDM(DocumentTypeFixture::DatabaseName, form);
    form->TransId = DocumentTypeFixture::TransId;
    form->Store = &store;
    form->Evaluator = &eval;
    form->QueryDM = dm;
    form->StoreMode = true;
    form->LookupHook = [&](TQuery *, const QString &field, int row) { bound << QStringLiteral("%1@%2").arg(field).arg(row); };
    form->OpenSubForm(QString(), QStringLiteral("Bills"));
    EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("STHead1"))->text(), "Bills of  Acme ");
    EXPECT_FALSE(Grid()->OnFireEvent);
    ASSERT_TRUE(Grid()->OnBindQuery);
    // Calls the grid's binding callback directly; the field and row have to arrive unchanged at
    // LookupHook.
    Grid()->OnBindQuery(nullptr, QStringLiteral("Bill"), 1);
    EXPECT_EQ(bound, QStringList({"Bill@1"}));
}

TEST_F(SubFormWindow, ScreenModeReadsTheScreenAndFiresTheOpeningEvent)
{
    // Replaces the document's script with a handler for the opening event. The variable it sets is
    // the evidence that the event ran.
    docs.Exec(QStringLiteral("update EXPRSET set EXPRESSION = :e where TRANSID = 'SD' and coalesce(QUERYMASTERID, 0) <> 12345678"),
              {{QStringLiteral("e"), QStringLiteral("{onopensubform bills}\nopened := {yes}")}});
    QWidget window;
    window.resize(800, 600);
    TICManager *manager = BuildDocketScreen(&window);
    // The store says Acme and the screen says Zenith, so the heading reveals which of the two was
    // read.
    manager->SetFieldValue(QStringLiteral("Party"), 1, QStringLiteral("Zenith"));
    form = new TFrmSubFormMain;
    dm = new TKorvexQueryDM(DocumentTypeFixture::DatabaseName, form);
    form->TransId = DocumentTypeFixture::TransId;
    form->Store = &store;
    form->Manager = manager;
    // The screen's own evaluator is used here instead of the fixture's, so the variable set by the
    // script can be read back from it.
    form->Evaluator = &manager->Evaluator();
    form->QueryDM = dm;
    form->OpenSubForm(QString(), QStringLiteral("Bills"));
    EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("STHead1"))->text(), "Bills of  Zenith ") << "not the store's Acme";
    EXPECT_EQ(manager->Evaluator().GetVariable(QStringLiteral("opened")), "yes");
    EXPECT_TRUE(Grid()->OnFireEvent);
    EXPECT_EQ(Grid()->Parser, &manager->Evaluator());
    // The window points to the manager and its evaluator, which belong to this test's local
    // screen. It has to be deleted here, since TearDown runs after those locals are gone.
    delete form;
    form = nullptr;
}

TEST_F(SubFormWindow, RendersTheWindow)
{
    Stored(1, 1, QStringLiteral("A"), QStringLiteral("60"));
    Open();
    Show();
    const QImage image = form->grab().toImage();
    // The image is measured in device pixels and the form in logical ones, hence the factor for
    // high-density screens.
    EXPECT_EQ(image.size(), form->size() * image.devicePixelRatio());
    // A corner pixel and the centre pixel must differ, which rules out an image of one flat
    // colour.
    EXPECT_NE(image.pixelColor(2, 2), image.pixelColor(image.width() / 2, image.height() / 2));
    EXPECT_TRUE(image.save(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("SubFormWindow.png"))));
}

} // namespace
