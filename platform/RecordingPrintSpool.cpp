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
    f.close();
    m_jobs.push_back(job);
    if (removeWhenDone)
        QFile::remove(file);
}
