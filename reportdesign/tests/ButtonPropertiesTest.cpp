// The "Report Button Properties" dialog as the inspector's "...." rows open it: a button's option rows with their
// look-up lists and the IView's headings and footers.
#include "reportdesign/tests/ReportDesignerFixture.h"

#include "designer/ReportButton.h"
#include "entry/tests/RenderCheck.h"
#include "reportdesign/ReportButton.h"
#include "reportdesign/TfrmRepBtnProperties.h"

#include <QLineEdit>

namespace {

// Fixture for the dialog's tests. A test starts the designer with Start or RunItemIView, selects a
// button through NewButton or the report header by a click, then opens the dialog with PressLink.
// The function given to PressLink works on the open dialog and ends it with Save or Cancel; what
// was stored is checked afterwards.
class ButtonPropertiesTest : public ReportDesignerTest
{
protected:
    void SetUp() override
    {
        // The base set-up goes first, as the inserts need m_file and its tables.
        ReportDesignerTest::SetUp();
        // Of the comma-separated tables the first one matters later: choosing this document gives
        // the header the record id column SALESHEADID.
        Exec(m_file, QStringLiteral("INSERT INTO TRANSDEFMASTER (TransDefMasterid, Transid, TransDesc, TableName) "
                                    "VALUES (1, 'sd', 'Sales Doc', 'SALESHEAD,SALESLINE')"));
        Exec(m_file, QStringLiteral("INSERT INTO TRANSDEFMASTER (TransDefMasterid, Transid, TransDesc, TableName) "
                                    "VALUES (2, 'PU', 'Purchase', 'PURCH')"));
        // iview1 has a plain SQL, iview2 two tree SQLs.
        Exec(m_file, QStringLiteral("INSERT INTO QUERYSQL (QuerySQLid, QueryMasterid, QueryName, TreeQuery) "
                                    "VALUES (1, 1, 'q1', NULL)"));
        Exec(m_file, QStringLiteral("INSERT INTO QUERYSQL (QuerySQLid, QueryMasterid, QueryName, TreeQuery) "
                                    "VALUES (2, 2, 'q2', 'T')"));
        // This second tree SQL of the same IView is why the TreeQuery look-up is expected to list
        // iview2 twice.
        Exec(m_file, QStringLiteral("INSERT INTO QUERYSQL (QuerySQLid, QueryMasterid, QueryName, TreeQuery) "
                                    "VALUES (3, 2, 'q3', 'T')"));
    }

    // The button of that caption on the tool bar or in a drop-down, or else one added by the header's "Add Button"
    // and given the caption; it gets the option rows and is selected by a click on it.
    TReportButton *NewButton(const QString &caption, const QList<QStringList> &rows = {})
    {
        TReportButton *button = nullptr;
        // There is no break, so the last of several buttons with the same caption is taken.
        for (TReportButton *b : d->All<TReportButton>(ReportKind::Button))
            if (b->Caption == caption)
                button = b;
        if (!button) {
            // The new button is recognised by comparison: it is the one not in the list taken
            // before the menu choice.
            const QList<TReportButton *> before = d->All<TReportButton>(ReportKind::Button);
            Choose(d->pnlHeader, QPoint(5, 30), d->OptionPop, QStringLiteral("Add Button"));
            for (TReportButton *b : d->All<TReportButton>(ReportKind::Button))
                if (!before.contains(b))
                    button = b;
            if (!button) {
                // ASSERT macros return without a value and cannot be used in a function that
                // returns a pointer, hence ADD_FAILURE and an explicit return.
                ADD_FAILURE() << "no button added";
                return nullptr;
            }
            button->Caption = caption;
        }
        for (const QStringList &row : rows) {
            // The four lists run in parallel, one entry per option row. value() answers an empty
            // string for a missing cell, so a row given as {} becomes an empty option row in all
            // four.
            button->OptionColumns << row.value(0);
            button->OptionColumnValues << row.value(1);
            button->OptionTypes << row.value(2);
            button->OptionValues << row.value(3);
        }
        // A button in a drop-down is reached through its top-level button.
        if (!button->IsTopLevel)
            for (TReportButton *top : d->BarButtons())
                if (d->DropDownButtons(top).contains(button) && !d->ButtonView(top)->SubPanel()->isVisible())
                    Click(d->ButtonView(top));
        Click(d->ButtonView(button));
        EXPECT_EQ(d->Selection, QList<TReportComponent *>{button}) << caption.toStdString();
        return button;
    }
};

// A click on the grid cell of that column and data row.
void ClickCell(TfrmRepBtnProperties *dlg, int col, int row)
{
    // Data rows count from 1, as in Cell and CurrentRow, while the table's model counts from 0:
    // data row 5 is model row 4.
    QTableWidget *grid = dlg->SG;
    // The click position is in viewport coordinates, so the cell has to be scrolled into view
    // first.
    grid->scrollTo(grid->model()->index(row - 1, col));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row - 1, col)).center());
}

