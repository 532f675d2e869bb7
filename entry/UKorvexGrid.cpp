// TKorvexGrid: the model of its cells, construction, properties, cells, columns, totals and rows. The cell
// processing and the look-ups are in UKorvexGridCells.cpp, the drawing in UKorvexGridDraw.cpp, the keys and
// the mouse in UKorvexGridKeys.cpp.
#include "entry/UKorvexGrid.h"
#include "entry/UKorvexGridParts.h"
#include "entry/EntryGuard.h"
#include "entry/KorvexEdit.h"
#include "platform/ui/QueryTableModel.h"
#include "entry/UProGridForm.h"
#include "expr/UKorvexEVAL.h"
#include "foundation/TAutoFill.h"
#include "foundation/uDebugForm.h"
#include "foundation/uGeneralFunctions.h"
#include "foundation/uSkin.h"
#include "platform/Dialogs.h"
#include "platform/TQuery.h"
#include "shell/DateCellMask.h"
#include "shell/GridLookupPlacement.h"
#include "shell/GridTotalsBar.h"
#include "shell/TPGDate.h"

#include <QApplication>
#include <QByteArrayView>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <cmath>
#include <numeric>

namespace {

// Packs a cell into one key with the column in the low 8 bits: column 3 of row 2 gives 2 * 256 + 3
// = 515. Column numbers must stay below 256, or two cells would share a key.
quint64 CellKey(int col, int row)
{
    return (quint64(quint32(row)) << 8) | quint64(quint8(col));
}

// A number as a numeric column writes it, but for decimals it may lack: an optional minus (never before zero), whole
// digits without a leading zero, a point only before digits, no more than the column's decimals, at most 15 digits
// in all. Read and written again, it comes back with its missing decimals as zeros. Gives the decimals it has, or
// -1 for any other text.
int WrittenNumberDecimals(const QString &text, int decimals)
{
    const qsizetype n = text.size();
    const auto digit = [&](qsizetype i) { return text.at(i) >= u'0' && text.at(i) <= u'9'; };
    qsizetype i = 0;
    const bool negative = n > 0 && text.at(0) == u'-';
    if (negative)
        ++i;
    const qsizetype wholeStart = i;
    bool nonZero = false;
    for (; i < n && digit(i); ++i)
        nonZero = nonZero || text.at(i) != u'0';
    const qsizetype whole = i - wholeStart;
    // At least one whole digit is needed, and a leading zero is allowed only alone: "0.5" goes on,
    // ".5" and "007" do not.
    if (whole == 0 || (whole > 1 && text.at(wholeStart) == u'0'))
        return -1;
    qsizetype fraction = 0;
    if (i < n && text.at(i) == u'.') {
        const qsizetype fractionStart = ++i;
        for (; i < n && digit(i); ++i)
            nonZero = nonZero || text.at(i) != u'0';
        fraction = i - fractionStart;
        if (fraction == 0)
            return -1;
    }
    // The limit counts the column's decimals, not those present, because the caller pads up to
    // them; a double carries 15 digits without loss. For 2 decimals "12.5" gives 1, while "-0.0"
    // and "1.234" give -1.
    if (i != n || (negative && !nonZero) || fraction > std::max(decimals, 0) || whole + decimals > 15)
        return -1;
    return int(fraction);
}

// The value of a numeric cell as GetCellValue reads it (signs, points and digits kept), without building texts:
// totals read every cell of their column.
bool CellNumber(const QString &text, double &value)
{
    // "1,234.50" is kept as "1234.50". A text that fills the whole buffer is rejected below rather
    // than read as a shortened number.
    char kept[64];
    qsizetype n = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (((u >= u'0' && u <= u'9') || u == u'-' || u == u'.') && n < qsizetype(sizeof kept))
            kept[n++] = char(u);
    }
    bool ok = false;
    value = n > 0 && n < qsizetype(sizeof kept) ? QByteArrayView(kept, n).toDouble(&ok) : 0;
    return ok;
}

} // namespace

namespace KorvexGridInternal {

// ---------------------------------------------------------------------------------------------------------------
// Model

GridModel::GridModel(TKorvexGrid *grid) : QAbstractTableModel(grid), m_grid(grid) {}

int GridModel::rowCount(const QModelIndex &parent) const
{
    // The rows list also holds the fixed header rows, which the view does not see as data. Model
    // row r is therefore grid row r + fixedRows, and each method here that takes or gives an index
    // has to convert.
    return parent.isValid() ? 0 : qMax(0, int(rows.size()) - fixedRows);
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : cols;
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    return rows.at(index.row() + fixedRows).cells.at(index.column());
}

bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    // Edits go through the grid's SetCells, which keeps the totals and change hooks right and
    // reports the change back through CellChanged.
    m_grid->SetCells(index.column(), index.row() + fixedRows, value.toString());
    return true;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || rows.isEmpty() || section >= cols)
        return {};
    return rows.at(0).cells.at(section);
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() >= m_grid->FirstDataColumn())
        f |= Qt::ItemIsEditable;
    return f;
}

void GridModel::Reset(int rowCount, int colCount)
{
    // Columns and rows may disappear, so no running total can be carried over. The texts of cells
    // that remain are kept by the resizing.
    m_grid->ForgetTotals();
    m_top = -1;   // the reset shows every cell anew
    beginResetModel();
    cols = colCount;
    rows.resize(rowCount);
    for (Row &r : rows) {
        r.cells.resize(cols);
        // Ids are allocated only for rows that have been given one; an empty list stands for all
        // zeros and stays empty.
        if (!r.ids.isEmpty())
            r.ids.resize(cols);
    }
    endResetModel();
}

