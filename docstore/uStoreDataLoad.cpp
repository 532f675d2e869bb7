// The store's load: a document type's definitions, the save tables and their schemas, and the load of a stored
// document (or of a source document into a new one) into field records.
#include "docstore/uStoreData.h"

#include "docstore/uStoreDataParts.h"
#include "platform/CompanyFile.h"
#include "platform/SchemaCatalogue.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "repository/DefinitionValues.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

using namespace StoreDataParts;

// ---------------------------------------------------------------------------------------------------------------
// Definitions

void TStoreData::SetTransId(const QString &transId)
{
    // Setting the same type again keeps the definitions already read; a change to them in the
    // database is not picked up this way.
    if (transId == TransId)
        return;
    // The type is assigned before the four loaders run because each of them queries by TransId.
    TransId = transId;
    LoadDefinitions();
    LoadSequenceFields();
    LoadApprovalLevel();
    LoadHistorySetup();
}

// Fills two lists from PARAMETERS: SavedDefinitions, the fields that have a save table, and
// AllDefinitions, every field of the type. Both leave out what the option excludes.
void TStoreData::LoadDefinitions()
{
    // Fields and frames that the option leaves out.
    QStringList excludedNames;
    QList<int> excludedFrames;
    if (!OptionName.isEmpty()) {
        TQuery *q = WorkQuery(QStringLiteral("sd_optstructmap"));
        q->SetSQL(QStringLiteral("Select fieldname, frameno from OPTSTRUCTMAP where optionname = :o and "
                                 "LCase(transid) = LCase(:t)"));
        q->ParamByName(QStringLiteral("o")).SetAsString(OptionName);
        q->ParamByName(QStringLiteral("t")).SetAsString(TransId);
        q->Open();
        for (; !q->Eof(); q->Next()) {
            // Name and frame are taken independently. A row with both set excludes that field name
            // in every frame and also the whole of that frame.
            if (!q->FieldByName(QStringLiteral("fieldname")).IsNull())
                excludedNames << q->FieldByName(QStringLiteral("fieldname")).AsString().toLower();
            if (!q->FieldByName(QStringLiteral("frameno")).IsNull())
                excludedFrames << int(q->FieldByName(QStringLiteral("frameno")).AsInteger());
        }
        q->Close();
    }
    // Shared by all definitions of the saved list, so the columns of a table are looked up once
    // however many fields it stores.
    QHash<QString, QList<SchemaCatalogue::Column>> tableColumns;
    auto read = [&](const QString &sql, std::vector<TFieldDef> &into, bool checkColumns) {
        into.clear();
        TQuery *q = WorkQuery(QStringLiteral("sd_definitions"));
        q->SetSQL(sql);
        q->ParamByName(QStringLiteral("t")).SetAsString(TransId);
        q->Open();
        for (; !q->Eof(); q->Next()) {
            auto text = [&](const char *c) { return q->FieldByName(QLatin1String(c)).AsString(); };
            TFieldDef d;
            d.ParameterId = q->FieldByName(QStringLiteral("parameterid")).AsFloat();
            d.TransId = text("transid");
            d.Name = text("name").trimmed();
            // Only the first letter of the type counts, in lower case, and an empty type is taken
            // as c.
            d.Type = text("type").isEmpty() ? QChar(u'c') : text("type").at(0).toLower();
            d.SaveTableName = text("savetablename").trimmed();
            d.FrameNo = int(q->FieldByName(QStringLiteral("frameno")).AsInteger());
            d.SourceField = text("sourcefield").trimmed();
            d.SourceTable = text("sourcetable").trimmed();
            d.SourceKey = text("sourcekey").startsWith(u't', Qt::CaseInsensitive);
            d.Orders = int(q->FieldByName(QStringLiteral("orders")).AsInteger());
            d.CompNameField = text("compnamefield").trimmed();
            d.Empty = text("empty");
            d.AsGrid = text("asgrid");
            d.NoDuplicate = text("noduplicate");
            d.ModeOfEntry = text("modeofentry");
            d.LinkField = text("linkfield");
            d.Suggestive = text("suggestive");
            d.Exprn = q->FieldByName(QStringLiteral("exprn")).AsFloat();
            d.ValidateExpr = q->FieldByName(QStringLiteral("validateexpr")).AsFloat();
            d.Width = int(q->FieldByName(QStringLiteral("width")).AsInteger());
            d.Decimals = int(q->FieldByName(QStringLiteral("decimals")).AsInteger());
            d.UpdateParents = text("updateparents");
            d.ApplyRule = text("applyrule");
            d.Caption = text("caption");
            d.Hidden = text("hidden");
            // An excluded field is dropped before the column check, so its table need not have a
            // column for it.
            if (excludedNames.contains(d.Name.toLower()) || excludedFrames.contains(d.FrameNo))
                continue;
            if (checkColumns)
                RequireSaveColumn(DefinitionRow(*q, QStringLiteral("PARAMETERS"), QStringLiteral("parameterid")), d,
                                  tableColumns);
            into.push_back(d);
        }
        q->Close();
    };
    // The order matters to Load, which reads neighbouring definitions of one table with a single
    // query. Without savetablename in the sort, the fields of two tables in a frame could
    // alternate and split into many queries.
    read(QStringLiteral("Select * from [PARAMETERS] where transid = :t and savetablename is not null and "
                        "savetablename <> ' ' Order by frameno, savetablename, orders"),
         SavedDefinitions, true);
    read(QStringLiteral("Select * from [PARAMETERS] where transid = :t Order by frameno, orders"), AllDefinitions,
         false);
    // Grid columns as the entry grid numbers them: the serial column first, then one per field in order.
    QMap<int, int> next;
    // Numbers run separately in each frame, and 0 means the field is not in a grid. A frame whose
    // fields are grid, plain, grid gets 1, 0, 2.
    for (TFieldDef &d : AllDefinitions)
        d.ColNo = d.AsGrid.startsWith(u't', Qt::CaseInsensitive) ? ++next[d.FrameNo] : 0;
    // The saved fields copy their number by name. Counting them on their own would pass over grid
    // fields that are not saved and shift the numbers after them.
    for (TFieldDef &s : SavedDefinitions)
        if (const TFieldDef *d = Definition(s.Name))
            s.ColNo = d->ColNo;

    TQuery *q = WorkQuery(QStringLiteral("sd_work"));
    q->SetSQL(QStringLiteral("Select * from TRANSDEFMASTER where transid = :t"));
    q->ParamByName(QStringLiteral("t")).SetAsString(TransId);
    q->Open();
    // A missing column or a type without a row both give f, so NoChange has a value in either
    // case.
    NoChange = q->HasField(QStringLiteral("nochange")) && !q->Eof()
                   ? q->FieldByName(QStringLiteral("nochange")).AsString().toLower()
                   : QStringLiteral("f");
    if (!q->Eof() && q->HasField(QStringLiteral("deletecontrolfield")))
        DeleteControlField = q->FieldByName(QStringLiteral("deletecontrolfield")).AsString();
    q->Close();
}

