/*
 * Runs the editing side of a design surface: mouse, key and menu input becomes placing, selecting,
 * moving, sizing and deleting of design objects. RegisterView pairs an object with its widget in
 * both directions, and the Hook methods mark the widget so that eventFilter can route its events
 * to the object, container, tool bar or button handlers. These handlers share the selection with
 * its handle sets, the current tool, the rubber band and the drag state. AttachSurface has to run
 * before the mouse has any effect. Deleted objects leave AllObjects but stay owned, with their
 * views parked in a recycle panel.
 */
#include "designer/ui/TSelection.h"

#include "designer/Terminology.h"
#include "designer/ui/DesignView.h"
#include "designer/ui/TEdocSplitter.h"
#include "designer/ui/THandle.h"
#include "foundation/uSkin.h"
#include "platform/Dialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScopedValueRollback>

#include <algorithm>
#include <cstdlib>

namespace {

// The programmatic press of select-all, rubber-band selection and the inspector.
const QPoint ProgrammaticPress(-100, -100);

// An empty b matches nothing, not even an empty a.
bool SameWord(const QString &a, const QString &b)
{
    return !b.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

bool IsMap(DesignKind kind)
{
    // RemoveDataContainer uses this to decide which children go with a container.
    return kind == DesignKind::UpdateDetails || kind == DesignKind::FillGrid || kind == DesignKind::MatchForm
        || kind == DesignKind::LED;
}

// The style flags of a font, each "True" when the font has that style.
void TakeStyles(const QFont &font, QString &bold, QString &italic, QString &underline, QString &strikeout)
{
    bold = FlagText(font.bold());
    italic = FlagText(font.italic());
    underline = FlagText(font.underline());
    strikeout = FlagText(font.strikeOut());
}

// The marks of an object just placed: not shipped, deletable at both levels.
void PlacedMarks(OwnedDesignObject &o)
{
    o.System = false;
    o.CanBeDeleted1 = o.CanBeDeleted2 = true;
}

} // namespace

TSelection::TSelection(QObject *parent)
    : QObject(parent), Evaluator(TEVAL::TVariant::Designer)
{
    setObjectName(QStringLiteral("TSelection"));
    // Checking an expression here must never act: no SQL, program, dialog or change of the user's values.
    Evaluator.SetCheckOnly(true);
    // The two menus have no parent widget, so the destructor deletes them.
    ObjectMenu = new QMenu;
    ObjectMenu->setObjectName(QStringLiteral("ObjectMenu"));
    const auto item = [this](QMenu *menu, const char *name, const QString &caption, std::function<void()> run) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        // Passing this as the context ends the connection together with this object, so a late
        // trigger cannot reach a dead selection.
        connect(action, &QAction::triggered, this, [run] { run(); });
        return action;
    };
    item(ObjectMenu, "miSelectAll", QStringLiteral("Select All"), [this] { SelectAll(true); });
    m_miAlign = item(ObjectMenu, "miAlign", QStringLiteral("Align..."), [this] { ShowAlignDialog(); });
    m_miSize = item(ObjectMenu, "miSize", QStringLiteral("Size..."), [this] { ShowSizeDialog(); });
    item(ObjectMenu, "miTabOrder", QStringLiteral("Tab Order..."), [this] { ShowTabOrderDialog(); });
    item(ObjectMenu, "miSelectCaptionLabels", QStringLiteral("Select Caption Labels"), [this] { SelectCaptionLabels(); });
    ObjectMenu->addSeparator();
    // Works on the container that the right click made current. Its panel is made the current one
    // before the splitter is asked to shift the tab by step.
    const auto moveFrame = [this](int step) {
        TDesignerFrame *frame = FrameOf(CurrentContainer);
        SplitPanelInfo *panel = PanelHolding(frame);
        if (!frame || !panel || !Splitter)
            return;
        Splitter->Layout.CurrentPanel = panel;
        Splitter->MoveFrame(frame, step);
    };
    m_miMoveForward = item(ObjectMenu, "miMoveForward", QStringLiteral("Move Forward"), [moveFrame] { moveFrame(1); });
    m_miMoveBackward = item(ObjectMenu, "miMoveBackward", QStringLiteral("Move Backward"), [moveFrame] { moveFrame(-1); });
    ObjectMenu->addSeparator();
    item(ObjectMenu, "miRemoveDataContainer", QStringLiteral("Remove Data Container"), [this] { RemoveDataContainer(); });
    item(ObjectMenu, "miDeleteSelected", QStringLiteral("Delete Selected Controls"), [this] { DeleteSelection(); });

    ToolBarMenu = new QMenu;
    ToolBarMenu->setObjectName(QStringLiteral("ToolBarMenu"));
    // The band takes a button's default width of 65 first, because PlaceButton builds the new
    // button from the band's size.
    item(ToolBarMenu, "miAddButton", QStringLiteral("Add Button"), [this] {
        if (RubberBand)
            RubberBand->resize(65, RubberBand->height());
        PlaceButton(CurrentContainer);
    });
}

TSelection::~TSelection()
{
    delete ObjectMenu;
    delete ToolBarMenu;
    // Views made without a designer window have no parent to free them.
    for (const auto &[object, view] : m_views)
        if (view && !view->parentWidget())
            delete view.data();
}

// ---- Setting up

void TSelection::AttachSurface(QWidget *window)
{
    // The window becomes the first current container, and later the parent of new views and handle
    // sets.
    m_window = window;
    CurrentContainer = window;
    RubberBand = new QFrame(window);
    RubberBand->setObjectName(QStringLiteral("RubberBand"));
    RubberBand->setFrameStyle(QFrame::Box | QFrame::Sunken);
    // The band lies over the container being drawn on; letting the mouse through leaves the events
    // to the view beneath.
    RubberBand->setAttribute(Qt::WA_TransparentForMouseEvents);
    RubberBand->hide();
    FocusBox = new QLineEdit(window);
    FocusBox->setObjectName(QStringLiteral("FocusBox"));
    // Placed outside the visible area but shown, because Qt gives no keyboard focus to a hidden
    // widget. Its keys reach KeyDown, KeyPress and KeyUp through the event filter.
    FocusBox->setGeometry(-100, -100, 20, 20);
    FocusBox->show();
    FocusBox->installEventFilter(this);
    GridOutline = new QFrame(window);
    GridOutline->setObjectName(QStringLiteral("GridOutline"));
    GridOutline->setFrameStyle(QFrame::Box | QFrame::Raised);
    GridOutline->setAttribute(Qt::WA_TransparentForMouseEvents);
    GridOutline->hide();
}

void TSelection::SetSplitter(TEdocSplitter *splitter)
{
    Splitter = splitter;
    // A null splitter just detaches; the code below and elsewhere checks the pointer before using
    // it.
    if (!splitter)
        return;
    if (RecyclePanel)
        splitter->RecyclePanel = RecyclePanel;
    // The splitter shows the views registered here, so ObjectOf can find the container again when
    // one of them gets a mouse event.
    splitter->FrameView = [this](TDesignerFrame &frame) { return ViewOf(&frame); };
    splitter->OnPanelClick = [this](SplitPanelInfo &panel) {
        // A click on an empty panel places something only while the container tool is chosen.
        if (SameWord(Tool.Word, TermFrame))
            PlaceObject(Splitter->PanelWidget(&panel));
    };
    // A container picked up by its tab is pressed as if by the inspector.
    splitter->OnFramePressed = [this](TDesignerFrame &frame) { ContainerMouseDown(&frame, nullptr, false); };
}

void TSelection::SetDocument(TDesignerEDoc *root, QWidget *view)
{
    Root = root;
    // Null clears Root and leaves the object lists as they are.
    if (!root)
        return;
    // This id is also the prefix of a new container's default table name, as PlaceObject and
    // SetDefaults build it.
    root->TRANSID = QStringLiteral("EDoc1");
    root->Name = root->TRANSID;
    root->TRANSDESC = root->TRANSID;
    root->STORECLASS = QStringLiteral("Default");
    if (view) {
        RegisterView(root, view);
        HookContainer(root);
    }
    AllObjects.append(root);
}

void TSelection::Notify()
{
    if (OnSelectionChanged)
        OnSelectionChanged();
}

// ---- Names

bool TSelection::AddName(const QString &name)
{
    // Names are unique without regard to case: once "Abc1" is used, "ABC1" is refused.
    if (UsedNames.contains(name, Qt::CaseInsensitive))
        return false;
    UsedNames.append(name);
    return true;
}

