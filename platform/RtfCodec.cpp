/*
 * Converts between RTF text and a QTextDocument. For reading, the tokenizer cuts the text into
 * tokens and the walk inherited from RtfReaderBase passes them to DocumentReader, which gathers
 * equally formatted characters into runs and writes them to the document when a paragraph ends.
 * Character formats live on the group stack and are undone by a closing brace, while the
 * paragraph's properties are one member that lasts until \pard or a new value. Writing builds the
 * body first, because that fills the font and colour lists, and only then puts the header with the
 * two tables in front.
 */
#include "platform/RtfCodec.h"

#include <algorithm>
#include <limits>

namespace {

// ASCII only on purpose: QChar::isLetter would also take an accented letter after a control word
// as part of its name.
bool IsLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Takes both letter cases. -1 can't be mistaken for a digit's value, so Next uses it to tell a
// malformed "\'hh".
int HexValue(QChar c)
{
    if (IsDigit(c))
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

} // namespace

bool RtfTokenizer::IsRtf(QStringView text)
{
    return text.trimmed().startsWith(QLatin1String("{\\rtf"));
}

// Text gathers in the token over several turns of the loop, across escapes and dropped line ends.
// Whatever ends it returns it without moving m_at, so the next call starts at that same brace or
// backslash. Example: "ab\{c\b1 d" gives Text "ab{c", Word "b" with parameter 1, then Text "d".
RtfTokenizer::Token RtfTokenizer::Next()
{
    Token token;
    const qsizetype n = m_rtf.size();
    while (m_at < n) {
        const QChar c = m_rtf[m_at];
        if (c == u'{' || c == u'}') {
            if (!token.text.isEmpty())
                return token;   // the text before the brace first
            ++m_at;
            token.kind = c == u'{' ? Kind::GroupStart : Kind::GroupEnd;
            return token;
        }
        if (c == u'\r' || c == u'\n') {
            ++m_at;
            continue;
        }
        if (c == u'\\') {
            // A backslash at the very end gives a null character here, which matches none of the
            // tests below and ends as a Symbol with empty text.
            const QChar next = m_at + 1 < n ? m_rtf[m_at + 1] : QChar();
            if (next == u'\\' || next == u'{' || next == u'}') {
                token.kind = Kind::Text;
                token.text += next;
                m_at += 2;
                continue;
            }
            if (!token.text.isEmpty())
                return token;   // a control word ends the text before it
            if (IsLetter(next)) {
                qsizetype at = m_at + 1;
                while (at < n && IsLetter(m_rtf[at]))
                    ++at;
                token.kind = Kind::Word;
                token.text = m_rtf.mid(m_at + 1, at - m_at - 1).toString();
                bool negative = false;
                // A minus counts as a sign only when a digit follows; otherwise it stays in the
                // input and is read as text.
                if (at + 1 < n && m_rtf[at] == u'-' && IsDigit(m_rtf[at + 1])) {
                    negative = true;
                    ++at;
                }
                if (at < n && IsDigit(m_rtf[at])) {
                    qint64 value = 0;
                    while (at < n && IsDigit(m_rtf[at])) {
                        // Past the int range further digits are consumed but no longer added, so
                        // value stays below about 2^35 and can't overflow. "99999999999" stops
                        // growing at 9999999999, and the clamp below makes it 2147483647.
                        if (value <= std::numeric_limits<int>::max())
                            value = value * 10 + (m_rtf[at].unicode() - u'0');
                        ++at;
                    }
                    if (negative)
                        value = -value;
                    value = std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
                    token.hasParameter = true;
                    token.parameter = int(value);
                }
                if (at < n && m_rtf[at] == u' ')
                    ++at;
                m_at = at;
                return token;
            }
            if (next == u'\'') {
                // A digit missing at the end of the text counts as invalid too. A malformed "\'"
                // falls through to the Symbol case, and what follows it is read as ordinary input.
                const int high = m_at + 2 < n ? HexValue(m_rtf[m_at + 2]) : -1;
                const int low = m_at + 3 < n ? HexValue(m_rtf[m_at + 3]) : -1;
                if (high >= 0 && low >= 0) {
                    token.kind = Kind::Byte;
                    // "\'B7" gives 11 * 16 + 7 = 183.
                    token.parameter = high * 16 + low;
                    m_at += 4;
                    return token;
                }
            }
            token.kind = Kind::Symbol;
            if (m_at + 1 < n)
                token.text = QString(next);
            m_at = std::min(n, m_at + 2);
            return token;
        }
        token.kind = Kind::Text;
        token.text += c;
        ++m_at;
    }
    // At the end of the input this is the text gathered last; with none, the token still has its
    // default kind End, which further calls return again.
    return token;
}

// ---------------------------------------------------------------------------------------------------------------
// The codec between RTF and QTextDocument.

#include "platform/Cp437.h"

#include <QColor>
#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <array>
#include <cmath>
#include <vector>

namespace {

// Windows-1252 bytes 0x80-0x9F; the others are Latin-1 (the five unassigned ones too).
constexpr std::array<char16_t, 32> Cp1252High{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr int OemCharset = 255;
// RTF measures in twips, 1440 to the inch; at 96 pixels to the inch that makes 15.
constexpr double TwipsPerPixel = 15;

// The walk copies the whole state when an inner group opens and drops the copy when it closes. The
// base template uses these members by name; halfPoints and strike are handled by DocumentReader
// alone.
struct DocumentState
{
    RtfDestination destination = RtfDestination::Text;
    // -1 until a \f is met: CurrentFormat then sets no family, and ByteFont turns to the \deff
    // font.
    int font = -1;
    int halfPoints = 0;   // 0: the document's size
    int colour = 0;
    bool bold = false, italic = false, underline = false, strike = false;
    int fallback = 1;
};

// Good for one Read only: the stack, the tables and the paragraph count are not reset between
// calls.
class DocumentReader : public RtfReaderBase<DocumentState>
{
public:
    explicit DocumentReader(QTextDocument &document) : m_document(document) {}
    void Read(QStringView rtf);

private:
    using State = DocumentState;
    // The defaults are what \pard restores. It is kept outside the group stack, so a closing brace
    // does not bring back earlier values.
    struct Paragraph
    {
        Qt::Alignment alignment = Qt::AlignLeft;
        int firstIndent = 0, leftIndent = 0, rightIndent = 0;   // twips
        bool bullet = false;
    };
    struct Run
    {
        QString text;
        QTextCharFormat format;
    };

    bool OpenDestination(const RtfTokenizer::Token &token, bool first) override;
    bool OwnWord(State &state, const RtfTokenizer::Token &token) override;
    void Symbol(const RtfTokenizer::Token &token) override
    {
        if (token.text == u"~")
            Character(QChar(0x00A0));
    }
    void BulletWord() override { m_paragraph.bullet = true; }
    // An index without an entry in the font table yields character set 0, so such bytes are read
    // as Windows-1252.
    int ByteFont() const override { return Top().font >= 0 ? Top().font : m_defaultFont; }
    void Append(QChar c) override;
    void EndParagraph();
    QTextCharFormat CurrentFormat() const;

    QTextDocument &m_document;
    Paragraph m_paragraph;
    // Runs of the paragraph still being read; neighbouring runs differ in format.
    std::vector<Run> m_runs;
    int m_paragraphs = 0;
    // The list that the next bullet paragraph joins, null after a paragraph without a bullet. The
    // document owns it.
    QTextList *m_list = nullptr;
    int m_defaultFont = -1;
};

void DocumentReader::Read(QStringView rtf)
{
    m_document.clear();
    Walk(rtf);
    // The last paragraph usually has no \par, so it must be written here. "{\rtf1 a\par b}" gives
    // two blocks, and "{\rtf1 a\par}" also gives two, the second one empty.
    EndParagraph();
}

bool DocumentReader::OpenDestination(const RtfTokenizer::Token &token, bool first)
{
    // This test comes before the one for first, because in "{\*\pn" the "\*" was the first token
    // and has already marked the group as skipped.
    if (token.text == u"pn" && Top().destination == RtfDestination::Skipped) {
        Top().destination = RtfDestination::Bullet;   // "{\*\pn ...}": the paragraph's numbering
        return true;
    }
    // A destination word counts only as the first token of a text group. Returning false hands the
    // word to the base class, which treats it according to the group's destination, so groups
    // inside a skipped one stay skipped.
    if (!first || Top().destination != RtfDestination::Text)
        return false;
    // A bullet's own text ("{\\pntext ...}") is for readers without numbering; the list draws it here.
    if (token.text == u"pntext") {
        Top().destination = RtfDestination::Skipped;
        return true;
    }
    return OpenTableOrSkipped(token);
}

// Called for words of text groups, before the base class tries its own. False passes the word on
// to the shared formats such as \b and \cf.
bool DocumentReader::OwnWord(State &state, const RtfTokenizer::Token &token)
{
    const QString &w = token.text;
    const int p = token.parameter;
    // A bare word switches on, as does a non-zero parameter: "\strike" is on, "\strike0" is off.
    const bool on = !token.hasParameter || p != 0;
    // \par writes the paragraph but leaves m_paragraph as it is, so the next one keeps alignment,
    // indents and bullet until \pard.
    if (w == u"par")
        EndParagraph();
    else if (w == u"line")
        Append(QChar::LineSeparator);
    else if (w == u"pard")
        m_paragraph = Paragraph();
    else if (w == u"ql")
        m_paragraph.alignment = Qt::AlignLeft;
    else if (w == u"qc")
        m_paragraph.alignment = Qt::AlignHCenter;
    else if (w == u"qr")
        m_paragraph.alignment = Qt::AlignRight;
    else if (w == u"fi")
        m_paragraph.firstIndent = p;
    else if (w == u"li")
        m_paragraph.leftIndent = p;
    else if (w == u"ri")
        m_paragraph.rightIndent = p;
    else if (w == u"deff")
        m_defaultFont = p;
    else if (w == u"fs")
        state.halfPoints = token.hasParameter && p > 0 ? std::min(p, 3276) : 0;
    else if (w == u"strike")
        state.strike = on;
    else if (w == u"plain") {
        const int fallback = state.fallback;
        state = State();
        state.fallback = fallback;
    } else
        return false;
    return true;
}

void DocumentReader::Append(QChar c)
{
    if (c == u'\n' || c == u'\r')
        return;   // a paragraph ends only at \par
    // The format is compared with that of the last run and not tied to groups, so "{\b a}{\b b}"
    // becomes a single run "ab".
    const QTextCharFormat format = CurrentFormat();
    if (m_runs.empty() || m_runs.back().format != format)
        m_runs.push_back(Run{QString(), format});
    m_runs.back().text += c;
}

// Sets only what the state switches on. Properties left unset come from the document's defaults,
// and equal states give equal formats, which Append needs to join characters into runs.
QTextCharFormat DocumentReader::CurrentFormat() const
{
    const State &state = m_stack.back();
    QTextCharFormat format;
    // Text under no \f keeps the document's own font.
    if (state.font >= 0 && m_tables.HasFont(state.font))
        format.setFontFamilies({m_tables.FontAt(state.font).name});
    // \fs counts half points: "\fs21" gives 10.5 points.
    if (state.halfPoints > 0)
        format.setFontPointSize(state.halfPoints / 2.0);
    // An index outside the table and an "auto" entry both yield an invalid colour, and the text
    // then keeps the default one.
    if (const QColor colour = m_tables.ColourAt(state.colour); colour.isValid())
        format.setForeground(colour);
    if (state.bold)
        format.setFontWeight(QFont::Bold);
    if (state.italic)
        format.setFontItalic(true);
    if (state.underline)
        format.setFontUnderline(true);
    if (state.strike)
        format.setFontStrikeOut(true);
    return format;
}

// Writes the gathered runs as one block at the end of the document. It also runs for a paragraph
// without text, which leaves an empty block.
void DocumentReader::EndParagraph()
{
    QTextCursor cursor(&m_document);
    cursor.movePosition(QTextCursor::End);
    QTextBlockFormat block;
    block.setAlignment(m_paragraph.alignment);
    // "\fi-360" gives -24 pixels and "\li720" gives 48.
    block.setTextIndent(m_paragraph.firstIndent / TwipsPerPixel);
    block.setLeftMargin(m_paragraph.leftIndent / TwipsPerPixel);
    block.setRightMargin(m_paragraph.rightIndent / TwipsPerPixel);
    // A cleared document still holds one empty block. The first paragraph takes that block over;
    // inserting one would leave a blank line at the top.
    if (m_paragraphs++ == 0)
        cursor.setBlockFormat(block);
    else
        cursor.insertBlock(block, QTextCharFormat());
    for (const Run &run : m_runs)
        cursor.insertText(run.text, run.format);
    m_runs.clear();
    // A paragraph without a bullet ends the list, so bullets after it start a new one.
    if (!m_paragraph.bullet) {
        m_list = nullptr;
        return;
    }
    // createList makes the cursor's block the first item of the new list; the bullet paragraphs
    // that follow directly are added to it.
    if (m_list)
        m_list->add(cursor.block());
    else
        m_list = cursor.createList(QTextListFormat::ListDisc);
}

QString Escaped(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}')
            out += u'\\' + QString(c);
        else if (u == u'\t')
            out += QLatin1String("\\tab ");
        else if (u == QChar::LineSeparator)
            out += QLatin1String("\\line ");
        else if (u == u'\n' || u == u'\r' || u == QChar::ParagraphSeparator)
            out += QLatin1String("\\line ");
        else if (u < 0x80)
            out += c;
        else
            out += QStringLiteral("\\u%1?").arg(int(qint16(u)));
    }
    return out;
}

int Twips(qreal pixels)
{
    // Rounding, not truncating, lets a value read from twips come back the same: 24 pixels are 360
    // twips again.
    return int(std::lround(pixels * TwipsPerPixel));
}

} // namespace

