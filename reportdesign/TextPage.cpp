#include "reportdesign/TextPage.h"

#include "platform/Cp437.h"
#include "platform/Exception.h"
#include "platform/RtfCodec.h"

#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <array>

namespace {

// The colour of every attribute, Normal first.
const std::array<QColor, 6> Colours{QColor(0, 0, 0),       QColor(255, 0, 0),     QColor(0, 128, 0),
                                    QColor(0, 128, 128),   QColor(128, 0, 128),   QColor(166, 202, 240)};

// The byte a control-byte placeholder stands for.
constexpr int ByteProperty = QTextFormat::UserProperty + 1;

// The end mark 0xFF lies above this limit and does not count as blank, so callers that care test
// for it themselves.
bool IsBlankOrControl(uchar b) { return b <= 0x20; }

// The attribute of a byte of a line (Normal past the attributes given).
char AttributeAt(const QByteArray &attributes, qsizetype i)
{
    return i < attributes.size() ? attributes[i] : char(TextPage::Normal);
}

} // namespace

QByteArray TextPage::BlankLine()
{
    return QByteArray(LineWidth - 1, ' ') + char(0xFF);
}

QColor TextPage::ColourOf(Attribute a)
{
    // The enum value is the index, so Colours and Attribute must keep the same order.
    return Colours[size_t(a)];
}

TextPage::Attribute TextPage::AttributeOf(const QColor &colour)
{
    if (!colour.isValid())
        return Normal;
    // The search starts past Normal, which is the fallback anyway; rgb() leaves transparency out
    // of the comparison.
    for (size_t i = 1; i < Colours.size(); ++i)
        if (Colours[i].rgb() == colour.rgb())
            return Attribute(i);
    return Normal;
}

QByteArray TextPage::Prefix(Attribute a)
{
    switch (a) {
    case Enhanced:
        return QByteArray("\x0E");
    case Bold:
        return QByteArray("\x1B\x47\x1B\x45");
    case Condensed:
        return QByteArray("\x0F");
    case EnhancedBold:
        return QByteArray("\x0E\x1B\x47\x1B\x45");
    case BoldCondensed:
        return QByteArray("\x1B\x47\x1B\x45\x0F");
    case Normal:
        break;
    }
    return {};
}

// One sequence cancels whatever Prefix can have switched on, so the caller need not know which
// attribute is ending.
QByteArray TextPage::ResetCodes()
{
    return QByteArray("\x1B\x46\x1B\x48\x14\x12");
}

QTextCharFormat TextPage::FormatOf(Attribute a)
{
    QTextCharFormat f;
    f.setForeground(ColourOf(a));
    return f;
}

QChar TextPage::GlyphOf(uchar byte)
{
    if (byte < 0x20 || byte == 0x7F)
        return QChar(ControlGlyph);
    return Cp437::ToUnicode(byte);
}

uchar TextPage::ByteOf(QChar c, const QTextCharFormat &format, Mapping mapping)
{
    // A character up to U+00FF is the byte itself; a higher one is looked up in the code page
    // instead.
    if (mapping == Mapping::Bytes)
        return c.unicode() <= 0xFF ? uchar(c.unicode()) : uchar(Cp437::FromUnicode(c));
    if (c.unicode() == ControlGlyph && format.hasProperty(ByteProperty))
        return uchar(format.intProperty(ByteProperty));
    // Code page 437 has the no-break space at 0xFF, so the end mark survives a trip through the
    // editor.
    if (c == QChar::Nbsp)
        return 0xFF;
    return uchar(Cp437::FromUnicode(c));
}

void TextPage::AddFirstPage()
{
    Lines.clear();
    AddBlankPage();
}

void TextPage::AddBlankPage()
{
    // Each blank line gets 256 attributes for its 255 blanks and end mark, so both arrays have the
    // same length.
    const Line blank{BlankLine(), QByteArray(LineWidth, Normal)};
    Lines.insert(Lines.end(), PageLines, blank);
}

