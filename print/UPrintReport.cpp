/*
 * Lays out tagged markup into pages and draws it on a paged device or a preview image. The work
 * runs in two passes over the same ProcessLine and ProcessTag code. BeginReport and AddLine
 * paginate: lines are measured and go to the spool with page-number marks and page breaks added
 * where pages fill up. Print, PrintPages and ShowPage then read the spool back and render it,
 * trusting the breaks stored there. Header, footer and table header texts are collected from the
 * lines and replayed by WalkSection on each page. Both passes share the position, font and column
 * state, so it is reset before rendering starts.
 */
#include "print/UPrintReport.h"

#include "foundation/CurrentValues.h"
#include "foundation/uKorvexIni.h"
#include "platform/Clock.h"
#include "platform/Cp437.h"
#include "print/PrintFiles.h"
#include "query/MarkupText.h"

#include <QDir>
#include <QHash>
#include <QLocale>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace {

enum Tag {
    NoTag,
    ColourStart, PageNoTag, FontStart, ColourEnd, FontEnd, HLineStart, HLineEnd, VLineStart, VLineEnd, BoxStart, BoxEnd,
    PhStart, PhEnd, PfStart, PfEnd, RfStart, RfEnd, NewLineTag, BoldStart, BoldEnd, ItalicStart, ItalicEnd,
    UnderlineStart, UnderlineEnd, NewPage, SkipLine, Align, ThStart, ThEnd, TColEnd, TCol, TrStart, TrEnd, TableStart,
    TableEnd, LeftMargin, RightMargin, TopMargin, BottomMargin, ReportEnd, EndOfFile, Td,
};

// The keys are capitals and the lookup is case-sensitive, so it needs the name in capitals. An
// unknown name gives NoTag, which ProcessTag ignores, so an unknown tag draws nothing.
Tag KindOf(const MarkupTag &tag)
{
    static const QHash<QString, Tag> kinds{
        {"COLOURSTART", ColourStart}, {"PAGENO", PageNoTag}, {"FONTSTART", FontStart}, {"COLOUREND", ColourEnd},
        {"FONTEND", FontEnd}, {"HLINESTART", HLineStart}, {"HLINEEND", HLineEnd}, {"VLINESTART", VLineStart},
        {"VLINEEND", VLineEnd}, {"BOXSTART", BoxStart}, {"BOXEND", BoxEnd}, {"PHSTART", PhStart}, {"PHEND", PhEnd},
        {"PFSTART", PfStart}, {"PFEND", PfEnd}, {"RFSTART", RfStart}, {"RFEND", RfEnd}, {"NEWLINE", NewLineTag},
        {"BOLDSTART", BoldStart}, {"BOLDEND", BoldEnd}, {"ITALICSTART", ItalicStart}, {"ITALICEND", ItalicEnd},
        {"UNDERLINESTART", UnderlineStart}, {"UNDERLINEEND", UnderlineEnd}, {"NEWPAGE", NewPage},
        {"SKIPLINE", SkipLine}, {"ALIGN", Align}, {"THSTART", ThStart}, {"THEND", ThEnd}, {"TCOLEND", TColEnd},
        {"TCOL", TCol}, {"TRSTART", TrStart}, {"TREND", TrEnd}, {"TABLESTART", TableStart}, {"TABLEEND", TableEnd},
        {"LEFTMARGIN", LeftMargin}, {"RIGHTMARGIN", RightMargin}, {"TOPMARGIN", TopMargin},
        {"BOTTOMMARGIN", BottomMargin}, {"REPORTEND", ReportEnd}, {"ENDOFFILE", EndOfFile}, {"TD", Td},
    };
    if (tag.Name().isEmpty())
        return NoTag;
    return kinds.value(tag.Name(), NoTag);
}

// Rounded to the nearest whole number, halves to the even neighbour.
int RoundEven(double v)
{
    return int(std::nearbyint(v));
}

// Halves round up here, not to the even neighbour as in RoundEven: 2.5 becomes 3 here and 2 there.
int Px(qreal v)
{
    return qRound(v);
}

const QString NewPageLine = QStringLiteral("{/NEWPAGE}");
// The page-break tag and the engine's page-number mark are tags: a user's text spelling their words (which reaches
// the markup without braces) is neither.
const QString NewPageTag = QStringLiteral("{/NEWPAGE");
// The "=" sets this mark apart from the plain PAGENO tag. The mark only sets PageNo through
// SetPageNoFromMark, while the plain tag draws the number.
const QString PageNoMark = QStringLiteral("{/PAGENO=");

} // namespace

TPrintReport::PreviewPresenter &TPrintReport::Presenter()
{
    // One presenter serves all reports of the program. While none is set, Preview still renders
    // page one into m_image but calls nobody to show it.
    static PreviewPresenter presenter;
    return presenter;
}

void TPrintReport::SetPreviewPresenter(PreviewPresenter presenter)
{
    Presenter() = std::move(presenter);
}

TPrintReport::TPrintReport(QPagedPaintDevice *device)
    : m_device(device), m_printMeasurer(std::make_unique<TextMeasurer>(300))
{
    m_measurer = m_printMeasurer.get();
    PrintOnlyPageNumber = ReadPrintOnlyPageNo(KorvexIniFolder());
}

