/*
 * Re-orders or collapses the rows of a filled result grid, working from its cell texts and row
 * tags. Sorting cuts the grid into blocks of value rows between total rows, gathers each block
 * into keyed entries, orders these by the column's type and moves the rows in place. Grouping
 * reads from a copy of the grid: it empties the original, then writes one row per run of equal
 * keys and repeats the total rows between them. Both paths share one typed sort, which takes the
 * type from the engine's column definition.
 */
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
EvalNumbers::Decimal CellNumber(QStringView text)
{
    QString t = text.trimmed().toString();
    t.remove(u',');
    // Brackets go before the cut at the blank, so "(75 x)" reads as 75, just as "1,250.00 Dr"
    // reads as 1250.00.
    if (t.startsWith(u'(') && t.endsWith(u')'))
        t = t.mid(1, t.size() - 2);
    const qsizetype blank = t.indexOf(u' ');
    if (blank >= 0)
        t.truncate(blank);
    EvalNumbers::Decimal d;
    return !t.isEmpty() && EvalNumbers::ReadDecimal(t, d) ? d : EvalNumbers::Decimal{};
}

// A date key; one that does not read counts as 30/01/1899.
QDate CellDate(QStringView text)
{
    QDate d;
    // Ten characters hold either date form, so a time behind the date is dropped: "05/03/2024
    // 10:15" is read as "05/03/2024", and "2024-03-05T10:15" reaches the ISO attempt as
    // "2024-03-05".
    const QString head = text.trimmed().left(10).toString();
    if (ReadShortDate(head, d))
        return d;
    const QDate iso = QDate::fromString(head, Qt::ISODate);
    return iso.isValid() ? iso : QDate(1899, 1, 30);
}

} // namespace

TPQSortAndGroupIV::TPQSortAndGroupIV(TKorvexQuery &engine)
    : m_engine(engine)
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

QChar TPQSortAndGroupIV::ColumnType(int col) const
{
    const auto &columns = m_engine.Columns();
    // Grid column 1 is entry 0 of the definition; column 0 and columns past the end have no entry
    // and count as text.
    if (col < 1 || col > int(columns.size()))
        return u'c';
    return columns[size_t(col - 1)].TypeLetter();
}

bool TPQSortAndGroupIV::isTotalRow(const QString &tag)
{
    // "[ST" is matched without its closing bracket, so a tag such as "[ST1]" is a total as well.
    return tag.contains(QLatin1String("[T]")) || tag.contains(QLatin1String("[ST")) || tag.contains(QLatin1String("[GT]"));
}

bool TPQSortAndGroupIV::isBlankRow(const ResultGrid &grid, int row)
{
    // Text in a column of zero width does not count: a row with nothing but hidden text is blank,
    // and sortBlock() drops it.
    for (int c = 0; c < grid.TagColumn(); ++c)
        if (grid.ColWidth(c) > 0 && !grid.Cell(c, row).isEmpty())
            return false;
    return true;
}

// Sorts ascending by Key; a type other than c, d or n leaves the order as it came. Dates and
// numbers are parsed once into pairs of key and original position, the pairs are sorted, and the
// entries are then moved out in that order, which saves parsing at every comparison.
template <class E>
void TPQSortAndGroupIV::sortRows(std::vector<E> &entries, QChar type) const
{
    const QChar t = type.toLower();
    if (t == u'c') {
        std::stable_sort(entries.begin(), entries.end(),
                         [this](const E &a, const E &b) { return m_collator.compare(a.Key, b.Key) < 0; });
    } else if (t == u'd') {
        std::vector<std::pair<QDate, size_t>> keys;
        for (size_t i = 0; i < entries.size(); ++i)
            keys.emplace_back(CellDate(entries[i].Key), i);
        std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        std::vector<E> sorted;
        for (const auto &k : keys)
            sorted.push_back(std::move(entries[k.second]));
        entries = std::move(sorted);
    } else if (t == u'n') {
        std::vector<std::pair<EvalNumbers::Decimal, size_t>> keys;
        for (size_t i = 0; i < entries.size(); ++i)
            keys.emplace_back(CellNumber(entries[i].Key), i);
        std::stable_sort(keys.begin(), keys.end(),
                         [](const auto &a, const auto &b) { return EvalNumbers::Compare(a.first, b.first) < 0; });
        std::vector<E> sorted;
        for (const auto &k : keys)
            sorted.push_back(std::move(entries[k.second]));
        entries = std::move(sorted);
    }
}

