// The entry window on the fixture company: opening through the dispatcher, the tool bar, the open-window list,
// closing, embedding, the store of the type, and a rendered window.
#include "entry/tests/EntryWindowFixture.h"

#include "docstore/uStoreData.h"
#include "entry/EntryHooks.h"
#include "entry/ImageComp.h"
#include "entry/uGenInputForm.h"
#include "entry/uICManager.h"
#include "entry/UKorvexGrid.h"
#include "entry/UTprovidedata.h"
#include "foundation/OpenWindows.h"
#include "foundation/UPDM.h"
#include "foundation/uConnection.h"
#include "foundation/uDispatch.h"
#include "foundation/uKorvexIni.h"
#include "testing/docs/DocumentTypeFixture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QPushButton>
#include <QToolButton>

// The tests open entry windows, by menu option through Dispatch or directly through
// OpenEntryDocument, and check what reaches the window, its manager, its store, the open-window
// list and the database. Values travel from the opening variables and scripts into the evaluator,
// from the controls through Transfer into the store, and from there through SaveCurrentDocument
// into the tables. The open-window list, the entry hooks and the current data module are
// process-wide, so the fixture resets them after each test. The dialog log grows until it is
// cleared, so a loop clears it before the step whose messages it compares.
TEST_F(EntryWindow, OptionNamesResolveToTheirDocumentType)
{
    struct Case
    {
        const char *option;
        const char *transId;     // empty: no window
        const char *caption;
        const char *optTransId;
        QStringList messages;
    };
    // The second row shows that neither letter case nor surrounding blanks matter. "counter sale"
    // is found through the OPTSTRUCTMAP row of the fixture: the window still belongs to type SD,
    // but takes its caption from the mapped option and keeps "CS" as OptTransId.
    const Case cases[] = {
        {"sales docket", "SD", "Sales Docket", "", {}},
        {"  SALES DOCKET ", "SD", "Sales Docket", "", {}},
        {"counter sale", "SD", "Counter Sale", "CS", {}},
        {"x", "", "", "", {"Unable to find option x"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.option);
        m_dialogs.clear();
        TFRMGenInputForm *w = Dispatch(QString::fromLatin1(c.option));
        EXPECT_EQ(m_dialogs.texts(), c.messages);
        if (!*c.transId) {
            EXPECT_EQ(w, nullptr);
            // The earlier cases deleted their windows, so a count of 0 here also proves that
            // deletion takes a window off the list.
            EXPECT_EQ(OpenWindows::Instance().Count(), 0);
            continue;
        }
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->TransId, c.transId);
        EXPECT_EQ(w->Caption, c.caption);
        EXPECT_EQ(w->OptTransId, c.optTransId);
        EXPECT_EQ(Listed(w), 1);
        EXPECT_EQ(w->Store()->MainTable, "SDMAIN");
        EXPECT_NE(w->Manager()->GetFrame(1), nullptr) << "the screen is built";
        // The tool bar and its mirror buttons.
        EXPECT_EQ(w->ToolButtons.size(), 2);
        // The object name is built from the caption of the tool-bar row: "&Save" gives "ASBSave",
        // without the accelerator mark.
        EXPECT_NE(w->findChild<QToolButton *>("ASBSave"), nullptr);
        EXPECT_EQ(w->MirrorButtons.size(), 2);
        // The window has to go before the next case, because NewestEntryWindow and the list count
        // look at whatever is still open.
        delete w;
    }
}

TEST_F(EntryWindow, InitialVariablesAndTheirErrors)
{
    // An opening variable is written name,type~value, and text after a second ~ is ignored:
    // "count,n~5~ignored" registers count with type n and value 5.
    TFRMGenInputForm *w = OpenEntryDocument("Sales Docket", false, 0, {"count,n~5~ignored", "who,c~Ann"}, 0, 0, 0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Manager()->Evaluator().GetVariable("count"), "5");
    // LastVarType belongs to the latest lookup, so it is read before "who" is fetched. The
    // variable registered last was "who" with type c, yet the answer is n.
    EXPECT_EQ(w->Manager()->Evaluator().LastVarType, "n");
    EXPECT_EQ(w->Manager()->Evaluator().GetVariable("who"), "Ann");
    delete w;

    // "broken~1" has no comma and so no type. One bad entry refuses the whole opening, although
    // "qty,n~5" before it is well formed, and neither a window nor a list entry is left behind.
    EXPECT_EQ(OpenEntryDocument("Sales Docket", false, 0, {"qty,n~5", "broken~1"}, 0, 0, 0), nullptr);
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Error in initializing the Frames"});
    EXPECT_EQ(NewestEntryWindow(), nullptr);
    EXPECT_EQ(OpenWindows::Instance().Count(), 0);
}

