/*
 * Runs the program's main bar, a frameless strip at the top of the work area that signs the user
 * in and then offers the menu explorer, the option search and the open-window switch. The first
 * show queues RunLoginSequence, whose form reports to LoginFinished; only an accepted login sets
 * LoggedIn, and FormActivate does nothing until then. Chosen options leave through DispatchOption,
 * while company functions come back through the hooks set in the constructor. The switch box
 * mirrors the OpenWindows list by index, so registering, removing or closing a window refills it.
 * closeEvent asks, closes the open windows, releases the connection and requests termination.
 */
#include "shell/pMain.h"

#include "foundation/OpenWindows.h"
#include "foundation/UPDM.h"
#include "foundation/Version.h"
#include "foundation/uConnection.h"
#include "foundation/uDispatch.h"
#include "foundation/uGeneralFunctions.h"
#include "foundation/uKorvexIni.h"
#include "foundation/uReadRes.h"
#include "foundation/uSkin.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "shell/CompanyDialogs.h"
#include "shell/ShellGlobals.h"
#include "shell/TfmIconbackground.h"
#include "shell/TfrmAbout.h"
#include "shell/UPassWordWindow.h"
#include "shell/uBackground.h"
#include "shell/uChangePasswordWindow.h"
#include "shell/uDebugFormWindow.h"
#include "shell/uGeneralFunctionsWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Set by the constructor and handed out by Instance(), which therefore returns null before the bar
// exists and after it is gone.
TKorvexForm *g_form = nullptr;

QToolButton *speedButton(const QString &name, const QString &text, const QString &hint, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    // A click leaves the keyboard focus where it was, for example in cboOption, whose focus
    // actOptionGo tests to decide what to run.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QLabel *label(const QString &name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

// Version texts compared part by part as whole numbers ("5.10" is newer than "5.8"). valid is false when a part
// of the required version is not a number.
int CompareVersions(const QString &program, const QString &required, bool *valid)
{
    const QStringList a = program.split(u'.');
    const QStringList b = required.split(u'.');
    *valid = true;
    // Holds one number for each part of the required version, 0 for a part that does not parse, so
    // its indexes match those of b.
    QList<int> bs;
    for (const QString &part : b) {
        bool ok = false;
        bs.append(part.trimmed().toInt(&ok));
        if (!ok || part.trimmed().isEmpty())
            *valid = false;
    }
    // The first differing part decides, and missing parts count as 0: "5.8" against "5.8.0" gives
    // 0, while "5.10" against "5.8" stops at the second part with 10 over 8 and returns 1.
    for (qsizetype i = 0; i < qMax(a.size(), b.size()); ++i) {
        const int x = i < a.size() ? a.at(i).toInt() : 0;
        const int y = i < bs.size() ? bs.at(i) : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

} // namespace

// Resets the shared shell and skin state before the controls are built, then hangs this form into
// the dispatcher and the company hooks. Those callbacks hold this pointer, so whatever is
// registered here has to be taken out again in the destructor.
TKorvexForm::TKorvexForm(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TKorvexForm"));
    setWindowTitle(QStringLiteral("Korvex"));
    g_form = this;

    Shell() = ShellGlobals();
    // Tracing depends on the entry having some text, not on what the text says: a value of "0"
    // turns it on as well.
    Current().TraceOn = !ReadIniValue(QString::fromLatin1(KorvexIniKey::TraceAppLoad)).isEmpty();
    Skin() = TSkin();
    Skin().Load(QStringLiteral("Default"));
    buildControls();
    ScaleFormToSkin(this);
    // The switch box starts without items, so the window list has to start empty too for their
    // indexes to agree.
    OpenWindows::Instance().Clear();
    // The dispatcher's follow-up steps after the company functions.
    RegisterOptionHandler(QStringLiteral("ShowCompanyCaption"), [this](const QString &) { ShowCompanyCaption(); });
    RegisterCompanyOptionHandlers();
    // A reference to the shared hooks, so the assignments below take effect for the company
    // functions at once.
    TCompanyHooks &hooks = CompanyHooks();
    hooks.SignedInProject = [] {
        TPDM *pdm = TPDM::Instance();
        return pdm ? pdm->ProjectName : QString();
    };
    hooks.SwitchLogin = [this](const QString &) { return SwitchLogin(); };
    hooks.CheckLogin = [this](const QString &id, const QString &databaseName) { return CheckLogin(id, databaseName); };
    hooks.RebuildExplorer = [this] { RebuildExplorer(); };
    // The explorer does not exist before the sign-in and is deleted on closing, so the hook has to
    // cope with a null pointer.
    hooks.CollapseExplorer = [this] {
        if (m_explorer)
            m_explorer->CollapseExplorer(nullptr);
    };
    Shell().ExplorerNarrowWidth = 30;
    // A starting value only; FormActivate replaces it with a third of the work area after the
    // sign-in.
    Shell().ExplorerWidth = 128;
    // Remembers the window the user last worked in. The main bar itself, popups, tool tips and a
    // loss of focus to no window are skipped, so clicking the minimise button on the bar does not
    // overwrite the window that RestoreApplication has to bring back.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *window) {
        if (!window || window == windowHandle() || window->type() == Qt::Popup || window->type() == Qt::ToolTip)
            return;
        // The signal delivers a QWindow, while the rest of the form works with widgets, so the
        // owning top-level widget is looked up by its window handle.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->windowHandle() == window)
                m_lastActive = w;
    });
    if (QScreen *screen = QGuiApplication::primaryScreen())
        connect(screen, &QScreen::availableGeometryChanged, this, [this] {
            // Before the sign-in there is no explorer to size, and RunLoginSequence docks the bar
            // by itself.
            if (Shell().AppEnding || !LoggedIn)
                return;
            // On a work area 1920 wide this gives 640. RebuildExplorer applies the stored width to
            // the explorer the next time it runs.
            Shell().ExplorerWidth = qRound(WorkArea().width() / 3.0);
            DockMainForm();
        });
}

