#pragma once
// The graphic print engine: brace-tag markup laid out into pages on a paged paint device.
//
// Lines handed over with AddLine are laid out against the device's page (the pagination pass) and written, numbered,
// into the engine's spool with a page-number and a page-start mark at every page end. Print, PrintPages and the
// preview read the spool back and draw it (the rendering pass), taking page ends only from those marks.
//
// Layout runs at LayoutResolution pixels per inch whatever the device (the markup's pixel values keep one size); the
// painter is scaled to the device. The preview draws a page into an image at 108 pixels per inch with the same code.
// Errors are exceptions (EConvertError, EListError, EInOutError); the operation that raised one ends its print job and
// removes the spool. The engine is the IView print writer's sink (query/IPrintMarkupSink.h).
#include "platform/TextMeasurer.h"
#include "print/MarkupTag.h"
#include "query/IPrintMarkupSink.h"
#include "print/ReportSpool.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPagedPaintDevice>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

class TPrintReport : public IPrintMarkupSink
{
public:
    // Shows the preview of an engine (a window of print_ui) and returns when it closes.
    using PreviewPresenter = std::function<void(TPrintReport &)>;
    static void SetPreviewPresenter(PreviewPresenter presenter);

    explicit TPrintReport(QPagedPaintDevice *device);
    virtual ~TPrintReport();
    TPrintReport(const TPrintReport &) = delete;
    TPrintReport &operator=(const TPrintReport &) = delete;

    void Print() override;
    void AddLine(const QString &line) override;
    bool IsPageFull() override;
    virtual void BeginReport(bool firstPageIsOne);
    void Preview() override;
    void SetLeftMargin(float inches) override;
    void SetRightMargin(float inches) override;
    void SetBottomMargin(float inches) override;
    void SetTopMargin(float inches) override;

    void InitPage();
    void ReadStartingPageNo();
    void PrintPages(int first, int last);
    // A spool that this engine did not write: UseSpoolFile, then PreviewSpool or PrintPages.
    void UseSpoolFile(const QString &path);
    void PreviewSpool();
    void SaveToFile(const QString &fileName) override;

    // Settings, set after BeginReport and before the first line.
    bool PrintPageNumbers = false;
    bool PrintLogo = false;
    bool HasPageFooter = false;
    int TrailingSpace = 0;
    bool ReportStyle = true;
    bool SuppressNewPage = false;
    bool PrintOnlyPageNumber = false;
    // Set by the engine, read by the writers after each table row.
    bool PageBreakPending = false;
    int PageNo = 0;

    int LayoutResolution() const { return m_layoutDpi; }
    void SetLayoutResolution(int dotsPerInch) { m_layoutDpi = dotsPerInch > 0 ? dotsPerInch : 300; }
    int StartingPageOffset() const override { return m_startingOffset; }
    int PageCount() const override { return int(m_pageIndex.size()); }

    // The IView print writer's view of the settings above, and the measurer of the print layout.
    bool IsPageBreakPending() const override { return PageBreakPending; }
    void SetPrintLogo(bool on) override { PrintLogo = on; }
    void SetPrintPageNumbers(bool on) override { PrintPageNumbers = on; }
    int PageNumber() const override { return PageNo; }
    void SetPageNumber(int number) override { PageNo = number; }
    TextMeasurer &DeviceMeasurer() override { return *m_printMeasurer; }
    QString SpoolFileName() const { return m_spool.FileName(); }

    // Preview support: the page shown (0 for the first), navigation answering the refusal message ("" when the
    // page changed) and the page image at the preview resolution.
    static constexpr int PreviewResolution = 108;
    int PreviewPosition() const { return m_previewPos; }
    QString FirstPageClick();
    QString PrevPageClick();
    QString NextPageClick();
    QString LastPageClick();
    QString GoToPageChange(int number);
    const QImage &PreviewImage() const { return m_image; }
    QSize PreviewPageSize() const { return QSize(m_previewWidth, m_previewHeight); }
    // Draws page (1 for the first; the page shown is drawn again) as the go-to list reaches it and copies the image.
    void RenderPreviewPage(int page, QImage &image);

    // What the rendering pass drew, kept while SetDrawLog(true): positions in layout pixels of the surface.
    struct Drawn
    {
        enum Kind { Text, Line, Box } kind = Text;
        int sheet = 0;   // 1 for the first sheet of a print job or the preview page shown
        QString text;
        int x = 0, y = 0, x2 = 0, y2 = 0;
        QString font;
        int size = 0;
        int style = 0;   // TextMeasurer style bits
    };
    void SetDrawLog(bool on) { m_logging = on; }
    const std::vector<Drawn> &DrawLog() const { return m_log; }
    void ClearDrawLog() { m_log.clear(); }

    // The layout state, for tests of the geometry.
    struct Geometry
    {
        int pageWidth, pageHeight, left, right, top, bottom, x, y, tableLeft, pageHeaderHeight, rowHeight;
    };
    Geometry CurrentGeometry() const;

protected:
    // The folder of spool files: the program's working folder.
    QString WorkingFolder() const;

private:
    struct PrintFont
    {
        QString name = QStringLiteral("Arial");
        int size = 8;
        QColor colour = Qt::black;
        int style = 0;
    };
    struct Column
    {
        int left = 0;
        int top = 0;
        PrintFont font;
        int width = 0;
        int number = 0;
        QString align;
        bool vline = true;
    };
    struct StartPoint
    {
        int x, y, width;
    };
    enum class Pass { Paginating, Rendering };
    enum class Section { None, PageHeader, PageFooter, ReportFooter, TableHeader };
    struct Segment
    {
        qsizetype start, length;
        bool tag;
    };

