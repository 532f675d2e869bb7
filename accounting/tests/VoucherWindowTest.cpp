// The voucher window on a company with a voucher type of its own, opened through the option dispatcher and filled
// with keys and clicks as a person fills it.
#include "accounting/ui/UVoucher.h"

#include "accounting/tests/MenuRoad.h"
#include "accounting/tests/VoucherGridKeys.h"

#include "docstore/uStoreData.h"
#include "entry/KorvexEdit.h"
#include "entry/UFromListEdit.h"
#include "entry/UKorvexGrid.h"
#include "entry/tests/EntryFixture.h"
#include "entry/tests/RenderCheck.h"
#include "entry/uICManager.h"
#include "foundation/OpenWindows.h"
#include "foundation/UPDM.h"
#include "foundation/uConnection.h"
#include "foundation/uDebugForm.h"
#include "foundation/uDispatch.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Clock.h"
#include "testing/docs/DocumentTypeFixture.h"

#include <QApplication>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

// Document "VO" ("Voucher") in the folder "Sales":
//   frame 1 "Head"   (VOMAIN):  T1VchDt d, T1Type c(5), T1CHQNO c(10), T1CHQDT d, T1CHQBNK c(30), T1HiDbMid n(10),
//                               T1HiCrMid n(10)
//   frame 2 "Lines"  (TRANS2, a grid): DbCr c(2), mid (look-up of MASTER), NDbAmount n(12,2), NCrAmount n(12,2),
//                               DbAmount, CrAmount (read-only), porm c(1), mcategory (from the account's MCATEGORY)
//   frame 3 "Footer" (VONOTE):  Narration c(100)
// Accounts 11 Cash (c), 12 Bank (B), 13 Sales (i); the company's markers "Dr" and "Cr"; tool bar Save, New,
// Prior, Payment; the script counts the clicks on Payment.
class VoucherWindow : public ::testing::Test
{
protected:
    // The order matters: the design is filled in and saved, then the rows that go with it are
    // added, and only then does the company sign in and the handlers get registered. Each test can
    // still change the tables before it calls Dispatch.
    void SetUp() override
    {
        // Installed first, so that messages raised during the set-up are caught too; the tests
        // print them when a check fails.
        m_dialogs.installAsService();
        Design();
        docs.doc.STORECLASS = QStringLiteral("Voucher");
        docs.doc.SUBTYPEFIELD = QStringLiteral("T1Type");
        docs.Save();
        // The select carries MCATEGORY besides the name, the column from which mcategory takes its
        // value once an account is chosen.
        docs.Exec("INSERT INTO INPUTSQL (InputSqlId, TransId, FieldName, SqlText, RefreshOnSave, AutoSelect) VALUES "
                  "(5, 'VO', 'mid', 'Select MASTERID, MNAME, MCATEGORY from MASTER order by MNAME', 'f', 'f')");
        // Just the first element spells out std::tuple; the loop deduces its type from it, and the
        // other braces convert to that type.
        for (const auto &[id, name, category] : {std::tuple{11, "Cash", "c"}, {12, "Bank", "B"}, {13, "Sales", "i"}})
            docs.Exec("INSERT INTO MASTER (MASTERID, MNAME, MLEVEL, MPARENT, MSTATUS, MCATEGORY) VALUES (:i, :n, 1, 0, 'a', :c)",
                      {{"i", id}, {"n", QString::fromLatin1(name)}, {"c", QString::fromLatin1(category)}});
        docs.Exec("UPDATE CONTROL SET dbrep = 'Dr', crrep = 'Cr'");
        // The braced list below is evaluated from left to right, so the id reads order before
        // ++order raises it: "&Save" gets 401 and "01", "Payment" 404 and "04". Exchanging the two
        // entries would shift the ids by one.
        int order = 0;
        // The parent is looked up by the INSERT itself. If the VO entry were not in
        // KORVEXFUNCTIONS, it would add no row and report nothing, and the buttons would simply
        // not be there.
        for (const char *caption : {"&Save", "&New", "&Prior", "Payment"})
            docs.Exec("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, OptionType, TreeOrder, Transid) "
                      "SELECT :id, KorvexFunctionsId, :c, '', TreeOrder || :o, 'VO' FROM KORVEXFUNCTIONS "
                      "WHERE Transid = 'VO' AND NodeType = 'E'",
                      {{"id", 401 + order}, {"c", QString::fromLatin1(caption)}, {"o", QStringLiteral("0%1").arg(++order)}});
        // COALESCE counts a NULL master id as 0, so those rows go as well. A plain comparison with
        // NULL would not be true and would leave them in place.
        docs.Exec("DELETE FROM EXPRSET WHERE TRANSID = 'VO' AND COALESCE(QUERYMASTERID, 0) <> 12345678");
        // The script adds to a variable it does not create, so a test that clicks Payment has to
        // register "paid" beforehand.
        docs.Exec("INSERT INTO EXPRSET (EXPRSETID, TRANSID, EXPRESSION, QUERYMASTERID) VALUES (79, 'VO', :e, 0)",
                  {{"e", QStringLiteral("{onclick payment}\r\npaid := paid + 1")}});
        // Taken before the sign-in changes the current values, so that TearDown can put the former
        // ones back.
        m_saved = Current();
        m_pdm = std::make_unique<TPDM>(nullptr, QStringLiteral("VoucherPDM"));
        TPDM::SetInstance(m_pdm.get());
        // A failed sign-in ends SetUp here and the test body is skipped, but TearDown still runs
        // and has to cope with handlers that were not registered.
        ASSERT_TRUE(SignInCompany(*m_pdm, QStringLiteral("DEMO"), docs.Installation().CompanyFile(QStringLiteral("DEMO"))));
        ClearOptionHandlers();
        RegisterEntryHandlers();
        RegisterVoucherHandler();
    }

