// The SQL fields editor of the print-format designer, opened by the window's "Sql" button and used as a person
// does: texts typed and checked, the column grid typed into, fields saved, edited and deleted, the format stored.
#include "reportdesign/tests/PrintDocFrmFixture.h"

#include "entry/UKorvexGrid.h"
#include "reportdesign/uPrintDocSQL.h"
#include "repository/uInputSQL.h"

#include <QPlainTextEdit>
#include <QTableView>
#include <QTextCursor>

namespace {
// Reads column 0 only, and a cell without an item counts as an empty string. An editor with no SQL
// fields still shows one blank row, so it reads as a list holding one empty string and not as an
// empty list.
QStringList ListRows(QTableWidget *list)
{
    QStringList rows;
    for (int r = 0; r < list->rowCount(); ++r)
        rows << (list->item(r, 0) ? list->item(r, 0)->text() : QString());
    return rows;
}

// The grid's rows below its heading: name, data type, width and decimals.
QStringList GridRows(const TKorvexGrid *grid)
{
    QStringList rows;
    // Starting at FixedRows() skips the heading. A row has four cells, so a column with only its
    // name filled in reads "ARTICLE|||".
    for (int r = grid->FixedRows(); r < grid->RowCount(); ++r) {
        QStringList cells;
        for (int c = TfrmPrintDocSQL::FieldNameCol; c < TfrmPrintDocSQL::ColumnCount; ++c)
            cells << grid->Cells(c, r);
        rows << cells.join(u'|');
    }
    return rows;
}

// The row number counts the heading, as Cells() does, but the inner view's model does not, so
// FixedRows() is taken off: with one heading row, row 1 is model row 0. Nothing is scrolled here,
// so the cell must already be in view.
void ClickCell(TKorvexGrid *grid, int col, int row)
{
    QTableView *view = grid->InnerGrid();
    const QRect cell = view->visualRect(view->model()->index(row - grid->FixedRows(), col));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

// Keys typed one by one into the grid, or into its cell editor once one is open.
void TypeInGrid(TKorvexGrid *grid, const QString &text)
{
    for (QChar c : text) {
        // The target is looked up again for each key, because the first key may open the cell
        // editor and the following ones must then go to it. An empty text sends no key at all.
        QWidget *target = grid->CellEditor() ? grid->CellEditor() : static_cast<QWidget *>(grid->InnerGrid());
        QTest::keyClicks(target, QString(c));
    }
}

// What the current cell shows: the open editor's text, else the cell's.
QString Held(const TKorvexGrid *grid)
{
    // The cast gives null both when no editor is open and when the editor is not a line edit; in
    // either case the text comes from the grid's current cell.
    if (const auto *editor = qobject_cast<const QLineEdit *>(grid->CellEditor()))
        return editor->text();
    return grid->Cells(grid->Col(), grid->Row());
}

// Needs an item in column 0 of the row, as the place to click is taken from it. With twice set, a
// plain click comes before the double click, at the same point.
void ClickListRow(QTableWidget *list, int row, bool twice = false)
{
    const QPoint at = list->visualItemRect(list->item(row, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    if (twice)
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}
} // namespace

// Tests call RunEditor with a step that works on the open dialog, and within it WriteSql and
// ChooseType do the typing. What the step changes is then read from the window's Format(), from
// the dialogs recorded by the fixture, or from the database once the format is saved.
class PrintDocSQLTest : public PrintDocFrmTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since the statements below already use fx.
        PrintDocFrmTest::SetUp();
        fx->Exec(QStringLiteral("CREATE TABLE STOCK (ARTICLE Text(30), PIECES Double, DOCNO Text(20), RATE Double)"));
        fx->Exec(QStringLiteral("INSERT INTO STOCK VALUES ('Bolt', 5, 'D1', 2.5), ('Nut', 7, 'D2', 1.25)"));
    }

    // Opens the editor with the "Sql" button and runs the step in it; "&Close" ends it.
    void RunEditor(TPrintDocFrm &w, std::function<void(TfrmPrintDocSQL *)> step)
    {
        // The step is registered before the click that opens the editor, because the editor is
        // modal and the click does not return until it is closed. A failed ASSERT inside the step
        // leaves only the step, so the closing code below still runs and the test is not left
        // waiting.
        OnModal([step](QWidget *d) {
            auto *editor = qobject_cast<TfrmPrintDocSQL *>(d);
            ASSERT_NE(editor, nullptr);
            step(editor);
            // A step may have closed the editor itself, and then there is nothing left to cancel.
            if (editor->isVisible())
                QTest::mouseClick(editor->btnCancel, Qt::LeftButton);
        });
        Click(w, w.actSqlField);
    }

    // "&New SQL", the text typed into the memo, "&View Grid".
    static void WriteSql(TfrmPrintDocSQL *d, const QString &text)
    {
        // A failed ASSERT here returns from WriteSql alone; the calling step carries on, so
        // callers check the view or the grid afterwards.
        QTest::mouseClick(d->btnNewSQL, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), d->MemoSql);
        QTest::keyClicks(d->MemoSql, text);
        // Leaving the text is what checks it. An accepted text brings up the column grid, a
        // refused one shows a message and stays in the memo.
        QTest::mouseClick(d->btnMove, Qt::LeftButton);
    }

