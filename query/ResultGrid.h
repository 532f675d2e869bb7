#pragma once
// The IView result grid without widgets: rows of cell texts, column 0 the row mark, the last column the row tag,
// the first FixedRows rows the headings; a width per column (-1 hidden) and a current cell.
//
// A fill writes hundreds of thousands of cells, so the grid keeps their characters compactly: each cell is eight
// bytes naming where its text lies, the texts lie one after another in blocks of characters that never move, and
// a row tag (a few distinct texts over all rows) is kept once and shared by every row that has it. Writing a cell
// copies its characters and makes no allocation of its own; reading one gives a new QString, a tag a shared one.
// Room given up by texts written over is taken back once it outgrows the texts in use.
#include <QHash>
#include <QString>
#include <QVector>

#include <algorithm>
#include <memory>
#include <vector>

class ResultGrid
{
public:
    ResultGrid() = default;
    ResultGrid(const ResultGrid &other);
    ResultGrid &operator=(const ResultGrid &other);
    ResultGrid(ResultGrid &&) noexcept = default;
    ResultGrid &operator=(ResultGrid &&) noexcept = default;

    int ColCount() const { return m_colCount; }
    int RowCount() const { return m_rowCount; }
    int FixedRows() const { return m_fixedRows; }
    // New columns start empty, with width 64; rows keep their cells in the columns that stay.
    void SetColCount(int count);
    // New rows start empty. Growing within the chunks held (a row at a time, as a fill does) only counts the
    // rows: the cells past the last row are empty already.
    void SetRowCount(int count)
    {
        if (count >= m_rowCount && size_t(count) <= m_chunks.size() * size_t(ChunkRows)) {
            m_rowCount = count;
            compactIfWasteful();
            return;
        }
        resizeRows(count);
    }
    void SetFixedRows(int count);

    // Empty outside the grid.
    QString Cell(int col, int row) const;
    // The cell's text without a copy; valid until this grid is changed.
    QStringView CellView(int col, int row) const;
    // Ignored outside the grid.
    void SetCell(int col, int row, const QString &text);
    void SetCell(int col, int row, QStringView text);

    int TagColumn() const { return m_colCount - 1; }
    QString Tag(int row) const { return Cell(TagColumn(), row); }
    void SetTag(int row, const QString &tag) { SetCell(TagColumn(), row, tag); }
    QString Mark(int row) const { return Cell(0, row); }
    void SetMark(int row, const QString &mark) { SetCell(0, row, mark); }

    // -1 for a hidden column; 0 outside the grid.
    int ColWidth(int col) const;
    void SetColWidth(int col, int width);

    int Col() const { return m_col; }
    int Row() const { return m_row; }
    void SetCurrentCell(int col, int row);
    // The first data row in view and how many data rows the view shows; the view keeps both in step with the
    // screen and scrolls to the top row when it shows the grid again.
    int TopRow() const { return m_topRow; }
    void SetTopRow(int row) { m_topRow = row; }
    int VisibleRowCount() const { return m_visibleRows; }
    void SetVisibleRowCount(int count) { m_visibleRows = count; }

    // Puts rows first..last in a new order: target row first + i takes the cells of row sources[i] of the block, or
    // none for -1; a row no target takes is emptied. The texts move with their rows and are not copied.
    void ReorderRows(int first, int last, const std::vector<int> &sources);

    // Empties every cell of the rows below the heading rows and keeps one of them.
    void ClearRows();
    // One more row at the end; answers its index.
    int AddRow();

    // Characters the blocks hold, in use or given up (for tests of the room taken back).
    qsizetype HeldCharacters() const { return qsizetype(m_blocks.size()) * BlockChars; }
    // Characters of the texts in the blocks that cells use.
    qsizetype LiveCharacters() const { return m_liveChars; }
    // Bytes held for the cells: their slots, the blocks of characters and the shared and long texts.
    qsizetype HeldBytes() const;

