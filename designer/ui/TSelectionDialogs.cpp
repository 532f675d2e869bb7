// The alignment, size and tab-order dialogs of the design surface and the order a save writes objects in.
#include "designer/Terminology.h"
#include "designer/ui/DesignView.h"
#include "designer/ui/THandle.h"
#include "designer/ui/TSelection.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QDropEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <cmath>

namespace {

// Nearest whole number, a half going to the even neighbour.
int RoundEven(double v)
{
    // The default rounding mode settles ties: 20.5 gives 20 and 21.5 gives 22. Halves therefore
    // don't drift one way when many controls are centred or spaced.
    return int(std::nearbyint(v));
}

// Shared by AddButton and the callers that work out a button's left edge from the dialog's right
// side.
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;

QDialog *MakeDialog(const QString &caption, QSize size)
{
    // The caller owns the dialog and deletes it after exec. Everything built on it is its child
    // and goes with it.
    auto *dialog = new QDialog(QApplication::activeWindow());
    dialog->setObjectName(caption);
    dialog->setWindowTitle(caption);
    // The size has to be set before any button is added, because AddButton and the callers read
    // the dialog's height and width.
    dialog->setFixedSize(size);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        dialog->move(screen->geometry().center() - QPoint(size.width() / 2, size.height() / 2));
    return dialog;
}

QPushButton *AddButton(QDialog *dialog, const char *name, const QString &caption, int left)
{
    auto *button = new QPushButton(caption, dialog);
    button->setObjectName(QLatin1String(name));
    // The button's bottom edge stays 30 pixels above the dialog's. In a dialog 180 high the top is
    // 180 - 25 - 30 = 125.
    button->setGeometry(left, dialog->height() - ButtonHeight - 30, ButtonWidth, ButtonHeight);
    return button;
}

// A radio group: a titled box with one button per item, the first checked.
QButtonGroup *RadioGroup(QDialog *dialog, const char *name, const QString &title, const QStringList &items,
                         const QRect &bounds)
{
    auto *box = new QGroupBox(title, dialog);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(bounds);
    auto *layout = new QVBoxLayout(box);
    // The group is a child of the box, so the pointer returned stays valid as long as the dialog
    // does.
    auto *group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto *radio = new QRadioButton(items[i], box);
        radio->setObjectName(QLatin1String(name) + QString::number(i));
        layout->addWidget(radio);
        // The id is the item's index, so checkedId gives a position in the items list. ApplySize
        // and ApplyAlign read these numbers directly, which ties the order of the texts to their
        // cases.
        group->addButton(radio, i);
    }
    // Needs at least one item, since button(0) would be null for an empty list.
    group->button(0)->setChecked(true);
    return group;
}

struct GroupSpec
{
    const char *name;
    QString title;
    QStringList items;
    QRect bounds;
};

