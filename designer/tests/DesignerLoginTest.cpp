// The designer's login form on a real project: its refusals in the order of the Login action, the project's data
// source, the user check over the stored password forms, the keys, and the data module's folders and settings.
#include "BuilderFixture.h"

#include "designer/ui/UDesignerPassWordWindow.h"

#include <QFile>
#include <QFileInfo>
#include <QToolButton>

namespace {

// No sign-in in these tests resolves to this path, so finding it unchanged afterwards shows that
// the data source file was not rewritten.
const QString Sentinel = QStringLiteral("/nowhere/SENTINEL.mdb");

} // namespace

class DesignerLoginTest : public BuilderFixture
{
protected:
    // Uses open(), which returns at once, so the test itself can type into the form. The wait
    // matters because focus checks only work in an active window. The caller owns the form and
    // must delete it.
    Designer::TFPassWord *Show()
    {
        auto *login = new Designer::TFPassWord(*m_dm);
        // The tests read result(), Cancelled and ProjectID after the form has closed, so closing
        // must not destroy it.
        login->setAttribute(Qt::WA_DeleteOnClose, false);
        login->open();
        EXPECT_TRUE(QTest::qWaitForWindowActive(login));
        return login;
    }

    // Reads the column as it is stored, through the data module's own database name, so call it
    // after a successful sign-in.
    QString StoredPassword(int id)
    {
        TQuery q(nullptr, m_dm->DatabaseName);
        q.SetSQL(QStringLiteral("SELECT UserPassword FROM KORVEXUSERS WHERE KorvexUsersid = :id"));
        q.ParamByName(QStringLiteral("id")).SetAsInteger(id);
        q.Open();
        return q.FieldByName(QStringLiteral("UserPassword")).AsString();
    }
};

