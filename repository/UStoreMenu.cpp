/*
 * Reads and writes the rows of the menu tree in KORVEXFUNCTIONS: the node of a document or query,
 * the buttons below it and the rights each row carries. OpenMenuQueries must run first; then the
 * node is written, then its top-level buttons in order, each before its own drop-down entries. The
 * node writers reset m_records and m_nodeTreeOrder, top-level buttons add their key and rights,
 * and later writers take their parent's key, rights and tree order from there. The free functions
 * use queries of their own and do not depend on that state.
 */
#include "repository/UStoreMenu.h"

#include "designer/DesignObjects.h"
#include "designer/DesignerKeys.h"
#include "designer/ReportButton.h"
#include "designer/Terminology.h"
#include "foundation/MenuRights.h"
#include "platform/Exception.h"
#include "platform/SchemaCatalogue.h"
#include "platform/TQuery.h"
#include "repository/StoreRowValues.h"

#include <QVariant>

#include <algorithm>
#include <cmath>

using namespace StoreRows;

namespace {

const QString FunctionsQuery = QStringLiteral("qryKorvexFunction");
const QString UsersQuery = QStringLiteral("qryKorvexUser");
// The company's own tables: the attached template has tables of the same names.
const QString MainSchema = QStringLiteral("main");

// The result is a single character, so each level of the tree makes a tree order exactly one
// character longer.
QString ChildChar(int n)
{
    return QString(QChar(char16_t(SiblingKeyChar(n))));
}

// Strings pass through EmptyWhenNull before they reach the field; numbers and other types are set
// as they are.
void Set(TQuery &q, const char *column, const QVariant &value)
{
    q.FieldByName(QString::fromLatin1(column)).SetValue(value.typeId() == QMetaType::QString ? EmptyWhenNull(value.toString())
                                                                                           : value);
}

} // namespace

// Gives no value both when the table is missing and when the document has no node, so a caller
// cannot tell the two apart. If several nodes match, the first row read is used.
std::optional<TStoredPermissions> ReadStoredNodePermissions(const QString &databaseName, const QString &transId)
{
    if (!SchemaCatalogue::TableExists(databaseName, QStringLiteral("KORVEXFUNCTIONS"), MainSchema))
        return std::nullopt;
    TQuery q(nullptr, databaseName);
    // The stored TransId is trimmed and upper-cased in the selection and the given one in the
    // code, so "inv1 " finds INV1. Type E is the one WriteDocumentNode writes.
    q.SetSQL(QStringLiteral("SELECT UserPermissions, DisableParent, ParentId, CTreeOrder, Hidden, OptionType "
                            "FROM KORVEXFUNCTIONS WHERE NodeType = 'E' AND UCase(Trim(Transid)) = :t"));
    q.ParamByName(QStringLiteral("t")).SetAsString(transId.trimmed().toUpper());
    q.Open();
    if (q.Eof())
        return std::nullopt;
    auto text = [&](const char *column) { return q.FieldByName(QString::fromLatin1(column)).AsString(); };
    // The texts fill the structure by position, so their sequence must follow the order of its
    // fields.
    return TStoredPermissions{text("UserPermissions"), text("DisableParent"), text("ParentId"),
                              text("CTreeOrder"),      text("Hidden"),        text("OptionType")};
}

// The result is keyed by the trimmed, lower-cased button name, and a lookup has to prepare its
// name the same way. It is empty when the table or the buttons are missing.
QHash<QString, TStoredButton> ReadStoredButtons(const QString &databaseName, const QString &transId)
{
    QHash<QString, TStoredButton> buttons;
    if (!SchemaCatalogue::TableExists(databaseName, QStringLiteral("KORVEXFUNCTIONS"), MainSchema))
        return buttons;
    TQuery q(nullptr, databaseName);
    q.SetSQL(QStringLiteral("SELECT name, LinkId, UserPermissions, DisableParent FROM KORVEXFUNCTIONS "
                            "WHERE NodeType IN ('B', 'S') AND UCase(Trim(Transid)) = :t"));
    q.ParamByName(QStringLiteral("t")).SetAsString(transId.trimmed().toUpper());
    q.Open();
    auto text = [&](const char *column) { return q.FieldByName(QString::fromLatin1(column)).AsString(); };
    // A name that occurs twice keeps the row read last, because insert replaces the earlier entry.
    for (; !q.Eof(); q.Next())
        buttons.insert(text("name").trimmed().toLower(),
                       TStoredButton{text("LinkId"), text("UserPermissions"), text("DisableParent")});
    return buttons;
}

