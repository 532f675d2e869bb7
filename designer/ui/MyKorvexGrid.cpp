/*
 * Builds a data-entry grid with typed columns, look-up lists, row numbers and a totals bar around
 * a KorvexStringGrid. A cursor move arrives in selectCell, which finishes the old cell, enters the
 * new one and steps over read-only columns. Keys come from the event filter, or from the delegate
 * while a cell editor is open, and both use gridKeyDown and gridKeyPress. A look-up column pairs a
 * query with a model holding a copy of its rows; the query's position decides the list's current
 * row. Chosen text goes into the cell named by CurrentCol and CurrentRow.
 */
#include "designer/ui/MyKorvexGrid.h"

#include "shell/DateCellMask.h"
#include "shell/GridLookupPlacement.h"
#include "shell/GridTotalsBar.h"
#include "designer/ui/KorvexStringGrid.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Dialogs.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "shell/TPGDate.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>

namespace MyKorvexGridInternal {

// Moves the query to its recNo-th row (from 1).
void MoveTo(TQuery *query, int recNo)
{
    // The walk stops at the end if there are fewer rows; a recNo of 0 or 1 stays on the first row.
    query->First();
    for (int i = 1; i < recNo && !query->Eof(); ++i)
        query->Next();
}

// The rows of a look-up query as the list shows them; the query's position is kept.
class LookupRowsModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // A QPointer, so a query deleted elsewhere reads as null and Load then shows an empty list.
    QPointer<TQuery> query;

    void Load()
    {
        beginResetModel();
        m_rows.clear();
        m_columns = 0;
        if (query && query->Active()) {
            m_columns = query->FieldCount();
            // Reading the rows moves the query itself, and its position stands for the chosen row,
            // so the position is noted here and walked back to afterwards. The copied rows do not
            // follow later changes in the query until Load runs again.
            const int pos = query->RecNo();
            for (query->First(); !query->Eof(); query->Next()) {
                QStringList row;
                for (int i = 0; i < m_columns; ++i)
                    row << query->Fields(i).AsString();
                m_rows << row;
            }
            MoveTo(query, pos);
        }
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_columns; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_rows.size())
            return {};
        return m_rows[index.row()].value(index.column());
    }

private:
    QList<QStringList> m_rows;
    int m_columns = 0;
};

// Draws the cells by their column's type and gives the grid the keys typed into a cell editor.
class CellDelegate : public QStyledItemDelegate
{
public:
    explicit CellDelegate(TMyKorvexGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        auto *editor = new QLineEdit(parent);
        editor->setFrame(false);
        // A date editor carries the mask, so setModelData must take its text through DateCellMask
        // and not straight from the line.
        if (m_grid->def(index.column()).dataType == u'D')
            DateCellMask::Apply(editor);
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        static_cast<QLineEdit *>(editor)->setText(index.data(Qt::EditRole).toString());
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        auto *line = static_cast<QLineEdit *>(editor);
        const bool date = m_grid->def(index.column()).dataType == u'D';
        model->setData(index, date ? DateCellMask::CellText(line) : line->text(), Qt::EditRole);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const KorvexStringGrid *g = m_grid->Grid;
        const int col = index.column(), row = index.row();
        const QRect rect = option.rect;
        const QChar type = m_grid->def(col).dataType;
        const bool fixed = g->IsFixed(col, row);
        // With exactly one fixed row, row 0 is a centred heading whatever the type of its column.
        // With two fixed rows neither is centred.
        const bool centred = g->FixedRows() == 1 && row == 0;
        // Ordinary cells of a column without a type keep the standard painting; typed, fixed and
        // heading cells are drawn below.
        if (type.isNull() && !centred && !fixed) {
            QStyledItemDelegate::paint(painter, option, index);
        } else {
            const bool current = option.state & QStyle::State_Selected;
            const QPalette &pal = option.palette;
            painter->fillRect(rect, fixed ? pal.button() : current ? pal.highlight() : pal.base());
            painter->setPen(fixed ? pal.buttonText().color() : current ? pal.highlightedText().color() : pal.text().color());
            const QString text = index.data(Qt::DisplayRole).toString();
            if (centred)
                painter->drawText(rect, Qt::AlignCenter, text);
            else
                TGridBox::DrawCellText(painter, rect, type == u'N', text);
        }
        // The handler comes last, so what it paints lies over the finished cell.
        if (m_grid->OnDrawCell)
            m_grid->OnDrawCell(m_grid->Grid, col, row, rect, painter);
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // The grid is asked first because an open look-up list needs Tab, Enter, Escape and
            // the arrows before the editor's own rules apply.
            if (m_grid->gridKeyDown(key))
                return true;
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
                // The typed text is stored before the move, and the base delegate is kept from
                // handling Tab in its own way, which would bypass TabMove.
                m_grid->Grid->CommitEditor();
                m_grid->Grid->TabMove(key->key() == Qt::Key_Backtab);
                return true;
            }
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // The text goes into the cell at once, not after the event loop has run.
                m_grid->Grid->CommitEditor();
                m_grid->Grid->setFocus();
                return true;
            }
            if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
                // The editor has no use for them: the cursor moves to the row above or below.
                m_grid->Grid->CommitEditor();
                m_grid->Grid->NavigateKey(key);
                return true;
            }
            // True means that a key handler swallowed the character, so it must not reach the
            // editor.
            if (m_grid->gridKeyPress(key))
                return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    TMyKorvexGrid *m_grid;
};

} // namespace MyKorvexGridInternal

using namespace MyKorvexGridInternal;

