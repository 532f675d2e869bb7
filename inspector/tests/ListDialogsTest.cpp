// The sequence and value-list dialogs as the inspector's "...." opens them: typing rules of each column, rows added
// by Tab and removed by Ctrl+Delete, the checks and writes of "&Ok".
#include "InspectorFixture.h"
#include "ModalDriver.h"

#include "inspector/uDefineSequence.h"
#include "inspector/uListGrid.h"

#include <QPushButton>

// Drives the sequence and value-list dialogs through mouse and keyboard and then checks what "&Ok"
// or Cancel left in the fields. Open selects the fields, starts the dialog and hands it to a
// function that works it while the call is blocked. The dialog's grid is filled from the last
// selected field, and "&Ok" writes the kept rows to every selected field. A sequence is stored as
// four parallel lists, so one grid row corresponds to the same index in each of them.
class ListDialogsTest : public InspectorTest
{
protected:
    void SetUp() override
    {
        InspectorTest::SetUp();
        OpenDesigner();
        docNo = static_cast<TDesignerField *>(Named("DocNo"));
        amount = static_cast<TDesignerField *>(Named("Amount"));
        unit = static_cast<TDesignerField *>(Named("Unit"));
        // The SEQUENCE row is enabled for this mode, and Open expects an enabled link button when
        // a single field is selected. Unit keeps its own mode for the value-list test.
        for (TDesignerField *f : {docNo, amount})
            f->ModeOfEntry = "Autogenerate";
    }

    // The "...." of the key with these fields selected; drive works the dialog.
    QStringList Open(const QList<DesignObject *> &fields, const QString &key,
                     const std::function<void(QDialog &)> &drive)
    {
        // The selection must be refreshed before the dialog starts, because both ways of opening
        // it work on the inspector's current fields. A single field goes through its row and the
        // link button; several fields call the edit directly.
        Surface().Selection = fields;
        inspector->RefreshSelection();
        if (fields.size() == 1) {
            ClickRow(key);
            EXPECT_TRUE(inspector->btnLink->isEnabled());
            return WhileModal([&] { QTest::mouseClick(inspector->btnLink, Qt::LeftButton); }, drive);
        }
        return WhileModal([&] { inspector->EditLinkedProperty(key); }, drive);
    }

