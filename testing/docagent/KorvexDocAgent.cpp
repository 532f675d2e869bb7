// A document workstation on a company database, driven one command per line on standard input, one answer each:
//   connect <file>                  connect and claim a connection number          ok | fail <messages>
//   connect-server <host> <port> <database> <user>   the same on a company on a server
//   type <transid>                  the document type of the next commands         ok
//   save <n> <rows> <item,item,..>  save n new documents: the header's party 501    ok <id>:<number> ...
//                                   and <rows> grid rows on the items in turn;      (each written when committed;
//                                                                                   a failure appends " error ...")
//   edit <qty> <id> <id> ...        load stored documents, set every row's qty      ok
//   enter <field>=<value> ...       save one new document of these header fields   ok <id>
//                                   (a value percent-encoded; <text>@<id> picks a master row; <field>:<row> is a
//                                   grid row's field)
//   statements                      SQL statements of the last save                ok <count>
// A held document is loaded outside any transaction and kept, as an entry window holds the document it shows;
// the commands on it write in a transaction of their own, and a refused one keeps the document as it was:
//   hold <id>                       load the stored document and hold it           ok <rows>
//   held-qty <qty>                  set every row's qty of the held document       ok
//   held-deleterow <row>            delete a grid row of the held document          ok
//   held-save                       save the held document and its master rows     ok
//   held-delete                     delete the held document and reverse its masters  ok
//   held-values                     the held document's qty of every row           ok <qty>,<qty>,..
//   edit-held <qty> <id> <id> ...   for each: hold, set every row's qty, save; a    ok <refusals>
//                                   refused save holds the document again and retries
//   quit                            end at once
// A command that raises answers "error <message>".
//
// Every save and edit runs in one transaction through the headless document (validation, store, numbers, master
// rows), as the entry window runs one. For the crash
// tests, the environment setting KORVEX_DOCAGENT_KILL_AT=k makes the agent kill itself with SIGKILL just before
// the k-th SQL statement counted over its saves and edits (from the first save's BEGIN): a k within one save's
// count stops that save at that statement, a larger k some saves later.
#include "docstore/uDbCall.h"
#include "docstore/uMDMap.h"
#include "docstore/uStoreData.h"
#include "foundation/UPDM.h"
#include "foundation/uConnection.h"
#include "platform/Dialogs.h"
#include "testing/AgentDialogs.h"
#include "platform/Exception.h"
#include "platform/SqlDialect.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"

#include <QCoreApplication>
#include <QStringList>
#include <QUrl>

#include <csignal>
#include <functional>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include <sqlite3.h>
#include <unistd.h>

namespace {

struct Counter
{
    bool counting = false;
    long total = 0;     // over every save and edit
    long lastSave = 0;  // of the last one
    long killAt = 0;    // 0: never
};
Counter counter;

void CountStatement()
{
    if (!counter.counting)
        return;
    ++counter.total;
    ++counter.lastSave;
    if (counter.killAt > 0 && counter.total == counter.killAt)
        ::kill(::getpid(), SIGKILL);
}

int OnStatement(unsigned, void *, void *, void *)
{
    CountStatement();
    return 0;
}

class Workstation
{
public:
    TPDM pdm;
    AgentDialogs dialogs;
    bool streamed = false; // the command wrote the beginning of its answer already