// Refuses a definition whose table exists but has no column of the field's name. The columns are
// compared through SameName, and the refusal names the table.
void TStoreData::RequireSaveColumn(const DefinitionRow &row, const TFieldDef &def,
                                   QHash<QString, QList<SchemaCatalogue::Column>> &tableColumns)
{
    // Every save writes each saved field into its table's column of the field's name, so a column the table
    // lacks is refused now, when the type is set up, rather than by the first save. A table that does not exist
    // (yet) is not this check's to refuse.
    // A name that is no identifier is refused by name, before any statement, where the save or load uses it.
    const QString table = def.SaveTableName.toUpper();
    if (!SqlDialect::IsValidIdent(table) || !SqlDialect::IsValidIdent(def.Name))
        return;
    auto known = tableColumns.constFind(table);
    // An empty column list is kept in the map as well, so a table that does not exist is also
    // asked for only once.
    if (known == tableColumns.constEnd())
        known = tableColumns.insert(table, TableColumns(table, CurrentSchema()));
    const QList<SchemaCatalogue::Column> &columns = *known;
    if (columns.isEmpty())
        return;
    for (const SchemaCatalogue::Column &c : columns)
        if (SameName(c.name, def.Name))
            return;
    // Reached only when the table has columns and none of them matches the field's name.
    row.Refuse(QStringLiteral("name"), QStringLiteral("column of ") + table);
}

