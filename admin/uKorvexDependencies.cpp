/*
 * Turns a list of requested "id~kind" entries into the closed set of definitions they refer to,
 * using the rows of DEPRELATION as the map of which column refers to which kind. BuildDependencies
 * clears the earlier answer, works out from Prefix which tables to read, enters the requests and
 * then runs CollectDependencies for the entries of m_visited. That list is both the work queue and
 * the guard against repeats: CollectDependencies appends what it finds, and the loop goes on until
 * nothing new turns up. The answer is left in Results, IdLists and TableList.
 */
#include "admin/uKorvexDependencies.h"

#include "admin/LibraryTables.h"
#include "platform/DecimalText.h"
#include "platform/Exception.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <cmath>

namespace {

const QString Documents = QStringLiteral("TRANSID");
const QString IViews = QStringLiteral("QUERYMASTERID");

// The fields that name definitions a document or IView uses inside itself, left out by "Dependencies".
const QStringList InternalFields{QStringLiteral("MODEOFENTRY"), QStringLiteral("MASTERID"), QStringLiteral("TARGETTRANSID"),
                                 QStringLiteral("MATCHTRANSID"), QStringLiteral("NEXTQUERYNAME")};

// A whole number's text, or empty for any other text.
QString WholeNumber(const QString &text)
{
    // A double holds whole numbers below 2^53 exactly; beyond that a text could come back as a
    // neighbouring id, so it is refused. A fraction such as 12.5 fails the floor test and gives
    // empty too.
    double value = 0;
    if (!ReadNumberText(text, value) || value != std::floor(value) || std::fabs(value) >= 9007199254740992.0)
        return {};
    return QString::number(qint64(value));
}

// A column's value as an id: text as stored, numbers in plain digits.
QString IdText(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::Double)
        return NumberText(value.toDouble());
    return value.toString();
}

} // namespace

QString TKorvexDependencyResolver::table(const QString &name) const
{
    // A schema and a table prefix exclude each other. With Prefix "TEMP" the name TRANSDEFMASTER
    // becomes TEMPTRANSDEFMASTER; with a prefix ending in a dot the name stays as it is and the
    // schema goes beside it.
    if (!m_schema.isEmpty())
        return LibraryTables::Table(DatabaseName, name, m_schema);
    return LibraryTables::Table(DatabaseName, m_tablePrefix + name.toUpper());
}

QString TKorvexDependencyResolver::column(const QString &tableName, const QString &name) const
{
    // Must name the same physical table as table() does, or the column would be looked up in a
    // table the statement does not read.
    const QString physical = m_schema.isEmpty() ? m_tablePrefix + tableName.toUpper() : tableName;
    return LibraryTables::Column(DatabaseName, physical, name, m_schema);
}

QString TKorvexDependencyResolver::groupFilter() const
{
    // bindGroup tests the same condition, so :g is bound exactly when it stands in the statement.
    // A change to one needs the same change in the other.
    return Prefix.isEmpty() ? QStringLiteral(" AND UCase(GroupId) = :g") : QString();
}

void TKorvexDependencyResolver::bindGroup(TQuery &q) const
{
    if (Prefix.isEmpty())
        q.ParamByName(QStringLiteral("g")).SetAsString(GroupId.trimmed().toUpper());
}

void TKorvexDependencyResolver::addId(const QString &kind, const QString &id, bool character)
{
    const QString value = id.trimmed().toUpper();
    // Ids are kept trimmed, upper-cased and once per kind. The character flag comes from the first
    // id entered for a kind; the flag of later calls is ignored.
    for (TDefIdRec &list : IdLists) {
        if (list.Kind == kind) {
            if (!list.Ids.contains(value))
                list.Ids << value;
            return;
        }
    }
    IdLists << TDefIdRec{kind, {value}, character};
}

