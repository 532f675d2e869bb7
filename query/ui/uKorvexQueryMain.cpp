/*
 * Shows the result of a stored query in a grid, as a flat list or as a tree, and lets the user
 * drill between levels, sort, filter, edit a value or open the document behind a row. The window
 * owns one grid, which the engine in use fills; a second engine may wait in reserve so that a
 * drill can change between the two kinds. Engines and scripts call back into the window through
 * hooks, so an engine must be wired before it runs a query. Once an engine has changed its rows,
 * ShowResult brings the headings, view, status bar and row variables into line.
 */
#include "query/ui/uKorvexQueryMain.h"

#include "entry/EntryGuard.h"
#include "entry/EntryHooks.h"
#include "entry/KorvexEdit.h"
#include "entry/uGenInputForm.h"
#include "entry/uICManager.h"
#include "foundation/CurrentValues.h"
#include "foundation/OpenWindows.h"
#include "foundation/TKorvexQueryDM.h"
#include "foundation/uCompany.h"
#include "foundation/uDebugForm.h"
#include "foundation/uDispatch.h"
#include "foundation/uGeneralFunctions.h"
#include "foundation/uSkin.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/SqlDialect.h"
#include "platform/TQuery.h"
#include "platform/ui/Guard.h"
#include "query/UTreeKorvexQuery.h"
#include "query/uKorvexQuery.h"
#include "query/uPQSortAndGroup.h"
#include "query/uQueryMatch.h"
#include "query/uQueryProvideData.h"
#include "query/uStoreIView.h"
#include "query/ui/DocumentQueryRunner.h"
#include "query/ui/ICManagerFields.h"
#include "query/ui/ResultGridModel.h"
#include "query/ui/UDataTreeEXCollWindow.h"
#include "query/ui/uQueryParamsWindow.h"
#include "query/ui/uQueryReportRunner.h"
#include "query/ui/KorvexFiltersWindow.h"
#include "query/ui/uSortCriteria.h"
#include "shell/UMakeToolBar.h"
#include "shell/uGeneralFunctionsWindow.h"

#include <algorithm>
#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QPainter>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString DataModuleDatabase = QStringLiteral("KorvexPDM");

QToolButton *FixedButton(QToolBar *bar, const char *name, const QString &caption)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setAutoRaise(true);
    // Without a focus of its own, a clicked button leaves the keyboard focus where it was, for
    // example on the current cell.
    b->setFocusPolicy(Qt::NoFocus);
    // A widget on a tool bar is shown and hidden through its action.
    b->setProperty("barAction", QVariant::fromValue(static_cast<QObject *>(bar->addWidget(b))));
    return b;
}

// The plus and minus pictures of a tree node: a box with the sign.
QImage TreePicture(bool plus)
{
    // Nine pixels have a true middle at 4, so strokes from 2 to 6 sit centred in the box drawn
    // from 0 to 8.
    QImage image(9, 9, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(QColor(128, 128, 128));
    p.drawRect(0, 0, 8, 8);
    p.setPen(Qt::black);
    p.drawLine(2, 4, 6, 4);
    if (plus)
        p.drawLine(4, 2, 4, 6);
    return image;
}

// A static inside the function exists from its first use, whichever module asks first. It stays
// empty until SetOpenVoucherHook fills it, so OpenSourceDocument tests it before the call.
TOpenVoucherHook &OpenVoucherHook()
{
    static TOpenVoucherHook hook;
    return hook;
}

} // namespace

void SetOpenVoucherHook(TOpenVoucherHook hook)
{
    OpenVoucherHook() = std::move(hook);
}

// Builds the widgets from top to bottom and a plain engine, but neither wires the engine nor runs
// a query. That is left to open, because the caller must first set the tree flag and the parameter
// form's values.
TfrmKorvexQuery::TfrmKorvexQuery(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TfrmKorvexQuery"));
    // Closing frees the window, so the callers of ShowQuery need not keep it. ShowQueryModal turns
    // this off because it owns the window itself.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_fixedBar = new QToolBar(this);
    m_fixedBar->setObjectName(QStringLiteral("tdToolBar"));
    const struct
    {
        const char *name;
        const char *caption;
        bool hidden;
    } fixed[] = {{"SBLoadEntryDoc", "&Load Transaction", false}, {"SBPrinterSetting", "Printer &Settings", false},
                 {"SBPrior", "&Prior", false},                   {"SBnext", "&Next", false},
                 {"SBOption", "&Options", false},                {"SpPreview", "Previe&w", false},
                 {"SBPrint", "P&rint", false},                   {"sbGraph", "&Graph", true},
                 {"btnDosPrint", "&Dos Print", true},            {"SBClose", "", false}};
    for (const auto &f : fixed) {
        QToolButton *b = FixedButton(m_fixedBar, f.name, QString::fromLatin1(f.caption));
        if (f.hidden)
            qobject_cast<QAction *>(b->property("barAction").value<QObject *>())->setVisible(false);
    }
    auto *closeButton = m_fixedBar->findChild<QToolButton *>(QStringLiteral("SBClose"));
    closeButton->setText(QStringLiteral("X"));
    closeButton->setToolTip(QStringLiteral("Close"));
    layout->addWidget(m_fixedBar);
    m_builtBar = new QWidget(this);
    m_builtBar->setObjectName(QStringLiteral("tlb"));
    m_builtBar->setAutoFillBackground(true);
    // Stays hidden until BuildToolBar has found buttons defined for the query; until then the
    // fixed bar stands in for it.
    m_builtBar->hide();
    layout->addWidget(m_builtBar);

    m_headingPanel = new QWidget(this);
    m_headingPanel->setObjectName(QStringLiteral("PanQueryHeading"));
    m_headingPanel->setAutoFillBackground(true);
    auto *headings = new QVBoxLayout(m_headingPanel);
    headings->setContentsMargins(2, 2, 2, 2);
    headings->setSpacing(0);
    for (int i = 0; i < 3; ++i) {
        m_headings[i] = new QLabel(m_headingPanel);
        m_headings[i]->setObjectName(QStringLiteral("Heading") + QString::number(i + 1));
        m_headings[i]->setAlignment(Qt::AlignCenter);
        QFont f(QStringLiteral("Verdana"));
        f.setBold(true);
        m_headings[i]->setFont(f);
        headings->addWidget(m_headings[i]);
    }
    layout->addWidget(m_headingPanel);

    m_dm = std::make_unique<TKorvexQueryDM>(DataModuleDatabase);
    m_engine = std::make_unique<TKorvexQuery>();
    m_view = new TResultGridView(*m_engine, this);
    m_view->RunAction = [this](const std::function<void()> &work) { guarded(work); };
    m_view->OnCellChanged = [this] { cellChanged(); };
    QFont gridFont(QStringLiteral("Arial"));
    gridFont.setPixelSize(12);
    m_view->setFont(gridFont);
    layout->addWidget(m_view, 1);
    // Ctrl+F in the grid opens the grid search for it, F3 searches again.
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), m_view, this, [this] {
        // The hook is looked up at each key press, so it may be set after the window was built.
        // While it is empty the key does nothing.
        if (const auto &search = EntryHooks::Instance().ShowGridSearch)
            search(m_view);
    }, Qt::WidgetShortcut);
    new QShortcut(QKeySequence(Qt::Key_F3), m_view, this, [this] {
        if (const auto &next = EntryHooks::Instance().GridSearchNext)
            next(m_view);
    }, Qt::WidgetShortcut);

    m_status = new QStatusBar(this);
    m_status->setObjectName(QStringLiteral("StatusBar"));
    m_status->setSizeGripEnabled(false);
    m_rowPanel = new QLabel(m_status);
    m_rowPanel->setObjectName(QStringLiteral("StatusPanel0"));
    m_countPanel = new QLabel(m_status);
    m_countPanel->setObjectName(QStringLiteral("StatusPanel1"));
    QFont statusFont(QStringLiteral("Courier New"), 9);
    statusFont.setBold(true);
    m_status->setFont(statusFont);
    m_status->addWidget(m_rowPanel, 1);
    m_status->addWidget(m_countPanel, 1);
    layout->addWidget(m_status);

    // Also makes the two context menus, which must exist before an engine is wired: wireStoreIView
    // fills the options menu at once.
    buildEditPanel();
    buildCommandMenus();
    buildPanels();

    // A child window of its own: it goes with this window, never on its own.
    m_params = std::make_unique<TfrmKorvexQueryParams>(this);
    // The form is given the window's own grid, which stays the same object when the engines change
    // places.
    m_params->Grid = &m_grid;
    resize(800, 600);
    ScaleFormToSkin(this);
}

