/*
 * Brings documents into the database from two sources: packets made of blocks, and text files of
 * quoted values read as a stored definition directs. A packet document goes from ImportBlock
 * through FillDocument and SaveDocument to StoreInTransaction; a text file goes from
 * ImportByDefinition through ImportFile straight to StoreInTransaction. Both paths fill one
 * m_document that is reset between documents, so m_transId, m_mainTable and m_cancelled have to be
 * set before a document is filled and saved. Each document has its own transaction, and one that
 * fails there is entered in the results file while the import goes on with the next.
 */
#include "exchange/uImport.h"

#include "docstore/uDbCall.h"
#include "docstore/uProvideLink.h"
#include "docstore/uStoreData.h"
#include "docstore/uStoreTree.h"
#include "docstore/uValidate.h"
#include "expr/UKorvexEVAL.h"
#include "foundation/CurrentValues.h"
#include "foundation/uGeneralFunctions.h"
#include "foundation/uKorvexIni.h"
#include "platform/DecimalText.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/SchemaCatalogue.h"
#include "platform/SqlDialect.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>

#include <algorithm>
#include <cmath>

namespace {

// A document the packet cannot deliver: entered in the results, nothing of it saved.
class EPacketDocument : public Exception
{
public:
    using Exception::Exception;
};

// Serves a packet that ends before a block's data as well as one that ends among the data lines.
const QString PacketCutText = QStringLiteral("Packet ends without [End]; the last document was not imported");

// A tree row whose status is anything but "a" is a group.
bool IsTreeGroupStatus(const QString &status)
{
    // An empty status counts as a group too, since only "a", in either case and with blanks around
    // it, marks a leaf.
    return status.trimmed().compare(QLatin1String("a"), Qt::CaseInsensitive) != 0;
}

} // namespace

// Without a data module the import makes and owns one. The initialiser of m_module reads
// m_ownModule, so m_ownModule has to be declared before it in the class: members are initialised
// in the order of declaration, not in the order of this list.
TImport::TImport(QObject *dataModule, const QString &databaseName)
    : m_ownModule(dataModule ? nullptr : new QObject), m_module(dataModule ? dataModule : m_ownModule.get()),
      m_databaseName(databaseName)
{
}

TImport::~TImport() = default;

void TImport::Status(const QString &text)
{
    if (OnStatus)
        OnStatus(text);
}

void TImport::OpenResults()
{
    // m_results stays open for the whole run because WriteResult appends to it. The log is only
    // recreated here: its local QFile closes when the function returns.
    DataPacket::RecreateWorkingFile(m_results, ResultFileName);
    QFile log;
    DataPacket::RecreateWorkingFile(log, LogFileName);
}

void TImport::WriteResult(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + DataPacket::LineEnd;
    m_results.write(text.toUtf8());
    // Flushed after each entry, so what was reported so far can be read in the file even if the
    // run ends early.
    m_results.flush();
}

void TImport::WriteError(const QString &transId, const QString &header, const QString &message)
{
    // Also counts the failure, so a caller must not raise Failed itself. A block refused as a
    // whole adds one to the count, however many documents it holds.
    WriteResult({QStringLiteral("[Message start]"), QStringLiteral("Transaction Details : ") + transId, header,
                 QStringLiteral("Error Message :"), message, QStringLiteral(" ")});
    ++Failed;
}

void TImport::NewDocument()
{
    // Replaces any earlier document together with its store, validator and evaluator, so switches
    // set on the old one are gone and callers set theirs after this call. m_transId must already
    // hold the new type.
    m_document = std::make_unique<TDbCall>();
    m_document->DataModule = m_module;
    m_document->DatabaseName = m_databaseName;
    m_document->SetTransId(m_transId);
    // A number that came with the document stays.
    m_document->Validator->KeepTypedNumbers = true;
}

QString TImport::Column(const QStringList &values, const QString &name) const
{
    // Gives an empty text both for a column the block does not have and for a line too short to
    // reach it. Code that must tell a missing column from an empty value asks HasColumn first.
    const int i = m_columnIndex.value(name, -1);
    return i >= 0 ? values.value(i) : QString();
}

void TImport::ImportDataPacket(const QString &fileName)
{
    // The reader is made before the results are recreated, so if it throws, the results of the
    // previous run are left as they were.
    TPacketReader reader(fileName);
    OpenResults();
    Saved = Failed = 0;
    while (reader.NextBlock())
        ImportBlock(reader);
    // ImportBlock enters a cut among the data lines by itself; this entry is for a packet that
    // stops earlier, before the lines of a block begin.
    if (reader.CutBeforeData())
        WriteError(reader.Sections().EntryDocName.trimmed(), QString(), PacketCutText);
    m_document.reset();
    m_results.close();
    Status(QStringLiteral("Completed"));
}

