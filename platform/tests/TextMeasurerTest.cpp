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
