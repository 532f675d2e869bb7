/*
 * Turns a result grid into tagged print lines and passes them to the engine as they are built, so
 * the engine's pending-break flag can steer the next row. Run clears the state of the last run,
 * reads the column rows, writes page header and footer, then takes one of three routes: plain
 * table, tree schedule or accounts schedule. The table header of a route must come first, because
 * it sizes and clears the page totals that the row writers add to and the break rows print. Those
 * totals, the shown columns and the remembered group heading are the state the writers share.
 */
#include "print/uPrintPreviewDataProvider.h"

#include "platform/DecimalText.h"
#include "platform/TQuery.h"
#include "query/MarkupText.h"
#include "print/UDosPrint.h"
#include "print/UPrintReport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

using Number = EvalNumbers::Decimal;

const QString CarriedForward = QStringLiteral("C/F");
const QString BroughtForward = QStringLiteral("B/F");
// Compared with the lower-cased query name, so it has to stay in lower case and keep its double
// space.
const QString AccountsQuery = QStringLiteral("accounts tree -  query");

bool Blank(const QString &text)
{
    return text.trimmed().isEmpty();
}

// A cell as a number after its digit-group separators are removed; empty reads as 0.
bool ReadCell(const QString &cell, Number &n)
{
    return EvalNumbers::ReadDecimal(StripSeparators(cell), n);
}

// One hash key per cell: the row fills the high 32 bits and the column the low 32. Row 2, column 3
// gives 2 * 4294967296 + 3 = 8589934595. The unsigned cast keeps a negative column from spreading
// its sign bits into the row half.
qint64 CellKey(int col, int row)
{
    return (qint64(row) << 32) | quint32(col);
}

// A closing amount in four decimals, rounded half away from zero; 0 when it does not read.
Number Amount(const QString &cell)
{
    Number n;
    if (!ReadCell(cell, n))
        return Number{};
    // An inexact number has its value in the floating-point member, so it is scaled by 10000 and
    // rounded there, and comes back as an exact one.
    if (!n.exact)
        return Number{qint64(std::llround(n.d * 10000.0)), 4, true, 0};
    // Raising the scale leaves the value unchanged: 12.5 is 125 at scale 1 and becomes 125000 at
    // scale 4.
    while (n.scale < 4) {
        n.m *= 10;
        ++n.scale;
    }
    while (n.scale > 4) {
        // The remainder has the sign of the number, hence the absolute value here and the signed
        // step below. -1.23455 is -123455 at scale 5: the last digit 5 rounds away from zero,
        // giving -12345 - 1 = -12346, or -1.2346.
        const bool up = std::llabs(n.m % 10) >= 5;
        n.m = n.m / 10 + (up ? (n.m < 0 ? -1 : 1) : 0);
        --n.scale;
    }
    return n;
}

// Works on whichever member holds the value: the scaled integer of an exact number, the
// floating-point one otherwise.
Number Abs(Number n)
{
    if (n.exact)
        n.m = std::llabs(n.m);
    else
        n.d = std::abs(n.d);
    return n;
}

bool Positive(const Number &n)
{
    return n.exact ? n.m > 0 : n.d > 0;
}

// Two decimals with digit groups. The further decimals that Amount keeps are cut here, not
// rounded: 12.3456 prints as 12.34.
QString AmountText(const Number &n)
{
    return TPrintPreviewDataProvider::FormatDecimals(EvalNumbers::DecimalText(n), 2, true);
}

// Style bits as a bracketed, comma-separated list, always in the order bold, italic, underline,
// strikeout. Bold with underline gives [fsBold,fsUnderLine]; no bits give [].
QString StyleList(int style)
{
    QStringList words;
    if (style & TextMeasurer::Bold)
        words << QStringLiteral("fsBold");
    if (style & TextMeasurer::Italic)
        words << QStringLiteral("fsItalic");
    if (style & TextMeasurer::Underline)
        words << QStringLiteral("fsUnderLine");
    if (style & TextMeasurer::StrikeOut)
        words << QStringLiteral("fsStrikeOut");
    return QLatin1Char('[') + words.join(QLatin1Char(',')) + QLatin1Char(']');
}

} // namespace

TPrintPreviewDataProvider::TPrintPreviewDataProvider() = default;
TPrintPreviewDataProvider::~TPrintPreviewDataProvider() = default;

// Works on the characters alone, so no digits are lost to a floating-point conversion. With 2
// decimals "12" becomes "12.00", "12.5" becomes "12.50" and "12.345" becomes "12.34". With 0
// decimals "12" still becomes "12.00", while "12.5" becomes "12." with its point.
QString TPrintPreviewDataProvider::FormatDecimals(const QString &text, int decimals, bool grouping)
{
    if (text.isEmpty())
        return text;
    decimals = std::max(decimals, 0);
    QString out;
    const qsizetype point = text.indexOf(u'.');
    if (point < 0)
        out = text + QLatin1Char('.') + QString(std::max(2, decimals), u'0');
    else
        out = (text + QStringLiteral("00000")).left(point + 1 + decimals);
    return grouping ? FormatDigitGroups(out) : out;
}