void GridModel::InsertRows(int at, int count)
{
    // The collected rectangle is held in row numbers that are about to shift, so it is reported
    // before the rows move. The same holds in RemoveRows.
    FlushBatch();
    // Empty rows leave every total as it is.
    beginInsertRows({}, at - fixedRows, at - fixedRows + count - 1);
    Row empty;
    empty.cells.resize(cols);
    rows.insert(at, count, empty);
    endInsertRows();
}

void GridModel::RemoveRows(int at, int count)
{
    FlushBatch();
    // The totals read the values of the rows being removed, so this has to come before they are
    // gone.
    m_grid->RowsRemoving(at, count);
    beginRemoveRows({}, at - fixedRows, at - fixedRows + count - 1);
    rows.remove(at, count);
    endRemoveRows();
}

void GridModel::CellChanged(int col, int row)
{
    if (row < fixedRows) {
        HeaderChanged(col);
        return;
    }
    const int r = row - fixedRows;
    // Inside a batch, changes only widen one rectangle, with m_top below 0 meaning none yet.
    // Changes at column 2, row 5 and column 4, row 9 are reported as columns 2 to 4 of rows 5 to
    // 9, including untouched cells between them.
    if (m_batch > 0) {
        if (m_top < 0) {
            m_top = m_bottom = r;
            m_left = m_right = col;
        } else {
            m_top = std::min(m_top, r);
            m_bottom = std::max(m_bottom, r);
            m_left = std::min(m_left, col);
            m_right = std::max(m_right, col);
        }
        return;
    }
    const QModelIndex i = index(r, col);
    emit dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole});
}

void GridModel::EndBatch()
{
    // Batches nest: only the outermost end reports. A surplus end is ignored.
    if (m_batch > 0 && --m_batch == 0)
        FlushBatch();
}

void GridModel::FlushBatch()
{
    if (m_top < 0)
        return;
    const int top = m_top;
    // Cleared before the signal, so that a change made by a listener starts a new rectangle
    // instead of joining the one being reported.
    m_top = -1;
    const int bottom = std::min(m_bottom, rowCount() - 1);
    const int right = std::min(m_right, cols - 1);
    if (top <= bottom && m_left <= right)
        emit dataChanged(index(top, m_left), index(bottom, right), {Qt::DisplayRole, Qt::EditRole});
}

void GridModel::HeaderChanged(int col)
{
    emit headerDataChanged(Qt::Horizontal, col, col);
}

} // namespace KorvexGridInternal

using namespace KorvexGridInternal;

// ---------------------------------------------------------------------------------------------------------------
// Construction

TKorvexGrid::TKorvexGrid(QWidget *parent) : TGridBox(parent, this)
{
    setFrameShape(QFrame::NoFrame);

    m_model = new GridModel(this);
    // The model gets its size before the view is attached, and the steps at the end of the
    // constructor need both the view and the rows to exist.
    m_model->Reset(2, 5);
    m_view = new InnerView(this);
    m_view->setParent(m_content);
    m_delegate = new CellDelegate(this);
    m_view->setItemDelegate(m_delegate);
    m_view->setModel(m_model);
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, this, Guarded([this] { UpdateTotalBar(); }));

    m_filler = new QLabel(m_content);
    m_filler->setObjectName(QStringLiteral("Filler"));

    m_totalBar = new GridTotalsBar(m_content);
    m_totalBar->OnResize = [this] { RunGuarded([this] { UpdateTotalBar(); }); };

    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->verticalHeader()->setDefaultSectionSize(20);
    connect(m_list, &QTableView::clicked, this, Guarded([this](const QModelIndex &i) { ListClicked(i.row()); }));
    connect(m_list, &QTableView::doubleClicked, this, Guarded([this](const QModelIndex &i) {
                ListClicked(i.row());
                ChooseFromList();
            }));

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("GridPopup"));
    m_popup->addAction(QStringLiteral("New Value"), this, Guarded([this] { NewValue(); }));
    m_popup->addAction(QStringLiteral("Refresh"), this, Guarded([this] { RefreshLookup(); }));
    m_popup->addAction(QStringLiteral("Calculate"), this, Guarded([this] { Calculate(); }));
    // Bound by the entry window.
    m_popup->addAction(QStringLiteral("Insert Row"));
    m_popup->addAction(QStringLiteral("Delete Row"));

    // This signal comes from the whole application, so it also reports focus changes in which no
    // part of the grid is involved.
    connect(qApp, &QApplication::focusChanged, this,
            Guarded([this](QWidget *old, QWidget *now) { FocusChanged(old, now); }));
    setFocusProxy(m_view);
    m_view->viewport()->installEventFilter(this);

    SetScrollableRows(m_scrollableRows);
    RenumberRows();
    LayoutContent();
    SetViewCurrent(m_col, m_row);
}

TKorvexGrid::~TKorvexGrid()
{
    // The application outlives the grid. Destroying the child widgets can still move the focus,
    // and FocusChanged must not run on a grid that is partly gone.
    disconnect(qApp, nullptr, this, nullptr);
    if (CurrentGrid() == this)
        SetCurrentGrid(nullptr);
}

QTableView *TKorvexGrid::InnerGrid() const
{
    return m_view;
}

