/*
 * Copies an SQLite file into a server database in two passes inside one server transaction. The
 * first pass goes table by table: it rebuilds the column list from the file's own description,
 * creates the table, inserts the rows through named parameters and moves the identity counter past
 * the copied keys. The second pass creates the indexes. The names read at the start drive both
 * passes, and the variable at follows the current table so that the catch block can name it after
 * rolling back.
 */
#include "platform/ServerCompany.h"

#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <QUuid>

namespace {

// The Access type that a file's declared column type was written from, so the server's column is the one the
// dialect makes for that type (a date stays a date, a blob a blob).
QString accessType(const QString &declared)
{
    // The order of the tests matters: DATE is looked for first, so the dialect's own "DATE TEXT"
    // gives Date and not the Memo fallback. A type that matches nothing, such as "TEXT COLLATE
    // NOCASE", becomes Memo.
    const QString t = declared.toUpper();
    if (t.startsWith(QLatin1String("DATE")))
        return QStringLiteral("Date");
    if (t.contains(QLatin1String("INT")))
        return QStringLiteral("Integer");
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("DOUB")) || t.contains(QLatin1String("FLOA"))
        || t.contains(QLatin1String("NUM")))
        return QStringLiteral("Double");
    if (t.contains(QLatin1String("BLOB")))
        return QStringLiteral("LongBinary");
    return QStringLiteral("Memo");
}

QString quoted(const QString &name)
{
    // Throws for a name that is not a plain identifier, so a table or column with such a name
    // stops the copy.
    return SqlDialect::quoteIdent(name);
}

} // namespace

