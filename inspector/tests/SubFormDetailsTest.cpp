// The sub-form details dialog opened from a data container's DETAILS row: "Lines" made a sub-grid, "Notes" a dynamic
// container, "Details" a normal container shown as a grid. The lists it offers, the locks between the invoking and
// based-on boxes, the checks of "&Ok" and what it writes, and the expression buttons.
#include "InspectorFixture.h"
#include "ModalDriver.h"

#include "inspector/uSubFormDetails.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

// Works the sub-form dialog with mouse and key events and checks both what its boxes show and what
// ends up in the container. SetUp turns three containers of the opened document into a sub-grid, a
// dynamic container and a grid. A test puts starting values on one of them and hands Open a
// callback, which runs while the dialog is modal and ends with a click on OK or Cancel. Values
// then reads the container back through the inspector, so it depends on the selection that Open
// has made.
class SubFormDetailsTest : public InspectorTest
{
protected:
    void SetUp() override
    {
        // The base comes first: the inserts and the designer below work on the database it sets
        // up.
        InspectorTest::SetUp();
        // 5001 gets two columns below and 5002 none, so the column boxes can be tested filled and
        // empty. The doubled quote is SQL escaping: the stored name is Stock's View, and its quote
        // has to survive the dialog's column lookup.
        Exec("INSERT INTO QUERYMASTER (QueryMasterid, QueryName) VALUES (5001, 'Stock''s View'), (5002, 'Empty View')");
        Exec("INSERT INTO QUERYCOLS (QueryColsid, QueryMasterid, ColumnName, ColumnNo) VALUES "
             "(5101, 5001, 'itemname', 1), (5102, 5001, 'balance', 2)");
        OpenDesigner();
        // The casts are unchecked, so these three names have to belong to containers.
        lines = static_cast<TDesignerFrame *>(Named("Lines"));
        notes = static_cast<TDesignerFrame *>(Named("Notes"));
        details = static_cast<TDesignerFrame *>(Named("Details"));
        // The kinds decide the dialog's mode: Lines opens it as "SubForm Details", Notes as
        // "DynamicForm Details". Details stays a normal container and merely becomes a grid, which
        // is what puts its fields in the sub-grid's invoking list.
        lines->FRAMETYPE = FrameKind::SubGrid;
        notes->FRAMETYPE = FrameKind::Dynamic;
        details->SetAsGrid(TrueText);
    }

    // The dialog of the container, opened by the "...." of its DETAILS row and worked by drive.
    QStringList Open(TDesignerFrame *frame, const std::function<void(TfrmSubFormDetails &)> &drive)
    {
        // The selection is set directly on the surface, so the inspector has to read it again
        // before its DETAILS row belongs to this container.
        Surface().Selection = {frame};
        inspector->RefreshSelection();
        ClickRow(QStringLiteral("DETAILS"));
        EXPECT_FALSE(inspector->btnLink->isHidden());
        // The click does not return until the dialog has closed, so the checks run in the
        // callback. The returned list describes the opened window, such as
        // "TfrmSubFormDetails|SubForm Details".
        return WhileModal([&] { QTest::mouseClick(inspector->btnLink, Qt::LeftButton); },
                          [&](QDialog &d) { drive(static_cast<TfrmSubFormDetails &>(d)); });
    }

