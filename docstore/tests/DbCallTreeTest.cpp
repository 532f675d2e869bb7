// A tree document saved without a window: the store factory gives the account master a tree store, and the
// headless save writes the tree and the statement layouts in one transaction.
#include "docstore/tests/TreeFixture.h"
#include "docstore/uDbCall.h"
#include "docstore/uStoreTree.h"
#include "platform/Exception.h"
#include "platform/TransactionGuard.h"

#include <sqlite3.h>

namespace {

// Saves a new account through a TDbCall with no window and checks what reaches the database. Both
// tests install the account type, build a tree and add the group Assets, then save Cash under it
// inside a TransactionGuard. The first commits and reads back the tree position and the trial
// balance line; the second makes the layout write fail and expects nothing of the save to remain.
class DbCallTreeTest : public TreeTestBase
{
protected:
    // A new account under parent, filled into a headless document of type "mast".
    std::unique_ptr<TDbCall> NewAccount(const QString &name, double parent)
    {
        auto d = std::make_unique<TDbCall>();
        d->DatabaseName = fx.DatabaseName;
        d->SetTransId(QStringLiteral("mast"));
        d->Store->StoreFieldByName(QStringLiteral("mname"), 1, name);
        // The cast to qint64 keeps the id in plain digits: QString::number on the double 1234567
        // would give "1.23457e+06".
        d->Store->StoreFieldByName(QStringLiteral("mparent"), 1, QString::number(qint64(parent)));
        d->Store->StoreFieldByName(QStringLiteral("mstatus"), 1, QStringLiteral("a"));
        d->Store->StoreFieldByName(QStringLiteral("malie"), 1, QStringLiteral("a"));
        return d;
    }
    QList<QVariantMap> Accounts(const QString &name)
    {
        return fx.Rows(QStringLiteral("select * from MASTER where mname = :n"), {{"n", name}});
    }
};

TEST_F(DbCallTreeTest, ANewAccountSavedHeadlessTakesItsPlaceInTheTreeAndTheLayouts)
{
    fx.InstallAccountType(4);
    tree = fx.MakeTree(QStringLiteral("mast"), 4);
    const double assets = fx.AddNode(*tree, QStringLiteral("Assets"), 0, QStringLiteral("g"), {{"malie", "a"}});

    auto d = NewAccount(QStringLiteral("Cash"), assets);
    ASSERT_NE(dynamic_cast<TStoreTree *>(d->Store.get()), nullptr) << "the factory gives the account master a tree store";
    {
        // The test owns the transaction, not the document. If the validation check below fails, it
        // returns before Commit and the guard goes out of scope uncommitted.
        TransactionGuard tx(fx.Db());
        d->SaveDocument();
        ASSERT_EQ(d->ValidationText, QString());
        tx.Commit();
    }
    const QList<QVariantMap> cash = Accounts(QStringLiteral("Cash"));
    ASSERT_EQ(cash.size(), 1);
    const double id = cash[0].value("masterid").toDouble();
    EXPECT_EQ(cash[0].value("mparent").toDouble(), assets);
    const QStringList codes = TreeFixture::Codes(cash[0].value("mtreeid").toString()).split(u' ');
    const QStringList parentCodes =
        TreeFixture::Codes(fx.Node(QStringLiteral("MASTER"), assets).value("mtreeid").toString()).split(u' ');
    // value(0) gives an empty string for a missing code, so two empty paths would pass here; the
    // comparison of the whole lists then fails.
    EXPECT_EQ(codes.value(0), parentCodes.value(0)) << "the path continues its parent's";
    EXPECT_NE(codes, parentCodes);
    // Assets was added with parent 0, at the top, so its child is on level 2.
    EXPECT_EQ(cash[0].value("mlevel").toInt(), 2);
    EXPECT_EQ(fx.Node(QStringLiteral("MASTER"), assets).value("mnoofchild").toInt(), 1);
    EXPECT_EQ(fx.Rows(QStringLiteral("select * from TrialBalance where MasterId = :m"), {{"m", qint64(id)}}).size(), 1);
    EXPECT_EQ(Locks(), 0) << "the tree lock is released after the save";
}

TEST_F(DbCallTreeTest, AFailingLayoutRollsTheTreeBack)
{
    fx.InstallAccountType(4);
    tree = fx.MakeTree(QStringLiteral("mast"), 4);
    const double assets = fx.AddNode(*tree, QStringLiteral("Assets"), 0, QStringLiteral("g"), {{"malie", "a"}});
    // The trigger has to come after AddNode, because the parent's own TrialBalance line must
    // already be stored.
    ASSERT_EQ(sqlite3_exec(fx.Db().Handle(),
                           "create trigger NoTrial before insert on TrialBalance "
                           "begin select raise(abort, 'trial balance refused'); end",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const QVariantMap parentBefore = fx.Node(QStringLiteral("MASTER"), assets);

    auto d = NewAccount(QStringLiteral("Cash"), assets);
    {
        // Commit is never called, so leaving this block ends the transaction without keeping its
        // writes; the checks come after it to see that state.
        TransactionGuard tx(fx.Db());
        EXPECT_THROW(d->SaveDocument(), std::exception);
    }
    EXPECT_TRUE(Accounts(QStringLiteral("Cash")).isEmpty());
    EXPECT_EQ(fx.Node(QStringLiteral("MASTER"), assets), parentBefore) << "the parent's counts and flags are as they were";
    EXPECT_EQ(fx.Count(QStringLiteral("TrialBalance")), 1) << "only the parent's line";
}

} // namespace
