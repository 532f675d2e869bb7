// The open, save, delete and text-settings dialogs of the print-format designer, driven as a person uses them.
#include "reportdesign/tests/PrintFormatFixture.h"

#include "reportdesign/TOpenForm.h"
#include "reportdesign/TPrintDocSaveForm.h"
#include "reportdesign/TTextPrintSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

namespace {
// Runs the step on the modal window as soon as one is shown.
void WhenModal(std::function<void(QWidget *)> step)
{
    // The timer sits on the heap because this function returns before the dialog exists. The
    // caller then enters a blocking call, and it is that call's event loop which makes the timer
    // fire, so WhenModal has to be armed first.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        // Ticks that come before the modal window exists find null and do nothing; the timer goes
        // on until one is there.
        if (QWidget *w = QApplication::activeModalWidget()) {
            // Stopped before the step runs, since a step may process events itself, as
            // qWaitForWindowExposed does, and a live timer would start the same step again inside
            // it. deleteLater is used because this code runs within the timer's own signal.
            timer->stop();
            timer->deleteLater();
            step(w);
            // A failed step must not leave the dialog waiting for ever.
            if (auto *dialog = qobject_cast<QDialog *>(w); dialog && dialog->isVisible()) {
                // ADD_FAILURE does not return, so the reject still follows and the blocked caller
                // gets control back.
                ADD_FAILURE() << "the dialog stayed open";
                dialog->reject();
            }
        }
    });
    timer->start(10);
}

// Joins both columns of a row as "name|owner", so one comparison covers the entries, their owners
// and their order.
QStringList Items(QTreeWidget *list)
{
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows << list->topLevelItem(i)->text(0) + u'|' + list->topLevelItem(i)->text(1);
    return rows;
}

// The click goes to the viewport, the widget of an item view that takes mouse events, and
// visualItemRect gives its rectangle in the viewport's coordinates. The rectangle needs a laid-out
// list, so show the window first. A name that is not listed fails the test instead of passing
// silently.
void ClickItem(QTreeWidget *list, const QString &name)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == name) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->topLevelItem(i)).center());
            return;
        }
    ADD_FAILURE() << "no entry " << name.toStdString();
}

// An item can stay current after its selection is cleared. Checking both makes the empty string
// mean that no row is picked, which the search test relies on.
QString Current(QTreeWidget *list)
{
    QTreeWidgetItem *item = list->currentItem();
    return item && item->isSelected() ? item->text(0) : QString();
}
} // namespace

class PrintFormatDialogsTest : public PrintFormatTest
{
protected:
    void SetUp() override
    {
        // The base goes first: it creates fx and the owners SD, XD and 501 that NewFormat and Save
        // need.
        PrintFormatTest::SetUp();
        // Two formats share SD, one belongs to XD and one is a form report, so that name clashes,
        // foreign owners and the split by mode can all be tested. "Invoice.rtf" is stored before
        // "bill.rtf", so a list that shows bill first has been sorted.
        const struct
        {
            const char *mode, *owner, *description, *name;
        } formats[] = {{"PrintDoc", "SD", "Sales Docket", "Invoice.rtf"},
                       {"PrintDoc", "SD", "Sales Docket", "bill.rtf"},
                       {"PrintDoc", "XD", "Extra Docket", "Zeta.rtf"},
                       {"FormReport", "501", "Party List", "Statement.rtf"}};
        for (const auto &f : formats) {
            auto format = NewFormat(QString::fromLatin1(f.mode), QString::fromLatin1(f.owner),
                                    QString::fromLatin1(f.description));
            format->FormatName = QString::fromLatin1(f.name);
            if (format->IsFormReport())
                format->FormReportName = QStringLiteral("Statement");
            // One SQL field with one column per format. For SD this makes ten DOCCOLDEF rows, nine
            // of the document's fields and one of the query, and one INPUTSQL row; the delete test
            // counts on these numbers.
            AddSql(*format, QStringLiteral("select 1 as A"), {QStringLiteral("A")});
            Save(*format);
        }
        // A format whose document type was removed.
        fx->Exec(QStringLiteral("insert into DOCTABLE (DOCTABLEID, DOCNAME, DOCTYPE) values (7, 'Orphan.rtf', 'ZZ')"));
    }
};

