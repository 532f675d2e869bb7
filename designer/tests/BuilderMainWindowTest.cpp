// The designer's main window on a real project with recording editors: start-up through the login, terminology and
// caption, the editor-state table, "&Open..." over an open editor, removals, the validity check's report, Copy To,
// the tools, the key preview and the close.
#include "BuilderFixture.h"
#include "FakeEditors.h"

#include "designer/DesignObjects.h"
#include "designer/OpenDosMaster.h"
#include "designer/ui/DesignerEditors.h"
#include "designer/ui/TSelection.h"
#include "designer/ui/uEDocDesigner.h"
#include "designer/ui/uMainForm.h"
#include "designer/ui/TreeView.h"
#include "designer/ui/uSaveAs.h"
#include "foundation/uKorvexIni.h"

#include <QAction>
#include <cmath>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTabBar>
#include <QTextEdit>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>

// Drives the designer's main window through its own menu items and buttons, with editors that
// write what is asked of them into m_log. SetUp fills the project file with terms, documents and
// one IView and registers the editors; Start signs a window in; Command fires a command by object
// name; the test then compares the log with the lines it expects, in order. KeepOpen, Picks and
// Lists steer the recording editors, so they have to be set before the command they are meant for.
class BuilderMainWindowTest : public BuilderFixture
{
protected:
    void SetUp() override
    {
        BuilderFixture::SetUp();
        // The keys 'edoc' and 'EDOC' differ in case alone, so after loading, "Doc" must have given
        // way to "TStruct". Expected texts across the tests, such as "Open TStruct" and "Hide DC",
        // rest on these rows.
        Exec(m_file, QStringLiteral("INSERT INTO CONSTMASTER (VARNAME, VARVALUE) VALUES ('edoc', 'Doc'), ('EDOC', 'TStruct'), "
                                    "('Frame', 'DC'), ('Colour', 'Blue')"));
        // Types 'E' and 'e' both count as documents, 'M' as a group structure. The lower-case
        // "accounts" comes before "Sales" just when case is ignored, since a plain character order
        // puts 'S' before 'a'. In the document list, pick 0 is therefore ACC and pick 1 is SAL; in
        // the group list pick 0 is GRP.
        Exec(m_file, QStringLiteral("INSERT INTO TRANSDEFMASTER (TransDefMasterid, Transid, TransDesc, EdocType) VALUES "
                                    "(1, 'SAL', 'Sales', 'E'), (2, 'GRP', 'Group', 'M'), (3, 'ACC', 'accounts', 'e')"));
        Exec(m_file, QStringLiteral("INSERT INTO QUERYMASTER (QueryMasterid, QueryName) VALUES (5, 'stock')"));
        // Registered last, so that a test can still put its own function over one of the services
        // before it calls Start.
        RegisterFakes(m_log);
    }

    void TearDown() override
    {
        BuilderFixture::TearDown();
        // The services outlast the test object, and some tests store lambdas in them that hold
        // references to their own locals or to the fixture. Emptying them keeps a later test from
        // calling into objects that are gone.
        BuilderServices() = {};
    }

    // A window signed in to DEMO, shown and active.
    void Start()
    {
        // The project is connected before the window gets the data module, and LoginOnShow goes
        // off before show(), which would otherwise bring up the login. StartUp then does directly
        // what a successful login leads to. Each call makes a new window, so a test that calls
        // Start again has to delete the earlier one first.
        ConnectProject();
        m_builder = new TfrmBuilder;
        m_builder->SetDataModule(m_dm.get());
        m_builder->LoginOnShow = false;
        m_builder->ProjectID = QStringLiteral("DEMO");   // as the start-up's login sets it
        m_builder->StartUp(QStringLiteral("DEMO"));
        m_builder->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_builder));
    }

    // Triggers a menu item or clicks a button of the window by its name.
    void Command(const QString &name)
    {
        // Menu items are looked up before buttons, and the search ends at the first match. A name
        // that belongs to neither fails the assertion, which leaves this helper before the null
        // button is clicked.
        if (auto *action = m_builder->findChild<QAction *>(name)) {
            action->trigger();
            return;
        }
        auto *button = m_builder->findChild<QToolButton *>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // The log without the inspector's routine set-up lines.
    QStringList Calls() const
    {
        // Just the two line kinds with these prefixes are dropped; "inspector DESIGNER" or
        // "inspector group 1" stay, because the tests check when the inspector is set up. Tests
        // that compare m_log.Calls itself see the unfiltered list.
        QStringList calls;
        for (const QString &c : m_log.Calls)
            if (!c.startsWith(QLatin1String("inspector lookups")) && !c.startsWith(QLatin1String("inspector visible")))
                calls << c;
        return calls;
    }

    int Rows(const QString &sql)
    {
        // The result is the number of rows the query returns, so pass a SELECT that yields the
        // rows themselves. A SELECT COUNT(*) would give 1 whatever the table holds.
        TQuery q(nullptr, m_dm->DatabaseName);
        q.SetSQL(sql);
        q.Open();
        return q.RecordCount();
    }

    // Calls collects the lines. Picks holds the answers to list choices as zero-based positions,
    // taken in turn; with -1 or no entry nothing is chosen. With KeepOpen on, an editor records
    // the close request but stays open.
    FakeLog m_log;
    // Null until Start. The two tests of the login at start-up make a window of their own and
    // leave this one null.
    TfrmBuilder *m_builder = nullptr;
};

