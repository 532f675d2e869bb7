/*
 * Holds the organisation tree and the menu tree in memory, works out who may use which menu row,
 * and saves the differences. A department or category owns one position; the character for that
 * position in a menu row's UserPermissions is its right, and the one in DisableParent is its lock.
 * Load fills both trees, the editing methods change nodes and recompute locks, and SaveAll writes
 * in one transaction. Each node keeps two snapshots: LoadedRow, the stored values that decide
 * which columns are written, and Baseline, the computed values that decide whether anything
 * changed. Node pointers handed out stay valid until the node is removed or its tree is loaded
 * again.
 */
#include "admin/UserRights.h"

#include "designer/DesignerKeys.h"
#include "foundation/MenuRights.h"
#include "foundation/PasswordHash.h"
#include "foundation/uDebugForm.h"
#include "platform/Exception.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"

#include <algorithm>

namespace AccessControl {

namespace {

const QString T = QStringLiteral("T");
const QString F = QStringLiteral("F");

// The menu rows this model owns: every row that did not come from a library.
const QString OwnFunctions = QStringLiteral("(FROMLIBRARY IS NULL OR FROMLIBRARY<>'T')");

// Tolerates blanks and small letters, so " t" counts as set; an empty or NULL flag does not.
bool IsT(const QString &flag)
{
    return flag.trimmed().toUpper() == T;
}

// A stored string: a text beyond the 255 positions is corrupt and cut (traced), then normalised for use.
QString ReadRightsString(const QString &stored, qint64 key, const char *column)
{
    QString s = stored;
    if (s.size() > PermissionPositions) {
        if (TraceOn())
            Trace(QStringLiteral("# 1#Menu row %1: %2 longer than %3 characters, cut")
                      .arg(key)
                      .arg(QString::fromLatin1(column))
                      .arg(PermissionPositions));
        s.truncate(PermissionPositions);
    }
    return NormalizeRightsString(s, u'F');
}

// The stored form of a string: the 255 positions, upper-cased.
QString WrittenRightsString(const QString &s)
{
    return s.left(PermissionPositions).toUpper();
}

// Values compared as stored: NULL equals the empty text, and a NULL number equals 0.
bool SameValue(const QVariant &a, const QVariant &b)
{
    // Each side is turned into text with an eye on the other's type. NULL against the number 0
    // compares "0" with "0" and is equal; NULL against "F" compares "" with "F" and is a change.
    const auto text = [](const QVariant &v, const QVariant &other) {
        if (!v.isNull())
            return v.toString();
        const int type = other.typeId();
        const bool number = type == QMetaType::Double || type == QMetaType::LongLong || type == QMetaType::Int;
        return number ? QStringLiteral("0") : QString();
    };
    return text(a, b) == text(b, a);
}

QString Text(TQuery &q, const char *column)
{
    return q.FieldByName(QString::fromLatin1(column)).AsString();
}

QVariant Raw(TQuery &q, const QString &column)
{
    // AsString would turn NULL into an empty text; the null is kept here so that SameValue can
    // judge it by the type of the other side.
    TField f = q.FieldByName(column);
    return f.IsNull() ? QVariant() : f.Value();
}

// Lists a node before its children, so the inserts of a save write a parent ahead of those below
// it.
void Collect(TUserNode *node, QList<TUserNode *> &out)
{
    out << node;
    for (const auto &c : node->Children)
        Collect(c.get(), out);
}

void CollectMenu(TFunctionNodeRec *n, QList<TFunctionNodeRec *> &out)
{
    out << n;
    for (TFunctionNodeRec *c : n->Children)
        CollectMenu(c, out);
}

// Runs one statement with its values bound by column name.
void Run(const QString &databaseName, const QString &sql, const QVariantMap &values)
{
    TQuery q(nullptr, databaseName);
    q.SetSQL(sql);
    for (auto it = values.begin(); it != values.end(); ++it)
        q.ParamByName(it.key()).SetValue(it.value());
    q.ExecSQL();
}

// An update of the columns of row that differ from loaded (none: nothing is run), keyed by keyColumn.
void UpdateChanged(const QString &databaseName, const QString &table, const QString &keyColumn, qint64 key,
                   const QVariantMap &row, const QVariantMap &loaded)
{
    QStringList sets;
    QVariantMap values;
    for (auto it = row.begin(); it != row.end(); ++it) {
        // A column that LoadedRow does not hold is written unconditionally. That is how a new
        // UserPassword gets through, since the snapshots leave it out.
        if (loaded.contains(it.key()) && SameValue(loaded.value(it.key()), it.value()))
            continue;
        sets << it.key() + QStringLiteral(" = :") + it.key();
        values.insert(it.key(), it.value());
    }
    if (sets.isEmpty())
        return;
    // The key has its own parameter name so that it cannot collide with the parameters named after
    // columns.
    values.insert(QStringLiteral("key_"), key);
    Run(databaseName,
        QStringLiteral("UPDATE %1 SET %2 WHERE %3 = :key_").arg(table, sets.join(QStringLiteral(", ")), keyColumn),
        values);
}

void InsertRow(const QString &databaseName, const QString &table, const QVariantMap &row)
{
    // The column list and the parameter list are both built from the sorted keys of the map, which
    // keeps them in the same order.
    QStringList columns = row.keys();
    QStringList params;
    for (const QString &c : columns)
        params << u':' + c;
    Run(databaseName,
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(table, columns.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))),
        row);
}

} // namespace

