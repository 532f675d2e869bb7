#pragma once
// The fields of an open entry document for the query engine: IDocumentFields over the screen manager that
// entry/EntryHooks.h hands over.
#include "query/IDocumentFields.h"

#include <QPointer>

class TICManager;

class TICManagerFields : public IDocumentFields
{
public:
    explicit TICManagerFields(TICManager &manager);

    TDocumentFieldValue GetFieldValue(const QString &name, int row) override;
    void SetFieldValue(const QString &name, int row, const QString &value) override;
    void FireSql(const QString &name, const QString &sql) override;

private:
    TICManager &m_manager;
};
