#pragma once
// Field queries whose SQL names fields of the document: "{f}" stands for the value of field f, "(:f)" for the
// list of the values of f over the filled rows, ":f" for a parameter of that name. A value never becomes SQL
// text: "{f}" in a value position and every list item become bound parameters, "{f}" inside a quoted literal
// rebuilds the literal around a parameter ('%{f}%' gives ('%' || :p || '%')), and "{f}" where a name is expected
// ("from {f}", "{f}MASTER", "[{f}]") is accepted only when the value is a name. The headless validation and the
// entry screen bind their field queries through BindQueryParams, so both give the same rows for the same values.
#include <QChar>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class TQuery;

// The document values a field query reads: a store's field records headless, the screen's controls in an entry
// window. Names compare without regard to case.
class ISqlValueReader
{
public:
    virtual ~ISqlValueReader() = default;
    // "c", "n" or "d"; a null QChar when the document has no value of that name (it then binds as text).
    virtual QChar FieldType(const QString &name) = 0;
    // The value of the field for that row, as text.
    virtual QString FieldValue(const QString &name, int row) = 0;
    // The values of every filled row of the field, in row order.
    virtual QStringList FieldValues(const QString &name) = 0;
    // The key id of a key field for that row ("id__" parameters); 0 when none.
    virtual double FieldId(const QString &name, int row) = 0;
};

// A template with its fields replaced by parameters of their own.
struct TExpandedSql
{
    QString Sql;
    QStringList ParamNames;     // the generated parameters, in order
    QVariantList ParamValues;
};

namespace SqlTemplate {

// A text holding "{" or "(:" is rebuilt from the document's values at every binding.
bool IsTemplate(const QString &sql);
// The SQL of a template for that row. A "{" without "}" (or an unclosed literal or name) raises "Invalid SQL"; a
// value in a name position that is no name raises "Invalid SQL" as well.
TExpandedSql Expand(const QString &templateText, ISqlValueReader &values, int row);
// A value as its field's type binds it: a number with "," removed (empty or unreadable 0), a date as a date
// (unreadable 01/01/1900), anything else as text.
QVariant TypedValue(QChar type, const QString &value);

} // namespace SqlTemplate

// Rebuilds the query's SQL from the template (when there is one) and binds every parameter for the row, as
// BindQueryParams does, without opening the query; answers true when the SQL or a value changed.
bool BindParams(TQuery &query, const QString &templateText, ISqlValueReader &values, int row,
                const std::function<void(const QString &)> &trace = {});

// Rebuilds the query's SQL from the template (when there is one; the SQL is replaced only when it differs),
// binds every parameter for the row (generated ones, "id__<field>" with the field's key id, any other by the type
// of the field of its name) and opens the query when it is closed or a value changed; an open query whose values
// did not change keeps its rows. Trace lines go to trace. Answers true when the query was opened.
bool BindQueryParams(TQuery &query, const QString &templateText, ISqlValueReader &values, int row,
                     const std::function<void(const QString &)> &trace = {});
