/*
 * Copies chosen definitions out of a library into a user's database or a package file, by way of
 * staging tables in the library. PrepareExport fills the staging tables from the id lists, while
 * ImportPackage fills them from a package; for a user's database both then give the staged rows
 * fresh keys and list the names the target already has in Duplicates. The caller decides on those
 * entries, ApplyChanges carries out the renames, and CommitExport removes the losing side of the
 * remaining ones and writes the rows. Errors met on the way are gathered in m_failures, and any
 * entry there makes CommitExport roll the target back. The target's commit is tied to the
 * library's own transaction, and CancelExport drops writes that are still open.
 */
#include "admin/uKorvexExport.h"

#include "admin/KorvexPackage.h"
#include "admin/LibraryTables.h"
#include "admin/uKorvexDependencies.h"
#include "designer/DesignerKeys.h"
#include "designer/UFormwrightDM.h"
#include "platform/Exception.h"
#include "platform/SchemaCatalogue.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "repository/UCreatePhyTable.h"
#include "repository/UStoreMenu.h"
#include "foundation/MenuRights.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>

namespace {

const QString GroupColumn = QStringLiteral("GROUPID");
const QString MenuTable = QStringLiteral("KORVEXFUNCTIONS");
const QString TableNameKey = QStringLiteral("TABLENAME");
const QString ExportDBName = QString::fromLatin1(TFormwrightDM::KorvexDBName);

QString Q(const QString &name)
{
    // Upper-casing first makes names that differ in case give the same identifier. Unlike the
    // LibraryTables calls, nothing here looks the name up.
    return SqlDialect::quoteIdent(name.toUpper());
}

TDatabase &Connected(const QString &name)
{
    TDatabase *db = TDatabase::Find(name);
    if (!db || !db->Connected())
        throw EDatabaseError(QStringLiteral("The database %1 is not connected").arg(name));
    return *db;
}

// One DEFTABLES row. Key is the column RenumberKeys replaces, AnyDependencies tells whether other
// staged tables must follow that change, and FieldNames is the comma list that
// CompareTargetColumns stores and CommitExport copies by.
struct DefTable
{
    QString Table;
    QString Key;          // empty: none
    bool AnyDependencies = false;
    QString FieldNames;
};

// The DEFTABLES tables in copy order, each once.
QList<DefTable> DefTables(const QString &library)
{
    TQuery q(nullptr, library);
    q.SetSQL(QStringLiteral("SELECT UCase(Trim(TableName)) AS T, PrimaryFieldName, AnyDependencies, FieldNames FROM DEFTABLES "
                            "ORDER BY CopyOrd, 1"));
    QList<DefTable> tables;
    QSet<QString> seen;
    for (q.Open(); !q.Eof(); q.Next()) {
        const QString table = q.Fields(0).AsString();
        // A table listed more than once keeps its first place in the copy order; copying it twice
        // would write its rows twice.
        if (seen.contains(table))
            continue;
        seen.insert(table);
        // The result is dropped: the call is made for its check of the name, before other methods
        // build statements with it.
        LibraryTables::Table(library, table);
        tables << DefTable{table, q.Fields(1).AsString().trimmed(), q.Fields(2).AsString().trimmed().toUpper() == u"T",
                           q.Fields(3).AsString()};
    }
    q.Close();
    return tables;
}

// "IN (:i0, :i1, ...)" for the ids, bound into the query afterwards by BindIds.
QString InList(const TDefIdRec &ids)
{
    QStringList marks;
    // Two ids give " IN (:i0, :i1)". An empty list would give " IN ()", so StageDefinitions skips
    // such lists before it gets here.
    for (qsizetype i = 0; i < ids.Ids.size(); ++i)
        marks << QStringLiteral(":i%1").arg(i);
    return QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) + u')';
}

void BindIds(TQuery &q, const TDefIdRec &ids)
{
    // Needs the same record InList was given, since the marks are matched by position. Character
    // ids are bound as they are: the resolver has upper-cased them already, which suits the UCase
    // of IdColumn.
    for (qsizetype i = 0; i < ids.Ids.size(); ++i) {
        if (ids.Character)
            q.ParamByName(QStringLiteral("i%1").arg(i)).SetAsString(ids.Ids[i]);
        else
            q.ParamByName(QStringLiteral("i%1").arg(i)).SetAsInteger(ids.Ids[i].toLongLong());
    }
}

// The condition on a definition's id column: the column upper-cased for character ids.
QString IdColumn(const QString &column, bool character)
{
    return character ? QStringLiteral("UCase(") + column + u')' : column;
}

struct RelationRow
{
    QString Table;
    QString Column;
};

QList<RelationRow> Relations(const QString &library, const QString &sql, const QVariantMap &params)
{
    // The statement must select the table name first and the column name second; any further
    // columns are ignored.
    TQuery q(nullptr, library);
    q.SetSQL(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.ParamByName(it.key()).SetValue(it.value());
    QList<RelationRow> rows;
    for (q.Open(); !q.Eof(); q.Next())
        rows << RelationRow{q.Fields(0).AsString().trimmed(), q.Fields(1).AsString().trimmed()};
    q.Close();
    return rows;
}

// The upper-cased values of one column, as texts.
QStringList Values(const QString &databaseName, const QString &sql)
{
    TQuery q(nullptr, databaseName);
    q.SetSQL(sql);
    QStringList values;
    for (q.Open(); !q.Eof(); q.Next())
        values << q.Fields(0).AsString().trimmed().toUpper();
    q.Close();
    return values;
}

} // namespace

TKorvexExporter::TKorvexExporter() = default;

TKorvexExporter::~TKorvexExporter()
{
    // An exception that leaves a destructor ends the program, so a failing rollback is swallowed
    // here.
    try {
        CancelExport();
    } catch (...) {
        // The target's connection is gone; its transaction went with it.
    }
    // Closes a connection this object created. One that belongs to the data module, or was found
    // by name, stays open for its other users.
    if (m_ownTarget)
        m_ownTarget->Close();
}

QString TKorvexExporter::targetName() const
{
    return m_target ? m_target->DatabaseName() : ExportDBName;
}