// The node itself comes first and a parent always precedes its children. PropagateRight removes
// the first entry on that ground, and the lock calculations rely on a parent being settled before
// its children are judged.
QList<TFunctionNodeRec *> Subtree(TFunctionNodeRec *n)
{
    QList<TFunctionNodeRec *> out;
    CollectMenu(n, out);
    return out;
}

TUserRights::TUserRights()
{
    m_superUser = std::make_unique<TUserNode>();
    m_superUser->Name = SuperUserName;
    // The root is a member, not a stored row: it is missing from m_menuNodes, and rows directly
    // under it are saved with a parent key of 0 once created or moved there.
    m_menuRoot.UserPermissions = QString(PermissionPositions, u'T');
    m_menuRoot.DisableParent = QString(PermissionPositions, u'F');
}

TUserRights::~TUserRights() = default;

// ---- Loading

void TUserRights::LoadMenuNodes(TQuery &q)
{
    // m_menuNodes owns the records while the Children lists hold plain pointers, so both are
    // emptied together; pointers from an earlier load are dead from here on.
    m_menuNodes.clear();
    m_menuRoot.Children.clear();
    m_removedFunctions.clear();
    for (q.First(); !q.Eof(); q.Next()) {
        auto rec = std::make_unique<TFunctionNodeRec>();
        TFunctionNodeRec &r = *rec;
        r.Key = q.FieldByName(QStringLiteral("KorvexFunctionsId")).AsInteger();
        r.ParentKey = q.FieldByName(QStringLiteral("ParentId")).AsInteger();
        r.Caption = Text(q, "Caption");
        r.LinkId = Text(q, "LinkId");
        r.NodeType = Text(q, "NodeType");
        r.OptionType = Text(q, "OptionType");
        r.UserPermissions = ReadRightsString(Text(q, "UserPermissions"), r.Key, "UserPermissions");
        r.DisableParent = ReadRightsString(Text(q, "DisableParent"), r.Key, "DisableParent");
        r.Name = Text(q, "name");
        r.TransId = Text(q, "Transid");
        r.QueryId = q.FieldByName(QStringLiteral("Querymasterid")).AsInteger();
        r.Width = q.FieldByName(QStringLiteral("pwidth")).AsFloat();
        r.FontColor = Text(q, "FontColor");
        r.FontName = Text(q, "FontName");
        r.FontSize = q.FieldByName(QStringLiteral("FontSize")).AsInteger();
        r.FontStrikeOut = Text(q, "FontStrikeout");
        r.FontUnderLine = Text(q, "Fontunderline");
        r.FontItalic = Text(q, "Fontitalic");
        r.FontBold = Text(q, "Fontbold");
        r.MenuItem = Text(q, "MenuItem");
        r.Hidden = Text(q, "Hidden");
        r.Loaded = true;
        // Moving the unique_ptr leaves the record where it is on the heap, so the reference r
        // stays usable below.
        m_menuNodes.push_back(std::move(rec));
        // The columns this model writes, as stored, so that a save writes only what changed here.
        for (const QString &column : functionRow(&r).keys())
            r.LoadedRow.insert(column, Raw(q, column));
    }
    // Parents come before their children in TREEORDER order; a row whose parent is not loaded sits at the top.
    for (const auto &rec : m_menuNodes) {
        // A row is hung only under a parent that already has its place. A row naming itself, or
        // one that comes later in the order, therefore goes to the top, and no cycle can form.
        // ParentKey is left alone, so the stored ParentId is kept until the row is moved.
        TFunctionNodeRec *parent = rec->ParentKey == 0 ? nullptr : FindMenuNode(rec->ParentKey);
        if (!parent || !parent->Parent)
            parent = &m_menuRoot;
        hangMenuNode(rec.get(), parent, -1);
    }
    // Taken after hanging, when the order keys can be computed. Order keys that differ from the
    // stored ones thus do not count as a change by themselves, but the next save writes them,
    // because it compares with LoadedRow.
    takeMenuBaseline();
}

