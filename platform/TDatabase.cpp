/*
 * Manages one named connection, either to an SQLite company file through Qt's driver and the raw
 * sqlite3 handle, or to a PostgreSQL database through libpq; the methods that serve both sides
 * branch on m_server. An open comes first and begins by closing what was open, and a failure part
 * way through undoes itself with Close. A transaction runs from StartTransaction through the work
 * and its registered commit steps to Commit or Rollback. Prepared statements and catalogue answers
 * are cached for the life of the connection and dropped at its close. The static file operations
 * use short-lived connections of their own and need no open TDatabase.
 */
#include "platform/TDatabase.h"

#include "platform/ServerResult.h"
#include "platform/TQuery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>

#include <atomic>
#include <libpq-fe.h>
#include <mutex>
#include <sqlite3.h>

// The advisory lock a server company's save transactions take: one number for every company database (the
// server keeps advisory locks per database).
constexpr const char *ServerWriteLock = "SELECT pg_advisory_xact_lock(7305143881)";
// Every connection to a server company holds this lock shared for as long as it is open; the one that holds the
// company alone holds it exclusively (advisory locks are per database, so per company).
constexpr const char *ServerOpenLock = "SELECT pg_try_advisory_lock_shared(7305143882)";
// The key is that of ServerOpenLock on purpose: an exclusive request conflicts with the shared
// locks of other sessions but not with the session's own, so a connection that already holds the
// shared lock can still gain this one once it is alone.
constexpr const char *ServerHoldLock = "SELECT pg_try_advisory_lock(7305143882)";

namespace {

// Guards the registry's map. It is not recursive, so nothing that creates or destroys a TDatabase
// may run while it is held.
std::mutex g_registryLock;
// Rises with each registration and each removal, so code that remembers a Find() result can tell
// that the result may be out of date. It is read without the lock, hence atomic.
std::atomic<quint64> g_registryGeneration{0};
// The map is a local static, built at its first use, so it exists even for a TDatabase constructed
// during static initialisation.
QHash<QString, TDatabase *> &registry()
{
    static QHash<QString, TDatabase *> r;
    return r;
}

void trace(const QString &line)
{
    if (SqlDialect::TraceOn())
        SqlDialect::Trace(line);
}

// A file name for sqlite's URI form, so that "mode=rw" can forbid creating the file.
QString uriFor(const QString &path)
{
    // Full encoding keeps characters of the path from being read as URI syntax: "a#b.db" becomes
    // "a%23b.db", so the only query part is the "?mode=rw" added here.
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=rw");
}

// A plain sqlite3 connection for the file operations (no Qt connection, no lock file).
struct RawConnection
{
    sqlite3 *db = nullptr;
    explicit RawConnection(const QString &path, int busyMs, int flags = SQLITE_OPEN_READWRITE)
    {
        const QByteArray name = QFile::encodeName(path);
        // The flags do not include SQLITE_OPEN_CREATE, so a missing file is an error and not a new
        // empty database. A failed open can still hand back a handle; it is closed here, after its
        // message is copied, because the destructor does not run when a constructor throws.
        if (sqlite3_open_v2(name.constData(), &db, flags, nullptr) != SQLITE_OK) {
            const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
            sqlite3_close(db);
            db = nullptr;
            throw EDatabaseError(QStringLiteral("Cannot open the database file %1: %2").arg(path, msg));
        }
        sqlite3_busy_timeout(db, busyMs);
    }
    ~RawConnection() { sqlite3_close(db); }
    void exec(const char *sql)
    {
        char *err = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            // The message is copied before sqlite3_free, since SQLite allocated it and the caller
            // has to release it.
            const QString msg = QString::fromUtf8(err ? err : sqlite3_errmsg(db));
            sqlite3_free(err);
            throw EDatabaseError(QStringLiteral("Database file operation failed: %1").arg(msg));
        }
    }
};

// Removes the log and journal files that belong to a database path. One left behind could be taken
// for the log of the next database put under the same name.
void removeCompanions(const QString &path)
{
    for (const char *suffix : {"-wal", "-shm", "-journal"}) {
        const QString f = path + QLatin1String(suffix);
        if (QFileInfo::exists(f) && !QFile::remove(f))
            throw EDatabaseError(QStringLiteral("Unable to delete %1").arg(f));
    }
}

} // namespace

// Takes the name in the registry without opening anything. The name must be unique because it is
// also the name of the Qt connection. When it is taken the constructor throws, so no destructor
// runs and the existing entry stays.
TDatabase::TDatabase(const QString &databaseName) : m_name(databaseName)
{
    std::lock_guard<std::mutex> guard(g_registryLock);
    if (registry().contains(databaseName))
        throw EDatabaseError(QStringLiteral("A database named %1 already exists").arg(databaseName));
    registry().insert(databaseName, this);
    ++g_registryGeneration;
}

TDatabase::~TDatabase()
{
    // Close comes before the registry lock is taken: it may destroy the template's TDatabase,
    // whose own destructor takes the same lock and would deadlock.
    Close();
    std::lock_guard<std::mutex> guard(g_registryLock);
    registry().remove(m_name);
    ++g_registryGeneration;
}

quint64 TDatabase::RegistryGeneration()
{
    return g_registryGeneration.load();
}

// Answers null when no database has the name. The lock covers the lookup only, and the pointer
// gives no ownership, so the caller must be sure that the database outlives its use.
TDatabase *TDatabase::Find(const QString &databaseName)
{
    std::lock_guard<std::mutex> guard(g_registryLock);
    return registry().value(databaseName, nullptr);
}

void TDatabase::SetBusyTimeout(int msecs)
{
    m_busyTimeoutMs = msecs;
    // The server's wait is set at the start of each save transaction (lock_timeout).
    if (m_open && m_handle)
        sqlite3_busy_timeout(m_handle, msecs);
}

