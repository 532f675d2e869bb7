/*
 * Runs the entry cycle of a list-bound field from the focus, key and paste events of its inner
 * edit. Entering remembers the text and opens the query; each text change looks for a matching row
 * and passes the value to the evaluator; leaving settles the text against the list, passes the
 * value on and only then validates. The selected id, the text remembered on entry and the message
 * count are shared by these steps, so their order matters. A chosen row can also fill other
 * controls of the form, which are found by object name.
 */
#include "entry/UFromListEdit.h"

#include "entry/EntryGuard.h"
#include "entry/KorvexEdit.h"
#include "entry/KorvexMemo.h"
#include "platform/ui/QueryTableModel.h"
#include "entry/UProEditForm.h"
#include "expr/UKorvexEVAL.h"
#include "foundation/uDebugForm.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"
#include "foundation/TAutoFill.h"
#include "shell/TPGDate.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolButton>

namespace {

const QString FromList = QStringLiteral("FROM LIST");
constexpr int ButtonWidth = 24;

} // namespace

TFromListEdit::TFromListEdit(QWidget *parent) : TListPicker(parent)
{
    // A paste is handled here so that it obeys the same character rules as typing, see TakePaste.
    InnerEdit->OnPaste = [this](const QString &pasted) { TakePaste(pasted); };

    ListButton = new QToolButton(this);
    ListButton->setObjectName(QStringLiteral("ListButton"));
    ListButton->setText(QStringLiteral("+/-"));
    // A click on the button must not take the focus from the inner edit, as losing it would run
    // the field's exit.
    ListButton->setFocusPolicy(Qt::NoFocus);
    connect(ListButton, &QToolButton::clicked, this, Guarded([this] { ShowValueList(); }));
    connect(InnerEdit, &QLineEdit::textChanged, this, Guarded([this](const QString &) { TextChanged(); }));
    ApplyButtonLayout();
}

void TFromListEdit::SetSearchQuery(TQuery *query)
{
    // Null unbinds the list from both the field and the model. It also lifts the refusal in
    // SetFieldName and SetTransType, which throw while a query is bound.
    if (!query) {
        m_query = nullptr;
        m_model->SetQuery(nullptr);
        return;
    }
    m_query = query;
    try {
        m_model->SetQuery(query);
        // The column hooks run here only for a query that is already open; for one opened later
        // they are called through PrepareColumns.
        if (query->Active()) {
            DoSetFieldNames();
            DoSetFieldsWidth();
            DoSetFieldsDisplay();
        }
    } catch (const Exception &) {
        // The binding is kept; the list shows what it can.
    }
    ApplyButtonLayout();
}

void TFromListEdit::SetFieldName(const QString &name)
{
    if (m_query)
        throw EFromListEdit(QStringLiteral("Can not assign when Search query is assigned"));
    m_fieldName = name;
}

void TFromListEdit::SetTransType(const QString &transType)
{
    if (m_query)
        throw EFromListEdit(QStringLiteral("Can not assign when Search query is assigned"));
    m_transType = transType;
}

void TFromListEdit::SetSelectedId(double id)
{
    if (id != m_selectedId)
        m_selectedId = id;
}

void TFromListEdit::SetShowListButton(bool on)
{
    m_showListButton = on;
    ApplyButtonLayout();
}

void TFromListEdit::ApplyButtonLayout()
{
    if (m_showListButton) {
        // The button takes the right 24 pixels: at a width of 200 the edit gets 176 and the button
        // starts at 176. In a control narrower than the button the edit's width stops at 0 instead
        // of going negative.
        ListButton->setGeometry(width() - ButtonWidth, 0, ButtonWidth, height());
        ListButton->show();
        InnerEdit->setGeometry(0, 0, qMax(0, width() - ButtonWidth), height());
    } else {
        ListButton->hide();
        InnerEdit->setGeometry(0, 0, width(), height());
    }
}

void TFromListEdit::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    ApplyButtonLayout();
}

void TFromListEdit::DoSetFieldNames()
{
    if (OnSetFieldNames)
        OnSetFieldNames(this);
}

void TFromListEdit::DoSetFieldsWidth()
{
    if (OnSetFieldsWidth)
        OnSetFieldsWidth(this);
}

void TFromListEdit::DoSetFieldsDisplay()
{
    if (OnSetFieldsDisplay)
        OnSetFieldsDisplay(this);
}

void TFromListEdit::DoSelect()
{
    if (OnSelect)
        OnSelect(this);
}

// Enter, exit and the list

