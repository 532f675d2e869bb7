/*
 * Reads and writes the settings in Korvex.INI, points the machine's data source at a company
 * database, and keeps the sections of companies that live on a database server. The overloads
 * without a folder pass KorvexIniFolder to the ones that take it, so both work on the same file.
 * ResolveProjectPath starts from SERVERPATH in the registry, falls back on DeriveServerPath, and
 * ends by storing the database file that the next connect opens. Server sections take a separate
 * path: ReadServerDataSource joins a section with its line in the password file, and
 * WriteServerDataSource splits them again.
 */
#include "foundation/uKorvexIni.h"

#include "foundation/CurrentValues.h"
#include "platform/CompanyFile.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/PasswordFile.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QString UnableToConnect = QStringLiteral("Unable to connect.");

// Paths arrive with either separator; inside the program they are native.
QString withSlashes(QString text)
{
    // Later searches look for "/" only, so registry and user paths must pass through here first:
    // "D:\Books\ACME" becomes "D:/Books/ACME".
    return text.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString readKey(const QString &folder, const QString &key, const QString &defaultValue)
{
    return IniFile(KorvexIniPath(folder)).value(QString::fromLatin1(KorvexIniSection), key, defaultValue);
}

} // namespace

QString SearchFieldKey(const QString &documentType, const QString &fieldName)
{
    return documentType + QLatin1Char('>') + fieldName + QStringLiteral("SearchField");
}

QString KorvexIniPath(const QString &folder)
{
    return IniFile::resolveFileName(folder, QString::fromLatin1(KorvexIniFileName));
}

QString KorvexIniFolder()
{
    const QString folder = Current().ProgramPath;
    return folder.isEmpty() ? QDir::currentPath() : folder;
}

QString ReadIniValue(const QString &key)
{
    return ReadIniValue(KorvexIniFolder(), key);
}

QString ReadIniValue(const QString &folder, const QString &key)
{
    return readKey(folder, key, QString::fromLatin1(DefaultIniValue));
}

void WriteIniValue(const QString &key, const QString &value)
{
    WriteIniValue(KorvexIniFolder(), key, value);
}

void WriteIniValue(const QString &folder, const QString &key, const QString &value)
{
    IniFile::writeValue(KorvexIniPath(folder), QString::fromLatin1(KorvexIniSection), key, value);
}

