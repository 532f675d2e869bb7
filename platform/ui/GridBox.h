#pragma once
// TGridBox: the scroll box under both multi-row grids (the designer's dialogs' grid and an entry screen's grid). It
// holds the content widget that carries a grid's inner grid and totals bar, and the look-up list that a column's
// query fills: the list's set-up, its height from the rows it shows, its placement and current row, and its end
// with the grid when it was lent to another widget. The grids keep their inner grid, columns, keys and menus.
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QTableView>

class QPainter;

class TGridBox : public QScrollArea
{
    Q_OBJECT
public:
    static constexpr int MaxColumns = 128;

    ~TGridBox() override;

    QTableView *LookupList() const { return m_list; }
    bool LookupListVisible() const { return m_list && m_list->isVisible(); }
    int ScrollableRows() const { return m_scrollableRows; }
    // The rows the look-up list shows at once; the list's height follows.
    void SetScrollableRows(int rows);
    int GridWidth() const { return m_gridWidth; }
    void SetGridWidth(int width);
    const QString &DatabaseName() const { return m_databaseName; }
    virtual int DefaultRowHeight() const = 0;

    // Raises EKorvexGrid "Index Out of bounds <index>".
    [[noreturn]] static void OutOfBounds(int index);
    // A cell's text as the grids draw it: a number against the right edge, any other text against the left, both
    // from the top.
    static void DrawCellText(QPainter *painter, const QRect &rect, bool number, const QString &text);

protected:
    // The list is made on listParent.
    TGridBox(QWidget *parent, QWidget *listParent);

    // Places the inner grid and the totals bar in the content widget.
    virtual void LayoutContent() = 0;
    // Shows the list at the geometry (in its parent's coordinates), its text column as wide as the list, over the
    // widgets beside it.
    void ShowLookupListAt(const QRect &geometry);
    // Makes the list's row recNo (from 1) current and scrolls it into sight.
    void ShowListRow(int recNo);

    QWidget *m_content = nullptr;
    QPointer<QTableView> m_list;
    int m_scrollableRows = 6;
    int m_gridWidth = 0;
    QString m_databaseName;
};
