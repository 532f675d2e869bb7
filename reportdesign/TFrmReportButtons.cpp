// The IView designer's tool-bar buttons: making, removing and ordering them, the standard set, and lining them up
// again after the object tree reordered them.
#include "reportdesign/TFrmReport.h"

#include "designer/Report.h"
#include "designer/ReportButton.h"
#include "platform/TQuery.h"
#include "reportdesign/ReportButton.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTreeWidgetItem>

namespace {

const QString True = QStringLiteral("True");
const QString False = QStringLiteral("False");

// The letter must be a capital, since the flag is upper-cased first: " true" matches T. An empty
// flag matches no letter, so it counts neither as T nor as F.
bool StartsWith(const QString &flag, QChar letter)
{
    return flag.toUpper().trimmed().startsWith(letter);
}

} // namespace

// None when the button has no entry in m_views or the entry is another kind of view. The hash is
// keyed by non-const pointers, hence the const_cast.
TReportButtonView *TFrmReport::ButtonView(const TReportButton *button) const
{
    return dynamic_cast<TReportButtonView *>(m_views.value(const_cast<TReportButton *>(button)));
}

// The layout itself is the record of the order from left to right; items that hold no button view
// are skipped.
QList<TReportButton *> TFrmReport::BarButtons() const
{
    QList<TReportButton *> out;
    for (int i = 0; i < m_bar->count(); ++i)
        if (auto *view = qobject_cast<TReportButtonView *>(m_bar->itemAt(i)->widget()))
            out << &view->Model();
    return out;
}

QList<TReportButton *> TFrmReport::DropDownButtons(const TReportButton *top) const
{
    QList<TReportButton *> out;
    const TReportButtonView *view = ButtonView(top);
    if (view && view->SubPanel())
        for (TReportButtonView *b : view->SubPanel()->Buttons())
            out << &b->Model();
    return out;
}

// Also moves a view that is already in the bar: it is taken out first, so place counts the items
// without it. Resetting the minimum and maximum height lifts a fixed height the view may have been
// given in a drop-down.
void TFrmReport::insertInBar(int place, TReportButtonView *view)
{
    m_bar->removeWidget(view);
    view->setParent(TBL);
    view->setFixedWidth(TReportButtonView::DefaultPanelWidth / 2);
    view->setMinimumHeight(0);
    view->setMaximumHeight(QWIDGETSIZE_MAX);
    m_bar->insertWidget(place, view);
    view->show();
}

// Returns null after a refusal, so callers must check. The refusal does not apply while Loading,
// so the buttons of a stored System IView can still be made. IsTopLevel and the OnButtonAdded call
// are left to the caller.
TReportButton *TFrmReport::NewButton(TButtonDropDown *dropDown)
{
    if (Header && Header->System && !Loading) {
        refuse(QStringLiteral("You can not add a button Component."));
        return nullptr;
    }
    auto owned = std::make_unique<TReportButton>();
    TReportButton *button = owned.get();
    // m_owned keeps the button alive after RemoveButton takes it out of Components, so pointers
    // still held in Selection or m_views stay valid.
    m_owned.push_back(std::move(owned));
    button->Report = Header;
    button->IViewName = [this] { return ReportName->text(); };
    auto *view = new TReportButtonView(*button, this);
    m_views.insert(button, view);
    if (dropDown) {
        dropDown->Append(view);
        view->setFixedHeight(view->Tag / 2);
    } else {
        view->Tag = view->height();
        // The place is the number of buttons, not of layout items, so a non-button item behind the
        // buttons stays behind them.
        insertInBar(int(BarButtons().size()), view);
    }
    button->OnSelect = [this](TReportComponent *c) { SelectComponent(c); };
    Components << button;
    view->OnAdd = [this](TButtonDropDown *panel) { AddSubButton(panel); };
    view->OnRemove = [this] { RemoveButtonClick(); };
    CreateComponent(button);
    return button;
}

void TFrmReport::AddButton1Click()
{
    TReportButton *button = NewButton(nullptr);
    if (!button)
        return;
    ButtonView(button)->AttachTo(nullptr, false);
    button->IsTopLevel = true;
    // Called once IsTopLevel is set; a null second argument marks a top-level button.
    if (OnButtonAdded)
        OnButtonAdded(button, nullptr);
}

