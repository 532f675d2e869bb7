// Appending a child reads only the working set: under a parent with 1,000 children in a tree of about 50,000
// rows, the rows the save fetches are the parent's subtree and its ancestors, and no other row's path changes.
#include "docstore/tests/TreeFixture.h"
#include "platform/Clock.h"
#include "platform/TransactionGuard.h"

#include <gtest/gtest.h>

#include <QHash>

#include <cstdio>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Measures how many rows a save reads when it appends a child in a large tree. BigTree computes
// the rows in memory, with paths, flags and counts as the store would have left them, and the test
// inserts them by plain SQL, since saving 50,002 nodes one at a time would go through the store
// each time. One node is then saved through the store, and the fetch counter and a
// before-and-after map of the paths show what was read and changed. The computed columns have to
// be consistent, because the save builds on them.
struct Row
{
    qint64 id, parent, ancestor1, ancestor2;
    int level;
    QString path, flags;
    qint64 lastChild;
    int below;
};

// 49 roots with 999 children each, and the root A with its only child P, which has 1,000 children.
std::vector<Row> BigTree(qint64 &a, qint64 &p)
{
    // The codes come from the store's own IncPath, so skipped values are skipped here as well.
    // Roots lie 2,000 ids apart, which leaves room for the at most 1,001 nodes below each.
    TStoreTree codes;
    codes.NoOfLevels = 3;
    std::vector<Row> rows;
    QString rootPath = codes.StartPath();
    const int roots = 50;
    for (int r = 0; r < roots; ++r) {
        const qint64 root = 1 + qint64(r) * 2000;
        const QString rootFlag = r < roots - 1 ? QStringLiteral("1") : QStringLiteral("0");
        // A takes a place in the middle, at ids 50001 for A, 50002 for P and 50003 to 51002 for
        // the children. Trees before and after it would show up a save that reads or renumbers too
        // widely.
        if (r == 25) {
            a = root;
            p = root + 1;
            const QString pPath = codes.IncPath(rootPath, 2);
            rows.push_back({root, 0, 0, 0, 1, rootPath, rootFlag, p, 1001});
            rows.push_back({p, root, root, 0, 2, pPath, QStringLiteral("0") + rootFlag, p + 1000, 1000});
            QString path = pPath;
            for (int k = 0; k < 1000; ++k) {
                path = codes.IncPath(path, 3);
                // The flags are put together from the node's own level to the root's: the last
                // child gets 0, P as an only child 0, and A 1 because further roots follow.
                rows.push_back({p + 1 + k, p, root, p, 3, path,
                                (k < 999 ? QStringLiteral("1") : QStringLiteral("0")) + QStringLiteral("0") + rootFlag, 0, 0});
            }
        } else {
            rows.push_back({root, 0, 0, 0, 1, rootPath, rootFlag, root + 999, 999});
            QString path = rootPath;
            for (int k = 0; k < 999; ++k) {
                path = codes.IncPath(path, 2);
                rows.push_back({root + 1 + k, root, root, 0, 2, path,
                                (k < 998 ? QStringLiteral("1") : QStringLiteral("0")) + rootFlag, 0, 0});
            }
        }
        rootPath = codes.IncPath(rootPath, 1);
    }
    return rows;
}

// Keeps the path of each node by id, so that the state before the save can be compared row by row
// with the one after it.
QHash<qint64, QString> Paths(TreeFixture &fx)
{
    QHash<qint64, QString> paths;
    for (const QVariantMap &r : fx.Rows(QStringLiteral("select TRTREEid, mtreeid from TRTREE")))
        paths.insert(r.value("trtreeid").toLongLong(), r.value("mtreeid").toString());
    return paths;
}