void TKorvexExporter::openTarget()
{
    const QString file = LibraryTables::UserFile(library(), TargetUser);
    // The connection is chosen once and kept: the data module's if the owner is one, else a
    // database already known by the export name, else one made here.
    if (!m_target) {
        if (auto *dm = qobject_cast<TFormwrightDM *>(Owner))
            m_target = &dm->KorvexDB;
        else if ((m_target = TDatabase::Find(ExportDBName)) == nullptr) {
            m_ownTarget = std::make_unique<TDatabase>(ExportDBName);
            m_target = m_ownTarget.get();
        }
    }
    // An open connection to the same file is kept; with another user's file the code goes on and
    // opens that one in its place.
    if (m_target->Connected() && m_target->FilePath() == file)
        return;
    // Without the template: a write transaction takes every attached file, and the library's transaction, which
    // the target's runs inside, holds the template already.
    m_target->SetTemplateFile(QString());
    m_target->Open(file);
}

TDatabase &TKorvexExporter::target()
{
    // CommitExport comes in through here, so a target that was closed after the preparation is
    // opened again.
    if (!m_target || !m_target->Connected())
        openTarget();
    return *m_target;
}

void TKorvexExporter::prepare()
{
    // Whatever an earlier run left must go: an old failure would make the next CommitExport roll
    // back, and old rights would be given to new menu rows.
    m_failures.clear();
    Duplicates.clear();
    m_keptRights.clear();
    m_pending = false;
    if (ExportTarget == Target::User)
        openTarget();
    // StageDefinitions only inserts, so rows left in the staging tables would be exported along
    // with the new ones.
    LibraryTables::ResetStagingTables(library());
}

void TKorvexExporter::CompareTargetColumns()
{
    // Works out, table by table, which columns both sides have. With A, B and GROUPID in the
    // library and B, C and GROUPID in the target, the stored list is "B".
    for (const DefTable &t : DefTables(library())) {
        QSet<QString> own;
        for (const SchemaCatalogue::Column &c : SchemaCatalogue::Columns(library(), t.Table))
            own.insert(c.name.toUpper());
        QStringList common;
        for (const SchemaCatalogue::Column &c : SchemaCatalogue::Columns(targetName(), t.Table)) {
            const QString name = c.name.toUpper();
            // GROUPID is left out, so the copied rows do not carry the library's group. The
            // identifier test matters because the list is joined and later split at commas, which
            // a stranger name might contain.
            if (name != GroupColumn && own.contains(name) && SqlDialect::IsValidIdent(name))
                common << name;
        }
        // The list is kept in the library's DEFTABLES, where CommitExport reads it back through
        // DefTables. An empty list makes CommitExport skip the table.
        TQuery q(nullptr, library());
        q.SetSQL(QStringLiteral("UPDATE DEFTABLES SET FieldNames = :f WHERE UCase(Trim(TableName)) = :t"));
        q.ParamByName(QStringLiteral("f")).SetAsString(common.join(u','));
        q.ParamByName(QStringLiteral("t")).SetAsString(t.Table);
        q.ExecSQL();
    }
}

void TKorvexExporter::StageDefinitions()
{
    // The join limits staging to tables that DEFTABLES lists, as CommitExport copies no others.
    QString sql = QStringLiteral("SELECT DISTINCT UCase(DEFRELATION.DefType), UCase(Trim(DEFRELATION.DetailTableName)), "
                                 "Trim(DEFRELATION.DetailFieldName), DEFTABLES.CopyOrd FROM DEFRELATION, DEFTABLES "
                                 "WHERE UCase(Trim(DEFTABLES.TableName)) = UCase(Trim(DEFRELATION.DetailTableName))");
    if (!Restrict)
        sql += QStringLiteral(" AND UCase(DEFRELATION.DetailTableName) <> 'KORVEXFUNCTIONS'");
    sql += QStringLiteral(" ORDER BY 4 DESC");
    TQuery relations(nullptr, library());
    relations.SetSQL(sql);
    struct Row
    {
        QString Kind, Table, Column;
    };
    // The relations are read once into memory, because they are gone through again for each kind
    // of id.
    QList<Row> rows;
    for (relations.Open(); !relations.Eof(); relations.Next())
        rows << Row{relations.Fields(0).AsString(), relations.Fields(1).AsString(), relations.Fields(2).AsString()};
    relations.Close();
    for (const TDefIdRec &ids : std::as_const(IdLists)) {
        if (ids.Ids.isEmpty())
            continue;
        for (const Row &r : rows) {
            if (r.Kind != ids.Kind)
                continue;
            // INSERT with SELECT * pairs columns by position, so a staging table needs the same
            // columns in the same order as its source. The rows are limited to the group being
            // exported.
            const QString statement = QStringLiteral("INSERT INTO ") + Q(LibraryTables::StagingName(r.Table)) + QStringLiteral(" SELECT * FROM ")
                                      + LibraryTables::Table(library(), r.Table) + QStringLiteral(" WHERE UCase(GroupId) = :g AND ")
                                      + IdColumn(LibraryTables::Column(library(), r.Table, r.Column), ids.Character) + InList(ids);
            try {
                TQuery q(nullptr, library());
                q.SetSQL(statement);
                q.ParamByName(QStringLiteral("g")).SetAsString(GroupId.trimmed().toUpper());
                BindIds(q, ids);
                q.ExecSQL();
            } catch (const EDatabaseError &e) {
                // The other tables are still staged, so one run reports all that failed. For a
                // package PrepareExport throws right afterwards; for a user's database the entry
                // waits until CommitExport, which then refuses to commit.
                m_failures << QStringLiteral("Error executing ") + statement + u'\n' + e.Message();
            }
        }
    }
}

qint64 TKorvexExporter::freshKey(const QString &table, const QString &column)
{
    const QString staging = LibraryTables::StagingName(table);
    // A target that lacks this column cannot hold the key, so then the staging table alone is
    // searched.
    const bool targetHas = SchemaCatalogue::ColumnExists(targetName(), table, column);
    // Begins with a time-based key and steps on until neither side has it. If the target holds
    // 1000 and a staged row holds 1003, the answer is 1006.
    qint64 key = GenerateTimeKey();
    for (;;) {
        TQuery staged(nullptr, library());
        staged.SetSQL(QStringLiteral("SELECT COUNT(*) FROM ") + Q(staging) + QStringLiteral(" WHERE ") + Q(column) + QStringLiteral(" = :k"));
        staged.ParamByName(QStringLiteral("k")).SetAsInteger(key);
        staged.Open();
        bool taken = staged.Fields(0).AsInteger() > 0;
        staged.Close();
        if (!taken && targetHas) {
            TQuery held(nullptr, targetName());
            held.SetSQL(QStringLiteral("SELECT COUNT(*) FROM ") + Q(table) + QStringLiteral(" WHERE ") + Q(column) + QStringLiteral(" = :k"));
            held.ParamByName(QStringLiteral("k")).SetAsInteger(key);
            held.Open();
            taken = held.Fields(0).AsInteger() > 0;
            held.Close();
        }
        if (!taken)
            return key;
        key += 3;
    }
}