bool TPrintPreviewDataProvider::IsTextEngine() const
{
    return dynamic_cast<TDosPrint *>(Engine) != nullptr;
}

// Reads one master field as text. A missing row or a missing field gives an empty string, so
// callers need no check of their own and a numeric setting then converts to 0.
QString TPrintPreviewDataProvider::Master(const char *field)
{
    const QString name = QLatin1String(field);
    return IViewRow && IViewRow->HasField(name) ? IViewRow->FieldByName(name).AsString() : QString();
}

void TPrintPreviewDataProvider::Write(const QString &line)
{
    Engine->AddLine(line);
}

bool TPrintPreviewDataProvider::Pending() const
{
    return Engine->PageBreakPending;
}

// Any index outside the collected rows gives one shared blank row, with column number 0 and no
// flags set. It is static, so a pointer kept to it in the shown-column list stays valid.
const TPrintPreviewDataProvider::ColumnRow &TPrintPreviewDataProvider::RowOf(int index) const
{
    static const ColumnRow none;
    return index >= 0 && index < int(m_columnRows.size()) ? m_columnRows[size_t(index)] : none;
}

// The QUERYCOLS rows once, and the grid columns that print: grid column c goes with the c-th row; a column of width
// -1 (the tag column among them) does not print.
void TPrintPreviewDataProvider::CollectColumns()
{
    // The shown columns point into this vector, so it may only change here, where that list is
    // rebuilt afterwards. A row added later could move the elements and leave those pointers
    // dangling.
    m_columnRows.clear();
    if (ColumnRows) {
        TQuery &q = *ColumnRows;
        const auto text = [&q](const char *field) {
            const QString name = QLatin1String(field);
            return q.HasField(name) ? q.FieldByName(name).AsString() : QString();
        };
        // Names, data types and alignments are lower-cased as they are read, since the later
        // comparisons use lower-case text. A field the query does not have reads as empty.
        for (q.First(); !q.Eof(); q.Next()) {
            ColumnRow c;
            c.name = text("ColumnName").toLower();
            c.columnNo = text("ColumnNo").toInt();
            c.number = text("DataType").toLower() == u"n";
            c.decimals = text("Decimals").toInt();
            c.comma = IsYesFlag(text("ApplyComma"));
            c.hidden = IsYesFlag(text("Hidden"));
            c.fontName = text("FontName");
            c.fontSize = text("FontSize");
            // A size of 0 would print the column invisibly small: it prints at the size its width is measured at.
            if (!c.fontSize.isEmpty() && c.fontSize.toDouble() <= 0)
                c.fontSize = QStringLiteral("8");
            c.fontColor = text("FontColor");
            c.alignment = text("Alignment").toLower();
            c.separator = IsYesFlag(text("ColSeparator"));
            c.style = (IsYesFlag(text("FontBold")) ? TextMeasurer::Bold : 0) |
                      (IsYesFlag(text("FontItalic")) ? TextMeasurer::Italic : 0) |
                      (IsYesFlag(text("FontUnderLine")) ? TextMeasurer::Underline : 0) |
                      (IsYesFlag(text("FontStrikeOut")) ? TextMeasurer::StrikeOut : 0);
            m_columnRows.push_back(std::move(c));
        }
        // Leaves the query on its first row again instead of at its end.
        q.First();
    }
    m_shown.clear();
    // Grid column 0 is never printed. The list is filled only after all column rows are in place,
    // because it takes their addresses: grid column 3 points at element 2. A grid column with no
    // row of its own points at the blank one.
    for (int c = 1; c <= m_lastCol; ++c)
        if (Grid->ColWidth(c) != -1)
            m_shown.push_back({c, &RowOf(c - 1)});
}

