#pragma once
// The row filters of a result window: condition lines (a column, an operator, one or two values, a join to the
// next line) turned into one expression of the expression language, and the named filters of an IView kept in
// QUERYEXPRESSIONS. The columns a user may filter on come from the IView's variable "filtercolumns": pairs of a
// column name, "~" and a heading, separated by ",".
//
// The values a user types become text constants ("{" value "}"), for a number column number operands (digit
// groups dropped, a sign written as a difference from 0) and, where a date column is ordered, dates (CTOD); a
// value that could change the expression around it is refused with "Invalid value: " + value: a number column's
// value must read as a number, an ordered date's as a date, and any other value may hold no "{" or "}".
//
// A save replaces every row of the name in one transaction; each row gets a permanent record id, and the rows of a
// name read back in the order of their ids.
#include <QList>
#include <QString>
#include <QStringList>

class TKorvexQuery;

struct TFilterColumn
{
    QString ColumnName;
    QString Heading;
};

// The pairs of a "filtercolumns" text. One "," is added before reading, so a text ending with "," yields one pair
// more, with an empty heading; a pair without "~" takes the column name of the pair before it.
QList<TFilterColumn> ReadFilterColumns(const QString &text);

struct TFilterLine
{
    QString Heading;        // the column's heading as chosen
    QString Operator;       // "=", "<", ">", "<=", ">=", "<>", "Between", "Containing" or "Exactly Equal"
    QString ValueOne;
    QString ValueTwo;
    QString Join;           // "AND", "OR" or empty
};

// The operators offered, in their order.
const QStringList &FilterOperators();

class TKorvexFilters
{
public:
    // The filter columns are read from the engine's evaluator now.
    explicit TKorvexFilters(TKorvexQuery &engine);

    const QList<TFilterColumn> &Columns() const { return m_columns; }
    QStringList Headings() const;
    // Headings and column names compare without regard to case; empty when not listed.
    QString ColumnOfHeading(const QString &heading) const;
    QString HeadingOfColumn(const QString &column) const;

    // Column Heading, Operator and Value One filled, and Value Two too for "Between".
    static bool LineComplete(const TFilterLine &line);
    // The text of line r, followed by its join when the next line has a heading, an operator and a first value.
    QString LineExpression(const QList<TFilterLine> &lines, int r) const;
    // " IIF( " + the texts of the complete lines + ",{T},{F})".
    QString Expression(const QList<TFilterLine> &lines) const;
    // A blank, then every distinct non-empty text of the column in the result grid's value part, in grid order;
    // nothing for an empty name or a column the grid does not have.
    QStringList ValueChoices(const QString &column) const;

    // ---- QUERYEXPRESSIONS of the IView
    QStringList ExpressionNames() const;
    // The complete lines under the name (rows of an empty EXPRESSION), replacing the name's rows.
    void SaveLines(const QString &name, const QList<TFilterLine> &lines);
    // One row of the free expression under the name, replacing the name's rows.
    void SaveFreeExpression(const QString &name, const QString &expression);
    // The name's rows as lines, in stored order; a COLNAME no longer listed gives an empty heading.
    QList<TFilterLine> LoadLines(const QString &name) const;
    // The EXPRESSION of the name's first row.
    QString LoadFreeExpression(const QString &name) const;

private:
    // The column's type letter, upper case; "C" for a column the IView does not have.
    QChar columnType(const QString &column) const;
    // The value as the line writes it, for a column of that type letter: a number without its digit separators, a
    // date trimmed; refused with "Invalid value: " when it is no number, no date, or holds a brace.
    QString checkedValue(const QString &value, QChar type) const;
    void replaceRows(const QString &name, const QList<TFilterLine> &lines, const QString &expression);

    TKorvexQuery &m_engine;
    QList<TFilterColumn> m_columns;
};
