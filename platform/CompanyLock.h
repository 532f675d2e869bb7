#pragma once
// The in-use lock of a database file: an advisory flock on "<name>.ldb" beside it. Every open connection holds
// it shared; deleting or replacing a company takes it exclusively and without waiting, so a database in use is never
// deleted or replaced.
#include <QString>

class CompanyLock
{
public:
    enum class Mode { Shared, Exclusive };

    CompanyLock() = default;
    ~CompanyLock() { Release(); }
    CompanyLock(const CompanyLock &) = delete;
    CompanyLock &operator=(const CompanyLock &) = delete;

    static QString LockFileFor(const QString &databaseFile);

    // Never waits: false when another holder's lock is in the way (or the lock file cannot be made).
    bool TryLock(const QString &databaseFile, Mode mode);
    // The shared lock held becomes exclusive, without waiting: false while any other holder (of this or another
    // process) has the file, and the shared lock is then held again when it can be.
    bool TryUpgrade();
    void Release();
    bool Locked() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};
