/*
 * Builds input controls from definitions and keeps the evaluator's variables in step with them.
 * Build hooks the manager's callbacks and starts the construction; create then makes each control
 * and tags it with its definition's name. The event filter uses that tag to turn focus changes on
 * dates, combos and check lists into Enter and Exit, while look-ups and edits refresh their
 * dependents through their own callbacks. Entering fills a control from its SQL or expression;
 * leaving registers its value and, for the filtered kinds, validates it. While a check list is
 * filled or marked, m_filling keeps its change signals from being written back.
 */
#include "query/ui/uCManagerWindow.h"

#include "entry/KorvexEdit.h"
#include "entry/UFromListEdit.h"
#include "expr/UKorvexEVAL.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/ui/Guard.h"
#include "query/ui/TypedDateEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScopedValueRollback>
#include <QScrollBar>

namespace {

// The date that dateEnter shows when the expression fails or its result can't be read as a short
// date.
const QString PlaceholderDate = QStringLiteral("04/03/1977");

// Reads the tag that create puts on its widgets. An empty result means that the object carries no
// tag itself, which PropsOf takes as a reason to look at its parent.
QString PropertyName(const QObject *o)
{
    return o->property("cmanagerName").toString();
}

} // namespace

// The form is the QObject parent, so this object goes when the form does. Nothing is built here:
// the manager, held by reference, is not touched until Build.
TCManagerWindow::TCManagerWindow(TCManager &manager, QWidget *form, QWidget *box)
    : QObject(form), m_manager(manager), m_form(form), m_box(box)
{
}

TCManagerWindow::~TCManagerWindow()
{
    // The box may already have deleted some of its children. Their QPointers are null by then, and
    // deleting null does nothing.
    for (const QPointer<QWidget> &w : std::as_const(m_made))
        delete w.data();
}

void TCManagerWindow::Build()
{
    // The callbacks are set before BuildControls, so they are in place for whatever it calls.
    m_manager.Factory = [this](TProps &props, const TCPlace &place) { create(props, place); };
    m_manager.Steps.Enter = [this](TProps &props) { Enter(props); };
    m_manager.Steps.Exit = [this](TProps &props) { Exit(props); };
    m_manager.OnFormGeometry = [this](const QString &key, int value) {
        if (!m_form)
            return;
        // One edge or size changes at a time. moveLeft and moveTop keep the size, while setHeight
        // and setWidth keep the top left corner. Any key other than the three tested is taken as
        // the width.
        QRect g = m_form->geometry();
        if (key == QLatin1String("formleft"))
            g.moveLeft(value);
        else if (key == QLatin1String("formtop"))
            g.moveTop(value);
        else if (key == QLatin1String("formheight"))
            g.setHeight(value);
        else
            g.setWidth(value);
        m_form->setGeometry(g);
    };
    m_manager.BuildControls();
}

// The name is trimmed and lower-cased, but findChild compares object names exactly. create uses
// the definition's name as the object name unchanged, so definition names must be lower case to be
// found here.
QWidget *TCManagerWindow::Control(const QString &name) const
{
    return m_box ? m_box->findChild<QWidget *>(name.trimmed().toLower()) : nullptr;
}

// Climbs from the object towards the box until a tagged widget turns up, so the line edit inside a
// combo or date edit leads to the definition of its owner. The box itself is not examined. A
// control without a tagged ancestor gives null.
TProps *TCManagerWindow::PropsOf(QObject *control) const
{
    for (QObject *o = control; o && o != m_box; o = o->parent())
        if (!PropertyName(o).isEmpty())
            return m_manager.FindProps(PropertyName(o));
    return nullptr;
}