// Adds the entries Print and Preview under the document's Options button where they are missing.
// It does nothing without a TransId, the table or such a button. A second run adds nothing, since
// it finds the captions written by the first.
void AddPrintOptions(const QString &databaseName, const QString &transId, const std::function<qint64()> &newKey)
{
    if (transId.trimmed().isEmpty()
        || !SchemaCatalogue::TableExists(databaseName, QStringLiteral("KORVEXFUNCTIONS"), MainSchema))
        return;
    // Captions are compared without the & that marks a shortcut letter: "&Options " becomes
    // "options".
    const auto bare = [](QString caption) { return caption.remove(u'&').trimmed().toLower(); };
    TQuery q(nullptr, databaseName);
    // The join through the document's own node limits the result to its top-level buttons;
    // drop-down entries have a button as their parent.
    q.SetSQL(QStringLiteral("SELECT b.KorvexFunctionsid AS id, b.Caption, b.Treeorder FROM KORVEXFUNCTIONS b JOIN "
                            "KORVEXFUNCTIONS e ON b.ParentId = e.KorvexFunctionsid WHERE e.NodeType = 'E' AND "
                            "b.NodeType = 'B' AND UCase(Trim(e.Transid)) = :t ORDER BY b.Treeorder"));
    q.ParamByName(QStringLiteral("t")).SetAsString(transId.trimmed().toUpper());
    q.Open();
    // Zero doubles as "not found" and as the loop's condition, so the first matching button in
    // tree order wins.
    qint64 options = 0;
    QString treeOrder;
    for (; !q.Eof() && options == 0; q.Next())
        if (bare(q.FieldByName(QStringLiteral("Caption")).AsString()) == QLatin1String("options")) {
            options = q.FieldByName(QStringLiteral("id")).AsInteger();
            treeOrder = q.FieldByName(QStringLiteral("Treeorder")).AsString();
        }
    q.Close();
    if (options == 0)
        return;
    QStringList captions;
    // The captions serve two ends: they show which entries exist, and their number gives the place
    // of the next one.
    q.SetSQL(QStringLiteral("SELECT Caption FROM KORVEXFUNCTIONS WHERE ParentId = :b AND NodeType = 'S'"));
    q.ParamByName(QStringLiteral("b")).SetAsInteger(options);
    for (q.Open(); !q.Eof(); q.Next())
        captions << bare(q.FieldByName(QStringLiteral("Caption")).AsString());
    q.Close();
    // A new button name goes past every "ButtonN" the type's buttons hold.
    int lastNumber = 0;
    q.SetSQL(QStringLiteral("SELECT name FROM KORVEXFUNCTIONS WHERE NodeType IN ('B', 'S') AND UCase(Trim(Transid)) = :t"));
    q.ParamByName(QStringLiteral("t")).SetAsString(transId.trimmed().toUpper());
    for (q.Open(); !q.Eof(); q.Next()) {
        const QString name = q.FieldByName(QStringLiteral("name")).AsString().trimmed();
        // The digits after the six letters count: "Button12" gives 12, while "ButtonX" converts to
        // 0 and leaves the highest number as it was.
        if (name.startsWith(QLatin1String("button"), Qt::CaseInsensitive))
            lastNumber = std::max(lastNumber, name.mid(6).toInt());
    }
    q.Close();
    // The new row is copied from the Options row itself, which passes on its link, rights, delete
    // marks and font, and its key becomes the parent. Only the key, caption, tree orders and name
    // are bound for each entry.
    q.SetSQL(QStringLiteral(
        "INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsid, ParentId, Caption, NodeType, LinkId, Transid, OptionType, "
        "MenuItem, Treeorder, CTreeorder, UserPermissions, DisableParent, pwidth, CanBeDeleted1, CanBeDeleted2, name, "
        "FontColor, FontName, FontSize, FontStrikeout, Fontunderline, Fontitalic, Fontbold) SELECT :key, "
        "KorvexFunctionsid, :caption, 'S', LinkId, Transid, '', 'F', :treeorder, :ctreeorder, UserPermissions, "
        "DisableParent, 0, CanBeDeleted1, CanBeDeleted2, :name, FontColor, FontName, FontSize, FontStrikeout, "
        "Fontunderline, Fontitalic, Fontbold FROM KORVEXFUNCTIONS WHERE KorvexFunctionsid = :b"));
    for (const QString caption : {QStringLiteral("Print"), QStringLiteral("Preview")}) {
        if (captions.contains(caption.toLower()))
            continue;
        // Added before the tree order is built, so the list size is already the new entry's place
        // counted from 1. With two entries present and Print among them, Preview becomes number 3;
        // with none, Print is 1 and Preview 2.
        captions << caption.toLower();
        // The same statement runs once for each missing entry, so all its parameters are bound
        // again every time.
        q.ParamByName(QStringLiteral("key")).SetAsInteger(newKey());
        q.ParamByName(QStringLiteral("caption")).SetAsString(caption);
        q.ParamByName(QStringLiteral("treeorder")).SetAsString(treeOrder + ChildChar(int(captions.size())));
        q.ParamByName(QStringLiteral("ctreeorder")).SetAsString(treeOrder + ChildChar(int(captions.size())));
        q.ParamByName(QStringLiteral("name")).SetAsString(QStringLiteral("Button") + QString::number(++lastNumber));
        q.ParamByName(QStringLiteral("b")).SetAsInteger(options);
        q.ExecSQL();
    }
}

