/*
 * Runs the print or conversion command as a child process. Submit returns after starting the
 * process; its signals later report failures, delete the spool file if asked and dispose of the
 * process object. Convert instead runs the process to its end and tells its caller the outcome
 * through the result or an exception.
 */
#include "platform/PrintSpool.h"

#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/WaitForProcess.h"

#include <QFile>
#include <QProcess>

#include <atomic>
#include <memory>

namespace {
std::atomic<PrintSpool *> g_spool{nullptr};
}

PrintSpool &PrintSpool::instance()
{
    PrintSpool *spool = g_spool.load();
    if (!spool)
        throw Exception(QStringLiteral("No print spool is installed; the program cannot print text."));
    return *spool;
}

void PrintSpool::install(PrintSpool *spool)
{
    g_spool.store(spool);
}

bool PrintSpool::installed()
{
    return g_spool.load() != nullptr;
}

ProcessPrintSpool::~ProcessPrintSpool() = default;

void ProcessPrintSpool::Submit(const QString &command, const QString &file, bool removeWhenDone)
{
    // "lp -o raw" gives the program "lp" and the arguments "-o", "raw" and the file, so a file
    // name with spaces stays one argument.
    QStringList arguments = QProcess::splitCommand(command);
    const QString program = arguments.isEmpty() ? QString() : arguments.takeFirst();
    arguments << file;

    auto *process = new QProcess;
    ++m_running;
    // Both signal handlers hold copies of end, so the flag is shared: whichever runs first does
    // the clean-up, and a second call cannot lower m_running twice.
    auto ended = std::make_shared<bool>(false);
    auto end = [this, process, file, removeWhenDone, ended] {
        if (*ended)
            return;
        *ended = true;
        --m_running;
        if (removeWhenDone)
            QFile::remove(file);
        // end can run inside one of the process's own signals, where an immediate delete would
        // destroy the object while it is still emitting.
        process->deleteLater();
    };
    QObject::connect(process, &QProcess::errorOccurred, process, [program, end](QProcess::ProcessError error) {
        // A failed start gets no finished signal, so it is ended here; a crash does get one and
        // would otherwise be handled twice.
        if (error != QProcess::FailedToStart)
            return;
        ShowMessage(QStringLiteral("Unable to start the print command ") + program);
        end();
    });
    QObject::connect(process, &QProcess::finished, process, [process, program, end](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0)
            ShowMessage(QStringLiteral("The print command ") + program + QStringLiteral(" failed: ") +
                        QString::fromLocal8Bit(process->readAllStandardError()).trimmed());
        end();
    });
    if (program.isEmpty()) {
        ShowMessage(QStringLiteral("Unable to start the print command ") + program);
        end();
        return;
    }
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    process->start(program, arguments, QIODevice::ReadOnly);
}

bool ProcessPrintSpool::Convert(const QString &command, const QString &file, const QString &folder)
{
    QStringList arguments = QProcess::splitCommand(command);
    const QString program = arguments.isEmpty() ? QString() : arguments.takeFirst();
    if (program.isEmpty())
        return false;
    arguments << file;
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProgram(program);
    process.setArguments(arguments);
    if (!RunToEnd(process))
        return false;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw Exception(QStringLiteral("The conversion command ") + program + QStringLiteral(" failed: ") +
                        QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
    return true;
}