// The order matters: the measurer, the master settings and the columns must be ready before a
// header is written, and all markup must be with the engine before it previews, prints or saves.
void TPrintPreviewDataProvider::Run(const QString &mode, const QString &fileName)
{
    m_lastCol = Grid->ColCount() - 1;
    // -1 means no choice was made. The default is stored in the public field, so it also holds for
    // a later run.
    if (CaptionColumn == -1)
        CaptionColumn = 1;
    m_measurer = std::make_unique<TextMeasurer>(Engine->LayoutResolution());
    m_fontName = Master("FontName");
    const int size = Master("FontSize").toInt();
    // A missing, unreadable or zero size converts to 0 and becomes 12.
    m_fontSize = QString::number(size == 0 ? 12 : size);
    m_fontBold = MasterFlag("FontBold");
    m_headingSpace = MasterFlag("HeadingLineSpace");
    m_reportStyle = MasterFlag("ReportStyle");
    // Codes are upper-cased because BuildRow searches for upper-case ones. When a cell is listed
    // twice, the later entry replaces the earlier.
    m_cellFonts.clear();
    for (const TCellFont &f : CellFonts)
        m_cellFonts.insert(CellKey(f.Col, f.Row), f.FontText.toUpper());
    // Cleared so that a second run on the same object does not repeat a heading or write a
    // page-total break left over from the first.
    m_groupHeading.clear();
    m_previous = Kind::None;
    m_printedRow = false;
    CollectColumns();

    WritePageHeader();
    WritePageFooter();
    // Report footers belong to the plain table only. In schedule mode the query name picks the
    // accounts layout with its fixed four columns; any other query prints its own columns.
    if (!ScheduleMode) {
        WriteTableHeader();
        WriteRows();
        WriteReportFooter();
    } else if (Master("QueryName").toLower() == AccountsQuery) {
        WriteAccountsHeader();
        WriteAccountsSchedules();
    } else {
        WriteTableHeader();
        WriteTreeSchedules();
    }

    // A mode other than the three named ones still prints when the engine is the text one; the
    // graphic engine is then left with the markup alone.
    auto *text = dynamic_cast<TDosPrint *>(Engine);
    if (mode == u"preview")
        Engine->Preview();
    else if (mode == u"print")
        Engine->Print();
    else if (mode == u"sendtofile") {
        if (text)
            text->SaveOutput(fileName);
        else
            Engine->SaveToFile(fileName);
    } else if (text)
        Engine->Print();
}

QString TPrintPreviewDataProvider::CellText(int column, int row) const
{
    return MarkupText::Literal(Grid->Cell(column, row));
}

// ---- Headers and footers

QString TPrintPreviewDataProvider::TextLine(const QString &text, const QString &align, bool extraBold)
{
    QString line;
    if (m_fontBold)
        line += QStringLiteral("{/BoldStart}");
    if (extraBold)
        line += QStringLiteral("{/BoldStart}");
    line += QStringLiteral("{/Fontstart fontname = ") + m_fontName + QStringLiteral("; fontcolor = clblack ; fontsize = ") +
            m_fontSize + QStringLiteral("}{/Align = ") + align + QStringLiteral("; Value = ") + MarkupText::Literal(text) +
            QStringLiteral("}{/FontEnd}");
    if (m_fontBold)
        line += QStringLiteral("{/BoldEnd}");
    return line + QStringLiteral("{/NewLine}");
}

QString TPrintPreviewDataProvider::SpacerLine()
{
    QString line;
    if (m_fontBold)
        line += QStringLiteral("{/BoldStart}");
    line += QStringLiteral("{/Fontstart fontname = ") + m_fontName + QStringLiteral("; fontcolor = clblack ; fontsize = ") +
            m_fontSize + QStringLiteral("}{/FontEnd}");
    if (m_fontBold)
        line += QStringLiteral("{/BoldEnd}");
    return line + QStringLiteral("{/NewLine}");
}

// The header block is written even when every heading is empty; it then holds just a line break.
void TPrintPreviewDataProvider::WritePageHeader()
{
    Write(QStringLiteral("{/PHSTART}"));
    for (size_t i = 0; i < Headings.size(); ++i) {
        if (Headings[i].isEmpty())
            continue;
        Write(TextLine(Headings[i], QStringLiteral("center"), i > 0));
        if (m_headingSpace)
            Write(SpacerLine());
    }
    Write(QStringLiteral("{/NewLine}{/PHEND}"));
}

void TPrintPreviewDataProvider::WritePageFooter()
{
    // Unlike the page header, the footer leaves no block at all when every text is empty.
    if (std::all_of(PageFooters.begin(), PageFooters.end(), [](const QString &t) { return t.isEmpty(); }))
        return;
    Write(QStringLiteral("{/PFSTART}"));
    Write(QStringLiteral("{/NewLine}"));
    for (const QString &footer : PageFooters) {
        if (footer.isEmpty())
            continue;
        Write(TextLine(footer, QStringLiteral("left"), false));
        if (m_headingSpace)
            Write(SpacerLine());
    }
    Write(QStringLiteral("{/PFEND}"));
}

void TPrintPreviewDataProvider::WriteReportFooter()
{
    Write(QStringLiteral("{/Fontstart fontname = Arial ; fontcolor = clblack ; fontsize = 10 }{/FontEnd}{/NewLine}"));
    static const char *const stored[] = {"QueryFooter1", "QueryFooter2", "QueryFooter3"};
    for (size_t i = 0; i < ReportFooters.size(); ++i) {
        // The stored master field decides whether a footer prints, but the evaluated text is what
        // prints. A stored footer that evaluates to nothing therefore still takes up its line.
        if (Master(stored[i]).isEmpty())
            continue;
        Write(TextLine(ReportFooters[i], QStringLiteral("left"), false));
        if (m_headingSpace)
            Write(SpacerLine());
    }
}

