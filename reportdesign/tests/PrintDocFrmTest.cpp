// The print-format designer window as a person uses it: new formats with their owner, typing and formatting,
// saving through the save dialog, opening again, the field panel, the ruler, the states of the commands and printing.
#include "reportdesign/tests/PrintDocFrmFixture.h"

#include "designer/ui/DesignServices.h"
#include "designer/ui/DesignerEditors.h"
#include "designer/ui/uOpen.h"
#include "platform/RtfCodec.h"
#include "platform/ui/ProgramPrinter.h"
#include "reportdesign/TTextPrintSettings.h"
#include "reportdesign/UPrintDocBarCode.h"
#include "reportdesign/UPrintDocFrm.h"
#include "repository/UStoreProperty.h"
#include "testing/PrintGolden.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QMenuBar>
#include <QRadioButton>
#include <QToolButton>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <functional>

// The designer in form report mode takes an information view as the owner of a new format, where
// print format mode takes a document type. The test follows that owner from the pick list into the
// window title, Format().OwnerId and the field panel, then inserts one field in each of its two
// forms. The expected placeholder is the bare name in braces, with no blanks added.
TEST_F(PrintDocFrmTest, AFormReportStartsWithAnIViewAndNeverPadsItsColumns)
{
    TPrintDocFrm &w = Window(QStringLiteral("FormReport"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Untitled : IView -  Not Selected : Form Report Designer"));
    QString caption;
    // PickEntry would answer the list as well, but it keeps no window title, so the step is
    // written out here. Capturing caption by reference works because the click below returns only
    // after the dialog has closed, while caption is still alive.
    OnModal([&caption](QWidget *dialog) {
        caption = dialog->windowTitle();
        auto *list = qobject_cast<TfrmOpen *>(dialog);
        list->edtFind->selectAll();
        QTest::keyClick(list->edtFind, Qt::Key_Backspace);
        QTest::keyClicks(list->edtFind, QStringLiteral("Party"));
        QTest::mouseClick(list->btnOK, Qt::LeftButton);
    });
    Click(w, w.actCreateRtf);
    EXPECT_EQ(caption, QStringLiteral("Select Information View"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Untitled : IView -  Party List : Form Report Designer"));
    EXPECT_EQ(w.Format().OwnerId, QStringLiteral("501"));

    // The field panel is filled from the owner chosen above, so it is opened after the pick. Its
    // three rows are the columns of the view, with the name in column 0 and the caption in column
    // 1.
    Click(w, w.actFieldPanel);
    ASSERT_TRUE(w.pnlFields->isVisible());
    ASSERT_EQ(w.sgdFields->rowCount(), 3);
    EXPECT_EQ(w.sgdFields->item(1, 0)->text(), QStringLiteral("BALANCE"));
    EXPECT_EQ(w.sgdFields->item(1, 1)->text(), QStringLiteral("Balance"));
    w.reEditor->setFocus();
    QTest::keyClicks(w.reEditor, QStringLiteral("Due: "));
    // The column that is clicked decides what goes into the text. Column 0 gives the placeholder,
    // here {BALANCE}, and column 1 gives the plain caption, here Party Name. Both go in at the
    // caret, so the typed "Due: " stays in front.
    DoubleClick(w.sgdFields, w.sgdFields->item(1, 0));
    DoubleClick(w.sgdFields, w.sgdFields->item(0, 1));
    EXPECT_EQ(w.reEditor->toPlainText(), QStringLiteral("Due: {BALANCE}Party Name"));
}

// A placeholder is as wide as its field, and the two braces count towards that width. For Amount
// with width 20 that makes 6 letters, 12 blanks and 2 braces. The name is never cut: widths 8 and
// 7 both give the 8 characters of {Amount}, which is why the size is checked against qMax(width,
// 8).
TEST_F(PrintDocFrmTest, PlaceholdersArePaddedToTheWidthOfAFieldInAFrame)
{
    const struct
    {
        int width;
        const char *placeholder;
    } cases[] = {{20, "{Amount            }"}, {8, "{Amount}"}, {7, "{Amount}"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        // The width is changed before the window of this case is made, and each case gets its own
        // window, so no field list read under the previous width can be used.
        fx->Exec(QStringLiteral("update [PARAMETERS] set Width = :w where Name = 'Amount'"), {{"w", c.width}});
        TPrintDocFrm &w = Window(QStringLiteral("PrintDoc"));
        NewSalesDocketFormat(w);
        Click(w, w.actFieldPanel);
        QTableWidgetItem *amount = nullptr;
        // findItems searches both columns, and a caption may equal a field name. Taking the item
        // of column 0 makes sure that the double click inserts the placeholder and not the
        // caption.
        for (QTableWidgetItem *item : w.sgdFields->findItems(QStringLiteral("Amount"), Qt::MatchExactly))
            if (item->column() == 0)
                amount = item;
        ASSERT_NE(amount, nullptr);
        DoubleClick(w.sgdFields, amount);
        EXPECT_EQ(w.reEditor->toPlainText(), QString::fromLatin1(c.placeholder));
        EXPECT_EQ(w.FieldPlaceholder(QStringLiteral("Amount")).size(), qMax(c.width, 8));
        w.reEditor->document()->setModified(false);
        dialogs.answer(mrNo);   // "Do you like to save the file Untitled"
        w.close();
    }
}

// This is the whole life of one format: typed, refused by a cancelled dialog, saved under a name,
// saved again in place and read back in a second window. The steps build on each other, so a
// change in the typed text also changes the status column, the stored RTF and the runs that are
// expected further down.
TEST_F(PrintDocFrmTest, ATypedFormatIsSavedThroughTheDialogAndComesBackWithItsFormats)
{
    TPrintDocFrm &w = Window(QStringLiteral("PrintDoc"));
    NewSalesDocketFormat(w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Untitled : TStruct -  SD : Print Format Designer"));
    QTest::keyClicks(w.reEditor, QStringLiteral("Dear "));
    // Bold is switched with nothing selected, so it applies to what is typed next. The second
    // click ends it before Return, which keeps the second paragraph plain.
    ClickFormat(w, w.actBold);
    QTest::keyClicks(w.reEditor, QStringLiteral("Customer"));
    ClickFormat(w, w.actBold);
    QTest::keyClick(w.reEditor, Qt::Key_Return);
    ClickFormat(w, w.actCenter);
    QTest::keyClicks(w.reEditor, QStringLiteral("Thank you {DocNo}"));
    EXPECT_EQ(w.pnlStatus1->text(), QStringLiteral("Line:   2   Col:  18"));
    // The left-indent marker dragged 40 pixels to the right.
    const int from = w.Ruler->MarkerX(PrintDocRuler::LeftMarker) + 4;
    // The press has to land on the left-indent marker: 4 pixels in from its left edge and at three
    // quarters of the ruler's height. A press elsewhere would not start this drag.
    const int y = w.Ruler->height() * 3 / 4;
    QTest::mousePress(w.Ruler, Qt::LeftButton, {}, QPoint(from, y));
    QTest::mouseMove(w.Ruler, QPoint(from + 40, y));
    QTest::mouseRelease(w.Ruler, Qt::LeftButton, {}, QPoint(from + 40, y));
    // Only the paragraph with the caret is looked at, which is the second one. Its margin is in
    // document pixels and therefore equals the distance of the drag.
    EXPECT_EQ(w.reEditor->textCursor().blockFormat().leftMargin(), 40);
    ASSERT_TRUE(w.Modified());

    // A cancelled save dialog leaves the format unsaved and changed.
    OnModal([](QWidget *d) { QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton); });
    // The step for the dialog is armed before the click, because the click does not return while
    // the modal save dialog is open. The same order holds wherever OnModal, PickEntry, SaveAs or
    // OpenFromList is used.
    Click(w, w.actSave);
    EXPECT_TRUE(w.Modified());
    // An id of 0 marks a format that has no row yet. It has to stay 0 after the cancel, so that
    // the next Save asks for a name again.
    EXPECT_EQ(w.Format().DocTableId, 0);
    EXPECT_EQ(fx->Rows(QStringLiteral("select count(*) from DOCTABLE")), QStringList{"0"});

    SaveAs(QStringLiteral("Letter"));
    Click(w, w.actSave);
    EXPECT_FALSE(w.Modified());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Letter.rtf : TStruct -  SD : Print Format Designer"));
    // Rows gives one string for each row, with the columns joined by "|". The name was typed as
    // Letter and is stored with the extension .rtf added.
    EXPECT_EQ(fx->Rows(QStringLiteral("select DOCNAME, DOCTYPE from DOCTABLE")), QStringList{"Letter.rtf|SD"});

    // Save on a saved format writes at once.
    QTest::keyClicks(w.reEditor, QStringLiteral("!"));
    // No answer is armed for a save dialog here. If Save asked for a name again, the dialog would
    // stay open and hold up the test.
    Click(w, w.actSave);
    EXPECT_EQ(fx->Rows(QStringLiteral("select count(*) from DOCTABLE")), QStringList{"1"});
    // RTF uses braces for its groups, so the braces of the placeholder are stored with a backslash
    // before them. The text looked for starts behind the first backslash, and the added "!" shows
    // that the second save rewrote the row.
    EXPECT_TRUE(fx->Rows(QStringLiteral("select PRINTDOCFORMAT from DOCTABLE")).value(0).contains(QStringLiteral("{DocNo\\}!")));
    w.close();
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'\n').toStdString();

    // A fresh window shares no document with the first one, so what it shows can only come from
    // the stored row.
    TPrintDocFrm &again = Window(QStringLiteral("PrintDoc"));
    OpenFromList(QStringLiteral("Letter"));
    Click(again, again.actOpen);
    EXPECT_EQ(again.windowTitle(), QStringLiteral("Letter.rtf : TStruct -  SD : Print Format Designer"));
    QTextDocument *doc = again.reEditor->document();
    EXPECT_EQ(doc->toPlainText(), QStringLiteral("Dear Customer\nThank you {DocNo}!"));
    const QTextBlock first = doc->firstBlock();
    // Each run of equal character format becomes one entry, marked with "*" when it is bold. The
    // list therefore checks the text, the weight and the exact place where the format changes.
    QStringList runs;
    for (auto it = first.begin(); !it.atEnd(); ++it)
        runs << it.fragment().text() + (it.fragment().charFormat().fontWeight() >= QFont::Bold ? "*" : "");
    EXPECT_EQ(runs, (QStringList{"Dear ", "Customer*"}));
    const QTextBlockFormat second = first.next().blockFormat();
    // The alignment is a set of flags, so the centre flag is tested by itself and not by equality.
    EXPECT_TRUE(second.alignment() & Qt::AlignHCenter);
    EXPECT_EQ(second.leftMargin(), 40);
    EXPECT_FALSE(again.Modified());
}

// A colour that came from the database must survive being shown, edited elsewhere and saved. It is
// checked twice, in the editor and in the RTF that the window writes back.
TEST_F(PrintDocFrmTest, AStoredRedWordStaysRedThroughTheWindow)
{
    auto f = NewFormat(QStringLiteral("PrintDoc"), QStringLiteral("SD"), QStringLiteral("Sales Docket"));
    f->FormatName = QStringLiteral("Red.rtf");
    // The colour table begins with an empty entry, which has index 0, so \cf1 selects the red that
    // follows it. The inner group ends both colour and bold before " text".
    f->LayoutText = QStringLiteral("{\\rtf1{\\colortbl ;\\red255\\green0\\blue0;}\\pard plain {\\cf1\\b red} text}");
    Save(*f);
    TPrintDocFrm &w = Window(QStringLiteral("PrintDoc"));
    OpenFromList(QStringLiteral("Red"));
    Click(w, w.actOpen);
    QTextCursor c(w.reEditor->document());
    // A cursor reports the format of the character before it. "plain " takes positions 0 to 5, so
    // position 7 reports the "r" of "red", while position 6 would still report the blank.
    c.setPosition(7);
    EXPECT_EQ(c.charFormat().foreground().color(), QColor(Qt::red));
    // The full stop is typed at the end, outside the red word, so that the document changes and
    // Save has something to write while the run under test is left alone.
    w.reEditor->moveCursor(QTextCursor::End);
    QTest::keyClicks(w.reEditor, QStringLiteral("."));
    Click(w, w.actSave);
    QTextDocument stored;
    // The stored text is read into a separate document. The checks that follow then speak of what
    // was written and not of what the editor still holds.
    RtfCodec::Read(fx->Rows(QStringLiteral("select PRINTDOCFORMAT from DOCTABLE")).value(0), stored);
    EXPECT_EQ(stored.toPlainText(), QStringLiteral("plain red text."));
    QTextCursor s(&stored);
    s.setPosition(7);
    EXPECT_EQ(s.charFormat().foreground().color(), QColor(Qt::red));
    EXPECT_EQ(s.charFormat().fontWeight(), QFont::Bold);
}

// The enabled commands are compared as one list, before and after a format is created. Then the
// two questions about unsaved text are answered with Cancel, which must leave everything as it
// was, and finally with No, which closes and frees the window.
TEST_F(PrintDocFrmTest, CommandsFollowWhetherAFormatIsOpen)
{
    TPrintDocFrm &w = Window(QStringLiteral("PrintDoc"));
    // The names come out in the order of the two lists in this function, actions first and other
    // widgets after them. The expected lists below have to keep that order, and an action without
    // an object name would show up as an empty string.
    const auto enabled = [&w] {
        QStringList on;
        for (QAction *a : {w.mnuNewText, w.mnuNewRtf, w.actCreateRtf, w.actOpen, w.actSave, w.actSaveAs, w.actPrint,
                           w.actExit, w.actDelete, w.actSqlField, w.actBarCode, w.actPrinterSettings, w.actFieldPanel,
                           w.actTableStart, w.actBold, w.actBullets})
            if (a->isEnabled())
                on << a->objectName();
        for (QWidget *c : QList<QWidget *>{w.reEditor, w.cmbFontName, w.ChkBoxAutoGrow, w.EdtOptionName})
            if (c->isEnabled())
                on << c->objectName();
        return on;
    };
    EXPECT_EQ(enabled(), (QStringList{"mnuNewText", "mnuNewRtf", "actCreateRtf", "actOpen", "actExit", "actDelete"}));
    NewSalesDocketFormat(w);
    // actSaveAs is among the actions asked and is missing from this list: a new format that was
    // never stored offers Save but not Save As.
    EXPECT_EQ(enabled(), (QStringList{"mnuNewText", "mnuNewRtf", "actCreateRtf", "actOpen", "actSave", "actPrint",
                                      "actExit", "actSqlField", "actBarCode", "actPrinterSettings", "actFieldPanel",
                                      "actTableStart", "actBold", "actBullets", "reEditor", "cmbFontName",
                                      "ChkBoxAutoGrow", "EdtOptionName"}));

    QTest::keyClicks(w.reEditor, QStringLiteral("draft"));
    // Cancel in the question abandons New: no pick list comes and the text stays.
    dialogs.answer(mrCancel);
    // No answer for a pick list is armed, since the Cancel queued for the question has to stop the
    // command before the list appears.
    Click(w, w.actCreateRtf);
    EXPECT_EQ(dialogs.texts(), QStringList{"Save changes to Untitled?"});
    EXPECT_EQ(w.reEditor->toPlainText(), QStringLiteral("draft"));

    dialogs.clear();
    // The answer is queued before close(), because the question is asked and answered inside that
    // call. New and close word their questions differently, so both texts are checked.
    dialogs.answer(mrCancel);
    w.close();
    EXPECT_EQ(dialogs.texts(), QStringList{"Do you like to save the file Untitled"});
    EXPECT_TRUE(w.isVisible());
    dialogs.answer(mrNo);
    w.close();
    // A deferred delete is normally carried out when control returns to the event loop, and a test
    // body does not return there. Sending these events by hand frees the window now, which clears
    // the QPointer that the fixture holds.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(windows.front());   // closed and freed
}

// The save is made to fail in the database, behind the save dialog. Afterwards the window, its
// text, its changed state and the id 0 must all be as before, and the table must hold nothing but
// the row that was put there on purpose.
TEST_F(PrintDocFrmTest, AFailedSaveKeepsTheWindowAndTheFormat)
{
    TPrintDocFrm &w = Window(QStringLiteral("PrintDoc"));
    NewSalesDocketFormat(w);
    QTest::keyClicks(w.reEditor, QStringLiteral("kept"));
    fx->Exec(QStringLiteral("insert into DOCTABLE (DOCTABLEID, DOCNAME, AUTOGROW) values (1, 'Blocker', 'F')"));
    // With this index a value of AUTOGROW can occur once. The row above has taken 'F', which is
    // also what a new format writes, so the insert of the format is refused.
    fx->Exec(QStringLiteral("create unique index one_grow on DOCTABLE (AUTOGROW)"));
    SaveAs(QStringLiteral("Failing"));
    Click(w, w.actSave);
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts().front().startsWith(QStringLiteral("Error While Saving... "))) << dialogs.texts().front().toStdString();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.Modified());
    EXPECT_EQ(w.Format().DocTableId, 0);
    EXPECT_EQ(w.reEditor->toPlainText(), QStringLiteral("kept"));
    EXPECT_EQ(fx->Rows(QStringLiteral("select DOCNAME from DOCTABLE")), QStringList{"Blocker"});

    // Closing with Yes saves again; that fails too, and the window stays with the work.
    dialogs.clear();
    // The format still has no row, so Yes leads to the save dialog once more and needs its own
    // armed answer. The question before it is answered from the queue of dialogs.
    SaveAs(QStringLiteral("Failing"));
    dialogs.answer(mrYes);
    EXPECT_FALSE(w.close());
    const QStringList shown = dialogs.texts();
    ASSERT_EQ(shown.size(), 2) << shown.join(u'\n').toStdString();
    // The failed save has left its mark in one place: the question now names Failing.rtf, the name
    // given in the first attempt, and no longer Untitled.
    EXPECT_EQ(shown[0], QStringLiteral("Do you like to save the file Failing.rtf"));
    EXPECT_TRUE(shown[1].startsWith(QStringLiteral("Error While Saving... "))) << shown[1].toStdString();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.reEditor->toPlainText(), QStringLiteral("kept"));
    w.reEditor->document()->setModified(false);
    dialogs.answer(mrNo);
}

// The static functions of the ruler are checked without a window. A marker lies 4/3 pixel further
// for each unit of indent. The first-line marker starts at x = 2, and the left marker adds its
// indent to that of the first line. The right marker is counted back from width - 14. For {18, 9,
// 12} this gives 2 + 24 = 26, 2 + 36 = 38 and 586 - 16 = 570.
TEST_F(PrintDocFrmTest, TheRulerPlacesItsMarkersAndTurnsDragsIntoIndents)
{
    constexpr int width = 600;
    const struct
    {
        RulerIndents indents;
        int first, left, right;
    } placed[] = {{{0, 0, 0}, 2, 2, 586}, {{18, 0, 0}, 26, 26, 586}, {{18, 9, 12}, 26, 38, 570}, {{36, -18, 3}, 50, 26, 582}};
    for (const auto &c : placed) {
        EXPECT_EQ(PrintDocRuler::FirstMarkerX(c.indents), c.first);
        EXPECT_EQ(PrintDocRuler::LeftMarkerX(c.indents), c.left);
        EXPECT_EQ(PrintDocRuler::RightMarkerX(c.indents, width), c.right);
        // Releasing a marker where it stands gives the indents back.
        const int d = PrintDocRuler::MarkerWidth / 2;
        // These three calls are the inverse of the three above. Without this agreement a mere
        // click on a marker would shift the paragraph.
        EXPECT_EQ(PrintDocRuler::Released(PrintDocRuler::FirstMarker, c.first, d, c.indents, width), c.indents);
        EXPECT_EQ(PrintDocRuler::Released(PrintDocRuler::LeftMarker, c.left, d, c.indents, width), c.indents);
        EXPECT_EQ(PrintDocRuler::Released(PrintDocRuler::RightMarker, c.right, d, c.indents, width), c.indents);
    }
    const struct
    {
        PrintDocRuler::Marker marker;
        int x;
        RulerIndents after;
    } dragged[] = {{PrintDocRuler::FirstMarker, 50, {36, 0, 0}},
                   {PrintDocRuler::LeftMarker, 74, {18, 36, 0}},
                   {PrintDocRuler::RightMarker, 500, {18, 18, 65}}};
    // Each drag starts from {18, 18, 0}. First line to 50: (50 - 2) * 3/4 = 36, and the left
    // indent drops to 0 because it is relative and the left edge stays at 36. Left to 74: 54 in
    // all, less 18, leaves 36. Right to 500: 86 * 3/4 = 64.5, which is rounded to 65.
    for (const auto &c : dragged)
        EXPECT_EQ(PrintDocRuler::Released(c.marker, c.x, 4, RulerIndents{18, 18, 0}, width), c.after) << c.x;
}

namespace {

// "&Print" with its print dialog accepted, the program's printer writing PDF files; the text of the printout.
QString PrintedText(TPrintDocFrm &w)
{
    // The folder is deleted together with this object. The text of the PDF is therefore read
    // before the function returns.
    QTemporaryDir pdfs;
    SetProgramPrinterPdfFolder(pdfs.path());
    OnModal([](QWidget *d) {
        EXPECT_NE(qobject_cast<QPrintDialog *>(d), nullptr);
        qobject_cast<QDialog *>(d)->accept();
    });
    // The button is looked up and clicked directly, since Click is a protected member of the
    // fixture and out of reach for a free function. The call comes back once the print dialog has
    // been accepted and the job is done.
    QTest::mouseClick(w.tlbMain->widgetForAction(w.actPrint), Qt::LeftButton);
    // The folder is a setting of the whole program. It is taken back here so that later printing
    // does not aim at a folder that is about to vanish.
    SetProgramPrinterPdfFolder(QString());
    return PrintGolden::PdfText(QDir(pdfs.path()).filePath(QStringLiteral("job1.pdf")));
}

} // namespace

// Printing is checked by the words in the PDF, and drawing by a picture of the window. The picture
// is only tested for its size and for not being a single flat colour, so it does not depend on
// fonts or style.
TEST_F(PrintDocFrmTest, PrintingWritesTheTypedWordsAndTheWindowRenders)
{
    TPrintDocFrm &w = Window(QStringLiteral("PrintDoc"));
    NewSalesDocketFormat(w);
    QTest::keyClicks(w.reEditor, QStringLiteral("Printed words"));
    EXPECT_TRUE(PrintedText(w).contains(QStringLiteral("Printed words")));

    const QImage shot = w.grab().toImage();
    // A grabbed picture is measured in device pixels. On a scaled screen it is larger than the
    // window by the device pixel ratio.
    EXPECT_EQ(shot.size(), w.size() * w.devicePixelRatio());
    // The first point lies near the top left corner of the window and the second in the middle of
    // the editor. Equal colours would mean that the editor was not painted.
    EXPECT_NE(shot.pixel(5, 5), shot.pixel(w.reEditor->geometry().center()));
    EXPECT_TRUE(shot.save(QDir::current().filePath(QStringLiteral("PrintDocFrm.png"))));
    w.reEditor->document()->setModified(false);
    dialogs.answer(mrNo);
}

TEST_F(PrintDocFrmTest, TheWindowGoesBelowTheMainWindow)
{
    // The first rectangle is the main window and the second the screen area. Left edge and width
    // are taken from the main window, and the top is its lower edge, here 0 + 120. The height is
    // that of the screen less that of the main window, 800 - 120 = 680.
    EXPECT_EQ(TPrintDocFrm::PlaceBelow(QRect(0, 0, 1024, 120), QRect(0, 0, 1280, 800)), QRect(0, 120, 1024, 680));
    EXPECT_EQ(TPrintDocFrm::PlaceBelow(QRect(40, 30, 800, 200), QRect(0, 0, 1280, 1000)), QRect(40, 230, 800, 800));
}

// One window opens two formats in turn. The panel must be emptied and built anew for the second,
// both for the fields of the type and for the SQL columns that belong to the format itself.
TEST_F(PrintDocFrmTest, ASecondOpenedFormatShowsOnlyItsOwnFields)
{
    for (const char *owner : {"SD", "XD"}) {
        auto f = NewFormat(QStringLiteral("PrintDoc"), QString::fromLatin1(owner),
                           QString::fromLatin1(owner[0] == 'S' ? "Sales Docket" : "Extra Docket"));
        f->FormatName = QString::fromLatin1(owner) + QStringLiteral(".rtf");
        // The SQL columns are given by name, and it is these names that the panel lists, not the
        // column A of the statement. Each owner gets a name of its own, so a row left over from
        // the other format would be seen.
        AddSql(*f, QStringLiteral("select 1 as A"), {QString::fromLatin1(owner) + QStringLiteral("COL")});
        Save(*f);
    }
    TPrintDocFrm &w = Window(QStringLiteral("PrintDoc"));
    const auto panel = [&w] {
        QStringList rows;
        for (int r = 0; r < w.sgdFields->rowCount(); ++r)
            rows << w.sgdFields->item(r, 0)->text() + u'|' + w.sgdFields->item(r, 1)->text();
        return rows;
    };
    OpenFromList(QStringLiteral("SD"));
    Click(w, w.actOpen);
    // The SQL column comes behind the fields of the type, as the last of ten rows. It has no
    // caption, so its name stands in both columns.
    EXPECT_EQ(panel().size(), 10);
    EXPECT_EQ(panel().last(), QStringLiteral("SDCOL|SDCOL"));
    OpenFromList(QStringLiteral("XD"));
    Click(w, w.actOpen);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("XD.rtf : TStruct -  XD : Print Format Designer"));
    EXPECT_EQ(panel(), (QStringList{"Ref|Reference", "XDCOL|XDCOL"}));
}