void TImport::ImportBlock(TPacketReader &reader)
{
    m_sections = reader.Sections();
    m_transId = m_sections.EntryDocName.trimmed();
    m_columnIndex.clear();
    // The first of several columns with the same name wins: for the names a, b, a the index gives
    // 0 for a.
    for (int i = 0; i < m_sections.ColumnNames.size(); ++i)
        if (!m_columnIndex.contains(m_sections.ColumnNames[i]))
            m_columnIndex.insert(m_sections.ColumnNames[i], i);

    m_mainTable = MainTableOf(m_transId);
    if (m_mainTable.isEmpty()) {
        WriteError(m_transId, QString(), QStringLiteral("Unknown document type in packet: ") + m_transId);
        return;
    }
    // The table name becomes part of SQL text further down, where it cannot be passed as a
    // parameter, so it must be a valid identifier and a known table before any query is built.
    if (!SqlDialect::IsValidIdent(m_mainTable) || !SchemaCatalogue::TableExists(m_databaseName, m_mainTable)) {
        WriteError(m_transId, QString(), QStringLiteral("Unknown table ") + m_mainTable);
        return;
    }
    NewDocument();
    // Only automatic numbering runs.
    m_document->Validator->ValidateFields = false;
    m_document->Validator->Calculate = false;
    m_document->Store->CheckGuards = false;
    m_document->LinkPoster->ExcludedLinks = m_sections.ExcludeMapIds;

    // A block of another type's layout would save documents with every field empty.
    bool carriesField = false;
    // One column shared with the type's fields is enough to let the block through; fields without
    // a column are dealt with one by one in FillDocument.
    for (const TFieldDef &d : std::as_const(m_document->Store->AllDefinitions))
        carriesField = carriesField || HasColumn(d.Name.toLower());
    if (!carriesField) {
        WriteError(m_transId, QString(), QStringLiteral("No column of the block is a field of ") + m_transId);
        return;
    }
    // Lines with the same value in this column become one document, whose record id is read from
    // the first line alone. Grouping by any other column could merge several records under the id
    // of the first.
    const QString groupField = m_sections.GroupField.trimmed().toLower();
    const QString mainId = m_mainTable.toLower() + QStringLiteral("id");
    // An export structure groups by the sending type's main id.
    if (!m_sections.ExportStruct && !groupField.isEmpty() && groupField != mainId) {
        WriteError(m_transId, QString(),
                   QStringLiteral("The block of %1 is grouped by %2, not by its main id %3").arg(m_transId, groupField, mainId));
        return;
    }

    // Without a group column the index is -1 and every data line is a document of its own.
    const int group = m_columnIndex.value(groupField, -1);
    QStringList values;
    bool have = reader.NextDataLine(values);
    if (!have && !reader.BlockEnded())
        WriteError(m_transId, QString(), PacketCutText);
    while (have) {
        // The inner loop reads one line too far: for the keys 7, 7, 8 it gathers the two lines of
        // 7 and leaves the line of 8 in values, where the next round starts. Only neighbouring
        // lines are joined, so the lines of a document must stand together in the block.
        QList<QStringList> lines{values};
        const QString groupValue = group >= 0 ? values.value(group) : QString();
        for (;;) {
            have = reader.NextDataLine(values);
            if (!have || group < 0 || values.value(group) != groupValue)
                break;
            lines << values;
        }
        // When the packet breaks off here, nobody can tell whether the gathered document had more
        // lines, so it is reported and dropped rather than saved with rows missing. Documents
        // before it stay saved.
        if (!have && !reader.BlockEnded()) {
            WriteError(m_transId, QString(), PacketCutText);
            return;
        }
        Status(QStringLiteral("Status : Importing ") + m_transId + u' ' + lines[0].value(0));
        try {
            // All lines are checked before the record is loaded or filled: with one value too few
            // or too many, the values after the gap would land in the wrong columns.
            for (const QStringList &line : std::as_const(lines))
                if (line.size() != m_sections.ColumnNames.size())
                    throw EPacketDocument(QStringLiteral("The data line of %1 holds %2 values for %3 columns")
                                              .arg(line.value(0))
                                              .arg(line.size())
                                              .arg(m_sections.ColumnNames.size()));
            // The main record id is taken from the first column of the line, whatever the group
            // column is. Zero and negative ids are refused, because 0 stands for "no stored
            // record" from here on.
            RecordId key = 0;
            if (!DataPacket::ReadKey(lines[0].value(0), key) || key <= 0)
                throw EPacketDocument(QStringLiteral("Invalid record id in packet: ") + lines[0].value(0));
            TQuery exists(nullptr, m_databaseName);
            exists.SetSQL(QStringLiteral("select count(*) from ") + SqlDialect::quoteIdent(m_mainTable)
                          + QStringLiteral(" where ") + SqlDialect::quoteIdent(m_mainTable + QStringLiteral("ID"))
                          + QStringLiteral(" = :k"));
            exists.ParamByName(QStringLiteral("k")).SetValue(key);
            exists.Open();
            const double existing = exists.Fields(0).AsInteger() > 0 ? double(key) : 0;
            exists.Close();
            // A stored record is loaded before the packet's values are laid over it, so tables the
            // packet does not carry keep their contents.
            if (existing != 0)
                m_document->LoadRecord(existing);
            FillDocument(lines, existing);
            SaveDocument(existing);
        } catch (const Exception &e) {
            // The header lines for the report are listed from what the document holds at the
            // moment of failure, so this has to come before ResetDocument. The reset then clears
            // the way for the next document of the block, which uses the same object.
            m_document->HeaderText.clear();
            m_document->ListHeaderValues();
            WriteError(m_transId, m_document->HeaderText, e.Message());
            m_document->ResetDocument();
        }
    }
}