void TFromListEdit::EditEnter()
{
    RegisterActiveField();
    if (OnFieldEnter)
        OnFieldEnter(ControlName());
    ShowPopupItems(PopupMenu, false, true);
    BindPopupItem(PopupMenu, 1, this, [this] { RefreshList(); });
    // This text is the baseline of the cycle. EditExit puts it back when entry is not allowed and
    // compares with it to tell whether the field was changed. The zeroed count lets the next
    // refusal show its message.
    EnterText = Text();
    MessageCount = 0;
    m_typedUnlisted = false;
    FireEvent(QStringLiteral("onenter"));

    // The expression fills only an empty field, so entering never overwrites a value. As EnterText
    // was taken before, a computed text counts as a change at the exit.
    if (Parser && !Expression.trimmed().isEmpty() && Text().isEmpty()) {
        Trace(QStringLiteral("#savelevel#"));
        Trace(QStringLiteral("# 1#Field ") + ControlName() + QStringLiteral(" - evaluating expression"));
        QString result;
        if (EvaluateExpression(result))
            SetText(result);
        Trace(QStringLiteral("#resetlevel#"));
    }
    if (!m_query)
        return;
    // The hook gets the query before it is opened, so whatever it sets on the query is in place
    // when the query runs.
    if (OnBindQuery)
        OnBindQuery(m_query, ControlName(), 1);
    if (!m_query->Active())
        m_query->Open();
    // A first column that is not a number cannot be an id, so it is the one shown. AutoFill does
    // nothing for such a list, because it needs display column 1.
    if (HasRows() && !Column0IsNumber())
        DisplayColumn = 0;
    // A list with one row leaves no choice, so that row is taken at once, but never over a text
    // already there.
    if (m_query->RecordCount() == 1 && PrefillSingleRow && Text().trimmed().isEmpty()) {
        m_query->First();
        SetText(CurrentDisplay());
    }
}

void TFromListEdit::RunDoExitUnchecked()
{
    ExitUnchecked([this] { EditExit(); }, true);
}

void TFromListEdit::EditExit()
{
    if (ActiveControlOnTree())
        return;
    FocusReturned = false;
    // Without permission to enter, whatever was typed is dropped and none of the checks below run.
    if (!EntryAllowed()) {
        SetText(EnterText);
        return;
    }
    // A text changed since entry deserves its own message, so the count starts again; an unchanged
    // one is not reported twice.
    if (Text() != EnterText)
        MessageCount = 0;
    const int countBefore = MessageCount;
    // Opening the drop-down also takes the focus from the inner edit. The user is then still
    // choosing, so an empty text is not reported and the list is kept instead of given back.
    const bool listHasFocus = DropGrid && QApplication::focusWidget() == DropGrid;

    if (Validation && !CanBeEmpty && Text().trimmed().isEmpty() && !listHasFocus)
        ShowFieldMessage(QStringLiteral(" Cannot be empty"));
    // A width of 0 means no limit, and outer blanks are not counted: with a width of 5, "abcdef"
    // is refused and " abcde " passes.
    if (DWidth > 0 && Text().trimmed().size() > DWidth) {
        ReturnFocus();
        ShowFieldMessage(QStringLiteral("Text exceeds maximum width for the field"));
    }
    // The selection is settled first because it may replace the text with the row's own; the
    // evaluator, and the validation that reads from it, must get the final text.
    CheckSelection();
    PushValue();

    // The list closes before the validation, so a failing check never leaves it open over the window.
    ListPrepared = false;
    if (listHasFocus) {
        ShowListPlaced();
    } else {
        GiveListBack();
    }
    if (Validation && !ValidateExpr.trimmed().isEmpty()) {
        if (!RunValidateExpr(QStringLiteral("# 1#Field ") + ControlName() +
                             QStringLiteral(" - evaluating validate expression")))
            return;
    }
    if (HoldAfterMessage(countBefore))
        return;
    CompleteExit(this, Text() != EnterText);
}

