/*
 * Writes a data packet holding the documents of the types that a named definition relates to, one
 * block per type. ExportDefinition settles mode, site and delimiter, then calls ExportType for
 * each related type. ExportType passes its results through members, so its order is fixed: main
 * table and filter, ReadFieldRows, OpenFrameQueries, then the packet writer, which reads the open
 * queries. EDefinitionLeftOut turns into a message and the next type follows; another failure ends
 * the run and removes the unfinished file. Runs without a site or a given date are noted in a
 * register table per type, where the next run finds its starting time.
 */
#include "exchange/uExport.h"

#include "docstore/uProvideLink.h"
#include "foundation/CurrentValues.h"
#include "foundation/UPDM.h"
#include "foundation/uDebugForm.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Clock.h"
#include "platform/SchemaCatalogue.h"
#include "platform/SqlDialect.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>

namespace {

// A definition that cannot be exported: it is left out of the packet and the run goes on.
class EDefinitionLeftOut : public Exception
{
public:
    using Exception::Exception;
};

// The fixed columns of the header, after its fields.
const QStringList &FixedHeaderColumns()
{
    // ReadFieldRows lists these in ExportFields whether or not the main table has them;
    // BuildFrameSql selects just those that exist there.
    static const QStringList names{QStringLiteral("t1sourceid"), QStringLiteral("latemplateid"),
                                   QStringLiteral("approval"),   QStringLiteral("username"),
                                   QStringLiteral("cancel"),     QStringLiteral("modifiedon"),
                                   QStringLiteral("siteno")};
    return names;
}

// Type "tr" gives TREXPORTMAIN. LastExportTime reads this table and ExportDefinition creates and
// fills it, so both must get the name from here.
QString RegisterTable(const QString &transId)
{
    return transId.toUpper() + QStringLiteral("EXPORTMAIN");
}

// Whether the path lies inside the folder (both made canonical where they exist).
bool IsInside(const QString &path, const QString &folder)
{
    // An unset folder contains nothing; without this test the empty path would resolve to the
    // working directory.
    if (folder.isEmpty())
        return false;
    QString dir = QFileInfo(folder).canonicalFilePath();
    if (dir.isEmpty())
        dir = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // The folder of the path is resolved, not the path itself: the packet may not exist yet, and
    // canonicalFilePath answers an empty string for what does not exist.
    QString parent = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    if (parent.isEmpty())
        parent = QDir::cleanPath(QFileInfo(path).absolutePath());
    // The slash keeps a sibling with a longer name out: /k/DATA/x lies inside /k/DATA, /k/DATA2/x
    // does not.
    return parent == dir || parent.startsWith(dir + u'/');
}

} // namespace

// Without a data module the exporter makes an object of its own to pass to the frame queries.
// m_ownModule has to be declared before m_module in the class, because members initialise in
// declaration order and the second reads the first.
TExport::TExport(QObject *dataModule, const QString &databaseName)
    : m_ownModule(dataModule ? nullptr : new QObject), m_module(dataModule ? dataModule : m_ownModule.get()),
      m_databaseName(databaseName)
{
}

TExport::~TExport()
{
    CloseQueries();
}

// Reads the whole result into memory under lower-case column names, so callers must look values up
// in lower case whatever the spelling in the SQL. Two columns of the same name would share one
// entry; hence the aliases in the join of ExportDefinition.
QList<QVariantMap> TExport::Rows(const QString &sql, const QVariantMap &params)
{
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.ParamByName(it.key()).SetValue(it.value());
    q.Open();
    QList<QVariantMap> rows;
    for (; !q.Eof(); q.Next()) {
        QVariantMap row;
        for (int c = 0; c < q.FieldCount(); ++c)
            row.insert(q.FieldNames()[c].toLower(), q.Fields(c).Value());
        rows << row;
    }
    return rows;
}

