// The login form's checks and the user check against a real company database.
#include "foundation/CurrentValues.h"
#include "foundation/UPassWord.h"
#include "foundation/uChangePassword.h"
#include "foundation/uDebugForm.h"
#include "platform/Exception.h"
#include "platform/ScriptedDialogs.h"
#include "platform/TQuery.h"
#include "testing/TestInstallation.h"
#include "foundation/UPDM.h"
#include "foundation/uKorvexIni.h"

#include <QDir>

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Follows a sign-in from the typed fields to the stored row. CheckLoginInput judges the fields
// without a database, ValidateUser compares name and password with KORVEXUSERS and fills the
// identity and the current values, ChangePassword replaces a stored password, and
// PassWordOkBtnClick joins checks, connection and user check as the Login button does. The
// database tests use a new company with rows for several stored password forms and lower the
// shared iteration count, which TearDown sets back. Older password forms become hashes at a
// successful sign-in, so a test that reads the stored text must do so in the right order.
TEST(LoginInputTest, ChecksBeforeConnectingWithTheirFocus)
{
    struct Case
    {
        const char *why;
        QString project, user, password;
        QString message, focus;
    };
    // The checks run in a fixed order and the first one that fails decides both message and focus,
    // so an empty form complains about the project only. An empty message means that the sign-in
    // may go on. A blank password is let through when there is a name, because a stored password
    // can be empty.
    const Case cases[] = {
        {"no project", "  ", "anna", "pw", "Please type the project name", "editProject"},
        {"no project comes first", "", "", "", "Please type the project name", "editProject"},
        {"neither name nor password", "demo", " ", "  ", "Please type your Username and Password.", "EditUserName"},
        {"no name", "demo", "", "pw", "Please type your Username.", "EditUserName"},
        {"a password of blanks with a name goes on", "demo", "anna", "  ", "", ""},
        {"an empty password with a name goes on", "demo", "anna", "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const TLoginRefusal refusal = CheckLoginInput(c.project, c.user, c.password);
        EXPECT_EQ(refusal.Message, c.message);
        EXPECT_EQ(refusal.FocusControl, c.focus);
    }
}

const QString DbName = QStringLiteral("KorvexPDM");
// Marks a stored password as scrambled; text without this first character and without the form of
// a hash is taken as plain.
const QChar C255(0xFF);

// A company with a small user tree: department Sales, category Clerks, users of every stored password form.
class UserCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = Current();
        // Hashes stored by sign-ins and changes are checked with their own count; a low one keeps the tests fast.
        StoredPasswordIterations() = 1000;
        // Held in a member for the whole test, because the queries here and in the routines under
        // test are given only the name of the connection.
        m_db = m_inst.Connect(DbName, m_inst.CreateCompany("demo"));
        SetPassword(1, HashPassword("Top", 1000));   // the template's top user "korvex" has none
        // The level decides what a row is: 1 a department, 2 a category, 3 a user. A row points to
        // its parent by name, not by id, so a user's category and department are found by going
        // from "Clerks" to "Sales".
        Insert(10, "Sales", "T", QString("dpw"), 1, 0, {});
        Insert(20, "Clerks", "T", QString("cpw"), 2, 0, QString("Sales"));
        Insert(30, "Anna", "T", QString("Secret"), 3, 4, QString("Clerks"));
        // Enabled is "t" here and "T" in the other active rows, so the flag has to be read in
        // either case.
        Insert(31, "Ben", "t", C255 + ScramblePassword("Pass1"), 3, 5, QString("Clerks"));
        Insert(32, "Cara", "T", HashPassword("Word9", 1000), 3, 6, QString("Clerks"));
        Insert(33, "Dan", "F", QString("Secret"), 3, 7, QString("Clerks"));
        // The mark alone, with nothing behind it, is an empty password. The next row has NULL
        // instead, which means no password at all, and the two must not be mixed up.
        Insert(34, "Eve", "T", QString(C255), 3, 8, QString("Clerks"));
        Insert(35, "Fay", "T", std::nullopt, 3, 9, QString("Clerks"));
        Insert(36, "O'Brien", "T", QString("it's"), 3, 10, QString("Clerks"));
        // Two rows share one name and the disabled one has the lower id and position, so code that
        // takes the first row by name alone picks the wrong one.
        Insert(37, "Gus", "F", QString("a"), 3, 11, QString("Clerks"));
        Insert(38, "Gus", "T", QString("b"), 3, 12, QString("Clerks"));
        // Stored at the program's count by an earlier build, whose derivation was Qt's own.
        Insert(39, "Hal", "T", QString("$pbkdf2$200000$azBydjN4LXM0bHQtMjAyNg==$K1euPxX6dwbyDcJjaXEbZm1GbuYGy7lftbdTJdtkZLM="),
               3, 13, QString("Clerks"));
        m_dialogs.installAsService();
    }
    void TearDown() override
    {
        // The count is shared by the process and set through a returned reference, so it would
        // stay at 1000 for later tests if it were not put back.
        StoredPasswordIterations() = DefaultPasswordIterations;
        SetCurrent(m_saved);
    }

    void Insert(RecordId id, const QString &name, const QString &enabled, const std::optional<QString> &password,
                int level, int position, const std::optional<QString> &parent)
    {
        TQuery q(nullptr, DbName);
        q.SetSQL("INSERT INTO KORVEXUSERS (KorvexUsersid, UserName, Enabled, UserPassword, NodeLevel, Position, "
                 "ParentUserName) VALUES (:id, :name, :enabled, :pwd, :level, :pos, :parent)");
        q.ParamByName("id").SetAsInteger(id);
        q.ParamByName("name").SetAsString(name);
        q.ParamByName("enabled").SetAsString(enabled);
        // An empty QVariant is stored as NULL, while a QString without characters is stored as a
        // text. The optional keeps these two cases apart up to this point.
        q.ParamByName("pwd").SetValue(password ? QVariant(*password) : QVariant());
        q.ParamByName("level").SetAsInteger(level);
        q.ParamByName("pos").SetAsInteger(position);
        q.ParamByName("parent").SetValue(parent ? QVariant(*parent) : QVariant());
        q.ExecSQL();
    }
    void SetPassword(RecordId id, const QString &password)
    {
        TQuery q(nullptr, DbName);
        q.SetSQL("UPDATE KORVEXUSERS SET UserPassword = :pwd WHERE KorvexUsersid = :id");
        q.ParamByName("pwd").SetAsString(password);
        q.ParamByName("id").SetAsInteger(id);
        q.ExecSQL();
    }
    // Returns nullopt for NULL so that a caller can tell it from an empty text. The row itself
    // must exist; a wrong id is reported by the check on Eof.
    std::optional<QString> StoredPassword(RecordId id)
    {
        TQuery q(nullptr, DbName);
        q.SetSQL("SELECT UserPassword FROM KORVEXUSERS WHERE KorvexUsersid = :id");
        q.ParamByName("id").SetAsInteger(id);
        q.Open();
        EXPECT_FALSE(q.Eof());
        const TField f = q.FieldByName("UserPassword");
        return f.IsNull() ? std::nullopt : std::optional<QString>(f.AsString());
    }

    CurrentValues m_saved;
    TestInstallation m_inst;
    // Declared after m_inst and therefore destroyed before it, so the connection is gone before
    // the installation it belongs to.
    std::unique_ptr<TDatabase> m_db;
    ScriptedDialogs m_dialogs;
};