namespace {

bool printableKey(const QKeyEvent *event)
{
    // Keys such as Return deliver a control character as their text, which is not printable; Ctrl
    // and Alt combinations are commands and not input.
    return event->text().size() == 1 && event->text().at(0).isPrint()
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

} // namespace

// All grids share this one dialog function. Until something is assigned to it, "New Value" does
// nothing.
TMyKorvexGrid::ValueListDialog &TMyKorvexGrid::ShowValueList()
{
    static ValueListDialog dialog;
    return dialog;
}

// The look-up list lives on the grid's parent.
TMyKorvexGrid::TMyKorvexGrid(QWidget *parent) : TGridBox(parent, parent ? parent : this)
{
    m_ruleLine = new QLabel(m_content);
    m_ruleLine->setAutoFillBackground(true);

    Grid = new KorvexStringGrid(m_content);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetFixedCols(0);
    Grid->SetDefaultRowHeight(20);
    Grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_delegate = new CellDelegate(this);
    Grid->setItemDelegate(m_delegate);
    // The start cell is column 1, row 1: no fixed columns, one fixed row. SetCursor does not run
    // selectCell, so CurrentCol and CurrentRow have to be set by hand.
    Grid->SetCursor(Grid->FixedCols() + 1, Grid->FixedRows());
    CurrentCol = Grid->FixedCols() + 1;
    CurrentRow = Grid->FixedRows();
    m_ruleLine->setPalette(Grid->palette());

    m_totalBar = new GridTotalsBar(m_content);
    m_totalBar->OnClick = [this] { ResizeTotalPanels(); };
    m_totalBar->OnResize = [this] { ResizeTotalPanels(); };

    m_list->horizontalHeader()->hide();
    m_list->verticalHeader()->setDefaultSectionSize(DefaultRowHeight());
    connect(m_list, &QTableView::clicked, this, [this](const QModelIndex &index) { listClicked(index); });
    connect(m_list, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        // The query is put on the clicked row first, because chooseFromList takes its text from
        // the query's position.
        listClicked(index);
        chooseFromList();
    });

    m_pgDate = new TPGDate(m_content);
    m_pgDate->setObjectName(QStringLiteral("PGDate"));
    m_pgDate->hide();
    m_pgDate->lower();
    m_pgDate->installEventFilter(this);

    m_searchQuery = new TQuery(this);

    m_popup = new QMenu(this);
    m_popup->addAction(QStringLiteral("New Value"), this, [this] { newValue(); });
    m_popup->addAction(QStringLiteral("Refresh"), this, [this] { refreshLookup(); });
    // The designer grid keeps no column expressions: "Calculate" has nothing to do.
    m_popup->addAction(QStringLiteral("Calculate"));
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_popup->popup(Grid->mapToGlobal(pos)); });

    // As a child of the viewport the button uses the same coordinates as visualRect and is clipped
    // like the cells.
    m_linkButton = new QPushButton(QStringLiteral("...."), Grid->viewport());
    m_linkButton->setObjectName(QStringLiteral("LinkButton"));
    // Without a focus policy a click leaves the focus where it was, so pressing the button does
    // not count as leaving the grid.
    m_linkButton->setFocusPolicy(Qt::NoFocus);
    m_linkButton->setFixedSize(30, DefaultRowHeight() - 5);
    m_linkButton->hide();
    connect(m_linkButton, &QPushButton::clicked, this, [this] {
        int col = Grid->Col(), row = Grid->Row();
        if (OnLinkButtonClick)
            OnLinkButtonClick(m_linkButton, col, row);
    });

    // No column sets the up/down flag, so the box stays hidden.
    m_upDownBox = new QGroupBox(Grid->viewport());
    m_upDownBox->setFixedSize(25, DefaultRowHeight());
    const int half = (DefaultRowHeight() + 1) / 2;
    (new QPushButton(m_upDownBox))->setGeometry(0, 0, 25, half);
    (new QPushButton(m_upDownBox))->setGeometry(0, half, 25, half);
    m_upDownBox->hide();

    // A flag left over from moving in the list would make selectCell refuse each move, so it is
    // cleared whenever the grid gets the focus.
    Grid->OnEnter = [this] { DropDownMoving = false; };
    Grid->installEventFilter(this);
    // Mouse events go to the viewport and key events to the grid itself, so both need the filter.
    Grid->viewport()->installEventFilter(this);
    viewport()->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &TMyKorvexGrid::focusChanged);
    attachSelect();

    SetScrollableRows(m_scrollableRows);
    RebuildTotalBar();
    if (NumberRows)
        NumberAllRows();
}

TMyKorvexGrid::~TMyKorvexGrid()
{
    // The widget's own destruction moves the focus; the handlers are gone by then.
    disconnect(qApp, nullptr, this, nullptr);
    for (ColumnDef &d : m_columns)
        if (d.query)
            d.query->Close();
}

// ---------------------------------------------------------------------------------------------------------------
// Properties

int TMyKorvexGrid::ColCount() const { return Grid->ColCount(); }
int TMyKorvexGrid::DefaultColWidth() const { return Grid->DefaultColWidth(); }
int TMyKorvexGrid::DefaultRowHeight() const { return Grid->DefaultRowHeight(); }
int TMyKorvexGrid::RowCount() const { return Grid->RowCount(); }
int TMyKorvexGrid::FixedCols() const { return Grid->FixedCols(); }
int TMyKorvexGrid::FixedRows() const { return Grid->FixedRows(); }

void TMyKorvexGrid::SetColCount(int n)
{
    Grid->SetColCount(n);
    // The totals bar has one panel for each column, so a new column count means new panels.
    RebuildTotalBar();
}

