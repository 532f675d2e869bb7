// Whole saves (document rows, numbers, record ids, master rows) against a workstation killed with SIGKILL at any
// statement of a save, and against eight workstations saving and editing at once. The workstations are
// KorvexDocAgent processes on a real company file, and on the same company carried to the PostgreSQL server of the
// run.
#include "docstore/tests/DocTypeFixture.h"
#include "docstore/uStoreData.h"
#include "testing/AgentProcess.h"
#include "testing/BothEngines.h"
#include "testing/TestServer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QSet>

#include <iostream>
#include <random>

#ifndef KORVEX_DOCAGENT
#error "KORVEX_DOCAGENT names the document agent program"
#endif

namespace {

const QString Items = QStringLiteral("I0,I1,I2,I3,I4");

// One workstation: a document agent answering one line per command, killing itself before the statement
// killAt of its saves when that is not 0.
class DocAgent : public AgentProcess
{
public:
    explicit DocAgent(long killAt = 0) : AgentProcess(QStringLiteral(KORVEX_DOCAGENT), Settings(killAt)) {}

private:
    static QProcessEnvironment Settings(long killAt)
    {
        QProcessEnvironment env;
        if (killAt > 0)
            env.insert(QStringLiteral("KORVEX_DOCAGENT_KILL_AT"), QString::number(killAt));
        return env;
    }
};

// "ok id:number id:number ..." as (id, number) pairs.
QList<QPair<QString, QString>> Saved(const QString &answer)
{
    QList<QPair<QString, QString>> out;
    EXPECT_TRUE(answer.startsWith(QLatin1String("ok")) && !answer.contains(QLatin1String(" error ")))
        << answer.toStdString();
    for (const QString &w : answer.mid(2).split(u' ', Qt::SkipEmptyParts))
        out.append({w.section(u':', 0, 0), w.section(u':', 1)});
    return out;
}

class DocAgentTest : public ::testing::TestWithParam<Engine>
{
protected:
    void SetUp() override
    {
        if (GetParam() == Engine::Server) {
            QString whyNot;
            if (!TestServer::Available(&whyNot))
                GTEST_SKIP() << whyNot.toStdString();
        }
        DocTypeFixture::Type t;
        t.transId = QStringLiteral("KD");
        t.trackChanges = trackChanges;
        DocTypeFixture::Frame head{QStringLiteral("Head"), QStringLiteral("KDMAIN"), false, 0, true, {}};
        DocTypeFixture::Field docno{QStringLiteral("docno"), u'c', 20};
        docno.mode = QStringLiteral("AutoGenerate");
        head.fields = {docno, {QStringLiteral("party"), u'c', 50, 0, true, QStringLiteral("PARTY"), QStringLiteral("name"), true}};
        DocTypeFixture::Frame grid{QStringLiteral("Lines"), QStringLiteral("KDDTL"), true, 0, true, {}};
        grid.fields = {{QStringLiteral("item"), u'c', 30}, {QStringLiteral("qty"), u'n', 10, 0}};
        t.frames = {head, grid};
        fx.Install(t);
        fx.AddSequence(QStringLiteral("KD"), QStringLiteral("docno"), QStringLiteral("KD/"), 0, true);
        fx.AddInputSql(QStringLiteral("KD"), QStringLiteral("party"), QStringLiteral("Select PARTYid, name from PARTY order by name"));
        fx.Exec("Create Table [ITEMMAST] (ITEMMASTid Double, code Text(30), qtyin Double, "
                "Constraint QPKITEMMASTid Primary Key(ITEMMASTid))");
        for (int i = 0; i < 5; ++i)
            fx.Exec("insert into ITEMMAST (ITEMMASTid, code, qtyin) values (:k, :c, 0)",
                    {{"k", i + 1}, {"c", QStringLiteral("I%1").arg(i)}});
        fx.Exec("Create Table [PARTYCNT] (PARTYCNTid Double, partyid Double, docs Double, "
                "Constraint QPKPARTYCNTid Primary Key(PARTYCNTid))");
        fx.Exec("insert into PARTYCNT (PARTYCNTid, partyid, docs) values (1, 501, 0)");
        const QList<QStringList> rules{{"ITEMMAST", "code", "item", "qtyin", "qty", "0"},
                                       {"PARTYCNT", "partyid", "party", "docs", "", "4"}};
        int key = 700000;
        for (const QStringList &r : rules)
            fx.Exec("insert into UPDATEDETAILS (Updatedetailsid, Transid, MasterTable, MasterSearchField, "
                    "MasterLinkField, MasterFieldName, DetailFieldName, UpdateType, Masterid, TreeUpdate) values "
                    "(:k, 'KD', :t, :s, :l, :c, :d, :u, 'KD', 'F')",
                    {{"k", ++key}, {"t", r[0]}, {"s", r[1]}, {"l", r[2]}, {"c", r[3]}, {"d", r[4]}, {"u", r[5]}});
        if (GetParam() == Engine::Server) {
            server = std::make_unique<TestServer>();
            fx.MoveToServer(server->Source());
            const TDatabase::ServerSource src = server->Source();
            connect = QStringLiteral("connect-server %1 %2 %3 %4").arg(src.host).arg(src.port).arg(src.database, src.user);
        } else {
            connect = "connect " + fx.Db().FilePath();
        }
    }

