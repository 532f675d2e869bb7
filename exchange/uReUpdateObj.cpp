/*
 * Rebuilds stored totals in master tables from the transactions that feed them. ReUpdate walks the
 * UPDATEDETAILS rows of one master type, and for each distinct master field RecomputeMasterField
 * gathers the posting rules, resets the column and has ApplyRule turn each rule into an aggregate
 * query whose rows are written back by key. When a row asks for it, RollUpTrees then adds the
 * rebuilt values up into the parent rows of tree tables, so it has to come last. The rule map, the
 * list of loaded types and the date fields are shared by these steps and set up at the start of a
 * run. Errors are collected so that the remaining fields are still tried, but any error ends the
 * run before its commit.
 */
#include "exchange/uReUpdateObj.h"

#include "docstore/StoreFactory.h"
#include "docstore/uMDMap.h"
#include "docstore/uStoreData.h"
#include "platform/Exception.h"
#include "platform/SchemaCatalogue.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"

#include <QHash>
#include <QSet>

// One key of a posting definition, flattened so that it can be applied alone. RecomputeMasterField
// fills it by position, so the order of the fields here must match the order of the values there.
struct TReUpdateObj::Rule
{
    QString TransId;     // source type, lower case
    // Goes through Table() and Column() before it enters any SQL text.
    QString Table;       // master table as the definition holds it
    QString Field;       // master field
    QChar Op;            // the posting operator: + - > < * (counts are + with an __autoinc/__autodec source)
    QString Search;      // master search column
    QString Link;        // source field holding the master key
    // A name starting with "__auto" names no column: the rows are counted instead, and __autodec
    // makes the count be subtracted.
    QString Detail;      // source field aggregated; __autoinc / __autodec for counts
    // When empty, no condition is added; otherwise BuildAggregate may have to join the table that
    // holds this field.
    QString Control;     // optional source field that must hold "T"
};

// The dialect is compared in lower case, so "Oracle" is accepted; any other than the two named
// here throws and no object comes into being.
TReUpdateObj::TReUpdateObj(const QString &databaseName, QObject *dataModule, const QString &dialect)
    : m_databaseName(databaseName), m_dataModule(dataModule), m_dialect(dialect.toLower())
{
    if (m_dialect != QLatin1String("access") && m_dialect != QLatin1String("oracle"))
        throw Exception(QStringLiteral("Dialect ") + dialect + QStringLiteral(" is not supported"));
}

TReUpdateObj::~TReUpdateObj() = default;

void TReUpdateObj::Status(const QString &text) const
{
    if (OnStatus)
        OnStatus(text);
}

// Identifiers cannot be bound as parameters, so each table name put into SQL text passes through
// here: it must be well formed and exist in the catalogue, or the step ends with an exception. The
// result is already quoted.
QString TReUpdateObj::Table(const QString &table) const
{
    if (!SqlDialect::IsValidIdent(table) || !SchemaCatalogue::TableExists(m_databaseName, table))
        throw Exception(QStringLiteral("Unknown table ") + table);
    return SqlDialect::quoteIdent(table);
}

// The counterpart of Table() for columns. It returns the quoted column without a table or alias,
// so callers add "p." or "m1." themselves. Some callers use it only for its exception, to stop
// before anything is changed.
QString TReUpdateObj::Column(const QString &table, const QString &column) const
{
    if (!SqlDialect::IsValidIdent(column) || !SchemaCatalogue::ColumnExists(m_databaseName, table, column))
        throw Exception(QStringLiteral("Unknown column ") + table + u'.' + column);
    return SqlDialect::quoteIdent(column);
}

// An empty result means that the type has no such field.
QString TReUpdateObj::FieldKind(const QString &transId, const QString &fieldName) const
{
    return OpenRuleFields(transId, fieldName).Kind;
}