void TMyKorvexGrid::SetDefaultColWidth(int w)
{
    Grid->SetDefaultColWidth(w);
    RebuildTotalBar();
}

void TMyKorvexGrid::SetDefaultRowHeight(int h)
{
    Grid->SetDefaultRowHeight(h);
    // The link button stays 5 lower than the row: 20 gives 15, and a row height of 4 gives 1
    // instead of a negative size.
    m_linkButton->setFixedSize(30, qMax(1, h - 5));
    m_list->verticalHeader()->setDefaultSectionSize(h);
    SetScrollableRows(m_scrollableRows);
    RebuildTotalBar();
}

void TMyKorvexGrid::SetRowCount(int n)
{
    Grid->SetRowCount(n);
    // Added rows start empty, so the numbers are written again.
    if (NumberRows)
        NumberAllRows();
    Grid->viewport()->update();
}

void TMyKorvexGrid::SetFixedCols(int n)
{
    // A count out of range is ignored here, whereas the inner grid would clamp it.
    if (n < 0 || n > ColCount() - 1)
        return;
    // Row numbers stand in the first column after the fixed ones, so that column is cleared before
    // it moves. Going from 0 to 1 fixed columns clears column 0 and then numbers column 1.
    for (int r = 0; r < RowCount(); ++r)
        Grid->SetCells(FixedCols(), r, QString());
    Grid->SetFixedCols(n);
    if (NumberRows)
        NumberAllRows();
}

void TMyKorvexGrid::SetFixedRows(int n)
{
    Grid->SetFixedRows(n);
}

void TMyKorvexGrid::SetDatabaseName(const QString &name)
{
    const QString fail = QStringLiteral("Error : In assigning the DatabaseName ");
    // A name the program has no connection for would fail every look-up later; it is refused now.
    if (!name.isEmpty() && !TDatabase::Find(name))
        throw EKorvexGrid(fail);
    try {
        m_searchQuery->Close();
        m_searchQuery->SetDatabaseName(name);
    } catch (const Exception &) {
        // A failed assignment leaves m_databaseName as it was and reaches the caller as the same
        // EKorvexGrid as an unknown name.
        throw EKorvexGrid(fail);
    }
    // The value-list dialog is handed the database each time "New Value" opens it.
    m_databaseName = name;
}

// ---------------------------------------------------------------------------------------------------------------
// Columns

TMyKorvexGrid::ColumnDef &TMyKorvexGrid::column(int index)
{
    // The index must fit both the grid and the fixed column table. The access below relies on
    // OutOfBounds not returning.
    if (index < 0 || index >= ColCount() || index >= MaxColumns)
        OutOfBounds(index);
    return m_columns[size_t(index)];
}

const TMyKorvexGrid::ColumnDef &TMyKorvexGrid::column(int index) const
{
    return const_cast<TMyKorvexGrid *>(this)->column(index);
}

// The lenient counterpart of column(): an index outside the table gets an empty definition, so
// painting, key and selection code can ask about any column without an error.
const TMyKorvexGrid::ColumnDef &TMyKorvexGrid::def(int index) const
{
    static const ColumnDef none;
    return index >= 0 && index < MaxColumns ? m_columns[size_t(index)] : none;
}

bool TMyKorvexGrid::isNumberColumn(int index) const
{
    const QChar t = def(index).dataType;
    return t == u'N' || t == u'n';
}

void TMyKorvexGrid::SetColumnDataType(int index, QChar letter)
{
    ColumnDef &d = column(index);
    const QChar t = letter.toUpper();
    if (t == d.dataType)
        return;
    // Unknown letters become C, so x is stored as C and d as D. A date column gets width 10, and a
    // column that is not N loses its decimals.
    d.dataType = (t == u'C' || t == u'D' || t == u'N') ? t : QChar(u'C');
    if (d.dataType == u'D')
        d.width = 10;
    if (d.dataType != u'N')
        d.decimals = 0;
    Grid->viewport()->update();
}

QChar TMyKorvexGrid::GetColumnDataType(int index) const { return column(index).dataType; }
int TMyKorvexGrid::GetColumnWidth(int index) const { return column(index).width; }
int TMyKorvexGrid::GetColumnDecimals(int index) const { return column(index).decimals; }
void TMyKorvexGrid::SetColumnReadOnly(int index, bool flag) { column(index).readOnly = flag; }
bool TMyKorvexGrid::GetColumnReadOnly(int index) const { return column(index).readOnly; }
void TMyKorvexGrid::SetColumnAllowEmpty(int index, bool flag) { column(index).allowEmpty = flag; }
bool TMyKorvexGrid::GetColumnAllowEmpty(int index) const { return column(index).allowEmpty; }
void TMyKorvexGrid::SetColumnLinkButton(int index, bool flag) { column(index).linkButton = flag; }
bool TMyKorvexGrid::GetColumnLinkButton(int index) const { return column(index).linkButton; }

void TMyKorvexGrid::SetColumnQuery(int index, TQuery *query)
{
    ColumnDef &d = column(index);
    // The model is created once and reused, so changing the query does not leave old models
    // behind.
    if (!d.dataSource)
        d.dataSource = new LookupRowsModel(this);
    d.query = query;
    d.dataSource->query = query;
    // An open list still shows rows of the former query, so it is closed.
    if (m_listColumn == index)
        hideLookupList();
}

