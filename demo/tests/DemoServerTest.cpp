// The demo company on the PostgreSQL server of the test run: carried there by the demo maker, shared by two
// workstation processes saving invoices, and signed in to through the main bar, where the Day Book runs on it.
#include "demo/tests/DemoRoadFixture.h"

#include "foundation/uCompany.h"
#include "foundation/uKorvexIni.h"
#include "platform/Clock.h"
#include "query/ui/uQueryParamsWindow.h"
#include "testing/AgentProcess.h"
#include "testing/TestServer.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QLabel>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

namespace {

QStringList serverRows(const TDatabase::ServerSource &source, const QString &sql)
{
    TDatabase db(QStringLiteral("ServerProbe"));
    db.OpenServer(source);
    TQuery q(nullptr, db.DatabaseName());
    q.SetSQL(sql);
    q.Open();
    QStringList rows;
    for (; !q.Eof(); q.Next()) {
        QStringList cells;
        for (int c = 0; c < q.FieldCount(); ++c)
            cells << q.Fields(c).AsString();
        rows << cells.join(u'|');
    }
    return rows;
}

void dropDatabase(const QString &name)
{
    TDatabase db(QStringLiteral("ServerDrop"));
    db.OpenServer(TestServer::SourceFor());
    db.ExecSQL(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
}

class DemoServer : public DemoRoad
{
protected:
    void SetUp() override
    {
        QString whyNot;
        if (!TestServer::Available(&whyNot))
            GTEST_SKIP() << whyNot.toStdString();
        m_database = QStringLiteral("korvex_demo_%1").arg(QCoreApplication::applicationPid());
        DemoRoad::SetUp();
    }
    void TearDown() override
    {
        if (m_database.isEmpty())
            return;
        DemoRoad::TearDown();
        dropDatabase(m_database);
    }
    TDatabase::ServerSource Source() const { return TestServer::SourceFor(m_database); }

    QString m_database;
};

// The demo maker as ./run.sh starts it with KORVEX_DEMO_DB=postgres: the company made as a file, then carried to
// the server and named in Korvex.INI; a second run leaves the server's company as it is.
TEST_F(DemoServer, TheDemoMakerCarriesTheCompanyToTheServerOnce)
{
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/Fennmark/Korvex");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KORVEX_DEMO_DB"), QStringLiteral("postgres"));
    env.insert(QStringLiteral("KORVEX_DEMO_DATABASE"), m_database);
    auto run = [&] {
        QProcess maker;
        maker.setProcessEnvironment(env);
        maker.start(QStringLiteral(KORVEX_DEMO_EXE), {root});
        EXPECT_TRUE(maker.waitForFinished(120000));
        EXPECT_EQ(maker.exitCode(), 0) << maker.readAllStandardError().toStdString();
        return QString::fromLocal8Bit(maker.readAllStandardOutput());
    };
    const QString first = run();
    EXPECT_TRUE(first.contains(QStringLiteral("The company DEMO is now on the server: the database %1").arg(m_database)))
        << first.toStdString();
    const ServerDataSource named = ReadServerDataSource(root + QStringLiteral("/BIN"), QStringLiteral("DEMO"));
    ASSERT_TRUE(named.Found);
    EXPECT_EQ(named.Source.database, m_database);
    EXPECT_EQ(serverRows(Source(), QStringLiteral("SELECT InvoiceNo FROM SINVMAIN ORDER BY InvoiceNo")),
              QStringList({"SINV000001", "SINV000002", "SINV000003"}));

    // Entered on the server since: the next run keeps it.
    {
        TDatabase db(QStringLiteral("ServerChange"));
        db.OpenServer(Source());
        db.ExecSQL(QStringLiteral("UPDATE CUSTOMERS SET City = 'Nagpur' WHERE CustomerName = 'City Mart'"));
    }
    const QString second = run();
    EXPECT_TRUE(second.contains(QStringLiteral("The company DEMO is on the server that"))) << second.toStdString();
    EXPECT_EQ(serverRows(Source(), QStringLiteral("SELECT City FROM CUSTOMERS WHERE CustomerName = 'City Mart'")),
              QStringList{"Nagpur"});
}

