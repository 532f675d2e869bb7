#pragma once
// The workstation's configuration file "Korvex.INI" (section "korvex") and the two machine-wide values that
// turn a company (project) name into the data source's database file before each connect.
//
// The file is opened for every single read or write; nothing is cached. Its folder is the runtime's
// ProgramPath (the working folder when that is not set yet); the designer passes the folder of its program file.
// The file name is matched without regard to case within the folder, so "KORVEX.INI" is the same file.
#include "platform/CompanyFile.h"
#include "platform/PasswordFile.h"
#include "platform/TDatabase.h"

#include <QString>

// File, section and registry places.
inline constexpr const char *KorvexIniFileName = "Korvex.INI";
inline constexpr const char *KorvexIniSection = "korvex";
inline constexpr const char *KorvexMakerKey = "SOFTWARE\\FENNMARK\\KORVEX";
inline constexpr const char *ServerPathValue = "SERVERPATH";

// Keys of the runtime, with their defaults.
namespace KorvexIniKey {
inline constexpr const char *TraceAppLoad = "TraceAppLoad";         // any non-empty text turns tracing on at start
inline constexpr const char *LastLogin = "LastLogin";               // last company (project) name
inline constexpr const char *LastCompany = "LastCompany";           // chosen company's identifier; written only
inline constexpr const char *MoveOnEnter = "MoveOnEnter";           // "t" (any case): move on Enter
inline constexpr const char *OrderListValues = "OrderListValues";   // "t" (any case): ordered list values
inline constexpr const char *PrintOnlyPageNo = "printonlypageno";   // "true" (any case): page number only
inline constexpr const char *StartingPageNo = "startingpageno";     // first page number of a printout
inline constexpr const char *AppendIndexPage = "AppendIndexPage";   // exactly "true": index page on
} // namespace KorvexIniKey

inline constexpr const char *DefaultIniValue = "";
inline constexpr const char *DefaultPrintOnlyPageNo = "";
inline constexpr const char *DefaultStartingPageNo = "0";
inline constexpr const char *DefaultAppendIndexPage = "false";

// The key of the search field last chosen for a field of a document type: "SALES>QTYSearchField".
QString SearchFieldKey(const QString &documentType, const QString &fieldName);

// The path of the configuration file in folder (its existing spelling, else "Korvex.INI").
QString KorvexIniPath(const QString &folder);
// The runtime's folder of the file: ProgramPath of the current values, else the working folder.
QString KorvexIniFolder();

// The key of section "korvex", or "" when the file, section or key is missing.
QString ReadIniValue(const QString &key);
QString ReadIniValue(const QString &folder, const QString &key);
// Writes the key, creating file, section and key as needed. Throws Exception when the file cannot be written.
void WriteIniValue(const QString &key, const QString &value);
void WriteIniValue(const QString &folder, const QString &key, const QString &value);

// The print engine's and the query output's own reads, with their defaults.
bool ReadPrintOnlyPageNo(const QString &folder);    // "true" in any case
int ReadStartingPageNo(const QString &folder);      // a text that is not a whole number counts as 0
bool ReadAppendIndexPage(const QString &folder);    // exactly "true"

// The data source's DBQ ("" when the data source is missing), and its write, done only when the data source's key
// exists.
QString ReadDataSourceFile();
void WriteDataSourceFile(const QString &value);

// Points the data source at the company database of projectName and answers 1. A name holding a separator is a
// full path without the extension and must name an existing company file; other names must be company
// identifiers and are looked up in SERVERPATH (recovered from the data source when empty). The database file
// written as DBQ is returned in databaseFile, so the connect that follows opens exactly this file; it stays
// empty when DBQ was not written (the message says why).
int ResolveProjectPath(const QString &projectName, QString *databaseFile = nullptr);
// SERVERPATH recovered from the data source's current DBQ (its folder, with the trailing separator), stored as
// SERVERPATH; "" when the data source is missing ("Unable to connect.") or DBQ names no folder.
QString DeriveServerPath();

// True when text is a valid company identifier: a letter, then up to 14 letters or digits.
bool IsCompanyId(const QString &text);

// A company that lives on a database server is named by a section "[server <COMPANYID>]" of Korvex.INI:
//   kind=postgres  host=<name, address or socket folder>  port=5432  database=<name>  user=<name>
// Its password is never in Korvex.INI: it is read from the password file "Korvex.pgpass" beside it (or the file
// that the key "passfile" names), lines "host:port:database:user:password" with "*" matching anything and "\"
// before ":" or "\", as the server's own password files are written; the file must be readable by its owner
// only. Without a matching line the password is empty (the server may trust the user).
struct ServerDataSource
{
    bool Found = false;             // the company has a server section
    TDatabase::ServerSource Source; // where it is, who signs in, the password
    QString Error;                  // why the section cannot be used ("" when it can)
};
ServerDataSource ReadServerDataSource(const QString &companyId);
ServerDataSource ReadServerDataSource(const QString &folder, const QString &companyId);

// Writes the company's server section and, when the source has a password, its line in the password file of
// folder (made readable by its owner only; a line for the same host, port, database and user is replaced).
void WriteServerDataSource(const QString &folder, const QString &companyId, const TDatabase::ServerSource &source);
// Removes the company's server section; the password file is left as it is.
void RemoveServerDataSource(const QString &folder, const QString &companyId);
