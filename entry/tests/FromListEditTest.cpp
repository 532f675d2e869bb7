// The pick-from-list edit over a company table on an active window: following the typed text, walking the list,
// the exit's selection check, the auto-fill of linked fields, the keys that hide the list and where it opens.
#include "entry/tests/EntryFixture.h"

#include "entry/UFromListEdit.h"
#include "platform/Exception.h"
#include "shell/TPGDate.h"

#include <QAction>
#include <QMenu>
#include <QToolTip>

namespace {

// Drives a pick-from-list edit through keys, mouse and focus changes and checks the row it settles
// on. The fixture binds the cust field to a query over CUSTOMER and adds a plain edit, next, as
// somewhere for the focus to go. Typing moves the query and the drop-down list; leaving the field
// checks the text, sets SelectedId and the evaluator variable, and fires onexit. Events are
// collected in m_events as "field:event", and messages in the scripted dialogs. The window must be
// shown before a field is entered.
class FromListEdit : public CompanyFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, since the lines after it use the window, database and
        // evaluator it provides.
        CompanyFixture::SetUp();
        cust = Add<TFromListEdit>(QStringLiteral("cust"), 10, 10);
        cust->FieldCaption = QStringLiteral("Customer");
        cust->Parser = &m_eval;
        cust->OnFireEvent = [this](const QString &field, const QString &event) { m_events << field + u':' + event; };
        // The id comes first and the shown name second. Sorting by name fixes the walk: Abacus,
        // Abbey, Baker.
        cust->SetSearchQuery(Query(QStringLiteral("SELECT CustomerId, CustName, City, Phone FROM CUSTOMER ORDER BY CustName")));
        next = AddEdit(QStringLiteral("next"), 200);
    }

    // Reads the row the list's query stands on, which can differ from the field's text: after
    // typing "ab" the text is still "ab" while the row is Abacus. It needs a bound query.
    QString CurrentName() { return cust->SearchQuery()->FieldByName(QStringLiteral("CustName")).AsString(); }

    TFromListEdit *cust = nullptr;
    TKorvexEdit *next = nullptr;
};

TEST_F(FromListEdit, TypingFollowsTheListAndDownWalksIt)
{
    ShowWindow();
    Enter(cust);
    Type(cust->InnerEdit, QStringLiteral("ab"));
    EXPECT_TRUE(cust->ListVisible());
    EXPECT_EQ(CurrentName(), "Abacus") << "the first row beginning with the text, whatever its case";
    // Down goes from the matched row 0 to row 1 and, unlike typing, puts that row's name into the
    // field.
    QTest::keyClick(cust->InnerEdit, Qt::Key_Down);
    EXPECT_EQ(cust->Text(), "Abbey");
    EXPECT_EQ(cust->DropGrid->currentIndex().row(), 1) << "the list shows the row the field holds";
    // Return closes the list but the field is not left yet; the exit checks follow with the move
    // to next.
    QTest::keyClick(cust->InnerEdit, Qt::Key_Return);
    EXPECT_FALSE(cust->ListVisible());
    Enter(next);
    EXPECT_EQ(cust->SelectedId(), 2);
    EXPECT_EQ(m_eval.GetVariable(QStringLiteral("cust")), "Abbey");
    EXPECT_TRUE(m_events.contains("cust:onexit"));
    EXPECT_TRUE(m_dialogs.texts().isEmpty());
}