// Turns the term shown in the designer into the word stored in OptionType. A text that matches no
// term is returned unchanged, with its case.
QString ButtonTypeWord(const QString &optionType)
{
    const QString upper = optionType.toUpper();
    // Holds pointers to the terms, so their values are read at the time of the call and not copied
    // into the table.
    const std::pair<const QString *, const char *> words[] = {
        {&TermMatchForm, "Match"},   {&TermDynamicForm, "Dynamic"}, {&TermSubForm, "SubForm"},
        {&TermFillGrid, "FillGrid"}, {&TermRefQuery, "RefQuery"},   {&TermSearch, "Search"},
        {&TermCopyFrom, "CopyFrom"}};
    // An empty term is skipped; otherwise a button without an option type would match it and be
    // stored with that term's word.
    for (const auto &[term, word] : words)
        if (!term->isEmpty() && upper == term->toUpper())
            return QString::fromLatin1(word);
    return optionType;
}

// Only keeps its arguments and opens nothing. The writers throw until OpenMenuQueries has opened
// both tables.
TStoreMenu::TStoreMenu(const QString &databaseName, QObject *owner, KeySource newKey)
    : m_databaseName(databaseName), m_owner(owner), m_newKey(std::move(newKey))
{
}

// Both tables are checked before either is opened. A missing owner is reported with the same
// message as a missing functions table.
void TStoreMenu::OpenMenuQueries()
{
    if (!m_owner || !SchemaCatalogue::TableExists(m_databaseName, QStringLiteral("KORVEXFUNCTIONS"), MainSchema))
        throw Exception(QStringLiteral("Korvex Functions not Found"));
    if (!SchemaCatalogue::TableExists(m_databaseName, QStringLiteral("KORVEXUSERS"), MainSchema))
        throw Exception(QStringLiteral("Korvex Users not Found"));
    m_functions = TQuery::GetQuery(FunctionsQuery, m_databaseName, m_owner);
    m_functions->Close();
    m_functions->SetDatabaseName(m_databaseName);
    // This result set stays open for the whole save: the writers append to it, and the search for
    // a folder's rights runs over it.
    m_functions->SetSQL(QStringLiteral("SELECT * FROM KORVEXFUNCTIONS ORDER BY TREEORDER"));
    m_functions->Open();
    m_users = TQuery::GetQuery(UsersQuery, m_databaseName, m_owner);
    m_users->Close();
    m_users->SetDatabaseName(m_databaseName);
    // The sort matters to InheritPermissions, which passes over the first row as the top user.
    m_users->SetSQL(QStringLiteral("SELECT * FROM KORVEXUSERS ORDER BY NODELEVEL"));
    m_users->Open();
    // Records left from an earlier node would give new buttons the wrong parent key.
    m_records.clear();
}