void TSelection::RemoveName(const QString &name)
{
    // Compares without case, as AddName does, so a name is released however it was typed.
    UsedNames.removeIf([&](const QString &n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
}

QString TSelection::UniqueName(const QString &word)
{
    // Tries 1, 2, 3 and so on: with word1 and word2 taken it returns word3. The name is reserved
    // as it is returned and stays so until RemoveName.
    for (int n = 1;; ++n) {
        const QString candidate = word + QString::number(n);
        if (AddName(candidate))
            return candidate;
    }
}

// ---- Views

DesignObject *TSelection::Own(std::unique_ptr<DesignObject> object)
{
    // The marker is what TaggedChildren looks for. Ownership stays in m_owned, which DeleteObject
    // does not touch, so a pointer to a deleted object stays valid as long as this selection
    // lives.
    object->Tag = DesignMarker;
    m_owned.push_back(std::move(object));
    return m_owned.back().get();
}

void TSelection::RegisterView(DesignObject *object, QWidget *view)
{
    // Both maps have to change together: ViewOf reads one, ObjectOf the other, and event routing
    // needs the way back.
    m_views[object] = view;
    m_objects[view] = object;
}

QWidget *TSelection::ViewOf(DesignObject *object)
{
    if (!object)
        return nullptr;
    const auto it = m_views.find(object);
    // The first request for an object without a live view creates one, hidden and parented to the
    // window. A non-null object therefore gets a view, and even a plain lookup can create a
    // widget.
    if (it != m_views.end() && it->second)
        return it->second;
    auto *view = new DesignView(*object, m_window);
    view->hide();
    RegisterView(object, view);
    return view;
}

DesignView *TSelection::DesignViewOf(DesignObject *object)
{
    // Gives null when the registered widget is of another class.
    return qobject_cast<DesignView *>(ViewOf(object));
}

DesignObject *TSelection::ObjectOf(const QObject *view) const
{
    // Unlike ViewOf, this creates nothing; an unregistered widget gives null.
    const auto it = m_objects.find(view);
    return it == m_objects.end() ? nullptr : it->second;
}

TDesignerFrame *TSelection::FrameOf(const QWidget *view) const
{
    DesignObject *o = ObjectOf(view);
    // Null for an unknown widget as well as for one that shows another kind of object, so callers
    // can pass whatever is current.
    return o && o->Kind() == DesignKind::Frame ? static_cast<TDesignerFrame *>(o) : nullptr;
}

void TSelection::SyncView(DesignObject *object)
{
    if (DesignView *view = qobject_cast<DesignView *>(ViewOf(object)))
        view->Sync();
}

void TSelection::PutInto(DesignObject *object, DesignObject *container)
{
    object->Parent = container;
    QWidget *view = ViewOf(object);
    QWidget *home = ViewOf(container);
    // The parent is set only when it differs, because a change of parent hides the widget in Qt.
    if (home && view->parentWidget() != home)
        view->setParent(home);
    SyncView(object);
}

// ---- Hooks

void TSelection::HookObject(DesignObject *object)
{
    QWidget *view = ViewOf(object);
    view->setCursor(Qt::ArrowCursor);
    // Installing the same filter twice does not double the events in Qt, so an object may be
    // hooked again.
    view->installEventFilter(this);
    m_hooks[view] = Hook::Object;
    // Hooking a child hooks its container too, which gives the container its mouse handling and
    // its OnArrange callback.
    if (object->Parent && object->Parent->Kind() == DesignKind::Frame)
        HookContainer(object->Parent);
}

void TSelection::HookContainer(DesignObject *container)
{
    QWidget *view = ViewOf(container);
    view->installEventFilter(this);
    // A view has one entry here, so a later hook of another sort replaces the earlier one.
    m_hooks[view] = Hook::Container;
    if (container->Kind() == DesignKind::Frame) {
        auto *frame = static_cast<TDesignerFrame *>(container);
        // When the container asks for arranging, ArrangeFrame lays its fields out as grid columns
        // or as free fields.
        frame->OnArrange = [this](TDesignerFrame &f) { ArrangeFrame(f); };
    }
}

void TSelection::HookToolBar(TDesignerToolBar *bar, QWidget *view)
{
    if (view)
        RegisterView(bar, view);
    QWidget *w = ViewOf(bar);
    w->installEventFilter(this);
    m_hooks[w] = Hook::ToolBar;
    // The first horizontal bar hooked becomes the main tool bar; drop-down bars and later bars
    // leave it alone.
    if (bar->HorizontalBar && !ToolBar)
        ToolBar = bar;
}

void TSelection::HookButton(TDesignerButton *button, bool topLevel)
{
    button->TopLevel = topLevel;
    QWidget *view = ViewOf(button);
    view->setCursor(Qt::ArrowCursor);
    view->installEventFilter(this);
    m_hooks[view] = Hook::Button;
}

bool TSelection::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == FocusBox) {
        if (type == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // KeyDown has to run before KeyPress: it resets KeyHandled and sets it for a shortcut,
            // and KeyPress reads the flag.
            KeyDown(key->key(), key->modifiers());
            const QString text = key->text();
            if (!text.isEmpty() && text.at(0).isPrint())
                KeyPress(text.at(0));
            // Swallowing the key keeps typed text out of the hidden line edit.
            return true;
        }
        if (type == QEvent::KeyRelease) {
            auto *key = static_cast<QKeyEvent *>(event);
            KeyUp(key->key(), key->modifiers());
            return true;
        }
        return false;
    }
    const auto hook = m_hooks.find(watched);
    if (hook == m_hooks.end() || !m_window)
        return false;   // the mouse means nothing before the surface is attached
    if (type == QEvent::Resize) {
        // A grid column or a button resized by its handles moves the ones after it along.
        DesignObject *o = ObjectOf(watched);
        // Skips resizes that AlignBar or AlignGridColumns cause themselves, objects not yet placed
        // or already deleted, and the one being dragged. Without the m_aligning test, lining up
        // would call itself again.
        if (m_aligning || !o || !AllObjects.contains(o) || m_unaligned.contains(o))
            return false;
        const QSize size = static_cast<QWidget *>(watched)->size();
        // The view's size is ahead of Bounds at this point. Bounds takes it over with its corner
        // kept, because the aligning below adds up the widths from Bounds.
        if ((o->Kind() == DesignKind::Field || o->Kind() == DesignKind::Button) && o->Bounds.size() != size)
            o->SetBounds(QRect(o->Bounds.topLeft(), size));   // the handles resize the view first
        if (o->Kind() == DesignKind::Field && static_cast<TDesignerField *>(o)->AlignedLeft)
            if (TDesignerFrame *frame = static_cast<TDesignerField *>(o)->Frame())
                AlignGridColumns(*frame);
        if (o->Kind() == DesignKind::Button && o->Parent)
            AlignBar(static_cast<TDesignerToolBar *>(o->Parent));
        // The resize goes on to the widget, which still has to handle it.
        return false;
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove
        && type != QEvent::MouseButtonDblClick)
        return false;
    // The second press of a double click is swallowed, so it starts no new drag or band.
    if (type == QEvent::MouseButtonDblClick)
        return true;
    DesignObject *object = ObjectOf(watched);
    if (!object)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint pos = mouse->position().toPoint();
    switch (hook->second) {
    case Hook::Object:
        if (type == QEvent::MouseButtonPress)
            ObjectMouseDown(object, mouse, true);
        else if (type == QEvent::MouseMove)
            ObjectMouseMove(object, pos);
        else if (mouse->button() == Qt::LeftButton)
            ObjectMouseUp(object, pos);
        break;
    case Hook::Container:
        if (type == QEvent::MouseButtonPress)
            ContainerMouseDown(object, mouse, true);
        else if (type == QEvent::MouseMove)
            ContainerMouseMove(object, pos);
        else if (mouse->button() == Qt::LeftButton)
            ContainerMouseUp(object);
        break;
    case Hook::ToolBar:
        if (type == QEvent::MouseButtonPress)
            ToolBarMouseDown(static_cast<TDesignerToolBar *>(object), mouse);
        else if (type == QEvent::MouseMove && !RubberBand->isHidden())
            ContainerMouseMove(object, pos);
        else if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton)
            ToolBarMouseUp(static_cast<TDesignerToolBar *>(object));
        break;
    case Hook::Button:
        if (type == QEvent::MouseButtonPress)
            ButtonMouseDown(static_cast<TDesignerButton *>(object), mouse);
        else if (type == QEvent::MouseMove)
            ObjectMouseMove(object, pos);
        else if (mouse->button() == Qt::LeftButton)
            ButtonMouseUp(static_cast<TDesignerButton *>(object), mouse);
        break;
    }
    // A handled mouse event stops here, so a press on an object does not reach the container
    // behind it as well.
    return true;
}

// ---- Placing

DesignObject *TSelection::MakeByWord(const QString &word, bool &isFrame)
{
    // The new object is owned but not yet in AllObjects, and has no name or view. An unknown word
    // gives null and creates nothing.
    isFrame = false;
    if (SameWord(word, TermField)) {
        auto *field = static_cast<TDesignerField *>(Own(std::make_unique<TDesignerField>(QString(), Root)));
        return field;
    }
    if (SameWord(word, TermLED))
        return Own(std::make_unique<TDesignerLED>());
    if (SameWord(word, TermLabel))
        return Own(std::make_unique<TDesignerLabel>());
    if (SameWord(word, TermButton))
        return Own(std::make_unique<TDesignerButton>());
    if (SameWord(word, TermFrame)) {
        isFrame = true;
        return Own(std::make_unique<TDesignerFrame>());
    }
    if (SameWord(word, TermUpdateDetails))
        return Own(std::make_unique<TDesignerUpdateDetails>());
    if (SameWord(word, TermFillGrid))
        return Own(std::make_unique<TDesignerFillGrid>());
    if (SameWord(word, TermMatchForm))
        return Own(std::make_unique<TDesignerMatchForm>());
    if (SameWord(word, ImageKindWord))
        return Own(std::make_unique<DesignerPicture>());
    return nullptr;
}

