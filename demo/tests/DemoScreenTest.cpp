// What the demo's windows show and keep: numbers as they are stored, the invoice's number after saves, and the
// question before changes on the screen are dropped.
#include "demo/tests/DemoRoadFixture.h"

#include "platform/Clock.h"
#include "shell/GridTotalsBar.h"

#include <QMenu>

namespace {

const char *Unsaved = "The document has changes that are not saved. Yes saves them, No stays on the document, Ignore "
                      "gives them up.";

// Types an invoice for the customer with one line of the item and quantity, as a person does.
void TypeInvoice(const InvoiceScreen &s, const char *customer, const char *item, const char *qty)
{
    Enter(s.customer->InnerEdit);
    QTest::keyClicks(s.customer->InnerEdit, QString::fromLatin1(customer));
    Enter(s.lines->InnerGrid());
    s.Keys(QString::fromLatin1(item));
    s.Key(Qt::Key_Tab);
    s.Keys(QString::fromLatin1(qty));
    s.Key(Qt::Key_Tab);
    s.Key(Qt::Key_Tab);
}

} // namespace

// A number typed and the same number loaded look alike; a number never entered loads empty; the totals bar shows
// the totals as the cells show numbers, and none for the rate.
TEST_F(DemoRoad, NumbersShowTheSameTypedAndLoaded)
{
    SignIn();
    TFRMGenInputForm *c = OpenOption(QStringLiteral("Customers"));
    ASSERT_NE(c, nullptr) << m_dialogs.texts().join('|').toStdString();
    auto *name = Child<TKorvexEdit>(c, QStringLiteral("CustomerName"));
    auto *limit = Child<TKorvexEdit>(c, QStringLiteral("CreditLimit"));
    auto *since = Child<TKorvexEdit>(c, QStringLiteral("CustomerSince"));
    ASSERT_TRUE(name && limit && since);
    Enter(name);
    QTest::keyClicks(name, QStringLiteral("Delta"));
    Enter(limit);
    QTest::keyClicks(limit, QStringLiteral("1140"));
    Enter(since);
    EXPECT_EQ(limit->text(), "1,140.00") << "as typed";
    QTest::mouseClick(ToolButton(c, QStringLiteral("&Save")), Qt::LeftButton);
    ASSERT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join('|').toStdString();
    QTest::mouseClick(ToolButton(c, QStringLiteral("&Prior")), Qt::LeftButton);
    EXPECT_EQ(name->text(), "Delta");
    EXPECT_EQ(limit->text(), "1,140.00") << "as loaded";
    // A limit that was never given (another program left it empty) loads empty.
    ExecBound(m_pdm->DatabaseName, QStringLiteral("UPDATE CUSTOMERS SET CreditLimit = NULL WHERE CustomerName = 'City Mart'"));
    QTest::mouseClick(ToolButton(c, QStringLiteral("&Prior")), Qt::LeftButton);
    EXPECT_EQ(name->text(), "City Mart");
    EXPECT_EQ(limit->text(), "");
    QTest::mouseClick(ToolButton(c, QStringLiteral("&Prior")), Qt::LeftButton);
    EXPECT_EQ(limit->text(), "75,000.00");
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join('|').toStdString();

    TFRMGenInputForm *w = OpenOption(QStringLiteral("Sales Invoice"));
    ASSERT_NE(w, nullptr);
    InvoiceScreen s(w);
    ASSERT_TRUE(s.Complete());
    TypeInvoice(s, "bha", "ce", "3");
    auto totals = [&] {
        QStringList t;
        for (int p = 1; p <= 4; ++p)
            t << s.lines->KorvexBar()->PanelText(p);
        return t;
    };
    EXPECT_EQ(s.Line(1), "Cement Bag|3.00|380.00|1,140.00");
    EXPECT_EQ(totals(), QStringList({"", "3.00", "", "1,140.00"})) << "typed";
    QTest::mouseClick(ToolButton(w, QStringLiteral("&Save")), Qt::LeftButton);
    ASSERT_EQ(m_dialogs.texts(), QStringList{"InvoiceNo = SINV000004"});
    m_dialogs.clear();
    QTest::mouseClick(ToolButton(w, QStringLiteral("&Prior")), Qt::LeftButton);
    EXPECT_EQ(s.Line(1), "Cement Bag|3.00|380.00|1,140.00");
    EXPECT_EQ(totals(), QStringList({"", "3.00", "", "1,140.00"})) << "loaded";
}