    // Expires when this grid is destroyed, so a holder that does not own the grid can tell it is gone. A copied or
    // moved-to grid has a lifetime of its own.
    std::weak_ptr<const void> Lifetime() const { return m_lifetime.Token; }

private:
    struct LifetimeToken
    {
        LifetimeToken() = default;
        LifetimeToken(const LifetimeToken &) {}
        LifetimeToken &operator=(const LifetimeToken &) { return *this; }
        std::shared_ptr<const char> Token = std::make_shared<const char>();
    };

    // Where a cell's text lies: in the blocks (at is a character index over all blocks), among the shared texts
    // (at their index) or among the long texts (at their index); empty when size is 0 in the blocks.
    struct Slot
    {
        enum Kind : quint32 { Blocks = 0, Shared = 1, Long = 2 };
        quint32 at = 0;
        quint32 size : 30 = 0;
        quint32 kind : 2 = Blocks;
    };
    static constexpr qsizetype BlockChars = qsizetype(1) << 15;
    static constexpr qsizetype LongChars = 2048; // longer texts are kept as QStrings of their own
    static constexpr int MaxShared = 4096;       // distinct tags kept shared; more go into the blocks

    void reserveRows(int count);
    void resizeRows(int count);
    void release(Slot &slot);
    Slot place(QStringView text);
    Slot share(const QString &text);
    // The characters of a text in the blocks, at its character index.
    char16_t *blockText(quint32 at) const { return m_blocks[at / BlockChars].get() + at % BlockChars; }
    void compact();
    // Compacts once the room given up outgrows the texts in use (and a few blocks).
    void compactIfWasteful()
    {
        if (m_deadChars > std::max(m_liveChars, BlockChars * 4))
            compact();
    }

    int m_colCount = 0;
    int m_rowCount = 0;
    int m_fixedRows = 0;
    int m_col = 0;
    int m_row = 0;
    int m_topRow = 0;
    int m_visibleRows = 0;
    // The cells lie in chunks of ChunkRows rows that never move, so a grid that grows a row at a time copies no
    // cell; cells of rows at or past m_rowCount are empty.
    static constexpr int ChunkRows = 1024;
    Slot &slotAt(int col, int row)
    {
        return m_chunks[size_t(row / ChunkRows)][size_t(row % ChunkRows) * size_t(m_colCount) + size_t(col)];
    }
    const Slot &slotAt(int col, int row) const
    {
        return m_chunks[size_t(row / ChunkRows)][size_t(row % ChunkRows) * size_t(m_colCount) + size_t(col)];
    }

    std::vector<std::unique_ptr<Slot[]>> m_chunks;
    QVector<int> m_widths;

    std::vector<std::unique_ptr<char16_t[]>> m_blocks;
    qsizetype m_blockUsed = BlockChars; // characters used in the last block
    qsizetype m_liveChars = 0;          // characters of the cells in the blocks
    qsizetype m_deadChars = 0;          // characters given up in the blocks
    QVector<QString> m_shared;
    QHash<QString, quint32> m_sharedIndex;
    quint32 m_lastShared = 0; // the shared text found or added last
    QVector<QString> m_long;
    std::vector<quint32> m_freeLong; // long slots given up
    LifetimeToken m_lifetime;
};

// A result grid held by one that does not own it (an engine given a window's grid): null once the grid is
// destroyed, so a holder that outlives the grid never reads it.
class ResultGridRef
{
public:
    ResultGridRef() = default;
    ResultGridRef(ResultGrid *grid) : m_grid(grid), m_lifetime(grid ? grid->Lifetime() : std::weak_ptr<const void>()) {}

    ResultGrid *get() const { return m_lifetime.expired() ? nullptr : m_grid; }
    operator ResultGrid *() const { return get(); }
    ResultGrid *operator->() const { return get(); }

private:
    ResultGrid *m_grid = nullptr;
    std::weak_ptr<const void> m_lifetime;
};
