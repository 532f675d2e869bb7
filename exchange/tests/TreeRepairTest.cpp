// The tree repair on a real company: a tree saved by the tree store, its tree columns scrambled, rebuilt from the
// levels and direct parents; a broken order or a bad definition changes nothing.
#include "docstore/tests/TreeFixture.h"
#include "exchange/TreeRepair.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// "0101" for each of the 15 levels, with the given codes in front.
QString Path30(const QStringList &front)
{
    QStringList parts = front;
    while (parts.size() < TTreeRepair::PathLevels)
        parts << QStringLiteral("0101");
    return parts.join(u' ');
}

class TreeRepairTest : public TreeTestBase
{
protected:
    // R (group) > G1 (group) > G11 (group) > L1, L2 (amounts 10 and 5); R > G2, a group without rows below it.
    void SetUp() override
    {
        TreeTestBase::SetUp();
        fx.InstallTreeType(4);
        tree = fx.MakeTree(QStringLiteral("TR"), 4);
        r = fx.AddNode(*tree, QStringLiteral("R"), 0, QStringLiteral("g"));
        g1 = fx.AddNode(*tree, QStringLiteral("G1"), r, QStringLiteral("g"));
        g11 = fx.AddNode(*tree, QStringLiteral("G11"), g1, QStringLiteral("G"));
        l1 = fx.AddNode(*tree, QStringLiteral("L1"), g11, QStringLiteral("a"), {{"amount", 10}});
        l2 = fx.AddNode(*tree, QStringLiteral("L2"), g11, QStringLiteral("A"), {{"amount", 5}});
        g2 = fx.AddNode(*tree, QStringLiteral("G2"), r, QStringLiteral("x"));
    }
    // Every tree column wrong; the path order kept, since the repair renumbers in the present order.
    void Scramble()
    {
        fx.Exec(QStringLiteral("update TRTREE set MTREEID = 'z' || MTREEID, MNSIBBLESTR = 'xxxx', MPARENT1 = 99, "
                               "MPARENT2 = 98, MPARENT3 = 97, MPARENT4 = 96, MNOOFCHILD = 7, MLCHILD = 12345"));
        fx.Exec(QStringLiteral("update TRTREE set amount = 999 where MSTATUS <> 'a' and MSTATUS <> 'A'"));
        fx.Exec(QStringLiteral("delete from TRTREELINK"));
        fx.Exec(QStringLiteral("insert into TRTREELINK (PARENTID, CHILDID) values (1, 2)"));
    }
    QString Repair()
    {
        try {
            TTreeRepair repair(fx.DatabaseName);
            repair.OnStatus = [this](const QString &s) { statuses << s; };
            repair.Run(QStringLiteral("tr"));
            return {};
        } catch (const Exception &e) {
            return e.Message();
        }
    }
    QSet<QPair<qint64, qint64>> Links()
    {
        QSet<QPair<qint64, qint64>> set;
        for (const QVariantMap &row : fx.Rows(QStringLiteral("select PARENTID, CHILDID from TRTREELINK")))
            set.insert({row.value("parentid").toLongLong(), row.value("childid").toLongLong()});
        return set;
    }

    double r = 0, g1 = 0, g11 = 0, l1 = 0, l2 = 0, g2 = 0;
    QStringList statuses;
};

