// The tree store on a real company: paths, levels, ancestors, sibling flags, counts, sums, rules, group ids and
// closure rows of new and changed nodes, the errors of a save and its rollback.
#include "docstore/StoreFactory.h"
#include "docstore/tests/TreeFixture.h"
#include "docstore/uStoreTree.h"
#include "foundation/uConnection.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/TransactionGuard.h"

#include <gtest/gtest.h>

namespace {

// Checks what saving a node writes into the tree columns, and that a failed save writes nothing. A
// test installs a tree type of the depth it needs, adds nodes one after another and reads the
// stored rows back, with paths shown as hexadecimal codes, one per level. The tests rely on the
// order of the adds, because a new node becomes the last child unless the store is told to insert
// in front of another. Some tests leave out the store's save and look at IncPath, the path column
// or the factory alone.
class StoreTreeTest : public TreeTestBase
{
protected:
    // Depth and closure table can vary by test. The type comes first, as the store made afterwards
    // works on the installed tables.
    void Make(int levels, bool closureTable = true)
    {
        fx.InstallTreeType(levels, closureTable);
        tree = fx.MakeTree(QStringLiteral("TR"), levels);
    }
    // Saves a node and returns its id, which later calls pass as parent. The lock check sits here
    // so that each successful add in these tests also proves that the save gave its tree lock
    // back.
    double Add(const QString &name, double parent, const QString &status = QStringLiteral("a"),
               const QVariantMap &values = {})
    {
        const double id = fx.AddNode(*tree, name, parent, status, values);
        EXPECT_EQ(Locks(), 0) << "the tree lock stays after saving " << name.toStdString();
        return id;
    }
};

// A path holds one character per byte and two bytes per level. Adding 1 can give a byte that is
// left out of the codes, which IncPath then raises to the next one in use. 07FF shows both bytes
// at work: the sum 0800 becomes 0E00 through the high byte and 0E01 through the low one.
TEST_F(StoreTreeTest, IncPathRaisesTheLevelCodeAndSkipsTheRepairedBytes)
{
    TStoreTree t;
    t.NoOfLevels = 2;
    struct Case
    {
        int from, to;
        const char *why;
    } cases[] = {
        {0x0101, 0x0102, "plain step"},
        {0x0107, 0x010E, "bytes 8 to 13 become 14"},
        {0x011F, 0x0121, "a blank becomes 33"},
        {0x01FF, 0x0201, "a low byte 0 becomes 1"},
        {0x07FF, 0x0E01, "high byte 8 becomes 14, low byte 0 becomes 1"},
        {0x1FFF, 0x2101, "high byte 32 becomes 33"},
        {0xFFFE, 0xFFFF, "the last code"},
    };
    for (const Case &c : cases) {
        // Level 1 keeps the start code, and the code under test goes into level 2, characters 2
        // and 3.
        const QString path = QString(QChar(1)) + QChar(1) + QChar(c.from >> 8) + QChar(c.from & 0xFF);
        const QString next = t.IncPath(path, 2);
        EXPECT_EQ((next[2].unicode() << 8) | next[3].unicode(), c.to) << c.why;
        EXPECT_EQ(next.left(2), path.left(2)) << "other levels keep their codes: " << c.why;
    }
    // From the start code to 0xFFFF takes 61503 steps; the next one would wrap and is refused.
    QString p = t.StartPath();
    int steps = 0;
    while (!(p[2].unicode() == 0xFF && p[3].unicode() == 0xFF)) {
        p = t.IncPath(p, 2);
        ++steps;
    }
    // Of 256 byte values 0, 8 to 13 and 32 are left out, so 248 remain, and 248 * 248 = 61504
    // codes. The start code is the first of them, which leaves 61503 steps.
    EXPECT_EQ(steps, 61503);
    try {
        t.IncPath(p, 2);
        FAIL() << "no error after 0xFFFF";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Too many nodes at level 2"));
    }
    // The path is still at its last code here, but level 3 of a two-level tree is refused for its
    // depth, with a message of its own.
    try {
        t.IncPath(p, 3);
        FAIL() << "no level error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("You can not save entry beacuse the maximum level defined is 2"));
    }
}

// Builds a chain of three levels and then a second root, checking after each add what the older
// rows have become.
TEST_F(StoreTreeTest, RootsAndFirstChild)
{
    Make(3);
    const double r1 = Add("Assets", 0, "g");
    QVariantMap n = Node(r1);
    EXPECT_EQ(Path(r1), QStringLiteral("0101 0101 0101"));
    EXPECT_EQ(n.value("mnsibblestr").toString(), QStringLiteral("0"));
    EXPECT_EQ(n.value("mlevel").toInt(), 1);
    EXPECT_EQ(n.value("mparent1").toDouble(), 0);

    const double c1 = Add("Cash", r1);
    n = Node(c1);
    // The first child gets 0102 and not 0101, because 0101 on the levels below a node is part of
    // the node's own path. Parent and child thus never share a path, and the parent sorts first.
    EXPECT_EQ(Path(c1), QStringLiteral("0101 0102 0101"));
    EXPECT_EQ(n.value("mnsibblestr").toString(), QStringLiteral("00"));
    EXPECT_EQ(n.value("mlevel").toInt(), 2);
    EXPECT_EQ(n.value("mparent1").toDouble(), r1);
    EXPECT_EQ(n.value("mparent2").toDouble(), 0);
    EXPECT_EQ(n.value("mparent").toDouble(), r1);
    EXPECT_EQ(Num(r1, "mlchild"), c1);
    EXPECT_EQ(Num(r1, "mnoofchild"), 1);

    const double g = Add("Bank", c1, "a");
    EXPECT_EQ(Path(g), QStringLiteral("0101 0102 0102"));
    EXPECT_EQ(Flags(g), QStringLiteral("000"));
    EXPECT_EQ(Num(r1, "mnoofchild"), 2) << "every ancestor counts the nodes below it";
    EXPECT_EQ(Num(c1, "mnoofchild"), 1);

    const double r2 = Add("Liabilities", 0, "g");
    EXPECT_EQ(Path(r2), QStringLiteral("0102 0101 0101"));
    EXPECT_EQ(Flags(r1), QStringLiteral("1"));
    EXPECT_EQ(Flags(c1), QStringLiteral("01")) << "the root-level flag of the rows below the former last root";
    // Bank is two levels below the root, and its last flag still changes: the flag for the root
    // level is repeated in all rows under that root.
    EXPECT_EQ(Flags(g), QStringLiteral("001"));
    EXPECT_EQ(Flags(r2), QStringLiteral("0"));

    // Closure rows: each ancestor with the node, and an account with itself.
    const QList<QVariantMap> links = fx.Rows(QStringLiteral("select parentid, childid from TRTREELINK order by childid, parentid"));
    QList<QPair<double, double>> got;
    for (const QVariantMap &l : links)
        got.append({l.value("parentid").toDouble(), l.value("childid").toDouble()});
    QList<QPair<double, double>> want{{r1, c1}, {c1, c1}, {r1, g}, {c1, g}, {g, g}};
    // The query sorts by child and then parent. Sorting the expected pairs the same way spares the
    // test an assumption about how ids are handed out. Neither root appears as a child, being a
    // group without ancestors.
    std::sort(want.begin(), want.end(), [](auto a, auto b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
    EXPECT_EQ(got, want);
}

// The first half runs far enough to cross the gap in the codes: after 0107 the seventh child jumps
// to 010E. The second half inserts in front of a node that has a child, so a whole subtree has to
// shift.
TEST_F(StoreTreeTest, EightChildrenAndInsertingInFront)
{
    Make(4);
    const double root = Add("Root", 0, "g");
    QList<double> kids;
    for (int i = 0; i < 8; ++i)
        kids << Add(QStringLiteral("Child %1").arg(i + 1), root);
    QStringList codes;
    for (const double k : kids)
        codes << Path(k).section(u' ', 1, 1);
    EXPECT_EQ(codes.join(u','), QStringLiteral("0102,0103,0104,0105,0106,0107,010E,010F"));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Flags(kids[i]), i < 7 ? QStringLiteral("10") : QStringLiteral("00")) << i;
    EXPECT_EQ(Num(root, "mlchild"), kids.last());
    EXPECT_EQ(Num(root, "mnoofchild"), 8);

    // Three children of a group, the second with a child of its own; a node goes in front of the second.
    const double group = Add("Group", root, "g");
    // Group is the ninth child, so it takes the code after 010F.
    EXPECT_EQ(Path(group), QStringLiteral("0101 0110 0101 0101"));
    const double a = Add("A", group), b = Add("B", group, "g"), c = Add("C", group);
    const double b1 = Add("B1", b);
    EXPECT_EQ(Path(b1), QStringLiteral("0101 0110 0103 0102"));
    // Both members stay on the store after the save, so the flag is cleared again below; otherwise
    // a later add would also go in front of B.
    tree->InsertBefore = true;
    tree->InsertBeforeId = b;
    const double x = Add("X", group);
    tree->InsertBefore = false;
    // X takes over B's code 0103, and the siblings from B on each move up by one. A, in front of
    // the gap, keeps its code.
    EXPECT_EQ(Path(x), QStringLiteral("0101 0110 0103 0101"));
    EXPECT_EQ(Path(a), QStringLiteral("0101 0110 0102 0101"));
    EXPECT_EQ(Path(b), QStringLiteral("0101 0110 0104 0101"));
    EXPECT_EQ(Path(c), QStringLiteral("0101 0110 0105 0101"));
    EXPECT_EQ(Path(b1), QStringLiteral("0101 0110 0104 0102")) << "the rows below a shifted node follow it";
    EXPECT_EQ(Flags(x), QStringLiteral("100"));
    EXPECT_EQ(Node(x).value("mparent2").toDouble(), group);
    EXPECT_EQ(Num(group, "mlchild"), c) << "the last child stays";
    EXPECT_EQ(Num(group, "mnoofchild"), 5);
    // Eight children, Group, A, B, C, B1 and X make 14.
    EXPECT_EQ(Num(root, "mnoofchild"), 14);
    const QList<QVariantMap> order = fx.Rows(QStringLiteral("select mname from TRTREE where mparent2 = :g or trtreeid = :g "
                                                            "order by mtreeid"), {{"g", qint64(group)}});
    QStringList names;
    for (const QVariantMap &r : order)
        names << r.value("mname").toString();
    EXPECT_EQ(names.join(u','), QStringLiteral("Group,A,X,B,B1,C")) << "path order is depth first";
}

// The leaf is saved twice to tell adding the change from adding the value: the second save has to
// raise the ancestors by 50.1234, while adding the full value again would give 250.1234.
TEST_F(StoreTreeTest, SumsRollUpIntoEveryAncestor)
{
    Make(3);
    const double root = Add("Root", 0, "g");
    const double group = Add("Group", root, "g");
    const double leaf = Add("Leaf", group, "a", {{"amount", "100"}});
    EXPECT_EQ(Num(group, "amount"), 100);
    EXPECT_EQ(Num(root, "amount"), 100);
    fx.SaveExisting(*tree, leaf, {{"amount", "150.1234"}});
    EXPECT_EQ(Locks(), 0);
    EXPECT_DOUBLE_EQ(Num(leaf, "amount"), 150.1234);
    EXPECT_DOUBLE_EQ(Num(group, "amount"), 150.1234) << "only the change is added";
    EXPECT_DOUBLE_EQ(Num(root, "amount"), 150.1234);
    EXPECT_EQ(Num(group, "mnoofchild"), 1) << "saving an existing node counts nothing";
    EXPECT_EQ(Num(root, "mnoofchild"), 2);
    EXPECT_EQ(Path(leaf), QStringLiteral("0101 0102 0102"));
}

// Move and new amount arrive in one save, so the two sides need different numbers: Before must
// give up the stored 100, After must receive the new 150, and Root, on both chains, ends 50
// higher. Taking 150 from Before would leave it at -50.
TEST_F(StoreTreeTest, ASaveThatMovesANodeAndChangesItsSumRollsTheNewValueUpTheNewChain)
{
    Make(3);
    const double root = Add("Root", 0, "g");
    const double before = Add("Before", root, "g");
    const double after = Add("After", root, "g");
    const double leaf = Add("Leaf", before, "a", {{"amount", "100"}});
    ASSERT_EQ(Num(before, "amount"), 100);
    fx.SaveExisting(*tree, leaf, {{"mparent", QString::number(qint64(after))}, {"amount", "150"}});
    EXPECT_EQ(Locks(), 0);
    EXPECT_EQ(Num(leaf, "amount"), 150);
    EXPECT_EQ(Num(before, "amount"), 0) << "the old parent loses the value it held";
    EXPECT_EQ(Num(after, "amount"), 150) << "the new parent holds the node's new value";
    EXPECT_EQ(Num(root, "amount"), 150) << "on both chains: only the change";
    EXPECT_EQ(Num(before, "mnoofchild"), 0);
    EXPECT_EQ(Num(after, "mnoofchild"), 1);
    EXPECT_EQ(Num(root, "mnoofchild"), 3);
}

// Three kinds of inherited column meet here, named pc, pe and bs in the messages, together with
// the group id. An x stands for no value, so the tests mix x with real values along the chain
// Root, Group, Leaf.
TEST_F(StoreTreeTest, RulesAndGroupIdsComeFromTheAncestors)
{
    Make(4);
    // HBORDER numbers of the account master for the side "a".
    fx.Exec(QStringLiteral("insert into MASTER (MASTERID, MALIE, HBORDER) values (7001, 'a', 6), (7002, 'A ', 7), "
                           "(7003, 'l', 40)"));
    // A script's setgroupid(grp, grpcond) before each save (the lists end with every save).
    auto add = [&](const char *name, double parent, const char *status, const QVariantMap &values) {
        tree->GroupFields() << QStringLiteral("grp");
        tree->Groups() << QStringLiteral("grpcond");
        tree->GroupCounters() << QStringLiteral("0");
        return Add(name, parent, status, values);
    };
    const double root = add("Root", 0, "g", {{"malie", "a"}, {"rate", "R1"}, {"flag", "y"}, {"grpcond", "x"}});
    EXPECT_EQ(Num(root, "grp"), root) << "no ancestor: the node is its own group";
    const double group = add("Group", root, "g", {{"malie", "a"}, {"rate", "x"}, {"flag", "own"}, {"grpcond", "new"}});
    EXPECT_EQ(Num(group, "grp"), group) << "the root's condition is x";
    EXPECT_EQ(Node(group).value("rate").toString(), QStringLiteral("r1")) << "pc: the first ancestor not x, lower-cased";
    EXPECT_EQ(Node(group).value("rated").toString(), QStringLiteral("x")) << "pc: the node's own value is kept";
    EXPECT_EQ(Node(group).value("flag").toString(), QStringLiteral("x")) << "pe: an ancestor not x makes it x";
    EXPECT_EQ(Node(group).value("flagd").toString(), QStringLiteral("own"));
    // Side a has the numbers 6 and 7, the second under 'A ', so case and the trailing blank must
    // not matter: 7 + 1 = 8. Counting the other side too would give 41.
    EXPECT_EQ(Num(group, "hborder"), 8) << "bs: the next HBORDER of the parent's side";

    // The empty grp gives the document a field for the group id, which the last check reads back.
    // No grpcond is sent for Leaf; its group comes from the ancestors, where Root's x is passed
    // over and Group's "new" counts.
    const double leaf = add("Leaf", group, "a", {{"malie", "a"}, {"rate", "own"}, {"flag", "mine"}, {"grp", ""}});
    const QVariantMap n = Node(leaf);
    EXPECT_EQ(n.value("grp").toDouble(), group) << "the group nearest the root whose condition is not x";
    EXPECT_EQ(n.value("rate").toString(), QStringLiteral("r1")) << "the parent's x is skipped";
    EXPECT_EQ(n.value("rated").toString(), QStringLiteral("own"));
    EXPECT_EQ(n.value("flag").toString(), QStringLiteral("x")) << "pe: the root is not x";
    EXPECT_EQ(n.value("flagd").toString(), QStringLiteral("mine"));
    EXPECT_EQ(n.value("hborder").toDouble(), 0) << "bs: an ancestor with an order of its own gives 0";
    EXPECT_EQ(tree->GetFieldValue(QStringLiteral("grp"), 1), QString::number(qint64(group)))
        << "the document carries the written group id";
}

// Leaf has status a and an ancestor, so with a closure table it would get link rows. Without one
// the save must skip them and still update the tree columns.
TEST_F(StoreTreeTest, WithoutAClosureTableNothingIsLinked)
{
    Make(3, false);
    EXPECT_FALSE(tree->HasTreeLink);
    const double root = Add("Root", 0, "g");
    const double leaf = Add("Leaf", root);
    EXPECT_EQ(Num(root, "mlchild"), leaf);
}

// Each case breaks one thing, saves and expects an exact message, unchanged tree rows, an
// unchanged number of links and no lock. The cases run on one store and one database, so whatever
// a case plants has to be removed at the end of its round.
TEST_F(StoreTreeTest, FailedSavesNameTheirCauseAndLeaveNothing)
{
    Make(2);
    const double root = Add("Root", 0, "g");
    const double child = Add("Child", root);
    // The row is inserted directly, as a root of bill B2: two levels of the start code, four
    // characters of value 1. It exists, so the case using it fails over the bill and not over a
    // missing id.
    fx.Exec(QStringLiteral("insert into TRTREE (TRTREEid, mname, BOMID, mlevel, mtreeid) values (999, 'Other bill', 'B2', 1, :p)"),
            {{"p", QString(4, QChar(1))}});
    const QList<QVariantMap> before = fx.AllRows(QStringLiteral("TRTREE"), QStringLiteral("TRTREEid"));
    const int links = fx.Count(QStringLiteral("TRTREELINK"));
    struct Case
    {
        const char *why;
        // Runs after the document has been filled, so it can take out or change a field as well as
        // set limits or plant a lock.
        std::function<void()> prepare;
        double parent;
        QString message;
    };
    const QString levels = QStringLiteral("You can not save entry beacuse the maximum level defined is 2");
    // Child is at level 2, so a node under it would need level 3. Inserting in front of Root while
    // Root is the parent fails because Root is not one of its own children. Such a position is
    // refused like an unknown one, with the same message.
    const std::vector<Case> cases = {
        {"a level too deep", [] {}, child, levels},
        {"no parent of that id", [] {}, 4242, QStringLiteral("Error finding new parent in a/c tree")},
        {"a parent of another bill", [&] { tree->StoreFieldByName(QStringLiteral("bomid"), 1, QStringLiteral("B'1")); }, 999,
         QStringLiteral("Error finding new parent in a/c tree")},
        {"in front of no node", [&] { tree->InsertBefore = true; tree->InsertBeforeId = 4242; }, root, QStringLiteral("Invalid record")},
        {"in front of another parent's node", [&] { tree->InsertBefore = true; tree->InsertBeforeId = root; }, root,
         QStringLiteral("Invalid record")},
        {"the table locked by another workstation",
         [&] {
             // One attempt is enough, since nobody will release the planted lock.
             ConnectionLimits().LockAttempts = 1;
             fx.Exec(QStringLiteral("insert into RECORDLOCKS (lockno, tablerecord, connectno) values (1, 'trtree0', 99)"));
         },
         root, QStringLiteral("Database locked. Please retry.")},
        {"no parent field", [&] { tree->Fields.erase(tree->Fields.begin() + tree->IndexOfField(QStringLiteral("mparent"), 1)); },
         root, QStringLiteral("Error getting parent field to save into a/c master")},
        {"no status field", [&] { tree->Fields.erase(tree->Fields.begin() + tree->IndexOfField(QStringLiteral("mstatus"), 1)); },
         root, QStringLiteral("Error getting status field to save into a/c master")},
        {"the main table's post fails after the tree rows were posted",
         [&] {
             StoreLimits().Attempts = 0;
             StoreLimits().FailNextPosts = 2;
         },
         root, QStringLiteral("database table is locked: TRTREE")},
    };
    for (const Case &c : cases) {
        // Earlier cases remove fields or set a bill, so the document is emptied and filled again
        // for each round.
        tree->Clear();
        tree->StoreFieldByName(QStringLiteral("mname"), 1, QStringLiteral("New"));
        tree->StoreFieldByName(QStringLiteral("mparent"), 1, QString::number(qint64(c.parent)));
        tree->StoreFieldByName(QStringLiteral("mstatus"), 1, QStringLiteral("a"));
        c.prepare();
        QString message;
        try {
            // The guard lives inside the try block, so when Save throws it is gone before the
            // handler runs, without a Commit. The checks below therefore see the database after
            // the rollback. A save that unexpectedly succeeds leaves the message empty and fails
            // the comparison.
            TransactionGuard tx(fx.Db());
            tree->Save();
            tx.Commit();
        } catch (const Exception &e) {
            message = e.Message();
        }
        EXPECT_EQ(message, c.message) << c.why;
        EXPECT_EQ(fx.AllRows(QStringLiteral("TRTREE"), QStringLiteral("TRTREEid")), before) << c.why;
        EXPECT_EQ(fx.Count(QStringLiteral("TRTREELINK")), links) << c.why;
        // Takes away the planted lock of connection 99, so that the count below shows just locks
        // left by the save itself.
        fx.Exec(QStringLiteral("delete from RECORDLOCKS where connectno = 99"));
        EXPECT_EQ(Locks(), 0) << c.why;
        tree->InsertBefore = false;
        tree->SetBomFilter(QString());
        // Limits are shared by all stores, so they go back to their defaults, apart from the
        // pause, which stays at 0 between attempts.
        StoreLimits() = TStoreLimits();
        StoreLimits().PauseMs = 0;
        ConnectionLimits() = TConnectionLimits();
    }
    // After every failure the next save works.
    EXPECT_GT(Add("Later", root), 0);
}

// The last code is written straight into the row, because reaching it by adding children would
// take 61503 saves.
TEST_F(StoreTreeTest, ACodeAtTheLastNumberIsRefusedInsteadOfWrapping)
{
    Make(2);
    const double root = Add("Root", 0, "g");
    const double full = Add("Full", root);
    fx.Exec(QStringLiteral("update TRTREE set mtreeid = :p where TRTREEid = :id"),
            {{"p", QString(QChar(1)) + QChar(1) + QChar(0xFF) + QChar(0xFF)}, {"id", qint64(full)}});
    const QList<QVariantMap> before = fx.AllRows(QStringLiteral("TRTREE"), QStringLiteral("TRTREEid"));
    // The new node would follow Full, whose level 2 code is FFFF. The refusal has to come before
    // any row is changed, which the comparison below confirms.
    EXPECT_EQ(fx.TryAddNode(*tree, QStringLiteral("One more"), root), QStringLiteral("Too many nodes at level 2"));
    EXPECT_EQ(fx.AllRows(QStringLiteral("TRTREE"), QStringLiteral("TRTREEid")), before);
    EXPECT_EQ(Locks(), 0);
}

// A root is at level 1, which already exceeds a depth of 0.
TEST_F(StoreTreeTest, WithoutLevelsEverySaveFails)
{
    Make(0);
    EXPECT_EQ(fx.TryAddNode(*tree, QStringLiteral("Root"), 0, QStringLiteral("g")),
              QStringLiteral("You can not save entry beacuse the maximum level defined is 0"));
    EXPECT_EQ(fx.Count(QStringLiteral("TRTREE")), 0);
}

// Roots have no parent to tell them apart, so the bill decides which ones are siblings. The third
// root goes to the first bill: it takes 0102 there and changes the flag of Bill A but not that of
// Bill B.
TEST_F(StoreTreeTest, BillsOfMaterialKeepTheirOwnRoots)
{
    Make(3);
    const double a = Add("Bill A", 0, "g", {{"bomid", "B'1"}});
    const double b = Add("Bill B", 0, "g", {{"bomid", "B2"}});
    EXPECT_EQ(Path(a), QStringLiteral("0101 0101 0101"));
    EXPECT_EQ(Path(b), QStringLiteral("0101 0101 0101")) << "the first root of its bill";
    EXPECT_EQ(Flags(a), QStringLiteral("0"));
    const double a2 = Add("Bill A part", 0, "g", {{"bomid", "B'1"}});
    EXPECT_EQ(Path(a2), QStringLiteral("0102 0101 0101"));
    EXPECT_EQ(Flags(a), QStringLiteral("1"));
    EXPECT_EQ(Flags(b), QStringLiteral("0")) << "another bill's root is no sibling";
}

TEST_F(StoreTreeTest, PathsCompareByteByByte)
{
    // The account master's path column as the template makes it.
    const QList<int> codes{0xFF, 0x61, 0x0E, 0x41, 0x01};
    // The codes go in out of order, so a right result can come only from the sort. 41 and 61 are A
    // and a, which a comparison without regard to case would treat as equal.
    int id = 8001;
    for (const int c : codes)
        fx.Exec(QStringLiteral("insert into MASTER (MASTERID, MTREEID) values (:id, :p)"),
                {{"id", id++}, {"p", QString(QChar(c)) + QChar(1)}});
    QList<int> order;
    for (const QVariantMap &r : fx.Rows(QStringLiteral("select mtreeid from MASTER where MASTERID > 8000 order by mtreeid")))
        order << r.value("mtreeid").toString().at(0).unicode();
    // Tree order depends on this: the path is compared as raw bytes, so 0x0E sorts before the
    // letters and 0xFF after them.
    EXPECT_EQ(order, (QList<int>{0x01, 0x0E, 0x41, 0x61, 0xFF}));
    EXPECT_EQ(fx.Value(QStringLiteral("select count(*) from MASTER where mtreeid = :p"), {{"p", QString(QChar(0x41)) + QChar(1)}}).toInt(), 1)
        << "A and a are different paths";
}

// The class name picks the kind of store and the type code its depth. Both are accepted in either
// case: "tr" finds the five levels installed for TR, and "treedoc" works like "TreeDoc". An
// unknown type such as XX still gives a tree store, with depth 0.
TEST_F(StoreTreeTest, TheFactoryGivesTreeStoresTheirDepth)
{
    fx.InstallTreeType(5);
    auto tree = CreateStore(QStringLiteral("TreeDoc"), QStringLiteral("tr"), fx.DatabaseName);
    // Asserted, not just expected, because the static_cast on the next line is valid only for a
    // tree store.
    ASSERT_TRUE(dynamic_cast<TStoreTree *>(tree.get()));
    EXPECT_EQ(static_cast<TStoreTree *>(tree.get())->NoOfLevels, 5);
    EXPECT_EQ(static_cast<TStoreTree *>(CreateStore(QStringLiteral("treedoc"), QStringLiteral("XX"), fx.DatabaseName).get())->NoOfLevels, 0);
    EXPECT_FALSE(dynamic_cast<TStoreTree *>(CreateStore(QString(), QStringLiteral("TR"), fx.DatabaseName).get()));
    EXPECT_FALSE(dynamic_cast<TStoreTree *>(CreateStore(QStringLiteral("Default"), QStringLiteral("TR"), fx.DatabaseName).get()));
    // An unsupported class name must raise an error instead of falling back to the default store,
    // as an empty name does.
    try {
        CreateStore(QStringLiteral("matchdef"), QStringLiteral("TR"), fx.DatabaseName);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Store class matchdef is not supported"));
    }
}

} // namespace
