// The design surface on the offscreen platform: placing with the tools, unique names, selecting with the mouse and
// the keys, moving and sizing, deleting into the recycle panel.
#include "SurfaceFixture.h"

#include "foundation/uSkin.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

namespace {

using SurfaceTest = FramedSurface;

// Numbers are tried per prefix from 1 up, and the lowest free one wins. With Field1 to Field3
// placed and Field2 deleted, the next field is Field2 again, not Field4. The test walks one field
// through placing, registration, deletion and reuse, so the steps depend on each other in this
// order.
TEST_F(SurfaceTest, FieldsAndLabelsAreNumberedAndAFreedNumberIsReused)
{
    TDesignerField *f1 = PlaceField(frame, {120, 10});
    TDesignerField *f2 = PlaceField(frame, {120, 50});
    TDesignerField *f3 = PlaceField(frame, {120, 90});
    ASSERT_TRUE(f1 && f2 && f3);
    const QStringList fields{f1->Name, f2->Name, f3->Name};
    EXPECT_EQ(fields, (QStringList{"Field1", "Field2", "Field3"}));
    ASSERT_TRUE(f1->Label && f2->Label && f3->Label);
    EXPECT_EQ((QStringList{f1->Label->Name, f2->Label->Name, f3->Label->Name}),
              (QStringList{"Label1", "Label2", "Label3"}));
    EXPECT_EQ(f2->Label->LinkedField, f2);
    EXPECT_EQ(f2->Label->CAPTION, "Field2");
    EXPECT_EQ(f2->LabelCaption(), "Field2");
    EXPECT_EQ(f2->Document, &doc);
    EXPECT_EQ(frame->FieldCount, 3);
    // The numbers are the label width 100, a gap of 4 and an inset of 3 at top and bottom. For a
    // field at (120, 50) this gives a label at (16, 53) of 100 x 15, whose last pixel column is
    // 115, four pixels short of the field.
    EXPECT_EQ(f2->Label->Bounds, QRect(120 - 100 - 4, 50 + 3, 100, 21 - 6)) << "the label left of its field";
    EXPECT_EQ(View(f2->Label)->geometry(), f2->Label->Bounds) << "the view follows the model";
    // The label came first, then its field.
    EXPECT_EQ(surface.AllObjects.indexOf(f2->Label) + 1, surface.AllObjects.indexOf(f2));
    // Placing also registers the field as an evaluator variable. It is looked up in lower case
    // here although the field is called Field2. A negative index means not found, so it has to be
    // checked before VariableAt uses it.
    const int var = surface.Evaluator.VariableIndex(u"field2");
    ASSERT_GE(var, 0);
    EXPECT_EQ(surface.Evaluator.VariableAt(var).value, "1");
    EXPECT_EQ(surface.Evaluator.VariableAt(var).type, u'c');
    EXPECT_EQ(surface.Tool.Word, "Arrow") << "the pointer tool comes back after placing";

    Click(f2);
    ASSERT_EQ(surface.Selection, QList<DesignObject *>{f2});
    // Replies are queued before the action that asks, because the key press runs the whole
    // deletion, question included, before it returns.
    dialogs.answer(mrYes);
    Key(Qt::Key_Delete);
    EXPECT_EQ(dialogs.texts(), QStringList{"Do you want to remove the selected controls?"});
    EXPECT_FALSE(surface.AllObjects.contains(f2));
    EXPECT_FALSE(surface.AllObjects.contains(f2->Label)) << "a field takes its label along";
    // Deletion takes an object off the surface without destroying it: the view is reparented to
    // the recycle panel and the model stays readable. That is why f2 and its label can still be
    // dereferenced here.
    EXPECT_EQ(View(f2)->parentWidget(), recycle);
    EXPECT_EQ(View(f2->Label)->parentWidget(), recycle);
    EXPECT_TRUE(deletedFields.isEmpty()) << "a field placed since the last save is not recorded";
    // The field keeps the table name of the container it was removed from, so the table is still
    // known once the field is off the surface.
    EXPECT_EQ(f2->DeletedTableName, frame->TABLENAME);

    // Works only because deletion released both names. Field and label numbers are counted
    // separately, and they stay in step here because each field brought one label and took it away
    // again.
    TDesignerField *again = PlaceField(frame, {120, 130});
    EXPECT_EQ(again->Name, "Field2");
    EXPECT_EQ(again->Label->Name, "Label2");
}

TEST_F(SurfaceTest, NamesDifferingOnlyInCaseClash)
{
    // Label1 clashes with LABEL1 and Label2 with label2, so the first free number is 3. The result
    // keeps the spelling of the prefix that was passed in, while the comparison ignores case.
    surface.UsedNames << "LABEL1" << "label2";
    EXPECT_EQ(surface.UniqueName("Label"), "Label3");
    // UniqueName also reserves what it returns. Label3 was entered in UsedNames by the call above,
    // so the same prefix in lower case moves on to 4.
    EXPECT_EQ(surface.UniqueName("label"), "label4");
    EXPECT_TRUE(surface.UsedNames.contains("label4"));
}

TEST_F(SurfaceTest, ToolsSizeTheirObjects)
{
    // A fixed tool ignores the dragged area. Otherwise the tool size is a minimum: a drag of 10 x
    // 5 with a 100 x 20 tool gives 100 x 20, and one of 150 x 60 with a 100 x 21 tool gives 150 x
    // 60. No row mixes a larger side with a smaller one.
    struct Case
    {
        QString word;
        QSize toolSize;
        bool fixed;
        QPoint from, to;
        QSize expected;
        const char *why;
    };
    for (const Case &c : std::vector<Case>{
             {TermFillGrid, {60, 25}, true, {150, 20}, {350, 190}, {60, 25}, "a fixed-size tool over a large area"},
             {TermLabel, {100, 20}, false, {150, 20}, {160, 25}, {100, 20}, "a label tool over 10 x 5"},
             {TermLabel, {100, 20}, false, {150, 120}, {10, 10}, {140, 110}, "dragged up and left, normalised"},
             {TermField, {100, 21}, false, {150, 20}, {300, 80}, {150, 60}, "a field tool over a larger area"},
         }) {
        // The tool has to be chosen anew in each round, since the pointer comes back after every
        // placement.
        Choose(c.word, c.toolSize.width(), c.toolSize.height(), c.fixed);
        DesignObject *o = DragOut(View(frame), c.from, c.to);
        ASSERT_NE(o, nullptr) << c.why;
        EXPECT_EQ(o->Bounds.size(), c.expected) << c.why;
        // The smaller coordinate of each axis is the corner, whichever way the mouse went. For the
        // drag from (150, 120) to (10, 10) that is (10, 10), the point of release.
        EXPECT_EQ(o->Bounds.topLeft(), QPoint(std::min(c.from.x(), c.to.x()), std::min(c.from.y(), c.to.y()))) << c.why;
        EXPECT_EQ(o->Parent, frame) << c.why;
        EXPECT_EQ(surface.Selection, QList<DesignObject *>{o}) << c.why << ": the new object is selected";
    }
}

TEST_F(SurfaceTest, WhereObjectsLandAndTheDefaultsTheyGet)
{
    EXPECT_EQ(frame->Name, "DataContainer1");
    // The default table name is the document's name followed by the container's: EDoc1 and
    // DataContainer1.
    EXPECT_EQ(frame->TABLENAME, "EDoc1DataContainer1");
    EXPECT_EQ(frame->Caption(), "DataContainer1");
    EXPECT_EQ(frame->BACKCOLOR, DesignDefaults().FrameColor);
    EXPECT_EQ(surface.Selection, QList<DesignObject *>{frame});
    EXPECT_TRUE(surface.HandleSets.isEmpty()) << "a container is selected without handles";
    EXPECT_EQ(doc.Layout.Panels.front()->Frames, QList<TDesignerFrame *>{frame});

    // A button lands only on a tool bar.
    Choose(TermButton, 65, 20, false);
    // DragOut hands back the object that was placed, so a null result is how a test sees that a
    // drop was refused.
    EXPECT_EQ(DragOut(View(frame), {150, 20}, {160, 30}), nullptr);
    TDesignerButton *button = PlaceButtonOnBar();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Parent, &toolBar);
    EXPECT_TRUE(button->TopLevel);
    EXPECT_EQ(button->CAPTION, "Button1");
    EXPECT_EQ(button->Bounds.left(), 0) << "the first button lines up at the bar's left";
    EXPECT_EQ(button->Bounds.width(), 65);
    TDesignerButton *second = PlaceButtonOnBar();
    // Buttons are packed from the left without a gap: the first covers 0 to 64, so the second
    // starts at 0 + 65.
    EXPECT_EQ(second->Bounds.left(), 65) << "the next one after the last";

