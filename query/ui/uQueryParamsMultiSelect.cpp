// The parameter form's multi-select panel: the rows of a parameter's list SQL as a check list or as a tree with
// marks, and the ids picked written into the IView's per-run "selectedvalues" table and the file "SelectedValues".
#include "query/ui/uQueryParamsWindow.h"

#include "foundation/CurrentValues.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/SqlDialect.h"
#include "platform/TQuery.h"
#include "platform/ui/Guard.h"
#include "query/uKorvexQuery.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QSaveFile>
#include <QTextStream>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

// Data roles of a node's first column: IdRole holds the row's id as a double, AllowRole whether
// the row may be marked, StateRole the state that SetState writes together with its icon.
constexpr int IdRole = Qt::UserRole;
constexpr int AllowRole = Qt::UserRole + 1;
constexpr int StateRole = Qt::UserRole + 2;

QString WorkingFile(const QString &name)
{
    const QString folder = Current().ProgramPath.isEmpty() ? QDir::currentPath() : Current().ProgramPath;
    return QDir(folder).filePath(name);
}

// The mark pictures of a tree node: 1 marked, 0 unmarked, -1 none.
QIcon StateIcon(int state)
{
    // A negative state gives a null icon, so the node shows no box at all; 0 draws the empty box
    // and 1 the box with a tick. For the selection 0 and -1 are the same: not marked.
    if (state < 0)
        return {};
    QPixmap pm(13, 13);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.drawRect(0, 0, 12, 12);
    if (state > 0) {
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(3, 6, 5, 9);
        p.drawLine(5, 9, 10, 3);
    }
    return QIcon(pm);
}

void SetState(QTreeWidgetItem *node, int state)
{
    node->setData(0, StateRole, state);
    node->setIcon(0, StateIcon(state));
}

int State(const QTreeWidgetItem *node)
{
    return node->data(0, StateRole).toInt();
}

bool Allows(const QTreeWidgetItem *node)
{
    return node->data(0, AllowRole).toBool();
}

void Descendants(QTreeWidgetItem *node, QList<QTreeWidgetItem *> &out)
{
    for (int i = 0; i < node->childCount(); ++i) {
        out << node->child(i);
        Descendants(node->child(i), out);
    }
}

int Depth(const QTreeWidgetItem *node)
{
    int d = 0;
    for (const QTreeWidgetItem *p = node->parent(); p; p = p->parent())
        ++d;
    return d;
}

} // namespace

