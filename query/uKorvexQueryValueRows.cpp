// The value rows of the IView fill: the current and previous values with the numbers behind their texts, the
// grand totals and subtotal accumulators, and a value row written into the grid (DisplayRow) with its totals.
#include "query/FillHelpers.h"
#include "query/uKorvexQuery.h"

#include "platform/TQuery.h"

using namespace FillHelpers;

// ---------------------------------------------------------------------------------------------------------------
// Values

void TKorvexQuery::clearedValue(QStringList &list, int i)
{
    list[i] = IsNumberType(m_columns[size_t(i)]) ? QStringLiteral("0") : QString();
    // The address of the list tells which pending flags belong to it; the lists of totals have
    // none here. The flag must go with the text, or the old number would later be written over the
    // cleared value.
    if (&list == &CurrentValues && size_t(i) < m_currentPending.size())
        m_currentPending[size_t(i)] = NoPending;
    else if (&list == &PreviousValues && size_t(i) < m_previousPending.size())
        m_previousPending[size_t(i)] = NoPending;
}

QString TKorvexQuery::pendingText(quint8 kind, const Number &n, int column) const
{
    return kind == PendingFixed ? FixedText(n, m_columns[size_t(column)].Decimals) : NumberText(n);
}

// Turns a pending number into text on demand and drops the flag, so the conversion is done once.
// Code that reads CurrentValues directly needs this or syncValueTexts first.
const QString &TKorvexQuery::currentText(int i)
{
    if (size_t(i) < m_currentPending.size() && m_currentPending[size_t(i)] && i < CurrentValues.size()) {
        CurrentValues[i] = pendingText(m_currentPending[size_t(i)], m_currentNumbers[size_t(i)], i);
        m_currentPending[size_t(i)] = NoPending;
    }
    return CurrentValues.at(i);
}

const QString &TKorvexQuery::previousText(int i)
{
    if (size_t(i) < m_previousPending.size() && m_previousPending[size_t(i)] && i < PreviousValues.size()) {
        PreviousValues[i] = pendingText(m_previousPending[size_t(i)], m_previousNumbers[size_t(i)], i);
        m_previousPending[size_t(i)] = NoPending;
    }
    return PreviousValues.at(i);
}

// Leaves the text unwritten and can therefore be const: a pending number is newer than its text
// and is taken as it is, otherwise the text is parsed.
TKorvexQuery::Number TKorvexQuery::previousNumber(int i) const
{
    if (size_t(i) < m_previousPending.size() && m_previousPending[size_t(i)])
        return m_previousNumbers[size_t(i)];
    return NumberOf(PreviousValues.value(i));
}

void TKorvexQuery::syncValueTexts()
{
    for (size_t i = 0; i < m_currentPending.size(); ++i)
        if (m_currentPending[i])
            currentText(int(i));
    for (size_t i = 0; i < m_previousPending.size(); ++i)
        if (m_previousPending[i])
            previousText(int(i));
}

// The level numbers are indexed by level first and column second, so m_columns and m_levels must
// both be filled before this runs.
void TKorvexQuery::resetNumbers()
{
    const size_t n = m_columns.size();
    m_currentNumbers.assign(n, Number{});
    m_grandNumbers.assign(n, Number{});
    m_levelNumbers.assign(m_levels.size(), std::vector<Number>(n, Number{}));
}

// Here the text is the source and the number follows it. The stale flag marks a number newer than
// its text, which no longer holds after this, so it is dropped.
TKorvexQuery::Number &TKorvexQuery::rereadGrand(int i)
{
    Number &n = m_grandNumbers[size_t(i)];
    n = NumberOf(GrandTotals.at(i));
    m_grandStale[size_t(i)] = 0;
    return n;
}

TKorvexQuery::Number &TKorvexQuery::rereadLevel(int k, int i)
{
    Number &n = m_levelNumbers[size_t(k)][size_t(i)];
    n = NumberOf(SubTotals.at(k).at(i));
    m_levelStale[size_t(k)][size_t(i)] = 0;
    return n;
}

// One accumulator is kept as a number, a text, a copy of the text last written and a stale flag,
// and the four must change together. The copy is taken after clearedValue so that it matches the
// cleared text.
void TKorvexQuery::clearLevel(int k, int i)
{
    m_levelNumbers[size_t(k)][size_t(i)] = Number{};
    clearedValue(SubTotals[k], i);
    m_levelWritten[size_t(k)][size_t(i)] = SubTotals[k][i];
    m_levelStale[size_t(k)][size_t(i)] = 0;
}

