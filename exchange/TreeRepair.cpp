/*
 * Rebuilds the derived columns of a tree table from each row's stored parent, level and path
 * order: paths, sibling marks, ancestor columns, child counts, last children and group totals. Run
 * checks the definitions and every column name, loads the rows into a vector of nodes, computes on
 * that vector, and then writes the rows and the link table. RenumberTree handles one tree at a
 * time and fills in the ancestors that the counting and the link table rely on, so it has to come
 * first. The writes are committed together at the end of Run; an exception on the way leaves
 * before that point.
 */
#include "exchange/TreeRepair.h"

#include "docstore/TreePath.h"
#include "platform/Exception.h"
#include "platform/SchemaCatalogue.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"

#include <QHash>
#include <QSet>
#include <QVariant>

#include <algorithm>

#include <cmath>
#include <vector>

namespace {

// One row in memory. For a group, values ends up holding totals; for a leaf it keeps what was
// read. ancestors[k - 1] is the ancestor at level k, or 0 where there is none.
struct Node
{
    qint64 id = 0;
    qint64 parent = 0;
    int level = 0;
    bool group = false;
    std::vector<double> values;     // update-parents fields
    std::vector<qint64> ancestors;  // MPARENT1..n as rebuilt
    QString path, marks;
    int descendants = 0;
    qint64 lastChild = 0;
};

// Column names become part of the SQL text, and some come from table data, so each one must be a
// valid identifier and exist in the table before it is quoted.
QString Quoted(const QString &table, const QString &column, const QString &databaseName)
{
    if (!SqlDialect::IsValidIdent(column) || !SchemaCatalogue::ColumnExists(databaseName, table, column))
        throw Exception(QStringLiteral("Unknown column ") + table + QLatin1Char('.') + column);
    return SqlDialect::quoteIdent(column);
}

// Rounds halves away from zero: 12.3456 with 2 decimals becomes 1234.56, then 1235, then 12.35.
double RoundTo(double v, int decimals)
{
    const double scale = std::pow(10.0, std::clamp(decimals, 0, 9));
    return std::round(v * scale) / scale;
}

// Step 1 over the rows [b, e) of one tree in path order: paths from the first path, sibling marks and ancestors.
void RenumberTree(std::vector<Node> &nodes, size_t b, size_t e, int levels, const std::function<void(const QString &)> &status)
{
    // A row's own mark: "1" when the next row of the tree that is not below it is a sibling (same direct parent).
    std::vector<QChar> own(e - b, QLatin1Char('0'));
    {
        // One backward walk keeping, per level, the nearest following row at that level (cleared below a shallower row).
        std::vector<long> nextAt(size_t(levels) + 2, -1);
        for (long i = long(e - b) - 1; i >= 0; --i) {
            // The clamp keeps the index inside nextAt for any stored level. Levels that do not fit
            // the order are rejected in the forward pass below.
            const int l = std::clamp(nodes[b + size_t(i)].level, 1, levels + 1);
            // The nearest following row whose level is at most l.
            long next = -1;
            for (int up = 1; up <= l; ++up)
                if (nextAt[size_t(up)] >= 0 && (next < 0 || nextAt[size_t(up)] < next))
                    next = nextAt[size_t(up)];
            // For levels 1, 2, 3, 2 the second row gets "1", because the fourth is the next row
            // not below it and has the same parent. The third gets "0": its next such row is also
            // the fourth, but under another parent.
            if (next >= 0 && nodes[b + size_t(next)].parent == nodes[b + size_t(i)].parent)
                own[size_t(i)] = QLatin1Char('1');
            nextAt[size_t(l)] = i;
            for (int deeper = l + 1; deeper <= levels + 1; ++deeper)
                nextAt[size_t(deeper)] = -1;
        }
    }

    TreePath path = TreePath::Start(TTreeRepair::PathLevels);
    QString marks;
    int depth = 1;
    // anc[k] is the ancestor at level k of the current row; index 0 stays unused so that levels
    // serve as indexes.
    std::vector<qint64> anc(size_t(levels) + 1, 0);
    for (size_t i = 0; i < e - b; ++i) {
        Node &n = nodes[b + i];
        if (i > 0 && status)
            status(QStringLiteral("Fixing ") + QString::number(e - b - i));
        // Going down is allowed one level at a time and the first row must be a root. A jump would
        // leave a level without an ancestor.
        if (n.level > depth + 1 || n.level < 1 || (i == 0 && n.level != 1))
            throw Exception(QStringLiteral("Tree order broken at record ") + QString::number(n.id));
        if (i == 0) {
            marks = own[i];
        } else if (n.level > depth) {
            TreePath::CheckLevel(n.level, levels);
            // depth is still the previous row's level here, which is the level of the new row's
            // parent, so this must run before depth changes.
            anc[size_t(depth)] = n.parent;
            depth = n.level;
            // Marks run from the row's own level up to the root. A parent with "10" and a last
            // child with own mark "0" give the child "010".
            marks = own[i] + marks;
            path = path.Stepped(depth);
        } else if (n.level < depth) {
            // Back to a shallower level. From depth 3 to level 2, anc[2] is cleared, the two path
            // characters of level 3 return to their starting value, and level 2 is stepped.
            const int l = n.level;
            for (int k = l; k < depth; ++k)
                anc[size_t(k)] = 0;
            QString text = path.Text();
            for (int k = l + 1; k <= depth; ++k) {
                text[2 * (k - 1)] = QChar(1);
                text[2 * (k - 1) + 1] = QChar(1);
            }
            depth = l;
            path = TreePath(text, TTreeRepair::PathLevels).Stepped(depth);
            // The rightmost marks belong to the levels kept. Coming from "010" to level 2,
            // right(2) gives "10", and the first mark is then replaced by the row's own, "0" for a
            // last sibling: "00".
            marks = marks.right(depth);
            marks[0] = own[i];
        } else {
            path = path.Stepped(depth);
            marks[0] = own[i];
        }
        n.path = path.Text();
        n.marks = marks;
        // Levels from the row's own downward hold 0, so a row is never listed as its own ancestor.
        // n.ancestors must already have one entry per level.
        for (int k = 1; k <= levels; ++k)
            n.ancestors[size_t(k - 1)] = anc[size_t(k)];
    }
}

} // namespace

