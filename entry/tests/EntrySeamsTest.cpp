// The entry window's operations working together: approval actions on the window's approval manager and their
// floating frame, delete and cancel with the document's granted operations and group matches, the next document
// after a save, showing a window, and an amendment on screen refusing the changing actions.
#include "entry/tests/ActionFixture.h"
#include "entry/tests/ApprovalLevels.h"
#include "entry/tests/DocumentWindowFixture.h"

#include "docstore/UApprovalManager.h"
#include "docstore/uStoreData.h"
#include "entry/UTprovidedata.h"
#include "platform/Exception.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {

// A window whose group-matching steps record what ran (and can fail), and whose template step records the
// template it re-applies.
class SeamWindow : public TFRMGenInputForm
{
public:
    using TFRMGenInputForm::TFRMGenInputForm;
    // Notes whether a transaction was open at the moment of the call, which lets a test prove that
    // the step can still be rolled back. A database that cannot be found counts as "out". The base
    // class's own step is not run.
    void RemoveMatches() override
    {
        TDatabase *db = TDatabase::Find(DataModule()->DatabaseName());
        ran << QStringLiteral("RemoveMatches:") + (db && db->InTransaction() ? "in" : "out");
        // Thrown after the note, so a failing call is recorded too.
        if (failMatches)
            throw Exception(QStringLiteral("matches refused"));
    }
    // Notes the name as it stands at the time of the call and applies nothing.
    void ReapplyTemplate() override { ran << QStringLiteral("Template:") + TemplateName; }
    // Keeps the steps in the order they ran, over all actions of the window until a test clears
    // it.
    QStringList ran;
    bool failMatches = false;
};

// These tests work through the window as a user does, clicking the tool buttons or calling its
// actions, and then compare the stored documents with the dialogs shown. ActionFixture supplies
// the tool rows, to which the set-up adds a save, a reject and an approve button.
class EntrySeams : public ActionFixture
{
protected:
    void SetUp() override
    {
        ActionFixture::SetUp();
        // The rows must exist before a window opens. The tests then find the buttons by name:
        // ASBSave, A_RReject and A_AApprove.
        AddToolRow(301, "Save", "", "01");
        AddToolRow(302, "Reject", "rejectdoc", "02");
        AddToolRow(303, "Approve", "approvedoc", "03");
    }

    SeamWindow *OpenSeam()
    {
        auto *w = new SeamWindow(new TTDM(m_pdm->DatabaseName));
        EXPECT_TRUE(w->OpenOption(QStringLiteral("Sales Docket")));
        // Shown and made active before it is handed out, since the tests send it real mouse clicks
        // and check whether frames are visible.
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }

