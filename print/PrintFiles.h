#pragma once
// The files of printing: the working folder they live in and the unique spool files of single print jobs.
#include <QByteArray>
#include <QString>

// The program's working folder (ProgramPath of the current values, else the current folder).
QString PrintWorkingFolder();
// A new file "<stem>XXXXXX.txt" in the working folder holding bytes; EInOutError when it cannot be written.
QString WriteUniqueSpool(const QString &stem, const QByteArray &bytes);
// A name from data used as part of a file name: without "/" and "\", ".." and control characters, so the file stays
// in the folder it is put in.
QString FileNamePart(const QString &name);