QString TImport::LookUpSourceText(const TFieldDef &def, double key)
{
    // Key 0 means the field refers to nothing and gives an empty text without a query. A key with
    // no row in the source table gives an empty text as well, while an unknown table or column
    // fails the document.
    if (key == 0)
        return {};
    const QString table = def.SourceTable.trimmed(), field = def.SourceField.trimmed();
    if (!SqlDialect::IsValidIdent(table) || !SchemaCatalogue::ColumnExists(m_databaseName, table, field)
        || !SchemaCatalogue::ColumnExists(m_databaseName, table, table + QStringLiteral("id")))
        throw EPacketDocument(QStringLiteral("Unknown column ") + table + u'.' + field);
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(QStringLiteral("select ") + SqlDialect::quoteIdent(field) + QStringLiteral(" from ")
             + SqlDialect::quoteIdent(table) + QStringLiteral(" where ") + SqlDialect::quoteIdent(table + QStringLiteral("id"))
             + QStringLiteral(" = :recid"));
    q.ParamByName(QStringLiteral("recid")).SetValue(key);
    q.Open();
    return q.Eof() ? QString() : q.Fields(0).AsString();
}

void TImport::FillDocument(const QList<QStringList> &lines, double existingId)
{
    TStoreData &store = *m_document->Store;
    const QStringList &first = lines[0];
    // Reads a number of the first line: an empty or missing column gives 0, and text that is no
    // number fails the document. With whole set, a fraction fails too, so 3 passes and 2.5 does
    // not.
    auto number = [&](const char *name, bool whole) {
        const QString text = Column(first, QLatin1String(name)).trimmed();
        double value = 0;
        if (!text.isEmpty() && (!ReadNumberText(text, value) || (whole && value != std::trunc(value))))
            throw EPacketDocument(QStringLiteral("Invalid ") + QLatin1String(name) + QStringLiteral(" in packet: ") + text);
        return value;
    };
    // The user named in the packet is given to both the store and the evaluator, so that
    // expressions see the same name the store works with.
    const QString user = Column(first, QStringLiteral("username"));
    store.UserName = user;
    m_document->Evaluator->RegisterVariable(QStringLiteral("UserName"), u'c', user);
    store.SourceRecordId = number("t1sourceid", true);
    store.LATemplateId = number("latemplateid", true);
    store.ApprovalLevel = int(number("approval", true));
    store.ApprovalStatus = Column(first, QStringLiteral("approvalstatus"));
    const QString modifiedOn = Column(first, QStringLiteral("modifiedon")).trimmed();
    // The store is reused from document to document; without this the date of the previous one
    // would stay when the packet gives none.
    store.ModifiedOnText.clear();
    if (!modifiedOn.isEmpty()) {
        const QDateTime at = SqlDialect::ParseStoredDateTime(modifiedOn);
        if (!at.isValid())
            throw EPacketDocument(QStringLiteral("Invalid modifiedon in packet: ") + modifiedOn);
        store.ModifiedOnText = SqlDialect::IsoDateTime(at);
    }
    // Read again for every document, since SaveDocument and StoreInTransaction both act on it
    // later.
    m_cancelled = Column(first, QStringLiteral("cancel")).trimmed().compare(QLatin1String("t"), Qt::CaseInsensitive) == 0;
    store.SetSiteNo(int(number("siteno", true)));

    const QString prefix = m_sections.ExportStruct ? QStringLiteral("e") : QString();
    // Gives the name of a table's id column in the packet: for a table Orders it is ordersid, or
    // eordersid in an export structure.
    auto idColumn = [&](const QString &table) { return prefix + table.toLower() + QStringLiteral("id"); };
    // The grid frames whose rows the packet carries are matched again by record id; the others stay as stored.
    QList<int> carriedFrames;
    // A frame counts as carried when the block has the id column of its table, even if no line has
    // a row for it.
    for (const TFieldDef &d : store.AllDefinitions)
        if (IsYesFlag(d.AsGrid) && !d.SaveTableName.isEmpty() && HasColumn(idColumn(d.SaveTableName))
            && !carriedFrames.contains(d.FrameNo))
            carriedFrames << d.FrameNo;
    for (int frame : std::as_const(carriedFrames))
        store.UnplaceFrameRows(frame);

    // A group of a tree takes no update-parents value from the packet: the store's roll-up of its leaves gives it,
    // on the first import and on every repeat (the sender's total saved and then the leaves added would count twice).
    const QString status = HasColumn(QStringLiteral("mstatus")) ? Column(first, QStringLiteral("mstatus"))
                                                                : store.GetFieldValue(QStringLiteral("mstatus"), 1);
    // The cast gives null for a store that is not a tree, so other types never skip fields here.
    // Where the packet has no mstatus column, the status of the loaded record decides.
    const bool treeGroup = dynamic_cast<TStoreTree *>(&store)
                           && (IsTreeGroupStatus(status)
                               || Column(first, QStringLiteral("groupelement")).trimmed().compare(QLatin1String("t"),
                                                                                                  Qt::CaseInsensitive) == 0);
    QHash<QString, int> rowOf; // record id text -> row
    struct Parent
    {
        QString name;
        int row;
        QString key; // the parent row's record id
    };
    std::vector<Parent> parents;
    for (int r = 0; r < lines.size(); ++r) {
        const QStringList &values = lines[r];
        // Rows count from 1, so the line at index 0 fills row 1. The header is read from that line
        // only, and grid fields from every line.
        const int row = r + 1;
        for (const TFieldDef &d : store.AllDefinitions) {
            if (treeGroup && IsYesFlag(d.UpdateParents))
                continue;
            const bool grid = IsYesFlag(d.AsGrid);
            if ((row > 1 && !grid) || d.SaveTableName.isEmpty())
                continue;
            const QString name = d.Name.toLower();
            const QString idName = idColumn(d.SaveTableName);
            const bool carriesField = HasColumn(name), carriesId = HasColumn(idName);
            // A table the packet does not carry keeps what it holds.
            if (!carriesField && !carriesId)
                continue;
            RecordId recordId = 0;
            const QString idText = Column(values, idName).trimmed();
            if (!idText.isEmpty() && (!DataPacket::ReadKey(idText, recordId) || recordId < 0))
                throw EPacketDocument(QStringLiteral("Invalid record id in packet: ") + idText);
            if (carriesField && recordId == 0)
                continue;
            QString text;
            double key = 0;
            // Such a field normally travels as the key of the record it refers to, and its text is
            // looked up in this database. Fields the block lists as value fields carry the text
            // itself, and their key stays 0.
            if (d.SourceKey && !m_sections.IsValueField(name)) {
                const QString keyText = Column(values, name).trimmed();
                if (!keyText.isEmpty() && !ReadNumberText(keyText, key))
                    throw EPacketDocument(QStringLiteral("Invalid key of ") + name + QStringLiteral(" in packet: ") + keyText);
                text = LookUpSourceText(d, key);
            } else {
                text = Column(values, name);
            }
            store.StoreFieldOfRecord(d.Name, d.Type, d.SaveTableName, text, QString(), row, key, 0, d.FrameNo,
                                     double(recordId), d.SourceKey);
            // A sub-frame row's parent may stand on a later line (the lines merge the frames row by row): the
            // parent rows are found once every line is placed.
            QString parentKey;
            // The parent of a row in frame 3 is read from parentrecordid3. A type with a single
            // sub-frame may also use the plain name parentrecordid, which would be ambiguous with
            // more of them. An empty value reads as 0, which no placed row has as its id.
            if (store.SubFrames.contains(QString::number(d.FrameNo))) {
                QString parentColumn = QStringLiteral("parentrecordid") + QString::number(d.FrameNo);
                if (!HasColumn(parentColumn) && store.SubFrames.size() == 1)
                    parentColumn = QStringLiteral("parentrecordid");
                parentKey = DataPacket::KeyText(Column(values, parentColumn).trimmed().toDouble());
                parents.push_back({d.Name, row, parentKey});
            }
            if (recordId == 0)
                continue;
            // A row the document does not hold yet is created with the sender's id.
            const QString idKey = DataPacket::KeyText(double(recordId));
            const QString ownId = d.SaveTableName + QStringLiteral("id");
            if (!store.RecordInDocument(d.SaveTableName, double(recordId))
                || store.IndexOfFieldOfRecord(ownId, d.SaveTableName, double(recordId)) >= 0
                || store.IndexOfFieldInTable(ownId, d.SaveTableName, row) >= 0) {
                store.StoreFieldOfRecord(ownId, u'n', d.SaveTableName, idKey, QString(), row, 0, 0, d.FrameNo,
                                         double(recordId), false);
                if (!parentKey.isEmpty())
                    parents.push_back({ownId, row, parentKey});
            }
            // Every field of a record comes past here with the same id; the first one settles the
            // row.
            if (!rowOf.contains(idKey))
                rowOf.insert(idKey, row);
        }
    }
    for (const Parent &p : parents)
        if (const int parentRow = rowOf.value(p.key, 0); parentRow > 0)
            store.SetFieldParentRow(p.name, p.row, parentRow);
    // Has to wait until every line is placed, because only then is it settled which rows of the
    // carried frames the packet matched. A new document had no stored rows to match.
    if (existingId != 0)
        for (int frame : std::as_const(carriedFrames))
            store.PlaceUnsavedFields(frame);
}