QStringList Items(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// The item n places down the editor's list chosen by keys.
void Down(TfrmRepBtnProperties *dlg, int n)
{
    // Key presses move the choice as a user would, one item each, so the dialog's reaction to a
    // change runs at every step.
    for (int i = 0; i < n; ++i)
        QTest::keyClick(dlg->cbo, Qt::Key_Down);
}

// Text typed into the editor that has the focus.
void TypeText(const QString &text)
{
    // The focus widget is looked up at each call, because the editor is moved and refilled from
    // cell to cell.
    QTest::keyClicks(QApplication::focusWidget(), text);
}

QStringList Row(TfrmRepBtnProperties *dlg, int row)
{
    QStringList cells;
    // Cell takes the column first and then the data row.
    for (int c = 0; c < dlg->SG->columnCount(); ++c)
        cells << dlg->Cell(c, row);
    return cells;
}

} // namespace

TEST_F(ButtonPropertiesTest, AnIViewWithoutColumnsOffersOnlyTheEmptyColumnName)
{
    ASSERT_TRUE(Start());
    NewButton(QStringLiteral("Print"));
    PressLink<TfrmRepBtnProperties>(QStringLiteral("DETAILS"), [&](TfrmRepBtnProperties *dlg) {
        EXPECT_EQ(dlg->windowTitle(), "Report Button Properties- Print");
        EXPECT_EQ(dlg->SG->horizontalHeaderItem(3)->text(), "Option Value");
        // The grid has nine rows even for a button without options.
        EXPECT_EQ(dlg->DataRows(), 9);
        EXPECT_EQ(Items(dlg->cbo), QStringList{""});
        SaveAndCheck(dlg, QStringLiteral("ReportButtonProperties.png"));
        Click(dlg->Cancel);
    });
}