void TSelection::PlaceObject(QWidget *container)
{
    // With the arrow tool there is nothing to place; the gesture was a selection.
    if (!container || !RubberBand || SameWord(Tool.Word, QStringLiteral("arrow")))
        return;
    DesignObject *home = ObjectOf(container);
    const bool onToolBar = home && home->Kind() == DesignKind::ToolBar;
    const bool buttonTool = SameWord(Tool.Word, TermButton);
    // True when exactly one of the two holds: a button away from a tool bar, or another tool on
    // one.
    if (buttonTool != onToolBar)
        return;   // buttons only on tool bars, nothing else on them
    const bool frameTool = SameWord(Tool.Word, TermFrame);
    TDesignerFrame *frameHome = home && home->Kind() == DesignKind::Frame ? static_cast<TDesignerFrame *>(home) : nullptr;
    if (!frameTool && !onToolBar && !frameHome)
        return;   // fields, labels, maps and pictures lie in data containers only

    bool isFrame = false;
    DesignObject *object = MakeByWord(Tool.Word, isFrame);
    if (!object)
        return;
    // A container's default table is the document id and its name: a name whose table another container holds
    // (one renamed since) is passed over.
    QString name;
    // A number is skipped when the container's table name would clash or when the name is in use.
    // With numbers 1 and 2 taken the object gets 3. A number skipped for its table is not
    // reserved.
    for (int n = 1; name.isEmpty(); ++n) {
        const QString candidate = Tool.Word + QString::number(n);
        if (isFrame && TableNameTaken(DataContainers, (Root ? Root->TRANSID : QString()) + candidate))
            continue;
        if (AddName(candidate))
            name = candidate;
    }

    // A fixed-size tool ignores how large the band was drawn. Otherwise the tool's size is a
    // minimum on each axis: a band of 100 x 5 with a tool of 65 x 20 becomes 100 x 20.
    QRect band = RubberBand->geometry();
    if (Tool.FixedSize)
        band.setSize(QSize(Tool.Width, Tool.Height));
    else
        band.setSize(band.size().expandedTo(QSize(Tool.Width, Tool.Height)));
    RubberBand->setGeometry(band);

    switch (object->Kind()) {
    case DesignKind::Field: {
        auto *field = static_cast<TDesignerField *>(object);
        // A field brings its own caption label, which is placed, styled and listed as an object of
        // its own.
        auto *label = static_cast<TDesignerLabel *>(Own(std::make_unique<TDesignerLabel>()));
        label->Name = UniqueName(TermLabel);
        AllObjects.append(label);
        // The label needs its parent before SetDefaults, which takes the label's colour from the
        // parent's view.
        PutInto(label, frameHome);
        SetDefaults(label);
        // In a grid container the label stays hidden.
        label->Visible = frameHome->AsGrid().toLower() == u"false";
        label->CAPTION = name;
        label->Bounds = CaptionPlace(band, frameHome, label);
        SyncView(label);
        HookObject(label);
        field->Document = Root;
        // Makes the field's name known to the evaluator, so that expressions checked here can
        // refer to it.
        Evaluator.RegisterVariable(name, u'C', QStringLiteral("1"));
        // The link goes both ways: moving the field carries the label along, and deleting either
        // of the two takes the other with it.
        field->Label = label;
        label->LinkedField = field;
        field->Name = name;
        field->SetLabelCaption(name);
        ++frameHome->FieldCount;
        break;
    }
    case DesignKind::Label:
        static_cast<TDesignerLabel *>(object)->CAPTION = name;
        break;
    case DesignKind::Button: {
        auto *button = static_cast<TDesignerButton *>(object);
        button->PlaceOn(static_cast<TDesignerToolBar *>(home));
        button->CAPTION = name;
        if (!button->TopLevel)
            ViewOf(button)->setContentsMargins(8, 0, 8, 0);   // no bevels, a border of 8
        break;
    }
    case DesignKind::Frame:
        static_cast<TDesignerFrame *>(object)->FieldCount = 0;
        break;
    case DesignKind::UpdateDetails:
    case DesignKind::FillGrid:
    case DesignKind::MatchForm:
    case DesignKind::LED:
        static_cast<TDesignerMap *>(object)->CAPTION = name;
        break;
    default:
        break;
    }
    object->Name = name;
    object->Tag = DesignMarker;

    if (isFrame) {
        auto *frame = static_cast<TDesignerFrame *>(object);
        DataContainers.append(frame);
        DesignViewOf(frame)->SetColourText(QStringLiteral("clBtnFace"));
        frame->SetCaption(name);
        HookContainer(frame);
        if (Splitter) {
            // A container drawn inside another one goes into that one's split panel, otherwise
            // into the current panel.
            SplitPanelInfo *panel = Splitter->Layout.CurrentPanel;
            if (frameHome && PanelHolding(frameHome))
                panel = PanelHolding(frameHome);
            Splitter->Layout.CurrentPanel = panel;
            Splitter->AddFrame(frame);
        }
    } else {
        object->Parent = home;
        QWidget *view = ViewOf(object);
        // The view is shown again at the end of this block, since the change of parent hides it.
        view->setParent(container);
        object->SetBounds(band);
        SyncView(object);
        view->show();
        if (object->Kind() == DesignKind::Button) {
            HookButton(static_cast<TDesignerButton *>(object), static_cast<TDesignerButton *>(object)->TopLevel);
        } else {
            HookObject(object);
        }
    }

    if (PointerButton)
        PointerButton->setChecked(true);
    if (Tool.Button && Tool.Button != PointerButton)
        Tool.Button->setChecked(false);
    // Placing is for one object, then the arrow returns. The reset has to wait until here, because
    // the band's size and CaptionPlace read the tool's width and height.
    Tool = TTool{};
    Tool.Word = QStringLiteral("Arrow");
    Tool.Button = PointerButton;

    // The object joins the list only now, so the Resize branch of eventFilter ignored it while it
    // was being set up. AlignBar and AlignGridColumns go by this list and must come after.
    AllObjects.append(object);
    if (object->Kind() == DesignKind::Button)
        AlignBar(static_cast<TDesignerToolBar *>(home));
    if (object->Kind() == DesignKind::Field && frameHome->IsGrid()) {
        static_cast<TDesignerField *>(object)->ShowAsGridColumn(true);
        AlignGridColumns(*frameHome);
    }
    ClearSelection(false);
    if (isFrame) {
        // A container is selected without a handle set; its size belongs to its split panel.
        Selection.append(object);
    } else {
        const bool multi = MultiSelect;
        // Set aside so that the new object is selected alone even while several were being chosen.
        MultiSelect = false;
        AddToSelection(object, false);
        MultiSelect = multi;
    }
    // Comes after the name is set, because a container's table name and a FillGrid's caption are
    // built from it.
    SetDefaults(object);
    SyncView(object);
    Notify();
}

void TSelection::PlaceButton(QWidget *bar)
{
    if (!RubberBand)
        return;
    // Replaces the current tool, so the menu command works whatever tool was chosen.
    Tool = TTool{TermButton, 65, 20, false, PointerButton};
    if (bar && RubberBand->parentWidget() != bar)
        RubberBand->setParent(bar);
    // The left edge of 1000 is a sorting place, not the final one. AlignBar orders a horizontal
    // bar by left edge, so behind buttons at 0 and 65 the new one sorts last and lands at 130.
    RubberBand->setGeometry(1000, RubberBand->y(), RubberBand->width(), 20);
    PlaceObject(bar);
}

// ---- Defaults

