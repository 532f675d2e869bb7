// The history of a document edited several times: the history viewer and its filter, viewing an amendment, and
// undoing the last amendment inside a save; the search, history and amendment dialogs rendered to pictures.
#include "entry/tests/DocumentWindowFixture.h"
#include "entry/tests/RenderCheck.h"

#include "entry/uAmend.h"
#include "entry/uSearchDoc.h"
#include "entry/uViewHistory.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace {

// Checks how the change history of a stored document is viewed, filtered and undone, on an entry
// window over a test database. SetUp switches tracking on before the window opens, saves one
// document and edits it three times, so each test starts with modifications 1, 2 and 3 stored. The
// tests work on that document through w and id, change it through Edit, and compare the screen
// with what Mods, StoredLines and StoredRemarks read back from the tables. The scripted dialogs
// are cleared last, so a test sees just its own messages.
class EntryHistory : public DocumentWindowFixture
{
protected:
    void Design() override { docs.doc.TRACKCHANGES = TrueText; }

    // The remarks go from first to second, third and fourth, and the third modification also
    // deletes Nut, which leaves Bolt and Washer. The tests count on exactly these values. A failed
    // ASSERT here makes googletest skip the test body.
    void SetUp() override
    {
        DocumentWindowFixture::SetUp();
        docs.Exec("UPDATE TRANSDEFMASTER SET TrackChanges = 'T', DeleteControlField = '' WHERE transid = 'SD'");
        // sqlite_master keeps a table's name in the case it was created with, hence the lower().
        ASSERT_EQ(docs.Rows("SELECT count(*) FROM sqlite_master WHERE lower(name) = 'sdhistory'"), QStringList{"1"});
        w = Open();
        ASSERT_NE(w, nullptr);
        id = SaveNew(w, "DOC-1", {"Bolt", "Nut", "Washer"}, "first");
        // Edited three times: the remarks twice, then a line deleted with the remarks changed again.
        Load();
        Edit([this] { w->Manager()->SetFieldValue("Remarks", 0, "second"); });
        Edit([this] { w->Manager()->SetFieldValue("Remarks", 0, "third"); });
        Edit([this] {
            w->Manager()->SetFieldValue("Remarks", 0, "fourth");
            // The row command of the window: the grid and the store lose row 2.
            Lines(w)->DeleteRow(2);
            w->Store()->DeleteRow(4, 2);
        });
        ASSERT_EQ(Mods(), (QStringList{"1", "2", "3"}));
        m_dialogs.clear();
    }

    void Load()
    {
        w->RecordId = id;
        w->IsNew = false;
        w->LoadDocument();
    }

    // Makes one modification: change, save, read again, so that the next edit starts from the
    // stored document. A failed ASSERT leaves just this function, without the reload; in SetUp the
    // check on Mods then stops the test.
    void Edit(const std::function<void()> &change)
    {
        change();
        ASSERT_TRUE(w->SaveCurrentDocument()) << m_dialogs.texts().join('|').toStdString();
        Load();
    }

    // One modification can write several rows with the same modno: number 3 has one for the
    // remarks and others for the fields of the deleted line. DISTINCT reduces them to one entry
    // each.
    QStringList Mods() { return docs.Rows("SELECT DISTINCT modno FROM SDHISTORY WHERE recordid = :r ORDER BY modno", {{"r", id}}); }
    // The stored lines in record order.
    QStringList StoredLines()
    {
        // Record order can differ from the order on the screen. A line brought back by an undo
        // gets a new record and comes last here, while the grid shows it in its old place.
        return docs.Rows("SELECT Item FROM SDLINES WHERE SDMAINid = :m ORDER BY SDLINESid", {{"m", id}});
    }
    // value(0) gives an empty string when the document has no detail row, so a missing row fails a
    // comparison instead of reading past the list.
    QString StoredRemarks() { return docs.Rows("SELECT Remarks FROM SDDETAIL WHERE SDMAINid = :m", {{"m", id}}).value(0); }

    TFRMGenInputForm *w = nullptr;
    double id = 0;
};

// A dialog that is not exposed in time ends this function before the picture is taken, but the
// calling test goes on with its next dialog.
void Render(QWidget *dialog, const QString &name)
{
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    SaveAndCheck(dialog, name);
}

} // namespace