void TMyKorvexGrid::SetColumnList(int index, const QList<std::pair<QString, QString>> &items)
{
    ColumnDef &d = column(index);
    // The column keeps one query for its fixed items; later calls refill it.
    if (!d.list)
        d.list = new TQuery(this);
    QVector<QVector<QVariant>> rows;
    rows.reserve(items.size());
    for (const auto &[id, text] : items)
        rows << QVector<QVariant>{id, text};
    // The order of the fields matters: field 0 is the hidden identifier, field 1 the text that is
    // shown, searched and written into the cell.
    d.list->OpenRows({QStringLiteral("ID"), QStringLiteral("TEXT")}, rows);
    SetColumnQuery(index, d.list);
}

bool TMyKorvexGrid::isListColumn(int index) const
{
    const ColumnDef &d = def(index);
    // Both tests are needed: after SetColumnQuery has assigned another query, the old list may
    // still exist but no longer feeds the column. Queries of list columns hold given rows and no
    // SQL, so the refresh code must not close and reopen them.
    return d.list && d.query == d.list;
}

TQuery *TMyKorvexGrid::GetColumnQuery(int index) const
{
    return column(index).dataSource ? column(index).dataSource->query.data() : nullptr;
}

// Tells selectCell that stepping over read-only columns would find no place to stop.
bool TMyKorvexGrid::allColumnsReadOnly() const
{
    for (int c = 0; c < ColCount(); ++c)
        if (!def(c).readOnly)
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Rows

int TMyKorvexGrid::FirstDataColumn() const
{
    return FixedCols() + (NumberRows ? 1 : 0);
}

bool TMyKorvexGrid::LastRowHasContent() const
{
    const int last = RowCount() - 1;
    // Column 0 is left out. It holds the row number when no column is fixed, and a number alone
    // must not make a row count as filled.
    for (int c = 1; c < ColCount(); ++c)
        if (!Grid->Cells(c, last).isEmpty())
            return true;
    return false;
}

void TMyKorvexGrid::AppendRow()
{
    Grid->SetRowCount(RowCount() + 1);
    const int row = RowCount() - 1;
    for (int c = 0; c < ColCount(); ++c)
        Grid->SetCells(c, row, QString());
    if (NumberRows)
        NumberAllRows();
}

void TMyKorvexGrid::NumberAllRows()
{
    for (int r = FixedRows(), n = 1; r < RowCount(); ++r, ++n)
        Grid->SetCells(FixedCols(), r, QString::number(n));
}

void TMyKorvexGrid::DeleteRow(int row)
{
    if (row < FixedRows() || row >= RowCount())
        OutOfBounds(row);
    detachSelect();
    // The destructor attaches the handler again on each way out, including a refusal and an
    // exception from OnDeleteElement.
    struct Reattach
    {
        TMyKorvexGrid *grid;
        ~Reattach() { grid->attachSelect(); }
    } reattach{this};

    // A refusal holds for the deletion it was given for only.
    AllowDelete = true;
    // The handler works on a copy, so changing the number does not redirect the deletion. It
    // refuses by setting AllowDelete to false.
    int arg = row;
    if (OnDeleteElement)
        OnDeleteElement(nullptr, arg);
    if (!AllowDelete)
        return;

    // An open editor belongs to a cell whose text is about to shift or vanish; committing it later
    // would write into the wrong row.
    Grid->CancelEditor();
    const int last = RowCount() - 1;
    const int first = FirstDataColumn();
    if (row != last) {
        // With data rows 1 to 4, deleting row 2 copies row 3 into 2 and row 4 into 3, then empties
        // and drops row 4. Only the cell texts move.
        for (int r = row; r < last; ++r)
            for (int c = 0; c < ColCount(); ++c)
                Grid->SetCells(c, r, Grid->Cells(c, r + 1));
        for (int c = 0; c < ColCount(); ++c)
            Grid->SetCells(c, last, QString());
        Grid->SetRowCount(last);
    } else if (row <= FixedRows()) {
        // The only data row stays, emptied.
        for (int c = first; c < ColCount(); ++c)
            Grid->SetCells(c, row, QString());
    } else {
        for (int c = first; c < ColCount(); ++c)
            Grid->SetCells(c, row, QString());
        Grid->SetRowCount(last);
        // The cursor's row is gone, so it moves to the row above. CurrentRow is not updated here;
        // gridKeyDown brings it back into range before the next deletion.
        Grid->SetCursor(Grid->Col(), row - 1);
    }
    if (NumberRows)
        NumberAllRows();
    Grid->viewport()->update();
}

// ---------------------------------------------------------------------------------------------------------------
// Cell selection, exit and entry

void TMyKorvexGrid::attachSelect()
{
    Grid->OnSelectCell = [this](int col, int row, bool &canSelect) { selectCell(col, row, canSelect); };
}

void TMyKorvexGrid::detachSelect()
{
    Grid->OnSelectCell = nullptr;
}

// FocusCell calls this before it moves. If canSelect stays true, FocusCell sets the cursor on the
// cell it asked for; when another cell is chosen here, the cursor is set directly and canSelect
// becomes false so that FocusCell does not overwrite it.
void TMyKorvexGrid::selectCell(int acol, int arow, bool &canSelect)
{
    m_linkButton->hide();
    m_upDownBox->hide();
    if (def(acol).linkButton)
        placeLinkButton(acol, arow);
    // The arrow keys are moving through the look-up list, so the cell must not change meanwhile.
    if (DropDownMoving) {
        canSelect = false;
        return;
    }
    // The list belongs to the cell being left.
    if (LookupListVisible())
        hideLookupList();

    // The cursor moves made below must not come back here.
    detachSelect();
    // Restores the handler however the method ends, also when a cell handler throws.
    struct Reattach
    {
        TMyKorvexGrid *grid;
        ~Reattach() { grid->attachSelect(); }
    } reattach{this};

    const int last = ColCount() - 1;
    // Wrapping needs its own cases. With columns 0 to 4, Tab from 4 to 0 is forward although the
    // number falls, and Shift+Tab from 0 to 4 is backward although it rises.
    bool forward = acol >= PreviousCol || (acol == 0 && PreviousCol == last);
    if (last > 0 && acol == last && PreviousCol == 0)
        forward = false;
    const bool nowhereToStop = allColumnsReadOnly();

    // Each pass leaves the previous cell and enters the candidate, so exit and entry work also
    // runs for read-only cells passed over. With column 2 read-only, Tab from 1 enters 2, moves
    // the cursor to 3, and the second pass leaves 2 and stops at 3.
    for (bool firstPass = true;; firstPass = false) {
        cellExit(PreviousCol, PreviousRow);
        if (firstPass) {
            // Tab in the last cell wraps to column 0 of the same row. This is the sign to append a
            // row, but only if the last row has content, so repeated Tabs do not pile up empty
            // rows.
            if (forward && acol == 0 && PreviousCol == last && PreviousRow == RowCount() - 1) {
                if (AutoAppend && LastRowHasContent()) {
                    AppendRow();
                    arow = RowCount() - 1;
                    canSelect = false;
                    Grid->SetCursor(acol, arow);
                }
            } else if (!forward && acol == last && PreviousCol == 0 && PreviousRow == FixedRows()) {
                // Shift+Tab in the first data cell would jump to the end of the same row; the move
                // is turned back to the cell it came from.
                acol = PreviousCol;
                arow = PreviousRow;
                canSelect = false;
            }
        }
        CurrentRow = arow;
        CurrentCol = acol;
        cellEntry(acol, arow);

        int right = 0;
        for (int c = 0; c <= acol; ++c)
            right += Grid->ColWidths(c) + 1;
        // Scrolls so that the right edge of the cell lies 40 inside the visible width. Three
        // columns of 64 end at 195; with a width of 150 the value is 85. The scroll bar clamps
        // negative values to its minimum.
        horizontalScrollBar()->setValue(right - width() + 40);

        if (OnSelectCell)
            OnSelectCell(Grid, acol, arow, canSelect);
        PreviousCol = acol;
        PreviousRow = arow;

        if (!def(acol).readOnly)
            break;
        canSelect = false;
        if (forward) {
            if (nowhereToStop)
                break; // every column is read-only: the cursor stays where it is
            if (acol < last) {
                ++acol;
            } else {
                // In the last row with nothing to append, the search goes round the same row. It
                // ends because nowhereToStop has already shown that some column is not read-only.
                acol = 0;
                if (arow < RowCount() - 1) {
                    ++arow;
                } else if (AutoAppend && LastRowHasContent()) {
                    AppendRow();
                    ++arow;
                }
            }
        } else {
            if (acol > 0) {
                --acol;
            } else if (arow <= FixedRows()) {
                // There is nothing further back, so the cursor stays where the last pass put it.
                break;
            } else {
                --arow;
                acol = last;
            }
        }
        Grid->SetCursor(acol, arow);
    }
}

void TMyKorvexGrid::cellExit(int col, int row)
{
    // The previous cell may no longer exist after rows or columns were removed; then there is
    // nothing to finish.
    if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount())
        return;
    const bool number = isNumberColumn(col);
    // Only filled cells outside column 0 are formatted. This happens before the look-up, which is
    // why resolveLookup strips separators from numbers.
    if (number && Grid->Row() >= FixedRows() && Grid->Col() >= FixedCols() && col > 0
        && !Grid->Cells(col, row).trimmed().isEmpty())
        formatNumberCell(col, row);
    resolveLookup(col, row);
    // A heading is not a number.
    if (number && row >= FixedRows())
        Grid->SetCells(col, row, FormatDigitGroups(Grid->Cells(col, row)));
    DoDynamicSearch();
    if (OnCellExit)
        OnCellExit(this, row, col);
}