    // Maps: no key for a fill grid, a fresh key for the others and a second one for a group map.
    const auto place = [&](const QString &word) {
        Choose(word, 60, 25, true);
        // The static_cast relies on the tool word alone, so this helper may be called only with
        // words that place a map. The drag does not matter, because the tool is fixed at 60 x 25.
        return static_cast<TDesignerMap *>(DragOut(View(frame), {200, 100}, {210, 110}));
    };
    TDesignerMap *fill = place(TermFillGrid);
    TDesignerMap *group = place(TermMatchForm);
    TDesignerMap *detail = place(TermUpdateDetails);
    TDesignerMap *generator = place(TermLED);
    EXPECT_EQ(fill->Id, 0);
    EXPECT_EQ(fill->CAPTION, "FillGrid1");
    // The fill grid is left out because its Id is 0 by rule. The other three Ids and the query key
    // of the group map are pooled, as they must differ from one another and not just within one
    // kind.
    QList<qint32> keys{group->Id, detail->Id, generator->Id};
    for (qint32 key : keys)
        EXPECT_GE(key, 693594000);
    const QString queryId = static_cast<TDesignerMatchForm *>(group)->GeneratedQueryId;
    // The query key is held as text. toLongLong returns 0 for anything that is not a number, so
    // the lower bound also catches an empty or malformed key before it is narrowed to 32 bits
    // below.
    EXPECT_GE(queryId.toLongLong(), 693594000LL) << queryId.toStdString();
    keys << qint32(queryId.toLongLong());
    // Sorting puts equal keys next to each other, so adjacent_find reaching the end proves that
    // all four differ.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end()) << "every key is fresh";
    EXPECT_EQ(static_cast<TDesignerUpdateDetails *>(detail)->UPDATETYPE, "0");
    for (TDesignerMap *m : {fill, group, detail, generator})
        EXPECT_TRUE(m->IsNew);

    // A field placed in a grid container becomes a column at once.
    frame->SetAsGrid("True");
    // The drop point (150, 150) does not survive: as the only column the field is laid out from
    // the left edge, so its left becomes 0. The label is still created, only hidden, and can be
    // shown again when the grid is turned off.
    TDesignerField *column = PlaceField(frame, {150, 150});
    EXPECT_TRUE(column->GridColumnShown);
    EXPECT_TRUE(column->AlignedLeft);
    EXPECT_FALSE(column->Label->Visible) << "its label is hidden";
    EXPECT_FALSE(View(column->Label)->isVisible());
    EXPECT_TRUE(DView(column)->GridColumn->isVisible());
    EXPECT_EQ(column->Bounds.left(), 0);
    EXPECT_EQ(column->FontColor, "clBlack");
    EXPECT_EQ(column->Fontname, "Verdana");
    EXPECT_EQ(column->BackColor, DesignDefaults().FieldColor);
    // The model stores the colour as text and the view converts it, so both sides go through
    // VclTextToColor before they are compared.
    EXPECT_EQ(DView(column)->Colour(), VclTextToColor(DesignDefaults().FieldColor));
}

