// Moving a node with its subtree, deleting a node and the bills of material, on a real company with a tree
// type of four levels: the columns of every row touched, a fresh save of the same subtree as the oracle of a
// move, the refusals that write nothing and the statement layouts of a moved account.
#include "docstore/tests/TreeFixture.h"
#include "docstore/uStoreTree.h"
#include "foundation/uConnection.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/TransactionGuard.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

// Checks what moving and deleting tree nodes leaves in the database. A test builds a small tree
// with the fixture, changes it through a move, a delete or a save with a new parent, then reads
// the rows back and compares them with hand-worked values or with a second tree. The tests work
// through the shared fixture and one tree store, so a table type has to be installed and the store
// made before the first node is added. Bill filter, group lists and store limits are set outside
// the single call, so tests set or clear them around a step.
class StoreTreeMoveTest : public TreeTestBase
{
protected:
    // The type is installed before the store is made, and both get the same depth. With four
    // levels a path has four codes, and a node at level 4 has no room for children.
    void Make()
    {
        fx.InstallTreeType(4);
        tree = fx.MakeTree(QStringLiteral("TR"), 4);
    }
    // Parent 0 makes a root. The amount also lands in the sums of all ancestors, so groups are
    // added with 0 and an expected sum is just the total of the accounts below.
    double Add(const QString &name, double parent, const QString &status = QStringLiteral("a"), double amount = 0,
               const QString &bom = QString())
    {
        QVariantMap values{{"amount", amount}};
        // Leaving the field out, rather than sending an empty text, keeps bomid null. The delete
        // test selects the nodes without a bill by that null.
        if (!bom.isEmpty())
            values.insert(QStringLiteral("bomid"), bom);
        return fx.AddNode(*tree, name, parent, status, values);
    }
    // TryMove answers with the error message, so an empty string means the move went through. The
    // lock count is read after each move because a lock row left behind would block later work on
    // the tree.
    void Move(double node, double parent)
    {
        EXPECT_EQ(fx.TryMove(*tree, node, parent), QString());
        EXPECT_EQ(fx.Count(QStringLiteral("RECORDLOCKS")), 0) << "the tree lock stays after a move";
    }
    // Reads the ancestors linked to one child. A set is returned so that expectations need not
    // know the order in which the rows were written.
    QSet<QPair<double, double>> Links(double child)
    {
        QSet<QPair<double, double>> out;
        for (const QVariantMap &r : fx.Rows(QStringLiteral("select parentid, childid from TRTREELINK where childid = :c"),
                                            {{"c", qint64(child)}}))
            out.insert({r.value("parentid").toDouble(), r.value("childid").toDouble()});
        return out;
    }
    // Works out the path expected for a node placed directly after another one at the given level.
    // It reads the path stored at the time of the call, so it has to be called while that sibling
    // is in its final place.
    QString Next(double after, int level)
    {
        TStoreTree codes;
        // IncPath refuses a level beyond NoOfLevels, so this helper store needs the depth of the
        // tree under test.
        codes.NoOfLevels = 4;
        return TreeFixture::Codes(codes.IncPath(Node(after).value("mtreeid").toString(), level));
    }
};