void TKorvexExporter::PropagateKey(const QString &field, const QString &oldValue, const QString &newValue, bool character, bool primaryToo)
{
    // TABLERELATION tells which columns repeat the field's value. RenumberKeys leaves the primary
    // ones out, since it updates the key column itself; ApplyChanges includes them, as it makes no
    // update of its own.
    const QList<RelationRow> rows = Relations(
        library(),
        QStringLiteral("SELECT DetailTableName, DetailFieldName FROM TABLERELATION WHERE UCase(MasterFieldName) = :f")
            + (primaryToo ? QString() : QStringLiteral(" AND ISPrimary = 'F'")) + QStringLiteral(" ORDER BY ISPrimary"),
        {{QStringLiteral("f"), field.toUpper()}});
    for (const RelationRow &r : rows) {
        // This column holds a comma list of tables, so comparing the whole value would miss a name
        // that stands among others. The names are replaced inside the list instead.
        if (field.compare(TableNameKey, Qt::CaseInsensitive) == 0 && r.Table.compare(QLatin1String("TRANSDEFMASTER"), Qt::CaseInsensitive) == 0
            && r.Column.compare(TableNameKey, Qt::CaseInsensitive) == 0) {
            RenameTableInLists(oldValue, newValue);
            continue;
        }
        const QString staging = LibraryTables::StagingName(r.Table);
        const QString column = LibraryTables::Column(library(), staging, r.Column);
        TQuery q(nullptr, library());
        q.SetSQL(QStringLiteral("UPDATE ") + LibraryTables::Table(library(), staging) + QStringLiteral(" SET ") + column
                 + QStringLiteral(" = :n WHERE ") + IdColumn(column, character) + QStringLiteral(" = :o"));
        // Text keys are matched without regard to case and stored in upper case: renaming to "so2"
        // writes "SO2". Number keys are converted and compared as integers.
        if (character) {
            q.ParamByName(QStringLiteral("n")).SetAsString(newValue.toUpper());
            q.ParamByName(QStringLiteral("o")).SetAsString(oldValue.toUpper());
        } else {
            q.ParamByName(QStringLiteral("n")).SetAsInteger(newValue.toLongLong());
            q.ParamByName(QStringLiteral("o")).SetAsInteger(oldValue.toLongLong());
        }
        q.ExecSQL();
    }
}

void TKorvexExporter::RenumberKeys()
{
    for (const DefTable &t : DefTables(library())) {
        // Rows without a key column have nothing to renumber, and those of KORVEXUSERS keep the
        // keys they have.
        if (t.Key.isEmpty() || t.Table == u"KORVEXUSERS")
            continue;
        const QString staging = LibraryTables::StagingName(t.Table);
        const QString key = LibraryTables::Column(library(), staging, t.Key);
        TQuery keys(nullptr, library());
        keys.SetSQL(QStringLiteral("SELECT DISTINCT ") + key + QStringLiteral(" FROM ") + Q(staging) + QStringLiteral(" WHERE ") + key
                    + QStringLiteral(" IS NOT NULL"));
        // The old keys are read to the end before the first update, because the updates below
        // change the very column this query reads.
        QList<qint64> old;
        for (keys.Open(); !keys.Eof(); keys.Next())
            old << qint64(keys.Fields(0).AsFloat());
        keys.Close();
        for (const qint64 value : std::as_const(old)) {
            // The fresh key is free among the staged rows of this column, including those already
            // renumbered. It therefore cannot equal an old key still waiting, and a later pass
            // does not change a finished row again.
            const qint64 fresh = freshKey(t.Table, t.Key);
            // Tables that refer to this key get the new value as well; without this the staged
            // details would lose their master.
            if (t.AnyDependencies)
                PropagateKey(t.Key, QString::number(value), QString::number(fresh), false, false);
            TQuery update(nullptr, library());
            update.SetSQL(QStringLiteral("UPDATE ") + Q(staging) + QStringLiteral(" SET ") + key + QStringLiteral(" = :n WHERE ") + key
                          + QStringLiteral(" = :o"));
            update.ParamByName(QStringLiteral("n")).SetAsInteger(fresh);
            update.ParamByName(QStringLiteral("o")).SetAsInteger(value);
            update.ExecSQL();
        }
    }
}

void TKorvexExporter::RenameTableInLists(const QString &oldName, const QString &newName)
{
    TQuery lists(nullptr, library());
    lists.SetSQL(QStringLiteral("SELECT rowid, TABLENAME FROM TEMPTRANSDEFMASTER"));
    // The new texts are collected first and written after the query is closed, so the table is not
    // changed while it is being read.
    QList<QPair<qint64, QString>> changed;
    for (lists.Open(); !lists.Eof(); lists.Next()) {
        const QString text = lists.Fields(1).AsString();
        if (!text.contains(oldName))
            continue;
        // Renaming "items" to "stock" turns "orders, items" into "orders, stock". Items are
        // compared whole, so "items2" stays as it is. Blanks after a replaced name are dropped.
        QStringList items = text.split(u',');
        for (QString &item : items) {
            if (item.trimmed().compare(oldName.trimmed(), Qt::CaseInsensitive) != 0)
                continue;
            // The item keeps the blanks it stood after.
            qsizetype lead = 0;
            while (lead < item.size() && item[lead].isSpace())
                ++lead;
            item = item.left(lead) + newName;
        }
        changed << qMakePair(qint64(lists.Fields(0).AsInteger()), items.join(u','));
    }
    lists.Close();
    for (const auto &[row, text] : std::as_const(changed)) {
        TQuery update(nullptr, library());
        update.SetSQL(QStringLiteral("UPDATE TEMPTRANSDEFMASTER SET TABLENAME = :t WHERE rowid = :r"));
        update.ParamByName(QStringLiteral("t")).SetAsString(text);
        update.ParamByName(QStringLiteral("r")).SetAsInteger(row);
        update.ExecSQL();
    }
}