TEST_F(ButtonPropertiesTest, OptionRowsAreFilledFromTheTopCheckedAndStoredUpToTheFirstEmptyRow)
{
    ASSERT_TRUE(RunItemIView());
    // Rows 1, 3 and 5 are filled, rows 2 and 4 empty. The gaps drive the test: the editor may not
    // pass the first empty row, and saving stops at one.
    TReportButton *print = NewButton(QStringLiteral("Print"),
                                     {{"CODE", "B", "Query", "iview1"}, {}, {"AMOUNT", "1", "TreeQuery", "iview2"}, {},
                                      {"ITEMID", "9", "Query", "iview1"}});
    PressLink<TfrmRepBtnProperties>(QStringLiteral("DETAILS"), [&](TfrmRepBtnProperties *dlg) {
        EXPECT_EQ(dlg->DataRows(), 9);
        EXPECT_EQ(QApplication::focusWidget(), dlg->cbo);
        // The names are the columns of the IView that was run, after an empty entry for no column.
        EXPECT_EQ(Items(dlg->cbo), (QStringList{"", "ITEMID", "CODE", "AMOUNT"}));
        EXPECT_EQ(dlg->cbo->currentText(), "CODE");

        // Row 5 clicked while row 2 is empty: the editor stays, the current cell is row 2 in the clicked column.
        const QRect place = dlg->cbo->geometry();
        ClickCell(dlg, 2, 5);
        EXPECT_EQ(dlg->CurrentRow, 2);
        EXPECT_EQ(dlg->CurrentCol, 2);
        EXPECT_EQ(dlg->cbo->geometry(), place);
        // Row 5 is loaded and shown although empty rows precede it.
        EXPECT_EQ(Row(dlg, 5), (QStringList{"ITEMID", "9", "Query", "iview1"}));

        // Row 2 gets only an option type and value; the lists never offer the IView itself.
        ClickCell(dlg, 2, 2);
        EXPECT_EQ(Items(dlg->cbo), (QStringList{"", "Query", "TreeQuery", "Entry"}));
        // Two steps from the empty entry pass Query and reach TreeQuery.
        Down(dlg, 2);
        ClickCell(dlg, 3, 2);
        EXPECT_EQ(Items(dlg->cbo), (QStringList{"iview2", "iview2"}));
        Down(dlg, 1);
        EXPECT_EQ(Row(dlg, 2), (QStringList{"", "", "TreeQuery", "iview2"}));
        ClickCell(dlg, 3, 1);
        EXPECT_EQ(Items(dlg->cbo), QStringList{"iview1"});
        EXPECT_EQ(dlg->cbo->currentText(), "iview1");
        // A value with quotes, typed after what the cell holds.
        ClickCell(dlg, 1, 1);
        EXPECT_TRUE(dlg->cbo->isEditable());
        // End puts the cursor behind the existing "B", so the typed text is appended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        TypeText(QStringLiteral(" O'Brien \"x\""));
        EXPECT_EQ(dlg->Cell(1, 1), "B O'Brien \"x\"");

        // Row 4 with a column only, then with a type but no value: the two warnings keep the dialog.
        ClickCell(dlg, 0, 4);
        Down(dlg, 1);
        // Called before the click, since the warning is modal and has to be answered while the
        // click is still being handled.
        ConfirmNext();
        Click(dlg->Save);
        EXPECT_TRUE(dlg->isVisible());
        ClickCell(dlg, 2, 4);
        // Row 4 now holds ITEMID and Query but no value, which moves the check on from the first
        // warning to the second.
        Down(dlg, 1);
        ConfirmNext();
        Click(dlg->Save);
        EXPECT_TRUE(dlg->isVisible());
        // Reading the messages also empties the list, which is why the check after the dialog
        // expects none.
        EXPECT_EQ(Messages(), (QStringList{"Data at row 4 is invalid", "Specify Option Value at row 4."}));
        // Row 4 emptied again: row 5 comes after the first empty row and is not stored.
        QTest::keyClick(dlg->cbo, Qt::Key_Home);
        ClickCell(dlg, 0, 4);
        QTest::keyClick(dlg->cbo, Qt::Key_Home);
        EXPECT_EQ(Row(dlg, 4), (QStringList{"", "", "", ""}));
        Click(dlg->Save);
    });
    EXPECT_EQ(Messages(), QStringList());
    // Rows 1 to 3 are stored. Row 2 has no column but does have a type and a value, so it does not
    // count as empty; row 4 does, and ITEMID in row 5 is dropped.
    EXPECT_EQ(print->OptionColumns, (QStringList{"CODE", "", "AMOUNT"}));
    EXPECT_EQ(print->OptionColumnValues, (QStringList{"B O'Brien \"x\"", "", "1"}));
    EXPECT_EQ(print->OptionTypes, (QStringList{"Query", "TreeQuery", "TreeQuery"}));
    EXPECT_EQ(print->OptionValues, (QStringList{"iview1", "iview2", "iview2"}));
    // Choosing values on a button with this caption sets no load target, unlike the Load
    // Transaction and Next buttons below.
    EXPECT_EQ(print->LoadTransId, "");

    // Twelve option rows: all twelve are shown with an empty row after them, and a save keeps them.
    QList<QStringList> twelve;
    // Twelve exceeds the usual nine rows, so the grid has to grow to 12 + 1 = 13.
    for (int i = 1; i <= 12; ++i)
        twelve << QStringList{"CODE", QString::number(i), "Query", "iview1"};
    TReportButton *many = NewButton(QStringLiteral("Many"), twelve);
    PressLink<TfrmRepBtnProperties>(QStringLiteral("DETAILS"), [&](TfrmRepBtnProperties *dlg) {
        EXPECT_EQ(dlg->DataRows(), 13);
        EXPECT_EQ(Row(dlg, 12), (QStringList{"CODE", "12", "Query", "iview1"}));
        Click(dlg->Save);
    });
    EXPECT_EQ(many->OptionColumnValues.size(), 12);
    EXPECT_EQ(many->OptionColumnValues.last(), "12");
}