void TMyKorvexGrid::cellEntry(int col, int row)
{
    if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount())
        return;
    resolveLookup(col, row);
}

void TMyKorvexGrid::formatNumberCell(int col, int row)
{
    const ColumnDef &d = def(col);
    // The width counts the decimals and their point. For width 8 and 2 decimals, lead is 3 and
    // five nines are grouped; if grouping adds one separator, displayWidth is 3 + 6 = 9. Text
    // longer than 9 + 2 = 11 characters is then cut to 6.
    const int lead = d.decimals > 0 ? d.decimals + 1 : 0;
    const int displayWidth = lead + int(FormatDigitGroups(PadRight(QString(), d.width - lead, u'9')).size());
    QString text = Grid->Cells(col, row).trimmed();
    // A column without a width takes numbers of any length.
    if (d.width > 0 && text.size() > displayWidth + d.decimals)
        text = text.left(qMax(0, displayWidth - d.decimals - 1));
    double value = 0;
    try {
        value = TextToFloat(text);
    } catch (const EConvertError &) {
        value = 0;
    }
    // Zero is shown as an empty cell, and unreadable text ends up the same way because it was
    // turned into 0 above.
    Grid->SetCells(col, row, value == 0 ? QString() : FormatDigitGroups(QString::number(value, 'f', d.decimals)));
}

