/*
 * Runs the designer window of one IView: it builds the pages, menus and icon strip, creates the
 * engine and the grid, and keeps header, inspector and object tree in step with the selection.
 * Choices made in the grid, the header memos and the inspector meet in SelectComponent, which
 * takes the old highlight away before it shows the new one. The engine and the inspector get
 * pointers to the window's own lists and callbacks into it, so they see changes at once but depend
 * on its life. closeEvent asks about saving and ends in releaseAll, which frees users before what
 * they use. The class at the end lets the main window drive all this through IReportDesigner.
 */
#include "reportdesign/TFrmReport.h"

#include "designer/PrmField.h"
#include "designer/Report.h"
#include "designer/ReportButton.h"
#include "designer/SQL.h"
#include "designer/UFormwrightDM.h"
#include "foundation/uSkin.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/ui/Guard.h"
#include "reportdesign/ReportButton.h"
#include "reportdesign/ReportGridNew.h"
#include "reportdesign/TfrmRepView.h"
#include "reportdesign/URKorvexQuery.h"
#include "repository/UStoreQuery.h"

#include <QAction>
#include <QCloseEvent>
#include <QColorDialog>
#include <QFile>
#include <QFocusEvent>
#include <QFontDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTextStream>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QColor MediumGrey(160, 160, 160);
const QColor Navy(0, 0, 128);

// A child widget does not fill its own background unless told to, so the palette colour alone
// would not show.
void Paint(QWidget *w, const QColor &background)
{
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, background);
    w->setPalette(p);
}

QLineEdit *Memo(QWidget *parent, const char *name, const QString &text, bool bold)
{
    auto *memo = new QLineEdit(text, parent);
    memo->setObjectName(QString::fromLatin1(name));
    memo->setAlignment(Qt::AlignCenter);
    memo->setFrame(false);
    QFont f(QStringLiteral("Times New Roman"), 11);
    f.setBold(bold);
    memo->setFont(f);
    QPalette p = memo->palette();
    p.setColor(QPalette::Text, Navy);
    memo->setPalette(p);
    return memo;
}

QAction *Item(QMenu *menu, const char *name, const QString &caption)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

// A focus change that a person makes inside the window, not the window's own activation or a pop-up.
bool ByUser(const QFocusEvent *event)
{
    // Without this test, coming back from another program would run NameMemoEnter or HeadingEnter
    // and take the selection away from the chosen object. A name still being typed when the window
    // loses activation is handled in FormDeactivate instead.
    return event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
}