TTreeRepair::TTreeRepair(const QString &databaseName) : m_databaseName(databaseName) {}

// The callback is optional; without one, progress is silently dropped.
void TTreeRepair::Status(const QString &text) const
{
    if (OnStatus)
        OnStatus(text);
}

// Repairs the whole table of the document type, not a single branch. A missing definition, table
// or column raises before the transaction starts.
void TTreeRepair::Run(const QString &transId)
{
    TDatabase *db = TDatabase::Find(m_databaseName);
    if (!db)
        throw Exception(QStringLiteral("Database not found: ") + m_databaseName);

    TQuery q(nullptr, m_databaseName);
    q.SetSQL(QStringLiteral("select transid, nooflevels from TREEDEF where LCase(transid) = :t"));
    q.ParamByName(QStringLiteral("t")).SetAsString(transId.toLower());
    q.Open();
    if (q.Eof())
        throw Exception(QStringLiteral("No tree definition for ") + transId);
    // The stored spelling is kept, not the caller's, since the name of the link table is built
    // from it.
    const QString treeTransId = q.FieldByName(QStringLiteral("transid")).AsString();
    const int levels = int(q.FieldByName(QStringLiteral("nooflevels")).AsInteger());
    q.SetSQL(QStringLiteral("select tablename from TRANSDEFMASTER where LCase(transid) = :t"));
    q.ParamByName(QStringLiteral("t")).SetAsString(transId.toLower());
    q.Open();
    // The definition can list several tables; the first is the one repaired: "STOCK, STOCKDET"
    // gives "STOCK". No row leaves the name empty for the check below.
    const QString table = q.Eof() ? QString() : q.FieldByName(QStringLiteral("tablename")).AsString().section(',', 0, 0).trimmed();
    if (!SqlDialect::IsValidIdent(table) || !SchemaCatalogue::TableExists(m_databaseName, table))
        throw Exception(QStringLiteral("Unknown table ") + table);

    const QString qTable = SqlDialect::quoteIdent(table);
    const QString idCol = Quoted(table, table + QStringLiteral("ID"), m_databaseName);
    const QString parentCol = Quoted(table, QStringLiteral("MPARENT"), m_databaseName);
    const QString levelCol = Quoted(table, QStringLiteral("MLEVEL"), m_databaseName);
    const QString pathCol = Quoted(table, QStringLiteral("MTREEID"), m_databaseName);
    const QString marksCol = Quoted(table, QStringLiteral("MNSIBBLESTR"), m_databaseName);
    const QString statusCol = Quoted(table, QStringLiteral("MSTATUS"), m_databaseName);
    const QString countCol = Quoted(table, QStringLiteral("MNOOFCHILD"), m_databaseName);
    const QString lastCol = Quoted(table, QStringLiteral("MLCHILD"), m_databaseName);
    QStringList ancestorCols;
    // The table needs one such column per level: three levels require MPARENT1, MPARENT2 and
    // MPARENT3.
    for (int k = 1; k <= levels; ++k)
        ancestorCols << Quoted(table, QStringLiteral("MPARENT") + QString::number(k), m_databaseName);

    // The update-parents fields in their definition order, with their decimals.
    q.SetSQL(QStringLiteral("select name, decimals from [PARAMETERS] where LCase(transid) = :t and "
                            "LCase(updateparents) = 't' order by orders, parameterid"));
    q.ParamByName(QStringLiteral("t")).SetAsString(transId.toLower());
    q.Open();
    QStringList sumCols;
    std::vector<int> decimals;
    for (q.First(); !q.Eof(); q.Next()) {
        sumCols << Quoted(table, q.FieldByName(QStringLiteral("name")).AsString(), m_databaseName);
        // The last digit counts: a stored 12 means 2 decimals.
        decimals.push_back(int(q.FieldByName(QStringLiteral("decimals")).AsInteger()) % 10);
    }

    const QString linkTable = treeTransId + QStringLiteral("TREELINK");
    // The link table is optional; without it the closure step is skipped and the rest still runs.
    const bool hasLink = SqlDialect::IsValidIdent(linkTable) && SchemaCatalogue::TableExists(m_databaseName, linkTable);

    // A table of bills of material holds one tree per BOMID, each with its own paths: every bill is repaired from
    // its own root.
    const bool perBill = SchemaCatalogue::ColumnExists(m_databaseName, table, QStringLiteral("BOMID"));

    TransactionGuard guard(*db);

    // ---- read every row in path order (bill by bill)
    Status(QStringLiteral("Correcting Tree order"));
    QString select = QStringLiteral("select ") + idCol + QLatin1Char(',') + parentCol + QLatin1Char(',') + levelCol
                     + QLatin1Char(',') + statusCol;
    for (const QString &c : sumCols)
        select += QLatin1Char(',') + c;
    // Fields are read by position: id, parent, level and status are 0 to 3, the summed fields
    // start at 4, and BOMID follows them. With two summed fields it is field 6.
    const int billField = 4 + int(sumCols.size());
    if (perBill)
        select += QStringLiteral(",BOMID");
    // A row without a path is no node of the tree (the account master's seed row of a new company): it is left as
    // it is.
    q.SetSQL(select + QStringLiteral(" from ") + qTable + QStringLiteral(" where ") + pathCol + QStringLiteral(" is not null and ")
             + pathCol + QStringLiteral(" <> '' order by ")
             + (perBill ? QStringLiteral("BOMID,") : QString()) + pathCol + QLatin1Char(',') + idCol);
    q.Open();
    std::vector<Node> nodes;
    std::vector<size_t> treeStarts{0}; // the first row of each tree
    QVariant bill;
    nodes.reserve(size_t(q.RecordCount()));
    for (q.First(); !q.Eof(); q.Next()) {
        Node n;
        n.id = q.Fields(0).AsInteger();
        n.parent = q.Fields(1).AsInteger();
        n.level = int(q.Fields(2).AsInteger());
        // A status of "a" in either case marks a leaf; any other value, an empty one included,
        // makes the row a group.
        n.group = q.Fields(3).AsString().toLower() != QLatin1String("a");
        for (int f = 0; f < sumCols.size(); ++f)
            n.values.push_back(q.Fields(4 + f).AsFloat());
        n.ancestors.assign(size_t(levels), 0);
        if (perBill) {
            const QVariant b = q.Fields(billField).Value();
            // The sort by BOMID keeps each bill's rows together, so a changed value marks a new
            // tree. The first row is skipped because treeStarts already begins with 0.
            if (!nodes.empty() && b != bill)
                treeStarts.push_back(nodes.size());
            bill = b;
        }
        nodes.push_back(std::move(n));
    }
    q.Close();
    const size_t count = nodes.size();
    // Closes the last range: bills 7, 7, 9 give starts 0, 2, 3, hence the trees [0, 2) and [2, 3).
    // With no rows the range is empty and is passed over.
    treeStarts.push_back(count);

    for (size_t t = 0; t + 1 < treeStarts.size(); ++t)
        if (treeStarts[t] < treeStarts[t + 1])
            RenumberTree(nodes, treeStarts[t], treeStarts[t + 1], levels, OnStatus);

    // Holds positions in nodes, which stay valid because the vector is neither resized nor
    // reordered from here on.
    QHash<qint64, size_t> byId;
    byId.reserve(qsizetype(count));
    for (size_t i = 0; i < count; ++i)
        byId.insert(nodes[i].id, i);

    // ---- step 3: group totals from the leaves, walking each leaf's parent chain through groups
    if (!sumCols.isEmpty()) {
        // Stored group totals are discarded before adding; otherwise each run would add the leaves
        // on top of the old sums.
        for (Node &n : nodes)
            if (n.group)
                std::fill(n.values.begin(), n.values.end(), 0.0);
        for (size_t i = 0; i < count; ++i) {
            if (nodes[i].group)
                continue;
            qint64 up = nodes[i].parent;
            QSet<qint64> seen; // a parent chain that loops ends
            // A leaf of 5 in a group inside another group adds 5 to both. The walk ends at parent
            // 0, at an id not loaded, at a parent that is not a group, or when an id comes round
            // again.
            while (up != 0 && !seen.contains(up)) {
                seen.insert(up);
                const auto it = byId.constFind(up);
                if (it == byId.constEnd() || !nodes[*it].group)
                    break;
                Node &g = nodes[*it];
                for (size_t f = 0; f < g.values.size(); ++f)
                    g.values[f] += nodes[i].values[f];
                up = g.parent;
            }
        }
    }

    // ---- step 4: descendants (MPARENT at the group's level) and the last direct child in path order
    for (const Node &n : nodes) {
        for (int k = 1; k <= levels; ++k) {
            const qint64 a = n.ancestors[size_t(k - 1)];
            if (a == 0)
                continue;
            const auto it = byId.constFind(a);
            // An ancestor is counted when its own level matches the column it stands in. All
            // levels below are included, not just direct children.
            if (it != byId.constEnd() && nodes[*it].level == k)
                ++nodes[*it].descendants;
        }
        const auto p = byId.constFind(n.parent);
        // Each child overwrites the one before it, so the last in path order remains. A row
        // without children keeps 0.
        if (n.parent != 0 && p != byId.constEnd())
            nodes[*p].lastChild = n.id;
    }

    // ---- write the rows
    QString set = pathCol + QStringLiteral("=:path,") + marksCol + QStringLiteral("=:marks,") + countCol
                  + QStringLiteral("=:cnt");
    for (int k = 1; k <= levels; ++k)
        set += QLatin1Char(',') + ancestorCols[k - 1] + QStringLiteral("=:a") + QString::number(k);
    // The last child and the totals are written for groups alone; a leaf's own amounts are the
    // source of the sums and stay as stored.
    QString groupSet = set + QLatin1Char(',') + lastCol + QStringLiteral("=:last");
    for (int f = 0; f < sumCols.size(); ++f)
        groupSet += QLatin1Char(',') + sumCols[f] + QStringLiteral("=:s") + QString::number(f);
    const QString where = QStringLiteral(" where ") + idCol + QStringLiteral("=:id");
    TQuery leafUpdate(nullptr, m_databaseName), groupUpdate(nullptr, m_databaseName);
    leafUpdate.SetSQL(QStringLiteral("update ") + qTable + QStringLiteral(" set ") + set + where);
    groupUpdate.SetSQL(QStringLiteral("update ") + qTable + QStringLiteral(" set ") + groupSet + where);
    for (size_t i = 0; i < count; ++i) {
        const Node &n = nodes[i];
        // Both statements share the parameters of set, while last and s0, s1 and so on exist in
        // the group statement alone. That is why they are set under the same condition.
        TQuery &u = n.group ? groupUpdate : leafUpdate;
        if (n.group)
            Status(QStringLiteral("Updating childcount ") + QString::number(count - i));
        u.ParamByName(QStringLiteral("path")).SetAsString(n.path);
        u.ParamByName(QStringLiteral("marks")).SetAsString(n.marks);
        u.ParamByName(QStringLiteral("cnt")).SetAsInteger(n.group ? n.descendants : 0);
        for (int k = 1; k <= levels; ++k)
            u.ParamByName(QStringLiteral("a") + QString::number(k)).SetAsInteger(n.ancestors[size_t(k - 1)]);
        if (n.group) {
            u.ParamByName(QStringLiteral("last")).SetAsInteger(n.lastChild);
            // Rounding happens once, on the finished total, so rounding errors of single leaves do
            // not add up.
            for (int f = 0; f < sumCols.size(); ++f)
                u.ParamByName(QStringLiteral("s") + QString::number(f)).SetAsFloat(RoundTo(n.values[size_t(f)], decimals[size_t(f)]));
        }
        u.ParamByName(QStringLiteral("id")).SetAsInteger(n.id);
        u.ExecSQL();
    }

    // ---- step 2: the closure table, every ancestor with each descendant and each leaf with itself
    if (hasLink) {
        const QString qLink = SqlDialect::quoteIdent(linkTable);
        // The table is emptied and built again in full, so links of rows that no longer exist
        // disappear too.
        q.SetSQL(QStringLiteral("delete from ") + qLink);
        q.ExecSQL();
        TQuery add(nullptr, m_databaseName);
        add.SetSQL(QStringLiteral("insert into ") + qLink + QStringLiteral(" (PARENTID, CHILDID) values (:p, :c)"));
        QSet<QPair<qint64, qint64>> pairs;
        auto addPair = [&](qint64 p, qint64 c) {
            // Each pair is inserted once, even if the same ancestor turns up twice for a row.
            if (pairs.contains({p, c}))
                return;
            pairs.insert({p, c});
            add.ParamByName(QStringLiteral("p")).SetAsInteger(p);
            add.ParamByName(QStringLiteral("c")).SetAsInteger(c);
            add.ExecSQL();
        };
        for (size_t i = 0; i < count; ++i) {
            Status(QStringLiteral("Building tree link ") + QString::number(count - i));
            const Node &n = nodes[i];
            for (qint64 a : n.ancestors)
                if (a != 0)
                    addPair(a, n.id);
            // For leaf 9 in group 2 in group 1 the table receives (1,2), (1,9), (2,9) and (9,9);
            // groups get no pair with themselves.
            if (!n.group)
                addPair(n.id, n.id);
        }
    }

    // Row updates and link rows are kept together from here; the commit has to stay after the last
    // write.
    guard.Commit();
}