TEST_F(BuilderMainWindowTest, StartUpSignsInLoadsTheTerminologyAndSetsTheCaption)
{
    // Start is not used here: LoginOnShow keeps its initial value, so show() itself must bring up
    // the login.
    auto *builder = new TfrmBuilder;
    builder->SetDataModule(m_dm.get());
    builder->show();
    // LoginForm() gives null while there is no login, so the condition tests the pointer before
    // the visibility each time it is tried.
    ASSERT_TRUE(Until([&] { return builder->LoginForm() && builder->LoginForm()->isVisible(); }));
    TypeLogin(builder->LoginForm(), QStringLiteral("DEMO"), QStringLiteral("korvex"), QString::fromLatin1(Password));
    ASSERT_TRUE(Until([&] { return builder->windowTitle() == QStringLiteral("DEMO    -   Access Version"); }));
    EXPECT_EQ(builder->ProjectID, "DEMO");
    EXPECT_EQ(builder->EditMode, "NOTHING");
    EXPECT_TRUE(builder->IViewDesignerClosed);
    // Lower-case keys count and a later row wins; unknown keys are ignored and words without a row take their default.
    EXPECT_EQ(TermEDoc, "TStruct");
    EXPECT_EQ(TermFrame, "DC");
    EXPECT_EQ(TermField, "InputField");
    EXPECT_EQ(TermApproval, "");
    // The menu title and the tool tips are built from the loaded terms: the word for a document
    // gives "New TStruct - Visual Interface", the word for a frame gives "Hide DC". The button
    // says "Hide" because frames are shown at the start.
    EXPECT_EQ(builder->findChild<QMenu *>("mnuTStruct")->title(), "TStruct");
    EXPECT_EQ(child<QToolButton>(builder, "tbnNew")->toolTip(), "New TStruct - Visual Interface");
    EXPECT_EQ(child<QToolButton>(builder, "tbnopenTStructTI")->toolTip(), "Open TStruct - Text Interface");
    EXPECT_EQ(child<QToolButton>(builder, "btnShowHideFrames1")->toolTip(), "Hide DC");
    EXPECT_EQ(child<QToolButton>(builder, "tbnFrame")->toolTip(), "DC");
    // A QMenu is itself visible just while it is popped up; whether its entry stands in the menu
    // bar is known by its menu action.
    EXPECT_TRUE(builder->findChild<QMenu *>("Migration1")->menuAction()->isVisible());
    EXPECT_EQ(DesignDefaults().FieldColor, "$00FDFDFD");
    // m_terminated counts the requests to end the program. A successful login must make none.
    EXPECT_EQ(m_terminated, 0);
    // The bar across the top of the work area.
    const QRect area = builder->screen()->availableGeometry();
    // frameGeometry() includes the title bar and borders, so it is the whole window, not just its
    // client area, that has to start at the work area's corner and span its width.
    EXPECT_EQ(builder->frameGeometry().topLeft(), area.topLeft());
    EXPECT_EQ(builder->frameGeometry().width(), area.width());
    EXPECT_LT(builder->height(), area.height() / 2);
}

TEST_F(BuilderMainWindowTest, CancelAtStartEndsTheProgram)
{
    auto *builder = new TfrmBuilder;
    builder->SetDataModule(m_dm.get());
    builder->show();
    ASSERT_TRUE(Until([&] { return builder->LoginForm() && builder->LoginForm()->isVisible(); }));
    // Cancelling the first login leaves no project to work on, so the program ends. The same
    // button in a later login, with a project already open, closes the login alone, as the next
    // test shows.
    QTest::mouseClick(child<QPushButton>(builder->LoginForm(), "PassWordCancelBtn"), Qt::LeftButton);
    ASSERT_TRUE(Until([&] { return m_terminated == 1; }));
    EXPECT_TRUE(builder->ProjectID.isEmpty());
}

