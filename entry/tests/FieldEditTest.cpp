// The one-line and multi-line field controls on an active window: typing, live formatting, the exit checks and
// their messages, the field cycle with its events, expressions on enter, and pastes.
#include "entry/tests/EntryFixture.h"

#include "entry/KorvexMemo.h"

#include <QAction>
#include <QMenu>
#include <QToolTip>

// The tree control of the tree documents, as the exit check recognises it.
class TDataTreeEx : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
};

namespace {

// Both fields sit on one shown window. The exit code of `qty` runs when the focus really moves, so
// `next` mainly serves as the place to go to: a test enters `qty`, changes it, then enters `next`
// and looks at messages, events and focus.
class FieldEdit : public EntryFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the fields are added to its window, and the window
        // is shown last, when both fields are on it.
        EntryFixture::SetUp();
        qty = AddEdit(QStringLiteral("qty"), 10);
        next = AddEdit(QStringLiteral("next"), 50);
        ShowWindow();
    }

    // Enters the field, types, and leaves it for the next one.
    void TypeAndLeave(const QString &keys)
    {
        // Entering `next` is what makes `qty` run its exit. When a check holds the field, the
        // focus is back in `qty` after this call, so callers must not assume that `next` has it.
        Enter(qty);
        Type(qty, keys);
        Enter(next);
    }

    TKorvexEdit *qty = nullptr;
    TKorvexEdit *next = nullptr;
};

// One row of ExitTable: how the field is set up, what goes in, and what text and message the exit
// leaves.
struct EditCase
{
    char type;
    // For a number this counts the digits before the point: with width 5 and two decimals 12345.67
    // passes and 123456.7 does not.
    int width;
    int decimals;
    const char *typed;      // typed after entering; nullptr: `value` is written to DisplayText
    // Written without passing the key checks. That is how "abcdef" gets into a field of width 5,
    // where typing would stop at "abcde".
    const char *value;
    bool validation;
    const char *shown;      // text after the exit
    const char *message;    // "" when none
    const char *why;
};

TEST_F(FieldEdit, ExitTable)
{
    // The one row with six digits shows the order of the steps: 123456.7 is padded to 123456.70
    // and grouped as 1,23,456.70, then the width check fails, and the formatted text stays in the
    // field beside the message.
    const EditCase cases[] = {
        {'n', 10, 2, "1234.5", nullptr, true, "1,234.50", "", "decimals padded and digits grouped"},
        {'c', 5, 0, nullptr, "abcdef", true, "abcdef", "Qty [qty] : Width cannot exceed 5 characters.", "too wide"},
        {'c', 5, 0, nullptr, "abcdef", false, "abcdef", "", "no width check with Validation off"},
        {'n', 5, 2, "12345.67", nullptr, true, "12,345.67", "", "five digits before the point fit"},
        {'n', 5, 2, "1.234", nullptr, true, "1.23", "", "rounded before the width check"},
        {'n', 5, 2, "123456.7", nullptr, true, "1,23,456.70",
         "Qty [qty] : Integer Width cannot exceed 5 and decimal width cannot exceed 2", "six digits before the point"},
        {'n', 10, 0, "1-2", nullptr, true, "12", "", "a sign after a digit is dropped"},
        {'n', 10, 0, "--5", nullptr, true, "-5", "", "a second sign is dropped"},
        {'n', 10, 2, "1'%2", nullptr, true, "12.00", "", "quote and percent are no number keys"},
        {'d', 10, 0, "31/02/2024", nullptr, true, "31/02/2024", "Qty [qty] : Invalid date/time", "no such day; the text stays"},
        {'d', 10, 0, "29/02/2024", nullptr, true, "29/02/2024", "", "a leap day"},
    };
    for (const EditCase &c : cases) {
        m_dialogs.clear();
        // All rows share one field, so the text of the row before is removed before type, width
        // and decimals change under it.
        qty->setText(QString());
        qty->SetDataType(QChar(c.type));
        qty->SetDWidth(c.width);
        qty->SetDecimal(c.decimals);
        qty->Validation = c.validation;
        Enter(qty);
        if (c.typed) {
            // The keys replace the selection, so what the field shows on entering, such as the
            // mask of an empty date, does not mix with the typed text.
            qty->selectAll();
            Type(qty, QString::fromLatin1(c.typed));
        } else {
            qty->SetDisplayText(QString::fromLatin1(c.value));
        }
        Enter(next);
        EXPECT_EQ(qty->text(), QString::fromLatin1(c.shown)) << c.why;
        // A row without a message expects an empty list, so an unexpected message fails the row
        // too.
        const QStringList expected = *c.message ? QStringList{QString::fromLatin1(c.message)} : QStringList{};
        EXPECT_EQ(m_dialogs.texts(), expected) << c.why;
        qty->Validation = true;
    }
}