// Looks a field up by type and name, ignoring case. Without a row both members stay empty, and
// callers tell the cases apart: an empty Kind is an unknown field, while a Kind with an empty
// SaveTable is a field that is not stored in a table.
TReUpdateObj::FieldInfo TReUpdateObj::OpenRuleFields(const QString &transId, const QString &fieldName) const
{
    TQuery q(m_dataModule, m_databaseName);
    q.SetSQL(QStringLiteral("select type, savetablename, sourcekey from [PARAMETERS] where LCase(transid) = :t and "
                            "LCase(name) = :n"));
    q.ParamByName(QStringLiteral("t")).SetAsString(transId.trimmed().toLower());
    q.ParamByName(QStringLiteral("n")).SetAsString(fieldName.trimmed().toLower());
    q.Open();
    FieldInfo info;
    if (q.Eof())
        return info;
    const QString key = q.FieldByName(QStringLiteral("sourcekey")).AsString().trimmed().toLower();
    // The flag may be held as text or as a number, hence the four spellings. A flagged field
    // counts as numeric whatever its type says: type "c" with sourcekey "T" gives "N", so
    // ResetMasterField sets it to 0 and not to the text "0".
    const bool sourceKey = key == QLatin1String("t") || key == QLatin1String("true") || key == QLatin1String("-1")
                           || key == QLatin1String("1");
    info.Kind = sourceKey ? QStringLiteral("N") : q.FieldByName(QStringLiteral("type")).AsString().trimmed().toLower();
    info.SaveTable = q.FieldByName(QStringLiteral("savetablename")).AsString().trimmed();
    return info;
}

// Reads the start date of the financial year and, for each type, the field that holds its document
// date. DateCondition depends on both, so this runs before any rule is applied.
void TReUpdateObj::LoadDateFields()
{
    TQuery q(m_dataModule, m_databaseName);
    q.SetSQL(QStringLiteral("select finyrst from CONTROL"));
    q.Open();
    m_finYrSt = q.Eof() ? QDate() : q.Fields(0).AsDate();
    q.SetSQL(QStringLiteral("select t.transid, p.name, p.savetablename from TRANSDEFMASTER t, [PARAMETERS] p where "
                            "LCase(t.transid) = LCase(p.transid) and LCase(Trim(t.docdatefield)) = LCase(Trim(p.name))"));
    q.Open();
    for (; !q.Eof(); q.Next())
        m_dateFields.push_back({q.Fields(0).AsString().trimmed().toLower(), q.Fields(1).AsString().trimmed(),
                                q.Fields(2).AsString().trimmed()});
}

// Limits a type's rows to those dated on or after the start of the financial year. The text and
// the :finyrst entry in params belong together: a query using one needs the other. Without a valid
// start date, or for a type without a date field, the result is empty and rows of every date
// count.
QString TReUpdateObj::DateCondition(const QString &transId, QVariantMap *params) const
{
    if (!m_finYrSt.isValid())
        return {};
    for (const TdocDateFieldRec &d : m_dateFields)
        if (d.TransId == transId.toLower()) {
            (*params)[QStringLiteral("finyrst")] = DateLiteral(m_finYrSt);
            // The column is looked up in the type's main table because the condition is put on
            // alias p, which BuildAggregate gives to that table.
            return QStringLiteral(" and p.") + Column(MainTableOf(transId), d.FieldName) + QStringLiteral(" >= :finyrst");
        }
    return {};
}

QVariant TReUpdateObj::DateLiteral(const QDate &date) const
{
    // Bound as the stored date text, so that comparison and writing need no date function of the dialect.
    return QVariant(date);
}

// The table list is separated by commas and its first entry is the main table: "sales,salesdtl"
// gives "sales". An unknown type gives an empty text, on which BuildAggregate drops the rule.
QString TReUpdateObj::MainTableOf(const QString &transId) const
{
    TQuery q(m_dataModule, m_databaseName);
    q.SetSQL(QStringLiteral("select tablename from TRANSDEFMASTER where LCase(transid) = :t"));
    q.ParamByName(QStringLiteral("t")).SetAsString(transId.trimmed().toLower());
    q.Open();
    return q.Eof() ? QString() : q.Fields(0).AsString().section(u',', 0, 0).trimmed();
}

