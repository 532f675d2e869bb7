#include "foundation/uMakeMainMenu.h"

#include "foundation/uDebugForm.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/TQuery.h"

#include <QHash>
#include <QSet>

#include <algorithm>

void TMakeMainMenu::LoadMenuRows()
{
    if (TraceOn())
        Trace("# 1#Getting menu options");
    Nodes.clear();
    Captions.clear();
    TreeOrders.clear();
    OptionTypes.clear();

    // Only the top user sees every row; any other user needs a permission position to see any.
    const bool topUser = UserName.trimmed().toLower() == QLatin1String("korvex");
    if (!topUser && Position < 1)
        return;

    TQuery query(nullptr, DatabaseName);
    query.SetSQL("SELECT Trim(Caption) AS Cap, TreeOrder, CTreeOrder, OptionType, Transid, Querymasterid, NodeType, "
                 "KorvexFunctionsId, ParentId, LinkId, Hidden, UserPermissions, DisableParent FROM KORVEXFUNCTIONS "
                 "WHERE (FROMLIBRARY<>'T' OR FROMLIBRARY IS NULL) AND MENUITEM = 'T' "
                 "ORDER BY TreeOrder, KorvexFunctionsId");
    query.Open();

    // Every menu row is walked, the ones the user may not see too, so that a hidden row takes its subtree
    // with it even when the user has no right on the hidden row itself.
    QSet<RecordId> leftOut;
    for (query.First(); !query.Eof(); query.Next()) {
        const RecordId id = query.FieldByName("KorvexFunctionsId").AsInteger();
        const RecordId parentId = query.FieldByName("ParentId").AsInteger();
        const bool hidden = IsYesFlag(query.FieldByName("Hidden").AsString()) || leftOut.contains(parentId);
        if (hidden)
            leftOut.insert(id);
        if (!topUser && !Granted(query.FieldByName("UserPermissions").AsString(),
                                 query.FieldByName("DisableParent").AsString(), Position))
            continue;

        const QString caption = query.FieldByName("Cap").AsString().trimmed();
        const QString optionType = query.FieldByName("OptionType").AsString();
        if (!hidden) {
            TFunctionNodeRec rec;
            rec.FunctionId = id;
            rec.Caption = caption;
            rec.ParentId = parentId;
            rec.LinkId = query.FieldByName("LinkId").AsString();
            rec.NodeType = query.FieldByName("NodeType").AsString();
            rec.OptionType = optionType;
            rec.TransId = query.FieldByName("Transid").AsString();
            rec.QueryId = query.FieldByName("Querymasterid").AsInteger();
            Nodes.append(rec);
        }
        // The lists hold the texts as stored: a list entry may hold line breaks, so none are encoded.
        Captions.append(caption);
        TreeOrders.append(query.FieldByName("CTreeOrder").AsString());
        OptionTypes.append(optionType);
    }
    query.Close();
}

int NodeImageIndex(const QString &nodeType, bool expanded)
{
    const QString type = nodeType.toLower();
    if (type == "e")
        return 2;
    if (type == "q")
        return 4;
    if (type == "f")
        return expanded ? 5 : 1;
    if (type == "b" || type == "s")
        return 3;
    return 0;
}

QString TMenuTree::MenuPath(int item) const
{
    QStringList captions;
    // Parents always come before their children, so the walk ends.
    for (int i = item; i >= 0 && i < Items.size(); i = Items[i].Parent)
        captions.prepend(Items[i].Rec.Caption);
    return captions.join(QLatin1Char('\\'));
}

TMenuTree BuildMenuTree(const QList<TFunctionNodeRec> &nodes)
{
    TMenuTree tree;
    QHash<RecordId, int> itemOfId;
    QList<int> options;
    for (const TFunctionNodeRec &rec : nodes) {
        if (rec.NodeType == "B" || rec.NodeType == "S")
            continue;
        TMenuTreeItem item;
        item.Rec = rec;
        item.Parent = rec.ParentId == 0 ? -1 : itemOfId.value(rec.ParentId, -1);
        item.Image = NodeImageIndex(rec.NodeType);
        const int index = int(tree.Items.size());
        tree.Items.append(item);
        // The first row of an id keeps it; the lookup sees only rows already in the tree.
        if (!itemOfId.contains(rec.FunctionId))
            itemOfId.insert(rec.FunctionId, index);
        if (rec.NodeType == "E" || rec.NodeType == "R" || rec.NodeType == "Q")
            options.append(index);
    }

    std::stable_sort(options.begin(), options.end(), [&](int a, int b) {
        return tree.Items[a].Rec.Caption.compare(tree.Items[b].Rec.Caption, Qt::CaseInsensitive) < 0;
    });
    for (int index : options) {
        const TFunctionNodeRec &rec = tree.Items[index].Rec;
        tree.OptionSearchList.append(rec.Caption + " - " + rec.NodeType);
        tree.OptionItems.append(index);
    }
    return tree;
}