TQuery &TStoreMenu::functions() const
{
    // Checked on each use, so a writer called before OpenMenuQueries ends in an exception and not
    // in a null access.
    if (!m_functions || !m_functions->Active())
        throw Exception(QStringLiteral("Korvex Functions not Found"));
    return *m_functions;
}

// Asks the table through a query of its own, which leaves the position in the open functions set
// alone. Only the last character of each child's order is looked at, since what stands before it
// belongs to the folder.
QString TStoreMenu::NextChildTreeOrder(const QString &folderId, const QString &folderTreeOrder) const
{
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(QStringLiteral("SELECT MAX(ASC(MID(CTREEORDER,LEN(CTREEORDER),1))) AS CNT FROM KORVEXFUNCTIONS "
                            "WHERE PARENTID = :folder"));
    q.ParamByName(QStringLiteral("folder")).SetAsString(folderId.trimmed());
    q.Open();
    const qint64 highest = q.Eof() ? 0 : q.FieldByName(QStringLiteral("cnt")).AsInteger();
    return folderTreeOrder + ChildChar(int(highest) + 1);
}

QString TStoreMenu::NodeTreeOrder(const QString &folderId, const QString &loadedFolder,
                                  const QString &storedTreeOrder, const QString &folderTreeOrder) const
{
    // A node that stays in its folder keeps its place there. One that was moved, or that has no
    // stored order, gets a new place among the children of the folder now chosen.
    if (folderId.trimmed() == loadedFolder.trimmed() && !storedTreeOrder.isEmpty())
        return storedTreeOrder;
    return NextChildTreeOrder(folderId, folderTreeOrder);
}

// Both texts hold one character per user position and are changed in place. The first two steps
// supply defaults; the loop then rewrites the DisableParent character of each user but the top one
// from the parent's rights. The UserPermissions text is not touched by the loop.
void TStoreMenu::InheritPermissions(QString &u, QString &d, const rUserPermissions &parent) const
{
    // Copying drops whatever rights came in. The text of T set here is not blank, so the next step
    // leaves it alone.
    if (CopyToMode) {
        u = QString(PermissionPositions, u'T');
        d = QString(PermissionPositions, u'F');
    }
    if (u.trimmed().isEmpty()) {
        u = QString(PermissionPositions, u'T');
        d = QString(PermissionPositions, u' ');
    }
    if (!m_users || !m_users->Active())
        throw Exception(QStringLiteral("Korvex Users not Found"));
    // Without users there are no positions to carry over, and the texts stay as the steps above
    // left them.
    if (m_users->IsEmpty())
        return;
    const QString &pu = parent.UserPermissions;
    const QString &pd = parent.DisableParent;
    // The user set is shared by all calls and stands at its end after the previous one, so it has
    // to be rewound.
    m_users->First();
    m_users->Next();   // the top user (lowest NODELEVEL) is passed over
    for (; !m_users->Eof(); m_users->Next()) {
        const qint64 p = m_users->FieldByName(QStringLiteral("Position")).AsInteger();
        // Positions count from 1. A user whose position lies outside the text's range is skipped,
        // which also keeps the index below from going negative.
        if (p < 1 || p > PermissionPositions)
            continue;
        const qsizetype i = qsizetype(p - 1);
        // A short text is padded with blanks up to the position: "F" with position 4 grows to four
        // characters before the fourth is set.
        if (d.size() <= i)
            d = d.leftJustified(i + 1, u' ');
        const bool granted = RightAt(pu, int(p));
        // Without the right in the parent the character becomes T. With it, the parent's own
        // character is taken over, or a blank where the parent's text is too short. For pd "FT", a
        // granted position 2 gives T and a granted position 3 gives a blank.
        d[i] = granted ? (pd.size() > i ? pd[i] : QChar(u' ')) : QChar(u'T');
    }
}