// The order of release matters, as several of these objects hold references to one another.
TfrmKorvexQuery::~TfrmKorvexQuery()
{
    OpenWindows::Instance().RemoveOpenWindow(this);
    // The engines go before the parameter form whose hooks they hold, the data modules after them.
    m_treeSearch.reset();
    // The view is a child widget and outlives this body, so it has to let go of its model before
    // the engine behind it is destroyed.
    m_view->setModel(nullptr);
    m_engine.reset();
    m_spare.reset();
    m_params.reset();
}

// Drops the result of RunGuarded. ApplyFilter calls RunGuarded directly because it has to know
// whether the work failed.
void TfrmKorvexQuery::guarded(const std::function<void()> &work)
{
    RunGuarded(work);
}

// Wires the engine that is already in m_engine, put there by the constructor or by switchEngine.
// CreateTreeQuery differs in that it makes its engine itself.
void TfrmKorvexQuery::CreateQuery()
{
    m_documentSaved = false;
    wireEngine(*m_engine);
}

void TfrmKorvexQuery::CreateTreeQuery()
{
    m_documentSaved = false;
    auto tree = std::make_unique<TTreeKorvexQuery>();
    // The search hook below captures this reference. It stays good when ownership moves to
    // m_engine and later to m_spare, since only the pointer moves and not the object.
    TTreeKorvexQuery &t = *tree;
    t.PlusPicture = TreePicture(true);
    t.MinusPicture = TreePicture(false);
    // Tells how the window was opened, which openWindow decides, and not which kind of engine is
    // at work now.
    t.TreeWindow = m_treeMode;
    // Override cursors are stacked, so this callback and AfterRefill must come in pairs: one push,
    // one pop. A missing second call would leave the wait cursor on and the window unpainted.
    t.BeforeRefill = [this] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        setUpdatesEnabled(false);
    };
    t.AfterRefill = [this] {
        setUpdatesEnabled(true);
        QApplication::restoreOverrideCursor();
    };
    t.TreeGrid().OnShowSearch = [this, &t] {
        // The dialog is made at the first search and kept for later ones. It is bound to the grid
        // of this tree engine, which is why the destructor releases it before the engines.
        if (!m_treeSearch) {
            auto *dialog = new TfrmTreeSearch(t.TreeGrid(), this);
            m_treeSearch.reset(dialog);
            // The engine filled the grid with the path to the picked node and selected its row.
            connect(dialog, &TfrmTreeSearch::Picked, this, [this] {
                ShowResult();
                m_view->setFocus();
            });
        }
        static_cast<TfrmTreeSearch *>(m_treeSearch.get())->ShowSearch();
    };
    m_engine = std::move(tree);
    m_view->SetEngine(*m_engine);
    m_view->setShowGrid(false);
    wireEngine(*m_engine);
}

// Asks the engine itself, because a drill can change the kind while m_treeMode keeps the kind the
// window was opened with.
bool TfrmKorvexQuery::engineIsTree() const
{
    return dynamic_cast<const TTreeKorvexQuery *>(m_engine.get()) != nullptr;
}

// Connects a new engine to the window. An engine that returns from the reserve is not wired again,
// so what is set here stays with it; the callbacks therefore go through members such as m_engine
// and m_sorter, which by then point at the engine in use.
void TfrmKorvexQuery::wireEngine(TKorvexQuery &e)
{
    e.SetTraceCallback([](const QString &line) { Trace(line); });
    // Levels and positions belong to the window and are shared by both engines. The depth thus
    // runs on through a change of kind, and GoPriorLevel compares it with the depth kept at the
    // switch.
    e.LevelHistory = &m_levels;
    e.GridPositions = &m_positions;
    e.OnNextLevel = [this] { GoNextLevel(); };
    e.OnPriorLevel = [this] { GoPriorLevel(); };
    e.OnLockUpdates = [this](const std::function<void()> &work) {
        setUpdatesEnabled(false);
        // The destructor turns painting on again even when the work throws. A plain call after the
        // work would be skipped then, and the window would stay frozen.
        struct Unlock
        {
            QWidget *w;
            ~Unlock() { w->setUpdatesEnabled(true); }
        } unlock{this};
        work();
    };
    TKorvexEVAL &eval = e.Evaluator();
    eval.OnHideColumn = [this](const QString &c) { HideColumn(c); };
    eval.OnSortIView = [this](const QString &c, const QString &order) { SortByColumn(c, order); };
    eval.OnGroupBy = [this](const QString &c) { GroupByColumn(c); };
    // A script's filter is the designer's: it may call every function.
    eval.OnFilter = [this](const QString &expression) { ApplyFilter(expression, false); };
    // The sorter is bound to one engine, so each engine that comes into use gets a new one, here
    // or in switchEngine. The callbacks above read m_sorter only when they are called, so it may
    // be set after them.
    m_sorter = std::make_unique<TPQSortAndGroupIV>(e);
    eval.OnUnhideColumn = [this](const QString &c) { UnhideColumn(c); };
    eval.OnOpenTransform = [this](const QString &name, int top, int left, int height, int width, const QString &id) {
        OpenTransaction(name, top, left, height, width, id);
    };
    e.DatabaseName = DataModuleDatabase;
    // The first engine works on the window's data module; the engine made at a kind switch on one of its own, so
    // that the definition each one loaded stays its own.
    if (!m_spare) {
        // The reserve is empty only while the first engine is wired: switchEngine parks the old
        // engine there before it has a new one made.
        e.SetDataModule(m_dm.get());
    } else {
        if (!m_spareDm)
            m_spareDm = std::make_unique<TKorvexQueryDM>(DataModuleDatabase);
        e.SetDataModule(m_spareDm.get());
    }
    e.SetGrid(&m_grid);
    e.SetQueryName(m_queryName);
    e.FirstRun = true;
    m_params->Attach(e);
    e.OnOpenDocument = [this] { OpenSourceDocument(); };
    // Both values come from ShowQueryModal and are read here once, so they must be set before open
    // is called.
    e.SelectMode = m_params->NoForm && m_params->Document;
    e.SelectionTarget = m_params->Document;
    e.OnClose = [this] { close(); };
    wireStoreIView();
}