void TImport::SaveDocument(double existingId)
{
    TStoreData &store = *m_document->Store;
    // A document that was cancelled before it ever arrived here is not created. It counts neither
    // as saved nor as failed and leaves no entry in the results.
    if (existingId == 0 && m_cancelled) {
        m_document->ResetDocument();
        return;
    }
    if (m_transId.compare(QLatin1String("mast"), Qt::CaseInsensitive) == 0) {
        // Documents of this type without a parent, empty or 0, are passed over in silence as well,
        // whether or not they are stored here.
        const QString parent = store.GetFieldValue(QStringLiteral("mparent"), 1).trimmed();
        if (parent.isEmpty() || parent == QLatin1String("0")) {
            m_document->ResetDocument();
            return;
        }
    }
    // Expressions read 0 for a document that is not stored yet.
    m_document->Evaluator->RegisterVariable(QStringLiteral("recordid"), u'n', DataPacket::KeyText(existingId));

    // Grid rows whose values are all empty or zero are not saved (their key columns aside).
    QMap<QPair<int, int>, bool> rowHasData;
    QSet<int> grids;
    for (const TFieldDef &d : store.AllDefinitions)
        if (IsYesFlag(d.AsGrid))
            grids << d.FrameNo;
    for (const auto &r : store.Fields) {
        if (!grids.contains(r->FrameNo) || r->Row < 0)
            continue;
        // Looking up the row enters it as empty, even when the field turns out to be a key column.
        // A grid row with id 12, quantity 0 and an empty text therefore stays marked as empty and
        // is deleted below.
        bool &has = rowHasData[{r->FrameNo, r->Row}];
        if (r->FieldName.compare(r->SaveTable + QStringLiteral("id"), Qt::CaseInsensitive) == 0
            || r->FieldName.compare(QLatin1String("parentrecordid"), Qt::CaseInsensitive) == 0)
            continue;
        const QString v = r->Value.trimmed();
        if (r->FieldType == u'n' ? (!v.isEmpty() && !SameNumberText(v, u"0")) : !v.isEmpty())
            has = true;
    }
    // Walks from the last frame and row to the first, so that the row numbers still to be visited
    // hold good even if a deletion moves later rows up.
    for (auto it = rowHasData.end(); it != rowHasData.begin();) {
        --it;
        if (!it.value())
            store.DeleteRow(it.key().first, it.key().second);
    }

    StoreInTransaction();
}

