/*
 * Splits one brace tag into its name and parameter text and answers look-ups of keys in that text.
 * The parameters are kept twice, as written and in upper case, and the look-ups rely on both
 * copies having the same positions: a key may be found in one and its value cut from the other.
 * Find does the cutting, and the number and colour readers convert what it returns or raise an
 * error.
 */
#include "print/MarkupTag.h"

#include "foundation/uSkin.h"
#include "platform/TextMeasurer.h"

namespace {

// Upper case one character for one, so positions in the copy are positions in the text.
QString UpperSameLength(QStringView text)
{
    // Converting the whole string at once could lengthen it ("ß" becomes "SS") and shift every
    // position behind it.
    QString out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = text[i].toUpper();
    return out;
}

} // namespace

MarkupTag::MarkupTag(QStringView tag)
{
    // "{/Cell Width = 2}" gives the name "CELL" and the parameters "Width = 2}"; the closing brace
    // stays there and Find stops at it.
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
    // The caller must pass the key in capitals for AnyCase, since it is compared with the
    // upper-cased copy as it stands.
    const qsizetype at = where == Key::AnyCase ? m_upper.indexOf(key) : m_params.indexOf(key);
    if (at < 0)
        return -1;
    const qsizetype eq = m_params.indexOf(u'=', at);
    // A key without a "=" answers the end of the text, so it counts as present with an empty
    // value; only -1 means absent.
    return eq < 0 ? m_params.size() : eq + 1;
}

std::optional<QString> MarkupTag::Find(QStringView key, Key where, Value how) const
{
    const qsizetype start = ValueStart(key, where);
    if (start < 0)
        return std::nullopt;
    // The brace is looked for only when no ";" follows. In "WIDTH = 2; HEIGHT = 3}" WIDTH ends at
    // the ";" and HEIGHT at the "}".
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
    // An empty value fails here too, so a key written without its number raises instead of
    // counting as absent; so does "12.5".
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
        // The error is raised anew because the converter knows only the text, not the key and tag
        // it came from.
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
    // Style words behind a later ";" count as well. A key without any style word gives 0, which
    // differs from nothing: the key was there.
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
    // Trimmed after the cut, so the result may be shorter than n. For "{/X clRed}" 5 gives
    // "CLRED", while 6 takes the brace along.
    return QStringView(m_upper).left(n).trimmed().toString();
}