// Opening can fail after the user has chosen an entry. The test keeps copies of both tables from
// before, so that it can show that the refused format neither replaces the open one nor changes
// anything stored.
TEST_F(PrintDocFrmTest, AFormatWhoseTypeWasRemovedDoesNotOpenAndTheOpenOneStays)
{
    for (const char *owner : {"SD", "XD"}) {
        auto f = NewFormat(QStringLiteral("PrintDoc"), QString::fromLatin1(owner),
                           QString::fromLatin1(owner[0] == 'S' ? "Sales Docket" : "Extra Docket"));
        f->FormatName = QString::fromLatin1(owner) + QStringLiteral(".rtf");
        f->LayoutText = QStringLiteral("{\\rtf1 ") + QString::fromLatin1(owner) + QStringLiteral(" text}");
        AddSql(*f, QStringLiteral("select 1 as A"), {QString::fromLatin1(owner) + QStringLiteral("COL")});
        Save(*f);
    }
    // The type of XD is removed by the definition writer.
    {
        // owner is declared before store and is therefore destroyed after it, which keeps the
        // pointer in store.Owner valid for the whole life of store. The block ends both before the
        // window is opened.
        QObject owner;
        TStoreProperty store;
        store.DatabaseName = Db;
        store.Owner = &owner;
        store.DeleteDocument(QStringLiteral("XD"));
    }
    const QString stored = QStringLiteral("select DOCNAME, DOCTYPE, PRINTDOCFORMAT from DOCTABLE order by DOCNAME");
    const QStringList before = fx->Rows(stored);
    const QString sqls = QStringLiteral("select FIELDNAME, SQLTEXT from INPUTSQL order by INPUTSQLID");
    const QStringList sqlsBefore = fx->Rows(sqls);
    TPrintDocFrm &w = Window(QStringLiteral("PrintDoc"));
    OpenFromList(QStringLiteral("SD"));
    Click(w, w.actOpen);
    ASSERT_EQ(w.windowTitle(), QStringLiteral("SD.rtf : TStruct -  SD : Print Format Designer"));
    const qint64 id = w.Format().DocTableId;
    const QString text = w.reEditor->toPlainText();

    OpenFromList(QStringLiteral("XD"));
    Click(w, w.actOpen);
    EXPECT_EQ(dialogs.texts(), QStringList{"The format XD.rtf can not be opened: its owner is not found."});
    dialogs.clear();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("SD.rtf : TStruct -  SD : Print Format Designer"));
    EXPECT_EQ(w.Format().DocTableId, id);
    EXPECT_EQ(w.Format().FormatName, "SD.rtf");
    // One SQL field is the field of SD. Two would mean that those of XD had been loaded on top
    // before the refusal.
    EXPECT_EQ(w.Format().SqlFields.size(), 1u);
    EXPECT_EQ(w.reEditor->toPlainText(), text);

    // Saved again, the open format writes its own row; the other stays as it was.
    QTest::keyClicks(w.reEditor, QStringLiteral("!"));
    Click(w, w.actSave);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'\n').toStdString();
    const QStringList after = fx->Rows(stored);
    ASSERT_EQ(after.size(), 2);
    // The rows are sorted by name, so index 0 is SD and index 1 is XD. If the window had kept the
    // id of the refused format, this save would have changed the second row.
    EXPECT_TRUE(after[0].startsWith("SD.rtf|SD|")) << after[0].toStdString();
    EXPECT_EQ(after[1], before[1]);
    EXPECT_EQ(fx->Rows(sqls), sqlsBefore);
}