TEST_F(BuilderMainWindowTest, OpenProjectClosesTheEditorFirstAndShowsTheProjectIdAlone)
{
    Start();
    const QString other = m_inst.CreateCompany(QStringLiteral("OTHER"));
    {
        // OTHER gets a password of its own for the same user name, stored as a hash. A later
        // sign-in with "other1" can therefore succeed only against OTHER's user table. The
        // connection is closed again before the window opens the file.
        auto db = m_inst.Connect(QStringLiteral("OtherSetup"), other);
        TQuery q(nullptr, QStringLiteral("OtherSetup"));
        q.SetSQL(QStringLiteral("UPDATE KORVEXUSERS SET UserPassword = :pwd WHERE KorvexUsersid = 1"));
        q.ParamByName(QStringLiteral("pwd")).SetAsString(HashPassword(QStringLiteral("other1")));
        q.ExecSQL();
        db->Close();
    }

    // An editor that keeps itself open (its save question cancelled) keeps the project too: no login is shown.
    Command("tbnNew");
    // Raised after the editor was opened, so that it affects just the close that the next command
    // asks for.
    m_log.KeepOpen = true;
    m_log.Calls.clear();
    Command("Connecttoproject1");
    EXPECT_EQ(Calls(), QStringList{"designer close"});
    EXPECT_EQ(m_builder->LoginForm(), nullptr);

    // A wrong password, then Cancel: only the login closes, and the designer stays on its project, caption and
    // documents included.
    m_log.KeepOpen = false;
    Command("Connecttoproject1");
    EXPECT_EQ(m_builder->EditMode, "NOTHING");
    ASSERT_TRUE(Until([&] { return m_builder->LoginForm() && m_builder->LoginForm()->isVisible(); }));
    // A QPointer turns null when the form is deleted, so the check after the wrong password can
    // tell a login that is still up from one that is gone, without touching a dead object.
    QPointer<QWidget> login = m_builder->LoginForm();
    KeyLogin(login, QStringLiteral("OTHER"), QStringLiteral("korvex"), QStringLiteral("wrong"));
    EXPECT_EQ(m_dialogs.texts().last(), "Invalid Username or Password");
    ASSERT_TRUE(login && login->isVisible());
    QTest::mouseClick(child<QPushButton>(login, "PassWordCancelBtn"), Qt::LeftButton);
    ASSERT_TRUE(Until([&] { return !m_builder->LoginForm(); }));
    EXPECT_EQ(m_builder->windowTitle(), QStringLiteral("DEMO    -   Access Version"));
    EXPECT_EQ(m_dm->ProjectID, "DEMO");
    // Canonical paths are compared, so a symbolic link in the temporary folder's path makes no
    // difference.
    EXPECT_EQ(QFileInfo(m_dm->FormwrightDB.FilePath()).canonicalFilePath(), QFileInfo(m_file).canonicalFilePath());
    EXPECT_EQ(m_terminated, 0);
    EXPECT_TRUE(m_builder->isVisible());
    m_log.Calls.clear();
    // The pick of -1 opens nothing; the point is the list in the log. Holding DEMO's two
    // documents, it proves that the abandoned login did not move the data module to another
    // database.
    m_log.Picks = {-1};
    Command("tbnOpenTStructD");
    EXPECT_EQ(Calls(), QStringList{"pick Open TStruct (1) accounts - ACC; Sales - SAL"});

    // The toolbar button leads to the same login as the menu item used above. No editor is open
    // now, so nothing has to be closed first.
    Command("tbnOpenProject");
    ASSERT_TRUE(Until([&] { return m_builder->LoginForm() && m_builder->LoginForm()->isVisible(); }));
    KeyLogin(m_builder->LoginForm(), QStringLiteral("OTHER"), QStringLiteral("korvex"), QStringLiteral("other1"));
    ASSERT_TRUE(Until([&] { return m_builder->windowTitle() == QStringLiteral("OTHER"); }));
    EXPECT_EQ(m_dm->ProjectID, "OTHER");
    EXPECT_EQ(m_builder->ProjectID, "DEMO") << "the start-up's project stays";
    EXPECT_EQ(QFileInfo(m_dm->FormwrightDB.FilePath()).canonicalFilePath(), QFileInfo(other).canonicalFilePath());
}

