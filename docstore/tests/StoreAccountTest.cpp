// The account store on the template's MASTER: new accounts placed under their groups, classification from the
// parent, opening balances and child counts rolled up the ancestors, moves, deletes, and the refusals, each saved
// through the headless document in the caller's transaction.
#include "docstore/tests/TreeFixture.h"

#include "designer/DesignerKeys.h"
#include "docstore/StoreFactory.h"
#include "docstore/TreePath.h"
#include "docstore/uDbCall.h"
#include "docstore/uStoreAccount.h"
#include "platform/Exception.h"
#include "platform/TransactionGuard.h"

#include <sqlite3.h>

#include <functional>

namespace {

// Hand-made paths: the codes of each level as (high, low) pairs, the filler below.
QString PathOf(std::initializer_list<std::pair<int, int>> levels)
{
    QString p;
    for (const auto &[high, low] : levels)
        p += QChar(high) + QString(QChar(low));
    return TreePath(p, 15).Text();
}

// The tree (id, name, parent, level, status, path, sibling digits, last child, descendants, side):
//   1 ASSETS                         2 LIABILITIES        3 INCOME   4 EXPENSES
//     10 Current Assets (bp "C")       20 Loans
//     11 Fixed Assets                    21 Bank loan (1, 7)
//       12 Plant (1, 255)
//         13 Plant part
struct Row
{
    int id;
    const char *name;
    int parent;
    int level;
    const char *status;
    QString path;
    const char *digits;
    int lastChild;
    int descendants;
};

class StoreAccountTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LastKey = 700000000;
        KeyStep = 1;
        KeyBatchMode = true;
        DocTypeFixture::Type t;
        t.transId = QStringLiteral("acct");
        t.trackChanges = false;
        DocTypeFixture::Frame f{QStringLiteral("Account"), QStringLiteral("MASTER"), false, 0, false, {}};
        f.fields = {{QStringLiteral("mname"), u'c', 100},   {QStringLiteral("mparent"), u'n', 15, 0},
                    {QStringLiteral("mstatus"), u'c', 1},   {QStringLiteral("malie"), u'c', 1},
                    {QStringLiteral("mopbal"), u'n', 15, 4}};
        t.frames = {f};
        fx.WriteType(t);
        fx.Exec("update TRANSDEFMASTER set StoreClass = 'Account' where transid = 'acct'");
        fx.Exec("insert into ACCOUNTCLASSINFO (transid, ParentFieldName, StatusFieldName) values ('ACCT', 'mparent', 'mstatus')");