TEST_F(TreeRepairTest, RebuildsPathsMarksAncestorsTotalsCountsAndLinks)
{
    Scramble();
    ASSERT_EQ(Repair(), QString());

    struct Expect
    {
        double *id;
        QStringList path;
        const char *marks;
        double a1, a2, a3, a4;
        double amount;
    } rows[] = {
        {&r, {}, "0", 0, 0, 0, 0, 15},
        {&g1, {"0101", "0102"}, "10", 0, 0, 0, 0, 15},
        {&g11, {"0101", "0102", "0102"}, "010", 0, 0, 0, 0, 15},
        {&l1, {"0101", "0102", "0102", "0102"}, "1010", 0, 0, 0, 0, 10},
        {&l2, {"0101", "0102", "0102", "0103"}, "0010", 0, 0, 0, 0, 5},
        {&g2, {"0101", "0103"}, "00", 0, 0, 0, 0, 0},
    };
    rows[1].a1 = r;
    rows[2].a1 = r, rows[2].a2 = g1;
    rows[3].a1 = rows[4].a1 = r, rows[3].a2 = rows[4].a2 = g1, rows[3].a3 = rows[4].a3 = g11;
    rows[5].a1 = r;
    for (const Expect &e : rows) {
        const QVariantMap n = Node(*e.id);
        const std::string name = n.value("mname").toString().toStdString();
        EXPECT_EQ(n.value("mtreeid").toString().size(), 30) << name;
        EXPECT_EQ(TreeFixture::Codes(n.value("mtreeid").toString()), Path30(e.path)) << name;
        EXPECT_EQ(n.value("mnsibblestr").toString(), QString::fromLatin1(e.marks)) << name;
        EXPECT_EQ(n.value("mparent1").toDouble(), e.a1) << name;
        EXPECT_EQ(n.value("mparent2").toDouble(), e.a2) << name;
        EXPECT_EQ(n.value("mparent3").toDouble(), e.a3) << name;
        EXPECT_EQ(n.value("mparent4").toDouble(), e.a4) << name;
        EXPECT_DOUBLE_EQ(n.value("amount").toDouble(), e.amount) << name;
    }
    // Descendant counts and the last direct child (0 without children).
    EXPECT_EQ(Num(r, "mnoofchild"), 5);
    EXPECT_EQ(Num(g1, "mnoofchild"), 3);
    EXPECT_EQ(Num(g11, "mnoofchild"), 2);
    EXPECT_EQ(Num(g2, "mnoofchild"), 0);
    EXPECT_EQ(Num(l1, "mnoofchild"), 0);
    EXPECT_EQ(Num(r, "mlchild"), g2);
    EXPECT_EQ(Num(g1, "mlchild"), g11);
    EXPECT_EQ(Num(g11, "mlchild"), l2);
    EXPECT_EQ(Num(g2, "mlchild"), 0);

    const auto id = [](double d) { return qint64(d); };
    const QSet<QPair<qint64, qint64>> links{
        {id(r), id(g1)},  {id(r), id(g11)},  {id(g1), id(g11)},  {id(r), id(l1)},  {id(g1), id(l1)},
        {id(g11), id(l1)}, {id(l1), id(l1)}, {id(r), id(l2)},   {id(g1), id(l2)}, {id(g11), id(l2)},
        {id(l2), id(l2)}, {id(r), id(g2)}};
    EXPECT_EQ(Links(), links);
    EXPECT_EQ(fx.Count(QStringLiteral("TRTREELINK")), links.size()) << "no pair twice";
    EXPECT_TRUE(statuses.contains(QStringLiteral("Correcting Tree order")));

    // The tree store goes on from the repaired tree: a new last child under G11 follows L2.
    const double l3 = fx.AddNode(*tree, QStringLiteral("L3"), g11, QStringLiteral("a"), {{"amount", 1}});
    const QString p3 = Node(l3).value("mtreeid").toString();
    EXPECT_TRUE(TreeFixture::Codes(p3).startsWith(QStringLiteral("0101 0102 0102 0104"))) << TreeFixture::Codes(p3).toStdString();
    EXPECT_GT(p3, Node(l2).value("mtreeid").toString());
    EXPECT_LT(p3, Node(g2).value("mtreeid").toString());
    EXPECT_EQ(Num(g11, "mlchild"), l3);
    EXPECT_EQ(Flags(l2).left(1), QStringLiteral("1")) << "L2 now has a later sibling";
    EXPECT_DOUBLE_EQ(Num(r, "amount"), 16);
}

// A row without a path (as the seed row of a new company's account master) is no node: the tree around it is
// repaired and the row is left as it was.
TEST_F(TreeRepairTest, ARowWithoutAPathIsLeftAsItIs)
{
    fx.Exec(QStringLiteral("insert into TRTREE (TRTREEid, MNAME, amount) values (1, 'seed', 3)"));
    Scramble();
    const QVariantMap seed = Node(1);
    ASSERT_EQ(Repair(), QString());
    EXPECT_EQ(Node(1), seed);
    EXPECT_EQ(TreeFixture::Codes(Node(l2).value("mtreeid").toString()), Path30({"0101", "0102", "0102", "0103"}));
    EXPECT_DOUBLE_EQ(Num(r, "amount"), 15);
}

