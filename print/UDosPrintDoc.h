#pragma once
// The text printer of documents: the filled text-mode print format, lines of finished text with angle tags
// ("</NAME parameters>") that mark page sections, the table, page breaks, the page-number line and the page length.
// Lines are kept in memory; Print places the report footer, ends the last page, keeps the received lines in
// "DPFile1.txt" and hands the output, in a file of its own, to the configured print command (Korvex.INI
// "DocPrintCommand"). The document printer has no preview.
#include "print/UDosPrint.h"

#include <QStringList>

class TDosPrintDoc : public TDosPrint
{
public:
    TDosPrintDoc() = default;

    // The print format's command block, set by the filler before its first line.
    QStringList PrinterCommands;
    // The output lines of one section of the command block ("<reportstart>", "<pagestart>", ...).
    void InsertCommands(const QString &section);

    void AddLine(const QString &line) override;
    bool IsPageFull() override { return PageBreakPending; }
    void Print() override;
    void Preview() override;

    const QStringList &Received() const { return m_received; }
    const QStringList &Output() const { return m_output; }
    // The output as the printer gets it: one byte per character, CR LF line ends.
    QByteArray OutputBytes() const;
    // The lines of one command line ("#27 #69" gives ESC "E"); EConvertError for a "#" without a number.
    static QString CommandText(const QString &line);

private:
    void ScanTags(const QString &line);
    void ProcessTag(QStringView piece);
    void LinesPerPageTag(QStringView params);
    void Emit(const QString &line);
    void EmitList(const QStringList &lines);
    void EmitPageNumber();
    void BreakPage();
    void EndPage();
    void PlaceReportFooter();

    QStringList m_received, m_output;
    QStringList m_pageHeader, m_pageFooter, m_tableHeader, m_tableFooter, m_reportFooter;
    bool m_inPageHeader = false, m_inPageFooter = false, m_inTableHeader = false, m_inTableFooter = false;
    bool m_inReportFooter = false;
    bool m_inTable = false;
    bool m_pageSkip = true;
    bool m_commandLine = false;
    bool m_pageNoPending = false;
    bool m_pageNumbersUsed = false;
    bool m_pageNumbered = false;
    bool m_pageEnded = false;
    bool m_reverseFeedUsed = false;
    int m_linesPerPage = 72;
    int m_linesOnPage = 0;
    int m_linesOnEndedPage = 0;
    int m_pageNumber = 0;
    int m_reverseFeed = 0;
};
