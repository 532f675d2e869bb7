/*
 * Opens a database according to a kind word and tells the caller by a bool whether it is open. The
 * postgres kind gathers host, port, user and password from an INI file and a password file, while
 * access opens a file given by argument or registry. The remaining known kinds end in a message.
 * Failures after the first argument checks go through Fail, which closes the database before
 * reporting.
 */
#include "platform/AliasByKind.h"

#include "platform/CompanyFile.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/PasswordFile.h"
#include "platform/Registry.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"

#include <QDir>
#include <QStringList>

namespace {

const QString FailedAlias = QStringLiteral("Failed During Creation Of New Alias");

// Returns false so that a caller can close, report and leave in one return statement.
bool Fail(TDatabase &database, const QString &message)
{
    database.Close();
    ShowMessage(message);
    return false;
}

const QString AliasException = QStringLiteral("DataBase Error : Exception During Creation Of Alias\n");

// The server and the sign-in of the "postgres" kind for a database.
bool PostgresSource(const QString &folder, const QString &database, TDatabase::ServerSource &src, QString &error)
{
    const IniFile ini(IniFile::resolveFileName(folder, QStringLiteral("Korvex.INI")));
    const QString section = QStringLiteral("korvex");
    // A key left empty has its default.
    auto setting = [&](const char *key, const QString &defaultValue) {
        const QString value = ini.value(section, QString::fromLatin1(key));
        return value.isEmpty() ? defaultValue : value;
    };
    src.host = setting(AliasSetting::PostgresHost, QString::fromLatin1(AliasSetting::DefaultPostgresHost));
    src.user = setting(AliasSetting::PostgresUser, QString::fromLatin1(AliasSetting::DefaultPostgresUser));
    src.database = database;
    bool ok = false;
    // Text that is no number clears ok, and numbers outside 1 to 65535 are refused next, so 0 and
    // 65536 both end in the error.
    src.port = setting(AliasSetting::PostgresPort, QString::number(AliasSetting::DefaultPostgresPort)).toInt(&ok);
    if (!ok || src.port <= 0 || src.port > 65535) {
        error = QStringLiteral("The setting %1 is not a port number.").arg(QString::fromLatin1(AliasSetting::PostgresPort));
        return false;
    }
    // The password line is looked up by host, port, database and user, so all four must be settled
    // first.
    const PasswordFileLine line = ReadPasswordFile(IniFile::resolveFileName(folder, QString::fromLatin1(PasswordFileName)),
                                                   src.host, src.port, src.database, src.user);
    if (!line.Error.isEmpty()) {
        error = line.Error;
        return false;
    }
    // Having no matching line is not an error and leads to the default password; an error reported
    // by the file has already returned above.
    src.password = line.Found ? line.Password : QString::fromLatin1(AliasSetting::DefaultPostgresPassword);
    return true;
}

} // namespace

// An unknown kind, or a missing argument for a kind that needs one, returns false without a
// message and without closing the database.
bool CreateAliasByKind(TDatabase &database, const QString &argument, const QString &kindText, const QString &settingsFolder)
{
    const QString kind = kindText.trimmed().toLower();
    static const QStringList kinds{QStringLiteral("oracle"), QStringLiteral("postgres"), QStringLiteral("mysql"),
                                   QStringLiteral("mssql"), QStringLiteral("access"), QStringLiteral("paradox")};
    if (!kinds.contains(kind))
        return false;
    if (kind != QLatin1String("access") && argument.isEmpty())
        return false;
    if (SqlDialect::TraceOn())
        SqlDialect::Trace(QStringLiteral("# 2#Alias Korvex for ") + kind + QStringLiteral(" on ") + argument);

    if (kind == QLatin1String("paradox")) {
        if (SqlDialect::TraceOn())
            SqlDialect::Trace(QStringLiteral("# 2#Alias Korvex parameters: PATH=") + argument
                              + QStringLiteral(", ENABLE BCD=FALSE, DEFAULT DRIVER=PARADOX"));
        return Fail(database, FailedAlias);
    }
    if (kind == QLatin1String("postgres")) {
        TDatabase::ServerSource src;
        QString error;
        // The database name is lowered before the lookup and the connection, so "Sales" is sought
        // as "sales". An empty settings folder means the current directory.
        if (!PostgresSource(settingsFolder.isEmpty() ? QDir::currentPath() : settingsFolder, argument.toLower(), src, error))
            return Fail(database, AliasException + error);
        // The trace lists the connection values but leaves the password out.
        if (SqlDialect::TraceOn())
            SqlDialect::Trace(QStringLiteral("# 2#Alias Korvex parameters: DATABASE NAME=%1, HOST=%2, PORT=%3, USER NAME=%4")
                                  .arg(src.database, src.host)
                                  .arg(src.port)
                                  .arg(src.user));
        try {
            database.OpenServer(src);
            return true;
        } catch (const Exception &e) {
            // The server's reason follows on a line of its own; the password is never in it.
            return Fail(database, AliasException + e.Message());
        }
    }
    // Oracle, mysql and mssql are accepted as words but end here.
    if (kind != QLatin1String("access"))
        return Fail(database, FailedAlias);

    // Only access can arrive with an empty argument; the file name then comes from the registry.
    const QString file = argument.isEmpty()
        ? Registry::ReadString(QString::fromLatin1(DataSourceKey), QString::fromLatin1(DataSourceFileValue))
        : argument;
    // An exception that already carries the general failure text is shown as it is; any other
    // message gets the prefix.
    try {
        database.Open(file);
        return true;
    } catch (const Exception &e) {
        // The cause follows the message on a line of its own.
        return Fail(database, e.Message() == FailedAlias
                                  ? FailedAlias
                                  : AliasException + e.Message());
    }
}