// Each case starts from a fresh window, runs its preparing commands, and then checks one command
// by its log lines and by the mode and kind left behind. The lists fix the order of the steps:
// with an editor open, tbnOpenTStructD closes first and then picks, while Open2 picks first and
// then closes.
TEST_F(BuilderMainWindowTest, EditorStateTable)
{
    const QString db = QStringLiteral("vedodedav");
    // For example, with "tbnNew" run before and pick 1, tbnOpenTStructD logs the designer's close,
    // the list, the inspector's set-up and a new designer, and ends with "designer open SAL", as
    // position 1 is Sales. When the close is refused the log stops at "designer close", and mode
    // and kind stay NEW and DESIGNER.
    const struct
    {
        QStringList before;       // commands run first
        bool keepOpen;            // the open editor refuses to close
        // Zero-based positions in the list the command shows; left empty, the list is shown but
        // nothing is chosen.
        std::vector<int> picks;
        QString command;
        QString mode, kind;
        QStringList calls;
        const char *why;
    } cases[] = {
        {{}, false, {}, "tbnNew", "NEW", "DESIGNER", {"inspector DESIGNER", "designer created", "designer new"}, "new visual"},
        {{}, false, {}, "tbnNewTI", "NEW", "TI",
         {"inspector TI", "ti created", "ti group 0", "ti database " + db, "ti new"}, "new text interface"},
        {{}, false, {}, "mnuIViewNew", "NEW", "REPORT", {"inspector REPORT", "report created", "report new"}, "new IView"},
        {{}, false, {0}, "tbnOpenTStructD", "OPEN", "DESIGNER",
         {"pick Open TStruct (1) accounts - ACC; Sales - SAL", "inspector DESIGNER", "designer created", "designer open ACC"},
         "open visual, sorted by description in capitals, group structures left out"},
        {{}, false, {}, "tbnOpenTStructD", "NOTHING", "", {"pick Open TStruct (1) accounts - ACC; Sales - SAL"},
         "open without a choice"},
        {{}, false, {}, "tbnOpenIView", "NOTHING", "REPORT", {"pick Select IView (2) stock"},
         "open IView without a choice keeps the kind"},
        {{"tbnNew"}, false, {}, "tbnNewTI", "NEW", "TI",
         {"designer close", "inspector TI", "ti created", "ti group 0", "ti database " + db, "ti new"},
         "another editor closes the open one first"},
        {{"tbnNew"}, true, {}, "tbnNewTI", "NEW", "DESIGNER", {"designer close"}, "a kept editor stops the command"},
        {{"mnuIViewNew"}, false, {}, "tbnNew", "NEW", "DESIGNER",
         {"report close", "inspector DESIGNER", "designer created", "designer new"}, "the full variant closes an IView"},
        {{"mnuIViewNew"}, false, {0}, "tbnOpenTStructD", "OPEN", "DESIGNER",
         {"report close", "pick Open TStruct (1) accounts - ACC; Sales - SAL", "inspector DESIGNER", "designer created",
          "designer open ACC"},
         "opening a document closes an IView designer too"},
        {{"tbnNew"}, false, {1}, "tbnOpenTStructD", "OPEN", "DESIGNER",
         {"designer close", "pick Open TStruct (1) accounts - ACC; Sales - SAL", "inspector DESIGNER", "designer created",
          "designer open SAL"},
         "open visual closes before it picks"},
        {{"tbnNew"}, true, {0}, "tbnopenTStructTI", "NEW", "DESIGNER", {"designer close"}, "no pick when the close fails"},
        {{"tbnNew"}, false, {0}, "Open2", "OPEN", "TI",
         {"pick Open TStruct (1) Group - GRP", "designer close", "inspector TI", "inspector group 1", "ti created",
          "ti group 1", "ti database " + db, "ti open GRP"},
         "group structure open picks before it closes"},
        {{"tbnNew"}, true, {0}, "Open2", "NEW", "DESIGNER", {"pick Open TStruct (1) Group - GRP", "designer close"},
         "a kept editor after the group pick"},
        {{"tbnNewTI"}, false, {}, "mnuNewMatchDoc", "NEW", "TI",
         {"ti close", "inspector TI", "inspector group 1", "ti created", "ti group 1", "ti database " + db, "ti new"},
         "new group structure"},
        {{"mnuIViewNew"}, false, {0}, "tbnOpenIView", "OPEN", "REPORT",
         {"report close", "pick Select IView (2) stock", "inspector REPORT", "report created", "report open stock"},
         "open IView"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // A new window is needed for each case because EditorKind is kept after an editor closes:
        // a reused window would carry the kind of the case before into one that expects an empty
        // kind.
        Start();
        for (const QString &command : c.before)
            Command(command);
        // Set after the preparing commands, which may themselves have to close or open editors
        // without hindrance.
        m_log.KeepOpen = c.keepOpen;
        // Assigned, not appended. A case whose close fails never reaches its list and leaves its
        // pick behind, and that pick must not answer the list of the next case.
        m_log.Picks.assign(c.picks.begin(), c.picks.end());
        m_log.Calls.clear();
        Command(c.command);
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(m_builder->EditMode, c.mode);
        EXPECT_EQ(m_builder->EditorKind, c.kind);
        // Lowered before the next round, whose preparing commands run before the flag is set
        // again.
        m_log.KeepOpen = false;
        delete m_builder;
        m_builder = nullptr;
    }
}

TEST_F(BuilderMainWindowTest, ARealCloseResetsTheStateAndFreesTheInspector)
{
    Start();
    Command("mnuIViewNew");
    EXPECT_FALSE(m_builder->IViewDesignerClosed);
    m_log.Calls.clear();
    // The editor is closed from its own side, not by a command of the window, so the reset must
    // come from the editor's report that it has closed.
    m_builder->ReportDesigner()->CloseEditor();
    EXPECT_EQ(m_builder->EditMode, "NOTHING");
    EXPECT_EQ(m_builder->EditorKind, "REPORT") << "the kind stays";
    EXPECT_TRUE(m_builder->IViewDesignerClosed);
    // Waited for, since the inspector's end need not be in the log yet when CloseEditor returns.
    ASSERT_TRUE(Until([&] { return m_log.Calls.contains("inspector freed"); }));

    // Commands that need an open editor do nothing without one.
    m_log.Calls.clear();
    // EditorKind still says REPORT at this point, so these commands cannot go by the kind alone;
    // they have to see that no editor is open.
    for (const char *command : {"tbnSave", "SelectAll1", "Delete1", "mnuViewTabOrder", "tbnField1", "tbnSQL", "mnuIViewSave"})
        Command(QString::fromLatin1(command));
    EXPECT_TRUE(m_log.Calls.isEmpty()) << m_log.Calls.join('|').toStdString();
    QTest::mouseClick(child<QToolButton>(m_builder, "btnShowHideFrames1"), Qt::LeftButton);
    // The click itself checks the button, so with nothing to hide the window has to uncheck it
    // again.
    EXPECT_FALSE(child<QToolButton>(m_builder, "btnShowHideFrames1")->isChecked()) << "springs back up";
}

TEST_F(BuilderMainWindowTest, ToolsAndEditCommandsReachTheOpenEditor)
{
    Start();
    Command("tbnNew");
    // Cleared after opening, because from here the tests compare the unfiltered log.
    m_log.Calls.clear();
    Command("tbnField1");
    Command("tbnFrame");
    Command("tbnUpdateDetails");
    Command("ToolButton3");
    Command("LockControls1");
    // Comes after the lock on purpose of order: a disabled QAction ignores trigger(), so the
    // expected log has no line for it.
    Command("Align1");
    Command("tbnSave");
    QTest::mouseClick(child<QToolButton>(m_builder, "btnShowHideFrames1"), Qt::LeftButton);
    // A tool line gives the word, the starting size and whether the size is fixed. The words for
    // field and frame come from the terminology, which is why the frame tool arrives as "DC"; it
    // carries 0x0, no starting size.
    EXPECT_EQ(m_log.Calls, (QStringList{"designer tool InputField 100x21", "designer tool DC 0x0", "designer tool MDMap 60x25 fixed",
                                        "designer tool Image 100x100 fixed", "designer lock 1", "inspector prepare",
                                        "designer save", "designer hide frames 1"}));
    EXPECT_FALSE(m_builder->findChild<QAction *>("Align1")->isEnabled()) << "locked controls disable Align...";
    EXPECT_EQ(child<QToolButton>(m_builder, "btnShowHideFrames1")->toolTip(), "Show DC");

    // The same buttons now reach the text interface as grid rows: ToolButton3, an Image before,
    // adds a FILLGRID row. tbnButton and SelectAll1 leave no line in this editor.
    Command("tbnNewTI");
    m_log.Calls.clear();
    Command("tbnField1");
    Command("ToolButton3");
    Command("tbnButton");
    Command("SelectAll1");
    EXPECT_EQ(m_log.Calls, (QStringList{"ti row FIELD", "ti row FILLGRID"}));

    Command("mnuIViewNew");
    m_log.Calls.clear();
    Command("tbnIViewCol");
    // Going back to the pointer sends the designer an empty component kind, hence the expected
    // line "report kind " that ends in a blank.
    m_builder->ResetIViewTools();
    Command("Block1");
    EXPECT_EQ(m_log.Calls, (QStringList{"report kind REPORTCOL", "report kind ", "report tab order BLOCK"}));
    EXPECT_TRUE(child<QToolButton>(m_builder, "tbnIviewPointer")->isChecked());
    EXPECT_EQ(child<QTabBar>(m_builder, "tabToolBox")->currentIndex(), 1);
    // isVisibleTo() asks whether the toolbar would show when its window does, so the answer does
    // not hang on the window's own state.
    EXPECT_TRUE(child<QToolBar>(m_builder, "tlbReportTools")->isVisibleTo(m_builder));
    EXPECT_FALSE(child<QToolBar>(m_builder, "tlbEDocTools")->isVisibleTo(m_builder));
}

TEST_F(BuilderMainWindowTest, RemovalsAskAndRemoveTheStoredDefinition)
{
    Start();
    // Declined, then confirmed; the open editor does not matter.
    Command("tbnNew");
    // One pick for each of the two commands, both at position 1, which is SAL. The first is used
    // up although the removal is then declined.
    m_log.Picks = {1, 1};
    // Answers are queued before the command, because the question is asked and answered while the
    // command runs.
    m_dialogs.answer(mrNo);
    Command("mnuTStructRemove");
    EXPECT_EQ(Rows("SELECT * FROM TRANSDEFMASTER WHERE Transid = 'SAL'"), 1);
    m_dialogs.answer(mrYes);
    Command("mnuTStructRemove");
    EXPECT_EQ(m_dialogs.texts(), (QStringList{"Do you want to remove TStruct - SAL?", "Do you want to remove TStruct - SAL?",
                                              "TStruct Removed"}));
    EXPECT_EQ(Rows("SELECT * FROM TRANSDEFMASTER WHERE Transid = 'SAL'"), 0);
    // Three rows were stored and one is gone, so the removal took just the chosen row.
    EXPECT_EQ(Rows("SELECT * FROM TRANSDEFMASTER"), 2);
    EXPECT_EQ(m_builder->EditMode, "NEW");

    m_log.Calls.clear();
    // The group list holds type 'M' documents alone, so position 0 is GRP here and not ACC.
    m_log.Picks = {0};
    m_dialogs.clear();
    m_dialogs.answer(mrYes);
    Command("mnuGroupStructureRemove");
    EXPECT_TRUE(m_log.Calls.contains("pick Remove TStruct (1) Group - GRP"));
    EXPECT_EQ(Rows("SELECT * FROM TRANSDEFMASTER WHERE Transid = 'GRP'"), 0);

    m_dialogs.clear();
    m_log.Picks = {0};
    m_dialogs.answer(mrYes);
    Command("mnuIViewRemove");
    // The full list of texts is compared: after an IView is removed no further message follows,
    // unlike the "TStruct Removed" for a document.
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Do you want to remove Report- stock?"});
    EXPECT_EQ(Rows("SELECT * FROM QUERYMASTER"), 0);
}

TEST_F(BuilderMainWindowTest, ValidityCheckShowsTheReportAndSavesItOnYes)
{
    Start();
    TDesignerEDoc doc;
    doc.TRANSID = "SAL";
    doc.TRANSDESC = "Sales";
    doc.FOLDER = "1";
    // The lists point at the local doc and do not own it, so a change to doc is seen by the next
    // check without setting them again.
    m_log.Lists.Objects = {&doc};
    m_log.Lists.Document = &doc;

    Command("mnuValidityCheck");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no editor opened yet: nothing to check";
    Command("tbnNew");
    m_dialogs.clear();
    Command("mnuValidityCheck");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a valid document has no report";
    EXPECT_EQ(m_dialogs.texts(), QStringList{"No errors found."});

    // The description is the one thing taken away, so the report can be tied to it.
    doc.TRANSDESC.clear();
    Command("mnuValidityCheck");
    // The command comes back while the report is still up, which lets the test examine and close
    // it from here.
    QWidget *report = QApplication::activeModalWidget();
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->windowTitle(), "Integrity Check");
    const QRect screen = report->screen()->geometry();
    // Both sizes are rounded up: a screen of 1920 by 1081 gives 1746 (from 1745.45) by 541 (from
    // 540.5).
    EXPECT_EQ(report->width(), int(std::ceil(screen.width() / 1.1)));
    EXPECT_EQ(report->height(), int(std::ceil(screen.height() / 2.0)));
    const QString text = child<QTextEdit>(report, "reReport")->toPlainText();
    EXPECT_TRUE(text.contains("TransDesc is not defined.")) << text.toStdString();

    m_dialogs.answer(mrCancel);
    report->close();
    EXPECT_TRUE(report->isVisible()) << "Cancel keeps the report";
    const QString file = m_inst.Root() + QStringLiteral("report.txt");
    m_dialogs.answer(mrYes);
    // The Yes leads on to a file dialog, so its answer must be queued as well before the close.
    m_dialogs.answerFile(file);
    report->close();
    ASSERT_TRUE(Until([&] { return QApplication::activeModalWidget() == nullptr; }));
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(saved.readAll()).contains("TransDesc is not defined."));
    // Asked twice: once at the close that was cancelled and once at the close that saved.
    EXPECT_EQ(m_dialogs.texts().count("Do you want to save this message?"), 2);
}

