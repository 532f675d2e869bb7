#include "platform/TDatabase.h"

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
#include <mutex>
#include <sqlite3.h>

namespace {

std::mutex g_registryLock;
std::atomic<quint64> g_registryGeneration{0};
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
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=rw");
}

// A plain sqlite3 connection for the file operations (no Qt connection, no lock file).
struct RawConnection
{
    sqlite3 *db = nullptr;
    explicit RawConnection(const QString &path, int busyMs, int flags = SQLITE_OPEN_READWRITE)
    {
        const QByteArray name = QFile::encodeName(path);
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
            const QString msg = QString::fromUtf8(err ? err : sqlite3_errmsg(db));
            sqlite3_free(err);
            throw EDatabaseError(QStringLiteral("Database file operation failed: %1").arg(msg));
        }
    }
};

void removeCompanions(const QString &path)
{
    for (const char *suffix : {"-wal", "-shm", "-journal"}) {
        const QString f = path + QLatin1String(suffix);
        if (QFileInfo::exists(f) && !QFile::remove(f))
            throw EDatabaseError(QStringLiteral("Unable to delete %1").arg(f));
    }
}

} // namespace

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
    Close();
    std::lock_guard<std::mutex> guard(g_registryLock);
    registry().remove(m_name);
    ++g_registryGeneration;
}

quint64 TDatabase::RegistryGeneration()
{
    return g_registryGeneration.load();
}

TDatabase *TDatabase::Find(const QString &databaseName)
{
    std::lock_guard<std::mutex> guard(g_registryLock);
    return registry().value(databaseName, nullptr);
}