// Loads, through the posting engine, the rules of every source type that feeds the master fields.
void TReUpdateObj::PrepareQueries(const QStringList &sourceTypes)
{
    for (const QString &type : sourceTypes) {
        // Several master fields can be fed by the same source type, and the map keeps what earlier
        // fields loaded, so a type is loaded once per run.
        if (m_loadedTypes.contains(type.toLower()))
            continue;
        // Noted before loading, so a type whose loading throws is not tried again for the next
        // field; the collected error fails the run anyway.
        m_loadedTypes << type.toLower();
        std::unique_ptr<TStoreData> store = CreateStore(QString(), type, m_databaseName);
        store->SetTransId(type);
        m_map->LoadUpdateDetails(type, store->AllDefinitions);
    }
}

// Recomputes all fields listed for one master type in a single transaction. Returns 1 on success
// and throws otherwise, with the messages of all failed fields joined, one per line.
int TReUpdateObj::ReUpdate(const QString &masterTransId)
{
    TDatabase *db = TDatabase::Find(m_databaseName);
    if (!db)
        throw Exception(QStringLiteral("Database not found: ") + m_databaseName);
    m_errors.clear();
    m_treeMasterType.clear();
    // The map and m_loadedTypes are renewed together: a type listed as loaded must have its
    // definitions in the current map, or its rules would be missed.
    m_map = std::make_unique<TMDMap>();
    m_map->DatabaseName = m_databaseName;
    m_map->DataModule = m_dataModule;
    m_loadedTypes.clear();

    JoinedTransaction tx(*db, QStringLiteral("reupdate"));
    LoadDateFields();

    TQuery rules(m_dataModule, m_databaseName);
    rules.SetSQL(QStringLiteral("select transid, masterfieldname, mastertable, masterid, treeupdate from UPDATEDETAILS "
                                "where UCase(masterid) = :m order by transid"));
    rules.ParamByName(QStringLiteral("m")).SetAsString(masterTransId.trimmed().toUpper());
    rules.Open();
    // Holds TABLE.FIELD in upper case, so rows that differ only in case or source type count as
    // the same field.
    QSet<QString> done;
    for (; !rules.Eof(); rules.Next()) {
        const QString table = rules.FieldByName(QStringLiteral("mastertable")).AsString().trimmed();
        const QString field = rules.FieldByName(QStringLiteral("masterfieldname")).AsString().trimmed();
        const QString source = rules.FieldByName(QStringLiteral("transid")).AsString().trimmed();
        if (!table.isEmpty() && !field.isEmpty()) {
            // A field named by several rows is rebuilt once: each pass would reset and rebuild it completely.
            const QString id = table.toUpper() + u'.' + field.toUpper();
            if (!done.contains(id)) {
                done.insert(id);
                // A failing field does not stop the others, so one run reports every problem; the
                // commit below is then not reached.
                try {
                    RecomputeMasterField(table, field, rules.FieldByName(QStringLiteral("masterid")).AsString().trimmed());
                } catch (const Exception &e) {
                    m_errors << e.Message();
                }
            }
        }
        if (rules.FieldByName(QStringLiteral("treeupdate")).AsString().trimmed().toLower() == QLatin1String("t"))
            m_treeMasterType = rules.FieldByName(QStringLiteral("masterid")).AsString().trimmed();
        Status(QStringLiteral("Updating master table ") + table + QStringLiteral(" field : ") + field
               + QStringLiteral(" From Transid :") + source);
    }
    rules.Close();
    // The roll-up reads the fields rebuilt above, so it must wait until the last rule row is done.
    if (!m_treeMasterType.isEmpty()) {
        try {
            RollUpTrees();
        } catch (const Exception &e) {
            m_errors << e.Message();
        }
    }
    // Must stay before the commit: at this point some fields may be reset but not rebuilt.
    if (!m_errors.isEmpty())
        throw Exception(QStringLiteral("The master totals were not recomputed:\n") + m_errors.join(u'\n'));
    tx.Commit();
    return 1;
}

