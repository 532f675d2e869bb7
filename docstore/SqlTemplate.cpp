/*
 * Turns a field query's template into SQL with bound parameters and runs it for one row of the
 * document. Expand walks the text once from left to right, copies comments unchanged, and decides
 * from the surroundings of each field whether it becomes a parameter or a checked name. BindParams
 * puts the expanded SQL into the query first and then gives each of the query's parameters its
 * value, noting whether anything differs from the last binding. BindQueryParams uses that answer
 * to open the query or leave its rows alone.
 */
#include "docstore/SqlTemplate.h"

#include "platform/Exception.h"
#include "platform/SqlDialect.h"
#include "platform/TQuery.h"

#include <QDate>

namespace {

// Marked noreturn because callers go on after the check as if it had passed, using the position or
// value just tested.
[[noreturn]] void InvalidSql()
{
    throw EDatabaseError(QStringLiteral("Invalid SQL"));
}

// An empty text binds as '' (a null QString would bind as NULL, which equals nothing).
QString Text(const QString &value)
{
    return value.isNull() ? QStringLiteral("") : value;
}

bool IsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// The words after which a name is expected.
bool NameFollows(const QString &text, qsizetype at)
{
    qsizetype end = at;
    while (end > 0 && text[end - 1].isSpace())
        --end;
    // With no space between, the brace continues the text before it. With a space, the word before
    // it decides: "from {f}" yields FROM and expects a name, while "a = {f}" yields an empty word
    // and takes a value.
    if (end == at && end > 0 && (IsNameChar(text[end - 1]) || text[end - 1] == u'.'))
        return true; // part of a longer name: "x{f}", "a.{f}"
    qsizetype start = end;
    while (start > 0 && IsNameChar(text[start - 1]))
        --start;
    const QString word = text.mid(start, end - start).toUpper();
    static const QStringList words{QStringLiteral("FROM"), QStringLiteral("JOIN"), QStringLiteral("INTO"),
                                   QStringLiteral("UPDATE"), QStringLiteral("TABLE"), QStringLiteral("BY")};
    return words.contains(word);
}

// The state of one Expand call: the reader and row stay fixed while the SQL and its parameters
// grow together.
struct Expansion
{
    ISqlValueReader &values;
    int row;
    TExpandedSql out;

    QString Param(const QVariant &value)
    {
        // Numbered from 1 in each expansion, so the same template with the same number of values
        // gives the same SQL text again. A field used twice gets two parameters.
        const QString name = QStringLiteral("sqlt__") + QString::number(out.ParamNames.size() + 1);
        out.ParamNames << name;
        out.ParamValues << (value.typeId() == QMetaType::QString ? QVariant(Text(value.toString())) : value);
        return u':' + name;
    }
    // The text a value stands for inside a literal: a number without separators, an empty number "0".
    QString LiteralText(const QString &name)
    {
        // For a numeric field "1,234" becomes "1234"; the result is still bound as text, since it
        // is joined to the literal's other parts.
        QString v = values.FieldValue(name, row);
        if (values.FieldType(name).toLower() == u'n') {
            v.remove(u',');
            if (v.trimmed().isEmpty())
                v = QStringLiteral("0");
        }
        return v;
    }
    QString NameValue(const QString &name)
    {
        // The one way a document value gets into the SQL text itself, so anything that is not a
        // valid identifier stops the expansion here.
        const QString v = values.FieldValue(name, row).trimmed();
        if (!SqlDialect::IsValidIdent(v))
            InvalidSql();
        return v;
    }
};

// The field name of "{name}" starting at text[at]; at points after the "}" on return.
QString BraceName(const QString &text, qsizetype &at, qsizetype end)
{
    const qsizetype close = text.indexOf(u'}', at + 1);
    // The limit is the end of the enclosing part: inside "[{f]" a "}" found after the "]" does not
    // count and raises.
    if (close < 0 || close >= end)
        InvalidSql();
    const QString name = text.mid(at + 1, close - at - 1).trimmed();
    at = close + 1;
    return name;
}

} // namespace

bool SqlTemplate::IsTemplate(const QString &sql)
{
    return sql.contains(u'{') || sql.contains(QLatin1String("(:"));
}