void TStoreMenu::InheritPermissions(QString &u, QString &d, const QString &folderId)
{
    // If the folder is not found, both of its texts stay empty and the shared overload works from
    // those.
    rUserPermissions folder;
    TQuery &q = functions();
    if (q.Locate(QStringLiteral("KorvexFunctionsId"), folderId.trimmed().toLongLong())) {
        folder.UserPermissions = q.FieldByName(QStringLiteral("UserPermissions")).AsString();
        folder.DisableParent = q.FieldByName(QStringLiteral("DisableParent")).AsString();
    }
    InheritPermissions(u, d, folder);
}

void TStoreMenu::remember(bool topLevel, qint64 key, const QString &u, const QString &d)
{
    // Only top-level buttons can own entries, so only they are recorded. The node sits at index 0,
    // which makes the n-th top-level button written record n; they must therefore be written in
    // the order of their numbers.
    if (topLevel)
        m_records.append({key, u, d});
}

QString TStoreMenu::buttonTreeOrder(bool topLevel, int number, int ownerNumber) const
{
    // With the node at "AB", button 2 gets "AB" and the character for 2; entry 3 below that button
    // gets "AB", the character for 2 and the character for 3.
    if (topLevel)
        return m_nodeTreeOrder + ChildChar(number);
    return m_nodeTreeOrder + ChildChar(ownerNumber) + ChildChar(number);
}

const rUserPermissions &TStoreMenu::parentRecord(bool topLevel, int ownerNumber) const
{
    // A top-level button hangs under the node, an entry under the button whose number it names.
    // The exception covers an entry written before its button. The reference points into
    // m_records, which grows later, so callers take a copy.
    const qsizetype index = topLevel ? 0 : ownerNumber;
    if (index < 0 || index >= m_records.size())
        throw Exception(QStringLiteral("The tool-bar button %1 of this drop-down entry has not been written")
                            .arg(ownerNumber));
    return m_records[index];
}

qint64 TStoreMenu::WriteDocumentNode(const TDocumentNode &node, const QString &folderTreeOrder,
                                     const std::optional<TStoredPermissions> &stored)
{
    QString u = node.UserPermissions;
    QString d = node.DisableParent;
    // Rights that were not edited since loading give way to the ones stored now, so a change made
    // in the table in the meantime is not overwritten with the loaded state.
    const bool changed = u != node.LoadedUserPermissions || d != node.LoadedDisableParent;
    if (stored && !changed) {
        u = stored->UserPermissions;
        d = stored->DisableParent;
    }
    // Runs after the choice above, so the folder's limits apply to edited and stored rights alike.
    InheritPermissions(u, d, node.Folder);
    m_records.clear();
    m_nodeTreeOrder = NodeTreeOrder(node.Folder, node.LoadedFolder, node.StoredTreeOrder, folderTreeOrder);
    const qint64 key = m_newKey(QStringLiteral("KORVEXFUNCTIONS"), QStringLiteral("KorvexFunctionsid"));
    TQuery &q = functions();
    q.Append();
    Set(q, "KorvexFunctionsid", key);
    Set(q, "ParentId", node.Folder.trimmed().toLongLong());
    Set(q, "Caption", node.Caption);
    Set(q, "NodeType", QStringLiteral("E"));
    // For a document node the link and the TransId are the same value; for a button they differ.
    Set(q, "LinkId", node.TransId);
    Set(q, "Transid", node.TransId);
    Set(q, "OptionType", node.OptionType.trimmed().isEmpty() ? QStringLiteral("Entry") : node.OptionType);
    Set(q, "MenuItem", QStringLiteral("T"));
    Set(q, "Treeorder", m_nodeTreeOrder);
    Set(q, "CTreeorder", m_nodeTreeOrder);
    Set(q, "UserPermissions", u);
    Set(q, "DisableParent", d);
    Set(q, "Hidden", TF(ReportFlagOn(node.Hidden)));
    q.Post();
    // Becomes record 0, the parent of the top-level buttons. It holds the rights as written, after
    // the folder's have been worked in, so the buttons inherit those.
    m_records.append({key, u, d});
    return key;
}

