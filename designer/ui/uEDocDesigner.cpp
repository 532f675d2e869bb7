/*
 * Hosts the visual design of one document: it joins the drawing surface, the splitter that divides
 * the screen area, and the inspector, and moves the document between them and the database. The
 * constructor wires these parts together, after which the caller starts a new document or opens a
 * stored one. Saving collects the surface's objects, the layout panels and the removed objects
 * into a TStoreProperty. Closing runs through closeEvent, which may save first and reports back
 * through OnClosed. An application-wide event filter catches the window's keys before its controls
 * see them.
 */
#include "designer/ui/uEDocDesigner.h"

#include "designer/Terminology.h"
#include "designer/ui/DesignServices.h"
#include "designer/ui/NewDocumentNames.h"
#include "designer/ui/TDrawScreen.h"
#include "designer/ui/TEdocSplitter.h"
#include "designer/ui/TSelection.h"
#include "designer/ui/UActionList.h"
#include "designer/ui/UMessage.h"
#include "platform/Dialogs.h"
#include "repository/URetriveProperty.h"
#include "repository/UStoreProperty.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// The design area's frame and, inside it, the screen-area layout of 675 x 487.
const QRect FrameGeometry(0, 0, 677, 500);

} // namespace

TfrmEDocDesigner::TfrmEDocDesigner(IInspector *inspector, const QString &databaseName, QObject *owner,
                                   QWidget *parent)
    : QWidget(parent, Qt::Window)
    , DatabaseName(databaseName)
    , Inspector(inspector)
    , Owner(owner)
{
    setObjectName(QStringLiteral("TfrmEDocDesigner"));
    setAttribute(Qt::WA_DeleteOnClose);
    // After this block Inspector is never null, so the other methods call it without a test. An
    // inspector that was handed in stays the caller's; only the fallback is owned here, through
    // m_ownInspector.
    if (!Inspector) {
        m_ownInspector = std::make_unique<NewDocumentNames>(databaseName);
        Inspector = m_ownInspector.get();
    }

    pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->setFixedHeight(25);
    auto *toolBarFrame = new QFrame(pnlTop);
    toolBarFrame->setObjectName(QStringLiteral("ToolBarView"));
    toolBarFrame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    ToolBarView = toolBarFrame;
    pnlEDoc = new QWidget(pnlTop);
    pnlEDoc->setObjectName(QStringLiteral("pnlEDoc"));
    pnlEDoc->setFixedWidth(56);
    auto *docFrame = new QFrame(pnlEDoc);
    docFrame->setObjectName(QStringLiteral("DocumentView"));
    docFrame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    DocumentView = docFrame;
    auto *top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    top->addWidget(ToolBarView, 1);
    top->addWidget(pnlEDoc);
    auto *docLayout = new QVBoxLayout(pnlEDoc);
    docLayout->setContentsMargins(0, 0, 0, 0);
    docLayout->addWidget(DocumentView);

    sbFormContainer = new QScrollArea(this);
    sbFormContainer->setObjectName(QStringLiteral("sbFormContainer"));
    m_designArea = new QWidget;
    // Created without a parent because setWidget() hands it to the scroll area. The scroll area
    // leaves its content's size alone by default, so stbResizeResize must set that size for the
    // scroll range to be right.
    m_designArea->setObjectName(QStringLiteral("DesignArea"));
    m_designArea->resize(FrameGeometry.size());
    sbFormContainer->setWidget(m_designArea);
    stbResize = new QStatusBar(m_designArea);
    stbResize->setObjectName(QStringLiteral("stbResize"));
    stbResize->setSizeGripEnabled(false);
    stbResize->setGeometry(FrameGeometry);

    pnlRecycleBin = new QWidget(this);
    pnlRecycleBin->setObjectName(QStringLiteral("pnlRecycleBin"));
    pnlRecycleBin->hide();

    auto *all = new QVBoxLayout(this);
    all->setContentsMargins(0, 0, 0, 0);
    all->setSpacing(0);
    all->addWidget(pnlTop);
    all->addWidget(sbFormContainer, 1);

    // The surface: selection changes and typed characters go to the inspector, Ctrl+S saves.
    m_surface = std::make_unique<TSelection>();
    TSelection &surface = *m_surface;
    surface.OnSelectionChanged = [this] { Inspector->RefreshSelection(); };
    surface.OnStartTyping = [this](QChar c) { Inspector->StartTyping(c); };
    surface.OnSaveRequested = [this] { SaveDocument(); };
    surface.AttachSurface(this);
    surface.RecyclePanel = pnlRecycleBin;
    // The surface gets pointers to this window's own lists. Objects deleted on the surface are
    // collected there until SaveDocument passes them to the writer.
    surface.DeletedFields = &RemovedFields;
    surface.DeletedGroupMaps = &RemovedGroupMaps;
    surface.HookToolBar(&ToolBar, ToolBarView);

    Splitter = new TEdocSplitter(Document.Layout, m_designArea);
    Splitter->RecyclePanel = pnlRecycleBin;
    surface.SetSplitter(Splitter);
    // Called by hand because the event filter is installed further down and the bar already has
    // its geometry. It gives the splitter and the document's layout their first size.
    stbResizeResize();

    surface.SetDocument(&Document, DocumentView);

    // The links are raw pointers and callbacks into this window and its surface, so they are good
    // only while the window lives. They are handed over last, when the surface already has its
    // splitter and document.
    DesignSurfaceLinks links;
    links.Selection = &surface.Selection;
    links.AllObjects = &surface.AllObjects;
    links.DataContainers = &surface.DataContainers;
    links.UsedNames = &surface.UsedNames;
    links.Evaluator = &surface.Evaluator;
    links.Document = &Document;
    links.DesignerWindow = this;
    links.BeforePageChange = [this] { m_surface->RefreshHandles(); };
    links.SelectObject = [this](DesignObject *object) { m_surface->SelectControl(object); };
    links.ObjectChanged = [this](DesignObject *object) { m_surface->SyncView(object); };
    Inspector->AttachDesigner(links);

    stbResize->installEventFilter(this);
    // Key preview: every key of this window's controls comes here first.
    qApp->installEventFilter(this);
}