void CopyFileToServer(const QString &file, TDatabase &server)
{
    if (!server.IsServer())
        throw EDatabaseError(QStringLiteral("%1 is not a connection to a database server").arg(server.DatabaseName()));
    // The random part gives the connection a name of its own, which keeps two copies in one
    // process apart.
    TDatabase source(QStringLiteral("ServerCopy-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    source.SetKeepJournalMode(true);
    source.Open(file);

    TQuery tables(nullptr, source.DatabaseName());
    // Names beginning with sqlite are left out, which covers SQLite's own tables such as
    // sqlite_sequence.
    tables.SetSQL(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY name"));
    tables.Open();
    QStringList names;
    for (; !tables.Eof(); tables.Next())
        names << tables.Fields(0).AsString();
    tables.Close();

    server.StartTransaction();
    QString at;
    try {
        for (const QString &table : names) {
            at = table;
            const QList<TDatabase::TableColumn> columns = source.MainTableColumns(table);
            QStringList defs, key, list, marks;
            for (const TDatabase::TableColumn &c : columns) {
                defs << quoted(c.name) + u' ' + accessType(c.type);
                if (c.keyPosition > 0) {
                    // keyPosition counts from 1 and follows the key, not the column order. With
                    // the key (B, A) and the columns A, B, column A comes first with position 2:
                    // the list grows to two places, A fills the second, and B fills the first
                    // afterwards.
                    if (key.size() < c.keyPosition)
                        key.resize(c.keyPosition);
                    key[c.keyPosition - 1] = quoted(c.name);
                }
                list << quoted(c.name);
                marks << QStringLiteral("?");
            }
            // A lone INTEGER key numbers new rows as the file's does: an identity column on the server.
            QString identity;
            if (key.size() == 1) {
                for (qsizetype i = 0; i < columns.size(); ++i)
                    if (columns[i].keyPosition == 1) {
                        // A key of one column is written on the column itself, because the dialect
                        // looks for PRIMARY there when it turns an Integer column into an
                        // identity.
                        defs[i] += QStringLiteral(" PRIMARY KEY");
                        if (accessType(columns[i].type) == QLatin1String("Integer"))
                            identity = columns[i].name;
                    }
            } else if (!key.isEmpty()) {
                defs << QStringLiteral("PRIMARY KEY (%1)").arg(key.join(QStringLiteral(", ")));
            }
            server.ExecSQL(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(table), defs.join(QStringLiteral(", "))));

            TQuery rows(nullptr, source.DatabaseName());
            rows.SetSQL(QStringLiteral("SELECT %1 FROM %2").arg(list.join(QStringLiteral(", ")), quoted(table)));
            rows.Open();
            TQuery insert(nullptr, server.DatabaseName());
            // Positional marks keep the copy free of parameter names a column could clash with.
            QStringList params;
            for (qsizetype i = 0; i < list.size(); ++i)
                params << QStringLiteral(":p%1").arg(i);
            insert.SetSQL(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(quoted(table), list.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))));
            for (; !rows.Eof(); rows.Next()) {
                // The parameter number is the column's place in the SELECT. Both statements were
                // built from the same list, so value i of a row lands in column i.
                for (qsizetype i = 0; i < list.size(); ++i)
                    insert.ParamByName(QStringLiteral("p%1").arg(i)).SetValue(rows.Fields(int(i)).Value());
                insert.ExecSQL();
            }
            // The identity goes on after the highest number copied.
            if (!identity.isEmpty()) {
                TQuery next(nullptr, server.DatabaseName());
                // The last argument, false, makes the number given to setval the next one handed
                // out: with 41 as the highest key it sets 42 and the next row gets 42. An empty
                // table gives 0 + 1 = 1. Without this step the sequence would still stand at its
                // start and collide with copied keys.
                next.SetSQL(QStringLiteral("SELECT setval(pg_get_serial_sequence(:t, :c), COALESCE((SELECT max(%1) FROM %2), 0) + 1, false)")
                                .arg(quoted(identity), quoted(table)));
                // pg_get_serial_sequence reads its first argument as an identifier, hence the
                // quotes, but takes the column name literally. Both are lower-cased to match the
                // names the dialect creates on the server.
                next.ParamByName(QStringLiteral("t")).SetValue(QStringLiteral("\"%1\"").arg(table.toLower()));
                next.ParamByName(QStringLiteral("c")).SetValue(identity.toLower());
                next.Open();
            }
        }
        // Unique constraints and indexes, written from the file's index list after the rows are in.
        for (const QString &table : names) {
            at = table;
            TQuery list(nullptr, source.DatabaseName());
            list.SetSQL(QStringLiteral("SELECT l.name, l.\"unique\", l.origin, m.sql FROM pragma_index_list(:t) l"
                                       " LEFT JOIN sqlite_master m ON m.type = 'index' AND m.name = l.name ORDER BY l.seq DESC"));
            list.ParamByName(QStringLiteral("t")).SetValue(table);
            list.Open();
            // Numbers the unique constraints within one table: those of ORDERS are given the names
            // ORDERS_u1 and ORDERS_u2.
            int n = 0;
            for (; !list.Eof(); list.Next()) {
                // The primary key's index already came with CREATE TABLE.
                if (list.Fields(2).AsString() == QLatin1String("pk"))
                    continue;
                // An index made by its own statement is made again by it, in the server's dialect.
                if (list.Fields(2).AsString() == QLatin1String("c")) {
                    server.ExecSQL(list.Fields(3).AsString());
                    continue;
                }
                TQuery info(nullptr, source.DatabaseName());
                info.SetSQL(QStringLiteral("SELECT cid, name FROM pragma_index_info(:i) ORDER BY seqno"));
                info.ParamByName(QStringLiteral("i")).SetValue(list.Fields(0).AsString());
                info.Open();
                QStringList cols;
                for (; !info.Eof(); info.Next())
                    cols << quoted(info.Fields(1).AsString());
                // A column's UNIQUE constraint: the file names its index after the table.
                server.ExecSQL(QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)")
                                   .arg(quoted(QStringLiteral("%1_u%2").arg(table).arg(++n)), quoted(table), cols.join(QStringLiteral(", "))));
            }
        }
        server.Commit();
    } catch (const std::exception &e) {
        server.Rollback();
        throw EDatabaseError(QStringLiteral("Cannot copy the table %1 of %2 to the server: %3").arg(at, file, QString::fromUtf8(e.what())));
    }
}
