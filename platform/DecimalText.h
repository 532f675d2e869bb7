#pragma once
// QString::toDouble, read directly when the text is a plain decimal of digits, '-' and '.' only: the same number
// (correctly rounded) and the same refusal of anything else, without the conversions of the general reader.
#include <QString>

#include <charconv>

inline double DecimalToDouble(const QString &text, bool *ok = nullptr)
{
    char buffer[64];
    const qsizetype n = text.size();
    bool plain = n > 0 && n < qsizetype(sizeof buffer);
    for (qsizetype i = 0; plain && i < n; ++i) {
        const char16_t c = text[i].unicode();
        plain = (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
        buffer[i] = char(c);
    }
    if (!plain)
        return text.toDouble(ok);
    double x = 0;
    const auto [end, ec] = std::from_chars(buffer, buffer + n, x);
    const bool read = ec == std::errc() && end == buffer + n;
    if (ok)
        *ok = read;
    return read ? x : 0;
}
