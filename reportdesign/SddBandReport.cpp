/*
 * Turns bands into pages of positioned items and paints them. Add and AddDocument move a running y
 * position down the current page, shift the items from band to page coordinates and open a new
 * page when the room ends; Pages then stamps the header and footer on the pages, and Paint scales
 * them to the device. Title, margins, heading and footer band come first, then the content, then
 * Pages: it finishes the report once, so content added later would get no header or footer on new
 * pages. The static helpers measure texts, so that a caller knows a band's height before adding
 * it.
 */
#include "reportdesign/SddBandReport.h"

#include "platform/TextMeasurer.h"
#include "platform/ui/ProgramPrinter.h"

#include <QApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QAbstractTextDocumentLayout>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

SddItem &SddBand::Text(const QRectF &cell, const QString &text, const SddFont &font, int flags, const QColor &color)
{
    SddItem item;
    item.kind = SddItem::Text;
    item.rect = cell;
    item.text = text;
    item.font = font;
    item.flags = flags ? flags : int(Qt::AlignLeft | Qt::AlignTop);
    item.color = color;
    items << item;
    // The reference points into the band's list, so it holds only until the next item is added.
    return items.last();
}

void SddBand::Line(qreal x1, qreal y1, qreal x2, qreal y2, qreal penWidth)
{
    SddItem item;
    item.kind = SddItem::Line;
    // The corners are kept as given, even when the second lies left of or above the first, so a
    // line keeps its direction.
    item.rect = QRectF(QPointF(x1, y1), QPointF(x2, y2));
    item.penWidth = penWidth;
    items << item;
}

void SddBand::Box(const QRectF &box)
{
    SddItem item;
    item.kind = SddItem::Box;
    item.rect = box;
    items << item;
}

void SddBand::SideRules()
{
    Line(0, 0, 0, height);
    Line(SddBandReport::BandWidth, 0, SddBandReport::BandWidth, height);
}

SddBandReport::SddBandReport(const QString &name, const QString &footer, bool pageNumbers)
    : m_title(QStringLiteral("Solution Definition Document - ") + name), m_footer(footer), m_pageNumbers(pageNumbers)
{
}

void SddBandReport::newPage()
{
    m_pages << SddPage{};
    // With the default margin the content starts at 96 + 28 = 124, and the repeated heading pushes
    // it further down.
    m_y = m_topMargin + HeaderHeight;
    for (SddItem item : m_heading.items) {
        item.rect.translate(SideMargin, m_y);
        m_pages.last().items << item;
    }
    m_y += m_heading.height;
}

void SddBandReport::Add(const SddBand &band, bool startPage)
{
    // The lowest y a band may reach; with the defaults 1056 - 72 - 24 = 960, which leaves 836
    // pixels under the page header.
    const qreal bottom = PageHeight - m_bottomMargin - footerHeight();
    // On a page that holds only its heading no further page is opened. A band taller than a page
    // is therefore placed once and runs over, and startPage right after a page break leaves no
    // blank page.
    const bool pageEmpty = !m_pages.isEmpty() && m_y == m_topMargin + HeaderHeight + m_heading.height;
    if (m_pages.isEmpty() || (!pageEmpty && (startPage || m_y + band.height > bottom)))
        newPage();
    SddPage &page = m_pages.last();
    for (SddItem item : band.items) {
        item.rect.translate(SideMargin, m_y);
        page.items << item;
    }
    m_y += band.height;
}

void SddBandReport::AddDocument(const std::shared_ptr<QTextDocument> &document)
{
    // Margin and width must be set before the lines are read, since both decide where the text
    // wraps.
    document->setDocumentMargin(CellPad);
    document->setTextWidth(BandWidth);
    // The bottom of every line with its text, in document coordinates.
    QList<std::pair<qreal, QString>> lines;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const qreal top = document->documentLayout()->blockBoundingRect(block).top();
        const QTextLayout *layout = block.layout();
        for (int i = 0; layout && i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            lines << std::pair{top + line.rect().bottom(), block.text().mid(line.textStart(), line.textLength())};
        }
    }
    const qreal height = document->size().height();
    qreal done = 0;
    int next = 0;
    while (done < height) {
        const qreal bottom = PageHeight - m_bottomMargin - footerHeight();
        const bool pageEmpty = !m_pages.isEmpty() && m_y == m_topMargin + HeaderHeight + m_heading.height;
        // A slice shorter than a line starts on the next page.
        if (m_pages.isEmpty() || (!pageEmpty && bottom - m_y < 40))
            newPage();
        const qreal room = bottom - m_y;
        qreal end = std::min(height, done + room);
        // Collects the lines whose lower edge still fits; next is the first line not yet placed,
        // last the one after the final line that fits.
        QStringList texts;
        int last = next;
        while (last < lines.size() && lines[last].first <= done + room) {
            texts << lines[last].second;
            ++last;
        }
        if (end < height && last > next)
            end = lines[last - 1].first;
        SddItem item;
        item.kind = SddItem::RichText;
        item.rect = QRectF(SideMargin, m_y, BandWidth, end - done);
        item.document = document;
        item.documentTop = done;
        // Blank lines at the end are dropped from the slice's text only; its rectangle still
        // covers them.
        while (!texts.isEmpty() && texts.last().isEmpty())
            texts.removeLast();
        item.text = texts.join(u'\n');
        m_pages.last().items << item;
        m_y += end - done;
        done = end;
        next = last;
        if (done < height)
            newPage();
    }
}