    // A data type typed into the DataType cell of the row and taken from its list with Enter.
    static void ChooseType(TKorvexGrid *g, int row, const QString &type)
    {
        // The click makes the cell current, so the letters typed next go to this cell and not to
        // the one used before.
        ClickCell(g, TfrmPrintDocSQL::DataTypeCol, row);
        TypeInGrid(g, type);
        // Enter goes to the cell editor if typing opened one, otherwise to the grid itself.
        QTest::keyClick(g->CellEditor() ? g->CellEditor() : static_cast<QWidget *>(g->InnerGrid()), Qt::Key_Return);
    }

    // The fixed order makes two readings comparable, so a test can show that a refused statement
    // left the table as it was.
    QStringList Stock() { return fx->Rows(QStringLiteral("select * from STOCK order by ARTICLE")); }
};

// Takes two texts through check, grid and OK, then compares the parameters held in memory with
// those stored by a save.
TEST_F(PrintDocSQLTest, ParametersOutsideBracesAreCheckedTypedAndStoredWithTheText)
{
    TPrintDocFrm &w = Window(QStringLiteral("PrintDoc"));
    NewSalesDocketFormat(w);
    // Nothing is no field of the docket, yet no message may come, because it stands inside the
    // braces. Only DocNo is expected among the parameters later on.
    const QString first = QStringLiteral("select ARTICLE, PIECES from STOCK where DOCNO = :DocNo {and PIECES > :Nothing}");
    // The doubled quote must not end the string early, and the two parameters stand with no space
    // between them, so a comma and a bracket have to end their names.
    const QString second = QStringLiteral("select RATE from STOCK where ARTICLE <> 'it''s' and RATE in (:Qty,:DocDate)");
    RunEditor(w, [&](TfrmPrintDocSQL *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Print Format Designer - SQL "));
        EXPECT_EQ(d->sgsqlselect->horizontalHeaderItem(0)->text(), QStringLiteral("Sql Name"));
        EXPECT_EQ(ListRows(d->sgsqlselect), QStringList{QString()});
        // OK is hidden while the list is shown and appears with the column grid, as checked below.
        EXPECT_FALSE(d->btnOk->isVisible());

        // The braced part with its unknown parameter runs as a true condition; DOCNO names an owner's field.
        WriteSql(d, first);
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'\n').toStdString();
        ASSERT_EQ(d->CurrentView(), TfrmPrintDocSQL::View::Grid);
        EXPECT_EQ(GridRows(d->ColumnGrid), (QStringList{"ARTICLE|||", "PIECES|||"}));
        // One button serves both directions, and its caption names the view it would go to next.
        EXPECT_EQ(d->btnMove->text(), QStringLiteral("&View Sql"));
        EXPECT_TRUE(d->btnOk->isVisible());
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        ASSERT_EQ(d->CurrentView(), TfrmPrintDocSQL::View::List);

        WriteSql(d, second);
        // The dialogs are not cleared between the two texts, so this covers both of them.
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'\n').toStdString();
        EXPECT_EQ(GridRows(d->ColumnGrid), QStringList{"RATE|||"});
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        EXPECT_EQ(ListRows(d->sgsqlselect), (QStringList{first, second}));
        SaveShot(d, QStringLiteral("PrintDocSQL-list.png"));
    });
    ASSERT_EQ(w.Format().SqlFields.size(), 2u);
    // In memory each parameter carries one letter in front of its name: DocNo becomes CDocNo, Qty
    // becomes NQty and DocDate becomes DDocDate. The stored PARAMFIELDS checked below hold the
    // bare names.
    EXPECT_EQ(w.Format().SqlFields[0]->ParamFields, QStringList{"CDocNo"});
    EXPECT_EQ(w.Format().SqlFields[1]->ParamFields, (QStringList{"NQty", "DDocDate"}));
    EXPECT_TRUE(w.Modified());

    // The name is given before the save is clicked, and the rows are then found under it with
    // ".rtf" added.
    SaveAs(QStringLiteral("Stock"));
    Click(w, w.actSave);
    EXPECT_EQ(fx->Rows(QStringLiteral("select TRANSID, FIELDNAME, SQLTEXT, PARAMFIELDS from INPUTSQL where FIELDNAME = 'Stock.rtf' order by INPUTSQLID")),
              (QStringList{"SD|Stock.rtf|" + first + "|DocNo", "SD|Stock.rtf|" + second + "|Qty,DocDate"}));
    // None of the three grid rows was filled in. A column left blank is stored as C with width 10,
    // no decimals and no total.
    EXPECT_EQ(fx->Rows(QStringLiteral("select COLUMNNAME, DATATYPE, WIDTH, DECIML, COLUMNTOTAL from DOCCOLDEF "
                                      "where INPUTSQLID <> 0 order by FRAMENO, ROWORDER")),
              (QStringList{"ARTICLE|C|10|0|F", "PIECES|C|10|0|F", "RATE|C|10|0|F"}));
}