TKorvexForm::~TKorvexForm()
{
    // The tool bar shown here belongs to an open window: it goes home before the main bar's parts are freed.
    SendToolBarHome();
    // After a normal close these pointers are already null, because closeEvent deleted the
    // windows, and deleting null does nothing. The deletes matter when the form is destroyed
    // without having been closed.
    delete m_explorer.data();
    delete m_backdrop.data();
    delete m_debug.data();
    OpenWindows::Instance().Clear();
    // The handlers, the hooks and the menu handler below hold this pointer. Left in place, the
    // next company function or menu choice would call into a destroyed form.
    UnregisterOptionHandler(QStringLiteral("ShowCompanyCaption"));
    for (const char *routine : {"ShowCompanyEditor", "ShowCompanySelect", "ShowDeleteCompany"})
        UnregisterOptionHandler(QString::fromLatin1(routine));
    CompanyHooks() = TCompanyHooks();
    if (TPDM *pdm = TPDM::Instance())
        pdm->MenuHandler = nullptr;
    // Cleared only while it still points here, so that a form created later does not lose its
    // registration when an older one is destroyed.
    if (g_form == this)
        g_form = nullptr;
}

TKorvexForm *TKorvexForm::Instance()
{
    return g_form;
}

TfmBackGround *TKorvexForm::Explorer() const
{
    return m_explorer;
}

TfmIconbackground *TKorvexForm::Backdrop() const
{
    return m_backdrop;
}

TfrmDebug *TKorvexForm::TraceWindow() const
{
    return m_debug;
}

// Null before the login sequence has run and again once the finished form has been deleted, so
// callers have to test the result.
TFPassWord *TKorvexForm::LoginForm() const
{
    return m_login;
}

