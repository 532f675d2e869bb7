/*
 * Looks up and replaces a utility, which is kept as a list row in utilities and a script row in
 * EXPRSET, joined by the script's name. Both functions trim and lower the name on the Qt side and
 * in the SQL, so stored case and outer spaces don't matter. Saving deletes the old rows and
 * inserts new ones, so it serves new and existing utilities alike.
 */
#include "exchange/UtilityStore.h"

#include "platform/Exception.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"

#include <algorithm>

bool HasUtility(const QString &databaseName, const QString &desc)
{
    TQuery q(nullptr, databaseName);
    q.SetSQL(QStringLiteral("select UtilDesc from utilities where LCase(Trim(UtilDesc)) = :d"));
    q.ParamByName(QStringLiteral("d")).SetAsString(desc.trimmed().toLower());
    q.Open();
    return !q.Eof();
}

void SaveUtility(const QString &databaseName, const TUtilityDefinition &utility)
{
    // Checked after trimming and before the first delete, so a name of blanks is refused with the
    // stored rows untouched.
    const QString desc = utility.Desc.trimmed();
    const QString name = utility.UtilName.trimmed();
    if (desc.isEmpty() || name.isEmpty())
        throw Exception(QStringLiteral("A utility needs a name and a script name"));
    TDatabase *db = TDatabase::Find(databaseName);
    if (!db)
        throw Exception(QStringLiteral("No connection %1").arg(databaseName));
    // The whole trimmed line must match: "  {Start Parameters} " counts, "{start parameters} x"
    // does not, and an empty script gives "F".
    const bool parameters = std::any_of(utility.Script.begin(), utility.Script.end(), [](const QString &line) {
        return line.trimmed().compare(QLatin1String("{start parameters}"), Qt::CaseInsensitive) == 0;
    });

    JoinedTransaction transaction(*db, QStringLiteral("saveutility"));
    TQuery q(nullptr, databaseName);
    q.SetSQL(QStringLiteral("delete from utilities where LCase(Trim(UtilDesc)) = :d"));
    q.ParamByName(QStringLiteral("d")).SetAsString(desc.toLower());
    q.ExecSQL();
    q.SetSQL(QStringLiteral("delete from EXPRSET where LCase(Trim(UTILNAME)) = :n"));
    q.ParamByName(QStringLiteral("n")).SetAsString(name.toLower());
    q.ExecSQL();

    q.SetSQL(QStringLiteral("insert into utilities (UtilDesc, Description, HasParam, OrdNo, utilname) values (:d, :t, :h, :o, :n)"));
    q.ParamByName(QStringLiteral("d")).SetAsString(desc);
    q.ParamByName(QStringLiteral("t")).SetAsString(utility.Description);
    q.ParamByName(QStringLiteral("h")).SetAsString(parameters ? QStringLiteral("T") : QStringLiteral("F"));
    q.ParamByName(QStringLiteral("o")).SetAsInteger(utility.Order);
    q.ParamByName(QStringLiteral("n")).SetAsString(name);
    q.ExecSQL();

    // Read after the delete above: with keys 1, 2 and 3 where 3 was this script's, the maximum is
    // 2 and the new row gets 3 again.
    TQuery last(nullptr, databaseName);
    last.SetSQL(QStringLiteral("select Max(EXPRSETID) from EXPRSET"));
    last.Open();
    const double id = (last.Eof() ? 0 : last.Fields(0).AsFloat()) + 1;
    last.Close();
    q.SetSQL(QStringLiteral("insert into EXPRSET (EXPRSETID, EXPRESSION, UTILNAME) values (:i, :e, :n)"));
    q.ParamByName(QStringLiteral("i")).SetAsFloat(id);
    q.ParamByName(QStringLiteral("e")).SetAsString(utility.Script.join(QStringLiteral("\r\n")));
    q.ParamByName(QStringLiteral("n")).SetAsString(name);
    q.ExecSQL();
    transaction.Commit();
}