    void Start(DocAgent &agent)
    {
        ASSERT_EQ(agent.Ask(connect), "ok");
        ASSERT_EQ(agent.Ask("type KD"), "ok");
    }

    std::vector<std::unique_ptr<DocAgent>> StartAgents(int n)
    {
        std::vector<std::unique_ptr<DocAgent>> ws;
        for (int i = 0; i < n; ++i) {
            ws.push_back(std::make_unique<DocAgent>());
            Start(*ws.back());
        }
        return ws;
    }

    // All save n documents of five rows at once; saved[i] gets what agent i saved.
    void SaveOnEach(std::vector<std::unique_ptr<DocAgent>> &ws, int n, QList<QPair<QString, QString>> *saved)
    {
        for (auto &a : ws)
            a->Send("save " + QString::number(n) + " 5 " + Items);
        for (size_t i = 0; i < ws.size(); ++i)
            saved[i] = Saved(ws[i]->Answer());
    }

    QString IntegrityCheck()
    {
        if (fx.OnServer())
            return QStringLiteral("ok"); // the server keeps its own pages whole
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(fx.Db().Handle(), "PRAGMA integrity_check", -1, &st, nullptr);
        QString answer;
        if (sqlite3_step(st) == SQLITE_ROW)
            answer = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return answer;
    }

    // Everything a committed save leaves, and nothing a killed one leaves behind.
    void ExpectConsistent(int rowsPerDocument)
    {
        EXPECT_EQ(IntegrityCheck(), "ok");
        EXPECT_EQ(fx.Value("select count(*) from KDMAIN m where (select count(*) from KDDTL d where d.KDMAINid = "
                           "m.KDMAINid) <> :n",
                           {{"n", rowsPerDocument}})
                      .toInt(),
                  0)
            << "a header without all its rows";
        EXPECT_EQ(fx.Value("select count(*) from KDDTL where KDMAINid not in (select KDMAINid from KDMAIN)").toInt(), 0)
            << "a row without its header";
        EXPECT_EQ(fx.Value("select count(*) from ITEMMAST i where qtyin <> coalesce((select sum(qty) from KDDTL d "
                           "where d.item = i.code), 0)")
                      .toInt(),
                  0)
            << "an item total that is not the sum of its rows";
        EXPECT_EQ(fx.Value("select docs from PARTYCNT").toInt(), fx.Count("KDMAIN"));
        EXPECT_EQ(fx.Value("select count(*) - count(distinct docno) from KDMAIN").toInt(), 0) << "a number twice";
        EXPECT_EQ(fx.Value("select count(*) - count(distinct id) from (select KDMAINid as id from KDMAIN union all "
                           "select KDDTLid from KDDTL) as ids")
                      .toInt(),
                  0)
            << "a record id twice";
        const qint64 lastNo = fx.Value("select LastNo from SEQUENCE where TransType = 'KD'").toLongLong();
        for (const QVariantMap &r : fx.Rows("select docno from KDMAIN"))
            EXPECT_LT(r.value("docno").toString().mid(3).toLongLong(), lastNo + 1) << r.value("docno").toString().toStdString();
    }

