#pragma once
// Logic of the login form TFPassWord: the form's own checks of Login and the user check against the company's
// user tree in KORVEXUSERS. The window binds its controls to these routines. Stored password forms and their
// check are in PasswordHash.h.
#include "foundation/CurrentValues.h"
#include "foundation/PasswordHash.h"

#include <QString>

// The signed-in user's identity, as the data module holds it.
struct TUserIdentity
{
    RecordId UserId = 0;          // KorvexUsersid of the user's row
    int Position = 0;             // the user's position in the permission strings; 0 for the top user
    QString UserName;             // as typed at the login
    QString UserCategory;         // the user's parent node
    RecordId CategoryId = 0;
    QString UserDepartment;       // the category's parent node
    RecordId DepartmentId = 0;

    bool operator==(const TUserIdentity &) const = default;
};

// The name, lower-cased, of the built-in top user: no category or department, every menu option.
inline constexpr const char *TopUserName = "korvex";

// The login form's checks before it connects: the message to show and the objectName of the control that gets
// the focus ("editProject" or "EditUserName"); an empty message when the login may go on.
struct TLoginRefusal
{
    QString Message;
    QString FocusControl;
};
TLoginRefusal CheckLoginInput(const QString &project, const QString &userName, const QString &password);

// The refusal of a user whose category or department is disabled.
inline const QString GroupDisabledMessage = QStringLiteral("This user's group is disabled.");

// Checks name and password against the enabled rows of KORVEXUSERS on the connection databaseName. Names and
// passwords compare without regard to case; department and category rows (levels 1 and 2) never sign in. A user
// whose category or department row is disabled raises Exception(GroupDisabledMessage), the current values
// untouched. On
// success user holds the signed-in identity; a password stored in an older form is stored again as a hash.
// Except after a department or category row, the user values of the current values are then copied from user
// (after a failed check they repeat the last successful one).
bool ValidateUser(TUserIdentity &user, const QString &databaseName, const QString &name, const QString &password);

// The same check of name and password on databaseName without a sign-in: the current values stay as they were.
bool CheckUserPassword(const QString &databaseName, const QString &name, const QString &password);

// What became of the login's connect: connected with a number claimed; failed (the step's message has been
// shown and the form stays open); or the program must end (no connection number to be had).
enum class TConnectResult { Connected, Failed, Terminate };

// The connect of the Login button on the process's TPDM: gives back the number of an earlier try, points the
// data source at the project's database, connects to exactly that file, claims a connection number and
// remembers the project as "LastLogin". Stops at the first step that fails.
TConnectResult ConnectProject(const QString &projectName);

// What the Login button ends in: Accepted (the form closes with OK), Refused (the message has been shown and
// FocusControl names the control that gets the focus), Terminate (the program must end).
struct TLoginOutcome
{
    enum Kind { Accepted, Refused, Terminate } Result = Refused;
    QString FocusControl;
};

// ConnectProject, then the user check into the TPDM's identity; "Invalid Username or Password" when it fails.
TLoginOutcome SignInToProject(const QString &project, const QString &userName, const QString &password);

// The sign-in of a company switch over a running session. The target is connected, its user checked and a
// connection number claimed on a data module of its own; only when all of it succeeded does the process's data
// module give up its number and take over the new company, number, user and current values. On any failure the
// step's message has been shown and the program stays on its company, number, user, current values and DBQ.
TLoginOutcome SwitchToProject(const QString &project, const QString &userName, const QString &password);

// The Login button: the form's checks, then SignInToProject.
TLoginOutcome PassWordOkBtnClick(const QString &project, const QString &userName, const QString &password);
