#pragma once
// How one cell of an engine's result grid is drawn: the font (the column's font for data rows, a cell font of
// setcellfont, the style codes of the row's tag), the text and background colours, the alignment and the pictures
// of the mark column. The grid's view paints what this answers and decides nothing itself.
#include <QColor>
#include <QFont>
#include <Qt>

class TKorvexQuery;

struct TResultCellStyle
{
    QFont Font;
    QColor Text;
    QColor Background;           // invalid: the grid's own colour (heading rows)
    Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignTop;
    bool MarkPicture = false;    // column 0 of a marked row (".")
    bool DrillPicture = false;   // column 0 of a row that opens further (a "NextQuery" cell not blank)
};

// The grid's own colour and the two colours of alternate data rows.
inline const QColor ResultGridColour(48, 99, 97);
inline const QColor ResultOddRowColour(242, 241, 238);
inline const QColor ResultEvenRowColour(233, 232, 226);

// The style of cell (col, row) of the engine's grid; current: the grid's current cell (white on black).
TResultCellStyle ResultCellStyle(const TKorvexQuery &engine, int col, int row, bool current, const QFont &gridFont);
