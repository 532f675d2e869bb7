// Renumbering: the link definitions generated, kept and saved; the run over the invoice table, the voucher rows
// that copy the number and the adjustment rows of its group map, all or nothing; and the two windows.
#include "accounting/tests/AccountingFixture.h"
#include "accounting/ui/uLinkFormWindow.h"
#include "accounting/ui/uRenumberingWindow.h"
#include "accounting/uLinkForm.h"
#include "accounting/uRenumbering.h"
#include "entry/tests/ModalDriver.h"
#include "platform/Exception.h"
#include "shell/TPGDate.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

// The invoice type "SI" (tables TRANS1, TRANS2; number docno "INV" in TRANS1, date docdate) with a group map, a
// generated voucher "VO" that copies the number into VOLINES.refno (rows linked by T1SOURCEID), and the
// adjustments table rpdetails below TRANS2. The order type "PO" (POMAIN) has no links and no group map.
class RenumberingTest : public AccountingTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first: the statements below write rows into SEQUENCE, LINKENTRYDOC
        // and MATCHDEF, tables this set-up does not create itself.
        AccountingTest::SetUp();
        Exec("create table TRANS1 (TRANS1id Double PRIMARY KEY, docno Text(20), docdate Date)");
        Exec("create table TRANS2 (TRANS2id Double PRIMARY KEY, trans1id Double, amount Double)");
        Exec("create table rpdetails (rpdetailsid Double PRIMARY KEY, docid Text(20), parentdocid Double)");
        Exec("create table VOLINES (VOLINESid Double PRIMARY KEY, refno Text(20), T1SOURCEID Double)");
        Exec("create table POMAIN (POMAINid Double PRIMARY KEY, orderno Text(20), orderdate Date)");
        Type(901, "SI", "Sales Invoice", "TRANS1,TRANS2");
        Type(902, "VO", "Voucher", "VOMAIN,VOLINES");
        Type(903, "PO", "Purchase Order", "POMAIN");
        Parameter("SI", "docno", "c", "TRANS1");
        Parameter("SI", "docdate", "d", "TRANS1");
        Parameter("VO", "refno", "c", "VOLINES");
        Parameter("PO", "orderno", "c", "POMAIN");
        Parameter("PO", "orderdate", "d", "POMAIN");
        Exec("insert into SEQUENCE (Sequenceid, TransType, Prefix, FieldName, ActiveSequence, Description, LastNo) "
             "values (1, 'SI', 'INV', 'docno', 'T', 'Invoice No', 17)");
        Exec("insert into SEQUENCE (Sequenceid, TransType, Prefix, FieldName, ActiveSequence, Description, LastNo) "
             "values (2, 'PO', 'PO', 'orderno', 'T', 'Order No', 1)");
        // This link and its detail row below are what the generated VOLINES.refno definition comes
        // from. MATCHDEF holds a row for SI only, so PO gets neither voucher nor adjustment
        // definitions.
        Exec("insert into LINKENTRYDOC (LinkentryDocid, SourceTransid, TargetTransid, Selected, BasedonFrame) "
             "values (1, 'SI', 'VO', 'T', 1)");
        Exec("insert into LINKENTRYDOCDETAIL (LinkEntryDocDetailid, LinkEntryDocid, SourceFieldName, TargetFieldName) "
             "values (1, 1, 'docno', 'refno')");
        Exec("insert into MATCHDEF (MatchDefid, Transid, MatchName) values (1, 'SI', 'Bills')");
    }
    void Type(int id, const QString &transId, const QString &desc, const QString &tables)
    {
        Exec("insert into TRANSDEFMASTER (TransDefMasterid, Transid, TransDesc, TableName) values (:i, :t, :d, :n)",
             {{"i", id}, {"t", transId}, {"d", desc}, {"n", tables}});
    }
    void Parameter(const QString &transId, const QString &name, const QString &type, const QString &table)
    {
        // The name is bound once and used twice, as Name and as caption. The counter is raised
        // before use, so the first row gets Parameterid 9001.
        Exec("insert into [PARAMETERS] (Parameterid, Transid, Name, caption, Type, SaveTableName) "
             "values (:i, :t, :n, :n, :ty, :s)",
             {{"i", ++m_param}, {"t", transId}, {"n", name}, {"ty", type}, {"s", table}});
    }
    // An invoice with its voucher row and one TRANS2 row with its adjustment row.
    void Invoice(int id, const QString &number, const QString &isoDate)
    {
        Exec("insert into TRANS1 (TRANS1id, docno, docdate) values (:i, :n, :d)", {{"i", id}, {"n", number}, {"d", isoDate}});
        Exec("insert into VOLINES (VOLINESid, refno, T1SOURCEID) values (:i, :n, :i)", {{"i", id}, {"n", number}});
        // The TRANS2 row and its adjustment row share the key id + 5000, and parentdocid holds the
        // same value. Invoice 1 thus has TRANS2 row 5001 and rpdetails row 5001 below it, and only
        // the way through TRANS2 leads from the invoice to its adjustment.
        Exec("insert into TRANS2 (TRANS2id, trans1id, amount) values (:j, :i, 10)", {{"j", id + 5000}, {"i", id}});
        Exec("insert into rpdetails (rpdetailsid, docid, parentdocid) values (:j, :n, :j)",
             {{"j", id + 5000}, {"n", number}});
    }
    // Every copy of every number: "id: invoice voucher adjustment".
    QStringList Numbers()
    {
        // The joins go by key, never by number, so a copy the run forgot shows its old number
        // beside the new one. They are left joins: an invoice whose copy is gone stays in the list
        // instead of dropping out. A voucher row with T1SOURCEID 0 belongs to no invoice and does
        // not appear.
        return Texts("select t.TRANS1id, t.docno, v.refno, r.docid from TRANS1 t left join VOLINES v on "
                     "v.T1SOURCEID = t.TRANS1id left join TRANS2 d on d.trans1id = t.TRANS1id left join rpdetails r "
                     "on r.parentdocid = d.TRANS2id order by t.TRANS1id");
    }
    // Loads and saves the definitions as the window would, with no window. With no rows stored for
    // the field, Load generates them, and Save makes them the ones a later Run works from.
    void Define(const QString &transId = QStringLiteral("SI"), const QString &field = QStringLiteral("docno"))
    {
        TRenumberLinkDef def;
        def.TransId = transId;
        def.FieldName = field;
        def.Load();
        def.Save();
        // A failed assertion leaves only this helper; the calling test goes on and fails at its
        // own checks.
        ASSERT_TRUE(def.Saved);
    }
    // Runs over SI.docno and gives back the text of the outcome, whether the run returned it or
    // threw it as an Exception, so a test compares success and refusal in the same way. Unless
    // told otherwise the run starts at 1 April 2004.
    QString Run(const QString &prefix, const QString &newPrefix, const QString &start, const QDate &from = {2004, 4, 1})
    {
        TRenumberRun run;
        run.TransId = "SI";
        run.FieldName = "docno";
        run.Prefix = prefix;
        run.NewPrefix = newPrefix;
        run.StartNo = start;
        run.DateField = "docdate";
        run.FromDate = from;
        try {
            return run.Run();
        } catch (const Exception &e) {
            return e.Message();
        }
    }
    QStringList Definitions(const QString &transId = QStringLiteral("SI"))
    {
        // Sorted by the order as a number: as text, 10 would come before 2.
        return Texts("select tablename, tablefield, orders, searchfield, searchvalue, userdefined from renumdef "
                     "where transid = :t order by CAST(orders AS INTEGER)",
                     {{"t", transId}});
    }