// Makes the caption label, then the control for the definition's kind, and records both in m_made
// for the destructor. A hidden place still gets its widgets, only invisible, so Control finds
// them.
void TCManagerWindow::create(TProps &props, const TCPlace &place)
{
    // The box's font is the base that the place's font text is applied to. Without a font text,
    // font and colour are left alone and the widget inherits from the box.
    QFont font = m_box->font();
    QColor colour;
    if (!place.FontText.isEmpty())
        font = TCManager::ApplyFont(place.FontText, font, &colour);
    auto styled = [&](QWidget *w) {
        w->setProperty("cmanagerName", props.Name);
        if (!place.FontText.isEmpty()) {
            w->setFont(font);
            if (colour.isValid()) {
                // Labels draw with WindowText and edits with Text, so both roles are set and one
                // helper serves either sort of widget.
                QPalette pal = w->palette();
                pal.setColor(QPalette::WindowText, colour);
                pal.setColor(QPalette::Text, colour);
                w->setPalette(pal);
            }
        }
    };
    // The caption "~nil" means that no label is made. An empty caption still makes one.
    if (place.Caption != QLatin1String("~nil")) {
        auto *label = new QLabel(place.Caption, m_box);
        label->setObjectName(QStringLiteral("Lbl_") + props.Name);
        label->setGeometry(place.Label);
        styled(label);
        // An invalid QVariant removes the tag that styled has just set. The label therefore
        // doesn't lead PropsOf to the definition.
        label->setProperty("cmanagerName", QVariant());
        label->setVisible(!place.Hidden);
        m_made << label;
    }
    if (props.Kind == TCControlKind::Label)
        return;

    // Look-ups and edits keep the evaluator the manager has at this moment, while the handlers in
    // this class read m_manager.Evaluator at each call. The evaluator has to be set before the
    // controls are built for those edits to receive it.
    TKorvexEVAL *eval = m_manager.Evaluator;
    QWidget *control = nullptr;
    // A copy, because the check list case moves the top edge down before the control is placed.
    QRect at = place.Control;
    const QString name = props.Name;
    switch (props.Kind) {
    case TCControlKind::Lookup: {
        auto *edit = new TFromListEdit(m_box);
        edit->SetBorderStyle(true);
        edit->Parser = eval;
        edit->DataType = u'C';
        edit->ModeOfEntry = QStringLiteral("FROM LIST");
        edit->CanBeEmpty = true;
        edit->PrefillSingleRow = true;
        edit->OwnerForm = m_form;
        edit->DatabaseName = m_manager.DatabaseName;
        edit->FieldCaption = place.Caption;
        edit->SetSearchQuery(props.Query);
        // The callback holds the definition's name, not a reference to it, and looks it up at each
        // call. If the definition can't be found, nothing is bound.
        edit->OnBindQuery = [this, name](TQuery *query, const QString &, int) {
            if (TProps *p = m_manager.FindProps(name))
                m_manager.BindSQL(*query, *p);
        };
        edit->OnFieldEnter = [this, name](const QString &) { m_manager.RefreshDependents(name); };
        control = edit;
        break;
    }
    case TCControlKind::Edit: {
        auto *edit = new TKorvexEdit(m_box);
        edit->Parser = eval;
        edit->SetDataType(props.TypeLetter());
        edit->SetDecimal(props.Decimal);
        edit->SetDWidth(props.DataWidth);
        edit->Expression = props.Expr;
        // Validation is switched on only when there is an expression to check against.
        edit->Validation = !props.ValExpr.isEmpty();
        edit->ValidateExpr = props.ValExpr;
        edit->OwnerForm = m_form;
        edit->FieldCaption = place.Caption;
        if (props.Query) {
            edit->LookupQuery = props.Query;
            edit->OnBindQuery = [this, name](TQuery *query, const QString &, int) {
                if (TProps *p = m_manager.FindProps(name))
                    m_manager.BindSQL(*query, *p);
            };
        }
        edit->OnFieldEnter = [this, name](const QString &) { m_manager.RefreshDependents(name); };
        // Registers the text left in the edit under the definition's name and type, so that
        // expressions can use it.
        edit->OnAfterExit = [this, name, edit](QWidget *, int &) {
            if (TProps *p = m_manager.FindProps(name); p && m_manager.Evaluator)
                m_manager.Evaluator->RegisterVariable(p->Name, p->TypeLetter(), edit->text());
        };
        control = edit;
        break;
    }
    case TCControlKind::Date: {
        auto *date = new QDateEdit(m_box);
        date->setCalendarPopup(true);
        date->setDisplayFormat(ShortDateFormat);
        control = date;
        break;
    }
    // The combo starts empty; comboEnter loads its rows each time it is entered.
    case TCControlKind::Combo: {
        auto *combo = new QComboBox(m_box);
        combo->setEditable(true);
        combo->setCurrentText(QString());
        control = combo;
        break;
    }
    // Three widgets share the place: the mark-all box and the search edit on one line, the list
    // below. With a place at 10,20 of size 150 by 100 and a box height of 17, the box is at 10,20
    // and 12 wide, the search edit at 23,20 and 137 wide, and the list starts at 38 and is 82
    // high.
    case TCControlKind::CheckList: {
        auto *mark = new QCheckBox(m_box);
        mark->setObjectName(QStringLiteral("Mark_") + name);
        const int boxHeight = mark->sizeHint().height();
        mark->setGeometry(at.left(), at.top(), 12, boxHeight);
        auto *search = new QLineEdit(m_box);
        search->setObjectName(QStringLiteral("Search_") + name);
        search->setGeometry(at.left() + 13, at.top(), at.width() - 13, boxHeight);
        // setTop keeps the bottom edge, so the list shrinks by the height of the line above it and
        // stays within the place.
        at.setTop(at.top() + boxHeight + 1);
        m_made << mark << search;
        for (QWidget *w : {static_cast<QWidget *>(mark), static_cast<QWidget *>(search)}) {
            styled(w);
            w->setVisible(!place.Hidden);
            w->installEventFilter(this);
        }
        auto *list = new QListWidget(m_box);
        // clicked is sent for the user's clicks but not for setChecked, so setting the box from
        // code would not mark the rows.
        connect(mark, &QCheckBox::clicked, this, [this, name](bool checked) {
            RunGuarded([&] {
                if (TProps *p = m_manager.FindProps(name))
                    markAll(*p, checked);
            });
        });
        connect(search, &QLineEdit::textChanged, this, [this, list](const QString &text) { searchChanged(list, text); });
        // itemChanged is sent for changes made by code as well, hence the m_filling test. In table
        // mode a tick is stored at once; in string mode nothing happens until checkListExit
        // collects the ticks.
        connect(list, &QListWidget::itemChanged, this, [this, name, list](QListWidgetItem *item) {
            if (m_filling)
                return;
            RunGuarded([&] {
                TProps *p = m_manager.FindProps(name);
                if (p && p->TableMode() && list->row(item) >= 0)
                    m_manager.SetSelected(*p, item->text(), item->checkState() == Qt::Checked);
            });
        });
        control = list;
        break;
    }
    // A kind without a case here gets no control, though its caption label has already been made.
    default:
        return;
    }
    m_made << control;
    control->setObjectName(name);
    control->setGeometry(at);
    styled(control);
    control->setVisible(!place.Hidden);
    // These kinds report focus through the event filter. Look-ups and edits are left out because
    // they have callbacks of their own for entering and leaving.
    if (props.Kind == TCControlKind::Date || props.Kind == TCControlKind::Combo || props.Kind == TCControlKind::CheckList) {
        control->installEventFilter(this);
        for (QWidget *inner : control->findChildren<QWidget *>())
            if (qobject_cast<QLineEdit *>(inner))
                inner->installEventFilter(this);
    }
    if (auto *date = qobject_cast<QDateEdit *>(control))
        MakeDateTypeable(date);
}