// A text no row holds is refused whether the list is open or closed: the message, the text kept to be corrected,
// no row chosen and the focus held on the field; a start of a name, with the list open, takes that row.
TEST_F(FromListEdit, TextTheListDoesNotHoldIsRefusedAndKept)
{
    struct Case
    {
        const char *typed;
        bool closeList;
        const char *message;   // "" for none
        const char *text;      // the field's text after the exit
    };
    // Bakr is close to Baker but is not the start of any name, so it is refused like zz. The
    // accepted case stands last, as it is the one that lets the focus go.
    const Case cases[] = {
        {"zz", true, "Invalid selection in field cust", "zz"},
        {"Bakr", false, "Invalid selection in field cust", "Bakr"},
        {"zz", false, "Invalid selection in field cust", "zz"},
        {"abb", false, "", "Abbey"},
    };
    ShowWindow();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        m_dialogs.clear();
        Enter(cust);
        // A refused text stays in the field, so each round first selects and deletes what the
        // previous one left.
        QTest::keyClick(cust->InnerEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(cust->InnerEdit, Qt::Key_Delete);
        Type(cust->InnerEdit, QString::fromLatin1(c.typed));
        if (c.closeList)
            QTest::keyClick(cust->InnerEdit, Qt::Key_Escape);
        EXPECT_EQ(cust->ListVisible(), !c.closeList);
        // An accepted start of a name already has its row marked in the open list before the exit;
        // a refused text must have none marked.
        if (!*c.message)
            EXPECT_TRUE(cust->DropGrid->currentIndex().isValid());
        else if (!c.closeList)
            EXPECT_FALSE(cust->DropGrid->currentIndex().isValid()) << "the list shows no row as current";
        QTest::keyClick(cust->InnerEdit, Qt::Key_Tab);
        EXPECT_EQ(m_dialogs.texts(), *c.message ? QStringList{QString::fromLatin1(c.message)} : QStringList());
        EXPECT_EQ(cust->Text(), QString::fromLatin1(c.text));
        if (*c.message) {
            // 0 means that no row is chosen.
            EXPECT_EQ(cust->SelectedId(), 0);
            EXPECT_TRUE(cust->InnerEdit->hasFocus()) << "the field that failed keeps the focus";
        } else {
            // "abb" passes over Abacus and is completed to Abbey, the row with id 2.
            EXPECT_EQ(cust->SelectedId(), 2);
            EXPECT_TRUE(next->hasFocus());
        }
    }
}

TEST_F(FromListEdit, OneValueListFillsAnEmptyFieldOnEnter)
{
    AddListValue(1, QStringLiteral("SO"), QStringLiteral("unit"), QStringLiteral("Nos"));
    auto *unit = Add<TFromListEdit>(QStringLiteral("unit"), 10, 60);
    unit->ModeOfEntry = QStringLiteral("FROM LIST");
    // The field is filled on entry because the query yields exactly one row and this flag is on;
    // nothing is typed.
    unit->PrefillSingleRow = true;
    unit->SetSearchQuery(Query(QStringLiteral("SELECT FromListValueid, FromListValue FROM FROMLISTVALUES WHERE Name = 'unit'")));
    ShowWindow();
    Enter(unit);
    EXPECT_EQ(unit->Text(), "Nos");
    EXPECT_EQ(unit->DisplayColumn, 1) << "column 0 is the numeric key, hidden in the list";
}

TEST_F(FromListEdit, NumberListKeysKeepWidthAndDecimals)
{
    auto *amount = Add<TFromListEdit>(QStringLiteral("amount"), 10, 60);
    amount->DataType = u'N';
    amount->DWidth = 6;
    amount->Decimal = 2;
    ShowWindow();
    Enter(amount);
    // The first three digits and the point pass; the 4 would be a third decimal and is dropped
    // with a tooltip instead of a dialog.
    Type(amount->InnerEdit, QStringLiteral("1.234"));
    EXPECT_EQ(amount->Text(), "1.23") << "a third decimal is refused";
    EXPECT_EQ(QToolTip::text(), "Decimal width cannot exceed 2");
    amount->SetText(QString());
    Type(amount->InnerEdit, QStringLiteral("1234567"));
    EXPECT_EQ(amount->Text(), "123456") << "a seventh character is refused";
    amount->SetText(QString());
    Type(amount->InnerEdit, QStringLiteral("1n2"));
    EXPECT_EQ(amount->Text(), "12") << "letters are no number keys";
    // One beep for each refused key: the 4, the 7 and the n.
    EXPECT_EQ(m_dialogs.beeps(), 3);
}