TEST_F(EntryWindow, TheOpeningScriptSeesTheCallersValuesAndTheNextNumberAndTheFirstFieldHasFocus)
{
    // "Qty" is a grid column too: the caller's value of that name is what the opening script reads.
    docs.Exec("UPDATE [PARAMETERS] SET MODEOFENTRY = 'AUTOGENERATE' WHERE TRANSID = 'SD' AND NAME = 'DocNo'");
    // LASTNO is 7 and the new document shows the text made from 7 itself. The expected text comes
    // from SequenceText, so the test does not depend on how that function lays the number out.
    docs.Exec("INSERT INTO SEQUENCE (Sequenceid, TRANSTYPE, FIELDNAME, PREFIX, LASTNO, ACTIVESEQUENCE) "
              "VALUES (1, 'SD', 'DocNo', 'SD/', 7, 'T')");
    // COALESCE turns a null QUERYMASTERID into 0. A plain comparison with null is not true in SQL,
    // so without it such rows would survive and their scripts would run beside the one added
    // below.
    docs.Exec("DELETE FROM EXPRSET WHERE TRANSID = 'SD' AND COALESCE(QUERYMASTERID, 0) <> 12345678");
    // The script needs real line breaks: a section name in braces stands on a line of its own,
    // followed by one assignment per line. SQL has no escape for them inside the literal, hence
    // char(13) and char(10).
    docs.Exec("INSERT INTO EXPRSET (EXPRSETID, TRANSID, EXPRESSION, QUERYMASTERID) VALUES (78, 'SD', "
              "'{onformload}' || char(13) || char(10) || 'seen := qty + 1' || char(13) || char(10) || 'note := who', 0)");
    TFRMGenInputForm *w = OpenEntryDocument("Sales Docket", false, 0, {"qty,n~5~dropped", "who,c~Ann"}, 0, 0, 0);
    ASSERT_NE(w, nullptr);
    TICManager *m = w->Manager();
    EXPECT_EQ(m->Evaluator().GetVariable("seen").toDouble(), 6) << "the number 5, the text after the second ~ dropped";
    EXPECT_EQ(m->Evaluator().GetVariable("note"), "Ann");
    EXPECT_EQ(m->GetFieldValue("DocNo", 0), TStoreData::SequenceText("SD/", "7"));
    EXPECT_EQ(docs.Rows("SELECT LASTNO FROM SEQUENCE"), QStringList{"7"}) << "shown, not taken";
    w->show();
    // Qt gives keyboard focus only within the active window, so focusWidget means nothing before
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    // An entry control may hand its focus to an inner editor, so a descendant of the DocNo control
    // counts as well.
    EXPECT_TRUE(focused == m->FieldControl("DocNo") || m->FieldControl("DocNo")->isAncestorOf(focused));
}

