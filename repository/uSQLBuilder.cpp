/*
 * Turns stored field definitions into the text of one SELECT and answers the small lookups that a
 * picker of such fields needs. Open loads the parameter and relation rows into memory; BuildSelect
 * looks up the wanted ids in those rows, grows SelectList, FromList and WhereList piece by piece,
 * then cuts the trailing separators and joins the parts. FromList doubles as the alias table, so
 * AddTable and AliasOf rely on its exact spacing. The lookups by description or field name run
 * their own queries and do not depend on Open.
 */
#include "repository/uSQLBuilder.h"

#include "platform/SqlDialect.h"
#include "platform/TQuery.h"

#include <algorithm>

namespace {

// A name from design data as it goes into the statement; a name that is no identifier is refused.
QString Ident(const QString &name)
{
    return SqlDialect::quoteIdent(name.trimmed());
}

// The text without its last n characters (nothing when it is shorter).
QString DropLast(const QString &text, qsizetype n)
{
    // List entries end in a separator, and this cuts the last one. The clamp matters because
    // left() with a negative count returns the whole text: a FromList still holding its single
    // blank gives 1 - 2 = -1, which becomes 0 and yields nothing.
    return text.left(qMax<qsizetype>(0, text.size() - n));
}

} // namespace

// Keeps the connection name only. No row is read until Open, and BuildSelect skips ids that have
// no loaded row.
TSQLBuilder::TSQLBuilder(const QString &databaseName) : m_databaseName(databaseName) {}

void TSQLBuilder::Open()
{
    // The loops below append, so a second Open has to start from empty lists or the rows would be
    // held twice.
    Close();
    TQuery parameters(nullptr, m_databaseName);
    parameters.SetSQL(QStringLiteral("SELECT * FROM PARAMETERS "));
    parameters.Open();
    // The braces fill FieldRow by position, so the order here must match the order of its members.
    for (; !parameters.Eof(); parameters.Next())
        m_parameters.append({parameters.FieldByName(QStringLiteral("Parameterid")).AsString(),
                             parameters.FieldByName(QStringLiteral("Name")).AsString(),
                             parameters.FieldByName(QStringLiteral("SaveTableName")).AsString(),
                             parameters.FieldByName(QStringLiteral("SourceField")).AsString(),
                             parameters.FieldByName(QStringLiteral("SourceTable")).AsString(),
                             parameters.FieldByName(QStringLiteral("SourceKey")).AsString()});
    TQuery relations(nullptr, m_databaseName);
    relations.SetSQL(QStringLiteral("SELECT * FROM RELATIONDETAILS"));
    relations.Open();
    // Filled by position as well: detail table, master table, then the key field name that both
    // tables share.
    for (; !relations.Eof(); relations.Next())
        m_relations.append({relations.FieldByName(QStringLiteral("DetailTable")).AsString(),
                            relations.FieldByName(QStringLiteral("MasterTable")).AsString(),
                            relations.FieldByName(QStringLiteral("MasterFieldname")).AsString()});
}

void TSQLBuilder::Close()
{
    m_parameters.clear();
    m_relations.clear();
}

QString TSQLBuilder::TransIdOf(const QString &description) const
{
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(QStringLiteral("SELECT TRANSID FROM TRANSDEFMASTER WHERE LCase(TRANSDESC) = LCase(:description)"));
    q.ParamByName(QStringLiteral("description")).SetAsString(description);
    q.Open();
    return q.Eof() ? QString() : q.Fields(0).AsString();
}

QStringList TSQLBuilder::AvailableFields(const QString &transId) const
{
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(QStringLiteral("SELECT NAME FROM [PARAMETERS] WHERE LCase(TRANSID) = LCase(:transid) "
                            "AND SAVETABLENAME IS NOT NULL ORDER BY FRAMENO, ORDERS"));
    q.ParamByName(QStringLiteral("transid")).SetAsString(transId);
    q.Open();
    QStringList names;
    for (; !q.Eof(); q.Next())
        names << q.Fields(0).AsString();
    return names;
}

// Opens a statement over one field of a document, both bound and compared lower-case.
static void OpenFieldQuery(TQuery &q, const QString &columns, const QString &transId, const QString &fieldName,
                           const QString &condition = {})
{
    // The columns and the condition are pasted in as SQL text, so callers pass literals; the two
    // values go in as parameters.
    q.SetSQL(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM [PARAMETERS] WHERE LCase(TRANSID) = "
                                                                  "LCase(:transid) AND LCase(NAME) = LCase(:name)") +
             condition);
    q.ParamByName(QStringLiteral("transid")).SetAsString(transId);
    q.ParamByName(QStringLiteral("name")).SetAsString(fieldName);
    q.Open();
}