// A modal dialog of two radio groups with "OK" and "Cancel"; "OK" hands the two chosen items on and closes.
void RunChoiceDialog(const QString &caption, QSize size, const GroupSpec &first, const GroupSpec &second,
                     const std::function<void(int, int)> &apply)
{
    QDialog *dialog = MakeDialog(caption, size);
    QButtonGroup *a = RadioGroup(dialog, first.name, first.title, first.items, first.bounds);
    QButtonGroup *b = RadioGroup(dialog, second.name, second.title, second.items, second.bounds);
    // In a dialog 320 wide, OK starts at 320 - 150 - 30 = 140 and Cancel at 320 - 75 - 20 = 225,
    // which leaves 10 pixels between them.
    QPushButton *ok = AddButton(dialog, "btnOK", QStringLiteral("OK"), dialog->width() - 2 * ButtonWidth - 30);
    QPushButton *cancel = AddButton(dialog, "btnCancel", QStringLiteral("Cancel"), dialog->width() - ButtonWidth - 20);
    // Capturing locals by reference works because exec below returns before this function does.
    // The choices are applied while the dialog is still open; Cancel and closing the window skip
    // apply.
    QObject::connect(ok, &QPushButton::clicked, dialog, [&] {
        apply(a->checkedId(), b->checkedId());
        dialog->accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    dialog->exec();
    delete dialog;
}

// One axis of an alignment: left/width/right along x, or top/height/bottom along y.
struct Axis
{
    // True for x, false for y. The alignment arithmetic is written once and run for either
    // direction.
    bool horizontal;
    int Pos(const QRect &r) const { return horizontal ? r.left() : r.top(); }
    int Size(const QRect &r) const { return horizontal ? r.width() : r.height(); }
    // One past the last pixel, unlike QRect::right(): left 10 with width 50 ends at 60, where
    // right() gives 59. Gaps and far edges therefore need no correction by one.
    int End(const QRect &r) const { return Pos(r) + Size(r); }
    // Moves the rectangle without changing its size, while SetSize keeps the left or top edge
    // where it is.
    void SetPos(QRect &r, int v) const { horizontal ? r.moveLeft(v) : r.moveTop(v); }
    void SetSize(QRect &r, int v) const { horizontal ? r.setWidth(v) : r.setHeight(v); }
};

// The tab-order tree: a drop moves the dragged node's object among all objects (only between siblings).
class TabOrderTree : public QTreeWidget
{
public:
    TabOrderTree(TSelection &surface, QWidget *parent)
        : QTreeWidget(parent)
        , m_surface(surface)
    {
        setHeaderHidden(true);
        setEditTriggers(NoEditTriggers);
        setDragEnabled(true);
        setAcceptDrops(true);
        // An item view receives its drag events through the viewport, so that has to accept drops
        // as well.
        viewport()->setAcceptDrops(true);
        setDragDropMode(InternalMove);
    }

    static DesignObject *ObjectOf(const QTreeWidgetItem *item)
    {
        // The pointer was stored as a void pointer made from a DesignObject pointer, so it must be
        // cast back to exactly that type. Null for no item, as when a drop lands on empty space.
        return item ? static_cast<DesignObject *>(item->data(0, Qt::UserRole).value<void *>()) : nullptr;
    }

protected:
    QTreeWidgetItem *Target(const QDropEvent *event) const { return itemAt(event->position().toPoint()); }

    bool Accepts(const QTreeWidgetItem *dragged, const QTreeWidgetItem *target) const
    {
        // The first top-level node is the first data container, which neither moves nor gives up
        // its place. Its fields can still be reordered among themselves.
        const QTreeWidgetItem *first = topLevelItem(0);
        return dragged && target && dragged != target && dragged != first && target != first
            && dragged->parent() == target->parent();
    }

    void dragEnterEvent(QDragEnterEvent *event) override
    {
        // Only the dragged node is known to matter at this point; the target is tested on each
        // move and again on the drop.
        currentItem() && currentItem() != topLevelItem(0) ? event->accept() : event->ignore();
    }

    void dragMoveEvent(QDragMoveEvent *event) override
    {
        Accepts(currentItem(), Target(event)) ? event->accept() : event->ignore();
    }

    void dropEvent(QDropEvent *event) override
    {
        QTreeWidgetItem *dragged = currentItem();
        QTreeWidgetItem *target = Target(event);
        // The surface's lists change first, and the nodes follow only when that succeeded, so a
        // refused drop leaves both as they were.
        if (!Accepts(dragged, target) || !m_surface.MoveInTabOrder(ObjectOf(dragged), ObjectOf(target))) {
            event->ignore();
            return;
        }
        // With a move action the view would remove the dragged row itself once the drag ends, and
        // the node placed below would be lost.
        event->setDropAction(Qt::IgnoreAction);   // the tree is rebuilt here, not by the view
        event->accept();
        // The node takes the place its object took: the target's former index among its siblings.
        QTreeWidgetItem *parent = dragged->parent();
        const auto indexOf = [&](QTreeWidgetItem *i) { return parent ? parent->indexOfChild(i) : indexOfTopLevelItem(i); };
        // Read before the node is taken out, as MoveInTabOrder does with its lists. With A B C D,
        // dropping A on C reads 2 and gives B C A D; dropping D on B reads 1 and gives A D B C.
        const int at = indexOf(target);
        // Both calls detach the node without deleting it, so it keeps its children and its object
        // pointer until it is inserted again.
        parent ? parent->removeChild(dragged) : void(takeTopLevelItem(indexOfTopLevelItem(dragged)));
        parent ? parent->insertChild(at, dragged) : insertTopLevelItem(at, dragged);
        setCurrentItem(dragged);
    }

private:
    TSelection &m_surface;
};

} // namespace

// ---- Size and alignment

void TSelection::ApplySize(int widthChoice, int heightChoice)
{
    // With fewer than two controls there is nothing to compare sizes with.
    if (HandleSets.size() < 2)
        return;
    int smallestW = 100000, largestW = 0, smallestH = 100000, largestH = 0;
    for (THandle *h : HandleSets) {
        // Takes the control's present geometry into the handle set. The extremes are complete
        // before any control changes: widths 60, 80 and 100 give 60 for the smallest and 100 for
        // the largest.
        h->Reload();
        smallestW = std::min(smallestW, h->Geometry.width());
        largestW = std::max(largestW, h->Geometry.width());
        smallestH = std::min(smallestH, h->Geometry.height());
        largestH = std::max(largestH, h->Geometry.height());
    }
    for (THandle *h : HandleSets) {
        if (widthChoice == 1)
            h->Geometry.setWidth(smallestW);
        else if (widthChoice == 2)
            h->Geometry.setWidth(largestW);
        ApplyHandle(h);
    }
    // Heights get a pass of their own after the widths. A choice of 0 leaves the dimension alone,
    // though the handle's geometry is still applied.
    for (THandle *h : HandleSets) {
        if (heightChoice == 1)
            h->Geometry.setHeight(smallestH);
        else if (heightChoice == 2)
            h->Geometry.setHeight(largestH);
        ApplyHandle(h);
    }
}

void TSelection::ApplyAlign(int horizontalChoice, int verticalChoice)
{
    if (HandleSets.size() < 2)
        return;
    for (THandle *h : HandleSets)
        h->Reload();
    const auto align = [this](const Axis &axis, int choice) {
        // 0 is "No change", and a button group reports -1 when nothing is checked.
        if (choice <= 0 || choice > 7)
            return;
        // A copy, because the sort further down must not reorder HandleSets, which runs parallel
        // to Selection.
        QList<THandle *> sets = HandleSets;
        // The last handle set is the reference for choices 1 and 3. It is copied by value, so
        // moving that control along with the others can't shift the target.
        const QRect reference = sets.last()->Geometry;
        const auto move = [&](THandle *h, int pos) {
            axis.SetPos(h->Geometry, pos);
            ApplyHandle(h);
        };
        // The group's extent, from the nearest start a to the farthest end b. The middle used by
        // choices 2 and 7 is a + half.
        int a = 100000, b = -100000;
        for (THandle *h : sets) {
            a = std::min(a, axis.Pos(h->Geometry));
            b = std::max(b, axis.End(h->Geometry));
        }
        const int half = RoundEven((b - a) / 2.0);
        switch (choice) {
        case 1:   // left sides / tops
            for (THandle *h : sets)
                move(h, axis.Pos(reference));
            return;
        case 2:   // centres: on the group's middle
            for (THandle *h : sets)
                move(h, a + half - RoundEven(axis.Size(h->Geometry) / 2.0));
            return;
        case 3:   // right sides / bottoms: on the reference's far edge
            for (THandle *h : sets)
                move(h, axis.End(reference) - axis.Size(h->Geometry));
            return;
        default:
            break;
        }
        // The spacing choices work on neighbours, so they need the controls by position and not in
        // order of selection. Controls starting at the same place keep their selection order.
        std::stable_sort(sets.begin(), sets.end(),
                         [&](THandle *x, THandle *y) { return axis.Pos(x->Geometry) < axis.Pos(y->Geometry); });
        if (choice == 4) {   // space equally
            int between = 0;
            for (qsizetype i = 1; i + 1 < sets.size(); ++i)
                between += axis.Size(sets[i]->Geometry);
            // The free room between the first and last control, divided over the gaps. With starts
            // 0, 50, 120 and sizes 20, 30, 40 it is (120 - 20 - 30) / 2 = 35, which puts the
            // second at 55 and the third at 120. Overlapping controls can make it negative. At
            // least two sets are certain here, so the divisor isn't zero.
            const int gap = RoundEven(double(axis.Pos(sets.last()->Geometry) - axis.End(sets.first()->Geometry)
                                              - between)
                                      / double(sets.size() - 1));
            // Each position builds on the neighbour just moved, so the order matters. The last
            // control is placed too and may shift slightly when the gap was rounded.
            for (qsizetype i = 1; i < sets.size(); ++i)
                move(sets[i], axis.End(sets[i - 1]->Geometry) + gap);
        } else if (choice == 5 || choice == 6) {   // increase or decrease spacing
            const int step = choice == 5 ? 7 : -7;
            // The first control stays put and the k-th moves k steps, so each gap changes by the
            // same 7 pixels: the second control moves by 7, the third by 14.
            for (qsizetype k = 1; k < sets.size(); ++k)
                move(sets[k], axis.Pos(sets[k]->Geometry) + step * int(k));
        } else {   // centre in the window (the controls' parent)
            QWidget *parent = sets.first()->Control() ? sets.first()->Control()->parentWidget() : nullptr;
            const int whole = parent ? (axis.horizontal ? parent->width() : parent->height()) : 0;
            // One shift for the whole group keeps the controls' distances. In a parent 400 wide, a
            // group from 10 to 110 shifts by 200 - 10 - 50 = 140 and then spans 150 to 250.
            const int shift = RoundEven(whole / 2.0) - a - half;
            for (THandle *h : sets)
                move(h, axis.Pos(h->Geometry) + shift);
        }
    };
    align(Axis{true}, horizontalChoice);
    // Runs on the geometry the horizontal pass left in the handle sets, so both choices add up.
    align(Axis{false}, verticalChoice);
}

void TSelection::ShowSizeDialog()
{
    // The positions are the choices ApplySize tests: 1 is the smallest, 2 the largest.
    const QStringList items{QStringLiteral("No change"), QStringLiteral("Shrink to smallest"),
                            QStringLiteral("Grow To Largest")};
    RunChoiceDialog(QStringLiteral("Size"), QSize(320, 180), {"rgWidth", QStringLiteral("Width"), items, {4, 10, 150, 100}},
                    {"rgHeight", QStringLiteral("Height"), items, {160, 10, 150, 100}},
                    [this](int width, int height) { ApplySize(width, height); });
}

void TSelection::ShowAlignDialog()
{
    // The positions in this list are the case numbers in ApplyAlign, so a text can't be moved or
    // inserted without changing them there too. Only items 1 and 3 differ between the axes.
    const auto items = [](const QString &near, const QString &far) {
        return QStringList{QStringLiteral("No change"), near, QStringLiteral("Centers"), far,
                           QStringLiteral("Space equally"), QStringLiteral("Increase Spacing"),
                           QStringLiteral("Decrease Spacing"), QStringLiteral("Center in window")};
    };
    RunChoiceDialog(QStringLiteral("Align"), QSize(320, 250),
                    {"rgHorizontal", QStringLiteral("Horizontal"),
                     items(QStringLiteral("Left sides"), QStringLiteral("Right sides")), {4, 7, 150, 180}},
                    {"rgVertical", QStringLiteral("Vertical"), items(QStringLiteral("Tops"), QStringLiteral("Bottoms")),
                     {160, 7, 150, 180}},
                    [this](int horizontal, int vertical) { ApplyAlign(horizontal, vertical); });
}

// ---- Tab order

bool TSelection::MoveInTabOrder(DesignObject *dragged, DesignObject *target)
{
    if (!dragged || !target || dragged == target || DataContainers.isEmpty())
        return false;
    // Two moves are allowed: a container onto a container, or a field onto a field of the same
    // parent. Mixed kinds and fields of different containers are refused.
    const bool frames = dragged->Kind() == DesignKind::Frame && target->Kind() == DesignKind::Frame;
    const bool fields = dragged->Kind() == DesignKind::Field && target->Kind() == DesignKind::Field
        && dragged->Parent == target->Parent;
    const DesignObject *first = DataContainers.first();
    if ((!frames && !fields) || dragged == first || target == first)
        return false;
    // Generic because the two lists hold different pointer types. The target's index is taken
    // before the removal, so the dragged object lands just behind a target that came later and
    // just before one that came earlier.
    const auto moveIn = [&](auto &list, auto *d, auto *t) {
        const qsizetype at = list.indexOf(t);
        if (at < 0 || !list.removeOne(d))
            return;
        list.insert(at, d);
    };
    moveIn(AllObjects, dragged, target);
    if (frames) {
        // The containers have their own list with its own indexes, and both must be changed to
        // agree on the order. The casts rest on the kind test above.
        moveIn(DataContainers, static_cast<TDesignerFrame *>(dragged), static_cast<TDesignerFrame *>(target));
    } else if (auto *frame = static_cast<TDesignerField *>(dragged)->Frame(); frame && frame->IsGrid()) {
        // Called after AllObjects has changed, so the handler already finds the fields in their
        // new order.
        if (frame->OnArrange)
            frame->OnArrange(*frame);
    }
    return true;
}

void TSelection::ShowTabOrderDialog()
{
    if (Root && Root->System) {
        MessageDlg(QStringLiteral("You can not open the TabOrder dialog box."), TMsgDlgType::mtInformation, mbOK);
        return;
    }
    QDialog *dialog = MakeDialog(QStringLiteral("Order"), QSize(265, 410));
    auto *tree = new TabOrderTree(*this, dialog);
    tree->setObjectName(QStringLiteral("tvOrder"));
    tree->setGeometry(5, 5, 249, dialog->height() - 67);
    const auto node = [](DesignObject *o, const QString &text) {
        auto *item = new QTreeWidgetItem(QStringList{text});
        // The parameter type turns a frame or field into a DesignObject pointer before it becomes
        // a void pointer, which is the form TabOrderTree::ObjectOf casts back from.
        item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void *>(o)));
        return item;
    };
    // Nodes follow DataContainers, so the tree's first node is the same container that
    // MoveInTabOrder refuses to move.
    for (TDesignerFrame *frame : DataContainers) {
        QTreeWidgetItem *top = node(frame, frame->Name + (frame->AsGrid().toLower() == u"true"
                                                              ? QStringLiteral("(Grid Data Container)")
                                                              : QString()));
        // Fields are listed in AllObjects order, which is the tab order being edited.
        for (DesignObject *o : AllObjects)
            if (o->Kind() == DesignKind::Field && o->Parent == frame)
                top->addChild(node(o, QStringLiteral("%1  (%2)").arg(o->Name,
                                                                    static_cast<TDesignerField *>(o)->LabelCaption())));
        tree->addTopLevelItem(top);
    }
    tree->expandAll();
    // There is no Cancel: each drop changes the surface's lists at once, so closing the dialog in
    // any way keeps the moves.
    QPushButton *ok = AddButton(dialog, "btnOK", QStringLiteral("OK"), dialog->width() - 2 * ButtonWidth - 20);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->exec();
    delete dialog;
}