TEST_F(EntryWindow, DefinitionSettingsReachTheStore)
{
    struct Case
    {
        const char *why;
        const char *sql;
        QStringList messages;
        const char *mainTable;
        bool opens;
    };
    // The order of the cases matters, because the changes to the definition table add up. The
    // TrackChanges column dropped in the third case is still missing in the fourth, which
    // therefore expects both messages, and the table list of the first case stays in force
    // throughout.
    const Case cases[] = {
        {"the first of several tables is the main table", "UPDATE TRANSDEFMASTER SET TableName = 'SDMAIN,SDDETAIL'", {},
         "SDMAIN", true},
        {"an unknown store class refuses the opening", "UPDATE TRANSDEFMASTER SET StoreClass = 'matchdef'",
         {"Store class matchdef is not supported"}, "", false},
        {"a missing TrackChanges column is reported and the opening goes on",
         "ALTER TABLE TRANSDEFMASTER DROP COLUMN TrackChanges", {"TrackChanges FieldName Not found in Transdefmaster"},
         "SDMAIN", true},
        {"a missing DeleteControlField column too: both are reported, the opening goes on",
         "ALTER TABLE TRANSDEFMASTER DROP COLUMN DeleteControlField",
         {"TrackChanges FieldName Not found in Transdefmaster", "Add DeleteControlField to transdefmaster"}, "SDMAIN",
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        m_dialogs.clear();
        // On the window's own connection, so that it prepares against the changed table.
        TQuery change(nullptr, m_pdm->DatabaseName);
        change.SetSQL(QString::fromLatin1(c.sql));
        change.ExecSQL();
        TFRMGenInputForm *w = OpenEntryDocument("Sales Docket", false, 0, {}, 0, 0, 0);
        EXPECT_EQ(m_dialogs.texts(), c.messages);
        EXPECT_EQ(w != nullptr, c.opens);
        // A refused opening must not leave an entry in the list, while a reported but tolerated
        // fault still lists its window once.
        EXPECT_EQ(OpenWindows::Instance().Count(), c.opens ? 1 : 0);
        if (w)
            EXPECT_EQ(w->Store()->MainTable, c.mainTable);
        // For a refused opening w is null, and deleting a null pointer does nothing.
        delete w;
        // The store class must be put back, otherwise the refusal of the second case would also
        // stop the third and fourth windows. The other changes may stay, since the later cases
        // expect them.
        change.SetSQL("UPDATE TRANSDEFMASTER SET StoreClass = ''");
        change.ExecSQL();
    }
}

TEST_F(EntryWindow, ClosingAsksAndLeavesTheList)
{
    TFRMGenInputForm *w = Dispatch("Sales Docket");
    ASSERT_NE(w, nullptr);
    // The pointer turns null when the window is destroyed, which lets the test ask about the
    // window after w itself may no longer be used.
    QPointer<TFRMGenInputForm> guard(w);
    // The answer is set before the click because the question is asked and answered while the
    // click is being handled.
    m_dialogs.answer(mrNo);
    QTest::mouseClick(w->findChild<QToolButton *>("ASBClose"), Qt::LeftButton);
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Do you want to close?"});
    EXPECT_EQ(Listed(w), 1);
    m_dialogs.answer(mrYes);
    QTest::mouseClick(w->findChild<QToolButton *>("ASBClose"), Qt::LeftButton);
    // The closed window is destroyed by a deferred delete, which Qt carries out only when that
    // event is delivered. Without this line the guard would still point to the window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(OpenWindows::Instance().Count(), 0);
}

TEST_F(EntryWindow, DrillDownCloseRefreshesTheQueryWindow)
{
    QWidget query;
    QList<QPair<QWidget *, bool>> refreshed;
    QList<QWidget *> shown;
    // The two hooks stand in for the query side and only record their arguments, so a plain
    // QWidget is enough as the caller. They capture locals by reference; TearDown empties the
    // hooks, so the next test does not inherit them.
    EntryHooks::Instance().RefreshAfterDocument = [&](QWidget *q, bool changed) { refreshed.append({q, changed}); };
    EntryHooks::Instance().ShowQueryWindow = [&](QWidget *q) { shown.append(q); };
    TFRMGenInputForm *w = OpenEntryDocument("Sales Docket", false, 0, {}, 0, 0, 0);
    ASSERT_NE(w, nullptr);
    // These three fields describe a window opened by drilling down from a query and changed since.
    // DocumentChanged is what the refresh hook receives as its second argument.
    w->FromQuery = true;
    w->CallerQuery = &query;
    w->DocumentChanged = true;
    w->show();
    w->close();
    EXPECT_EQ(refreshed, (QList<QPair<QWidget *, bool>>{{&query, true}}));
    EXPECT_EQ(shown, QList<QWidget *>{&query});
}

TEST_F(EntryWindow, EmbeddedWindowKeepsTheCallersPlace)
{
    // The numbers are top 40, width 500, height 360 and left 30, which gives QRect(30, 40, 500,
    // 360) below. The flag true makes the window embedded: it keeps its tool bar, but has no
    // mirror buttons and no place in the open-window list.
    TFRMGenInputForm *w = OpenEntryDocument("Sales Docket", true, 40, {}, 500, 360, 30);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(OpenWindows::Instance().Count(), 0);
    EXPECT_TRUE(w->MirrorButtons.isEmpty());
    EXPECT_EQ(w->ToolButtons.size(), 2);
    EXPECT_TRUE(w->windowFlags() & Qt::Dialog);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // The geometry is checked after activation, so that neither showing nor activating the window
    // may move it from the place the caller gave.
    EXPECT_EQ(w->geometry(), QRect(30, 40, 500, 360));
    EXPECT_EQ(OpenWindows::Instance().Count(), 0) << "activation does not list an embedded window";
    delete w;
}

TEST_F(EntryWindow, RendersTheFixtureScreen)
{
    TFRMGenInputForm *w = Dispatch("Sales Docket");
    ASSERT_NE(w, nullptr);
    const QImage image = w->grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 400);
    bool varied = false;
    // Every seventh pixel in both directions is compared with the top left corner, and both loops
    // stop at the first difference. This proves only that something was drawn, not that the layout
    // is right.
    for (int y = 0; y < image.height() && !varied; y += 7)
        for (int x = 0; x < image.width() && !varied; x += 7)
            varied = image.pixel(x, y) != image.pixel(0, 0);
    EXPECT_TRUE(varied) << "the window is not one flat colour";
    // The picture is written to the directory of the test program, where it can be looked at after
    // the run, and a failed write fails the test.
    EXPECT_TRUE(image.save(QDir(QCoreApplication::applicationDirPath()).filePath("EntryWindow.png")));
}

