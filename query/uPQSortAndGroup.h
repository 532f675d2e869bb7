#pragma once
// TPQSortAndGroupIV: re-orders a filled result grid's value rows by one column, or collapses the value rows that
// share a value into one row with the numeric columns summed, on the grid's texts alone. Total rows (tags "[T]",
// "[ST", "[GT]") stay where the engine wrote them; each run of value rows before one, and the run after the last
// one (all value rows of a plain list), is sorted apart. Texts sort
// in the user's collation without regard to case, dates (dd/MM/yyyy) and numbers by value; equal keys keep their
// order, and descending is the exact reverse of ascending.
#include <QChar>
#include <QCollator>
#include <QString>
#include <QStringList>

#include <vector>

class ResultGrid;
class TKorvexQuery;

class TPQSortAndGroupIV
{
public:
    explicit TPQSortAndGroupIV(TKorvexQuery &engine);

    bool Descending = true;
    bool LineSpacing = true;     // one blank row after every written row
    int SortColumn = 0;          // the grid column to sort by (the grid's tag); below 1 sorts nothing

    void SortGrid(ResultGrid &grid);
    void GroupGrid(ResultGrid &grid, const QString &column);
    // "c", "n" or "d" of the grid column's IView column; "c" beyond the definition.
    QChar ColumnType(int col) const;

private:
    // A value row to sort: its key, the row and the rows continuing it.
    struct Entry
    {
        QString Key;
        std::vector<int> Rows;
    };
    // A value row to group: its key and its row in the grid's copy the groups are written from.
    struct GroupEntry
    {
        QStringView Key;
        int Row = 0;
    };
    template <class E>
    void sortRows(std::vector<E> &entries, QChar type) const;
    void sortBlock(ResultGrid &grid, int first, int last, QChar type);
    void writeGroups(ResultGrid &grid, const ResultGrid &rows, std::vector<GroupEntry> &entries, int column);
    static bool isBlankRow(const ResultGrid &grid, int row);
    static bool isTotalRow(const QString &tag);

    TKorvexQuery &m_engine;
    QCollator m_collator;        // the user's collation, without regard to case
};