bool FlagMark(const QString &value)
{
    // Flags are kept as texts. "True", "T" and "t" count as on; any other text, the empty one
    // included, is off.
    const QString v = value.toLower();
    return v == QLatin1String("true") || v == QLatin1String("t");
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Placement

QRect ReportInspectorPlace(const QRect &designer, int inspectorWidth)
{
    // The right edge of a QRect is its last pixel inside, hence the 1: a designer at x 0 with
    // width 534 ends at 533 and the inspector starts at 534.
    return QRect(designer.right() + 1, designer.top(), inspectorWidth, designer.height());
}

// Places are counted from 0, eight to a row, 60 pixels apart across and 40 down, with the first
// column and the first row on values of their own. Place 0 is (30, 20), place 1 (100, 20), place 8
// (30, 80) and place 9 (100, 80).
QPoint IconPlace(int place)
{
    const int column = place % 8 + 1;
    const int row = place / 8 + 1;
    return QPoint(column == 1 ? 30 : 60 * column - 20, row == 1 ? 20 : 40 * row);
}

// ---------------------------------------------------------------------------------------------------------------
// The load errors window

TFrmLoadErrors::TFrmLoadErrors(const QStringList &lines, QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("TFrmLoadErrors"));
    setWindowTitle(QStringLiteral("IView Errors"));
    const QRect area = screen() ? screen()->geometry() : QRect(0, 0, 1024, 768);
    // Half the screen each way, rounded up and centred; the fallback area of 1024 x 768 gives 512
    // x 384.
    const QSize size(int(std::ceil(area.width() / 2.0)), int(std::ceil(area.height() / 2.0)));
    setGeometry(QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Errors = new QTextEdit(this);
    Errors->setObjectName(QStringLiteral("Errors"));
    Errors->setPlainText(lines.join(u'\n'));
    layout->addWidget(Errors);
}

void TFrmLoadErrors::closeEvent(QCloseEvent *event)
{
    // The answers end in three ways: Cancel keeps the window open, a file dialog left without a
    // path only hides it, and "No" or a written file closes and frees it. The two flags carry the
    // result out of the guarded block.
    bool keep = false;
    bool free = true;
    RunGuarded([&] {
        const int answer = MessageDlg(QStringLiteral("Do you want to save this message?"), TMsgDlgType::mtConfirmation,
                                      mbYes | mbNo | mbCancel);
        if (answer == mrCancel) {
            keep = true;
            return;
        }
        if (answer != mrYes)
            return;
        const QString path = Dialogs::instance().SaveFileName(QStringLiteral("Save As"), QString(),
                                                              QStringLiteral("Text Files|*.txt|All Files|*.*"));
        if (path.isEmpty()) {
            free = false;     // only hidden
            return;
        }
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            throw Exception(QStringLiteral("Cannot create file \"") + path + QStringLiteral("\"."));
        QTextStream out(&file);
        out << Errors->toPlainText() << '\n';
    });
    if (keep) {
        event->ignore();
        return;
    }
    event->accept();
    // The window is still inside its own event here, so it is freed later from the event loop and
    // not on the spot.
    if (free)
        deleteLater();
}

// ---------------------------------------------------------------------------------------------------------------
// The window

TFrmReport::TFrmReport(const TEditorContext &context)
    : QWidget(nullptr, Qt::Window)
    , OnClosed(context.OnClosed)
    , ResetIViewTools(context.ResetIViewTools)
    , m_inspector(context.Inspector)
    , m_dm(context.DataModule)
    , m_mainWindow(context.MainWindow)
    , m_databaseName(context.DatabaseName)
{
    setObjectName(QStringLiteral("TFrmReport"));
    setWindowTitle(QStringLiteral("IView Designer"));
    resize(534, 331);
    // The order matters: the menus attach to the areas and header that buildParts creates, and the
    // memos must exist before their events are bound.
    buildParts();
    buildMenus();
    bindHeaderMemos();
    ShowStatus(QString(), QString());
}

TFrmReport::~TFrmReport()
{
    // Does nothing when closeEvent has already released the parts.
    releaseAll();
}

void TFrmReport::buildParts()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    PnlParent = new QWidget(this);
    PnlParent->setObjectName(QStringLiteral("PnlParent"));
    outer->addWidget(PnlParent);
    auto *parentLayout = new QVBoxLayout(PnlParent);
    parentLayout->setContentsMargins(0, 0, 0, 0);

    auto *split = new QSplitter(Qt::Vertical, PnlParent);
    parentLayout->addWidget(split);
    PgReport = new QTabWidget(split);
    PgReport->setObjectName(QStringLiteral("PgReport"));
    PgReport->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { width: 250px; }"));
    PgReport->tabBar()->setAttribute(Qt::WA_Hover);
    TSReportDefinition = new QWidget;
    TSReportDefinition->setObjectName(QStringLiteral("TSReportDefinition"));
    TSPrmDefinition = new QWidget;
    TSPrmDefinition->setObjectName(QStringLiteral("TSPrmDefinition"));
    PgReport->addTab(TSReportDefinition, QStringLiteral("IView"));
    PgReport->addTab(TSPrmDefinition, QStringLiteral("Parameter"));

    // The "IView" page: the header above the design grid, the status bar at the bottom.
    auto *pageLayout = new QVBoxLayout(TSReportDefinition);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    PnlRGBase = new QWidget(TSReportDefinition);
    PnlRGBase->setObjectName(QStringLiteral("PnlRGBase"));
    Paint(PnlRGBase, MediumGrey);
    pageLayout->addWidget(PnlRGBase, 1);
    auto *baseLayout = new QVBoxLayout(PnlRGBase);
    baseLayout->setContentsMargins(0, 0, 0, 0);
    baseLayout->setSpacing(0);

    pnlHeader = new QWidget(PnlRGBase);
    pnlHeader->setObjectName(QStringLiteral("pnlHeader"));
    // The height is the sum of the parts placed below by hand: 22 for the button bar, 17 for the
    // name and three headings of 15 make 84. A part that changes height must move the ones under
    // it and change this number.
    pnlHeader->setFixedHeight(84);
    Paint(pnlHeader, Qt::white);
    // The parts have no layout of their own; eventFilter gives them the panel's new width whenever
    // it is resized.
    pnlHeader->installEventFilter(this);
    TBL = new QWidget(pnlHeader);
    TBL->setObjectName(QStringLiteral("TBL"));
    TBL->setGeometry(0, 0, 534, 22);
    Paint(TBL, QColor(212, 208, 200));
    // The top-level buttons stand in a row from the left, in their order.
    m_bar = new QHBoxLayout(TBL);
    m_bar->setContentsMargins(0, 0, 0, 0);
    m_bar->setSpacing(0);
    // The stretch takes up the free width on the right; buttons inserted before it stay packed at
    // the left.
    m_bar->addStretch(1);
    ReportName = Memo(pnlHeader, "ReportName", QStringLiteral("Report Name"), true);
    ReportName->setGeometry(0, 22, 534, 17);
    H1 = Memo(pnlHeader, "H1", QStringLiteral("Heading1"), false);
    H1->setGeometry(0, 39, 534, 15);
    H2 = Memo(pnlHeader, "H2", QStringLiteral("Heading2"), false);
    H2->setGeometry(0, 54, 534, 15);
    H3 = Memo(pnlHeader, "H3", QStringLiteral("Heading3"), false);
    H3->setGeometry(0, 69, 534, 15);
    pnlLine = new QWidget(PnlRGBase);
    pnlLine->setObjectName(QStringLiteral("pnlLine"));
    pnlLine->setFixedHeight(3);
    Paint(pnlLine, Qt::black);
    baseLayout->addWidget(pnlHeader);
    baseLayout->addWidget(pnlLine);
    // Fills the page below the header while there is no grid. CreateGridAndEngine inserts the grid
    // before it, at index 2.
    baseLayout->addStretch(1);

    SB = new QStatusBar(TSReportDefinition);
    SB->setObjectName(QStringLiteral("SB"));
    SB->setSizeGripEnabled(false);
    SBPanel0 = new QLabel(SB);
    SBPanel0->setObjectName(QStringLiteral("SBPanel0"));
    SBPanel0->setFixedWidth(150);
    SBPanel1 = new QLabel(SB);
    SBPanel1->setObjectName(QStringLiteral("SBPanel1"));
    SBPanel1->setMinimumWidth(50);
    SB->addWidget(SBPanel0);
    SB->addWidget(SBPanel1, 1);
    pageLayout->addWidget(SB);

    // The "Parameter" page: the header's second place above the single-value parameters, the multi-select
    // parameter on the right.
    auto *paramLayout = new QVBoxLayout(TSPrmDefinition);
    paramLayout->setContentsMargins(0, 0, 0, 0);
    ScrollParam = new QScrollArea(TSPrmDefinition);
    ScrollParam->setObjectName(QStringLiteral("ScrollParam"));
    ScrollParam->setWidgetResizable(true);
    ParamArea = new QWidget;
    ParamArea->setObjectName(QStringLiteral("ParamArea"));
    Paint(ParamArea, MediumGrey);
    ParamArea->setContextMenuPolicy(Qt::CustomContextMenu);
    ParamArea->installEventFilter(this);
    ScrollParam->setWidget(ParamArea);
    // Panel2 and PnlMultiSelect are placed by layOutParamArea and not by a layout, so a change of
    // their sizes must be followed by a call to it.
    Panel2 = new QWidget(ParamArea);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto *panel2Layout = new QVBoxLayout(Panel2);
    panel2Layout->setContentsMargins(0, 0, 0, 0);
    panel2Layout->setSpacing(0);
    PnlMultiSelect = new QWidget(ParamArea);
    PnlMultiSelect->setObjectName(QStringLiteral("PnlMultiSelect"));
    Paint(PnlMultiSelect, MediumGrey);
    // Width 0 stands for "no multi-select parameter"; resizeEvent reads it that way and leaves the
    // panel closed.
    PnlMultiSelect->setFixedWidth(0);
    paramLayout->addWidget(ScrollParam);

    // The icon strip of SQLs and blocks.
    Container = new QScrollArea(split);
    Container->setObjectName(QStringLiteral("Container"));
    Container->setWidgetResizable(true);
    // A click in the strip leaves the focus where the selection put it.
    Container->setFocusPolicy(Qt::NoFocus);
    IconArea = new QWidget;
    IconArea->setObjectName(QStringLiteral("IconArea"));
    IconArea->setMinimumSize(520, 60);
    IconArea->setContextMenuPolicy(Qt::CustomContextMenu);
    IconArea->installEventFilter(this);
    Container->setWidget(IconArea);
    split->addWidget(PgReport);
    split->addWidget(Container);
    // Only the upper part takes extra height when the window grows, so the icon strip keeps its
    // own. The starting sizes 271 and 60 add up to the window's 331.
    split->setStretchFactor(0, 1);
    split->setSizes({271, 60});

    PnlRecycle = new QWidget(PnlParent);
    PnlRecycle->setObjectName(QStringLiteral("PnlRecycle"));
    PnlRecycle->hide();
    // A field outside the visible area that can hold the focus. SelectComponent moves the focus
    // here for an SQL or a block, which also makes a header memo being edited store its text.
    edtSetFocus = new QLineEdit(this);
    edtSetFocus->setObjectName(QStringLiteral("edtSetFocus"));
    edtSetFocus->setGeometry(-200, 0, 20, 20);

    connect(PgReport, &QTabWidget::currentChanged, this, Guarded([this] { PgReportChange(); }));
    auto *treeKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F11), this);
    connect(treeKey, &QShortcut::activated, this, Guarded([this] { ShowObjectTreeView(); }));
    auto *inspectorKey = new QShortcut(QKeySequence(Qt::Key_F12), this);
    connect(inspectorKey, &QShortcut::activated, this, Guarded([this] {
        if (m_inspector)
            m_inspector->ShowInspector();
    }));
}