// Settles the text against the list. A "FROM LIST" field only has to hold a listed text, while a
// look-up field must also end with the id of its row, or with 0. In both cases a text that is not
// found is replaced by the row the open list stands on, unless the user typed it as an unlisted
// one; with no such row it is refused.
void TFromListEdit::CheckSelection()
{
    if (!m_query || !m_query->Active())
        return;
    const QString typed = Text().trimmed();
    if (ModeOfEntry == FromList) {
        // An empty text, or one equal to the current row's, needs no search; whether empty is
        // allowed was decided in EditExit.
        if (typed.isEmpty() || typed == CurrentDisplay() || m_query->FieldCount() == 0)
            return;
        if (m_query->Locate(DisplayFieldName(), Text(), TQuery::CaseInsensitive))
            return;
        if (ListVisible() && !m_typedUnlisted && !m_query->Eof())
            SetText(CurrentDisplay());
        else
            RefuseSelection();
        return;
    }
    // With no rows at all there is nothing to choose, so the text is cleared without a message.
    if (m_query->IsEmpty()) {
        SetSelectedId(0);
        SetText(QString());
        return;
    }
    // The id is dropped first, so each path below that finds no row leaves 0 and the fill at the
    // end is skipped.
    SetSelectedId(0);
    // An emptied field fills nothing: the values of the row it named go too.
    if (typed.isEmpty())
        AutoFill(false, true);
    if (!typed.isEmpty() && m_query->FieldCount() >= 2) {
        // The current row is tried before searching. If two rows show "Smith" with ids 4 and 9 and
        // the list stands on 9, the choice stays 9, where a search could land on 4.
        if (!m_query->Eof() && CurrentDisplay() == Text()) {
            SetSelectedId(m_query->Fields(0).AsFloat());
        } else if (m_query->Locate(m_query->FieldNames().at(1), Text(), TQuery::CaseInsensitive)) {
            SetSelectedId(m_query->Fields(0).AsFloat());
        } else if (ListVisible() && !m_typedUnlisted && !m_query->Eof()) {
            SetText(m_query->Fields(1).AsString());
            SetSelectedId(m_query->Fields(0).AsFloat());
        } else {
            RefuseSelection();
        }
    }
    if (m_selectedId != 0)
        AutoFill(true);
}

void TFromListEdit::RefuseSelection()
{
    ExitRefused = true;
    SetSelectedId(0);
    AutoFill(false, true);
    // The first refusal (count 0) shows the message and takes the focus back. Later ones only
    // raise the count, but the id and the filled fields were cleared above each time.
    if (MessageCount++ != 0)
        return;
    ShowMessage(QStringLiteral("Invalid selection in field ") + ControlName());
    FocusReturned = true;
    ReturnFocus();
}

// Copies columns of the chosen row into the controls whose fill entries name this field as their
// link. With withEmptiness, a suggestive edit or memo that already holds a value keeps it; without
// it, the value is overwritten. With clear, no row is needed and the value written is empty.
void TFromListEdit::AutoFill(bool withEmptiness, bool clear)
{
    if (!AutoFillList || !m_query)
        return;
    if (!m_query->Active())
        m_query->Open();
    // Display column 1 means that column 0 holds the id. Other lists have no id to find the row
    // by.
    if (!m_query->Active() || m_query->FieldCount() == 0 || DisplayColumn != 1)
        return;
    // The query may stand on another row, so it is first moved to the selected id; if that id is
    // gone, nothing is filled.
    if (!clear && !LocateFloat(*m_query, m_query->FieldNames().at(0), m_selectedId))
        return;
    QWidget *owner = OwnerForm ? OwnerForm : window();
    const QList<QWidget *> controls = owner->findChildren<QWidget *>();
    auto control = [&controls](const QString &name) -> QWidget * {
        // Names are compared without case, and the first control with the name wins. A name the
        // form does not have skips its entry.
        for (QWidget *w : controls)
            if (w->objectName().compare(name, Qt::CaseInsensitive) == 0)
                return w;
        return nullptr;
    };
    for (int i = 0; i < AutoFillList->Count(); ++i) {
        const TAutoFillList &entry = AutoFillList->Item(i);
        if (entry.LinkField.trimmed().compare(ControlName(), Qt::CaseInsensitive) != 0)
            continue;
        QWidget *target = control(entry.Name.trimmed().toUpper());
        if (!target)
            continue;
        const QString value = clear ? QString() : m_query->FieldByName(entry.SourceField.trimmed()).AsString();
        if (auto *edit = qobject_cast<TKorvexEdit *>(target)) {
            const bool empty = IsEmptyValue(edit->text(), QString(edit->DataType())) == QLatin1String("T");
            if (!withEmptiness || empty || !edit->Suggestive)
                edit->SetDisplayText(value);
        } else if (auto *memo = qobject_cast<TKorvexMemo *>(target)) {
            if (!withEmptiness || memo->toPlainText().trimmed().isEmpty() || !memo->Suggestive)
                memo->SetDisplayText(value);
        } else if (auto *list = qobject_cast<TFromListEdit *>(target)) {
            if (clear) {
                list->SetSelectedId(0);
                list->SetText(QString());
                continue;
            }
            TQuery *q = list->SearchQuery();
            if (!q)
                break;
            if (!q->Active()) {
                if (list->OnBindQuery)
                    list->OnBindQuery(q, list->ControlName(), 1);
                q->Open();
            }
            if (q->FieldCount() >= 2)
                q->Locate(q->FieldNames().at(1), list->Text(), TQuery::CaseInsensitive);
            if (!q->Eof() && q->FieldCount() > 0)
                list->SetSelectedId(q->Fields(0).AsFloat());
            list->SetText(value);
        }
    }
}