private:
    // Last Parameterid given out; it only goes up, so the rows of one test never share a key.
    int m_param = 9000;
};

TEST_F(RenumberingTest, LinkDefinitionsAreGeneratedOnceAndKept)
{
    Define();
    // TRANS2 has no field to renumber, hence the NULL. Its row is the step between the two others:
    // it is found by trans1id from TRANS1, and the rpdetails row after it is found by
    // trans2.trans2id. Without it the adjustments could not be reached from the invoice.
    EXPECT_EQ(Definitions(), (QStringList{"TRANS1|docno|1|TRANS1id|TRANS1.TRANS1id|T",
                                          "VOLINES|refno|2|T1SOURCEID|TRANS1.TRANS1id|T",
                                          "TRANS2|NULL|3|trans1id|trans1.trans1id|T",
                                          "rpdetails|docid|4|parentdocid|trans2.trans2id|T"}));
    Define("PO", "orderno");
    EXPECT_EQ(Definitions("PO"), QStringList{"POMAIN|orderno|1|POMAINid|POMAIN.POMAINid|T"})
        << "no links and no group maps: one row";

    // A new generator map later: the stored rows are shown, nothing is generated.
    Exec("insert into LINKENTRYDOC (LinkentryDocid, SourceTransid, TargetTransid, Selected, BasedonFrame) "
         "values (2, 'PO', 'VO', 'T', 1)");
    // Generating now would add a VOLINES.refno row for PO, so the single row found below shows
    // that Load took the stored ones.
    Exec("insert into LINKENTRYDOCDETAIL (LinkEntryDocDetailid, LinkEntryDocid, SourceFieldName, TargetFieldName) "
         "values (2, 2, 'orderno', 'refno')");
    TRenumberLinkDef again;
    again.TransId = "PO";
    // In capitals on purpose: the row stored under orderno must be found all the same.
    again.FieldName = "ORDERNO";
    again.Load();
    ASSERT_EQ(again.Rows.size(), 1);
    // A generated row is stored with userdefined T and comes back read-only. The row added below
    // with false ends up with NULL there.
    EXPECT_TRUE(again.Rows[0].ReadOnly);

    // Empty rows are not saved; rows of one millisecond get different keys, and a key another row holds is
    // stepped past.
    int tick = 0;
    // Three calls in a row get the same value: 500, 500, 500, then 501. The function captures the
    // local counter by reference, so it must be replaced before the test ends.
    TRenumberLinkDef::KeyClock() = [&] { return qint64(500 + tick++ / 3); };
    // Takes the key 693594500 beforehand, under another type, so that a new key has something to
    // run into.
    Exec("insert into renumdef (renumdefid, transid, fieldname, tablename) values (:k, 'ZZ', 'f', 'T')",
         {{"k", qint64(693594) * 1000 + 500}});
    // The first row has search parts but no table, field or order, and must not reach the table;
    // the second is complete and must.
    again.Rows << TRenumLink{"PO", "orderno", "", "", "", "x", "y", false}
               << TRenumLink{"PO", "orderno", "VOLINES", "refno", "2", "T1SOURCEID", "POMAIN.POMAINid", false};
    again.Save();
    // Back to the time of day, because the clock is shared by all definitions and would otherwise
    // go on using a counter that no longer exists.
    TRenumberLinkDef::KeyClock() = [] { return qint64(QTime::currentTime().msecsSinceStartOfDay()); };
    EXPECT_EQ(Definitions("PO"), (QStringList{"POMAIN|orderno|1|POMAINid|POMAIN.POMAINid|T",
                                              "VOLINES|refno|2|T1SOURCEID|POMAIN.POMAINid|NULL"}));
    // Four rows of SI, two of PO and the one of ZZ make seven, and seven different keys show that
    // none collided.
    EXPECT_EQ(Texts("select count(*), count(distinct renumdefid) from renumdef"), QStringList{"7|7"});
}

