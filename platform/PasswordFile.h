#pragma once
// Server passwords kept beside the programs in a password file of the server's own format: lines
// "host:port:database:user:password", "*" matching anything and "\" before ":" or "\", "#" starting a remark.
// The file must be readable by its owner only.
#include <QString>

// The password file beside the programs' Korvex.INI.
inline constexpr const char *PasswordFileName = "Korvex.pgpass";

struct PasswordFileLine
{
    bool Found = false; // a line matched
    QString Password;
    QString Error; // why the file cannot be used ("" when it can, or when there is no file)
};

// The password of the first line matching the sign-in; not found when the file or such a line is missing.
PasswordFileLine ReadPasswordFile(const QString &path, const QString &host, int port, const QString &database,
                                  const QString &user);

// Replaces the line of the sign-in, or adds one, keeping the other lines; the file is written whole through a
// temporary file made readable by its owner only, so the password is never in a file others can read. Throws
// Exception when the file cannot be written.
void WritePasswordFile(const QString &path, const QString &host, int port, const QString &database,
                       const QString &user, const QString &password);
