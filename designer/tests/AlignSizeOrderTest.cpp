// The size, align and tab-order dialogs, save preparation and the default buttons of a new document.
#include "SurfaceFixture.h"

#include <QAbstractButton>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace {

// Drives the design surface's sizing, alignment and tab-order operations and checks the resulting
// bounds, views and object order. The tests place labels, fields or buttons, select some of them
// where the operation needs it, and then either work a modal dialog through a handler given to
// OnModal or call the surface's method directly. Selection order matters, because edge alignment
// takes the last selected control as its reference. A handler has to be registered before the call
// that opens its dialog. The last tests cover the numbering done ahead of a save and the buttons
// added to a document.
class AlignSizeOrderTest : public FramedSurface
{
protected:
    // Labels at the given bounds, all selected in that order.
    QList<TDesignerLabel *> Select(const QList<QRect> &bounds)
    {
        QList<TDesignerLabel *> labels;
        for (const QRect &r : bounds)
            labels << PlaceLabel(frame, r);
        // Whatever was selected before, such as the labels of a preceding case, would otherwise be
        // sized or aligned along with the new ones.
        surface.ClearSelection(false);
        // The mode is on only while the labels are added, so that each joins the group instead of
        // replacing it, and off again before the test goes on.
        surface.MultiSelect = true;
        for (TDesignerLabel *l : labels)
            surface.AddToSelection(l, false);
        surface.MultiSelect = false;
        return labels;
    }

    // Opens a dialog, checks the radio buttons named and presses the button named.
    void Drive(const std::function<void()> &open, const QStringList &radios, const QString &button)
    {
        // If no dialog opened, the checks inside the handler would silently not run; the flag
        // turns that into a failure.
        bool ran = false;
        // Registered before open() is called, because a modal dialog holds open() until the
        // handler has pressed the closing button.
        OnModal([&](QWidget *dialog) {
            ran = true;
            for (const QString &r : radios) {
                auto *radio = dialog->findChild<QRadioButton *>(r);
                ASSERT_NE(radio, nullptr) << r.toStdString();
                Check(radio);
            }
            auto *b = dialog->findChild<QPushButton *>(button);
            ASSERT_NE(b, nullptr);
            QTest::mouseClick(b, Qt::LeftButton);
        });
        open();
        EXPECT_TRUE(ran);
    }

    // A click on the radio's indicator.
    static void Check(QRadioButton *radio)
    {
        // A radio button takes clicks only on its indicator and text, so the centre of a wide one,
        // the default click position, could miss.
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(5, radio->height() / 2));
        EXPECT_TRUE(radio->isChecked()) << radio->objectName().toStdString();
    }

    // The result follows the order of the list, which for labels from Select is the selection
    // order and not left to right.
    static QList<int> Lefts(const QList<TDesignerLabel *> &labels)
    {
        QList<int> lefts;
        for (const TDesignerLabel *l : labels)
            lefts << l->Bounds.left();
        return lefts;
    }
};

