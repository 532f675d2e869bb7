/*
 * Builds a SELECT text out of mapping rows in two stages. The first reads the map in table order,
 * collecting the select list, a letter for each table and the key column; the second assembles
 * FROM, WHERE and ORDER BY from what was collected. The statement is returned and not run here.
 * The key column, key target and error text stay in the object until the next BuildSQL call, so
 * they must be read before another kind is built.
 */
#include "admin/TGenDosToKorvexMapSQL.h"

#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/SqlDialect.h"
#include "platform/TQuery.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// A name from the map, trimmed, in double quotes; anything that is not an identifier fails, naming the column.
QString MapName(const QString &column, const QString &value)
{
    const QString name = value.trimmed();
    if (!SqlDialect::IsValidIdent(name))
        throw Exception(QStringLiteral("DOSTOKORVEXMAP.%1 \"%2\" is not a valid name").arg(column, value.left(80)));
    return SqlDialect::quoteIdent(name);
}

bool Upper(const QString &name, const char *text)
{
    return name.trimmed().toUpper() == QLatin1String(text);
}

// Appends a condition: the first opens the WHERE clause, the others follow after the joiner.
void AddCondition(QString &where, const QString &joiner, const QString &condition)
{
    where += where.isEmpty() ? QStringLiteral(" WHERE ") : joiner;
    where += condition;
}

} // namespace

TGenDosToKorvexMapSQL::TGenDosToKorvexMapSQL(const QString &projectDatabaseName, QObject *owner)
    : ProjectDatabaseName(projectDatabaseName), Owner(owner)
{
}

TGenDosToKorvexMapSQL::~TGenDosToKorvexMapSQL()
{
    // A query with a parent belongs to that parent, which deletes it; the QPointer has turned null
    // if that already happened. Only a query made without an owner is freed here.
    if (m_query && !m_query->parent())
        delete m_query;
}

TQuery *TGenDosToKorvexMapSQL::query()
{
    if (!m_query)
        m_query = new TQuery(Owner, ProjectDatabaseName);
    // ProjectDatabaseName is a public field and may have changed since the query was made, so the
    // name is set again on each use.
    m_query->SetDatabaseName(ProjectDatabaseName);
    return m_query;
}