void TKorvexExporter::FindKeyDuplicates()
{
    // Takes the text keys that are primary. Table names are left to FindTableDuplicates, which
    // asks whether the table itself exists in the target.
    const QList<RelationRow> keys = Relations(library(),
                                              QStringLiteral("SELECT DetailTableName, DetailFieldName FROM TABLERELATION WHERE DataType = 'C' "
                                                             "AND ISPrimary = 'T' AND UCase(MasterFieldName) <> 'TABLENAME'"),
                                              {});
    // The same value of the same field is reported once, even when several tables carry it: one
    // decision covers them, as PropagateKey reaches the related columns by field name.
    const auto add = [this](const QString &table, const QString &field, const QString &value) {
        for (const TDuplicateIds &d : std::as_const(Duplicates))
            if (d.FieldName == field && d.Value == value)
                return;
        // An entry starts with action 'C' and no new name. In that state ApplyChanges keeps it
        // pending, until the caller supplies a name or chooses another action.
        Duplicates << TDuplicateIds{table, field, value, u'C', QString()};
    };
    for (const RelationRow &r : keys) {
        const QString table = r.Table.toUpper();
        const QString field = r.Column.toUpper();
        if (!SchemaCatalogue::ColumnExists(targetName(), table, field))
            continue;
        const QString staging = Q(LibraryTables::StagingName(table));
        const QString column = LibraryTables::Column(library(), LibraryTables::StagingName(table), field);
        const QStringList held = Values(targetName(), QStringLiteral("SELECT DISTINCT UCase(") + column + QStringLiteral(") FROM ") + Q(table));
        if (field == u"TRANSDESC") {
            // A description counts only when the target holds it under another document id.
            const QStringList heldIds = Values(targetName(), QStringLiteral("SELECT DISTINCT UCase(TRANSID) FROM TRANSDEFMASTER"));
            TQuery staged(nullptr, library());
            staged.SetSQL(QStringLiteral("SELECT DISTINCT UCase(TRANSID), UCase(TRANSDESC) FROM TEMPTRANSDEFMASTER"));
            for (staged.Open(); !staged.Eof(); staged.Next()) {
                const QString id = staged.Fields(0).AsString().trimmed(), description = staged.Fields(1).AsString().trimmed();
                // If the target holds document SO as "Sales Order", a staged SO with that
                // description is passed over here, while a staged S2 with it is listed.
                if (!heldIds.contains(id) && held.contains(description))
                    add(table, field, description);
            }
            staged.Close();
            continue;
        }
        // A field name is a key only for the staged rows of SQL type "FG".
        const QString only = field == u"FIELDNAME"
                                 ? QStringLiteral(" WHERE ") + LibraryTables::Column(library(), LibraryTables::StagingName(table), QStringLiteral("SQLTYPE"))
                                       + QStringLiteral(" = 'FG'")
                                 : QString();
        // Values() has upper-cased both sides, so the comparison ignores case. Empty values are no
        // keys and are passed over.
        for (const QString &value : Values(library(), QStringLiteral("SELECT DISTINCT UCase(") + column + QStringLiteral(") FROM ") + staging + only))
            if (!value.isEmpty() && held.contains(value))
                add(table, field, value);
    }
}

void TKorvexExporter::FindTableDuplicates()
{
    for (const QString &item : std::as_const(TableList)) {
        const QString name = item.trimmed();
        // The list holds the names as they were stored in the definitions, so they are trimmed and
        // tested first. A bad one stops the preparation with an exception.
        if (!SqlDialect::IsValidIdent(name))
            throw Exception(QStringLiteral("Unknown table ") + name);
        if (SchemaCatalogue::TableExists(targetName(), name))
            Duplicates << TDuplicateIds{QStringLiteral("TRANSDEFMASTER"), TableNameKey, name, u'C', QString()};
    }
}

bool TKorvexExporter::findDuplicates()
{
    FindKeyDuplicates();
    FindTableDuplicates();
    // True is returned when there is nothing to decide. Otherwise m_pending stays set, and
    // ApplyChanges has work to do before the export can be committed.
    m_pending = !Duplicates.isEmpty();
    return !m_pending;
}

bool TKorvexExporter::stagedHolds(const QString &table, const QString &field, const QString &value)
{
    const QString staging = LibraryTables::StagingName(table);
    TQuery q(nullptr, library());
    q.SetSQL(QStringLiteral("SELECT COUNT(*) FROM ") + LibraryTables::Table(library(), staging) + QStringLiteral(" WHERE UCase(")
             + LibraryTables::Column(library(), staging, field) + QStringLiteral(") = :v"));
    // The new value is upper-cased like the column, so "so2" counts as taken when "SO2" is staged.
    q.ParamByName(QStringLiteral("v")).SetAsString(value.toUpper());
    q.Open();
    const bool found = q.Fields(0).AsInteger() > 0;
    q.Close();
    return found;
}

bool TKorvexExporter::targetHolds(const QString &table, const QString &field, const QString &value)
{
    // A column the target does not have cannot hold the value, and naming it in the query would
    // fail.
    if (!SchemaCatalogue::ColumnExists(targetName(), table, field))
        return false;
    TQuery q(nullptr, targetName());
    q.SetSQL(QStringLiteral("SELECT COUNT(*) FROM ") + Q(table) + QStringLiteral(" WHERE UCase(") + Q(field) + QStringLiteral(") = :v"));
    q.ParamByName(QStringLiteral("v")).SetAsString(value.toUpper());
    q.Open();
    const bool found = q.Fields(0).AsInteger() > 0;
    q.Close();
    return found;
}