TEST_F(RenumberingTest, DocumentsAreRenumberedInDateOrderWithEveryCopy)
{
    struct Case
    {
        const char *why;
        QString prefix, newPrefix, start;
        // What Numbers() must give after the run, in order of invoice id, not of new number.
        QStringList after;
    };
    // By date and then old number the run takes invoices 1, 5, 2 and 4. Starting at 1 they become
    // SAL000001 to SAL000004, so invoice 5 gets 2 and invoice 2 gets 3; starting at 7 they get 7
    // to 10. Invoice 3, of 31 March, is left alone.
    const Case cases[] = {
        {"the invoice, voucher and adjustment rows; a document before the date keeps its number", "INV", "SAL", "1",
         {"1|SAL000001|SAL000001|SAL000001", "2|SAL000003|SAL000003|SAL000003", "3|INV000009|INV000009|INV000009",
          "4|SAL000004|SAL000004|SAL000004", "5|SAL000002|SAL000002|SAL000002"}},
        {"an empty new prefix gives six digits only", "INV", "", "7",
         {"1|000007|000007|000007", "2|000009|000009|000009", "3|INV000009|INV000009|INV000009",
          "4|000010|000010|000010", "5|000008|000008|000008"}},
        {"a starting number that is no number is 1", "INV", "SAL", "abc",
         {"1|SAL000001|SAL000001|SAL000001", "2|SAL000003|SAL000003|SAL000003", "3|INV000009|INV000009|INV000009",
          "4|SAL000004|SAL000004|SAL000004", "5|SAL000002|SAL000002|SAL000002"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The numbers a case leaves behind would spoil the next one, so the four data tables are
        // emptied. The definitions stay, which is why they are made in the first round only.
        for (const char *t : {"TRANS1", "TRANS2", "VOLINES", "rpdetails"})
            Exec(QStringLiteral("delete from ") + t);
        Invoice(1, "INV000017", "2004-04-02");
        Invoice(2, "INV000003", "2004-04-05");
        Invoice(3, "INV000009", "2004-03-31");
        Invoice(4, "INV000011", "2004-04-05"); // the same date as INV000003: after it by its old number
        Invoice(5, "INV000020", "2004-04-02"); // the same date as INV000017: after it
        if (Definitions().isEmpty())
            Define();
        EXPECT_EQ(Run(c.prefix, c.newPrefix, c.start), QStringLiteral("Successfully completed"));
        EXPECT_EQ(Numbers(), c.after);
    }
}

TEST_F(RenumberingTest, ThePrefixIsTextNotAPattern)
{
    // In an SQL pattern the underscore stands for any one character, so A_0 would also match
    // AB0001 and A%0001. Only the invoice that really begins with A_0 may change.
    Define();
    Invoice(1, "A_0001", "2004-04-02");
    Invoice(2, "AB0001", "2004-04-02");
    Invoice(3, "A%0001", "2004-04-03");
    EXPECT_EQ(Run("A_0", "B", "1"), QStringLiteral("Successfully completed"));
    EXPECT_EQ(Numbers(), (QStringList{"1|B000001|B000001|B000001", "2|AB0001|AB0001|AB0001", "3|A%0001|A%0001|A%0001"}));
}

TEST_F(RenumberingTest, EveryRefusalAndFailureChangesNothing)
{
    Define();
    Invoice(1, "INV000017", "2004-04-02");
    Invoice(2, "INV000003", "2004-04-05");
    struct Case
    {
        const char *why;
        // arrange brings about the failure and undo takes it back; the cases share one database,
        // so an undo that left something visible would upset those after it.
        std::function<void()> arrange, undo;
        // The message is only a part of the text expected, since the database may put words of its
        // own around it.
        QString start, message;
    };
    // The two invoices would become SAL000001 and SAL000002. Starting at 999999 the second would
    // need 1000000, seven digits; and an invoice of 1 March already holding SAL000002 is outside
    // the run, so its number does not become free. The view can still be read but not updated, and
    // rpdetails is last in the definitions' order, so changes to the tables before it must be
    // taken back too.
    const Case cases[] = {
        {"a linked table's update fails (the adjustments are a view now)",
         [&] {
             Exec("alter table rpdetails rename to rpdetailsdata");
             Exec("create view rpdetails as select * from rpdetailsdata");
         },
         [&] {
             Exec("drop view rpdetails");
             Exec("alter table rpdetailsdata rename to rpdetails");
         },
         "1", "cannot modify rpdetails because it is a view"},
        {"the run would pass 999999", [] {}, [] {}, "999999", "The numbers of this run would pass 999999"},
        {"a stored number already looks temporary",
         [&] { Exec("insert into VOLINES (VOLINESid, refno, T1SOURCEID) values (99, '**@@000001', 0)"); },
         [&] { Exec("delete from VOLINES where VOLINESid = 99"); }, "1",
         "Stored number **@@000001 in VOLINES.refno begins with **@@"},
        {"a final number held by a document outside the run",
         [&] { Invoice(3, "SAL000002", "2004-03-01"); },
         [&] { Exec("delete from TRANS1 where TRANS1id = 3"); Exec("delete from VOLINES where VOLINESid = 3"); }, "1",
         "Number SAL000002 exists already"},
        {"a definition naming a missing column",
         [&] { Exec("update renumdef set tablefield = 'nosuch' where tablename = 'VOLINES'"); },
         [&] { Exec("update renumdef set tablefield = 'refno' where tablename = 'VOLINES'"); }, "1",
         "Unknown column VOLINES.nosuch"},
        {"a search value naming no table of the run",
         [&] { Exec("update renumdef set searchvalue = 'x.y' where tablename = 'VOLINES'"); },
         [&] { Exec("update renumdef set searchvalue = 'TRANS1.TRANS1id' where tablename = 'VOLINES'"); }, "1",
         "Unknown column x.y"},
        {"a table name that is no identifier",
         [&] { Exec("update renumdef set tablename = 'VOLINES; drop table TRANS1' where tablename = 'VOLINES'"); },
         [&] { Exec("update renumdef set tablename = 'VOLINES' where tablename like 'VOLINES;%'"); }, "1",
         "Unknown column VOLINES; drop table TRANS1.T1SOURCEID"},
    };
    const QStringList before = Numbers();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        c.arrange();
        // Taken after arranging, because a case may add an invoice of its own. The run is measured
        // against this list, the undo against the one from before the loop.
        const QStringList arranged = Numbers();
        const QString message = Run("INV", "SAL", c.start);
        EXPECT_TRUE(message.contains(c.message)) << message.toStdString();
        EXPECT_EQ(Numbers(), arranged);
        c.undo();
        EXPECT_EQ(Numbers(), before);
    }
    EXPECT_EQ(Run("", "SAL", "1"), QStringLiteral("Prefix can not be left empty"));
    // The same run goes through once nothing stands in its way, so the refusals came from what
    // each case arranged.
    EXPECT_EQ(Run("INV", "SAL", "1"), QStringLiteral("Successfully completed"));
}

class RenumberingWindowTest : public RenumberingTest
{
protected:
    void TearDown() override
    {
        // The window is destroyed before the base fixture takes down what the window works on.
        window.reset();
        RenumberingTest::TearDown();
    }
    // The fixture keeps the window; the pointer returned is good until the next Open or TearDown.
    // Waiting for it to be active matters because the tests depend on keyboard focus.
    TFrmRenumbering *Open()
    {
        window = std::make_unique<TFrmRenumbering>();
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return window.get();
    }
    void Choose(QComboBox *box, const QString &text)
    {
        // The list opens on a click; typing the first letters finds the item, Enter takes it.
        QTest::mouseClick(box, Qt::LeftButton);
        ASSERT_TRUE(QApplication::activePopupWidget());
        // Four letters are enough, as the types begin differently: "Sale" finds Sales Invoice.
        QTest::keyClicks(box->view(), text.left(4));
        QTest::keyClick(box->view(), Qt::Key_Return);
        EXPECT_EQ(box->currentText(), text);
        // The offscreen platform leaves no window active after a pop-up.
        box->window()->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(box->window()));
    }
    // Hides the fixture's Type that inserts a document type. The click comes first so that
    // whatever the field does on entry has happened before the keys arrive; text already there is
    // not cleared.
    void Type(QWidget *w, const QString &text)
    {
        QTest::mouseClick(w, Qt::LeftButton);
        QTest::keyClicks(w, text);
    }
    // The date is typed over its mask from the start.
    void TypeDate(const QString &digits)
    {
        QTest::mouseClick(window->Mefromdate, Qt::LeftButton);
        // The click may put the cursor anywhere in the mask. From Home the digits fill it in
        // order, and the mask supplies the slashes: 31022004 becomes 31/02/2004.
        QTest::keyClick(window->Mefromdate, Qt::Key_Home);
        QTest::keyClicks(window->Mefromdate, digits);
    }
    std::unique_ptr<TFrmRenumbering> window;
};