void TSelection::SetDefaults(DesignObject *object)
{
    if (!object)
        return;
    DesignView *view = DesignViewOf(object);
    const TDesignDefaults &d = DesignDefaults();
    const auto designFont = [](const QString &name, int size, const QString &bold, const QString &italic,
                               const QString &underline, const QString &strikeout) {
        QFont font(name);
        // A size of zero or less in the defaults falls back to 8 points.
        font.setPointSize(size > 0 ? size : 8);
        font.setBold(FlagOn(bold));
        font.setItalic(FlagOn(italic));
        font.setUnderline(FlagOn(underline));
        font.setStrikeOut(FlagOn(strikeout));
        return font;
    };
    switch (object->Kind()) {
    case DesignKind::Frame: {
        auto &f = static_cast<TDesignerFrame &>(*object);
        view->SetColourText(d.FrameColor);
        f.FRAMETYPE = FrameKind::Normal;
        // The document id followed by the container's name, the same text PlaceObject checked
        // against the other containers.
        f.TABLENAME = (Root ? Root->TRANSID : QString()) + f.Name;
        f.SetAsGrid(FalseText);
        // Read back from the view after its colour was set above, so object and view hold the same
        // text.
        f.BACKCOLOR = view->ColourText;
        f.AUTOSIZE = f.ALAWAYSTOP = f.SAVEALLROWS = TrueText;
        f.CanAddAutomation = f.CanAddFields1 = f.CanAddFields2 = true;
        PlacedMarks(f);
        break;
    }
    case DesignKind::Field: {
        auto &f = static_cast<TDesignerField &>(*object);
        view->SetColourText(d.FieldColor);
        view->SetFontColourText(d.FieldFontColor);
        const QFont font = designFont(d.FieldFontName, d.FieldFontSize, d.FieldFontBold, d.FieldFontItalic,
                                      d.FieldFontUnderline, d.FieldFontStrikeout);
        view->setFont(font);
        f.UPDATEPARENTS = FalseText;
        f.DataType = QStringLiteral("Character");
        f.ModeOfEntry = QStringLiteral("To Be Entered");
        f.SetHidden(FalseText);
        f.AllowEmpty = TrueText;
        f.KeyField = FalseText;
        f.SetDataReadOnly(FalseText);
        f.DataWidth = 10;
        f.SaveValue = TrueText;
        f.SourceKey = f.SetCarry = FalseText;
        f.AllowDuplicate = TrueText;
        f.Suggestive = f.Multiline = f.RefreshOnSave = FalseText;
        f.BackColor = view->ColourText;
        f.SetHideFromList(TrueText);
        // A new field can be deleted without being recorded in DeletedFields, see DeleteObject.
        f.IsNew = true;
        f.BUILDSQL = TrueText;
        f.TRACKCHANGES = FalseText;
        f.FontColor = f.FORECOLOR = view->FontColourText;
        f.Fontname = font.family();
        f.Fontsize = font.pointSize();
        TakeStyles(font, f.Fontbold, f.Fontitalic, f.Fontunderline, f.Fontstrikeout);
        PlacedMarks(f);
        break;
    }
    case DesignKind::UpdateDetails: {
        auto &m = static_cast<TDesignerUpdateDetails &>(*object);
        m.UPDATETYPE = QStringLiteral("0");
        m.TREEUPDATE = FalseText;
        m.IsNew = true;
        m.TakeNewKeys();
        PlacedMarks(m);
        break;
    }
    case DesignKind::FillGrid: {
        auto &m = static_cast<TDesignerFillGrid &>(*object);
        m.FROMKORVEXQUERY = FalseText;
        m.OPTIONS = QStringLiteral("Multiselect");
        m.AUTOSHOW = FalseText;
        m.IsNew = true;
        m.CAPTION = m.Name;
        PlacedMarks(m);
        break;
    }
    case DesignKind::MatchForm:
    case DesignKind::LED: {
        auto &m = static_cast<TDesignerMap &>(*object);
        m.IsNew = true;
        if (object->Kind() == DesignKind::MatchForm)
            static_cast<TDesignerMatchForm &>(m).GENKORVEXQUERY = TrueText;
        m.TakeNewKeys();
        PlacedMarks(m);
        break;
    }
    case DesignKind::Label: {
        auto &l = static_cast<TDesignerLabel &>(*object);
        // The parent's colour.
        QWidget *home = view->parentWidget();
        // A parent that is a design view passes on its colour text; for a plain widget the text is
        // made from its palette.
        if (DesignView *parentView = qobject_cast<DesignView *>(home))
            view->SetColourText(parentView->ColourText);
        else if (home)
            view->SetColourText(VclColorToText(home->palette().color(QPalette::Window)));
        view->SetFontColourText(d.LabelFontColor);
        const QFont font = designFont(d.LabelFontName, d.LabelFontSize, d.LabelFontBold, d.LabelFontItalic,
                                      d.LabelFontUnderline, d.LabelFontStrikeout);
        view->setFont(font);
        l.FORECOLOR = l.FontColorText = view->FontColourText;
        l.FONTSIZE = font.pointSize();
        l.FONTNAME = font.family();
        TakeStyles(font, l.FONTBOLD, l.FONTITALIC, l.FONTUNDERLINE, l.FONTSTRIKEOUT);
        PlacedMarks(l);
        break;
    }
    case DesignKind::Button: {
        auto &b = static_cast<TDesignerButton &>(*object);
        // Here the button's own values come first and are pushed to the view. What the button
        // leaves unset is then read back from the view, so both end up equal.
        if (view->ColourText != b.BackgroundColorText)
            view->SetColourText(b.BackgroundColorText);
        if (view->FontColourText != b.FontColorText)
            view->SetFontColourText(b.FontColorText);
        QFont font = view->font();
        if (!b.FontName.isEmpty() && font.family() != b.FontName)
            font.setFamily(b.FontName);
        if (b.FontSize > 0)
            font.setPointSize(b.FontSize);
        view->setFont(font);
        b.FontName = font.family();
        b.BackgroundColorText = view->ColourText;
        b.FontColorText = view->FontColourText;
        b.FontSize = font.pointSize();
        TakeStyles(font, b.FontBold, b.FontItalic, b.FontUnderline, b.FontStrikeout);
        PlacedMarks(b);
        break;
    }
    default:
        break;   // the document root, tool bars and pictures get none
    }
}

// ---- The loader's factory

DesignObject *TSelection::CreateObjectByKind(const QString &kind)
{
    // Loading leaves no container current, so a later command does not act on one chosen before.
    CurrentContainer = m_window;
    bool isFrame = false;
    DesignObject *object = nullptr;
    // In the order the loader's kinds are tried.
    for (const QString &word : {TermField, TermLED, TermLabel, TermButton, TermFrame, TermUpdateDetails, TermFillGrid,
                                TermMatchForm, ImageKindWord}) {
        if (SameWord(kind, word)) {
            object = MakeByWord(word, isFrame);
            break;
        }
    }
    // An unknown kind gives null and leaves the lists unchanged; the caller has to check for it.
    if (!object)
        return nullptr;
    // A loaded object is not new; the loader fills in everything else.
    if (auto *owned = dynamic_cast<OwnedDesignObject *>(object))
        owned->IsNew = false;
    if (isFrame) {
        auto *frame = static_cast<TDesignerFrame *>(object);
        // The container's view goes into the current panel's widget. AddFrame is not called here,
        // so the layout itself does not yet know the container.
        if (Splitter && Splitter->Layout.CurrentPanel)
            ViewOf(frame)->setParent(Splitter->PanelWidget(Splitter->Layout.CurrentPanel));
        HookContainer(frame);
        DataContainers.append(frame);
    }
    object->Tag = DesignMarker;
    // No name is reserved for a loaded object here; that has to happen once its name is known.
    AllObjects.append(object);
    return object;
}

QList<DesignObject *> &TSelection::FindObjectsByName(const QStringList &names, QList<DesignObject *> &result) const
{
    // Matches are appended in the order of AllObjects. The list is not cleared first, so results
    // of several calls can be gathered in one.
    for (DesignObject *o : AllObjects)
        if (names.contains(o->Name, Qt::CaseInsensitive))
            result.append(o);
    return result;
}

// ---- Selection

THandle *TSelection::HandleOf(const DesignObject *control) const
{
    // Searches the map directly instead of calling ViewOf, so asking about an object creates no
    // view for it.
    const auto it = m_views.find(control);
    if (it == m_views.end())
        return nullptr;
    for (THandle *h : HandleSets)
        if (h->Control() == it->second)
            return h;
    return nullptr;
}

void TSelection::ClearSelection(bool notify)
{
    for (THandle *h : HandleSets) {
        // Released sets go into the pool, and AddToSelection takes them from there before it makes
        // a new one.
        h->Release();
        HandlePool.append(h);
    }
    HandleSets.clear();
    Selection.clear();
    if (notify)
        Notify();
}

void TSelection::AddToSelection(DesignObject *control, bool notify)
{
    if (!control)
        return;
    // Outside multiple selection the new object replaces the old ones, even if it was already
    // among them.
    if (!MultiSelect)
        ClearSelection(false);
    if (IsSelected(control))
        return;
    // The set is added before the count check below, which relies on one handle set per selected
    // object.
    THandle *h = HandlePool.isEmpty() ? new THandle(m_window) : HandlePool.takeLast();
    HandleSets.append(h);
    Selection.append(control);
    // Selecting a container left Selection at 1 and HandleSets at 0. Adding an object makes them 2
    // and 1, so the container at the front is dropped and the counts match again.
    if (Selection.size() > HandleSets.size()) {
        // A container or the document root was selected without handles; it gives way.
        MultiSelect = false;
        Selection.removeFirst();
    }
    h->Attach(ViewOf(control), control);
    // A pooled set may carry old switches, because SetLiveMove and SetShowCoordinates reach only
    // the sets in use.
    h->LiveMove = LiveMove;
    h->ShowCoordinates = ShowCoordinates;
    // Several selected objects can be moved but not sized by a square. Greying the first and the
    // new set is enough, since those in between were greyed when they were added.
    if (Selection.size() > 1) {
        HandleSets.first()->ShowGrey();
        h->ShowGrey();
    } else if (Locked) {
        h->ShowGrey();
    } else {
        h->ShowActive();
    }
    if (notify)
        Notify();
}

bool TSelection::Aligned(const DesignObject *object) const
{
    // An object being dragged counts as free, even if it normally sits in a row.
    if (m_unaligned.contains(object))
        return false;
    if (object->Kind() == DesignKind::Button)
        return true;
    // Buttons on a bar and grid columns are placed by AlignBar and AlignGridColumns, not by their
    // own coordinates.
    return object->Kind() == DesignKind::Field && static_cast<const TDesignerField *>(object)->AlignedLeft;
}

void TSelection::Deselect(DesignObject *control, bool notify)
{
    const qsizetype at = Selection.indexOf(control);
    // An object that is not selected changes nothing and notifies nobody.
    if (at < 0)
        return;
    if (THandle *h = HandleOf(control)) {
        HandleSets.removeAll(h);
        h->Release();
        HandlePool.append(h);
    }
    Selection.removeAt(at);
    // The one object left gets its sizing squares back, which were greyed while several were
    // selected. Aligned objects and locked controls stay grey.
    if (Selection.size() == 1 && HandleSets.size() == 1 && !Aligned(Selection.first()) && !Locked)
        HandleSets.first()->ShowActive();
    if (notify)
        Notify();
}

QList<DesignObject *> TSelection::TaggedChildren(QWidget *container) const
{
    QList<DesignObject *> result;
    if (!container)
        return result;
    for (QObject *child : container->children()) {
        DesignObject *o = ObjectOf(child);
        // Handle sets, the rubber band and other helper widgets are children too. They have no
        // design object and fall out here, as do deleted objects.
        if (o && o->Tag == DesignMarker && AllObjects.contains(o))
            result.append(o);
    }
    return result;
}

void TSelection::SelectAll(bool notify)
{
    ClearSelection(false);
    const bool multi = MultiSelect;
    // Needed so that AddToSelection gathers the objects instead of replacing one with the next;
    // the old value returns after the loop.
    MultiSelect = true;
    for (DesignObject *o : TaggedChildren(CurrentContainer))
        AddToSelection(o, false);
    MultiSelect = multi;
    if (notify)
        Notify();
}

