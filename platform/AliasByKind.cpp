#include "platform/AliasByKind.h"

#include "platform/CompanyFile.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/Registry.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"

#include <QStringList>

namespace {

const QString FailedAlias = QStringLiteral("Failed During Creation Of New Alias");

bool Fail(TDatabase &database, const QString &message)
{
    database.Close();
    ShowMessage(message);
    return false;
}

} // namespace

bool CreateAliasByKind(TDatabase &database, const QString &argument, const QString &kindText)
{
    const QString kind = kindText.trimmed().toLower();
    static const QStringList kinds{QStringLiteral("oracle"), QStringLiteral("postgres"), QStringLiteral("mysql"),
                                   QStringLiteral("mssql"), QStringLiteral("access"), QStringLiteral("paradox")};
    if (!kinds.contains(kind))
        return false;
    if (kind != QLatin1String("access") && argument.isEmpty())
        return false;
    if (SqlDialect::TraceOn())
        SqlDialect::Trace(QStringLiteral("# 2#Alias Korvex for ") + kind + QStringLiteral(" on ") + argument);

    if (kind == QLatin1String("paradox")) {
        if (SqlDialect::TraceOn())
            SqlDialect::Trace(QStringLiteral("# 2#Alias Korvex parameters: PATH=") + argument
                              + QStringLiteral(", ENABLE BCD=FALSE, DEFAULT DRIVER=PARADOX"));
        return Fail(database, FailedAlias);
    }
    if (kind != QLatin1String("access"))
        return Fail(database, FailedAlias);

    const QString file = argument.isEmpty()
        ? Registry::ReadString(QString::fromLatin1(DataSourceKey), QString::fromLatin1(DataSourceFileValue))
        : argument;
    try {
        database.Open(file);
        return true;
    } catch (const Exception &e) {
        // The cause follows the message on a line of its own.
        return Fail(database, e.Message() == FailedAlias
                                  ? FailedAlias
                                  : QStringLiteral("DataBase Error : Exception During Creation Of Alias\n") + e.Message());
    }
}
