/*
 * Lets one process per user own an instance name. Claim() settles the ownership with a lock file,
 * Listen() then opens a local socket under the matching name, and NotifyRunning() is the other
 * side, run by a process that lost the claim. Listen() depends on an earlier successful Claim() on
 * the same object.
 */
#include "platform/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <unistd.h>

namespace {

QString runtimeFolder()
{
    // The temporary folder is the fallback when the platform names no runtime folder. Users may
    // share it, and the user id in the file names keeps them apart there.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QDir::tempPath() : folder;
}

} // namespace

QString SingleInstance::InstanceName()
{
    const QString configured = qEnvironmentVariable("KORVEX_INSTANCE");
    return configured.isEmpty() ? QStringLiteral("Korvex") : configured;
}

QString SingleInstance::UserInstanceName(const QString &instanceName)
{
    return QStringLiteral("%1-%2").arg(instanceName).arg(::getuid());
}

QString SingleInstance::LockPath(const QString &instanceName)
{
    return QDir(runtimeFolder()).filePath(UserInstanceName(instanceName) + QStringLiteral(".lock"));
}

QString SingleInstance::ServerName(const QString &instanceName)
{
    return QDir(runtimeFolder()).filePath(UserInstanceName(instanceName));
}

SingleInstance::SingleInstance(const QString &instanceName) : m_name(instanceName) {}

// Defined here because the header merely forward-declares the Qt types. Members are destroyed in
// reverse order, so the socket closes before the lock is released.
SingleInstance::~SingleInstance() = default;

SingleInstance::ClaimResult SingleInstance::Claim()
{
    if (m_lock && m_lock->isLocked())
        return First;
    m_lock = std::make_unique<QLockFile>(LockPath(m_name));
    // The lock is held for the program's whole life: only a lock whose process is gone counts as stale.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return First;
    // LockFailedError means that another process holds the file; the remaining errors mean that it
    // could not be made.
    if (m_lock->error() == QLockFile::LockFailedError)
        return AlreadyRunning;
    m_error = QStringLiteral("Unable to create the lock file %1.").arg(LockPath(m_name));
    return LockFailed;
}

bool SingleInstance::Listen()
{
    // Without the lock, the removeServer() below could delete the socket of a running instance.
    if (!m_lock || !m_lock->isLocked())
        return false;
    const QString name = ServerName(m_name);
    // We hold the lock, so a socket file left behind is a crashed instance's.
    QLocalServer::removeServer(name);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer *server = m_server.get();
    QObject::connect(server, &QLocalServer::newConnection, server, [server] {
        while (QLocalSocket *socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] { socket->readAll(); });
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    return m_server->listen(name);
}

bool SingleInstance::NotifyRunning(int timeoutMs) const
{
    // The first instance may be between taking the lock and listening: try again until the deadline.
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(ServerName(m_name));
        if (socket.waitForConnected(int(qMax<qint64>(deadline.remainingTime(), 0))))
            break;
        // The deadline is checked after an attempt, so even a timeout of 0 gets one.
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    socket.write(m_name.toUtf8() + '\n');
    // Writing is given at least 100 ms, even when connecting used up the time.
    const bool sent = socket.waitForBytesWritten(int(qMax<qint64>(deadline.remainingTime(), 100)));
    socket.disconnectFromServer();
    return sent;
}