// Does nothing, without a message, for a drop-down that may not be extended. "&Load Transaction"
// is refused by its caption even when SystemButton is not set.
void TFrmReport::AddSubButton(TButtonDropDown *dropDown)
{
    if (!dropDown)
        return;
    TReportButton *top = &dropDown->Owner().Model();
    // The standard buttons take no buttons of the implementer, except "&Options".
    if ((top->SystemButton && top->Caption != QLatin1String("&Options")) ||
        top->Caption == QLatin1String("&Load Transaction"))
        return;
    TReportButton *button = NewButton(dropDown);
    if (!button)
        return;
    TReportButtonView *view = ButtonView(button);
    view->AttachTo(dropDown, false);
    button->IsTopLevel = false;
    // Grows by one button height when the new button and a margin of 10 do not fit. For example, a
    // button 22 high at top 80 needs 112; a drop-down 100 high becomes 122.
    if (dropDown->height() < dropDown->TopOf(view) + view->height() + 10)
        dropDown->resize(dropDown->width(), dropDown->height() + view->height());
    if (OnButtonAdded)
        OnButtonAdded(button, top);
}

// The view is kept, only moved. It must leave the layout because BarButtons reads the bar from
// there.
void TFrmReport::moveButtonToRecycle(TReportButtonView *view)
{
    if (view->parentWidget() == TBL)
        m_bar->removeWidget(view);
    view->setParent(PnlRecycle);
}

// Works on the first selected component, so a caller must select the button beforehand.
void TFrmReport::RemoveButton()
{
    if (Selection.isEmpty() || Selection.first()->Kind() != ReportKind::Button)
        return;
    auto *button = static_cast<TReportButton *>(Selection.first());
    TReportButtonView *view = ButtonView(button);
    // Runs backwards because entries are removed on the way. It looks at the whole list, since the
    // buttons of a drop-down may stand before or after their top-level button.
    for (qsizetype i = Components.size() - 1; i >= 0; --i) {
        if (Components[i]->Kind() != ReportKind::Button)
            continue;
        auto *q = static_cast<TReportButton *>(Components[i]);
        TReportButtonView *qView = ButtonView(q);
        if (!qView)
            continue;
        if (view && qView->OwnerPanel() && &qView->OwnerPanel()->Owner() == view) {
            // A button of the removed button's drop-down goes with it; the drop-down carries it away.
            Components.removeAt(i);
            if (OnObjectRemoved)
                OnObjectRemoved(q);
            qView->OwnerPanel()->setParent(PnlRecycle);
        } else if (q == button) {
            Components.removeAt(i);
            if (OnObjectRemoved)
                OnObjectRemoved(button);
            moveButtonToRecycle(qView);
            // Without a drop-down nothing else belongs to the button; with one, the walk goes on
            // to find the remaining buttons in it.
            if (!qView->SubPanel())
                break;
            qView->SubPanel()->setParent(PnlRecycle);
        }
    }
    // Moves the selection off the button that has just left Components.
    SelectComponent(Header);
}

void TFrmReport::AddDefaultButtons(bool replace)
{
    // Checked once before anything is removed, so that a refused set leaves the bar as it was.
    if (Header && Header->System && !Loading) {
        refuse(QStringLiteral("You can not add a button Component."));
        return;
    }
    if (replace) {
        setUpdatesEnabled(false);
        // A copy of the bar's order, because each RemoveButton changes the layout. Standard
        // buttons are recognised by caption alone, so a hand-made button with such a caption goes
        // too.
        const QList<TReportButton *> bar = BarButtons();
        for (qsizetype i = bar.size() - 1; i >= 0; --i) {
            if (!IsStandardButtonCaption(bar[i]->Caption))
                continue;
            SelectComponent(bar[i]);
            RemoveButton();
        }
        setUpdatesEnabled(true);
    }
    // Each top-level button is attached before its entries are made, because they go into its
    // SubPanel. Without replace, the set is added to the right of whatever the bar already holds.
    for (const TStandardButton &standard : StandardButtons()) {
        TReportButton *top = NewButton(nullptr);
        if (!top)
            return;
        TReportButtonView *topView = ButtonView(top);
        topView->AttachTo(nullptr, false);
        top->IsTopLevel = true;
        top->SetCaption(standard.Caption);
        top->SystemButton = standard.SystemButton;
        if (OnButtonAdded)
            OnButtonAdded(top, nullptr);
        for (const TStandardButton &entry : standard.DropDown) {
            TReportButton *button = NewButton(nullptr);
            if (!button)
                return;
            // NewButton(nullptr) has put the view in the bar, and this hands it to the drop-down.
            // In this function true goes with such a move and false with a view that stays in the
            // bar.
            ButtonView(button)->AttachTo(topView->SubPanel(), true);
            button->IsTopLevel = false;
            button->SetCaption(entry.Caption);
            button->SystemButton = entry.SystemButton;
            if (replace && Header && entry.Caption == QLatin1String("&Next") &&
                !Header->NextQueryName.trimmed().isEmpty())
                button->AddOption(QStringLiteral("Query"), Header->NextQueryName);
            if (OnButtonAdded)
                OnButtonAdded(button, top);
        }
        if (replace && Header && standard.Caption == QLatin1String("&Load Transaction") &&
            !Header->TransId.trimmed().isEmpty())
            top->AddOption(QStringLiteral("Entry"), DocumentDescription(Header->TransId));
    }
}