bool TKorvexExporter::ApplyChanges()
{
    // With no decision open the answer is yes at once, so a caller may repeat this call until it
    // returns true.
    if (!m_pending)
        return true;
    // The index moves on only past entries that stay, because removing one brings the next into
    // its place.
    for (qsizetype i = 0; i < Duplicates.size();) {
        const TDuplicateIds d = Duplicates[i];
        const QString value = d.NewValue.trimmed();
        bool resolved = false;
        // An entry marked for another action, or for a rename without a new name, stays in the
        // list.
        if (d.Action != u'C' || value.isEmpty()) {
            resolved = false;
        } else if (d.FieldName != TableNameKey) {
            // A new key must be free on both sides: in the target it would be a duplicate again,
            // and among the staged rows it would merge two definitions into one.
            if (!stagedHolds(d.TableName, d.FieldName, value) && !targetHolds(d.TableName, d.FieldName, value)) {
                PropagateKey(d.FieldName, d.Value, value, true, true);
                resolved = true;
            }
        } else {
            bool listed = false;
            for (const QString &item : std::as_const(TableList))
                listed = listed || item.trimmed().compare(value, Qt::CaseInsensitive) == 0;
            // A new table name must not be listed already, must be a plain identifier, and must
            // not exist in the target.
            if (!listed && SqlDialect::IsValidIdent(value) && !SchemaCatalogue::TableExists(targetName(), value)) {
                // TableList and the staged TRANSDEFMASTER rows carry the same names and must
                // change together. The blanks before the name are kept: " items" renamed to
                // "stock" becomes " stock".
                for (QString &item : TableList)
                    if (item.trimmed().compare(d.Value, Qt::CaseInsensitive) == 0)
                        item = item.left(item.indexOf(item.trimmed())) + value;
                PropagateKey(TableNameKey, d.Value, value, true, true);
                resolved = true;
            }
        }
        if (resolved)
            Duplicates.removeAt(i);
        else
            ++i;
    }
    m_pending = false;
    // Entries still marked 'C' hold the export back. Those with another action do not, but they
    // stay in Duplicates for CommitExport to act on.
    for (const TDuplicateIds &d : std::as_const(Duplicates))
        m_pending = m_pending || d.Action == u'C';
    return !m_pending;
}

void TKorvexExporter::ResolveDuplicateId(TDuplicateIds &duplicate, bool inTarget)
{
    QString table, idColumn, nameColumn;
    // DeleteDefinition walks from an id, so a duplicate found by description or name is changed to
    // the id column and the id behind it. Fields other than these two are left as they are.
    if (duplicate.FieldName == u"TRANSDESC") {
        table = QStringLiteral("TRANSDEFMASTER"), idColumn = QStringLiteral("TRANSID"), nameColumn = QStringLiteral("TRANSDESC");
        duplicate.FieldName = QStringLiteral("TRANSID");
    } else if (duplicate.FieldName == u"QUERYNAME") {
        table = QStringLiteral("QUERYMASTER"), idColumn = QStringLiteral("QUERYMASTERID"), nameColumn = QStringLiteral("QUERYNAME");
        duplicate.FieldName = QStringLiteral("QUERYMASTERID");
    } else {
        return;
    }
    const QString database = inTarget ? targetName() : library();
    // The two sides may use different ids for the same name, so the id is read from the side whose
    // definition is going to be deleted.
    const QString physical = inTarget ? table : LibraryTables::StagingName(table);
    TQuery q(nullptr, database);
    q.SetSQL(QStringLiteral("SELECT ") + Q(idColumn) + QStringLiteral(" FROM ") + LibraryTables::Table(database, physical)
             + QStringLiteral(" WHERE UCase(") + Q(nameColumn) + QStringLiteral(") = :v"));
    q.ParamByName(QStringLiteral("v")).SetAsString(duplicate.Value.toUpper());
    q.Open();
    // With no matching row the value becomes empty, and DeleteDefinition then does nothing.
    const QVariant id = q.Eof() ? QVariant() : q.Fields(0).Value();
    q.Close();
    duplicate.Value = id.typeId() == QMetaType::Double ? QString::number(qint64(id.toDouble())) : id.toString().trimmed();
}

void TKorvexExporter::DeleteDefinition(const TDuplicateIds &duplicate, bool inTarget)
{
    if (duplicate.Value.trimmed().isEmpty())
        return;
    const QString database = inTarget ? targetName() : library();
    // A walk of its own finds what the definition consists of on the side being deleted from, so
    // the definitions it refers to go with it.
    TKorvexDependencyResolver walk;
    walk.DatabaseName = database;
    walk.GroupId = GroupId;
    // In the target "main." reads that database's own tables, and in the library "TEMP" reads the
    // staged ones. Either prefix switches the group filter off.
    walk.Prefix = inTarget ? QStringLiteral("main.") : QStringLiteral("TEMP");
    // Definitions that are named solely through the internal fields are not followed and therefore
    // remain.
    walk.IncludeInternal = false;
    // In the target the walk leaves out relations into the menu table; among the staged rows it
    // follows them.
    walk.Restrict = !inTarget;
    // The duplicate's field name doubles as the definition kind, for example "SO1~TRANSID".
    walk.RequestList = {duplicate.Value.trimmed().toUpper() + u'~' + duplicate.FieldName.toUpper()};
    walk.BuildDependencies();
    const QList<RelationRow> relations = [&] {
        QList<RelationRow> rows;
        TQuery q(nullptr, library());
        q.SetSQL(QStringLiteral("SELECT UCase(DefType), UCase(Trim(DetailTableName)), Trim(DetailFieldName) FROM DEFRELATION"));
        // Kind and table share one field, as in "TRANSID|TRANSDEFMASTER", and are taken apart
        // again at the bar below. The relations come from the library for both sides.
        for (q.Open(); !q.Eof(); q.Next())
            rows << RelationRow{q.Fields(0).AsString() + u'|' + q.Fields(1).AsString(), q.Fields(2).AsString()};
        q.Close();
        return rows;
    }();
    for (const TDefIdRec &ids : std::as_const(walk.IdLists)) {
        if (inTarget || Restrict)
            deleteMenuRows(ids, inTarget);
        for (const RelationRow &r : relations) {
            const QString kind = r.Table.section(u'|', 0, 0), table = r.Table.section(u'|', 1);
            // Menu rows go by the definitions they belong to (above): the walk's menu ids also hold the folders
            // above them, which other definitions share.
            if (kind != ids.Kind || table == MenuTable)
                continue;
            const QString physical = inTarget ? table : LibraryTables::StagingName(table);
            // The target need not have every table the library relates to a kind; one it lacks has
            // no rows to delete.
            if (inTarget && !SchemaCatalogue::TableExists(database, physical))
                continue;
            deleteRows(database, QStringLiteral("DELETE FROM ") + LibraryTables::Table(database, physical) + QStringLiteral(" WHERE ")
                                     + IdColumn(LibraryTables::Column(database, physical, r.Column), ids.Character) + InList(ids),
                       ids);
        }
    }
}