// Unreadable input falls back to a default instead of raising: for type "n", "1,234.50" gives
// 1234.5 and "abc" gives 0. Dates are tried as dd/MM/yyyy first and then in the stored form. A
// null type falls through to text.
QVariant SqlTemplate::TypedValue(QChar type, const QString &value)
{
    const QChar t = type.toLower();
    if (t == u'n') {
        QString v = value.trimmed();
        v.remove(u',');
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok ? d : 0.0;
    }
    if (t == u'd') {
        const QString v = value.trimmed();
        QDate d = QDate::fromString(v, QStringLiteral("dd/MM/yyyy"));
        if (!d.isValid())
            d = SqlDialect::ParseStoredDateTime(v).date();
        return d.isValid() ? d : QDate(1900, 1, 1);
    }
    return Text(value);
}

TExpandedSql SqlTemplate::Expand(const QString &text, ISqlValueReader &values, int row)
{
    Expansion x{values, row, {}};
    QString &sql = x.out.Sql;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == u'-' && i + 1 < n && text[i + 1] == u'-') {
            const qsizetype end = text.indexOf(u'\n', i);
            const qsizetype stop = end < 0 ? n : end;
            // Copied as it stands, so braces in a comment are neither expanded nor checked. The
            // line break is left for the next round, which keeps the comment from swallowing the
            // following line.
            sql += text.mid(i, stop - i);
            i = stop;
        } else if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
            const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                InvalidSql();
            sql += text.mid(i, end + 2 - i);
            i = end + 2;
        } else if (c == u'\'') {
            // A text literal: its fields become parameters joined to the literal's other parts.
            QStringList parts;
            QString literal;
            bool hasField = false;
            ++i;
            for (;;) {
                if (i >= n)
                    InvalidSql();
                const QChar d = text[i];
                if (d == u'\'' && i + 1 < n && text[i + 1] == u'\'') {
                    // The doubled quote stays doubled because the piece is put between quotes
                    // again when it is written out.
                    literal += QLatin1String("''");
                    i += 2;
                } else if (d == u'\'') {
                    ++i;
                    break;
                } else if (d == u'{') {
                    const QString name = BraceName(text, i, n);
                    // Text gathered before the field is closed off as a literal of its own, which
                    // keeps the parts in order for the join; an empty piece is dropped.
                    if (!literal.isEmpty())
                        parts << u'\'' + literal + u'\'';
                    literal.clear();
                    parts << x.Param(x.LiteralText(name));
                    hasField = true;
                } else {
                    literal += d;
                    ++i;
                }
            }
            if (!hasField) {
                sql += u'\'' + literal + u'\'';
                continue;
            }
            if (!literal.isEmpty())
                parts << u'\'' + literal + u'\'';
            // A lone field needs no join: '{f}' becomes just :sqlt__1. With more parts, as in
            // 'A{f}' giving ('A' || :sqlt__1), the parentheses keep the joined text one operand in
            // the surrounding expression.
            sql += parts.size() == 1 ? parts[0] : u'(' + parts.join(QLatin1String(" || ")) + u')';
        } else if (c == u'"' || c == u'`' || c == u'[') {
            // A quoted name: a field inside it must hold a name.
            const QChar close = c == u'[' ? QChar(u']') : c;
            const qsizetype end = text.indexOf(close, i + 1);
            if (end < 0)
                InvalidSql();
            sql += c;
            qsizetype j = i + 1;
            while (j < end) {
                if (text[j] == u'{')
                    sql += x.NameValue(BraceName(text, j, end));
                else
                    sql += text[j++];
            }
            sql += close;
            i = end + 1;
        } else if (c == u'{') {
            // BraceName moves i past the "}", so the start is kept for looking at the text before
            // the field while i serves for the text after it.
            const qsizetype at = i;
            const QString name = BraceName(text, i, n);
            const bool namePosition = NameFollows(text, at) || (i < n && (IsNameChar(text[i]) || text[i] == u'.'));
            if (namePosition)
                sql += x.NameValue(name);
            else
                sql += x.Param(TypedValue(values.FieldType(name), values.FieldValue(name, row)));
        } else if (c == u'(' && i + 1 < n && text[i + 1] == u':') {
            // "(:f)": the values of the filled rows, each a parameter; no value gives one empty text.
            qsizetype j = i + 2;
            while (j < n && IsNameChar(text[j]))
                ++j;
            qsizetype k = j;
            while (k < n && text[k].isSpace())
                ++k;
            const QString name = text.mid(i + 2, j - i - 2);
            // In "(:a, :b)" the name a is followed by a comma, so only the "(" is copied here. The
            // parameters then pass through as plain text and are bound by name in BindParams.
            if (name.isEmpty() || k >= n || text[k] != u')') {
                sql += c; // a parameter inside parentheses, not a list
                ++i;
                continue;
            }
            const QChar type = values.FieldType(name);
            const QStringList list = values.FieldValues(name);
            QStringList params;
            for (const QString &v : list)
                params << x.Param(TypedValue(type, v));
            // An empty "()" would not be valid SQL in most databases. The null string is turned
            // into '' by Param, whatever the field's type.
            if (params.isEmpty())
                params << x.Param(QString());
            sql += u'(' + params.join(QLatin1String(", ")) + u')';
            i = k + 1;
        } else if (c == u'}') {
            InvalidSql();
        } else {
            sql += c;
            ++i;
        }
    }
    return x.out;
}

