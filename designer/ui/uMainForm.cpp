/*
 * Runs the designer's main window: it logs in to a project, loads that project's wording, and
 * opens, saves, closes and removes documents and information views. Menu and tool bar commands
 * pass through run(), which turns an Exception into a message. A command that opens an editor
 * first closes the current one, then sets EditMode and EditorKind, creates the inspector, and
 * creates the editor through a hook in BuilderServices(). The editor reports its end through
 * OnClosed, which leads to editorClosed and puts EditMode back to "NOTHING". GroupStructureMode is
 * shared by the menus, the document picker and the remove commands.
 */
#include "designer/ui/uMainForm.h"

#include "designer/OpenDosMaster.h"
#include "designer/Terminology.h"
#include "designer/UFormwrightDM.h"
#include "designer/ui/IntegrityReportWindow.h"
#include "designer/ui/UDesignerPassWordWindow.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"
#include "repository/UIntegrityCheck.h"
#include "repository/UStoreProperty.h"
#include "shell/ShellGlobals.h"
#include "shell/uImplementation.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

// Built at the first call and shared by reference, so hooks assigned through it are seen by all
// later callers. A hook may be left unset: the commands here test it first and do nothing without
// it.
TBuilderServices &BuilderServices()
{
    static TBuilderServices services;
    return services;
}

// Shared by reference like BuilderServices(): a value assigned through it is what later callers
// read.
QString &DesignerLevel()
{
    static QString level;
    return level;
}

// A hidden window may still be in the middle of its own close handling, with its code on the call
// stack. deleteLater() waits until control is back in the event loop, whereas a visible window is
// deleted at once. Null is accepted.
void FreeEditorWindow(QWidget *window)
{
    if (!window)
        return;
    if (window->isVisible())
        delete window;
    else
        window->deleteLater();
}

// For a 1024 x 768 screen at (0, 0), an inspector 200 wide and a main window 100 high, the result
// is 824 x 638 at (0, 100), which leaves 30 pixels free at the bottom.
QRect EditorBesideInspector(const QRect &screen, int inspectorWidth, int mainWindowHeight)
{
    return QRect(screen.left(), screen.top() + mainWindowHeight, screen.width() - inspectorWidth,
                 screen.height() - mainWindowHeight - 30);
}

namespace {

// The value of EditMode while no editor is open, set by the constructor and again by editorClosed.
const QString Nothing = QStringLiteral("NOTHING");

// The object name is more than a label: applyHints and editorContext find buttons by it. Renaming
// one here without changing it there loses its hint, or the button tool, without any error.
QToolButton *commandButton(QToolBar *bar, const char *name, const QString &text)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    bar->addWidget(button);
    return button;
}

} // namespace

// ---- Window --------------------------------------------------------------------------------------------------

TfrmBuilder::TfrmBuilder(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TfrmBuilder"));
    setWindowTitle(QStringLiteral("KorvexBuilder"));
    buildMenus();
    buildToolBars();
    // Key preview: the window sees every key of its controls first.
    qApp->installEventFilter(this);
    // FormCreate.
    EditMode = Nothing;
}

// The filter is removed first, because the teardown itself sends events. The editors go before the
// inspector, since editorContext gave them a plain pointer to it.
TfrmBuilder::~TfrmBuilder()
{
    qApp->removeEventFilter(this);
    m_designer.reset();
    m_ti.reset();
    m_report.reset();
    m_inspector.reset();
}

// Keeps an Exception from travelling out of a command into Qt's signal dispatch. The rest of the
// failed command is skipped, which callers use: a message such as "Removed" placed after the work
// appears only if the work did not throw. Other exception types are not caught here.
void TfrmBuilder::run(const std::function<void()> &command)
{
    try {
        command();
    } catch (const Exception &e) {
        ShowMessage(e.Message());
    }
}

// The lambda takes no parameter, so Qt drops the checked flag that triggered() carries. With this
// as the context object the connection ends together with the window.
void TfrmBuilder::onTriggered(QAction *action, void (TfrmBuilder::*command)())
{
    connect(action, &QAction::triggered, this, [this, command] { run([this, command] { (this->*command)(); }); });
}

void TfrmBuilder::onClicked(QToolButton *button, void (TfrmBuilder::*command)())
{
    connect(button, &QToolButton::clicked, this, [this, command] { run([this, command] { (this->*command)(); }); });
}