// Creates the controls from top to bottom, lays out the three rows and connects buttons and
// shortcuts. The option bar gets no layout; pnlSearchResize places its parts by hand.
void TKorvexForm::buildControls()
{
    // Title bar: logo, title, company, user, minimise and close.
    pnlTitleBar = new QWidget(this);
    pnlTitleBar->setObjectName(QStringLiteral("pnlTitleBar"));
    pnlTitleBar->setFixedHeight(24);
    imgTitleBarLogo = label(QStringLiteral("imgTitleBarLogo"), QString(), pnlTitleBar);
    imgTitleBarLogo->setMaximumHeight(22);
    imgTitleBarLogo->setScaledContents(false);
    lblKorvexTitle = label(QStringLiteral("lblKorvexTitle"), QStringLiteral("Korvex   "), pnlTitleBar);
    lblCompName = label(QStringLiteral("lblCompName"), QString(), pnlTitleBar);
    stUserName = label(QStringLiteral("stUserName"), QString(), pnlTitleBar);
    imgDeveloperLogo = label(QStringLiteral("imgDeveloperLogo"), QString(), pnlTitleBar);
    imgDeveloperLogo->setMaximumHeight(22);
    imgDeveloperLogo->hide();
    // ApplyMainFormSkin reaches this panel as the parent of imgMin to give it the end colour of
    // the title bar, so the buttons have to stay its direct children.
    auto *pnlMinClose = new QWidget(pnlTitleBar);
    pnlMinClose->setObjectName(QStringLiteral("pnlMinClose"));
    imgMin = speedButton(QStringLiteral("imgMin"), QStringLiteral("_"), QStringLiteral("Minimize "), pnlMinClose);
    imgClose = speedButton(QStringLiteral("imgClose"), QStringLiteral("X"), QStringLiteral("Close"), pnlMinClose);
    auto *minClose = new QHBoxLayout(pnlMinClose);
    minClose->setContentsMargins(4, 0, 4, 0);
    minClose->addWidget(imgMin);
    minClose->addWidget(imgClose);
    auto *title = new QHBoxLayout(pnlTitleBar);
    title->setContentsMargins(4, 0, 0, 0);
    title->addWidget(imgTitleBarLogo);
    title->addWidget(lblKorvexTitle);
    title->addWidget(lblCompName);
    title->addStretch();
    title->addWidget(stUserName);
    title->addWidget(imgDeveloperLogo);
    title->addWidget(pnlMinClose);

    // Tool row: the four buttons and the host of the front window's tool bar.
    auto *toolRow = new QWidget(this);
    toolRow->setObjectName(QStringLiteral("pnlToolRow"));
    toolRow->setFixedHeight(22);
    sbtnMenu = speedButton(QStringLiteral("sbtnMenu"), QStringLiteral("Menu"), QStringLiteral("Open Menu Tree (F2)"), toolRow);
    sbtnChangePassword = speedButton(QStringLiteral("sbtnChangePassword"), QStringLiteral("Change Password"),
                                     QStringLiteral("Change your login password"), toolRow);
    sbtnHelp = speedButton(QStringLiteral("sbtnHelp"), QStringLiteral("Help"), QString(), toolRow);
    sbtnHelp->setEnabled(false);
    sbtnAbout = speedButton(QStringLiteral("sbtnAbout"), QStringLiteral("About"), QString(), toolRow);
    pnlTb = new QWidget(toolRow);
    pnlTb->setObjectName(QStringLiteral("pnlTb"));
    // ShowToolPanel adds the front window's tool bar through pnlTb->layout(), so this layout has
    // to exist even though it starts empty.
    auto *tbLayout = new QHBoxLayout(pnlTb);
    tbLayout->setContentsMargins(0, 0, 0, 0);
    auto *tools = new QHBoxLayout(toolRow);
    tools->setContentsMargins(4, 0, 4, 0);
    for (QToolButton *b : {sbtnMenu, sbtnChangePassword, sbtnHelp, sbtnAbout})
        tools->addWidget(b);
    tools->addWidget(pnlTb, 1);

    // Option bar: the option search on the left half, the switch box on the right half (placed on resize).
    pnlSearch = new QWidget(this);
    pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
    pnlSearch->setFixedHeight(25);
    lblOption = label(QStringLiteral("lblOption"), QStringLiteral("Option"), pnlSearch);
    cboOption = new QComboBox(pnlSearch);
    cboOption->setObjectName(QStringLiteral("cboOption"));
    cboOption->setEditable(true);
    // Typed search text must not become an item, or the box would no longer show the same entries
    // as the explorer's OptionSearchList.
    cboOption->setInsertPolicy(QComboBox::NoInsert);
    cboOption->setToolTip(QStringLiteral("Search Option (F4)"));
    sbtnOptionGo = speedButton(QStringLiteral("sbtnOptionGo"), QStringLiteral("Go"),
                               QStringLiteral("Load the selected option (F12)"), pnlSearch);
    sbtnFindInMenuTree = speedButton(QStringLiteral("sbtnFindInMenuTree"), QStringLiteral("Find"),
                                     QStringLiteral("Locate selected option in menu tree (F3)"), pnlSearch);
    pnlSwitch = new QWidget(pnlSearch);
    pnlSwitch->setObjectName(QStringLiteral("pnlSwitch"));
    lblSwitch = label(QStringLiteral("lblSwitch"), QStringLiteral("Switch to"), pnlSwitch);
    cboSwitch = new QComboBox(pnlSwitch);
    cboSwitch->setObjectName(QStringLiteral("cboSwitch"));
    cboSwitch->setToolTip(QStringLiteral("Switch between open windows (F5)"));
    sbtnSwitchGo = speedButton(QStringLiteral("sbtnSwitchGo"), QStringLiteral("Go"),
                               QStringLiteral("Load the selected option (F12)"), pnlSwitch);
    // Keyboard twins of the Go and Find buttons, outside the visible area.
    btnOptionGo = new QPushButton(this);
    btnOptionGo->setObjectName(QStringLiteral("btnOptionGo"));
    btnFind = new QPushButton(this);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    btnSwitchGo = new QPushButton(this);
    btnSwitchGo->setObjectName(QStringLiteral("btnSwitchGo"));
    for (QPushButton *b : {btnOptionGo, btnFind, btnSwitchGo})
        b->setGeometry(0, -50, 20, 20);
    // The panel is a plain widget without a class of its own, so the form watches its resize
    // events here and places the children from eventFilter.
    pnlSearch->installEventFilter(this);
    // There is nothing to switch between yet; RefreshSwitchBox shows the panel once a second
    // window is open.
    SetSwitchPanelVisible(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 2);
    layout->setSpacing(0);
    layout->addWidget(pnlTitleBar);
    layout->addWidget(toolRow);
    layout->addWidget(pnlSearch);
    resize(800, MainBarHeight + MainBarGap);

    connect(imgMin, &QToolButton::clicked, this, &TKorvexForm::MinimizeApplication);
    // Goes through close() so that closeEvent can ask the user and let open windows refuse.
    connect(imgClose, &QToolButton::clicked, this, &QWidget::close);
    connect(sbtnMenu, &QToolButton::clicked, this, &TKorvexForm::sbtnMenuClick);
    connect(sbtnChangePassword, &QToolButton::clicked, this, &TKorvexForm::sbtnChangePasswordClick);
    connect(sbtnAbout, &QToolButton::clicked, this, &TKorvexForm::sbtnAboutClick);
    connect(sbtnOptionGo, &QToolButton::clicked, this, &TKorvexForm::OptionGo);
    connect(btnOptionGo, &QPushButton::clicked, this, &TKorvexForm::OptionGo);
    connect(sbtnFindInMenuTree, &QToolButton::clicked, this, &TKorvexForm::FindInMenuTree);
    connect(btnFind, &QPushButton::clicked, this, &TKorvexForm::FindInMenuTree);
    connect(sbtnSwitchGo, &QToolButton::clicked, this, &TKorvexForm::SwitchGo);
    connect(btnSwitchGo, &QPushButton::clicked, this, &TKorvexForm::SwitchGo);

    addAction(QStringLiteral("actSelectOption"), QKeySequence(Qt::CTRL | Qt::Key_F4), &TKorvexForm::actSelectOption);
    addAction(QStringLiteral("actSelectSwitch"), QKeySequence(Qt::CTRL | Qt::Key_F5), &TKorvexForm::actSelectSwitch);
    addAction(QStringLiteral("actOptionGo"), QKeySequence(Qt::CTRL | Qt::Key_F12), &TKorvexForm::actOptionGo);
    addAction(QStringLiteral("actFindInMenuTree"), QKeySequence(Qt::CTRL | Qt::Key_F3), &TKorvexForm::FindInMenuTree);
    addAction(QStringLiteral("actMenu"), QKeySequence(Qt::CTRL | Qt::Key_F2), &TKorvexForm::sbtnMenuClick);
    addAction(QStringLiteral("actdebug"), QKeySequence(Qt::CTRL | Qt::Key_F11), &TKorvexForm::actdebug);
}

