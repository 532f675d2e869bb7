/*
 * Walks the surface's objects once, in list order, and turns their stored numbers and percentages
 * into parents, pixel bounds and references to other objects. Containers are looked up in the
 * surface's own list, but drop-down bars are made on the way, by the top-level buttons, so those
 * must come before the buttons that hang below them. After the walk the grids are arranged, and
 * only then is the final place of the placed objects recorded in Drawn.
 */
#include "designer/ui/TDrawScreen.h"

#include "designer/DesignObjects.h"
#include "designer/ui/DesignView.h"
#include "designer/ui/TEdocSplitter.h"
#include "designer/ui/TSelection.h"

#include <QFontMetrics>

#include <cmath>

namespace {

// A style flag of the design tables: "T" or "TRUE" in any case.
bool StyleOn(const QString &flag)
{
    // Whatever else is stored, an empty text included, counts as off.
    const QString f = flag.trimmed().toUpper();
    return f == u"T" || f == u"TRUE";
}

// The stored font: name and size where readable, the flagged styles added.
void ApplyFont(QWidget *view, const QString &name, int size, const QString &strikeout, const QString &bold,
               const QString &italic, const QString &underline)
{
    // Starts from the font the view already has, so an empty name or a size of 0 or less keeps
    // what is there. The flags only switch styles on; a flag that is off does not clear a style
    // the view had before.
    QFont font = view->font();
    if (!name.trimmed().isEmpty())
        font.setFamily(name.trimmed());
    if (size > 0)
        font.setPointSize(size);
    if (StyleOn(strikeout))
        font.setStrikeOut(true);
    if (StyleOn(bold))
        font.setBold(true);
    if (StyleOn(italic))
        font.setItalic(true);
    if (StyleOn(underline))
        font.setUnderline(true);
    view->setFont(font);
}

// With the default rounding mode halves go to the even neighbour: 25 percent of 50 is 12.5 and
// gives 12, 27 percent is 13.5 and gives 14.
int Pixels(double whole, double percent)
{
    return int(std::nearbyint(whole * percent / 100.0));
}

} // namespace

QRect FromPercent(QSize container, double pTop, double pLeft, double pHeight, double pWidth)
{
    // The arguments come as top, left, height, width, but QRect wants left, top, width, height. In
    // a container of 200 x 100, the percentages 10, 25, 50, 30 give QRect(50, 10, 60, 50).
    return QRect(Pixels(container.width(), pLeft), Pixels(container.height(), pTop),
                 Pixels(container.width(), pWidth), Pixels(container.height(), pHeight));
}

TDrawScreen::TDrawScreen(TSelection &surface)
    : Surface(surface)
    , ToolBar(surface.ToolBar)
{
}

// Goes by position in the list, whereas ContainerByNumber goes by FrameOrder, so the same n can
// give two different containers. The stored references between objects use this one, the placing
// of objects the other.
TDesignerFrame *TDrawScreen::ContainerAt(int n) const
{
    const QList<TDesignerFrame *> &frames = Surface.DataContainers;
    return n >= 1 && n <= frames.size() ? frames[n - 1] : nullptr;
}

TDesignerFrame *TDrawScreen::ContainerByNumber(int n) const
{
    const QList<TDesignerFrame *> &frames = Surface.DataContainers;
    for (TDesignerFrame *f : frames)
        if (f->FrameOrder == n)
            return f;
    // Falling back on the last container keeps an object with an unknown frame number on the
    // screen instead of dropping it.
    return frames.isEmpty() ? nullptr : frames.last();
}

TDesignerToolBar *TDrawScreen::DropDownByOrder(int n) const
{
    for (TDesignerToolBar *bar : DropDownBars)
        if (bar->OwnerButton && bar->OwnerButton->Order == n)
            return bar;
    return DropDownBars.isEmpty() ? nullptr : DropDownBars.last();
}