    // Undoes SetUp roughly backwards. The windows go first, while the data module they work with
    // is still there, and the saved current values come back last.
    void TearDown() override
    {
        DeleteTopLevelWindows([](QWidget *w) { return qobject_cast<TFRMGenInputForm *>(w) != nullptr; });
        OpenWindows::Instance().Clear();
        ClearOptionHandlers();
        EndDataModule(m_pdm);
        TPDM::SetInstance(nullptr);
        SetCurrent(m_saved);
    }

    // The voucher's design objects, in the shape the designer saves them.
    void Design()
    {
        TDesignerEDoc &doc = docs.doc;
        doc.TRANSID = QStringLiteral("VO");
        doc.TRANSDESC = QStringLiteral("Voucher");
        doc.FOLDER = QStringLiteral("7");
        doc.Bounds = QRect(0, 0, 800, 400);
        // Frames are numbered by the order of the calls. The account grid has to be the second,
        // because VoucherGrid::Grid asks the manager for frame 2.
        auto frame = [&](const QString &name, const QString &table, int height, bool grid) {
            auto *f = new TDesignerFrame(name);
            f->Parent = &doc;
            f->SetCaption(name);
            f->TABLENAME = table;
            f->Bounds = QRect(0, 0, 800, height);
            if (grid)
                f->SetAsGrid(TrueText);
            docs.objects.emplace_back(f);
            docs.objectList << f;
            docs.frameList << f;
            return f;
        };
        TDesignerFrame *head = frame(QStringLiteral("Head"), QStringLiteral("VOMAIN"), 120, false);
        TDesignerFrame *lines = frame(QStringLiteral("Lines"), QStringLiteral("TRANS2"), 160, true);
        TDesignerFrame *foot = frame(QStringLiteral("Footer"), QStringLiteral("VONOTE"), 60, false);
        // The running position of the next field, shared by the calls of the lambda below. Three
        // fields fit in a row, at 80, 340 and 600; the next step gives 860, which is above 600, so
        // the fourth starts again at 80, 30 lower.
        int left = 80, top = 10;
        auto field = [&](const char *name, TDesignerFrame *in, const char *type, int width, int decimals = 0) {
            TDesignerField *f = docs.AddField(QString::fromLatin1(name), in, QString::fromLatin1(type), width);
            f->Decimals = decimals;
            // Grid columns get neither a label nor a place of their own, and they do not move the
            // running position.
            if (in != lines) {
                auto *label = new TDesignerLabel(QStringLiteral("lbl") + f->Name, f);
                label->Parent = in;
                label->CAPTION = f->Name;
                label->Bounds = QRect(left - 75, top, 70, 20);
                f->Label = label;
                docs.objects.emplace_back(label);
                docs.objectList << label;
                f->SavedLeft = left;
                f->SavedTop = top;
                f->SavedWidth = 140;
                left += 260;
                if (left > 600) {
                    left = 80;
                    top += 30;
                }
            }
            return f;
        };
        field("T1VchDt", head, "Date", 10);
        field("T1Type", head, "Character", 5);
        field("T1HiDbMid", head, "Numeric", 10);
        field("T1HiCrMid", head, "Numeric", 10);
        field("T1CHQNO", head, "Character", 10);
        field("T1CHQDT", head, "Date", 10);
        field("T1CHQBNK", head, "Character", 30);
        // The order of these calls is the order in which Tab walks the columns. TypeBalancedLines
        // counts on it: from NDbAmount the cursor passes NCrAmount, DbAmount and CrAmount and
        // stops at porm.
        field("DbCr", lines, "Character", 2);
        TDesignerField *mid = field("mid", lines, "Character", 100);
        mid->ModeOfEntry = QStringLiteral("From Account Master");
        // Marks mid as the field that holds the look-up's key. The category has no key and follows
        // mid through its LinkField instead.
        mid->SourceKey = TrueText;
        mid->SourceTable = QStringLiteral("MASTER");
        mid->SourceField = QStringLiteral("MNAME");
        field("NDbAmount", lines, "Numeric", 12, 2);
        field("NCrAmount", lines, "Numeric", 12, 2);
        field("DbAmount", lines, "Numeric", 12, 2)->SetDataReadOnly(TrueText);
        field("CrAmount", lines, "Numeric", 12, 2)->SetDataReadOnly(TrueText);
        field("porm", lines, "Character", 1);
        TDesignerField *category = field("mcategory", lines, "Character", 1);
        category->SetDataReadOnly(TrueText);
        category->ModeOfEntry = QStringLiteral("From Account Master");
        category->SourceTable = QStringLiteral("MASTER");
        category->SourceField = QStringLiteral("MCATEGORY");
        category->LinkField = QStringLiteral("mid");
        // Back to the first place for the footer. Without this Narration would go on after
        // T1CHQBNK, at 340 and 70, which is below the footer's height of 60.
        left = 80;
        top = 10;
        field("Narration", foot, "Character", 100);

        // SplitHorizontal and AddFrame are not told a panel; they work on the one pressed just
        // before. Each PressPanel therefore has to stay directly ahead of its call, or a frame
        // lands in another panel.
        ScreenLayout &layout = doc.Layout;
        layout.Size = QSize(800, 400);
        SplitPanelInfo *top1 = &layout.CreateRootPanel();
        layout.PressPanel(top1, QPoint(400, 120));
        SplitPanelInfo *middle = layout.SplitHorizontal();
        layout.PressPanel(middle, QPoint(400, 200));
        SplitPanelInfo *bottom = layout.SplitHorizontal();
        layout.PressPanel(top1, QPoint(1, 1));
        layout.AddFrame(head);
        layout.PressPanel(middle, QPoint(1, 1));
        layout.AddFrame(lines);
        layout.PressPanel(bottom, QPoint(1, 1));
        layout.AddFrame(foot);
    }