// The map is sorted by name, so "first" means the first name in the alphabet and not in the select
// list; callers therefore select a single column. No row gives an invalid value, which reads as an
// empty text or as 0.
QVariant TExport::Value(const QString &sql, const QVariantMap &params)
{
    const QList<QVariantMap> rows = Rows(sql, params);
    return rows.isEmpty() || rows[0].isEmpty() ? QVariant() : rows[0].first();
}

// Makes a key from the time of day: at 00:01:00.000 it is 60000 + 693594000 = 693654000. The same
// moment on another day gives the same key, so ExportDefinition still tests it against the
// register. The last key and the step are static and shared by all exporters in the process.
qint64 TExport::GenerateKey()
{
    static qint64 lastKey = 0;
    static qint64 step = 3;
    // While link frame rows are posting, keys count up from the last clock key, which itself stays
    // as it was; the growing step keeps them apart. Keys ending in 0 are passed over: with a last
    // key ending in 01 and a step of 9, the sum ends in 10, so 13 is used and the step becomes 15,
    // giving 16 next.
    if (lastKey != 0 && LinkFrameRowsPosting()) {
        qint64 key = lastKey + step;
        step += 3;
        if (key % 10 == 0) {
            key += 3;
            step += 3;
        }
        return key;
    }
    step = 3;
    auto timeKey = [] {
        try {
            return qint64(Clock::now().time().msecsSinceStartOfDay()) + 1000LL * 693594;
        } catch (...) {
            throw Exception(QStringLiteral("Unable to generate key..."));
        }
    };
    qint64 key = timeKey();
    // The clock moves on within a millisecond; one that stands still (a test's) gets the next step.
    for (int i = 0; key == lastKey && i < 1000; ++i)
        key = timeKey();
    if (key == lastKey)
        key += step;
    lastKey = key;
    return key;
}

// Finds where an incremental export starts: the latest time in the type's register, else the
// newest modifiedon in the main table, else 1900 for a table without any. LastExportRecorded is
// true just for the first case, and BuildFrameSql then includes the starting moment itself.
QDateTime TExport::LastExportTime()
{
    const QString reg = RegisterTable(TransId);
    LastExportRecorded = false;
    if (SchemaCatalogue::TableExists(m_databaseName, reg)) {
        const QDateTime at = SqlDialect::ParseStoredDateTime(
            Value(QStringLiteral("select max(exportdatetime) from ") + SqlDialect::quoteIdent(reg)).toString());
        if (at.isValid()) {
            LastExportRecorded = true;
            return at;
        }
    }
    const QDateTime latest = SqlDialect::ParseStoredDateTime(
        Value(QStringLiteral("select max(modifiedon) from ") + SqlDialect::quoteIdent(MainTable)).toString());
    if (latest.isValid())
        return latest;
    return QDateTime(QDate(1900, 1, 1), QTime(0, 0));
}

// Guards what the final rename would overwrite: refuses a target inside the DATA or BIN folder and
// an existing file that does not begin with the packet's header line. A file that does not exist
// passes.
void TExport::CheckTarget(const QString &fileName) const
{
    // DATA and BIN are appended without a separator, so the path is expected to end in one.
    const QString root = Current().KorvexPath;
    bool refused = !root.isEmpty()
                   && (IsInside(fileName, root + QStringLiteral("DATA")) || IsInside(fileName, root + QStringLiteral("BIN")));
    if (!refused && QFileInfo::exists(fileName)) {
        QFile file(fileName);
        // Stays empty when the file cannot be read, so such a file is compared as if its first
        // line were empty.
        QByteArray first;
        if (file.open(QIODevice::ReadOnly))
            first = file.readLine(256);
        // Strips LF as well as CR LF, so packets with either line ending are recognised.
        while (first.endsWith('\n') || first.endsWith('\r'))
            first.chop(1);
        refused = first != DataPacket::UserNameHeader.toLatin1();
    }
    if (refused)
        throw Exception(fileName + QStringLiteral(" is not a data packet"));
}

void TExport::CloseQueries()
{
    for (TQuery *q : m_queries)
        q->Close();
    // The two lists run in parallel, query by query, and must be emptied together. The queries are
    // closed here but not deleted.
    m_queries.clear();
    m_queryColumns.clear();
}