void TfrmKorvexQueryParams::buildMultiSelectPanel(QWidget *panel)
{
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 2);
    m_msCaption = new QLabel(QStringLiteral("Search"), panel);
    m_msCaption->setObjectName(QStringLiteral("Search"));
    m_msCaption->setAlignment(Qt::AlignCenter);
    QFont bold = m_msCaption->font();
    bold.setBold(true);
    m_msCaption->setFont(bold);
    m_msCaption->setFrameShape(QFrame::Box);
    layout->addWidget(m_msCaption);
    m_markUnmark = new QCheckBox(QStringLiteral("Mark / Unmark"), panel);
    m_markUnmark->setObjectName(QStringLiteral("MarkUnmark"));
    layout->addWidget(m_markUnmark);
    m_msValue = new QLineEdit(panel);
    m_msValue->setObjectName(QStringLiteral("MSParamValue"));
    layout->addWidget(m_msValue);
    m_treeSearch = new QWidget(panel);
    m_treeSearch->setObjectName(QStringLiteral("Pnl_treesearch"));
    auto *row = new QHBoxLayout(m_treeSearch);
    row->setContentsMargins(0, 0, 0, 0);
    m_treeCombo = new QComboBox(m_treeSearch);
    m_treeCombo->setObjectName(QStringLiteral("combo_TreeSearch"));
    m_treeCombo->setEditable(true);
    m_findNode = new QToolButton(m_treeSearch);
    m_findNode->setObjectName(QStringLiteral("sb_findNode"));
    m_findNode->setText(QStringLiteral("Find"));
    row->addWidget(m_treeCombo, 1);
    row->addWidget(m_findNode);
    layout->addWidget(m_treeSearch);
    m_msParam = new QListWidget(panel);
    m_msParam->setObjectName(QStringLiteral("MSParam"));
    layout->addWidget(m_msParam, 1);
    m_tree = new QTreeWidget(panel);
    m_tree->setObjectName(QStringLiteral("TVmultiselect"));
    m_tree->setHeaderHidden(true);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_tree, 1);
    m_treeMenu = new QMenu(this);
    m_treeMenu->setObjectName(QStringLiteral("multiselecttv"));
    auto entry = [this](const char *caption, void (TfrmKorvexQueryParams::*op)()) {
        connect(m_treeMenu->addAction(QString::fromLatin1(caption)), &QAction::triggered, this,
                [this, op] { RunGuarded([&] { (this->*op)(); }); });
    };
    entry("Mark/Unmark", &TfrmKorvexQueryParams::ToggleSelectedNode);
    entry("Mark / Unmark Next Level", &TfrmKorvexQueryParams::ToggleNextLevel);
    entry("Mark / Unmark Last Level", &TfrmKorvexQueryParams::ToggleLastLevel);
    connect(m_tree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_treeMenu->popup(m_tree->viewport()->mapToGlobal(at)); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { RunGuarded([this] { ToggleSelectedNode(); }); });
    // The tree is read-only and stays open: collapsing is refused.
    connect(m_tree, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem *node) { node->setExpanded(true); });
    // The clicked signal comes from the user alone; toggled would also fire when code sets the
    // box, and would then change the marks of the rows.
    connect(m_markUnmark, &QCheckBox::clicked, this, [this](bool on) { RunGuarded([&] { MarkAllSelection(on); }); });
    connect(m_msValue, &QLineEdit::textChanged, this, [this] { RunGuarded([this] { TypeAhead(); }); });
    connect(m_findNode, &QToolButton::clicked, this, [this] { RunGuarded([this] { FindNode(); }); });
    m_msParam->installEventFilter(this);
    m_tree->installEventFilter(this);
    m_treeCombo->installEventFilter(this);
    // An editable combo box takes its typing in an inner line edit, so that one needs the filter
    // too, or the Enter handling in eventFilter would miss the key.
    if (m_treeCombo->lineEdit())
        m_treeCombo->lineEdit()->installEventFilter(this);
}

// Starts from an empty panel, then loads the list of a multi-select parameter that is a look-up.
// There is one panel and one m_ids, so of two such rows the later one replaces the earlier.
// m_treeMode must be set before the call: it decides how the rows are loaded and which widgets
// show.
void TfrmKorvexQueryParams::CreateMultiSelectLists()
{
    m_multiSelect = false;
    m_ids.reset();
    m_msParam->clear();
    m_tree->clear();
    m_treeCombo->clear();
    for (const TQueryParamRow &p : m_binding->Params()) {
        // A row that names no list has nothing to pick from.
        if (!p.MultiSelect || !p.IsLookup())
            continue;
        m_msCaption->setText(p.Caption.trimmed());
        // The list gets a work query of its own (parameter id 12 gives "E12"), because TypeAhead
        // and MSParamEnter go on using it, while "TempQuery" is reused by BuildLookupSQL and
        // StoreSelectedValues.
        m_msQuery = m_engine->GetWorkQuery(QStringLiteral("E") + QString::number(p.Id));
        SetupMultiSelect(BuildLookupSQL(p, true));
        m_multiSelect = true;
    }
    m_msParam->setVisible(!m_treeMode);
    m_msValue->setVisible(!m_treeMode);
    m_tree->setVisible(m_treeMode);
    m_treeSearch->setVisible(m_treeMode);
}

