// The menu builder on a real company database: which rows a user sees, in what order, and the explorer's tree.
#include "foundation/PasswordHash.h"
#include "foundation/UPassWord.h"
#include "foundation/uDispatch.h"
#include "foundation/uMakeMainMenu.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "testing/TestInstallation.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// One KORVEXFUNCTIONS row; a null QVariant writes NULL.
struct MenuRow
{
    // Insert derives three more columns from the id: LinkId is id + 1000, Transid is "T" plus the
    // id and Querymasterid is id + 2000. Row 3 is therefore stored with 1003, T3 and 2003, values
    // that cannot be mistaken for one another when a test reads them back.
    double id;
    double parent;
    QString caption;
    QString nodeType;
    // Raw character codes as built by Order, not readable text. Insert writes the same string to
    // TreeOrder and CTreeOrder.
    QString treeOrder;
    // One letter per position, counted from 1. The default grants positions 1 to 20, so a row that
    // leaves it alone is not held back by its rights at the positions used here.
    QVariant permissions = QString(20, QLatin1Char('T'));
    // Read by position like permissions, but a T takes the option away again. The default, NULL,
    // disables nothing.
    QVariant disable = QVariant();
    QVariant hidden = QStringLiteral("F");
    QString menuItem = QStringLiteral("T");
    QVariant fromLibrary = QVariant();
    QString optionType = QStringLiteral("entry");
};

// Tree orders hold codes that cannot be typed in a literal, so they are built code by code:
// Order({1, 10, 13}) is a string of three characters, the last two being line feed and carriage
// return.
QString Order(std::initializer_list<int> codes)
{
    QString text;
    for (int code : codes)
        text.append(QChar(code));
    return text;
}

// Each test gets a fixture of its own and with it a newly made DEMO company, so the ids and tree
// orders of one test cannot meet those of another.
class MenuTest : public ::testing::Test
{
protected:
    void SetUp() override { m_db = m_install.Connect("MenuTestDB", m_install.CreateCompany("DEMO")); }
    void TearDown() override { m_db.reset(); }

    // One statement serves all rows. Each pass sets every parameter again, so a NULL or a letter
    // from the previous row cannot carry over into the next.
    void Insert(const std::vector<MenuRow> &rows)
    {
        TQuery q(nullptr, m_db->DatabaseName());
        q.SetSQL("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, NodeType, LinkId, Transid, "
                 "Querymasterid, OptionType, MenuItem, TreeOrder, CTreeOrder, Hidden, FROMLIBRARY, UserPermissions, "
                 "DisableParent) VALUES (:id, :parent, :caption, :nodetype, :link, :trans, :qm, :opt, :menu, :tree, "
                 ":ctree, :hidden, :lib, :perm, :dis)");
        for (const MenuRow &r : rows) {
            q.ParamByName("id").SetAsFloat(r.id);
            q.ParamByName("parent").SetAsFloat(r.parent);
            q.ParamByName("caption").SetAsString(r.caption);
            q.ParamByName("nodetype").SetAsString(r.nodeType);
            q.ParamByName("link").SetAsString(QString::number(r.id + 1000));
            q.ParamByName("trans").SetAsString("T" + QString::number(r.id));
            q.ParamByName("qm").SetAsFloat(r.id + 2000);
            q.ParamByName("opt").SetAsString(r.optionType);
            q.ParamByName("menu").SetAsString(r.menuItem);
            q.ParamByName("tree").SetAsString(r.treeOrder);
            q.ParamByName("ctree").SetAsString(r.treeOrder);
            // Hidden and the three columns after it go in as QVariants because their cases need a
            // real NULL in the table, which the tests tell apart from a text such as "F".
            q.ParamByName("hidden").SetValue(r.hidden);
            q.ParamByName("lib").SetValue(r.fromLibrary);
            q.ParamByName("perm").SetValue(r.permissions);
            q.ParamByName("dis").SetValue(r.disable);
            q.ExecSQL();
        }
    }

    // Database, user and position have to be set before LoadMenuRows, which decides from them what
    // goes into Nodes. Every call starts from a new menu, so no rows of an earlier user remain.
    TMakeMainMenu Load(const QString &user, int position)
    {
        TMakeMainMenu menu;
        menu.DatabaseName = m_db->DatabaseName();
        menu.UserName = user;
        menu.Position = position;
        menu.LoadMenuRows();
        return menu;
    }
    // Keeps the order of the nodes, so comparing the result with a list checks which rows are
    // visible and how they are sorted in one step.
    static QStringList Captions(const QList<TFunctionNodeRec> &nodes)
    {
        QStringList captions;
        for (const TFunctionNodeRec &n : nodes)
            captions << n.Caption;
        return captions;
    }

