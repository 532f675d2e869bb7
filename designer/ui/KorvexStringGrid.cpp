/*
 * Turns a QTableWidget into a string grid addressed by column first, with its own rules for moving
 * the cursor. Keys and clicks are worked out to a target cell and passed to FocusCell, which
 * commits the open editor, asks OnSelectCell and then calls SetCursor. SetCursor asks nobody, so a
 * handler can use it to place the cursor elsewhere and refuse the original move. The fixed rows
 * and columns are ordinary table cells that the mouse, key and edit code steers around.
 */
#include "designer/ui/KorvexStringGrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

KorvexStringGrid::KorvexStringGrid(QWidget *parent) : QTableWidget(5, 5, parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // With a minimum of 0, columns and rows can be made as narrow as the caller wants; the style's
    // own minimum would otherwise hold them wider.
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setTabKeyNavigation(true);
    setWordWrap(false);
    SetDefaultColWidth(m_defaultColWidth);
    SetDefaultRowHeight(m_defaultRowHeight);
}

void KorvexStringGrid::SetColCount(int n)
{
    const int old = columnCount();
    setColumnCount(qMax(1, n));
    // Only added columns get the default width; the existing ones keep theirs. When the count
    // shrinks, the loop does not run.
    for (int c = old; c < columnCount(); ++c)
        setColumnWidth(c, m_defaultColWidth);
}

void KorvexStringGrid::SetRowCount(int n)
{
    const int old = rowCount();
    setRowCount(qMax(1, n));
    for (int r = old; r < rowCount(); ++r)
        setRowHeight(r, m_defaultRowHeight);
}

void KorvexStringGrid::SetFixedRows(int n)
{
    // At least one row stays free of headings: with 5 rows, asking for 9 fixed rows gives 4.
    m_fixedRows = qBound(0, n, rowCount() - 1);
    viewport()->update();
}

void KorvexStringGrid::SetFixedCols(int n)
{
    m_fixedCols = qBound(0, n, columnCount() - 1);
    viewport()->update();
}

void KorvexStringGrid::SetDefaultColWidth(int w)
{
    m_defaultColWidth = w;
    horizontalHeader()->setDefaultSectionSize(w);
    // Widths set for single columns before this call are overwritten.
    for (int c = 0; c < columnCount(); ++c)
        setColumnWidth(c, w);
}

void KorvexStringGrid::SetDefaultRowHeight(int h)
{
    m_defaultRowHeight = h;
    verticalHeader()->setDefaultSectionSize(h);
    for (int r = 0; r < rowCount(); ++r)
        setRowHeight(r, h);
}

QString KorvexStringGrid::Cells(int col, int row) const
{
    // A cell that was never filled has no item and reads as empty text.
    const QTableWidgetItem *it = item(row, col);
    return it ? it->text() : QString();
}

void KorvexStringGrid::SetCells(int col, int row, const QString &text)
{
    if (row < 0 || row >= rowCount() || col < 0 || col >= columnCount())
        return;
    // An item is created only when there is text to hold, so clearing an untouched cell creates
    // nothing. The table takes ownership of the new item.
    if (QTableWidgetItem *it = item(row, col))
        it->setText(text);
    else if (!text.isEmpty())
        setItem(row, col, new QTableWidgetItem(text));
}

int KorvexStringGrid::Col() const
{
    // Without a current cell the answer is the first column that is not fixed; Row answers in the
    // same way.
    return currentIndex().isValid() ? currentIndex().column() : m_fixedCols;
}

int KorvexStringGrid::Row() const
{
    return currentIndex().isValid() ? currentIndex().row() : m_fixedRows;
}

bool KorvexStringGrid::FocusCell(int col, int row)
{
    if (row < 0 || row >= rowCount() || col < 0 || col >= columnCount())
        return false;
    // The typed text must be in its cell before OnSelectCell runs, because the handler may read or
    // reformat the cell being left.
    CommitEditor();
    bool canSelect = true;
    if (OnSelectCell)
        OnSelectCell(col, row, canSelect);
    if (canSelect)
        SetCursor(col, row);
    // A handler may have moved the cursor itself and refused. False therefore means that this call
    // did not go to the requested cell, not that the cursor stood still.
    return canSelect;
}

