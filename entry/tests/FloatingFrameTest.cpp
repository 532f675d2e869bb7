// Floating frames over an entry screen and the sub-form triggers of grid columns, on the sales docket saved by the
// definition writer with five more frames: "Extra" (kind D, opened by DocNo), "Approve" (A), "Ghost" (E, its only
// field hidden), "Other" (d, no fields) and the sub-form "Bills" (S, invoked from the grid column Qty).
#include "entry/tests/DocketScreen.h"
#include "entry/tests/EntryFixture.h"

#include "docstore/uStoreData.h"
#include "entry/UKorvexGrid.h"
#include "entry/UTDM.h"
#include "entry/uICManager.h"
#include "foundation/uGeneralFunctions.h"
#include "testing/docs/DocumentTypeFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>

namespace {

// Seeds the SD transaction with extra floating frames and a sub-form, builds the docket screen
// from those rows and checks how frames open, lay out, drag, close and save, and when a grid
// column invokes its sub-form. SetUp only writes definition rows and creates the window; a test
// then adjusts rows if it needs to and calls Build, which makes the manager that later steps drive
// through FieldChanged, ShowDynamicFrame or mouse events. Results are read back from widgets found
// by object name, from SUBFORMDEF and from the saves counter.
class FloatingFrames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The scripted dialogs go in before any screen exists, so a message raised while it is
        // built is caught by them too.
        m_dialogs.installAsService();
        window = new QWidget;
        window->setObjectName(QStringLiteral("TFRMGenInputForm"));
        window->setFixedSize(800, 600);
        docs.Install();
        // The new frames are hung on the topmost split, which must be an existing one, so its id
        // is read from the installed document.
        const QString split = docs.Rows(QStringLiteral("select Splitmasterid from SPLITMASTER where Transid = 'SD' "
                                                       "order by Ptop")).value(0);
        // Nine is the four normal frames plus the five names appended here; the names' positions
        // give frame numbers 5 to 9.
        docs.Exec(QStringLiteral("update TRANSDEFMASTER set FrameNames = FrameNames || ',Extra,Approve,Ghost,Other,Bills', "
                                 "FrameCount = 9 where Transid = 'SD'"));
        // Adds the layout row of one frame. Ids start above 9000, so frame 5 gets 9005, and
        // FrameOrder equals the frame number. Bills gets no such row because it has no frame on
        // this screen.
        auto frame = [&](int n, const QString &name, const QString &caption) {
            docs.Exec(QStringLiteral("insert into FRAMEDETAILS (FrameDetailsid, Transid, Name, caption, FrameType, ASGrid, "
                                     "FrameOrder, SplitID, SplitOrder) values (:id, 'SD', :n, :c, 'DYNAMICFORM', 'F', :o, :s, 9)"),
                      {{QStringLiteral("id"), 9000 + n}, {QStringLiteral("n"), name}, {QStringLiteral("c"), caption},
                       {QStringLiteral("o"), n}, {QStringLiteral("s"), split}});
        };
        frame(5, QStringLiteral("Extra"), QStringLiteral("Extra Details"));
        frame(6, QStringLiteral("Approve"), QStringLiteral("Approval"));
        frame(7, QStringLiteral("Ghost"), QStringLiteral("Ghost"));
        frame(8, QStringLiteral("Other"), QStringLiteral("Other"));
        Field(5, 1, QStringLiteral("Remark1"), 0, QStringLiteral("F"));
        // The 71 is the VisibleExpr, the id of the REPEXPR row inserted below, whose expression is
        // the constant F. Secret is therefore not marked hidden in its definition and drops out
        // only when the expression is evaluated.
        Field(5, 2, QStringLiteral("Secret"), 71, QStringLiteral("F"));
        Field(5, 3, QStringLiteral("Last"), 0, QStringLiteral("F"));
        Field(6, 1, QStringLiteral("Reason"), 0, QStringLiteral("F"));
        Field(7, 1, QStringLiteral("Hide1"), 0, QStringLiteral("T"));
        docs.Exec(QStringLiteral("insert into REPEXPR (Exprid, Expression) values (71, '{F}')"));
        // The last three numbers are top, height and width in that order, so frame 5 opens 420
        // wide and 200 high at y 40.
        SubFormDef(905, 5, QStringLiteral("D"), QStringLiteral("Extra"), QStringLiteral("DocNo"), 40, 200, 420);
        SubFormDef(906, 6, QStringLiteral("A"), QStringLiteral("Approve"), QStringLiteral("Reason"), 30, 160, 400);
        SubFormDef(907, 7, QStringLiteral("E"), QStringLiteral("Ghost"), QString(), 30, 160, 400);
        // The small 7s are markers: a later test reads this row again to show that closing frame 5
        // left it alone.
        SubFormDef(908, 8, QStringLiteral("d"), QStringLiteral("Other"), QString(), 7, 7, 7);
        SubFormDef(909, 9, QStringLiteral("S"), QStringLiteral("Bills"), QStringLiteral("Qty"), 0, 0, 0);
    }

    void TearDown() override
    {
        // The manager goes before the window whose controls it works on. Both pointers start null,
        // so this also holds for a test that failed before Build.
        delete manager;
        delete window;
    }

    // A field of a floating frame with its caption label.
    void Field(int frame, int order, const QString &name, int visibleExpr, const QString &hidden)
    {
        // Field ids combine frame and order, so the second field of frame 5 is 502 and its label
        // 8502. This stays unique for orders below 100.
        const int id = frame * 100 + order;
        docs.Exec(QStringLiteral("insert into [PARAMETERS] (Parameterid, Transid, Name, caption, captionLabel, Type, Width, "
                                 "Decimals, ModeofEntry, Orders, FrameNo, Hidden, Empty, ReadOnly, AsGrid, SaveTableName, "
                                 "VisibleExpr, Ptop, Pleft, Pheight, Pwidth, SourceKey, SetCarry, multiline) values (:id, "
                                 "'SD', :n, :n, :l, 'c', 20, 0, 'To Be Entered', :o, :f, :h, 'T', 'F', 'F', '', :v, :t, 40, "
                                 "10, 30, 'F', 'F', 'F')"),
                  {{QStringLiteral("id"), id}, {QStringLiteral("n"), name}, {QStringLiteral("l"), 8000 + id},
                   {QStringLiteral("o"), order}, {QStringLiteral("f"), frame}, {QStringLiteral("h"), hidden},
                   {QStringLiteral("v"), visibleExpr}, {QStringLiteral("t"), 20 * order}});
        // Labelid repeats the number stored in the field's captionLabel, which ties the caption to
        // its field. Both rows use the same top, 20 times the order.
        docs.Exec(QStringLiteral("insert into LABELDETAILS (LabelDetailId, Transid, Name, Caption, ParentFrameno, Labelid, "
                                 "pleft, ptop, pwidth, pheight) values (:id, 'SD', :n, :n, :f, :id, 5, :t, 30, 10)"),
                  {{QStringLiteral("id"), 8000 + id}, {QStringLiteral("n"), name}, {QStringLiteral("f"), frame},
                   {QStringLiteral("t"), 20 * order}});
    }

    void SubFormDef(int id, int frame, const QString &type, const QString &name, const QString &invokeField, int top,
                    int height, int width)
    {
        // The placeholders stand in the column order Top, Left, Height, Width, with Left fixed at
        // 0. The last three columns default to false here; tests that need other values update the
        // row before Build.
        docs.Exec(QStringLiteral("insert into SUBFORMDEF (SubformDefid, Transid, Name, FrameNo, FrameType, InvokeField, "
                                 "[Top], [Left], Height, Width, ApplyDesign, InvokeOnChange, Alwayspop) values (:id, 'SD', "
                                 ":n, :f, :k, :i, :t, 0, :h, :w, 'f', 'F', 'F')"),
                  {{QStringLiteral("id"), id}, {QStringLiteral("n"), name}, {QStringLiteral("f"), frame},
                   {QStringLiteral("k"), type}, {QStringLiteral("i"), invokeField}, {QStringLiteral("t"), top},
                   {QStringLiteral("h"), height}, {QStringLiteral("w"), width}});
    }

    void Build()
    {
        // The save handler only counts, so a test can tell a frame closed with OK from one closed
        // otherwise without writing a document.
        manager = BuildDocketScreen(window, [this](TICManager &m) { m.OnSave = [this] { ++saves; }; });
        ASSERT_TRUE(ShownActive(window));
    }

    // Looks through all descendants of the window by exact object name and returns null when none
    // has that name and type, which the checks for absent buttons rely on.
    template <class T = QWidget>
    T *Find(const QString &name) const
    {
        return window->findChild<T *>(name);
    }

    DocumentTypeFixture docs;
    ScriptedDialogs m_dialogs;
    QWidget *window = nullptr;
    TICManager *manager = nullptr;
    int saves = 0;
};

