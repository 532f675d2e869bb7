#pragma once
// TKorvexGrid: the control of a grid frame of an entry screen. A scroll box holding the inner grid "InnerGrid"
// (a table view over the grid's own model: row 0 is the header, data rows follow), the totals bar "TotalBar"
// under it, the look-up list "LookupList" that a column's query fills, a date editor for date cells and the
// popup "New Value", "Refresh", "Calculate", "Insert Row", "Delete Row". Each of the 128 column slots keeps the
// column's definition. Every change of the current cell, by key, mouse or code, goes through SelectCell, which
// leaves the old cell (checks, look-up, events), enters the new one and passes over cells that may not stay
// selected; only then does the view's current index move.
#include "entry/FieldControl.h"
#include "expr/DocServices.h"
#include "platform/Exception.h"
#include "platform/ui/GridBox.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QHash>
#include <QPointer>
#include <QScrollArea>
#include <QTableView>
#include <QVector>

#include <array>
#include <functional>

class GridTotalsBar;
class QLabel;
class QMenu;
class QPainter;
class TAutoFill;
class TKorvexEVAL;
class TKorvexGrid;
class TPGDate;
class TQueryTableModel;

namespace KorvexGridInternal {
class CellDelegate;

// The cells of a grid as text, one vector per row; row 0 holds the captions and is the view's header. The view's
// row r is the grid's row r + FixedRows.
class GridModel : public QAbstractTableModel
{
public:
    explicit GridModel(TKorvexGrid *grid);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    struct Row
    {
        QVector<QString> cells;
        QVector<double> ids;     // empty until a cell of the row gets an id
    };

    QVector<Row> rows;
    int cols = 0;
    int fixedRows = 1;

    void Reset(int rowCount, int colCount);
    void InsertRows(int at, int count);
    void RemoveRows(int at, int count);
    void CellChanged(int col, int row);
    void HeaderChanged(int col);
    // While a batch is open, changed cells reach the view as one change when the last batch closes.
    void BeginBatch() { ++m_batch; }
    void EndBatch();

private:
    void FlushBatch();

    TKorvexGrid *m_grid;
    int m_batch = 0;
    int m_top = -1, m_bottom = -1, m_left = -1, m_right = -1;   // the changed cells of the open batch
};

// The inner grid: keys, mouse and focus go to the grid before the view's own handling.
class InnerView : public QTableView
{
    Q_OBJECT
public:
    explicit InnerView(TKorvexGrid *grid);
    int Tag = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    TKorvexGrid *m_grid;
};
} // namespace KorvexGridInternal

class TKorvexGrid : public TGridBox, public IGridFrame
{
    Q_OBJECT
public:
    explicit TKorvexGrid(QWidget *parent = nullptr);
    ~TKorvexGrid() override;

    // Children
    QTableView *InnerGrid() const;
    GridTotalsBar *KorvexBar() const { return m_totalBar; }
    QMenu *PopupMenu() const { return m_popup; }
    // The date editor of the open date cell; none while no date cell is edited.
    TPGDate *PGDate() const;
    // The open cell editor, or none.
    QWidget *CellEditor() const;

    // Public fields set by the owner
    int FrameNo = 0;
    QString FrameName;
    TKorvexEVAL *Parser = nullptr;      // the screen's evaluator, not owned
    bool ShowSerialNo = true;
    bool AutoAppend = true;
    bool Validation = true;
    bool ClearingRows = false;
    bool SuspendChangeHooks = false;
    TAutoFill *AutoFillList = nullptr;  // the screen's, not owned
    QWidget *ModelEdit = nullptr;       // its font is the default column font

    TBindQueryHook OnBindQuery;
    TFrameKeyHook OnFrameKey;
    std::function<void(const QString &Name, const QString &EventName)> OnFireEvent;
    TFieldEnterHook OnFieldEnter;
    std::function<void(TKorvexGrid *Grid, const QString &ColumnName, int Row, int Flag)> OnValueChange;
    std::function<void(TKorvexGrid *Grid, const QString &ColumnName, int Row, int Flag)> OnEmptyCellEnter;
    std::function<void(TKorvexGrid *Grid)> OnGridEnter;
    TCanEditHook OnCanEdit;

