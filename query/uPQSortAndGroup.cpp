#include "query/uPQSortAndGroup.h"

#include "expr/EvalNumbers.h"
#include "foundation/uGeneralFunctions.h"
#include "query/ResultGrid.h"
#include "query/uKorvexQuery.h"

#include <QCollator>
#include <QDate>

#include <algorithm>

namespace {

// A number as a grid shows it: "," separators go, brackets are unwrapped, the text ends at its first blank; a text
// that is no number is 0.
EvalNumbers::Decimal CellNumber(const QString &text)
{
    QString t = text.trimmed();
    t.remove(u',');
    if (t.startsWith(u'(') && t.endsWith(u')'))
        t = t.mid(1, t.size() - 2);
    const qsizetype blank = t.indexOf(u' ');
    if (blank >= 0)
        t.truncate(blank);
    EvalNumbers::Decimal d;
    return !t.isEmpty() && EvalNumbers::ReadDecimal(t, d) ? d : EvalNumbers::Decimal{};
}

// A date key; one that does not read counts as 30/01/1899.
QDate CellDate(const QString &text)
{
    QDate d;
    if (ReadShortDate(text.trimmed().left(10), d))
        return d;
    const QDate iso = QDate::fromString(text.trimmed().left(10), Qt::ISODate);
    return iso.isValid() ? iso : QDate(1899, 1, 30);
}

} // namespace

TPQSortAndGroupIV::TPQSortAndGroupIV(TKorvexQuery &engine)
    : m_engine(engine)
{
}

QChar TPQSortAndGroupIV::ColumnType(int col) const
{
    const auto &columns = m_engine.Columns();
    if (col < 1 || col > int(columns.size()))
        return u'c';
    return columns[size_t(col - 1)].TypeLetter();
}

bool TPQSortAndGroupIV::isTotalRow(const QString &tag)
{
    return tag.contains(QLatin1String("[T]")) || tag.contains(QLatin1String("[ST")) || tag.contains(QLatin1String("[GT]"));
}

bool TPQSortAndGroupIV::isBlankRow(const ResultGrid &grid, int row)
{
    for (int c = 0; c < grid.TagColumn(); ++c)
        if (grid.ColWidth(c) > 0 && !grid.Cell(c, row).isEmpty())
            return false;
    return true;
}

void TPQSortAndGroupIV::sortRows(std::vector<Entry> &entries, QChar type) const
{
    const QChar t = type.toLower();
    if (t == u'c') {
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::stable_sort(entries.begin(), entries.end(),
                         [&collator](const Entry &a, const Entry &b) { return collator.compare(a.Key, b.Key) < 0; });
    } else if (t == u'd') {
        std::vector<std::pair<QDate, size_t>> keys;
        for (size_t i = 0; i < entries.size(); ++i)
            keys.emplace_back(CellDate(entries[i].Key), i);
        std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        std::vector<Entry> sorted;
        for (const auto &k : keys)
            sorted.push_back(std::move(entries[k.second]));
        entries = std::move(sorted);
    } else if (t == u'n') {
        std::vector<std::pair<EvalNumbers::Decimal, size_t>> keys;
        for (size_t i = 0; i < entries.size(); ++i)
            keys.emplace_back(CellNumber(entries[i].Key), i);
        std::stable_sort(keys.begin(), keys.end(),
                         [](const auto &a, const auto &b) { return EvalNumbers::Compare(a.first, b.first) < 0; });
        std::vector<Entry> sorted;
        for (const auto &k : keys)
            sorted.push_back(std::move(entries[k.second]));
        entries = std::move(sorted);
    }
}