TEST_F(FloatingFrames, KindsTriggersAndComponentsFromTheDefinitions)
{
    Build();
    // One letter for each frame in number order: four normal ones, then D, A, E, d and S for
    // frames 5 to 9.
    EXPECT_EQ(manager->FrameKinds(), "NNNNDAEdS");
    EXPECT_EQ(manager->NormalFrameCount(), 4);
    // Kinds D, A and E each have an entry, an empty one where no field is named, as for Ghost.
    // Kind d and the sub-form add nothing to this list.
    EXPECT_EQ(manager->FloatingFrameTriggers(), QStringList({"DocNo", "Reason", ""}));
    EXPECT_EQ(manager->SubFormTriggers(), QStringList({"Qty"}));
    // The two flags InvokeOnChange and Alwayspop of the Bills row, joined by a comma.
    EXPECT_EQ(manager->SubFormOptions(), QStringList({"F,F"}));
    QStringList names;
    for (QWidget *f : manager->FrameList())
        names << f->objectName();
    EXPECT_EQ(names, QStringList({"F_1", "F_2", "F_3", "F_4", "Frame5", "Frame6", "Frame7", "Frame8"}))
        << "normal frames, then the floating ones; the sub-form has none";
    for (const char *n : {"Frame5", "Frame6", "Frame7", "Frame8"})
        EXPECT_TRUE(Find(QString::fromLatin1(n))->isHidden()) << n;
    EXPECT_EQ(Find<QLabel>(QStringLiteral("framepnl1_5"))->text(), "  Extra Details");
    EXPECT_EQ(Find<QLabel>(QStringLiteral("framepnl1_6"))->text(), "  Approval");
    // Kind D closes with "&Close"; the others have OK and Cancel.
    EXPECT_TRUE(Find(QStringLiteral("Framebtn5")));
    // This one must not exist at all, whereas frame 6 further down does have a Framebtn that is
    // merely hidden.
    EXPECT_FALSE(Find(QStringLiteral("btnOK5")));
    EXPECT_TRUE(Find(QStringLiteral("btnOK6")));
    EXPECT_TRUE(Find(QStringLiteral("btncancel6")));
    EXPECT_TRUE(Find(QStringLiteral("Framebtn6"))->isHidden());
    EXPECT_EQ(Find<QPushButton>(QStringLiteral("Closebtn5"))->size(), QSize(18, 18));
    // The fields of a floating frame are built in it.
    EXPECT_EQ(manager->FieldControl(QStringLiteral("Remark1"))->window(), window);
    // Being inside Frame5 while the top-level window is still the entry window shows that a
    // floating frame is a child widget, not a window of its own.
    EXPECT_TRUE(Find(QStringLiteral("Frame5"))->isAncestorOf(manager->FieldControl(QStringLiteral("Remark1"))));
}

