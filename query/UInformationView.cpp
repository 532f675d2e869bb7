/*
 * Runs a stored query as a printed report: records, group rows and totals become lines of markup
 * such as {/TRSTART } and {/TD }, handed one at a time to the print engine. StartReport comes
 * first and lets the owner fill in the parameters; PrintView then opens the results, writes the
 * whole report and previews, prints or saves it. In writeReport the page header and footer precede
 * the table heading, which also creates the columns, and the row loop follows. A record travels
 * from CurrentValues through PendingValues, from which wrapPending cuts one printed line after
 * another into LineValues. Heading, balance and total rows are put together in RowBuffer instead,
 * and both kinds become markup in valueRow.
 */
#include "query/UInformationView.h"

#include "expr/EvalNumbers.h"
#include "foundation/uGeneralFunctions.h"
#include "query/FillHelpers.h"
#include "foundation/uKorvexIni.h"
#include "platform/Exception.h"
#include "platform/SchemaCatalogue.h"
#include "platform/TQuery.h"
#include "platform/TextMeasurer.h"
#include "query/MarkupText.h"

#include <QDir>

#include <cmath>

namespace {

// Pasted between "{/TD " and " Value =" in a cell, hence the leading space and the closing
// semicolon.
const QString BoldUnderline = QStringLiteral(" FONTSTYLE = [fsBold,fsUnderLine];");
// stripFieldMarks counts both marks in a line's texts and takes them out, so neither reaches the
// printed row.
constexpr QChar FieldMark(0xC6);
constexpr QChar BlankMark(0xBF);

// The font parts of the three text lines of a page header, and of the page footer and the query footers.
struct LineStyle
{
    // The text between the font name and the font size; the size is appended straight after it.
    const char *Colour;
    // The text straight after the font size, which closes the brace of the Fontstart tag.
    const char *End;
};
constexpr LineStyle HeaderStyles[3] = {{"; fontcolor = clblack ; fontsize = ", " }"},
                                       {"; fontcolor = Clblack ;  fontsize = ", "}"},
                                       {"; fontcolor = clBlack;  fontsize = ", "}"}};
constexpr LineStyle FooterStyles[3] = {{"; fontcolor = clblack ; fontsize = ", "}"},
                                       {" ; fontcolor = Clblack ; fontsize = ", "}"},
                                       {"; fontcolor = clBlack; fontsize = ", "}"}};

} // namespace

using namespace FillHelpers;

TInformationView::TInformationView() = default;

TInformationView::~TInformationView() = default;

QString TInformationView::IndexPageFile()
{
    return QDir(KorvexIniFolder()).filePath(QStringLiteral("indexPage.txt"));
}

// ---------------------------------------------------------------------------------------------------------------
// The run

void TInformationView::SetGrid(ResultGrid *grid)
{
    // Nothing is drawn: the grid's font is what column widths are measured in (GridFont).
    m_measureGrid = grid;
}

// OnParameters runs last, so it finds the remembered values already loaded and what it changes is
// not overwritten by them.
void TInformationView::StartReport()
{
    // The parameters are bound, the events fired and the columns made by PrintView.
    BuildSQLList();
    LoadRememberedValues();
    if (OnParameters)
        OnParameters(*this);
}

// Needs Engine set and throws without it. In text mode every mode other than "sendtofile" and
// "preview" prints; otherwise an unknown mode still builds the report but outputs nothing.
void TInformationView::PrintView(const QString &mode, const QString &fileName)
{
    if (!Engine)
        throw Exception(QStringLiteral("No print engine is set for the report"));
    InitTotals();
    // Registered with "0" before the beforestartreport event is fired and the results are opened,
    // so the variables already exist for whatever is evaluated from here on.
    for (const char *name : {"DBRow", "Op_StockQty", "Op_StockValue", "Rec_StockQty", "Rec_StockValue",
                             "Iss_StockQty", "Iss_StockValue"})
        m_eval->RegisterVariable(QString::fromLatin1(name), u'n', QStringLiteral("0"));
    FireEvent(QStringLiteral("beforestartreport"));
    OpenResultSQLs();
    if (OnParametersAccepted)
        OnParametersAccepted();
    // Reached after the results have opened and OnParametersAccepted has returned; an exception in
    // either leaves the values remembered earlier as they were.
    SaveRememberedValues();
    // Has to precede writeReport, which writes the headings and footers as it finds them.
    expandHeadingsAndFooters();

    if (!IndexPage) {
        writeReport();
    } else {
        // The file is open just while the report is written, and writeIndexLine takes an open file
        // as the sign that an index is wanted. Append keeps the entries of earlier reports,
        // Truncate starts the index afresh.
        m_indexFile.setFileName(IndexPageFile());
        const QIODevice::OpenMode how = ReadAppendIndexPage(KorvexIniFolder()) ? QIODevice::Append : QIODevice::Truncate;
        if (!m_indexFile.open(QIODevice::WriteOnly | how))
            throw Exception(QStringLiteral("Unable to create indexpage.txt file in application path"));
        // Closes the file when writeReport throws as well. m_indexFile is a member, so left open
        // it would make a later run without IndexPage write index lines too.
        struct Closer
        {
            QFile &file;
            ~Closer() { file.close(); }
        } closer{m_indexFile};
        writeReport();
    }

    if (Engine->IsTextMode()) {
        if (mode == QLatin1String("sendtofile")) {
            Engine->SaveOutput(fileName);
        } else if (mode == QLatin1String("preview")) {
            Engine->Preview();
        } else {
            Engine->Print();
            Engine->PrintFile();
        }
    } else if (mode == QLatin1String("preview")) {
        Engine->Preview();
    } else if (mode == QLatin1String("print")) {
        Engine->Print();
    } else if (mode == QLatin1String("sendtofile")) {
        Engine->SaveToFile(fileName);
    }
}

