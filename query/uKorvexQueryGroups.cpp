// The group breaks of the IView fill: group headings, the subtotal footers and headings written at a break, the
// subtotal accumulators, the opening and closing balances of a level, and the grand total row.
#include "query/FillHelpers.h"
#include "query/uKorvexQuery.h"

#include "platform/Exception.h"
#include "platform/TQuery.h"

using namespace FillHelpers;

// ---------------------------------------------------------------------------------------------------------------
// Group breaks, subtotals, balances and the grand total

void TKorvexQuery::PrintGroupHeadings()
{
    if (m_levels.empty())
        return;
    // The variables are filled from the text lists, so numbers whose texts are still pending have
    // to be written out first; otherwise captions would be expanded with outdated values.
    syncValueTexts();
    setColumnVariables(CurrentValues);
    for (size_t k = 0; k < m_levels.size(); ++k) {
        const SubtotalLevel &l = m_levels[k];
        m_levelCursor = int(k);
        if (!l.HeadingCaption.isEmpty()) {
            const QString caption = levelCaption(QStringLiteral("headercaption"), l.HeadingCaption);
            // A caption that expands to nothing also skips the level's opening balance, because
            // the balance is tested after this jump.
            if (caption.isEmpty())
                continue;
            WriteGroupHeading(l, caption);
        }
        if (l.PrintBalance && !l.OpCaption.isEmpty())
            PrintBalanceCaption(false, l.CaptionColumn, l.Order);
    }
}

void TKorvexQuery::WriteGroupHeading(const SubtotalLevel &l, const QString &caption)
{
    newOutputRow();
    writeHeadingCell(l, caption);
}

void TKorvexQuery::writeHeadingCell(const SubtotalLevel &l, const QString &caption)
{
    if (m_grid) {
        m_grid->SetCell(l.CaptionColumn, OutputRow, caption);
        m_grid->SetTag(OutputRow, m_grid->Tag(OutputRow) + QStringLiteral("[b][u][TP][ST]"));
    }
}

QString TKorvexQuery::levelCaption(const QString &kind, const QString &caption)
{
    return caption.contains(u'{') ? ExpandCaption(kind, caption) : caption;
}

// Finds the outermost level whose column changed and hands it to BreakGroup. It has to run before
// accumulateSubtotals adds the new row, so that the footers total the finished group alone,
// although CurrentValues already holds the new row.
void TKorvexQuery::detectGroupBreaks()
{
    const int n = int(m_levels.size());
    bool changed = false;
    for (const SubtotalLevel &l : m_levels) {
        // Column counts from 1 and the value lists from 0, hence the subtraction below. Zero or
        // less would give a negative index.
        if (l.Column <= 0)
            throw Exception(QStringLiteral("Invalid Column Name :  ") + l.TotalColumn);
        // previousText and currentText also write a pending text into its list. The short circuit
        // ends this at the first difference, which is enough: the walk below compares the lists
        // directly and goes no deeper than that level.
        changed = changed || previousText(l.Column - 1) != currentText(l.Column - 1);
    }
    if (!changed) {
        GroupBreak = false;
        FirstRow = false;
        return;
    }
    // The footers read the previous values, the headings the current ones; the texts of numbers are written
    // only where a caption or script reads them.
    setValueVariables(true);
    for (int k = 0; k < n; ++k) {
        const SubtotalLevel &l = m_levels[size_t(k)];
        // On the first row the previous values are just the cleared ones, so a difference is no
        // break and no footer is due.
        if (FirstRow || PreviousValues[l.Column - 1] == CurrentValues[l.Column - 1])
            continue;
        // The break opens this level and every deeper one, so the walk ends here: each footer and heading is
        // written once.
        BreakGroup(l.Order);
        GroupBreak = true;
        // The deeper levels start afresh too. Clearing their previous values keeps DisplayRow's
        // NoRepeat test from suppressing a text that stays the same: going from North/Main to
        // South/Main, "Main" is shown again under South.
        for (int j = std::min(k + 1, n); j < n; ++j)
            clearedValue(PreviousValues, m_levels[size_t(j)].Column - 1);
        FireEvent(QStringLiteral("afterprintst"), QString::number(m_levels[size_t(std::min(k + 1, n - 1))].Order));
        break;
    }
    FirstRow = false;
    setValueVariables(false);
}

