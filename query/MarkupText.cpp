#include "query/MarkupText.h"

#include <iterator>

namespace {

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

QString MarkupText::Literal(QString text, Within where)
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

QString MarkupText::Drawn(QString text)
{
    const auto drawn = [](QChar c) {
        const char16_t u = c.unicode();
        return u >= FirstStandIn && u < FirstStandIn + std::size(Carried) ? QChar(Carried[u - FirstStandIn]) : c;
    };
    return Mapped(std::move(text), drawn);
}