TEST_F(AlignSizeOrderTest, SizeDialogShrinksAndGrows)
{
    // Three different widths and heights make each choice recognisable: the smallest width is 40,
    // the largest height 30.
    const QList<TDesignerLabel *> labels = Select({{10, 10, 40, 20}, {10, 50, 60, 25}, {10, 90, 80, 30}});
    OnModal([](QWidget *dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Size");
        EXPECT_EQ(dialog->height(), 180);
        // The buttons of a group share a prefix followed by the item's index from 0, so "rgWidth2"
        // is "Grow To Largest". The prefix also keeps the height group out of the list.
        QStringList items;
        for (QRadioButton *r : dialog->findChildren<QRadioButton *>())
            if (r->objectName().startsWith("rgWidth"))
                items << r->text();
        EXPECT_EQ(items, (QStringList{"No change", "Shrink to smallest", "Grow To Largest"}));
        EXPECT_TRUE(dialog->findChild<QRadioButton *>("rgWidth0")->isChecked());
        QTest::mouseClick(dialog->findChild<QPushButton *>("btnCancel"), Qt::LeftButton);
    });
    surface.ShowSizeDialog();
    EXPECT_EQ(labels[0]->Bounds.width(), 40) << "Cancel changes nothing";

    // Width and height are chosen independently: widths 40, 60, 80 shrink to 40 while heights 20,
    // 25, 30 grow to 30.
    Drive([&] { surface.ShowSizeDialog(); }, {"rgWidth1", "rgHeight2"}, "btnOK");
    for (TDesignerLabel *l : labels) {
        EXPECT_EQ(l->Bounds.size(), QSize(40, 30));
        EXPECT_EQ(View(l)->size(), QSize(40, 30));
    }
    // The step before left every label 40 wide, so growing has nothing to do until one of them is
    // widened to 80 below.
    Drive([&] { surface.ShowSizeDialog(); }, {"rgWidth2"}, "btnOK");
    for (TDesignerLabel *l : labels)
        EXPECT_EQ(l->Bounds.width(), 40) << "all as wide as the largest, now 40";
    labels[1]->SetBounds({10, 50, 80, 30});
    // SetBounds was called on the document's object directly, so its view is brought into step
    // before the dialog works on the group.
    surface.SyncView(labels[1]);
    Drive([&] { surface.ShowSizeDialog(); }, {"rgWidth2"}, "btnOK");
    for (TDesignerLabel *l : labels)
        EXPECT_EQ(l->Bounds.width(), 80);

    // One control only: nothing changes.
    surface.ClearSelection(false);
    surface.AddToSelection(labels[0], false);
    labels[0]->SetBounds({10, 10, 40, 20});
    surface.SyncView(labels[0]);
    surface.ApplySize(2, 2);
    EXPECT_EQ(labels[0]->Bounds, QRect(10, 10, 40, 20));
}

TEST_F(AlignSizeOrderTest, AlignmentChoices)
{
    struct Case
    {
        QList<QRect> bounds;   // selected in this order; the last is the reference
        // Both choices are item indexes as in the dialog's radio groups: 0 changes nothing, 4
        // spaces equally, 7 centres in the window.
        int horizontal;
        int vertical;
        // Listed in selection order. In the third case the label selected first stands rightmost,
        // so its 136 comes before 50 and 93.
        QList<QPoint> expected;
        const char *why;
    };
    // Traced examples: equal spacing puts the middle label at 0 + 30 + 55 = 85. Decreasing sorts
    // the lefts to 50, 100, 150 and takes off 0, 7, 14. Right alignment uses the edge 120 + 40 =
    // 160, so a width of 60 starts at 100. Centring in the window moves the whole group by (200 -
    // 90, 100 - 35) = (110, 65), which keeps the distances inside it.
    for (const Case &c : std::vector<Case>{
             {{{0, 10, 30, 20}, {50, 40, 60, 20}, {200, 70, 30, 20}}, 4, 0, {{0, 10}, {85, 40}, {200, 70}},
              "space equally: gap (200 - 30 - 60) / 2 = 55"},
             {{{0, 10, 30, 20}, {50, 40, 30, 20}, {100, 70, 30, 20}, {150, 100, 30, 20}}, 5, 0,
              {{0, 10}, {57, 40}, {114, 70}, {171, 100}}, "increase spacing by 0, 7, 14, 21"},
             {{{150, 10, 30, 20}, {50, 40, 30, 20}, {100, 70, 30, 20}}, 6, 0, {{136, 10}, {50, 40}, {93, 70}},
              "decrease spacing, in the order of the left edges"},
             {{{20, 10, 30, 20}, {50, 40, 60, 20}, {120, 70, 30, 20}}, 1, 1, {{120, 70}, {120, 70}, {120, 70}},
              "left sides and tops of the last selected"},
             {{{20, 10, 30, 20}, {50, 40, 60, 20}, {120, 70, 40, 20}}, 3, 3, {{130, 70}, {100, 70}, {120, 70}},
              "right sides and bottoms on the reference's edge"},
             {{{20, 10, 30, 20}, {50, 40, 60, 20}, {120, 70, 40, 20}}, 2, 0, {{75, 10}, {60, 40}, {70, 70}},
              "centres on the group's middle (20 + 70)"},
             {{{20, 10, 30, 20}, {100, 40, 60, 20}}, 7, 7, {{130, 75}, {210, 105}},
              "centre in the window: the group's middle (20 + 70, 10 + 25) to the container's (200, 100)"},
         }) {
        // Labels of earlier cases stay in the document and only their views are hidden; Select
        // drops them from the selection, so they do not influence the next case.
        for (DesignObject *o : surface.AllObjects)
            if (o->Kind() == DesignKind::Label)
                View(o)->hide();
        const QList<TDesignerLabel *> labels = Select(c.bounds);
        surface.ApplyAlign(c.horizontal, c.vertical);
        QList<QPoint> at;
        for (const TDesignerLabel *l : labels)
            at << l->Bounds.topLeft();
        EXPECT_EQ(at, c.expected) << c.why;
        // The object's bounds and the position of its view are separate values, so an alignment
        // has to update both.
        for (const TDesignerLabel *l : labels)
            EXPECT_EQ(View(const_cast<TDesignerLabel *>(l))->pos(), l->Bounds.topLeft()) << c.why;
    }
}