TPGDate *TKorvexGrid::PGDate() const
{
    // Null when no editor is open or when the open one is not a date editor.
    return qobject_cast<TPGDate *>(m_delegate->editor.data());
}

QWidget *TKorvexGrid::CellEditor() const
{
    return m_delegate->editor.data();
}

int TKorvexGrid::Tag() const
{
    return m_view->Tag;
}

// ---------------------------------------------------------------------------------------------------------------
// Properties

void TKorvexGrid::SetColCount(int n)
{
    // The per-column arrays are limited to MaxColumns, so more columns are never made.
    n = qBound(1, n, MaxColumns);
    // An open editor belongs to a cell that may vanish, so it is cancelled before the reset.
    // Afterwards the current and the last left column are pulled back inside the grid: going from
    // 8 columns to 5, column 7 becomes 4.
    CancelEditor();
    m_model->Reset(RowCount(), n);
    m_col = qMin(m_col, n - 1);
    m_leftCol = qMin(m_leftCol, n - 1);
    RenumberRows();
    SetViewCurrent(m_col, m_row);
    UpdateTotalBar();
}

void TKorvexGrid::SetRowCount(int n)
{
    // At least one data row always stays: with one fixed row, asking for 0 rows gives 2.
    n = qMax(FixedRows() + 1, n);
    CancelEditor();
    m_model->Reset(n, ColCount());
    m_row = qMin(m_row, n - 1);
    m_leftRow = qMin(m_leftRow, n - 1);
    RenumberRows();
    SetViewCurrent(m_col, m_row);
    m_view->viewport()->update();
}

void TKorvexGrid::SetFixedCols(int n)
{
    if (n < 0 || n > ColCount() - 1)
        return;
    // The serial numbers stand in the column numbered m_fixedCols, which is about to change. The
    // old one is emptied, header included, before the numbers are written into the new one.
    for (int r = 0; r < RowCount(); ++r)
        SetCells(m_fixedCols, r, QString());
    m_fixedCols = n;
    RenumberRows();
}

int TKorvexGrid::DefaultColWidth() const
{
    return m_view->horizontalHeader()->defaultSectionSize();
}

void TKorvexGrid::SetDefaultColWidth(int w)
{
    m_view->horizontalHeader()->setDefaultSectionSize(w);
}

int TKorvexGrid::DefaultRowHeight() const
{
    return m_view->verticalHeader()->defaultSectionSize();
}

void TKorvexGrid::SetDefaultRowHeight(int h)
{
    m_view->verticalHeader()->setDefaultSectionSize(h);
    m_list->verticalHeader()->setDefaultSectionSize(h);
    SetScrollableRows(m_scrollableRows);
}

int TKorvexGrid::ColWidths(int col) const
{
    // A hidden column gives -1, and SetColWidths hides a column for any width up to 0, so widths
    // that were read can be written back without showing hidden columns.
    return m_view->horizontalHeader()->isSectionHidden(col) ? -1 : m_view->columnWidth(col);
}

void TKorvexGrid::SetColWidths(int col, int width)
{
    if (width <= 0) {
        m_view->setColumnHidden(col, true);
        return;
    }
    m_view->setColumnHidden(col, false);
    m_view->setColumnWidth(col, width);
}

void TKorvexGrid::LayoutContent()
{
    const int h = viewport()->height();
    // A grid width above 0 is used as it is, otherwise the grid follows the viewport. With 900 set
    // in a viewport of 400, the content is 900 wide; with 300 it is still 400, so no part of the
    // viewport is left uncovered.
    const int w = m_gridWidth > 0 ? m_gridWidth : viewport()->width();
    m_content->resize(qMax(w, viewport()->width()), h);
    m_filler->setGeometry(0, 0, w, 1);
    m_view->setGeometry(0, 0, w, qMax(0, h - GridTotalsBar::BarHeight));
    PlaceTotalBar();
}

void TKorvexGrid::PlaceTotalBar()
{
    // The bar starts where the cells start, so its panels stand under their header sections.
    const QRect cells = m_view->viewport()->geometry();
    const int top = qMax(0, m_content->height() - GridTotalsBar::BarHeight);
    m_totalBar->setGeometry(m_view->x() + cells.left(), top, qMax(0, cells.width()), GridTotalsBar::BarHeight);
}

bool TKorvexGrid::eventFilter(QObject *watched, QEvent *event)
{
    // The cell area can change size while the grid does not, as when a scroll bar appears, and the
    // totals must then be lined up again. The event is still passed on.
    if (m_view && watched == m_view->viewport() && event->type() == QEvent::Resize) {
        RunGuarded([this] {
            PlaceTotalBar();
            UpdateTotalBar();
        });
    }
    return TGridBox::eventFilter(watched, event);
}

void TKorvexGrid::resizeEvent(QResizeEvent *event)
{
    TGridBox::resizeEvent(event);
    RunGuarded([this] {
        LayoutContent();
        SetScrollableRows(m_scrollableRows);
        // An open look-up list was placed for the old geometry, so it is closed rather than left
        // beside the wrong cell.
        HideLookupList();
        UpdateTotalBar();
    });
}

// ---------------------------------------------------------------------------------------------------------------
// Cells

bool TKorvexGrid::inGrid(int col, int row) const
{
    return col >= 0 && col < ColCount() && row >= 0 && row < RowCount();
}