// ---------------------------------------------------------------------------------------------------------------
// In-grid actions

void TfrmKorvexQuery::buildEditPanel()
{
    m_editPanel = new QFrame(this);
    m_editPanel->setObjectName(QStringLiteral("pnlEditPanel"));
    static_cast<QFrame *>(m_editPanel)->setFrameShape(QFrame::Panel);
    static_cast<QFrame *>(m_editPanel)->setFrameShadow(QFrame::Raised);
    m_editPanel->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(m_editPanel);
    m_editLabel = new QLabel(QStringLiteral("Enter new value"), m_editPanel);
    m_editLabel->setObjectName(QStringLiteral("lblPanelEdit1"));
    layout->addWidget(m_editLabel);
    m_editPlaceholder = new QLineEdit(m_editPanel);
    m_editPlaceholder->setObjectName(QStringLiteral("edPanelEdit1"));
    layout->addWidget(m_editPlaceholder);
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("Ok"), m_editPanel);
    ok->setObjectName(QStringLiteral("btnEditPanelOk"));
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), m_editPanel);
    cancel->setObjectName(QStringLiteral("btnEditPanelCancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Kept so that eventFilter can tell a focus change to one of these buttons from one that
    // leaves the panel.
    m_editOk = ok;
    m_editCancel = cancel;
    connect(ok, &QPushButton::clicked, this, [this] { commitEdit(); });
    connect(cancel, &QPushButton::clicked, this, [this] { guarded([this] { m_engine->StoreIView().CancelEdit(); }); });
    m_editPanel->resize(220, 100);
    m_editPanel->hide();

    m_optionsPop = new QMenu(this);
    m_optionsPop->setObjectName(QStringLiteral("OptionsPop"));
    m_matchMenu = new QMenu(this);
    m_matchMenu->setObjectName(QStringLiteral("MatchQueryMenu"));
    auto matchAction = [this](const QString &caption, bool remove) {
        QAction *a = m_matchMenu->addAction(caption);
        connect(a, &QAction::triggered, this, [this, remove] {
            guarded([this, remove] {
                // Match can give null; the click then only reloads the view.
                if (TQueryMatch *match = m_engine->Match())
                    remove ? match->RemoveAdjustment() : match->MatchClick();
            });
            // Stands outside the guard, so the view is brought up to date even when the match work
            // failed partway.
            m_view->Reload();
        });
    };
    matchAction(QStringLiteral("&Adjust"), false);
    matchAction(QStringLiteral("&Mark"), false);
    matchAction(QStringLiteral("&Remove adjustment"), true);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) { showGridMenu(at); });
}

// Takes the store from m_engine and not from a parameter, so wireEngine may only be called for the
// engine that already sits there.
void TfrmKorvexQuery::wireStoreIView()
{
    TStoreIView &s = m_engine->StoreIView();
    s.OnOptionsChanged = [this] { rebuildOptions(); };
    s.OnOpenEditPanel = [this](const QString &caption, QChar type, const QString &text) {
        openEditPanel(caption, type, text);
    };
    s.OnCloseEditPanel = [this] { closeEditPanel(); };
    // Called once by hand, because the menu may still hold the options of the engine that was in
    // use before.
    rebuildOptions();
}

void TfrmKorvexQuery::rebuildOptions()
{
    // An option's own click may load another IView, which empties the menu: the actions go later.
    for (QAction *a : m_optionsPop->actions()) {
        // Taking the action out of the menu does not free it. Deleting it on the spot could
        // destroy the very action whose triggered signal is still being delivered; deleteLater
        // waits for the event loop.
        m_optionsPop->removeAction(a);
        a->deleteLater();
    }
    for (const QString &caption : m_engine->StoreIView().Options()) {
        auto *a = new QAction(caption, m_optionsPop);
        m_optionsPop->addAction(a);
        // The caption is captured by value: it is what names the option to the engine, and the
        // loop variable is gone by the time of the click.
        connect(a, &QAction::triggered, this, [this, caption] {
            guarded([this, caption] { m_engine->StoreIView().OptionClick(caption); });
            ShowResult();
        });
    }
}

void TfrmKorvexQuery::showGridMenu(const QPoint &at)
{
    // In match mode the match menu takes the place of the options. An item view reports the point
    // relative to its viewport, not to its frame, hence the mapping through viewport() below.
    QMenu *menu = m_engine->MatchMode ? m_matchMenu : m_optionsPop;
    if (!menu->actions().isEmpty())
        menu->popup(m_view->viewport()->mapToGlobal(at));
}

void TfrmKorvexQuery::openEditPanel(const QString &caption, QChar type, const QString &text)
{
    if (!m_edit) {
        m_edit = new TKorvexEdit(m_editPanel);
        m_edit->setObjectName(QStringLiteral("sivpedit"));
        // Position 1 is directly after the label, where the placeholder sits. The placeholder
        // moves down one place and is hidden, so the new edit appears in its stead.
        static_cast<QVBoxLayout *>(m_editPanel->layout())->insertWidget(1, m_edit);
        m_editPlaceholder->hide();
        m_edit->installEventFilter(this);
    }
    m_editLabel->setText(caption);
    m_edit->SetDataType(type.toUpper());
    m_edit->SetDWidth(100);
    // The panel takes a value as typed, decimals included; the script that asked for it checks it.
    m_edit->Validation = false;
    m_edit->setText(text.trimmed().isEmpty() ? QString() : text.trimmed());
    const QRect grid = m_view->geometry();
    m_editPanel->adjustSize();
    // Panel and view have the same parent, so their coordinates agree. With a grid centred at 400,
    // 300, a panel of 220 by 100 goes to 290, 250.
    m_editPanel->move(grid.center() - QPoint(m_editPanel->width() / 2, m_editPanel->height() / 2));
    m_editPanel->show();
    m_editPanel->raise();
    m_edit->show();
    m_edit->setFocus(Qt::OtherFocusReason);
}

