// The entry window's commands: which operation each action code and caption runs and whether "onclick" ran
// first, tool-bar clicks, the print flow, grid row commands, keys and the script services.
#include "entry/tests/ActionFixture.h"

#include "docstore/uStoreData.h"
#include "entry/KorvexEdit.h"
#include "entry/UFromListEdit.h"
#include "entry/UKorvexGrid.h"
#include "entry/UTprovidedata.h"
#include "platform/RecordingLauncher.h"

#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace {

// Runs the entry window's commands on a recording window and compares the operations it notes in
// "ran" with the expected lists. A recorded entry ends in "/" and the value the script variable
// "clicked" had at that moment, so one string shows both what ran and whether the script had run
// before it; where a test never registers "clicked", the entry ends in a bare "/". Scripts, tool
// rows and shortcut rows are put in place before Open(), so that the window opens with them. Later
// steps of a test build on the rows, focus and flags the earlier ones left.
class EntryActions : public ActionFixture
{
protected:
    // Gives null when the field has no control or the control is of another class. Callers use the
    // result unchecked, so pass only plain edit fields such as DocNo or Note; Unit and Party are
    // cast to TFromListEdit where they are needed.
    TKorvexEdit *Edit(RecordingWindow *w, const char *name)
    {
        return qobject_cast<TKorvexEdit *>(w->Manager()->FieldControl(QString::fromLatin1(name)));
    }
};

// One row of the dispatch table. The control's name comes first here, while RunEntryAction() takes
// the caption first.
struct Dispatch
{
    const char *name;       // the control's name; only its first three letters count
    // Also names the row's script section, in lower case, so two rows with the same caption would
    // share one "onclick" header.
    const char *caption;
    QStringList ran;        // operations recorded, in order
    bool onclick;           // "onclick" ran before them
};

} // namespace