TEST_F(AlignSizeOrderTest, AlignDialogRunsTheChosenItems)
{
    // The same rectangles as in the first spacing case, now with a vertical choice added to show
    // that both groups are applied in one run.
    const QList<TDesignerLabel *> labels = Select({{0, 10, 30, 20}, {50, 40, 60, 20}, {200, 70, 30, 20}});
    OnModal([](QWidget *dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Align");
        QStringList items;
        for (QRadioButton *r : dialog->findChildren<QRadioButton *>())
            if (r->objectName().startsWith("rgVertical"))
                items << r->text();
        EXPECT_EQ(items, (QStringList{"No change", "Tops", "Centers", "Bottoms", "Space equally", "Increase Spacing",
                                      "Decrease Spacing", "Center in window"}));
        // Counted from 0, horizontal item 4 is "Space equally" and vertical item 1 is "Tops".
        Check(dialog->findChild<QRadioButton *>("rgHorizontal4"));
        Check(dialog->findChild<QRadioButton *>("rgVertical1"));
        QTest::mouseClick(dialog->findChild<QPushButton *>("btnOK"), Qt::LeftButton);
    });
    surface.ShowAlignDialog();
    EXPECT_EQ(Lefts(labels), (QList<int>{0, 85, 200}));
    // 70 is the top of the label selected last, the reference for the vertical choice.
    for (TDesignerLabel *l : labels)
        EXPECT_EQ(l->Bounds.top(), 70);
}

TEST_F(AlignSizeOrderTest, AlignmentMovesAFieldsLabelAlong)
{
    TDesignerField *f = PlaceField(frame, {150, 20});
    TDesignerLabel *other = PlaceLabel(frame, {300, 100, 40, 20});
    // Copied before the alignment, since the label's own bounds change with the field.
    const QRect labelAt = f->Label->Bounds;
    surface.ClearSelection(false);
    surface.MultiSelect = true;
    surface.AddToSelection(f, false);
    surface.AddToSelection(other, false);
    surface.MultiSelect = false;
    surface.ApplyAlign(0, 1);   // tops of the last selected
    EXPECT_EQ(f->Bounds.top(), 100);
    // The field goes from top 20 to 100, and its label, which was not selected itself, has to
    // travel the same 80 down and nothing sideways.
    EXPECT_EQ(f->Label->Bounds, labelAt.translated(0, 80));
}