// Loads the list now if it can, or leaves it for the first visit. SQL with a brace part becomes a
// template and SQL with parameters stays closed, since their values are still to come; both leave
// m_toBeFilled true for MSParamEnter. Any other SQL is opened and shown at once.
void TfrmKorvexQueryParams::SetupMultiSelect(const QString &sql)
{
    TQuery &q = *m_msQuery;
    q.Close();
    if (q.DatabaseName().isEmpty())
        q.SetDatabaseName(m_engine->DatabaseName);
    q.SetSQL(sql);
    m_toBeFilled = true;
    m_refilled = false;
    if (sql.contains(u'{')) {
        m_binding->SetTemplate(q, sql);
        return;
    }
    if (!q.ParamNames().isEmpty())
        return;
    q.Open();
    if (m_treeMode)
        FillSelectionTree();
    else
        FillSelectionList();
    m_toBeFilled = false;
}

// Runs from showEvent and gives the panel half of the form's width. A list still waiting for
// parameter values is emptied and m_ids reset, which StoreSelectedValues takes as nothing to
// store.
void TfrmKorvexQueryParams::ArrangePanels()
{
    QWidget *panel = m_msCaption->parentWidget();
    panel->setVisible(m_multiSelect);
    if (m_multiSelect)
        panel->setFixedWidth(int(std::lround(width() / 2.0)));
    findChild<QToolButton *>(QStringLiteral("sbInvSelection"))->setVisible(m_multiSelect);
    if (m_multiSelect && m_toBeFilled) {
        m_msParam->clear();
        m_ids.reset();
    }
}

// Fills a waiting list when the list or tree gets the focus. m_refilled stops another fill on
// later visits, which would lose the marks made so far; the exit handlers of the other controls
// clear it, so the list is read again after one of them was left.
void TfrmKorvexQueryParams::MSParamEnter()
{
    if (!m_msQuery || !m_toBeFilled || m_refilled)
        return;
    m_msQuery->Close();
    m_binding->OpenLookupQuery(*m_msQuery, QString());
    // In tree mode the tree is built anew from the rows.
    if (m_treeMode)
        FillSelectionTree();
    else
        FillSelectionList();
    m_refilled = true;
}

// Shows the second field, or the third when the second is blank, and appends the id in the same
// pass, so list row i and m_ids[i] belong together. SQL built with a mark column returns id, ' '
// and the field, so its rows show the third.
void TfrmKorvexQueryParams::FillSelectionList()
{
    TQuery &q = *m_msQuery;
    // Counts from 1, so TypeAhead reads field m_displayColumn - 1 and a value of 3 means
    // Fields(2). While it is 0 no row has been read and the type-ahead does nothing.
    m_displayColumn = 0;
    m_ids = QStringList();
    m_msParam->clear();
    for (; !q.Eof(); q.Next()) {
        const QString second = q.FieldCount() > 1 ? q.Fields(1).AsString() : QString();
        QString shown;
        if (!second.trimmed().isEmpty()) {
            shown = second;
            m_displayColumn = 2;
        } else {
            shown = q.FieldCount() > 2 ? q.Fields(2).AsString() : QString();
            m_displayColumn = 3;
        }
        auto *item = new QListWidgetItem(shown, m_msParam);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        *m_ids << q.Fields(0).AsString();
    }
}

// Makes the first row whose shown field starts with the typed text current, ignoring case, without
// checking it. The search walks the open query and gets from the row's id to the list position
// through m_ids.
void TfrmKorvexQueryParams::TypeAhead()
{
    if (m_treeMode || !m_msQuery || !m_msQuery->Active() || m_displayColumn == 0 || !m_ids)
        return;
    const QString text = m_msValue->text();
    if (text.isEmpty())
        return;
    TQuery &q = *m_msQuery;
    for (q.First(); !q.Eof(); q.Next())
        if (q.Fields(m_displayColumn - 1).AsString().startsWith(text, Qt::CaseInsensitive)) {
            const int at = int(m_ids->indexOf(q.Fields(0).AsString()));
            if (at >= 0)
                m_msParam->setCurrentRow(at);
            return;
        }
}

