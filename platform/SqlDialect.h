#pragma once
// The Access SQL dialect on SQLite. Translate() rewrites the Access syntax that SQLite cannot parse (with a
// tokenizer that respects quotes and brackets) and maps Access DDL types to SQLite types; RegisterFunctions()
// adds the Access functions to a connection. A construct that cannot be translated raises EDatabaseError
// naming it: the dialect never guesses. quoteIdent() is the one way to put a name from data into SQL.
#include <QString>
#include <QStringList>
#include <functional>

struct sqlite3;

class SqlDialect
{
public:
    struct Options
    {
        // The connection's main database is the template itself: "TARNSOURCE." then names the main schema.
        bool templateIsMain = false;
        // The statement runs on a PostgreSQL server: names, functions, dates and TOP are written its way.
        bool postgres = false;
    };

    struct Translation
    {
        QString sql;          // SQLite text; named parameters are replaced by "?"
        QStringList params;   // parameter names (without ':') in the order of their "?" marks
        bool skipped = false; // a statement SQLite cannot run and that is recognised as harmless to omit
        QString skipReason;
        bool usesTemplate = false; // names a table of the template ("TARNSOURCE.COMPANY")
    };

    static Translation Translate(const QString &accessSql, const Options &options);
    static Translation Translate(const QString &accessSql) { return Translate(accessSql, Options()); }

    // The first word of a statement, upper-cased ("SELECT", "UPDATE", ...).
    static QString FirstKeyword(const QString &accessSql);

    // A "SELECT ... FROM table [WHERE ...] [ORDER BY ...]" over one table, without joins, grouping or DISTINCT:
    // answers true with the table's name (and its schema, "" for the main one).
    static bool SingleTable(const QString &accessSql, QString *schema, QString *table);

    // Names of the named parameters (":name") of a statement, each once, in order of first appearance.
    static QStringList ParamNames(const QString &accessSql);

    // Accepts only [A-Za-z_][A-Za-z0-9_]* of at most 64 characters; answers the name in double quotes.
    static QString quoteIdent(const QString &name);
    static bool IsValidIdent(const QString &name);
    // A LIKE pattern (for ESCAPE with a backslash) matching every text that begins with the prefix; "%" and "_" of the
    // prefix match themselves.
    static QString StartsWithPattern(const QString &prefix);

    // Registers the Access functions (and replaces SQLite built-ins of the same names) on one connection.
    // Answers false when a function could not be registered.
    static bool RegisterFunctions(sqlite3 *handle);

    // Trace hooks: the trace protocol lives above the platform, so it is plugged in here. A line is composed
    // only while isOn answers true.
    static void SetTraceHooks(std::function<bool()> isOn, std::function<void(const QString &)> write);
    static bool TraceOn();
    static void Trace(const QString &line);

    // Text of a date or date-time value as stored: "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss".
    static QString IsoDate(const class QDate &d);
    static QString IsoDateTime(const class QDateTime &dt);
    // Date-time text as stored (ISO) or as older rows hold it ("dd/MM/yyyy"); invalid when it is neither.
    static QDateTime ParseStoredDateTime(const QString &text);
};
