/*
 * Keeps one flock descriptor per object, with m_fd at -1 whenever nothing is held.
 */
#include "platform/CompanyLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

QString CompanyLock::LockFileFor(const QString &databaseFile)
{
    const QFileInfo fi(databaseFile);
    // Only the last suffix is replaced: a.b.mdb gives a.b.ldb.
    return QDir(fi.absolutePath()).filePath(fi.completeBaseName() + QStringLiteral(".ldb"));
}

bool CompanyLock::TryLock(const QString &databaseFile, Mode mode)
{
    // Any lock already held is given up first, so a failed attempt leaves none.
    Release();
    const QByteArray path = QFile::encodeName(LockFileFor(databaseFile));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

bool CompanyLock::TryUpgrade()
{
    if (m_fd < 0)
        return false;
    // Success keeps the same descriptor, now exclusive; after false, Locked tells whether the
    // shared lock survived.
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    // A failed conversion may have dropped the shared lock.
    if (::flock(m_fd, LOCK_SH | LOCK_NB) != 0)
        Release();
    return false;
}

void CompanyLock::Release()
{
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}