TEST_F(AlignSizeOrderTest, TabOrderDialogMovesSiblingsOnly)
{
    TDesignerFrame *f2 = AddFrame();
    TDesignerFrame *f3 = AddFrame();
    TDesignerFrame *f4 = AddFrame();
    // A grid container carries an extra caption in the tree, which the text of the third node
    // below shows.
    f3->SetAsGrid("True");
    TDesignerField *x = PlaceField(frame, {150, 10});
    TDesignerField *y = PlaceField(frame, {150, 50});

    // For a system document the call ends with the message alone; the flag is cleared again so
    // that the second call opens the dialog.
    doc.System = true;
    dialogs.answer(mrOk);
    surface.ShowTabOrderDialog();
    EXPECT_EQ(dialogs.texts(), QStringList{"You can not open the TabOrder dialog box."});
    doc.System = false;

    bool ran = false;
    OnModal([&](QWidget *dialog) {
        ran = true;
        EXPECT_EQ(dialog->windowTitle(), "Order");
        EXPECT_EQ(dialog->size(), QSize(265, 410));
        auto *tree = dialog->findChild<QTreeWidget *>("tvOrder");
        ASSERT_NE(tree, nullptr);
        ASSERT_EQ(tree->topLevelItemCount(), 4);
        EXPECT_EQ(tree->topLevelItem(2)->text(0), "DataContainer3(Grid Data Container)");
        ASSERT_EQ(tree->topLevelItem(0)->childCount(), 2);
        EXPECT_EQ(tree->topLevelItem(0)->child(1)->text(0), "Field2  (Field2)");

        // A drop: the dragged node is the current one, the target the node under the drop point.
        const auto drop = [&](QTreeWidgetItem *dragged, QTreeWidgetItem *target) {
            tree->setCurrentItem(dragged);
            const QPoint at = tree->visualItemRect(target).center();
            // The data stays empty because the dragged node is known from the tree's current item.
            QMimeData mime;
            QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, {});
            QApplication::sendEvent(tree->viewport(), &enter);
            QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, {});
            QApplication::sendEvent(tree->viewport(), &move);
            // Read from the move event, which tells whether the target is allowed. The drop is
            // sent even after a refusal, so the order check further down also shows that a refused
            // drop moves nothing.
            const bool accepted = move.isAccepted();
            QDropEvent event(at, Qt::MoveAction, &mime, Qt::LeftButton, {});
            QApplication::sendEvent(tree->viewport(), &event);
            return accepted;
        };
        // The dragged node takes the target's place: moving row 1 to row 3 turns 1, 2, 3, 4 into
        // 1, 3, 4, 2.
        EXPECT_TRUE(drop(tree->topLevelItem(1), tree->topLevelItem(3))) << "second container onto the fourth";
        // Row 1 now holds the third container, because the drop before moved the second one to the
        // end.
        EXPECT_FALSE(drop(tree->topLevelItem(1), tree->topLevelItem(0))) << "the first container takes no part";
        EXPECT_FALSE(drop(tree->topLevelItem(0)->child(0), tree->topLevelItem(2))) << "only between siblings";
        // Dragged upwards, the node lands before its target, so the second field now precedes the
        // first.
        EXPECT_TRUE(drop(tree->topLevelItem(0)->child(1), tree->topLevelItem(0)->child(0)));
        QStringList order;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            order << tree->topLevelItem(i)->text(0).left(14);
        EXPECT_EQ(order, (QStringList{"DataContainer1", "DataContainer3", "DataContainer4", "DataContainer2"}))
            << "the tree shows the document's order";
        QTest::mouseClick(dialog->findChild<QPushButton *>("btnOK"), Qt::LeftButton);
    });
    surface.ShowTabOrderDialog();
    EXPECT_TRUE(ran);
    // The rows moved in the tree must arrive in the document's own lists too, both in the
    // containers and among all objects.
    EXPECT_EQ(surface.DataContainers, (QList<TDesignerFrame *>{frame, f3, f4, f2})) << "after the fourth";
    EXPECT_LT(surface.AllObjects.indexOf(f4), surface.AllObjects.indexOf(f2));
    EXPECT_LT(surface.AllObjects.indexOf(y), surface.AllObjects.indexOf(x)) << "fields move among all objects";
}

