// Menu rows of documents and their buttons: tree order, permission inheritance, the kept rights of a stored row,
// and the rows as the runtime's menu builder and dispatcher read them.
#include "RepositoryFixture.h"

#include "designer/DesignObjects.h"
#include "designer/Terminology.h"
#include "foundation/OpenWindows.h"
#include "foundation/uDispatch.h"
#include "foundation/uMakeMainMenu.h"
#include "platform/TransactionGuard.h"
#include "repository/UStoreMenu.h"

namespace {

// One character per user position, counted from 1: position 7 is index 6. T in a permission string
// grants that position.
const QString All255T(255, u'T');

// Plants menu rows and users with plain SQL, lets a TStoreMenu work on the same database, and
// reads the resulting rows back by key. Tests call OpenMenuQueries after planting users, and again
// after changing them, before they rely on inheritance.
class MenuRowsTest : public RepositoryFixture
{
protected:
    void SetUp() override
    {
        RepositoryFixture::SetUp();
        // The store gets its row keys through this callback, so they come from the fixture's
        // NewKey.
        m_menu = std::make_unique<TStoreMenu>(Db, &m_owner, [this](const QString &t, const QString &c) {
            return NewKey(t, c);
        });
    }

    // Writes a menu row without the store under test. By default it is granted to each position
    // and disabled for none, a blank meaning not disabled. TreeOrder and CTreeOrder receive the
    // same string, and the option type is Entry except for folders (F), which have none.
    void AddRow(qint64 id, qint64 parent, const QString &nodeType, const QString &treeOrder,
                const QString &permissions = All255T, const QString &disable = QString(255, u' '),
                const QString &transId = {})
    {
        TQuery q(nullptr, Db);
        q.SetSQL(QStringLiteral("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, NodeType, Transid, "
                                "MenuItem, TreeOrder, CTreeOrder, UserPermissions, DisableParent, Hidden, OptionType) "
                                "VALUES (:id, :p, :c, :n, :t, 'T', :o, :o, :u, :d, 'F', :ot)"));
        q.ParamByName("id").SetAsInteger(id);
        q.ParamByName("p").SetAsInteger(parent);
        q.ParamByName("c").SetAsString(QStringLiteral("Node %1").arg(id));
        q.ParamByName("n").SetAsString(nodeType);
        q.ParamByName("t").SetAsString(transId);
        q.ParamByName("o").SetAsString(treeOrder);
        q.ParamByName("u").SetAsString(permissions);
        q.ParamByName("d").SetAsString(disable);
        q.ParamByName("ot").SetAsString(nodeType == "F" ? QString() : QStringLiteral("Entry"));
        q.ExecSQL();
    }
    // level decides the order in which the users are taken; position is the 1-based place of the
    // user in the permission strings.
    void AddUser(qint64 id, const QString &name, int level, int position)
    {
        Exec(QStringLiteral("INSERT INTO KORVEXUSERS (KorvexUsersid, UserName, Enabled, NodeLevel, Position) "
                            "VALUES (%1, '%2', 'T', %3, %4)")
                 .arg(id)
                 .arg(name)
                 .arg(level)
                 .arg(position));
    }
    // Builds a tree order from character codes, one character per level of the tree. Chars({1, 4})
    // is a two-character string for the child with code 4 under the folder with code 1. Codes this
    // low are not printable, so a literal would be hard to read.
    static QString Chars(std::initializer_list<int> codes)
    {
        QString s;
        for (int c : codes)
            s += QChar(char16_t(c));
        return s;
    }
    // Returns the column as text, or an empty string when there is no row with that id, so a
    // missing row fails a comparison with a value instead of stopping the test.
    QString Stored(qint64 id, const char *column)
    {
        const QStringList v = Column(QStringLiteral("SELECT %1 FROM KORVEXFUNCTIONS WHERE KorvexFunctionsId = %2")
                                         .arg(QLatin1String(column))
                                         .arg(id));
        return v.value(0);
    }

