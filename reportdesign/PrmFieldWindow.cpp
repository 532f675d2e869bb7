/*
 * Couples the Qt widgets of one parameter control to its TPrmField in both directions. User input
 * arrives through signals and the event filter and is written to the model, which is then told to
 * evaluate it or react. The model answers through its Changed and LayoutChanged callbacks, which
 * run Refresh and PlaceSelf. The m_refreshing flag, shared by these paths, keeps Refresh's own
 * widget changes from being taken for user input.
 */
#include "reportdesign/PrmFieldWindow.h"

#include "designer/PrmField.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/ui/Guard.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>

#include <utility>

TPrmFieldWindow::TPrmFieldWindow(TPrmField &field, QWidget *parent) : QWidget(parent), m_field(field)
{
    setObjectName(QStringLiteral("TPrmField"));
    CaptionLabel = new QLabel(this);
    CaptionLabel->setObjectName(QStringLiteral("CaptionLabel"));
    ValueEdit = new QComboBox(this);
    ValueEdit->setObjectName(QStringLiteral("ValueEdit"));
    // Typed text must not become a list entry, because Refresh compares the entries with
    // ComboItems and would rebuild the list on a difference.
    ValueEdit->setInsertPolicy(QComboBox::NoInsert);
    CheckList = new QListWidget(this);
    CheckList->setObjectName(QStringLiteral("CheckList"));
    CheckList->setContextMenuPolicy(Qt::CustomContextMenu);
    CheckListMenu = new QMenu(this);
    CheckListMenu->setObjectName(QStringLiteral("CheckListMenu"));
    QAction *selectAll = CheckListMenu->addAction(QStringLiteral("Select All"));
    QAction *invert = CheckListMenu->addAction(QStringLiteral("Invert Selection"));
    DatePicker = new QDateEdit(this);
    DatePicker->setObjectName(QStringLiteral("DatePicker"));
    DatePicker->setDisplayFormat(ShortDateFormat);
    DatePicker->setCalendarPopup(true);
    CheckList->hide();
    CheckList->setEnabled(false);
    DatePicker->hide();

    // The combo box's inner line edit is not in this list: it exists only while the box is
    // editable, so Refresh installs its filter.
    for (QWidget *w : {static_cast<QWidget *>(CaptionLabel), static_cast<QWidget *>(ValueEdit),
                       static_cast<QWidget *>(CheckList), static_cast<QWidget *>(DatePicker)})
        w->installEventFilter(this);

    connect(ValueEdit, &QComboBox::editTextChanged, this, Guarded([this] {
        if (m_refreshing)
            return;
        TakeComboValue();
        m_field.PushToEvaluator();
    }));
    // A non-editable combo box has no line edit and so never emits editTextChanged; a pick there
    // is reported only by this signal.
    connect(ValueEdit, &QComboBox::currentIndexChanged, this, Guarded([this] {
        if (m_refreshing)
            return;
        TakeComboValue();
        m_field.PushToEvaluator();
    }));
    // Setting check states in Refresh also emits itemChanged. Without the test, the first changed
    // row would make TakeTicks overwrite Ticked while Refresh is still reading it.
    connect(CheckList, &QListWidget::itemChanged, this, Guarded([this] {
        if (!m_refreshing)
            TakeTicks();
    }));
    connect(CheckList, &QListWidget::customContextMenuRequested, this,
            Guarded([this](const QPoint &at) { CheckListMenu->popup(CheckList->viewport()->mapToGlobal(at)); }));
    connect(selectAll, &QAction::triggered, this, Guarded([this] { m_field.SelectAll(); }));
    connect(invert, &QAction::triggered, this, Guarded([this] { m_field.InvertSelection(); }));
    connect(DatePicker, &QDateEdit::dateChanged, this, Guarded([this](const QDate &date) {
        if (m_refreshing)
            return;
        // The date is stored before DateChange runs, so the model reacts to the new value.
        m_field.Date = date;
        m_field.DateChange();
    }));

    // Both callbacks capture this window, so the destructor has to clear them. Binding them does
    // not run them, hence the two direct calls that follow for the first display.
    m_field.Changed = [this] { Refresh(); };
    m_field.LayoutChanged = [this] { PlaceSelf(); };
    Refresh();
    PlaceSelf();
}

