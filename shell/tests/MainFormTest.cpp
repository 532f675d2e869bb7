// The runtime's main bar on a demo installation: start-up and sign-in to the menu tree, the login's refusals, the
// version check, the open-window list with its switch panel, the close question, the trace key and the picture;
// the company switch and the deletion's sign-in over the running program.
#include "ShellFixture.h"

#include "foundation/UPassWord.h"
#include "foundation/uCompany.h"
#include "foundation/uDebugForm.h"
#include "foundation/uGeneralFunctions.h"
#include "foundation/uKorvexIni.h"
#include "platform/Exception.h"
#include "shell/TfmIconbackground.h"
#include "shell/TfrmAbout.h"
#include "shell/UPassWordWindow.h"
#include "shell/pMain.h"
#include "shell/uBackground.h"
#include "shell/uChangePasswordWindow.h"
#include "shell/uDebugFormWindow.h"
#include "shell/tests/MainFormDriver.h"
#include "testing/TryVerify.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <deque>
#include <functional>

namespace {

// The type is part of the search: an object of the right name but another class is not found. A
// miss is recorded as a non-fatal failure and null is still returned, so a caller that uses the
// result at once crashes right after the name was logged.
template <typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// The match covers the whole caption at every depth, so a caption must be unique in the tree for
// the result to be certain; with duplicates the first one found is returned. Null means no such
// node, which callers pass on to DoubleClickItem unchecked unless they assert first.
QTreeWidgetItem *findItem(QTreeWidget *tree, const QString &caption)
{
    const QList<QTreeWidgetItem *> found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// Tells a drawn picture from a blank one. It samples every second pixel in both directions, for
// instance rows 0, 2, ... 72 of a picture 73 high, and stops short of proving what is drawn. An
// empty image or one of a single colour gives false.
bool manyColours(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    return colours.size() > 1;
}

} // namespace

// Base of the tests that work on a running main bar. A test first calls Start or SignIn, which
// fill m_form, and then reaches the controls by object name through child. Messages, exits and the
// demo files are observed through the members of ShellFixture.
class MainFormTest : public ShellFixture
{
protected:
    // Shows the main bar and waits for the login form.
    TFPassWord *Start() { return StartMainForm(m_form); }

    // A sign-in from the start to the shown menu tree.
    void SignIn(const QString &user = QStringLiteral("korvex"), const QString &password = QString::fromLatin1(Password))
    {
        // The driver's ASSERT ends only the driver function, not the test that called SignIn.
        // After a failed sign-in the test body therefore goes on, and Tree() would then work on a
        // null explorer.
        SignInMainForm(m_form, QStringLiteral("DEMO"), user, password);
    }

    // Needs a signed-in bar, as Explorer() is null until then. The tree is looked up again on each
    // call, so it follows whatever explorer the bar reports now, for example after a switch of
    // company.
    QTreeWidget *Tree() { return child<QTreeWidget>(m_form->Explorer(), "tvwFunction"); }

    // Writes the requirement into the demo company's file on a connection of its own and closes
    // it. It has to run before the program signs in or CheckRequiredVersion is called, since that
    // is when the value matters.
    void SetRequiredVersion(const QString &version)
    {
        auto db = m_inst.Connect(QStringLiteral("VersionSetup"), m_demo.CompanyFile);
        db->ExecSQL(QStringLiteral("UPDATE CONTROL SET reqrte = '%1'").arg(version));
        db->Close();
    }

    // The bar is destroyed before the base class tears down. Left to the destructor, m_form would
    // live until after ShellFixture::TearDown, and the bar would close over an installation
    // already taken down.
    void TearDown() override
    {
        m_form.reset();
        ShellFixture::TearDown();
    }

    // Owns the bar under test. Assigning a new form builds it before the old one is destroyed, so
    // tests that start several bars in a loop reset this at the end of each round to keep two from
    // existing at once.
    std::unique_ptr<TKorvexForm> m_form;
};

// Walks one complete start and sign-in and checks everything it leaves behind: captions, the
// claimed connection number, tree, option box, window geometry and the trace file.
TEST_F(MainFormTest, SignInShowsTheMenuTreeCompanyAndUser)
{
    // Must be written before Start(), because the trace window is expected to be open by the time
    // the login form shows.
    WriteIniValue(m_inst.BinPath(), QStringLiteral("TraceAppLoad"), QStringLiteral("1"));
    TFPassWord *login = Start();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(child<QLineEdit>(login, "editProject")->text(), "DEMO") << "the last login is offered";
    EXPECT_TRUE(child<QPushButton>(login, "btnbrowse")->isVisible());
    EXPECT_EQ(child<QLabel>(m_form.get(), "lblKorvexTitle")->text(), "Korvex") << "the branding title";
    ASSERT_NE(m_form->TraceWindow(), nullptr);
    EXPECT_TRUE(m_form->TraceWindow()->isVisible()) << "TraceAppLoad shows the trace window at start";

    // Blanks around the project and odd capitals in the user name are deliberate: the sign-in has
    // to accept them and still end with the plain company caption and the user name in capitals.
    TypeLogin(login, QStringLiteral(" DEMO "), QStringLiteral("KorVex"), QStringLiteral("secret1"));
    KORVEX_TRY_VERIFY_WITH_TIMEOUT(m_form->Explorer() && m_form->Explorer()->isVisible(), 5000);
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join('|').toStdString();
    EXPECT_TRUE(m_form->LoggedIn);

    const CurrentValues &v = Current();
    // Built from the session's own dates, because the demo's year is not fixed here; only its
    // start in April is. The pattern is the one seen with ACME: "Acme Ltd
    // (01/01/2024-31/12/2024)".
    const QString caption = "Demo Company (" + v.FinYrSt.toString("dd/MM/yyyy") + "-" + v.FinYrEd.toString("dd/MM/yyyy") + ")";
    EXPECT_EQ(child<QLabel>(m_form.get(), "lblCompName")->text(), caption);
    EXPECT_EQ(v.FinYrSt.month(), 4);
    // The label shows the name in capitals followed by two blanks, whatever spelling was typed.
    EXPECT_EQ(child<QLabel>(m_form.get(), "stUserName")->text(), "KORVEX  ");
    EXPECT_EQ(ConnectionActive(), "T");

    // The tree of the demo's menu rows, and the options alone in the option box.
    QTreeWidget *tree = Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Masters");
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), "Customers");
    auto *options = child<QComboBox>(m_form.get(), "cboOption");
    QStringList items;
    for (int i = 0; i < options->count(); ++i)
        items << options->itemText(i);
    // The list is in alphabetical order across all folders, and the folders Masters, Reports and
    // Company are not in it. The ending distinguishes the kinds: an E option reaches the
    // OpenEntryDocument handler and a Q option the ShowQuery handler.
    EXPECT_EQ(items, (QStringList{"Create Company - E", "Customers - E", "Delete Company - E",
                                  "Edit Company - E", "Items - E", "Select Company - E", "Trial Balance - Q"}));

    // Docked as the bar across the top of the work area, the explorer on the left third below it.
    const QRect area = m_form->screen()->availableGeometry();
    // The bar is 73 high while the windows below start at 72, so they share one pixel row. On a
    // work area of 1920 by 1040 at 0,0 the bar covers rows 0 to 72, and the explorer starts at row
    // 72, 640 wide and 968 high.
    EXPECT_EQ(m_form->geometry(), QRect(area.left(), area.top(), area.width(), 73));
    EXPECT_EQ(m_form->Explorer()->geometry(),
              QRect(area.left(), area.top() + 72, qRound(area.width() / 3.0), area.height() - 72));
    EXPECT_EQ(m_form->Backdrop()->geometry(), QRect(area.left(), area.top() + 72, area.width(), area.height() - 72));

    // The trace went to trace.txt in the working folder, without the password.
    QFile trace(m_inst.BinPath() + "trace.txt");
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QByteArray traced = trace.readAll();
    EXPECT_TRUE(traced.contains("Validating User"));
    // Lower-casing the trace first means the password is also found if it was traced in capitals
    // or mixed case.
    EXPECT_FALSE(traced.toLower().contains("secret1"));
}

