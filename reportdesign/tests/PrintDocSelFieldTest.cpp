// The field picker of the print-format designer, opened by Options, "Select &Field", as a person uses it: the grid of
// fields and SQL columns, placeholders put into the editor by double clicks, print options chosen and stored, and
// the grid search keys.
#include "reportdesign/tests/PrintDocFrmFixture.h"

#include "entry/UKorvexGrid.h"
#include "query/ui/uGridSearchWindow.h"
#include "reportdesign/UPrintDocSelField.h"

#include <QListWidget>
#include <QMenuBar>
#include <QScreen>
#include <QTableView>

namespace {
// Every row of the grid below its heading, its cells joined.
QStringList GridRows(const TKorvexGrid *grid)
{
    QStringList rows;
    // Takes in column 0 too, though the picker hides it, so each joined row begins with that
    // hidden value.
    for (int r = grid->FixedRows(); r < grid->RowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid->ColCount(); ++c)
            cells << grid->Cells(c, r);
        rows << cells.join(u'|');
    }
    return rows;
}

// The name must match exactly, including case. A missing name marks the test as failed but still
// returns the first data row, so callers go on with a row that can be clicked.
int RowOf(const TKorvexGrid *grid, const QString &name)
{
    for (int r = grid->FixedRows(); r < grid->RowCount(); ++r)
        if (grid->Cells(TPrintDocSelFieldFrm::FieldNameCol, r) == name)
            return r;
    ADD_FAILURE() << "no row " << name.toStdString();
    return grid->FixedRows();
}

QPoint CellCentre(TKorvexGrid *grid, int col, int row)
{
    QTableView *view = grid->InnerGrid();
    // The view is scrolled first, because the rectangle of a row out of sight lies outside the
    // viewport and a click there would miss it. The heading rows are taken off, as the model does
    // not count them.
    view->scrollTo(view->model()->index(row - grid->FixedRows(), col));
    return view->visualRect(view->model()->index(row - grid->FixedRows(), col)).center();
}

void ClickCell(TKorvexGrid *grid, int col, int row)
{
    QTest::mouseClick(grid->InnerGrid()->viewport(), Qt::LeftButton, {}, CellCentre(grid, col, row));
}

void DoubleClickCell(TKorvexGrid *grid, int col, int row)
{
    // The point is worked out once and used for both clicks, so they land on the same spot.
    const QPoint at = CellCentre(grid, col, row);
    QTest::mouseClick(grid->InnerGrid()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->InnerGrid()->viewport(), Qt::LeftButton, {}, at);
}

// A value of the cell's drop-down: its first letters typed, then Enter.
void Choose(TKorvexGrid *grid, int col, int row, const QString &typed)
{
    // Clicking first makes the cell current, so the letters select from its own list. The receiver
    // is then looked up for each key, since the first one may open the cell editor.
    ClickCell(grid, col, row);
    for (QChar c : typed) {
        QWidget *target = grid->CellEditor() ? grid->CellEditor() : static_cast<QWidget *>(grid->InnerGrid());
        QTest::keyClicks(target, QString(c));
    }
    QTest::keyClick(grid->CellEditor() ? grid->CellEditor() : static_cast<QWidget *>(grid->InnerGrid()), Qt::Key_Return);
}

void DoubleClickItem(QListWidget *list, const QString &text)
{
    // Matching is exact, so "S.1" would not also find an "S.10". If the entry is missing, the
    // ASSERT leaves only this helper and nothing is clicked.
    const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    const QPoint at = list->visualItemRect(found.first()).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

QStringList Items(const QListWidget *list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}
} // namespace

// Tests hand RunPicker a step that works on the open picker, then look at the editor's text or at
// the stored columns once it has closed.
class PrintDocSelFieldTest : public PrintDocFrmTest
{
protected:
    // Opens the picker from the Options menu and runs the step in it; a step that leaves it open cancels it.
    void RunPicker(TPrintDocFrm &w, std::function<void(TPrintDocSelFieldFrm *)> step)
    {
        // Registered before the menu click, which opens the modal picker and returns only after it
        // is closed.
        OnModal([step](QWidget *d) {
            auto *picker = qobject_cast<TPrintDocSelFieldFrm *>(d);
            ASSERT_NE(picker, nullptr);
            step(picker);
            // A step that pressed OK or Cancel has already closed the picker, so only one left
            // open is cancelled here.
            if (picker->isVisible())
                QTest::mouseClick(picker->btnCancel, Qt::LeftButton);
        });
        w.mnuOptions->popup(w.mapToGlobal(QPoint(10, 10)));
        // The menu has to be on screen before an entry is clicked, as the click is aimed at the
        // place the entry has in the shown menu.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.mnuOptions));
        QTest::mouseClick(w.mnuOptions, Qt::LeftButton, {}, w.mnuOptions->actionGeometry(w.actSelectField).center());
    }
};