// ---- Save preparation and default buttons

void TSelection::SortGridFields(TDesignerFrame *frame)
{
    // Collected into a separate list first, because the loop at the end reorders AllObjects
    // itself.
    QList<DesignObject *> fields;
    for (DesignObject *o : AllObjects)
        if (o->Kind() == DesignKind::Field && o->Parent == frame)
            fields.append(o);
    std::stable_sort(fields.begin(), fields.end(),
                     [](const DesignObject *a, const DesignObject *b) { return a->Bounds.left() < b->Bounds.left(); });
    // Moving each field to the end in turn leaves them there from left to right: left edges 120,
    // 0, 60 end up as 0, 60, 120. The other objects keep their order among themselves, ahead of
    // these.
    for (DesignObject *f : fields) {
        AllObjects.removeOne(f);
        AllObjects.append(f);
    }
}

void TSelection::PrepareForSave()
{
    for (TDesignerFrame *frame : DataContainers) {
        frame->ScrollX = frame->ScrollY = 0;
        if (frame->AsGrid().toLower() != u"false")
            SortGridFields(frame);
    }
    // Returns a new list, so the loops below can reorder AllObjects while walking it. The
    // horizontal bar sorts by left edge, a drop-down bar by top edge.
    const auto buttonsOn = [this](const TDesignerToolBar *bar, bool byLeft) {
        QList<TDesignerButton *> buttons;
        for (DesignObject *o : AllObjects)
            if (o->Kind() == DesignKind::Button && o->Parent == bar)
                buttons.append(static_cast<TDesignerButton *>(o));
        std::stable_sort(buttons.begin(), buttons.end(), [byLeft](const TDesignerButton *a, const TDesignerButton *b) {
            return byLeft ? a->Bounds.left() < b->Bounds.left() : a->Bounds.top() < b->Bounds.top();
        });
        return buttons;
    };
    const auto toEnd = [this](DesignObject *o) {
        AllObjects.removeOne(o);
        AllObjects.append(o);
    };
    const QList<TDesignerButton *> topLevel = buttonsOn(ToolBar, true);
    int order = 0;
    for (TDesignerButton *b : topLevel) {
        toEnd(b);
        // Numbers start at 1: buttons with left edges 70 and 0 get 2 and 1.
        b->Order = ++order;
    }
    // A second pass, so that the top-level buttons all stand before the drop-down ones in
    // AllObjects and each has its Order before it is copied to ParentOrder.
    for (TDesignerButton *b : topLevel) {
        if (!b->DropDownBar)
            continue;
        // Counting restarts for each drop-down bar, so a button there is identified by ParentOrder
        // and Order together.
        int sub = 0;
        for (TDesignerButton *d : buttonsOn(b->DropDownBar, false)) {
            d->Order = ++sub;
            d->ParentOrder = b->Order;
            toEnd(d);
        }
    }
}

