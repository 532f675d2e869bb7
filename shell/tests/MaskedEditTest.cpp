// The masked value edit driven key by key, its exit check, and the small routines on value texts.
#include "platform/ScriptedDialogs.h"
#include "shell/TPGDate.h"
#include "testing/TryVerify.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Types the keys: "\r" is Enter, "\b" Backspace, "\x7f" Delete.
void type(QWidget *w, const QString &keys)
{
    // The loop sends one key click per character, so an edit can accept, change or drop each key
    // before the next arrives.
    for (QChar c : keys) {
        if (c == u'\r')
            QTest::keyClick(w, Qt::Key_Return);
        else if (c == u'\b')
            QTest::keyClick(w, Qt::Key_Backspace);
        else if (c == QChar(0x7f))
            QTest::keyClick(w, Qt::Key_Delete);
        else
            QTest::keyClick(w, c.toLatin1());
    }
}

// One row of the number table: the edit's settings, the keys typed into it and the whole text
// expected after the last key.
struct NumberCase
{
    int width;
    int decimals;
    bool lzero;
    const char *keys;
    const char *expected;
    const char *why;
};

} // namespace

TEST(MaskedEdit, NumberKeysFitWidthAndDecimals)
{
    // Width counts the point as well. In the row with width 6, 2 decimals and left zeros, 6 less
    // the point and 2 decimals leaves 3 integer digits, so 12 becomes 012.00. With no decimals
    // there is no point to count, and 12 fills all 5 places as 00012.
    const NumberCase cases[] = {
        {5, 2, false, "12.34", "12.34", "fits width 5 with 2 decimals"},
        {5, 2, false, "123.45", "123.4", "the sixth character does not fit"},
        {5, 2, false, "1.234", "1.23", "a third decimal does not fit"},
        {5, 2, false, "1..2", "1.2", "a second point is dropped"},
        {5, 2, false, "-1-2", "-12", "a sign only as the first character"},
        {5, 2, false, "+a1x", "+1", "letters are dropped"},
        {6, 2, false, "12\r", "12.00", "Enter adds the decimals"},
        {6, 2, true, "12\r", "012.00", "Enter pads the integer part"},
        {5, 0, true, "12\r", "00012", "no decimals: padded to the width, no point"},
        {6, 2, false, "1.5\r", "1.50", "Enter pads the decimal part"},
        {5, 2, false, "12\b3", "13", "Backspace deletes as usual"},
    };
    for (const NumberCase &c : cases) {
        // A new edit for each row, so no text or setting carries over from the row before.
        TPGDate edit;
        // The kind goes first because the later settings depend on it: padding is taken by numbers
        // alone, and a change to text sets the decimals back to 0.
        edit.SetDataType(u'n');
        edit.SetDWidth(c.width);
        edit.SetDecimal(c.decimals);
        // Index 1 is the left zero flag, read back through LZero; index 2 is the right one, read
        // back through RZero.
        edit.SetByIndex(1, c.lzero);
        type(&edit, QString::fromLatin1(c.keys));
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.expected)) << c.why;
    }
}

TEST(MaskedEdit, DeleteInANumberFollowsThePointRule)
{
    TPGDate edit;
    edit.SetDataType(u'N');
    edit.SetDecimal(2);
    type(&edit, "1.5");
    // With the caret before the 1, an ordinary Delete would leave ".5".
    edit.setCursorPosition(0);
    type(&edit, QStringLiteral("\x7f"));
    EXPECT_EQ(edit.text(), "1.5") << "the text already holds a point, so Delete does nothing";
    edit.setText("15");
    edit.setCursorPosition(0);
    type(&edit, QStringLiteral("\x7f"));
    EXPECT_EQ(edit.text(), "5");
}

TEST(MaskedEdit, KindChangesAndSetters)
{
    TPGDate edit;
    EXPECT_EQ(edit.text(), " ");
    EXPECT_EQ(edit.DataType(), u'C');

    edit.SetDataType(u'n');
    EXPECT_EQ(edit.DataType(), u'N');
    EXPECT_EQ(edit.text(), "");
    edit.SetDWidth(5);
    // Nine decimals cannot fit a width of 5, so the setter cuts them to 4.
    edit.SetDecimal(9);
    EXPECT_EQ(edit.Decimal(), 4) << "at most width - 1";
    EXPECT_EQ(edit.maxLength(), 5);
    edit.SetByIndex(2, true);
    EXPECT_TRUE(edit.RZero());

    edit.SetDataType(u'x');
    EXPECT_EQ(edit.DataType(), u'C') << "any other letter is text";
    EXPECT_EQ(edit.Decimal(), 0);
    EXPECT_FALSE(edit.RZero());
    edit.SetByIndex(1, true);
    EXPECT_FALSE(edit.LZero()) << "only numbers pad";

    TPGDate notEmpty;
    // Set ahead of the kind, because the change to a number is what writes the starting text: "0"
    // here, an empty text when empty is allowed.
    notEmpty.CanBeEmpty = false;
    notEmpty.SetDataType(u'N');
    EXPECT_EQ(notEmpty.text(), "0");

    // The width of 4 does not survive the change to a date: the mask fixes it at 2+1+2+1+4 = 10.
    edit.SetDWidth(4);
    edit.SetDataType(u'D');
    EXPECT_EQ(edit.text(), "  /  /    ");
    EXPECT_EQ(edit.DWidth(), 10);
    edit.SetSeparator(u'-');
    EXPECT_EQ(edit.text(), "  -  -    ");
}

