// The entry window's save with what it sets off: the master rows of the grid lines (an ITEMQ quantity per item),
// linked documents, approvals; a failure inside the save, a stored document saved again, and loading it back.
#include "entry/tests/ApprovalLevels.h"
#include "entry/tests/EntryWindowFixture.h"

#include "docstore/ImageDB.h"
#include "docstore/UApprovalManager.h"
#include "docstore/uMDMap.h"
#include "docstore/uProvideLink.h"
#include "docstore/uStoreData.h"
#include "entry/UFromListEdit.h"
#include "entry/UKorvexGrid.h"
#include "entry/UTDM.h"
#include "entry/UTprovidedata.h"
#include "entry/uICManager.h"

#include <sqlite3.h>

namespace {

// A window that records what the save asked of its link posting and can make it answer false.
class LinkWindow : public TFRMGenInputForm
{
public:
    using TFRMGenInputForm::TFRMGenInputForm;
    // The call is noted before the answer is looked at, so a refused posting still shows in Calls.
    // With PostAnswer false the && stops there and the base class posts nothing.
    bool PostLinks() override
    {
        Calls << QStringLiteral("post");
        return PostAnswer && TFRMGenInputForm::PostLinks();
    }
    // Works as PostLinks does: the request is noted first, and a false UnpostAnswer keeps the base
    // class from removing anything.
    bool UnpostLinks() override
    {
        Calls << QStringLiteral("unpost");
        return UnpostAnswer && TFRMGenInputForm::UnpostLinks();
    }
    // Grows over all saves of the window, in the order of the requests. A test that looks at one
    // save has to clear it first.
    QStringList Calls;
    // While these are true the base class's own answer counts.
    bool PostAnswer = true, UnpostAnswer = true;
};

// The tests share this set-up: a type "SD" whose grid lines add their quantity to ITEMQ, and a
// save script whose outcome the variable "verdict" decides. A test types or loads a document,
// saves it, and then compares the document rows, the line rows and the master quantities with what
// is still on the screen.
class EntrySave : public EntryWindow
{
protected:
    void SetUp() override
    {
        // Comes first, since Run below takes its database name from m_pdm.
        EntryWindow::SetUp();
        // MDMapLimits hands out shared settings by reference. With one attempt and no pause, the
        // test with a locked master row gets its failure at once instead of after repeated waits.
        MDMapLimits().PauseMs = 0;
        MDMapLimits().Attempts = 1;
        // On the window's connection, so that it prepares against the new table.
        Run("Create Table [ITEMQ] (ITEMQid Double, code Text(30), qty Double, Constraint QPKITEMQid Primary Key(ITEMQid))");
        // Both quantities start at 0, so a master quantity expected later is simply the sum of the
        // stored lines for that item.
        Run("insert into ITEMQ (ITEMQid, code, qty) values (1, 'Bolt', 0), (2, 'Nut', 0)");
        // Clears the other scripts of the type, so that only the one inserted next runs. COALESCE
        // turns a null QUERYMASTERID into 0; without it the comparison would give null and such
        // rows would stay.
        docs.Exec("DELETE FROM EXPRSET WHERE TRANSID = 'SD' AND COALESCE(QUERYMASTERID, 0) <> 12345678");
        // The first part maps a line of frame 4 to the ITEMQ row whose code is the line's item and
        // adds the line's qty to it. The second part runs after the save and makes "verdict" its
        // status: empty lets the save through, and other text refuses it and becomes the message.
        docs.Exec("INSERT INTO EXPRSET (EXPRSETID, TRANSID, EXPRESSION, QUERYMASTERID) VALUES (78, 'SD', :e, 0)",
                  {{"e", QStringList{"{mdmap}", "transid=sd", "sourceframe=4", "tablename=ITEMQ", "@code=item", "+qty=qty",
                                     "{aftersave}", "aftersavestatus := verdict"}
                             .join("\r\n")}});
    }
    void TearDown() override
    {
        // The limits outlive the test object, so the defaults have to be put back here or later
        // tests would run with a single attempt.
        MDMapLimits() = TMDMapLimits();
        EntryWindow::TearDown();
    }

