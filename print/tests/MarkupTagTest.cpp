// The one reader of the brace-tag syntax: names, keys, values and their conversions.
#include "print/MarkupTag.h"
#include "platform/TextMeasurer.h"
#include "query/MarkupText.h"

#include <gtest/gtest.h>

using K = MarkupTag::Key;
using V = MarkupTag::Value;

TEST(MarkupTag, NamesAreCaseInsensitiveButTakeNoBlank)
{
    const struct
    {
        const char *tag;
        const char *name;
    } cases[] = {
        {"{/NewLine}", "NEWLINE"},
        {"{/NEWLINE}", "NEWLINE"},
        {"{/TD value= }", "TD"},
        {"{ /NEWLINE}", ""},          // a blank after "{": no tag
        {"{/New Line}", "NEW"},       // a blank inside the name cuts it
        {"{NEWLINE}", ""},
        {"{/TREND LINE = TRUE", "TREND"},   // not closed: the rest of the line
    };
    for (const auto &c : cases)
        EXPECT_EQ(MarkupTag(QString::fromUtf8(c.tag)).Name(), QString::fromUtf8(c.name)) << c.tag;
}

TEST(MarkupTag, KeysAndValues)
{
    const MarkupTag td(u"{/TD Value = FONTSIZE=12; FONTSIZE = 9 ; fontname = Courier New; FontColor = clRed}");
    // A key is found at its first occurrence, even inside another key's value.
    EXPECT_EQ(td.Int(u"FONTSIZE", K::Capitals), 12);
    // Keys that count only in capitals are not found in small letters.
    EXPECT_FALSE(td.Find(u"FONTNAME", K::Capitals));
    EXPECT_FALSE(td.Find(u"FONTCOLOR", K::Capitals));
    EXPECT_EQ(td.Text(u"FONTNAME"), "COURIER NEW");
    EXPECT_EQ(td.Text(u"FONTNAME", K::AnyCase, V::Written), "Courier New");
    EXPECT_EQ(td.Text(u"VALUE", K::AnyCase, V::Written), "FONTSIZE=12");

    const MarkupTag blank(u"{/TD value= }");
    EXPECT_EQ(blank.Text(u"VALUE", K::AnyCase, V::WrittenUntrimmed), " ");
    EXPECT_EQ(MarkupTag(u"{/TCOL width=0;value =}").Text(u"VALUE", K::AnyCase, V::WrittenUntrimmed), "");
    EXPECT_EQ(MarkupTag(u"{/TCOL Width = 70}").Int(u"WIDTH"), 70);
    EXPECT_FALSE(MarkupTag(u"{/TCOL Width = 70}").Find(u"ALIGN"));

    // The first "=" of the parameter text gives an alignment; a ";" ends the text.
    const MarkupTag align(u"{/Align = center; Value = Hello; world}");
    EXPECT_EQ(align.Text(u""), "CENTER");
    EXPECT_EQ(align.Text(u"VALUE", K::AnyCase, V::Written), "Hello");
}

TEST(MarkupTag, StylesAndColours)
{
    const struct
    {
        const char *tag;
        int style;
    } styles[] = {
        {"{/TD FONTSTYLE=[fsBold,fsItalic]; Value = x}", TextMeasurer::Bold | TextMeasurer::Italic},
        {"{/TD FONTSTYLE=[fsStrikOut]; Value = x}", TextMeasurer::StrikeOut},
        {"{/TD FONTSTYLE=[fsStrikeOut]; Value = x}", 0},   // spelled with the E: no style
        {"{/TD FONTSTYLE=[fsUnderline]}", TextMeasurer::Underline},
        {"{/TD Value = fsBold; FONTSTYLE = }", 0},          // words before the key do not count
    };
    for (const auto &c : styles)
        EXPECT_EQ(MarkupTag(QString::fromUtf8(c.tag)).Styles(u"FONTSTYLE", K::Capitals).value_or(-1), c.style) << c.tag;

    EXPECT_EQ(MarkupTag::ColourOf(MarkupTag(u"{/ColourStart clBlack}").Leading(7), u"COLOUR", "COLOURSTART"),
              QColor(Qt::black));
    // Six characters are read with the closing brace: no colour.
    EXPECT_EQ(MarkupTag(u"{/ColourStart clRed}").Leading(7), "CLRED}");
    EXPECT_THROW(MarkupTag::ColourOf("CLRED}", u"COLOUR", "COLOURSTART"), EConvertError);
    EXPECT_EQ(MarkupTag(u"{/FontStart FontColor = clRed}").Colour(u"FONTCOLOR"), QColor(Qt::red));
}

