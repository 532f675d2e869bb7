/*
 * Hands out one shared high-resolution QPrinter and settles, before each job, whether it writes to
 * a device or a PDF file. PrepareProgramPrinterJob sets the target, the caller then paints, and
 * TellProgramPrinterJob reports a file the user chose; the state in Jobs() links the two.
 */
#include "platform/ui/ProgramPrinter.h"

#include "platform/SavedFile.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

struct PdfJobs
{
    QString folder;
    int count = 0;
    QString chosen;   // the PDF file of the job readied for the user; "" when it goes to a printer
};

PdfJobs &Jobs()
{
    static PdfJobs jobs;
    return jobs;
}

} // namespace

QPrinter &ProgramPrinter()
{
    // Built at the first call rather than at program start, because a QPrinter needs the
    // application object to exist.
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
    // The count rises before it is used, so the first job after a folder is set is job1.pdf.
    const QString file = QDir(jobs.folder).filePath(QStringLiteral("job%1.pdf").arg(++jobs.count));
    ProgramPrinter().setOutputFormat(QPrinter::PdfFormat);
    ProgramPrinter().setOutputFileName(file);
    return file;
}

bool PrepareProgramPrinterJob(const QString &documentName, bool printDialogShown)
{
    PdfJobs &jobs = Jobs();
    // A name left from an earlier job would otherwise be reported for this one.
    jobs.chosen.clear();
    if (!BeginProgramPrinterJob().isEmpty())
        return true;
    QPrinter &printer = ProgramPrinter();
    if (printDialogShown) {
        if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
            jobs.chosen = printer.outputFileName();
        return true;
    }
    if (!QPrinterInfo::availablePrinters().isEmpty()) {
        // A file name left by an earlier PDF job would send this one to a file too.
        printer.setOutputFileName(QString());
        printer.setOutputFormat(QPrinter::NativeFormat);
        return true;
    }
    const QString file = AskSaveFile(QStringLiteral("Print to PDF"), documentName, QStringLiteral("pdf"),
                                     QStringLiteral("PDF files (*.pdf)|*.pdf"));
    if (file.isEmpty())
        return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    jobs.chosen = file;
    return true;
}

void TellProgramPrinterJob()
{
    PdfJobs &jobs = Jobs();
    if (jobs.chosen.isEmpty())
        return;
    const QString file = jobs.chosen;
    jobs.chosen.clear();
    if (QFile::exists(file))
        TellSavedFile(file);
}