TEST_F(BuilderMainWindowTest, CopyToAsksThenClosesTheEditorWithoutItsQuestion)
{
    int copies = 0;
    // A document adds 1 and an IView 10, so the one total tells which kind was copied: 1 after the
    // first copy, 11 after both.
    BuilderServices().ShowCopyTo = [&copies](QWidget *, TFormwrightDM &, bool iview) { copies += iview ? 10 : 1; };
    Start();
    Command("mnuSaveAs");
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << "only with an editor open";
    Command("tbnNew");
    m_dialogs.answer(mrNo);
    Command("mnuSaveAs");
    EXPECT_EQ(m_builder->EditMode, "NEW");
    m_log.Calls.clear();
    m_log.KeepOpen = true;   // the copy mode closes without the question all the same
    m_dialogs.answer(mrYes);
    Command("mnuSaveAs");
    EXPECT_EQ(m_dialogs.texts(), (QStringList{"Transaction Structure will be closed after this operation. Do you want to continue?",
                                              "Transaction Structure will be closed after this operation. Do you want to continue?"}));
    EXPECT_EQ(copies, 1);
    // The copy mode has to be on before the close, since it is what makes the designer close
    // without asking, even with KeepOpen raised.
    EXPECT_EQ(m_log.Calls, (QStringList{"designer copy mode", "designer close without question"}));
    EXPECT_EQ(m_builder->EditMode, "NOTHING");

    m_log.KeepOpen = false;
    Command("mnuIViewNew");
    m_dialogs.clear();
    m_dialogs.answer(mrYes);
    Command("mnuIViewSaveAs");
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Information View will be closed after this operation. Do you want to continue?"});
    EXPECT_EQ(copies, 11);
    EXPECT_TRUE(m_builder->IViewDesignerClosed);
}