// A name typed into the font box takes effect on Return. An unknown name must not change the
// selected text, and a known one must be found whatever its case and applied in its proper
// spelling.
TEST_F(PrintDocFrmTest, AFontNameTheBoxCannotReadLeavesTheSelection)
{
    TPrintDocFrm &w = Window(QStringLiteral("PrintDoc"));
    NewSalesDocketFormat(w);
    QTest::keyClicks(w.reEditor, QStringLiteral("word"));
    // The selection belongs to the document and stays when the focus moves to the font box. That
    // is why both names typed below act on the same word.
    w.reEditor->selectAll();
    const QString before = w.reEditor->currentCharFormat().fontFamilies().toStringList().value(0);
    const auto typeFont = [&w](const QString &name) {
        QLineEdit *edit = w.cmbFontName->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, name);
        QTest::keyClick(edit, Qt::Key_Return);
    };
    typeFont(QStringLiteral("No Such Font 42"));
    QTextCursor c(w.reEditor->document());
    c.setPosition(2);
    EXPECT_EQ(c.charFormat().fontFamilies().toStringList().value(0), before);
    // This half needs the DejaVu Serif font on the machine that runs the test. The name is typed
    // in small letters, and the text must carry the spelling of the installed font.
    typeFont(QStringLiteral("dejavu serif"));
    c.setPosition(2);
    EXPECT_EQ(c.charFormat().fontFamilies().toStringList().value(0), QStringLiteral("DejaVu Serif"));
    w.reEditor->document()->setModified(false);
    dialogs.answer(mrNo);
}