void TImport::StoreInTransaction()
{
    TDatabase *db = TDatabase::Find(m_databaseName);
    if (!db)
        throw EDatabaseError(QStringLiteral("No database ") + m_databaseName);
    // Read before the save, because saving may give a new document its id, and the cancel step
    // below must tell stored documents from new ones.
    const double existingId = m_document->Store->MainRecordId;
    // Changes field values, so it has to run before the save; the names it returns are reported
    // only once the save is committed.
    const QStringList recomputed = KeepGroupTotals();
    QString validation, header;
    try {
        TransactionGuard tx(*db);
        m_document->SaveDocument();
        // Commit is reached only when the save left no validation text. With such a text, or after
        // an exception, the guard goes out of scope uncommitted.
        if (m_document->ValidationText.isEmpty()) {
            // A stored document cancelled at the sending site is cancelled here too.
            if (existingId != 0 && m_cancelled
                && SchemaCatalogue::ColumnExists(m_databaseName, m_mainTable, QStringLiteral("cancel"))) {
                // Runs inside the same transaction as the save, so the new values and the cancel
                // mark are committed together or not at all.
                TQuery cancel(nullptr, m_databaseName);
                cancel.SetSQL(QStringLiteral("update ") + SqlDialect::quoteIdent(m_mainTable)
                              + QStringLiteral(" set cancel = 'T' where ")
                              + SqlDialect::quoteIdent(m_mainTable + QStringLiteral("ID")) + QStringLiteral(" = :k"));
                cancel.ParamByName(QStringLiteral("k")).SetValue(qint64(existingId));
                cancel.ExecSQL();
            }
            tx.Commit();
            ++Saved;
            // A notice, not an error: the document counts as saved. It is written after the
            // commit, so the results never name a change that was not kept.
            if (!recomputed.isEmpty()) {
                m_document->HeaderText.clear();
                m_document->ListHeaderValues();
                WriteResult({QStringLiteral("Transaction Details : ") + m_transId, m_document->HeaderText,
                             QStringLiteral("Group values recomputed from the rows below the group: ")
                                 + recomputed.join(QStringLiteral(", ")),
                             QStringLiteral(" ")});
            }
            m_document->ResetDocument();
            return;
        }
        // Copied so that the entry can be written below, after the guard has ended the
        // transaction.
        validation = m_document->ValidationText;
        header = m_document->HeaderText;
    } catch (const Exception &e) {
        m_document->HeaderText.clear();
        m_document->ListHeaderValues();
        WriteError(m_transId, m_document->HeaderText, e.Message());
        m_document->ResetDocument();
        return;
    }
    WriteResult({QStringLiteral("Transaction Details : ") + m_transId, header, QStringLiteral("Error Message :"), validation,
                 QStringLiteral(" ")});
    // This entry does not go through WriteError, so the failure is counted here.
    ++Failed;
    m_document->ResetDocument();
}

