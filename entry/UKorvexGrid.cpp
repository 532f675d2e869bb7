#include "entry/UKorvexGrid.h"

#include "entry/EntryGuard.h"
#include "entry/KorvexEdit.h"
#include "entry/QueryTableModel.h"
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

const QString FromList = QStringLiteral("FROM LIST");
const QString ToBeEntered = QStringLiteral("TO BE ENTERED");
const QString ToBeCalculated = QStringLiteral("TO BE CALCULATED");

[[noreturn]] void OutOfBounds(int n)
{
    throw EKorvexGrid(QStringLiteral("Index Out of bounds ") + QString::number(n));
}

quint64 CellKey(int col, int row)
{
    return (quint64(quint32(row)) << 8) | quint64(quint8(col));
}

// Restores a flag when the scope ends.
struct FlagScope
{
    bool &flag;
    bool saved;
    FlagScope(bool &f, bool value) : flag(f), saved(f) { flag = value; }
    ~FlagScope() { flag = saved; }
};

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
    if (i != n || (negative && !nonZero) || fraction > std::max(decimals, 0) || whole + decimals > 15)
        return -1;
    return int(fraction);
}

bool ReadNumber(const QString &text, double &value)
{
    bool ok = false;
    value = StripSeparators(text).trimmed().toDouble(&ok);
    return ok;
}

// The value of a numeric cell as GetCellValue reads it (signs, points and digits kept), without building texts:
// totals read every cell of their column.
bool CellNumber(const QString &text, double &value)
{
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

bool IsCtrlTab(const QKeyEvent *e)
{
    return (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) && (e->modifiers() & Qt::ControlModifier);
}

// Keys that leave an open cell editor and move the current cell.
bool IsEditorNavigation(int key)
{
    return key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return || key == Qt::Key_Enter ||
           key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
}

bool IsViewNavigation(int key)
{
    return IsEditorNavigation(key) || key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home ||
           key == Qt::Key_End;
}

// A numeric cell that reads as zero ("0", "0.00") counts as empty in a column that may not be empty.
bool IsZeroNumber(const QString &text)
{
    double v = 1;
    return ReadNumber(text, v) && v == 0;
}

bool IsQuietDateValid(const QString &text)
{
    return IsDateTextEmpty(text) || QDate::fromString(text.trimmed(), ShortDateFormat).isValid();
}

} // namespace