// Writes out the numbers that have moved on without their texts. It is needed before code reads
// GrandTotals or SubTotals directly, and it settles the current and previous values as well.
void TKorvexQuery::syncTotalTexts()
{
    syncValueTexts();
    for (size_t i = 0; i < m_grandStale.size(); ++i)
        if (m_grandStale[i]) {
            GrandTotals[int(i)] = NumberText(m_grandNumbers[i]);
            m_grandWritten[i] = GrandTotals[int(i)];
            m_grandStale[i] = 0;
        }
    for (size_t k = 0; k < m_levelStale.size(); ++k)
        for (size_t i = 0; i < m_levelStale[k].size(); ++i)
            if (m_levelStale[k][i]) {
                SubTotals[int(k)][int(i)] = NumberText(m_levelNumbers[k][i]);
                m_levelWritten[k][i] = SubTotals[int(k)][int(i)];
                m_levelStale[k][i] = 0;
            }
}

void TKorvexQuery::ResetValues()
{
    const int n = int(m_columns.size());
    CurrentValues.clear();
    CurrentValues.resize(n);
    PreviousValues = CurrentValues;
    GrandTotals = CurrentValues;
    for (int i = 0; i < n; ++i) {
        // The flag vectors get their new size further down, so during these calls they may be
        // shorter than the lists; clearedValue checks their size for that reason.
        clearedValue(CurrentValues, i);
        clearedValue(PreviousValues, i);
        clearedValue(GrandTotals, i);
    }
    resetNumbers();
    SubTotals.clear();
    // PreviousValues has just been cleared and serves as the pattern for a fresh subtotal row: "0"
    // in number columns, empty text in the others.
    for (size_t k = 0; k < m_levels.size(); ++k)
        SubTotals << PreviousValues;
    m_grandWritten.assign(GrandTotals.cbegin(), GrandTotals.cend());
    m_levelWritten.assign(m_levels.size(), m_grandWritten);
    m_grandStale.assign(size_t(n), 0);
    m_levelStale.assign(m_levels.size(), m_grandStale);
    m_currentPending.assign(size_t(n), NoPending);
    m_previousPending.assign(size_t(n), NoPending);
    m_previousNumbers.assign(size_t(n), Number{});
    // Makes writeValueRow print the opening headings and keeps detectGroupBreaks from taking the
    // cleared values for a finished group.
    FirstRow = true;
    GroupBreak = false;
    GroupValue.clear();
    NextGroupValue.clear();
}

// Stores the text and, in a number column, the number read from it. Without dropping the pending
// flag, currentText would replace the new text with one made from a number.
void TKorvexQuery::setCurrent(int i, const QString &text)
{
    CurrentValues[i] = text;
    if (size_t(i) < m_currentPending.size())
        m_currentPending[size_t(i)] = NoPending;
    if (IsNumberType(m_columns[size_t(i)]))
        m_currentNumbers[size_t(i)] = NumberOf(text);
}

void TKorvexQuery::setCurrent(int i, const Number &value)
{
    m_currentNumbers[size_t(i)] = value;
    CurrentValues[i] = NumberText(value);
    if (size_t(i) < m_currentPending.size())
        m_currentPending[size_t(i)] = NoPending;
}

void TKorvexQuery::setColumnVariables(const QStringList &values)
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        m_eval->AssignVariableAt(m_columns[i].Variable, m_columns[i].TypeLetter(), values.value(int(i)));
}

// Pending numbers go to the evaluator as numbers, which saves writing their texts. The decimals
// passed along match the form pendingText would give them, with -1 for the NumberText form.
void TKorvexQuery::setValueVariables(bool previous)
{
    const QStringList &values = previous ? PreviousValues : CurrentValues;
    const std::vector<quint8> &pending = previous ? m_previousPending : m_currentPending;
    const std::vector<Number> &numbers = previous ? m_previousNumbers : m_currentNumbers;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const TColData &c = m_columns[i];
        if (i < pending.size() && pending[i] && qsizetype(i) < values.size())
            m_eval->AssignExactNumberAt(c.Variable, numbers[i], pending[i] == PendingFixed ? c.Decimals : -1);
        else
            m_eval->AssignVariableAt(c.Variable, c.TypeLetter(), values.value(int(i)));
    }
}