    // Events
    std::function<void(QObject *Sender, const QString &Selected, int Col, int Row)> OnSelectElement;
    // After a cell's exit processing; setting SelectionTargetCol/Row chooses the cell the selection goes to.
    std::function<void(TKorvexGrid *Grid, int Row, int Col)> OnCellExit;
    // A total of the grid changed by the user's work (a cell of a numeric column, a row deleted); not while the
    // grid is filled with its checks off.
    std::function<void(TKorvexGrid *Grid)> OnTotalChange;
    // Whether the cell entered may stay selected; one refused is passed over as a read-only cell is.
    std::function<void(int Col, int Row, bool &CanSelect)> OnSelectCell;
    std::function<void(QKeyEvent *Event)> OnKeyDown, OnKeyUp;
    // A typed character, Backspace ("\b"), Tab ("\t") or Enter ("\r") before the grid uses it; a Key set to
    // null swallows it.
    std::function<void(TKorvexGrid *Grid, QChar &Key)> OnKeyPress;
    std::function<void()> OnClick, OnDblClick;
    std::function<void(QMouseEvent *Event)> OnMouseDown, OnMouseMove, OnMouseUp;
    std::function<void(int Col, int Row, const QRect &Rect, QPainter *Painter)> OnDrawCell;

    // Grid state
    int Col() const { return m_col; }
    int Row() const { return m_row; }
    int LeftCol() const { return m_leftCol; }
    int LeftRow() const { return m_leftRow; }
    int ValidRowColumn = -1;
    bool MovingForward = false;
    QString CellEnterText;
    bool CellChanged = false;
    int SelectionTargetCol = 0, SelectionTargetRow = 0;
    int LastDeletedRow = 0;
    bool ListNavigating = false;
    bool ChoiceLocates = false;
    int Tag() const;

    // Properties
    int ColCount() const { return m_model->cols; }
    void SetColCount(int n);
    int RowCount() const { return int(m_model->rows.size()); }
    void SetRowCount(int n);
    int FixedRows() const { return m_model->fixedRows; }
    int FixedCols() const { return m_fixedCols; }
    void SetFixedCols(int n);
    int DefaultColWidth() const;
    void SetDefaultColWidth(int w);
    int DefaultRowHeight() const override;
    void SetDefaultRowHeight(int h);
    int ColWidths(int col) const;
    // A width of 0 or less hides the column's section.
    void SetColWidths(int col, int width);
    void SetDatabaseName(const QString &name) { m_databaseName = name; }