TEST_F(BuilderMainWindowTest, TheCopyToDialogAndTheLibraryOpenFromTheirCommands)
{
    // The real dialog and library window take the place of the recording ones; the editors still
    // only record.
    BuilderServices().ShowCopyTo = ShowCopyToDialog;
    BuilderServices().CreateLibrary = CreateLibraryWindow;
    TDesignerEDoc document;
    document.TRANSID = QStringLiteral("SAL");
    document.TRANSDESC = QStringLiteral("Sales");
    m_log.Lists.Document = &document;
    Start();
    const QString project = ReadDataSourceFile();
    Command("tbnNew");

    // The dialog opens modal on the open document and the project's file; cancelled, nothing changes.
    QStringList seen;
    QRect placed;
    // The modal dialog runs its own event loop inside Command, so the test cannot go on until it
    // closes. The timer fires in that loop, reads the boxes and the position, and then cancels. If
    // the dialog is not up, seen stays empty and the comparison below fails.
    QTimer::singleShot(0, [&seen, &placed] {
        auto *dialog = qobject_cast<TfrmSaveAs *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen << dialog->windowTitle() << dialog->edtUserName->text() << dialog->edtTransID->text() << dialog->edtTransDesc->text();
        placed = dialog->frameGeometry();
        dialog->btnCancel->click();
    });
    m_dialogs.answer(mrYes);
    Command("mnuSaveAs");
    EXPECT_EQ(seen, (QStringList{"Copy To", project, "SAL", "Sales"}));
    // Centred over the work area below the bar, not over the bar.
    const QRect area = m_builder->screen()->availableGeometry();
    EXPECT_GT(placed.top(), m_builder->frameGeometry().bottom());
    EXPECT_LE(std::abs(placed.center().x() - area.center().x()), 5) << "the dialog settles its size as it is shown";
    EXPECT_EQ(ReadDataSourceFile(), project);
    // The editor is closed once the question is answered with Yes, even though the dialog itself
    // was then cancelled.
    EXPECT_EQ(m_builder->EditMode, "NOTHING");

    // Without its data source the library says so, and stands below the bar.
    m_dialogs.clear();
    Command("mnuLibrary");
    auto *library = m_builder->findChild<TFrmLibTree *>();
    ASSERT_NE(library, nullptr);
    ASSERT_TRUE(Until([&] { return !m_dialogs.texts().isEmpty(); }));
    EXPECT_EQ(m_dialogs.texts(), QStringList{"The library database \"libraryDB\" is not set up."});
    EXPECT_EQ(library->windowTitle(), "Library");
    // QRect::bottom() is the last row inside the rectangle, so the first free one is one further:
    // a bar at 0 with height 100 has bottom 99, and the library starts at 100.
    EXPECT_EQ(library->geometry().top(), m_builder->frameGeometry().bottom() + 1);
    // Watches for the deletion; after close() the plain pointer may no longer be used.
    QPointer<TFrmLibTree> closing(library);
    library->close();
    ASSERT_TRUE(Until([&] { return closing.isNull(); })) << "the window frees itself";
}