    void Run(const QString &sql)
    {
        // Opens by database name and so works on the connection the windows use, whereas docs.Exec
        // goes through the fixture's own object.
        TQuery q(nullptr, m_pdm->DatabaseName);
        q.SetSQL(sql);
        q.ExecSQL();
    }

    // The caller owns the window. Each window has its own evaluator, so "verdict" is registered
    // here, empty, for the save script to find; a test registers it again to change its value.
    LinkWindow *Open()
    {
        auto *w = new LinkWindow(new TTDM(m_pdm->DatabaseName));
        EXPECT_TRUE(w->OpenOption(QStringLiteral("Sales Docket")));
        w->Manager()->Evaluator().RegisterVariable("verdict", u'c', "");
        return w;
    }

    // The document number and the grid lines (item, quantity) typed on the screen.
    static void Type(TFRMGenInputForm *w, const QString &docNo, const QList<QPair<QString, QString>> &lines)
    {
        TICManager *m = w->Manager();
        m->SetFieldValue("DocNo", 0, docNo);
        // Always filled, because the loading test makes Remarks a mandatory field and its first
        // save must still pass.
        m->SetFieldValue("Remarks", 0, "r");
        // Row 0 is the heading and the last row stays blank for the next entry, hence the 2. Two
        // lines give four rows: heading, lines in rows 1 and 2, blank row 3.
        Grid(w)->SetRowCount(int(lines.size()) + 2);
        for (int r = 0; r < lines.size(); ++r) {
            // List index 0 goes to grid row 1, below the heading.
            m->SetFieldValue("Item", r + 1, lines[r].first);
            m->SetFieldValue("Qty", r + 1, lines[r].second);
        }
    }
    // Frame 4 is the frame the mapping rule names as its source, so lines typed here are those
    // that reach ITEMQ.
    static TKorvexGrid *Grid(TFRMGenInputForm *w) { return qobject_cast<TKorvexGrid *>(w->Manager()->GetFrame(4)); }
    // A grid line as "item:qty".
    static QString Line(TFRMGenInputForm *w, int r)
    {
        // Going through a double makes the comparison independent of how the grid formats
        // decimals: "2" and "2.00" both read as 2. An empty quantity reads as 0.
        return w->Manager()->GetFieldValue("Item", r) + u':' + QString::number(w->Manager()->GetFieldValue("Qty", r).toDouble());
    }

    // Loads a stored document as browsing does: the store, the pictures, the screen.
    static void Load(TFRMGenInputForm *w, double id)
    {
        // The controls are filled last, once the store holds the record. RecordId together with
        // IsNew = false makes the next save a change of this document instead of a new one.
        w->Store()->Load(id);
        w->Pictures()->Load(id);
        w->RecordId = id;
        w->IsNew = false;
        w->Transfer()->FillControls();
    }

    // Two approval levels of the type and their operations table; the signed-in user's category holds the first.
    void TwoLevels()
    {
        // Tests that need levels call this before they open their window, so that the window finds
        // the levels and the operations table already there.
        AddApprovalLevels(docs, 2);
        Run("Create Table SDOPERATIONS (SDOPERATIONSID Number, SDMAINid Number, OperationType Text(1), "
            "DefinitionId Double, UserID Double)");
        Current().CurCategoryId = 101;
    }

    // A row comes back as one text with its columns joined by a bar, such as "Bolt|2".
    QStringList Masters() { return docs.Rows("SELECT code, qty FROM ITEMQ ORDER BY code"); }
    // Sorted by item and then quantity, so the expected lists do not depend on the order in which
    // the lines were written.
    QStringList Lines() { return docs.Rows("SELECT Item, Qty FROM SDLINES ORDER BY Item, Qty"); }
    QStringList Documents() { return docs.Rows("SELECT DocNo FROM SDMAIN ORDER BY DocNo"); }
    // Gives 0 when no document has the number, since an empty result turns into an empty text and
    // then 0.
    double Id(const char *docNo)
    {
        return docs.Rows("SELECT SDMAINid FROM SDMAIN WHERE DocNo = :d", {{"d", QString::fromLatin1(docNo)}}).value(0).toDouble();
    }
};

} // namespace