void TDatabase::Open(const QString &filePath)
{
    Close();
    const QFileInfo fi(filePath);
    if (!fi.isFile()) {
        trace(QStringLiteral("# 2#Database file not found: %1").arg(filePath));
        throw EDatabaseError(QStringLiteral("Failed During Creation Of New Alias"));
    }
    // The shared lock is taken before the file is opened, so that a holder of the exclusive lock,
    // such as CopyDatabaseFile on its target, does not have the file opened under it.
    if (!m_lock.TryLock(fi.absoluteFilePath(), CompanyLock::Mode::Shared))
        throw EDatabaseError(QStringLiteral("The database %1 is locked for deletion or its lock file cannot be made").arg(filePath));

    m_filePath = fi.absoluteFilePath();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(uriFor(m_filePath));
        // QSQLITE_OPEN_URI is needed for the text made by uriFor; without it SQLite would take
        // "file:..." as a plain file name and "mode=rw" would have no effect.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1;QSQLITE_OPEN_URI").arg(m_busyTimeoutMs));
        if (!db.open()) {
            const QString msg = db.lastError().text();
            // Qt wants no QSqlDatabase copy left when a connection is removed, so the local one is
            // emptied first. The enclosing block ends the copy's life on the successful path.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            m_lock.Release();
            throw EDatabaseError(QStringLiteral("Cannot open the database %1: %2").arg(filePath, msg));
        }
    }
    // Set before the first statement, because exec() refuses to work on a database that is not
    // marked open.
    m_open = true;
    m_handle = driverHandle();
    try {
        exec("PRAGMA foreign_keys=ON");
        // WAL mode is stored in the file itself and outlasts the connection; with
        // m_keepJournalMode the file is left in the mode it has.
        if (!m_keepJournalMode)
            exec("PRAGMA journal_mode=WAL");
        if (!SqlDialect::RegisterFunctions(Handle()))
            throw EDatabaseError(QStringLiteral("Cannot register the SQL functions on %1").arg(m_name));
        // A name in double quotes (quoteIdent, "[name]") that names no column is an error, never the text of the
        // name, as SQLite's legacy fallback would read it.
        if (sqlite3_db_config(Handle(), SQLITE_DBCONFIG_DQS_DML, 0, nullptr) != SQLITE_OK
            || sqlite3_db_config(Handle(), SQLITE_DBCONFIG_DQS_DDL, 0, nullptr) != SQLITE_OK)
            throw EDatabaseError(QStringLiteral("Cannot set up the names of %1").arg(m_name));
        // Starts from the defaults, since the options of an earlier OpenServer, with postgres set,
        // would otherwise remain.
        m_dialect = {};
        if (!m_templateFile.isEmpty()) {
            const QFileInfo tf(m_templateFile);
            if (tf.isRelative())
                throw EDatabaseError(QStringLiteral("The template database must be given by an absolute path: %1").arg(m_templateFile));
            if (!tf.isFile())
                throw EDatabaseError(QStringLiteral("Template database not found: %1").arg(m_templateFile));
            // Canonical paths resolve links, so the template is recognised however it was named.
            // It is then not attached to itself: the dialect lets "TARNSOURCE." stand for the main
            // schema.
            if (tf.canonicalFilePath() == fi.canonicalFilePath()) {
                m_dialect.templateIsMain = true;
            } else {
                QSqlQuery q(Connection());
                q.prepare(QStringLiteral("ATTACH DATABASE ? AS TARNSOURCE"));
                // The path is bound as a value, so quotes in it need no escaping, and its URI form
                // keeps ATTACH from creating a missing file.
                q.addBindValue(uriFor(tf.absoluteFilePath()));
                if (!q.exec())
                    throw EDatabaseError(QStringLiteral("Cannot attach the template database %1: %2")
                                             .arg(m_templateFile, q.lastError().databaseText()));
                // SQLite resolves a table missing from the company file in the attached template. A company
                // without one of its tables must fail instead of reading, or writing, the template's rows, so
                // the template is reachable only from statements that name it ("TARNSOURCE.COMPANY").
                sqlite3_set_authorizer(Handle(), &TDatabase::authorize, this);
            }
        }
    } catch (...) {
        // One Close undoes whatever was reached: the Qt connection, the statements and the shared
        // lock.
        Close();
        throw;
    }
    trace(QStringLiteral("# 2#Connected %1 to %2").arg(m_name, m_filePath));
}

// Connects, sets the session's formats, takes the shared company lock and, when a template is set,
// opens it beside the connection. Each failure after the connection is made ends in Close, so the
// caller finds the object either connected or closed.
void TDatabase::OpenServer(const ServerSource &source)
{
    Close();
    const QByteArray host = source.host.toUtf8(), port = QByteArray::number(source.port),
                     database = source.database.toUtf8(), user = source.user.toUtf8(),
                     password = source.password.toUtf8();
    const char *keys[] = {"host", "port", "dbname", "user", "password", "application_name", "client_encoding",
                          "connect_timeout", nullptr};
    const char *values[] = {host.constData(), port.constData(), database.constData(), user.constData(),
                            password.constData(), "Korvex", "UTF8", "10", nullptr};
    // The two arrays run in parallel up to their null ends and point into the byte arrays above,
    // which must live until this call returns. The last argument, 0, keeps the database name
    // literal, so a name containing "=" is not expanded as a connection string.
    PGconn *conn = PQconnectdbParams(keys, values, 0);
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        // The reason is copied before PQfinish frees the connection that owns it. A null
        // connection means that libpq could not allocate one, and PQfinish accepts null.
        const QString reason = conn ? QString::fromUtf8(PQerrorMessage(conn)).simplified() : QStringLiteral("out of memory");
        PQfinish(conn);
        throw EDatabaseError(QStringLiteral("Cannot connect to the database %1 on the server %2: %3").arg(source.database, source.host, reason));
    }
    // The server's notices ("... does not exist, skipping") go to the trace, never to the terminal.
    PQsetNoticeProcessor(conn, [](void *, const char *message) {
        trace(QStringLiteral("# 3#Server notice: %1").arg(QString::fromUtf8(message).trimmed()));
    }, nullptr);
    // The members are set before the first statement, because serverExec and serverTry work on
    // m_server and Close needs it to end the session on failure.
    m_server = conn;
    m_serverDatabase = source.database;
    m_open = true;
    try {
        // Dates are read and written as ISO text, as the company files hold them.
        serverExec("SET DateStyle = ISO, YMD");
        serverExec("SET IntervalStyle = iso_8601");
        if (!serverTry(ServerOpenLock))
            throw EDatabaseError(QStringLiteral("The database %1 on the server is held by another connection alone")
                                     .arg(source.database));
    } catch (...) {
        Close();
        throw;
    }
    m_dialect = {};
    m_dialect.postgres = true;
    if (!m_templateFile.isEmpty()) {
        try {
            // The server cannot attach an SQLite file, so the template becomes a TDatabase of its
            // own, registered under a derived name. It is given its own path as template file, so
            // that its Open sets templateIsMain and "TARNSOURCE." works there. Its journal mode is
            // kept, so opening it does not switch the template to WAL.
            m_templateDb = std::make_unique<TDatabase>(m_name + QStringLiteral("#TARNSOURCE"));
            m_templateDb->SetTemplateFile(m_templateFile);
            m_templateDb->SetBusyTimeout(m_busyTimeoutMs);
            m_templateDb->SetKeepJournalMode(true);
            m_templateDb->Open(m_templateFile);
        } catch (...) {
            Close();
            throw;
        }
    }
    trace(QStringLiteral("# 2#Connected %1 to the database %2 on %3").arg(m_name, source.database, source.host));
}