// ---- The table

int TPrintPreviewDataProvider::ColumnWidth(int columnNo, const ColumnRow &font)
{
    const QString text = ColumnText ? ColumnText(columnNo) : QString();
    int width;
    if (IsTextEngine()) {
        // One less than the character count: a text of 10 characters gives 9. Empty text gives -1,
        // which is turned into 0 below so that no negative width reaches the markup.
        width = int(text.size()) - 1;
    } else {
        // A size that is not a whole number above zero is measured as 8, and a missing family as
        // Arial. toInt does not read "8.5", so that size too is measured as 8.
        const int size = font.fontSize.toInt();
        const QString family = font.fontName.isEmpty() ? QStringLiteral("Arial") : font.fontName;
        width = qRound(m_measurer->Get(family, size > 0 ? size : 8, font.style).Width(text));
    }
    return width == -1 ? 0 : width;
}

// Writes grid row 0 as the header and prepares one page total for each shown column. The column
// tags are collected first because the opening tag needs the sum of their widths.
void TPrintPreviewDataProvider::WriteTableHeader()
{
    QString columns;
    int total = 0;
    bool first = true;
    for (const Shown &s : m_shown) {
        const ColumnRow &c = *s.row;
        const int width = ColumnWidth(c.columnNo, c);
        total += width;
        const QString align = c.alignment == u"r" ? QStringLiteral("Right")
                              : c.alignment == u"c" ? QStringLiteral("Center")
                                                    : QStringLiteral("Left");
        // The first printed column gets its vertical line whatever its own separator flag says.
        const QString separator = first ? QStringLiteral("TRUE") : c.separator ? QStringLiteral("True") : QStringLiteral("False");
        first = false;
        columns += QStringLiteral("{/TCOL Width = ") + QString::number(width) + QStringLiteral("; Align = ") + align +
                   QStringLiteral(" ; VLine = ") + separator + QStringLiteral("; FontName = ") + c.fontName +
                   QStringLiteral(" ; FontSize = ") + c.fontSize + QStringLiteral("; FontStyle = ") +
                   (m_reportStyle ? StyleList(c.style) : QString()) + QStringLiteral("; FontColor = ") + c.fontColor +
                   QStringLiteral("; value =") + CellText(s.gridColumn, 0) + QLatin1Char('}');
    }
    // Built in the order of the shown columns, so index i means the same column in both lists;
    // seeding and adding rely on that.
    m_totals.clear();
    for (const Shown &s : m_shown) {
        PageTotal t;
        t.number = s.row->number;
        t.decimals = s.row->decimals;
        t.comma = s.row->comma;
        m_totals.push_back(t);
    }
    ResetPageTotals();
    // With one fixed row the header ends here. With three, grid row 0 is written here and
    // WriteRows adds rows 1 and 2, closing the header after row 2.
    const bool oneFixedRow = Grid->FixedRows() == 1;
    QString line = QStringLiteral("{/THStart Tablewidth = ") + QString::number(total) + QLatin1Char('}') + columns +
                   QStringLiteral("{/TCOL}{/TCOLEND LINE = ") + (oneFixedRow ? QStringLiteral("TRUE") : QStringLiteral("FALSE")) +
                   QStringLiteral(" }");
    if (oneFixedRow) {
        Write(line + QStringLiteral("{/THEND}"));
        Write(QStringLiteral("{/TableStart}"));
    } else {
        Write(line);
    }
}