// Rebuilds one column of a master table from nothing. The reset touches every row of the table, so
// all rules feeding the column have to be applied again, not just those of masterId; that one only
// serves to find the kind of the field.
void TReUpdateObj::RecomputeMasterField(const QString &table, const QString &field, const QString &masterId)
{
    // Every rule, of any source type and master type, that feeds this master field.
    TQuery q(m_dataModule, m_databaseName);
    q.SetSQL(QStringLiteral("select distinct transid from UPDATEDETAILS where UCase(Trim(mastertable)) = :t and "
                            "UCase(Trim(masterfieldname)) = :f order by transid"));
    q.ParamByName(QStringLiteral("t")).SetAsString(table.toUpper());
    q.ParamByName(QStringLiteral("f")).SetAsString(field.toUpper());
    q.Open();
    QStringList types;
    for (; !q.Eof(); q.Next())
        types << q.Fields(0).AsString().trimmed();
    PrepareQueries(types);

    std::vector<Rule> fed;
    // The map also holds definitions loaded for other fields, so they are filtered by target
    // table. The first key must be the search column, marked with "@"; without it there is no way
    // to find the master row.
    for (const auto &def : m_map->Definitions) {
        if (def->TargetTable.compare(table, Qt::CaseInsensitive) != 0 || def->Keys.isEmpty()
            || !def->Keys[0].startsWith(u'@'))
            continue;
        // Keys and Sources run in parallel. With Keys "@custid", "+balance" and Sources
        // "customer", "amount", the field balance matches at k = 1 and gives Op "+", Search
        // "custid", Link "customer" and Detail "amount".
        for (int k = 1; k < def->Keys.size(); ++k) {
            if (def->Keys[k].mid(1).compare(field, Qt::CaseInsensitive) != 0)
                continue;
            fed.push_back({def->TransId, table, field, def->Keys[k][0], def->Keys[0].mid(1), def->Sources[0],
                           def->Sources[k], def->ControlField});
        }
    }
    // Called for its exception alone: a missing column is reported before the reset.
    Column(table, field);
    ResetMasterField(table, field, masterId);
    for (const Rule &rule : fed)
        ApplyRule(rule);
}

// Sets the column to its starting value in every row, with no where clause, so master rows that no
// transaction refers to any more end up with that value too. A kind other than n, c or d throws
// before the update.
void TReUpdateObj::ResetMasterField(const QString &table, const QString &field, const QString &masterId)
{
    const QString kind = FieldKind(masterId, field).toLower();
    QVariant value;
    if (kind == QLatin1String("n"))
        value = 0;
    else if (kind == QLatin1String("c"))
        value = QStringLiteral("0");
    else if (kind == QLatin1String("d"))
        value = QDate(1899, 1, 1);
    else
        throw Exception(QStringLiteral("Unknown kind of master field ") + table + u'.' + field);
    TQuery u(m_dataModule, m_databaseName);
    u.SetSQL(QStringLiteral("update ") + Table(table) + QStringLiteral(" set ") + Column(table, field)
             + QStringLiteral(" = :updvalue"));
    u.ParamByName(QStringLiteral("updvalue")).SetValue(value);
    u.ExecSQL();
}