    // Cells ("" outside the grid)
    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString &text);

    // Column accessors: an index outside 0 to ColCount - 1 raises EKorvexGrid "Index Out of bounds N".
    TQuery *GetColumnDataSet(int n) const;
    void SetColumnDataSet(int n, TQuery *query);       // not owned
    QString GetColumnName(int n) const;
    void SetColumnName(int n, const QString &name);
    void SetColumnCaption(int n, const QString &caption);
    void SetColumnFromList(int n, const QString &fieldName, const QString &documentId);
    QString GetColumnExpression(int n) const;
    void SetColumnExpression(int n, const QString &expression);
    QString GetColumnModeOfEntry(int n) const;
    void SetColumnModeOfEntry(int n, const QString &mode);
    void SetColumnSourceField(int n, const QString &field);
    bool GetColumnCanBeEmpty(int n) const;
    void SetColumnCanBeEmpty(int n, bool on);
    bool GetColumnHidden(int n) const;
    void SetColumnHidden(int n, bool on);
    bool GetColumnReadOnly(int n) const;
    void SetColumnReadOnly(int n, bool on);
    void SetColumnSuggestive(int n, bool on);
    bool GetColumnAllowDuplicates(int n) const;
    void SetColumnAllowDuplicates(int n, bool on);
    bool GetColumnAllowEntry(int n) const;
    void SetColumnAllowEntry(int n, bool on);
    void SetColumnOnlyPositive(int n, bool on);
    void SetColumnValidation(int n, const QString &expression);
    void SetColumnPrefill(int n, bool on);
    int GetColumnWidth(int n) const;
    void SetColumnWidth(int n, int width);
    int GetColumnListWidth(int n) const;
    void SetColumnListWidth(int n, int pixels);
    int GetColumnListHeight(int n) const;
    void SetColumnListHeight(int n, int pixels);
    int GetColumnDecimals(int n) const;
    void SetColumnDecimals(int n, int decimals);
    QChar GetColumnDataType(int n) const override;
    void SetColumnDataType(int n, const QString &letter);
    bool GetColumnTotalFlag(int n) const;
    void SetColumnTotalFlag(int n, bool on);   // ignores an index outside the grid
    // Style letters "T"/"F": bold, italic, underline, strike-out.
    void SetColumnFont(int n, const QString &name, const QString &colour, const QString &style, int size);
    QFont GetColumnFont(int n) const;
    QColor GetColumnFontColour(int n) const;

    // Structure and values
    void ResetColumns();
    int FindColumn(const QString &name) const override;
    int FindRepeatCountColumn() const;
    int FirstDataColumn() const { return m_fixedCols + (ShowSerialNo ? 1 : 0); }
    QString GetCellValue(int col, int row) const override;
    void FormatNumericCell(int col, int row);
    QString FormatNumber(const QString &text, int col) const;
    // The text a cell of the column shows for text: a numeric column's number with its decimals and digit groups.
    QString CellText(int col, const QString &text) const;
    // Cell changes made between the two reach the view as one change (a fill of many cells).
    void BeginCellBatch();
    void EndCellBatch();
    // The edit mask of a column's cells: "99/99/9999" for dates, none otherwise.
    QString GetEditMask(int col) const;
    double GetColumnTotal(int col) const;
    int GetColumnMaxWidth(int col) const;
    double GetCellId(int col, int row) const override;
    void SetCellId(int col, int row, double id);
    void ClearCellIds();
    void SetCellTemplate(int col, int row, const QString &expression, qint64 exprId = 0);
    // The REPEXPR id of the cell's template expression; 0 when the cell has none.
    qint64 GetCellTemplateId(int col, int row) const;
    void ClearCellTemplates();
    int GetCellTemplateIndex(int col, int row) const;
    void UpdateTotalBar();
    void HideTotals();

    // IGridFrame
    int GetRowCount() const override { return RowCount(); }
    int GetFixedRows() const override { return FixedRows(); }
    int GetRowState(int row) const override;

    // Rows
    int GetFilledRowCount() const;
    bool IsRowBlocked(int row) const;
    void AppendRow();
    void InsertRow(int index);
    void DeleteRow(int index);
    void DeleteCurrentRow();
    // The owner's clearing of the grid: "ondeleterow" is fired for every data row from the last to the first, as
    // DeleteRow fires it, and LastDeletedRow follows; then all rows go in one step, locked ones too, leaving one
    // empty data row, current, with its variables and "activerow" loaded and the totals bar updated.
    void ClearRows();
    // Writes the serial numbers of the rows from the given one on (all data rows by default).
    void RenumberRows(int from = 0);
    void LoadRowVariables(int col, int row, bool allColumns);

    // Cell processing
    void EvaluateCell(int col, int row);
    void CellEnter(int col, int row);
    bool CellExit(int col, int row);
    bool ValidateCell(int col, int row);
    bool CellWidthFits(int col, int row, bool typing) const;
    bool RunCell(int col, int row);
    void MoveToNextCell();
    // The selection routine of every current-cell change; answers whether the target (or a cell it led to) was
    // taken.
    bool SelectCell(int col, int row);
    // Finishes the edit in progress as leaving the current cell does, the cell staying current: the editor's text
    // goes into the cell, and the cell's exit and checks run. False when a check refused it (its message shown).
    // A grid that has not the focus answers true.
    bool FinishEdit();
    // A cell editor is open with another text than the cell held when it was entered.
    bool EditPending() const;

    // Look-ups and popup actions
    void CloseLookup();
    void ChooseFromList();
    void NewValue();
    void RefreshLookup();
    void Calculate();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class KorvexGridInternal::InnerView;
    friend class KorvexGridInternal::CellDelegate;
    friend class KorvexGridInternal::GridModel;

    struct ColumnFont
    {
        QFont font;
        QColor colour;
    };

    struct ColumnDef
    {
        QPointer<TQuery> dataSet;
        TQueryTableModel *dataSource = nullptr;
        QString expression;
        bool allowEntry = false;
        int width = 0;
        int decimals = 0;
        QString name;
        QString modeOfEntry;
        QString sourceField;
        bool canBeEmpty = true;
        bool hidden = false;
        bool readOnly = false;
        bool suggestive = false;
        int listWidth = 0, listHeight = 0;
        bool allowDuplicates = true;
        bool onlyPositive = false;
        QChar dataType = u'C';
        bool totalFlag = false;
        QString validation;
        bool prefill = false;
        QString fromListField, fromListDocument;
        bool openFailed = false;   // the query's error was shown; it is not opened again until rebound
    };

    struct CellTemplate
    {
        int col, row;
        QString expression;
        qint64 exprId = 0;
    };

    ColumnDef &column(int n);
    const ColumnDef &column(int n) const;
    const ColumnDef *def(int n) const;     // none outside the slots
    bool isNumeric(int col) const;
    QString caption(int col) const;
    QString fieldMessage(int col, const QString &text) const;
    QString &cellRef(int col, int row);
    bool inGrid(int col, int row) const;

    // Look-ups
    bool CellLookup(int col, int row);
    bool OpenLookupQuery(int col, int row);
    void AutoFill(int col, int row, bool suggestiveCondition);
    void ShowLookupList(int col, int row);
    void HideLookupList();
    void SyncListToQuery();
    void ListMove(int key);
    void ListClicked(int listRow);

    // Keys; true when the key was used up. HandleKey runs key down, then the move of a navigation key or the key
    // press, guarded.
    bool HandleKey(QKeyEvent *event, bool navigation);
    bool KeyDown(QKeyEvent *event);
    bool KeyPress(QKeyEvent *event);
    void KeyUp(QKeyEvent *event);
    bool NavigateKey(QKeyEvent *event);
    bool EntryAllowed(int col) const;
    bool AcceptsChar(int col, QChar c, const QString &base) const;
    void PasteIntoCell(QWidget *editor, const QString &pasted);
    QString EditBase() const;   // the cell text that a typed character is added to
    void DoubleClick();

    // The view and its editor
    bool CommitEditor();
    void CancelEditor();
    void SetViewCurrent(int col, int row);
    void GridEnter();
    void GridExit();
    void FocusChanged(QWidget *old, QWidget *now);
    bool Inside(const QWidget *w) const;
    void LayoutContent() override;
    void PlaceTotalBar();
    void ForgetTotals();
    // Column totals follow every change of a cell: a known total takes the difference of the old and new values.
    double TotalValue(int col, const QString &text) const;
    void AdjustTotal(int col, double by) const;
    void RowsRemoving(int at, int count);
    void ShowPopupItems(int col);
    // After an insert or delete: numbers, the row's variables and "activerow", the view's current cell.
    void RowsMoved(int row);
    // The row's cells and cell ids emptied; the row stays.
    void EmptyRow(int row);

    KorvexGridInternal::GridModel *m_model = nullptr;
    KorvexGridInternal::InnerView *m_view = nullptr;
    KorvexGridInternal::CellDelegate *m_delegate = nullptr;
    QLabel *m_filler = nullptr;
    GridTotalsBar *m_totalBar = nullptr;
    QMenu *m_popup = nullptr;
    std::array<ColumnDef, MaxColumns> m_columns;
    mutable std::array<double, MaxColumns> m_totals{};
    mutable std::array<double, MaxColumns> m_totalErrors{};   // the compensation of the running sum
    mutable std::array<bool, MaxColumns> m_totalKnown{};
    QHash<int, ColumnFont> m_fonts;
    QVector<CellTemplate> m_templates;
    QHash<quint64, int> m_templateIndex;
    int m_fixedCols = 0;
    int m_col = 0, m_row = 1;
    int m_leftCol = 0, m_leftRow = 0;
    int m_listCol = -1;
    bool m_selecting = false;      // the selection routine runs: a nested selection is refused
    bool m_movingView = false;     // the view's current index moves under the routine's control
    bool m_inside = false;         // the focus is in the grid
    bool m_forwarding = false;     // the view hands a handled key to the editor it opens
    bool m_typedUnlisted = false;  // the typed text begins no row of the open list: choosing takes none
};
