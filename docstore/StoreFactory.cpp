#include "docstore/StoreFactory.h"

#include "docstore/uStoreVoucher.h"
#include "platform/Exception.h"

std::unique_ptr<TStoreData> CreateStore(const QString &storeClass)
{
    const QString kind = storeClass.trimmed().toLower();
    if (kind.isEmpty() || kind == u"default")
        return std::make_unique<TStoreData>();
    if (kind == u"voucher")
        return std::make_unique<TStoreVoucher>();
    throw Exception(QStringLiteral("Store class ") + storeClass + QStringLiteral(" is not supported"));
}