// Runs a query that answers one boolean, which the server sends as the text "t" or "f". A lock
// that is not granted is a plain false; only a failed statement raises.
bool TDatabase::serverTry(const char *sql)
{
    const ServerResult r(PQexec(m_server, sql));
    if (PQresultStatus(r.r) != PGRES_TUPLES_OK)
        raiseServerError(r.r, QString());
    return PQntuples(r.r) == 1 && qstrcmp(PQgetvalue(r.r, 0, 0), "t") == 0;
}

// Does not return. A lost connection is reported first, since the result says nothing useful then.
// Otherwise the SQLSTATE decides the exception's type, which callers use to tell work worth
// repeating from a real error. The result may be null; the text then comes from the connection.
void TDatabase::raiseServerError(const pg_result *result, const QString &prefix) const
{
    if (PQstatus(m_server) != CONNECTION_OK)
        throw EDatabaseError(QStringLiteral("The connection to the database server was lost: %1")
                                 .arg(QString::fromUtf8(PQerrorMessage(m_server)).simplified()));
    const char *state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const char *primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const QString text = prefix + (primary ? QString::fromUtf8(primary) : QString::fromUtf8(PQerrorMessage(m_server)).simplified());
    // A lock that another connection holds, a deadlock or a serialization failure: the work can be repeated.
    if (state && (qstrcmp(state, "55P03") == 0 || qstrcmp(state, "40P01") == 0 || qstrcmp(state, "40001") == 0))
        throw EDatabaseBusy(text);
    throw EDatabaseError(text);
}

void TDatabase::serverExec(const char *sql)
{
    // The hook runs before the statement is sent, so an exception from it keeps the statement from
    // reaching the server.
    if (m_serverStatementHook)
        m_serverStatementHook();
    // PQexec accepts several statements in one text and reports the failing one when it stops
    // early; StartTransaction relies on this.
    const ServerResult r(PQexec(m_server, sql));
    const ExecStatusType status = PQresultStatus(r.r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        raiseServerError(r.r, QString());
}

namespace {

// The text with its "?" marks numbered as the server wants them ($1, $2, ...); quotes and comments are kept.
QByteArray numberedMarks(const QString &sql, int *count)
{
    QString out;
    out.reserve(sql.size() + 16);
    int n = 0;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        // A doubled quote needs no case of its own: in 'it''s' the first run ends at the second
        // quote and the next pass starts a new run at the third, so everything is copied
        // unchanged. An unclosed quote runs to the end of the text.
        if (c == u'\'' || c == u'"') {
            const qsizetype end = sql.indexOf(c, i + 1);
            const qsizetype to = end < 0 ? sql.size() : end + 1;
            out += QStringView(sql).mid(i, to - i);
            // One less than the end, because the loop's own increment moves to the character after
            // the run.
            i = to - 1;
        } else if (c == u'-' && i + 1 < sql.size() && sql[i + 1] == u'-') {
            const qsizetype end = sql.indexOf(u'\n', i);
            const qsizetype to = end < 0 ? sql.size() : end;
            out += QStringView(sql).mid(i, to - i);
            i = to - 1;
        } else if (c == u'/' && i + 1 < sql.size() && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype to = end < 0 ? sql.size() : end + 2;
            out += QStringView(sql).mid(i, to - i);
            i = to - 1;
        } else if (c == u'?') {
            // For example "A = ? AND B = '?' AND C = ?" becomes "A = $1 AND B = '?' AND C = $2",
            // with a count of 2.
            out += u'$' + QString::number(++n);
        } else {
            out += c;
        }
    }
    *count = n;
    return out.toUtf8();
}

} // namespace