const QList<SddPage> &SddBandReport::Pages()
{
    if (m_finished)
        return m_pages;
    m_finished = true;
    // A report without bands still gives one page with header and footer.
    if (m_pages.isEmpty())
        newPage();
    SddFont titleFont;
    titleFont.pointSize = 10;
    titleFont.bold = true;
    SddFont footerFont;
    footerFont.pointSize = 9;
    for (int i = 0; i < m_pages.size(); ++i) {
        SddBand header(HeaderHeight);
        header.Text(QRectF(0, 2, BandWidth, HeaderHeight - 6), m_title, titleFont, Qt::AlignHCenter | Qt::AlignTop);
        header.Line(0, HeaderHeight - 2, BandWidth, HeaderHeight - 2);
        SddBand footer(FooterHeight);
        footer.Line(0, 2, BandWidth, 2);
        footer.Text(QRectF(0, 6, BandWidth - 80, FooterHeight - 6), m_footer, footerFont);
        // A footer band of the form's own replaces the rule, the footer text and the page number
        // together.
        if (!m_footerBand.items.isEmpty())
            footer = m_footerBand;
        else if (m_pageNumbers)
            footer.Text(QRectF(BandWidth - 80, 6, 80, FooterHeight - 6), QStringLiteral("Page %1").arg(i + 1),
                        footerFont, Qt::AlignRight | Qt::AlignTop);
        // Both bands are placed like content, the header at the top margin and the footer directly
        // below the lowest y that Add allows.
        for (const auto &[band, top] : {std::pair{&header, m_topMargin}, std::pair{&footer, PageHeight - m_bottomMargin - footerHeight()}})
            for (SddItem item : band->items) {
                item.rect.translate(SideMargin, top);
                m_pages[i].items << item;
            }
    }
    return m_pages;
}

void SddBandReport::Paint(QPagedPaintDevice &device, const std::function<bool(int)> &progress)
{
    const QList<SddPage> &pages = Pages();
    // The page model already contains its margins, so the printer's origin must be the paper's
    // corner. This has to be set before painting begins.
    if (auto *printer = dynamic_cast<QPrinter *>(&device))
        printer->setFullPage(true);
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&device))
        return;
    // Report pixels are 96 to the inch: at 600 dpi the scale is 6.25 and the page width of 816
    // becomes 5100 device pixels.
    const qreal scale = device.logicalDpiX() / 96.0;
    const auto toDevice = [scale](const QRectF &r) {
        return QRectF(r.x() * scale, r.y() * scale, r.width() * scale, r.height() * scale);
    };
    for (int i = 0; i < pages.size(); ++i) {
        // Asked before each page with its number from 1; false stops the run before that page is
        // drawn.
        if (progress && !progress(i + 1))
            break;
        if (i > 0)
            device.newPage();
        for (const SddItem &item : pages[i].items) {
            painter.setPen(QPen(item.color, std::max(1.0, scale * item.penWidth)));
            painter.setBrush(Qt::NoBrush);
            switch (item.kind) {
            case SddItem::Line:
                painter.drawLine(QLineF(item.rect.topLeft() * scale, item.rect.bottomRight() * scale));
                break;
            case SddItem::Box:
                painter.drawRect(toDevice(item.rect));
                break;
            case SddItem::RichText: {
                painter.save();
                painter.scale(scale, scale);
                // Moves the document so that the slice's top meets the item's top: a slice from
                // 832 placed at 124 shifts it by -708. The rectangle passed to drawContents clips
                // away the rest of the document.
                painter.translate(item.rect.left(), item.rect.top() - item.documentTop);
                item.document->drawContents(&painter, QRectF(0, item.documentTop, item.rect.width(), item.rect.height()));
                painter.restore();
                break;
            }
            case SddItem::Text: {
                QFont font(item.font.family);
                // A point size follows the device's resolution by itself, so unlike the cell it is
                // not multiplied by scale.
                font.setPointSize(item.font.pointSize);
                font.setBold(item.font.bold);
                font.setUnderline(item.font.underline);
                font.setItalic(item.font.italic);
                painter.setFont(font);
                painter.drawText(toDevice(item.rect), item.flags, item.text);
                break;
            }
            }
        }
    }
    painter.end();
}