void TfrmBuilder::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    const auto item = [this](QMenu *menu, const char *name, const QString &text, const QKeySequence &keys = {}) {
        QAction *action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(keys);
        return action;
    };
    const auto menu = [bar](const char *name, const QString &text) {
        QMenu *m = bar->addMenu(text);
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    // For commands that need an argument or a guard of their own and so cannot be given as a plain
    // member function.
    const auto act = [this](QAction *action, const std::function<void()> &command) {
        connect(action, &QAction::triggered, this, [this, command] { run(command); });
    };

    QMenu *project = menu("mnuProject", QStringLiteral("&Project  "));
    onTriggered(item(project, "Connecttoproject1", QStringLiteral("&Open..."), QKeySequence(QStringLiteral("Ctrl+Alt+O"))),
                &TfrmBuilder::ConnectToProject);
    onTriggered(item(project, "mnuCreateProject", QStringLiteral("&Create Project")), &TfrmBuilder::mnuCreateProjectClick);
    onTriggered(item(project, "UserRights1", QStringLiteral("&Access Control")), &TfrmBuilder::UserRights1Click);

    mnuTStruct = menu("mnuTStruct", QStringLiteral("T&Struct"));
    // Opening a menu decides which kind of document its commands mean. A shortcut can run a
    // command without the menu having been opened, so mnuTStructRemoveClick, reachable by
    // Ctrl+Alt+R, sets the mode once more itself.
    connect(mnuTStruct, &QMenu::aboutToShow, this, [this] { GroupStructureMode = false; });
    QMenu *tsNew = mnuTStruct->addMenu(QStringLiteral("&New"));
    tsNew->setObjectName(QStringLiteral("mnuTStructNew"));
    onTriggered(item(tsNew, "mnuTStructNewTI", QStringLiteral("&Text Interface"), QKeySequence(QStringLiteral("Ctrl+Alt+T"))),
                &TfrmBuilder::tbnNewTIClick);
    onTriggered(item(tsNew, "mnuTStructNewDesigner", QStringLiteral("Visual Interface"), QKeySequence(QStringLiteral("Ctrl+Alt+D"))),
                &TfrmBuilder::tbnNewClick);
    QMenu *tsOpen = mnuTStruct->addMenu(QStringLiteral("&Open"));
    tsOpen->setObjectName(QStringLiteral("mnuTStructOpen"));
    onTriggered(item(tsOpen, "mnuEntryDocument", QStringLiteral("&Text Interface"), QKeySequence(QStringLiteral("Ctrl+T"))),
                &TfrmBuilder::tbnopenTStructTIClick);
    onTriggered(item(tsOpen, "mnuDesignInterface", QStringLiteral("&Visual Interface"), QKeySequence(QStringLiteral("Ctrl+D"))),
                &TfrmBuilder::tbnOpenTStructDClick);
    onTriggered(item(mnuTStruct, "mnuTStructSave", QStringLiteral("&Save")), &TfrmBuilder::tbnSaveClick);
    act(item(mnuTStruct, "mnuSaveAs", QStringLiteral("Copy &To")), [this] { CopyTo(false); });
    onTriggered(item(mnuTStruct, "mnuTStructRemove", QStringLiteral("&Remove"), QKeySequence(QStringLiteral("Ctrl+Alt+R"))),
                &TfrmBuilder::mnuTStructRemoveClick);

    QMenu *iview = menu("mnuIView", QStringLiteral("Information View"));
    onTriggered(item(iview, "mnuIViewNew", QStringLiteral("&New")), &TfrmBuilder::tbnNewIViewClick);
    onTriggered(item(iview, "mnuIViewOpen", QStringLiteral("&Open")), &TfrmBuilder::tbnOpenIViewClick);
    onTriggered(item(iview, "mnuIViewSave", QStringLiteral("&Save")), &TfrmBuilder::mnuIViewSaveClick);
    act(item(iview, "mnuIViewSaveAs", QStringLiteral("Copy &To")), [this] { CopyTo(true); });
    onTriggered(item(iview, "mnuIViewRemove", QStringLiteral("&Remove")), &TfrmBuilder::mnuIViewRemoveClick);

    mnuGroupStructure = menu("MatchDoc1", QStringLiteral("&Group Structure"));
    connect(mnuGroupStructure, &QMenu::aboutToShow, this, [this] { GroupStructureMode = true; });
    onTriggered(item(mnuGroupStructure, "mnuNewMatchDoc", QStringLiteral("&New")), &TfrmBuilder::mnuNewMatchDocClick);
    onTriggered(item(mnuGroupStructure, "Open2", QStringLiteral("&Open")), &TfrmBuilder::Open2Click);
    onTriggered(item(mnuGroupStructure, "mnuGroupStructureSave", QStringLiteral("&Save")), &TfrmBuilder::mnuGroupStructureSaveClick);
    onTriggered(item(mnuGroupStructure, "mnuGroupStructureRemove", QStringLiteral("&Remove")),
                &TfrmBuilder::mnuGroupStructureRemoveClick);

    QMenu *edit = menu("mnuEdit", QStringLiteral("&Edit  "));
    act(item(edit, "SelectAll1", QStringLiteral("Select All")), [this] {
        if (designerOpen())
            m_designer->SelectAll();
    });
    QMenu *selection = edit->addMenu(QStringLiteral("Selection"));
    selection->setObjectName(QStringLiteral("Selection1"));
    ShowCoordinates1 = item(selection, "ShowCoordinates1", QStringLiteral("Show Coordinates"));
    ShowContents1 = item(selection, "ShowContents1", QStringLiteral("Show Contents"));
    for (QAction *tick : {ShowCoordinates1, ShowContents1})
        tick->setCheckable(true);
    ShowContents1->setChecked(true);
    // A tick changes only while the visual designer is open.
    const auto toggle = [this](QAction *tick, const std::function<void(bool)> &apply) {
        // Qt has already flipped the tick when triggered() arrives, so without an open designer it
        // is flipped back. setChecked() does not emit triggered(), so this cannot call itself
        // again.
        connect(tick, &QAction::triggered, this, [this, tick, apply](bool on) {
            if (!designerOpen()) {
                tick->setChecked(!on);
                return;
            }
            run([&] { apply(on); });
        });
    };
    toggle(ShowCoordinates1, [this](bool on) { m_designer->ShowCoordinates(on); });
    toggle(ShowContents1, [this](bool on) { m_designer->ShowContents(on); });
    Align1 = item(edit, "Align1", QStringLiteral("Align..."));
    act(Align1, [this] {
        if (designerOpen())
            m_designer->AlignDialog();
    });
    Size1 = item(edit, "Size1", QStringLiteral("Size..."));
    act(Size1, [this] {
        if (designerOpen())
            m_designer->SizeDialog();
    });
    LockControls1 = item(edit, "LockControls1", QStringLiteral("Lock Controls"));
    LockControls1->setCheckable(true);
    // While the controls are locked, Align and Size are disabled. The tool bar buttons for the two
    // dialogs read the enabled state of these actions, so this one place governs both.
    toggle(LockControls1, [this](bool on) {
        m_designer->LockControls(on);
        Align1->setEnabled(!on);
        Size1->setEnabled(!on);
    });
    act(item(edit, "Delete1", QStringLiteral("Delete")), [this] {
        if (designerOpen())
            m_designer->DeleteSelection();
        else if (editorOpen() && EditorKind == QLatin1String("REPORT") && reportOpen())
            m_report->DeleteFirstSelected();
    });

    QMenu *view = menu("mnuView", QStringLiteral("&View  "));
    mnuViewPropertyBox = item(view, "mnuViewPropertyBox", QStringLiteral("Property Box"));
    mnuViewPropertyBox->setCheckable(true);
    mnuViewPropertyBox->setChecked(true);
    connect(mnuViewPropertyBox, &QAction::triggered, this, [this](bool on) {
        if (m_inspector)
            run([&] { m_inspector->SetInspectorVisible(on); });
    });
    act(item(view, "mnuViewTreeView", QStringLiteral("TreeView")), [this] {
        if (reportOpen())
            m_report->ShowObjectTreeView();
    });
    act(item(view, "mnuViewTabOrder", QStringLiteral("TStruct TabOrder")), [this] {
        if (textInterfaceOpen())
            m_ti->ShowTabOrder();
        else if (designerOpen())
            m_designer->ShowTabOrder();
    });
    QMenu *order = view->addMenu(QStringLiteral("IView TabOrder"));
    order->setObjectName(QStringLiteral("IViewTabOrder1"));
    const auto reportOrder = [this](const QString &kind) {
        if (reportOpen())
            m_report->ShowTabOrder(kind);
    };
    // reportOrder is captured by value because it is a local of this method, and the menu commands
    // run long after it has returned. printFormat below is copied for the same reason.
    act(item(order, "Block1", QStringLiteral("Block")), [reportOrder] { reportOrder(QStringLiteral("BLOCK")); });
    act(item(order, "Param1", QStringLiteral("Param")), [reportOrder] { reportOrder(QStringLiteral("PARAMFIELD")); });
    act(item(order, "SQL1", QStringLiteral("SQL")), [reportOrder] { reportOrder(QStringLiteral("SQL")); });
    act(item(order, "Button1", QStringLiteral("Button")), [this] {
        if (reportOpen())
            m_report->ShowObjectTreeView();
    });

    QMenu *tools = menu("mnuTools", QStringLiteral("&Tools  "));
    onTriggered(item(tools, "mnuLibrary", QStringLiteral("Library")), &TfrmBuilder::mnuLibraryClick);
    onTriggered(item(tools, "mnuValidityCheck", QStringLiteral("Validity Check")), &TfrmBuilder::mnuValidityCheckClick);
    // The database name is read when the command runs, not when the menu is built, since the login
    // that sets the project comes later and can be repeated.
    act(item(tools, "mnuPrintSDD", QStringLiteral("Print SDD")), [this] {
        if (BuilderServices().ShowSDDReports)
            BuilderServices().ShowSDDReports(this, m_dm->DatabaseName);
    });
    const auto printFormat = [this](const QString &mode) {
        if (BuilderServices().ShowPrintFormatDesigner)
            BuilderServices().ShowPrintFormatDesigner(this, mode);
    };
    act(item(tools, "mnuToolsPrintFormat", QStringLiteral("Print Format")), [printFormat] { printFormat(QStringLiteral("PrintDoc")); });
    act(item(tools, "mnuToolsFormReport", QStringLiteral("Form Report")), [printFormat] { printFormat(QStringLiteral("FormReport")); });

    mnuIViews = menu("mnuIViews", QStringLiteral("&IViews"));
    item(mnuIViews, "Reports2", QStringLiteral("Information Views Developer"));
    // Hiding the menu's own action takes its title off the menu bar.
    mnuIViews->menuAction()->setVisible(false);

    mnuMigration = menu("Migration1", QStringLiteral("Migration"));
    // Stays hidden until StartUp shows it after a successful login.
    mnuMigration->menuAction()->setVisible(false);
    onTriggered(item(mnuMigration, "OpenKorvex65TStruct1", QStringLiteral("Open Korvex 6.5 Master")),
                &TfrmBuilder::OpenKorvex65TStruct1Click);
    onTriggered(item(mnuMigration, "MapFields1", QStringLiteral("Map Fields")), &TfrmBuilder::MapFields1Click);
    onTriggered(item(mnuMigration, "MigrateMasterData1", QStringLiteral("Migrate Master Data")),
                &TfrmBuilder::MigrateMasterData1Click);
}

