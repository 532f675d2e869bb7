#pragma once
// Who may use which menu option: the organisation tree of KORVEXUSERS (the super user "Korvex", departments, user
// categories, users) and the two permission strings of every KORVEXFUNCTIONS row, with the rules that keep the
// strings consistent while rights are granted or withdrawn and while nodes are added, removed or moved. The Access
// Control window drives this model; it holds no widgets.
//
// Departments and categories each own a permission position from 1 to 255; a user carries its category's. The
// strings are read through foundation/MenuRights.h, as the runtime's menu reads them.
//
// The save writes changes, not a snapshot: rows removed here are deleted by key, loaded rows are updated in the
// columns that differ from what was loaded, new rows are inserted, and rows this model never loaded (another
// designer's new menu rows, library rows) are left alone. A password is written only when it was set here, as a
// hash.
#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

class TDatabase;
class TQuery;

namespace AccessControl {

inline const QString SuperUserName = QStringLiteral("Korvex");
inline const QString NoFreePosition = QStringLiteral("No free permission position (1–255)");
inline const QString NameExists = QStringLiteral("Name already exist.  Please use a different Name");
inline const QString SaveError = QStringLiteral("Error while saving.");
inline const QString NoSuperUserPassword = QStringLiteral("The super user has no password. Use Change Password.");

// The display state of a menu node for an organisation node.
enum TNodeState { Allowed = 1, NotAllowed = 2, AllowedLocked = 3, NotAllowedLocked = 4 };

enum TUserLevel { SuperUser = 0, Department = 1, Category = 2, User = 3 };

struct TUserNodeRec
{
    qint64 Key = 0;
    QString Password;                        // as typed in the window
    bool PasswordChanged = false;            // Password is to be stored (as a hash)
    std::optional<QString> StoredPassword;   // as loaded (nullopt: NULL); written back untouched
    int Position = 0;
    QString Enabled = QStringLiteral("T");
};

struct TUserNode
{
    QString Name;
    int Level = SuperUser;
    TUserNodeRec Rec;
    TUserNode *Parent = nullptr;
    std::vector<std::unique_ptr<TUserNode>> Children;
    bool Loaded = false;
    QVariantMap LoadedRow;   // the stored columns as last read or written
    QVariantMap Baseline;    // the row a save would write, as of the last load or save
};

// One menu node (not the runtime menu builder's record of the same name).
struct TFunctionNodeRec
{
    qint64 Key = 0;
    QString Caption;
    qint64 ParentKey = 0;
    QString LinkId;
    QString NodeType;
    QString OptionType;
    QString UserPermissions;
    QString DisableParent;
    QString Name;
    QString TransId;
    qint64 QueryId = 0;
    double Width = 0;
    QString FontColor;
    QString FontName;
    qint64 FontSize = 0;
    QString FontStrikeOut;
    QString FontUnderLine;
    QString FontItalic;
    QString FontBold;
    QString MenuItem;
    QString Hidden;

    TFunctionNodeRec *Parent = nullptr;   // the menu root for a node directly under it; null for the root
    QList<TFunctionNodeRec *> Children;
    bool Loaded = false;
    QVariantMap LoadedRow;
    QVariantMap Baseline;    // the row a save would write, as of the last load or save
};

// Where a moved menu node goes relative to the target.
enum class TAttachMode { AddLast = 0, AddFirst = 1, AddChildLast = 2, AddChildFirst = 3, Insert = 4 };

class TUserRights
{
public:
    TUserRights();
    ~TUserRights();
    TUserRights(const TUserRights &) = delete;
    TUserRights &operator=(const TUserRights &) = delete;

    // The super user's password when KORVEXUSERS has no row named Korvex; none by default.
    std::optional<QString> DefaultSuperUserPassword;

    // Reads the open queries: the menu rows (not from a library) in TREEORDER order, then the users by NODELEVEL.
    void LoadMenuNodes(TQuery &functions);
    void LoadUsers(TQuery &users);
    // Both, through queries of its own on the connection.
    void Load(const QString &databaseName);
    // Whether the super user was loaded without a stored password (no Korvex row, or a NULL one).
    bool SuperUserHasNoPassword() const;

    TUserNode *Root() { return m_superUser.get(); }
    TFunctionNodeRec *MenuRoot() { return &m_menuRoot; }
    bool IsMenuRoot(const TFunctionNodeRec *n) const { return n == &m_menuRoot; }
    // Every menu record in list order (loaded, then added).
    QList<TFunctionNodeRec *> MenuNodes() const;
    // Every organisation node in tree order (parents before children), the super user first.
    QList<TUserNode *> UserNodes() const;
    TUserNode *FindUser(const QString &name) const;
    TFunctionNodeRec *FindMenuNode(qint64 key) const;

