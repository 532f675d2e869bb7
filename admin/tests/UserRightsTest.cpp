// The rights model on a real company file: string reading, the grant and withdraw rules, positions, the save that
// writes changes only, passwords, and what the runtime's menu and login make of the saved rows.
#include "RightsFixture.h"

#include "admin/UserRights.h"
#include "foundation/UPassWord.h"
#include "foundation/uChangePassword.h"
#include "foundation/uMakeMainMenu.h"
#include "platform/Exception.h"
#include "platform/TransactionGuard.h"
#include "repository/UStoreMenu.h"

#include <QObject>

#include <functional>
#include <memory>

using namespace AccessControl;

namespace {

// Runs the rights model against a real database. A test loads the rows into m_model, changes the
// model or the stored rows through the small helpers, and checks the result in memory or, after
// SaveAll, in the tables. Each menu node has two strings, UserPermissions for rights and
// DisableParent for locks, in which one character position belongs to one department or category.
// Menu and User look a node up anew at each call, so after another Load they answer from the model
// as it then stands. The later tests also read the saved rows the way the runtime does, through
// its menu loader and its password check.
class UserRightsTest : public RightsFixture
{
public:
    void SetUp() override
    {
        RightsFixture::SetUp();
        // The connection is registered under the name Db, which is how the helpers and the runtime
        // classes address it; m_db itself is needed only for saving and for asking about the
        // transaction.
        m_db = m_inst.Connect(Db, m_file);
    }

    void Load() { m_model.Load(Db); }
    AccessControl::TFunctionNodeRec *Menu(qint64 key) { return m_model.FindMenuNode(key); }
    TUserNode *User(const char *name) { return m_model.FindUser(QString::fromLatin1(name)); }
    // Changes the table behind the model's back, so a Load must follow before the model shows it.
    // The column name is put into the SQL text because names cannot be bound; value and key are
    // bound.
    void SetStored(qint64 key, const char *column, const QString &value)
    {
        ExecBound(Db, QStringLiteral("UPDATE KORVEXFUNCTIONS SET %1 = :v WHERE KorvexFunctionsId = :k").arg(QLatin1String(column)),
                  {{"v", value}, {"k", key}});
    }
    // The keys the runtime's menu shows a user.
    QList<qint64> RuntimeMenu(const QString &user, int position)
    {
        // Reads the tables, not m_model, so only saved changes show up. The position passed in is
        // that of the user's category, or 0 for the super user.
        TMakeMainMenu menu;
        menu.DatabaseName = Db;
        menu.UserName = user;
        menu.Position = position;
        menu.LoadMenuRows();
        QList<qint64> keys;
        for (const auto &n : menu.Nodes)
            keys << n.FunctionId;
        return keys;
    }