    static void Click(QWidget *w, const char *name)
    {
        auto *b = w->findChild<QAbstractButton *>(QString::fromLatin1(name));
        // An ASSERT in a helper ends only the helper. A missing button is reported by name, and
        // the test goes on to its next line.
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Two approval levels of the type; the signed-in user's category holds the first.
    void TwoLevels()
    {
        AddApprovalLevels(docs, 2);
        // One row per operation granted to a document. The reject and delete tests need the table
        // together with the levels.
        docs.Exec("Create Table SDOPERATIONS (SDOPERATIONSID Number, SDMAINid Number, OperationType Text(1), "
                  "DefinitionId Double, UserID Double)");
        // Makes the signed-in user an approver of the first level; without it the approval actions
        // would have no level to act on.
        Current().CurCategoryId = 101;
    }

    // Fills the header only; these documents have no grid lines.
    void Type(TFRMGenInputForm *w, const QString &docNo)
    {
        w->Manager()->SetFieldValue(QStringLiteral("DocNo"), 0, docNo);
        w->Manager()->SetFieldValue(QStringLiteral("Remarks"), 0, QStringLiteral("r"));
    }

    void Show(TFRMGenInputForm *w, const QString &docNo)
    {
        // LoadDocument reads the record these two members name, so they are set first.
        w->RecordId = Id(docNo);
        w->IsNew = false;
        w->LoadDocument();
    }

    double Id(const QString &docNo)
    {
        // No match gives 0.
        return docs.Rows("SELECT SDMAINid FROM SDMAIN WHERE DocNo = :d", {{"d", docNo}}).value(0).toDouble();
    }
    // Sorted by id, hence in the order of saving. The test of running numbers relies on this to
    // tell the first number from the second.
    QStringList Stored() { return docs.Rows("SELECT DocNo FROM SDMAIN ORDER BY SDMAINid"); }
    // Level and status as one text: "1|W" is waiting at level 1 and "1|R" rejected there. An
    // unknown document gives an empty text.
    QString Status(const QString &docNo)
    {
        return docs.Rows("SELECT Approval, ApprovalStatus FROM SDMAIN WHERE DocNo = :d", {{"d", docNo}}).value(0);
    }

    // Three stored documents; DOC-3 is the one a link of the type to itself posted from DOC-1.
    void ThreeDocuments()
    {
        SeamWindow *w = OpenSeam();
        // A successful save leaves a new document on the screen, so one window can type all three
        // in turn.
        for (const char *no : {"DOC-1", "DOC-2", "DOC-3"}) {
            Type(w, QString::fromLatin1(no));
            ASSERT_TRUE(w->SaveCurrentDocument()) << m_dialogs.texts().join('|').toStdString();
        }
        // The window goes before the link is defined, so the three saves post no linked documents,
        // and the windows opened later find the link in place.
        delete w;
        docs.Exec("INSERT INTO LINKENTRYDOC (LinkentryDocid, LinkdefName, SourceTransid, TargetTransid, Selected) "
                  "VALUES (1, 'Copy', 'SD', 'SD', 'T')");
        // Marks DOC-3 as posted from DOC-1 by link definition 1, the row just inserted.
        docs.Exec("UPDATE SDMAIN SET T1SourceId = :s, LaTemplateid = 1 WHERE DocNo = 'DOC-3'", {{"s", Id("DOC-1")}});
        m_dialogs.clear();
    }
};

} // namespace

// Takes one document from saved to waiting to rejected with clicks alone. Throughout it follows
// the manager's Mode, which says whether the next save is a rejection (1) or an ordinary save (4).
TEST_F(EntrySeams, ApprovalActionsRunOnTheWindowsManagerAndTheirFrameSavesUnderThem)
{
    TwoLevels();
    // The reject frame: one field of its own, shown by the reject operation.
    docs.Exec("UPDATE TRANSDEFMASTER SET FrameNames = FrameNames || ',Rejection', FrameCount = 5 WHERE Transid = 'SD'");
    // The new frame is number 5 and has to go by that number everywhere: in the frame count, its
    // order, the field's FrameNo and the subform row below. Its split is borrowed from the topmost
    // one the type already has.
    docs.Exec("INSERT INTO FRAMEDETAILS (FrameDetailsid, Transid, Name, caption, FrameType, ASGrid, FrameOrder, SplitID, "
              "SplitOrder) SELECT 9005, 'SD', 'Rejection', 'Rejection', 'DYNAMICFORM', 'F', 5, Splitmasterid, 9 "
              "FROM SPLITMASTER WHERE Transid = 'SD' ORDER BY Ptop LIMIT 1");
    docs.Exec("INSERT INTO [PARAMETERS] (Parameterid, Transid, Name, caption, captionLabel, Type, Width, Decimals, "
              "ModeofEntry, Orders, FrameNo, Hidden, Empty, ReadOnly, AsGrid, SaveTableName, VisibleExpr, Ptop, Pleft, "
              "Pheight, Pwidth, SourceKey, SetCarry, multiline) VALUES (9501, 'SD', 'Reason', 'Reason', 0, 'c', 20, 0, "
              "'To Be Entered', 1, 5, 'F', 'T', 'F', 'F', ' ', 0, 40, 40, 10, 30, 'F', 'F', 'F')");
    // Makes frame 5 a floating one that belongs to the reject operation, through type 'R'. Its
    // name is what SubFormName gives once Reject has been clicked.
    docs.Exec("INSERT INTO SUBFORMDEF (SubformDefid, Transid, Name, FrameNo, FrameType, InvokeField, [Top], [Left], "
              "Height, Width, ApplyDesign, InvokeOnChange, Alwayspop) VALUES (905, 'SD', 'Rejection', 5, 'R', '', 30, 0, "
              "160, 400, 'f', 'F', 'F')");
    SeamWindow *w = OpenSeam();
    ASSERT_NE(w, nullptr);
    // The window names a frame widget after its number, and likewise the frame's button btnOK5.
    QWidget *frame = w->findChild<QWidget *>("Frame5");
    ASSERT_NE(frame, nullptr);

    Type(w, "DOC-1");
    Click(w, "ASBSave");
    EXPECT_EQ(Status("DOC-1"), "1|W") << m_dialogs.texts().join('|').toStdString();
    Show(w, "DOC-1");

    // Reject decides the status and shows its frame; nothing is written until the frame's OK saves.
    m_dialogs.clear();
    Click(w, "A_RReject");
    // The click has switched the mode, which stays until the frame's OK saves under it.
    EXPECT_EQ(w->Approvals()->Mode, 1);
    EXPECT_EQ(w->Approvals()->SubFormName, "Rejection");
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(Status("DOC-1"), "1|W");
    // Only now does the status move from "1|W" to "1|R".
    Click(w, "btnOK5");
    EXPECT_EQ(Status("DOC-1"), "1|R") << m_dialogs.texts().join('|').toStdString();
    EXPECT_TRUE(m_dialogs.texts().isEmpty());

    // SAVE saves as a save again: the rejected document is refused, and no amendment is undone.
    m_dialogs.clear();
    // Set by hand, as if an amendment were being deleted, to show that an ordinary SAVE drops the
    // flag and does not undo a version of the document.
    w->DeleteAmendmentFlag = true;
    Click(w, "ASBSave");
    // Back from 1 to 4 although the save is then refused: the mode is settled before the
    // document's status is looked at.
    EXPECT_EQ(w->Approvals()->Mode, 4);
    EXPECT_FALSE(w->DeleteAmendmentFlag);
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Can not modify/Delete approved or Rejected document"});

    // The manager's refusal of an approval operation is shown by the click, which goes on working.
    m_dialogs.clear();
    Click(w, "A_RReject");
    Click(w, "A_AApprove");
    // One message for each of the two clicks. A refusal that escaped from the first click would
    // have kept the second from running.
    EXPECT_EQ(m_dialogs.texts(), QStringList(2, "Can not modify/Delete approved or Rejected document"));
    EXPECT_EQ(Status("DOC-1"), "1|R");
}