// The form report dialog is never shown because only its texts and rows are read. The print format
// dialog is shown and awaited, since focus, clicks and column widths need a real window.
TEST_F(PrintFormatDialogsTest, OpenListsTheFormatsOfTheModeAndFindsThemByPrefix)
{
    PrintFormat reports(Db, QStringLiteral("FormReport"));
    TOpenForm reportList(reports);
    EXPECT_EQ(reportList.windowTitle(), QStringLiteral("Form Report Designer - Open Form Report"));
    EXPECT_EQ(reportList.lvFormats->headerItem()->text(0), QStringLiteral("Form Reports"));
    EXPECT_EQ(reportList.lvFormats->headerItem()->text(1), QStringLiteral("Information Views"));
    EXPECT_EQ(Items(reportList.lvFormats), QStringList{"Statement.rtf|Party List"});

    PrintFormat format(Db, QStringLiteral("PrintDoc"));
    TOpenForm dialog(format);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Print Format Designer - Open Print Format"));
    EXPECT_EQ(dialog.lvFormats->headerItem()->text(1), QStringLiteral("Transaction Structures"));
    EXPECT_EQ(Items(dialog.lvFormats), (QStringList{"bill.rtf|Sales Docket", "Invoice.rtf|Sales Docket",
                                                   "Orphan.rtf|", "Zeta.rtf|Extra Docket"}));
    EXPECT_EQ(dialog.lvFormats->columnWidth(0), dialog.lvFormats->width() / 2 - 4);
    ASSERT_EQ(QApplication::focusWidget(), dialog.edtSearch);

    // The prefix is matched without regard to case: "IN" finds "Invoice.rtf".
    QTest::keyClicks(dialog.edtSearch, QStringLiteral("IN"));
    EXPECT_EQ(Current(dialog.lvFormats), QStringLiteral("Invoice.rtf"));
    // Two backspaces empty the box. An empty text is a prefix of every name, yet it must clear the
    // choice and not pick the first row.
    QTest::keyClick(dialog.edtSearch, Qt::Key_Backspace);
    QTest::keyClick(dialog.edtSearch, Qt::Key_Backspace);
    EXPECT_EQ(Current(dialog.lvFormats), QString());
    // "o" picks "Orphan.rtf"; Down in the search box then moves one row on, to "Zeta.rtf", and
    // hands the focus to the list.
    QTest::keyClicks(dialog.edtSearch, QStringLiteral("o"));
    QTest::keyClick(dialog.edtSearch, Qt::Key_Down);
    EXPECT_EQ(Current(dialog.lvFormats), QStringLiteral("Zeta.rtf"));
    EXPECT_EQ(QApplication::focusWidget(), dialog.lvFormats);
    QTest::keyClick(dialog.lvFormats, Qt::Key_Down);   // not past the last
    EXPECT_EQ(Current(dialog.lvFormats), QStringLiteral("Zeta.rtf"));

    ClickItem(dialog.lvFormats, QStringLiteral("Invoice.rtf"));
    EXPECT_EQ(dialog.edtSearch->text(), QStringLiteral("Invoice.rtf"));
    // Return is pressed in the search box, which now holds the clicked name, so the keyboard alone
    // can accept the choice.
    dialog.edtSearch->setFocus();
    QTest::keyClick(dialog.edtSearch, Qt::Key_Return);
    EXPECT_TRUE(dialog.Answer());
    EXPECT_FALSE(dialog.isVisible());
    // The dialog was given this format by reference and fills in the name, owner and key of the
    // chosen row.
    EXPECT_EQ(format.FormatName, QStringLiteral("Invoice.rtf"));
    EXPECT_EQ(format.OwnerDescription, QStringLiteral("Sales Docket"));
    // The key is drawn at save time, so it is looked up here and not written as a constant. Rows
    // returns text, hence the conversion; value(0) gives an empty string if no row is found, and
    // the comparison fails without a crash.
    EXPECT_EQ(QString::number(format.DocTableId),
              fx->Rows(QStringLiteral("select DOCTABLEID from DOCTABLE where DOCNAME = 'Invoice.rtf'")).value(0));
}