// Collects the fields of the type that have a save table, in frame order. It needs TransId and
// must run before OpenFrameQueries, because it empties ColumnList, to which BuildFrameSql appends
// frame by frame.
void TExport::ReadFieldRows()
{
    QSet<QString> fedByPosting;
    for (const QVariantMap &r : Rows(QStringLiteral("select MasterFieldName from UPDATEDETAILS where LCase(Masterid) = :t"),
                                     {{QStringLiteral("t"), TransId.toLower()}}))
        fedByPosting << r.value(QStringLiteral("masterfieldname")).toString().trimmed().toLower();
    ExportFields.clear();
    m_fields.clear();
    ColumnList.clear();
    const QList<QVariantMap> rows = Rows(
        QStringLiteral("select Name, SaveTableName, FrameNo, AsGrid, Type from [PARAMETERS] where Transid = :t and "
                       "SaveTableName is not null and Trim(SaveTableName) <> '' order by FrameNo, Orders"),
        {{QStringLiteral("t"), TransId}});
    for (const QVariantMap &r : rows) {
        FieldRow f;
        f.Name = r.value(QStringLiteral("name")).toString().trimmed().toLower();
        f.Table = r.value(QStringLiteral("savetablename")).toString().trimmed().toLower();
        f.FrameNo = r.value(QStringLiteral("frameno")).toInt();
        f.Grid = IsYesFlag(r.value(QStringLiteral("asgrid")).toString());
        const QString type = r.value(QStringLiteral("type")).toString().trimmed().toLower();
        // Just the first letter of the type counts, with c for an empty one; d later marks the
        // column as a date.
        f.Type = type.isEmpty() ? QChar(u'c') : type[0];
        // Fields that UPDATEDETAILS names for this type do not travel. They are skipped ahead of
        // the checks below, so a missing table or column of theirs does not leave the type out.
        if (fedByPosting.contains(f.Name))
            continue;
        // The names come from definition rows and go into the SQL text, so they must be valid
        // identifiers that exist in the database. One bad field leaves out the whole type.
        if (!SqlDialect::IsValidIdent(f.Table) || !SchemaCatalogue::TableExists(m_databaseName, f.Table))
            throw EDefinitionLeftOut(QStringLiteral("Unknown table ") + f.Table);
        if (!SqlDialect::IsValidIdent(f.Name) || !SchemaCatalogue::ColumnExists(m_databaseName, f.Table, f.Name))
            throw EDefinitionLeftOut(QStringLiteral("Unknown column ") + f.Table + u'.' + f.Name);
        ExportFields << f.Name;
        m_fields.push_back(f);
    }
    for (const QString &fixed : FixedHeaderColumns())
        ExportFields << fixed;
    ExportFields << QStringLiteral("approvalstatus") << QStringLiteral("parentrecordid");
}

