/*
 * Shows the engine's result grid in a table view and keeps the two in step. The model copies no
 * cells: it reads the engine's grid on each request and shifts rows by the number of fixed rows,
 * which become the header. The view writes the user's column widths, scroll position and current
 * cell back into that grid. While Reload and showEngineCell move things themselves, m_reloading
 * blocks this way back, so that the engine's own values are not overwritten.
 */
#include "query/ui/ResultGridModel.h"

#include "query/ResultCellStyle.h"
#include "query/ResultGrid.h"
#include "query/UTreeKorvexQuery.h"
#include "query/uKorvexQuery.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <memory>

// ---------------------------------------------------------------------------------------------------------------
// Model

ResultGridModel::ResultGridModel(TKorvexQuery &engine, QObject *parent)
    : QAbstractTableModel(parent)
    , m_engine(&engine)
{
}

const ResultGrid *ResultGridModel::grid() const
{
    // Asked anew each time and not kept, so a grid replaced by the engine is picked up. The
    // callers have to cope with null.
    return m_engine->Grid();
}

void ResultGridModel::SetEngine(TKorvexQuery &engine)
{
    beginResetModel();
    m_engine = &engine;
    endResetModel();
}

void ResultGridModel::Reload()
{
    // The cells have already changed in the engine's grid; the empty reset only makes the views
    // read them again. It also drops the current index, which the view restores in showEngineCell.
    beginResetModel();
    endResetModel();
}

int ResultGridModel::GridRow(int modelRow) const
{
    // With two fixed rows, model row 0 is grid row 2.
    return modelRow + (grid() ? grid()->FixedRows() : 0);
}

int ResultGridModel::ModelRow(int gridRow) const
{
    // The result is negative for a heading row, so callers clamp it before they use it as an
    // index.
    return gridRow - (grid() ? grid()->FixedRows() : 0);
}

int ResultGridModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !grid())
        return 0;
    return std::max(grid()->RowCount() - grid()->FixedRows(), 0);
}

int ResultGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !grid() ? 0 : grid()->ColCount();
}

QVariant ResultGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !grid())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return grid()->Cell(index.column(), GridRow(index.row()));
    return {};
}

QVariant ResultGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || !grid())
        return {};
    QStringList lines;
    // Several fixed rows become one heading with a line for each row.
    for (int r = 0; r < grid()->FixedRows(); ++r)
        lines << grid()->Cell(section, r);
    return lines.join(u'\n');
}

// ---------------------------------------------------------------------------------------------------------------
// Delegate

ResultGridDelegate::ResultGridDelegate(TKorvexQuery &engine, ResultGridModel &model, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_engine(&engine)
    , m_model(model)
{
}

void ResultGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int row = m_model.GridRow(index.row());
    const bool current = m_engine->FocusedCellSelected
        && (option.state.testFlag(QStyle::State_HasFocus) || option.state.testFlag(QStyle::State_Selected));
    const TResultCellStyle style = ResultCellStyle(*m_engine, index.column(), row, current, option.font);
    painter->save();
    painter->fillRect(option.rect, style.Background.isValid() ? style.Background : option.palette.base().color());
    // Column 1 of a tree query: the tree's lines, its picture and the node's text as the tree grid says.
    if (auto *tree = dynamic_cast<TTreeKorvexQuery *>(m_engine); tree && index.column() == 1) {
        // The drawing is relative to the cell's corner, so the painter is moved there first, and
        // the clip and text positions are given from 0, 0. A cell the tree does not draw falls
        // through to the plain drawing below.
        const TTreeCellDrawing d = tree->TreeGrid().DrawTreeCell(1, row, option.rect.size());
        if (d.Drawn) {
            painter->translate(option.rect.topLeft());
            painter->setClipRect(QRect(QPoint(0, 0), option.rect.size()));
            painter->setPen(QPen(d.Pen, 1));
            painter->drawLines(d.Lines);
            if (d.Sign != TTreeCellDrawing::Picture::None)
                painter->drawImage(d.PictureAt, d.Sign == TTreeCellDrawing::Picture::Plus ? tree->TreeGrid().PlusPicture
                                                                                            : tree->TreeGrid().MinusPicture);
            QFont font = option.font;
            font.setBold(d.Bold);
            painter->setFont(font);
            painter->setPen(d.TextColour);
            // The text gets what is left to the right of its start: in a cell 100 wide with the
            // text at x 30, 70 remain.
            painter->drawText(QRect(d.TextAt, QSize(option.rect.width() - d.TextAt.x(), option.rect.height() - d.TextAt.y())),
                              Qt::AlignLeft | Qt::AlignTop, d.Text);
            painter->restore();
            return;
        }
    }
    painter->setFont(style.Font);
    painter->setPen(style.Text);
    const QRect r = option.rect.adjusted(2, 1, -2, -1);
    // Column 0 shows a sign and not its text; when a row has both, the mark hides the drill sign.
    if (index.column() == 0) {
        if (style.MarkPicture)
            painter->drawText(r, Qt::AlignCenter, QStringLiteral("\u2713"));
        else if (style.DrillPicture)
            painter->drawText(r, Qt::AlignCenter, QStringLiteral("\u25B6"));
    } else {
        painter->drawText(r, int(style.Alignment), index.data().toString());
    }
    painter->restore();
}