// Both chains change here, as the old and new parents lie under different roots. mnoofchild counts
// all nodes below, not just direct children: P starts with 4 (A, B, B1, C) and R1 with 5, Q with 2
// and R2 with 3. The move takes one from each of the first two and gives one to each of the
// others.
TEST_F(StoreTreeMoveTest, TheLastChildMovesUnderAParentWithChildren)
{
    Make();
    const double r1 = Add("R1", 0, "g"), p = Add("P", r1, "g");
    const double a = Add("A", p, "a", 5), b = Add("B", p, "g"), b1 = Add("B1", b, "a", 7), c = Add("C", p, "a", 30);
    const double r2 = Add("R2", 0, "g"), q = Add("Q", r2, "g"), q1 = Add("Q1", q, "g"), q1a = Add("Q1a", q1, "a", 11);
    // The flags run from the node's own level to the root's: 1 where a later sibling exists, 0
    // where the node on that level is the last. B reads 101 because C follows it, P is an only
    // child and R2 follows R1. B1 puts its own 0 in front of B's string.
    ASSERT_EQ(Flags(b), QStringLiteral("101"));
    ASSERT_EQ(Flags(b1), QStringLiteral("0101"));
    ASSERT_EQ(Num(p, "amount"), 42);

    Move(c, q);
    EXPECT_EQ(Flags(b), QStringLiteral("001")) << "the previous sibling is the last one now";
    EXPECT_EQ(Flags(b1), QStringLiteral("0001")) << "and so are the rows below it at its level";
    EXPECT_EQ(Flags(a), QStringLiteral("101"));
    EXPECT_EQ(Num(p, "mlchild"), b);
    EXPECT_EQ(Num(p, "mnoofchild"), 3);
    EXPECT_EQ(Num(r1, "mnoofchild"), 4);
    // Both old ancestors lose C's 30: 42 - 30 = 12.
    EXPECT_EQ(Num(p, "amount"), 12);
    EXPECT_EQ(Num(r1, "amount"), 12);

    EXPECT_EQ(Flags(q1), QStringLiteral("100")) << "the former last child has a later sibling";
    EXPECT_EQ(Flags(q1a), QStringLiteral("0100"));
    EXPECT_EQ(Path(c), Next(q1, 3)) << "the moved node follows the former last child";
    const QVariantMap n = Node(c);
    EXPECT_EQ(n.value("mlevel").toInt(), 3);
    EXPECT_EQ(n.value("mnsibblestr").toString(), QStringLiteral("000"));
    EXPECT_EQ(n.value("mparent").toDouble(), q);
    EXPECT_EQ(n.value("mparent1").toDouble(), r2);
    EXPECT_EQ(n.value("mparent2").toDouble(), q);
    // C sits at level 3, so mparent1 and mparent2 hold its ancestors from the root down and the
    // columns from its own level on stay 0.
    EXPECT_EQ(n.value("mparent3").toDouble(), 0);
    EXPECT_EQ(Num(q, "mlchild"), c);
    EXPECT_EQ(Num(q, "mnoofchild"), 3);
    EXPECT_EQ(Num(r2, "mnoofchild"), 4);
    // The new chain held Q1a's 11 and gains C's 30.
    EXPECT_EQ(Num(q, "amount"), 41);
    EXPECT_EQ(Num(r2, "amount"), 41);
    // The pairs with R1 and P must be gone, not just joined by new ones. The pair of C with itself
    // is there because C has status a; groups get no such pair.
    EXPECT_EQ(Links(c), (QSet<QPair<double, double>>{{r2, c}, {q, c}, {c, c}}));
    // The marks name the ancestors touched by a move: n for one on the new chain alone, o for one
    // on the old chain alone. The new chain comes first, nearest ancestor first, so Q precedes R2.
    EXPECT_TRUE(tree->ChainMarks.startsWith(QStringLiteral("n%1,n%2,").arg(qint64(q)).arg(qint64(r2))))
        << tree->ChainMarks.toStdString();
    EXPECT_TRUE(tree->ChainMarks.contains(QStringLiteral("o%1,").arg(qint64(p))));
}