// Each refused text must give exactly one message, keep the memo open with the culprit selected,
// and leave the format and the table alone.
TEST_F(PrintDocSQLTest, ARefusedTextShowsItsMessageMarksItsPlaceAndChangesNothing)
{
    const QString noSuchColumn = QStringLiteral("no such column: NOPE");
    const struct
    {
        // The selected text is what the memo must have marked. For an unknown parameter that is
        // its name as typed, without the colon, though the message shows it in capitals: Bogus is
        // marked, :BOGUS is reported. An empty string means no selection. A null message means the
        // wording comes from the database and only has to contain noSuchColumn.
        const char *sql, *message, *selected;
    } cases[] = {
        {"select ARTICLE from STOCK where PIECES > :Bogus", "Invalid Field Name :BOGUS", "Bogus"},
        {"select ARTICLE from STOCK {where PIECES > :Qty", "Please check dynamic part of the SQL.", ""},
        {"delete from STOCK", "Only a single SELECT statement can be tested or run.", "delete from STOCK"},
        {"select ARTICLE from STOCK; delete from STOCK", "Only a single SELECT statement can be tested or run.",
         "select ARTICLE from STOCK; delete from STOCK"},
        {"select NOPE from STOCK", nullptr, "select NOPE from STOCK"},
    };
    TPrintDocFrm &w = Window(QStringLiteral("PrintDoc"));
    NewSalesDocketFormat(w);
    // Read before any text is tried, so that each case can be compared with the untouched table,
    // above all the two that contain a delete.
    const QStringList stock = Stock();
    RunEditor(w, [&](TfrmPrintDocSQL *d) {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.sql);
            // Cleared for each case, or the count of one message below would include those of
            // earlier cases.
            dialogs.clear();
            WriteSql(d, QString::fromLatin1(c.sql));
            ASSERT_EQ(dialogs.texts().size(), 1);
            if (c.message)
                EXPECT_EQ(dialogs.texts().first(), QString::fromLatin1(c.message));
            else
                EXPECT_TRUE(dialogs.texts().first().contains(noSuchColumn)) << dialogs.texts().first().toStdString();
            EXPECT_EQ(d->CurrentView(), TfrmPrintDocSQL::View::Text);
            EXPECT_EQ(QApplication::focusWidget(), d->MemoSql);
            EXPECT_EQ(d->MemoSql->textCursor().selectedText(), QString::fromLatin1(c.selected));
            EXPECT_TRUE(w.Format().SqlFields.empty());
            EXPECT_EQ(Stock(), stock);
            // Going back to the list drops the refused text, so the next case can start again from
            // New SQL.
            QTest::mouseClick(d->btnsqllist, Qt::LeftButton);
        }
        SaveShot(d, QStringLiteral("PrintDocSQL-text.png"));
    });
    // Five refused texts later the window still counts as unchanged, so no save would be asked
    // for.
    EXPECT_FALSE(w.Modified());
}