    DocTypeFixture fx;
    std::unique_ptr<TestServer> server;
    QString connect; // the agents' command that connects them to the company
    bool trackChanges = false;
};

// Two workstations holding one stored document loaded outside any transaction, as two entry windows do.
class HeldDocumentTest : public DocAgentTest
{
protected:
    HeldDocumentTest() { trackChanges = true; }

    void SetUp() override
    {
        DocAgentTest::SetUp();
        if (IsSkipped())
            return;
        DocAgent first;
        Start(first);
        const auto saved = Saved(first.Ask("save 1 3 I0,I1,I2"));
        ASSERT_EQ(saved.size(), 1);
        id = saved.first().first;
    }

    // Everything the document's writes change: rows, masters, history, numbers.
    QString Stored()
    {
        QStringList out;
        for (const char *sql : {"select * from KDMAIN order by KDMAINid", "select * from KDDTL order by KDDTLid",
                                "select code, qtyin from ITEMMAST order by code", "select docs from PARTYCNT",
                                "select recordid, fieldname, modno, rowno, newvalue, oldvalue, delflag, transdeleted "
                                "from KDHISTORY order by HISTORYID",
                                "select TransType, LastNo from SEQUENCE"}) {
            for (const QVariantMap &r : fx.Rows(QString::fromLatin1(sql))) {
                QStringList cells;
                for (auto it = r.begin(); it != r.end(); ++it)
                    cells << it.key() + u'=' + it.value().toString();
                out << cells.join(u' ');
            }
            out << QStringLiteral("--");
        }
        return out.join(u'\n');
    }

    void ExpectRefused(DocAgent &agent, const QString &command)
    {
        EXPECT_EQ(agent.Ask(command), "error " + TStoreData::ChangedElsewhereText());
    }