// ---------------------------------------------------------------------------------------------------------------
// Text mode

namespace {
// The page the text editor shows, as printer bytes.
TextPage ShownPage(TPrintDocFrm &w)
{
    // The document is turned back into lines of bytes and attributes, so the tests can compare
    // characters of the printer's code page. A horizontal box piece, for example, comes out as
    // 0xC4.
    return TextPage::FromDocument(*w.Re->document(), TextPage::Mapping::Glyphs);
}
// Pages hold control bytes and box pieces that do not print well. Comparing them as hex keeps a
// failure message readable.
std::string Hex(const QByteArray &bytes) { return bytes.toHex(' ').toStdString(); }
// The count runs over the whole page. It complements a check of single cells by showing that no
// further pieces were drawn elsewhere. Values above 0x7F have to be passed as char(...), since the
// lines hold plain char.
int CountOf(const TextPage &page, char byte)
{
    int n = 0;
    for (const auto &line : page.Lines)
        n += int(line.bytes.count(byte));
    return n;
}
} // namespace

// Text mode shows Re in place of reEditor, and its document is a fixed grid: a new page has 73
// lines of 255 blanks, each ended by the byte 0xFF. Typing replaces blanks while Insert is off, so
// columns keep their place. The tests move by arrow keys from the top left corner and count lines
// and columns from zero.
class TextModeTest : public PrintDocFrmTest
{
protected:
    // A new text-mode format of "Sales Docket" through the tool button and the pick list.
    void NewTextFormat(TPrintDocFrm &w)
    {
        PickEntry(QStringLiteral("Sales Docket"));
        Click(w, w.findChild<QAction *>(QStringLiteral("actCreateText")));
        ASSERT_TRUE(w.Re->isVisible());
        // The tests send their keys straight after this, so the window itself must have put the
        // focus into the page. Nothing here sets it.
        ASSERT_EQ(w.focusWidget(), w.Re);
    }
    // The modifier is held for every key of the list. Arrows with Shift therefore build a
    // selection, one character for each key.
    static void Keys(QWidget *to, std::initializer_list<Qt::Key> keys, Qt::KeyboardModifiers mods = {})
    {
        for (Qt::Key k : keys)
            QTest::keyClick(to, k, mods);
    }
};

