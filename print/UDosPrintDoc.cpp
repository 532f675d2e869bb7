/*
 * Turns tagged text lines into the byte stream of a text-mode printer. AddLine stores a line, lets
 * ScanTags and ProcessTag switch the section flags, then swallows it as a command, keeps it for a
 * section or emits it to m_output, counting lines to see when the page is full. BreakPage and
 * EndPage repeat footers and headers around a form feed. Print comes last: it places the held-back
 * report footer, closes the page and submits m_output. PrinterCommands must be set before the
 * first page end, because EndPage takes command lines from it.
 */
#include "print/UDosPrintDoc.h"

#include "foundation/uGeneralFunctions.h"
#include "foundation/uKorvexIni.h"
#include "platform/Cp437.h"
#include "platform/Dialogs.h"
#include "platform/PrintSpool.h"
#include "query/MarkupText.h"
#include "print/PrintFiles.h"

#include <QDir>

namespace {

const QString FormFeedLine = QString(QChar(0x0C));
const QString EndOfFileLine = QStringLiteral("</ENDOFFILE>");

int WholeNumber(QStringView text, const QString &what)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value (%2)").arg(text.trimmed(), what));
    return value;
}

// Drawn puts the user's own characters back before the encoding to one byte each. The last line
// gets its CR LF too.
QByteArray Bytes(const QStringList &lines)
{
    QByteArray out;
    for (const QString &line : lines)
        out += Cp437::EncodeBytes(MarkupText::Drawn(line)) + "\r\n";
    return out;
}

} // namespace

QString TDosPrintDoc::CommandText(const QString &line)
{
    QString out;
    for (const QString &item : line.split(QLatin1Char(' '))) {
        // An empty item, from two blanks in a row or a leading blank, ends the command: "#27 E
        // remark" gives ESC E and the remark is not sent.
        if (item.isEmpty())
            break;
        if (item.startsWith(QLatin1Char('#')))
            out += QChar(WholeNumber(QStringView(item).mid(1), QStringLiteral("printer command ") + item));
        else
            out += item;
    }
    return out;
}

void TDosPrintDoc::InsertCommands(const QString &section)
{
    bool inSection = false;
    for (const QString &line : PrinterCommands) {
        const QString header = line.trimmed().toLower();
        if (header.startsWith(QLatin1Char('<'))) {
            // A section runs from its header to the next line that starts with "<", compared
            // without case or outer blanks. The lines go straight to m_output, so they do not
            // count towards the page length.
            inSection = header == section.trimmed().toLower();
            continue;
        }
        if (!inSection || header == QLatin1String("{commandend}"))
            continue;
        m_output << CommandText(line);
    }
}

QByteArray TDosPrintDoc::OutputBytes() const
{
    return Bytes(m_output);
}

// ---------------------------------------------------------------------------------------------------------------
// Receiving lines

void TDosPrintDoc::ScanTags(const QString &line)
{
    const qsizetype at = line.indexOf(QLatin1String("</"));
    if (at < 0)
        return;
    // Each piece ends at a ">", and a last piece without one runs to the end of the line. Text in
    // front of the first "</" is not looked at.
    QStringView rest = QStringView(line).mid(at);
    while (!rest.isEmpty()) {
        const qsizetype gt = rest.indexOf(u'>');
        const QStringView piece = gt < 0 ? rest : rest.left(gt + 1);
        rest = gt < 0 ? QStringView() : rest.mid(gt + 1);
        ProcessTag(piece);
    }
}

