/*
 * Picks the folder for print files, writes a job's bytes to a uniquely named file there and strips
 * path characters from names taken from data.
 */
#include "print/PrintFiles.h"

#include "foundation/CurrentValues.h"
#include "platform/Exception.h"

#include <QDir>
#include <QTemporaryFile>

QString PrintWorkingFolder()
{
    const QString folder = Current().ProgramPath;
    return folder.isEmpty() ? QDir::currentPath() : folder;
}

QString WriteUniqueSpool(const QString &stem, const QByteArray &bytes)
{
    const QString folder = PrintWorkingFolder();
    QTemporaryFile f(QDir(folder).filePath(stem + QStringLiteral("XXXXXX.txt")));
    // The file must outlive this object, so deleting it falls to whoever receives the name.
    f.setAutoRemove(false);
    if (!f.open())
        throw EInOutError(QStringLiteral("Unable to create the print spool in %1").arg(QDir::toNativeSeparators(folder)));
    // Flushing here brings out a late write error, such as a full disk, while the partial file can
    // still be removed.
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        f.remove();
        throw EInOutError(QStringLiteral("Unable to write the print spool %1").arg(QDir::toNativeSeparators(f.fileName())));
    }
    return f.fileName();
}

QString FileNamePart(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (QChar c : name)
        if (c != u'/' && c != u'\\' && c.category() != QChar::Other_Control)
            out += c;
    // Runs after the separators are dropped, because "./." becomes ".." only then.
    while (out.contains(QLatin1String("..")))
        out.replace(QLatin1String(".."), QString());
    return out;
}
