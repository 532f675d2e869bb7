#pragma once
// The document store of a store class, for the headless document and for link targets alike: "" and "default"
// give the generic store, "voucher" the voucher store, "treedoc" the tree store with the type's TREEDEF depth,
// "account" the account store.
// Any other class is refused: "Store class <class> is not supported".
#include <QString>

#include <memory>

class TQuery;
class TStoreData;

// The store of that class (compared without regard to case) on the connection; a tree store reads its
// NoOfLevels from TREEDEF (0 when the type has no row, so that every save fails the level check).
std::unique_ptr<TStoreData> CreateStore(const QString &storeClass, const QString &transId, const QString &databaseName);
// TREEDEF's NoOfLevels of the type, 0 when it has none.
int TreeLevels(const QString &transId, const QString &databaseName);
// Hands the store the sub-form frames of the rows of an open SUBFORMDEF query, in order: the frame, its based-on
// frame, and whether its save table has a parent-row column.
void AddSubFrames(TStoreData &store, TQuery &subForms);