TEST_F(BuilderMainWindowTest, AccessControlIsRefusedWhileAnEditorIsOpenAndPlacedBelowTheBar)
{
    int created = 0;
    BuilderServices().CreateUserManager = [&created](QWidget *parent) {
        ++created;
        auto *window = new QWidget(parent, Qt::Window);
        // The name lets the window be found again among the main window's children.
        window->setObjectName("TfrmUserManager");
        return window;
    };
    Start();
    Command("tbnNew");
    Command("UserRights1");
    EXPECT_EQ(created, 0);
    m_builder->VisualDesigner()->CloseEditor();
    Command("UserRights1");
    // The second call must find the window made by the first, so the counter stays at 1.
    Command("UserRights1");
    EXPECT_EQ(created, 1) << "an existing window is brought forward";
    auto *manager = m_builder->findChild<QWidget *>("TfrmUserManager");
    ASSERT_NE(manager, nullptr);
    const QRect area = m_builder->screen()->availableGeometry();
    // The window fills what the bar leaves: with a work area 1000 high and a bar of 100 it is 900
    // high.
    EXPECT_EQ(manager->geometry(), QRect(area.left(), m_builder->frameGeometry().bottom() + 1, area.width(),
                                         area.height() - m_builder->frameGeometry().height()));
}

TEST_F(BuilderMainWindowTest, KeysGoToTheVisualDesignerAndTheCloseWaitsForTheEditor)
{
    Start();
    QTest::keyClick(m_builder, Qt::Key_F11);
    EXPECT_TRUE(m_log.Calls.isEmpty());
    Command("tbnNew");
    m_log.Calls.clear();
    // The focus is put on a button, so the key goes to a child. The logged "from TfrmBuilder"
    // shows that the main window still passes it to the designer.
    child<QToolButton>(m_builder, "tbnSave")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F11);
    EXPECT_EQ(m_log.Calls, QStringList{"designer key F11 from TfrmBuilder"});

    m_log.Calls.clear();
    m_log.KeepOpen = true;
    m_builder->close();
    EXPECT_TRUE(m_builder->isVisible());
    EXPECT_EQ(m_terminated, 0);
    m_log.KeepOpen = false;
    m_builder->close();
    EXPECT_FALSE(m_builder->isVisible());
    EXPECT_EQ(m_terminated, 1);
    // One line for each attempt: the refused close asked the editor too, and the program ended
    // just after the second.
    EXPECT_EQ(m_log.Calls, (QStringList{"designer close", "designer close"}));
}

TEST_F(BuilderMainWindowTest, ADatabaseErrorInACommandIsShownAndTheWindowStaysUsable)
{
    Start();
    // Dropped after Start, so that the start-up itself still finds the table and the error arises
    // inside the command.
    Exec(m_file, QStringLiteral("DROP TABLE TRANSDEFMASTER"));
    Command("tbnOpenTStructD");
    ASSERT_EQ(m_dialogs.texts().size(), 1);
    EXPECT_EQ(m_builder->EditMode, "NOTHING");
    Command("tbnNew");
    EXPECT_EQ(m_builder->EditMode, "NEW");
}