// Works in two passes: footers and closing balances from the innermost level out to the one with
// this Order, then resets and headings from there inwards. With three levels and a break at 2, the
// footers run 3, 2 and the headings 2, 3, while level 1 is not cleared.
void TKorvexQuery::BreakGroup(int level)
{
    const int n = int(m_levels.size());
    for (int k = n - 1; k >= 0; --k) {
        const SubtotalLevel &l = m_levels[size_t(k)];
        // PrintBalanceCaption and the caption code below it find their level through this cursor,
        // so it must be set before the calls.
        m_levelCursor = k;
        PrintSubtotalFooter(k);
        if (l.PrintBalance && !l.ClCaption.isEmpty())
            PrintBalanceCaption(true, l.CaptionColumn, l.Order);
        if (l.LineSpace)
            LevelLineSpace();
        if (l.Order == level)
            break;
    }
    for (int k = 0; k < n; ++k) {
        const SubtotalLevel &l = m_levels[size_t(k)];
        // Position and Order are treated as one count, position 0 being Order 1. footerCaption and
        // accumulateSubtotals depend on the same rule.
        if (k + 1 < level)
            continue;
        // The accumulators can be emptied now that the first pass has printed them; an opening
        // balance printed below must come after this, or it would be wiped.
        for (size_t i = 0; i < m_columns.size(); ++i)
            clearLevel(k, int(i));
        m_levelCursor = k;
        // The heading and the opening balance read the new group's values; a level with neither reads none, so
        // the variables keep the previous values without being set to the new ones and back.
        const bool balance = l.PrintBalance && !l.OpCaption.isEmpty();
        const bool reads = balance || !l.HeadingCaption.isEmpty();
        if (reads)
            setValueVariables(false);
        PrintSubtotalHeading();
        if (balance)
            PrintBalanceCaption(false, l.CaptionColumn, level);
        if (reads)
            setValueVariables(true);
    }
}

void TKorvexQuery::LevelLineSpace()
{
    if (OutputRow > 0)
        newOutputRow();
}

// An empty result means no footer. The event fires before displaytotal is read, so a script can
// switch the footer off there; a caption of "0" has the same effect.
QString TKorvexQuery::footerCaption(int levelIndex)
{
    FireEvent(QStringLiteral("beforeprintst"), QString::number(levelIndex + 1));
    if (IsOff(m_eval->GetVariable(QStringLiteral("displaytotal"))))
        return {};
    const QString caption = levelCaption(QStringLiteral("footercaption"), m_levels[size_t(levelIndex)].FooterCaption);
    return caption == QLatin1String("0") ? QString() : caption;
}

void TKorvexQuery::PrintSubtotalFooter(int levelIndex)
{
    const QString caption = footerCaption(levelIndex);
    if (caption.isEmpty())
        return;
    const SubtotalLevel &l = m_levels[size_t(levelIndex)];
    bool opened = false;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const TColData &c = m_columns[i];
        if (!c.DisplayTotal || !IsNumberType(c))
            continue;
        // The row is opened at the first column with a total to show, so a level without one
        // leaves neither a blank row nor a lone caption.
        if (!opened)
            newOutputRow();
        opened = true;
        const Number value = levelNumber(levelIndex, int(i));
        QString text;
        // The factor scales the printed figure and leaves the accumulator alone: 1500 with a
        // Factor of 1000 is printed from 1.5, while the level still holds 1500.
        if (!(c.ZeroOff && IsZero(value)))
            text = formatTotal(c, c.ApplyFactor ? Divided(value, Factor) : value);
        if (m_grid)
            m_grid->SetCell(int(i) + 1, OutputRow, text);
    }
    // The caption is written after the totals, so it wins if CaptionColumn is also a total column.
    if (opened && m_grid) {
        m_grid->SetCell(l.CaptionColumn, OutputRow, caption);
        m_grid->SetTag(OutputRow, m_grid->Tag(OutputRow) + QStringLiteral("[b][u][T][ST]"));
    }
}

void TKorvexQuery::PrintSubtotalHeading()
{
    const SubtotalLevel &l = m_levels[size_t(m_levelCursor)];
    // Both tags belong to the row that stands at OutputRow before the heading opens its own, and
    // they are set even for a level without a heading.
    if (m_grid && l.LineSeparator)
        m_grid->SetTag(OutputRow, m_grid->Tag(OutputRow) + QStringLiteral("[lS]"));
    if (m_grid && l.PageSkip)
        m_grid->SetTag(OutputRow, m_grid->Tag(OutputRow) + QStringLiteral("[skip]"));
    if (l.HeadingCaption.isEmpty())
        return;
    newOutputRow();
    writeHeadingCell(l, levelCaption(QStringLiteral("headercaption"), l.HeadingCaption));
}

// Closes the levels from the innermost out to the one with this Order, without headings or opening
// balances. The footer must precede clearLevel, which empties the figures it prints.
void TKorvexQuery::CloseGroups(int level)
{
    for (int k = int(m_levels.size()) - 1; k >= 0; --k) {
        const SubtotalLevel &l = m_levels[size_t(k)];
        m_levelCursor = k;
        PrintSubtotalFooter(k);
        for (size_t i = 0; i < m_columns.size(); ++i)
            clearLevel(k, int(i));
        if (l.PrintBalance && !l.ClCaption.isEmpty())
            PrintBalanceCaption(true, l.CaptionColumn, l.Order);
        if (l.Order == level)
            break;
    }
}