// The cases all work on the grid's first row, one after another, so each starts from what the
// previous one left there.
TEST_F(PrintDocSQLTest, TheGridLeavesOutTakenColumnsAndPutsARowRightWhenItIsLeft)
{
    TPrintDocFrm &w = Window(QStringLiteral("PrintDoc"));
    NewSalesDocketFormat(w);
    // Put straight into the format before the editor opens, so that RATE is already taken when the
    // new text is checked.
    AddSql(w.Format(), QStringLiteral("select RATE from STOCK"), {QStringLiteral("RATE")});
    // Typed into the first row, then the second row's cell is clicked; what each cell held before leaving, and
    // what the row shows after.
    const struct
    {
        // The two "held" texts are read while the cell is still current and show what typing lets
        // in. The "after" text is read once another row is clicked and shows the corrected row.
        // Width 5000 is held as typed, for example, but becomes 4000 for Character.
        const char *type, *width, *widthHeld, *decimals, *decimalsHeld, *after;
    } rows[] = {
        {"", "12", "12", "", "", "ARTICLE|||"},
        {"Character", "5000", "5000", "3", "0", "ARTICLE|Character|4000|0"},
        {"Character", "123456x", "12345", "", "0", "ARTICLE|Character|4000|0"},
        {"Date/Time", "8", "8", "5", "0", "ARTICLE|Date/Time|10|0"},
        {"Numeric", "40", "40", "130", "130", "ARTICLE|Numeric|38|127"},
        {"Numeric", "7", "7", "12345", "1234", "ARTICLE|Numeric|7|127"},
        {"Numeric", "9", "9", "2", "2", "ARTICLE|Numeric|9|2"},
    };
    RunEditor(w, [&](TfrmPrintDocSQL *d) {
        // Five columns are selected and two reach the grid. The lower-case rate is left out as
        // well, so names are matched with RATE without regard to case.
        WriteSql(d, QStringLiteral("select ARTICLE, PIECES, rate, DocNo, ARTICLE as Item from STOCK"));
        ASSERT_EQ(GridRows(d->ColumnGrid), (QStringList{"ARTICLE|||", "PIECES|||"}));
        TKorvexGrid *g = d->ColumnGrid;
        for (const auto &r : rows) {
            SCOPED_TRACE(std::string(r.type) + " " + r.width + " " + r.decimals);
            // An empty type leaves the cell alone. That case must stay first, since later ones
            // give the row a type: without one, the typed width 12 is wiped when the row is left.
            if (*r.type)
                ChooseType(g, 1, QString::fromLatin1(r.type));
            ClickCell(g, TfrmPrintDocSQL::WidthCol, 1);
            // Typing replaces the old value and does not add to it. In the third case the cell
            // still holds 4000; "123456x" gives 12345, as a sixth digit and a letter are not
            // taken, and leaving the row cuts that to 4000.
            TypeInGrid(g, QString::fromLatin1(r.width));
            EXPECT_EQ(Held(g), QString::fromLatin1(r.widthHeld));
            ClickCell(g, TfrmPrintDocSQL::DecimalCol, 1);
            TypeInGrid(g, QString::fromLatin1(r.decimals));
            // For Character and Date/Time the decimals stay 0 whatever is typed. For Numeric up to
            // four digits are taken, so 12345 is held as 1234 and becomes 127 when the row is
            // left, just as width 40 becomes 38.
            EXPECT_EQ(Held(g), QString::fromLatin1(r.decimalsHeld));
            // Clicking in the second row is what leaves the first and sets off the correction. No
            // type is chosen there, so PIECES stays blank to the end.
            ClickCell(g, TfrmPrintDocSQL::DataTypeCol, 2);
            EXPECT_EQ(GridRows(g).value(0), QString::fromLatin1(r.after));
        }
        // Values out of range are corrected without a message.
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'\n').toStdString();
        SaveShot(d, QStringLiteral("PrintDocSQL-grid.png"));
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
    });
    ASSERT_EQ(w.Format().SqlFields.size(), 2u);
    SaveAs(QStringLiteral("Grid"));
    Click(w, w.actSave);
    // RATE comes first with the values AddSql gave it. ARTICLE has those of the last case, Numeric
    // 9 and 2, stored as N, and the untouched PIECES gets C, 10 and 0.
    EXPECT_EQ(fx->Rows(QStringLiteral("select COLUMNNAME, DATATYPE, WIDTH, DECIML from DOCCOLDEF "
                                      "where INPUTSQLID <> 0 order by FRAMENO, ROWORDER")),
              (QStringList{"RATE|C|15|0", "ARTICLE|N|9|2", "PIECES|C|10|0"}));
}

