/*
 * Joins a line edit to a drop-down table over a query, so that a value can be typed, searched for
 * or picked. The edit's events arrive in eventFilter: a key press opens, closes or walks the list,
 * the release searches for the typed text, and focus changes run Enter and Leave. The query's
 * current record is the shared position: grid row and field text are brought into line with it.
 * Enter must run before Leave, because it stores the text and resets the refusal count that Leave
 * works with.
 */
#include "platform/ui/ListPicker.h"

#include "platform/Exception.h"
#include "platform/TQuery.h"
#include "platform/ui/Guard.h"
#include "platform/ui/QueryTableModel.h"

#include "platform/Dialogs.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>

namespace {

bool IsFloatValue(const QVariant &v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

bool IsNumberValue(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// Key press and key release both ask this, so a key that walked the list on its press does not
// start a search on its release.
bool IsNavigationKey(int key)
{
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
}

// Keys that close the list instead of opening it.
bool IsHidingKey(int key, Qt::KeyboardModifiers mods)
{
    if ((key == Qt::Key_Shift && (mods & Qt::ShiftModifier)) || (key == Qt::Key_Control && (mods & Qt::ControlModifier)) ||
        (key == Qt::Key_Alt && (mods & Qt::AltModifier)))
        return true;
    // With a modifier held, the keys below no longer hide the list: Delete closes it, Shift+Delete
    // does not.
    if (mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
        return false;
    return (key >= Qt::Key_F1 && key <= Qt::Key_F12) || key == Qt::Key_Insert || key == Qt::Key_Delete ||
           key == Qt::Key_CapsLock || key == Qt::Key_NumLock || key == Qt::Key_ScrollLock || key == Qt::Key_Pause;
}

} // namespace

TListPicker::TListPicker(QWidget *parent) : QWidget(parent)
{
    resize(125, 20);
    InnerEdit = new TFilteredLineEdit(this);
    InnerEdit->setObjectName(QStringLiteral("InnerEdit"));
    InnerEdit->setGeometry(0, 0, width(), height());
    InnerEdit->setFocusPolicy(Qt::StrongFocus);
    // Focus, key and double-click handling all hang on this filter; the edit itself knows nothing
    // of the list.
    InnerEdit->installEventFilter(this);
    // Setting the focus on the picker puts it in the edit, which is what GiveFocusBack relies on.
    setFocusProxy(InnerEdit);
    setFocusPolicy(Qt::StrongFocus);

    m_model = new TQueryTableModel(this);
    DropGrid = new QTableView(this);
    DropGrid->setObjectName(QStringLiteral("FLEFDGSearchGrid"));
    DropGrid->setModel(m_model);
    DropGrid->setFocusPolicy(Qt::ClickFocus);
    DropGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DropGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DropGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    DropGrid->verticalHeader()->hide();
    DropGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DropGrid->horizontalHeader()->setStretchLastSection(true);
    DropGrid->hide();
    // Watched for the loss of its focus, which sends the list back to the picker.
    DropGrid->installEventFilter(this);
    DropGrid->move(0, height() + 5);
    SetScrollableRows(6);
    DropGrid->resize(width(), DropGrid->height());
    // A single click takes the row and leaves the list open; the double click also closes it and
    // reports the selection.
    connect(DropGrid, &QTableView::clicked, this, Guarded([this](const QModelIndex &index) { TakeGridRow(index.row()); }));
    connect(DropGrid, &QTableView::doubleClicked, this, Guarded([this](const QModelIndex &index) {
                TakeGridRow(index.row());
                HideList();
                DoSelect();
            }));
}

TListPicker::~TListPicker()
{
    // The open list belongs to the window while shown; it goes with the control.
    if (DropGrid && DropGrid->parent() != this)
        delete DropGrid.data();
    // The query is closed here but not deleted.
    if (m_query && m_query->Active())
        m_query->Close();
}

QColor TListPicker::Color() const
{
    return InnerEdit->palette().color(QPalette::Base);
}

void TListPicker::SetColor(const QColor &colour)
{
    if (colour == Color())
        return;
    QPalette p = InnerEdit->palette();
    p.setColor(QPalette::Base, colour);
    InnerEdit->setPalette(p);
}

void TListPicker::SetScrollableRows(int rows)
{
    m_scrollableRows = rows;
    // Space for one more row than asked for: 6 rows give 21 * 6 + 21 = 147 pixels.
    if (DropGrid)
        DropGrid->resize(DropGrid->width(), 21 * rows + 21);
}

QString TListPicker::Text() const
{
    return InnerEdit->text();
}

void TListPicker::SetText(const QString &text)
{
    // Setting the same text again would still move the cursor to the end and drop the selection,
    // so it is skipped.
    if (text != InnerEdit->text())
        InnerEdit->setText(text);
}

void TListPicker::SetBorderStyle(bool single)
{
    if (single == m_singleBorder)
        return;
    m_singleBorder = single;
    InnerEdit->setFrame(single);
}

bool TListPicker::ReadOnly() const
{
    return InnerEdit->isReadOnly();
}

void TListPicker::SetReadOnly(bool on)
{
    InnerEdit->setReadOnly(on);
    // Tab passes over a read-only field, while a click can still enter it.
    InnerEdit->setFocusPolicy(on ? Qt::ClickFocus : Qt::StrongFocus);
}

void TListPicker::SetListWidth(int pixels)
{
    // Zero means no wish, and the present width stays.
    if (pixels == 0)
        return;
    m_listWidth = pixels;
    DropGrid->resize(pixels, DropGrid->height());
}

void TListPicker::SetListHeight(int pixels)
{
    if (pixels == 0)
        return;
    m_listHeight = pixels;
    DropGrid->resize(DropGrid->width(), pixels);
}

bool TListPicker::HasRows() const
{
    // The other methods test this before they read fields or move the record, as it covers a
    // missing, closed and empty query at once.
    return m_query && m_query->Active() && !m_query->IsEmpty();
}

bool TListPicker::Column0IsFloat() const
{
    return HasRows() && !m_query->Eof() && m_query->FieldCount() > 0 && IsFloatValue(m_query->Fields(0).Value());
}

bool TListPicker::Column0IsNumber() const
{
    return HasRows() && !m_query->Eof() && m_query->FieldCount() > 0 && IsNumberValue(m_query->Fields(0).Value());
}

QString TListPicker::DisplayFieldName() const
{
    // A column out of range is brought back into it: with 3 fields, 5 becomes 2. The query must be
    // set and have at least one field.
    const int column = qBound(0, DisplayColumn, m_query->FieldCount() - 1);
    return m_query->FieldNames().at(column);
}

QString TListPicker::CurrentDisplay() const
{
    // Past the last record, or with a column the query lacks, the answer is empty text; the column
    // is not clamped as it is in DisplayFieldName.
    if (!HasRows() || m_query->Eof() || DisplayColumn >= m_query->FieldCount())
        return QString();
    return m_query->Fields(DisplayColumn).AsString();
}

void TListPicker::HideIdColumn()
{
    // The first column is hidden only while the second is the one displayed. Enter can change
    // DisplayColumn, so this is applied again each time the list is shown.
    if (DisplayColumn == 1)
        DropGrid->hideColumn(0);
    else
        DropGrid->showColumn(0);
}

void TListPicker::SyncGrid()
{
    if (!HasRows() || m_query->Eof())
        return;
    // Record numbers start at 1 and grid rows at 0.
    const int row = m_query->RecNo() - 1;
    const QModelIndex index = m_model->index(row, qMin(DisplayColumn, m_model->columnCount() - 1));
    DropGrid->setCurrentIndex(index);
    DropGrid->selectRow(row);
    DropGrid->scrollTo(index);
}

void TListPicker::TakeGridRow(int row)
{
    if (!HasRows())
        return;
    // The record moves first, because CurrentDisplay reads the text from it. A row taken from the
    // grid is a real choice, so the mark of unlisted typing is cleared.
    MoveToRecNo(*m_query, row + 1);
    m_typedUnlisted = false;
    SetText(CurrentDisplay());
}

void TListPicker::MoveGridToWindow()
{
    QWidget *owner = window();
    // As a child of the picker the list would be cut off at the field's edges, so the window
    // carries it while it is open. Changing the parent hides a widget, which is why this is done
    // only when needed and is followed by a show.
    if (DropGrid->parentWidget() != owner)
        DropGrid->setParent(owner);
}

void TListPicker::GiveListBack()
{
    DropGrid->hide();
    if (DropGrid->parentWidget() != this)
        DropGrid->setParent(this);
}

void TListPicker::HideList()
{
    if (DropGrid)
        DropGrid->hide();
}

void TListPicker::PositionList()
{
    QWidget *owner = window();
    // The list's coordinates are those of the window, so the field's corner is translated first. A
    // DropLeft or DropTop of 0 counts as not set and falls back to the field's position.
    const QPoint at = mapTo(owner, QPoint(0, 0));
    int left = DropLeft != 0 ? DropLeft : at.x();
    int top = DropTop != 0 ? DropTop : at.y() + height() + 5;
    // Never narrower than the field it belongs to.
    const int w = qMax(width(), DropWidth > 0 ? DropWidth : DropGrid->width());
    const int h = DropHeight > 0 ? DropHeight : DropGrid->height();
    // Pushed left by as much as it sticks out: a 150 pixel list at 300 in a window 400 wide moves
    // to 250.
    if (left + w > owner->width())
        left -= left + w - owner->width();
    // Without room below, the list goes above the field. For a 20 pixel field at 250 and a list of
    // 147, top goes from 275 to 103, so the list ends at 250, where the field begins.
    if (owner->height() < top + h)
        top = top - height() - h - 5;
    DropGrid->setGeometry(qMax(0, left), qMax(0, top), w, h);
}

void TListPicker::ShowListPlaced()
{
    // The list must belong to the window before it is positioned, since the geometry is in window
    // coordinates. The current row is marked last, when size and columns are settled.
    MoveGridToWindow();
    HideIdColumn();
    PositionList();
    DropGrid->show();
    DropGrid->raise();
    SyncGrid();
}

void TListPicker::WalkList(int key)
{
    // The tests against the first and last record keep the query from running off its end, where
    // CurrentDisplay would give empty text. With 10 records and 6 rows, Page Down from record 9
    // stops at 10 and Page Up from there goes to 4.
    if (key == Qt::Key_Up) {
        if (m_query->RecNo() > 1)
            m_query->Prior();
    } else if (key == Qt::Key_Down) {
        if (m_query->RecNo() < m_query->RecordCount())
            m_query->Next();
    } else if (key == Qt::Key_PageUp) {
        if (m_query->RecNo() > 1)
            MoveToRecNo(*m_query, qMax(1, m_query->RecNo() - m_scrollableRows));
    } else if (m_query->RecNo() < m_query->RecordCount()) {
        MoveToRecNo(*m_query, qMin(m_query->RecordCount(), m_query->RecNo() + m_scrollableRows));
    }
    SetText(CurrentDisplay());
    SyncGrid();
}

void TListPicker::FollowTyping()
{
    try {
        // Looks for the first row that begins with the text, in any case, and leaves the field's
        // text alone; typing "sm" can make Smith current. Empty text goes back to the first
        // record. A failed search sets m_typedUnlisted, which later keeps CheckChoice from taking
        // the current row in place of what was typed.
        const QString typed = Text().trimmed();
        m_typedUnlisted = false;
        if (typed.isEmpty())
            m_query->First();
        else
            m_typedUnlisted = !m_query->Locate(DisplayFieldName(), typed, TQuery::CaseInsensitive | TQuery::PartialKey);
        if (m_typedUnlisted) {
            // No row begins with the text: the list shows none as current, and leaving takes none.
            DropGrid->clearSelection();
            DropGrid->setCurrentIndex(QModelIndex());
        } else {
            SyncGrid();
        }
    } catch (const Exception &) {
        // The search follows the typing as far as it can.
    }

}

void TListPicker::SetSearchQuery(TQuery *query)
{
    m_query = query;
    try {
        m_model->SetQuery(query);
    } catch (const Exception &) {
        // The binding is kept; the list shows what it can.
    }
}

void TListPicker::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    InnerEdit->setGeometry(0, 0, width(), height());
}

void TListPicker::PrepareList()
{
    // The setup is done once per visit; Leave clears the mark so that the next visit does it
    // again.
    if (ListPrepared)
        return;
    ListPrepared = true;
    if (m_query && m_query->Active()) {
        PrepareColumns();
        m_model->SetQuery(m_query);
        HideIdColumn();
        SyncGrid();
    }
}

// Works in two steps: first the key decides whether the list is shown or hidden, then it may walk
// the list, close it or select. True means the key is used up. A letter opens the list and answers
// false, so the edit still receives it.
bool TListPicker::ListKeyDown(QKeyEvent *event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (InnerEdit->hasFocus()) {
        PrepareList();
        if (!HasRows()) {
            HideList();
        } else {
            MoveGridToWindow();
            const bool ctrlTab = (key == Qt::Key_Tab || key == Qt::Key_Backtab) && (mods & Qt::ControlModifier);
            if (IsHidingKey(key, mods))
                HideList();
            else if (ctrlTab && PassesFrameKey())
                return false;
            else
                ShowListPlaced();
        }
    }
    if (m_query && IsNavigationKey(key)) {
        // Walking keys are used up even when there is nothing to walk, so the edit does not see
        // them. Holding Alt, Ctrl and Shift together stops the walking as well.
        const Qt::KeyboardModifiers all = Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier;
        if ((mods & all) != all && HasRows())
            WalkList(key);
        return true;
    }
    // Escape is not among the hiding keys, so the step above may just have shown the list; closing
    // it has to come after that.
    if (key == Qt::Key_Escape) {
        HideList();
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (HasRows() && !m_query->Eof()) {
            // The record's own text replaces what was typed before the selection is reported, so
            // DoSelect finds field and record in agreement.
            SetText(CurrentDisplay());
            HideList();
            DoSelect();
        }
        return false; // the inner edit drops it; the window's key handling sees it
    }
    return false;
}

void TListPicker::ListKeyUp(int key)
{
    if (IsNavigationKey(key))
        m_typedUnlisted = false;   // the row moved onto is the person's choice
    // A walking key must not search: the search would leave the row just reached for the first one
    // that matches its text.
    if (ReadOnly() || IsNavigationKey(key) || !m_query)
        return;
    if (!HasRows()) {
        GiveListBack();
        return;
    }
    // The search waits for the release because on the press the edit does not yet hold the new
    // character.
    FollowTyping();
}

void TListPicker::DoubleClick()
{
    if (ReadOnly())
        return;
    PrepareList();
    if (!HasRows())
        return;
    // A second double click closes the list again.
    if (ListVisible()) {
        HideList();
        return;
    }
    ShowListPlaced();
    InnerEdit->setFocus(Qt::OtherFocusReason);
}

bool TListPicker::eventFilter(QObject *watched, QEvent *event)
{
    // Stays false if the work raises an error, so the event then goes on to the edit.
    bool consumed = false;
    RunGuarded([&] {
        if (watched == InnerEdit) {
            switch (event->type()) {
            case QEvent::FocusIn: {
                const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
                m_focused = true;
                // A closing popup, such as the context menu, gives the focus back without this
                // being a new visit.
                if (reason == Qt::PopupFocusReason)
                    break;
                // Coming back to the window continues the visit that was interrupted by leaving
                // it. Running Enter here would replace the stored text and forget earlier
                // refusals.
                if (reason == Qt::ActiveWindowFocusReason && m_away) {
                    m_away = false;
                    break;
                }
                // After a refusal the picker takes the focus back itself. Enter is skipped then,
                // as it would reset the refusal count and the text that Leave compares with.
                if (!m_focusReturned)
                    Enter();
                break;
            }
            case QEvent::FocusOut: {
                const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
                if (!m_focused || reason == Qt::PopupFocusReason)
                    break;
                if (reason == Qt::ActiveWindowFocusReason) {
                    // Switching to another window is not leaving the field, so the choice is not
                    // checked; m_away lets the matching FocusIn know.
                    m_away = true;
                    break;
                }
                m_focused = false;
                Leave();
                break;
            }
            case QEvent::KeyPress: {
                auto *key = static_cast<QKeyEvent *>(event);
                if (ReadOnly())
                    consumed = key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab;
                else
                    consumed = ListKeyDown(key) || key->key() == Qt::Key_Escape || IsAltAccelerator(key);
                break;
            }
            case QEvent::KeyRelease:
                ListKeyUp(static_cast<QKeyEvent *>(event)->key());
                break;
            case QEvent::MouseButtonDblClick:
                DoubleClick();
                break;
            default:
                break;
            }
        } else if (event->type() == QEvent::FocusOut && qobject_cast<QTableView *>(watched) && watched == DropGrid) {
            // The list loses its focus also while it is destroyed, when it is no table any more: it is looked at
            // (and compared with the pointer to it) only while it still is one, and then it is given back.
            if (QApplication::focusWidget() != watched)
                GiveListBack();
        }
    });
    return consumed || QWidget::eventFilter(watched, event);
}

void TListPicker::Enter()
{
    // Leave compares with this text to see whether the field was changed during the visit.
    m_enterText = Text();
    m_refusals = 0;
    m_typedUnlisted = false;
    if (!m_query)
        return;
    if (!m_query->Active())
        m_query->Open();
    // A first column that is not a number is taken as the text to show; a numeric one leaves
    // DisplayColumn as set.
    if (HasRows() && !Column0IsNumber())
        DisplayColumn = 0;
}

// Answers whether the field may be left, trying the cheapest test first. An empty query clears the
// field and lets go; a blank text, or a query with fewer than two fields, passes unchecked. After
// that the text must be that of the current record or a whole value of the second field.
bool TListPicker::CheckChoice()
{
    if (!m_query || !m_query->Active())
        return true;
    if (m_query->IsEmpty()) {
        SetText(QString());
        return true;
    }
    if (Text().trimmed().isEmpty() || m_query->FieldCount() < 2)
        return true;
    if (!m_query->Eof() && CurrentDisplay() == Text())
        return true;
    // Case is ignored and the text is not rewritten, so "smith" stays as typed when the record
    // says Smith. A match also makes that record current.
    if (m_query->Locate(m_query->FieldNames().at(1), Text(), TQuery::CaseInsensitive))
        return true;
    // With the list open, its current row stands in for a text that matched nothing, unless the
    // last typing found no row at all.
    if (ListVisible() && !m_typedUnlisted && !m_query->Eof()) {
        SetText(m_query->Fields(1).AsString());
        return true;
    }
    return false;
}

void TListPicker::GiveFocusBack()
{
    if (isVisible() && !ReadOnly())
        setFocus(Qt::OtherFocusReason);
}

void TListPicker::Leave()
{
    m_focusReturned = false;
    // Compared with the text at entry, not at the last attempt: a changed text starts from zero on
    // each leave and is refused as long as it is wrong. A wrong text that was already there on
    // entry is refused once and then let go.
    if (Text() != m_enterText)
        m_refusals = 0;
    const int refusalsBefore = m_refusals;
    // Noted before a message can open, because the message box takes the focus itself.
    const bool listHasFocus = DropGrid && QApplication::focusWidget() == DropGrid;
    // The count rises only when the check fails. For an unchanged wrong text the first leave finds
    // 0, shows the message and makes it 1; the second finds 1 and stays silent.
    if (!CheckChoice() && m_refusals++ == 0) {
        ShowMessage(QStringLiteral("Invalid selection in field ") + objectName());
        m_focusReturned = true;
        GiveFocusBack();
    }
    ListPrepared = false;
    // When the focus went to the list by a click, the list has to stay up so that the row can be
    // picked; otherwise it is hidden and returned to the picker.
    if (listHasFocus)
        ShowListPlaced();
    else
        GiveListBack();
    // Only the leave that raised the refusal holds the picker; leaving again unchanged goes on.
    if (refusalsBefore == 0 && m_refusals > 0) {
        if (m_focusReturned)
            GiveFocusBack();
        return;
    }
    // Reached only when the leave goes ahead, so a refused choice does not trigger the handler.
    if (OnLeave)
        OnLeave();
}
