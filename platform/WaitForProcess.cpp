/*
 * Runs a process inside a local event loop, which ends when the process finishes or fails to
 * start.
 */
#include "platform/WaitForProcess.h"

#include <QEventLoop>

bool RunToEnd(QProcess &process, const QByteArray &input)
{
    QEventLoop loop;
    bool startFailed = false;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            startFailed = true;
            loop.quit();
        }
    });
    process.start();
    // A failed start may be reported within start() itself, and a quit() before exec() does not
    // stop the loop, so the flag is checked first.
    if (!startFailed && process.state() != QProcess::NotRunning) {
        if (!input.isEmpty())
            process.write(input);
        // Gives the program end of input; one that reads to the end would otherwise never finish.
        process.closeWriteChannel();
        loop.exec();
    }
    return !startFailed;
}
