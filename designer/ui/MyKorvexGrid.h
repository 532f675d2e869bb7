#pragma once
// TMyKorvexGrid: the multi-row entry grid of the designer's dialogs. A scroll box carrying the public inner
// string grid, the totals bar "TotalBar", a look-up list for columns bound to a query, a "...." link button, a
// date editor and a popup menu ("New Value", "Refresh", "Calculate"). Per column (at most 128) it keeps a data
// type, width and decimals, read-only, allow-empty and link-button flags and an optional look-up query whose
// first field is the record's id and whose second is the text shown in the cell. The cursor passes over
// read-only cells, a row is appended when the cursor leaves the last cell of a filled last row, rows are
// numbered, and Ctrl+Delete deletes the cursor's row after asking the owner.
#include "platform/Exception.h"
#include "platform/ui/GridBox.h"

#include <QPointer>
#include <QString>
#include <array>
#include <functional>

class GridTotalsBar;
class KorvexStringGrid;
class QLabel;
class QGroupBox;
class QMenu;
class QPainter;
class QPushButton;
class QTableView;
class TPGDate;
class TQuery;

namespace MyKorvexGridInternal {
class LookupRowsModel;
class CellDelegate;
} // namespace MyKorvexGridInternal

class TMyKorvexGrid : public TGridBox
{
    Q_OBJECT
public:
    // The program's value-list dialog (one for the whole program, owned by no grid): lists the values of the
    // named list and transaction type on the database, modally. "New Value" calls it; unset, the item does nothing.
    using ValueListDialog = std::function<void(const QString &listName, const QString &transType, const QString &databaseName)>;
    static ValueListDialog &ShowValueList();

    explicit TMyKorvexGrid(QWidget *parent = nullptr);
    ~TMyKorvexGrid() override;

    // The public inner grid: cells, column widths, fixed rows and columns, row count.
    KorvexStringGrid *Grid = nullptr;
    GridTotalsBar *KorvexBar() const { return m_totalBar; }
    TPGDate *PGDate() const { return m_pgDate; }

    // State
    bool AllowDelete = true;    // set at every key-down in the grid and before every deletion; a delete handler clears it to refuse
    bool AutoAppend = true;
    bool NumberRows = true;
    int CurrentCol = 1;
    int CurrentRow = 1;
    int PreviousCol = 0;
    int PreviousRow = 0;
    bool DropDownMoving = false;
    int Tag = 0;

    // Properties
    int ColCount() const;
    void SetColCount(int n);
    int DefaultColWidth() const;
    void SetDefaultColWidth(int w);
    int DefaultRowHeight() const override;
    void SetDefaultRowHeight(int h);
    int RowCount() const;
    void SetRowCount(int n);
    int FixedCols() const;
    void SetFixedCols(int n);
    int FixedRows() const;
    void SetFixedRows(int n);
    // Raises EKorvexGrid "Error : In assigning the DatabaseName " for a database the program does not know; the
    // old name stays then.
    void SetDatabaseName(const QString &name);

    // Column operations: an index outside 0 to ColCount - 1 raises EKorvexGrid "Index Out of bounds <index>".
    void SetColumnDataType(int index, QChar letter);
    QChar GetColumnDataType(int index) const;
    int GetColumnWidth(int index) const;
    int GetColumnDecimals(int index) const;
    void SetColumnReadOnly(int index, bool flag);
    bool GetColumnReadOnly(int index) const;
    void SetColumnAllowEmpty(int index, bool flag);
    bool GetColumnAllowEmpty(int index) const;
    void SetColumnLinkButton(int index, bool flag);
    bool GetColumnLinkButton(int index) const;
    // The query (not owned) becomes the column's look-up; its first field is the id, its second the text.
    void SetColumnQuery(int index, TQuery *query);
    TQuery *GetColumnQuery(int index) const;
    // The column's look-up from (id, text) pairs held by the grid, in place of a query.
    void SetColumnList(int index, const QList<std::pair<QString, QString>> &items);

    // Row operations
    void AppendRow();
    void NumberAllRows();
    void DeleteRow(int row);
    // The first column that holds data: FixedCols, plus one when the rows are numbered.
    int FirstDataColumn() const;
    // Any cell of the last row from column 1 on holds text.
    bool LastRowHasContent() const;

    // The look-up list and its state.
    QPushButton *LinkButton() const { return m_linkButton; }
    QMenu *PopupMenu() const { return m_popup; }

