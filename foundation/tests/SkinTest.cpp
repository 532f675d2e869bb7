// The skin's built-in scheme, its section look-ups and the colour-text conversion.
#include "foundation/uGeneralFunctions.h"
#include "foundation/uSkin.h"

#include <gtest/gtest.h>

namespace {

// Checks that a skin has the same built-in scheme whatever name is loaded, that applying a section
// a second time changes nothing, and that colours convert to text and back. The scheme is compared
// mostly through VclColorToText, so the first test also leans on the conversion that the last one
// checks directly.
TEST(SkinTest, EveryNameGivesTheBuiltInScheme)
{
    for (const QString &name : {QString(), QStringLiteral("   "), QStringLiteral("Blue")}) {
        TSkin skin;
        skin.Load(name);
        EXPECT_EQ(VclColorToText(skin.FormColor), "$00C0C5C8");
        // The text holds blue, green and red in that order, QColor takes red first: $00C0C5C8 is
        // red C8, green C5, blue C0.
        EXPECT_EQ(skin.FormColor, QColor(0xC8, 0xC5, 0xC0));
        EXPECT_EQ(skin.PixelsPerInch, 96);
        EXPECT_FALSE(skin.Ctrl3d);
        EXPECT_EQ(skin.LabelFont, "verdana");
        EXPECT_EQ(VclColorToText(skin.ToolBarColor), "$00C4D6E0");
        EXPECT_EQ(VclColorToText(skin.HeadingColor), "$00A5B0BC");
        EXPECT_EQ(VclColorToText(skin.GridBgColor), "$00E6ECF0");
        EXPECT_EQ(VclColorToText(skin.GridFixedColor), "$00C4D6E0");
        EXPECT_EQ(VclColorToText(skin.InputBoxColor), "$00E6ECF0");
        EXPECT_EQ(VclColorToText(skin.TitleBarColor), "$008A9AAA");
        EXPECT_EQ(skin.InputTextColor, QColor(Qt::black));
        EXPECT_EQ(skin.LabelTextColor, QColor(Qt::black));
    }
    TSkin skin;
    skin.Load("  ");
    // A name of blanks only counts as no name and becomes "Default".
    EXPECT_EQ(skin.Name(), "Default");
}

TEST(SkinTest, SectionsAreReadOnce)
{
    TSkin skin;
    // Nothing has been loaded yet; a newly made skin already has its colours.
    EXPECT_EQ(skin.TitleBarStartColor, QColor(Qt::white));
    EXPECT_EQ(VclColorToText(skin.TitleBarEndColor), "$008A9AAA");
    EXPECT_EQ(VclColorToText(skin.TreeBackgroundColor), "$00E6ECF0");

    skin.ApplySection("pmain");
    skin.TitleBarStartColor = Qt::red;   // a second read would put the default back
    // Section names are compared without regard to case, so this is the section already applied
    // and the red stays.
    skin.ApplySection("PMain");
    EXPECT_EQ(skin.TitleBarStartColor, QColor(Qt::red));
    EXPECT_TRUE(skin.TitleBarBitmap.isEmpty());

    skin.ApplySection("MenuTree");
    EXPECT_EQ(VclColorToText(skin.TreeBackgroundColor), "$00E6ECF0");
    skin.ApplySection("orders");
    // The list keeps the order of first use and the first spelling; the second "PMain" adds no
    // entry.
    EXPECT_EQ(skin.AppliedSections(), (QStringList{"pmain", "MenuTree", "orders"}));
}

TEST(SkinTest, ColourTexts)
{
    struct Case
    {
        const char *text;
        QColor colour;
    };
    // A plain number is read as decimal: 255 is $0000FF, which is red since red is the lowest
    // byte. A negative number n means the system colour -n - 1: -16 gives 15, the 0F of $FF00000F,
    // and -9 gives 8.
    for (const Case &c : std::vector<Case>{{"$00C4D6E0", QColor(0xE0, 0xD6, 0xC4)},
                                           {"$A00000", QColor(0, 0, 0xA0)},
                                           {"clBlack", QColor(0, 0, 0)},
                                           {"clwhite", QColor(255, 255, 255)},
                                           {"clRed", QColor(255, 0, 0)},
                                           {"clNavy", QColor(0, 0, 128)},
                                           {"255", QColor(255, 0, 0)},
                                           {"clBtnFace", QColor(0xD4, 0xD0, 0xC8)},
                                           {"$FF00000F", QColor(0xD4, 0xD0, 0xC8)},   // system reference to the face
                                           {"-16", QColor(0xD4, 0xD0, 0xC8)},         // older form of the same
                                           {"-9", QColor(0, 0, 0)},                   // window text
                                           {"clWindow", QColor(255, 255, 255)}})
        EXPECT_EQ(VclTextToColor(c.text), c.colour) << c.text;

    // "clNone" is a known name without a colour, so it yields an invalid QColor, while unknown
    // names throw.
    EXPECT_FALSE(VclTextToColor("clNone").isValid());
    // The last text has nine hexadecimal digits and needs 33 bits, one more than a 32-bit colour
    // value has.
    for (const char *text : {"", "clPink", "$GG", "$1FFFFFFFF"})
        EXPECT_THROW(VclTextToColor(text), EConvertError) << text;

    // A colour that has a name is written by its name, others in hexadecimal with blue first.
    EXPECT_EQ(VclColorToText(QColor(255, 0, 0)), "clRed");
    EXPECT_EQ(VclColorToText(QColor(0xAA, 0x9A, 0x8A)), "$008A9AAA");
}

} // namespace
