// Deleting and cancelling stored documents in the entry window: the refusals and questions, the transaction and
// its rollback, and where the window goes afterwards.
#include "entry/tests/DocumentWindowFixture.h"

#include "testing/TryVerify.h"

#include <QCoreApplication>

namespace {

// Checks what deleting and cancelling do to stored documents and to the window showing them. SetUp
// stores DOC-1 to DOC-3 with two lines each and closes its window; most tests then open one
// through Showing, queue the answers to the questions, call DeleteDocument or CancelDocument, and
// compare the dialogs, the tables and the screen. Answers have to be queued before the call that
// asks. The evaluator variables afterdeletestatus and aftercancelstatus play the part of a
// script's verdict, which can stop the action and roll it back.
class EntryRemove : public DocumentWindowFixture
{
protected:
    void SetUp() override
    {
        DocumentWindowFixture::SetUp();
        // A field named here can refuse a delete with its own text, as one of the refusal cases
        // shows, so the tests start with none.
        docs.Exec("UPDATE TRANSDEFMASTER SET DeleteControlField = '' WHERE transid = 'SD'");
        TFRMGenInputForm *w = Open();
        ASSERT_NE(w, nullptr);
        for (const char *no : {"DOC-1", "DOC-2", "DOC-3"})
            SaveNew(w, QString::fromLatin1(no), {QStringLiteral("Bolt"), QStringLiteral("Nut")}, QStringLiteral("kept"));
        // Each test opens a window of its own, so nothing on the screen carries over from the
        // saving.
        delete w;
        m_dialogs.clear();
    }

    // A window showing the document, browsed to from a new one as the user does.
    TFRMGenInputForm *Showing(const QString &docNo)
    {
        TFRMGenInputForm *w = Open();
        if (!w)
            return nullptr;
        // The browse set is what gives the window a next document to move to after a delete. A
        // window without one stays where it is.
        w->OpenBrowseQuery();
        w->RecordId = IdOf(docNo);
        w->IsNew = false;
        w->LoadDocument();
        // ASSERT macros need a function that returns void, so this check only records a failure,
        // and callers test the returned pointer themselves.
        EXPECT_EQ(Shown(w), docNo);
        return w;
    }

    // Reads the table, not the grid, in the order the lines were recorded.
    QStringList Lines(const QString &docNo)
    {
        return docs.Rows("SELECT Item FROM SDLINES WHERE SDMAINid = :m ORDER BY SDLINESid", {{"m", IdOf(docNo)}});
    }

    static constexpr const char *DeleteQuestion = "Deleted entries cannot be recovered proceed ?";
    static constexpr const char *CancelQuestion = "Cancelled entries cannot be recovered proceed ?";
};

} // namespace

