#pragma once
// The engine of the SQL builder: from the stored fields of a document ([PARAMETERS]) and the relations between
// its tables (RELATIONDETAILS) it writes a SELECT with one alias per table ("a", "b", ...), each table's key
// column before its first field, the join from a frame table to its master table and the join from a source-key
// field to its source table, and optionally GROUP BY over the select list and ORDER BY over picked fields. Table
// and column names come from design data and are written through quoteIdent; the text is upper-cased as built.
//
// The builder's list items read "<table>.<field><blanks>(<TransId>)".
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

class TSQLBuilder
{
public:
    // The designer's project connection.
    static QString DesignDatabase() { return QStringLiteral("vedodedav"); }

    explicit TSQLBuilder(const QString &databaseName = DesignDatabase());

    // Reads every [PARAMETERS] row and the whole RELATIONDETAILS table (the builder's "Parameters" and
    // "RelationTbl").
    void Open();
    void Close();

    // The TransId of the document whose description equals the text (compared lower-case); empty when none.
    QString TransIdOf(const QString &description) const;
    // The names of the document's saved fields, by frame and order.
    QStringList AvailableFields(const QString &transId) const;
    // The chosen items of one field: one per table of its SaveTableName (comma-separated tables give several).
    QStringList ChosenItems(const QString &transId, const QString &fieldName) const;
    // The Parameterid of the field as text; empty when there is none.
    QString ParameterIdOf(const QString &transId, const QString &fieldName) const;

    static QString ChosenItem(const QString &table, const QString &field, const QString &transId);
    static QString ItemTable(const QString &item);       // before the first "."
    static QString ItemFieldName(const QString &item);   // after the first "." up to the next blank
    static QString ItemTransId(const QString &item);     // between "(" and ")"
    // The field names of the order list (after the first ".", at most 40 characters, trimmed), joined by ",".
    static QString OrderFieldsText(const QStringList &orderFields);

    // The statement over the chosen [PARAMETERS] ids, in order. Raises for a name from design data that is no
    // valid identifier.
    QString BuildSelect(const QStringList &selectedIds, bool groupBy, bool orderBy, const QStringList &orderFields);

    // Steps of a build, over the three lists below.
    bool AddTable(const QString &table);
    QString AliasOf(const QString &table);
    void AddColumn(const QString &column, const QString &table);
    // The join of a table to its master table (which joins FROM when not there yet); nothing for a first table.
    void AddRelationJoin(const QString &detailTable);
    void AddSourceKeyJoin(const QString &saveTable, const QString &name, const QString &sourceTable);
    void OrderItem(const QString &table, const QString &field, QString &orderList);

    QString SelectList;
    QString FromList;
    QString WhereList;
    QChar NextAlias = u'a';

private:
    struct FieldRow
    {
        QString Parameterid, Name, Savetablename, SourceField, Sourcetable, Sourcekey;
    };
    struct RelationRow
    {
        QString DetailTable, MasterTable, MasterFieldname;
    };
    void AddCondition(const QString &condition);

    QString m_databaseName;
    QList<FieldRow> m_parameters;
    QList<RelationRow> m_relations;
};
