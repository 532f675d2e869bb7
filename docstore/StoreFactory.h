#pragma once
// The store of a document type by its TRANSDEFMASTER.StoreClass, compared lower-cased: "default" or empty the
// generic store, "voucher" the voucher store. Any other class raises "Store class <class> is not supported".
#include "docstore/uStoreData.h"

#include <QString>
#include <memory>

std::unique_ptr<TStoreData> CreateStore(const QString &storeClass);
