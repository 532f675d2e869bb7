#pragma once
// The designer's data module: the project connection "vedodedav" with the shared queries every designer window and
// engine finds on it by name, the library export's second connection "ExportDB", and the steps of the designer's
// login (the project's data source, the connect with its two probes of the design tables, the user check).
//
// The designer's folder is the working folder at creation (the program starts in BIN): its "Korvex.INI" holds the
// designer's keys, and its parent is the installation root whose "Data" folder holds the projects.
#include "platform/TDatabase.h"

#include <QObject>
#include <QString>

class TQuery;

// The designer's keys in its Korvex.INI.
namespace DesignerIniKey {
inline constexpr const char *BLastLogin = "BLASTLOGIN";     // the project ID last typed at the login
inline constexpr const char *DbaPassword = "dbapassword";   // database administrator's password, scrambled
// The administrator's password used when dbapassword is empty; a setting of the site, never a built-in value.
inline constexpr const char *DefaultDbaPassword = "DefaultDbaPassword";
inline constexpr const char *LastEDoc = "LastEDoc";
inline constexpr const char *LastReport = "LastReport";
inline constexpr const char *NewModule = "NewModule";
} // namespace DesignerIniKey

// A data source: the query that the grids bound to it show.
class TDataSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    TQuery *DataSet = nullptr;     // not owned
};

class TFormwrightDM : public QObject
{
    Q_OBJECT
public:
    // The one database name of the project connection; every designer query runs on it.
    static constexpr const char *FormwrightDBName = "vedodedav";
    static constexpr const char *KorvexDBName = "ExportDB";

    explicit TFormwrightDM(QObject *parent = nullptr);
    ~TFormwrightDM() override;

    // The module of the process (the last one created that still lives), or null.
    static TFormwrightDM *Instance();

    TDatabase FormwrightDB{QString::fromLatin1(FormwrightDBName)};
    TDatabase KorvexDB{QString::fromLatin1(KorvexDBName)};
    // The general work query and the shared queries; owned by the module, found by their names.
    TQuery *GenQuery = nullptr;
    // The data source "DSQryGrid" that shows GenQuery in the SQL text dialog's grid.
    TDataSource *DSQryGrid = nullptr;

    QString RootFolder;     // the parent of the designer's folder, with a trailing separator; set by every connect
    QString DatabaseName;   // the database name of FormwrightDB
    QString ProjectID;      // the project of the last successful connect

    // The designer's folder (its Korvex.INI), with a trailing separator.
    const QString &ProgramFolder() const { return m_programFolder; }
    // The parent of the designer's folder with its trailing separator; the folder itself when it has no parent.
    QString GetExeParentFolder() const;

    // Points the data source at the project's database file and answers it; "" (with the message shown) when the
    // ID names no project: an ID holding a separator must name an existing company file inside the installation's
    // data folder, any other ID must be a company identifier whose file exists there. DBQ is written only for an
    // accepted file.
    QString ConfigureProjectDataSource(const QString &projectId);
    // The same file without touching the data source; WriteProjectDataSource then points it there.
    QString ProjectFile(const QString &projectId) const;
    void WriteProjectDataSource(const QString &databaseFile) const;
    // The canonical path of an existing company file inside the installation's data folder; "" for any other path
    // (one holding "..", another folder, another extension).
    QString DataFolderFile(const QString &path) const;
    // Whether the connection's own file (not the template attached beside it) holds the table and it can be read;
    // the probe runs on the query, which is left closed.
    static bool HasDesignTable(TQuery &query, const QString &databaseName, const QString &table);
    // Connects FormwrightDB to the resolved file and proves that it holds design tables. False leaves the
    // connection closed; a file without QUERYMASTER shows "'<ID>' is not a valid Korvex User." first.
    bool ConnectFormwrightDB(const QString &projectId, const QString &databaseFile, const QString &password);
    // The same on another connection (the login's side connection), leaving FormwrightDB as it is.
    bool ConnectProjectDatabase(TDatabase &database, const QString &projectId, const QString &databaseFile);
    // Name and password against the enabled rows of KORVEXUSERS (names and passwords without regard to case);
    // department and category rows never sign in. A password stored in an older form is stored again as a hash.
    // The check runs on the named connection, FormwrightDB's when none is given.
    bool CheckDesignerUser(const QString &userName, const QString &password, const QString &databaseName = {});
    // The administrator's password: dbapassword unscrambled, else the DefaultDbaPassword setting.
    QString DbaPassword() const;

private:
    QString m_programFolder;
};
