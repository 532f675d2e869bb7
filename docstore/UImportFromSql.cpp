/*
 * Brings the rows of an SQL result into a document type's tables in one of two ways. After
 * SetTransId, PostQueryResult gathers rows into documents and saves each through the document
 * store, in its own transaction and with its validation. After Prepare, Run copies the result
 * straight into the save tables in one transaction: it reads the source into memory, inserts bare
 * key rows, then fills in the other columns. Both ways resolve the type to its stored spelling and
 * table list first, and both report progress through the same position and maximum.
 */
#include "docstore/UImportFromSql.h"

#include "docstore/uDbCall.h"
#include "docstore/uStoreData.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/SchemaCatalogue.h"
#include "platform/SqlDialect.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>
#include <memory>

TImportFromSql::TImportFromSql() = default;
TImportFromSql::~TImportFromSql() = default;

void TImportFromSql::SetTransId(const QString &transId)
{
    TransId = transId;
    if (!DataModule || DatabaseName.isEmpty())
        throw Exception(QStringLiteral("Database Error"));
    // Resolving comes first because it refuses an unknown type and sets DocumentType, the spelling
    // that the document is then opened with. TransId keeps the caller's spelling.
    ResolveDocument(transId);
    Document = std::make_unique<TDbCall>();
    Document->DataModule = DataModule;
    Document->DatabaseName = DatabaseName;
    Document->SetTransId(DocumentType);
}

void TImportFromSql::Step()
{
    // The position is reported before it is raised, so the first call shows 0.00%. A maximum of 0
    // also gives 0 and avoids a division by zero.
    if (Progress)
        Progress(m_position, m_maximum,
                 QString::number(m_maximum > 0 ? 100.0 * m_position / m_maximum : 0.0, 'f', 2) + u'%');
    ++m_position;
}

void TImportFromSql::PostQueryResult()
{
    if (!ResultQuery)
        throw Exception(QStringLiteral("Result Query is not set!"));
    if (!Document || !TransactionDatabase)
        throw Exception(QStringLiteral("Database Error"));
    try {
        // The query is run again so that the import works on current rows. A failure is raised
        // anew with the SQL text in its message.
        ResultQuery->Close();
        ResultQuery->Open();
    } catch (const Exception &) {
        throw Exception(QStringLiteral("Invalid SQL Statement :") + SQL);
    }
    const std::vector<TFieldDef> &defs = Document->Store->AllDefinitions;
    const int rows = ResultQuery->RecordCount();
    bool anyField = false;
    for (const TFieldDef &d : defs)
        anyField = anyField || (!d.SaveTableName.isEmpty() && ResultQuery->HasField(d.Name.toLower()));
    // Without this check, a result whose columns match no stored field would yield a run of
    // documents with nothing in them. An empty result passes and posts nothing.
    if (rows > 0 && !anyField)
        throw Exception(QStringLiteral("No column of the result names a field of ") + TransId);
    m_position = 0;
    // GatherDocument steps once per field definition and row, and about one percent of the rows is
    // added on top. For 250 rows and 40 definitions the maximum is 10000 + 3 = 10003, and the last
    // step reports 99.96%.
    m_maximum = rows * int(defs.size()) + int(std::lround(rows / 100.0));
    RowsProcessed = rows;
    DocumentsPosted = 0;
    DocumentsCommitted = 0;
    ResultQuery->First();
    while (!ResultQuery->Eof()) {
        // GatherDocument moves the query past the rows it used, which is why this loop has no Next
        // of its own. The document is reset after each save, so no values carry over to the next
        // one.
        GatherDocument();
        SaveDocument();
        Document->ResetDocument();
        // Counts refused documents too; DocumentsCommitted counts just those whose transaction
        // went through.
        ++DocumentsPosted;
    }
}