void SddBandReport::PrintOrPreview(bool print, QWidget *parent)
{
    if (print) {
        BeginProgramPrinterJob();
        QPrinter &printer = ProgramPrinter();
        printer.setDocName(m_title);
        const int count = int(Pages().size());
        QProgressDialog progress(QStringLiteral("Printing..."), QStringLiteral("Cancel"), 0, count, parent);
        progress.setWindowModality(Qt::WindowModal);
        Paint(printer, [&progress](int page) {
            // The page about to be painted is not counted as done yet. Handling events here lets a
            // click on Cancel be seen between two pages.
            progress.setValue(page - 1);
            QApplication::processEvents();
            return !progress.wasCanceled();
        });
        progress.setValue(count);
        return;
    }
    QPrintPreviewDialog preview(&ProgramPrinter(), parent);
    preview.setWindowTitle(m_title);
    // The preview can ask for painting repeatedly; each time the same finished pages are drawn.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [this](QPrinter *printer) { Paint(*printer); });
    preview.exec();
}

SddBand SddBandReport::RuledRow(const QList<qreal> &edges, const QStringList &cells, const SddFont &font,
                                qreal height)
{
    // Cells beyond the last pair of edges are left out. The edges must not be empty, because the
    // bottom rule runs from the first to the last.
    SddBand band(height);
    for (int c = 0; c < cells.size() && c + 1 < edges.size(); ++c)
        band.Text(QRectF(edges[c] + CellPad, 4, CellWidth(edges[c], edges[c + 1]), height - 4), cells[c], font,
                  Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
    for (const qreal x : edges)
        band.Line(x, 0, x, height);
    band.Line(edges.first(), height, edges.last(), height);
    return band;
}

int SddBandReport::RowLines(const QList<qreal> &edges, const QStringList &cells, const QList<int> &skip)
{
    int lines = 1;
    for (int c = 0; c < cells.size() && c + 1 < edges.size(); ++c)
        if (!skip.contains(c))
            lines = MeasureLines(cells[c], CellWidth(edges[c], edges[c + 1]), lines);
    return lines;
}

SddBand SddBandReport::CaptionedText(const QString &caption, const QString &text, qreal textX, int unit)
{
    const qreal width = BandWidth - textX - CellPad;
    // Two lines at the default unit give 26 x 2 + 26 = 78 pixels. The value is measured at the
    // same width it is drawn in, otherwise its last lines could fall outside the band.
    SddBand band(RowHeight(MeasureLines(text, width), unit));
    band.Text(QRectF(CellPad, 4, textX - 2 * CellPad, 18), caption, CaptionFont());
    band.Text(QRectF(textX, 4, width, band.height - 4), text, ValueFont(),
              Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
    band.SideRules();
    band.Line(0, band.height, BandWidth, band.height);
    return band;
}

int SddBandReport::MeasureLines(const QString &text, qreal width, int minimum)
{
    // Measured in the one shipped family at 13 pixels (10 pt at 96 dpi), as a word-wrapping memo of that width
    // lays it out: words move to the next line whole; a word wider than the line is broken.
    static TextMeasurer measurer(96);
    const TextMeasurer::Font &font = measurer.Get(QStringLiteral("DejaVu Sans"), 10);
    // Greedy wrapping: at width 100 with a blank of 4, words of 60 and 50 need 114 and take two
    // lines. An empty paragraph counts as one line.
    int lines = 0;
    const QStringList paragraphs = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
    for (const QString &paragraph : paragraphs) {
        ++lines;
        qreal x = -1;   // the width used on the line; -1 at a line's start
        const qreal blank = font.Width(u' ');
        for (const QString &word : paragraph.split(u' ')) {
            const qreal wordWidth = font.Width(word);
            if (x >= 0 && x + blank + wordWidth <= width) {
                x += blank + wordWidth;
                continue;
            }
            if (x >= 0)
                ++lines;
            x = wordWidth;
            // A word wider than the line is broken at the line's width.
            while (width > 0 && x > width) {
                ++lines;
                // A word of 250 at width 100 takes three lines and leaves 50 used on the last,
                // where the next word may follow.
                x -= width;
            }
        }
    }
    return std::max(lines, minimum);
}

QString SddBandReport::SpaceAfterCommas(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    // "a,b" becomes "a, b", while "a ,b" and a comma at the very end stay as they are.
    for (int i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == u',' && (i == 0 || text[i - 1] != u' ') && i + 1 < text.size() && text[i + 1] != u' ')
            out += u' ';
    }
    return out;
}

QString SddBandReport::OneLine(const QString &text)
{
    // CR LF goes first, or the pair would become two blanks. "A,B" and "C" on two lines give "A, B
    // C " with the closing blank.
    QString line = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    line.replace(u'\n', u' ').replace(u'\r', u' ');
    return SpaceAfterCommas(line + u' ');
}