// Builds the tree from rows of id, text and level, with level 1 for a root. A row hangs under the
// last node left in path, so the query must return each parent before its children. FindNode
// searches the same texts.
void TfrmKorvexQueryParams::FillSelectionTree()
{
    TQuery &q = *m_msQuery;
    m_ids = QStringList();
    m_tree->clear();
    m_treeCombo->clear();
    // The tree in its indented text form, as an outside program reads it.
    QSaveFile file(WorkingFile(QStringLiteral("tree.txt")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        throw Exception(QStringLiteral("Unable to write ") + file.fileName());
    QTextStream out(&file);
    const bool hasAllow = q.HasField(QStringLiteral("allowselection"));
    QList<QTreeWidgetItem *> path;
    for (q.First(); !q.Eof(); q.Next()) {
        const QString text = q.FieldCount() > 1 ? q.Fields(1).AsString() : QString();
        const int level = std::max(int(q.FieldCount() > 2 ? q.Fields(2).AsInteger() : 1), 1);
        out << QString(level - 1, u' ') << text << '\n';
        // path is the chain of open parents. With levels 1, 2, 3, 2 it holds three nodes when the
        // fourth row comes; the last two are dropped and the row becomes a child of the first.
        while (path.size() >= level)
            path.removeLast();
        auto *node = path.isEmpty() ? new QTreeWidgetItem(m_tree) : new QTreeWidgetItem(path.last());
        node->setText(0, text);
        node->setData(0, IdRole, q.Fields(0).AsFloat());
        node->setData(0, AllowRole, hasAllow ? IsYesFlag(q.FieldByName(QStringLiteral("allowselection")).AsString()) : true);
        SetState(node, 0);
        path << node;
        m_treeCombo->addItem(text);
        *m_ids << q.Fields(0).AsString();
    }
    if (!file.commit())
        throw Exception(QStringLiteral("Unable to write ") + file.fileName());
    m_tree->expandAll();
    if (m_tree->topLevelItemCount() > 0)
        m_tree->setCurrentItem(m_tree->topLevelItem(0));
}

// Clears every mark below the current node, then toggles the node itself between 1 and -1. A node
// that allows selection can be toggled whatever is marked above it; one that does not must be a
// leaf with no marked ancestor.
void TfrmKorvexQueryParams::ToggleSelectedNode()
{
    QTreeWidgetItem *node = m_tree->currentItem();
    if (!node)
        return;
    QList<QTreeWidgetItem *> below;
    Descendants(node, below);
    for (QTreeWidgetItem *d : below)
        SetState(d, 0);
    bool markedAbove = false;
    for (QTreeWidgetItem *p = node->parent(); p; p = p->parent())
        markedAbove = markedAbove || State(p) > 0;
    if (Allows(node) || (below.isEmpty() && !markedAbove))
        SetState(node, State(node) > 0 ? -1 : 1);
    else
        Dialogs::instance().ShowMessage(QStringLiteral("Can not mark / unmark "));
}

// Takes the mark off the current node, toggles the direct children that allow selection and clears
// everything deeper. A second call on the same node unmarks those children again.
void TfrmKorvexQueryParams::ToggleNextLevel()
{
    QTreeWidgetItem *node = m_tree->currentItem();
    if (!node)
        return;
    SetState(node, -1);
    QList<QTreeWidgetItem *> below;
    Descendants(node, below);
    const int next = Depth(node) + 1;
    for (QTreeWidgetItem *d : below) {
        if (Depth(d) > next)
            SetState(d, 0);
        else if (Allows(d))
            SetState(d, State(d) > 0 ? 0 : 1);
    }
}

// Toggles the leaves below the current node, whatever their depth, and clears the nodes in
// between. In a branch of uneven depth the marks therefore land on different levels.
void TfrmKorvexQueryParams::ToggleLastLevel()
{
    QTreeWidgetItem *node = m_tree->currentItem();
    if (!node)
        return;
    SetState(node, -1);
    QList<QTreeWidgetItem *> below;
    Descendants(node, below);
    for (QTreeWidgetItem *d : below)
        SetState(d, d->childCount() > 0 ? 0 : State(d) <= 0 ? 1 : 0);
}

void TfrmKorvexQueryParams::MarkAllSelection(bool on)
{
    if (m_treeMode) {
        for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
            if (Allows(*it))
                SetState(*it, on ? 1 : -1);
        return;
    }
    for (int i = 0; i < m_msParam->count(); ++i)
        m_msParam->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void TfrmKorvexQueryParams::InvertSelection()
{
    if (m_treeMode) {
        // In the tree the button clears every mark.
        for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
            SetState(*it, -1);
        return;
    }
    for (int i = 0; i < m_msParam->count(); ++i) {
        QListWidgetItem *item = m_msParam->item(i);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
}

// Searches by the start of the text, ignoring case, and stops at the first hit. The result tells
// eventFilter whether Enter may go on to toggle the node found.
bool TfrmKorvexQueryParams::FindNode()
{
    const QString text = m_treeCombo->currentText().toUpper();
    if (text.isEmpty())
        return false;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if ((*it)->text(0).toUpper().startsWith(text)) {
            m_tree->setCurrentItem(*it);
            m_tree->setFocus();
            return true;
        }
    return false;
}

QStringList TfrmKorvexQueryParams::SelectedIds() const
{
    QStringList ids;
    if (!m_ids)
        return ids;
    if (m_treeMode) {
        // Fifteen digits keep a large id in plain form: 1234567 stays "1234567", where the default
        // six digits would give "1.23457e+06".
        for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
            if (State(*it) == 1)
                ids << QString::number((*it)->data(0, IdRole).toDouble(), 'g', 15);
    } else {
        for (int i = 0; i < m_msParam->count() && i < m_ids->size(); ++i)
            if (m_msParam->item(i)->checkState() == Qt::Checked)
                ids << m_ids->at(i);
    }
    return ids;
}

// Replaces the rows of the engine's selected-values table. With fromFile false the ids come from
// the panel and are also saved to the file; with true they are read back from it, so a rerun
// without the form uses the choice saved last. Without m_ids no list was filled, and table and
// file stay untouched.
void TfrmKorvexQueryParams::StoreSelectedValues(bool fromFile)
{
    if (!m_ids || !m_engine)
        return;
    const QString table = m_engine->SelectedValuesTable();
    // A table name can not be bound like a value and becomes part of the SQL text, so it has to be
    // a valid identifier before it is quoted.
    if (table.isEmpty() || !SqlDialect::IsValidIdent(table))
        return;
    const QString name = SqlDialect::quoteIdent(table);
    TQuery &work = *m_engine->GetWorkQuery(QStringLiteral("TempQuery"));
    work.Close();
    if (work.DatabaseName().isEmpty())
        work.SetDatabaseName(m_engine->DatabaseName);
    try {
        work.SetSQL(QStringLiteral("Create Table ") + name + QStringLiteral(" ( Selectedid DOUBLE )"));
        work.ExecSQL();
    } catch (const std::exception &) {
        // The table is there from an earlier run.
    }
    // The ids are complete before the DELETE runs, so a file that can not be opened throws while
    // the table still has its old rows.
    QStringList ids;
    const QString path = WorkingFile(QStringLiteral("SelectedValues"));
    if (fromFile) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            throw Exception(QStringLiteral("Cannot open file \"") + path + QStringLiteral("\". ") + file.errorString());
        QTextStream in(&file);
        while (!in.atEnd())
            if (const QString line = in.readLine().trimmed(); !line.isEmpty())
                ids << line;
    } else {
        ids = SelectedIds();
    }
    work.SetSQL(QStringLiteral("DELETE FROM ") + name);
    work.ExecSQL();
    work.SetSQL(QStringLiteral("INSERT INTO ") + name + QStringLiteral(" (Selectedid) VALUES (:id)"));
    for (const QString &id : std::as_const(ids)) {
        work.ParamByName(QStringLiteral("id")).SetAsFloat(id.toDouble());
        work.ExecSQL();
    }
    work.Close();
    if (fromFile)
        return;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        throw Exception(QStringLiteral("Unable to write ") + path);
    QTextStream out(&file);
    for (const QString &id : std::as_const(ids))
        out << id << '\n';
    // The stream holds text in a buffer of its own; without the flush the end of the list could be
    // missing from the committed file.
    out.flush();
    if (!file.commit())
        throw Exception(QStringLiteral("Unable to write ") + path);
}