// A page that looks full of blanks must count as empty when it is stored. The 73 lines of filling
// exist in the editor, and the row in the table gets an empty format.
TEST_F(TextModeTest, ANewTextFormatIsABlankPageThatPrintsNothing)
{
    TPrintDocFrm &w = Window(QStringLiteral("PrintDoc"));
    NewTextFormat(w);
    EXPECT_FALSE(w.reEditor->isVisible());
    EXPECT_FALSE(w.Ruler->isVisible());
    EXPECT_TRUE(w.actDrawVLine->isEnabled());
    EXPECT_EQ(w.Re->textCursor().position(), 0);
    const TextPage page = ShownPage(w);
    ASSERT_EQ(page.Lines.size(), 73u);
    for (const auto &line : page.Lines)
        ASSERT_EQ(line.bytes, QByteArray(255, ' ') + char(0xFF));
    EXPECT_EQ(w.pnlStatus3->text(), QStringLiteral("LineMode: OFF   Insert: OFF"));

    SaveAs(QStringLiteral("Blank"));
    Click(w, w.actSave);
    // coalesce turns a null into an empty text, so the check accepts both ways of storing nothing.
    // The name gets the extension .rtf in text mode too.
    EXPECT_EQ(fx->Rows(QStringLiteral("select DOCNAME, coalesce(PRINTDOCFORMAT, '') from DOCTABLE")),
              QStringList{"Blank.rtf|"});
    // Closing a text format always asks.
    dialogs.answer(mrNo);
    w.close();
    EXPECT_EQ(dialogs.texts(), QStringList{"Do you want to save the document?"});
}

// The question before New or Open depends on whether the page was edited. The test covers the
// three states: a fresh page, a page with typing on it, and a page that has been saved since.
TEST_F(TextModeTest, NewOrOpenOverAnEditedPageAsksFirst)
{
    TPrintDocFrm &w = Window(QStringLiteral("PrintDoc"));
    NewTextFormat(w);
    // The fresh page is not an edit: New goes on without a question.
    dialogs.answer(mrCancel);
    PickEntry(QStringLiteral("Sales Docket"));
    Click(w, w.findChild<QAction *>(QStringLiteral("actCreateText")));
    EXPECT_TRUE(dialogs.texts().isEmpty());

    QTest::keyClicks(w.Re, QStringLiteral("draft"));
    for (const char *command : {"actCreateRtf", "actOpen"}) {
        dialogs.clear();
        dialogs.answer(mrCancel);
        // A pick list or open dialog coming without the question is the fault: it is closed and reported.
        QTimer unasked;
        // This step keeps the test from hanging. A dialog that opens without the question would
        // block inside the click below, but its event loop still runs timers, so this one can
        // close it. No event loop of the test itself is needed.
        QObject::connect(&unasked, &QTimer::timeout, [command] {
            if (QWidget *m = QApplication::activeModalWidget()) {
                ADD_FAILURE() << command << " went on over the edited page without asking";
                if (auto *d = qobject_cast<QDialog *>(m))
                    d->reject();
                else
                    m->close();
            }
        });
        unasked.start(10);
        Click(w, w.findChild<QAction *>(QString::fromLatin1(command)));
        unasked.stop();
        EXPECT_EQ(dialogs.texts(), QStringList{"Save changes to Untitled?"}) << command;
        // Cancel must leave the page alone, and the second command relies on this, because it
        // needs the same edited page to be asked about.
        EXPECT_TRUE(w.Re->toPlainText().startsWith(QStringLiteral("draft"))) << command;
    }

    // Once saved, the page is no longer an edit.
    dialogs.clear();
    SaveAs(QStringLiteral("Draft"));
    Click(w, w.actSave);
    dialogs.clear();
    PickEntry(QStringLiteral("Sales Docket"));
    Click(w, w.findChild<QAction *>(QStringLiteral("actCreateText")));
    EXPECT_TRUE(dialogs.texts().isEmpty());
    dialogs.answer(mrNo);
    w.close();
}

TEST_F(TextModeTest, LineModeDrawsBoxPiecesWithTheArrowKeys)
{
    const struct
    {
        Qt::Key toggle;
        const char *status;
        QByteArray corner;   // ─, ─, ┐ and │ under the ┐
    } cases[] = {
        {Qt::Key_S, "LineMode: ON   SingleLine   Insert: OFF", "\xC4\xC4\xBF\xB3"},
        {Qt::Key_B, "LineMode: ON   DoubleLine   Insert: OFF", "\xCD\xCD\xBB\xBA"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        TPrintDocFrm &w = Window(QStringLiteral("PrintDoc"));
        NewTextFormat(w);
        Keys(w.Re, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Right});
        QTest::keyClick(w.Re, c.toggle, Qt::AltModifier);
        EXPECT_EQ(w.pnlStatus3->text(), QString::fromLatin1(c.status));
        EXPECT_EQ(w.pnlSL->isVisible(), c.toggle == Qt::Key_S);
        EXPECT_EQ(w.pnlDL->isVisible(), c.toggle == Qt::Key_B);
        Keys(w.Re, {Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Down});
        const TextPage page = ShownPage(w);
        EXPECT_EQ(Hex(page.Lines[2].bytes.mid(0, 5)), Hex((" " + c.corner.left(3) + " ")));
        EXPECT_EQ(Hex(page.Lines[3].bytes.mid(0, 5)), Hex(("   " + c.corner.mid(3) + " ")));
        EXPECT_EQ(page.Lines[4].bytes.mid(0, 5), "     ");
        EXPECT_EQ(w.Re->textCursor().blockNumber(), 4);
        EXPECT_EQ(w.Re->textCursor().positionInBlock(), 3);
        // The toggle again ends line mode: arrows only move.
        QTest::keyClick(w.Re, c.toggle, Qt::AltModifier);
        QTest::keyClick(w.Re, Qt::Key_Insert);
        EXPECT_EQ(w.pnlStatus3->text(), QStringLiteral("LineMode: OFF   Insert: ON"));
        Keys(w.Re, {Qt::Key_Right, Qt::Key_Down});
        // Each drawn piece would replace a blank, so an unchanged number of blanks proves that the
        // arrows drew nothing.
        EXPECT_EQ(CountOf(ShownPage(w), ' '), CountOf(page, ' '));
        dialogs.answer(mrNo);
        w.close();
    }
}

// Alt+V and Alt+H draw a whole line at once from the caret, in the length and style kept in the
// window. The vertical line is drawn with the values of a new window, and the horizontal one after
// both length and style were changed in the settings dialog.
TEST_F(TextModeTest, LinesOfTheSettingsLengthAndTheBoxButtons)
{
    TPrintDocFrm &w = Window(QStringLiteral("PrintDoc"));
    NewTextFormat(w);
    Keys(w.Re, {Qt::Key_Down, Qt::Key_Right, Qt::Key_Right});
    QTest::keyClick(w.Re, Qt::Key_V, Qt::AltModifier);
    TextPage page = ShownPage(w);
    for (int l = 1; l <= 11; ++l)
        EXPECT_EQ(uchar(page.Lines[size_t(l)].bytes[2]), 0xB3) << l;
    EXPECT_EQ(CountOf(page, char(0xB3)), 11);

    // Text Mode Settings from the Options menu: horizontal lines of 5, double lines.
    OnModal([](QWidget *d) {
        auto *settings = qobject_cast<TTextPrintSettings *>(d);
        ASSERT_NE(settings, nullptr);
        QTest::mouseClick(settings->rbDoubleLine, Qt::LeftButton);
        settings->edtHLineWidth->selectAll();
        QTest::keyClicks(settings->edtHLineWidth, QStringLiteral("5"));
        QTest::mouseClick(settings->btnOK, Qt::LeftButton);
    });
    // The menu is opened and used with the mouse, as a person would. The armed step keeps waiting
    // in the meantime, because an open menu is a popup and not a modal window, and it acts when
    // the settings dialog appears.
    QTest::mouseClick(w.menuBar(), Qt::LeftButton, {}, w.menuBar()->actionGeometry(w.mnuOptions->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.mnuOptions));
    QTest::mouseClick(w.mnuOptions, Qt::LeftButton, {}, w.mnuOptions->actionGeometry(w.actTextSettings).center());
    EXPECT_EQ(w.HLineWidth, 5);
    EXPECT_FALSE(w.SingleLine);
    EXPECT_TRUE(w.pnlDL->isVisible());
    EXPECT_FALSE(w.pnlSL->isVisible());

    // The menu and the dialog have had the focus. Without this call the following keys might not
    // reach the page.
    w.Re->setFocus();
    // Under the vertical line, whose foot holds the caret.
    Keys(w.Re, {Qt::Key_Down, Qt::Key_Down});
    QTest::keyClick(w.Re, Qt::Key_H, Qt::AltModifier);
    page = ShownPage(w);
    EXPECT_EQ(Hex(page.Lines[13].bytes.left(9)), Hex(QByteArray("  \xCD\xCD\xCD\xCD\xCD  ")));
    EXPECT_EQ(CountOf(page, char(0xCD)), 5);

    // A box button writes its character over the one at the caret.
    const int at = w.Re->textCursor().position();
    QToolButton *corner = w.pnlDL->findChild<QToolButton *>(QStringLiteral("pnlDL6"));
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->text(), QString(QChar(0x2554)));
    QTest::mouseClick(corner, Qt::LeftButton);
    // After the horizontal line the caret stands behind its last piece, in column 7. The button
    // writes the code page byte 0xC9 there for the corner it shows, and the caret moves on by one.
    EXPECT_EQ(uchar(ShownPage(w).Lines[13].bytes[7]), 0xC9);
    EXPECT_EQ(w.Re->textCursor().position(), at + 1);
    dialogs.answer(mrNo);
    w.close();
}

