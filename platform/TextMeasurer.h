#pragma once
// Text measurement without a window: font metrics at a given resolution, cached per font, with the advance of every
// Latin-1 character kept so that the width of a text is a sum. Print layout, column widths and the wrap writers all
// measure through it, so a text is measured the same way everywhere.
//
// Fonts named by the reports that this platform lacks are replaced by metric-compatible ones (Arial, Courier New)
// or close ones (Verdana, Terminal); the substitutes are installed when the first measurer is made.
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QString>

#include <array>
#include <memory>
#include <unordered_map>

class TextMeasurer
{
public:
    enum Style { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };

    // One font at the measurer's resolution.
    struct Font
    {
        QFont font;                       // point size as asked; sized on the measurer's resolution
        QFontMetricsF metrics;
        std::array<qreal, 256> advance;   // of the characters U+0000-U+00FF
        qreal hHeight;                    // the text height of "h" (its line's ascent and descent): a printer's
        qreal cellHeight;                 // ascent + descent
        qreal leading;                    // external leading
        qreal ascent;
        // Every advance of the table a whole number of 64ths of a pixel, as the font engine gives them, and below
        // 2^20: a sum of up to 2^20 of them is exact, so they may be added in any order.
        bool exactSums = false;
        qreal PreviewHeight() const { return cellHeight + leading; }
        qreal Width(QStringView text) const;
        qreal Width(QChar c) const { return c.unicode() < 256 ? advance[c.unicode()] : metrics.horizontalAdvance(c); }
    };

    explicit TextMeasurer(int dotsPerInch = 300);
    TextMeasurer(const TextMeasurer &) = delete;
    TextMeasurer &operator=(const TextMeasurer &) = delete;
    ~TextMeasurer();

    int Resolution() const { return m_dpi; }

    // The cached font of that family, size in points and style bits.
    const Font &Get(const QString &family, int pointSize, int style = 0);
    const Font &Get(const QFont &font);

    qreal Width(const QFont &font, QStringView text) { return Get(font).Width(text); }
    qreal CharWidth(const QFont &font, QChar c) { return Get(font).Width(c); }
    qreal PrinterHeight(const QFont &font) { return Get(font).hHeight; }
    qreal PreviewHeight(const QFont &font) { return Get(font).PreviewHeight(); }

    // The substitutes for report fonts; called by the constructor, safe to call again.
    static void InstallFontSubstitutes();

private:
    struct Key
    {
        QString family;
        int size;
        int style;
        bool operator==(const Key &) const = default;
    };
    struct KeyHash
    {
        size_t operator()(const Key &k) const noexcept { return qHash(k.family) ^ (size_t(k.size) << 4) ^ size_t(k.style); }
    };

    int m_dpi;
    QImage m_device;   // a tiny image at the resolution: the paint device the metrics are taken on
    std::unordered_map<Key, std::unique_ptr<Font>, KeyHash> m_fonts;
    const Font *m_last = nullptr;
    Key m_lastKey;
};