// Answers the name of a prepared statement, or an empty name with the text to run once in
// *unprepared. The cache is keyed by the text before its marks are numbered, and the parameter
// count is stored with the name so that a hit needs no second scan.
QByteArray TDatabase::serverStatement(const QString &sql, int *paramCount, QByteArray *unprepared)
{
    const auto found = m_serverStatements.constFind(sql);
    if (found != m_serverStatements.constEnd()) {
        *paramCount = found->second;
        return found->first;
    }
    const QByteArray text = numberedMarks(sql, paramCount);
    // Only queries and row changes are kept prepared; anything else runs once as it is, and a change of the
    // tables drops the kept statements, whose rows it may have changed.
    const QString kw = SqlDialect::FirstKeyword(sql);
    const bool keep = kw == QLatin1String("SELECT") || kw == QLatin1String("INSERT") || kw == QLatin1String("UPDATE")
                      || kw == QLatin1String("DELETE") || kw == QLatin1String("WITH") || kw == QLatin1String("VALUES");
    if (!keep) {
        if (kw == QLatin1String("CREATE") || kw == QLatin1String("ALTER") || kw == QLatin1String("DROP"))
            forgetServerStatements();
        *unprepared = text;
        return {};
    }
    // At the limit the whole cache is dropped instead of its oldest entry, which takes a single
    // DEALLOCATE ALL.
    if (m_serverStatements.size() >= KeptServerStatements)
        forgetServerStatements();
    // The number is not set back when the cache is cleared. Names that stayed taken on the server,
    // after a clearing inside a failed transaction, therefore do not clash with new ones.
    const QByteArray name = "k" + QByteArray::number(++m_serverStatementNumber);
    const ServerResult r(PQprepare(m_server, name.constData(), text.constData(), 0, nullptr));
    if (PQresultStatus(r.r) != PGRES_COMMAND_OK)
        raiseServerError(r.r, QString());
    // Stored only after the server accepted the statement, so a text that failed is prepared
    // afresh at its next use.
    m_serverStatements.insert(sql, {name, *paramCount});
    return name;
}

void TDatabase::forgetServerStatements()
{
    if (!m_serverStatements.isEmpty() && m_server && PQstatus(m_server) == CONNECTION_OK) {
        // Inside a failed transaction the server takes no statement until the rollback: the names stay taken.
        if (PQtransactionStatus(m_server) != PQTRANS_INERROR)
            PQclear(PQexec(m_server, "DEALLOCATE ALL"));
    }
    m_serverStatements.clear();
}