// Two workstation processes save invoices on the server company at once: every number distinct, none lost; the
// main bar then signs in there and the Day Book shows them all.
TEST_F(DemoServer, TwoWorkstationsSaveInvoicesAndTheDayBookShowsThem)
{
    ASSERT_TRUE(CarryCompanyToServer(m_demo.Root + QStringLiteral("BIN/"), QStringLiteral("DEMO"),
                                     CompanyFilePath(m_demo.Root, QStringLiteral("DEMO")), Source()));
    const TDatabase::ServerSource src = Source();
    const QString customer = serverRows(src, QStringLiteral("SELECT CUSTOMERSid FROM CUSTOMERS WHERE CustomerName = 'City Mart'")).value(0);
    ASSERT_FALSE(customer.isEmpty());
    const QString item = serverRows(src, QStringLiteral("SELECT ITEMSid FROM ITEMS WHERE ItemName = 'Paint 1L'")).value(0);
    ASSERT_FALSE(item.isEmpty());
    const QString today = ShortDateText(Clock::today());
    {
        AgentProcess a(QStringLiteral(KORVEX_DOCAGENT)), b(QStringLiteral(KORVEX_DOCAGENT));
        for (AgentProcess *w : {&a, &b}) {
            ASSERT_EQ(w->Ask(QStringLiteral("connect-server %1 %2 %3 %4").arg(src.host).arg(src.port).arg(src.database, src.user)), "ok");
            ASSERT_EQ(w->Ask(QStringLiteral("type SINV")), "ok");
        }
        for (int i = 0; i < 5; ++i) {
            // Invoices of one line each, of i + 1 tins of paint at 245.00.
            const QString enter = "enter InvoiceDate=" + today + " Customer=City%20Mart@" + customer + " City=Chennai Item:1=Paint%201L@"
                                  + item + QStringLiteral(" Qty:1=%1 Rate:1=245 Amount:1=%2").arg(i + 1).arg(245 * (i + 1));
            a.Send(enter);
            b.Send(enter);
            const QString fromA = a.Answer(), fromB = b.Answer();
            ASSERT_TRUE(fromA.startsWith("ok ")) << fromA.toStdString();
            ASSERT_TRUE(fromB.startsWith("ok ")) << fromB.toStdString();
        }
    }
    const QStringList numbers = serverRows(src, QStringLiteral("SELECT InvoiceNo FROM SINVMAIN ORDER BY InvoiceNo"));
    ASSERT_EQ(numbers.size(), 13);
    EXPECT_EQ(QSet<QString>(numbers.begin(), numbers.end()).size(), 13) << numbers.join(u' ').toStdString();
    EXPECT_EQ(numbers.last(), QStringLiteral("SINV000013"));

    // The main bar signs in to the company on the server, and the Day Book runs there.
    SignIn();
    ASSERT_TRUE(m_pdm->KorvexDB.IsServer()) << m_dialogs.texts().join(u'|').toStdString();
    RegisterQueryHandlers();
    auto *tree = Child<QTreeWidget>(m_form->Explorer(), QStringLiteral("tvwFunction"));
    ASSERT_NE(tree, nullptr);
    tree->expandAll();
    const QList<QTreeWidgetItem *> found = tree->findItems(QStringLiteral("Day Book"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    bool asked = false;
    QTimer::singleShot(0, [&] {
        auto *form = qobject_cast<TfrmKorvexQueryParams *>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr) << "the parameter form";
        asked = true;
        auto *toDate = form->findChild<QDateEdit *>(QStringLiteral("ToDate"));
        ASSERT_NE(toDate, nullptr);
        EXPECT_EQ(toDate->date(), Clock::today());
        QTest::mouseClick(form->findChild<QToolButton *>(QStringLiteral("SBPreview")), Qt::LeftButton);
    });
    DoubleClickItem(tree, found.first());
    EXPECT_TRUE(asked);
    TfrmKorvexQuery *w = QueryWindow();
    ASSERT_NE(w, nullptr) << m_dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("StatusPanel1"))->text(), QStringLiteral("Total Records : 13"));
    const QStringList rows = GridRows(w, 5);
    for (const QString &number : numbers)
        EXPECT_EQ(rows.filter(u'|' + number + u'|').size(), 1) << number.toStdString();
    // The grand total: the demo's 5520.00 and twice 245.00 * (1 + 2 + 3 + 4 + 5).
    EXPECT_TRUE(rows.last().endsWith(QStringLiteral("12870.00"))) << rows.last().toStdString();
}

// A workstation whose connection the server ends (an administrator, a restart) says so with the server's reason on
// its next save, and nothing of that save is kept.
TEST_F(DemoServer, AConnectionTheServerEndsSaysWhyAndSavesNothing)
{
    ASSERT_TRUE(CarryCompanyToServer(m_demo.Root + QStringLiteral("BIN/"), QStringLiteral("DEMO"),
                                     CompanyFilePath(m_demo.Root, QStringLiteral("DEMO")), Source()));
    const TDatabase::ServerSource src = Source();
    const QString customer = serverRows(src, QStringLiteral("SELECT CUSTOMERSid FROM CUSTOMERS WHERE CustomerName = 'Asha Traders'")).value(0);
    const QString enter = "enter InvoiceDate=" + ShortDateText(Clock::today()) + " Customer=Asha%20Traders@" + customer + " City=Pune";
    AgentProcess a(QStringLiteral(KORVEX_DOCAGENT));
    ASSERT_EQ(a.Ask(QStringLiteral("connect-server %1 %2 %3 %4").arg(src.host).arg(src.port).arg(src.database, src.user)), "ok");
    ASSERT_EQ(a.Ask(QStringLiteral("type SINV")), "ok");
    {
        TDatabase admin(QStringLiteral("ServerAdmin"));
        admin.OpenServer(TestServer::SourceFor());
        TQuery q(nullptr, admin.DatabaseName());
        q.SetSQL(QStringLiteral("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE datname = :d"));
        q.ParamByName(QStringLiteral("d")).SetAsString(m_database);
        q.Open();
        ASSERT_GE(q.Fields(0).AsInteger(), 1);
    }
    const QString answer = a.Ask(enter);
    EXPECT_TRUE(answer.startsWith(QStringLiteral("error ")) && answer.contains(QStringLiteral("terminat")))
        << answer.toStdString();
    EXPECT_EQ(serverRows(src, QStringLiteral("SELECT COUNT(*) FROM SINVMAIN")), QStringList{"3"});
}

} // namespace
