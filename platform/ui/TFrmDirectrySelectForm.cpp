/*
 * Sets up Qt's file dialog to pick one folder and returns the choice as text with the platform's
 * own separators.
 */
#include "platform/ui/TFrmDirectrySelectForm.h"

#include <QDir>
#include <QFileInfo>

TFrmDirectrySelectForm::TFrmDirectrySelectForm(QWidget *parent, const QString &title, const QString &startFolder)
    : QFileDialog(parent, title.isEmpty() ? QStringLiteral("Directory ") : title)
{
    setObjectName(QStringLiteral("TFrmDirectrySelectForm"));
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly, true);
    setAcceptMode(QFileDialog::AcceptOpen);
    // A start path that is empty, missing or names a file gives way to the home folder.
    const bool startExists = !startFolder.isEmpty() && QFileInfo(startFolder).isDir();
    setDirectory(startExists ? startFolder : QDir::homePath());
}

QString TFrmDirectrySelectForm::Execute()
{
    if (exec() != QDialog::Accepted)
        return QString();
    const QStringList chosen = selectedFiles();
    return chosen.isEmpty() ? QString() : QDir::toNativeSeparators(chosen.first());
}