// The first step picks a row by typing before it cancels, which shows that a mere selection does
// not reach the format.
TEST_F(PrintFormatDialogsTest, OpenAnswersFalseOnCancelAndChangesNothing)
{
    PrintFormat format(Db, QStringLiteral("PrintDoc"));
    WhenModal([](QWidget *w) {
        QTest::keyClicks(w->findChild<QLineEdit *>(QStringLiteral("edtSearch")), QStringLiteral("zeta"));
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
    });
    EXPECT_FALSE(ChooseFormatToOpen(format));
    // Both values are those the format had before the call, as nothing else has set them.
    EXPECT_EQ(format.FormatName, QStringLiteral("Untitled"));
    EXPECT_EQ(format.DocTableId, 0);

    WhenModal([](QWidget *w) {
        // Row rectangles are taken only once the window is exposed and the list laid out.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        auto *list = w->findChild<QTreeWidget *>(QStringLiteral("lvFormats"));
        // Row 3 is "Zeta.rtf": bill is 0, Invoice 1, Orphan 2. The point is worked out once,
        // before the double click closes the dialog.
        const QPoint at = list->visualItemRect(list->topLevelItem(3)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    });
    EXPECT_TRUE(ChooseFormatToOpen(format));
    EXPECT_EQ(format.FormatName, QStringLiteral("Zeta.rtf"));
    EXPECT_EQ(format.OwnerDescription, QStringLiteral("Extra Docket"));
}

TEST_F(PrintFormatDialogsTest, SaveKeepsTheOwnerAndRefusesANameItAlreadyHas)
{
    // The description passed is empty, so the "Sales Docket" in the combo, and in the format after
    // the save, must have been found from the owner id SD.
    auto format = NewFormat(QStringLiteral("PrintDoc"), QStringLiteral("SD"), QString());
    TPrintDocSaveForm dialog(*format, TPrintDocSaveForm::Purpose::Save);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Save - Print Format Designer"));
    EXPECT_FALSE(dialog.grpFormReport->isVisible());
    EXPECT_FALSE(dialog.btnDelete->isVisible());
    // The document type can be seen but not changed: saving under a new name must not move the
    // format to another owner.
    EXPECT_FALSE(dialog.cmbDocType->isEnabled());
    EXPECT_EQ(dialog.cmbDocType->currentText(), QStringLiteral("Sales Docket"));

    // The name is normalised before it is compared: "Invoice" becomes "Invoice.rtf", and
    // "INVOICE.doc" becomes "INVOICE.rtf", which clashes with the stored name despite its case.
    // The last two rows fail the check for a valid name.
    const struct
    {
        const char *typed, *message;
    } refused[] = {{"Invoice", "File Name Invoice.rtfAlready Present"},
                   {"INVOICE.doc", "File Name INVOICE.rtfAlready Present"},
                   {"a/b", "Please enter a valid format name."},
                   {"", "Please enter a valid format name."}};
    for (const auto &r : refused) {
        SCOPED_TRACE(r.typed);
        // Cleared in each round so that texts() holds this refusal alone.
        dialogs.clear();
        dialog.edtName->clear();
        QTest::keyClicks(dialog.edtName, QString::fromLatin1(r.typed));
        QTest::mouseClick(dialog.btnSave, Qt::LeftButton);
        EXPECT_EQ(dialogs.texts(), QStringList{QString::fromLatin1(r.message)});
        // A refusal keeps the dialog open with its answer still false, so the user can correct the
        // name.
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_FALSE(dialog.Answer());
    }
    // The name of another document type's format is free for this one; a click on a format copies its name.
    ClickItem(dialog.lvFormats, QStringLiteral("Zeta.rtf"));
    EXPECT_EQ(dialog.edtName->text(), QStringLiteral("Zeta.rtf"));
    dialogs.clear();
    QTest::mouseClick(dialog.btnSave, Qt::LeftButton);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'\n').toStdString();
    EXPECT_TRUE(dialog.Answer());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(format->FormatName, QStringLiteral("Zeta.rtf"));
    // The click took over the name only: the format still belongs to SD although the clicked row
    // is one of XD.
    EXPECT_EQ(format->OwnerDescription, QStringLiteral("Sales Docket"));
}