QStringList TSQLBuilder::ChosenItems(const QString &transId, const QString &fieldName) const
{
    TQuery q(nullptr, m_databaseName);
    OpenFieldQuery(q, QStringLiteral("NAME, SAVETABLENAME"), transId, fieldName,
                   QStringLiteral(" AND SAVETABLENAME IS NOT NULL"));
    if (q.Eof())
        return {};
    // The lookup ignores case, so the stored spelling of the name is used from here on, not the
    // one passed in.
    const QString name = q.Fields(0).AsString();
    QStringList items;
    // A save table text "Orders, Lines" gives two items, one for Orders and one for Lines; the
    // trim removes the blank after the comma.
    for (const QString &table : q.Fields(1).AsString().split(u','))
        items << ChosenItem(table.trimmed(), name, transId);
    return items;
}

QString TSQLBuilder::ParameterIdOf(const QString &transId, const QString &fieldName) const
{
    TQuery q(nullptr, m_databaseName);
    OpenFieldQuery(q, QStringLiteral("PARAMETERID"), transId, fieldName);
    return q.Eof() ? QString() : q.Fields(0).AsString();
}

QString TSQLBuilder::ChosenItem(const QString &table, const QString &field, const QString &transId)
{
    // The blanks push the document's id out of sight in the list.
    return table + u'.' + field + QString(90, u' ') + u'(' + transId + u')';
}

QString TSQLBuilder::ItemTable(const QString &item)
{
    // Without a dot indexOf gives -1, and left(-1) returns the whole text.
    return item.left(item.indexOf(u'.')).trimmed();
}

QString TSQLBuilder::ItemFieldName(const QString &item)
{
    const QString rest = item.mid(item.indexOf(u'.') + 1);
    const qsizetype blank = rest.indexOf(u' ');
    return (blank < 0 ? rest : rest.left(blank)).trimmed();
}

QString TSQLBuilder::ItemTransId(const QString &item)
{
    const qsizetype open = item.lastIndexOf(u'(');
    const qsizetype close = item.indexOf(u')', open + 1);
    if (open < 0 || close < 0)
        return {};
    return item.mid(open + 1, close - open - 1);
}

QString TSQLBuilder::OrderFieldsText(const QStringList &orderFields)
{
    QStringList names;
    // The 40 characters end inside the 90 blanks that ChosenItem adds: "Total" is cut out with 35
    // blanks behind it, and the trim leaves "Total".
    for (const QString &entry : orderFields)
        names << entry.mid(entry.indexOf(u'.') + 1, 40).trimmed();
    return names.join(u',');
}

QString TSQLBuilder::BuildSelect(const QStringList &selectedIds, bool groupBy, bool orderBy,
                                 const QStringList &orderFields)
{
    // Each build starts over at alias "a". FromList starts with one blank because tables are
    // searched as blank, name, blank, and the first one needs its leading blank too.
    NextAlias = u'a';
    SelectList.clear();
    FromList = QStringLiteral(" ");
    WhereList.clear();
    for (const QString &id : selectedIds) {
        const auto row = std::find_if(m_parameters.cbegin(), m_parameters.cend(),
                                      [&](const FieldRow &r) { return r.Parameterid == id; });
        if (row == m_parameters.cend())
            continue;
        // The relation is looked up only when the table is new in FROM, so a second field of the
        // same table does not repeat the work.
        if (AddTable(row->Savetablename))
            AddRelationJoin(row->Savetablename);
        if (row->Sourcekey.toUpper() != QLatin1String("T")) {
            AddColumn(row->Name, row->Savetablename);
        } else {
            // The value shown comes from the source table, and the saved field serves only as the
            // join. With CustomerId saved in Orders, source table Customers and source field
            // Title, the result, quoting aside, is SELECT B.CUSTOMERSID,B.TITLE FROM ORDERS A,
            // CUSTOMERS B WHERE A.CUSTOMERID = B.CUSTOMERSID.
            AddTable(row->Sourcetable);
            AddColumn(row->SourceField, row->Sourcetable);
            AddSourceKeyJoin(row->Savetablename, row->Name, row->Sourcetable);
        }
    }
    const QString selectPart = QStringLiteral("SELECT ") + DropLast(SelectList, 2).toUpper();
    const QString fromPart = QStringLiteral(" FROM ") + DropLast(FromList, 2).toUpper();
    // 7 is the length of "  AND  ", which closes each condition; changing that text means changing
    // this number.
    const QString where = DropLast(WhereList, 7).toUpper();
    const QString wherePart = where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where;
    // Skipping 6 characters drops the word SELECT, so GROUP BY repeats the select list exactly.
    const QString groupPart = groupBy ? QStringLiteral("GROUP BY ") + selectPart.mid(6) : QString();
    QString orderPart;
    if (orderBy && !orderFields.isEmpty()) {
        QString list;
        for (const QString &entry : orderFields)
            OrderItem(ItemTable(entry), entry.mid(entry.indexOf(u'.') + 1, 50).trimmed(), list);
        orderPart = QStringLiteral(" ORDER BY ") + DropLast(list, 2).toUpper();
    }
    return selectPart + u' ' + fromPart + u' ' + wherePart + u' ' + groupPart + orderPart;
}