void TfrmBuilder::buildToolBars()
{
    auto *central = new QWidget(this);
    auto *row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 2);
    sptCmdsTools = new QSplitter(Qt::Horizontal, central);
    sptCmdsTools->setObjectName(QStringLiteral("sptCmdsTools"));
    row->addWidget(sptCmdsTools);

    pnlCmdsBox = new QWidget(sptCmdsTools);
    pnlCmdsBox->setObjectName(QStringLiteral("pnlCmdsBox"));
    auto *cmds = new QVBoxLayout(pnlCmdsBox);
    cmds->setContentsMargins(0, 0, 0, 0);
    cmds->setSpacing(0);
    tlbCmds1 = new QToolBar(pnlCmdsBox);
    tlbCmds1->setObjectName(QStringLiteral("tlbCmds1"));
    tlbCmds2 = new QToolBar(pnlCmdsBox);
    tlbCmds2->setObjectName(QStringLiteral("tlbCmds2"));
    cmds->addWidget(tlbCmds1);
    cmds->addWidget(tlbCmds2);

    onClicked(commandButton(tlbCmds1, "tbnNew", QStringLiteral("New")), &TfrmBuilder::tbnNewClick);
    onClicked(commandButton(tlbCmds1, "tbnNewTI", QStringLiteral("New TI")), &TfrmBuilder::tbnNewTIClick);
    onClicked(commandButton(tlbCmds1, "tbnNewIView", QStringLiteral("New IView")), &TfrmBuilder::tbnNewIViewClick);
    onClicked(commandButton(tlbCmds1, "tbnSave", QStringLiteral("Save")), &TfrmBuilder::tbnSaveClick);
    connect(commandButton(tlbCmds1, "tbnAlignDialog", QStringLiteral("Align")), &QToolButton::clicked, this, [this] {
        if (designerOpen() && Align1->isEnabled())
            run([this] { m_designer->AlignDialog(); });
    });
    connect(commandButton(tlbCmds1, "tbnSizeDialog", QStringLiteral("Size")), &QToolButton::clicked, this, [this] {
        if (designerOpen() && Size1->isEnabled())
            run([this] { m_designer->SizeDialog(); });
    });
    onClicked(commandButton(tlbCmds2, "tbnOpenTStructD", QStringLiteral("Open")), &TfrmBuilder::tbnOpenTStructDClick);
    onClicked(commandButton(tlbCmds2, "tbnopenTStructTI", QStringLiteral("Open TI")), &TfrmBuilder::tbnopenTStructTIClick);
    onClicked(commandButton(tlbCmds2, "tbnOpenIView", QStringLiteral("Open IView")), &TfrmBuilder::tbnOpenIViewClick);
    onClicked(commandButton(tlbCmds2, "tbnOpenProject", QStringLiteral("Project")), &TfrmBuilder::ConnectToProject);
    connect(commandButton(tlbCmds2, "tbnPrintDoc", QStringLiteral("Print Format")), &QToolButton::clicked, this, [this] {
        if (BuilderServices().ShowPrintFormatDesigner)
            run([this] { BuilderServices().ShowPrintFormatDesigner(this, QStringLiteral("PrintDoc")); });
    });
    btnShowHideFrames1 = commandButton(tlbCmds2, "btnShowHideFrames1", QStringLiteral("Frames"));
    btnShowHideFrames1->setCheckable(true);
    onClicked(btnShowHideFrames1, &TfrmBuilder::btnShowHideFrames1Click);

    pnlToolBox = new QWidget(sptCmdsTools);
    pnlToolBox->setObjectName(QStringLiteral("pnlToolBox"));
    auto *box = new QVBoxLayout(pnlToolBox);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    tabToolBox = new QTabBar(pnlToolBox);
    tabToolBox->setObjectName(QStringLiteral("tabToolBox"));
    tabToolBox->addTab(QStringLiteral("Transaction Structures"));
    tabToolBox->addTab(QStringLiteral("Information Views"));
    box->addWidget(tabToolBox);
    tlbEDocTools = new QToolBar(pnlToolBox);
    tlbEDocTools->setObjectName(QStringLiteral("tlbEDocTools"));
    tlbReportTools = new QToolBar(pnlToolBox);
    tlbReportTools->setObjectName(QStringLiteral("tlbReportTools"));
    box->addWidget(tlbEDocTools);
    box->addWidget(tlbReportTools);
    // Connected only after both tabs and both tool bars exist. Adding the first tab already emits
    // currentChanged, which would otherwise reach this code before there were tool bars to show or
    // hide.
    connect(tabToolBox, &QTabBar::currentChanged, this, [this](int index) {
        tlbEDocTools->setVisible(index == 0);
        tlbReportTools->setVisible(index == 1);
    });
    // The commands pane takes the handle's position less 2 pixels: a handle at 300 gives a width
    // of 298. The lower bound of 0 keeps the width from turning negative when the handle is at the
    // left edge.
    connect(sptCmdsTools, &QSplitter::splitterMoved, this, [this](int pos, int) {
        pnlCmdsBox->setFixedWidth(qMax(0, pos - 2));
    });

    // In an exclusive group, checking one button releases the others. pressArrow and
    // ResetIViewTools count on this to lift a pressed tool by checking the pointer.
    m_docTools = new QButtonGroup(this);
    m_docTools->setExclusive(true);
    // Each tool serves two editors, so documentTool is given both the placing size for the visual
    // designer and the row kind for the text interface. The Term words are read inside the
    // lambdas, at the click: this method runs in the constructor, before LoadTerminology has
    // filled them.
    const auto docTool = [this](const char *name, const QString &text, const std::function<void()> &command) {
        QToolButton *button = commandButton(tlbEDocTools, name, text);
        button->setCheckable(true);
        m_docTools->addButton(button);
        connect(button, &QToolButton::clicked, this, [this, command] { run(command); });
        return button;
    };
    tbnArrow = docTool("tbnArrow", QStringLiteral("Pointer"), [this] { documentTool(QStringLiteral("Arrow"), 0, 0, false, {}); });
    tbnArrow->setChecked(true);
    docTool("tbnLabel", QStringLiteral("Label"), [this] { documentTool(TermLabel, 100, 20, false, {}); });
    docTool("tbnField1", QStringLiteral("Field"), [this] { documentTool(TermField, 100, 21, false, QStringLiteral("FIELD")); });
    docTool("tbnFrame", QStringLiteral("Frame"), [this] { documentTool(TermFrame, 0, 0, false, QStringLiteral("FRAME")); });
    docTool("tbnUpdateDetails", QStringLiteral("MDMap"),
            [this] { documentTool(TermUpdateDetails, 60, 25, true, QStringLiteral("UPDATEDETAILS")); });
    docTool("tbnFillGrid", QStringLiteral("FillGrid"), [this] { documentTool(TermFillGrid, 60, 25, true, QStringLiteral("FILLGRID")); });
    docTool("tbnMatchDetails", QStringLiteral("GroupMap"),
            [this] { documentTool(TermMatchForm, 60, 25, true, QStringLiteral("MATCHFORM")); });
    docTool("tbnLED", QStringLiteral("GenMap"), [this] { documentTool(TermLED, 100, 25, false, QStringLiteral("LINKENTRYDOC")); });
    docTool("tbnButton", QStringLiteral("Button"), [this] { documentTool(TermButton, 65, 20, false, {}); });
    QToolButton *image = docTool("ToolButton3", QStringLiteral("Image"),
                                 [this] { documentTool(QStringLiteral("Image"), 100, 100, true, QStringLiteral("FILLGRID")); });
    image->setToolTip(QStringLiteral("Image Control"));

    m_reportTools = new QButtonGroup(this);
    m_reportTools->setExclusive(true);
    const auto reportButton = [this](const char *name, const QString &text, const QString &kind) {
        QToolButton *button = commandButton(tlbReportTools, name, text);
        button->setCheckable(true);
        button->setToolTip(text);
        m_reportTools->addButton(button);
        connect(button, &QToolButton::clicked, this, [this, kind] { run([this, kind] { reportTool(kind); }); });
        return button;
    };
    // The pointer has an empty kind, the same value ResetIViewTools passes on to the IView
    // designer.
    tbnIviewPointer = reportButton("tbnIviewPointer", QStringLiteral("Pointer"), QString());
    tbnIviewPointer->setChecked(true);
    reportButton("tbnSQL", QStringLiteral("SQL"), QStringLiteral("SQL"));
    reportButton("tbnIViewCol", QStringLiteral("Report Column"), QStringLiteral("REPORTCOL"));
    reportButton("tbnIViewParam", QStringLiteral("Parameter"), QStringLiteral("PARAMFIELD"));
    reportButton("tbnIViewBlock", QStringLiteral("Block"), QStringLiteral("BLOCK"));
    QToolButton *link = commandButton(tlbReportTools, "tbnLinkEntryDoc", QStringLiteral("Link Entry Document"));
    link->setEnabled(false);
    link->setVisible(false);
    tlbReportTools->hide();

    setCentralWidget(central);
}