// Registers the field under its control name so that expressions can read it. An empty number goes
// in as "0" and an empty or blank-masked date as today's date, which keeps the variable readable
// as its type. A type other than c, n or d is not registered.
void TFromListEdit::PushValue()
{
    if (!Parser)
        return;
    QString value = Text();
    const QChar type = DataType.toLower();
    if (type == u'n' && value.isEmpty())
        value = QStringLiteral("0");
    else if (type == u'd' && (value.isEmpty() || value == QLatin1String("  /  /    ") || value == QLatin1String("  /  /  ")))
        value = Clock::today().toString(ShortDateFormat);
    else if (type != u'c' && type != u'n' && type != u'd')
        return;
    Parser->RegisterVariable(ControlName(), type, value);
}

// Runs on each change of the text. A look-up field whose text matches a row completely takes that
// row's id and fills the linked fields while the user is still typing. A text without a match
// leaves the id as it was; CheckSelection settles it at the exit.
void TFromListEdit::TextChanged()
{
    if (ModeOfEntry != FromList && m_query && m_query->Active()) {
        if (m_query->IsEmpty() && Text().isEmpty())
            SetSelectedId(0);
        if (Column0IsFloat() && m_query->FieldCount() >= 2 &&
            m_query->Locate(m_query->FieldNames().at(1), Text(), TQuery::CaseInsensitive)) {
            SetSelectedId(m_query->Fields(0).AsFloat());
            SyncGrid();
            AutoFill(false);
        }
    }
    PushValue();
}

void TFromListEdit::PrepareColumns()
{
    DoSetFieldNames();
    DoSetFieldsWidth();
    DoSetFieldsDisplay();
}

void TFromListEdit::RefreshList()
{
    if (!m_query)
        return;
    // The position is kept as a row number, not as an id: if rows were added or removed, the list
    // may stand on another record afterwards.
    const int at = m_query->RecNo();
    m_query->Close();
    m_query->Open();
    MoveToRecNo(*m_query, at);
    m_model->Reload();
    HideIdColumn();
    SyncGrid();
}

// Keys and mouse of the inner edit and the list

bool TFromListEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != InnerEdit)
        return TListPicker::eventFilter(watched, event);
    bool consumed = false;
    RunGuarded([&] {
        {
            switch (event->type()) {
            case QEvent::FocusIn:
                FocusIn(static_cast<QFocusEvent *>(event)->reason(), [this] { EditEnter(); });
                break;
            case QEvent::FocusOut:
                FocusOut(static_cast<QFocusEvent *>(event)->reason(), [this] { EditExit(); });
                break;
            case QEvent::KeyPress: {
                auto *key = static_cast<QKeyEvent *>(event);
                // KeyPress sees the key only if KeyDown did not consume it. Either returning true
                // keeps the key from the inner edit.
                consumed = KeyDown(key) || KeyPress(key);
                break;
            }
            case QEvent::KeyRelease:
                KeyUp(static_cast<QKeyEvent *>(event));
                break;
            case QEvent::MouseButtonDblClick:
                DoubleClick();
                break;
            case QEvent::MouseButtonPress:
                if (static_cast<QMouseEvent *>(event)->modifiers() & Qt::ShiftModifier)
                    Tag = 1;
                break;
            case QEvent::ContextMenu:
                // The frame's pop-up ("Refresh" reads the list again), as the other fields of the frame offer it.
                consumed = ShowFramePopup(static_cast<QContextMenuEvent *>(event)->globalPos());
                break;
            default:
                break;
            }
        }
    });
    return consumed || QWidget::eventFilter(watched, event);
}