TPrintReport::~TPrintReport()
{
    // The painters must end before the device and the image they draw on go away. A destructor
    // must not throw, so failures are swallowed.
    try {
        EndJob();
        if (m_imagePainter.isActive())
            m_imagePainter.end();
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Fonts and drawing

const TextMeasurer::Font &TPrintReport::Measured(const PrintFont &font)
{
    return m_measurer->Get(font.name, font.size, font.style);
}

QString TPrintReport::Shown(const PrintFont &font, const QString &text) const
{
    // The user's "{", "}", ";" travel through the markup as stand-ins (MarkupText); the page shows the characters.
    QString drawn = MarkupText::Drawn(text);
    if (font.name.compare(QLatin1String("Terminal"), Qt::CaseInsensitive) == 0)
        drawn = Cp437::DecodeHighBytes(drawn);
    // A character that no font can draw would leave a gap: it prints as the replacement character. Latin-1 is in
    // every font the engine uses, so most texts are not looked at.
    if (std::all_of(drawn.cbegin(), drawn.cend(), [](QChar c) { return c.unicode() < 0x100; }))
        return drawn;
    const QFontMetricsF &metrics = m_measurer->Get(font.name, font.size, font.style).metrics;
    QString out;
    out.reserve(drawn.size());
    for (qsizetype i = 0; i < drawn.size(); ++i) {
        // A character outside the 16-bit range takes two QChars. They are looked up as one code
        // point and copied or replaced together, and the final i += pair steps over the second
        // half.
        const bool pair = drawn[i].isHighSurrogate() && i + 1 < drawn.size() && drawn[i + 1].isLowSurrogate();
        const char32_t ucs4 = pair ? QChar::surrogateToUcs4(drawn[i], drawn[i + 1]) : drawn[i].unicode();
        if (ucs4 < 0x100 || metrics.inFontUcs4(ucs4))
            out += pair ? drawn.mid(i, 2) : QString(drawn[i]);
        else
            out += QChar(QChar::ReplacementCharacter);
        i += pair;
    }
    return out;
}

int TPrintReport::TextWidth(const QString &text)
{
    // Measured on the text as Shown returns it, so a replacement character or a decoded Terminal
    // character counts with the width it is drawn with.
    return Px(Measured().Width(Shown(m_font, text)));
}

int TPrintReport::FontHeight()
{
    const TextMeasurer::Font &f = Measured();
    return m_previewMode ? Px(f.PreviewHeight()) : Px(f.hHeight);
}

int TPrintReport::S(int n) const
{
    if (!m_previewMode || m_printerWidth <= 0)
        return n;
    // Fixed gaps are given in printer units and shrink with the preview. With a printer width of
    // 2400 and a preview width of 800, S(6) is 2 and S(4) is 1. When printing, n comes back
    // unchanged.
    return RoundEven(double(n) * m_previewWidth / m_printerWidth);
}

int TPrintReport::Inch(double inches, bool horizontal) const
{
    // The fraction is cut off, not rounded. The resolution is that of the layout or of the
    // preview, whichever was set up last.
    return int(inches * (horizontal ? m_resX : m_resY));
}

QFont TPrintReport::DeviceFont(const TextMeasurer::Font &font)
{
    // The cache is keyed by the address of the measured font and holds sizes for one paint device.
    // It must therefore be cleared whenever the measurer or the painter changes, as InitPage,
    // StartJob and ShowPage do.
    for (const auto &[measured, deviceFont] : m_deviceFonts)
        if (measured == &font)
            return deviceFont;
    QFont f = font.font;
    const int deviceDpi = m_painter->device()->logicalDpiY();
    // Undoes the painter's scale for the font size. A 10 point font measured at 300 dots on a 72
    // dot device is set to 41.67 points, and the scale of 72/300 from StartJob brings it back to
    // 10 on paper.
    f.setPointSizeF(font.font.pointSizeF() * m_measurer->Resolution() / (deviceDpi > 0 ? deviceDpi : 72));
    m_deviceFonts.emplace_back(&font, f);
    return f;
}

void TPrintReport::PaintText(int x0, int y0, const QString &text)
{
    const TextMeasurer::Font &f = Measured();
    // White is taken as no background, so white text cells do not cover lines already drawn
    // beneath them.
    if (m_brush != QColor(Qt::white))
        m_painter->fillRect(QRectF(x0, y0, f.Width(text), f.cellHeight), m_brush);
    m_painter->setFont(DeviceFont(f));
    m_painter->setPen(m_font.colour);
    // drawText places the baseline, while y0 is the top of the text, so the ascent is added.
    m_painter->drawText(QPointF(x0, y0 + f.ascent), text);
    if (m_logging)
        m_log.push_back({Drawn::Text, m_sheet, text, x0, y0, x0, y0, m_font.name, m_font.size, m_font.style});
}

void TPrintReport::PaintLine(int x1, int y1, int x2, int y2, int width)
{
    // Set before the Drawing() test, so the width that table lines take from m_penWidth follows
    // the last line or box even when nothing is painted.
    m_penWidth = width;
    if (!Drawing())
        return;
    m_painter->setPen(QPen(Qt::black, width));
    m_painter->drawLine(x1, y1, x2, y2);
    if (m_logging)
        m_log.push_back({Drawn::Line, m_sheet, QString(), x1, y1, x2, y2, QString(), 0, width});
}

void TPrintReport::PaintBox(int x1, int y1, int x2, int y2, int width)
{
    m_penWidth = width;
    if (!Drawing())
        return;
    m_painter->setPen(QPen(Qt::black, width));
    m_painter->setBrush(Qt::NoBrush);
    m_painter->drawRect(QRect(QPoint(x1, y1), QPoint(x2, y2)).normalized());
    if (m_logging)
        m_log.push_back({Drawn::Box, m_sheet, QString(), x1, y1, x2, y2, QString(), 0, width});
}

void TPrintReport::DrawWord(QString &word)
{
    if (word.isEmpty())
        return;
    m_lineHeight = FontHeight();
    m_tallest = std::max(m_tallest, m_lineHeight);
    const QString shown = Shown(m_font, word);
    const int w = Px(Measured().Width(shown));
    // A word carries its trailing blank, and that blank counts towards the width. At m_x 2300 with
    // m_right 2400, a word 150 wide moves to the next line. m_lineHeight was set just above, so
    // NewLine steps by this word's height.
    if (m_x + w > m_right)
        NewLine();
    if (Drawing())
        PaintText(m_x, m_y, shown);
    m_x += w;
    word.clear();
}

// Draws at a given place without wrapping; a negative x0 means the left margin. The height feeds
// m_rowHeight, so the tallest cell decides how far TREND moves down.
void TPrintReport::DrawTextAt(int x0, int y0, const QString &text)
{
    if (x0 < 0)
        x0 = m_left;
    const TextMeasurer::Font &f = Measured();
    const QString shown = Shown(m_font, text);
    const int w = Px(f.Width(shown));
    m_rowHeight = std::max(m_rowHeight, Px(f.cellHeight));
    m_lineHeight = FontHeight();
    m_tallest = std::max(m_tallest, m_lineHeight);
    if (Drawing())
        PaintText(x0, y0, shown);
    m_x += w;
}

void TPrintReport::NewLine()
{
    m_x = m_left;
    m_y += m_lineHeight;
    // Pages fill up only while paginating; when rendering, the breaks come from the spool. Inside
    // a section no page may end, or a header would start the next page while it is being drawn.
    // With m_bottom 3000 and a line height of 50, the page ends once m_y passes 2950.
    if (m_pass == Pass::Paginating && !m_inSection && m_y > m_bottom - m_lineHeight)
        EndPage();
}

// ---------------------------------------------------------------------------------------------------------------
// Lines and tags

void TPrintReport::Tokenize(QStringView line, std::vector<Segment> &segments) const
{
    // The segments cover the whole line in order, without gaps. "a{/BoldStart}b" gives text at 0
    // of length 1, a tag at 1 of length 12 and text at 13 of length 1. A "{" that is not closed
    // makes the rest of the line a tag.
    segments.clear();
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n) {
        const qsizetype open = line.indexOf(u'{', i);
        if (open < 0) {
            segments.push_back({i, n - i, false});
            break;
        }
        if (open > i)
            segments.push_back({i, open - i, false});
        const qsizetype close = line.indexOf(u'}', open);
        const qsizetype end = close < 0 ? n : close + 1;
        segments.push_back({open, end - open, true});
        i = end;
    }
}

// Finds the height before anything is drawn, so that a NewLine tag ahead of the first word already
// moves by the right amount. Font tags are tried out on m_font and undone at the end. A blank line
// gets 0, and a line of tags alone gets the current font's height.
void TPrintReport::MeasureLineHeight(QStringView line, const std::vector<Segment> &segments)
{
    qsizetype first = 0, last = line.size();
    while (first < last && line[first].isSpace())
        ++first;
    while (last > first && line[last - 1].isSpace())
        --last;
    if (first == last) {
        m_lineHeight = 0;
        return;
    }
    const PrintFont saved = m_font;
    bool text = false;
    int tallest = 0;
    for (const Segment &s : segments) {
        const qsizetype from = std::max(s.start, first), to = std::min(s.start + s.length, last);
        if (from >= to)
            continue;
        const QStringView part = line.mid(s.start, s.length);
        if (s.tag) {
            if (part.startsWith(u"{/FONTSTART", Qt::CaseInsensitive)) {
                const MarkupTag tag(part);
                if (KindOf(tag) == FontStart) {
                    if (auto name = tag.Find(u"FONTNAME"))
                        m_font.name = *name;
                    if (auto size = tag.Int(u"FONTSIZE"))
                        m_font.size = *size;
                }
            }
            continue;
        }
        text = true;
        tallest = std::max(tallest, FontHeight());
    }
    m_font = saved;
    m_lineHeight = text ? tallest : FontHeight();
}

void TPrintReport::ProcessLine(QStringView line)
{
    if (line.isEmpty())
        return;
    std::vector<Segment> segments;
    segments.reserve(16);
    Tokenize(line, segments);
    MeasureLineHeight(line, segments);
    // The header is drawn by the first line that follows a page start. The collected text includes
    // its closing tag, so finding PHEND means the header is complete; on the first page this waits
    // until the header lines have been read.
    if (m_pageHeaderPending && m_pageHeader.contains(QLatin1String("PHEND"), Qt::CaseInsensitive))
        StartPage();
    // A line with the mark is used up here: it sets the number and nothing in it is drawn.
    if (line.contains(PageNoMark, Qt::CaseInsensitive)) {
        SetPageNoFromMark(line);
        return;
    }
    QString word;
    const qsizetype lastIndex = line.size() - 1;
    bool collectedText = false;
    for (const Segment &s : segments) {
        const QStringView part = line.mid(s.start, s.length);
        // While a section is collected, its text and tags are appended unprocessed for WalkSection
        // to replay later. Only the tag that closes this section takes effect, and it is appended
        // first, which lets the PHEND, THEND and RFEND tests recognise a complete section.
        if (m_collecting != Section::None) {
            SectionText(m_collecting) += part;
            collectedText = !s.tag;
            if (s.tag) {
                const MarkupTag tag(part);
                const Tag kind = KindOf(tag);
                const Tag closing = m_collecting == Section::PageHeader   ? PhEnd
                                    : m_collecting == Section::PageFooter ? PfEnd
                                    : m_collecting == Section::ReportFooter ? RfEnd
                                                                            : ThEnd;
                if (kind == closing)
                    ProcessTag(tag);
            }
            continue;
        }
        collectedText = false;
        if (s.tag) {
            DrawWord(word);
            ProcessTag(MarkupTag(part));
            continue;
        }
        for (qsizetype i = 0; i < part.size(); ++i) {
            const QChar c = part[i];
            if (c == u' ') {
                // The blank stays with its word, so spacing between words is drawn and measured as
                // part of the text. A tab counts as two blanks.
                word += c;
                DrawWord(word);
            } else if (c == u'\t') {
                word += QLatin1String("  ");
                DrawWord(word);
            } else {
                word += c;
            }
            // Only a line that ends in text moves down by itself. After a closing tag the position
            // stays, so a following line continues on the same row.
            if (s.start + i == lastIndex) {
                DrawWord(word);
                NewLine();
            }
        }
    }
    // Replay knows no line ends, so a section line that ended in text gets a NewLine tag to break
    // at the same place.
    if (collectedText && m_collecting != Section::None
        && (m_collecting != Section::TableHeader || m_columns.empty())) {
        SectionText(m_collecting) += QLatin1String("{/NewLine}");
    }
}

void TPrintReport::SetPageNoFromMark(QStringView line)
{
    const qsizetype eq = line.indexOf(u'=');
    qsizetype end = line.indexOf(u'}', eq);
    if (end < 0)
        end = line.size();
    bool ok = false;
    const int value = line.mid(eq + 1, end - eq - 1).trimmed().toInt(&ok);
    if (!ok)
        return;
    // The mark holds the count before the sheet where BeginPageNumber adds one. After
    // BeginReport(true) the first page's mark reads 1; a printed range takes 1 off and
    // BeginPageNumber counts back to 1. A mark without a number leaves PageNo as it is.
    PageNo = (m_pass == Pass::Rendering && m_printingRange) ? value - 1 : value;
    // The mark gives the count before the sheet; a sheet already numbered (by a page number in its header) keeps it.
    if (m_pass == Pass::Rendering && m_sheetNumbered)
        ++PageNo;
}

QString &TPrintReport::SectionText(Section which)
{
    switch (which) {
    case Section::PageHeader:
        return m_pageHeader;
    case Section::PageFooter:
        return m_pageFooter;
    case Section::ReportFooter:
        return m_reportFooter;
    default:
        return m_tableHeader;
    }
}

// Replays collected text up to endTag. m_inSection keeps NewLine and SKIPLINE from ending the page
// meanwhile, and it is restored rather than cleared so that one walk may run inside another. Words
// are drawn at blanks, but line breaks come only from tags and from wrapping.
void TPrintReport::WalkSection(const QString &text, int endTag)
{
    const bool wasInSection = m_inSection;
    m_inSection = true;
    std::vector<Segment> segments;
    Tokenize(text, segments);
    QString word;
    for (const Segment &s : segments) {
        const QStringView part = QStringView(text).mid(s.start, s.length);
        if (s.tag) {
            DrawWord(word);
            const MarkupTag tag(part);
            if (KindOf(tag) == endTag) {
                if (endTag == ThEnd)
                    ProcessTag(tag);
                break;
            }
            ProcessTag(tag);
            continue;
        }
        for (QChar c : part) {
            word += c;
            if (c == u' ')
                DrawWord(word);
        }
    }
    DrawWord(word);
    m_inSection = wasInSection;
}

void TPrintReport::ProcessTag(const MarkupTag &tag)
{
    using K = MarkupTag::Key;
    using V = MarkupTag::Value;
    const bool rendering = m_pass == Pass::Rendering;
    switch (KindOf(tag)) {
    case NoTag:
        return;
    case ColourStart: {
        // One earlier colour is remembered: COLOUREND goes back to the one in force before the
        // latest COLOURSTART. The new colour is parsed before the brush fields change. COLOUREND
        // without an earlier COLOURSTART throws EConvertError.
        const QString text = tag.Leading(7);
        const QColor colour = MarkupTag::ColourOf(text, u"COLOUR", tag.Name());
        m_savedBrushText = m_brushText;
        m_brushText = text;
        m_brush = colour;
        return;
    }
    case ColourEnd: {
        if (m_savedBrushText.isEmpty())
            throw EConvertError(QStringLiteral("Invalid value \"\" for COLOUR in %1").arg(tag.Name()));
        m_brush = MarkupTag::ColourOf(m_savedBrushText, u"COLOUR", tag.Name());
        m_brushText = m_savedBrushText;
        return;
    }
    case PageNoTag:
        if (rendering)
            PrintPageNoTag();
        return;
    case FontStart:
        if (auto name = tag.Find(u"FONTNAME"))
            m_font.name = *name;
        if (auto size = tag.Int(u"FONTSIZE"))
            m_font.size = *size;
        if (auto colour = tag.Colour(u"FONTCOLOR"))
            m_font.colour = *colour;
        return;
    // The end tag restores nothing. A font set by FONTSTART stays in force until another tag or a
    // section's end changes it.
    case FontEnd:
        return;
    case HLineStart:
        m_hLines.push_back({m_x, m_y, tag.Int(u"THICKNESS").value_or(1)});
        return;
    case HLineEnd:
        // Lines pair up first in, first out: the earliest open start is closed first. An end tag
        // without an open start is ignored.
        if (!m_hLines.empty()) {
            const StartPoint s = m_hLines.front();
            m_hLines.erase(m_hLines.begin());
            PaintLine(s.x, s.y, m_x, m_y, s.width);
        }
        return;
    case VLineStart:
        m_vLines.push_back({m_x, m_y, tag.Int(u"THICKNESS").value_or(1)});
        return;
    case VLineEnd:
        if (!m_vLines.empty()) {
            const StartPoint s = m_vLines.front();
            m_vLines.erase(m_vLines.begin());
            // Drawn straight down at the start's x, and past m_y by the tallest font height met so
            // far, so the line reaches below the current text row.
            PaintLine(s.x, s.y, s.x, m_y + m_tallest, s.width);
        }
        return;
    case BoxStart:
        m_boxes.push_back({m_x, m_y, tag.Int(u"THICKNESS").value_or(1)});
        return;
    case BoxEnd:
        // Boxes pair the other way round: the latest start that lies left of the current position
        // is closed, so an inner box closes before the one around it. A start at or right of m_x
        // stays open.
        for (auto it = m_boxes.rbegin(); it != m_boxes.rend(); ++it)
            if (it->x < m_x) {
                const StartPoint s = *it;
                // A reverse iterator's base() points one element further on, so std::next is
                // needed to erase the very element it refers to.
                m_boxes.erase(std::next(it).base());
                PaintBox(s.x, s.y, m_x, m_y, s.width);
                break;
            }
        return;
    case PhStart:
        if (m_collecting == Section::None)
            m_collecting = Section::PageHeader;
        return;
    case PhEnd:
        if (m_collecting == Section::PageHeader)
            m_collecting = Section::None;
        return;
    case PfStart:
        HasPageFooter = true;
        if (m_collecting == Section::None)
            m_collecting = Section::PageFooter;
        return;
    case PfEnd:
        if (m_collecting == Section::PageFooter)
            m_collecting = Section::None;
        return;
    case RfStart:
        if (m_collecting == Section::None)
            m_collecting = Section::ReportFooter;
        return;
    case RfEnd:
        if (m_collecting == Section::ReportFooter) {
            m_collecting = Section::None;
            // Measured as soon as the footer is complete, because EndOfReport needs the height to
            // decide whether the footer still fits on the last page.
            MeasureReportFooter();
        }
        return;
    case NewLineTag:
        NewLine();
        return;
    case BoldStart:
        m_font.style |= TextMeasurer::Bold;
        return;
    case BoldEnd:
        m_font.style &= ~TextMeasurer::Bold;
        return;
    case ItalicStart:
        m_font.style |= TextMeasurer::Italic;
        return;
    case ItalicEnd:
        m_font.style &= ~TextMeasurer::Italic;
        return;
    case UnderlineStart:
        m_font.style |= TextMeasurer::Underline;
        return;
    case UnderlineEnd:
        m_font.style &= ~TextMeasurer::Underline;
        return;
    case NewPage:
        EndPage();
        return;
    case SkipLine:
        m_x = m_left;
        m_y += 2 * FontHeight();
        if (!rendering && !m_inSection && m_y > m_bottom)
            EndPage();
        return;
    case Align: {
        const QString how = tag.Text(u"");
        const QString value = tag.Text(u"VALUE", K::AnyCase, V::Written);
        const int w = TextWidth(value);
        const int before = m_x;
        if (how == QLatin1String("LEFT"))
            DrawTextAt(m_left, m_y, value);
        else if (how == QLatin1String("RIGHT"))
            DrawTextAt(m_pageWidth + m_left - w - 60, m_y, value);
        else if (how == QLatin1String("CENTER"))
            DrawTextAt(m_left + m_pageWidth / 2 - w / 2, m_y, value);
        else
            return;
        m_x = before + w;
        return;
    }
    case ThStart:
        if (m_collecting == Section::None)
            m_collecting = Section::TableHeader;
        m_columns.clear();
        m_rowHeight = 0;
        if (auto width = tag.Int(u"TABLEWIDTH"))
            TableLeft(S(*width));
        return;
    case ThEnd:
        if (m_collecting == Section::TableHeader)
            m_collecting = Section::None;
        return;
    case TColEnd: {
        m_y += m_rowHeight + S(6);
        m_font.style &= ~TextMeasurer::Bold;
        if (!m_columns.empty()) {
            // The frame spans from the first column's left edge to the largest left edge, so the
            // last column serves as the right border. Columns at 100, 300 and 600 give a frame
            // from 100 to 600.
            const int first = m_columns.front().left;
            int largest = first;
            for (const Column &c : m_columns)
                largest = std::max(largest, c.left);
            PaintLine(first, m_headerTop, largest, m_headerTop, m_penWidth);
            for (const Column &c : m_columns)
                if (c.vline)
                    PaintLine(c.left, m_headerTop, c.left, m_y, m_penWidth);
            if (tag.Text(u"LINE", K::AnyCase, V::Written) != QLatin1String("FALSE"))
                PaintLine(first, m_y, largest, m_y, m_penWidth);
        }
        // RowLines starts the first row's column lines here, so they join the header's frame
        // without a gap.
        m_lastRowBottom = m_y;
        return;
    }
    case TCol: {
        m_tableHeaderOpen = true;
        Column col;
        // Columns are laid side by side from m_tableLeft. With a left edge of 100 and widths of
        // 200 and 300, the next column starts at 600. A column without WIDTH is 0 wide, so the one
        // after it starts at the same place.
        col.left = m_columns.empty() ? m_tableLeft : m_columns.back().left + m_columns.back().width;
        col.top = m_y;
        const auto width = tag.Int(u"WIDTH");
        col.width = width ? S(*width) : 0;
        const auto name = tag.Find(u"FONTNAME");
        const auto size = tag.Int(u"FONTSIZE");
        if (name)
            col.font.name = *name;
        if (size)
            col.font.size = *size;
        if (auto colour = tag.Colour(u"FONTCOLOR"))
            col.font.colour = *colour;
        col.font.style = tag.Styles(u"FONTSTYLE").value_or(0);
        col.number = int(m_columns.size());
        col.align = tag.Text(u"ALIGN");
        col.vline = tag.Text(u"VLINE") != QLatin1String("FALSE");
        m_columns.push_back(col);
        if (auto caption = tag.Find(u"VALUE", K::AnyCase, V::WrittenUntrimmed)) {
            if (name)
                m_font.name = *name;
            if (size)
                m_font.size = *size;
            m_font.colour = Qt::black;
            m_font.style |= TextMeasurer::Bold;
            const int w = TextWidth(*caption);
            DrawTextAt(col.left + col.width / 2 - w / 2, m_y, *caption);
        }
        return;
    }
    case TrStart:
        m_rowHeight = 0;
        if (m_tableHeaderOpen) {
            m_cellIndex = 0;
            m_x = m_left;
            m_y += S(2);
        }
        // Drawing the page and table headers after a break changes m_font, so the first row of the
        // new page takes back the font that TREND saved.
        if (m_hasRowFont) {
            m_font = m_rowFont;
            m_hasRowFont = false;
        }
        return;
    case TrEnd: {
        if (m_tableHeaderOpen) {
            m_cellIndex = 0;
            if (m_columns.empty())
                m_rowHeight = m_lineHeight;
            m_y += m_rowHeight + S(6) + S(m_drawingTableHeader ? 0 : TrailingSpace);
            if (!m_columns.empty())
                RowLines(tag.Text(u"LINE", K::Capitals) != QLatin1String("FALSE") || PageBreakPending);
            m_lastRowBottom = m_y;
        } else {
            m_y += FontHeight() + S(4);
            m_x = m_left;
        }
        // The flag was raised by CheckRowFits at the end of an earlier row, so one more row prints
        // before the page ends. That row uses part of the reserve CheckRowFits holds back.
        // Rendering skips the check and follows the breaks in the spool.
        if (PageBreakPending) {
            m_rowFont = m_font;
            m_hasRowFont = true;
            EndPage();
            PageBreakPending = false;
        } else if (!rendering) {
            CheckRowFits();
        }
        return;
    }
    case TableStart:
        m_tableOpen = true;
        // The header is drawn only once its THEND has been collected. m_tableOpen stays set until
        // TABLEEND and makes StartPage repeat the header on each new page.
        if (m_tableHeader.contains(QLatin1String("THEND"), Qt::CaseInsensitive))
            DrawTableHeader();
        m_y += S(4);
        return;
    case TableEnd:
        m_tableOpen = false;
        return;
    // These tags also come back from the lines that the margin setters put into the spool, so
    // rendering changes the margins at the same point as the layout did.
    case LeftMargin:
    case RightMargin:
    case TopMargin:
    case BottomMargin: {
        const QString value = tag.Text(u"VALUE");
        if (value.isEmpty())
            return;
        const double inches = *tag.Inches(u"VALUE");
        const Tag kind = KindOf(tag);
        if (kind == LeftMargin)
            ApplyLeftMargin(inches);
        else if (kind == RightMargin)
            ApplyRightMargin(inches);
        else if (kind == TopMargin)
            ApplyTopMargin(inches);
        else
            ApplyBottomMargin(inches);
        return;
    }
    case ReportEnd:
        if (m_tableHeaderOpen) {
            m_y += S(6) + m_rowHeight;
            if (!m_columns.empty())
                RowLines(true);
            m_lastRowBottom = m_y;
        }
        return;
    case EndOfFile:
        if (!rendering)
            EndOfReport();
        return;
    case Td: {
        if (!m_tableHeaderOpen && !m_drawingTableHeader)
            return;
        // TRSTART sets the index back to 0 and each cell adds one, so a row with more cells than
        // the header has columns throws instead of reading past m_columns.
        if (m_cellIndex < 0 || m_cellIndex >= int(m_columns.size()))
            throw EListError(QStringLiteral("Too many cells in table row"));
        const Column &col = m_columns[size_t(m_cellIndex)];
        m_x = col.left + 10;
        PrintFont font = col.font;
        if (auto name = tag.Find(u"FONTNAME", K::Capitals, V::Written))
            font.name = *name;
        if (auto size = tag.Int(u"FONTSIZE", K::Capitals))
            font.size = *size;
        if (auto colour = tag.Colour(u"FONTCOLOR", K::Capitals))
            font.colour = *colour;
        // The cell starts from its column's font and overrides single parts. A style of 0 does not
        // count as an override, so a cell cannot switch off the column's bold.
        if (auto style = tag.Styles(u"FONTSTYLE", K::Capitals); style && *style)
            font.style = *style;
        m_font = font;
        const QString value = tag.Text(u"VALUE", K::AnyCase, V::WrittenUntrimmed);
        if (m_drawingTableHeader) {
            m_font.colour = Qt::black;
            m_font.style |= TextMeasurer::Bold;
            DrawTextAt(col.left + col.width / 2 - TextWidth(value) / 2, m_y, value);
        } else if (col.align == QLatin1String("LEFT")) {
            DrawTextAt(col.left + 5, m_y, value);
        } else if (col.align == QLatin1String("RIGHT")) {
            // Five units of space are kept at the edge. In a column at 300 with a width of 200,
            // text 80 wide starts at 300 + 200 - 80 - 5 = 415.
            DrawTextAt(col.left + col.width - TextWidth(value) - 5, m_y, value);
        } else if (col.align == QLatin1String("CENTER")) {
            DrawTextAt(col.left + col.width / 2 - TextWidth(value) / 2, m_y, value);
        }
        ++m_cellIndex;
        return;
    }
    }
}

// Draws the column lines from the previous row's bottom to m_y. It reads m_columns.front(), so
// callers must make sure there is a column.
void TPrintReport::RowLines(bool closingLine)
{
    const int first = m_columns.front().left;
    int largest = first;
    for (const Column &c : m_columns) {
        largest = std::max(largest, c.left);
        if (c.vline)
            PaintLine(c.left, m_lastRowBottom, c.left, m_y, m_penWidth);
    }
    if (closingLine)
        PaintLine(first, m_y, largest, m_y, m_penWidth);
}

void TPrintReport::TableLeft(int t)
{
    if (t < m_pageWidth - m_left) {
        // Centres a table that fits, shifted left by half of 5% of the page. For a page 2000 wide,
        // m_left 0 and a table of 1000, r is 100 and the left edge (2000 - 100) / 2 - 500 = 450.
        // Wider tables start at the margin.
        const int r = RoundEven(0.05 * m_pageWidth);
        const int left = (m_pageWidth - r) / 2 + m_left - t / 2;
        m_tableLeft = left < 0 ? m_left : left;
    } else {
        m_tableLeft = m_left;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Pages and sections

void TPrintReport::EndPage()
{
    // While paginating, the page end becomes two spool lines: the number mark, then the break. The
    // order matters to ShowPage, which stops at the mark after taking its number. WritePending
    // then empties the finished page into the spool.
    if (m_pass == Pass::Paginating) {
        ++m_lineCounter;
        m_pending.emplace_back(m_lineCounter, QStringLiteral("{/PAGENO=%1}").arg(PageNo + m_startingOffset));
        ++m_lineCounter;
        m_pending.emplace_back(m_lineCounter, NewPageLine);
        ++PageNo;
        WritePending();
    } else if (!m_previewMode) {
        // When printing, the foot of the old page must be drawn before NewSheet moves on. In the
        // preview no sheet follows, so the foot goes onto the same image.
        if (HasPageFooter)
            PrintPageFooter();
        if (PrintPageNumbers)
            PrintPageNumber();
        NewSheet();
        m_pageFooterDone = false;
    } else if (PrintPageNumbers) {
        if (HasPageFooter)
            PrintPageFooter();
        PrintPageNumber();
    }
    m_x = m_left;
    m_y = m_top;
    m_pageHeaderPending = true;
}

void TPrintReport::StartPage()
{
    if (m_pageHeader.contains(QLatin1String("PHEND"), Qt::CaseInsensitive)) {
        // Cleared first: the header's own lines (a page number's fonts) pass through ProcessLine again.
        m_pageHeaderPending = false;
        PrintPageHeader();
        m_y += S(4);
        // Kept because CheckRowFits, IsPageFull and FinishPrint use the header's height as the
        // space to reserve for a page footer.
        m_pageHeaderHeight = m_y - m_top;
    }
    if (m_tableHeader.contains(QLatin1String("THEND"), Qt::CaseInsensitive)) {
        if (m_hasRowFont)
            m_font = m_rowFont;
        if (m_tableOpen)
            DrawTableHeader();
        m_y += S(4);
    }
}

void TPrintReport::DrawSection(Section which)
{
    const QString &text = SectionText(which);
    const int endTag = which == Section::PageHeader ? PhEnd : which == Section::PageFooter ? PfEnd : RfEnd;
    // In the preview the header is put at the top explicitly; when printing it goes where EndPage
    // left the position. Footers start at the left margin, a small gap below the last row.
    if (which == Section::PageHeader) {
        if (m_previewMode) {
            m_x = m_left;
            m_y = m_top;
        }
    } else {
        m_x = m_left;
        m_y += S(6);
    }
    // The section starts without bold, italic or underline, and its font changes end with it, so
    // the report's own text goes on as before.
    const PrintFont saved = m_font;
    m_font.style = 0;
    std::vector<Segment> segments;
    Tokenize(text, segments);
    MeasureLineHeight(text, segments);
    WalkSection(text, endTag);
    m_font = saved;
    if (which == Section::ReportFooter)
        m_reportFooterDone = true;
}

void TPrintReport::PrintPageHeader()
{
    DrawSection(Section::PageHeader);
}

void TPrintReport::PrintPageFooter()
{
    DrawSection(Section::PageFooter);
}

void TPrintReport::PrintReportFooter()
{
    DrawSection(Section::ReportFooter);
}

void TPrintReport::MeasureReportFooter()
{
    const int y = m_y;
    const Pass pass = m_pass;
    const PrintFont font = m_font;
    // The walk runs as pagination, so a PAGENO tag in the footer is passed over and cannot use up
    // the sheet's number. The difference in m_y is the height, after which position, pass and font
    // are put back.
    m_pass = Pass::Paginating;
    m_font.style = 0;
    WalkSection(m_reportFooter, RfEnd);
    m_reportFooterHeight = m_y - y;
    m_y = y;
    m_pass = pass;
    m_font = font;
}

void TPrintReport::DrawTableHeader()
{
    m_headerTop = m_y;
    m_y += S(4);
    std::vector<Segment> segments;
    Tokenize(m_tableHeader, segments);
    MeasureLineHeight(m_tableHeader, segments);
    // Replaying the TCOL tags builds the columns anew each time, so they must be emptied first or
    // every page would add another set. The cell index is reset before the walk for cells inside
    // the header and after it for the first row.
    m_columns.clear();
    m_cellIndex = 0;
    const bool was = m_drawingTableHeader;
    m_drawingTableHeader = true;
    WalkSection(m_tableHeader, ThEnd);
    m_drawingTableHeader = was;
    m_cellIndex = 0;
}

QString TPrintReport::BeginPageNumber(const QString &prefix)
{
    ProcessLine(u"{/FontStart FontName = Arial; FontSize = 8; FontColor = clBlack}");
    ProcessLine(u"{/BoldStart}");
    // A sheet takes its number once, whether a header tag, the footer or both draw it.
    if (m_pass == Pass::Rendering && !m_previewMode && !m_sheetNumbered) {
        ++PageNo;
        m_sheetNumbered = true;
    }
    // A report of one page gets no number text. Otherwise the result reads "Page : 3 of 7", or
    // "Page : 3" with PrintOnlyPageNumber. In the preview PageNo is set by the page buttons and
    // the marks, so it is not counted up here.
    if (TPrintReport::PageCount() <= 1)
        return QString();
    QString text = prefix + QString::number(PageNo);
    if (!PrintOnlyPageNumber)
        text += QStringLiteral(" of ") + QString::number(TPrintReport::PageCount());
    return text;
}

void TPrintReport::EndPageNumber()
{
    // The callers put their own font back afterwards, so the small Courier New matters only to the
    // logo line that PrintPageNumber draws next.
    ProcessLine(u"{/BoldEnd}");
    ProcessLine(u"{/FontStart FontName = Courier New; FontSize = 6; FontColor = clBlack}");
}

void TPrintReport::PrintPageNumber()
{
    const PrintFont saved = m_font;
    m_font.style = 0;
    m_y += S(4);
    const QString text = BeginPageNumber(QStringLiteral("Page : "));
    DrawTextAt(m_pageWidth / 2 + m_left - TextWidth(text) / 2, m_y, text);
    EndPageNumber();
    if (PrintLogo) {
        const QString logo = Current().TitleText + QLatin1Char(' ')
            + QLocale().toString(Clock::now(), QLocale::ShortFormat);
        DrawTextAt(m_columns.empty() ? m_left : m_columns.front().left, m_y, logo);
    }
    m_font = saved;
    // Tells FinishPrint and ShowPage that this page's foot is complete, so it is not drawn a
    // second time. EndPage clears the flag for a new sheet.
    m_pageFooterDone = true;
}

void TPrintReport::PrintPageNoTag()
{
    const PrintFont saved = m_font;
    m_font.style = 0;
    QString text = BeginPageNumber(QStringLiteral("Page No: "));
    DrawWord(text);
    EndPageNumber();
    m_font = saved;
}

void TPrintReport::CheckRowFits()
{
    // The space kept free is the page header's height when there is a page footer, otherwise a
    // tenth of m_bottom: with m_bottom 3000 the flag goes up past 2700.
    if (HasPageFooter)
        PageBreakPending = m_y > m_bottom - m_pageHeaderHeight;
    else
        PageBreakPending = m_y > m_bottom - RoundEven(0.1 * m_bottom);
}

bool TPrintReport::IsPageFull()
{
    // Reserves more than CheckRowFits, so the caller hears of a full page earlier. With m_bottom
    // 3000, a page footer, a header of 200 and a row of 50 the reserve is 300 + 200 + 50 + 10 =
    // 560, and the page is full past 2440.
    const int reserve = RoundEven(0.1 * m_bottom) + (HasPageFooter ? m_pageHeaderHeight : 0) + m_rowHeight + 10;
    return m_y > m_bottom - reserve;
}

bool TPrintReport::HasReportFooter() const
{
    return m_reportFooter.contains(QLatin1String("RFEND"), Qt::CaseInsensitive);
}

void TPrintReport::EndOfReport()
{
    if (m_pass == Pass::Paginating) {
        // A report footer that does not fit moves to a page of its own: the break is put into the
        // spool before the end line, so both passes agree. PageNo and the number mark are not
        // touched here.
        if (m_bottom - m_y < m_reportFooterHeight) {
            ++m_lineCounter;
            m_pending.emplace_back(m_lineCounter, NewPageLine);
            WritePending();
            m_x = m_left;
            m_y = m_top;
            m_pageHeaderPending = true;
        }
    } else if (HasReportFooter() && m_reportFooterHeight < m_bottom - m_y) {
        PrintReportFooter();
    }
}

void TPrintReport::FinishPrint()
{
    if (!m_reportFooterDone && HasReportFooter()) {
        if (m_y < m_bottom - m_reportFooterHeight) {
            PrintReportFooter();
        } else {
            // The page break draws the old page's foot and opens a new sheet. The header is then
            // printed directly, so the pending flag is cleared to keep a later line from drawing
            // it again.
            ProcessLine(NewPageLine);
            m_pageHeaderPending = false;
            PrintPageHeader();
            PrintReportFooter();
        }
    }
    if (!m_pageFooterDone) {
        if (HasPageFooter) {
            // Moves the footer down to the foot of a short last page. With m_bottom 3000, a line
            // height of 40 and a header of 200, it goes to 2600. If the text already ends lower,
            // the position stays.
            const int low = m_bottom - 5 * m_lineHeight - m_pageHeaderHeight;
            if (low > m_y)
                m_y = low;
            PrintPageFooter();
        }
        if (PrintPageNumbers)
            PrintPageNumber();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Page set-up and margins

QString TPrintReport::WorkingFolder() const
{
    return PrintWorkingFolder();
}

void TPrintReport::ReadStartingPageNo()
{
    // The "::" picks the free function, which the member of the same name would hide. A starting
    // page of 5 gives an offset of 4; zero or less leaves the offset alone.
    const int start = ::ReadStartingPageNo(KorvexIniFolder());
    if (start > 0)
        m_startingOffset = start - 1;
}

void TPrintReport::InitPage()
{
    if (m_printMeasurer->Resolution() != m_layoutDpi) {
        // The cached fonts are keyed by addresses inside the old measurer, so they must go before
        // it is replaced.
        m_deviceFonts.clear();
        m_printMeasurer = std::make_unique<TextMeasurer>(m_layoutDpi);
    }
    if (!m_previewMode)
        m_measurer = m_printMeasurer.get();
    const int dpiX = m_device->logicalDpiX() > 0 ? m_device->logicalDpiX() : 72;
    const int dpiY = m_device->logicalDpiY() > 0 ? m_device->logicalDpiY() : 72;
    // Page size in layout units, independent of the device's own resolution: 595 dots at 72 per
    // inch become 2479 at 300. A device that reports no resolution counts as 72.
    m_pageWidth = qRound(double(m_device->width()) * m_layoutDpi / dpiX);
    m_pageHeight = qRound(double(m_device->height()) * m_layoutDpi / dpiY);
    m_printerWidth = m_pageWidth;
    m_printerHeight = m_pageHeight;
    m_resX = m_resY = m_layoutDpi;
    const double right = double(m_pageWidth) / m_resX, bottom = double(m_pageHeight) / m_resY;
    m_left = 0;
    m_right = Inch(right, true);
    m_top = Inch(0.2, false);
    m_bottom = Inch(bottom, false);
    // Each set-up falls back to pagination. Rendering callers must therefore set their pass after
    // InitPage, as ResetForPrint does.
    m_pass = Pass::Paginating;
    ReadStartingPageNo();
}

void TPrintReport::MarginLine(const char *tag, float inches)
{
    // Only the layout records the margin. When rendering, the line is already in the spool and
    // would be written twice.
    if (m_pass != Pass::Paginating)
        return;
    ++m_lineCounter;
    m_pending.emplace_back(m_lineCounter,
                           QStringLiteral("{/%1 VALUE = %2}").arg(QLatin1String(tag), QString::number(inches, 'g', 7)));
}

namespace {
// The inches as the margin line writes them, so layout and replay use one value.
double AsWritten(float inches)
{
    return QString::number(inches, 'g', 7).toDouble();
}
} // namespace

void TPrintReport::SetLeftMargin(float inches)
{
    MarginLine("LEFTMARGIN", inches);
    ApplyLeftMargin(AsWritten(inches));
}

void TPrintReport::SetRightMargin(float inches)
{
    MarginLine("RIGHTMARGIN", inches);
    ApplyRightMargin(AsWritten(inches));
}

void TPrintReport::SetBottomMargin(float inches)
{
    MarginLine("BOTTOMMARGIN", inches);
    ApplyBottomMargin(AsWritten(inches));
}

void TPrintReport::SetTopMargin(float inches)
{
    MarginLine("TOPMARGIN", inches);
    ApplyTopMargin(AsWritten(inches));
}

void TPrintReport::ApplyLeftMargin(double inches)
{
    // The margin is reduced by 0.15 inch and never falls below 0: at 300 dots, 1 inch gives 255
    // and 0.1 inch gives 0. The position moves along with it.
    const int left = Inch(inches - 0.15, true);
    m_left = left > 0 ? left : 0;
    m_x = m_left;
}

void TPrintReport::ApplyRightMargin(double inches)
{
    // Taken off the current edge, so a second call narrows the page further. The edge must be set
    // up afresh before the margin lines are replayed. The bottom margin works the same way.
    m_right -= Inch(inches, true);
}

void TPrintReport::ApplyTopMargin(double inches)
{
    // A margin of 1 inch starts the text at 0.7 inch; anything up to 0.5 inch stays at the minimum
    // of 0.2.
    m_top = inches - 0.3 > 0.2 ? Inch(inches - 0.3, false) : Inch(0.2, false);
    m_y = m_top;
}

void TPrintReport::ApplyBottomMargin(double inches)
{
    m_bottom -= Inch(inches, false);
}

TPrintReport::Geometry TPrintReport::CurrentGeometry() const
{
    return {m_pageWidth, m_pageHeight, m_left, m_right, m_top, m_bottom, m_x, m_y, m_tableLeft, m_pageHeaderHeight,
            m_rowHeight};
}

// ---------------------------------------------------------------------------------------------------------------
// Report, spool and print job

namespace {
// Runs one public step and, on any exception, cleans up before passing it on. Steps may nest, as
// Preview does with ShowPage, so abort can run more than once for one failure and must allow that.
template <class F>
void Guarded(TPrintReport *, F &&f, const std::function<void()> &abort)
{
    try {
        f();
    } catch (...) {
        abort();
        throw;
    }
}
} // namespace

// Ends painting, drops the lines not yet written and removes the spool, after which AddLine
// refuses further lines. A failure in EndJob is swallowed so that the first error reaches the
// caller.
void TPrintReport::Abort()
{
    try {
        EndJob();
    } catch (...) {
    }
    if (m_imagePainter.isActive())
        m_imagePainter.end();
    m_painter = nullptr;
    m_pending.clear();
    m_spoolOpen = false;
    m_spool.Remove();
}

// Puts back fonts, brush, open lines and the table state. The collected section texts and the page
// geometry are not part of it; ClearSections and InitPage reset those.
void TPrintReport::ResetDrawingState()
{
    m_font = PrintFont();
    m_brushText = QStringLiteral("clWhite");
    m_savedBrushText.clear();
    m_brush = Qt::white;
    m_penWidth = 1;
    m_hLines.clear();
    m_vLines.clear();
    m_boxes.clear();
    m_columns.clear();
    m_cellIndex = 0;
    m_collecting = Section::None;
    m_tableHeaderOpen = false;
    m_tableOpen = false;
    m_hasRowFont = false;
    m_rowHeight = 0;
    m_lineHeight = 0;
    m_tableLeft = 0;
}

void TPrintReport::BeginReport(bool firstPageIsOne)
{
    Guarded(this, [&] {
        m_previewMode = false;
        m_printingRange = false;
        InitPage();
        m_spool.Create(WorkingFolder());
        m_spoolOpen = true;
        m_lineCounter = 1;
        // The spool opens with a page break, so page one has a start line in the page index like
        // the others. Readers step over it, since it would otherwise feed an empty sheet.
        m_spool.Write(1, NewPageLine);
        m_pending.clear();
        PageNo = firstPageIsOne ? 1 : 0;
        // The first page starts as every later page does, so that rendering meets the page as it was laid out.
        m_x = m_left;
        m_y = m_top;
        m_pageHeaderPending = true;
    }, [this] { Abort(); });
}

void TPrintReport::AddLine(const QString &line)
{
    Guarded(this, [&] {
        if (!m_spoolOpen)
            throw EInOutError(QStringLiteral("The print spool is closed"));
        ++m_lineCounter;
        // Taken before the line is processed, because a page end inside ProcessLine moves
        // m_lineCounter on.
        const qint64 number = m_lineCounter;
        if (line.contains(QLatin1String("{/ENDOFFILE}"), Qt::CaseInsensitive)) {
            // The end line is processed before it is queued, so a break added for the report
            // footer lands in front of it. Other lines are queued first, so a break they cause
            // follows them.
            ProcessLine(line);
            m_pending.emplace_back(number, line);
            return;
        }
        m_pending.emplace_back(number, line);
        if (line.contains(QLatin1String("{/NEWPAGE}"), Qt::CaseInsensitive)) {
            m_x = m_left;
            m_y = m_top;
            StartPage();
        } else {
            ProcessLine(line);
        }
    }, [this] { Abort(); });
}

void TPrintReport::WritePending()
{
    for (const auto &[number, markup] : m_pending)
        m_spool.Write(number, markup);
    m_pending.clear();
}

void TPrintReport::CloseSpoolForReading()
{
    // From here on AddLine throws, as the spool is no longer open for writing. Calling this again
    // is harmless, which lets a report be printed, previewed and saved one after the other.
    if (m_spoolOpen) {
        WritePending();
        m_spool.Close();
        m_spoolOpen = false;
    }
    if (!m_spool.Exists())
        throw EInOutError(QStringLiteral("There is no print spool to read"));
}

void TPrintReport::ClearSections()
{
    m_pageHeader.clear();
    m_pageFooter.clear();
    m_reportFooter.clear();
    m_tableHeader.clear();
}

void TPrintReport::ResetForPrint()
{
    m_pending.clear();
    m_previewMode = false;
    m_previewPos = 0;
    m_pageHeaderHeight = 0;
    ClearSections();
    ResetDrawingState();
    PageBreakPending = false;
    m_pageHeaderPending = true;
    PageNo = 0;
    m_sheetNumbered = false;
    // InitPage goes before the lines below: it sets m_top, brings back the full page edges before
    // the margin lines are replayed, and switches to pagination, which the next lines turn into
    // rendering.
    InitPage();
    m_x = m_left;
    m_y = m_top;
    m_pass = Pass::Rendering;
    m_pageFooterDone = false;
    m_reportFooterDone = false;
}

void TPrintReport::LoadPageIndex()
{
    m_pageIndex = m_spool.NewPageLines();
    const ReportSpool::Line &last = m_spool.LastLine();
    // A break in the very last line starts no page, so it is left out and does not count as one.
    if (!m_pageIndex.isEmpty() && m_pageIndex.back().offset == last.offset)
        m_pageIndex.removeLast();
}

void TPrintReport::StartJob()
{
    if (m_jobRunning)
        return;
    if (!m_device || !m_jobPainter.begin(m_device))
        throw EInOutError(QStringLiteral("Unable to start printing"));
    const int dpiX = m_device->logicalDpiX() > 0 ? m_device->logicalDpiX() : 72;
    const int dpiY = m_device->logicalDpiY() > 0 ? m_device->logicalDpiY() : 72;
    // Lets the drawing code work in layout units on any device: 72 dots against a layout of 300
    // gives a scale of 0.24.
    m_jobPainter.scale(double(dpiX) / m_layoutDpi, double(dpiY) / m_layoutDpi);
    m_painter = &m_jobPainter;
    m_deviceFonts.clear();
    m_jobRunning = true;
    m_sheet = 1;
}

void TPrintReport::EndJob()
{
    if (!m_jobRunning)
        return;
    // Cleared first, so a second call, for instance from Abort, returns at once.
    m_jobRunning = false;
    m_painter = nullptr;
    m_jobPainter.end();
}

void TPrintReport::NewSheet()
{
    if (!m_jobRunning)
        return;
    m_device->newPage();
    ++m_sheet;
    m_sheetNumbered = false;
}

void TPrintReport::Print()
{
    Guarded(this, [&] {
        CloseSpoolForReading();
        ResetForPrint();
        LoadPageIndex();
        StartJob();
        ReportSpool::Reader reader(m_spool, 0);
        // Line numbers start at 1, so -1 matches none and the whole spool is rendered.
        RenderLines(reader, -1, true);
        FinishPrint();
        m_pageHeaderPending = false;
        EndJob();
    }, [this] { Abort(); });
}

// Returns true when stopLine was reached, which is not drawn, and false at the end of the spool.
// The last line is recognised by its offset; if it is a page break, it only places the report
// footer, since a new sheet would stay empty.
bool TPrintReport::RenderLines(ReportSpool::Reader &reader, qint64 stopLine, bool skipFirstPageStart)
{
    const ReportSpool::Line last = m_spool.LastLine();
    ReportSpool::Line line;
    bool first = skipFirstPageStart;
    while (reader.Next(line)) {
        if (first) {
            first = false;
            if (line.markup.trimmed() == NewPageLine)
                continue;
        }
        if (line.number == stopLine)
            return true;
        if (line.offset == last.offset) {
            if (line.markup.contains(NewPageTag, Qt::CaseInsensitive))
                EndOfReport();
            else
                ProcessLine(line.markup);
            return false;
        }
        ProcessLine(line.markup);
    }
    return false;
}

// Later pages need the margins, sections and columns that the first page's lines set up, so these
// lines are processed again before a range that starts past page one. Their marks change PageNo,
// so it is put back at the end.
void TPrintReport::ReplayToTableStart()
{
    const qint64 tableStart = m_spool.FirstTableStart();
    const qint64 pageTwo = m_pageIndex.size() > 1 ? m_pageIndex[1].number : std::numeric_limits<qint64>::max();
    // Without a table start on the first page its lines only collect the sections; nothing of them is drawn.
    const bool silent = tableStart == 0 || tableStart >= pageTwo;
    const int pageNo = PageNo;
    m_silent = silent;
    ReportSpool::Reader reader(m_spool, 0);
    ReportSpool::Line line;
    bool first = true;
    while (reader.Next(line)) {
        if (first) {
            first = false;
            if (line.markup.trimmed() == NewPageLine)
                continue;
        }
        if (silent && line.number >= pageTwo)
            break;
        ProcessLine(line.markup);
        if (!silent && line.number == tableStart)
            break;
    }
    m_silent = false;
    if (silent) {
        m_x = m_left;
        m_y = m_top;
        m_pageHeaderPending = true;
    }
    PageNo = pageNo;
}

void TPrintReport::PrintPages(int first, int last)
{
    Guarded(this, [&] {
        CloseSpoolForReading();
        ResetForPrint();
        m_printingRange = true;
        LoadPageIndex();
        // One below the first page wanted, because BeginPageNumber adds one when the sheet is
        // numbered.
        PageNo = first - 1;
        const int pages = TPrintReport::PageCount();
        if (first < 1 || last < first || last > pages)
            return;
        if (first == 1 && last == pages) {
            Print();
            return;
        }
        // The index counts from 0, so m_pageIndex[last] is the start of the page after the range.
        // For pages 2 to 3 of 5 it is the start line of page 4.
        const qint64 stopLine = last < pages ? m_pageIndex[last].number : m_pageIndex[last - 1].number + 1000;
        StartJob();
        if (first == 1) {
            ReportSpool::Reader reader(m_spool, 0);
            RenderLines(reader, stopLine, true);
            EndJob();
            return;
        }
        ReplayToTableStart();
        // Continues at the wanted page's own break. That line is read away, since the job has
        // already opened the first sheet.
        ReportSpool::Reader reader(m_spool, m_pageIndex[first - 1].offset);
        ReportSpool::Line mark;
        reader.Next(mark);   // the page's start mark
        RenderLines(reader, stopLine, false);
        FinishPrint();
        m_pageHeaderPending = false;
        EndJob();
    }, [this] { Abort(); });
}

void TPrintReport::UseSpoolFile(const QString &path)
{
    Guarded(this, [&] {
        m_spool.OpenExisting(path);
        m_spoolOpen = false;
        InitPage();
    }, [this] { Abort(); });
}

void TPrintReport::PreviewSpool()
{
    // Keeps CloseSpoolForReading from writing queued lines and closing a spool that is used as it
    // stands.
    m_spoolOpen = false;
    Preview();
}

void TPrintReport::SaveToFile(const QString &fileName)
{
    Guarded(this, [&] {
        CloseSpoolForReading();
        QSaveFile out(fileName);
        const auto fail = [&] {
            throw EInOutError(QStringLiteral("Unable to save the report to %1").arg(QDir::toNativeSeparators(fileName)));
        };
        if (!out.open(QIODevice::WriteOnly))
            fail();
        ReportSpool::Reader reader(m_spool, 0);
        ReportSpool::Line line;
        QByteArray bytes;
        while (reader.Next(line)) {
            bytes += QByteArray::number(line.number);
            bytes += "\xC2\xBF";
            bytes += line.markup.toUtf8();
            bytes += '\n';
            // Written out in portions of about 256 KB, so a long report is not held in memory as a
            // whole.
            if (bytes.size() > 256 * 1024) {
                if (out.write(bytes) != bytes.size())
                    fail();
                bytes.clear();
            }
        }
        QString trailer = QStringLiteral("printreportfile savedsuccessfully ");
        if (PrintPageNumbers)
            trailer += QChar(ReportSpool::Separator);
        if (PrintLogo)
            trailer += QChar(ReportSpool::LogoFlag);
        bytes += trailer.toUtf8();
        bytes += '\n';
        // QSaveFile puts the new file in place only at commit, so a failed save leaves an existing
        // file of that name unchanged.
        if (out.write(bytes) != bytes.size() || !out.commit())
            fail();
    }, [this] { Abort(); });
}

// ---------------------------------------------------------------------------------------------------------------
// Preview

void TPrintReport::SetupPreviewPage()
{
    m_measurer = &m_previewMeasurer;
    m_previewWidth = RoundEven(double(PreviewResolution) * m_printerWidth / m_layoutDpi);
    m_previewHeight = RoundEven(double(PreviewResolution) * m_printerHeight / m_layoutDpi);
    if (m_imagePainter.isActive())
        m_imagePainter.end();
    // The image is a tenth wider and a fifth taller than the page, so drawing that runs past the
    // page edge is still visible. The dots per metre set below give the image the resolution from
    // which DeviceFont works out its sizes.
    m_image = QImage(m_previewWidth + RoundEven(m_previewWidth / 10.0), m_previewHeight + RoundEven(0.2 * m_previewHeight),
                     QImage::Format_RGB32);
    const int dotsPerMetre = qRound(PreviewResolution / 0.0254);
    m_image.setDotsPerMeterX(dotsPerMetre);
    m_image.setDotsPerMeterY(dotsPerMetre);
    m_image.fill(Qt::white);
    // The edges start at the full page again, because replaying page one applies the margin tags
    // anew and the right and bottom ones subtract from the current value.
    m_left = 0;
    m_top = 0;
    m_bottom = m_previewHeight;
    m_right = m_previewWidth;
    m_pageWidth = m_previewWidth;
    m_pageHeight = m_previewHeight;
    m_resX = m_resY = PreviewResolution;
}

void TPrintReport::Preview()
{
    Guarded(this, [&] {
        CloseSpoolForReading();
        if (m_printerWidth <= 0)
            InitPage();
        m_pending.clear();
        m_boxes.clear();
        ResetDrawingState();
        // Must be set before the page is drawn, because S and FontHeight switch to preview sizes
        // by it.
        m_previewMode = true;
        m_printingRange = false;
        LoadPageIndex();
        m_y = m_top;
        m_previewPos = 0;
        m_pageHeaderHeight = 0;
        ClearSections();
        m_reportFooterDone = false;
        PageNo = 1;
        PageBreakPending = false;
        SetupPreviewPage();
        ShowPage(0);
    }, [this] { Abort(); });
    // Called outside the guard, so an exception in the presenter does not run Abort and the spool
    // stays usable.
    if (Presenter())
        Presenter()(*this);
}

void TPrintReport::ShowPage(int position)
{
    Guarded(this, [&] {
        if (m_imagePainter.isActive())
            m_imagePainter.end();
        m_image.fill(Qt::white);
        m_imagePainter.begin(&m_image);
        m_painter = &m_imagePainter;
        m_deviceFonts.clear();
        m_sheet = position + 1;
        m_pass = Pass::Rendering;
        m_hLines.clear();
        m_x = m_left;
        m_y = m_top;
        m_pageFooterDone = false;
        // Page one's lines collect the sections again, and collecting appends, so the old texts
        // must go first. The other pages rely on the sections gathered when page one was shown.
        if (position == 0)
            ClearSections();
        m_pageHeaderPending = true;
        const qint64 offset = position < m_pageIndex.size() ? m_pageIndex[position].offset : 0;
        const ReportSpool::Line last = m_spool.LastLine();
        ReportSpool::Reader reader(m_spool, offset);
        ReportSpool::Line line;
        reader.Next(line);   // the page's start mark
        while (reader.Next(line)) {
            if (line.markup.trimmed() == NewPageLine)
                break;
            // The mark stands just before the next page's break, so it ends this page. The number
            // is taken before the foot below is drawn.
            if (line.markup.contains(PageNoMark, Qt::CaseInsensitive)) {
                SetPageNoFromMark(line.markup);
                break;
            }
            if (line.offset == last.offset) {
                if (!line.markup.contains(NewPageTag, Qt::CaseInsensitive))
                    ProcessLine(line.markup);
                EndOfReport();
                break;
            }
            ProcessLine(line.markup);
        }
        if (!m_pageFooterDone) {
            if (HasPageFooter)
                PrintPageFooter();
            if (PrintPageNumbers)
                PrintPageNumber();
        }
        m_imagePainter.end();
        m_painter = nullptr;
        m_pageHeaderPending = false;
    }, [this] { Abort(); });
}

// The page buttons return a message when there is nowhere to go and an empty string once the page
// has been drawn.
QString TPrintReport::FirstPageClick()
{
    if (m_previewPos == 0)
        return QStringLiteral(" This is the First Page");
    m_previewPos = 0;
    SetupPreviewPage();
    ClearSections();
    PageNo = 1;
    ShowPage(0);
    return QString();
}

QString TPrintReport::PrevPageClick()
{
    if (m_previewPos == 0)
        return QStringLiteral(" This is the First Page");
    --m_previewPos;
    // A page shown before may have passed TABLEEND and closed the table. Reopening it makes
    // StartPage repeat the table header on the earlier page.
    m_tableOpen = true;
    PageNo = m_previewPos + 1;
    if (m_previewPos == 0) {
        SetupPreviewPage();
        ClearSections();
    }
    ShowPage(m_previewPos);
    return QString();
}

QString TPrintReport::NextPageClick()
{
    if (m_previewPos + 1 >= TPrintReport::PageCount())
        return QStringLiteral(" This is the Last Page");
    ++m_previewPos;
    PageNo = m_previewPos + 1;
    if (m_previewPos + 1 < TPrintReport::PageCount())
        m_tableOpen = true;
    ShowPage(m_previewPos);
    return QString();
}

QString TPrintReport::LastPageClick()
{
    if (m_previewPos + 1 >= TPrintReport::PageCount())
        return QStringLiteral(" This is the Last Page");
    m_previewPos = TPrintReport::PageCount() - 1;
    PageNo = TPrintReport::PageCount();
    if (m_previewPos == 0)
        ClearSections();
    ShowPage(m_previewPos);
    return QString();
}

QString TPrintReport::GoToPageChange(int number)
{
    // A number out of range is ignored and returns the same empty string as a successful move.
    if (number <= 0 || number > TPrintReport::PageCount())
        return QString();
    if (number == m_previewPos + 1)
        return QStringLiteral(" This is the Same Page");
    m_previewPos = number - 1;
    PageNo = number;
    if (m_previewPos != 0) {
        if (m_previewPos + 1 < TPrintReport::PageCount())
            m_tableOpen = true;
        ShowPage(m_previewPos);
    } else {
        // Page one needs fresh edges and empty sections, since its lines set the margins and
        // collect the texts again.
        SetupPreviewPage();
        ClearSections();
        m_tableOpen = true;
        ShowPage(0);
    }
    return QString();
}

void TPrintReport::RenderPreviewPage(int page, QImage &image)
{
    // A page that does not exist leaves the caller's image untouched.
    if (page < 1 || page > TPrintReport::PageCount())
        return;
    if (page != m_previewPos + 1) {
        GoToPageChange(page);
    } else if (m_previewPos == 0) {   // drawn again as First Page draws it
        SetupPreviewPage();
        ClearSections();
        PageNo = 1;
        ShowPage(0);
    } else {
        PageNo = page;
        ShowPage(m_previewPos);
    }
    // QImage shares its data until one side is changed, so the caller's copy keeps this page when
    // m_image is drawn on again.
    image = m_image;
}