TEST_F(TreeRepairTest, AFailingRepairChangesNothing)
{
    struct Case
    {
        const char *why;
        QString setup;
        QString message;
    } cases[] = {
        {"a row two levels below the one before it", QStringLiteral("update TRTREE set MLEVEL = 4 where mname = 'G11'"),
         QStringLiteral("Tree order broken at record %1")},
        {"a level above the tree's depth", QStringLiteral("update TREEDEF set nooflevels = 3"),
         QStringLiteral("You can not save entry beacuse the maximum level defined is 3")},
        {"an update-parents field the table lacks",
         QStringLiteral("update [PARAMETERS] set name = 'nosuch' where transid = 'TR' and name = 'amount'"),
         QStringLiteral("Unknown column TRTREE.nosuch")},
    };
    Scramble();
    for (const Case &c : cases) {
        const QList<QVariantMap> before = fx.TreeDump();
        const QList<QVariantMap> defs = fx.Rows(QStringLiteral("select * from TREEDEF"));
        fx.Exec(c.setup);
        EXPECT_EQ(Repair(), c.message.contains(QLatin1String("%1")) ? c.message.arg(qint64(g11)) : c.message) << c.why;
        if (c.message.startsWith(QLatin1String("Tree order")))
            fx.Exec(QStringLiteral("update TRTREE set MLEVEL = 3 where mname = 'G11'"));
        EXPECT_EQ(fx.TreeDump(), before) << c.why;
        // Undo the case's own change to the definitions.
        fx.Exec(QStringLiteral("update TREEDEF set nooflevels = 4"));
        fx.Exec(QStringLiteral("update [PARAMETERS] set name = 'amount' where transid = 'TR' and name = 'nosuch'"));
    }
}

} // namespace

namespace {

// Two bills of material in one table, each a tree of its own with paths numbered from its own root, saved by the
// tree store: "P'1" (P > S > X 4, Y 2; P > Z 1) holding a copy of the bill "S" (S > X 2, Y 1).
class TreeRepairBillsTest : public TreeTestBase
{
protected:
    double Add(const QString &bill, const QString &name, double parent, const QString &status, double qty = 0)
    {
        QVariantMap values{{"bomid", bill}};
        if (status == u"a")
            values.insert("amount", qty);
        return fx.AddNode(*tree, name, parent, status, values);
    }
    // Every row's tree columns; a path without the pairs of levels it does not use, whatever length it was
    // written with.
    QStringList Rows()
    {
        QStringList out;
        for (const QVariantMap &n : fx.Rows(QStringLiteral("select * from TRTREE order by TRTREEid"))) {
            QString path = TreeFixture::Codes(n.value("mtreeid").toString());
            while (path.endsWith(QLatin1String(" 0101")))
                path.chop(5);
            QStringList cells{n.value("bomid").toString(), n.value("mname").toString(), path};
            for (const char *c : {"mnsibblestr", "mlevel", "mparent", "mparent1", "mparent2", "mparent3", "mparent4",
                                  "mnoofchild", "mlchild", "amount"})
                cells << (n.value(c).typeId() == QMetaType::Double ? QString::number(n.value(c).toDouble(), 'g', 17)
                                                                    : n.value(c).toString());
            out << cells.join(u'|');
        }
        return out;
    }
};

TEST_F(TreeRepairBillsTest, EveryBillIsRepairedFromItsOwnRoot)
{
    fx.InstallTreeType(4);
    tree = fx.MakeTree(QStringLiteral("TR"), 4);
    const double s = Add("S", "S", 0, "g");
    Add("S", "X", s, "a", 2);
    Add("S", "Y", s, "a", 1);
    const double p = Add("P'1", "P", 0, "g");
    const double ps = Add("P'1", "S", p, "g");
    Add("P'1", "X", ps, "a", 4);
    Add("P'1", "Y", ps, "a", 2);
    Add("P'1", "Z", p, "a", 1);
    const QStringList before = Rows();
    ASSERT_EQ(before.value(3).section(u'|', 0, 2), "P'1|P|0101") << before.join(u'\n').toStdString();

    TTreeRepair repair(fx.DatabaseName);
    repair.Run(QStringLiteral("TR"));
    EXPECT_EQ(Rows(), before);
    EXPECT_EQ(fx.Count(QStringLiteral("TRTREELINK")), 4 + 9) << "each row with its ancestors, each leaf with itself";
}

} // namespace
