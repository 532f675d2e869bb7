#pragma once
// Connects a database object for a database kind, the way the designer re-creates its "Korvex" alias. The kind is
// compared trimmed and without regard to case:
//   "access"   the project file named by the argument; an empty argument is the project data source's file (DBQ);
//   "postgres" the database named by the argument, lower-cased, on the PostgreSQL server of the settings below;
//              a server that is down or refuses the sign-in fails with "DataBase Error : Exception During Creation
//              Of Alias" and the server's reason;
//   "mysql", "mssql", "oracle"   no driver: fail with "Failed During Creation Of New Alias";
//   "paradox"  no driver: fails with the same message.
// For every kind but "access" an empty argument answers false at once, and any other kind answers false; both leave
// the database object as it was. Otherwise the object is closed first, and a failure leaves it closed: a file that
// cannot be opened shows "Failed During Creation Of New Alias" (missing) or "DataBase Error : Exception During
// Creation Of Alias".
#include <QString>

class TDatabase;

// The settings of the "postgres" kind: keys of section "korvex" of Korvex.INI in the designer's folder, and the
// password of the password file there (PasswordFile.h) for that host, port, database and user, else the default.
namespace AliasSetting {
inline constexpr const char *PostgresHost = "PostgresHost"; // a host name, an address or the server's socket folder
inline constexpr const char *PostgresPort = "PostgresPort";
inline constexpr const char *PostgresUser = "PostgresUser";
inline constexpr const char *DefaultPostgresHost = "localhost";
inline constexpr int DefaultPostgresPort = 5432;
inline constexpr const char *DefaultPostgresUser = "postgres";
inline constexpr const char *DefaultPostgresPassword = "qzmt";
} // namespace AliasSetting

// settingsFolder: the folder of the designer's Korvex.INI and password file; the working folder when empty.
bool CreateAliasByKind(TDatabase &database, const QString &argument, const QString &kind, const QString &settingsFolder = {});
