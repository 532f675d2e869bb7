/*
 * Shows a cell store shared with a query engine as a Qt table and turns changes of column
 * properties into changes of the stored cells. A bound column model calls back with its column
 * number; the grid then rewrites that column's texts in m_grid and repaints, or reloads the view
 * when rows or columns have changed. ColumnModels runs parallel to the grid's columns, with its
 * first and last slots kept empty for the mark and tag columns. Row tags steer the work: "[v]"
 * marks a value row and "[T]" the total row. While m_applying is set, the view's signals come from
 * the code itself and are not taken as user actions.
 */
#include "reportdesign/ReportGridNew.h"

#include "designer/Report.h"
#include "expr/EvalNumbers.h"
#include "expr/UParse.h"
#include "foundation/uGeneralFunctions.h"
#include "foundation/uSkin.h"
#include "platform/ui/Guard.h"
#include "query/ui/ResultGridModel.h"
#include "query/uKorvexQuery.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// ---------------------------------------------------------------------------------------------------------------
// Currency values: whole units of 1/10000, as the grid's arithmetic counts.

constexpr qint64 CurrencyScale = 10000;

// Gives 1 for n of zero or less. The largest power that fits the type is 10^38.
__int128 Power10(int n)
{
    __int128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// num / den (den > 0) rounded to the nearest whole number, a half going to the even neighbour.
__int128 DivideHalfEven(__int128 num, __int128 den)
{
    // Division cuts towards zero, so q is moved one step away from zero when the remainder asks
    // for it. 25/10 gives q = 2 with an exact half and stays 2, as 2 is even; 35/10 gives 3 and
    // becomes 4, and -35/10 becomes -4.
    __int128 q = num / den;
    const __int128 r = num % den;
    const __int128 twice = (r < 0 ? -r : r) * 2;
    if (twice > den || (twice == den && q % 2 != 0))
        q += num < 0 ? -1 : 1;
    return q;
}

// num / den (den > 0) rounded to the nearest whole number, a half going away from zero.
__int128 DivideHalfUp(__int128 num, __int128 den)
{
    // 25/10 gives 3 and -25/10 gives -3, where DivideHalfEven would give 2 and -2.
    __int128 q = num / den;
    const __int128 r = num % den;
    if ((r < 0 ? -r : r) * 2 >= den)
        q += num < 0 ? -1 : 1;
    return q;
}

// Sums, products and rescaled values are held in 128 bits; this test comes before the cast back to
// qint64, which would otherwise drop the upper bits.
bool FitsCurrency(__int128 v)
{
    return v >= std::numeric_limits<qint64>::min() && v <= std::numeric_limits<qint64>::max();
}

// The text as a currency value; false when it is no number (an empty text is none either). Group separators are
// allowed, as everywhere numbers travel as text.
bool ReadCurrency(const QString &text, qint64 &units)
{
    const QString t = StripSeparators(text).trimmed();
    if (t.isEmpty() || t.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        return false;
    // An exact decimal is a whole number d.m with d.scale digits after the point. "12.5" is 125
    // with scale 1 and becomes 125 * 1000 = 125000 units. "1.00005" is 100005 with scale 5, a half
    // at the fifth digit, and goes to the even 10000 units.
    EvalNumbers::Decimal d;
    if (!EvalNumbers::ReadDecimal(t, d))
        return false;
    __int128 v = 0;
    if (d.exact) {
        if (d.scale <= 4)
            v = __int128(d.m) * Power10(4 - d.scale);
        else
            v = DivideHalfEven(d.m, Power10(d.scale - 4));
    } else {
        // The limit is checked before scaling: 9.2e14 times 10000 is 9.2e18, just below the qint64
        // maximum of about 9.22e18. The negated form of the finite test also turns away NaN and
        // infinities.
        if (!std::isfinite(d.d) || std::fabs(d.d) >= 9.2e14)
            return false;
        v = __int128(std::nearbyint(d.d * double(CurrencyScale)));
    }
    if (!FitsCurrency(v))
        return false;
    // The caller's variable is written only on success, so after a false it still holds what the
    // caller put there.
    units = qint64(v);
    return true;
}

// "-12.5": the value without trailing zeros of the fraction, no point for a whole number.
QString CurrencyText(qint64 units)
{
    const bool negative = units < 0;
    // Negating in unsigned arithmetic also gives the right magnitude for the smallest qint64,
    // whose positive counterpart does not fit a qint64.
    const unsigned long long a = negative ? 0ULL - static_cast<unsigned long long>(units) : units;
    QString text = QString::number(a / CurrencyScale);
    unsigned long long fraction = a % CurrencyScale;
    if (fraction != 0) {
        // The fraction is padded to four digits before trailing zeros go, or its leading zeros
        // would be lost: 500 units are "0500" and then "05", so the text is "0.05".
        QString digits = QStringLiteral("%1").arg(fraction, 4, 10, QLatin1Char('0'));
        while (digits.endsWith(u'0'))
            digits.chop(1);
        text += u'.' + digits;
    }
    return negative ? u'-' + text : text;
}

// Exactly decimals (> 0) digits after the point, rounded half away from zero below four.
QString FixedText(qint64 units, int decimals)
{
    // 12.3456 with two decimals is 123456 units; dividing by 100 rounds to 1235, which splits into
    // "12" and "35". With more than four decimals the four known digits are padded with zeros.
    __int128 v = units;
    int scale = 4;
    if (decimals < 4) {
        v = DivideHalfUp(v, Power10(4 - decimals));
        scale = decimals;
    }
    // The sign is taken after rounding, so -0.001 with two decimals gives "0.00" and not "-0.00".
    const bool negative = v < 0;
    const unsigned long long a = static_cast<unsigned long long>(negative ? -v : v);
    const unsigned long long unit = static_cast<unsigned long long>(Power10(scale));
    QString text = QString::number(a / unit) + u'.'
                   + QStringLiteral("%1").arg(a % unit, scale, 10, QLatin1Char('0'));
    if (decimals > 4)
        text += QString(decimals - 4, u'0');
    return negative ? u'-' + text : text;
}

// ---------------------------------------------------------------------------------------------------------------
// Column model properties as the grid reads them.

// A flag that counts as on when its lower-cased text is "true" or "t".
bool FlagOn(const QString &flag)
{
    const QString t = flag.trimmed().toLower();
    return t == QLatin1String("true") || t == QLatin1String("t");
}

bool IsNumeric(const TReportCol &m)
{
    return ReportLetter(m.DataType) == u'n';
}

// A column without a type letter counts as a character column.
QChar TypeLetter(const TReportCol &m)
{
    const QChar letter = ReportLetter(m.DataType);
    return letter.isNull() ? QChar(u'c') : letter;
}

// A colour text that is neither blank nor "0".
bool ColourGiven(const QString &text)
{
    const QString t = text.trimmed();
    return !t.isEmpty() && t != QLatin1String("0");
}

// The colour of a colour text; invalid when it names none (a drawing error, ignored).
QColor ColourOf(const QString &text)
{
    try {
        return VclTextToColor(text.trimmed());
    } catch (const Exception &) {
        return {};
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// The grid

TReportGrid::TReportGrid(TKorvexQuery &engine, QWidget *parent)
    : QTableView(parent)
    , m_engine(engine)
{
    // The engine gets a pointer to a member of this object, so the destructor has to take it back.
    m_engine.SetGrid(&m_grid);
    m_model = new ResultGridModel(engine, this);
    setObjectName(QStringLiteral("ReportGrid"));
    setModel(m_model);
    setItemDelegate(new TReportGridDelegate(*this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectColumns);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsMovable(true);
    // A width the user drags becomes the grid's and the column model's width.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, Guarded([this](int section, int, int size) {
        // Widths set by Reload and ApplyWidth also raise this signal. Without the test, hiding a
        // column, which Qt reports as a resize to 0, would overwrite the model's width.
        if (m_applying)
            return;
        m_grid.SetColWidth(section, size);
        if (TReportCol *m = modelOf(section); m && m->ColumnWidth != size)
            m->SetColumnWidth(size);
    }));
    // The view's order of sections stays the grid's order: a moved section is put back and the grid's cells and
    // models move instead.
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this](int, int from, int to) {
        if (m_applying)
            return;
        // Moving the section back raises sectionMoved again; the flag keeps that second signal
        // from being handled as another move. columnMoved then starts with the header in its old
        // order.
        m_applying = true;
        horizontalHeader()->moveSection(to, from);
        m_applying = false;
        RunGuarded([&] { columnMoved(from, to); });
    });
}

