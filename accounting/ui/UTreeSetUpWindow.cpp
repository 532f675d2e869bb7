/*
 * Shows the tree table of a set-up option in a dialog and turns the user's commands on the current
 * row into calls on m_engine. Setup comes first: it loads the engine, fills the type menu and,
 * when there is a tree, has BuildTree open two queries and put the tree control over them. Marking
 * and type changes then follow one path: read the row's id, call the engine, show the text it
 * returns or throws, and reload the tree at that id. Tree stays null when loading or opening
 * failed, so code that uses it tests it first.
 */
#include "accounting/ui/UTreeSetUpWindow.h"

#include "accounting/ui/UDataTreeEX.h"
#include "accounting/ui/uVBPListsWindow.h"
#include "foundation/uDispatch.h"
#include "foundation/uSkin.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"
#include "shell/uGeneralFunctionsWindow.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

TfrmTreeSetup::TfrmTreeSetup(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmTreeSetup"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    auto button = [&](const char *name, const QString &caption, void (TfrmTreeSetup::*handler)()) {
        auto *b = new QPushButton(caption, ToolBar);
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a dialog are auto-default, and Enter pressed in the tree could then
        // click one of them.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, handler);
        // The actions are kept in order of creation. Set Type has to stay the last button made,
        // because Setup reaches it through last().
        m_toolActions << ToolBar->addWidget(b);
        return b;
    };
    MarkUnmark = button("MarkUnmark", QStringLiteral("&Mark/Unmark"), &TfrmTreeSetup::MarkUnmarkClick);
    Search = button("Search", QStringLiteral("&Search"), &TfrmTreeSetup::SearchClick);
    SetType = button("SetType", QStringLiteral("Set &Type"), &TfrmTreeSetup::SetTypeClick);
    layout->addWidget(ToolBar);
    auto *captions = new QWidget(this);
    // The labels are placed by hand and not by a layout, so the strip would get no height from
    // them.
    captions->setFixedHeight(20);
    NameLabel = new QLabel(QStringLiteral("Name"), captions);
    NameLabel->setObjectName(QStringLiteral("NameLabel"));
    NameLabel->move(10, 2);
    StatusLabel = new QLabel(QStringLiteral("Status"), captions);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    layout->addWidget(captions);
    TreePanel = new QWidget(this);
    TreePanel->setObjectName(QStringLiteral("TreePanel"));
    auto *panelLayout = new QVBoxLayout(TreePanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(TreePanel, 1);
    TypeMenu = new QMenu(this);
    TypeMenu->setObjectName(QStringLiteral("TypeMenu"));
    SetWidgetColours(this, Skin().FormColor);
    ScaleFormToSkin(this);
}

// The queries and m_engine are members and are destroyed before the QWidget base deletes its
// children. Without the explicit delete the tree would outlive the queries and the type list it
// points to.
TfrmTreeSetup::~TfrmTreeSetup()
{
    delete Tree; // before the data sets it shows
}

bool TfrmTreeSetup::Setup(const QString &optionName)
{
    try {
        if (!m_engine.Load(optionName))
            return false;
    } catch (const Exception &e) {
        // Unlike a false result, a thrown refusal lets the window open: the later steps run
        // without a tree and Setup returns true.
        ShowMessage(e.Message());
        m_engine.HasTree = false;
    }
    setWindowTitle(m_engine.Caption);
    m_toolActions.last()->setVisible(m_engine.ShowSetType()); // the tool bar shows "Set Type" through its action
    if (m_engine.OrderMode)
        SetType->setText(QStringLiteral("&Reorder"));
    for (const TTreeSetup &t : std::as_const(m_engine.Types)) {
        QAction *a = TypeMenu->addAction(t.Description);
        a->setObjectName(t.Code);
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, code = t.Code] { ChooseType(code); });
    }
    if (m_engine.HasTree)
        BuildTree();
    return true;
}

