#pragma once
// The text search of the runtime's plain grids: one cell test and the six searches (forward or backward, along
// the current row, down or up the current column, or through the entire grid cell by cell), over a small grid
// interface so that any table view can be searched. Every search starts from the grid's cursor and moves the
// cursor to the first hit; a search that finds nothing leaves the cursor where it was.
#include <QString>

// What a search needs of a grid: its size, the text and width of a cell (a width of 0 or less is a hidden
// column), and its cursor.
class ISearchGrid
{
public:
    virtual ~ISearchGrid() = default;
    virtual int RowCount() const = 0;
    virtual int ColCount() const = 0;
    virtual QString CellText(int row, int col) const = 0;
    virtual int ColumnWidth(int col) const = 0;
    virtual int CurrentRow() const = 0;
    virtual int CurrentCol() const = 0;
    virtual void MoveTo(int row, int col) = 0;
};

struct TGridSearchOptions
{
    enum Direction { Row, Column, EntireGrid };
    QString Text;
    bool CaseSensitive = false;
    bool WholeWords = false;      // the trimmed cell must equal the text
    bool Backward = false;
    Direction Mode = EntireGrid;
};

// Hidden columns never match. The cell is trimmed; without case sensitivity the cell and the trimmed text are
// compared lower-cased. An empty text occurs in no cell, and equals an empty cell.
bool CellMatches(const ISearchGrid &grid, int row, int col, const TGridSearchOptions &options);

// One search from the cursor; answers whether it found a cell (the cursor is then on it: in column mode only the
// row moves).
bool SearchGrid(ISearchGrid &grid, const TGridSearchOptions &options);