// Puts the column's query on the row whose second field matches the cell text, opening the query
// if needed. An empty cell leaves the position alone.
void TMyKorvexGrid::resolveLookup(int col, int row)
{
    TQuery *query = def(col).query;
    // A list column has rows but no SQL text, so the test for missing SQL must not exclude it.
    if (!query || (!isListColumn(col) && query->SQL().trimmed().isEmpty()))
        return;
    try {
        if (!query->Active())
            query->Open();
        if (query->FieldCount() < 2)
            return;
        const QString text = Grid->Cells(col, row);
        // If the query already stands on a row with this text it stays there. A new search could
        // land on another row with the same text and lose the one the user picked.
        if (text.isEmpty() || (!query->IsEmpty() && text == query->Fields(1).AsString()))
            return;
        const QString field = query->FieldNames().at(1);
        const QVariant current = query->IsEmpty() ? QVariant() : query->Fields(1).Value();
        // The type is taken from the current row's value; an empty query or a value of another
        // type falls through to the text search.
        switch (current.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float: {
            bool ok = false;
            const double v = StripSeparators(text).toDouble(&ok);
            // Text that is not a number starts no search and leaves the query where it is.
            if (ok)
                query->Locate(field, v);
            break;
        }
        case QMetaType::Int:
        case QMetaType::LongLong: {
            bool ok = false;
            const qint64 v = StripSeparators(text).toLongLong(&ok);
            if (ok)
                query->Locate(field, v);
            break;
        }
        case QMetaType::QDateTime:
        case QMetaType::QDate:
            query->Locate(field, QDateTime(TextToDate(text), QTime(0, 0)));
            break;
        default:
            query->Locate(field, text, TQuery::CaseInsensitive);
            break;
        }
        syncListToQuery(col);
    } catch (const Exception &e) {
        // The error is shown and goes no further, so a failed look-up does not stop the user from
        // leaving the cell.
        ShowMessage(e.Message());
    }
}

void TMyKorvexGrid::DoDynamicSearch()
{
    if (OnDynamicSearch)
        OnDynamicSearch(this);
}

void TMyKorvexGrid::DoDynamicFilter()
{
    if (OnDynamicFilter)
        OnDynamicFilter(this);
}

// ---------------------------------------------------------------------------------------------------------------
// Keys and the look-up list

bool TMyKorvexGrid::gridKeyDown(QKeyEvent *event)
{
    // The method returns true when the key is used up and must go neither to the grid nor to an
    // open editor.
    AllowDelete = true;
    const int key = event->key();
    // The keypad flag is removed so that Ctrl+Delete on the keypad works too; with Shift added the
    // combination no longer matches.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (key == Qt::Key_Delete && mods == Qt::ControlModifier) {
        if (CurrentRow > RowCount() - 1)
            CurrentRow = RowCount() - 1;
        try {
            DeleteRow(CurrentRow);
        } catch (const Exception &) {
            // The grid stays as far as the deletion got.
        }
        return true;
    }
    if (LookupListVisible() && m_listColumn >= 0) {
        TQuery *query = def(m_listColumn).query;
        switch (key) {
        case Qt::Key_Down:
        case Qt::Key_Up:
            if (query && query->Active()) {
                // The arrows move the query, and the list row follows from its position.
                // DropDownMoving makes selectCell refuse moves until the list is closed.
                if (key == Qt::Key_Down)
                    query->Next();
                else
                    query->Prior();
                DropDownMoving = true;
                syncListToQuery(m_listColumn);
            }
            return true;
        case Qt::Key_Tab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            chooseFromList();
            return true;
        case Qt::Key_Escape:
            hideLookupList();
            Grid->CancelEditor();
            // Escape leaves the cell empty; the text it held before the look-up is not restored.
            Grid->SetCells(CurrentCol, CurrentRow, QString());
            return true;
        default:
            break;
        }
    }
    if (OnKeyDown) {
        int k = key;
        OnKeyDown(Grid, k, mods);
        // A handler swallows the key by setting it to 0.
        if (k == 0)
            return true;
    }
    return false;
}

// Handles a typed character: opens or updates the look-up list of the column, then offers the
// character to OnKeyPress. True means that the handler cleared it.
bool TMyKorvexGrid::gridKeyPress(QKeyEvent *event)
{
    if (!printableKey(event))
        return false;
    QChar key = event->text().at(0);
    const int col = Grid->Col(), row = Grid->Row();
    TQuery *query = def(col).query;
    if (query && query->Active() && query->FieldCount() >= 2) {
        if (!LookupListVisible())
            showLookupList(col, row);
        // The text the cell will hold with the key typed.
        QString text = Grid->Cells(col, row) + key;
        if (QLineEdit *editor = Grid->Editor()) {
            text = editor->text();
            // The character replaces the selection or goes in at the cursor. With Berlin in the
            // editor and lin selected, typing n searches for Bern.
            const int at = editor->hasSelectedText() ? editor->selectionStart() : editor->cursorPosition();
            text.replace(at, editor->hasSelectedText() ? editor->selectedText().size() : 0, key);
        }
        try {
            // A partial match, so the list moves to a row whose text begins with what has been
            // typed so far.
            query->Locate(query->FieldNames().at(1), text, TQuery::CaseInsensitive | TQuery::PartialKey);
        } catch (const Exception &e) {
            ShowMessage(e.Message());
        }
        syncListToQuery(col);
    }
    if (OnKeyPress) {
        OnKeyPress(Grid, key);
        if (key.isNull())
            return true;
    }
    return false;
}

