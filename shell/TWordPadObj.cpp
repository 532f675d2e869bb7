/*
 * Checks a document name, creates the document empty when it is missing, and hands its absolute
 * path to the launcher. OpenDocument runs CheckFile first and goes on only when that answers 0;
 * the outcome is returned and also kept in Status. One marker pointer is shared by all instances:
 * a constructor clears it, OpenDocument sets it and a destructor deletes what it points to.
 */
#include "shell/TWordPadObj.h"

#include "platform/Launcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>

namespace {
// The marker made last by any TWordPadObj.
QPointer<QObject> &lastContainer()
{
    static QPointer<QObject> container;
    return container;
}
} // namespace

TWordPadObj::TWordPadObj(QObject *entryWindow) : m_entryWindow(entryWindow)
{
    lastContainer() = nullptr;
}

TWordPadObj::~TWordPadObj()
{
    if (lastContainer())
        delete lastContainer().data();
}

const char *TWordPadObj::EmptyDocumentText()
{
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl {\\f0\\fnil\\fcharset0 Courier New;}}"
           "\\uc1\\pard\\ulnone\\f0\\fs20\\par}";
}

int TWordPadObj::CheckFile(const QString &fileName, bool create)
{
    const QFileInfo info(QDir::fromNativeSeparators(fileName));
    // The extension alone takes four characters, so ".wri" answers 3 while "a.wri" passes.
    if (info.fileName().size() <= 4)
        Status = 3;
    else if (!info.fileName().toLower().endsWith(QLatin1String(".wri")))
        Status = 4;
    else if (info.exists())
        Status = 0;
    else if (!create)
        Status = 1;
    else
        Status = CreateEmptyDocument(info.filePath()) ? 0 : 5;
    return Status;
}

bool TWordPadObj::CreateEmptyDocument(const QString &fileName)
{
    const QFileInfo info(QDir::fromNativeSeparators(fileName));
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    QFile file(info.absoluteFilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    const QByteArray line = QByteArray(EmptyDocumentText()) + '\n';
    // A short write or failed flush counts as failure, which CheckFile reports as 5.
    return file.write(line) == line.size() && file.flush();
}

int TWordPadObj::OpenDocument(const QString &fileName)
{
    if (const int status = CheckFile(fileName, true); status != 0)
        return status;
    const QFileInfo info(QDir::fromNativeSeparators(fileName));
    // CheckFile has ensured a four-character extension to cut: "Notes.wri" gives "cnNotes".
    const QString name = QStringLiteral("cn") + info.fileName().chopped(4);
    if (m_entryWindow && m_entryWindow->findChild<QObject *>(name, Qt::FindDirectChildrenOnly)) {
        Status = 2;
        return Status;
    }
    // The entry window owns the marker; if it goes first, the shared QPointer turns null.
    auto *container = new QObject(m_entryWindow.data());
    container->setObjectName(name);
    lastContainer() = container;
    Launcher::instance().OpenDocument(info.absoluteFilePath());
    Status = 0;
    return Status;
}