TEST_F(FloatingFrames, ChangedFieldShowsItsFrameStackedWithoutHiddenFields)
{
    Build();
    // The null grid and row -1 stand for a field outside any grid; DocNo is the InvokeField of the
    // kind D row.
    manager->FieldChanged(nullptr, QStringLiteral("DocNo"), -1, 0);
    QWidget *box = Find(QStringLiteral("Frame5"));
    ASSERT_TRUE(box->isVisible());
    EXPECT_EQ(box->geometry(), QRect(0, 40, 420, 200)) << "stored top, height and width; left 0";
    QWidget *remark = manager->FieldControl(QStringLiteral("Remark1"));
    QWidget *secret = manager->FieldControl(QStringLiteral("Secret"));
    QWidget *last = manager->FieldControl(QStringLiteral("Last"));
    // Without ApplyDesign the stored places (left 10, top 20 times the order) give way to a stack
    // with edits at x 195 and captions at x 25. The caption sits 4 pixels lower, 46 against 42.
    EXPECT_EQ(remark->geometry(), QRect(195, 42, 150, 25));
    EXPECT_EQ(Find(QStringLiteral("SLBRemark1"))->geometry(), QRect(25, 46, 150, 25));
    EXPECT_TRUE(secret->isHidden()) << "VisibleExpr answers F";
    EXPECT_TRUE(Find(QStringLiteral("SLBSecret"))->isHidden());
    // One step is 37 pixels, the 25 of the edit and a gap of 12, so 42 + 37 = 79. Had Secret kept
    // its slot, Last would stand at 116.
    EXPECT_EQ(last->geometry(), QRect(195, 79, 150, 25)) << "no gap for the hidden field";
    // The title is 4 pixels narrower than the box, 420 - 4, and both buttons are placed 5 pixels
    // from that right end.
    EXPECT_EQ(Find(QStringLiteral("framepnl1_5"))->width(), 416);
    EXPECT_EQ(Find(QStringLiteral("Closebtn5"))->x(), 416 - 18 - 5);
    EXPECT_EQ(Find(QStringLiteral("Framebtn5"))->x(), 416 - 75 - 5);
    EXPECT_EQ(Find(QStringLiteral("Framebtn5"))->y(), 8);
    // The focus may sit on the control itself or on an edit inside it, so both are accepted.
    EXPECT_TRUE(remark->isAncestorOf(QApplication::focusWidget()) || remark == QApplication::focusWidget());
    EXPECT_EQ(manager->CurrentFloatingFrame(), 5);
}