// The type has approvals as soon as one APPROVALDEF row exists, and the level comes from the first
// row read. OpenLoadQuery and Load rely on HasApprovals to ask for the approval columns.
void TStoreData::LoadApprovalLevel()
{
    TQuery *q = WorkQuery(QStringLiteral("sd_approval"));
    q->SetSQL(QStringLiteral(" Select * from APPROVALDEF where LCase(transid) = :transid"));
    q->ParamByName(QStringLiteral("transid")).SetAsString(TransId.toLower());
    q->Open();
    HasApprovals = !q->Eof();
    ApprovalLevel = HasApprovals ? int(q->FieldByName(QStringLiteral("levelno")).AsInteger()) : 0;
    q->Close();
}

// Decides whether this type keeps a history. WriteHistory and the fallback in ReadMark both depend
// on m_historyOpen.
void TStoreData::LoadHistorySetup()
{
    // Both are reset before the early return, so a type set up without tracking does not inherit
    // the fields or the open history of the type before it.
    TrackedFields.clear();
    m_historyOpen = false;
    if (!TrackChanges)
        return;
    TQuery *q = WorkQuery(QStringLiteral("sd_trackfields"));
    q->SetSQL(QStringLiteral("Select * from TRACKFIELDS where LCase(transid)=:transid"));
    q->ParamByName(QStringLiteral("transid")).SetAsString(TransId.toLower());
    q->Open();
    // Kept in lower case because WriteHistory looks field names up in lower case.
    for (; !q->Eof(); q->Next())
        TrackedFields << q->FieldByName(QStringLiteral("fieldname")).AsString().toLower();
    q->Close();
    // A type without a history table (or with a name that is no table name) writes no history.
    const QString table = TransId.toUpper() + QStringLiteral("HISTORY");
    m_historyOpen = SqlDialect::IsValidIdent(table) && SchemaCatalogue::TableExists(m_databaseName, table);
}

void TStoreData::SetMainTable(const QString &name)
{
    // The quoted text is not used: the call is there to refuse a name that is no identifier before
    // MainTable takes it.
    SqlDialect::quoteIdent(name.toUpper());
    MainTable = name;
    // The flags are read from the schema once per main table. OpenLoadQuery selects the cancel
    // column only when its flag is set, since naming an absent column would fail the whole load.
    const QList<SchemaCatalogue::Column> columns = SchemaCatalogue::Columns(m_databaseName, name);
    auto has = [&](const char *c) {
        return std::any_of(columns.begin(), columns.end(),
                           [&](const SchemaCatalogue::Column &col) { return SameName(col.name, QLatin1String(c)); });
    };
    HasCancelColumn = has("cancel");
    HasTransIdColumn = has("transid");
    HasOptTransIdColumn = has("opttransid");
}

void TStoreData::CheckParentRowColumn(const QString &table)
{
    SqlDialect::quoteIdent(table);
    // Adds one letter per call, and OpenLoadQuery reads the letter at the sub frame's position in
    // SubFrames. The calls must therefore follow that list's order: with sub frames 2 and 4 and
    // the text tf, frame 4 is linked by ParentRecordId.
    SubFrameHasParentRow += SchemaCatalogue::ColumnExists(m_databaseName, table, QStringLiteral("parentrow"))
                                ? u't'
                                : u'f';
}

// ---------------------------------------------------------------------------------------------------------------
// Tables

QString TStoreData::TableText(const QString &name) const
{
    // The schema and the table are quoted separately. Quoting them as one text would make the dot
    // part of a single name.
    const QString schema = PrefixSchema();
    const QString table = SqlDialect::quoteIdent(name.toUpper());
    return schema.isEmpty() ? table : SqlDialect::quoteIdent(schema) + u'.' + table;
}