// With no levels set up there is nothing to approve, so the button acts as a plain save. It must
// not take over a mode an earlier action has left.
TEST_F(EntrySeams, ApprovingATypeWithoutLevelsSaves)
{
    SeamWindow *w = OpenSeam();
    ASSERT_NE(w, nullptr);
    w->Approvals()->Mode = 1;   // left by an earlier reject
    Type(w, "DOC-1");
    Click(w, "A_AApprove");
    EXPECT_EQ(Stored(), QStringList{"DOC-1"}) << m_dialogs.texts().join('|').toStdString();
    EXPECT_EQ(w->Approvals()->Mode, 4);
    // Filtered, because the window may have recorded its template step as well, which does not
    // matter here.
    EXPECT_TRUE(w->ran.filter("RemoveMatches").isEmpty()) << "saved as a save, not as a rejection";
}

// DOC-1 has a linked document, DOC-3, and a granted operation. Deleting it must take both along
// and leave DOC-2 alone.
TEST_F(EntrySeams, DeleteTakesBackTheOperationsTheDocumentWasGranted)
{
    ThreeDocuments();
    // Called after the documents are stored, so they were saved without levels, and before the
    // next window opens.
    TwoLevels();
    // The link's posting from DOC-1 was granted at its level.
    docs.Exec("INSERT INTO SDOPERATIONS VALUES (77, :m, 'l', 1, 0)", {{"m", Id("DOC-1")}});
    SeamWindow *w = OpenSeam();
    Show(w, "DOC-1");
    // Queued before the delete, which stops at its question until it has an answer.
    m_dialogs.answer(mrYes);
    w->DeleteDocument();
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Deleted entries cannot be recovered proceed ?"});
    EXPECT_EQ(Stored(), QStringList{"DOC-2"}) << "the linked document went with its source";
    EXPECT_TRUE(docs.Rows("SELECT SDOPERATIONSID FROM SDOPERATIONS").isEmpty());

    // An approved document is refused before the question.
    docs.Exec("UPDATE SDMAIN SET ApprovalStatus = 'A'");
    // The update above has no condition, but DOC-2 is the only document left for it to mark.
    Show(w, "DOC-2");
    m_dialogs.clear();
    w->DeleteDocument();
    // Only the refusal appears. Had the status been checked later, the question would stand before
    // it.
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Can not modify/Delete approved or Rejected document"});
    EXPECT_EQ(Stored(), QStringList{"DOC-2"});
}