void RtfTables::FontWord(const RtfTokenizer::Token &token)
{
    if (token.text == u"f") {
        // The previous entry has to be stored before the index changes, or its name would go to
        // the new font. As this also clears the character set, \fcharset takes effect only after
        // its \f.
        EndFontEntry();
        m_entryFont = token.parameter;
    } else if (token.text == u"fcharset") {
        m_entryCharset = token.parameter;
    }
}

void RtfTables::FontText(const QString &text)
{
    // A name may arrive in several pieces, so it is gathered until a ";" or another end of the
    // entry.
    for (const QChar c : text) {
        if (c == u';')
            EndFontEntry();
        else
            m_entryName += c;
    }
}

void RtfTables::EndFontEntry()
{
    const QString name = m_entryName.trimmed();
    // Entries are often ended twice, at ";" and at the closing brace; the second time the name is
    // empty and nothing is stored. When an index is defined twice, the first definition stays.
    if (!name.isEmpty() && !m_fonts.contains(m_entryFont))
        m_fonts.insert(m_entryFont, Font{name, m_entryCharset});
    m_entryName.clear();
    m_entryCharset = 0;
}

void RtfTables::ColourWord(const RtfTokenizer::Token &token)
{
    const QString &w = token.text;
    if (w == u"red" || w == u"green" || w == u"blue") {
        (w == u"red" ? m_red : w == u"green" ? m_green : m_blue) = std::clamp(token.parameter, 0, 255);
        // Tells an explicit black, "\red0\green0\blue0;", from an empty entry ";", which means
        // "auto".
        m_colourGiven = true;
    }
}