        fx.Exec("delete from MASTER");
        const Row rows[] = {
            {1, "ASSETS", 0, 1, "g", PathOf({{1, 2}}), "1", 11, 4},
            {2, "LIABILITIES", 0, 1, "g", PathOf({{1, 3}}), "1", 20, 2},
            {3, "INCOME", 0, 1, "g", PathOf({{1, 4}}), "1", 0, 0},
            {4, "EXPENSES", 0, 1, "g", PathOf({{1, 5}}), "0", 0, 0},
            {10, "Current Assets", 1, 2, "g", PathOf({{1, 2}, {1, 2}}), "11", 0, 0},
            {11, "Fixed Assets", 1, 2, "g", PathOf({{1, 2}, {1, 3}}), "01", 12, 2},
            {12, "Plant", 11, 3, "g", PathOf({{1, 2}, {1, 3}, {1, 255}}), "001", 13, 1},
            {13, "Plant part", 12, 4, "a", PathOf({{1, 2}, {1, 3}, {1, 255}, {1, 2}}), "0001", 0, 0},
            {20, "Loans", 2, 2, "g", PathOf({{1, 3}, {1, 2}}), "01", 21, 1},
            {21, "Bank loan", 20, 3, "a", PathOf({{1, 3}, {1, 2}, {1, 7}}), "001", 0, 0},
        };
        for (const Row &r : rows) {
            QList<int> chain;
            for (int p = r.parent; p != 0;) {
                chain.prepend(p);
                int next = 0;
                for (const Row &o : rows)
                    if (o.id == p)
                        next = o.parent;
                p = next;
            }
            QVariantMap v{{"id", r.id},          {"name", r.name},      {"parent", r.parent},
                          {"level", r.level},    {"status", r.status},  {"path", r.path},
                          {"digits", r.digits},  {"last", r.lastChild}, {"count", r.descendants}};
            for (int k = 1; k <= 3; ++k)
                v.insert(QStringLiteral("p%1").arg(k), k <= chain.size() ? chain[k - 1] : 0);
            fx.Exec("insert into MASTER (MASTERID, MID, MNAME, MPARENT, MLEVEL, MSTATUS, MTREEID, MNSIBBLESTR, MLCHILD, "
                    "MNOOFCHILD, MPARENT1, MPARENT2, MPARENT3, MOPBAL, MDEBIT, MCREDIT) values (:id, :id, :name, :parent, "
                    ":level, :status, :path, :digits, :last, :count, :p1, :p2, :p3, 0, 0, 0)",
                    v);
        }
        fx.Exec("update MASTER set MBPSTATUS = 'C' where MASTERID = 10");
        fx.Exec("update MASTER set MBPSTATUS = 'b', MBPORDER = 6 where MASTERID = 21");
    }
    void TearDown() override
    {
        KeyBatchMode = false;
        LastKey = 0;
    }

    std::unique_ptr<TDbCall> Document()
    {
        auto d = std::make_unique<TDbCall>();
        d->DatabaseName = fx.DatabaseName;
        d->SetTransId(QStringLiteral("acct"));
        return d;
    }
    // Saves the document in a transaction of its own: the failure's message, empty when it saved.
    QString Save(TDbCall &d)
    {
        try {
            TransactionGuard tx(fx.Db());
            d.SaveDocument();
            if (!d.ValidationText.isEmpty())
                return d.ValidationText;
            tx.Commit();
        } catch (const Exception &e) {
            return e.Message();
        }
        d.Store->AcceptChanges();
        return QString();
    }
    // A new account: its id, or 0 with the failure in m_failure.
    double Add(const QString &name, double parent, const QString &status = QStringLiteral("a"), double opening = 0)
    {
        auto d = Document();
        d->Store->StoreFieldByName(QStringLiteral("mname"), 1, name);
        d->Store->StoreFieldByName(QStringLiteral("mparent"), 1, QString::number(qint64(parent)));
        d->Store->StoreFieldByName(QStringLiteral("mstatus"), 1, status);
        d->Store->StoreFieldByName(QStringLiteral("mopbal"), 1, QString::number(opening));
        m_failure = Save(*d);
        return m_failure.isEmpty() ? static_cast<TStoreAccount &>(*d->Store).NodeId : 0;
    }
    // A stored account loaded, changed and saved again: the failure, empty when it saved.
    QString Change(double id, const QVariantMap &values)
    {
        auto d = Document();
        d->LoadRecord(id);
        for (auto it = values.begin(); it != values.end(); ++it)
            d->Store->StoreFieldByName(it.key(), 1, it.value().toString());
        return Save(*d);
    }
    QString Delete(double id)
    {
        auto d = Document();
        d->LoadRecord(id);
        try {
            TransactionGuard tx(fx.Db());
            d->Store->Delete();
            tx.Commit();
        } catch (const Exception &e) {
            return e.Message();
        }
        return QString();
    }
    QVariantMap Node(double id) { return fx.Node(QStringLiteral("MASTER"), id); }
    double Num(double id, const char *column) { return Node(id).value(column).toDouble(); }
    double Ancestor(double id, int k) { return Node(id).value(QStringLiteral("mparent%1").arg(k)).toDouble(); }
    QString Codes(double id, int level)
    {
        return TreeFixture::Codes(Node(id).value("mtreeid").toString()).split(u' ').value(level - 1);
    }
    QList<QVariantMap> All() { return fx.AllRows(QStringLiteral("MASTER"), QStringLiteral("MASTERID")); }

    TreeFixture fx;
    QString m_failure;
};

