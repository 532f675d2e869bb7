/*
 * Picks the concrete store type for a store class name and binds it to a database connection. The
 * tree kind also needs its depth, which is read from the definition tables while the store is
 * being made. Sub-form frames are a separate, later step, fed by a query that the caller has
 * already opened.
 */
#include "docstore/StoreFactory.h"

#include "docstore/uStoreAccount.h"
#include "docstore/uStoreData.h"
#include "docstore/uStoreTree.h"
#include "docstore/uStoreVoucher.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"

int TreeLevels(const QString &transId, const QString &databaseName)
{
    TQuery q(nullptr, databaseName);
    q.SetSQL(QStringLiteral("select * from treedef where lcase(transid)=:s"));
    // Both sides are lower-cased but not trimmed, so a type with stray blanks finds no row and
    // counts as depth 0.
    q.ParamByName(QStringLiteral("s")).SetAsString(transId.toLower());
    q.Open();
    return q.Eof() ? 0 : int(q.FieldByName(QStringLiteral("nooflevels")).AsInteger());
}

std::unique_ptr<TStoreData> CreateStore(const QString &storeClass, const QString &transId, const QString &databaseName)
{
    const QString kind = storeClass.trimmed().toLower();
    if (kind.isEmpty() || kind == u"default") {
        auto store = std::make_unique<TStoreData>();
        store->SetDatabaseName(databaseName);
        return store;
    }
    if (kind == u"voucher") {
        auto store = std::make_unique<TStoreVoucher>();
        store->SetDatabaseName(databaseName);
        return store;
    }
    if (kind == u"treedoc") {
        auto store = std::make_unique<TStoreTree>();
        store->SetDatabaseName(databaseName);
        store->NoOfLevels = TreeLevels(transId, databaseName);
        return store;
    }
    if (kind == u"account") {
        auto store = std::make_unique<TStoreAccount>();
        store->SetDatabaseName(databaseName);
        return store;
    }
    throw Exception(QStringLiteral("Store class ") + storeClass + QStringLiteral(" is not supported"));
}

void AddSubFrames(TStoreData &store, TQuery &subForms)
{
    // Reads from the query's current row and leaves it at the end. Each row adds one entry to both
    // frame lists, which keeps a frame and its parent at matching positions.
    for (; !subForms.Eof(); subForms.Next()) {
        store.SubFrames << subForms.FieldByName(QStringLiteral("frameno")).AsString();
        store.ParentFrames << subForms.FieldByName(QStringLiteral("Basedonframe")).AsString();
        store.CheckParentRowColumn(subForms.FieldByName(QStringLiteral("savetablename")).AsString());
    }
}