void KorvexStringGrid::SetCursor(int col, int row)
{
    if (row < 0 || row >= rowCount() || col < 0 || col >= columnCount())
        return;
    const QModelIndex index = model()->index(row, col);
    // The selection is replaced along with the current cell, so the highlighted cell and the
    // cursor stay the same one.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

QRect KorvexStringGrid::CellRect(int col, int row) const
{
    // visualRect answers in viewport coordinates; they are shifted to those of the grid widget,
    // frame included.
    const QRect r = visualRect(model()->index(row, col));
    return QRect(viewport()->mapTo(this, r.topLeft()), r.size());
}

QLineEdit *KorvexStringGrid::Editor() const
{
    if (state() != QAbstractItemView::EditingState)
        return nullptr;
    return qobject_cast<QLineEdit *>(indexWidget(currentIndex()));
}

void KorvexStringGrid::CommitEditor()
{
    if (QLineEdit *editor = Editor()) {
        // The text is committed before the editor closes, since closing with NoHint writes nothing
        // back by itself.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void KorvexStringGrid::CancelEditor()
{
    if (QLineEdit *editor = Editor())
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

void KorvexStringGrid::TabMove(bool backward)
{
    int col = Col(), row = Row();
    const int last = columnCount() - 1;
    // With 5 columns of which one is fixed, Tab from column 4 of row 2 goes to column 1 of row 3.
    // In the last row it returns to the first free column of that same row; an OnSelectCell
    // handler can recognise this wrap and append a row.
    if (backward) {
        if (--col < m_fixedCols) {
            col = last;
            row = qMax(m_fixedRows, row - 1);
        }
    } else if (++col > last) {
        col = m_fixedCols;
        row = qMin(rowCount() - 1, row + 1);
    }
    FocusCell(col, row);
}

int KorvexStringGrid::visibleRows() const
{
    // A viewport 240 high with rows of 24 gives a page of 10 rows. The inner limit prevents
    // division by zero, the outer one keeps a page at one row or more.
    return qMax(1, viewport()->height() / qMax(1, m_defaultRowHeight));
}

void KorvexStringGrid::keyPressEvent(QKeyEvent *event)
{
    // A navigation key counts as handled even at the edge of the grid, where nothing moves, so the
    // table's own cursor movement does not step in.
    if (NavigateKey(event))
        event->accept();
    else
        QTableWidget::keyPressEvent(event);
}

bool KorvexStringGrid::NavigateKey(const QKeyEvent *event)
{
    const int col = Col(), row = Row();
    const int lastRow = rowCount() - 1, lastCol = columnCount() - 1;
    switch (event->key()) {
    case Qt::Key_Tab:
        TabMove(false);
        break;
    case Qt::Key_Backtab:
        TabMove(true);
        break;
    case Qt::Key_Up:
        if (row > m_fixedRows)
            FocusCell(col, row - 1);
        break;
    case Qt::Key_Down:
        if (row < lastRow)
            FocusCell(col, row + 1);
        break;
    case Qt::Key_Left:
        if (col > m_fixedCols)
            FocusCell(col - 1, row);
        break;
    case Qt::Key_Right:
        if (col < lastCol)
            FocusCell(col + 1, row);
        break;
    case Qt::Key_Home:
        FocusCell(m_fixedCols, event->modifiers() & Qt::ControlModifier ? m_fixedRows : row);
        break;
    case Qt::Key_End:
        FocusCell(lastCol, event->modifiers() & Qt::ControlModifier ? lastRow : row);
        break;
    case Qt::Key_PageUp:
        FocusCell(col, qMax(m_fixedRows, row - visibleRows()));
        break;
    case Qt::Key_PageDown:
        FocusCell(col, qMin(lastRow, row + visibleRows()));
        break;
    default:
        return false;
    }
    return true;
}

void KorvexStringGrid::mousePressEvent(QMouseEvent *event)
{
    // The cursor moves only through FocusCell; a heading is never selected.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid() && !IsFixed(index.column(), index.row())) {
        setFocus(Qt::MouseFocusReason);
        if (index != currentIndex())
            FocusCell(index.column(), index.row());
    }
    event->accept();
}

void KorvexStringGrid::mouseMoveEvent(QMouseEvent *event)
{
    // Dragging would select other cells.
    if (event->buttons() != Qt::NoButton) {
        event->accept();
        return;
    }
    QTableWidget::mouseMoveEvent(event);
}

void KorvexStringGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid() && !IsFixed(index.column(), index.row())) {
        if (index != currentIndex())
            FocusCell(index.column(), index.row());
        // The editor opens only if the cursor really arrived here; a handler may have refused the
        // cell or chosen another.
        if (index == currentIndex())
            edit(index, QAbstractItemView::DoubleClicked, event);
    }
    event->accept();
}

void KorvexStringGrid::focusInEvent(QFocusEvent *event)
{
    QTableWidget::focusInEvent(event);
    if (OnEnter)
        OnEnter();
}

bool KorvexStringGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // The table opens its editors through this method, so the check covers typing, double clicks
    // and the edit key alike.
    if (index.isValid() && IsFixed(index.column(), index.row()))
        return false;
    return QTableWidget::edit(index, trigger, event);
}

bool KorvexStringGrid::focusNextPrevChild(bool next)
{
    // Tab belongs to the cells, not to the window's focus chain.
    Q_UNUSED(next);
    return false;
}

#include "moc_KorvexStringGrid.cpp"