void TFrmReport::buildMenus()
{
    // The design grid's menu.
    Pop = new QMenu(this);
    Pop->setObjectName(QStringLiteral("Pop"));
    // Makes a checkable item that writes "True" or "False" through one setter of the current grid
    // column. The caption is also the key in m_gridItems, and PopPopup looks the items up by it,
    // so a caption changed here must be changed there too.
    const auto flag = [this](const char *name, const QString &caption, void (TReportCol::*setter)(const QString &)) {
        QAction *a = Item(Pop, name, caption);
        a->setCheckable(true);
        m_gridItems.insert(caption, a);
        connect(a, &QAction::triggered, this, Guarded([this, a, setter] { GridFlagCommand(a, setter); }));
        return a;
    };
    flag("Hide1", QStringLiteral("Hide"), &TReportCol::SetHidden);
    // The submenu starts empty; PopPopup fills it with the hidden columns each time the menu
    // opens.
    Unhide = Pop->addMenu(QStringLiteral("Unhide"));
    Unhide->setObjectName(QStringLiteral("Unhide1"));
    m_gridItems.insert(QStringLiteral("Unhide"), Unhide->menuAction());
    flag("NoRepeat1", QStringLiteral("NoRepeat"), &TReportCol::SetNoRepeat);
    flag("ZeroOff1", QStringLiteral("ZeroOff"), &TReportCol::SetZeroOff);
    flag("RunningTotal1", QStringLiteral("RunningTotal"), &TReportCol::SetRunningTotal);
    flag("DisplayTotal1", QStringLiteral("DisplayTotal"), &TReportCol::SetDisplayTotal);
    const auto command = [this](const char *name, const QString &caption, std::function<void()> work) {
        QAction *a = Item(Pop, name, caption);
        m_gridItems.insert(caption, a);
        connect(a, &QAction::triggered, this, Guarded(std::move(work)));
    };
    command("Add1", QStringLiteral("Add"), [this] { AddColumnClick(); });
    command("Insert1", QStringLiteral("Insert"), [this] { InsertColumnClick(); });
    // Delete works on the selected object, while the flag, font and colour commands work on the
    // column of the grid's current cell.
    command("Delete1", QStringLiteral("Delete"), [this] {
        if (!Selection.isEmpty())
            DeleteComponent(Selection.first(), true);
    });
    command("Font1", QStringLiteral("Font"), [this] { FontClick(); });
    command("Color1", QStringLiteral("Color"), [this] { ColorClick(); });
    command("ColumnWidth1", QStringLiteral("Column Width"), [this] { ColumnWidthClick(); });
    // Marks and enabled items are worked out just before the menu shows, so they need no upkeep
    // while properties change.
    connect(Pop, &QMenu::aboutToShow, this, Guarded([this] { PopPopup(); }));

    // The icon strip's menu.
    SQLPop = new QMenu(this);
    SQLPop->setObjectName(QStringLiteral("SQLPop"));
    connect(Item(SQLPop, "AddSQL1", QStringLiteral("Add SQL")), &QAction::triggered, this,
            Guarded([this] { AddSQL1Click(); }));
    connect(Item(SQLPop, "AddBlock1", QStringLiteral("Add Block")), &QAction::triggered, this,
            Guarded([this] { AddBlock1Click(); }));
    m_delete = Item(SQLPop, "Delete2", QStringLiteral("Delete"));
    connect(m_delete, &QAction::triggered, this, Guarded([this] {
        if (!Selection.isEmpty())
            DeleteComponent(Selection.first(), true);
    }));
    connect(Item(SQLPop, "ShowReport1", QStringLiteral("Show Report")), &QAction::triggered, this,
            Guarded([this] { SaveIView(false); }));
    connect(Item(SQLPop, "SQLTaborder1", QStringLiteral("SQL Taborder")), &QAction::triggered, this,
            Guarded([this] { ShowTabOrder(QStringLiteral("SQL")); }));
    connect(Item(SQLPop, "BlockTaborder1", QStringLiteral("Block Taborder")), &QAction::triggered, this,
            Guarded([this] { ShowTabOrder(QStringLiteral("BLOCK")); }));
    connect(SQLPop, &QMenu::aboutToShow, this, Guarded([this] { SQLPopPopup(); }));
    connect(IconArea, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { SQLPop->popup(IconArea->mapToGlobal(at)); });

    // The header's menu.
    OptionPop = new QMenu(this);
    OptionPop->setObjectName(QStringLiteral("OptionPop"));
    connect(Item(OptionPop, "SaveReport1", QStringLiteral("Save Report")), &QAction::triggered, this,
            Guarded([this] { SaveReportClick(); }));
    connect(Item(OptionPop, "Validate1", QStringLiteral("Validate")), &QAction::triggered, this,
            Guarded([this] { ShowMessage(CheckReferences()); }));
    connect(Item(OptionPop, "AddButton1", QStringLiteral("Add Button")), &QAction::triggered, this,
            Guarded([this] { AddButton1Click(); }));
    connect(Item(OptionPop, "RemoveButton1", QStringLiteral("Remove Button")), &QAction::triggered, this,
            Guarded([this] { RemoveButtonClick(); }));
    connect(Item(OptionPop, "AddDefaultButtons1", QStringLiteral("Add Default Buttons")), &QAction::triggered, this,
            Guarded([this] { AddDefaultButtons(true); }));
    connect(Item(OptionPop, "ButtonOrder1", QStringLiteral("Button Order")), &QAction::triggered, this,
            Guarded([this] { ShowObjectTreeView(); }));
    pnlHeader->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pnlHeader, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { OptionPop->popup(pnlHeader->mapToGlobal(at)); });

    // The parameter page's menu.
    ParamPop = new QMenu(this);
    ParamPop->setObjectName(QStringLiteral("ParamPop"));
    connect(Item(ParamPop, "AddParameter1", QStringLiteral("Add Parameter")), &QAction::triggered, this,
            Guarded([this] { AddParameter1Click(); }));
    m_deleteParameter = Item(ParamPop, "DeleteParameter1", QStringLiteral("Delete Parameter"));
    connect(m_deleteParameter, &QAction::triggered, this, Guarded([this] {
        if (!Selection.isEmpty())
            DeleteComponent(Selection.first(), true);
    }));
    m_multiselect = Item(ParamPop, "MultiselectTrue1", QStringLiteral("Multiselect"));
    m_multiselect->setCheckable(true);
    // The triggered signal comes from a user's choice and not from setChecked, so ParamPopPopup
    // can set the mark without running this command.
    connect(m_multiselect, &QAction::triggered, this, Guarded([this] { MultiselectTrue1Click(); }));
    connect(Item(ParamPop, "ShowReport2", QStringLiteral("Show Report")), &QAction::triggered, this,
            Guarded([this] { GatherAndShow(); }));
    connect(Item(ParamPop, "ShowTabOrder1", QStringLiteral("Show TabOrder")), &QAction::triggered, this,
            Guarded([this] { ShowTabOrder(QStringLiteral("PARAMFIELD")); }));
    connect(ParamPop, &QMenu::aboutToShow, this, Guarded([this] { ParamPopPopup(); }));
    connect(ParamArea, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { ParamPop->popup(ParamArea->mapToGlobal(at)); });
}

