/*
 * Turns template text into lines of formatted runs. Read tests for rich text: if it is, a Reader
 * walks the tokens, keeps the current format in a State and lets Append add characters to the last
 * line; otherwise the text is split at line feeds into runs of the default format. Both ways end
 * by dropping one empty last line.
 */
#include "print/RtfReader.h"

#include "platform/RtfCodec.h"

namespace {

struct State
{
    RtfDestination destination = RtfDestination::Text;
    int font = 0;
    int halfPoints = 24;
    int colour = 0;
    bool bold = false, italic = false, underline = false;
    int fallback = 1;   // characters after \uN that stand in for it
};

class Reader : public RtfReaderBase<State>
{
public:
    std::vector<RtfLine> Read(QStringView rtf)
    {
        Walk(rtf);
        return m_lines;
    }

private:
    bool OpenDestination(const RtfTokenizer::Token &token, bool first) override
    {
        // Inside a skipped group no destination is opened, so a table nested there is left unread.
        return first && Top().destination != RtfDestination::Skipped && OpenTableOrSkipped(token);
    }
    bool OwnWord(State &state, const RtfTokenizer::Token &token) override;
    int ByteFont() const override { return Top().font; }
    void Append(QChar c) override;

    // Starts with one empty line, because Append writes to m_lines.back() even before the first
    // \par.
    std::vector<RtfLine> m_lines{RtfLine{}};
    int m_defaultFont = 0;
};

// A \fs without a positive number means 24 half-points, that is 12 points. \plain returns to the
// \deff font, not to font 0.
bool Reader::OwnWord(State &state, const RtfTokenizer::Token &token)
{
    const QString &w = token.text;
    const int p = token.parameter;
    if (w == u"par" || w == u"line")
        m_lines.emplace_back();
    else if (w == u"deff")
        m_defaultFont = state.font = p;
    else if (w == u"fs")
        state.halfPoints = token.hasParameter && p > 0 ? p : 24;
    else if (w == u"plain") {
        state.font = m_defaultFont;
        state.halfPoints = 24;
        state.colour = 0;
        state.bold = state.italic = state.underline = false;
    } else
        return false;
    return true;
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
    // A character joins the last run while the format stays the same: plain "ab" and then bold "c"
    // give two runs.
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
    // Text ending in a line feed splits into an extra empty piece, which is dropped here; earlier
    // blank lines stay.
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