TEST_F(FieldEdit, DisplayTextCutsAndGroups)
{
    // Millions is changed on the shared Current() below, so this guard stands before the change
    // and lives to the end of the test.
    CurrentValuesRestore restore;
    qty->SetDataType(u'n');
    qty->SetDecimal(2);
    // The last three digits form one group and the others go in pairs, so 1234567 reads 12,34,567.
    // With Millions on, the same digits go in threes.
    qty->SetDisplayText(QStringLiteral("1234567.891"));
    EXPECT_EQ(qty->text(), "12,34,567.89") << "cut to two decimals, not rounded; Indian groups";
    // text() is what the user sees, with separators; DisplayText() gives the same value without
    // them.
    EXPECT_EQ(qty->DisplayText(), "1234567.89");
    Current().Millions = true;
    qty->SetDisplayText(QStringLiteral("1234567.891"));
    EXPECT_EQ(qty->text(), "1,234,567.89");
}

TEST_F(FieldEdit, DateTypedIntoTheMask)
{
    qty->SetDataType(u'd');
    // The type is already set here, so emptying the text brings up the mask of a date.
    qty->setText(QString());
    EXPECT_EQ(qty->text(), "  /  /    ") << "an empty date shows its mask";
    Enter(qty);
    // The caret is put at the first day position, so that the digits fill the mask from the left
    // whatever entering the field did to the caret.
    qty->setCursorPosition(0);
    // In the mask the day takes positions 0 and 1, the month 3 and 4, and the year starts at 6.
    // Two day digits end at 2, a separator, so the caret goes on to 3; two month digits end at 5
    // and it goes on to 6.
    Type(qty, QStringLiteral("12"));
    EXPECT_EQ(qty->cursorPosition(), 3) << "the caret skips the separator";
    Type(qty, QStringLiteral("12"));
    EXPECT_EQ(qty->cursorPosition(), 6);
    Type(qty, QStringLiteral("2023"));
    EXPECT_EQ(qty->text(), "12/12/2023");
    // Taking away the last digit leaves a year of three digits, which the exit reports as no date.
    QTest::keyClick(qty, Qt::Key_Backspace);
    EXPECT_EQ(qty->text(), "12/12/202");
    Enter(next);
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Qty [qty] : Invalid date/time"});
}

TEST_F(FieldEdit, MandatoryFieldShowsOneMessageAndLetsGoTheSecondTime)
{
    qty->CanBeEmpty = false;
    next->CanBeEmpty = false; // passed over by the focus going back: no exit of its own
    Enter(qty);
    Enter(next);
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Qty [qty] : Cannot be left empty"});
    EXPECT_TRUE(qty->hasFocus()) << "the message gives the focus back";
    EXPECT_FALSE(m_events.contains("qty:onexit"));

    // The value is as empty as at the first exit. The same failure does not hold the user a second
    // time: the field is left, and its onexit, held back before, runs now.
    Enter(next);
    EXPECT_EQ(m_dialogs.texts().size(), 1) << "the repeated failure is only counted";
    EXPECT_TRUE(next->hasFocus());
    EXPECT_TRUE(m_events.contains("qty:onexit"));
    EXPECT_EQ(m_events.count("qty:onenter"), 1) << "the returned focus does not start a new cycle";
}