// Walks the grid below row 0, classing each row by its tag and writing any due page-total break
// before the row itself.
void TPrintPreviewDataProvider::WriteRows()
{
    const int rows = Grid->RowCount();
    const int lastFixed = Grid->FixedRows() - 1;
    const bool totalSeparator = MasterFlag("TotalSeparator");
    bool lastPending = false;
    for (int r = 1; r < rows; ++r) {
        const QString t = Grid->Tag(r);
        bool totalFollows = false;
        if (totalSeparator && r != rows - 1) {
            // Looks one row ahead so that the row above a total gets a closing line. The bracketed
            // codes are distinct texts, "[ST]" does not contain "[T]", so each has to be searched
            // for.
            const QString next = Grid->Tag(r + 1);
            totalFollows = next.contains(u"[T]") || next.contains(u"[ST]") || next.contains(u"[GT]");
        }
        // The break goes in before the current row is built, so the carried totals cover just the
        // rows already written. It is left out straight after a total row, and when the preceding
        // row did not count as printed.
        if (PrintPageTotals && Pending() && m_previous != Kind::Total && m_printedRow) {
            WritePageTotalBreak(true);
            m_previous = Kind::PageTotalBreak;
        }
        m_printedRow = false;

        const bool total = t.contains(u"[T]") || t.contains(u"[ST]");
        QString line;
        if (total) {
            const Kind kind = t.contains(u"[TP]") ? Kind::TotalHeading : Kind::Total;
            // A subtotal row starts the page totals afresh: from its own cells when it is also
            // tagged as an opening row, otherwise from zero. BuildRow does not add total rows, so
            // nothing here is counted twice.
            if (kind == Kind::Total && t.contains(u"[ST]")) {
                ResetPageTotals();
                if (t.contains(u"[OP]"))
                    SeedPageTotals(r);
            }
            line = BuildRow(r, kind, totalFollows);
            m_previous = kind;
        } else if (t.contains(u"[GT]")) {
            // The previous kind is left as it was, so a grand total does not count as a total in
            // the break test.
            line = BuildRow(r, Kind::GrandTotal, totalFollows);
        } else {
            line = BuildRow(r, Kind::Value, totalFollows);
            m_previous = Kind::Value;
        }

        // The last grid row closes the table, and this test comes before the one for the last
        // fixed row. With one fixed row, lastFixed is 0 and never matches, as the header is
        // already closed.
        if (r == rows - 1) {
            line += QStringLiteral("{/TableEnd}");
        } else if (r == lastFixed) {
            Write(line + QStringLiteral("{/THEND}"));
            line = QStringLiteral("{/TableStart}");
        }
        Write(line);

        // A forced page change. With page totals on, the new-page tag sits between the carried and
        // brought rows; without them it is left out when a break was already pending after the
        // previous row.
        if (t.contains(u"[skip]")) {
            if (!t.contains(u"[GT]") && PrintPageTotals) {
                Write(BuildPageTotalRow(true));
                Write(QStringLiteral("{/NEWPAGE}"));
                Write(BuildPageTotalRow(false));
            } else if (!lastPending) {
                Write(QStringLiteral("{/NEWPAGE}"));
            }
        }
        lastPending = Pending();
    }
}

// Builds the markup of one row, but also changes state: it marks the row as printed, adds value
// rows to the page totals and remembers a group heading. It must therefore run once per row, in
// print order.
QString TPrintPreviewDataProvider::BuildRow(int r, Kind kind, bool totalFollows)
{
    const QString upperTag = Grid->Tag(r).toUpper();
    QString rowEnd = QStringLiteral("{/TREND LINE = ") +
                     (MasterFlag("RowSeparator") || totalFollows ? QStringLiteral("TRUE") : QStringLiteral("False")) +
                     QLatin1Char('}');
    // A rule is drawn under the last fixed row and wherever a page ends. This outranks the report
    // end, so a last row with a break pending gets the rule instead.
    if (r == Grid->FixedRows() - 1 || Pending() || upperTag.contains(u"[SKIP]"))
        rowEnd = QStringLiteral("{/TREND LINE = TRUE }");
    else if (r == Grid->RowCount() - 1)
        rowEnd = QStringLiteral("{/REPORTEND}");

    QString cells;
    bool anyText = false;
    for (const Shown &s : m_shown) {
        const QString cell = Grid->Cell(s.gridColumn, r);
        const bool blank = Blank(cell);
        anyText = anyText || !blank;
        QString style;
        switch (kind) {
        case Kind::Value: {
            if (m_reportStyle) {
                // Codes set for a cell replace those of its row entirely; a cell entry with no
                // known code prints plain even in a bold row.
                const auto font = m_cellFonts.constFind(CellKey(s.gridColumn, r));
                const QString &codes = font != m_cellFonts.constEnd() ? *font : upperTag;
                if (codes.contains(u"[BU]"))
                    style = QStringLiteral(" FONTSTYLE = [fsBold,fsUnderLine]");
                else if (codes.contains(u"[U]"))
                    style = QStringLiteral(" FONTSTYLE = [fsUnderLine]");
                else if (codes.contains(u"[B]"))
                    style = QStringLiteral(" FONTSTYLE = [fsBold]");
            }
            break;
        }
        case Kind::Total:
        case Kind::TotalHeading:
            // Without the underline code a total is bold in every cell, whatever the report style
            // setting; the underlined form needs both that setting and some text in the cell.
            if (!upperTag.contains(u"[U]"))
                style = QStringLiteral(" FONTSTYLE = [fsBold];");
            else if (!blank && m_reportStyle)
                style = QStringLiteral(" FONTSTYLE = [fsBold,fsUnderLine];");
            break;
        case Kind::GrandTotal:
            if (!blank && m_reportStyle)
                style = QStringLiteral(" FONTSTYLE = [fsBold,fsUnderLine];");
            break;
        default:
            break;
        }
        cells += QStringLiteral("{/TD ") + style + QStringLiteral(" Value =") + MarkupText::Literal(cell) + QLatin1Char('}');
    }
    // A row with no text counts as printed except among the last two grid rows. In a grid of 10
    // rows, rows 8 and 9 need some text to count.
    if ((kind == Kind::Value || kind == Kind::TotalHeading) && (anyText || r < Grid->RowCount() - 2))
        m_printedRow = true;
    if (kind == Kind::Value)
        AddToPageTotals(r);
    const QString line = QStringLiteral("{/TRSTART }") + cells + rowEnd;
    // Kept whole so that a page break can repeat it. The two codes must stand next to each other
    // in this order, and the latest such row wins.
    if ((kind == Kind::Total || kind == Kind::TotalHeading) && (upperTag.contains(u"[U][TP]") || upperTag.contains(u"[U][ST]")))
        m_groupHeading = line;
    return line;
}

