#pragma once
// The demo company's manufacturing, made as a designer and a user make it: "Item Tree" (folder "Masters"), the items
// under their groups on ITEMMASTER in the tree window; "Bill of Materials" (folder "Masters") on BOMTREE, the bill
// "BENCH" of the garden bench holding the bill "FRAME" of its sub-assembly; "Demand" (folder "Transactions") on
// DEMAND with a demand for benches; and "Run MRP" (folder "Utilities"), which plans the bill's items for it.
//
// A type the company already holds is left as it is, with its documents; a type made by this run gets its documents.
#include "demo/DemoDocuments.h"

#include <QString>

#include <memory>
#include <vector>

inline const QString ItemTreeTransId = QStringLiteral("ITMT");
inline const QString BomTransId = QStringLiteral("BOM");
inline const QString DemandTransId = QStringLiteral("DMND");

// The designs: the item tree, the bills of material (which look its items up) and the demand.
std::vector<std::unique_ptr<DemoDesign>> DemoManufacturingDesigns();

// Makes what the company lacks of the above on its open connection, inside the caller's transaction. A failed save
// raises Exception with the writer's messages.
void MakeDemoManufacturing(const QString &databaseName);

// Whether the company lacks one of the types or the "Run MRP" option.
bool LacksDemoManufacturing(const QString &databaseName);