// Runs the step three times: in a delete that fails, in a cancel and in a delete that succeeds. It
// has to run inside the transaction each time, so that its work and the document's stand or fall
// together.
TEST_F(EntrySeams, DeleteAndCancelRemoveTheMatchesInsideTheirTransaction)
{
    ThreeDocuments();
    SeamWindow *w = OpenSeam();

    // A refusal of the matches rolls the delete back.
    Show(w, "DOC-2");
    w->failMatches = true;
    m_dialogs.answer(mrYes);
    w->DeleteDocument();
    EXPECT_EQ(w->ran, QStringList{"RemoveMatches:in"});
    // The exception does not leave DeleteDocument; its text is shown as the second dialog, after
    // the question.
    EXPECT_EQ(m_dialogs.texts(), (QStringList{"Deleted entries cannot be recovered proceed ?", "matches refused"}));
    // DOC-2 is still there, though the delete had been confirmed and was under way.
    EXPECT_EQ(Stored(), (QStringList{"DOC-1", "DOC-2", "DOC-3"}));

    w->failMatches = false;
    w->ran.clear();
    m_dialogs.clear();
    m_dialogs.answer(mrYes);
    // DOC-2 is still on the screen after the failed delete, so it can be cancelled without loading
    // it again.
    w->CancelDocument();
    EXPECT_EQ(w->ran, QStringList{"RemoveMatches:in"});
    EXPECT_EQ(docs.Rows("SELECT DocNo FROM SDMAIN WHERE cancel LIKE 't%'"), QStringList{"DOC-2"});

    w->ran.clear();
    m_dialogs.clear();
    Show(w, "DOC-1");
    m_dialogs.answer(mrYes);
    w->DeleteDocument();
    // A single call, although DOC-3 is deleted along with DOC-1.
    EXPECT_EQ(w->ran, QStringList{"RemoveMatches:in"});
    // DOC-2 was cancelled above, which flags the row but does not remove it.
    EXPECT_EQ(Stored(), QStringList{"DOC-2"});
}

// Covers what a successful save prepares for the next entry: a fresh number from the sequence and
// the template still in use.
TEST_F(EntrySeams, ASavedNewDocumentLeavesTheNextNumberAndItsTemplateForTheNextOne)
{
    docs.Exec("UPDATE [PARAMETERS] SET MODEOFENTRY = 'AUTOGENERATE' WHERE TRANSID = 'SD' AND NAME = 'DocNo'");
    docs.Exec("INSERT INTO SEQUENCE (Sequenceid, TRANSTYPE, FIELDNAME, PREFIX, LASTNO, ACTIVESEQUENCE) "
              "VALUES (1, 'SD', 'DocNo', 'SD/', 7, 'T')");
    SeamWindow *w = OpenSeam();
    ASSERT_NE(w, nullptr);
    TICManager *m = w->Manager();
    // The number is on the screen before the first save, so that the stored one can be compared
    // with it.
    const QString first = m->GetFieldValue("DocNo", 0);
    w->TemplateName = "monthly";
    m->SetFieldValue("Remarks", 0, "one");
    Click(w, "ASBSave");
    ASSERT_EQ(Stored(), QStringList{first}) << m_dialogs.texts().join('|').toStdString();

    const QString second = m->GetFieldValue("DocNo", 0);
    EXPECT_NE(second, first) << "the next number is shown";
    EXPECT_TRUE(w->IsNew);
    // Exactly one entry: the template is applied again once, for the document that follows the
    // save.
    EXPECT_EQ(w->ran, QStringList{"Template:monthly"});
    EXPECT_EQ(w->findChild<QLabel *>("SLBTransaction")->text(), "Sales Docket Using Template monthly");

    m->SetFieldValue("Remarks", 0, "two");
    Click(w, "ASBSave");
    // The second document is stored under the number that was shown for it, so saving does not
    // draw yet another one.
    EXPECT_EQ(Stored(), (QStringList{first, second})) << m_dialogs.texts().join('|').toStdString();
    // Each document kept its own remark; the first one's text was not written again with the
    // second.
    EXPECT_EQ(docs.Rows("SELECT Remarks FROM SDDETAIL ORDER BY SDMAINid"), (QStringList{"one", "two"}));
}