TEST_F(FromListEdit, AutoFillOnTypingAndOnExit)
{
    auto *city = AddEdit(QStringLiteral("city"), 60);
    auto *phone = AddEdit(QStringLiteral("phone"), 100);
    phone->Suggestive = true;
    auto *pin = AddEdit(QStringLiteral("pin"), 140);
    pin->Suggestive = true;
    TAutoFill fill;
    fill.Add(QStringLiteral("cust"), QStringLiteral("city"), u'c', QStringLiteral("City"), QStringLiteral("CUSTOMER"));
    // The source name is in capitals on purpose: links are matched to the field without regard to
    // case.
    fill.Add(QStringLiteral("CUST"), QStringLiteral("phone"), u'c', QStringLiteral("Phone"), QStringLiteral("CUSTOMER"));
    fill.Add(QStringLiteral("cust"), QStringLiteral("pin"), u'c', QStringLiteral("Phone"), QStringLiteral("CUSTOMER"));
    cust->AutoFillList = &fill;
    ShowWindow();

    // A suggestive field that already holds text, to show that typing overwrites it with Abbey's
    // 222.
    phone->setText(QStringLiteral("kept?"));
    Enter(cust);
    Type(cust->InnerEdit, QStringLiteral("Abbey"));
    EXPECT_EQ(cust->SelectedId(), 2);
    EXPECT_EQ(city->text(), "Bhopal");
    EXPECT_EQ(phone->text(), "222") << "typing a matching text fills every linked field, suggestive or not";

    // The exit's check fills only what is empty or not suggestive.
    Enter(next);
    city->setText(QStringLiteral("typed"));
    phone->setText(QStringLiteral("typed"));
    pin->setText(QString());
    // With the query closed and the text set by code, no keystroke has looked up Baker, so row 3
    // has to be found without typing.
    cust->SearchQuery()->Close();
    cust->SetText(QStringLiteral("Baker"));
    Enter(cust);
    Enter(next);
    EXPECT_EQ(cust->SelectedId(), 3);
    EXPECT_EQ(city->text(), "Chennai") << "not suggestive";
    EXPECT_EQ(phone->text(), "typed") << "suggestive and filled";
    EXPECT_EQ(pin->text(), "333") << "suggestive but empty";
}

TEST_F(FromListEdit, KeysThatHideAndShowTheList)
{
    ShowWindow();
    Enter(cust);
    Type(cust->InnerEdit, QStringLiteral("a"));
    ASSERT_TRUE(cust->ListVisible());
    QTest::keyClick(cust->InnerEdit, Qt::Key_F5);
    EXPECT_FALSE(cust->ListVisible()) << "F5";
    // Hiding the list with F5 is not lasting: the next letter opens it again.
    Type(cust->InnerEdit, QStringLiteral("b"));
    EXPECT_TRUE(cust->ListVisible()) << "a letter";
    QTest::keyClick(cust->InnerEdit, Qt::Key_Insert);
    EXPECT_FALSE(cust->ListVisible()) << "Insert";
    QTest::mouseDClick(cust->InnerEdit, Qt::LeftButton);
    EXPECT_TRUE(cust->ListVisible()) << "a double click toggles it";
    // Qt clips a child widget to its parent, so a list left inside the small edit could not show
    // below it.
    EXPECT_EQ(cust->DropGrid->parentWidget(), m_window) << "the open list belongs to the window";
    EXPECT_TRUE(cust->DropGrid->isColumnHidden(0)) << "the id column is not shown";
    Enter(next);
    EXPECT_FALSE(cust->ListVisible());
    EXPECT_EQ(cust->DropGrid->parentWidget(), cust) << "a closed list goes back to its control";
}