    // Opens the voucher as the menu does and waits for it to be active.
    TfrmVoucher *Dispatch()
    {
        DispatchOption(QStringLiteral("Sales\\Voucher"), QStringLiteral("voucher"));
        // The cast gives null if the option opened a plain entry window. The check is an EXPECT
        // because ASSERT cannot be used in a function that returns a value, so each test asserts
        // the pointer itself.
        auto *w = qobject_cast<TfrmVoucher *>(NewestEntryWindow());
        EXPECT_NE(w, nullptr) << m_dialogs.texts().join(u'|').toStdString();
        if (w)
            EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }

    static TKorvexGrid *Grid(TfrmVoucher *w) { return VoucherGrid::Grid(w); }
    static QString Cell(TfrmVoucher *w, const char *column, int row) { return VoucherGrid::Cell(w, column, row); }
    static QString CurrentColumn(TfrmVoucher *w) { return Grid(w)->GetColumnName(Grid(w)->Col()); }
    static void ClickCell(TfrmVoucher *w, const char *column, int row) { VoucherGrid::ClickCell(w, column, row); }
    static void Keys(TfrmVoucher *w, const QString &keys) { VoucherGrid::Keys(w, keys); }
    static void Key(TfrmVoucher *w, Qt::Key key, Qt::KeyboardModifiers mods = {}) { VoucherGrid::Key(w, key, mods); }
    // Adds to what the field holds, since End puts the cursor behind the text: "cheque" followed
    // by a second call with "!" leaves "cheque!". The ASSERT ends just this helper, not the test
    // that called it.
    static void TypeField(TfrmVoucher *w, const char *name, const QString &keys)
    {
        QWidget *control = w->Manager()->FieldControl(QString::fromLatin1(name));
        ASSERT_NE(control, nullptr) << name;
        QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(4, control->height() / 2));
        QTest::keyClick(control, Qt::Key_End);
        QTest::keyClicks(control, keys);
    }
    // The caption has to match the button's text exactly, ampersand included, so "Save" would not
    // find "&Save". If no button matches, the failure is recorded and the test goes on.
    static void Click(TfrmVoucher *w, const QString &caption)
    {
        for (QWidget *b : w->ToolButtons)
            if (auto *t = qobject_cast<QToolButton *>(b); t && t->text() == caption) {
                QTest::mouseClick(t, Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << "no tool button " << caption.toStdString();
    }
    // Whether the cheque fields and their captions are shown: one letter per control, "1" shown, "0" hidden.
    static QString ChequeFields(TfrmVoucher *w)
    {
        QString out;
        // Field and caption take turns, so "111111" means that three fields and their three
        // captions are shown. A control that does not exist gives "-", which keeps it apart from a
        // hidden one.
        for (const char *name : {"T1CHQNO", "SLBT1CHQNO", "T1CHQDT", "SLBT1CHQDT", "T1CHQBNK", "SLBT1CHQBNK"}) {
            QWidget *c = nullptr;
            for (QWidget *x : w->findChildren<QWidget *>())
                if (x->objectName().compare(QString::fromLatin1(name), Qt::CaseInsensitive) == 0)
                    c = x;
            // isVisibleTo asks whether the control would be seen if the window were, so the answer
            // does not depend on the window itself being shown.
            out += !c ? u'-' : c->isVisibleTo(w) ? u'1' : u'0';
        }
        return out;
    }
    // A debit line of the account and amount, then a credit line whose amount the balance fills, each with its
    // PORM; the cursor ends on the third, unmarked line.
    void TypeBalancedLines(TfrmVoucher *w, const QString &debitAccount, const QString &amount, const QString &creditAccount)
    {
        ClickCell(w, "DbCr", 1);
        // The marker key moves the cursor on to mid by itself, so the account is typed straight
        // after it. A Tab in between would skip the account.
        Keys(w, QStringLiteral("d"));
        Keys(w, debitAccount);
        Key(w, Qt::Key_Tab);
        Keys(w, amount);
        Key(w, Qt::Key_Tab);
        EXPECT_EQ(CurrentColumn(w), "porm") << "the credit amount of a debit line and the companions are passed over";
        Keys(w, QStringLiteral("2"));
        Key(w, Qt::Key_Tab);
        // Tab in the last column that takes typing goes on to a new line, passing over the
        // read-only category.
        EXPECT_EQ(Grid(w)->Row(), 2);
        EXPECT_EQ(CurrentColumn(w), "DbCr");
        Keys(w, QStringLiteral("C"));
        Keys(w, creditAccount);
        Key(w, Qt::Key_Tab);
        // Leaving the account has already filled the credit amount with the balance, so the next
        // Tab accepts it without any typing.
        EXPECT_EQ(CurrentColumn(w), "NCrAmount");
        Key(w, Qt::Key_Tab);
        Keys(w, QStringLiteral("1"));
        Key(w, Qt::Key_Tab);
    }

    DocumentTypeFixture docs;
    ScriptedDialogs m_dialogs;
    // TPDM holds just a plain pointer to this object, so TearDown has to clear the instance when
    // the module ends.
    std::unique_ptr<TPDM> m_pdm;
    CurrentValues m_saved;
};

TEST_F(VoucherWindow, ANewVoucherShowsOneEmptyLineTodayAndTheSalesType)
{
    TfrmVoucher *w = Dispatch();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->AccountGrid(), nullptr);
    TKorvexGrid *g = Grid(w);
    // Two rows are the header and one empty line.
    EXPECT_EQ(g->RowCount(), 2);
    for (int c = 1; c < g->ColCount(); ++c)
        EXPECT_EQ(g->Cells(c, 1), QString()) << c;
    EXPECT_EQ(g->ColWidths(0), -1) << "the serial column is hidden";
    EXPECT_EQ(w->Manager()->GetFieldValue(QStringLiteral("T1VchDt"), 0), ShortDateText(Clock::today()));
    EXPECT_EQ(w->VoucherType, "sa");
    EXPECT_EQ(w->Manager()->GetFieldValue(QStringLiteral("T1Type"), 0), "sa");
    EXPECT_EQ(ChequeFields(w), "000000");
    EXPECT_EQ(OpenWindows::Instance().Windows().size(), 1);

    // No column takes typing before the line is marked; a key other than the letters does nothing in DbCr.
    ClickCell(w, "DbCr", 1);
    // One key of each kind that DbCr refuses: a letter that marks nothing, a digit and a sign.
    Keys(w, QStringLiteral("x5-"));
    EXPECT_EQ(Cell(w, "DbCr", 1), QString());
    Key(w, Qt::Key_Tab);
    Keys(w, QStringLiteral("Cash"));
    EXPECT_EQ(Cell(w, "mid", 1), QString());
    // The refused keys must not even open an editor, or the typed text could still reach the cell
    // later.
    EXPECT_EQ(Grid(w)->CellEditor(), nullptr);
    SaveAndCheck(w, QStringLiteral("VoucherNew.png"));
}

