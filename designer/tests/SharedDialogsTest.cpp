// The designer's shared dialogs: the table-change confirmation, the save's progress window and the pick list.
#include "designer/Terminology.h"
#include "designer/ui/UActionList.h"
#include "designer/ui/UMessage.h"
#include "designer/ui/uOpen.h"
#include "foundation/uKorvexIni.h"
#include "platform/Exception.h"
#include "platform/ScriptedDialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// A change line as the definition writer sets it out: the name in 50 characters, the kind from character 176.
QString Line(const QString &name, const QString &kind)
{
    // The name and type columns fill 50 + 125 = 175 characters, so the kind starts at the 176th.
    // leftJustified pads but does not cut, so a name longer than 50 characters would push the kind
    // out of its column.
    return name.leftJustified(50) + QString("Numeric ( Character )").leftJustified(125) + kind;
}

// Runs one line of each kind through a fresh dialog, so no tick or text is left over from the case
// before. The lines start out ticked, which is why just the last case needs a click to reach the
// text for a reverted change.
TEST(TFrmActionTest, TheDescriptionOfEachKind)
{
    struct Case
    {
        const char *kind;
        bool ticked;
        QStringList lines;
    };
    // The texts are compared character for character, so the double blank after "Changed for" and
    // the trailing blanks belong to the expectation. Kinds that cost the field its data have a
    // third line; "name" and "width" end after the line break, which split turns into an empty
    // last entry.
    const Case cases[] = {
        {"datatype", true, {"Data Type Has been changed for \"Qty\"", "", "Data of Field \"Qty\" will be lost "}},
        {"name", true, {"Name Has been changed to \"Qty\"", ""}},
        {"sourcekey", true, {"Data Type has been Changed for  \"Qty\"", "", "Data of Field \"Qty\" will be lost "}},
        {"deleted", true, {"Save Table value has been changed For \"Qty\"", "", "Data of Field \"Qty\" will be lost "}},
        {"width", true, {"width Has been changed for \"Qty\"", ""}},
        {"width", false, {"user Reverted the Changes for \"Qty\"", "", "No change will Happen "}},
    };
    for (const Case &c : cases) {
        TFrmAction action;
        action.AddItem(Line("Qty", c.kind));
        // The untick button works on the current row, so the row has to be made current before the
        // click.
        action.ChkFieldsList->setCurrentRow(0);
        if (!c.ticked)
            action.SBtnUnselect->click();
        EXPECT_EQ(action.ActionDescription->toPlainText().split('\n'), c.lines) << c.kind << (c.ticked ? "" : " unticked");
    }
}

TEST(TFrmActionTest, TicksAndTheRevertOfUntickedItems)
{
    ScriptedDialogs dialogs;
    dialogs.installAsService();
    TFrmAction action;
    EXPECT_EQ(action.size(), QSize(629, 324));
    for (const char *name : {"A", "B", "C", "D"})
        action.AddItem(Line(name, "width"));
    // Gives the ticks as one character a row: with rows 1 and 3 of four unticked it returns
    // "x-x-".
    const auto ticks = [&] {
        QString t;
        for (int i = 0; i < action.ChkFieldsList->count(); ++i)
            t += action.ChkFieldsList->item(i)->checkState() == Qt::Checked ? 'x' : '-';
        return t;
    };
    EXPECT_EQ(ticks(), "xxxx");
    action.SBtnUnselectAll->click();
    EXPECT_EQ(ticks(), "----");
    action.SBtnSelectAll->click();
    EXPECT_EQ(ticks(), "xxxx");
    action.ChkFieldsList->setCurrentRow(1);
    action.SBtnUnselect->click();
    action.ChkFieldsList->setCurrentRow(3);
    action.findChild<QAction *>("miUnSelect")->trigger();
    EXPECT_EQ(ticks(), "x-x-");
    // The two "all" actions overwrite whatever was ticked row by row before them, so after them
    // just the untick of row 2 shows: "xx-x".
    action.ChkFieldsList->setCurrentRow(3);
    action.findChild<QAction *>("miSelect")->trigger();
    action.findChild<QAction *>("miUnSelectAll")->trigger();
    action.findChild<QAction *>("miSelectAll")->trigger();
    action.ChkFieldsList->setCurrentRow(2);
    action.SBtnUnselect->click();
    EXPECT_EQ(ticks(), "xx-x");
    action.ChkFieldsList->setCurrentRow(0);
    action.SBtnUnselect->click();
    EXPECT_EQ(ticks(), "-x-x");

    // Without a callback nothing can be reverted: the error is shown and the dialog stays.
    action.show();
    // The inner handler checks the message and throws again, because EXPECT_THROW has to see the
    // exception itself to check its type. Without the rethrow the expectation would fail.
    EXPECT_THROW(
        try { action.RevertUnticked(); } catch (const Exception &e) {
            EXPECT_STREQ(e.what(), "Error while reverting the values");
            throw;
        },
        Exception);
    action.BitBtn1->click();
    // Exactly one text is recorded, so the direct RevertUnticked call above threw without showing
    // anything, and the message comes from the button's own handling of the exception.
    EXPECT_EQ(dialogs.texts(), QStringList{"Error while reverting the values"});
    EXPECT_TRUE(action.isVisible());

    // With one, the unticked items in list order, then the dialog closes.
    QList<int> reverted;
    // The callback gets zero-based rows. The ticks stand at "-x-x" here, so rows 0 and 2 are
    // reported.
    action.RevertCallback = [&](int index) { reverted << index; };
    action.BitBtn1->click();
    EXPECT_EQ(reverted, (QList<int>{0, 2}));
    EXPECT_FALSE(action.isVisible());
    EXPECT_EQ(action.result(), QDialog::Accepted);
}