TEST_F(FloatingFrames, ApplyDesignKeepsTheLayoutPlaces)
{
    // The lower-case t must count as true, and the row has to change before Build reads the
    // definitions.
    docs.Exec(QStringLiteral("update SUBFORMDEF set ApplyDesign = 't' where SubformDefid = 905"));
    Build();
    QWidget *remark = manager->FieldControl(QStringLiteral("Remark1"));
    QWidget *last = manager->FieldControl(QStringLiteral("Last"));
    // The places are noted while the frame is still closed, so the comparison shows that opening
    // it moves nothing.
    const QRect remarkAt = remark->geometry(), lastAt = last->geometry();
    // The frame is called Extra; the lower-case name checks that the lookup ignores case.
    manager->ShowDynamicFrame(QStringLiteral("extra"));
    ASSERT_TRUE(Find(QStringLiteral("Frame5"))->isVisible());
    EXPECT_EQ(remark->geometry(), remarkAt);
    EXPECT_EQ(last->geometry(), lastAt);
    // 195 is the column of the automatic stack, so any other x shows that the stacking was not
    // applied.
    EXPECT_NE(remark->x(), 195);
    EXPECT_GT(last->y(), remark->y());
}

TEST_F(FloatingFrames, DraggingMovesOrSizesAndClosingStoresTheFramesOwnRow)
{
    Build();
    manager->FieldChanged(nullptr, QStringLiteral("DocNo"), -1, 0);
    auto *box = Find<TScrollFrame>(QStringLiteral("Frame5"));
    // The mouse events go to the content widget inside the scroll frame, and their positions are
    // in its coordinates.
    QWidget *content = box->Content();
    QWidget *title = Find(QStringLiteral("framepnl1_5"));
    ASSERT_TRUE(box->isVisible());

    // Elsewhere: moves.
    QTest::mouseMove(content, QPoint(100, 100));
    EXPECT_EQ(box->cursor().shape(), Qt::ArrowCursor);
    QTest::mousePress(content, Qt::LeftButton, {}, QPoint(100, 100));
    // The title bar changes colour while the button is held and takes its normal colour back on
    // release.
    EXPECT_EQ(title->palette().color(QPalette::Window), QColor(0x00, 0xFF, 0x40));
    QTest::mouseMove(content, QPoint(130, 120));
    // The box has followed the pointer by (30, 20), so in the content's own coordinates the
    // pointer is back at (100, 100). Releasing at (130, 120) would mean a further move.
    QTest::mouseRelease(content, Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(title->palette().color(QPalette::Window), QColor(0x80, 0x80, 0x40));
    // The start (0, 40) plus (30, 20); the size is untouched.
    EXPECT_EQ(box->geometry(), QRect(30, 60, 420, 200));

    // Within 10 pixels of the right edge: the width.
    QTest::mouseMove(content, QPoint(415, 100));
    EXPECT_EQ(box->cursor().shape(), Qt::SizeHorCursor);
    // 415 lies 5 pixels inside the 420 wide box. The left edge stays put while sizing, so the
    // release uses the same coordinates as the last move, and 30 pixels more give 450.
    QTest::mousePress(content, Qt::LeftButton, {}, QPoint(415, 100));
    QTest::mouseMove(content, QPoint(445, 100));
    QTest::mouseRelease(content, Qt::LeftButton, {}, QPoint(445, 100));
    EXPECT_EQ(box->geometry(), QRect(30, 60, 450, 200));
    EXPECT_EQ(Find(QStringLiteral("framepnl1_5"))->width(), 446);

    // Within 50 of the bottom (above the button panel, which has its own coordinates): the height.
    QTest::mouseMove(content, QPoint(100, 155));
    EXPECT_EQ(box->cursor().shape(), Qt::SizeVerCursor);
    // The button panel takes the lowest 40 pixels, from y 160 in a box 200 high. With the sizing
    // zone reaching up to 150, y 155 hits the zone while still on the content.
    QTest::mousePress(content, Qt::LeftButton, {}, QPoint(100, 155));
    QTest::mouseMove(content, QPoint(100, 185));
    QTest::mouseRelease(content, Qt::LeftButton, {}, QPoint(100, 185));
    EXPECT_EQ(box->geometry(), QRect(30, 60, 450, 230));
    EXPECT_EQ(Find(QStringLiteral("framepnl2_5"))->y(), 230 - 40);

    // Closing writes the dragged geometry back to the definition row of this frame.
    QTest::mouseClick(Find(QStringLiteral("Framebtn5")), Qt::LeftButton);
    EXPECT_TRUE(box->isHidden());
    EXPECT_EQ(saves, 0) << "only OK saves";
    EXPECT_EQ(docs.Rows(QStringLiteral("select typeof([Top]) in ('integer', 'real'), [Top], [Left], Width, Height "
                                       "from SUBFORMDEF where SubformDefid = 905")),
              QStringList({"1|60|30|450|230"}))
        << "numbers, not texts";
    // Kinds D and d differ only in case, so a store that picked its row by kind without regard to
    // case would overwrite this one.
    EXPECT_EQ(docs.Rows(QStringLiteral("select [Top], [Left], Width, Height from SUBFORMDEF where SubformDefid = 908")),
              QStringList({"7|0|7|7"}))
        << "another kind-d row keeps its place";
    EXPECT_TRUE(manager->FieldControl(QStringLiteral("DocNo"))->hasFocus()
                || manager->FieldControl(QStringLiteral("DocNo"))->isAncestorOf(QApplication::focusWidget()))
        << "the field that opened the frame gets the focus back";

    manager->FieldChanged(nullptr, QStringLiteral("DocNo"), -1, 0);
    // The stored left of 30 is not used on opening, while top 60, width 450 and height 230 are.
    EXPECT_EQ(box->geometry(), QRect(0, 60, 450, 230)) << "reopened at the stored top and size, left 0";
}

TEST_F(FloatingFrames, OkSavesCancelDoesNotAFrameWithoutVisibleFieldsStaysHidden)
{
    Build();
    // Approve is opened by name here, since a change of its InvokeField does not open a kind A
    // frame, as the end of this test checks.
    manager->ShowDynamicFrame(QStringLiteral("Approve"));
    ASSERT_TRUE(Find(QStringLiteral("Frame6"))->isVisible());
    QTest::mouseClick(Find(QStringLiteral("btncancel6")), Qt::LeftButton);
    EXPECT_TRUE(Find(QStringLiteral("Frame6"))->isHidden());
    EXPECT_EQ(saves, 0);
    // The frame is opened again after Cancel, so hiding it must leave it usable, and the one save
    // counted belongs to OK alone.
    manager->ShowDynamicFrame(QStringLiteral("Approve"));
    QTest::mouseClick(Find(QStringLiteral("btnOK6")), Qt::LeftButton);
    EXPECT_TRUE(Find(QStringLiteral("Frame6"))->isHidden());
    EXPECT_EQ(saves, 1);

    manager->ShowDynamicFrame(QStringLiteral("Ghost"));
    EXPECT_TRUE(Find(QStringLiteral("Frame7"))->isHidden()) << "its only field is hidden";
    // An unknown name must simply open nothing.
    manager->ShowDynamicFrame(QStringLiteral("Nowhere"));
    manager->FieldChanged(nullptr, QStringLiteral("Reason"), -1, 0);
    EXPECT_TRUE(Find(QStringLiteral("Frame6"))->isHidden()) << "by field only kind D rows open";
}

TEST_F(FloatingFrames, RendersAFloatingFrame)
{
    Build();
    manager->FieldChanged(nullptr, QStringLiteral("DocNo"), -1, 0);
    QWidget *box = Find(QStringLiteral("Frame5"));
    const QImage image = box->grab().toImage();
    // A grab is made in device pixels, so on a scaled display the image is larger than the widget
    // by that ratio.
    EXPECT_EQ(image.size(), box->size() * image.devicePixelRatio());
    // Both points lie 5 pixels from the left, one in the title bar and one halfway down, where the
    // frame's background is.
    EXPECT_NE(image.pixelColor(5, 5), image.pixelColor(5, image.height() / 2)) << "the title bar shows";
    // The picture is left beside the test program for a look by eye; only the success of writing
    // it is checked.
    EXPECT_TRUE(image.save(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("FloatingFrame.png"))));
}