// Typing "1000" on the debit line shows as "1,000.00" once the cell is left, and the credit line
// gets the same amount from the balance. With both totals at 1000 the unmarked third line lets Tab
// out of the grid.
TEST_F(VoucherWindow, TheBalancingAmountAndLeavingForTheFooter)
{
    TfrmVoucher *w = Dispatch();
    ASSERT_NE(w, nullptr);
    TypeBalancedLines(w, QStringLiteral("Cash"), QStringLiteral("1000"), QStringLiteral("Sales"));
    EXPECT_EQ(Cell(w, "NDbAmount", 1), "1,000.00");
    EXPECT_EQ(Cell(w, "NCrAmount", 2), "1,000.00") << "the last credit line took the balance";
    EXPECT_EQ(Grid(w)->Row(), 3);
    // Balanced: Tab on the unmarked third line leaves for the footer.
    Key(w, Qt::Key_Tab);
    QWidget *narration = w->Manager()->FieldControl(QStringLiteral("Narration"));
    EXPECT_EQ(QApplication::focusWidget(), narration);
    EXPECT_EQ(ChequeFields(w), "000000") << "no bank account on a line";
    SaveAndCheck(w, QStringLiteral("VoucherBalanced.png"));
}

TEST_F(VoucherWindow, ABankLineShowsTheChequeFieldsUntilItIsDeleted)
{
    TfrmVoucher *w = Dispatch();
    ASSERT_NE(w, nullptr);
    ClickCell(w, "DbCr", 1);
    Keys(w, QStringLiteral("c"));
    Keys(w, QStringLiteral("Bank"));
    Key(w, Qt::Key_Tab);
    EXPECT_EQ(Cell(w, "mcategory", 1), "B");
    // Typing in the footer takes the focus out of the grid; the cheque fields are looked at after
    // that, here and once more after the line is deleted.
    TypeField(w, "Narration", QStringLiteral("cheque"));
    EXPECT_EQ(ChequeFields(w), "111111");
    SaveAndCheck(w, QStringLiteral("VoucherCheque.png"));

    ClickCell(w, "mid", 1);
    // Ctrl+Delete removes the line, and with it the one account of category "B". Row 1 can still
    // be read afterwards and is empty.
    Key(w, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Cell(w, "mid", 1), QString());
    TypeField(w, "Narration", QStringLiteral("!"));
    EXPECT_EQ(ChequeFields(w), "000000");
}

