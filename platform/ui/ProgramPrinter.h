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