TEST_F(FromListEdit, WhereTheListOpens)
{
    auto *low = Add<TFromListEdit>(QStringLiteral("low"), 10, 280);
    // A list 200 wide starting at x 400 would reach to 600, past the window's right edge.
    auto *right = Add<TFromListEdit>(QStringLiteral("right"), 400, 60, 70);
    for (TFromListEdit *f : {low, right}) {
        f->SetSearchQuery(Query(QStringLiteral("SELECT CustomerId, CustName FROM CUSTOMER")));
        f->SetListWidth(200);
    }
    cust->SetListWidth(200);
    ShowWindow();

    Enter(cust);
    Type(cust->InnerEdit, QStringLiteral("a"));
    // The list starts 5 pixels under the field and is aligned with its left edge.
    EXPECT_EQ(cust->DropGrid->geometry().topLeft(), QPoint(10, 10 + cust->height() + 5)) << "below the field";

    Enter(low);
    Type(low->InnerEdit, QStringLiteral("a"));
    ASSERT_TRUE(low->ListVisible());
    // QRect::bottom() is the last row inside the rectangle, so one is added to get the edge;
    // right() is treated likewise below.
    EXPECT_EQ(low->DropGrid->geometry().bottom() + 1, 280) << "above a field near the window's bottom, ending at its top";

    Enter(right);
    Type(right->InnerEdit, QStringLiteral("a"));
    ASSERT_TRUE(right->ListVisible());
    EXPECT_EQ(right->DropGrid->geometry().right() + 1, m_window->width()) << "moved left to stay inside the window";
}

TEST_F(FromListEdit, EditFillsFromItsLookupQuery)
{
    auto *city = AddEdit(QStringLiteral("city"), 60);
    city->LookupQuery = Query(QStringLiteral("SELECT City FROM CUSTOMER WHERE CustName = :name"));
    // Called before the lookup runs so that the parameter can be filled in. A field outside a grid
    // is reported as row 1.
    city->OnBindQuery = [](TQuery *q, const QString &field, int row) {
        EXPECT_EQ(field, "city");
        EXPECT_EQ(row, 1);
        q->ParamByName(QStringLiteral("name")).SetAsString(QStringLiteral("Baker"));
    };
    ShowWindow();
    Enter(city);
    EXPECT_EQ(city->text(), "Chennai");
    Enter(next);

    // The same lookup would give Chennai again, so the kept text shows that a filled suggestive
    // field is passed over on entry.
    city->Suggestive = true;
    city->setText(QStringLiteral("typed"));
    Enter(city);
    EXPECT_EQ(city->text(), "typed") << "a suggestive field keeps its value";
}

TEST_F(FromListEdit, RefreshItemRunsTheListAgain)
{
    QMenu menu;
    QAction *calculate = menu.addAction(QStringLiteral("Calculate"));
    QAction *refresh = menu.addAction(QStringLiteral("Refresh"));
    cust->PopupMenu = &menu;
    ShowWindow();
    Enter(cust);
    // Entering the field adjusts the shared menu to it: Refresh is offered, Calculate is not.
    EXPECT_FALSE(calculate->isVisible());
    EXPECT_TRUE(refresh->isVisible());
    // The row is added after the field was entered, so it can be found only once the query has run
    // again.
    m_db->ExecSQL(QStringLiteral("INSERT INTO CUSTOMER VALUES (4, 'Aaron', 'Delhi', '444')"));
    refresh->trigger();
    Type(cust->InnerEdit, QStringLiteral("aa"));
    EXPECT_EQ(CurrentName(), "Aaron");
    EXPECT_EQ(cust->DropGrid->model()->rowCount(), 4);
}

TEST_F(FromListEdit, QueriesMayGoBeforeTheirControls)
{
    auto *city = AddEdit(QStringLiteral("city"), 60);
    city->LookupQuery = Query(QStringLiteral("SELECT City FROM CUSTOMER"));
    ShowWindow();
    Enter(cust);
    Type(cust->InnerEdit, QStringLiteral("a"));
    // Destroys the queries while both controls still refer to them. The controls must notice, so
    // SearchQuery returns null instead of a stale pointer, and typing and entering still work.
    m_queries.clear();
    EXPECT_EQ(cust->SearchQuery(), nullptr);
    Type(cust->InnerEdit, QStringLiteral("b"));
    Enter(city);
    EXPECT_EQ(city->text(), "") << "no query, no fill";
    // Deleted by hand so that the destructors run after the queries are gone.
    delete cust;
    delete city;
}

