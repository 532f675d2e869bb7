#pragma once
// The system's one RTF tokenizer and the codec between RTF and QTextDocument. Qt has no RTF, so the readers and writers of rich-text templates go through this:
// the tokenizer cuts an RTF text into group braces, control words with their parameters, control symbols, "\'hh"
// bytes and runs of plain text. What the words mean is the reader's business.
//
// Plain text comes with "\{", "\}" and "\\" already unescaped; line ends of the source are dropped, as RTF ignores
// them. A parameter is the signed number after the word (clamped to the int range); a word ends at the first
// character that is not a letter, and one blank after it belongs to the word. The text may end anywhere: a missing
// closing brace is the reader's to accept.
#include <QString>
#include <QStringView>

class RtfTokenizer
{
public:
    enum class Kind { End, GroupStart, GroupEnd, Word, Symbol, Byte, Text };

    struct Token
    {
        Kind kind = Kind::End;
        QString text;            // Word: its name; Symbol: the one character; Text: the characters
        bool hasParameter = false;
        int parameter = 0;       // Word: the number after it; Byte: the value of "\'hh"
    };

    explicit RtfTokenizer(QStringView rtf) : m_rtf(rtf) {}

    Token Next();
    bool AtEnd() const { return m_at >= m_rtf.size(); }

    // True when the text is RTF (starts "{\rtf", leading blanks allowed).
    static bool IsRtf(QStringView text);

private:
    QStringView m_rtf;
    qsizetype m_at = 0;
};

#include <QColor>
#include <QHash>

#include <vector>

class QTextDocument;

// The font and colour tables of an RTF text, filled from the words and the text of the "{\fonttbl" and
// "{\colortbl" groups as a reader meets them.
class RtfTables
{
public:
    struct Font
    {
        QString name;
        int charset = 0;
    };

    void FontWord(const RtfTokenizer::Token &token);
    void FontText(const QString &text);
    // The font entry read so far ends (at ";" or at the end of its group).
    void EndFontEntry();
    void ColourWord(const RtfTokenizer::Token &token);
    void ColourText(const QString &text);

    // The font of an index (empty for none) and the colour of an index (invalid for none and for "auto").
    Font FontAt(int index) const { return m_fonts.value(index); }
    bool HasFont(int index) const { return m_fonts.contains(index); }
    QColor ColourAt(int index) const;

private:
    QHash<int, Font> m_fonts;
    std::vector<QColor> m_colours;
    int m_entryFont = 0, m_entryCharset = 0;
    QString m_entryName;
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colourGiven = false;
};

namespace RtfCodec {

// The character of a "\'hh" byte in a font of that character set: 255 (OEM) is code page 437, any other
// Windows-1252.
QChar ByteToUnicode(uchar byte, int charset);
// Destinations whose groups readers skip whole (style sheet, document information, pictures, page headers, ...).
bool IsSkippedDestination(const QString &word);

// Replaces the document's content with the RTF: the font and colour tables, \b \i \ul \strike \fs \f \cf,
// \ql \qc \qr \fi \li \ri, bullets of \pn, \par \pard \tab \line, \'hh by the font's character set and \uN.
// Other control words are passed over with their text kept; "{\*" groups and the skipped destinations are left out;
// a missing closing brace ends at the end of the text. A text that is not RTF is taken as plain text.
void Read(QStringView rtf, QTextDocument &document);
// The document as RTF of that subset. Indents of the document (pixels) are written in twips, 15 to the pixel;
// braces of the text are written "\{" and "\}".
QString Write(const QTextDocument &document);

} // namespace RtfCodec