// The filter goes first, so that events sent during the teardown no longer reach this object. The
// children are deleted by hand because the QWidget base would do it only after Document and
// ToolBar, which are members, had been destroyed.
TfrmEDocDesigner::~TfrmEDocDesigner()
{
    qApp->removeEventFilter(this);
    m_surface.reset();
    // The views go before the document and tool bar they show.
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        delete child;
}

// Call this before StartNewDocument, which passes ButtonTool on when it adds the default buttons.
void TfrmEDocDesigner::SetTools(QAbstractButton *arrow, QAbstractButton *button)
{
    ArrowTool = arrow;
    ButtonTool = button;
    // The pointer tool is pressed again after every placing.
    m_surface->PointerButton = arrow;
}

// ---- Geometry

void TfrmEDocDesigner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, for instance after minimising, and must not
    // undo the place and size the user chose.
    if (event->spontaneous())
        return;
    const QRect screenArea = screen() ? screen()->geometry() : QRect(0, 0, 1024, 768);
    const int mainHeight = MainWindow ? MainWindow->frameGeometry().height() : 0;
    const int inspectorWidth = Inspector->InspectorWidth();
    // The window fills the space beside the inspector and below the main window. On a 1024 x 768
    // screen with a main window 100 high and an inspector 200 wide, it becomes 824 x 643 at (0,
    // 100), and the inspector is placed at x = 824. The inspector's rectangle reads width() and
    // height(), so it has to be computed after this resize.
    resize(screenArea.width() - inspectorWidth, screenArea.height() - mainHeight - 25);
    move(0, mainHeight);
    setWindowTitle(TermEDoc + QStringLiteral(" Visual Interface"));
    Inspector->PlaceInspector(QRect(width(), mainHeight, inspectorWidth, height()));
    Splitter->move(0, 0);
    Splitter->show();
    stbResize->setGeometry(FrameGeometry);
}