void TUserRights::LoadUsers(TQuery &q)
{
    // Replacing the super user frees the whole former user tree, since each node owns its
    // children.
    m_superUser = std::make_unique<TUserNode>();
    m_superUser->Name = SuperUserName;
    m_superUserLoaded = false;
    m_removedUsers.clear();
    TUserNode &super = *m_superUser;
    super.Rec.Key = 0;
    super.Rec.Position = 0;
    super.Rec.Enabled = T;
    // A pass of its own finds the super user first, because the second pass needs it as the parent
    // of the departments. The name is compared without regard to case and the first match is
    // taken.
    for (q.First(); !q.Eof(); q.Next()) {
        if (Text(q, "UserName").trimmed().compare(SuperUserName, Qt::CaseInsensitive) != 0)
            continue;
        super.Rec.Key = q.FieldByName(QStringLiteral("KorvexUsersid")).AsInteger();
        const TField pwd = q.FieldByName(QStringLiteral("UserPassword"));
        if (!pwd.IsNull())
            super.Rec.StoredPassword = pwd.AsString();
        super.Loaded = true;
        for (const QString &column : userRow(&super).keys())
            super.LoadedRow.insert(column, Raw(q, column));
        m_superUserLoaded = true;
        break;
    }
    // With no stored super user, the default password is marked as changed: HasChanges reports
    // true and the first save hashes it and inserts the row.
    if (!m_superUserLoaded && DefaultSuperUserPassword) {
        super.Rec.Password = *DefaultSuperUserPassword;
        super.Rec.PasswordChanged = true;
    }
    for (q.First(); !q.Eof(); q.Next()) {
        const QString name = Text(q, "UserName").trimmed();
        if (name.compare(SuperUserName, Qt::CaseInsensitive) == 0)
            continue;
        // The parent must already be in the tree; reading in NODELEVEL order brings departments
        // before categories and categories before users.
        TUserNode *parent = FindUser(Text(q, "ParentUserName").trimmed());
        const int level = int(q.FieldByName(QStringLiteral("NodeLevel")).AsInteger());
        if (!parent || level < Department || level > User) {
            // A row outside the tree is neither shown nor touched by the save.
            if (TraceOn())
                Trace(QStringLiteral("# 1#User row %1 has no place in the user tree").arg(name));
            continue;
        }
        auto node = std::make_unique<TUserNode>();
        node->Name = name;
        node->Level = level;
        node->Parent = parent;
        node->Rec.Key = q.FieldByName(QStringLiteral("KorvexUsersid")).AsInteger();
        // Brought to a bare "T" or "F" here, because the state calculations compare Enabled
        // directly with T.
        node->Rec.Enabled = Text(q, "Enabled").trimmed().toUpper();
        node->Rec.Position = int(q.FieldByName(QStringLiteral("Position")).AsInteger());
        const TField pwd = q.FieldByName(QStringLiteral("UserPassword"));
        // StoredPassword stays unset for NULL, which keeps "no password stored" apart from a
        // stored empty text; SuperUserHasNoPassword depends on the difference.
        if (!pwd.IsNull())
            node->Rec.StoredPassword = pwd.AsString();
        node->Loaded = true;
        for (const QString &column : userRow(node.get()).keys())
            node->LoadedRow.insert(column, Raw(q, column));
        parent->Children.push_back(std::move(node));
    }
    takeUserBaseline();
}

void TUserRights::Load(const QString &databaseName)
{
    TQuery functions(nullptr, databaseName);
    functions.SetSQL(QStringLiteral("SELECT * FROM KORVEXFUNCTIONS WHERE ") + OwnFunctions
                     + QStringLiteral(" ORDER BY TREEORDER"));
    functions.Open();
    LoadMenuNodes(functions);
    TQuery users(nullptr, databaseName);
    users.SetSQL(QStringLiteral("SELECT * FROM KORVEXUSERS ORDER BY NODELEVEL"));
    users.Open();
    LoadUsers(users);
}

// True only when nothing is stored and nothing new is waiting to be saved; a default password
// taken over in LoadUsers already makes it false.
bool TUserRights::SuperUserHasNoPassword() const
{
    const TUserNodeRec &r = m_superUser->Rec;
    return !r.PasswordChanged && !r.StoredPassword;
}

// ---- Look-ups

QList<TFunctionNodeRec *> TUserRights::MenuNodes() const
{
    QList<TFunctionNodeRec *> out;
    for (const auto &r : m_menuNodes)
        out << r.get();
    return out;
}

QList<TUserNode *> TUserRights::UserNodes() const
{
    QList<TUserNode *> out;
    Collect(m_superUser.get(), out);
    return out;
}

// Searches every level without regard to case, so a department, a category and a user cannot be
// told apart by name alone; the tree needs names that are unique across it.
TUserNode *TUserRights::FindUser(const QString &name) const
{
    for (TUserNode *n : UserNodes())
        if (n->Name.compare(name, Qt::CaseInsensitive) == 0)
            return n;
    return nullptr;
}

// Answers null for key 0 as for any key not loaded; the root is never found this way.
TFunctionNodeRec *TUserRights::FindMenuNode(qint64 key) const
{
    for (const auto &r : m_menuNodes)
        if (r->Key == key)
            return r.get();
    return nullptr;
}

// A user has no rights of its own: questions about it are answered by its category. Departments,
// categories, the super user and null pass through unchanged.
TUserNode *TUserRights::RightsHolder(TUserNode *u)
{
    return u && u->Level == User ? u->Parent : u;
}

// ---- States and rights

// The menu root holds, at a department's or category's position, that node's enabled flag; it is never locked.
bool TUserRights::rightAt(const TFunctionNodeRec *n, int p) const
{
    if (n != &m_menuRoot)
        return RightAt(n->UserPermissions, p);
    for (TUserNode *u : UserNodes())
        if ((u->Level == Department || u->Level == Category) && u->Rec.Position == p)
            return IsT(u->Rec.Enabled);
    // A position that no department or category holds has nothing to forbid it at the root.
    return true;
}