QString TKorvexGrid::Cells(int col, int row) const
{
    return inGrid(col, row) ? m_model->rows.at(row).cells.at(col) : QString();
}

void TKorvexGrid::SetCells(int col, int row, const QString &text)
{
    if (!inGrid(col, row))
        return;
    QString &cell = m_model->rows[row].cells[col];
    // Writing the same text again does nothing: no signal, no total change and no hook. A hook
    // that writes an unchanged value back therefore does not call itself again.
    if (cell == text)
        return;
    // The old text is still needed for the difference, so a known total is corrected before the
    // cell is overwritten: "10" replaced by "12.5" adds 2.5. An unknown total is left to be summed
    // when asked for.
    if (m_totalKnown[size_t(col)] && row >= FixedRows())
        AdjustTotal(col, TotalValue(col, text) - TotalValue(col, cell));
    cell = text;
    m_model->CellChanged(col, row);
    // Row operations switch Validation off while they work, which keeps this hook quiet for the
    // cells they empty.
    if (OnTotalChange && Validation && !SuspendChangeHooks && row >= FixedRows() && isNumeric(col))
        OnTotalChange(this);
}

// ---------------------------------------------------------------------------------------------------------------
// Columns

TKorvexGrid::ColumnDef &TKorvexGrid::column(int n)
{
    if (n < 0 || n >= ColCount())
        OutOfBounds(n);
    return m_columns[size_t(n)];
}

const TKorvexGrid::ColumnDef &TKorvexGrid::column(int n) const
{
    return const_cast<TKorvexGrid *>(this)->column(n);
}

// Finds a definition without failing: a number outside the column array gets a shared blank one,
// so tests such as isNumeric can be asked about any column. The column method instead treats a
// number outside the current column count as an error.
const TKorvexGrid::ColumnDef *TKorvexGrid::def(int n) const
{
    static const ColumnDef none;
    return n >= 0 && n < MaxColumns ? &m_columns[size_t(n)] : &none;
}

bool TKorvexGrid::isNumeric(int col) const
{
    return def(col)->dataType == u'N';
}

QString TKorvexGrid::caption(int col) const
{
    return Cells(col, 0);
}

QString TKorvexGrid::fieldMessage(int col, const QString &text) const
{
    return caption(col) + QStringLiteral(" [") + def(col)->name + QStringLiteral("] - ") + text;
}

TQuery *TKorvexGrid::GetColumnDataSet(int n) const { return column(n).dataSet; }

void TKorvexGrid::SetColumnDataSet(int n, TQuery *query)
{
    ColumnDef &d = column(n);
    d.dataSet = query;
    // The failure belonged to the previous query, so the new one starts without it. The table
    // model is made once and kept for later queries.
    d.openFailed = false;
    if (!d.dataSource)
        d.dataSource = new TQueryTableModel(this);
}

QString TKorvexGrid::GetColumnName(int n) const { return column(n).name; }

void TKorvexGrid::SetColumnName(int n, const QString &name)
{
    ColumnDef &d = column(n);
    d.name = name;
    // Naming a column also opens it for entry, so SetColumnAllowEntry with false has to come after
    // the name.
    d.allowEntry = true;
}

void TKorvexGrid::SetColumnCaption(int n, const QString &caption)
{
    // Called only for its bounds check, because SetCells ignores a wrong column silently.
    column(n);
    SetCells(n, 0, caption);
}

void TKorvexGrid::SetColumnFromList(int n, const QString &fieldName, const QString &documentId)
{
    ColumnDef &d = column(n);
    d.fromListField = fieldName;
    d.fromListDocument = documentId;
}

QString TKorvexGrid::GetColumnExpression(int n) const { return column(n).expression; }
void TKorvexGrid::SetColumnExpression(int n, const QString &expression) { column(n).expression = expression; }
QString TKorvexGrid::GetColumnModeOfEntry(int n) const { return column(n).modeOfEntry; }
void TKorvexGrid::SetColumnModeOfEntry(int n, const QString &mode) { column(n).modeOfEntry = mode.trimmed().toUpper(); }
void TKorvexGrid::SetColumnSourceField(int n, const QString &field) { column(n).sourceField = field; }
bool TKorvexGrid::GetColumnCanBeEmpty(int n) const { return column(n).canBeEmpty; }
void TKorvexGrid::SetColumnCanBeEmpty(int n, bool on) { column(n).canBeEmpty = on; }
bool TKorvexGrid::GetColumnHidden(int n) const { return column(n).hidden; }

void TKorvexGrid::SetColumnHidden(int n, bool on)
{
    column(n).hidden = on;
    m_view->setColumnHidden(n, on);
}