    // The organisation node whose rights a node stands for: a user's category, else the node itself.
    static TUserNode *RightsHolder(TUserNode *u);
    // The display state of menu node n (the menu root included) for organisation node u.
    TNodeState ShowNodeState(TUserNode *u, const TFunctionNodeRec *n) const;
    // Grants (state 2) or withdraws (state 1) n for u's rights holder; states 3 and 4 and the super user do nothing.
    // Answers whether anything changed.
    bool ToggleRight(TUserNode *u, TFunctionNodeRec *n);
    void PropagateRight(TUserNode *u, TFunctionNodeRec *n, bool grant);

    // A department under the super user or a category under a department, with a generated name and the next free
    // position; throws Exception(NoFreePosition) when 1 to 255 are all held.
    TUserNode *AddOrganisationNode(TUserNode *parent);
    TUserNode *AddUser(TUserNode *category);
    // Removes the node with its subtree (not the super user); no string changes.
    void RemoveUserNode(TUserNode *node);
    // The trimmed text becomes the name unless another node (or this one, in another case) holds it ignoring case;
    // answers false for a refusal. The super user keeps its name.
    bool RenameUserNode(TUserNode *node, const QString &text);
    bool NameInUse(const QString &name) const;
    // A user dropped on a category other than its own (last child) or on a user of another category (before it).
    bool CanDropUser(const TUserNode *user, const TUserNode *target) const;
    bool DropUser(TUserNode *user, TUserNode *target);

    // New menu nodes under parent, with fresh strings locked where the parent is withheld.
    TFunctionNodeRec *AddFolder(TFunctionNodeRec *parent);
    TFunctionNodeRec *AddOptionNode(TFunctionNodeRec *parent, const QString &optionType);
    TFunctionNodeRec *AddReportButton(TFunctionNodeRec *parent);
    void RemoveMenuNode(TFunctionNodeRec *node);
    // Moves node (with its subtree) relative to target; a move into its own subtree is refused. Answers whether it
    // moved. A changed parent recomputes the moved nodes' locks.
    bool MoveMenuNode(TFunctionNodeRec *node, TFunctionNodeRec *target, TAttachMode mode);
    void RecomputeMovedLocks(TFunctionNodeRec *moved);

    // The path key of a menu node: one SiblingKeyChar per level below the menu root.
    QString TreeOrderKey(const TFunctionNodeRec *n) const;

    // SaveUsers then SaveMenuNodes in one transaction on the connection (a savepoint of the caller's transaction
    // when one is open); any error rolls both back and is raised again, leaving the model as it was.
    void SaveAll(TDatabase &db);
    // Whether anything was changed since the last load or save: a node added, removed or changed, a password set.
    bool HasChanges() const;

private:
    TFunctionNodeRec *addMenuNode(TFunctionNodeRec *parent, const QString &caption, const QString &nodeType,
                                  const QString &optionType, const QString &menuItem, const QString &hidden);
    void hangMenuNode(TFunctionNodeRec *node, TFunctionNodeRec *parent, qsizetype index);
    bool rightAt(const TFunctionNodeRec *n, int p) const;
    bool lockAt(const TFunctionNodeRec *n, int p) const;
    int nextFreePosition() const;
    QString generatedName(const QString &word) const;
    QVariantMap userRow(const TUserNode *node) const;
    QVariantMap functionRow(const TFunctionNodeRec *n) const;
    void saveUsers(const QString &databaseName, QList<std::pair<TUserNode *, QVariantMap>> &written);
    void saveMenuNodes(const QString &databaseName, QList<std::pair<TFunctionNodeRec *, QVariantMap>> &written);
    void takeMenuBaseline();
    void takeUserBaseline();

    std::unique_ptr<TUserNode> m_superUser;
    bool m_superUserLoaded = false;
    TFunctionNodeRec m_menuRoot;
    std::vector<std::unique_ptr<TFunctionNodeRec>> m_menuNodes;
    QList<qint64> m_removedUsers;
    QList<qint64> m_removedFunctions;
};

// Preorder of a menu node's subtree, the node itself first.
QList<TFunctionNodeRec *> Subtree(TFunctionNodeRec *n);

} // namespace AccessControl
