// TKorvexGrid's drawing: the cell delegate (painting, the cell editors and the keys they pass on) and the
// totals bar under the cells.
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

// A blank date mask passes, so an empty date can be left; other text must match ShortDateFormat in
// full and name a real day, so 31 February fails. The check shows no message, which lets the focus
// handling in eventFilter use it.
bool IsQuietDateValid(const QString &text)
{
    return IsDateTextEmpty(text) || QDate::fromString(text.trimmed(), ShortDateFormat).isValid();
}

} // namespace

namespace KorvexGridInternal {

// ---------------------------------------------------------------------------------------------------------------
// Cell drawing and the cell editor

QWidget *CellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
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
        // Pasted text goes through PasteIntoCell, so it is checked character by character as typed
        // text is. The date editor gets no such hook; eventFilter catches its paste key instead.
        edit->OnPaste = [g = m_grid, edit](const QString &pasted) { g->PasteIntoCell(edit, pasted); };
        line = edit;
    }
    line->setFrame(false);
    line->setFont(m_grid->GetColumnFont(col));
    // Qt declares createEditor const, hence the cast. EditBase reads this pointer to see the text
    // being typed, so a new kind of editor must be recorded here too and must be a QLineEdit.
    const_cast<CellDelegate *>(this)->editor = line;
    return line;
}

void CellDelegate::destroyEditor(QWidget *w, const QModelIndex &index) const
{
    // Qt deletes a closed editor later, from the event loop, so the QPointer would go on holding
    // it for a while. The test keeps the pointer to a newer editor when an older one is destroyed.
    if (w == editor)
        const_cast<CellDelegate *>(this)->editor = nullptr;
    QStyledItemDelegate::destroyEditor(w, index);
}

void CellDelegate::setEditorData(QWidget *w, const QModelIndex &index) const
{
    const QString text = index.data(Qt::EditRole).toString();
    // The model holds an empty text for a blank date while the editor shows its mask; setModelData
    // turns a blank mask back into an empty text, so the mask is not stored.
    if (auto *date = qobject_cast<TPGDate *>(w))
        date->setText(text.trimmed().isEmpty() ? date->EmptyMask() : text);
    else
        static_cast<QLineEdit *>(w)->setText(text);
}

void CellDelegate::setModelData(QWidget *w, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *line = static_cast<QLineEdit *>(w);
    QString text = line->text();
    if (qobject_cast<TPGDate *>(w))
        text = IsDateTextEmpty(text) ? QString() : DateCellMask::CellText(line);
    model->setData(index, text, Qt::EditRole);
}

void CellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int col = index.column();
    // Model rows leave out the fixed rows that grid rows count: with one fixed row, model row 4 is
    // grid row 5, the number OnDrawCell receives.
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
    TGridBox::DrawCellText(painter, rect, m_grid->def(col)->dataType == u'N', text);
    painter->restore();
    // Runs after restore, so the handler draws over the finished cell with the painter's former
    // pen and font, and what it changes on the painter is not undone here.
    if (m_grid->OnDrawCell)
        m_grid->OnDrawCell(col, row, rect, painter);
}

bool CellDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(object);
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The key that opened the editor has been through the grid's handling already.
        if (m_grid->m_forwarding)
            return QStyledItemDelegate::eventFilter(object, event);
        // The comma expression yields true even when the paste fails, so the date editor does not
        // run its own paste as well. Left, Right, Home and End are not navigation here: they stay
        // with the editor's caret.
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

} // namespace KorvexGridInternal

using namespace KorvexGridInternal;

// ---------------------------------------------------------------------------------------------------------------
// Totals bar

void TKorvexGrid::UpdateTotalBar()
{
    QHeaderView *header = m_view->horizontalHeader();
    const int viewWidth = m_view->viewport()->width();
    // logicalIndexAt answers -1 when no column lies at the left edge; the bar then starts from
    // column 0.
    const int first = qMax(0, header->logicalIndexAt(0));
    QList<int> widths;
    QStringList texts;
    for (int c = first; c < ColCount() && RowCount() > FixedRows(); ++c) {
        if (header->isSectionHidden(c) || header->sectionSize(c) <= 0)
            continue;
        // A column that the viewport no longer shows ends the bar.
        const int width = qMin(header->sectionSize(c), viewWidth - header->sectionViewportPosition(c));
        // In a viewport of 300 pixels, a column of 100 at position 250 gets a panel of 50; one at
        // 350 gives -50 and ends the loop.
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
    // Panels are not removed when fewer columns show; the spare ones get width 0 and an empty
    // text. Hidden columns were skipped, so a panel's index is not its column number.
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
    // Only the widths go to 0; the panels and their texts stay until UpdateTotalBar sets them
    // again.
    m_totalBar->SetPanelWidths(QList<int>(m_totalBar->PanelCount(), 0));
}
