#pragma once
// Code page 437, the character set of line printers and of the box-drawing "Terminal" font: bytes 0x00-0x7F are
// ASCII, bytes 0x80-0xFF the accented letters, box pieces and signs below. Text-mode output encodes with it; the
// graphic engine decodes the bytes of a "Terminal" run with it.
#include <QByteArray>
#include <QString>

#include <array>

namespace Cp437 {

inline constexpr std::array<char16_t, 128> High{
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The character of one byte.
inline QChar ToUnicode(uchar byte)
{
    return byte < 0x80 ? QChar(byte) : QChar(High[byte - 0x80]);
}

// The byte of one character; '?' when the code page has no such character.
inline char FromUnicode(QChar c)
{
    if (c.unicode() < 0x80)
        return char(c.unicode());
    for (size_t i = 0; i < High.size(); ++i)
        if (High[i] == c.unicode())
            return char(0x80 + i);
    return '?';
}

inline QString Decode(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        text[i] = ToUnicode(uchar(bytes[i]));
    return text;
}

inline QByteArray Encode(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        bytes[i] = FromUnicode(text[i]);
    return bytes;
}

// Text for a line printer: a character up to U+00FF stands for the byte of its number (stored text-mode formats and
// markup lines carry one byte per character); others are encoded with the code page, '?' when it has no such character.
inline QByteArray EncodeBytes(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        bytes[i] = text[i].unicode() <= 0xFF ? char(text[i].unicode()) : FromUnicode(text[i]);
    return bytes;
}

// Text whose characters U+0080-U+00FF stand for single bytes (the bytes of a markup line read one per character),
// with those bytes read as code page 437.
inline QString DecodeHighBytes(QStringView text)
{
    QString out = text.toString();
    for (QChar &c : out)
        if (c.unicode() >= 0x80 && c.unicode() <= 0xFF)
            c = QChar(High[c.unicode() - 0x80]);
    return out;
}

} // namespace Cp437