void TKorvexExporter::deleteRows(const QString &database, const QString &statement, const TDefIdRec &ids)
{
    try {
        TQuery q(nullptr, database);
        q.SetSQL(statement);
        BindIds(q, ids);
        q.ExecSQL();
    } catch (const EDatabaseError &e) {
        // The remaining deletions still run, but the recorded failure makes CommitExport roll the
        // target back at the end.
        m_failures << QStringLiteral("Error executing ") + statement + u'\n' + e.Message();
    }
}

namespace {

// A menu row's identity across exports: its kind, document, caption and name (an IView's key is new at every
// export, its caption is not).
QString MenuRowIdentity(const QString &nodeType, const QString &transId, const QString &caption, const QString &name)
{
    // Kind "t", document "so1", caption "Sales Order" and name "Sales" give "T|SO1|sales
    // order|sales". Keys are left out, since RenumberKeys changes them.
    return nodeType.trimmed().toUpper() + u'|' + transId.trimmed().toUpper() + u'|' + caption.trimmed().toLower() + u'|'
           + name.trimmed().toLower();
}

QString Stored(const QVariant &v)
{
    // A large double may turn into text with an exponent, which toLongLong cannot read, so it is
    // written as whole digits.
    return v.typeId() == QMetaType::Double ? QString::number(qint64(v.toDouble())) : v.toString();
}

} // namespace

void TKorvexExporter::deleteMenuRows(const TDefIdRec &ids, bool inTarget)
{
    QString column;
    // Menu rows are tied to a document or an IView by these two columns; for ids of other kinds
    // there is nothing to do.
    if (ids.Kind == u"TRANSID")
        column = QStringLiteral("Transid");
    else if (ids.Kind == u"QUERYMASTERID")
        column = QStringLiteral("Querymasterid");
    else
        return;
    const QString database = inTarget ? targetName() : library();
    const QString physical = inTarget ? MenuTable : LibraryTables::StagingName(MenuTable);
    if (!SchemaCatalogue::TableExists(database, physical))
        return;
    const QString table = LibraryTables::Table(database, physical);
    const QString where = QStringLiteral(" WHERE ") + IdColumn(LibraryTables::Column(database, physical, column), ids.Character) + InList(ids);
    if (inTarget) {
        // The rights the target gave these rows come back on the rows that replace them.
        TQuery rights(nullptr, database);
        rights.SetSQL(QStringLiteral("SELECT NodeType, Transid, Caption, name, UserPermissions, DisableParent FROM ") + table + where);
        BindIds(rights, ids);
        // Must run before the deletion below, as the strings disappear with the rows.
        // WriteMenuRows looks them up by the same identity.
        for (rights.Open(); !rights.Eof(); rights.Next())
            m_keptRights.insert(MenuRowIdentity(rights.Fields(0).AsString(), rights.Fields(1).AsString(), rights.Fields(2).AsString(),
                                                rights.Fields(3).AsString()),
                                {rights.Fields(4).AsString(), rights.Fields(5).AsString()});
        rights.Close();
    }
    deleteRows(database, QStringLiteral("DELETE FROM ") + table + where, ids);
}

