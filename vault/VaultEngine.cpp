#include "vault/VaultEngine.h"

#include "foundation/uCompany.h"
#include "foundation/uKorvexIni.h"
#include "platform/Clock.h"
#include "platform/CompanyFile.h"
#include "platform/CompanyLock.h"
#include "platform/Exception.h"
#include "platform/TDatabase.h"
#include "vault/ServerVault.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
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

// Working folders of runs: snapshots in the temporary folder, private folders in DATA and the backup folder.
const QString SnapshotPrefix = QStringLiteral("KorvexVault-");
const QString PrivatePrefix = QStringLiteral(".KorvexVault-");

// Removes the working folders "<prefix><ID>-*" of the company's runs whose lock nobody holds: their process is gone.
void removeDeadRuns(const QString &parent, const QString &prefix, const QString &id)
{
    const QString name = prefix + id + u'-';
    const QFileInfoList entries = QDir(parent).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &fi : entries) {
        if (!fi.fileName().startsWith(name, Qt::CaseInsensitive) || fi.isSymLink())
            continue;
        CompanyLock probe;
        if (!probe.TryLock(fi.absoluteFilePath() + QStringLiteral("/run"), CompanyLock::Mode::Exclusive))
            continue;
        probe.Release();
        QDir(fi.absoluteFilePath()).removeRecursively();
    }
}

// The working folder of one backup or restore of a company: "<prefix><ID>-XXXXXX" in a parent folder, holding
// "run.ldb" locked while the run works; the folders of the company's dead runs there go first.
class RunFolder
{
public:
    RunFolder(const QString &parent, const QString &prefix, const QString &id)
    {
        removeDeadRuns(parent, prefix, id);
        m_dir = std::make_unique<QTemporaryDir>(parent + u'/' + prefix + id + QStringLiteral("-XXXXXX"));
        if (!m_dir->isValid())
            throw Exception(QStringLiteral("No temporary folder in %1: %2").arg(shown(parent), m_dir->errorString()));
        if (!m_lock.TryLock(m_dir->filePath(QStringLiteral("run")), CompanyLock::Mode::Exclusive))
            throw Exception(QStringLiteral("No temporary folder in %1: its lock cannot be made").arg(shown(parent)));
    }
    ~RunFolder() { m_lock.Release(); }
    QString FilePath(const QString &name) const { return m_dir->filePath(name); }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    CompanyLock m_lock;
};

// The company id that the CONTROL row of a database names; "" when it names none.
QString controlCompanyId(const QString &file)
{
    sqlite3 *db = nullptr;
    QString id;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT companyid FROM CONTROL ORDER BY controlid LIMIT 1", -1, &stmt, nullptr) == SQLITE_OK
            && sqlite3_step(stmt) == SQLITE_ROW)
            id = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))).trimmed();
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return id;
}