namespace KorvexGridInternal {

// ---------------------------------------------------------------------------------------------------------------
// Model

GridModel::GridModel(TKorvexGrid *grid) : QAbstractTableModel(grid), m_grid(grid) {}

int GridModel::rowCount(const QModelIndex &parent) const
{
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
    m_grid->ForgetTotals();
    m_top = -1;   // the reset shows every cell anew
    beginResetModel();
    cols = colCount;
    rows.resize(rowCount);
    for (Row &r : rows) {
        r.cells.resize(cols);
        if (!r.ids.isEmpty())
            r.ids.resize(cols);
    }
    endResetModel();
}

void GridModel::InsertRows(int at, int count)
{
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
    if (m_batch > 0 && --m_batch == 0)
        FlushBatch();
}

void GridModel::FlushBatch()
{
    if (m_top < 0)
        return;
    const int top = m_top;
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

// ---------------------------------------------------------------------------------------------------------------
// Cell drawing and the cell editor

class CellDelegate : public QStyledItemDelegate
{
public:
    explicit CellDelegate(TKorvexGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QPointer<QWidget> editor;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const int col = index.column();
        QLineEdit *line = nullptr;
        if (m_grid->def(col)->dataType == u'D') {
            auto *date = new TPGDate(parent);
            date->setObjectName(QStringLiteral("PGDate"));
            date->SetDataType(u'D');
            line = date;
        } else {
            auto *edit = new TFilteredLineEdit(parent);
            edit->setObjectName(QStringLiteral("CellEditor"));
            edit->OnPaste = [g = m_grid, edit](const QString &pasted) { g->PasteIntoCell(edit, pasted); };
            line = edit;
        }
        line->setFrame(false);
        line->setFont(m_grid->GetColumnFont(col));
        const_cast<CellDelegate *>(this)->editor = line;
        return line;
    }

    void destroyEditor(QWidget *w, const QModelIndex &index) const override
    {
        if (w == editor)
            const_cast<CellDelegate *>(this)->editor = nullptr;
        QStyledItemDelegate::destroyEditor(w, index);
    }

    void setEditorData(QWidget *w, const QModelIndex &index) const override
    {
        const QString text = index.data(Qt::EditRole).toString();
        if (auto *date = qobject_cast<TPGDate *>(w))
            date->setText(text.trimmed().isEmpty() ? date->EmptyMask() : text);
        else
            static_cast<QLineEdit *>(w)->setText(text);
    }

    void setModelData(QWidget *w, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        auto *line = static_cast<QLineEdit *>(w);
        QString text = line->text();
        if (qobject_cast<TPGDate *>(w))
            text = IsDateTextEmpty(text) ? QString() : DateCellMask::CellText(line);
        model->setData(index, text, Qt::EditRole);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int col = index.column();
        const int row = index.row() + m_grid->FixedRows();
        const QRect rect = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette &pal = option.palette;
        painter->save();
        painter->fillRect(rect, selected ? pal.highlight() : pal.base());
        painter->setFont(m_grid->GetColumnFont(col));
        const QColor colour = m_grid->GetColumnFontColour(col);
        painter->setPen(selected ? pal.highlightedText().color() : colour.isValid() ? colour : pal.text().color());
        const QString text = index.data(Qt::DisplayRole).toString();
        if (m_grid->def(col)->dataType == u'N')
            painter->drawText(rect.adjusted(0, 2, -2, 0), Qt::AlignRight | Qt::AlignTop, text);
        else
            painter->drawText(rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
        painter->restore();
        if (m_grid->OnDrawCell)
            m_grid->OnDrawCell(col, row, rect, painter);
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *w = qobject_cast<QWidget *>(object);
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // The key that opened the editor has been through the grid's handling already.
            if (m_grid->m_forwarding)
                return QStyledItemDelegate::eventFilter(object, event);
            const bool used = key->matches(QKeySequence::Paste) && qobject_cast<TPGDate *>(w)
                                  ? (RunGuarded([&] { m_grid->PasteIntoCell(w, QGuiApplication::clipboard()->text()); }), true)
                                  : m_grid->HandleKey(key, IsEditorNavigation(key->key()));
            if (used)
                return true;
        } else if (event->type() == QEvent::KeyRelease) {
            RunGuarded([&] { m_grid->KeyUp(static_cast<QKeyEvent *>(event)); });
            return false;
        } else if (event->type() == QEvent::FocusOut) {
            // A date that is not one stays in its editor, which takes the focus back itself.
            if (auto *date = qobject_cast<TPGDate *>(w); date && !IsQuietDateValid(date->text()))
                return false;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    TKorvexGrid *m_grid;
};

// ---------------------------------------------------------------------------------------------------------------
// Inner grid

InnerView::InnerView(TKorvexGrid *grid) : QTableView(grid), m_grid(grid)
{
    setObjectName(QStringLiteral("InnerGrid"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    setTabKeyNavigation(true);
    setWordWrap(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(20);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setDefaultSectionSize(64);
}

void InnerView::keyPressEvent(QKeyEvent *event)
{
    const bool used = m_grid->HandleKey(event, IsViewNavigation(event->key()));
    if (used) {
        event->accept();
        return;
    }
    FlagScope forwarding(m_grid->m_forwarding, true);
    QTableView::keyPressEvent(event);
}

void InnerView::keyReleaseEvent(QKeyEvent *event)
{
    RunGuarded([&] { m_grid->KeyUp(event); });
    QTableView::keyReleaseEvent(event);
}

void InnerView::mousePressEvent(QMouseEvent *event)
{
    RunGuarded([&] {
        if (!hasFocus() && !m_grid->CellEditor())
            setFocus(Qt::MouseFocusReason);
        if (m_grid->OnMouseDown)
            m_grid->OnMouseDown(event);
        if (event->button() != Qt::LeftButton)
            return;
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid())
            m_grid->SelectCell(index.column(), index.row() + m_grid->FixedRows());
    });
}

void InnerView::mouseReleaseEvent(QMouseEvent *event)
{
    RunGuarded([&] {
        if (event->modifiers() & Qt::ShiftModifier)
            Tag = 1;
        if (m_grid->OnMouseUp)
            m_grid->OnMouseUp(event);
        if (m_grid->OnClick)
            m_grid->OnClick();
    });
}

void InnerView::mouseMoveEvent(QMouseEvent *event)
{
    RunGuarded([&] {
        if (m_grid->OnMouseMove)
            m_grid->OnMouseMove(event);
    });
}

void InnerView::mouseDoubleClickEvent(QMouseEvent *)
{
    RunGuarded([&] { m_grid->DoubleClick(); });
}

void InnerView::contextMenuEvent(QContextMenuEvent *event)
{
    m_grid->PopupMenu()->popup(event->globalPos());
}

QModelIndex InnerView::moveCursor(CursorAction, Qt::KeyboardModifiers)
{
    // The current cell moves only through the grid's selection routine.
    return currentIndex();
}

void InnerView::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    if (dx != 0) {
        RunGuarded([&] {
            m_grid->HideTotals();
            m_grid->UpdateTotalBar();
        });
    }
}

} // namespace KorvexGridInternal

using namespace KorvexGridInternal;

// ---------------------------------------------------------------------------------------------------------------
// Construction

TKorvexGrid::TKorvexGrid(QWidget *parent) : QScrollArea(parent)
{
    resize(348, 151);
    setWidgetResizable(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    m_content = new QWidget;
    setWidget(m_content);

    m_model = new GridModel(this);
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

    m_list = new QTableView(this);
    m_list->setObjectName(QStringLiteral("LookupList"));
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->verticalHeader()->setDefaultSectionSize(20);
    m_list->hide();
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
    disconnect(qApp, nullptr, this, nullptr);
    if (CurrentGrid() == this)
        SetCurrentGrid(nullptr);
    // While open, the list lives on the window; it goes with the grid.
    if (m_list && m_list->parent() != this)
        delete m_list.data();
}

QTableView *TKorvexGrid::InnerGrid() const
{
    return m_view;
}

TPGDate *TKorvexGrid::PGDate() const
{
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

void TKorvexGrid::SetScrollableRows(int rows)
{
    m_scrollableRows = rows;
    m_list->resize(m_list->width(), (rows + 1) * DefaultRowHeight() - 1);
}

void TKorvexGrid::SetGridWidth(int width)
{
    m_gridWidth = width;
    LayoutContent();
}

void TKorvexGrid::SetColCount(int n)
{
    n = qBound(1, n, MaxColumns);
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
    if (m_view && watched == m_view->viewport() && event->type() == QEvent::Resize) {
        RunGuarded([this] {
            PlaceTotalBar();
            UpdateTotalBar();
        });
    }
    return QScrollArea::eventFilter(watched, event);
}

void TKorvexGrid::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    RunGuarded([this] {
        LayoutContent();
        SetScrollableRows(m_scrollableRows);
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
    if (cell == text)
        return;
    if (m_totalKnown[size_t(col)] && row >= FixedRows())
        AdjustTotal(col, TotalValue(col, text) - TotalValue(col, cell));
    cell = text;
    m_model->CellChanged(col, row);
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
    d.openFailed = false;
    if (!d.dataSource)
        d.dataSource = new TQueryTableModel(this);
}

QString TKorvexGrid::GetColumnName(int n) const { return column(n).name; }

void TKorvexGrid::SetColumnName(int n, const QString &name)
{
    ColumnDef &d = column(n);
    d.name = name;
    d.allowEntry = true;
}

void TKorvexGrid::SetColumnCaption(int n, const QString &caption)
{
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
    d.decimals = d.dataType == u'N' ? decimals : 0;
}

QChar TKorvexGrid::GetColumnDataType(int n) const { return column(n).dataType; }

void TKorvexGrid::SetColumnDataType(int n, const QString &letter)
{
    ColumnDef &d = column(n);
    const QChar t = letter.isEmpty() ? QChar(u'C') : letter.at(0).toUpper();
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
    const QString wanted = name.trimmed();
    for (int c = 0; c < ColCount(); ++c)
        if (m_columns[size_t(c)].name.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

int TKorvexGrid::FindRepeatCountColumn() const
{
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
    return isNumeric(col) ? FormatDigitGroups(FormatNumber(text, col)) : text;
}

void TKorvexGrid::BeginCellBatch()
{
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
    if (const int has = WrittenNumberDecimals(text, d); has == d || (has == 0 && d <= 0))
        return text;
    else if (has >= 0)
        return (has == 0 ? text + u'.' : text) + QString(d - has, u'0');
    double value = 0;
    if (!ReadNumber(text, value))
        return text; // an unreadable text is the exit's to report
    double rounded = RoundDecimals(d, std::fabs(value));
    if (value < 0)
        rounded = -rounded;
    QString s = ShortestDecimal(rounded);
    const qsizetype point = s.indexOf(u'.');
    if (d > 0) {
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
    return ok ? v : 0;
}

void TKorvexGrid::AdjustTotal(int col, double by) const
{
    // A compensated running sum (Neumaier), so that adding and taking away the same values leaves no residue.
    const size_t c = size_t(col);
    if (!std::isfinite(by) || !std::isfinite(m_totals[c])) {
        m_totalKnown[c] = false;
        return;
    }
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
    const QVector<double> &ids = m_model->rows.at(row).ids;
    return col < ids.size() ? ids.at(col) : 0;
}

void TKorvexGrid::SetCellId(int col, int row, double id)
{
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
    m_leftCol = 0;
    m_leftRow = 0;
}

void TKorvexGrid::SetCellTemplate(int col, int row, const QString &expression, qint64 exprId)
{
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
// Totals bar

void TKorvexGrid::UpdateTotalBar()
{
    QHeaderView *header = m_view->horizontalHeader();
    const int viewWidth = m_view->viewport()->width();
    const int first = qMax(0, header->logicalIndexAt(0));
    QList<int> widths;
    QStringList texts;
    for (int c = first; c < ColCount() && RowCount() > FixedRows(); ++c) {
        if (header->isSectionHidden(c) || header->sectionSize(c) <= 0)
            continue;
        // A column that the viewport no longer shows ends the bar.
        const int width = qMin(header->sectionSize(c), viewWidth - header->sectionViewportPosition(c));
        if (width <= 0)
            break;
        widths << width;
        // A total is written as the column's cells are: its decimals and digit groups.
        texts << (isNumeric(c) && def(c)->totalFlag ? FormatDigitGroups(FormatNumber(ShortestDecimal(GetColumnTotal(c)), c))
                                                    : QString());
    }
    while (m_totalBar->PanelCount() < widths.size())
        m_totalBar->AddPanel(0);
    const int used = int(widths.size());
    while (widths.size() < m_totalBar->PanelCount())
        widths << 0;
    m_totalBar->SetPanelWidths(widths);
    for (int i = 0; i < m_totalBar->PanelCount(); ++i)
        m_totalBar->SetPanelText(i, i < used ? texts.at(i) : QString(), Qt::AlignRight | Qt::AlignVCenter);
    if (m_totalBar->PanelCount() == ColCount())
        m_totalBar->AddPanel(0);
}

void TKorvexGrid::HideTotals()
{
    m_totalBar->SetPanelWidths(QList<int>(m_totalBar->PanelCount(), 0));
}

// ---------------------------------------------------------------------------------------------------------------
// Rows

int TKorvexGrid::GetRowState(int row) const
{
    if (row < FixedRows() || row >= RowCount())
        return 0;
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
        if (!def(c)->canBeEmpty && (t.isEmpty() || (isNumeric(c) && IsZeroNumber(t))))
            incomplete = true;
    }
    return empty ? 0 : incomplete ? -1 : 1;
}

int TKorvexGrid::GetFilledRowCount() const
{
    int n = 0;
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
    if (index < FixedRows() || index > RowCount())
        return;
    FlagScope off(Validation, false);
    FlagScope detached(m_selecting, true);
    CancelEditor();
    m_model->InsertRows(index, 1);
    RowsMoved(index);
}

void TKorvexGrid::RowsMoved(int row)
{
    RenumberRows();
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
    if (!ClearingRows && status >= 0 && Cells(status, index).trimmed().compare(QLatin1String("A"), Qt::CaseInsensitive) == 0)
        throw Exception(QStringLiteral("This row is locked. Cannot delete."));
    if (OnFireEvent)
        OnFireEvent(FrameName, QStringLiteral("ondeleterow"));
    LastDeletedRow = index;
    {
        FlagScope off(Validation, false);
        FlagScope detached(m_selecting, true);
        CancelEditor();
        HideLookupList();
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
    UpdateTotalBar();
    if (OnTotalChange && Validation && !SuspendChangeHooks)
        OnTotalChange(this);
}

void TKorvexGrid::ClearRows()
{
    const int first = FixedRows();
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
    for (int c = 0; c < ColCount(); ++c)
        SetCells(c, row, QString());
}

void TKorvexGrid::DeleteCurrentRow()
{
    m_row = qBound(FixedRows(), m_row, RowCount() - 1);
    DeleteRow(m_row);
}

void TKorvexGrid::LoadRowVariables(int col, int row, bool allColumns)
{
    if (!Parser || !inGrid(0, row))
        return;
    const int from = allColumns ? 0 : col;
    const int to = allColumns ? ColCount() - 1 : col;
    for (int c = from; c <= to; ++c) {
        const ColumnDef *d = def(c);
        if (d->name.trimmed().isEmpty())
            continue;
        Parser->RegisterVariable(d->name.trimmed(), d->dataType.toLower(), GetCellValue(c, row));
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Entering, leaving and checking cells

void TKorvexGrid::EvaluateCell(int col, int row)
{
    const int t = GetCellTemplateIndex(col, row);
    const QString expression = t >= 0 ? m_templates.at(t).expression : def(col)->expression;
    if (expression.trimmed().isEmpty())
        return;
    if (def(col)->modeOfEntry != ToBeCalculated && !Cells(col, row).trimmed().isEmpty())
        return;
    Trace(QStringLiteral("#savelevel#"));
    Trace(QStringLiteral("# 1#Field ") + def(col)->name + QStringLiteral(" row ") + QString::number(row) +
          QStringLiteral(" - evaluating expression"));
    if (Parser && Parser->Evaluate(expression)) {
        const QString result = Parser->Result.toString();
        SetCells(col, row, isNumeric(col) && result == QLatin1String("0") ? QString() : result);
        FormatNumericCell(col, row);
    }
    Trace(QStringLiteral("#resetlevel#"));
}

void TKorvexGrid::CellEnter(int col, int row)
{
    ChoiceLocates = false;
    m_col = col;
    m_row = row;
    const ColumnDef *d = def(col);
    if (Parser) {
        Parser->RegisterVariable(QStringLiteral("ActiveRow"), u'n', QString::number(row));
        Parser->RegisterVariable(QStringLiteral("ActiveCol"), u'n', QString::number(col));
        Parser->RegisterVariable(QStringLiteral("ActiveField"), u'c', d->name);
    }
    if (OnFieldEnter)
        OnFieldEnter(d->name);
    if (OnFireEvent)
        OnFireEvent(d->name, QStringLiteral("onenter"));
    const QString text = Cells(col, row);
    bool empty = text.trimmed().isEmpty();
    if (isNumeric(col)) {
        CellEnterText = FormatDigitGroups(GetCellValue(col, row));
        empty = empty || text.trimmed() == QLatin1String("0") ||
                FixDecimals(GetCellValue(col, row), d->decimals) == FixDecimals(QStringLiteral("0"), d->decimals);
    } else {
        CellEnterText = text;
    }
    CellLookup(col, row);
    if (row != m_leftRow)
        LoadRowVariables(col, row, true);
    EvaluateCell(col, row);
    if (OnEmptyCellEnter && empty && Validation && !SuspendChangeHooks)
        OnEmptyCellEnter(this, d->name, row, 1);
    ShowPopupItems(col);
}

bool TKorvexGrid::CellExit(int col, int row)
{
    if (row < FixedRows() || !inGrid(col, row))
        return true;
    ChoiceLocates = false;
    const ColumnDef *d = def(col);
    const bool numeric = isNumeric(col);
    if (numeric && !Cells(col, row).trimmed().isEmpty()) {
        double value = 0;
        if (!ReadNumber(Cells(col, row), value)) {
            SetCells(col, row, QString());
            // Programmatic runs (Validation off) never show messages.
            if (Validation)
                ShowMessage(QStringLiteral("Invalid value entered in ") + caption(col) + QStringLiteral(" [") + d->name +
                            QStringLiteral("]"));
            return false;
        }
        FormatNumericCell(col, row);
        UpdateTotalBar();
    }
    const bool result = CellLookup(col, row);
    if (!result && MovingForward && Validation)
        ShowMessage(QStringLiteral("Invalid selection in") + caption(col) + QStringLiteral(" [") + d->name +
                    QStringLiteral("]"));
    LoadRowVariables(col, row, false);

    const QString text = Cells(col, row);
    if (numeric) {
        const QString before = StripSeparators(CellEnterText), now = StripSeparators(text);
        double a = 0, b = 0;
        const bool same = !before.isEmpty() && !now.isEmpty() &&
                          (!ReadNumber(before, a) || !ReadNumber(now, b) || a == b);
        CellChanged = !same;
        if (!now.trimmed().isEmpty())
            SetCells(col, row, FormatDigitGroups(now));
    } else {
        CellChanged = CellEnterText.isEmpty() || CellEnterText != text;
    }
    if (OnValueChange && CellChanged && Validation && !SuspendChangeHooks)
        OnValueChange(this, d->name, row, 1);
    if (OnCellExit)
        OnCellExit(this, row, col);
    if (LookupListVisible())
        HideLookupList();
    if (OnFireEvent)
        OnFireEvent(d->name, QStringLiteral("onexit"));
    return result;
}

bool TKorvexGrid::ValidateCell(int col, int row)
{
    if (row < FixedRows() || !inGrid(col, row))
        return true;
    const ColumnDef *d = def(col);
    const bool show = MovingForward && Validation;
    auto fail = [&](const QString &text) {
        if (show)
            ShowMessage(fieldMessage(col, text));
        return false;
    };
    const QString value = Cells(col, row).trimmed();
    const bool numeric = isNumeric(col);
    if (!d->canBeEmpty && (value.isEmpty() || (numeric && IsZeroNumber(value))))
        return fail(QStringLiteral("Cannot be left empty"));
    if (numeric && d->onlyPositive) {
        double v = 0;
        ReadNumber(GetCellValue(col, row), v);
        if (v < 0)
            return fail(QStringLiteral("Negative values are not allowed"));
    }
    if (!d->validation.trimmed().isEmpty() && Parser) {
        Trace(QStringLiteral("#savelevel#"));
        Trace(QStringLiteral("# 1#Field ") + d->name + QStringLiteral(" row ") + QString::number(row) +
              QStringLiteral(" - evaluating validate expression"));
        QString answer = Parser->Evaluate(d->validation) ? Parser->Result.toString() : Parser->LastError;
        Trace(QStringLiteral("#resetlevel#"));
        const QString trimmed = answer.trimmed();
        if (trimmed.compare(QLatin1String("t"), Qt::CaseInsensitive) != 0) {
            if (answer.startsWith(u'_')) {
                if (show)
                    ShowMessage(answer.mid(1));
            } else if (trimmed.compare(QLatin1String("f"), Qt::CaseInsensitive) == 0) {
                return fail(QStringLiteral("Invalid input"));
            } else {
                if (show)
                    ShowMessage(answer);
                return false;
            }
        }
    }
    if (!d->allowDuplicates && !value.isEmpty()) {
        int count = 0;
        for (int r = FixedRows(); r < RowCount() && count < 2; ++r)
            count += Cells(col, r).trimmed() == value ? 1 : 0;
        if (count > 1)
            return fail(QStringLiteral("Duplicate column values not allowed."));
    }
    if (!CellWidthFits(col, row, false))
        return fail(QStringLiteral("Width cannot exceed ") + QString::number(d->width) + QStringLiteral(" characters."));
    return true;
}

namespace {

// Whether a cell text fits a column of that type, width and decimals.
bool TextFits(QChar type, const QString &text, int width, int decimals)
{
    if (width <= 0 || type == u'D')
        return true; // a column without a width takes any length
    if (type != u'N')
        return text.size() <= width;
    const QString digits = TEVAL::KeepNumericChars(StripSeparators(text)).trimmed();
    const int length = int(digits.size());
    const int point = int(digits.indexOf(u'.')) + 1;
    if (decimals > 0) {
        const int p = point > 0 ? point : length + 1;
        return p - 1 <= width && length - p <= decimals;
    }
    return length <= width && point == 0;
}

} // namespace

bool TKorvexGrid::CellWidthFits(int col, int row, bool typing) const
{
    if (col == 0)
        return true;
    const ColumnDef *d = def(col);
    return TextFits(d->dataType, Cells(col, row), d->width - (typing ? 1 : 0), d->decimals);
}

bool TKorvexGrid::RunCell(int col, int row)
{
    bool result = true;
    {
        FlagScope off(Validation, false);
        CellEnter(col, row);
        SetViewCurrent(col, row);
        result = CellExit(col, row);
        m_leftCol = col;
        m_leftRow = row;
    }
    return result;
}

// ---------------------------------------------------------------------------------------------------------------
// Selection

bool TKorvexGrid::SelectCell(int acol, int arow)
{
    if (ListNavigating || m_selecting || ColCount() == 0)
        return false;
    if (!CommitEditor())
        return false;
    FlagScope busy(m_selecting, true);
    int tc = qBound(0, acol, ColCount() - 1), tr = arow;
    bool first = true, appended = false, turned = false;
    // Each pass takes at least one step; a grid of cells that may not stay ends after a row appended.
    const int maxPasses = ColCount() * (RowCount() + 2) + 2;
    for (int pass = 0; pass < maxPasses; ++pass) {
        const int lc = m_leftCol, lr = m_leftRow;
        const bool lastCell = lc == ColCount() - 1 && lr == RowCount() - 1;
        if (!turned)
            MovingForward = tr > lr || (tr == lr && tc >= lc) || (tc == 0 && lastCell);
        SelectionTargetCol = tc;
        SelectionTargetRow = tr;
        if (!CellExit(lc, lr) && Validation)
            return false;
        // The exit's scripts may have chosen another cell.
        tc = SelectionTargetCol;
        tr = SelectionTargetRow;
        if (Validation && !ValidateCell(lc, lr) && MovingForward)
            return false;
        if (first) {
            if (tr < FixedRows()) {
                tc = lc;
                tr = lr;
            } else if (MovingForward && lastCell && (tc != lc || tr != lr) && AutoAppend) {
                // Re-selecting the last cell itself (entering the grid) appends nothing.
                AppendRow();
                appended = true;
                tc = 0;
                tr = RowCount() - 1;
            }
        }
        if (tr >= RowCount()) {
            if (AutoAppend && !appended) {
                AppendRow();
                appended = true;
                tc = 0;
            }
            tr = RowCount() - 1;
        }
        tr = qMax(tr, FixedRows());
        first = false;
        CellEnter(tc, tr);
        bool canSelect = true;
        if (OnSelectCell)
            OnSelectCell(tc, tr, canSelect);
        if (tr != lr && OnFireEvent)
            OnFireEvent(QString::number(FrameNo), QStringLiteral("onscroll"));
        m_leftCol = tc;
        m_leftRow = tr;
        SetViewCurrent(tc, tr);
        const ColumnDef *d = def(tc);
        const bool passOver = !canSelect || d->readOnly || d->hidden || tc < m_fixedCols ||
                              (ShowSerialNo && tc == m_fixedCols) || IsRowBlocked(tr);
        if (!passOver)
            return true;
        if (MovingForward) {
            if (tc < ColCount() - 1) {
                ++tc;
            } else {
                tc = 0;
                ++tr;
                if (tr >= RowCount()) {
                    if (!AutoAppend || appended)
                        return true;
                    AppendRow();
                    appended = true;
                }
            }
        } else if (tc > 0) {
            --tc;
        } else if (tr > FixedRows()) {
            tc = ColCount() - 1;
            --tr;
        } else {
            // Nothing before row 1: the walk turns and takes the first cell that may stay.
            MovingForward = true;
            turned = true;
            ++tc;
        }
    }
    return true;
}

void TKorvexGrid::SetViewCurrent(int col, int row)
{
    if (!inGrid(col, row) || row < FixedRows())
        return;
    FlagScope moving(m_movingView, true);
    const QModelIndex index = m_model->index(row - FixedRows(), col);
    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_view->scrollTo(index);
}

void TKorvexGrid::MoveToNextCell()
{
    int tc = m_leftCol + 1, tr = m_leftRow;
    if (m_leftCol >= ColCount() - 1) {
        tc = 0;
        tr = m_leftRow >= RowCount() - 1 ? FixedRows() : m_leftRow + 1;
    }
    SelectCell(tc, tr);
    m_view->setFocus(Qt::OtherFocusReason);
}

bool TKorvexGrid::FinishEdit()
{
    if (!m_inside || m_selecting || !inGrid(m_leftCol, m_leftRow) || m_leftRow < FixedRows())
        return true;
    // An open list is chosen from, as Tab chooses before the cell is left.
    if (LookupListVisible())
        ChooseFromList();
    if (!CommitEditor())
        return false;
    const int col = m_leftCol, row = m_leftRow;
    bool ok = true;
    {
        FlagScope busy(m_selecting, true);
        FlagScope forward(MovingForward, true);
        ok = CellExit(col, row);
        ok = (ok && ValidateCell(col, row)) || !Validation;
    }
    if (!ok) {
        SetViewCurrent(col, row);
        m_view->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // The cell stays entered with what it now holds: leaving it later runs no second change for this edit.
    CellEnterText = isNumeric(col) ? FormatDigitGroups(GetCellValue(col, row)) : Cells(col, row);
    return true;
}

bool TKorvexGrid::EditPending() const
{
    const auto *editor = qobject_cast<const QLineEdit *>(m_delegate->editor);
    return m_inside && editor && editor->text() != CellEnterText;
}

bool TKorvexGrid::CommitEditor()
{
    QWidget *editor = m_delegate->editor;
    if (!editor)
        return true;
    if (auto *date = qobject_cast<TPGDate *>(editor)) {
        if (!IsDateTextEmpty(date->text()) && !date->IsDate(date->text())) {
            // The message names the cell's field; the editor keeps the typed text.
            ShowMessage(fieldMessage(m_col, QStringLiteral("Invalid Date")));
            date->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    emit m_delegate->commitData(editor);
    emit m_delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

void TKorvexGrid::CancelEditor()
{
    if (QWidget *editor = m_delegate->editor)
        emit m_delegate->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

// ---------------------------------------------------------------------------------------------------------------
// Entering and leaving the grid

bool TKorvexGrid::Inside(const QWidget *w) const
{
    return w && (w == m_view || m_view->isAncestorOf(w) || (m_list && (w == m_list || m_list->isAncestorOf(w))));
}

void TKorvexGrid::FocusChanged(QWidget *, QWidget *now)
{
    if (!now)
        return; // the window went inactive; the focus comes back to where it was
    const bool inside = Inside(now);
    if (inside && !m_inside) {
        m_inside = true;
        GridEnter();
    } else if (!inside && m_inside) {
        m_inside = false;
        GridExit();
    }
}

void TKorvexGrid::GridEnter()
{
    ListNavigating = false;
    SetCurrentGrid(this);
    if (Parser)
        Parser->RegisterVariable(QStringLiteral("ActiveFrame"), u'n', QString::number(FrameNo));
    if (OnFireEvent)
        OnFireEvent(FrameName, QStringLiteral("ondcenter"));
    if (OnGridEnter)
        OnGridEnter(this);
    ValidRowColumn = FindColumn(QStringLiteral("validrow") + QString::number(FrameNo));
    if (!m_selecting) {
        FlagScope off(Validation, false);
        SelectCell(m_col, m_row);
    }
    UpdateTotalBar();
}

void TKorvexGrid::GridExit()
{
    if (LookupListVisible())
        return;
    if (Parser)
        Parser->RegisterVariable(QStringLiteral("ActiveRow"), u'n', QStringLiteral("1"));
    if (OnFireEvent)
        OnFireEvent(FrameName, QStringLiteral("ondcexit"));
}

void TKorvexGrid::ShowPopupItems(int col)
{
    const QList<QAction *> items = m_popup->actions();
    const ColumnDef *d = def(col);
    items.at(0)->setVisible(d->modeOfEntry.compare(FromList, Qt::CaseInsensitive) == 0);
    items.at(1)->setVisible(!d->dataSet.isNull());
    items.at(2)->setVisible(!d->expression.trimmed().isEmpty());
}

// ---------------------------------------------------------------------------------------------------------------
// Keys

bool TKorvexGrid::EntryAllowed(int col) const
{
    return def(col)->allowEntry && (!OnCanEdit || OnCanEdit(FrameNo));
}

QString TKorvexGrid::EditBase() const
{
    // A first character replaces the cell's text: the editor opens with all of it selected.
    auto *line = qobject_cast<QLineEdit *>(m_delegate->editor.data());
    if (!line)
        return QString();
    QString text = line->text();
    if (line->hasSelectedText())
        text.remove(line->selectionStart(), line->selectedText().size());
    return text;
}

bool TKorvexGrid::AcceptsChar(int col, QChar c, const QString &base) const
{
    const ColumnDef *d = def(col);
    if (d->dataType == u'N') {
        const bool numeric = (c.isDigit() && c.unicode() < 0x80) || c == u'.' || c == u'+' || c == u'-' || c == u',';
        if (!numeric)
            return false;
    }
    if (d->dataType == u'D')
        return true; // the date editor keeps its own mask
    return TextFits(d->dataType, base + c, d->width, d->decimals);
}

bool TKorvexGrid::HandleKey(QKeyEvent *event, bool navigation)
{
    bool used = false;
    // A key whose handling failed (its message shown) is used up as well.
    return !RunGuarded([&] {
        if (KeyDown(event)) {
            used = true;
        } else if (navigation) {
            used = true;
            // Tab and Enter reach the owner's key handler first, which may take them over.
            const int key = event->key();
            const bool plain = !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
            if (OnKeyPress && plain && (key == Qt::Key_Tab || key == Qt::Key_Return || key == Qt::Key_Enter)) {
                QChar c = key == Qt::Key_Tab ? QChar(u'\t') : QChar(u'\r');
                OnKeyPress(this, c);
                if (c.isNull())
                    return;
            }
            NavigateKey(event);
        } else {
            used = KeyPress(event);
        }
    }) || used;
}

bool TKorvexGrid::KeyDown(QKeyEvent *event)
{
    const int key = event->key();
    const bool editKey = key == Qt::Key_Backspace || key == Qt::Key_PageUp || key == Qt::Key_PageDown ||
                         key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Delete;
    if (editKey && !EntryAllowed(m_col))
        return true;
    ChoiceLocates = key == Qt::Key_Shift || (event->modifiers() & Qt::ShiftModifier);
    if (OnKeyDown)
        OnKeyDown(event);
    if (IsCtrlTab(event))
        return true; // the frame key goes at key up
    if (!LookupListVisible())
        return false;
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        ListMove(key);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ChooseFromList();
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        ChooseFromList();
        return false; // and the cell moves on
    case Qt::Key_Escape:
        return true;
    default:
        return false;
    }
}

bool TKorvexGrid::KeyPress(QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty() || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    QChar c = text.at(0);
    const bool backspace = c == u'\b';
    if (!backspace && (c.unicode() < 0x20 || c.unicode() == 0x7f))
        return false;
    if (OnKeyPress) {
        OnKeyPress(this, c);
        if (c.isNull())
            return true;
    }
    const int col = m_col;
    if (col == 0 || !EntryAllowed(col))
        return true; // dropped without a sound
    if (backspace)
        return false;
    const QString base = EditBase();
    if (!AcceptsChar(col, c, base)) {
        Dialogs::instance().Beep();
        return true;
    }
    const ColumnDef &d = m_columns[size_t(col)];
    if (d.dataSet && d.modeOfEntry != ToBeEntered && OpenLookupQuery(col, m_row)) {
        if (!LookupListVisible())
            ShowLookupList(col, m_row);
        TQuery *q = d.dataSet;
        m_typedUnlisted =
            q->FieldCount() >= 2 && !q->Locate(q->FieldNames().at(1), base + c, TQuery::CaseInsensitive | TQuery::PartialKey);
        if (m_typedUnlisted) {
            // No row begins with the text: the list shows none as current, and choosing leaves the text to be checked.
            q->First();
            SetCellId(col, m_row, 0);
            m_list->clearSelection();
            m_list->setCurrentIndex(QModelIndex());
        } else {
            SetCellId(col, m_row, q->IsEmpty() || q->Eof() ? 0 : q->Fields(0).AsFloat());
            SyncListToQuery();
        }
    }
    return false;
}

void TKorvexGrid::KeyUp(QKeyEvent *event)
{
    const int key = event->key();
    if (event->modifiers() & Qt::ControlModifier && OnFrameKey) {
        if (key == Qt::Key_Backtab || (key == Qt::Key_Tab && (event->modifiers() & Qt::ShiftModifier)))
            OnFrameKey(0, FrameNo);
        else if (key == Qt::Key_Tab)
            OnFrameKey(1, FrameNo);
    }
    if (key == Qt::Key_Escape && LookupListVisible()) {
        const int col = m_listCol;
        HideLookupList();
        if (Cells(col, m_row).trimmed().isEmpty() && EditBase().trimmed().isEmpty())
            SetCellId(col, m_row, 0);
    }
    if (OnKeyUp)
        OnKeyUp(event);
}

bool TKorvexGrid::NavigateKey(QKeyEvent *event)
{
    const int key = event->key();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const int lastCol = ColCount() - 1;
    const int page = qMax(1, m_view->viewport()->height() / qMax(1, DefaultRowHeight()));
    switch (key) {
    case Qt::Key_Tab:
        if (!shift)
            return m_leftCol < lastCol ? SelectCell(m_leftCol + 1, m_leftRow) : SelectCell(0, m_leftRow + 1);
        [[fallthrough]];
    case Qt::Key_Backtab:
        return m_leftCol > 0 ? SelectCell(m_leftCol - 1, m_leftRow) : SelectCell(lastCol, m_leftRow - 1);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter leaves the cell editor; moving on is the window's Enter navigation (MoveToNextCell).
        CommitEditor();
        m_view->setFocus(Qt::OtherFocusReason);
        return true;
    case Qt::Key_Up:
        return m_leftRow > FixedRows() && SelectCell(m_leftCol, m_leftRow - 1);
    case Qt::Key_Down:
        return m_leftRow < RowCount() - 1 && SelectCell(m_leftCol, m_leftRow + 1);
    case Qt::Key_PageUp:
        return SelectCell(m_leftCol, qMax(FixedRows(), m_leftRow - page));
    case Qt::Key_PageDown:
        return SelectCell(m_leftCol, qMin(RowCount() - 1, m_leftRow + page));
    case Qt::Key_Left:
        return m_leftCol > 0 && SelectCell(m_leftCol - 1, m_leftRow);
    case Qt::Key_Right:
        return m_leftCol < lastCol && SelectCell(m_leftCol + 1, m_leftRow);
    case Qt::Key_Home:
        return SelectCell(FirstDataColumn(), m_leftRow);
    case Qt::Key_End:
        return SelectCell(lastCol, m_leftRow);
    default:
        return false;
    }
}

void TKorvexGrid::PasteIntoCell(QWidget *editor, const QString &pasted)
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (!line)
        return;
    const int col = m_col;
    const bool date = def(col)->dataType == u'D';
    QString base = line->text();
    int start = line->hasSelectedText() ? line->selectionStart() : -1;
    int caret = line->cursorPosition();
    if (date && IsDateTextEmpty(base)) {
        base.clear();
        start = -1;
        caret = 0;
    }
    QString result;
    int resultCaret = 0;
    const bool typed =
        EntryAllowed(col) &&
        TypeText(base, start, int(line->selectedText().size()), caret, OneLinePaste(pasted),
                 [this, col, date](QChar c, const QString &t, int at, QString *) {
                     if (date)
                         return (c.isDigit() && c.unicode() < 0x80) || c == u'/';
                     QString after = t;
                     after.insert(at, c);
                     return AcceptsChar(col, c, QString()) && TextFits(def(col)->dataType, after, def(col)->width, def(col)->decimals);
                 },
                 result, resultCaret);
    if (!typed || (date && result.size() > 10)) {
        Dialogs::instance().Beep();
        ShowMessage(caption(col) + QStringLiteral(" [") + def(col)->name + QStringLiteral("] : ") + PasteRefusedMessage);
        return;
    }
    line->setText(result);
    line->setCursorPosition(resultCaret);
}

void TKorvexGrid::DoubleClick()
{
    if (LookupListVisible()) {
        ChooseFromList();
    } else {
        const ColumnDef *d = def(m_col);
        if (d->dataSet && d->modeOfEntry != ToBeEntered && EntryAllowed(m_col)) {
            if (OpenLookupQuery(m_col, m_row)) {
                ShowLookupList(m_col, m_row);
                TQuery *q = d->dataSet;
                q->First();
                SetCellId(m_col, m_row, q->IsEmpty() ? 0 : q->Fields(0).AsFloat());
                SyncListToQuery();
            }
        } else if (EntryAllowed(m_col) && m_col != 0) {
            m_view->edit(m_view->currentIndex());
        }
    }
    if (OnDblClick)
        OnDblClick();
}

// ---------------------------------------------------------------------------------------------------------------
// Look-ups

bool TKorvexGrid::OpenLookupQuery(int col, int row)
{
    ColumnDef &d = m_columns[size_t(col)];
    if (!d.dataSet || d.openFailed)
        return false;
    try {
        if (OnBindQuery)
            OnBindQuery(d.dataSet, d.name, row);
        if (!d.dataSet->Active())
            d.dataSet->Open();
        return true;
    } catch (const Exception &e) {
        // Shown once; the cell stays usable without its list until the query is bound again.
        d.openFailed = true;
        ShowMessage(e.Message());
        return false;
    }
}

bool TKorvexGrid::CellLookup(int col, int row)
{
    const ColumnDef &d = m_columns[size_t(col)];
    TQuery *q = d.dataSet;
    if (!q || q->SQL().trimmed().isEmpty())
        return true;
    if (!OpenLookupQuery(col, row))
        return true;
    if (d.modeOfEntry == ToBeEntered) {
        if (Cells(col, row).isEmpty() || !d.suggestive)
            SetCells(col, row, q->IsEmpty() || q->Eof() || q->FieldCount() == 0 ? QString() : q->Fields(0).AsString());
        return true;
    }
    if (q->FieldCount() < 2)
        return true;
    if (q->RecordCount() == 1 && d.prefill) {
        q->First();
        SetCells(col, row, q->Fields(1).AsString());
    }
    const QString text = Cells(col, row);
    if (text.trimmed().isEmpty())
        return true;
    bool match = !q->Eof() && q->Fields(1).AsString() == text;
    if (!match) {
        const QString name = q->FieldNames().at(1);
        q->First();
        const QVariant sample = q->Eof() ? QVariant() : q->Fields(1).Value();
        const int type = sample.typeId();
        if (type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong) {
            double wanted = 0;
            const bool readable = ReadNumber(TEVAL::KeepNumericChars(StripSeparators(text)), wanted);
            while (readable && !q->Eof() && !(match = q->Fields(1).AsFloat() == wanted))
                q->Next();
        } else {
            match = q->Locate(name, text, TQuery::CaseInsensitive);
        }
    }
    if (!match) {
        SetCellId(col, row, 0);
        return false;
    }
    SetCellId(col, row, q->Fields(0).AsFloat());
    AutoFill(col, row, true);
    return true;
}

void TKorvexGrid::AutoFill(int col, int row, bool suggestiveCondition)
{
    const ColumnDef &d = m_columns[size_t(col)];
    TQuery *q = d.dataSet;
    if (!AutoFillList || !q || !q->Active() || q->FieldCount() == 0 || Cells(col, row).trimmed().isEmpty())
        return;
    const double id = GetCellId(col, row);
    if (q->Eof() || q->Fields(0).AsFloat() != id)
        LocateFloat(*q, q->FieldNames().at(0), id);
    for (int i = 0; i < AutoFillList->Count(); ++i) {
        const TAutoFillList &entry = AutoFillList->Item(i);
        if (entry.LinkField.trimmed().compare(d.name.trimmed(), Qt::CaseInsensitive) != 0)
            continue;
        if (!q->HasField(entry.SourceField.trimmed()))
            throw Exception(entry.SourceField + QStringLiteral(" defined as source field for ") + entry.Name +
                            QStringLiteral(" not found in SQL"));
        const int target = FindColumn(entry.Name);
        if (target < 0)
            continue;
        if (suggestiveCondition && !Cells(target, row).trimmed().isEmpty() && def(target)->suggestive)
            continue;
        SetCells(target, row, q->Eof() ? QString() : q->FieldByName(entry.SourceField.trimmed()).AsString());
        FormatNumericCell(target, row);
    }
}

bool TKorvexGrid::LookupListVisible() const
{
    return m_list && m_list->isVisible();
}

void TKorvexGrid::ShowLookupList(int col, int row)
{
    ColumnDef &d = m_columns[size_t(col)];
    if (!d.dataSource || !d.dataSet)
        return;
    QWidget *host = window();
    if (m_list->parentWidget() != host)
        m_list->setParent(host);
    d.dataSource->SetQuery(d.dataSet);
    m_list->setModel(d.dataSource);
    m_list->setColumnHidden(0, true);
    m_listCol = col;

    const QRect inView = m_view->visualRect(m_model->index(row - FixedRows(), col));
    const QRect cell(m_view->viewport()->mapTo(host, inView.topLeft()), inView.size());
    GridLookupPlacement place;
    place.RowHeight = DefaultRowHeight();
    place.BelowGap = 5;
    place.AboveGap = 5;
    place.BottomLimit = host->height();
    place.LimitInclusive = false;
    place.RightLimit = host->width();
    const QSize size(qMax(cell.width(), d.listWidth), qMax((m_scrollableRows + 1) * DefaultRowHeight() - 1, d.listHeight));
    m_list->setGeometry(place.Place(cell, size));
    m_list->setColumnWidth(1, size.width());
    m_list->setFont(font());
    m_list->show();
    m_list->raise();
}

void TKorvexGrid::HideLookupList()
{
    if (m_list)
        m_list->hide();
    m_listCol = -1;
    m_typedUnlisted = false;
    // With the list gone no key moves in it: the cells move again.
    ListNavigating = false;
}

void TKorvexGrid::CloseLookup()
{
    HideLookupList();
}

void TKorvexGrid::SyncListToQuery()
{
    if (!LookupListVisible() || m_listCol < 0)
        return;
    TQuery *q = m_columns[size_t(m_listCol)].dataSet;
    if (!q || !q->Active() || q->IsEmpty() || q->Eof())
        return;
    const QModelIndex index = m_list->model()->index(q->RecNo() - 1, 1);
    m_list->setCurrentIndex(index);
    m_list->scrollTo(index);
}

void TKorvexGrid::ListMove(int key)
{
    TQuery *q = m_listCol >= 0 ? m_columns[size_t(m_listCol)].dataSet.data() : nullptr;
    if (!q || !q->Active() || q->IsEmpty())
        return;
    const int count = q->RecordCount();
    const int at = q->RecNo();
    const int rowHeight = qMax(1, m_list->rowHeight(count - 1));
    const int page = qMax(1, m_list->viewport()->height() / rowHeight);
    int to = at;
    m_typedUnlisted = false;   // the row moved onto is the person's choice
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        ListNavigating = true;
        to = key == Qt::Key_Up ? at - 1 : at + 1;
    } else {
        to = key == Qt::Key_PageUp ? at - page : at + page;
    }
    MoveToRecNo(*q, qBound(1, to, count));
    SyncListToQuery();
}

void TKorvexGrid::ListClicked(int listRow)
{
    TQuery *q = m_listCol >= 0 ? m_columns[size_t(m_listCol)].dataSet.data() : nullptr;
    if (!q || !q->Active() || q->FieldCount() < 2)
        return;
    MoveToRecNo(*q, listRow + 1);
    m_typedUnlisted = false;
    SetCells(m_col, m_row, q->Fields(1).AsString());
}

void TKorvexGrid::ChooseFromList()
{
    if (!LookupListVisible())
        return;
    const int col = m_listCol, row = m_row;
    TQuery *q = m_columns[size_t(col)].dataSet;
    const bool unlisted = m_typedUnlisted;
    HideLookupList();
    CommitEditor();
    if (!q || !q->Active() || q->FieldCount() < 2)
        return;
    if (unlisted && !ChoiceLocates) {
        // A text that begins no row is not replaced by a row: leaving the cell checks it as typed.
        m_view->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (ChoiceLocates) {
        ChoiceLocates = false;
        if (!q->Locate(q->FieldNames().at(1), Cells(col, row), TQuery::CaseInsensitive)) {
            ShowMessage(QStringLiteral("Invalid selection"));
            SetCells(col, row, QString());
            SetCellId(col, row, 0);
            m_view->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    if (q->Eof())
        return;
    const QString text = q->Fields(1).AsString();
    SetCells(col, row, text);
    if (OnSelectElement)
        OnSelectElement(nullptr, text, col, row);
    SetCellId(col, row, q->Fields(0).AsFloat());
    m_view->setFocus(Qt::OtherFocusReason);
    AutoFill(col, row, false);
    ListNavigating = false;
}

// ---------------------------------------------------------------------------------------------------------------
// Popup actions

void TKorvexGrid::NewValue()
{
    const ColumnDef &d = column(m_col);
    TProGridForm::Instance().ShowValues(d.fromListField, d.fromListDocument, m_databaseName);
    if (d.dataSet) {
        d.dataSet->Close();
        d.dataSet->Open();
    }
}

void TKorvexGrid::RefreshLookup()
{
    ColumnDef &d = column(m_col);
    TQuery *q = d.dataSet;
    if (!q)
        return;
    const int at = q->Active() ? q->RecNo() : 0;
    q->Close();
    d.openFailed = false;
    if (!OpenLookupQuery(m_col, m_row))
        return;
    MoveToRecNo(*q, at);
    if (m_listCol == m_col) {
        d.dataSource->Reload();
        m_list->setColumnHidden(0, d.modeOfEntry != ToBeEntered);
        SyncListToQuery();
    }
}

void TKorvexGrid::Calculate()
{
    const ColumnDef &d = column(m_col);
    if (d.expression.trimmed().isEmpty() || !Parser || !Parser->Evaluate(d.expression))
        return;
    const QString result = Parser->Result.toString();
    SetCells(m_col, m_row, isNumeric(m_col) && result == QLatin1String("0") ? QString() : result);
    FormatNumericCell(m_col, m_row);
}

#include "moc_UKorvexGrid.cpp"
