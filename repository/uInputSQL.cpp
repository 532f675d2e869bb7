/*
 * Tests a field's SQL text by opening it with sample values and never keeping a change. TestSQL
 * drives the rest: it replaces the dynamic parts, collects the parameter names, matches them to
 * the document's fields, and turns each match into a type letter plus name in ParamTypes.
 * BindSampleValues reads those entries to fill the query, and OpenRolledBack opens it after
 * CheckSelectOnly has agreed. The steps depend on this order: dynamic parts go before the scan, so
 * parameters inside braces are not looked up, and the SQL is set before its parameters are bound.
 */
#include "repository/uInputSQL.h"

#include "designer/DesignObjects.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/SqlDialect.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"

QString StripDynamicParts(const QString &sql, bool *ok)
{
    QString text = sql;
    *ok = true;
    qsizetype from = 0;
    while (true) {
        const qsizetype open = text.indexOf(u'{', from);
        if (open < 0)
            return text;
        const qsizetype close = text.indexOf(u'}', open + 1);
        if (close < 0) {
            *ok = false;
            return text;
        }
        static const QString filler = QStringLiteral(" AND 1=1 ");
        text.replace(open, close - open + 1, filler);
        // Continues behind the filler, so replaced text is not searched again. With "{" at
        // position 20 the nine-character filler ends at 28 and the search resumes at 29.
        from = open + filler.size();
    }
}

QString CleanSQL(const QString &sql, bool upperCase)
{
    QString text = sql.trimmed();
    text.remove(u'{');
    text.remove(u'}');
    // Each line end becomes one blank. The memo of this platform ends its lines with a line feed alone, which
    // must not glue the words of two lines together.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return upperCase ? text.toUpper() : text;
}

QStringList ScanParameters(const QString &cleanedSql)
{
    // A name ends at the first of these characters. For "A=:X,:Y" the scan yields X, drops the
    // comma, and then finds the colon of Y.
    static const QString delimiters = QStringLiteral(" ,)/*+-");
    QStringList names;
    QString text = cleanedSql;
    while (text.contains(u':')) {
        text = text.trimmed();
        text = text.mid(text.indexOf(u':') + 1);
        // The added blank guarantees a delimiter, so the loop below stops even when the name is
        // the last word of the text.
        text = text.trimmed() + u' ';
        qsizetype end = 0;
        while (!delimiters.contains(text.at(end)))
            ++end;
        names << text.left(end).trimmed();
        // The name and its delimiter go; the character after the delimiter may begin the next parameter.
        text = text.mid(end + 1);
    }
    return names;
}

void BindSampleValues(TQuery &query, const QStringList &paramTypes)
{
    for (const QString &param : query.ParamNames()) {
        QString letter;
        // The first matching entry wins. Case is ignored because the entries come from an
        // upper-cased scan while the query keeps the text as typed.
        for (const QString &entry : paramTypes)
            if (entry.mid(1).compare(param, Qt::CaseInsensitive) == 0) {
                letter = entry.left(1);
                break;
            }
        TParam &p = query.ParamByName(param);
        if (letter == QLatin1String("C"))
            p.SetAsString(QStringLiteral("1"));
        else if (letter == QLatin1String("D"))
            p.SetAsDate(Clock::today());
        else if (letter == QLatin1String("N"))
            p.SetAsInteger(200010);
    }
}

// Quoted text, bracketed names and comments are jumped over, so a ";" inside them does not count.
// A doubled quote needs no special case: in 'it''s' the first part closes and the next character
// opens a second one.
QString CheckSelectOnly(const QString &sql)
{
    if (SqlDialect::FirstKeyword(sql) != QLatin1String("SELECT"))
        return SelectOnlyMessage;
    // A ";" outside quotes, brackets and comments ends the statement; nothing may follow it.
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            const qsizetype end = sql.indexOf(close, i + 1);
            if (end < 0)
                return {};   // an open quote: the database refuses the text itself
            i = end;
        } else if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            const qsizetype end = sql.indexOf(u'\n', i);
            if (end < 0)
                return {};
            i = end;
        } else if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                return {};
            i = end + 1;
        } else if (c == u';') {
            if (!sql.mid(i + 1).trimmed().isEmpty())
                return SelectOnlyMessage;
            return {};
        }
    }
    return {};
}

void OpenRolledBack(TQuery &query)
{
    // Comes before the database is looked up, so a refused text starts no transaction.
    const QString refusal = CheckSelectOnly(query.SQL());
    if (!refusal.isEmpty())
        throw Exception(refusal);
    TDatabase *db = TDatabase::Find(query.DatabaseName());
    if (!db)
        throw EDatabaseError(QStringLiteral("The database %1 is not open").arg(query.DatabaseName()));
    TransactionGuard guard(*db);   // never committed: the rows fetched stay in the query
    query.Open();
}

QString TSQLTester::TestSQL(const QString &sql)
{
    if (sql.trimmed().isEmpty())
        return {};
    ParamTypes.clear();
    bool ok = true;
    const QString stripped = StripDynamicParts(sql, &ok);
    if (!ok) {
        ShowMessage(QStringLiteral("Please check dynamic part of the SQL."));
        return QStringLiteral("P");
    }
    for (const QString &name : ScanParameters(CleanSQL(stripped, true))) {
        bool found = false;
        for (DesignObject *object : Objects) {
            if (!object || object->Kind() != DesignKind::Field || object->Name.trimmed().toUpper() != name.toUpper())
                continue;
            const auto *field = static_cast<const TDesignerField *>(object);
            // A field whose SourceKey is TRUE is bound as text whatever its DataType says;
            // otherwise the first letter of the type counts, so "Numeric" and the name QTY give
            // "NQTY".
            const QString letter = field->SourceKey.toUpper() == QLatin1String("TRUE")
                                       ? QStringLiteral("C")
                                       : field->DataType.left(1).toUpper();
            ParamTypes << letter + name;
            found = true;
        }
        if (!found) {
            ShowMessage(QStringLiteral("Invalid Field Name :") + name);
            if (OnInvalidField)
                OnInvalidField(name);
            return QStringLiteral("P");
        }
    }

    // Uses the text in its own case, unlike the scan above, because upper-casing would change
    // quoted values in the statement.
    Query->SetSQL(CleanSQL(stripped, false));
    BindSampleValues(*Query, ParamTypes);
    try {
        OpenRolledBack(*Query);
    } catch (const Exception &e) {
        return e.Message();
    }
    return {};
}
