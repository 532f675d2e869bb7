/*
 * Converts colour texts to QColor and back, and holds the program's scheme of colours, font and
 * bitmap names. Each scheme value is asked for by key through TSkin::ReadValue, and the colours
 * then pass through VclTextToColor, so a default is written in the same text form as a stored
 * colour. The constructor fills the general values and three section colours; ApplySection fills a
 * section the first time its name comes. Skin hands out one shared object, so a change to its
 * public fields is seen by every caller.
 */
#include "foundation/uSkin.h"

#include "foundation/uGeneralFunctions.h"

#include <array>

namespace {

// The value is in blue-green-red order with red in the low byte: clRed is 0x0000FF and clBlue
// 0xFF0000.
struct NamedColour
{
    const char *name;
    quint32 bgr;   // 0x00BBGGRR
};

// The named fixed colours, in the order the names are preferred when a colour is written back.
constexpr std::array<NamedColour, 20> FixedColours{{
    {"clBlack", 0x000000},   {"clMaroon", 0x000080}, {"clGreen", 0x008000},      {"clOlive", 0x008080},
    {"clNavy", 0x800000},    {"clPurple", 0x800080}, {"clTeal", 0x808000},       {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},  {"clRed", 0x0000FF},    {"clLime", 0x00FF00},       {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},    {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},      {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
}};

// Further names of fixed colours that read but are not written back (the first name of a value wins).
constexpr std::array<NamedColour, 2> AliasColours{{{"clLtGray", 0xC0C0C0}, {"clDkGray", 0x808080}}};

// Unlike NamedColour, the value is in red-green-blue order and goes straight to QColor::fromRgb;
// passing it through FromBgr would swap red and blue.
struct SystemColour
{
    const char *name;
    int index;     // the desktop's colour index
    quint32 rgb;   // classic desktop scheme, 0xRRGGBB
};

// The index is not the array position: 25 has no entry, so clHotLight (26) sits at position 25.
// Look-ups therefore compare the index field instead of subscripting.
constexpr std::array<SystemColour, 30> SystemColours{{
    {"clScrollBar", 0, 0xD4D0C8},          {"clBackground", 1, 0x3A6EA5},
    {"clActiveCaption", 2, 0x0A246A},      {"clInactiveCaption", 3, 0x808080},
    {"clMenu", 4, 0xD4D0C8},               {"clWindow", 5, 0xFFFFFF},
    {"clWindowFrame", 6, 0x000000},        {"clMenuText", 7, 0x000000},
    {"clWindowText", 8, 0x000000},         {"clCaptionText", 9, 0xFFFFFF},
    {"clActiveBorder", 10, 0xD4D0C8},      {"clInactiveBorder", 11, 0xD4D0C8},
    {"clAppWorkSpace", 12, 0x808080},      {"clHighlight", 13, 0x0A246A},
    {"clHighlightText", 14, 0xFFFFFF},     {"clBtnFace", 15, 0xD4D0C8},
    {"clBtnShadow", 16, 0x808080},         {"clGrayText", 17, 0x808080},
    {"clBtnText", 18, 0x000000},           {"clInactiveCaptionText", 19, 0xD4D0C8},
    {"clBtnHighlight", 20, 0xFFFFFF},      {"cl3DDkShadow", 21, 0x404040},
    {"cl3DLight", 22, 0xD4D0C8},           {"clInfoText", 23, 0x000000},
    {"clInfoBk", 24, 0xFFFFE1},            {"clHotLight", 26, 0x000080},
    {"clGradientActiveCaption", 27, 0xA6CAF0}, {"clGradientInactiveCaption", 28, 0xC0C0C0},
    {"clMenuHighlight", 29, 0x316AC5},     {"clMenuBar", 30, 0xD4D0C8},
}};

// The low byte becomes red: 0x008A9AAA gives red 0xAA, green 0x9A and blue 0x8A.
QColor FromBgr(quint32 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// The text serves only the message, so that the error quotes what was passed in. An index without
// an entry, such as 25 or 31, ends in EConvertError.
QColor SystemColourByIndex(int index, const QString &text)
{
    for (const SystemColour &c : SystemColours)
        if (c.index == index)
            return QColor::fromRgb(c.rgb);
    throw EConvertError(QStringLiteral("'%1' is not a valid colour value").arg(text));
}

} // namespace

// Tries the names first, then a number. An empty text matches no name, fails as a number and
// throws.
QColor VclTextToColor(const QString &text)
{
    const QString t = text.trimmed();
    for (const NamedColour &c : FixedColours)
        if (t.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return FromBgr(c.bgr);
    for (const NamedColour &c : AliasColours)
        if (t.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return FromBgr(c.bgr);
    for (const SystemColour &c : SystemColours)
        if (t.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return QColor::fromRgb(c.rgb);
    // These two names are tested before the number is parsed, which would reject them with an
    // exception.
    if (t.compare(QLatin1String("clNone"), Qt::CaseInsensitive) == 0
        || t.compare(QLatin1String("clDefault"), Qt::CaseInsensitive) == 0)
        return QColor();

    bool ok = false;
    // 64 bits hold both spellings of a 32-bit value: $FF00000F reads as 4278190095, and the same
    // bits may come as the decimal -16777201.
    qint64 value = t.startsWith(u'$') ? t.mid(1).toLongLong(&ok, 16) : t.toLongLong(&ok, 10);
    if (!ok || value < -0x80000000LL || value > 0xFFFFFFFFLL)
        throw EConvertError(QStringLiteral("'%1' is not a valid colour value").arg(text));
    const quint32 bits = quint32(value);
    // Both forms reach the same entry: $FF00000F has low byte 15, and -16 gives 16 - 1 = 15, each
    // time clBtnFace.
    if ((bits & 0xFF000000u) == 0xFF000000u) {
        // A system reference: either the high byte set with the colour index in the low byte, or the older form
        // -(index + 1) for small negative numbers.
        if (value < 0 && value >= -32)
            return SystemColourByIndex(int(-value - 1), text);
        return SystemColourByIndex(int(bits & 0xFF), text);
    }
    // Any other high byte is masked off, so $02FF0000 gives the same blue as $00FF0000.
    return FromBgr(bits & 0xFFFFFFu);
}

// Alpha is not carried over, and system colours get no name: the colour of clBtnFace comes back as
// $00C8D0D4, which reads as the same colour again.
QString VclColorToText(const QColor &colour)
{
    const quint32 bgr = quint32(colour.red()) | (quint32(colour.green()) << 8) | (quint32(colour.blue()) << 16);
    for (const NamedColour &c : FixedColours)
        if (c.bgr == bgr)
            return QString::fromLatin1(c.name);
    return QStringLiteral("$%1").arg(bgr, 8, 16, QLatin1Char('0')).toUpper();
}

// Load leaves the section values out, so three section colours are set here; without that they
// would be invalid until ApplySection ran.
TSkin::TSkin()
{
    Load(QString());
    TitleBarStartColor = ReadColour(QStringLiteral("TitleBarStartColor"), QStringLiteral("clWhite"));
    TitleBarEndColor = ReadColour(QStringLiteral("TitleBarEndColor"), QStringLiteral("$008A9AAA"));
    TreeBackgroundColor = ReadColour(QStringLiteral("TreeBackgroundColor"), QStringLiteral("$00E6ECF0"));
}

QString TSkin::ReadValue(const QString &key, const QString &defaultValue) const
{
    Q_UNUSED(key);
    return defaultValue;
}

// A text that is no colour throws EConvertError, so each default passed in must be a valid colour
// text.
QColor TSkin::ReadColour(const QString &key, const QString &defaultValue) const
{
    return VclTextToColor(ReadValue(key, defaultValue));
}

// Section fields and m_appliedSections keep their state, so a section applied earlier is not read
// again after a new Load.
void TSkin::Load(const QString &name)
{
    // Blanks are trimmed only for the test; any other name is stored as given.
    m_name = name.trimmed().isEmpty() ? QStringLiteral("Default") : name;
    PixelsPerInch = TextToInt(ReadValue(QStringLiteral("PixelsPerInch"), QStringLiteral("96")));
    ToolBarColor = ReadColour(QStringLiteral("ToolBarColor"), QStringLiteral("$00C4D6E0"));
    HeadingColor = ReadColour(QStringLiteral("HeadingColor"), QStringLiteral("$00A5B0BC"));
    FormColor = ReadColour(QStringLiteral("FormColor"), QStringLiteral("$00C0C5C8"));
    GridBgColor = ReadColour(QStringLiteral("GridBgColor"), QStringLiteral("$00E6ECF0"));
    GridFixedColor = ReadColour(QStringLiteral("GridFixedColor"), QStringLiteral("$00C4D6E0"));
    InputBoxColor = ReadColour(QStringLiteral("InputBoxColor"), QStringLiteral("$00E6ECF0"));
    InputTextColor = ReadColour(QStringLiteral("InputTextColor"), QStringLiteral("clBlack"));
    LabelTextColor = ReadColour(QStringLiteral("LabelTextColor"), QStringLiteral("clBlack"));
    TitleBarColor = ReadColour(QStringLiteral("TitleBarColor"), QStringLiteral("$008A9AAA"));
    LabelFont = ReadValue(QStringLiteral("LabelFont"), QStringLiteral("verdana"));
    // Only the word "true", in any case, turns this on.
    Ctrl3d = ReadValue(QStringLiteral("Ctrl3d"), QStringLiteral("False")).toUpper() == QLatin1String("TRUE");
}

void TSkin::ApplySection(const QString &name)
{
    if (m_appliedSections.contains(name, Qt::CaseInsensitive))
        return;
    // Recorded before the dispatch, so an unknown name counts as applied too. After "PMain", a
    // call with "pmain" returns at the check above.
    m_appliedSections.append(name);
    const QString section = name.toLower();
    if (section == QLatin1String("pmain"))
        LoadMainSection();
    else if (section == QLatin1String("menutree"))
        LoadMenuTreeSection();
}

void TSkin::LoadMainSection()
{
    const QString none;
    TitleBarBitmap = ReadValue(QStringLiteral("TitleBarBitmap"), none);
    // The defaults repeat those of the constructor and must be kept equal to them, or applying the
    // section would change the colours.
    TitleBarStartColor = ReadColour(QStringLiteral("TitleBarStartColor"), QStringLiteral("clWhite"));
    TitleBarEndColor = ReadColour(QStringLiteral("TitleBarEndColor"), QStringLiteral("$008A9AAA"));
    MinBitmapNormal = ReadValue(QStringLiteral("MinBitmapNormal"), none);
    MinBitmapFocus = ReadValue(QStringLiteral("MinBitmapFocus"), none);
    CloseBitmapNormal = ReadValue(QStringLiteral("CloseBitmapNormal"), none);
    CloseBitmapFocus = ReadValue(QStringLiteral("CloseBitmapFocus"), none);
    ToolBarBorderBitmap = ReadValue(QStringLiteral("ToolBarBorderBitmap"), none);
    MenuButtonBitmap = ReadValue(QStringLiteral("MenuButtonBitmap"), none);
    HelpButtonBitmap = ReadValue(QStringLiteral("HelpButtonBitmap"), none);
    ChangePasswordButtonBitmap = ReadValue(QStringLiteral("ChangePasswordButtonBitmap"), none);
    GoButtonBitmapNormal = ReadValue(QStringLiteral("GoButtonBitmapNormal"), none);
    GoButtonBitmapFocus = ReadValue(QStringLiteral("GoButtonBitmapFocus"), none);
    FindTargetButtonBitmapNormal = ReadValue(QStringLiteral("FindTargetButtonBitmapNormal"), none);
    FindTargetButtonBitmapFocus = ReadValue(QStringLiteral("FindTargetButtonBitmapFocus"), none);
}

void TSkin::LoadMenuTreeSection()
{
    TreeBackgroundColor = ReadColour(QStringLiteral("TreeBackgroundColor"), QStringLiteral("$00E6ECF0"));
    TreeBackgroundBitmap = ReadValue(QStringLiteral("TreeBackgroundBitmap"), QString());
}

TSkin &Skin()
{
    // Built on the first call; the language guarantees a single construction even when several
    // threads call at once.
    static TSkin skin;
    return skin;
}
