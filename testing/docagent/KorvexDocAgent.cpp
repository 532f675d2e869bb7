// A document workstation on a company database, driven one command per line on standard input, one answer each:
//   connect <file>                  connect and claim a connection number          ok | fail <messages>
//   type <transid>                  the document type of the next commands         ok
//   save <n> <rows> <item,item,..>  save n new documents: the header's party 501    ok <id>:<number> ...
//                                   and <rows> grid rows on the items in turn
//   edit <qty> <id> <id> ...        load stored documents, set every row's qty      ok
//   statements                      SQL statements of the last save                ok <count>
//   quit                            end at once
// A command that raises answers "error <message>".
//
// Every save and edit runs in one transaction with its master rows, as the entry window runs one. For the crash
// tests, the environment setting KORVEX_DOCAGENT_KILL_AT=k makes the agent kill itself with SIGKILL just before
// the k-th SQL statement counted over its saves and edits (from the first save's BEGIN): a k within one save's
// count stops that save at that statement, a larger k some saves later.
#include "docstore/uMDMap.h"
#include "docstore/uStoreData.h"
#include "foundation/UPDM.h"
#include "foundation/uConnection.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"

#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <functional>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include <sqlite3.h>
#include <unistd.h>

namespace {

class AgentDialogs : public Dialogs
{
public:
    QStringList messages;

    void ShowMessage(const QString &text) override { messages << text; }
    int MessageDlg(const QString &text, TMsgDlgType, TMsgDlgButtons) override
    {
        messages << text;
        return mrCancel;
    }
    bool InputQuery(const QString &, const QString &, QString &) override { return false; }
    QString OpenFileName(const QString &, const QString &, const QString &) override { return QString(); }
    QString SaveFileName(const QString &, const QString &, const QString &) override { return QString(); }
};

struct Counter
{
    bool counting = false;
    long total = 0;     // over every save and edit
    long lastSave = 0;  // of the last one
    long killAt = 0;    // 0: never
};
Counter counter;

int OnStatement(unsigned, void *, void *, void *)
{
    if (!counter.counting)
        return 0;
    ++counter.total;
    ++counter.lastSave;
    if (counter.killAt > 0 && counter.total == counter.killAt)
        ::kill(::getpid(), SIGKILL);
    return 0;
}

class Workstation
{
public:
    TPDM pdm;
    AgentDialogs dialogs;
    std::unique_ptr<TStoreData> store;
    std::unique_ptr<TMDMap> map;

    QString Run(const QStringList &words)
    {
        const QString command = words.value(0);
        if (command == QLatin1String("connect")) {
            if (!pdm.Connect(QStringLiteral("DOCAGENT"), words.mid(1).join(u' ')) || !RegisterConnection())
                return QStringLiteral("fail ") + dialogs.messages.join(u'|');
            sqlite3_trace_v2(pdm.KorvexDB.Handle(), SQLITE_TRACE_STMT, OnStatement, nullptr);
            return QStringLiteral("ok");
        }
        if (command == QLatin1String("type")) {
            SetType(words.value(1));
            return QStringLiteral("ok");
        }
        if (command == QLatin1String("save")) {
            const int n = words.value(1).toInt();
            const int rows = words.value(2).toInt();
            const QStringList items = words.value(3).split(u',', Qt::SkipEmptyParts);
            QString answer = QStringLiteral("ok");
            for (int i = 0; i < n; ++i)
                answer += u' ' + SaveNew(rows, items);
            return answer;
        }
        if (command == QLatin1String("edit")) {
            for (const QString &id : words.mid(2))
                Edit(id.toDouble(), words.value(1));
            return QStringLiteral("ok");
        }
        if (command == QLatin1String("statements"))
            return QStringLiteral("ok ") + QString::number(counter.lastSave);
        return QStringLiteral("error unknown command ") + command;
    }

private:
    // The store and the master-detail engine of a type, set up as their owner sets them up.
    void SetType(const QString &transId)
    {
        store = std::make_unique<TStoreData>();
        store->SetDatabaseName(pdm.DatabaseName);
        store->UserName = QStringLiteral("agent");
        TQuery q(nullptr, pdm.DatabaseName);
        q.SetSQL(QStringLiteral("select TableName, TrackChanges from TRANSDEFMASTER where transid = :t"));
        q.ParamByName(QStringLiteral("t")).SetValue(transId);
        q.Open();
        if (q.Eof())
            throw Exception(QStringLiteral("no document type ") + transId);
        store->TrackChanges = q.FieldByName(QStringLiteral("TrackChanges")).AsString() == QLatin1String("T");
        const QString mainTable = q.FieldByName(QStringLiteral("TableName")).AsString().section(u',', 0, 0);
        store->SetTransId(transId);
        store->SetMainTable(mainTable);
        store->SetSiteNo(1);
        map = std::make_unique<TMDMap>();
        map->DatabaseName = pdm.DatabaseName;
        map->LoadUpdateDetails(transId, store->AllDefinitions);
        store->MDMap = map.get();
    }

    // The document and its master rows in one transaction; a failure leaves the document as it was. An edit
    // loads the stored document inside the same transaction, so no other workstation's edit of it falls between
    // the values it reverses and its save.
    void Store(const std::function<void()> &prepare = {})
    {
        const TStoreSnapshot before = store->Snapshot();
        counter.lastSave = 0;
        counter.counting = true;
        try {
            TransactionGuard tx(pdm.KorvexDB);
            if (prepare)
                prepare();
            store->Save();
            map->UpdateMasters();
            tx.Commit();
        } catch (...) {
            counter.counting = false;
            map->ClearTargets();
            store->Restore(before);
            throw;
        }
        counter.counting = false;
    }

    QString SaveNew(int rows, const QStringList &items)
    {
        store->Clear();
        store->KeptSequenceFields.clear();
        store->StoreFieldByName(QStringLiteral("docno"), 1, QString()); // numbered by the save
        store->StoreFieldByName(QStringLiteral("party"), 1, QStringLiteral("Acme"), QString(), 501, 0, 0);
        for (int r = 1; r <= rows; ++r) {
            store->AppendEmptyRow(2);
            store->StoreFieldByName(QStringLiteral("item"), r, items.value((r - 1) % items.size()));
            store->StoreFieldByName(QStringLiteral("qty"), r, QString::number(r % 9 + 1));
        }
        Store();
        const QString answer = QString::number(qint64(store->SavedMainRecordId)) + u':'
                               + store->GetFieldValue(QStringLiteral("docno"), 1);
        store->AcceptChanges();
        return answer;
    }

    void Edit(double id, const QString &qty)
    {
        Store([&] {
            store->Clear();
            store->Load(id);
            for (int r = 1; r <= store->GetFrameRowCount(2); ++r)
                store->StoreFieldByName(QStringLiteral("qty"), r, qty);
        });
        store->AcceptChanges();
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    counter.killAt = qEnvironmentVariableIntValue("KORVEX_DOCAGENT_KILL_AT");
    Workstation ws;
    Dialogs::install(&ws.dialogs);

    std::string line;
    while (std::getline(std::cin, line)) {
        const QStringList words = QString::fromStdString(line).trimmed().split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        if (words.first() == QLatin1String("quit"))
            std::_Exit(0);
        ws.dialogs.messages.clear();
        QString answer;
        try {
            answer = ws.Run(words);
        } catch (const Exception &e) {
            answer = QStringLiteral("error ") + e.Message();
        } catch (const std::exception &e) {
            answer = QStringLiteral("error ") + QString::fromLocal8Bit(e.what());
        }
        std::cout << answer.toStdString() << std::endl;
    }
    return 0;
}
