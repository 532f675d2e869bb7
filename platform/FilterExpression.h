#pragma once
// A dataset filter typed by a user, evaluated on rows already loaded: never turned into SQL.
//
//   expression := term { OR term }          term   := factor { AND factor }
//   factor     := NOT factor | ( expression ) | field op value
//   field      := a name (letters, digits, "_", "$", "#", ".") or a name in [brackets]
//   op         := = | <> | != | < | <= | > | >=
//   value      := 'text' or "text" (a doubled quote stands for one) | a number
//
// Keywords and field names are case-insensitive. A text compared with = or <> and ending in "*" matches the field's
// values starting with the rest. A number compares with the field's value as a number; a value that is no number
// never equals it (<> holds, the orderings fail). An empty or NULL value reads as "" for texts. An empty expression
// keeps every row. Errors (bad syntax, an unknown field) are Exceptions with a message saying what and where.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

class FilterExpression
{
public:
    // Parses text; raises Exception on bad syntax.
    explicit FilterExpression(const QString &text = {});
    ~FilterExpression();
    FilterExpression(const FilterExpression &other);
    FilterExpression &operator=(const FilterExpression &other);
    FilterExpression(FilterExpression &&) noexcept;
    FilterExpression &operator=(FilterExpression &&) noexcept;

    const QString &Text() const { return m_text; }
    bool IsEmpty() const { return !m_root; }
    // The field names the expression uses, as written, each once.
    QStringList FieldNames() const;

    // Resolves the field names to columns of rows with these column names (compared without regard to case);
    // raises Exception naming the first field that is not among them.
    void Bind(const QStringList &columnNames);

    // After Bind: whether the row passes. caseInsensitive compares texts without regard to case.
    bool Matches(const QVector<QVariant> &row, bool caseInsensitive = false) const;
    bool Matches(const std::function<QVariant(int column)> &value, bool caseInsensitive = false) const;

    struct Node;

private:
    QString m_text;
    std::unique_ptr<Node> m_root;
};