bool TKorvexGrid::GetColumnReadOnly(int n) const { return column(n).readOnly; }
void TKorvexGrid::SetColumnReadOnly(int n, bool on) { column(n).readOnly = on; }
void TKorvexGrid::SetColumnSuggestive(int n, bool on) { column(n).suggestive = on; }
bool TKorvexGrid::GetColumnAllowDuplicates(int n) const { return column(n).allowDuplicates; }
void TKorvexGrid::SetColumnAllowDuplicates(int n, bool on) { column(n).allowDuplicates = on; }
bool TKorvexGrid::GetColumnAllowEntry(int n) const { return column(n).allowEntry; }
void TKorvexGrid::SetColumnAllowEntry(int n, bool on) { column(n).allowEntry = on; }
void TKorvexGrid::SetColumnOnlyPositive(int n, bool on) { column(n).onlyPositive = on; }
void TKorvexGrid::SetColumnValidation(int n, const QString &expression) { column(n).validation = expression; }
void TKorvexGrid::SetColumnPrefill(int n, bool on) { column(n).prefill = on; }
int TKorvexGrid::GetColumnWidth(int n) const { return column(n).width; }
void TKorvexGrid::SetColumnWidth(int n, int width) { column(n).width = width; }
int TKorvexGrid::GetColumnListWidth(int n) const { return column(n).listWidth; }
void TKorvexGrid::SetColumnListWidth(int n, int pixels) { column(n).listWidth = pixels; }
int TKorvexGrid::GetColumnListHeight(int n) const { return column(n).listHeight; }
void TKorvexGrid::SetColumnListHeight(int n, int pixels) { column(n).listHeight = pixels; }
int TKorvexGrid::GetColumnDecimals(int n) const { return column(n).decimals; }

void TKorvexGrid::SetColumnDecimals(int n, int decimals)
{
    ColumnDef &d = column(n);
    // Only numeric columns have decimals, so the type has to be set first; decimals given to a
    // column that is not yet "N" are stored as 0.
    d.decimals = d.dataType == u'N' ? decimals : 0;
}

QChar TKorvexGrid::GetColumnDataType(int n) const { return column(n).dataType; }

void TKorvexGrid::SetColumnDataType(int n, const QString &letter)
{
    ColumnDef &d = column(n);
    // An empty text means "C", only the first letter counts, and a letter other than C, D or N is
    // also stored as "C".
    const QChar t = letter.isEmpty() ? QChar(u'C') : letter.at(0).toUpper();
    // Setting the same type again leaves the width, decimals and total flag alone.
    if (t == d.dataType)
        return;
    d.dataType = (t == u'C' || t == u'D' || t == u'N') ? t : QChar(u'C');
    if (d.dataType == u'D')
        d.width = 10;
    if (d.dataType != u'N') {
        d.decimals = 0;
        d.totalFlag = false;
    }
    m_totalKnown[size_t(n)] = false;
    m_view->viewport()->update();
}

bool TKorvexGrid::GetColumnTotalFlag(int n) const { return column(n).totalFlag; }

void TKorvexGrid::SetColumnTotalFlag(int n, bool on)
{
    // Unlike most column setters, this one ignores a number outside the grid instead of reporting
    // it.
    if (n < 0 || n >= ColCount())
        return;
    m_columns[size_t(n)].totalFlag = on;
}

void TKorvexGrid::SetColumnFont(int n, const QString &name, const QString &colour, const QString &style, int size)
{
    column(n);
    if (m_fonts.contains(n))
        return; // the first entry of a column is the one drawn
    ColumnFont f;
    f.font = QFont(name);
    if (size > 0)
        f.font.setPointSize(size);
    // The style is four T or F marks in the order bold, italic, underline, strike-out: "TFTF"
    // gives bold and underlined. Marks that are not there count as off.
    auto on = [&style](int i) { return style.size() > i && style.at(i).toUpper() == u'T'; };
    f.font.setBold(on(0));
    f.font.setItalic(on(1));
    f.font.setUnderline(on(2));
    f.font.setStrikeOut(on(3));
    try {
        f.colour = VclTextToColor(colour);
    } catch (const Exception &) {
        // A colour text of no known form draws in the grid's text colour.
    }
    m_fonts.insert(n, f);
}

QFont TKorvexGrid::GetColumnFont(int n) const
{
    const auto it = m_fonts.constFind(n);
    if (it != m_fonts.constEnd())
        return it->font;
    // A column without its own entry is drawn like the model edit, or in the grid's font when
    // there is none.
    return ModelEdit ? ModelEdit->font() : font();
}

QColor TKorvexGrid::GetColumnFontColour(int n) const
{
    const auto it = m_fonts.constFind(n);
    return it != m_fonts.constEnd() ? it->colour : QColor();
}

void TKorvexGrid::ResetColumns()
{
    for (ColumnDef &d : m_columns) {
        // The model is deleted before the definition is replaced, since the fresh one no longer
        // points to it. The query in dataSet is only let go.
        delete d.dataSource;
        ColumnDef fresh;
        // Type, total flag, validation, prefill and value list are not reset.
        fresh.dataType = d.dataType;
        fresh.totalFlag = d.totalFlag;
        fresh.validation = d.validation;
        fresh.prefill = d.prefill;
        fresh.fromListField = d.fromListField;
        fresh.fromListDocument = d.fromListDocument;
        d = fresh;
    }
    m_fonts.clear();
}

