#pragma once
// Values that belong to a data source (the DOS migration folder, the project's database file), kept in section
// "korvex" of the configuration file in the designer's program folder. The data-source key only names the source
// for the caller; it decides nothing about where the value is kept, and nothing is created for it.
#include <QSqlDatabase>
#include <QString>

inline constexpr const char *DosDataSourceKey = "SOFTWARE\\ODBC\\ODBC.INI\\DOSDB";
inline constexpr const char *ProjectDataSourceKey = "SOFTWARE\\ODBC\\ODBC.INI\\RudazoVovadiZIR";

namespace DsnKey {
inline constexpr const char *DefaultDir = "DefaultDir";   // the DOS migration folder last used
inline constexpr const char *DBQ = "DBQ";                 // the designer's remembered project file
inline constexpr const char *DosDriver = "DosDriver";     // Qt driver of the DOS source ("" is QSQLITE)
inline constexpr const char *DosDatabase = "DosDatabase"; // its database; a bare SQLite file is in DefaultDir
} // namespace DsnKey

// Writes the value and answers true; throws Exception when the file cannot be written.
bool WriteDsnSetting(const QString &programFolder, const QString &dataSourceKey, const QString &name, const QString &value);
// The value, "" when the file or the key is missing.
QString ReadDsnSetting(const QString &programFolder, const QString &dataSourceKey, const QString &name);

// Connection names of the migration run and of the conversion map editor; both are the DOS source.
inline constexpr const char *DosDbConnection = "dosdb";
inline constexpr const char *DosMapConnection = "DOSKorvex";

// Opens the DOS source, as the configuration file in the program folder describes it, read-only under that
// connection name. Throws Exception naming a missing database.
QSqlDatabase OpenDosSource(const QString &programFolder, const QString &connectionName);