    std::unique_ptr<TDatabase> m_db;
    TUserRights m_model;
};

// Stored strings are read with blanks as "F", padded with "F" to 256 characters, and a corrupt text beyond the 255
// positions is cut before padding.
TEST_F(UserRightsTest, StoredStringsAreNormalisedOnLoad)
{
    // Each expected string is 256 characters long: 3 given plus 253 of padding, or, for the 300
    // T's, 255 kept plus one F. The last character therefore never grants anything.
    const struct
    {
        QString stored;
        QString expected;
        const char *why;
    } cases[] = {
        {"TTF", "TTF" + QString(253, u'F'), "a short string is padded with F"},
        {"T T", "TFT" + QString(253, u'F'), "a blank counts as F"},
        {"", QString(256, u'F'), "an empty string grants nothing"},
        {QString(300, u'T'), QString(255, u'T') + u'F', "a corrupt string is cut to 255"},
    };
    for (const auto &c : cases) {
        SetStored(21, "UserPermissions", c.stored);
        Load();
        EXPECT_EQ(Menu(21)->UserPermissions, c.expected) << c.why;
    }
    // Positions count from 1: "T T" becomes T at 1, F at 2 and T at 3. Sales Dept reads position 1
    // and is allowed, Clerks reads position 2 and is not.
    SetStored(21, "UserPermissions", "T T");
    Load();
    EXPECT_EQ(m_model.ShowNodeState(User("Sales Dept"), Menu(21)), Allowed);
    EXPECT_EQ(m_model.ShowNodeState(User("Clerks"), Menu(21)), NotAllowed) << "the blank at position 2";
    EXPECT_EQ(Menu(30), nullptr) << "library rows are never loaded";
    EXPECT_EQ(Menu(14)->Parent, Menu(13));
    EXPECT_EQ(User("Keepers")->Parent, User("Stores")) << "parents are found without regard to case";
}

// The grant and withdraw rules, one case per row: what is done, and the characters it leaves.
TEST_F(UserRightsTest, GrantAndWithdrawRules)
{
    // One character expected after a case. {11, true, 2, true} says that the DisableParent string
    // of node 11 has T at position 2, so the node is locked for Clerks.
    struct Char
    {
        qint64 key;
        bool lock;   // false: UserPermissions, true: DisableParent
        int position;
        bool on;
    };
    const struct
    {
        const char *name;
        // The lambdas reach the fixture through a UserRightsTest reference. The test body belongs
        // to a derived class, which could not use protected members that way, so the fixture's
        // members have to stay public.
        std::function<void(UserRightsTest &)> act;
        // The rows also name characters that must not change. In the first case, node 10 is
        // withdrawn at position 2 but not locked itself, its child 11 is locked yet keeps its own
        // right, and neither node 21 nor the department's position 1 gets a lock.
        QList<Char> after;
    } cases[] = {
        {"withdrawing a folder for a category locks its subtree there",
         [](UserRightsTest &t) { EXPECT_TRUE(t.m_model.ToggleRight(t.User("Clerks"), t.Menu(10))); },
         {{10, false, 2, false}, {11, true, 2, true}, {13, true, 2, true}, {14, true, 2, true},
          {10, true, 2, false}, {21, true, 2, false}, {11, true, 1, false}, {11, false, 2, true}}},
        {"a user stands for its category",
         [](UserRightsTest &t) { EXPECT_TRUE(t.m_model.ToggleRight(t.User("User1"), t.Menu(21))); },
         {{21, false, 2, false}, {21, false, 1, true}}},
        {"granting again unlocks a child only where the department allows it",
         [](UserRightsTest &t) {
             // Setting the character directly skips the locking of children that ToggleRight does.
             // When Clerks gets folder 10 back, 11 is unlocked, 13 stays locked because position 1
             // withholds it, and 14 stays locked because it lies under 13.
             SetRightAt(t.Menu(13)->UserPermissions, 1, false);   // the department withholds Day Book
             t.m_model.ToggleRight(t.User("Clerks"), t.Menu(10));
             EXPECT_EQ(t.m_model.ShowNodeState(t.User("Clerks"), t.Menu(11)), AllowedLocked);
             EXPECT_TRUE(t.m_model.ToggleRight(t.User("Clerks"), t.Menu(10)));
         },
         {{10, false, 2, true}, {11, true, 2, false}, {13, true, 2, true}, {14, true, 2, true}}},
        {"a department's withdrawal locks the subtree for each of its categories",
         [](UserRightsTest &t) {
             // Clerks already withholds 11, and the department's withdrawal must lock it there all
             // the same. Folder 10 itself is locked at position 2 too, unlike when the category
             // withdraws it. Position 4 belongs to another department's category and stays free.
             SetRightAt(t.Menu(11)->UserPermissions, 2, false);
             EXPECT_TRUE(t.m_model.ToggleRight(t.User("Sales Dept"), t.Menu(10)));
         },
         {{10, false, 1, false}, {10, true, 2, true}, {11, true, 2, true}, {13, true, 2, true}, {14, true, 2, true},
          {11, true, 1, true}, {10, true, 4, false}, {11, true, 4, false}}},
        {"a department's grant unlocks its categories where they are allowed",
         [](UserRightsTest &t) {
             t.m_model.ToggleRight(t.User("Sales Dept"), t.Menu(10));
             // This time the category withholds 13, not the department. The department's new grant
             // unlocks 13 itself, so that Clerks can toggle it, but 14 below it stays locked.
             SetRightAt(t.Menu(13)->UserPermissions, 2, false);
             EXPECT_TRUE(t.m_model.ToggleRight(t.User("Sales Dept"), t.Menu(10)));
         },
         {{10, true, 2, false}, {11, true, 2, false}, {13, true, 2, false}, {14, true, 2, true}, {11, true, 1, false}}},
        {"locked nodes do not toggle",
         [](UserRightsTest &t) {
             t.m_model.ToggleRight(t.User("Clerks"), t.Menu(10));
             EXPECT_FALSE(t.m_model.ToggleRight(t.User("Clerks"), t.Menu(11)));
         },
         {{11, false, 2, true}, {11, true, 2, true}}},
        {"a new menu node under a withheld folder is locked there",
         [](UserRightsTest &t) {
             t.m_model.ToggleRight(t.User("Clerks"), t.Menu(20));
             AccessControl::TFunctionNodeRec *folder = t.m_model.AddFolder(t.Menu(20));
             EXPECT_EQ(folder->Caption, "New Folder");
             EXPECT_EQ(t.m_model.ShowNodeState(t.User("Clerks"), folder), AllowedLocked);
             EXPECT_EQ(t.m_model.ShowNodeState(t.User("Keepers"), folder), Allowed);
         },
         {}},
        {"a node moved under a withheld folder is locked there, and free again when moved back",
         [](UserRightsTest &t) {
             t.m_model.ToggleRight(t.User("Keepers"), t.Menu(10));
             EXPECT_TRUE(t.m_model.MoveMenuNode(t.Menu(21), t.Menu(10), TAttachMode::AddChildFirst));
             EXPECT_EQ(t.Menu(10)->Children.first(), t.Menu(21));
             EXPECT_EQ(t.m_model.ShowNodeState(t.User("Keepers"), t.Menu(21)), AllowedLocked);
             // Insert places the node beside the target instead of under it, so node 21 gets the
             // parent of node 10, the menu root, and loses the lock it had at position 4.
             EXPECT_TRUE(t.m_model.MoveMenuNode(t.Menu(21), t.Menu(10), TAttachMode::Insert));
             EXPECT_EQ(t.Menu(21)->Parent, t.m_model.MenuRoot());
             EXPECT_FALSE(t.m_model.MoveMenuNode(t.Menu(10), t.Menu(14), TAttachMode::AddChildFirst))
                 << "a folder never goes into its own subtree";
         },
         {{21, true, 4, false}, {21, true, 2, false}}},
    };
    for (const auto &c : cases) {
        // A fresh load for each case drops the edits of the case before, none of which were saved.
        Load();
        c.act(*this);
        for (const Char &ch : c.after) {
            const QString &s = ch.lock ? Menu(ch.key)->DisableParent : Menu(ch.key)->UserPermissions;
            EXPECT_EQ(RightAt(s, ch.position), ch.on)
                << c.name << ": node " << ch.key << (ch.lock ? " lock" : " right") << " at " << ch.position;
        }
    }
}

// New departments and categories take the smallest free position and their strings by the rules; positions of a
// removed department are taken again; the 256th is refused.
TEST_F(UserRightsTest, PositionsOfNewDepartmentsAndCategories)
{
    Load();
    // Has to be done before the nodes are added, because a new category takes its characters from
    // its department at that moment.
    SetRightAt(Menu(13)->UserPermissions, 1, false);
    TUserNode *dept = m_model.AddOrganisationNode(m_model.Root());
    EXPECT_EQ(dept->Name, "Department1");
    // Two departments and two categories hold positions 1 to 4, so 5 is the smallest free one.
    // Departments and categories draw from the same pool.
    EXPECT_EQ(dept->Rec.Position, 5);
    EXPECT_TRUE(RightAt(Menu(13)->UserPermissions, 5));
    EXPECT_FALSE(RightAt(Menu(13)->DisableParent, 5));
    TUserNode *cat = m_model.AddOrganisationNode(User("Sales Dept"));
    EXPECT_EQ(cat->Name, "UserCategory1");
    EXPECT_EQ(cat->Level, Category);
    EXPECT_EQ(cat->Rec.Position, 6);
    EXPECT_FALSE(RightAt(Menu(13)->UserPermissions, 6)) << "the department's right";
    EXPECT_TRUE(RightAt(Menu(13)->DisableParent, 6)) << "locked where the department withholds";
    EXPECT_TRUE(RightAt(Menu(11)->UserPermissions, 6));
    EXPECT_FALSE(RightAt(Menu(11)->DisableParent, 6));
    TUserNode *user = m_model.AddUser(cat);
    EXPECT_EQ(user->Name, "User3") << "User1 and User2 are taken";
    EXPECT_EQ(user->Rec.Position, 6);

    // Frees position 3 of the department and 4 of its category. The next two nodes take them in
    // that order, although the second goes under a different department.
    m_model.RemoveUserNode(User("Stores"));
    EXPECT_EQ(User("Keepers"), nullptr) << "the department goes with its categories and users";
    EXPECT_EQ(m_model.AddOrganisationNode(m_model.Root())->Rec.Position, 3);
    EXPECT_EQ(m_model.AddOrganisationNode(User("Sales Dept"))->Rec.Position, 4);

    // The loop is left only through the exception that reports that no position is free.
    while (true) {
        try {
            m_model.AddOrganisationNode(m_model.Root());
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), NoFreePosition);
            break;
        }
    }
    // Counts departments and categories only, since a user shares its category's position and the
    // root has 0. The 255 held are the 256 characters less the last one.
    int held = 0;
    for (TUserNode *u : m_model.UserNodes())
        held += u->Level == Department || u->Level == Category;
    EXPECT_EQ(held, 255);
}