// Row n gets a script that sets "clicked" to n. Afterwards n means the row's own script ran, 0
// that none did, and another number that the wrong section was taken. Row 1 expects "FillGrid:FILL
// A:0/1"; row 18, POST, runs without its script and expects "BulkPost:POST/0".
TEST_F(EntryActions, EveryCodeAndCaptionRunsItsOperationAndOnclickWhereTheTablesSaySo)
{
    // An empty list means that no operation is recorded, not that nothing happens: SCRIPT only
    // runs its script, and OPEN and SAVE AS are checked through their file name variables after
    // the loop. PRINT and DOS PRINT stop at "Save" because realSave is not set in this test; the
    // printing that follows a commit is covered by the print test.
    const Dispatch cases[] = {
        {"F_BFillA", "FILL A", {"FillGrid:FILL A:0"}, true},
        {"F_MFillB", "FILL B", {"FillGrid:FILL B:0"}, true},
        {"F_QFillC", "FILL C", {"FillGrid:FILL C:1"}, true},
        {"R_BQueryA", "QUERY A", {"RowQuery:QUERY A:1"}, true},
        {"R_MQueryB", "QUERY B", {"RowQuery:QUERY B:1"}, true},
        {"M_BMatchA", "MATCH A", {"ShowMatchForm"}, true},
        {"M_MMatchB", "MATCH B", {"ShowMatchForm"}, true},
        {"A_AApprove", "APPROVE", {"Approval:0", "Save"}, true},
        {"A_RReject", "REJECT", {"Approval:1"}, true},
        {"A_KPending", "PENDING", {"Approval:2"}, true},
        {"A_SSend", "SEND", {"Approval:3"}, true},
        {"S_BFind", "FIND", {"SearchDocument"}, true},
        {"C_FCopy", "COPY", {"CopyFromDocument"}, true},
        {"S_FBatches", "BATCHES", {"SubForm:BATCHES"}, true},
        {"D_CNote", "NOTES", {"Launch"}, true},
        {"D_YExtra", "EXTRA", {"DynamicFrame:EXTRA"}, true},
        {"E_SScript", "SCRIPT", {}, true},
        {"B_PPost", "POST", {"BulkPost:POST"}, false},
        {"D_SSeek", "SEEK", {"DataSeek:SEEK"}, false},
        {"O_DOpen", "OPEN", {}, false},
        {"S_DSaveAs", "SAVE AS", {}, false},
        {"ASBViewAmendment", "VIEW AMENDMENT", {"ViewAmendment"}, false},
        {"ASBDeleteAmendment", "DELETE AMENDMENT", {"DeleteAmendment"}, false},
        {"ASBNew", "NEW", {"NewDocument"}, false},
        {"ASBSave", "SAVE", {"Save"}, true},
        {"ASBPrint", "PRINT", {"Save"}, true},
        {"ASBDosPrint", "DOS PRINT", {"Save"}, true},
        {"ASBPreview", "PREVIEW", {"Print:preview"}, true},
        {"ASBDosPreview", "DOS PREVIEW", {"Print:preview"}, true},
        {"ASBPrintSettings", "PRINT SETTINGS", {"EditPrintSettings"}, true},
        {"ASBSequence", "SEQUENCE", {"ShowSequences"}, true},
        {"ASBClose", "CLOSE", {"CloseWindow"}, true},
        {"ASBNext", "NEXT", {"GoNext"}, true},
        {"ASBPrior", "PRIOR", {"GoPrior"}, true},
        {"ASBDelete", "DELETE", {"DeleteDocument"}, true},
        {"ASBCancel", "CANCEL", {"CancelDocument"}, true},
        {"ASBEntryTemplate", "ENTRY TEMPLATE", {"ShowTemplateList"}, true},
        {"ASBDefineEntryTemplate", "DEFINE ENTRY TEMPLATE", {"DefineEntryTemplate"}, true},
        {"ASBAddAccount", "ADD ACCOUNT", {"AddAccount"}, false},
        {"ASBViewHistory", "VIEW HISTORY", {}, true},
        {"ASBSetCurrency", "SET CURRENCY", {"SetCurrency"}, false},
        {"ASBSaveToFile", "SAVE TO FILE", {"SaveDraft"}, false},
        {"ASBLoadFromFile", "LOAD FROM FILE", {"LoadDraft"}, false},
        {"ASBInsertRow", "INSERT ROW", {}, false},
        {"ASBDeleteRow", "DELETE ROW", {}, false},
        {"ASBWhatever", "WHATEVER", {}, true},
    };
    // Holds two lines for each row, the section header and its assignment. Numbering starts at 1,
    // which leaves 0 free to mean that no script ran.
    QStringList script;
    int n = 0;
    for (const Dispatch &c : cases)
        script << QStringLiteral("{onclick %1}").arg(QString::fromLatin1(c.caption).toLower())
               << QStringLiteral("clicked := %1").arg(++n);
    Script(script);
    // Takes the launch request of the NOTES row, so the test can count requests and read their
    // target.
    RecordingLauncher launcher;
    launcher.installAsService();
    Current().ProgramPath = docs.Installation().Root() + QStringLiteral("BIN/");
    RecordingWindow *w = Open();
    ASSERT_NE(w, nullptr);
    // The NOTES row takes its file name from this field; an empty one would be refused with a
    // message and launch nothing.
    Edit(w, "Note")->SetDisplayText("notes.wri");
    // Row queries go out through this hook. Recording them on the window gives them the same
    // "/clicked" ending as the window's own operations.
    EntryHooks::Instance().ShowQueryModal = [w](const QString &caption, QObject *, int row) {
        w->Record("RowQuery:" + caption + ':' + QString::number(row));
    };
    TKorvexEVAL &eval = w->Manager()->Evaluator();
    // Starts the count again so that n matches the numbers written into the script; the two loops
    // must walk the table in the same order.
    n = 0;
    for (const Dispatch &c : cases) {
        SCOPED_TRACE(c.caption);
        ++n;
        w->ran.clear();
        m_dialogs.clear();
        // Without this reset a row that skips its script would still show the number of an earlier
        // row, for instance 17 at POST, and look as if a script had run.
        eval.RegisterVariable("clicked", u'n', "0");
        // Only OPEN and SAVE AS match these prefixes. The answer is queued before the action runs,
        // because the action asks for the file while it runs.
        if (QByteArray(c.name).startsWith("O_D") || QByteArray(c.name).startsWith("S_D"))
            m_dialogs.answerFile(QStringLiteral("/data/file.txt"));
        // The launcher keeps its requests from row to row, so a launch by this row shows only as
        // growth over this count.
        const int launched = int(launcher.requests().size());
        w->RunEntryAction(QString::fromLatin1(c.caption), QString::fromLatin1(c.name));
        if (launcher.requests().size() > launched)
            w->Record("Launch");
        // The value expected both in the variable and behind the slash of each recorded operation.
        const QString clicked = c.onclick ? QString::number(n) : QStringLiteral("0");
        QStringList expected;
        for (const QString &op : c.ran)
            expected << op + u'/' + clicked;
        // Compares the whole list, so an extra operation, a missing one or a changed order fails,
        // and so does a script that ran after its operation.
        EXPECT_EQ(w->ran, expected);
        // For rows that record no operation, such as SCRIPT, this is the only proof that the
        // script did or did not run.
        EXPECT_EQ(eval.GetVariable("clicked"), clicked);
        // Holds after the PRINT rows too: a print request that was not followed by a real save
        // must not stay pending for the next row.
        EXPECT_EQ(w->PrintMode, "noprint");
    }
    // Both rows queued the same answer, so the two variables hold the same path.
    EXPECT_EQ(eval.GetVariable("open_filename"), "/data/file.txt");
    EXPECT_EQ(eval.GetVariable("save_filename"), "/data/file.txt");
    ASSERT_FALSE(launcher.requests().isEmpty());
    // Both paths are cleaned first, so a doubled or redundant separator does not make equal
    // targets differ.
    EXPECT_EQ(QDir::cleanPath(launcher.requests().first().target),
              QDir::cleanPath(docs.Installation().Root() + QStringLiteral("BIN/notes.wri")));

    // An amendment on screen refuses SAVE, DELETE and CANCEL before any event.
    w->AmendmentView = true;
    // All three commands ran their "onclick" script in the table above, so "clicked" staying 0
    // below shows that the refusal comes before the script.
    const std::pair<const char *, const char *> refusals[] = {
        {"SAVE", "Saving of this Document Not Allowed"},
        {"DELETE", "Deleting of this Document Not Allowed"},
        {"CANCEL", "Cancelling of this Document Not Allowed"},
    };
    for (const auto &[caption, message] : refusals) {
        SCOPED_TRACE(caption);
        w->ran.clear();
        m_dialogs.clear();
        eval.RegisterVariable("clicked", u'n', "0");
        // Builds names such as "ASBSAVE". The upper-case rest does no harm, as only the first
        // three letters of the name count.
        w->RunEntryAction(QString::fromLatin1(caption), QStringLiteral("ASB") + caption);
        EXPECT_EQ(m_dialogs.texts(), QStringList{QString::fromLatin1(message)});
        EXPECT_TRUE(w->ran.isEmpty());
        EXPECT_EQ(eval.GetVariable("clicked"), "0");
    }
}

