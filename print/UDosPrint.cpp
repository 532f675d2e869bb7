/*
 * Turns brace-tag markup into line-printer bytes in an output file, page by page, then prints,
 * saves or previews that file. AddLine feeds ProcessLine, which stores header markup for replay
 * and sends the rest as words and tags into the line in progress, m_line; WriteLine writes and
 * counts it. Line counts, PageBreakPending and tags decide when NewPage ends a page, and the next
 * markup line then replays the stored headers. OpenOutputFile must come first, and Print,
 * SaveOutput and Preview close the file, so no more lines fit after them.
 */
#include "print/UDosPrint.h"

#include "foundation/CurrentValues.h"
#include "foundation/uDebugForm.h"
#include "foundation/uKorvexIni.h"
#include "platform/Cp437.h"
#include "platform/PrintSpool.h"
#include "print/PrintFiles.h"
#include "query/MarkupText.h"

#include <QDir>
#include <QScopedValueRollback>

namespace {

const QByteArray Esc = QByteArray("\x1B");
// The literal is split because a hex escape takes as many hex digits as follow: written in one
// piece, the E would be read as part of the number.
const QByteArray Bold = QByteArray("\x1B" "E");
const QByteArray CondensedOn = QByteArray("\x0F");
const QByteArray Crlf = QByteArray("\r\n");

QString Native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QByteArray ReadWhole(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Unable to read the print file %1").arg(Native(path)));
    return f.readAll();
}

} // namespace

TDosPrint::TextPreviewPresenter &TDosPrint::Presenter()
{
    // Built on the first call, so a presenter can be registered at any point of program start. It
    // is shared by all engines.
    static TextPreviewPresenter presenter;
    return presenter;
}

void TDosPrint::SetTextPreviewPresenter(TextPreviewPresenter presenter)
{
    Presenter() = std::move(presenter);
}

TDosPrint::TDosPrint() : TPrintReport(nullptr)
{
    PrintPageNumbers = true;
    PrintLogo = true;
    ReportStyle = true;
}