// Turns focus events into the enter and exit steps and gives the search edit its list keys. Only a
// key that searchKey handles is swallowed; focus events go on to the base class, so the widgets
// still see them.
bool TCManagerWindow::eventFilter(QObject *watched, QEvent *event)
{
    TProps *props = PropsOf(watched);
    if (!props)
        return QObject::eventFilter(watched, event);
    QWidget *control = Control(props->Name);
    const bool onControl = watched == control;
    // The prefixes start with a capital, so a control found under its lower-case definition name
    // is not taken for a part.
    const bool onPart = watched->objectName().startsWith(QLatin1String("Mark_"))
                        || watched->objectName().startsWith(QLatin1String("Search_"));
    switch (event->type()) {
    case QEvent::FocusIn: {
        // Entering a check list's box or search edit enters the list; moving among the three does not.
        if (!onControl && !onPart)
            break;
        // Moving from the search edit to the list arrives here with the name still in m_inside,
        // because FocusOut leaves it alone while the focus stays within one definition.
        if (m_inside == props->Name)
            break;
        m_inside = props->Name;
        const QString name = props->Name;
        RunGuarded([&] {
            // Dependents are refreshed before the enter steps. The definition is then looked up
            // afresh by name instead of reusing the earlier pointer.
            m_manager.RefreshDependents(name);
            if (TProps *p = m_manager.FindProps(name))
                Enter(*p);
        });
        break;
    }
    case QEvent::FocusOut: {
        // A check list is left when the focus goes outside the list, its box and its search edit.
        if (!onControl && !onPart)
            break;
        // Qt has already switched focusWidget to the widget gaining the focus when FocusOut
        // arrives, so this tells where the focus goes. With no focus widget at all, the exit steps
        // run.
        if (QWidget *to = QApplication::focusWidget(); to && PropsOf(to) == props)
            break;
        m_inside.clear();
        const QString name = props->Name;
        // The exit steps may destroy the control, so a QPointer is tested before the focus is
        // given back. The focus returns when RunGuarded reports failure. m_inside is empty by
        // then, so the returning focus runs the enter steps again.
        QPointer<QWidget> guard(control);
        if (!RunGuarded([&] {
                if (TProps *p = m_manager.FindProps(name))
                    Exit(*p);
            })
            && guard)
            guard->setFocus();
        break;
    }
    case QEvent::KeyPress:
        // The list keys work while the user types in the search edit. Returning true keeps a
        // handled key from the edit itself.
        if (watched->objectName().startsWith(QLatin1String("Search_")))
            if (auto *list = qobject_cast<QListWidget *>(control))
                if (searchKey(list, static_cast<QLineEdit *>(watched), static_cast<QKeyEvent *>(event)->key()))
                    return true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// Called by the manager's Steps.Enter as well as by the event filter. Kinds without enter steps,
// such as labels, are ignored.
void TCManagerWindow::Enter(TProps &props)
{
    switch (props.Kind) {
    case TCControlKind::Date:
        dateEnter(props);
        break;
    case TCControlKind::Combo:
        comboEnter(props);
        break;
    case TCControlKind::CheckList:
        checkListEnter(props);
        break;
    case TCControlKind::Lookup:
        if (auto *edit = qobject_cast<TFromListEdit *>(Control(props.Name)))
            edit->EditEnter();
        break;
    case TCControlKind::Edit:
        if (auto *edit = qobject_cast<TKorvexEdit *>(Control(props.Name)))
            edit->RunDoEnter();
        break;
    default:
        break;
    }
}

void TCManagerWindow::Exit(TProps &props)
{
    switch (props.Kind) {
    case TCControlKind::Date:
        dateExit(props);
        break;
    case TCControlKind::Combo:
        comboExit(props);
        break;
    case TCControlKind::CheckList:
        checkListExit(props);
        break;
    case TCControlKind::Lookup:
        if (auto *edit = qobject_cast<TFromListEdit *>(Control(props.Name)))
            edit->EditExit();
        break;
    case TCControlKind::Edit:
        if (auto *edit = qobject_cast<TKorvexEdit *>(Control(props.Name))) {
            // The edit runs its own exit first, so the text registered below is the text as that
            // step left it.
            edit->RunDoExitUnchecked();
            if (m_manager.Evaluator)
                m_manager.Evaluator->RegisterVariable(props.Name, props.TypeLetter(), edit->text());
        }
        break;
    default:
        break;
    }
}

// Sets the date from the expression. Without an expression or an evaluator the date shown stays as
// it is.
void TCManagerWindow::dateEnter(TProps &props)
{
    auto *date = qobject_cast<QDateEdit *>(Control(props.Name));
    if (!date || props.Expr.isEmpty() || !m_manager.Evaluator)
        return;
    TKorvexEVAL &eval = *m_manager.Evaluator;
    QDate d;
    // Only the first ten characters are read, so a time following a ten-character date is ignored.
    if (!eval.Evaluate(props.Expr) || !ReadShortDate(eval.Result.toString().trimmed().left(10), d))
        ReadShortDate(PlaceholderDate, d);
    date->setDate(d);
}

void TCManagerWindow::dateExit(TProps &props)
{
    auto *date = qobject_cast<QDateEdit *>(Control(props.Name));
    if (!date)
        return;
    // The value is registered before Validate is called, so the variable already holds the new
    // date when the check runs. The type is fixed to 'd' here, whereas the other kinds use the
    // definition's type letter.
    if (m_manager.Evaluator)
        m_manager.Evaluator->RegisterVariable(props.Name, u'd', ShortDateText(date->date()));
    m_manager.Validate(props);
}

void TCManagerWindow::comboEnter(TProps &props)
{
    auto *combo = qobject_cast<QComboBox *>(Control(props.Name));
    if (!combo)
        return;
    if (!props.SQL.isEmpty()) {
        // clear and addItems both change the text of the combo, so what the user had is saved
        // first and put back after the rows are loaded. An expression that evaluates then replaces
        // it.
        const QString text = combo->currentText();
        combo->clear();
        combo->addItems(m_manager.ComboRows(props));
        combo->setCurrentText(text);
    }
    if (!props.Expr.isEmpty() && m_manager.Evaluator && m_manager.Evaluator->Evaluate(props.Expr))
        combo->setCurrentText(m_manager.Evaluator->Result.toString());
}

void TCManagerWindow::comboExit(TProps &props)
{
    auto *combo = qobject_cast<QComboBox *>(Control(props.Name));
    if (!combo)
        return;
    if (m_manager.Evaluator)
        m_manager.Evaluator->RegisterVariable(props.Name, props.TypeLetter(), combo->currentText());
    m_manager.Validate(props);
}

// Reloads the rows and ticks those selected. In table mode the manager is asked about each row; in
// string mode the ticks come from splitting the variable's value at the delimiter.
void TCManagerWindow::checkListEnter(TProps &props)
{
    auto *list = qobject_cast<QListWidget *>(Control(props.Name));
    if (!list || props.SQL.isEmpty())
        return;
    // No value leaves the list as it was, whereas an empty result clears it.
    const std::optional<QStringList> rows = m_manager.ListRows(props);
    if (!rows)
        return;
    const int current = list->currentRow();
    const QStringList selected = props.TableMode() ? QStringList()
                                                   : TCManager::SelectionItems(m_manager.Value(props.Name), props.Delimit);
    // Setting flags and check states sends itemChanged. Without this guard, filling a table-mode
    // list would write each row's state back through SetSelected. The old value returns on any way
    // out, an exception included.
    const QScopedValueRollback<bool> filling(m_filling, true);
    list->clear();
    for (const QString &row : *rows) {
        auto *item = new QListWidgetItem(row, list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        const bool on = props.TableMode() ? m_manager.IsSelected(props, row) : selected.contains(row);
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    // Keeps the old position as far as the new rows allow: row 7 of a list that now has 5 rows
    // becomes row 4, and -1 becomes row 0. The count test is needed because clamp requires an
    // upper bound not below the lower one.
    if (list->count() > 0)
        list->setCurrentRow(std::clamp(current, 0, list->count() - 1));
}

// In string mode the ticked texts, in row order, are joined with the delimiter and registered. In
// table mode each tick was stored when it was made, so only the validation is left.
void TCManagerWindow::checkListExit(TProps &props)
{
    auto *list = qobject_cast<QListWidget *>(Control(props.Name));
    if (!list)
        return;
    if (!props.TableMode()) {
        QStringList checked;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked)
                checked << list->item(i)->text();
        if (m_manager.Evaluator)
            m_manager.Evaluator->RegisterVariable(props.Name, props.TypeLetter(),
                                                  TCManager::StringSelection(checked, props.Delimit));
    }
    m_manager.Validate(props);
}

void TCManagerWindow::markAll(TProps &props, bool checked)
{
    auto *list = qobject_cast<QListWidget *>(Control(props.Name));
    if (!list)
        return;
    // The manager stores the whole selection in one call, and the ticks are then changed under
    // m_filling so that they are not stored again one by one. If the call throws, the ticks stay
    // as they were.
    m_manager.MarkAll(props, checked);
    {
        const QScopedValueRollback<bool> filling(m_filling, true);
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    // A "string" selection is its text: it follows the box at once.
    if (!props.TableMode())
        checkListExit(props);
}

// Moves to the first row that starts with the text, ignoring case: "al" stops at "Alpha" if that
// comes before "Almond". Without a match the current row stays.
void TCManagerWindow::searchChanged(QListWidget *list, const QString &text)
{
    // Each row starts with an empty text, so without this test clearing the edit would jump to row
    // 0. searchKey clears it after Return, and the list must stay where it is.
    if (text.isEmpty())
        return;
    const QString wanted = text.toLower();
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().toLower().startsWith(wanted)) {
            list->setCurrentRow(i);
            list->viewport()->update();
            return;
        }
}

// Returns true for keys that act on the list, even when there is nowhere to move, and false for
// keys the search edit should handle as typing.
bool TCManagerWindow::searchKey(QListWidget *list, QLineEdit *search, int key)
{
    const int rows = list->count();
    const int current = list->currentRow();
    // The first row's height stands for them all. The lower limits of 1 prevent a division by zero
    // and a page of no rows: a viewport of 170 with rows of 17 gives a page of 10.
    const int itemHeight = rows > 0 ? std::max(list->visualItemRect(list->item(0)).height(), 1) : 1;
    const int page = std::max(list->viewport()->height() / itemHeight, 1);
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Toggling the tick sends itemChanged, which in table mode stores the new state. Clearing
        // the search afterwards makes room for the next text.
        if (QListWidgetItem *item = list->currentItem())
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        search->clear();
        return true;
    case Qt::Key_Down:
        if (current < rows - 1)
            list->setCurrentRow(current + 1);
        return true;
    case Qt::Key_Up:
        if (current > 0)
            list->setCurrentRow(current - 1);
        return true;
    case Qt::Key_PageDown:
    case Qt::Key_PageUp: {
        // Paging counts from the top visible row, not from the current one. With row 3 on top and
        // a page of 10, PageDown goes to row 13, or to the last row if there are fewer; PageUp
        // goes to row 0.
        const int top = list->indexAt(QPoint(1, 1)).row();
        const int from = top < 0 ? 0 : top;
        const int target = key == Qt::Key_PageDown ? std::min(from + page, rows - 1) : std::max(from - page, 0);
        // In an empty list PageDown gives -1 and PageUp gives 0, and both fail this test.
        if (target >= 0 && target < rows) {
            list->scrollToItem(list->item(target), QAbstractItemView::PositionAtTop);
            list->setCurrentRow(target);
        }
        return true;
    }
    default:
        return false;
    }
}