// Builds the select for one frame and leaves its column descriptions in FrameColumns and its
// parameters in m_frameParams, both overwritten by the next call. Quoting aside, a header on
// trtree with the field mname begins "Select a.trtreeid, a.mname" and reads from "trtree a". Frame
// 1 is the header; another frame without fields answers an empty text.
QString TExport::BuildFrameSql(int frame)
{
    const bool header = frame == 1;
    QString select = QStringLiteral("Select ");
    QString from = QStringLiteral(" from ");
    QStringList where;
    QString rowOrder;
    QHash<QString, QChar> letterOf;
    QChar nextLetter = u'a';
    int selected = 0;
    FrameColumns.clear();
    m_frameParams.clear();
    QString columns;

    // Keeps FrameColumns in step with the select list, one entry per column in the same order.
    // Selecting a column by any other way would shift the formats against the values.
    auto addSelect = [&](QChar letter, const QString &column, const TPacketColumn &info) {
        if (selected++ > 0)
            select += QStringLiteral(", ");
        select += letter + u'.' + SqlDialect::quoteIdent(column);
        FrameColumns.push_back(info);
    };
    const QString key = SqlDialect::quoteIdent(MainTable + QStringLiteral("id"));
    // A further save table of the frame is joined on the document key. It is an outer join: a document whose row
    // of that table is missing still travels, with that table's values empty.
    auto addTable = [&](const QString &table) {
        // Letters go out in the order the tables appear: a for the first, then b, c and so on.
        // Further tables join to a on the main table's id column, so every save table must carry
        // that column.
        const QChar letter = nextLetter;
        nextLetter = QChar(nextLetter.unicode() + 1);
        if (letterOf.isEmpty())
            from += SqlDialect::quoteIdent(table) + u' ' + letter;
        else
            from += QStringLiteral(" left join ") + SqlDialect::quoteIdent(table) + u' ' + letter + QStringLiteral(" on a.")
                    + key + QStringLiteral(" = ") + letter + u'.' + key;
        letterOf.insert(table, letter);
        return letter;
    };
    auto addTableOfFields = [&](const QString &table) {
        const QChar letter = addTable(table);
        addSelect(letter, table + QStringLiteral("id"), {table, TPacketColumn::Kind::AsStored});
        columns += u',' + table + QStringLiteral("id");
        // The first table of a frame that has a <table>row column decides the order of the rows
        // within a document.
        const QString rowColumn = table + QStringLiteral("row");
        if (!header && rowOrder.isEmpty() && SchemaCatalogue::ColumnExists(m_databaseName, table, rowColumn))
            rowOrder = QStringLiteral(", ") + letter + u'.' + SqlDialect::quoteIdent(rowColumn);
        return letter;
    };

    // The header starts at the main table, whose key is the query's first column.
    if (header)
        addTableOfFields(MainTable);
    for (const FieldRow &f : m_fields) {
        // The header takes the non-grid fields whatever their frame number; another frame takes
        // the fields that carry its own number.
        if (header ? f.Grid : f.FrameNo != frame)
            continue;
        // A table not yet in the query gives a null letter and is added on its first field, so a
        // table whose fields are scattered through the frame is still joined once.
        QChar letter = letterOf.value(f.Table);
        if (letter.isNull())
            letter = addTableOfFields(f.Table);
        TPacketColumn info{f.Table, TPacketColumn::Kind::AsStored};
        if (f.Type == u'd')
            info.Format = TPacketColumn::Kind::Date;
        addSelect(letter, f.Name, info);
        columns += u',' + f.Name;
    }
    if (!header && selected == 0)
        return {};

    // The site, flag, type and time conditions are tested on the main table. In the header that is
    // a; in another frame it gets the next free letter, b after one save table or c after two.
    QChar mainLetter = u'a';
    if (!header) {
        if (SubFrames.contains(frame)) {
            addSelect(u'a', QStringLiteral("parentrecordid"), {letterOf.key(u'a'), TPacketColumn::Kind::AsStored});
            // The frame number keeps the names apart in the packet's column list: frame 3 adds
            // parentrecordid3.
            columns += QStringLiteral(",parentrecordid") + QString::number(frame);
        }
        // The document key is selected without being added to the column names, and so is mtreeid
        // below; a result can thus have more columns than ColumnList names for it.
        addSelect(u'a', MainTable + QStringLiteral("id"), {MainTable, TPacketColumn::Kind::AsStored});
        // The rows of the documents that pass the main table's conditions.
        mainLetter = nextLetter;
        from += QStringLiteral(", ") + SqlDialect::quoteIdent(MainTable) + u' ' + mainLetter;
        where << QStringLiteral("a.") + key + QStringLiteral(" = ") + mainLetter + u'.' + key;
    }
    // A condition is added just when the main table has its column, since an unknown column would
    // make the query fail to open and leave the type out.
    auto has = [this](const char *column) { return m_mainColumns.contains(QLatin1String(column)); };
    const QString m = QString(mainLetter) + u'.';
    // With a target site and an expsiteno column, rows marked for that site or 9999 go out. In the
    // other cases a siteno column limits the rows to those of the own site.
    if (has("expsiteno") && TargetSite > 0) {
        where << u'(' + m + QStringLiteral("expsiteno = :site or ") + m + QStringLiteral("expsiteno = 9999)");
        m_frameParams.insert(QStringLiteral("site"), TargetSite);
    } else if (has("siteno")) {
        where << m + QStringLiteral("siteno = :ownsite");
        m_frameParams.insert(QStringLiteral("ownsite"), OwnSite);
    }
    if (has("exportcontrol"))
        where << u'(' + m + QStringLiteral("exportcontrol = 't' or ") + m + QStringLiteral("exportcontrol = 'T')");
    if (has("transid")) {
        where << QStringLiteral("(LCase(") + m + QStringLiteral("transid) = :transid)");
        // Holds the import type where the relation names one, otherwise the type itself; both
        // sides are compared in lower case.
        m_frameParams.insert(QStringLiteral("transid"), FilterTransId.toLower());
    }
    if (header) {
        // Only the standard columns the main table has: a missing one would fail the whole query.
        QStringList fixed = FixedHeaderColumns();
        if (HasApprovalStatus)
            fixed << QStringLiteral("approvalstatus");
        for (const QString &c : fixed) {
            if (!m_mainColumns.contains(c))
                continue;
            addSelect(u'a', c, {MainTable, c == QLatin1String("modifiedon") ? TPacketColumn::Kind::DateTime
                                                                            : TPacketColumn::Kind::AsStored});
            columns += u',' + c;
        }
    }
    // With a starting time of 10:00, a record modified at exactly 10:00 goes out if the time comes
    // from the register, but not if it was given as the mode or taken from the main table.
    // "exportall" sets no time limit.
    if (ExportMode != Mode::ExportAll) {
        // A record carried twice is harmless (the importer updates it by its id); one never carried is lost.
        where << m + (LastExportRecorded && ExportMode == Mode::Export ? QStringLiteral("modifiedon >= :LastExport")
                                                                       : QStringLiteral("modifiedon > :LastExport"));
        m_frameParams.insert(QStringLiteral("LastExport"), LastExport);
    }
    if (IsTree)
        addSelect(mainLetter, QStringLiteral("mtreeid"), {MainTable, TPacketColumn::Kind::AsStored});
    QString sql = select + from;
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
    // Path order puts a group ahead of the rows below it, as unused levels hold the lowest code.
    // Other types are ordered by document key, so that the rows of one document stay together.
    if (IsTree)
        sql += QStringLiteral(" Order By ") + m + QStringLiteral("mtreeid");
    else
        sql += QStringLiteral(" Order By a.") + key + rowOrder;
    // Every name was added with a comma in front. The header drops its first one and later frames
    // keep theirs, so "trid,name" and ",detid,qty" join into one list; this relies on the header
    // being built first.
    ColumnList += header ? columns.mid(1) : columns;
    return sql;
}