// Writes the report from page header to query footers. The settings are read from QueryMaster
// first because the section and row writers below depend on the members they fill.
void TInformationView::writeReport()
{
    TQuery &master = *GetWorkQuery(QStringLiteral("QueryMaster"));
    auto text = [&master](const char *field) { return master.FieldByName(QString::fromLatin1(field)).AsString(); };
    GroupMode = !text("GroupField").trimmed().isEmpty();
    CaptionCol = ColumnIndex(text("CaptionColumn"));
    // Columns count from 1, so 0 or less means no caption column was found. The ColumnNo of the
    // first QueryCols record is used then, and column 1 when there is no such record or its number
    // is not positive.
    if (CaptionCol <= 0) {
        TQuery &cols = *GetWorkQuery(QStringLiteral("QueryCols"));
        cols.First();
        CaptionCol = cols.Eof() ? 0 : int(cols.FieldByName(QStringLiteral("ColumnNo")).AsInteger());
        if (CaptionCol <= 0)
            CaptionCol = 1;
    }
    m_fontName = text("FontName");
    m_fontSize = int(master.FieldByName(QStringLiteral("FontSize")).AsInteger());
    // A stored size of 0 becomes 12.
    if (m_fontSize == 0)
        m_fontSize = 12;
    m_bold = IsYesFlag(text("FontBold"));
    m_headingLineSpace = IsYesFlag(text("HeadingLineSpace"));
    m_lineSpace = IsYesFlag(text("LineSpace"));
    m_pageTotals = IsYesFlag(text("PrintPageTotal"));
    m_reportStyle = IsYesFlag(text("ReportStyle"));
    // The column is looked for before the field is read, so a QUERYMASTER table without
    // PrintIndexPage simply leaves the page number marks off.
    m_pageNoMarks = SchemaCatalogue::ColumnExists(DatabaseName, QStringLiteral("QUERYMASTER"), QStringLiteral("PrintIndexPage"))
        && IsYesFlag(text("PrintIndexPage"));

    if (IsYesFlag(text("PrintLogo")))
        Engine->SetPrintLogo(true);
    Engine->SetPrintPageNumbers(true);
    Engine->SetLeftMargin(0.5f);

    writePageHeader();
    writePageFooter();
    addLine(QString());
    // More than a text: tableHeader creates the columns, sizes the line lists and resets the
    // totals, so it must run before resolveFields and startRecords.
    addLine(tableHeader());
    addLine(QStringLiteral("{/TableStart}"));

    resolveFields();
    startRecords();
    // Each pass writes at most one line of a record. A pending page break is dealt with first, so
    // the carried totals stand between the line before it and the line after it.
    for (;;) {
        if (m_pageTotals && Engine->IsPageBreakPending())
            writeCarriedForward();
        if (!MoreLines)
            for (QString &v : LineValues)
                v.clear();
        const QString line = writeNextLine();
        // Judged after the line was taken: a last record that wraps to three lines keeps MoreLines
        // set, and the loop goes on until the third is out.
        const bool last = EndOfData && !MoreLines;
        // An empty line means that the record was not accepted or that its marks suppressed the
        // line; no spacing row is written for it either.
        if (!line.isEmpty()) {
            // The spacing row goes before the first line of a record, never between its wrapped
            // lines, and is left out at a page's end.
            if (m_lineSpace && FirstLine && !Engine->IsPageBreakPending() && !Engine->IsPageFull())
                addLine(blankRow(false));
            addLine(line);
        }
        if (last)
            break;
    }

    // The order fixes the end of the table: rows of the last groups, grand total, closing row with
    // the TableEnd tag. The query footers are text lines and so come after that tag.
    closeLastGroups();
    PrintGrandTotal();
    addLine(closingRow() + QStringLiteral("{/TableEnd}"));
    writeQueryFooters();
}