void TSelection::SelectControl(DesignObject *control)
{
    if (!control)
        return;
    if (control->Kind() == DesignKind::Frame || control->Kind() == DesignKind::EDoc) {
        // Chosen by name, the container or the root is selected as if pressed, and the selection is told as
        // every other selection is.
        ContainerMouseDown(control, nullptr, false);
        // ContainerMouseDown stays silent when real is false, and it returns early during a drag
        // or while a band is drawn. The test keeps listeners from hearing of a selection that did
        // not take place.
        if (Selection.contains(control))
            Notify();
    } else
        AddToSelection(control, true);
}

// ---- Moving

QRect TSelection::CaptionPlace(const QRect &field, const DesignObject *container, const DesignObject *label) const
{
    // Left of the field; where that leaves the container or covers another of its objects, above the field.
    const QRect left(field.left() - Tool.Width - 4, field.top() + 3, Tool.Width, Tool.Height - 6);
    const auto free = [&](const QRect &r) {
        if (r.left() < 0 || r.top() < 0)
            return false;
        // The label is already a child of this container when placed, so it has to be left out or
        // it could block its own place.
        for (const DesignObject *o : AllObjects)
            if (o != label && o->Parent == container && o->Bounds.intersects(r))
                return false;
        return true;
    };
    if (free(left))
        return left;
    // With a tool of 100 x 20, a field at 150, 40 puts its label at 46, 43 sized 100 x 14. A field
    // at 50, 40 would need -54, so the label goes above it to 50, 24. If both places are taken,
    // the left one is used.
    const QRect above(field.left(), field.top() - (Tool.Height - 6) - 2, Tool.Width, Tool.Height - 6);
    return free(above) ? above : left;
}

void TSelection::MoveLabelAlong(DesignObject *control, int dx, int dy)
{
    // During a grid drag the column slides alone; its label takes no part.
    if (control->Kind() != DesignKind::Field || GridDrag)
        return;
    TDesignerLabel *label = static_cast<TDesignerField *>(control)->Label;
    // A selected label has a handle set and moves on its own account; moving it here as well would
    // shift it twice.
    if (!label || IsSelected(label) || (dx == 0 && dy == 0))
        return;
    label->SetBounds(label->Bounds.translated(dx, dy));
    SyncView(label);
}

void TSelection::MoveControl(DesignObject *control, int dx, int dy)
{
    // Bounds changes first, then the view follows. MoveLabelAlong uses the same step, so field and
    // label keep their distance.
    control->SetBounds(control->Bounds.translated(dx, dy));
    SyncView(control);
    MoveLabelAlong(control, dx, dy);
}

void TSelection::ApplyHandle(THandle *handle)
{
    DesignObject *control = ObjectOf(handle->Control());
    if (!control)
        return;
    // Taken before Apply overwrites the bounds. The label then follows a moved corner only:
    // widening a field from 50 to 60 gives a difference of 0, 0 and leaves the label alone.
    const QPoint before = control->Bounds.topLeft();
    handle->Apply();
    SyncView(control);
    const QPoint moved = control->Bounds.topLeft() - before;
    MoveLabelAlong(control, moved.x(), moved.y());
    // The other buttons close up or make room after one of them changed.
    if (control->Kind() == DesignKind::Button && control->Parent)
        AlignBar(static_cast<TDesignerToolBar *>(control->Parent));
}

// ---- Mouse on design objects

void TSelection::ObjectMouseDown(DesignObject *object, QMouseEvent *event, bool real)
{
    // A second press during a drag would reset PressPoint and the selection, so it is ignored.
    if (Dragging)
        return;
    if (event && event->button() == Qt::RightButton) {
        ShowObjectMenu(event->globalPosition().toPoint(), false);
        return;
    }
    if (event && event->button() != Qt::LeftButton)
        return;
    // Pressing a button on the open drop-down bar must not close the bar under the mouse; a press
    // elsewhere closes it.
    const bool onOpenBar = OpenDropDown && object->Parent == OpenDropDown;
    if (!onOpenBar)
        HideDropDown();
    GridDrag = false;
    bool multi = MultiSelect || (event && event->modifiers().testFlag(Qt::ShiftModifier));
    if (object->Kind() == DesignKind::Field) {
        auto *field = static_cast<TDesignerField *>(object);
        if (TDesignerFrame *frame = field->Frame(); frame && frame->IsGrid()) {
            GridDrag = true;
            // While dragged, the column is out of the row: AlignGridColumns skips it, and the
            // Resize branch of eventFilter leaves it alone. ObjectMouseUp puts it back.
            field->AlignedLeft = false;   // free to move sideways
            m_unaligned.insert(field);
            if (LiveMove) {
                // The outline is laid in the container's coordinates, the ones the field's bounds
                // use. It is raised above the columns it passes over.
                GridOutline->setParent(ViewOf(frame));
                GridOutline->setGeometry(field->Bounds);
                GridOutline->show();
                GridOutline->raise();
            }
            // A column is dragged alone, so multiple selection is switched off, for Shift as well.
            MultiSelect = multi = false;
        }
    }
    // A press on an object gives up a container picked up by its tab.
    if (Splitter)
        Splitter->CancelPickUp();
    // The focus goes to the off-screen box so that arrows, Delete and shortcuts arrive in KeyDown.
    if (FocusBox)
        FocusBox->setFocus();
    const QPoint pos = event ? event->position().toPoint() : ProgrammaticPress;

    if (multi) {
        const bool before = MultiSelect;
        // With several selected, a press toggles the object and starts no drag. AddToSelection
        // reads this flag and would otherwise clear the rest.
        MultiSelect = true;
        if (IsSelected(object))
            Deselect(object, false);
        else
            AddToSelection(object, false);
        MultiSelect = before;
    } else {
        // A press on an object that is already selected keeps the whole selection, so that the
        // group can be dragged together.
        if (!IsSelected(object)) {
            ClearSelection(false);
            AddToSelection(object, false);
        }
        CurrentContainer = ViewOf(object)->parentWidget();
        PressPoint = pos;
        for (THandle *h : HandleSets) {
            // The handles stay out of sight during the drag; Apply in ObjectMouseUp shows them
            // again at the new place.
            h->hide();
            if (QWidget *c = h->Control()) {
                // The bevel is one pixel larger on each side and stands in for the control while
                // live moving is off.
                h->FrameBevel->setGeometry(c->geometry().adjusted(-1, -1, 1, 1));
                h->FrameBevel->setVisible(!LiveMove);
                if (ShowCoordinates) {
                    h->CoordinateText->setText(QStringLiteral("T %1 , L %2").arg(c->y()).arg(c->x()));
                    h->CoordinateText->adjustSize();
                    h->CoordinateText->move(c->x(), c->y() - h->CoordinateText->height() - 1);
                    h->CoordinateText->show();
                    h->CoordinateText->raise();
                }
            }
        }
        Dragging = true;
    }
    // The inspector's press at -100, -100 is not reported, as it did not come from the user's
    // mouse.
    if (real && pos != ProgrammaticPress)
        Notify();
}

void TSelection::ObjectMouseMove(DesignObject *, QPoint pos)
{
    if (!Dragging || Locked || pos == PressPoint)
        return;
    // pos is relative to the pressed view. In a live move the view follows the mouse, so this is
    // one step: pressed at 5, a mouse now at 8 gives 3, and after the move the same spot reads 5
    // again. With bevels the view stays, so it is the whole distance.
    const int dx = pos.x() - PressPoint.x();
    // Grid columns slide sideways only.
    const int dy = GridDrag ? 0 : pos.y() - PressPoint.y();
    for (THandle *h : HandleSets) {
        DesignObject *control = ObjectOf(h->Control());
        if (!control)
            continue;
        // The place the object will have after this step; the coordinates and the bevel are shown
        // from it.
        const QRect r = control->Bounds.translated(dx, dy);
        if (ShowCoordinates) {
            h->CoordinateText->setText(QStringLiteral("T %1 , L %2").arg(r.top()).arg(r.left()));
            h->CoordinateText->adjustSize();
            h->CoordinateText->move(r.left(), r.top() - h->CoordinateText->height() - 1);
        }
        if (LiveMove) {
            MoveControl(control, dx, dy);
            if (GridDrag && !GridOutline->isHidden())
                GridOutline->setGeometry(control->Bounds);
        } else {
            // Bounds stays unchanged in this mode; the move is made once, on release.
            h->FrameBevel->setGeometry(r.adjusted(-1, -1, 1, 1));
        }
    }
}

void TSelection::ObjectMouseUp(DesignObject *object, QPoint pos)
{
    if (FocusBox)
        FocusBox->setFocus();
    // A container waiting to be moved takes the release as its target, and no object is dragged.
    if (HasLayoutMovePending()) {
        FinishLayoutMove(object);
        return;
    }
    if (Dragging) {
        Dragging = false;
        const int dx = pos.x() - PressPoint.x();
        const int dy = GridDrag ? 0 : pos.y() - PressPoint.y();
        for (THandle *h : HandleSets) {
            h->FrameBevel->hide();
            h->CoordinateText->hide();
            DesignObject *control = ObjectOf(h->Control());
            if (!control)
                continue;
            // A live move has already arrived; with bevels the whole distance from the press is
            // applied now.
            if (!LiveMove)
                MoveControl(control, dx, dy);
            // Reload takes the control's final place into the set. Apply then puts the squares
            // around it and makes them visible again.
            h->Reload();
            h->Apply();
            if (control->Kind() == DesignKind::Field)
                static_cast<TDesignerField *>(control)->SavePosition();
        }
    }
    // A grid column goes back into line, and the container's fields take the order of their left edges.
    if (object->Kind() == DesignKind::Field && m_unaligned.contains(object)) {
        auto *field = static_cast<TDesignerField *>(object);
        m_unaligned.remove(field);
        // The column must count as aligned again before AlignGridColumns runs, or it would be left
        // out of the row.
        field->AlignedLeft = true;
        GridOutline->hide();
        if (TDesignerFrame *frame = field->Frame()) {
            // The dropped left edge decides the order. With columns of width 50 at 0 and 50, a
            // third dropped at 40 sorts between them: it lands at 50 and the last moves to 100.
            AlignGridColumns(*frame);
            SortGridFields(frame);
        }
        // Aligning has just moved the column, so the squares have to follow.
        if (THandle *h = HandleOf(field)) {
            h->Reload();
            h->Apply();
        }
    }
    GridDrag = false;
}