void TFrmReport::bindHeaderMemos()
{
    // A memo stores its text both on Enter and when the focus leaves it; the filter sees the focus
    // changes and returnPressed covers Enter.
    for (QLineEdit *memo : {ReportName, H1, H2, H3})
        memo->installEventFilter(this);
    connect(ReportName, &QLineEdit::returnPressed, this, Guarded([this] { NameMemoLeave(); }));
    for (QLineEdit *memo : {H1, H2, H3})
        connect(memo, &QLineEdit::returnPressed, this, Guarded([this, memo] { HeadingLeave(memo); }));
}

QString TFrmReport::DesignDatabase() const
{
    // When an IView is copied to another database, the names are checked and the engine works
    // there and not in the database the designer was opened for.
    return TargetMode ? TargetDatabase : m_databaseName;
}

// ---------------------------------------------------------------------------------------------------------------
// Starting work

void TFrmReport::NewIView()
{
    // Set first so that the window's first activation does not ask about load errors, which a new
    // IView cannot have.
    NoLoadErrors = true;
    Loading = false;
    Components.clear();
    Selection.clear();
    UsedNames.clear();
    DocumentList.clear();
    // The grid and engine come before the header and the inspector: the hooks below use Grid, and
    // OpenInspector hands over the header and the engine's evaluator.
    CreateGridAndEngine();
    NewHeader();
    CurrentSQL = nullptr;
    SQLChanged = false;
    ShowHeaderTexts();
    OpenInspector();
    PlaceWindows();
    // The hooks can be set only now, as NewHeader has just run. They look up Grid when they are
    // called, so they must not fire after releaseAll has set it to null.
    Header->ApplyFactor = [this] { Grid->ApplyFactor(); };
    Header->OnFactorChange = [this] { ShowFactor(); };
    Grid->Factor = Header->Factor;
    Header->OnRunNeeded = [this] { GatherAndShow(); };
    Header->OnShowReport = [this] { SaveIView(false); };
    // Its first store takes the snapshot too, so that a close answered "No" removes what the trial runs stored.
    SnapshotPending = true;
    // A new IView shows its empty grid, so that columns can be added by hand before the first run.
    Grid->show();
}

void TFrmReport::CreateGridAndEngine()
{
    Engine = TRKorvexQuery::Create();
    // Read once, here: the copy mode and the target database must be set before the IView is
    // created.
    Engine->DatabaseName = DesignDatabase();
    // The engine works on the window's own lists and not on copies, so a component added on one
    // side is there for the other.
    Engine->Components = &Components;
    Engine->Names = &UsedNames;
    Engine->ComponentFactory = [this](const QString &kind, const QString &name) { return ComponentFactory(kind, name); };
    Engine->SQLById = [this](qint64 id) { return SQLById(id); };
    Engine->SQLQueryById = [this](qint64 id) { return SQLQueryById(id); };
    // The word "Block" in any letter case asks for a block's name; every other word gets an SQL's
    // name.
    Engine->NewComponentName = [this](const QString &word) {
        return UniqueName(word.compare(QLatin1String("Block"), Qt::CaseInsensitive) == 0 ? ReportKind::Block
                                                                                          : ReportKind::SQL,
                          word);
    };
    Engine->OnStatus = [this](const QString &text) { ShowStatus(text, QString()); };
    Engine->OnWarning = [](const QString &text) { MessageDlg(text, TMsgDlgType::mtWarning, mbOK); };

    // The grid keeps a reference to the engine, which is why releaseAll deletes the grid first and
    // resets the engine last.
    Grid = new TReportGrid(*Engine, PnlRGBase);
    // Index 2 is the place below the header and its line when they stand on this page, before the
    // closing stretch.
    static_cast<QVBoxLayout *>(PnlRGBase->layout())->insertWidget(2, Grid, 1);
    Grid->Evaluator = &Engine->Evaluator();
    Grid->horizontalHeader()->setSectionsMovable(true);
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { Pop->popup(Grid->viewport()->mapToGlobal(at)); });
    // Mouse events of a table arrive at its viewport, so the filter has to sit there for
    // PlacementClick to learn of clicks in the cells.
    m_gridViewport = Grid->viewport();
    m_gridViewport->installEventFilter(this);
    Grid->ColumnFactory = [this](const QString &name, const QString &letter, TSQL *sql) {
        return NewColumn(name, letter, sql, 100);
    };
    Grid->OnColumnCreated = [this](TReportCol *column, TSQL *) { CreateComponent(column); };
    // This replaces the grid's own handling, so it must call SelectCell itself to have the column
    // marked. The column is then selected, unless the move came from the inspector's list: in that
    // case SelectComponent is already at work on it. Columns without a model select nothing.
    Grid->OnSelectCell = [this](int col, int row) {
        Grid->SelectCell(col, row);
        if (TReportCol *column = Grid->ColumnModel(col); column && !ColumnFromList)
            SelectComponent(column);
    };
    Grid->OnShowObjectTree = [this] { ShowObjectTreeView(); };
    // The frame of an IView without columns: the mark column and the tag column, one heading row, one row.
    ResultGrid &cells = Grid->Grid();
    cells.SetColCount(2);
    cells.SetFixedRows(1);
    cells.SetRowCount(2);
    // The cells were changed behind the view's back; Reload makes it read the new size.
    Grid->Reload();
    Grid->hide();
}

void TFrmReport::OpenInspector()
{
    // The designer also works without an inspector; the other uses of m_inspector are guarded in
    // the same way.
    if (!m_inspector)
        return;
    ReportDesignerLinks links;
    // The inspector gets the addresses of the lists, so Selection must be up to date before it is
    // told to refresh. Release in releaseAll ends this link before the lists are emptied.
    links.Selection = &Selection;
    links.AllObjects = &Components;
    links.UsedNames = &UsedNames;
    links.Report = Header;
    links.Evaluator = &Engine->Evaluator();
    links.Window = this;
    links.OpenSQL = TestOpenSQL;
    links.SQLRefreshHook = [this](TSQL *sql) { return BindSQLParameters(sql); };
    // The SQL text dialog of the inspector's SQLTEXT row: the SQL knows the inspector as the sender.
    links.EditSQL = [this](TSQL *sql) { sql->EditSQL(dynamic_cast<QObject *>(m_inspector)); };
    links.SelectComponent = [this](TReportComponent *c) {
        RunGuarded([&] {
            // Only a column chosen in the inspector has to pull the grid along. Highlight does
            // that when it sees the flag and then clears it.
            ColumnFromList = c && c->Kind() == ReportKind::Column;
            SelectComponent(c);
        });
    };
    links.RenameComponent = [this](TReportComponent *, const QString &oldName, const QString &newName) {
        RenameComponent(oldName, newName);
    };
    links.ShowBalancedView = [this](TReportBlock *, const QString &) { ShowBalancedView(0); };
    links.ShowSubTotals = [this](int tag) { ShowBalancedView(tag); };
    links.ShowButtonProperties = [this](TReportButton *button, const QString &owner, const QStringList &columns,
                                        TReport *report) { ShowButtonProperties(button, owner, columns, report); };
    links.EditReportTexts = [this](TReport *report) { EditReportTexts(report); };
    m_inspector->AttachReportDesigner(links);
}