// Opens the header and the frames marked T in AsGrids, where the position in the list is the frame
// number: "F,T,F" opens frames 1 and 2. An empty list still counts as one entry, so the header is
// opened in any case.
void TExport::OpenFrameQueries()
{
    CloseQueries();
    const QString asGrids = Value(QStringLiteral("select AsGrids from TRANSDEFMASTER where Transid = :t"),
                                  {{QStringLiteral("t"), TransId}})
                                .toString();
    const int frames = int(asGrids.split(u',').size());
    for (int n = 1; n <= frames; ++n) {
        if (n > 1 && asGrids.section(u',', n - 1, n - 1).trimmed().compare(QLatin1String("T"), Qt::CaseInsensitive) != 0)
            continue;
        const QString sql = BuildFrameSql(n);
        if (sql.isEmpty())
            continue;
        // Numbered by queries opened, not by frame: "F,F,T" gives Q1 for frame 1 and Q2 for frame
        // 3.
        TQuery *q = TQuery::GetQuery(QStringLiteral("Q") + QString::number(m_queries.size() + 1), m_databaseName, m_module);
        q->SetSQL(sql);
        for (auto it = m_frameParams.begin(); it != m_frameParams.end(); ++it)
            q->ParamByName(it.key()).SetValue(it.value());
        if (TraceOn())
            Trace(QStringLiteral("# 2#Firing SQL : ") + sql);
        try {
            q->Open();
        } catch (const Exception &e) {
            // A query that fails to open costs this type its place in the packet, not the whole
            // run; the message carries the SQL.
            throw EDefinitionLeftOut(QStringLiteral("Invalid Sql: ") + sql + QStringLiteral("\rError Message :")
                                     + e.Message());
        }
        m_queries << q;
        m_queryColumns.push_back(FrameColumns);
    }
}