TEST(MarkupTag, ValuesThatDoNotConvertNameValueKeyAndTag)
{
    const struct
    {
        const char *tag;
        const char *key;
        const char *message;
    } cases[] = {
        {"{/FontStart FontSize = x}", "FONTSIZE", "Invalid value \"X\" for FONTSIZE in FONTSTART"},
        {"{/TCOL Width = 1.5}", "WIDTH", "Invalid value \"1.5\" for WIDTH in TCOL"},
        {"{/HLineStart Thickness = thin}", "THICKNESS", "Invalid value \"THIN\" for THICKNESS in HLINESTART"},
        {"{/FontStart FontColor = clPink}", "FONTCOLOR", "Invalid value \"clPink\" for FONTCOLOR in FONTSTART"},
    };
    for (const auto &c : cases) {
        const MarkupTag tag(QString::fromUtf8(c.tag));
        const QString key = QString::fromUtf8(c.key);
        try {
            if (key == "FONTCOLOR")
                tag.Colour(key);
            else
                tag.Int(key);
            ADD_FAILURE() << c.tag << " converted";
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
    }
    EXPECT_EQ(MarkupTag(u"{/LeftMargin VALUE = 0.75}").Inches(u"VALUE"), 0.75);
    EXPECT_THROW(MarkupTag(u"{/LeftMargin VALUE = 0,75}").Inches(u"VALUE"), EConvertError);
}

// The user's text in a tag's value: read back whole through the tag and the drawing, the same text when it holds
// none of the characters that end a tag or a value.
TEST(MarkupTag, LiteralTextIsReadBackWhole)
{
    const QString texts[] = {QStringLiteral("Nut; hex"), QStringLiteral("Bolt {M8}"), QStringLiteral("{/NEWPAGE}"),
                             QStringLiteral("a {x} b;c"), QStringLiteral("}{;"), QStringLiteral(" Plain text ")};
    for (const QString &text : texts) {
        const MarkupTag td(QStringLiteral("{/TD  FONTSTYLE = [fsBold]; Value =") + MarkupText::Literal(text) + u'}');
        EXPECT_EQ(td.Name(), QStringLiteral("TD")) << text.toStdString();
        EXPECT_EQ(MarkupText::Drawn(td.Text(u"VALUE", K::AnyCase, V::WrittenUntrimmed)), text) << text.toStdString();
    }
    EXPECT_EQ(MarkupText::Literal(QStringLiteral("Bolts, 10 kg (M8) <a|b>")), QStringLiteral("Bolts, 10 kg (M8) <a|b>"));
    // A template's value also carries "<" and "|", which the filler reads as tags and column marks.
    const QString value = MarkupText::Literal(QStringLiteral("a</NEWPAGE>|b"), MarkupText::Within::Template);
    EXPECT_FALSE(value.contains(u'<') || value.contains(u'|'));
    EXPECT_EQ(MarkupText::Drawn(value), QStringLiteral("a</NEWPAGE>|b"));
    // A stand-in typed by the user is not taken for markup: it draws as the replacement character.
    EXPECT_EQ(MarkupText::Drawn(MarkupText::Literal(QString(QChar(0xFDD0)) + QStringLiteral("x"))),
              QString(QChar::ReplacementCharacter) + QStringLiteral("x"));
}