qint64 TStoreMenu::WriteButtonNode(const TDesignerButton &button, const QString &transId, const QString &linkId,
                                   const QString &userPermissions, const QString &disableParent)
{
    const bool top = button.TopLevel;
    // A copy, because remember may append to the list this record comes from.
    const rUserPermissions parent = parentRecord(top, button.ParentOrder);
    QString u = userPermissions;
    QString d = disableParent;
    InheritPermissions(u, d, parent);
    // Stays 0 for a drop-down entry and for a button without a parent of positive width. Otherwise
    // the width is a percentage rounded to four decimals: 100 in a parent of 300 gives 33.3333.
    double width = 0;
    // A button as wide as the drawing of its loaded document made it keeps its stored percentage.
    const DesignObject::DrawnPlace &drawn = button.Drawn;
    // Both the button and its parent must still have their drawn widths. Recomputing from whole
    // pixels would shift the stored percentage a little on each save.
    if (top && button.Parent && drawn.Set && drawn.Place.width() == button.Bounds.width()
        && drawn.ParentSize.width() == button.Parent->Bounds.width())
        width = drawn.Width;
    else if (top && button.Parent && button.Parent->Bounds.width() > 0)
        width = std::round(double(button.Bounds.width()) * 100.0 / button.Parent->Bounds.width() * 10000.0) / 10000.0;
    const QString order = buttonTreeOrder(top, button.Order, button.ParentOrder);
    const qint64 key = m_newKey(QStringLiteral("KORVEXFUNCTIONS"), QStringLiteral("KorvexFunctionsid"));
    TQuery &q = functions();
    q.Append();
    Set(q, "KorvexFunctionsid", key);
    Set(q, "ParentId", parent.NodeKey);
    Set(q, "Caption", button.CAPTION);
    // The two types tell the levels apart: ReadStoredButtons reads both, while AddPrintOptions
    // looks for B first and then for S below it.
    Set(q, "NodeType", top ? QStringLiteral("B") : QStringLiteral("S"));
    Set(q, "LinkId", linkId);
    Set(q, "Transid", transId);
    Set(q, "OptionType", ButtonTypeWord(button.OPTIONTYPE));
    Set(q, "MenuItem", QStringLiteral("F"));
    Set(q, "Treeorder", order);
    Set(q, "CTreeorder", order);
    Set(q, "UserPermissions", u);
    Set(q, "DisableParent", d);
    Set(q, "pwidth", width);
    Set(q, "CanBeDeleted1", TF(button.CanBeDeleted1));
    Set(q, "CanBeDeleted2", TF(button.CanBeDeleted2));
    Set(q, "CheckSum", button.CheckSum);
    Set(q, "name", button.Name.trimmed());
    Set(q, "FontColor", button.FontColorText);
    Set(q, "FontName", button.FontName);
    Set(q, "FontSize", button.FontSize);
    Set(q, "FontStrikeout", button.FontStrikeout);
    Set(q, "Fontunderline", First(button.FontUnderline));
    Set(q, "Fontitalic", First(button.FontItalic));
    Set(q, "Fontbold", First(button.FontBold));
    q.Post();
    // Recorded with the final rights once the row is posted, so the entries of this button inherit
    // what was stored for it.
    remember(top, key, u, d);
    return key;
}