void TKorvexQuery::CheckGroupBreak()
{
    syncTotalTexts();
    // LastTotal reads "t" while the footers and captions of this pass are evaluated and "f"
    // afterwards, so an expression can test for it.
    m_eval->RegisterVariable(QStringLiteral("LastTotal"), u'c', QStringLiteral("t"));
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (IsNumberType(m_columns[i]))
            m_eval->AssignVariableAt(m_columns[i].TotalVariable, u'n', GrandTotals.value(int(i)));
    for (const SubtotalLevel &l : m_levels) {
        if (l.Column <= 0)
            throw Exception(QStringLiteral("Column   :") + l.TotalColumn + QStringLiteral("Not Found"));
        if (!FirstRow && PreviousValues[l.Column - 1] != CurrentValues[l.Column - 1]) {
            // CloseGroups takes the deeper levels along, so the search stops at the outermost
            // change; going on would close them twice.
            CloseGroups(l.Order);
            break;
        }
    }
    m_eval->RegisterVariable(QStringLiteral("LastTotal"), u'c', QStringLiteral("f"));
}

void TKorvexQuery::accumulateSubtotals()
{
    for (size_t k = 0; k < m_levels.size(); ++k) {
        for (size_t i = 0; i < m_columns.size(); ++i) {
            const TColData &c = m_columns[i];
            if (!IsNumberType(c))
                continue;
            Number &acc = levelNumber(int(k), int(i));
            acc = EvalNumbers::Add(acc, m_currentNumbers[i]);
            writeLevel(int(k), int(i));
            const int order = int(k) + 1;
            // Each column holds ready variable indexes for ten levels. A deeper level goes by
            // name: level 11 of a column AMOUNT uses tot11AMOUNT.
            const int var = order <= 10 ? c.LevelTotalVariables[size_t(order - 1)]
                                        : m_eval->RegisterVariable(QStringLiteral("tot") + QString::number(order)
                                                                       + c.ColumnName, u'n', QString());
            m_eval->AssignNumberAt(var, acc);
        }
    }
}

QString TKorvexQuery::balanceCaption(bool closing)
{
    const SubtotalLevel &l = m_levels[size_t(m_levelCursor)];
    return levelCaption(closing ? QStringLiteral("footercaption") : QStringLiteral("headercaption"),
                        closing ? l.ClCaption : l.OpCaption);
}

// The balance is worked out even without a grid, because the opening balance also feeds the
// accumulators and variables. An empty caption drops the balance together with its row.
void TKorvexQuery::PrintBalanceCaption(bool closing, int captionColumn, int level)
{
    const QString caption = balanceCaption(closing);
    if (caption.isEmpty())
        return;
    newOutputRow();
    if (m_grid) {
        for (int col = 0; col < m_grid->TagColumn(); ++col)
            m_grid->SetCell(col, OutputRow, QString());
        m_grid->SetCell(captionColumn, OutputRow, caption);
    }
    if (closing) {
        if (m_grid)
            m_grid->SetTag(OutputRow, m_grid->Tag(OutputRow) + QStringLiteral("[b][T][ST]"));
        PrintClosingBalance(level);
    } else {
        if (m_grid)
            m_grid->SetTag(OutputRow, m_grid->Tag(OutputRow)
                                          + (DesignerMode ? QStringLiteral("[b][ST]") : QStringLiteral("[b][ST][OP]")));
        PrintOpeningBalance(level);
    }
}

// Returns the text as shown, or "0" for a blank cell, and reads runningPart back from it. With a
// Factor of 1000, three decimals and no display expression, an x of 1234567 gives a runningPart of
// 1234.567.
QString TKorvexQuery::WriteBalanceCell(int i, const QString &value, const Number &x, Number &runningPart)
{
    const TColData &c = m_columns[size_t(i)];
    QString text;
    if (c.ZeroOff && IsZero(x))
        text.clear();
    else if (c.ApplyFactor && !value.isEmpty())
        text = formatTotal(c, Rounded(Divided(x, Factor), 4));
    else
        text = formatTotal(c, x);
    if (m_grid)
        m_grid->SetCell(i + 1, OutputRow, text);
    if (text.isEmpty())
        text = QStringLiteral("0");
    runningPart = NumberOf(StripSeparators(text));
    return text;
}