void TfrmEDocDesigner::stbResizeResize()
{
    // The scroll box scrolls over the whole frame.
    m_designArea->resize(stbResize->x() + stbResize->width(), stbResize->y() + stbResize->height());
    // The splitter stays inside the frame: a bar of 677 x 500 gives it 675 x 487.
    Splitter->resize(stbResize->width() - 2, stbResize->height() - 13);
    // A hidden splitter gets its resize event only when shown; the layout must have the size before that.
    if (Document.Layout.Size != Splitter->size()) {
        Document.Layout.Resize(Splitter->size());
        Splitter->Sync();
    }
    Splitter->raise();
}

// The writer measures positions against a container's size, which the screen-area layout gives its view.
void TfrmEDocDesigner::TakeContainerBounds()
{
    // A frame without a view keeps the bounds it had. as_const keeps the loop from detaching the
    // list.
    for (TDesignerFrame *frame : std::as_const(m_surface->DataContainers))
        if (QWidget *view = m_surface->ViewOf(frame))
            frame->Bounds = view->geometry();
}

void TfrmEDocDesigner::stbResizeClick()
{
    Splitter->raise();
}

// ---- New, open, save

void TfrmEDocDesigner::StartNewDocument()
{
    // The root panel exists before the window is shown. Name repeats TRANSID, as it does in
    // OpenDocument.
    Splitter->CreateRootPanel();
    show();
    Document.TRANSID = Inspector->NewTransId();
    Document.Name = Document.TRANSID;
    Document.TRANSDESC = Inspector->NewTransDesc();
    m_surface->AddDefaultButtons(ButtonTool);
}

// Returns true only when the writer has stored the document; closeEvent relies on this to keep the
// window open after a refusal or failure. The surface is prepared and the container bounds are
// read before the writer is filled, since the writer works from those values.
bool TfrmEDocDesigner::SaveDocument()
{
    if (Document.System) {
        MessageDlg(QStringLiteral("You can not save this ") + TermEDoc + u'.', TMsgDlgType::mtInformation, mbOK);
        return false;
    }
    TSelection &surface = *m_surface;
    surface.PrepareForSave();
    TakeContainerBounds();
    // A group map whose generated query cannot be built stops the save with the inspector's message.
    try {
        Inspector->PrepareMatchForms();
    } catch (const std::exception &e) {
        ShowMessage(QString::fromStdString(e.what()));
        return false;
    }

    TStoreProperty store;
    store.CopyToMode = CopyToMode;
    store.Owner = Owner;
    store.Objects = surface.AllObjects;
    store.Frames = surface.DataContainers;
    store.RemovedFields = RemovedFields;
    store.RemovedGroupMaps = RemovedGroupMaps;
    store.DatabaseName = CopyToMode ? TargetDatabaseName : DatabaseName;
    store.Document = &Document;
    // The layout keeps ownership of its panels. The writer gets plain pointers, which are needed
    // only during this call.
    for (const auto &panel : Document.Layout.Panels)
        store.SplitPanels << panel.get();
    TFrmMessage progress(this);
    store.Progress = &progress;

    const bool saved = SaveWithConfirmedChanges(store, this);
    if (!saved)
        return false;
    // The removed objects are forgotten only after a successful save, so a refused or failed one
    // can be repeated with the same removals.
    RemovedFields.clear();
    RemovedGroupMaps.clear();
    store.MarkSaved();
    // The progress window is gone by now: the designer is told that the save went through.
    if (!CopyToMode)
        ShowMessage(TermEDoc + QStringLiteral(" ") + Document.TRANSID.trimmed() + QStringLiteral(" Saved Successfully"));
    return true;
}