qint64 TStoreMenu::WriteQueryNode(const TReport &report, qint64 queryMasterId, const QString &folderTreeOrder)
{
    // Refused before a key is drawn or the records are cleared.
    if (report.Folder.trimmed().isEmpty())
        throw Exception(QStringLiteral("Parent folder cannot be null"));
    QString u = report.UserPermissions;
    QString d = report.DisableParent;
    InheritPermissions(u, d, report.Folder);
    m_records.clear();
    // The report's ParentId is the folder it was loaded from, so an IView that stays there keeps
    // its CTreeOrder.
    m_nodeTreeOrder = NodeTreeOrder(report.Folder, report.ParentId, report.CTreeOrder, folderTreeOrder);
    const qint64 key = m_newKey(QStringLiteral("KORVEXFUNCTIONS"), QStringLiteral("KorvexFunctionsid"));
    TQuery &q = functions();
    q.Append();
    Set(q, "KorvexFunctionsid", key);
    Set(q, "ParentId", report.Folder.trimmed().toLongLong());
    Set(q, "Caption", report.Caption);
    Set(q, "NodeType", QStringLiteral("Q"));
    // The query's key is written twice, as text into LinkId and as a number into Querymasterid.
    Set(q, "LinkId", QString::number(queryMasterId));
    Set(q, "Transid", QString());   // an IView has no TransId
    Set(q, "Querymasterid", queryMasterId);
    Set(q, "OptionType", report.OptionType.trimmed().isEmpty() ? QStringLiteral("Query") : report.OptionType);
    Set(q, "MenuItem", QStringLiteral("T"));
    Set(q, "Treeorder", m_nodeTreeOrder);
    Set(q, "CTreeorder", m_nodeTreeOrder);
    Set(q, "UserPermissions", u);
    Set(q, "DisableParent", d);
    Set(q, "Hidden", TF(ReportFlagOn(report.Hidden)));
    q.Post();
    m_records.append({key, u, d});
    return key;
}

qint64 TStoreMenu::WriteQueryButtonNode(const TReportButton &button, qint64 queryMasterId)
{
    // Repeats the folder test of WriteQueryNode, since a button reaches its folder only through
    // its report, which may be unset.
    if (!button.Report || button.Report->Folder.trimmed().isEmpty())
        throw Exception(QStringLiteral("Parent folder cannot be null"));
    const bool top = button.IsTopLevel;
    const rUserPermissions parent = parentRecord(top, button.OwnerOrder);
    QString u = button.UserPermissions;
    QString d = button.DisableParent;
    InheritPermissions(u, d, parent);
    const QString order = buttonTreeOrder(top, button.ButtonOrder, button.OwnerOrder);
    const qint64 key = m_newKey(QStringLiteral("KORVEXFUNCTIONS"), QStringLiteral("KorvexFunctionsid"));
    TQuery &q = functions();
    q.Append();
    Set(q, "KorvexFunctionsid", key);
    Set(q, "ParentId", parent.NodeKey);
    Set(q, "Caption", button.Caption);
    // Both levels of an IView's buttons share the type O; the level shows only in the parent key
    // and in the length of the tree order.
    Set(q, "NodeType", QStringLiteral("O"));
    Set(q, "LinkId", QString());
    Set(q, "Transid", QString());
    Set(q, "Querymasterid", queryMasterId);
    Set(q, "OptionType", QString());
    Set(q, "MenuItem", QStringLiteral("F"));
    Set(q, "Treeorder", order);
    Set(q, "CTreeorder", order);
    Set(q, "UserPermissions", u);
    Set(q, "DisableParent", d);
    // A button counts as hidden only when its text is TRUE in whatever case, while the node's own
    // flag goes through ReportFlagOn.
    Set(q, "Hidden", TF(button.Hidden.trimmed().toUpper() == QLatin1String("TRUE")));
    Set(q, "pwidth", 0);
    Set(q, "CanBeDeleted1", TF(button.CanBeDeleted1));
    Set(q, "CanBeDeleted2", TF(button.CanBeDeleted2));
    Set(q, "CheckSum", 0);
    Set(q, "FontSize", 0);
    // An IView's button has no font settings of its own, so these columns are filled with empty
    // texts, and size, width and checksum with 0.
    for (const char *column : {"FontColor", "FontName", "FontStrikeout", "Fontunderline", "Fontitalic", "Fontbold"})
        Set(q, column, QString());
    Set(q, "name", button.Name.trimmed());
    Set(q, "SYSTEMBUTTON", TF(button.SystemButton));
    q.Post();
    remember(top, key, u, d);
    return key;
}
