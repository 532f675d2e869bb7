#include "demo/DemoManufacturing.h"

#include "docstore/uDbCall.h"
#include "docstore/uStoreData.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"

#include <QObject>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

const QString Character = QStringLiteral("Character");
const QString Numeric = QStringLiteral("Numeric");
const QString ItemTree = QStringLiteral("Item Tree");
const QString RunMrp = QStringLiteral("Run MRP");
// The items a bill, a demand or the bill window's item choice may name: the item tree's items, not its groups.
const QString ItemList = QStringLiteral("Select ITEMMASTERID, ITEMID from ITEMMASTER where MSTATUS = 'a' order by ITEMID");

constexpr int TreeHalf = 400;   // the tree window draws the tree in the left half of the 800-pixel-wide design

// A look-up over the item tree's items: the field keeps the item's ITEMMASTERID, its code is shown.
void ItemLookUp(TDesignerField *field)
{
    field->ModeOfEntry = QStringLiteral("From ") + ItemTree;
    field->SourceTable = QStringLiteral("ITEMMASTER");
    field->SourceField = QStringLiteral("ITEMID");
    field->SourceKey = TrueText;
    field->BUILDSQL = FalseText;
    field->SQL = ItemList;
}

// The item tree: groups with their items, the code of each on its node; an item's safety stock and order multiple
// are what the requirements run plans with.
std::unique_ptr<DemoDesign> ItemTreeDesign()
{
    auto d = std::make_unique<DemoDesign>(ItemTreeTransId, ItemTree, QString::number(MastersFolderId));
    d->Document.STORECLASS = QStringLiteral("treedoc");
    TDesignerFrame *frame = d->AddFrame(QStringLiteral("Item"), QStringLiteral("ITEMMASTER"), 400);
    frame->Bounds.setWidth(TreeHalf);
    d->AddField(frame, QStringLiteral("ITEMID"), QStringLiteral("Item"), Character, 30, 0, QRect(130, 20, 220, 20))->AllowEmpty =
        FalseText;
    TDesignerField *status = d->AddField(frame, QStringLiteral("MSTATUS"), QStringLiteral("Status"), Character, 1, 0,
                                         QRect(130, 50, 40, 20));
    status->ModeOfEntry = QStringLiteral("From List");
    status->FromListValues = {QStringLiteral("g"), QStringLiteral("a")};
    d->AddField(frame, QStringLiteral("MPARENT"), QStringLiteral("Parent"), Numeric, 15, 0, QRect(130, 80, 120, 20));
    d->AddField(frame, QStringLiteral("SafetyStock"), QStringLiteral("Safety Stock"), Numeric, 12, 2, QRect(130, 110, 120, 20));
    d->AddField(frame, QStringLiteral("LotSize"), QStringLiteral("Lot Size"), Numeric, 12, 2, QRect(130, 140, 120, 20));
    d->AddTreeButtons();
    d->LayOut();
    return d;
}