TEST_F(EntryRemove, RefusalsAndQuestionsChangeNothing)
{
    // One refused or declined action on DOC-2. In the table, NoChange "n" refuses both actions,
    // while "t" goes with a document that has a T1SourceId.
    struct Case
    {
        const char *why;
        const char *sql;        // run before the document is shown
        const char *noChange;   // the type's NoChange
        bool cancel;            // CANCEL, else DELETE
        // Empty where the refusal comes before any question.
        QList<TModalResult> answers;
        // Questions and refusals together, in the order they appear. A cancelled document is
        // refused for delete at once, but for cancel the question comes first, so that case
        // expects two texts.
        QStringList messages;
    };
    const Case cases[] = {
        {"a cancelled document is not deleted", "UPDATE SDMAIN SET cancel = 'T' WHERE DocNo = 'DOC-2'", "f", false, {},
         {"Can not Delete the Cancelled Document"}},
        {"a generated document is not deleted", "UPDATE SDMAIN SET T1SourceId = 5 WHERE DocNo = 'DOC-2'", "t", false, {},
         {"This is a generated transaction. Cannot delete"}},
        {"a type that keeps its documents refuses the delete", "", "n", false, {}, {"This transaction cannot be deleted."}},
        {"a delete-control field that is not \"t\" gives its text as the reason",
         "UPDATE TRANSDEFMASTER SET DeleteControlField = 'Remarks'", "f", false, {}, {"kept"}},
        {"No to the question", "", "f", false, {mrNo}, {DeleteQuestion}},
        {"a generated document is not cancelled", "UPDATE SDMAIN SET T1SourceId = 5 WHERE DocNo = 'DOC-2'", "t", true, {},
         {"This is a generated transaction. Cannot cancel"}},
        {"a type that keeps its documents refuses the cancel", "", "n", true, {}, {"This transaction cannot be cancelled."}},
        {"a cancelled document is not cancelled again", "UPDATE SDMAIN SET cancel = 'T' WHERE DocNo = 'DOC-2'", "f", true,
         {mrYes}, {CancelQuestion, "Can not cancel the Cancelled Document"}},
        {"No to the cancel question", "", "f", true, {mrNo}, {CancelQuestion}},
    };
    // Compared after each case, so a document that was lost or got another id is reported under
    // the case that did it.
    const QStringList stored = docs.Rows("SELECT SDMAINid, DocNo, cancel FROM SDMAIN ORDER BY SDMAINid");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        if (*c.sql)
            docs.Exec(QString::fromLatin1(c.sql));
        TFRMGenInputForm *w = Showing("DOC-2");
        ASSERT_NE(w, nullptr);
        // Set on the open window after loading, so it applies to this case's window and needs no
        // reset.
        w->NoChange = QString::fromLatin1(c.noChange);
        // Drops whatever opening and loading may have shown, so that messages holds the action's
        // texts alone.
        m_dialogs.clear();
        for (TModalResult a : c.answers)
            m_dialogs.answer(a);
        if (c.cancel)
            w->CancelDocument();
        else
            w->DeleteDocument();
        EXPECT_EQ(m_dialogs.texts(), c.messages);
        EXPECT_EQ(Shown(w), "DOC-2");
        EXPECT_EQ(Lines("DOC-2"), (QStringList{"Bolt", "Nut"}));
        delete w;
        // Takes back what a case's sql may have changed; otherwise a cancelled or generated DOC-2
        // would decide the next case.
        docs.Exec("UPDATE SDMAIN SET cancel = 'F', T1SourceId = 0");
        docs.Exec("UPDATE TRANSDEFMASTER SET DeleteControlField = ''");
        EXPECT_EQ(docs.Rows("SELECT SDMAINid, DocNo, cancel FROM SDMAIN ORDER BY SDMAINid"), stored);
    }
}

TEST_F(EntryRemove, DeleteRemovesTheDocumentAndMovesToTheNext)
{
    TFRMGenInputForm *w = Showing("DOC-2");
    ASSERT_NE(w, nullptr);
    m_dialogs.answer(mrYes);
    w->DeleteDocument();
    EXPECT_EQ(m_dialogs.texts(), QStringList{DeleteQuestion});
    EXPECT_EQ(Stored(), (QStringList{"DOC-1", "DOC-3"}));
    // Two documents with two lines each are left, 2 x 2 = 4; lines left behind by DOC-2 would make
    // it 6.
    EXPECT_TRUE(docs.Rows("SELECT Item FROM SDLINES WHERE Item IS NOT NULL").size() == 4) << "the lines went with it";
    EXPECT_EQ(Shown(w), "DOC-3");
    EXPECT_TRUE(w->DocumentChanged);
    EXPECT_EQ(w->BrowseSet->RecordCount(), 2) << "the browse set read again without the deleted row";
    // The window and the browse set must stand on the same document, or the next step through the
    // set would start from the wrong row.
    EXPECT_EQ(w->BrowseSet->FieldByName("SDMAINid").AsFloat(), IdOf("DOC-3"));

    // The last one in a window opened from the menu: the window clears for a new document, without the browsing
    // message over the document just deleted, and its title is a new document's.
    EXPECT_TRUE(w->windowTitle().endsWith(" [Modification]")) << w->windowTitle().toStdString();
    m_dialogs.clear();
    m_dialogs.answer(mrYes);
    // DOC-3 is the last row of the browse set. DOC-1 is still stored before it, but the window
    // does not go back to it.
    w->DeleteDocument();
    EXPECT_EQ(m_dialogs.texts(), (QStringList{DeleteQuestion}));
    EXPECT_FALSE(w->windowTitle().contains("[Modification]")) << w->windowTitle().toStdString();
    EXPECT_EQ(Stored(), QStringList{"DOC-1"});
    EXPECT_TRUE(w->IsNew);
    EXPECT_EQ(Shown(w), "");
    // The id is cleared here, unlike after NewDocument, which keeps that of the document shown
    // before; that document no longer exists.
    EXPECT_EQ(w->RecordId, 0);
}