    QString Run(const QStringList &words)
    {
        const QString command = words.value(0);
        if (command == QLatin1String("connect")) {
            if (!pdm.Connect(QStringLiteral("DOCAGENT"), words.mid(1).join(u' ')) || !RegisterConnection())
                return QStringLiteral("fail ") + dialogs.messages.join(u'|');
            sqlite3_trace_v2(pdm.KorvexDB.Handle(), SQLITE_TRACE_STMT, OnStatement, nullptr);
            return QStringLiteral("ok");
        }
        if (command == QLatin1String("connect-server")) {
            TDatabase::ServerSource source;
            source.host = words.value(1);
            source.port = words.value(2).toInt();
            source.database = words.value(3);
            source.user = words.value(4);
            if (!pdm.ConnectServer(QStringLiteral("DOCAGENT"), source) || !RegisterConnection())
                return QStringLiteral("fail ") + dialogs.messages.join(u'|');
            pdm.KorvexDB.SetServerStatementHook(CountStatement);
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
            // Each document is reported as soon as it is committed, so that a killed agent has told what it kept.
            std::cout << "ok" << std::flush;
            streamed = true;
            for (int i = 0; i < n; ++i)
                std::cout << ' ' << SaveNew(rows, items).toStdString() << std::flush;
            return QString();
        }
        if (command == QLatin1String("edit")) {
            for (const QString &id : words.mid(2))
                Edit(id.toDouble(), words.value(1));
            return QStringLiteral("ok");
        }
        if (command == QLatin1String("hold")) {
            Hold(words.value(1).toDouble());
            return QStringLiteral("ok ") + QString::number(doc->Store->GetFrameRowCount(2));
        }
        if (command == QLatin1String("held-qty")) {
            SetQty(words.value(1));
            return QStringLiteral("ok");
        }
        if (command == QLatin1String("held-deleterow")) {
            doc->Store->DeleteRow(2, words.value(1).toInt());
            return QStringLiteral("ok");
        }
        if (command == QLatin1String("held-save")) {
            OnHeld([&] { doc->SaveDocument(); });
            return QStringLiteral("ok");
        }
        if (command == QLatin1String("held-delete")) {
            OnHeld([&] {
                doc->Store->Delete();
                doc->MDMap->UpdateMasters();
            });
            return QStringLiteral("ok");
        }
        if (command == QLatin1String("held-values")) {
            QStringList values;
            for (int r = 1; r <= doc->Store->GetFrameRowCount(2); ++r)
                values << doc->Store->GetFieldValue(QStringLiteral("qty"), r);
            return QStringLiteral("ok ") + values.join(u',');
        }
        if (command == QLatin1String("edit-held")) {
            int refusals = 0;
            for (const QString &id : words.mid(2)) {
                for (;;) {
                    Hold(id.toDouble());
                    SetQty(words.value(1));
                    try {
                        OnHeld([&] { doc->SaveDocument(); });
                        break;
                    } catch (const Exception &e) {
                        if (e.Message() != TStoreData::ChangedElsewhereText())
                            throw;
                        ++refusals;
                    }
                }
            }
            return QStringLiteral("ok ") + QString::number(refusals);
        }
        if (command == QLatin1String("enter")) {
            const double id = Store([&] {
                for (const QString &pair : words.mid(1)) {
                    const QString field = pair.section(u'=', 0, 0);
                    const QString name = field.section(u':', 0, 0);
                    const int row = field.contains(u':') ? field.section(u':', 1).toInt() : 1;
                    const QString value = QUrl::fromPercentEncoding(pair.section(u'=', 1).toUtf8());
                    const qsizetype at = value.lastIndexOf(u'@');
                    if (at > 0)
                        doc->Store->StoreFieldByName(name, row, value.left(at), QString(), value.mid(at + 1).toDouble(), 0, 0);
                    else
                        doc->Store->StoreFieldByName(name, row, value);
                }
            });
            return QStringLiteral("ok ") + QString::number(qint64(id));
        }
        if (command == QLatin1String("statements"))
            return QStringLiteral("ok ") + QString::number(counter.lastSave);
        return QStringLiteral("error unknown command ") + command;
    }

private:
    std::unique_ptr<TDbCall> doc;

    void SetType(const QString &transId)
    {
        doc = std::make_unique<TDbCall>();
        doc->DatabaseName = pdm.DatabaseName;
        doc->SetTransId(transId);
    }

