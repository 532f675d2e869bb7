#pragma once
// Logic of the password change dialog TfrmChangePassword: the signed-in user replaces their own password in
// KORVEXUSERS. The window binds its OK button to these routines and shows what they raise.
#include "foundation/CurrentValues.h"

#include <QString>
#include <optional>

// The user's row as the change reads it.
struct TUserPasswordRow
{
    RecordId KorvexUsersid = 0;
    std::optional<QString> UserPassword;   // nullopt: NULL
};

// The checks of OK, in order, before anything is written; row is the user's row, nullopt when there is none.
// Answers the message to show ("User name has been removed.", "Invalid old password.", "Confirm password does
// not match.") or "" when the new password may be stored. The length and character rules throw Exception with
// "No of chararcters cannot exceed 8" or "Special chars not allowed in password".
QString CheckPasswordChange(const std::optional<TUserPasswordRow> &row, const QString &oldPwd, const QString &newPwd,
                            const QString &confirmPwd);

// OK of the dialog for the signed-in userName on the connection databaseName: the checks above on the row the
// user signs in with (the first enabled row of the name), then the new password is stored as a hash in that row
// (by KorvexUsersid) and "Password changed." is shown. Answers true
// when the password was changed (the dialog closes); a refusal has been shown through Dialogs and the answer is
// false. The length and character rules and database errors throw Exception, which the window shows.
bool ChangePassword(const QString &databaseName, const QString &userName, const QString &oldPwd, const QString &newPwd,
                    const QString &confirmPwd);