// Both queries are opened before the control is made, so a failure leaves Tree null and the row
// commands do nothing.
void TfrmTreeSetup::BuildTree()
{
    m_treeSet = std::make_unique<TQuery>(nullptr, QStringLiteral("KorvexPDM"));
    m_treeSet->SetSQL(m_engine.TreeSql);
    m_searchSet = std::make_unique<TQuery>(nullptr, QStringLiteral("KorvexPDM"));
    m_searchSet->SetSQL(m_engine.SearchSql);
    try {
        m_treeSet->Open();
        m_searchSet->Open();
    } catch (const Exception &e) {
        ShowMessage(e.Message());
        m_engine.HasTree = false;
        return;
    }
    Tree = new TDataTreeEx(TreePanel);
    TreePanel->layout()->addWidget(Tree);
    Tree->TableName = m_engine.TableName;
    Tree->FontName = m_engine.FontName;
    Tree->Fontsize = m_engine.FontSize;
    Tree->GroupColor = m_engine.GroupColor;
    Tree->ElementColor = m_engine.ElementColor;
    Tree->TreeColor = m_engine.TreeColor;
    Tree->SelectedElementColor = m_engine.SelectedElementColor;
    Tree->SetDataSet(m_treeSet.get());
    Tree->SetSearchDataSet(m_searchSet.get());
    Tree->SetPrimaryField(m_engine.PrimaryField);
    Tree->SetSecondaryField(m_engine.SecondaryField);
    Tree->StatusCodes = &m_engine.Types;
    Tree->StatusTextField = m_engine.StatusField;
    Tree->StatusCodeField = m_engine.ParentFilterField;
    Tree->ShowStatusWithText = m_engine.OrderMode;
    Tree->TreeGrid->setColumnHidden(1, false);
    Tree->OnGridDblClick = [this] { MarkUnmarkClick(); };
    Tree->OnGridMouseUp = [this](QMouseEvent *e) {
        if (e->button() == Qt::RightButton)
            ShowTypeMenu(e->globalPosition().toPoint());
    };
    m_engine.OrderPick = [this](const QString &side, double id) { ShowVerticalLinePicker(this, side, id); };
    Tree->SelectRow(0);
}

void TfrmTreeSetup::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmTreeSetup::FormShow()
{
    SetType->setEnabled(false);
    FormResize();
}

void TfrmTreeSetup::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

// Shares the width between the name and type columns: at 1000 pixels they get 740 and 200, or 760
// and 200 when maximised. The Status label goes one pixel past the first column, at 741 for a
// column of 740. Resize events can arrive before there is a tree, hence the test.
void TfrmTreeSetup::FormResize()
{
    const int w = MarkUnmark->sizeHint().width();
    NameLabel->setFixedWidth(w);
    StatusLabel->setFixedWidth(SetType->sizeHint().width());
    const double share = isMaximized() ? 0.76 : 0.74;
    if (Tree) {
        Tree->TreeGrid->setColumnWidth(0, int(width() * share));
        Tree->TreeGrid->setColumnWidth(1, int(width() * 0.20));
        StatusLabel->move(Tree->TreeGrid->columnWidth(0) + 1, 2);
    }
}

void TfrmTreeSetup::Reload(double id)
{
    if (!Tree)
        return;
    Tree->ReloadTree(id);
    // Shown again after each reload, in case the control hides columns 1 to 6 anew.
    Tree->TreeGrid->setColumnHidden(1, false);
}

void TfrmTreeSetup::MarkUnmarkClick()
{
    if (!Tree || Tree->CurrentRow() < 0)
        return;
    const double id = Tree->Field(Tree->CurrentRow(), m_engine.IdColumn()).toDouble();
    // Painting is off while the engine works. The catch below keeps an Exception from skipping the
    // line that turns it on again.
    setUpdatesEnabled(false);
    QString message;
    try {
        message = m_engine.MarkUnmark(id);
    } catch (const Exception &e) {
        message = e.Message();
    }
    setUpdatesEnabled(true);
    if (!message.isEmpty())
        ShowMessage(message);
    Reload(id);
}

void TfrmTreeSetup::SearchClick()
{
    if (Tree)
        Tree->ShowSearch();
}

void TfrmTreeSetup::SetTypeClick()
{
    // Re-ordering is not offered: the button stays disabled.
}

void TfrmTreeSetup::ShowTypeMenu(const QPoint &at)
{
    if (!Tree || Tree->CurrentRow() < 0)
        return;
    const QString status = Tree->Field(Tree->CurrentRow(), m_engine.StatusField).trimmed();
    if (status.isEmpty() || status == u"x")
        return;
    // The status is compared without its outer blanks, so a field padded with spaces still ticks
    // the entry whose object name is that code.
    for (QAction *a : TypeMenu->actions())
        a->setChecked(a->objectName() == status);
    // popup returns at once. The choice arrives later in ChooseType, which reads the current row
    // for itself.
    TypeMenu->popup(at);
}

void TfrmTreeSetup::ChooseType(const QString &code)
{
    if (!Tree || Tree->CurrentRow() < 0)
        return;
    const double id = Tree->Field(Tree->CurrentRow(), m_engine.IdColumn()).toDouble();
    QString message;
    try {
        message = m_engine.SetType(id, code);
    } catch (const Exception &e) {
        message = e.Message();
    }
    if (!message.isEmpty())
        ShowMessage(message);
    Reload(id);
}

void ShowTreeSetup(const QString &optionName)
{
    TfrmTreeSetup window;
    if (!window.Setup(optionName))
        return;
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // An available area of 1920 by 1040 gives a window of 1593 by 811.
        const QRect area = screen->availableGeometry();
        window.resize(int(area.width() * 0.83), int(area.height() * 0.78));
    }
    CentreOnScreen(&window);
    window.exec();
}

void RegisterTreeSetupHandler()
{
    RegisterOptionHandler(QStringLiteral("ShowTreeSetup"), [](const QString &optionName) { ShowTreeSetup(optionName); });
}