// Turns the table prefix into a checked schema name. One closing dot is dropped, so c01. and c01
// mean the same, and an empty prefix means no schema.
QString TStoreData::PrefixSchema() const
{
    QString prefix = TablePrefix.trimmed();
    if (prefix.endsWith(u'.'))
        prefix.chop(1);
    return prefix.isEmpty() ? QString() : CompanySchema(prefix);
}

QString TStoreData::CompanySchema(const QString &value) const
{
    // A company named by data is taken only from the company list; its file is attached under its id.
    const QString id = value.trimmed();
    // The id becomes part of a file path and a schema name below, so anything that is no
    // identifier is refused before it is looked up.
    if (!SqlDialect::IsValidIdent(id))
        Raise(QStringLiteral("Unknown company ") + id);
    TQuery *q = const_cast<TStoreData *>(this)->WorkQuery(QStringLiteral("sd_company"));
    q->SetSQL(QStringLiteral("Select COMPANYID from TARNSOURCE.COMPANY where COMPANYID = :c"));
    q->ParamByName(QStringLiteral("c")).SetAsString(id);
    q->Open();
    // From here on the id as the company list spells it is used, not the text that was passed in.
    const QString known = q->Eof() ? QString() : q->Fields(0).AsString().trimmed();
    q->Close();
    if (known.isEmpty())
        Raise(QStringLiteral("Unknown company ") + id);
    TDatabase *db = TDatabase::Find(m_databaseName);
    if (db && !db->IsAttached(known)) {
        // Companies live side by side in one folder.
        if (db->InTransaction())
            Raise(QStringLiteral("The company ") + known + QStringLiteral(" is not attached"));
        db->AttachCompany(known.toUpper(), QFileInfo(db->FilePath()).absoluteDir().filePath(known.toUpper() + QLatin1String(CompanyFileExtension)));
    }
    return known.toUpper();
}

// Opens a table as a dataset that is kept under its upper case name in DataModule and found there
// at the next call. With restrict, it holds only the rows of the current MainRecordId, except for
// a table named master.
TQuery *TStoreData::OpenTable(const QString &name, TQuery *dataset, bool restrict)
{
    QString sql = QStringLiteral("Select * from ") + TableText(name);
    const bool restricted = restrict && name.toLower() != QLatin1String("master");
    if (restricted)
        sql += QStringLiteral(" Where ") + SqlDialect::quoteIdent(MainTable.toUpper() + QStringLiteral("ID"))
               + QStringLiteral(" = :mainid");
    // A dataset passed in by the caller skips this part: it is neither looked up nor added to
    // m_usedQueries.
    if (!dataset) {
        if (DataModule)
            dataset = DataModule->findChild<TQuery *>(name.toUpper(), Qt::FindDirectChildrenOnly);
        if (!dataset) {
            dataset = new TQuery(DataModule, m_databaseName);
            // The object name is what findChild matches at the next call. Without it a new dataset
            // would be made each time.
            dataset->setObjectName(name.toUpper());
        }
        if (!m_usedQueries.contains(dataset))
            m_usedQueries.append(dataset);
        ShowStatus(QStringLiteral("Opening table ") + TablePrefix.trimmed().toUpper() + name.toUpper());
    }
    if (dataset->SQL() != sql)
        dataset->SetSQL(sql);
    if (restricted) {
        const QVariant wanted = qint64(std::llround(MainRecordId));
        // A dataset open for another record is closed so that it is run again. Open for 12 and
        // wanted for 15, it is reopened; wanted for 12 again, it keeps the rows it has.
        if (dataset->Active() && dataset->ParamByName(QStringLiteral("mainid")).Value() != wanted)
            dataset->Close();
        dataset->ParamByName(QStringLiteral("mainid")).SetValue(wanted);
    }
    if (!dataset->Active())
        dataset->Open();
    return dataset;
}

// ---------------------------------------------------------------------------------------------------------------
// Load