// Return splits a line of the grid and adds one to the page, so 73 lines become 74. The first part
// is filled up with blanks at once. The second part stays short until the next key.
TEST_F(TextModeTest, EnterKeepsTheLineWidthAndCtrlASelectsNothing)
{
    TPrintDocFrm &w = Window(QStringLiteral("PrintDoc"));
    NewTextFormat(w);
    QTest::keyClicks(w.Re, QStringLiteral("abcdef"));
    Keys(w.Re, {Qt::Key_Left, Qt::Key_Left, Qt::Key_Left, Qt::Key_Return});
    TextPage page = ShownPage(w);
    ASSERT_EQ(page.Lines.size(), 74u);
    EXPECT_EQ(page.Lines[0].bytes, "abc" + QByteArray(254, ' '));
    // The split takes "abc" away from this line of 256 characters and leaves 253, with the end
    // mark 0xFF three places too early.
    EXPECT_EQ(page.Lines[1].bytes, "def" + QByteArray(249, ' ') + char(0xFF));
    // The next key pads the short line before it acts.
    QTest::keyClicks(w.Re, QStringLiteral("x"));
    page = ShownPage(w);
    // The three missing blanks are added behind the end mark, which brings the line back to 256
    // characters. The typed "x" replaces the "d", as Insert is off.
    EXPECT_EQ(page.Lines[1].bytes, "xef" + QByteArray(249, ' ') + char(0xFF) + "   ");

    // Selecting the whole page would let the next key wipe out the grid on which all positions
    // depend.
    QTest::keyClick(w.Re, Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(w.Re->textCursor().hasSelection());
    dialogs.answer(mrNo);
    w.close();
}

// The page is built from text, three kinds of attribute and a drawn box, and then followed through
// the save into the table and back into a new window. The key sequences are exact: the golden file
// holds the result of just these moves.
TEST_F(TextModeTest, AColouredPageIsStoredAsItsPrinterFileAndComesBackWithABlankPage)
{
    TPrintDocFrm &w = Window(QStringLiteral("PrintDoc"));
    NewTextFormat(w);
    QTest::keyClicks(w.Re, QStringLiteral("SALES DOCKET"));
    // Colouring without a selection does nothing.
    QTest::mouseClick(w.ColourSquares[TextPage::Bold], Qt::LeftButton);
    Keys(w.Re, {Qt::Key_Home, Qt::Key_Down});
    QTest::keyClicks(w.Re, QStringLiteral("No. {DocNo}"));
    Keys(w.Re, {Qt::Key_Home, Qt::Key_Up});
    Keys(w.Re, {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right}, Qt::ShiftModifier);
    // Attributes can be set by the coloured square or by the label beside it. The test uses both,
    // so each way is covered once with a selection.
    QTest::mouseClick(w.ColourSquares[TextPage::Enhanced], Qt::LeftButton);
    Keys(w.Re, {Qt::Key_Right});
    Keys(w.Re, {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right},
         Qt::ShiftModifier);
    QTest::mouseClick(w.ColourLabels[TextPage::Bold], Qt::LeftButton);
    Keys(w.Re, {Qt::Key_Down, Qt::Key_Home});
    Keys(w.Re, {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right}, Qt::ShiftModifier);
    QTest::mouseClick(w.ColourSquares[TextPage::Condensed], Qt::LeftButton);
    Keys(w.Re, {Qt::Key_Down, Qt::Key_Home});
    QTest::keyClick(w.Re, Qt::Key_S, Qt::AltModifier);
    Keys(w.Re, {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Down, Qt::Key_Left, Qt::Key_Left,
                Qt::Key_Left, Qt::Key_Up, Qt::Key_Up});
    const TextPage shown = ShownPage(w);
    QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/print-png"));
    EXPECT_TRUE(w.pnlTxt->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/print-png/textmode.png")));

    SaveAs(QStringLiteral("Docket"));
    Click(w, w.actSave);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'\n').toStdString();
    const QStringList stored = fx->Rows(QStringLiteral("select PRINTDOCFORMAT from DOCTABLE"));
    ASSERT_EQ(stored.size(), 1);
    // The stored text holds one character for each printer byte, so Latin-1 gives back the bytes
    // unchanged. Any change in how a page is written needs a new golden file.
    EXPECT_TRUE(PrintGolden::BytesMatch(stored.front().toLatin1(),
                                        PrintGolden::GoldenPath(KORVEX_TEST_SOURCE_DIR, "text/docket-window.prn")));
    // The editor shows the page as before the save.
    EXPECT_EQ(ShownPage(w).Lines.size(), shown.Lines.size());
    dialogs.answer(mrNo);
    w.close();

    TPrintDocFrm &again = Window(QStringLiteral("PrintDoc"));
    OpenFromList(QStringLiteral("Docket"));
    Click(again, again.actOpen);
    ASSERT_TRUE(again.Re->isVisible());
    EXPECT_EQ(again.Re->textCursor().position(), 0);
    const TextPage back = ShownPage(again);
    // The stored lines (those down to the last written one), then one blank page.
    ASSERT_EQ(back.Lines.size(), 5u + 73u);
    for (size_t l = 0; l < 5; ++l) {
        EXPECT_EQ(Hex(back.Lines[l].bytes), Hex(shown.Lines[l].bytes)) << l;
        EXPECT_EQ(back.Lines[l].attributes, shown.Lines[l].attributes) << l;
    }
    for (size_t l = 5; l < back.Lines.size(); ++l)
        ASSERT_EQ(back.Lines[l].bytes, QByteArray(255, ' ') + char(0xFF)) << l;
    dialogs.answer(mrNo);
    again.close();
}

// The character is refused when the page is turned into printer bytes, and nothing may reach the
// table by then. The page keeps the character, so the user can see and replace it.
TEST_F(TextModeTest, ACharacterThePrinterCannotPrintStopsTheSave)
{
    TPrintDocFrm &w = Window(QStringLiteral("PrintDoc"));
    NewTextFormat(w);
    QTest::keyClicks(w.Re, QStringLiteral("Price "));
    // A key of a keyboard that types the euro sign, which the code page has not.
    QTest::sendKeyEvent(QTest::Click, w.Re, Qt::Key_unknown, QString(QChar(0x20AC)), Qt::NoModifier);
    SaveAs(QStringLiteral("Euro"));
    Click(w, w.actSave);
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts().front().startsWith(QStringLiteral("Error While Saving... "))) << dialogs.texts().front().toStdString();
    EXPECT_EQ(fx->Rows(QStringLiteral("select count(*) from DOCTABLE")), QStringList{"0"});
    EXPECT_TRUE(w.Re->document()->firstBlock().text().startsWith(QString::fromUtf16(u"Price \u20AC ")));
    dialogs.clear();
    dialogs.answer(mrNo);
    w.close();
}