// Sorts the rows first to last, both included, by building a list with one source row for each
// place in the block. With values in rows 5 and 7, blanks in 6 and 8 and LineSpacing on, a sort
// that puts 7 first gives 7, -1, 5, -1, where -1 stands for an empty row.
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
    // Reversing the finished list turns equal keys round too. The rows inside an entry keep their
    // order, so a value row still comes before its continuations.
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
        // close lies past first, so start grows with every pass and the loop ends.
        start = close;
    }
}

// Needs the grid's last row to be free and leaves a free last row behind for the next write. The
// entries are sorted ascending whatever Descending says, then walked once: a change of key writes
// out the group before it, and the last group is written after the loop.
void TPQSortAndGroupIV::writeGroups(ResultGrid &grid, const ResultGrid &rows, std::vector<GroupEntry> &entries,
                                    int column)
{
    sortRows(entries, ColumnType(column));
    const auto &columns = m_engine.Columns();
    // A group of one row is written as that row; in a group of more the numeric columns hold the running sums
    // (each the cut text of the one before plus the next row's number).
    QStringView key;
    int first = -1;
    QStringList sum;
    bool summed = false;
    auto flush = [&] {
        const int out = grid.RowCount() - 1;
        for (int c = 0; c < rows.ColCount(); ++c) {
            const bool total = summed && c >= 1 && c <= int(columns.size()) && columns[size_t(c - 1)].TypeLetter() == u'n';
            if (total)
                grid.SetCell(c, out, sum[c]);
            else
                grid.SetCell(c, out, rows.CellView(c, first));
        }
        // The row count grows after the write: one row for the next write, and with LineSpacing
        // one more that stays empty in between.
        grid.SetRowCount(grid.RowCount() + (LineSpacing ? 2 : 1));
    };
    for (const GroupEntry &e : entries) {
        // Keys are compared as exact text here although the sort ignores case, so "abc" and "ABC"
        // do not share a group.
        if (first < 0 || e.Key != key) {
            if (first >= 0)
                flush();
            first = e.Row;
            key = e.Key;
            summed = false;
            continue;
        }
        // The sums start from the first row's own texts once a second row turns up, so the figures
        // of a lone row are not reformatted.
        if (!summed) {
            sum.clear();
            for (int c = 0; c < rows.ColCount(); ++c)
                sum << QString();
            for (size_t d = 0; d < columns.size() && int(d) + 1 < rows.ColCount(); ++d)
                if (columns[d].TypeLetter() == u'n')
                    sum[int(d) + 1] = rows.Cell(int(d) + 1, first);
            summed = true;
        }
        for (size_t d = 0; d < columns.size(); ++d) {
            if (columns[d].TypeLetter() != u'n')
                continue;
            const int c = int(d) + 1;
            const EvalNumbers::Decimal total = EvalNumbers::Add(CellNumber(sum.value(c)), CellNumber(rows.CellView(c, e.Row)));
            if (c < sum.size())
                sum[c] = TKorvexQuery::FormatNumber(EvalNumbers::DecimalText(total), columns[d].Decimals, columns[d].ApplyComma);
        }
    }
    if (first >= 0)
        flush();
}

void TPQSortAndGroupIV::GroupGrid(ResultGrid &grid, const QString &column)
{
    // The copy must outlive pending and stay unchanged: the keys are views of its cell texts, and
    // grid itself is emptied next.
    const ResultGrid scratch = grid;
    grid.ClearRows();
    // One free row below the fixed ones: RowCount() - 1 is the row to write next, here and in
    // writeGroups().
    grid.SetRowCount(grid.FixedRows() + 1);
    const int groupColumn = m_engine.ColumnIndex(column);
    std::vector<GroupEntry> pending;
    for (int r = scratch.FixedRows(); r < scratch.RowCount(); ++r) {
        const QString tag = scratch.Tag(r);
        if (isTotalRow(tag)) {
            // Writing the pending groups first keeps a group from running across a total; the same
            // value before and after it gives two rows.
            if (!pending.empty()) {
                writeGroups(grid, scratch, pending, groupColumn);
                pending.clear();
            }
            const int out = grid.RowCount() - 1;
            for (int c = 0; c < scratch.ColCount(); ++c)
                grid.SetCell(c, out, scratch.CellView(c, r));
            grid.SetRowCount(out + 2);
            continue;
        }
        const QStringView key = groupColumn > 0 ? scratch.CellView(groupColumn, r) : QStringView();
        if (key.isEmpty())
            continue; // blank and spacing rows, and every row when the column is unknown
        pending.push_back(GroupEntry{key, r});
    }
    if (!pending.empty())
        writeGroups(grid, scratch, pending, groupColumn);
}