void TFrmReport::PlaceWindows()
{
    const QRect area = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    const int mainHeight = m_mainWindow ? m_mainWindow->frameGeometry().height() : 0;
    const int inspectorWidth = m_inspector ? m_inspector->InspectorWidth() : 0;
    // The window is placed first, because the inspector takes its position and height from the
    // window's new geometry. A missing inspector or main window counts as size 0.
    setGeometry(EditorBesideInspector(area, inspectorWidth, mainHeight));
    if (m_inspector)
        m_inspector->PlaceInspector(ReportInspectorPlace(geometry(), inspectorWidth));
}

void TFrmReport::ShowFactor()
{
    // The cells must be multiplied back with the old factor before the new one is taken. A value
    // of 5000 shown as 50 under factor 100 goes back to 5000 and becomes 5 under factor 1000; with
    // the factor set first it would stay at 50.
    Grid->RemoveFactor();
    Grid->Factor = Header->Factor;
    Grid->ApplyFactor();
}

void TFrmReport::ShowHeaderTexts()
{
    if (!Header)
        return;
    ReportName->setText(Header->Caption);
    H1->setText(Header->Heading1);
    H2->setText(Header->Heading2);
    H3->setText(Header->Heading3);
}

// ---------------------------------------------------------------------------------------------------------------
// Selection and status

void TFrmReport::SelectComponent(TReportComponent *object)
{
    // Selecting the selected object again does nothing. This also ends the circle when the grid or
    // the inspector answers a selection by asking for the same object.
    if (!object || (!Selection.isEmpty() && Selection.first() == object))
        return;
    if (!Selection.isEmpty()) {
        // A button needs to know its successor, because its drop-down stays open when the
        // selection moves into it.
        if (Selection.first()->Kind() == ReportKind::Button)
            DeselectButton(static_cast<TReportButton *>(Selection.first()), object);
        else
            Highlight(Selection.first(), false);
    }
    // Set before Highlight and the inspector's refresh: the inspector reads this list, and a call
    // back from the grid then finds the object already selected.
    Selection = {object};
    Highlight(object, true);
    // Highlight may have switched the page for a parameter or a column, and the header has to
    // follow to the visible one.
    PlaceHeaderPanel();
    if (m_inspector)
        m_inspector->RefreshSelection();
    if (m_tree && m_tree->isVisible())
        m_tree->SelectNodeOf(object);
    if (object->Kind() == ReportKind::SQL || object->Kind() == ReportKind::Block)
        edtSetFocus->setFocus();
}

void TFrmReport::Highlight(TReportComponent *c, bool on)
{
    switch (c->Kind()) {
    case ReportKind::SQL:
    case ReportKind::Block:
    case ReportKind::Parameter:
        if (QLabel *label = NameLabelOf(c)) {
            // An unselected label gets the colour of the area it lies in and so looks as if it had
            // no background.
            const QColor off = c->Kind() == ReportKind::Parameter ? ParamArea->palette().color(QPalette::Window)
                                                                  : IconArea->palette().color(QPalette::Window);
            label->setAutoFillBackground(true);
            QPalette p = label->palette();
            p.setColor(QPalette::Window, on ? Navy : off);
            p.setColor(QPalette::WindowText, on ? Qt::white : Qt::black);
            label->setPalette(p);
        }
        // A parameter can be chosen while the "IView" page is in front, so its own page is brought
        // up.
        if (on && c->Kind() == ReportKind::Parameter)
            PgReport->setCurrentWidget(TSPrmDefinition);
        break;
    case ReportKind::Column:
        // The grid moves only for a choice made in the inspector; a column clicked in the grid is
        // current already. The flag is cleared after the move, since OnSelectCell tests it while
        // the grid is moving.
        if (on && ColumnFromList && Grid) {
            MoveGridTo(static_cast<TReportCol *>(c));
            ColumnFromList = false;
        }
        break;
    case ReportKind::Button:
        // A selected button turns grey and the panel it stands in is shown.
        if (TReportButtonView *view = ButtonView(static_cast<TReportButton *>(c))) {
            view->SetSelected(on);
            if (on && view->OwnerPanel()) {
                view->OwnerPanel()->show();
                view->OwnerPanel()->raise();
            }
        }
        break;
    case ReportKind::Report:
        break;
    }
}

void TFrmReport::MoveGridTo(TReportCol *column)
{
    if (!Grid || !column)
        return;
    const int col = column->ColumnNo;
    // Column 0 is the mark column and has no model; a number outside the grid leaves the current
    // cell alone. The current row is kept, and the page is switched in either case.
    if (col > 0 && col < Grid->Grid().ColCount()) {
        Grid->Grid().SetCurrentCell(col, Grid->Grid().Row());
        Grid->SelectCell(col, Grid->Grid().Row());
    }
    PgReport->setCurrentWidget(TSReportDefinition);
}

void TFrmReport::DeselectButton(TReportButton *button, TReportComponent *next)
{
    TReportButtonView *view = ButtonView(button);
    if (!view)
        return;
    view->SetSelected(false);
    // The drop-down the button lies in closes; a sibling taking the selection shows it again.
    if (TButtonDropDown *holder = view->OwnerPanel())
        holder->hide();
    // From here on it is about the drop-down that this button opens, not the one it lies in. It
    // stays open only if the next selected button stands directly inside it.
    TButtonDropDown *own = view->SubPanel();
    if (!own)
        return;
    if (next && next->Kind() == ReportKind::Button) {
        const TReportButtonView *nextView = ButtonView(static_cast<TReportButton *>(next));
        if (nextView && nextView->parentWidget() == own)
            return;     // the selection moves into the button's own drop-down
    }
    own->hide();
}

void TFrmReport::ShowStatus(const QString &step, const QString &progress)
{
    // Without a step the left panel shows the current date and time instead.
    SBPanel0->setText(step.isEmpty() ? Clock::now().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) : step);
    SBPanel1->setText(progress);
    // Painted at once: a long step may report its progress without going back to the event loop.
    SB->repaint();
}

void TFrmReport::SetComponentKind(const QString &kind)
{
    PendingTool = kind;
}

void TFrmReport::PgReportChange()
{
    PlaceHeaderPanel();
}

