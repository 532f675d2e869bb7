#include "query/ui/uKorvexQueryMain.h"

#include "entry/EntryGuard.h"
#include "entry/EntryHooks.h"
#include "entry/uICManager.h"
#include "foundation/CurrentValues.h"
#include "foundation/OpenWindows.h"
#include "foundation/TKorvexQueryDM.h"
#include "foundation/uCompany.h"
#include "foundation/uDebugForm.h"
#include "foundation/uDispatch.h"
#include "foundation/uGeneralFunctions.h"
#include "foundation/uSkin.h"
#include "platform/TQuery.h"
#include "query/uKorvexQuery.h"
#include "query/uPQSortAndGroup.h"
#include "query/ui/ICManagerFields.h"
#include "query/ui/ResultGridModel.h"
#include "query/ui/uQueryParamsWindow.h"
#include "shell/UMakeToolBar.h"
#include "shell/uGeneralFunctionsWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QStatusBar>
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
    b->setFocusPolicy(Qt::NoFocus);
    // A widget on a tool bar is shown and hidden through its action.
    b->setProperty("barAction", QVariant::fromValue(static_cast<QObject *>(bar->addWidget(b))));
    return b;
}

} // namespace

TfrmKorvexQuery::TfrmKorvexQuery(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TfrmKorvexQuery"));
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
    connect(closeButton, &QToolButton::clicked, this, [this] { close(); });
    connect(m_fixedBar->findChild<QToolButton *>(QStringLiteral("SBnext")), &QToolButton::clicked, this,
            [this] { guarded([this] { m_engine->NextLevel(); }); ShowResult(); });
    connect(m_fixedBar->findChild<QToolButton *>(QStringLiteral("SBPrior")), &QToolButton::clicked, this,
            [this] { guarded([this] { m_engine->PriorLevel(); }); ShowResult(); });
    layout->addWidget(m_fixedBar);
    m_builtBar = new QToolBar(this);
    m_builtBar->setObjectName(QStringLiteral("tlb"));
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

    m_params = std::make_unique<TfrmKorvexQueryParams>();
    m_params->Grid = &m_grid;
    resize(800, 600);
    ScaleFormToSkin(this);
}

TfrmKorvexQuery::~TfrmKorvexQuery()
{
    OpenWindows::Instance().RemoveOpenWindow(this);
    // The engine goes before the parameter form whose hooks it holds, the data module after both.
    m_view->setModel(nullptr);
    m_engine.reset();
    m_params.reset();
}

void TfrmKorvexQuery::guarded(const std::function<void()> &work)
{
    RunGuarded(work);
}