void TInformationView::addLine(const QString &line)
{
    Engine->AddLine(line);
}

// ---------------------------------------------------------------------------------------------------------------
// Rows

void TInformationView::ProcessRows()
{
    m_rowAccepted = takeNextRow(false);
}

// Answers the next printed line, or an empty string when there is nothing to print. While
// MoreLines is set it continues the current record from PendingValues; otherwise it takes a new
// one through ProcessRows, which leaves its answer in m_rowAccepted.
QString TInformationView::writeNextLine()
{
    const bool pending = MoreLines;
    if (!pending) {
        ProcessRows();
        if (!m_rowAccepted) {
            MoreLines = false;
            FirstLine = false;
            return {};
        }
        // wrapPending eats up this copy, while CurrentValues stays whole for the repeat test, the
        // display expressions and the next record's comparison.
        PendingValues = CurrentValues;
        // A repeated value of a NoRepeat column is left out of every line of the row.
        for (size_t i = 0; i < m_columns.size(); ++i)
            m_repeated[i] = m_columns[i].NoRepeat && CurrentValues.value(int(i)) == PreviousValues.value(int(i));
    }
    // Set before valueRow, because formatCell treats an empty cell differently on a first line and
    // on a continuation.
    FirstLine = !pending;
    wrapPending();
    QString line;
    if (!stripFieldMarks()) {
        // Counts printed lines, not records: a record wrapped to three lines adds 3, a suppressed
        // line adds nothing. The variable is updated before valueRow so that display expressions
        // see the number of the line being built.
        ++m_outputRows;
        if (m_dbRowVar < 0)
            m_dbRowVar = m_eval->RegisterVariable(QStringLiteral("DBROW"), u'n', QString::number(m_outputRows));
        else
            m_eval->AssignVariableAt(m_dbRowVar, u'n', QString::number(m_outputRows));
        line = valueRow(LineValues, Cells::Value, false, false);
    }
    // Done after the repeat test, which needs the values of the record before, and done even when
    // this first line was suppressed.
    if (FirstLine)
        keepPreviousValues();
    return line;
}

// Moves one printed line per column from PendingValues to LineValues and leaves the rest pending.
// "Steel~Bolts" in a wide enough column gives the line "Steel" and leaves "Bolts", so MoreLines
// becomes true. The table heading is wrapped by the same code.
void TInformationView::wrapPending()
{
    MoreLines = false;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const int column = int(i) + 1;
        // A hidden column's text is dropped, so it neither asks for a continuation line nor adds
        // marks to the count in stripFieldMarks.
        if (!visible(column)) {
            LineValues[int(i)].clear();
            PendingValues[int(i)].clear();
            continue;
        }
        QString piece = PendingValues[int(i)];
        QString afterTilde, afterBreak;
        if (const qsizetype tilde = piece.indexOf(u'~'); tilde >= 0) {
            afterTilde = piece.mid(tilde + 1);
            piece.truncate(tilde);
        }
        // The tilde was cut off before, so this looks for a line break in the part ahead of it.
        if (const qsizetype crlf = piece.indexOf(QLatin1String("\r\n")); crlf >= 0) {
            afterBreak = piece.mid(crlf + 2);
            piece.truncate(crlf);
        }
        const TextMeasurer::Font &font = Engine->DeviceMeasurer().Get(measureFont(column));
        const int width = columnWidth(column, false);
        // A column width of 0, possible for a very narrow column, would let no character fit; 150
        // device pixels are taken instead.
        const qreal limit = width == 0 ? 150 : width;
        const qsizetype fit = FittingPrefix(piece, font, limit);
        // Text that fits is taken whole, the rest goes through LineCut. The cut has to be above 0
        // for a piece with text: otherwise nothing would be used up and the callers, which repeat
        // while MoreLines is set, would not end.
        const qsizetype cut = piece.size() > fit ? LineCut(piece, fit, fit == 0 ? 10 : fit) : piece.size();
        LineValues[int(i)] = piece.left(cut).trimmed();
        PendingValues[int(i)] = (piece.mid(cut) + afterBreak + afterTilde).trimmed();
        // One visible column with text left is enough for another line; the columns already
        // finished are empty on it.
        MoreLines = MoreLines || !PendingValues[int(i)].isEmpty();
    }
}