// A tool row becomes a button whose name joins a three-letter code with the caption, without "&"
// and blanks: "Re&fresh" with "exprset" is found as "E_SRefresh", "Lists" with "fillgrid" as
// "F_BLists".
TEST_F(EntryActions, ToolBarClicksDropDownsAndMirrorButtons)
{
    AddToolRow(201, "Re&fresh", "exprset", "01");
    AddToolRow(202, "Lists", "fillgrid", "02");
    // The last argument makes this row a child of 202, which turns "Lists" into a drop-down head
    // with "Parties" as its entry.
    AddToolRow(203, "Parties", "fillgrid", "0201", 202);
    AddToolRow(204, "Next", "", "03");
    // The headers use the cleaned caption in lower case. "Next" has no section, so its click must
    // leave "clicked" at 0.
    Script({"{onclick refresh}", "clicked := 1", "{onclick lists}", "clicked := 2", "{onclick parties}", "clicked := 3"});
    RecordingWindow *w = Open();
    ASSERT_NE(w, nullptr);
    TKorvexEVAL &eval = w->Manager()->Evaluator();
    eval.RegisterVariable("clicked", u'n', "0");

    // An "exprset" button fires only its script, with the caption cleaned of "&" and upper-cased.
    auto *refresh = w->findChild<QToolButton *>("E_SRefresh");
    ASSERT_NE(refresh, nullptr);
    refresh->click();
    EXPECT_TRUE(w->ran.isEmpty());
    EXPECT_EQ(eval.GetVariable("clicked"), "1");

    // The head of a drop-down opens its menu and nothing else; its entry runs its own action.
    eval.RegisterVariable("clicked", u'n', "0");
    auto *lists = w->findChild<QToolButton *>("F_BLists");
    ASSERT_NE(lists, nullptr);
    ASSERT_NE(lists->menu(), nullptr);
    // "Lists" has both an action and a script of its own; the checks below show that neither runs
    // once the button has a child row.
    lists->click();
    EXPECT_TRUE(lists->menu()->isVisible());
    EXPECT_TRUE(w->ran.isEmpty());
    EXPECT_EQ(eval.GetVariable("clicked"), "0");
    // An open popup takes the mouse and keyboard input, so it is closed before the test goes on.
    lists->menu()->hide();
    // The entry of a drop-down is a QAction, not a tool button, and has to be looked up as one.
    auto *parties = w->findChild<QAction *>("F_BParties");
    ASSERT_NE(parties, nullptr);
    parties->trigger();
    EXPECT_EQ(w->ran, QStringList{"FillGrid:PARTIES:0/3"});

    // A mirror push button stands for its tool-bar button.
    w->ran.clear();
    eval.RegisterVariable("clicked", u'n', "0");
    // The mirror buttons are found by their text. The loop relies on the list holding only push
    // buttons, since the cast is used without a check; as_const keeps the loop from detaching a
    // shared container.
    QPushButton *mirror = nullptr;
    for (QWidget *b : std::as_const(w->MirrorButtons))
        if (qobject_cast<QPushButton *>(b)->text() == "Next")
            mirror = qobject_cast<QPushButton *>(b);
    ASSERT_NE(mirror, nullptr);
    mirror->click();
    // The row's action text is empty, so the caption alone leads to GoNext.
    EXPECT_EQ(w->ran, QStringList{"GoNext/0"});
}