// Renames are refused for a name held anywhere in the tree, without regard to case, the node's own included.
TEST_F(UserRightsTest, NamesAreUniqueWithoutRegardToCase)
{
    Load();
    TUserNode *user = User("User1");
    EXPECT_FALSE(m_model.RenameUserNode(user, "USER1"));
    // Blanks around the name are dropped before the comparison, so this collides with Keepers.
    // "Boss" on the next line is held by nobody and is refused because the root cannot be renamed.
    EXPECT_FALSE(m_model.RenameUserNode(user, " keepers "));
    EXPECT_FALSE(m_model.RenameUserNode(m_model.Root(), "Boss"));
    EXPECT_EQ(user->Name, "User1");
    EXPECT_TRUE(m_model.RenameUserNode(user, " Anna "));
    EXPECT_EQ(user->Name, "Anna");
    EXPECT_FALSE(m_model.CanDropUser(user, User("Clerks"))) << "its own category";
    EXPECT_TRUE(m_model.CanDropUser(user, User("Keepers")));
    // Dropping on a user means dropping into that user's category, so the position changes from 2
    // to that of Keepers, 4.
    EXPECT_TRUE(m_model.DropUser(user, User("User2")));
    EXPECT_EQ(user->Parent, User("Keepers"));
    EXPECT_EQ(user->Rec.Position, 4);
    EXPECT_EQ(User("Keepers")->Children.front().get(), user) << "inserted before the target user";
}

