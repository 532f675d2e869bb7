/*
 * Turns a project ID into a company file, connects the designer to it and checks who may sign in.
 * An ID is first resolved to an existing file; the file is then opened with the template, if there
 * is one, and accepted only if it holds two design tables of its own. The open and the user check
 * take the database from the caller, so a login can try a project on a side connection before the
 * shared one moves. Most refusals come back as an empty path or false, often after a message has
 * been shown.
 */
#include "designer/UFormwrightDM.h"

#include "foundation/PasswordHash.h"
#include "foundation/uCompany.h"
#include "foundation/uDebugForm.h"
#include "foundation/uKorvexIni.h"
#include "platform/CompanyFile.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "platform/SchemaCatalogue.h"
#include "platform/TQuery.h"

#include <QDir>
#include <QFileInfo>

namespace {

TFormwrightDM *s_instance = nullptr;

// The shared queries: those of the project connection, then those whose user sets the database.
const char *const ProjectQueries[] = {"GenQuery", "MapDetails", "Expression", "InputSQL", "Sequence", "QBlob",
                                      "NewGenQuery", "Purpose"};
const char *const FreeQueries[] = {"qryPropertyName", "qrySQL", "qryTransDesc", "qryTemp", "qryKorvexFunction",
                                   "qryKorvexUser", "qryPrintDoc", "qryEDoc"};

// Gives a folder forward slashes and one at the end, which GetExeParentFolder relies on; an empty
// folder stays empty instead of becoming the root.
QString withSlash(QString folder)
{
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// Whether the canonical file lies inside the canonical folder.
bool isInside(const QString &canonicalFile, const QString &folder)
{
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    // The added slash stops a sibling from matching: with folder /k/DATA, the file /k/DATA2/x does
    // not start with /k/DATA/. A folder that does not exist has an empty canonical path and
    // contains nothing.
    return !canonicalFolder.isEmpty() && canonicalFile.startsWith(canonicalFolder + QLatin1Char('/'));
}

} // namespace

TFormwrightDM::TFormwrightDM(QObject *parent) : QObject(parent), m_programFolder(withSlash(QDir::currentPath()))
{
    setObjectName(QStringLiteral("FormwrightDM"));
    for (const char *name : ProjectQueries)
        TQuery::GetQuery(QString::fromLatin1(name), QString::fromLatin1(FormwrightDBName), this);
    for (const char *name : FreeQueries)
        TQuery::GetQuery(QString::fromLatin1(name), QString(), this);
    GenQuery = TQuery::GetQuery(QStringLiteral("GenQuery"), QString::fromLatin1(FormwrightDBName), this);
    DSQryGrid = new TDataSource(this);
    DSQryGrid->setObjectName(QStringLiteral("DSQryGrid"));
    DatabaseName = FormwrightDB.DatabaseName();
    s_instance = this;
}

// QObject deletes its children only after this class's own members are gone, so the queries are
// deleted here by hand.
TFormwrightDM::~TFormwrightDM()
{
    // The queries go before the connections they run on.
    qDeleteAll(findChildren<TQuery *>(Qt::FindDirectChildrenOnly));
    // A module created later has taken over the pointer and must stay registered.
    if (s_instance == this)
        s_instance = nullptr;
}

TFormwrightDM *TFormwrightDM::Instance()
{
    return s_instance;
}

QString TFormwrightDM::GetExeParentFolder() const
{
    const QString folder = m_programFolder;
    // The search starts before the closing slash: for C:/Korvex/Bin/ (14 characters) it starts at
    // index 12, finds the slash at 9 and keeps C:/Korvex/. Without a parent the folder itself is
    // returned.
    const int at = folder.lastIndexOf(QLatin1Char('/'), folder.size() - 2);
    return at < 0 ? folder : folder.left(at + 1);
}

// An empty result means ProjectFile has already told the user, and the data source is left as it
// was.
QString TFormwrightDM::ConfigureProjectDataSource(const QString &projectId)
{
    const QString file = ProjectFile(projectId);
    if (!file.isEmpty())
        WriteProjectDataSource(file);
    return file;
}

// A slash of either kind marks the ID as a path; otherwise it must pass IsCompanyId before a file
// name is built from it. Each refusal shows the message and returns an empty string, so callers
// need only test for that.
QString TFormwrightDM::ProjectFile(const QString &projectId) const
{
    const QString id = projectId.trimmed();
    const QString root = GetExeParentFolder();
    const QString refused = id + QStringLiteral(" is not a valid Korvex Project ID.");
    QString file;
    if (id.contains(QLatin1Char('/')) || id.contains(QLatin1Char('\\'))) {
        // A full path without its extension: only an existing company file inside the data folder, canonical.
        file = DataFolderFile(id + QString::fromLatin1(CompanyFileExtension));
        if (file.isEmpty()) {
            ShowMessage(refused);
            return {};
        }
    } else {
        if (!IsCompanyId(id)) {
            ShowMessage(refused);
            return {};
        }
        file = CompanyFilePath(root, id);
        if (!QFileInfo(file).isFile()) {
            ShowMessage(refused);
            return {};
        }
    }
    return file;
}

void TFormwrightDM::WriteProjectDataSource(const QString &databaseFile) const
{
    const QString source = QString::fromLatin1(DataSourceKey);
    // The file is written only when the data source key already exists; the key is not created
    // here.
    if (Registry::KeyExists(source))
        WriteDataSourceFile(QDir::toNativeSeparators(databaseFile));
    else
        ShowMessage(QStringLiteral("Unable to connect."));
}

bool TFormwrightDM::ConnectFormwrightDB(const QString &projectId, const QString &databaseFile, const QString &password)
{
    // SQLite project files carry no password of their own: the administrator's password is not handed on.
    Q_UNUSED(password);
    GenQuery->Close();
    RootFolder = GetExeParentFolder();
    DatabaseName = FormwrightDB.DatabaseName();
    if (!ConnectProjectDatabase(FormwrightDB, projectId, databaseFile))
        return false;
    // Set last, so a refused project leaves the previous ID in place.
    ProjectID = projectId;
    return true;
}

bool TFormwrightDM::ConnectProjectDatabase(TDatabase &database, const QString &projectId, const QString &databaseFile)
{
    database.Close();
    const QString templateFile = TemplateFilePath(GetExeParentFolder());
    // Set between the close and the open; an empty name clears a template left from an earlier
    // project when this installation has none.
    database.SetTemplateFile(QFileInfo::exists(templateFile) ? QFileInfo(templateFile).absoluteFilePath() : QString());
    try {
        database.Open(databaseFile);
    } catch (const Exception &e) {
        if (TraceOn())
            Trace(QStringLiteral("# 1#Project connect failed: ") + e.Message());
        return false;
    }

    TQuery probeQuery(nullptr, database.DatabaseName());
    const auto probe = [&](const char *table) {
        return HasDesignTable(probeQuery, database.DatabaseName(), QString::fromLatin1(table));
    };
    // This refusal is silent and leaves the wording to the caller, unlike the next one. Both close
    // the database again.
    if (!probe("TRANSDEFMASTER")) {
        database.Close();
        return false;
    }
    if (!probe("QUERYMASTER")) {
        QString quoted = projectId;
        // Doubles quotes inside the quoted ID: O'Neil is shown as 'O''Neil'.
        quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
        ShowMessage(QLatin1Char('\'') + quoted + QStringLiteral("' is not a valid Korvex User."));
        database.Close();
        return false;
    }
    return true;
}

QString TFormwrightDM::DataFolderFile(const QString &path) const
{
    QString given = path.trimmed();
    given.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Compares whole path segments, so a/../b is refused while a..b is not.
    if (given.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return {};
    const QFileInfo info(given);
    const QFileInfo found(IniFile::resolveFileName(info.absolutePath(), info.fileName()));
    // The canonical path has symbolic links resolved, so a link inside the data folder that leads
    // outside it fails the check below.
    const QString canonical = found.canonicalFilePath();
    const QString dataFolder = IniFile::resolveFileName(GetExeParentFolder(), QStringLiteral("DATA"));
    if (!found.isFile() || !isInside(canonical, dataFolder)
        || !canonical.endsWith(QString::fromLatin1(CompanyFileExtension), Qt::CaseInsensitive))
        return {};
    return canonical;
}

bool TFormwrightDM::HasDesignTable(TQuery &query, const QString &databaseName, const QString &table)
{
    // The table must be the file's own: the template attached beside it holds the design tables too.
    try {
        query.Close();
        query.SetDatabaseName(databaseName);
        if (!SchemaCatalogue::TableExists(databaseName, table))
            return false;
        query.SetSQL(QStringLiteral("SELECT COUNT(*) as Cnt FROM ") + SqlDialect::quoteIdent(table));
        query.Open();
        // Reading the count proves the table can be queried; the number itself does not matter,
        // and an empty table passes.
        query.FieldByName(QStringLiteral("Cnt")).AsInteger();
        query.Close();
        return true;
    } catch (const Exception &) {
        query.Close();
        return false;
    }
}

// An empty database name means the project connection. Database errors from the lookup are not
// caught here; the login shows their message.
bool TFormwrightDM::CheckDesignerUser(const QString &userName, const QString &password, const QString &databaseName)
{
    TQuery users(nullptr, databaseName.isEmpty() ? DatabaseName : databaseName);
    users.SetSQL(QStringLiteral("Select * from KORVEXUSERS"));
    users.Open();
    if (!users.Locate(QStringLiteral("UserName;Enabled"), QVariantList{userName, QStringLiteral("T")},
                      TQuery::CaseInsensitive)) {
        users.Close();
        return false;
    }
    const TField stored = users.FieldByName(QStringLiteral("UserPassword"));
    // A null password is passed on as no value, distinct from an empty string.
    const PasswordCheck check =
        VerifyStoredPassword(stored.IsNull() ? std::nullopt : std::optional<QString>(stored.AsString()), password);
    // Level and ID are read before the close, because the same query object may run the update
    // below.
    const int level = int(users.FieldByName(QStringLiteral("NodeLevel")).AsInteger());
    const qint64 userId = users.FieldByName(QStringLiteral("KorvexUsersid")).AsInteger();
    users.Close();
    // Levels 1 and 2 are refused even with the right password, and before the rehash, so a refused
    // sign-in writes nothing.
    if (!check.Matches || level == 1 || level == 2)
        return false;

    if (check.Rehash) {
        // The sign-in does not depend on it: a row that cannot be written keeps its older form.
        try {
            users.SetSQL(QStringLiteral("UPDATE KORVEXUSERS SET UserPassword = :pwd WHERE KorvexUsersid = :id"));
            users.ParamByName(QStringLiteral("pwd")).SetAsString(HashPassword(password));
            users.ParamByName(QStringLiteral("id")).SetAsInteger(userId);
            users.ExecSQL();
        } catch (const Exception &e) {
            if (TraceOn())
                Trace(QStringLiteral("# 2#Password not stored as a hash: ") + e.Message());
        }
    }
    return true;
}

QString TFormwrightDM::DbaPassword() const
{
    const QString scrambled = ReadIniValue(m_programFolder, QString::fromLatin1(DesignerIniKey::DbaPassword));
    const QString password = UnscramblePassword(scrambled);
    if (!password.isEmpty())
        return password;
    // Used when the first entry is missing or unscrambles to nothing; this entry is returned as
    // stored, without unscrambling.
    return ReadIniValue(m_programFolder, QString::fromLatin1(DesignerIniKey::DefaultDbaPassword));
}

#include "moc_UFormwrightDM.cpp"