// The new parent is itself an ancestor of the old one, so R and G lie on both chains. Taking N off
// the old chain and adding it to the new one has to cancel out there: G keeps P, M and N, a count
// of 3 and a sum of 1 + 9 = 10. P alone drops to M.
TEST_F(StoreTreeMoveTest, UnderTheGrandparentOnlyTheOldParentLosesTheNode)
{
    Make();
    const double r = Add("R", 0, "g"), g = Add("G", r, "g"), p = Add("P", g, "g");
    const double m = Add("M", p, "a", 1), n = Add("N", p, "a", 9);
    Move(n, g);
    EXPECT_EQ(Num(g, "mnoofchild"), 3) << "the grandparent keeps its count";
    EXPECT_EQ(Num(r, "mnoofchild"), 4);
    EXPECT_EQ(Num(g, "amount"), 10) << "and its sums";
    EXPECT_EQ(Num(r, "amount"), 10);
    EXPECT_EQ(Num(p, "mnoofchild"), 1);
    EXPECT_EQ(Num(p, "amount"), 1);
    EXPECT_EQ(Num(p, "mlchild"), m);
    EXPECT_EQ(Num(g, "mlchild"), n);
    // N rises from level 4 to level 3 and takes the code after P, its former parent and now its
    // sibling.
    EXPECT_EQ(Path(n), Next(p, 3));
    EXPECT_EQ(Flags(p), QStringLiteral("100"));
    EXPECT_EQ(Flags(m), QStringLiteral("0100")) << "the old parent has a later sibling now";
    EXPECT_EQ(Flags(n), QStringLiteral("000"));
    EXPECT_EQ(Links(n), (QSet<QPair<double, double>>{{r, n}, {g, n}, {n, n}}));
    // x marks an ancestor that is on the old and the new chain, again nearest first.
    EXPECT_TRUE(tree->ChainMarks.startsWith(QStringLiteral("x%1,x%2,").arg(qint64(g)).arg(qint64(r))))
        << tree->ChainMarks.toStdString();
}

// Covers the ends of the sibling lists: a parent that loses its only child falls back to last
// child 0, and a root that becomes a child changes the root-level flag of another tree.
TEST_F(StoreTreeMoveTest, OnlyChildrenAndRoots)
{
    Make();
    const double r1 = Add("R1", 0, "g"), p = Add("P", r1, "g"), only = Add("Only", p, "a", 3);
    const double r2 = Add("R2", 0, "g"), r2a = Add("R2a", r2);
    const double r3 = Add("R3", 0, "g"), k = Add("K", r3, "a", 4);
    Move(only, r2);
    EXPECT_EQ(Num(p, "mlchild"), 0);
    EXPECT_EQ(Num(p, "mnoofchild"), 0);
    EXPECT_EQ(Num(r1, "amount"), 0);

    // The last root with its child under the first root: the middle root becomes the last one.
    ASSERT_EQ(Flags(r2), QStringLiteral("1"));
    // R2 was followed by R3 alone, so the last character of the flags turns to 0 for R2 and for
    // both nodes below it, R2a and Only.
    Move(r3, r1);
    EXPECT_EQ(Flags(r2), QStringLiteral("0"));
    EXPECT_EQ(Flags(r2a), QStringLiteral("10"));
    EXPECT_EQ(Flags(only), QStringLiteral("00"));
    EXPECT_EQ(Path(r3), Next(p, 2));
    EXPECT_EQ(Flags(r3), QStringLiteral("01")) << "last child, under a root with a later sibling";
    EXPECT_EQ(Flags(p), QStringLiteral("11"));
    EXPECT_EQ(Node(k).value("mlevel").toInt(), 3);
    // Nine characters of the printed path are two codes and the blank between them. K keeps its
    // place under R3 but goes one level down, so its own code 0102 moves from the second position
    // to the third.
    EXPECT_EQ(Path(k), Path(r3).left(9) + QStringLiteral(" 0102 0101"));
    EXPECT_EQ(Node(k).value("mparent1").toDouble(), r1);
    EXPECT_EQ(Node(k).value("mparent2").toDouble(), r3);
    // K is an only child, R3 is now the last child of R1, and R1 is still followed by R2: 0, 0, 1.
    EXPECT_EQ(Node(k).value("mnsibblestr").toString(), QStringLiteral("001"));
    EXPECT_EQ(Num(r1, "mnoofchild"), 3) << "the root and the node below it";
    EXPECT_EQ(Num(r1, "amount"), 4);
    EXPECT_EQ(Links(k), (QSet<QPair<double, double>>{{r1, k}, {r3, k}, {k, k}}));
    // R3 was a root and had no closure row at all. It gets one for its new ancestor and none with
    // itself, being a group.
    EXPECT_EQ(Links(r3), (QSet<QPair<double, double>>{{r1, r3}}));
}

