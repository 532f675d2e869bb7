// Drawing a loaded document: objects made through the surface's factory, as the loader leaves them, laid out on
// a screen of two split panels.
#include "SurfaceFixture.h"

#include "designer/ui/TDrawScreen.h"
#include "entry/ImageComp.h"
#include "foundation/uSkin.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QTabWidget>

namespace {

class DrawScreenTest : public SurfaceFixture
{
protected:
    void SetUp() override
    {
        // The size comes before the base SetUp so that the fixture works with it. The pixel values
        // expected below rest on 800 x 200.
        DocSize = QSize(800, 200);
        SurfaceFixture::SetUp();
        // Two panels side by side: the left one 400 x 200, the right one beyond a bar of 2 pixels.
        splitter->RestoreBar(900, false, 0, 50, 100, 0.25);
        // The last four numbers are top, left, height and width in percent. The left panel takes
        // 50 percent of 800, which is 400 pixels; the bar's 0.25 percent is 2 pixels, so the right
        // panel starts at 50.25 percent, pixel 402.
        splitter->RestorePanel(1, 0, 0, 900, 0, 0, 0, 100, 50);
        splitter->RestorePanel(2, 0, 0, 0, 900, 0, 50.25, 100, 49.75);
        left = doc.Layout.Panels[0].get();
        right = doc.Layout.Panels[1].get();
    }

    // The cast is unchecked, so T must be the class the factory makes for this kind. The object
    // stays without a parent until the screen is drawn.
    template<typename T>
    T *Make(const QString &kind, const QString &name)
    {
        DesignObject *o = surface.CreateObjectByKind(kind);
        EXPECT_NE(o, nullptr) << kind.toStdString();
        o->Name = name;
        return static_cast<T *>(o);
    }

    // The split id names the panel the container goes into; 1 is the left one and 2 the right one,
    // as restored in SetUp.
    TDesignerFrame *MakeFrame(const QString &name, qint32 splitId, qint32 order)
    {
        auto *f = Make<TDesignerFrame>(TermFrame, name);
        f->SPLITID = splitId;
        f->FrameOrder = order;
        f->SetCaption(name);
        return f;
    }

    // Position and size are percentages of the container, and the container is given by number
    // only. Parent and pixel bounds are filled in by DrawScreen.
    TDesignerField *MakeField(const QString &name, const QString &type, qint32 frameNo, double top, double leftP,
                              double height, double width)
    {
        auto *f = Make<TDesignerField>(TermField, name);
        f->DataType = type;
        f->ParentFrameNo = frameNo;
        f->PTop = top;
        f->PLeft = leftP;
        f->PHeight = height;
        f->PWidth = width;
        return f;
    }

    SplitPanelInfo *left = nullptr;
    SplitPanelInfo *right = nullptr;
};

// Builds the objects with their links still held as numbers or names, draws once, and then checks
// that these became pointers and pixel bounds. The drawing must come after all objects are made,
// as links may point to objects created later.
TEST_F(DrawScreenTest, ALoadedDocumentIsLaidOut)
{
    TDesignerFrame *a = MakeFrame("Header", 1, 1);
    a->BACKCOLOR = "clYellow";
    a->InvokeFrameNo = 2;
    TDesignerFrame *b = MakeFrame("Lines", 2, 2);
    TDesignerFrame *c = MakeFrame("Totals", 2, 3);
    c->SetAsGrid("True");
    auto *label = Make<TDesignerLabel>(TermLabel, "Label1");
    // The number 77 is the only tie between this label and Field1, which carries it as
    // LabelNumber.
    label->LabelId = 77;
    label->FrameNo = 1;
    label->PTop = 10;
    label->PLeft = 10;
    label->PHeight = 5;
    label->PWidth = 20;
    label->FONTBOLD = "t";
    TDesignerField *f1 = MakeField("Field1", "Character", 1, 10, 50, 5, 25);
    f1->LabelNumber = 77;
    f1->BackColor = "clRed";
    f1->Fontbold = "T";
    TDesignerField *f2 = MakeField("Field2", "Numeric", 3, 0, 0, 10, 20);
    // These four values cannot be used: two unreadable colours, an empty font name and a size of
    // 0. The control is expected to keep its own settings.
    f2->BackColor = "not a colour";
    f2->FontColor = "$zz";
    f2->Fontname = "";
    f2->Fontsize = 0;
    // No container has the number 99; this tries the fallback.
    TDesignerField *f3 = MakeField("Field3", "Date", 99, 0, 0, 10, 20);
    auto *fill = Make<TDesignerFillGrid>(TermFillGrid, "FillGrid1");
    fill->FrameNo = 1;
    fill->TargetFrameNo = 3;
    fill->PTop = 50;
    fill->PLeft = 50;
    fill->PHeight = 12.5;
    fill->PWidth = 15;
    auto *picture = Make<DesignerPicture>("Image", "Image1");
    picture->FrameNo = 1;
    picture->PTop = 40;
    picture->PLeft = 5;
    picture->PHeight = 40;
    picture->PWidth = 20;
    auto *b1 = Make<TDesignerButton>(TermButton, "Button1");
    b1->CAPTION = "&New";
    b1->Order = 1;
    auto *b2 = Make<TDesignerButton>(TermButton, "Button2");
    b2->CAPTION = "Search";
    b2->Order = 2;
    // The surrounding spaces and the capitals of FIELD1 are deliberate: the button must still find
    // Field1.
    b2->OPTIONTYPE = " search ";
    b2->SearchFieldName = "FIELD1";
    auto *sub = Make<TDesignerButton>(TermButton, "Button3");
    sub->TopLevel = false;
    sub->CAPTION = "Sub";
    // The parent is given by its Order, so 2 means Button2, and this button belongs on that one's
    // drop-down bar.
    sub->ParentOrder = 2;
    sub->Order = 1;
    // Taken before drawing, because DrawScreen applies the stored values and the control's own
    // ones could no longer be told apart afterwards.
    const QColor f2Colour = DView(f2)->Colour();
    const QColor f2FontColour = DView(f2)->FontColour();
    const QFont f2Font = DView(f2)->font();

    TDrawScreen draw(surface);
    draw.DrawScreen("screenbuilder");

    // Containers into their panels; two with one split id become tabs in list order.
    EXPECT_EQ(left->Frames, QList<TDesignerFrame *>{a});
    EXPECT_EQ(right->Frames, (QList<TDesignerFrame *>{b, c}));
    QTabWidget *tabs = splitter->TabControl(right);
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "Lines");
    EXPECT_EQ(tabs->tabText(1), "Totals");
    EXPECT_EQ(View(a)->size(), QSize(400, 200));
    EXPECT_EQ(DView(a)->Colour(), VclTextToColor("clYellow"));
    EXPECT_EQ(a->INVOKEFRAME, b);

