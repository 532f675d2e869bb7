#include "vault/VaultEngine.h"

#include "foundation/uCompany.h"
#include "foundation/uKorvexIni.h"
#include "platform/Clock.h"
#include "platform/CompanyFile.h"
#include "platform/CompanyLock.h"
#include "platform/Exception.h"
#include "platform/TDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

const QString BackupSuffix = QStringLiteral(".zip");
const QString PartSuffix = QStringLiteral(".part");
const QString VaultDBName = QStringLiteral("KorvexVault");

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Writes a folder's entries (a rename into it) to the disk.
void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QString companyEntry(const QString &id)
{
    return id + QString::fromLatin1(CompanyFileExtension);
}

// Removes the file when it is left behind by a failure.
struct RemoveOnFailure
{
    QString path;
    bool keep = false;
    ~RemoveOnFailure()
    {
        if (!keep && !path.isEmpty())
            QFile::remove(path);
    }
};

// VACUUM INTO: one self-contained file with every committed transaction, the WAL's too.
void snapshot(const QString &companyFile, const QString &target)
{
    TDatabase db(VaultDBName);
    db.Open(companyFile);
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(db.Handle(), "VACUUM INTO ?1", -1, &stmt, nullptr);
    const QByteArray path = QFile::encodeName(target);
    if (rc == SQLITE_OK)
        rc = sqlite3_bind_text(stmt, 1, path.constData(), int(path.size()), SQLITE_TRANSIENT);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(stmt);
    const int code = sqlite3_extended_errcode(db.Handle()) & 0xff;
    const QString error = QString::fromUtf8(sqlite3_errmsg(db.Handle()));
    sqlite3_finalize(stmt);
    if (rc == SQLITE_DONE)
        return;
    if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB)
        throw Exception(QStringLiteral("The company database is damaged: %1. No backup was made.").arg(error));
    throw Exception(QStringLiteral("The company database could not be copied: %1").arg(error));
}

} // namespace

TVaultEngine::TVaultEngine(const QString &root) : m_root(root) {}

QString TVaultEngine::BackupName(const QString &id, const QDateTime &at)
{
    const QDate d = at.date();
    const QTime t = at.time();
    return QStringLiteral("%1 On %2-%3-%4 Time=%5-%6-%7")
               .arg(id)
               .arg(d.day())
               .arg(d.month())
               .arg(d.year(), 4, 10, QLatin1Char('0'))
               .arg(t.hour())
               .arg(t.minute())
               .arg(t.second())
           + BackupSuffix;
}

QString TVaultEngine::BackupFile(const QString &folder, const QString &id, const QDateTime &at)
{
    const bool separated = folder.endsWith(u'/') || folder.endsWith(QDir::separator());
    return folder + (separated ? QString() : QStringLiteral("/")) + BackupName(id, at);
}

QString TVaultEngine::RestoreFilter(const QString &id)
{
    // Qt splits filter patterns at blanks: "?" stands for each blank of "<id> On ".
    return QStringLiteral("%1 Company's Backup Files|%1?On?*.zip;%1?On?*.Zip;%1?On?*.ZIP").arg(id);
}

QString TVaultEngine::RestoreCompanyId(const QString &file, const QStringList &ids)
{
    const QString name = QFileInfo(file).fileName();
    const int on = name.indexOf(QStringLiteral(" On "));
    if (on < 0)
        return QString();
    const QString id = name.left(on);
    if (!IsCompanyId(id))
        return QString();
    for (const QString &listed : ids)
        if (listed.trimmed().compare(id, Qt::CaseInsensitive) == 0)
            return listed.trimmed();
    return QString();
}