TEST_F(RenumberingWindowTest, BoxesFillFromTheTypeAndTheChecksComeFirst)
{
    TFrmRenumbering *w = Open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Renumbering"));
    QStringList types;
    for (int k = 0; k < w->CbTstructNames->count(); ++k)
        types << w->CbTstructNames->itemText(k);
    // In order of description, though the types were inserted as Sales Invoice, Voucher, Purchase
    // Order.
    EXPECT_EQ(types, (QStringList{"Purchase Order", "Sales Invoice", "Voucher"}));
    Choose(w->CbTstructNames, "Sales Invoice");
    // Description, field and prefix are those of the SI row in SEQUENCE; the date field is the
    // parameter of type d.
    EXPECT_EQ(w->cbFielddescription->currentText(), QStringLiteral("Invoice No"));
    EXPECT_EQ(w->edfieldname->text(), QStringLiteral("docno"));
    EXPECT_EQ(w->cbPrefix->currentText(), QStringLiteral("INV"));
    EXPECT_EQ(w->cbDateFields->currentText(), QStringLiteral("docdate"));
    QTest::mouseClick(w->edNewprefix, Qt::LeftButton);
    EXPECT_EQ(w->edNewprefix->text(), QStringLiteral("INV")) << "the old prefix on entry";

    // Neither starting number nor date is filled in yet, so each of the two buttons gives one
    // message and goes no further.
    QTest::mouseClick(w->btaddlink, Qt::LeftButton);
    QTest::mouseClick(w->btnRenum, Qt::LeftButton);
    EXPECT_EQ(dialogs.texts(), (QStringList{"Can not be left empty", "Can not be left empty"}));
    EXPECT_TRUE(Definitions().isEmpty()) << "no definitions window ran";

    Type(w->edstartno, "12x");
    EXPECT_EQ(w->edstartno->text(), QStringLiteral("12")) << "digits only";
    dialogs.clear();
    // 31 February fits the mask, so typing it is accepted; the date is checked only when the focus
    // leaves the field.
    TypeDate("31022004");
    EXPECT_EQ(w->Mefromdate->text(), QStringLiteral("31/02/2004"));
    QTest::mouseClick(w->edstartno, Qt::LeftButton);
    // Waits up to two seconds, as the focus may return only after the click has been dealt with.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == w->Mefromdate; }, 2000))
        << "the focus goes back to the date";
    // Must come before the next check, which an empty list would also pass with 0 equal to 0.
    ASSERT_FALSE(dialogs.texts().isEmpty());
    EXPECT_EQ(QStringList(dialogs.texts()).filter("Invalid Date").size(), dialogs.texts().size()) << "only that message";
}

