/*
 * Lets the user choose where an export goes and afterwards opens the file or shows its path.
 * Nothing here writes the file, so it must be on disk before OpenSavedFile is called.
 */
#include "platform/SavedFile.h"

#include "platform/Dialogs.h"
#include "platform/Launcher.h"

#include <QDir>
#include <QStandardPaths>

namespace {

QString DocumentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(documents).exists() ? documents : QDir::homePath();
}

} // namespace

QString AskSaveFile(const QString &title, const QString &name, const QString &extension, const QString &filter)
{
    const QString suffix = u'.' + extension;
    const QString start = QDir(DocumentsFolder()).filePath((name.trimmed().isEmpty() ? QStringLiteral("export") : name.trimmed()) + suffix);
    QString file = Dialogs::instance().SaveFileName(title, start, filter);
    if (file.isEmpty())
        return file;
    // Some names come back without the extension: for "pdf", "report" becomes "report.pdf", while
    // "report.PDF" is left alone.
    if (!file.endsWith(suffix, Qt::CaseInsensitive))
        file += suffix;
    return file;
}

void OpenSavedFile(const QString &file)
{
    if (!Launcher::instance().OpenDocument(file))
        TellSavedFile(file);
}

void TellSavedFile(const QString &file)
{
    ShowMessage(QStringLiteral("File saved at ") + QChar(13) + QDir::toNativeSeparators(file));
}