QStringList TImport::KeepGroupTotals()
{
    auto *tree = dynamic_cast<TStoreTree *>(m_document->Store.get());
    // Applies to groups of a tree only; a leaf keeps the values that came in, and an empty list
    // means nothing was put back.
    if (!tree || tree->SumFields.isEmpty() || !IsTreeGroupStatus(tree->GetFieldValue(tree->StatusField, 1)))
        return {};
    QStringList kept;
    for (const QString &field : std::as_const(tree->SumFields)) {
        const int i = tree->IndexOfField(field, 1);
        if (i < 0)
            continue;
        TFieldRec &r = *tree->Fields[size_t(i)];
        // Compared as text first and then as numbers, so 1.5 against 1.50 is no difference. If the
        // group holds 500 and the file brings 450, the value goes back to 500 and the field is
        // named in the results.
        if (r.Value.trimmed() == r.OldValue.trimmed() || SameNumberText(r.Value.trimmed(), r.OldValue.trimmed()))
            continue;
        r.Value = r.OldValue;
        kept << field;
    }
    return kept;
}

QString TImport::GetQuotedValue(const QString &line, int n)
{
    // Values count from 1. Column 0, which ImportFile uses for "not mapped", gives an empty text,
    // as does a number beyond the last value.
    if (n <= 0)
        return {};
    // Boundaries are the three characters quote, comma, quote; the line is closed by one more.
    const QString text = line + QStringLiteral(",\"");
    // The value comes back with its outer quotes on, and the caller strips them. For the line
    // "a","b" and n = 2, the first boundary is the comma at 3, which moves start to 4; the second
    // is the added comma at 7, so the three characters "b" are returned.
    qsizetype start = 0;
    int boundary = 0;
    for (qsizetype i = 1; i + 1 < text.size(); ++i) {
        if (text[i] != u',' || text[i - 1] != u'"' || text[i + 1] != u'"')
            continue;
        if (++boundary == n)
            return text.mid(start, i - start);
        start = i + 1;
    }
    return {};
}

QString TImport::MainTableOf(const QString &transId)
{
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(QStringLiteral("select TableName from TRANSDEFMASTER where UCase(Transid) = :t"));
    q.ParamByName(QStringLiteral("t")).SetAsString(transId.toUpper());
    q.Open();
    // The stored name may be a list separated by commas, of which the first is the main table. An
    // unknown type gives an empty text, and the caller decides whether that is an error.
    return q.Eof() ? QString() : q.Fields(0).AsString().section(u',', 0, 0).trimmed();
}

double TImport::FindByPrimary(const QString &primaryTable, const QString &primaryField, const QString &value)
{
    // Both names come from the definition and go into the SQL text, so they are checked against
    // the catalogue first; the value itself is passed as a parameter.
    if (!SqlDialect::IsValidIdent(primaryTable) || !SchemaCatalogue::ColumnExists(m_databaseName, primaryTable, primaryField))
        throw Exception(QStringLiteral("Unknown column ") + primaryTable + u'.' + primaryField);
    QString sql = QStringLiteral("select ") + SqlDialect::quoteIdent(primaryTable + QStringLiteral("Id")) + QStringLiteral(" from ")
                  + SqlDialect::quoteIdent(primaryTable) + QStringLiteral(" where ") + SqlDialect::quoteIdent(primaryField)
                  + QStringLiteral(" = :v");
    // A table with a TRANSID column can hold records of several types; the extra condition keeps a
    // match to the type being imported.
    const bool typed = SchemaCatalogue::ColumnExists(m_databaseName, primaryTable, QStringLiteral("TRANSID"));
    if (typed)
        sql += QStringLiteral(" and UCase(TRANSID) = :t");
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(sql);
    q.ParamByName(QStringLiteral("v")).SetAsString(value);
    if (typed)
        q.ParamByName(QStringLiteral("t")).SetAsString(m_transId.toUpper());
    q.Open();
    // 0 means no record was found, which the caller takes as a new document. Where several match,
    // the first row the query returns is used.
    return q.Eof() ? 0 : q.Fields(0).AsFloat();
}