// Holds the main window as a strip along the top of the work area, just high enough for the menu
// and the two command bars. It runs at every show and resize, so a size the user drags is put
// back.
void TfrmBuilder::placeOnScreen()
{
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    const int height = menuBar()->sizeHint().height() + tlbCmds1->sizeHint().height() + tlbCmds2->sizeHint().height() + 2;
    // The frame's top left corner at the work area's, the frame as wide as the work area.
    const QPoint client = geometry().topLeft() - frameGeometry().topLeft();
    const int frameWidth = frameGeometry().width() - geometry().width();
    // setGeometry() counts without the window frame, so the frame's share is taken off. With a
    // frame 16 pixels wider than the client area, a work area 1920 wide gives a client width of
    // 1904.
    const QRect wanted(area.topLeft() + client, QSize(area.width() - frameWidth, height));
    // Setting the geometry causes another resize event, which comes back here. The comparison ends
    // that circle once the window is in its place.
    if (geometry() != wanted)
        setGeometry(wanted);
}

void TfrmBuilder::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    placeOnScreen();
}

void TfrmBuilder::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    placeOnScreen();
    // The flag is cleared before the login is queued, so a later show does not ask again. The
    // queued call lets the show event finish, and the window is up before the dialog opens over
    // it.
    if (LoginOnShow) {
        LoginOnShow = false;
        QMetaObject::invokeMethod(this, &TfrmBuilder::FormShow, Qt::QueuedConnection);
    }
}

// ---- Start-up ------------------------------------------------------------------------------------------------

void TfrmBuilder::FormShow()
{
    // open() returns at once, so nothing after this call may assume a login. The start-up goes on
    // in LoginFinished when the dialog is done.
    m_login = new Designer::TFPassWord(*m_dm, this);
    connect(m_login, &QDialog::finished, this, &TfrmBuilder::LoginFinished);
    m_login->open();
}

// The dialog's result code is ignored; Cancelled decides. deleteLater() frees the form only when
// control is back in the event loop, so its fields can still be read below. m_login is cleared
// first and does not point to a form that is about to go.
void TfrmBuilder::LoginFinished(int)
{
    Designer::TFPassWord *login = m_login;
    m_login = nullptr;
    login->deleteLater();
    ProjectID = login->ProjectID;
    if (login->Cancelled) {
        RequestTerminate();
        return;
    }
    run([&] { StartUp(login->ProjectText()); });
}

// The terminology must be loaded before applyHints, which writes those words into the tool tips
// and the menu title.
void TfrmBuilder::StartUp(const QString &projectText)
{
    mnuMigration->menuAction()->setVisible(true);
    tlbEDocTools->show();
    tlbReportTools->hide();
    LoadTerminology();
    SetDesignDefaults();
    applyHints();
    setWindowTitle(projectText + QStringLiteral("    -   Access Version"));
    IViewDesignerClosed = true;
}

// Fills the shared Term words in three passes: clear them, read the project's rows, then replace
// blank ones by their default. Row names are compared in upper case, so a row "edoc" with the
// value "Voucher" sets TermEDoc to "Voucher"; with no row for FRAME, TermFrame becomes "DC".
// Unknown names are ignored, and of two rows with the same name the later one read wins.
void TfrmBuilder::LoadTerminology()
{
    // A project without a word (every company this system creates has an empty CONSTMASTER) names that kind by its
    // default word, so documents can be opened, placed into and named. Approval containers have no default.
    struct Word
    {
        const char *key;
        QString *word;
        const char *fallback;
    };
    const Word words[] = {
        {"EDOC", &TermEDoc, "TStruct"}, {"FRAME", &TermFrame, "DC"}, {"FIELD", &TermField, "InputField"},
        {"LED", &TermLED, "TGenMap"}, {"MATCHFORM", &TermMatchForm, "TGroupMap"}, {"FILLGRID", &TermFillGrid, "FillGrid"},
        {"UPDATEDETAILS", &TermUpdateDetails, "MDMap"}, {"BUTTON", &TermButton, "Button"}, {"LABEL", &TermLabel, "Label"},
        {"EDOCNAME", &TermEDocName, "TStructName"}, {"EDOCDESC", &TermEDocDesc, "TStructDesc"},
        {"NORMALFORM", &TermNormalForm, "Normal"}, {"DYNAMICFORM", &TermDynamicForm, "Dynamic"},
        {"SUBFORM", &TermSubForm, "SubGrid"}, {"REFQUERY", &TermRefQuery, "RefQuery"}, {"SEARCH", &TermSearch, "Search"},
        {"COPYFROM", &TermCopyFrom, "CopyFrom"}, {"APPROVAL", &TermApproval, ""},
    };
    // Clearing first keeps a word set earlier from surviving when the project has no row for it.
    for (const Word &w : words)
        w.word->clear();
    TQuery *query = TQuery::GetQuery(QStringLiteral("qryConstant"), m_dm->DatabaseName, this);
    query->Close();
    query->SetDatabaseName(m_dm->DatabaseName);
    query->SetSQL(QStringLiteral("SELECT VARNAME,VARVALUE FROM CONSTMASTER"));
    query->Open();
    for (query->First(); !query->Eof(); query->Next()) {
        const QString key = query->FieldByName(QStringLiteral("VARNAME")).AsString().toUpper();
        for (const Word &w : words)
            if (key == QLatin1String(w.key))
                *w.word = query->FieldByName(QStringLiteral("VARVALUE")).AsString();
    }
    query->Close();
    for (const Word &w : words)
        if (w.word->trimmed().isEmpty())
            *w.word = QString::fromLatin1(w.fallback);
}