void TfrmKorvexQuery::CreateQuery()
{
    m_documentSaved = false;
    TKorvexQuery &e = *m_engine;
    e.SetTraceCallback([](const QString &line) { Trace(line); });
    e.LevelHistory = &m_levels;
    e.GridPositions = &m_positions;
    e.OnNextLevel = [this] { m_engine->NextLevel(); };
    e.OnPriorLevel = [this] { m_engine->PriorLevel(); };
    e.OnLockUpdates = [this](const std::function<void()> &work) {
        setUpdatesEnabled(false);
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
    m_sorter = std::make_unique<TPQSortAndGroupIV>(e);
    eval.OnUnhideColumn = [this](const QString &c) { UnhideColumn(c); };
    eval.OnOpenTransform = [](const QString &name, int, int, int, int, const QString &id) {
        // Who opens which document from a result is traced.
        Trace(QStringLiteral("# 1#") + Current().CurUserName + QStringLiteral(" opens ") + name
              + QStringLiteral(" for record ") + id);
    };
    e.DatabaseName = DataModuleDatabase;
    e.SetDataModule(m_dm.get());
    e.SetGrid(&m_grid);
    e.SetQueryName(m_queryName);
    e.FirstRun = true;
    m_params->Attach(e);
    e.OnOpenDocument = [this] {
        Trace(QStringLiteral("# 1#") + Current().CurUserName + QStringLiteral(" opens the document of ")
              + m_engine->CurrentTransId());
    };
    e.SelectMode = m_params->NoForm && m_params->Document;
    e.SelectionTarget = m_params->Document;
    e.OnClose = [this] { close(); };
}

void TfrmKorvexQuery::DispatchCommand(QObject *control)
{
    // The command table of the result window answers the built buttons; until it is there a click is traced.
    Trace(QStringLiteral("# 1#Command ") + (control ? control->objectName() : QString()));
}

bool TfrmKorvexQuery::open(const QString &name)
{
    m_queryName = m_firstQueryName = name;
    m_positions = QStringList{QStringLiteral("1,0")};
    CreateQuery();
    m_engine->RunQuery();
    return !m_engine->Cancel;
}

TfrmKorvexQuery *TfrmKorvexQuery::ShowQuery(const QString &name)
{
    auto *w = new TfrmKorvexQuery;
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
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    if (manager) {
        TKorvexEVAL &eval = manager->Evaluator();
        QRect g = w->geometry();
        const QString top = eval.GetVariable(QStringLiteral("QueryFormTop"));
        const QString left = eval.GetVariable(QStringLiteral("QueryFormLeft"));
        const QString height = eval.GetVariable(QStringLiteral("QueryFormHeight"));
        const QString width = eval.GetVariable(QStringLiteral("QueryFormWidth"));
        if (!top.isEmpty())
            g.moveTop(int(TextToInt(top)));
        if (!left.isEmpty())
            g.moveLeft(int(TextToInt(left)));
        if (!height.isEmpty())
            g.setHeight(int(TextToInt(height)));
        if (!width.isEmpty())
            g.setWidth(int(TextToInt(width)));
        w->setGeometry(g);
        w->m_document = std::make_unique<TICManagerFields>(*manager);
        w->m_params->Document = w->m_document.get();
        w->m_params->DocumentRow = row;
        w->m_params->NoForm = true;
    }
    w->setWindowFlags(Qt::Dialog);
    w->open(name);
    if (CompanyHooks().CollapseExplorer)
        CompanyHooks().CollapseExplorer();
    w->ShowResult();
    w->exec();
}

void TfrmKorvexQuery::ShowResult()
{
    for (int i = 0; i < 3; ++i)
        m_headings[i]->setText(m_engine->Headings[size_t(i)]);
    m_view->Reload();
    m_countPanel->setText(QStringLiteral("Total Records : ") + QString::number(m_engine->ValueRowCount));
    cellChanged();
}

void TfrmKorvexQuery::cellChanged()
{
    const int fixed = m_grid.FixedRows();
    m_rowPanel->setText(QStringLiteral("Current RowNo  : ") + QString::number(m_grid.Row() - fixed + 1)
                        + QStringLiteral(" of ") + QString::number(m_grid.RowCount() - fixed));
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
    const int made = builder.BuildToolBar(QStringLiteral("QueryMasterid = :id"), m_builtBar,
                                          {{QStringLiteral("id"), m_engine->QueryMasterId()}});
    m_builtBar->setVisible(made > 0);
    m_fixedBar->setVisible(made == 0);
    RegisterWindow();
}

void TfrmKorvexQuery::RegisterWindow()
{
    if (m_modal)
        return;
    OpenWindows::Instance().RemoveOpenWindow(this);
    OpenWindows::Instance().RegisterOpenWindow(this, QStringLiteral("query"), m_queryName);
}

void TfrmKorvexQuery::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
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
    m_sorter->Descending = order.trimmed().toLower() != QLatin1String("ascending");
    m_sorter->SortGrid(m_grid);
    m_engine->LoadRowVariables(m_grid.Row());
    m_view->Reload();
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
    m_grid.SetColWidth(col, -1);
    m_view->Reload();
}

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
    cols.First();
    m_view->Reload();
}

void TfrmKorvexQuery::RefreshAfterDocument(bool saved)
{
    m_documentSaved = saved;
    if (saved) {
        guarded([this] { m_engine->Refresh(); });
        ShowResult();
    }
}

void RegisterQueryHandlers()
{
    RegisterOptionHandler(QStringLiteral("ShowQuery"), [](const QString &name) { TfrmKorvexQuery::ShowQuery(name); });
    EntryHooks &hooks = EntryHooks::Instance();
    hooks.ShowQueryModal = [](const QString &caption, QObject *manager, int row) {
        TfrmKorvexQuery::ShowQueryModal(caption, manager, row);
    };
    hooks.RefreshAfterDocument = [](QWidget *window, bool saved) {
        if (auto *w = qobject_cast<TfrmKorvexQuery *>(window))
            w->RefreshAfterDocument(saved);
    };
    hooks.ShowQueryWindow = [](QWidget *window) {
        if (window) {
            window->show();
            window->raise();
        }
    };
}
