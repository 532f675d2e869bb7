#pragma once
// The user's text carried whole through the brace-tag print markup. A markup reader ends a tag at "}", a tag's value
// at ";" and takes "{" for the start of a tag; the print-template filler also reads "<" (an angle tag) and "|" (a
// column mark). Literal gives a text with those characters as stand-ins of their own (Unicode noncharacters, one
// for one, so lengths and fitting stay); a stand-in already in the text becomes U+FFFD, so no typed character turns
// into markup. Drawn gives the characters back: the engines call it on every text they draw or print. A text
// without those characters is returned unchanged, so the markup of ordinary texts stays byte for byte.
#include <QString>

class MarkupText
{
public:
    enum class Within { Tag, Template };   // a tag's value ("{", "}", ";"); a template's value (also "<", "|")
    static QString Literal(QString text, Within where = Within::Tag);
    static QString Drawn(QString text);
};