void TKorvexDependencyResolver::BuildDependencies()
{
    TableList.clear();
    Results.clear();
    IdLists.clear();
    m_visited.clear();
    m_schema.clear();
    m_tablePrefix.clear();
    if (Prefix.endsWith(u'.')) {
        m_schema = Prefix.chopped(1);
        TDatabase *db = TDatabase::Find(DatabaseName);
        // "main." reads a connection's own tables without a group filter.
        const bool own = m_schema.compare(QLatin1String("main"), Qt::CaseInsensitive) == 0;
        // The name goes into the SQL text and cannot be bound as a parameter, so it has to be a
        // plain identifier as well as an attached database.
        if (!SqlDialect::IsValidIdent(m_schema) || !db || (!own && !db->IsAttached(m_schema)))
            throw EDatabaseError(QStringLiteral("Unknown user ") + m_schema);
    } else if (!Prefix.isEmpty()) {
        if (!SqlDialect::IsValidIdent(Prefix))
            throw EDatabaseError(QStringLiteral("Unknown table prefix ") + Prefix);
        m_tablePrefix = Prefix.toUpper();
    }

    for (qsizetype i = 0; i < RequestList.size(); ++i) {
        // "SO1~TRANSID" gives the id "SO1" and the kind "TRANSID". The id ends at the first tilde,
        // so it cannot contain one itself.
        const QString id = RequestList[i].section(u'~', 0, 0);
        const QString kind = RequestList[i].section(u'~', 1).trimmed().toUpper();
        Results << TDepTree{QString(), id, kind, int(i) + 1};
        addId(kind, id, kind == Documents);
        m_visited << id.trimmed().toUpper() + u'~' + kind;
    }
    // Definitions found by the walk are numbered on from the requests: after three requests the
    // first one found gets 4.
    m_order = int(RequestList.size());
    // The walk takes in the entries it appends: a breadth-first closure.
    for (qsizetype i = 0; i < m_visited.size(); ++i)
        CollectDependencies(m_visited[i].section(u'~', 0, 0), m_visited[i].section(u'~', 1));
}

QString TKorvexDependencyResolver::lookUp(const QString &tableName, const QString &idColumn, const QString &nameColumn,
                                          const QString &name) const
{
    const QString from = table(tableName);
    TQuery q(nullptr, DatabaseName);
    // The column is upper-cased but the bound name is not, so callers must pass it in upper case.
    // When several rows match, the first one read supplies the id.
    q.SetSQL(QStringLiteral("SELECT ") + column(tableName, idColumn) + QStringLiteral(" FROM ") + from
             + QStringLiteral(" WHERE UCase(") + column(tableName, nameColumn) + QStringLiteral(") = :n") + groupFilter());
    q.ParamByName(QStringLiteral("n")).SetAsString(name);
    bindGroup(q);
    q.Open();
    const QString id = q.Eof() ? QString() : IdText(q.Fields(0).Value()).trimmed();
    q.Close();
    return id;
}