TEST_F(RenumberingWindowTest, DefineShowsTheDefinitionsAndRenumberingRunsThemHidden)
{
    Invoice(1, "INV000017", "2004-04-02");
    Invoice(2, "INV000003", "2004-04-05");
    TFrmRenumbering *w = Open();
    Choose(w->CbTstructNames, "Sales Invoice");
    // Types nothing: the click alone makes the field take over the old prefix INV. Ctrl+A then
    // selects it, so that SAL replaces it instead of being added to it.
    Type(w->edNewprefix, "");
    QTest::keyClick(w->edNewprefix, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w->edNewprefix, "SAL");
    Type(w->edstartno, "1");
    TypeDate("01042004");
    EXPECT_EQ(w->Mefromdate->text(), QStringLiteral("01/04/2004"));

    ModalDriver driver;
    QStringList tables;
    // Set up before the click on btaddlink, because that click does not return while the modal
    // window is open. The handler has to close it, here with Cancel, and the table names are kept
    // outside for the checks afterwards.
    driver.When([&](QDialog *d) {
        auto *link = qobject_cast<TfrmRenumberLink *>(d);
        ASSERT_TRUE(link);
        EXPECT_EQ(link->windowTitle(), QStringLiteral("Renumbering Definition"));
        // Column 2 holds the table name and column 4 the order.
        for (int r = 0; r < link->Sgrid->rowCount(); ++r)
            tables << link->Sgrid->item(r, 2)->text();
        EXPECT_FALSE(link->Sgrid->item(0, 2)->flags() & Qt::ItemIsEditable) << "a generated row";
        EXPECT_TRUE(link->Sgrid->item(0, 4)->flags() & Qt::ItemIsEditable) << "but its order";
        QTest::mouseClick(link->btnCancel, Qt::LeftButton);
    });
    QTest::mouseClick(w->btaddlink, Qt::LeftButton);
    EXPECT_EQ(tables, (QStringList{"TRANS1", "VOLINES", "TRANS2", "rpdetails"}));
    EXPECT_TRUE(Definitions().isEmpty()) << "Cancel saves nothing";

    // Nothing is stored after the Cancel, so the run has to generate and save the definitions
    // itself before it can reach the vouchers and adjustments.
    QTest::mouseClick(w->btnRenum, Qt::LeftButton);
    EXPECT_EQ(dialogs.texts(), QStringList{"Successfully completed"});
    EXPECT_EQ(Numbers(), (QStringList{"1|SAL000001|SAL000001|SAL000001", "2|SAL000002|SAL000002|SAL000002"}));
    EXPECT_EQ(Definitions().size(), 4) << "the hidden run saved the definitions";
    // After a successful run the window is empty again, ready for another type.
    EXPECT_TRUE(w->edfieldname->text().isEmpty());
    EXPECT_TRUE(w->cbPrefix->currentText().isEmpty());
    EXPECT_TRUE(w->edNewprefix->text().isEmpty());
    EXPECT_EQ(w->CbTstructNames->count(), 3) << "the types read again";
}

} // namespace