void TKorvexExporter::WriteMenuRows(const QStringList &columns)
{
    // A staged menu row with its place in the tree. Values follows the order of the column list,
    // and Children holds indexes into rows, which stay valid while the list grows.
    struct Row
    {
        QVariantList Values;
        qint64 Key = 0;
        qint64 Parent = 0;
        QString NodeType, Caption, Order, Identity;
        QList<int> Children;
        bool Needed = false;
    };
    const auto at = [&columns](const char *name) { return columns.indexOf(QString::fromLatin1(name)); };
    const int keyAt = at("KORVEXFUNCTIONSID"), parentAt = at("PARENTID"), typeAt = at("NODETYPE"), captionAt = at("CAPTION"),
              orderAt = at("CTREEORDER"), treeAt = at("TREEORDER"), transAt = at("TRANSID"), nameAt = at("NAME"),
              rightsAt = at("USERPERMISSIONS"), locksAt = at("DISABLEPARENT"), libraryAt = at("FROMLIBRARY");
    // at() gives -1 for a column the two sides do not share. The tree cannot be rebuilt without
    // these three; the others are optional and tested where they are used.
    if (keyAt < 0 || parentAt < 0 || orderAt < 0)
        throw Exception(QStringLiteral("The target's menu lacks its key columns"));

    QStringList quoted;
    for (const QString &c : columns)
        quoted << LibraryTables::Column(library(), LibraryTables::StagingName(MenuTable), c);
    QList<Row> rows;
    QHash<qint64, int> rowOf;
    {
        TQuery staged(nullptr, library());
        staged.SetSQL(QStringLiteral("SELECT ") + quoted.join(u',') + QStringLiteral(" FROM ") + Q(LibraryTables::StagingName(MenuTable)));
        for (staged.Open(); !staged.Eof(); staged.Next()) {
            Row r;
            for (int i = 0; i < staged.FieldCount(); ++i)
                r.Values << staged.Fields(i).Value();
            // A column that is absent reads as empty text, so a row without a usable parent gets
            // parent 0.
            const auto text = [&r](int i) { return i < 0 ? QString() : Stored(r.Values[i]); };
            r.Key = text(keyAt).toLongLong();
            r.Parent = text(parentAt).toLongLong();
            r.NodeType = text(typeAt).trimmed().toUpper();
            r.Caption = text(captionAt).trimmed();
            r.Order = text(orderAt);
            r.Identity = MenuRowIdentity(r.NodeType, text(transAt), r.Caption, text(nameAt));
            rowOf.insert(r.Key, int(rows.size()));
            rows << r;
        }
        staged.Close();
    }
    // Every row but a folder is written with the folders above it; a folder whose definitions were left out stays
    // behind.
    QList<int> roots;
    for (int i = 0; i < rows.size(); ++i) {
        // A row that names itself as parent, or whose parent was not staged, is treated as a root
        // instead of being lost.
        const int parent = rows[i].Parent != rows[i].Key ? rowOf.value(rows[i].Parent, -1) : -1;
        if (parent < 0)
            roots << i;
        else
            rows[parent].Children << i;
        // Climbs from the row to the top and stops at a row already marked, since the folders
        // above that one were marked with it. For folder A holding folder B holding a document,
        // all three are marked; an empty folder C is not.
        if (rows[i].NodeType != u"F")
            for (int j = i; j >= 0 && !rows[j].Needed; j = rows[j].Parent != rows[j].Key ? rowOf.value(rows[j].Parent, -1) : -1)
                rows[j].Needed = true;
    }
    const auto bySiblingOrder = [&rows](int a, int b) { return rows[a].Order < rows[b].Order; };
    // Sorted after the loop above, because the roots and children are complete only then. Orders
    // are compared as text.
    std::sort(roots.begin(), roots.end(), bySiblingOrder);
    for (Row &r : rows)
        std::sort(r.Children.begin(), r.Children.end(), bySiblingOrder);

    QObject owner;
    TStoreMenu menu(targetName(), &owner, {});
    menu.OpenMenuQueries();
    TQuery insert(nullptr, targetName());
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        // Called for the check that the target has the column; the quoted names in the statement
        // were taken from the staging table.
        LibraryTables::Column(targetName(), MenuTable, columns[i]);
        marks << QStringLiteral(":p%1").arg(i);
    }
    insert.SetSQL(QStringLiteral("INSERT INTO ") + Q(MenuTable) + QStringLiteral(" (") + quoted.join(u',') + QStringLiteral(") VALUES (")
                  + marks.join(u',') + u')');

    // A place in the target's menu: the node's key, tree order and strings, and whether this export made it.
    struct Place
    {
        qint64 Key = 0;
        QString Order;
        rUserPermissions Rights;
        bool Made = false;
    };
    // Stands for the top of the menu, so rows placed directly under it are stored with parent key
    // 0. It counts as not made here, which gives them new places after the existing rows.
    const Place root{0, QString(), {0, QString(PermissionPositions, u'T'), QString(PermissionPositions, u'F')}, false};
    // A std::function because it calls itself for the children. It receives the parent's place in
    // the target along with the order that parent had when staged, as both are needed to work out
    // the new order.
    std::function<void(int, const Place &, const QString &)> place = [&](int i, const Place &parent, const QString &parentOrder) {
        const Row &r = rows[i];
        // The whole branch can be left out: a needed row below would have marked this one.
        if (!r.Needed)
            return;
        Place here;
        if (r.NodeType == u"F") {
            // A folder the target has under the same parent, by caption, takes the exported rows in.
            TQuery folder(nullptr, targetName());
            // Captions are compared trimmed and without case. Folders flagged 'T' in FROMLIBRARY
            // do not count, and of several matches the first in tree order is taken.
            folder.SetSQL(QStringLiteral("SELECT KorvexFunctionsId, CTreeOrder, UserPermissions, DisableParent FROM ") + Q(MenuTable)
                          + QStringLiteral(" WHERE ParentId = :p AND UCase(Trim(NodeType)) = 'F' AND UCase(Trim(Caption)) = :c "
                                           "AND (FROMLIBRARY IS NULL OR FROMLIBRARY <> 'T') ORDER BY TreeOrder, KorvexFunctionsId"));
            folder.ParamByName(QStringLiteral("p")).SetAsInteger(parent.Key);
            folder.ParamByName(QStringLiteral("c")).SetAsString(r.Caption.toUpper());
            folder.Open();
            if (!folder.Eof()) {
                // The existing folder keeps its row unchanged and lends its key, order and rights
                // to the rows below. Made stays false, so its new children are added at the end.
                here.Key = qint64(folder.Fields(0).AsFloat());
                here.Order = folder.Fields(1).AsString();
                here.Rights = {here.Key, folder.Fields(2).AsString(), folder.Fields(3).AsString()};
            }
            folder.Close();
        }
        if (here.Key == 0) {
            // Below a row made here the stored order keeps its steps; elsewhere the row is a new last child.
            here.Key = r.Key;
            here.Made = true;
            // If the parent was staged at "05" and now stands at "12", a child stored as "0503"
            // becomes "1203". Under a parent that was already there the stored steps could clash
            // with rows it holds, so the next free place is asked for.
            here.Order = parent.Made && r.Order.startsWith(parentOrder) && r.Order.size() > parentOrder.size()
                             ? parent.Order + r.Order.mid(parentOrder.size())
                             : menu.NextChildTreeOrder(QString::number(parent.Key), parent.Order);
            // A row that replaces a deleted one gets back the strings it had in the target; a new
            // one starts with 'T' in all permission positions and 'F' in all lock positions.
            const auto kept = m_keptRights.constFind(r.Identity);
            QString rights = kept != m_keptRights.constEnd() ? kept->first : QString(PermissionPositions, u'T');
            QString locks = kept != m_keptRights.constEnd() ? kept->second : QString(PermissionPositions, u'F');
            menu.InheritPermissions(rights, locks, parent.Rights);
            here.Rights = {here.Key, rights, locks};
            // A copy is changed, so the staged row stays as read. The key is not replaced:
            // RenumberKeys has already chosen one that was free in the target.
            QVariantList values = r.Values;
            values[parentAt] = parent.Key;
            values[orderAt] = here.Order;
            if (treeAt >= 0)
                values[treeAt] = here.Order;
            if (rightsAt >= 0)
                values[rightsAt] = rights;
            if (locksAt >= 0)
                values[locksAt] = locks;
            // Written as null, so the folder search above accepts this row as a match in a later
            // export.
            if (libraryAt >= 0)
                values[libraryAt] = QVariant();
            for (int v = 0; v < values.size(); ++v)
                insert.ParamByName(QStringLiteral("p%1").arg(v)).SetValue(values[v]);
            insert.ExecSQL();
        }
        // The parent is inserted before its children, whose ParentId and order are taken from it.
        for (int child : r.Children)
            place(child, here, r.Order);
    };
    for (int i : std::as_const(roots))
        place(i, root, QString());
}

