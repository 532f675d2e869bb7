#pragma once
// The work of the backup utility, without its window: the name of a backup, a checked backup of one company into
// a folder and a checked restore of such a backup over the company. Both raise Exception with the message to show;
// whatever fails before the last step leaves the data folder and the backup folder as they were. Each run works in
// folders of its own, locked while it works; a run first removes the folders of the company's runs that died.
// A company that Korvex.INI places on a database server is dumped and restored by the server's tools instead
// (ServerVault), under the same backup names.
#include "platform/Archiver.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class TVaultEngine
{
public:
    // root: the installation root, as GetInstallRoot answers it.
    explicit TVaultEngine(const QString &root);

    Archiver &Archive() { return m_archiver; }
    const QString &Root() const { return m_root; }

    // "<id> On d-m-yyyy Time=h-m-s.zip": numbers without leading zeros, the year with four digits.
    static QString BackupName(const QString &id, const QDateTime &at);
    // The backup's path in folder, with a separator added only when folder does not end with one.
    static QString BackupFile(const QString &folder, const QString &id, const QDateTime &at);
    // The file dialog filter of a company's backups ("Text|patterns" form).
    static QString RestoreFilter(const QString &id);
    // The company a restore file belongs to: the text of its name before " On ", as spelt in ids (compared
    // without regard to case); "" when there is none or it is not a listed company identifier.
    static QString RestoreCompanyId(const QString &file, const QStringList &ids);

    // A consistent copy of the company, checked, packed and verified, under the name of this moment in folder.
    // Answers the backup's path.
    QString Backup(const QString &id, const QString &folder) const;
    // Replaces the company's database with the one the backup holds, once the backup is proved to hold that
    // company's database alone (the template's tables, no other company's id), sound, and no program has the
    // company open. The company's WAL is checkpointed first; the file keeps the company file's permissions.
    void Restore(const QString &id, const QString &backupFile) const;

private:
    QString m_root;
    Archiver m_archiver;
};