// Removes both marks from the line and answers whether the line is to be left out. The counts run
// on from column to column and are compared after each one: one mark of each kind in column 1
// suppresses the line, whatever the later columns add.
bool TInformationView::stripFieldMarks()
{
    qsizetype marks = 0, blanks = 0;
    bool suppressed = false;
    for (QString &v : LineValues) {
        marks += v.count(FieldMark);
        blanks += v.count(BlankMark);
        if (marks > 0 && marks == blanks)
            suppressed = true;
        v.remove(FieldMark);
        v.remove(BlankMark);
    }
    return suppressed;
}

// ---------------------------------------------------------------------------------------------------------------
// Columns

void TInformationView::CreateColumns()
{
    // The base's column records, levels, balances and filter; it writes no grid without one.
    TKorvexQuery::CreateColumns();
    // Taken after the base has run, since it fills m_columns; the lists below must keep one entry
    // per column, hidden ones included, as they are indexed alike.
    const int n = int(m_columns.size());
    LineValues.clear();
    for (int i = 0; i < n; ++i)
        LineValues << (IsNumberType(m_columns[size_t(i)]) ? QStringLiteral("0") : QString());
    PendingValues = LineValues;
    RowBuffer = LineValues;
    m_repeated.assign(size_t(n), 0);
    m_innerCaptionColumn.clear();
    TQuery &subtotals = *GetWorkQuery(QStringLiteral("QuerySubTotals"));
    // Each record overwrites the one before, so the last subtotal level's caption column remains.
    // Without levels it stays empty and writeCaptionRow writes nothing.
    for (subtotals.First(); !subtotals.Eof(); subtotals.Next())
        m_innerCaptionColumn = subtotals.FieldByName(QStringLiteral("CaptionColumn")).AsString();
    subtotals.First();
}

// Column numbers count from 1 while m_columns counts from 0; a column outside 1 to its size must
// not be passed.
bool TInformationView::visible(int column) const
{
    return !m_columns[size_t(column - 1)].Hidden;
}

// With a column 20 pixels wide and an H of 8 the quotient 2.5 becomes 2 characters; with a device
// H of 30 that is 60 device pixels. With characters set the answer is the 2 itself, which the
// heading uses in text mode. The result can be 0.
int TInformationView::columnWidth(int column, bool characters)
{
    // The designed width in characters of the column's font on the grid (an "H" each, halves to even), then in
    // the device's pixels of the same font.
    if (!m_measurer)
        m_measurer = std::make_unique<TextMeasurer>(96);
    const QFont font = measureFont(column, false);
    const int gridH = qRound(m_measurer->Get(font).Width(u'H'));
    const double chars = gridH > 0 ? std::nearbyint(double(m_columns[size_t(column - 1)].Width) / gridH) : 0;
    if (characters)
        return int(chars);
    return int(chars) * qRound(Engine->DeviceMeasurer().Get(font).Width(u'H'));
}

// Turns a raw text into what the cell prints. Numbers go through fixed steps: factor, decimals,
// display expression, blanking of zeros, digit groups. Each step works on the text the one before
// it left, so changing the order changes the output.
QString TInformationView::formatCell(int column, const QString &text, Cells kind)
{
    const int i = column - 1;
    const TColData &c = m_columns[size_t(i)];
    const bool valueLine = kind == Cells::Value && FirstLine;
    // Continuation lines and the rows of the row buffer leave an empty cell empty.
    if (!valueLine && text.isEmpty())
        return {};
    const bool repeated = kind == Cells::Value && m_repeated[size_t(i)];
    // A repeated text is left blank. A repeated number becomes "0" further down and so prints as a
    // zero unless ZeroOff blanks it.
    if (!IsNumberType(c)) {
        if (repeated)
            return {};
        if (kind == Cells::Value && c.DisplayExpression >= 0) {
            m_eval->RunPrepared(c.DisplayExpression);
            return m_eval->Result.toString();
        }
        return text;
    }
    QString t = text.isEmpty() || repeated ? QStringLiteral("0") : text;
    // With a Factor of 1000, 1234567.89 becomes 1234.56789 and is rounded to 1234.5679. A text
    // that does not read as a number keeps its form.
    if (t != QLatin1String("0") && c.ApplyFactor) {
        bool ok = false;
        const double v = StripSeparators(t).trimmed().toDouble(&ok);
        if (ok)
            t = EvalNumbers::GeneralText(RoundDecimals(4, v / Factor));
    }
    if (c.Decimals > 0)
        t = FormatNumber(t, c.Decimals, false);
    // The column's own variable holds the scaled text just while the expression runs. Afterwards
    // it gets the unscaled value back, or expressions of later columns that use it would work with
    // the scaled one.
    if (c.DisplayExpression >= 0) {
        m_eval->AssignVariableAt(c.Variable, u'n', t);
        m_eval->RunPrepared(c.DisplayExpression);
        t = m_eval->Result.toString();
        m_eval->AssignVariableAt(c.Variable, u'n', kind == Cells::Value ? CurrentValues.value(i) : text);
    }
    // Tested before the digits are grouped, on the result of the expression, so an expression that
    // yields zero is blanked too.
    if (c.ZeroOff && IsZeroText(t))
        t.clear();
    if (c.ApplyComma && !t.isEmpty())
        t = FormatDigitGroups(t);
    return t;
}