TEST_F(FieldEdit, ValidationResults)
{
    // How an answer is read: "f" holds the field with a standard message, another text holds it
    // with that text as the message, a leading underscore is taken off and the rest shown without
    // holding, and "T" passes.
    struct Case
    {
        const char *answer;
        const char *message;
        bool holds;
    } cases[] = {
        {"f", "Qty [qty] : Invalid input", true},
        {"Too small", "Qty [qty] : Too small", true},
        {"_note", "Qty [qty] : note", false},
        {"T", "", false},
    };
    for (const Case &c : cases) {
        m_dialogs.clear();
        m_events.clear();
        // The expression is just this variable, so each row sets the result of the validation
        // directly.
        m_eval.RegisterVariable(QStringLiteral("answer"), u'c', QString::fromLatin1(c.answer));
        qty->ValidateExpr = QStringLiteral("answer");
        TypeAndLeave(QStringLiteral("x"));
        const QStringList expected = *c.message ? QStringList{QString::fromLatin1(c.message)} : QStringList{};
        EXPECT_EQ(m_dialogs.texts(), expected) << c.answer;
        EXPECT_EQ(qty->hasFocus(), c.holds) << c.answer;
        // The "_note" row separates the two outcomes: the focus moves on, yet onexit does not run,
        // because a message was shown.
        EXPECT_EQ(m_events.contains("qty:onexit"), *c.message == 0) << c.answer << ": onexit only without a message";
    }
}

TEST_F(FieldEdit, FailingValidationHoldsWithoutOnExit)
{
    m_eval.RegisterVariable(QStringLiteral("answer"), u'c', QStringLiteral("f"));
    qty->ValidateExpr = QStringLiteral("answer");
    TypeAndLeave(QStringLiteral("abc"));
    EXPECT_TRUE(qty->hasFocus());
    Enter(next);
    // QStringList(2, text) is a list of two equal entries, one message for each of the two
    // attempts to leave.
    EXPECT_EQ(m_dialogs.texts(), QStringList(2, "Qty [qty] : Invalid input")) << "a changed value is checked afresh";
    EXPECT_TRUE(qty->hasFocus());
    EXPECT_FALSE(m_events.contains("qty:onexit")) << "a failing validation ends the exit before its events";
    // The value is stored although the exit failed, so a failed check does not mean that the
    // evaluator still has the old value.
    EXPECT_EQ(m_eval.GetVariable(QStringLiteral("qty")), "abc") << "the value reached the evaluator";
}

TEST_F(FieldEdit, HooksOfOneFieldCycle)
{
    // All hooks write into one list, so the comparison below also fixes their order relative to
    // each other.
    QStringList calls;
    qty->OnFieldEnter = [&](const QString &field) { calls << "enter " + field; };
    qty->OnFireEvent = [&](const QString &, const QString &event) { calls << event; };
    // A field outside a grid reports its change with no sender, row -1 and column 0.
    qty->OnValueChange = [&](QObject *sender, const QString &field, int row, int column) {
        EXPECT_EQ(sender, nullptr);
        calls << QStringLiteral("change %1 %2 %3").arg(field).arg(row).arg(column);
    };
    qty->OnAfterExit = [&](QWidget *control, int &count) {
        EXPECT_EQ(control, qty);
        calls << QStringLiteral("after %1").arg(count);
    };
    // Set before the field is entered, because entering publishes it to scripts as ActiveFrame.
    qty->FrameNo = 2;
    Enter(qty);
    EXPECT_EQ(m_eval.GetVariable(QStringLiteral("activefield")), "qty");
    EXPECT_EQ(m_eval.GetVariable(QStringLiteral("ActiveFrame")), "2");
    Type(qty, QStringLiteral("x"));
    Enter(next);
    EXPECT_EQ(calls, (QStringList{"enter qty", "onenter", "change qty -1 0", "onexit", "after 0"}));
    EXPECT_EQ(m_eval.GetVariable(QStringLiteral("activefield")), "next");

    // The second cycle types nothing: enter and exit hooks run again, and the change hook is the
    // one call missing.
    calls.clear();
    Enter(qty);
    Enter(next);
    EXPECT_EQ(calls, (QStringList{"enter qty", "onenter", "onexit", "after 0"})) << "an unchanged value is no change";
}

