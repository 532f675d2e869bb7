#include "foundation/uChangePassword.h"

#include "foundation/PasswordHash.h"
#include "platform/Exception.h"

namespace {

constexpr qsizetype MaxPasswordLength = 8;

// AllowedChars of the dialog: "0" to "9", "A" to "Z", "a" to "z".
bool Allowed(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

} // namespace

QString CheckPasswordChange(const std::optional<TUserPasswordRow> &row, const QString &oldPwd, const QString &newPwd,
                            const QString &confirmPwd)
{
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