TEST_F(PrintDocSQLTest, AnSqlFieldKeepsItsFrameForLifeAndANewOneTakesANumberNotInUse)
{
    TPrintDocFrm &w = Window(QStringLiteral("PrintDoc"));
    NewSalesDocketFormat(w);
    // The docket itself reaches frame 4, so the first SQL field must get 5.
    ASSERT_EQ(w.Format().MaxFrameNo, 4);
    // Gives one text per SQL field, its column names and then one frame number for each column:
    // two columns sharing frame 5 read "ARTICLE,RATE=5,5".
    const auto frames = [&w] {
        QStringList all;
        for (const auto &field : w.Format().SqlFields)
            all << field->ColumnNames.join(u',') + u'=' + field->FrameNos.join(u',');
        return all;
    };
    RunEditor(w, [&](TfrmPrintDocSQL *d) {
        WriteSql(d, QStringLiteral("select ARTICLE from STOCK"));
        // ARTICLE gets a type and a width so that the later edit has something to bring back.
        ChooseType(d->ColumnGrid, 1, QStringLiteral("Character"));
        ClickCell(d->ColumnGrid, TfrmPrintDocSQL::WidthCol, 1);
        TypeInGrid(d->ColumnGrid, QStringLiteral("12"));
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        WriteSql(d, QStringLiteral("select PIECES from STOCK"));
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        EXPECT_EQ(frames(), (QStringList{"ARTICLE=5", "PIECES=6"}));

        // Edited, the first shows what its column had and keeps its number, for the added column too.
        ClickListRow(d->sgsqlselect, 0, true);
        ASSERT_EQ(d->CurrentView(), TfrmPrintDocSQL::View::Text);
        EXPECT_EQ(d->MemoSql->toPlainText(), QStringLiteral("select ARTICLE from STOCK"));
        // Select all first, so that the typed text replaces the old one and is not inserted into
        // it.
        QTest::keyClick(d->MemoSql, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(d->MemoSql, QStringLiteral("select ARTICLE, RATE from STOCK"));
        QTest::mouseClick(d->btnMove, Qt::LeftButton);
        // The known column comes back with its settings, while the newly added RATE starts blank.
        EXPECT_EQ(GridRows(d->ColumnGrid), (QStringList{"ARTICLE|Character|12|0", "RATE|||"}));
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        EXPECT_EQ(frames(), (QStringList{"ARTICLE,RATE=5,5", "PIECES=6"}));
        // An edit uses up no number: the highest is still 6, taken by the second field.
        EXPECT_EQ(w.Format().MaxFrameNo, 6);

        // Deleting the first leaves the second its number; the next new one takes the number after it.
        ClickListRow(d->sgsqlselect, 0);
        QTest::mouseClick(d->BtnDeleteSQL, Qt::LeftButton);
        EXPECT_EQ(ListRows(d->sgsqlselect), QStringList{"select PIECES from STOCK"});
        EXPECT_EQ(frames(), QStringList{"PIECES=6"});
        EXPECT_EQ(w.Format().MaxFrameNo, 6);
        // DOCNO needs another name here, because a column called like a field of the docket is
        // left out of the grid.
        WriteSql(d, QStringLiteral("select DOCNO as REF from STOCK"));
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        // Frame 5 is free again but is not handed out; the new field gets one more than the
        // highest number in use, 6 + 1 = 7.
        EXPECT_EQ(frames(), (QStringList{"PIECES=6", "REF=7"}));
    });
    SaveAs(QStringLiteral("Frames"));
    Click(w, w.actSave);
    EXPECT_EQ(fx->Rows(QStringLiteral("select COLUMNNAME, FRAMENO from DOCCOLDEF where INPUTSQLID <> 0 "
                                      "order by FRAMENO, ROWORDER")),
              (QStringList{"PIECES|6", "REF|7"}));
    // The rest works in a newly requested window that opens the stored format, so the numbers have
    // to survive the trip through the database.
    w.close();

    TPrintDocFrm &again = Window(QStringLiteral("PrintDoc"));
    OpenFromList(QStringLiteral("Frames"));
    Click(again, again.actOpen);
    // The highest number is found again on opening, so the next field below gets 8 and cannot
    // clash with a stored one.
    EXPECT_EQ(again.Format().MaxFrameNo, 7);
    RunEditor(again, [&](TfrmPrintDocSQL *d) {
        EXPECT_EQ(ListRows(d->sgsqlselect), (QStringList{"select PIECES from STOCK", "select DOCNO as REF from STOCK"}));
        WriteSql(d, QStringLiteral("select RATE from STOCK"));
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
    });
    ASSERT_EQ(again.Format().SqlFields.size(), 3u);
    EXPECT_EQ(again.Format().SqlFields[2]->FrameNos, QStringList{"8"});
}

TEST_F(PrintDocSQLTest, DeletingTheOnlyFieldLeavesAnEmptyRowAndCloseKeepsWhatWasDone)
{
    TPrintDocFrm &w = Window(QStringLiteral("PrintDoc"));
    NewSalesDocketFormat(w);
    // The field panel is opened first, so that its row count can be taken before any SQL field
    // exists.
    Click(w, w.actFieldPanel);
    const int ownerRows = w.sgdFields->rowCount();
    RunEditor(w, [&](TfrmPrintDocSQL *d) {
        WriteSql(d, QStringLiteral("select ARTICLE from STOCK"));
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        ClickListRow(d->sgsqlselect, 0);
        QTest::mouseClick(d->BtnDeleteSQL, Qt::LeftButton);
        EXPECT_EQ(ListRows(d->sgsqlselect), QStringList{QString()});
        EXPECT_TRUE(w.Format().SqlFields.empty());
        // With its only SQL field gone the format falls back to the docket's own highest frame, 4.
        // That is why the field added at the end gets 5 again.
        EXPECT_EQ(w.Format().MaxFrameNo, 4);
        // The blank row deletes nothing; a blank text is no field.
        ClickListRow(d->sgsqlselect, 0);
        QTest::mouseClick(d->BtnDeleteSQL, Qt::LeftButton);
        QTest::mouseClick(d->btnNewSQL, Qt::LeftButton);
        // A blank text passes the check without a message and shows the grid; OK then adds nothing
        // to the format.
        QTest::mouseClick(d->btnMove, Qt::LeftButton);
        ASSERT_EQ(d->CurrentView(), TfrmPrintDocSQL::View::Grid);
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        EXPECT_EQ(ListRows(d->sgsqlselect), QStringList{QString()});
        EXPECT_TRUE(w.Format().SqlFields.empty());
        // Double-clicking the empty row starts a new text.
        ClickListRow(d->sgsqlselect, 0, true);
        ASSERT_EQ(d->CurrentView(), TfrmPrintDocSQL::View::Text);
        QTest::keyClicks(d->MemoSql, QStringLiteral("select PIECES from STOCK"));
        QTest::mouseClick(d->btnMove, Qt::LeftButton);
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
    });
    // Nothing in the whole sequence asks or warns, the deletion included.
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'\n').toStdString();
    ASSERT_EQ(w.Format().SqlFields.size(), 1u);
    EXPECT_EQ(w.Format().SqlFields[0]->ColumnNames, QStringList{"PIECES"});
    EXPECT_EQ(w.Format().SqlFields[0]->FrameNos, QStringList{"5"});
    // Exactly one row more than at the start shows that the panel dropped the deleted ARTICLE as
    // well as taking in PIECES.
    ASSERT_EQ(w.sgdFields->rowCount(), ownerRows + 1);
    EXPECT_EQ(w.sgdFields->item(ownerRows, 0)->text(), QStringLiteral("PIECES"));
}