TEST_F(VoucherWindow, APaymentButtonSetsTheTypeAndStillFiresItsEvent)
{
    TfrmVoucher *w = Dispatch();
    ASSERT_NE(w, nullptr);
    // Has to come before the click, as the script reads the variable. Starting from 0, a final
    // value of 1 shows that the event ran exactly once beside the change of type.
    w->Manager()->Evaluator().RegisterVariable(QStringLiteral("paid"), u'n', QStringLiteral("0"));
    Click(w, QStringLiteral("Payment"));
    EXPECT_EQ(w->VoucherType, "pm");
    EXPECT_EQ(w->Manager()->GetFieldValue(QStringLiteral("T1Type"), 0), "pm");
    EXPECT_EQ(w->Manager()->Evaluator().GetVariable(QStringLiteral("paid")).toDouble(), 1);
}

TEST_F(VoucherWindow, AVoucherSavesItsContraAccountsAndReloadsItsMarkers)
{
    TfrmVoucher *w = Dispatch();
    ASSERT_NE(w, nullptr);
    // The two header accounts are what cmid is filled from: the debit line is stored with 11 and
    // the credit line with 12.
    TypeField(w, "T1HiDbMid", QStringLiteral("11"));
    TypeField(w, "T1HiCrMid", QStringLiteral("12"));
    TypeBalancedLines(w, QStringLiteral("Cash"), QStringLiteral("250.5"), QStringLiteral("Bank"));
    Key(w, Qt::Key_Tab);
    TypeField(w, "Narration", QStringLiteral("rent"));
    Click(w, QStringLiteral("&Save"));
    // Two rows are expected although the grid had three lines, so the empty last line must not be
    // stored. The amount that a line does not use is stored as 0.
    EXPECT_EQ(docs.Rows("SELECT porm, NDbAmount, NCrAmount, cmid FROM TRANS2 ORDER BY TRANS2Row"),
              (QStringList{"2|250.5|0|11", "1|0|250.5|12"}))
        << m_dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(Grid(w)->RowCount(), 2) << "a new voucher follows the save";

    // The markers come from the amounts, whatever the lines hold of them.
    docs.Exec("UPDATE TRANS2 SET DbCr = NULL");
    // Clearing DbCr in the table first means that the markers shown after Prior cannot have been
    // read from it: 250.5 in the debit column gives "Dr", and in the credit column "Cr".
    Click(w, QStringLiteral("&Prior"));
    ASSERT_FALSE(w->IsNew) << m_dialogs.texts().join(u'|').toStdString();
    QStringList shown;
    // Amounts are compared as numbers, so separators, trailing zeros and an empty cell for 0 make
    // no difference.
    for (int row : {1, 2})
        shown << Cell(w, "DbCr", row) + u'|' + QString::number(TVoucherRules::Amount(Cell(w, "NDbAmount", row))) + u'|'
                     + QString::number(TVoucherRules::Amount(Cell(w, "NCrAmount", row)));
    EXPECT_EQ(shown, (QStringList{"Dr|250.5|0", "Cr|0|250.5"}));
    EXPECT_EQ(w->VoucherType, "sa");
    EXPECT_EQ(ChequeFields(w), "111111") << "the bank line shows the cheque fields";
}