TEST_F(FieldEdit, LeavingForATreeRunsNoExit)
{
    auto *tree = new TDataTreeEx(m_window);
    tree->setGeometry(200, 100, 120, 80);
    // The focus goes to an editor inside the tree, not to the tree itself, so the exit check has
    // to recognise the tree among the parents of the focused widget.
    auto *node = new QLineEdit(tree);
    tree->show();
    // An empty mandatory field would give a message at an ordinary exit, so silence shows that the
    // checks were skipped.
    qty->CanBeEmpty = false;
    Enter(qty);
    Enter(node);
    EXPECT_TRUE(m_dialogs.texts().isEmpty());
    EXPECT_FALSE(m_events.contains("qty:onexit"));
}

TEST_F(FieldEdit, EscapeRestoresTheEnteredText)
{
    // Set before entering: the text present at that moment is what Escape brings back.
    qty->setText(QStringLiteral("old"));
    Enter(qty);
    qty->selectAll();
    Type(qty, QStringLiteral("new"));
    QTest::keyClick(qty, Qt::Key_Escape);
    EXPECT_EQ(qty->text(), "old");
}

TEST_F(FieldEdit, ExpressionsOnEnter)
{
    m_eval.RegisterVariable(QStringLiteral("a"), u'n', QStringLiteral("2"));
    m_eval.RegisterVariable(QStringLiteral("b"), u'n', QStringLiteral("3"));
    qty->SetDataType(u'n');
    qty->SetDecimal(2);
    // With a = 2 and b = 3 the result is 5, shown as 5.00 by the two decimals.
    qty->Expression = QStringLiteral("a+b");

    qty->ModeOfEntry = QStringLiteral("TO BE ENTERED");
    qty->setText(QStringLiteral("7"));
    Enter(qty);
    EXPECT_EQ(qty->text(), "7.00") << "a value typed in a TO BE ENTERED field is kept";
    // The expression is evaluated on entering, so the field is left before each new state to make
    // the next Enter a real one.
    Enter(next);
    qty->setText(QString());
    Enter(qty);
    EXPECT_EQ(qty->text(), "5.00") << "an empty TO BE ENTERED field takes the expression";
    Enter(next);

    qty->ModeOfEntry = QStringLiteral("CALCULATED");
    qty->setText(QStringLiteral("7"));
    Enter(qty);
    EXPECT_EQ(qty->text(), "5.00") << "a calculated field is evaluated again";
    Enter(next);
    qty->Expression = QStringLiteral("a-a");
    Enter(qty);
    EXPECT_EQ(qty->text(), "") << "a result of 0 shows as an empty field";
}