// Replaces the whole set with a freshly constructed one, so earlier changes to the defaults are
// dropped.
void TfrmBuilder::SetDesignDefaults()
{
    DesignDefaults() = TDesignDefaults{};
}

void TfrmBuilder::applyHints()
{
    const auto hint = [this](const char *name, const QString &text) {
        // A name that no button carries makes findChild() return null, and its hint is then
        // skipped silently.
        if (auto *button = findChild<QToolButton *>(QString::fromLatin1(name)))
            button->setToolTip(text);
    };
    hint("tbnArrow", QStringLiteral("Pointer"));
    hint("tbnLabel", TermLabel);
    hint("tbnField1", TermField);
    hint("tbnFrame", TermFrame);
    hint("tbnUpdateDetails", TermUpdateDetails);
    hint("tbnFillGrid", TermFillGrid);
    hint("tbnMatchDetails", TermMatchForm);
    hint("tbnLED", TermLED);
    hint("tbnButton", TermButton);
    hint("ToolButton3", QStringLiteral("Image Control"));
    hint("tbnNew", QStringLiteral("New ") + TermEDoc + QStringLiteral(" - Visual Interface"));
    hint("tbnNewTI", QStringLiteral("New ") + TermEDoc + QStringLiteral(" - Text Interface"));
    hint("tbnNewIView", QStringLiteral("New Information View"));
    hint("tbnSave", QStringLiteral("Save"));
    hint("tbnAlignDialog", QStringLiteral("Alignment Dialog"));
    hint("tbnSizeDialog", QStringLiteral("Size Dialog"));
    hint("tbnOpenTStructD", QStringLiteral("Open ") + TermEDoc + QStringLiteral(" - Visual Interface"));
    hint("tbnopenTStructTI", QStringLiteral("Open ") + TermEDoc + QStringLiteral(" - Text Interface"));
    hint("tbnOpenIView", QStringLiteral("Open Information View"));
    hint("tbnOpenProject", QStringLiteral("Open Project"));
    hint("tbnPrintDoc", QStringLiteral("Print Format"));
    hint("btnShowHideFrames1", QStringLiteral("Hide ") + TermFrame);
    mnuTStruct->setTitle(TermEDoc);
}

void TfrmBuilder::ConnectToProject()
{
    // The open editor is closed first, with its save question, so a later save cannot go into the new project.
    if (!CloseOpenEditor(true))
        return;
    m_login = new Designer::TFPassWord(*m_dm, this);
    // Must be set before open(), because it changes what Cancel does in the form.
    m_login->ReLogin = true;
    connect(m_login, &QDialog::finished, this, &TfrmBuilder::ReLoginFinished);
    m_login->open();
}

void TfrmBuilder::ReLoginFinished()
{
    Designer::TFPassWord *login = m_login;
    m_login = nullptr;
    login->deleteLater();
    // A cancelled login leaves the designer on the project it had, so the caption keeps naming that one.
    if (!login->Cancelled)
        setWindowTitle(login->ProjectText());
}

// ---- Editor state --------------------------------------------------------------------------------------------

bool TfrmBuilder::CloseOpenEditor(bool full)
{
    // Returns true when no editor stands in the way, which callers take as leave to go on. With
    // full unset an IView designer is left alone and the result is false, since CloseEditor
    // handles only the two document editors.
    if (!editorOpen())
        return true;
    if (full && EditorKind == QLatin1String("REPORT")) {
        if (m_report)
            m_report->CloseEditor();
    } else {
        CloseEditor();
    }
    // The state is read again rather than assumed: the user may cancel the editor's save question,
    // and then editorClosed has not run and the editor is still in use.
    return !editorOpen();
}

// Covers the visual designer and the text interface. For the kind "REPORT" it does nothing, so
// CloseOpenEditor and closeEvent close that editor themselves.
void TfrmBuilder::CloseEditor()
{
    if (EditorKind == QLatin1String("DESIGNER") && m_designer)
        m_designer->CloseEditor();
    else if (EditorKind == QLatin1String("TI") && m_ti)
        m_ti->CloseEditor();
}

// Moving the pointer out leaves the member null at once, so the window counts the editor as gone
// although the object lives on in m_closedEditors. Destroying it here would pull it away from
// under its own close code, which is still on the call stack.
void TfrmBuilder::editorClosed(Kind kind)
{
    // Called from inside the closing editor: it is freed once control is back in the event loop.
    switch (kind) {
    case Kind::Designer:
        if (m_designer)
            m_closedEditors.push_back(std::move(m_designer));
        break;
    case Kind::TextInterface:
        if (m_ti)
            m_closedEditors.push_back(std::move(m_ti));
        break;
    case Kind::Report:
        if (m_report)
            m_closedEditors.push_back(std::move(m_report));
        IViewDesignerClosed = true;
        break;
    }
    // The inspector is kept just as long, because the closing editor was given a pointer to it and
    // may use it until its close has finished.
    if (m_inspector)
        m_closedInspectors.push_back(std::move(m_inspector));
    EditMode = Nothing;
    // A timer of 0 fires as soon as the event loop runs again. The editors are cleared before the
    // inspectors they point to, and the context object cancels the call if the window has gone by
    // then.
    QTimer::singleShot(0, this, [this] {
        m_closedEditors.clear();
        m_closedInspectors.clear();
    });
}

// Call it after openInspector, because the inspector is taken from m_inspector as it is now.
// Without one the pointer is null, which TfrmEDocDesigner accepts by making a small inspector of
// its own. OnClosed carries the kind, so editorClosed knows which member to release.
TEditorContext TfrmBuilder::editorContext(Kind kind)
{
    TEditorContext context;
    context.MainWindow = this;
    context.DataModule = m_dm;
    context.DatabaseName = m_dm->DatabaseName;
    context.Inspector = m_inspector ? m_inspector->Inspector() : nullptr;
    context.ArrowTool = tbnArrow;
    context.ButtonTool = findChild<QToolButton *>(QStringLiteral("tbnButton"));
    context.OnClosed = [this, kind] { editorClosed(kind); };
    context.ResetIViewTools = [this] { ResetIViewTools(); };
    return context;
}

// The bars are shown and hidden here as well as in the tab's signal: currentChanged is not emitted
// when the index stays the same, and the bars must match the editor even then.
void TfrmBuilder::SyncToolBox()
{
    const bool report = EditorKind == QLatin1String("REPORT");
    tabToolBox->setCurrentIndex(report ? 1 : 0);
    tlbEDocTools->setVisible(!report);
    tlbReportTools->setVisible(report);
}