TEST_F(SurfaceTest, ShiftClickAddsAndRemovesWithGreyHandlesForSeveral)
{
    TDesignerLabel *a = PlaceLabel(frame, {10, 10, 60, 20});
    TDesignerLabel *b = PlaceLabel(frame, {10, 60, 60, 20});
    TDesignerLabel *c = PlaceLabel(frame, {10, 110, 60, 20});
    Click(a);
    ASSERT_EQ(surface.HandleSets.size(), 1);
    EXPECT_TRUE(surface.HandleSets[0]->Active) << "one control: active handles";
    ShiftClick(b);
    ShiftClick(c);
    EXPECT_EQ(surface.Selection, (QList<DesignObject *>{a, b, c}));
    // One handle set belongs to each selected object. Whether a set is active depends on the size
    // of the selection, so it has to be worked out again after every change, also for sets that
    // were already showing.
    ASSERT_EQ(surface.HandleSets.size(), 3);
    for (THandle *h : surface.HandleSets)
        EXPECT_FALSE(h->Active) << "grey handles only for a multiple selection";
    ShiftClick(b);
    EXPECT_EQ(surface.Selection, (QList<DesignObject *>{a, c})) << "shift-click on a selected object removes it";
    ShiftClick(c);
    ASSERT_EQ(surface.Selection, QList<DesignObject *>{a});
    EXPECT_TRUE(surface.HandleSets[0]->Active) << "the last one left gets active handles";
    // Three sets were in use and one object is left, so 3 - 1 = 2 wait in the pool to be used
    // again.
    EXPECT_EQ(surface.HandlePool.size(), 2) << "hidden handle sets go back to the pool";

    Click(b);
    EXPECT_EQ(surface.Selection, QList<DesignObject *>{b}) << "a plain click selects alone";
    Key(Qt::Key_A, Qt::ControlModifier);
    // Compared as sets, so the order in which Ctrl+A collects the objects is left open. The frame
    // itself is not among them, only the objects in it.
    EXPECT_EQ(QSet<DesignObject *>(surface.Selection.begin(), surface.Selection.end()),
              (QSet<DesignObject *>{a, b, c}))
        << "Ctrl+A selects the container's objects";
}

TEST_F(SurfaceTest, KeysMoveSizeAndNavigate)
{
    TDesignerButton *button = PlaceButtonOnBar();
    Click(button);
    const QRect before = button->Bounds;
    Key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(button->Bounds, before) << "Ctrl+Right does nothing to a single button";
    Key(Qt::Key_Right, Qt::ShiftModifier);
    // Only the right edge moves, by one pixel: the width goes from 65 to 66 and the left edge
    // stays, so Shift sizes where Ctrl would move.
    EXPECT_EQ(button->Bounds, before.adjusted(0, 0, 1, 0)) << "Shift+Right widens it";

    //   up
    // left  mid  right     (far is further right)
    //   down
    TDesignerLabel *mid = PlaceLabel(frame, {150, 80, 40, 20});
    TDesignerLabel *up = PlaceLabel(frame, {160, 10, 40, 20});
    // Of the two labels above mid this is the nearer one, with its top at 40 against 10, so it is
    // the one the Up key has to reach.
    TDesignerLabel *upFar = PlaceLabel(frame, {150, 40, 40, 20});
    TDesignerLabel *down = PlaceLabel(frame, {140, 150, 40, 20});
    TDesignerLabel *left = PlaceLabel(frame, {40, 85, 40, 20});
    TDesignerLabel *right = PlaceLabel(frame, {300, 70, 40, 20});
    // Of the two labels to the right this one has the smaller left edge, 250 against 300, so it is
    // expected although right was placed before it.
    TDesignerLabel *rightNear = PlaceLabel(frame, {250, 90, 40, 20});
    struct Case
    {
        int key;
        TDesignerLabel *expected;
        const char *why;
    };
    for (const Case &c : std::vector<Case>{{Qt::Key_Up, upFar, "up: the greatest top above"},
                                           {Qt::Key_Down, down, "down"},
                                           {Qt::Key_Left, left, "left"},
                                           {Qt::Key_Right, rightNear, "right: the smallest left"}}) {
        // Each round starts from mid again, because a successful arrow key has moved the selection
        // to the neighbour.
        Click(mid);
        Key(c.key);
        EXPECT_EQ(surface.Selection, QList<DesignObject *>{c.expected}) << c.why;
    }
    // No label has a left edge beyond 300, so the search finds nothing. It neither wraps round to
    // the other side nor clears the selection.
    Click(right);
    Key(Qt::Key_Right);
    EXPECT_EQ(surface.Selection, QList<DesignObject *>{right}) << "nothing further: the selection stays";
    (void)up;

    Click(mid);
    Key(Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    // The two modifiers add up: Ctrl moves the top from 80 to 81 and Shift raises the height from
    // 20 to 21. Unlike the single button on the bar, a label in a container does follow the Ctrl
    // part.
    EXPECT_EQ(mid->Bounds, QRect(150, 81, 40, 21)) << "Ctrl+Shift moves and sizes";
    EXPECT_EQ(View(mid)->geometry(), mid->Bounds);
    // The handle set surrounds its object by 4 pixels on each side, so for (150, 81) with 40 x 21
    // it sits at (146, 77) with 48 x 29. It must be moved after every change of the bounds.
    EXPECT_EQ(surface.HandleSets[0]->geometry(), mid->Bounds.adjusted(-4, -4, 4, 4));

    // Keys typed go to the inspector, unless handled.
    QString typed;
    surface.OnStartTyping = [&](QChar ch) { typed += ch; };
    // X has no meaning to the surface and is passed on as a lower-case character. Ctrl+A is used
    // up as Select All, so it must not reach the hook and typed stays at one character.
    Key(Qt::Key_X);
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(typed, "x");
    int saves = 0;
    surface.OnSaveRequested = [&] { ++saves; };
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saves, 1);
}