// ---------------------------------------------------------------------------------------------------------------
// Markup

QString TInformationView::lineFlag(bool line) const
{
    // A row written while a page break is pending gets its line whatever the caller asked for,
    // which closes the table at the foot of the page.
    return line || Engine->IsPageBreakPending() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

// n is 0 to 2 and picks the style. Just the text itself goes through MarkupText::Literal; the font
// name is put into the tag as stored.
QString TInformationView::sectionTextLine(int n, bool header, const QString &text) const
{
    const LineStyle &s = (header ? HeaderStyles : FooterStyles)[n];
    const QString b1 = m_bold ? QStringLiteral("{/BoldStart}") : QString();
    const QString b2 = m_bold ? QStringLiteral("{/BoldEnd}") : QString();
    const QString align = header ? QStringLiteral("{/Align = center; Value = ") : QStringLiteral("{/Align = left; Value = ");
    return b1 + QStringLiteral("{/Fontstart fontname = ") + m_fontName + QLatin1String(s.Colour) + QString::number(m_fontSize)
        + QLatin1String(s.End) + align + MarkupText::Literal(text) + QStringLiteral("}{/FontEnd}") + b2 + QStringLiteral("{/NewLine}");
}

QString TInformationView::sectionBlankLine() const
{
    const QString b1 = m_bold ? QStringLiteral("{/BoldStart}") : QString();
    const QString b2 = m_bold ? QStringLiteral("{/BoldEnd}") : QString();
    return b1 + QStringLiteral("{/Fontstart fontname = ") + m_fontName + QStringLiteral("; fontcolor = clblack ; fontsize = ")
        + QString::number(m_fontSize) + QStringLiteral("}{/FontEnd}") + b2 + QStringLiteral("{/NewLine}");
}

// Empty headings are skipped without leaving a gap, but the start and end tags are written even
// when all three are empty.
void TInformationView::writePageHeader()
{
    addLine(QStringLiteral("{/PHSTART}"));
    for (int n = 0; n < 3; ++n) {
        if (Headings[size_t(n)].isEmpty())
            continue;
        addLine(sectionTextLine(n, true, Headings[size_t(n)]));
        if (m_headingLineSpace)
            addLine(sectionBlankLine());
    }
    addLine(QStringLiteral("{/NEWLINE}{/PHEND} "));
}

// Unlike the page header, an empty footer writes no tags at all.
void TInformationView::writePageFooter()
{
    if (PageFooters[0].isEmpty() && PageFooters[1].isEmpty() && PageFooters[2].isEmpty())
        return;
    addLine(QStringLiteral("{/PFSTART}"));
    addLine(QStringLiteral("{/NewLine}"));
    for (int n = 0; n < 3; ++n) {
        if (PageFooters[size_t(n)].isEmpty())
            continue;
        addLine(sectionTextLine(n, false, PageFooters[size_t(n)]));
        if (m_headingLineSpace)
            addLine(sectionBlankLine());
    }
    addLine(QStringLiteral("{/PFEND}"));
}

// The fixed Arial 10 line is written in any case and separates the table from the footers.
void TInformationView::writeQueryFooters()
{
    addLine(QStringLiteral("{/Fontstart fontname = Arial ; fontcolor = clblack ; fontsize = 10 }{/FontEnd}{/NewLine}"));
    for (int n = 0; n < 3; ++n) {
        if (QueryFooters[size_t(n)].isEmpty())
            continue;
        addLine(sectionTextLine(n, false, QueryFooters[size_t(n)]));
        if (m_headingLineSpace)
            addLine(sectionBlankLine());
    }
}

// Builds the heading as one string and prepares the run. PendingValues and LineValues serve as
// working space for wrapping the heading texts, so they are cleared again before the first record
// is read.
QString TInformationView::tableHeader()
{
    m_outputRows = 0;
    CreateColumns();
    // The headings as stored: their braced parts are not evaluated.
    TQuery &cols = *GetWorkQuery(QStringLiteral("QueryCols"));
    int i = 0;
    // Fills the texts by position, which relies on QueryCols giving its records in the order of
    // m_columns; the size test stops at the last column.
    for (cols.First(); !cols.Eof() && i < PendingValues.size(); cols.Next())
        PendingValues[i++] = cols.FieldByName(QStringLiteral("ColumnHeading")).AsString();
    cols.First();
    FirstLine = false;
    QString out;
    bool first = true;
    do {
        wrapPending();
        stripFieldMarks();
        const bool last = !MoreLines;
        // The first wrapped line carries the column definitions, the others are plain rows inside
        // the heading. The line beneath is asked for on the last one.
        if (first) {
            out += headingRow(LineValues, last);
        } else {
            ++m_outputRows;
            out += valueRow(LineValues, Cells::Header, last, false);
        }
        first = false;
    } while (MoreLines);
    out += QStringLiteral("{/THEND}");

    // Fresh totals; running totals run on through the whole report, group breaks do not restart them.
    ResetValues();
    InitTotals();
    m_runningTotalColumns.clear();
    // Without this the heading's leftovers would be taken for values of the first record.
    for (int k = 0; k < LineValues.size(); ++k) {
        clearedValue(LineValues, k);
        PendingValues[k].clear();
    }
    emptyBuffer();
    MoreLines = false;
    GroupHeading.clear();
    return out;
}

QString TInformationView::headingRow(const QStringList &texts, bool line)
{
    const bool characters = Engine->IsTextMode();
    // The opening tag states the width of the whole table, so the visible columns are added up
    // before any of them is written.
    int total = 0;
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (visible(int(i) + 1))
            total += columnWidth(int(i) + 1, characters);
    QString out = QStringLiteral("{/THStart Tablewidth =") + QString::number(total) + u'}';
    TQuery &cols = *GetWorkQuery(QStringLiteral("QueryCols"));
    bool first = true;
    int i = 0;
    // i moves on for hidden columns too, which keeps the QueryCols record and m_columns[i] on the
    // same column.
    for (cols.First(); !cols.Eof() && i < int(m_columns.size()); cols.Next(), ++i) {
        if (!visible(i + 1))
            continue;
        auto field = [&cols](const char *name) { return cols.FieldByName(QString::fromLatin1(name)).AsString(); };
        QStringList style;
        if (IsYesFlag(field("FontBold")))
            style << QStringLiteral("fsBold");
        if (IsYesFlag(field("FontItalic")))
            style << QStringLiteral("fsItalic");
        if (IsYesFlag(field("FontUnderLine")))
            style << QStringLiteral("fsUnderLine");
        if (IsYesFlag(field("Fontstrikeout")))
            style << QStringLiteral("fsStrikeOut");
        // The first visible column has its vertical line regardless of its Colseparator flag.
        const QString separator = first ? QStringLiteral("TRUE")
                                        : (IsYesFlag(field("Colseparator")) ? QStringLiteral("True") : QStringLiteral("False"));
        first = false;
        out += QStringLiteral("{/TCOL Width = ") + QString::number(columnWidth(i + 1, characters))
            + QStringLiteral("; Align = ") + (IsNumberType(m_columns[size_t(i)]) ? QStringLiteral("Right") : QStringLiteral("Left"))
            + QStringLiteral(" ; VLine = ") + separator + QStringLiteral("; FontName = ") + field("Fontname")
            + QStringLiteral(" ; FontSize = ") + field("fontSize") + QStringLiteral("; FontStyle = ")
            + (style.isEmpty() ? QString() : u'[' + style.join(u',') + u']') + QStringLiteral("; FontColor = ")
            + field("FontColor") + QStringLiteral("; value =") + MarkupText::Literal(texts.value(i)) + u'}';
    }
    cols.First();
    out += QStringLiteral("{/TCOL}{/TCOLEND LINE = ") + lineFlag(line) + QStringLiteral(" }");
    return out;
}

// Header texts are printed as they are, other kinds pass through formatCell. A list shorter than
// the columns gives empty cells, which is how blankRow gets its row from an empty list.
QString TInformationView::valueRow(const QStringList &texts, Cells kind, bool line, bool bufferStyle)
{
    QString out = QStringLiteral("{/TRSTART }");
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const int column = int(i) + 1;
        if (!visible(column))
            continue;
        // Applies to buffer rows when ReportStyle is on, from the caption column rightwards: with
        // CaptionCol 3, columns 1 and 2 stay plain.
        const QString style = bufferStyle && m_reportStyle && column >= CaptionCol ? BoldUnderline : QString();
        const QString cell = kind == Cells::Header ? texts.value(int(i)) : formatCell(column, texts.value(int(i)), kind);
        out += QStringLiteral("{/TD ") + style + QStringLiteral(" Value =") + MarkupText::Literal(cell) + u'}';
    }
    out += QStringLiteral("{/TREND LINE =") + lineFlag(line) + u'}';
    return out;
}