// A delete has to undo what an append did: counts, sums, last child, closure rows and the flags of
// the sibling that becomes the last. Two bills share the table, so the root steps also show that
// siblings are looked for inside one bill.
TEST_F(StoreTreeMoveTest, DeletingNodes)
{
    Make();
    const double s1 = Add("S1", 0, "g"), s2 = Add("S2", 0, "g"), s2a = Add("S2a", s2, "g");
    const double x = Add("X", s2a, "a", 8), y = Add("Y", s2a, "a", 2), s3 = Add("S3", 0, "a");
    // Another bill's roots are no siblings of these.
    const double other = Add("Other", 0, "g", 0, QStringLiteral("B'1"));

    // The last child: its closure rows go, its own included; the parent's last child and the sums follow.
    ASSERT_EQ(Links(y).size(), 3);
    EXPECT_EQ(fx.TryDelete(*tree, y), QString());
    EXPECT_EQ(Node(y), QVariantMap());
    EXPECT_TRUE(Links(y).isEmpty());
    EXPECT_EQ(Num(s2a, "mlchild"), x);
    EXPECT_EQ(Num(s2a, "mnoofchild"), 1);
    EXPECT_EQ(Num(s2, "mnoofchild"), 2);
    // S2a and S2 both held 8 + 2 = 10 and lose Y's 2.
    EXPECT_EQ(Num(s2a, "amount"), 8);
    EXPECT_EQ(Num(s2, "amount"), 8);
    // X is now last under S2a and S2a is an only child, but S3 still follows S2, so the root's
    // flag remains 1 until S3 goes.
    EXPECT_EQ(Flags(x), QStringLiteral("001"));

    // The last of three roots: the middle root and every row below it are last at level 1.
    EXPECT_EQ(fx.TryDelete(*tree, s3), QString());
    EXPECT_EQ(Flags(s1), QStringLiteral("1"));
    EXPECT_EQ(Flags(s2), QStringLiteral("0"));
    EXPECT_EQ(Flags(s2a), QStringLiteral("00"));
    EXPECT_EQ(Flags(x), QStringLiteral("000"));
    EXPECT_EQ(Flags(other), QStringLiteral("0"));
    EXPECT_EQ(fx.Count(QStringLiteral("RECORDLOCKS")), 0);

    // The only root of a bill goes; the other tree stays as it was.
    const QList<QVariantMap> rest = fx.Rows(QStringLiteral("select * from TRTREE where bomid is null order by TRTREEid"));
    EXPECT_EQ(fx.TryDelete(*tree, other), QString());
    EXPECT_EQ(Node(other), QVariantMap());
    // The rows kept in rest were read while the other bill still had its root. Comparing them with
    // the whole table shows both that the root is gone and that no other row changed in the
    // delete.
    EXPECT_EQ(fx.Rows(QStringLiteral("select * from TRTREE order by TRTREEid")), rest);
    // The first root of that bill again, while the other tree has its roots.
    const double again = Add("Again", 0, "g", 0, QStringLiteral("B'1"));
    // The bill has no root left, so numbering restarts at the first code, even though S1 in the
    // other tree has the same path.
    EXPECT_EQ(Path(again), QStringLiteral("0101 0101 0101 0101"));
    EXPECT_EQ(Flags(again), QStringLiteral("0"));
}