TEST_F(PrintDocSQLTest, AFormReportChecksItsParametersAgainstTheIViewColumns)
{
    TPrintDocFrm &w = Window(QStringLiteral("FormReport"));
    PickEntry(QStringLiteral("Party"));
    Click(w, w.actCreateRtf);
    RunEditor(w, [&](TfrmPrintDocSQL *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Form Report Designer - SQL"));
        // PartyName is left out of the grid although the view's column is written in capitals, and
        // :partyname is accepted for the same reason. The parameter is then kept in the column's
        // spelling, as CPARTYNAME.
        WriteSql(d, QStringLiteral("select NAME as PartyName, PARTYID from PARTY where NAME <> :partyname"));
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'\n').toStdString();
        EXPECT_EQ(GridRows(d->ColumnGrid), QStringList{"PARTYID|||"});
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
    });
    ASSERT_EQ(w.Format().SqlFields.size(), 1u);
    EXPECT_EQ(w.Format().SqlFields[0]->ParamFields, QStringList{"CPARTYNAME"});
    // No frame is taken before it in this report, so the first SQL field gets 1, where on the
    // sales docket it gets 5.
    EXPECT_EQ(w.Format().SqlFields[0]->FrameNos, QStringList{"1"});
}

// With two equal texts, a deletion that looked for the text would find the first field, so the
// selected row has to decide.
TEST_F(PrintDocSQLTest, DeleteSqlRemovesTheSelectedFieldOfTwoWithOneText)
{
    TPrintDocFrm &w = Window(QStringLiteral("PrintDoc"));
    NewSalesDocketFormat(w);
    Click(w, w.actFieldPanel);
    RunEditor(w, [&](TfrmPrintDocSQL *d) {
        for (int i = 0; i < 2; ++i) {
            WriteSql(d, QStringLiteral("select ARTICLE from STOCK"));
            QTest::mouseClick(d->btnOk, Qt::LeftButton);
        }
        ASSERT_EQ(w.Format().SqlFields.size(), 2u);
        const QStringList first = w.Format().SqlFields[0]->FrameNos;
        // The frame numbers are the means of telling the two fields apart afterwards, so they must
        // differ before anything is deleted.
        ASSERT_NE(first, w.Format().SqlFields[1]->FrameNos);
        ClickListRow(d->sgsqlselect, 1);
        QTest::mouseClick(d->BtnDeleteSQL, Qt::LeftButton);
        ASSERT_EQ(w.Format().SqlFields.size(), 1u);
        EXPECT_EQ(w.Format().SqlFields[0]->FrameNos, first);
        // Closes the editor within the step; RunEditor then finds it hidden and does not click
        // Cancel again.
        QTest::mouseClick(d->btnCancel, Qt::LeftButton);
    });
}

TEST_F(PrintDocSQLTest, AnAddedSqlFieldIsAChangeThatOpenAsksAbout)
{
    TPrintDocFrm &w = Window(QStringLiteral("PrintDoc"));
    NewSalesDocketFormat(w);
    RunEditor(w, [&](TfrmPrintDocSQL *d) {
        WriteSql(d, QStringLiteral("select ARTICLE from STOCK"));
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        QTest::mouseClick(d->btnCancel, Qt::LeftButton);
    });
    ASSERT_EQ(w.Format().SqlFields.size(), 1u);
    // The rich text itself is unchanged, so the question below can only come from the added SQL
    // field.
    ASSERT_FALSE(w.reEditor->document()->isModified());
    dialogs.clear();
    // The answer has to be ready before the click, because the question is asked while the click
    // is being handled.
    dialogs.answer(mrCancel);
    Click(w, w.actOpen);
    EXPECT_EQ(dialogs.texts(), QStringList{"Save changes to Untitled?"});
    EXPECT_EQ(w.Format().SqlFields.size(), 1u) << "Cancel keeps the work";
    dialogs.clear();
    // The format is still unsaved at this point, so a No is left ready as the next answer.
    dialogs.answer(mrNo);
}