// setChecked() does not emit clicked(), so the IView designer has to be told about the change
// separately.
void TfrmBuilder::ResetIViewTools()
{
    tbnIviewPointer->setChecked(true);
    if (reportOpen())
        m_report->SetComponentKind(QString());
}

// In openVisualDesigner this runs before the new designer is created, so there it just releases
// the tool left pressed from before. With a designer open it also takes the placing tool away from
// it.
void TfrmBuilder::pressArrow()
{
    tbnArrow->setChecked(true);
    if (designerOpen())
        m_designer->SetTool(QStringLiteral("Arrow"), 0, 0, false);
}

// Replaces the former inspector; the editor that used it must already be closed. Without a factory
// m_inspector stays null, which the save commands and editorContext test for. The queries, kind
// and mode are set before the inspector becomes visible, so it does not appear half prepared.
void TfrmBuilder::openInspector(const QString &kind, bool groupStructure)
{
    m_inspector.reset();
    if (!BuilderServices().CreateInspector)
        return;
    m_inspector = BuilderServices().CreateInspector(this);
    m_inspector->OpenLookupQueries(m_dm->DatabaseName);
    m_inspector->SetEditorKind(kind);
    if (groupStructure)
        m_inspector->SetGroupStructureMode(true);
    m_inspector->SetInspectorVisible(true);
}

// Returns the chosen document's ID, or an empty string when nothing was chosen. It also changes
// state: a choice sets GroupStructureMode from the document's type, and callers read that
// afterwards. The condition is put into the SQL as it stands, so it must be a complete expression.
QString TfrmBuilder::PickDocument(const QString &caption, const QString &condition)
{
    TQuery &query = *m_dm->GenQuery;
    query.Close();
    query.SetDatabaseName(m_dm->DatabaseName);
    QString sql = QStringLiteral("SELECT  TransDesc, TransId,EDocType FROM TRANSDEFMASTER");
    if (!condition.isEmpty())
        sql += QStringLiteral(" Where ") + condition;
    query.SetSQL(sql + QStringLiteral(" ORDER BY UCASE(TransDesc)"));
    query.Open();
    // Three lists filled in step, so that the chosen index fits all of them. A row "Sales Order"
    // with ID "SO1" is offered as "Sales Order - SO1", but the ID comes from ids and is never cut
    // out of that text.
    QStringList items, ids, types;
    for (query.First(); !query.Eof(); query.Next()) {
        const QString id = query.FieldByName(QStringLiteral("TransId")).AsString();
        items << query.FieldByName(QStringLiteral("TransDesc")).AsString() + QStringLiteral(" - ") + id;
        ids << id;
        types << query.FieldByName(QStringLiteral("EDocType")).AsString();
    }
    // GenQuery is shared through the data module. The rows are copied and the query closed before
    // the list is shown, so it is free while the user is choosing.
    query.Close();
    if (!BuilderServices().PickFromList)
        return {};
    const int chosen = BuilderServices().PickFromList(this, caption, items, 1);
    if (chosen < 0 || chosen >= ids.size())
        return {};
    GroupStructureMode = types[chosen].toUpper() == QLatin1String("M");
    return ids[chosen];
}

// An index outside the list, as after a cancelled choice, gives an empty name, and the callers
// stop on that.
QString TfrmBuilder::PickIView()
{
    TQuery &query = *m_dm->GenQuery;
    query.Close();
    query.SetDatabaseName(m_dm->DatabaseName);
    query.SetSQL(QStringLiteral("SELECT QUERYNAME FROM QUERYMASTER WHERE QUERYNAME IS NOT NULL ORDER BY QUERYNAME"));
    query.Open();
    QStringList names;
    for (query.First(); !query.Eof(); query.Next())
        names << query.FieldByName(QStringLiteral("QUERYNAME")).AsString();
    query.Close();
    if (!BuilderServices().PickFromList)
        return {};
    const int chosen = BuilderServices().PickFromList(this, QStringLiteral("Select IView"), names, 2);
    return chosen >= 0 && chosen < names.size() ? names[chosen] : QString();
}

// ---- Document and IView commands -----------------------------------------------------------------------------

void TfrmBuilder::openVisualDesigner(const QString &mode, const QString &transId)
{
    // The caller has checked the CreateVisualDesigner hook and closed the previous editor; calling
    // an unset hook would throw. The inspector is created before the editor because editorContext
    // hands it over, and EditorKind is set before SyncToolBox, which chooses the tool page by it.
    pressArrow();
    EditMode = mode;
    EditorKind = QStringLiteral("DESIGNER");
    openInspector(EditorKind, false);
    m_designer = BuilderServices().CreateVisualDesigner(editorContext(Kind::Designer));
    if (transId.isEmpty())
        m_designer->StartNewDocument();
    else
        m_designer->OpenDocument(transId);
    SyncToolBox();
}

void TfrmBuilder::tbnNewClick()
{
    // The hook is tested first, so an open editor is not closed for a command that cannot go on.
    if (!BuilderServices().CreateVisualDesigner || !CloseOpenEditor(true))
        return;
    openVisualDesigner(QStringLiteral("NEW"), {});
}

// Leaves out group structures, so a choice made here also sets GroupStructureMode to false. In SQL
// a NULL type fits neither this condition nor the one in Open2Click.
QString TfrmBuilder::pickDocumentToOpen()
{
    return PickDocument(QStringLiteral("Open ") + TermEDoc, QStringLiteral("UCASE(EDOCTYPE)<>'M'"));
}

void TfrmBuilder::tbnOpenTStructDClick()
{
    if (!BuilderServices().CreateVisualDesigner || !CloseOpenEditor(true))
        return;
    // The previous editor is already closed at this point, so giving up the choice leaves no
    // editor open. Open2Click works the other way round.
    const QString transId = pickDocumentToOpen();
    if (!transId.isEmpty())
        openVisualDesigner(QStringLiteral("OPEN"), transId);
}

void TfrmBuilder::openTextInterface(const QString &mode, bool groupStructure, const QString &transId, bool clearDos)
{
    pressArrow();
    EditMode = mode;
    EditorKind = QStringLiteral("TI");
    // Opening an ordinary document forgets an earlier import. OpenKorvex65TStruct1Click passes
    // false, because the context it has just handed to the import is still needed by
    // MapFields1Click.
    if (clearDos) {
        DosContext = {};
        OpenDosMaster.Clear();
    }
    openInspector(EditorKind, groupStructure);
    m_ti = BuilderServices().CreateTextInterface(editorContext(Kind::TextInterface));
    // The mode and the database are set before ShowNew or OpenDocument, which start the work on
    // the document.
    m_ti->SetGroupStructure(groupStructure);
    m_ti->SetDatabaseName(m_dm->DatabaseName);
    if (transId.isEmpty())
        m_ti->ShowNew();
    else
        m_ti->OpenDocument(transId);
    SyncToolBox();
}

void TfrmBuilder::tbnNewTIClick()
{
    if (!BuilderServices().CreateTextInterface || !CloseOpenEditor(true))
        return;
    openTextInterface(QStringLiteral("NEW"), false, {}, true);
}

