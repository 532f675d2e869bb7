#pragma once
// A save as a scope: the guard starts the transaction (BEGIN IMMEDIATE) and rolls it back in its destructor
// unless Commit() was called, so an exception never leaves a transaction open or half written.
#include "platform/TDatabase.h"

class TransactionGuard
{
public:
    explicit TransactionGuard(TDatabase &db) : m_db(db) { m_db.StartTransaction(); }
    ~TransactionGuard()
    {
        if (m_done)
            return;
        try {
            m_db.Rollback();
        } catch (...) {
            // The connection is unusable; nothing more can be undone here.
        }
    }
    TransactionGuard(const TransactionGuard &) = delete;
    TransactionGuard &operator=(const TransactionGuard &) = delete;

    void Commit()
    {
        m_db.Commit();
        m_done = true;
    }

private:
    TDatabase &m_db;
    bool m_done = false;
};