void TImportFromSql::GatherDocument()
{
    TQuery &q = *ResultQuery;
    TStoreData &store = *Document->Store;
    const bool grouped = !GroupField.isEmpty();
    // A document is a run of neighbouring rows with the same group value, so the query must sort
    // by that column: the values A, A, B, A give three documents. Without a group field each row
    // is a document.
    const QString group = grouped ? q.FieldByName(GroupField).AsString() : QString();
    const bool idColumns = TransId.toLower() != u"vchsl";
    for (int row = 1;; ++row) {
        for (const TFieldDef &d : store.AllDefinitions) {
            Step();
            // Fields outside a grid are taken from the first row of the group alone; those whose
            // AsGrid begins with "t" are stored for each row under its row number. The step above
            // is counted either way, so progress matches the maximum.
            if (row != 1 && !d.AsGrid.startsWith(u't', Qt::CaseInsensitive))
                continue;
            if (d.SaveTableName.isEmpty() || !q.HasField(d.Name.toLower()))
                continue;
            const TField column = q.FieldByName(d.Name.toLower());
            // A source key is handed over as a number with its text left empty, other fields as
            // text.
            if (d.SourceKey)
                store.StoreField(d.Name, d.Type, d.SaveTableName, QString(), QString(), row, column.AsFloat(), 0,
                                 d.FrameNo, 0, true);
            else
                store.StoreField(d.Name, d.Type, d.SaveTableName, column.AsString(), QString(), row, 0, 0, d.FrameNo,
                                 0, false);
            const QString idName = d.SaveTableName + QStringLiteral("id");
            // A row that names its own record id passes it on under the table's id field. An id of
            // 0 or NULL is left out, and the type vchsl passes none.
            if (idColumns && q.HasField(idName) && q.FieldByName(idName).AsFloat() != 0)
                store.StoreField(idName, u'n', d.SaveTableName, q.FieldByName(idName).AsString(), QString(), row, 0,
                                 0, d.FrameNo, 0, false);
        }
        // Moving on before the test leaves the query on the first row of the next document, where
        // PostQueryResult picks it up.
        q.Next();
        if (q.Eof() || !grouped || q.FieldByName(GroupField).AsString() != group)
            return;
    }
}

void TImportFromSql::SaveDocument()
{
    QString text;
    {
        // Each document has a transaction of its own, so one that fails validation is undone
        // without touching those before it. The message is shown after the block, when the
        // transaction is no longer open.
        TransactionGuard tx(*TransactionDatabase);
        Document->SaveDocument();
        if (Document->ValidationText.isEmpty()) {
            tx.Commit();
            ++DocumentsCommitted;
            return;
        }
        text = Document->ValidationText;
    } // rolled back
    ShowMessage(QStringLiteral("Transaction not saved. ") + text);
}

// ---- Copy into the save tables -------------------------------------------------------------------------------

namespace {

const QString Quote(const QString &name)
{
    return SqlDialect::quoteIdent(name);
}

// The target's spelling of a save table, checked against the schema; the key columns it must have, too.
QString CheckedTable(const QString &databaseName, const QString &table)
{
    if (!SqlDialect::IsValidIdent(table) || !SchemaCatalogue::TableExists(databaseName, table))
        throw Exception(QStringLiteral("Unknown table ") + table);
    return table;
}

QString CheckedColumn(const QString &databaseName, const QString &table, const QString &column)
{
    // Returns the schema's own spelling, so that the statements name the column as the table does.
    // A column that is not there stops the run before the SQL is built.
    for (const SchemaCatalogue::Column &c : SchemaCatalogue::Columns(databaseName, table))
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return c.name;
    throw Exception(QStringLiteral("Unknown column %1.%2").arg(table, column));
}

QString ValueText(const QVariant &value)
{
    // Long values are cut to 40 characters to keep messages readable.
    return value.isNull() ? QStringLiteral("NULL") : u'"' + value.toString().left(40) + u'"';
}

} // namespace