TextPage TextPage::FromDocument(const QTextDocument &document, Mapping mapping)
{
    TextPage page;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        Line line;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat f = fragment.charFormat();
            const Attribute a = f.hasProperty(QTextFormat::ForegroundBrush) ? AttributeOf(f.foreground().color()) : Normal;
            for (QChar c : fragment.text()) {
                if (c == QChar::LineSeparator) {   // a soft break read from rich text starts a line of its own
                    page.Lines.push_back(line);
                    line = Line();
                    continue;
                }
                const uchar b = ByteOf(c, f, mapping);
                if (mapping == Mapping::Glyphs && b == '?' && c != u'?')
                    throw Exception(QStringLiteral("Line %1, column %2: the character %3 cannot be printed.")
                                        .arg(page.Lines.size() + 1)
                                        .arg(line.bytes.size() + 1)
                                        .arg(c));
                line.bytes += char(b);
                line.attributes += char(a);
            }
        }
        page.Lines.push_back(line);
    }
    return page;
}

void TextPage::ToDocument(QTextDocument &document, Mapping mapping) const
{
    document.clear();
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (size_t l = 0; l < Lines.size(); ++l) {
        const Line &line = Lines[l];
        // A cleared document already has one block, which takes the first line.
        if (l > 0)
            cursor.insertBlock();
        qsizetype i = 0;
        // Each pass inserts one stretch of equal attribute, or one control byte. In the Glyphs
        // mapping the bytes A, B, 0x0F, C of one attribute go in as "AB", the placeholder and "C".
        // Every pass takes at least one byte, so the loop ends.
        while (i < line.bytes.size()) {
            const char a = AttributeAt(line.attributes, i);
            // Normal text gets no foreground at all, which FromDocument reads back as Normal.
            QTextCharFormat f = a == Normal ? QTextCharFormat() : FormatOf(Attribute(a));
            QString run;
            qsizetype j = i;
            for (; j < line.bytes.size() && AttributeAt(line.attributes, j) == a; ++j) {
                const uchar b = uchar(line.bytes[j]);
                if (mapping == Mapping::Glyphs && GlyphOf(b) == QChar(ControlGlyph)) {
                    // A control byte goes in alone so that its format can carry it.
                    if (j == i) {
                        f.setProperty(ByteProperty, int(b));
                        run += QChar(ControlGlyph);
                        ++j;
                    }
                    break;
                }
                run += mapping == Mapping::Bytes ? QChar(b) : GlyphOf(b);
            }
            cursor.insertText(run, f);
            i = j;
        }
    }
    cursor.endEditBlock();
}

QString TextPage::ToRtf() const
{
    QTextDocument document;
    // With the Bytes mapping on both sides, control bytes travel as plain characters and need no
    // placeholder property, which exists for the editor's view.
    ToDocument(document, Mapping::Bytes);
    return RtfCodec::Write(document);
}

TextPage TextPage::FromRtf(QStringView rtf)
{
    QTextDocument document;
    RtfCodec::Read(rtf, document);
    return FromDocument(document, Mapping::Bytes);
}

// An untouched BlankLine trims down to its end mark and goes; a line holding A and the end mark
// keeps two bytes and stops the loop. A page of such blank lines ends up with no lines at all.
void TextPage::DropTrailingBlankLines()
{
    while (!Lines.empty()) {
        const QByteArray &b = Lines.back().bytes;
        qsizetype from = 0, to = b.size();
        while (from < to && IsBlankOrControl(uchar(b[from])))
            ++from;
        while (to > from && IsBlankOrControl(uchar(b[to - 1])))
            --to;
        if (to - from > 1 || (to - from == 1 && uchar(b[from]) != 0xFF))
            return;
        Lines.pop_back();
    }
}

qsizetype TextPage::Flat::FindRunEnd(qsizetype start, int attribute) const
{
    // Line breaks carry -1 and are stepped over, so one run can span several lines under a single
    // prefix and reset.
    for (qsizetype i = start; i < bytes.size(); ++i)
        if (attributes[size_t(i)] >= 0 && attributes[size_t(i)] != attribute)
            return i;
    return bytes.size();
}