// ---- Mouse on containers

SplitPanelInfo *TSelection::PanelHolding(const TDesignerFrame *frame) const
{
    // Null without a container or a splitter; callers take that as no panel.
    return frame && Splitter ? Splitter->Layout.PanelOf(frame) : nullptr;
}

bool TSelection::HasLayoutMovePending() const
{
    return Splitter && Splitter->PickedUpFrame();
}

void TSelection::FinishLayoutMove(DesignObject *near)
{
    TDesignerFrame *picked = Splitter->PickedUpFrame();
    // The pick-up ends whether or not a target is found, so a release on the wrong spot does not
    // leave the container waiting.
    Splitter->CancelPickUp();
    DesignObject *o = near;
    // Climbs from the object released on to its container. If there is none, o ends as null, no
    // panel is found and nothing moves.
    while (o && o->Kind() != DesignKind::Frame)
        o = o->Parent;
    SplitPanelInfo *target = PanelHolding(static_cast<TDesignerFrame *>(o));
    // The widgets are rebuilt from the layout only when it accepted the move.
    if (picked && target && Splitter->Layout.MoveFrameToPanel(picked, target))
        Splitter->Sync();
}

void TSelection::ShowObjectMenu(QPoint globalPos, bool moveItems)
{
    // Moving forward or backward concerns the order of tabs, so callers allow it only for a
    // container in a tabbed panel.
    m_miMoveForward->setEnabled(moveItems);
    m_miMoveBackward->setEnabled(moveItems);
    m_miAlign->setEnabled(!Locked);
    m_miSize->setEnabled(!Locked);
    ObjectMenu->popup(globalPos);
}

void TSelection::ContainerMouseDown(DesignObject *container, QMouseEvent *event, bool real)
{
    // Ignored before AttachSurface, during an object drag and while a band is already being drawn.
    if (!RubberBand || Dragging || !RubberBand->isHidden())
        return;
    auto *frame = container->Kind() == DesignKind::Frame ? static_cast<TDesignerFrame *>(container) : nullptr;
    if (event && event->button() == Qt::RightButton) {
        // The menu commands act on CurrentContainer, so it is set before the menu opens.
        CurrentContainer = ViewOf(container);
        const SplitPanelInfo *panel = PanelHolding(frame);
        ShowObjectMenu(event->globalPosition().toPoint(), panel && panel->Tabbed());
        return;
    }
    if (event && event->button() != Qt::LeftButton)
        return;
    HideDropDown();
    QWidget *view = ViewOf(container);
    CurrentContainer = view;
    if (SplitPanelInfo *panel = PanelHolding(frame))
        Splitter->Layout.CurrentPanel = panel;
    // The band's geometry counts in its parent's coordinates. Moving it into the pressed view
    // makes it comparable with the mouse position and with the bounds of the container's objects.
    RubberBand->setParent(view);
    ClearSelection(false);
    // The document root can be selected, but no band starts on it, so nothing is drawn directly on
    // the root.
    if (container->Kind() == DesignKind::EDoc) {
        Selection.append(container);
        if (real)
            Notify();
        return;
    }
    const QPoint pos = event ? event->position().toPoint() : ProgrammaticPress;
    // The band starts only for a real press; selection by name or by tab passes no event and just
    // selects the container.
    if (real && pos != ProgrammaticPress) {
        BandOrigin = pos;
        RubberBand->setGeometry(QRect(pos, QSize(0, 0)));
        RubberBand->show();
        RubberBand->raise();
    }
    // Added directly, without a handle set; DeleteSelection therefore skips it, and AddToSelection
    // drops it once an object is chosen.
    Selection.append(container);
    if (real)
        Notify();
    if (FocusBox)
        FocusBox->setFocus();
}

void TSelection::ContainerMouseMove(DesignObject *, QPoint pos)
{
    // Works in all directions: from an origin of 50, 40 to 30, 70 the band lies at 30, 40 and is
    // 20 x 30.
    if (!RubberBand->isHidden())
        RubberBand->setGeometry(std::min(BandOrigin.x(), pos.x()), std::min(BandOrigin.y(), pos.y()),
                                std::abs(pos.x() - BandOrigin.x()), std::abs(pos.y() - BandOrigin.y()));
}

void TSelection::ContainerMouseUp(DesignObject *container)
{
    if (RubberBand->isHidden()) {
        // No band was drawn, so the release can only finish moving a container picked up by its
        // tab.
        if (HasLayoutMovePending())
            FinishLayoutMove(container);
        return;
    }
    RubberBand->hide();
    QWidget *view = ViewOf(container);
    // With a placing tool the band is the outline of the new object, otherwise a selection.
    if (!SameWord(Tool.Word, QStringLiteral("arrow"))) {
        PlaceObject(view);
        return;
    }
    const auto *frame = container->Kind() == DesignKind::Frame ? static_cast<TDesignerFrame *>(container) : nullptr;
    const QRect band = RubberBand->geometry();
    const bool multi = MultiSelect;
    MultiSelect = true;
    bool first = true;
    for (DesignObject *o : TaggedChildren(view)) {
        // Hidden objects and grid columns cannot be caught by the band; a column is selected by
        // pressing it.
        if (!o->Visible || (frame && frame->IsGrid() && o->Kind() == DesignKind::Field))
            continue;
        // Tested both ways because RectsTouch(a, b) misses the case where a encloses b: a of 100 x
        // 100 at 0, 0 and b of 20 x 20 at 10, 10 match only when swapped.
        if (!RectsTouch(o->Bounds, band) && !RectsTouch(band, o->Bounds))
            continue;
        // The clearing waits for the first hit, so a band that catches nothing leaves the
        // container selected.
        if (first)
            ClearSelection(false);   // the objects replace the container
        first = false;
        AddToSelection(o, false);
    }
    MultiSelect = multi;
    Notify();
}

bool TSelection::RectsTouch(const QRect &a, const QRect &b)
{
    // Edges inclusive: right = left + width, bottom = top + height.
    const int al = a.left(), ar = a.left() + a.width(), at = a.top(), ab = a.top() + a.height();
    const int bl = b.left(), br = b.left() + b.width(), bt = b.top(), bb = b.top() + b.height();
    const auto within = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
    // An upright and a level edge of a both fall within b, as when corners overlap.
    if ((within(al, bl, br) || within(ar, bl, br)) && (within(at, bt, bb) || within(ab, bt, bb)))
        return true;
    // Here a is at least as wide as b and crosses it with its top or bottom edge; the last test is
    // the same for the height.
    if ((within(at, bt, bb) || within(ab, bt, bb)) && bl >= al && br <= ar)
        return true;
    return (within(al, bl, br) || within(ar, bl, br)) && bt >= at && bb <= ab;
}

// ---- Tool bars and buttons

void TSelection::ToolBarMouseDown(TDesignerToolBar *bar, QMouseEvent *event)
{
    if (!RubberBand)
        return;
    QWidget *view = ViewOf(bar);
    // Set before the menu opens, because its Add Button command places on the current container.
    CurrentContainer = view;
    if (event->button() == Qt::RightButton) {
        ToolBarMenu->popup(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton || Dragging)
        return;
    // Only a press on a horizontal bar closes the open drop-down; one on the drop-down bar itself
    // keeps it open for drawing a button.
    if (bar->HorizontalBar)
        HideDropDown();
    RubberBand->setParent(view);
    BandOrigin = event->position().toPoint();
    // The band starts without size; ContainerMouseMove stretches it from BandOrigin, as it does in
    // containers.
    RubberBand->setGeometry(QRect(BandOrigin, QSize(0, 0)));
    RubberBand->show();
    ClearSelection(false);
    Notify();
}

void TSelection::ToolBarMouseUp(TDesignerToolBar *bar)
{
    if (RubberBand->isHidden())
        return;
    RubberBand->hide();
    if (SameWord(Tool.Word, TermButton))
        PlaceButton(ViewOf(bar));
    else if (bar == OpenDropDown && !HoldsButtons(bar))
        HideDropDown();   // an empty drop-down bar clicked with no button to place goes
}

bool TSelection::HoldsButtons(const TDesignerToolBar *bar) const
{
    // Asks AllObjects, so a deleted button no longer counts.
    return std::any_of(AllObjects.cbegin(), AllObjects.cend(),
                       [bar](const DesignObject *o) { return o->Kind() == DesignKind::Button && o->Parent == bar; });
}

void TSelection::ButtonMouseDown(TDesignerButton *button, QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || Dragging)
        return;
    auto *bar = static_cast<TDesignerToolBar *>(button->Parent);
    if (LiveMove && bar) {
        bar->DragBevelVisible = true;
    }
    // Taken out of the row for the drag, or AlignBar would pull the button back; ButtonMouseUp
    // puts it in again.
    m_unaligned.insert(button);
    ObjectMouseDown(button, event, true);
    if (!button->TopLevel) {
        // A button on a drop-down bar has no bar of its own, so this only keeps its bar on top.
        if (bar)
            ViewOf(bar)->raise();
        return;
    }
    TDesignerToolBar *dropDown = button->DropDownBar;
    // The drop-down bar is made at the first press on a top-level button. It needs hooking at
    // once, or it would take no mouse events.
    if (!dropDown) {
        dropDown = button->EnsureDropDownBar();
        HookToolBar(dropDown);
    }
    QWidget *dropView = ViewOf(dropDown);
    // The bar hangs under the window rather than under the tool bar, whose area would clip it.
    if (dropView->parentWidget() != m_window)
        dropView->setParent(m_window);
    QWidget *barView = bar ? ViewOf(bar) : nullptr;
    // One pixel below the tool bar, in window coordinates: a bar at 0 with height 30 gives 31.
    const int top = barView ? barView->mapTo(m_window, QPoint(0, barView->height())).y() + 1 : 0;
    dropDown->Bounds = QRect(dropDown->Bounds.left(), top, 200, 250);
    SyncView(dropDown);
    // Stays hidden during the press and a possible drag; ButtonMouseUp decides whether it opens.
    dropView->hide();
}