// One document is taken through the whole flow in one window: previewed, refused, saved, printed
// unchanged, then changed. The steps depend on each other, so moving one changes what the next
// finds on the screen and in the table.
TEST_F(EntryActions, PrintSavesANewOrChangedDocumentFirstAndPrintsAfterTheCommit)
{
    // The text of "verdict" decides the save: empty lets it through, anything else stops it and is
    // shown as the message.
    Script({"{aftersave}", "aftersavestatus := verdict"});
    RecordingWindow *w = Open();
    ASSERT_NE(w, nullptr);
    // Lets the recorded "Save" go on to the database, which the commit and the printing after it
    // need.
    w->realSave = true;
    // The document gets little more than a number here, so validation is turned off and the
    // verdict alone decides whether a save fails.
    w->Transfer()->ValidateOnSave = false;
    TKorvexEVAL &eval = w->Manager()->Evaluator();
    eval.RegisterVariable("verdict", u'c', "");
    // Reads the table again at each call, so every check sees what is stored at that moment.
    auto rows = [this] { return docs.Rows("SELECT DocNo FROM SDMAIN"); };

    // DOS PREVIEW on a new document previews without saving.
    Edit(w, "DocNo")->SetDisplayText("P-1");
    w->RunEntryAction("DOS PREVIEW", "ASBDosPreview");
    EXPECT_EQ(w->ran, QStringList{"Print:preview/"});
    EXPECT_TRUE(rows().isEmpty());

    // A failed save prints nothing.
    w->ran.clear();
    m_dialogs.clear();
    eval.RegisterVariable("verdict", u'c', "refused");
    w->RunEntryAction("PRINT", "ASBPrint");
    EXPECT_EQ(w->ran, QStringList{"Save/"});
    EXPECT_EQ(m_dialogs.texts(), QStringList{"refused"});
    EXPECT_TRUE(rows().isEmpty());

    // A new document is saved and printed after the commit.
    w->ran.clear();
    eval.RegisterVariable("verdict", u'c', "");
    w->RunEntryAction("PRINT", "ASBPrint");
    // The order matters: printing comes after the save but before the window turns to a new
    // document.
    EXPECT_EQ(w->ran, (QStringList{"Save/", "Print:print/", "NewDocument/"}));
    EXPECT_EQ(rows(), QStringList{"P-1"});
    EXPECT_EQ(w->PrintMode, "noprint");

    // The stored document unchanged on screen prints at once.
    w->IsNew = false;
    w->Store()->Load(docs.Rows("SELECT SDMAINid FROM SDMAIN").value(0).toDouble());
    w->ran.clear();
    w->RunEntryAction("PRINT", "ASBPrint");
    EXPECT_EQ(w->ran, QStringList{"Print:print/"});

    // Changed, it is saved first; DOS PRINT saves first even while an amendment is shown, PRINT does not.
    Edit(w, "DocNo")->SetDisplayText("P-2");
    w->AmendmentView = true;
    w->ran.clear();
    w->RunEntryAction("PRINT", "ASBPrint");
    EXPECT_EQ(w->ran, QStringList{"Print:print/"});
    w->ran.clear();
    m_dialogs.clear();
    w->RunEntryAction("DOS PRINT", "ASBDosPrint");
    EXPECT_EQ(m_dialogs.texts(), QStringList{});
    EXPECT_EQ(w->ran, (QStringList{"Save/", "Print:print/"}));
    // One row with the new number shows that the stored document was updated and not saved a
    // second time.
    EXPECT_EQ(rows(), QStringList{"P-2"});

    // VIEW HISTORY shows the stored document's history only.
    w->ran.clear();
    w->RecordId = 0;
    w->RunEntryAction("VIEW HISTORY", "ASBViewHistory");
    EXPECT_TRUE(w->ran.isEmpty());
    // No document with this id is stored. The check is only that the id and the main table are
    // handed on.
    w->RecordId = 42;
    w->RunEntryAction("VIEW HISTORY", "ASBViewHistory");
    EXPECT_EQ(w->ran, QStringList{"ShowHistory:SDMAIN:42/"});
}