TEST_F(FromListEdit, ReadOnlyFieldTakesNoKeysButTabLeavesIt)
{
    cust->SetText(QStringLiteral("Abbey"));
    cust->SetReadOnly(true);
    ShowWindow();
    // A click gives the focus, which shows that a read-only field can still be entered; letters
    // and Down must then change nothing.
    QTest::mouseClick(cust->InnerEdit, Qt::LeftButton);
    ASSERT_TRUE(cust->InnerEdit->hasFocus());
    Type(cust->InnerEdit, QStringLiteral("x"));
    QTest::keyClick(cust->InnerEdit, Qt::Key_Down);
    EXPECT_EQ(cust->Text(), "Abbey");
    EXPECT_FALSE(cust->ListVisible());
    QTest::keyClick(cust->InnerEdit, Qt::Key_Tab);
    EXPECT_FALSE(cust->InnerEdit->hasFocus());
}

TEST_F(FromListEdit, ListNamesCannotChangeUnderABoundQuery)
{
    // This control has no search query, so both names may be set; cust got its query in SetUp and
    // must refuse them.
    TFromListEdit unbound;
    unbound.SetFieldName(QStringLiteral("unit"));
    unbound.SetTransType(QStringLiteral("SO"));
    EXPECT_EQ(unbound.FieldName(), "unit");
    // Caught by hand because the message is checked as well as the type.
    try {
        cust->SetFieldName(QStringLiteral("other"));
        FAIL() << "the name was taken";
    } catch (const EFromListEdit &e) {
        EXPECT_EQ(e.Message(), "Can not assign when Search query is assigned");
    }
    EXPECT_THROW(cust->SetTransType(QStringLiteral("SO")), EFromListEdit);
}

TEST_F(FromListEdit, MandatoryAndWidthMessages)
{
    cust->CanBeEmpty = false;
    cust->DWidth = 4;
    ShowWindow();
    Enter(cust);
    // The first attempt to leave is refused with a message and the focus comes back. The second
    // goes through without any change, so an empty mandatory field does not hold the user for
    // good.
    Enter(next);
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Customer [cust] :  Cannot be empty"});
    EXPECT_TRUE(cust->InnerEdit->hasFocus());
    EXPECT_FALSE(m_events.contains("cust:onexit"));
    Enter(next);
    EXPECT_TRUE(m_events.contains("cust:onexit")) << "leaving again unchanged goes on";

    m_dialogs.clear();
    // Abacus has six characters against a width of 4. Set by code, it bypasses the check on single
    // keys and is caught on exit.
    cust->SetText(QStringLiteral("Abacus"));
    Enter(cust);
    Enter(next);
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Customer [cust] : Text exceeds maximum width for the field"});
}

TEST_F(FromListEdit, PasteIntoTheList)
{
    ShowWindow();
    Enter(cust);
    // The result "Ab bey" matches no customer, which is why the first attempt to leave the field
    // below is refused.
    Paste(cust->InnerEdit, QStringLiteral("Ab\nbey"));
    EXPECT_EQ(cust->Text(), "Ab bey") << "a line break becomes a blank";
    auto *amount = Add<TFromListEdit>(QStringLiteral("amount"), 10, 60);
    amount->FieldCaption = QStringLiteral("Amount");
    amount->DataType = u'N';
    amount->DWidth = 6;
    amount->Decimal = 2;
    // Qt keeps a child added to a window already on screen hidden until it is shown, and a hidden
    // control cannot take the focus.
    amount->show();
    Enter(amount);
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Invalid selection in field cust"}) << "no row is called that";
    m_dialogs.clear();
    // Emptying cust lets the focus go, since an empty text is accepted here.
    QTest::keyClick(cust->InnerEdit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(cust->InnerEdit, Qt::Key_Delete);
    Enter(amount);
    Paste(amount->InnerEdit, QStringLiteral("12.345"));
    // The six characters fit the width, but three decimals exceed the two allowed. A paste is
    // refused as a whole, whereas typing drops just the surplus digit.
    EXPECT_EQ(amount->Text(), "");
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Amount [amount] : Pasted text cannot be entered in this field"});
}

} // namespace