TEST_F(SurfaceTest, DraggingMovesTheSelectionAndAFieldTakesItsLabel)
{
    TDesignerField *field = PlaceField(frame, {150, 40});
    TDesignerLabel *other = PlaceLabel(frame, {300, 120, 40, 20});
    Click(field);
    ShiftClick(other);
    // The starting rectangles are kept because every later check in this test is a total offset
    // from them: 20, then 50, then 51 pixels to the right, and 10 down throughout.
    const QRect fieldAt = field->Bounds;
    const QRect labelAt = field->Label->Bounds;
    const QRect otherAt = other->Bounds;
    QWidget *v = View(field);
    QTest::mousePress(v, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(surface.Dragging);
    QTest::mousePress(View(other), Qt::LeftButton, {}, QPoint(1, 1));   // a press while a drag runs
    EXPECT_EQ(surface.Selection.size(), 2) << "a second press changes nothing";
    QTest::mouseMove(v, QPoint(25, 15));
    // Mouse positions are relative to the widget, which has already moved by (20, 10). Its point
    // (5, 5) is now where (25, 15) was, so the release happens at the place of the last move and
    // adds nothing. Releasing at (25, 15) would mean another 20 and 10 pixels.
    QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(surface.Dragging);
    EXPECT_EQ(field->Bounds, fieldAt.translated(20, 10));
    EXPECT_EQ(other->Bounds, otherAt.translated(20, 10));
    // The label is not selected itself. It moves because its field does, and it must move once
    // only, by the same offset.
    EXPECT_EQ(field->Label->Bounds, labelAt.translated(20, 10)) << "the label moves along";
    EXPECT_EQ(field->SavedTop, fieldAt.top() + 10) << "the position is recorded";
    for (THandle *h : surface.HandleSets)
        EXPECT_TRUE(h->isVisible());

    // Without live move only the bevels move; the controls follow on release, by the total.
    surface.SetLiveMove(false);
    QTest::mousePress(v, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(v, QPoint(35, 5));
    EXPECT_EQ(field->Bounds, fieldAt.translated(20, 10)) << "the control waits";
    // Here the widget has not moved during the drag, so the release is given at (35, 5), the same
    // point as the move. The distance of 30 is added to the 20 from before, which makes 50.
    QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(35, 5));
    EXPECT_EQ(field->Bounds, fieldAt.translated(50, 10));
    EXPECT_EQ(other->Bounds, otherAt.translated(50, 10));

    // The coordinates follow the drag when shown.
    surface.SetLiveMove(true);
    surface.SetShowCoordinates(true);
    QTest::mousePress(v, Qt::LeftButton, {}, QPoint(5, 5));
    // A single pixel is enough, as the text is refreshed with each live move. The left edge goes
    // from offset 50 to 51, and the expected text is built from the bounds as they stand in
    // mid-drag.
    QTest::mouseMove(v, QPoint(6, 5));
    // HandleOf gives the handle set of one object, so the field must still be selected from the
    // start of the test.
    QLabel *text = surface.HandleOf(field)->CoordinateText;
    EXPECT_EQ(text->text(), QString("T %1 , L %2").arg(field->Bounds.top()).arg(field->Bounds.left()));
    EXPECT_FALSE(text->isHidden());
    QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(text->isHidden());
    EXPECT_EQ(field->Bounds, fieldAt.translated(51, 10));

    // Locked: no drag moves anything.
    surface.SetShowCoordinates(false);
    surface.LockControls();
    QTest::mousePress(v, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(v, QPoint(45, 45));
    QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(45, 45));
    EXPECT_EQ(field->Bounds, fieldAt.translated(51, 10));
}

TEST_F(SurfaceTest, AGridFieldDragsSidewaysAndTheFieldsReorderOnRelease)
{
    TDesignerField *a = PlaceField(frame, {150, 10});
    TDesignerField *b = PlaceField(frame, {150, 50});
    TDesignerField *c = PlaceField(frame, {150, 90});
    frame->SetAsGrid("True");
    // The fields were stacked at left 150. Turning the grid on lines them up as adjoining columns
    // in their existing order, each 100 wide, hence 0, 100 and 200.
    ASSERT_EQ((QList<int>{a->Bounds.left(), b->Bounds.left(), c->Bounds.left()}), (QList<int>{0, 100, 200}));
    const int top = a->Bounds.top();
    QWidget *v = View(a);
    QTest::mousePress(v, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(surface.GridDrag);
    // The pointer travels 155 to the right and 55 down from the grab point (5, 5). The vertical
    // part is dropped, so the left becomes 0 + 155 while the top stays.
    QTest::mouseMove(v, QPoint(160, 60));
    EXPECT_EQ(a->Bounds.top(), top) << "a grid field moves only sideways";
    EXPECT_EQ(a->Bounds.left(), 155);
    QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(5, 5));
    // At the release the left edges are 100 for b, 155 for a and 200 for c. Sorting by them gives
    // b, a, c, and the columns are then packed again from 0, so the gap that a left is closed.
    EXPECT_EQ((QList<int>{b->Bounds.left(), a->Bounds.left(), c->Bounds.left()}), (QList<int>{0, 100, 200}))
        << "the dragged column takes its place among the others";
    QList<DesignObject *> fields;
    // AllObjects also holds labels and the container, so the fields are filtered out first. Only
    // their order relative to each other is checked.
    for (DesignObject *o : surface.AllObjects)
        if (o->Kind() == DesignKind::Field)
            fields << o;
    EXPECT_EQ(fields, (QList<DesignObject *>{b, a, c})) << "and the fields are ordered by their left edges";
    EXPECT_FALSE(surface.GridOutline->isVisible());

    // Widening a column by its handle moves the columns after it along.
    Click(b);
    ASSERT_TRUE(surface.HandleSets[0]->IsSquareActive(THandle::RM));
    ASSERT_FALSE(surface.HandleSets[0]->IsSquareActive(THandle::BM)) << "a grid column changes its width only";
    QWidget *rm = surface.HandleSets[0]->SquareWidget(THandle::RM);
    QTest::mousePress(rm, Qt::LeftButton, {}, QPoint(0, 0));
    QTest::mouseMove(rm, QPoint(30, 0));
    QTest::mouseRelease(rm, Qt::LeftButton, {}, QPoint(30, 0));
    // The right edge is pulled by 30, so b grows from 100 to 130. The columns behind it keep their
    // widths and shift: a starts at 130 and c at 130 + 100 = 230.
    EXPECT_EQ(b->Bounds.width(), 130);
    EXPECT_EQ((QList<int>{b->Bounds.left(), a->Bounds.left(), c->Bounds.left()}), (QList<int>{0, 130, 230}));

    frame->SetAsGrid("False");
    // Neither the column layout nor the sideways drag may overwrite the place recorded before the
    // grid was turned on. If it did, the free layout would be lost when the grid is turned off.
    EXPECT_EQ(a->Bounds.topLeft(), QPoint(150, 10)) << "back at its recorded place";
    EXPECT_TRUE(View(a->Label)->isVisible());
}

TEST_F(SurfaceTest, RubberBandSelectsTheObjectsItTouches)
{
    TDesignerLabel *a = PlaceLabel(frame, {10, 10, 60, 20});
    TDesignerLabel *b = PlaceLabel(frame, {100, 40, 60, 20});
    TDesignerLabel *c = PlaceLabel(frame, {300, 150, 60, 20});
    // Set to zero after the placements, so that the count below covers the band drag alone.
    notifications = 0;
    // Dragged beyond the container's top left: the band is normalised and nothing else changes.
    EXPECT_EQ(DragOut(View(frame), QPoint(120, 50), QPoint(-30, -30)), nullptr);
    EXPECT_EQ(surface.Selection, (QList<DesignObject *>{a, b}));
    EXPECT_EQ(notifications, 2) << "the press and one for the band";
    EXPECT_EQ(c->Bounds, QRect(300, 150, 60, 20));
    EXPECT_FALSE(surface.RubberBand->isVisible());

    // The far edge counts as left plus width, here 0 + 10, and not as QRect::right(), which would
    // be 9. A neighbour starting at 10 therefore touches, and one starting at 11 does not.
    EXPECT_TRUE(surface.RectsTouch(QRect(0, 0, 10, 10), QRect(10, 10, 5, 5))) << "edges inclusive";
    EXPECT_FALSE(surface.RectsTouch(QRect(0, 0, 10, 10), QRect(11, 0, 5, 5)));
    // Here b lies within a's width (20 to 25 inside 0 to 100) but sticks out below it (5 to 25
    // against 0 to 10). A test that only looked for containment would miss this overlap.
    EXPECT_TRUE(surface.RectsTouch(QRect(0, 0, 100, 10), QRect(20, 5, 5, 20))) << "b inside a horizontally";
}

TEST_F(SurfaceTest, KeysWithAnEmptySelectionChangeNothing)
{
    TDesignerLabel *a = PlaceLabel(frame, {10, 10, 60, 20});
    surface.ClearSelection(false);
    // Three keys with three modifier states make nine presses. No reply is queued, since none of
    // them may get as far as a question.
    for (int key : {int(Qt::Key_Delete), int(Qt::Key_Left), int(Qt::Key_Down)})
        for (Qt::KeyboardModifiers m : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ControlModifier),
                                        Qt::KeyboardModifiers(Qt::ShiftModifier)})
            Key(key, m);
    EXPECT_TRUE(dialogs.shown().isEmpty()) << "no question with nothing to delete";
    EXPECT_EQ(a->Bounds, QRect(10, 10, 60, 20));
    EXPECT_TRUE(surface.Selection.isEmpty());
}