bool TSQLBuilder::AddTable(const QString &table)
{
    // An entry reads name, blank, alias, comma, blank. The blank that ends one entry is the
    // leading blank of the next, which lets the search match whole names only.
    const QString name = Ident(table.toLower());
    if (FromList.toLower().contains(u' ' + name + u' '))
        return false;
    const QString alias = AliasOf(table);
    FromList += name + u' ' + alias + QStringLiteral(", ");
    return true;
}

QString TSQLBuilder::AliasOf(const QString &table)
{
    const QString key = u' ' + Ident(table.toLower()) + u' ';
    const qsizetype at = FromList.toLower().indexOf(key);
    // The character right after the key is the alias, so an alias must stay one character long. A
    // table that is not in FROM gets the next free letter, and AddTable is the step that records
    // it.
    if (at >= 0 && at + key.size() < FromList.size())
        return FromList.at(at + key.size());
    const QChar alias = NextAlias;
    NextAlias = QChar(NextAlias.unicode() + 1);
    return alias;
}

void TSQLBuilder::AddColumn(const QString &column, const QString &table)
{
    const QString alias = AliasOf(table);
    const QString key = Ident(table + QStringLiteral("Id"));
    // The key column is named after the table plus "Id" and is skipped when that name already
    // occurs in the select list, whatever its case.
    if (!SelectList.toLower().contains(key.toLower()))
        SelectList += alias + u'.' + key + u',';
    SelectList += alias + u'.' + Ident(column) + QStringLiteral(", ");
}

void TSQLBuilder::AddRelationJoin(const QString &detailTable)
{
    // The first relation row of the table counts. Only its direct master is joined; the master's
    // own relation is not followed.
    const auto row = std::find_if(m_relations.cbegin(), m_relations.cend(), [&](const RelationRow &r) {
        return r.DetailTable.trimmed().compare(detailTable.trimmed(), Qt::CaseInsensitive) == 0;
    });
    if (row == m_relations.cend() || row->MasterTable.trimmed().isEmpty())
        return;
    // The master table joins FROM with the condition, so the condition never names an alias of no table.
    AddTable(row->MasterTable);
    const QString key = Ident(row->MasterFieldname);
    AddCondition(AliasOf(row->MasterTable) + u'.' + key + QStringLiteral(" = ") + AliasOf(detailTable) + u'.' + key +
                 QStringLiteral("  AND  "));
}

void TSQLBuilder::AddSourceKeyJoin(const QString &saveTable, const QString &name, const QString &sourceTable)
{
    // "id" here and "Id" in AddColumn name the same column, since BuildSelect upper-cases both
    // parts.
    AddCondition(AliasOf(saveTable) + u'.' + Ident(name) + QStringLiteral(" = ") + AliasOf(sourceTable) + u'.' +
                 Ident(sourceTable + QStringLiteral("id")) + QStringLiteral("  AND  "));
}

void TSQLBuilder::OrderItem(const QString &table, const QString &field, QString &orderList)
{
    orderList += AliasOf(table) + u'.' + Ident(field) + QStringLiteral(", ");
}

void TSQLBuilder::AddCondition(const QString &condition)
{
    // A condition carries its own trailing AND, so the same join reached through two fields is
    // found as a whole and added once.
    if (!WhereList.contains(condition))
        WhereList += condition;
}
