/*
 * Answers questions about a database's tables: their columns, whether a table or column exists,
 * and a column's declared type and length. These all go through Columns, which takes the list from
 * the TDatabase when no schema is given and otherwise asks SQLite. A database that is not
 * connected throws, while a name that is no valid identifier gives an empty list and so looks like
 * a missing table. IsNumericType stands apart and judges only the text of a type.
 */
#include "platform/SchemaCatalogue.h"

#include "platform/Exception.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"

#include <QSqlError>
#include <QSqlQuery>

QList<SchemaCatalogue::Column> SchemaCatalogue::Columns(const QString &databaseName, const QString &table,
                                                        const QString &schema)
{
    TDatabase *db = TDatabase::Find(databaseName);
    if (!db || !db->Connected())
        throw EDatabaseError(QStringLiteral("Database %1 is not connected").arg(databaseName));
    // Must stay ahead of the query below, where the schema is pasted into the SQL text and not
    // bound.
    if (!SqlDialect::IsValidIdent(table) || (!schema.isEmpty() && !SqlDialect::IsValidIdent(schema)))
        return {};
    auto column = [](const QString &name, const QString &type) {
        Column c{name, type, 0};
        // "VARCHAR(30)" has its brackets at 7 and 10, so the 2 characters from 8 give 30.
        // "NUMERIC(10,2)" leaves "10,2", which is no integer and gives 0, as does a type without
        // brackets.
        const qsizetype open = c.type.indexOf(u'(');
        if (open > 0)
            c.length = c.type.mid(open + 1, c.type.indexOf(u')', open) - open - 1).trimmed().toInt();
        return c;
    };
    if (db->IsServer() && !schema.isEmpty()) {
        // A server company has no attached databases: "main" is its own tables, the template is the file
        // connection beside it, and any other schema is unknown, as on a file that attached none.
        if (schema.compare(QLatin1String("main"), Qt::CaseInsensitive) == 0)
            return Columns(databaseName, table);
        // The template is registered under the company's name plus "#TARNSOURCE", and its tables
        // are that connection's "main". When it is not registered, the schema counts as unknown.
        if (schema.compare(QLatin1String("TARNSOURCE"), Qt::CaseInsensitive) == 0
            && TDatabase::Find(databaseName + QStringLiteral("#TARNSOURCE")))
            return Columns(databaseName + QStringLiteral("#TARNSOURCE"), table, QStringLiteral("main"));
        throw EDatabaseError(QStringLiteral("unknown database '%1'").arg(schema));
    }
    if (schema.isEmpty()) {
        const auto &known = db->MainTableColumns(table);
        QList<Column> columns;
        columns.reserve(known.size());
        for (const TDatabase::TableColumn &c : known)
            columns.append(column(c.name, c.type));
        return columns;
    }
    QSqlQuery q(db->Connection());
    q.setForwardOnly(true);
    // The schema is a checked name; the table is bound. Without a schema only the company's own database counts:
    // SQLite would otherwise also look in the attached template and companies.
    const QString sql = QStringLiteral("SELECT name, type FROM pragma_table_info(?, '%1')").arg(schema);
    if (!q.prepare(sql))
        throw EDatabaseError(q.lastError().text());
    q.addBindValue(table);
    if (!q.exec())
        throw EDatabaseError(q.lastError().text());
    // For SQLite a missing table is no error but yields no rows; TableExists relies on the empty
    // list.
    QList<Column> columns;
    while (q.next())
        columns.append(column(q.value(0).toString(), q.value(1).toString()));
    return columns;
}

bool SchemaCatalogue::TableExists(const QString &databaseName, const QString &table, const QString &schema)
{
    return !Columns(databaseName, table, schema).isEmpty();
}

namespace {
// The result points into the given list, so the list must outlive it. That is why ColumnType and
// ColumnLength keep theirs in a local variable.
const SchemaCatalogue::Column *find(const QList<SchemaCatalogue::Column> &columns, const QString &column)
{
    for (const SchemaCatalogue::Column &c : columns)
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}
} // namespace

bool SchemaCatalogue::ColumnExists(const QString &databaseName, const QString &table, const QString &column,
                                   const QString &schema)
{
    // The temporary list lives until the end of this full expression, long enough for the
    // comparison.
    return find(Columns(databaseName, table, schema), column) != nullptr;
}

QString SchemaCatalogue::ColumnType(const QString &databaseName, const QString &table, const QString &column,
                                    const QString &schema)
{
    const QList<Column> columns = Columns(databaseName, table, schema);
    const Column *c = find(columns, column);
    return c ? c->type : QString();
}

int SchemaCatalogue::ColumnLength(const QString &databaseName, const QString &table, const QString &column,
                                  const QString &schema)
{
    const QList<Column> columns = Columns(databaseName, table, schema);
    const Column *c = find(columns, column);
    return c ? c->length : 0;
}

// Only the start of the type counts, in either letter case: "integer" and "INT(11)" are numeric
// here, "BIGINT" and "NUMERIC(10,2)" are not.
bool SchemaCatalogue::IsNumericType(const QString &declaredType)
{
    const QStringView t = QStringView(declaredType).trimmed();
    // An ASCII start is compared in place (no copy); others are upper-cased first, as a type may be any text.
    const auto starts = [](QStringView text, QLatin1StringView prefix) {
        for (qsizetype i = 0; i < prefix.size(); ++i) {
            // A text shorter than the prefix is padded with a null character, which never matches,
            // so it yields false without reading past the end.
            const char16_t c = i < text.size() ? text[i].unicode() : u'\0';
            // Upper-casing can turn a non-ASCII letter into an ASCII one, as the dotless i
            // (U+0131) into "I", so the in-place comparison can't decide here.
            if (c >= 0x80)
                return text.toString().toUpper().startsWith(prefix);
            if ((c >= u'a' && c <= u'z' ? c - 32 : c) != char16_t(prefix[i].unicode()))
                return false;
        }
        return true;
    };
    return starts(t, QLatin1StringView("INT")) || starts(t, QLatin1StringView("REAL"))
           || starts(t, QLatin1StringView("DOUBLE")) || starts(t, QLatin1StringView("FLOAT"));
}
