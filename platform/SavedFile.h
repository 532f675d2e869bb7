#pragma once
// Files the user exports or prints to: a save dialog that starts in the user's documents folder with a suggested
// name, and afterwards the file opened with the desktop's program, or, when none opens it, its place told.
#include <QString>

// The file the user chose, ending in "." + extension; "" when the dialog was cancelled. name is the suggested file
// name without its extension and without a folder part ("export" when it is empty).
QString AskSaveFile(const QString &title, const QString &name, const QString &extension, const QString &filter);

// The desktop's program opens the file; when none does, the message "File saved at " + the file.
void OpenSavedFile(const QString &file);

// The message "File saved at " + the file.
void TellSavedFile(const QString &file);
