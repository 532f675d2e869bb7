/*
 * Builds the filter expression of a result window from condition lines and keeps named filters as
 * rows of QUERYEXPRESSIONS. Going out, a chosen heading is turned into its column name, the
 * column's type decides how the typed values are checked and written, and Expression strings the
 * pieces together. Both kinds of save pass through replaceRows and both loads through Rows, so
 * condition lines and free expressions share one table and one set of names. Stored lines hold
 * column names, and the list read by the constructor translates them to headings again.
 */
#include "query/KorvexFilters.h"

#include "expr/EvalNumbers.h"
#include "foundation/uConnection.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Exception.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"
#include "query/uKorvexQuery.h"

#include <QDate>
#include <QSet>

// The name is kept after a pair is added, which lets one column carry several headings:
// "QTY~Count,Number" gives (QTY, Count) and (QTY, Number). An empty text still yields one pair
// with both parts empty.
QList<TFilterColumn> ReadFilterColumns(const QString &text)
{
    QList<TFilterColumn> columns;
    QString piece, name;
    for (const QChar ch : text + u',') {
        if (ch == u'~') {
            name = piece;
            piece.clear();
        } else if (ch == u',') {
            columns.append({name, piece});
            piece.clear();
        } else {
            piece += ch;
        }
    }
    return columns;
}

const QStringList &FilterOperators()
{
    static const QStringList operators{QStringLiteral("="),       QStringLiteral("<"),          QStringLiteral(">"),
                                       QStringLiteral("<="),      QStringLiteral(">="),         QStringLiteral("<>"),
                                       QStringLiteral("Between"), QStringLiteral("Containing"), QStringLiteral("Exactly Equal")};
    return operators;
}

// The engine is held by reference and must outlive this object. Its "filtercolumns" variable has
// to be set beforehand, as a later change does not reach m_columns.
TKorvexFilters::TKorvexFilters(TKorvexQuery &engine)
    : m_engine(engine)
    , m_columns(ReadFilterColumns(engine.Evaluator().GetVariable(QStringLiteral("filtercolumns"))))
{
}

QStringList TKorvexFilters::Headings() const
{
    QStringList headings;
    for (const TFilterColumn &c : m_columns)
        headings << c.Heading;
    return headings;
}

// With duplicate headings the first one listed wins.
QString TKorvexFilters::ColumnOfHeading(const QString &heading) const
{
    for (const TFilterColumn &c : m_columns)
        if (c.Heading.compare(heading, Qt::CaseInsensitive) == 0)
            return c.ColumnName;
    return {};
}

// A column listed under several headings answers with the first: for "QTY~Count,Number" a line
// saved under "Number" loads as "Count".
QString TKorvexFilters::HeadingOfColumn(const QString &column) const
{
    for (const TFilterColumn &c : m_columns)
        if (c.ColumnName.compare(column, Qt::CaseInsensitive) == 0)
            return c.Heading;
    return {};
}

// The values are tested untrimmed, so a single space counts as filled.
bool TKorvexFilters::LineComplete(const TFilterLine &line)
{
    if (line.Heading.isEmpty() || line.Operator.isEmpty() || line.ValueOne.isEmpty())
        return false;
    return line.Operator.toUpper() != QLatin1String("BETWEEN") || !line.ValueTwo.isEmpty();
}

QChar TKorvexFilters::columnType(const QString &column) const
{
    // ColumnIndex counts from 1 while Columns() counts from 0; the range test keeps an unknown
    // column from indexing outside the list.
    const int index = m_engine.ColumnIndex(column);
    if (index < 1 || index > int(m_engine.Columns().size()))
        return u'C';
    return m_engine.Columns()[size_t(index - 1)].TypeLetter().toUpper();
}