TEST_F(BuilderMainWindowTest, MigrationAndTheIViewTreeWindow)
{
    TDosConversionContext seen;
    // The function stands for both imports: it logs the data mode as 0 or 1, fills the context and
    // the shared DOS master, and returns the id of the document to open, or an empty string in
    // data mode.
    BuilderServices().ImportFromDos = [this](QWidget *, bool dataMode, TDosConversionContext &context) {
        m_log.Calls << QStringLiteral("import %1").arg(dataMode);
        context.TargetMaster1 = QStringLiteral("PARTY");
        OpenDosMaster.MasterSaveTable = QStringLiteral("PARTY");
        return dataMode ? QString() : QStringLiteral("SAL");
    };
    BuilderServices().ShowDosToKorvexMap = [this, &seen](QWidget *, const QString &db, const TDosConversionContext &context,
                                                         const TDesignLists &, QWidget *) {
        m_log.Calls << QStringLiteral("map ") + db;
        seen = context;
    };
    Start();
    Command("MapFields1");
    Command("tbnNew");
    m_log.Calls.clear();
    Command("OpenKorvex65TStruct1");
    // The open editor is closed before the import runs, and the returned id SAL is then opened in
    // the text interface.
    EXPECT_EQ(Calls(), (QStringList{"designer close", "import 0", "inspector TI", "ti created", "ti group 0",
                                    "ti database vedodedav", "ti open SAL"}));
    EXPECT_EQ(m_builder->EditMode, "OPEN");
    m_log.Calls.clear();
    Command("MapFields1");
    EXPECT_EQ(m_log.Calls, QStringList{"map vedodedav"});
    // The context filled by the import reaches the field map, so the window has kept it between
    // the two commands.
    EXPECT_EQ(seen.TargetMaster1, "PARTY");
    m_log.Calls.clear();
    Command("MigrateMasterData1");
    // With the empty id of the data mode nothing is opened afterwards, and the mode falls to
    // NOTHING.
    EXPECT_EQ(Calls(), (QStringList{"ti close", "import 1"}));
    EXPECT_EQ(m_builder->EditMode, "NOTHING");
    // A new text-interface document forgets the DOS master.
    EXPECT_TRUE(OpenDosMaster.IsOpen());
    Command("tbnNewTI");
    EXPECT_FALSE(m_builder->DosContext.Chosen());
    EXPECT_FALSE(OpenDosMaster.IsOpen());

    // A new IView designer takes over an open tree window.
    Command("mnuIViewNew");
    Command("mnuViewTreeView");
    m_log.Calls.clear();
    Command("mnuIViewNew");
    // The tree goes before the designer it belongs to, and the new designer is asked to show a
    // tree again once its IView is there.
    EXPECT_EQ(Calls(), (QStringList{"report tree freed", "report close", "inspector REPORT", "report created", "report new",
                                    "report tree"}));
    EXPECT_FALSE(m_builder->IViewDesignerClosed);
}

TEST_F(BuilderMainWindowTest, TheRealVisualDesignerOpensTakesTheToolsAndReportsItsClose)
{
    // No inspector is registered, so the window has to manage without one. Both services are set
    // before Start, as the window asks for them later.
    BuilderServices().CreateInspector = {};
    BuilderServices().CreateVisualDesigner = CreateVisualDesignerEditor;
    Start();
    Command("tbnNew");
    EXPECT_EQ(m_builder->EditMode, "NEW");
    EXPECT_EQ(m_builder->EditorKind, "DESIGNER");
    TfrmEDocDesigner *designer = nullptr;
    // The designer is a top-level window and no child of the main window's layout, so it is
    // searched for by type among all top-level widgets.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<TfrmEDocDesigner *>(w))
            designer = d;
    ASSERT_NE(designer, nullptr);
    EXPECT_TRUE(designer->isVisible());
    // The addresses are compared: the window sees the designer's own document, not a copy.
    EXPECT_EQ(m_builder->VisualDesigner()->Lists().Document, &designer->Document);
    Command("tbnFrame");
    EXPECT_EQ(designer->Surface().Tool.Word, "DC");
    // "Show Contents" switches whether a dragged object's contents move with it.
    Command("ShowContents1");
    EXPECT_FALSE(designer->Surface().LiveMove);
    Command("ShowContents1");
    EXPECT_TRUE(designer->Surface().LiveMove);

    // The main window's close asks the designer's question; Cancel keeps both open, No closes both.
    m_dialogs.clear();
    m_dialogs.answer(mrCancel);
    m_builder->close();
    EXPECT_TRUE(m_builder->isVisible());
    EXPECT_EQ(m_builder->EditMode, "NEW");
    m_dialogs.answer(mrNo);
    m_builder->close();
    EXPECT_EQ(m_dialogs.texts(), (QStringList{"Do you want to save TStruct?", "Do you want to save TStruct?"}));
    EXPECT_EQ(m_builder->EditMode, "NOTHING");
    EXPECT_FALSE(m_builder->isVisible());
    EXPECT_EQ(m_terminated, 1);
}