// ---------------------------------------------------------------------------------------------------------------
// View

TResultGridView::TResultGridView(TKorvexQuery &engine, QWidget *parent)
    : QTableView(parent)
    , m_engine(&engine)
    , m_model(new ResultGridModel(engine, this))
{
    setObjectName(QStringLiteral("StringGrid1"));
    setModel(m_model);
    m_delegate = new ResultGridDelegate(engine, *m_model, this);
    setItemDelegate(m_delegate);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setHighlightSections(false);
    setWordWrap(false);
    // A width the user drags is the grid's width, which the engine writes back when the level or window closes.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { keepViewRows(); });
    // Reload sets widths too, and column 0's fixed 20 would then replace the grid's own width,
    // hence the m_reloading test. A hidden column's size of 0 must not replace its stored width
    // either.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (!m_reloading && m_engine->Grid() && !isColumnHidden(section))
            const_cast<ResultGrid *>(m_engine->Grid())->SetColWidth(section, size);
    });
}

void TResultGridView::SetEngine(TKorvexQuery &engine)
{
    // View, delegate and model have to point to the same engine before Reload, because painting
    // uses the delegate's engine with the model's row numbers.
    m_engine = &engine;
    m_delegate->SetEngine(engine);
    m_model->SetEngine(engine);
    Reload();
}

void TResultGridView::keepViewRows()
{
    auto *grid = const_cast<ResultGrid *>(m_engine->Grid());
    if (!grid || m_reloading)
        return;
    const int height = std::max(verticalHeader()->defaultSectionSize(), 1);
    // Full rows only: a viewport 410 high with rows of 20 gives 20. Without any row rowAt gives
    // -1, which is taken as model row 0.
    grid->SetVisibleRowCount(viewport()->height() / height);
    const int top = rowAt(0);
    grid->SetTopRow(m_model->GridRow(std::max(top, 0)));
}

void TResultGridView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    keepViewRows();
}

void TResultGridView::mousePressEvent(QMouseEvent *event)
{
    // The base class moves the current cell first, so GridClick finds the clicked cell in the
    // engine's grid. The repaint is needed because the model does not announce what the click
    // changed.
    QTableView::mousePressEvent(event);
    if (indexAt(event->position().toPoint()).isValid()) {
        m_engine->GridClick();
        viewport()->update();
    }
}

void TResultGridView::run(const std::function<void()> &work)
{
    // A RunAction must call the work before it returns: keyPressEvent passes a lambda that refers
    // to its local variables and reads the outcome right afterwards.
    if (RunAction)
        RunAction(work);
    else
        work();
}

