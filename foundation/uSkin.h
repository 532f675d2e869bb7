#pragma once
// The runtime's colour, font and bitmap scheme. Every value is a built-in default: a key's look-up always answers
// its default, so the skin name selects nothing. Windows apply the values themselves.
#include <QColor>
#include <QString>
#include <QStringList>

// Colour texts as the design tables and skins store them: "$00BBGGRR" (blue, green, red), a decimal number, a colour
// name such as "clBlack" or "clBtnFace", or a system reference. System colours map to the classic desktop scheme.
// "clNone" and "clDefault" give an invalid QColor (no colour of its own). A text of no such form raises EConvertError.
QColor VclTextToColor(const QString &text);
// The colour's name when it is one of the named fixed colours, else "$00BBGGRR".
QString VclColorToText(const QColor &colour);

class TSkin
{
public:
    TSkin();

    // A blank name means "Default"; every key of the scheme is looked up and converted.
    void Load(const QString &name);
    // Reads the keys of "pmain" or "menutree" once per name (compared without regard to case); any other name is
    // only recorded.
    void ApplySection(const QString &name);
    // The look-up of one key: answers the default.
    QString ReadValue(const QString &key, const QString &defaultValue) const;

    const QString &Name() const { return m_name; }
    const QStringList &AppliedSections() const { return m_appliedSections; }

    int PixelsPerInch = 96;
    QColor ToolBarColor;
    QColor HeadingColor;
    QColor FormColor;
    QColor GridBgColor;
    QColor GridFixedColor;
    QColor InputBoxColor;
    QColor InputTextColor;
    QColor LabelTextColor;
    QColor TitleBarColor;
    QString LabelFont;
    bool Ctrl3d = false;

    // Section "pmain"
    QString TitleBarBitmap;
    QColor TitleBarStartColor;
    QColor TitleBarEndColor;
    QString MinBitmapNormal;
    QString MinBitmapFocus;
    QString CloseBitmapNormal;
    QString CloseBitmapFocus;
    QString ToolBarBorderBitmap;
    QString MenuButtonBitmap;
    QString HelpButtonBitmap;
    QString ChangePasswordButtonBitmap;
    QString GoButtonBitmapNormal;
    QString GoButtonBitmapFocus;
    QString FindTargetButtonBitmapNormal;
    QString FindTargetButtonBitmapFocus;

    // Section "menutree"
    QColor TreeBackgroundColor;
    QString TreeBackgroundBitmap;

private:
    QColor ReadColour(const QString &key, const QString &defaultValue) const;
    void LoadMainSection();
    void LoadMenuTreeSection();

    QString m_name;
    QStringList m_appliedSections;
};

// The scheme of the running program.
TSkin &Skin();
