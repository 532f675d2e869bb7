#include "platform/ui/ProgramPrinter.h"

#include <QDir>
#include <QPrinter>

namespace {

struct PdfJobs
{
    QString folder;
    int count = 0;
};

PdfJobs &Jobs()
{
    static PdfJobs jobs;
    return jobs;
}

} // namespace

QPrinter &ProgramPrinter()
{
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

void SetProgramPrinterPdfFolder(const QString &folder)
{
    Jobs().folder = folder;
    Jobs().count = 0;
    if (folder.isEmpty())
        ProgramPrinter().setOutputFileName(QString());
}

QString BeginProgramPrinterJob()
{
    PdfJobs &jobs = Jobs();
    if (jobs.folder.isEmpty())
        return QString();
    const QString file = QDir(jobs.folder).filePath(QStringLiteral("job%1.pdf").arg(++jobs.count));
    ProgramPrinter().setOutputFormat(QPrinter::PdfFormat);
    ProgramPrinter().setOutputFileName(file);
    return file;
}