QString TKorvexQuery::evaluatedNumber(const TColData &c, const TEvalResult &result, Number *read) const
{
    // 15 significant digits in fixed notation with the column's decimals; empty (or no number) counts as 0. An
    // exact number reads as its text, so it is written without the text.
    const Number *number = result.Number();
    return FixedText(number && number->exact ? *number : NumberOf(result.toString()), c.Decimals, read);
}

// A display expression gets the value through the column's own variable, which still holds it
// afterwards; a caller that needs something else there must assign it again, as the balances do.
// Without an expression the evaluator is not touched.
QString TKorvexQuery::formatTotal(const TColData &c, const Number &value)
{
    if (c.DisplayExpression < 0)
        return CutNumber(value, c.Decimals, c.ApplyComma);
    m_eval->AssignVariableAt(c.Variable, u'n', NumberText(value));
    m_eval->RunPrepared(c.DisplayExpression);
    return m_eval->Result.toString();
}

void TKorvexQuery::InitTotals()
{
    for (const TColData &c : m_columns) {
        if (!IsNumberType(c)) {
            m_eval->AssignVariableAt(c.Variable, c.TypeLetter(), QString());
            continue;
        }
        m_eval->AssignVariableAt(c.TotalVariable, u'n', QStringLiteral("0"));
        m_eval->AssignVariableAt(c.GroupVariable, u'n', QStringLiteral("0"));
        // Makes the tot names known before accumulateSubtotals first assigns them. They are built
        // from Order here and from the position plus one there, so the two must agree.
        for (const SubtotalLevel &l : m_levels)
            m_eval->RegisterVariable(QStringLiteral("tot") + QString::number(l.Order) + c.ColumnName, u'n', QString());
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Value rows

void TKorvexQuery::DisplayRow()
{
    ++ValueRowCount;
    const bool tracing = Tracing();
    if (tracing)
        TraceLine(QStringLiteral("# 3#Displaying columns"));
    bool content = false;
    int extraRows = 0;
    // row stays on the first line of this value row, while OutputRow moves on past wrapped lines
    // further down.
    const int row = OutputRow;
    QString tag = m_grid ? m_grid->Tag(row) : QString();
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const TColData &c = m_columns[i];
        const int col = int(i) + 1;
        if (!m_labels.isEmpty())
            FireEvent(QStringLiteral("beforedisplaycol"), c.ColumnName.toLower());
        if (tracing && c.DisplayExpression >= 0)
            TraceLine(QStringLiteral("# 4#") + c.ColumnName + QStringLiteral("- evaluating dDisplay expression"));
        if (c.ComputeLater)
            m_laterCells.push_back(LaterCell{int(i), row, c.ValueExpression});
        const QString &value = CurrentValues.at(int(i));
        // written is just a view. The characters belong to cell, digits, read or the value itself,
        // so these have to live until the text has been measured at the end of the loop.
        QString cell;
        CutText digits;
        qreal measured = -1; // the width of a text the wrap writer put into its cell as it is
        QStringView written; // the text put into the cell, when it is known without reading it
        bool known = false;
        if (!IsNumberType(c)) {
            // A repeated text leaves the cell alone and does not count as content. known then
            // stays false, so the measuring below reads the cell back.
            if (!(c.NoRepeat && value == PreviousValues.value(int(i)))) {
                if (!value.isEmpty())
                    content = true;
                if (c.Hidden || !WrapMode) {
                    if (m_grid) {
                        m_grid->SetCell(col, row, value);
                        written = value;
                        known = true;
                    }
                } else {
                    const int rows = WriteWrapped(value, row, true, c.Width, col, &measured);
                    // The tallest column decides: columns of 1, 3 and 2 lines give 2 extra rows.
                    extraRows = std::max(extraRows, rows - 1);
                    if (measured >= 0 && c.DisplayExpression < 0) {
                        written = value;
                        known = true;
                    }
                }
            }
            if (PageSkipColumn > 0 && m_grid)
                tag += u'[' + m_grid->Cell(PageSkipColumn, row) + u']';
        } else {
            // The number is used and not value, because the text in CurrentValues may still be
            // pending.
            Number x = m_currentNumbers[i];
            if (!(c.ZeroOff && IsZero(x))) {
                // A zero is no content even where it is shown, so a row of blank texts and zeros
                // is taken back at the end.
                if (!IsZero(x))
                    content = true;
                if (c.ApplyFactor)
                    x = Divided(x, Factor);
                // The digits go into the cell from the stack; a display expression reads them as its value.
                if (CutDigits(x, c.Decimals, c.ApplyComma, digits))
                    written = QStringView(digits.data(), digits.size());
                else
                    written = cell = CutNumber(x, c.Decimals, c.ApplyComma);
                if (c.DisplayExpression >= 0) {
                    // The expression works on the cut figure with the factor already applied. The
                    // text is copied into the variable before written is turned to the result.
                    m_eval->AssignVariableAt(c.Variable, u'n', written.toString());
                    m_eval->RunPrepared(c.DisplayExpression);
                    written = cell = m_eval->Result.toString();
                }
            }
            if (m_grid) {
                m_grid->SetCell(col, row, written);
                known = true;
            }
        }
        // The longest text of the column, in wrap mode padded with "W" up to the column's width.
        if (m_grid) {
            QString read;
            // A text that is not known, or a row beyond the grid's row count, is settled by
            // reading what the cell really holds.
            if (!known || row >= m_grid->RowCount()) {
                read = m_grid->Cell(col, row);
                written = read;
            }
            const QStringView text = written.isEmpty() ? QStringView(u"W") : written;
            qsizetype padding = 0;
            if (WrapMode) {
                const TextMeasurer::Font &font = columnMeasure(col);
                const qreal w = measured >= 0 ? measured : font.Width(text);
                const qreal wide = font.Width(u'W');
                if (w < c.Width && wide > 0) {
                    // The ceiling of a positive quotient, without a call to the library's ceil.
                    const qreal q = (c.Width - w) / wide;
                    // With a Width of 100, a text 62 wide and a "W" of 12, q is about 3.17; the
                    // cast gives 3 and the step below raises it to 4, so the padded text fills the
                    // column.
                    padding = qsizetype(q);
                    if (qreal(padding) < q)
                        ++padding;
                }
            }
            // Length is compared in characters, padding included, and a shorter text never
            // replaces a longer one.
            if (text.size() + padding > LongestTexts[int(i)].size())
                LongestTexts[int(i)] = text.toString() + QString(padding, u'W');
        }
    }
    if (m_grid)
        m_grid->SetTag(row, tag.isEmpty() ? QStringLiteral("[v]") : tag + QStringLiteral("[v]"));
    if (!m_copyTableNames.isEmpty() && !DesignerMode)
        CopyRowToTables(m_copyTableNames, row);
    // Later output has to start below the wrapped lines: row 8 with 2 extra rows moves OutputRow
    // to 10.
    OutputRow += extraRows;
    if (!content) {
        // Nothing to show: the row is taken back.
        if (m_grid) {
            // OutputRow already includes the wrapped lines, so they are wiped along with the first
            // one.
            for (int r = row; r <= OutputRow; ++r)
                for (int col = 0; col < m_grid->ColCount(); ++col)
                    m_grid->SetCell(col, r, QString());
            // At least one row beyond the fixed ones is kept: with one fixed row and row 1, the
            // count becomes max(1, 2) = 2.
            if (!NoGridGrowth)
                m_grid->SetRowCount(std::max(row, m_grid->FixedRows() + 1));
        }
        // Output goes on from the row before this one, as if the value row had not been opened.
        OutputRow = row - 1;
    }
    if (m_lineSpace)
        newOutputRow();
}

// The order of the steps carries the totals. If group A has rows of 10 and 20 and the next row is
// 5 in group B, the break prints 30 and clears the level before accumulateSubtotals adds the 5.
// addToTotals governs accumulateTotals alone; the subtotals take the row either way.
void TKorvexQuery::writeValueRow(bool addToTotals)
{
    // Must come before detectGroupBreaks, which sets FirstRow to false.
    if (FirstRow)
        PrintGroupHeadings();
    detectGroupBreaks();
    if (addToTotals)
        accumulateTotals();
    newOutputRow();
    // Noted before DisplayRow, which may move OutputRow down over wrapped lines or back when the
    // row is empty.
    LastValueRow = OutputRow;
    if (!m_runningTotalColumns.empty() && GroupBreak)
        restartRunningTotals();
    DisplayRow();
    accumulateSubtotals();
    // Comes last because the break test and the NoRepeat test above still compare with the row
    // before this one.
    keepPreviousValues();
}