QString TInformationView::blankRow(bool line)
{
    return valueRow(QStringList(), Cells::Header, line, false);
}

QString TInformationView::closingRow() const
{
    QString out = QStringLiteral("{/TRSTART }");
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (visible(int(i) + 1))
            out += QStringLiteral("{/TD Value =  }");
    return out + QStringLiteral("{/TREND LINE = TRUE }");
}

// A column outside the buffer is ignored, so a level whose caption column is 0 prints its row
// without the caption.
void TInformationView::putBuffer(int column, const QString &text)
{
    if (column >= 1 && column <= RowBuffer.size())
        RowBuffer[column - 1] = text;
}

// Clears the texts but keeps the size, since the total rows write to RowBuffer by index.
void TInformationView::emptyBuffer()
{
    for (QString &v : RowBuffer)
        v.clear();
}

// The buffer is left filled; whoever builds the next row empties or replaces it first. The row
// counts as an output row like a record's line.
void TInformationView::writeBuffer(bool line)
{
    ++m_outputRows;
    addLine(valueRow(RowBuffer, Cells::Buffer, line, true));
}

// The page mark is written before the break because it belongs to the page being left. On page 3
// with an offset of 10 it reads 13, and the engine's number then becomes 4.
void TInformationView::writePageSkip()
{
    addLine(blankRow(true));
    if (m_pageNoMarks)
        addLine(QStringLiteral("{/PAGENO=") + QString::number(Engine->PageNumber() + Engine->StartingPageOffset())
                + u'}');
    addLine(QStringLiteral("{/NEWPAGE}"));
    Engine->SetPageNumber(Engine->PageNumber() + 1);
}