void TfrmKorvexQuery::closeEditPanel()
{
    // The panel is hidden before the focus moves to the grid. While it is visible, eventFilter
    // pulls the focus back into the edit.
    m_editPanel->hide();
    m_view->Reload();
    m_view->setFocus(Qt::OtherFocusReason);
}

void TfrmKorvexQuery::commitEdit()
{
    // The edit is made by the first openEditPanel, so before that there is no value to commit.
    if (!m_edit)
        return;
    // A copy, so the value stays as it was typed if openEditPanel puts a new text into the edit
    // while the commit runs.
    const QString text = m_edit->text();
    guarded([this, &text] { m_engine->StoreIView().CommitEdit(text); });
    ShowResult();
}

bool TfrmKorvexQuery::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && m_edit) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                commitEdit();
                // The key stops here. Passed on, it would reach the dialog, where Enter can press
                // one of the panel's auto-default buttons and so act a second time.
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && m_editPanel->isVisible()) {
            // The value is given with Ok or Cancel: the focus stays in the edit until then.
            QTimer::singleShot(0, this, [this] {
                // Asked one turn of the event loop later, when the new focus widget is settled.
                // The two buttons and the edit itself may have the focus, and an inactive window
                // does not pull it back, so the user can still change to another window.
                QWidget *now = QApplication::focusWidget();
                if (m_editPanel->isVisible() && m_edit && now != m_editOk && now != m_editCancel
                    && now != m_edit && isActiveWindow())
                    m_edit->setFocus(Qt::OtherFocusReason);
            });
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Tells whether a command with this caption may run on the current row. Captions that lead away
// from the row pass at once, even on an empty result; any other needs a visible column with text
// in it.
bool TfrmKorvexQuery::RowHasData(const QString &caption) const
{
    // The ampersand of the shortcut is dropped, so that "&Prior" is compared as "prior".
    const QString plain = StripAmpersands(caption).toLower();
    for (const char *leaving : {"prior", "previous level", "back", "close"})
        if (plain == QLatin1String(leaving))
            return true;
    // A cursor on a heading row stands for the first data row.
    const int row = std::max(m_grid.Row(), m_grid.FixedRows());
    // Column 0 is left out and the loop ends before the tag column. A width of -1 marks a hidden
    // column, whose text does not count because the user can't see it.
    for (int c = 1; c < m_grid.TagColumn(); ++c)
        if (m_grid.ColWidth(c) != -1 && !m_grid.Cell(c, row).isEmpty())
            return true;
    return false;
}

// A window opened as a tree goes through DrillDown, which can change the kind of engine. In a
// plain window the engine moves to its next level by itself, and the toolbar is rebuilt for the
// query it reached.
void TfrmKorvexQuery::GoNextLevel()
{
    if (!RowHasData(QStringLiteral("&Next")))
        return;
    if (m_treeMode) {
        DrillDown(QStringLiteral("Next"));
        return;
    }
    m_engine->NextLevel();
    BuildToolBar();
    ShowResult();
}

void TfrmKorvexQuery::GoPriorLevel()
{
    if (m_treeMode) {
        DrillDown(QStringLiteral("Prior"));
        return;
    }
    // The first level reached by a kind switch goes back to the engine and the query it left.
    if (!m_switches.isEmpty() && m_switches.last().Levels == m_levels.size()) {
        // Levels is the depth at the time of the switch. An equal depth now means the way back is
        // the switch itself. With 2 kept and a depth of 3, the other branch lets this engine step
        // back on its own first.
        const SwitchBack back = m_switches.takeLast();
        TKorvexQuery &e = *m_engine;
        // Position and widths are saved while the grid still shows the level being left; opening
        // the other level overwrites the shared grid. A tree engine keeps its own position, a
        // plain one relies on m_memory.
        if (auto *tree = dynamic_cast<TTreeKorvexQuery *>(&e))
            tree->SavePosition();
        else
            RememberPosition(e.QueryMasterId());
        e.SaveColumnWidths(e.QueryMasterId());
        m_queryName = back.Query;
        switchEngine(back.Tree);
        m_engine->OpenLevel(back.Query, true);
        if (!back.Tree)
            RestorePosition(m_engine->QueryMasterId());
    } else {
        m_engine->PriorLevel();
    }
    BuildToolBar();
    ShowResult();
}

// Exchanges the engine in use with the one in reserve, and makes the other kind the first time it
// is needed. The waiting engine is kept and not destroyed, so its loaded definition is still there
// on the way back.
void TfrmKorvexQuery::switchEngine(bool toTree)
{
    std::swap(m_engine, m_spare);
    if (!m_engine) {
        if (toTree) {
            CreateTreeQuery();
        } else {
            // CreateQuery only wires, so the engine and its link to the view must be made here
            // first. CreateTreeQuery does both itself.
            m_engine = std::make_unique<TKorvexQuery>();
            m_view->SetEngine(*m_engine);
            CreateQuery();
        }
    } else {
        // This engine was wired when it was made. What remains is to move over the objects that
        // follow the engine in use: view, sorter, parameter form and options menu.
        m_view->SetEngine(*m_engine);
        m_sorter = std::make_unique<TPQSortAndGroupIV>(*m_engine);
        m_params->Attach(*m_engine);
        rebuildOptions();
    }
    m_engine->SetGrid(&m_grid);
    m_view->setShowGrid(!toTree);
}

// Opens the level a command asks for. The target is looked up in order: the script variable
// NextQueryName, the master field of that name, then the NextQuery cell of the current row. Only
// the script variable can name a kind; a target from the other two is opened as a plain query.
void TfrmKorvexQuery::DrillDown(const QString &caption)
{
    TKorvexQuery &e = *m_engine;
    TKorvexEVAL &eval = e.Evaluator();
    QString next = eval.GetVariable(QStringLiteral("NextQueryName"));
    // A name set by a script serves once.
    eval.RegisterVariable(QStringLiteral("nextqueryname"), u'c', QString());
    // The words of the caption give the direction: "&Prior" becomes "prior" and goes back, while
    // "Next" holds none of the three words and goes forward.
    QString plain = caption.toLower();
    plain.remove(u'&');
    const bool back = plain.contains(QLatin1String("previous")) || plain.contains(QLatin1String("prior"))
        || plain.contains(QLatin1String("back"));
    // A name without a kind is a plain query.
    QString kind = next.section(u',', 1, 1).trimmed().toLower();
    if (next.isEmpty()) {
        TQuery &master = *e.DefinitionQuery(QStringLiteral("QueryMaster"));
        if (master.Active())
            next = master.FieldByName(QStringLiteral("NextQueryName")).AsString().toLower();
        kind = QStringLiteral("query");
        const int column = e.ColumnIndex(QStringLiteral("NextQuery"));
        if (next.isEmpty() && column > 0)
            next = m_grid.Cell(column, m_grid.Row()).toLower();
    }
    if (next.isEmpty())
        throw Exception(QStringLiteral("No Further Level"));
    // For this kind the name before the comma is not used: the document is found from the current
    // row.
    if (kind == QLatin1String("entry")) {
        OpenSourceDocument();
        return;
    }
    if (next.trimmed().isEmpty())
        throw Exception(QStringLiteral("No option is Available!"));
    // From "detail,treequery" this takes "detail"; the part after the comma was already read as
    // the kind.
    const QString name = next.section(u',', 0, 0).trimmed();
    if (kind.isEmpty())
        kind = QStringLiteral("query");
    const bool wasTree = engineIsTree();
    if (wasTree)
        static_cast<TTreeKorvexQuery &>(e).SavePosition();
    // Everything that belongs to the old level is read or saved from here on, before switchEngine
    // and OpenLevel, because both engines write to the same grid.
    const QString left = e.QueryName();
    if (e.OnCaptureRowValues)
        e.OnCaptureRowValues();
    e.SaveColumnWidths(e.QueryMasterId());
    m_queryName = name;
    const bool toTree = kind == QLatin1String("treequery");
    // A plain query keeps its row and column for the way back, whichever kind comes next.
    if (!wasTree)
        RememberPosition(e.QueryMasterId());
    if (toTree != wasTree) {
        // m_switches is a stack of ways back. A forward change of kind pushes the query, kind and
        // depth being left; a backward one drops the last entry. The push comes before OpenLevel
        // so that the depth is still that of the old level.
        if (back && !m_switches.isEmpty())
            m_switches.removeLast();
        else if (!back)
            m_switches.append(SwitchBack{left, wasTree, int(m_levels.size())});
        switchEngine(toTree);
    }
    // From here on m_engine must be used and not e: after a change of kind, e refers to the engine
    // now in reserve.
    m_engine->OpenLevel(name, back);
    if (!toTree)
        RestorePosition(m_engine->QueryMasterId());
    if (CompanyHooks().CollapseExplorer)
        CompanyHooks().CollapseExplorer();
    BuildToolBar();
    show();
    ShowResult();
}

// Keeps one entry for each query id. A later visit overwrites the earlier cell, so the list grows
// with the number of different queries and not with the number of drills.
void TfrmKorvexQuery::RememberPosition(qint64 queryMasterId)
{
    for (Position &p : m_memory)
        if (p.QueryMasterId == queryMasterId) {
            p.Row = m_grid.Row();
            p.Col = m_grid.Col();
            return;
        }
    m_memory.append(Position{queryMasterId, m_grid.Row(), m_grid.Col()});
}

// First puts the cursor on the first visible cell of the data, then on the remembered cell if that
// still exists. The query may return fewer rows than last time, and then the first choice stands.
void TfrmKorvexQuery::RestorePosition(qint64 queryMasterId)
{
    auto fits = [this](int col, int row) {
        return col >= 0 && col < m_grid.TagColumn() && row >= m_grid.FixedRows() && row < m_grid.RowCount();
    };
    int first = 1;
    // With columns 1 and 2 hidden this ends at 3. With every column hidden it ends at the tag
    // column, which fits refuses, so the cursor is left alone.
    while (first < m_grid.TagColumn() && m_grid.ColWidth(first) < 0)
        ++first;
    if (fits(first, m_grid.FixedRows()))
        m_grid.SetCurrentCell(first, m_grid.FixedRows());
    for (const Position &p : std::as_const(m_memory))
        if (p.QueryMasterId == queryMasterId) {
            if (fits(p.Col, p.Row))
                m_grid.SetCurrentCell(p.Col, p.Row);
            break;
        }
}

void TfrmKorvexQuery::SearchTree()
{
    // Only a tree engine has a search of its own; a plain result uses the same grid search as
    // Ctrl+F.
    if (auto *tree = dynamic_cast<TTreeKorvexQuery *>(m_engine.get()))
        tree->ShowTreeSearch();
    else if (const auto &search = EntryHooks::Instance().ShowGridSearch)
        search(m_view);
}

// Reads a number from the nearest row at or above the cursor that is tagged as a value row, so a
// cursor on another kind of row still finds a record. The search ends at that row: a text there
// that is no number gives -1, as does finding no such row.
double TfrmKorvexQuery::ValueRowCell(int col) const
{
    for (int r = m_grid.Row(); r >= m_grid.FixedRows(); --r)
        if (m_grid.Tag(r).contains(QLatin1String("[v]"))) {
            bool ok = false;
            const double id = StripSeparators(m_grid.Cell(col, r)).trimmed().toDouble(&ok);
            return ok ? id : -1;
        }
    return -1;
}

// The window leaves the list of open windows while a document takes its place. The ShowQueryWindow
// hook brings it back and registers it again.
void TfrmKorvexQuery::hideForDocument()
{
    hide();
    if (!m_modal)
        OpenWindows::Instance().RemoveOpenWindow(this);
}

// Returns when the window is destroyed, not when it is closed or hidden. The window must therefore
// delete itself on closing, or the loop would go on.
void TfrmKorvexQuery::runModal(QWidget *window)
{
    // Showing the window can run code that deletes it. The pointer then turns null, and without
    // the test below the loop would wait for a destroyed signal that was already sent.
    QPointer<QWidget> alive(window);
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    if (!alive)
        return;
    QEventLoop loop;
    connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
}

// Opens the document behind the current row in place of this window. The type comes from the row
// or else from the master, its caption and store class from TRANSDEFMASTER, and the record id from
// the column the master names. The store class decides between the voucher hook and the entry
// form.
void TfrmKorvexQuery::OpenSourceDocument()
{
    TKorvexQuery &e = *m_engine;
    TQuery &master = *e.DefinitionQuery(QStringLiteral("QueryMaster"));
    QString type = e.CurrentTransId().trimmed();
    if (type.isEmpty() && master.Active())
        type = master.FieldByName(QStringLiteral("Transid")).AsString().trimmed();
    if (type.isEmpty())
        return;
    TQuery &q = *m_dm->Query(QStringLiteral("GenQuery"));
    q.Close();
    q.SetSQL(QStringLiteral("Select * from TRANSDEFMASTER where transid = :t"));
    q.ParamByName(QStringLiteral("t")).SetAsString(type);
    q.Open();
    const QString option = q.Eof() ? QString() : q.FieldByName(QStringLiteral("TransDesc")).AsString().trimmed();
    const QString storeClass = q.Eof() ? QString() : q.FieldByName(QStringLiteral("storeclass")).AsString().trimmed();
    // GenQuery is shared with MainRecordIdOfDetail, so it is closed as soon as both texts are
    // copied, and before an error can be raised.
    q.Close();
    if (option.isEmpty())
        throw Exception(QStringLiteral("Transaction not Defined"));
    const QString idColumn = master.Active() ? master.FieldByName(QStringLiteral("RecordidColumn")).AsString().trimmed() : QString();
    const int col = e.ColumnIndex(idColumn);
    if (col < 1)
        throw Exception(QStringLiteral("RecordId column is not Defined"));
    double id = ValueRowCell(col);
    if (id == -1 || id == 0)
        throw Exception(QStringLiteral("Invalid Selection "));
    // The id of a linked document's frame row: the document is the main row above it.
    if (idColumn.compare(QLatin1String("t1sourceid"), Qt::CaseInsensitive) == 0) {
        int linkColumn = e.ColumnIndex(QStringLiteral("LinkEntryDocid"));
        if (linkColumn < 1)
            linkColumn = e.ColumnIndex(QStringLiteral("LATemplateId"));
        const double link = linkColumn < 1 ? -1 : ValueRowCell(linkColumn);
        if (link == -1)
            throw Exception(QStringLiteral("Invalid Selection "));
        // The id read so far belongs to a detail row; it is exchanged for the id of the main row
        // that the detail hangs on.
        id = MainRecordIdOfDetail(type, link, id);
        if (id == -1 || id == 0)
            throw Exception(QStringLiteral("Invalid Selection "));
    }
    const bool voucher = storeClass.compare(QLatin1String("voucher"), Qt::CaseInsensitive) == 0;
    // Drill paths are the designer's: who opens which document is traced.
    Trace(QStringLiteral("# 1#") + Current().CurUserName + QStringLiteral(" opens ") + option + QStringLiteral(" record ")
          + FloatToText(id));
    TFRMGenInputForm *document = nullptr;
    if (voucher) {
        if (!OpenVoucherHook()) {
            Trace(QStringLiteral("# 1#Voucher windows are not available for ") + option);
            return;
        }
        document = OpenVoucherHook()(option, false, 0, {}, 0, 0, 0);
    } else {
        document = OpenEntryDocument(option, false, 0, {}, 0, 0, 0);
    }
    if (!document)
        return;
    // Hidden only once there is a document, so that a failed opening leaves the user with the
    // query window.
    hideForDocument();
    document->CallerQuery = this;
    // Caller and record are set before the document is shown. A query without a result set passes
    // null and the id alone.
    document->SetBrowseRecord(e.ResultSets().isEmpty() ? nullptr : e.ResultSets().first(), id);
    document->show();
}

// Finds the main record's id for a detail row. The first statement returns frame 1 first and then
// the frame the link is based on, which gives the main and the detail table. If the link is based
// on frame 1 itself, one row comes back and serves as both. The result is 0 when the frames or the
// record are not found.
double TfrmKorvexQuery::MainRecordIdOfDetail(const QString &type, double link, double recordId)
{
    TQuery &q = *m_dm->Query(QStringLiteral("GenQuery"));
    q.Close();
    q.SetSQL(QStringLiteral("SELECT * FROM FRAMEDETAILS WHERE LCASE(TRANSID) = :t AND ( FRAMEORDER = 1 OR FRAMEORDER = "
                            "(SELECT BASEDONFRAME FROM LINKENTRYDOC WHERE LINKENTRYDOCID  = :l)) ORDER BY FRAMEORDER"));
    q.ParamByName(QStringLiteral("t")).SetAsString(type.toLower());
    q.ParamByName(QStringLiteral("l")).SetAsFloat(link);
    q.Open();
    if (q.Eof()) {
        q.Close();
        return 0;
    }
    const QString main = q.FieldByName(QStringLiteral("Tablename")).AsString().trimmed();
    q.Next();
    const QString detail = q.Eof() ? main : q.FieldByName(QStringLiteral("Tablename")).AsString().trimmed();
    q.Close();
    // Table names can't be bound as parameters, so they are checked here and quoted before they
    // are joined into the statement.
    for (const QString &name : {main, detail})
        if (!SqlDialect::IsValidIdent(name))
            throw Exception(QStringLiteral("Invalid name: ") + name);
    // With ORDERS as main and ORDERLINES as detail this selects ORDERSID from ORDERLINES where
    // ORDERLINESID equals the given id: the detail table carries the main row's id in a column
    // named after the main table.
    q.SetSQL(QStringLiteral("SELECT ") + SqlDialect::quoteIdent(main + QStringLiteral("ID")) + QStringLiteral("  FROM ")
             + SqlDialect::quoteIdent(detail) + QStringLiteral(" WHERE ") + SqlDialect::quoteIdent(detail + QStringLiteral("ID"))
             + QStringLiteral(" = :r"));
    q.ParamByName(QStringLiteral("r")).SetAsFloat(recordId);
    q.Open();
    const double id = q.Eof() ? 0 : q.Fields(0).AsFloat();
    q.Close();
    return id;
}

// Opens an entry form on top of this window, hands it the values of the current row and of the
// query's parameters, and waits for it. The query is run again afterwards, since the form may have
// changed the data it shows.
void TfrmKorvexQuery::OpenTransaction(const QString &name, int top, int left, int height, int width,
                                      const QString &recordId)
{
    TKorvexQuery &e = *m_engine;
    m_transactionVariables.clear();
    // Must come before the list is built, because the list takes the column values from the
    // evaluator and not from the grid.
    e.LoadRowVariables(m_grid.Row());
    TKorvexEVAL &eval = e.Evaluator();
    // Each entry has the form name, comma, type, tilde, value. A column Amount with type letter n
    // and the value 12 becomes "Q_Amount,n~12"; the prefix keeps the query's names apart from the
    // form's own.
    for (const TColData &c : e.Columns())
        m_transactionVariables << QStringLiteral("Q_") + c.ColumnName + u',' + c.TypeLetter() + u'~'
                                      + eval.GetVariable(c.ColumnName);
    TQuery &params = *e.DefinitionQuery(QStringLiteral("QueryParams"));
    if (params.Active())
        for (params.First(); !params.Eof(); params.Next()) {
            const QString param = params.FieldByName(QStringLiteral("ParamName")).AsString().trimmed();
            m_transactionVariables << QStringLiteral("Q_") + param + u','
                                          + params.FieldByName(QStringLiteral("ParamType")).AsString().trimmed() + u'~'
                                          + eval.GetVariable(param);
        }
    // Drill paths are the designer's: who opens which document is traced.
    Trace(QStringLiteral("# 1#") + Current().CurUserName + QStringLiteral(" opens ") + name
          + (recordId.trimmed().isEmpty() ? QString() : QStringLiteral(" record ") + recordId.trimmed()));
    // Mind the order of the arguments: width comes before height and left comes last, unlike in
    // this method's own parameter list.
    TFRMGenInputForm *document = OpenEntryDocument(name, true, top, m_transactionVariables, width, height, left);
    if (!document) {
        m_transactionVariables.clear();
        return;
    }
    if (!recordId.trimmed().isEmpty()) {
        document->CallerQuery = this;
        document->SetBrowseRecord(e.ResultSets().isEmpty() ? nullptr : e.ResultSets().first(),
                                  TextToFloat(recordId.trimmed()));
    }
    runModal(document);
    // The form has been destroyed by now, so document must not be used from here on.
    e.Refresh();
    ShowResult();
    m_transactionVariables.clear();
}

// Wires an engine of the right kind and runs the query. False means the user cancelled. m_treeMode
// and the values of the parameter form are read on the way, so they must be set before the call.
bool TfrmKorvexQuery::open(const QString &name)
{
    m_queryName = m_firstQueryName = name;
    m_positions = QStringList{QStringLiteral("1,0")};
    if (m_treeMode)
        CreateTreeQuery();
    else
        CreateQuery();
    m_engine->RunQuery();
    return !m_engine->Cancel;
}

TfrmKorvexQuery *TfrmKorvexQuery::ShowTreeQuery(const QString &name)
{
    return openWindow(name, true);
}

TfrmKorvexQuery *TfrmKorvexQuery::ShowQuery(const QString &name)
{
    return openWindow(name, false);
}

// The query runs before the window is shown, so a cancel or an error leaves nothing on the screen.
// In both cases the window is deleted here: a cancel returns null, and an error goes on to the
// caller. Otherwise the window lives until it is closed.
TfrmKorvexQuery *TfrmKorvexQuery::openWindow(const QString &name, bool tree)
{
    auto *w = new TfrmKorvexQuery;
    w->m_treeMode = tree;
    w->m_params->AskForParameters = true;
    try {
        if (!w->open(name)) {
            delete w; // the user cancelled the parameters: no window, no message
            return nullptr;
        }
    } catch (...) {
        delete w;
        throw;
    }
    if (CompanyHooks().CollapseExplorer)
        CompanyHooks().CollapseExplorer();
    w->m_engine->FireEvent(QStringLiteral("beforeshowreport"));
    w->show();
    w->ShowResult();
    return w;
}

void TfrmKorvexQuery::ShowQueryModal(const QString &name, QObject *managerObject, int row)
{
    auto *manager = qobject_cast<TICManager *>(managerObject);
    std::unique_ptr<TfrmKorvexQuery> owned(new TfrmKorvexQuery);
    TfrmKorvexQuery *w = owned.get();
    w->m_modal = true;
    // The unique_ptr frees the window when exec has returned. If closing deleted it as well, it
    // would be freed twice.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    // The dialog border first: the document's values place the window's frame and size its contents.
    w->setWindowFlags(Qt::Dialog);
    // Any object that is not a TICManager gives null here; the query then runs as an ordinary one,
    // with the default size and no target document.
    if (manager) {
        TKorvexEVAL &eval = manager->Evaluator();
        QPoint at = w->pos();
        QSize size = w->size();
        // Each of the four values may be missing. If just QueryFormWidth is given, position and
        // height stay as they are.
        const QString top = eval.GetVariable(QStringLiteral("QueryFormTop"));
        const QString left = eval.GetVariable(QStringLiteral("QueryFormLeft"));
        const QString height = eval.GetVariable(QStringLiteral("QueryFormHeight"));
        const QString width = eval.GetVariable(QStringLiteral("QueryFormWidth"));
        if (!top.isEmpty())
            at.setY(int(TextToInt(top)));
        if (!left.isEmpty())
            at.setX(int(TextToInt(left)));
        if (!height.isEmpty())
            size.setHeight(int(TextToInt(height)));
        if (!width.isEmpty())
            size.setWidth(int(TextToInt(width)));
        w->move(at);
        w->resize(size);
        w->m_document = std::make_unique<TICManagerFields>(*manager);
        // The form only borrows this pointer; the window owns the object, and must do so for as
        // long as the form may use it.
        w->m_params->Document = w->m_document.get();
        w->m_params->DocumentRow = row;
        w->m_params->NoForm = true;
    }
    w->open(name);
    if (CompanyHooks().CollapseExplorer)
        CompanyHooks().CollapseExplorer();
    w->ShowResult();
    w->exec();
}

// To be called after any step that may have changed the engine's rows or headings, because the
// labels and the view do not follow the engine by themselves.
void TfrmKorvexQuery::ShowResult()
{
    for (int i = 0; i < 3; ++i)
        m_headings[i]->setText(m_engine->Headings[size_t(i)]);
    m_view->Reload();
    m_countPanel->setText(QStringLiteral("Total Records : ") + QString::number(m_engine->ValueRowCount));
    // Called by hand because a reload need not move the cursor, yet the same cell may now belong
    // to another record.
    cellChanged();
}

void TfrmKorvexQuery::cellChanged()
{
    const int fixed = m_grid.FixedRows();
    // Heading rows are not counted. With one fixed row, grid row 3 out of 11 reads as 3 of 10.
    m_rowPanel->setText(QStringLiteral("Current RowNo  : ") + QString::number(m_grid.Row() - fixed + 1)
                        + QStringLiteral(" of ") + QString::number(m_grid.RowCount() - fixed));
    // Scripts read the current column and the row's values from the evaluator, so both are set
    // again at each move of the cursor.
    m_engine->Evaluator().RegisterVariable(QStringLiteral("ActiveCol"), u'n', QString::number(m_grid.Col()));
    m_engine->LoadRowVariables(m_grid.Row());
}

void TfrmKorvexQuery::applySkin()
{
    const TSkin &skin = Skin();
    SetWidgetColours(this, skin.FormColor);
    SetWidgetColours(m_fixedBar, skin.ToolBarColor);
    SetWidgetColours(m_builtBar, skin.ToolBarColor);
    SetWidgetColours(m_headingPanel, skin.HeadingColor, Qt::white);
    SetWidgetColours(m_view, skin.GridBgColor);
}

void TfrmKorvexQuery::BuildToolBar()
{
    TMakeToolBar builder;
    builder.Buttons = &m_buttons;
    builder.HiddenButtons = &m_hiddenButtons;
    builder.Window = this;
    builder.NoHiddenButtons = m_modal;
    builder.OnButtonClick = [this](QObject *sender) { guarded([this, sender] { DispatchCommand(sender); }); };
    // The number of buttons made decides between the two bars: with none defined for this query
    // the fixed bar shows, otherwise the built one.
    const int made = builder.BuildToolBar(QStringLiteral("QueryMasterid = :id"), m_builtBar,
                                          {{QStringLiteral("id"), m_engine->QueryMasterId()}});
    m_builtBar->setVisible(made > 0);
    m_fixedBar->setVisible(made == 0);
    // A change of level can change the query name and the kind, so the entry in the list of open
    // windows is renewed along with the bar.
    RegisterWindow();
}

void TfrmKorvexQuery::RegisterWindow()
{
    if (m_modal)
        return;
    // Removed first, so that a repeated call replaces the entry instead of adding a second one.
    OpenWindows::Instance().RemoveOpenWindow(this);
    OpenWindows::Instance().RegisterOpenWindow(this, engineIsTree() ? QStringLiteral("treequery") : QStringLiteral("query"),
                                               m_queryName);
}

void TfrmKorvexQuery::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Qt sends this event each time the window comes back, for example after a document was
    // closed, but the set-up is meant for the first time.
    if (!m_firstShow)
        return;
    m_firstShow = false;
    applySkin();
    guarded([this] { BuildToolBar(); });
    if (!m_modal)
        FitToWorkArea(this);
}