    // Keeps the box's own order and its empty items, so a comparison checks the order of the list
    // as well as its content.
    static QStringList Items(const QComboBox *box)
    {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    }
    // The keys' values as the inspector reads them from the selected container, "KEY=value" each.
    QStringList Values(std::initializer_list<const char *> keys)
    {
        QStringList values;
        // Keys are the inspector's and can differ from the member's name: TARGETKEYFIELD is read
        // as LINKFIELD, and the container in BASEDONFRAME comes back as the text "Details".
        for (const char *key : keys)
            values << QString::fromLatin1(key) + u'=' + inspector->GetObjectProperty(QString::fromLatin1(key));
        return values;
    }
    // Takes the recorded messages and empties the record, so the next call reports only what was
    // shown in between.
    QStringList Shown()
    {
        const QStringList texts = dialogs.texts();
        dialogs.clear();
        return texts;
    }
    // A click on the box's indicator, the pointer moved onto it first.
    static void Tick(QCheckBox *box)
    {
        // Six pixels in at half height lies on the indicator. The centre of a wide box can lie
        // beyond its text, where a click need not count.
        const QPoint at(6, box->height() / 2);
        QTest::mouseMove(box, at);
        QTest::mouseClick(box, Qt::LeftButton, {}, at);
    }
    static void TypeInto(QLineEdit *box, const QString &text)
    {
        // The click gives the focus but may set the cursor inside the text; End moves it behind
        // the last character, so the typed text is appended.
        QTest::mouseClick(box, Qt::LeftButton);
        KeyIntoFocus(Qt::Key_End);
        TypeIntoFocus(text);
    }
    static void Save(QWidget &window, const char *file)
    {
        // The picture is for looking at: the test fails if it cannot be made or written, not if
        // the dialog looks different.
        const QImage image = window.grab().toImage();
        EXPECT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(BuildFile(QString::fromLatin1(file))));
    }

    // Set once the designer is open and not deleted here, as they point into the document it
    // shows.
    TDesignerFrame *lines = nullptr, *notes = nullptr, *details = nullptr;
};