// Writes "heading~page" for the current GroupHeading, which must therefore be set beforehand. In
// text mode the page follows from the pages counted so far: 2 with no offset gives 3.
void TInformationView::writeIndexLine()
{
    if (!m_indexFile.isOpen())
        return;
    const int page = Engine->IsTextMode() ? Engine->PageCount() + Engine->StartingPageOffset() + 1
                                          : Engine->PageNumber() + Engine->StartingPageOffset();
    m_indexFile.write((GroupHeading + u'~' + QString::number(page) + u'\n').toUtf8());
}

// Fills one text per column and answers whether the carried rows are wanted. Without levels these
// are the grand totals and the answer is yes; with levels they are the innermost level's totals,
// wanted when one of them is not zero and no group break is on.
bool TInformationView::totalsForCarry(QStringList &values)
{
    syncTotalTexts();
    values = QStringList();
    for (size_t i = 0; i < m_columns.size(); ++i)
        values << QString();
    if (m_levels.empty()) {
        for (size_t i = 0; i < m_columns.size(); ++i)
            if (m_columns[i].DisplayTotal && IsNumberType(m_columns[i]))
                values[int(i)] = GrandTotals.value(int(i));
        return true;
    }
    const int k = int(m_levels.size()) - 1;
    bool nonZero = false;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (!m_columns[i].DisplayTotal || !IsNumberType(m_columns[i]))
            continue;
        const Number &v = levelNumber(k, int(i));
        nonZero = nonZero || !IsZero(v);
        values[int(i)] = EvalNumbers::DecimalText(v);
    }
    return nonZero && !GroupBreak;
}

// Writes the same totals twice, as C/F and as B/F, with the group's caption row between them. The
// caption row is written even when there are no totals to carry.
void TInformationView::writeCarriedForward()
{
    QStringList values;
    const bool totals = totalsForCarry(values);
    auto write = [&](const QString &caption, bool line) {
        // Refilled for each row, because the caption replaces whatever total stands in the caption
        // column.
        RowBuffer = values;
        putBuffer(CaptionCol, EndOfData ? QStringLiteral("Total ") : caption);
        writeBuffer(line);
    };
    if (totals)
        write(QStringLiteral("Total C/F"), true);
    writeCaptionRow();
    if (totals)
        write(QStringLiteral("Total B/F"), false);
}