TEST_F(SurfaceTest, DeletingAsksAndRespectsTheSystemMark)
{
    TDesignerField *field = PlaceField(frame, {150, 40});
    Click(field);
    dialogs.answer(mrNo);
    Key(Qt::Key_Delete);
    EXPECT_TRUE(surface.AllObjects.contains(field)) << "No changes nothing";
    EXPECT_EQ(surface.Selection, QList<DesignObject *>{field});

    // A saved field is recorded for the column drop; a saved group map for its query.
    field->IsNew = false;
    Choose(TermMatchForm, 60, 25, true);
    auto *group = static_cast<TDesignerMatchForm *>(DragOut(View(frame), {200, 120}, {201, 121}));
    group->IsNew = false;
    Click(field);
    ShiftClick(group);
    // One reply covers the whole selection: the question is asked once, not per object, and the
    // field and the group map then go to separate lists.
    dialogs.answer(mrYes);
    Key(Qt::Key_Delete);
    EXPECT_EQ(deletedFields, QList<TDesignerField *>{field});
    EXPECT_EQ(deletedGroupMaps, QList<TDesignerMatchForm *>{group});
    EXPECT_TRUE(surface.Selection.isEmpty());
    EXPECT_FALSE(surface.UsedNames.contains("Field1", Qt::CaseInsensitive));

    // A saved object of a shipped definition, and any object of a shipped document, stays.
    dialogs.clear();
    TDesignerLabel *label = PlaceLabel(frame, {10, 10, 60, 20});
    label->IsNew = false;
    label->System = true;
    Click(label);
    dialogs.answer(mrYes);
    // Two replies are needed because a refusal shows a second box: first the Yes to the question,
    // then the OK to the message. The mark is looked at only after the user has agreed.
    dialogs.answer(mrOk);
    Key(Qt::Key_Delete);
    EXPECT_EQ(dialogs.texts(), (QStringList{"Do you want to remove the selected controls?",
                                            "You can not delete the selected control"}));
    EXPECT_EQ(dialogs.shown().last().type, TMsgDlgType::mtInformation);
    EXPECT_TRUE(surface.AllObjects.contains(label));
    EXPECT_EQ(View(label)->parentWidget(), View(frame)) << "a refused deletion leaves the object in place";
    EXPECT_TRUE(surface.Selection.isEmpty()) << "but it leaves the selection";

    // The mark on the label is taken away so that the document's mark alone has to cause the
    // refusal. The label is clicked again because the refused deletion had dropped it from the
    // selection.
    label->System = false;
    doc.System = true;
    Click(label);
    dialogs.answer(mrYes);
    dialogs.answer(mrOk);
    Key(Qt::Key_Delete);
    EXPECT_TRUE(surface.AllObjects.contains(label));
    EXPECT_EQ(dialogs.texts().last(), "You can not delete the selected control");
}