// The parsed number or date serves only as a test. What goes into the expression is the typed
// text, cleaned of separators or outer blanks.
QString TKorvexFilters::checkedValue(const QString &value, QChar type) const
{
    if (type == u'N') {
        // A number as the grid shows it, digit groups included, is taken without its separators.
        const QString number = StripSeparators(value).trimmed();
        EvalNumbers::Decimal read;
        if (number.isEmpty() || !EvalNumbers::ReadDecimal(number, read))
            throw Exception(QStringLiteral("Invalid value: ") + value);
        return number;
    }
    QDate date;
    if (value.contains(u'{') || value.contains(u'}') || (type == u'D' && !ReadShortDate(value.trimmed(), date)))
        throw Exception(QStringLiteral("Invalid value: ") + value);
    // Plain text keeps its outer blanks, so they become part of the constant that is compared.
    return type == u'D' ? value.trimmed() : value;
}

// Writes one condition in its own parentheses; r must be a valid index, and a refused value leaves
// by exception. For a number column QTY, ">=" with "-5" passes checkedValue as "-5", becomes the
// operand "(0-5)" and gives "( QTY > (0-5) | QTY = (0-5) )". For a text column CITY, "=" with
// "Rome" gives "( CITY={Rome} )".
QString TKorvexFilters::LineExpression(const QList<TFilterLine> &lines, int r) const
{
    const TFilterLine &line = lines[r];
    const QString c = ColumnOfHeading(line.Heading);
    const QString op = line.Operator.toUpper();
    const QChar type = columnType(c);
    const bool number = type == u'N';
    const bool order = op == QLatin1String("<") || op == QLatin1String(">") || op == QLatin1String("<=")
                       || op == QLatin1String(">=");
    // Dates are read as dates only where their order counts; "=", "<>", "Between" and "Containing" take the text.
    const QChar checked = type == u'D' && !order ? QChar(u'C') : type;
    const QString x = checkedValue(line.ValueOne, checked);
    QString text;
    if (op == QLatin1String("BETWEEN")) {
        const QString y = checkedValue(line.ValueTwo, checked);
        // Here the column name and both bounds are text constants, numbers included: QTY from -5
        // to 5 gives "(Between( {QTY},{-5},{5}) = {T})". The signed form "(0-5)" is used only by
        // the comparisons further down.
        text = QStringLiteral("(Between( {") + c + QStringLiteral("},{") + x + QStringLiteral("},{") + y
               + QStringLiteral("}) = {T})");
    } else if (op == QLatin1String("CONTAINING")) {
        text = QStringLiteral("( CONTAINING( {") + c + QStringLiteral("},{") + x + QStringLiteral("}) ={T} )");
    } else {
        // The language has no sign of its own: a signed number is written as a difference from 0. A date's order
        // is the order of its days, which CTOD's result gives the comparison.
        QString v;
        if (number)
            v = x.startsWith(u'-') || x.startsWith(u'+') ? QStringLiteral("(0") + x + u')' : x;
        else if (type == u'D' && order)
            v = QStringLiteral("CTOD({") + x + QStringLiteral("})");
        else
            v = QStringLiteral("{") + x + QStringLiteral("}");
        // ">=" and "<=" are spelled out as two comparisons joined by "|". The outer parentheses
        // keep the two together whatever join follows the line.
        if (op == QLatin1String(">="))
            text = QStringLiteral("( ") + c + QStringLiteral(" > ") + v + QStringLiteral(" | ") + c
                   + QStringLiteral(" = ") + v + QStringLiteral(" )");
        else if (op == QLatin1String("<="))
            text = QStringLiteral("( ") + c + QStringLiteral(" < ") + v + QStringLiteral(" | ") + c
                   + QStringLiteral(" = ") + v + QStringLiteral(" )");
        else if (op == QLatin1String("<>"))
            text = QStringLiteral("( ") + c + QStringLiteral(" # ") + v + QStringLiteral(" )");
        else {
            // "Exactly Equal" is the language's "=".
            const QString typed = op == QLatin1String("EXACTLY EQUAL") ? QStringLiteral("=") : line.Operator;
            text = QStringLiteral("( ") + c + typed + (number || (type == u'D' && order) ? QStringLiteral(" ") : QString())
                   + v + QStringLiteral(" )");
        }
    }
    if (r + 1 < lines.size()) {
        const TFilterLine &next = lines[r + 1];
        // Any join other than "AND", an empty one included, is written as " | ".
        if (!next.Heading.isEmpty() && !next.Operator.isEmpty() && !next.ValueOne.isEmpty())
            text += line.Join.toUpper() == QLatin1String("AND") ? QStringLiteral(" & ") : QStringLiteral(" | ");
    }
    return text;
}