// The column models are not owned here, but their callbacks capture this grid, so they are cleared
// before it goes. The engine's pointer is cleared only if it still points at this grid, as another
// one may have been set since.
TReportGrid::~TReportGrid()
{
    for (TReportCol *m : ColumnModels)
        if (m)
            unbind(m);
    if (m_engine.Grid() == &m_grid)
        m_engine.SetGrid(nullptr);
}

// Gives ColumnModels exactly one slot per grid column. Models in slots that fall away are unbound
// first, or their callbacks would still reach the grid. The first and last slots are emptied
// because the mark column and the tag column carry no model. Code that shifts slots calls this
// first, so that slot and column numbers agree.
void TReportGrid::resizeModels()
{
    const int count = m_grid.ColCount();
    for (int c = count; c < int(ColumnModels.size()); ++c)
        if (ColumnModels[size_t(c)])
            unbind(ColumnModels[size_t(c)]);
    ColumnModels.resize(size_t(std::max(count, 0)), nullptr);
    if (count > 0) {
        if (ColumnModels.front())
            unbind(ColumnModels.front());
        if (ColumnModels.back())
            unbind(ColumnModels.back());
        ColumnModels.front() = nullptr;
        ColumnModels.back() = nullptr;
    }
}

// Brings the view in line with m_grid after rows, columns or widths have changed. The tag column
// gets width 0 and is hidden, as is a column whose width is not positive. The flag is cleared at
// the end and not put back to its former value, so a caller must not rely on m_applying staying
// set across this call.
void TReportGrid::Reload()
{
    m_applying = true;
    resizeModels();
    m_model->Reload();
    const int tag = m_grid.TagColumn();
    if (tag >= 0)
        m_grid.SetColWidth(tag, 0);
    for (int c = 0; c < m_grid.ColCount(); ++c) {
        const int w = m_grid.ColWidth(c);
        const bool hidden = c == tag || w <= 0;
        setColumnHidden(c, hidden);
        if (!hidden)
            setColumnWidth(c, w);
    }
    showCurrentCell();
    m_applying = false;
}

