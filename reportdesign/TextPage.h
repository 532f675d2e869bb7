#pragma once
// The page of a text-mode print format: lines of printer bytes with one print attribute per byte, and the writer
// that turns the page into the printer file (Epson ESC/P codes around every attributed run).
//
// The designer shows attributes as text colours. A page is read from and written to a QTextDocument in one of two
// character mappings: Bytes (character U+00bb for byte b: the stored coloured page and the printer file) or Glyphs
// (the editor's view: bytes 0x80-0xFF as their code page 437 glyphs, control bytes as a placeholder glyph that keeps
// its byte in the character format).
#include <QByteArray>
#include <QColor>
#include <QString>

#include <vector>

class QTextCharFormat;
class QTextDocument;

class TextPage
{
public:
    enum Attribute : char { Normal, Enhanced, Bold, Condensed, EnhancedBold, BoldCondensed };
    enum class Mapping { Bytes, Glyphs };

    struct Line
    {
        QByteArray bytes;
        QByteArray attributes;   // one Attribute per byte
    };

    static constexpr int PageLines = 73;
    static constexpr int LineWidth = 256;   // BlankLine's width, end mark included
    // The glyph standing for a control byte in the editor.
    static constexpr char16_t ControlGlyph = 0x2426;

    // 255 blanks and the end mark 0xFF.
    static QByteArray BlankLine();
    // The attribute's colour (black for Normal) and the attribute of a colour: any colour that is not one of the
    // five attribute colours prints as Normal.
    static QColor ColourOf(Attribute a);
    static Attribute AttributeOf(const QColor &colour);
    // The printer codes in front of a run of the attribute (empty for Normal), and the reset after every run.
    static QByteArray Prefix(Attribute a);
    static QByteArray ResetCodes();

    // The character format of an attribute, and the attribute and byte of an editor character.
    static QTextCharFormat FormatOf(Attribute a);
    static QChar GlyphOf(uchar byte);
    static uchar ByteOf(QChar c, const QTextCharFormat &format, Mapping mapping);

    std::vector<Line> Lines;

    void AddFirstPage();
    void AddBlankPage();

    // The page of a document. In the Glyphs mapping a character the code page does not have raises.
    static TextPage FromDocument(const QTextDocument &document, Mapping mapping);
    void ToDocument(QTextDocument &document, Mapping mapping) const;
    // The stored coloured page: rich text of the Bytes mapping.
    QString ToRtf() const;
    static TextPage FromRtf(QStringView rtf);

    // The writer's steps.
    // Deletes the last lines that are empty or only the end mark once blanks and control bytes are trimmed.
    void DropTrailingBlankLines();
    // The page as one text (lines separated by CR LF) with the codes of every attributed run inserted.
    QByteArray EncodeAllRuns() const;
    // Puts the reset codes in front of the first line and cuts the blanks off every line end; lines end CR LF.
    static QByteArray FinishTextModeFile(const QByteArray &text);
    // The whole printer file of the page.
    QByteArray PrinterFile() const;

private:
    // The page flattened for the scan: line breaks are entries of their own that never end a run.
    struct Flat
    {
        QByteArray bytes;
        std::vector<int> attributes;   // -1 for a line break
        void EncodeAttributeRun(qsizetype &position);
        qsizetype FindRunEnd(qsizetype start, int attribute) const;
        // Answers the position right after the reset codes.
        qsizetype InsertRunCodes(qsizetype start, qsizetype end, const QByteArray &prefix);
    };
};
