/*
 * Measures text from character advances taken once per font on a one-pixel image set to the wanted
 * resolution. Get finds or builds the cached entry for a family, size and style; the entry's Width
 * then adds up the characters, from its table below U+0100 and from the font metrics beyond it.
 * The constructor installs the substitutes before it looks up any font.
 */
#include "platform/TextMeasurer.h"

#include <cmath>
#include <mutex>

qreal TextMeasurer::Font::Width(QStringView text) const
{
    // The characters of the table summed in a loop that calls nothing, so that the sum stays in a register; from
    // the first other character on, each is measured as it comes. Advances whose sums are exact are added four
    // at a time, as four sums: the total is the exact sum, which adding them one by one also gives.
    qreal w = 0;
    const char16_t *u = reinterpret_cast<const char16_t *>(text.data());
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Up to 2^20 advances, each below 2^20, sum to less than 2^40; with 6 bits for the 64ths that
    // is 46 bits, within a double's 53, so regrouping rounds nothing.
    if (exactSums && n <= (qsizetype(1) << 20)) {
        qreal w1 = 0, w2 = 0, w3 = 0;
        // One unit of 256 or more sets a high bit in the OR: 0x41 | 0x20AC is 0x20ED, so that
        // group of four is left to the loops below.
        for (; i + 4 <= n && (u[i] | u[i + 1] | u[i + 2] | u[i + 3]) < 256; i += 4) {
            w += advance[u[i]];
            w1 += advance[u[i + 1]];
            w2 += advance[u[i + 2]];
            w3 += advance[u[i + 3]];
        }
        w = (w + w1) + (w2 + w3);
    }
    for (; i < n && u[i] < 256; ++i)
        w += advance[u[i]];
    for (; i < n; ++i)
        w += Width(QChar(u[i]));
    return w;
}

TextMeasurer::TextMeasurer(int dotsPerInch) : m_dpi(dotsPerInch > 0 ? dotsPerInch : 300), m_device(1, 1, QImage::Format_RGB32)
{
    InstallFontSubstitutes();
    // 300 dpi gives 300 / 0.0254 = 11811.02, set as 11811 dots per metre.
    const int dotsPerMetre = qRound(m_dpi / 0.0254);
    m_device.setDotsPerMeterX(dotsPerMetre);
    m_device.setDotsPerMeterY(dotsPerMetre);
}

TextMeasurer::~TextMeasurer() = default;

void TextMeasurer::InstallFontSubstitutes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
        QFont::insertSubstitution(QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"));
        QFont::insertSubstitution(QStringLiteral("Terminal"), QStringLiteral("DejaVu Sans Mono"));
    });
}

const TextMeasurer::Font &TextMeasurer::Get(const QString &family, int pointSize, int style)
{
    if (m_last && m_lastKey.size == pointSize && m_lastKey.style == style && m_lastKey.family == family)
        return *m_last;
    Key key{family, pointSize, style};
    auto it = m_fonts.find(key);
    if (it == m_fonts.end()) {
        QFont font(family);
        // A size of zero or less is measured as 1 point but cached under the size asked.
        font.setPointSize(pointSize > 0 ? pointSize : 1);
        font.setBold(style & Bold);
        font.setItalic(style & Italic);
        font.setUnderline(style & Underline);
        font.setStrikeOut(style & StrikeOut);
        QFontMetricsF metrics(font, &m_device);
        auto f = std::make_unique<Font>(Font{font, metrics, {}, 0, 0, 0, 0});
        f->exactSums = true;
        for (int c = 0; c < 256; ++c) {
            const qreal a = metrics.horizontalAdvance(QChar(c));
            f->advance[c] = a;
            // An advance of 7.265625 passes (465 / 64); 7.3 does not (467.2 / 64), and one such
            // advance makes Width add one by one for this font.
            f->exactSums = f->exactSums && a >= 0 && a < qreal(1 << 20) && std::floor(a * 64) == a * 64;
        }
        f->hHeight = metrics.boundingRect(QStringLiteral("h")).height();
        f->cellHeight = metrics.height();
        f->leading = metrics.leading();
        f->ascent = metrics.ascent();
        // The map owns each Font through a pointer, so references handed out earlier and m_last
        // stay valid as it grows.
        it = m_fonts.emplace(key, std::move(f)).first;
    }
    m_lastKey = it->first;
    m_last = it->second.get();
    return *m_last;
}

const TextMeasurer::Font &TextMeasurer::Get(const QFont &font)
{
    int style = (font.bold() ? Bold : 0) | (font.italic() ? Italic : 0) | (font.underline() ? Underline : 0)
        | (font.strikeOut() ? StrikeOut : 0);
    return Get(font.family(), font.pointSize(), style);
}