TEST_F(EntryWindow, ControlValuesGoIntoTheStore)
{
    TFRMGenInputForm *w = OpenEntryDocument("Sales Docket", false, 0, {}, 0, 0, 0);
    ASSERT_NE(w, nullptr);
    auto *docNo = qobject_cast<TKorvexEdit *>(w->Manager()->FieldControl("DocNo"));
    ASSERT_NE(docNo, nullptr);
    docNo->SetDisplayText("D-7");
    auto *grid = qobject_cast<TKorvexGrid *>(w->Manager()->GetFrame(4));
    ASSERT_NE(grid, nullptr);
    // Row 0 is not a data row, so four rows leave rows 1 to 3 for data. Rows 1 and 2 are filled
    // below and row 3 stays blank.
    grid->SetRowCount(4);
    const int item = grid->FindColumn("Item"), qty = grid->FindColumn("Qty");
    grid->SetCells(item, 1, "Bolt");
    grid->SetCells(qty, 1, "2");
    grid->SetCells(item, 2, "Nut");
    grid->SetCells(qty, 2, "3");
    w->Transfer()->ValidateOnSave = false;
    w->Transfer()->CollectControls();
    TStoreData *store = w->Store();
    auto value = [store](const char *name, int row) {
        for (const auto &r : store->Fields)
            if (r->FieldName.compare(name, Qt::CaseInsensitive) == 0 && r->Row == row)
                return r->Value;
        return QStringLiteral("<none>");
    };
    // A field outside the grid is kept under row 1 in the store, although the manager addresses
    // the same field as row 0.
    EXPECT_EQ(value("DocNo", 1), "D-7");
    EXPECT_EQ(value("Item", 1), "Bolt");
    EXPECT_EQ(value("Item", 2), "Nut");
    EXPECT_EQ(value("Qty", 2), "3");
    EXPECT_EQ(store->GetFrameRowCount(4), 2) << "the blank third row is dropped by the validation";
}

