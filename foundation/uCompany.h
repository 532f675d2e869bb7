#pragma once
// Company databases of an installation: the file "DATA/<id>.mdb" under the installation root, the company list
// (table COMPANY of the template "BIN/TARNSOURCE.mdb") and the logic of the three company dialogs:
// - TCompanyEditor creates a company from the template or edits the signed-in company's settings;
// - ListCompanies, FindCompanyRow and SwitchCompany choose a company and sign in to it;
// - TCompanyDeleter removes a company's file and list row after a sign-in to it.
// The dialogs work on connections of their own and never on the runtime's. The data source's DBQ is still
// written before each of their connects for the other programs; the connect itself opens the path just resolved.
// The window side plugs the login and the menu explorer in through CompanyHooks().
#include "foundation/CurrentValues.h"
#include "platform/TDatabase.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// ---- Installation paths ---------------------------------------------------------------------------------------

// The installation root from the data source's DBQ: the text before the last whole folder component named "DATA",
// else "BIN" (compared without regard to case), with its separator; "" when DBQ is missing or names neither.
QString GetInstallRoot();
QString InstallRootOf(const QString &databaseFile);
// (The data source's DBQ is read and written by ReadDataSourceFile and WriteDataSourceFile of uKorvexIni.h.)
// "<root>DATA/<id>.mdb" with the folder and file names found without regard to case. Raises Exception when id is
// not a company identifier, so no other text ever becomes a path.
QString CompanyFilePath(const QString &root, const QString &id);
// "<root>BIN/TARNSOURCE.mdb", found without regard to case.
QString TemplateFilePath(const QString &root);
bool CompanyFileExists(const QString &id);

// ---- Periods --------------------------------------------------------------------------------------------------

// The last calendar day of the month n months after (before, for negative n) the month of date.
QDate MonthEndAfter(int n, const QDate &date);
// One day before the same day and month a year later (29 February gives 28 February in a year without one).
QDate DualYearEnd(const QDate &dualStart);
bool IsPeriodValid(const QDate &start, const QDate &end);
// S <= DS < E, or DS < S < DE < E.
bool IsDualPeriodValid(const QDate &start, const QDate &end, const QDate &dualStart, const QDate &dualEnd);

struct TDefaultPeriods
{
    QDate FinYrStart, FinYrEnd, DualFinYrStart, DualFinYrEnd;
};
// 1 April of the year to the end of the eleventh month after; the dual year 1 January to 31 December.
TDefaultPeriods SetDefaultPeriods(int year);

// ---- The values of the company dialog -------------------------------------------------------------------------

struct TCompanyValues
{
    QString CompanyId, CompanyName;
    QDate FinYrStart, FinYrEnd;
    QString DateFormat, DebitRep, CreditRep;
    QString BaseCurrency1, BaseCurrency2;   // the chosen MAINCURR texts ("" when none)
    QString Address1, Address2, City, State, PhoneNo, FaxNo, DBankName, Country, EmailID, WebSite;
    QString SSTNo, CSTNo, PanNo, ExciseNo, PFNo, ESINo, PTaxNo;
    QDate SSTDate, CSTDate;
    bool SSTDateChecked = false, CSTDateChecked = false;
    bool PFApplicable = false, ESIApplicable = false, PTaxApplicable = false;
    bool DualFinYear = false;
    QDate DualFinYrStart, DualFinYrEnd;
    // The data source: a file in DATA (the default), or a database on a PostgreSQL server. An empty database
    // name is the identifier in lower case.
    bool OnServer = false;
    QString Host, Port, Database, User, Password;
};

// A company identifier as OK accepts it: a letter, then up to 14 letters or digits, after trimming.
bool IsCompanyIdValid(const QString &text);
// The format is not empty and today's date written with it reads back, in the same format, as today.
bool IsDateFormatValid(const QString &format);
// A date format of the "dd/mm/yyyy" kind (m for month, any case) in Qt's form.
QString QtDateFormat(const QString &format);

// The first failing check of OK: its message and the objectName of the control to focus ("" for none).
struct TCompanyRefusal
{
    QString Message;
    QString FocusControl;
};
TCompanyRefusal CheckCompanyValues(const TCompanyValues &values);
// The server source of a company on a server as the dialog's values give it.
TDatabase::ServerSource ServerSourceOf(const TCompanyValues &values);
// A company identifier names a company already: its file exists or Korvex.INI has its server section.
bool CompanyExists(const QString &id);

// ---- Hooks of the window side ---------------------------------------------------------------------------------

enum class TCompanyLoginResult { SignedIn, Cancelled, Ending };

struct TCompanyHooks
{
    // The company the program is signed in to (TPDM.ProjectName).
    std::function<QString()> SignedInProject;
    // The login over the running program for project: connect, claim a number, check the user. SignedIn only
    // after all of it succeeded; the running session stays as it was otherwise. Ending: the program is ending.
    std::function<TCompanyLoginResult(const QString &project)> SwitchLogin;
    // The login that a deletion asks for: the user's name and password checked on the open connection
    // databaseName of the company; false when the user cancels.
    std::function<bool(const QString &companyId, const QString &databaseName)> CheckLogin;
    // Rebuilds the menu explorer for the new company and user, and collapses it behind the selection dialog.
    std::function<void()> RebuildExplorer;
    std::function<void()> CollapseExplorer;
};
TCompanyHooks &CompanyHooks();