QString TGenDosToKorvexMapSQL::BuildSQL(const QString &kindText)
{
    // Cleared before any return, so a kind that fails or has no rows does not report the key or
    // the error of the kind before it.
    m_keyColumn.clear();
    m_keyTarget.clear();
    m_lastError.clear();

    // "GM" and "IGM" (exactly so) are the item groups: the item kind's rows of ITMAST1.
    const bool groupMode = kindText == QLatin1String("GM") || kindText == QLatin1String("IGM");
    // " im " becomes "IM", but the group test above is exact: "gm" is not a group and is looked up
    // as an ordinary kind "GM".
    const QString kind = groupMode ? QStringLiteral("IM") : kindText.trimmed().toUpper();
    static const QRegularExpression kindPattern(QStringLiteral("^[A-Z0-9]{1,10}$"));
    if (!kindPattern.match(kind).hasMatch()) {
        m_lastError = QStringLiteral("\"%1\" is not a master kind").arg(kindText.left(20));
        ShowMessage(m_lastError);
        return {};
    }

    struct Table
    {
        QString name;   // as the map spells it
        QString letter;
    };
    QList<Table> tables;
    QStringList selects;
    QString headerLetter, itemLetter;

    TQuery *q = query();
    q->SetSQL(QStringLiteral("SELECT * FROM  DosToKorvexMap where DosTransType = :kind")
              + (groupMode ? QStringLiteral(" and UCase(Trim(DosTableName))='ITMAST1'") : QString())
              + QStringLiteral(" order by DosTableName"));
    q->ParamByName(QStringLiteral("kind")).SetAsString(kind);
    // MapName throws on a bad name in the middle of the loop; the handler then closes the query
    // and drops the key found so far, so no half-built statement gets out.
    try {
        q->Open();
        if (q->IsEmpty()) {
            q->Close();
            return {};
        }
        QString previousTable;
        bool first = true;
        for (q->First(); !q->Eof(); q->Next()) {
            const QString dosTable = q->FieldByName(QStringLiteral("DosTableName")).AsString();
            if (dosTable.isEmpty() || q->FieldByName(QStringLiteral("KorvexTableName")).AsString().isEmpty())
                continue;
            const QString column = MapName(QStringLiteral("DosPhyFieldName"), q->FieldByName(QStringLiteral("DosPhyFieldName")).AsString());
            const QString target = MapName(QStringLiteral("KorvexFieldName"), q->FieldByName(QStringLiteral("KorvexFieldName")).AsString());
            // When several rows qualify as the key, the last one read wins. A row marked T whose
            // DosFieldName is M_LEVL is selected like other columns but does not become the key.
            if (q->FieldByName(QStringLiteral("IdMap")).AsString().trimmed().compare(QLatin1String("T"), Qt::CaseInsensitive) == 0
                && q->FieldByName(QStringLiteral("DosFieldName")).AsString().toUpper() != QLatin1String("M_LEVL")) {
                m_keyColumn = column;
                m_keyTarget = q->FieldByName(QStringLiteral("KorvexFieldName")).AsString().trimmed();
            }
            // The rows come ordered by DosTableName, so a change of name means a new table. The
            // first table gets letter a, the second b; the columns that follow are prefixed with
            // the letter of the last table added.
            if (first || dosTable != previousTable) {
                MapName(QStringLiteral("DosTableName"), dosTable);
                const QString letter(QChar(char16_t(u'a' + tables.size() % 26)));
                tables.append({dosTable, letter});
                if (Upper(dosTable, "INVTRAN1"))
                    headerLetter = letter;
                else if (Upper(dosTable, "ITMAST1"))
                    itemLetter = letter;
                previousTable = dosTable;
                first = false;
            }
            selects << QStringLiteral(" ") + tables.last().letter + u'.' + column + QStringLiteral("  as ") + target;
        }
        q->Close();
    } catch (const Exception &e) {
        q->Close();
        m_lastError = e.Message();
        m_keyColumn.clear();
        m_keyTarget.clear();
        ShowMessage(m_lastError);
        return {};
    }
    // Reached with nothing selected when the kind has rows but each lacks a DOS or a target table
    // name; the empty text then comes without an error message.
    if (selects.isEmpty())
        return {};

    QString sql = QStringLiteral("SELECT") + selects.join(u',');
    QStringList from;
    QList<int> endingIn2;
    for (int i = 0; i < tables.size(); ++i) {
        from << SqlDialect::quoteIdent(tables[i].name.trimmed()) + u' ' + tables[i].letter;
        if (tables[i].name.trimmed().endsWith(u'2'))
            endingIn2 << i;
    }
    sql += QStringLiteral(" FROM ") + from.join(u',');

    QString where;
    // Neighbouring tables are chained on the key: with key It_Code and tables a, b and c the
    // conditions are a."It_Code"=b."It_Code" and b."It_Code"=c."It_Code".
    if (tables.size() > 1) {
        // Without a key column there is nothing to join the tables on.
        if (!m_keyColumn.isEmpty())
            for (int i = 0; i + 1 < tables.size(); ++i)
                AddCondition(where, QStringLiteral(" and "), tables[i].letter + u'.' + m_keyColumn + u'=' + tables[i + 1].letter + u'.' + m_keyColumn);
        if (!headerLetter.isEmpty()) {
            // The kind can stand between plain quotes because the pattern above let through
            // letters and digits only.
            AddCondition(where, QStringLiteral(" and "), headerLetter + QStringLiteral(".TRAN_TYPE='") + kind + u'\'');
            AddCondition(where, QStringLiteral(" and "), headerLetter + QStringLiteral(".TDEL=False"));
        } else if (!itemLetter.isEmpty()) {
            AddCondition(where, QStringLiteral(" and "), itemLetter + QStringLiteral(".M_DEL=False"));
        }
        // Two detail tables are also tied row to row, one side's LN_SL2 to the other's RECNO. With
        // INVTRAN2 as a and ITMAST2 as b this gives a.LN_SL2 = b.RECNO; when the first is not
        // INVTRAN2 the sides are swapped.
        if (endingIn2.size() == 2) {
            const Table &a = tables[endingIn2[0]];
            const Table &b = tables[endingIn2[1]];
            if (Upper(a.name, "INVTRAN2"))
                AddCondition(where, QStringLiteral(" and "), a.letter + QStringLiteral(".LN_SL2 = ") + b.letter + QStringLiteral(".RECNO"));
            else
                AddCondition(where, QStringLiteral(" and "), b.letter + QStringLiteral(".LN_SL2 = ") + a.letter + QStringLiteral(".RECNO"));
        }
    } else if (kind == QLatin1String("PM")) {
        // Only rows marked '1' are deleted parties; a row without the mark is a party too.
        AddCondition(where, QStringLiteral(" and "), QStringLiteral("(R_DEL IS NULL OR R_DEL<>'1')"));
    }

    // This default order applies to kinds other than IM; the item branch below replaces it in both
    // of its cases.
    QString order = m_keyColumn.isEmpty() ? QString() : QStringLiteral("a.") + m_keyColumn;
    if (kind == QLatin1String("IM")) {
        if (groupMode) {
            AddCondition(where, QStringLiteral(" AND "), itemLetter + QStringLiteral(".GRORIT='GROUP'"));
            order = QStringLiteral("a.It_Code");
        } else {
            AddCondition(where, QStringLiteral(" AND "), itemLetter + QStringLiteral(".GRORIT='ITEM'"));
            // Items are ordered within their code by the detail table's row number, when there is one.
            order = tables.size() > 1 ? QStringLiteral("a.It_Code,b.RecNo") : QStringLiteral("a.It_Code");
        }
        // A statement over a single item table gets its M_DEL condition here alone, since the
        // block above adds one only when several tables are joined.
        AddCondition(where, QStringLiteral(" AND "), itemLetter + QStringLiteral(".M_DEL=False"));
    }
    sql += where;
    if (!order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order;
    return sql;
}