// Three aids of the text window are tested here: the colour menu of the page, the legend that this
// menu can hide, and the strip above the page that sets a vertical guide. All positions are
// measured from the left edge of the editor.
TEST_F(TextModeTest, ThePopUpColoursAndHidesTheLegendAndTheStripPlacesTheGuide)
{
    TPrintDocFrm &w = Window(QStringLiteral("PrintDoc"));
    NewTextFormat(w);
    QTest::keyClicks(w.Re, QStringLiteral("Total"));
    Keys(w.Re, {Qt::Key_Left, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left}, Qt::ShiftModifier);
    // The event goes straight to the viewport, with both the local and the global position, as a
    // right click would send it. The menu is already open when sendEvent returns, so it can be
    // looked up and clicked in the next lines.
    const auto popUp = [&w](QAction *item) {
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(30, 10), w.Re->viewport()->mapToGlobal(QPoint(30, 10)));
        QApplication::sendEvent(w.Re->viewport(), &click);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_EQ(menu, w.mnuColours);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    };
    popUp(w.ColourItems[TextPage::BoldCondensed]);
    // In a menu text a single "&" marks the shortcut letter. It has to be doubled to be shown, so
    // the user reads "B & C".
    EXPECT_EQ(w.ColourItems[TextPage::BoldCondensed]->text(), QStringLiteral("B && C"));
    // The file holds the one written line and no filling blanks. The same six bytes stand before
    // and after the attribute, so the printer starts from and returns to a known state whatever
    // was set before.
    EXPECT_EQ(Hex(ShownPage(w).PrinterFile()), Hex(QByteArray("\x1B\x46\x1B\x48\x14\x12\x1B\x47\x1B\x45\x0FTotal\x1B\x46\x1B\x48\x14\x12\r\n")));

    ASSERT_TRUE(w.pnlCC->isVisible());
    EXPECT_EQ(w.pnlR->width(), 101);
    popUp(w.mnuViewColours);
    EXPECT_FALSE(w.pnlCC->isVisible());
    // The panel at the right shrinks from 101 to 10 pixels when the legend is hidden. The gained
    // width goes to the page.
    EXPECT_EQ(w.pnlR->width(), 10);

    // A click on the strip over the editor shows the guide there, as high as the editor.
    const auto overStrip = [&w](int x) { return w.pnlMark->mapFromGlobal(w.Re->mapToGlobal(QPoint(x, 0))).x(); };
    const int x = overStrip(120);
    QTest::mouseClick(w.pnlMark, Qt::LeftButton, {}, QPoint(x, 4));
    ASSERT_TRUE(w.pnlGuide->isVisible());
    // The guide is placed in the coordinates of the editor, while the mark on the strip is placed
    // in those of the strip. This is why the first expects 120 and the second is compared with x.
    EXPECT_EQ(w.pnlGuide->geometry(), QRect(120, 0, 1, w.Re->height()));
    EXPECT_EQ(w.pnlTick->x(), x - 1);
    w.resize(900, 700);
    // The new size reaches the child widgets through events. They have to be handled before the
    // height of the guide is read.
    QApplication::processEvents();
    EXPECT_EQ(w.pnlGuide->height(), w.Re->height());
    // Over the left margin nothing moves.
    QTest::mouseClick(w.pnlMark, Qt::LeftButton, {}, QPoint(overStrip(0) - 3, 4));
    EXPECT_EQ(w.pnlGuide->x(), 120);
    dialogs.answer(mrNo);
    w.close();
}