// The lambda given to WhenModal works the dialog that ViewAmendment opens, so it has to be in
// place before the call, and listed can be read only after it.
TEST_F(EntryHistory, TheAmendmentsAreListedNewestFirstAndOneIsShown)
{
    QStringList listed;
    WhenModal([&](QDialog *d) {
        auto *list = d->findChild<QComboBox *>("cboAmendNo");
        ASSERT_NE(list, nullptr);
        EXPECT_FALSE(list->isEditable());
        // Keeps the part of each entry before the first " - ", which is the modification number;
        // the text after it is not compared.
        for (int i = 0; i < list->count(); ++i)
            listed << list->itemText(i).section(" - ", 0, 0);
        // OK with nothing chosen does nothing.
        QTest::mouseClick(d->findChild<QPushButton *>("btnOk"), Qt::LeftButton);
        EXPECT_TRUE(d->isVisible());
        list->setCurrentIndex(2); // modification 1: the values before it
        QTest::mouseClick(d->findChild<QPushButton *>("btnOk"), Qt::LeftButton);
    });
    w->ViewAmendment();
    EXPECT_EQ(listed, (QStringList{"3", "2", "1"}));
    EXPECT_TRUE(w->AmendmentView);
    // Modification 1 changed the remarks from first to second, and viewing it shows the value it
    // replaced, not the one it wrote.
    EXPECT_EQ(w->Manager()->GetFieldValue("Remarks", 0), "first");
    EXPECT_EQ(StoredRemarks(), "fourth") << "viewing changes nothing stored";

    m_dialogs.clear();
    // Deleting is refused while an amendment is on the screen: a message comes and the three
    // modifications stay.
    w->DeleteAmendment();
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Deleting amendment is not Allowed"});
    EXPECT_EQ(Mods(), (QStringList{"1", "2", "3"}));
    w->NewDocument();
    EXPECT_FALSE(w->AmendmentView) << "a new document ends the amendment view";

    // Cancel leaves the screen and AmendmentShown as they were.
    Load();
    EXPECT_FALSE(w->AmendmentView) << "loading ends the amendment view";
    WhenModal([](QDialog *d) { QTest::mouseClick(d->findChild<QPushButton *>("btnCancel"), Qt::LeftButton); });
    w->ViewAmendment();
    EXPECT_FALSE(w->AmendmentView);
    EXPECT_EQ(w->Manager()->GetFieldValue("Remarks", 0), "fourth");
}

TEST_F(EntryHistory, DeletingTheLastAmendmentUndoesItAndOnlyIt)
{
    // Lines by record: Bolt and Washer keep theirs.
    const QStringList before = docs.Rows("SELECT SDLINESid, Item, Qty FROM SDLINES WHERE SDMAINid = :m ORDER BY SDLINESid", {{"m", id}});
    ASSERT_EQ(before.size(), 2);
    // Undoes modification 3: the remarks go back from fourth to third and Nut returns with its
    // quantity 2.
    w->DeleteAmendment();
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join('|').toStdString();
    EXPECT_EQ(Mods(), (QStringList{"1", "2"})) << "the rows of modification 3 went, no new ones came";
    EXPECT_EQ(StoredRemarks(), "third");
    EXPECT_EQ(Items(w), (QStringList{"Bolt", "Nut", "Washer"})) << "the deleted row 2 back in its place";
    QStringList storeRows;
    // Before the undo store row 2 held Washer. Nut has to be inserted there and Washer pushed to
    // row 3 with its quantity 3, not overwritten.
    for (int r = 1; r <= 3; ++r)
        storeRows << w->Store()->GetFieldValue("Item", r) + u'/' + w->Store()->GetFieldValue("Qty", r);
    EXPECT_EQ(storeRows, (QStringList{"Bolt/1", "Nut/2", "Washer/3"})) << "the later row moved down";
    const QStringList after = docs.Rows("SELECT SDLINESid, Item, Qty FROM SDLINES WHERE SDMAINid = :m ORDER BY SDLINESid", {{"m", id}});
    ASSERT_EQ(after.size(), 3);
    // The ids are part of the compared text, so Bolt and Washer must still be the same records,
    // not deleted and written anew. Nut's new id is the highest, which puts it last.
    EXPECT_EQ(after.mid(0, 2), before);
    EXPECT_TRUE(after[2].endsWith("|Nut|2")) << "a new record with the old values: " << after[2].toStdString();

    // No reload comes between the two undos: the first must leave the window ready for the next,
    // which takes modification 2 back from third to second.
    w->DeleteAmendment();
    EXPECT_EQ(Mods(), QStringList{"1"});
    EXPECT_EQ(StoredRemarks(), "second");
}

