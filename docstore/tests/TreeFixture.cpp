/*
 * Sets up tree-shaped document types in the test database and saves and reads their nodes. A type
 * has to be installed first, because MakeTree looks up its main table in TRANSDEFMASTER. The store
 * it returns then goes to the add and save methods, which run Save inside a TransactionGuard and
 * accept the changes only after the commit. The row readers query the tables directly, so a test
 * sees what was written and not what the store holds in memory.
 */
#include "docstore/tests/TreeFixture.h"

#include "platform/Exception.h"
#include "platform/TransactionGuard.h"

TreeFixture::TreeFixture() = default;

namespace {

// The fields amount, hborder, rate and flag exist only with withRules, and InstallTreeType updates
// their PARAMETERS rows by name, so it has to pass true.
DocTypeFixture::Type TreeType(const QString &transId, const QString &table, bool withRules)
{
    DocTypeFixture::Type t;
    t.transId = transId;
    t.trackChanges = false;
    DocTypeFixture::Frame f{QStringLiteral("Node"), table, false, 0, false, {}};
    f.fields = {{QStringLiteral("mname"), u'c', 100}, {QStringLiteral("mparent"), u'n', 15, 0},
                {QStringLiteral("mstatus"), u'c', 1}, {QStringLiteral("malie"), u'c', 1}};
    if (withRules)
        f.fields += QList<DocTypeFixture::Field>{{QStringLiteral("amount"), u'n', 15, 4},
                                                 {QStringLiteral("hborder"), u'n', 10, 0},
                                                 {QStringLiteral("rate"), u'c', 10},
                                                 {QStringLiteral("rated"), u'c', 10},
                                                 {QStringLiteral("flag"), u'c', 10},
                                                 {QStringLiteral("flagd"), u'c', 10},
                                                 {QStringLiteral("grp"), u'n', 15, 0},
                                                 {QStringLiteral("grpcond"), u'c', 10},
                                                 {QStringLiteral("bomid"), u'c', 20}};
    t.frames = {f};
    return t;
}

} // namespace

void TreeFixture::InstallTreeType(int levels, bool closureTable)
{
    Install(TreeType(QStringLiteral("TR"), QStringLiteral("TRTREE"), true));
    // These updates come after Install because an SQL update that matches no row changes nothing
    // and raises no error.
    Exec(QStringLiteral("update [PARAMETERS] set UpdateParents = 'T' where transid = 'TR' and name = 'amount'"));
    for (const auto &[name, rule] : QList<QPair<QString, QString>>{{"hborder", "BS"}, {"rate", "pc"}, {"flag", "Pe"}})
        Exec(QStringLiteral("update [PARAMETERS] set ApplyRule = :r where transid = 'TR' and name = :n"),
             {{"r", rule}, {"n", name}});
    Exec(QStringLiteral("Alter table [TRTREE] add MTREEID Text(255) COLLATE BINARY"));
    Exec(QStringLiteral("Alter table [TRTREE] add MLEVEL Integer"));
    // All 19 columns are added whatever levels says; with 3 levels, MPARENT4 to MPARENT19 are
    // there too.
    for (int k = 1; k <= 19; ++k)
        Exec(QStringLiteral("Alter table [TRTREE] add MPARENT%1 Double").arg(k));
    Exec(QStringLiteral("Alter table [TRTREE] add MNSIBBLESTR Text(20)"));
    Exec(QStringLiteral("Alter table [TRTREE] add MLCHILD Double"));
    Exec(QStringLiteral("Alter table [TRTREE] add MNOOFCHILD Integer"));
    if (closureTable)
        Exec(QStringLiteral("Create Table [TRTREELINK] (PARENTID Double, CHILDID Double)"));
    Exec(QStringLiteral("insert into TREEDEF (transid, nooflevels) values ('TR', :n)"), {{"n", levels}});
}

void TreeFixture::InstallAccountType(int levels)
{
    WriteType(TreeType(QStringLiteral("mast"), QStringLiteral("MASTER"), false));
    Exec(QStringLiteral("update TRANSDEFMASTER set StoreClass = 'treedoc' where transid = 'mast'"));
    Exec(QStringLiteral("insert into TREEDEF (transid, nooflevels) values ('mast', :n)"), {{"n", levels}});
}