int TKorvexGrid::FindColumn(const QString &name) const
{
    // Blanks around a name and its case do not matter. An empty name finds the first unnamed
    // column, so callers should not pass one to mean "none".
    const QString wanted = name.trimmed();
    for (int c = 0; c < ColCount(); ++c)
        if (m_columns[size_t(c)].name.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

int TKorvexGrid::FindRepeatCountColumn() const
{
    // Only the first 11 characters are compared, the length of REPEATCOUNT, so a name such as
    // "RepeatCount2" is found as well.
    for (int c = 0; c < ColCount(); ++c)
        if (m_columns[size_t(c)].name.left(11).compare(QLatin1String("REPEATCOUNT"), Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

QString TKorvexGrid::GetCellValue(int col, int row) const
{
    if (!inGrid(col, row))
        return QString();
    const QString &text = m_model->rows.at(row).cells.at(col);
    return isNumeric(col) ? TEVAL::KeepNumericChars(StripSeparators(text)) : text;
}

void TKorvexGrid::FormatNumericCell(int col, int row)
{
    if (isNumeric(col) && inGrid(col, row))
        SetCells(col, row, CellText(col, Cells(col, row)));
}

QString TKorvexGrid::CellText(int col, const QString &text) const
{
    // The number is first brought to its decimals and then grouped, as FormatNumber's quick path
    // accepts only plain digits.
    return isNumeric(col) ? FormatDigitGroups(FormatNumber(text, col)) : text;
}

void TKorvexGrid::BeginCellBatch()
{
    // Each begin needs its matching end, as cell changes are not reported to the view until the
    // outermost batch is closed.
    m_model->BeginBatch();
}

void TKorvexGrid::EndCellBatch()
{
    m_model->EndBatch();
}

QString TKorvexGrid::FormatNumber(const QString &text, int col) const
{
    if (text.isEmpty())
        return text;
    const int d = def(col)->decimals;
    // The usual case needs no arithmetic. With 2 decimals "12.50" is returned as it is, "12.5"
    // gets one zero, and "12" gets a point and two zeros.
    if (const int has = WrittenNumberDecimals(text, d); has == d || (has == 0 && d <= 0))
        return text;
    else if (has >= 0)
        return (has == 0 ? text + u'.' : text) + QString(d - has, u'0');
    double value = 0;
    if (!ReadNumber(text, value))
        return text; // an unreadable text is the exit's to report
    // The size is rounded without its sign, which is put back afterwards, so a negative number
    // rounds as the mirror of the positive one.
    double rounded = RoundDecimals(d, std::fabs(value));
    if (value < 0)
        rounded = -rounded;
    QString s = ShortestDecimal(rounded);
    const qsizetype point = s.indexOf(u'.');
    if (d > 0) {
        // The text is brought to exactly d decimals: for d = 3, "3.5" has its point at 1, is cut
        // to at most 5 characters and filled up to "3.500". For d = 0 the point and what follows
        // it are dropped.
        if (point < 0)
            s += u'.' + QString(d, u'0');
        else
            s = s.left(point + 1 + d).leftJustified(int(point) + 1 + d, u'0');
    } else if (point >= 0) {
        s.truncate(point);
    }
    return s;
}

QString TKorvexGrid::GetEditMask(int col) const
{
    return def(col)->dataType == u'D' ? DateCellMask::Mask : QString();
}

double TKorvexGrid::GetColumnTotal(int col) const
{
    if (col < 0 || col >= ColCount())
        return 0;
    const size_t c = size_t(col);
    // The total is summed on first use and then kept up to date by SetCells and RowsRemoving. It
    // is marked as known before the loop because AdjustTotal withdraws that mark on a value that
    // is not finite, which also ends the loop.
    if (!m_totalKnown[c]) {
        m_totals[c] = 0;
        m_totalErrors[c] = 0;
        m_totalKnown[c] = true;
        for (int r = FixedRows(); r < RowCount() && m_totalKnown[c]; ++r)
            AdjustTotal(col, TotalValue(col, m_model->rows.at(r).cells.at(col)));
        if (!m_totalKnown[c])   // a value beyond the numbers: summed as it is, and summed again next time
            return std::accumulate(m_model->rows.begin() + FixedRows(), m_model->rows.end(), 0.0,
                                   [&](double sum, const GridModel::Row &r) { return sum + TotalValue(col, r.cells.at(col)); });
    }
    return m_totals[c] + m_totalErrors[c];
}

double TKorvexGrid::TotalValue(int col, const QString &text) const
{
    double v = 0;
    bool ok = false;
    if (isNumeric(col))
        ok = CellNumber(text, v);
    else
        v = text.toDouble(&ok);
    // An empty or unreadable cell counts as 0, so one bad text does not spoil the total.
    return ok ? v : 0;
}

void TKorvexGrid::AdjustTotal(int col, double by) const
{
    // A compensated running sum (Neumaier), so that adding and taking away the same values leaves no residue.
    const size_t c = size_t(col);
    // An infinity cannot be taken away again, as infinity minus infinity is not a number. The
    // total is given up instead and summed anew when asked for.
    if (!std::isfinite(by) || !std::isfinite(m_totals[c])) {
        m_totalKnown[c] = false;
        return;
    }
    // The part lost in rounding is kept aside. Adding 1 to 1e16 leaves the sum at 1e16 and puts 1
    // into the error; taking 1e16 away again leaves 0 + 1 = 1, where a plain sum would give 0.
    const double sum = m_totals[c] + by;
    if (std::fabs(m_totals[c]) >= std::fabs(by))
        m_totalErrors[c] += (m_totals[c] - sum) + by;
    else
        m_totalErrors[c] += (by - sum) + m_totals[c];
    m_totals[c] = sum;
}

void TKorvexGrid::RowsRemoving(int at, int count)
{
    // Taking the rows' values away costs what summing the rows that stay costs: whichever is fewer is done.
    if (count > RowCount() - count) {
        // Of 10 rows, removing 8 means 8 subtractions against 2 additions for a new sum, so the
        // totals are forgotten and summed again on demand.
        ForgetTotals();
        return;
    }
    for (int col = 0; col < ColCount(); ++col) {
        if (!m_totalKnown[size_t(col)])
            continue;
        for (int r = at; r < at + count && m_totalKnown[size_t(col)]; ++r)
            AdjustTotal(col, -TotalValue(col, m_model->rows.at(r).cells.at(col)));
    }
}

void TKorvexGrid::ForgetTotals()
{
    m_totalKnown.fill(false);
}

int TKorvexGrid::GetColumnMaxWidth(int col) const
{
    const ColumnDef &d = column(col);
    // For a width of 10 with 2 decimals this measures 8 nines after grouping and then adds 3, for
    // the point and the two decimals.
    const int digits = qMax(0, d.width - d.decimals);
    int length = int(FormatDigitGroups(QString(digits, u'9')).size());
    if (d.decimals > 0)
        length += d.decimals + 1;
    return length;
}

double TKorvexGrid::GetCellId(int col, int row) const
{
    if (!inGrid(col, row))
        return 0;
    // 0 means that the cell has no id, whether its row never got any or the cell lies outside the
    // grid.
    const QVector<double> &ids = m_model->rows.at(row).ids;
    return col < ids.size() ? ids.at(col) : 0;
}

void TKorvexGrid::SetCellId(int col, int row, double id)
{
    // "FROM LIST" columns hold plain texts without a record behind them, so an id given for one is
    // ignored.
    if (!inGrid(col, row) || def(col)->modeOfEntry.compare(FromList, Qt::CaseInsensitive) == 0)
        return;
    QVector<double> &ids = m_model->rows[row].ids;
    if (ids.size() < ColCount())
        ids.resize(ColCount());
    ids[col] = id;
}

void TKorvexGrid::ClearCellIds()
{
    for (GridModel::Row &r : m_model->rows)
        r.ids.clear();
    // The remembered left cell is reset too, so that it does not point into the rows as they were
    // before.
    m_leftCol = 0;
    m_leftRow = 0;
}

void TKorvexGrid::SetCellTemplate(int col, int row, const QString &expression, qint64 exprId)
{
    // A second template for the same cell replaces the first in place. Positions given out by
    // GetCellTemplateIndex therefore stay valid until ClearCellTemplates.
    const quint64 key = CellKey(col, row);
    const auto it = m_templateIndex.constFind(key);
    if (it != m_templateIndex.constEnd()) {
        m_templates[*it].expression = expression;
        m_templates[*it].exprId = exprId;
        return;
    }
    m_templateIndex.insert(key, int(m_templates.size()));
    m_templates.append({col, row, expression, exprId});
}

qint64 TKorvexGrid::GetCellTemplateId(int col, int row) const
{
    const int t = GetCellTemplateIndex(col, row);
    return t >= 0 ? m_templates.at(t).exprId : 0;
}

void TKorvexGrid::ClearCellTemplates()
{
    m_templates.clear();
    m_templateIndex.clear();
}

int TKorvexGrid::GetCellTemplateIndex(int col, int row) const
{
    return m_templateIndex.value(CellKey(col, row), -1);
}

// ---------------------------------------------------------------------------------------------------------------
// Rows

int TKorvexGrid::GetRowState(int row) const
{
    // Gives 0 for a row that is empty, marked as not valid or no data row, -1 for one with a
    // required cell missing, and 1 for a complete one.
    if (row < FixedRows() || row >= RowCount())
        return 0;
    // The status column is named after the frame, "validrow2" for frame 2. When it exists, a blank
    // or "F" in it makes the row count as empty whatever its other cells hold.
    const int status = FindColumn(QStringLiteral("validrow") + QString::number(FrameNo));
    if (status >= 0) {
        const QString s = Cells(status, row).trimmed();
        if (s.isEmpty() || s.compare(QLatin1String("F"), Qt::CaseInsensitive) == 0)
            return 0;
    }
    bool empty = true, incomplete = false;
    for (int c = FirstDataColumn(); c < ColCount(); ++c) {
        const QString t = Cells(c, row).trimmed();
        if (!t.isEmpty())
            empty = false;
        // A required number must not be zero: "0.00" counts as missing here, though it still makes
        // the row non-empty.
        if (!def(c)->canBeEmpty && (t.isEmpty() || (isNumeric(c) && IsZeroNumber(t))))
            incomplete = true;
    }
    return empty ? 0 : incomplete ? -1 : 1;
}

int TKorvexGrid::GetFilledRowCount() const
{
    int n = 0;
    // Incomplete rows (-1) are counted as well; only rows with state 0 are left out.
    for (int r = FixedRows(); r < RowCount(); ++r)
        n += GetRowState(r) != 0 ? 1 : 0;
    return n;
}

bool TKorvexGrid::IsRowBlocked(int row) const
{
    const int status = FindColumn(QStringLiteral("validrow") + QString::number(FrameNo));
    return status >= 0 && Cells(status, row).trimmed().compare(QLatin1String("B"), Qt::CaseInsensitive) == 0;
}

void TKorvexGrid::RenumberRows(int from)
{
    if (!ShowSerialNo || m_fixedCols >= ColCount())
        return;
    from = qMax(from, FixedRows());
    // Data rows are numbered from 1. The cells are written directly, past SetCells, so no hook
    // runs for a serial number; in exchange the column's total is marked unknown and the view is
    // told once for the whole range.
    for (int r = from; r < RowCount(); ++r)
        m_model->rows[r].cells[m_fixedCols] = QString::number(r - FixedRows() + 1);
    m_totalKnown[size_t(m_fixedCols)] = false;
    if (RowCount() > from)
        emit m_model->dataChanged(m_model->index(from - FixedRows(), m_fixedCols),
                                  m_model->index(RowCount() - FixedRows() - 1, m_fixedCols));
}

void TKorvexGrid::AppendRow()
{
    FlagScope off(Validation, false);
    m_model->InsertRows(RowCount(), 1);
    RenumberRows(RowCount() - 1);   // the rows above keep their numbers
}

void TKorvexGrid::InsertRow(int index)
{
    // An index equal to the row count is allowed and adds the row at the end.
    if (index < FixedRows() || index > RowCount())
        return;
    FlagScope off(Validation, false);
    FlagScope detached(m_selecting, true);
    // The editor is closed first, because the cell it belongs to may move down by the insertion.
    CancelEditor();
    m_model->InsertRows(index, 1);
    RowsMoved(index);
}

void TKorvexGrid::RowsMoved(int row)
{
    RenumberRows();
    // The evaluator still holds the values of the row that stood here before, so they are loaded
    // again from the row now at this place, along with its number.
    LoadRowVariables(0, row, true);
    if (Parser)
        Parser->RegisterVariable(QStringLiteral("activerow"), u'n', QString::number(row));
    SetViewCurrent(m_col, m_row);
    m_view->viewport()->update();
}

void TKorvexGrid::DeleteRow(int index)
{
    if (index < FixedRows() || index >= RowCount())
        return;
    const int status = FindColumn(QStringLiteral("validrow") + QString::number(FrameNo));
    // A row with status "A" can be removed only while ClearingRows is set. The check throws before
    // the event is fired and before anything is changed.
    if (!ClearingRows && status >= 0 && Cells(status, index).trimmed().compare(QLatin1String("A"), Qt::CaseInsensitive) == 0)
        throw Exception(QStringLiteral("This row is locked. Cannot delete."));
    // Fired while the row is still there, so a handler can read its cells.
    if (OnFireEvent)
        OnFireEvent(FrameName, QStringLiteral("ondeleterow"));
    LastDeletedRow = index;
    {
        FlagScope off(Validation, false);
        FlagScope detached(m_selecting, true);
        CancelEditor();
        HideLookupList();
        // Below a removed row the next one moves up and takes its index. If the last of several
        // rows goes, the row above becomes the current one. If it is the only data row, it is
        // emptied instead, since the grid keeps at least one.
        const bool last = index == RowCount() - 1;
        if (!last) {
            m_model->RemoveRows(index, 1);
        } else if (index == FixedRows()) {
            EmptyRow(index);
        } else {
            m_model->RemoveRows(index, 1);
            --index;
            m_row = m_leftRow = index;
        }
        m_row = qMin(m_row, RowCount() - 1);
        m_leftRow = qMin(m_leftRow, RowCount() - 1);
        RowsMoved(index);
    }
    // Validation was off in the block above, so the total hook is called here once for the whole
    // deletion instead of once for each cell.
    UpdateTotalBar();
    if (OnTotalChange && Validation && !SuspendChangeHooks)
        OnTotalChange(this);
}

void TKorvexGrid::ClearRows()
{
    const int first = FixedRows();
    // The events go out from the last row up, before any row is removed, so each handler still
    // finds its row at the index recorded before the next event.
    for (int r = RowCount() - 1; r >= first; --r) {
        if (OnFireEvent)
            OnFireEvent(FrameName, QStringLiteral("ondeleterow"));
        LastDeletedRow = r;
    }
    {
        FlagScope off(Validation, false);
        FlagScope detached(m_selecting, true);
        CancelEditor();
        HideLookupList();
        // All rows but the first data row go in one removal, which is one signal to the view; the
        // first is then emptied and remains as the blank row to type in.
        if (RowCount() > first + 1)
            m_model->RemoveRows(first + 1, RowCount() - first - 1);
        if (RowCount() == first)
            m_model->InsertRows(first, 1);
        else
            EmptyRow(first);
        m_row = m_leftRow = first;
        RowsMoved(first);
    }
    UpdateTotalBar();
}

void TKorvexGrid::EmptyRow(int row)
{
    m_model->rows[row].ids.clear();
    // Emptying by way of SetCells takes the values out of the totals. The serial number is blanked
    // too, so RowsMoved has to follow to write it again.
    for (int c = 0; c < ColCount(); ++c)
        SetCells(c, row, QString());
}

void TKorvexGrid::DeleteCurrentRow()
{
    // The current row may be a header or lie past the end, so it is first brought to the nearest
    // data row.
    m_row = qBound(FixedRows(), m_row, RowCount() - 1);
    DeleteRow(m_row);
}

void TKorvexGrid::LoadRowVariables(int col, int row, bool allColumns)
{
    if (!Parser || !inGrid(0, row))
        return;
    // With allColumns the col argument is not used. Numbers are registered without their group
    // separators, as GetCellValue gives them, and unnamed columns are skipped because a variable
    // needs a name.
    const int from = allColumns ? 0 : col;
    const int to = allColumns ? ColCount() - 1 : col;
    for (int c = from; c <= to; ++c) {
        const ColumnDef *d = def(c);
        if (d->name.trimmed().isEmpty())
            continue;
        Parser->RegisterVariable(d->name.trimmed(), d->dataType.toLower(), GetCellValue(c, row));
    }
}

#include "moc_UKorvexGrid.cpp"