// Keys are sent to the control that has the focus, so most steps set the focus first and read it
// again afterwards. The grid steps share one set of rows, which the comments below follow.
TEST_F(EntryActions, KeysRunShortcutsRowCommandsCloseAndShiftTabOutOfAPickList)
{
    docs.Exec("INSERT INTO StructProps (Transid, proptype, name, properties) VALUES ('SD', 'TStruct', NULL, 'key_f5=SAVE')");
    RecordingWindow *w = Open();
    ASSERT_NE(w, nullptr);

    // F5 runs the action of its shortcut caption.
    QTest::keyClick(Edit(w, "DocNo"), Qt::Key_F5);
    EXPECT_EQ(w->ran, QStringList{"Save/"});

    // Ctrl+Insert and Ctrl+Delete in the grid move the store's rows and the match rows with the grid's.
    auto *grid = qobject_cast<TKorvexGrid *>(w->Manager()->GetFrame(4));
    ASSERT_NE(grid, nullptr);
    grid->SetCells(1, 1, "Bolt");
    grid->AppendRow();
    grid->SetCells(1, 2, "Nut");
    // The store is filled by hand with the same two rows as the grid, so that the checks can tell
    // whether both move together.
    w->Store()->StoreField("Item", u'c', 1, "Bolt", 4, 1);
    w->Store()->StoreField("Item", u'c', 2, "Nut", 4, 1);
    // Inserting at row 1 pushes Bolt from 1 to 2 and Nut from 2 to 3, in the grid and in the
    // store.
    grid->SelectCell(1, 1);
    grid->InnerGrid()->setFocus();
    ASSERT_TRUE(grid->isAncestorOf(QApplication::focusWidget()));
    w->ran.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(w->ran, QStringList{"MatchInsert:4:1/"});
    EXPECT_EQ(grid->Cells(1, 2), "Bolt");
    EXPECT_EQ(w->Store()->GetFieldValue("Item", 2), "Bolt");
    EXPECT_EQ(w->Store()->GetFieldValue("Item", 3), "Nut");
    w->ran.clear();
    // Row 2 holds Bolt after the insert. Deleting it brings Nut back from 3 to 2 and leaves row 1
    // empty.
    grid->SelectCell(1, 2);
    grid->InnerGrid()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(w->ran, QStringList{"MatchDelete:4:2/"});
    EXPECT_EQ(grid->Cells(1, 2), "Nut");
    EXPECT_EQ(w->Store()->GetFieldValue("Item", 2), "Nut");

    // Ctrl+F and F3 in a grid go to the grid search.
    QStringList searches;
    // Both hooks hold a reference to the local list, so they may be called only while this test
    // runs.
    EntryHooks::Instance().ShowGridSearch = [&](QWidget *g) { searches << "show:" + g->objectName(); };
    EntryHooks::Instance().GridSearchNext = [&](QWidget *g) { searches << "next:" + g->objectName(); };
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
    EXPECT_EQ(searches, (QStringList{"show:" + grid->objectName(), "next:" + grid->objectName()}));

    // The grid's popup menu inserts through the same command.
    w->ran.clear();
    // Actions are taken by position: 3 inserts a row and 4 deletes one. A change to the menu's
    // order has to be followed here. Row 2 is still current, so Nut moves to 3 and comes back.
    grid->PopupMenu()->actions().at(3)->trigger();
    EXPECT_EQ(w->ran, QStringList{"MatchInsert:4:2/"});
    EXPECT_EQ(grid->Cells(1, 2), "");
    EXPECT_EQ(w->Store()->GetFieldValue("Item", 3), "Nut");
    grid->PopupMenu()->actions().at(4)->trigger();
    EXPECT_EQ(grid->Cells(1, 2), "Nut");

    // A frame that may not change beeps and keeps its rows.
    w->ran.clear();
    // The expression "f" is false and closes frame 4 to changes for the rest of the test.
    w->Manager()->EvalAllowFrameChange(4, "f");
    grid->InnerGrid()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert, Qt::ControlModifier);
    // The count also covers the commands before this one, so none of them may have beeped.
    EXPECT_EQ(m_dialogs.beeps(), 1);
    EXPECT_TRUE(w->ran.isEmpty());
    EXPECT_EQ(grid->Cells(1, 2), "Nut");

    // Shift+Tab out of the pick list goes back to the control before it.
    auto *unit = qobject_cast<TFromListEdit *>(w->Manager()->FieldControl("Unit"));
    ASSERT_NE(unit, nullptr);
    // Keys for a pick list go to its inner edit, not to the control around it.
    unit->InnerEdit->setFocus(Qt::TabFocusReason);
    QTest::keyClick(unit->InnerEdit, Qt::Key_A);
    QTest::keyClick(unit->InnerEdit, Qt::Key_Backspace);
    // keyClick sends press and release. The press already moves the focus out, unlike the next
    // case, which sends the release alone.
    QTest::keyClick(unit->InnerEdit, Qt::Key_Backtab, Qt::ShiftModifier);
    QWidget *now = QApplication::focusWidget();
    ASSERT_NE(now, nullptr);
    EXPECT_FALSE(unit->isAncestorOf(now));
    // A composite control may pass the focus to a child, so both the control and anything inside
    // it count.
    EXPECT_TRUE(now == w->Manager()->FieldControl("Party") || w->Manager()->FieldControl("Party")->isAncestorOf(now))
        << now->objectName().toStdString();
    // When the key-up finds the focus still in the pick list it had before, the window moves it back itself,
    // past a control that cannot be entered.
    auto *party = qobject_cast<TFromListEdit *>(w->Manager()->FieldControl("Party"));
    ASSERT_NE(party, nullptr);
    // The read-only Party is stepped over, so going back from Unit must end at DocDate.
    party->SetReadOnly(true);
    unit->InnerEdit->setFocus(Qt::TabFocusReason);
    QTest::keyClick(unit->InnerEdit, Qt::Key_A);
    QTest::keyClick(unit->InnerEdit, Qt::Key_Backspace);
    // Only the key-up is sent, so the focus is still inside Unit when the window handles it.
    QTest::keyRelease(unit->InnerEdit, Qt::Key_Backtab, Qt::ShiftModifier);
    now = QApplication::focusWidget();
    ASSERT_NE(now, nullptr);
    EXPECT_TRUE(now == w->Manager()->FieldControl("DocDate") || w->Manager()->FieldControl("DocDate")->isAncestorOf(now))
        << now->objectName().toStdString();

    // Enter moves on when the window says so.
    w->MoveOnEnter = true;
    Edit(w, "DocNo")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(Edit(w, "DocNo"), Qt::Key_Return);
    now = QApplication::focusWidget();
    EXPECT_TRUE(now == w->Manager()->FieldControl("DocDate") || w->Manager()->FieldControl("DocDate")->isAncestorOf(now));
    w->MoveOnEnter = false;
    Edit(w, "DocNo")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(Edit(w, "DocNo"), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), Edit(w, "DocNo"));

    // Alt+X closes, also when Alt is let go before the X, as a person often does; the field keeps no X. An X
    // alone does not close.
    w->ran.clear();
    const QString number = Edit(w, "DocNo")->text();
    QTest::keyClick(Edit(w, "DocNo"), Qt::Key_X, Qt::AltModifier);
    EXPECT_EQ(w->ran, QStringList{"CloseWindow/"});
    EXPECT_EQ(Edit(w, "DocNo")->text(), number);
    w->ran.clear();
    // The X is released without a modifier here, so closing cannot depend on Alt still being held
    // at that point. Exactly one CloseWindow is expected, not one for the press and another for
    // the release.
    QTest::keyPress(Edit(w, "DocNo"), Qt::Key_Alt, Qt::AltModifier);
    QTest::keyPress(Edit(w, "DocNo"), Qt::Key_X, Qt::AltModifier);
    QTest::keyRelease(Edit(w, "DocNo"), Qt::Key_Alt, Qt::NoModifier);
    QTest::keyRelease(Edit(w, "DocNo"), Qt::Key_X, Qt::NoModifier);
    EXPECT_EQ(w->ran, QStringList{"CloseWindow/"});
    w->ran.clear();
    QTest::keyClick(Edit(w, "DocNo"), Qt::Key_X);
    EXPECT_TRUE(w->ran.isEmpty()) << w->ran.join(u' ').toStdString();
}