// The depth comes from the argument and not from TREEDEF, so pass the number the type was
// installed with. Without a TRANSDEFMASTER row for transId the main table name is empty.
std::unique_ptr<TStoreTree> TreeFixture::MakeTree(const QString &transId, int levels)
{
    auto tree = std::make_unique<TStoreTree>();
    tree->SetDatabaseName(DatabaseName);
    tree->UserName = QStringLiteral("tester");
    tree->NoOfLevels = levels;
    tree->SetTransId(transId);
    const QList<QVariantMap> def = Rows(QStringLiteral("select * from TRANSDEFMASTER where transid = :t"), {{"t", transId}});
    tree->SetMainTable(def.value(0).value("tablename").toString());
    tree->SetSiteNo(1);
    return tree;
}

namespace {

void FillNode(TStoreTree &tree, const QString &name, double parent, const QString &status, const QVariantMap &values)
{
    tree.Clear();
    tree.StoreFieldByName(QStringLiteral("mname"), 1, name);
    // The cast keeps all digits: QString::number of a double gives six significant ones, so
    // 12345678 would become 1.23457e+07.
    tree.StoreFieldByName(QStringLiteral("mparent"), 1, QString::number(qint64(parent)));
    tree.StoreFieldByName(QStringLiteral("mstatus"), 1, status);
    // Applied last, so an entry for mname, mparent or mstatus replaces the argument.
    for (auto it = values.begin(); it != values.end(); ++it) {
        tree.StoreFieldByName(it.key(), 1, it.value().toString());
        if (tree.IndexOfField(it.key(), 1) < 0) // a value of no field of the type, such as the id
            tree.StoreField(it.key(), u'n', 1, it.value().toString());
    }
}

} // namespace

// Returns an empty string once the node is committed, otherwise the message of the Exception;
// other exception types pass through.
QString TreeFixture::TryAddNode(TStoreTree &tree, const QString &name, double parent, const QString &status,
                                const QVariantMap &values)
{
    FillNode(tree, name, parent, status, values);
    // Taken after the fill, so a failed save leaves the tree holding the entered node, ready for
    // another try.
    const TStoreSnapshot before = tree.Snapshot();
    try {
        // The guard lives inside the try block, so it is already destroyed, without a Commit, when
        // the handler restores the tree.
        TransactionGuard tx(Db());
        tree.Save();
        tx.Commit();
    } catch (const Exception &e) {
        tree.Restore(before);
        return e.Message();
    }
    tree.AcceptChanges();
    return QString();
}

// For nodes that must save: a failure message becomes a runtime_error that names the node.
double TreeFixture::AddNode(TStoreTree &tree, const QString &name, double parent, const QString &status,
                            const QVariantMap &values)
{
    const QString failure = TryAddNode(tree, name, parent, status, values);
    if (!failure.isEmpty())
        throw std::runtime_error(("saving " + name + ": " + failure).toStdString());
    return tree.NodeId;
}

// Nothing is caught here, so a failing save reaches the caller and AcceptChanges is skipped.
void TreeFixture::SaveExisting(TStoreTree &tree, double id, const QVariantMap &values)
{
    tree.Clear();
    tree.Load(id);
    for (auto it = values.begin(); it != values.end(); ++it)
        tree.StoreFieldByName(it.key(), 1, it.value().toString());
    TransactionGuard tx(Db());
    tree.Save();
    tx.Commit();
    tree.AcceptChanges();
}

// The id column is the table name plus "id", so TRTREE is searched by TRTREEid. No match gives an
// empty map.
QVariantMap TreeFixture::Node(const QString &table, double id)
{
    return Rows(QStringLiteral("select * from ") + table + QStringLiteral(" where ") + table
                    + QStringLiteral("id = :id"),
                {{"id", qint64(id)}})
        .value(0);
}

QList<QVariantMap> TreeFixture::AllRows(const QString &table, const QString &idColumn)
{
    return Rows(QStringLiteral("select * from ") + table + QStringLiteral(" order by ") + idColumn);
}

// Makes a path readable by writing each pair of characters as one hex group: the codes 0, 1, 0, 26
// give "0001 001A". An odd last character is left out.
QString TreeFixture::Codes(const QString &path)
{
    QStringList parts;
    for (int i = 0; i + 1 < path.size(); i += 2)
        parts << QStringLiteral("%1%2")
                     .arg(path[i].unicode(), 2, 16, QLatin1Char('0'))
                     .arg(path[i + 1].unicode(), 2, 16, QLatin1Char('0'))
                     .toUpper();
    return parts.join(u' ');
}