void TSelection::ButtonMouseUp(TDesignerButton *button, QMouseEvent *event)
{
    // Has to come before AlignBar, which leaves out what is in m_unaligned.
    m_unaligned.remove(button);
    auto *bar = static_cast<TDesignerToolBar *>(button->Parent);
    if (bar) {
        bar->DragBevelVisible = false;
        AlignBar(bar);
    }
    ObjectMouseUp(button, event->position().toPoint());
    // The set takes the button's place as it now is, since aligning may have shifted it.
    if (THandle *h = HandleOf(button)) {
        h->Reload();
        h->Apply();
    }
    // A click selects the button. Its drop-down bar opens when it holds buttons or when the button tool is chosen
    // to place one there: an empty bar would only cover the objects below it.
    if (button->TopLevel && button->DropDownBar
        && (HoldsButtons(button->DropDownBar) || SameWord(Tool.Word, TermButton))) {
        TDesignerToolBar *dropDown = button->DropDownBar;
        QWidget *buttonView = ViewOf(button);
        // The left edge is read only now, because the button may have been dragged; the top was
        // set at the press.
        const int left = buttonView->mapTo(m_window, QPoint(0, 0)).x();
        dropDown->Bounds.moveLeft(left);
        dropDown->Visible = true;
        SyncView(dropDown);
        ViewOf(dropDown)->show();
        ViewOf(dropDown)->raise();
        OpenDropDown = dropDown;
    }
}

void TSelection::AlignBar(TDesignerToolBar *bar)
{
    if (!bar)
        return;
    // Setting bounds can resize views, and their Resize events lead back here through eventFilter.
    // The flag stops that and is restored when the method ends.
    const QScopedValueRollback<bool> aligning(m_aligning, true);
    QList<DesignObject *> buttons;
    // A button being dragged is left out, and the others close the gap it leaves.
    for (DesignObject *o : AllObjects)
        if (o->Kind() == DesignKind::Button && o->Parent == bar && !m_unaligned.contains(o))
            buttons.append(o);
    const bool h = bar->HorizontalBar;
    // The present position decides the order, so dragging a button reorders the bar. Buttons at
    // the same place keep their order from AllObjects.
    std::stable_sort(buttons.begin(), buttons.end(), [h](const DesignObject *a, const DesignObject *b) {
        return h ? a->Bounds.left() < b->Bounds.left() : a->Bounds.top() < b->Bounds.top();
    });
    const QSize area = ViewOf(bar)->contentsRect().size();
    int at = 0;
    for (DesignObject *b : buttons) {
        // Buttons are packed without gaps and fill the bar across: widths of 65 and 80 start at 0
        // and 65, and a third would start at 145.
        if (h) {
            b->SetBounds(QRect(at, 0, b->Bounds.width(), area.height()));
            at += b->Bounds.width();
        } else {
            b->SetBounds(QRect(0, at, area.width(), b->Bounds.height()));
            at += b->Bounds.height();
        }
        SyncView(b);
    }
}

void TSelection::HideDropDown()
{
    if (!OpenDropDown)
        return;
    // Flag and view change together, then the pointer is cleared so that a second call does
    // nothing.
    OpenDropDown->Visible = false;
    if (QWidget *view = ViewOf(OpenDropDown))
        view->hide();
    OpenDropDown = nullptr;
}

// ---- Keys

void TSelection::KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // Reset for each key, so that a shortcut suppresses only the character it produced itself.
    KeyHandled = false;
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    if (key == Qt::Key_Delete) {
        DeleteSelection();
        return;
    }
    if (ctrl && key == Qt::Key_A) {
        SelectAll(true);
        // Keeps KeyPress from passing the letter on as the start of typing.
        KeyHandled = true;
        return;
    }
    if (ctrl && key == Qt::Key_S) {
        KeyHandled = true;
        if (OnSaveRequested)
            OnSaveRequested();
        return;
    }
    // Holding Shift turns multiple selection on for later clicks, until KeyUp turns it off.
    if (shift || key == Qt::Key_Shift)
        MultiSelect = true;
    int dx = 0;
    int dy = 0;
    switch (key) {
    case Qt::Key_Up: dy = -1; break;
    case Qt::Key_Down: dy = 1; break;
    case Qt::Key_Left: dx = -1; break;
    case Qt::Key_Right: dx = 1; break;
    default: return;
    }
    // An arrow alone moves the selection to a neighbour; with Ctrl it moves the objects, with
    // Shift it sizes them.
    if (!ctrl && !shift) {
        NavigateByArrow(key);
        return;
    }
    if (HandleSets.isEmpty())
        return;
    // A single button cannot be moved by Ctrl, as its place comes from AlignBar; Shift still
    // changes its size.
    const bool onlyButton = Selection.size() == 1 && Selection.first()->Kind() == DesignKind::Button;
    for (THandle *h : HandleSets) {
        // Starts from the control's present geometry. Ctrl and Right move a control from left 10
        // to 11, Shift and Right widen it from 50 to 51, and both keys together do both.
        h->Reload();
        if (ctrl && !onlyButton)
            h->Geometry.translate(dx, dy);
        if (shift) {
            h->Geometry.setWidth(h->Geometry.width() + dx);
            h->Geometry.setHeight(h->Geometry.height() + dy);
        }
        // Goes through ApplyHandle, so the minimum size, the caption label and the tool bar are
        // taken care of as in a drag.
        ApplyHandle(h);
    }
}

void TSelection::KeyPress(QChar c)
{
    // The flag is used up by one character; the next one is passed to OnStartTyping.
    if (KeyHandled) {
        KeyHandled = false;
        return;
    }
    if (OnStartTyping)
        OnStartTyping(c);
}

void TSelection::KeyUp(int, Qt::KeyboardModifiers)
{
    // Releasing any key ends multiple selection, not only Shift.
    MultiSelect = false;
}

void TSelection::NavigateByArrow(int key)
{
    if (Selection.isEmpty())
        return;
    // The search starts from the first selected object when several are selected.
    const QRect ref = Selection.first()->Bounds;
    const int refRight = ref.left() + ref.width();
    const int refBottom = ref.top() + ref.height();
    QRect area;
    switch (key) {
    // Each area is a strip as wide or as high as the object and starts one pixel beyond it. For an
    // object at 100, 50 sized 60 x 20, Right searches from x 161 to 5000 between y 50 and 70.
    case Qt::Key_Up: area = QRect(QPoint(ref.left(), -1000), QPoint(refRight, ref.top() - 1)); break;
    case Qt::Key_Down: area = QRect(QPoint(ref.left(), refBottom + 1), QPoint(refRight, 5000)); break;
    case Qt::Key_Left: area = QRect(QPoint(-1000, ref.top()), QPoint(ref.left() - 1, refBottom)); break;
    case Qt::Key_Right: area = QRect(QPoint(refRight + 1, ref.top()), QPoint(5000, refBottom)); break;
    default: return;
    }
    // QRect's right and bottom are one less than left + width; the touch test counts left + width.
    area.setSize(area.size() - QSize(1, 1));
    DesignObject *winner = nullptr;
    for (DesignObject *o : TaggedChildren(CurrentContainer)) {
        if (!o->Visible || IsSelected(o) || !RectsTouch(o->Bounds, area))
            continue;
        const QRect b = o->Bounds;
        const QRect w = winner ? winner->Bounds : QRect();
        // The nearest one wins by its top or left edge: for Up the largest top, for Right the
        // smallest left. On a tie the one found first stays.
        const bool better = !winner || (key == Qt::Key_Up && b.top() > w.top())
            || (key == Qt::Key_Down && b.top() < w.top()) || (key == Qt::Key_Left && b.left() > w.left())
            || (key == Qt::Key_Right && b.left() < w.left());
        if (better)
            winner = o;
    }
    if (winner)
        AddToSelection(winner, true);
}

// ---- Deleting

QWidget *TSelection::Recycle()
{
    // The given panel is preferred; without one, a hidden panel under the window is made on first
    // use and kept.
    if (RecyclePanel)
        return RecyclePanel;
    if (!m_ownRecycle) {
        m_ownRecycle = new QWidget(m_window);
        m_ownRecycle->setObjectName(QStringLiteral("pnlRecycleBin"));
        m_ownRecycle->hide();
    }
    return m_ownRecycle;
}

void TSelection::ToRecycle(QWidget *view)
{
    // Moving the view out of its container takes it off the screen and out of TaggedChildren
    // without destroying it.
    if (view && view->parentWidget() != Recycle())
        view->setParent(Recycle());
}

