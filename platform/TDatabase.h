#pragma once
// A named connection to one database file (the runtime's "KorvexPDM", the dialogs' "ImpDB", ...). Every open
// re-creates the connection: busy timeout, foreign keys, WAL journal, the Access functions, the template attached
// as "TARNSOURCE", and a shared lock on the "<name>.ldb" file beside the database. Save transactions take the
// write lock at their start (BEGIN IMMEDIATE) and wait for a busy database up to the busy timeout.
// A company may live on a PostgreSQL server instead (OpenServer): the same statements, values, transactions and
// savepoints run there through libpq, prepared once per connection; the callers cannot tell the two apart.
#include "platform/CompanyLock.h"
#include "platform/Exception.h"
#include "platform/SqlDialect.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <list>
#include <memory>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct pg_conn;
struct pg_result;
class TQuery;

// The database stayed locked by another connection for the whole busy timeout.
class EDatabaseBusy : public EDatabaseError
{
public:
    using EDatabaseError::EDatabaseError;
};

class TDatabase
{
public:
    static constexpr int DefaultBusyTimeoutMs = 10000;

    // One object per database name in the process.
    explicit TDatabase(const QString &databaseName);
    ~TDatabase();
    TDatabase(const TDatabase &) = delete;
    TDatabase &operator=(const TDatabase &) = delete;

    static TDatabase *Find(const QString &databaseName);

    const QString &DatabaseName() const { return m_name; }

    // Absolute path of the template database attached as "TARNSOURCE" at every open ("" attaches nothing).
    void SetTemplateFile(const QString &absolutePath) { m_templateFile = absolutePath; }
    const QString &TemplateFile() const { return m_templateFile; }
    // How long a statement waits for another connection's lock; an open connection takes it at once.
    void SetBusyTimeout(int msecs);
    // Tests: called before every statement sent to a server (a crash test counts them and kills the process at
    // one). SQLite's own trace serves files.
    void SetServerStatementHook(std::function<void()> hook) { m_serverStatementHook = std::move(hook); }
    // Opens a file in the journal mode it has instead of WAL: for a file only read beside the company (the
    // template of a server company, a file copied to a server), which must stay one file.
    void SetKeepJournalMode(bool keep) { m_keepJournalMode = keep; }
    int BusyTimeout() const { return m_busyTimeoutMs; }

    // Closes the queries and the old connection, then opens the file. A file that does not exist fails with
    // "Failed During Creation Of New Alias" and is not created.
    void Open(const QString &filePath);
    // A company database on a PostgreSQL server: where it is and who signs in. The password goes to the server
    // and nowhere else.
    struct ServerSource
    {
        QString host; // a host name, or the folder of the server's Unix socket
        int port = 5432;
        QString database;
        QString user;
        QString password;
    };
    // Closes the queries and the old connection, then signs in to the server. A server that is down or refuses
    // the sign-in fails with its reason.
    void OpenServer(const ServerSource &source);
    void Close();
    bool Connected() const;
    // Whether the connection is to a PostgreSQL server (OpenServer) rather than a file.
    bool IsServer() const { return m_server != nullptr; }
    // Makes this connection the file's only holder until its close: false, without waiting, while another
    // connection (of this or another process) holds the file open. On a server company the same holds for the
    // connections to its database, and no other connection opens it meanwhile.
    bool HoldExclusively();
    const QString &FilePath() const { return m_filePath; }

    void StartTransaction();
    // Runs the commit steps of the transaction, then commits it. A step that raises fails the commit: nothing is
    // committed, the transaction stays open for the caller's rollback.
    void Commit();
    // Accepts that SQLite already ended the transaction (after a busy, full or I/O error).
    void Rollback();
    bool InTransaction() const;

    // Named savepoints inside the current transaction, so that part of it can be undone and repeated. The name
    // must be an identifier. A savepoint outside any transaction is refused: it would start one of its own.
    void Savepoint(const QString &name);
    void RollbackToSavepoint(const QString &name); // undoes the writes since the savepoint and releases it
    void ReleaseSavepoint(const QString &name);    // keeps them in the enclosing transaction

    // A write deferred to the end of the transaction that StartTransaction began: the step runs inside it, just
    // before its COMMIT, once however often it is added under its name. Answers false, keeping nothing, when no
    // such transaction is active (none at all, or one begun by a statement of its own). Rollback drops the steps.
    bool AddCommitStep(const QString &name, std::function<void()> step);
    bool HasCommitStep(const QString &name) const;

    // Runs one statement of the Access dialect without parameters; answers the rows changed.
    int ExecSQL(const QString &sql);

    // Attaches another company's database file under its identifier. Only outside a transaction (SQLite refuses
    // ATTACH inside one); its tables are then reachable only from statements that name it ("BETA"."PARTY"), as
    // the template's are, so a table missing from this company never resolves into the other one.
    void AttachCompany(const QString &alias, const QString &filePath);
    bool IsAttached(const QString &alias) const { return m_attached.contains(alias, Qt::CaseInsensitive); }

    // The columns of a table of the main database as its catalogue lists them (PRAGMA table_info: name, declared
    // type, place in the primary key, 0 when none); empty when there is no such table. Read once for each
    // version of the schema: any change of a table or index, by this or another connection, reads them again.
    struct TableColumn
    {
        QString name;
        QString type;
        int keyPosition = 0;
    };
    QList<TableColumn> MainTableColumns(const QString &table);
    // The indexes made by CREATE INDEX on a table of the main database (not its key or a column's UNIQUE), each
    // with the columns it holds in order; an index over an expression is left out.
    struct TableIndex
    {
        QString name;
        bool unique = false;
        QStringList columns;
    };
    QList<TableIndex> MainTableIndexes(const QString &table);

