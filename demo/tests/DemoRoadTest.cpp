// The demo's "Sales Invoice" entered, saved, reloaded, changed and deleted through the main bar and the entry
// window, as a user does it with the keyboard and the mouse.
#include "demo/tests/DemoRoadFixture.h"

#include "entry/tests/RenderCheck.h"
#include "shell/GridTotalsBar.h"

#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QGuiApplication>
#include <QTableView>

TEST_F(DemoRoad, AnInvoiceIsEnteredSavedReloadedChangedAndDeleted)
{
    SignIn();
    TFRMGenInputForm *w = OpenOption(QStringLiteral("Sales Invoice"));
    ASSERT_NE(w, nullptr) << m_dialogs.texts().join('|').toStdString();
    InvoiceScreen s(w);
    ASSERT_TRUE(s.Complete());
    EXPECT_EQ(w->windowTitle(), "Sales Invoice");
    EXPECT_FALSE(s.number->Readonly());

    // The date through its mask, the customer by type-ahead (the city follows).
    Enter(s.date);
    QTest::keyClick(s.date, Qt::Key_Home);
    QTest::keyClicks(s.date, QStringLiteral("15032024"));
    EXPECT_EQ(s.date->text(), "15/03/2024");
    Enter(s.customer->InnerEdit);
    QTest::keyClicks(s.customer->InnerEdit, QStringLiteral("bha"));
    EXPECT_TRUE(s.customer->ListVisible());
    Enter(s.remarks);
    EXPECT_EQ(s.customer->Text(), "Bharat Stores") << "leaving takes the list's row";
    EXPECT_EQ(s.city->text(), "Mumbai");
    QTest::keyClicks(s.remarks, QStringLiteral("Urgent"));

    // Two lines by item look-up and quantity: the rate fills, the amount and the totals follow.
    Enter(s.lines->InnerGrid());
    EXPECT_EQ(s.lines->Col(), 1);
    s.Keys(QStringLiteral("bo"));
    s.Key(Qt::Key_Tab);
    EXPECT_EQ(s.lines->Cells(3, 1), "2.50");
    s.Keys(QStringLiteral("4"));
    s.Key(Qt::Key_Tab);
    s.Key(Qt::Key_Tab);
    EXPECT_EQ(s.lines->Row(), 2) << "the calculated amount is passed over";
    s.Keys(QStringLiteral("pa"));
    s.Key(Qt::Key_Tab);
    s.Keys(QStringLiteral("2"));
    s.Key(Qt::Key_Tab);
    s.Key(Qt::Key_Tab);
    EXPECT_EQ(s.Line(1), "Bolt M8|4.00|2.50|10.00");
    EXPECT_EQ(s.Line(2), "Paint 1L|2.00|245.00|490.00");
    EXPECT_EQ(s.lines->KorvexBar()->PanelText(4), "500.00");
    EXPECT_EQ(s.lines->KorvexBar()->PanelText(2), "6.00");
    ASSERT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join('|').toStdString();

    // Save from the tool bar: the invoice's number is announced and the screen is ready for the next one.
    QTest::mouseClick(ToolButton(w, QStringLiteral("&Save")), Qt::LeftButton);
    EXPECT_EQ(m_dialogs.texts(), QStringList{"InvoiceNo = SINV000004"});
    m_dialogs.clear();
    EXPECT_EQ(Rows(QStringLiteral("SELECT InvoiceNo, InvoiceDate, Customer, City, Remarks FROM SINVMAIN") + TestInvoices),
              QStringList{"SINV000004|2024-03-15|" + Rows("SELECT CUSTOMERSid FROM CUSTOMERS WHERE CustomerName = 'Bharat Stores'").value(0)
                          + "|Mumbai|Urgent"});
    EXPECT_EQ(Rows("SELECT l.Item, l.Qty, l.Rate, l.Amount FROM SINVLINES l JOIN SINVMAIN m ON m.SINVMAINid = l.SINVMAINId "
                   "WHERE m.InvoiceNo > 'SINV000003' ORDER BY l.SINVLINESid"),
              QStringList({Rows("SELECT ITEMSid FROM ITEMS WHERE ItemName = 'Bolt M8'").value(0) + "|4|2.5|10",
                           Rows("SELECT ITEMSid FROM ITEMS WHERE ItemName = 'Paint 1L'").value(0) + "|2|245|490"}));
    // The standard columns: the record's site and who saved it.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM SINVLINES") + TestLines + " AND SiteNo = 1 AND UserName = 'korvex' AND ModifiedOn IS NOT NULL"),
              QStringList{"2"});
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM SINVMAIN WHERE SINVMAINid IS NULL OR SINVMAINid = 0"), QStringList{"0"});
    EXPECT_EQ(Rows("SELECT LastNo FROM SEQUENCE WHERE TransType = 'SINV'"), QStringList{"5"});
    const QStringList lineIds = Rows(QStringLiteral("SELECT SINVLINESid FROM SINVLINES") + TestLines + " ORDER BY SINVLINESid");
    EXPECT_EQ(s.customer->Text(), "");
    EXPECT_EQ(s.lines->Cells(1, 1), "");

    // New, then Prior shows the saved invoice.
    QTest::mouseClick(ToolButton(w, QStringLiteral("&New")), Qt::LeftButton);
    QTest::mouseClick(ToolButton(w, QStringLiteral("&Prior")), Qt::LeftButton);
    EXPECT_EQ(s.Header(), "SINV000004|15/03/2024|Bharat Stores|Mumbai|Urgent");
    EXPECT_EQ(w->windowTitle(), "Sales Invoice [Modification]");
    EXPECT_EQ(s.Line(1), "Bolt M8|4.00|2.50|10.00");
    EXPECT_EQ(s.Line(2), "Paint 1L|2.00|245.00|490.00");
    EXPECT_EQ(s.lines->KorvexBar()->PanelText(4), "500.00");
    ASSERT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join('|').toStdString();
    // The window with the saved invoice, as a picture beside the test binary.
    SaveAndCheck(w, QStringLiteral("demo-sales-invoice.png"));
    // The stored invoice's number takes no typing; a new invoice's number does, as its sequence allows.
    Enter(s.number);
    QTest::keyClick(s.number, Qt::Key_End);
    QTest::keyClicks(s.number, QStringLiteral("9"));
    EXPECT_EQ(s.number->text(), "SINV000004");
    EXPECT_TRUE(s.number->Readonly());

    // A changed quantity changes that one row.
    Enter(s.lines->InnerGrid());
    s.lines->SelectCell(2, 1);
    s.Keys(QStringLiteral("5"));
    s.Key(Qt::Key_Tab);
    s.Key(Qt::Key_Tab);
    EXPECT_EQ(s.Line(1), "Bolt M8|5.00|2.50|12.50") << "the amount follows as the cursor passes it";
    EXPECT_EQ(s.lines->KorvexBar()->PanelText(4), "502.50");
    QTest::mouseClick(ToolButton(w, QStringLiteral("&Save")), Qt::LeftButton);
    EXPECT_EQ(m_dialogs.texts(), QStringList{"InvoiceNo = SINV000004"});
    m_dialogs.clear();
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM SINVMAIN") + TestInvoices), QStringList{"1"});
    EXPECT_EQ(Rows(QStringLiteral("SELECT Qty, Amount FROM SINVLINES") + TestLines + " ORDER BY SINVLINESid"), QStringList({"5|12.5", "2|490"}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT SINVLINESid FROM SINVLINES") + TestLines + " ORDER BY SINVLINESid"), lineIds) << "the rows are the same rows";
    EXPECT_EQ(Rows("SELECT LastNo FROM SEQUENCE WHERE TransType = 'SINV'"), QStringList{"5"});

    // Delete, answered Yes, removes the rows and shows a new invoice.
    m_dialogs.answer(mrYes);
    QTest::mouseClick(ToolButton(w, QStringLiteral("&Delete")), Qt::LeftButton);
    EXPECT_EQ(m_dialogs.texts(), QStringList({"Deleted entries cannot be recovered proceed ?"}));
    EXPECT_EQ(w->windowTitle(), "Sales Invoice") << "a new invoice's title";
    m_dialogs.clear();
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM SINVMAIN") + TestInvoices), QStringList{"0"});
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM SINVLINES") + TestLines), QStringList{"0"});
    EXPECT_TRUE(w->IsNew);
    EXPECT_FALSE(s.number->Readonly()) << "a new invoice's number is as designed";
    EXPECT_EQ(s.customer->Text(), "");
    EXPECT_EQ(s.lines->Cells(1, 1), "");

    // Close, answered Yes, takes the window out of the switch box.
    auto *box = Child<QComboBox>(m_form.get(), QStringLiteral("cboSwitch"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(OpenWindows::Instance().Count(), 1);
    QPointer<TFRMGenInputForm> guard(w);
    m_dialogs.answer(mrYes);
    QTest::mouseClick(ToolButton(w, QStringLiteral("&Close")), Qt::LeftButton);
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Do you want to close?"});
    KORVEX_TRY_VERIFY(guard.isNull() || !guard->isVisible());
    EXPECT_EQ(OpenWindows::Instance().Count(), 0);
    EXPECT_EQ(box->findText(QStringLiteral("Sales Invoice"), Qt::MatchFixedString), -1);
}

// Bad input into the invoice: each gives its message, what was typed elsewhere stays, and the corrected invoice
// saves once.
TEST_F(DemoRoad, BadInputIsRefusedFieldByFieldAndTheCorrectedInvoiceSaves)
{
    SignIn();
    TFRMGenInputForm *w = OpenOption(QStringLiteral("Sales Invoice"));
    ASSERT_NE(w, nullptr) << m_dialogs.texts().join('|').toStdString();
    InvoiceScreen s(w);
    ASSERT_TRUE(s.Complete());
    Enter(s.remarks);
    QTest::keyClicks(s.remarks, QStringLiteral("Call first"));

    // A date that does not exist.
    Enter(s.date);
    QTest::keyClick(s.date, Qt::Key_Home);
    QTest::keyClicks(s.date, QStringLiteral("31022024"));
    Enter(s.customer->InnerEdit);
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Date [InvoiceDate] : Invalid date/time"});
    EXPECT_TRUE(s.date->hasFocus()) << "the focus goes back to the date";
    EXPECT_EQ(s.date->text(), "31/02/2024") << "the typed text stays to be corrected";
    m_dialogs.clear();
    QTest::keyClick(s.date, Qt::Key_Home);
    QTest::keyClicks(s.date, QStringLiteral("29022024"));

    // A customer the list does not hold.
    Enter(s.customer->InnerEdit);
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join('|').toStdString();
    QTest::keyClicks(s.customer->InnerEdit, QStringLiteral("zz"));
    QTest::keyClick(s.customer->InnerEdit, Qt::Key_Escape);
    Enter(s.remarks);
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Invalid selection in field Customer"});
    EXPECT_EQ(s.customer->Text(), "zz") << "the text stays to be corrected";
    EXPECT_TRUE(s.customer->InnerEdit->hasFocus());
    m_dialogs.clear();
    QTest::keyClick(s.customer->InnerEdit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(s.customer->InnerEdit, QStringLiteral("asha"));
    Enter(s.remarks);
    EXPECT_EQ(s.customer->Text(), "Asha Traders");
    EXPECT_EQ(s.city->text(), "Pune");

    // "12a" pasted into the quantity is refused whole; a quantity of 0 is refused when the cell is left.
    Enter(s.lines->InnerGrid());
    s.Keys(QStringLiteral("ce"));
    s.Key(Qt::Key_Tab);
    EXPECT_EQ(s.lines->Cells(3, 1), "380.00");
    QGuiApplication::clipboard()->setText(QStringLiteral("12a"));
    s.Keys(QStringLiteral("1"));
    s.Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(m_dialogs.texts().size(), 1);
    EXPECT_TRUE(m_dialogs.texts().first().startsWith("Qty [Qty] : ")) << m_dialogs.texts().first().toStdString();
    auto *editor = qobject_cast<QLineEdit *>(s.lines->CellEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "1") << "refused whole";
    m_dialogs.clear();
    s.Key(Qt::Key_Backspace);
    s.Keys(QStringLiteral("0"));
    s.Key(Qt::Key_Tab);
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Qty [Qty] - Cannot be left empty"});
    EXPECT_EQ(s.lines->Col(), 2) << "the cursor stays on the quantity";
    m_dialogs.clear();

    // Nothing typed elsewhere was lost.
    EXPECT_EQ(s.Header(), "SINV000004|29/02/2024|Asha Traders|Pune|Call first") << "the number shown is the next one";
    EXPECT_EQ(s.lines->Cells(1, 1), "Cement Bag");

    s.Keys(QStringLiteral("3"));
    s.Key(Qt::Key_Tab);
    s.Key(Qt::Key_Tab);
    EXPECT_EQ(s.Line(1), "Cement Bag|3.00|380.00|1,140.00");
    QTest::mouseClick(ToolButton(w, QStringLiteral("&Save")), Qt::LeftButton);
    EXPECT_EQ(m_dialogs.texts(), QStringList{"InvoiceNo = SINV000004"});
    EXPECT_EQ(Rows(QStringLiteral("SELECT InvoiceNo, InvoiceDate, City, Remarks FROM SINVMAIN") + TestInvoices),
              QStringList{"SINV000004|2024-02-29|Pune|Call first"});
    EXPECT_EQ(Rows(QStringLiteral("SELECT Qty, Amount FROM SINVLINES") + TestLines), QStringList{"3|1140"});
}

// The customer look-up takes only what its list holds: a name it does not hold is refused with the text kept and
// the city it fills emptied; the start of a name takes that customer.
TEST_F(DemoRoad, TheCustomerLookUpRefusesANameItsListDoesNotHold)
{
    SignIn();
    TFRMGenInputForm *w = OpenOption(QStringLiteral("Sales Invoice"));
    ASSERT_NE(w, nullptr) << m_dialogs.texts().join('|').toStdString();
    InvoiceScreen s(w);
    ASSERT_TRUE(s.Complete());
    struct Case
    {
        const char *typed;
        QStringList messages;
        const char *customer;
        const char *city;
        bool held;   // the focus stays on the customer
    };
    const Case cases[] = {
        {"Asha", {}, "Asha Traders", "Pune", false},
        {"Zeta Corp", {"Invalid selection in field Customer"}, "Zeta Corp", "", true},
        {"Bha", {}, "Bharat Stores", "Mumbai", false},
        {"", {"Customer [Customer] :  Cannot be empty"}, "", "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        m_dialogs.clear();
        Enter(s.customer->InnerEdit);
        QTest::keyClick(s.customer->InnerEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(s.customer->InnerEdit, Qt::Key_Delete);
        QTest::keyClicks(s.customer->InnerEdit, QString::fromLatin1(c.typed));
        if (s.customer->ListVisible())
            EXPECT_GE(s.customer->DropGrid->width(), s.customer->width()) << "the list is as wide as its field";
        QTest::keyClick(s.customer->InnerEdit, Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_EQ(m_dialogs.texts(), c.messages);
        EXPECT_EQ(s.customer->Text(), QString::fromLatin1(c.customer));
        EXPECT_EQ(s.city->text(), QString::fromLatin1(c.city));
        EXPECT_EQ(s.customer->InnerEdit->hasFocus(), c.held);
    }

    // The city is the customer's, written by the save: the Tab passes it, and typing into it changes nothing.
    Enter(s.customer->InnerEdit);
    QTest::keyClicks(s.customer->InnerEdit, QStringLiteral("Bha"));
    QTest::keyClick(s.customer->InnerEdit, Qt::Key_Tab);
    EXPECT_TRUE(s.remarks->hasFocus());
    QTest::mouseClick(s.city, Qt::LeftButton);
    QTest::keyClicks(s.city, QStringLiteral("Delhi"));
    EXPECT_EQ(s.city->text(), "Mumbai");
}

// The item look-up of the invoice's lines takes only what its list holds, as the customer's does: a name it does not
// hold is refused with the text kept, no rate filled and the cursor held; the start of a name takes that item.
TEST_F(DemoRoad, TheItemLookUpOfTheLinesRefusesANameItsListDoesNotHold)
{
    SignIn();
    TFRMGenInputForm *w = OpenOption(QStringLiteral("Sales Invoice"));
    ASSERT_NE(w, nullptr) << m_dialogs.texts().join('|').toStdString();
    InvoiceScreen s(w);
    ASSERT_TRUE(s.Complete());
    struct Case
    {
        const char *typed;
        QStringList messages;
        const char *item, *rate;
        int column;   // where the cursor is afterwards
    };
    // One after the other into the first line's item: what is typed into a refused cell replaces its text.
    const Case cases[] = {
        {"zzz", {"Invalid selection inItem [Item]"}, "zzz", "", 1},
        {"Paint 1Lx", {"Invalid selection inItem [Item]"}, "Paint 1Lx", "", 1},
        {"bo", {}, "Bolt M8", "2.50", 2},
    };
    Enter(s.lines->InnerGrid());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        m_dialogs.clear();
        s.Keys(QString::fromLatin1(c.typed));
        s.Key(Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_EQ(m_dialogs.texts(), c.messages);
        EXPECT_EQ(s.lines->Cells(1, 1), QString::fromLatin1(c.item));
        EXPECT_EQ(s.lines->Cells(3, 1), QString::fromLatin1(c.rate));
        EXPECT_EQ(s.lines->Col(), c.column);
    }
}

// Next on the last invoice says so and keeps it on the screen; Prior and Next still browse from there.
TEST_F(DemoRoad, NextOnTheLastInvoiceSaysSoAndKeepsIt)
{
    SignIn();
    TFRMGenInputForm *w = OpenOption(QStringLiteral("Sales Invoice"));
    ASSERT_NE(w, nullptr) << m_dialogs.texts().join('|').toStdString();
    InvoiceScreen s(w);
    ASSERT_TRUE(s.Complete());
    QTest::mouseClick(ToolButton(w, QStringLiteral("&Prior")), Qt::LeftButton);
    ASSERT_EQ(s.number->text(), "SINV000003");
    const QString shown = s.Header();
    const QString line = s.Line(1);
    QTest::mouseClick(ToolButton(w, QStringLiteral("Nex&t")), Qt::LeftButton);
    EXPECT_EQ(m_dialogs.texts(), QStringList{"This is the last transaction."});
    EXPECT_FALSE(w->IsNew);
    EXPECT_EQ(s.Header(), shown);
    EXPECT_EQ(s.Line(1), line);
    EXPECT_EQ(w->windowTitle(), "Sales Invoice [Modification]");
    m_dialogs.clear();
    QTest::mouseClick(ToolButton(w, QStringLiteral("&Prior")), Qt::LeftButton);
    EXPECT_EQ(s.number->text(), "SINV000002");
    QTest::mouseClick(ToolButton(w, QStringLiteral("Nex&t")), Qt::LeftButton);
    EXPECT_EQ(s.number->text(), "SINV000003");
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join('|').toStdString();
}

// A customer entered in another window is in the invoice's look-up once the person refreshes it from the field's
// pop-up menu.
TEST_F(DemoRoad, RefreshFromTheLookUpsMenuReadsTheListAgain)
{
    SignIn();
    TFRMGenInputForm *w = OpenOption(QStringLiteral("Sales Invoice"));
    ASSERT_NE(w, nullptr) << m_dialogs.texts().join('|').toStdString();
    InvoiceScreen s(w);
    ASSERT_TRUE(s.Complete());
    Enter(s.customer->InnerEdit);
    Enter(s.remarks);

    TFRMGenInputForm *customers = OpenOption(QStringLiteral("Customers"));
    ASSERT_NE(customers, nullptr);
    auto *name = customers->findChild<TKorvexEdit *>(QStringLiteral("CustomerName"));
    auto *city = customers->findChild<TKorvexEdit *>(QStringLiteral("City"));
    ASSERT_TRUE(name && city);
    Enter(name);
    QTest::keyClicks(name, QStringLiteral("Delta Hardware"));
    Enter(city);
    QTest::keyClicks(city, QStringLiteral("Agra"));
    QTest::mouseClick(ToolButton(customers, QStringLiteral("&Save")), Qt::LeftButton);
    ASSERT_EQ(Rows("SELECT City FROM CUSTOMERS WHERE CustomerName = 'Delta Hardware'"), QStringList{"Agra"})
        << m_dialogs.texts().join('|').toStdString();
    m_dialogs.clear();

    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    auto typeAndLeave = [&] {
        Enter(s.customer->InnerEdit);
        QTest::keyClick(s.customer->InnerEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(s.customer->InnerEdit, QStringLiteral("Delta Hardware"));
        QTest::keyClick(s.customer->InnerEdit, Qt::Key_Tab);
        QApplication::processEvents();
    };
    typeAndLeave();
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Invalid selection in field Customer"}) << "the list as it was read";
    m_dialogs.clear();

    // The right-click the window system delivers, then a click on "Refresh".
    QWidget *edit = s.customer->InnerEdit;
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(edit, &rightClick);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "the frame's pop-up opens";
    QAction *refresh = nullptr;
    for (QAction *a : menu->actions())
        if (a->text() == QLatin1String("Refresh") && a->isVisible())
            refresh = a;
    ASSERT_NE(refresh, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(refresh).center());
    QApplication::processEvents();

    typeAndLeave();
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join('|').toStdString();
    EXPECT_EQ(s.customer->Text(), "Delta Hardware");
    EXPECT_EQ(s.city->text(), "Agra");
}

// The road typed as a person types it, every Save clicked while the last field is still being edited: an item
// with its unit from the value list, then an invoice whose last quantity is still in its cell; the stored invoice
// changed, the program minimised and restored through the main bar, and the change saved.
TEST_F(DemoRoad, EverySaveClickedWhileTheLastFieldIsBeingEditedSavesWhatWasTyped)
{
    SignIn();
    TFRMGenInputForm *items = OpenOption(QStringLiteral("Items"));
    ASSERT_NE(items, nullptr) << m_dialogs.texts().join('|').toStdString();
    auto *name = Child<TKorvexEdit>(items, QStringLiteral("ItemName"));
    auto *unit = Child<TFromListEdit>(items, QStringLiteral("Unit"));
    auto *rate = Child<TKorvexEdit>(items, QStringLiteral("Rate"));
    ASSERT_TRUE(name && unit && rate);
    Enter(name);
    QTest::keyClicks(name, QStringLiteral("Hinge"));
    Enter(unit->InnerEdit);
    QTest::keyClicks(unit->InnerEdit, QStringLiteral("Box"));
    Enter(rate);
    QTest::keyClicks(rate, QStringLiteral("12.5"));
    QTest::mouseClick(ToolButton(items, QStringLiteral("&Save")), Qt::LeftButton);
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join('|').toStdString();
    EXPECT_EQ(Rows("SELECT Unit, Rate FROM ITEMS WHERE ItemName = 'Hinge'"), QStringList{"Box|12.5"});
    m_dialogs.clear();

    TFRMGenInputForm *w = OpenOption(QStringLiteral("Sales Invoice"));
    ASSERT_NE(w, nullptr) << m_dialogs.texts().join('|').toStdString();
    InvoiceScreen s(w);
    ASSERT_TRUE(s.Complete());
    StartInvoice(s, QStringLiteral("15032024"), QStringLiteral("bha"));
    s.Keys(QStringLiteral("hi"));
    s.Key(Qt::Key_Tab);
    EXPECT_EQ(s.lines->Cells(3, 1), "12.50") << "the new item's rate";
    s.Keys(QStringLiteral("4"));
    s.Key(Qt::Key_Tab);
    s.Key(Qt::Key_Tab);
    s.Keys(QStringLiteral("pa"));
    s.Key(Qt::Key_Tab);
    s.Keys(QStringLiteral("2"));
    ASSERT_NE(s.lines->CellEditor(), nullptr) << "the last quantity is still being edited";
    QTest::mouseClick(ToolButton(w, QStringLiteral("&Save")), Qt::LeftButton);
    EXPECT_EQ(m_dialogs.texts(), QStringList{"InvoiceNo = SINV000004"});
    m_dialogs.clear();
    EXPECT_EQ(Rows(QStringLiteral("SELECT InvoiceDate, City FROM SINVMAIN") + TestInvoices), QStringList{"2024-03-15|Mumbai"});
    EXPECT_EQ(Rows("SELECT i.ItemName, l.Qty, l.Rate, l.Amount FROM SINVLINES l JOIN ITEMS i ON i.ITEMSid = l.Item "
                   "WHERE l.SINVMAINId IN (SELECT SINVMAINid FROM SINVMAIN WHERE InvoiceNo > 'SINV000003') ORDER BY l.SINVLINESRow"),
              QStringList({"Hinge|4|12.5|50", "Paint 1L|2|245|490"}));

    // The stored invoice changed, the program minimised and restored: the change is there and saves.
    QTest::mouseClick(ToolButton(w, QStringLiteral("&Prior")), Qt::LeftButton);
    ASSERT_EQ(s.Header(), "SINV000004|15/03/2024|Bharat Stores|Mumbai|");
    Enter(s.remarks);
    QTest::keyClicks(s.remarks, QStringLiteral("Call first"));
    QTest::mouseClick(Child<QToolButton>(m_form.get(), QStringLiteral("imgMin")), Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
    m_form->showNormal();
    KORVEX_TRY_VERIFY(w->isVisible());
    EXPECT_EQ(s.remarks->toPlainText(), "Call first");
    EXPECT_EQ(s.Line(2), "Paint 1L|2.00|245.00|490.00");
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QTest::mouseClick(ToolButton(w, QStringLiteral("&Save")), Qt::LeftButton);
    EXPECT_EQ(m_dialogs.texts(), QStringList{"InvoiceNo = SINV000004"});
    EXPECT_EQ(Rows(QStringLiteral("SELECT Remarks FROM SINVMAIN") + TestInvoices), QStringList{"Call first"});
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM SINVLINES") + TestLines), QStringList{"2"});
}

// The mouse coming over the entry window narrows a widened menu explorer.
TEST_F(DemoRoad, TheMouseOverTheEntryWindowNarrowsTheExplorer)
{
    SignIn();
    TFRMGenInputForm *w = OpenOption(QStringLiteral("Sales Invoice"));
    ASSERT_NE(w, nullptr) << m_dialogs.texts().join('|').toStdString();
    TfmBackGround *explorer = m_form->Explorer();
    ASSERT_NE(explorer, nullptr);
    explorer->Widened = true;
    explorer->resize(Shell().ExplorerNarrowWidth + 200, explorer->height());
    // The window system's enter event as the mouse comes over the window (the offscreen platform sends none).
    const QPointF at = w->rect().center();
    QEnterEvent enter(at, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &enter);
    EXPECT_FALSE(explorer->Widened);
    EXPECT_LT(explorer->width(), Shell().ExplorerNarrowWidth + 200);
}

// A rate typed over the one the item brings is the invoice's: the screen, the saved lines, the reloaded invoice
// and a second save of it all hold the typed rate and its amount.
TEST_F(DemoRoad, ARateTypedOverTheItemsIsWhatTheInvoiceKeeps)
{
    SignIn();
    TFRMGenInputForm *w = OpenOption(QStringLiteral("Sales Invoice"));
    ASSERT_NE(w, nullptr) << m_dialogs.texts().join('|').toStdString();
    InvoiceScreen s(w);
    ASSERT_TRUE(s.Complete());
    StartInvoice(s, QStringLiteral("29022024"), QStringLiteral("bha"));
    s.Keys(QStringLiteral("bo"));
    s.Key(Qt::Key_Tab);
    s.Keys(QStringLiteral("4"));
    s.Key(Qt::Key_Tab);
    EXPECT_EQ(s.lines->Col(), 3) << "the rate takes the cursor";
    s.Keys(QStringLiteral("3"));
    s.Key(Qt::Key_Tab);
    EXPECT_EQ(s.lines->Row(), 2) << "the calculated amount is passed over";
    s.Keys(QStringLiteral("pa"));
    s.Key(Qt::Key_Tab);
    s.Keys(QStringLiteral("2"));
    s.Key(Qt::Key_Tab);
    s.Keys(QStringLiteral("1,250.5"));
    s.Key(Qt::Key_Tab);
    EXPECT_EQ(s.Line(1), "Bolt M8|4.00|3.00|12.00");
    EXPECT_EQ(s.Line(2), "Paint 1L|2.00|1,250.50|2,501.00");
    ASSERT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join('|').toStdString();

    const QString sql = QStringLiteral("SELECT i.ItemName, l.Qty, l.Rate, l.Amount FROM SINVLINES l JOIN ITEMS i ON i.ITEMSid = l.Item "
                                       "WHERE l.SINVMAINId IN (SELECT SINVMAINid FROM SINVMAIN WHERE InvoiceNo > 'SINV000003') "
                                       "ORDER BY l.SINVLINESRow");
    const QStringList typed{"Bolt M8|4|3|12", "Paint 1L|2|1250.5|2501"};
    QTest::mouseClick(ToolButton(w, QStringLiteral("&Save")), Qt::LeftButton);
    EXPECT_EQ(m_dialogs.texts(), QStringList{"InvoiceNo = SINV000004"});
    m_dialogs.clear();
    EXPECT_EQ(Rows(sql), typed);

    // Reloaded, the typed rates are shown; saved again unchanged, they stay.
    QTest::mouseClick(ToolButton(w, QStringLiteral("&Prior")), Qt::LeftButton);
    EXPECT_EQ(s.Line(1), "Bolt M8|4.00|3.00|12.00");
    EXPECT_EQ(s.Line(2), "Paint 1L|2.00|1,250.50|2,501.00");
    QTest::mouseClick(ToolButton(w, QStringLiteral("&Save")), Qt::LeftButton);
    EXPECT_EQ(m_dialogs.texts(), QStringList{"InvoiceNo = SINV000004"});
    EXPECT_EQ(Rows(sql), typed);
}