// Each row fails at one point of the login sequence, and the message, the focused box and the
// remembered project together show how far the login got before it stopped.
TEST_F(DesignerLoginTest, RefusalsKeepTheFormOpenWithTheirMessagesAndFocus)
{
    // Projects with missing design tables, and a company file outside the data folder.
    const QString noQuery = m_inst.CreateCompany(QStringLiteral("NOQ"));
    Exec(noQuery, QStringLiteral("DROP TABLE QUERYMASTER"));
    const QString noDocs = m_inst.CreateCompany(QStringLiteral("NODOC"));
    Exec(noDocs, QStringLiteral("DROP TABLE TRANSDEFMASTER"));
    // This is a copy of a valid project file, so its location is the only reason left for refusing
    // it.
    ASSERT_TRUE(QFile::copy(m_file, m_inst.BinPath() + QStringLiteral("OUTSIDE.mdb")));
    const QString outside = m_inst.BinPath() + QStringLiteral("OUTSIDE");
    // This path leads back to the DEMO file inside the data folder, yet it is refused because of
    // the way it is written. The next test shows that a plain full path into the same folder is
    // accepted.
    const QString dotted = m_inst.DataPath() + QStringLiteral("../DATA/DEMO");

    // A username of one blank counts as empty. NOQ is the only row with two messages.
    // lastLoginWritten is true just for the rows whose project is accepted and whose user is then
    // refused, because the project is remembered before the user check has passed.
    const struct
    {
        QString project, user, password;
        QStringList messages;
        const char *focus;
        bool lastLoginWritten;
        const char *why;
    } cases[] = {
        {"", "korvex", "x", {"Please type your Project ID."}, "edtProjectID", false, "empty ID"},
        {"   ", "korvex", "x", {"Please type your Project ID."}, "edtProjectID", false, "blank ID"},
        {"DEMO", " ", "", {"Please type your Username and Password."}, "edtUserName", false, "both empty"},
        {"DEMO", "", "pw", {"Please type your Username."}, "edtUserName", false, "no user"},
        {"NOPE", "korvex", "x", {"NOPE is not a valid Korvex Project ID."}, "edtProjectID", false, "no such file"},
        {"9Bad", "korvex", "x", {"9Bad is not a valid Korvex Project ID."}, "edtProjectID", false, "no identifier"},
        {outside, "korvex", "x", {outside + " is not a valid Korvex Project ID."}, "edtProjectID", false,
         "path outside the data folder"},
        {dotted, "korvex", "x", {dotted + " is not a valid Korvex Project ID."}, "edtProjectID", false,
         "path through .."},
        {"NODOC", "korvex", "x", {"NODOC is not a valid Korvex Project ID."}, "edtProjectID", false,
         "no TRANSDEFMASTER"},
        {"NOQ", "korvex", "x", {"'NOQ' is not a valid Korvex User.", "NOQ is not a valid Korvex Project ID."},
         "edtProjectID", false, "no QUERYMASTER"},
        {"DEMO", "korvex", "wrong", {"Invalid Username or Password"}, "edtUserName", true, "wrong password"},
        {"DEMO", "nobody", "x", {"Invalid Username or Password"}, "edtUserName", true, "unknown user"},
        {"DEMO", "Ben", "ben1", {"Invalid Username or Password"}, "edtUserName", true, "disabled row"},
        {"DEMO", "Sales", "sales1", {"Invalid Username or Password"}, "edtUserName", true, "category row"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // Both values are put back for every row, since an earlier row may have changed
        // BLASTLOGIN, and a leftover would hide or fake a write by this one.
        WriteDataSourceFile(Sentinel);
        WriteIniValue(m_inst.BinPath(), QStringLiteral("BLASTLOGIN"), QStringLiteral("before"));
        m_dialogs.clear();
        Designer::TFPassWord *login = Show();
        TypeLogin(login, c.project, c.user, c.password);
        EXPECT_EQ(m_dialogs.texts(), c.messages);
        EXPECT_TRUE(login->isVisible());
        // Zero is also the result of a rejected dialog, so only together with the visible form
        // does it show that the login is still open.
        EXPECT_EQ(login->result(), 0);
        EXPECT_EQ(QApplication::focusWidget(), login->findChild<QWidget *>(QString::fromLatin1(c.focus)));
        // A refused sign-in points no program elsewhere and takes no project.
        EXPECT_EQ(ReadDataSourceFile(), Sentinel);
        EXPECT_EQ(Ini("BLASTLOGIN"), c.lastLoginWritten ? c.project : QStringLiteral("before"));
        EXPECT_EQ(m_dm->ProjectID, QString());
        EXPECT_FALSE(m_dm->FormwrightDB.Connected());
        delete login;
    }
}

// The first and third rows sign in as user 1, whose password is already hashed, and the second as
// user 2, whose older plain form has to be replaced by a hash during the sign-in.
TEST_F(DesignerLoginTest, SignInIgnoresCaseConnectsTheResolvedFileAndRehashesOlderForms)
{
    const struct
    {
        QString project, user, password;
        int userId;
        const char *why;
    } cases[] = {
        {"DEMO", "KORVEX", "secret1", 1, "hash, names and password in another case"},
        {"demo", "anna", "ANNA1", 2, "older plain form; its row's Enabled in lower case"},
        {m_inst.DataPath() + "demo", "korvex", "Secret1", 1, "full path without extension, file name in another case"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        m_dialogs.clear();
        WriteDataSourceFile(Sentinel);
        Designer::TFPassWord *login = Show();
        TypeLogin(login, c.project, c.user, c.password);
        EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join('|').toStdString();
        EXPECT_EQ(login->result(), QDialog::Accepted);
        EXPECT_FALSE(login->Cancelled);
        // The project is kept as it was typed, here and in BLASTLOGIN, while the connection and
        // the data source file get the resolved file.
        EXPECT_EQ(login->ProjectID, c.project);
        EXPECT_EQ(m_dm->ProjectID, c.project);
        EXPECT_EQ(m_dm->RootFolder, m_inst.Root());
        EXPECT_TRUE(m_dm->FormwrightDB.Connected());
        // canonicalFilePath() returns an empty string for a file that does not exist, so these
        // comparisons also prove that a project typed as "demo" was resolved to the real file on
        // disk.
        EXPECT_EQ(QFileInfo(m_dm->FormwrightDB.FilePath()).canonicalFilePath(), QFileInfo(m_file).canonicalFilePath());
        EXPECT_EQ(QFileInfo(ReadDataSourceFile()).canonicalFilePath(), QFileInfo(m_file).canonicalFilePath());
        EXPECT_EQ(Ini("BLASTLOGIN"), c.project);
        // For user 2 this shows that the plain password was rewritten; for user 1 it shows that
        // the hash was not turned into something else.
        EXPECT_TRUE(IsPasswordHash(StoredPassword(c.userId)));
        delete login;
    }
}

TEST_F(DesignerLoginTest, EnterMovesOnCancelSetsCancelledAndResetEmptiesTheBoxes)
{
    // Must be written before the form is shown, because the form fills the project box from it.
    WriteIniValue(m_inst.BinPath(), QStringLiteral("BLASTLOGIN"), QStringLiteral("DEMO"));
    Designer::TFPassWord *login = Show();
    auto *project = child<QLineEdit>(login, "edtProjectID");
    auto *user = child<QLineEdit>(login, "edtUserName");
    auto *password = child<QLineEdit>(login, "edtPassword");
    auto *ok = child<QPushButton>(login, "PassWordOkBtn");
    EXPECT_EQ(project->text(), "DEMO");
    EXPECT_TRUE(project->hasFocus());
    EXPECT_EQ(login->objectName(), "TFPassWord");
    EXPECT_EQ(login->windowTitle(), "User Login");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);

    QTest::keyClick(project, Qt::Key_Return);
    EXPECT_TRUE(user->hasFocus());
    // The login button becomes the default only once the password box has the focus, so Enter in
    // the earlier boxes cannot trigger it.
    EXPECT_FALSE(ok->isDefault());
    QTest::keyClick(user, Qt::Key_Return);
    EXPECT_TRUE(password->hasFocus());
    EXPECT_TRUE(ok->isDefault());
    // Although the button is now the default, Enter only moves the focus to it; a login attempt
    // would have shown a message, as the username is still empty.
    QTest::keyClick(password, Qt::Key_Return);
    EXPECT_TRUE(ok->hasFocus());
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << "Enter in the password box does not log in";

    // The picture of the focused keyboard button, and the pressed one while the mouse is down.
    auto *image = child<QToolButton>(login, "imgLogin");
    // The keyboard focus is on PassWordOkBtn, but imgLogin shows it. The last letter of the
    // picture name changes with the state: f when focused, p while pressed, n after release.
    EXPECT_EQ(image->property("picture").toString(), "imgLoginf");
    QTest::mousePress(child<QToolButton>(login, "imgReset"), Qt::LeftButton);
    EXPECT_EQ(child<QToolButton>(login, "imgReset")->property("picture").toString(), "imgResetp");
    QTest::mouseRelease(child<QToolButton>(login, "imgReset"), Qt::LeftButton);
    EXPECT_EQ(child<QToolButton>(login, "imgReset")->property("picture").toString(), "imgResetn");
    EXPECT_TRUE(project->text().isEmpty()) << "the Reset picture resets";
    EXPECT_TRUE(project->hasFocus());

    // A half-filled form must close on Cancel without any of the messages about missing input.
    user->setText("korvex");
    QTest::mouseClick(child<QToolButton>(login, "imgCancel"), Qt::LeftButton);
    EXPECT_TRUE(login->Cancelled);
    EXPECT_FALSE(login->isVisible());
    EXPECT_TRUE(m_dialogs.texts().isEmpty());
    delete login;
}

// The two password settings are tried in turn: with neither the answer is empty,
// DefaultDbaPassword is taken as written, and dbapassword is unscrambled first.
TEST_F(DesignerLoginTest, FoldersAndTheAdministratorsPasswordSetting)
{
    EXPECT_EQ(m_dm->ProgramFolder(), m_inst.BinPath());
    EXPECT_EQ(m_dm->GetExeParentFolder(), m_inst.Root());
    EXPECT_EQ(m_dm->FormwrightDB.DatabaseName(), "vedodedav");
    EXPECT_EQ(m_dm->KorvexDB.DatabaseName(), "ExportDB");
    EXPECT_NE(m_dm->findChild<TQuery *>("MapDetails"), nullptr);
    EXPECT_EQ(m_dm->findChild<TQuery *>("qryEDoc")->DatabaseName(), "");

    EXPECT_EQ(m_dm->DbaPassword(), "") << "no password is built in";
    WriteIniValue(m_inst.BinPath(), QStringLiteral("DefaultDbaPassword"), QStringLiteral("zqk"));
    EXPECT_EQ(m_dm->DbaPassword(), "zqk");
    // DefaultDbaPassword is not removed before this, so the answer "Admin9" also shows that
    // dbapassword takes precedence over it.
    WriteIniValue(m_inst.BinPath(), QStringLiteral("dbapassword"), ScramblePassword(QStringLiteral("Admin9")));
    EXPECT_EQ(m_dm->DbaPassword(), "Admin9");
}