void TDosPrintDoc::ProcessTag(QStringView piece)
{
    const qsizetype blank = piece.indexOf(u' ');
    QString name;
    QStringView params;
    // "</LINESPERPAGE 66>" splits at the blank into the name and the parameters "66>". A tag
    // without a blank loses its ">" below and has no parameters.
    if (blank > 0) {
        name = piece.left(blank).trimmed().toString().toUpper();
        params = piece.mid(blank + 1);
    }
    if (name.isEmpty()) {
        name = (piece.endsWith(u'>') ? piece.chopped(1) : piece).trimmed().toString().toUpper();
        params = QStringView();
    }
    if (!name.startsWith(QLatin1String("</")))
        return;
    const QStringView tag = QStringView(name).mid(2);
    bool command = true;
    if (tag == u"PHSTART" || tag == u"PHEND")
        m_inPageHeader = tag == u"PHSTART";
    else if (tag == u"PFSTART" || tag == u"PFEND")
        m_inPageFooter = tag == u"PFSTART";
    else if (tag == u"THSTART" || tag == u"THEND")
        m_inTableHeader = tag == u"THSTART";
    else if (tag == u"TFSTART" || tag == u"TFEND")
        m_inTableFooter = tag == u"TFSTART";
    else if (tag == u"RFSTART" || tag == u"RFEND")
        m_inReportFooter = tag == u"RFSTART";
    else if (tag == u"TABLESTART")
        m_inTable = true;
    else if (tag == u"TABLEEND") {
        m_inTable = false;
        EmitList(m_tableFooter);
        EmitList(m_pageFooter);
    } else if (tag == u"LINESPERPAGE")
        LinesPerPageTag(params);
    else if (tag == u"NOPAGESKIP")
        m_pageSkip = false;
    else if (tag == u"NEWPAGE")
        EndPage();
    else {
        // PAGENO and unknown tags leave the line to be printed or replaced by AddLine, while a
        // known tag makes AddLine drop the whole line.
        command = false;
        if (tag == u"PAGENO") {
            m_pageNoPending = true;
            m_pageNumbersUsed = true;
        }
    }
    if (command)
        m_commandLine = true;
}

void TDosPrintDoc::LinesPerPageTag(QStringView params)
{
    const qsizetype gt = params.indexOf(u'>');
    const QStringList items = (gt < 0 ? params : params.left(gt)).trimmed().toString().split(QLatin1Char(','));
    m_linesPerPage = WholeNumber(items.value(0), QStringLiteral("LINESPERPAGE"));
    // The literal is split because "\x1BC" would be read as one long hex escape. For "66,z10" this
    // sends ESC C with character 66, and the block below adds ESC j with character 10.
    m_output << QStringLiteral("\x1B" "C") + QChar(m_linesPerPage);
    for (int i = 1; i < 3 && i < items.size(); ++i) {
        const QString option = items[i].trimmed();
        if (option.startsWith(QLatin1Char('z')))
            m_reverseFeed = WholeNumber(QStringView(option).mid(1), QStringLiteral("LINESPERPAGE"));
        else if (option.startsWith(QLatin1Char('Z')))
            WholeNumber(QStringView(option).mid(1), QStringLiteral("LINESPERPAGE"));
        if (i == 1 && (option.startsWith(QLatin1Char('z')) || option.startsWith(QLatin1Char('Z'))))
            m_reverseFeedUsed = true;
    }
    if (m_reverseFeedUsed)
        m_output << QStringLiteral("\x1B" "j") + QChar(m_reverseFeed);
}

void TDosPrintDoc::Emit(const QString &line)
{
    m_output << line;
    ++m_linesOnPage;
}

void TDosPrintDoc::EmitList(const QStringList &lines)
{
    for (const QString &line : lines)
        Emit(line);
}

void TDosPrintDoc::EmitPageNumber()
{
    // The number line bypasses Emit, so it is not counted in m_linesOnPage.
    m_output << QStringLiteral("Page No ") + QString::number(++m_pageNumber);
    m_pageNumbered = true;
}

void TDosPrintDoc::AddLine(const QString &line)
{
    m_received << line;
    ScanTags(line);
    if (m_commandLine) {
        m_commandLine = false;
        return;
    }
    if (m_inPageHeader) {
        m_pageHeader << line;
        Emit(line);
    } else if (m_inPageFooter) {
        // Page footer lines are only kept here and first appear at a page break or the table's
        // end. Page header, table header and table footer lines are kept and printed at once.
        m_pageFooter << line;
    } else if (m_inTableHeader) {
        m_tableHeader << line;
        Emit(line);
    } else if (m_inTableFooter) {
        m_tableFooter << line;
        Emit(line);
    } else if (m_pageNoPending) {
        if (!m_pageNumbered) {
            EmitPageNumber();
            m_pageNoPending = false;
        } else {
            Emit(line);
        }
    } else if (m_inReportFooter) {
        m_reportFooter << line;
    } else {
        Emit(line);
    }
    if (PageBreakPending)
        BreakPage();
    else if (m_inTable &&
             m_linesOnPage > m_linesPerPage - int(m_pageFooter.size()) - int(m_tableFooter.size()) - 6)
        PageBreakPending = true;
}