int TImportFromSql::SourceResult::column(const QString &name) const
{
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TImportFromSql::SetStatus(const QString &text)
{
    if (Status)
        Status(text);
}

void TImportFromSql::ResolveDocument(const QString &documentType)
{
    const QString type = documentType.trimmed().toLower();
    TQuery *q = TQuery::GetQuery(QStringLiteral("Transdefmaster"), DatabaseName, DataModule);
    q->SetSQL(QStringLiteral("select * from TRANSDEFMASTER where lcase(trim(Transid)) = :t"));
    q->ParamByName(QStringLiteral("t")).SetAsString(type);
    q->Open();
    if (q->Eof()) {
        q->Close();
        throw Exception(QStringLiteral("Invalid Transid: ") + type);
    }
    DocumentType = q->FieldByName(QStringLiteral("Transid")).AsString();
    const QString tableList = q->FieldByName(QStringLiteral("TableName")).AsString();
    q->Close();
    Tables.clear();
    // Order matters: the first table is treated as the main one, whose key the others refer to.
    // Blank entries and repeats in any case are dropped, so "Head, Line,,head" gives Head and
    // Line.
    for (const QString &part : tableList.split(u',')) {
        const QString table = part.trimmed();
        if (!table.isEmpty() && !Tables.contains(table, Qt::CaseInsensitive))
            Tables << table;
    }
}

void TImportFromSql::Prepare(const QString &documentType)
{
    if (!DataModule || DatabaseName.isEmpty())
        throw Exception(QStringLiteral("Database Error"));
    ResolveDocument(documentType);
}

void TImportFromSql::OpenSource()
{
    m_source = {};
    SourceRows = 0;
    if (SQL.trimmed().isEmpty())
        throw Exception(QStringLiteral("Sql Statement should not be empty"));
    const QString sourceName = SourceDatabaseName.isEmpty() ? DatabaseName : SourceDatabaseName;
    try {
        // The whole result is read into memory by either branch, so the source query is finished
        // before Run writes its first row.
        if (TDatabase::Find(sourceName)) {
            TQuery *q = TQuery::GetQuery(QStringLiteral("ResultQuery"), sourceName, DataModule);
            q->SetDatabaseName(sourceName);
            q->SetSQL(SQL);
            q->Open();
            m_source.names = q->FieldNames();
            for (q->First(); !q->Eof(); q->Next()) {
                QVector<QVariant> row;
                for (int i = 0; i < q->FieldCount(); ++i)
                    row << q->Fields(i).Value();
                m_source.rows << row;
            }
            q->Close();
        } else {
            // A connection of its own, such as the read-only DOS source.
            if (!QSqlDatabase::contains(sourceName))
                throw Exception(QStringLiteral("no connection ") + sourceName);
            // The false argument keeps Qt from opening the connection here, so it must already be
            // open. Forward-only reading is enough, as each row is copied once.
            QSqlQuery q(QSqlDatabase::database(sourceName, false));
            q.setForwardOnly(true);
            if (!q.exec(SQL))
                throw Exception(q.lastError().text());
            const QSqlRecord record = q.record();
            for (int i = 0; i < record.count(); ++i)
                m_source.names << record.fieldName(i);
            while (q.next()) {
                QVector<QVariant> row;
                for (int i = 0; i < record.count(); ++i)
                    row << q.value(i);
                m_source.rows << row;
            }
        }
    } catch (const Exception &) {
        // Rows read before the failure are dropped, so no partial result is left behind.
        m_source = {};
        throw Exception(QStringLiteral("Invalid SQL Statement :") + SQL);
    }
    SourceRows = int(m_source.rows.size());
}

double TImportFromSql::KeyOf(int row, int column) const
{
    const QVariant &value = m_source.rows[row][column];
    bool ok = false;
    // NULL leaves ok false, so a missing key is refused just like text or an infinite number. The
    // message counts rows from 1.
    const double key = value.isNull() ? 0 : value.toDouble(&ok);
    if (!ok || !std::isfinite(key))
        throw Exception(QStringLiteral("Row %1 of the result: %2 %3 is not a number")
                            .arg(row + 1).arg(m_source.names[column], ValueText(value)));
    return key;
}

void TImportFromSql::InsertKeys()
{
    TDatabase &db = *TDatabase::Find(DatabaseName);
    // When the source lacks the main table's key this is -1, and the rows of the other tables get
    // 0 as their parent.
    const int mainKey = m_source.column(Tables.first() + QStringLiteral("id"));
    struct Work
    {
        int key = -1;           // the source column of the table's key, -1 when the source has none
        double last = 0;        // the last key inserted
        std::unique_ptr<TQuery> insert;
    };
    std::vector<Work> work(Tables.size());
    for (int t = 0; t < Tables.size(); ++t) {
        // Work tables are temporary tables of this connection: a table of the project is never touched.
        const QString temp = QStringLiteral("temp.") + Quote(Tables[t] + QStringLiteral("_temp"));
        // A table left by an earlier run on this connection would add its keys to this one, so it
        // is dropped first.
        db.ExecSQL(QStringLiteral("DROP TABLE IF EXISTS ") + temp);
        db.ExecSQL(QStringLiteral("CREATE TABLE ") + temp
                   + (t == 0 ? QStringLiteral(" (recordid double)") : QStringLiteral(" (recordid double,precordid double)")));
        work[t].key = m_source.column(Tables[t] + QStringLiteral("id"));
        if (work[t].key < 0)
            continue;
        // The tables that get rows, and their key columns, are checked before anything is written.
        CheckedTable(DatabaseName, Tables[t]);
        CheckedColumn(DatabaseName, Tables[t], Tables[t] + QStringLiteral("id"));
        if (t > 0)
            CheckedColumn(DatabaseName, Tables[t], Tables.first().toLower() + QStringLiteral("id"));
        work[t].insert = std::make_unique<TQuery>(nullptr, DatabaseName);
        work[t].insert->SetSQL(QStringLiteral("insert into ") + temp
                               + (t == 0 ? QStringLiteral(" (recordid) values (:v)")
                                         : QStringLiteral(" (recordid,precordid) values (:v,:p)")));
    }

    for (int r = 0; r < SourceRows; ++r) {
        SetStatus(QStringLiteral("Inserting record...         RecNo (%1)").arg(SourceRows - r));
        Step();
        for (int t = 0; t < Tables.size(); ++t) {
            Work &w = work[t];
            if (w.key < 0)
                continue;
            const double key = KeyOf(r, w.key);
            // Just the previous key is compared, so the source must keep rows of one key together:
            // 7, 7, 8 inserts 7 and 8. As the comparison starts from 0, leading rows with key 0
            // are skipped.
            if (key == w.last)
                continue;
            w.insert->ParamByName(QStringLiteral("v")).SetAsFloat(key);
            if (t > 0)
                w.insert->ParamByName(QStringLiteral("p")).SetAsFloat(mainKey >= 0 ? KeyOf(r, mainKey) : 0.0);
            w.insert->ExecSQL();
            w.last = key;
        }
    }

    const QString mainKeyName = Tables.first().toLower() + QStringLiteral("id");
    // The keys move in table order, main table first, so parent rows are there before the rows
    // that refer to them. The sorting inserts records by key, and within the other tables by
    // parent first.
    for (int t = 0; t < Tables.size(); ++t) {
        if (work[t].key < 0)
            continue;
        const QString &table = Tables[t];
        SetStatus(QStringLiteral("Inserting into ") + table);
        const QString key = Quote(CheckedColumn(DatabaseName, table, table + QStringLiteral("id")));
        const QString temp = QStringLiteral("temp.") + Quote(table + QStringLiteral("_temp"));
        if (t == 0)
            db.ExecSQL(QStringLiteral("insert into %1 (%2) select recordid from %3 order by recordid")
                           .arg(Quote(table), key, temp));
        else
            db.ExecSQL(QStringLiteral("insert into %1 (%2,%3) select recordid,precordid from %4 order by precordid,recordid")
                           .arg(Quote(table), key, Quote(CheckedColumn(DatabaseName, table, mainKeyName)), temp));
    }
}

void TImportFromSql::FillRows()
{
    for (int t = 0; t < Tables.size(); ++t) {
        const QString &table = Tables[t];
        const int keyColumn = m_source.column(table + QStringLiteral("id"));
        if (keyColumn < 0)
            continue;
        // Every source column that the table also has, in the table's spelling; the key is where the row is.
        QList<int> sourceColumns;
        QStringList targets;
        for (const SchemaCatalogue::Column &c : SchemaCatalogue::Columns(DatabaseName, table)) {
            const int s = m_source.column(c.name);
            // The key column is left out because InsertKeys has already written it and the update
            // finds its row by it.
            if (s >= 0 && s != keyColumn) {
                sourceColumns << s;
                targets << c.name;
            }
        }
        if (targets.isEmpty())
            continue;
        const QString where = QStringLiteral(" where ") + Quote(table + QStringLiteral("id")) + QStringLiteral(" = :key");
        QStringList sets;
        for (int i = 0; i < targets.size(); ++i)
            sets << Quote(targets[i]) + QStringLiteral(" = :v") + QString::number(i);
        TQuery update(nullptr, DatabaseName);
        // One statement sets all shared columns, with numbered parameters in the order of targets:
        // the first column takes :v0, the second :v1.
        update.SetSQL(QStringLiteral("update ") + Quote(table) + QStringLiteral(" set ") + sets.join(u',') + where);
        std::vector<std::unique_ptr<TQuery>> single(targets.size());

        double last = 0;
        for (int r = 0; r < SourceRows; ++r) {
            SetStatus(QStringLiteral("Updating record...         RecNo (%1)").arg(SourceRows - r));
            // Rows are stepped for the first table only. With the one step per row in InsertKeys
            // this makes up Run's maximum of two per row, 1000 for 500 rows.
            if (t == 0)
                Step();
            const double key = KeyOf(r, keyColumn);
            // Same rule as in InsertKeys: the first row of a run with the same key supplies the
            // values, and the repeats are passed over.
            if (key == last)
                continue;
            last = key;
            const QVector<QVariant> &row = m_source.rows[r];
            update.ParamByName(QStringLiteral("key")).SetAsFloat(key);
            for (int i = 0; i < targets.size(); ++i)
                update.ParamByName(QStringLiteral("v") + QString::number(i)).SetValue(row[sourceColumns[i]]);
            try {
                update.ExecSQL();
                // No row under this key means the two passes disagree. This exception is not
                // handled by the column fallback, so it leaves Run before the commit and the whole
                // copy is undone.
                if (update.RowsAffected() == 0)
                    throw Exception(QStringLiteral("Row %1 of the result: %2 has no row %3")
                                        .arg(r + 1).arg(table, QString::number(key, 'g', 17)));
                continue;
            } catch (const EDatabaseError &) {
                // One column refused its value: write the others one by one and name the refused ones.
            }
            for (int i = 0; i < targets.size(); ++i) {
                // The single-column statements are made only once a row has failed, then reused
                // for later rows.
                if (!single[i]) {
                    single[i] = std::make_unique<TQuery>(nullptr, DatabaseName);
                    single[i]->SetSQL(QStringLiteral("update ") + Quote(table) + QStringLiteral(" set ") + Quote(targets[i])
                                      + QStringLiteral(" = :v") + where);
                }
                single[i]->ParamByName(QStringLiteral("key")).SetAsFloat(key);
                single[i]->ParamByName(QStringLiteral("v")).SetValue(row[sourceColumns[i]]);
                try {
                    single[i]->ExecSQL();
                } catch (const EDatabaseError &e) {
                    // A refused value is noted and not raised, so the row keeps its other columns
                    // and the copy goes on to its commit.
                    RefusedValues << QStringLiteral("%1.%2 = %3 (row %4): %5")
                                         .arg(table, targets[i], ValueText(row[sourceColumns[i]]))
                                         .arg(r + 1)
                                         .arg(e.Message());
                }
            }
        }
    }
}

void TImportFromSql::Run()
{
    TDatabase *target = DatabaseName.isEmpty() ? nullptr : TDatabase::Find(DatabaseName);
    if (!DataModule || !target || Tables.isEmpty())
        throw Exception(QStringLiteral("Database Error"));
    RefusedValues.clear();
    SetStatus(QStringLiteral("Opening Query..."));
    // The source is read before the transaction begins, so a faulty statement fails without one
    // being opened.
    OpenSource();
    m_position = 0;
    m_maximum = SourceRows * 2;
    {
        TransactionGuard tx(*target);
        // Keys must come first, since FillRows updates existing rows and inserts none. Both share
        // one transaction, so an error in either leaves the target tables as they were.
        InsertKeys();
        FillRows();
        tx.Commit();
    }
    m_source = {};
    if (!RefusedValues.isEmpty()) {
        constexpr int shown = 20;
        QString text = QStringLiteral("Values not written into %1:").arg(DocumentType);
        for (int i = 0; i < RefusedValues.size() && i < shown; ++i)
            text += u'\n' + RefusedValues[i];
        // The list shown is capped: 23 refused values give 20 lines and "... and 3 more", while
        // RefusedValues keeps them all until the next run.
        if (RefusedValues.size() > shown)
            text += QStringLiteral("\n... and %1 more").arg(RefusedValues.size() - shown);
        ShowMessage(text);
    }
}