bool ReadPrintOnlyPageNo(const QString &folder)
{
    // A missing key yields the empty default, which does not match, so the answer is then false.
    return readKey(folder, KorvexIniKey::PrintOnlyPageNo, DefaultPrintOnlyPageNo)
               .compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

int ReadStartingPageNo(const QString &folder)
{
    bool ok = false;
    const int page = readKey(folder, KorvexIniKey::StartingPageNo, DefaultStartingPageNo).toInt(&ok);
    // The number is not checked for range: "12a" gives 0, but "-2" comes back as -2.
    return ok ? page : 0;
}

bool ReadAppendIndexPage(const QString &folder)
{
    // Unlike ReadPrintOnlyPageNo, this comparison is case-sensitive: "True" leaves the index page
    // off.
    return readKey(folder, KorvexIniKey::AppendIndexPage, DefaultAppendIndexPage) == QLatin1String("true");
}

bool IsCompanyId(const QString &text)
{
    // The pattern admits no separator, dot or bracket, which lets callers join an accepted name
    // straight into a file name or a section name.
    static const QRegularExpression id(QStringLiteral("^[A-Za-z][A-Za-z0-9]{0,14}$"));
    return id.match(text).hasMatch();
}

QString ReadDataSourceFile()
{
    return Registry::ReadString(QString::fromLatin1(DataSourceKey), QString::fromLatin1(DataSourceFileValue));
}

void WriteDataSourceFile(const QString &value)
{
    const QString key = QString::fromLatin1(DataSourceKey);
    if (Registry::KeyExists(key))
        Registry::WriteString(key, QString::fromLatin1(DataSourceFileValue), value);
}

QString DeriveServerPath()
{
    const QString source = QString::fromLatin1(DataSourceKey);
    if (!Registry::KeyExists(source)) {
        ShowMessage(UnableToConnect);
        return QString();
    }
    const QString dbq = withSlashes(ReadDataSourceFile());
    // Cutting after the last separator keeps it in the result: "D:/Books/ACME.x" gives
    // "D:/Books/". The stored value then serves later calls without being derived again.
    const qsizetype cut = dbq.lastIndexOf(QLatin1Char('/'));
    if (cut < 0)
        return QString();   // no folder to recover; SERVERPATH stays as it is
    const QString folder = dbq.left(cut + 1);
    Registry::WriteString(KorvexMakerKey, ServerPathValue, folder);
    return folder;
}

// Every path returns 1, failures included, so the result says nothing about success. A caller that
// needs to know must pass databaseFile: it is cleared first and filled only after DBQ has been
// written.
int ResolveProjectPath(const QString &projectName, QString *databaseFile)
{
    if (databaseFile)
        databaseFile->clear();
    const QString maker = QString::fromLatin1(KorvexMakerKey);
    Registry::CreateKey(maker);
    QString folder = withSlashes(Registry::ReadString(maker, ServerPathValue));
    if (folder.isEmpty())
        folder = DeriveServerPath();
    // An empty folder must stay empty. A lone "/" would pass for a known folder below and send the
    // lookup to the root.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');

    const QString extension = QString::fromLatin1(CompanyFileExtension);
    const QString name = withSlashes(projectName.trimmed());
    QString file;
    if (name.contains(QLatin1Char('/'))) {
        // A full path from the browse button: only an existing company file, in canonical form.
        const QFileInfo given(name + extension);
        const QFileInfo found(IniFile::resolveFileName(given.absolutePath(), given.fileName()));
        // The canonical path is empty for a file that does not exist and follows links otherwise,
        // so the extension is tested on the link's target, not on the name that was given.
        const QFileInfo canonical(found.canonicalFilePath());
        if (!found.isFile() || !canonical.fileName().endsWith(extension, Qt::CaseInsensitive)) {
            ShowMessage(QStringLiteral("Company database %1 not found.").arg(QDir::toNativeSeparators(given.filePath())));
            return 1;
        }
        file = canonical.filePath();
    } else {
        if (!IsCompanyId(name)) {
            ShowMessage(QStringLiteral("\"%1\" is not a valid company name.").arg(projectName));
            return 1;
        }
        // Existence is not tested on this branch. Without a folder, the bare file name is what
        // gets stored.
        file = folder.isEmpty() ? name + extension : IniFile::resolveFileName(folder, name + extension);
    }

    const QString source = QString::fromLatin1(DataSourceKey);
    if (!Registry::KeyExists(source)) {
        ShowMessage(UnableToConnect);
        return 1;
    }
    Registry::WriteString(source, DataSourceFileValue, file);
    if (databaseFile)
        *databaseFile = file;
    return 1;
}

ServerDataSource ReadServerDataSource(const QString &companyId)
{
    return ReadServerDataSource(KorvexIniFolder(), companyId);
}

ServerDataSource ReadServerDataSource(const QString &folder, const QString &companyId)
{
    ServerDataSource out;
    const QString iniPath = KorvexIniPath(folder);
    const IniFile ini(iniPath);
    const QString section = QStringLiteral("server ") + companyId.trimmed();
    if (!IsCompanyId(companyId.trimmed()) || !ini.hasSection(section))
        return out;
    // Set before the remaining checks, so a company with a faulty section is reported through
    // Error instead of looking like one without a server.
    out.Found = true;
    const QString kind = ini.value(section, QStringLiteral("kind")).trimmed().toLower();
    if (kind != QLatin1String("postgres")) {
        out.Error = QStringLiteral("The data source of %1 in %2 has the kind \"%3\"; only \"postgres\" is known.")
                        .arg(companyId, QDir::toNativeSeparators(iniPath), kind);
        return out;
    }
    TDatabase::ServerSource &src = out.Source;
    src.host = ini.value(section, QStringLiteral("host"));
    src.database = ini.value(section, QStringLiteral("database"));
    src.user = ini.value(section, QStringLiteral("user"));
    const QString port = ini.value(section, QStringLiteral("port"), QStringLiteral("5432"));
    bool ok = false;
    src.port = port.toInt(&ok);
    // A missing port has already become 5432; a written one must lie in 1 to 65535, so "0" and
    // "70000" are both refused.
    if (!ok || src.port <= 0 || src.port > 65535 || src.host.isEmpty() || src.database.isEmpty() || src.user.isEmpty()) {
        out.Error = QStringLiteral("The data source of %1 in %2 needs a host, a port, a database and a user.")
                        .arg(companyId, QDir::toNativeSeparators(iniPath));
        return out;
    }
    QString passfile = ini.value(section, QStringLiteral("passfile"));
    if (passfile.isEmpty())
        passfile = IniFile::resolveFileName(QFileInfo(iniPath).absolutePath(), QString::fromLatin1(PasswordFileName));
    // The line is looked up with the exact values read from the section, so changing the host,
    // port, database or user there can also change which password is found.
    const PasswordFileLine line = ReadPasswordFile(passfile, src.host, src.port, src.database, src.user);
    out.Error = line.Error;
    src.password = line.Password;
    return out;
}

void WriteServerDataSource(const QString &folder, const QString &companyId, const TDatabase::ServerSource &source)
{
    // Checked before anything is written, so a refused identifier leaves both files untouched.
    if (!IsCompanyId(companyId.trimmed()))
        throw Exception(QStringLiteral("\"%1\" is not a valid company identifier.").arg(companyId));
    // An empty password skips the password file, and a line already stored there stays in force.
    if (!source.password.isEmpty())
        WritePasswordFile(IniFile::resolveFileName(folder, QString::fromLatin1(PasswordFileName)), source.host, source.port,
                          source.database, source.user, source.password);
    const QString path = KorvexIniPath(folder);
    const QString section = QStringLiteral("server ") + companyId.trimmed();
    // Each value is a separate write to the file: if one throws, the values written before it
    // remain.
    IniFile::writeValue(path, section, QStringLiteral("kind"), QStringLiteral("postgres"));
    IniFile::writeValue(path, section, QStringLiteral("host"), source.host);
    IniFile::writeValue(path, section, QStringLiteral("port"), QString::number(source.port));
    IniFile::writeValue(path, section, QStringLiteral("database"), source.database);
    IniFile::writeValue(path, section, QStringLiteral("user"), source.user);
}

void RemoveServerDataSource(const QString &folder, const QString &companyId)
{
    // The section name must be built exactly as in the read and write functions, trimming
    // included, or the removal would miss the section.
    IniFile::deleteSection(KorvexIniPath(folder), QStringLiteral("server ") + companyId.trimmed());
}