bool TUserRights::lockAt(const TFunctionNodeRec *n, int p) const
{
    return n != &m_menuRoot && RightAt(n->DisableParent, p);
}

// Combines the holder's right with the reasons for a lock: the holder is disabled, its department
// is disabled, or the row's lock is set. The right still shows through the lock: an enabled
// category with right T under a disabled department gives AllowedLocked, not NotAllowed.
TNodeState TUserRights::ShowNodeState(TUserNode *u, const TFunctionNodeRec *n) const
{
    u = RightsHolder(u);
    if (!u || u->Level == SuperUser)
        return Allowed;
    const bool enabled = u->Rec.Enabled == T;
    const bool parentDisabled = u->Level == Category && u->Parent && u->Parent->Rec.Enabled != T;
    if (n == &m_menuRoot) {
        if (parentDisabled)
            return enabled ? AllowedLocked : NotAllowedLocked;
        return enabled ? Allowed : NotAllowed;
    }
    const int p = u->Rec.Position;
    const bool right = RightAt(n->UserPermissions, p);
    if (!enabled || parentDisabled || RightAt(n->DisableParent, p))
        return right ? AllowedLocked : NotAllowedLocked;
    return right ? Allowed : NotAllowed;
}

bool TUserRights::ToggleRight(TUserNode *u, TFunctionNodeRec *n)
{
    u = RightsHolder(u);
    if (!u || u->Level == SuperUser)
        return false;
    // A locked row is decided further up, in the menu or in the organisation, so a click on it
    // changes nothing and answers false.
    const TNodeState state = ShowNodeState(u, n);
    if (state != Allowed && state != NotAllowed)
        return false;
    PropagateRight(u, n, state == NotAllowed);
    return true;
}

// Sets the right of one holder on a row, then brings the locks below into line; the rights below
// stay as they were. Revoking folder A for a department at position 3 puts F in A's right and T in
// the lock of its child B, whose own right T survives. Granting A again clears B's lock, and B is
// allowed as before.
void TUserRights::PropagateRight(TUserNode *u, TFunctionNodeRec *f, bool grant)
{
    u = RightsHolder(u);
    if (!u || u->Level == SuperUser)
        return;
    const int p = u->Rec.Position;
    // At the root the holder's Enabled flag takes the place of a right. It must be set before the
    // loop, since ShowNodeState reads it for every row below.
    if (f == &m_menuRoot)
        u->Rec.Enabled = grant ? T : F;
    else
        SetRightAt(f->UserPermissions, p, grant);

    QList<TFunctionNodeRec *> below = Subtree(f);
    below.removeFirst();
    for (TFunctionNodeRec *n : below) {
        if (!grant) {
            // When the root itself was revoked, Enabled is already F and this is skipped: the
            // disabled holder locks the rows by itself, and their stored locks survive until it is
            // enabled again.
            if (u->Rec.Enabled == T)
                SetRightAt(n->DisableParent, p, true);
        } else if (u->Level == Category) {
            // A category gets a row unlocked only if its department has the right there and the
            // category is allowed on the parent row; otherwise the lock is set again.
            const int d = u->Parent->Rec.Position;
            const bool unlock = RightAt(n->UserPermissions, d) && ShowNodeState(u, n->Parent) == Allowed;
            SetRightAt(n->DisableParent, p, !unlock);
        } else if (ShowNodeState(u, n->Parent) == Allowed) {
            SetRightAt(n->DisableParent, p, false);
        }
    }

    // A department's choice binds its categories on the whole subtree.
    if (u->Level != Department || f == &m_menuRoot)
        return;
    const bool allowed = ShowNodeState(u, f) == Allowed;
    // Each row is first locked for the category, then freed if the department is allowed on f, has
    // the right on this row, and the category is neither refused nor locked on the parent row.
    // Parents come first, so the parent's lock read here is already the new one. The category's
    // own rights are not touched and count again once the lock goes.
    for (TFunctionNodeRec *n : Subtree(f)) {
        for (const auto &c : u->Children) {
            const int cp = c->Rec.Position;
            SetRightAt(n->DisableParent, cp, true);
            if (allowed && RightAt(n->UserPermissions, p) && rightAt(n->Parent, cp) && !lockAt(n->Parent, cp))
                SetRightAt(n->DisableParent, cp, false);
        }
    }
}

// ---- The organisation tree

int TUserRights::nextFreePosition() const
{
    // Departments and categories draw from one shared range. With 1, 2 and 4 held the answer is 3,
    // so the position of a removed node is handed out again; users are not counted because they
    // carry their category's.
    QList<int> held;
    for (TUserNode *u : UserNodes())
        if (u->Level == Department || u->Level == Category)
            held << u->Rec.Position;
    for (int p = 1; p <= PermissionPositions; ++p)
        if (!held.contains(p))
            return p;
    throw Exception(NoFreePosition);
}

QString TUserRights::generatedName(const QString &word) const
{
    // Tries Department1, Department2 and so on until a name is free anywhere in the tree.
    for (int n = 1;; ++n) {
        const QString name = word + QString::number(n);
        if (!NameInUse(name))
            return name;
    }
}

bool TUserRights::NameInUse(const QString &name) const
{
    return FindUser(name) != nullptr;
}