void TDrawScreen::DrawScreen(const QString &mode)
{
    Mode = mode;
    TSelection &s = Surface;
    // The panels are laid out before anything is placed, because place() takes its pixels from the
    // current size of the container's view.
    if (s.Splitter)
        s.Splitter->LayoutPanels();
    // Read again, since the copy made in the constructor may be out of date by now.
    ToolBar = s.ToolBar;

    // Into a container by its number, at the stored percentages of the container's outer size.
    QList<DesignObject *> placed;
    // Returns false only when there is no container at all, as an unknown number already falls
    // back on the last one. The callers then go on to the next object, which leaves this one
    // without bounds and unhooked.
    const auto place = [&](DesignObject *o, int frameNo, double pTop, double pLeft, double pHeight, double pWidth) {
        TDesignerFrame *frame = ContainerByNumber(frameNo);
        if (!frame)
            return false;
        s.PutInto(o, frame);
        const QSize outer = s.ViewOf(frame)->size();
        o->SetBounds(FromPercent(outer, pTop, pLeft, pHeight, pWidth));
        s.SyncView(o);
        s.ViewOf(o)->show();
        // The stored percentages are kept beside the pixels because rounding loses them: 25
        // percent of 50 becomes 12 pixels, which would read back as 24 percent.
        o->Drawn = DesignObject::DrawnPlace{{}, outer, pTop, pLeft, pHeight, pWidth, false};
        placed << o;
        return true;
    };

    // The loop runs over its own copy, so a change to the surface's list while drawing cannot
    // upset it.
    const QList<DesignObject *> objects = s.AllObjects;
    for (DesignObject *o : objects) {
        if (!s.UsedNames.contains(o->Name, Qt::CaseInsensitive))
            s.UsedNames.append(o->Name);
        switch (o->Kind()) {
        case DesignKind::EDoc:
            continue;
        case DesignKind::Frame: {
            auto *frame = static_cast<TDesignerFrame *>(o);
            s.DesignViewOf(frame)->SetColourText(frame->BACKCOLOR);
            if (s.Splitter) {
                for (const auto &panel : s.Splitter->Layout.Panels) {
                    if (panel->SplitId != frame->SPLITID)
                        continue;
                    // AddFrame is not told a panel, so the target is made the current one first. A
                    // frame whose SPLITID matches no panel is not added to the splitter here.
                    s.Splitter->Layout.CurrentPanel = panel.get();
                    s.Splitter->AddFrame(frame);
                    break;
                }
            }
            // A number of 0 or one beyond the list leaves the reference null.
            frame->INVOKEFRAME = ContainerAt(frame->InvokeFrameNo);
            frame->BASEDONFRAME = ContainerAt(frame->BasedOnFrameNo);
            s.HookContainer(frame);
            continue;
        }
        case DesignKind::Button: {
            auto *button = static_cast<TDesignerButton *>(o);
            DesignView *view = s.DesignViewOf(button);
            if (button->TopLevel && ToolBar) {
                button->PlaceOn(ToolBar);
                view->setParent(s.ViewOf(ToolBar));
                // The width is estimated as one letter k for each character plus 5 pixels: a
                // caption of 4 characters with a k of 6 pixels gives 29. The x of 10000 puts the
                // button far out to the right until AlignBar is run on the bar below.
                const int k = QFontMetrics(s.Window() ? s.Window()->font() : view->font()).horizontalAdvance(u'k');
                button->SetBounds(QRect(10000, 0, k * int(button->CAPTION.size()) + 5, button->Bounds.height()));
                // The bar belongs to the window, not to the tool bar, and starts hidden. Appending
                // it to DropDownBars is what lets later buttons find it by their ParentOrder; a
                // button drawn before its owner would land on the last bar made so far, or on
                // none.
                TDesignerToolBar *dropDown = button->EnsureDropDownBar();
                s.HookToolBar(dropDown);
                s.ViewOf(dropDown)->setParent(s.Window());
                s.ViewOf(dropDown)->hide();
                dropDown->Visible = false;
                DropDownBars.append(dropDown);
            } else if (!button->TopLevel) {
                if (TDesignerToolBar *bar = DropDownByOrder(button->ParentOrder)) {
                    button->PlaceOn(bar);
                    button->ParentButton = bar->OwnerButton;
                    view->setParent(s.ViewOf(bar));
                    button->SetBounds(QRect(0, 10000, button->Bounds.width(), 20));
                    view->setContentsMargins(8, 0, 8, 0);
                }
            }
            const QString option = button->OPTIONTYPE.trimmed().toUpper();
            if ((option == u"SEARCH" || option == u"COPYFROM") && !button->SearchFieldName.isEmpty()) {
                // Searches the whole surface, so the field may come later in the list than the
                // button. The first match wins.
                for (DesignObject *f : s.AllObjects) {
                    if (f->Kind() == DesignKind::Field
                        && f->Name.trimmed().compare(button->SearchFieldName, Qt::CaseInsensitive) == 0) {
                        button->SEARCHFIELD = static_cast<TDesignerField *>(f);
                        break;
                    }
                }
            }
            view->SetFontColourText(button->FontColorText);
            ApplyFont(view, button->FontName, button->FontSize, button->FontStrikeout, button->FontBold,
                      button->FontItalic, button->FontUnderline);
            s.SyncView(button);
            view->show();
            s.HookButton(button, button->TopLevel);
            if (button->Parent)
                s.AlignBar(static_cast<TDesignerToolBar *>(button->Parent));
            // The loader put the stored width percentage into Drawn.Width.
            if (button->TopLevel && button->Parent) {
                // Only top-level buttons join the placed list, so the last loop leaves the Drawn
                // values of drop-down buttons alone.
                button->Drawn.ParentSize = button->Parent->Bounds.size();
                placed << button;
            }
            continue;
        }
        case DesignKind::Field: {
            auto *field = static_cast<TDesignerField *>(o);
            DesignView *view = s.DesignViewOf(field);
            if (!place(field, field->ParentFrameNo, field->PTop, field->PLeft, field->PHeight, field->PWidth))
                continue;
            // Frame() is used only after place() has succeeded, because that is what puts the
            // field into a container.
            ++field->Frame()->FieldCount;
            // An empty data type counts as C. Only the first letter matters, so "numeric"
            // registers as N with the sample 197509, and letters other than C and N get the date
            // sample.
            const QChar type = field->DataType.isEmpty() ? QChar(u'C') : field->DataType.at(0).toUpper();
            const QString sample = type == u'C' ? QStringLiteral("1")
                : type == u'N'                  ? QStringLiteral("197509")
                                                : QStringLiteral("10/09/1975");
            s.Evaluator.RegisterVariable(field->Name, type, sample);
            view->SetColourText(field->BackColor);
            view->SetFontColourText(field->FontColor);
            ApplyFont(view, field->Fontname, field->Fontsize, field->Fontstrikeout, field->Fontbold, field->Fontitalic,
                      field->Fontunderline);
            field->SavePosition();
            // Links the two in both directions. The label is searched among all objects, so it may
            // come before or after its field; the first one with the number is taken.
            for (DesignObject *l : s.AllObjects) {
                if (l->Kind() == DesignKind::Label && static_cast<TDesignerLabel *>(l)->LabelId == field->LabelNumber) {
                    field->Label = static_cast<TDesignerLabel *>(l);
                    field->Label->LinkedField = field;
                    break;
                }
            }
            break;
        }
        case DesignKind::Label: {
            auto *label = static_cast<TDesignerLabel *>(o);
            DesignView *view = s.DesignViewOf(label);
            if (!place(label, label->FrameNo, label->PTop, label->PLeft, label->PHeight, label->PWidth))
                continue;
            view->SetFontColourText(label->FontColorText);
            ApplyFont(view, label->FONTNAME, label->FONTSIZE, label->FONTSTRIKEOUT, label->FONTBOLD,
                      label->FONTITALIC, label->FONTUNDERLINE);
            break;
        }
        case DesignKind::UpdateDetails:
        case DesignKind::FillGrid:
        case DesignKind::MatchForm:
        case DesignKind::LED: {
            auto *map = static_cast<TDesignerMap *>(o);
            map->CAPTION = map->Name;
            if (!place(map, map->FrameNo, map->PTop, map->PLeft, map->PHeight, map->PWidth))
                continue;
            // Placing used FrameNo, matched by frame order; the further containers these kinds
            // refer to are list positions and may be null.
            if (o->Kind() == DesignKind::MatchForm) {
                auto *m = static_cast<TDesignerMatchForm *>(o);
                m->FRAMENAME = ContainerAt(m->FrameNameNo);
            } else if (o->Kind() == DesignKind::FillGrid) {
                auto *m = static_cast<TDesignerFillGrid *>(o);
                m->TARGETFRAME = ContainerAt(m->TargetFrameNo);
                m->SOURCEFRAME = ContainerAt(m->SourceFrameNo);
            } else if (o->Kind() == DesignKind::LED) {
                auto *m = static_cast<TDesignerLED *>(o);
                m->BASEDONFRAME = ContainerAt(m->BasedOnFrameNo);
            }
            break;
        }
        case DesignKind::Image: {
            auto *picture = static_cast<DesignerPicture *>(o);
            if (!place(picture, picture->FrameNo, picture->PTop, picture->PLeft, picture->PHeight, picture->PWidth))
                continue;
            break;
        }
        case DesignKind::ToolBar:
            continue;
        }
        // Only the cases that end in break get here: fields, labels, maps and pictures. Frames and
        // buttons are hooked in their own cases, and an object that could not be placed has
        // already been skipped.
        s.SyncView(o);
        s.HookObject(o);
    }
    // Has to wait until the walk is over, since the fields of a grid container may stand anywhere
    // in the list.
    for (TDesignerFrame *frame : s.DataContainers)
        if (frame->AsGrid().toLower() == u"true" && frame->OnArrange)
            frame->OnArrange(*frame);
    // Where each object ended up, grid columns arranged: a save of an object still there keeps its percentages.
    for (DesignObject *o : std::as_const(placed)) {
        o->Drawn.Place = SavePlace(*o);
        o->Drawn.Set = true;
    }
}
