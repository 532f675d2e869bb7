#pragma once
// The band engine of the solution-definition printouts. A printout adds bands (title, group header and footer,
// detail and child bands) one below the other; the engine lays them out on US Letter pages in 96-dpi report pixels,
// adds the page header and footer to every page and keeps the pages as a page model of positioned texts, rules and
// boxes. The model is painted on any paged device: the program's printer, the preview dialog or a PDF writer.
#include <QColor>
#include <QLineF>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QPagedPaintDevice;
class QTextDocument;
class QWidget;

struct SddFont
{
    QString family = QStringLiteral("DejaVu Sans");
    int pointSize = 8;
    bool bold = false;
    bool underline = false;
    bool italic = false;
};

struct SddItem
{
    enum Kind { Text, Line, Box, RichText };
    Kind kind = Text;
    QRectF rect;      // a text's cell or a box; for a line its end points are the top-left and bottom-right corners
    QString text;
    SddFont font;
    QColor color = Qt::black;
    int flags = 0;    // Qt alignment and word-wrap flags of a text
    qreal penWidth = 1; // a line's or box's width in report pixels
    // RichText: the laid-out document and the top of the slice of it this item shows; text holds the slice's
    // lines.
    std::shared_ptr<QTextDocument> document;
    qreal documentTop = 0;

    QLineF line() const { return QLineF(rect.topLeft(), rect.bottomRight()); }
};

struct SddPage
{
    QList<SddItem> items;   // in page coordinates
};

// One band: its height and its items in band coordinates (x from the left margin, y from the band's top).
class SddBand
{
public:
    explicit SddBand(qreal height = 0) : height(height) {}

    SddItem &Text(const QRectF &cell, const QString &text, const SddFont &font, int flags = 0,
                  const QColor &color = Qt::black);
    void Line(qreal x1, qreal y1, qreal x2, qreal y2, qreal penWidth = 1);
    void Box(const QRectF &box);
    // The frame lines at the band's left and right edges, over its whole height.
    void SideRules();

    qreal height;
    QList<SddItem> items;
};

class SddBandReport
{
public:
    static constexpr qreal PageWidth = 816;     // US Letter at 96 dpi
    static constexpr qreal PageHeight = 1056;
    static constexpr qreal TopMargin = 96;      // 1 inch
    static constexpr qreal BottomMargin = 72;   // 0.75 inch
    static constexpr qreal SideMargin = 48;     // 0.5 inch
    static constexpr qreal BandWidth = PageWidth - 2 * SideMargin;
    static constexpr qreal HeaderHeight = 28;
    static constexpr qreal FooterHeight = 24;

    // name: the printout's name after "Solution Definition Document - "; footer: the text at the footer's left.
    SddBandReport(const QString &name, const QString &footer, bool pageNumbers = true);

    // A form of its own: its page title without the printout prefix, its top and bottom margins, and a page footer
    // band in place of the company line and page number; set before the first band is added.
    void SetTitle(const QString &title) { m_title = title; }
    void SetMargins(qreal top, qreal bottom)
    {
        m_topMargin = top;
        m_bottomMargin = bottom;
    }
    void SetPageFooter(const SddBand &band) { m_footerBand = band; }
    // A band repeated at the top of every page below the page header; set before the first band is added.
    void SetPageHeading(const SddBand &band) { m_heading = band; }
    // The band below the last one; on a new page when newPage or when it does not fit on this one.
    void Add(const SddBand &band, bool newPage = false);
    // A rich text across the band, laid out at the band's width and continued on as many pages as it needs,
    // each page's slice ending at a line's end.
    void AddDocument(const std::shared_ptr<QTextDocument> &document);
    // The page model with the page header and footer on every page.
    const QList<SddPage> &Pages();
    const QString &Title() const { return m_title; }

    // Paints every page on the device (US Letter, no margins of its own); progress is told the page painted.
    void Paint(QPagedPaintDevice &device, const std::function<bool(int page)> &progress = {});
    // "Print": the pages go to the program's printer with a progress window; otherwise the preview dialog opens
    // and this returns when it is closed.
    void PrintOrPreview(bool print, QWidget *parent);

    static SddFont CaptionFont() { return SddFont{}; }
    static SddFont ValueFont()
    {
        SddFont f;
        f.bold = true;
        return f;
    }
    // The number of lines the text takes word-wrapped at that width, at least minimum: chained over the cells of a
    // row it gives the row's largest count.
    static int MeasureLines(const QString &text, qreal width, int minimum = 1);
    // A row of word-wrapping cells between column rules at the edges (one more edge than cells), rules and band
    // as tall as height, a rule at the bottom.
    static SddBand RuledRow(const QList<qreal> &edges, const QStringList &cells, const SddFont &font, qreal height);
    // The largest line count of the cells at their widths between the edges, the cells in skip left out.
    static int RowLines(const QList<qreal> &edges, const QStringList &cells, const QList<int> &skip = {});
    // A caption at the left and a word-wrapping value from textX across the band, its side rules unit x lines +
    // unit tall, a rule at the bottom.
    static SddBand CaptionedText(const QString &caption, const QString &text, qreal textX, int unit = 26);
    // The width a cell's text has between two edges.
    static qreal CellWidth(qreal left, qreal right) { return right - left - 2 * CellPad; }
    static constexpr qreal CellPad = 3;
    // 26 x lines + 26: the height of a growing row.
    static qreal RowHeight(int lines, int unit = 26) { return qreal(unit) * lines + unit; }
    // A blank after every comma that has no blank on either side, so that word-wrap can break at commas.
    static QString SpaceAfterCommas(const QString &text);
    // An SQL or expression text on one line: each line break (CR LF, LF or CR) becomes a blank, one blank is
    // appended, blanks after commas.
    static QString OneLine(const QString &text);

private:
    void newPage();
    qreal footerHeight() const { return m_footerBand.items.isEmpty() ? FooterHeight : m_footerBand.height; }

    QString m_title;
    QString m_footer;
    bool m_pageNumbers;
    SddBand m_heading;
    SddBand m_footerBand;
    qreal m_topMargin = TopMargin, m_bottomMargin = BottomMargin;
    QList<SddPage> m_pages;
    qreal m_y = 0;
    bool m_finished = false;
};