TUserNode *TUserRights::AddOrganisationNode(TUserNode *parent)
{
    if (!parent || (parent->Level != SuperUser && parent->Level != Department))
        return nullptr;
    // Fetched before the node is built, so running out of positions throws while the tree and the
    // rights strings are still unchanged.
    const int p = nextFreePosition();
    auto node = std::make_unique<TUserNode>();
    node->Level = parent->Level + 1;
    node->Name = generatedName(node->Level == Department ? QStringLiteral("Department") : QStringLiteral("UserCategory"));
    node->Parent = parent;
    node->Rec.Key = GenerateTimeKey();
    // Makes the first save store a hash of Password; without the mark the row would be inserted
    // with a NULL password.
    node->Rec.PasswordChanged = true;
    node->Rec.Position = p;
    node->Rec.Enabled = T;
    // A reused position still holds the characters of its former owner, so right and lock are both
    // overwritten on each menu row.
    for (const auto &r : m_menuNodes) {
        if (node->Level == Department) {
            SetRightAt(r->UserPermissions, p, true);
            SetRightAt(r->DisableParent, p, false);
        } else {
            const int d = parent->Rec.Position;
            const bool right = RightAt(r->UserPermissions, d);
            // A category starts as a copy of its department. Where the department has no right,
            // the category gets right F and a set lock; where it has one, the category takes over
            // the department's lock.
            SetRightAt(r->UserPermissions, p, right);
            SetRightAt(r->DisableParent, p, right ? RightAt(r->DisableParent, d) : true);
        }
    }
    parent->Children.push_back(std::move(node));
    return parent->Children.back().get();
}

TUserNode *TUserRights::AddUser(TUserNode *category)
{
    if (!category || category->Level != Category)
        return nullptr;
    auto node = std::make_unique<TUserNode>();
    node->Level = User;
    node->Name = generatedName(QStringLiteral("User"));
    node->Parent = category;
    node->Rec.Key = GenerateTimeKey();
    node->Rec.PasswordChanged = true;
    // Shares the category's position, so adding a user takes no position and leaves the rights
    // strings alone.
    node->Rec.Position = category->Rec.Position;
    node->Rec.Enabled = T;
    category->Children.push_back(std::move(node));
    return category->Children.back().get();
}

void TUserRights::RemoveUserNode(TUserNode *node)
{
    if (!node || !node->Parent)
        return;
    QList<TUserNode *> gone;
    Collect(node, gone);
    // The keys are noted before the erase below frees the node and its whole subtree. Nodes that
    // were never stored leave no key, as there is no row to delete.
    for (TUserNode *n : gone)
        if (n->Loaded)
            m_removedUsers << n->Rec.Key;
    auto &siblings = node->Parent->Children;
    siblings.erase(std::find_if(siblings.begin(), siblings.end(), [node](const auto &c) { return c.get() == node; }));
}

bool TUserRights::RenameUserNode(TUserNode *node, const QString &text)
{
    const QString name = text.trimmed();
    if (!node || node->Level == SuperUser || name.isEmpty())
        return false;
    // An unchanged name is accepted before the look-up, which would find the node itself and
    // refuse it.
    if (name == node->Name)
        return true;
    if (NameInUse(name))
        return false;
    // The children need no update: userRow takes ParentUserName from the parent's current name, so
    // their rows are written with it at the next save.
    node->Name = name;
    return true;
}

bool TUserRights::CanDropUser(const TUserNode *user, const TUserNode *target) const
{
    // Only users can be moved. The target is another category, or a user in another category; a
    // drop within the own category is refused, which also means users cannot be reordered there.
    if (!user || !target || user->Level != User || user == target)
        return false;
    if (target->Level == Category)
        return target != user->Parent;
    return target->Level == User && target->Parent != user->Parent;
}

bool TUserRights::DropUser(TUserNode *user, TUserNode *target)
{
    if (!CanDropUser(user, target))
        return false;
    TUserNode *category = target->Level == Category ? target : target->Parent;
    auto &from = user->Parent->Children;
    auto it = std::find_if(from.begin(), from.end(), [user](const auto &c) { return c.get() == user; });
    // Ownership is taken out before the erase; erasing the entry first would free the user being
    // moved.
    std::unique_ptr<TUserNode> moving = std::move(*it);
    from.erase(it);
    auto &to = category->Children;
    // Looked up after the erase. CanDropUser has ruled out the same category, so the two lists are
    // distinct and the iterator holds. Dropped on a user, the node lands before it; dropped on a
    // category, at the end.
    auto at = to.end();
    if (target->Level == User)
        at = std::find_if(to.begin(), to.end(), [target](const auto &c) { return c.get() == target; });
    moving->Parent = category;
    moving->Rec.Position = category->Rec.Position;
    to.insert(at, std::move(moving));
    return true;
}

// ---- The menu tree

void TUserRights::hangMenuNode(TFunctionNodeRec *node, TFunctionNodeRec *parent, qsizetype index)
{
    node->Parent = parent;
    // An index of -1 or one beyond the end appends, which callers use to mean "last".
    if (index < 0 || index > parent->Children.size())
        parent->Children.append(node);
    else
        parent->Children.insert(index, node);
}

