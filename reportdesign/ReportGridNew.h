#pragma once
// TReportGrid, the grid in the middle of the IView designer: a test run of the IView as the designer's engine fills
// it (heading rows, value rows, totals, the hidden tag column last), each IView column bound to its column model.
// A change of a model's property reaches the grid through the model's events and rewrites or redraws the column's
// cells at once, so the implementer sees the effect without running the IView again. The grid also keeps headings,
// column order and widths in step with the models and inserts, deletes and moves columns.
//
// The cells live in a ResultGrid that the engine fills (the grid hands it to the engine with SetGrid); the view shows
// it through ResultGridModel, its heading rows in the horizontal header. Every model event passes the model's
// ColumnNo, which is kept equal to its grid column. Numbers are read and computed as currency values (four exact
// decimals); texts that are not numbers are skipped where the totals and the factor read cells.
#include "query/ResultGrid.h"

#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>
#include <vector>

class ResultGridModel;
class TEVAL;
class TKorvexQuery;
class TReportCol;
class TSQL;

class TReportGrid : public QTableView
{
    Q_OBJECT
public:
    // The engine fills the grid's cells; it must outlive the grid.
    explicit TReportGrid(TKorvexQuery &engine, QWidget *parent = nullptr);
    ~TReportGrid() override;

    ResultGrid &Grid() { return m_grid; }
    const ResultGrid &Grid() const { return m_grid; }
    ResultGridModel &Model() { return *m_model; }
    // After the engine filled the grid or the grid changed its rows or columns: the view reads them again, the
    // column models follow the column count, the widths are applied and the tag column is hidden with width 0.
    void Reload();

    // ---- Fields set by the designer window
    // One entry per grid column; none for column 0 and the tag column. Bind through SetColumnModel.
    std::vector<TReportCol *> ColumnModels;
    QString Factor;                             // the IView's current factor, a number text
    TEVAL *Evaluator = nullptr;                 // the designer engine's evaluator, for column expressions
    int SelectedCol = 0;                        // last cell chosen through SelectCell
    int SelectedRow = 0;
    // Fired after the grid made a new column model; the window gives it its defaults.
    std::function<void(TReportCol *model, TSQL *sql)> OnColumnCreated;
    // Makes, registers and answers a new column model (an empty name: the window chooses one).
    std::function<TReportCol *(const QString &name, const QString &typeLetter, TSQL *sql)> ColumnFactory;
    // Replaces the grid's own handling of a chosen cell (SelectCell) when set.
    std::function<void(int col, int row)> OnSelectCell;
    // Ctrl+F11: the window shows its object tree.
    std::function<void()> OnShowObjectTree;

    // ---- Binding
    // Binds the model's change events to the routines below; a model already bound elsewhere is bound here instead.
    void SetColumnModel(int col, TReportCol *model);
    TReportCol *ColumnModel(int col) const;
    int ColumnCount() const;

    // ---- What the model events run (col is the model's ColumnNo; a column without a model is left alone)
    void LayoutHeading(int col);
    // Keeps as many heading rows as the tallest heading needs and deletes the surplus.
    void FitHeadingRows();
    void FormatColumn(int col);
    void RedrawAlignment(int col);
    void ApplyColumnColour(int col);
    void ApplyZeroOff(int col);
    void ApplyNoRepeat(int col);
    void ApplyRunningTotal(int col);
    void ApplyDisplayTotal(int col, bool on);
    void ApplyExpression(int col);
    void ApplyWidth(int col);
    void ApplyHidden(int col);
    void DivideByFactor(int col);
    void MultiplyByFactor(int col);
    // Before a column becomes numeric: "Invalid numeric column." unless every non-blank data-row cell is a number.
    void CheckNumericColumn(int col);

    // An empty text stays empty; decimals above 0 give exactly that many ("0.00"), 0 gives the whole number with
    // halves going to the even neighbour. A text that is no number raises the conversion error.
    static QString FormatNumber(const QString &text, int decimals);

    // ---- Rows and columns
    void InsertColumns(int at, int count);
    void DeleteColumns(int at, int count);
    void InsertRows(int at, int count);
    void DeleteRowsAfterHeadings(int count);
    void ClearCells();
    // Selects the column's data rows and marks its left edge with a blue line.
    void HighlightColumn(int col);
    int HighlightedColumn() const { return m_highlighted; }
    // Every numeric model column whose SetFactor is on divided by Factor (ApplyFactor) or multiplied back
    // (RemoveFactor). The window changes the factor as RemoveFactor, Factor set, ApplyFactor.
    void ApplyFactor();
    void RemoveFactor();

    // The grid's own handler of a chosen cell: remembers it and highlights its column.
    void SelectCell(int col, int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    TReportCol *modelOf(int col) const;
    void bind(TReportCol *model);
    void unbind(TReportCol *model);
    void resizeModels();
    void runningTotal(int col, bool on);
    void scaleByFactor(int col, bool divide);
    void columnMoved(int from, int to);
    void moveColumnCells(int from, int to);
    void redraw();
    void showCurrentCell();

    TKorvexQuery &m_engine;
    ResultGrid m_grid;
    ResultGridModel *m_model;
    int m_highlighted = -1;
    bool m_applying = false;      // widths or sections set by the grid itself, not by the user
};

// Draws a data cell of a column with a model: the model's font, the row tag's style and colour, the model's
// background, numbers right-aligned.
class TReportGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TReportGridDelegate(TReportGrid &grid);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    TReportGrid &m_grid;
};