TEST_F(PrintFormatDialogsTest, AFormReportNeedsItsReportNameAndPageColumn)
{
    auto format = NewFormat(QStringLiteral("FormReport"), QStringLiteral("501"), QString());
    // The column of this query is expected in the page column list, after the three of the IView.
    AddSql(*format, QStringLiteral("select Item from SDLINES"), {QStringLiteral("Item")});
    TPrintDocSaveForm dialog(*format, TPrintDocSaveForm::Purpose::Save);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Save - Form Report Designer"));
    EXPECT_TRUE(dialog.grpFormReport->isVisible());
    EXPECT_EQ(dialog.cmbDocType->currentText(), QStringLiteral("Party List"));
    QStringList columns;
    for (int i = 0; i < dialog.cmbPGColumn->count(); ++i)
        columns << dialog.cmbPGColumn->itemText(i);
    EXPECT_EQ(columns, (QStringList{"PARTYNAME", "BALANCE", "SINCE", "Item"}));

    // A valid name goes in first, so the refusals that follow concern the other two inputs.
    QTest::keyClicks(dialog.edtName, QStringLiteral("Letter"));
    QTest::mouseClick(dialog.btnSave, Qt::LeftButton);
    QTest::keyClicks(dialog.edtReportName, QStringLiteral(" Party Letter "));
    QTest::mouseClick(dialog.btnSave, Qt::LeftButton);
    // Each press stops at the first thing missing: the first at the report name, the second at the
    // page column. That gives two messages, not three. The focus then moves to the input that is
    // wanted.
    EXPECT_EQ(dialogs.texts(), (QStringList{" Please Enter The Form Report Name", "Please Enter PGColumn"}));
    EXPECT_EQ(QApplication::focusWidget(), dialog.cmbPGColumn);
    // Nothing is chosen at first, so the first Down picks PARTYNAME and the second BALANCE.
    QTest::keyClick(dialog.cmbPGColumn, Qt::Key_Down);
    QTest::keyClick(dialog.cmbPGColumn, Qt::Key_Down);
    QTest::mouseClick(dialog.btnSave, Qt::LeftButton);
    EXPECT_TRUE(dialog.Answer());
    EXPECT_EQ(format->FormatName, QStringLiteral("Letter.rtf"));
    // The spaces typed around the report name are cut off.
    EXPECT_EQ(format->FormReportName, QStringLiteral("Party Letter"));
    EXPECT_EQ(format->PGColumn, QStringLiteral("BALANCE"));
    EXPECT_EQ(format->OwnerDescription, QStringLiteral("Party List"));
}

TEST_F(PrintFormatDialogsTest, DeleteRemovesTheChosenFormatWholeOrNotAtAll)
{
    // Counts the rows of a format in DOCTABLE, DOCCOLDEF and INPUTSQL, in that order. DOCCOLDEF
    // holds no format name and is reached through the key of its DOCTABLE row.
    const auto rowsOf = [this](const QString &name) {
        return fx->Rows(QStringLiteral("select count(*) from DOCTABLE where DOCNAME = :n"), {{"n", name}})
               + fx->Rows(QStringLiteral("select count(*) from DOCCOLDEF c join DOCTABLE d on c.DOCTABLEID = d.DOCTABLEID "
                                         "where d.DOCNAME = :n"), {{"n", name}})
               + fx->Rows(QStringLiteral("select count(*) from INPUTSQL where FIELDNAME = :n"), {{"n", name}});
    };
    const QStringList zeta = rowsOf(QStringLiteral("Zeta.rtf"));
    // The INPUTSQL row of "Invoice.rtf" is held by another table: the delete fails at its last statement.
    const QString sqlId = fx->Rows(QStringLiteral("select INPUTSQLID from INPUTSQL where FIELDNAME = 'Invoice.rtf'")).value(0);
    // A foreign key may only refer to a column with a unique key, so this index must exist before
    // HOLDER is filled.
    fx->Exec(QStringLiteral("create unique index inputsql_key on INPUTSQL (InputSqlId)"));
    fx->Exec(QStringLiteral("create table HOLDER (Heldid Double references INPUTSQL (InputSqlId))"));
    fx->Exec(QStringLiteral("insert into HOLDER (Heldid) values (:s)"), {{"s", sqlId}});
    const QStringList invoice = rowsOf(QStringLiteral("Invoice.rtf"));
    // One format row, ten column rows (nine fields of SD and one of the query) and one query row.
    ASSERT_EQ(invoice, (QStringList{"1", "10", "1"}));

    PrintFormat format(Db, QStringLiteral("PrintDoc"));
    // Opens a new dialog for each deletion. The answer is queued before the click because the
    // question is asked while the click is handled, and old messages are cleared so that the first
    // text is that question. The dialog closes after yes, after no and after a failure alike.
    const auto deleteOne = [&](const QString &name, TModalResult answer) {
        TPrintDocSaveForm dialog(format, TPrintDocSaveForm::Purpose::Delete);
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Delete - Print Format Designer"));
        EXPECT_FALSE(dialog.btnSave->isVisible());
        EXPECT_FALSE(dialog.edtName->isVisible());
        ClickItem(dialog.lvFormats, name);
        dialogs.clear();
        dialogs.answer(answer);
        QTest::mouseClick(dialog.btnDelete, Qt::LeftButton);
        EXPECT_EQ(dialogs.texts().value(0), QStringLiteral("Are you Sure u want to Delete File ") + name);
        EXPECT_FALSE(dialog.isVisible());
    };
    deleteOne(QStringLiteral("Invoice.rtf"), mrNo);
    EXPECT_EQ(rowsOf(QStringLiteral("Invoice.rtf")), invoice);
    // The statements that went before the refused one must be undone as well, so all three counts
    // have to match those taken before.
    deleteOne(QStringLiteral("Invoice.rtf"), mrYes);
    EXPECT_EQ(dialogs.texts().size(), 2);   // the question and the failure
    EXPECT_EQ(rowsOf(QStringLiteral("Invoice.rtf")), invoice);

    // With the holding row gone the same deletion goes through, which shows that the reference
    // alone had stopped it.
    fx->Exec(QStringLiteral("delete from HOLDER"));
    deleteOne(QStringLiteral("Invoice.rtf"), mrYes);
    EXPECT_EQ(dialogs.texts().size(), 1);
    EXPECT_EQ(rowsOf(QStringLiteral("Invoice.rtf")), (QStringList{"0", "0", "0"}));
    // Neither the format of another type nor "bill.rtf", which shares the document type SD, loses
    // a row.
    EXPECT_EQ(rowsOf(QStringLiteral("Zeta.rtf")), zeta);
    EXPECT_EQ(rowsOf(QStringLiteral("bill.rtf")), (QStringList{"1", "10", "1"}));
}