TDosPrint::~TDosPrint()
{
    m_output.close();
    // A starting page number serves one report only.
    try {
        // An exception leaving a destructor would end the program, so a failed write of the
        // setting is swallowed.
        WriteIniValue(KorvexIniFolder(), QStringLiteral("startingpageno"), QStringLiteral("0"));
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Settings and the output file

void TDosPrint::SetLinesPerPage(int n)
{
    // 62 stands for itself and is the fallback for zero or less; another count loses five lines,
    // so 66 gives 61.
    LinesPerPage = (n <= 0 || n == 62) ? 62 : n - 5;
}

void TDosPrint::SetFontName(const QString &name)
{
    m_fontName = name;
    if (TraceOn())
        Trace(QStringLiteral("TDosPrint.SetFontName %1: the text printer keeps its own font").arg(name));
}

void TDosPrint::OpenOutputFile(const QString &fileName)
{
    const int start = ::ReadStartingPageNo(KorvexIniFolder());
    // The offset is added to a page count that starts at 0, then 1 is added in FinishPage: a
    // starting number of 5 gives offset 4 and the first page prints 0 + 4 + 1 = 5. Zero or a
    // negative number means numbering from 1.
    m_startingOffset = start > 0 ? start - 1 : 0;
    m_outputName = fileName;
    // QFile must not be renamed while it is open, so an earlier output is closed first.
    m_output.close();
    m_output.setFileName(fileName);
    if (!m_output.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EInOutError(QStringLiteral("Unable to create the print file %1").arg(Native(fileName)));
    // Reached only when the file opened, so a failed open does not clear an earlier failure.
    m_failed = false;
}

void TDosPrint::CloseOutput()
{
    if (m_output.isOpen())
        m_output.close();
}

// Marks the output as unusable. Print, PrintFile, SaveOutput and Preview then return without doing
// anything, until OpenOutputFile succeeds again.
void TDosPrint::Fail()
{
    m_failed = true;
    CloseOutput();
}

// A short write counts as an error too, so a full disk does not pass as a shorter report.
void TDosPrint::WriteRaw(const QByteArray &bytes)
{
    if (!m_output.isOpen())
        throw EInOutError(QStringLiteral("The text print file is not open"));
    if (m_output.write(bytes) != bytes.size())
        throw EInOutError(QStringLiteral("Unable to write the print file %1").arg(Native(m_outputName)));
}

// ---------------------------------------------------------------------------------------------------------------
// The interface of the engines

void TDosPrint::BeginReport(bool)
{
}

// The four margin setters have empty bodies: they satisfy the interface, and margin tags leave the
// text output unchanged.
void TDosPrint::SetLeftMargin(float)
{
}

void TDosPrint::SetRightMargin(float)
{
}

void TDosPrint::SetBottomMargin(float)
{
}

void TDosPrint::SetTopMargin(float)
{
}

// The failure is recorded and the file closed before the exception goes on, so a half-written
// report is not printed by a later call.
void TDosPrint::AddLine(const QString &line)
{
    try {
        ProcessLine(line);
    } catch (...) {
        Fail();
        throw;
    }
}

// Asking has a side effect: a yes sets PageBreakPending, and the next TREND tag then closes the
// table and starts a new page.
bool TDosPrint::IsPageFull()
{
    if (m_lineCount >= LinesPerPage) {
        PageBreakPending = true;
        return true;
    }
    return false;
}

// Ends the page in progress once. The flag also tells NewPage that this page already has its
// number and form feed, so that it is not counted twice.
void TDosPrint::EndLastPage()
{
    if (m_justFinished)
        return;
    FinishPage();
    m_justFinished = true;
}

// A second call finds the file closed and returns, which lets PrintFile call it whether or not the
// report was already ended.
void TDosPrint::Print()
{
    if (m_failed || !m_output.isOpen())
        return;
    try {
        EndLastPage();
        CloseOutput();
    } catch (...) {
        Fail();
        throw;
    }
}

// Works only while the output is open, so it has to be called instead of Print, not after it. The
// trailer follows the last form-feed line and so lies outside the pages.
void TDosPrint::SaveOutput(const QString &)
{
    if (m_failed || !m_output.isOpen())
        return;
    try {
        EndLastPage();
        WriteRaw(SavedTrailer().toLatin1() + Crlf);
        CloseOutput();
    } catch (...) {
        Fail();
        throw;
    }
}

void TDosPrint::PrintFile()
{
    if (m_failed)
        return;
    // Ends and closes the output first; the file read back next is then complete.
    Print();
    const QByteArray output = ReadWhole(m_outputName);
    const QByteArray first = ResetCodes() + (CondensedMode ? CondensedOn : QByteArray("\x1B" "P")) + Crlf;

    // The index page's spool keeps its name (the user prints it again); every other print has a file of its own.
    const bool fixedName = SpoolFileName.compare(QLatin1String("DPFile.txt"), Qt::CaseInsensitive) != 0;
    QString path;
    if (fixedName) {
        path = QDir(WorkingFolder()).filePath(SpoolFileName);
        // The file object lives in this block, so it is closed and its buffer written out before
        // the spool is submitted below.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(first + output) != first.size() + output.size())
            throw EInOutError(QStringLiteral("Unable to create the print spool %1").arg(Native(path)));
    } else {
        path = WriteUniqueSpool(QStringLiteral("DPFile"), first + output);
    }
    // The last argument is true for a spool with a unique name and false for one with a fixed
    // name.
    PrintSpool::instance().Submit(PrintSpool::ConfiguredCommand(ReadIniValue(QStringLiteral("TextPrintCommand"))), path,
                                  !fixedName);
}

void TDosPrint::Preview()
{
    if (m_failed)
        return;
    if (m_output.isOpen()) {
        try {
            EndLastPage();
            CloseOutput();
        } catch (...) {
            Fail();
            throw;
        }
    }
    // The preview works on a copy of its own, which is removed both after a normal return and
    // after an exception. The presenter must therefore not return before its window is done with
    // the file.
    const QString spool = WriteUniqueSpool(QStringLiteral("Preview"), ReadWhole(m_outputName));
    try {
        ShowPreviewOf(spool);
    } catch (...) {
        QFile::remove(spool);
        throw;
    }
    QFile::remove(spool);
}


void TDosPrint::PreviewFile(const QString &path)
{
    ShowPreviewOf(path.isEmpty() ? QDir(WorkingFolder()).filePath(SpoolFileName) : path);
}

// Without a registered presenter the pages are still indexed, so the preview methods can be used
// directly.
void TDosPrint::ShowPreviewOf(const QString &path)
{
    IndexPreviewPages(path);
    m_previewPos = 0;
    if (Presenter())
        Presenter()(*this);
}

// ---------------------------------------------------------------------------------------------------------------
// Lines, words and tags

QByteArray TDosPrint::Prefix() const
{
    return CondensedMode ? CondensedOn : ResetCodes();
}

void TDosPrint::AppendText(QStringView text)
{
    // The bytes come from the drawn, encoded text, while the column count below uses the length of
    // the text as passed in.
    m_line += Cp437::EncodeBytes(MarkupText::Drawn(text.toString()));
    m_lineColumns += int(text.size());
}

void TDosPrint::AppendBlanks(int n)
{
    // Callers rely on this: CenterText passes a negative count when the text is wider than the
    // page.
    if (n <= 0)
        return;
    m_line += QByteArray(n, ' ');
    m_lineColumns += n;
}

// Wraps before the word that would pass the page width. A blank that ends the word counts: at
// column 74 of 80 a word of six positions still fits, at column 75 it starts a new line.
void TDosPrint::AddWord(const QString &word)
{
    if (m_lineColumns + word.size() > PageWidth)
        WriteLine();
    AppendText(word);
}

void TDosPrint::WriteLine()
{
    WriteRaw(Prefix() + m_line + Crlf);
    ++m_lineCount;
    // Cleared before the page-end check, because NewPage builds the border and page number in the
    // same buffer.
    m_line.clear();
    m_lineColumns = 0;
    // Past the paper's lines the page ends at once; the padding of a page end itself never ends a page.
    if (m_lineCount > PaperLines && !m_endingPage) {
        NewPage();
        m_lineCount = 0;
    }
}

namespace {

// The text of the tag that starts at i: up to and including the next "}", or to the end.
QStringView TagAt(QStringView text, qsizetype i)
{
    const qsizetype close = text.indexOf(u'}', i);
    return text.mid(i, close < 0 ? text.size() - i : close + 1 - i);
}

} // namespace

// Splits a line into tags and characters and routes them by the collecting flags. A line that ends
// in a tag does not end the printed line, so the next AddLine continues on it; a line that ends in
// a character does.
void TDosPrint::ProcessLine(QStringView line)
{
    if (line.isEmpty())
        return;
    // Waits for body markup to arrive before starting the page, so a report that ends right after
    // a page break gets no page with headers alone.
    if (m_pageHeaderPending && !m_pageHeaderText.isEmpty())
        StartPage();
    QString word;
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n;) {
        if (line[i] == u'{') {
            const QStringView tagText = TagAt(line, i);
            i += tagText.size();
            if (m_collectingPageHeader) {
                // Tags inside a header are stored, not carried out, since they have to run again
                // on later pages. The end tag alone is carried out at once, to stop the
                // collecting.
                m_pageHeaderText += tagText;
                if (tagText.contains(u"PHEND", Qt::CaseInsensitive))
                    ProcessTag(MarkupTag(tagText), tagText);
            } else if (m_collectingTableHeader) {
                m_tableHeaderText += tagText;
                if (tagText.contains(u"THEND", Qt::CaseInsensitive))
                    ProcessTag(MarkupTag(tagText), tagText);
            } else {
                // The word so far is placed before the tag runs, so that codes and line ends fall
                // after it.
                if (!word.isEmpty()) {
                    AddWord(word);
                    word.clear();
                }
                ProcessTag(MarkupTag(tagText), tagText);
            }
            continue;
        }
        const QChar c = line[i];
        const bool last = i == n - 1;
        ++i;
        if (m_collectingPageHeader) {
            m_pageHeaderText += c;
            // Stored text has no line boundaries, so the line end is kept as a tag for the replay.
            if (last)
                m_pageHeaderText += QStringLiteral("{/NewLine}");
            continue;
        }
        if (m_collectingTableHeader) {
            m_tableHeaderText += c;
            continue;
        }
        BodyCharacter(c, word, last);
    }
}

// A blank ends its word and belongs to it, a tab ends the word as two blanks, the last character ends the word and
// the line.
void TDosPrint::BodyCharacter(QChar c, QString &word, bool last)
{
    if (c == u'\t') {
        word += QStringLiteral("  ");
        AddWord(word);
        word.clear();
    } else {
        word += c;
        if (c == u' ') {
            AddWord(word);
            word.clear();
        }
    }
    if (last) {
        if (!word.isEmpty()) {
            AddWord(word);
            word.clear();
        }
        WriteLine();
    }
}

// A section's markup interpreted as body text, up to the tag stopTag (interpreted only for the table header).
void TDosPrint::Interpret(QStringView text, QStringView stopTag)
{
    // THEND has to run during the replay because it clears m_headerCells; otherwise the data cells
    // would be treated as captions.
    const bool interpretStop = stopTag == u"{/THEND}";
    QString word;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        if (text[i] == u'{') {
            const QStringView tagText = TagAt(text, i);
            i += tagText.size();
            if (!word.isEmpty()) {
                AddWord(word);
                word.clear();
            }
            if (tagText == stopTag) {
                if (interpretStop)
                    ProcessTag(MarkupTag(tagText), tagText);
                return;
            }
            ProcessTag(MarkupTag(tagText), tagText);
            continue;
        }
        const QChar c = text[i];
        const bool last = i == n - 1;
        ++i;
        BodyCharacter(c, word, last);
        // BodyCharacter has already written the line here, so the codes after the loop are not
        // wanted.
        if (last)
            return;
    }
    if (!interpretStop)
        AppendCode(ResetCodes());   // the page header had no end tag
}

// Carries out one tag; an unknown or empty name does nothing. Most tags append to m_line, so their
// effect reaches the file with the next WriteLine.
void TDosPrint::ProcessTag(const MarkupTag &tag, QStringView)
{
    using K = MarkupTag::Key;
    using V = MarkupTag::Value;
    const QString &name = tag.Name();
    if (name.isEmpty())
        return;
    if (name == u"PHSTART") {
        m_collectingPageHeader = true;
    } else if (name == u"PHEND") {
        m_collectingPageHeader = false;
    } else if (name == u"THSTART") {
        m_collectingTableHeader = true;
        m_columnIndex = 0;
    } else if (name == u"THEND") {
        m_collectingTableHeader = false;
        m_headerCells = false;
    } else if (name == u"NEWLINE") {
        WriteLine();
    } else if (name == u"NEWPAGE") {
        NewPage();
    } else if (name == u"BOLDSTART") {
        AppendCode(Bold);
    } else if (name == u"BOLDEND") {
        AppendCode(ResetCodes());
    } else if (name == u"ITALICSTART") {
        AppendCode(QByteArray("\x1B" "4"));
    } else if (name == u"ITALICEND") {
        AppendCode(QByteArray("\x1B" "5"));
    } else if (name == u"UNDERLINESTART") {
        AppendCode(QByteArray("\x1B" "-" "1"));
    } else if (name == u"UNDERLINEEND") {
        AppendCode(QByteArray("\x1B" "-" "0"));
    } else if (name == u"ALIGN") {
        const QString how = tag.Text(u"");
        const QString text = tag.Text(u"VALUE", K::AnyCase, V::Written);
        // Another alignment word prints nothing.
        if (how == u"LEFT")
            AppendText(text);
        else if (how == u"RIGHT")
            RightText(text);
        else if (how == u"CENTER")
            CenterText(text);
    } else if (name == u"TCOL") {
        TableColumn(tag);
    } else if (name == u"TCOLEND") {
        WriteLine();
        AppendCode(QByteArray("\x1B" "F"));
        if (tag.Text(u"LINE", K::AnyCase, V::Written) == u"TRUE") {
            SeparatorRow();
            WriteLine();
        }
    } else if (name == u"TRSTART") {
        AppendCode(Prefix());
        if (HasTableHeader())
            m_cellIndex = 0;
    } else if (name == u"TD") {
        TableCell(tag);
    } else if (name == u"TREND") {
        RowEnd(tag);
    } else if (name == u"REPORTEND") {
        // Closes the table with a last edge line and the bottom border, unless a page end has
        // already drawn that border.
        if (HasTableHeader()) {
            AppendByte(Box('\xB3', '|'));
            WriteLine();
            if (!m_tableClosed) {
                BottomBorder();
                WriteLine();
            }
        }
    } else if (name == u"TABLESTART") {
        if (HasTableHeader())
            PrintTableHeader();
    } else if (name == u"LEFTMARGIN" || name == u"RIGHTMARGIN" || name == u"TOPMARGIN" || name == u"BOTTOMMARGIN") {
        if (!tag.Text(u"VALUE").isEmpty()) {
            const float inches = float(tag.Inches(u"VALUE").value_or(0));
            if (name == u"LEFTMARGIN")
                SetLeftMargin(inches);
            else if (name == u"RIGHTMARGIN")
                SetRightMargin(inches);
            else if (name == u"TOPMARGIN")
                SetTopMargin(inches);
            else
                SetBottomMargin(inches);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Tables

void TDosPrint::TableColumn(const MarkupTag &tag)
{
    using K = MarkupTag::Key;
    using V = MarkupTag::Value;
    AppendCode(Prefix());
    const std::optional<int> width = tag.Int(u"WIDTH");
    const int w = width.value_or(0);
    // First pass over the header: it draws the top border and defines no columns. A column without
    // WIDTH is the right edge. Widths 10 and 8 followed by such a column give corner, 11 fill,
    // joint, 9 fill, corner: 23 positions.
    if (m_topBorderPass) {
        if (ReportStyle)
            AppendCode(Bold);
        if (m_columnIndex == 0) {
            AppendByte(Box('\xDA', '|'));
            m_line += QByteArray(w + 1, Box('\xC4', '-'));
            m_lineColumns += w + 1;
        } else if (width) {
            AppendByte(Box('\xC2', '|'));
            m_line += QByteArray(w + 1, Box('\xC4', '-'));
            m_lineColumns += w + 1;
        } else {
            AppendByte(Box('\xBF', '|'));
        }
        ++m_columnIndex;
        return;
    }
    Column column;
    column.number = m_columnIndex;
    column.width = w;
    column.align = tag.Text(u"ALIGN");
    column.style = tag.Styles(u"FONTSTYLE").value_or(0);
    column.vline = tag.Text(u"VLINE", K::AnyCase, V::Written) != u"FALSE";
    tag.Int(u"FONTSIZE");       // the font keys must convert, though text mode prints in the printer's font
    tag.Colour(u"FONTCOLOR");
    // The column without WIDTH is stored as well; BorderLine counts on it being last and draws the
    // closing edge for it.
    m_columns.push_back(column);
    if (const auto value = tag.Find(u"VALUE", K::AnyCase, V::Written)) {
        if (ReportStyle)
            AppendCode(Bold);
        Cell(column, *value, QStringLiteral("CENTER"));
    } else {
        AppendByte(Box('\xB3', '|'));
        AppendBlanks(w + 1);
    }
    // A column without a caption still takes its separator and width + 1 positions, which keeps
    // the header in line with the borders.
    ++m_columnIndex;
    m_headerCells = true;
}

void TDosPrint::TableCell(const MarkupTag &tag)
{
    using K = MarkupTag::Key;
    using V = MarkupTag::Value;
    const QString value = tag.Text(u"VALUE", K::AnyCase, V::Written);
    const bool cells = m_headerCells || HasTableHeader();
    // Guards the index below. It also rejects cells of a table whose header was collected but not
    // yet printed, since no columns are defined then.
    if (cells && m_cellIndex >= int(m_columns.size()))
        throw EListError(QStringLiteral("Too many cells in table row"));
    const Column *column = cells ? &m_columns[m_cellIndex] : nullptr;
    // A FONTSTYLE on the cell replaces the column's style altogether, so a cell can go without the
    // column's bold.
    if (const auto style = tag.Styles(u"FONTSTYLE", K::Capitals)) {
        if (*style & TextMeasurer::Bold)
            AppendCode(CondensedMode ? QByteArray("\x1B" "G" "\x1B" "E" "\x0F") : Bold);
    } else if (column) {
        if (column->style & TextMeasurer::Bold)
            AppendCode(Bold);
        else if (column->style & TextMeasurer::Italic)
            AppendCode(QByteArray("\x1B" "4"));
        else if (column->style & TextMeasurer::Underline)
            AppendCode(QByteArray("\x1B" "-" "1"));
    }
    // m_headerCells implies cells, so column is not null here. Captions are centred whatever the
    // column's alignment.
    if (m_headerCells) {
        if (ReportStyle)
            AppendCode(Bold);
        Cell(*column, value, QStringLiteral("CENTER"));
    } else if (column) {
        Cell(*column, value, column->align);
    }
    ++m_cellIndex;
}

// The cell separator and exactly width + 1 positions; an alignment other than the three prints nothing.
void TDosPrint::Cell(const Column &column, const QString &value, const QString &align)
{
    const int w = column.width;
    const int l = int(value.size());
    // Also the fallback for values too long to be aligned. With width 10, a value of 5 gets 6
    // blanks, one of 10 gets 1, and one of 15 is cut to 11.
    auto left = [&] {
        AppendByte(Box('\xB3', '|'));
        AppendText(l < w ? QStringView(value) : QStringView(value).left(w + 1));
        if (l <= w)
            AppendBlanks(w - l + 1);
    };
    if (align == u"LEFT") {
        left();
    } else if (align == u"RIGHT") {
        if (l > w) {
            left();
            return;
        }
        AppendByte(Box('\xB3', '|'));
        AppendBlanks(w - l + 1);
        AppendText(value);
    } else if (align == u"CENTER") {
        if (l >= w) {
            left();
            return;
        }
        // With width 10 and length 5 the lead is 5 - 2 = 3 and 10 - 3 - 5 + 1 = 3 blanks follow,
        // 11 positions in all. An odd width moves the text one further right.
        const int lead = w / 2 - l / 2 + (w % 2 ? 1 : 0);
        AppendByte(Box('\xB3', '|'));
        AppendBlanks(lead);
        AppendText(value);
        AppendBlanks(w - lead - l + 1);
    }
}

void TDosPrint::CenterText(const QString &text)
{
    const int w = PageWidth;
    const int l = int(text.size());
    int centre;
    if (CondensedMode) {
        AppendCode(CondensedOn);
        centre = w == 80 ? 70 : (w + 100) / 2;
    } else {
        AppendCode(ResetCodes());
        centre = w / 2;
    }
    // On a normal page of 80 the 11 characters of "Page No : 3" get 40 - 5 = 35 leading blanks.
    // The current column is not considered, so the line should be empty.
    const int lead = centre - l / 2;
    AppendBlanks(lead);
    AppendText(text);
    if (w >= l + lead)
        AppendBlanks(w - l - lead + 1);
}

void TDosPrint::RightText(const QString &text)
{
    // The padding counts from the start of the line, so the text meets the right edge only when
    // nothing stands before it.
    if (text.size() < PageWidth)
        AppendBlanks(PageWidth - int(text.size()));
    AppendText(text);
}

// Builds a horizontal rule from the column widths in m_columns, with the same width + 1 positions
// as Cell, so that the joints meet the separators. Without columns it adds just the line prefix.
void TDosPrint::BorderLine(char first, char fill, char between, char last)
{
    AppendCode(Prefix());
    const int n = int(m_columns.size());
    for (int i = 0; i < n; ++i) {
        if (i == 0 || i < n - 1) {
            AppendByte(i == 0 ? first : between);
            m_line += QByteArray(m_columns[i].width + 1, fill);
            m_lineColumns += m_columns[i].width + 1;
        } else {
            AppendByte(last);
        }
    }
}

void TDosPrint::SeparatorRow()
{
    BorderLine(Box('\xC3', '|'), Box('\xC4', '-'), Box('\xC5', '|'), Box('\xB4', '|'));
}

void TDosPrint::BottomBorder()
{
    BorderLine(Box('\xC0', '|'), Box('\xC4', '-'), Box('\xC1', '-'), Box('\xD9', '|'));
    // Keeps NewPage, RowEnd and REPORTEND from drawing a second bottom border on this page.
    m_tableClosed = true;
}

void TDosPrint::RowEnd(const MarkupTag &tag)
{
    if (HasTableHeader()) {
        m_cellIndex = 0;
        const bool separator = tag.Text(u"LINE", MarkupTag::Key::Capitals) != u"FALSE";
        AppendByte(Box('\xB3', '|'));
        // The condensed prefix does not reset emphasis, so the row's bold or italic has to end
        // here.
        if (CondensedMode)
            AppendCode(ResetCodes());
        WriteLine();
        // On a page's last row the bottom border takes the place of the separator.
        if (PageBreakPending) {
            if (!m_tableClosed)
                BottomBorder();
            WriteLine();
        } else if (separator) {
            SeparatorRow();
            WriteLine();
        }
    }
    if (PageBreakPending) {
        NewPage();
        PageBreakPending = false;
    } else if (m_lineCount > LinesPerPage) {
        PageBreakPending = true;
    }
}

// Runs over the stored header twice: first for the top border, then for the columns and captions.
// The columns are cleared first because the second pass adds them again on each page.
void TDosPrint::PrintTableHeader()
{
    m_columns.clear();
    m_columnIndex = 0;
    m_topBorderPass = true;
    const QStringView text(m_tableHeaderText);
    for (qsizetype i = text.indexOf(u'{'); i >= 0; i = text.indexOf(u'{', i + 1)) {
        const QStringView tagText = TagAt(text, i);
        // The blank or brace after the name keeps TCOLEND out of the border pass.
        if (tagText.startsWith(u"{/TCOL ") || tagText == u"{/TCOL}")
            TableColumn(MarkupTag(tagText));
    }
    m_topBorderPass = false;
    m_columnIndex = 0;
    WriteLine();
    Interpret(m_tableHeaderText, u"{/THEND}");
}

// ---------------------------------------------------------------------------------------------------------------
// Pages

void TDosPrint::StartPage()
{
    // While the header is still being collected its text is not empty but has no end tag; the page
    // then stays pending until a later line finds the header complete.
    if (m_pageHeaderText.contains(QLatin1String("PHEND"))) {
        PrintPageHeader();
        m_pageHeaderPending = false;
    }
    if (m_tableHeaderText.contains(QLatin1String("THEND")))
        PrintTableHeader();
}

void TDosPrint::PrintPageHeader()
{
    if (ReportStyle)
        AppendCode(CondensedMode ? QByteArray("\x1B" "E" "\x0F" "\x14") : Bold);
    Interpret(m_pageHeaderText, u"{/PHEND}");
}

void TDosPrint::NewPage()
{
    // WriteLine below would otherwise start another page from inside this one once the paper's
    // lines are passed.
    QScopedValueRollback<bool> ending(m_endingPage, true);
    const int n = LinesPerPage;
    if (m_lineCount < n + 3) {
        m_line.clear();
        m_lineColumns = 0;
        if (!m_tableClosed)
            BottomBorder();
        WriteLine();
        while (m_lineCount < n + 3)
            WriteLine();
    }
    if (!m_justFinished)
        FinishPage();
    m_justFinished = false;
    m_tableClosed = false;
    m_line.clear();
    m_lineColumns = 0;
    m_lineCount = 0;
    m_topBorderPass = true;
    // The headers are not printed now but by the next non-empty markup line.
    m_pageHeaderPending = true;
}

// Writes the page number line, left blank when numbers are off, and the form-feed line that the
// preview uses as page boundary. It does not reset the line count; NewPage does.
void TDosPrint::FinishPage()
{
    QScopedValueRollback<bool> ending(m_endingPage, true);
    const int before = m_pageCount++;
    if (PrintPageNumbers)
        CenterText(QStringLiteral("Page No : ") + QString::number(before + m_startingOffset + 1));
    WriteLine();
    WriteRaw(QByteArray(1, FormFeed) + Crlf);
}

// ---------------------------------------------------------------------------------------------------------------
// Text preview

void TDosPrint::IndexPreviewPages(const QString &path)
{
    const QByteArray bytes = ReadWhole(path);
    m_previewLines = bytes.split('\n');
    // A file ending in a line feed gives an empty last piece, which is not a line.
    if (!m_previewLines.isEmpty() && m_previewLines.last().isEmpty())
        m_previewLines.removeLast();
    for (QByteArray &line : m_previewLines)
        if (line.endsWith('\r'))
            line.chop(1);
    m_previewIndex = {1};
    for (int i = 0; i < m_previewLines.size(); ++i)
        if (m_previewLines[i].contains(FormFeed))
            m_previewIndex.push_back(i + 1);
    m_previewPos = 0;
}

QString TDosPrint::PreviewPageText() const
{
    // The order matters: the reset sequence begins with ESC F, so removing that code first would
    // break it up and leave its other codes in the text.
    static const QByteArray stripped[] = {ResetCodes(), CondensedOn, QByteArray("\x1B" "E"), QByteArray("\x1B" "F"),
                                          QByteArray("\x1B" "G")};
    QStringList shown;
    if (m_previewPos < 0 || m_previewPos >= m_previewIndex.size())
        return QString();
    const int last = int(m_previewLines.size()) - 1;
    for (int i = m_previewPos == 0 ? 0 : m_previewIndex[m_previewPos]; i < last; ++i) {
        QByteArray line = m_previewLines[i];
        if (line.contains(FormFeed))
            break;
        for (const QByteArray &code : stripped)
            line.replace(code, QByteArray());
        shown << QStringLiteral("  ") + Cp437::Decode(line);
    }
    return shown.join(QLatin1Char('\n'));
}

QString TDosPrint::FirstPageClick()
{
    if (m_previewPos == 0)
        return QStringLiteral("This is the First Page !!!");
    m_previewPos = 0;
    return QString();
}

QString TDosPrint::PrevPageClick()
{
    if (m_previewPos == 0)
        return QStringLiteral("This is the First Page !!!");
    --m_previewPos;
    return QString();
}

QString TDosPrint::NextPageClick()
{
    // Before a file is indexed the page count is -1, and without form feeds it is 0; both are
    // refused here, so the position stays at 0.
    if (m_previewPos >= PreviewPageCount() - 1)
        return QStringLiteral("This is the Last Page !!!");
    ++m_previewPos;
    return QString();
}

QString TDosPrint::LastPageClick()
{
    const int m = PreviewPageCount() - 1;
    if (m_previewPos >= m)
        return QStringLiteral("This is the Last Page !!!");
    m_previewPos = m;
    return QString();
}

void TDosPrint::GoToPageChange(int number)
{
    // A number outside the pages is ignored and the current page stays.
    if (number >= 1 && number <= PreviewPageCount())
        m_previewPos = number - 1;
}