    // Percentages to pixels of the container's outer size.
    EXPECT_EQ(f1->Parent, a);
    // The container is 400 x 200: left is 50 percent of 400, top 10 percent of 200, width 25
    // percent of 400 and height 5 percent of 200.
    EXPECT_EQ(f1->Bounds, QRect(200, 20, 100, 10));
    EXPECT_EQ(View(f1)->geometry(), QRect(200, 20, 100, 10));
    EXPECT_EQ(View(f1)->parentWidget(), View(a));
    EXPECT_EQ(f1->SavedTop, 20);
    EXPECT_EQ(f1->SavedWidth, 100);
    EXPECT_EQ(a->FieldCount, 1);
    EXPECT_EQ(f2->Parent, c);
    EXPECT_EQ(f3->Parent, c) << "an unknown container number goes to the last container";
    // Fields of a grid are checked by this flag and not by bounds, since their stored percentages
    // do not decide their place.
    EXPECT_TRUE(f2->GridColumnShown && f3->GridColumnShown) << "a grid container arranges its fields";
    EXPECT_EQ(fill->Parent, a);
    EXPECT_EQ(fill->Bounds, QRect(200, 100, 60, 25));
    // No caption was set on the object, so its name stands in.
    EXPECT_EQ(fill->CAPTION, "FillGrid1");
    EXPECT_EQ(fill->TARGETFRAME, c);
    EXPECT_EQ(picture->Bounds, QRect(20, 80, 80, 80));
    ASSERT_NE(DView(picture)->Picture, nullptr) << "a picture shows the entry screen's picture control";
    EXPECT_EQ(DView(picture)->Picture->size(), QSize(80, 80));
    EXPECT_FALSE(DView(picture)->Picture->Image->pixmap().isNull()) << "with its placeholder while it holds none";

    // Labels are linked by number; stored colours and fonts applied where readable.
    EXPECT_EQ(f1->Label, label);
    EXPECT_EQ(label->LinkedField, f1);
    EXPECT_EQ(label->Bounds, QRect(40, 20, 80, 10));
    EXPECT_TRUE(DView(label)->font().bold());
    EXPECT_EQ(DView(f1)->Colour(), VclTextToColor("clRed"));
    EXPECT_TRUE(DView(f1)->font().bold());
    EXPECT_EQ(DView(f2)->Colour(), f2Colour) << "an unreadable colour leaves the control's";
    EXPECT_EQ(DView(f2)->FontColour(), f2FontColour);
    EXPECT_EQ(DView(f2)->font().family(), f2Font.family());
    EXPECT_EQ(DView(f2)->font().pointSize(), f2Font.pointSize());