// "CITY = Rome" joined by AND to "QTY > 5" on a number column gives " IIF( ( CITY={Rome} ) & (
// QTY> 5 ),{T},{F})". The joins come from LineExpression, which looks at the following line
// itself; nothing is added between the pieces here.
QString TKorvexFilters::Expression(const QList<TFilterLine> &lines) const
{
    QString text = QStringLiteral(" IIF( ");
    for (int r = 0; r < lines.size(); ++r)
        if (LineComplete(lines[r]))
            text += LineExpression(lines, r);
    return text + QStringLiteral(",{T},{F})");
}

QStringList TKorvexFilters::ValueChoices(const QString &column) const
{
    const ResultGrid *grid = m_engine.Grid();
    const int col = column.isEmpty() ? -1 : m_engine.ColumnIndex(column);
    if (!grid || col < 1 || col >= grid->ColCount())
        return {};
    QStringList values{QStringLiteral(" ")};
    QSet<QString> seen;
    // Starting at FixedRows leaves the heading rows out of the choices. Texts are compared
    // exactly, so "Rome" and "ROME" are both offered.
    for (int r = grid->FixedRows(); r < grid->RowCount(); ++r) {
        const QString text = grid->Cell(col, r);
        if (!text.isEmpty() && !seen.contains(text)) {
            seen.insert(text);
            values << text;
        }
    }
    return values;
}

namespace {

// Opens the caller's query on the rows of one name and hands the same object back, placed on the
// first row or at Eof. The caller owns the query and must keep it alive while reading.
TQuery &Rows(TQuery &q, qint64 masterId, const QString &name)
{
    q.SetSQL(QStringLiteral("SELECT * FROM QUERYEXPRESSIONS WHERE QUERYMASTERID = :master AND EXPRESSIONNAME = :name "
                            "ORDER BY QUERYEXPRESSIONSID"));
    q.ParamByName(QStringLiteral("master")).SetAsFloat(double(masterId));
    q.ParamByName(QStringLiteral("name")).SetAsString(name);
    q.Open();
    return q;
}

QString Text(TQuery &q, const char *field)
{
    return q.FieldByName(QString::fromLatin1(field)).AsString();
}

} // namespace

// A filter of several lines has several rows with the same name, so repeats are dropped here. The
// comparison is exact: names that differ only in case stay separate.
QStringList TKorvexFilters::ExpressionNames() const
{
    TQuery q(nullptr, m_engine.DatabaseName);
    q.SetSQL(QStringLiteral("SELECT EXPRESSIONNAME FROM QUERYEXPRESSIONS WHERE QUERYMASTERID = :master "
                            "ORDER BY EXPRESSIONNAME, QUERYEXPRESSIONSID"));
    q.ParamByName(QStringLiteral("master")).SetAsFloat(double(m_engine.QueryMasterId()));
    q.Open();
    QStringList names;
    for (; !q.Eof(); q.Next())
        if (!names.contains(Text(q, "EXPRESSIONNAME")))
            names << Text(q, "EXPRESSIONNAME");
    return names;
}