TEST_F(FieldEdit, CalculateItemOfTheFrameMenu)
{
    QMenu menu;
    QAction *calculate = menu.addAction(QStringLiteral("Calculate"));
    QAction *refresh = menu.addAction(QStringLiteral("Refresh"));
    qty->PopupMenu = &menu;
    // Both fields share one menu, so whichever field is entered has to set the visibility of the
    // items again.
    next->PopupMenu = &menu;
    m_eval.RegisterVariable(QStringLiteral("a"), u'n', QStringLiteral("2"));
    qty->SetDataType(u'n');
    qty->SetDWidth(8);
    qty->SetDecimal(2);
    qty->Expression = QStringLiteral("a*10");
    Enter(qty);
    EXPECT_TRUE(calculate->isVisible()) << "a field with an expression offers it";
    EXPECT_FALSE(refresh->isVisible());
    EXPECT_EQ(qty->text(), "20.00");
    // 123.45678 * 10 is 1234.5678, which four decimals hold in full; two decimals then round it to
    // 1,234.57.
    m_eval.RegisterVariable(QStringLiteral("a"), u'n', QStringLiteral("123.45678"));
    calculate->trigger();
    EXPECT_EQ(qty->text(), "1,234.57") << "taken to four decimals, written with the field's two";
    Enter(next);
    EXPECT_FALSE(calculate->isVisible()) << "a field without one hides it";
}

TEST_F(FieldEdit, NegativeValuesWhereOnlyPositiveOnesAreAllowed)
{
    qty->SetDataType(u'n');
    qty->OnlyPositive = true;
    // The minus sign is accepted as a key, and the refusal comes at the exit, as a message that
    // holds the field.
    TypeAndLeave(QStringLiteral("-5"));
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Qty [qty] : Negative values are not allowed"});
    EXPECT_TRUE(qty->hasFocus());
    qty->selectAll();
    Type(qty, QStringLiteral("5"));
    Enter(next);
    EXPECT_EQ(m_dialogs.texts().size(), 1);
    EXPECT_EQ(m_eval.GetVariable(QStringLiteral("qty")), "5");
}

TEST_F(FieldEdit, FocusToAnotherWindowRunsNoExit)
{
    qty->CanBeEmpty = false;
    Enter(qty);
    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    // The window system changes the active window asynchronously, so the test waits; checks made
    // at once could pass before any focus had moved.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << "another window taking the focus is no exit";
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window));
    EXPECT_EQ(m_events.count("qty:onenter"), 1) << "coming back is no new enter";
}

TEST_F(FieldEdit, RefusedKeysSayWhyAtTheControl)
{
    qty->SetDWidth(5);
    Enter(qty);
    // The first five keys fit the width and the sixth is refused at the key itself, hence exactly
    // one beep.
    Type(qty, QStringLiteral("abcdef"));
    EXPECT_EQ(qty->text(), "abcde");
    EXPECT_EQ(m_dialogs.beeps(), 1);
    EXPECT_EQ(QToolTip::text(), "Width cannot exceed 5 characters.");
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << "a refused key shows no box";
}

// A paste goes in whole or not at all. "ab" plus "cdefg" would be 7 characters in a width of 5, so
// "ab" stays and nothing is cut to fit. Likewise "-1" after "5" is refused, where typing would
// just drop the sign and keep the digit.
TEST_F(FieldEdit, PasteIsTypingAsAWhole)
{
    struct Case
    {
        char type;
        const char *before;
        const char *pasted;
        const char *after;
        bool refused;
    } cases[] = {
        {'c', "", "ab\ncd", "ab cd", false},
        {'c', "", "a\tb", "a b", false},
        {'c', "ab", "cdefg", "ab", true},
        {'n', "", "1,234.5", "1,234.5", false},
        {'n', "", "12a", "", true},
        {'n', "5", "-1", "5", true},
        {'d', "", "12/12/2023", "12/12/2023", false},
        {'d', "", "12/12/20234", "  /  /    ", true},
    };
    qty->SetDWidth(5);
    for (const Case &c : cases) {
        m_dialogs.clear();
        qty->SetDataType(QChar(c.type));
        if (c.type == 'c')
            qty->SetDWidth(5);
        qty->setText(QString::fromLatin1(c.before));
        Enter(qty);
        // A selection left by entering would be replaced by the paste. Without one and with the
        // caret at the end, the pasted text is added to what is there, so "5" and "-1" meet as
        // "5-1".
        qty->deselect();
        qty->end(false);
        Paste(qty, QString::fromLatin1(c.pasted));
        EXPECT_EQ(qty->text(), QString::fromLatin1(c.after)) << c.pasted;
        const QStringList expected =
            c.refused ? QStringList{"Qty [qty] : Pasted text cannot be entered in this field"} : QStringList{};
        EXPECT_EQ(m_dialogs.texts(), expected) << c.pasted;
        Enter(next);
    }
}