QString TFrmReport::DocumentDescription(const QString &id) const
{
    // Stored document ids are compared lower-cased and trimmed, and so is the id asked for.
    TQuery q(nullptr, DesignDatabase());
    q.SetSQL(QStringLiteral("SELECT TRANSDESC FROM TRANSDEFMASTER WHERE TRIM(LCASE(TRANSID))=:id"));
    q.ParamByName(QStringLiteral("id")).SetAsString(id.trimmed().toLower());
    q.Open();
    // The fallback is the id exactly as passed in, not its trimmed, lower-cased form.
    const QString description = q.IsEmpty() ? id : q.FieldByName(QStringLiteral("TRANSDESC")).AsString();
    q.Close();
    return description;
}

void TFrmReport::OrderButtons()
{
    const QList<TReportButton *> bar = BarButtons();
    qint32 place = 0;
    // A pass of its own, so that all top-level buttons precede all drop-down buttons. Bar A, B
    // with drop-downs a1, a2 and b1 ends as A, B, a1, a2, b1, with ButtonOrder 1, 2, 1, 2, 1 and
    // OwnerOrder 1, 1, 2 for the last three. PlaceLoadedButtons relies on a top-level button
    // coming before its drop-down buttons.
    for (TReportButton *top : bar) {
        Components.removeAll(top);
        Components << top;
        top->ButtonOrder = ++place;
    }
    for (TReportButton *top : bar) {
        const QList<TReportButton *> dropDown = DropDownButtons(top);
        const bool hidden = StartsWith(top->Hidden, u'T');
        bool anyShown = false;
        qint32 order = 0;
        for (TReportButton *button : dropDown) {
            // Overwrites the button's own flag. Showing the top-level button again later therefore
            // also takes showing a button below it, or the next call hides it again.
            if (hidden)
                button->Hidden = True;
            button->ButtonOrder = ++order;
            button->OwnerOrder = top->ButtonOrder;
            Components.removeAll(button);
            Components << button;
            // Only a flag beginning with F counts as shown; an empty one does not.
            anyShown = anyShown || StartsWith(button->Hidden, u'F');
        }
        // A button with an empty drop-down keeps its own flag.
        if (!dropDown.isEmpty() && !anyShown)
            top->Hidden = True;
    }
}

// Changes places only; the order numbers and Components follow when OrderButtons runs.
void TFrmReport::RealignButtons(QTreeWidgetItem *node)
{
    if (!node || !node->parent())
        return;
    TReportComponent *object = TDragOrderTree::ComponentOf(node);
    if (!object || object->Kind() != ReportKind::Button)
        return;
    TReportButtonView *view = ButtonView(static_cast<TReportButton *>(object));
    if (!view)
        return;
    QList<TReportButtonView *> siblings;
    QTreeWidgetItem *parent = node->parent();
    for (int i = 0; i < parent->childCount(); ++i) {
        TReportComponent *c = TDragOrderTree::ComponentOf(parent->child(i));
        if (c && c->Kind() == ReportKind::Button)
            if (TReportButtonView *v = ButtonView(static_cast<TReportButton *>(c)))
                siblings << v;
    }
    setUpdatesEnabled(false);
    // Filling the places from the left is enough, since each insert pushes the views not yet
    // placed to the right. With A, B, C in the bar and C, A, B in the tree, putting C at 0 already
    // gives C, A, B.
    for (int i = 0; i < siblings.size(); ++i) {
        if (TButtonDropDown *holder = view->OwnerPanel())
            holder->Insert(i, siblings[i]);
        else
            insertInBar(i, siblings[i]);
    }
    setUpdatesEnabled(true);
}

void TFrmReport::PlaceLoadedButtons()
{
    // Top-level buttons met so far, by ButtonOrder. Only buttons with a view get in, so
    // ButtonView(top) below is not null.
    QHash<qint32, TReportButton *> tops;
    for (TReportButton *button : All<TReportButton>(ReportKind::Button)) {
        TReportButtonView *view = ButtonView(button);
        if (!view)
            continue;
        // The engine wrote the stored caption past the setter; the design name follows it.
        button->Name = button->Caption;
        // A drop-down button whose OwnerOrder matches no top-level button met earlier becomes a
        // top-level button itself, so it is still shown.
        TReportButton *top = button->IsTopLevel ? nullptr : tops.value(button->OwnerOrder);
        if (!top) {
            button->IsTopLevel = true;
            view->AttachTo(nullptr, false);
            tops.insert(button->ButtonOrder, button);
        } else {
            view->AttachTo(ButtonView(top)->SubPanel(), true);
        }
        if (OnButtonAdded)
            OnButtonAdded(button, top);
    }
}