// After a save the runtime's menu shows a category's user exactly the granted nodes, and the super user all; node
// types are written upper-cased with their menu flag.
TEST_F(UserRightsTest, TheRuntimeMenuFollowsTheSavedRights)
{
    // Both values are spoilt before Load, so that the save has to put them right from what the
    // model read.
    SetStored(21, "NodeType", "e");
    ExecBound(Db, "UPDATE KORVEXFUNCTIONS SET MenuItem = 'F' WHERE KorvexFunctionsId = 21");
    Load();
    m_model.ToggleRight(User("Clerks"), Menu(13));
    m_model.ToggleRight(User("Keepers"), Menu(20));
    m_model.ToggleRight(User("Sales Dept"), Menu(11));
    m_model.SaveAll(*m_db);

    EXPECT_EQ(StoredFunction(Db, 21, "NodeType"), "E");
    EXPECT_EQ(StoredFunction(Db, 21, "MenuItem"), "T");
    EXPECT_EQ(StoredFunction(Db, 10, "UserPermissions").size(), PermissionPositions);
    // User1 loses 13 by the category's own withdrawal and 11 by the lock from Sales Dept. User2
    // loses folder 20 and with it 21, which is locked under it.
    EXPECT_EQ(RuntimeMenu("User1", 2), (QList<qint64>{10, 20, 21}));
    EXPECT_EQ(RuntimeMenu("User2", 4), (QList<qint64>{10, 11, 13}));
    // The super user sees these nodes whatever was withdrawn. Nodes 14 and 30 are missing even
    // here, so their absence above says nothing about rights.
    EXPECT_EQ(RuntimeMenu("korvex", 0), (QList<qint64>{10, 11, 13, 20, 21}));

    TUserRights again;
    again.Load(Db);
    // The category's own right on 11 is still T; only the lock came from the department, and both
    // have to survive the save and the reload.
    EXPECT_EQ(again.ShowNodeState(again.FindUser("Clerks"), again.FindMenuNode(11)), AllowedLocked);
    EXPECT_EQ(again.FindMenuNode(21)->NodeType, "E");
}

