#pragma once
// Another workstation for multi-process tests: an agent program answering one line per command on its standard
// output. Commands are written through at once, so that several agents work at the same time.
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

class AgentProcess
{
public:
    // The program, with these settings added to the test's environment.
    explicit AgentProcess(const QString &program, const QProcessEnvironment &extra = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &key : extra.keys())
            env.insert(key, extra.value(key));
        m_process.setProcessEnvironment(env);
        m_process.setProgram(program);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
    }
    ~AgentProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    AgentProcess(const AgentProcess &) = delete;
    AgentProcess &operator=(const AgentProcess &) = delete;

    void Send(const QString &command)
    {
        m_process.write((command + u'\n').toUtf8());
        m_process.waitForBytesWritten(5000);
    }
    // The next answer line; "died" when the process ended first, "timeout" when none came within the time.
    QString Answer(int msecs = 30000)
    {
        const QDeadlineTimer deadline(msecs);
        while (!m_process.canReadLine()) {
            if (m_process.state() == QProcess::NotRunning)
                return QStringLiteral("died");
            if (deadline.hasExpired())
                return QStringLiteral("timeout");
            m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    // True when an answer is waiting, looking for at most msecs.
    bool HasAnswer(int msecs = 0)
    {
        if (!m_process.canReadLine())
            m_process.waitForReadyRead(msecs);
        return m_process.canReadLine();
    }
    QString Ask(const QString &command)
    {
        Send(command);
        return Answer();
    }
    // What the process wrote after its last whole line.
    QString Pending() { return QString::fromUtf8(m_process.readAll()).trimmed(); }
    // Whether the process ended by a signal (waits for its end).
    bool KilledBySignal()
    {
        m_process.waitForFinished(10000);
        return m_process.state() == QProcess::NotRunning && m_process.exitStatus() == QProcess::CrashExit;
    }

private:
    QProcess m_process;
};