// Creates a named action with its shortcut and connects it to a method of this form. The method
// hides QWidget::addAction, which is why the base version is called by its full name; without that
// call the action would belong to no widget and its shortcut would not fire.
QAction *TKorvexForm::addAction(const QString &name, const QKeySequence &key, void (TKorvexForm::*slot)())
{
    auto *action = new QAction(this);
    action->setObjectName(name);
    action->setShortcut(key);
    // The keys work from every window of the program, as they do from the main bar.
    action->setShortcutContext(Qt::ApplicationShortcut);
    connect(action, &QAction::triggered, this, slot);
    QWidget::addAction(action);
    return action;
}

void TKorvexForm::ApplyMainFormSkin()
{
    TSkin &skin = Skin();
    skin.ApplySection(QStringLiteral("pMain"));
    SetWidgetColours(this, skin.ToolBarColor);
    for (QComboBox *box : {cboOption, cboSwitch})
        ApplyInputBoxSkin(box);
    SetWidgetColours(pnlTitleBar, skin.TitleBarStartColor);
    SetWidgetColours(imgMin->parentWidget(), skin.TitleBarEndColor);
    QFont labelFont(skin.LabelFont);
    // The skin's label font is used with the point size of this form, so the labels keep the size
    // of the text around them.
    labelFont.setPointSize(font().pointSize());
    for (QLabel *l : {lblOption, lblSwitch, lblKorvexTitle})
        l->setFont(labelFont);
}

// Starts the login exactly once. Later shows are stopped by m_loginStarted, and spontaneous
// events, which come from the window system, for instance on restoring, do not count as a first
// show.
void TKorvexForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_loginStarted || event->spontaneous())
        return;
    m_loginStarted = true;
    ApplyMainFormSkin();
    // The login runs from the event loop, once the main bar is on the screen.
    QMetaObject::invokeMethod(this, &TKorvexForm::RunLoginSequence, Qt::QueuedConnection);
}

// First half of the sign-in: prepares the trace window, reads the branding, docks the bar and
// shows the login form. It returns while the form is still open; LoginFinished carries on from
// there.
void TKorvexForm::RunLoginSequence()
{
    if (!m_debug)
        m_debug = new TfrmDebug(this);
    if (Current().TraceOn)
        m_debug->show();
    // Cleared before the form is shown, so that activating the bar during the login cannot make
    // FormActivate create the explorer.
    LoggedIn = false;
    MenuNodes.clear();
    if (Shell().AppEnding)
        return;

    delete m_login.data();
    m_login = new TFPassWord(this);
    QImage titleLogo;
    // On failure ReadBranding has already begun to end the program, so only the unused form is
    // left to remove.
    if (!ReadBranding(*m_login, &titleLogo)) {
        delete m_login.data();
        return;
    }
    // Scaled by height with the width following: a picture of 200 by 44 becomes 100 by 22, which
    // fits the label's maximum height of 22.
    imgTitleBarLogo->setPixmap(QPixmap::fromImage(titleLogo).scaledToHeight(22, Qt::SmoothTransformation));
    lblKorvexTitle->setText(Current().TitleText);

    // The bar takes its place at the top before the login is centred on the screen below it.
    DockMainForm();
    // Modal, but not waited on: the sequence goes on when the login form is done.
    m_login->setWindowModality(Qt::ApplicationModal);
    // Queued, so LoginFinished runs from the event loop after the dialog has finished handling its
    // own closing.
    connect(m_login, &QDialog::finished, this, &TKorvexForm::LoginFinished, Qt::QueuedConnection);
    m_login->show();
}

// Reads the branding file once for both pictures: the login logo goes straight to the given form,
// the title bar logo to titleBarLogo. A false result means EndApplication has already been called,
// and the caller has to return without going on.
bool TKorvexForm::ReadBranding(TFPassWord &login, QImage *titleBarLogo)
{
    QImage loginLogo;
    TReadRes res;
    res.TitleBarImage = titleBarLogo;
    res.LoginImage = &loginLogo;
    if (!res.ReadBrandingFile()) {
        EndApplication();
        return false;
    }
    login.SetLoginLogo(loginLogo);
    return true;
}

