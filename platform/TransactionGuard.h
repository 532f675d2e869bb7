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

// A save that may run inside a caller's transaction: outside one it is a TransactionGuard; inside one it is a
// savepoint, so that a failure undoes this save alone and the caller's transaction decides about the rest.
class JoinedTransaction
{
public:
    JoinedTransaction(TDatabase &db, const QString &name) : m_db(db), m_name(name), m_nested(db.InTransaction())
    {
        if (m_nested)
            m_db.ExecSQL(QStringLiteral("SAVEPOINT ") + m_name);
        else
            m_db.StartTransaction();
    }
    ~JoinedTransaction()
    {
        if (m_done)
            return;
        try {
            if (m_nested) {
                m_db.ExecSQL(QStringLiteral("ROLLBACK TO ") + m_name);
                m_db.ExecSQL(QStringLiteral("RELEASE ") + m_name);
            } else {
                m_db.Rollback();
            }
        } catch (...) {
            // The connection is unusable; nothing more can be undone here.
        }
    }
    JoinedTransaction(const JoinedTransaction &) = delete;
    JoinedTransaction &operator=(const JoinedTransaction &) = delete;

    void Commit()
    {
        if (m_nested)
            m_db.ExecSQL(QStringLiteral("RELEASE ") + m_name);
        else
            m_db.Commit();
        m_done = true;
    }

private:
    TDatabase &m_db;
    QString m_name;
    bool m_nested;
    bool m_done = false;
};