// Moving a subtree gives its rows what a fresh save of the same subtree as the new parent's last child gives.
// Bill "A'1" is built and moved; bill "B2" is built with the subtrees in their new places from the start.
TEST_F(StoreTreeMoveTest, AMovedSubtreeLooksSavedAfreshUnderItsNewParent)
{
    // Expected values are not written out here; the store itself gives them by saving the final
    // shape directly. Names stand in for ids in the comparison, since the two bills hold different
    // rows.
    Make();
    struct Spec
    {
        const char *name, *parent, *status;
        double amount;
    };
    const QList<Spec> before{{"P", "", "g", 0},    {"P1", "P", "a", 1},  {"X", "P", "g", 0},   {"X1", "X", "g", 0},
                             {"X1a", "X1", "a", 2}, {"X1b", "X1", "a", 3}, {"X2", "X", "a", 4},  {"P3", "P", "a", 5},
                             {"T", "", "g", 0},    {"T1", "T", "a", 6},  {"T2", "T", "g", 0},  {"T2a", "T2", "a", 7},
                             {"Z", "", "g", 0},    {"Z1", "Z", "g", 0},  {"Z1a", "Z1", "a", 8}};
    // The seven nodes that stay put are taken over in their order. X, its children, the children
    // of X1 and everything named Z... are left out and appended below under T, X before Z, because
    // that is the order of the moves.
    QList<Spec> fresh;
    for (const Spec &s : before)
        if (QByteArray(s.name) != "X" && QByteArray(s.parent) != "X" && QByteArray(s.parent) != "X1"
            && QByteArray(s.name).left(1) != "Z")
            fresh << s;
    fresh << Spec{"X", "T", "g", 0} << Spec{"X1", "X", "g", 0} << Spec{"X1a", "X1", "a", 2} << Spec{"X1b", "X1", "a", 3}
          << Spec{"X2", "X", "a", 4} << Spec{"Z", "T", "g", 0} << Spec{"Z1", "Z", "g", 0} << Spec{"Z1a", "Z1", "a", 8};
    // A spec must come after its parent, since the parent's id is looked up among the ids saved so
    // far. A name not found there gives 0, which makes the node a root; the empty parent name
    // relies on that.
    auto build = [&](const QList<Spec> &specs, const QString &bill) {
        QHash<QString, double> ids;
        for (const Spec &s : specs)
            ids.insert(QLatin1String(s.name), Add(QLatin1String(s.name), ids.value(QLatin1String(s.parent)),
                                                  QLatin1String(s.status), s.amount, bill));
        return ids;
    };
    const QHash<QString, double> moved = build(before, QStringLiteral("A'1"));
    const QHash<QString, double> oracle = build(fresh, QStringLiteral("B2"));

    // X (two levels below it) through a save with a new parent, the root Z (one level deeper now) directly.
    fx.SaveExisting(*tree, moved["X"], {{"mparent", qint64(moved["T"])}});
    EXPECT_EQ(fx.Count(QStringLiteral("RECORDLOCKS")), 0);
    // Z is a root, and roots are siblings just within their bill, so the direct move is run for
    // bill A'1. Z goes from level 1 to 2, which takes Z1a to level 4, the deepest one allowed.
    tree->SetBomFilter(QStringLiteral("A'1"));
    Move(moved["Z"], moved["T"]);

    // Turns the rows of a bill into text without ids. A reference of 0 finds no name and becomes
    // empty text, so an unused ancestor column looks the same in both bills.
    auto view = [&](const QString &bill) {
        QHash<double, QString> names;
        const QList<QVariantMap> rows = fx.Rows(QStringLiteral("select * from TRTREE where bomid = :b"), {{"b", bill}});
        for (const QVariantMap &r : rows)
            names.insert(r.value("trtreeid").toDouble(), r.value("mname").toString());
        QMap<QString, QStringList> out;
        for (const QVariantMap &r : rows) {
            const QString name = r.value("mname").toString();
            QStringList v{r.value("mlevel").toString(), r.value("mnsibblestr").toString(),
                          r.value("mnoofchild").toString(), names.value(r.value("mlchild").toDouble()),
                          names.value(r.value("mparent").toDouble()), r.value("amount").toString()};
            for (int k = 1; k <= 4; ++k)
                v << names.value(r.value(QStringLiteral("mparent%1").arg(k)).toDouble());
            // P's remaining children keep their codes where X left a gap.
            v << (name == u"P1" || name == u"P3" ? QString() : TreeFixture::Codes(r.value("mtreeid").toString()));
            // Names are unique within a bill, so each one can serve as key. P3 shows why its code
            // was left out: it keeps 0104 after the move, while in the fresh bill it directly
            // follows P1 as 0103.
            out.insert(name, v);
        }
        QStringList links;
        for (const QVariantMap &l : fx.Rows(QStringLiteral("select parentid, childid from TRTREELINK")))
            if (names.contains(l.value("childid").toDouble()))
                links << names.value(l.value("parentid").toDouble()) + u'>' + names.value(l.value("childid").toDouble());
        // The rows come without an order of their own and the ids differ between the bills, so
        // sorting by name makes the lists comparable.
        links.sort();
        return std::make_pair(out, links);
    };
    const auto [movedRows, movedLinks] = view(QStringLiteral("A'1"));
    const auto [oracleRows, oracleLinks] = view(QStringLiteral("B2"));
    // The loop below goes through the oracle's names. The count makes sure that the moved bill has
    // no further row, while a lost one would compare as empty text.
    ASSERT_EQ(movedRows.size(), 15);
    for (auto it = oracleRows.begin(); it != oracleRows.end(); ++it)
        EXPECT_EQ(movedRows.value(it.key()).join(u'|'), it.value().join(u'|')) << it.key().toStdString();
    EXPECT_EQ(movedLinks, oracleLinks);
}

