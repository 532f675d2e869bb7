/*
 * Shows the engine's account nodes as a tree with check marks and saves the marks on OK. The
 * engine holds the state and the tree only mirrors it: an action changes the engine and ShowMarks
 * copies the result back. Item k of m_items stands for node k of the engine, and marking,
 * searching and double-clicks all rely on that match. In vertical mode a double-click opens the
 * line picker for the node instead of toggling its mark.
 */
#include "accounting/ui/uTBMarkingWindow.h"

#include "accounting/ui/uVBPListsWindow.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "shell/uGeneralFunctionsWindow.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

Tfrmtbmarking::Tfrmtbmarking(bool vertical, QWidget *parent) : QDialog(parent), m_vertical(vertical)
{
    setObjectName(QStringLiteral("Tfrmtbmarking"));
    setWindowFlags(Qt::Tool | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Trial Balance report setup"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(4, 4, 4, 4);
    SearchBox = new QComboBox(this);
    SearchBox->setObjectName(QStringLiteral("SearchBox"));
    SearchBox->setEditable(true);
    SearchBox->setInsertPolicy(QComboBox::NoInsert);
    top->addWidget(SearchBox, 1);
    sb_findNode = new QPushButton(QStringLiteral("Find"), this);
    sb_findNode->setObjectName(QStringLiteral("sb_findNode"));
    sb_findNode->setAutoDefault(false);
    connect(sb_findNode, &QPushButton::clicked, this, &Tfrmtbmarking::sb_findNodeClick);
    top->addWidget(sb_findNode);
    layout->addLayout(top);

    AccTree = new QTreeWidget(this);
    AccTree->setObjectName(QStringLiteral("AccTree"));
    AccTree->setHeaderHidden(true);
    AccTree->setItemsExpandable(false); // collapsing is refused
    AccTree->setExpandsOnDoubleClick(false);
    // Key presses reach eventFilter before the tree acts on them.
    AccTree->installEventFilter(this);
    connect(AccTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) { AccTreeDblClick(item); });
    layout->addWidget(AccTree, 1);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(4, 4, 4, 4);
    auto button = [&](const char *name, const QString &caption, void (Tfrmtbmarking::*handler)()) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, handler);
        bottom->addWidget(b);
        return b;
    };
    BitBtn1 = button("BitBtn1", QStringLiteral("OK"), &Tfrmtbmarking::BitBtn1Click);
    BitBtn2 = button("BitBtn2", QStringLiteral("Cancel"), &Tfrmtbmarking::BitBtn2Click);
    MarkAccBtn = button("MarkAccBtn", QStringLiteral("Mark All Accounts"), &Tfrmtbmarking::MarkAccBtnClick);
    layout->addLayout(bottom);
    resize(359, 527);
}

void Tfrmtbmarking::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Loads on the first show only; a reload would replace the marks held in the engine.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void Tfrmtbmarking::FormShow()
{
    // A failed load is reported and the window still opens, with whatever nodes the engine holds.
    try {
        m_engine.Load();
    } catch (const Exception &e) {
        ShowMessage(e.Message());
    }
    SearchBox->clear();
    SearchBox->addItems(m_engine.SearchNames());
    // Adding entries selects the first one, so the index is reset to leave the search box empty.
    SearchBox->setCurrentIndex(-1);
    AccTree->setUpdatesEnabled(false);
    AccTree->clear();
    // Clearing the tree deletes its items, so the pointers kept to them must go too.
    m_items.clear();
    // A parent must come before its children in Nodes, because its item is looked up by index. A
    // node with Parent -1 becomes a top-level item; one with Parent 0 goes under m_items[0].
    for (const TTBNode &n : std::as_const(m_engine.Nodes)) {
        auto *item = n.Parent >= 0 ? new QTreeWidgetItem(m_items[n.Parent], {n.Text}) : new QTreeWidgetItem(AccTree, {n.Text});
        // Leaving out ItemIsUserCheckable keeps a click on the check box from changing it behind
        // the engine's back.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_items << item;
    }
    ShowMarks();
    // The user cannot open branches here, so all are opened by code.
    AccTree->expandAll();
    AccTree->setUpdatesEnabled(true);
    if (!m_items.isEmpty())
        AccTree->setCurrentItem(m_items.first());
    AccTree->setFocus();
}

// Copies every mark, not just the clicked one, so changes the engine makes to other nodes show as
// well.
void Tfrmtbmarking::ShowMarks()
{
    for (int k = 0; k < m_items.size(); ++k)
        m_items[k]->setCheckState(0, m_engine.Nodes[k].Marked ? Qt::Checked : Qt::Unchecked);
}

int Tfrmtbmarking::NodeOf(QTreeWidgetItem *item) const
{
    // Gives -1 for an item that is not in the list.
    return int(m_items.indexOf(item));
}

void Tfrmtbmarking::AccTreeDblClick(QTreeWidgetItem *item)
{
    const int node = NodeOf(item);
    if (node < 0)
        return;
    // This mode uses the node's side and id only and leaves its mark alone.
    if (m_vertical) {
        const TAccTreeDetail &d = m_engine.Nodes[node].Detail;
        ShowVerticalLinePicker(this, d.Side, d.Id);
        return;
    }
    // An empty text means the toggle was accepted; otherwise it is the reason shown to the user.
    const QString refusal = m_engine.ToggleMark(node);
    if (!refusal.isEmpty())
        ShowMessage(refusal);
    ShowMarks();
}

// Swallows keys that carry text, such as "a" or the space bar, which would otherwise start the
// tree's own keyboard search. Down carries none and passes.
bool Tfrmtbmarking::eventFilter(QObject *watched, QEvent *event)
{
    // Typed keys do nothing in the tree; the cursor keys still move through it.
    if (watched == AccTree && event->type() == QEvent::KeyPress && !static_cast<QKeyEvent *>(event)->text().isEmpty())
        return true;
    return QDialog::eventFilter(watched, event);
}

void Tfrmtbmarking::sb_findNodeClick()
{
    // A negative result means no match and leaves the current item as it is.
    const int node = m_engine.Search(SearchBox->currentText());
    if (node >= 0)
        AccTree->setCurrentItem(m_items[node]);
    AccTree->setFocus();
}

void Tfrmtbmarking::MarkAccBtnClick()
{
    m_engine.MarkAllAccounts();
    ShowMarks();
}

void Tfrmtbmarking::BitBtn1Click()
{
    // If saving fails the window stays open with its marks, so the user can try again or cancel.
    try {
        m_engine.Save();
    } catch (const Exception &e) {
        ShowMessage(e.Message());
        return;
    }
    accept();
}

void Tfrmtbmarking::BitBtn2Click()
{
    // Closes without calling Save, so the marks held in this window's engine go with it.
    reject();
}

namespace {

// Both entry points share this modal run and return once the window has closed. Each call builds a
// new window, and so loads the nodes afresh.
void ShowTbMarking(bool vertical)
{
    Tfrmtbmarking window(vertical);
    CentreOnScreen(&window);
    window.exec();
}

} // namespace

void ShowTrialBalanceMarking()
{
    ShowTbMarking(false);
}

void ShowVerticalBalanceSheetMarking()
{
    ShowTbMarking(true);
}