TEST_F(EntryWindow, FillingClearsTheScreenFirstAndCollectingKeepsARetypedNumberAndSkipsAMissingControl)
{
    // With this mode DocNo becomes a numbered field, which is what makes a retyped number a
    // special case when the controls are collected.
    docs.Exec("UPDATE [PARAMETERS] SET MODEOFENTRY = 'AUTOGENERATE' WHERE TRANSID = 'SD' AND NAME = 'DocNo'");
    TFRMGenInputForm *w = OpenEntryDocument("Sales Docket", false, 0, {}, 0, 0, 0);
    ASSERT_NE(w, nullptr);
    TICManager *m = w->Manager();
    TStoreData *store = w->Store();
    // What the previous document left on the screen.
    auto *grid = qobject_cast<TKorvexGrid *>(m->GetFrame(4));
    ASSERT_NE(grid, nullptr);
    grid->SetRowCount(4);
    m->SetFieldValue("Item", 1, "Old 1");
    m->SetFieldValue("Item", 2, "Old 2");
    m->SetFieldValue("Item", 3, "Old 3");
    m->SetFieldValue("Remarks", 0, "old remarks");
    m->SetFieldValue("Party", 0, "old party");

    // The arguments are name, type, row, value and frame; frame 4 is the grid fetched above. Party
    // is left out on purpose, so that its old text has to disappear.
    store->StoreField("DocNo", u'c', 1, "SD/000003", 1);
    store->StoreField("Item", u'c', 1, "Bolt", 4);
    store->StoreField("Remarks", u'c', 1, "as loaded", 2);
    w->Transfer()->FillControls();
    EXPECT_EQ(m->GetFieldValue("DocNo", 0), "SD/000003");
    EXPECT_EQ(m->GetFieldValue("Item", 1), "Bolt");
    EXPECT_EQ(m->GetFieldValue("Item", 2), "") << "rows of the previous document are gone";
    // Row 0 and the single "Bolt" row make 2, down from 4 before the filling.
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(m->GetFieldValue("Remarks", 0), "as loaded");
    EXPECT_EQ(m->GetFieldValue("Party", 0), "") << "a field the document does not hold is emptied";
    // The control now differs from the store. If collecting still read this field, "typed" or an
    // empty text would replace "as loaded".
    m->SetFieldValue("Remarks", 0, "typed");

    // The loaded number typed over is kept; a field whose control is gone stores nothing.
    m->SetFieldValue("DocNo", 0, "MY-009");
    delete m->FieldControl("Remarks");
    ASSERT_EQ(m->FieldControl("Remarks"), nullptr);
    w->Transfer()->ValidateOnSave = false;
    w->Transfer()->CollectControls();
    EXPECT_EQ(store->GetFieldValue("DocNo", 1), "MY-009");
    EXPECT_TRUE(store->KeptSequenceFields.contains("DocNo", Qt::CaseInsensitive)) << store->KeptSequenceFields.join(',').toStdString();
    EXPECT_EQ(store->GetFieldValue("Remarks", 1), "as loaded") << "nothing read for it";
    EXPECT_EQ(store->GetFieldValue("Item", 1), "Bolt") << "read through the manager";
}

