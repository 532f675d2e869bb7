#include "print/MarkupTag.h"

#include "foundation/uSkin.h"
#include "platform/TextMeasurer.h"

#include <iterator>

namespace {

// Upper case one character for one, so positions in the copy are positions in the text.
QString UpperSameLength(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = text[i].toUpper();
    return out;
}

// The characters that markup readers stop at, and their stand-ins U+FDD0 onwards, in the same order.
constexpr char16_t Carried[] = {u'{', u'}', u';', u'<', u'|'};
constexpr char16_t FirstStandIn = 0xFDD0, LastNonCharacter = 0xFDEF;
constexpr int TagCharacters = 3;   // "{", "}", ";"

// Each character of text through map, one for one; a text that map leaves as it is is returned without a copy.
template <typename Map>
QString Mapped(QString text, Map map)
{
    qsizetype i = 0;
    while (i < text.size() && map(text.at(i)) == text.at(i))
        ++i;
    for (; i < text.size(); ++i)
        text[i] = map(text.at(i));
    return text;
}

} // namespace

QString MarkupTag::Literal(QString text, Within where)
{
    const int carried = where == Within::Tag ? TagCharacters : int(std::size(Carried));
    const auto changed = [carried](QChar c) {
        const char16_t u = c.unicode();
        if (u >= FirstStandIn && u <= LastNonCharacter)
            return QChar(QChar::ReplacementCharacter);
        for (int k = 0; k < carried; ++k)
            if (u == Carried[k])
                return QChar(char16_t(FirstStandIn + k));
        return c;
    };
    return Mapped(std::move(text), changed);
}

QString MarkupTag::Drawn(QString text)
{
    const auto drawn = [](QChar c) {
        const char16_t u = c.unicode();
        return u >= FirstStandIn && u < FirstStandIn + std::size(Carried) ? QChar(Carried[u - FirstStandIn]) : c;
    };
    return Mapped(std::move(text), drawn);
}

MarkupTag::MarkupTag(QStringView tag)
{
    const qsizetype blank = tag.indexOf(u' ');
    QStringView name;
    if (blank >= 0) {
        name = tag.left(blank);
        m_params = tag.mid(blank + 1).toString();
    } else {
        name = tag.endsWith(u'}') ? tag.chopped(1) : tag;
    }
    name = name.trimmed();
    if (name.startsWith(u"{/"))
        m_name = UpperSameLength(name.mid(2));
    m_upper = UpperSameLength(m_params);
}

qsizetype MarkupTag::ValueStart(QStringView key, Key where) const
{
    const qsizetype at = where == Key::AnyCase ? m_upper.indexOf(key) : m_params.indexOf(key);
    if (at < 0)
        return -1;
    const qsizetype eq = m_params.indexOf(u'=', at);
    return eq < 0 ? m_params.size() : eq + 1;
}

std::optional<QString> MarkupTag::Find(QStringView key, Key where, Value how) const
{
    const qsizetype start = ValueStart(key, where);
    if (start < 0)
        return std::nullopt;
    qsizetype end = m_params.indexOf(u';', start);
    if (end < 0) {
        end = m_params.indexOf(u'}', start);
        if (end < 0)
            end = m_params.size();
    }
    const QString &source = how == Value::Upper ? m_upper : m_params;
    QStringView value = QStringView(source).mid(start, end - start);
    return how == Value::WrittenUntrimmed ? value.toString() : value.trimmed().toString();
}

void MarkupTag::Refuse(const QString &value, QStringView key) const
{
    throw EConvertError(QStringLiteral("Invalid value \"%1\" for %2 in %3").arg(value, key, m_name));
}

std::optional<int> MarkupTag::Int(QStringView key, Key where) const
{
    const auto text = Find(key, where);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const int value = text->toInt(&ok, 10);
    if (!ok)
        Refuse(*text, key);
    return value;
}

std::optional<double> MarkupTag::Inches(QStringView key, Key where) const
{
    const auto text = Find(key, where);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const double value = text->toDouble(&ok);
    if (!ok)
        Refuse(*text, key);
    return value;
}

QColor MarkupTag::ColourOf(const QString &text, QStringView key, const QString &tagName)
{
    try {
        return VclTextToColor(text);
    } catch (const EConvertError &) {
        throw EConvertError(QStringLiteral("Invalid value \"%1\" for %2 in %3").arg(text, key, tagName));
    }
}

std::optional<QColor> MarkupTag::Colour(QStringView key, Key where) const
{
    const auto text = Find(key, where, Value::Written);
    if (!text)
        return std::nullopt;
    return ColourOf(*text, key, m_name);
}

std::optional<int> MarkupTag::Styles(QStringView key, Key where) const
{
    const qsizetype at = where == Key::AnyCase ? m_upper.indexOf(key) : m_params.indexOf(key);
    if (at < 0)
        return std::nullopt;
    const QStringView rest = QStringView(m_upper).mid(at);
    int style = 0;
    if (rest.contains(u"FSBOLD"))
        style |= TextMeasurer::Bold;
    if (rest.contains(u"FSITALIC"))
        style |= TextMeasurer::Italic;
    if (rest.contains(u"FSUNDERLINE"))
        style |= TextMeasurer::Underline;
    if (rest.contains(u"FSSTRIKOUT"))
        style |= TextMeasurer::StrikeOut;
    return style;
}

QString MarkupTag::Leading(int n) const
{
    return QStringView(m_upper).left(n).trimmed().toString();
}