TEST_F(UserCheckTest, SignInsOverEveryStoredForm)
{
    // The part of the identity that the users below Clerks have in common: category row 20 and,
    // one step further up, department row 10. User id, position and name are filled in for each
    // case.
    const TUserIdentity clerk{0, 0, {}, "Clerks", 20, "Sales", 10};
    auto as = [&](RecordId id, int position, const QString &typed) {
        TUserIdentity user = clerk;
        user.UserId = id;
        user.Position = position;
        // The identity keeps the name as it was typed, not as it is stored: "ANNA" stays "ANNA"
        // although the row has "Anna".
        user.UserName = typed;
        return user;
    };
    struct Case
    {
        const char *why;
        QString name, password;
        std::optional<TUserIdentity> signedIn;   // nullopt: refused
    };
    // Passwords are compared without regard to case, in the hashed form too, which works only if
    // the text is brought to one case before hashing. Row 39 shows the finer point: upper-casing
    // turns ß into SS, so "grüße-9" and "GRÜSSE-9" both become the same text and fit the same
    // hash. Department and category rows are refused even with their right password.
    const Case cases[] = {
        {"plain, name and password in another case", "ANNA", "secret", as(30, 4, "ANNA")},
        {"plain, wrong password", "Anna", "Secret1", std::nullopt},
        {"scrambled behind character 255", "ben", "PASS1", as(31, 5, "ben")},
        {"hashed", "Cara", "word9", as(32, 6, "Cara")},
        {"hashed, wrong password", "Cara", "word", std::nullopt},
        {"hashed by an earlier build at the program's count", "Hal", QString::fromUtf8("grüße-9"), as(39, 13, "Hal")},
        {"hashed by an earlier build, upper-cased as it was", "Hal", QString::fromUtf8("GRÜSSE-9"), as(39, 13, "Hal")},
        {"hashed by an earlier build, wrong password", "Hal", QString::fromUtf8("grüße-8"), std::nullopt},
        {"Enabled F never signs in", "Dan", "Secret", std::nullopt},
        {"character 255 alone is the empty password", "Eve", "", as(34, 8, "Eve")},
        {"character 255 alone is no other password", "Eve", "x", std::nullopt},
        {"NULL password never signs in", "Fay", "", std::nullopt},
        {"department row with its password", "Sales", "dpw", std::nullopt},
        {"category row with its password", "clerks", "CPW", std::nullopt},
        {"quotes are data", "O'Brien", "IT'S", as(36, 10, "O'Brien")},
        {"quotes cannot widen the match", "x' OR '1'='1", "x' OR '1'='1", std::nullopt},
        {"the first enabled row of a name", "Gus", "b", as(38, 12, "Gus")},
        {"a disabled row of the same name does not count", "Gus", "a", std::nullopt},
        {"unknown name", "Zed", "", std::nullopt},
        {"top user: position 0, no category or department", "KORVEX", "top", TUserIdentity{1, 0, "KORVEX", {}, 0, {}, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Filled with values that occur in no row, so a refused check that writes even one field
        // into the caller's identity is noticed.
        const TUserIdentity before{99, 3, "prev", "PrevCat", 98, "PrevDept", 97};
        TUserIdentity user = before;
        EXPECT_EQ(ValidateUser(user, DbName, c.name, c.password), c.signedIn.has_value());
        EXPECT_EQ(user, c.signedIn.value_or(before));
        // ValidateUser reports by its result alone; showing a message is left to the caller.
        EXPECT_TRUE(m_dialogs.texts().isEmpty());
    }
}

TEST_F(UserCheckTest, CurrentValuesCopyTheIdentityExceptAfterDepartmentOrCategoryRows)
{
    TUserIdentity user;
    ASSERT_TRUE(ValidateUser(user, DbName, "anna", "SECRET"));
    // The current values take the typed spelling from the identity as well.
    EXPECT_EQ(Current().CurUserName, "anna");
    EXPECT_EQ(Current().CurCategory, "Clerks");
    EXPECT_EQ(Current().CurDepartment, "Sales");
    EXPECT_EQ(Current().CurCategoryId, 20);
    EXPECT_EQ(Current().CurUserId, 30);

    // A failed check copies the identity again, which still holds the last successful sign-in.
    Current().CurUserName = "changed";
    EXPECT_FALSE(ValidateUser(user, DbName, "anna", "wrong"));
    EXPECT_EQ(Current().CurUserName, "anna");

    // A category row with its right password is refused before anything is copied.
    Current().CurUserName = "changed";
    EXPECT_FALSE(ValidateUser(user, DbName, "Clerks", "cpw"));
    EXPECT_EQ(Current().CurUserName, "changed");
    EXPECT_EQ(user.UserName, "anna");
}

TEST_F(UserCheckTest, OlderFormsAreStoredAsHashOnSuccessOnly)
{
    TUserIdentity user;
    // A failed check must leave the stored text as it is. So must the right password of a
    // department row, since that is refused too.
    EXPECT_FALSE(ValidateUser(user, DbName, "Anna", "wrong"));
    EXPECT_EQ(StoredPassword(30), QString("Secret"));
    EXPECT_FALSE(ValidateUser(user, DbName, "Sales", "dpw"));
    EXPECT_EQ(StoredPassword(10), QString("dpw"));

    const QString caraBefore = *StoredPassword(32);
    // The plain, the scrambled and the empty form have to come out as hashes after one good
    // sign-in. Row 32 already is one, with the same count of 1000 that SetUp sets for the program,
    // so there is no reason to store it anew.
    for (const auto &[id, name, password] : {std::tuple{30, "Anna", "secret"}, {31, "Ben", "pass1"}, {34, "Eve", ""},
                                            {32, "Cara", "Word9"}}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(ValidateUser(user, DbName, name, password));
        const std::optional<QString> stored = StoredPassword(id);
        ASSERT_TRUE(stored && IsPasswordHash(*stored));
        // The empty password is left out because contains() is true for an empty text in any
        // string.
        if (*password)
            EXPECT_FALSE(stored->contains(password, Qt::CaseInsensitive));
        // These two calls run against the new hash, not the old form: the conversion must keep the
        // tolerance for case and must not accept a longer password.
        EXPECT_TRUE(ValidateUser(user, DbName, name, QString(password).toUpper()));
        EXPECT_FALSE(ValidateUser(user, DbName, name, QString(password) + "x"));
    }
    EXPECT_EQ(StoredPassword(32), caraBefore) << "a hash is not written again";
}

TEST_F(UserCheckTest, TraceHasBothLinesAndNoPassword)
{
    QTemporaryDir traceDir;
    // Current() gives a reference to the shared values, so both settings take effect at once;
    // TearDown puts the saved copy back.
    Current().ProgramPath = traceDir.path() + "/";
    Current().TraceOn = true;
    TTraceProtocol::Instance().Reset();
    TTraceProtocol::Instance().SetVisible(true);
    TUserIdentity user;
    EXPECT_FALSE(ValidateUser(user, DbName, "Anna", "Wrongpw7"));
    EXPECT_TRUE(ValidateUser(user, DbName, "Anna", "Secret"));
    TTraceProtocol::Instance().Reset();

    QFile file(traceDir.filePath("trace.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // Both attempts write the first line and only the successful one writes the second, which
    // makes 2 and 1.
    EXPECT_EQ(text.count("Validating User"), 2);
    EXPECT_EQ(text.count("Validate user pass"), 1);
    // Searched without regard to case because the check may work with an upper-cased password, and
    // that form must not reach the trace either.
    EXPECT_FALSE(text.contains("Secret", Qt::CaseInsensitive));
    EXPECT_FALSE(text.contains("Wrongpw7", Qt::CaseInsensitive));
}

TEST_F(UserCheckTest, PasswordChangeStoresAHashOrLeavesTheRow)
{
    // Refusals: the message is shown, the row stays as it was.
    struct Refusal
    {
        const char *why;
        QString user, oldPwd, newPwd, confirmPwd;
        QString message;
    };
    // Each entry passes the checks before its own: the second names an existing user, and the
    // third also has the right old password. The confirmation is compared with regard to case, so
    // "New1" and "new1" differ although either would later sign in.
    const Refusal refusals[] = {
        {"no such user", "Nobody", "Secret", "New1", "New1", "User name has been removed."},
        {"wrong old password", "anna", "Secret2", "New1", "New1", "Invalid old password."},
        {"confirmation differs", "anna", "Secret", "New1", "new1", "Confirm password does not match."},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.why);
        m_dialogs.clear();
        EXPECT_FALSE(ChangePassword(DbName, r.user, r.oldPwd, r.newPwd, r.confirmPwd));
        EXPECT_EQ(m_dialogs.texts(), QStringList{r.message});
        EXPECT_EQ(StoredPassword(30), QString("Secret"));
    }
    m_dialogs.clear();
    // A new password of an unaccepted form ends in an exception, not in a dialog. Both calls
    // repeat the password correctly, so a wrong confirmation cannot be the cause.
    EXPECT_THROW(ChangePassword(DbName, "anna", "Secret", "Abcd12345", "Abcd12345"), Exception);
    EXPECT_THROW(ChangePassword(DbName, "anna", "Secret", "a-b", "a-b"), Exception);
    EXPECT_TRUE(m_dialogs.texts().isEmpty());
    EXPECT_EQ(StoredPassword(30), QString("Secret"));

    // Success: the old password in another case, the row by its id becomes a hash, other rows stay.
    EXPECT_TRUE(ChangePassword(DbName, "ANNA", "sEcReT", "New1", "New1"));
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Password changed."});
    // A NULL would become an empty text here and fail as no hash, instead of reading an optional
    // without a value.
    ASSERT_TRUE(IsPasswordHash(StoredPassword(30).value_or("")));
    EXPECT_EQ(StoredPassword(31), C255 + ScramblePassword("Pass1"));
    TUserIdentity user;
    // The change is confirmed by signing in, which shows that ChangePassword and ValidateUser
    // prepare the text for the hash in the same way.
    EXPECT_TRUE(ValidateUser(user, DbName, "Anna", "NEW1"));
    EXPECT_FALSE(ValidateUser(user, DbName, "Anna", "Secret"));

    // An empty new password is the hash of the empty text.
    m_dialogs.clear();
    EXPECT_TRUE(ChangePassword(DbName, "Ben", "PASS1", "", ""));
    ASSERT_TRUE(IsPasswordHash(StoredPassword(31).value_or("")));
    EXPECT_TRUE(ValidateUser(user, DbName, "Ben", ""));
}

TEST_F(UserCheckTest, PasswordChangeUpdatesTheRowTheUserSignsInWith)
{
    // Two rows named Gus: the disabled first one (id 37, "a") is not the row Gus signs in with (id 38, "b").
    TUserIdentity user;
    // The sign-in itself turns the plain "b" of row 38 into a hash, so the change that follows has
    // to check the old password against a hash. Its id is asserted first, as the rest depends on
    // the right row being known.
    ASSERT_TRUE(ValidateUser(user, DbName, "Gus", "b"));
    ASSERT_EQ(user.UserId, 38);
    EXPECT_TRUE(ChangePassword(DbName, "gus", "B", "New7", "New7"));
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Password changed."});
    // An update by user name would have changed this row as well; the row has to be addressed by
    // its id.
    EXPECT_EQ(StoredPassword(37), QString("a"));
    EXPECT_TRUE(ValidateUser(user, DbName, "Gus", "new7"));
    EXPECT_FALSE(ValidateUser(user, DbName, "Gus", "b"));

    // The disabled row's password is no old password of the user.
    m_dialogs.clear();
    EXPECT_FALSE(ChangePassword(DbName, "Gus", "a", "New8", "New8"));
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Invalid old password."});
    EXPECT_TRUE(ValidateUser(user, DbName, "Gus", "new7"));

    // A user whose only row is disabled has no row to change.
    m_dialogs.clear();
    // The old password is right, yet the answer is the one for an unknown user: disabled rows are
    // left out of the search before a password is compared.
    EXPECT_FALSE(ChangePassword(DbName, "Dan", "Secret", "New9", "New9"));
    EXPECT_EQ(m_dialogs.texts(), QStringList{"User name has been removed."});
    EXPECT_EQ(StoredPassword(33), QString("Secret"));
}

// The Login button on a real installation, through the process's data module.
class LoginFlowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = Current();
        m_savedFolder = QDir::currentPath();
        StoredPasswordIterations() = 1000;   // the sign-in stores the plain password as a hash
        const QString file = m_inst.CreateCompany("demo");
        {
            // The inner block closes this connection before the data module opens its own to the
            // same company.
            auto setup = m_inst.Connect("LoginSetup", file);
            TQuery q(nullptr, "LoginSetup");
            // The parent is NULL, so this user has no category or department, and the sign-in must
            // succeed without them.
            q.SetSQL("INSERT INTO KORVEXUSERS (KorvexUsersid, UserName, Enabled, UserPassword, NodeLevel, Position, "
                     "ParentUserName) VALUES (30, 'Anna', 'T', 'Secret', 3, 4, NULL)");
            q.ExecSQL();
        }
        // The installation's folder becomes the working folder before the data module is built.
        // TearDown goes the other way round: first the module, then the folder.
        QDir::setCurrent(m_inst.BinPath());
        m_pdm = std::make_unique<TPDM>();
        m_dialogs.installAsService();
    }
    void TearDown() override
    {
        m_pdm.reset();
        QDir::setCurrent(m_savedFolder);
        StoredPasswordIterations() = DefaultPasswordIterations;
        SetCurrent(m_saved);
    }

    // Counts the connection numbers in use, through the data module's own connection, so it can be
    // called only after a connect has succeeded.
    int ActiveNumbers()
    {
        TQuery q(nullptr, m_pdm->DatabaseName);
        q.SetSQL("SELECT COUNT(*) AS n FROM CONNECTINFO WHERE active = 'T'");
        q.Open();
        return int(q.FieldByName("n").AsInteger());
    }

    CurrentValues m_saved;
    QString m_savedFolder;
    TestInstallation m_inst;
    std::unique_ptr<TPDM> m_pdm;
    ScriptedDialogs m_dialogs;
};

TEST_F(LoginFlowTest, InputChecksAreShownWithTheirFocusBeforeAnyConnect)
{
    const TLoginOutcome outcome = PassWordOkBtnClick(" ", "anna", "x");
    EXPECT_EQ(outcome.Result, TLoginOutcome::Refused);
    EXPECT_EQ(outcome.FocusControl, "editProject");
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Please type the project name"});
    // The project field was blank, so the click must return before it touches the database.
    EXPECT_FALSE(m_pdm->KorvexDB.Connected());
}

TEST_F(LoginFlowTest, FailedTryThenGoodOneHoldsExactlyOneNumber)
{
    TLoginOutcome outcome = PassWordOkBtnClick("demo", "anna", "wrong");
    EXPECT_EQ(outcome.Result, TLoginOutcome::Refused);
    EXPECT_EQ(outcome.FocusControl, "EditUserName");
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Invalid Username or Password"});
    // The refusal concerns the user, not the connection: the database stays open and its number
    // stays active.
    EXPECT_EQ(ActiveNumbers(), 1);

    m_dialogs.clear();
    // The second try must reuse or replace that number, not add one, or the count below would be
    // 2. The blanks around the project name are removed, as ProjectName and LastLogin then show
    // "demo".
    outcome = PassWordOkBtnClick(" demo ", "ANNA", "secret");
    EXPECT_EQ(outcome.Result, TLoginOutcome::Accepted);
    EXPECT_TRUE(m_dialogs.texts().isEmpty());
    EXPECT_EQ(ActiveNumbers(), 1);
    EXPECT_EQ(m_pdm->UserName, "ANNA");
    EXPECT_EQ(m_pdm->UserId, 30);
    EXPECT_EQ(m_pdm->ProjectName, "demo");
    EXPECT_EQ(Current().CurUserName, "ANNA");
    EXPECT_EQ(ReadIniValue("LastLogin"), "demo");
}

TEST_F(LoginFlowTest, FailedConnectStopsBeforeTheUserCheck)
{
    // A known value shows whether a failed connect overwrites the remembered project.
    WriteIniValue("LastLogin", "before");
    const TLoginOutcome outcome = PassWordOkBtnClick("nosuch", "anna", "Secret");
    EXPECT_EQ(outcome.Result, TLoginOutcome::Refused);
    // One message from the connect and nothing after it; the text of the user check would mean
    // that the flow went on without a database.
    EXPECT_EQ(m_dialogs.texts().size(), 1);
    EXPECT_FALSE(m_dialogs.texts().contains("Invalid Username or Password"));
    EXPECT_FALSE(m_pdm->KorvexDB.Connected());
    EXPECT_EQ(ReadIniValue("LastLogin"), "before");
    // A mistyped project name must not leave a new, empty company file behind.
    EXPECT_FALSE(QFile::exists(m_inst.CompanyFile("nosuch")));
}

} // namespace
