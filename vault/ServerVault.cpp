#include "vault/ServerVault.h"

#include "platform/Exception.h"
#include "platform/TQuery.h"
#include "platform/WaitForProcess.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUuid>

namespace {

constexpr int KeptErrorLines = 5;

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Runs a tool of the server to its end and answers its output. The sign-in goes through the environment only:
// the settings of the calling process's own environment are taken out first.
QByteArray runTool(const QString &name, const QStringList &args, const TDatabase::ServerSource &source)
{
    const QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty())
        throw Exception(QStringLiteral("%1 was not found: the PostgreSQL client programs (Debian package postgresql-client) "
                                       "are needed for a company on a server.")
                            .arg(name));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *variable : {"PGHOST", "PGHOSTADDR", "PGPORT", "PGUSER", "PGDATABASE", "PGPASSWORD", "PGPASSFILE",
                                 "PGSERVICE", "PGSERVICEFILE", "PGOPTIONS", "PGCONNECT_TIMEOUT"})
        env.remove(QString::fromLatin1(variable));
    env.insert(QStringLiteral("PGHOST"), source.host);
    env.insert(QStringLiteral("PGPORT"), QString::number(source.port));
    env.insert(QStringLiteral("PGUSER"), source.user);
    env.insert(QStringLiteral("PGDATABASE"), source.database);
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    if (!source.password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), source.password);

    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    process.setProcessEnvironment(env);
    if (!RunToEnd(process))
        throw Exception(QStringLiteral("%1 could not be started: %2").arg(name, process.errorString()));
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QStringList lines = QString::fromLocal8Bit(process.readAllStandardError())
                                      .split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
        const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        throw Exception(QStringLiteral("%1 failed (exit %2): %3").arg(name).arg(code).arg(lines.mid(0, KeptErrorLines).join(u'\n')));
    }
    return process.readAllStandardOutput();
}

QString absolute(const QString &path)
{
    // An absolute path never reads as an option of the tool.
    const QString full = QDir::cleanPath(QDir(path).absolutePath());
    if (!full.startsWith(u'/'))
        throw Exception(QStringLiteral("The archive path must be absolute: %1").arg(path));
    return full;
}

// The restore works with database names of its own beside the company's: only plain lower-case names are used in
// statements, so none needs quoting and all fit the server's 63 characters.
void requirePlainName(const QString &database)
{
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]{0,39}$"));
    if (!plain.match(database).hasMatch())
        throw Exception(QStringLiteral("The company's database name \"%1\" cannot be restored: only names of up to 40 "
                                       "lower-case letters, digits and \"_\" are.")
                            .arg(database));
}

// A database dropped when the restore does not reach its end.
struct DropOnFailure
{
    TDatabase &admin;
    QString database;
    bool keep = false;
    ~DropOnFailure()
    {
        if (keep)
            return;
        try {
            admin.ExecSQL(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
        } catch (const EDatabaseError &) {
            // Left under its own name; the company is untouched.
        }
    }
};

} // namespace

namespace ServerVault {

void Dump(const TDatabase::ServerSource &source, const QString &archive)
{
    runTool(QStringLiteral("pg_dump"),
            {QStringLiteral("--format=custom"), QStringLiteral("--no-password"), QStringLiteral("--file=") + absolute(archive)},
            source);
    CheckedContents(archive);
}

QString CheckedContents(const QString &archive)
{
    const QString contents = QString::fromLocal8Bit(
        runTool(QStringLiteral("pg_restore"), {QStringLiteral("--list"), absolute(archive)}, TDatabase::ServerSource{}));
    static const QRegularExpression control(QStringLiteral("^\\d+; \\d+ \\d+ TABLE DATA \\S+ control "),
                                            QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    if (!control.match(contents).hasMatch())
        throw Exception(QStringLiteral("%1 does not hold a usable company database.").arg(shown(archive)));
    return contents;
}

void Restore(const QString &id, const TDatabase::ServerSource &source, const QString &archive, const QString &templateFile)
{
    const QString file = absolute(archive);
    CheckedContents(file);
    requirePlainName(source.database);

    TDatabase::ServerSource adminSource = source;
    adminSource.database = QStringLiteral("postgres");
    TDatabase admin(QStringLiteral("KorvexVaultServer"));
    admin.OpenServer(adminSource);

    const QString mark = QUuid::createUuid().toString(QUuid::Id128).left(8);
    const QString restored = source.database + QStringLiteral("_restore_") + mark;
    const QString aside = source.database + QStringLiteral("_old_") + mark;
    admin.ExecSQL(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(restored));
    DropOnFailure drop{admin, restored};

    TDatabase::ServerSource restoredSource = source;
    restoredSource.database = restored;
    runTool(QStringLiteral("pg_restore"),
            {QStringLiteral("--exit-on-error"), QStringLiteral("--single-transaction"), QStringLiteral("--no-password"),
             QStringLiteral("--dbname=") + restored, file},
            restoredSource);

    {
        const QString unusable = QStringLiteral("%1 does not hold a usable company database.").arg(shown(file));
        TDatabase check(QStringLiteral("KorvexVaultCheck"));
        check.OpenServer(restoredSource);
        // A company database holds every table of the template it was made from.
        for (const QString &table : TDatabase::CheckFileReadOnly(templateFile).Tables)
            if (!table.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive) && check.MainTableColumns(table).isEmpty())
                throw Exception(unusable);
        // Only a database that names another company is refused: one that names none cannot be told apart.
        TQuery control(nullptr, check.DatabaseName());
        control.SetSQL(QStringLiteral("SELECT companyid FROM CONTROL ORDER BY controlid"));
        control.Open();
        const QString named = control.Eof() ? QString() : control.FieldByName(QStringLiteral("companyid")).AsString().trimmed();
        control.Close();
        if (!named.isEmpty() && named.compare(id, Qt::CaseInsensitive) != 0)
            throw Exception(QStringLiteral("The archive holds the database of company %1, not %2.").arg(named, id));
    }

    const QString inUse = QStringLiteral("Company %1 is in use. Close it in every program first.").arg(id);
    TQuery sessions(nullptr, admin.DatabaseName());
    sessions.SetSQL(QStringLiteral("SELECT COUNT(*) AS n FROM pg_stat_activity WHERE datname = :d AND pid <> pg_backend_pid()"));
    sessions.ParamByName(QStringLiteral("d")).SetAsString(source.database);
    sessions.Open();
    const qint64 connected = sessions.FieldByName(QStringLiteral("n")).AsInteger();
    sessions.Close();
    if (connected > 0)
        throw Exception(inUse);
    // The server refuses to rename a database while anyone is connected to it, so a workstation that came in
    // since the count stops the restore here, before anything changed.
    try {
        admin.ExecSQL(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(source.database, aside));
    } catch (const EDatabaseError &e) {
        throw Exception(inUse + u'\n' + e.Message());
    }
    try {
        admin.ExecSQL(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(restored, source.database));
    } catch (const EDatabaseError &e) {
        admin.ExecSQL(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(aside, source.database));
        throw Exception(QStringLiteral("Unable to replace the database of company %1: %2").arg(id, e.Message()));
    }
    drop.keep = true;
    try {
        admin.ExecSQL(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(aside));
    } catch (const EDatabaseError &) {
        // The replaced database stays under its own name; the company already is the restored one.
    }
}

} // namespace ServerVault
