#pragma once
// The menu builder: the menu rows of KORVEXFUNCTIONS that the signed-in user may see, as node records in tree
// order, and the menu tree the explorer shows (parents, images, the option search list). The explorer window
// renders a TMenuTree; it holds no widgets here.
#include "foundation/CurrentValues.h"
#include "foundation/MenuRights.h"

#include <QList>
#include <QString>
#include <QStringList>

// One menu node, read from one KORVEXFUNCTIONS row.
struct TFunctionNodeRec
{
    RecordId FunctionId = 0;    // KorvexFunctionsId
    QString Caption;            // trimmed
    RecordId ParentId = 0;      // 0 at the top
    QString LinkId;
    QString NodeType;           // "F" folder, "E" entry, "Q" query, "R" report, "B"/"S" not menu nodes
    QString OptionType;         // handed to DispatchOption
    QString TransId;
    RecordId QueryId = 0;       // QueryMasterId
};

class TMakeMainMenu
{
public:
    // The caller sets the signed-in user from the data module (TPDM.UserName, TPDM.Position). Only the top
    // user "korvex" sees every row; any other user sees the rows granted to a position from 1 on.
    QString DatabaseName = QStringLiteral("KorvexPDM");
    QString UserName;
    int Position = 0;

    // Filled by LoadMenuRows: the rows the user may see without hidden rows and their subtrees, in tree order.
    QList<TFunctionNodeRec> Nodes;
    // One entry per menu row read, hidden or not, kept in step: caption, tree-order text, option type.
    QStringList Captions;
    QStringList TreeOrders;
    QStringList OptionTypes;

    void LoadMenuRows();
};

// Image index of a node type: "e" 2, "q" 4, "f" 1 (5 while expanded), "b" and "s" 3, any other 0.
int NodeImageIndex(const QString &nodeType, bool expanded = false);

struct TMenuTreeItem
{
    TFunctionNodeRec Rec;
    int Parent = -1;            // index of the parent item, -1 at the top level
    int Image = 0;
};

struct TMenuTree
{
    QList<TMenuTreeItem> Items;     // in node-list order; a parent always comes before its children
    QStringList OptionSearchList;   // "caption - node type" of the E, R and Q items, sorted by caption
    QList<int> OptionItems;         // the item of each OptionSearchList entry

    // The captions from the top level down to the item, joined by "\": the menu path DispatchOption takes.
    QString MenuPath(int item) const;
};

// The explorer's tree: B and S records are no tree nodes; a record whose parent is not already in the tree
// (parent 0, a B row, a left-out row, a later row, itself) sits at the top level.
TMenuTree BuildMenuTree(const QList<TFunctionNodeRec> &nodes);
