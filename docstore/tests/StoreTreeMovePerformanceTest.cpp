// A move reads and writes only the node's subtree, the siblings around its old and new place and the two
// ancestor chains: a node with 100 rows below it moved in a tree of about 50,000 rows.
#include "docstore/tests/TreeFixture.h"
#include "platform/TransactionGuard.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>
#include <QJsonArray>

#include <cstdio>
#include <vector>

namespace {

// Rows in the shape the store writes them, from nodes given parent first in the order they were added.
struct TreeRows
{
    struct Row
    {
        qint64 id, parent;
        int level = 1;
        QString path;
        std::vector<qint64> children;
    };
    TStoreTree codes;
    QHash<qint64, Row> rows;
    std::vector<qint64> order, roots;

    explicit TreeRows(int levels) { codes.NoOfLevels = levels; }
    void Add(qint64 id, qint64 parent)
    {
        Row r{id, parent};
        std::vector<qint64> &siblings = parent ? rows[parent].children : roots;
        if (parent)
            r.level = rows[parent].level + 1;
        const QString before = siblings.empty() ? (parent ? rows[parent].path : QString()) : rows[siblings.back()].path;
        r.path = before.isEmpty() ? codes.StartPath() : codes.IncPath(before, r.level);
        siblings.push_back(id);
        rows.insert(id, r);
        order.push_back(id);
    }
    const Row &At(qint64 id) const { return *rows.constFind(id); }
    bool Last(qint64 id) const
    {
        const qint64 p = At(id).parent;
        return (p ? At(p).children : roots).back() == id;
    }
    int Below(qint64 id) const
    {
        int n = 0;
        for (const qint64 c : At(id).children)
            n += 1 + Below(c);
        return n;
    }
    QJsonArray Json(qint64 id) const
    {
        const Row &r = At(id);
        QString flags;
        std::vector<qint64> up;
        for (qint64 a = id; a; a = At(a).parent) {
            flags += Last(a) ? u'0' : u'1';
            up.insert(up.begin(), a);
        }
        QJsonArray out{r.id, QStringLiteral("Node %1").arg(r.id), r.parent, r.level, r.path, flags,
                       r.children.empty() ? 0 : r.children.back(), Below(id)};
        for (int k = 1; k <= codes.NoOfLevels; ++k)
            out.append(k < r.level ? up[size_t(k - 1)] : 0);
        return out;
    }
};

// The tree columns of every row, in id order.
QList<QVariantMap> TreeColumns(TreeFixture &fx)
{
    return fx.Rows(QStringLiteral("select TRTREEid, mtreeid, mnsibblestr, mlevel, mlchild, mnoofchild, mparent, mparent1, "
                                  "mparent2, mparent3, mparent4, amount from TRTREE order by TRTREEid"));
}

class StoreTreeMovePerformance : public TreeTestBase
{
};

TEST_F(StoreTreeMovePerformance, AMoveTouchesOnlyTheSubtreeItsSiblingsAndBothChains)
{
    fx.InstallTreeType(4, true);
    TreeRows t(4);
    // 49 roots with 1,000 children each.
    for (qint64 r = 0; r < 49; ++r) {
        t.Add(1 + r * 1001, 0);
        for (qint64 k = 1; k <= 1000; ++k)
            t.Add(1 + r * 1001 + k, 1 + r * 1001);
    }
    // The root A with its children S and N; N has 10 children with 9 each below them. The root B with five
    // children.
    const qint64 a = 900001, s = 900003, n = 900004, b = 910001;
    t.Add(a, 0);
    t.Add(s, a);
    t.Add(n, a);
    qint64 next = 900100;
    for (int i = 0; i < 10; ++i) {
        const qint64 c = next++;
        t.Add(c, n);
        for (int j = 0; j < 9; ++j)
            t.Add(next++, c);
    }
    t.Add(b, 0);
    for (qint64 k = 1; k <= 5; ++k)
        t.Add(b + k, b);
    {
        TransactionGuard tx(fx.Db());
        std::vector<QJsonArray> list;
        for (const qint64 id : t.order)
            list.push_back(t.Json(id));
        fx.InsertTreeRows({"TRTREEid", "mname", "mparent", "mlevel", "mtreeid", "mnsibblestr", "mlchild", "mnoofchild",
                           "mparent1", "mparent2", "mparent3", "mparent4"},
                          list);
        fx.Exec(QStringLiteral("update TRTREE set mstatus = 'g', amount = 0"));
        tx.Commit();
    }
    ASSERT_EQ(fx.Count(QStringLiteral("TRTREE")), 49 * 1001 + 3 + 100 + 6);
    ASSERT_EQ(t.Below(n), 100);
    const QList<QVariantMap> before = TreeColumns(fx);

    tree = fx.MakeTree(QStringLiteral("TR"), 4);
    ASSERT_EQ(fx.TryMove(*tree, double(n), double(b)), QString());
    std::printf("move of 101 rows in %d: %d rows fetched, %d posted\n", int(before.size()), tree->RowsFetched,
                tree->RowsPosted);
    // Fetched: the rows below A and B with A and B (109), and the new parent and the node looked up first.
    EXPECT_GE(tree->RowsFetched, 109);
    EXPECT_LE(tree->RowsFetched, 115);
    // Posted: the node and its 100 rows, S (the last child now), B's former last child, A and B.
    EXPECT_EQ(tree->RowsPosted, 105);

    // No row outside the subtree, the siblings and the chains changed.
    const QSet<qint64> touched{s, a, b + 5, b};
    const QList<QVariantMap> after = TreeColumns(fx);
    ASSERT_EQ(after.size(), before.size());
    int changed = 0;
    for (int i = 0; i < before.size(); ++i) {
        const qint64 id = before[i].value("trtreeid").toLongLong();
        if (before[i] == after[i])
            continue;
        ++changed;
        EXPECT_TRUE(touched.contains(id) || id == n || (id >= 900100 && id < 900200)) << "row " << id << " changed";
    }
    EXPECT_EQ(changed, 105);
    EXPECT_EQ(fx.Node(QStringLiteral("TRTREE"), double(b)).value("mnoofchild").toInt(), 106);
    EXPECT_EQ(fx.Node(QStringLiteral("TRTREE"), double(a)).value("mnoofchild").toInt(), 1);
    EXPECT_EQ(fx.Node(QStringLiteral("TRTREE"), double(n + 100 + 1)).value("mlevel").toInt(), 4) << "a leaf below N";
}

} // namespace