void TMyKorvexGrid::showLookupList(int col, int row)
{
    // The direct access needs a column that has a query: def() then found it inside the table, and
    // SetColumnQuery has created its dataSource.
    ColumnDef &d = m_columns[size_t(col)];
    QWidget *host = m_list->parentWidget();
    // The list lies on the grid's parent so that the grid does not clip it; if the grid has been
    // moved to another parent, the list follows.
    if (parentWidget() && host != parentWidget()) {
        m_list->setParent(parentWidget());
        host = parentWidget();
    }
    // The rows are copied afresh at each opening, and the identifier column is hidden again once
    // the model is set.
    d.dataSource->Load();
    m_list->setModel(d.dataSource);
    m_list->setColumnHidden(0, true);
    m_listColumn = col;

    const QRect cellInGrid = Grid->CellRect(col, row);
    // The cell, the bottom limit and the resulting place are all in the host's coordinates,
    // because the list is a child of the host.
    const QRect cell(Grid->mapTo(host, cellInGrid.topLeft()), cellInGrid.size());
    GridLookupPlacement place;
    place.RowHeight = DefaultRowHeight();
    place.BottomLimit = Grid->mapTo(host, QPoint(0, Grid->height())).y();
    // The list is as wide as its column. With 5 scrollable rows of height 20 it is 6 * 20 - 1 =
    // 119 high.
    const QSize size(Grid->ColWidths(col), (m_scrollableRows + 1) * DefaultRowHeight() - 1);
    ShowLookupListAt(place.Place(cell, size));
    // The list lies outside the grid, so focus moving into it would look like leaving the grid;
    // OnExit is therefore set aside. The flag keeps a second opening from overwriting the saved
    // handler with an empty one.
    if (!m_exitParked) {
        m_savedExit = OnExit;
        OnExit = nullptr;
        m_exitParked = true;
    }
    syncListToQuery(col);
}

void TMyKorvexGrid::hideLookupList()
{
    m_list->hide();
    m_listColumn = -1;
    // With the list gone no arrow key moves in it, so cell moves are free again.
    DropDownMoving = false;
    if (m_exitParked) {
        // The saved handler replaces whatever OnExit holds now, so a handler assigned while the
        // list was open is lost.
        OnExit = m_savedExit;
        m_savedExit = nullptr;
        m_exitParked = false;
    }
}

// Selects the list row that belongs to the query's position. It does nothing unless the list is
// open for this very column, so resolving another column's look-up cannot disturb it.
void TMyKorvexGrid::syncListToQuery(int col)
{
    if (!LookupListVisible() || m_listColumn != col)
        return;
    TQuery *query = def(col).query;
    if (!query || !query->Active() || query->IsEmpty())
        return;
    ShowListRow(query->RecNo());
}

void TMyKorvexGrid::listClicked(const QModelIndex &index)
{
    TQuery *query = m_listColumn >= 0 ? def(m_listColumn).query : nullptr;
    if (!query || !query->Active() || !index.isValid())
        return;
    // Model rows count from 0 and query rows from 1, so list row 0 is query row 1. This holds as
    // long as the query has not changed since Load.
    MoveTo(query, index.row() + 1);
    // The editor is dropped before the cell is written; otherwise its half-typed text would be
    // committed over the chosen one later.
    Grid->CancelEditor();
    Grid->SetCells(CurrentCol, CurrentRow, query->Fields(1).AsString());
}

void TMyKorvexGrid::chooseFromList()
{
    // The query must be fetched before hideLookupList, which resets m_listColumn to -1.
    TQuery *query = m_listColumn >= 0 ? def(m_listColumn).query : nullptr;
    hideLookupList();
    // With no row to choose, the cell is emptied.
    QString text = query && query->Active() && !query->IsEmpty() ? query->Fields(1).AsString() : QString();
    Grid->CancelEditor();
    Grid->SetCells(CurrentCol, CurrentRow, text);
    // The handler runs after the cell has been written and gets local variables, so changes to
    // them do not move the cursor or alter the cell.
    int col = CurrentCol, row = CurrentRow;
    if (OnSelectElement)
        OnSelectElement(nullptr, text, col, row);
    Grid->setFocus();
    DropDownMoving = false;
}

// ---------------------------------------------------------------------------------------------------------------
// Popup menu, link button, layout, events

void TMyKorvexGrid::newValue()
{
    if (!ShowValueList())
        return;
    // This grid names no value list for its columns.
    ShowValueList()(QString(), QString(), m_databaseName);
    // The dialog may have added values, so the query is read again. A list column has no SQL to
    // run and is left alone.
    if (TQuery *query = def(Grid->Col()).query; query && !isListColumn(Grid->Col())) {
        try {
            query->Close();
            query->Open();
        } catch (const Exception &e) {
            ShowMessage(e.Message());
        }
    }
}

void TMyKorvexGrid::refreshLookup()
{
    const int col = Grid->Col();
    TQuery *query = def(col).query;
    if (!query || isListColumn(col))
        return;
    try {
        // Reopening loses the position, so the row is found again by its identifier, which still
        // fits when its text has been changed.
        const QVariant id = query->Active() && !query->IsEmpty() ? query->Fields(0).Value() : QVariant();
        query->Close();
        query->Open();
        if (id.isValid() && query->FieldCount() > 0)
            query->Locate(query->FieldNames().at(0), id);
    } catch (const Exception &e) {
        ShowMessage(e.Message());
    }
    // The open list shows a copy of the old rows, so it has to be loaded again before its current
    // row can follow the query.
    if (m_listColumn == col) {
        def(col).dataSource->Load();
        m_list->setColumnHidden(0, true);
        syncListToQuery(col);
    }
}

void TMyKorvexGrid::placeLinkButton(int col, int row)
{
    const QRect cell = Grid->visualRect(Grid->model()->index(row, col));
    // The button sits at the right end of the cell: with a cell starting at 100 and 64 wide, the
    // button of width 30 starts at 134.
    m_linkButton->move(cell.left() + Grid->ColWidths(col) - m_linkButton->width(), cell.top() + 2);
    m_linkButton->show();
    m_linkButton->raise();
}