// The sections must exist before Open(). "GO" has no tool button; it serves only to fire the three
// calls of its "onclick" section.
TEST_F(EntryActions, ScriptServicesDriveTheWindow)
{
    AddToolRow(201, "&Save", "", "01");
    AddToolRow(202, "Fill &Lines", "fillgrid", "02");
    Script({"{onexit docno}", "x := executeoption({Save})", "{onclick go}", "x := enablebutton({Fill Lines}, {F})",
            "x := placeform({Searching}, {left=15,top=25,width=300,})", "x := placeform({ SEARCHING }, {left=40})"});
    RecordingWindow *w = Open();
    ASSERT_NE(w, nullptr);

    // "executeoption" from a field's exit script saves; while the window is busy it does nothing.
    w->Manager()->FireEvent("DocNo", "onexit");
    EXPECT_EQ(w->ran, QStringList{"Save/"});
    w->ran.clear();
    // Set by hand to the state of a window in the middle of an operation; the same event that
    // saved before must now record nothing.
    w->Busy = true;
    w->Manager()->FireEvent("DocNo", "onexit");
    EXPECT_TRUE(w->ran.isEmpty());
    w->Busy = false;

    // "enablebutton" with "F" disables; both "placeform" calls apply, the later one last.
    auto *fill = w->findChild<QToolButton *>("F_BFillLines");
    ASSERT_NE(fill, nullptr);
    EXPECT_TRUE(fill->isEnabled());
    w->RunEntryAction("GO", "ASBGo");
    EXPECT_FALSE(fill->isEnabled());
    // Titles are stored trimmed and in lower case, so "{ SEARCHING }" and "{Searching}" address
    // the same dialog. The settings behind the title stay as written.
    EXPECT_EQ(w->PlacementList, (QStringList{"searching,left=15,top=25,width=300,", "searching,left=40"}));
    QWidget dialog;
    dialog.setWindowTitle("Searching");
    dialog.setGeometry(0, 0, 100, 80);
    w->PlaceDialog(&dialog);
    // The entries add up: the first gives left 15, top 25 and width 300, the second replaces only
    // left with 40. Height is named in neither, so it stays 80.
    EXPECT_EQ(dialog.pos(), QPoint(40, 25));
    EXPECT_EQ(dialog.size(), QSize(300, 80));
}