    // Pagination and rendering of lines and tags
    void ProcessLine(QStringView line);
    void Tokenize(QStringView line, std::vector<Segment> &segments) const;
    void MeasureLineHeight(QStringView line, const std::vector<Segment> &segments);
    void ProcessTag(const MarkupTag &tag);
    void WalkSection(const QString &text, int endTag);
    void DrawWord(QString &word);
    void DrawTextAt(int x0, int y0, const QString &text);
    void NewLine();
    void SetPageNoFromMark(QStringView line);

    // Pages
    void EndPage();
    void StartPage();
    void EndOfReport();
    void FinishPrint();
    void PrintPageHeader();
    void PrintPageFooter();
    void PrintReportFooter();
    void DrawSection(Section which);
    void MeasureReportFooter();
    void DrawTableHeader();
    void PrintPageNumber();
    void PrintPageNoTag();
    QString BeginPageNumber(const QString &prefix);
    void EndPageNumber();
    QString &SectionText(Section which);
    void CheckRowFits();
    void TableLeft(int tableWidth);
    void RowLines(bool closingLine);

    // Spool and job
    void AppendPending(const QString &markup);
    void WritePending();
    void CloseSpoolForReading();
    void ResetForPrint();
    void LoadPageIndex();
    void StartJob();
    void EndJob();
    void NewSheet();
    void Abort();
    void ReplayToTableStart();
    // Renders the lines from the reader on; the spool's last line ends the report. A line numbered stopLine is not
    // processed and ends the reading: answers true then.
    bool RenderLines(ReportSpool::Reader &reader, qint64 stopLine, bool skipFirstPageStart);
    void ApplyLeftMargin(double inches);
    void ApplyRightMargin(double inches);
    void ApplyTopMargin(double inches);
    void ApplyBottomMargin(double inches);
    void MarginLine(const char *tag, float inches);

    // Preview
    void SetupPreviewPage();
    void ShowPage(int position);
    void ClearSections();
    void ResetDrawingState();
    bool HasReportFooter() const;

    // Fonts and drawing
    const TextMeasurer::Font &Measured(const PrintFont &font);
    const TextMeasurer::Font &Measured() { return Measured(m_font); }
    QString Shown(const PrintFont &font, const QString &text) const;
    int TextWidth(const QString &text);
    int FontHeight();
    int S(int n) const;
    int Inch(double inches, bool horizontal) const;
    bool Drawing() const { return m_pass == Pass::Rendering && m_painter && m_painter->isActive() && !m_silent; }
    void PaintText(int x0, int y0, const QString &text);
    void PaintLine(int x1, int y1, int x2, int y2, int width);
    void PaintBox(int x1, int y1, int x2, int y2, int width);
    QFont DeviceFont(const TextMeasurer::Font &font);

    static PreviewPresenter &Presenter();

    QPagedPaintDevice *m_device;
    int m_layoutDpi = 300;
    std::unique_ptr<TextMeasurer> m_printMeasurer;
    TextMeasurer m_previewMeasurer{PreviewResolution};
    TextMeasurer *m_measurer = nullptr;
    QPainter m_jobPainter;
    QPainter m_imagePainter;
    QPainter *m_painter = nullptr;
    QImage m_image;

    // Geometry
    int m_pageWidth = 0, m_pageHeight = 0, m_resX = 300, m_resY = 300;
    int m_printerWidth = 0, m_printerHeight = 0;   // the printer page in layout pixels, kept for the preview
    int m_left = 0, m_right = 0, m_top = 0, m_bottom = 0;
    int m_x = 0, m_y = 0;
    int m_lineHeight = 0, m_tallest = 0, m_rowHeight = 0;
    int m_pageHeaderHeight = 0, m_reportFooterHeight = 0;
    int m_tableLeft = 0, m_headerTop = 0, m_lastRowBottom = 0;
    int m_penWidth = 1;
    int m_trailing = 0;   // the trailing space in force (0 while a table header is drawn)

    // State
    Pass m_pass = Pass::Paginating;
    bool m_previewMode = false;
    bool m_spoolOpen = true;
    bool m_printingRange = false;
    bool m_pageHeaderPending = false;
    bool m_pageFooterDone = false;
    bool m_sheetNumbered = false;     // the sheet being printed has taken its page number
    bool m_reportFooterDone = false;
    bool m_tableHeaderOpen = false;   // a TCOL has been drawn: cells are drawn
    bool m_tableOpen = false;
    bool m_drawingTableHeader = false;
    bool m_inSection = false;         // drawing or measuring a section: no page ends
    bool m_silent = false;            // replaying without drawing
    bool m_jobRunning = false;
    int m_startingOffset = 0;
    qint64 m_lineCounter = 0;
    std::vector<std::pair<qint64, QString>> m_pending;
    QVector<ReportSpool::Line> m_pageIndex;
    ReportSpool m_spool;
    QString m_pageHeader, m_pageFooter, m_reportFooter, m_tableHeader;
    Section m_collecting = Section::None;
    std::vector<Column> m_columns;
    int m_cellIndex = 0;
    std::vector<StartPoint> m_hLines, m_vLines, m_boxes;
    QString m_brushText = QStringLiteral("clWhite");
    QString m_savedBrushText;
    QColor m_brush = Qt::white;
    PrintFont m_font;
    PrintFont m_rowFont;
    bool m_hasRowFont = false;
    std::vector<Segment> m_segments;

    // Preview
    int m_previewPos = 0;
    int m_previewWidth = 0, m_previewHeight = 0;

    // Draw log
    bool m_logging = false;
    int m_sheet = 0;
    std::vector<Drawn> m_log;

    // Fonts made for the device, by measured font
    std::vector<std::pair<const TextMeasurer::Font *, QFont>> m_deviceFonts;
};