// Moves the view's current cell to the stored one, clamped into the rows and columns that exist,
// since the stored row can be a heading row or lie past the end. The flag is saved and restored
// because Reload calls this with it already set; it stops currentChanged from reporting a
// selection the user did not make.
void TReportGrid::showCurrentCell()
{
    if (m_model->rowCount() == 0 || m_grid.ColCount() == 0)
        return;
    const int row = std::clamp(m_model->ModelRow(m_grid.Row()), 0, m_model->rowCount() - 1);
    const int col = std::clamp(m_grid.Col(), 0, m_grid.ColCount() - 1);
    const bool applying = m_applying;
    m_applying = true;
    setCurrentIndex(m_model->index(row, col));
    m_applying = applying;
}

// Enough when only cell texts or styles changed; a change in the number of rows or columns needs
// Reload.
void TReportGrid::redraw()
{
    viewport()->update();
    horizontalHeader()->viewport()->update();
}

int TReportGrid::ColumnCount() const
{
    return m_grid.ColCount();
}

// ---------------------------------------------------------------------------------------------------------------
// Binding

TReportCol *TReportGrid::ColumnModel(int col) const
{
    return col >= 0 && col < int(ColumnModels.size()) ? ColumnModels[size_t(col)] : nullptr;
}

// Restricts ColumnModel to the report's own columns, 1 up to the one before the tag column. The
// handlers use it as their guard, so a call for another column or for a column without a model
// does nothing.
TReportCol *TReportGrid::modelOf(int col) const
{
    return col >= 1 && col < m_grid.TagColumn() ? ColumnModel(col) : nullptr;
}

void TReportGrid::SetColumnModel(int col, TReportCol *model)
{
    if (col < 0)
        return;
    if (col >= int(ColumnModels.size()))
        ColumnModels.resize(size_t(col) + 1, nullptr);
    // The reference is taken after the resize, which may move the vector's storage. The model
    // displaced from the slot is unbound, or its changes would go on altering a column it no
    // longer describes.
    TReportCol *&slot = ColumnModels[size_t(col)];
    if (slot && slot != model)
        unbind(slot);
    slot = model;
    if (model)
        bind(model);
}

// The callbacks use the column number the model passes at the call, not the slot it was bound in.
// Whenever slots shift, the models must therefore be renumbered with SetColumnNo, or a change
// would land in another column.
void TReportGrid::bind(TReportCol *m)
{
    m->OnHeadingChange = [this](qint32 c) { LayoutHeading(c); };
    m->OnDecimalsChange = [this](qint32 c) { FormatColumn(c); };
    m->OnColorChange = [this](qint32 c) { ApplyColumnColour(c); };
    m->OnZeroOffChange = [this](qint32 c) { ApplyZeroOff(c); };
    m->OnNoRepeatChange = [this](qint32 c) { ApplyNoRepeat(c); };
    m->OnDataTypeChange = [this](qint32 c) { RedrawAlignment(c); };
    m->OnRunningTotalChange = [this](qint32 c) { ApplyRunningTotal(c); };
    m->OnDisplayTotalChange = [this](qint32 c, bool on) { ApplyDisplayTotal(c, on); };
    m->OnExpressionChange = [this](qint32 c) { ApplyExpression(c); };
    m->OnWidthChange = [this](qint32 c) { ApplyWidth(c); };
    m->OnFactorOn = [this](qint32 c) { DivideByFactor(c); };
    m->OnFactorOff = [this](qint32 c) { MultiplyByFactor(c); };
    m->OnHiddenChange = [this](qint32 c) { ApplyHidden(c); };
    m->OnBecameNumeric = [this](qint32 c) { CheckNumericColumn(c); };
}