// Signs in to another company beside the running session and waits for the answer in a nested
// event loop. The three results let the caller tell a user who cancelled from a program that is
// ending.
TCompanyLoginResult TKorvexForm::SwitchLogin()
{
    // The chosen company is already the last login, so the form proposes it.
    TFPassWord login(this);
    if (!ReadBranding(login))
        return TCompanyLoginResult::Ending;
    login.SetSwitchMode();
    const int result = login.exec();
    // Tested before the dialog result, because the program may have begun to end while exec() was
    // running; a rejected form would otherwise be reported as a plain cancel.
    if (Shell().AppEnding)
        return TCompanyLoginResult::Ending;
    if (result != QDialog::Accepted)
        return TCompanyLoginResult::Cancelled;
    // Another user may have signed in to the new company, so the name on the title bar is taken
    // afresh.
    if (TPDM *pdm = TPDM::Instance())
        stUserName->setText(pdm->UserName.toUpper() + QStringLiteral("  "));
    return TCompanyLoginResult::SignedIn;
}

// Returns true only for an accepted form. Unreadable branding and a cancelled form both give
// false, and nothing on the main bar changes.
bool TKorvexForm::CheckLogin(const QString &companyId, const QString &databaseName)
{
    TFPassWord login(this);
    if (!ReadBranding(login))
        return false;
    login.SetCheckMode(companyId, databaseName);
    return login.exec() == QDialog::Accepted;
}

// Rebuilds the menu for the current company. The option box is filled last, since it copies the
// search list that belongs to the explorer. Before the sign-in there is no explorer and the call
// does nothing.
void TKorvexForm::RebuildExplorer()
{
    if (!m_explorer)
        return;
    m_explorer->resize(Shell().ExplorerWidth, m_explorer->height());
    m_explorer->RebuildExplorer();
    m_explorer->show();
    m_explorer->raise();
    FillOptionBox();
}

// Needs an existing explorer and does not test for it; both callers make sure of that.
void TKorvexForm::FillOptionBox()
{
    cboOption->clear();
    cboOption->addItems(m_explorer->OptionSearchList);
    // Adding items to an empty box selects the first one. Going back to -1 leaves the search field
    // blank, so Go does not start an option nobody chose.
    cboOption->setCurrentIndex(-1);
}

// Second half of the sign-in. A rejected login ends the program, and so does a version that is too
// old; otherwise the user, the company and the menu handler are set and the explorer is created
// through FormActivate.
void TKorvexForm::LoginFinished(int result)
{
    if (m_login)
        m_login->deleteLater();
    if (result != QDialog::Accepted) {
        // The program may already be ending when the form is rejected, and it should not be ended
        // a second time.
        if (!Shell().AppEnding)
            EndApplication();
        return;
    }
    // A refused version has already started the end of the program. LoggedIn stays false, which
    // keeps FormActivate from building anything in the meantime.
    if (!CheckRequiredVersion())
        return;
    LoggedIn = true;
    if (TPDM *pdm = TPDM::Instance()) {
        pdm->MenuOwner = this;
        pdm->MenuHandler = [this](QObject *item) { OnMenuOption(item); };
        stUserName->setText(pdm->UserName.toUpper() + QStringLiteral("  "));
    }
    ShowCompanyCaption();
    activateWindow();
    // Called directly because activateWindow() brings no activation event when the bar is already
    // active. If an event does follow, the second run finds the explorer and creates nothing.
    FormActivate();
}

// Compares the program's version with the reqrte field of the control table. Without a data
// module, an active table, the field or a value in it there is no requirement, and the answer is
// true.
bool TKorvexForm::CheckRequiredVersion()
{
    TPDM *pdm = TPDM::Instance();
    if (!pdm || !pdm->Control->Active() || !pdm->Control->HasField(QStringLiteral("reqrte")))
        return true;
    const QString required = pdm->Control->FieldByName(QStringLiteral("reqrte")).AsString().trimmed();
    if (required.isEmpty())
        return true;
    bool valid = false;
    const QString program = QString::fromLatin1(KorvexVersion);
    // A requirement that is not fully numeric is refused even if the comparison favours the
    // program: "5.x" is read as 5.0, so 5.10 compares as newer, but valid is false.
    // CompareVersions has to stand on the left, as it sets valid.
    if (CompareVersions(program, required, &valid) >= 0 && valid)
        return true;
    ShowMessage(QStringLiteral("Version ") + required + QStringLiteral(" is required to run this application. But the current version is ")
                + program + QStringLiteral("."));
    EndApplication();
    return false;
}

// Shows the company name with its financial year in brackets, as in "Name (start-end)". It reads
// the current values, so it has to run after a company change has stored them.
void TKorvexForm::ShowCompanyCaption()
{
    const CurrentValues &v = Current();
    lblCompName->setText(v.CompanyName + QStringLiteral(" (") + v.FinYrSt.toString(ShortDateFormat) + QStringLiteral("-")
                         + v.FinYrEd.toString(ShortDateFormat) + QStringLiteral(")"));
}