TEST_F(EntryRemove, DeletingTheLastDocumentOfADrillDownWindowClosesIt)
{
    // The caller's query serves as the window's browse set. It is declared before the window
    // pointer and stays open throughout the test.
    TQuery caller(nullptr, DocumentTypeFixture::DatabaseName);
    caller.SetSQL("SELECT SDMAINid FROM SDMAIN ORDER BY SDMAINid");
    caller.Open();
    // A QPointer turns null when the window is destroyed, which is how the last check sees that it
    // closed.
    QPointer<TFRMGenInputForm> w = Open();
    ASSERT_NE(w, nullptr);
    // DOC-3 is the last row of the caller's query, so the delete finds no next document. A window
    // opened from the menu would clear for a new one; this one closes.
    w->SetBrowseRecord(&caller, IdOf("DOC-3"));
    w->show();
    ASSERT_EQ(Shown(w), "DOC-3");
    m_dialogs.answer(mrYes);
    w->DeleteDocument();
    EXPECT_EQ(m_dialogs.texts(), (QStringList{DeleteQuestion}));
    EXPECT_EQ(Stored(), (QStringList{"DOC-1", "DOC-2"}));
    KORVEX_TRY_VERIFY(w.isNull());
}

TEST_F(EntryRemove, AFailingVerdictKeepsEverythingAndReloads)
{
    TFRMGenInputForm *w = Showing("DOC-2");
    ASSERT_NE(w, nullptr);
    // An unsaved change tells a reload from a screen left alone: only reading the document again
    // brings back kept.
    w->Manager()->SetFieldValue("Remarks", 0, "typed over");
    // The verdict is looked at after the user's Yes, and a plain text stops the delete: it is
    // shown and the rows stay.
    w->Manager()->Evaluator().RegisterVariable("afterdeletestatus", u'c', "not now");
    m_dialogs.answer(mrYes);
    w->DeleteDocument();
    EXPECT_EQ(m_dialogs.texts(), (QStringList{DeleteQuestion, "not now"}));
    EXPECT_EQ(Stored(), (QStringList{"DOC-1", "DOC-2", "DOC-3"}));
    EXPECT_EQ(Lines("DOC-2"), (QStringList{"Bolt", "Nut"}));
    EXPECT_EQ(Shown(w), "DOC-2");
    EXPECT_EQ(w->Manager()->GetFieldValue("Remarks", 0), "kept") << "the document is read again";
    EXPECT_FALSE(w->DocumentChanged);

    // "_" shows the text and the delete goes on.
    m_dialogs.clear();
    // The underscore is a mark and not part of the message, so _gone is shown as gone.
    w->Manager()->Evaluator().RegisterVariable("afterdeletestatus", u'c', "_gone");
    m_dialogs.answer(mrYes);
    w->DeleteDocument();
    EXPECT_EQ(m_dialogs.texts(), (QStringList{DeleteQuestion, "gone"}));
    EXPECT_EQ(Stored(), (QStringList{"DOC-1", "DOC-3"}));
}

TEST_F(EntryRemove, DeleteOnANewDocumentLeavesTheOneShownBefore)
{
    TFRMGenInputForm *w = Showing("DOC-2");
    ASSERT_NE(w, nullptr);
    w->NewDocument();
    // The window still holds the id of DOC-2 although it shows a new document. Deleting must go by
    // IsNew; going by RecordId alone would remove DOC-2.
    ASSERT_EQ(w->RecordId, IdOf("DOC-2"));
    w->DeleteDocument();
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << "no question: there is nothing stored to delete";
    EXPECT_EQ(Stored(), (QStringList{"DOC-1", "DOC-2", "DOC-3"}));
    EXPECT_TRUE(w->IsNew);

    // CANCEL on a new document asks and does nothing.
    m_dialogs.answer(mrYes);
    // Unlike the delete, the cancel asks first, so an answer has to be queued even though nothing
    // is then marked.
    w->CancelDocument();
    EXPECT_EQ(m_dialogs.texts(), QStringList{CancelQuestion});
    EXPECT_EQ(docs.Rows("SELECT count(*) FROM SDMAIN WHERE cancel = 'T'"), QStringList{"0"});
}

