// A tree document type with a summed amount exchanged between two sites: the sender's tree saved by the tree store,
// exported with "exportall" and imported at a second site, once and again; and a delimited file that gives a group
// an amount of its own.
#include "docstore/tests/TreeFixture.h"
#include "exchange/uExport.h"
#include "exchange/uImport.h"
#include "foundation/CurrentValues.h"
#include "platform/Clock.h"
#include "platform/TDatabase.h"
#include "platform/TransactionGuard.h"
#include "testing/BoundSql.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

const QString Sender = QStringLiteral("TreeSender");

// The receiving company is the fixture's; the sending one a copy of it made before any node, on its own connection.
class TreeExchangeTest : public TreeTestBase
{
protected:
    void SetUp() override
    {
        TreeTestBase::SetUp();
        fx.InstallTreeType(4);
        fx.Exec("update TRANSDEFMASTER set StoreClass = 'treedoc' where transid = 'TR'");
        fx.Exec("insert into DataConsDef (DataConsDefId, DefName) values (2, 'TREES')");
        fx.Exec("insert into dataconsrelationdef (dataconsrelationdefid, DataConsDefId, TransId, orderno, excludemapids, "
                "ValueFields, importtransid) values (21, 2, 'TR', 1, '', '', '')");
        Current().ProgramPath = work.path() + u'/';
        fx.Db().Checkpoint();
        const QString file = work.filePath("sender.mdb");
        TDatabase::CopyDatabaseFile(fx.Db().FilePath(), file);
        sender = std::make_unique<TDatabase>(Sender);
        sender->SetTemplateFile(QStringLiteral(KORVEX_TEMPLATE_DB));
        sender->Open(file);
        senderTree = std::make_unique<TStoreTree>();
        senderTree->SetDatabaseName(Sender);
        senderTree->UserName = QStringLiteral("sender");
        senderTree->NoOfLevels = 4;
        senderTree->SetTransId(QStringLiteral("TR"));
        senderTree->SetMainTable(QStringLiteral("TRTREE"));
        senderTree->SetSiteNo(1);
    }
    void TearDown() override
    {
        senderTree.reset();
        sender.reset();
        TreeTestBase::TearDown();
    }