void TfrmKorvexQuery::closeEvent(QCloseEvent *event)
{
    if (!m_modal)
        OpenWindows::Instance().RemoveOpenWindow(this);
    // Widths are saved while engine and grid still exist. The guard keeps a failure to save them
    // from leaving the close event half done.
    guarded([this] { m_engine->SaveColumnWidths(m_engine->QueryMasterId()); });
    QDialog::closeEvent(event);
}

void TfrmKorvexQuery::SortByColumn(const QString &column, const QString &order)
{
    const int col = m_engine->ColumnIndex(column.trimmed());
    if (col < 1)
        return;
    TQuery &master = *m_engine->DefinitionQuery(QStringLiteral("QueryMaster"));
    m_sorter->SortColumn = col;
    m_sorter->LineSpacing = master.Active() && IsYesFlag(master.FieldByName(QStringLiteral("LINESPACE")).AsString());
    // Anything other than "ascending" sorts downwards, an empty order included.
    m_sorter->Descending = order.trimmed().toLower() != QLatin1String("ascending");
    m_sorter->SortGrid(m_grid);
    // After the sort the cursor's row may hold another record, so the row variables are loaded
    // again for the scripts.
    m_engine->LoadRowVariables(m_grid.Row());
    m_view->Reload();
}

void TfrmKorvexQuery::ShowSortDialog()
{
    TfrmSortCriteria dialog(*m_engine->DefinitionQuery(QStringLiteral("QueryCols")), this);
    dialog.exec();
    if (!dialog.Column.isEmpty())
        SortByColumn(dialog.Column, dialog.Order);
}