qsizetype TextPage::Flat::InsertRunCodes(qsizetype start, qsizetype end, const QByteArray &prefix)
{
    // The reset follows the run's last character, not a line break after it.
    qsizetype after = end;
    while (after > start && attributes[size_t(after - 1)] < 0)
        --after;
    const QByteArray reset = ResetCodes();
    // The reset goes in first, because inserting the prefix shifts everything behind start. The
    // codes are entered as Normal to keep attributes parallel to bytes. For a bold "AB" at 0, the
    // reset goes in at 2 and the answer is 2 + 6 + 4 = 12.
    bytes.insert(after, reset);
    attributes.insert(attributes.begin() + after, size_t(reset.size()), Normal);
    bytes.insert(start, prefix);
    attributes.insert(attributes.begin() + start, size_t(prefix.size()), Normal);
    return after + reset.size() + prefix.size();
}

void TextPage::Flat::EncodeAttributeRun(qsizetype &position)
{
    const int a = attributes[size_t(position)];
    if (a <= Normal) {
        ++position;
        return;
    }
    // The scan resumes at the first character after the reset codes.
    position = InsertRunCodes(position, FindRunEnd(position, a), Prefix(Attribute(a)));
}

QByteArray TextPage::EncodeAllRuns() const
{
    TextPage page = *this;
    page.DropTrailingBlankLines();
    Flat flat;
    for (size_t l = 0; l < page.Lines.size(); ++l) {
        if (l > 0) {
            flat.bytes += '\n';
            flat.attributes.push_back(-1);
        }
        const Line &line = page.Lines[l];
        flat.bytes += line.bytes;
        for (qsizetype i = 0; i < line.bytes.size(); ++i)
            flat.attributes.push_back(AttributeAt(line.attributes, i));
    }
    qsizetype i = 0;
    while (i < flat.bytes.size()) {
        // Leading blanks and control bytes do not open a run: for a bold "  AB" the prefix lands
        // right before the A. Blanks after that point belong to the run.
        if (flat.attributes[size_t(i)] < 0 || IsBlankOrControl(uchar(flat.bytes[i])))
            ++i;
        else
            flat.EncodeAttributeRun(i);
    }
    // The two-byte line ends come last, since they would shift the positions that attributes is
    // indexed by.
    flat.bytes.replace('\n', QByteArray("\r\n"));
    return flat.bytes;
}

QByteArray TextPage::FinishTextModeFile(const QByteArray &text)
{
    if (text.isEmpty())
        return {};
    QList<QByteArray> lines = text.split('\n');
    // Text that ends in a line break splits into one empty piece too many, which would print as an
    // extra line.
    if (text.endsWith('\n'))
        lines.removeLast();
    QByteArray out;
    for (qsizetype l = 0; l < lines.size(); ++l) {
        QByteArray line = lines[l];
        if (line.endsWith('\r'))
            line.chop(1);
        // The codes do not end in a blank or end mark, so the trimming below stops at them even
        // when the first line is otherwise blank.
        if (l == 0)
            line.prepend(ResetCodes());
        // The trailing run of blanks, carriage returns and end marks: cut before its first blank.
        qsizetype start = line.size();
        while (start > 0 && (line[start - 1] == ' ' || line[start - 1] == '\r' || uchar(line[start - 1]) == 0xFF))
            --start;
        // With "AB", two blanks and an end mark the cut falls at 2 and leaves "AB"; with "AB" and
        // an end mark alone there is no blank to cut at and the line stays whole.
        const qsizetype blank = line.indexOf(' ', start);
        if (blank >= 0)
            line.truncate(blank);
        out += line + "\r\n";
    }
    return out;
}

// A page with nothing but blank lines gives an empty file, without even the reset codes.
QByteArray TextPage::PrinterFile() const
{
    return FinishTextModeFile(EncodeAllRuns());
}
