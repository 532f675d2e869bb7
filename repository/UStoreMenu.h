#pragma once
// The menu rows of saved documents and IViews in KORVEXFUNCTIONS: each document or IView is a node under its folder,
// its tool-bar buttons are nodes under it (top-level buttons) and under them (drop-down entries). The writer keeps,
// for every node that may have children, the record of its key and permission strings, so that children inherit
// from it: the document's or IView's own node first, then its top-level buttons in the order written.
//
// Tree order: a node's text is its parent's followed by one character whose code is SiblingKeyChar(n) for the n-th
// child. Permission strings hold one character per user position (1 to 255): UserPermissions "T" grants the node,
// DisableParent "T" marks it disabled because its parent is not granted. A position beyond a short parent string
// counts as not granted.
//
// One object serves one save; its rows are appended through the menu query "qryKorvexFunction" on the connection
// of the save, so they are part of its transaction.
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class TDesignerButton;
class TReport;
class TReportButton;
class TQuery;

// A node that may have children: its key and its strings after inheritance.
struct rUserPermissions
{
    qint64 NodeKey = 0;
    QString UserPermissions;
    QString DisableParent;
};

// What the document's own node is written from.
struct TDocumentNode
{
    QString Folder;                // the parent folder's key
    QString LoadedFolder;          // the folder recorded when the document was loaded (empty for none)
    QString StoredTreeOrder;       // the tree order it was loaded with
    QString Caption;               // the document's description as held
    QString TransId;
    QString OptionType;
    QString Hidden;
    // The strings as the designer holds them, and as they were loaded.
    QString UserPermissions;
    QString DisableParent;
    QString LoadedUserPermissions;
    QString LoadedDisableParent;
};

// A document's stored menu row: its permission strings, folder, tree order, hidden setting and option type.
struct TStoredPermissions
{
    QString UserPermissions;
    QString DisableParent;
    QString ParentId;
    QString TreeOrder;
    QString Hidden;
    QString OptionType;
};

// The document's stored menu row, read on the save's connection (inside its transaction, before the delete phase
// removes the row); none when the document has no stored row.
std::optional<TStoredPermissions> ReadStoredNodePermissions(const QString &databaseName, const QString &transId);

// A tool-bar button's stored menu row: what the button object does not carry.
struct TStoredButton
{
    QString LinkId;
    QString UserPermissions;
    QString DisableParent;
};

// The document's stored button rows by button name (trimmed, lower case), read on the save's connection inside its
// transaction, before the delete phase removes them.
QHash<QString, TStoredButton> ReadStoredButtons(const QString &databaseName, const QString &transId);

// The word stored for a button's option type: the terminology words of group maps, dynamic containers, sub-grids,
// fill grids, reference queries, search and copy-from give "Match", "Dynamic", "SubForm", "FillGrid", "RefQuery",
// "Search", "CopyFrom" (compared upper-cased); any other text is kept.
QString ButtonTypeWord(const QString &optionType);

// What the entry window offers once the document type has a print format: "Print" and "Preview" in the drop-down
// of the type's "&Options" button, each added when the drop-down has no entry of that caption. The rows take the
// button's permissions, link and font; a type without such a button gets none. newKey gives each row's key.
void AddPrintOptions(const QString &databaseName, const QString &transId, const std::function<qint64()> &newKey);

class TStoreMenu
{
public:
    using KeySource = std::function<qint64(const QString &table, const QString &keyColumn)>;

    // owner holds the named menu queries; newKey gives the new KorvexFunctionsid keys of the save.
    TStoreMenu(const QString &databaseName, QObject *owner, KeySource newKey);

    // In Copy To mode every node grants every position ("T") and disables none ("F").
    bool CopyToMode = false;

    // Opens "qryKorvexFunction" (the rows to append to) and "qryKorvexUser" (the users by NODELEVEL). A missing
    // table raises "Korvex Functions not Found" or "Korvex Users not Found".
    void OpenMenuQueries();

    // The tree order of a new last child of the folder: the folder's tree order and the character after the highest
    // last character among its children.
    QString NextChildTreeOrder(const QString &folderId, const QString &folderTreeOrder) const;
    // A node's tree order: its stored one while it stays under the folder it was loaded under, else a new last child.
    QString NodeTreeOrder(const QString &folderId, const QString &loadedFolder, const QString &storedTreeOrder,
                          const QString &folderTreeOrder) const;

    // Adjusts the node's strings in place from its parent's record, or from the folder's stored row.
    void InheritPermissions(QString &userPermissions, QString &disableParent, const rUserPermissions &parent) const;
    void InheritPermissions(QString &userPermissions, QString &disableParent, const QString &folderId);

    // Each appends one row and answers its key. The document and IView nodes start the record list.
    // stored: the strings re-read from the document's stored row; they are kept unless the designer changed them.
    qint64 WriteDocumentNode(const TDocumentNode &node, const QString &folderTreeOrder,
                             const std::optional<TStoredPermissions> &stored);
    // linkId: the button's linked item; the button's width is taken as a percentage of its bar's.
    qint64 WriteButtonNode(const TDesignerButton &button, const QString &transId, const QString &linkId = {},
                           const QString &userPermissions = {}, const QString &disableParent = {});
    qint64 WriteQueryNode(const TReport &report, qint64 queryMasterId, const QString &folderTreeOrder);
    qint64 WriteQueryButtonNode(const TReportButton &button, qint64 queryMasterId);

    const QList<rUserPermissions> &Records() const { return m_records; }
    // The tree order of the document's or IView's own node in this save.
    const QString &NodeTreeOrderText() const { return m_nodeTreeOrder; }

private:
    TQuery &functions() const;
    // The tree order and parent record of a button numbered number (top-level) or at position in the drop-down of
    // top-level button ownerNumber.
    QString buttonTreeOrder(bool topLevel, int number, int ownerNumber) const;
    const rUserPermissions &parentRecord(bool topLevel, int ownerNumber) const;
    void remember(bool topLevel, qint64 key, const QString &u, const QString &d);

    QString m_databaseName;
    QObject *m_owner;
    KeySource m_newKey;
    TQuery *m_functions = nullptr;
    TQuery *m_users = nullptr;
    QList<rUserPermissions> m_records;
    QString m_nodeTreeOrder;
};