    virtual void DoDynamicSearch();
    virtual void DoDynamicFilter();

    // Events, fired after the grid's own handling.
    std::function<void(QObject *sender, int &key, Qt::KeyboardModifiers shift)> OnKeyDown;
    std::function<void(QObject *sender, QChar &key)> OnKeyPress;
    std::function<void(QObject *sender, int &key, Qt::KeyboardModifiers shift)> OnKeyUp;
    std::function<void(QObject *sender)> OnClick;
    std::function<void(QObject *sender)> OnDblClick;
    std::function<void(QObject *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)> OnMouseDown;
    std::function<void(QObject *sender, Qt::KeyboardModifiers shift, int x, int y)> OnMouseMove;
    std::function<void(QObject *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)> OnMouseUp;
    std::function<void(QObject *sender, int col, int row, const QRect &rect, QPainter *painter)> OnDrawCell;
    std::function<void(QObject *sender, int col, int row, bool &canSelect)> OnSelectCell;
    std::function<void(QObject *sender, int &row, int &col)> OnCellExit;
    // Sender none; the chosen text, the current column and the current row.
    std::function<void(QObject *sender, QString &selectedElement, int &col, int &row)> OnSelectElement;
    // Sender none; clear AllowDelete to refuse.
    std::function<void(QObject *sender, int &row)> OnDeleteElement;
    std::function<void(QObject *sender, int &col, int &row)> OnLinkButtonClick;
    std::function<void(QObject *sender)> OnDynamicSearch;
    std::function<void(QObject *sender)> OnDynamicFilter;
    // The scroll box's focus events; OnExit is put aside while the look-up list is open.
    std::function<void(QObject *sender)> OnEnter;
    std::function<void(QObject *sender)> OnExit;

    // Rebuilds the totals bar: one panel per column, as wide as the column plus 1.
    void RebuildTotalBar();
    // Gives the panels the widths of their columns again.
    void ResizeTotalPanels();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class MyKorvexGridInternal::CellDelegate;

    struct ColumnDef
    {
        QChar dataType;
        int width = 0;
        int decimals = 0;
        bool readOnly = false;
        bool allowEmpty = false;
        bool linkButton = false;
        QPointer<TQuery> query;   // the owner's; it may go first
        TQuery *list = nullptr;   // the grid's own query over the pairs of SetColumnList
        MyKorvexGridInternal::LookupRowsModel *dataSource = nullptr;
    };

    ColumnDef &column(int index);                // checked
    const ColumnDef &column(int index) const;    // checked
    const ColumnDef &def(int index) const;       // unchecked: an empty definition outside the slots
    bool isNumberColumn(int index) const;
    // The column's look-up is a list of pairs: it is never opened again.
    bool isListColumn(int index) const;

    void selectCell(int acol, int arow, bool &canSelect);
    void cellExit(int col, int row);
    void cellEntry(int col, int row);
    void formatNumberCell(int col, int row);
    void resolveLookup(int col, int row);
    bool allColumnsReadOnly() const;
    void attachSelect();
    void detachSelect();

    // Keys of the inner grid and of its cell editor; true when the key was used up.
    bool gridKeyDown(QKeyEvent *event);
    bool gridKeyPress(QKeyEvent *event);
    void showLookupList(int col, int row);
    void hideLookupList();
    void syncListToQuery(int col);
    void chooseFromList();
    void listClicked(const QModelIndex &index);

    void newValue();
    void refreshLookup();
    void placeLinkButton(int col, int row);
    void LayoutContent() override;
    void updateGridWidth();
    QList<int> panelWidths() const;
    void focusChanged(QWidget *old, QWidget *now);

    std::array<ColumnDef, MaxColumns> m_columns;
    GridTotalsBar *m_totalBar = nullptr;
    QLabel *m_ruleLine = nullptr;
    TPGDate *m_pgDate = nullptr;
    TQuery *m_searchQuery = nullptr;
    QMenu *m_popup = nullptr;
    QPushButton *m_linkButton = nullptr;
    QGroupBox *m_upDownBox = nullptr;
    MyKorvexGridInternal::CellDelegate *m_delegate = nullptr;
    int m_listColumn = -1;              // the column whose data source the open list shows
    std::function<void(QObject *)> m_savedExit;
    bool m_exitParked = false;
};