// Moves every committed transaction of the company's WAL into its file, so that nothing committed lives only in
// the "-wal" that a restore puts aside. A file SQLite cannot read has nothing to move.
void checkpointFile(const QString &file)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
        sqlite3_exec(db, "PRAGMA main.wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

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

// A company on a database server: its section of the installation's Korvex.INI, with the password from the
// password file beside it. Not found for a company in a file; a section that cannot be used raises its reason.
ServerDataSource serverSource(const QString &root, const QString &id)
{
    ServerDataSource server = ReadServerDataSource(QFileInfo(TemplateFilePath(root)).absolutePath() + u'/', id);
    if (server.Found && !server.Error.isEmpty())
        throw Exception(server.Error);
    return server;
}

// Gives the checked archive in a working folder its name in the backup folder.
void keepBackup(RemoveOnFailure &part, const QString &target)
{
    // A hard link never replaces a file, so a backup made meanwhile under the same name is kept.
    if (::link(QFile::encodeName(part.path).constData(), QFile::encodeName(target).constData()) != 0) {
        if (errno == EEXIST)
            throw Exception(QStringLiteral("%1 already exists.").arg(shown(target)));
        if (!QFile::rename(part.path, target))
            throw Exception(QStringLiteral("Unable to rename %1 to %2").arg(shown(part.path), shown(target)));
        part.keep = true;
    }
    syncFolder(QFileInfo(target).absolutePath());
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
    const ServerDataSource server = serverSource(m_root, id);
    if (server.Found) {
        // The server's dump, under the name a file company's backup has, so the restore finds it the same way.
        const QString target = QFileInfo(BackupFile(folder, id, Clock::now())).absoluteFilePath();
        if (QFileInfo::exists(target))
            throw Exception(QStringLiteral("%1 already exists.").arg(shown(target)));
        const RunFolder dumping(QFileInfo(target).absolutePath(), PrivatePrefix, id);
        RemoveOnFailure part{dumping.FilePath(QFileInfo(target).fileName() + PartSuffix)};
        ServerVault::Dump(server.Source, part.path);
        keepBackup(part, target);
        return target;
    }
    const QString companyFile = CompanyFilePath(m_root, id);
    // A connect would not say which file it missed.
    if (!QFileInfo(companyFile).isFile())
        throw Exception(QStringLiteral("The database file of company %1 is missing: %2").arg(id, shown(companyFile)));
    const QString target = QFileInfo(BackupFile(folder, id, Clock::now())).absoluteFilePath();
    if (QFileInfo::exists(target))
        throw Exception(QStringLiteral("%1 already exists.").arg(shown(target)));

    removeDeadRuns(QFileInfo(companyFile).absolutePath(), PrivatePrefix, id);
    const RunFolder work(QDir::tempPath(), SnapshotPrefix, id);
    const QString copy = work.FilePath(companyEntry(id));
    snapshot(companyFile, copy);

    const TDatabase::FileCheck check = TDatabase::CheckFileReadOnly(copy);
    if (check.Integrity != QLatin1String("ok"))
        throw Exception(QStringLiteral("The company database is damaged: %1. No backup was made.").arg(check.Integrity));

    // The archive is made in a working folder of the backup folder (zip's own temporary files go there too), on
    // the file system of the backup.
    const RunFolder packing(QFileInfo(target).absolutePath(), PrivatePrefix, id);
    RemoveOnFailure part{packing.FilePath(QFileInfo(target).fileName() + PartSuffix)};
    m_archiver.PackFile(part.path, copy);
    m_archiver.Test(part.path);
    if (m_archiver.ListEntries(part.path) != QStringList{companyEntry(id)})
        throw Exception(QStringLiteral("The archive %1 does not hold the company database alone.").arg(shown(part.path)));

    keepBackup(part, target);
    return target;
}

void TVaultEngine::Restore(const QString &id, const QString &backupFile) const
{
    const QString archive = QFileInfo(backupFile).absoluteFilePath();
    const ServerDataSource server = serverSource(m_root, id);
    if (server.Found) {
        ServerVault::Restore(id, server.Source, archive, TemplateFilePath(m_root));
        return;
    }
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
    removeDeadRuns(QDir::tempPath(), SnapshotPrefix, id);
    const RunFolder work(dataFolder, PrivatePrefix, id);
    m_archiver.ExtractEntry(archive, entry, QFileInfo(work.FilePath(entry)).absolutePath());
    const QString extracted = work.FilePath(entry);
    const QFileInfo fi(extracted);
    if (!fi.isFile() || fi.isSymLink())
        throw Exception(unusable);
    const TDatabase::FileCheck check = TDatabase::CheckFileReadOnly(extracted);
    if (check.Integrity != QLatin1String("ok") || !check.Tables.contains(QStringLiteral("CONTROL"), Qt::CaseInsensitive))
        throw Exception(unusable);
    // A company database holds every table of the template it was made from.
    for (const QString &table : TDatabase::CheckFileReadOnly(TemplateFilePath(m_root)).Tables)
        if (!table.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive) && !check.Tables.contains(table, Qt::CaseInsensitive))
            throw Exception(unusable);
    // Only a database that names another company is refused: one that names none cannot be told apart.
    const QString archived = controlCompanyId(extracted);
    if (!archived.isEmpty() && archived.compare(id, Qt::CaseInsensitive) != 0)
        throw Exception(QStringLiteral("The archive holds the database of company %1, not %2.").arg(archived, id));
    // The restored file has the company file's permissions, not those stored in the archive.
    if (QFileInfo::exists(companyFile) && !QFile::setPermissions(extracted, QFile::permissions(companyFile)))
        throw Exception(QStringLiteral("Unable to set the permissions of %1").arg(shown(extracted)));

    CompanyLock lock;
    if (!lock.TryLock(companyFile, CompanyLock::Mode::Exclusive))
        throw Exception(QStringLiteral("Company %1 is in use. Close it in every program first.").arg(id));
    checkpointFile(companyFile);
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
        const QString aside = work.FilePath(QStringLiteral("old") + QLatin1String(suffix));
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