// New paths, worked out by hand: each row a parent, the codes the new account gets at its level, and why.
TEST_F(StoreAccountTest, ANewAccountTakesTheNextPathUnderItsParent)
{
    const struct
    {
        double parent;
        int level;
        const char *codes;
        const char *why;
    } cases[] = {
        {10, 3, "0102", "the first child steps the filler once"},
        {12, 4, "0103", "after the pair 1, 2"},
        {11, 3, "0201", "after the pair 1, 255 the low code skips 0"},
        {20, 3, "010E", "after the pair 1, 7 the code 8 is passed over to 14"},
    };
    for (const auto &c : cases) {
        const double id = Add(QStringLiteral("New under %1").arg(c.parent), c.parent);
        ASSERT_NE(id, 0) << m_failure.toStdString();
        EXPECT_EQ(Codes(id, c.level), c.codes) << c.why;
        EXPECT_EQ(Codes(id, 1), Codes(c.parent, 1)) << c.why;
        EXPECT_EQ(Node(id).value("mtreeid").toString().size(), 30);
        EXPECT_EQ(Node(id).value("mlevel").toInt(), c.level);
        EXPECT_EQ(Num(id, "mid"), id);
        EXPECT_EQ(Num(c.parent, "mlchild"), id) << "the parent's last child";
        EXPECT_EQ(Ancestor(id, c.level - 1), c.parent);
        EXPECT_EQ(Ancestor(id, c.level), 0) << "0 from the node's level on";
        EXPECT_EQ(Num(id, "mparent19"), 0);
    }
    // Under Fixed Assets the former last child Plant and its part learn of a later sibling at level 3 (the part
    // had one at level 4 since the second case).
    const double fixed = Num(11, "mlchild");
    EXPECT_EQ(Node(12).value("mnsibblestr").toString(), "101");
    EXPECT_EQ(Node(13).value("mnsibblestr").toString(), "1101");
    EXPECT_EQ(Node(fixed).value("mnsibblestr").toString(), "001");
    EXPECT_EQ(Num(fixed, "mparent1"), 1);
    EXPECT_EQ(Num(fixed, "mparent2"), 11);
    EXPECT_EQ(Node(fixed).value("mcandelete").toString(), "t");
    EXPECT_EQ(Node(fixed).value("mcanadd").toString(), "f") << "an account is no group";
}

// The side from the root group, the balance-sheet status and order from a group marked "C".
TEST_F(StoreAccountTest, AnAccountIsClassifiedFromItsParent)
{
    const double cash = Add(QStringLiteral("Cash"), 10);
    ASSERT_NE(cash, 0) << m_failure.toStdString();
    EXPECT_EQ(Node(cash).value("malie").toString(), "a") << "Current Assets lies under ASSETS (MPARENT1 1)";
    EXPECT_EQ(Node(cash).value("mbpstatus").toString(), "b");
    EXPECT_EQ(Node(cash).value("mbporder").toInt(), 7) << "after the highest order among the b rows";
    EXPECT_EQ(Node(cash).value("mlstatus").toString(), "G");
    EXPECT_EQ(Node(cash).value("mtbstatus").toString(), "G");

    const double sales = Add(QStringLiteral("Sales"), 3);
    EXPECT_EQ(Node(sales).value("malie").toString(), "i") << "the parent named INCOME";
    EXPECT_EQ(Node(sales).value("mbpstatus").toString(), "G");
    const double group = Add(QStringLiteral("Vehicles"), 11, QStringLiteral("g"));
    EXPECT_EQ(Node(group).value("mcanadd").toString(), "t");
    EXPECT_EQ(Node(group).value("mlstatus").toString(), "0");
}

// Opening balances roll up every ancestor: a new account adds its balance and a child, a changed balance its
// difference, a move takes the old balance from the old ancestors and gives the new one to the new.
TEST_F(StoreAccountTest, OpeningBalancesRollUpTheAncestors)
{
    const double cash = Add(QStringLiteral("Cash"), 10, QStringLiteral("a"), 500);
    ASSERT_NE(cash, 0) << m_failure.toStdString();
    EXPECT_EQ(Num(10, "mopbal"), 500);
    EXPECT_EQ(Num(1, "mopbal"), 500);
    EXPECT_EQ(Num(10, "mnoofchild"), 1);
    EXPECT_EQ(Num(1, "mnoofchild"), 5);
    EXPECT_EQ(Num(cash, "mopbal"), 500);

    ASSERT_EQ(Change(cash, {{"mopbal", "650"}}), QString());
    EXPECT_EQ(Num(10, "mopbal"), 650);
    EXPECT_EQ(Num(1, "mopbal"), 650);
    EXPECT_EQ(Num(10, "mnoofchild"), 1) << "counts stay on a save under the same parent";
    EXPECT_EQ(Num(1, "mnoofchild"), 5);

    ASSERT_EQ(Change(cash, {{"mparent", "12"}, {"mopbal", "700"}}), QString());
    EXPECT_EQ(Num(10, "mopbal"), 0) << "the old group loses 650";
    EXPECT_EQ(Num(10, "mnoofchild"), 0);
    EXPECT_EQ(Num(10, "mlchild"), 0);
    EXPECT_EQ(Num(12, "mopbal"), 700) << "the new groups gain 700";
    EXPECT_EQ(Num(11, "mopbal"), 700);
    EXPECT_EQ(Num(1, "mopbal"), 700) << "the common root: -650 + 700";
    EXPECT_EQ(Num(12, "mnoofchild"), 2);
    EXPECT_EQ(Num(1, "mnoofchild"), 5);
    EXPECT_EQ(Num(12, "mlchild"), cash);
    EXPECT_EQ(Node(cash).value("mlevel").toInt(), 4);
    EXPECT_EQ(Num(cash, "mparent3"), 12);
    EXPECT_EQ(Codes(cash, 4), "0103");
    EXPECT_EQ(Node(13).value("mnsibblestr").toString(), "1001") << "Plant part has a later sibling now";
    EXPECT_EQ(Num(cash, "mopbal"), 700);

    // An account with accounts below it is not moved; nothing changes.
    const QList<QVariantMap> before = All();
    EXPECT_EQ(Change(12, {{"mparent", "10"}}), "Move the accounts below it first");
    EXPECT_EQ(All(), before);
}