// The bills of material, one tree per bill on BOMTREE: the item of each row (a look-up of the item tree), its
// quantity per unit of the row above, the bill it belongs to and the bill it was copied from. The hidden field
// OPENBOM, which is not saved, holds the item list of the window's "choose a bill" dialog.
std::unique_ptr<DemoDesign> BomDesign()
{
    auto d = std::make_unique<DemoDesign>(BomTransId, QStringLiteral("Bill of Materials"), QString::number(MastersFolderId));
    d->Document.STORECLASS = QStringLiteral("treedoc");
    TDesignerFrame *frame = d->AddFrame(QStringLiteral("Component"), QStringLiteral("BOMTREE"), 400);
    frame->Bounds.setWidth(TreeHalf);
    TDesignerField *item = d->AddField(frame, QStringLiteral("ITEMID"), QStringLiteral("Item"), Character, 30, 0,
                                       QRect(130, 20, 220, 20));
    ItemLookUp(item);
    d->AddField(frame, QStringLiteral("BOMQTY"), QStringLiteral("Quantity"), Numeric, 12, 2, QRect(130, 50, 120, 20));
    d->AddField(frame, QStringLiteral("BOMID"), QStringLiteral("BOM"), Character, 20, 0, QRect(130, 80, 150, 20));
    d->AddField(frame, QStringLiteral("SOURCEBOMID"), QStringLiteral("Source BOM"), Character, 20, 0, QRect(130, 110, 150, 20));
    d->AddField(frame, QStringLiteral("EXTERNALBOM"), QStringLiteral("Included"), Character, 1, 0, QRect(130, 140, 40, 20));
    d->AddField(frame, QStringLiteral("Mparent"), QStringLiteral("Parent"), Numeric, 15, 0, QRect(130, 170, 120, 20));
    d->AddField(frame, QStringLiteral("MSTATUS"), QStringLiteral("Status"), Character, 1, 0, QRect(130, 200, 40, 20));
    TDesignerField *choice = d->AddField(frame, QStringLiteral("OPENBOM"), QStringLiteral("Open BOM"), Character, 30, 0,
                                         QRect(130, 230, 150, 20));
    choice->SaveValue = FalseText;
    choice->SetHidden(TrueText);
    choice->BUILDSQL = FalseText;
    choice->SQL = ItemList;
    d->AddButtons({{"btnNewBOM", "NewBOM"},
                   {"btnOpenBOM", "OpenBOM"},
                   {"btnNew", "&New"},
                   {"btnSave", "&Save"},
                   {"btnDelete", "&Delete"},
                   {"btnCopy", "Copy"},
                   {"btnCopyChildren", "Copy Children"},
                   {"btnPaste", "Paste"},
                   {"btnUpdateBOM", "UpdateBOM"},
                   {"btnExpand", "Expand/Collapse"},
                   {"btnClose", "&Close"}});
    d->LayOut();
    return d;
}

// A demand: the quantity of an item wanted on a date.
std::unique_ptr<DemoDesign> DemandDesign()
{
    auto d = std::make_unique<DemoDesign>(DemandTransId, QStringLiteral("Demand"), QString::number(TransactionsFolderId));
    TDesignerFrame *frame = d->AddFrame(QStringLiteral("Demand"), QStringLiteral("DEMAND"), 400);
    d->AddField(frame, QStringLiteral("DemandDate"), QStringLiteral("Date"), QStringLiteral("Date"), 10, 0,
                QRect(130, 20, 100, 20))
        ->Expression = QStringLiteral("Date()");
    TDesignerField *item = d->AddField(frame, QStringLiteral("ItemId"), QStringLiteral("Item"), Character, 30, 0,
                                       QRect(130, 50, 220, 20));
    ItemLookUp(item);
    item->AllowEmpty = FalseText;
    TDesignerField *qty = d->AddField(frame, QStringLiteral("DemandQty"), QStringLiteral("Quantity"), Numeric, 12, 2,
                                      QRect(130, 80, 120, 20));
    qty->AllowEmpty = FalseText;
    qty->ValidateExpression = QStringLiteral("IIF(DemandQty > 0,{T},{Quantity must be above 0})");
    d->AddDefaultButtons();
    d->LayOut();
    return d;
}

// One value of a document: its text, and the record id it stands for when the field is a look-up.
struct Value
{
    QString field, text;
    double id = 0;
};

// A document entered through the headless document (the tree store for a tree type) in its own savepoint.
void EnterDocument(const QString &databaseName, const QString &transId, const QList<Value> &values)
{
    JoinedTransaction transaction(DemoConnection(databaseName), QStringLiteral("demoentry"));
    TDbCall call;
    call.DatabaseName = databaseName;
    call.SetTransId(transId);
    for (const Value &v : values)
        if (v.id != 0)
            call.Store->StoreFieldByName(v.field, 1, v.text, QString(), v.id, 0, 0);
        else
            call.Store->StoreFieldByName(v.field, 1, v.text);
    call.SaveDocument();
    if (!call.ValidationText.isEmpty())
        throw Exception(QStringLiteral("%1 was not entered: %2").arg(values.value(0).text, call.ValidationText));
    transaction.Commit();
}

double ItemId(const QString &databaseName, const QString &code)
{
    return DemoMasterId(databaseName, QStringLiteral("ITEMMASTER"), QStringLiteral("ITEMID"), code);
}