// A stored invoice keeps its number, which takes no typing; after every save, also one pressed twice, the new
// screen shows the next number no invoice holds.
TEST_F(DemoRoad, InvoiceNumbersStayUnique)
{
    SignIn();
    TFRMGenInputForm *w = OpenOption(QStringLiteral("Sales Invoice"));
    ASSERT_NE(w, nullptr) << m_dialogs.texts().join('|').toStdString();
    InvoiceScreen s(w);
    ASSERT_TRUE(s.Complete());
    QToolButton *save = ToolButton(w, QStringLiteral("&Save"));
    for (const char *customer : {"bha", "asha"}) {
        TypeInvoice(s, customer, "bo", "1");
        QTest::mouseClick(save, Qt::LeftButton);
        m_dialogs.clear();
    }
    ASSERT_EQ(Rows(QStringLiteral("SELECT InvoiceNo FROM SINVMAIN") + TestInvoices + " ORDER BY InvoiceNo"), QStringList({"SINV000004", "SINV000005"}));
    EXPECT_EQ(s.number->text(), "SINV000006");
    // Saved twice: the empty screen is refused and keeps its number.
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Customer [Customer] cannot be left empty."});
    m_dialogs.clear();
    QTest::mouseClick(ToolButton(w, QStringLiteral("&New")), Qt::LeftButton);
    EXPECT_EQ(s.number->text(), "SINV000006");

    // A stored invoice's number takes no typing: it is saved with the number it has.
    QTest::mouseClick(ToolButton(w, QStringLiteral("&Prior")), Qt::LeftButton);
    ASSERT_EQ(s.number->text(), "SINV000005");
    Enter(s.number);
    QTest::keyClick(s.number, Qt::Key_End);
    QTest::keyClick(s.number, Qt::Key_Backspace);
    QTest::keyClicks(s.number, QStringLiteral("4"));
    EXPECT_EQ(s.number->text(), "SINV000005");
    Enter(s.remarks);
    QTest::keyClicks(s.remarks, QStringLiteral("Changed"));
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(m_dialogs.texts(), QStringList{"InvoiceNo = SINV000005"});
    m_dialogs.clear();
    EXPECT_EQ(Rows(QStringLiteral("SELECT InvoiceNo, Remarks FROM SINVMAIN") + TestInvoices + " ORDER BY InvoiceNo"),
              QStringList({"SINV000004|", "SINV000005|Changed"}));

    // The next new invoice takes the next number no invoice holds.
    EXPECT_EQ(Rows("SELECT LastNo FROM SEQUENCE WHERE TransType = 'SINV'"), QStringList{"6"});
    QTest::mouseClick(ToolButton(w, QStringLiteral("&New")), Qt::LeftButton);
    ASSERT_EQ(s.number->text(), "SINV000006");
    TypeInvoice(s, "city", "ce", "2");
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(m_dialogs.texts(), QStringList{"InvoiceNo = SINV000006"});
    m_dialogs.clear();
    EXPECT_EQ(Rows(QStringLiteral("SELECT InvoiceNo, Remarks FROM SINVMAIN") + TestInvoices + " ORDER BY InvoiceNo"),
              QStringList({"SINV000004|", "SINV000005|Changed", "SINV000006|"}));
    EXPECT_EQ(Rows("SELECT LastNo FROM SEQUENCE WHERE TransType = 'SINV'"), QStringList{"7"});
    EXPECT_EQ(s.number->text(), "SINV000007");
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join('|').toStdString();
}

