/*
 * Turns user, table and column names into things that exist and into text fit for an SQL
 * statement. The user calls scan the library's folder afresh, look the trimmed, upper-cased name
 * up in that scan and only then attach its file under an alias, so a file added to the folder is
 * found by the next call. The table and column calls ask the schema catalogue and throw before
 * anything is quoted. ResetStagingTables builds on both and discards whatever was staged before.
 */
#include "admin/LibraryTables.h"

#include "platform/CompanyFile.h"
#include "platform/Exception.h"
#include "platform/SchemaCatalogue.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace LibraryTables {

namespace {

TDatabase &Connection(const QString &databaseName)
{
    TDatabase *db = TDatabase::Find(databaseName);
    if (!db || !db->Connected())
        throw EDatabaseError(QStringLiteral("The database %1 is not connected").arg(databaseName));
    return *db;
}

// The user files of the library's folder by user name.
QHash<QString, QString> UserFiles(const QString &databaseName)
{
    const TDatabase &db = Connection(databaseName);
    const QFileInfo library(db.FilePath());
    // QFileInfo::suffix gives the suffix without its dot, so the first character of the constant
    // is dropped before the two are compared.
    const QString extension = QString::fromLatin1(CompanyFileExtension).mid(1);
    QHash<QString, QString> files;
    const QFileInfoList entries = library.absoluteDir().entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo &entry : entries) {
        // The library lies in the same folder as the user files; canonical paths recognise it even
        // when it was opened through a link or a relative path.
        if (entry.suffix().compare(extension, Qt::CaseInsensitive) != 0 || entry.canonicalFilePath() == library.canonicalFilePath())
            continue;
        const QString user = entry.completeBaseName().toUpper();
        // Where file names differ only in case, as "sales" and "SALES" can on some file systems,
        // the first in name order wins and the other is ignored.
        if (SqlDialect::IsValidIdent(user) && !files.contains(user))
            files.insert(user, entry.absoluteFilePath());
    }
    return files;
}

} // namespace

QStringList Users(const QString &databaseName)
{
    QStringList users = UserFiles(databaseName).keys();
    users.sort();
    return users;
}

QString UserAlias(const QString &user)
{
    const QString name = user.trimmed().toUpper();
    static const QStringList reserved{QStringLiteral("MAIN"), QStringLiteral("TEMP"), QStringLiteral("TARNSOURCE")};
    return reserved.contains(name) ? QStringLiteral("u_") + name : name;
}

QString UserFile(const QString &databaseName, const QString &user)
{
    const QString name = user.trimmed().toUpper();
    const QHash<QString, QString> files = UserFiles(databaseName);
    if (!files.contains(name))
        throw EDatabaseError(QStringLiteral("Unknown user ") + name);
    return files.value(name);
}

QString AttachUser(const QString &databaseName, const QString &user)
{
    const QString file = UserFile(databaseName, user);
    const QString alias = UserAlias(user);
    Connection(databaseName).AttachCompany(alias, file);
    return alias;
}

QString Table(const QString &databaseName, const QString &table, const QString &schema)
{
    if (!SqlDialect::IsValidIdent(table) || !SchemaCatalogue::TableExists(databaseName, table, schema))
        throw EDatabaseError(QStringLiteral("Unknown table ") + table);
    const QString quoted = SqlDialect::quoteIdent(table.toUpper());
    return schema.isEmpty() ? quoted : SqlDialect::quoteIdent(schema) + u'.' + quoted;
}

QString Column(const QString &databaseName, const QString &table, const QString &column, const QString &schema)
{
    if (!SqlDialect::IsValidIdent(column) || !SchemaCatalogue::ColumnExists(databaseName, table, column, schema))
        throw EDatabaseError(QStringLiteral("Unknown column ") + table + u'.' + column);
    return SqlDialect::quoteIdent(column.toUpper());
}

QStringList DefinitionTables(const QString &databaseName, bool descending)
{
    TQuery q(nullptr, databaseName);
    q.SetSQL(QStringLiteral("SELECT DISTINCT UCase(Trim(TABLENAME)) AS T FROM DEFTABLES ORDER BY 1")
             + (descending ? QStringLiteral(" DESC") : QString()));
    q.Open();
    QStringList tables;
    for (; !q.Eof(); q.Next()) {
        const QString table = q.Fields(0).AsString();
        // Called for its check alone: a DEFTABLES row naming a missing table throws here, before a
        // caller builds SQL from the list.
        Table(databaseName, table);
        tables << table;
    }
    q.Close();
    return tables;
}

void ResetStagingTables(const QString &databaseName)
{
    TDatabase &db = Connection(databaseName);
    for (const QString &table : DefinitionTables(databaseName)) {
        const QString staging = SqlDialect::quoteIdent(StagingName(table));
        db.ExecSQL(QStringLiteral("DROP TABLE IF EXISTS ") + staging);
        // The condition 1=0 matches no row, so the new table takes the column names of the design
        // table but none of its data.
        db.ExecSQL(QStringLiteral("CREATE TABLE ") + staging + QStringLiteral(" AS SELECT * FROM ") + Table(databaseName, table)
                   + QStringLiteral(" WHERE 1=0"));
    }
}

} // namespace LibraryTables