    QString id;
};

TEST_P(DocAgentTest, KilledAtAnyStatementOfASaveLeavesWholeDocuments)
{
    // The statements of one save of a header and 50 rows.
    long perSave = 0;
    {
        DocAgent agent;
        Start(agent);
        ASSERT_EQ(Saved(agent.Ask("save 1 50 " + Items)).size(), 1);
        const QString answer = agent.Ask("statements");
        ASSERT_TRUE(answer.startsWith(QLatin1String("ok "))) << answer.toStdString();
        perSave = answer.mid(3).toLong();
    }
    ASSERT_GT(perSave, 50);
    ExpectConsistent(50);

    unsigned seed = std::random_device{}();
    if (qEnvironmentVariableIsSet("KORVEX_KILL_SEED"))
        seed = unsigned(qEnvironmentVariableIntValue("KORVEX_KILL_SEED"));
    std::cout << "kill seed " << seed << " (KORVEX_KILL_SEED repeats it), " << perSave << " statements a save"
              << std::endl;
    std::mt19937 random(seed);
    // A sweep over one save (its BEGIN, points between, its COMMIT), then random points some saves later.
    QList<long> points{1, 2, perSave / 4, perSave / 2, 3 * perSave / 4, perSave - 1, perSave};
    for (int i = 0; i < 3; ++i)
        points << long(std::uniform_int_distribution<long>(1, 3 * perSave)(random));
    for (long k : points) {
        SCOPED_TRACE("killed before statement " + std::to_string(k));
        const int before = fx.Count("KDMAIN");
        {
            DocAgent agent(k);
            Start(agent);
            EXPECT_EQ(agent.Ask("save 5 50 " + Items), "died");
            EXPECT_TRUE(agent.KilledBySignal());
            // Every document the agent reported committed is kept, and no other one.
            const auto kept = Saved(agent.Pending());
            EXPECT_EQ(fx.Count("KDMAIN") - before, kept.size());
            for (const auto &[id, number] : kept)
                EXPECT_EQ(fx.Value("select docno from KDMAIN where KDMAINid = :i", {{"i", id.toDouble()}}).toString(), number);
            if (k <= perSave / 2)
                EXPECT_TRUE(kept.isEmpty()) << "killed inside the first save";
        }
        ExpectConsistent(50);
        DocAgent next;
        Start(next);
        EXPECT_EQ(Saved(next.Ask("save 1 50 " + Items)).size(), 1);
        ExpectConsistent(50);
    }
}

TEST_P(DocAgentTest, EightWorkstationsSaveAndEditAtOnce)
{
    constexpr int agents = 8;
    std::vector<std::unique_ptr<DocAgent>> ws = StartAgents(agents);
    QList<QPair<QString, QString>> saved[agents];
    SaveOnEach(ws, 25, saved);
    // Each edits five documents of its neighbour while all save their second half.
    for (int i = 0; i < agents; ++i) {
        QStringList ids;
        for (int d = 0; d < 5; ++d)
            ids << saved[(i + 1) % agents].value(d * 5).first;
        ws[size_t(i)]->Send("edit " + QString::number(i + 2) + u' ' + ids.join(u' '));
        ws[size_t(i)]->Send("save 25 5 " + Items);
    }
    for (int i = 0; i < agents; ++i) {
        EXPECT_EQ(ws[size_t(i)]->Answer(), "ok");
        saved[i] += Saved(ws[size_t(i)]->Answer());
    }
    QSet<QString> numbers;
    for (const auto &list : saved) {
        EXPECT_EQ(list.size(), 50);
        for (const auto &[id, number] : list) {
            numbers << number;
            EXPECT_EQ(fx.Value("select docno from KDMAIN where KDMAINid = :i", {{"i", id.toDouble()}}).toString(), number);
        }
    }
    EXPECT_EQ(numbers.size(), 400);
    EXPECT_EQ(fx.Count("KDMAIN"), 400);
    EXPECT_EQ(fx.Value("select docs from PARTYCNT").toInt(), 400);
    ExpectConsistent(5);
    // The edits moved the totals away from the saved quantities.
    EXPECT_NE(fx.Value("select sum(qtyin) from ITEMMAST").toInt(), 400 * (2 + 3 + 4 + 5 + 6));
}

TEST_P(HeldDocumentTest, SecondWriteOfADocumentChangedElsewhereIsRefused)
{
    struct Case
    {
        const char *name;
        QStringList first, second; // commands of the two workstations after both hold the document
        int rowsAfter;             // rows the document keeps after the first write alone (0: gone)
    };
    const Case cases[] = {
        {"both edit", {"held-qty 7", "held-save"}, {"held-qty 9", "held-save"}, 3},
        {"both delete", {"held-delete"}, {"held-delete"}, 0},
        {"one deletes, the other saves", {"held-delete"}, {"held-qty 9", "held-save"}, 0},
        {"both delete the same row", {"held-deleterow 2", "held-save"}, {"held-deleterow 2", "held-save"}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the one stored document.
        fx.Exec("delete from KDHISTORY");
        DocAgent a, b;
        Start(a);
        Start(b);
        ASSERT_EQ(a.Ask("hold " + id), "ok 3");
        ASSERT_EQ(b.Ask("hold " + id), "ok 3");
        for (const QString &command : c.first)
            ASSERT_EQ(a.Ask(command), "ok") << command.toStdString();
        const QString afterFirst = Stored();
        for (int k = 0; k + 1 < c.second.size(); ++k)
            ASSERT_EQ(b.Ask(c.second[k]), "ok");
        ExpectRefused(b, c.second.last());
        EXPECT_EQ(Stored(), afterFirst);
        EXPECT_EQ(fx.Count("KDMAIN"), c.rowsAfter > 0 ? 1 : 0);
        EXPECT_EQ(fx.Count("KDDTL"), c.rowsAfter);
        ExpectConsistent(c.rowsAfter);

        if (c.rowsAfter > 0) {
            // The refused workstation keeps what it typed; after holding the document again its save goes through.
            if (c.second.first().startsWith(QLatin1String("held-qty")))
                EXPECT_EQ(b.Ask("held-values"), "ok 9,9,9");
            ASSERT_EQ(b.Ask("hold " + id), "ok " + QString::number(c.rowsAfter));
            const QList<QVariantMap> before = fx.Rows("select qty from KDDTL order by KDDTLid");
            ASSERT_EQ(b.Ask("held-qty 4"), "ok");
            ASSERT_EQ(b.Ask("held-save"), "ok");
            ExpectConsistent(c.rowsAfter);
            EXPECT_EQ(fx.Value("select sum(qty) from KDDTL").toInt(), 4 * c.rowsAfter);
            // Its history tells the values the first workstation stored as the old ones.
            for (int r = 0; r < before.size(); ++r)
                if (before[r].value("qty").toInt() != 4)
                    EXPECT_EQ(fx.Value("select count(*) from KDHISTORY where modno = (select max(modno) from KDHISTORY) "
                                       "and fieldname = 'qty' and rowno = :r and oldvalue = :o and newvalue = '4'",
                                       {{"r", r + 1}, {"o", before[r].value("qty").toString()}})
                                  .toInt(),
                              1)
                        << "row " << r + 1;
        }
        // Back to the document as the fixture saved it.
        fx.Exec("delete from KDDTL");
        fx.Exec("delete from KDMAIN");
        fx.Exec("update ITEMMAST set qtyin = 0");
        fx.Exec("update PARTYCNT set docs = 0");
        DocAgent again;
        Start(again);
        const auto saved = Saved(again.Ask("save 1 3 I0,I1,I2"));
        ASSERT_EQ(saved.size(), 1);
        id = saved.first().first;
    }
}

TEST_P(DocAgentTest, EightWorkstationsEditDocumentsTheyLoadedBeforeTheirTransaction)
{
    constexpr int agents = 8;
    std::vector<std::unique_ptr<DocAgent>> ws = StartAgents(agents);
    QList<QPair<QString, QString>> saved[agents];
    SaveOnEach(ws, 10, saved);
    // Each edits the first five documents of its neighbour and of the neighbour after it: every document is
    // edited by two workstations at once, each from the document as it loaded it outside its transaction.
    for (int i = 0; i < agents; ++i) {
        QStringList ids;
        for (int d = 0; d < 5; ++d)
            ids << saved[(i + 1) % agents].value(d).first << saved[(i + 2) % agents].value(d).first;
        ws[size_t(i)]->Send("edit-held " + QString::number(i + 2) + u' ' + ids.join(u' '));
    }
    for (int i = 0; i < agents; ++i)
        EXPECT_TRUE(ws[size_t(i)]->Answer(60000).startsWith(QLatin1String("ok ")));
    EXPECT_EQ(fx.Count("KDMAIN"), 80);
    ExpectConsistent(5);
    // Each of the 40 edited documents holds one workstation's quantity in all its rows; the others theirs.
    EXPECT_EQ(fx.Value("select count(*) from (select KDMAINid from KDDTL group by KDMAINid having count(distinct qty) = 1) as edited")
                  .toInt(),
              40);
}

INSTANTIATE_TEST_SUITE_P(BothEngines, DocAgentTest, ::testing::Values(Engine::File, Engine::Server), EngineName);
INSTANTIATE_TEST_SUITE_P(BothEngines, HeldDocumentTest, ::testing::Values(Engine::File, Engine::Server), EngineName);

} // namespace