void TfrmBuilder::tbnopenTStructTIClick()
{
    if (!BuilderServices().CreateTextInterface || !CloseOpenEditor(true))
        return;
    const QString transId = pickDocumentToOpen();
    if (transId.isEmpty())
        return;
    openTextInterface(QStringLiteral("OPEN"), GroupStructureMode, transId, true);
}

void TfrmBuilder::mnuNewMatchDocClick()
{
    if (!BuilderServices().CreateTextInterface || !CloseOpenEditor(true))
        return;
    openTextInterface(QStringLiteral("NEW"), true, {}, false);
}

void TfrmBuilder::Open2Click()
{
    if (!BuilderServices().CreateTextInterface)
        return;
    // The pick comes before the open editor is closed.
    const QString transId = PickDocument(QStringLiteral("Open ") + TermEDoc, QStringLiteral("UCASE(EDOCTYPE)='M'"));
    if (transId.isEmpty() || !CloseOpenEditor(true))
        return;
    // The choice was limited to type 'M', so PickDocument has set GroupStructureMode to true by
    // now.
    openTextInterface(QStringLiteral("OPEN"), GroupStructureMode, transId, false);
}

// Closes the tree window and tells whether it was open, so that openReport can show it again. It
// must run before CloseOpenEditor, after which m_report no longer holds the old designer.
bool TfrmBuilder::freeIViewTree()
{
    const bool open = m_report && m_report->ObjectTreeViewOpen();
    if (open)
        m_report->CloseObjectTreeView();
    return open;
}

void TfrmBuilder::openReport(const QString &mode, const QString &name, bool treeOpen)
{
    // Reached with a designer still in place only if it did not report its close. It gets one more
    // chance to close, and an Exception from that is swallowed.
    if (!IViewDesignerClosed && m_report) {
        try {
            m_report->CloseEditor();
        } catch (const Exception &) {
            // An IView designer that fails to close is replaced all the same.
        }
    }
    EditMode = mode;
    EditorKind = QStringLiteral("REPORT");
    openInspector(EditorKind, false);
    // A designer that is still here is parked like a closed one and not destroyed on the spot, as
    // its code may still be running.
    if (m_report)
        m_closedEditors.push_back(std::move(m_report));
    m_report = BuilderServices().CreateReportDesigner(editorContext(Kind::Report));
    IViewDesignerClosed = false;
    // An empty name means a new IView. A stored name is passed on in lower case, so "StockList" is
    // opened as "stocklist".
    if (name.isEmpty())
        m_report->NewIView();
    else
        m_report->OpenIView(name.toLower());
    SyncToolBox();
    // The tree comes last, when the new designer already holds the IView that the tree is to show.
    if (treeOpen)
        m_report->ShowObjectTreeView();
}

void TfrmBuilder::tbnNewIViewClick()
{
    if (!BuilderServices().CreateReportDesigner)
        return;
    // The tree window of the IView designer being replaced is freed, and opened again for the new one.
    const bool treeOpen = freeIViewTree();
    if (!CloseOpenEditor(true))
        return;
    pressArrow();
    openReport(QStringLiteral("NEW"), {}, treeOpen);
}

void TfrmBuilder::tbnOpenIViewClick()
{
    if (!BuilderServices().CreateReportDesigner)
        return;
    const bool treeOpen = freeIViewTree();
    if (!CloseOpenEditor(true))
        return;
    // Without a choice the state is NOTHING and the kind "REPORT"; a failed pick leaves no editor state behind.
    EditorKind = QStringLiteral("REPORT");
    const QString name = PickIView();
    if (name.isEmpty())
        return;
    openReport(QStringLiteral("OPEN"), name, treeOpen);
}

void TfrmBuilder::tbnSaveClick()
{
    if (!editorOpen())
        return;
    // Runs before every kind of save. If it throws, the save below is not reached and run()
    // reports an Exception to the user.
    if (m_inspector)
        m_inspector->Inspector()->PrepareMatchForms();
    if (EditorKind == QLatin1String("TI") && m_ti)
        m_ti->SaveDocument();
    else if (EditorKind == QLatin1String("DESIGNER") && m_designer)
        m_designer->SaveDocument();
    else if (EditorKind == QLatin1String("REPORT"))
        mnuIViewSaveClick();
}

void TfrmBuilder::mnuIViewSaveClick()
{
    if (reportOpen())
        m_report->SaveIView();
}

void TfrmBuilder::mnuGroupStructureSaveClick()
{
    if (!editorOpen())
        return;
    if (m_inspector)
        m_inspector->Inspector()->PrepareMatchForms();
    // Only the text interface is saved here, because the Group Structure menu opens its documents
    // in that editor alone.
    if (EditorKind == QLatin1String("TI") && m_ti)
        m_ti->SaveDocument();
}

// The remove commands work without an editor, so the store takes its owner, database name and
// connection from the data module. BindConnection is called after all three are set.
void TfrmBuilder::bindStore(TStoreProperty &store)
{
    store.Owner = m_dm;
    store.DatabaseName = m_dm->DatabaseName;
    store.Database = &m_dm->FormwrightDB;
    store.BindConnection();
}