// One window goes through four failures, each at another step of the save, and then saves the same
// typed document. As nothing is retyped in between, anything a failed attempt left behind would
// show in a later case or as too large a quantity at the end.
TEST_F(EntrySave, AFailureInsideTheSaveRollsEverythingBackAndKeepsTheScreen)
{
    std::unique_ptr<LinkWindow> w(Open());
    ASSERT_TRUE(w->Manager());
    TKorvexEVAL &eval = w->Manager()->Evaluator();
    Type(w.get(), "D-1", {{"Bolt", "2"}, {"Nut", "3"}});
    struct Case
    {
        // Each case sets its fault up with arrange and takes it away with undo. The message need
        // only be contained in the dialog's text; links lists the exact link calls expected of
        // that one save.
        const char *why;
        std::function<void()> arrange, undo;
        const char *message;
        QStringList links;
    };
    // Used to create and drop a trigger. The trigger is part of the database schema, so it also
    // fires for updates the window makes.
    sqlite3 *handle = docs.Db().Handle();
    // The lambdas hold references to the window and its evaluator, so they may only run while both
    // exist. Mode 1 is the rejecting save and 4 the ordinary one, which is why the third case
    // expects "unpost" and puts 4 back. Where "post" is expected, the failure came at or after the
    // posting of the links.
    const Case cases[] = {
        {"a verdict of the save script", [&] { eval.RegisterVariable("verdict", u'c', "x"); },
         [&] { eval.RegisterVariable("verdict", u'c', ""); }, "x", {"post"}},
        {"linked documents not posted", [&] { w->PostAnswer = false; }, [&] { w->PostAnswer = true; },
         "Not posted link transaction", {"post"}},
        {"a rejecting save whose links cannot be removed unposts instead of posting",
         [&] { w->UnpostAnswer = false; w->Approvals()->Mode = 1; },
         [&] { w->UnpostAnswer = true; w->Approvals()->Mode = 4; }, "Unable to delete link transaction", {"unpost"}},
        {"a master row that cannot be written",
         [&] {
             // In SQLite, raise(abort) undoes only the failing update and leaves the transaction
             // open. The document rows written before it therefore go away only if the save itself
             // rolls back. The ASSERT leaves just this lambda, not the test.
             ASSERT_EQ(sqlite3_exec(handle, "create trigger qtylock before update on ITEMQ begin select raise(abort, "
                                            "'master locked'); end", nullptr, nullptr, nullptr), SQLITE_OK);
         },
         [&] { ASSERT_EQ(sqlite3_exec(handle, "drop trigger qtylock", nullptr, nullptr, nullptr), SQLITE_OK); },
         "master locked", {"post"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        m_dialogs.clear();
        // Calls still holds the previous case's entry, and the comparison below is for one save.
        w->Calls.clear();
        c.arrange();
        EXPECT_FALSE(w->SaveCurrentDocument());
        // Undone before anything is checked, so an expectation that fails does not carry this
        // fault into the next case.
        c.undo();
        // An ASSERT, because at(0) below needs an entry. It also demands that a failure is
        // reported once and not at several levels.
        ASSERT_EQ(m_dialogs.texts().size(), 1);
        EXPECT_TRUE(m_dialogs.texts().at(0).contains(c.message)) << m_dialogs.texts().at(0).toStdString();
        EXPECT_EQ(w->Calls, c.links);
        EXPECT_TRUE(Documents().isEmpty());
        EXPECT_TRUE(Lines().isEmpty());
        // The quantities are back at 0 even in the cases where the document had already been
        // written when the save failed.
        EXPECT_EQ(Masters(), (QStringList{"Bolt|0", "Nut|0"}));
        EXPECT_TRUE(w->MDMap()->Targets.empty()) << "nothing gathered by the failed save is left";
        EXPECT_EQ(w->Manager()->GetFieldValue("DocNo", 0), "D-1") << "the screen keeps what was typed";
        EXPECT_EQ(Line(w.get(), 1), "Bolt:2");
        EXPECT_EQ(Line(w.get(), 2), "Nut:3");
        EXPECT_FALSE(w->findChild<QWidget *>("pnlProgress")->isVisible());
        // Set by a save that succeeds; the check after the good save below expects true.
        EXPECT_FALSE(w->DocumentChanged);
    }

    // Saving again writes the document and its master rows once, and leaves a new document.
    m_dialogs.clear();
    // The screen still holds what was typed before the first failure, so no retyping is needed.
    ASSERT_TRUE(w->SaveCurrentDocument());
    EXPECT_EQ(m_dialogs.texts(), QStringList{});
    EXPECT_EQ(Documents(), QStringList{"D-1"});
    EXPECT_EQ(Lines(), (QStringList{"Bolt|2", "Nut|3"}));
    // Quantities of 2 and 3 after five attempts show that the four failed ones added nothing. One
    // attempt left over would give Bolt 4 and Nut 6.
    EXPECT_EQ(Masters(), (QStringList{"Bolt|2", "Nut|3"}));
    EXPECT_TRUE(w->DocumentChanged);
    EXPECT_TRUE(w->IsNew);
    EXPECT_EQ(w->Manager()->GetFieldValue("DocNo", 0), "");
    EXPECT_EQ(Grid(w.get())->RowCount(), 2) << "one blank row";
    // The store has let go of the fields of D-1, so they cannot be written again with the next
    // document.
    EXPECT_EQ(w->Store()->FieldCount(), 0);

    // A second document in the same window is a new one of its own.
    Type(w.get(), "D-2", {{"Bolt", "1"}});
    ASSERT_TRUE(w->SaveCurrentDocument());
    EXPECT_EQ(Documents(), (QStringList{"D-1", "D-2"}));
    EXPECT_EQ(Lines(), (QStringList{"Bolt|1", "Bolt|2", "Nut|3"}));
    // Bolt holds 2 from D-1 plus 1 from D-2. Nut is untouched, as D-2 has no such line.
    EXPECT_EQ(Masters(), (QStringList{"Bolt|3", "Nut|3"}));
}

// A removed line has to survive a refused save so that the next save still deletes it, yet its
// quantity may be taken back only once. The figures: Bolt 2 - 2 = 0, and Nut goes from 3 to 5.
TEST_F(EntrySave, AStoredDocumentSavedAfterAFailureDeletesItsRemovedRowAndReversesItsMasterOnce)
{
    std::unique_ptr<LinkWindow> w(Open());
    Type(w.get(), "D-1", {{"Bolt", "2"}, {"Nut", "3"}});
    ASSERT_TRUE(w->SaveCurrentDocument());
    const double id = Id("D-1");
    // Id gives 0 for a document it does not find, and loading that would make the rest
    // meaningless.
    ASSERT_GT(id, 0);
    Load(w.get(), id);
    ASSERT_EQ(Line(w.get(), 1), "Bolt:2");

    // The Bolt line is deleted as the row command deletes it, the Nut line retyped.
    Grid(w.get())->DeleteRow(1);
    // The grid and the store are told separately: the first takes the line off the screen, the
    // second notes that row 1 of frame 4 is to go from the database. With Bolt gone, Nut has moved
    // up to row 1, the row retyped next.
    w->Store()->DeleteRow(4, 1);
    w->Manager()->SetFieldValue("Qty", 1, "5");
    TKorvexEVAL &eval = w->Manager()->Evaluator();
    // Refuses at the end of the save, after the deletion and the changed line have been through
    // it.
    eval.RegisterVariable("verdict", u'c', "refused");
    m_dialogs.clear();
    EXPECT_FALSE(w->SaveCurrentDocument());
    EXPECT_EQ(m_dialogs.texts(), QStringList{"refused"});
    EXPECT_EQ(Lines(), (QStringList{"Bolt|2", "Nut|3"}));
    // Neither the reversal of Bolt nor the change of Nut was kept, although both belonged to the
    // refused save.
    EXPECT_EQ(Masters(), (QStringList{"Bolt|2", "Nut|3"}));

    eval.RegisterVariable("verdict", u'c', "");
    m_dialogs.clear();
    // Nothing is deleted or typed again here; the pending deletion must still be known from before
    // the refusal.
    ASSERT_TRUE(w->SaveCurrentDocument());
    EXPECT_EQ(m_dialogs.texts(), QStringList{});
    EXPECT_EQ(Documents(), QStringList{"D-1"});
    EXPECT_EQ(Lines(), QStringList{"Nut|5"}) << "the deleted line deleted once, no line written twice";
    EXPECT_EQ(Masters(), (QStringList{"Bolt|0", "Nut|5"})) << "the deleted line's quantity reversed once";
    // The stored document stays on the screen; it is not read again.
    EXPECT_FALSE(w->IsNew);
    EXPECT_EQ(w->RecordId, id);
    // The store must keep the same record as the window, or the next save would not be a change of
    // this document.
    EXPECT_EQ(w->Store()->MainRecordId, id);
    EXPECT_EQ(w->Manager()->GetFieldValue("DocNo", 0), "D-1");
    EXPECT_EQ(Line(w.get(), 1), "Nut:5");

    // Saved once more unchanged, it changes nothing.
    ASSERT_TRUE(w->SaveCurrentDocument());
    EXPECT_EQ(Lines(), QStringList{"Nut|5"});
    // An unchanged line of 5 has no net effect on its master: not 10, as adding it again would
    // give, and Bolt does not fall to -2 through a second reversal.
    EXPECT_EQ(Masters(), (QStringList{"Bolt|0", "Nut|5"}));
}

// A pending deletion belongs to the document on the screen. The first round leaves that document
// with a new one, the second by loading it again, and in both the deletion must be forgotten.
TEST_F(EntrySave, ARowDeletedInADocumentLeftUnsavedReachesNoOtherSave)
{
    std::unique_ptr<LinkWindow> w(Open());
    Type(w.get(), "D-1", {{"Bolt", "2"}, {"Nut", "3"}});
    ASSERT_TRUE(w->SaveCurrentDocument());
    const double id = Id("D-1");
    for (const char *leave : {"new", "load"}) {
        SCOPED_TRACE(leave);
        w->RecordId = id;
        w->IsNew = false;
        // Reads the record named by RecordId, so the two assignments above have to come first.
        w->LoadDocument();
        ASSERT_EQ(Line(w.get(), 1), "Bolt:2");
        Grid(w.get())->DeleteRow(1);
        w->Store()->DeleteRow(4, 1);
        if (QByteArray(leave) == "new") {
            w->NewDocument();
            // In the first round D-2 adds 1 to Nut, giving 3 + 1 = 4, while Bolt keeps the 2 of
            // the line that was never really deleted.
            Type(w.get(), "D-2", {{"Nut", "1"}});
        } else {
            w->LoadDocument();
        }
        ASSERT_TRUE(w->SaveCurrentDocument()) << m_dialogs.texts().join(u'|').toStdString();
        // The same figures hold for both rounds: the second saves D-1 as loaded, which changes no
        // quantity. A deletion carried over would bring Bolt to 0.
        EXPECT_EQ(Masters(), (QStringList{"Bolt|2", "Nut|4"}));
        EXPECT_EQ(Lines(), (QStringList{"Bolt|2", "Nut|1", "Nut|3"}));
    }
}

// Both windows load D-1 while it reads Bolt 2, Nut 3. The second saves first, so the first then
// holds an outdated copy, and saving that would put Bolt back to 2.
TEST_F(EntrySave, ADocumentSavedInAnotherWindowSinceItsLoadIsRefusedAndKeptOnTheScreen)
{
    std::unique_ptr<LinkWindow> w(Open());
    Type(w.get(), "D-1", {{"Bolt", "2"}, {"Nut", "3"}});
    ASSERT_TRUE(w->SaveCurrentDocument());
    const double id = Id("D-1");
    std::unique_ptr<LinkWindow> other(Open());
    for (TFRMGenInputForm *x : {static_cast<TFRMGenInputForm *>(w.get()), static_cast<TFRMGenInputForm *>(other.get())}) {
        x->RecordId = id;
        x->IsNew = false;
        x->LoadDocument();
    }
    other->Manager()->SetFieldValue("Qty", 1, "7");
    ASSERT_TRUE(other->SaveCurrentDocument());
    ASSERT_EQ(Masters(), (QStringList{"Bolt|7", "Nut|3"}));

    // Another line than the one the second window changed. The refusal is therefore for the
    // document as a whole, not just for two edits of the same line.
    w->Manager()->SetFieldValue("Qty", 2, "9");
    m_dialogs.clear();
    EXPECT_FALSE(w->SaveCurrentDocument());
    EXPECT_EQ(m_dialogs.texts(), QStringList{TStoreData::ChangedElsewhereText()});
    EXPECT_EQ(Lines(), (QStringList{"Bolt|7", "Nut|3"}));
    // The quantities are those of the other window's save; neither the old Bolt nor the new Nut of
    // the refused one came through.
    EXPECT_EQ(Masters(), (QStringList{"Bolt|7", "Nut|3"}));
    EXPECT_EQ(Line(w.get(), 1), "Bolt:2") << "the screen keeps what it showed";
    EXPECT_EQ(Line(w.get(), 2), "Nut:9") << "and what was typed";

    // Read again, the document saves.
    w->LoadDocument();
    ASSERT_EQ(Line(w.get(), 1), "Bolt:7");
    // Reading again replaced the 9 typed before with the stored 3, so it has to be typed once
    // more.
    w->Manager()->SetFieldValue("Qty", 2, "9");
    m_dialogs.clear();
    ASSERT_TRUE(w->SaveCurrentDocument()) << m_dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(Masters(), (QStringList{"Bolt|7", "Nut|9"}));
}

// The first half saves under two levels and finds the document waiting at level 1. The second half
// marks it approved and shows that a changed quantity goes nowhere.
TEST_F(EntrySave, TheApprovalDecisionComesBeforeTheSave)
{
    // Two levels: the signed-in user's category is the first.
    TwoLevels();
    std::unique_ptr<LinkWindow> w(Open());
    Type(w.get(), "D-1", {{"Bolt", "2"}});
    ASSERT_TRUE(w->SaveCurrentDocument()) << m_dialogs.texts().join(',').toStdString();
    EXPECT_EQ(docs.Rows("SELECT Approval, ApprovalStatus FROM SDMAIN"), QStringList{"1|W"}) << "level 1 of 2 waits";

    // An approved document is refused before anything is gathered or written.
    docs.Exec("UPDATE SDMAIN SET ApprovalStatus = 'A'");
    Load(w.get(), Id("D-1"));
    w->Manager()->SetFieldValue("Qty", 1, "9");
    // The first save has already recorded its "post".
    w->Calls.clear();
    m_dialogs.clear();
    EXPECT_FALSE(w->SaveCurrentDocument());
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Can not modify/Delete approved or Rejected document"});
    // Not even the links were asked for, so the refusal comes ahead of that step.
    EXPECT_TRUE(w->Calls.isEmpty());
    EXPECT_EQ(Lines(), QStringList{"Bolt|2"});
    EXPECT_EQ(Masters(), (QStringList{"Bolt|2", "Nut|0"}));
    EXPECT_EQ(Line(w.get(), 1), "Bolt:9");
}

// The documents are made in one window and cancelled in another, so the cancel can only go by what
// the database holds about the link and the granted operation.
TEST_F(EntrySave, ACancelInAFreshWindowOfATypeWithLevelsTakesBackWhatTheDocumentWasGranted)
{
    TwoLevels();
    {
        std::unique_ptr<LinkWindow> w(Open());
        Type(w.get(), "D-1", {{"Bolt", "2"}});
        ASSERT_TRUE(w->SaveCurrentDocument()) << m_dialogs.texts().join(',').toStdString();
        Type(w.get(), "D-2", {{"Nut", "3"}});
        ASSERT_TRUE(w->SaveCurrentDocument()) << m_dialogs.texts().join(',').toStdString();
    }
    // D-2 is the document a link of the type to itself posted from D-1, granted to D-1 at its level 1.
    docs.Exec("INSERT INTO LINKENTRYDOC (LinkentryDocid, LinkdefName, SourceTransid, TargetTransid, Selected) "
              "VALUES (1, 'Copy', 'SD', 'SD', 'T')");
    // T1SourceId names the source document and LaTemplateid the link definition, here number 1.
    // Together they tie D-2 to D-1 as if the link had posted it.
    docs.Exec("UPDATE SDMAIN SET T1SourceId = :s, LaTemplateid = 1 WHERE DocNo = 'D-2'", {{"s", Id("D-1")}});
    // Links the first approval definition to operation 'l' with definition 1, the link inserted
    // above.
    docs.Exec("INSERT INTO OPERATIONDEF (OperationDefid, ApprovalDefid, OperationType, DefinitionId) VALUES (1, 1, 'l', 1)");
    // The granted operation itself: a row for D-1 with the same type 'l' and definition 1, which
    // the cancel has to find and remove.
    docs.Exec("INSERT INTO SDOPERATIONS VALUES (77, :d, 'l', 1, 9001)", {{"d", Id("D-1")}});
    ASSERT_EQ(Masters(), (QStringList{"Bolt|2", "Nut|3"}));

    std::unique_ptr<LinkWindow> w(Open());
    w->RecordId = Id("D-1");
    w->IsNew = false;
    w->LoadDocument();
    m_dialogs.clear();
    // The answer must be waiting before the cancel starts, as the question is asked in the middle
    // of it.
    m_dialogs.answer(mrYes);
    w->CancelDocument();
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Cancelled entries cannot be recovered proceed ?"});
    // Cancelled documents keep their rows and are only flagged.
    EXPECT_EQ(docs.Rows("SELECT DocNo FROM SDMAIN WHERE cancel LIKE 't%' ORDER BY DocNo"), (QStringList{"D-1", "D-2"}));
    // D-1 gives back its 2 Bolt and D-2 its 3 Nut, so both masters return to 0.
    EXPECT_EQ(Masters(), (QStringList{"Bolt|0", "Nut|0"})) << "the target's master rows reversed with the source's";
    EXPECT_EQ(docs.Rows("SELECT count(*) FROM SDOPERATIONS"), QStringList{"0"}) << "the granted link taken back";
}

// A stored document may no longer pass today's checks. Loading reports what is wrong but still
// fills the screen, since otherwise nobody could open the document to correct it.
TEST_F(EntrySave, LoadingShowsTheDocumentWhenALookUpIdIsGoneOrItsValidationFails)
{
    docs.Exec("UPDATE [PARAMETERS] SET [Empty] = 'F' WHERE TRANSID = 'SD' AND NAME = 'Remarks'");
    std::unique_ptr<LinkWindow> w(Open());
    Type(w.get(), "D-1", {{"Bolt", "2"}});
    auto *party = qobject_cast<TFromListEdit *>(w->Manager()->FieldControl("Party"));
    ASSERT_NE(party, nullptr);
    party->SetSelectedId(501);
    party->SetText("Acme");
    ASSERT_TRUE(w->SaveCurrentDocument()) << m_dialogs.texts().join(',').toStdString();
    // The database holds the id, not the name, so the text "Acme" has to be looked up again at
    // each load.
    ASSERT_EQ(docs.Rows("SELECT Party FROM SDMAIN"), QStringList{"501"});

    struct Case
    {
        // The statements of a case are run on top of those of the cases before it; partyText and
        // partyId are what the field should show after loading.
        const char *why;
        QStringList sql;
        QStringList messages;
        const char *partyText;
        double partyId;
    };
    // The third case fills Remarks again before it deletes the party, so that only the look-up's
    // message is left to expect.
    const Case cases[] = {
        {"the look-up still holds the id", {}, {}, "Acme", 501},
        {"a stored value the validation refuses", {"UPDATE SDDETAIL SET Remarks = ''"},
         {"Remarks [Remarks] cannot be left empty."}, "Acme", 501},
        {"the look-up no longer holds the id", {"UPDATE SDDETAIL SET Remarks = 'r'", "DELETE FROM PARTY WHERE PARTYID = 501"},
         {"Invalid selection in field Party [Party]"}, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        for (const QString &sql : c.sql)
            Run(sql);
        // A window of its own, whose look-up opens on the table as it is now.
        w.reset(Open());
        // The reset has destroyed the former window with its controls, so the field has to be
        // fetched anew from this one.
        party = qobject_cast<TFromListEdit *>(w->Manager()->FieldControl("Party"));
        m_dialogs.clear();
        Load(w.get(), Id("D-1"));
        EXPECT_EQ(m_dialogs.texts(), c.messages);
        // When the id is gone, both text and id are emptied rather than keeping a 501 that stands
        // for nothing.
        EXPECT_EQ(party->Text(), c.partyText);
        EXPECT_EQ(party->SelectedId(), c.partyId);
        EXPECT_EQ(w->Manager()->GetFieldValue("DocNo", 0), "D-1") << "the document is shown";
        EXPECT_EQ(Line(w.get(), 1), "Bolt:2");
    }
}

// Follows two linked documents through a refused save, a good one, a change and a rejection. Calls
// is never cleared, so the list checked near the end covers all four saves.
TEST_F(EntrySave, LinkedDocumentsGoWithTheSaveAndAreRemovedByARejectingSave)
{
    // Two links of the document to its own type, each copying the number into a new document.
    for (int link : {1, 2}) {
        docs.Exec("INSERT INTO LINKENTRYDOC (LinkentryDocid, LinkdefName, SourceTransid, TargetTransid, Selected, "
                  "BasedonFrame, ActualBasedonFrame) VALUES (:l, :n, 'SD', 'SD', 'T', 0, 0)",
                  {{"l", link}, {"n", QStringLiteral("Copy %1").arg(link)}});
        // Only the document number is copied. The linked documents therefore also read "D-1" but
        // have no lines of their own.
        docs.Exec("INSERT INTO LINKENTRYDOCDETAIL (LinkEntryDocDetailid, LinkEntryDocid, SourceTransid, SourceFieldName, "
                  "SourceRowNo, TargetFieldName, TargetRowno, RowOrder) VALUES (:l, :l, 'SD', 'DocNo', 1, 'DocNo', 1, 1)",
                  {{"l", link}});
    }
    std::unique_ptr<LinkWindow> w(Open());
    ASSERT_EQ(w->Links()->Targets.size(), 2u);
    EXPECT_EQ(w->MDMap()->Definitions.size(), 1u) << "the type's rules once for the document and both targets";
    // Counts documents with a source, which tells the linked ones from the original although all
    // share one number.
    auto targets = [this] { return docs.Rows("SELECT COUNT(*) FROM SDMAIN WHERE T1SourceId > 0").value(0).toInt(); };

    Type(w.get(), "D-1", {{"Bolt", "2"}});
    w->Manager()->Evaluator().RegisterVariable("verdict", u'c', "no");
    m_dialogs.clear();
    EXPECT_FALSE(w->SaveCurrentDocument());
    EXPECT_EQ(m_dialogs.texts(), QStringList{"no"});
    EXPECT_TRUE(Documents().isEmpty()) << "the linked documents are rolled back with their source";

    w->Manager()->Evaluator().RegisterVariable("verdict", u'c', "");
    ASSERT_TRUE(w->SaveCurrentDocument()) << m_dialogs.texts().join(',').toStdString();
    EXPECT_EQ(Documents(), (QStringList{"D-1", "D-1", "D-1"}));
    EXPECT_EQ(targets(), 2);
    // Bolt is 2 and not 6, since the two linked documents brought no lines to add.
    EXPECT_EQ(Masters(), (QStringList{"Bolt|2", "Nut|0"}));

    // Saved again as a change, the same targets are updated, not made again; a rejecting save removes them.
    const double id = docs.Rows("SELECT SDMAINid FROM SDMAIN WHERE T1SourceId IS NULL OR T1SourceId = 0").value(0).toDouble();
    Load(w.get(), id);
    ASSERT_TRUE(w->SaveCurrentDocument());
    EXPECT_EQ(targets(), 2);
    // Mode 1 makes the next save a rejecting one, which removes links instead of posting them.
    w->Approvals()->Mode = 1;
    ASSERT_TRUE(w->SaveCurrentDocument());
    // In order: the refused save, the first good one, the change, and the rejection.
    EXPECT_EQ(w->Calls, (QStringList{"post", "post", "post", "unpost"}));
    EXPECT_EQ(targets(), 0);
    EXPECT_EQ(Documents(), QStringList{"D-1"});
}