// ---------------------------------------------------------------------------------------------------------------
// Pages

void TDosPrintDoc::BreakPage()
{
    // Footers must go out before EndPage sends the form feed, headers after it. EndPage also
    // clears m_linesOnPage, so the repeated headers count towards the new page.
    EmitList(m_tableFooter);
    EmitList(m_pageFooter);
    EndPage();
    m_linesOnPage = 0;
    EmitList(m_pageHeader);
    if (m_pageNumbersUsed)
        EmitPageNumber();
    if (m_inTable)
        EmitList(m_tableHeader);
    PageBreakPending = false;
}

void TDosPrintDoc::EndPage()
{
    if (m_pageSkip) {
        InsertCommands(QStringLiteral("<pageend>"));
        // SuppressNewPage: forms printed one after another, each page end an empty line instead of a form feed.
        m_output << (SuppressNewPage ? QString() : FormFeedLine);
        InsertCommands(QStringLiteral("<pagestart>"));
    }
    // Kept for PlaceReportFooter, which may withdraw a closing NEWPAGE and then needs the length
    // of the page before it.
    m_linesOnEndedPage = m_linesOnPage;
    m_linesOnPage = 0;
    m_pageNumbered = false;
    m_pageEnded = true;
}

void TDosPrintDoc::PlaceReportFooter()
{
    const bool endMark = !m_received.isEmpty() && m_received.last() == EndOfFileLine;
    const qsizetype endAt = endMark ? m_output.lastIndexOf(EndOfFileLine) : -1;
    if (m_reportFooter.isEmpty()) {
        if (endAt >= 0)
            m_output.removeAt(endAt);
        return;
    }
    if (!m_pageEnded)
        m_linesOnEndedPage = m_linesOnPage;
    // The footer goes onto the last page: the one a final NEWPAGE would have closed when that is withdrawn.
    int lastPageLines = m_linesOnPage;
    if (endMark) {
        m_received.removeLast();
        if (endAt >= 0)
            m_output.removeAt(endAt);
        // With 40 lines, NEWPAGE and the end mark, m_linesOnPage counts only what followed the
        // page end. Once NEWPAGE is withdrawn, the 40 in m_linesOnEndedPage decides whether the
        // footer fits.
        if (!m_received.isEmpty() && m_received.last().trimmed() == QLatin1String("</NEWPAGE>")) {
            m_received.removeLast();
            if (endAt > 0)
                m_output.removeAt(endAt - 1);
            lastPageLines = m_linesOnEndedPage;
        }
    }
    if (int(m_reportFooter.size()) + lastPageLines < m_linesPerPage) {
        EmitList(m_reportFooter);
        EmitList(m_pageFooter);
    } else {
        BreakPage();
        EmitList(m_reportFooter);
    }
}

void TDosPrintDoc::Print()
{
    PlaceReportFooter();
    for (QString &line : m_output)
        if (line == EndOfFileLine)
            line.clear();
    const QString pageEnd = SuppressNewPage ? QString() : FormFeedLine;
    // A document that already closes with a page end gets no second one, which would feed an empty
    // page.
    if (m_output.isEmpty() || m_output.last() != pageEnd)
        EndPage();

    const QString folder = WorkingFolder();
    const QString received = QDir(folder).filePath(QStringLiteral("DPFile1.txt"));
    const QByteArray receivedBytes = Bytes(m_received);
    QFile r(received);
    if (!r.open(QIODevice::WriteOnly | QIODevice::Truncate) || r.write(receivedBytes) != receivedBytes.size())
        throw EInOutError(QStringLiteral("Unable to write the print file %1").arg(QDir::toNativeSeparators(received)));
    r.close();

    // DPFile1.txt is overwritten by each print, whereas the printer's copy gets a unique name. The
    // first must be written in full, or the exception stops the job before it is submitted.
    const QString spool = WriteUniqueSpool(QStringLiteral("dpfile"), OutputBytes());
    PrintSpool::instance().Submit(PrintSpool::ConfiguredCommand(ReadIniValue(QStringLiteral("DocPrintCommand"))), spool,
                                  true);
}

void TDosPrintDoc::Preview()
{
    ShowMessage(QStringLiteral("Preview option not available for text format."));
}