void TFrmReport::PlaceHeaderPanel()
{
    // There is one header for both pages. It moves to the page in front, so its texts exist once
    // and need no copying between the pages.
    QWidget *target = PgReport->currentWidget() == TSPrmDefinition ? Panel2 : PnlRGBase;
    if (pnlHeader->parentWidget() == target)
        return;
    PgReport->setUpdatesEnabled(false);
    auto *layout = static_cast<QVBoxLayout *>(target->layout());
    // Inserting the panels into the other page's layout also takes them out of their old parent.
    // Updates are off meanwhile, so the half-moved state is not drawn.
    layout->insertWidget(0, pnlHeader);
    layout->insertWidget(1, pnlLine);
    // A widget is hidden when it gets a new parent, so both are shown again.
    pnlHeader->show();
    pnlLine->show();
    // The room the header needs on the parameter page has just changed between 0 and 84 + 3 = 87
    // pixels.
    layOutParamArea();
    PgReport->setUpdatesEnabled(true);
}

void TFrmReport::ShowObjectTreeView()
{
    // The tree window is made on first use and kept after that; closing it is not the same as
    // freeing it, which releaseAll does.
    if (!m_tree) {
        m_tree = new TfrmRepView(*this);
        m_tree->OnNodeMoved = [this](QTreeWidgetItem *node) { RealignButtons(node); };
    }
    m_tree->show();
    m_tree->raise();
}

TfrmRepView *TFrmReport::ObjectTreeView() const
{
    return m_tree;
}

bool TFrmReport::ObjectTreeViewOpen() const
{
    return m_tree && m_tree->isVisible();
}

void TFrmReport::CloseObjectTreeView()
{
    if (m_tree)
        m_tree->close();
}

void TFrmReport::ResetGridRows()
{
    if (!Grid)
        return;
    // Leaves the heading rows and one blank row: with 2 heading rows the grid ends at 3 rows. A
    // grid that has this size already is left as it is.
    ResultGrid &cells = Grid->Grid();
    if (cells.RowCount() == cells.FixedRows() + 1)
        return;
    cells.SetRowCount(cells.FixedRows() + 1);
    for (int c = 0; c < cells.ColCount(); ++c)
        cells.SetCell(c, cells.FixedRows(), QString());
    Grid->Reload();
}

void TFrmReport::ShowLoadErrors()
{
    // The same window is used again, so one that was only hidden comes back with the text as it
    // was edited.
    if (!m_loadErrors)
        m_loadErrors = new TFrmLoadErrors(LoadErrors, this);
    m_loadErrors->show();
    m_loadErrors->raise();
}

// ---------------------------------------------------------------------------------------------------------------
// Mouse, keys, activation

bool TFrmReport::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Focus changes are only watched: the result is false, so that the memo still handles its own
    // event.
    if (watched == ReportName || watched == H1 || watched == H2 || watched == H3) {
        if (type == QEvent::FocusIn && ByUser(static_cast<QFocusEvent *>(event)))
            RunGuarded([&] { watched == ReportName ? NameMemoEnter() : HeadingEnter(); });
        else if (type == QEvent::FocusOut && ByUser(static_cast<QFocusEvent *>(event)))
            RunGuarded([&] {
                if (watched == ReportName)
                    NameMemoLeave();
                else
                    HeadingLeave(static_cast<QLineEdit *>(watched));
            });
        return false;
    }
    if (watched == pnlHeader && type == QEvent::Resize) {
        const int w = pnlHeader->width();
        // Only the widths follow the panel; heights and vertical places stay as buildParts set
        // them.
        for (QWidget *part : {TBL, static_cast<QWidget *>(ReportName), static_cast<QWidget *>(H1),
                              static_cast<QWidget *>(H2), static_cast<QWidget *>(H3)})
            part->resize(w, part->height());
        return false;
    }
    if (watched == ParamArea && type == QEvent::Resize) {
        layOutParamArea();
        return false;
    }
    const bool areaClick = (watched == IconArea || watched == ParamArea) && type == QEvent::MouseButtonPress &&
                           static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
    // In the strip and on the parameter page the press counts, in the grid the release: the table
    // chooses its current cell on the press, so the clicked column is current when a new one is
    // inserted.
    const bool gridClick = m_gridViewport && watched == m_gridViewport && type == QEvent::MouseButtonRelease &&
                           static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
    if (areaClick || gridClick)
        PlacementClick(watched);
    return QWidget::eventFilter(watched, event);
}

void TFrmReport::PlacementClick(QObject *area)
{
    const QString tool = PendingTool;
    RunGuarded([&] {
        // Each tool works only in its own area: SQL and BLOCK in the icon strip, PARAMFIELD on the
        // parameter page, REPORTCOL in the grid. Any other pairing adds nothing.
        if (area == IconArea && tool == QLatin1String("SQL"))
            AddSQL1Click();
        else if (area == IconArea && tool == QLatin1String("BLOCK"))
            AddBlock1Click();
        else if (area == ParamArea && tool == QLatin1String("PARAMFIELD"))
            AddParameter1Click();
        else if (m_gridViewport && area == m_gridViewport && tool == QLatin1String("REPORTCOL"))
            InsertColumnClick();
    });
    // The tool is used up by the click whether or not it matched the area, so one choice in the
    // toolbar places at most one component.
    PendingTool.clear();
    if (ResetIViewTools)
        ResetIViewTools();
}

void TFrmReport::layOutParamArea()
{
    // The header counts only while it stands on this page; otherwise Panel2 shrinks to height 0
    // and the parameters start at the top.
    const int headerHeight = pnlHeader->parentWidget() == Panel2 ? pnlHeader->height() + pnlLine->height() : 0;
    Panel2->setGeometry(0, 0, ParamArea->width(), headerHeight);
    const int w = PnlMultiSelect->width();
    // The multi-select panel keeps to the right edge below the header: in an area of 500 x 300
    // with width 200 and the header present it lies at (300, 87) and is 213 high. An area lower
    // than the header gives height 0 and not a negative one.
    PnlMultiSelect->setGeometry(ParamArea->width() - w, headerHeight, w, std::max(0, ParamArea->height() - headerHeight));
    Panel2->raise();
}

void TFrmReport::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    Closing = false;
    // The panel opens only if it holds a control, and then takes half the tab width less 10: 534
    // gives 257.
    const bool holds = !PnlMultiSelect->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).isEmpty();
    PnlMultiSelect->setFixedWidth(holds ? int(std::lround(PgReport->width() / 2.0)) - 10 : 0);
    layOutParamArea();
}

void TFrmReport::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    PgReport->setUpdatesEnabled(false);
    if (PnlMultiSelect->width() != 0) {
        PnlMultiSelect->setFixedWidth(int(std::lround(PgReport->width() / 2.0)) - 10);
        // The control has no layout around it, so it is stretched to the panel by hand at every
        // resize.
        for (QWidget *control : PnlMultiSelect->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            control->setGeometry(0, 0, PnlMultiSelect->width(), PnlMultiSelect->height());
    }
    layOutParamArea();
    PgReport->setUpdatesEnabled(true);
}

void TFrmReport::changeEvent(QEvent *event)
{
    // Activation arrives here together with other state changes, and only ActivationChange is of
    // interest.
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    if (isActiveWindow())
        RunGuarded([this] { FormActivate(); });
    else
        RunGuarded([this] { FormDeactivate(); });
}

void TFrmReport::FormActivate()
{
    if (NoLoadErrors)
        return;
    // Set before the question is asked: the message box takes the activation away and gives it
    // back, and the question would otherwise come a second time.
    NoLoadErrors = true;
    if (MessageDlg(QStringLiteral("There were some errors while opening the IView. Do you want to view those errors?"),
                   TMsgDlgType::mtWarning, mbYes | mbNo) == mrYes)
        ShowLoadErrors();
}

