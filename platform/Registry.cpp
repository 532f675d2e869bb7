/*
 * Maps keys to sections and names to entries of one profile file, holding no state: each call
 * works out the path and goes back to the file, so a read sees what other programs have written.
 */
#include "platform/Registry.h"

#include "platform/IniFile.h"

#include <QDir>
#include <QStandardPaths>

QString Registry::StorePath()
{
    const QString configured = qEnvironmentVariable("KORVEX_REGISTRY");
    if (!configured.isEmpty())
        return configured;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("korvex/registry.ini"));
}

bool Registry::KeyExists(const QString &key)
{
    return IniFile(StorePath()).hasSection(key);
}

void Registry::CreateKey(const QString &key)
{
    const QString path = StorePath();
    // An existing key leaves the file untouched, without taking the lock.
    if (!IniFile(path).hasSection(key))
        IniFile::writeSection(path, key);
}

QString Registry::ReadString(const QString &key, const QString &name, bool *found)
{
    return IniFile(StorePath()).value(key, name, QString(), found);
}

void Registry::WriteString(const QString &key, const QString &name, const QString &value)
{
    IniFile::writeValue(StorePath(), key, name, value);
}
