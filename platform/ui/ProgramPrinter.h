#pragma once
// The program's one printer: every graphic print to the printer is painted on it, with the set-up the user last
// chose. Tests send each job to a PDF file of its own instead.
#include <QString>

class QPrinter;

QPrinter &ProgramPrinter();

// Every job begun after this call goes to "<folder>/job<n>.pdf", n counting from 1; an empty folder ends that.
void SetProgramPrinterPdfFolder(const QString &folder);
// Called by a print path before it starts a job on ProgramPrinter(): names the job's file when PDF jobs are asked
// for. Answers that file ("" when the job goes to the printer).
QString BeginProgramPrinterJob();

// Readies ProgramPrinter() for a job of the graphic engine. The PDF jobs of tests first. Otherwise, after a print
// dialog (printDialogShown) the printer is as the user left it: a file chosen there makes the job a PDF. Without a
// print dialog and with no printer installed, the job becomes a PDF in the file the user names in a save dialog
// (documentName the suggested name); with a printer the job goes to it. False when the user cancels.
bool PrepareProgramPrinterJob(const QString &documentName, bool printDialogShown);
// After a job readied by PrepareProgramPrinterJob: says where a PDF the user chose was written.
void TellProgramPrinterJob();