bool TFromListEdit::KeyDown(QKeyEvent *event)
{
    const int key = event->key();
    // These keys change the text or move through the list without typing a character, so they are
    // stopped here; typed characters are stopped in KeyPress.
    const bool editKey = key == Qt::Key_Backspace || key == Qt::Key_PageUp || key == Qt::Key_PageDown ||
                         key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Delete;
    if (editKey && !EntryAllowed())
        return true;
    // Tab still moves on from a read-only field, as focus keys never reach a control's own key handling.
    if (ReadOnly())
        return key != Qt::Key_Tab && key != Qt::Key_Backtab;
    return ListKeyDown(event);
}

// Decides whether one character may be inserted at the caret, for both typing and pasting. Type N
// checks the text as it would become, type D only its characters and a length of 10, and other
// types take any character, with their width checked at the exit.
bool TFromListEdit::AcceptsChar(QChar c, const QString &text, int caret, QString *reason) const
{
    auto refuse = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    const QChar type = DataType.toUpper();
    // QChar::isDigit also accepts the digits of other scripts, hence the limit to ASCII.
    const bool digit = c.isDigit() && c.unicode() < 0x80;
    if (type == u'N') {
        if (!digit && c != u'.')
            return refuse(QStringLiteral("Only a number can be entered in this field"));
        if (c == u'.' && text.contains(u'.'))
            return refuse(QStringLiteral("Only a number can be entered in this field"));
        QString after = text;
        after.insert(caret, c);
        if (DWidth > 0 && after.size() > DWidth)
            return refuse(QStringLiteral("Width cannot exceed %1 characters.").arg(DWidth));
        // With 2 decimals, adding "5" to the end of "12.34" gives 6 - 2 - 1 = 3 digits after the
        // point and is refused; before the point the same key passes if the width allows. With 0
        // decimals "12." is still accepted, but no digit after it.
        const qsizetype point = after.indexOf(u'.');
        if (point >= 0 && after.size() - point - 1 > Decimal)
            return refuse(QStringLiteral("Decimal width cannot exceed %1").arg(Decimal));
        return true;
    }
    if (type == u'D') {
        if (!digit && c != u'-' && c != u'/')
            return refuse(QStringLiteral("Only a date can be entered in this field"));
        if (text.size() >= 10)
            return refuse(QStringLiteral("Width cannot exceed 10 characters."));
    }
    return true;
}

bool TFromListEdit::KeyPress(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape || IsAltAccelerator(event))
        return true;
    // Control keys and shortcuts are not text, so they go on to the inner edit unchecked.
    if (!IsTypedChar(event->text()) || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    if (!EntryAllowed() || ReadOnly())
        return true;
    // A typed character replaces the selection, so the rules are applied to the text without it.
    // With "123" fully selected and a width of 3, a new digit fits, as the base is empty.
    QString base = InnerEdit->text();
    int caret = InnerEdit->cursorPosition();
    if (InnerEdit->hasSelectedText()) {
        base.remove(InnerEdit->selectionStart(), InnerEdit->selectedText().size());
        caret = InnerEdit->selectionStart();
    }
    QString reason;
    if (!AcceptsChar(event->text().at(0), base, caret, &reason)) {
        RefuseKey(reason);
        return true;
    }
    return false;
}

void TFromListEdit::TakePaste(const QString &pasted)
{
    if (!EntryAllowed()) {
        RefusePaste();
        return;
    }
    QString result;
    int caret = 0;
    // The pasted text is typed in by way of AcceptsChar, starting at the selection or at the
    // caret; -1 stands for no selection. The result is built aside, so a refused paste leaves the
    // field as it was.
    const bool typed = TypeText(InnerEdit->text(), InnerEdit->hasSelectedText() ? InnerEdit->selectionStart() : -1,
                                InnerEdit->selectedText().size(), InnerEdit->cursorPosition(), OneLinePaste(pasted),
                                [this](QChar c, const QString &t, int at, QString *why) { return AcceptsChar(c, t, at, why); },
                                result, caret);
    if (!typed) {
        RefusePaste();
        return;
    }
    SetText(result);
    InnerEdit->setCursorPosition(caret);
}

void TFromListEdit::KeyUp(QKeyEvent *event)
{
    ReleaseFrameKey(event);
    ListKeyUp(event->key());
}

void TFromListEdit::ShowValueList()
{
    try {
        ShowFromListValues(m_fieldName, m_transType, DatabaseName, m_query, AllowDelete, AllowEdit, AllowAdd);
        // The editor may have changed the rows of the query it was given, so the model reads them
        // again.
        m_model->Reload();
    } catch (const Exception &) {
        // The field stays usable when the editor cannot open.
    }
}

#include "moc_UFromListEdit.cpp"