void TStoreData::OpenLoadQuery(const std::vector<const TFieldDef *> &visit, bool firstTable)
{
    // Builds and opens one select for all fields in visit, which share CurrentTable. The list must
    // not be empty, since its first entry gives the frame. The rows are left open in the query
    // named DQLoad, where Load picks them up.
    const QString table = CurrentTable;
    const int frame = visit.front()->FrameNo;
    QString select = QStringLiteral("Select a.") + SqlDialect::quoteIdent(table + QStringLiteral("id"));
    if (firstTable) {
        // Only the first table is asked for these columns, because Load takes the state of the
        // whole document from its first row.
        select += QStringLiteral(", a.Approval, a.T1SourceId");
        if (HasCancelColumn)
            select += QStringLiteral(", a.cancel ");
        if (HasApprovals)
            select += QStringLiteral(", a.ApprovalStatus, a.MaxApproved");
    }
    // A sub frame's rows need a link to their parent row. Tables marked t store the parent's row
    // number, the others the parent's record id, which Load turns into a row number.
    const int sub = int(SubFrames.indexOf(QString::number(frame)));
    if (sub >= 0)
        select += SubFrameHasParentRow.mid(sub, 1) == u"t" ? QStringLiteral(", a.ParentRow")
                                                           : QStringLiteral(", a.ParentRecordId");
    const QString rowColumn = table + QStringLiteral("row");
    bool hasRowColumn = false;
    for (const TFieldDef *d : visit) {
        select += QStringLiteral(", a.") + SqlDialect::quoteIdent(d->Name);
        hasRowColumn = hasRowColumn || SameName(d->Name, rowColumn);
    }
    // The row column counts for the sort even if no definition names it, so the table's schema is
    // asked when the fields do not include it.
    if (!hasRowColumn)
        for (const SchemaCatalogue::Column &c : TableColumns(table, CurrentSchema()))
            hasRowColumn = hasRowColumn || SameName(c.name, rowColumn);
    QString sql;
    // When the main table is not the first one, the record id belongs to the first table and the
    // main table links the two. With first table HEAD and main table BODY, id 7 finds the BODY row
    // whose HEADid is 7, then this table's rows with the same BODYid.
    if (!MainTable.isEmpty() && !SameName(MainTable, FirstTable)) {
        sql = select + QStringLiteral(" from ") + TableText(table) + QStringLiteral(" as a, ")
              + TableText(MainTable) + QStringLiteral(" b where b.") + SqlDialect::quoteIdent(FirstTable + QStringLiteral("id"))
              + QStringLiteral(" = :rid and a.") + SqlDialect::quoteIdent(MainTable + QStringLiteral("id")) + QStringLiteral(" = b.")
              + SqlDialect::quoteIdent(MainTable + QStringLiteral("id"));
    } else if (LoadBySource && firstTable) {
        // Only the first table is searched by source and template. Load takes the record's own id
        // from the row found, and the tables after it are read by that id.
        sql = select + QStringLiteral(" from ") + TableText(table)
              + QStringLiteral(" as a where a.T1Sourceid = :rid and a.LATemplateId = :tid");
    } else {
        sql = select + QStringLiteral(" from ") + TableText(table) + QStringLiteral(" as a where a.")
              + SqlDialect::quoteIdent(FirstTable + QStringLiteral("id")) + QStringLiteral(" = :rid");
    }
    if (hasRowColumn)
        sql += QStringLiteral(" Order by a.") + SqlDialect::quoteIdent(table.toLower() + QStringLiteral("row"));
    TQuery *q = WorkQuery(QStringLiteral("DQLoad"));
    q->SetSQL(sql);
    // With source 50 leading to record 81, the first table is bound to 50 and the later ones to
    // 81.
    const double rid = LoadBySource && firstTable ? MainRecordId : LoadedRecordId;
    q->ParamByName(QStringLiteral("rid")).SetValue(qint64(std::llround(rid)));
    // Only the search by source has this parameter, so the text is checked before it is asked for.
    if (sql.contains(QLatin1String(":tid")))
        q->ParamByName(QStringLiteral("tid")).SetValue(qint64(std::llround(LATemplateId)));
    try {
        q->Open();
    } catch (const Exception &e) {
        // The database's cause ("no such column: qty") tells what in the definition or the table is wrong.
        Raise(QStringLiteral("Unable to load. SQL : ") + sql + u'\n' + e.Message());
    }
}