    std::unique_ptr<TStoreMenu> m_menu;
};

TEST_F(MenuRowsTest, NewChildFollowsTheHighestSiblingCharacter)
{
    AddRow(10, 0, "F", Chars({1}));
    AddRow(20, 0, "F", Chars({2}));
    AddRow(30, 0, "F", Chars({3}));
    AddRow(11, 10, "E", Chars({1, 1}));
    AddRow(12, 10, "E", Chars({1, 2}));
    AddRow(13, 10, "E", Chars({1, 3}));
    // The higher code is inserted first, so taking the last row or counting the children would
    // give another result than taking the maximum.
    AddRow(21, 20, "E", Chars({2, 8}));
    AddRow(22, 20, "E", Chars({2, 5}));
    // The next code is the highest sibling's plus one, with a gap: after 8 comes 14, which leaves
    // out 9 to 13, the tab and line-break characters. A folder without children starts at 1.
    const struct { const char *why; int folder; QString order; QString expected; } cases[] = {
        {"children ending in 1, 2, 3", 10, Chars({1}), Chars({1, 4})},
        {"highest 8: the ninth child's code", 20, Chars({2}), Chars({2, 14})},
        {"no child", 30, Chars({3}), Chars({3, 1})},
    };
    for (const auto &c : cases)
        EXPECT_EQ(m_menu->NextChildTreeOrder(QString::number(c.folder), c.order), c.expected) << c.why;

    // A node staying under the folder it was loaded under keeps its order; a moved one becomes the last child.
    EXPECT_EQ(m_menu->NodeTreeOrder("10", " 10 ", Chars({1, 2}), Chars({1})), Chars({1, 2}));
    // Loaded under 10 but now in 30, which has no child: the stored order {1, 2} is dropped and
    // the new parent's {3} gets the first code, 1. In the call above, the blanks around the folder
    // id do not count as a move.
    EXPECT_EQ(m_menu->NodeTreeOrder("30", "10", Chars({1, 2}), Chars({3})), Chars({3, 1}));
}

// A position-7 user inherits from the parent: granted there, the parent's DisableParent character is copied;
// denied there, or beyond a short parent string, the node is disabled for the position.
TEST_F(MenuRowsTest, PermissionsInheritPerUserPosition)
{
    // The clerk must not be the first user by node level, because that one is passed over, as the
    // next test shows. Level 2 leaves room for a user before it.
    AddUser(2, "clerk", 2, 7);
    m_menu->OpenMenuQueries();
    QString parentGrant = All255T;
    QString parentDisable(255, u' ');
    // X is neither T, F nor blank, so finding it in the result proves that the parent's character
    // was copied and not set from a rule.
    parentDisable[6] = u'X';
    QString parentDeny = All255T;
    parentDeny[6] = u'F';
    const struct { const char *why; QString pu; QString pd; QChar expected; } cases[] = {
        {"parent grants 7", parentGrant, parentDisable, u'X'},
        {"parent denies 7", parentDeny, parentDisable, u'T'},
        {"parent string shorter than 7", QStringLiteral("TTT"), QStringLiteral("   "), u'T'},
    };
    for (const auto &c : cases) {
        QString u = All255T;
        QString d(255, u' ');
        // Both strings are changed in place, which is why each case starts with new ones.
        m_menu->InheritPermissions(u, d, rUserPermissions{1, c.pu, c.pd});
        EXPECT_EQ(d[6], c.expected) << c.why;
        EXPECT_EQ(u, All255T) << c.why;
        // 255 blanks less the one character at position 7.
        EXPECT_EQ(d.count(u' '), 254) << c.why << ": only position 7 changes";
    }

    // Empty strings become 255 "T" and 255 blanks before the inheritance.
    QString u;
    QString d;
    m_menu->InheritPermissions(u, d, rUserPermissions{1, parentGrant, QString(255, u' ')});
    EXPECT_EQ(u, All255T);
    EXPECT_EQ(d, QString(255, u' '));

    // Copy To grants every position and disables none (the position-7 user still inherits).
    TStoreMenu copy(Db, &m_owner, [this](const QString &t, const QString &c) { return NewKey(t, c); });
    // This mode ignores what the strings held before: the short "FFF" and "TTT" below are replaced
    // by full-length ones. It fills the disable string with F, where the normal mode uses blanks.
    copy.CopyToMode = true;
    copy.OpenMenuQueries();
    u = QStringLiteral("FFF");
    d = QStringLiteral("TTT");
    // The parent's disable string is all F, so the character inherited at position 7 equals the
    // filler and the whole string can be compared at once.
    copy.InheritPermissions(u, d, rUserPermissions{1, parentGrant, QString(255, u'F')});
    EXPECT_EQ(u, All255T);
    EXPECT_EQ(d, QString(255, u'F'));
}

TEST_F(MenuRowsTest, TheFirstUserByNodeLevelChangesNothing)
{
    // The lowest NODELEVEL is a user with position 3, denied by the parent: it is passed over.
    Exec("DELETE FROM KORVEXUSERS");
    // With the table emptied before, this is the only user and therefore the first by node level.
    AddUser(5, "boss", -1, 3);
    m_menu->OpenMenuQueries();
    QString u = All255T;
    QString d(255, u' ');
    // The parent denies position 3, which would put a T at index 2 for a user who inherits. The
    // string staying blank shows that this user was skipped.
    m_menu->InheritPermissions(u, d, rUserPermissions{1, QStringLiteral("FFFFFFFF"), QString()});
    EXPECT_EQ(d, QString(255, u' '));

    // No user rows at all: nothing changes either.
    Exec("DELETE FROM KORVEXUSERS");
    // The queries are opened again so that they see the emptied table.
    m_menu->OpenMenuQueries();
    m_menu->InheritPermissions(u, d, rUserPermissions{1, QString(), QString()});
    EXPECT_EQ(d, QString(255, u' '));
}

TEST_F(MenuRowsTest, MissingMenuTablesAreReported)
{
    Exec("DROP TABLE KORVEXUSERS");
    try {
        m_menu->OpenMenuQueries();
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Korvex Users not Found");
    }
    // KORVEXUSERS is still gone at this point, yet the message names the functions table, so that
    // table is checked first.
    Exec("DROP TABLE KORVEXFUNCTIONS");
    try {
        m_menu->OpenMenuQueries();
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Korvex Functions not Found");
    }
}

// The document node and its buttons: types, option types, tree orders under the node and widths in percent.
TEST_F(MenuRowsTest, DocumentAndButtonRows)
{
    // The term is a global setting. The button's option type "LOOK UP" matches it regardless of
    // case and is stored as Search, the fixed name, and not as the wording on the button.
    TermSearch = QStringLiteral("Look Up");
    AddRow(10, 0, "F", Chars({1}));
    m_menu->OpenMenuQueries();
    TDocumentNode node;
    node.Folder = "10";
    node.Caption = "Sales Order";
    node.TransId = "SO";
    // The document goes first because its buttons take its row as their parent and extend its tree
    // order.
    const qint64 docKey = m_menu->WriteDocumentNode(node, Chars({1}), std::nullopt);

    // Button widths are stored as a percentage of this width of 400: 50 gives 12.5 and 100 gives
    // 25.
    TDesignerToolBar bar(true);
    bar.Bounds = QRect(0, 0, 400, 30);
    // The blanks around the name are deliberate; the stored name is expected without them.
    TDesignerButton save(QStringLiteral(" btnSave "));
    save.CAPTION = "&Save";
    save.OPTIONTYPE = "LOOK UP";
    save.Order = 1;
    save.Parent = &bar;
    save.Bounds = QRect(0, 0, 50, 30);
    TDesignerButton second(QStringLiteral("btnMore"));
    second.CAPTION = "&More";
    second.OPTIONTYPE = "Custom";
    second.Order = 2;
    second.Parent = &bar;
    second.Bounds = QRect(50, 0, 100, 30);
    TDesignerButton entry(QStringLiteral("btnEntry"));
    entry.CAPTION = "Entry";
    // A drop-down entry finds its parent by number: ParentOrder 2 means the top-level button whose
    // Order is 2, btnMore. It has no tool bar, so its width is stored as 0.
    entry.TopLevel = false;
    entry.Order = 1;
    entry.ParentOrder = 2;
    // Top-level buttons are written before their entries, since an entry needs the key of a button
    // already written.
    const qint64 saveKey = m_menu->WriteButtonNode(save, "SO");
    const qint64 moreKey = m_menu->WriteButtonNode(second, "SO");
    const qint64 entryKey = m_menu->WriteButtonNode(entry, "SO");

    EXPECT_EQ(Stored(docKey, "NodeType"), "E");
    EXPECT_EQ(Stored(docKey, "OptionType"), "Entry");
    EXPECT_EQ(Stored(docKey, "MenuItem"), "T");
    EXPECT_EQ(Stored(docKey, "CTreeOrder"), Chars({1, 1}));
    EXPECT_EQ(Stored(docKey, "Hidden"), "F");
    EXPECT_EQ(Stored(saveKey, "NodeType"), "B");
    EXPECT_EQ(Stored(saveKey, "OptionType"), "Search");
    EXPECT_EQ(Stored(saveKey, "ParentId"), QString::number(docKey));
    EXPECT_EQ(Stored(saveKey, "TreeOrder"), Chars({1, 1, 1}));
    EXPECT_EQ(Stored(saveKey, "pwidth"), "12.5");
    EXPECT_EQ(Stored(saveKey, "name"), "btnSave");
    EXPECT_EQ(Stored(moreKey, "OptionType"), "Custom");
    EXPECT_EQ(Stored(moreKey, "CTreeOrder"), Chars({1, 1, 2}));
    EXPECT_EQ(Stored(moreKey, "pwidth"), "25");
    EXPECT_EQ(Stored(entryKey, "NodeType"), "S");
    EXPECT_EQ(Stored(entryKey, "ParentId"), QString::number(moreKey));
    // The path grows by one character per level: document {1, 1}, button 2 under it {1, 1, 2}, its
    // first entry {1, 1, 2, 1}.
    EXPECT_EQ(Stored(entryKey, "CTreeOrder"), Chars({1, 1, 2, 1}));
    EXPECT_EQ(Stored(entryKey, "pwidth"), "0");
    EXPECT_EQ(Stored(entryKey, "MenuItem"), "F");

    // A drop-down entry of a top-level button that was not written is refused.
    entry.ParentOrder = 5;
    EXPECT_THROW(m_menu->WriteButtonNode(entry, "SO"), Exception);
    // Cleared because the global term would otherwise carry over into tests that run later in the
    // same process.
    TermSearch.clear();
}

// A document moved to another folder is placed anew at every save until it is loaded again.
TEST_F(MenuRowsTest, MovedDocumentIsPlacedAnewAtEverySave)
{
    AddRow(10, 0, "F", Chars({1}));
    AddRow(20, 0, "F", Chars({2}));
    AddRow(21, 20, "E", Chars({2, 1}));
    TDocumentNode node;
    node.Folder = "20";
    // The folder it was loaded from differs from the current one, so the stored order {1, 1} is
    // ignored and a place after child {2, 1} is chosen.
    node.LoadedFolder = "10";
    node.StoredTreeOrder = Chars({1, 1});
    node.TransId = "SO";
    m_menu->OpenMenuQueries();
    const qint64 first = m_menu->WriteDocumentNode(node, Chars({2}), std::nullopt);
    EXPECT_EQ(Stored(first, "CTreeOrder"), Chars({2, 2}));

    // The second save: its delete phase removed the row; a sibling came meanwhile.
    Exec(QStringLiteral("DELETE FROM KORVEXFUNCTIONS WHERE KorvexFunctionsId = %1").arg(first));
    // Takes the place {2, 2} that the document had after the first save.
    AddRow(22, 20, "E", Chars({2, 2}));
    m_menu->OpenMenuQueries();
    // The first save left LoadedFolder in the node at 10, so the node still counts as moved and
    // goes behind the new sibling, to {2, 3}.
    const qint64 second = m_menu->WriteDocumentNode(node, Chars({2}), std::nullopt);
    EXPECT_EQ(Stored(second, "CTreeOrder"), Chars({2, 3}));
}

// Rights granted by another connection between the designer's load and its save survive the save, unless the
// designer changed the strings itself.
TEST_F(MenuRowsTest, RightsGrantedMeanwhileSurvive)
{
    AddUser(2, "clerk", 2, 7);
    AddRow(10, 0, "F", Chars({1}));
    QString loaded = All255T;
    loaded[6] = u'F';
    AddRow(11, 10, "E", Chars({1, 1}), loaded, QString(255, u' '), "SO");

    {
        // The inner scope ends this connection before the save opens its transaction on the
        // fixture's own.
        auto other = m_installation.Connect(QStringLiteral("UserManager"), m_db->FilePath());
        other->ExecSQL(QStringLiteral("UPDATE KORVEXFUNCTIONS SET UserPermissions = '%1' WHERE KorvexFunctionsId = 11")
                           .arg(All255T));
    }

    TDocumentNode node;
    node.Folder = node.LoadedFolder = "10";
    node.StoredTreeOrder = Chars({1, 1});
    node.TransId = "SO";
    // Equal current and loaded strings mean that the designer changed nothing, so the rights found
    // in the stored row win.
    node.UserPermissions = node.LoadedUserPermissions = loaded;
    node.DisableParent = node.LoadedDisableParent = QString(255, u' ');
    {
        TransactionGuard save(*m_db);
        // Has to be read before the delete below, as afterwards there is no row to take the rights
        // from. " so " finds SO, so blanks and case do not matter.
        const auto stored = ReadStoredNodePermissions(Db, " so ");
        ASSERT_TRUE(stored);
        Exec("DELETE FROM KORVEXFUNCTIONS WHERE KorvexFunctionsId = 11");
        m_menu->OpenMenuQueries();
        const qint64 key = m_menu->WriteDocumentNode(node, Chars({1}), stored);
        save.Commit();
        EXPECT_EQ(Stored(key, "UserPermissions"), All255T);
        EXPECT_EQ(Stored(key, "CTreeOrder"), Chars({1, 1}));
    }

    // The designer's own change wins.
    QString revoked = All255T;
    revoked[2] = u'F';
    // LoadedUserPermissions still holds the old string, so the node now counts as changed. Its
    // string is written whole and the stored one, all T, is set aside.
    node.UserPermissions = revoked;
    m_menu->OpenMenuQueries();
    const auto stored = ReadStoredNodePermissions(Db, "SO");
    ASSERT_TRUE(stored);
    // Deletes by node type because the row written by the previous save has a new key.
    Exec("DELETE FROM KORVEXFUNCTIONS WHERE NodeType = 'E'");
    const qint64 key = m_menu->WriteDocumentNode(node, Chars({1}), stored);
    EXPECT_EQ(Stored(key, "UserPermissions"), revoked);
}

// A saved document shows under its folder for a granted user, and choosing it opens the entry document.
TEST_F(MenuRowsTest, SavedDocumentReachesTheMenuAndTheDispatcher)
{
    AddUser(2, "clerk", 2, 7);
    AddRow(10, 0, "F", Chars({1}));
    Exec("UPDATE KORVEXFUNCTIONS SET Caption = 'Sales' WHERE KorvexFunctionsId = 10");
    m_menu->OpenMenuQueries();
    TDocumentNode node;
    node.Folder = "10";
    node.Caption = "Sales Order";
    node.TransId = "SO";
    const qint64 key = m_menu->WriteDocumentNode(node, Chars({1}), std::nullopt);

    TMakeMainMenu menu;
    menu.DatabaseName = Db;
    menu.UserName = "clerk";
    menu.Position = 7;
    menu.LoadMenuRows();
    const TMenuTree tree = BuildMenuTree(menu.Nodes);
    int item = -1;
    // The item is looked up by its function id, since its index depends on how the tree was built.
    for (int i = 0; i < tree.Items.size(); ++i)
        if (tree.Items[i].Rec.FunctionId == key)
            item = i;
    // An assertion that stops the test, because the index is used right after it; -1 would read
    // outside the list.
    ASSERT_GE(item, 0);
    ASSERT_GE(tree.Items[item].Parent, 0);
    EXPECT_EQ(tree.Items[tree.Items[item].Parent].Rec.FunctionId, 10);

    QStringList opened;
    OpenWindows::Instance().Clear();
    // The handler refers to the local list opened, so it must be removed before this test returns.
    RegisterOptionHandler("OpenEntryDocument", [&](const QString &name) { opened << name; });
    DispatchOption(tree.MenuPath(item), tree.Items[item].Rec.OptionType);
    ClearOptionHandlers();
    // The document name arrives in lower case although the caption is "Sales Order".
    EXPECT_EQ(opened, QStringList{"sales order"});
}

} // namespace