void TKorvexExporter::WritePackageFile()
{
    // The group, the menu flag and the table list travel beside the staged rows; ImportPackage
    // takes the same three back out.
    TKorvexPackage package;
    package.GroupId = GroupId;
    package.MenuFlag = Restrict;
    package.Tables = TableList;
    package.Save(TargetFile, library());
}

bool TKorvexExporter::PrepareExport()
{
    prepare();
    // Without a resolver the id lists and the table list are used as the caller set them.
    if (Dependencies) {
        IdLists = Dependencies->IdLists;
        TableList = Dependencies->GetDependencyList();
    }
    if (ExportTarget == Target::User)
        CompareTargetColumns();
    StageDefinitions();
    // A package has no target yet, so fresh keys and the search for duplicates wait until
    // ImportPackage. After a staging failure no file is written.
    if (ExportTarget == Target::PackageFile) {
        if (!m_failures.isEmpty())
            throw Exception(m_failures.join(u'\n'));
        WritePackageFile();
        return true;
    }
    // Comes before the search for duplicates and before ApplyChanges, so later renames work on
    // rows whose number keys are already final.
    RenumberKeys();
    return findDuplicates();
}

bool TKorvexExporter::ImportPackage()
{
    ExportTarget = Target::User;
    prepare();
    CompareTargetColumns();
    // Loaded after prepare(), which resets the staging tables and would otherwise wipe the
    // package's rows.
    TKorvexPackage package;
    package.Load(SourceFile, library());
    GroupId = package.GroupId;
    Restrict = package.MenuFlag;
    TableList = package.Tables;
    RenumberKeys();
    return findDuplicates();
}

void TKorvexExporter::CommitExport()
{
    TDatabase &into = target();
    // Everything from here to the end is one transaction on the target, so a failure at any table
    // leaves the target as it was.
    into.StartTransaction();
    try {
        for (const TDuplicateIds &found : std::as_const(Duplicates)) {
            if (found.FieldName == TableNameKey)
                continue;   // an existing data table stays and takes the document's columns
            // A copy, because ResolveDuplicateId rewrites the field and the value while the
            // caller's list is to keep the names it was shown.
            TDuplicateIds d = found;
            // Action 'O' deletes the target's definition to make room for the exported one. Any
            // other action deletes the staged one, so the target keeps its own and nothing is
            // copied over it.
            const bool overwrite = d.Action == u'O';
            ResolveDuplicateId(d, overwrite);
            DeleteDefinition(d, overwrite);
        }
        for (const DefTable &t : DefTables(library())) {
            const QStringList columns = t.FieldNames.split(u',', Qt::SkipEmptyParts);
            if (columns.isEmpty())
                continue;
            // Menu rows cannot be copied one to one: their parents, order and rights depend on
            // what the target's menu already holds.
            if (t.Table == MenuTable) {
                try {
                    WriteMenuRows(columns);
                } catch (const Exception &e) {
                    // Caught here so that the tables after the menu are still tried and their
                    // errors reported together with this one.
                    m_failures << QStringLiteral("Error while exporting ") + t.Table + u'\n' + e.Message();
                }
                continue;
            }
            QStringList quoted, marks;
            for (const QString &c : columns) {
                quoted << LibraryTables::Column(library(), LibraryTables::StagingName(t.Table), c);
                LibraryTables::Column(targetName(), t.Table, c);
                // The size is read before the mark is appended, so numbering starts at :p0 and
                // agrees with the field index used for binding below.
                marks << QStringLiteral(":p%1").arg(marks.size());
            }
            try {
                // The rows are read on one connection and inserted on another, which is why they
                // pass through here one at a time.
                TQuery rows(nullptr, library());
                rows.SetSQL(QStringLiteral("SELECT ") + quoted.join(u',') + QStringLiteral(" FROM ") + Q(LibraryTables::StagingName(t.Table)));
                TQuery insert(nullptr, targetName());
                insert.SetSQL(QStringLiteral("INSERT INTO ") + Q(t.Table) + QStringLiteral(" (") + quoted.join(u',') + QStringLiteral(") VALUES (")
                              + marks.join(u',') + u')');
                for (rows.Open(); !rows.Eof(); rows.Next()) {
                    for (int i = 0; i < rows.FieldCount(); ++i)
                        insert.ParamByName(QStringLiteral("p%1").arg(i)).SetValue(rows.Fields(i).Value());
                    insert.ExecSQL();
                }
                rows.Close();
            } catch (const EDatabaseError &e) {
                // Ends this table but not the export run, so the final message can name several
                // tables at once.
                m_failures << QStringLiteral("Error while exporting ") + t.Table + u'\n' + e.Message();
            }
        }
        // The documents' own tables in the target, from the definitions just copied.
        QObject owner;
        // The ids come from the staging table after the deletions above, so a document that was
        // left out gets no table built for it.
        for (const QString &transId : Values(library(), QStringLiteral("SELECT TRANSID FROM TEMPTRANSDEFMASTER"))) {
            TCreatePhysicalTable builder;
            builder.Owner = Owner ? Owner : &owner;
            builder.DatabaseName = targetName();
            builder.CreateTables(transId);
            // The builder reports a problem as text here, and it has to be recorded to take part
            // in the decision below.
            if (!builder.Failure.isEmpty())
                m_failures << builder.Failure;
        }
    } catch (const std::exception &e) {
        m_failures << QString::fromStdString(e.what());
    }
    // Includes failures recorded while staging. Committing in spite of one would leave definitions
    // in the target with parts absent.
    if (!m_failures.isEmpty()) {
        into.Rollback();
        throw Exception(m_failures.join(u'\n'));
    }
    // The target's writes are committed just before the library's transaction, or at once without one.
    TDatabase &own = Connected(library());
    // When the library has a transaction to attach to, the step runs at its commit. It refers to
    // this object, which must therefore still exist then. The check for an open transaction inside
    // covers a CancelExport made in between.
    if (!own.AddCommitStep(QStringLiteral("ExportToUser"), [this] {
            if (m_target && m_target->InTransaction())
                m_target->Commit();
        }))
        into.Commit();
}

void TKorvexExporter::CancelExport()
{
    // Does nothing when no target was chosen, it is closed, or its writes are already committed.
    // The staged rows remain in the library until the next prepare().
    if (m_target && m_target->Connected() && m_target->InTransaction())
        m_target->Rollback();
}