TEST_F(AlignSizeOrderTest, SavePreparationNumbersButtonsByPosition)
{
    TDesignerButton *b1 = PlaceButtonOnBar();
    TDesignerButton *b2 = PlaceButtonOnBar();
    // The second one dragged in front of the first.
    QWidget *v = View(b2);
    QTest::mousePress(v, Qt::LeftButton, {}, QPoint(30, 5));
    // From x = 30 to x = -60 in the view's own coordinates is a drag of 90 to the left.
    QTest::mouseMove(v, QPoint(-60, 5));
    QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(30, 5));
    // The numbering checks below mean nothing unless the later button really stands first, so the
    // test stops here otherwise.
    ASSERT_LT(b2->Bounds.left(), b1->Bounds.left());
    // Two drop-down buttons under the first, placed bottom one first.
    QTest::mouseClick(View(b1), Qt::LeftButton, {}, QPoint(3, 3));
    QWidget *bar = View(b1->DropDownBar);
    Choose(TermButton, 65, 20, false);
    auto *d1 = static_cast<TDesignerButton *>(DragOut(bar, QPoint(5, 5), QPoint(6, 6)));
    Choose(TermButton, 65, 20, false);
    auto *d2 = static_cast<TDesignerButton *>(DragOut(bar, QPoint(5, 100), QPoint(6, 101)));
    // Dropped near y = 100, the button ends near y = -100, above the first one near 5, so placing
    // order and position disagree.
    d2->SetBounds(d2->Bounds.translated(0, -200));   // moved above d1
    // Only positions along the row decide the order of a grid's fields; q is placed second but
    // gets the smaller left edge below.
    frame->SetAsGrid("True");
    TDesignerField *p = PlaceField(frame, {150, 10});
    TDesignerField *q = PlaceField(frame, {150, 50});
    q->Bounds.moveLeft(-5);   // in front of p
    // A scroll offset other than 0 shows that the preparation resets it.
    frame->ScrollY = 30;

    surface.PrepareForSave();
    EXPECT_EQ(b2->Order, 1);
    EXPECT_EQ(b1->Order, 2);
    // Numbering starts again at 1 under the parent button and runs from top to bottom.
    EXPECT_EQ(d2->Order, 1);
    EXPECT_EQ(d1->Order, 2);
    // This repeats the parent's new Order of 2, so the buttons on the bar must be numbered before
    // those under them.
    EXPECT_EQ(d1->ParentOrder, 2);
    EXPECT_EQ(frame->ScrollY, 0);
    const QList<DesignObject *> tail = surface.AllObjects.mid(surface.AllObjects.size() - 4);
    EXPECT_EQ(tail, (QList<DesignObject *>{b2, b1, d2, d1})) << "buttons last, in the order they are written";
    EXPECT_LT(surface.AllObjects.indexOf(q), surface.AllObjects.indexOf(p)) << "grid fields by their left edges";
}

TEST_F(AlignSizeOrderTest, SevenDefaultButtons)
{
    surface.AddDefaultButtons(nullptr);
    QList<TDesignerButton *> buttons;
    for (DesignObject *o : surface.AllObjects)
        if (o->Kind() == DesignKind::Button)
            buttons << static_cast<TDesignerButton *>(o);
    ASSERT_EQ(buttons.size(), 7);
    QStringList names, controls, captions;
    // The running sum of the widths so far: each button must start exactly where the one before it
    // ends, with no gap.
    int left = 0;
    for (TDesignerButton *b : buttons) {
        names << b->Name;
        controls << b->ControlName;
        captions << b->CAPTION;
        EXPECT_EQ(b->Bounds.left(), left) << "side by side in placing order";
        EXPECT_TRUE(b->TopLevel);
        left += b->Bounds.width();
    }
    EXPECT_EQ(names, (QStringList{"Button1", "Button2", "Button3", "Button4", "Button5", "Button6", "Button7"}));
    EXPECT_EQ(controls,
              (QStringList{"btnNew", "btnSave", "btnPrior", "btnNext", "btnDelete", "btnOptions", "btnClose"}));
    EXPECT_EQ(captions, (QStringList{"&New", "&Save", "&Prior", "Nex&t", "&Delete", "&Options", "&Close"}));
    // Index 3 is "btnNext". Its CAPTION keeps the ampersand of "Nex&t", and only the view drops
    // it.
    EXPECT_EQ(static_cast<DesignView *>(View(buttons[3]))->text(), "Next") << "shown without its key mark";
    // This name belongs to none of the seven buttons, yet it must be taken as well after the call.
    EXPECT_TRUE(surface.UsedNames.contains("EDoc1"));
}

} // namespace