void TImport::ImportByDefinition(const QString &name)
{
    OpenResults();
    Saved = Failed = 0;
    Messages.clear();
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(QStringLiteral("select iedef from IMPEXP where IENAME = :n"));
    q.ParamByName(QStringLiteral("n")).SetAsString(name);
    q.Open();
    // An unknown name gives an empty definition: the loop finds nothing to do and the results stay
    // empty, without a message.
    const QString definition = q.Eof() ? QString() : q.Fields(0).AsString();
    q.Close();
    QString fileName, groupField, primaryField, primaryTable;
    QList<Mapping> mappings;
    m_transId.clear();
    for (QString line : definition.split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        // Only the first equals sign separates key and value, so an expression on the right may
        // contain more of them.
        const qsizetype eq = line.indexOf(u'=');
        const QString key = (eq < 0 ? line : line.left(eq)).trimmed();
        const QString value = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
        const QString lower = key.toLower();
        if (lower == QLatin1String("{importstart}")) {
            m_transId.clear();
            fileName.clear();
            groupField.clear();
            mappings.clear();
        } else if (lower == QLatin1String("[transid]")) {
            m_transId = value;
        } else if (lower == QLatin1String("[importfile]")) {
            fileName = value;
        } else if (lower == QLatin1String("[groupfield]")) {
            groupField = value;
        } else if (lower == QLatin1String("[primaryfield]")) {
            primaryField = value;
            // The table is looked up at once with the type read so far, so the type line has to
            // stand above this one in the definition.
            primaryTable = MainTableOf(m_transId);
            if (primaryTable.isEmpty())
                throw Exception(QStringLiteral("primary field table name not correct"));
        } else if (lower == QLatin1String("{importend}")) {
            // Paths are the working folder's when relative; a drive letter names no file here.
            QString path = QString(fileName).replace(u'\\', u'/');
            const bool driveLetter = path.size() >= 2 && path[0].isLetter() && path[1] == u':';
            if (!driveLetter && QDir::isRelativePath(path))
                path = QDir(KorvexIniFolder()).filePath(path);
            if (driveLetter || !QFileInfo(path).isFile()) {
                Messages << fileName + QStringLiteral(" File not found");
                ShowMessage(Messages.last());
                // Leaves the loop over the whole definition, so sections after the missing file
                // are not run either.
                break;
            }
            m_mainTable = MainTableOf(m_transId);
            NewDocument();
            m_document->Validator->SkipSilentSql = true;
            m_document->Validator->AcceptNewListValues = true;
            // A packet imported earlier with the same object may have left this set, and a text
            // file says nothing about cancelling.
            m_cancelled = false;
            ImportFile(path, mappings, groupField, primaryField, primaryTable);
            mappings.clear();
        } else {
            // Every line that is no known marker is a mapping: a field name, optionally a comma
            // and a row, and on the right either col_ with the number of a value or a plus sign
            // with an expression.
            mappings << Mapping{key, value};
        }
    }
    m_document.reset();
    m_results.close();
}