// The rate and flag columns hold the values in force, rated and flagd the node's own. The move has
// to start from the own values, or N would carry the "ra" and "x" taken from A along to B.
TEST_F(StoreTreeMoveTest, AMovedNodeTakesItsRulesAndGroupIdFromTheNewChain)
{
    Make();
    // The lists are assigned anew before each save or move, because they do not last beyond one.
    auto group = [&] {
        tree->GroupFields() = {QStringLiteral("grp")};
        tree->Groups() = {QStringLiteral("grpcond")};
        tree->GroupCounters() = {QStringLiteral("0")};
    };
    auto add = [&](const char *name, double parent, const QVariantMap &values) {
        group();
        return fx.AddNode(*tree, QLatin1String(name), parent, QStringLiteral("a"), values);
    };
    const double a = add("A", 0, {{"rate", "RA"}, {"flag", "y"}, {"grpcond", "c"}});
    const double b = add("B", 0, {{"rate", "x"}, {"flag", "x"}, {"grpcond", "x"}});
    const double n = add("N", a, {{"rate", "own"}, {"flag", "mine"}});
    ASSERT_EQ(Node(n).value("rate").toString(), QStringLiteral("ra"));
    ASSERT_EQ(Node(n).value("grp").toDouble(), a);
    struct Step
    {
        double parent;
        const char *rate, *flag;
        double grp;
        const char *why;
    } steps[] = {
        {b, "own", "mine", n, "nothing collected: the node's own values and its own group"},
        {a, "ra", "x", a, "the new chain's values"},
    };
    for (const Step &st : steps) {
        group();
        Move(n, st.parent);
        const QVariantMap row = Node(n);
        EXPECT_EQ(row.value("rate").toString(), QLatin1String(st.rate)) << st.why;
        EXPECT_EQ(row.value("flag").toString(), QLatin1String(st.flag)) << st.why;
        EXPECT_EQ(row.value("rated").toString(), QStringLiteral("own")) << st.why;
        EXPECT_EQ(row.value("flagd").toString(), QStringLiteral("mine")) << st.why;
        EXPECT_EQ(row.value("grp").toDouble(), st.grp) << st.why;
    }
}