// The amount columns' access follows the line the cursor is on: after the debit line's amount is changed, the
// credit line's amount is typed straight into its cell, and the voucher saves as typed.
TEST_F(VoucherWindow, ACreditAmountTypedRightAfterEditingADebitLineIsTaken)
{
    TfrmVoucher *w = Dispatch();
    ASSERT_NE(w, nullptr);
    TypeBalancedLines(w, QStringLiteral("Cash"), QStringLiteral("1000"), QStringLiteral("Sales"));
    // The credit cell must already hold an amount; otherwise the balance could fill it and the
    // typed value would prove nothing.
    ASSERT_EQ(Cell(w, "NCrAmount", 2), "1,000.00");

    ClickCell(w, "NDbAmount", 1);
    Keys(w, QStringLiteral("1234.5"));
    ClickCell(w, "NCrAmount", 2);
    Keys(w, QStringLiteral("1234.5"));
    Key(w, Qt::Key_Tab);
    EXPECT_EQ(Cell(w, "NDbAmount", 1), "1,234.50");
    EXPECT_EQ(Cell(w, "NCrAmount", 2), "1,234.50") << "the typed credit amount is not dropped";
    // Back on the debit line its credit column is shut again.
    ClickCell(w, "NCrAmount", 1);
    // The click may leave the cursor in another column, but not in the credit column of a debit
    // line.
    EXPECT_NE(CurrentColumn(w), "NCrAmount");

    TypeField(w, "Narration", QStringLiteral("sale"));
    Click(w, QStringLiteral("&Save"));
    EXPECT_EQ(docs.Rows("SELECT NDbAmount, NCrAmount FROM TRANS2 ORDER BY TRANS2Row"), (QStringList{"1234.5|0", "0|1234.5"}))
        << m_dialogs.texts().join(u'|').toStdString();
}