TEST_F(MainFormTest, UnreadableMenuIsReportedAndTheProgramGoesOn)
{
    {
        auto db = m_inst.Connect(QStringLiteral("MenuSetup"), m_demo.CompanyFile);
        // Renaming the table makes the menu query fail while the user check and the company data
        // still work. The expected result is one message naming the table, a valid sign-in, and an
        // empty tree and option box instead of a stopped program.
        db->ExecSQL(QStringLiteral("ALTER TABLE KORVEXFUNCTIONS RENAME TO KORVEXFUNCTIONS_OLD"));
        db->Close();
    }
    SignIn();
    ASSERT_EQ(m_dialogs.texts().size(), 1);
    EXPECT_TRUE(m_dialogs.texts().first().contains("KORVEXFUNCTIONS")) << m_dialogs.texts().first().toStdString();
    EXPECT_TRUE(m_form->LoggedIn);
    EXPECT_EQ(Tree()->topLevelItemCount(), 0);
    EXPECT_EQ(child<QComboBox>(m_form.get(), "cboOption")->count(), 0);
}

// Runs four tries on the same login form, three refused and one good, so that anything a refusal
// leaves behind would show up in the later tries.
TEST_F(MainFormTest, LoginRefusalsKeepTheLoginOpen)
{
    TFPassWord *login = Start();
    ASSERT_NE(login, nullptr);
    login->activateWindow();
    // A widget reports hasFocus() only while its window is active, so the focus check below would
    // fail for the wrong reason without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(login));

    // The focus starts away from the user name, so finding it there after the refusal shows that
    // it was moved.
    child<QLineEdit>(login, "EditUserPassword")->setFocus();
    TypeLogin(login, QStringLiteral("DEMO"), QStringLiteral("korvex"), QStringLiteral("wrong"));
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Invalid Username or Password"});
    EXPECT_TRUE(login->isVisible());
    EXPECT_TRUE(child<QLineEdit>(login, "EditUserName")->hasFocus()) << "the user name gets the focus";

    // A company database that is not there: the message of the connect, no file made, the login stays open.
    m_dialogs.clear();
    TypeLogin(login, QStringLiteral("NOPE"), QStringLiteral("korvex"), QString::fromLatin1(Password));
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Failed During Creation Of New Alias"});
    EXPECT_FALSE(QFile::exists(m_inst.DataPath() + "NOPE.mdb"));
    EXPECT_TRUE(login->isVisible());
    EXPECT_EQ(m_form->Explorer(), nullptr);

    // The form's own checks come first.
    m_dialogs.clear();
    TypeLogin(login, QStringLiteral("DEMO"), QString(), QString());
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Please type your Username and Password."});

    // A good try after the failed ones holds exactly one connection number.
    m_dialogs.clear();
    TypeLogin(login, QStringLiteral("DEMO"), QStringLiteral("korvex"), QString::fromLatin1(Password));
    KORVEX_TRY_VERIFY_WITH_TIMEOUT(m_form->Explorer() && m_form->Explorer()->isVisible(), 5000);
    // The wrong password had already claimed a number. A count of 2 would mean that a later try
    // claimed another one without giving back or reusing the first.
    EXPECT_EQ(ActiveConnections(), 1);
    EXPECT_EQ(m_terminated, 0);
}

TEST_F(MainFormTest, CancelledLoginEndsTheProgram)
{
    TFPassWord *login = Start();
    ASSERT_NE(login, nullptr);
    QTest::mouseClick(child<QPushButton>(login, "PassWordCancelBtn"), Qt::LeftButton);
    // The end of the program is waited for rather than checked at once, as it may arrive only
    // through the event loop after the click.
    KORVEX_TRY_COMPARE(m_terminated, 1);
    EXPECT_TRUE(Shell().AppEnding);
    EXPECT_FALSE(m_form->LoggedIn);
    EXPECT_EQ(m_form->Explorer(), nullptr);
    // Ending, the main bar closes without its question.
    EXPECT_TRUE(m_form->close());
    EXPECT_TRUE(m_dialogs.texts().isEmpty());
}