// The tree definitions (no designer writes one): the item tree of four levels with the code on each node, and the
// bills of ten levels, each row's item on its node and the bills' inner rows shown.
void AddTreeDefinition(const QString &databaseName, const QString &transId, int levels, const QString &secondary,
                       const QString &treeType)
{
    TQuery q(nullptr, databaseName);
    q.SetSQL(QStringLiteral("INSERT INTO TREEDEF (transid, nooflevels, FontName, FontSize, PrimaryField, SecondaryField, "
                            "TreeType, EXPAND) VALUES (:t, :n, 'DejaVu Sans', 9, 'ITEMID', :s, :k, 'T')"));
    q.ParamByName(QStringLiteral("t")).SetAsString(transId);
    q.ParamByName(QStringLiteral("n")).SetAsInteger(levels);
    q.ParamByName(QStringLiteral("s")).SetAsString(secondary);
    q.ParamByName(QStringLiteral("k")).SetAsString(treeType);
    q.ExecSQL();
}

struct DemoItem
{
    const char *code, *group;   // a group has none
};

const DemoItem Items[] = {{"Finished Goods", nullptr},  {"Garden Bench", "Finished Goods"},
                          {"Sub-assemblies", nullptr},  {"Bench Frame", "Sub-assemblies"},
                          {"Raw Materials", nullptr},   {"Plank 2\"x4\"; {pine}", "Raw Materials"},
                          {"Steel Leg", "Raw Materials"}, {"Screw M6", "Raw Materials"}};

void EnterItems(const QString &databaseName)
{
    for (const DemoItem &item : Items) {
        const double parent = item.group ? ItemId(databaseName, QString::fromLatin1(item.group)) : 0;
        EnterDocument(databaseName, ItemTreeTransId,
                      {{QStringLiteral("ITEMID"), QString::fromLatin1(item.code)},
                       {QStringLiteral("MSTATUS"), item.group ? QStringLiteral("a") : QStringLiteral("g")},
                       {QStringLiteral("MPARENT"), QString::number(qint64(parent))}});
    }
}

struct DemoBomRow
{
    const char *item;
    double qty;
    int parent;              // index of the row above in the bill, -1 for the bill's own item
    const char *source;      // the bill the row came from
    const char *included;    // "p" the first row of an included bill, "c" its others, "" the bill's own
};

// A bill's rows saved through the tree store in tree order, each under the row it names.
void EnterBill(const QString &databaseName, const QString &bom, const QList<DemoBomRow> &rows)
{
    // A row's id by its item, which stands once in each of the demo's bills.
    auto rowId = [&](const QString &item) {
        TQuery q(nullptr, databaseName);
        q.SetSQL(QStringLiteral("SELECT BOMTREEID FROM BOMTREE WHERE BOMID = :b AND ITEMID = :i"));
        q.ParamByName(QStringLiteral("b")).SetAsString(bom);
        q.ParamByName(QStringLiteral("i")).SetAsFloat(ItemId(databaseName, item));
        q.Open();
        if (q.Eof())
            throw Exception(QStringLiteral("No row of %1 in the bill %2").arg(item, bom));
        return q.Fields(0).AsFloat();
    };
    for (qsizetype k = 0; k < rows.size(); ++k) {
        const DemoBomRow &r = rows.at(k);
        const QString item = QString::fromUtf8(r.item);
        const bool heads = std::any_of(rows.begin(), rows.end(), [&](const DemoBomRow &o) { return o.parent == k; });
        const double parent = r.parent < 0 ? 0 : rowId(QString::fromUtf8(rows.at(r.parent).item));
        EnterDocument(databaseName, BomTransId,
                      {{QStringLiteral("ITEMID"), item, ItemId(databaseName, item)},
                       {QStringLiteral("BOMQTY"), FloatToText(r.qty)},
                       {QStringLiteral("BOMID"), bom},
                       {QStringLiteral("SOURCEBOMID"), QString::fromLatin1(r.source)},
                       {QStringLiteral("EXTERNALBOM"), QString::fromLatin1(r.included)},
                       {QStringLiteral("Mparent"), QString::number(qint64(parent))},
                       {QStringLiteral("MSTATUS"), heads ? QStringLiteral("g") : QStringLiteral("a")}});
    }
}