// A window can be opened on a record handed over by another list or on nothing. The first way must
// load the record exactly once; the second must start a new document in the company's currency.
TEST_F(EntrySeams, ShowingAWindowLoadsTheHandedRecordOnceOrGivesANewDocumentTheBaseCurrency)
{
    ThreeDocuments();
    docs.Exec("UPDATE TRANSDEFMASTER SET docdatefield = 'DocDate' WHERE transid = 'SD'");
    docs.Exec("UPDATE CONTROL SET Basecurrencyid = 11");
    // Adds 1 each time a document has been loaded, which makes a double load visible as 2.
    Script({"{afterloaddata}", "loads := loads + 1"});

    TQuery caller(nullptr, DocumentTypeFixture::DatabaseName);
    // The query opens on DOC-1 while DOC-2 is handed over, so the window must go by the given id
    // and not by where the query stands.
    caller.SetSQL("SELECT SDMAINid, DocNo FROM SDMAIN ORDER BY SDMAINid");
    caller.Open();
    auto *drill = new SeamWindow(new TTDM(m_pdm->DatabaseName));
    ASSERT_TRUE(drill->OpenOption("Sales Docket"));
    // Registered before the window is shown, as the script adds to it during the load.
    drill->Manager()->Evaluator().RegisterVariable("loads", u'n', "0");
    // Handed over before show, which is when the window decides between loading and a new
    // document.
    drill->SetBrowseRecord(&caller, Id("DOC-2"));
    drill->show();
    EXPECT_EQ(drill->Manager()->GetFieldValue("DocNo", 0), "DOC-2");
    EXPECT_EQ(drill->Manager()->Evaluator().GetVariable("loads").toDouble(), 1);
    EXPECT_NE(drill->CurrencyId, "11") << "a stored document keeps its own currency";

    // No record is handed to this window, so showing it takes the currency 11 set in CONTROL
    // above.
    SeamWindow *w = OpenSeam();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->CurrencyId, "11") << "the company's base currency";
}

namespace {

// A document edited once, so that it has an amendment to show.
class EntryAmendmentSeams : public DocumentWindowFixture
{
protected:
    void Design() override { docs.doc.TRACKCHANGES = TrueText; }
};

} // namespace