// The document on the screen is never saved itself, so the one row in SDMAIN can only come from
// ExternalSave().
TEST_F(EntryActions, ExternalSaveWritesAMissingTargetInItsOwnTransaction)
{
    // The map runs from its "{esmap copy}" header to the next header in braces. Its "//" line has
    // no effect, and the Note line joins a fixed text with a script variable: "From " and "Ann"
    // give "From Ann".
    Script({"{esmap copy}", "// the target is this type itself", "[transid] = SD", "[primaryfield] = DocNo",
            "DocNo = DocNo", "Note,1 = +{From } + who", "{other}"});
    RecordingWindow *w = Open();
    ASSERT_NE(w, nullptr);
    auto rows = [this] { return docs.Rows("SELECT DocNo FROM SDMAIN ORDER BY DocNo"); };

    // A primary value with a quote is bound; the target is written once.
    Edit(w, "DocNo")->SetDisplayText("O'Brien-1");
    w->Manager()->Evaluator().RegisterVariable("who", u'c', "Ann");
    w->ExternalSave("COPY");
    EXPECT_TRUE(m_dialogs.texts().isEmpty());
    EXPECT_EQ(rows(), QStringList{"O'Brien-1"});
    EXPECT_EQ(docs.Rows("SELECT Note FROM SDNOTES"), QStringList{"From Ann"});
    // The map is found whatever the case of its name. The stored primary value then stops a second
    // row.
    w->ExternalSave("copy");
    EXPECT_EQ(rows(), QStringList{"O'Brien-1"}) << "an existing target saves nothing";
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << "and shows nothing";
    // No section has this name, so nothing is written.
    w->ExternalSave("none");
    EXPECT_EQ(rows(), QStringList{"O'Brien-1"});
}

