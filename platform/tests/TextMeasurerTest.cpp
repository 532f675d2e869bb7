// Text measurement at a resolution, the report fonts' substitutes, and code page 437 both ways.
#include "platform/Cp437.h"
#include "platform/TextMeasurer.h"

#include <QFontInfo>

#include <gtest/gtest.h>

TEST(TextMeasurer, ReportFontsMeasureAsTheirSubstitutes)
{
    TextMeasurer measurer(300);
    const struct
    {
        const char *report, *substitute;
    } fonts[] = {{"Arial", "Liberation Sans"}, {"Courier New", "Liberation Mono"}, {"Verdana", "DejaVu Sans"},
                 {"Terminal", "DejaVu Sans Mono"}};
    for (const auto &f : fonts) {
        const auto &a = measurer.Get(f.report, 10);
        const auto &b = measurer.Get(f.substitute, 10);
        EXPECT_EQ(a.Width(u"Korvex 123"), b.Width(u"Korvex 123")) << f.report;
        EXPECT_EQ(QFontInfo(a.font).family(), f.substitute) << f.report;
    }
    // A monospaced font: every character has one advance; the sum is the text's width.
    const auto &mono = measurer.Get("Courier New", 10);
    EXPECT_EQ(mono.Width(u"iiii"), mono.Width(u"WWWW"));
    EXPECT_NEAR(mono.Width(u"Korvex"), mono.metrics.horizontalAdvance("Korvex"), 0.5);
}

TEST(TextMeasurer, MetricsFollowTheResolution)
{
    TextMeasurer print(300), preview(108);
    const auto &p = print.Get("Arial", 12, TextMeasurer::Bold);
    const auto &v = preview.Get("Arial", 12, TextMeasurer::Bold);
    EXPECT_NEAR(p.Width(u"Total amount") / v.Width(u"Total amount"), 300.0 / 108.0, 0.1);
    EXPECT_GT(p.hHeight, p.Width(u"h"));             // the text height of "h" is its line's, not its glyph's
    EXPECT_EQ(p.hHeight, p.cellHeight);
    EXPECT_GE(v.PreviewHeight(), v.cellHeight);      // the preview adds the external leading
    EXPECT_EQ(&print.Get("Arial", 12, TextMeasurer::Bold), &p);   // cached
    EXPECT_NE(&print.Get("Arial", 12), &p);
    EXPECT_GT(print.Get("Arial", 12, TextMeasurer::Bold).Width(u"W"), print.Get("Arial", 8).Width(u"W"));
}

// A text's width is the sum of its characters' advances taken one by one, in their order: whether the advances are
// added four at a time (their sums exact) or not, for texts of every length, with characters beyond the table
// anywhere in them, at the resolutions of the grid, the preview and the printer.
TEST(TextMeasurer, WidthIsTheSumOfTheAdvancesInOrder)
{
    QStringList texts{QString(), QStringLiteral("W"), QStringLiteral("ab"), QStringLiteral("abc"),
                      QStringLiteral("1,23,456.78"), QStringLiteral("-0.50"), QStringLiteral("Zo\u00EB's caf\u00E9"),
                      QStringLiteral("\u20AC 5 \u65E5\u672C and more"), QStringLiteral("abcd\u65E5"),
                      QStringLiteral("a;b{c} \"d\"\t\u00BF")};
    QString all;
    for (int c = 0; c < 600; ++c)
        all += QChar(char16_t(c % 7 == 6 ? 0x2500 + c : c % 256));
    texts << all << all.left(257) << all.mid(3, 101);
    int exact = 0;
    for (const int dpi : {96, 108, 300})
        for (const char *family : {"DejaVu Sans", "Liberation Mono", "Arial"})
            for (const int style : {0, int(TextMeasurer::Bold | TextMeasurer::Italic)}) {
                TextMeasurer measurer(dpi);
                const TextMeasurer::Font &font = measurer.Get(QString::fromLatin1(family), 9, style);
                exact += font.exactSums ? 1 : 0;
                for (const QString &text : texts) {
                    qreal oneByOne = 0;
                    for (const QChar c : text)
                        oneByOne += font.Width(c);
                    EXPECT_EQ(font.Width(text), oneByOne) << family << " at " << dpi << ": " << text.toStdString();
                }
            }
    EXPECT_GT(exact, 0) << "the advances of the fonts here are 64ths: the four sums are taken";
}

TEST(Cp437, BothWays)
{
    const struct
    {
        uchar byte;
        char16_t character;
    } cases[] = {{'A', u'A'}, {0x80, u'\u00C7'}, {0xB3, u'\u2502'}, {0xC4, u'\u2500'}, {0xDA, u'\u250C'},
                 {0xE1, u'\u00DF'}, {0xFF, u'\u00A0'}};
    for (const auto &c : cases) {
        EXPECT_EQ(Cp437::ToUnicode(c.byte), QChar(c.character)) << int(c.byte);
        EXPECT_EQ(uchar(Cp437::FromUnicode(QChar(c.character))), c.byte) << int(c.byte);
    }
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    EXPECT_EQ(Cp437::Encode(Cp437::Decode(all)), all);
    EXPECT_EQ(Cp437::Encode(u"\u20AC x \u00E9"), QByteArray("? x \x82"));   // no euro sign in the code page
    EXPECT_EQ(Cp437::DecodeHighBytes(u"\u00DA\u00C4\u00BF ok"), QStringLiteral("\u250C\u2500\u2510 ok"));
}