TEST_F(SurfaceTest, RemovingADataContainer)
{
    TDesignerField *field = PlaceField(frame, {150, 40});
    TDesignerFrame *second = AddFrame();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Name, "DataContainer2");
    EXPECT_TRUE(doc.Layout.Panels.front()->Tabbed()) << "a second container in the panel makes tabs";

    // The object menu of a container on a tab sheet offers the moves.
    QTest::mouseClick(View(frame), Qt::RightButton, {}, QPoint(50, 50));
    ASSERT_TRUE(surface.ObjectMenu->isVisible());
    QAction *forward = surface.ObjectMenu->findChild<QAction *>("miMoveForward");
    ASSERT_NE(forward, nullptr);
    EXPECT_TRUE(forward->isEnabled());
    surface.ObjectMenu->hide();
    // An action can be triggered without its menu being open, so the menu is hidden first. Moving
    // forward swaps the container with the one after it.
    forward->trigger();
    EXPECT_EQ(doc.Layout.Panels.front()->Frames, (QList<TDesignerFrame *>{second, frame}));
    // The order counts from 1, so the second place in the list is SPLITORDER 2. It has to be kept
    // in step with the Frames list.
    EXPECT_EQ(frame->SPLITORDER, 2);

    dialogs.answer(mrNo);
    surface.RemoveDataContainer(frame);
    EXPECT_TRUE(surface.DataContainers.contains(frame));
    dialogs.answer(mrYes);
    surface.RemoveDataContainer(frame);
    EXPECT_EQ(dialogs.texts(), (QStringList{"Do you want to remove the Data Container 'DataContainer1'?",
                                            "Do you want to remove the Data Container 'DataContainer1'?"}));
    EXPECT_EQ(surface.DataContainers, QList<TDesignerFrame *>{second});
    EXPECT_FALSE(surface.AllObjects.contains(frame));
    // The field was never selected. It goes because its container goes, and its label goes with
    // it, so nothing in AllObjects refers to a removed container.
    EXPECT_FALSE(surface.AllObjects.contains(field));
    EXPECT_FALSE(surface.AllObjects.contains(field->Label));
    EXPECT_EQ(doc.Layout.Panels.front()->Frames, QList<TDesignerFrame *>{second});
    EXPECT_EQ(View(frame)->parentWidget(), recycle);
    // DataContainer2 is still taken, yet 1 is the lowest free number. The call reserves the name
    // as well, so from here on DataContainer1 counts as used without an object behind it.
    EXPECT_EQ(surface.UniqueName(TermFrame), "DataContainer1") << "its name is free again";

    // A container whose contents may not go stays whole.
    TDesignerField *kept = PlaceField(second, {150, 40});
    kept->IsNew = false;
    kept->System = true;
    dialogs.clear();
    dialogs.answer(mrYes);
    dialogs.answer(mrOk);
    // Removal is all or nothing: one protected field inside is enough to keep the container and
    // its contents. The contents therefore have to be checked before anything is taken off the
    // surface.
    surface.RemoveDataContainer(second);
    EXPECT_TRUE(surface.DataContainers.contains(second));
    EXPECT_TRUE(surface.AllObjects.contains(kept));
    EXPECT_EQ(dialogs.texts().last(), "You can not delete the selected control");
}