void TDatabase::Open(const QString &filePath)
{
    Close();
    const QFileInfo fi(filePath);
    if (!fi.isFile()) {
        trace(QStringLiteral("# 2#Database file not found: %1").arg(filePath));
        throw EDatabaseError(QStringLiteral("Failed During Creation Of New Alias"));
    }
    if (!m_lock.TryLock(fi.absoluteFilePath(), CompanyLock::Mode::Shared))
        throw EDatabaseError(QStringLiteral("The database %1 is locked for deletion or its lock file cannot be made").arg(filePath));

    m_filePath = fi.absoluteFilePath();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(uriFor(m_filePath));
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1;QSQLITE_OPEN_URI").arg(m_busyTimeoutMs));
        if (!db.open()) {
            const QString msg = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            m_lock.Release();
            throw EDatabaseError(QStringLiteral("Cannot open the database %1: %2").arg(filePath, msg));
        }
    }
    m_open = true;
    m_handle = driverHandle();
    try {
        exec("PRAGMA foreign_keys=ON");
        exec("PRAGMA journal_mode=WAL");
        if (!SqlDialect::RegisterFunctions(Handle()))
            throw EDatabaseError(QStringLiteral("Cannot register the SQL functions on %1").arg(m_name));
        // A name in double quotes (quoteIdent, "[name]") that names no column is an error, never the text of the
        // name, as SQLite's legacy fallback would read it.
        if (sqlite3_db_config(Handle(), SQLITE_DBCONFIG_DQS_DML, 0, nullptr) != SQLITE_OK
            || sqlite3_db_config(Handle(), SQLITE_DBCONFIG_DQS_DDL, 0, nullptr) != SQLITE_OK)
            throw EDatabaseError(QStringLiteral("Cannot set up the names of %1").arg(m_name));
        m_dialect = {};
        if (!m_templateFile.isEmpty()) {
            const QFileInfo tf(m_templateFile);
            if (tf.isRelative())
                throw EDatabaseError(QStringLiteral("The template database must be given by an absolute path: %1").arg(m_templateFile));
            if (!tf.isFile())
                throw EDatabaseError(QStringLiteral("Template database not found: %1").arg(m_templateFile));
            if (tf.canonicalFilePath() == fi.canonicalFilePath()) {
                m_dialect.templateIsMain = true;
            } else {
                QSqlQuery q(Connection());
                q.prepare(QStringLiteral("ATTACH DATABASE ? AS TARNSOURCE"));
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
        Close();
        throw;
    }
    trace(QStringLiteral("# 2#Connected %1 to %2").arg(m_name, m_filePath));
}

void TDatabase::Close()
{
    const QList<TQuery *> queries = m_queries;
    for (TQuery *q : queries)
        q->Close();
    m_queries.clear();
    finalizeCatalogueStatements();
    finalizeKeptStatements();
    if (QSqlDatabase::contains(m_name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    m_open = false;
    m_handle = nullptr;
    m_attached.clear();
    m_commitSteps.clear();
    m_ownTransaction = false;
    m_lock.Release();
}

bool TDatabase::HoldExclusively()
{
    requireConnected();
    return m_lock.TryUpgrade();
}

bool TDatabase::Connected() const
{
    // The handle is there from the connection's open to its close.
    return m_open && m_handle;
}

QSqlDatabase TDatabase::Connection() const
{
    return QSqlDatabase::database(m_name, false);
}

void TDatabase::AttachCompany(const QString &alias, const QString &filePath)
{
    requireConnected();
    if (IsAttached(alias))
        return;
    if (InTransaction())
        throw EDatabaseError(QStringLiteral("The company %1 cannot be attached inside a transaction").arg(alias));
    const QFileInfo fi(filePath);
    if (!fi.isFile())
        throw EDatabaseError(QStringLiteral("The database of company %1 was not found").arg(alias));
    QSqlQuery q(Connection());
    q.prepare(QStringLiteral("ATTACH DATABASE ? AS ") + SqlDialect::quoteIdent(alias));
    q.addBindValue(uriFor(fi.absoluteFilePath()));
    if (!q.exec())
        throw EDatabaseError(QStringLiteral("Cannot attach the database of company %1: %2").arg(alias, q.lastError().databaseText()));
    m_attached << alias;
    sqlite3_set_authorizer(Handle(), &TDatabase::authorize, this);
}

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
    const int rc = sqlite3_exec(m_handle, sqliteSql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        return;
    if ((rc & 0xff) == SQLITE_BUSY)
        throw EDatabaseBusy(QStringLiteral("The database is busy: another connection kept it locked for %1 ms").arg(m_busyTimeoutMs));
    throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(m_handle)));
}

void TDatabase::StartTransaction()
{
    requireConnected();
    if (InTransaction())
        throw EDatabaseError(QStringLiteral("A transaction is already active on %1").arg(m_name));
    m_commitSteps.clear();
    m_ownTransaction = false;
    exec("BEGIN IMMEDIATE");
    m_ownTransaction = true;
}

void TDatabase::Commit()
{
    requireConnected();
    if (!InTransaction())
        throw EDatabaseError(QStringLiteral("No transaction is active on %1").arg(m_name));
    // A step may add another; each runs once. One that raises leaves the rest in place for a retried commit.
    for (size_t i = 0; i < m_commitSteps.size(); ++i) {
        const std::function<void()> step = m_commitSteps[i].second;
        step();
    }
    m_commitSteps.clear();
    m_ownTransaction = false;
    exec("COMMIT");
}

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
    m_commitSteps.clear();
    m_ownTransaction = false;
    if (!m_open || !InTransaction()) {
        trace(QStringLiteral("# 3#Rollback: no transaction active on %1").arg(m_name));
        return;
    }
    try {
        exec("ROLLBACK");
    } catch (const EDatabaseError &) {
        if (InTransaction())
            throw;
    }
}

bool TDatabase::InTransaction() const
{
    sqlite3 *h = m_open ? Handle() : nullptr;
    return h && sqlite3_get_autocommit(h) == 0;
}

void TDatabase::Savepoint(const QString &name)
{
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

void TDatabase::finalizeCatalogueStatements()
{
    sqlite3_finalize(m_schemaVersionStmt);
    sqlite3_finalize(m_tableInfoStmt);
    m_schemaVersionStmt = m_tableInfoStmt = nullptr;
    m_mainTables.clear();
    m_mainTablesVersion = -1;
}

sqlite3_stmt *TDatabase::takeStatement(const StatementKey &key)
{
    const auto found = m_keptIndex.constFind(key);
    if (found == m_keptIndex.constEnd())
        return nullptr;
    const auto node = found.value();
    m_keptIndex.erase(found);
    sqlite3_stmt *stmt = std::exchange(node->stmt, nullptr);
    m_spare.splice(m_spare.begin(), m_kept, node);
    return stmt;
}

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
    for (const KeptStatement &k : m_kept)
        sqlite3_finalize(k.stmt);
    m_kept.clear();
    m_spare.clear();
    m_keptIndex.clear();
}