void TExport::ExportType(const QVariantMap &row, const QString &packetFile)
{
    TransId = row.value(QStringLiteral("transid")).toString().trimmed();
    const QList<QVariantMap> type = Rows(QStringLiteral("select TableName, StoreClass from TRANSDEFMASTER where Transid = :t"),
                                         {{QStringLiteral("t"), TransId}});
    if (type.isEmpty())
        throw EDefinitionLeftOut(QStringLiteral("Unknown document type: ") + TransId);
    // TableName may list several tables separated by commas; the first is the main one, whose id
    // column ties the save tables together.
    MainTable = type[0].value(QStringLiteral("tablename")).toString().section(u',', 0, 0).trimmed().toLower();
    if (!SqlDialect::IsValidIdent(MainTable) || !SchemaCatalogue::TableExists(m_databaseName, MainTable))
        throw EDefinitionLeftOut(QStringLiteral("Unknown table ") + MainTable);
    m_mainColumns.clear();
    for (const SchemaCatalogue::Column &c : SchemaCatalogue::Columns(m_databaseName, MainTable))
        m_mainColumns << c.name.toLower();
    HasApprovalStatus = m_mainColumns.contains(QStringLiteral("approvalstatus"));
    IsTree = type[0].value(QStringLiteral("storeclass")).toString().trimmed().compare(QLatin1String("treedoc"),
                                                                                      Qt::CaseInsensitive) == 0;
    SubFrames.clear();
    const QString subSql = QStringLiteral("select FrameNo from SUBFORMDEF where LCase(Transid) = :t and LCase(FrameType) = 's'");
    try {
        for (const QVariantMap &s : Rows(subSql, {{QStringLiteral("t"), TransId.toLower()}}))
            SubFrames << s.value(QStringLiteral("frameno")).toInt();
    } catch (const Exception &) {
        // Failing to read the subframes is not fatal: the type is exported without the
        // parentrecordid columns, and the message tells the caller.
        Messages << QStringLiteral("Invalid sql :") + subSql;
    }

    m_writer.DefinitionId = DataPacket::KeyText(row.value(QStringLiteral("dataconsdefid")).toDouble());
    m_writer.SetExportTransId(TransId);
    m_writer.Delimiter = Delimiter;
    m_writer.ExcludeMapIds = row.value(QStringLiteral("excludemapids")).toString();
    m_writer.ValueFields = row.value(QStringLiteral("valuefields")).toString();
    m_writer.ImportTransId = row.value(QStringLiteral("importtransid")).toString().trimmed();
    FilterTransId = m_writer.ImportTransId.isEmpty() ? TransId : m_writer.ImportTransId;
    LastExportRecorded = false;
    // A given date replaces the register lookup, so LastExportRecorded stays false and the
    // comparison is strict.
    LastExport = ExportMode == Mode::ExportSpecific ? SpecificDate : LastExportTime();

    ReadFieldRows();
    OpenFrameQueries();

    m_writer.FileName = packetFile;
    m_writer.GroupField = MainTable + QStringLiteral("id");
    m_writer.UserName = UserName;
    // Can be set only after OpenFrameQueries, which fills ColumnList. The names are joined with
    // the packet's own delimiter instead of commas.
    m_writer.ColumnNames = QString(ColumnList).replace(u',', Delimiter);
    m_writer.KeyField = MainTable + QStringLiteral("id");
    m_writer.Queries = m_queries;
    m_writer.Columns = m_queryColumns;
    try {
        m_writer.WritePacketBlock();
    } catch (const EPacketValue &e) {
        // A value the writer cannot put into the packet is treated like a bad definition: this
        // type is reported and the next one follows.
        throw EDefinitionLeftOut(e.Message());
    }
    CloseQueries();
}