TEST_F(ButtonPropertiesTest, LoadTransactionTakesTheChosenDocumentAndCancelPutsTheTargetBack)
{
    ASSERT_TRUE(RunItemIView());
    // Values that differ from what choosing Sales Doc produces, so that a cancel that failed to
    // restore them would show.
    d->Header->TransId = QStringLiteral("PU");
    d->Header->RecordIdColumn = QStringLiteral("PURCHID");
    TReportButton *load = NewButton(QStringLiteral("&Load Transaction"));
    const auto choose = [](TfrmRepBtnProperties *dlg) {
        ClickCell(dlg, 2, 1);
        // A button with this caption is offered Entry as its only type.
        EXPECT_EQ(Items(dlg->cbo), (QStringList{"", "Entry"}));
        Down(dlg, 1);
        ClickCell(dlg, 3, 1);
        EXPECT_EQ(Items(dlg->cbo), (QStringList{"Sales Doc", "Purchase"}));
        // EntryIds runs parallel to the list: the user sees the description, and the id at the
        // same position becomes the target.
        EXPECT_EQ(dlg->EntryIds, (QStringList{"sd", "PU"}));
        // One step reaches the first item, Sales Doc, because this list has no empty entry and
        // starts with nothing chosen.
        Down(dlg, 1);
    };
    PressLink<TfrmRepBtnProperties>(QStringLiteral("DETAILS"), [&](TfrmRepBtnProperties *dlg) {
        choose(dlg);
        // The button takes the target as soon as it is chosen, before any save, so Cancel has to
        // put the old one back.
        EXPECT_EQ(load->LoadTransId, "sd");
        Click(dlg->Cancel);
    });
    EXPECT_EQ(load->LoadTransId, "");
    EXPECT_TRUE(load->OptionTypes.isEmpty());
    EXPECT_EQ(d->Header->TransId, "PU");
    EXPECT_EQ(d->Header->RecordIdColumn, "PURCHID");

    PressLink<TfrmRepBtnProperties>(QStringLiteral("DETAILS"), [&](TfrmRepBtnProperties *dlg) {
        choose(dlg);
        Click(dlg->Save);
    });
    EXPECT_EQ(load->LoadTransId, "sd");
    EXPECT_EQ(load->OptionTypes, QStringList{"Entry"});
    EXPECT_EQ(load->OptionValues, QStringList{"Sales Doc"});
    // The row has no column name, yet one empty entry is stored to keep the lists equally long.
    EXPECT_EQ(load->OptionColumns, QStringList{""});
    // Saving carries the choice to the report header as well. The record id column is the
    // document's first table, SALESHEAD, with ID appended.
    EXPECT_EQ(d->Header->TransId, "sd");
    EXPECT_EQ(d->Header->RecordIdColumn, "SALESHEADID");
    EXPECT_EQ(Messages(), QStringList());
}

TEST_F(ButtonPropertiesTest, NextOffersTheOtherIViewsAndAFailingListKeepsTheDialog)
{
    ASSERT_TRUE(RunItemIView());
    // A previous target, to show that saving replaces it.
    d->Header->NextQueryName = QStringLiteral("old");
    TReportButton *next = NewButton(QStringLiteral("&Next"));
    PressLink<TfrmRepBtnProperties>(QStringLiteral("DETAILS"), [&](TfrmRepBtnProperties *dlg) {
        ClickCell(dlg, 2, 1);
        // This caption leaves out Entry, as the next step can only be another IView.
        EXPECT_EQ(Items(dlg->cbo), (QStringList{"", "Query", "TreeQuery"}));
        Down(dlg, 1);
        ClickCell(dlg, 3, 1);
        EXPECT_EQ(Items(dlg->cbo), QStringList{"iview1"});
        Down(dlg, 1);
        // As with Load Transaction, the target follows the choice at once; it changes again when
        // the type becomes TreeQuery.
        EXPECT_EQ(next->LoadTransId, "iview1");
        ClickCell(dlg, 2, 1);
        Down(dlg, 1);
        ClickCell(dlg, 3, 1);
        EXPECT_EQ(Items(dlg->cbo), (QStringList{"iview2", "iview2"}));
        Down(dlg, 1);
        EXPECT_EQ(next->LoadTransId, "iview2");

        // The list's query fails: its message, and the dialog stays with its rows.
        Exec(m_file, QStringLiteral("ALTER TABLE QUERYSQL RENAME TO QUERYSQL_AWAY"));
        // The editor is on the value cell already. Going to the type cell and back makes the
        // dialog build the value list anew, which runs the failing query.
        ClickCell(dlg, 2, 1);
        ClickCell(dlg, 3, 1);
        const QStringList failed = Messages();
        ASSERT_EQ(failed.size(), 1);
        EXPECT_TRUE(failed.first().contains("QUERYSQL")) << failed.first().toStdString();
        EXPECT_TRUE(dlg->isVisible());
        // The failed look-up must not cost the row its earlier choice.
        EXPECT_EQ(Row(dlg, 1), (QStringList{"", "", "TreeQuery", "iview2"}));
        // The table is back before the save, so the rest of the test runs on an intact database.
        Exec(m_file, QStringLiteral("ALTER TABLE QUERYSQL_AWAY RENAME TO QUERYSQL"));
        Click(dlg->Save);
    });
    EXPECT_EQ(d->Header->NextQueryName, "iview2");
    EXPECT_EQ(next->OptionValues, QStringList{"iview2"});
}