TEST_F(EntryWindow, SavingRefusesProtectedDocumentsAndRollsBackOnAVerdict)
{
    TFRMGenInputForm *w = OpenEntryDocument("Sales Docket", false, 0, {}, 0, 0, 0);
    ASSERT_NE(w, nullptr);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    auto rows = [this] { return docs.Rows("SELECT DocNo FROM SDMAIN"); };

    struct Refusal
    {
        const char *message;
        std::function<void()> arrange;
    };
    // Each refusal has its own condition. NoChange "n" blocks only a document that is not new,
    // which is why IsNew is cleared there, while "t" blocks a document whose ChildDoc is "T".
    const Refusal refusals[] = {
        {"Can not save the Cancelled Document", [w] { w->Store()->IsCancelled = true; }},
        {"Modifications not allowed for this transaction.", [w] { w->NoChange = "n"; w->IsNew = false; }},
        {"This is a generated transaction. Cannot change", [w] { w->NoChange = "t"; w->Store()->ChildDoc = "T"; }},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.message);
        m_dialogs.clear();
        r.arrange();
        EXPECT_FALSE(w->SaveCurrentDocument());
        EXPECT_EQ(m_dialogs.texts(), QStringList{r.message});
        EXPECT_TRUE(rows().isEmpty());
        // All four settings go back to neutral values, so the next case is refused for its own
        // reason alone and the saves further down start unblocked.
        w->Store()->IsCancelled = false;
        w->Store()->ChildDoc = "F";
        w->NoChange = "f";
        w->IsNew = true;
    }

    // NoChange "n" still lets a new document be saved; a verdict other than "t" rolls it back.
    w->NoChange = "n";
    qobject_cast<TKorvexEdit *>(w->Manager()->FieldControl("DocNo"))->SetDisplayText("D-1");
    auto *logo = w->findChild<TImageComp *>("Logo");
    ASSERT_NE(logo, nullptr);
    // A small picture is encoded as PNG in memory, so the document has an image to store without
    // needing a file on disk.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    ASSERT_TRUE(logo->LoadPictureData(png, "png"));
    auto pictures = [this] { return docs.Rows("SELECT FIELDNAME FROM [IMAGE] WHERE TRANSID = 'SD'"); };
    TKorvexEVAL &eval = w->Manager()->Evaluator();
    m_dialogs.clear();
    // The variable is set by hand to what an {aftersave} script would assign. "x" counts as a
    // failure: it is shown as the message, and both the document row and its picture are rolled
    // back.
    eval.RegisterVariable("aftersavestatus", u'c', "x");
    EXPECT_FALSE(w->SaveCurrentDocument());
    EXPECT_EQ(m_dialogs.texts(), QStringList{"x"});
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(pictures().isEmpty()) << "the pictures are rolled back with the document";
    EXPECT_FALSE(w->DocumentChanged && !rows().isEmpty());

    // Saving again after the failure writes the document once.
    m_dialogs.clear();
    // A leading underscore means that the save stands and the rest is shown: "_done" gives "done".
    // The field named in displayfieldname adds a second message, "DocNo = D-1".
    eval.RegisterVariable("aftersavestatus", u'c', "_done");
    eval.RegisterVariable("displayfieldname", u'c', "DocNo");
    EXPECT_TRUE(w->SaveCurrentDocument());
    EXPECT_EQ(m_dialogs.texts(), (QStringList{"done", "DocNo = D-1"}));
    // Exactly one row shows that the failed attempt left nothing behind, neither in the table nor
    // in the window, that would be written a second time.
    EXPECT_EQ(rows(), QStringList{"D-1"});
    EXPECT_EQ(pictures(), QStringList{"Logo"});
    EXPECT_TRUE(w->DocumentChanged);
}

TEST_F(EntryWindow, TheSaveScriptsRunAroundTheTransactionAndTheirVerdictDecides)
{
    docs.Exec("DELETE FROM EXPRSET WHERE TRANSID = 'SD' AND COALESCE(QUERYMASTERID, 0) <> 12345678");
    // One script holds both sections. Each adds to a counter of its own, and {aftersave} copies
    // the variable "verdict" into aftersavestatus, so every case can choose its outcome without
    // changing the script.
    docs.Exec("INSERT INTO EXPRSET (EXPRSETID, TRANSID, EXPRESSION, QUERYMASTERID) VALUES (78, 'SD', "
              "'{aftersubmitdata}' || char(13) || char(10) || 'submitted := submitted + 1' || char(13) || char(10) || "
              "'{aftersave}' || char(13) || char(10) || 'aftersavestatus := verdict' || char(13) || char(10) || "
              "'saved := saved + 1', 0)");
    auto rows = [this] { return docs.Rows("SELECT DocNo FROM SDMAIN ORDER BY DocNo"); };
    struct Case
    {
        const char *docNo;
        const char *verdict;
        QStringList messages;
        QStringList rowsAfter;
    };
    // The expected rows add up from case to case. D-1 is rolled back and never appears, D-2 and
    // D-3 show that "T" and "t" both accept silently, and D-4 is kept although a message is shown.
    const Case cases[] = {
        {"D-1", "no", {"no"}, {}},
        {"D-2", "T", {}, {"D-2"}},
        {"D-3", "t", {}, {"D-2", "D-3"}},
        {"D-4", "_kept", {"kept"}, {"D-2", "D-3", "D-4"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.verdict);
        // A window of its own for each: a committed new document is followed by a new one there.
        std::unique_ptr<TFRMGenInputForm> w(OpenEntryDocument("Sales Docket", false, 0, {"submitted,n~0", "saved,n~0"}, 0, 0, 0));
        ASSERT_NE(w, nullptr);
        TKorvexEVAL &eval = w->Manager()->Evaluator();
        m_dialogs.clear();
        w->Manager()->SetFieldValue("DocNo", 0, c.docNo);
        eval.RegisterVariable("verdict", u'c', c.verdict);
        // The expected answer follows from the rows: saving must answer true exactly when the
        // document's own number is among them, so false for D-1 and true for the other three.
        EXPECT_EQ(w->SaveCurrentDocument(), c.rowsAfter.contains(c.docNo));
        EXPECT_EQ(m_dialogs.texts(), c.messages);
        EXPECT_EQ(rows(), c.rowsAfter);
        // Both counters start at 0 from the opening variables and must read exactly 1, also for
        // the document that is rolled back: the rollback undoes table rows, not script variables.
        EXPECT_EQ(eval.GetVariable("submitted").toDouble(), 1);
        EXPECT_EQ(eval.GetVariable("saved").toDouble(), 1);
    }
}

TEST_F(EntryWindow, ActivationBringsTheWindowToTheFrontOfTheList)
{
    TFRMGenInputForm *first = Dispatch("Sales Docket");
    TFRMGenInputForm *second = Dispatch("Counter Sale");
    ASSERT_TRUE(first && second);
    ASSERT_EQ(OpenWindows::Instance().Count(), 2);
    // The end of the list is the front, so the window opened last stands there first.
    EXPECT_EQ(OpenWindows::Instance().Windows().last().Window, second);
    first->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(first));
    // Activating a listed window moves its entry and does not add another, so the count stays 2.
    EXPECT_EQ(OpenWindows::Instance().Count(), 2);
    EXPECT_EQ(OpenWindows::Instance().Windows().last().Window, first);
    EXPECT_EQ(OpenWindows::Instance().Windows().last().Caption, "Sales Docket");
}

