#pragma once
// One running Korvex per user and instance name. The first start holds a lock file in the user's runtime folder
// and listens on a local socket; a later start finds the lock taken, sends the instance name to the socket and
// ends. The first instance reads and ignores what it is sent. A lock left by a crashed process does not block:
// the lock file names its process, and a lock whose process is gone is taken over.
//
//   SingleInstance single;                 // before any application object
//   if (single.Claim() == SingleInstance::AlreadyRunning) {
//       QCoreApplication app(argc, argv); single.NotifyRunning(); return 0;
//   }
//   QApplication app(argc, argv);
//   single.Listen();
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

class SingleInstance
{
public:
    // The instance name: the environment variable KORVEX_INSTANCE, else "Korvex".
    static QString InstanceName();
    // "<name>-<uid>", the name of the lock and of the socket.
    static QString UserInstanceName(const QString &instanceName);
    static QString LockPath(const QString &instanceName);
    static QString ServerName(const QString &instanceName);

    explicit SingleInstance(const QString &instanceName = InstanceName());
    ~SingleInstance();

    enum ClaimResult {
        First,            // this process holds the lock
        AlreadyRunning,   // another live process holds it
        LockFailed        // the lock file cannot be made (runtime folder not writable); error() tells why
    };
    // Takes the lock; needs no application object.
    ClaimResult Claim();
    QString error() const { return m_error; }
    // The first instance listens for later starts (needs the application object). False when it cannot listen.
    bool Listen();
    // A later start: sends the instance name to the first instance. False when it could not be reached.
    bool NotifyRunning(int timeoutMs = 2000) const;

private:
    QString m_name;
    QString m_error;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
};