// ---- Page totals

void TPrintPreviewDataProvider::ResetPageTotals()
{
    for (PageTotal &t : m_totals) {
        t.text = t.number ? QStringLiteral("0") : QString();
        t.sum = Number{};
        t.readable = true;
        t.added = false;
    }
}

// Starts the number columns from the amounts in row r; an empty cell becomes 0. A cell that does
// not read as a number keeps its text as the total, and later rows then leave it alone.
void TPrintPreviewDataProvider::SeedPageTotals(int r)
{
    for (size_t i = 0; i < m_totals.size() && i < m_shown.size(); ++i) {
        PageTotal &t = m_totals[i];
        if (!t.number)
            continue;
        const QString cell = StripSeparators(Grid->Cell(m_shown[i].gridColumn, r));
        t.text = cell.isEmpty() ? QStringLiteral("0") : cell;
        t.readable = EvalNumbers::ReadDecimal(t.text, t.sum);
        t.added = false;
    }
}

void TPrintPreviewDataProvider::AddToPageTotals(int r)
{
    for (size_t i = 0; i < m_totals.size() && i < m_shown.size(); ++i) {
        PageTotal &t = m_totals[i];
        if (!t.number || !t.readable)
            continue;
        Number n;
        // A cell that does not read is passed over and the sum goes on. An empty cell reads as 0
        // and still marks the total as added to, so from then on the formatted sum prints.
        if (!ReadCell(Grid->Cell(m_shown[i].gridColumn, r), n))
            continue;
        t.sum = EvalNumbers::Add(t.sum, n);
        t.added = true;
    }
}

// A total that no row has added to prints its reset or seeded text unformatted, such as a bare 0.
// Compare FormattedPageTotal, which gives 0.00 for the same column with two decimals.
QString TPrintPreviewDataProvider::PageTotalText(size_t i) const
{
    if (i >= m_totals.size())
        return QString();
    const PageTotal &t = m_totals[i];
    return t.added ? FormatDecimals(EvalNumbers::DecimalText(t.sum), t.decimals, t.comma) : t.text;
}

// Used for group totals, where even an untouched amount gets its decimals. The empty text of a
// text column stays empty.
QString TPrintPreviewDataProvider::FormattedPageTotal(size_t i) const
{
    if (i >= m_totals.size())
        return QString();
    const PageTotal &t = m_totals[i];
    return FormatDecimals(t.added ? EvalNumbers::DecimalText(t.sum) : t.text, t.decimals, t.comma);
}

QString TPrintPreviewDataProvider::BuildPageTotalRow(bool carried)
{
    const QString word = carried ? CarriedForward : BroughtForward;
    QString cells;
    size_t row = 0;
    for (size_t i = 0; i < m_totals.size(); ++i) {
        // Totals are paired with column rows by walking both lists and stepping over rows flagged
        // hidden. If rows 0 and 2 are hidden, totals 0 and 1 belong to rows 1 and 3.
        while (row < m_columnRows.size() && m_columnRows[row].hidden)
            ++row;
        const int columnNo = RowOf(int(row)).columnNo;
        // The caption goes to the column whose number is the caption column, and to no other.
        const bool caption = row < m_columnRows.size() && columnNo == CaptionColumn;
        cells += QStringLiteral("{/TD  Value =") + (caption ? QStringLiteral("Total ") + word : PageTotalText(i)) +
                 QLatin1Char('}');
        ++row;
    }
    // The carried-forward row always has a rule below it; the brought-forward row follows the row
    // separator setting.
    const QString rowEnd = carried ? QStringLiteral("{/TREND LINE =TRUE }")
                                   : QStringLiteral("{/TREND LINE =") +
                                         (MasterFlag("RowSeparator") ? QStringLiteral("TRUE") : QStringLiteral("FALSE")) +
                                         QStringLiteral(" }");
    return QStringLiteral("{/TRSTART }") + cells + rowEnd;
}

// The order is carried row, repeated group heading, brought row. The totals are not reset between
// them, so both rows show the same amounts and the sum runs on.
void TPrintPreviewDataProvider::WritePageTotalBreak(bool withHeading)
{
    Write(BuildPageTotalRow(true));
    if (withHeading)
        Write(m_groupHeading);
    Write(BuildPageTotalRow(false));
}

// ---- Schedules