// An empty mode or "export" takes the changes since the last recorded run, "exportall" takes
// everything, and other text must be a date and time to start from. Mode, site and target are
// checked before anything is written, and a bad one throws. Messages then holds what was left out
// of a run that otherwise went through.
void TExport::ExportDefinition(const QString &definition, const QString &fileName, const QString &mode,
                               const QString &site)
{
    DefinitionName = definition;
    FileName = fileName;
    Messages.clear();
    const QString modeText = mode.trimmed();
    if (modeText.isEmpty() || modeText.compare(QLatin1String("export"), Qt::CaseInsensitive) == 0) {
        ExportMode = Mode::Export;
    } else if (modeText.compare(QLatin1String("exportall"), Qt::CaseInsensitive) == 0) {
        ExportMode = Mode::ExportAll;
    } else {
        SpecificDate = SqlDialect::ParseStoredDateTime(modeText);
        if (!SpecificDate.isValid())
            throw EConvertError(u'\'' + modeText + QStringLiteral("' is not a valid date and time"));
        ExportMode = Mode::ExportSpecific;
    }
    // 0 stands for no target site; BuildFrameSql and the recording below both test for it.
    TargetSite = 0;
    if (!site.trimmed().isEmpty()) {
        bool ok = false;
        TargetSite = site.trimmed().toLongLong(&ok);
        if (!ok)
            throw EConvertError(u'\'' + site.trimmed() + QStringLiteral("' is not a valid integer value"));
    }
    CheckTarget(fileName);
    UserName = QStringLiteral("fnmkuser");
    Delimiter = DataPacket::DefaultDelimiter;

    // The delimitstr column is optional in the database, so it is selected only where it exists;
    // without it, or when it is empty, the default delimiter stays.
    const bool hasDelimiter = SchemaCatalogue::ColumnExists(m_databaseName, QStringLiteral("DataConsDef"),
                                                            QStringLiteral("delimitstr"));
    const QList<QVariantMap> rows = Rows(
        QStringLiteral("select d.DataConsDefId as dataconsdefid, d.DefName as defname, r.TransId as transid, "
                       "r.excludemapids as excludemapids, r.ValueFields as valuefields, r.importtransid as importtransid")
            + (hasDelimiter ? QStringLiteral(", d.delimitstr as delimitstr") : QString())
            + QStringLiteral(" from DataConsDef d, dataconsrelationdef r where d.DataConsDefId = r.DataConsDefId and "
                             "LCase(d.DefName) = :n order by r.orderno"),
        {{QStringLiteral("n"), definition.toLower()}});
    // A definition that is unknown or has no related types ends quietly: no packet, no message,
    // and an existing packet untouched.
    if (rows.isEmpty())
        return;
    if (hasDelimiter && !rows[0].value(QStringLiteral("delimitstr")).toString().isEmpty())
        Delimiter = rows[0].value(QStringLiteral("delimitstr")).toString();
    OwnSite = Value(QStringLiteral("Select siteno from control")).toLongLong();
    m_writer.Latin1 = DataPacket::WriteLatin1();

    TPDM *pdm = TPDM::Instance();
    // Taken before the first query. A record changed while the export runs then has a later time
    // than the register, and the next run picks it up.
    const QDateTime t0 = pdm ? pdm->ServerNow() : Clock::now();
    // The register has one time per type for all exports. Recording a run for one site or from a
    // given date would move that time past records the plain exports have not carried.
    const bool record = ExportMode != Mode::ExportSpecific && TargetSite == 0;

    // The blocks go to a file of their own beside the packet, which replaces the packet at the end.
    const QFileInfo target(fileName);
    QString partFile;
    {
        // Created in the target's folder so that the rename at the end stays within one file
        // system. Auto-remove is off because the file must outlive this object, which is closed at
        // the end of the block before the writer uses the name.
        QTemporaryFile part(target.absolutePath() + u'/' + target.fileName() + QStringLiteral(".XXXXXX"));
        part.setAutoRemove(false);
        if (!part.open())
            throw EInOutError(QStringLiteral("Unable to write the data packet ") + fileName + QStringLiteral(": ")
                              + part.errorString());
        partFile = part.fileName();
    }
    struct Recorded
    {
        QString transId;
        double definitionId;
    };
    QList<Recorded> recorded;
    try {
        for (const QVariantMap &row : rows) {
            try {
                ExportType(row, partFile);
            } catch (const EDefinitionLeftOut &e) {
                // The type may have failed with some of its queries open; they are closed before
                // the next type starts numbering from Q1 again. The skipped type is not recorded
                // either, so its starting time does not move.
                CloseQueries();
                Messages << e.Message();
                if (TraceOn())
                    Trace(QStringLiteral("# 2#") + e.Message());
                continue;
            }
            if (AfterBlockWritten)
                AfterBlockWritten();
            if (record)
                recorded << Recorded{TransId, row.value(QStringLiteral("dataconsdefid")).toDouble()};
        }
        // With nothing written, the previous packet stays in place and the register is not
        // touched, not even for types that ran without error.
        if (QFileInfo(partFile).size() == 0) {
            QFile::remove(partFile);
            return;
        }
        TDatabase *db = TDatabase::Find(m_databaseName);
        if (!db)
            throw EDatabaseError(QStringLiteral("No database ") + m_databaseName);
        TransactionGuard tx(*db);
        for (const Recorded &r : recorded) {
            const QString reg = RegisterTable(r.transId);
            const QString quoted = SqlDialect::quoteIdent(reg);
            if (!SchemaCatalogue::TableExists(m_databaseName, reg)) {
                TQuery create(nullptr, m_databaseName);
                create.SetSQL(QStringLiteral("CREATE TABLE ") + quoted
                              + QStringLiteral(" (texportmainid Double PRIMARY KEY, exportdatetime Date, "
                                               "username Text(30), dataconsdefid Double)"));
                create.ExecSQL();
            }
            // Steps on by 3 until the key is free, for instance when an earlier day's export ran
            // at the same time of day.
            qint64 key = GenerateKey();
            while (Value(QStringLiteral("select count(*) from ") + quoted + QStringLiteral(" where texportmainid = :k"),
                         {{QStringLiteral("k"), key}})
                       .toLongLong()
                   > 0)
                key += 3;
            TQuery insert(nullptr, m_databaseName);
            insert.SetSQL(QStringLiteral("insert into ") + quoted
                          + QStringLiteral(" (texportmainid, exportdatetime, username, dataconsdefid) values (:k, :at, :u, :d)"));
            insert.ParamByName(QStringLiteral("k")).SetValue(key);
            // The start of the run, not the present time, for the reason given at t0.
            insert.ParamByName(QStringLiteral("at")).SetValue(t0);
            insert.ParamByName(QStringLiteral("u")).SetValue(UserName);
            insert.ParamByName(QStringLiteral("d")).SetValue(qint64(r.definitionId));
            insert.ExecSQL();
        }
        // The packet is replaced inside the register's transaction: a failed replacement records nothing, and a
        // failed commit after it only sends the same records again next time.
        if (std::rename(QFile::encodeName(partFile).constData(), QFile::encodeName(target.absoluteFilePath()).constData())
            != 0)
            throw EInOutError(QStringLiteral("Unable to write the data packet ") + fileName);
        tx.Commit();
    } catch (...) {
        // Before the rename, the old packet is still whole and just the part file goes. After it,
        // the part file no longer exists under that name and the removal finds nothing.
        CloseQueries();
        QFile::remove(partFile);
        throw;
    }
}
