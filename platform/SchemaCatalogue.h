#pragma once
// What tables and columns a database holds, read from the database's own catalogue (SQLite's table_info), so
// that "does this table or column exist" never needs a statement that fails (on PostgreSQL a failed statement
// aborts the open transaction). Names compare without regard to case.
#include <QList>
#include <QString>

class SchemaCatalogue
{
public:
    struct Column
    {
        QString name;
        QString type;   // the declared type as the database keeps it ("REAL", "INTEGER", "TEXT COLLATE NOCASE")
        int length = 0; // declared length, 0 when the type has none (SQLite keeps no lengths: always 0 there)
    };

    // The columns of a table of the connection's main database, or of the attached database named by schema;
    // empty when there is no such table.
    static QList<Column> Columns(const QString &databaseName, const QString &table, const QString &schema = {});
    static bool TableExists(const QString &databaseName, const QString &table, const QString &schema = {});
    static bool ColumnExists(const QString &databaseName, const QString &table, const QString &column,
                             const QString &schema = {});
    // The declared type, empty when there is no such column.
    static QString ColumnType(const QString &databaseName, const QString &table, const QString &column,
                              const QString &schema = {});
    static int ColumnLength(const QString &databaseName, const QString &table, const QString &column,
                            const QString &schema = {});
    // A 32-bit integer or floating-point column: the columns a new record starts at 0.
    static bool IsNumericType(const QString &declaredType);
};