int TPrintPreviewDataProvider::ColumnNumber(const QString &name)
{
    const QString lower = name.toLower();
    for (const ColumnRow &c : m_columnRows)
        if (c.name == lower)
            return c.columnNo;
    return -1;
}

// Text that does not read as a number counts as level 0, which ends any group of level 0 or
// deeper. A fraction is dropped, so 2.7 is level 2.
int TPrintPreviewDataProvider::LevelOf(int r, int levelColumn) const
{
    double level = 0;
    if (!ReadNumberText(Grid->Cell(levelColumn, r), level))
        return 0;
    return int(level);
}

// The shared walk of both schedules; the callbacks supply the markup and the totals. An entry
// "5,2" starts at grid row 5 with level 2, and a missing level reads as 0.
void TPrintPreviewDataProvider::WriteGroups(int levelColumn, const std::function<QString(int)> &heading,
                                            const std::function<void(int)> &child, const std::function<void()> &groupEnd)
{
    const int rows = Grid->RowCount();
    for (const QString &entry : ScheduleRows) {
        const int groupRow = entry.section(u',', 0, 0).trimmed().toInt();
        const int groupLevel = entry.section(u',', 1, 1).trimmed().toInt();
        Grid->SetCurrentCell(Grid->Col(), groupRow);
        Write(heading(groupRow));
        Write(QStringLiteral("{/Newline}"));
        for (int r = groupRow + 1; r < rows; ++r) {
            if (PrintPageTotals && Pending())
                WritePageTotalBreak(false);
            // For a group at level 2, rows at level 3 are printed, deeper ones are passed over,
            // and the first row at level 2 or less ends the group.
            const int level = LevelOf(r, levelColumn);
            if (level == groupLevel + 1) {
                child(r);
            } else if (level <= groupLevel) {
                groupEnd();
                break;
            }
        }
    }
}

void TPrintPreviewDataProvider::WriteTreeSchedules()
{
    const QString primary = PrimaryColumn.toLower();
    const auto heading = [&](int groupRow) {
        QString line = QStringLiteral("{/TRSTART }{/TD  FONTSTYLE = [fsBold,fsUnderLine];");
        for (const Shown &s : m_shown)
            line += s.row->name == primary ? QStringLiteral("value =") + CellText(s.gridColumn, groupRow) + QLatin1Char('}')
                                           : QStringLiteral("{TD value= }");
        // Each group starts from zero here, which is why the group ending below can print the
        // totals without clearing them.
        ResetPageTotals();
        return line + QStringLiteral("{/TREND LINE = FALSE}");
    };
    // BuildRow adds the row to the page totals as a value row; the group ending depends on that
    // for its amounts.
    const auto child = [&](int r) {
        m_printedRow = false;
        Write(BuildRow(r, Kind::Value, false));
    };
    const auto groupEnd = [&] {
        Write(QStringLiteral("{/LINE = TRUE}{/Newline}"));
        QString total = QStringLiteral("{/TRSTART }");
        // Index i serves both lists, as the table header made one total per shown column. The
        // primary column takes the caption even if it is numeric.
        for (size_t i = 0; i < m_shown.size(); ++i) {
            const Shown &s = m_shown[i];
            if (s.row->name == primary)
                total += QStringLiteral("{/TD value= T O T A L }");
            else if (s.row->number)
                total += QStringLiteral("{/TD value= ") + FormattedPageTotal(i) + QLatin1Char('}');
            else
                total += QStringLiteral("{/TD value= }");
        }
        Write(total + QStringLiteral("{/Newline}{/TREND LINE = FALSE}"));
    };
    WriteGroups(ColumnNumber(QStringLiteral("mlevel")), heading, child, groupEnd);
    QString closing = QStringLiteral("{/TRSTART }");
    for (size_t i = 0; i < m_shown.size(); ++i)
        closing += QStringLiteral("{/TD value = }");
    Write(closing + QStringLiteral("{/Newline}{/TREND LINE = TRUE}"));
}

