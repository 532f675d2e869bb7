#include "platform/RtfCodec.h"

#include <algorithm>
#include <limits>

namespace {

bool IsLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

int HexValue(QChar c)
{
    if (IsDigit(c))
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

} // namespace

bool RtfTokenizer::IsRtf(QStringView text)
{
    return text.trimmed().startsWith(QLatin1String("{\\rtf"));
}

RtfTokenizer::Token RtfTokenizer::Next()
{
    Token token;
    const qsizetype n = m_rtf.size();
    while (m_at < n) {
        const QChar c = m_rtf[m_at];
        if (c == u'{' || c == u'}') {
            if (!token.text.isEmpty())
                return token;   // the text before the brace first
            ++m_at;
            token.kind = c == u'{' ? Kind::GroupStart : Kind::GroupEnd;
            return token;
        }
        if (c == u'\r' || c == u'\n') {
            ++m_at;
            continue;
        }
        if (c == u'\\') {
            const QChar next = m_at + 1 < n ? m_rtf[m_at + 1] : QChar();
            if (next == u'\\' || next == u'{' || next == u'}') {
                token.kind = Kind::Text;
                token.text += next;
                m_at += 2;
                continue;
            }
            if (!token.text.isEmpty())
                return token;   // a control word ends the text before it
            if (IsLetter(next)) {
                qsizetype at = m_at + 1;
                while (at < n && IsLetter(m_rtf[at]))
                    ++at;
                token.kind = Kind::Word;
                token.text = m_rtf.mid(m_at + 1, at - m_at - 1).toString();
                bool negative = false;
                if (at + 1 < n && m_rtf[at] == u'-' && IsDigit(m_rtf[at + 1])) {
                    negative = true;
                    ++at;
                }
                if (at < n && IsDigit(m_rtf[at])) {
                    qint64 value = 0;
                    while (at < n && IsDigit(m_rtf[at])) {
                        if (value <= std::numeric_limits<int>::max())
                            value = value * 10 + (m_rtf[at].unicode() - u'0');
                        ++at;
                    }
                    if (negative)
                        value = -value;
                    value = std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
                    token.hasParameter = true;
                    token.parameter = int(value);
                }
                if (at < n && m_rtf[at] == u' ')
                    ++at;
                m_at = at;
                return token;
            }
            if (next == u'\'') {
                const int high = m_at + 2 < n ? HexValue(m_rtf[m_at + 2]) : -1;
                const int low = m_at + 3 < n ? HexValue(m_rtf[m_at + 3]) : -1;
                if (high >= 0 && low >= 0) {
                    token.kind = Kind::Byte;
                    token.parameter = high * 16 + low;
                    m_at += 4;
                    return token;
                }
            }
            token.kind = Kind::Symbol;
            if (m_at + 1 < n)
                token.text = QString(next);
            m_at = std::min(n, m_at + 2);
            return token;
        }
        token.kind = Kind::Text;
        token.text += c;
        ++m_at;
    }
    return token;
}