void TKorvexForm::DockMainForm()
{
    const QRect area = WorkArea();
    setGeometry(area.left(), area.top(), area.width(), MainBarHeight + MainBarGap);
}

// Runs on each activation of the bar after the sign-in. Docking, colours and the developer logo
// are renewed every time; the part after the explorer test runs only while there is no explorer.
void TKorvexForm::FormActivate()
{
    if (Shell().AppEnding || !LoggedIn)
        return;
    Shell().ExplorerWidth = qRound(WorkArea().width() / 3.0);
    DockMainForm();
    ResetColourGlobals();
    const QString folder = Current().ProgramPath;
    const QString developerLogo = IniFile::resolveFileName(folder, QStringLiteral("Developerlogo.bmp"));
    if (QFileInfo(developerLogo).isFile()) {
        imgDeveloperLogo->setPixmap(QPixmap(developerLogo).scaledToHeight(22));
        imgDeveloperLogo->show();
    }
    if (m_explorer)
        return;
    // Tested separately from the explorer, so a backdrop that is already there is kept when only
    // the explorer has to be created.
    if (!m_backdrop) {
        m_backdrop = new TfmIconbackground(this);
        const QString companyLogo = IniFile::resolveFileName(folder, QStringLiteral("Companylogo.bmp"));
        if (QFileInfo(companyLogo).isFile())
            m_backdrop->SetPicture(QImage(companyLogo));
        m_backdrop->lower();
        m_backdrop->show();
    }
    m_explorer = new TfmBackGround(this);
    m_explorer->OnOption = [this](const QString &path, const QString &type) { OnTreeOption(path, type); };
    // The explorer works on this form's own node list through a pointer, so it must not outlive
    // the form; closeEvent and the destructor both delete it.
    m_explorer->MenuNodes = &MenuNodes;
    m_explorer->resize(Shell().ExplorerWidth, m_explorer->height());
    m_explorer->show();
    m_explorer->raise();
    FillOptionBox();
}

void TKorvexForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
    // The event also arrives when the bar is being minimised. Only a change from minimised to not
    // minimised brings the hidden windows back.
    if (event->type() == QEvent::WindowStateChange && !isMinimized()
        && (static_cast<QWindowStateChangeEvent *>(event)->oldState() & Qt::WindowMinimized))
        RestoreApplication();
}

// The user can say no, and so can each open window; either keeps the program running. When the
// program is already ending or this form has closed before, the questions are skipped.
void TKorvexForm::closeEvent(QCloseEvent *event)
{
    if (!Shell().AppEnding && !m_closed) {
        const int answer = MessageDlg(QStringLiteral("Do you want to close ") + lblKorvexTitle->text() + QStringLiteral("?"),
                                      TMsgDlgType::mtConfirmation, mbYes | mbNo);
        if (answer != mrYes) {
            event->ignore();
            return;
        }
        // Each open window closes first and may keep the program open: a window with unsaved changes asks.
        const QList<TOpenWindow> windows = OpenWindows::Instance().Windows();
        // The loop runs over a copy, because a closing window can take itself off the list. If a
        // window refuses, those closed before it stay closed.
        for (const TOpenWindow &open : windows)
            if (auto *window = qobject_cast<QWidget *>(open.Window.data()); window && !window->close()) {
                event->ignore();
                return;
            }
    }
    // Set before the clean-up, so a further close event, such as one during termination, does not
    // ask the user again.
    m_closed = true;
    // Follows the closing of the open windows, which may still need the connection to save their
    // changes.
    ReleaseConnection();
    delete m_debug.data();
    delete m_explorer.data();
    delete m_backdrop.data();
    event->accept();
    RequestTerminate();
}

bool TKorvexForm::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed: the base class result is returned, so the panel still handles
    // its own resize.
    if (watched == pnlSearch && event->type() == QEvent::Resize)
        pnlSearchResize();
    return QWidget::eventFilter(watched, event);
}

// Splits the panel in halves. With a width of 1000, h is 500: cboOption runs from 56 to 425, Go
// starts at 427 and Find at 460, ending at 495; pnlSwitch starts at 500. The qMax calls keep the
// boxes 40 wide once h falls below 170.
void TKorvexForm::pnlSearchResize()
{
    const int h = pnlSearch->width() / 2;
    const int rowHeight = 22;
    lblOption->setGeometry(4, 2, 50, rowHeight);
    cboOption->setGeometry(56, 2, qMax(40, h - 130), rowHeight);
    sbtnOptionGo->setGeometry(cboOption->geometry().right() + 2, 2, 32, rowHeight);
    sbtnFindInMenuTree->setGeometry(sbtnOptionGo->geometry().right() + 2, 2, 36, rowHeight);
    pnlSwitch->setGeometry(h, 0, qMax(60, h - 15), pnlSearch->height());
    lblSwitch->setGeometry(4, 2, 60, rowHeight);
    cboSwitch->setGeometry(66, 2, qMax(40, h - 130), rowHeight);
    sbtnSwitchGo->setGeometry(cboSwitch->geometry().right() + 2, 2, 32, rowHeight);
}