// Deletes the name's rows, then inserts the new ones. With no expression and no complete line only
// the delete takes effect, and the name disappears from ExpressionNames.
void TKorvexFilters::replaceRows(const QString &name, const QList<TFilterLine> &lines, const QString &expression)
{
    TDatabase *db = TDatabase::Find(m_engine.DatabaseName);
    if (!db)
        throw EDatabaseError(QStringLiteral("No database named %1").arg(m_engine.DatabaseName));
    // The ids travel as doubles, which hold whole numbers exactly up to 2^53 (about 9.0e15).
    const double master = double(m_engine.QueryMasterId());
    TransactionGuard guard(*db);
    TQuery q(nullptr, m_engine.DatabaseName);
    q.SetSQL(QStringLiteral("DELETE FROM QUERYEXPRESSIONS WHERE QUERYMASTERID = :master AND EXPRESSIONNAME = :name"));
    q.ParamByName(QStringLiteral("master")).SetAsFloat(master);
    q.ParamByName(QStringLiteral("name")).SetAsString(name);
    q.ExecSQL();
    // JOIN is a reserved word of SQL, so the column name must stay in double quotes.
    q.SetSQL(QStringLiteral("INSERT INTO QUERYEXPRESSIONS (QUERYEXPRESSIONSID, QUERYMASTERID, EXPRESSIONNAME, COLNAME, "
                            "OPERATOR, VALUEONE, VALUETWO, \"JOIN\", EXPRESSION) "
                            "VALUES (:id, :master, :name, :col, :op, :one, :two, :join, :expr)"));
    // The one statement is run again for each row, so every parameter is set anew; otherwise a row
    // would depend on values left from the one before.
    auto insert = [&](const TFilterLine &line, const QString &column) {
        q.ParamByName(QStringLiteral("id")).SetAsFloat(double(GenerateRecordId(QString(), 0)));
        q.ParamByName(QStringLiteral("master")).SetAsFloat(master);
        q.ParamByName(QStringLiteral("name")).SetAsString(name);
        q.ParamByName(QStringLiteral("col")).SetAsString(column);
        q.ParamByName(QStringLiteral("op")).SetAsString(line.Operator);
        q.ParamByName(QStringLiteral("one")).SetAsString(line.ValueOne);
        q.ParamByName(QStringLiteral("two")).SetAsString(line.ValueTwo);
        q.ParamByName(QStringLiteral("join")).SetAsString(line.Join);
        q.ParamByName(QStringLiteral("expr")).SetAsString(expression);
        q.ExecSQL();
    };
    // The row of a free expression has an empty column, operator, values and join; only EXPRESSION
    // is filled.
    if (!expression.isEmpty())
        insert(TFilterLine{}, QString());
    // Incomplete lines are dropped without a message. The column name is stored rather than the
    // heading, so a heading can be reworded without losing saved filters.
    for (const TFilterLine &line : lines)
        if (LineComplete(line))
            insert(line, ColumnOfHeading(line.Heading));
    // Reached only when the delete and every insert ran without an exception.
    guard.Commit();
}

void TKorvexFilters::SaveLines(const QString &name, const QList<TFilterLine> &lines)
{
    replaceRows(name, lines, QString());
}

// An empty expression inserts nothing, so it removes the name.
void TKorvexFilters::SaveFreeExpression(const QString &name, const QString &expression)
{
    replaceRows(name, {}, expression);
}

// A name saved as a free expression comes back as one line without operator or values, which
// LineComplete rejects.
QList<TFilterLine> TKorvexFilters::LoadLines(const QString &name) const
{
    TQuery q(nullptr, m_engine.DatabaseName);
    QList<TFilterLine> lines;
    for (Rows(q, m_engine.QueryMasterId(), name); !q.Eof(); q.Next())
        lines.append({HeadingOfColumn(Text(q, "COLNAME")), Text(q, "OPERATOR"), Text(q, "VALUEONE"),
                      Text(q, "VALUETWO"), Text(q, "JOIN")});
    return lines;
}

// Empty both for an unknown name and for one saved as lines, so the result alone does not tell
// these apart.
QString TKorvexFilters::LoadFreeExpression(const QString &name) const
{
    TQuery q(nullptr, m_engine.DatabaseName);
    Rows(q, m_engine.QueryMasterId(), name);
    return q.Eof() ? QString() : Text(q, "EXPRESSION");
}
