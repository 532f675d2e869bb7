#include "print/RtfReader.h"

#include "platform/RtfCodec.h"

#include <QHash>


namespace {

class Reader
{
public:
    std::vector<RtfLine> Read(QStringView rtf);

private:
    enum class Destination { Text, FontTable, ColourTable, Skipped };
    struct State
    {
        Destination destination = Destination::Text;
        int font = 0;
        int halfPoints = 24;
        int colour = 0;
        bool bold = false, italic = false, underline = false;
        int fallback = 1;   // characters after \uN that stand in for it
    };
    void Word(const RtfTokenizer::Token &token);
    void Append(QChar c);
    void Character(QChar c);

    std::vector<State> m_stack{State{}};
    std::vector<RtfLine> m_lines{RtfLine{}};
    RtfTables m_tables;
    int m_defaultFont = 0;
    int m_skipFallback = 0;

    State &Top() { return m_stack.back(); }
};

std::vector<RtfLine> Reader::Read(QStringView rtf)
{
    RtfTokenizer tokens(rtf);
    bool groupStart = false;
    bool opened = false;
    for (RtfTokenizer::Token token = tokens.Next(); token.kind != RtfTokenizer::Kind::End; token = tokens.Next()) {
        const bool first = groupStart;
        groupStart = false;
        switch (token.kind) {
        case RtfTokenizer::Kind::GroupStart:
            m_skipFallback = 0;
            if (opened)
                m_stack.push_back(Top());
            opened = true;
            groupStart = true;
            break;
        case RtfTokenizer::Kind::GroupEnd:
            m_skipFallback = 0;
            if (Top().destination == Destination::FontTable)
                m_tables.EndFontEntry();
            if (m_stack.size() == 1)
                return m_lines;   // the document's own group is closed
            m_stack.pop_back();
            break;
        case RtfTokenizer::Kind::Symbol:
            if (first && token.text == u"*")
                Top().destination = Destination::Skipped;
            break;
        case RtfTokenizer::Kind::Word:
            if (first && Top().destination != Destination::Skipped) {
                if (token.text == u"fonttbl") {
                    Top().destination = Destination::FontTable;
                    break;
                }
                if (token.text == u"colortbl") {
                    Top().destination = Destination::ColourTable;
                    break;
                }
                if (RtfCodec::IsSkippedDestination(token.text)) {
                    Top().destination = Destination::Skipped;
                    break;
                }
            }
            Word(token);
            break;
        case RtfTokenizer::Kind::Byte:
            // Bytes of the tables and of skipped groups are not text.
            if (Top().destination == Destination::Text)
                Character(RtfCodec::ByteToUnicode(uchar(token.parameter), m_tables.FontAt(Top().font).charset));
            break;
        case RtfTokenizer::Kind::Text:
            if (Top().destination == Destination::Text)
                for (const QChar c : token.text)
                    Character(c);
            else if (Top().destination == Destination::FontTable)
                m_tables.FontText(token.text);
            else if (Top().destination == Destination::ColourTable)
                m_tables.ColourText(token.text);
            break;
        case RtfTokenizer::Kind::End:
            break;
        }
    }
    return m_lines;
}

void Reader::Word(const RtfTokenizer::Token &token)
{
    State &state = Top();
    const QString &w = token.text;
    const int p = token.parameter;
    const bool on = !token.hasParameter || p != 0;
    switch (state.destination) {
    case Destination::Skipped:
        return;
    case Destination::FontTable:
        m_tables.FontWord(token);
        return;
    case Destination::ColourTable:
        m_tables.ColourWord(token);
        return;
    case Destination::Text:
        break;
    }
    m_skipFallback = 0;
    if (w == u"par" || w == u"line")
        m_lines.emplace_back();
    else if (w == u"tab")
        Append(u'\t');
    else if (w == u"f")
        state.font = p;
    else if (w == u"deff")
        m_defaultFont = state.font = p;
    else if (w == u"fs")
        state.halfPoints = token.hasParameter && p > 0 ? p : 24;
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
    else if (w == u"plain") {
        state.font = m_defaultFont;
        state.halfPoints = 24;
        state.colour = 0;
        state.bold = state.italic = state.underline = false;
    } else if (w == u"uc")
        state.fallback = std::max(0, p);
    else if (w == u"u" && token.hasParameter) {
        const int code = p < 0 ? p + 65536 : p;
        if (code > 0 && code <= 0xFFFF)
            Append(QChar(char16_t(code)));
        m_skipFallback = state.fallback;
    }
}

void Reader::Character(QChar c)
{
    if (m_skipFallback > 0) {
        --m_skipFallback;
        return;
    }
    Append(c);
}

void Reader::Append(QChar c)
{
    if (c == u'\n' || c == u'\r')
        return;   // a line ends only at \par and \line, never at a character written as \uN or \'hh
    const State &state = Top();
    RtfRun format;
    format.fontName = m_tables.FontAt(state.font).name;
    format.fontSize = state.halfPoints / 2.0;
    if (const QColor colour = m_tables.ColourAt(state.colour); colour.isValid())
        format.colour = colour;
    format.bold = state.bold;
    format.italic = state.italic;
    format.underline = state.underline;
    RtfLine &line = m_lines.back();
    if (line.empty() || !line.back().SameFormat(format)) {
        line.push_back(format);
    }
    line.back().text += c;
}

} // namespace

namespace RtfReader {

std::vector<RtfLine> Read(QStringView text)
{
    std::vector<RtfLine> lines;
    if (RtfTokenizer::IsRtf(text)) {
        lines = Reader().Read(text.trimmed());
    } else {
        for (QStringView line : text.split(u'\n')) {
            if (line.endsWith(u'\r'))
                line.chop(1);
            RtfLine runs;
            if (!line.isEmpty()) {
                runs.emplace_back();
                runs.back().text = line.toString();
            }
            lines.push_back(std::move(runs));
        }
    }
    if (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

QString PlainText(const RtfLine &line)
{
    QString text;
    for (const RtfRun &run : line)
        text += run.text;
    return text;
}

} // namespace RtfReader