QList<int> TMyKorvexGrid::panelWidths() const
{
    QList<int> widths;
    // Each column counts one more than its width; selectCell uses the same sum for scrolling, so
    // the two must stay in step.
    for (int c = 0; c < ColCount(); ++c)
        widths << Grid->ColWidths(c) + 1;
    return widths;
}

void TMyKorvexGrid::RebuildTotalBar()
{
    m_totalBar->Rebuild(panelWidths());
    // The width has to be worked out before LayoutContent, which sizes the grid and the bar from
    // m_gridWidth.
    updateGridWidth();
    LayoutContent();
}

void TMyKorvexGrid::ResizeTotalPanels()
{
    m_totalBar->SetPanelWidths(panelWidths());
}

void TMyKorvexGrid::updateGridWidth()
{
    int sum = 0;
    for (int w : panelWidths())
        sum += w;
    // Five columns of 64 make 325, with the reserve 350. In a widget 300 wide the grid is 350 wide
    // and scrolls; in one 500 wide it fills 495.
    m_gridWidth = qMax(sum + 25, width() - 5);
}

void TMyKorvexGrid::LayoutContent()
{
    const int h = viewport()->height();
    m_content->resize(qMax(m_gridWidth, viewport()->width()), h);
    // The grid and the totals bar share the left edge and the width, so the totals stay under
    // their columns when the content scrolls sideways. A viewport lower than the bar gives the
    // grid height 0.
    Grid->setGeometry(0, 0, m_gridWidth, qMax(0, h - GridTotalsBar::BarHeight));
    m_totalBar->setGeometry(0, qMax(0, h - GridTotalsBar::BarHeight), m_gridWidth, GridTotalsBar::BarHeight);
    m_ruleLine->setGeometry(0, 0, m_gridWidth, 1);
    m_ruleLine->lower();
}

void TMyKorvexGrid::resizeEvent(QResizeEvent *event)
{
    TGridBox::resizeEvent(event);
    updateGridWidth();
    LayoutContent();
    SetScrollableRows(m_scrollableRows);
    // The list was placed for the old size, so it is closed and not moved.
    hideLookupList();
}

void TMyKorvexGrid::focusChanged(QWidget *old, QWidget *now)
{
    // Everything inside counts as one place: moving between the grid and a cell editor raises
    // neither OnExit nor OnEnter.
    const bool wasIn = old && (old == this || isAncestorOf(old));
    const bool isIn = now && (now == this || isAncestorOf(now));
    if (wasIn && !isIn && OnExit)
        OnExit(this);
    if (!wasIn && isIn && OnEnter)
        OnEnter(this);
}

bool TMyKorvexGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (!Grid)
        return TGridBox::eventFilter(watched, event);
    if (watched == viewport() && event->type() == QEvent::Resize)
        LayoutContent();
    if (watched == m_pgDate) {
        const bool enter = event->type() == QEvent::KeyPress
            && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return || static_cast<QKeyEvent *>(event)->key() == Qt::Key_Enter);
        // Enter or losing the focus takes the date into the current cell. The visibility test
        // stops a box that is already hidden from writing a second time.
        if ((enter || event->type() == QEvent::FocusOut) && m_pgDate->isVisible()) {
            Grid->SetCells(Grid->Col(), Grid->Row(), m_pgDate->text());
            m_pgDate->hide();
        }
        return TGridBox::eventFilter(watched, event);
    }
    if (watched == Grid) {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // A character that opens the cell editor is handled there, once.
            const QModelIndex current = Grid->currentIndex();
            if (printableKey(key) && current.isValid() && !Grid->IsFixed(current.column(), current.row()))
                return false;
            // gridKeyPress sees the key only if gridKeyDown did not use it up.
            return gridKeyDown(key) || gridKeyPress(key);
        }
        if (event->type() == QEvent::KeyRelease && OnKeyUp) {
            auto *key = static_cast<QKeyEvent *>(event);
            int k = key->key();
            OnKeyUp(Grid, k, key->modifiers());
            return k == 0;
        }
        return TGridBox::eventFilter(watched, event);
    }
    if (watched == Grid->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *m = static_cast<QMouseEvent *>(event);
            if (OnMouseDown)
                OnMouseDown(Grid, m->button(), m->modifiers(), int(m->position().x()), int(m->position().y()));
            break;
        }
        case QEvent::MouseMove: {
            auto *m = static_cast<QMouseEvent *>(event);
            if (OnMouseMove)
                OnMouseMove(Grid, m->modifiers(), int(m->position().x()), int(m->position().y()));
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto *m = static_cast<QMouseEvent *>(event);
            // Tag is set before OnMouseUp and OnClick so that they can tell a Shift click. It is
            // not reset here.
            if (m->modifiers() & Qt::ShiftModifier)
                Tag = 1;
            if (OnMouseUp)
                OnMouseUp(Grid, m->button(), m->modifiers(), int(m->position().x()), int(m->position().y()));
            // A click is reported on release of the left button, after OnMouseUp, without checking
            // where the button was pressed.
            if (m->button() == Qt::LeftButton && OnClick)
                OnClick(Grid);
            break;
        }
        case QEvent::MouseButtonDblClick:
            if (OnDblClick)
                OnDblClick(Grid);
            break;
        default:
            break;
        }
    }
    // The mouse handlers only watch: the event goes on, and the grid still moves its cursor or
    // opens its editor.
    return TGridBox::eventFilter(watched, event);
}

#include "moc_MyKorvexGrid.cpp"