TEST_F(EntryWindow, WorkAreaChangeRefitsOnlyAWindowThatIsNotEmbedded)
{
    TFRMGenInputForm *embedded = OpenEntryDocument("Sales Docket", true, 40, {}, 500, 360, 30);
    ASSERT_NE(embedded, nullptr);
    embedded->show();
    TFRMGenInputForm *plain = Dispatch("Counter Sale");
    ASSERT_NE(plain, nullptr);
    const QRect fitted = plain->geometry();
    // The window is moved away from its fitted place so that a refit can be seen; otherwise the
    // later comparison would hold even if nothing happened.
    plain->setGeometry(5, 5, 300, 200);
    QScreen *screen = QGuiApplication::primaryScreen();
    // The real work area does not change in a test, so the screen's signal is raised by hand with
    // its present rectangle. The plain window must return to its fitted geometry, the embedded one
    // must stay where its caller put it.
    QMetaObject::invokeMethod(screen, "availableGeometryChanged", Q_ARG(QRect, screen->availableGeometry()));
    EXPECT_EQ(plain->geometry(), fitted);
    EXPECT_EQ(embedded->geometry(), QRect(30, 40, 500, 360));
}

TEST_F(EntryWindow, TheDocumentsMoveOnEnterOverridesTheConfiguration)
{
    struct Case
    {
        const char *ini;
        const char *variable;   // nullptr: not set by the document
        bool moves;
    };
    // The document wins in both directions: configuration "t" with "f" does not move, "f" with "T"
    // does. Where the document sets nothing, the configuration decides, and an empty entry there
    // means no move.
    const Case cases[] = {{"t", "f", false}, {"t", "x", true}, {"f", "T", true}, {"t", nullptr, true}, {"", nullptr, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.ini) + "/" + (c.variable ? c.variable : "-"));
        // The value is written before the window opens, and anew for each case, so nothing carries
        // over from the case before.
        WriteIniValue(QStringLiteral("MoveOnEnter"), QString::fromLatin1(c.ini));
        QStringList vars;
        if (c.variable)
            vars << QStringLiteral("MoveOnEnter,c~") + QString::fromLatin1(c.variable);
        TFRMGenInputForm *w = OpenEntryDocument("Sales Docket", false, 0, vars, 0, 0, 0);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->MoveOnEnter, c.moves);
        delete w;
    }
}