void TImport::ImportFile(const QString &fileName, const QList<Mapping> &mappings, const QString &groupField,
                         const QString &primaryField, const QString &primaryTable)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(fileName + QStringLiteral(" File not found"));
    bool latin1 = false, bom = false;
    QStringList lines = IniFile::decode(file.readAll(), &latin1, &bom).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    TStoreData &store = *m_document->Store;
    // Finds which value of a line a field is read from: a mapping to col_3 gives 3. A field
    // without such a mapping gives 0.
    auto columnOf = [&](const QString &mappingKey) {
        for (const Mapping &m : mappings)
            if (!mappingKey.isEmpty() && m.key.compare(mappingKey, Qt::CaseInsensitive) == 0
                && m.value.startsWith(QLatin1String("col_"), Qt::CaseInsensitive))
                return m.value.mid(4).toInt();
        return 0;
    };
    // A value as the line holds it: without its quotes, doubled quotes halved (a lone one dropped).
    auto unquoted = [](QString v) {
        // The outer quotes go first, then the inner ones: "5"" pipe" becomes 5"" pipe and then 5"
        // pipe.
        if (v.size() >= 2)
            v = v.mid(1, v.size() - 2);
        else
            v.clear();
        QString out;
        for (qsizetype i = 0; i < v.size(); ++i) {
            if (v[i] == u'"') {
                if (i + 1 < v.size() && v[i + 1] == u'"') {
                    out += u'"';
                    ++i;
                }
                continue;
            }
            out += v[i];
        }
        return out;
    };
    const int groupColumn = columnOf(groupField);
    const int primaryColumn = columnOf(primaryField);
    // The last value of a line that a mapping of a field of the type reads.
    int lastColumn = 0;
    // With mappings to col_2 and col_5 the result is 5, and a line of four values is refused
    // below. Mappings to names that are no field of the type are never stored, so they do not make
    // a line too short.
    for (const Mapping &m : mappings) {
        const QString fieldName = m.key.section(u',', 0, 0).trimmed();
        if (m.value.startsWith(QLatin1String("col_"), Qt::CaseInsensitive)
            && std::any_of(store.AllDefinitions.cbegin(), store.AllDefinitions.cend(),
                           [&](const TFieldDef &f) { return f.Name.compare(fieldName, Qt::CaseInsensitive) == 0; }))
            lastColumn = std::max(lastColumn, m.value.mid(4).toInt());
    }
    const QString shownFile = QDir::toNativeSeparators(fileName);
    const bool grouped = !groupField.isEmpty();
    bool haveDocument = false, skipping = false;
    QString previousGroup;
    // Number of the line within its group, which is also the grid row it fills.
    int d = 1;
    auto startDocument = [&](const QString &line) {
        if (primaryField.isEmpty())
            return;
        // A match loads the stored record, so the line updates it; without a match or a primary
        // field the line goes into a new document.
        const double id = FindByPrimary(primaryTable, primaryField, unquoted(GetQuotedValue(line, primaryColumn)));
        if (id != 0)
            m_document->LoadRecord(id);
    };
    int lineNo = 0;
    for (QString line : std::as_const(lines)) {
        ++lineNo;
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        const QString group = groupColumn > 0 ? unquoted(GetQuotedValue(line, groupColumn)) : QString();
        // The rest of a group whose document failed is left out with it.
        if (skipping && grouped && group == previousGroup)
            continue;
        skipping = false;
        try {
            if (!grouped) {
                startDocument(line);
            } else if (!haveDocument || group != previousGroup) {
                // The finished group is stored before the first line of the next one loads
                // anything, as both use the same document. As in a packet, the lines of a group
                // must stand together in the file.
                if (haveDocument)
                    StoreInTransaction();
                previousGroup = group;
                d = 1;
                startDocument(line);
                haveDocument = true;
            }
            // A line that is cut short or not quoted fails its document rather than saving empty fields.
            if (line.size() < 2 || !line.startsWith(u'"') || !line.endsWith(u'"'))
                throw Exception(QStringLiteral("Line %1 of %2 is not a line of quoted values").arg(lineNo).arg(shownFile));
            // Counts the separators and adds one: "a","b" has one separator and two values.
            if (const int count = int(line.count(QStringLiteral("\",\""))) + 1; count < lastColumn)
                throw Exception(QStringLiteral("Line %1 of %2 holds %3 values; the definition reads %4")
                                    .arg(lineNo)
                                    .arg(shownFile)
                                    .arg(count)
                                    .arg(lastColumn));
            for (const Mapping &m : mappings) {
                const QString fieldName = m.key.section(u',', 0, 0).trimmed();
                const TFieldDef *def = nullptr;
                for (const TFieldDef &f : store.AllDefinitions)
                    if (f.Name.compare(fieldName, Qt::CaseInsensitive) == 0) {
                        def = &f;
                        break;
                    }
                // A mapping whose field the type does not have is passed over without a message.
                if (!def)
                    continue;
                // In a grouped file the line's place in the group gives the grid row, and header
                // fields go to row 1, where each line writes over the one before. Without groups
                // the mapping names the row itself: qty,2 fills row 2.
                int row = 1;
                if (grouped)
                    row = IsYesFlag(def->AsGrid) ? d : 1;
                else if (const QString r = m.key.section(u',', 1, 1).trimmed(); !r.isEmpty())
                    row = r.toInt();
                QString value;
                int column = 0;
                if (m.value.startsWith(u'+')) {
                    // The expression can use the values of the same line as col_1, col_2 and so
                    // on, but only those that a mapping above it has already read; the order of
                    // the mappings therefore matters.
                    if (!m_document->Evaluator->Evaluate(m.value.mid(1)))
                        throw Exception(m_document->Evaluator->LastError);
                    value = m_document->Evaluator->Result.toString();
                } else if (m.value.startsWith(QLatin1String("col_"), Qt::CaseInsensitive)) {
                    column = m.value.mid(4).toInt();
                    value = unquoted(GetQuotedValue(line, column));
                }
                // Digit groups are dropped from numbers only; a text keeps its commas.
                if (def->Type == u'n')
                    value.remove(u',');
                store.StoreFieldByName(def->Name, row, value, QString(), 0, 0, 0);
                store.KeepSequenceValue(def->Name);
                if (column > 0)
                    m_document->Evaluator->RegisterVariable(QStringLiteral("col_") + QString::number(column), def->Type, value);
            }
        } catch (const Exception &e) {
            // One bad line drops the whole document, including lines of its group already placed.
            // Remembering the group with skipping set makes the loop pass over the rest of it, so
            // they do not start a second, partial document.
            m_document->HeaderText.clear();
            m_document->ListHeaderValues();
            WriteError(m_transId, m_document->HeaderText, e.Message());
            m_document->ResetDocument();
            haveDocument = false;
            skipping = true;
            previousGroup = group;
            continue;
        }
        // Stands outside the try block because StoreInTransaction reports a failed save itself and
        // resets the document.
        if (!grouped)
            StoreInTransaction();
        ++d;
    }
    // A group is stored when the next one begins, so the last one in the file has to be stored
    // here.
    if (grouped && haveDocument)
        StoreInTransaction();
}
