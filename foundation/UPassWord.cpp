/*
 * Signs a user in to a company project and moves a running session to another one.
 * PassWordOkBtnClick checks the typed input and hands over to SignInToProject, which connects
 * through ConnectProject and then lets ValidateUser check the password against KORVEXUSERS. The
 * signed-in user is kept in two places, the identity fields of the TPDM instance and the
 * process-wide current values, which have to agree. SwitchToProject takes the same steps on a
 * second TPDM first and moves the running one over once they have succeeded.
 */
#include "foundation/UPassWord.h"

#include "foundation/UPDM.h"
#include "foundation/uConnection.h"
#include "foundation/uDebugForm.h"
#include "foundation/uKorvexIni.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"

namespace {

// The first row of the user tree of that name; its parent node and id, or empty and 0 when there is none. Answers
// whether the row is disabled (Enabled other than "T"); a missing row is not.
bool FindNode(TQuery &users, const QString &name, QString *parent, RecordId *id)
{
    // The filter and First move the cursor of the caller's query, so whatever the caller needs
    // from its own row must be read before this call.
    users.SetFilter(QStringLiteral("USERNAME"), name, true);
    users.First();
    if (users.Eof()) {
        if (parent)
            parent->clear();
        *id = 0;
        return false;
    }
    if (parent)
        *parent = users.FieldByName(QStringLiteral("ParentUserName")).AsString();
    *id = users.FieldByName(QStringLiteral("KorvexUsersid")).AsInteger();
    return users.FieldByName(QStringLiteral("Enabled")).AsString().trimmed().toUpper() != QLatin1String("T");
}

// Stores the password of a row that still holds an older form as a hash. The sign-in does not depend on it.
void StoreAsHash(const QString &databaseName, RecordId userId, const QString &password)
{
    // A failed write leaves the older form in the row, where it still verifies, so the next
    // sign-in tries again.
    try {
        TQuery update(nullptr, databaseName);
        update.SetSQL(QStringLiteral("UPDATE KORVEXUSERS SET UserPassword = :pwd WHERE KorvexUsersid = :id"));
        update.ParamByName(QStringLiteral("pwd")).SetAsString(HashPassword(password));
        update.ParamByName(QStringLiteral("id")).SetAsInteger(userId);
        update.ExecSQL();
    } catch (const Exception &e) {
        if (TraceOn())
            Trace(QStringLiteral("# 2#Password not stored as a hash: ") + e.Message());
    }
}

} // namespace

TLoginRefusal CheckLoginInput(const QString &project, const QString &userName, const QString &password)
{
    if (project.trimmed().isEmpty())
        return {QStringLiteral("Please type the project name"), QStringLiteral("editProject")};
    // Tested before the user name alone, as that test would also catch this case and hide the
    // message that names both.
    if (userName.trimmed().isEmpty() && password.trimmed().isEmpty())
        return {QStringLiteral("Please type your Username and Password."), QStringLiteral("EditUserName")};
    if (userName.trimmed().isEmpty())
        return {QStringLiteral("Please type your Username."), QStringLiteral("EditUserName")};
    // An empty password beside a user name passes, because an empty stored text stands for the
    // empty password; ValidateUser decides.
    return {};
}

bool ValidateUser(TUserIdentity &user, const QString &databaseName, const QString &name, const QString &password)
{
    if (TraceOn())
        Trace(QStringLiteral("# 1#Validating User"));

    TQuery users(nullptr, databaseName);
    users.SetSQL(QStringLiteral("Select * from KORVEXUSERS"));
    users.Open();

    bool answer = false;
    bool rehash = false;
    // Enabled is part of the key, so a disabled user is not found and ends like an unknown name,
    // with answer still false.
    if (users.Locate(QStringLiteral("UserName;Enabled"), QVariantList{name, QStringLiteral("T")},
                     TQuery::CaseInsensitive)) {
        const TField stored = users.FieldByName(QStringLiteral("UserPassword"));
        // NULL goes in as nullopt to stay apart from the empty text: the first never signs in, the
        // second matches an empty password.
        const PasswordCheck check = VerifyStoredPassword(
            stored.IsNull() ? std::nullopt : std::optional<QString>(stored.AsString()), password);
        answer = check.Matches;
        rehash = check.Rehash;
    }

    if (answer) {
        // A row at level 1 or 2 is refused even with the right password, and user and the current
        // values stay as they were.
        const int level = int(users.FieldByName(QStringLiteral("NodeLevel")).AsInteger());
        if (level == 1 || level == 2)
            return false;
    }

    if (answer) {
        TUserIdentity signedIn;
        // Keeps the name as typed, not as stored: the lookup ignores case, so "CLERK" typed for a
        // row "Clerk" stays "CLERK".
        signedIn.UserName = name;
        signedIn.UserId = users.FieldByName(QStringLiteral("KorvexUsersid")).AsInteger();
        // The top user skips the group lookups, so no disabled category or department can lock
        // that name out.
        if (name.toLower() != QLatin1String(TopUserName)) {
            signedIn.Position = int(users.FieldByName(QStringLiteral("Position")).AsInteger());
            signedIn.UserCategory = users.FieldByName(QStringLiteral("ParentUserName")).AsString();
            // Climbs the tree two steps. For a user whose parent is "Clerks", itself under
            // "Sales", this call gives the id of "Clerks" and the department "Sales"; the next one
            // gives the id of "Sales".
            bool disabled = FindNode(users, signedIn.UserCategory, &signedIn.UserDepartment, &signedIn.CategoryId);
            // FindNode stands left of the || so that it runs, and fills DepartmentId, whatever the
            // category's flag was.
            disabled = FindNode(users, signedIn.UserDepartment, nullptr, &signedIn.DepartmentId) || disabled;
            users.ClearFilter();
            // Access Control withdraws a whole category or department by its enabled flag, which the menu
            // strings do not carry: its users do not sign in.
            if (disabled)
                throw Exception(GroupDisabledMessage);
        }
        // Assigned whole after the group check, so the exception above leaves the caller's
        // identity untouched.
        user = signedIn;
    }
    users.Close();

    // Runs after a wrong password too; user then still holds what the caller passed in, and that
    // is what gets published.
    CurrentValues values = Current();
    values.CurUserName = user.UserName;
    values.CurCategory = user.UserCategory;
    values.CurDepartment = user.UserDepartment;
    values.CurCategoryId = user.CategoryId;
    values.CurUserId = user.UserId;
    SetCurrent(values);

    if (answer) {
        if (rehash)
            StoreAsHash(databaseName, user.UserId, password);
        if (TraceOn())
            Trace(QStringLiteral("# 1#Validate user pass"));
    }
    return answer;
}