// Creates a row that every position has the right to, then sets locks so that nobody gains access
// through a closed parent. The caller decides the type and flags; the new row goes last among the
// parent's children.
TFunctionNodeRec *TUserRights::addMenuNode(TFunctionNodeRec *parent, const QString &caption, const QString &nodeType,
                                           const QString &optionType, const QString &menuItem, const QString &hidden)
{
    auto rec = std::make_unique<TFunctionNodeRec>();
    TFunctionNodeRec &r = *rec;
    r.Key = GenerateTimeKey();
    r.Caption = caption;
    r.NodeType = nodeType;
    r.OptionType = optionType;
    r.MenuItem = menuItem;
    r.Hidden = hidden;
    r.FontColor = QStringLiteral("0");
    r.UserPermissions = QString(PermissionPositions, u'T');
    r.DisableParent = QString(PermissionPositions, u'F');
    if (parent != &m_menuRoot)
        for (TUserNode *u : UserNodes()) {
            if (u->Level == SuperUser)
                continue;
            const int p = u->Rec.Position;
            // The lock is copied from the parent where the parent is granted and set where it is
            // not. Users repeat their category's position, which writes the same value again.
            SetRightAt(r.DisableParent, p, RightAt(parent->UserPermissions, p) ? RightAt(parent->DisableParent, p) : true);
        }
    r.ParentKey = parent == &m_menuRoot ? 0 : parent->Key;
    m_menuNodes.push_back(std::move(rec));
    hangMenuNode(&r, parent, -1);
    return &r;
}

TFunctionNodeRec *TUserRights::AddFolder(TFunctionNodeRec *parent)
{
    // A folder or option made inside a hidden folder starts hidden too; at the root there is
    // nothing to inherit and it starts visible.
    const QString hidden = parent == &m_menuRoot ? F : parent->Hidden;
    return addMenuNode(parent, QStringLiteral("New Folder"), QStringLiteral("F"), QString(), T, hidden);
}

TFunctionNodeRec *TUserRights::AddOptionNode(TFunctionNodeRec *parent, const QString &optionType)
{
    const QString hidden = parent == &m_menuRoot ? F : parent->Hidden;
    return addMenuNode(parent, QStringLiteral("New ") + optionType, QStringLiteral("Q"), optionType, T, hidden);
}

TFunctionNodeRec *TUserRights::AddReportButton(TFunctionNodeRec *parent)
{
    // Unlike folders and options, a button is no menu item and does not take over the parent's
    // Hidden flag.
    return addMenuNode(parent, QStringLiteral("New Button"), QStringLiteral("O"), QString(), F, F);
}

void TUserRights::RemoveMenuNode(TFunctionNodeRec *node)
{
    if (!node || node == &m_menuRoot)
        return;
    // The list is drawn up while the tree is intact. Records are then erased parent first, so from
    // there on each entry is read only for itself and before its own erase.
    const QList<TFunctionNodeRec *> gone = Subtree(node);
    node->Parent->Children.removeOne(node);
    for (TFunctionNodeRec *n : gone) {
        if (n->Loaded)
            m_removedFunctions << n->Key;
        m_menuNodes.erase(std::find_if(m_menuNodes.begin(), m_menuNodes.end(),
                                       [n](const auto &r) { return r.get() == n; }));
    }
}

bool TUserRights::MoveMenuNode(TFunctionNodeRec *node, TFunctionNodeRec *target, TAttachMode mode)
{
    // Moving a node under itself or one of its descendants would cut the branch off from the root
    // and close a cycle.
    if (!node || !target || node == target || node == &m_menuRoot || Subtree(node).contains(target))
        return false;
    const bool child = mode == TAttachMode::AddChildFirst || mode == TAttachMode::AddChildLast;
    // The root has no siblings, so the modes that place a node beside the target make no sense for
    // it.
    if (!child && target == &m_menuRoot)
        return false;
    TFunctionNodeRec *oldParent = node->Parent;
    // Taken out before the index is looked up, so the index counts without it. Moving A before C
    // in A, B, C finds C at index 1 and gives B, A, C.
    oldParent->Children.removeOne(node);
    TFunctionNodeRec *parent = child ? target : target->Parent;
    qsizetype index = -1;
    switch (mode) {
    case TAttachMode::AddChildFirst: index = 0; break;
    case TAttachMode::AddChildLast: index = -1; break;
    case TAttachMode::Insert: index = parent->Children.indexOf(target); break;
    case TAttachMode::AddFirst: index = 0; break;
    case TAttachMode::AddLast: index = -1; break;
    }
    hangMenuNode(node, parent, index);
    // functionRow falls back on ParentKey for rows under the root, so it has to become 0 here or
    // the save would write the old parent again.
    node->ParentKey = parent == &m_menuRoot ? 0 : parent->Key;
    // Reordering among the same siblings changes no ancestor, so the locks still hold and only the
    // order keys differ.
    if (parent != oldParent)
        RecomputeMovedLocks(node);
    return true;
}