// Checks the full content of the grid first and then what double clicks in different columns put
// into the text.
TEST_F(PrintDocSelFieldTest, TheGridListsTheOwnersFieldsThenTheSqlColumnsAndDoubleClicksInsertPlaceholders)
{
    // "Extra Docket" gets five fields in two frames; its SQL field of two columns takes frame 3.
    fx->Exec(QStringLiteral(
        "insert into [PARAMETERS] (Parameterid, Transid, Name, caption, Type, Width, Decimals, FrameNo, AsGrid, Orders) "
        "values (902, 'XD', 'Code', 'Code', 'C', 8, 0, 1, 'F', 2), (903, 'XD', 'Due', 'Due On', 'D', 10, 0, 1, 'F', 3), "
        "(904, 'XD', 'Price', 'Unit Price', 'N', 10, 2, 2, 'T', 1), "
        "(905, 'XD', 'Remark', 'Remark', 'C', 2, 0, 2, 'T', 2)"));
    TPrintDocFrm &w = Window(QStringLiteral("PrintDoc"));
    PickEntry(QStringLiteral("Extra Docket"));
    Click(w, w.actCreateRtf);
    AddSql(w.Format(), QStringLiteral("select 1 as SKU, 2 as UNITS"), {QStringLiteral("SKU"), QStringLiteral("UNITS")});
    ASSERT_EQ(w.Format().MaxFrameNo, 3);
    w.reEditor->setFocus();
    // Some text is typed first to show that the placeholders go in at the cursor and leave what is
    // there alone.
    QTest::keyClicks(w.reEditor, QStringLiteral("> "));

    RunPicker(w, [&](TPrintDocSelFieldFrm *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Print Format Designer - Select Field"));
        TKorvexGrid *g = d->Grid;
        // One heading, five fields, two SQL columns and the closing empty row make nine.
        EXPECT_EQ(g->RowCount(), 9);
        // The fields show their type as a letter, the SQL columns as the word Character with width
        // 15. An SQL column also has its name as caption and nothing in the hidden first cell.
        EXPECT_EQ(GridRows(g), (QStringList{"1|Ref|Reference|1|False|C|12|0|||", "1|Code|Code|1|False|C|8|0|||",
                                            "1|Due|Due On|1|False|D|10|0|||", "1|Price|Unit Price|2|True|N|10|2|||",
                                            "1|Remark|Remark|2|True|C|2|0|||",
                                            "|SKU|SKU|3|True|Character|15|0|||",
                                            "|UNITS|UNITS|3|True|Character|15|0|||", "||||||||||"}));
        QStringList headings;
        // Column 0 is skipped because it is not shown, as the next check confirms.
        for (int c = 1; c < g->ColCount(); ++c)
            headings << g->Cells(c, 0);
        EXPECT_EQ(headings, (QStringList{"FieldName", "Caption", "DC No", "AsGrid", "DataType", "Width", "Decimal",
                                         "ColumnTotal", "CollateType", "SuppressZero"}));
        EXPECT_TRUE(g->InnerGrid()->isColumnHidden(0) || g->InnerGrid()->columnWidth(0) == 0);
        // There is one entry for each frame, the SQL field's frame 3 included.
        EXPECT_EQ(Items(d->ListBoxSNo), (QStringList{"S.1", "S.2", "S.3"}));

        // A name in a frame is padded to its width; the caption goes in plain; a name as wide as its field is not
        // padded; the closing empty row inserts nothing.
        DoubleClickCell(g, TPrintDocSelFieldFrm::FieldNameCol, RowOf(g, QStringLiteral("Ref")));
        DoubleClickCell(g, TPrintDocSelFieldFrm::CaptionCol, RowOf(g, QStringLiteral("Price")));
        DoubleClickCell(g, TPrintDocSelFieldFrm::DataTypeCol, RowOf(g, QStringLiteral("UNITS")));
        DoubleClickCell(g, TPrintDocSelFieldFrm::FieldNameCol, RowOf(g, QStringLiteral("Remark")));
        DoubleClickCell(g, TPrintDocSelFieldFrm::FieldNameCol, g->RowCount() - 1);
        DoubleClickItem(d->ListBoxSNo, QStringLiteral("S.2"));
        SaveShot(d, QStringLiteral("PrintDocSelField.png"));
    });
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'\n').toStdString();
    // The padding counts the braces. Ref with width 12 gets seven spaces: 3 + 7 + 2 = 12. UNITS
    // with width 15 gets eight: 5 + 8 + 2 = 15. Remark is already longer than its width of 2 and
    // is neither padded nor cut. Double-clicking the type of UNITS gives the same kind of
    // placeholder as its name would.
    EXPECT_EQ(w.reEditor->toPlainText(),
              QStringLiteral("> {Ref       }Unit Price{UNITS        }{Remark}{S.2}"));
}

