#pragma once
// One brace tag of the print markup, read the way both print engines read it: "{/NAME key = value; key = value}".
//
// The name runs from "{" to the first blank (or to "}"), upper-cased; only names starting "{/" are tags. Keys are
// found at their first occurrence anywhere in the parameter text, searched in one upper-cased copy or, for the keys
// that count only in capitals, in the text as written; a value runs from the first "=" at or after its key to the
// next ";" or the closing "}". A value that must convert and does not raises EConvertError naming value, key and tag.
#include "foundation/uGeneralFunctions.h"
#include "platform/Exception.h"

#include <QColor>
#include <QString>
#include <QStringView>

#include <optional>

// A list index out of range in the markup (a cell past the last column).
class EListError : public Exception
{
public:
    using Exception::Exception;
};

class MarkupTag
{
public:
    enum class Key { AnyCase, Capitals };            // where a key is searched
    enum class Value { Upper, Written, WrittenUntrimmed };   // how a value is taken

    // tag: from its "{" up to and including its "}" (or the end of the line when the tag is not closed).
    explicit MarkupTag(QStringView tag);

    // "NEWLINE" for "{/NewLine}"; empty when the tag does not start with "{/".
    const QString &Name() const { return m_name; }
    QStringView Parameters() const { return m_params; }

    // The value of key, or nothing when the key does not occur.
    std::optional<QString> Find(QStringView key, Key where = Key::AnyCase, Value how = Value::Upper) const;
    QString Text(QStringView key, Key where = Key::AnyCase, Value how = Value::Upper) const
    {
        return Find(key, where, how).value_or(QString());
    }

    // Converted values: nothing when the key does not occur; EConvertError when the value does not convert.
    std::optional<int> Int(QStringView key, Key where = Key::AnyCase) const;
    std::optional<double> Inches(QStringView key, Key where = Key::AnyCase) const;
    std::optional<QColor> Colour(QStringView key, Key where = Key::AnyCase) const;
    // The style words (FSBOLD, FSITALIC, FSUNDERLINE, FSSTRIKOUT) from the key to the end of the tag, as
    // TextMeasurer style bits; nothing when the key does not occur.
    std::optional<int> Styles(QStringView key, Key where = Key::AnyCase) const;

    // The first n characters after the blank that ends the name, upper-cased and trimmed (a colour without a key).
    QString Leading(int n) const;

    // "Invalid value "<value>" for <key> in <tag>".
    [[noreturn]] void Refuse(const QString &value, QStringView key) const;
    static QColor ColourOf(const QString &text, QStringView key, const QString &tagName);

private:
    qsizetype ValueStart(QStringView key, Key where) const;

    QString m_name;
    QString m_params;   // as written
    QString m_upper;    // the same, one character upper-cased for one
};