TPrmFieldWindow::~TPrmFieldWindow()
{
    m_field.Changed = nullptr;
    m_field.LayoutChanged = nullptr;
}

void TPrmFieldWindow::Refresh()
{
    // The previous value is kept and restored at the end, so a nested Refresh does not lift the
    // guard while the outer one is still working.
    const bool was = std::exchange(m_refreshing, true);
    CaptionLabel->setText(m_field.Caption);
    // Equality means the box is in the wrong state, since editable has to be the opposite of
    // DropDownList. Turning editing on creates a new line edit, which needs the event filter
    // again.
    if (ValueEdit->isEditable() == m_field.DropDownList) {
        ValueEdit->setEditable(!m_field.DropDownList);
        if (QLineEdit *line = ValueEdit->lineEdit())
            line->installEventFilter(this);
    }
    QStringList items;
    for (int i = 0; i < ValueEdit->count(); ++i)
        items << ValueEdit->itemText(i);
    // The entries are replaced only when they differ, because clear() also drops the current pick.
    // This has to happen before the index is set below.
    if (items != m_field.ComboItems) {
        ValueEdit->clear();
        ValueEdit->addItems(m_field.ComboItems);
    }
    // A drop-down list is positioned by index, an editable box by text. Equal text is not written
    // again, since setting it would move the cursor to the end while the user is typing.
    if (m_field.DropDownList)
        ValueEdit->setCurrentIndex(m_field.ItemIndex);
    else if (ValueEdit->currentText() != m_field.ComboText)
        ValueEdit->setEditText(m_field.ComboText);

    QStringList checks;
    for (int i = 0; i < CheckList->count(); ++i)
        checks << CheckList->item(i)->text();
    if (checks != m_field.CheckItems) {
        CheckList->clear();
        for (const QString &text : m_field.CheckItems) {
            auto *item = new QListWidgetItem(text, CheckList);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        }
    }
    // value(i) yields false beyond the end of Ticked, so rows without an entry there are shown
    // unticked.
    for (int i = 0; i < CheckList->count(); ++i)
        CheckList->item(i)->setCheckState(m_field.Ticked.value(i) ? Qt::Checked : Qt::Unchecked);
    CheckList->setEnabled(m_field.CheckListEnabled);
    // An invalid model date leaves the picker on the date it already shows.
    if (m_field.Date.isValid())
        DatePicker->setDate(m_field.Date);

    ValueEdit->setVisible(m_field.Shown == TPrmField::Editor::Combo);
    CheckList->setVisible(m_field.Shown == TPrmField::Editor::CheckList);
    DatePicker->setVisible(m_field.Shown == TPrmField::Editor::Date);

    PlaceChildren();
    m_refreshing = was;
}

void TPrmFieldWindow::PlaceSelf()
{
    // In multiple selection the control fills its parent and follows its size.
    if (m_watchedParent && m_watchedParent != parentWidget())
        m_watchedParent->removeEventFilter(this);
    // Outside multiple selection nothing is watched. A control without a parent also ends up with
    // null here and takes the model's rectangle even in multiple selection.
    m_watchedParent = m_field.MultiLayout ? parentWidget() : nullptr;
    if (m_watchedParent) {
        // Installing the filter again on the same parent is harmless: Qt moves an existing filter
        // to the front instead of adding a second one.
        m_watchedParent->installEventFilter(this);
        setGeometry(m_watchedParent->rect());
    } else {
        setGeometry(m_field.Left, m_field.Top, m_field.Width, m_field.Height);
    }
    PlaceChildren();
}