// Builds the query that yields, per master key, the value to post: column 0 is the key, column 1
// the value, and the Apply methods rely on that order. For a "+" rule with the link in main table
// invoice and the amount in invoicedtl, it reads, quoting aside: select p.customer,
// COALESCE(SUM(d.amount), 0) from invoice p, invoicedtl d where p.invoiceid = d.invoiceid, grouped
// by p.customer. Returns false for a rule that cannot be queried, which leaves the master field as
// it is.
bool TReUpdateObj::BuildAggregate(const Rule &rule, QString *sql, QVariantMap *params) const
{
    const QString p = MainTableOf(rule.TransId);
    if (p.isEmpty() || rule.Link.isEmpty() || rule.Detail.isEmpty())
        return false;
    const bool count = rule.Detail.startsWith(QLatin1String("__auto"));
    const FieldInfo link = OpenRuleFields(rule.TransId, rule.Link);
    // A count has no source column, so it borrows the link field; d then equals l below and no
    // further table is joined.
    const FieldInfo detail = count ? link : OpenRuleFields(rule.TransId, rule.Detail);
    // A field the source type does not have is a fault of the rule; one held in memory only is skipped.
    for (const auto &[info, name] : {std::pair{link, rule.Link}, std::pair{detail, rule.Detail}})
        if (info.Kind.isEmpty())
            throw Exception(QStringLiteral("Unknown column ") + rule.TransId.toUpper() + u'.' + name);
    if (detail.SaveTable.isEmpty() || link.SaveTable.isEmpty())
        return false;
    // By convention the record id is the table name plus "id", and the other tables of the type
    // carry the same column, which the joins use.
    const QString pid = Column(p, p + QStringLiteral("id"));
    const QString l = link.SaveTable, d = detail.SaveTable;
    const bool lIsP = l.compare(p, Qt::CaseInsensitive) == 0;
    const bool dIsP = d.compare(p, Qt::CaseInsensitive) == 0;
    const bool dIsL = d.compare(l, Qt::CaseInsensitive) == 0;

    QString from = Table(p) + QStringLiteral(" p");
    QString where;
    // Only some main tables have this column; where it exists, just the rows holding "f" count.
    if (SchemaCatalogue::ColumnExists(m_databaseName, p, QStringLiteral("cancel")))
        where += QStringLiteral(" and LCase(p.cancel) = 'f'");
    // Types may share a main table; without this condition the rows of another type would be added
    // in.
    if (!OpenRuleFields(rule.TransId, QStringLiteral("transid")).Kind.isEmpty()) {
        where += QStringLiteral(" and LCase(p.") + Column(p, QStringLiteral("transid")) + QStringLiteral(") = :tid");
        (*params)[QStringLiteral("tid")] = rule.TransId.toLower();
    }
    where += DateCondition(rule.TransId, params);

    QString s, v;
    // Adds a table and ties it to the main row by record id. Each table must be joined at most
    // once: a second join of the same detail table would pair its rows with each other and
    // multiply the sums.
    const auto join = [&](const QString &table, const QString &alias) {
        from += u',' + Table(table) + u' ' + alias;
        where += QStringLiteral(" and p.") + pid + QStringLiteral(" = ") + alias + u'.' + Column(table, p + QStringLiteral("id"));
    };
    if (lIsP) {
        s = QStringLiteral("p.") + Column(p, rule.Link);
    } else {
        join(l, QStringLiteral("l"));
        s = QStringLiteral("l.") + Column(l, rule.Link);
    }
    // Three cases: a detail in the link's table uses that table's alias, one in the main table
    // uses p, and one in a third table is joined as d.
    QString dAlias = lIsP ? QStringLiteral("p") : QStringLiteral("l");
    if (!dIsL && !dIsP) {
        join(d, QStringLiteral("d"));
        dAlias = QStringLiteral("d");
    } else if (dIsP) {
        dAlias = QStringLiteral("p");
    }
    if (!count)
        v = dAlias + u'.' + Column(d, rule.Detail);

    // The control field reuses an alias already in the query where it can, so that it is tested on
    // the very row being summed; only a table not yet present is joined, as c.
    if (!rule.Control.isEmpty()) {
        const FieldInfo c = OpenRuleFields(rule.TransId, rule.Control);
        const QString ct = c.SaveTable;
        QString alias;
        if (ct.compare(p, Qt::CaseInsensitive) == 0)
            alias = QStringLiteral("p");
        else if (ct.compare(l, Qt::CaseInsensitive) == 0 && !lIsP)
            alias = QStringLiteral("l");
        else if (ct.compare(d, Qt::CaseInsensitive) == 0 && dAlias == QLatin1String("d"))
            alias = QStringLiteral("d");
        else {
            join(ct, QStringLiteral("c"));
            alias = QStringLiteral("c");
        }
        where += QStringLiteral(" and UCase(") + alias + u'.' + Column(ct, rule.Control) + QStringLiteral(") = 'T'");
    }
    where = where.mid(5); // the leading " and "
    const QString tail = QStringLiteral(" from ") + from + (where.isEmpty() ? QString() : QStringLiteral(" where ") + where);
    const QString head = QStringLiteral("select ") + s + QStringLiteral(" as searchvalue, ");
    switch (rule.Op.unicode()) {
    // The sign plays no part here; ApplyRule works it out and ApplyAdditive puts it into the
    // update. A key whose values are all null still gives a row, with 0.
    case u'+':
    case u'-':
        if (count)
            *sql = head + QStringLiteral("count(*) as updvalue") + tail + QStringLiteral(" group by ") + s;
        else
            *sql = head + QStringLiteral("COALESCE(SUM(") + v + QStringLiteral("), 0) as updvalue") + tail
                   + QStringLiteral(" group by ") + s;
        return true;
    case u'>':
        *sql = head + QStringLiteral("MAX(") + v + QStringLiteral(") as updvalue") + tail + QStringLiteral(" group by ") + s;
        return true;
    case u'<':
        *sql = head + QStringLiteral("MIN(") + v + QStringLiteral(") as updvalue") + tail + QStringLiteral(" group by ") + s;
        return true;
    // Not grouped: each row is returned in ascending record id, because ApplyOverwrite takes the
    // last one per key.
    case u'*':
        *sql = head + v + QStringLiteral(" as updvalue") + tail + QStringLiteral(" order by p.") + pid;
        return true;
    default:
        return false;
    }
}