TEST_F(SurfaceTest, ButtonsShowTheirDropDownBar)
{
    TDesignerButton *button = PlaceButtonOnBar();
    QWidget *v = View(button);
    // With the pointer a click only selects the button: its drop-down bar holds nothing and stays hidden.
    Click(button);
    EXPECT_EQ(surface.Selection, QList<DesignObject *>{button});
    ASSERT_NE(button->DropDownBar, nullptr) << "made on the first press";
    // The bar has a view as soon as it is made, even while it is hidden, so visibility and
    // OpenDropDown are separate facts and both are checked throughout this test.
    QWidget *bar = View(button->DropDownBar);
    EXPECT_FALSE(bar->isVisible()) << "no empty bar over the objects below";
    EXPECT_EQ(surface.OpenDropDown, nullptr);

    // With the button tool chosen the bar opens for a button to be placed on it.
    Choose(TermButton, 65, 20, false);
    QTest::mousePress(v, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_FALSE(bar->isVisible()) << "hidden until release";
    QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->geometry(), QRect(0, 31, 200, 250)) << "under the button, below the bar";
    EXPECT_EQ(surface.OpenDropDown, button->DropDownBar);

    // The drop point inside the bar does not decide the position. Released near y = 100, the
    // button still goes to the top and takes the full inner width of the bar; only the height of
    // 20 comes from the tool.
    auto *sub = static_cast<TDesignerButton *>(DragOut(bar, QPoint(5, 100), QPoint(8, 103)));
    ASSERT_NE(sub, nullptr);
    EXPECT_FALSE(sub->TopLevel);
    EXPECT_EQ(sub->ParentButton, button);
    EXPECT_EQ(sub->Bounds, QRect(0, 0, bar->contentsRect().width(), 20)) << "aligned top";
    Click(sub);
    ASSERT_EQ(surface.HandleSets.size(), 1);
    EXPECT_FALSE(surface.HandleSets[0]->IsSquareActive(THandle::RM)) << "a drop-down button keeps its size";

    // A bar that holds a button opens on a click with the pointer.
    surface.HideDropDown();
    ASSERT_FALSE(bar->isVisible());
    Click(button);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(surface.OpenDropDown, button->DropDownBar);

    // An empty bar opened for placing and then clicked with the pointer goes, leaving nothing placed.
    TDesignerButton *second = PlaceButtonOnBar();
    // A fresh button has an empty bar, which a pointer click would keep hidden, so the button tool
    // is needed to get it open.
    Choose(TermButton, 65, 20, false);
    Click(second);
    QWidget *secondBar = View(second->DropDownBar);
    ASSERT_TRUE(secondBar->isVisible());
    Choose(QStringLiteral("Arrow"), 0, 0, false);
    // The count is taken after the second button exists, so an equal count afterwards shows that
    // the drag on the empty bar made no object at all.
    const qsizetype objects = surface.AllObjects.size();
    EXPECT_EQ(DragOut(secondBar, QPoint(5, 100), QPoint(8, 103)), nullptr);
    EXPECT_FALSE(secondBar->isVisible());
    EXPECT_EQ(surface.OpenDropDown, nullptr);
    EXPECT_EQ(surface.AllObjects.size(), objects);

    // Deleting the top-level button takes its drop-down buttons along.
    Click(button);
    dialogs.answer(mrYes);
    Key(Qt::Key_Delete);
    EXPECT_FALSE(surface.AllObjects.contains(button));
    EXPECT_FALSE(surface.AllObjects.contains(sub));
    EXPECT_EQ(bar->parentWidget(), recycle);
}

TEST_F(SurfaceTest, TheLoadersFactoryAndLookUp)
{
    struct Case
    {
        QString kind;
        DesignKind expected;
    };
    // The words of the loader are matched without regard to case, and several differ from the kind
    // they create: generatormap gives LED, masterdetail gives UpdateDetails, groupmap gives
    // MatchForm and datacontainer gives Frame.
    for (const Case &c : std::vector<Case>{{"field", DesignKind::Field},
                                           {"GENERATORMAP", DesignKind::LED},
                                           {"label", DesignKind::Label},
                                           {"Button", DesignKind::Button},
                                           {"datacontainer", DesignKind::Frame},
                                           {"masterdetail", DesignKind::UpdateDetails},
                                           {"fillgrid", DesignKind::FillGrid},
                                           {"groupmap", DesignKind::MatchForm},
                                           {"Image", DesignKind::Image}}) {
        DesignObject *o = surface.CreateObjectByKind(c.kind);
        ASSERT_NE(o, nullptr) << c.kind.toStdString();
        EXPECT_EQ(o->Kind(), c.expected) << c.kind.toStdString();
        EXPECT_EQ(o->Tag, DesignMarker);
        EXPECT_EQ(surface.AllObjects.last(), o);
        // The cast filters: IsNew exists only on owned objects. A loaded object must start with it
        // cleared, or a later deletion would be treated as that of a fresh one and not be
        // recorded.
        if (auto *owned = dynamic_cast<OwnedDesignObject *>(o))
            EXPECT_FALSE(owned->IsNew) << c.kind.toStdString() << ": a loaded object is not new";
        // The factory is given no name, so one is set here for the search below. Upper case is
        // used on purpose, as the search asks for image and Field and has to find IMAGE and FIELD.
        o->Name = c.kind.toUpper();
    }
    EXPECT_EQ(surface.CreateObjectByKind("nothing"), nullptr);
    EXPECT_EQ(surface.CurrentContainer, &window);
    // The container of the fixture and the one made from datacontainer. Creating it enters it in
    // the list but does not make it the current container.
    EXPECT_EQ(surface.DataContainers.size(), 2);

    QList<DesignObject *> found;
    // Names without a match are skipped, so three names give two hits. The result follows the
    // order of creation and not the order asked for: the field was made first, the image last.
    surface.FindObjectsByName({"image", "Field", "missing"}, found);
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0]->Kind(), DesignKind::Field) << "in the order of all objects";
    EXPECT_EQ(found[1]->Kind(), DesignKind::Image);
}