    // A click on the cell, as a person picks it before typing.
    static void ClickCell(TPropertyListGrid *grid, int row, int column)
    {
        // The cell's rectangle is in viewport coordinates, so the click has to go to the viewport
        // and not to the grid itself.
        const QRect cell = grid->visualRect(grid->model()->index(row, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }

    static QStringList Column(TPropertyListGrid *grid, int column)
    {
        QStringList cells;
        for (int row = 0; row < grid->rowCount(); ++row)
            cells << grid->Cell(row, column);
        return cells;
    }

    TDesignerField *docNo = nullptr, *amount = nullptr, *unit = nullptr;
};

TEST_F(ListDialogsTest, EachSequenceColumnTakesOnlyWhatItMayHold)
{
    // The third entry is blank in every list, so it fills row 2 with an empty row; row 3 is the
    // spare one below it.
    amount->SequencePrefixes = {"A", "B", ""};
    amount->SequenceDescriptions = {"first", "second", ""};
    amount->SequenceLastNumbers = {"1", "1", ""};
    amount->SequenceActive = {"True", "True", ""};
    Open({amount}, "SEQUENCE", [&](QDialog &d) {
        TPropertyListGrid *grid = static_cast<TfrmDefineSequence &>(d).sgdSequence;
        // column3 is the whole Active column expected after the case; left empty, it is not
        // checked.
        struct Case { int row, column; const char *typed; QStringList column3; const char *cell; };
        // Prefix stops at 4 characters, Description at 20 and StartingNo at 6, which takes digits
        // only: "9x8" becomes "98". A "T" in row 3, which has no prefix, stays as typed and
        // changes no other row. A "t" in row 2, whose prefix is now "ABCD", becomes "True" and
        // turns rows 0 and 1 to "False". Any other letter, such as "x", leaves the cell alone.
        const Case cases[] = {
            {2, TfrmDefineSequence::Prefix, "ABCDE", {}, "ABCD"},
            {2, TfrmDefineSequence::Description, "a description of 25 chars", {}, "a description of 25 "},
            {2, TfrmDefineSequence::StartingNo, "1234567", {}, "123456"},
            {1, TfrmDefineSequence::StartingNo, "9x8", {}, "98"},
            {3, TfrmDefineSequence::Active, "T", {"True", "True", "", "T"}, "T"},
            {2, TfrmDefineSequence::Active, "t", {"False", "False", "True", "T"}, "True"},
            {0, TfrmDefineSequence::Active, "x", {"False", "False", "True", "T"}, "False"},
        };
        for (const Case &c : cases) {
            ClickCell(grid, c.row, c.column);
            // Delete empties a text cell first, so "9x8" replaces the stored "1" instead of
            // joining it. The Active cell is driven by the letter alone.
            if (c.column != TfrmDefineSequence::Active)
                KeyIntoFocus(Qt::Key_Delete);
            TypeIntoFocus(QString::fromLatin1(c.typed));
            KeyIntoFocus(Qt::Key_Return);
            QApplication::processEvents();   // the editor's text reaches its cell
            EXPECT_EQ(grid->Cell(c.row, c.column), QString::fromLatin1(c.cell)) << c.typed;
            if (!c.column3.isEmpty())
                EXPECT_EQ(Column(grid, TfrmDefineSequence::Active), c.column3) << c.typed;
        }
        QTest::mouseClick(static_cast<TfrmDefineSequence &>(d).btnOk, Qt::LeftButton);
    });
    // Row 3 held only its "T" and no prefix, so three entries are stored, not four.
    EXPECT_EQ(amount->SequencePrefixes, (QStringList{"A", "B", "ABCD"}));
    EXPECT_EQ(amount->SequenceDescriptions, (QStringList{"first", "second", "a description of 25 "}));
    EXPECT_EQ(amount->SequenceLastNumbers, (QStringList{"1", "98", "123456"}));
    EXPECT_EQ(amount->SequenceActive, (QStringList{"False", "False", "True"}));
}

TEST_F(ListDialogsTest, OkRefusesADescriptionWithoutPrefixAndNamesTheLastRow)
{
    Open({amount}, "SEQUENCE", [&](QDialog &d) {
        auto &dialog = static_cast<TfrmDefineSequence &>(d);
        TPropertyListGrid *grid = dialog.sgdSequence;
        // With nothing stored the grid still opens with four empty rows, and the row numbers used
        // below depend on that.
        ASSERT_EQ(grid->rowCount(), 4);
        ClickCell(grid, 1, TfrmDefineSequence::Description);
        // Row 1 now has a description without a prefix, the same mistake made later in row 4.
        TypeIntoFocus("lost");
        ClickCell(grid, 3, TfrmDefineSequence::Prefix);
        TypeIntoFocus("D");
        ClickCell(grid, 3, TfrmDefineSequence::Active);
        KeyIntoFocus(Qt::Key_Tab);
        ASSERT_EQ(grid->rowCount(), 5) << "Tab from the last row's Active cell adds a row";
        ClickCell(grid, 4, TfrmDefineSequence::Description);
        TypeIntoFocus("also lost");
        QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
        // Rows 1 and 4 are both wrong, but there is one message and it names the later one,
        // counted from 1: row 4 is record 5. The dialog stays open, so nothing has been written
        // yet.
        EXPECT_EQ(dialogs.texts(), QStringList{"Invalid Sequence Entry In Record No : 5"});
        EXPECT_TRUE(dialog.isVisible());
        QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
    });
    EXPECT_TRUE(amount->SequencePrefixes.isEmpty()) << "Cancel writes nothing";
}

TEST_F(ListDialogsTest, RowsFollowTheListAndEveryFieldGetsTheGrid)
{
    // Seven entries are more than the four rows an empty list gets, so the grid has to grow with
    // the list.
    for (int i = 1; i <= 7; ++i) {
        amount->SequencePrefixes << QString("P%1").arg(i);
        amount->SequenceDescriptions << QString("d%1").arg(i);
        amount->SequenceLastNumbers << QString::number(i);
        amount->SequenceActive << (i == 1 ? "True" : "False");
    }
    Open({amount}, "SEQUENCE", [&](QDialog &d) {
        // One heading, seven filled rows and an empty one.
        EXPECT_EQ(static_cast<TfrmDefineSequence &>(d).sgdSequence->rowCount() + 1, 9);
    });

    // Two fields: the grid shows the last one's list and "&Ok" writes it into both.
    docNo->SequencePrefixes = {"DN"};
    docNo->SequenceDescriptions = {"docket"};
    docNo->SequenceLastNumbers = {"5"};
    docNo->SequenceActive = {"True"};
    // The order of the selection matters: amount comes last, so its P1 to P7 are shown and docNo's
    // "DN" is overwritten by "&Ok".
    Open({docNo, amount}, "SEQUENCE", [&](QDialog &d) {
        auto &dialog = static_cast<TfrmDefineSequence &>(d);
        EXPECT_EQ(Column(dialog.sgdSequence, 0).mid(0, 2), (QStringList{"P1", "P2"}));
        // Ctrl+Delete removes the current row; the rows below move up.
        ClickCell(dialog.sgdSequence, 0, 0);
        KeyIntoFocus(Qt::Key_Delete, Qt::ControlModifier);
        QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    });
    // P1 was removed as a whole row: P2 is now first and its last number "2" moved up with it, in
    // both fields.
    for (TDesignerField *f : {docNo, amount}) {
        EXPECT_EQ(f->SequencePrefixes, (QStringList{"P2", "P3", "P4", "P5", "P6", "P7"}));
        EXPECT_EQ(f->SequenceLastNumbers.first(), "2");
    }

    // The only data row is emptied, not removed.
    Open({unit}, "FROMLISTVALUES", [&](QDialog &d) {
        auto &dialog = static_cast<TfrmFromList &>(d);
        TPropertyListGrid *grid = dialog.sgdFromList;
        ASSERT_EQ(Column(grid, 0), (QStringList{"Nos", "Box", "", ""}));
        // Four presses for four rows. The first three each remove row 0 and the rest move up; the
        // fourth finds only one row left, which stays as an empty one.
        for (int i = 0; i < 4; ++i) {
            ClickCell(grid, 0, 0);
            KeyIntoFocus(Qt::Key_Delete, Qt::ControlModifier);
        }
        EXPECT_EQ(Column(grid, 0), QStringList{""});
        QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    });
    EXPECT_TRUE(unit->FromListValues.isEmpty());
}

TEST_F(ListDialogsTest, ValueListsDropEmptyRowsAndKeepBlanksOfKeptValues)
{
    TDesignerField *party = static_cast<TDesignerField *>(Named("Party"));
    for (TDesignerField *f : {docNo, amount, party})
        f->ModeOfEntry = "From List";
    docNo->FromListValues = {"one"};
    amount->FromListValues = {"two", "three"};
    party->FromListValues = {"Cash", "Credit", "Card", "Cheque", "Coupon"};
    // The three lists differ in length, so the result shows that each is replaced and not merged.
    Open({docNo, amount, party}, "FROMLISTVALUES", [&](QDialog &d) {
        auto &dialog = static_cast<TfrmFromList &>(d);
        TPropertyListGrid *grid = dialog.sgdFromList;
        // The third selected field's list, with one empty row after it.
        EXPECT_EQ(Column(grid, 0), (QStringList{"Cash", "Credit", "Card", "Cheque", "Coupon", ""}));
        // Removing "Credit" moves the others up: "Coupon" is now row 3 and the empty row is row 4,
        // which the next clicks rely on.
        ClickCell(grid, 1, 0);
        KeyIntoFocus(Qt::Key_Delete, Qt::ControlModifier);
        // A value typed over with a blank is dropped.
        ClickCell(grid, 3, 0);
        TypeIntoFocus(" ");
        ClickCell(grid, 4, 0);
        TypeIntoFocus("  Gift ");
        KeyIntoFocus(Qt::Key_Tab);
        // Tab has moved the focus into the row it added, so this goes there without another click.
        TypeIntoFocus("Voucher");
        KeyIntoFocus(Qt::Key_Return);
        EXPECT_EQ(grid->rowCount(), 6) << "Tab in the last row, which holds a value, added a row";
        QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    });
    // "Coupon" was overtyped with a blank and dropped, while "  Gift " keeps its outer blanks:
    // trimming decides only whether a row is empty, not what is stored.
    for (TDesignerField *f : {docNo, amount, party})
        EXPECT_EQ(f->FromListValues, (QStringList{"Cash", "Card", "Cheque", "  Gift ", "Voucher"}));
}

// A sequence defined in the dialog is shown in its row at once.
TEST_F(ListDialogsTest, TheSequenceRowShowsThePrefixesTheDialogLeft)
{
    Open({docNo}, "SEQUENCE", [&](QDialog &d) {
        auto &dialog = static_cast<TfrmDefineSequence &>(d);
        TPropertyListGrid *grid = dialog.sgdSequence;
        // Row 0 is left empty on purpose; the entry in row 1 must still be stored as the first and
        // only one.
        ClickCell(grid, 1, TfrmDefineSequence::Prefix);
        TypeIntoFocus("PO");
        ClickCell(grid, 1, TfrmDefineSequence::Description);
        TypeIntoFocus("Purchase orders");
        ClickCell(grid, 1, TfrmDefineSequence::StartingNo);
        TypeIntoFocus("1");
        ClickCell(grid, 1, TfrmDefineSequence::Active);
        TypeIntoFocus("T");
        // The last editor's text reaches its cell only when events are processed, so this must
        // come before "&Ok".
        QApplication::processEvents();
        QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    });
    EXPECT_EQ(docNo->SequencePrefixes, QStringList{"PO"});
    // Read without selecting the field again, so both the row's value and the label must have been
    // updated when the dialog closed.
    EXPECT_EQ(Value("SEQUENCE"), "PO");
    EXPECT_EQ(inspector->lblValue->text(), "PO");
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'|').toStdString();
}