// Deleting: an account with transactions is refused; one without lowers every ancestor's count.
TEST_F(StoreAccountTest, DeletingAnAccount)
{
    fx.Exec("update MASTER set MDEBIT = 100 where MASTERID = 21");
    const QList<QVariantMap> before = All();
    EXPECT_EQ(Delete(21), "Cannot delete entries with transactions");
    EXPECT_EQ(All(), before);
    EXPECT_EQ(Delete(12), "A node that has nodes below it cannot be deleted");

    EXPECT_EQ(Delete(13), QString());
    EXPECT_TRUE(Node(13).isEmpty());
    EXPECT_EQ(Num(12, "mnoofchild"), 0);
    EXPECT_EQ(Num(11, "mnoofchild"), 1);
    EXPECT_EQ(Num(1, "mnoofchild"), 3);
    EXPECT_EQ(Num(12, "mlchild"), 0);
}

// The factory gives the account store for "account"; a type without its ACCOUNTCLASSINFO row is refused, and an
// unknown class by name.
TEST_F(StoreAccountTest, TheFactoryAndTheClassInfo)
{
    EXPECT_NE(dynamic_cast<TStoreAccount *>(CreateStore(QStringLiteral("ACCOUNT"), QStringLiteral("acct"), fx.DatabaseName).get()),
              nullptr);
    EXPECT_NE(dynamic_cast<TStoreAccount *>(Document()->Store.get()), nullptr);
    try {
        CreateStore(QStringLiteral("ledger"), QStringLiteral("acct"), fx.DatabaseName);
        ADD_FAILURE() << "an unknown class";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Store class ledger is not supported");
    }
    fx.Exec("delete from ACCOUNTCLASSINFO");
    try {
        Document();
        ADD_FAILURE() << "no class info";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Account class info not proper");
    }
}

// Bad input is refused with its message and the caller's transaction takes back every row.
TEST_F(StoreAccountTest, RefusalsRollBackEveryRow)
{
    const struct
    {
        const char *name;
        std::function<void()> prepare;
        double parent;
        const char *message;
    } cases[] = {
        {"a parent that names no row", [] {}, 99, "Parent not found adding to a/c tree"},
        {"a status field the type lacks",
         [this] { fx.Exec("update ACCOUNTCLASSINFO set StatusFieldName = 'mkind'"); }, 10,
         "Error getting status field to save into a/c master"},
        {"a parent field the type lacks",
         [this] { fx.Exec("update ACCOUNTCLASSINFO set ParentFieldName = 'mgroup'"); }, 10,
         "Error getting parent field to save into a/c master"},
        {"a level without its ancestor column",
         [this] {
             for (int k = 19; k >= 3; --k)
                 ASSERT_EQ(sqlite3_exec(fx.Db().Handle(), QStringLiteral("alter table MASTER drop column MPARENT%1").arg(k).toUtf8(),
                                        nullptr, nullptr, nullptr),
                           SQLITE_OK);
         },
         12, "You can not save entry beacuse the maximum level defined is 3"},
    };
    for (const auto &c : cases) {
        fx.Exec("update ACCOUNTCLASSINFO set StatusFieldName = 'mstatus', ParentFieldName = 'mparent'");
        c.prepare();
        const QList<QVariantMap> before = All();
        EXPECT_EQ(Add(QStringLiteral("Refused"), c.parent, QStringLiteral("a"), 40), 0) << c.name;
        EXPECT_EQ(m_failure, c.message) << c.name;
        EXPECT_EQ(All(), before) << c.name;
    }
    // With two ancestor columns an account still goes to level 3.
    EXPECT_NE(Add(QStringLiteral("Level three"), 11), 0) << m_failure.toStdString();
}

} // namespace
