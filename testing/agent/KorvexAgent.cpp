// A workstation on a company database, driven one command per line on standard input, one answer line each:
//   connect <file>          connect to a company database file          ok | fail <messages>
//   company <bin> <id>      connect to the company as the Korvex.INI     ok | fail <messages>
//                           of the folder bin names it (file or server)
//   claim                   claim a connection number                   ok <number> | fail <messages>
//   draw <n>                draw n permanent identifiers                ok <id> <id> ...
//   temp                    draw a temporary identifier                 ok <id>
//   lock <name>             lock a table                                ok <lock number, 0 when not taken>
//   unlock <lock number>    unlock                                      ok
//   hold / endhold          start / roll back an exclusive transaction  ok
//   release                 release the connection number               ok
//   set <limit> <value>     gateattempts, lockattempts, lockpause, busytimeout, releaseretry
//   quit                    end at once, without releasing anything
// A command that raises answers "error <message>".
#include "foundation/UPDM.h"
#include "foundation/uConnection.h"
#include "platform/Dialogs.h"
#include "testing/AgentDialogs.h"
#include "platform/Exception.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

QString run(TPDM &pdm, AgentDialogs &dialogs, const QStringList &words)
{
    const QString command = words.value(0);
    const QString arg = words.mid(1).join(u' ');
    auto failed = [&] { return QStringLiteral("fail ") + dialogs.messages.join(u'|'); };

    if (command == QLatin1String("connect"))
        return pdm.Connect(QStringLiteral("AGENT"), arg) ? QStringLiteral("ok") : failed();
    if (command == QLatin1String("company")) {
        CurrentValues values = Current();
        values.ProgramPath = words.value(1);
        SetCurrent(values);
        return pdm.Connect(words.value(2), QString()) ? QStringLiteral("ok") : failed();
    }
    if (command == QLatin1String("claim"))
        return RegisterConnection() ? QStringLiteral("ok ") + QString::number(Current().ConnectNo) : failed();
    if (command == QLatin1String("draw")) {
        QString answer = QStringLiteral("ok");
        for (int i = 0, n = arg.toInt(); i < n; ++i)
            answer += u' ' + QString::number(GenerateRecordId(QString(), 0));
        return answer;
    }
    if (command == QLatin1String("temp"))
        return QStringLiteral("ok ") + QString::number(GenerateRecordId(QString(), 1));
    if (command == QLatin1String("lock"))
        return QStringLiteral("ok ") + QString::number(LockRecord(arg));
    if (command == QLatin1String("unlock")) {
        UnlockRecord(arg.toLongLong());
        return QStringLiteral("ok");
    }
    if (command == QLatin1String("hold")) {
        pdm.KorvexDB.StartTransaction();
        return QStringLiteral("ok");
    }
    if (command == QLatin1String("endhold")) {
        pdm.KorvexDB.Rollback();
        return QStringLiteral("ok");
    }
    if (command == QLatin1String("release")) {
        ReleaseConnection();
        return QStringLiteral("ok");
    }
    if (command == QLatin1String("set")) {
        const QString name = words.value(1);
        const int value = words.value(2).toInt();
        if (name == QLatin1String("gateattempts"))
            ConnectionLimits().GateAttempts = value;
        else if (name == QLatin1String("lockattempts"))
            ConnectionLimits().LockAttempts = value;
        else if (name == QLatin1String("lockpause"))
            ConnectionLimits().LockPauseMs = value;
        else if (name == QLatin1String("releaseretry"))
            ConnectionLimits().ReleaseRetryMs = value;
        else if (name == QLatin1String("busytimeout"))
            pdm.KorvexDB.SetBusyTimeout(value);
        else
            return QStringLiteral("error unknown limit ") + name;
        return QStringLiteral("ok");
    }
    return QStringLiteral("error unknown command ") + command;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    AgentDialogs dialogs;
    Dialogs::install(&dialogs);
    TPDM pdm;

    std::string line;
    while (std::getline(std::cin, line)) {
        const QStringList words = QString::fromStdString(line).trimmed().split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        if (words.first() == QLatin1String("quit"))
            std::_Exit(0);
        dialogs.messages.clear();
        QString answer;
        try {
            answer = run(pdm, dialogs, words);
        } catch (const Exception &e) {
            answer = QStringLiteral("error ") + e.Message();
        } catch (const std::exception &e) {
            answer = QStringLiteral("error ") + QString::fromLocal8Bit(e.what());
        }
        std::cout << answer.toStdString() << std::endl;
    }
    return 0;
}