// Repeats GroupHeading in the innermost level's caption column after a page break. Its cells are
// bold and underlined regardless of ReportStyle, and the row does not count as an output row.
void TInformationView::writeCaptionRow()
{
    if (m_innerCaptionColumn.trimmed().isEmpty())
        return;
    const int at = ColumnIndex(m_innerCaptionColumn);
    QString out = QStringLiteral("{/TRSTART }");
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (visible(int(i) + 1))
            out += QStringLiteral("{/TD ") + BoldUnderline + QStringLiteral(" Value =")
                + (int(i) + 1 == at ? MarkupText::Literal(GroupHeading) : QString()) + u'}';
    addLine(out + QStringLiteral("{/TREND LINE =") + lineFlag(false) + u'}');
}

// ---------------------------------------------------------------------------------------------------------------
// Group, balance and total rows

void TInformationView::WriteGroupHeading(const SubtotalLevel &l, const QString &caption)
{
    emptyBuffer();
    putBuffer(l.CaptionColumn, caption);
    // Set before writeIndexLine, which writes this text.
    GroupHeading = caption;
    writeIndexLine();
    writeBuffer(false);
}

// m_levelCursor must point at a level. The page skip comes first and happens even without a
// caption, so that the heading and the page in its index line belong to the new page.
void TInformationView::PrintSubtotalHeading()
{
    const SubtotalLevel &l = m_levels[size_t(m_levelCursor)];
    if (l.PageSkip)
        writePageSkip();
    if (l.HeadingCaption.isEmpty())
        return;
    const QString caption = levelCaption(QStringLiteral("headercaption"), l.HeadingCaption);
    emptyBuffer();
    putBuffer(l.CaptionColumn, caption);
    writeBuffer(false);
    GroupHeading = caption;
    writeIndexLine();
}

void TInformationView::LevelLineSpace()
{
    addLine(blankRow(false));
}

// A level without a footer caption prints no subtotals, and a caption without a numeric total
// column prints no row.
void TInformationView::PrintSubtotalFooter(int levelIndex)
{
    const QString caption = footerCaption(levelIndex);
    if (caption.isEmpty())
        return;
    const SubtotalLevel &l = m_levels[size_t(levelIndex)];
    emptyBuffer();
    bool totals = false;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const TColData &c = m_columns[i];
        if (!c.DisplayTotal || !IsNumberType(c))
            continue;
        totals = true;
        const Number &v = levelNumber(levelIndex, int(i));
        RowBuffer[int(i)] = c.ZeroOff && IsZero(v) ? QString() : EvalNumbers::DecimalText(v);
    }
    // Put in after the totals, so the caption wins when its column has a total as well.
    putBuffer(l.CaptionColumn, caption);
    // The separating line is left to the balance row when the level prints one, and is not asked
    // for at the end of the data.
    if (totals)
        writeBuffer(!l.PrintBalance && l.LineSeparator && !EndOfData);
}

// The balance is printed between filling in the caption and writing the row, so cells it puts into
// RowBuffer share the caption's row.
void TInformationView::PrintBalanceCaption(bool closing, int captionColumn, int level)
{
    const SubtotalLevel &l = m_levels[size_t(m_levelCursor)];
    const QString caption = balanceCaption(closing);
    if (caption.isEmpty())
        return;
    emptyBuffer();
    putBuffer(captionColumn, caption);
    if (closing)
        PrintClosingBalance(level);
    else
        PrintOpeningBalance(level);
    writeBuffer(closing && l.LineSeparator && !EndOfData);
}

// ZeroOff blanks just the printed cell; the returned text and runningPart keep the zero, so the
// figures carried on are not affected.
QString TInformationView::WriteBalanceCell(int i, const QString & /*value*/, const Number &x, Number &runningPart)
{
    const QString text = EvalNumbers::DecimalText(x);
    RowBuffer[i] = m_columns[size_t(i)].ZeroOff && IsZero(x) ? QString() : text;
    runningPart = x;
    return text;
}

// Writes nothing when the totals are all zero or blank.
void TInformationView::PrintGrandTotal()
{
    if (!grandTotalWanted())
        return;
    emptyBuffer();
    bool seen = false;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const TColData &c = m_columns[i];
        if (!c.DisplayTotal || !IsNumberType(c))
            continue;
        const QString total = GrandTotals.value(int(i));
        Number n;
        const bool isNumber = EvalNumbers::ReadDecimal(total, n);
        // Stays true once a total counts, so blanks are kept just ahead of the first one: totals
        // 0, 5 and 0 put an empty text, 5 and 0 into the buffer. A total that is not a number
        // counts when it is not blank.
        seen = seen || (isNumber ? !IsZero(n) : !total.trimmed().isEmpty());
        if (seen)
            RowBuffer[int(i)] = total;
    }
    if (!seen)
        return;
    putBuffer(CaptionCol, QStringLiteral("Grand Total  "));
    writeBuffer(false);
}
