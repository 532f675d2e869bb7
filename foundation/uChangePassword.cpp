/*
 * Checks and carries out the change of a user's own password in KORVEXUSERS. ChangePassword reads
 * the user's row, hands it to CheckPasswordChange and writes the hash only when that answers an
 * empty text. The checks have two ways out: a text, which ChangePassword shows before it answers
 * false, and an Exception, which leaves ChangePassword with nothing written.
 */
#include "foundation/uChangePassword.h"

#include "foundation/PasswordHash.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"

namespace {

constexpr qsizetype MaxPasswordLength = 8;

// AllowedChars of the dialog: "0" to "9", "A" to "Z", "a" to "z".
bool Allowed(QChar c)
{
    // Compared by code unit, so accented letters and digits of other scripts are refused, which
    // QChar::isLetterOrNumber would accept.
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

} // namespace

QString CheckPasswordChange(const std::optional<TUserPasswordRow> &row, const QString &oldPwd, const QString &newPwd,
                            const QString &confirmPwd)
{
    // Comes first, as the next check reads through row.
    if (!row)
        return QStringLiteral("User name has been removed.");
    if (!VerifyStoredPassword(row->UserPassword, oldPwd).Matches)
        return QStringLiteral("Invalid old password.");
    if (newPwd != confirmPwd)
        return QStringLiteral("Confirm password does not match.");
    if (newPwd.size() > MaxPasswordLength)
        throw Exception(QStringLiteral("No of chararcters cannot exceed 8"));
    for (const QChar c : newPwd) {
        if (!Allowed(c))
            throw Exception(QStringLiteral("Special chars not allowed in password"));
    }
    return QString();
}

bool ChangePassword(const QString &databaseName, const QString &userName, const QString &oldPwd, const QString &newPwd,
                    const QString &confirmPwd)
{
    TQuery users(nullptr, databaseName);
    users.SetSQL(QStringLiteral("SELECT KorvexUsersid, USERNAME, USERPASSWORD, Enabled FROM KORVEXUSERS"));
    users.Open();
    // The row the user signed in with: the first enabled row of the name, as the user check takes it. A disabled
    // row of the same name is not the user's.
    std::optional<TUserPasswordRow> row;
    if (users.Locate(QStringLiteral("USERNAME;Enabled"), QVariantList{userName, QStringLiteral("T")},
                     TQuery::CaseInsensitive)) {
        // A NULL password stays nullopt, apart from an empty text, and VerifyStoredPassword gets
        // to see the difference.
        const TField stored = users.FieldByName(QStringLiteral("USERPASSWORD"));
        row = TUserPasswordRow{users.FieldByName(QStringLiteral("KorvexUsersid")).AsInteger(),
                               stored.IsNull() ? std::nullopt : std::optional<QString>(stored.AsString())};
    }
    users.Close();

    const QString refusal = CheckPasswordChange(row, oldPwd, newPwd, confirmPwd);
    if (!refusal.isEmpty()) {
        ShowMessage(refusal);
        return false;
    }

    TQuery update(nullptr, databaseName);
    update.SetSQL(QStringLiteral("UPDATE KORVEXUSERS SET USERPASSWORD = :pwd WHERE KorvexUsersid = :id"));
    update.ParamByName(QStringLiteral("pwd")).SetAsString(HashPassword(newPwd));
    // row holds a value here: without one the check has answered a refusal and the method has
    // returned.
    update.ParamByName(QStringLiteral("id")).SetAsInteger(row->KorvexUsersid);
    update.ExecSQL();
    ShowMessage(QStringLiteral("Password changed."));
    return true;
}
