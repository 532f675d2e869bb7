#pragma once
// The editable list grid of the inspector's small list dialogs (sequences, fixed values): the heading is the
// header row; Tab in the last row may add a row; Ctrl+Delete removes the current row, or empties the only one.
#include <QTableWidget>

#include <functional>

class TPropertyListGrid : public QTableWidget
{
    Q_OBJECT

public:
    TPropertyListGrid(const QStringList &headings, QWidget *parent = nullptr);

    // Asked when Tab leaves a cell of the last row: true adds an empty row first.
    std::function<bool(int row, int column)> AddsRowOnTab;

    QString Cell(int row, int column) const;
    void SetCell(int row, int column, const QString &text);
    // Writes an open editor's text into its cell and closes it.
    void CommitEditor();
    void RemoveCurrentRow();

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent *event) override;
};