// Each refusal must come with its message and leave tree rows and locks as they were. The last
// part lets a move fail after it has begun to write, which the checks made up front cannot catch.
TEST_F(StoreTreeMoveTest, RefusedAndFailingWorkWritesNothing)
{
    Make();
    const double r = Add("R", 0, "g"), g = Add("G", r, "g"), h = Add("H", g, "a", 2), k = Add("K", g, "g");
    const double k1 = Add("K1", k, "a", 3);
    const double s = Add("S", 0, "g"), s1 = Add("S1", s, "g"), s2 = Add("S2", s1, "g");
    const QString below = QStringLiteral("A node cannot be moved under itself or under a node below it");
    struct Case
    {
        const char *why;
        // The call is kept for later so that the loop can dump the tables before it runs.
        std::function<QString()> run;
        QString message;
    };
    // K is at level 3 with K1 below it, so under S2, itself at level 3, K would fit at level 4 but
    // K1 would need level 5. Parent 0 is fine for a new root, yet a move refuses it like an
    // unknown parent. R has nodes below it as well, so its "Record not found" shows that the bill
    // is checked before the children.
    const std::vector<Case> cases = {
        {"under itself", [&] { return fx.TryMove(*tree, g, g); }, below},
        {"under a node below it", [&] { return fx.TryMove(*tree, g, k1); }, below},
        {"a row below the last level", [&] { return fx.TryMove(*tree, k, s2); },
         QStringLiteral("You can not save entry beacuse the maximum level defined is 4")},
        {"no node of that id", [&] { return fx.TryMove(*tree, 4242, r); }, QStringLiteral("Unable to find relevant record")},
        {"no parent of that id", [&] { return fx.TryMove(*tree, k, 4242); },
         QStringLiteral("Error finding new parent in a/c tree")},
        {"to the root level", [&] { return fx.TryMove(*tree, k, 0); }, QStringLiteral("Error finding new parent in a/c tree")},
        {"a node with nodes below it", [&] { return fx.TryDelete(*tree, k); },
         QStringLiteral("A node that has nodes below it cannot be deleted")},
        {"a root that is no root of the bill",
         [&] { return fx.TryDelete(*tree, r, [&] { tree->StoreFieldByName(QStringLiteral("bomid"), 1, QStringLiteral("B'1")); }); },
         QStringLiteral("Record not found")},
    };
    for (const Case &c : cases) {
        const QList<QVariantMap> dump = fx.TreeDump();
        EXPECT_EQ(c.run(), c.message) << c.why;
        EXPECT_EQ(fx.TreeDump(), dump) << c.why;
        EXPECT_EQ(fx.Count(QStringLiteral("RECORDLOCKS")), 0) << c.why;
        // The last case brings in a bill; clearing the filter keeps it from reaching later work on
        // the same store.
        tree->SetBomFilter(QString());
    }

    // The node's row removed behind the loaded document's back.
    QList<QVariantMap> removed;
    // The dump is taken inside the callback, after the row has been removed by hand. Equality
    // afterwards means that the refused delete changed nothing more and did not bring the row
    // back.
    EXPECT_EQ(fx.TryDelete(*tree, h,
                           [&] {
                               fx.Exec(QStringLiteral("delete from TRTREE where TRTREEid = :h"), {{"h", qint64(h)}});
                               removed = fx.TreeDump();
                           }),
              QStringLiteral("Unable to find relevant record"));
    EXPECT_EQ(fx.TreeDump(), removed);

    // A database failure part-way through a move (the last row below the node refuses its update): every row
    // the move posted before it goes with the rollback.
    StoreLimits().Attempts = 0;
    // The dialect runs one statement at a time; a trigger body holds two.
    QSqlQuery trigger(QSqlDatabase::database(fx.DatabaseName));
    // The trigger fires when a statement sets MTREEID on K1's row. SQLite's abort undoes that one
    // statement and leaves earlier ones of the transaction in place, so K's changes disappear just
    // through the rollback.
    ASSERT_TRUE(trigger.exec(QStringLiteral("create trigger refuse before update of MTREEID on TRTREE when old.TRTREEid = %1 "
                                            "begin select raise(abort, 'refused by trigger'); end")
                                 .arg(qint64(k1))));
    const QList<QVariantMap> dump = fx.TreeDump();
    // K goes from one level 2 parent to another, so the depth is no obstacle and the trigger is
    // what stops the move. The message is searched, not compared, as the database text may be
    // wrapped.
    EXPECT_TRUE(fx.TryMove(*tree, k, s1).contains(QStringLiteral("refused by trigger")));
    EXPECT_EQ(fx.TreeDump(), dump);
    EXPECT_EQ(fx.Count(QStringLiteral("RECORDLOCKS")), 0);
    // The trigger would also stop the final move, which has to write K1's path.
    fx.Exec(QStringLiteral("drop trigger refuse"));
    StoreLimits() = TStoreLimits();
    StoreLimits().PauseMs = 0;

    // After the refusals the same tree still moves.
    Move(k, s1);
    EXPECT_EQ(Node(k1).value("mparent2").toDouble(), s1);
    EXPECT_EQ(Node(k1).value("mparent3").toDouble(), k);
}

} // namespace

