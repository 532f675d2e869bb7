#pragma once
// A string grid addressed as (column, row): rows 0 to FixedRows - 1 and columns 0 to FixedCols - 1 are fixed
// (headings, never selected or edited). Every move of the cursor, by key, mouse or program, goes through
// FocusCell, which first ends an open cell editor and asks OnSelectCell whether the cell may be selected. Tab
// moves to the next cell, from the last column to the first of the next row (the last row stays the last);
// Shift+Tab goes back the same way (row FixedRows stays the first).
#include <QString>
#include <QTableWidget>
#include <functional>

class QLineEdit;

class KorvexStringGrid : public QTableWidget
{
    Q_OBJECT
public:
    explicit KorvexStringGrid(QWidget *parent = nullptr);

    int ColCount() const { return columnCount(); }
    void SetColCount(int n);
    int RowCount() const { return rowCount(); }
    void SetRowCount(int n);
    int FixedRows() const { return m_fixedRows; }
    void SetFixedRows(int n);
    int FixedCols() const { return m_fixedCols; }
    void SetFixedCols(int n);
    int DefaultColWidth() const { return m_defaultColWidth; }
    void SetDefaultColWidth(int w);
    int DefaultRowHeight() const { return m_defaultRowHeight; }
    void SetDefaultRowHeight(int h);
    int ColWidths(int col) const { return columnWidth(col); }
    void SetColWidths(int col, int w) { setColumnWidth(col, w); }

    // "" for a cell outside the grid.
    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString &text);

    int Col() const;
    int Row() const;
    bool IsFixed(int col, int row) const { return row < m_fixedRows || col < m_fixedCols; }

    // Moves the cursor there when OnSelectCell (if set) allows it; answers whether it moved.
    bool FocusCell(int col, int row);
    // Moves the cursor without asking anyone.
    void SetCursor(int col, int row);
    // The cell in the coordinates of the grid widget.
    QRect CellRect(int col, int row) const;

    // The open cell editor, or none.
    QLineEdit *Editor() const;
    // Ends an open cell editor, its text going into the cell.
    void CommitEditor();
    // Ends an open cell editor and drops its text.
    void CancelEditor();

    // Tab and Shift+Tab.
    void TabMove(bool backward);
    // The cursor keys, Tab, Home, End, Page Up and Page Down; false for any other key.
    bool NavigateKey(const QKeyEvent *event);

    std::function<void(int col, int row, bool &canSelect)> OnSelectCell;
    std::function<void()> OnEnter;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    int visibleRows() const;

    int m_fixedRows = 1;
    int m_fixedCols = 1;
    int m_defaultColWidth = 64;
    int m_defaultRowHeight = 24;
};