int TKorvexQuery::writeBalance(qint64 columnId, int expression, Number &x, QString &text, Number &runningPart)
{
    const TColData *c = columnById(columnId);
    if (!c)
        throw Exception(QStringLiteral("Querycolsid not found in QueryBalanceDef "));
    // The index is the distance from the first element, so columnById must return a pointer into
    // m_columns itself.
    const int i = int(c - m_columns.data());
    QString value;
    if (expression >= 0) {
        m_eval->RunPrepared(expression);
        value = evaluatedNumber(*c, m_eval->Result);
    }
    x = NumberOf(value);
    text = WriteBalanceCell(i, value, x, runningPart);
    return i;
}

// Takes the balance rows of this level and of deeper ones: a call with 2 skips TotalNo 1 but
// prints 2 and 3.
void TKorvexQuery::PrintOpeningBalance(int level)
{
    for (const BalanceRow &b : m_balances) {
        if (b.TotalNo < level)
            continue;
        Number x, runningPart;
        QString text;
        const int i = writeBalance(b.ColumnId, b.Opening, x, text, runningPart);
        const TColData &c = m_columns[size_t(i)];
        // The running total goes on from the displayed figure. The accumulators below take the
        // unscaled x, since the footers apply the factor themselves.
        if (c.RunningTotal)
            setCurrent(i, EvalNumbers::Add(m_currentNumbers[size_t(i)], runningPart));
        for (size_t k = 0; k < m_levels.size(); ++k) {
            Number &acc = levelNumber(int(k), i);
            acc = EvalNumbers::Add(acc, x);
            writeLevel(int(k), i);
            m_eval->RegisterVariable(QStringLiteral("tot") + QString::number(k + 1) + c.ColumnName, u'n',
                                     NumberText(acc));
        }
        // formatTotal may have left the bare number in this variable, so the displayed text has to
        // be assigned after it.
        m_eval->AssignVariableAt(c.Variable, c.TypeLetter(), text);
    }
}

// Here TotalNo must match exactly, and the rows are taken from last to first. The accumulators
// stay as they are.
void TKorvexQuery::PrintClosingBalance(int level)
{
    for (auto b = m_balances.rbegin(); b != m_balances.rend(); ++b) {
        if (b->TotalNo != level)
            continue;
        Number x, runningPart;
        QString text;
        const TColData &c = m_columns[size_t(writeBalance(b->ColumnId, b->Closing, x, text, runningPart))];
        m_eval->AssignVariableAt(c.Variable, c.TypeLetter(), text);
    }
}

bool TKorvexQuery::grandTotalWanted()
{
    syncTotalTexts();
    const QString flag = GetWorkQuery(QStringLiteral("QueryMaster"))->FieldByName(QStringLiteral("GrandTotal")).AsString().trimmed();
    if (flag.isEmpty() || IsOff(flag))
        return false;
    FireEvent(QStringLiteral("beforeprintgt"));
    return !IsOff(m_eval->GetVariable(QStringLiteral("displaytotal")));
}

void TKorvexQuery::PrintGrandTotal()
{
    // The question comes first, so the event can fire even without a grid. No row is opened here:
    // OutputRow must already stand on the row meant for the totals.
    if (!grandTotalWanted() || !m_grid)
        return;
    m_grid->SetTag(OutputRow, m_grid->Tag(OutputRow) + QStringLiteral("[b][GT]"));
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const TColData &c = m_columns[i];
        if (!c.DisplayTotal || !IsNumberType(c))
            continue;
        QString text;
        if (c.ApplyFactor) {
            const Number v = Rounded(Divided(grandNumber(int(i)), Factor), 4);
            m_eval->AssignVariableAt(c.Variable, u'n', NumberText(v));
            text = formatTotal(c, v);
        } else if (c.DisplayExpression < 0) {
            text = FormatNumber(GrandTotals.value(int(i)), c.Decimals, c.ApplyComma);
        } else {
            m_eval->RunPrepared(c.DisplayExpression);
            text = m_eval->Result.toString();
        }
        bool whole = false;
        // toLongLong also returns 0 for text it cannot read, so the flag is needed to recognise a
        // real zero: "0" is blanked, "1.50" is kept.
        if (c.ZeroOff && StripSeparators(text).trimmed().toLongLong(&whole) == 0 && whole)
            text.clear();
        m_grid->SetCell(int(i) + 1, OutputRow, text);
    }
    const int first = columnOfNo(FirstVisibleColumn);
    // A total already standing in the first visible column is kept, and the caption then goes to
    // column 1, whatever that cell holds.
    if (first > 0 && m_grid->Cell(first, OutputRow).isEmpty())
        m_grid->SetCell(first, OutputRow, QStringLiteral("Grand Total"));
    else
        m_grid->SetCell(1, OutputRow, QStringLiteral("Grand Total"));
}