    // A node saved at the sending site by its tree store; answers its id.
    double Add(const QString &name, double parent, const QString &status, const QString &amount = {})
    {
        TStoreTree &t = *senderTree;
        t.Clear();
        t.StoreFieldByName(QStringLiteral("mname"), 1, name);
        t.StoreFieldByName(QStringLiteral("mparent"), 1, QString::number(qint64(parent)));
        t.StoreFieldByName(QStringLiteral("mstatus"), 1, status);
        if (!amount.isEmpty())
            t.StoreFieldByName(QStringLiteral("amount"), 1, amount);
        TransactionGuard tx(*sender);
        t.Save();
        tx.Commit();
        t.AcceptChanges();
        return t.NodeId;
    }
    void ChangeAtSender(double id, const QString &amount)
    {
        TStoreTree &t = *senderTree;
        t.Clear();
        t.Load(id);
        t.StoreFieldByName(QStringLiteral("amount"), 1, amount);
        TransactionGuard tx(*sender);
        t.Save();
        tx.Commit();
        t.AcceptChanges();
    }
    void ExportAndImport()
    {
        Clock::advance(60000);
        TExport exporter(nullptr, Sender);
        exporter.ExportDefinition("TREES", packet, "exportall", {});
        ASSERT_TRUE(exporter.Messages.isEmpty()) << exporter.Messages.join("\n").toStdString();
        TImport importer(nullptr, fx.DatabaseName);
        importer.ImportDataPacket(packet);
        EXPECT_EQ(importer.Failed, 0) << Results().toStdString();
    }
    static QStringList Tree(const QString &db)
    {
        return BoundTexts(db, "select TRTREEid, mname, mparent, mstatus, amount, mlevel, mparent1, mparent2, mnoofchild "
                              "from TRTREE order by TRTREEid");
    }
    QString Results()
    {
        QFile f(work.filePath(TImport::ResultFileName));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir work;
    QString packet = work.filePath("tree.pkt");
    std::unique_ptr<TDatabase> sender;
    std::unique_ptr<TStoreTree> senderTree;
};

// R > G1 > L1 10, L2 5, L4 -0.25; R > L3 7. The groups arrive with the sender's totals (G1 14.75, R 21.75) on the
// first import, on a repeat of the same packet, and after a leaf changed at the sender.
TEST_F(TreeExchangeTest, GroupTotalsArriveAsSentOnEveryImport)
{
    const double r = Add("R", 0, "g");
    const double g1 = Add("G1", r, "G");
    const double l1 = Add("L1", g1, "a", "10");
    Add("L2", g1, "a", "5");
    Add("L3", r, "A", "7");
    Add("L4", g1, "a", "-0.25");
    ASSERT_EQ(BoundTexts(Sender, "select amount from TRTREE where mstatus <> 'a' and mstatus <> 'A' order by mlevel"),
              QStringList({"21.75", "14.75"}));

    ExportAndImport();
    EXPECT_EQ(Tree(fx.DatabaseName), Tree(Sender));
    ExportAndImport();
    EXPECT_EQ(Tree(fx.DatabaseName), Tree(Sender));

    ChangeAtSender(l1, "12.5");
    ExportAndImport();
    EXPECT_EQ(Tree(fx.DatabaseName), Tree(Sender));
    EXPECT_EQ(BoundTexts(fx.DatabaseName, "select amount from TRTREE where TRTREEid = :g", {{"g", qint64(g1)}}),
              QStringList({"17.25"}));
    EXPECT_EQ(Results(), "");
}

// A delimited file that gives a group its own amount: the group keeps the sum of its leaves, and the run's results
// name the value that was recomputed; the leaf's amount is taken.
TEST_F(TreeExchangeTest, ADelimitedFileCannotSetAGroupsTotal)
{
    tree = fx.MakeTree(QStringLiteral("TR"), 4);
    const double r = fx.AddNode(*tree, QStringLiteral("R"), 0, QStringLiteral("g"));
    const double g1 = fx.AddNode(*tree, QStringLiteral("G1"), r, QStringLiteral("g"));
    fx.AddNode(*tree, QStringLiteral("L1"), g1, QStringLiteral("a"), {{"amount", 10}});
    fx.AddNode(*tree, QStringLiteral("L2"), g1, QStringLiteral("a"), {{"amount", 5}});
    fx.Exec("insert into IMPEXP (IENAME, iedef) values ('tree', :d)",
            {{"d", "{importstart}\n[transid]=TR\n[importfile]=tree.csv\n[primaryfield]=mname\nmname=col_1\n"
                   "mstatus=col_2\namount=col_3\n{importend}\n"}});
    QFile csv(work.filePath("tree.csv"));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("\"G1\",\"g\",\"1,999.00\"\r\n\"L2\",\"a\",\"-2.5\"\r\n");
    csv.close();

    TImport importer(nullptr, fx.DatabaseName);
    importer.ImportByDefinition("tree");
    EXPECT_EQ(importer.Saved, 2);
    EXPECT_EQ(BoundTexts(fx.DatabaseName, "select mname, amount from TRTREE order by mtreeid"),
              QStringList({"R|7.5", "G1|7.5", "L1|10", "L2|-2.5"}));
    const QString results = Results();
    EXPECT_TRUE(results.contains("Transaction Details : TR\r\n")) << results.toStdString();
    EXPECT_TRUE(results.contains("Group values recomputed from the rows below the group: amount\r\n")) << results.toStdString();
    EXPECT_EQ(results.count("Group values recomputed"), 1) << results.toStdString();
}

} // namespace