// Prior, Next, New and Close on a stored invoice changed on the screen ask first: No keeps the screen, Yes saves,
// Ignore gives the change up; unchanged, they ask nothing new. Quitting asks once for each changed window.
TEST_F(DemoRoad, ChangesOnTheScreenAreNotDroppedWithoutAQuestion)
{
    SignIn();
    TFRMGenInputForm *w = OpenOption(QStringLiteral("Sales Invoice"));
    ASSERT_NE(w, nullptr) << m_dialogs.texts().join('|').toStdString();
    InvoiceScreen s(w);
    ASSERT_TRUE(s.Complete());
    for (const char *customer : {"bha", "asha"}) {
        TypeInvoice(s, customer, "bo", "1");
        QTest::mouseClick(ToolButton(w, QStringLiteral("&Save")), Qt::LeftButton);
        m_dialogs.clear();
    }
    QTest::mouseClick(ToolButton(w, QStringLiteral("&Prior")), Qt::LeftButton);
    ASSERT_EQ(s.number->text(), "SINV000005");
    ASSERT_TRUE(m_dialogs.texts().isEmpty()) << "nothing changed";

    struct Case
    {
        const char *button;
        TModalResult answer;
        const char *numberAfter;   // the invoice shown afterwards
        const char *remarksSaved;  // SINV000005's remarks in the file afterwards
    };
    const Case cases[] = {
        {"&Prior", mrNo, "SINV000005", ""},
        {"Nex&t", mrNo, "SINV000005", ""},
        {"&New", mrNo, "SINV000005", ""},
        {"&Prior", mrIgnore, "SINV000004", ""},
        {"&Prior", mrYes, "SINV000004", "Note &Prior"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        if (s.number->text() != "SINV000005") {
            QTest::mouseClick(ToolButton(w, QStringLiteral("Nex&t")), Qt::LeftButton);
            ASSERT_EQ(s.number->text(), "SINV000005");
        }
        Enter(s.remarks);
        QTest::keyClick(s.remarks, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(s.remarks, QStringLiteral("Note ") + QString::fromLatin1(c.button));
        m_dialogs.clear();
        m_dialogs.answer(c.answer);
        QTest::mouseClick(ToolButton(w, QString::fromLatin1(c.button)), Qt::LeftButton);
        EXPECT_EQ(m_dialogs.texts().value(0), Unsaved);
        EXPECT_EQ(s.number->text(), c.numberAfter);
        if (c.answer == mrNo)
            EXPECT_EQ(s.remarks->toPlainText(), QStringLiteral("Note ") + QString::fromLatin1(c.button));
        EXPECT_EQ(Rows("SELECT Remarks FROM SINVMAIN WHERE InvoiceNo = 'SINV000005'").value(0), c.remarksSaved);
    }

    // A quantity still in its cell counts as a change.
    QTest::mouseClick(ToolButton(w, QStringLiteral("Nex&t")), Qt::LeftButton);
    ASSERT_EQ(s.number->text(), "SINV000005");
    m_dialogs.clear();
    Enter(s.lines->InnerGrid());
    s.lines->SelectCell(2, 1);
    s.Keys(QStringLiteral("9"));
    ASSERT_NE(s.lines->CellEditor(), nullptr);
    m_dialogs.answer(mrNo);
    QTest::mouseClick(ToolButton(w, QStringLiteral("&Prior")), Qt::LeftButton);
    EXPECT_EQ(m_dialogs.texts(), QStringList{Unsaved});
    EXPECT_EQ(s.number->text(), "SINV000005");
    m_dialogs.clear();
    s.Key(Qt::Key_Escape);

    // Close: with a change it asks about the change, not about closing; No keeps the window.
    Enter(s.remarks);
    QTest::keyClicks(s.remarks, QStringLiteral(" again"));
    m_dialogs.answer(mrNo);
    QTest::mouseClick(ToolButton(w, QStringLiteral("&Close")), Qt::LeftButton);
    EXPECT_EQ(m_dialogs.texts(), QStringList{Unsaved});
    EXPECT_TRUE(w->isVisible());
    m_dialogs.clear();

    // Quitting: the program's question, then one question for each changed window; No keeps the program.
    TFRMGenInputForm *customers = OpenOption(QStringLiteral("Customers"));
    ASSERT_NE(customers, nullptr);
    QTest::mouseClick(ToolButton(customers, QStringLiteral("&Prior")), Qt::LeftButton);
    auto *name = Child<TKorvexEdit>(customers, QStringLiteral("CustomerName"));
    ASSERT_EQ(name->text(), "City Mart");
    Enter(name);
    QTest::keyClicks(name, QStringLiteral(" Ltd"));
    TFRMGenInputForm *items = OpenOption(QStringLiteral("Items"));
    ASSERT_NE(items, nullptr);
    m_dialogs.clear();
    m_dialogs.answer(mrYes);
    m_dialogs.answer(mrIgnore);
    m_dialogs.answer(mrNo);
    EXPECT_FALSE(m_form->close());
    EXPECT_EQ(m_dialogs.texts(), QStringList({"Do you want to close Korvex?", Unsaved, Unsaved}));
    EXPECT_EQ(m_terminated, 0);
    EXPECT_EQ(OpenWindows::Instance().Count(), 2) << "the invoice given up closed, the customers kept";
    m_dialogs.clear();
    m_dialogs.answer(mrYes);
    m_dialogs.answer(mrYes);
    EXPECT_TRUE(m_form->close());
    EXPECT_EQ(m_dialogs.texts(), QStringList({"Do you want to close Korvex?", Unsaved}));
    EXPECT_EQ(m_terminated, 1);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM CUSTOMERS WHERE CustomerName = 'City Mart Ltd'"), QStringList{"1"});
}

// The invoice as the keyboard takes it: the date shows its default as the window opens, Tab goes from the last
// header field to the grid's first entry column, Ctrl+Insert and Ctrl+Delete insert and delete lines, "&Options"
// opens its menu, Alt+X closes the window.
TEST_F(DemoRoad, KeysMoveThroughTheInvoiceAndEditItsLines)
{
    Clock::setFixed(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
    struct ClockBack
    {
        ~ClockBack() { Clock::reset(); }
    } clockBack;
    SignIn();
    TFRMGenInputForm *w = OpenOption(QStringLiteral("Sales Invoice"));
    ASSERT_NE(w, nullptr) << m_dialogs.texts().join('|').toStdString();
    InvoiceScreen s(w);
    ASSERT_TRUE(s.Complete());
    EXPECT_EQ(s.date->text(), "15/03/2024") << "the default, before the date is entered";

    Enter(s.customer->InnerEdit);
    QTest::keyClicks(s.customer->InnerEdit, QStringLiteral("bha"));
    QTest::keyClick(s.customer->InnerEdit, Qt::Key_Tab);
    ASSERT_TRUE(s.remarks->hasFocus()) << "the city, filled from the customer, is passed";
    QTest::keyClick(s.remarks, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), s.lines->InnerGrid());
    EXPECT_EQ(s.lines->Row(), 1);
    EXPECT_EQ(s.lines->Col(), 1) << "the item, not the serial number";
    for (const char *line : {"bo", "pa"}) {
        s.Keys(QString::fromLatin1(line));
        s.Key(Qt::Key_Tab);
        s.Keys(QStringLiteral("2"));
        s.Key(Qt::Key_Tab);
        s.Key(Qt::Key_Tab);
    }
    ASSERT_EQ(s.Line(2), "Paint 1L|2.00|245.00|490.00");

    struct Case
    {
        const char *what;
        int row;
        Qt::Key key;
        QStringList lines;
        const char *total;
    };
    const Case cases[] = {
        {"Ctrl+Insert opens a line at the current one", 1, Qt::Key_Insert,
         {"|||", "Bolt M8|2.00|2.50|5.00", "Paint 1L|2.00|245.00|490.00"}, "495.00"},
        {"Ctrl+Delete removes the current line", 2, Qt::Key_Delete, {"|||", "Paint 1L|2.00|245.00|490.00", "|||"}, "490.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        s.lines->SelectCell(1, c.row);
        s.Key(c.key, Qt::ControlModifier);
        EXPECT_EQ((QStringList{s.Line(1), s.Line(2), s.Line(3)}), c.lines);
        EXPECT_EQ(s.lines->KorvexBar()->PanelText(4), c.total);
        EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join('|').toStdString();
    }

    QTest::mouseClick(ToolButton(w, QStringLiteral("&Options")), Qt::LeftButton);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "the button's menu opens";
    QStringList items;
    for (QAction *a : menu->actions())
        items << a->text();
    EXPECT_EQ(items, QStringList({"Sequence", "Print", "Preview", "Dos Print", "Print Settings"}));
    QTest::keyClick(menu, Qt::Key_Escape);

    QTest::mouseClick(ToolButton(w, QStringLiteral("&Save")), Qt::LeftButton);
    EXPECT_EQ(m_dialogs.texts(), QStringList{"InvoiceNo = SINV000004"});
    EXPECT_EQ(Rows(QStringLiteral("SELECT InvoiceDate FROM SINVMAIN") + TestInvoices), QStringList{"2024-03-15"});
    EXPECT_EQ(Rows(QStringLiteral("SELECT i.ItemName FROM SINVLINES l JOIN ITEMS i ON i.ITEMSid = l.Item") + TestLines), QStringList{"Paint 1L"});
    EXPECT_EQ(s.date->text(), "15/03/2024") << "the next invoice's default";
    m_dialogs.clear();

    QPointer<TFRMGenInputForm> guard(w);
    m_dialogs.answer(mrYes);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_X, Qt::AltModifier);
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Do you want to close?"});
    KORVEX_TRY_VERIFY(guard.isNull() || !guard->isVisible());
}
