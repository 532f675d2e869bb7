/*
 * Copies rows from an attached project file into the library's tables with one INSERT ... SELECT
 * for each table. ImportLibrary settles whatever can refuse the import first: the table list, the
 * overwrite question, the attachment and the presence of every table in the user's file. Only then
 * does it open the transaction, remove the group's old rows if asked, and copy. CommonColumns
 * decides which columns travel, so the two files may differ in structure. DeleteGroupRows can also
 * be called by itself.
 */
#include "admin/UImportLib.h"

#include "admin/LibraryTables.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/SchemaCatalogue.h"
#include "platform/SqlDialect.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"

#include <QSet>

namespace {

const QString GroupColumn = QStringLiteral("GROUPID");

TDatabase &Library(const QString &databaseName)
{
    TDatabase *db = TDatabase::Find(databaseName);
    if (!db || !db->Connected())
        throw EDatabaseError(QStringLiteral("The database %1 is not connected").arg(databaseName));
    return *db;
}

} // namespace

QStringList TLibraryImport::CommonColumns(const QString &table, const QString &alias) const
{
    QSet<QString> library;
    for (const SchemaCatalogue::Column &c : SchemaCatalogue::Columns(DatabaseName, table))
        library.insert(c.name.toUpper());
    QStringList common;
    for (const SchemaCatalogue::Column &c : SchemaCatalogue::Columns(DatabaseName, table, alias)) {
        // Both sides are compared in capitals, so a column spelled Code in one file and CODE in
        // the other counts as common.
        const QString name = c.name.toUpper();
        if (name != GroupColumn && library.contains(name) && SqlDialect::IsValidIdent(name))
            common << name;
    }
    return common;
}

void TLibraryImport::ImportLibrary()
{
    const QString group = GroupId.trimmed().toUpper();
    TDatabase &db = Library(DatabaseName);
    const QStringList tables = LibraryTables::DefinitionTables(DatabaseName);
    bool replace = ReplaceGroup;
    // The answer takes the place of ReplaceGroup, and it is asked for before the transaction
    // starts, so no transaction stays open while the dialog waits.
    if (AskOverwrite)
        replace = MessageDlg(QStringLiteral("Overwrite?"), TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes;
    const QString alias = LibraryTables::AttachUser(DatabaseName, group);
    // All tables are checked before the first write, so a file that lacks one is refused while the
    // library is still untouched.
    for (const QString &table : tables)
        if (!SchemaCatalogue::TableExists(DatabaseName, table, alias))
            throw EDatabaseError(QStringLiteral("Unknown table ") + group + u'.' + table);

    TransactionGuard transaction(db);
    if (replace)
        DeleteGroupRows();
    for (const QString &table : tables) {
        const QStringList columns = CommonColumns(table, alias);
        TQuery refresh(nullptr, DatabaseName);
        // FieldNames records the columns this import can take, for example CODE,NAME. It is
        // written before the empty case is skipped, so a table with nothing in common ends up with
        // an empty list.
        refresh.SetSQL(QStringLiteral("UPDATE DEFTABLES SET FieldNames = :f WHERE UCase(Trim(TableName)) = :t"));
        refresh.ParamByName(QStringLiteral("f")).SetAsString(columns.join(u','));
        refresh.ParamByName(QStringLiteral("t")).SetAsString(table);
        refresh.ExecSQL();
        if (columns.isEmpty())
            continue;
        QStringList quoted;
        for (const QString &c : columns)
            quoted << SqlDialect::quoteIdent(c);
        TQuery copy(nullptr, DatabaseName);
        // For group SALES and columns CODE and NAME this selects :g, CODE and NAME from the
        // attached table, so each copied row carries SALES in GROUPID whatever the source held
        // there.
        copy.SetSQL(QStringLiteral("INSERT INTO ") + SqlDialect::quoteIdent(table) + QStringLiteral(" (") + SqlDialect::quoteIdent(GroupColumn)
                    + u',' + quoted.join(u',') + QStringLiteral(") SELECT :g,") + quoted.join(u',') + QStringLiteral(" FROM ")
                    + SqlDialect::quoteIdent(alias) + u'.' + SqlDialect::quoteIdent(table));
        copy.ParamByName(QStringLiteral("g")).SetAsString(group);
        try {
            copy.ExecSQL();
        } catch (const EDatabaseError &e) {
            SqlDialect::Trace(QStringLiteral("# 2#") + e.Message());
            throw EDatabaseError(QStringLiteral("Problem while copying records from ") + table);
        }
    }
    // Menu rows that came from a library are not the Access Control's to show or rewrite.
    db.ExecSQL(QStringLiteral("UPDATE KORVEXFUNCTIONS SET FROMLIBRARY='T'"));
    transaction.Commit();
}

void TLibraryImport::DeleteGroupRows()
{
    // Trimmed and upper-cased just as ImportLibrary does for the stamp; the comparison below is
    // against that same text, so both must change together.
    const QString group = GroupId.trimmed().toUpper();
    for (const QString &table : LibraryTables::DefinitionTables(DatabaseName)) {
        TQuery q(nullptr, DatabaseName);
        q.SetSQL(QStringLiteral("DELETE FROM ") + SqlDialect::quoteIdent(table) + QStringLiteral(" WHERE ")
                 + SqlDialect::quoteIdent(GroupColumn) + QStringLiteral(" = :g"));
        q.ParamByName(QStringLiteral("g")).SetAsString(group);
        q.ExecSQL();
    }
}