TEST_F(ButtonPropertiesTest, HeadingsShowTheIViewsTextsKeepTheirLengthsAndSaveWritesThemBack)
{
    ASSERT_TRUE(Start());
    TReport *header = d->Header;
    header->SetHeading1(QStringLiteral("Stock"));
    // Exactly 100 characters for the heading and 250 for the footer below, the limits probed
    // further down.
    header->SetHeading2(QString(100, u'h'));
    header->PageFooter2 = QString(250, u'f');
    header->QueryFooter3 = QStringLiteral("end");
    // A click on the report's name selects the header itself, so the dialog shows the IView's
    // texts and no button's options.
    Click(d->ReportName);
    ASSERT_EQ(d->Selection, QList<TReportComponent *>{header});
    PressLink<TfrmRepBtnProperties>(QStringLiteral("HEADINGDETAILS"), [&](TfrmRepBtnProperties *dlg) {
        // Without a button the title has no caption after it.
        EXPECT_EQ(dlg->windowTitle(), "Report Button Properties");
        EXPECT_EQ(dlg->SG->columnCount(), 2);
        EXPECT_EQ(dlg->SG->columnWidth(0), 294);
        EXPECT_EQ(dlg->SG->columnWidth(1), 280);
        // The expected order is three headings, three page footers, three report footers. The last
        // three are the QueryFooter members, so "end" in QueryFooter3 appears in row 9.
        const QStringList labels{"Report Heading1", "Report Heading2", "Report Heading3", "Page Footer1",
                                 "Page Footer2",    "Page Footer3",    "Report Footer1",  "Report Footer2",
                                 "Report Footer3"};
        const QStringList values{"Stock", QString(100, u'h'), "", "", QString(250, u'f'), "", "", "", "end"};
        for (int r = 1; r <= 9; ++r)
            EXPECT_EQ(Row(dlg, r), (QStringList{labels[r - 1], values[r - 1]})) << r;
        EXPECT_EQ(dlg->cbo->currentText(), "Stock");
        SaveAndCheck(dlg, QStringLiteral("ReportHeadings.png"));

        // A full heading and a full footer take no further key but Backspace.
        struct Full { int row; int length; };
        // Row 2 is Heading2 and row 5 PageFooter2. For the heading, "y" is refused at 100,
        // Backspace leaves 99, and "z" is accepted and brings it to 100 again.
        for (const Full f : {Full{2, 100}, Full{5, 250}}) {
            ClickCell(dlg, 1, f.row);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
            TypeText(QStringLiteral("y"));
            EXPECT_EQ(dlg->Cell(1, f.row).size(), f.length) << f.row;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
            EXPECT_EQ(dlg->Cell(1, f.row).size(), f.length - 1) << f.row;
            TypeText(QStringLiteral("z"));
            EXPECT_TRUE(dlg->Cell(1, f.row).endsWith(u'z')) << f.row;
        }
        ClickCell(dlg, 1, 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        TypeText(QStringLiteral(" 'North'"));
        // Row 7 is empty, so the text is typed without moving the cursor first.
        ClickCell(dlg, 1, 7);
        TypeText(QStringLiteral("Total \"all\""));
        Click(dlg->Save);
    });
    EXPECT_EQ(header->Heading1, "Stock 'North'");
    // The label in the designer must show the saved heading too, not only the stored member.
    EXPECT_EQ(d->H1->text(), "Stock 'North'");
    // 99 of the original characters and the "z" typed after Backspace.
    EXPECT_EQ(header->Heading2, QString(99, u'h') + u'z');
    EXPECT_EQ(d->H2->text(), header->Heading2);
    EXPECT_EQ(header->PageFooter2, QString(249, u'f') + u'z');
    EXPECT_EQ(header->QueryFooter1, "Total \"all\"");
    EXPECT_EQ(header->QueryFooter3, "end");

    // Cancel leaves the texts.
    PressLink<TfrmRepBtnProperties>(QStringLiteral("HEADINGDETAILS"), [&](TfrmRepBtnProperties *dlg) {
        // The dialog opens with the editor on row 1, so this changes Heading1 without a click.
        TypeText(QStringLiteral("!"));
        Click(dlg->Cancel);
    });
    EXPECT_EQ(header->Heading1, "Stock 'North'");
}