TEST(TFrmMessageTest, MessagesStatusAndDetails)
{
    // A global word that goes into the "Document Name" caption checked below. It is cleared at the
    // end of the test so that later tests don't see it.
    TermEDoc = "Document";
    TFrmMessage message;
    // The known errors are set before messages are added, as they are matched against what comes
    // in. The second message differs from the first known error in case alone and is replaced by
    // two lines, so three messages give four lines.
    message.SetKnownErrors({"GenQuery: UNIQUE constraint failed: TRANSDEFMASTER.Transid", "second"});
    message.AddMessage("Error while running this sql : insert ...");
    message.AddMessage("genquery: unique CONSTRAINT failed: transdefmaster.transid");
    message.AddMessage("second");
    EXPECT_EQ(message.MessageList->toPlainText().split('\n'),
              (QStringList{"Error while running this sql : insert ...", "Unique Constraint Vialated.",
                           "Transid , TransDesc should be unique.", "second"}));
    message.ShowDocumentName("Sales Order");
    EXPECT_EQ(message.SBarPanels[0]->text(), "Document Name    :    Sales Order");
    message.ShowStatus("Error", " Process Stopped  ", "Error While Saving");
    EXPECT_EQ(message.SBar2Panels[0]->text(), "Error");
    EXPECT_EQ(message.SBar2Panels[1]->text(), " Process Stopped  ");
    EXPECT_EQ(message.SBar3Panels[0]->text(), QString(32, ' ') + "Error While Saving");
    message.ClearMessages();
    EXPECT_TRUE(message.MessageList->toPlainText().isEmpty());

    message.Show();
    EXPECT_EQ(message.size(), QSize(409, 217));
    // The button toggles: the details add 200 pixels of height, 217 to 417, and a second click
    // takes them away again.
    message.DetailBtn->click();
    EXPECT_EQ(message.size(), QSize(409, 417));
    EXPECT_EQ(message.frameGeometry().top(), 82);
    message.DetailBtn->click();
    EXPECT_EQ(message.size(), QSize(409, 217));
    message.findChild<QPushButton *>("Button1")->click();
    EXPECT_FALSE(message.isVisible());
    TermEDoc.clear();
}

// Each test gets its own temporary folder for the remembered choices, so a choice stored by one
// test cannot preselect an item in another. QTemporaryDir removes the folder when the fixture is
// destroyed.
class TfrmOpenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        dialogs.installAsService();
    }

    // A pick list of the tag over the items, opened without blocking.
    std::unique_ptr<TfrmOpen> Open(int tag, const QStringList &items = {"Sales Order", "Sales Return", "Purchase"})
    {
        // The folder, tag and items are set before open(), because on opening the remembered value
        // is looked up among the items. open() returns at once, which lets the test operate the
        // dialog and read its Result afterwards.
        auto pick = std::make_unique<TfrmOpen>();
        pick->IniFolder = folder.path();
        pick->Tag = tag;
        pick->lstList->addItems(items);
        pick->open();
        return pick;
    }

    QTemporaryDir folder;
    ScriptedDialogs dialogs;
};

