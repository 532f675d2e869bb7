#pragma once
// The definition exporter of the library: moves a set of definitions from a library group into a database user,
// into a package file, or from a package file into a user, through the staging tables "TEMP" + table of the
// library database.
//
// On the way into a user every staged key gets a fresh number that neither the target nor the staging table holds,
// every column that refers to it following (TABLERELATION); character keys and data tables the target already has
// become duplicates, which the user resolves (change, overwrite, ignore). CommitExport then copies the staged rows
// into the target table by table and makes the documents' tables there, on a connection of the target file
// ("ExportDB") in a transaction of its own, committed just before the caller's transaction of the library
// database. Every failure is collected; when there is any, CommitExport undoes the target's writes and raises
// the list, so nothing of a failed export is kept.
//
// The target user is a user of the library folder (LibraryTables::Users); every name that becomes part of SQL text
// passes the schema catalogue and is quoted, every value is bound.
#include "designer/ui/DesignServices.h"

#include <QHash>

#include <memory>
#include <utility>

class TDatabase;
class TKorvexDependencyResolver;

class TKorvexExporter : public TKorvexExport
{
public:
    TKorvexExporter();
    ~TKorvexExporter() override;

    bool PrepareExport() override;
    bool ImportPackage() override;
    bool ApplyChanges() override;
    void CommitExport() override;
    void CancelExport() override;

    // The id lists of the library walk (from Dependencies) or of the package read.
    QList<TDefIdRec> IdLists;
    // The data tables of the exported documents, items as stored (from the walk or the package).
    QStringList TableList;

    // The steps, in the order the preparation runs them.
    void StageDefinitions();
    void RenumberKeys();
    void FindKeyDuplicates();
    void FindTableDuplicates();
    void RenameTableInLists(const QString &oldName, const QString &newName);
    // The target's definition (target) or the staged one (!target) that a duplicate names, with all it consists of.
    void ResolveDuplicateId(TDuplicateIds &duplicate, bool target);
    void DeleteDefinition(const TDuplicateIds &duplicate, bool target);
    // Writes the staged menu rows (the columns given) into the target's menu as its own rows: each folder merged
    // into a folder of the same caption under the same parent there, each other row a new last child with the
    // target's strings (those of the row it replaces, else granted), the locks following its parent.
    void WriteMenuRows(const QStringList &columns);
    void WritePackageFile();

    // Failures of the run so far, as they will be raised.
    const QStringList &Failures() const { return m_failures; }

private:
    QString library() const { return DatabaseName; }
    QString targetName() const;
    // Opens the target's connection on the user's file.
    void openTarget();
    TDatabase &target();
    // The target's columns of each DEFTABLES table that the library table has too, into FieldNames.
    void CompareTargetColumns();
    void prepare();
    bool findDuplicates();
    // Renames a key's value in every staged column TABLERELATION lists for it.
    void PropagateKey(const QString &field, const QString &oldValue, const QString &newValue, bool character, bool primaryToo);
    bool stagedHolds(const QString &table, const QString &field, const QString &value);
    bool targetHolds(const QString &table, const QString &field, const QString &value);
    qint64 freshKey(const QString &table, const QString &column);

    // The menu rows of one id list's definitions, in the target (their strings kept for the rows that replace
    // them) or staged.
    void deleteMenuRows(const TDefIdRec &ids, bool inTarget);
    // Runs a delete with the ids bound; a failure is collected as "Error executing " + the statement.
    void deleteRows(const QString &database, const QString &statement, const TDefIdRec &ids);

    QStringList m_failures;
    QHash<QString, std::pair<QString, QString>> m_keptRights;   // by menu row identity: UserPermissions, DisableParent
    bool m_pending = false;
    std::unique_ptr<TDatabase> m_ownTarget;   // when no data module offers "ExportDB"
    TDatabase *m_target = nullptr;
    QObject *m_owner = nullptr;
};