// The save writes changes: removed rows deleted by key, rows added meanwhile by a definition save kept, a
// password changed by the runtime meanwhile not put back, library rows untouched.
TEST_F(UserRightsTest, TheSaveWritesChangesNotASnapshot)
{
    // Loading comes before the two foreign changes below, so the model knows neither the new row
    // nor the new password when it saves.
    Load();
    const QString libraryRow = BoundTexts(Db, "SELECT * FROM KORVEXFUNCTIONS WHERE KorvexFunctionsId = 30").join(u';');

    // Another designer saves a document into Stock, and User1 changes the password in the runtime.
    {
        auto other = m_inst.Connect(QStringLiteral("OtherDesigner"), m_file);
        QObject owner;
        // The lambda supplies 900 as the new row's key, by which the row is looked up after the
        // save.
        TStoreMenu menu(QStringLiteral("OtherDesigner"), &owner, [](const QString &, const QString &) { return 900; });
        TransactionGuard guard(*other);
        menu.OpenMenuQueries();
        TDocumentNode node;
        node.Folder = "20";
        node.Caption = "Issue";
        node.TransId = "ISS";
        menu.WriteDocumentNode(node, "B", std::nullopt);
        guard.Commit();
    }
    {
        // The variable is not used again but must live through the call, which is given only the
        // connection's name.
        auto runtime = m_inst.Connect(QStringLiteral("Runtime"), m_file);
        ASSERT_TRUE(ChangePassword(QStringLiteral("Runtime"), "User1", "old1", "new1", "new1"));
    }

    m_model.RemoveMenuNode(Menu(14));
    m_model.RemoveUserNode(User("User2"));
    // The rename forces an update of User1's row, the very row whose password changed meanwhile.
    // The update must therefore leave out the password read at load.
    ASSERT_TRUE(m_model.RenameUserNode(User("User1"), "Anna"));
    m_model.ToggleRight(User("Clerks"), Menu(21));
    m_model.AddFolder(m_model.MenuRoot())->Caption = "Reports";
    m_model.SaveAll(*m_db);

    // The model has never seen this row. A save that deleted whatever the model lacks would lose
    // it.
    EXPECT_EQ(BoundTexts(Db, "SELECT Caption, ParentId FROM KORVEXFUNCTIONS WHERE KorvexFunctionsId = 900"),
              QStringList{"Issue|20"});
    EXPECT_EQ(BoundTexts(Db, "SELECT * FROM KORVEXFUNCTIONS WHERE KorvexFunctionsId = 30").join(u';'), libraryRow);
    EXPECT_EQ(BoundValue(Db, "SELECT COUNT(*) FROM KORVEXFUNCTIONS WHERE KorvexFunctionsId = 14").toInt(), 0);
    EXPECT_EQ(BoundValue(Db, "SELECT COUNT(*) FROM KORVEXUSERS WHERE UserName = 'User2'").toInt(), 0);
    EXPECT_EQ(BoundTexts(Db, "SELECT Caption, ParentId FROM KORVEXFUNCTIONS WHERE Caption = 'Reports'"),
              QStringList{"Reports|0"});
    EXPECT_FALSE(RightAt(StoredFunction(Db, 21, "UserPermissions"), 2));
    EXPECT_TRUE(CheckUserPassword(Db, "Anna", "new1")) << "the runtime's password stays";
    EXPECT_FALSE(CheckUserPassword(Db, "Anna", "old1"));
    EXPECT_TRUE(CheckUserPassword(Db, "korvex", "boss"));
}