void TPrintPreviewDataProvider::WriteAccountsHeader()
{
    // Names are stored in lower case, so the name asked for must be lower case too. An unknown one
    // gives the blank row, with empty font settings.
    const auto rowNamed = [this](const QString &name) -> const ColumnRow & {
        for (const ColumnRow &c : m_columnRows)
            if (c.name == name)
                return c;
        return RowOf(-1);
    };
    const ColumnRow &name = rowNamed(QStringLiteral("mname"));
    const ColumnRow &balance = rowNamed(QStringLiteral("clbal"));
    const ColumnRow &first = RowOf(0);
    const int a = ColumnWidth(ColumnNumber(QStringLiteral("CLBAL")), first);
    const int m = ColumnWidth(ColumnNumber(QStringLiteral("mname")), first);
    // The table holds the description, a status column of fixed width 70 and two amount columns of
    // equal width. With m = 200 and a = 80 the total is 200 + 160 + 70 = 430.
    QString line = QStringLiteral("{/THStart Tablewidth = ") + QString::number(m + 2 * a + 70) +
                   QStringLiteral("}{/TCOL Width = ") + QString::number(m) +
                   QStringLiteral("; Align = LEFT ; VLine = true; FontName = ") + name.fontName + QStringLiteral("; FontSize = ") +
                   name.fontSize + QStringLiteral("; FontStyle = ; FontColor = Clblack; value = Description}") +
                   QStringLiteral("{/TCOL Width = 70; Align = LEFT ; VLine = FALSE; FontName = ") + name.fontName +
                   QStringLiteral(" ; FontSize = ") + name.fontSize +
                   QStringLiteral("; FontStyle = ; FontColor = Clblack; value = Group/Ac.} ");
    // Each caption brings the closing brace of its own column tag.
    for (const char *caption : {"Debit Amt}", "Credit Amt} "})
        line += QStringLiteral("{/TCOL Width = ") + QString::number(a) + QStringLiteral("; Align = RIGHT ; VLine = FALSE; FontName = ") +
                balance.fontName + QStringLiteral("; FontSize = ") + balance.fontSize +
                QStringLiteral("; FontStyle = ; FontColor = Clblack; value = ") + QLatin1String(caption);
    line += QStringLiteral("{/TCOL}{/Newline} {/TCOLEND LINE = TRUE } {/THEND}");
    if (Grid->FixedRows() == 1) {
        Write(line + QStringLiteral("{/THEND}"));
        Write(QStringLiteral("{/TableStart}"));
    } else {
        Write(line);
    }
    // Four totals for the four fixed columns, whatever the query has; only 2 (debit) and 3
    // (credit) add up. WriteAccountsSchedules indexes them directly, so this must run before it.
    m_totals.assign(4, PageTotal{});
    for (size_t i : {2, 3}) {
        m_totals[i].number = true;
        m_totals[i].decimals = 2;
        m_totals[i].comma = true;
    }
    ResetPageTotals();
}

void TPrintPreviewDataProvider::WriteAccountsSchedules()
{
    const int nameColumn = ColumnNumber(QStringLiteral("mname"));
    const int closingColumn = ColumnNumber(QStringLiteral("CLOSING"));
    const int statusColumn = ColumnNumber(QStringLiteral("MSTATUS"));
    // References into the vector: resetting changes the elements in place and keeps them valid,
    // but resizing or reassigning the vector during the walk would not.
    PageTotal &debit = m_totals[2];
    PageTotal &credit = m_totals[3];
    const auto add = [](PageTotal &t, const Number &n) {
        t.sum = EvalNumbers::Add(t.sum, n);
        t.added = true;
    };
    const auto heading = [&](int groupRow) {
        return QStringLiteral("{/TRSTART }{/TD  FONTSTYLE = [fsBold,fsUnderLine];value =") + CellText(nameColumn, groupRow) +
               QStringLiteral("}{TD value= }{TD value=}{/TREND LINE = FALSE}");
    };
    const auto child = [&](int r) {
        const Number amount = Amount(Grid->Cell(closingColumn, r));
        QString line = QStringLiteral("{/TRSTART}{/TD FONTSTYLE = [];value =") + CellText(nameColumn, r) +
                       QStringLiteral("}{/TD value = ") + CellText(statusColumn, r) + QLatin1Char('}');
        // The sign picks the column: an amount above zero is a debit, the rest is a credit without
        // its sign. -250 prints as 250.00 under credit, and zero or an unreadable cell as 0.00
        // there.
        if (Positive(amount)) {
            line += QStringLiteral("{/TD value= ") + AmountText(amount) + QStringLiteral("}{/TD value= }{/TREND LINE = FALSE}");
            add(debit, amount);
        } else {
            line += QStringLiteral("{/TD value= }{/TD value= ") + AmountText(Abs(amount)) + QStringLiteral("}{/TREND LINE = FALSE}");
            // The sum takes the amount with its four decimals; they are cut to two only when
            // printed.
            add(credit, Abs(amount));
        }
        Write(line);
    };
    const auto groupEnd = [&] {
        Write(QStringLiteral("{/{TRSTART}{/TD value= }{/TD value = }{/TD value = }{/TD value = }{/TREND LINE = TRUE}"));
        Write(QStringLiteral("{/{TRSTART}{/TD value= }{/TD value = }{/TD value = }{/TD value = }{/TREND LINE = FALSE}"));
        Write(QStringLiteral("{/{TRSTART}{/TD value= T O T A L }{/TD value = }{/TD value =") + FormattedPageTotal(2) +
              QStringLiteral("}{/TD value = ") + FormattedPageTotal(3) + QStringLiteral("}{/Newline}{/TREND LINE = TRUE}"));
        // Done after the total row is written, so the next group adds up from zero.
        ResetPageTotals();
    };
    WriteGroups(ColumnNumber(QStringLiteral("MLEVEL")), heading, child, groupEnd);
}