void TPQSortAndGroupIV::sortBlock(ResultGrid &grid, int first, int last, QChar type)
{
    last = std::min(last, grid.RowCount() - 1);
    std::vector<Entry> entries;
    for (int r = first; r <= last; ++r) {
        if (isBlankRow(grid, r))
            continue;
        if (grid.Tag(r).contains(QLatin1String("[v]"))) {
            Entry e;
            e.Key = grid.Cell(SortColumn, r);
            e.Rows.push_back(r);
            entries.push_back(std::move(e));
        } else if (!entries.empty()) {
            // A continuation row moves with the row it continues.
            entries.back().Rows.push_back(r);
        }
    }
    sortRows(entries, type);
    if (Descending)
        std::reverse(entries.begin(), entries.end());
    // The rows move whole; blank rows go, a spacing row follows each entry with LineSpacing, and the rows the
    // entries no longer take are emptied, so no stale row stays behind.
    const size_t rows = size_t(std::max(last - first + 1, 0));
    std::vector<int> order;
    order.reserve(rows);
    for (const Entry &e : entries) {
        for (const int r : e.Rows)
            if (order.size() < rows)
                order.push_back(r);
        if (LineSpacing && order.size() < rows)
            order.push_back(-1);
    }
    order.resize(rows, -1);
    grid.ReorderRows(first, last, order);
}

void TPQSortAndGroupIV::SortGrid(ResultGrid &grid)
{
    if (SortColumn < 1 || SortColumn >= grid.TagColumn())
        return;
    const QChar type = ColumnType(SortColumn);
    const int rows = grid.RowCount();
    int start = grid.FixedRows();
    while (start < rows - 1) {
        int first = -1;
        for (int r = start; r < rows && first < 0; ++r)
            if (grid.Tag(r).contains(QLatin1String("[v]")))
                first = r;
        if (first < 0)
            return;
        int close = -1;
        for (int r = first + 1; r < rows && close < 0; ++r)
            if (isTotalRow(grid.Tag(r)))
                close = r;
        // A run of value rows that no total row closes (a plain list, or the rows after the last total) is a block
        // up to the grid's last row.
        if (close < 0)
            close = rows;
        sortBlock(grid, first, close - 1, type);
        start = close;
    }
}

void TPQSortAndGroupIV::writeGroups(ResultGrid &grid, std::vector<Entry> &entries, int column)
{
    sortRows(entries, ColumnType(column));
    const auto &columns = m_engine.Columns();
    QString key;
    QStringList sum;
    auto flush = [&] {
        const int out = grid.RowCount() - 1;
        for (int c = 0; c < sum.size(); ++c)
            grid.SetCell(c, out, sum[c]);
        grid.SetRowCount(grid.RowCount() + (LineSpacing ? 2 : 1));
    };
    for (const Entry &e : entries) {
        if (e.Key != key) {
            if (!key.isEmpty())
                flush();
            sum = e.Cells;
            key = e.Key;
            continue;
        }
        for (size_t d = 0; d < columns.size(); ++d) {
            if (columns[d].TypeLetter() != u'n')
                continue;
            const int c = int(d) + 1;
            const EvalNumbers::Decimal total = EvalNumbers::Add(CellNumber(sum.value(c)), CellNumber(e.Cells.value(c)));
            sum[c] = TKorvexQuery::FormatNumber(EvalNumbers::DecimalText(total), columns[d].Decimals, columns[d].ApplyComma);
        }
    }
    if (!key.isEmpty() && !sum.isEmpty())
        flush();
}

void TPQSortAndGroupIV::GroupGrid(ResultGrid &grid, const QString &column)
{
    const ResultGrid scratch = grid;
    grid.ClearRows();
    grid.SetRowCount(grid.FixedRows() + 1);
    const int groupColumn = m_engine.ColumnIndex(column);
    std::vector<Entry> pending;
    for (int r = scratch.FixedRows(); r < scratch.RowCount(); ++r) {
        const QString tag = scratch.Tag(r);
        if (isTotalRow(tag)) {
            if (!pending.empty()) {
                writeGroups(grid, pending, groupColumn);
                pending.clear();
            }
            const int out = grid.RowCount() - 1;
            for (int c = 0; c < scratch.ColCount(); ++c)
                grid.SetCell(c, out, scratch.Cell(c, r));
            grid.SetRowCount(out + 2);
            continue;
        }
        const QString key = groupColumn > 0 ? scratch.Cell(groupColumn, r) : QString();
        if (key.isEmpty())
            continue; // blank and spacing rows, and every row when the column is unknown
        Entry e;
        e.Key = key;
        for (int c = 0; c < scratch.ColCount(); ++c)
            e.Cells << scratch.Cell(c, r);
        pending.push_back(std::move(e));
    }
    if (!pending.empty())
        writeGroups(grid, pending, groupColumn);
}