void TfrmKorvexQuery::ShowFilterDialog()
{
    TfrmFilters dialog(*m_engine, this);
    // This expression is typed by the user and so runs restricted, unlike a script's filter, for
    // which wireEngine passes false.
    dialog.OnExpression = [this](const QString &expression) { ApplyFilter(expression, true); };
    dialog.ShowFilters();
}

// Fills the grid again with the expression as its filter. If that fails, the filter is dropped and
// the grid filled without it; left in place, the bad expression would also spoil later refills.
void TfrmKorvexQuery::ApplyFilter(const QString &expression, bool restricted)
{
    m_engine->FilterText = expression;
    m_engine->FilterRestricted = restricted;
    if (!RunGuarded([this] { m_engine->Refill(); })) {
        m_engine->FilterText.clear();
        m_engine->FilterRestricted = false;
        guarded([this] { m_engine->Refill(); });
    }
    ShowResult();
}

void TfrmKorvexQuery::GroupByColumn(const QString &column)
{
    m_sorter->GroupGrid(m_grid, column);
    m_view->Reload();
}

void TfrmKorvexQuery::HideColumn(const QString &column)
{
    if (column.trimmed().isEmpty())
        return;
    const int col = m_engine->ColumnIndex(column.trimmed());
    if (col < 0)
        return;
    // Only the width changes. The column keeps its place and its values, so the numbers of the
    // other columns stay valid and UnhideColumn can bring it back.
    m_grid.SetColWidth(col, -1);
    m_view->Reload();
}