void TKorvexDependencyResolver::CollectDependencies(const QString &id, const QString &kind)
{
    const QString key = id.trimmed().toUpper();
    // The data tables are gathered before the early returns below, so a document contributes them
    // even when DEPRELATION has no rows for its kind.
    if (kind == Documents) {
        TQuery q(nullptr, DatabaseName);
        q.SetSQL(QStringLiteral("SELECT TableName FROM ") + table(QStringLiteral("TRANSDEFMASTER"))
                 + QStringLiteral(" WHERE UCase(Trim(Transid)) = :id") + groupFilter());
        q.ParamByName(QStringLiteral("id")).SetAsString(key);
        bindGroup(q);
        for (q.Open(); !q.Eof(); q.Next()) {
            // Items as stored: split at commas, untrimmed; an item of blanks only names nothing.
            for (const QString &item : q.Fields(0).AsString().split(u','))
                if (!item.trimmed().isEmpty() && !TableList.contains(item))
                    TableList << item;
        }
        q.Close();
    }

    // DEPRELATION is read under its bare name, whatever the prefix: the prefix applies to the
    // definitions' tables and not to this map.
    QString sql = QStringLiteral("SELECT * FROM DEPRELATION WHERE UCase(DefType) = :t");
    if (!IncludeInternal)
        sql += QStringLiteral(" AND UCase(FieldName) NOT IN ('") + InternalFields.join(QStringLiteral("', '")) + QStringLiteral("')");
    if (!Restrict)
        sql += QStringLiteral(" AND UCase(TableName) <> 'KORVEXFUNCTIONS'");
    TQuery relations(nullptr, DatabaseName);
    relations.SetSQL(sql);
    relations.ParamByName(QStringLiteral("t")).SetAsString(kind);
    relations.Open();
    if (relations.Eof())
        return;
    // The definition's id as its rows hold it: a text, or a whole number.
    const bool characterKey = relations.FieldByName(QStringLiteral("DefIdDataType")).AsString().trimmed().toUpper() == u"C";
    // The first relation row settles the key type for the whole kind. For a numeric kind an id
    // such as "AB12" cannot match a row, so the walk ends here for it.
    const QString number = characterKey ? QString() : WholeNumber(key);
    if (!characterKey && number.isEmpty())
        return;

    for (; !relations.Eof(); relations.Next()) {
        const QString tableName = relations.FieldByName(QStringLiteral("TableName")).AsString().trimmed();
        const QString field = relations.FieldByName(QStringLiteral("FieldName")).AsString().trimmed().toUpper();
        const QString idField = relations.FieldByName(QStringLiteral("DefIDFieldName")).AsString().trimmed();
        const QString depType = relations.FieldByName(QStringLiteral("DepType")).AsString().trimmed().toUpper();
        const bool characterDep = relations.FieldByName(QStringLiteral("DataType")).AsString().trimmed().toUpper() == u"C";

        const QString from = table(tableName);
        QString select = QStringLiteral("SELECT ") + column(tableName, field) + QStringLiteral(" FROM ") + from
                         + QStringLiteral(" WHERE ")
                         + (characterKey ? QStringLiteral("UCase(") + column(tableName, idField) + QStringLiteral(") = :k")
                                         : column(tableName, idField) + QStringLiteral(" = :k"))
                         + groupFilter();
        // Two columns refer to a definition in part of their rows, so the rows are narrowed by a
        // second column; otherwise unrelated values would be read as references.
        if (field == u"MODEOFENTRY")
            select += QStringLiteral(" AND ") + column(tableName, QStringLiteral("SourceKey")) + QStringLiteral(" = 'T'");
        else if (field == u"PARENTID")
            select += QStringLiteral(" AND ") + column(tableName, QStringLiteral("MENUITEM")) + QStringLiteral(" = 'T'");
        TQuery rows(nullptr, DatabaseName);
        rows.SetSQL(select);
        if (characterKey)
            rows.ParamByName(QStringLiteral("k")).SetAsString(key);
        else
            rows.ParamByName(QStringLiteral("k")).SetAsInteger(number.toLongLong());
        bindGroup(rows);
        for (rows.Open(); !rows.Eof(); rows.Next()) {
            const QString value = IdText(rows.Fields(0).Value());
            QString found;
            if (field == u"MODEOFENTRY") {
                // "From <document description>"
                const QString description = value.mid(4).trimmed().toUpper();
                // A value "From Sales Order" has lost its first four characters and its blanks by
                // now, so "SALES ORDER" is looked up and its Transid becomes the reference.
                found = lookUp(QStringLiteral("TRANSDEFMASTER"), QStringLiteral("Transid"), QStringLiteral("TransDesc"), description);
            } else if (field == u"NEXTQUERYNAME") {
                found = lookUp(QStringLiteral("QUERYMASTER"), QStringLiteral("QueryMasterid"), QStringLiteral("QueryName"),
                               value.trimmed().toUpper());
            } else {
                found = value;
            }
            found = found.trimmed();
            // Also ends the row when lookUp found no match. This has to come before the entry is
            // built, or an id of nothing would be queued.
            if (found.isEmpty() || found == u"0")
                continue;
            // Numeric references are brought to plain digits, so that one id written in two ways
            // gives one key in m_visited. Text that is no whole number is dropped.
            if (!characterDep) {
                found = WholeNumber(found);
                if (found.isEmpty())
                    continue;
            }
            const QString entry = found.toUpper() + u'~' + depType;
            if (m_visited.contains(entry))
                continue;
            // Other kinds are walked and listed in IdLists as well, but get no place in the tree
            // and use up no order number.
            if (depType == Documents || depType == IViews)
                Results << TDepTree{id, found, depType, ++m_order};
            addId(depType, found, characterDep);
            // Lengthens the list BuildDependencies is looping over, which is what gets this
            // definition's own references followed later.
            m_visited << entry;
        }
        rows.Close();
    }
    relations.Close();
}