void TfrmBuilder::RemoveDocument()
{
    // The condition is built from GroupStructureMode before PickDocument runs, so the callers must
    // set the mode first; a choice then sets it anew from the document's type.
    const QString transId = PickDocument(QStringLiteral("Remove ") + TermEDoc,
                                         GroupStructureMode ? QStringLiteral("EDOCTYPE='M'") : QStringLiteral("EDOCTYPE='E'"));
    if (transId.isEmpty())
        return;
    if (MessageDlg(QStringLiteral("Do you want to remove ") + TermEDoc + QStringLiteral(" - ") + transId + QLatin1Char('?'),
                   TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    TStoreProperty store;
    bindStore(store);
    // If the deletion throws, the message below is skipped, so the user is not told of a removal
    // that did not take place.
    store.DeleteDocument(transId);
    ShowMessage(TermEDoc + QStringLiteral(" Removed"));
}

void TfrmBuilder::mnuTStructRemoveClick()
{
    GroupStructureMode = false;
    RemoveDocument();
}

void TfrmBuilder::mnuGroupStructureRemoveClick()
{
    GroupStructureMode = true;
    RemoveDocument();
}

void TfrmBuilder::mnuIViewRemoveClick()
{
    const QString name = PickIView();
    if (name.isEmpty())
        return;
    if (MessageDlg(QStringLiteral("Do you want to remove Report- ") + name + QLatin1Char('?'), TMsgDlgType::mtConfirmation,
                   mbYes | mbNo) != mrYes)
        return;
    TStoreProperty store;
    bindStore(store);
    store.RemoveQuery(name, true);
}

// Copies the open editor's work to another project and closes the editor. Only an editor of the
// kind the menu stands for is taken: the IView menu never copies a document, nor the other way
// round.
void TfrmBuilder::CopyTo(bool iview)
{
    IDesignEditor *editor = nullptr;
    if (iview && editorOpen() && EditorKind == QLatin1String("REPORT"))
        editor = m_report.get();
    else if (!iview && designerOpen())
        editor = m_designer.get();
    else if (!iview && textInterfaceOpen())
        editor = m_ti.get();
    if (!editor)
        return;
    const QString question = iview
        ? QStringLiteral("Information View will be closed after this operation. Do you want to continue?")
        : QStringLiteral("Transaction Structure will be closed after this operation. Do you want to continue?");
    if (MessageDlg(question, TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    // Without the Copy To dialog nothing is copied, so the editor stays open with its work.
    if (!BuilderServices().ShowCopyTo)
        return;
    BuilderServices().ShowCopyTo(this, *m_dm, iview);
    // Copy mode has to be set before the close, since TfrmEDocDesigner asks no save question in
    // that mode. The plain pointer stays good during CloseEditor, because editorClosed parks the
    // editor instead of destroying it.
    editor->SetCopyToMode(true);
    editor->CloseEditor();
}

// ---- Validity check and tool windows -------------------------------------------------------------------------

void TfrmBuilder::mnuValidityCheckClick()
{
    // The objects of the open document editor; with none open (or an IView designer) there is nothing to check.
    TDesignLists lists;
    // The lists describe objects that belong to the open editor, so they are fetched anew for each
    // check and not kept beyond it.
    if (EditorKind == QLatin1String("DESIGNER") && designerOpen())
        lists = m_designer->Lists();
    else if (EditorKind != QLatin1String("DESIGNER") && textInterfaceOpen())
        lists = m_ti->Lists();
    else
        return;
    auto check = std::make_unique<TIntegrityCheck>(m_dm, true, m_dm->DatabaseName);
    check->Objects = lists.Objects;
    check->Frames = lists.Frames;
    check->Selection = lists.Selection;
    check->Evaluator = lists.Evaluator;
    check->Document = lists.Document;
    if (check->CheckValidity()) {
        ShowMessage(QStringLiteral("No errors found."));
        return;
    }
    // open() returns at once and the window outlives this method, while the check ends with it.
    // That is why the report is written before the window opens, and why the window frees itself
    // when closed.
    auto *report = new TIntegrityReportWindow(this);
    report->setAttribute(Qt::WA_DeleteOnClose);
    check->WriteReport(*report);
    report->open();
}

// Fills the work area below the main window. With a work area 1040 high from the top and a main
// window frame 120 high, bottom() is 119, so the tool window starts at 120 and is 920 high.
void TfrmBuilder::placeToolWindow(QWidget *window)
{
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    const QRect frame = frameGeometry();
    window->setGeometry(area.left(), frame.bottom() + 1, area.width(), area.height() - frame.height());
}

// Keeps one window of each kind. The QPointer turns null when its window is destroyed, so the next
// call makes a new one; while it exists it is only brought to the front. It is taken by reference
// so that the caller's member remembers the new window.
void TfrmBuilder::showToolWindow(QPointer<QWidget> &window, const std::function<QWidget *(QWidget *)> &factory)
{
    if (window) {
        window->raise();
        window->activateWindow();
        return;
    }
    if (!factory)
        return;
    window = factory(this);
    placeToolWindow(window);
    window->show();
}

void TfrmBuilder::UserRights1Click()
{
    // Access control is not opened beside an editor. The library below has no such limit.
    if (editorOpen())
        return;
    showToolWindow(m_userManager, BuilderServices().CreateUserManager);
}

void TfrmBuilder::mnuLibraryClick()
{
    showToolWindow(m_library, BuilderServices().CreateLibrary);
}

void TfrmBuilder::mnuCreateProjectClick()
{
    ShowCreateProject();
}

void TfrmBuilder::btnShowHideFrames1Click()
{
    if (!designerOpen()) {
        // The click has already checked the button, so it is released again when there is no
        // designer to act on.
        btnShowHideFrames1->setChecked(false);
        return;
    }
    const bool hide = btnShowHideFrames1->isChecked();
    // The tip names what the next click will do: with the frames hidden and TermFrame at "DC" it
    // reads "Show DC".
    btnShowHideFrames1->setToolTip((hide ? QStringLiteral("Show ") : QStringLiteral("Hide ")) + TermFrame);
    m_designer->HideFrames(hide);
}

// In the visual designer the Field button sets a placing tool of 100 x 21; in the text interface
// the same button adds a "FIELD" row. Label and Button have no row kind and so do nothing in the
// text interface.
void TfrmBuilder::documentTool(const QString &kind, int width, int height, bool fixedSize, const QString &tiRow)
{
    if (!editorOpen())
        return;
    if (designerOpen())
        m_designer->SetTool(kind, width, height, fixedSize);
    else if (textInterfaceOpen() && !tiRow.isEmpty())
        m_ti->AddRow(tiRow);
}

void TfrmBuilder::reportTool(const QString &kind)
{
    if (editorOpen() && reportOpen())
        m_report->SetComponentKind(kind);
}

// ---- Migration -----------------------------------------------------------------------------------------------

void TfrmBuilder::OpenKorvex65TStruct1Click()
{
    if (!BuilderServices().ImportFromDos || !BuilderServices().CreateTextInterface || !CloseOpenEditor(true))
        return;
    // An empty ID means that nothing was imported. The former editor is closed by then and no new
    // one is opened.
    const QString transId = BuilderServices().ImportFromDos(this, false, DosContext);
    if (transId.isEmpty())
        return;
    openTextInterface(QStringLiteral("OPEN"), GroupStructureMode, transId, false);
}

void TfrmBuilder::MapFields1Click()
{
    // Mapping needs the text interface with its document open as well as a chosen source, because
    // it works on that editor's lists. If either is missing, the command does nothing.
    if (!textInterfaceOpen() || !DosContext.Chosen() || !BuilderServices().ShowDosToKorvexMap)
        return;
    BuilderServices().ShowDosToKorvexMap(this, m_dm->DatabaseName, DosContext, m_ti->Lists(), m_ti->Window());
}

void TfrmBuilder::MigrateMasterData1Click()
{
    if (!BuilderServices().ImportFromDos || !CloseOpenEditor(true))
        return;
    // The second argument sets this call apart from the import of a structure. The returned ID is
    // not used, as no document is opened afterwards.
    BuilderServices().ImportFromDos(this, true, DosContext);
}

// ---- Keys and close ------------------------------------------------------------------------------------------

bool TfrmBuilder::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the events of the whole application, so the cheap test on the type comes
    // first. run() keeps an Exception from leaving the filter and entering Qt's event dispatch.
    if (event->type() == QEvent::KeyPress && designerOpen()) {
        // Keys of the main window and its controls go to the visual designer's key handling first, once per key
        // (the event reaches the filter again for each parent it propagates to).
        auto *widget = qobject_cast<QWidget *>(watched);
        QWidget *focus = QApplication::focusWidget();
        if (widget && widget->window() == this && (widget == focus || (!focus && widget == this)))
            run([&] { m_designer->KeyDown(static_cast<QKeyEvent *>(event), this); });
    }
    // The key is not held back: after the designer has seen it, the control with the focus still
    // gets it. TfrmEDocDesigner's own filter differs and consumes the keys of its window.
    return QMainWindow::eventFilter(watched, event);
}

// The program may end only when the editor has closed. Its save question can be cancelled, or its
// close can fail with a message from run(); in both cases the editor is still open at the second
// test and the main window stays.
void TfrmBuilder::closeEvent(QCloseEvent *event)
{
    if (editorOpen()) {
        run([this] {
            if (EditorKind == QLatin1String("REPORT")) {
                if (m_report)
                    m_report->CloseEditor();
            } else {
                CloseEditor();
            }
        });
    }
    if (editorOpen()) {
        event->ignore();
        return;
    }
    event->accept();
    RequestTerminate();
}

#include "moc_uMainForm.cpp"