// The file belongs in the program folder, so a name that could lead elsewhere is refused before
// anything is created or launched.
TEST_F(EntryActions, TheWordPadActionTakesOnlyABareFileName)
{
    RecordingLauncher launcher;
    launcher.installAsService();
    Current().ProgramPath = docs.Installation().Root() + QStringLiteral("BIN/");
    RecordingWindow *w = Open();
    ASSERT_NE(w, nullptr);
    // Covers a step to the parent folder, both kinds of separator and an empty name.
    for (const char *refused : {"../x.wri", "a/b.wri", "a\\b.wri", ""}) {
        SCOPED_TRACE(refused);
        m_dialogs.clear();
        Edit(w, "Note")->SetDisplayText(QString::fromLatin1(refused));
        w->OpenWordPadDocument("D_CNote");
        // The name is repeated as typed, so for the empty one the message ends in a blank.
        EXPECT_EQ(m_dialogs.texts(), QStringList{QStringLiteral("Invalid document name ") + refused});
    }
    EXPECT_TRUE(launcher.requests().isEmpty());
    // "../x.wri" seen from BIN would be this file in the root folder.
    EXPECT_FALSE(QFile::exists(docs.Installation().Root() + QStringLiteral("x.wri")));
    Edit(w, "Note")->SetDisplayText("notes.wri");
    w->OpenWordPadDocument("D_CNote");
    ASSERT_EQ(launcher.requests().size(), 1);
    // The test never creates the file, so its presence shows that the action does so when it is
    // missing.
    EXPECT_TRUE(QFile::exists(docs.Installation().Root() + QStringLiteral("BIN/notes.wri")));
}