// A refused try leaves a number active in the database although nobody is signed in. Each of the
// three ways out of the login form has to release it before the program ends.
TEST_F(MainFormTest, LeavingTheLoginGivesBackTheNumberOfAFailedTry)
{
    struct Case
    {
        const char *how;
        std::function<void(TFPassWord *)> leave;
    };
    const Case cases[] = {
        {"Cancel button", [](TFPassWord *login) { QTest::mouseClick(child<QPushButton>(login, "PassWordCancelBtn"), Qt::LeftButton); }},
        {"Escape key", [](TFPassWord *login) { QTest::keyClick(child<QLineEdit>(login, "EditUserName"), Qt::Key_Escape); }},
        {"close box", [](TFPassWord *login) { login->close(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        m_dialogs.clear();
        // The counter is set back by hand in each round, because every round expects exactly one
        // termination.
        m_terminated = 0;
        TFPassWord *login = Start();
        ASSERT_NE(login, nullptr);
        // A refused try has connected and claimed a number.
        TypeLogin(login, QStringLiteral("DEMO"), QStringLiteral("korvex"), QStringLiteral("wrong"));
        ASSERT_EQ(m_dialogs.texts(), QStringList{"Invalid Username or Password"});
        // Without this check the zero below would prove nothing: it shows that there was a number
        // to give back.
        ASSERT_EQ(ActiveConnections(), 1);
        c.leave(login);
        KORVEX_TRY_COMPARE(m_terminated, 1);
        EXPECT_EQ(ActiveConnections(), 0);
        EXPECT_FALSE(m_form->LoggedIn);
        // The bar of this round is gone before the next Start() builds its own.
        m_form.reset();
    }
}

// The branding file is checked before the login form is made, so a bad file must end the start
// with one message and no login form at all.
TEST_F(MainFormTest, MissingOrInvalidBrandingFileEndsTheStart)
{
    struct Case
    {
        const char *why;
        QByteArray content;   // empty: no file
        const char *message;
    };
    const Case cases[] = {
        {"missing", QByteArray(), "Korvex.Res not found in the application path"},
        {"not a branding file", QByteArray("no branding here"), "Invalid Korvex.Res file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        m_dialogs.clear();
        m_terminated = 0;
        const QString res = m_inst.BinPath() + "Korvex.Res";
        // The first round removes the file the fixture supplied and leaves it missing. The second
        // finds nothing to remove and writes 16 bytes of plain text instead. The QFile is closed
        // at the end of its block, before the bar reads the file.
        QFile::remove(res);
        if (!c.content.isEmpty()) {
            QFile f(res);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        // The bar is shown directly instead of through Start(), which would wait its full five
        // seconds for a login form that must not come.
        m_form = std::make_unique<TKorvexForm>();
        m_form->show();
        KORVEX_TRY_COMPARE(m_terminated, 1);
        EXPECT_EQ(m_dialogs.texts(), QStringList{QString::fromLatin1(c.message)});
        EXPECT_EQ(m_form->LoginForm(), nullptr);
        EXPECT_TRUE(Shell().AppEnding);
        m_form.reset();
    }
}

// The running version is 5.8. Compared as text, "5.10" would sort before it; compared part by
// part, 10 is greater than 8 and the program is refused. "5.8.1" is refused for its extra part and
// "5.x" because a part is no number, while an empty or blank entry sets no requirement.
TEST_F(MainFormTest, RequiredVersionIsComparedAsNumbers)
{
    struct Case
    {
        const char *required;
        bool runs;
    };
    // The versions that run stand before those that are refused. The loop clears the messages and
    // the termination count but not Shell().AppEnding, so keep that order in mind when adding a
    // row.
    const Case cases[] = {{"", true}, {"  ", true}, {"5.8", true}, {"5.7", true}, {"5.9", false},
                          {"6.0", false}, {"5.10", false}, {"5.8.1", false}, {"5.x", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.required);
        m_dialogs.clear();
        m_terminated = 0;
        SetRequiredVersion(QString::fromLatin1(c.required));
        // The bar is built but not shown, so no start or login runs. The data module is connected
        // by hand and the check is called alone.
        m_form = std::make_unique<TKorvexForm>();
        ASSERT_TRUE(m_pdm->Connect("DEMO", m_demo.CompanyFile));
        EXPECT_EQ(m_form->CheckRequiredVersion(), c.runs);
        EXPECT_EQ(Shell().AppEnding, !c.runs);
        EXPECT_EQ(m_terminated, c.runs ? 0 : 1);
        if (c.runs)
            EXPECT_TRUE(m_dialogs.texts().isEmpty());
        else
            EXPECT_EQ(m_dialogs.texts(), QStringList{"Version " + QString::fromLatin1(c.required).trimmed()
                                                     + " is required to run this application. But the current version is 5.8."});
        m_form.reset();
    }
}

// The same check reached the user's way: name and password are right, yet the sign-in must end the
// program before LoggedIn is set or an explorer exists.
TEST_F(MainFormTest, NewerRequiredVersionStopsTheSignIn)
{
    SetRequiredVersion("5.10");
    TFPassWord *login = Start();
    ASSERT_NE(login, nullptr);
    TypeLogin(login, QStringLiteral("DEMO"), QStringLiteral("korvex"), QString::fromLatin1(Password));
    KORVEX_TRY_COMPARE(m_terminated, 1);
    EXPECT_FALSE(m_form->LoggedIn);
    EXPECT_EQ(m_form->Explorer(), nullptr);
}

// The switch panel is useful only with two or more open windows, so it appears with the second and
// goes with it again. The tool bar on the main bar belongs to the front window and returns to its
// own window when another comes to the front.
TEST_F(MainFormTest, SwitchPanelFollowsTheOpenWindows)
{
    SignIn();
    auto *panel = child<QWidget>(m_form.get(), "pnlSwitch");
    auto *box = child<QComboBox>(m_form.get(), "cboSwitch");
    auto *host = child<QWidget>(m_form.get(), "pnlTb");
    // isHidden() asks about the panel's own state. isVisible() would also be false whenever a
    // parent is not shown.
    EXPECT_TRUE(panel->isHidden());

    QWidget first;
    auto *firstTools = new QWidget(&first);
    QWidget second;
    m_form->RegisterOpenWindow(&first, "entry", "customers", firstTools);
    EXPECT_TRUE(panel->isHidden()) << "one open window";
    EXPECT_EQ(firstTools->parentWidget(), host) << "the front window's tool bar is on the main bar";

    // The newest window becomes the current entry, index 1 of 0 and 1. It has no tool bar of its
    // own, and still the first window's has to leave the main bar.
    m_form->RegisterOpenWindow(&second, "query", "trial balance", nullptr);
    EXPECT_FALSE(panel->isHidden()) << "two open windows";
    EXPECT_FALSE(child<QWidget>(m_form.get(), "sbtnSwitchGo")->isHidden());
    EXPECT_EQ(box->count(), 2);
    EXPECT_EQ(box->currentIndex(), 1);
    EXPECT_EQ(firstTools->parentWidget(), &first) << "the tool bar went home";

    // An option whose window is open is refused.
    QTreeWidget *tree = Tree();
    tree->expandAll();
    // The window was registered as "customers" and the menu caption is "Customers", so the check
    // for an open option works on the lower-case name.
    DoubleClickItem(tree, findItem(tree, "Customers"));
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Option already loaded"});

    m_form->CloseOpenWindow(&second);
    EXPECT_TRUE(panel->isHidden()) << "back to one";
    EXPECT_EQ(box->count(), 1);
    EXPECT_EQ(box->itemText(0), "customers");
    // With one window left its entry stays in the box but is not selected.
    EXPECT_EQ(box->currentIndex(), -1);
    // Both windows are locals of this test, so they are taken off the list before they go out of
    // scope.
    m_form->CloseOpenWindow(&first);
    EXPECT_EQ(OpenWindows::Instance().Count(), 0);
}

// Follows an option from three places, the tree, the option box and the Enter key, to the handler
// of its kind. The handlers only record the call, so the list at the end shows both the kind and
// the order.
TEST_F(MainFormTest, OptionsReachTheDispatcherWithTheirMenuPath)
{
    QStringList opened;
    RegisterOptionHandler("OpenEntryDocument", [&](const QString &name) { opened << "entry:" + name; });
    RegisterOptionHandler("ShowQuery", [&](const QString &name) { opened << "query:" + name; });
    SignIn();
    QTreeWidget *tree = Tree();
    tree->expandAll();

    DoubleClickItem(tree, findItem(tree, "Items"));
    // Reports is a folder, so this double click opens nothing and must add no entry to the list.
    DoubleClickItem(tree, findItem(tree, "Reports"));
    EXPECT_TRUE(m_form->Explorer()->OptionOpened);

    // The option box: Go opens the chosen option, Find selects it in the tree.
    auto *options = child<QComboBox>(m_form.get(), "cboOption");
    options->setCurrentText("Trial Balance - Q");
    QTest::mouseClick(child<QToolButton>(m_form.get(), "sbtnOptionGo"), Qt::LeftButton);
    options->setCurrentText("Customers - E");
    QTest::mouseClick(child<QToolButton>(m_form.get(), "sbtnFindInMenuTree"), Qt::LeftButton);
    EXPECT_EQ(tree->currentItem()->text(0), "Customers");

    // Enter on the selected node opens it too.
    QTest::keyClick(tree, Qt::Key_Return);
    // Three entries from five actions: Items by double click, Trial Balance by Go, Customers by
    // Enter. The folder and the Find button add none, and the names arrive in lower case.
    EXPECT_EQ(opened, (QStringList{"entry:items", "query:trial balance", "entry:customers"}));
    EXPECT_TRUE(m_dialogs.texts().isEmpty());
}

TEST_F(MainFormTest, CloseQuestionKeepsOrReleasesTheConnection)
{
    SignIn();
    // Kept for the comparison after closing: ConnectNo still holds the number then, and the
    // release shows in the active flag of the database instead.
    const RecordId number = Current().ConnectNo;
    ASSERT_GT(number, 0);

    // The answer is queued before close(), because the question is asked and answered inside that
    // call.
    m_dialogs.answer(mrNo);
    EXPECT_FALSE(m_form->close());
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Do you want to close Korvex?"});
    EXPECT_TRUE(m_form->isVisible());
    EXPECT_EQ(ConnectionActive(), "T");
    EXPECT_EQ(m_terminated, 0);

    // Yes runs the whole exit: the number goes inactive, the explorer is gone and the program ends
    // once. After No, none of these may have happened.
    m_dialogs.answer(mrYes);
    EXPECT_TRUE(m_form->close());
    EXPECT_EQ(Current().ConnectNo, number);
    EXPECT_EQ(ConnectionActive(), "F");
    EXPECT_EQ(m_terminated, 1);
    EXPECT_EQ(m_form->Explorer(), nullptr);
}

TEST_F(MainFormTest, CtrlF11ShowsAndHidesTheTraceWindow)
{
    SignIn();
    m_form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
    // The trace window exists from the start even without TraceAppLoad; it is merely hidden.
    TfrmDebug *trace = m_form->TraceWindow();
    ASSERT_NE(trace, nullptr);
    EXPECT_FALSE(trace->isVisible());
    QTest::keyClick(m_form.get(), Qt::Key_F11, Qt::ControlModifier);
    KORVEX_TRY_VERIFY(trace->isVisible());
    EXPECT_TRUE(TTraceProtocol::Instance().Visible());
    // Once shown, the trace window may be the active one. The key goes to whichever window is
    // active, as a user's key press would, so the shortcut has to work from there too; the bar is
    // the fallback if none is active.
    QTest::keyClick(QApplication::activeWindow() ? QApplication::activeWindow() : m_form.get(), Qt::Key_F11,
                    Qt::ControlModifier);
    KORVEX_TRY_VERIFY(!trace->isVisible());
    EXPECT_FALSE(TTraceProtocol::Instance().Visible());
}

TEST_F(MainFormTest, ChangePasswordAndAboutFromTheToolRow)
{
    SignIn();
    QTest::mouseClick(child<QToolButton>(m_form.get(), "sbtnChangePassword"), Qt::LeftButton);
    auto *dialog = m_form->findChild<TfrmChangePassword *>();
    ASSERT_NE(dialog, nullptr);
    KORVEX_TRY_VERIFY(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "Change Password - (korvex)");
    // Turns null when the dialog is deleted. It tells a dialog that was only hidden from one that
    // is gone, and it is tested before the raw pointer is used in the loop.
    QPointer<TfrmChangePassword> guard(dialog);

    struct Step
    {
        const char *oldPwd, *newPwd, *confirm, *message;
    };
    // Each row breaks one rule and keeps the others: a wrong old password, a confirmation that
    // differs only in case, nine characters where eight is the limit, and a hyphen. The single
    // expected message thus names the rule that refused it.
    const Step refused[] = {
        {"wrong", "New1", "New1", "Invalid old password."},
        {"secret1", "New1", "new1", "Confirm password does not match."},
        {"secret1", "abcdefghi", "abcdefghi", "No of chararcters cannot exceed 8"},
        {"secret1", "ab-cd", "ab-cd", "Special chars not allowed in password"},
    };
    for (const Step &s : refused) {
        m_dialogs.clear();
        child<QLineEdit>(dialog, "edtOldPwd")->setText(s.oldPwd);
        child<QLineEdit>(dialog, "edtNewPwd")->setText(s.newPwd);
        child<QLineEdit>(dialog, "edtConfirmPwd")->setText(s.confirm);
        QTest::mouseClick(child<QPushButton>(dialog, "bbtnOk"), Qt::LeftButton);
        EXPECT_EQ(m_dialogs.texts(), QStringList{QString::fromLatin1(s.message)});
        EXPECT_TRUE(guard && dialog->isVisible()) << s.message;
    }
    m_dialogs.clear();
    // The old password passes in capitals as it did in small letters, whereas the new one and its
    // confirmation are compared with case.
    child<QLineEdit>(dialog, "edtOldPwd")->setText("SECRET1");
    child<QLineEdit>(dialog, "edtNewPwd")->setText("abcd1234");
    child<QLineEdit>(dialog, "edtConfirmPwd")->setText("abcd1234");
    QTest::mouseClick(child<QPushButton>(dialog, "bbtnOk"), Qt::LeftButton);
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Password changed."});
    // The dialog goes away through the event loop after the success message, so its end is waited
    // for.
    KORVEX_TRY_VERIFY(guard.isNull());
    TUserIdentity user;
    // Asks the user table itself instead of the dialog: the new password is valid in any case, and
    // the old one no longer is.
    EXPECT_TRUE(ValidateUser(user, m_pdm->DatabaseName, "korvex", "ABCD1234"));
    EXPECT_FALSE(ValidateUser(user, m_pdm->DatabaseName, "korvex", Password));

    QTest::mouseClick(child<QToolButton>(m_form.get(), "sbtnAbout"), Qt::LeftButton);
    auto *about = m_form->findChild<TfrmAbout *>();
    ASSERT_NE(about, nullptr);
    KORVEX_TRY_VERIFY(about->isVisible());
    EXPECT_EQ(child<QLabel>(about, "lblProdVer")->text(), "Version 5.8");
    EXPECT_EQ(child<QLabel>(about, "lblpoweredby")->text(), "Powered by Korvex version 5.8");
    EXPECT_FALSE(child<QLabel>(about, "imgLogo")->pixmap().isNull()) << "the branding logo";
    QTest::mouseClick(child<QLabel>(about, "Label8"), Qt::LeftButton);
    ASSERT_EQ(m_launcher.requests().size(), 1);
    EXPECT_EQ(m_launcher.requests().first().target, TfrmAbout::WebAddress());
    EXPECT_FALSE(m_launcher.requests().first().program);
}

TEST_F(MainFormTest, WorkAreaChangeReplacesTheWindows)
{
    SignIn();
    // The windows are first pulled out of place, so the handler must really move them back. The
    // signal carries the unchanged work area, which shows that the docking is repeated even when
    // the size is the same.
    m_form->move(50, 300);
    m_form->Explorer()->move(200, 10);
    m_form->Backdrop()->move(300, 20);
    QScreen *screen = m_form->screen();
    emit screen->availableGeometryChanged(screen->availableGeometry());
    const QRect area = screen->availableGeometry();
    EXPECT_EQ(m_form->geometry(), QRect(area.left(), area.top(), area.width(), 73));
    EXPECT_EQ(m_form->Explorer()->pos(), QPoint(area.left(), area.top() + 72));
    EXPECT_EQ(m_form->Backdrop()->pos(), QPoint(area.left(), area.top() + 72));
}

TEST_F(MainFormTest, LoginKeysResetAndBrowse)
{
    TFPassWord *login = Start();
    ASSERT_NE(login, nullptr);
    login->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(login));
    auto *user = child<QLineEdit>(login, "EditUserName");
    auto *password = child<QLineEdit>(login, "EditUserPassword");
    KORVEX_TRY_VERIFY(user->hasFocus());   // a project name is there, so the user name has the focus

    // Enter walks from the user name to the password box and on to Login; Enter there signs in.
    QTest::keyClicks(user, "someone");
    // Enter in the user name only moves the focus. Reset is then tried with both boxes filled, so
    // that each has something to lose.
    QTest::keyClick(user, Qt::Key_Return);
    KORVEX_TRY_VERIFY(password->hasFocus());
    QTest::keyClicks(password, "x");
    QTest::mouseClick(child<QToolButton>(login, "imgReset"), Qt::LeftButton);
    EXPECT_TRUE(user->text().isEmpty());
    EXPECT_TRUE(password->text().isEmpty());

    // The browse button takes a company file by its full path.
    m_dialogs.answerFile(m_demo.CompanyFile);
    QTest::mouseClick(child<QPushButton>(login, "btnbrowse"), Qt::LeftButton);
    ASSERT_EQ(m_dialogs.shown().size(), 1);
    EXPECT_EQ(m_dialogs.shown().first().text, "Select MDB Name");
    EXPECT_EQ(m_dialogs.shown().first().filter, "Access Database|*.mdb");
    // The box receives the path without its extension: DEMO.mdb in the data folder becomes that
    // folder followed by DEMO. Separators are normalised first, since the box may show the
    // platform's own.
    EXPECT_EQ(QDir::fromNativeSeparators(child<QLineEdit>(login, "editProject")->text()), m_inst.DataPath() + "DEMO");

    user->setFocus();
    QTest::keyClicks(user, "korvex");
    QTest::keyClick(user, Qt::Key_Return);
    KORVEX_TRY_VERIFY(password->hasFocus());
    QTest::keyClicks(password, Password);
    // Enter in the password box moves on to the Login button and does not sign in yet; it takes
    // the second Enter, on the button, to do that.
    QTest::keyClick(password, Qt::Key_Return);
    auto *ok = child<QPushButton>(login, "PassWordOkBtn");
    KORVEX_TRY_VERIFY(ok->hasFocus());
    // Read before signing in, as the login form need not survive it. LastLogin must later hold
    // this same text, here a full path and not a bare company name.
    const QString project = child<QLineEdit>(login, "editProject")->text();
    QTest::keyClick(ok, Qt::Key_Return);
    KORVEX_TRY_VERIFY_WITH_TIMEOUT(m_form->Explorer() && m_form->Explorer()->isVisible(), 5000);
    EXPECT_EQ(ReadIniValue(m_inst.BinPath(), "LastLogin"), project);
}

// The pictures are saved beside the test program for a person to look at. The test itself checks
// only their size and that they are not blank.
TEST_F(MainFormTest, SignedInWindowsRenderedToPictures)
{
    SignIn();
    QTreeWidget *tree = Tree();
    tree->expandAll();
    QCoreApplication::processEvents();   // pending layouts, as a user's screen has them
    const QString folder = QCoreApplication::applicationDirPath() + "/";
    const QImage bar = m_form->grab().toImage();
    const QImage explorer = m_form->Explorer()->grab().toImage();
    ASSERT_TRUE(bar.save(folder + "main-bar.png"));
    ASSERT_TRUE(explorer.save(folder + "menu-explorer.png"));
    // A grabbed picture is measured in device pixels while the layout is in logical ones: at a
    // ratio of 2 the bar's 73 rows become 146.
    EXPECT_EQ(bar.height(), 73 * bar.devicePixelRatio());
    EXPECT_EQ(bar.width(), m_form->screen()->availableGeometry().width() * bar.devicePixelRatio());
    EXPECT_TRUE(manyColours(bar)) << "the bar shows its controls";
    EXPECT_EQ(explorer.width(), qRound(m_form->screen()->availableGeometry().width() / 3.0) * explorer.devicePixelRatio());
    EXPECT_TRUE(manyColours(explorer)) << "the tree shows its nodes";
}

namespace {

// Drives the modal windows of a test: each step waits until the active modal window has its name and then acts on
// it from the event loop, so a modal loop the step opens keeps the script running. A modal window that no step
// expects within five seconds fails the test and is rejected: nothing waits on it.
class ModalScript
{
public:
    using Action = std::function<void(QWidget *window)>;

    // Polling starts at once and ends with the object, since the timer is a member. A script must
    // therefore stay in scope until the call that opens the dialogs has returned.
    ModalScript()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start(10);
        m_idle.start();
    }
    // Steps run strictly in the order they were added and have to be queued before the dialog is
    // opened, because that call blocks. The same name twice means two turns, either on one window
    // that stays open or on two openings.
    void Then(const char *window, Action action) { m_steps.push_back({QString::fromLatin1(window), std::move(action)}); }
    // True once the last step has been taken up. It is asked after the blocking call has returned,
    // when the actions have had their turn.
    bool Done() const { return m_steps.empty(); }

    QStringList Seen;   // the modal windows met, in order

private:
    void poll()
    {
        // Only the active modal window counts, which with nested dialogs is the topmost. With none
        // open there is nothing to do, and the idle time runs on.
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        // A window is noted when it differs from the one seen last, not at every tick. Returning
        // from a login to the selection below it is noted again. m_last turns null when its window
        // is destroyed, so a new dialog at the same address is not mistaken for the old one.
        if (m_last != modal)
            Seen << modal->objectName();
        m_last = modal;
        if (!m_steps.empty() && m_steps.front().window == modal->objectName()) {
            Action action = std::move(m_steps.front().action);
            // The step leaves the queue before its action runs. The action may open another modal
            // window, and polling inside it must already look for the next step.
            m_steps.pop_front();
            m_idle.restart();
            // Started from the event loop and not from here, so this timer call ends first and
            // further ticks can come while the action sits in a modal loop. With the window as
            // context, the action is dropped if the window is destroyed before its turn.
            QTimer::singleShot(0, modal, [modal, action] { action(modal); });
            return;
        }
        // The time counts from the last step taken, not from the opening of this window. Only the
        // front step is compared, so a window meant for a later step also ends up here when an
        // earlier one did not come.
        if (m_idle.elapsed() > 5000) {
            ADD_FAILURE() << "no step for the modal window " << modal->objectName().toStdString();
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
            // Gives the window below, if there is one, its own five seconds before it is rejected
            // in turn.
            m_idle.restart();
        }
    }

    struct Step
    {
        QString window;
        Action action;
    };
    std::deque<Step> m_steps;
    QTimer m_timer;
    QElapsedTimer m_idle;
    QPointer<QWidget> m_last;
};

// OK on the company of the deletion dialog's list.
void PickForDeletion(QWidget *dialog, const char *id)
{
    auto *list = child<QListWidget>(dialog, "lstList");
    const auto found = list->findItems(QString::fromLatin1(id), Qt::MatchExactly);
    // A failed assertion leaves only this helper and nothing is clicked. The dialog then stays
    // open until ModalScript rejects it, so the test fails but does not hang.
    ASSERT_EQ(found.size(), 1);
    list->setCurrentItem(found.first());
    QTest::mouseClick(child<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
}

// Brings two spellings of a path, with other separators or through links, to one form for
// comparison. A file that does not exist gives an empty string, so at least one side must be known
// to exist.
QString canonical(const QString &file)
{
    return QFileInfo(QDir::fromNativeSeparators(file)).canonicalFilePath();
}

} // namespace

// A second company ACME beside DEMO: its own name and year, its own passwords, a user "anna" of position 1, and a
// menu without the report folder whose first folder has another name. The list also names GHOST, which has no file.
class CompanySwitchTest : public MainFormTest
{
protected:
    // Differs from DEMO's password on purpose: a check made against the wrong database then
    // accepts or refuses the wrong one.
    static constexpr const char *AcmePassword = "Acme1";

    // The base comes first because it makes the demo file that is copied here. All changes go into
    // the copy, except the rows for the company list, which the program reads while it is still
    // signed in to DEMO.
    void SetUp() override
    {
        MainFormTest::SetUp();
        m_acme = m_inst.CompanyFile(QStringLiteral("ACME"));
        TDatabase::CopyDatabaseFile(m_demo.CompanyFile, m_acme);
        auto db = m_inst.Connect(QStringLiteral("AcmeSetup"), m_acme);
        db->ExecSQL("UPDATE CONTROL SET companyname = 'Acme Ltd', companyid = 'ACME', finyrst = '2024-01-01', "
                    "finyred = '2024-12-31'");
        // Has no condition, so every user copied from DEMO, korvex among them, gets the ACME
        // password. anna is added afterwards and keeps her own.
        db->ExecSQL("UPDATE KORVEXUSERS SET UserPassword = '" + HashPassword(AcmePassword, 1000) + "'");
        db->ExecSQL("INSERT INTO KORVEXUSERS (KorvexUsersid, UserName, Enabled, UserPassword, NodeLevel, Position) "
                    "VALUES (2, 'anna', 'T', '" + HashPassword("Anna1", 1000) + "', 3, 1)");
        db->ExecSQL("UPDATE KORVEXFUNCTIONS SET UserPermissions = 'T'");
        // Row 4 is the report folder. Hiding it also takes Trial Balance out of the option box,
        // which is how the switch test tells ACME's menu from DEMO's.
        db->ExecSQL("UPDATE KORVEXFUNCTIONS SET Hidden = 'T' WHERE KorvexFunctionsId = 4");
        db->ExecSQL("UPDATE KORVEXFUNCTIONS SET Caption = 'Ledgers' WHERE KorvexFunctionsId = 1");
        db->ExecSQL("INSERT INTO TARNSOURCE.COMPANY (COMPANYID, COMPANYNAME, FINYRST, FINYRED) VALUES "
                    "('ACME', 'Acme Ltd', '2024-01-01', '2024-12-31'), ('GHOST', 'no file', NULL, NULL)");
    }

    // Active connection numbers in a company's CONNECTINFO, read on a connection of the test.
    int ActiveIn(const QString &file)
    {
        // A connection of its own is opened for each count, so any company can be asked without
        // touching the program's connection, even one the program is not signed in to.
        auto db = m_inst.Connect(QStringLiteral("ConnectionProbe"), file);
        TQuery q(nullptr, db->DatabaseName());
        q.SetSQL(QStringLiteral("SELECT COUNT(*) AS n FROM CONNECTINFO WHERE active = 'T'"));
        q.Open();
        return int(q.FieldByName(QStringLiteral("n")).AsInteger());
    }

    // The menu option "Select Company" of the explorer; it returns when the selection dialog has closed.
    void OpenCompanySelection()
    {
        // The double click blocks while the selection is open, so a ModalScript with its steps
        // must be in place before this is called.
        QTreeWidget *tree = Tree();
        tree->expandAll();
        QTreeWidgetItem *item = findItem(tree, QStringLiteral("Select Company"));
        ASSERT_NE(item, nullptr);
        DoubleClickItem(tree, item);
    }

    QStringList TopFolders()
    {
        QStringList captions;
        for (int i = 0; i < Tree()->topLevelItemCount(); ++i)
            captions << Tree()->topLevelItem(i)->text(0);
        return captions;
    }

    QString Caption() { return child<QLabel>(m_form.get(), "lblCompName")->text(); }
    QString ShownUser() { return child<QLabel>(m_form.get(), "stUserName")->text(); }

    QString m_acme;
};

// Signs in to DEMO, switches to ACME as another user, and checks that every trace of the session
// has moved: values, captions, data source file, last login, menu and connection numbers. A second
// visit to the dialog then must change nothing.
TEST_F(CompanySwitchTest, SwitchSignsInThereAndRebuildsTheMenu)
{
    SignIn();
    ASSERT_EQ(TopFolders(), (QStringList{"Masters", "Reports", "Company"}));
    {
        ModalScript script;
        script.Then("TfrmCompany", [](QWidget *w) {
            // Two small letters are enough for the dialog to settle on ACME, as the login's
            // proposed project shows.
            child<QLineEdit>(w, "Ecomp")->setText("ac");
            QTest::mouseClick(child<QPushButton>(w, "bbOk"), Qt::LeftButton);
        });
        script.Then("TFPassWord", [this](QWidget *w) {
            EXPECT_EQ(child<QLineEdit>(w, "editProject")->text(), "ACME") << "the chosen company is proposed";
            // The table holds "anna" with the password "Anna1". The sign-in ignores case in both,
            // and the session keeps the name as typed, so CurUserName is "Anna" and the label
            // "ANNA".
            TypeLogin(static_cast<TFPassWord *>(w), "ACME", "Anna", "anna1");
        });
        OpenCompanySelection();
        EXPECT_TRUE(script.Done());
    }
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join('|').toStdString();
    EXPECT_EQ(m_pdm->ProjectName, "ACME");
    EXPECT_EQ(Current().CompanyName, "Acme Ltd");
    EXPECT_EQ(Current().CurUserName, "Anna");
    EXPECT_EQ(Caption(), "Acme Ltd (01/01/2024-31/12/2024)");
    EXPECT_EQ(ShownUser(), "ANNA  ");
    EXPECT_EQ(canonical(ReadDataSourceFile()), canonical(m_acme));
    EXPECT_EQ(ReadIniValue(m_inst.BinPath(), "LastLogin"), "ACME");

    // The menu of ACME for anna, in the explorer and the option box.
    EXPECT_EQ(TopFolders(), (QStringList{"Ledgers", "Company"}));
    auto *options = child<QComboBox>(m_form.get(), "cboOption");
    QStringList items;
    for (int i = 0; i < options->count(); ++i)
        items << options->itemText(i);
    EXPECT_EQ(items, (QStringList{"Create Company - E", "Customers - E", "Delete Company - E", "Edit Company - E",
                                  "Items - E", "Select Company - E"}));
    EXPECT_TRUE(m_form->Explorer()->isVisible());
    EXPECT_EQ(m_form->Explorer()->width(), Shell().ExplorerWidth);

    // The number in DEMO was given back; ACME holds the one of this run.
    EXPECT_EQ(ActiveIn(m_demo.CompanyFile), 0);
    EXPECT_EQ(ActiveIn(m_acme), 1);
    EXPECT_EQ(ConnectionActive(), "T");
    EXPECT_GT(Current().ConnectNo, 0);

    // Choosing the company signed in to closes the dialog with no login and keeps the explorer and the session.
    const CurrentValues session = Current();
    TfmBackGround *explorer = m_form->Explorer();
    {
        ModalScript script;
        script.Then("TfrmCompany", [](QWidget *w) {
            child<QLineEdit>(w, "Ecomp")->setText("ACME");
            QTest::mouseClick(child<QPushButton>(w, "bbOk"), Qt::LeftButton);
        });
        OpenCompanySelection();
        EXPECT_TRUE(script.Done());
        // Done() alone would not notice an extra window. The list of windows met proves that no
        // login form came up in between.
        EXPECT_EQ(script.Seen, QStringList{"TfrmCompany"});
    }
    EXPECT_EQ(m_form->Explorer(), explorer);
    EXPECT_TRUE(Current() == session);
    EXPECT_EQ(ActiveIn(m_acme), 1);

    // The number taken over from the switch is the one the program gives back, and it draws identifiers.
    EXPECT_NO_THROW(SaveConnectionCounter());
    ReleaseConnection();
    EXPECT_EQ(ActiveIn(m_acme), 0);
}

// Every way a switch can fail must leave the running session whole, because the user goes on
// working in DEMO. That is checked at each stage: with the refused login still open, back in the
// selection, and after both are cancelled.
TEST_F(CompanySwitchTest, FailedOrCancelledSwitchLeavesTheProgramOnItsCompany)
{
    SignIn();
    struct Case
    {
        const char *why;
        const char *company;
        const char *password;
        const char *message;    // nullptr: the database's own message
        const char *breakSql;   // run on a copy of ACME listed under the company's name
    };
    // The rows fail ever later in the sign-in: at the password, at the missing file, then with a
    // valid user at the company data, the site number and the claim of a connection number. The
    // later the failure, the more there is to undo.
    const Case cases[] = {
        {"DEMO's password is wrong in ACME", "ACME", Password, "Invalid Username or Password", nullptr},
        {"a listed company without a file", "GHOST", Password, "Failed During Creation Of New Alias", nullptr},
        // Targets that fail after the user check: the running session is kept whole.
        {"no CONTROL", "NOCONTROL", AcmePassword, nullptr, "DROP TABLE CONTROL"},
        {"a site number that is no number", "BADSITE", AcmePassword, "Invalid site number in CONTROL.",
         "UPDATE CONTROL SET siteno = 'x'"},
        {"no CONNECTINFO", "NOCONNECT", AcmePassword, nullptr, "DROP TABLE CONNECTINFO"},
    };
    // Prepares the broken companies before any switch. Each is a copy of ACME, so korvex gets past
    // the user check with the ACME password, and it is listed so that the selection offers it.
    for (const Case &c : cases) {
        if (!c.breakSql)
            continue;
        const QString file = m_inst.CompanyFile(QString::fromLatin1(c.company));
        TDatabase::CopyDatabaseFile(m_acme, file);
        auto db = m_inst.Connect(QStringLiteral("BreakSetup"), file);
        db->ExecSQL(QString::fromLatin1(c.breakSql));
        db->ExecSQL(QStringLiteral("INSERT INTO TARNSOURCE.COMPANY (COMPANYID, COMPANYNAME) VALUES ('%1', 'broken')")
                        .arg(QString::fromLatin1(c.company)));
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        m_dialogs.clear();
        const CurrentValues session = Current();
        // The user's fields live in the data module and not in CurrentValues, so they are captured
        // and compared separately.
        const TUserIdentity user{m_pdm->UserId, m_pdm->Position, m_pdm->UserName, m_pdm->UserCategory,
                                 m_pdm->CategoryId, m_pdm->UserDepartment, m_pdm->DepartmentId};
        const QString dataSource = ReadDataSourceFile();
        const QString caption = Caption();
        TfmBackGround *explorer = m_form->Explorer();
        // Compares against the copies taken at the start of the round, by reference, so it can be
        // called again from inside the modal steps.
        auto sessionKept = [&] {
            EXPECT_TRUE(Current() == session);
            EXPECT_EQ(m_pdm->ProjectName, "DEMO");
            EXPECT_TRUE(m_pdm->KorvexDB.Connected());
            EXPECT_TRUE(m_pdm->NumberClaimed);
            EXPECT_TRUE((TUserIdentity{m_pdm->UserId, m_pdm->Position, m_pdm->UserName, m_pdm->UserCategory,
                                       m_pdm->CategoryId, m_pdm->UserDepartment, m_pdm->DepartmentId} == user));
            EXPECT_EQ(ConnectionActive(), "T");
            // The old connection still reads and writes, and draws identifiers under its number.
            EXPECT_EQ(m_pdm->KorvexDB.ExecSQL("UPDATE CONTROL SET companyname = companyname"), 1);
            EXPECT_NO_THROW(SaveConnectionCounter());
            EXPECT_EQ(ReadDataSourceFile(), dataSource);
            EXPECT_EQ(ActiveIn(m_acme), 0);
        };

        ModalScript script;
        script.Then("TfrmCompany", [&](QWidget *w) {
            child<QLineEdit>(w, "Ecomp")->setText(c.company);
            QTest::mouseClick(child<QPushButton>(w, "bbOk"), Qt::LeftButton);
        });
        script.Then("TFPassWord", [&](QWidget *w) { TypeLogin(static_cast<TFPassWord *>(w), c.company, "korvex", c.password); });
        // Meets the same login form as the step before. The refused try has left it open, so the
        // next poll finds it again and the outcome can be checked there.
        script.Then("TFPassWord", [&](QWidget *w) {
            if (c.message)
                EXPECT_EQ(m_dialogs.texts(), QStringList{c.message});
            else
                EXPECT_EQ(m_dialogs.texts().size(), 1) << m_dialogs.texts().join('|').toStdString();
            EXPECT_TRUE(w->isVisible()) << "the login stays open for another try";
            sessionKept();
            QTest::mouseClick(child<QPushButton>(w, "PassWordCancelBtn"), Qt::LeftButton);
        });
        script.Then("TfrmCompany", [&](QWidget *w) {
            EXPECT_TRUE(w->isVisible()) << "a cancelled login leaves the selection open";
            sessionKept();
            QTest::mouseClick(child<QPushButton>(w, "bbCancel"), Qt::LeftButton);
        });
        OpenCompanySelection();
        EXPECT_TRUE(script.Done());
        sessionKept();
        // Compares addresses: the explorer must be the same object, not a rebuilt one with the
        // same menu.
        EXPECT_EQ(m_form->Explorer(), explorer);
        EXPECT_EQ(TopFolders(), (QStringList{"Masters", "Reports", "Company"}));
        EXPECT_EQ(Caption(), caption);
        EXPECT_EQ(ShownUser(), "KORVEX  ");
    }
}

// The deletion asks for a sign-in to the company that is to go, while the program stays connected
// to DEMO. This sign-in must only check the password and may not take over the session, the last
// login or the data source file.
TEST_F(CompanySwitchTest, DeletionChecksTheSignInToTheTargetOnly)
{
    SignIn();
    struct Case
    {
        const char *why;
        const char *password;
        QStringList texts;
        bool fileLeft;
    };
    // The refusal comes first because the second round removes the file that both need. The
    // password DEMO accepts must fail here, which shows that the target's own user table is asked.
    const Case cases[] = {
        {"a wrong password refuses the delete", Password, {"Invalid Username or Password"}, true},
        {"signed in to ACME", AcmePassword, {"Do you want to delete the Company ACME?", "Successfully deleted."}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        m_dialogs.clear();
        // Only the round that reaches the question gets an answer queued. In the other the
        // question must not come up at all.
        if (!c.fileLeft)
            m_dialogs.answer(mrYes);
        const CurrentValues session = Current();
        const QString lastLogin = ReadIniValue(m_inst.BinPath(), "LastLogin");

        ModalScript script;
        script.Then("TfrmDeleteCompany", [](QWidget *w) { PickForDeletion(w, "ACME"); });
        script.Then("TFPassWord", [&](QWidget *w) {
            auto *project = child<QLineEdit>(w, "editProject");
            EXPECT_EQ(project->text(), "ACME") << "the company to delete, not the last login";
            // The project is fixed and cannot be browsed for, so the user cannot sign in to one
            // company and delete another. TypeLogin still sets the box from code, with the same
            // name.
            EXPECT_TRUE(project->isReadOnly());
            EXPECT_FALSE(child<QPushButton>(w, "btnbrowse")->isVisible());
            TypeLogin(static_cast<TFPassWord *>(w), "ACME", "korvex", c.password);
        });
        // After the refusal both windows have to be left in turn, first the login and then the
        // deletion dialog, or DispatchOption would not return.
        if (c.fileLeft) {
            script.Then("TFPassWord", [&](QWidget *w) {
                EXPECT_EQ(m_dialogs.texts(), c.texts);
                QTest::mouseClick(child<QPushButton>(w, "PassWordCancelBtn"), Qt::LeftButton);
            });
            script.Then("TfrmDeleteCompany", [](QWidget *w) {
                EXPECT_TRUE(w->isVisible()) << "a cancelled login leaves the dialog open";
                w->close();
            });
        }
        // Calls the dispatcher directly with a menu path and blocks until the dialog has closed,
        // so all steps are queued before it.
        DispatchOption("Admin\\Delete Company", "");
        EXPECT_TRUE(script.Done());
        EXPECT_EQ(m_dialogs.texts(), c.texts);
        EXPECT_EQ(QFileInfo::exists(m_acme), c.fileLeft);

        // The runtime's connection, number, values and last login are as they were.
        EXPECT_TRUE(Current() == session);
        EXPECT_EQ(m_pdm->ProjectName, "DEMO");
        EXPECT_EQ(ConnectionActive(), "T");
        EXPECT_EQ(ReadIniValue(m_inst.BinPath(), "LastLogin"), lastLogin);
        EXPECT_EQ(canonical(ReadDataSourceFile()), canonical(m_demo.CompanyFile));
    }
}

TEST_F(MainFormTest, AnOptionsErrorIsShownAndTheExplorerGoesOn)
{
    QStringList opened;
    RegisterOptionHandler("OpenEntryDocument", [&](const QString &name) {
        // The error rises out of the handler in the middle of a double click. It has to be caught
        // on the way and shown with its own text, or it would pass through the event handling and
        // end the program.
        if (name == "items")
            throw EDatabaseError("no such table: ITEMS");
        opened << name;
    });
    SignIn();
    QTreeWidget *tree = Tree();
    tree->expandAll();
    DoubleClickItem(tree, findItem(tree, "Items"));
    EXPECT_EQ(m_dialogs.texts(), QStringList{"no such table: ITEMS"});
    // The same explorer answers the next option.
    DoubleClickItem(tree, findItem(tree, "Customers"));
    EXPECT_EQ(opened, QStringList{"customers"});
    EXPECT_TRUE(m_form->Explorer()->isVisible());
    EXPECT_EQ(m_terminated, 0);
}

// The tool bar sits in a part inside the window and not directly in the window, so going back to
// the window itself would also be wrong.
TEST_F(MainFormTest, ToolBarGoesHomeHoweverOftenItWasShown)
{
    SignIn();
    auto *host = child<QWidget>(m_form.get(), "pnlTb");
    QWidget first, second;
    auto *firstPart = new QWidget(&first);
    auto *firstTools = new QWidget(firstPart);
    auto *secondTools = new QWidget(&second);
    m_form->RegisterOpenWindow(&first, "entry", "customers", firstTools);
    // The window comes to the front again and again: its tool bar stays on the main bar.
    for (int i = 0; i < 5; ++i)
        m_form->ShowToolPanel(&first, firstTools);
    EXPECT_EQ(firstTools->parentWidget(), host);
    m_form->RegisterOpenWindow(&second, "entry", "items", secondTools);
    EXPECT_EQ(firstTools->parentWidget(), firstPart) << "home is the part it came from";
    // Bringing the first window forward again sends the second one's tool bar home, so the main
    // bar holds one at a time.
    m_form->ShowToolPanel(&first, firstTools);
    EXPECT_EQ(secondTools->parentWidget(), &second);
    EXPECT_EQ(firstTools->parentWidget(), host);
    m_form->CloseOpenWindow(&first);
    EXPECT_EQ(firstTools->parentWidget(), firstPart);
    m_form->CloseOpenWindow(&second);
    EXPECT_EQ(secondTools->parentWidget(), &second);
}

TEST_F(MainFormTest, DestroyedWindowNeitherBlocksItsOptionNorStaysInTheSwitchBox)
{
    QStringList opened;
    RegisterOptionHandler("OpenEntryDocument", [&](const QString &name) { opened << name; });
    SignIn();
    auto *box = child<QComboBox>(m_form.get(), "cboSwitch");
    QWidget kept;
    // On the heap, so that it can be destroyed in the middle of the test; the other window lives
    // to the end.
    auto *lost = new QWidget;
    m_form->RegisterOpenWindow(lost, "entry", "customers", nullptr);
    m_form->RegisterOpenWindow(&kept, "entry", "items", nullptr);
    EXPECT_FALSE(child<QWidget>(m_form.get(), "pnlSwitch")->isHidden());
    // Nothing calls CloseOpenWindow here. The list has to learn of the deletion by itself, drop
    // the entry, and hide the panel as one window is left.
    delete lost;   // gone without unregistering
    EXPECT_EQ(OpenWindows::Instance().Captions(), QStringList{"items"});
    ASSERT_EQ(box->count(), 1);
    EXPECT_EQ(box->itemText(0), "items");
    EXPECT_TRUE(child<QWidget>(m_form.get(), "pnlSwitch")->isHidden());

    QTreeWidget *tree = Tree();
    tree->expandAll();
    DoubleClickItem(tree, findItem(tree, "Customers"));
    DoubleClickItem(tree, findItem(tree, "Items"));
    // Customers opens because its window is gone, while Items is still refused. Both halves are
    // needed: an emptied list would pass the first alone.
    EXPECT_EQ(opened, QStringList{"customers"});
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Option already loaded"}) << "the living window still counts";
    m_form->CloseOpenWindow(&kept);
}

TEST_F(MainFormTest, DialogsOpenCentredOnTheScreenBelowTheDockedBar)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // One pixel of difference is allowed, because the centre of a rectangle is rounded to whole
    // pixels. The last check uses the top edge with its frame, so the title bar must not slide
    // under the main bar either.
    auto centred = [&](QWidget *w) {
        const QRect g = w->frameGeometry();
        EXPECT_LE(qAbs(g.center().x() - area.center().x()), 1) << w->objectName().toStdString();
        EXPECT_LE(qAbs(g.center().y() - area.center().y()), 1) << w->objectName().toStdString();
        EXPECT_GT(g.top(), area.top() + MainBarHeight) << w->objectName().toStdString();
    };
    TFPassWord *login = Start();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(m_form->geometry(), QRect(area.left(), area.top(), area.width(), MainBarHeight + MainBarGap))
        << "docked before the login shows";
    centred(login);
    TypeLogin(login, "DEMO", "korvex", Password);
    KORVEX_TRY_VERIFY_WITH_TIMEOUT(m_form->Explorer() && m_form->Explorer()->isVisible(), 5000);

    QTest::mouseClick(child<QToolButton>(m_form.get(), "sbtnAbout"), Qt::LeftButton);
    auto *about = m_form->findChild<TfrmAbout *>();
    ASSERT_NE(about, nullptr);
    KORVEX_TRY_VERIFY(about->isVisible());
    centred(about);
    about->close();

    m_form->TraceWindow()->show();
    // Checked straight after show() without waiting, so the position has to be set by then and not
    // by a later event.
    centred(m_form->TraceWindow());

    QTest::mouseClick(child<QToolButton>(m_form.get(), "sbtnChangePassword"), Qt::LeftButton);
    auto *password = m_form->findChild<TfrmChangePassword *>();
    ASSERT_NE(password, nullptr);
    KORVEX_TRY_VERIFY(password->isVisible());
    centred(password);
    EXPECT_GE(password->width(), password->fontMetrics().horizontalAdvance(password->windowTitle()))
        << "the caption has room";
    password->close();
}

// The explorer and the backdrop are windows of their own, so they must follow the bar when it is
// minimised and come back with it, without being rebuilt.
TEST_F(MainFormTest, MinimiseAndRestoreTheProgramAsOne)
{
    SignIn();
    TfmBackGround *explorer = m_form->Explorer();
    TfmIconbackground *backdrop = m_form->Backdrop();
    ASSERT_TRUE(explorer && backdrop);
    EXPECT_EQ(explorer->windowTitle(), "Menu Explorer");
    ASSERT_TRUE(backdrop->isVisible());
    QTreeWidget *tree = Tree();
    tree->collapseAll();
    // One folder open and the others closed is a state that neither a fresh tree nor a fully
    // expanded one would show, so it reveals whether the tree was filled again.
    tree->expandItem(findItem(tree, "Reports"));
    QTest::mouseClick(child<QToolButton>(m_form.get(), "imgMin"), Qt::LeftButton);
    KORVEX_TRY_VERIFY(m_form->isMinimized());
    EXPECT_FALSE(explorer->isVisible());
    EXPECT_FALSE(backdrop->isVisible());
    m_form->showNormal();
    KORVEX_TRY_VERIFY(explorer->isVisible());
    EXPECT_TRUE(backdrop->isVisible());
    EXPECT_FALSE(m_form->isMinimized());
    EXPECT_TRUE(findItem(Tree(), "Reports")->isExpanded()) << "the tree is as the user left it";
    EXPECT_FALSE(findItem(Tree(), "Masters")->isExpanded());
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join('|').toStdString();
}

TEST_F(MainFormTest, TheDemosEditCompanySaves)
{
    SignIn();
    {
        ModalScript script;
        // Queued before the double click, which returns only when the dialog has closed.
        script.Then("TfrmImplementation", [](QWidget *w) {
            child<QLineEdit>(w, "edtCompanyName")->setText("Demo Renamed");
            QTest::mouseClick(child<QPushButton>(w, "btnOk"), Qt::LeftButton);
        });
        QTreeWidget *tree = Tree();
        tree->expandAll();
        DoubleClickItem(tree, findItem(tree, "Edit Company"));
        EXPECT_TRUE(script.Done());
    }
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Company Updated."});
    EXPECT_EQ(Current().CompanyName, "Demo Renamed") << "the session values are read again";
    // Only the beginning is compared; the financial year follows in brackets.
    EXPECT_TRUE(child<QLabel>(m_form.get(), "lblCompName")->text().startsWith("Demo Renamed ("));
}

// Runs the life of a company in one go: create, sign in, go back, delete. The demo installation
// has to supply all that is needed, as no table is prepared by hand.
TEST_F(MainFormTest, TheDemoMakesSwitchesToAndDeletesASecondCompany)
{
    SignIn();
    QTreeWidget *tree = Tree();
    tree->expandAll();
    // Each call has a script of its own that ends with it, so steps left over from one switch
    // cannot act on the windows of the next.
    auto chooseCompany = [&](const char *id) {
        ModalScript script;
        script.Then("TfrmCompany", [id](QWidget *w) {
            child<QLineEdit>(w, "Ecomp")->setText(id);
            QTest::mouseClick(child<QPushButton>(w, "bbOk"), Qt::LeftButton);
        });
        // The same user and password serve both companies, so a newly created company has to
        // accept the demo's login.
        script.Then("TFPassWord", [this, id](QWidget *w) { TypeLogin(static_cast<TFPassWord *>(w), id, "korvex", Password); });
        DispatchOption("Company\\Select Company", "company");
        EXPECT_TRUE(script.Done());
    };

    {
        ModalScript script;
        script.Then("TfrmImplementation", [](QWidget *w) {
            child<QLineEdit>(w, "edtCompanyID")->setText("SECOND");
            child<QLineEdit>(w, "edtCompanyName")->setText("Second Company");
            QTest::mouseClick(child<QPushButton>(w, "btnOk"), Qt::LeftButton);
        });
        // The last use of the tree taken at the first sign-in. The options after it go through
        // DispatchOption and do not depend on which explorer is shown after a switch.
        DoubleClickItem(tree, findItem(tree, "Create Company"));
        EXPECT_TRUE(script.Done());
    }
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Company created."});
    ASSERT_TRUE(QFileInfo::exists(m_inst.CompanyFile("SECOND")));
    chooseCompany("SECOND");
    EXPECT_EQ(m_pdm->ProjectName, "SECOND");
    EXPECT_EQ(Current().CompanyName, "Second Company");
    // Back to DEMO first, so that the company to be deleted is not the one the program is
    // connected to.
    chooseCompany("DEMO");
    EXPECT_EQ(m_pdm->ProjectName, "DEMO");

    // Removes the message of the creation, so the comparison below sees only the deletion. The
    // answer is queued afterwards for the question that comes up once the login is accepted.
    m_dialogs.clear();
    m_dialogs.answer(mrYes);
    {
        ModalScript script;
        script.Then("TfrmDeleteCompany", [](QWidget *w) { PickForDeletion(w, "SECOND"); });
        script.Then("TFPassWord", [this](QWidget *w) { TypeLogin(static_cast<TFPassWord *>(w), "SECOND", "korvex", Password); });
        DispatchOption("Company\\Delete Company", "company");
        EXPECT_TRUE(script.Done());
    }
    EXPECT_EQ(m_dialogs.texts(), (QStringList{"Do you want to delete the Company SECOND?", "Successfully deleted."}));
    EXPECT_FALSE(QFileInfo::exists(m_inst.CompanyFile("SECOND")));
    // The sign-in to SECOND and its deletion must leave the program's number in DEMO active.
    EXPECT_EQ(ConnectionActive(), "T");
}
