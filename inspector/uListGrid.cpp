/*
 * Turns a table widget into a small list editor whose cells get their items on first write. The
 * cursor's Next move can grow the table by asking AddsRowOnTab, and a key chord shrinks it again.
 * An owner calls CommitEditor before reading texts through Cell, because text still in an open
 * editor is not yet in its item.
 */
#include "inspector/uListGrid.h"

#include "platform/ui/Guard.h"

#include <QHeaderView>
#include <QKeyEvent>

TPropertyListGrid::TPropertyListGrid(const QStringList &headings, QWidget *parent)
    : QTableWidget(0, int(headings.size()), parent)
{
    setHorizontalHeaderLabels(headings);
    verticalHeader()->hide();
    setTabKeyNavigation(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked
                    | QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
}

QString TPropertyListGrid::Cell(int row, int column) const
{
    const QTableWidgetItem *cell = item(row, column);
    return cell ? cell->text() : QString();
}

void TPropertyListGrid::SetCell(int row, int column, const QString &text)
{
    if (QTableWidgetItem *cell = item(row, column))
        cell->setText(text);
    else
        setItem(row, column, new QTableWidgetItem(text));
}

void TPropertyListGrid::CommitEditor()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    // The edit ends through the delegate's own signals, data before close; NoHint keeps the view
    // from opening a further editor.
    if (QWidget *editor = indexWidget(currentIndex())) {
        emit itemDelegateForIndex(currentIndex())->commitData(editor);
        emit itemDelegateForIndex(currentIndex())->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TPropertyListGrid::RemoveCurrentRow()
{
    const int row = currentRow();
    if (row < 0)
        return;
    if (rowCount() == 1) {
        for (int c = 0; c < columnCount(); ++c)
            SetCell(0, c, QString());
        return;
    }
    removeRow(row);
}

QModelIndex TPropertyListGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex at = currentIndex();
    if (action == MoveNext && at.isValid() && at.row() == rowCount() - 1 && AddsRowOnTab) {
        bool add = false;
        RunGuarded([&] { add = AddsRowOnTab(at.row(), at.column()); });
        if (add)
            insertRow(rowCount());
    }
    // The new row has to exist before the base class picks the next cell. With 3 rows and the
    // cursor in the very last cell, the table now has 4, so Next reaches row index 3 instead of
    // wrapping to the top.
    return QTableWidget::moveCursor(action, modifiers);
}

void TPropertyListGrid::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier) {
        RunGuarded([this] { RemoveCurrentRow(); });
        return;
    }
    QTableWidget::keyPressEvent(event);
}