    // The document and its master rows in one transaction, validated and saved by the headless document; an
    // invalid document is an error. An edit loads the stored document inside the same transaction, so no other
    // workstation's edit of it falls between the values it reverses and its save. Answers the saved record id.
    double Store(const std::function<void()> &prepare)
    {
        if (!doc)
            throw Exception(QStringLiteral("no document type"));
        counter.lastSave = 0;
        counter.counting = true;
        double id = 0;
        try {
            TransactionGuard tx(pdm.KorvexDB);
            prepare();
            doc->Store->RowIdTable.clear();
            doc->SaveDocument();
            if (!doc->ValidationText.isEmpty())
                throw Exception(doc->ValidationText);
            // The store keeps the record ids it wrote: the main table's row 1 is the document.
            for (const QString &line : std::as_const(doc->Store->RowIdTable))
                if (line.left(3).trimmed() == QLatin1String("1")
                    && line.mid(23).compare(doc->Store->MainTable, Qt::CaseInsensitive) == 0) {
                    id = line.mid(8, 15).trimmed().toDouble();
                    break;
                }
            tx.Commit();
        } catch (...) {
            counter.counting = false;
            doc->ResetDocument();
            throw;
        }
        counter.counting = false;
        doc->ResetDocument();
        return id;
    }

    QString SaveNew(int rows, const QStringList &items)
    {
        const double id = Store([&] {
            TStoreData &s = *doc->Store;
            s.StoreFieldByName(QStringLiteral("docno"), 1, QString()); // numbered by the save
            s.StoreFieldByName(QStringLiteral("party"), 1, QStringLiteral("Acme"), QString(), 501, 0, 0);
            for (int r = 1; r <= rows; ++r) {
                s.AppendEmptyRow(2);
                s.StoreFieldByName(QStringLiteral("item"), r, items.value((r - 1) % items.size()));
                s.StoreFieldByName(QStringLiteral("qty"), r, QString::number(r % 9 + 1));
            }
        });
        TQuery q(nullptr, pdm.DatabaseName);
        q.SetSQL(QStringLiteral("select docno from ") + SqlDialect::quoteIdent(doc->Store->MainTable) + QStringLiteral(" where ")
                 + SqlDialect::quoteIdent(doc->Store->MainTable + QStringLiteral("id")) + QStringLiteral(" = :i"));
        q.ParamByName(QStringLiteral("i")).SetValue(id);
        q.Open();
        return QString::number(qint64(id)) + u':' + (q.Eof() ? QString() : q.Fields(0).AsString());
    }

    void Hold(double id)
    {
        if (!doc)
            throw Exception(QStringLiteral("no document type"));
        doc->ResetDocument();
        doc->LoadRecord(id);
    }

    void SetQty(const QString &qty)
    {
        for (int r = 1; r <= doc->Store->GetFrameRowCount(2); ++r)
            if (doc->Store->IndexOfField(QStringLiteral("qty"), r) >= 0)
                doc->Store->StoreFieldByName(QStringLiteral("qty"), r, qty);
    }

    // One write of the held document in a transaction of its own, as the entry window runs it: a failure rolls
    // back and puts the document back as it was before, with nothing gathered for the masters.
    void OnHeld(const std::function<void()> &write)
    {
        if (!doc)
            throw Exception(QStringLiteral("no document type"));
        const TStoreSnapshot before = doc->Store->Snapshot();
        try {
            TransactionGuard tx(pdm.KorvexDB);
            write();
            if (!doc->ValidationText.isEmpty())
                throw Exception(doc->ValidationText);
            tx.Commit();
        } catch (...) {
            doc->Store->Restore(before);
            doc->MDMap->ClearTargets();
            throw;
        }
        doc->ResetDocument();
    }

    void Edit(double id, const QString &qty)
    {
        Store([&] {
            doc->LoadRecord(id);
            for (int r = 1; r <= doc->Store->GetFrameRowCount(2); ++r)
                doc->Store->StoreFieldByName(QStringLiteral("qty"), r, qty);
        });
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
        if (ws.streamed && !answer.isEmpty())
            answer.prepend(u' ');
        ws.streamed = false;
        std::cout << answer.toStdString() << std::endl;
    }
    return 0;
}