    // Declared before m_db and therefore destroyed after it: the connection is gone before the
    // installation that holds its company file.
    TestInstallation m_install;
    std::unique_ptr<TDatabase> m_db;
};

// One set of rows is read by several users. At position 3, for example, Customers falls to the F
// in "TTFTT", Suppliers to the T in its DisableParent and Ledger to a string of only two letters,
// while Junk Rights passes on the T that is its third character.
TEST_F(MenuTest, RowsEachUserMaySee)
{
    const QVariant null;
    // The tree orders rise in the sequence the rows are listed, so the expected captions below can
    // be read off from top to bottom. A new row needs a tree order that keeps this true.
    Insert({
        {1, 0, "Masters", "F", Order({1}), "TTTTT"},
        {2, 1, "Customers", "E", Order({1, 1}), "TTFTT"},                  // position 3 not granted
        {3, 1, "Suppliers", "E", Order({1, 2}), "TTTTT", "  T  "},          // position 3 disabled
        {4, 0, "Secret Folder", "F", Order({2}), "TTTTT", null, "T"},       // hidden: with its whole subtree
        {5, 4, "Secret Entry", "E", Order({2, 1})},
        {6, 5, "Secret Deeper", "E", Order({2, 1, 1})},
        {7, 0, "Ledger", "Q", Order({3}), "TT"},                            // shorter than positions 3 and 5
        {8, 0, "Day Book", "R", Order({4}), "ttttt", "fffff"},              // letters in any case
        {9, 0, "No Rights", "E", Order({5}), null},                        // NULL grants nothing
        {10, 0, "Library Row", "E", Order({6}), "TTTTT", null, "F", "T", "T"},
        {11, 0, "Button Row", "B", Order({7}), "TTTTT", null, "F", "F"},
        {12, 0, "Hidden True", "E", Order({8}), "TTTTT", null, "True"},
        {13, 0, "Hidden One", "E", Order({14}), "TTTTT", null, "-1"},
        {14, 0, "Hidden Null", "E", Order({15}), "TTTTT", null, null},     // NULL is not hidden
        {15, 0, "Junk Rights", "E", Order({16}), "x?T\u00e9 ", "T"},        // only position 3, where DisableParent is short
        {16, 0, "Lower Library", "E", Order({17}), "TTTTT", null, "F", "T", "t"},
    });

    // The position counts only for users other than the top user, whose name is accepted in any
    // case: "korvex" at position 4 gets the same list as "KORVEX" at 0.
    struct Case { const char *why; QString user; int position; QStringList captions; };
    const Case cases[] = {
        {"top user: every menu row but hidden ones", "KORVEX", 0,
         {"Masters", "Customers", "Suppliers", "Ledger", "Day Book", "No Rights", "Hidden Null", "Junk Rights"}},
        {"top user whatever position the caller set", "korvex", 4,
         {"Masters", "Customers", "Suppliers", "Ledger", "Day Book", "No Rights", "Hidden Null", "Junk Rights"}},
        {"position 1", "anil", 1, {"Masters", "Customers", "Suppliers", "Ledger", "Day Book", "Hidden Null"}},
        {"position 3: F and DisableParent T hide", "anil", 3, {"Masters", "Day Book", "Hidden Null", "Junk Rights"}},
        // The hidden folder's rights end before position 6, its children's do not: they stay left out.
        {"position 6: beyond every string but the hidden subtree's", "anil", 6, {}},
        {"another user at position 0 sees nothing", "anil", 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(Captions(Load(c.user, c.position).Nodes), c.captions);
    }
}

TEST_F(MenuTest, OnlyTheTopUserSeesEveryRowAndOtherUsersWithoutAPositionNone)
{
    // The reading of positions the runtime keeps: reading "position 0 sees all" would hand every option to a
    // malformed user row.
    Insert({
        {1, 0, "Masters", "F", Order({1}), "TTTTT"},
        {2, 1, "Customers", "E", Order({1, 1}), "TTTTT"},
        {3, 0, "Ledger", "Q", Order({2}), "FFFFF"},
    });
    // All three users share this hash, so the single password "pw" logs each of them in.
    const QString hash = HashPassword("pw", 1000);
    // The top user's row already exists in a new company and only needs a known password. LCase
    // makes the match independent of how the name is stored.
    m_db->ExecSQL("UPDATE KORVEXUSERS SET UserPassword = '" + hash + "' WHERE LCase(UserName) = 'korvex'");
    // These two users differ only in Position, 0 against NULL, to show that both end with the same
    // empty menu.
    m_db->ExecSQL("INSERT INTO KORVEXUSERS (KorvexUsersid, UserName, Enabled, UserPassword, NodeLevel, Position) VALUES "
                  "(2, 'zero', 'T', '" + hash + "', 3, 0), (3, 'nullpos', 'T', '" + hash + "', 3, NULL)");
    struct Case { const char *user; QStringList captions; };
    const Case cases[] = {
        {"korvex", {"Masters", "Customers", "Ledger"}},
        {"zero", {}},
        {"nullpos", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.user);
        const CurrentValuesRestore session;
        TUserIdentity user;
        // The login has to succeed even for the users without a position. Otherwise their empty
        // menu could come from a refused login and would prove nothing about the rows.
        ASSERT_TRUE(ValidateUser(user, m_db->DatabaseName(), c.user, "pw"));
        // NULL is read as 0, so all three users reach Load with the same position and only the
        // name separates the full menu from the empty one.
        EXPECT_EQ(user.Position, 0);
        EXPECT_EQ(Captions(Load(user.UserName, user.Position).Nodes), c.captions);
    }
}

TEST_F(MenuTest, NodeRecordAndListsKeptInStep)
{
    // The first caption is padded with blanks on purpose: it comes back as "Accounts", both in the
    // node and in the caption list.
    Insert({
        {1, 0, "  Accounts ", "F", Order({1}), "TTTT", QVariant(), "F", "T", QVariant(), "folder"},
        {2, 1, "Gone", "E", Order({1, 1}), "TTTT", QVariant(), "T"},
        {3, 1, "Cash Book", "E", Order({1, 2})},
    });
    const TMakeMainMenu menu = Load("korvex", 0);
    // Must stop the test on failure, because the next line takes Nodes[1]. Only two of the three
    // rows become nodes, as "Gone" is hidden.
    ASSERT_EQ(menu.Nodes.size(), 2);
    const TFunctionNodeRec &cash = menu.Nodes[1];
    EXPECT_EQ(menu.Nodes[0].Caption, "Accounts");
    EXPECT_EQ(cash.FunctionId, 3);
    EXPECT_EQ(cash.ParentId, 1);
    EXPECT_EQ(cash.Caption, "Cash Book");
    EXPECT_EQ(cash.NodeType, "E");
    EXPECT_EQ(cash.OptionType, "entry");
    // This value and the two below follow from id 3 through the sums in Insert: 1003, T3 and 2003.
    EXPECT_EQ(cash.LinkId, "1003");
    EXPECT_EQ(cash.TransId, "T3");
    EXPECT_EQ(cash.QueryId, 2003);
    // The lists keep every row read, the hidden one too.
    EXPECT_EQ(menu.Captions, (QStringList{"Accounts", "Gone", "Cash Book"}));
    // Indexes into these lists are not indexes into Nodes once a row is hidden: "Cash Book" is
    // Nodes[1] but entry 2 here.
    EXPECT_EQ(menu.OptionTypes, (QStringList{"folder", "entry", "entry"}));
    EXPECT_EQ(menu.TreeOrders, (QStringList{Order({1}), Order({1, 1}), Order({1, 2})}));
}

// Sorting goes by character code, not by language rules: 'Z' is 90 and 'a' is 97, so "Upper" comes
// before "Lower", where an order blind to case would swap them. A tree order that begins another
// one comes first, so {1} stands before {1, 10, 13}.
TEST_F(MenuTest, TreeOrderByRawCodeThenId)
{
    // Inserted out of order; line feed and carriage return inside a tree order, and the codes 254 and 255 that
    // stand for them in the explorer's lists, come back exactly as stored.
    Insert({
        {30, 0, "Last", "F", Order({255})},
        {21, 0, "Twin B", "E", Order({2})},
        {20, 0, "Twin A", "E", Order({2})},
        {12, 0, "Break", "F", Order({1, 10, 13})},
        {13, 0, "Marks", "F", Order({1, 254, 255})},
        {11, 0, "Upper", "E", Order({'Z'})},
        {10, 0, "Lower", "E", Order({'a'})},
        {14, 0, "First", "F", Order({1})},
    });
    const TMakeMainMenu menu = Load("korvex", 0);
    EXPECT_EQ(Captions(menu.Nodes), (QStringList{"First", "Break", "Marks", "Twin A", "Twin B", "Upper", "Lower", "Last"}));
    // The twins share the tree order {2} and were inserted with id 21 ahead of id 20. Their
    // captions above come back as A, B, which only the id as second sort key explains.
    EXPECT_EQ(menu.TreeOrders, (QStringList{Order({1}), Order({1, 10, 13}), Order({1, 254, 255}), Order({2}),
                                            Order({2}), Order({'Z'}), Order({'a'}), Order({255})}));
}

// Covers parents that cannot be used as they stand. A node whose parent is itself, is absent or is
// no tree node moves to the top level. A cycle is cut at its first node in tree order: Cycle A
// becomes a top node and Cycle B stays below it.
TEST_F(MenuTest, ExplorerTree)
{
    Insert({
        {1, 0, "Sales", "F", Order({1})},
        {2, 1, "Invoice", "E", Order({1, 1})},
        {3, 2, "Print Button", "B", Order({1, 1, 1})},
        {4, 3, "Child of Button", "E", Order({1, 1, 1, 1})},   // parent is no tree node: top level
        {5, 1, "Orders", "Q", Order({1, 2}), "TTTT", QVariant(), "F", "T", QVariant(), "query"},
        {6, 6, "Self Parent", "R", Order({2}), "TTTT", QVariant(), "F", "T", QVariant(), "report"},
        {7, 8, "Cycle A", "F", Order({3})},
        {8, 7, "Cycle B", "F", Order({3, 1})},
        {9, 99, "Orphan", "E", Order({4})},
        {10, 1, "aged receivables", "R", Order({1, 3}), "TTTT", QVariant(), "F", "T", QVariant(), "report"},
        {11, 0, "Misc", "X", Order({5})},
    });
    const TMenuTree tree = BuildMenuTree(Load("korvex", 0).Nodes);

    struct Expect { QString path; int image; };
    // Items keep the order of the rows and are not regrouped under their parents: "Child of
    // Button" sits between two children of Sales. Eleven rows give ten items because the button
    // row is left out.
    const std::vector<Expect> expected = {
        {"Sales", 1}, {"Sales\\Invoice", 2}, {"Child of Button", 2}, {"Sales\\Orders", 4},
        {"Sales\\aged receivables", 0}, {"Self Parent", 0}, {"Cycle A", 1}, {"Cycle A\\Cycle B", 1}, {"Orphan", 2},
        {"Misc", 0},
    };
    // The loop below uses one index for both lists, so a different count has to end the test here.
    ASSERT_EQ(tree.Items.size(), qsizetype(expected.size()));
    for (int i = 0; i < tree.Items.size(); ++i) {
        SCOPED_TRACE(tree.Items[i].Rec.Caption.toStdString());
        EXPECT_EQ(tree.MenuPath(i).toStdString(), expected[i].path.toStdString());
        EXPECT_EQ(tree.Items[i].Image, expected[i].image);
    }

    // Options only, sorted by caption without regard to case, each naming its tree item.
    EXPECT_EQ(tree.OptionSearchList, (QStringList{"aged receivables - R", "Child of Button - E", "Invoice - E",
                                                  "Orders - Q", "Orphan - E", "Self Parent - R"}));
    // The search list and OptionItems run in parallel: entry i of the one is shown to the user,
    // entry i of the other is its index in tree.Items. Folders and the X node have no entry, since
    // only types E, Q and R count as options.
    ASSERT_EQ(tree.OptionItems.size(), tree.OptionSearchList.size());
    for (int i = 0; i < tree.OptionItems.size(); ++i)
        EXPECT_TRUE(tree.OptionSearchList[i].startsWith(tree.Items[tree.OptionItems[i]].Rec.Caption + " - "));

    // The path of a node is what the dispatcher takes.
    QStringList calls;
    // Handlers outlive a test, so others may still be registered. They are cleared again after the
    // dispatch because the one below refers to the local list calls.
    ClearOptionHandlers();
    RegisterOptionHandler("ShowQuery", [&](const QString &name) { calls << name; });
    // Item 3 has the path "Sales\Orders" and the option type "query". The type leads to the
    // ShowQuery handler, which receives only the last part of the path, in lower case: "orders".
    DispatchOption(tree.MenuPath(3), tree.Items[3].Rec.OptionType);
    ClearOptionHandlers();
    EXPECT_EQ(calls, QStringList{"orders"});
}

// Only a folder changes its image when expanded, from 1 to 5; an expanded E keeps 2. The letter
// counts in either case but must be the whole type: "EE" gets 0, as do the empty type and R.
TEST(MenuImages, ByNodeType)
{
    struct Case { const char *type; bool expanded; int image; };
    const Case cases[] = {
        {"E", false, 2}, {"e", false, 2}, {"Q", false, 4}, {"F", false, 1}, {"f", true, 5}, {"E", true, 2},
        {"B", false, 3}, {"s", false, 3}, {"R", false, 0}, {"", false, 0}, {"EE", false, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NodeImageIndex(c.type, c.expanded), c.image) << c.type << " expanded " << c.expanded;
}

} // namespace