// The same choices are made twice, first cancelled and then confirmed, and the stored columns are
// read after a save each time.
TEST_F(PrintDocSelFieldTest, OptionsChosenReachTheStoredColumnsOnOkOnly)
{
    TPrintDocFrm &w = Window(QStringLiteral("PrintDoc"));
    NewSalesDocketFormat(w);
    AddSql(w.Format(), QStringLiteral("select 1 as SKU"), {QStringLiteral("SKU")});
    SaveAs(QStringLiteral("Options"));
    // Saved once before any choice, so that the columns have rows in the table to compare with.
    Click(w, w.actSave);
    // Queries the table anew on each call, so it shows what a save wrote and not what the window
    // holds.
    const auto stored = [this] {
        return fx->Rows(QStringLiteral("select COLUMNNAME, COLLATETYPE, COLUMNTOTAL, SUPPRESSZERO from DOCCOLDEF "
                                       "where COLUMNNAME in ('Amount', 'Note', 'SKU') order by COLUMNNAME"));
    };
    const QStringList plain{"Amount|NULL|F|F", "Note|NULL|F|F", "SKU|NULL|F|F"};
    ASSERT_EQ(stored(), plain);

    // Shared by both rounds, so that the button pressed afterwards is the only difference between
    // them.
    const auto choose = [](TPrintDocSelFieldFrm *d) {
        TKorvexGrid *g = d->Grid;
        Choose(g, TPrintDocSelFieldFrm::CollateTypeCol, RowOf(g, QStringLiteral("Amount")), QStringLiteral("S"));
        Choose(g, TPrintDocSelFieldFrm::ColumnTotalCol, RowOf(g, QStringLiteral("Amount")), QStringLiteral("T"));
        Choose(g, TPrintDocSelFieldFrm::CollateTypeCol, RowOf(g, QStringLiteral("Note")), QStringLiteral("G"));
        // Two letters are typed here and one elsewhere; Enter then takes the matching entry, which
        // the checks below read back as "True" and "Sum".
        Choose(g, TPrintDocSelFieldFrm::SuppressZeroCol, RowOf(g, QStringLiteral("SKU")), QStringLiteral("Tr"));
        EXPECT_EQ(g->Cells(TPrintDocSelFieldFrm::CollateTypeCol, RowOf(g, QStringLiteral("Amount"))), QStringLiteral("Sum"));
        EXPECT_EQ(g->Cells(TPrintDocSelFieldFrm::SuppressZeroCol, RowOf(g, QStringLiteral("SKU"))), QStringLiteral("True"));
    };
    RunPicker(w, [&](TPrintDocSelFieldFrm *d) {
        choose(d);
        QTest::mouseClick(d->btnCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(w.Format().FieldCollateType.contains(QStringLiteral("Sum")));
    EXPECT_FALSE(w.Modified());
    // Saving after Cancel shows that no choice stayed behind in the format where a later save
    // would have written it.
    Click(w, w.actSave);
    EXPECT_EQ(stored(), plain);

    RunPicker(w, [&](TPrintDocSelFieldFrm *d) {
        choose(d);
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
    });
    EXPECT_TRUE(w.Modified());
    Click(w, w.actSave);
    // The grid's words are stored in two ways: Sum and Group as they stand, True as T. Columns and
    // options that were not chosen keep their NULL or F.
    EXPECT_EQ(stored(), (QStringList{"Amount|Sum|T|F", "Note|Group|F|F", "SKU|NULL|F|T"}));
    // Shown again, the picker offers what was chosen.
    RunPicker(w, [&](TPrintDocSelFieldFrm *d) {
        EXPECT_EQ(d->Grid->Cells(TPrintDocSelFieldFrm::CollateTypeCol, RowOf(d->Grid, QStringLiteral("Amount"))),
                  QStringLiteral("Sum"));
    });
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'\n').toStdString();
}

TEST_F(PrintDocSelFieldTest, AnIViewColumnInsertsItsNameUnpaddedAndThePickerGoesBelowTheMainWindow)
{
    QWidget main;
    // A main window of known place and size gives the picker something to be placed under.
    main.setGeometry(40, 30, 500, 120);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    TPrintDocFrm &w = Window(QStringLiteral("FormReport"));
    w.MainWindow = &main;
    PickEntry(QStringLiteral("Party"));
    Click(w, w.actCreateRtf);
    RunPicker(w, [&](TPrintDocSelFieldFrm *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Form Report Designer - Select Field"));
        // A report on an IView has no numbered frames at this point, so there are no S entries to
        // offer.
        EXPECT_EQ(d->ListBoxSNo->count(), 0);
        // QRect's bottom() is the last pixel row inside the rectangle: top 30 and height 120 give
        // 149. Adding 1 gives the first row below the window.
        EXPECT_EQ(d->frameGeometry().top(), main.frameGeometry().bottom() + 1);
        const QRect work = main.screen()->availableGeometry();
        // Centred across the working area of the screen, with one pixel allowed because halving a
        // width rounds.
        EXPECT_LE(qAbs(d->frameGeometry().center().x() - work.center().x()), 1);
        DoubleClickCell(d->Grid, TPrintDocSelFieldFrm::FieldNameCol, RowOf(d->Grid, QStringLiteral("PARTYNAME")));
    });
    // Here the name goes in with no spaces after it, unlike a field of a docket's frame.
    EXPECT_EQ(w.reEditor->toPlainText(), QStringLiteral("{PARTYNAME}"));
}

TEST_F(PrintDocSelFieldTest, AWidthThatIsNoNumberInsertsNothingAndTheSearchKeysAnswerAsOnTheEntryGrid)
{
    // The width is changed before the window is opened, so the picker gets the text "wide" where
    // it needs a number to pad the name.
    fx->Exec(QStringLiteral("update [PARAMETERS] set Width = 'wide' where Name = 'Amount'"));
    TPrintDocFrm &w = Window(QStringLiteral("PrintDoc"));
    NewSalesDocketFormat(w);
    RunPicker(w, [&](TPrintDocSelFieldFrm *d) {
        TKorvexGrid *g = d->Grid;
        DoubleClickCell(g, TPrintDocSelFieldFrm::FieldNameCol, RowOf(g, QStringLiteral("Amount")));
        EXPECT_EQ(dialogs.texts(), QStringList{"'wide' is not a valid integer value"});
        // The conversion fails before anything is written, so not even an unpadded placeholder is
        // left in the text.
        EXPECT_TRUE(w.reEditor->toPlainText().isEmpty());

        // Cleared so that the last check sees the answer to F3 alone.
        dialogs.clear();
        ClickCell(g, TPrintDocSelFieldFrm::CaptionCol, RowOf(g, QStringLiteral("DocNo")));
        QTest::keyClick(g->InnerGrid(), Qt::Key_F, Qt::ControlModifier);
        EXPECT_TRUE(d->GridSearch->isVisible());
        // The search window is closed with nothing entered, then the picker is activated and the
        // cell clicked again so that F3 reaches the grid. With no search to continue, the key
        // brings up the hint.
        d->GridSearch->hide();
        d->activateWindow();
        ClickCell(g, TPrintDocSelFieldFrm::CaptionCol, RowOf(g, QStringLiteral("DocNo")));
        QTest::keyClick(g->InnerGrid(), Qt::Key_F3);
        EXPECT_EQ(dialogs.texts(), QStringList{"Use CTRL-F to search & then F3 to continue search."});
    });
}

TEST_F(PrintDocSelFieldTest, InATextModeFormatThePlaceholdersGoIntoThePage)
{
    TPrintDocFrm &w = Window(QStringLiteral("PrintDoc"));
    PickEntry(QStringLiteral("Sales Docket"));
    Click(w, w.findChild<QAction *>(QStringLiteral("actCreateText")));
    // In text mode the page Re is shown, and the insertions below must go there and not into
    // reEditor.
    ASSERT_TRUE(w.Re->isVisible());
    RunPicker(w, [&](TPrintDocSelFieldFrm *d) {
        DoubleClickItem(d->ListBoxSNo, QStringLiteral("S.1"));
        DoubleClickCell(d->Grid, TPrintDocSelFieldFrm::CaptionCol, RowOf(d->Grid, QStringLiteral("Note")));
    });
    // Only the start is compared, because the page may hold more after it. The second insertion
    // follows the first directly, and the caption again comes without braces.
    EXPECT_TRUE(w.Re->toPlainText().startsWith(QStringLiteral("{S.1}Note "))) << w.Re->toPlainText().left(20).toStdString();
    EXPECT_TRUE(w.reEditor->toPlainText().isEmpty());
}