void TResultGridView::Reload()
{
    m_reloading = true;
    m_model->Reload();
    if (const ResultGrid *grid = m_engine->Grid()) {
        for (int c = 0; c < grid->ColCount(); ++c) {
            const int w = grid->ColWidth(c);
            // The tag column is for the engine and is hidden whatever its width; other columns are
            // hidden by a negative one.
            const bool hidden = c == grid->TagColumn() || w < 0;
            setColumnHidden(c, hidden);
            if (!hidden)
                setColumnWidth(c, c == 0 ? 20 : w);
        }
    }
    m_reloading = false;
    showEngineCell();
}

void TResultGridView::showEngineCell()
{
    const ResultGrid *grid = m_engine->Grid();
    if (!grid || m_model->rowCount() == 0)
        return;
    // The engine's row may lie in the headings or past the end: with one fixed row, grid row 0
    // gives -1 and is clamped to 0. The test for no rows above keeps the upper limit from going
    // below the lower one.
    const int row = std::clamp(m_model->ModelRow(grid->Row()), 0, m_model->rowCount() - 1);
    const int col = std::clamp(grid->Col(), 0, std::max(grid->ColCount() - 1, 0));
    m_reloading = true;
    // The engine's top row first (the scroll range of the rows just read), the current cell then scrolls into view
    // only when it is outside.
    updateGeometries();
    verticalScrollBar()->setValue(std::max(m_model->ModelRow(grid->TopRow()), 0));
    setCurrentIndex(m_model->index(row, col));
    m_reloading = false;
    // Called after the flag is cleared, since it does nothing while the flag is set; it stores the
    // top row the view really reached.
    keepViewRows();
}

int TResultGridView::FirstVisibleColumn() const
{
    const ResultGrid *grid = m_engine->Grid();
    // Leaves out the mark and the tag column; 0 means that no column between them is visible.
    for (int c = 1; grid && c < grid->TagColumn(); ++c)
        if (!isColumnHidden(c))
            return c;
    return 0;
}

int TResultGridView::LastVisibleColumn() const
{
    const ResultGrid *grid = m_engine->Grid();
    for (int c = grid ? grid->TagColumn() - 1 : 0; c >= 1; --c)
        if (!isColumnHidden(c))
            return c;
    return 0;
}

void TResultGridView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // Moves made by the view itself are not passed on. For the user's moves the grid gets the cell
    // before OnCellChanged runs, so the callback can read it there.
    if (m_reloading || !current.isValid() || !m_engine->Grid())
        return;
    const_cast<ResultGrid *>(m_engine->Grid())->SetCurrentCell(current.column(), m_model->GridRow(current.row()));
    if (OnCellChanged)
        OnCellChanged();
}

void TResultGridView::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Tab && event->modifiers() == Qt::NoModifier) {
        // Tab walks the visible columns; from the last one it goes to the first column of the next row.
        const QModelIndex at = currentIndex();
        if (at.isValid() && at.column() >= LastVisibleColumn()) {
            // In the last row the walk stays in that row and starts again at its first visible
            // column.
            const int row = std::min(at.row() + 1, m_model->rowCount() - 1);
            setCurrentIndex(m_model->index(row, std::max(FirstVisibleColumn(), 1)));
        } else if (at.isValid()) {
            int c = at.column() + 1;
            // With column 2 hidden, a step from column 1 tries 2 and lands on 3.
            while (c < LastVisibleColumn() && isColumnHidden(c))
                ++c;
            setCurrentIndex(m_model->index(at.row(), c));
        }
        event->accept();
        return;
    }
    // The engine sees the key before the table does. The view is reloaded only when the engine
    // took it; otherwise the key gets its usual meaning in the base class.
    bool taken = false;
    run([&] {
        taken = m_engine->handleKey(key, event->modifiers());
        if (taken)
            Reload();
    });
    if (taken) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TResultGridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex at = indexAt(event->position().toPoint());
    // Making the cell current also sets it in the engine's grid, so GridDblClick acts on the cell
    // under the mouse. Beside the cells, the engine still gets the call with its current cell
    // unchanged.
    if (at.isValid())
        setCurrentIndex(at);
    run([this] {
        m_engine->GridDblClick();
        Reload();
    });
    event->accept();
}