// Runs one rule against the master table, whose field has been reset and may already hold the
// result of earlier rules.
void TReUpdateObj::ApplyRule(const Rule &rule)
{
    QString sql;
    QVariantMap params;
    if (!BuildAggregate(rule, &sql, &params))
        return;
    TQuery aggregate(m_dataModule, m_databaseName);
    aggregate.SetSQL(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        aggregate.ParamByName(it.key()).SetValue(it.value());
    aggregate.Open();
    // A count always has the operator "+", so for counts the direction comes from the source name.
    const bool subtract = rule.Op == u'-' || rule.Detail == QLatin1String("__autodec");
    if (rule.Op == u'+' || rule.Op == u'-')
        ApplyAdditive(rule, aggregate, subtract);
    else if (rule.Op == u'*')
        ApplyOverwrite(rule, aggregate);
    else
        ApplyReplace(rule, aggregate);
}

// The set expression must contain :updvalue, since that parameter is bound here. Every master row
// whose search column equals the key is changed; a key without a master row changes nothing.
void TReUpdateObj::WriteMaster(const Rule &rule, const QString &setExpression, const QVariant &value, const QVariant &key)
{
    TQuery u(m_dataModule, m_databaseName);
    u.SetSQL(QStringLiteral("update ") + Table(rule.Table) + QStringLiteral(" set ") + setExpression
             + QStringLiteral(" where ") + Column(rule.Table, rule.Search) + QStringLiteral(" = :key"));
    u.ParamByName(QStringLiteral("updvalue")).SetValue(value);
    u.ParamByName(QStringLiteral("key")).SetValue(key);
    u.ExecSQL();
}

// Adds to what the field holds, so several rules build up one total: from the reset value 0, a "+"
// rule with 100 and a "-" rule with 30 leave 70. This is right only after a reset; applied twice,
// the amounts would count twice.
void TReUpdateObj::ApplyAdditive(const Rule &rule, TQuery &aggregate, bool subtract)
{
    const QString f = Column(rule.Table, rule.Field);
    const QString set = f + QStringLiteral(" = COALESCE(") + f + QStringLiteral(", 0) ") + (subtract ? u'-' : u'+')
                        + QStringLiteral(" :updvalue");
    for (aggregate.First(); !aggregate.Eof(); aggregate.Next())
        WriteMaster(rule, set, aggregate.Fields(1).AsFloat(), aggregate.Fields(0).Value());
}

void TReUpdateObj::ApplyReplace(const Rule &rule, TQuery &aggregate)
{
    const QString set = Column(rule.Table, rule.Field) + QStringLiteral(" = :updvalue");
    // MAX and MIN give null when a key has only null values; such a key is skipped and keeps the
    // value it had.
    for (aggregate.First(); !aggregate.Eof(); aggregate.Next())
        if (!aggregate.Fields(1).IsNull())
            WriteMaster(rule, set, aggregate.Fields(1).Value(), aggregate.Fields(0).Value());
}

void TReUpdateObj::ApplyOverwrite(const Rule &rule, TQuery &aggregate)
{
    // Rows come in ascending record id order and the last write stays: one write per key of its last value.
    QStringList order;
    // Keyed by the text of the key, while the pair keeps the original key and value, so that both
    // are bound with their own types. For key 7 with "A" in record 1 and "B" in record 5, a single
    // update writes "B".
    QHash<QString, QPair<QVariant, QVariant>> last;
    for (aggregate.First(); !aggregate.Eof(); aggregate.Next()) {
        const QString id = aggregate.Fields(0).AsString();
        if (!last.contains(id))
            order << id;
        last[id] = {aggregate.Fields(0).Value(), aggregate.Fields(1).Value()};
    }
    const QString set = Column(rule.Table, rule.Field) + QStringLiteral(" = :updvalue");
    for (const QString &id : std::as_const(order))
        WriteMaster(rule, set, last[id].second, last[id].first);
}

// ---- tree roll-up

void TReUpdateObj::RollUpTrees()
{
    TQuery q(m_dataModule, m_databaseName);
    q.SetSQL(QStringLiteral("select distinct UCase(mastertable) as masttable, masterid from UPDATEDETAILS where "
                            "UCase(masterid) = :mastid and UCase(treeupdate) = 'T'"));
    q.ParamByName(QStringLiteral("mastid")).SetAsString(m_treeMasterType.toUpper());
    q.Open();
    // The list is read completely first because q is used again for other statements inside the
    // loop.
    QList<QPair<QString, QString>> tables;
    for (; !q.Eof(); q.Next())
        tables.append({q.Fields(0).AsString().trimmed(), q.Fields(1).AsString().trimmed()});
    m_treeTables.clear();
    for (const auto &[table, masterId] : tables) {
        m_treeTables << table + u',' + masterId;
        m_treeFields.clear();
        q.SetSQL(QStringLiteral("select distinct LCase(masterfieldname) from UPDATEDETAILS where UCase(treeupdate) = 'T' "
                                "and LCase(mastertable) = :mastertable"));
        q.ParamByName(QStringLiteral("mastertable")).SetAsString(table.toLower());
        q.Open();
        QStringList names;
        for (; !q.Eof(); q.Next())
            names << q.Fields(0).AsString().trimmed();
        // Besides the fields named by tree rules, the master type can mark its own fields for
        // adding up into parents; a name found in both lists is taken once.
        q.SetSQL(QStringLiteral("select name from [PARAMETERS] where LCase(updateparents) = 't' and LCase(transid) = :transid"));
        q.ParamByName(QStringLiteral("transid")).SetAsString(masterId.toLower());
        q.Open();
        for (; !q.Eof(); q.Next())
            names << q.Fields(0).AsString().trimmed();
        for (const QString &n : std::as_const(names))
            if (!n.isEmpty() && !m_treeFields.contains(n, Qt::CaseInsensitive))
                m_treeFields << n;
        if (m_treeFields.isEmpty())
            continue;
        // Checks all the names first, so that an unknown one throws before the group rows are set
        // to 0.
        for (const QString &f : std::as_const(m_treeFields))
            Column(table, f);

        const int levels = TreeLevels(table);
        Status(QStringLiteral("Updating parent in table : ") + table);
        // The passes below add to the parents, so the old totals have to go first, or they would
        // be counted again.
        ResetGroupRows(table);
        TQuery sums(m_dataModule, m_databaseName);
        TQuery update(m_dataModule, m_databaseName);
        update.SetSQL(ParentUpdateSQL(table));
        // Pass k adds the rows to the parent named in their column MPARENTk. With two levels, a
        // row with MPARENT1 = 3 and MPARENT2 = 8 is counted in rows 3 and 8, each in its own pass.
        for (int k = 1; k <= levels; ++k) {
            sums.SetSQL(ParentSumSQL(table, k));
            sums.Open();
            for (sums.First(); !sums.Eof(); sums.Next()) {
                // Column 0 of the sums is the parent's id, so field f is in column f + 1 and goes
                // to parameter :f0, :f1 and so on; the order of m_treeFields must not change
                // between building the two statements.
                for (int f = 0; f < m_treeFields.size(); ++f)
                    update.ParamByName(QStringLiteral("f") + QString::number(f)).SetAsFloat(sums.Fields(1 + f).AsFloat());
                update.ParamByName(QStringLiteral("id")).SetValue(sums.Fields(0).Value());
                update.ExecSQL();
            }
        }
    }
}

int TReUpdateObj::TreeLevels(const QString &table) const
{
    // The depth is the TREEDEF of the type saving into the table; without one, the table's own deepest level.
    // Never more passes than the table has ancestor columns.
    int columns = 0;
    // Counts the columns without a gap: with MPARENT1, MPARENT2 and MPARENT4 the result is 2.
    while (SchemaCatalogue::ColumnExists(m_databaseName, table, QStringLiteral("MPARENT") + QString::number(columns + 1)))
        ++columns;
    TQuery q(m_dataModule, m_databaseName);
    q.SetSQL(QStringLiteral("select t.nooflevels from [PARAMETERS] p, TREEDEF t where LCase(p.savetablename) = :savetable "
                            "and LCase(t.transid) = LCase(p.transid)"));
    q.ParamByName(QStringLiteral("savetable")).SetAsString(table.toLower());
    q.Open();
    int levels = 0;
    if (!q.Eof()) {
        levels = int(q.Fields(0).AsInteger());
    } else {
        q.SetSQL(QStringLiteral("select max(") + Column(table, QStringLiteral("MLEVEL")) + QStringLiteral(") from ")
                 + Table(table));
        q.Open();
        levels = q.Eof() ? 0 : int(q.Fields(0).AsInteger());
    }
    // ParentSumSQL would throw for a missing column, so a definition of 5 levels on a table with 3
    // such columns gives 3 passes.
    return std::min(levels, columns);
}

// Only group rows are cleared; rows with status "a" hold the values that the rules have just
// rebuilt and that the roll-up adds up.
void TReUpdateObj::ResetGroupRows(const QString &table)
{
    // A group is any row whose status is not "a".
    QStringList sets;
    for (const QString &f : std::as_const(m_treeFields))
        sets << Column(table, f) + QStringLiteral(" = 0");
    TQuery u(m_dataModule, m_databaseName);
    u.SetSQL(QStringLiteral("update ") + Table(table) + QStringLiteral(" set ") + sets.join(u',')
             + QStringLiteral(" where LCase(") + Column(table, QStringLiteral("mstatus")) + QStringLiteral(") <> 'a'"));
    u.ExecSQL();
}

// Sums each tree field per parent at one level; a parent of 0 means none and is left out. Group
// rows are not filtered out, so whatever they hold when the pass runs is counted too, which is
// another reason for the reset beforehand.
QString TReUpdateObj::ParentSumSQL(const QString &table, int level) const
{
    const QString parent = Column(table, QStringLiteral("MPARENT") + QString::number(level));
    QString sql = QStringLiteral("select m1.") + parent;
    for (const QString &f : std::as_const(m_treeFields))
        sql += QStringLiteral(", COALESCE(SUM(m1.") + Column(table, f) + QStringLiteral("), 0)");
    return sql + QStringLiteral(" from ") + Table(table) + QStringLiteral(" m1 where m1.") + parent
           + QStringLiteral(" <> 0 group by m1.") + parent;
}

// Builds one update used for all levels of a table, with a parameter per field. COALESCE keeps a
// null total from making the whole sum null.
QString TReUpdateObj::ParentUpdateSQL(const QString &table) const
{
    QStringList sets;
    for (int f = 0; f < m_treeFields.size(); ++f) {
        const QString c = Column(table, m_treeFields[f]);
        sets << c + QStringLiteral(" = COALESCE(") + c + QStringLiteral(", 0) + :f") + QString::number(f);
    }
    return QStringLiteral("update ") + Table(table) + QStringLiteral(" set ") + sets.join(u',') + QStringLiteral(" where ")
           + Column(table, table + QStringLiteral("id")) + QStringLiteral(" = :id");
}