// A failed save rolls back both tables and leaves the model as it was, so that the next save writes it all.
TEST_F(UserRightsTest, AFailedSaveRollsBackEverything)
{
    Load();
    ASSERT_TRUE(m_model.RenameUserNode(User("User1"), "Anna"));
    m_model.ToggleRight(User("Clerks"), Menu(10));
    // The new folder's key is taken meanwhile by another row, so its insert, the last statement, fails.
    AccessControl::TFunctionNodeRec *folder = m_model.AddFolder(m_model.MenuRoot());
    ExecBound(Db, "INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, Caption) VALUES (:k, 'Taken')", {{"k", folder->Key}});
    // Taken after the 'Taken' row is inserted and before the save, so that a complete rollback
    // gives exactly these rows.
    const QStringList users = BoundTexts(Db, "SELECT * FROM KORVEXUSERS ORDER BY KorvexUsersid");
    const QStringList functions = BoundTexts(Db, "SELECT * FROM KORVEXFUNCTIONS ORDER BY KorvexFunctionsId");
    EXPECT_THROW(m_model.SaveAll(*m_db), std::exception);
    EXPECT_EQ(BoundTexts(Db, "SELECT * FROM KORVEXUSERS ORDER BY KorvexUsersid"), users);
    EXPECT_EQ(BoundTexts(Db, "SELECT * FROM KORVEXFUNCTIONS ORDER BY KorvexFunctionsId"), functions);
    EXPECT_FALSE(m_db->InTransaction());

    ExecBound(Db, "DELETE FROM KORVEXFUNCTIONS WHERE Caption = 'Taken'");
    // The model is not loaded again: the rename, the withdrawal and the new folder must all still
    // count as unsaved after the failure. The three checks below look for one each.
    m_model.SaveAll(*m_db);
    EXPECT_FALSE(RightAt(StoredFunction(Db, 10, "UserPermissions"), 2));
    EXPECT_EQ(BoundValue(Db, "SELECT COUNT(*) FROM KORVEXUSERS WHERE UserName = 'Anna'").toInt(), 1);
    EXPECT_EQ(BoundValue(Db, "SELECT COUNT(*) FROM KORVEXFUNCTIONS WHERE Caption = 'New Folder'").toInt(), 1);
}

// Passwords set here are stored as hashes that the runtime's login takes; without a Korvex row the super user has
// none and is saved with NULL, or with the site's default when one is set.
TEST_F(UserRightsTest, PasswordsAreStoredAsHashes)
{
    Load();
    TUserNode *user = m_model.AddUser(User("Keepers"));
    user->Rec.Password = "Fresh1";
    // The flag goes with the new text in Password: it marks the password for the save, which
    // stores a hash of it.
    user->Rec.PasswordChanged = true;
    m_model.SaveAll(*m_db);
    const QString stored = Stored(Db, "KORVEXUSERS", "KorvexUsersid", user->Rec.Key, "UserPassword");
    EXPECT_TRUE(IsPasswordHash(stored));
    EXPECT_TRUE(CheckUserPassword(Db, user->Name, "fresh1")) << "passwords compare without regard to case";
    EXPECT_TRUE(CheckUserPassword(Db, "User2", "two2")) << "an untouched password is kept";

    ExecBound(Db, "DELETE FROM KORVEXUSERS WHERE KorvexUsersid = 1");
    const struct
    {
        std::optional<QString> fallback;
        bool signsIn;
    } cases[] = {{std::nullopt, false}, {QStringLiteral("Site1"), true}};
    for (const auto &c : cases) {
        // Deletes by level because the first round saves its super user under key 0, not 1. If
        // that row stayed, the second round would load it and not fall back on the default.
        ExecBound(Db, "DELETE FROM KORVEXUSERS WHERE NodeLevel = 0");
        TUserRights model;
        // Set before Load, since SuperUserHasNoPassword is asked right after it, before anything
        // is saved.
        model.DefaultSuperUserPassword = c.fallback;
        model.Load(Db);
        EXPECT_EQ(model.SuperUserHasNoPassword(), !c.fallback);
        model.SaveAll(*m_db);
        const QList<QVariantMap> rows = BoundRows(Db, "SELECT * FROM KORVEXUSERS WHERE NodeLevel = 0");
        ASSERT_EQ(rows.size(), 1);
        // The maps are keyed by column names in lower case, and lookups in a QVariantMap are
        // case-sensitive.
        EXPECT_EQ(rows[0].value("korvexusersid").toInt(), 0);
        EXPECT_EQ(rows[0].value("position").toInt(), 0);
        EXPECT_EQ(rows[0].value("enabled").toString(), "T");
        EXPECT_EQ(rows[0].value("userpassword").isNull(), !c.fallback);
        EXPECT_EQ(CheckUserPassword(Db, "Korvex", "Site1"), c.signsIn);
    }
}

} // namespace
