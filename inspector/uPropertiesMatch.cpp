// Derivations for the save and the field-SQL dialog: each group map's fields and generated query from its target
// document's field rows, and the selection over a source-key field's table. The generated texts are stored design
// data the engine runs later, so every name put into them must be a valid identifier.
#include "inspector/uProperties.h"

#include "designer/DesignObjects.h"
#include "platform/Exception.h"
#include "platform/SqlDialect.h"
#include "platform/TQuery.h"

namespace {

// A name going into generated SQL; one that is no identifier stops the preparation.
const QString &Checked(const QString &name)
{
    if (!SqlDialect::IsValidIdent(name.trimmed()))
        throw Exception(QStringLiteral("Invalid Field Name :") + name);
    return name;
}

} // namespace

void TfrmProperties::PrepareMatchForms()
{
    for (const InspectedObject &o : All()) {
        if (!o.Doc || o.Doc->Kind() != DesignKind::MatchForm)
            continue;
        auto *map = static_cast<TDesignerMatchForm *>(o.Doc);
        const QString transId = map->MATCHTRANSID.toUpper();
        for (qsizetype i = 0; i < map->TargetFields.size(); ++i) {
            const QString target = map->TargetFields[i].toUpper();
            const auto row = std::find_if(ParameterRows.begin(), ParameterRows.end(), [&](const LookupRow &r) {
                return r.value(QStringLiteral("UNAME")) == target && r.value(QStringLiteral("UTRANSID")) == transId;
            });
            if (row != ParameterRows.end() && row->value(QStringLiteral("UMATCHFIELDTYPE")) == QLatin1String("IDFIELD")) {
                map->IdTargetField = map->TargetFields[i];
                map->IdParameter = i < map->SourceFields.size() ? map->SourceFields[i] : QString();
                break;
            }
        }
        for (const LookupRow &r : ParameterRows) {
            if (r.value(QStringLiteral("UTRANSID")) != transId)
                continue;
            const QString type = r.value(QStringLiteral("UMATCHFIELDTYPE"));
            if (type == QLatin1String("IDFIELD"))
                map->IDFIELD = r.value(QStringLiteral("NAME"));
            else if (type == QLatin1String("VALIDATEFIELD"))
                map->VALIDATEFIELD = r.value(QStringLiteral("NAME"));
            else if (type == QLatin1String("DOCDATE"))
                map->DATEFIELDNAME = r.value(QStringLiteral("NAME"));
        }
        map->KORVEXQUERY = BuildMatchSQL(map);
    }
}

QString TfrmProperties::BuildMatchSQL(TDesignerMatchForm *map)
{
    // Built apart and handed over whole, so a name that stops the preparation leaves the map as it was.
    QStringList columns, types;
    QString select, from, sourceTable;
    bool first = true;
    const QString transId = map->MATCHTRANSID.toUpper();
    for (const LookupRow &r : ParameterRows) {
        if (r.value(QStringLiteral("UTRANSID")) != transId)
            continue;
        const QString name = r.value(QStringLiteral("NAME"));
        const QString mode = r.value(QStringLiteral("UMODEOFENTRY"));
        const bool system = r.value(QStringLiteral("USYSTEMFIELD")) == QLatin1String("T");
        if (name.compare(map->IDFIELD, Qt::CaseInsensitive) == 0) {
            select += QStringLiteral(",A.") + Checked(name);
            columns << name;
            types << r.value(QStringLiteral("UTYPE"));
        } else if (mode.startsWith(QLatin1String("FROM")) && !mode.startsWith(QLatin1String("FROM LIST"))) {
            sourceTable = Checked(r.value(QStringLiteral("SOURCETABLE"))).trimmed();
            const QString field = Checked(r.value(QStringLiteral("SOURCEFIELD")));
            select += QStringLiteral(",B.") + field;
            columns << field;
            types << (system ? QStringLiteral("C") : r.value(QStringLiteral("UTYPE")));
        } else {
            select += QStringLiteral(",A.") + Checked(name);
            columns << name;
            types << (system ? QStringLiteral("C") : r.value(QStringLiteral("UTYPE")));
        }
        if (first) {
            from = Checked(r.value(QStringLiteral("SAVETABLENAME"))) + QStringLiteral(" A ");
            first = false;
        }
    }
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(QStringLiteral("SELECT TABLENAME FROM TRANSDEFMASTER WHERE TRANSID=:id"));
    q.ParamByName(QStringLiteral("id")).SetAsString(map->MATCHTRANSID);
    q.Open();
    if (q.Eof()) {
        select = select.mid(1);
    } else {
        // The record-id column is the main table's: the stored table list up to its first comma.
        const QString table = Checked(q.Fields(0).AsString().section(u',', 0, 0).trimmed());
        columns.prepend(table + QStringLiteral("ID"));
        types.prepend(QStringLiteral("N"));
        select = QStringLiteral("A.") + table + QStringLiteral("ID") + select;
    }
    QString condition;
    if (!sourceTable.isEmpty()) {
        from += QStringLiteral(",") + sourceTable + QStringLiteral(" B ");
        condition = QStringLiteral(" A.") + Checked(map->IDFIELD) + QStringLiteral("=B.") + sourceTable + QStringLiteral("ID ");
    }
    if (!map->IdParameter.trimmed().isEmpty()) {
        condition += QStringLiteral("AND A.") + Checked(map->IDFIELD) + QStringLiteral("=:") + Checked(map->IdParameter)
                     + QStringLiteral(" ");
        if (condition.startsWith(QLatin1String("AND")))
            condition = condition.mid(3);
    }
    const QString order = QStringLiteral(" ORDER BY MATCHDATE,GROUPNO,GROUPORDER");
    const QString sql = condition.trimmed().isEmpty()
                            ? QStringLiteral("SELECT ") + select + QStringLiteral(" FROM ") + from.toUpper() + order
                            : QStringLiteral("SELECT ") + select + QStringLiteral(" FROM ") + from.toUpper()
                                  + QStringLiteral(" WHERE  ") + condition + order;
    map->QueryGroupField = QStringLiteral("GroupNo");
    map->QueryColumns = columns;
    map->QueryColumnTypes = types;
    map->QueryParameters = QStringList{map->IdParameter};
    map->QueryFilter = QStringLiteral("IIF(Group") + map->VALIDATEFIELD + QStringLiteral("#0,{T},{F})");
    return sql;
}

QString TfrmProperties::BuildSourceKeySQL(DesignObject *object)
{
    if (!object || object->Kind() != DesignKind::Field)
        return {};
    auto *field = static_cast<TDesignerField *>(object);
    if (field->SourceKey.toUpper() != QLatin1String("TRUE"))
        return {};
    QStringList listed;
    QString list;
    for (const InspectedObject &o : All()) {
        if (!o.Doc || o.Doc->Kind() != DesignKind::Field)
            continue;
        auto *other = static_cast<TDesignerField *>(o.Doc);
        if (other->ModeOfEntry.toUpper() != field->ModeOfEntry.toUpper()
            || listed.contains(other->SourceField, Qt::CaseInsensitive))
            continue;
        listed << other->SourceField;
        list += QStringLiteral(", ") + Checked(other->SourceField);
    }
    list = list.mid(1);
    const QString table = Checked(field->SourceTable);
    return QStringLiteral("Select ") + table + QStringLiteral("ID , ") + list + QStringLiteral(" From ") + table.toUpper()
           + QStringLiteral(" ");
}