// Hiding overwrote the width in the grid, so the one from the query's definition is used. This
// relies on the definition's rows standing in the order of the grid columns: the third row is
// column 3.
void TfrmKorvexQuery::UnhideColumn(const QString &column)
{
    TQuery &cols = *m_engine->DefinitionQuery(QStringLiteral("QueryCols"));
    if (!cols.Active())
        return;
    int position = 0;
    for (cols.First(); !cols.Eof(); cols.Next()) {
        ++position;
        if (cols.FieldByName(QStringLiteral("columnname")).AsString().compare(column.trimmed(), Qt::CaseInsensitive) == 0) {
            m_grid.SetColWidth(position, int(cols.FieldByName(QStringLiteral("Width")).AsInteger()));
            break;
        }
    }
    // The cursor belongs to the engine's definition, so it is put back to the start for the next
    // reader.
    cols.First();
    m_view->Reload();
}

// Reached through the hook that RegisterQueryHandlers sets. If nothing was saved the rows still
// hold, and the query is not run again.
void TfrmKorvexQuery::RefreshAfterDocument(bool saved)
{
    m_documentSaved = saved;
    if (saved) {
        guarded([this] { m_engine->Refresh(); });
        ShowResult();
    }
}

// Connects this window to the option handlers and the entry hooks, which work with names and plain
// QWidget pointers instead of this class. It must run before the first option or hook is used.
void RegisterQueryHandlers()
{
    RegisterOptionHandler(QStringLiteral("ShowQuery"), [](const QString &name) { TfrmKorvexQuery::ShowQuery(name); });
    RegisterOptionHandler(QStringLiteral("ShowTreeQuery"), [](const QString &name) { TfrmKorvexQuery::ShowTreeQuery(name); });
    RegisterOptionHandler(QStringLiteral("RunReport"), RunReport);
    RegisterOptionHandler(QStringLiteral("RunBulkPost"), RunBulkPost);
    EntryHooks &hooks = EntryHooks::Instance();
    hooks.RunDocumentQuery = RunDocumentQuery;
    hooks.ShowQueryModal = [](const QString &caption, QObject *manager, int row) {
        TfrmKorvexQuery::ShowQueryModal(caption, manager, row);
    };
    hooks.RefreshAfterDocument = [](QWidget *window, bool saved) {
        // The cast gives null for a window of another class, and for null itself, so such callers
        // are passed over.
        if (auto *w = qobject_cast<TfrmKorvexQuery *>(window))
            w->RefreshAfterDocument(saved);
    };
    hooks.ShowQueryWindow = [](QWidget *window) {
        if (!window)
            return;
        window->show();
        window->raise();
        if (auto *w = qobject_cast<TfrmKorvexQuery *>(window))
            w->RegisterWindow();
    };
}