// While an old version is on the screen, a save would write outdated values over the current ones.
// The test shows that the three changing actions are refused, that NEW ends that state, and that
// deleting the amendment brings the earlier version back.
TEST_F(EntryAmendmentSeams, AnAmendmentOnScreenRefusesTheChangingActionsUntilNew)
{
    docs.Exec("UPDATE TRANSDEFMASTER SET TrackChanges = 'T', DeleteControlField = '' WHERE transid = 'SD'");
    docs.Exec("DELETE FROM EXPRSET WHERE TRANSID = 'SD' AND COALESCE(QUERYMASTERID, 0) <> 12345678");
    // Each of the three click events adds 1 to the same counter, so one number tells whether any
    // of them ran.
    docs.Exec("INSERT INTO EXPRSET (EXPRSETID, TRANSID, EXPRESSION, QUERYMASTERID) VALUES (78, 'SD', :e, 0)",
              {{"e", QStringList{"{onclick save}", "clicks := clicks + 1", "{onclick delete}", "clicks := clicks + 1",
                                 "{onclick cancel}", "clicks := clicks + 1"}
                         .join("\r\n")}});
    TFRMGenInputForm *w = Open();
    ASSERT_NE(w, nullptr);
    const double id = SaveNew(w, "DOC-1", {"Bolt"}, "first");
    w->RecordId = id;
    w->IsNew = false;
    w->LoadDocument();
    w->Manager()->SetFieldValue("Remarks", 0, "second");
    // The second save replaces "first" by "second" and so creates the one amendment the test views
    // later.
    ASSERT_TRUE(w->SaveCurrentDocument());
    w->LoadDocument();

    // Arranged before the action, which waits inside the dialog until something closes it. The
    // first entry of the list is the only amendment there is.
    WhenModal([](QDialog *d) {
        d->findChild<QComboBox *>("cboAmendNo")->setCurrentIndex(0);
        QTest::mouseClick(d->findChild<QPushButton *>("btnOk"), Qt::LeftButton);
    });
    w->RunEntryAction("VIEW AMENDMENT", "ASBViewAmendment");
    ASSERT_TRUE(w->AmendmentView);
    // The screen now differs from the database, which holds "second".
    ASSERT_EQ(w->Manager()->GetFieldValue("Remarks", 0), "first");

    TKorvexEVAL &eval = w->Manager()->Evaluator();
    // Starts the count here, after the saves that built up the document.
    eval.RegisterVariable("clicks", u'n', "0");
    m_dialogs.clear();
    for (const char *caption : {"SAVE", "DELETE", "CANCEL"})
        w->RunEntryAction(QString::fromLatin1(caption), QStringLiteral("ASB") + caption);
    EXPECT_EQ(m_dialogs.texts(), (QStringList{"Saving of this Document Not Allowed", "Deleting of this Document Not Allowed",
                                              "Cancelling of this Document Not Allowed"}));
    // The refusal comes before the click event, so a script cannot act on a document that may not
    // be changed.
    EXPECT_EQ(eval.GetVariable("clicks").toDouble(), 0) << "no event";
    // Neither written back to "first" nor deleted nor cancelled.
    EXPECT_EQ(docs.Rows("SELECT Remarks, cancel FROM SDDETAIL JOIN SDMAIN USING (SDMAINid)"), QStringList{"second|F"});

    // After NEW the window saves again.
    w->RunEntryAction("NEW", "ASBNew");
    EXPECT_FALSE(w->AmendmentView);
    w->Manager()->SetFieldValue("DocNo", 0, "DOC-2");
    m_dialogs.clear();
    w->RunEntryAction("SAVE", "ASBSave");
    EXPECT_EQ(Stored(), (QStringList{"DOC-1", "DOC-2"})) << m_dialogs.texts().join('|').toStdString();
    // Only the SAVE after NEW was counted; the three refused actions added nothing.
    EXPECT_EQ(eval.GetVariable("clicks").toDouble(), 1);

    // "delete amendment" saves in save mode whatever operation ran before, and undoes the amendment.
    w->RecordId = id;
    w->IsNew = false;
    w->LoadDocument();
    // Left on reject on purpose: the action has to set 4 itself, or it would save the document as
    // rejected.
    w->Approvals()->Mode = 1;
    w->RunEntryAction("DELETE AMENDMENT", "ASBDeleteAmendment");
    EXPECT_EQ(w->Approvals()->Mode, 4);
    // The stored remark has gone from "second" back to the text before the amendment.
    EXPECT_EQ(docs.Rows("SELECT Remarks FROM SDDETAIL WHERE SDMAINid = :m", {{"m", id}}), QStringList{"first"})
        << m_dialogs.texts().join('|').toStdString();
}

// Two placeform calls for the same dialog, written in different case and with spaces around the
// name, must both apply to it.
TEST_F(EntrySeams, TheSearchDialogIsPlacedWhereTheScriptSaid)
{
    docs.Exec("INSERT INTO SEARCHDETAILS (SearchDetailsId, TransId, SearchCaption, SourceTable, SourceField, DataType) "
              "VALUES (1, 'SD', 'Find', 'SDMAIN', 'DocNo', 'c')");
    // The first call gives left and top, the second a width. The item after the width is empty, so
    // the height=9 behind it is not read.
    Script({"{onformload}", "x := placeform({Find}, {left=30,top=40})", "x := placeform({ FIND }, {width=400,,height=9})"});
    SeamWindow *w = OpenSeam();
    ASSERT_NE(w, nullptr);
    QRect placed;
    // The action blocks while the dialog is open, so the timer fires inside the dialog's own loop,
    // takes its place and size and closes it. If no dialog is open by then, the rectangle stays
    // empty and the checks below fail.
    QTimer::singleShot(0, [&] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            placed = QRect(d->pos(), d->size());
            d->reject();
        }
    });
    w->RunEntryAction("FIND", "S_BFind");
    // The position comes from the first call and is not lost when the second sets only a width.
    EXPECT_EQ(placed.topLeft(), QPoint(30, 40));
    EXPECT_EQ(placed.width(), 400) << "the later call applied too, up to its first empty item";
    // The dialog keeps its own height of 130 instead of the 9 in the script.
    EXPECT_EQ(placed.height(), 130);
}