// Ends the connection from the inside out and can be called at any time, also when nothing is open
// or an open has failed half way. Queries and statements go first, then the connection, and the
// file's lock last.
void TDatabase::Close()
{
    // The loop runs over a copy, so that a query which detaches itself while closing cannot change
    // the list being walked.
    const QList<TQuery *> queries = m_queries;
    for (TQuery *q : queries)
        q->Close();
    m_queries.clear();
    // SQLite keeps a connection alive while it has unfinalized statements, so these must go before
    // the Qt connection is closed.
    finalizeCatalogueStatements();
    finalizeKeptStatements();
    if (QSqlDatabase::contains(m_name)) {
        {
            // The argument false keeps Qt from reopening the connection when it is asked for. The
            // block ends this copy's life before removeDatabase.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    m_serverStatements.clear();
    m_templateDb.reset();
    if (m_server) {
        // The server drops a closed session's locks only after the client has gone: released here, the company
        // is free for the next connection as soon as this one is closed. An open transaction is rolled back first.
        if (PQstatus(m_server) == CONNECTION_OK) {
            if (PQtransactionStatus(m_server) != PQTRANS_IDLE)
                PQclear(PQexec(m_server, "ROLLBACK"));
            PQclear(PQexec(m_server, "SELECT pg_advisory_unlock_all()"));
        }
        PQfinish(m_server);
        m_server = nullptr;
        m_serverDatabase.clear();
    }
    m_open = false;
    m_handle = nullptr;
    m_attached.clear();
    m_commitSteps.clear();
    m_ownTransaction = false;
    // Released last, so that nobody gains the exclusive lock while this connection still has the
    // file open.
    m_lock.Release();
}

// Tries to turn the connection's shared hold on the company into an exclusive one, without waiting
// for the other connections to go. False means that it was not gained and the company must be
// taken as in use.
bool TDatabase::HoldExclusively()
{
    requireConnected();
    if (m_server)
        return serverTry(ServerHoldLock); // false while another connection holds its shared lock
    return m_lock.TryUpgrade();
}

bool TDatabase::Connected() const
{
    // The handle is there from the connection's open to its close.
    return m_open && (m_handle || m_server);
}

QSqlDatabase TDatabase::Connection() const
{
    return QSqlDatabase::database(m_name, false);
}

void TDatabase::AttachCompany(const QString &alias, const QString &filePath)
{
    requireConnected();
    if (m_server)
        throw EDatabaseError(QStringLiteral("The company %1 cannot be attached to a database on a server").arg(alias));
    // An alias that is already attached is left as it is, and the path given this time is not
    // looked at.
    if (IsAttached(alias))
        return;
    if (InTransaction())
        throw EDatabaseError(QStringLiteral("The company %1 cannot be attached inside a transaction").arg(alias));
    const QFileInfo fi(filePath);
    if (!fi.isFile())
        throw EDatabaseError(QStringLiteral("The database of company %1 was not found").arg(alias));
    QSqlQuery q(Connection());
    // An alias is an identifier and cannot be bound as a parameter, so it goes through quoteIdent,
    // while the path is bound.
    q.prepare(QStringLiteral("ATTACH DATABASE ? AS ") + SqlDialect::quoteIdent(alias));
    q.addBindValue(uriFor(fi.absoluteFilePath()));
    if (!q.exec())
        throw EDatabaseError(QStringLiteral("Cannot attach the database of company %1: %2").arg(alias, q.lastError().databaseText()));
    // The alias is listed before the callback is set, because authorize() denies access only to
    // the schemas it finds in this list.
    m_attached << alias;
    sqlite3_set_authorizer(Handle(), &TDatabase::authorize, this);
}

// SQLite calls this while it compiles a statement, once for each access, and SQLITE_DENY makes the
// compilation fail. Template tables need m_templateAccess. Tables of an attached company need its
// quoted alias in m_preparing: with alias C2, "C2".STOCK passes, while a bare STOCK that SQLite
// resolved in C2 is denied.
int TDatabase::authorize(void *self, int action, const char *, const char *, const char *schema, const char *)
{
    const auto *db = static_cast<const TDatabase *>(self);
    const bool tableAccess = action == SQLITE_READ || action == SQLITE_INSERT || action == SQLITE_UPDATE
                             || action == SQLITE_DELETE;
    if (tableAccess && schema && qstricmp(schema, "TARNSOURCE") == 0 && !db->m_templateAccess)
        return SQLITE_DENY;
    if (tableAccess && schema && db->m_attached.contains(QLatin1String(schema), Qt::CaseInsensitive)
        && !db->m_preparing.contains(u'"' + QLatin1String(schema) + QStringLiteral("\"."), Qt::CaseInsensitive))
        return SQLITE_DENY;
    return SQLITE_OK;
}

sqlite3 *TDatabase::Handle() const
{
    return m_handle;
}

// Qt hands out the driver's handle as a QVariant that holds a pointer. The type name is compared
// before the cast, so another driver or a closed connection gives null and not a misread pointer.
sqlite3 *TDatabase::driverHandle() const
{
    const QSqlDatabase conn = Connection();
    const QVariant v = conn.driver() ? conn.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

void TDatabase::requireConnected() const
{
    if (!m_open)
        throw EDatabaseError(QStringLiteral("Database %1 is not connected").arg(m_name));
}

void TDatabase::exec(const char *sqliteSql)
{
    requireConnected();
    if (m_server)
        return serverExec(sqliteSql);
    const int rc = sqlite3_exec(m_handle, sqliteSql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        return;
    // The low byte is the primary code, so extended codes count too: SQLITE_BUSY_SNAPSHOT is 517,
    // and 517 & 0xff is 5, SQLITE_BUSY.
    if ((rc & 0xff) == SQLITE_BUSY)
        throw EDatabaseBusy(QStringLiteral("The database is busy: another connection kept it locked for %1 ms").arg(m_busyTimeoutMs));
    throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(m_handle)));
}

void TDatabase::StartTransaction()
{
    requireConnected();
    if (InTransaction())
        throw EDatabaseError(QStringLiteral("A transaction is already active on %1").arg(m_name));
    // Steps may remain from a transaction that ended without Commit or Rollback; they must not run
    // in the new one.
    m_commitSteps.clear();
    m_ownTransaction = false;
    if (!m_server) {
        // SQLite takes the file's write lock at once.
        exec("BEGIN IMMEDIATE");
        m_ownTransaction = true;
        return;
    }
    // On the server a save transaction takes the company's write lock at its start, as BEGIN IMMEDIATE takes a
    // file's: one transaction-scoped advisory lock of the database, waited for up to the busy timeout. Numbering,
    // identifiers, record locks and the as-loaded check then see what the last writer committed, as on a file.
    // The three statements go in one round trip; the server stops at the first that fails.
    const QByteArray begin = QByteArray("BEGIN; SET LOCAL lock_timeout = ") + QByteArray::number(qMax(1, m_busyTimeoutMs))
                             + "; " + ServerWriteLock;
    // The busy timeout is sent as at least 1 ms, because a lock_timeout of 0 means to wait without
    // limit on the server.
    try {
        serverExec(begin.constData());
    } catch (const EDatabaseError &e) {
        // BEGIN may have succeeded before the lock failed, which leaves a failed transaction open;
        // it is rolled back so that the connection can be used again.
        if (InTransaction())
            serverExec("ROLLBACK");
        // The busy case gets the same type and text as on a file, so callers need not know which
        // side they run on.
        if (dynamic_cast<const EDatabaseBusy *>(&e))
            throw EDatabaseBusy(QStringLiteral("The database is busy: another connection kept it locked for %1 ms").arg(m_busyTimeoutMs));
        throw;
    }
    // Marks a transaction begun here, as opposed to one started by a plain BEGIN statement. Commit
    // steps are accepted only for the former.
    m_ownTransaction = true;
}

void TDatabase::Commit()
{
    requireConnected();
    if (!InTransaction())
        throw EDatabaseError(QStringLiteral("No transaction is active on %1").arg(m_name));
    // A step may add another; each runs once. One that raises leaves the rest in place for a retried commit.
    for (size_t i = 0; i < m_commitSteps.size(); ++i) {
        // The step is copied before it runs, because a step that adds another can make the vector
        // reallocate and move the function being executed.
        const std::function<void()> step = m_commitSteps[i].second;
        step();
    }
    // Cleared before COMMIT, so that a Commit repeated after COMMIT itself failed does not run the
    // finished steps again.
    m_commitSteps.clear();
    m_ownTransaction = false;
    exec("COMMIT");
}

// True means that a step of this name will run in Commit, be it this one or an earlier one: the
// first registered under a name wins. False means that no transaction begun by StartTransaction is
// active and the step was not taken.
bool TDatabase::AddCommitStep(const QString &name, std::function<void()> step)
{
    if (!m_ownTransaction || !InTransaction())
        return false;
    if (!HasCommitStep(name))
        m_commitSteps.emplace_back(name, std::move(step));
    return true;
}

bool TDatabase::HasCommitStep(const QString &name) const
{
    if (!m_ownTransaction)
        return false;
    for (const auto &s : m_commitSteps)
        if (s.first == name)
            return true;
    return false;
}

void TDatabase::Rollback()
{
    // The steps are dropped before anything can return or throw, since the work they were to
    // complete is being given up.
    m_commitSteps.clear();
    m_ownTransaction = false;
    if (!m_open || !InTransaction()) {
        trace(QStringLiteral("# 3#Rollback: no transaction active on %1").arg(m_name));
        return;
    }
    try {
        exec("ROLLBACK");
    } catch (const EDatabaseError &) {
        // SQLite may already have rolled back by itself after a serious error, and ROLLBACK then
        // fails with nothing left to undo. The error matters only if the transaction is still
        // open.
        if (InTransaction())
            throw;
    }
}

// Asks the connection and not a flag, so it also sees transactions begun or ended by plain SQL. On
// the server a failed transaction counts as active, because it still has to be rolled back.
bool TDatabase::InTransaction() const
{
    if (m_server) {
        const PGTransactionStatusType status = PQtransactionStatus(m_server);
        return m_open && (status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE);
    }
    sqlite3 *h = m_open ? Handle() : nullptr;
    return h && sqlite3_get_autocommit(h) == 0;
}

void TDatabase::Savepoint(const QString &name)
{
    // The name goes into the statement unquoted, so only a plain identifier is accepted.
    if (!SqlDialect::IsValidIdent(name))
        throw EDatabaseError(QStringLiteral("Invalid savepoint name: ") + name);
    if (!InTransaction())
        throw EDatabaseError(QStringLiteral("A savepoint needs an active transaction: ") + name);
    ExecSQL(QStringLiteral("SAVEPOINT ") + name);
}

void TDatabase::RollbackToSavepoint(const QString &name)
{
    if (!SqlDialect::IsValidIdent(name))
        throw EDatabaseError(QStringLiteral("Invalid savepoint name: ") + name);
    // ROLLBACK TO undoes the work but leaves the savepoint itself in place; the RELEASE after it
    // removes the savepoint, so the name does not pile up when it is used again.
    ExecSQL(QStringLiteral("ROLLBACK TO ") + name);
    ExecSQL(QStringLiteral("RELEASE ") + name);
}

void TDatabase::ReleaseSavepoint(const QString &name)
{
    if (!SqlDialect::IsValidIdent(name))
        throw EDatabaseError(QStringLiteral("Invalid savepoint name: ") + name);
    ExecSQL(QStringLiteral("RELEASE ") + name);
}

int TDatabase::ExecSQL(const QString &sql)
{
    TQuery q(nullptr, m_name);
    q.SetSQL(sql);
    q.ExecSQL();
    return q.RowsAffected();
}

// Finalizing null does nothing, so this also works before the statements were prepared. The
// version -1 makes the next read count as a changed schema.
void TDatabase::finalizeCatalogueStatements()
{
    sqlite3_finalize(m_schemaVersionStmt);
    sqlite3_finalize(m_tableInfoStmt);
    m_schemaVersionStmt = m_tableInfoStmt = nullptr;
    m_mainTables.clear();
    m_mainTablesVersion = -1;
}

// Hands a kept statement over to the caller, who owns it until it comes back through
// keepStatement. The entry leaves the index, so a nested run of the same text finds nothing and
// needs a statement of its own. Null means that none is kept.
sqlite3_stmt *TDatabase::takeStatement(const StatementKey &key)
{
    const auto found = m_keptIndex.constFind(key);
    if (found == m_keptIndex.constEnd())
        return nullptr;
    const auto node = found.value();
    m_keptIndex.erase(found);
    sqlite3_stmt *stmt = std::exchange(node->stmt, nullptr);
    // The emptied node moves to the spare list to be used again without an allocation. Splicing a
    // std::list leaves iterators valid, which is why the index can store them.
    m_spare.splice(m_spare.begin(), m_kept, node);
    return stmt;
}

// Takes ownership of a statement that has finished its run. The list is ordered by return, newest
// in front, and the one at the back makes room when KeptStatements is reached.
void TDatabase::keepStatement(const StatementKey &key, sqlite3_stmt *stmt)
{
    // A kept statement holds no read lock, no pending step and no value of its last run.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (m_keptIndex.contains(key)) {
        // A nested run of the same text came back first: one of them is enough.
        sqlite3_finalize(stmt);
        return;
    }
    if (m_kept.size() >= std::size_t(KeptStatements)) {
        const auto oldest = std::prev(m_kept.end());
        // The index entry is removed while the node still holds its key; left behind, it would
        // point at a node that is about to be reused.
        m_keptIndex.remove(oldest->key);
        sqlite3_finalize(std::exchange(oldest->stmt, nullptr));
        m_spare.splice(m_spare.begin(), m_kept, oldest);
    }
    if (m_spare.empty())
        m_kept.emplace_front();
    else
        m_kept.splice(m_kept.begin(), m_spare, m_spare.begin());
    m_kept.front().key = key;
    m_kept.front().stmt = stmt;
    m_keptIndex.insert(key, m_kept.begin());
}

void TDatabase::finalizeKeptStatements()
{
    // Only m_kept needs finalizing: nodes in m_spare had their statement taken out before they
    // were moved there.
    for (const KeptStatement &k : m_kept)
        sqlite3_finalize(k.stmt);
    m_kept.clear();
    m_spare.clear();
    m_keptIndex.clear();
}

// Lists the indexes made by CREATE INDEX, with their columns in index order. Those behind a
// primary key or a constraint are left out, and so are indexes over an expression, which a list of
// column names cannot describe.
QList<TDatabase::TableIndex> TDatabase::MainTableIndexes(const QString &table)
{
    requireConnected();
    QList<TableIndex> found;
    if (m_server) {
        // Column number 0 in indkey marks an expression, which the fourth result column reports.
        // to_regclass gives null for an unknown table, so the answer is then an empty list and not
        // an error. The names come joined, such as "code,name", and are split again below.
        static const char *sql =
            "SELECT i.relname, x.indisunique, string_agg(a.attname, ',' ORDER BY k.n), bool_or(k.att = 0)"
            " FROM pg_index x JOIN pg_class i ON i.oid = x.indexrelid"
            " CROSS JOIN LATERAL unnest(x.indkey) WITH ORDINALITY AS k(att, n)"
            " LEFT JOIN pg_attribute a ON a.attrelid = x.indrelid AND a.attnum = k.att"
            " WHERE x.indrelid = to_regclass(quote_ident(lower($1))) AND NOT x.indisprimary"
            " AND NOT EXISTS (SELECT 1 FROM pg_constraint c WHERE c.conindid = x.indexrelid)"
            " GROUP BY i.relname, x.indisunique ORDER BY i.relname";
        const QByteArray name = table.toUtf8();
        const char *values[] = {name.constData()};
        const ServerResult r(PQexecParams(m_server, sql, 1, nullptr, values, nullptr, nullptr, 0));
        if (PQresultStatus(r.r) != PGRES_TUPLES_OK)
            raiseServerError(r.r, QStringLiteral("Cannot read the indexes of %1: ").arg(table));
        for (int row = 0; row < PQntuples(r.r); ++row) {
            if (qstrcmp(PQgetvalue(r.r, row, 3), "t") == 0)
                continue; // over an expression
            found.append({QString::fromUtf8(PQgetvalue(r.r, row, 0)), qstrcmp(PQgetvalue(r.r, row, 1), "t") == 0,
                          QString::fromUtf8(PQgetvalue(r.r, row, 2)).split(u',')});
        }
        return found;
    }
    QSqlQuery list(Connection());
    list.setForwardOnly(true);
    if (!list.prepare(QStringLiteral("SELECT name, \"unique\" FROM pragma_index_list(?) WHERE origin = 'c'")))
        throw EDatabaseError(list.lastError().text());
    list.addBindValue(table);
    if (!list.exec())
        throw EDatabaseError(list.lastError().text());
    while (list.next()) {
        TableIndex index{list.value(0).toString(), list.value(1).toInt() != 0, {}};
        QSqlQuery info(Connection());
        info.setForwardOnly(true);
        if (!info.prepare(QStringLiteral("SELECT cid, name FROM pragma_index_info(?) ORDER BY seqno")))
            throw EDatabaseError(info.lastError().text());
        info.addBindValue(index.name);
        if (!info.exec())
            throw EDatabaseError(info.lastError().text());
        bool expression = false;
        while (info.next()) {
            // A negative cid stands for something other than a named column, such as an
            // expression, and one of them is enough to leave the index out.
            expression = expression || info.value(0).toInt() < 0;
            index.columns << info.value(1).toString();
        }
        if (!expression)
            found << index;
    }
    return found;
}

// Answers name, declared type and key position of each column; the position counts from 1 and is 0
// outside the primary key. An unknown table gives an empty list. On a file the answers are cached
// for as long as the schema version stays the same.
QList<TDatabase::TableColumn> TDatabase::MainTableColumns(const QString &table)
{
    requireConnected();
    if (m_server) {
        // The server's tables have the lower-cased names; the catalogue is read each time.
        static const char *sql =
            "SELECT a.attname, upper(format_type(a.atttypid, a.atttypmod)),"
            " COALESCE((SELECT k.n FROM pg_index i, unnest(i.indkey) WITH ORDINALITY AS k(att, n)"
            "           WHERE i.indrelid = c.oid AND i.indisprimary AND k.att = a.attnum), 0)"
            " FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid"
            " WHERE c.oid = to_regclass(quote_ident(lower($1))) AND a.attnum > 0 AND NOT a.attisdropped"
            " ORDER BY a.attnum";
        const QByteArray name = table.toUtf8();
        const char *values[] = {name.constData()};
        const ServerResult r(PQexecParams(m_server, sql, 1, nullptr, values, nullptr, nullptr, 0));
        if (PQresultStatus(r.r) != PGRES_TUPLES_OK)
            raiseServerError(r.r, QStringLiteral("Cannot read the columns of %1: ").arg(table));
        QList<TableColumn> columns;
        for (int row = 0; row < PQntuples(r.r); ++row)
            columns.append({QString::fromUtf8(PQgetvalue(r.r, row, 0)), QString::fromUtf8(PQgetvalue(r.r, row, 1)),
                            atoi(PQgetvalue(r.r, row, 2))});
        return columns;
    }
    sqlite3 *h = Handle();
    auto fail = [&](const char *what) -> void {
        throw EDatabaseError(QStringLiteral("Cannot read the %1 of %2: %3").arg(QLatin1String(what), m_name, QString::fromUtf8(sqlite3_errmsg(h))));
    };
    auto prepare = [&](sqlite3_stmt *&stmt, const char *sql) {
        // Prepared at the first call and kept until finalizeCatalogueStatements, so later calls
        // only reset and step.
        if (!stmt && sqlite3_prepare_v3(h, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
            fail("catalogue");
    };
    prepare(m_schemaVersionStmt, "PRAGMA main.schema_version");
    prepare(m_tableInfoStmt, "SELECT name, type, pk FROM pragma_table_info(?1, 'main')");
    // Both statements are reset at once, so that they hold no read lock.
    const int step = sqlite3_step(m_schemaVersionStmt);
    const int version = step == SQLITE_ROW ? sqlite3_column_int(m_schemaVersionStmt, 0) : -1;
    sqlite3_reset(m_schemaVersionStmt);
    if (step != SQLITE_ROW)
        fail("schema version");
    // SQLite changes this number with every change of the schema, also one made by another
    // connection, so a new value makes all cached columns doubtful.
    if (version != m_mainTablesVersion) {
        m_mainTables.clear();
        m_mainTablesVersion = version;
    }
    // SQLite compares table names without regard to case, so "stock" and "STOCK" share one entry.
    const QString key = table.toUpper();
    const auto cached = m_mainTables.constFind(key);
    if (cached != m_mainTables.constEnd())
        return *cached;
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(m_tableInfoStmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    QList<TableColumn> columns;
    int rc;
    while ((rc = sqlite3_step(m_tableInfoStmt)) == SQLITE_ROW) {
        auto text = [&](int c) {
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_tableInfoStmt, c)),
                                     sqlite3_column_bytes(m_tableInfoStmt, c));
        };
        columns.append({text(0), text(1), sqlite3_column_int(m_tableInfoStmt, 2)});
    }
    sqlite3_reset(m_tableInfoStmt);
    sqlite3_clear_bindings(m_tableInfoStmt);
    // Only a complete read is cached. An empty answer for an unknown table is cached too, but
    // creating that table changes the schema version and drops it.
    if (rc != SQLITE_DONE)
        fail("columns");
    m_mainTables.insert(key, columns);
    return columns;
}

void TDatabase::Checkpoint()
{
    requireConnected();
    if (m_server)
        return; // the server writes its own log
    QSqlQuery q(Connection());
    if (!q.exec(QStringLiteral("PRAGMA main.wal_checkpoint(TRUNCATE)")) || !q.next())
        throw EDatabaseError(QStringLiteral("Checkpoint failed: %1").arg(q.lastError().databaseText()));
    if (q.value(0).toInt() != 0)
        throw EDatabaseBusy(QStringLiteral("Checkpoint of %1 could not finish: the database is in use").arg(m_filePath));
}

// Copies a database as one consistent file: the source's log is emptied and writers are held off,
// the bytes go to a temporary file beside the target, and only a complete copy takes the target's
// place. A failed file copy leaves the old target untouched.
void TDatabase::CopyDatabaseFile(const QString &from, const QString &to)
{
    if (!QFileInfo(from).isFile())
        throw EDatabaseError(QStringLiteral("Database file not found: %1").arg(from));
    // The target's in-use lock is held from before the check to the rename, so no connection opens it meanwhile.
    CompanyLock target;
    if (QFileInfo::exists(to) && !target.TryLock(to, CompanyLock::Mode::Exclusive))
        throw EDatabaseBusy(QStringLiteral("Unable to copy %1 to %2: %2 is in use").arg(from, to));
    RawConnection src(from, DefaultBusyTimeoutMs);
    // Empty the WAL, then hold the write lock while copying so that nothing new reaches the log or the file.
    for (int attempt = 0;; ++attempt) {
        // The checkpoint cannot run inside the transaction, so another writer may commit between
        // these two statements. The log is therefore checked again under the write lock; data in
        // it would be missing from a copy of the main file alone.
        src.exec("PRAGMA main.wal_checkpoint(TRUNCATE)");
        src.exec("BEGIN IMMEDIATE");
        const QFileInfo wal(from + QStringLiteral("-wal"));
        if (!wal.exists() || wal.size() == 0)
            break;
        src.exec("ROLLBACK");
        // Attempts count from 0 to 10, so the eleventh log that is not empty ends the loop with an
        // error.
        if (attempt == 10)
            throw EDatabaseBusy(QStringLiteral("Unable to copy %1: the database is in use").arg(from));
    }
    // The temporary file lies in the target's directory, so the rename stays on one volume, and
    // its random name keeps parallel copies apart.
    const QString tmp = QFileInfo(to).absolutePath() + QStringLiteral("/.copy-") + QUuid::createUuid().toString(QUuid::Id128);
    const bool copied = QFile::copy(from, tmp);
    // The write lock is given back before the result is examined, so the source is free on both
    // paths.
    src.exec("ROLLBACK");
    if (!copied) {
        QFile::remove(tmp);
        throw EDatabaseError(QStringLiteral("Unable to copy %1 to %2").arg(from, to));
    }
    try {
        // QFile::rename does not overwrite, so the old target has to go first, together with its
        // log files, which do not belong to the new content.
        DeleteDatabaseFile(to);
    } catch (...) {
        QFile::remove(tmp);
        throw;
    }
    if (!QFile::rename(tmp, to)) {
        QFile::remove(tmp);
        throw EDatabaseError(QStringLiteral("Unable to copy %1 to %2").arg(from, to));
    }
    // QFile::copy carries the source's permissions over; the owner's right to write is added and
    // the others stay as they are.
    QFile::setPermissions(to, QFile::permissions(to) | QFileDevice::WriteOwner);
}

void TDatabase::DeleteDatabaseFile(const QString &path)
{
    // The main file goes first: if it cannot be deleted, its log stays with it, since that may
    // hold committed changes. A missing file is no error, and leftover companions are still
    // removed.
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throw EDatabaseError(QStringLiteral("Unable to delete %1").arg(path));
    removeCompanions(path);
}

// Takes the file out of WAL mode for good, as the mode is stored in the file. SQLite needs the
// database to itself for this, so another open connection makes it raise once the busy timeout has
// passed.
void TDatabase::UseRollbackJournal(const QString &path)
{
    RawConnection raw(path, DefaultBusyTimeoutMs);
    raw.exec("PRAGMA journal_mode=DELETE");
}

TDatabase::FileCheck TDatabase::CheckFileReadOnly(const QString &path)
{
    if (!QFileInfo(path).isFile())
        throw EDatabaseError(QStringLiteral("Database file not found: %1").arg(path));
    RawConnection raw(path, DefaultBusyTimeoutMs, SQLITE_OPEN_READONLY);
    FileCheck check;
    // Answers success with the first column of the rows, or failure with the error text as the
    // only row. Without "all" it stops after one row.
    auto firstColumn = [&](const char *sql, bool all) {
        QStringList rows;
        sqlite3_stmt *stmt = nullptr;
        int rc = sqlite3_prepare_v2(raw.db, sql, -1, &stmt, nullptr);
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
                rows << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
                if (!all)
                    break;
            }
        }
        // SQLITE_ROW is no failure, because the loop may have stopped early. The message is read
        // before sqlite3_finalize ends the statement.
        const bool failed = rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE;
        const QString error = failed ? QString::fromUtf8(sqlite3_errmsg(raw.db)) : QString();
        sqlite3_finalize(stmt);
        if (failed)
            rows = QStringList{error};
        return std::make_pair(!failed, rows);
    };
    // A sound database answers the single row "ok"; otherwise the first row already names a
    // problem. If the check cannot run, its error text lands in Integrity, and Tables is filled
    // only after "ok".
    const auto [checked, lines] = firstColumn("PRAGMA integrity_check", false);
    check.Integrity = lines.value(0);
    if (checked && check.Integrity == QLatin1String("ok")) {
        const auto [listed, tables] = firstColumn("SELECT name FROM sqlite_schema WHERE type = 'table'", true);
        if (listed)
            check.Tables = tables;
    }
    return check;
}

// Adding a query twice has no effect. The list does not own its queries; it lets Close end them
// before the connection goes.
void TDatabase::attachQuery(TQuery *q)
{
    if (!m_queries.contains(q))
        m_queries.append(q);
}

// Must be called before a listed query is destroyed, or Close would call into a dead object.
// Removing one that is not listed does nothing.
void TDatabase::detachQuery(TQuery *q)
{
    m_queries.removeAll(q);
}