bool TfrmEDocDesigner::OpenDocument(const QString &transId)
{
    TSelection &surface = *m_surface;
    bool found = false;
    try {
        TRetriveProperty loader;
        loader.TransId = transId;
        loader.DatabaseName = DatabaseName;
        loader.Owner = Owner;
        loader.Document = &Document;
        loader.Splitter = &Document.Layout;
        // The loader does not create design objects itself. It asks the surface for each one by
        // kind and looks objects up by name through the second callback, so everything loaded
        // belongs to the surface from the start, even if loading breaks off halfway.
        loader.OnCreateObject = [&surface](const QString &kind) { return surface.CreateObjectByKind(kind); };
        loader.OnFindObjects = [&surface](const QStringList &names, QList<DesignObject *> &list) {
            surface.FindObjectsByName(names, list);
        };
        found = loader.LoadDocument();
    } catch (const std::exception &e) {
        ShowMessage(QString::fromStdString(e.what()));
        found = false;
        // Only part of the stored definition was loaded: a save must not replace the stored one with it, so the
        // document counts as not stored (a save under its id is then refused as a duplicate).
        Document.SavedTRANSID.clear();
        Document.SavedTRANSDESC.clear();
    }
    // What was loaded is drawn even after a failure, so that the surface shows every object it holds.
    Document.Name = Document.TRANSID;
    // The order matters: the panels are laid out, the objects drawn on them, and only then do the
    // container views have the geometry that TakeContainerBounds reads.
    Splitter->LayoutPanels();
    TDrawScreen draw(surface);
    draw.DrawScreen(QStringLiteral("ScreenBuilder"));
    TakeContainerBounds();
    show();
    return found;
}

// ---- Close

void TfrmEDocDesigner::closeEvent(QCloseEvent *event)
{
    // Copy mode closes without a question. Otherwise Cancel keeps the window open, and so does Yes
    // when the save fails; No goes on and drops the changes.
    if (!CopyToMode) {
        const int answer = MessageDlg(QStringLiteral("Do you want to save ") + TermEDoc + u'?',
                                      TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel);
        if (answer == mrCancel || (answer == mrYes && !SaveDocument())) {
            event->ignore();
            return;
        }
    }
    try {
        Inspector->Release();
    } catch (...) {
        // The inspector's failure does not keep the designer open.
    }
    RemovedFields.clear();
    RemovedGroupMaps.clear();
    // The callback runs while this object still exists; WA_DeleteOnClose frees the window only
    // after the close has been accepted.
    if (OnClosed)
        OnClosed();
    event->accept();
}

// ---- Keys

void TfrmEDocDesigner::FormKeyDown(QObject *sender, int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_F11) {
        Inspector->ShowInspector();
        return;
    }
    if (key == Qt::Key_F12) {
        show();
        raise();
        activateWindow();
        return;
    }
    if (sender == this)
        m_surface->KeyDown(key, modifiers);
}

void TfrmEDocDesigner::FormKeyUp(QObject *sender, int key, Qt::KeyboardModifiers modifiers)
{
    if (sender == this)
        m_surface->KeyUp(key, modifiers);
}

void TfrmEDocDesigner::FormKeyPress(QObject *sender, QChar c)
{
    if (sender == this)
        m_surface->KeyPress(c);
}

bool TfrmEDocDesigner::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // The filter sits on the application and sees the events of all its windows. Comparing
    // window() limits it to this one, so a dialog opened above it, such as the progress window,
    // keeps its own keys.
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == this) {
        // The window sees its controls' keys first and passes them on itself, so none arrives twice.
        auto *key = static_cast<QKeyEvent *>(event);
        if (type == QEvent::KeyRelease) {
            FormKeyUp(this, key->key(), key->modifiers());
            return true;
        }
        FormKeyDown(this, key->key(), key->modifiers());
        const QString text = key->text();
        // Only printable text counts as typing. The letter "a" goes to FormKeyDown and then to
        // FormKeyPress, while Return carries a control character and stops after FormKeyDown.
        if (key->key() != Qt::Key_F11 && key->key() != Qt::Key_F12 && !text.isEmpty() && text.at(0).isPrint())
            FormKeyPress(this, text.at(0));
        return true;
    }
    if (watched == stbResize) {
        if (type == QEvent::Resize)
            stbResizeResize();
        else if (type == QEvent::MouseButtonPress)
            stbResizeClick();
    }
    return QWidget::eventFilter(watched, event);
}

#include "moc_uEDocDesigner.cpp"