QList<TDatabase::TableColumn> TDatabase::MainTableColumns(const QString &table)
{
    requireConnected();
    sqlite3 *h = Handle();
    auto fail = [&](const char *what) -> void {
        throw EDatabaseError(QStringLiteral("Cannot read the %1 of %2: %3").arg(QLatin1String(what), m_name, QString::fromUtf8(sqlite3_errmsg(h))));
    };
    auto prepare = [&](sqlite3_stmt *&stmt, const char *sql) {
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
    if (version != m_mainTablesVersion) {
        m_mainTables.clear();
        m_mainTablesVersion = version;
    }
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
    if (rc != SQLITE_DONE)
        fail("columns");
    m_mainTables.insert(key, columns);
    return columns;
}

void TDatabase::Checkpoint()
{
    requireConnected();
    QSqlQuery q(Connection());
    if (!q.exec(QStringLiteral("PRAGMA main.wal_checkpoint(TRUNCATE)")) || !q.next())
        throw EDatabaseError(QStringLiteral("Checkpoint failed: %1").arg(q.lastError().databaseText()));
    if (q.value(0).toInt() != 0)
        throw EDatabaseBusy(QStringLiteral("Checkpoint of %1 could not finish: the database is in use").arg(m_filePath));
}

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
        src.exec("PRAGMA main.wal_checkpoint(TRUNCATE)");
        src.exec("BEGIN IMMEDIATE");
        const QFileInfo wal(from + QStringLiteral("-wal"));
        if (!wal.exists() || wal.size() == 0)
            break;
        src.exec("ROLLBACK");
        if (attempt == 10)
            throw EDatabaseBusy(QStringLiteral("Unable to copy %1: the database is in use").arg(from));
    }
    const QString tmp = QFileInfo(to).absolutePath() + QStringLiteral("/.copy-") + QUuid::createUuid().toString(QUuid::Id128);
    const bool copied = QFile::copy(from, tmp);
    src.exec("ROLLBACK");
    if (!copied) {
        QFile::remove(tmp);
        throw EDatabaseError(QStringLiteral("Unable to copy %1 to %2").arg(from, to));
    }
    try {
        DeleteDatabaseFile(to);
    } catch (...) {
        QFile::remove(tmp);
        throw;
    }
    if (!QFile::rename(tmp, to)) {
        QFile::remove(tmp);
        throw EDatabaseError(QStringLiteral("Unable to copy %1 to %2").arg(from, to));
    }
    QFile::setPermissions(to, QFile::permissions(to) | QFileDevice::WriteOwner);
}

void TDatabase::DeleteDatabaseFile(const QString &path)
{
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throw EDatabaseError(QStringLiteral("Unable to delete %1").arg(path));
    removeCompanions(path);
}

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
        const bool failed = rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE;
        const QString error = failed ? QString::fromUtf8(sqlite3_errmsg(raw.db)) : QString();
        sqlite3_finalize(stmt);
        if (failed)
            rows = QStringList{error};
        return std::make_pair(!failed, rows);
    };
    const auto [checked, lines] = firstColumn("PRAGMA integrity_check", false);
    check.Integrity = lines.value(0);
    if (checked && check.Integrity == QLatin1String("ok")) {
        const auto [listed, tables] = firstColumn("SELECT name FROM sqlite_schema WHERE type = 'table'", true);
        if (listed)
            check.Tables = tables;
    }
    return check;
}

void TDatabase::attachQuery(TQuery *q)
{
    if (!m_queries.contains(q))
        m_queries.append(q);
}

void TDatabase::detachQuery(TQuery *q)
{
    m_queries.removeAll(q);
}