// Gives the text to show for a stored key by reading the source field from the source table's row
// with that id. If there is no such row, the value is empty.
QString TStoreData::LoadSourceValue(const TFieldDef &def, double key, int row)
{
    const QString column = SqlDialect::quoteIdent(def.SourceField.toUpper());
    QString table = SqlDialect::quoteIdent(def.SourceTable.toUpper());
    if (!def.CompNameField.isEmpty()) {
        // The company comes from a field of the same row, or else from row 1, where a header field
        // is found. It looks in the fields stored so far, so the company field has to be loaded
        // before the field that depends on it. A blank company leaves the table without a schema.
        int i = IndexOfField(def.CompNameField, row);
        if (i < 0)
            i = IndexOfField(def.CompNameField, 1);
        if (i >= 0 && !Fields[size_t(i)]->Value.trimmed().isEmpty())
            table = SqlDialect::quoteIdent(CompanySchema(Fields[size_t(i)]->Value)) + u'.' + table;
    }
    const QString sql = QStringLiteral("Select ") + column + QStringLiteral(" from ") + table + QStringLiteral(" Where ")
                        + SqlDialect::quoteIdent(def.SourceTable.toUpper() + QStringLiteral("id")) + QStringLiteral(" = :k");
    Trace(QStringLiteral("# 3#Firing SQL : ") + sql);
    TQuery *q = WorkQuery(QStringLiteral("sd_source"));
    q->SetSQL(sql);
    q->ParamByName(QStringLiteral("k")).SetValue(key);
    try {
        q->Open();
    } catch (const Exception &e) {
        // The message shows the key itself in place of the parameter, so the statement can be
        // tried as it stands.
        Raise(QStringLiteral("Unable to load. SQL : Select ") + def.SourceField.toUpper() + QStringLiteral(" from ")
              + def.SourceTable.toUpper() + QStringLiteral(" Where ") + def.SourceTable.toUpper()
              + QStringLiteral("id = ") + IdText(key) + u'\n' + e.Message());
    }
    const QString value = q->Eof() ? QString() : q->Fields(0).AsString();
    q->Close();
    return value;
}