TEST_F(TfrmOpenTest, FindByPrefix)
{
    auto pick = Open(0);
    EXPECT_EQ(pick->size(), QSize(314, 391));
    struct Case
    {
        const char *text;
        int index;
    };
    // The search ignores case and the first match wins: "sal" fits rows 0 and 1 and gives 0. Empty
    // text matches nothing rather than everything, and "Sales Orders" is longer than the item it
    // resembles, so it is no prefix of it.
    for (const Case &c : {Case{"sal", 0}, Case{"SALES R", 1}, Case{"p", 2}, Case{"", -1}, Case{"x", -1},
                          Case{"Sales Orders", -1}}) {
        EXPECT_EQ(pick->FindPrefix(c.text), c.index) << c.text;
        // Typing runs the same search and also clears the selection on a miss: "p" leaves row 2
        // current, and the empty text after it brings the row back to -1.
        pick->edtFind->setText(c.text);
        EXPECT_EQ(pick->lstList->currentRow(), c.index) << c.text;
    }
    // Down moves from the find box into the list, to the next item.
    pick->edtFind->setText("sales");
    QTest::keyClick(pick->edtFind, Qt::Key_Down);
    EXPECT_EQ(pick->lstList->currentRow(), 1);
    // Two more presses from row 1 go to row 2 and then stay there, as it is the last.
    QTest::keyClick(pick->edtFind, Qt::Key_Down);
    QTest::keyClick(pick->edtFind, Qt::Key_Down);
    EXPECT_EQ(pick->lstList->currentRow(), 2);
    // A click puts the item's text into the find box.
    pick->lstListClick(pick->lstList->item(1));
    EXPECT_EQ(pick->edtFind->text(), "Sales Return");
    EXPECT_EQ(pick->lstList->currentRow(), 1);
}

TEST_F(TfrmOpenTest, TheChoiceIsRememberedUnderTheTagsKey)
{
    // Tags 1 to 3 have keys of their own, while 0 and 7 share "NewModule". The first entry spells
    // out std::pair so that the type of the list can be deduced.
    for (const auto &[tag, key] : {std::pair{1, "LastEDoc"}, {2, "LastReport"}, {3, "BLastLogin"}, {0, "NewModule"},
                                   {7, "NewModule"}}) {
        auto pick = Open(tag);
        // "sales r" selects row 1. Result is that row, but the stored value is the item's full
        // text, not what was typed.
        pick->edtFind->setText("sales r");
        pick->btnOK->click();
        EXPECT_EQ(pick->Result, 1) << key;
        EXPECT_EQ(pick->Status, "Ok");
        EXPECT_EQ(ReadIniValue(folder.path(), key), "Sales Return") << key;
    }

    // Next time the remembered item is preselected.
    auto again = Open(1);
    EXPECT_EQ(again->edtFind->text(), "Sales Return");
    EXPECT_EQ(again->lstList->currentRow(), 1);
    EXPECT_EQ(again->Status, "");

    // A remembered value that is no longer an item preselects nothing.
    auto gone = Open(1, {"Purchase", "Receipt"});
    EXPECT_EQ(gone->edtFind->text(), "");
    EXPECT_EQ(gone->lstList->currentRow(), -1);
    // OK with nothing selected answers -1 and keeps the remembered value.
    gone->btnOK->click();
    EXPECT_EQ(gone->Result, -1);
    EXPECT_EQ(ReadIniValue(folder.path(), "LastEDoc"), "Sales Return");
}

TEST_F(TfrmOpenTest, CancelAndTheSystemMenuChooseNothing)
{
    auto cancelled = Open(1);
    // An item is selected before leaving, so the -1 below comes from the cancelling and not from
    // an empty selection.
    cancelled->edtFind->setText("p");
    cancelled->btnCancel->click();
    EXPECT_EQ(cancelled->Result, -1);
    EXPECT_EQ(cancelled->Status, "Close");

    auto closed = Open(1);
    closed->edtFind->setText("p");
    // Closing the window leaves Status empty where the Cancel button sets "Close", so a caller can
    // tell the two apart although Result is -1 for both.
    closed->close();
    EXPECT_EQ(closed->Result, -1);
    EXPECT_EQ(closed->Status, "");
    EXPECT_EQ(ReadIniValue(folder.path(), "LastEDoc"), "");

    // A double click is OK.
    auto chosen = Open(1);
    // The item's rectangle is needed for real mouse events, so the window has to be shown first.
    // The events go to the viewport, the widget in which an item view receives its mouse input.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(chosen.get()));
    QListWidget *list = chosen->lstList;
    const QRect item = list->visualItemRect(list->item(2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    EXPECT_EQ(chosen->edtFind->text(), "Purchase");
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, item.center());
    EXPECT_EQ(chosen->Result, 2);
    EXPECT_EQ(chosen->Status, "Ok");
}

} // namespace