void TSelection::AddDefaultButtons(QAbstractButton *toolButton)
{
    if (!ToolBar || !RubberBand)
        return;
    QWidget *bar = ViewOf(ToolBar);
    CurrentContainer = bar;
    static const std::pair<const char *, const char *> Buttons[] = {
        {"btnNew", "&New"},       {"btnSave", "&Save"},       {"btnPrior", "&Prior"}, {"btnNext", "Nex&t"},
        {"btnDelete", "&Delete"}, {"btnOptions", "&Options"}, {"btnClose", "&Close"}};
    for (const auto &[name, caption] : Buttons) {
        // Set anew for each button, so every placing starts with the button tool at 65 by 20,
        // whatever the previous one left behind.
        Tool = TTool{TermButton, 65, 20, false, toolButton};
        // A child widget's position is relative to its parent, so the band has to sit on the bar
        // before it is moved.
        if (RubberBand->parentWidget() != bar)
            RubberBand->setParent(bar);
        RubberBand->move(2000, RubberBand->y());
        // PlaceObject returns nothing, so a grown list is the sign that a button was made; last()
        // below relies on the new one standing at the end.
        const qsizetype before = AllObjects.size();
        PlaceObject(bar);
        if (AllObjects.size() == before)
            return;   // no button word to place with
        auto *button = static_cast<TDesignerButton *>(AllObjects.last());
        // Replaces the values the placing gave with the standard button's own; the view is synced
        // afterwards because only the model was changed. The ampersand in a caption marks the
        // shortcut letter.
        button->ControlName = QLatin1String(name);
        button->CAPTION = QLatin1String(caption);
        SyncView(button);
    }
    if (Root)
        AddName(Root->Name);
    Notify();
}