TEST_F(EntryRemove, CancelKeepsTheRowsAndMarksTheDocument)
{
    // Shown by the script's loaddata: no browse set, so the window stays on the document.
    TFRMGenInputForm *w = Open();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->LoadDataFromScript(IdOf("DOC-2")));
    m_dialogs.answer(mrYes);
    w->CancelDocument();
    EXPECT_EQ(m_dialogs.texts(), QStringList{CancelQuestion});
    EXPECT_EQ(Stored(), (QStringList{"DOC-1", "DOC-2", "DOC-3"}));
    EXPECT_EQ(Lines("DOC-2"), (QStringList{"Bolt", "Nut"}));
    // LIKE ignores the case of ASCII letters in SQLite, so the mark is found as T or t.
    EXPECT_EQ(docs.Rows("SELECT DocNo FROM SDMAIN WHERE cancel LIKE 't%'"), QStringList{"DOC-2"});
    EXPECT_EQ(Shown(w), "DOC-2");
    EXPECT_TRUE(Title(w).endsWith(" [Cancelled]")) << Title(w).toStdString();
    EXPECT_TRUE(w->DocumentChanged);

    // A failing verdict rolls the cancel back and keeps the screen.
    docs.Exec("UPDATE SDMAIN SET cancel = 'F'");
    // The window has to read the cleared mark, because a document it knows as cancelled is refused
    // before any verdict counts.
    w->LoadDocument();
    // Cancelling has a verdict variable of its own, separate from the one for deleting.
    w->Manager()->Evaluator().RegisterVariable("aftercancelstatus", u'c', "no");
    m_dialogs.clear();
    m_dialogs.answer(mrYes);
    w->CancelDocument();
    EXPECT_EQ(m_dialogs.texts(), (QStringList{CancelQuestion, "no"}));
    EXPECT_TRUE(docs.Rows("SELECT DocNo FROM SDMAIN WHERE cancel LIKE 't%'").isEmpty());
    EXPECT_TRUE(Title(w).endsWith(" [Modification]"));
}

TEST_F(EntryRemove, TheDocumentsItsLinksPostedGoWithTheSourceInItsTransaction)
{
    // A link of the type to itself: DOC-3 is the document the link posted from DOC-1.
    docs.Exec("INSERT INTO LINKENTRYDOC (LinkentryDocid, LinkdefName, SourceTransid, TargetTransid, Selected) "
              "VALUES (1, 'Copy', 'SD', 'SD', 'T')");
    // The two fields tie DOC-3 to its origin: T1SourceId holds the id of DOC-1, and LaTemplateid
    // is 1, the LinkentryDocid inserted above.
    docs.Exec("UPDATE SDMAIN SET T1SourceId = :s, LaTemplateid = 1 WHERE DocNo = 'DOC-3'", {{"s", IdOf("DOC-1")}});

    TFRMGenInputForm *w = Showing("DOC-1");
    ASSERT_NE(w, nullptr);
    w->Manager()->Evaluator().RegisterVariable("afterdeletestatus", u'c', "refused");
    m_dialogs.answer(mrYes);
    // The verdict on the source decides for both documents: the linked one must not be gone when
    // the source comes back.
    w->DeleteDocument();
    EXPECT_EQ(m_dialogs.texts(), (QStringList{DeleteQuestion, "refused"}));
    EXPECT_EQ(Stored(), (QStringList{"DOC-1", "DOC-2", "DOC-3"})) << "source and linked document kept together";
    EXPECT_EQ(Lines("DOC-3"), (QStringList{"Bolt", "Nut"}));

    // Cancelling cancels the linked document too, and keeps its rows.
    m_dialogs.clear();
    w->Manager()->Evaluator().RegisterVariable("afterdeletestatus", u'c', "");
    m_dialogs.answer(mrYes);
    w->CancelDocument();
    EXPECT_EQ(m_dialogs.texts(), QStringList{CancelQuestion});
    EXPECT_EQ(docs.Rows("SELECT DocNo FROM SDMAIN WHERE cancel LIKE 't%' ORDER BY SDMAINid"), (QStringList{"DOC-1", "DOC-3"}));
    EXPECT_EQ(Lines("DOC-3"), (QStringList{"Bolt", "Nut"}));

    // The cancel marked DOC-1 and DOC-3, so both marks are cleared. The new window then reads
    // DOC-1 as not cancelled; otherwise the delete would be refused.
    docs.Exec("UPDATE SDMAIN SET cancel = 'F'");
    delete w;
    w = Showing("DOC-1");
    m_dialogs.clear();
    m_dialogs.answer(mrYes);
    // One question covers both documents: a single Yes is queued, and DOC-3 goes without being
    // asked about.
    w->DeleteDocument();
    EXPECT_EQ(m_dialogs.texts(), QStringList{DeleteQuestion});
    EXPECT_EQ(Stored(), QStringList{"DOC-2"});
    // Looks for lines of anything but DOC-2, so leftovers of DOC-1 would fail it as well as those
    // of DOC-3.
    EXPECT_TRUE(docs.Rows("SELECT Item FROM SDLINES WHERE SDMAINid <> :m", {{"m", IdOf("DOC-2")}}).isEmpty())
        << "the linked document's lines went with it";
}