namespace {

QString ValueText(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    return v.toString();
}

QString TypeWord(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
        return QStringLiteral(" As float");
    case QMetaType::QDate:
        return QStringLiteral(" As DateTime");
    default:
        return QStringLiteral(" As String");
    }
}

} // namespace

// The SQL is set before the parameters are read, because the names to bind come from the query's
// current text. A list that grows from two values to three changes that text, while a changed
// value alone leaves it as it was and shows up in the comparison below.
bool BindParams(TQuery &query, const QString &templateText, ISqlValueReader &values, int row,
                const std::function<void(const QString &)> &trace)
{
    TExpandedSql expanded;
    bool changed = false;
    if (!templateText.isEmpty()) {
        expanded = SqlTemplate::Expand(templateText, values, row);
        if (expanded.Sql.trimmed() != query.SQL().trimmed()) {
            query.SetSQL(expanded.Sql);
            changed = true;
        }
    }
    if (trace)
        trace(QStringLiteral("# 4#Firing SQL : ") + query.SQL());
    auto assign = [&](const QString &name, const QVariant &value) {
        TParam &p = query.ParamByName(name);
        if (trace)
            trace(QStringLiteral("# 5#") + name + QStringLiteral(" = ") + ValueText(value) + TypeWord(value));
        // The type is compared as well, so a parameter going from the text "1" to the number 1
        // counts as changed.
        if (p.Value().typeId() != value.typeId() || p.Value() != value) {
            p.SetValue(value);
            changed = true;
        }
    };
    for (const QString &name : query.ParamNames()) {
        // Generated names are looked up first, as they belong to no field and already have their
        // typed value from Expand. Of the others, "id__CUST" takes the key id of field CUST, the
        // four characters of the prefix being cut off.
        const int generated = int(expanded.ParamNames.indexOf(name));
        if (generated >= 0)
            assign(name, expanded.ParamValues[generated]);
        else if (name.startsWith(QLatin1String("id__"), Qt::CaseInsensitive))
            assign(name, values.FieldId(name.mid(4), row));
        else
            assign(name, SqlTemplate::TypedValue(values.FieldType(name), values.FieldValue(name, row)));
    }
    return changed;
}

bool BindQueryParams(TQuery &query, const QString &templateText, ISqlValueReader &values, int row,
                     const std::function<void(const QString &)> &trace)
{
    if (trace)
        trace(QStringLiteral("#startcache#"));
    // BindParams stands on the left of the "||" so that it runs in any case; a closed query is
    // then opened even when no value changed.
    const bool changed = BindParams(query, templateText, values, row, trace) || !query.Active();
    if (!changed) {
        if (trace)
            trace(QStringLiteral("#clearcache#"));
        return false;
    }
    if (trace)
        trace(QStringLiteral("#endcache#"));
    query.Open();
    return true;
}