// The voucher as its designer's save leaves it, its option type set to "Voucher" in Access Control: the runtime's
// menu explorer opens it in the voucher window, whose grid takes the markers.
TEST_F(VoucherWindow, AVoucherTypeSetInAccessControlOpensFromTheMenuInTheVoucherWindow)
{
    auto *w = MenuRoad::OpenAfterAccessControl<TfrmVoucher>(m_dialogs, docs.Installation(), QStringLiteral("VO"),
                                                            QStringLiteral("Voucher"), QStringLiteral("Voucher"));
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->AccountGrid(), nullptr);
    ClickCell(w, "DbCr", 1);
    Keys(w, QStringLiteral("c"));
    // One key "c" gives the full marker "Cr", which a plain entry grid would not do; this shows
    // that the voucher rules are at work.
    EXPECT_EQ(Cell(w, "DbCr", 1), "Cr");
    EXPECT_EQ(OpenWindows::Instance().Windows().size(), 1);
}

TEST_F(VoucherWindow, AGridWithoutAVoucherColumnWorksAsAPlainEntryWindow)
{
    // Done before Dispatch, so that the window is built from a design without this column. The
    // rules need it, and the window then gives no account grid.
    docs.Exec("DELETE FROM [PARAMETERS] WHERE Transid = 'VO' AND Name = 'NCrAmount'");
    QStringList trace;
    TTraceProtocol &protocol = TTraceProtocol::Instance();
    protocol.SetVisible(true);
    // The callback refers to the local trace. Reset is called right after Dispatch, ahead of the
    // first ASSERT, which could end the test early.
    protocol.SetLineShown([&](const QString &line) { trace << line; });
    TfrmVoucher *w = Dispatch();
    protocol.Reset();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->AccountGrid(), nullptr);
    EXPECT_TRUE(trace.contains(QStringLiteral("# 1#Voucher: the account grid has no column NCrAmount"))) << trace.join(u'\n').toStdString();
    ClickCell(w, "DbCr", 1);
    Keys(w, QStringLiteral("x"));
    // The key is still in the open editor, and the cell takes it when Tab leaves it. Under the
    // voucher rules "x" would have been swallowed.
    EXPECT_EQ(Cell(w, "DbCr", 1), QString()) << "the editor holds the key";
    Key(w, Qt::Key_Tab);
    EXPECT_EQ(Cell(w, "DbCr", 1), "x");
}

} // namespace