void TPrmFieldWindow::PlaceChildren()
{
    const int w = width();
    // At a width of 300 the label takes 120 and the editor starts at 120 with a width of 150. In
    // multiple selection with a height of 200, the check list starts at 21 and is 200 - 21 - 4 =
    // 175 high. In single selection it shares the combo box's rectangle.
    const int labelWidth = qRound(w * 4 / 10.0);
    CaptionLabel->setGeometry(0, 0, labelWidth, 21);
    ValueEdit->setGeometry(labelWidth, 0, qRound(w / 2.0), 21);
    DatePicker->setGeometry(ValueEdit->x(), ValueEdit->y(), ValueEdit->width(), 21);
    if (m_field.MultiLayout)
        CheckList->setGeometry(0, ValueEdit->y() + ValueEdit->height(), w, height() - ValueEdit->height() - 4);
    else
        CheckList->setGeometry(ValueEdit->geometry());
}

void TPrmFieldWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    PlaceChildren();
}

void TPrmFieldWindow::FocusEditor()
{
    // isVisible is also false while a parent is hidden, so the choice reflects the shown editor
    // only once the control itself is on screen.
    if (ValueEdit->isVisible())
        ValueEdit->setFocus();
    else if (DatePicker->isVisible())
        DatePicker->setFocus();
    else
        CheckList->setFocus();
}

void TPrmFieldWindow::TakeComboValue()
{
    m_field.ComboText = ValueEdit->currentText();
    // An editable box stores -1, so its value is carried by ComboText alone.
    m_field.ItemIndex = m_field.DropDownList ? ValueEdit->currentIndex() : -1;
}

void TPrmFieldWindow::TakeTicks()
{
    // Ticked is rebuilt by row position, one entry per row, matching how Refresh reads it.
    m_field.Ticked.clear();
    for (int i = 0; i < CheckList->count(); ++i)
        m_field.Ticked << (CheckList->item(i)->checkState() == Qt::Checked);
}

// Handles two kinds of object: the watched parent, whose resize the control follows, and the
// control's own editors, whose focus, clicks and keys drive the model. Returning true keeps the
// event from the widget; only key presses can be eaten here.
bool TPrmFieldWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedParent && watched != this) {
        // Only while the control still lies in it.
        if (event->type() == QEvent::Resize && parentWidget() == m_watchedParent)
            setGeometry(m_watchedParent->rect());
        return QWidget::eventFilter(watched, event);
    }
    // An editable combo box receives focus and keys through its line edit, so both objects count
    // as the combo box.
    const bool inCombo = watched == ValueEdit || (ValueEdit->lineEdit() && watched == ValueEdit->lineEdit());
    bool eaten = false;
    RunGuarded([&] {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (watched == CaptionLabel || watched == DatePicker)
                FocusEditor();
            break;
        case QEvent::FocusIn:
            if (inCombo || watched == CheckList || watched == DatePicker)
                m_field.PrepareList();
            break;
        case QEvent::FocusOut:
            // A focus change caused by Refresh itself must not copy a half-updated combo box into
            // the model.
            if (inCombo && !m_refreshing) {
                TakeComboValue();
                m_field.PushToEvaluator();
            } else if (watched == CheckList) {
                // The ticks are stored first, so that CheckListExit works on the current
                // selection.
                TakeTicks();
                m_field.CheckListExit();
            }
            break;
        // Ctrl+F11 is eaten even when no ShowObjectTreeView handler is set. For other printable
        // keys EditorKeyPress gets the text before the key and the key's own text, for example
        // "12" and "3", and a false result drops the key. Ctrl+C passes because its text is a
        // control character.
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            if ((inCombo || watched == CheckList) && key->key() == Qt::Key_F11
                && key->modifiers().testFlag(Qt::ControlModifier)) {
                if (m_field.ShowObjectTreeView)
                    m_field.ShowObjectTreeView();
                eaten = true;
                break;
            }
            // Typing into the edit line: the type's rules; backspace and keys without text always pass.
            if (inCombo && ValueEdit->isEditable() && key->key() != Qt::Key_Backspace && !key->text().isEmpty()
                && key->text().front().isPrint())
                eaten = !m_field.EditorKeyPress(ValueEdit->lineEdit()->text(), key->text());
            break;
        }
        default:
            break;
        }
    });
    return eaten || QWidget::eventFilter(watched, event);
}