void TKorvexForm::SetSwitchPanelVisible(bool visible)
{
    for (QWidget *w : {static_cast<QWidget *>(lblSwitch), static_cast<QWidget *>(cboSwitch),
                       static_cast<QWidget *>(sbtnSwitchGo)})
        w->setVisible(visible);
    pnlSwitch->setVisible(visible);
}

void TKorvexForm::RefreshSwitchBox()
{
    // Drawn from the open-window list itself, so item i is always window i.
    const QStringList captions = OpenWindows::Instance().Captions();
    // Clearing loses the selection, and refilling selects the first item. Callers that want
    // another selection have to set it after this call.
    cboSwitch->clear();
    cboSwitch->addItems(captions);
    // A single open window leaves nothing to switch to, so the panel appears from the second one
    // on.
    SetSwitchPanelVisible(captions.size() > 1);
}

// Adds a window to the list and the switch box, puts its tool bar on the main bar and selects it.
// A null tool bar is allowed and leaves the tool bar area empty.
void TKorvexForm::RegisterOpenWindow(QWidget *window, const QString &kind, const QString &caption, QWidget *toolBar)
{
    OpenWindows::Instance().RegisterOpenWindow(window, kind, caption);
    // A window destroyed without unregistering leaves the list and the box at once.
    if (window)
        connect(window, &QObject::destroyed, this, [this, window] {
            OpenWindows::Instance().RemoveOpenWindow(window);
            RefreshSwitchBox();
        });
    RefreshSwitchBox();
    ShowToolPanel(window, toolBar);
    cboSwitch->setCurrentIndex(cboSwitch->count() - 1);
}

void TKorvexForm::RemoveOpenWindow(QWidget *window)
{
    OpenWindows::Instance().RemoveOpenWindow(window);
    // Read before the refill, which would lose it. With three windows and item 2 selected, two
    // remain and qMin(2, 1) selects item 1; with no window left the result is -1.
    const int selected = cboSwitch->currentIndex();
    RefreshSwitchBox();
    cboSwitch->setCurrentIndex(qMin(selected, cboSwitch->count() - 1));
}

void TKorvexForm::CloseOpenWindow(QWidget *window)
{
    // The list's own choice of the window that comes to the front: the last one still alive.
    QObject *front = OpenWindows::Instance().CloseOpenWindow(window);
    RefreshSwitchBox();
    // No entry is marked after a close; SwitchGo ignores the index -1.
    cboSwitch->setCurrentIndex(-1);
    SendToolBarHome();
    if (auto *last = qobject_cast<QWidget *>(front)) {
        last->show();
        last->raise();
        last->activateWindow();
    }
}

// Gives the tool bar on the main bar back to the window part it came from. Without this it would
// remain a child of pnlTb and be missing from its own window.
void TKorvexForm::SendToolBarHome()
{
    if (m_currentToolBar) {
        QWidget *home = m_toolBarHomes.value(m_currentToolBar.data());
        // Changing the parent hides a widget, so it is shown again below. Without a home it
        // becomes a top-level widget and stays hidden, since showing it would open it as a window
        // of its own.
        m_currentToolBar->setParent(home);
        if (home)
            m_currentToolBar->show();
    }
    m_currentToolBar = nullptr;
}

void TKorvexForm::ShowToolPanel(QWidget *, QWidget *toolBar)
{
    // A bar that is already here stays, which avoids sending it home only to fetch it back.
    if (m_currentToolBar != toolBar)
        SendToolBarHome();
    m_currentToolBar = toolBar;
    if (!toolBar)
        return;
    // A tool bar's home is the window part it had when it first came here, kept for good: showing the bar again
    // while it sits on the main bar must not make the main bar its home.
    if (!m_toolBarHomes.contains(toolBar)) {
        m_toolBarHomes.insert(toolBar, toolBar->parentWidget());
        // The map is keyed by address. Without this removal a later tool bar created at the same
        // address would inherit the home of the destroyed one.
        connect(toolBar, &QObject::destroyed, this, [this, toolBar] { m_toolBarHomes.remove(toolBar); });
    }
    toolBar->setParent(pnlTb);
    pnlTb->layout()->addWidget(toolBar);
    toolBar->show();
}

void TKorvexForm::OnTreeOption(const QString &menuPath, const QString &optionType)
{
    DispatchOption(menuPath, optionType);
    // Tested after the dispatch, because the option just run may have led to the explorer being
    // deleted.
    if (m_explorer)
        m_explorer->OptionOpened = true;
}

// Builds the same kind of path for a menu item that the tree supplies for its options. An action
// "Open" in the menu "File" below "Main" gives "Main\File\Open"; the action's object name is
// passed as the option type.
void TKorvexForm::OnMenuOption(QObject *menuItem)
{
    QStringList captions;
    auto *action = qobject_cast<QAction *>(menuItem);
    if (!action)
        return;
    captions.prepend(action->text());
    // The parent and grandparent menus, each when present and not empty.
    QObject *parent = action->parent();
    // At most two levels are climbed. A parent without a title adds nothing to the path but still
    // uses up its level.
    for (int level = 0; level < 2 && parent; ++level) {
        const QString title = parent->property("title").toString();
        if (!title.isEmpty())
            captions.prepend(title);
        parent = parent->parent();
    }
    DispatchOption(captions.join(QLatin1Char('\\')), menuItem->objectName());
}