namespace {

// An account has rows in report tables besides its tree row, and the group it belongs to decides
// which ones. The move from Current to Fixed must take Cash out of the schedule, add a line to the
// balance sheet table and correct the group in the other schedule.
TEST_F(StoreTreeMoveTest, AMovedAccountTakesItsPlaceInTheNewLayouts)
{
    fx.InstallAccountType(4);
    tree = fx.MakeTree(QStringLiteral("mast"), 4);
    auto add = [&](const char *name, double parent, const char *status) {
        return fx.AddNode(*tree, QLatin1String(name), parent, QLatin1String(status), {{"malie", "a"}});
    };
    // Members of "Current" go to its schedule; members of "Assets" and "Fixed" follow their lines.
    const double assets = add("Assets", 0, "g");
    // The mark is set by hand before Current and Fixed are added, and Fixed gets its own before
    // Cash moves there. Current stays unmarked, which sends its members to the schedule.
    fx.Exec(QStringLiteral("update BlsTable set AMark = 'C' where AssetId = :a"), {{"a", qint64(assets)}});
    const double current = add("Current", assets, "g"), fixed = add("Fixed", assets, "g");
    fx.Exec(QStringLiteral("update BlsTable set AMark = 'C' where AssetId = :f"), {{"f", qint64(fixed)}});
    const double cash = add("Cash", current, "a");
    auto rowsOf = [&](const char *table) {
        return fx.Rows(QStringLiteral("select * from ") + QLatin1String(table) + QStringLiteral(" where MasterId = :m"),
                       {{"m", qint64(cash)}});
    };
    // The order of BlsTableId is the order of the lines, so positions in this list can be
    // compared.
    auto assetLines = [&] {
        QList<double> ids;
        for (const QVariantMap &r : fx.Rows(QStringLiteral("select AssetId from BlsTable order by BlsTableId")))
            ids << r.value("assetid").toDouble();
        return ids;
    };
    // The assertion guards the access to element 0 below.
    ASSERT_EQ(rowsOf("HBPSchedule").size(), 1);
    EXPECT_EQ(rowsOf("HBPSchedule")[0].value("groupid").toDouble(), current);
    ASSERT_FALSE(assetLines().contains(cash));
    ASSERT_EQ(rowsOf("VBPSchedule").value(0).value("groupid").toDouble(), current);

    EXPECT_EQ(fx.TryMove(*tree, cash, fixed), QString());
    EXPECT_TRUE(rowsOf("HBPSchedule").isEmpty()) << "the old schedule row is gone";
    const QList<double> lines = assetLines();
    ASSERT_TRUE(lines.contains(cash));
    // Being in the list is not enough: a line appended at the end would still be found, but under
    // the wrong group.
    EXPECT_EQ(lines.indexOf(cash), lines.indexOf(fixed) + 1) << "the line follows its new group's line";
    const QList<QVariantMap> vb = rowsOf("VBPSchedule");
    ASSERT_EQ(vb.size(), 1);
    EXPECT_EQ(vb[0].value("groupid").toDouble(), fixed);
    // The move must neither drop the account's row here nor add a second one.
    EXPECT_EQ(rowsOf("TrialBalance").size(), 1);
    EXPECT_EQ(fx.Node(QStringLiteral("MASTER"), cash).value("mparent").toDouble(), fixed);
}

} // namespace
