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
            m_db.Savepoint(m_name);
        else
            m_db.StartTransaction();
    }
    ~JoinedTransaction()
    {
        if (m_done)
            return;
        try {
            if (m_nested) {
                m_db.RollbackToSavepoint(m_name);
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
            m_db.ReleaseSavepoint(m_name);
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

// One attempt of a write that may be repeated inside the caller's transaction: a savepoint that is rolled back
// unless Release() was called, so a failed attempt leaves nothing behind for the next. Outside a transaction it
// does nothing (each statement commits on its own).
class SavepointGuard
{
public:
    SavepointGuard(TDatabase &db, const QString &name) : m_db(db), m_name(name), m_active(db.InTransaction())
    {
        if (m_active)
            m_db.Savepoint(m_name);
    }
    ~SavepointGuard()
    {
        if (!m_active)
            return;
        try {
            // SQLite may already have ended the transaction (a full disk, an I/O error).
            if (m_db.InTransaction())
                m_db.RollbackToSavepoint(m_name);
        } catch (...) {
            // The connection is unusable; the caller's rollback ends the transaction.
        }
    }
    SavepointGuard(const SavepointGuard &) = delete;
    SavepointGuard &operator=(const SavepointGuard &) = delete;

    void Release()
    {
        if (m_active)
            m_db.ReleaseSavepoint(m_name);
        m_active = false;
    }

private:
    TDatabase &m_db;
    QString m_name;
    bool m_active;
};