void TSelection::DeleteSelection()
{
    // A copy is needed, because DeleteObject takes entries out of Selection. Containers and the
    // document root have no handle set and are left out; a container goes through
    // RemoveDataContainer.
    QList<DesignObject *> controls;
    for (DesignObject *o : Selection)
        if (HandleOf(o))
            controls.append(o);
    if (controls.isEmpty())
        return;   // nothing that can be deleted is selected
    if (MessageDlg(QStringLiteral("Do you want to remove the selected controls?"), TMsgDlgType::mtConfirmation,
                   mbYes | mbNo)
        != mrYes)
        return;
    // A partner may have been deleted earlier in the loop, while the pointer to it is still set.
    const auto alive = [this](DesignObject *o) { return o && AllObjects.contains(o); };
    for (DesignObject *o : controls) {
        if (o->Kind() == DesignKind::Label) {
            TDesignerField *field = static_cast<TDesignerLabel *>(o)->LinkedField;
            // A partner that is selected too is left to its own turn in the loop, so it is not
            // deleted twice.
            if (alive(field) && !controls.contains(field))
                DeleteObject(field);
        } else if (o->Kind() == DesignKind::Field) {
            TDesignerLabel *label = static_cast<TDesignerField *>(o)->Label;
            if (alive(label) && !controls.contains(label))
                DeleteObject(label);
        } else if (o->Kind() == DesignKind::Button) {
            auto *button = static_cast<TDesignerButton *>(o);
            // Deleting a top-level button takes the buttons of its drop-down bar along, since they
            // could not be reached any more.
            if (TDesignerToolBar *bar = button->TopLevel ? button->DropDownBar : nullptr) {
                // Copied because DeleteObject changes AllObjects while this loop runs.
                const QList<DesignObject *> all = AllObjects;
                for (DesignObject *b : all)
                    if (b->Kind() == DesignKind::Button && b->Parent == bar)
                        DeleteObject(b);
                if (OpenDropDown == bar)
                    HideDropDown();
                ToRecycle(ViewOf(bar));
            }
        }
        DeleteObject(o);
        // DeleteObject has already released the set of an object it removed; this covers one whose
        // deletion was refused.
        if (THandle *h = HandleOf(o)) {
            HandleSets.removeAll(h);
            h->Release();
            HandlePool.append(h);
        }
    }
    ClearSelection(false);
    Notify();
}

bool TSelection::DeleteObject(DesignObject *object)
{
    auto *owned = dynamic_cast<OwnedDesignObject *>(object);
    // A shipped document refuses every deletion. Otherwise only an object that is both loaded and
    // shipped is refused; a new one can go. False tells the caller that nothing changed.
    if ((Root && Root->System) || (owned && !owned->IsNew && owned->System)) {
        MessageDlg(QStringLiteral("You can not delete the selected control"), TMsgDlgType::mtInformation, mbOK);
        return false;
    }
    if (object->Kind() == DesignKind::Field) {
        auto *field = static_cast<TDesignerField *>(object);
        if (TDesignerFrame *frame = field->Frame())
            field->DeletedTableName = frame->TABLENAME;
        // Only loaded fields are listed as deleted; a new one that is removed leaves no trace
        // there.
        if (!field->IsNew && DeletedFields)
            DeletedFields->append(field);
    } else if (object->Kind() == DesignKind::MatchForm) {
        auto *map = static_cast<TDesignerMatchForm *>(object);
        if (!map->IsNew && DeletedGroupMaps)
            DeletedGroupMaps->append(map);
    }
    // The object leaves the lists but is not freed, so the pointers in DeletedFields and
    // DeletedGroupMaps remain usable.
    AllObjects.removeAll(object);
    if (THandle *h = HandleOf(object)) {
        HandleSets.removeAll(h);
        h->Release();
        HandlePool.append(h);
    }
    Selection.removeAll(object);
    ToRecycle(ViewOf(object));
    // The name is free again, so the next object of that sort may get the same number.
    RemoveName(object->Name);
    return true;
}

void TSelection::RemoveDataContainer(TDesignerFrame *frame)
{
    if (!frame)
        frame = FrameOf(CurrentContainer);
    if (!frame || !DataContainers.contains(frame))
        return;
    if (MessageDlg(QStringLiteral("Do you want to remove the Data Container '%1'?").arg(frame->Name),
                   TMsgDlgType::mtConfirmation, mbYes | mbNo)
        != mrYes)
        return;
    bool refused = false;
    // The loop runs over a copy, because DeleteObject shortens AllObjects.
    const QList<DesignObject *> all = AllObjects;
    for (DesignObject *o : all) {
        if (o->Parent != frame)
            continue;
        const DesignKind k = o->Kind();
        if (k == DesignKind::Label || k == DesignKind::Field || IsMap(k))
            refused |= !DeleteObject(o);
    }
    // An object that may not go keeps its container, or it would be saved into a container that is gone.
    if (refused)
        return;
    RemoveName(frame->Name);
    AllObjects.removeAll(frame);
    DataContainers.removeAll(frame);
    ClearSelection(false);
    // The current container is about to go, so the window takes its place before anything else can
    // use it.
    CurrentContainer = m_window;
    if (Splitter) {
        // The panel is looked up before RemoveFrame, while the layout still knows the container.
        if (SplitPanelInfo *panel = PanelHolding(frame))
            Splitter->Layout.CurrentPanel = panel;
        Splitter->RemoveFrame(frame, false);
    }
    ToRecycle(ViewOf(frame));
    Notify();
}

// ---- Containers, labels, locking, switches

void TSelection::AlignGridColumns(TDesignerFrame &frame)
{
    // Keeps the resizes caused here from starting another alignment through eventFilter.
    const QScopedValueRollback<bool> aligning(m_aligning, true);
    QList<TDesignerField *> columns;
    for (DesignObject *o : AllObjects)
        if (o->Kind() == DesignKind::Field && o->Parent == &frame && static_cast<TDesignerField *>(o)->AlignedLeft)
            columns.append(static_cast<TDesignerField *>(o));
    std::stable_sort(columns.begin(), columns.end(),
                     [](const TDesignerField *a, const TDesignerField *b) { return a->Bounds.left() < b->Bounds.left(); });
    QWidget *view = ViewOf(&frame);
    // Columns fill the container's inner height and stand side by side: widths of 50 and 80 start
    // at 0 and 50, and the next at 130.
    const int height = view ? view->contentsRect().height() : frame.Bounds.height();
    int left = 0;
    for (TDesignerField *field : columns) {
        field->Bounds = QRect(left, 0, field->Bounds.width(), height);
        left += field->Bounds.width();
        SyncView(field);
    }
}

void TSelection::ArrangeFrame(TDesignerFrame &frame)
{
    // Scrolling goes back to the origin, because the columns are laid out from 0.
    frame.ScrollX = frame.ScrollY = 0;
    QWidget *view = ViewOf(&frame);
    // Hidden while the fields change, to avoid drawing each step. isHidden asks about this view
    // alone, so a container on a tab in the background gets its own state back.
    const bool shown = !view->isHidden();
    view->hide();
    const bool grid = frame.AsGrid().toLower() == u"true";
    for (DesignObject *o : AllObjects) {
        if (o->Kind() != DesignKind::Field || o->Parent != &frame)
            continue;
        auto *field = static_cast<TDesignerField *>(o);
        field->ShowAsGridColumn(grid);
        SyncView(field);
        // The label is redrawn too, since its visibility may depend on the grid mode.
        if (field->Label)
            SyncView(field->Label);
    }
    // Waits until the loop has switched the fields over, because AlignGridColumns picks them by
    // AlignedLeft.
    if (grid)
        AlignGridColumns(frame);
    if (shown)
        view->show();
}

void TSelection::SelectCaptionLabels()
{
    // The labels are gathered first, as the fields they hang on are deselected next.
    QList<DesignObject *> labels;
    for (DesignObject *o : Selection)
        if (o->Kind() == DesignKind::Field)
            if (TDesignerLabel *label = static_cast<TDesignerField *>(o)->Label)
                labels.append(label);
    ClearSelection(false);
    const bool multi = MultiSelect;
    MultiSelect = true;
    for (DesignObject *label : labels) {
        // Raised so that a label lying under another object can be seen and dragged.
        ViewOf(label)->raise();
        AddToSelection(label, false);
    }
    MultiSelect = multi;
    Notify();
}

void TSelection::LockControls()
{
    Locked = true;
    // With several objects selected the sets are grey already; AddToSelection handles objects
    // selected while locked.
    if (HandleSets.size() == 1)
        HandleSets.first()->ShowGrey();
}

void TSelection::UnlockControls()
{
    Locked = false;
    // Only a single selected object gets its squares back, and an aligned one stays grey, the same
    // rule as in Deselect.
    if (HandleSets.size() == 1 && !Aligned(Selection.first()))
        HandleSets.first()->ShowActive();
}

void TSelection::SetLiveMove(bool on)
{
    LiveMove = on;
    // Reaches the sets in use; a pooled one gets the switch from AddToSelection when it is
    // attached.
    for (THandle *h : HandleSets)
        h->LiveMove = on;
}

void TSelection::SetShowCoordinates(bool on)
{
    ShowCoordinates = on;
    for (THandle *h : HandleSets)
        h->ShowCoordinates = on;
}

void TSelection::RefreshHandles()
{
    for (THandle *h : HandleSets) {
        // Reads the control's geometry before applying it, so the squares move to the control and
        // the control stays where it is.
        h->Reload();
        h->Apply();
    }
}

#include "moc_TSelection.cpp"
