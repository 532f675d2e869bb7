/*
 * Shows a tree in a flat grid: it keeps which nodes are expanded, finds the next visible record,
 * describes how a tree cell is drawn and moves the current row by key or search. The node text in
 * grid column 1 links the parts: drawing and toggling look it up through FindNode, which indexes
 * the tree data set on first use, and selection looks for it in the grid. Expanded nodes are kept
 * as text entries, with sets of their ids and paths for quick tests. The tree data set and the
 * primary field must be set before a node can be found.
 */
#include "query/UDataTreeEXColl.h"

#include "platform/Exception.h"
#include "platform/TQuery.h"
#include "query/ResultGrid.h"

#include <Qt>

namespace {

const QChar IdMark(0xC0);

int FieldIndex(const TQuery &q, const QString &name)
{
    const QStringList &names = q.FieldNames();
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QVariantList StatusValues(TDataTreeExColl::SearchBy by)
{
    switch (by) {
    case TDataTreeExColl::SearchBy::Elements:
        return {QStringLiteral("a")};
    case TDataTreeExColl::SearchBy::Group:
        return {QStringLiteral("g")};
    default:
        return {QStringLiteral("a"), QStringLiteral("g")};
    }
}

} // namespace

TDataTreeExColl::TDataTreeExColl() = default;
TDataTreeExColl::~TDataTreeExColl() = default;

void TDataTreeExColl::SetTreeDataSet(TQuery *dataset)
{
    if (!dataset)
        throw Exception(QStringLiteral("DataSet Not Assigned Yet"));
    if (dataset == m_tree)
        return;
    m_expanded.clear();
    rebuildSets();
    m_tree = dataset;
    // The index and the two column positions belong to the data set before, so they are dropped;
    // FindNode builds the index again when next asked.
    m_indexBuilt = false;
    m_parentField = m_levelField = -1;
}

void TDataTreeExColl::SetSearchDataSet(TQuery *dataset)
{
    if (!dataset)
        throw Exception(QStringLiteral("DataSet Not Assigned Yet"));
    m_search = dataset;
    if (m_search->Active())
        m_search->First();
}

// The first name given stays, and later calls are ignored.
void TDataTreeExColl::SetPrimaryField(const QString &field)
{
    if (m_primary.isEmpty())
        m_primary = field;
}

void TDataTreeExColl::SetSecondaryField(const QString &field)
{
    if (m_secondary.isEmpty())
        m_secondary = field;
}

QString TDataTreeExColl::field(const TQuery &q, const QString &name) const
{
    return const_cast<TQuery &>(q).FieldByName(name).AsString();
}

QString TDataTreeExColl::PrimaryText() const
{
    if (m_primary.isEmpty())
        throw Exception(QStringLiteral("Primary Field may not be set!"));
    if (!m_tree || !m_tree->Active() || m_tree->Eof())
        return {};
    return field(*m_tree, m_primary);
}

QString TDataTreeExColl::NodeTreeId() const
{
    return m_tree && m_tree->Active() && !m_tree->Eof() ? field(*m_tree, QStringLiteral("MTREEID")) : QString();
}

int TDataTreeExColl::NodeLevel() const
{
    return m_tree && m_tree->Active() && !m_tree->Eof() ? int(m_tree->FieldByName(QStringLiteral("MLEVEL")).AsInteger()) : 0;
}

double TDataTreeExColl::NodeId() const
{
    return m_tree && m_tree->Active() && !m_tree->Eof() ? m_tree->FieldByName(SearchTable + QStringLiteral("ID")).AsFloat() : 0;
}

int TDataTreeExColl::ChildCount() const
{
    return m_tree && m_tree->Active() && !m_tree->Eof() ? int(m_tree->FieldByName(QStringLiteral("MNOOFCHILD")).AsInteger())
                                                         : 0;
}

// ---------------------------------------------------------------------------------------------------------------
// The node index

void TDataTreeExColl::buildIndex()
{
    m_nodes.clear();
    m_byText.clear();
    m_indexBuilt = true;
    if (!m_tree || !m_tree->Active())
        return;
    if (m_primary.isEmpty())
        throw Exception(QStringLiteral("Primary Field may not be set!"));
    const int primary = m_tree->FieldNames().isEmpty() ? -1 : FieldIndex(*m_tree, m_primary);
    const int treeId = FieldIndex(*m_tree, QStringLiteral("MTREEID"));
    const int level = FieldIndex(*m_tree, QStringLiteral("MLEVEL"));
    // This column may be absent: it is left out of the check below, and the ids are then 0.
    const int id = FieldIndex(*m_tree, SearchTable + QStringLiteral("ID"));
    const int siblings = FieldIndex(*m_tree, QStringLiteral("MNSIBBLESTR"));
    const int children = FieldIndex(*m_tree, QStringLiteral("MNOOFCHILD"));
    // A column the tree SQL does not give raises the data set's own error naming it.
    for (const auto &[at, name] : {std::pair{primary, m_primary}, std::pair{treeId, QStringLiteral("MTREEID")},
                                   std::pair{level, QStringLiteral("MLEVEL")},
                                   std::pair{siblings, QStringLiteral("MNSIBBLESTR")},
                                   std::pair{children, QStringLiteral("MNOOFCHILD")}})
        if (at < 0)
            m_tree->FieldByName(name);
    m_nodes.reserve(size_t(m_tree->RecordCount()));
    // The walk moves the data set's own position and leaves it at the end, where PrimaryText,
    // NodeId and the other getters answer empty or 0.
    for (m_tree->First(); !m_tree->Eof(); m_tree->Next()) {
        TTreeNode n;
        n.Primary = m_tree->Fields(primary).AsString();
        n.TreeId = m_tree->Fields(treeId).AsString();
        n.Level = int(m_tree->Fields(level).AsInteger());
        n.Id = id < 0 ? 0 : m_tree->Fields(id).AsFloat();
        n.Siblings = m_tree->Fields(siblings).AsString();
        n.Children = int(m_tree->Fields(children).AsInteger());
        // Of records with the same text the first one is found. The map holds positions and not
        // addresses, and a node's position is the size before it is added.
        if (!m_byText.contains(n.Primary))
            m_byText.insert(n.Primary, int(m_nodes.size()));
        m_nodes.push_back(std::move(n));
    }
}

// The text must match exactly, case included. The pointer lies in m_nodes and is good until the
// index is built again.
const TTreeNode *TDataTreeExColl::FindNode(const QString &text)
{
    if (!m_indexBuilt)
        buildIndex();
    const auto at = m_byText.constFind(text);
    return at == m_byText.cend() ? nullptr : &m_nodes[size_t(at.value())];
}

// ---------------------------------------------------------------------------------------------------------------
// Expanded nodes

void TDataTreeExColl::rebuildSets()
{
    // Derived from m_expanded, and needed after entries are removed. The id follows the first mark
    // and the path ends at the first comma, so neither character may occur in a path.
    m_expandedIds.clear();
    m_expandedPaths.clear();
    for (const QString &entry : std::as_const(m_expanded)) {
        const qsizetype mark = entry.indexOf(IdMark);
        m_expandedIds.insert(entry.mid(mark + 1).toDouble());
        m_expandedPaths.insert(entry.section(u',', 0, 0));
    }
}

void TDataTreeExColl::addEntry(const QString &treeId, int level, double id)
{
    // An entry is path, comma, level, mark, id. The 15 digits bring a whole id up to
    // 999999999999999 back unchanged when rebuildSets parses it.
    m_expanded << treeId + u',' + QString::number(level) + IdMark + QString::number(id, 'g', 15);
    m_expandedIds.insert(id);
    m_expandedPaths.insert(treeId);
}

const TTreeNode *TDataTreeExColl::ToggleNode()
{
    const TTreeNode *node = FindNode(ClickedText);
    if (!node)
        return nullptr;
    if (m_expanded.isEmpty()) {
        addEntry(node->TreeId, node->Level, node->Id);
        return node;
    }
    // The node and every expanded node below it share its first 2 x level characters.
    const QString prefix = node->TreeId.left(2 * node->Level);
    // Nothing removed means the node was closed, so it is opened. Closing must also drop the nodes
    // below it, because NextVisibleRecord looks at a record's direct parent alone and would still
    // show the children of one left expanded.
    if (m_expanded.removeIf([&prefix](const QString &entry) { return entry.left(prefix.size()) == prefix; }) == 0)
        addEntry(node->TreeId, node->Level, node->Id);
    else
        rebuildSets();
    return node;
}

// Leaves just the given node and its ancestors expanded. For a path AABBCC of level 3, positions 4
// and 5 are overwritten to name the level 2 parent, then 2 and 3 for the level 1 parent, and the
// parents' ids come from IdOfTreeId.
void TDataTreeExColl::ExpandPath(const QString &path, int level, double id)
{
    m_expanded.clear();
    rebuildSets();
    addEntry(path, level, id);
    QString parent = path;
    while (level > 1) {
        // The levels below the parent hold the character of code 1.
        const qsizetype at = 2 * level - 2;
        for (qsizetype k = at; k < at + 2 && k < parent.size(); ++k)
            parent[k] = QChar(1);
        --level;
        addEntry(parent, level, IdOfTreeId(parent));
    }
}

double TDataTreeExColl::IdOfTreeId(const QString &path)
{
    if (!m_search || !m_search->Active())
        return 0;
    // Both statuses are let through first, as a parent can be hidden by the status chosen for the
    // search.
    m_search->SetFilter(QStringLiteral("MSTATUS"), StatusValues(SearchBy::Both), true);
    if (!m_search->Locate(QStringLiteral("MTREEID"), path))
        return 0;
    return m_search->FieldByName(SearchTable + QStringLiteral("ID")).AsFloat();
}

void TDataTreeExColl::NextVisibleRecord(TQuery &dataset)
{
    if (m_parentField < 0 || m_levelField < 0 || &dataset != m_tree) {
        m_parentField = FieldIndex(dataset, QStringLiteral("MPARENT"));
        m_levelField = FieldIndex(dataset, QStringLiteral("MLEVEL"));
        if (m_parentField < 0)
            dataset.FieldByName(QStringLiteral("MPARENT"));
        if (m_levelField < 0)
            dataset.FieldByName(QStringLiteral("MLEVEL"));
    }
    // Moves on at least one record, so the record under the cursor is not tested. A level 1 record
    // is visible; one of level 3 with parent 12 is visible when 12 is in m_expandedIds.
    for (dataset.Next(); !dataset.Eof(); dataset.Next())
        if (dataset.Fields(m_levelField).AsInteger() == 1
            || m_expandedIds.contains(dataset.Fields(m_parentField).AsFloat()))
            return;
}

// ---------------------------------------------------------------------------------------------------------------
// The grid

void TDataTreeExColl::select(int row)
{
    if (m_grid)
        m_grid->SetCurrentCell(1, row);
}

// Takes the first row with exactly this text and keeps the current row when there is none; an
// empty text goes to the first data row.
void TDataTreeExColl::SelectRowByText(const QString &text)
{
    if (!m_grid)
        return;
    if (text.isEmpty()) {
        select(m_grid->FixedRows());
        return;
    }
    for (int r = 0; r < m_grid->RowCount(); ++r)
        if (m_grid->Cell(1, r) == text) {
            select(r);
            return;
        }
}

// Describes the cell and paints nothing: Drawn is set once the text is found to be a node. The
// tree data set is asked for here if none is set yet.
TTreeCellDrawing TDataTreeExColl::DrawTreeCell(int col, int row, const QSize & /*cell*/)
{
    TTreeCellDrawing d;
    if (!m_grid || col != 1 || row < m_grid->FixedRows())
        return d;
    if (!m_tree && OnNeedTreeDataSet)
        if (TQuery *q = OnNeedTreeDataSet())
            SetTreeDataSet(q);
    if (!m_tree)
        throw Exception(QStringLiteral("Tree DataSet is not assigned!!"));
    const QString text = m_grid->Cell(col, row);
    const TTreeNode *node = FindNode(text);
    if (!node)
        return d;
    d.Drawn = true;
    d.Text = text;
    const bool expanded = IsExpanded(node->TreeId);
    int x = 5;
    const int y = 0;
    const QString &digits = node->Siblings;
    // Read from the last digit to the first, which is the node's own; the others draw the levels
    // left of it. A leaf with 011 gets lines at 5 and 15, its own branch at 25 and its text at 40.
    for (qsizetype k = digits.size() - 1; k >= 0; --k) {
        const QChar digit = digits[k];
        const bool own = k == 0;
        if (!own) {
            if (digit == u'1') {
                d.Lines << QLine(x, y, x, y + 20);
                x += 10;
            } else if (digit == u'0') {
                x += 10;
            }
            continue;
        }
        if (digit != u'0' && digit != u'1')
            continue;
        if (node->Children <= 0) {
            // With 1 the line runs on to the sibling below; with 0 it ends at the branch.
            d.Lines << QLine(x, y, x, y + (digit == u'1' ? 24 : 10)) << QLine(x, y + 10, x + 10, y + 10);
            x += 15;
            continue;
        }
        if (digit == u'0') {
            d.Lines << QLine(x, y, x, y + 10);
        } else {
            // The first node of the whole tree has no line above it.
            QString codes;
            for (qsizetype c = 0; c < 4 && c < node->TreeId.size(); ++c)
                codes += QString::number(node->TreeId[c].unicode());
            if (codes == QLatin1String("1111"))
                d.Lines << QLine(x, y + 10, x, y + 22);
            else
                d.Lines << QLine(x, y, x, y + 24);
        }
        d.Lines << QLine(x, y + 10, x + 10, y + 10);
        d.Sign = expanded ? TTreeCellDrawing::Picture::Minus : TTreeCellDrawing::Picture::Plus;
        const QImage &picture = expanded ? MinusPicture : PlusPicture;
        // Centred on the branch: a picture 9 high starts at 10 - 4 = 6.
        d.PictureAt = QPoint(x + 10, y + 10 - picture.height() / 2);
        x += 30;
    }
    d.TextAt = QPoint(x, y + 2);
    const bool current = row == m_grid->Row();
    d.TextColour = current ? QColor(Qt::blue) : QColor(Qt::black);
    d.Bold = current;
    return d;
}

int TDataTreeExColl::gridLevel(int row) const
{
    bool ok = false;
    const int level = m_grid->Cell(LevelCol, row).trimmed().toInt(&ok);
    return ok ? level : -1;
}

int TDataTreeExColl::sameLevelRow(int row, int step, int level) const
{
    // Rows of other levels are stepped over, deeper or shallower; a row without a readable level
    // or the edge of the data rows ends the walk with -1.
    for (int r = row + step; r >= m_grid->FixedRows() && r < m_grid->RowCount(); r += step) {
        const int l = gridLevel(r);
        if (l < 0)
            return -1;
        if (l == level)
            return r;
    }
    return -1;
}

// End goes to the next sibling, Home to the parent or the sibling before. With levels 1, 2, 3, 2
// in rows 1 to 4, End on row 2 reaches row 4 when its flag is not 0, and Home on row 4 goes back
// to row 2. Other keys leave target at -1, and nothing moves.
void TDataTreeExColl::NavigateKey(int key)
{
    if (!m_grid || LevelCol < 1)
        return;
    const int row = m_grid->Row();
    const int last = m_grid->RowCount() - 1;
    const int level = gridLevel(row);
    int target = -1;
    if (key == Qt::Key_End) {
        const QString flags = SiblingCol > 0 ? m_grid->Cell(SiblingCol, row).trimmed() : QString();
        bool searchSibling = true;
        if (flags.startsWith(u'0')) {
            // The last among its siblings: only into its first shown child.
            if (row >= last)
                return;
            const int next = gridLevel(row + 1);
            if (next >= 0) {
                if (next > level)
                    target = row + 1;
                else
                    return;
                searchSibling = false;
            }
        }
        if (searchSibling) {
            target = sameLevelRow(row, 1, level);
            // Without a row of the same level below, the next row of any level is taken.
            if (target < 0 && row < last)
                target = row + 1;
        }
    } else if (key == Qt::Key_Home) {
        if (row == 1 || row <= m_grid->FixedRows())
            return;
        if (gridLevel(row - 1) == level - 1) {
            target = row - 1;
        } else {
            target = sameLevelRow(row, -1, level);
            if (target < 0)
                target = row - 1;
        }
    }
    if (target >= m_grid->FixedRows() && target <= last)
        SelectRowByText(m_grid->Cell(1, target));
}

// ---------------------------------------------------------------------------------------------------------------
// The search

QString TDataTreeExColl::SearchedField() const
{
    // Without a secondary field a ShortId search falls back to the primary field.
    return m_searchBy == SearchBy::ShortId && !m_secondary.isEmpty() ? m_secondary : m_primary;
}

void TDataTreeExColl::SetSearchBy(SearchBy by)
{
    m_searchBy = by;
    // ShortId changes the field searched, and the status filter stays as it was.
    if (by == SearchBy::ShortId || !m_search || !m_search->Active())
        return;
    m_search->SetFilter(QStringLiteral("MSTATUS"), StatusValues(by), true);
}

bool TDataTreeExColl::LocateText(const QString &text)
{
    if (!m_search || !m_search->Active() || text.isEmpty())
        return false;
    return m_search->Locate(SearchedField(), text, TQuery::CaseInsensitive | TQuery::PartialKey);
}

void TDataTreeExColl::PickSearchRecord()
{
    if (!m_search || !m_search->Active() || m_search->Eof())
        return;
    // All values are read before the handler runs, because a handler that calls ExpandPath moves
    // this data set through IdOfTreeId.
    const QString treeId = m_search->FieldByName(QStringLiteral("MTREEID")).AsString();
    const QString text = m_search->FieldByName(m_primary).AsString();
    const double id = m_search->FieldByName(SearchTable + QStringLiteral("ID")).AsFloat();
    const int level = int(m_search->FieldByName(QStringLiteral("MLEVEL")).AsInteger());
    if (OnNodeFound)
        OnNodeFound(treeId, text, id, level);
    // Looked for after the handler, so a row it adds to the grid can be found.
    SelectRowByText(text);
}

void TDataTreeExColl::ShowSearch()
{
    if (OnShowSearch)
        OnShowSearch();
}