void TKorvexForm::sbtnMenuClick()
{
    if (!m_explorer)
        return;
    m_explorer->show();
    m_explorer->raise();
    m_explorer->activateWindow();
}

void TKorvexForm::sbtnChangePasswordClick()
{
    TPDM *pdm = TPDM::Instance();
    if (!pdm)
        return;
    auto *dialog = new TfrmChangePassword(this);
    dialog->DatabaseName = pdm->DatabaseName;
    dialog->UserName = pdm->UserName;
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
}

void TKorvexForm::sbtnAboutClick()
{
    auto *about = new TfrmAbout(this);
    about->setAttribute(Qt::WA_DeleteOnClose);
    // Without an active control table or its verno field, VersionText keeps the value the dialog
    // gave it.
    if (TPDM *pdm = TPDM::Instance(); pdm && pdm->Control->Active() && pdm->Control->HasField(QStringLiteral("verno")))
        about->VersionText = pdm->Control->FieldByName(QStringLiteral("verno")).AsString();
    about->setWindowModality(Qt::ApplicationModal);
    about->show();
}

// Searches by the text and not by the box's index, because the box is editable and typed text need
// not have selected an item. The match is exact, including case; the first of several equal texts
// wins, and -1 stands for no match.
void TKorvexForm::OptionGo()
{
    if (!m_explorer)
        return;
    const int index = m_explorer->OptionSearchList.indexOf(cboOption->currentText());
    m_explorer->OpenOption(m_explorer->OptionItem(index));
}

void TKorvexForm::FindInMenuTree()
{
    if (!m_explorer)
        return;
    const int index = m_explorer->OptionSearchList.indexOf(cboOption->currentText());
    if (QTreeWidgetItem *item = m_explorer->OptionItem(index)) {
        // The tree is found by its object name, so renaming tvwFunction in the explorer has to be
        // followed here.
        auto *tree = m_explorer->findChild<QTreeWidget *>(QStringLiteral("tvwFunction"));
        tree->setCurrentItem(item);
        tree->scrollToItem(item);
    }
    // The explorer comes to the front even when the text matched no option.
    sbtnMenuClick();
}

void TKorvexForm::SwitchGo()
{
    // Item i of the box is window i of the list, so the index is used directly. The range test
    // also covers the -1 that CloseOpenWindow leaves behind.
    const int index = cboSwitch->currentIndex();
    const QList<TOpenWindow> &windows = OpenWindows::Instance().Windows();
    if (index < 0 || index >= windows.size())
        return;
    if (auto *window = qobject_cast<QWidget *>(windows.at(index).Window.data())) {
        // show() alone would leave a minimised window minimised.
        if (window->isMinimized())
            window->showNormal();
        window->show();
        window->raise();
        window->activateWindow();
    }
}

void TKorvexForm::actSelectOption()
{
    if (Shell().ExplorerReady && cboOption->isEnabled() && cboOption->isVisible())
        cboOption->setFocus();
}

void TKorvexForm::actSelectSwitch()
{
    if (Shell().ExplorerReady && cboSwitch->isEnabled() && cboSwitch->isVisible())
        cboSwitch->setFocus();
}

void TKorvexForm::actOptionGo()
{
    // The shortcut fires from every window of the program, but the choice below depends on the
    // focus within the main bar, so it is ignored elsewhere.
    if (!isActiveWindow())
        return;
    if (cboOption->hasFocus())
        OptionGo();
    else if (cboSwitch->hasFocus())
        SwitchGo();
}

void TKorvexForm::actdebug()
{
    if (m_debug)
        m_debug->ToggleVisible();
}

void TKorvexForm::MinimizeApplication()
{
    // The program minimises as one: its other windows are hidden with the bar and come back when it is restored.
    m_hiddenWhileMinimised.clear();
    // Saved before the windows are hidden, since hiding them moves the focus and the focus handler
    // would then replace m_lastActive.
    m_activeWhenMinimised = m_lastActive;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        // Only visible windows are noted, so one that was hidden already does not appear on
        // restoring.
        if (w != this && w->isVisible()) {
            m_hiddenWhileMinimised.append(w);
            w->hide();
        }
    }
    showMinimized();
}

// Shows the windows hidden by MinimizeApplication and rebuilds their stacking: backdrop at the
// bottom, explorer raised, the formerly active window on top. Windows destroyed in the meantime
// have become null pointers and are skipped.
void TKorvexForm::RestoreApplication()
{
    // The list is copied and emptied before anything is shown, so a further call during the loop
    // finds nothing left to restore.
    const QList<QPointer<QWidget>> windows = m_hiddenWhileMinimised;
    m_hiddenWhileMinimised.clear();
    for (const QPointer<QWidget> &w : windows)
        if (w)
            w->show();
    if (m_backdrop)
        m_backdrop->lower();
    if (m_explorer)
        m_explorer->raise();
    // The window that had the focus comes back above the explorer, with the focus.
    if (QWidget *active = m_activeWhenMinimised.data(); active && active->isVisible()) {
        active->raise();
        active->activateWindow();
    }
    m_activeWhenMinimised = nullptr;
}