    // Every field a variable with the sample value of its type.
    for (const auto &[name, value] : std::vector<std::pair<QString, QString>>{
             {"field1", "1"}, {"field2", "197509"}, {"field3", "10/09/1975"}}) {
        // The variables are looked up in small letters although the fields are named Field1 to
        // Field3.
        const int at = surface.Evaluator.VariableIndex(name);
        ASSERT_GE(at, 0) << name.toStdString();
        EXPECT_EQ(surface.Evaluator.VariableAt(at).value, value) << name.toStdString();
    }
    EXPECT_EQ(surface.Evaluator.VariableAt(surface.Evaluator.VariableIndex(u"field2")).type, u'n');

    // Buttons on the tool bar in stored order, as wide as their captions at the width of "k".
    const int k = QFontMetrics(window.font()).horizontalAdvance(u'k');
    EXPECT_EQ(b1->Parent, &toolBar);
    EXPECT_EQ(b1->Bounds.left(), 0);
    // The ampersand of "&New" counts as a character, which gives four widths of "k" plus 5 pixels.
    // The next button begins exactly where this one ends.
    EXPECT_EQ(b1->Bounds.width(), 4 * k + 5);
    EXPECT_EQ(b2->Bounds.left(), 4 * k + 5);
    EXPECT_EQ(b2->Bounds.width(), 6 * k + 5);
    // Each of the two top-level buttons has a bar, even Button1, which has no button below it.
    ASSERT_EQ(draw.DropDownBars.size(), 2);
    EXPECT_EQ(b2->DropDownBar, draw.DropDownBars[1]);
    EXPECT_EQ(sub->Parent, b2->DropDownBar);
    EXPECT_EQ(sub->ParentButton, b2);
    EXPECT_EQ(sub->Bounds.top(), 0);
    EXPECT_EQ(sub->Bounds.height(), 20);
    EXPECT_EQ(b2->SEARCHFIELD, f1);

    // Positions count from 1, so with three containers 0 and 4 lie outside and give null.
    // ContainerByNumber and DropDownByOrder differ: an unknown number gives the last entry.
    EXPECT_EQ(draw.ContainerAt(0), nullptr);
    EXPECT_EQ(draw.ContainerAt(4), nullptr);
    EXPECT_EQ(draw.ContainerAt(2), b);
    EXPECT_EQ(draw.ContainerByNumber(3), c);
    EXPECT_EQ(draw.ContainerByNumber(-5), c);
    EXPECT_EQ(draw.DropDownByOrder(1), b1->DropDownBar);
    EXPECT_EQ(draw.DropDownByOrder(9), b2->DropDownBar);
    for (const QString &name : {"Header", "Field1", "Label1", "Button3", "Image1", "EDoc1"})
        EXPECT_TRUE(surface.UsedNames.contains(name, Qt::CaseInsensitive)) << name.toStdString();

    // The drawn objects answer the mouse.
    QTest::mouseClick(View(f1), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(surface.Selection, QList<DesignObject *>{f1});

    // The surface rendered to a picture in the build folder.
    QImage shot = window.grab().toImage();
    const QString path = QCoreApplication::applicationDirPath() + "/designer_surface.png";
    ASSERT_TRUE(shot.save(path));
    QImage back(path);
    // The grabbed picture is in device pixels, so the window's size is scaled by the pixel ratio
    // before comparing.
    EXPECT_EQ(back.size(), window.size() * window.devicePixelRatio());
    bool varied = false;
    const QRgb first = back.pixel(0, 0);
    // Samples every third pixel in both directions and stops at the first one that differs from
    // the corner.
    for (int y = 0; y < back.height() && !varied; y += 3)
        for (int x = 0; x < back.width() && !varied; x += 3)
            varied = back.pixel(x, y) != first;
    EXPECT_TRUE(varied) << "not one flat colour";
    // The middle of the 100 x 10 field, mapped to the window because the picture shows the whole
    // window.
    const QPoint inField = View(f1)->mapTo(&window, QPoint(50, 5));
    EXPECT_EQ(QColor(back.pixel(inField)), VclTextToColor("clRed")) << "the field's colour shows";
}

// The fallback to the last container or bar has nothing to fall back to here, so both lookups give
// null. Drawing must then leave the field without a parent and register no variable for it.
TEST_F(DrawScreenTest, WithoutContainersNothingIsPlaced)
{
    TDesignerField *f = MakeField("Field1", "Character", 1, 10, 10, 10, 10);
    TDrawScreen draw(surface);
    EXPECT_EQ(draw.ContainerByNumber(1), nullptr);
    EXPECT_EQ(draw.DropDownByOrder(1), nullptr);
    draw.DrawScreen("ScreenBuilder");
    EXPECT_EQ(f->Parent, nullptr);
    EXPECT_LT(surface.Evaluator.VariableIndex(u"field1"), 0);
}

} // namespace