TEST_F(SurfaceTest, MenusLockingAndCaptionLabels)
{
    TDesignerField *a = PlaceField(frame, {150, 10});
    TDesignerField *b = PlaceField(frame, {150, 60});
    Click(a);
    ShiftClick(b);
    surface.SelectCaptionLabels();
    // The fields are replaced by their labels, not joined by them, and the order of the selection
    // is kept.
    EXPECT_EQ(surface.Selection, (QList<DesignObject *>{a->Label, b->Label}));

    // The object menu of a design object: no container moves; Align and Size off while locked.
    Click(a);
    surface.LockControls();
    EXPECT_FALSE(surface.HandleSets[0]->Active) << "locked: grey handles";
    QTest::mouseClick(View(a), Qt::RightButton, {}, QPoint(2, 2));
    ASSERT_TRUE(surface.ObjectMenu->isVisible());
    QStringList items;
    // The menu is flattened to text, with a dash for a separator and a suffix for a disabled
    // entry, so one comparison covers order, wording and state. The two moves are off because a is
    // a field, not a container.
    for (QAction *action : surface.ObjectMenu->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text() + (action->isEnabled() ? "" : " (off)"));
    EXPECT_EQ(items, (QStringList{"Select All", "Align... (off)", "Size... (off)", "Tab Order...",
                                  "Select Caption Labels", "-", "Move Forward (off)", "Move Backward (off)", "-",
                                  "Remove Data Container", "Delete Selected Controls"}));
    surface.ObjectMenu->hide();
    surface.UnlockControls();
    EXPECT_TRUE(surface.HandleSets[0]->Active);

    // "Add Button" on the tool bar's menu.
    QTest::mouseClick(toolBarView, Qt::RightButton, {}, QPoint(300, 5));
    ASSERT_TRUE(surface.ToolBarMenu->isVisible());
    // This path places a button without a drag, so the width of 65 has to come from a default of
    // the surface and not from a chosen tool.
    surface.ToolBarMenu->findChild<QAction *>("miAddButton")->trigger();
    surface.ToolBarMenu->hide();
    ASSERT_EQ(surface.AllObjects.last()->Kind(), DesignKind::Button);
    EXPECT_EQ(surface.AllObjects.last()->Parent, &toolBar);
    EXPECT_EQ(surface.AllObjects.last()->Bounds.width(), 65);

    // The inspector picks a container by name: selected without handles, and told as a press tells it.
    notifications = 0;
    // Selecting from code must have the same effect as a press: the old selection is replaced, a
    // container gets no handles, and exactly one notification goes out per call.
    surface.SelectControl(frame);
    EXPECT_EQ(surface.Selection, QList<DesignObject *>{frame});
    EXPECT_TRUE(surface.HandleSets.isEmpty());
    EXPECT_EQ(notifications, 1);
    surface.SelectControl(b);
    EXPECT_EQ(surface.Selection, QList<DesignObject *>{b}) << "an object replaces the container";
    EXPECT_EQ(notifications, 2);
}

// The object inspector's text interface and the conversion map give objects their defaults without a surface.
TEST(SurfaceDefaults, ObjectsGetTheirDefaultsWithoutAWindow)
{
    TSelection surface;
    TDesignerEDoc root;
    // The document becomes the first entry of AllObjects and gets its name here. This has to come
    // before the defaults of the frame, whose table name starts with EDoc1.
    surface.SetDocument(&root);
    EXPECT_EQ(surface.AllObjects, QList<DesignObject *>{&root});
    EXPECT_EQ(root.Name, "EDoc1");
    EXPECT_EQ(root.STORECLASS, "Default");

    TDesignerFrame frame("Lines");
    surface.SetDefaults(&frame);
    EXPECT_EQ(frame.TABLENAME, "EDoc1Lines");
    EXPECT_EQ(frame.AsGrid(), "False");
    EXPECT_EQ(frame.BACKCOLOR, DesignDefaults().FrameColor);

    TDesignerField field("Amount");
    // These three values are set away from their defaults first, so that the checks below prove
    // SetDefaults overwrites what is there and does not merely fill gaps.
    field.DataType = "Numeric";
    field.IsNew = false;
    field.SetHidden("True");
    surface.SetDefaults(&field);
    EXPECT_EQ(field.DataType, "Character");
    EXPECT_EQ(field.Hidden(), "False");
    EXPECT_TRUE(field.IsNew);
    EXPECT_EQ(field.Fontname, "Verdana");
    EXPECT_EQ(field.Fontsize, 8);
    EXPECT_EQ(field.Fontbold, "False");
    EXPECT_EQ(field.FontColor, "clBlack");
    EXPECT_EQ(field.BackColor, DesignDefaults().FieldColor);

    // A bold italic design font keeps both styles.
    TDesignDefaults saved = DesignDefaults();
    DesignDefaults().LabelFontBold = "True";
    DesignDefaults().LabelFontItalic = "True";
    TDesignerLabel label("Label1");
    surface.SetDefaults(&label);
    DesignDefaults() = saved;
    EXPECT_EQ(label.FONTBOLD, "True");
    EXPECT_EQ(label.FONTITALIC, "True");
    EXPECT_EQ(label.FONTUNDERLINE, "False");

    TDesignerButton button("Button1");
    surface.SetDefaults(&button);
    EXPECT_EQ(button.BackgroundColorText, "clBtnFace");
    EXPECT_EQ(button.FontName, "Verdana");

    DesignerPicture picture("Image1");
    surface.SetDefaults(&picture);   // none
    EXPECT_EQ(picture.Bounds, QRect(0, 0, 100, 100));
}

} // namespace