// Reads the document one table at a time into field records, then adds the unsaved fields, sorts
// the frames and takes the mark. Value and old value start out equal, and later comparisons such
// as those in WriteHistory depend on that.
void TStoreData::Load(double recordId)
{
    Trace(QStringLiteral("#savelevel#"));
    Trace(QStringLiteral("# 1#Loading transaction ") + TransId + QStringLiteral(" record ") + IdText(recordId));
    // Every name of the load is checked before the first statement.
    for (const TFieldDef &d : SavedDefinitions) {
        SqlDialect::quoteIdent(d.SaveTableName.toUpper());
        SqlDialect::quoteIdent(d.Name);
    }
    Clear();
    FrameRowCounts.clear();
    RowIdTable.clear();
    m_rowIds.clear();
    m_rowOfId.clear();
    // The two ids start equal and part only in a load by source, where LoadedRecordId moves on to
    // the record found.
    MainRecordId = LoadedRecordId = recordId;
    CurrentTable.clear();
    FirstTable.clear();
    DataFound = false;
    IsCancelled = false;

    TQuery *q = nullptr;
    size_t at = 0;
    while (at < SavedDefinitions.size()) {
        std::vector<const TFieldDef *> visit;
        const QString table = SavedDefinitions[at].SaveTableName;
        // Takes the run of neighbouring definitions with the same table, so definitions for HEAD,
        // HEAD, BODY make two visits. Each pass takes at least one entry, which keeps the outer
        // loop moving.
        while (at < SavedDefinitions.size() && SavedDefinitions[at].SaveTableName == table)
            visit.push_back(&SavedDefinitions[at++]);
        const bool first = FirstTable.isEmpty();
        CurrentTable = table;
        if (first)
            FirstTable = table;
        OpenLoadQuery(visit, first);
        // WorkQuery is asked for the same name as in OpenLoadQuery, so this is the query opened
        // there.
        q = WorkQuery(QStringLiteral("DQLoad"));
        if (first && HasCancelColumn && q->HasField(QStringLiteral("cancel")) && !q->Eof())
            IsCancelled = q->FieldByName(QStringLiteral("cancel")).AsString().startsWith(u't', Qt::CaseInsensitive);
        // A main table without a row ends the load. In a load by source, finding nothing is
        // allowed, and DataFound stays false.
        if (SameName(table, MainTable) && q->Eof() && !LoadBySource)
            Raise(QStringLiteral("Data stored in ") + table + QStringLiteral(" is improper. Cannot load transaction"));
        if (!q->Eof())
            DataFound = true;
        const QString idColumn = table + QStringLiteral("id");
        // This must happen before the next table is opened, because OpenLoadQuery binds
        // LoadedRecordId from then on.
        if (first && LoadBySource && !q->Eof())
            LoadedRecordId = q->FieldByName(idColumn).AsFloat();
        if (first && !q->Eof()) {
            if (HasApprovals) {
                // Read only under HasApprovals, the same condition under which OpenLoadQuery
                // selects ApprovalStatus and MaxApproved.
                StoredApproval = int(q->FieldByName(QStringLiteral("Approval")).AsInteger());
                ApprovalStatus = q->FieldByName(QStringLiteral("ApprovalStatus")).AsString();
                MaxApproved = int(q->FieldByName(QStringLiteral("MaxApproved")).AsInteger());
            }
            // A T1SourceId above 0 marks the document as made from another one.
            ChildDoc = q->FieldByName(QStringLiteral("T1SourceId")).AsFloat() > 0 ? QStringLiteral("T") : QStringLiteral("F");
        }
        const int frame = visit.front()->FrameNo;
        const bool hasParentRow = q->HasField(QStringLiteral("ParentRow"));
        const bool hasParentRecordId = q->HasField(QStringLiteral("ParentRecordId"));
        const int sub = int(SubFrames.indexOf(QString::number(frame)));
        // SubFrames and ParentFrames are parallel lists, so the position of the sub frame also
        // gives its parent's frame number.
        const int parentFrame = sub >= 0 ? ParentFrames.value(sub).toInt() : 0;
        // Rows are numbered from 1 in the order the query returns them, whatever number the row
        // column holds.
        int row = 0;
        int previousParent = 0;
        // Each column's definition as a stored field finds it by name, found once for all rows.
        std::vector<const TFieldDef *> named;
        named.reserve(visit.size());
        for (const TFieldDef *d : visit)
            named.push_back(Definition(d->Name));
        // The columns are found by name at the first row, once for all rows.
        std::vector<TField> columns;
        columns.reserve(visit.size());
        for (; !q->Eof(); q->Next()) {
            ++row;
            if (columns.empty())
                for (const TFieldDef *d : visit)
                    columns.push_back(q->FieldByName(d->Name));
            const double rid = q->FieldByName(idColumn).AsFloat();
            // The row is registered under its record id, which a sub frame that stores only
            // ParentRecordId needs to find its parent's row. A parent frame therefore has to be
            // visited before its sub frames.
            AddRowId(frame, row, rid, table);
            int parentRow = 0;
            if (hasParentRow)
                parentRow = int(q->FieldByName(QStringLiteral("ParentRow")).AsInteger());
            else if (sub >= 0 && hasParentRecordId)
                parentRow = RowOfRecordId(parentFrame, q->FieldByName(QStringLiteral("ParentRecordId")).AsFloat());
            if (sub >= 0) {
                // Rows of a sub frame must come grouped by parent in rising order. Parents 1, 1, 2
                // pass, while 1, 2, 1 stops the load.
                if (parentRow < previousParent)
                    Raise(QStringLiteral("Improper RowOrder in Sub form, Frame No ") + QString::number(frame));
                previousParent = parentRow;
            }
            for (size_t k = 0; k < visit.size(); ++k) {
                const TFieldDef *d = visit[k];
                const TField &f = columns[k];
                double id = 0;
                QString value;
                const bool number = d->Type == u'n' || d->Type == u'N';
                // The column of a source key holds an id. The id is kept beside the value, and the
                // value becomes the text found in the source table.
                if (d->SourceKey) {
                    id = f.AsFloat();
                    value = LoadSourceValue(*d, id, row);
                } else if (number) {
                    value = LoadedNumberText(f);
                } else {
                    value = d->Type == u'd' ? ShownDate(f) : f.AsString();
                }
                // Hands the definition's order to the store call and is set back to 0 right after,
                // so that it holds for this field only.
                m_loadingOrder = d->Orders;
                // The value and the id are each passed twice, as current and as old, so a field
                // just loaded counts as unchanged.
                const int i = StoreFieldOf(named[k], d->Name, d->Type, table, value, value, row, id, id, d->FrameNo,
                                           rid, d->SourceKey);
                m_loadingOrder = 0;
                TFieldRec &r = *Fields[size_t(i)];
                r.ParentRow = parentRow;
                // A NULL number stays empty (not "0") and is written back as NULL while it stays so.
                r.StoredNull = (number || d->SourceKey) && f.IsNull();
                // A source key with a NULL id is marked too but keeps the text from the lookup.
                // Value and old value are emptied together, so the field still counts as
                // unchanged.
                if (r.StoredNull && !d->SourceKey)
                    r.Value = r.OldValue = QString();
            }
        }
        // Several tables can fill one frame, and the longest decides: tables with 3 and 5 rows
        // give the frame 5.
        FrameRowCounts[frame] = std::max(FrameRowCounts.value(frame, 0), row);
        q->Close();
    }

    Trace(QStringLiteral("# 2#Loading no-save fields"));
    for (const TFieldDef &d : AllDefinitions) {
        // Fields with a save table were stored above. The rest get an empty record for each row of
        // their frame, so they wait until all row counts are known.
        if (!d.SaveTableName.isEmpty())
            continue;
        const int rows = FrameRowCounts.value(d.FrameNo, 0);
        for (int row = 1; row <= rows; ++row) {
            QString value;
            // A field named old plus another field's name takes that field's old value in the same
            // row, so oldqty shows the loaded qty. If there is no such field, it stays empty.
            if (d.Name.startsWith(QLatin1String("old"), Qt::CaseInsensitive)) {
                const int i = IndexOfField(d.Name.mid(3), row);
                if (i >= 0)
                    value = Fields[size_t(i)]->OldValue;
            }
            StoreField(d.Name, d.Type, QString(), value, value, row, 0, 0, d.FrameNo, 0, d.SourceKey);
            // The record is looked up under an empty table name, as it was stored. In a sub frame
            // it needs the parent row that the saved fields got from their table.
            if (IsSubFrame(d.FrameNo))
                Fields[size_t(IndexOfFieldInTable(d.Name, QString(), row))]->ParentRow = ParentRowOf(d.FrameNo, row);
        }
    }
    SortFrameOrder();
    // After a load by source, MainRecordId still holds the source's id. From here on both ids name
    // the record that was really loaded.
    SavedMainRecordId = MainRecordId = LoadedRecordId;
    if (DataFound && !MainTable.isEmpty()) {
        // The mark is kept only for a document that was found, together with the id it belongs to.
        // CheckAsLoaded compares against this pair before a save.
        if (const std::optional<qint64> mark = ReadMark(MainRecordId)) {
            MarkRecordId = MainRecordId;
            LoadedMark = *mark;
        }
    }
    Trace(QStringLiteral("#resetlevel#"));
}

// Fills the fields from a source document through the ordinary Load, then removes the ties to that
// source.
void TStoreData::LoadFromSource(double sourceRecordId, double templateId)
{
    // The template is set before Load because the search by source binds it in the first table's
    // query.
    LATemplateId = templateId;
    SourceRecordId = sourceRecordId;
    Load(sourceRecordId);
    // Cleared once the fields are in, so that the source and the template do not carry over into
    // later work on this store.
    LATemplateId = SourceRecordId = ParentRecordId = 0;
    // Load may have set this from the T1SourceId of the record it read, so it is put back to F
    // only afterwards.
    ChildDoc = QStringLiteral("F");
}