// One long session in which the order counts: a step starts from the boxes as the previous one
// left them, and the values checked at the end are the sum of all picks.
TEST_F(SubFormDetailsTest, SubGridListsLocksAndOkWritesEveryKey)
{
    lines->HEADING2 = "Rows";
    // The flags are stored in different case on purpose: "TRUE" and "true" both have to tick their
    // box, "false" has to leave it clear.
    lines->ALAWAYSTOP = "TRUE";
    lines->INVOKEONENTER = "true";
    lines->SAVEALLROWS = "false";
    // Sixty characters, more than the heading takes, so the typing below runs into the limit.
    const QString longText(60, u'w');
    const QStringList opened = Open(lines, [&](TfrmSubFormDetails &d) {
        EXPECT_EQ(d.windowTitle(), "SubForm Details");
        EXPECT_EQ(d.EdtHeading1->text(), "Lines") << "an empty heading shows the container's caption";
        EXPECT_EQ(d.EdtHeading2->text(), "Rows");
        // Hidden in this mode, yet OK still writes its key, as False.
        EXPECT_TRUE(d.chkApplyDesign->isHidden());
        EXPECT_EQ(Items(d.CmbQueryName), QStringList({"", "Empty View", "Stock's View"}));
        EXPECT_EQ(Items(d.CmbInvokeField), QStringList({"", "Amount", "Remarks"})) << "fields of normal grids only";
        // Neither Lines itself nor the dynamic Notes is offered as an invoking or based-on
        // container.
        EXPECT_EQ(Items(d.CmbInvokeFrame), QStringList({"", "Details"}));
        EXPECT_EQ(Items(d.CmbBasedOnFrame), QStringList({"", "Details"}));
        // The container's own fields, without the empty item that the lists above begin with.
        EXPECT_EQ(Items(d.CmbValidateField), QStringList({"Item", "Qty"}));
        EXPECT_EQ(Items(d.cmbGroupField), QStringList({"Item", "Qty"}));
        // Without an IView there are no columns to choose from, so both column boxes start locked.
        EXPECT_FALSE(d.cmbCopyColumn->isEnabled());
        EXPECT_FALSE(d.CmbLinkedField->isEnabled());
        EXPECT_TRUE(d.chkApawaysPop->isChecked());
        EXPECT_TRUE(d.chkInvokeOnEnter->isChecked());
        EXPECT_FALSE(d.chkSaveAll->isChecked());

        Pick(d.CmbQueryName, "Stock's View");
        // The empty item, then the columns as the query returns them.
        for (QComboBox *box : {d.cmbCopyColumn, d.CmbLinkedField}) {
            // The place of the empty item is checked before the sort, because sorting would bring
            // an empty text to the front from anywhere.
            QStringList columns = Items(box);
            EXPECT_EQ(columns.value(0), "");
            columns.sort();
            EXPECT_EQ(columns, QStringList({"", "balance", "itemname"}));
        }
        EXPECT_TRUE(d.cmbCopyColumn->isEnabled());
        Pick(d.CmbLinkedField, "itemname");
        Pick(d.cmbCopyColumn, "balance");

        // An invoking field locks the based-on box on its container; both invoking boxes empty unlock it.
        Pick(d.CmbInvokeField, "Amount");
        EXPECT_EQ(d.CmbBasedOnFrame->currentText(), "Details");
        EXPECT_FALSE(d.CmbBasedOnFrame->isEnabled());
        // With Details as the based-on container, its two fields are offered as ID fields.
        EXPECT_EQ(Items(d.CmbIDField), QStringList({"", "Amount", "Remarks"}));
        Pick(d.CmbInvokeField, "");
        EXPECT_TRUE(d.CmbBasedOnFrame->isEnabled());
        // Unlocking also clears the box: the container put there by the invoking field does not
        // stay behind.
        EXPECT_EQ(d.CmbBasedOnFrame->currentText(), "");

        // An invoking container locks it too, empties the invoking field and takes the invoke-on-enter tick.
        Pick(d.CmbInvokeField, "Remarks");
        Pick(d.CmbInvokeFrame, "Details");
        // Remarks was picked just before so that there is something to empty; on a blank box this
        // check would prove nothing.
        EXPECT_EQ(d.CmbInvokeField->currentText(), "");
        EXPECT_EQ(d.CmbBasedOnFrame->currentText(), "Details");
        EXPECT_FALSE(d.CmbBasedOnFrame->isEnabled());
        EXPECT_FALSE(d.chkInvokeOnEnter->isChecked());
        Tick(d.chkInvokeOnEnter);
        EXPECT_FALSE(d.chkInvokeOnEnter->isChecked()) << "no tick while a container invokes";
        Pick(d.CmbIDField, "Remarks");
        Pick(d.cmbGroupField, "Qty");
        Pick(d.CmbValidateField, "Item");
        // The clicks flip what was loaded: ALAWAYSTOP goes from TRUE to False and SAVEALLROWS from
        // false to True.
        Tick(d.chkApawaysPop);
        Tick(d.chkSaveAll);
        Tick(d.chkAllowPartial);

        // The heading stops at 50 characters; Backspace and Tab still work.
        TypeInto(d.EdtHeading1, longText);
        // "Lines" takes 5 of the 50 characters, so 45 of the 60 typed ones fit.
        EXPECT_EQ(d.EdtHeading1->text(), "Lines" + longText.left(45));
        KeyIntoFocus(Qt::Key_Backspace);
        // 50 - 1 = 49, so the heading written by OK is "Lines" followed by 44 of the typed
        // characters.
        EXPECT_EQ(d.EdtHeading1->text().size(), 49);
        KeyIntoFocus(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), d.EdtHeading2);
        TypeIntoFocus("x");
        EXPECT_EQ(d.EdtHeading2->text(), "x") << "Tab selects the next box's text, the key replaces it";

        // The rows stand apart, the right column level with its partners, everything inside the group box.
        const QList<QWidget *> left = {d.EdtHeading1, d.EdtHeading2, d.CmbQueryName, d.cmbCopyColumn,
                                       d.CmbInvokeField, d.CmbInvokeFrame, d.CmbBasedOnFrame, d.CmbValidateField,
                                       d.EdtValidateExprn, d.EdtControlExprn, d.chkSaveAll};
        // QRect's bottom is top + height - 1, so boxes that touch still pass. The positions are
        // relative to the parent, so the list must hold boxes of one parent only.
        for (int i = 1; i < left.size(); ++i)
            EXPECT_GE(left[i]->y(), left[i - 1]->geometry().bottom()) << left[i]->objectName().toStdString();
        EXPECT_TRUE(d.GroupBox1->rect().contains(d.chkInvokeOnEnter->geometry()));
        EXPECT_EQ(d.CmbIDField->y(), d.CmbBasedOnFrame->y());
        EXPECT_GT(d.CmbLinkedField->x(), d.CmbQueryName->geometry().right());
        // The button lies on top of the edit box, so its rectangle has to stay within the box's.
        EXPECT_TRUE(d.EdtValidateExprn->geometry().contains(d.BtnValidateExprn->geometry()));
        EXPECT_GT(d.btnOk->y(), d.GroupBox1->geometry().bottom());
        // The window has to be on screen before its picture is taken.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        Save(d, "SubFormDetails.png");
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(opened, QStringList({"TfrmSubFormDetails|SubForm Details"}));
    EXPECT_EQ(Shown(), QStringList());
    // INVOKEFIELD is empty and INVOKEONENTER False, although a field was picked and the tick was
    // loaded, because the invoking container overrides both.
    EXPECT_EQ(Values({"HEADING1", "HEADING2", "QUERYNAME", "LINKFIELD", "COPYCOLUMN", "INVOKEFIELD", "INVOKEFRAME",
                      "BASEDONFRAME", "IDFIELD", "GROUPFIELD", "VALIDATEFIELD", "ALAWAYSTOP", "SAVEALLROWS",
                      "APPLYDESIGN", "ALLOWPARTIAL", "INVOKEONENTER"}),
              QStringList({"HEADING1=Lines" + longText.left(44), "HEADING2=x", "QUERYNAME=Stock's View",
                           "LINKFIELD=itemname", "COPYCOLUMN=balance", "INVOKEFIELD=", "INVOKEFRAME=Details",
                           "BASEDONFRAME=Details", "IDFIELD=Remarks", "GROUPFIELD=Qty", "VALIDATEFIELD=Item",
                           "ALAWAYSTOP=False", "SAVEALLROWS=True", "APPLYDESIGN=False", "ALLOWPARTIAL=True",
                           "INVOKEONENTER=False"}));
    // Stored mark and shown mark are checked apart, since the row can show a mark that the
    // container does not hold.
    EXPECT_EQ(lines->DETAILS, "[SubForm]");
    EXPECT_EQ(inspector->lblValue->text(), "[SubForm]");
}

// The stored values are shown (in any case); an emptied IView empties the column boxes, the mandatory boxes keep the
// dialog open with their message, and Cancel writes nothing.
TEST_F(SubFormDetailsTest, SubGridChecksAndAnEmptiedIViewWriteNoColumns)
{
    // The stored names differ in case from the list items: "stock's view", "BALANCE" and "amount"
    // have to find "Stock's View", "balance" and "Amount".
    lines->HEADING1 = "Line grid";
    lines->QUERYNAME = "stock's view";
    lines->COPYCOLUMN = "BALANCE";
    lines->TARGETKEYFIELD = "itemname";
    lines->BASEDONFRAME = details;
    lines->IDFIELD = "amount";
    const QStringList keys = {"HEADING1", "QUERYNAME", "COPYCOLUMN", "LINKFIELD", "BASEDONFRAME", "IDFIELD"};
    Open(lines, [&](TfrmSubFormDetails &d) {
        EXPECT_EQ(d.CmbQueryName->currentText(), "Stock's View");
        EXPECT_EQ(d.cmbCopyColumn->currentText(), "balance");
        EXPECT_EQ(d.CmbLinkedField->currentText(), "itemname");
        EXPECT_EQ(d.CmbBasedOnFrame->currentText(), "Details");
        // A based-on container alone does not lock its box; only an invoking field or container
        // does.
        EXPECT_TRUE(d.CmbBasedOnFrame->isEnabled());
        EXPECT_EQ(d.CmbIDField->currentText(), "Amount");
        Pick(d.CmbQueryName, "Empty View");
        EXPECT_EQ(Items(d.cmbCopyColumn), QStringList()) << "an IView without columns offers not even the empty item";
        Pick(d.CmbQueryName, "Stock's View");
        Pick(d.cmbCopyColumn, "itemname");
        // The last pick was in the copy column box, yet this key empties the IView box, and the
        // column lists go with it.
        KeyIntoFocus(Qt::Key_Delete);
        EXPECT_EQ(d.CmbQueryName->currentText(), "");
        EXPECT_EQ(Items(d.cmbCopyColumn), QStringList());
        EXPECT_FALSE(d.cmbCopyColumn->isEnabled());
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    // "BALANCE" and "amount" keep their stored case, so not even the spelling matched in the lists
    // has been written back.
    EXPECT_EQ(Values({"HEADING1", "QUERYNAME", "COPYCOLUMN", "LINKFIELD", "BASEDONFRAME", "IDFIELD"}),
              QStringList({"HEADING1=Line grid", "QUERYNAME=stock's view", "COPYCOLUMN=BALANCE",
                           "LINKFIELD=itemname", "BASEDONFRAME=Details", "IDFIELD=amount"}))
        << "Cancel writes nothing";
    // Leaving the row afterwards does not write its shown mark either.
    ASSERT_EQ(lines->DETAILS, "");
    ClickRow(QStringLiteral("FRAMETYPE"));
    EXPECT_EQ(lines->DETAILS, "") << "the mark is written by OK only";

    Open(lines, [&](TfrmSubFormDetails &d) {
        Pick(d.CmbQueryName, "");
        EXPECT_EQ(Items(d.CmbLinkedField), QStringList());
        EXPECT_FALSE(d.CmbLinkedField->isEnabled());
        // Details was loaded as the based-on container. Picking an invoking field and clearing it
        // again empties that box, which is what makes the first OK fail.
        Pick(d.CmbInvokeField, "Remarks");
        Pick(d.CmbInvokeField, "");
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
        EXPECT_EQ(Shown(), QStringList({"Based On DataContainer is Mandatory"}));
        EXPECT_EQ(QApplication::focusWidget(), d.CmbBasedOnFrame);
        QTest::mouseClick(d.EdtHeading1, Qt::LeftButton);
        KeyIntoFocus(Qt::Key_A, Qt::ControlModifier);
        KeyIntoFocus(Qt::Key_Backspace);
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
        // Heading and based-on container are both missing now, but one message comes: the heading
        // is checked first and OK stops at the first failure.
        EXPECT_EQ(Shown(), QStringList({"Heading1 is Mandatory"}));
        EXPECT_EQ(QApplication::focusWidget(), d.EdtHeading1);
        // Typed without a click, relying on the focus that the failed check has just set.
        TypeIntoFocus("Grid");
        Pick(d.CmbBasedOnFrame, "Details");
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
    });
    // IDFIELD is empty as well: the choice was lost with the based-on container, and picking
    // Details again does not bring "amount" back.
    EXPECT_EQ(Values({"HEADING1", "QUERYNAME", "COPYCOLUMN", "LINKFIELD", "BASEDONFRAME", "IDFIELD"}),
              QStringList({"HEADING1=Grid", "QUERYNAME=", "COPYCOLUMN=", "LINKFIELD=", "BASEDONFRAME=Details",
                           "IDFIELD="}));
}

// Dynamic mode offers the fields of normal containers not shown as grids, needs an invoking field and writes only
// its own boxes' keys besides the loaded ones; a container without caption can be confirmed.
TEST_F(SubFormDetailsTest, DynamicModeNeedsAnInvokingFieldOnly)
{
    // Leaves the heading no caption to fall back on, so HEADING1 is written empty; the sub-grid
    // mode would refuse that.
    notes->SetCaption(QString());
    notes->VALIDATEEXPRESSION = "1>0";
    // Not asked for in this mode. OK has to hand it back unchanged, although the test sets no
    // IView whose columns could contain it.
    notes->COPYCOLUMN = "kept";
    notes->BASEDONFRAME = details;
    const QStringList opened = Open(notes, [&](TfrmSubFormDetails &d) {
        EXPECT_TRUE(d.EdtHeading1->isHidden());
        EXPECT_TRUE(d.CmbBasedOnFrame->isHidden());
        EXPECT_FALSE(d.chkApplyDesign->isHidden());
        EXPECT_EQ(Items(d.CmbInvokeField), QStringList({"", "DocNo", "DocDate", "Party", "Unit"}));
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
        EXPECT_EQ(Shown(), QStringList({"InvokeField should have a value"}));
        EXPECT_TRUE(d.isVisible());
        Pick(d.CmbInvokeField, "Party");
        Tick(d.chkApplyDesign);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        Save(d, "SubFormDetailsDynamic.png");
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(opened, QStringList({"TfrmSubFormDetails|DynamicForm Details"}));
    EXPECT_EQ(Shown(), QStringList());
    EXPECT_EQ(Values({"HEADING1", "INVOKEFIELD", "APPLYDESIGN", "VALIDATEEXPRESSION", "COPYCOLUMN", "BASEDONFRAME"}),
              QStringList({"HEADING1=", "INVOKEFIELD=Party", "APPLYDESIGN=True", "VALIDATEEXPRESSION=1>0",
                           "COPYCOLUMN=kept", "BASEDONFRAME=Details"}));
    EXPECT_EQ(notes->DETAILS, "[DynamicForm]");
}

// The "......" buttons open the expression window for the container's key; the text it accepts goes into the
// container and into the dialog's box, and stays when the dialog is cancelled.
TEST_F(SubFormDetailsTest, TheExpressionButtonsWriteTheAcceptedTextBack)
{
    lines->VALIDATEEXPRESSION = "Amount>0";
    lines->CONTROLEXPRESSION = "Amount<9";
    lines->HEADING2 = "Old";
    const QStringList opened = Open(lines, [&](TfrmSubFormDetails &d) {
        EXPECT_EQ(d.EdtValidateExprn->text(), "Amount>0");
        // Makes the heading "Older" without confirming it, to tell the boxes' edits, which Cancel
        // drops, from the accepted expression, which it keeps.
        TypeInto(d.EdtHeading2, "er");
        // A modal window on top of a modal one: this call runs inside the outer callback, and the
        // expression window has to close before the dialog's checks can go on.
        QStringList inner = WhileModal([&] { QTest::mouseClick(d.BtnValidateExprn, Qt::LeftButton); },
                                       [&](QDialog &w) {
                                           auto &window = static_cast<TfrmExpWindow &>(w);
                                           EXPECT_EQ(window.memExpression->toPlainText(), "Amount>0");
                                           QTest::mouseClick(window.memExpression->viewport(), Qt::LeftButton);
                                           // Selects the loaded expression, so that the typed text
                                           // replaces it instead of being inserted into it.
                                           KeyIntoFocus(Qt::Key_A, Qt::ControlModifier);
                                           TypeIntoFocus("Amount>1");
                                           QTest::mouseClick(window.btnOk, Qt::LeftButton);
                                           EXPECT_FALSE(window.isVisible());
                                       });
        // The description ends with the key, which shows that the button opened the window for
        // VALIDATEEXPRESSION and not for the other expression.
        EXPECT_EQ(inner, QStringList({"TfrmExpWindow|Expression Window|SUBFORM|VALIDATEEXPRESSION"}));
        EXPECT_EQ(Shown(), QStringList());
        EXPECT_EQ(d.EdtValidateExprn->text(), "Amount>1");
        // The inspector's mode has to be off again once the expression window is closed.
        EXPECT_FALSE(inspector->SubFormExpressionMode);

        // A cancelled window changes neither the box nor the container.
        inner = WhileModal([&] { QTest::mouseClick(d.btnControlExprn, Qt::LeftButton); },
                           [&](QDialog &w) {
                               auto &window = static_cast<TfrmExpWindow &>(w);
                               QTest::mouseClick(window.memExpression->viewport(), Qt::LeftButton);
                               KeyIntoFocus(Qt::Key_A, Qt::ControlModifier);
                               TypeIntoFocus("Amount<5");
                               QTest::mouseClick(window.btnCancel, Qt::LeftButton);
                           });
        EXPECT_EQ(inner, QStringList({"TfrmExpWindow|Expression Window|SUBFORM|CONTROLEXPRESSION"}));
        EXPECT_EQ(d.EdtControlExprn->text(), "Amount<9");
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    EXPECT_EQ(opened, QStringList({"TfrmSubFormDetails|SubForm Details"}));
    EXPECT_EQ(Values({"VALIDATEEXPRESSION", "CONTROLEXPRESSION", "HEADING2"}),
              QStringList({"VALIDATEEXPRESSION=Amount>1", "CONTROLEXPRESSION=Amount<9", "HEADING2=Old"}));
}