void TFrmReport::FormDeactivate()
{
    // Leaving the window drops a tool that was chosen but not yet placed.
    PendingTool.clear();
    if (ResetIViewTools)
        ResetIViewTools();
    // While the window is closing the name has been dealt with, and the header may be about to go.
    if (Closing || !m_inspector)
        return;
    // The memo's own focus loss is not counted when the whole window is left, so a name being
    // typed is checked and stored here.
    if (!Selection.isEmpty() && Selection.first() == Header)
        NameMemoLeave();
}

void TFrmReport::closeEvent(QCloseEvent *event)
{
    // The question is skipped in copy mode, after a failed opening, and when everything has been
    // released already.
    if (!TargetMode && !LoadFailed && !m_released) {
        const int answer = MessageDlg(QStringLiteral("Do you want to save IView?"), TMsgDlgType::mtConfirmation,
                                      mbYes | mbNo | mbCancel);
        bool keep = answer == mrCancel;
        if (answer == mrYes) {
            // Starts as false, so a save that is refused or breaks off with an error keeps the
            // window open and the work in it.
            bool saved = false;
            RunGuarded([&] { saved = SaveIView(true); });
            keep = !saved;
        }
        if (keep) {
            event->ignore();
            return;
        }
    }
    Closing = true;
    // The stored rows go back to the snapshot unless the user saved; errors while the IView is freed are ignored.
    if (!LoadFailed && !m_released) {
        // Must be read before releaseAll, which clears Header. An IView that was never stored has
        // no stored name, so the text in the name box is used.
        const QString name = Header && !Header->StoredName.trimmed().isEmpty() ? Header->StoredName : ReportName->text();
        try {
            EndIViewEdit(name, RealSave);
        } catch (...) {
        }
    }
    releaseAll();
    event->accept();
    // Called last, when the window has let go of its parts; nothing of the window is used after
    // it.
    if (OnClosed)
        OnClosed();
}

void TFrmReport::releaseAll()
{
    if (m_released)
        return;
    // Set before any work, so that the destructor after closeEvent, or a call from within the
    // release, finds nothing left to do.
    m_released = true;
    try {
        if (m_inspector)
            m_inspector->Release();
    } catch (...) {
        // A failing inspector does not keep the IView alive.
    }
    // Emptied early, so that nothing running during the release reaches a selected object that is
    // about to be freed.
    Selection.clear();
    delete m_loadErrors.data();
    // The tree window lets go of the hooks and the objects' notifications before any object is freed.
    delete m_tree.data();
    // The grid binds the columns' events and reads the engine: it goes first, the views next, then the objects.
    if (m_gridViewport)
        m_gridViewport->removeEventFilter(this);
    m_gridViewport = nullptr;
    delete Grid;
    Grid = nullptr;
    // Drop-down buttons go before the top-level buttons, which take their drop-downs with them.
    for (auto it = m_views.begin(); it != m_views.end();) {
        auto *button = dynamic_cast<TReportButtonView *>(it.value());
        if (button && button->OwnerPanel()) {
            delete button;
            it = m_views.erase(it);
        } else {
            ++it;
        }
    }
    qDeleteAll(m_views);
    m_views.clear();
    // The plain pointers are dropped before m_owned is cleared, so none of them is left pointing
    // to a freed object.
    Components.clear();
    Header = nullptr;
    CurrentSQL = nullptr;
    m_owned.clear();
    Engine.reset();
}

// ---------------------------------------------------------------------------------------------------------------
// The header memos

void TFrmReport::NameMemoEnter()
{
    // Remembered as the name to return to if the new one is refused, and as the old name for the
    // rename.
    m_oldName = ReportName->text();
    // The header is selected first, because the inspector has to show its properties before it can
    // go to the CAPTION row.
    SelectComponent(Header);
    if (m_inspector)
        m_inspector->GoToProperty(QStringLiteral("CAPTION"));
}

void TFrmReport::NameMemoLeave()
{
    const QString text = ReportName->text();
    // The name box is checked as the inspector's CAPTION row is; a refused name gives way to the one before.
    if (Header && text != m_oldName && !IViewNameFree(DesignDatabase(), text, Header->StoredName)) {
        ShowMessage(QStringLiteral("Invalid IView Name"));
        // The box goes back to the old text and the method ends before the rename, so a refused
        // name reaches neither the header nor the inspector.
        ReportName->setText(m_oldName);
        return;
    }
    RenameComponent(m_oldName, text);
    if (m_inspector) {
        m_inspector->ShowObjectCaption(text);
        // The value is written only while the header is selected; otherwise it would go to the row
        // of another object.
        if (!Selection.isEmpty() && Selection.first() == Header)
            m_inspector->SetPropertyValue(QStringLiteral("CAPTION"), text);
    }
    // The stored text becomes the old name, so when Enter is followed by the loss of focus the
    // second call finds no change and does not check the name again.
    m_oldName = text;
}

void TFrmReport::HeadingEnter()
{
    SelectComponent(Header);
    if (m_inspector)
        m_inspector->GoToProperty(QStringLiteral("HEADINGDETAILS"));
}

void TFrmReport::HeadingLeave(QLineEdit *memo)
{
    if (!Header)
        return;
    // The three memos share this routine, and whatever is neither H1 nor H2 is taken as the third
    // heading.
    if (memo == H1)
        Header->SetHeading1(memo->text());
    else if (memo == H2)
        Header->SetHeading2(memo->text());
    else
        Header->SetHeading3(memo->text());
}

// ---------------------------------------------------------------------------------------------------------------
// Menus

TReportCol *TFrmReport::CurrentGridColumn() const
{
    // Follows the grid's current cell and not Selection, which may hold an SQL or a button at the
    // same time. It is null without a grid and for a column that has no model.
    return Grid ? Grid->ColumnModel(Grid->Grid().Col()) : nullptr;
}

void TFrmReport::PopPopup()
{
    if (const TReportCol *column = CurrentGridColumn()) {
        m_gridItems.value(QStringLiteral("Hide"))->setChecked(FlagMark(column->Hidden));
        m_gridItems.value(QStringLiteral("ZeroOff"))->setChecked(FlagMark(column->ZeroOff));
        m_gridItems.value(QStringLiteral("NoRepeat"))->setChecked(FlagMark(column->NoRepeat));
        m_gridItems.value(QStringLiteral("RunningTotal"))->setChecked(FlagMark(column->RunningTotal));
        m_gridItems.value(QStringLiteral("DisplayTotal"))->setChecked(FlagMark(column->DisplayTotal));
    }
    // Filled anew at each opening, from the columns whose Hidden text starts with "t" in either
    // case.
    Unhide->clear();
    for (TReportCol *c : All<TReportCol>(ReportKind::Column))
        if (c->Hidden.toLower().startsWith(u't')) {
            QAction *a = Unhide->addAction(c->FullName);
            connect(a, &QAction::triggered, this, Guarded([this, a] { UnhideColumn(a->text()); }));
        }
    // The items are opened up in steps: first only Unhide and Add, then the general ones if a
    // column is selected, and last the total and zero items if that column is numeric. An IView
    // without a selected column so offers just the first two.
    for (auto it = m_gridItems.cbegin(); it != m_gridItems.cend(); ++it)
        it.value()->setEnabled(it.key() == QLatin1String("Unhide") || it.key() == QLatin1String("Add"));
    if (Selection.isEmpty() || Selection.first()->Kind() != ReportKind::Column)
        return;
    for (const char *caption : {"Column Width", "Hide", "NoRepeat", "Insert", "Delete", "Font", "Color"})
        m_gridItems.value(QString::fromLatin1(caption))->setEnabled(true);
    if (ReportLetter(static_cast<TReportCol *>(Selection.first())->DataType) == u'n')
        for (const char *caption : {"ZeroOff", "RunningTotal", "DisplayTotal"})
            m_gridItems.value(QString::fromLatin1(caption))->setEnabled(true);
}