// The bills' heads (no designer writes BOMMASTER): which bill makes which item.
void AddBillHead(const QString &databaseName, const QString &bom, const QString &item)
{
    TQuery q(nullptr, databaseName);
    q.SetSQL(QStringLiteral("INSERT INTO BOMMASTER (BOMID, ITEMID) VALUES (:b, :i)"));
    q.ParamByName(QStringLiteral("b")).SetAsString(bom);
    q.ParamByName(QStringLiteral("i")).SetAsFloat(ItemId(databaseName, item));
    q.ExecSQL();
}

// The frame's bill, and the bench's, which includes it twice over as the bill window includes a sub-assembly:
// the frame's rows copied under the bench with their quantities doubled, the first marked "p", the others "c".
void EnterBills(const QString &databaseName)
{
    AddBillHead(databaseName, QStringLiteral("FRAME"), QStringLiteral("Bench Frame"));
    AddBillHead(databaseName, QStringLiteral("BENCH"), QStringLiteral("Garden Bench"));
    EnterBill(databaseName, QStringLiteral("FRAME"),
              {{"Bench Frame", 1, -1, "FRAME", ""}, {"Steel Leg", 2, 0, "FRAME", ""}, {"Screw M6", 4, 0, "FRAME", ""}});
    EnterBill(databaseName, QStringLiteral("BENCH"),
              {{"Garden Bench", 1, -1, "BENCH", ""},
               {"Bench Frame", 2, 0, "FRAME", "p"},
               {"Steel Leg", 4, 1, "FRAME", "c"},
               {"Screw M6", 8, 1, "FRAME", "c"},
               {"Plank 2\"x4\"; {pine}", 3, 0, "", ""}});
}

} // namespace

std::vector<std::unique_ptr<DemoDesign>> DemoManufacturingDesigns()
{
    std::vector<std::unique_ptr<DemoDesign>> designs;
    designs.push_back(ItemTreeDesign());
    designs.push_back(BomDesign());
    designs.push_back(DemandDesign());
    return designs;
}

void MakeDemoManufacturing(const QString &databaseName)
{
    QObject owner;
    QStringList made;
    for (auto &design : DemoManufacturingDesigns()) {
        if (HasDemoType(databaseName, design->Document.TRANSID))
            continue;
        SaveDemoDesign(*design, databaseName, &owner);
        made << design->Document.TRANSID;
    }
    if (made.contains(ItemTreeTransId)) {
        AddTreeDefinition(databaseName, ItemTreeTransId, 4, QStringLiteral("ITEMID"), QStringLiteral("i"));
        SetDemoOptionType(databaseName, ItemTreeTransId, QStringLiteral("TreeDoc"));
        EnterItems(databaseName);
    }
    if (made.contains(BomTransId)) {
        AddTreeDefinition(databaseName, BomTransId, 10, QStringLiteral("BOMID"), QStringLiteral("b"));
        SetDemoOptionType(databaseName, BomTransId, QStringLiteral("TreeDoc"));
        EnterBills(databaseName);
    }
    if (made.contains(DemandTransId))
        EnterDocument(databaseName, DemandTransId,
                      {{QStringLiteral("DemandDate"), ShortDateText(Clock::today())},
                       {QStringLiteral("ItemId"), QStringLiteral("Garden Bench"), ItemId(databaseName, QStringLiteral("Garden Bench"))},
                       {QStringLiteral("DemandQty"), QStringLiteral("5")}});
    AddDemoMenuOptions(databaseName, {{UtilitiesFolderId, RunMrp}});
}

bool LacksDemoManufacturing(const QString &databaseName)
{
    for (const QString &transId : {ItemTreeTransId, BomTransId, DemandTransId})
        if (!HasDemoType(databaseName, transId))
            return true;
    return LacksDemoMenuOption(databaseName, {{UtilitiesFolderId, RunMrp}});
}