void TUserRights::RecomputeMovedLocks(TFunctionNodeRec *moved)
{
    const TFunctionNodeRec *q = moved->Parent;
    QList<TUserNode *> holders;
    for (TUserNode *u : UserNodes())
        if (u->Level == Department || u->Level == Category)
            holders << u;
    for (TFunctionNodeRec *n : Subtree(moved)) {
        for (TUserNode *u : holders) {
            const int p = u->Rec.Position;
            // A row is unlocked when its holder is enabled, has the right and no lock on both the
            // new parent q and the row's direct parent, and, for a category, when the department
            // has the right on the row. For the moved node the two parents are the same; for rows
            // below it the direct parent has just been recomputed. Rights move along unchanged.
            const bool unlock = u->Rec.Enabled == T && rightAt(q, p) && !lockAt(q, p)
                && (u->Level == Department || RightAt(n->UserPermissions, u->Parent->Rec.Position))
                && rightAt(n->Parent, p) && !lockAt(n->Parent, p);
            SetRightAt(n->DisableParent, p, !unlock);
        }
    }
}

QString TUserRights::TreeOrderKey(const TFunctionNodeRec *n) const
{
    QString key;
    // Climbs to the root, putting one character for the place among the siblings in front at each
    // level. The second child of the first top row gets the characters for 1 and 2, so its key
    // begins with its parent's key and sorts after it.
    for (; n && n != &m_menuRoot && n->Parent; n = n->Parent)
        key.prepend(QChar(char16_t(SiblingKeyChar(int(n->Parent->Children.indexOf(n)) + 1))));
    return key;
}

// ---- Saving

QVariantMap TUserRights::userRow(const TUserNode *node) const
{
    // The password is left out on purpose: this row also serves as the baseline and as the list of
    // columns to load, and saveUsers adds UserPassword only when there is something to write.
    QVariantMap row;
    row.insert(QStringLiteral("UserName"), node->Name);
    row.insert(QStringLiteral("ParentUserName"), node->Parent ? QVariant(node->Parent->Name) : QVariant());
    row.insert(QStringLiteral("Enabled"), node->Rec.Enabled);
    row.insert(QStringLiteral("Position"),
               node->Level == User && node->Parent ? node->Parent->Rec.Position : node->Rec.Position);
    row.insert(QStringLiteral("NodeLevel"), node->Level);
    return row;
}

QVariantMap TUserRights::functionRow(const TFunctionNodeRec *n) const
{
    const QString type = n->NodeType.toUpper();
    // Rows of type F, E and Q are written as menu items whatever their MenuItem flag says; other
    // types keep theirs.
    const bool menuType = type == QLatin1String("F") || type == QLatin1String("E") || type == QLatin1String("Q");
    QString hidden = n->Hidden;
    // Hiding passes down one level when the row is built and leaves the node's own flag alone, so
    // a menu item shows its own setting again once its parent is visible.
    if (IsT(n->MenuItem) && n->Parent && n->Parent != &m_menuRoot && IsT(n->Parent->Hidden))
        hidden = T;
    QVariantMap row;
    // Under the root the stored ParentKey is written, which keeps the original ParentId of a row
    // whose parent was not loaded.
    row.insert(QStringLiteral("ParentId"), n->Parent && n->Parent != &m_menuRoot ? n->Parent->Key : n->ParentKey);
    row.insert(QStringLiteral("Caption"), n->Caption);
    row.insert(QStringLiteral("UserPermissions"), WrittenRightsString(n->UserPermissions));
    row.insert(QStringLiteral("DisableParent"), WrittenRightsString(n->DisableParent));
    row.insert(QStringLiteral("LinkId"), n->LinkId);
    row.insert(QStringLiteral("OptionType"), n->OptionType);
    row.insert(QStringLiteral("NodeType"), type);
    // While rows are being loaded they have no parent yet; the order is empty then, and the caller
    // uses the column names only.
    const QString order = n->Parent ? TreeOrderKey(n) : QString();
    row.insert(QStringLiteral("TreeOrder"), order);
    row.insert(QStringLiteral("CTreeOrder"), order);
    row.insert(QStringLiteral("MenuItem"), menuType ? T : n->MenuItem);
    row.insert(QStringLiteral("name"), n->Name);
    row.insert(QStringLiteral("Transid"), n->TransId);
    row.insert(QStringLiteral("Querymasterid"), n->QueryId);
    row.insert(QStringLiteral("pwidth"), n->Width);
    row.insert(QStringLiteral("FontColor"), n->FontColor);
    row.insert(QStringLiteral("FontName"), n->FontName);
    row.insert(QStringLiteral("FontSize"), n->FontSize);
    row.insert(QStringLiteral("FontStrikeout"), n->FontStrikeOut);
    row.insert(QStringLiteral("Fontunderline"), n->FontUnderLine);
    row.insert(QStringLiteral("Fontitalic"), n->FontItalic);
    row.insert(QStringLiteral("Fontbold"), n->FontBold);
    row.insert(QStringLiteral("Hidden"), hidden);
    return row;
}