TEST_F(PrintFormatDialogsTest, TextSettingsHandTheLineOptionsBack)
{
    // The dialog works on the caller's settings, so the values are checked here and not in its
    // widgets. Only the width is edited later; the height of 5 must come back as it was.
    TextLineSettings settings;
    settings.HLineWidth = 10;
    settings.VLineHeight = 5;
    TTextPrintSettings dialog(settings);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Print Settings"));
    EXPECT_FALSE(dialog.pnlLineKind->isEnabled());

    // The click goes to x = 6, onto the check mark at the left end, because the middle of a box
    // wider than its text may not react to a click.
    QTest::mouseClick(dialog.chkLineMode, Qt::LeftButton, {}, QPoint(6, dialog.chkLineMode->height() / 2));
    EXPECT_TRUE(dialog.pnlLineKind->isEnabled());
    EXPECT_TRUE(dialog.rbSingleLine->isChecked());
    // Double line is chosen, then line mode is switched off and on. Off clears both buttons; on
    // starts again with single line and does not bring the earlier choice back.
    QTest::mouseClick(dialog.rbDoubleLine, Qt::LeftButton, {}, QPoint(6, dialog.rbDoubleLine->height() / 2));
    QTest::mouseClick(dialog.chkLineMode, Qt::LeftButton, {}, QPoint(6, dialog.chkLineMode->height() / 2));
    EXPECT_FALSE(dialog.rbSingleLine->isChecked());
    EXPECT_FALSE(dialog.rbDoubleLine->isChecked());
    QTest::mouseClick(dialog.chkLineMode, Qt::LeftButton, {}, QPoint(6, dialog.chkLineMode->height() / 2));
    EXPECT_TRUE(dialog.rbSingleLine->isChecked());

    // Letters never reach the box; what is left is no whole number.
    dialog.edtHLineWidth->setFocus();
    dialog.edtHLineWidth->selectAll();
    QTest::keyClick(dialog.edtHLineWidth, Qt::Key_Delete);
    QTest::keyClicks(dialog.edtHLineWidth, QStringLiteral("abc"));
    EXPECT_EQ(dialog.edtHLineWidth->text(), QString());
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    EXPECT_EQ(dialogs.texts(), QStringList{"'' is not a valid integer value"});
    EXPECT_TRUE(dialog.isVisible());
    // The option already reads true in the caller's settings here, with OK refused and the dialog
    // still open.
    EXPECT_TRUE(settings.LineMode);

    // The box is empty after the refusal, so the text is now exactly "24".
    QTest::keyClicks(dialog.edtHLineWidth, QStringLiteral("24"));
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(settings.LineMode);
    EXPECT_TRUE(settings.SingleLine);
    EXPECT_EQ(settings.HLineWidth, 24);
    EXPECT_EQ(settings.VLineHeight, 5);
}