void TFrmReport::GridFlagCommand(QAction *item, void (TReportCol::*setter)(const QString &))
{
    // The item's mark has already toggled when the menu reports the choice.
    TReportCol *column = CurrentGridColumn();
    // Without a column under the current cell the choice has no effect; the next opening of the
    // menu sets the marks again.
    if (!column)
        return;
    (column->*setter)(item->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
}

void TFrmReport::UnhideColumn(const QString &caption)
{
    // The column is found by its name, and a name that no longer belongs to a column is passed
    // over.
    if (auto *column = static_cast<TReportCol *>(FindComponent(caption, ReportKind::Column)))
        column->SetHidden(QStringLiteral("False"));
}

void TFrmReport::FontClick()
{
    TReportCol *column = CurrentGridColumn();
    if (!column)
        return;
    bool ok = false;
    // A font needs a point size above 0, so a column without a size opens the dialog at 1.
    const QFont font = QFontDialog::getFont(&ok, QFont(column->FontName, std::max(1, column->FontSize)), this);
    if (!ok)
        return;
    column->FontName = font.family();
    column->FontSize = font.pointSize();
    const int width = column->ColumnWidth;
    // The font fields were set directly, which tells the grid nothing. Changing the width by one
    // and back, say 100, 101, 100, gives the width setter a real change to report, so the grid
    // draws the column again and the width stays the same.
    column->SetColumnWidth(width + 1);
    column->SetColumnWidth(width);
}

void TFrmReport::ColorClick()
{
    TReportCol *column = CurrentGridColumn();
    if (!column)
        return;
    const QColor colour = QColorDialog::getColor(VclTextToColor(column->Color), this);
    // An invalid colour is the dialog's way of saying it was cancelled; the column keeps its
    // colour.
    if (!colour.isValid())
        return;
    column->SetColor(VclColorToText(colour));
    const int width = column->ColumnWidth;
    column->SetColumnWidth(width + 1);
    column->SetColumnWidth(width);
}

void TFrmReport::SQLPopPopup()
{
    const bool iconSelected = !Selection.isEmpty() && (Selection.first()->Kind() == ReportKind::SQL ||
                                                       Selection.first()->Kind() == ReportKind::Block);
    // Delete is offered only for the objects that live in this strip, since it acts on the
    // selection wherever that is.
    m_delete->setVisible(iconSelected);
    // Each opening of the menu has the SQLs gather their parameters again, whether or not one of
    // them is selected.
    for (TSQL *sql : All<TSQL>(ReportKind::SQL))
        sql->CollectParameters();
}

void TFrmReport::ParamPopPopup()
{
    const bool parameter = !Selection.isEmpty() && Selection.first()->Kind() == ReportKind::Parameter;
    m_deleteParameter->setVisible(parameter);
    m_multiselect->setVisible(parameter);
    // The mark is taken over only for a parameter; the cast below would be wrong for any other
    // kind of object.
    if (parameter)
        m_multiselect->setChecked(
            static_cast<TPrmField *>(Selection.first())->Multiselect.trimmed().toLower().startsWith(u't'));
}

void TFrmReport::refuse(const QString &text) const
{
    MessageDlg(text, TMsgDlgType::mtInformation, mbOK);
}

// ---------------------------------------------------------------------------------------------------------------
// The editor the main window drives

namespace {

// Translates the main window's commands into calls on the designer window. The window can be freed
// on its own, so the pointer to it is a QPointer, which turns null by itself when that happens.
class ReportDesigner : public IReportDesigner
{
public:
    explicit ReportDesigner(const TEditorContext &context) : m_window(new TFrmReport(context)) {}
    ~ReportDesigner() override
    {
        if (!m_window)
            return;
        // Both callbacks lead back to the main window, which is letting go of the editor at this
        // moment, so they are cut before the window is freed.
        m_window->OnClosed = {};
        m_window->ResetIViewTools = {};
        FreeEditorWindow(m_window.data());
    }

    void CloseEditor() override
    {
        if (m_window)
            m_window->close();
    }
    void SetCopyToMode(bool on) override { m_window->TargetMode = on; }
    void SetTargetDatabaseName(const QString &databaseName) override { m_window->TargetDatabase = databaseName; }
    void NewIView() override
    {
        // The IView is set up completely before the window shows, so its first activation meets a
        // finished header and grid.
        m_window->NewIView();
        m_window->show();
    }
    void OpenIView(const QString &lowerCaseName) override
    {
        // LoadFailed makes closeEvent skip both the question about saving and the return to the
        // snapshot, as there is no opened IView to save. The error is passed on after the window
        // has closed.
        try {
            m_window->OpenIView(lowerCaseName);
        } catch (...) {
            // The opening's error reaches the main window's command; the window goes without asking anything.
            m_window->LoadFailed = true;
            m_window->close();
            throw;
        }
        // Set only after the opening succeeded, as NewIView does for a new IView: the snapshot is
        // taken at the first store.
        m_window->SnapshotPending = true;
        m_window->show();
    }
    void SaveIView() override { RunGuarded([this] { m_window->SaveReportClick(); }); }
    void SetComponentKind(const QString &kind) override { m_window->SetComponentKind(kind); }
    void DeleteFirstSelected() override
    {
        // The main window's delete command takes the same path as the menus: the first selected
        // object, and nothing when there is none.
        if (!m_window->Selection.isEmpty())
            m_window->DeleteComponent(m_window->Selection.first(), true);
    }
    void ShowTabOrder(const QString &kind) override { m_window->ShowTabOrder(kind); }
    void ShowObjectTreeView() override { m_window->ShowObjectTreeView(); }
    bool ObjectTreeViewOpen() const override { return m_window && m_window->ObjectTreeViewOpen(); }
    void CloseObjectTreeView() override
    {
        if (m_window)
            m_window->CloseObjectTreeView();
    }
    QList<TReportComponent *> Components() override { return m_window->Components; }

private:
    QPointer<TFrmReport> m_window;
};

} // namespace

std::unique_ptr<IReportDesigner> CreateReportDesigner(const TEditorContext &context)
{
    return std::make_unique<ReportDesigner>(context);
}