bool CheckUserPassword(const QString &databaseName, const QString &name, const QString &password)
{
    // ValidateUser publishes the checked user into the current values, which a mere password check
    // must not leave changed, hence the guard for the length of the call. The check can still
    // store an older password as a hash, and throws for a disabled group.
    const CurrentValuesRestore session;
    TUserIdentity user;
    return ValidateUser(user, databaseName, name, password);
}

TConnectResult ConnectProject(const QString &projectName)
{
    TPDM *pdm = TPDM::Instance();
    if (!pdm)
        throw Exception(QStringLiteral("The data module is not created."));
    // The number has to be given up while its company is still open, as Connect begins by closing
    // the connection. A failure further down therefore leaves the module without a number.
    ReleaseConnection();
    const QString project = projectName.trimmed();
    QString file;
    ResolveProjectPath(project, &file);
    // Without a resolved file the data source may name another company: the connect stops here (its message
    // has been shown).
    if (file.isEmpty())
        return TConnectResult::Failed;
    pdm->ProjectName = project;
    try {
        if (!pdm->Connect(project, file))
            return TConnectResult::Failed;
        if (!RegisterConnection())
            return TConnectResult::Terminate;
        // Reached once the project is connected and registered; no password has been checked yet
        // at this point.
        WriteIniValue(QString::fromLatin1(KorvexIniKey::LastLogin), project);
    } catch (const Exception &e) {
        ShowMessage(e.Message());
        return TConnectResult::Failed;
    }
    return TConnectResult::Connected;
}

TLoginOutcome PassWordOkBtnClick(const QString &project, const QString &userName, const QString &password)
{
    // Input is checked first because SignInToProject starts by releasing the current connection
    // number.
    const TLoginRefusal refusal = CheckLoginInput(project, userName, password);
    if (!refusal.Message.isEmpty()) {
        ShowMessage(refusal.Message);
        return {TLoginOutcome::Refused, refusal.FocusControl};
    }
    return SignInToProject(project, userName, password);
}

TLoginOutcome SignInToProject(const QString &project, const QString &userName, const QString &password)
{
    switch (ConnectProject(project)) {
    case TConnectResult::Terminate:
        return {TLoginOutcome::Terminate, {}};
    case TConnectResult::Failed:
        return {TLoginOutcome::Refused, QStringLiteral("editProject")};
    case TConnectResult::Connected:
        break;
    }
    TPDM *pdm = TPDM::Instance();
    // Starts from the module's present identity, so after a wrong password the copy back below
    // changes nothing.
    TUserIdentity user{pdm->UserId, pdm->Position, pdm->UserName, pdm->UserCategory, pdm->CategoryId,
                       pdm->UserDepartment, pdm->DepartmentId};
    bool valid = false;
    try {
        valid = ValidateUser(user, pdm->DatabaseName, userName, password);
    } catch (const Exception &e) {
        ShowMessage(e.Message());
        return {TLoginOutcome::Refused, QStringLiteral("EditUserName")};
    }
    pdm->UserId = user.UserId;
    pdm->Position = user.Position;
    pdm->UserName = user.UserName;
    pdm->UserCategory = user.UserCategory;
    pdm->CategoryId = user.CategoryId;
    pdm->UserDepartment = user.UserDepartment;
    pdm->DepartmentId = user.DepartmentId;
    if (!valid) {
        ShowMessage(QStringLiteral("Invalid Username or Password"));
        return {TLoginOutcome::Refused, QStringLiteral("EditUserName")};
    }
    return {TLoginOutcome::Accepted, {}};
}