TEST(MaskedEdit, DateDigitsOvertypeAndSkipSeparators)
{
    TPGDate edit;
    edit.SetDataType(u'D');
    edit.setCursorPosition(0);
    // Eight digits fill ten places, because the caret steps over the separators at 2 and 5.
    type(&edit, "31122024");
    EXPECT_EQ(edit.text(), "31/12/2024");
    EXPECT_EQ(edit.cursorPosition(), 10);
    type(&edit, "5x");
    EXPECT_EQ(edit.text(), "31/12/2024") << "nothing goes beyond the mask";

    // Backspace right after a separator blanks the digit before it.
    edit.setCursorPosition(3);
    // From caret 3 the key passes over the slash at 2 and blanks the 1 at index 1, where the caret
    // then stays.
    type(&edit, "\b");
    EXPECT_EQ(edit.text(), "3 /12/2024");
    EXPECT_EQ(edit.cursorPosition(), 1);

    // Delete blanks the digit after the caret and keeps the caret; on a blank it does nothing.
    edit.setCursorPosition(5);
    // Caret 5 stands before the second slash, so the digit blanked is the 2 at index 6, and the
    // caret ends there.
    type(&edit, QStringLiteral("\x7f"));
    EXPECT_EQ(edit.text(), "3 /12/ 024");
    EXPECT_EQ(edit.cursorPosition(), 6);
    type(&edit, QStringLiteral("\x7f"));
    EXPECT_EQ(edit.text(), "3 /12/ 024");

    // A selection is blanked with the separators kept.
    edit.setSelection(0, 7);
    // The selection covers indexes 0 to 6. The point only triggers the blanking and is not written
    // itself.
    type(&edit, ".");
    EXPECT_EQ(edit.text(), "  /  / 024");

    // "/" jumps to the next part.
    edit.setCursorPosition(1);
    type(&edit, "/");
    EXPECT_EQ(edit.cursorPosition(), 3);
    type(&edit, "/");
    EXPECT_EQ(edit.cursorPosition(), 6);
    EXPECT_EQ(edit.text(), "  /  / 024");

    // An emptied date starts again from the mask.
    edit.setText("");
    edit.setCursorPosition(0);
    type(&edit, "0");
    EXPECT_EQ(edit.text(), "0 /  /    ");
}

TEST(MaskedEdit, LeavingADateChecksIt)
{
    struct Case
    {
        QChar separator;
        bool canBeEmpty;
        TDateFormat format;
        const char *text;
        bool refused;
    };
    // A blank date passes with either separator as long as it may be empty. 12/31/2024 is valid or
    // refused by the format alone, and "3 /1 /2024" shows that a one-digit day or month may leave
    // its second place blank.
    const Case cases[] = {
        {u'/', true, TDateFormat::dfDDMMYYYY, "  /  /    ", false},
        {u'-', true, TDateFormat::dfDDMMYYYY, "  -  -    ", false},
        {u'-', false, TDateFormat::dfDDMMYYYY, "  -  -    ", true},
        {u'/', true, TDateFormat::dfDDMMYYYY, "31/02/2024", true},
        {u'/', true, TDateFormat::dfDDMMYYYY, "29/02/2024", false},
        {u'/', true, TDateFormat::dfMMDDYYYY, "12/31/2024", false},
        {u'/', true, TDateFormat::dfDDMMYYYY, "12/31/2024", true},
        {u'/', true, TDateFormat::dfDDMMYYYY, "3 /1 /2024", false},
    };
    for (const Case &c : cases) {
        // Declared before the window, so the dialogs outlive it, and made anew for each row, so
        // the texts checked below belong to this row only.
        ScriptedDialogs dialogs;
        dialogs.installAsService();
        QWidget host;
        auto *date = new TPGDate(&host);
        auto *other = new QLineEdit(&host);
        auto *layout = new QVBoxLayout(&host);
        layout->addWidget(date);
        layout->addWidget(other);
        date->SetDataType(u'D');
        date->SetSeparator(c.separator);
        date->CanBeEmpty = c.canBeEmpty;
        date->DateFormat = c.format;
        date->setText(QString::fromLatin1(c.text));
        host.show();
        host.activateWindow();
        // The focus checks mean nothing in a window that is not active, so the test stops here if
        // activation fails.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
        date->setFocus();
        KORVEX_TRY_VERIFY(date->hasFocus());
        other->setFocus();
        if (c.refused) {
            EXPECT_EQ(dialogs.texts(), QStringList{"Invalid Date"}) << c.text;
            // A refused date takes the focus back. The check is repeated for a while, since that
            // need not have happened by the time setFocus returns.
            KORVEX_TRY_VERIFY(date->hasFocus());
        } else {
            EXPECT_TRUE(dialogs.texts().isEmpty()) << c.text;
            // Pending events run first, so a late return of the focus to the date would show in
            // the next check.
            QCoreApplication::processEvents();
            EXPECT_TRUE(other->hasFocus()) << c.text;
        }
    }
}
