#pragma once
// What the library exchange shares: the database users of a library and the names the meta tables give.
//
// A library "database user" is a project file beside the library's own file (the folder of the library
// connection's file), named after the user. Its tables are reached by attaching the file, outside any transaction,
// under an alias made from the user name: the name itself, or "u_" + the name where the name is one SQLite keeps for
// itself ("MAIN", "TEMP") or the template's alias ("TARNSOURCE").
//
// Names read from the meta tables and from package files never reach SQL text unchecked: each must be an
// identifier that the schema catalogue knows, and is quoted.
#include <QString>
#include <QStringList>

namespace LibraryTables {

// The users of the library connection, in capitals and sorted: the project files of its folder other than the
// library itself whose names are identifiers.
QStringList Users(const QString &databaseName);
// The alias of a user's attached file.
QString UserAlias(const QString &user);
// The file of a user that Users lists; a user that is not listed is refused by name: "Unknown user <USER>".
QString UserFile(const QString &databaseName, const QString &user);
// Attaches the file of a user that Users lists (once per connection; refused inside a transaction) and answers
// its alias. A user that is not listed is refused by name: "Unknown user <USER>".
QString AttachUser(const QString &databaseName, const QString &user);

// The quoted name of a table: of the main database, or of the attached database schema. Refuses a name that is
// no identifier or no such table: "Unknown table <table>".
QString Table(const QString &databaseName, const QString &table, const QString &schema = {});
// The quoted name of a column of that table: "Unknown column <table>.<column>".
QString Column(const QString &databaseName, const QString &table, const QString &column, const QString &schema = {});

// The tables DEFTABLES lists, each once, in capitals, in ascending order ("desc" for descending); every one
// checked against the main database's catalogue.
QStringList DefinitionTables(const QString &databaseName, bool descending = false);

// The staging table of a design table: "TEMP" + the name in capitals.
inline QString StagingName(const QString &table) { return QStringLiteral("TEMP") + table.toUpper(); }
// Drops and re-creates the staging table of every DEFTABLES table, empty, with the design table's columns.
void ResetStagingTables(const QString &databaseName);

} // namespace LibraryTables
