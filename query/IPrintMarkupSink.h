#pragma once
// What the IView's print writer (TInformationView) needs of a print engine: it hands every brace-tag markup line
// to AddLine, asks about page fullness and page breaks, keeps the page numbers of its page skips and its index page,
// and finally has the report printed, previewed or saved. The print engines (print/) implement it, so the query
// engine never depends on them.
#include <QString>

class TextMeasurer;

class IPrintMarkupSink
{
public:
    virtual ~IPrintMarkupSink() = default;

    // The text-mode engine: column widths of table headers are characters, not device pixels, and the report
    // goes out through SaveOutput and PrintFile.
    virtual bool IsTextMode() const { return false; }

    // ---- Writing
    virtual void AddLine(const QString &line) = 0;
    virtual bool IsPageFull() = 0;
    // Set while the current page is nearly full, cleared at the next page.
    virtual bool IsPageBreakPending() const = 0;
    virtual void SetPrintLogo(bool on) = 0;
    virtual void SetPrintPageNumbers(bool on) = 0;
    // The page number the engine prints (advanced by the writer at each page skip), the offset of the first
    // page number set up for the workstation, and the pages written so far.
    virtual int PageNumber() const = 0;
    virtual void SetPageNumber(int number) = 0;
    virtual int StartingPageOffset() const = 0;
    virtual int PageCount() const = 0;

    // ---- Margins, in inches
    virtual void SetLeftMargin(float inches) = 0;
    virtual void SetRightMargin(float inches) = 0;
    virtual void SetTopMargin(float inches) = 0;
    virtual void SetBottomMargin(float inches) = 0;

    // ---- Output
    virtual void Print() = 0;
    virtual void Preview() = 0;
    virtual void SaveToFile(const QString &fileName) = 0;
    // The text-mode engine's own steps: its output saved as a report file, and its printed output handed to the
    // print command. The graphic engine has neither; the writer calls them only in text mode.
    virtual void SaveOutput(const QString & /*fileName*/) {}
    virtual void PrintFile() {}

    // Text measured as on the device: the writer wraps cells and sizes columns with it.
    virtual TextMeasurer &DeviceMeasurer() = 0;
};
