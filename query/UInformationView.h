#pragma once
// TInformationView: an IView run straight into brace-tag print markup instead of a result grid. The rows are
// evaluated by the ordinary engine (SQLs, column expressions, filter, grouping, subtotal levels, balances, totals);
// everything the grid would show is written as markup lines into a print engine: a page header and footer, one
// table with a multi-line column header, value rows wrapped to the column widths, group headings, subtotal and
// balance rows, carried-forward and brought-forward totals at page ends, page skips, a grand total and the query's
// footer lines. With IndexPage set each group heading is also listed with its page number in "indexPage.txt" of the
// working folder, which the runner prints after the report.
//
// The runner sets the query name, calls Prepare once (the parameter form shows there), and for every output sets
// Engine and calls PrintView; each call runs the SQLs again from the first record.
#include "query/IPrintMarkupSink.h"
#include "query/uKorvexQuery.h"

#include <QFile>
#include <QString>
#include <QStringList>

class TInformationView : public TKorvexQuery
{
public:
    TInformationView();
    ~TInformationView() override;

    // Where every markup line goes; not owned.
    IPrintMarkupSink *Engine = nullptr;
    // Each group heading is recorded in the index page file (QUERYMASTER.PrintIndexPage).
    bool IndexPage = false;

    // The line being written, the text of each column still to come on the following lines, and the subtotal,
    // heading or balance row being assembled; one entry per column.
    QStringList LineValues, PendingValues, RowBuffer;
    bool MoreLines = false;
    bool FirstLine = false;
    int CaptionCol = 1;          // 1-based position of the report's caption column
    QString GroupHeading;        // the last group heading written

    // Runs the query and writes the whole report into Engine, then hands it on: "preview", "print" or
    // "sendtofile" (to fileName).
    void PrintView(const QString &mode, const QString &fileName = QString());
    // "indexPage.txt" in the working folder.
    static QString IndexPageFile();

    // ---- The engine's operations, writing markup instead of grid rows
    void SetGrid(ResultGrid *grid) override;
    void StartReport() override;
    void CreateColumns() override;
    void LevelLineSpace() override;
    void PrintSubtotalFooter(int levelIndex) override;
    void PrintSubtotalHeading() override;
    void PrintGrandTotal() override;
    void PrintBalanceCaption(bool closing, int captionColumn, int level) override;
    void ProcessRows() override;

private:
    enum class Cells { Value, Header, Buffer };

    void WriteGroupHeading(const SubtotalLevel &l, const QString &caption) override;
    // The balance's general text into the row buffer (empty for a zero with ZeroOff); a running total adds x.
    QString WriteBalanceCell(int i, const QString &value, const Number &x, Number &runningPart) override;

    void writeReport();
    void addLine(const QString &line);
    // One markup line of the next value row; empty when the line is suppressed or no row was accepted.
    QString writeNextLine();
    // Wraps every visible column: LineValues gets what fits, PendingValues the rest; sets MoreLines.
    void wrapPending();
    // Removes the field marks from LineValues; true when the line is suppressed by them.
    bool stripFieldMarks();

    // ---- Markup pieces
    QString sectionTextLine(int n, bool header, const QString &text) const;
    QString sectionBlankLine() const;
    void writePageHeader();
    void writePageFooter();
    void writeQueryFooters();
    QString tableHeader();
    QString headingRow(const QStringList &texts, bool line);
    QString valueRow(const QStringList &texts, Cells kind, bool line, bool bufferStyle);
    QString blankRow(bool line);
    QString closingRow() const;
    QString lineFlag(bool line) const;
    void writeBuffer(bool line);
    void writePageSkip();
    void writeCarriedForward();
    void writeCaptionRow();
    void writeIndexLine();
    void emptyBuffer();
    void putBuffer(int column, const QString &text);

    // ---- Cells and widths
    QString formatCell(int column, const QString &text, Cells kind);
    // The column's width in device pixels, or in characters for the text engine's table header.
    int columnWidth(int column, bool characters);
    bool visible(int column) const;

    // Values of the innermost level (or the grand totals without levels) for the carried-forward rows.
    bool totalsForCarry(QStringList &values);

    ResultGrid *m_measureGrid = nullptr;
    QFile m_indexFile;
    bool m_rowAccepted = false;
    int m_outputRows = 0;
    int m_dbRowVar = -1;
    QString m_innerCaptionColumn;       // CaptionColumn of the innermost subtotal level, as stored
    std::vector<char> m_repeated;       // per column: the value repeats the previous row's (NoRepeat)
    // QUERYMASTER values read once per PrintView.
    QString m_fontName;
    int m_fontSize = 12;
    bool m_bold = false, m_headingLineSpace = false, m_lineSpace = false, m_pageTotals = false;
    bool m_reportStyle = false, m_pageNoMarks = false;
};