    // Writes the WAL into the database file and empties it.
    void Checkpoint();

    // Copy or delete a database file whole: the WAL is checkpointed first, "-wal" and "-shm" go with the file.
    // A copy never replaces a file that a connection holds open (EDatabaseBusy): that connection would go on
    // writing to the file replaced.
    static void CopyDatabaseFile(const QString &from, const QString &to);
    static void DeleteDatabaseFile(const QString &path);
    // Switches a database file that no connection holds open to the rollback journal, so it is one file.
    static void UseRollbackJournal(const QString &path);
    // A read-only look at a database file that no connection of this program owns: the first line of PRAGMA
    // integrity_check ("ok" for a sound file; SQLite's error text when the file cannot be read as a database)
    // and the names of its tables.
    struct FileCheck
    {
        QString Integrity;
        QStringList Tables;
    };
    static FileCheck CheckFileReadOnly(const QString &path);

    QSqlDatabase Connection() const;
    sqlite3 *Handle() const;
    const SqlDialect::Options &DialectOptions() const { return m_dialect; }

private:
    friend class TQuery;
    // The server connection while one is open (then there is no sqlite3 handle).
    pg_conn *m_server = nullptr;
    // Beside a server connection, the template file as a connection of its own: statements that name the
    // template ("TARNSOURCE.COMPANY") run there whole, as the template is the installation's file.
    std::unique_ptr<TDatabase> m_templateDb;
    QString m_serverDatabase;
    // Statements prepared on the server connection by their text, under the names "k1", "k2", ...
    QHash<QString, std::pair<QByteArray, int>> m_serverStatements; // name and count of parameters
    int m_serverStatementNumber = 0;
    static constexpr int KeptServerStatements = 256;
    // The name of the server statement prepared for the text ("?" marks its parameters), preparing it first;
    // "" for a statement that runs unprepared (anything but a query or a row change), whose text for the server
    // is then given.
    QByteArray serverStatement(const QString &sql, int *paramCount, QByteArray *unprepared);
    void forgetServerStatements();
    // Raises the server's error for a failed result (or the lost connection), as the SQLite path raises its own.
    [[noreturn]] void raiseServerError(const pg_result *result, const QString &prefix) const;
    void serverExec(const char *sql);
    // Runs a query of one boolean (a pg_try_advisory_lock) and answers it.
    bool serverTry(const char *sql);
    void attachQuery(TQuery *q);
    void detachQuery(TQuery *q);
    void exec(const char *sqliteSql); // a fixed statement of SQLite's own
    void requireConnected() const;
    static int authorize(void *self, int action, const char *, const char *, const char *schema, const char *);
    // Counts the databases made and destroyed, so that a query can keep the one it found by name.
    static quint64 RegistryGeneration();

    QString m_name;
    QString m_filePath;
    QString m_templateFile;
    int m_busyTimeoutMs = DefaultBusyTimeoutMs;
    bool m_keepJournalMode = false;
    std::function<void()> m_serverStatementHook;
    bool m_open = false;
    // The connection's sqlite3 handle while it is open.
    sqlite3 *m_handle = nullptr;
    sqlite3 *driverHandle() const;
    SqlDialect::Options m_dialect;
    // Whether the statement being prepared names the attached template; see the authorizer in Open.
    bool m_templateAccess = false;
    // Companies attached to this connection, and the statement being prepared (which names the ones it may use).
    QStringList m_attached;
    QString m_preparing;
    CompanyLock m_lock;
    QList<TQuery *> m_queries;
    // The main database's tables as last read, with the schema version they were read at, and the two statements
    // that read them.
    QHash<QString, QList<TableColumn>> m_mainTables;
    int m_mainTablesVersion = -1;
    sqlite3_stmt *m_schemaVersionStmt = nullptr;
    sqlite3_stmt *m_tableInfoStmt = nullptr;
    void finalizeCatalogueStatements();
    // Statements prepared on this connection, kept for their next run (most recent first, at most
    // KeptStatements). A statement is taken out while it runs, so a nested run of the same text prepares its own,
    // and comes back reset with its bindings cleared. Kept statements are finalized before the connection closes.
    static constexpr int KeptStatements = 64;
    struct StatementKey
    {
        QString sql;
        bool templateAccess = false;
        size_t hash = 0; // of the text and the flag, worked out once for a run
        friend bool operator==(const StatementKey &a, const StatementKey &b)
        {
            return a.hash == b.hash && a.templateAccess == b.templateAccess && a.sql == b.sql;
        }
        friend size_t qHash(const StatementKey &k, size_t seed) noexcept { return k.hash ^ seed; }
    };
    static StatementKey statementKey(const QString &sql, bool templateAccess)
    {
        return {sql, templateAccess, qHash(sql) * 2 + size_t(templateAccess)};
    }
    struct KeptStatement
    {
        StatementKey key;
        sqlite3_stmt *stmt = nullptr;
    };
    // m_spare holds list nodes for reuse, so that taking and keeping a statement allocates nothing.
    std::list<KeptStatement> m_kept, m_spare;
    QHash<StatementKey, std::list<KeptStatement>::iterator> m_keptIndex;
    sqlite3_stmt *takeStatement(const StatementKey &key);
    void keepStatement(const StatementKey &key, sqlite3_stmt *stmt);
    void finalizeKeptStatements();
    // Whether the active transaction is the one StartTransaction began, and its commit steps in order.
    bool m_ownTransaction = false;
    std::vector<std::pair<QString, std::function<void()>>> m_commitSteps;
};
