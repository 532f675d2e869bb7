/*
 * Splits commands and appends the file as an argument as the process spool does, but records the
 * result together with the file's bytes instead of running it. Conversions can also leave a
 * prepared output file. The spool installed before is restored on destruction.
 */
#include "platform/RecordingPrintSpool.h"

#include <QFile>
#include <QProcess>

RecordingPrintSpool::~RecordingPrintSpool()
{
    if (m_installed)
        PrintSpool::install(m_previous);
}

void RecordingPrintSpool::installAsService()
{
    if (m_installed)
        return;
    // instance() throws when nothing is installed, so that is checked first; a null pointer is
    // then what gets put back.
    m_previous = PrintSpool::installed() ? &PrintSpool::instance() : nullptr;
    PrintSpool::install(this);
    m_installed = true;
}

void RecordingPrintSpool::Submit(const QString &command, const QString &file, bool removeWhenDone)
{
    Job job;
    job.command = command;
    job.arguments = QProcess::splitCommand(command);
    job.program = job.arguments.isEmpty() ? QString() : job.arguments.takeFirst();
    job.arguments << file;
    job.file = file;
    QFile f(file);
    if (f.open(QIODevice::ReadOnly))
        job.bytes = f.readAll();
    // Closed before the removal below, since Windows does not delete a file that is still open.
    f.close();
    m_jobs.push_back(job);
    if (removeWhenDone)
        QFile::remove(file);
}

bool RecordingPrintSpool::Convert(const QString &command, const QString &file, const QString &folder)
{
    Conversion c;
    c.arguments = QProcess::splitCommand(command);
    c.program = c.arguments.isEmpty() ? QString() : c.arguments.takeFirst();
    c.arguments << file;
    c.file = file;
    c.folder = folder;
    QFile f(file);
    if (f.open(QIODevice::ReadOnly))
        c.bytes = f.readAll();
    m_conversions.push_back(c);
    // The attempt is recorded even when it is answered as not started; no output is written then.
    if (!converterPresent)
        return false;
    if (!convertedName.isEmpty()) {
        QFile out(folder + QLatin1Char('/') + convertedName);
        if (out.open(QIODevice::WriteOnly))
            out.write(convertedBytes);
    }
    return true;
}
