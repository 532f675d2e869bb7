#pragma once
// The numbers and codes of a document's definition rows against their domains. A value outside its domain is
// refused with a message that names the table, the row's key and the column; it is never read as a default,
// which the next save of the definition would write back. The design loader reads every number through these
// routines; the runtime's screen build and the headless document check the rows they build from with
// CheckDefinitionRows, so both refuse the same rows with the same message.
#include <QString>

#include <cstdint>
#include <optional>

class TQuery;

struct WholeDomain
{
    const char *What;   // the end of the message: "... which is not a valid <What>."
    qint64 Low, High;
    bool Required;      // an empty value is refused; else it reads as 0
};

inline constexpr WholeDomain AnyWhole{"whole number", INT32_MIN, INT32_MAX, false};
// Record identifiers and the keys that refer to them: doubles of the database holding whole numbers.
inline constexpr WholeDomain RecordKey{"key", -(qint64(1) << 53), qint64(1) << 53, false};
// Keys the definition holds in 32 bits: split ids, label numbers, the ids of automation maps.
inline constexpr WholeDomain SmallKey{"key", 0, INT32_MAX, false};
inline constexpr WholeDomain FrameNumber{"frame number", 1, 9999, true};
// A reference to a frame that may be absent (0).
inline constexpr WholeDomain FrameReference{"frame number", -1, 9999, false};
// Pixels of a sub-form window.
inline constexpr WholeDomain ScreenPixels{"position", -100000, 100000, false};
inline constexpr WholeDomain FieldWidth{"field width", 0, 32767, false};
inline constexpr WholeDomain FieldDecimals{"number of decimals", 0, 20, false};

// The current row of a query on one definition table; the key column names the row in messages.
class DefinitionRow
{
public:
    DefinitionRow(TQuery &query, const QString &table, const QString &keyColumn);

    // The value as text; "" when the column is missing or the query stands on no row.
    QString Text(const char *column) const;
    QString Text(const QString &column) const;
    // A whole number inside the domain; a fraction, a text that is no number or a value outside is refused.
    qint64 Whole(const char *column, const WholeDomain &domain = AnyWhole) const;
    qint64 Whole(const QString &column, const WholeDomain &domain = AnyWhole) const;
    // A number with fractions; empty reads as 0, a text that is no finite number is refused.
    double Real(const char *column) const;
    // A position or size of a design object (a percentage of its parent): a number the screen can place, of
    // magnitude up to ScreenPixels' bounds; empty reads as 0.
    double Position(const char *column) const;
    // The data type letter of a field, lower case ('c', 'n' or 'd'); none when the column is empty, unless the
    // type is required: then an empty column is refused too.
    std::optional<QChar> FieldType(const char *column, bool required = false) const;
    // The stored type of a data container ("Normal", "SubForm", "DynamicForm", "Approval" in any case), upper
    // case; none when the column is empty.
    std::optional<QString> FrameType(const char *column) const;

    // Raises "<table> row <key>: <column> holds <value>, which is not a valid <what>."; the value is the
    // column's own unless given.
    [[noreturn]] void Refuse(const QString &column, const QString &what,
                             const std::optional<QString> &value = std::nullopt) const;

    TQuery &Query() const { return m_query; }

private:
    bool IsNull(const QString &column) const;

    TQuery &m_query;
    QString m_table, m_keyColumn;
};

// The text of a whole number refused or taken; a text that is no whole number gives none.
std::optional<qint64> WholeNumberOf(const QString &text);

// Checks the FRAMEDETAILS and [PARAMETERS] rows of the document type on the database: frame numbers and types,
// split ids and orders, field types, widths, decimals and orders, and that every field's frame number is a frame
// of the type (of FRAMEDETAILS or a sub-form's SUBFORMDEF row). Raises the message of the first value outside its
// domain. The look of a control (colours, fonts, places) is not checked: the screen build skips a setting that
// does not convert.
void CheckDefinitionRows(const QString &databaseName, const QString &transId);