// ---- Creation and editing -------------------------------------------------------------------------------------

class TCompanyEditor
{
public:
    enum class Variant { Runtime, Designer };
    enum class Outcome { Saved, AddedToList, Abandoned, Failed };

    // mode 0 creates, 1 edits the signed-in company.
    TCompanyEditor(int mode, Variant variant = Variant::Runtime);
    ~TCompanyEditor();
    TCompanyEditor(const TCompanyEditor &) = delete;
    TCompanyEditor &operator=(const TCompanyEditor &) = delete;

    int Mode() const { return m_mode; }
    Variant DialogVariant() const { return m_variant; }

    // Showing the dialog: keeps DBQ, connects ImpDB to the signed-in company (the file of the data module's open
    // connection; the one DBQ names when there is none), reads its currencies and the country, and (edit mode)
    // that company's values, which Save writes back to the same file. Answers false after "Invalid Korvex User.".
    bool Load();
    const QStringList &Currencies() const { return m_currencies; }
    const QString &Country() const { return m_country; }
    // The values the dialog starts with: default periods (create) or the stored ones (edit).
    const TCompanyValues &Initial() const { return m_initial; }
    // After Load: the signed-in company lives on a server.
    bool EditsServerCompany() const { return m_companyOnServer; }

    // OK after its checks passed: writes the company and its list row, shows the outcome's message and puts DBQ
    // back as it was, whatever happens. Failed keeps the dialog open; a file made by this run is removed then.
    Outcome Save(const TCompanyValues &values);

    // Answered after a Save.
    const QString &SavedDataSourceFile() const { return m_savedDataSourceFile; }

private:
    bool reconnect(const QString &file);
    bool reconnectCompany();   // the signed-in company's file or server database
    void loadCompanyValues();
    QString readCountry();
    void writeDefaults(const TCompanyValues &v, const QString &country);
    void writeDesignerControl(const TCompanyValues &v);
    void writeCompanyList(const TCompanyValues &v);
    Outcome create(const TCompanyValues &v);
    Outcome createOnServer(const TCompanyValues &v);
    Outcome update(const TCompanyValues &v);

    int m_mode;
    Variant m_variant;
    std::unique_ptr<TDatabase> m_db;
    QString m_savedDataSourceFile;
    QString m_companyFile;
    // The signed-in company when it lives on a server (edit mode works there).
    bool m_companyOnServer = false;
    TDatabase::ServerSource m_companyServer;
    QString m_root;
    QStringList m_currencies;
    QString m_country;
    TCompanyValues m_initial;
};

// ---- Selection and switching ----------------------------------------------------------------------------------

struct TCompanyRow
{
    QString CompanyId, CompanyName, Period, ProjectId;
};
struct TCompanyList
{
    bool HasProjectId = false;
    QList<TCompanyRow> Rows;
};
// The list in the template's COMPANY table, ordered by identifier; Period is "<start> - <end>" in the program's
// short date format. Sets the current folder to the installation's "BIN" folder.
TCompanyList ListCompanies();
// Type-ahead: the first row whose identifier starts with text (trimmed, any case); 0 for an empty text, -1 when
// none matches.
int FindCompanyRow(const TCompanyList &list, const QString &text);
// OK on a row: writes LastCompany (with project ids) and LastLogin, signs in there through the hooks and rebuilds
// the explorer. Answers true when the dialog closes; choosing the signed-in company closes it with no login.
bool SwitchCompany(const TCompanyList &list, int row);

// ---- Deletion -------------------------------------------------------------------------------------------------

class TCompanyDeleter
{
public:
    TCompanyDeleter();
    ~TCompanyDeleter();
    TCompanyDeleter(const TCompanyDeleter &) = delete;
    TCompanyDeleter &operator=(const TCompanyDeleter &) = delete;

    // The identifiers of the list; DBQ is left on the signed-in company.
    QStringList Load();
    // OK on an identifier: the sign-in to it (on a connection of its own), the confirmations, the file and the
    // list row. Answers true when the dialog closes.
    bool Delete(const QString &id);

private:
    // The confirmations and the list row around removing the company's database.
    bool deleteCompany(const QString &id, const std::function<bool()> &removeDatabase);
    void pointDataSourceAtSignedIn();

    std::unique_ptr<TDatabase> m_db;
    QString m_root;
};

// Removes the company's file unless a connection holds it open (probed without waiting) and answers true; shows
// the in-use message or the failed delete and answers false. A missing file answers true.
bool RemoveCompanyFile(const QString &root, const QString &id);
// Drops a company's database on its server unless a workstation is connected to it and answers true; shows the
// in-use message, or the server's reason, and answers false.
bool RemoveServerDatabase(const TDatabase::ServerSource &source);

// Carries a company file to a new database on a server and names it there in Korvex.INI of folder: the database
// made, the file's tables and rows copied in one transaction, the section and the password line written. A company
// that Korvex.INI already names as a server's is left as it is and answers false. A failure raises Exception with
// the server's reason after dropping what was made; a database of that name already there is never touched.
bool CarryCompanyToServer(const QString &folder, const QString &id, const QString &file, const TDatabase::ServerSource &source);