QString TVaultEngine::Backup(const QString &id, const QString &folder) const
{
    const QString companyFile = CompanyFilePath(m_root, id);
    // A connect would not say which file it missed.
    if (!QFileInfo(companyFile).isFile())
        throw Exception(QStringLiteral("The database file of company %1 is missing: %2").arg(id, shown(companyFile)));
    const QString target = QFileInfo(BackupFile(folder, id, Clock::now())).absoluteFilePath();
    if (QFileInfo::exists(target))
        throw Exception(QStringLiteral("%1 already exists.").arg(shown(target)));

    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/KorvexVault-XXXXXX"));
    if (!work.isValid())
        throw Exception(QStringLiteral("No temporary folder for the backup: %1").arg(work.errorString()));
    const QString copy = work.filePath(companyEntry(id));
    snapshot(companyFile, copy);

    const TDatabase::FileCheck check = TDatabase::CheckFileReadOnly(copy);
    if (check.Integrity != QLatin1String("ok"))
        throw Exception(QStringLiteral("The company database is damaged: %1. No backup was made.").arg(check.Integrity));

    RemoveOnFailure part{target + PartSuffix};
    // zip adds to an archive that exists: a part file left by an earlier failure goes first.
    QFile::remove(part.path);
    m_archiver.PackFile(part.path, copy);
    m_archiver.Test(part.path);
    if (m_archiver.ListEntries(part.path) != QStringList{companyEntry(id)})
        throw Exception(QStringLiteral("The archive %1 does not hold the company database alone.").arg(shown(part.path)));

    // A hard link never replaces a file, so a backup made meanwhile under the same name is kept.
    if (::link(QFile::encodeName(part.path).constData(), QFile::encodeName(target).constData()) != 0) {
        if (errno == EEXIST)
            throw Exception(QStringLiteral("%1 already exists.").arg(shown(target)));
        if (!QFile::rename(part.path, target))
            throw Exception(QStringLiteral("Unable to rename %1 to %2").arg(shown(part.path), shown(target)));
        part.keep = true;
    }
    syncFolder(QFileInfo(target).absolutePath());
    return target;
}

void TVaultEngine::Restore(const QString &id, const QString &backupFile) const
{
    const QString archive = QFileInfo(backupFile).absoluteFilePath();
    const QString companyFile = CompanyFilePath(m_root, id);
    const QString dataFolder = QFileInfo(companyFile).absolutePath();
    const QString notAlone = QStringLiteral("The archive does not hold the database of company %1 alone.").arg(id);
    const QString unusable = QStringLiteral("%1 does not hold a usable company database.").arg(shown(archive));

    const QStringList entries = m_archiver.ListEntries(archive);
    if (entries.size() != 1 || entries.first().compare(companyEntry(id), Qt::CaseInsensitive) != 0)
        throw Exception(notAlone);
    const QString entry = entries.first();
    m_archiver.Test(archive);
    const qint64 size = m_archiver.UncompressedSize(archive);
    const QStorageInfo storage(dataFolder);
    if (storage.isValid() && size > storage.bytesAvailable())
        throw Exception(QStringLiteral("There is not enough free space in %1 to restore %2.").arg(shown(dataFolder), shown(archive)));

    // A private folder inside DATA, so the checked file is renamed over the company on the same file system.
    QTemporaryDir work(dataFolder + QStringLiteral("/.KorvexVault-XXXXXX"));
    if (!work.isValid())
        throw Exception(QStringLiteral("No temporary folder in %1: %2").arg(shown(dataFolder), work.errorString()));
    m_archiver.ExtractEntry(archive, entry, work.path());
    const QString extracted = work.filePath(entry);
    const QFileInfo fi(extracted);
    if (!fi.isFile() || fi.isSymLink())
        throw Exception(unusable);
    const TDatabase::FileCheck check = TDatabase::CheckFileReadOnly(extracted);
    if (check.Integrity != QLatin1String("ok") || !check.Tables.contains(QStringLiteral("CONTROL"), Qt::CaseInsensitive))
        throw Exception(unusable);

    CompanyLock lock;
    if (!lock.TryLock(companyFile, CompanyLock::Mode::Exclusive))
        throw Exception(QStringLiteral("Company %1 is in use. Close it in every program first.").arg(id));
    // The old file's "-wal" and "-shm" would be read as the new file's: they go aside into the private folder
    // (and are removed with it), and come back when the replacement fails.
    QList<std::pair<QString, QString>> moved;
    auto putBack = [&] {
        for (const auto &[from, aside] : moved)
            QFile::rename(aside, from);
    };
    for (const char *suffix : {"-wal", "-shm"}) {
        const QString companion = companyFile + QLatin1String(suffix);
        if (!QFileInfo::exists(companion))
            continue;
        const QString aside = work.filePath(QStringLiteral("old") + QLatin1String(suffix));
        if (!QFile::rename(companion, aside)) {
            putBack();
            throw Exception(QStringLiteral("Unable to delete %1").arg(shown(companion)));
        }
        moved.append({companion, aside});
    }
    if (::rename(QFile::encodeName(extracted).constData(), QFile::encodeName(companyFile).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        putBack();
        throw Exception(QStringLiteral("Unable to replace %1: %2").arg(shown(companyFile), reason));
    }
    syncFolder(dataFolder);
}