namespace {
// A double click on an entry of the list, after the click that makes it current.
void DoubleClick(QListWidget *list, const QString &text)
{
    // The entry must be unique, because the click goes to the position of the first match.
    const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    const QPoint at = list->visualItemRect(found.first()).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

QStringList Entries(QListWidget *list)
{
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->item(i)->text();
    return entries;
}
} // namespace

// The dialog works on its own copy of the template, path and extension, and OK writes them to the
// format once the path names an existing folder. The test tries an empty path, a missing folder, a
// good one and Cancel, and looks at the format each time.
TEST_F(PrintDocFrmTest, TheBarCodeDialogWritesItsTemplateAndFolderOnlyWhenTheFolderExists)
{
    QTemporaryDir folder;
    const QString missing = folder.path() + QStringLiteral("/none");
    TPrintDocFrm &w = Window(QStringLiteral("PrintDoc"));
    NewSalesDocketFormat(w);
    // The SQL fields are added to the open format in memory, before the dialog is opened. The
    // dialog must list them behind the fields of the document type.
    AddSql(w.Format(), QStringLiteral("select ITEM, QTY from SDDETAIL"), {QStringLiteral("ITEM"), QStringLiteral("QTY")});
    const QStringList expectedEntries = w.Format().FieldNames + QStringList{"ITEM", "QTY"};

    // The long step may use the locals of the test by reference, since the click that opens the
    // dialog does not return before the step is over.
    OnModal([&](QWidget *d) {
        auto *bc = qobject_cast<TPrintDocBarCodefrm *>(d);
        ASSERT_NE(bc, nullptr);
        EXPECT_EQ(bc->windowTitle(), QStringLiteral("Print Format Designer - Bar Code Specifications"));
        EXPECT_EQ(QApplication::focusWidget(), bc->Edit1);
        EXPECT_EQ(Entries(bc->ListBoxFieldName), expectedEntries);

        DoubleClick(bc->ListBoxFieldName, QStringLiteral("DocNo"));
        EXPECT_EQ(QApplication::focusWidget(), bc->MemoBarCode);
        QTest::mouseClick(bc->btnTableStart, Qt::LeftButton);
        DoubleClick(bc->ListBoxFieldName, QStringLiteral("ITEM"));
        QTest::mouseClick(bc->btnTableEnd, Qt::LeftButton);
        // Typed in the middle: "Table &Start" goes in at the caret, with its own line end.
        QTest::keyClick(bc->MemoBarCode, Qt::Key_Up);
        QTest::keyClick(bc->MemoBarCode, Qt::Key_Up);
        QTest::keyClick(bc->MemoBarCode, Qt::Key_End);
        // The caret was on the empty line behind {TableEnd}. Two steps up and End take it behind
        // {ITEM}, so the quote lands there and not at the end of the template.
        QTest::keyClicks(bc->MemoBarCode, QStringLiteral("'"));
        EXPECT_EQ(QApplication::focusWidget(), bc->MemoBarCode);
        EXPECT_EQ(bc->MemoBarCode->toPlainText(), QStringLiteral("{DocNo}\n{TableStart}\n{ITEM}'\n{TableEnd}\n"));

        // At most three characters in the extension; Backspace still works on a full box.
        bc->Edit2->setFocus();
        QTest::keyClicks(bc->Edit2, QStringLiteral("prnx"));
        EXPECT_EQ(bc->Edit2->text(), QStringLiteral("prn"));
        QTest::keyClick(bc->Edit2, Qt::Key_Backspace);
        QTest::keyClicks(bc->Edit2, QStringLiteral("tz"));
        // "prnx" stops at "prn", Backspace leaves "pr", and of "tz" only the "t" still fits.
        EXPECT_EQ(bc->Edit2->text(), QStringLiteral("prt"));

        // An empty path and a path to no folder are refused, the path box gets the focus back.
        for (const QString &path : {QString(), missing}) {
            SCOPED_TRACE(path.toStdString());
            bc->Edit1->setFocus();
            bc->Edit1->selectAll();
            QTest::keyClick(bc->Edit1, Qt::Key_Backspace);
            QTest::keyClicks(bc->Edit1, path);
            dialogs.clear();
            QTest::mouseClick(bc->btnOk, Qt::LeftButton);
            EXPECT_EQ(dialogs.texts(), QStringList{"Invalid Path ...  Please Check the Path"});
            EXPECT_TRUE(bc->isVisible());
            EXPECT_EQ(QApplication::focusWidget(), bc->Edit1);
            // A refusal must leave nothing behind in the format, although the dialog already holds
            // a complete template at this point.
            EXPECT_TRUE(w.Format().BarCodeLines.isEmpty());
            EXPECT_EQ(w.Format().BarCodeSavePath, QString());
        }
        bc->Edit1->selectAll();
        QTest::keyClick(bc->Edit1, Qt::Key_Backspace);
        // The blanks around the path are typed on purpose. They are removed before the folder is
        // checked, and the stored path gets a separator at its end.
        QTest::keyClicks(bc->Edit1, QStringLiteral(" ") + folder.path() + QStringLiteral(" "));
        SaveShot(bc, QStringLiteral("PrintDocBarCode.png"));
        dialogs.clear();
        QTest::mouseClick(bc->btnOk, Qt::LeftButton);
        EXPECT_TRUE(dialogs.texts().isEmpty());
    });
    Click(w, w.actBarCode);
    // The memo ends with a line break, but the list has four entries and no empty fifth one.
    EXPECT_EQ(w.Format().BarCodeLines, (QStringList{"{DocNo}", "{TableStart}", "{ITEM}'", "{TableEnd}"}));
    EXPECT_EQ(w.Format().BarCodeSavePath, folder.path() + QDir::separator());
    EXPECT_EQ(w.Format().BarCodeFileExt, QStringLiteral("prt"));

    SaveAs(QStringLiteral("Labels"));
    Click(w, w.actSave);
    // In the table each line ends with a carriage return and a line feed, the last line included.
    // Reading it back has to drop that last break again, or the template would grow by a line with
    // every save.
    EXPECT_EQ(fx->Rows(QStringLiteral("select BARCODEFORMAT, BARCODEDATASAVEPATH, BARCODEDATASAVEFILEEXT from DOCTABLE")),
              QStringList{QStringLiteral("{DocNo}\r\n{TableStart}\r\n{ITEM}'\r\n{TableEnd}\r\n|") + folder.path()
                          + QDir::separator() + QStringLiteral("|prt")});

    // Opened again, the dialog shows what is stored; what Cancel leaves behind changes nothing.
    OnModal([&](QWidget *d) {
        auto *bc = qobject_cast<TPrintDocBarCodefrm *>(d);
        ASSERT_NE(bc, nullptr);
        EXPECT_EQ(bc->MemoBarCode->toPlainText(), QStringLiteral("{DocNo}\n{TableStart}\n{ITEM}'\n{TableEnd}\n"));
        EXPECT_EQ(bc->Edit1->text(), folder.path() + QDir::separator());
        EXPECT_EQ(bc->Edit2->text(), QStringLiteral("prt"));
        // Both the template and the path are changed here before Cancel, so the checks after the
        // dialog can tell whether either change got through.
        QTest::mouseClick(bc->btnTableEnd, Qt::LeftButton);
        QTest::keyClick(bc->Edit1, Qt::Key_Backspace);
        QTest::mouseClick(bc->btnCancel, Qt::LeftButton);
    });
    Click(w, w.actBarCode);
    EXPECT_EQ(w.Format().BarCodeLines.size(), 4);
    EXPECT_EQ(w.Format().BarCodeSavePath, folder.path() + QDir::separator());
    EXPECT_FALSE(w.Modified());
}

// In form report mode the list is filled from the columns of the chosen view, in the order of the
// view, and the window title names the other designer.
TEST_F(PrintDocFrmTest, TheBarCodeDialogOfAFormReportListsTheIViewColumns)
{
    TPrintDocFrm &w = Window(QStringLiteral("FormReport"));
    PickEntry(QStringLiteral("Party"));
    Click(w, w.actCreateRtf);
    OnModal([](QWidget *d) {
        auto *bc = qobject_cast<TPrintDocBarCodefrm *>(d);
        ASSERT_NE(bc, nullptr);
        EXPECT_EQ(bc->windowTitle(), QStringLiteral("Form Report Designer - Bar Code Specifications"));
        EXPECT_EQ(Entries(bc->ListBoxFieldName), (QStringList{"PARTYNAME", "BALANCE", "SINCE"}));
        QTest::mouseClick(bc->btnCancel, Qt::LeftButton);
    });
    Click(w, w.actBarCode);
}

// The settings belong to the format and not to a table of their own. OK changes them in memory and
// marks the format as changed, and the row follows with the next Save. Cancel must do neither.
TEST_F(PrintDocFrmTest, PrinterSettingsEditTheFormatsPageSetUpUntilItsNextSave)
{
    TPrintDocFrm &w = Window(QStringLiteral("PrintDoc"));
    NewSalesDocketFormat(w);
    QTest::keyClicks(w.reEditor, QStringLiteral("Dear Customer"));
    SaveAs(QStringLiteral("Letter"));
    Click(w, w.actSave);
    ASSERT_FALSE(w.Modified());
    // The margins are read with two decimals, so the comparison does not depend on how the
    // database prints a floating point number.
    const QString stored = QStringLiteral(
        "select ShowPrinterDialog, printf('%.2f', LeftMargin), printf('%.2f', TopMargin), NoOfCopies from DOCTABLE");
    EXPECT_EQ(fx->Rows(stored), QStringList{"T|0.00|0.00|1"});

    // The dialog as a person fills it: the left margin and the copies typed over, the printer dialog switched off.
    const auto fill = [](const QString &left, const QString &copies, const char *button) {
        // The step runs later from a timer, when the parameters of fill are gone. It therefore has
        // to copy them, and capturing by reference would leave it with dead strings.
        OnModal([=](QWidget *d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Print Settings - Letter.rtf"));
            for (const auto &[name, text] : {std::pair{"edLeft", left}, std::pair{"edCopies", copies}}) {
                auto *edit = d->findChild<QLineEdit *>(QString::fromLatin1(name));
                edit->setFocus();
                edit->selectAll();
                QTest::keyClick(edit, Qt::Key_Backspace);
                QTest::keyClicks(edit, text);
            }
            // The click turns the box over and does not set a fixed state. It switches the printer
            // dialog off because the dialog starts from the format, where the value is still true,
            // also after the cancelled first round.
            QTest::mouseClick(d->findChild<QCheckBox *>(QStringLiteral("chkShowDialog")), Qt::LeftButton);
            QTest::mouseClick(d->findChild<QPushButton *>(QString::fromLatin1(button)), Qt::LeftButton);
        });
    };
    fill(QStringLiteral("1.5"), QStringLiteral("3"), "btnCancel");
    Click(w, w.actPrinterSettings);
    EXPECT_FALSE(w.Modified());
    EXPECT_TRUE(w.Format().PrinterSettings.ShowPrinterDialog);
    EXPECT_EQ(w.Format().PrinterSettings.LeftMargin, 0.0);

    fill(QStringLiteral("1.5"), QStringLiteral("3"), "btnOk");
    Click(w, w.actPrinterSettings);
    EXPECT_TRUE(w.Modified());
    Click(w, w.actSave);
    EXPECT_EQ(fx->Rows(stored), QStringList{"F|1.50|0.00|3"});
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'\n').toStdString();
}

// Two kinds of answer work together here: Yes comes from the queue of dialogs, and Cancel is
// clicked in the real save dialog by the armed step. A cancelled save must also cancel the close,
// or the typed page would be lost.
TEST_F(TextModeTest, ClosingWithYesAndACancelledSaveDialogKeepsTheWindow)
{
    TPrintDocFrm &w = Window(QStringLiteral("PrintDoc"));
    NewTextFormat(w);
    QTest::keyClicks(w.Re, QStringLiteral("Total"));
    dialogs.answer(mrYes);
    OnModal([](QWidget *d) { QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton); });
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.Re->toPlainText().startsWith(QStringLiteral("Total")));
    EXPECT_EQ(fx->Rows(QStringLiteral("select count(*) from DOCTABLE")), QStringList{"0"});
    EXPECT_EQ(dialogs.texts(), QStringList{"Do you want to save the document?"});
    // The Yes was used up by the one question recorded above, so the window did not ask a second
    // time after the save was cancelled.
    EXPECT_EQ(dialogs.pendingAnswers(), 0);
    dialogs.clear();
    w.Re->document()->setModified(false);
    dialogs.answer(mrNo);
}

// Text mode prints through the same button and print dialog as the other mode. The designer prints
// the layout itself, so the placeholder appears in the PDF as it was typed.
TEST_F(TextModeTest, PrintPrintsThePage)
{
    TPrintDocFrm &w = Window(QStringLiteral("PrintDoc"));
    NewTextFormat(w);
    QTest::keyClicks(w.Re, QStringLiteral("Docket {DocNo}"));
    EXPECT_TRUE(PrintedText(w).contains(QStringLiteral("Docket {DocNo}")));
    w.Re->document()->setModified(false);
    dialogs.answer(mrNo);
}