// The same arrangement with a multi-line control first. The memo is wired up here by hand: caption
// for the messages, evaluator for values and expressions, and the event hook that fills m_events.
class FieldMemo : public EntryFixture
{
protected:
    void SetUp() override
    {
        EntryFixture::SetUp();
        memo = Add<TKorvexMemo>(QStringLiteral("note"), 10, 10, 200, 80);
        memo->FieldCaption = QStringLiteral("Note");
        memo->Parser = &m_eval;
        memo->OnFireEvent = [this](const QString &field, const QString &event) { m_events << field + u':' + event; };
        next = AddEdit(QStringLiteral("next"), 120);
        ShowWindow();
    }
    TKorvexMemo *memo = nullptr;
    TKorvexEdit *next = nullptr;
};

TEST_F(FieldMemo, WidthIsCheckedWhateverValidationSays)
{
    memo->SetDWidth(5);
    // In the one-line field this switches the width check off; the memo still reports the width
    // and holds the focus.
    memo->Validation = false;
    memo->setPlainText(QStringLiteral("abcdef"));
    Enter(memo);
    Enter(next);
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Note [note] : Width cannot exceed 5 characters."});
    EXPECT_TRUE(memo->hasFocus());
    EXPECT_EQ(m_eval.GetVariable(QStringLiteral("note")), "abcdef");
    EXPECT_EQ(m_eval.LastVarType, "c") << "a memo's value is always text";
}

TEST_F(FieldMemo, NumberWidthCountsGroupsAndDecimals)
{
    memo->SetDataType(u'n');
    EXPECT_EQ(memo->DataType(), u'N');
    memo->SetDWidth(8);
    memo->SetDecimal(2);
    // Of width 8, the point and two decimals take 3, which leaves five digits. Grouped as 99,999
    // they need 6 characters, so the text may be 9 long, one more than the width.
    EXPECT_EQ(memo->MaxWidth(), 3 + int(QStringLiteral("99,999").size())) << "point and two decimals plus 99,999";
}

TEST_F(FieldMemo, EnterKeyRecalculatesAndZeroStays)
{
    m_eval.RegisterVariable(QStringLiteral("a"), u'n', QStringLiteral("2"));
    memo->Expression = QStringLiteral("a-a");
    Enter(memo);
    EXPECT_EQ(memo->toPlainText(), "0") << "the memo has no zero-means-empty rule";
    m_eval.RegisterVariable(QStringLiteral("a"), u'n', QStringLiteral("4"));
    memo->Expression = QStringLiteral("a*2");
    // Return evaluates the expression again instead of adding a line: a is now 4, so a*2 gives 8.
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_EQ(memo->toPlainText(), "8");
}

TEST_F(FieldMemo, PasteKeepsLineBreaksWithinTheWidth)
{
    memo->SetDWidth(6);
    Enter(memo);
    // Break and tab count as one character each, so this text is 5 long and fits in 6. It also
    // stays as it is, where the one-line field turns both into spaces. Four more characters would
    // make 9.
    Paste(memo, QStringLiteral("a\nb\tc"));
    EXPECT_EQ(memo->toPlainText(), "a\nb\tc");
    Paste(memo, QStringLiteral("defg"));
    EXPECT_EQ(memo->toPlainText(), "a\nb\tc") << "the paste would pass the width";
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Note [note] : Pasted text cannot be entered in this field"});
}

} // namespace

#include "FieldEditTest.moc"