// -- Sub-form triggers ----------------------------------------------------------------------------------------------

struct TriggerCase
{
    // Written to the definition row as they stand. The cases mix t and T, so the flags must be
    // read without regard to case.
    const char *invokeOnChange, *alwaysPop;
    // Picks the entry point: true calls SubFormGridCellEntered, false calls FieldChanged. The cell
    // holds 7 beforehand on both paths.
    bool emptyCellEntered;
    // The expected outcome: whether OnInvokeSubForm is called, the flag it gets as its third
    // argument, and whether the sub-form's sum lands in the cell.
    bool invoked, sameColumn, total;
};

// GoogleTest finds this overload by the argument's type and uses it to name the case in its
// output, which would otherwise be a dump of bytes.
void PrintTo(const TriggerCase &c, std::ostream *os)
{
    *os << (c.emptyCellEntered ? "empty cell entered" : "value changed") << ", InvokeOnChange " << c.invokeOnChange
        << ", AlwaysPop " << c.alwaysPop;
}

class SubFormTriggers : public FloatingFrames, public ::testing::WithParamInterface<TriggerCase>
{
};

TEST_P(SubFormTriggers, InvokeAndTotalByTheDefinition)
{
    const TriggerCase &c = GetParam();
    docs.Exec(QStringLiteral("update SUBFORMDEF set InvokeOnChange = :i, Alwayspop = :a where SubformDefid = 909"),
              {{QStringLiteral("i"), QString::fromLatin1(c.invokeOnChange)}, {QStringLiteral("a"), QString::fromLatin1(c.alwaysPop)}});
    // The script sets order when Qty changes, which makes the moment of the onchange event
    // visible. The coalesce matters because a null id compared with <> gives null, and such rows
    // would be left out of the update.
    docs.Exec(QStringLiteral("update EXPRSET set EXPRESSION = :e where TRANSID = 'SD' and coalesce(QUERYMASTERID, 0) <> 12345678"),
              {{QStringLiteral("e"), QStringLiteral("{onchange qty}\norder := {changed}")}});
    Build();
    TStoreData store;
    for (int row : {1, 2})
        store.StoreField(QStringLiteral("Amt"), u'n', QStringLiteral("SDBILLS"), row == 1 ? "1200" : "300", QString(), row,
                         0, 0, 9, 0, false);
    // Both sub-form rows belong to grid row 1, the row being edited, so its total is 1200 + 300 =
    // 1500.
    store.SetFieldParentRow(QStringLiteral("Amt"), 1, 1);
    store.SetFieldParentRow(QStringLiteral("Amt"), 2, 1);
    manager->Evaluator().Store = &store;
    // Registered empty, so an untouched order reads as an empty text.
    manager->Evaluator().RegisterVariable(QStringLiteral("order"), u'c', QString());
    QStringList calls;
    // Stands in for the sub-form. It records order at the moment of the call, then names the frame
    // and field to be summed. These are set on each call, so a case without a total shows that the
    // flags decide, not missing settings.
    manager->OnInvokeSubForm = [&](int row, const QString &caption, bool same) {
        calls << QStringLiteral("%1|%2|%3|%4").arg(row).arg(caption).arg(same).arg(manager->Evaluator().GetVariable(QStringLiteral("order")));
        manager->SubFormFrameNo = 9;
        manager->SubFormTotalField = QStringLiteral("Amt");
    };
    auto *grid = qobject_cast<TKorvexGrid *>(manager->GetFrame(4));
    ASSERT_TRUE(grid);
    const int qty = grid->FindColumn(QStringLiteral("Qty"));
    grid->SetCells(qty, 1, QStringLiteral("7"));
    if (c.emptyCellEntered)
        manager->SubFormGridCellEntered(grid, QStringLiteral("Qty"), 1, 1);
    else
        manager->FieldChanged(grid, QStringLiteral("Qty"), 1, 1);

    // With the same-column flag set, the record reads "1||1|": row 1, no caption, flag 1 and order
    // still empty, so the onchange event has not run yet.
    EXPECT_EQ(calls, c.invoked ? QStringList({QStringLiteral("1||%1|").arg(c.sameColumn)}) : QStringList());
    if (c.total) {
        EXPECT_EQ(grid->GetCellValue(qty, 1), "1500");
        // The cell and the variable get the plain number, while the text of the open cell editor
        // gets digit groups.
        EXPECT_EQ(grid->CellEnterText, FormatDigitGroups(QStringLiteral("1500")));
        EXPECT_EQ(manager->Evaluator().GetVariable(QStringLiteral("Qty")), "1500");
    } else {
        EXPECT_EQ(grid->GetCellValue(qty, 1), "7");
    }
    EXPECT_EQ(manager->Evaluator().GetVariable(QStringLiteral("order")), c.emptyCellEntered ? "" : "changed")
        << "a changed value fires onchange after the sub-form, also when nothing else ran";
    EXPECT_TRUE(manager->NormalMode);
    // The store is local and dies with this function, but the manager lives until TearDown, so the
    // pointer must be cleared first.
    manager->Evaluator().Store = nullptr;
}

// With InvokeOnChange off, a changed value invokes the sub-form and entering the cell does not.
// With it on, entering invokes it, and a changed value does so only if AlwaysPop is on too. The
// total is written just in the invoked cases with InvokeOnChange on.
INSTANTIATE_TEST_SUITE_P(Cases, SubFormTriggers,
                         ::testing::Values(TriggerCase{"t", "t", false, true, true, true},
                                           TriggerCase{"t", "F", false, false, false, false},
                                           TriggerCase{"F", "t", false, true, false, false},
                                           TriggerCase{"F", "F", false, true, false, false},
                                           TriggerCase{"t", "F", true, true, false, true},
                                           TriggerCase{"T", "t", true, true, false, true},
                                           TriggerCase{"F", "t", true, false, false, false}));

} // namespace