TEST_F(EntryHistory, UndoingAnAddedRowRemovesIt)
{
    // Nut is gone, so Bolt and Washer fill rows 1 and 2, and row 3 is the first free one. Saving
    // it makes modification 4.
    Edit([this] {
        w->Manager()->SetFieldValue("Item", 3, "Pin");
        w->Manager()->SetFieldValue("Qty", 3, "7");
    });
    ASSERT_EQ(StoredLines(), (QStringList{"Bolt", "Washer", "Pin"}));
    ASSERT_EQ(Mods().size(), 4);
    w->DeleteAmendment();
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join('|').toStdString();
    // Nut stays away, because its deletion belongs to modification 3, which is not undone here.
    EXPECT_EQ(StoredLines(), (QStringList{"Bolt", "Washer"}));
    EXPECT_EQ(Items(w), (QStringList{"Bolt", "Washer"}));
    EXPECT_EQ(Mods(), (QStringList{"1", "2", "3"}));
}

TEST_F(EntryHistory, AFieldTheDocumentDoesNotHoldRollsTheSaveBack)
{
    // The planted row carries modno 3, so it belongs to the modification that is undone next. The
    // doubled quote stores the name as Gone's, and the message must show it that way.
    docs.Exec("INSERT INTO SDHISTORY (RecordID, FieldName, OldValue, NewValue, RowNo, DelFlag, modno, frameno, tablerecid) "
              "VALUES (:r, 'Gone''s', '', 'x', 1, 'f', 3, 2, 0)",
              {{"r", id}});
    // Taken after the planted row went in. The comparison below covers whole rows, so it notices a
    // history row that was removed as well as one that was added.
    const QStringList history = docs.Rows("SELECT * FROM SDHISTORY ORDER BY HISTORYID");
    w->DeleteAmendment();
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Unable to find field Gone's"});
    EXPECT_EQ(docs.Rows("SELECT * FROM SDHISTORY ORDER BY HISTORYID"), history);
    EXPECT_EQ(StoredRemarks(), "fourth");
    EXPECT_EQ(StoredLines(), (QStringList{"Bolt", "Washer"}));
    EXPECT_EQ(Items(w), (QStringList{"Bolt", "Washer"})) << "the screen was not touched";
}

