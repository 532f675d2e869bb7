/*
 * Brings the database tables of a document type into line with its definition rows: it creates
 * missing tables, adds, renames, retypes and drops columns, and makes their indexes. CreateTables
 * opens the definition rows, drops the listed columns, then walks the containers and after them
 * the fields. The container walk fills ExistingColumns, from which the field walk decides between
 * adding, renaming and retyping, so that order must hold. Single statements go through Exec;
 * column changes of several statements go through ExecAll, which undoes them together when one
 * fails. A caught failure to create a table or change a column goes to Fail, which keeps the first
 * one, and the work goes on with the next.
 */
#include "repository/UCreatePhyTable.h"

#include "foundation/uDebugForm.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/SchemaCatalogue.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "repository/ISaveProgress.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

// A PARAMETERS row cut down to what the column steps need. WalkFields fills it once per row, and
// RenameColumn and AddForeignKey take it whole.
struct TCreatePhysicalTable::Field
{
    QString name;  // lower case
    QString table; // lower case
    // Column name and type together, as ALTER TABLE ... ADD takes them, such as "[qty]  DOUBLE".
    QString definition;
    // The first two are flags tested by their first letter, T or F; the third is the table a
    // foreign key refers to.
    QString sourceKey, empty, sourceTable;
};

namespace {

// Flags of the design tables: "T"/"True" in any case.
bool IsTrueFlag(const QString &flag)
{
    const QString f = flag.trimmed();
    return f.compare(QLatin1String("t"), Qt::CaseInsensitive) == 0
           || f.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// The position of the "name,table" entry in a change list, -1 when it is not there (or there is no list).
int IndexOfEntry(const QStringList *list, const QString &name, const QString &table)
{
    if (!list)
        return -1;
    // The position matters, not just the presence: WalkFields uses it to pick the former name at
    // the same place in FormerNames. The first match wins.
    for (int i = 0; i < list->size(); ++i) {
        const QString &entry = list->at(i);
        // An entry such as "Qty, Sales1" matches the name "qty" and the table "sales1": both parts
        // are trimmed and compared without regard to case.
        if (entry.section(u',', 0, 0).trimmed().compare(name, Qt::CaseInsensitive) == 0
            && entry.section(u',', 1, 1).trimmed().compare(table, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Compares without regard to case, as SQLite does with column names; a case-sensitive test would
// lead to adding a column that is already there.
bool HasName(const QList<SchemaCatalogue::Column> &columns, const QString &name)
{
    return std::any_of(columns.begin(), columns.end(), [&](const SchemaCatalogue::Column &c) {
        return c.name.compare(name, Qt::CaseInsensitive) == 0;
    });
}

// The form of an ExistingColumns entry, such as "qty,sales1". Both parts are lowered because the
// list is searched with a case-sensitive contains.
QString Key(const QString &column, const QString &table)
{
    return column.toLower() + u',' + table.toLower();
}

// The columns every data table holds for the document store, with their types.
struct StandardColumn
{
    const char *name;
    // Put into the SQL as it stands after the name, so it may carry a collation or a key clause,
    // as MTREEID and HISTORYID do.
    const char *type;
};
const StandardColumn kStandardColumns[] = {
    {"UserName", "Text(50)"}, {"ModifiedOn", "Date"}, {"ParentRow", "Integer"}, {"SiteNo", "Double"}};
// The main table's own: the option's type, and the count of writes of the document, which tells a workstation
// whether the document it loaded was changed at another one since.
const StandardColumn kMainColumns[] = {{"opttransid", "Text(5)"}, {"ModCount", "Integer"}};
// The columns a new main table is made with, which the store reads on every load: a table that was there before
// the document (one of the company template's) gets those it lacks.
const StandardColumn kMainFixedColumns[] = {{"KorvexDoc", "Text(1)"},     {"Approval", "Double"},
                                            {"ApprovalStatus", "Text(1)"}, {"MaxApproved", "Double"},
                                            {"Cancel", "Text(1)"},         {"T1Sourceid", "Double"},
                                            {"LaTemplateid", "Double"}};

// A tree document's main table: the columns the tree store keeps (path, level, parent and the ancestor at each of
// up to 19 levels, sibling flags, last child, descendant count, status) and the restriction flags the tree window
// reads. The path compares byte by byte.
const StandardColumn kTreeColumns[] = {
    {"MTREEID", "Text(255) COLLATE BINARY"}, {"MLEVEL", "Integer"},  {"MPARENT", "Double"},
    {"MPARENT1", "Double"},  {"MPARENT2", "Double"},  {"MPARENT3", "Double"},  {"MPARENT4", "Double"},
    {"MPARENT5", "Double"},  {"MPARENT6", "Double"},  {"MPARENT7", "Double"},  {"MPARENT8", "Double"},
    {"MPARENT9", "Double"},  {"MPARENT10", "Double"}, {"MPARENT11", "Double"}, {"MPARENT12", "Double"},
    {"MPARENT13", "Double"}, {"MPARENT14", "Double"}, {"MPARENT15", "Double"}, {"MPARENT16", "Double"},
    {"MPARENT17", "Double"}, {"MPARENT18", "Double"}, {"MPARENT19", "Double"}, {"MNSIBBLESTR", "Text(20)"},
    {"MLCHILD", "Double"},   {"MNOOFCHILD", "Integer"}, {"MSTATUS", "Text(1)"}, {"canadd", "Text(1)"},
    {"candelete", "Text(1)"}, {"canmove", "Text(1)"}};

// The history table in the shape the store writes it: many rows per record, so a key of its own.
const StandardColumn kHistoryColumns[] = {
    {"HISTORYID", "Integer Primary Key"}, {"RecordID", "Double"},    {"ModifiedDate", "Date"},
    {"ModifiedTime", "Varchar(10)"},      {"UserName", "Varchar(50)"}, {"FieldName", "Varchar(64)"},
    {"OldValue", "Memo"},                 {"NewValue", "Memo"},        {"RowNo", "Integer"},
    {"DelFlag", "Char(1)"},               {"modno", "Integer"},        {"frameno", "Integer"},
    {"parentrow", "Integer"},             {"tablerecid", "Double"},    {"idvalue", "Double"},
    {"oldidvalue", "Double"},             {"transdeleted", "Text(1)"}};

// An index made by CREATE INDEX (not by a key constraint) that holds a column.
struct ColumnIndex
{
    QString name;
    bool unique = false;
    // All columns of the index, not just the one being changed, since the index is made again
    // whole.
    QStringList columns;
};

// The indexes of the table that hold the column: SQLite refuses to drop a column, or to drop it for a rename or a
// retype, while one of them does, so a column change drops them first and makes them again after.
QList<ColumnIndex> IndexesOn(const QString &databaseName, const QString &table, const QString &column)
{
    // An unknown or closed database or a name that is no identifier gives an empty list instead of
    // an error; the statements run afterwards meet the same condition and report it.
    TDatabase *db = TDatabase::Find(databaseName);
    if (!db || !db->Connected() || !SqlDialect::IsValidIdent(table))
        return {};
    QList<ColumnIndex> found;
    // An index over several columns counts as soon as one of them is the column, whatever its
    // place.
    for (const TDatabase::TableIndex &index : db->MainTableIndexes(table))
        if (index.columns.contains(column, Qt::CaseInsensitive))
            found << ColumnIndex{index.name, index.unique, index.columns};
    return found;
}

using Statements = QList<QPair<QString, QStringList>>;

// Each pair is an SQL text and the names put into it. Exec checks those names as identifiers
// before the text runs.
Statements DropIndexes(const QList<ColumnIndex> &indexes)
{
    Statements statements;
    for (const ColumnIndex &index : indexes)
        statements.append({QStringLiteral("Drop Index [") + index.name + u']', {index.name}});
    return statements;
}

// The indexes made again, on the column's new name (an index named after the column takes the new name too).
Statements CreateIndexes(const QList<ColumnIndex> &indexes, const QString &table, const QString &column,
                         const QString &newName)
{
    Statements statements;
    for (const ColumnIndex &index : indexes) {
        QString name = index.name;
        // Renaming qty to amount turns IX_SALES1_qty into IX_SALES1_amount: the suffix "_qty" is
        // cut off and "_amount" put in its place. An index whose name does not end so keeps its
        // name, and a retype, which passes the same name twice, changes none.
        const QString suffix = u'_' + column;
        if (newName.compare(column, Qt::CaseInsensitive) != 0 && name.endsWith(suffix, Qt::CaseInsensitive))
            name = name.left(name.size() - suffix.size()) + u'_' + newName;
        QStringList columns;
        QStringList names{name, table};
        for (const QString &c : index.columns) {
            // The other columns of the index keep their names and their order; only the changed
            // one is swapped for the new name.
            const QString used = c.compare(column, Qt::CaseInsensitive) == 0 ? newName : c;
            columns << u'[' + used + u']';
            names << used;
        }
        statements.append({QStringLiteral("Create ") + (index.unique ? QStringLiteral("Unique ") : QString())
                               + QStringLiteral("Index [") + name + QStringLiteral("] ON [") + table + QStringLiteral("] (")
                               + columns.join(QStringLiteral(", ")) + u')',
                           names});
    }
    return statements;
}

} // namespace

TCreatePhysicalTable::TCreatePhysicalTable() = default;

// The queries are closed but not deleted, since OwnerQuery may have found them among the children
// of Owner.
TCreatePhysicalTable::~TCreatePhysicalTable()
{
    for (TQuery *q : {FrameQuery, WorkQuery, ParameterQuery})
        if (q)
            q->Close();
}

QString TCreatePhysicalTable::FieldDefinition(const QString &name, const QString &type, int width, int decimals,
                                              const QString &sourceKey)
{
    // A source key overrides the type letter, width and decimals: the column holds the id of a row
    // in another table, and the id columns made here are Double.
    if (sourceKey.trimmed().startsWith(u'T', Qt::CaseInsensitive))
        return name + QStringLiteral("  Double ");
    const QString t = type.trimmed().left(1).toUpper();
    const QString bracketed = u'[' + name + u']';
    // A width of 5 without decimals gives INTEGER; a width of 6, or a width of 5 with 2 decimals,
    // gives DOUBLE.
    if (t == u"N")
        return bracketed + (width <= 5 && decimals == 0 ? QStringLiteral("  INTEGER") : QStringLiteral("  DOUBLE"));
    if (t == u"D")
        return bracketed + QStringLiteral("  DATE");
    // Text, and any other letter, which the designer treats as text. A tree's path id holds codes that must
    // compare byte by byte, so it never takes the case-blind collation of other texts.
    const QString collation = name.trimmed().compare(QLatin1String("mtreeid"), Qt::CaseInsensitive) == 0
                                  ? QStringLiteral(" COLLATE BINARY")
                                  : QString();
    // 254 is the last width stored as Text(n); from 255 on the column becomes a Memo without a
    // length.
    if (width <= 254)
        return bracketed + QStringLiteral("  Text(") + QString::number(width) + u')' + collation;
    if (!collation.isEmpty())
        return bracketed + QStringLiteral(" Memo") + collation;
    return bracketed + QStringLiteral(" Memo");
}

TQuery *TCreatePhysicalTable::OwnerQuery(const char *name)
{
    // Without an Owner the object's own holder stands in, so the search and the creation below
    // work the same way in both cases.
    QObject *owner = Owner ? Owner : &m_ownQueries;
    // Looks at direct children only. A query found there under the name is shared with the owner,
    // so its SQL is replaced by the steps here.
    for (QObject *child : owner->children()) {
        auto *q = qobject_cast<TQuery *>(child);
        if (q && q->objectName().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return q;
    }
    return new TQuery(owner, DatabaseName);
}

void TCreatePhysicalTable::CreateTables(const QString &transId)
{
    // ExistingColumns describes the database during one run only. The guard empties it on every
    // way out, a thrown exception included, so the next run does not decide from old entries.
    struct ClearAtEnd
    {
        QStringList &list;
        ~ClearAtEnd() { list.clear(); }
    } clearAtEnd{ExistingColumns};

    TransId = transId.trimmed();
    // Both are left from the last run otherwise: Fail never overwrites a text already there, so an
    // old failure would hide a new one.
    m_mainTable.clear();
    Failure.clear();
    if (!ParameterQuery)
        ParameterQuery = OwnerQuery("parameter");
    if (!FrameQuery)
        FrameQuery = OwnerQuery("FrameDetails");
    if (!WorkQuery)
        WorkQuery = OwnerQuery("GenQuery");
    // Set on each run, because a query found on the owner or kept from an earlier run may still
    // point at another database.
    for (TQuery *q : {ParameterQuery, FrameQuery, WorkQuery})
        q->SetDatabaseName(DatabaseName);

    ParameterQuery->SetSQL(QStringLiteral("Select * from [PARAMETERS] where Transid = :transid order by FRAMENO, ORDERS"));
    ParameterQuery->ParamByName(QStringLiteral("transid")).SetAsString(TransId);
    ParameterQuery->Open();
    // The order is more than cosmetic: WalkContainers takes the table of the first row as the main
    // table.
    FrameQuery->SetSQL(QStringLiteral("Select distinct * from FRAMEDETAILS where Transid = :transid order by FRAMEORDER"));
    FrameQuery->ParamByName(QStringLiteral("transid")).SetAsString(TransId);
    FrameQuery->Open();

    // Comes before the containers are walked, so ExistingColumns is gathered without the dropped
    // columns and a field of the same name is added anew by WalkFields.
    DropListedColumns();
    if (TrackChanges)
        CreateHistoryTable();
    WalkContainers();
    WalkFields();
    // Runs after WalkContainers because it names a column after m_mainTable, which is set there.
    CreateOperationsTable();
}

void TCreatePhysicalTable::DropListedColumns()
{
    if (!DroppedColumns)
        return;
    // Entries have the form "column,table". Each is handled by itself, so a column that cannot be
    // dropped does not keep the later ones from being tried.
    for (const QString &entry : *DroppedColumns) {
        const QString column = entry.section(u',', 0, 0).trimmed();
        const QString table = entry.section(u',', 1, 1).trimmed();
        QString failed, message;
        int failedAt = -1;
        try {
            // Inside the try as well, because reading the indexes can fail just as the statements
            // can.
            Statements statements = DropIndexes(IndexesOn(DatabaseName, table, column));
            statements.append({QStringLiteral("Alter table [") + table.toUpper() + QStringLiteral("] Drop Column [")
                                   + column + u']',
                               {table, column}});
            // The index drops and the column drop are one step: when the column cannot be dropped,
            // the undo brings its indexes back.
            failedAt = ExecAll(statements, &failed, &message);
        } catch (const std::exception &e) {
            // An exception outside ExecAll is made to look like a failure of the first statement,
            // so the one test below covers both ways.
            failedAt = 0;
            message = DatabaseMessage(e);
        }
        if (failedAt < 0)
            continue;
        const QString where = table + u'.' + column;
        if (Progress)
            Progress->AddMessage(QStringLiteral("Invalid Relation: ") + where);
        Status(QStringLiteral("Error"), QStringLiteral(" Process Stopped  "), QStringLiteral("Error While Saving ") + where);
        // A column that is already gone needs no message box (SQLite says "no such column").
        const QString lower = message.toLower();
        // In that case Failure stays empty too, and just the progress lines above mention the
        // column.
        if (!lower.contains(QLatin1String("invalid column name")) && !lower.contains(QLatin1String("no such column"))) {
            Message(QStringLiteral("Not able to drop field '") + column + QStringLiteral("'\r") + message);
            Fail(table, column, message);
        }
    }
}

void TCreatePhysicalTable::CreateHistoryTable()
{
    // The type "sal" gets the table SALHISTORY.
    const QString table = TransId.toUpper() + QStringLiteral("HISTORY");
    // Every error of the history table is passed over: the document is saved without it.
    auto quietly = [&](const QString &sql) {
        // Each statement has its own try, so one refused column does not stop the remaining ones
        // from being added.
        try {
            Exec(sql, {table});
        } catch (const std::exception &e) {
            Trace(QStringLiteral("# 3#History table %1: %2").arg(table, DatabaseMessage(e)));
        }
    };
    // A name that is no identifier is not looked up and counts as absent; Exec then refuses the
    // CREATE, and that ends as a trace line.
    const bool exists = SqlDialect::IsValidIdent(table) && SchemaCatalogue::TableExists(DatabaseName, table);
    if (!exists) {
        QStringList columns;
        for (const StandardColumn &c : kHistoryColumns)
            columns << QLatin1String(c.name) + u' ' + QLatin1String(c.type);
        quietly(QStringLiteral("Create Table [") + table + QStringLiteral("] (") + columns.join(QStringLiteral(", ")) + u')');
    } else {
        // A table of an older shape gets the columns the store writes; its key stays as it is.
        const QList<SchemaCatalogue::Column> present = SchemaCatalogue::Columns(DatabaseName, table);
        for (const StandardColumn &c : kHistoryColumns) {
            // SQLite cannot add a primary key column to a table that exists, so HISTORYID is added
            // there as a plain Integer.
            if (!HasName(present, QLatin1String(c.name)))
                quietly(QStringLiteral("Alter table [") + table + QStringLiteral("] add ") + QLatin1String(c.name) + u' '
                        + (QLatin1String(c.name) == QLatin1String("HISTORYID") ? QStringLiteral("Integer")
                                                                                 : QLatin1String(c.type)));
        }
    }
    // Made last, when an older table has received its RecordID column. IF NOT EXISTS lets the
    // statement run again on each save.
    quietly(QStringLiteral("Create Index IF NOT EXISTS [IX_") + table + QStringLiteral("_RecordID] ON [") + table
            + QStringLiteral("] (RecordID)"));
}

void TCreatePhysicalTable::WalkContainers()
{
    for (FrameQuery->First(); !FrameQuery->Eof(); FrameQuery->Next()) {
        const QString table = FrameQuery->FieldByName(QStringLiteral("Tablename")).AsString().trimmed();
        // Set before the test for an empty name, so the first row decides even when it names no
        // table; a later container does not take its place.
        if (FrameQuery->RecNo() == 1)
            m_mainTable = table;
        // A container that names no table holds no data of its own.
        if (table.isEmpty())
            continue;
        // Compared by name, not by row: a later container that stores into the main table is
        // treated as main as well.
        const bool main = table.compare(m_mainTable, Qt::CaseInsensitive) == 0;
        const bool grid = IsTrueFlag(FrameQuery->FieldByName(QStringLiteral("ASGrid")).AsString());
        if (SqlDialect::IsValidIdent(table) && SchemaCatalogue::TableExists(DatabaseName, table)) {
            // Records the columns for WalkFields. Columns added after this point are entered one
            // by one by AddColumn and RenameColumn.
            GatherColumns(table);
        } else {
            Status(QStringLiteral("Linking..."), table, QStringLiteral("Creating Physical Storage Space"));
            // The frame type matters just for a table about to be made: a sub-form's table gets a
            // ParentRecordid column.
            const bool subForm =
                FrameQuery->FieldByName(QStringLiteral("FrameType")).AsString().trimmed().toLower() == u"subform";
            try {
                if (main)
                    CreateMainTable(table);
                else
                    CreateFrameTable(table, subForm, grid);
            } catch (const std::exception &e) {
                const QString message = DatabaseMessage(e);
                Message(QStringLiteral("TablesCreated ~ ") + table + QStringLiteral("  ") + message);
                // The empty column name makes Fail word the failure for the whole table.
                Fail(table, QString(), message);
                // Skips the standard columns, as there is no table to add them to, and goes on
                // with the next container.
                continue;
            }
        }
        // Reached for tables found and for tables just made; the new ones lack columns such as
        // UserName and SiteNo until this call.
        AddStandardColumns(table, main, grid);
    }
}

void TCreatePhysicalTable::CreateMainTable(const QString &table)
{
    const QString t = table.toUpper();
    // For "sales1" the table is SALES1, its key column SALES1id and the key constraint
    // QPKSALES1id. GroupStructure adds MatchDefId and Transid. The derived names only append
    // letters to the table name, so checking that one name is enough.
    Exec(QStringLiteral("Create Table [") + t + QStringLiteral("] (") + t
             + QStringLiteral("id Double, KorvexDoc Text(1),Approval Double,ApprovalStatus  Text(1),MaxApproved Double,"
                              "Cancel Text(1),T1Sourceid Double,LaTemplateid Double,")
             + (GroupStructure ? QStringLiteral(" MatchDefId Double,Transid Text(5),") : QString())
             + QStringLiteral(" Constraint QPK") + t + QStringLiteral("id Primary Key(") + t + QStringLiteral("id))"),
         {t});
}

void TCreatePhysicalTable::CreateFrameTable(const QString &table, bool subForm, bool grid)
{
    const QString t = table.toUpper();
    const QString main = m_mainTable.toUpper();
    // For the table SALES2 under SALES1 the columns are SALES2id and SALES1Id, which holds the id
    // of the main record, with ParentRecordid for a sub-form and SALES2Row for a grid.
    Exec(QStringLiteral("Create Table [") + t + QStringLiteral("] (") + t + QStringLiteral("id Double , ") + main
             + QStringLiteral("Id Double , ") + (subForm ? QStringLiteral(" ParentRecordid Number ,") : QString())
             + (grid ? t + QStringLiteral("Row Double, ") : QString()) + QStringLiteral(" Constraint QPK") + t
             + QStringLiteral("id Primary Key(") + t + QStringLiteral("id))"),
         {t, main});
    // A document's rows are read and replaced by the main record's id.
    Exec(QStringLiteral("Create Index IF NOT EXISTS [IX_") + t + u'_' + main + QStringLiteral("Id] ON [") + t + QStringLiteral("] (")
             + main + QStringLiteral("Id)"),
         {t, main});
}

void TCreatePhysicalTable::AddStandardColumns(const QString &table, bool main, bool grid)
{
    // Wanted names and types are collected first and compared with the catalogue once, so the same
    // code serves a new table and one of an older shape.
    QList<QPair<QString, QString>> wanted;
    for (const StandardColumn &c : kStandardColumns)
        wanted.append({QLatin1String(c.name), QLatin1String(c.type)});
    if (main) {
        for (const StandardColumn &c : kMainFixedColumns)
            wanted.append({QLatin1String(c.name), QLatin1String(c.type)});
        for (const StandardColumn &c : kMainColumns)
            wanted.append({QLatin1String(c.name), QLatin1String(c.type)});
    }
    // A grid's lines are stored with their row numbers: a table made before gets the column.
    else if (grid)
        wanted.append({table.toUpper() + QStringLiteral("Row"), QStringLiteral("Double")});
    // The voucher store writes each line's contra account beside the line.
    if (!main && table.compare(QLatin1String("trans2"), Qt::CaseInsensitive) == 0)
        wanted.append({QStringLiteral("cmid"), QStringLiteral("Double")});
    // The main flag is tested first, which saves the query on TRANSDEFMASTER for the other tables.
    const bool tree = main && IsTreeDocument();
    if (tree)
        for (const StandardColumn &c : kTreeColumns)
            wanted.append({QLatin1String(c.name), QLatin1String(c.type)});
    // Read from the catalogue instead of ExistingColumns, because the columns of a table just
    // created by CREATE TABLE are not entered in that list.
    const QList<SchemaCatalogue::Column> present = SchemaCatalogue::Columns(DatabaseName, table);
    for (const auto &[name, type] : std::as_const(wanted))
        if (!HasName(present, name))
            AddColumn(table, name, name + u' ' + type);
    // The tree is read in path order.
    if (tree)
        Exec(QStringLiteral("Create Index IF NOT EXISTS [IX_") + table.toUpper() + QStringLiteral("_MTREEID] ON [")
                 + table.toUpper() + QStringLiteral("] (MTREEID)"),
             {table});
}

bool TCreatePhysicalTable::IsTreeDocument() const
{
    // Uses a query of its own: FrameQuery is in the middle of the container walk when this is
    // called, and WorkQuery belongs to Exec.
    TQuery q(nullptr, DatabaseName);
    q.SetSQL(QStringLiteral("select storeclass from TRANSDEFMASTER where UCase(Trim(Transid)) = :t"));
    q.ParamByName(QStringLiteral("t")).SetAsString(TransId.toUpper());
    q.Open();
    // A type without a TRANSDEFMASTER row counts as no tree.
    return !q.Eof() && q.Fields(0).AsString().trimmed().compare(QLatin1String("treedoc"), Qt::CaseInsensitive) == 0;
}

void TCreatePhysicalTable::GatherColumns(const QString &table)
{
    for (const SchemaCatalogue::Column &c : SchemaCatalogue::Columns(DatabaseName, table)) {
        const QString key = Key(c.name, table);
        // Several containers can name the same table, which is then gathered more than once; the
        // test keeps each key in the list a single time.
        if (!ExistingColumns.contains(key))
            ExistingColumns << key;
    }
}

// Answers from ExistingColumns and does not ask the database, so a step that adds or renames a
// column must keep the list up to date.
bool TCreatePhysicalTable::HasColumn(const QString &table, const QString &column) const
{
    return ExistingColumns.contains(Key(column, table));
}

// The definition already contains the column name; the separate name is there for the identifier
// check, the list entry and the failure text. An error is shown and recorded, not thrown, and
// gives false.
bool TCreatePhysicalTable::AddColumn(const QString &table, const QString &column, const QString &definition)
{
    try {
        Exec(QStringLiteral("Alter table [") + table.toUpper() + QStringLiteral("] add ") + definition, {table, column});
    } catch (const std::exception &e) {
        const QString message = DatabaseMessage(e);
        Message(message);
        Message(QStringLiteral("Not able to create field '") + definition + u'\'');
        Fail(table, column, message);
        return false;
    }
    // Entered at once, so a second field row with the same name and table finds the column and
    // does not add it again.
    if (!HasColumn(table, column))
        ExistingColumns << Key(column, table);
    return true;
}

void TCreatePhysicalTable::WalkFields()
{
    for (ParameterQuery->First(); !ParameterQuery->Eof(); ParameterQuery->Next()) {
        auto text = [&](const char *column) { return ParameterQuery->FieldByName(QLatin1String(column)).AsString(); };
        Field f;
        // Name and table are trimmed and lowered here once; the later comparisons with the former
        // name rely on it.
        f.name = text("Name").trimmed().toLower();
        f.table = text("SaveTableName").trimmed().toLower();
        // A field without a save table is not stored, so there is no column to look after.
        if (f.table.isEmpty())
            continue;
        f.sourceKey = text("SourceKey");
        f.empty = text("Empty");
        f.sourceTable = text("SourceTable").trimmed();
        f.definition = FieldDefinition(f.name, text("Type"), int(ParameterQuery->FieldByName(QStringLiteral("Width")).AsInteger()),
                                       int(ParameterQuery->FieldByName(QStringLiteral("Decimals")).AsInteger()), f.sourceKey);

        // With "amount,sales1" at place 2 of ChangedNames, the former name is read from place 2 of
        // FormerNames, say "qty". The two lists must therefore run in parallel; a place beyond the
        // end of FormerNames gives an empty text, which counts as no rename.
        const int changed = IndexOfEntry(ChangedNames, f.name, f.table);
        const QString former = changed >= 0 && FormerNames ? FormerNames->value(changed).trimmed().toLower() : QString();
        if (!former.isEmpty() && former == f.name) {
            // A change of case only: the database compares column names without regard to case.
        } else if (!former.isEmpty() && HasColumn(f.table, former)) {
            // The new column is made from the new definition, so a width or type changed together
            // with the name is taken along and needs no separate retype.
            RenameColumn(f, former);
        } else if (changed < 0 && IndexOfEntry(ResizedColumns, f.name, f.table) >= 0 && HasColumn(f.table, f.name)) {
            // Retypes only a field that has no rename entry and whose column is there; a resized
            // field without a column falls through to being added.
            RetypeColumn(f.table, f.definition);
        } else if (!HasColumn(f.table, f.name)) {
            // A new field, or a renamed or resized one whose old column is not there: its column is made anew.
            if (AddColumn(f.table, f.name, f.definition) && f.sourceKey.startsWith(u'T', Qt::CaseInsensitive)
                && f.empty.startsWith(u'F', Qt::CaseInsensitive))
                AddForeignKey(f);
        }
        // Every new document of the type looks its number up in this column to keep numbers unique.
        if (text("ModeOfEntry").trimmed().compare(QLatin1String("autogenerate"), Qt::CaseInsensitive) == 0
            && HasColumn(f.table, f.name))
            Exec(QStringLiteral("Create Index IF NOT EXISTS [IX_") + f.table + u'_' + f.name + QStringLiteral("] ON [")
                     + f.table + QStringLiteral("] (") + f.name + u')',
                 {f.table, f.name});
        // Reported for each stored field, whether or not its column needed a change.
        Status(QStringLiteral("Linking..."), f.table + u'.' + f.name, QStringLiteral("Creating Physical Link"));
    }
}

// Renames by adding a column with the new definition, copying the values and dropping the old
// column. All of it, the indexes included, is one ExecAll step, so on failure the old column
// remains with its values.
void TCreatePhysicalTable::RenameColumn(const Field &f, const QString &former)
{
    const QString t = f.table.toUpper();
    QString failed, message;
    // Starts as true so that an exception before the first statement, when there is no failed
    // statement to show, gets the "Not able to create field" message.
    bool addFailed = true;
    try {
        const QList<ColumnIndex> indexes = IndexesOn(DatabaseName, t, former);
        Statements statements = DropIndexes(indexes);
        // The place of the ADD statement in the list, which equals the number of index drops
        // before it. With two indexes it is 2: a failure at 2 means the new column could not be
        // made, while one at 3 comes from copying the values.
        const int add = int(statements.size());
        statements << Statements{
            {QStringLiteral("Alter table [") + t + QStringLiteral("] add ") + f.definition, {t, f.name}},
            {QStringLiteral("Update [") + t + QStringLiteral("] set [") + f.name + QStringLiteral("] = [") + former + u']',
             {t, f.name, former}},
            {QStringLiteral("Alter table [") + t + QStringLiteral("] Drop Column [") + former + u']', {t, former}}};
        // Appended last, since the indexes need the new column to exist.
        statements << CreateIndexes(indexes, t, former, f.name);
        const int failedAt = ExecAll(statements, &failed, &message);
        if (failedAt < 0) {
            // The list changes only after the whole step has succeeded; after an undo the former
            // name is still the right entry.
            ExistingColumns.removeAll(Key(former, f.table));
            ExistingColumns << Key(f.name, f.table);
            return;
        }
        addFailed = failedAt == add;
    } catch (const std::exception &e) {
        message = DatabaseMessage(e);
    }
    if (addFailed) {
        Message(message);
        Message(QStringLiteral("Not able to create field '") + f.definition + u'\'');
    } else {
        Message(failed + message);
    }
    // Recorded under the former name, because that is the column still in the table.
    Fail(f.table, former, message);
}

// SQLite has no statement that changes the type of a column, so the values are parked in a second
// column of the new type while the original is dropped and added again under its own name.
bool TCreatePhysicalTable::RetypeColumn(const QString &table, const QString &definition)
{
    QString d = definition;
    // The brackets are taken off so that a prefix can be joined to the name: "[qty]  DOUBLE"
    // becomes "qty  DOUBLE", and behind the prefix "POSTGRESTEMPqty  DOUBLE".
    const qsizetype open = d.indexOf(u'[');
    if (open >= 0)
        d.remove(open, 1);
    const qsizetype close = d.indexOf(u']');
    if (close >= 0)
        d.remove(close, 1);
    // The name is the first word of the definition, "qty" in that example, and the temporary
    // column is called POSTGRESTEMPqty.
    const QString n = d.trimmed().section(u' ', 0, 0);
    const QString t = table.toLower();
    const QString temp = QStringLiteral("POSTGRESTEMP") + n;
    QString failed, message;
    try {
        const QList<ColumnIndex> indexes = IndexesOn(DatabaseName, t, n);
        Statements statements = DropIndexes(indexes);
        // The order protects the values: the old column is dropped only after they are copied to
        // the temporary one, and the temporary one only after they are copied back.
        statements << Statements{
            {QStringLiteral("ALTER TABLE ") + t + QStringLiteral(" ADD POSTGRESTEMP") + d.trimmed(), {t, temp}},
            {QStringLiteral("UPDATE ") + t + QStringLiteral(" SET ") + temp + u'=' + n, {t, temp, n}},
            {QStringLiteral("ALTER TABLE ") + t + QStringLiteral(" DROP COLUMN ") + n, {t, n}},
            {QStringLiteral("ALTER TABLE ") + t + QStringLiteral(" ADD ") + d, {t, n}},
            {QStringLiteral("UPDATE ") + t + QStringLiteral(" SET ") + n + u'=' + temp, {t, temp, n}},
            {QStringLiteral("ALTER TABLE ") + t + QStringLiteral(" DROP COLUMN ") + temp, {t, temp}}};
        // The old and the new name are the same here, so the indexes return under their own names.
        statements << CreateIndexes(indexes, t, n, n);
        if (ExecAll(statements, &failed, &message) < 0)
            return true;
    } catch (const std::exception &e) {
        message = DatabaseMessage(e);
    }
    // The column keeps its old type and its values.
    Trace(QStringLiteral("# 3#Column %1.%2 not retyped: %3 %4").arg(t, n, failed, message));
    Fail(t, n, message);
    return false;
}

// Called just for a column that was newly added, whose source key flag begins with T and whose
// Empty flag begins with F. Columns that were there before get no constraint.
void TCreatePhysicalTable::AddForeignKey(const Field &f)
{
    const QString t = f.table.toUpper();
    const QString &src = f.sourceTable;
    // For the field itemid of sales2 with the source table items, the constraint is
    // FK_SALES2_itemid and refers to the column itemsid of items.
    const QString sql = QStringLiteral("Alter table [") + t + QStringLiteral("] Add CONSTRAINT FK_") + t + u'_' + f.name
                        + QStringLiteral(" FOREIGN KEY([") + f.name + QStringLiteral("]) REFERENCES [") + src
                        + QStringLiteral("] ( ") + src + QStringLiteral("id ) ");
    try {
        Exec(sql, {t, f.name, src, src + QStringLiteral("id")});
    } catch (const std::exception &e) {
        // The user sees the statement and the database's text. Failure is not set, and the added
        // column stays.
        Message(sql + DatabaseMessage(e));
    }
}

// Makes the operations table, such as SALOPERATIONS for the type "sal", for a type that has rows
// in APPROVALDEF.
void TCreatePhysicalTable::CreateOperationsTable()
{
    TQuery *approval = OwnerQuery("Approval");
    // The query may be one found on the owner, so it is pointed at this run's database before use.
    approval->SetDatabaseName(DatabaseName);
    approval->SetSQL(QStringLiteral("select count(*) as cnt from APPROVALDEF where UCase(TRANSID) = :transid"));
    approval->ParamByName(QStringLiteral("transid")).SetAsString(TransId.toUpper());
    approval->Open();
    const qint64 levels = approval->Fields(0).AsInteger();
    // The count is read before the query is closed, as its field is gone afterwards.
    approval->Close();
    if (levels == 0)
        return;
    const QString table = TransId.toUpper() + QStringLiteral("OPERATIONS");
    // A table that is already there is left as it is; no columns are compared or added.
    if (SqlDialect::IsValidIdent(table) && SchemaCatalogue::TableExists(DatabaseName, table))
        return;
    const QString firstId = m_mainTable + QStringLiteral("id");
    try {
        Exec(QStringLiteral("Create Table ") + table + QStringLiteral(" (") + table + QStringLiteral("ID Number, ") + firstId
                 + QStringLiteral(" Number, OperationType Text(1), DefinitionId Double, UserID Double)"),
             {table, firstId});
    } catch (const std::exception &e) {
        // An error is only traced: neither a message nor Failure tells the caller about it.
        Trace(QStringLiteral("# 3#Operations table %1: %2").arg(table, DatabaseMessage(e)));
    }
}

// Runs one statement on the shared WorkQuery, which CreateTables must have set. Each name a caller
// puts into the text belongs in the list too, since the text itself is not examined.
void TCreatePhysicalTable::Exec(const QString &sql, const QStringList &names)
{
    // The checks come before the text is set, so nothing runs when one of the names is refused.
    for (const QString &name : names)
        SqlDialect::quoteIdent(name); // refuses a name that is no plain identifier
    WorkQuery->SetSQL(sql);
    WorkQuery->ExecSQL();
    WorkQuery->Close();
}

// Runs the statements as one unit and returns -1 on success, or else the place of the statement
// that failed, with its text and the database's message in the two out parameters. These are
// written on failure only. The list must hold at least one statement, because a failed commit is
// charged to the last one.
int TCreatePhysicalTable::ExecAll(const QList<QPair<QString, QStringList>> &statements, QString *failed, QString *message)
{
    TDatabase *db = TDatabase::Find(DatabaseName);
    if (!db) {
        *failed = statements.value(0).first;
        *message = QStringLiteral("Database %1 is not connected").arg(DatabaseName);
        return 0;
    }
    // Inside the caller's transaction only this step is undone on failure.
    const bool nested = db->InTransaction();
    // ROLLBACK TO takes back the changes but leaves the savepoint open, so RELEASE has to follow;
    // otherwise it would stay on the stack of the caller's transaction.
    auto undo = [&]() {
        try {
            if (nested) {
                Exec(QStringLiteral("ROLLBACK TO kxcolumnstep"), {});
                Exec(QStringLiteral("RELEASE kxcolumnstep"), {});
            } else {
                db->Rollback();
            }
        } catch (const std::exception &e) {
            // An error of the undo itself is only traced, so that the caller still gets the
            // message of the statement that failed first.
            Trace(QStringLiteral("# 3#Undo failed: ") + DatabaseMessage(e));
        }
    };
    // When the start itself fails nothing has been changed, so this way out returns without an
    // undo.
    try {
        if (nested)
            Exec(QStringLiteral("SAVEPOINT kxcolumnstep"), {});
        else
            db->StartTransaction();
    } catch (const std::exception &e) {
        *failed = statements.value(0).first;
        *message = DatabaseMessage(e);
        return 0;
    }
    for (int i = 0; i < statements.size(); ++i) {
        try {
            Exec(statements[i].first, statements[i].second);
        } catch (const std::exception &e) {
            *failed = statements[i].first;
            *message = DatabaseMessage(e);
            // The undo runs before the return, so the caller finds the table as it was before the
            // first statement and can go on with other columns.
            undo();
            return i;
        }
    }
    // Errors can still appear here, after each statement has passed. The changes are then undone
    // as well, and the failure is reported at the last place in the list.
    try {
        if (nested)
            Exec(QStringLiteral("RELEASE kxcolumnstep"), {});
        else
            db->Commit();
    } catch (const std::exception &e) {
        *failed = statements.last().first;
        *message = DatabaseMessage(e);
        undo();
        return int(statements.size()) - 1;
    }
    return -1;
}

QString TCreatePhysicalTable::DatabaseMessage(const std::exception &e) const
{
    // The program's own Exception carries its text as a QString; other exceptions have only the
    // bytes of what(), read as UTF-8.
    const auto *own = dynamic_cast<const Exception *>(&e);
    QString message = own ? own->Message() : QString::fromUtf8(e.what());
    // A named work query puts its name before the database's text.
    if (WorkQuery && !WorkQuery->objectName().isEmpty()) {
        // For a query named GenQuery, "GenQuery: no such column: qty" becomes "no such column:
        // qty", so the user does not see an internal name.
        const QString prefix = WorkQuery->objectName() + QStringLiteral(": ");
        if (message.startsWith(prefix))
            message = message.mid(prefix.size());
    }
    return message;
}

void TCreatePhysicalTable::Fail(const QString &table, const QString &column, const QString &message)
{
    // The first failure stays, however many follow it in the same run.
    if (!Failure.isEmpty())
        return;
    // Gives "Table SALES1, column qty: ..." for a column, or "Table SALES1: ..." when the whole
    // table is concerned.
    Failure = column.isEmpty() ? QStringLiteral("Table %1: %2").arg(table.toUpper(), message)
                               : QStringLiteral("Table %1, column %2: %3").arg(table.toUpper(), column, message);
}

void TCreatePhysicalTable::Status(const QString &status, const QString &detail, const QString &message)
{
    if (Progress)
        Progress->ShowStatus(status, detail, message);
}

void TCreatePhysicalTable::Message(const QString &text)
{
    ShowMessage(text);
}