void TUserRights::saveUsers(const QString &db, QList<std::pair<TUserNode *, QVariantMap>> &written)
{
    const QString table = QStringLiteral("KORVEXUSERS");
    const QString keyColumn = QStringLiteral("KorvexUsersid");
    // Deletes go first, so that a name freed by a removed user and given to another is not held by
    // two rows in between.
    for (qint64 key : m_removedUsers)
        Run(db, QStringLiteral("DELETE FROM KORVEXUSERS WHERE KorvexUsersid = :k"), {{QStringLiteral("k"), key}});
    for (TUserNode *node : UserNodes()) {
        if (node->Level == User && node->Parent)
            node->Rec.Position = node->Parent->Rec.Position;
        QVariantMap row = userRow(node);
        // A new password enters the row as its hash; the column is absent otherwise, and an update
        // then leaves the stored one alone.
        if (node->Rec.PasswordChanged)
            row.insert(QStringLiteral("UserPassword"), HashPassword(node->Rec.Password));
        if (node->Loaded) {
            UpdateChanged(db, table, keyColumn, node->Rec.Key, row, node->LoadedRow);
        } else {
            QVariantMap inserted = row;
            inserted.insert(keyColumn, node->Rec.Key);
            // For a node not yet stored and without a new password, the insert names the column
            // anyway and writes the known stored value or NULL.
            if (!inserted.contains(QStringLiteral("UserPassword")))
                inserted.insert(QStringLiteral("UserPassword"),
                                node->Rec.StoredPassword ? QVariant(*node->Rec.StoredPassword) : QVariant());
            InsertRow(db, table, inserted);
        }
        // Remembered for SaveAll, which may take the row over as LoadedRow only after the commit.
        written.append({node, row});
    }
}

void TUserRights::saveMenuNodes(const QString &db, QList<std::pair<TFunctionNodeRec *, QVariantMap>> &written)
{
    const QString table = QStringLiteral("KORVEXFUNCTIONS");
    const QString keyColumn = QStringLiteral("KorvexFunctionsId");
    // The added condition keeps the delete to this model's own rows, even if the row has been
    // marked as a library row since it was loaded.
    for (qint64 key : m_removedFunctions)
        Run(db, QStringLiteral("DELETE FROM KORVEXFUNCTIONS WHERE KorvexFunctionsId = :k AND ") + OwnFunctions,
            {{QStringLiteral("k"), key}});
    for (const auto &rec : m_menuNodes) {
        const QVariantMap row = functionRow(rec.get());
        if (rec->Loaded) {
            UpdateChanged(db, table, keyColumn, rec->Key, row, rec->LoadedRow);
        } else {
            QVariantMap inserted = row;
            inserted.insert(keyColumn, rec->Key);
            InsertRow(db, table, inserted);
        }
        written.append({rec.get(), row});
    }
}

// Writes users and menu rows together. If a statement throws, the code after the block is not
// reached, so the change marks, removal lists and snapshots stay as they were and the save can be
// tried again.
void TUserRights::SaveAll(TDatabase &db)
{
    QList<std::pair<TUserNode *, QVariantMap>> users;
    QList<std::pair<TFunctionNodeRec *, QVariantMap>> functions;
    {
        JoinedTransaction guard(db, QStringLiteral("accesscontrol"));
        saveUsers(db.DatabaseName(), users);
        saveMenuNodes(db.DatabaseName(), functions);
        guard.Commit();
    }
    // Committed: what was written is now what the rows hold.
    for (auto &[node, row] : users) {
        if (row.contains(QStringLiteral("UserPassword"))) {
            // take removes the hash from the row before it becomes LoadedRow, so the next new
            // password is again a column without a stored value and is sure to be written. The
            // plain text is cleared once the hash is stored.
            node->Rec.StoredPassword = row.take(QStringLiteral("UserPassword")).toString();
            node->Rec.PasswordChanged = false;
            node->Rec.Password.clear();
        }
        node->Loaded = true;
        node->LoadedRow = row;
    }
    for (auto &[rec, row] : functions) {
        rec->Loaded = true;
        rec->LoadedRow = row;
    }
    // Emptied only now, after the commit; clearing them earlier would lose the deletions if the
    // save failed.
    m_removedUsers.clear();
    m_removedFunctions.clear();
    takeUserBaseline();
    takeMenuBaseline();
}

void TUserRights::takeMenuBaseline()
{
    // Uses the computed row, not the stored one, because HasChanges compares against the same
    // computation.
    for (const auto &rec : m_menuNodes)
        rec->Baseline = functionRow(rec.get());
}

void TUserRights::takeUserBaseline()
{
    for (TUserNode *node : UserNodes())
        node->Baseline = userRow(node);
}

bool TUserRights::HasChanges() const
{
    // Only stored nodes enter these lists, so adding a node and removing it again leaves no change
    // behind.
    if (!m_removedUsers.isEmpty() || !m_removedFunctions.isEmpty())
        return true;
    // A node added since the last load or save has an empty Baseline and counts as a change by
    // itself. A changed password is asked for separately, since userRow does not contain it.
    for (TUserNode *node : UserNodes())
        if (node->Rec.PasswordChanged || node->Baseline.isEmpty() || node->Baseline != userRow(node))
            return true;
    for (const auto &rec : m_menuNodes)
        if (rec->Baseline.isEmpty() || rec->Baseline != functionRow(rec.get()))
            return true;
    return false;
}

} // namespace AccessControl