TEST_F(EntryHistory, TheHistoryViewerListsFiltersAndShowsDeletedEntries)
{
    TFrmViewHistory viewer;
    // The type is stored as SD; the viewer has to find its history from the lower-case id too.
    viewer.TransId = "sd";
    viewer.MainTable = "SDMAIN";
    viewer.RecordId = id;
    viewer.DatabaseName = DocumentTypeFixture::DatabaseName;
    ASSERT_TRUE(viewer.OpenHistory());
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    const int all = viewer.VisibleRowCount();
    EXPECT_GE(all, 5) << "three remarks and the deleted row's two fields";
    EXPECT_TRUE(viewer.Grid()->isColumnHidden(0));
    EXPECT_FALSE(viewer.FilterPanel()->isVisible());

    QTest::mouseClick(viewer.findChild<QPushButton *>("btnFilter"), Qt::LeftButton);
    EXPECT_TRUE(viewer.FilterPanel()->isVisible());
    auto *edit = viewer.findChild<QLineEdit *>("edtFilter");
    // The old values of the three remarks rows are first, second and third. The pattern fir*
    // matches the first one and the not drops it, which leaves two.
    QTest::keyClicks(edit, "fieldname = 'REMARKS' and not oldvalue = 'fir*'");
    QTest::mouseClick(viewer.findChild<QPushButton *>("btnFilterOk"), Qt::LeftButton);
    EXPECT_FALSE(viewer.FilterPanel()->isVisible());
    ASSERT_EQ(viewer.VisibleRowCount(), 2) << "case-insensitive, the prefix of the first value left out";
    EXPECT_EQ(viewer.CellText(0, "OldValue"), "second");
    EXPECT_EQ(viewer.CellText(1, "OldValue"), "third");

    // A filter the parser refuses shows its message and keeps the panel open and the rows as they were.
    QTest::mouseClick(viewer.findChild<QPushButton *>("btnFilter"), Qt::LeftButton);
    // Typed keys are added to the text already in the field, so the earlier filter has to go
    // first.
    edit->clear();
    // The text has 8 characters with its closing space, and positions count from 1, so the message
    // names 9, just past the end.
    QTest::keyClicks(edit, "modno = ");
    QTest::mouseClick(viewer.findChild<QPushButton *>("btnFilterOk"), Qt::LeftButton);
    EXPECT_EQ(m_dialogs.texts(),
              QStringList{"Filter expression: a quoted text or a number expected after modno = at position 9"});
    EXPECT_TRUE(viewer.FilterPanel()->isVisible());
    // Cancel does more than close the panel: the first filter still held the list at two rows, and
    // now all of them are back.
    QTest::mouseClick(viewer.findChild<QPushButton *>("btnFilterCancel"), Qt::LeftButton);
    EXPECT_FALSE(viewer.FilterPanel()->isVisible());
    EXPECT_EQ(viewer.VisibleRowCount(), all);

    // The deleted values of every document of the type; View History goes back to the record's rows.
    w->NewDocument();
    SaveNew(w, "DOC-2", {"Gear"}, "other");
    const double other = IdOf("DOC-2");
    w->RecordId = other;
    w->IsNew = false;
    w->LoadDocument();
    Lines(w)->DeleteRow(1);
    w->Store()->DeleteRow(4, 1);
    ASSERT_TRUE(w->SaveCurrentDocument());
    auto *history = viewer.findChild<QPushButton *>("btnViewHistory");
    EXPECT_FALSE(history->isVisible());
    QTest::mouseClick(viewer.findChild<QPushButton *>("btnDeletedEntries"), Qt::LeftButton);
    EXPECT_TRUE(history->isVisible());
    QStringList deleted;
    for (int r = 0; r < viewer.VisibleRowCount(); ++r)
        deleted << viewer.CellText(r, "OldValue");
    EXPECT_TRUE(deleted.contains("Nut") && deleted.contains("Gear")) << deleted.join('|').toStdString();
    QTest::mouseClick(history, Qt::LeftButton);
    // DOC-2 has added history of its own by now; the unchanged count shows that the list is again
    // limited to the viewer's RecordId.
    EXPECT_EQ(viewer.VisibleRowCount(), all);

    // A history name that is no table name opens nothing.
    TFrmViewHistory broken;
    broken.TransId = "s'd";
    broken.RecordId = id;
    broken.DatabaseName = DocumentTypeFixture::DatabaseName;
    EXPECT_FALSE(broken.OpenHistory());
}

TEST_F(EntryHistory, TheDialogsRenderToPictures)
{
    TFrmViewHistory viewer;
    viewer.TransId = "SD";
    viewer.RecordId = id;
    viewer.DatabaseName = DocumentTypeFixture::DatabaseName;
    ASSERT_TRUE(viewer.OpenHistory());
    // A fixed size keeps the picture independent of the dialog's own default.
    viewer.resize(700, 360);
    Render(&viewer, "entry-history-viewer.png");

    // Filled by hand here instead of through ViewAmendment, so the dialog can be shown without a
    // modal loop. The managers and ids are set before LoadAmendments reads the list.
    TfrmAmend amend;
    amend.Manager = w->Manager();
    amend.Store = w->Store();
    amend.TransId = "SD";
    amend.RecordId = id;
    amend.LoadAmendments();
    Render(&amend, "entry-amendment.png");

    // The search dialog is described by rows of this table; Prepare is given the same caption,
    // Find, that the row carries.
    docs.Exec("INSERT INTO SEARCHDETAILS (SearchDetailsId, TransId, SearchCaption, SourceTable, SourceField, FieldCaption, "
              "DataType) VALUES (1, 'SD', 'Find', 'SDMAIN', 'DocNo', 'Docket No', 'c')");
    TfrmSearchDoc search;
    search.Manager = w->Manager();
    search.TransId = "SD";
    ASSERT_TRUE(search.Prepare("Find"));
    Render(&search, "entry-search.png");
}
