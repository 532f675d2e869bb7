// TKorvexGrid's keys and mouse: the inner view's events, entering and leaving the grid, key down, press and up,
// navigation, pasting and the double click.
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

using namespace KorvexGridInternal;

namespace {

// Qt usually reports Shift+Tab as Key_Backtab, so both keys are tested.
bool IsCtrlTab(const QKeyEvent *e)
{
    return (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) && (e->modifiers() & Qt::ControlModifier);
}

// Left, Right, Home and End move the cell only while the view itself has the keys; in an open
// editor they move the caret.
bool IsViewNavigation(int key)
{
    return IsEditorNavigation(key) || key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home ||
           key == Qt::Key_End;
}

} // namespace

namespace KorvexGridInternal {

// ---------------------------------------------------------------------------------------------------------------
// Inner grid

InnerView::InnerView(TKorvexGrid *grid) : QTableView(grid), m_grid(grid)
{
    setObjectName(QStringLiteral("InnerGrid"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // Double click is left out of the triggers because DoubleClick decides between the lookup list
    // and the editor.
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    // With this on, Qt hands Tab to keyPressEvent, and so to HandleKey; without it Tab would move
    // the focus to the next widget.
    setTabKeyNavigation(true);
    setWordWrap(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // Scroll bars that are always there keep the viewport's size, which the totals bar and the
    // page step are computed from, the same when rows or columns are added.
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
    // The base class may open an editor and send it this same key. The flag makes the delegate's
    // eventFilter pass it through, so the handlers and checks do not run twice for one key.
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
        // The base class is not called, so Qt neither selects nor opens anything by itself. While
        // a cell editor is open the view does not take the focus, as that would make the editor
        // lose it before SelectCell runs.
        if (!hasFocus() && !m_grid->CellEditor())
            setFocus(Qt::MouseFocusReason);
        if (m_grid->OnMouseDown)
            m_grid->OnMouseDown(event);
        // OnMouseDown has run for whichever button was pressed, before the cell changes; only the
        // left button moves the cell, and a press outside the cells leaves it where it is.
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
    // The base class is not called, so dragging does not extend or move the selection.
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
    // The base class moves the header first; UpdateTotalBar reads the header's positions and would
    // otherwise lay the panels out for the old scroll position. Vertical scrolling leaves the bar
    // alone.
    QTableView::scrollContentsBy(dx, dy);
    if (dx != 0) {
        RunGuarded([&] {
            m_grid->HideTotals();
            m_grid->UpdateTotalBar();
        });
    }
}

} // namespace KorvexGridInternal

// ---------------------------------------------------------------------------------------------------------------
// Entering and leaving the grid

bool TKorvexGrid::Inside(const QWidget *w) const
{
    // The lookup list is tested separately since it need not be a child of the view: moving from a
    // cell to its list does not count as leaving the grid.
    return w && (w == m_view || m_view->isAncestorOf(w) || (m_list && (w == m_list || m_list->isAncestorOf(w))));
}

void TKorvexGrid::FocusChanged(QWidget *, QWidget *now)
{
    if (!now)
        return; // the window went inactive; the focus comes back to where it was
    // Only a change between inside and outside counts, so moving between the view and its editor
    // does nothing. m_inside is set before the handler runs, so a focus change made within it is
    // compared with the new state.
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
    // ActiveFrame is registered before the enter event fires, so code run by the event can already
    // read it.
    if (Parser)
        Parser->RegisterVariable(QStringLiteral("ActiveFrame"), u'n', QString::number(FrameNo));
    if (OnFireEvent)
        OnFireEvent(FrameName, QStringLiteral("ondcenter"));
    if (OnGridEnter)
        OnGridEnter(this);
    // Frame 3 looks for a column named "validrow3".
    ValidRowColumn = FindColumn(QStringLiteral("validrow") + QString::number(FrameNo));
    // When a selection in progress brought the focus here, selecting again would nest one
    // selection in another. Otherwise the current cell is selected anew with Validation off, and
    // FlagScope puts the old value back.
    if (!m_selecting) {
        FlagScope off(Validation, false);
        SelectCell(m_col, m_row);
    }
    UpdateTotalBar();
}

void TKorvexGrid::GridExit()
{
    // While the lookup list is showing, ActiveRow is not reset and no exit event fires.
    if (LookupListVisible())
        return;
    if (Parser)
        Parser->RegisterVariable(QStringLiteral("ActiveRow"), u'n', QStringLiteral("1"));
    if (OnFireEvent)
        OnFireEvent(FrameName, QStringLiteral("ondcexit"));
}

void TKorvexGrid::ShowPopupItems(int col)
{
    // The items are found by position, so the popup must hold at least three actions in this
    // order: choosing from a list, the column's data set, its expression.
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
    // Both the column and, when OnCanEdit is set, the whole frame must permit entry.
    return def(col)->allowEntry && (!OnCanEdit || OnCanEdit(FrameNo));
}

QString TKorvexGrid::EditBase() const
{
    // A first character replaces the cell's text: the editor opens with all of it selected.
    auto *line = qobject_cast<QLineEdit *>(m_delegate->editor.data());
    if (!line)
        return QString();
    // With "1234" in the editor and "23" selected this gives "14", the text that is left once a
    // typed character replaces the selection.
    QString text = line->text();
    if (line->hasSelectedText())
        text.remove(line->selectionStart(), line->selectedText().size());
    return text;
}

bool TKorvexGrid::AcceptsChar(int col, QChar c, const QString &base) const
{
    const ColumnDef *d = def(col);
    if (d->dataType == u'N') {
        // isDigit also accepts digits of other scripts, so the code is limited to ASCII.
        const bool numeric = (c.isDigit() && c.unicode() < 0x80) || c == u'.' || c == u'+' || c == u'-' || c == u',';
        if (!numeric)
            return false;
    }
    if (d->dataType == u'D')
        return true; // the date editor keeps its own mask
    // The character is tried at the end, not at the caret. In a numeric column of width 3 with 2
    // decimals, "123" takes "." but not "4": width limits the digits before the point, decimals
    // those after it.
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
            // Set before the handler and NavigateKey run, and NavigateKey's answer is ignored: a
            // navigation key that cannot move is still used up and does not reach Qt's own
            // handling.
            used = true;
            // Tab and Enter reach the owner's key handler first, which may take them over.
            const int key = event->key();
            const bool plain = !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
            if (OnKeyPress && plain && (key == Qt::Key_Tab || key == Qt::Key_Return || key == Qt::Key_Enter)) {
                QChar c = key == Qt::Key_Tab ? QChar(u'\t') : QChar(u'\r');
                OnKeyPress(this, c);
                // The handler takes the key over by clearing the character; the cell then stays.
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
    // In a column closed to entry these keys end here, before OnKeyDown, the list and the
    // navigation; Tab, Enter, Left and Right still get through.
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
        // Tab takes the list's row and, by answering false, goes on to NavigateKey, whereas Enter
        // above takes the row and stays in the cell.
        ChooseFromList();
        return false; // and the cell moves on
    // The press is swallowed so that it does not close the editor; KeyUp closes the list when the
    // key is released.
    case Qt::Key_Escape:
        return true;
    default:
        return false;
    }
}

bool TKorvexGrid::KeyPress(QKeyEvent *event)
{
    const QString text = event->text();
    // The answer true drops the key, false lets the view or editor insert it. Control and Alt
    // combinations are shortcuts, not text, so they skip the checks.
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
    // Backspace only shortens the text, so it needs no check of width and does not open the list.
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
        // The second field is searched for a row beginning with the text as it will be: base "C"
        // and key "a" look for "Ca", ignoring case. The first field supplies the id. A query with
        // fewer than two fields is not searched.
        m_typedUnlisted =
            q->FieldCount() >= 2 && !q->Locate(q->FieldNames().at(1), base + c, TQuery::CaseInsensitive | TQuery::PartialKey);
        if (m_typedUnlisted) {
            // No row begins with the text: the list shows none as current, and choosing leaves the text to be checked.
            q->First();
            SetCellId(col, m_row, 0);
            m_list->clearSelection();
            m_list->setCurrentIndex(QModelIndex());
        } else {
            // Locate has left the query on the matching row, so the id is read from there before
            // the list is moved to it; an empty or exhausted query gives id 0.
            SetCellId(col, m_row, q->IsEmpty() || q->Eof() ? 0 : q->Fields(0).AsFloat());
            SyncListToQuery();
        }
    }
    return false;
}

void TKorvexGrid::KeyUp(QKeyEvent *event)
{
    const int key = event->key();
    // KeyDown swallowed the press, so the frame changes here, 0 for back and 1 for forward.
    // Control must still be down when Tab is released; letting go of Control first does nothing.
    if (event->modifiers() & Qt::ControlModifier && OnFrameKey) {
        if (key == Qt::Key_Backtab || (key == Qt::Key_Tab && (event->modifiers() & Qt::ShiftModifier)))
            OnFrameKey(0, FrameNo);
        else if (key == Qt::Key_Tab)
            OnFrameKey(1, FrameNo);
    }
    if (key == Qt::Key_Escape && LookupListVisible()) {
        const int col = m_listCol;
        HideLookupList();
        // Closing the list clears the id only if both the stored text and the text being edited
        // are blank; otherwise the cell keeps its id.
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
    // A viewport of 410 pixels with rows of 20 gives a page of 20 rows. The inner qMax prevents
    // division by zero, the outer one makes a page at least one row.
    const int page = qMax(1, m_view->viewport()->height() / qMax(1, DefaultRowHeight()));
    switch (key) {
    case Qt::Key_Tab:
        // Tab in the last column goes to column 0 of the next row, and Shift+Tab in column 0 to
        // the last column of the row before. The arrow cases test the limits first, but these pass
        // the row on as it is.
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
        // Clamped to the first data row: from row 5 with one fixed row and a page of 20, -15
        // becomes 1.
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
    // A blank date's mask characters are not text: the paste starts from an empty string at caret
    // 0, with -1 for no selection.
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
                     // The whole text with the character at its real position must fit, not just
                     // the character; the empty base makes AcceptsChar judge the character by
                     // itself.
                     QString after = t;
                     after.insert(at, c);
                     return AcceptsChar(col, c, QString()) && TextFits(def(col)->dataType, after, def(col)->width, def(col)->decimals);
                 },
                 result, resultCaret);
    // A date such as 01/02/2024 has ten characters, so a longer result is refused. A refusal
    // leaves the editor's text as it was, with no part of the paste in it.
    if (!typed || (date && result.size() > 10)) {
        Dialogs::instance().Beep();
        ShowMessage(caption(col) + QStringLiteral(" [") + def(col)->name + QStringLiteral("] : ") + PasteRefusedMessage);
        return;
    }
    line->setText(result);
    // setText puts the caret at the end, so the position is set after it.
    line->setCursorPosition(resultCaret);
}

void TKorvexGrid::DoubleClick()
{
    if (LookupListVisible()) {
        ChooseFromList();
    } else {
        const ColumnDef *d = def(m_col);
        // A list column opens its list on the first row and takes that row's id, or 0 if there are
        // no rows; if the query cannot be opened, no plain editor opens instead.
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
    // Runs after the grid's own handling, even when the cell allowed no entry and nothing opened.
    if (OnDblClick)
        OnDblClick();
}
