#pragma once
// A design-time run of statements that must leave nothing behind: outside a transaction it starts one that is rolled
// back when the scope ends (the rows fetched stay in the queries); inside the caller's transaction it runs there and
// the caller decides, so statements of one run see each other's work.
#include "platform/TDatabase.h"
#include "platform/TransactionGuard.h"

#include <optional>

class RolledBackRun
{
public:
    explicit RolledBackRun(const QString &databaseName)
    {
        TDatabase *db = TDatabase::Find(databaseName);
        if (db && db->Connected() && !db->InTransaction())
            m_own.emplace(*db);
    }

private:
    std::optional<TransactionGuard> m_own;   // never committed
};