TEST(StoreTreePerformance, AppendingAChildReadsOnlyTheParentsSubtreeAndAncestors)
{
    Clock::setFixed(QDateTime(QDate(2026, 3, 14), QTime(10, 20, 30)));
    TreeFixture fx;
    // Three levels suffice for A, P and its children. There is no closure table, since the rows
    // inserted by hand bring no links with them.
    fx.InstallTreeType(3, false);
    qint64 a = 0, p = 0;
    const std::vector<Row> rows = BigTree(a, p);
    {
        TransactionGuard tx(fx.Db());
        // One transaction; the rows travel as one bound JSON array per 5,000 rows.
        for (size_t start = 0; start < rows.size(); start += 5000) {
            QJsonArray list;
            // 50,002 rows take eleven statements; std::min cuts the last one down to two rows.
            for (size_t i = start; i < std::min(rows.size(), start + 5000); ++i) {
                const Row &r = rows[i];
                // The position in this array decides the column: entry 0 goes to TRTREEid, entry 9
                // to mnoofchild. The order has to match the column list of the insert below.
                list.append(QJsonArray{r.id, QStringLiteral("Node %1").arg(r.id), r.parent, r.level, r.path, r.ancestor1,
                                       r.ancestor2, r.flags, r.lastChild, r.below});
            }
            // Builds ten json_extract terms, from '$[0]' to '$[9]', with a comma in front of all
            // but the first.
            QString select;
            for (int c = 0; c < 10; ++c)
                select += QStringLiteral("%1json_extract(value, '$[%2]')").arg(c ? QStringLiteral(", ") : QString()).arg(c);
            fx.Exec(QStringLiteral("insert into TRTREE (TRTREEid, mname, mparent, mlevel, mtreeid, mparent1, mparent2, "
                                   "mnsibblestr, mlchild, mnoofchild) select ")
                        + select + QStringLiteral(" from json_each(:rows)"),
                    {{"rows", QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact))}});
        }
        // Status and amount are the same for the whole tree, so one update replaces two more JSON
        // columns.
        fx.Exec(QStringLiteral("update TRTREE set mstatus = 'g', amount = 0"));
        tx.Commit();
    }
    ASSERT_EQ(fx.Count(QStringLiteral("TRTREE")), 50002);
    const QHash<qint64, QString> before = Paths(fx);

    auto tree = fx.MakeTree(QStringLiteral("TR"), 3);
    const double added = fx.AddNode(*tree, QStringLiteral("New"), double(p));
    // The parent with its 1,000 children and the root above it, and the parent looked up before.
    std::printf("rows fetched by the save: %d of %d\n", tree->RowsFetched, int(rows.size()));
    // 1,000 children, P and A make 1,002, and the earlier lookup of P makes 1,003. The upper limit
    // leaves a little room for single lookups but none for reading another root's 999 children.
    EXPECT_GE(tree->RowsFetched, 1002);
    EXPECT_LE(tree->RowsFetched, 1010);

    const QHash<qint64, QString> after = Paths(fx);
    // One more row than before; together with the loop this means the new node is the sole new
    // path. The assertion in the loop stops at the first difference instead of printing thousands.
    ASSERT_EQ(after.size(), before.size() + 1);
    for (auto it = before.begin(); it != before.end(); ++it)
        ASSERT_EQ(after.value(it.key()), it.value()) << "the path of " << it.key() << " changed";
    TStoreTree codes;
    codes.NoOfLevels = 3;
    // Id p + 1000 is the former last child, and the new node takes the code after its.
    EXPECT_EQ(after.value(qint64(added)), codes.IncPath(before.value(p + 1000), 3));
    // The first flag turned from 0 to 1, as the new node now follows; the flags for P and A stay 0
    // and 1.
    EXPECT_EQ(fx.Node(QStringLiteral("TRTREE"), double(p + 1000)).value("mnsibblestr").toString(), QStringLiteral("101"));
    EXPECT_EQ(fx.Node(QStringLiteral("TRTREE"), double(p)).value("mnoofchild").toInt(), 1001);
    EXPECT_EQ(fx.Node(QStringLiteral("TRTREE"), double(a)).value("mnoofchild").toInt(), 1002);
    // The fixed time is global, so it is given back for the tests that run later in the same
    // process.
    Clock::reset();
}

} // namespace