// Has to clear each callback that bind sets; one added there needs its line here, as a callback
// left behind would keep a pointer to this grid.
void TReportGrid::unbind(TReportCol *m)
{
    m->OnHeadingChange = nullptr;
    m->OnDecimalsChange = nullptr;
    m->OnColorChange = nullptr;
    m->OnZeroOffChange = nullptr;
    m->OnNoRepeatChange = nullptr;
    m->OnDataTypeChange = nullptr;
    m->OnRunningTotalChange = nullptr;
    m->OnDisplayTotalChange = nullptr;
    m->OnExpressionChange = nullptr;
    m->OnWidthChange = nullptr;
    m->OnFactorOn = nullptr;
    m->OnFactorOff = nullptr;
    m->OnHiddenChange = nullptr;
    m->OnBecameNumeric = nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Headings

void TReportGrid::LayoutHeading(int col)
{
    TReportCol *m = modelOf(col);
    if (!m)
        return;
    // A tilde starts a new heading line: "Net~Sales" puts "Net" in row 0 and "Sales" in row 1.
    // Only the last part keeps its surrounding blanks.
    QStringList parts = m->ColumnHeading.split(u'~');
    for (int i = 0; i + 1 < parts.size(); ++i)
        parts[i] = parts[i].trimmed();
    for (int i = 0; i < parts.size(); ++i) {
        if (i >= m_grid.FixedRows()) {
            // The new row goes in where the data rows begin, pushing them down, and only then is
            // counted as a heading row. This way no data row turns into a heading.
            const int added = m_grid.FixedRows();
            InsertRows(added, 1);
            m_grid.SetFixedRows(added + 1);
            m_grid.SetTag(added, QStringLiteral("[b][l]"));
        }
        m_grid.SetCell(col, i, parts[i]);
    }
    // Clears the lines left over from an earlier, longer heading of this column; the rows
    // themselves stay as long as another column needs them.
    for (int i = int(parts.size()); i < m_grid.FixedRows(); ++i)
        m_grid.SetCell(col, i, QString());
    FitHeadingRows();
    Reload();
}

void TReportGrid::FitHeadingRows()
{
    // The column with the most tildes decides: two tildes need three rows, and at least one row
    // stays. This only takes rows away; LayoutHeading adds them.
    int needed = 1;
    for (int c = 1; c < m_grid.TagColumn(); ++c)
        if (const TReportCol *m = ColumnModel(c))
            needed = std::max<int>(needed, 1 + int(m->ColumnHeading.count(u'~')));
    const int surplus = m_grid.FixedRows() - needed;
    if (surplus <= 0)
        return;
    // The heading count is lowered first, so the surplus heading rows become the first rows after
    // the headings, which are the ones deleted. With three heading rows and two needed, row 2 goes
    // and the first data row moves from 3 to 2. In the reverse order data rows would be deleted.
    m_grid.SetFixedRows(needed);
    DeleteRowsAfterHeadings(surplus);
}

// ---------------------------------------------------------------------------------------------------------------
// Numbers and column options

QString TReportGrid::FormatNumber(const QString &text, int decimals)
{
    // A blank text comes back unchanged, while any other text that is no number throws. The two
    // branches below round halves differently: 0.125 with two decimals gives "0.13", away from
    // zero, but 2.5 without decimals gives "2", the even neighbour.
    if (text.trimmed().isEmpty())
        return text;
    qint64 units = 0;
    if (!ReadCurrency(text, units))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    if (decimals > 0)
        return FixedText(units, decimals);
    return QString::number(qint64(DivideHalfEven(units, CurrencyScale)));
}

// Rewrites the stored texts and not just their display: 12.3456 formatted with two decimals is
// "12.35" from then on, and later sums and factors start from that. Columns that are neither
// numeric nor dates are only repainted, and date columns are left alone.
void TReportGrid::FormatColumn(int col)
{
    TReportCol *m = modelOf(col);
    if (!m || ReportLetter(m->DataType) == u'd')
        return;
    if (IsNumeric(*m)) {
        // Stops at the first cell that is no number; the rows above stay formatted.
        try {
            for (int r = m_grid.FixedRows(); r < m_grid.RowCount(); ++r) {
                // A caption the run wrote into a total row ("Grand Total" in the first column) is no value.
                qint64 value = 0;
                // A cell that is no number is passed over in a row without "[v]" but reaches
                // FormatNumber in a value row, which throws unless the cell is blank.
                if (!m_grid.Tag(r).contains(QLatin1String("[v]")) && !ReadCurrency(m_grid.Cell(col, r), value))
                    continue;
                m_grid.SetCell(col, r, FormatNumber(m_grid.Cell(col, r), m->Decimals));
            }
        } catch (...) {
            redraw();
            throw;
        }
    }
    redraw();
}

void TReportGrid::RedrawAlignment(int col)
{
    if (modelOf(col))
        redraw();
}

void TReportGrid::ApplyColumnColour(int col)
{
    if (modelOf(col))
        redraw();
}

void TReportGrid::ApplyZeroOff(int col)
{
    TReportCol *m = modelOf(col);
    if (!m)
        return;
    // The comparison is by text, so only a zero written with the column's decimals is blanked:
    // with two decimals "0.00" matches and "0" does not. Switching the option off writes this same
    // text into the blank value cells.
    const QString zero = m->Decimals <= 0 ? QStringLiteral("0") : QStringLiteral("0.") + QString(m->Decimals, u'0');
    const bool on = FlagOn(m->ZeroOff);
    for (int r = m_grid.FixedRows(); r < m_grid.RowCount(); ++r) {
        if (!m_grid.Tag(r).contains(QLatin1String("[v]")))
            continue;
        const QString cell = m_grid.Cell(col, r);
        if (on && cell.trimmed() == zero)
            m_grid.SetCell(col, r, QString());
        else if (!on && cell.isEmpty())
            m_grid.SetCell(col, r, zero);
    }
    redraw();
}

void TReportGrid::ApplyNoRepeat(int col)
{
    TReportCol *m = modelOf(col);
    if (!m)
        return;
    const bool on = FlagOn(m->NoRepeat);
    // Switched on, A A B B becomes A, blank, B, blank; switched off, each blank takes the last
    // text seen above it. Rows without "[v]" are skipped without resetting the remembered text, so
    // a repeat is also blanked across a total row in between.
    QString remembered;
    for (int r = m_grid.FixedRows(); r < m_grid.RowCount(); ++r) {
        if (!m_grid.Tag(r).contains(QLatin1String("[v]")))
            continue;
        const QString cell = m_grid.Cell(col, r);
        if (on) {
            if (cell.trimmed() == remembered.trimmed())
                m_grid.SetCell(col, r, QString());
            else
                remembered = cell;
        } else if (!cell.isEmpty()) {
            remembered = cell;
        } else {
            m_grid.SetCell(col, r, remembered);
        }
    }
    redraw();
}

// Turns plain values into running totals, or back. Going down, 10 20 30 becomes 10 30 60, since
// each row adds the total already written above it. Taking it off must go from the bottom up, so
// that the row above still holds its total: 60 - 30 = 30, then 30 - 10 = 20.
void TReportGrid::runningTotal(int col, bool on)
{
    const auto step = [&](int r) {
        if (!m_grid.Tag(r).contains(QLatin1String("[v]")))
            return;
        qint64 above = 0;
        qint64 own = 0;
        // If either cell is blank or no number, or the result overflows, the row keeps its text.
        if (!ReadCurrency(m_grid.Cell(col, r - 1), above) || !ReadCurrency(m_grid.Cell(col, r), own))
            return;
        qint64 result = 0;
        const bool overflow = on ? __builtin_add_overflow(own, above, &result)
                                 : __builtin_sub_overflow(own, above, &result);
        if (!overflow)
            m_grid.SetCell(col, r, CurrencyText(result));
    };
    if (on) {
        for (int r = m_grid.FixedRows(); r < m_grid.RowCount(); ++r)
            step(r);
    } else {
        for (int r = m_grid.RowCount() - 1; r >= m_grid.FixedRows(); --r)
            step(r);
    }
}

void TReportGrid::ApplyRunningTotal(int col)
{
    TReportCol *m = modelOf(col);
    if (!m)
        return;
    runningTotal(col, FlagOn(m->RunningTotal));
    // The totals are written without trailing zeros, so "12.50" would show as "12.5" until the
    // column is formatted again.
    FormatColumn(col);
}

void TReportGrid::ApplyDisplayTotal(int col, bool on)
{
    TReportCol *m = modelOf(col);
    if (!m || !IsNumeric(*m) || m_grid.RowCount() == 0)
        return;
    if (!on) {
        m_grid.SetCell(col, m_grid.RowCount() - 1, QString());
        redraw();
        return;
    }
    // The total counts the plain values, so a running total is taken off while it is summed.
    const bool running = ReportLetter(m->RunningTotal) == u't';
    if (running)
        runningTotal(col, false);
    // Summed in 128 bits so that the running sum cannot overflow on the way; only the final value
    // has to fit, and otherwise no total is written.
    __int128 sum = 0;
    for (int r = m_grid.FixedRows(); r < m_grid.RowCount(); ++r) {
        qint64 v = 0;
        if (m_grid.Tag(r).contains(QLatin1String("[v]")) && ReadCurrency(m_grid.Cell(col, r), v))
            sum += v;
    }
    int last = m_grid.RowCount() - 1;
    // A total row that is already there is used again, so totals of several columns share one row.
    if (!m_grid.Tag(last).contains(QLatin1String("[T]"))) {
        // A blank or grand-total last row moves down below an empty row; a value row or a heading row stays and
        // the total row comes after it, so no value is taken out of the value rows.
        if (last < m_grid.FixedRows() || m_grid.Tag(last).contains(QLatin1String("[v]")))
            m_grid.AddRow();
        else
            InsertRows(last, 1);
        last = m_grid.RowCount() - 1;
        m_grid.SetTag(last, QStringLiteral("[T]"));
    }
    if (FitsCurrency(sum))
        m_grid.SetCell(col, last, CurrencyText(qint64(sum)));
    // The total just written is not touched by this, as runningTotal changes only "[v]" rows.
    if (running)
        runningTotal(col, true);
    Reload();
}

// The column's own cell is registered too and then overwritten with the result. An expression that
// refers to its own column therefore works on its previous result when applied again: one that
// doubles a cell of 10 gives 20, then 40.
void TReportGrid::ApplyExpression(int col)
{
    TReportCol *m = modelOf(col);
    if (!m || !Evaluator)
        return;
    const QString expression = m->Expression;
    for (int r = m_grid.FixedRows(); r < m_grid.RowCount(); ++r) {
        if (!m_grid.Tag(r).contains(QLatin1String("[v]")))
            continue;
        // The cells of the columns up to this one become the evaluator's variables; the columns on the left already
        // show their own expressions' results.
        for (int i = 1; i <= col; ++i) {
            const TReportCol *mi = ColumnModel(i);
            if (mi && !mi->ColumnName.trimmed().isEmpty())
                Evaluator->RegisterVariable(mi->ColumnName, TypeLetter(*mi), m_grid.Cell(i, r));
        }
        // An expression that does not evaluate leaves the cell as it was.
        if (!expression.trimmed().isEmpty() && Evaluator->Evaluate(expression))
            m_grid.SetCell(col, r, Evaluator->Result.toString());
    }
    redraw();
}

void TReportGrid::ApplyWidth(int col)
{
    TReportCol *m = modelOf(col);
    if (!m)
        return;
    // A negative width counts as 0, and 0 hides the column. The flag is restored and not simply
    // cleared, so the method can also be called while it is set.
    const int w = std::max(m->ColumnWidth, 0);
    m_grid.SetColWidth(col, w);
    const bool applying = m_applying;
    m_applying = true;
    setColumnHidden(col, w <= 0);
    if (w > 0)
        setColumnWidth(col, w);
    m_applying = applying;
}

void TReportGrid::ApplyHidden(int col)
{
    TReportCol *m = modelOf(col);
    if (!m)
        return;
    // Setting a width of 0 keeps the old one as the model's previous width, the width it gets back.
    if (FlagOn(m->Hidden))
        m->SetColumnWidth(0);
    else
        m->SetColumnWidth(m->PreviousWidth);
}

// Both operands are in units of 1/10000, so one factor of 10000 has to be put in or taken out.
// 12500 divided by 1000 is 125000000 * 10000 / 10000000 = 125000 units, or 12.5. The products are
// formed in 128 bits. Tags are not looked at, so numbers in total rows are scaled along with the
// values.
void TReportGrid::scaleByFactor(int col, bool divide)
{
    TReportCol *m = modelOf(col);
    if (!m)
        return;
    qint64 factor = 0;
    // With a blank or unreadable factor, or a factor of zero, the column is left unchanged.
    if (!ReadCurrency(Factor, factor) || factor == 0)
        return;
    for (int r = m_grid.FixedRows(); r < m_grid.RowCount(); ++r) {
        qint64 v = 0;
        if (!ReadCurrency(m_grid.Cell(col, r), v))
            continue;
        const __int128 scaled = divide ? DivideHalfEven(__int128(v) * CurrencyScale, factor)
                                       : DivideHalfEven(__int128(v) * factor, CurrencyScale);
        if (FitsCurrency(scaled))
            m_grid.SetCell(col, r, CurrencyText(qint64(scaled)));
    }
    FormatColumn(col);
}

void TReportGrid::DivideByFactor(int col)
{
    scaleByFactor(col, true);
}

void TReportGrid::MultiplyByFactor(int col)
{
    scaleByFactor(col, false);
}

// Nothing records that the factor is in force: a second call divides again. RemoveFactor has to
// run with the same Factor text to undo it.
void TReportGrid::ApplyFactor()
{
    for (int c = 1; c < m_grid.TagColumn(); ++c)
        if (const TReportCol *m = ColumnModel(c); m && IsNumeric(*m) && ReportLetter(m->SetFactor) == u't')
            DivideByFactor(c);
}

void TReportGrid::RemoveFactor()
{
    for (int c = 1; c < m_grid.TagColumn(); ++c)
        if (const TReportCol *m = ColumnModel(c); m && IsNumeric(*m) && ReportLetter(m->SetFactor) == u't')
            MultiplyByFactor(c);
}

// Changes nothing and throws at the first cell below the headings that is neither blank nor a
// number. Rows are not filtered by tag, so a caption in a total row counts as well.
void TReportGrid::CheckNumericColumn(int col)
{
    if (!modelOf(col))
        return;
    for (int r = m_grid.FixedRows(); r < m_grid.RowCount(); ++r) {
        const QString cell = m_grid.Cell(col, r);
        qint64 v = 0;
        if (!cell.trimmed().isEmpty() && !ReadCurrency(cell, v))
            throw Exception(QStringLiteral("Invalid numeric column."));
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Rows and columns

void TReportGrid::InsertRows(int at, int count)
{
    if (count <= 0)
        return;
    const int old = m_grid.RowCount();
    at = std::clamp(at, 0, old);
    m_grid.SetRowCount(old + count);
    // Copies from the bottom up, so a row is read before it is overwritten. With five rows and two
    // inserted at 1, rows 4 to 1 go to 6 to 3 and rows 1 and 2 are then blanked. The tag column is
    // copied like the others, so tags travel with their rows.
    for (int r = old + count - 1; r >= at + count; --r)
        for (int c = 0; c < m_grid.ColCount(); ++c)
            m_grid.SetCell(c, r, m_grid.Cell(c, r - count));
    for (int r = at; r < at + count; ++r)
        for (int c = 0; c < m_grid.ColCount(); ++c)
            m_grid.SetCell(c, r, QString());
    Reload();
}

void TReportGrid::DeleteRowsAfterHeadings(int count)
{
    count = std::min(count, m_grid.RowCount() - m_grid.FixedRows());
    if (count <= 0)
        return;
    // Here the copy runs from the top down, as the rows move up; the spare rows at the end are cut
    // off afterwards. The count is limited to the rows below the headings.
    for (int r = m_grid.FixedRows() + count; r < m_grid.RowCount(); ++r)
        for (int c = 0; c < m_grid.ColCount(); ++c)
            m_grid.SetCell(c, r - count, m_grid.Cell(c, r));
    m_grid.SetRowCount(m_grid.RowCount() - count);
    Reload();
}

// Empties the heading rows and the tag column as well; the numbers of rows and columns, the widths
// and the column models stay.
void TReportGrid::ClearCells()
{
    for (int r = 0; r < m_grid.RowCount(); ++r)
        for (int c = 0; c < m_grid.ColCount(); ++c)
            m_grid.SetCell(c, r, QString());
    redraw();
}

void TReportGrid::InsertColumns(int at, int count)
{
    const int old = m_grid.ColCount();
    // Position 0 belongs to the mark column. The last position allowed is the tag column's own,
    // which puts the new columns just before it.
    if (at <= 0 || count <= 0 || at >= old)
        return;
    resizeModels();
    m_grid.SetColCount(old + count);
    const int last = old + count - 1;
    for (int c = last; c >= at + count; --c) {
        for (int r = 0; r < m_grid.RowCount(); ++r)
            m_grid.SetCell(c, r, m_grid.Cell(c - count, r));
        m_grid.SetColWidth(c, m_grid.ColWidth(c - count));
    }
    for (int c = at; c < at + count; ++c)
        for (int r = 0; r < m_grid.RowCount(); ++r)
            m_grid.SetCell(c, r, QString());
    ColumnModels.insert(ColumnModels.begin() + at, size_t(count), nullptr);
    // The shifted models are renumbered before anything else can make them call back with their
    // old number. The last column is left out, as it is the tag column.
    for (int c = at + count; c < last; ++c) {
        if (TReportCol *m = ColumnModels[size_t(c)]) {
            m->SetColumnNo(c);
            ApplyWidth(c);
        }
    }
    // Only the first of the new columns gets a model; any others stay without one.
    if (ColumnFactory) {
        if (TReportCol *m = ColumnFactory(QString(), QStringLiteral("C"), nullptr)) {
            // Binding and numbering come before the heading, type and width are set, so that the
            // callbacks for those changes reach this grid with the right column number.
            SetColumnModel(at, m);
            if (OnColumnCreated)
                OnColumnCreated(m, nullptr);
            m->SetColumnNo(at);
            m->SetColumnHeading(m->ColumnHeading + u' ');
            m->SetDataType(QStringLiteral("Character"));
            m->SetColumnWidth(100);
        }
    }
    Reload();
}

void TReportGrid::DeleteColumns(int at, int count)
{
    const int tag = m_grid.TagColumn();
    if (at <= 0 || count <= 0 || at >= tag)
        return;
    count = std::min(count, tag - at);
    resizeModels();
    // The models of the removed columns are only unbound, not deleted; they stay with whoever owns
    // them.
    for (int c = at; c < at + count; ++c)
        if (TReportCol *m = ColumnModels[size_t(c)])
            unbind(m);
    // The bound takes in the tag column, so it moves left with the rest. With the tag column at 6
    // and two columns deleted at 2, columns 4, 5 and 6 go to 2, 3 and 4 before the last two are
    // cut off.
    for (int c = at; c + count <= tag; ++c) {
        for (int r = 0; r < m_grid.RowCount(); ++r)
            m_grid.SetCell(c, r, m_grid.Cell(c + count, r));
        m_grid.SetColWidth(c, m_grid.ColWidth(c + count));
    }
    ColumnModels.erase(ColumnModels.begin() + at, ColumnModels.begin() + at + count);
    m_grid.SetColCount(m_grid.ColCount() - count);
    for (int c = at; c < m_grid.TagColumn(); ++c)
        if (TReportCol *m = ColumnModels[size_t(c)])
            m->SetColumnNo(c);
    Reload();
}

// Takes one column out and closes the gap: with A B C in columns 1 to 3, moving 1 to 3 gives B C
// A, and moving 3 to 1 gives C A B. The moved value is kept aside first, since the shift
// overwrites its place. Heading rows, tags excepted, and widths move in the same way.
void TReportGrid::moveColumnCells(int from, int to)
{
    const auto move = [&](auto get, auto set) {
        const auto kept = get(from);
        if (from < to)
            for (int c = from; c < to; ++c)
                set(c, get(c + 1));
        else
            for (int c = from; c > to; --c)
                set(c, get(c - 1));
        set(to, kept);
    };
    for (int r = 0; r < m_grid.RowCount(); ++r)
        move([&](int c) { return m_grid.Cell(c, r); }, [&](int c, const QString &v) { m_grid.SetCell(c, r, v); });
    move([&](int c) { return m_grid.ColWidth(c); }, [&](int c, int w) { m_grid.SetColWidth(c, w); });
}

void TReportGrid::columnMoved(int from, int to)
{
    const int tag = m_grid.TagColumn();
    // The mark column and the tag column stay where they are; a column dropped on one of them lands beside it.
    if (from <= 0 || from >= tag)
        return;
    const int target = std::clamp(to, 1, tag - 1);
    if (target != from) {
        resizeModels();
        moveColumnCells(from, target);
        TReportCol *moved = ColumnModels[size_t(from)];
        // Erasing first and inserting at target matches the order moveColumnCells produces: from 1
        // to 3, A B C becomes B C and then B C A.
        ColumnModels.erase(ColumnModels.begin() + from);
        ColumnModels.insert(ColumnModels.begin() + target, moved);
        for (int c = 1; c < tag; ++c)
            if (TReportCol *m = ColumnModels[size_t(c)])
                m->SetColumnNo(c);
        // The stored current cell follows the moved column, so that Reload selects the same data
        // again.
        if (m_grid.Col() == from)
            m_grid.SetCurrentCell(target, m_grid.Row());
    }
    Reload();
}

// A number out of range is stored too: no column then carries the mark, and the view's selection
// stays as it was. Selecting cells does not move the current cell, so this does not lead back into
// currentChanged.
void TReportGrid::HighlightColumn(int col)
{
    m_highlighted = col;
    if (col >= 0 && col < m_grid.ColCount() && m_model->rowCount() > 0) {
        const QItemSelection column(m_model->index(0, col), m_model->index(m_model->rowCount() - 1, col));
        selectionModel()->select(column, QItemSelectionModel::ClearAndSelect);
    }
    redraw();
}

void TReportGrid::SelectCell(int col, int row)
{
    SelectedCol = col;
    SelectedRow = row;
    HighlightColumn(col);
}

void TReportGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (m_applying || !current.isValid())
        return;
    const int col = current.column();
    // The view's rows leave out the heading rows, so the row is converted to a grid row before it
    // is stored or passed on.
    const int row = m_model->GridRow(current.row());
    m_grid.SetCurrentCell(col, row);
    RunGuarded([&] {
        // A handler set here replaces SelectCell; it has to call it itself if the column is to be
        // highlighted.
        if (OnSelectCell)
            OnSelectCell(col, row);
        else
            SelectCell(col, row);
    });
}

void TReportGrid::keyPressEvent(QKeyEvent *event)
{
    // The modifiers must be exactly Ctrl. The key is used up even when no handler is set.
    if (event->key() == Qt::Key_F11 && event->modifiers() == Qt::ControlModifier) {
        RunGuarded([this] {
            if (OnShowObjectTree)
                OnShowObjectTree();
        });
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------------------------
// Drawing

TReportGridDelegate::TReportGridDelegate(TReportGrid &grid)
    : QStyledItemDelegate(&grid)
    , m_grid(grid)
{
}

void TReportGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int col = index.column();
    const TReportCol *m = m_grid.ColumnModel(col);
    if (!m || col <= 0 || col >= m_grid.Grid().TagColumn()) {
        QStyledItemDelegate::paint(painter, option, index);
    } else {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // The style draws the background, selection and focus without the text, which is drawn
        // further down with the column's own font, colour and alignment.
        opt.text.clear();
        const QWidget *widget = opt.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        painter->save();
        QFont font = opt.font;
        QColor pen = opt.state.testFlag(QStyle::State_Selected) ? opt.palette.highlightedText().color()
                                                                : opt.palette.text().color();
        font.setBold(FlagOn(m->FontBold));
        font.setItalic(FlagOn(m->FontItalic));
        font.setUnderline(FlagOn(m->FontUnderline));
        if (m->FontSize > 0)
            font.setPointSize(m->FontSize);
        if (ColourGiven(m->FontColor))
            if (const QColor c = ColourOf(m->FontColor); c.isValid())
                pen = c;
        if (!m->FontName.trimmed().isEmpty())
            font.setFamily(m->FontName.trimmed());
        // Every model row is a data row (the heading rows are the header): the row tag gives the style exactly.
        const QString tag = m_grid.Grid().Tag(m_grid.Model().GridRow(index.row()));
        font.setBold(tag.contains(QLatin1String("[b]")));
        font.setItalic(tag.contains(QLatin1String("[i]")));
        font.setUnderline(tag.contains(QLatin1String("[u]")));
        // A text colour can stand in the tag between two tildes: in "[v]~X~" they are at 3 and 5,
        // and the one character between them is taken. It overrides the column's font colour. With
        // fewer than two tildes second stays -1 and the test fails.
        const qsizetype first = tag.indexOf(u'~');
        const qsizetype second = first >= 0 ? tag.indexOf(u'~', first + 1) : -1;
        if (second > first)
            if (const QColor c = ColourOf(tag.mid(first + 1, second - first - 1)); c.isValid())
                pen = c;
        // Filled before the text is drawn, which it would otherwise cover.
        if (ColourGiven(m->Color))
            if (const QColor c = ColourOf(m->Color); c.isValid())
                painter->fillRect(opt.rect, c);
        painter->setFont(font);
        painter->setPen(pen);
        const QRect r = opt.rect.adjusted(2, 2, -2, 0);
        const Qt::Alignment side = IsNumeric(*m) ? Qt::AlignRight : Qt::AlignLeft;
        painter->drawText(r, int(side | Qt::AlignTop), text);
        painter->restore();
    }
    // Drawn last and for either branch, so the two-pixel mark at the left edge lies over the
    // cell's background.
    if (col == m_grid.HighlightedColumn())
        painter->fillRect(QRect(option.rect.left(), option.rect.top(), 2, option.rect.height()), Qt::blue);
}