namespace {

// TPDM::Instance() answers the module for the life of the scope.
class InstanceScope
{
public:
    // The connection routines work on TPDM::Instance(), so the scope decides whose number they
    // claim or release; the destructor puts the former module back on every way out, exceptions
    // included.
    explicit InstanceScope(TPDM *pdm) : m_before(TPDM::SetInstance(pdm)) {}
    ~InstanceScope() { TPDM::SetInstance(m_before); }
    InstanceScope(const InstanceScope &) = delete;
    InstanceScope &operator=(const InstanceScope &) = delete;

private:
    TPDM *m_before;
};

void setIdentity(TPDM &pdm, const TUserIdentity &user)
{
    pdm.UserId = user.UserId;
    pdm.Position = user.Position;
    pdm.UserName = user.UserName;
    pdm.UserCategory = user.UserCategory;
    pdm.CategoryId = user.CategoryId;
    pdm.UserDepartment = user.UserDepartment;
    pdm.DepartmentId = user.DepartmentId;
}

TUserIdentity identityOf(const TPDM &pdm)
{
    return {pdm.UserId, pdm.Position, pdm.UserName, pdm.UserCategory, pdm.CategoryId, pdm.UserDepartment, pdm.DepartmentId};
}

} // namespace

TLoginOutcome SwitchToProject(const QString &projectName, const QString &userName, const QString &password)
{
    TPDM *pdm = TPDM::Instance();
    if (!pdm)
        throw Exception(QStringLiteral("The data module is not created."));
    // Connecting and validating on the second module overwrite the process-wide current values, so
    // they are kept here for refuse to put back.
    const CurrentValues saved = Current();
    const QString savedDataSource = ReadDataSourceFile();
    const QString project = projectName.trimmed();
    const auto refuse = [&](const QString &focus) {
        SetCurrent(saved);
        WriteDataSourceFile(savedDataSource);
        return TLoginOutcome{TLoginOutcome::Refused, focus};
    };

    QString file;
    ResolveProjectPath(project, &file);
    if (file.isEmpty())
        return refuse(QStringLiteral("editProject"));

    // The whole sign-in on a module of its own: the running session is not touched until it succeeded.
    TPDM target(nullptr, QStringLiteral("KorvexSwitch"));
    TUserIdentity user;
    {
        // Creating target did not make it the instance, since one already exists;
        // RegisterConnection needs this scope to claim the number on target.
        InstanceScope scope(&target);
        // focus doubles as the progress mark: the project field until connected, the user name
        // field until validated and registered, empty on success.
        QString focus = QStringLiteral("editProject");
        try {
            if (target.Connect(project, file)) {
                focus = QStringLiteral("EditUserName");
                if (!ValidateUser(user, target.DatabaseName, userName, password))
                    ShowMessage(QStringLiteral("Invalid Username or Password"));
                else if (RegisterConnection())
                    focus.clear();
            }
        } catch (const Exception &e) {
            ShowMessage(e.Message());
        }
        if (!focus.isEmpty()) {
            // Still inside the scope, so this gives up target's number and not the running
            // session's.
            ReleaseConnection();
            return refuse(focus);
        }
    }

    // The new session is complete: the running one gives up its number and moves to the new company.
    const CurrentValues next = Current();
    const QString savedProject = pdm->ProjectName;
    const QString savedFile = pdm->KorvexDB.FilePath();
    const TUserIdentity savedUser = identityOf(*pdm);
    // The old number is released with the old session's values in place; next then returns, and
    // Connect builds on it, since LoadSessionDefaults starts from a copy of Current() and so keeps
    // the new user's values.
    SetCurrent(saved);
    ReleaseConnection();
    SetCurrent(next);
    pdm->ProjectName = project;
    bool moved = false;
    try {
        moved = pdm->Connect(project, file);
    } catch (const Exception &e) {
        ShowMessage(e.Message());
    }
    if (!moved) {
        // The file went away between the two opens: back to the company the program was on, under a new claim.
        {
            // The claim in the new company still belongs to target, so it is released through
            // target before the old company is opened again.
            InstanceScope scope(&target);
            ReleaseConnection();
        }
        SetCurrent(saved);
        pdm->ProjectName = savedProject;
        try {
            // Uses the file path noted before the move, so the project name is not resolved a
            // second time.
            if (pdm->Connect(savedProject, savedFile))
                RegisterConnection();
        } catch (const Exception &e) {
            ShowMessage(e.Message());
        }
        setIdentity(*pdm, savedUser);
        WriteDataSourceFile(savedDataSource);
        return {TLoginOutcome::Refused, QStringLiteral("editProject")};
    }
    // Has to follow Connect, whose unbindQueries clears NumberClaimed and would drop a claim taken
    // over earlier.
    pdm->AdoptClaim(target);
    setIdentity(*pdm, user);
    WriteIniValue(QString::fromLatin1(KorvexIniKey::LastLogin), project);
    return {TLoginOutcome::Accepted, {}};
}
