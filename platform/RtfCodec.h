#pragma once
// The system's one RTF tokenizer, the walk its readers share (RtfReaderBase) and the codec between RTF and
// QTextDocument. Qt has no RTF, so the readers and writers of rich-text templates go through this:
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

#include <algorithm>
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

// What a group of an RTF text is read as: text, one of the two tables, a bullet's numbering, or nothing.
enum class RtfDestination { Text, FontTable, ColourTable, Bullet, Skipped };

// The walk the RTF readers share: the document's group and the groups in it, each starting with its parent's
// state; "{\*" groups skipped; the font and colour tables filled from their groups; "\'hh" bytes and plain text as
// characters of text groups; the character formats (\f \cf \b \i \ul \ulnone) and \uN with its \ucN fallback
// characters dropped. A reader says which destinations a word opens, what its own words do and where a character
// goes. State holds destination, font, colour, bold, italic, underline and fallback.
template <class State>
class RtfReaderBase
{
public:
    virtual ~RtfReaderBase() = default;

protected:
    // Reads until the document's group closes or the text ends.
    void Walk(QStringView rtf);

    // A word that may open a destination (first: the first token of its group); true when it did.
    virtual bool OpenDestination(const RtfTokenizer::Token &token, bool first) = 0;
    // A word of a text group other than the character formats; false when it is not the reader's.
    virtual bool OwnWord(State &state, const RtfTokenizer::Token &token) = 0;
    // A symbol other than the "\*" that starts a group.
    virtual void Symbol(const RtfTokenizer::Token &) {}
    // "\pnlvlblt" in a bullet's numbering.
    virtual void BulletWord() {}
    // The font whose character set reads a "\'hh" byte.
    virtual int ByteFont() const = 0;
    // A character of the text.
    virtual void Append(QChar c) = 0;

    // The word opens the font table, the colour table or a skipped destination; true when it did.
    bool OpenTableOrSkipped(const RtfTokenizer::Token &token);
    // A character of the text, unless it stands in for the \uN before it.
    void Character(QChar c);

    State &Top() { return m_stack.back(); }
    const State &Top() const { return m_stack.back(); }

    std::vector<State> m_stack{State{}};
    RtfTables m_tables;
    int m_skipFallback = 0;

private:
    void Word(const RtfTokenizer::Token &token);
};

template <class State>
void RtfReaderBase<State>::Walk(QStringView rtf)
{
    RtfTokenizer tokens(rtf);
    bool groupStart = false, opened = false;
    for (RtfTokenizer::Token token = tokens.Next(); token.kind != RtfTokenizer::Kind::End; token = tokens.Next()) {
        const bool first = groupStart;
        groupStart = false;
        switch (token.kind) {
        case RtfTokenizer::Kind::GroupStart:
            m_skipFallback = 0;
            if (opened)
                m_stack.push_back(Top());
            opened = groupStart = true;
            break;
        case RtfTokenizer::Kind::GroupEnd:
            m_skipFallback = 0;
            if (Top().destination == RtfDestination::FontTable)
                m_tables.EndFontEntry();
            if (m_stack.size() == 1)
                return;   // the document's own group is closed
            m_stack.pop_back();
            break;
        case RtfTokenizer::Kind::Symbol:
            if (first && token.text == u"*")
                Top().destination = RtfDestination::Skipped;
            else
                Symbol(token);
            break;
        case RtfTokenizer::Kind::Word:
            if (!OpenDestination(token, first))
                Word(token);
            break;
        case RtfTokenizer::Kind::Byte:
            // Bytes of the tables and of skipped groups are not text.
            if (Top().destination == RtfDestination::Text)
                Character(RtfCodec::ByteToUnicode(uchar(token.parameter), m_tables.FontAt(ByteFont()).charset));
            break;
        case RtfTokenizer::Kind::Text:
            if (Top().destination == RtfDestination::Text)
                for (const QChar c : token.text)
                    Character(c);
            else if (Top().destination == RtfDestination::FontTable)
                m_tables.FontText(token.text);
            else if (Top().destination == RtfDestination::ColourTable)
                m_tables.ColourText(token.text);
            break;
        case RtfTokenizer::Kind::End:
            break;
        }
    }
}

template <class State>
bool RtfReaderBase<State>::OpenTableOrSkipped(const RtfTokenizer::Token &token)
{
    if (token.text == u"fonttbl")
        Top().destination = RtfDestination::FontTable;
    else if (token.text == u"colortbl")
        Top().destination = RtfDestination::ColourTable;
    else if (RtfCodec::IsSkippedDestination(token.text))
        Top().destination = RtfDestination::Skipped;
    else
        return false;
    return true;
}

template <class State>
void RtfReaderBase<State>::Word(const RtfTokenizer::Token &token)
{
    State &state = Top();
    switch (state.destination) {
    case RtfDestination::Skipped:
        return;
    case RtfDestination::Bullet:
        if (token.text == u"pnlvlblt")
            BulletWord();
        return;
    case RtfDestination::FontTable:
        m_tables.FontWord(token);
        return;
    case RtfDestination::ColourTable:
        m_tables.ColourWord(token);
        return;
    case RtfDestination::Text:
        break;
    }
    m_skipFallback = 0;
    if (OwnWord(state, token))
        return;
    const QString &w = token.text;
    const int p = token.parameter;
    const bool on = !token.hasParameter || p != 0;
    if (w == u"tab")
        Append(u'\t');
    else if (w == u"f")
        state.font = p;
    else if (w == u"cf")
        state.colour = p;
    else if (w == u"b")
        state.bold = on;
    else if (w == u"i")
        state.italic = on;
    else if (w == u"ul")
        state.underline = on;
    else if (w == u"ulnone")
        state.underline = false;
    else if (w == u"uc")
        state.fallback = std::max(0, p);
    else if (w == u"u" && token.hasParameter) {
        const int code = p < 0 ? p + 65536 : p;
        if (code > 0 && code <= 0xFFFF)
            Append(QChar(char16_t(code)));
        m_skipFallback = state.fallback;
    }
}

template <class State>
void RtfReaderBase<State>::Character(QChar c)
{
    if (m_skipFallback > 0) {
        --m_skipFallback;
        return;
    }
    Append(c);
}