// Each ";" completes one entry, and its position is the index \cf uses. ";\red255\green0\blue0;"
// makes entry 0 invalid and entry 1 red.
void RtfTables::ColourText(const QString &text)
{
    for (const QChar c : text) {
        if (c != u';')
            continue;
        m_colours.push_back(m_colourGiven ? QColor(m_red, m_green, m_blue) : QColor());
        m_red = m_green = m_blue = 0;
        m_colourGiven = false;
    }
}

QColor RtfTables::ColourAt(int index) const
{
    return index >= 0 && std::size_t(index) < m_colours.size() ? m_colours[index] : QColor();
}

namespace RtfCodec {

QChar ByteToUnicode(uchar byte, int charset)
{
    if (charset == OemCharset)
        return Cp437::ToUnicode(byte);
    // Only 0x80 to 0x9F need the table: 0x93 - 0x80 = 19 finds U+201C, while 0xB7 is U+00B7
    // directly.
    return byte >= 0x80 && byte < 0xA0 ? QChar(Cp1252High[byte - 0x80]) : QChar(byte);
}

// The match is exact and case-sensitive. A group starting with "{\*" is skipped without being
// listed, and of a field only the instruction is here, so the text of its result is kept.
bool IsSkippedDestination(const QString &word)
{
    static const QStringList words{
        QStringLiteral("stylesheet"), QStringLiteral("info"),      QStringLiteral("pict"),
        QStringLiteral("header"),     QStringLiteral("headerl"),   QStringLiteral("headerr"),
        QStringLiteral("headerf"),    QStringLiteral("footer"),    QStringLiteral("footerl"),
        QStringLiteral("footerr"),    QStringLiteral("footerf"),   QStringLiteral("footnote"),
        QStringLiteral("object"),     QStringLiteral("fldinst"),   QStringLiteral("listtable"),
        QStringLiteral("listoverridetable"), QStringLiteral("revtbl"), QStringLiteral("rsidtbl"),
        QStringLiteral("filetbl"),    QStringLiteral("generator"), QStringLiteral("themedata"),
        QStringLiteral("colorschememapping"), QStringLiteral("latentstyles"), QStringLiteral("datastore"),
        QStringLiteral("xmlnsdecl"),  QStringLiteral("nonshppict"), QStringLiteral("shp"),
    };
    return words.contains(word);
}

void Read(QStringView rtf, QTextDocument &document)
{
    if (!RtfTokenizer::IsRtf(rtf)) {
        document.setPlainText(rtf.toString());
        return;
    }
    // IsRtf allows leading blanks, but the walk would add blanks before the first brace to the
    // document as text; hence the trimming.
    DocumentReader(document).Read(rtf.trimmed());
}

QString Write(const QTextDocument &document)
{
    // Index 0 is the document's own font, which \deff0 in the header refers to.
    QStringList fonts{document.defaultFont().family()};
    QList<QColor> colours;
    // The font table's index of the run's own font; -1 for a run in the document's font.
    const auto fontOf = [&](const QTextCharFormat &format) {
        const QStringList families = format.fontFamilies().toStringList();
        if (families.isEmpty())
            return -1;
        const QString &family = families.first();
        qsizetype at = fonts.indexOf(family);
        if (at < 0) {
            // Indexes already written into the body are positions in this list, so it may only
            // grow at the end.
            fonts << family;
            at = fonts.size() - 1;
        }
        return int(at);
    };
    const auto colourOf = [&](const QTextCharFormat &format) {
        if (!format.hasProperty(QTextFormat::ForegroundBrush) || format.foreground().style() == Qt::NoBrush)
            return 0;
        const QColor c = format.foreground().color();
        qsizetype at = colours.indexOf(c);
        if (at < 0) {
            colours << c;
            at = colours.size() - 1;
        }
        // Counts from 1, since entry 0 of the written table is the empty "auto" one: the first
        // colour is \cf1, and 0 means no \cf is written.
        return int(at) + 1;
    };

    QString body;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat bf = block.blockFormat();
        // \pard clears what the reader carries over from the previous paragraph, so only values
        // other than the defaults have to follow.
        body += QLatin1String("\\pard");
        const Qt::Alignment h = bf.alignment() & Qt::AlignHorizontal_Mask;
        if (h & Qt::AlignHCenter)
            body += QLatin1String("\\qc");
        else if (h & Qt::AlignRight)
            body += QLatin1String("\\qr");
        if (const int fi = Twips(bf.textIndent()))
            body += QStringLiteral("\\fi%1").arg(fi);
        if (const int li = Twips(bf.leftMargin()))
            body += QStringLiteral("\\li%1").arg(li);
        if (const int ri = Twips(bf.rightMargin()))
            body += QStringLiteral("\\ri%1").arg(ri);
        // DocumentReader skips the \pntext group and recognises the bullet by \pnlvlblt in the
        // second one.
        if (block.textList())
            body += QLatin1String("{\\pntext\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf0\\pnindent0{\\pntxtb\\'B7}}");
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat cf = fragment.charFormat();
            // Each fragment gets a group of its own, so its formats end at the brace and none has
            // to be switched off.
            QString group = QStringLiteral("{");
            if (const int font = fontOf(cf); font >= 0)
                group += QStringLiteral("\\f%1").arg(font);
            if (cf.fontPointSize() > 0)
                group += QStringLiteral("\\fs%1").arg(int(std::lround(cf.fontPointSize() * 2)));
            if (const int colour = colourOf(cf))
                group += QStringLiteral("\\cf%1").arg(colour);
            if (cf.fontWeight() >= QFont::Bold)
                group += QLatin1String("\\b");
            if (cf.fontItalic())
                group += QLatin1String("\\i");
            if (cf.fontUnderline())
                group += QLatin1String("\\ul");
            if (cf.fontStrikeOut())
                group += QLatin1String("\\strike");
            // Without the blank, the text "12" after "\fs24" would be read as "\fs2412". With no
            // control word the blank would itself become text, so it is then left out.
            if (group.size() > 1)
                group += u' ';   // ends the last control word
            body += group + Escaped(fragment.text()) + u'}';
        }
        // The reader ends the last paragraph by itself; a \par there would add an empty block with
        // each round trip.
        if (block.next().isValid())
            body += QLatin1String("\\par\r\n");
    }

    QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl");
    // The name is filled in last, so a "%1" inside it is not taken for a placeholder.
    for (qsizetype i = 0; i < fonts.size(); ++i)
        out += QStringLiteral("{\\f%1\\fnil\\fcharset0 %2;}").arg(i).arg(Escaped(fonts.at(i)));
    out += QLatin1String("}\r\n{\\colortbl ;");
    for (const QColor &c : colours)
        out += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(c.red()).arg(c.green()).arg(c.blue());
    out += QLatin1String("}\r\n\\viewkind4\\uc1");
    out += body + QLatin1String("}\r\n");
    return out;
}

} // namespace RtfCodec
