#include "docstore/uStoreData.h"
#include "exchange/DataPacket.h"
#include "exchange/tests/ExchangeFixture.h"
#include "exchange/uExport.h"
#include "exchange/uRunUtil.h"
#include "foundation/CurrentValues.h"
#include "foundation/uGeneralFunctions.h"
#include "testing/PrintGolden.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString Golden(const QString &name)
{
    return QDir(QStringLiteral(KORVEX_TEST_SOURCE_DIR)).filePath(name);
}

class ExportTest : public ::testing::Test
{
protected:
    void Export(const QString &mode = {}, const QString &site = {}, const QString &definition = "ORDERS")
    {
        TExport exporter(nullptr, f.docs->DatabaseName);
        exporter.AfterBlockWritten = afterBlock;
        exporter.ExportDefinition(definition, packet, mode, site);
        messages = exporter.Messages;
    }
    // The keys of the packet's data lines, per block (the key once per document).
    QList<QStringList> Keys()
    {
        QList<QStringList> blocks;
        TPacketReader reader(packet);
        while (reader.NextBlock()) {
            QStringList keys, values;
            while (reader.NextDataLine(values))
                if (keys.isEmpty() || keys.last() != values[0])
                    keys << values[0];
            blocks << keys;
        }
        return blocks;
    }
    QStringList Register(const QString &transId = "OR")
    {
        const QString table = transId + "EXPORTMAIN";
        if (f.docs->Value("select count(*) from sqlite_master where name = :t", {{"t", table}}).toInt() == 0)
            return {};
        QStringList rows;
        for (const QVariantMap &r : f.docs->Rows("select exportdatetime, username, dataconsdefid from " + table
                                                 + " order by exportdatetime"))
            rows << r["exportdatetime"].toString() + " " + r["username"].toString() + " " + r["dataconsdefid"].toString();
        return rows;
    }
    void AddQuoteType()
    {
        DocTypeFixture::Type t;
        t.transId = "QT";
        t.trackChanges = false;
        DocTypeFixture::Frame main{"Quote", "QTMAIN", false, 0, true, {}};
        main.fields = {DocTypeFixture::Field{"docno", u'c', 20}};
        t.frames = {main};
        f.docs->Install(t);
        f.docs->Exec("insert into QTMAIN (qtmainid, docno, modifiedon, siteno) values (900, 'Q/1', '2026-03-01 09:00:00', 1)");
        f.docs->Exec("insert into dataconsrelationdef (dataconsrelationdefid, DataConsDefId, TransId, orderno) "
                     "values (12, 1, 'QT', 2)");
    }

    ExchangeFixture f;
    QTemporaryDir dir;
    QString packet = dir.filePath("orders.pkt");
    QStringList messages;
    std::function<void()> afterBlock;
};

// The first incremental export only records the baseline; the next one carries every record changed since, with
// all its grid rows.
TEST_F(ExportTest, TheFirstExportRecordsTheBaselineAndTheNextCarriesTheChanges)
{
    f.AddThreeOrders();
    Export();
    EXPECT_TRUE(PrintGolden::BytesMatch(ExchangeFixture::ReadBytes(packet), Golden("first-export.pkt")));
    EXPECT_EQ(Register(), QStringList({"2026-03-02 12:00:00 fnmkuser 1"}));

    f.docs->Exec("update ORDMAIN set amount = 99, modifiedon = '2026-03-02 12:30:00' where ordmainid = 300");
    Clock::setFixed(QDateTime(QDate(2026, 3, 2), QTime(13, 0, 0)));
    Export("export");
    EXPECT_TRUE(PrintGolden::BytesMatch(ExchangeFixture::ReadBytes(packet), Golden("second-export.pkt")));
    EXPECT_EQ(Register(), QStringList({"2026-03-02 12:00:00 fnmkuser 1", "2026-03-02 13:00:00 fnmkuser 1"}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

// "exportall": every record, header fields of the second save table through the join, grid rows by key and row,
// sub-frame rows with their parent column, dates in the runtime's format, a memo's line break as "~*".
TEST_F(ExportTest, ExportAllCarriesEveryRecord)
{
    f.AddThreeOrders();
    Export("exportall");
    EXPECT_TRUE(PrintGolden::BytesMatch(ExchangeFixture::ReadBytes(packet), Golden("exportall.pkt")));
    EXPECT_EQ(Register(), QStringList({"2026-03-02 12:00:00 fnmkuser 1"}));
    // The packet replaced leaves nothing beside it; a new packet is its owner's alone.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"orders.pkt"}));
    EXPECT_EQ(QFile::permissions(packet) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
}

// The modes and site conditions, each on a fresh company: which documents travel and whether the export is
// recorded.
TEST(ExportConditionsTest, ModesAndSiteConditions)
{
    struct Case
    {
        const char *name;
        QStringList setup;
        QString mode, site;
        QStringList keys;
        bool recorded;
    };
    const QList<Case> cases = {
        {"specific date", {"update ORDMAIN set modifiedon = '2026-03-01 11:00:00' where ordmainid = 200"},
         "01/03/2026 10:00:00", "", {"200"}, false},
        {"target site", {"alter table ORDMAIN add expsiteno Integer", "update ORDMAIN set expsiteno = 7 where ordmainid = 100",
                         "update ORDMAIN set expsiteno = 8 where ordmainid = 200",
                         "update ORDMAIN set expsiteno = 9999 where ordmainid = 300"},
         "exportall", "7", {"100", "300"}, false},
        {"own site", {"update ORDMAIN set siteno = 2 where ordmainid = 200"}, "exportall", "", {"100", "300"}, true},
        {"site 0 does not read expsiteno", {"alter table ORDMAIN add expsiteno Integer", "update ORDMAIN set expsiteno = 8"},
         "exportall", "0", {"100", "200", "300"}, true},
        {"export control and transid",
         {"alter table ORDMAIN add exportcontrol Text(1)", "alter table ORDMAIN add transid Text(5)",
          "update ORDMAIN set exportcontrol = 't', transid = 'OR'", "update ORDMAIN set exportcontrol = 'F' where ordmainid = 100",
          "update ORDMAIN set transid = 'Xy' where ordmainid = 300"},
         "exportall", "", {"200"}, true},
        {"none of the columns", {"update ORDMAIN set siteno = 5", "alter table ORDMAIN drop column siteno"}, "exportall", "",
         {"100", "200", "300"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExchangeFixture f;
        f.AddThreeOrders();
        for (const QString &sql : c.setup)
            f.docs->Exec(sql);
        QTemporaryDir dir;
        const QString packet = dir.filePath("p.pkt");
        TExport exporter(nullptr, f.docs->DatabaseName);
        exporter.ExportDefinition("orders", packet, c.mode, c.site);
        EXPECT_TRUE(exporter.Messages.isEmpty()) << exporter.Messages.join("\n").toStdString();
        TPacketReader reader(packet);
        ASSERT_TRUE(reader.NextBlock());
        QStringList keys, values;
        while (reader.NextDataLine(values)) {
            ASSERT_EQ(values.size(), reader.Sections().ColumnNames.size());
            if (keys.isEmpty() || keys.last() != values[0])
                keys << values[0];
        }
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(f.docs->Value("select count(*) from sqlite_master where name = 'OREXPORTMAIN'").toInt(), c.recorded ? 1 : 0);
    }
}

// T0 is read before the first query: a document saved while the run goes on travels in the next export.
TEST_F(ExportTest, ADocumentSavedDuringTheRunTravelsInTheNextExport)
{
    f.AddThreeOrders();
    Export();
    Clock::setFixed(QDateTime(QDate(2026, 3, 2), QTime(12, 10, 0)));
    afterBlock = [this] {
        Clock::advance(2000);
        f.AddOrder({400, "SO/4", "2026-03-02", 5, {}, SqlDialect::IsoDateTime(Clock::now())});
    };
    Export();
    afterBlock = nullptr;
    EXPECT_EQ(Keys(), QList<QStringList>({{}}));
    EXPECT_EQ(Register().last(), "2026-03-02 12:10:00 fnmkuser 1");
    Clock::setFixed(QDateTime(QDate(2026, 3, 2), QTime(12, 20, 0)));
    Export();
    EXPECT_EQ(Keys(), QList<QStringList>({{"400"}}));
}

// Register times are whole seconds: a document saved after the queries ran but in T0's own second travels in the
// next export, and until then it does not count as exported (a type that locks exported documents lets it change).
TEST_F(ExportTest, ADocumentSavedInTheSecondOfTheRunTravelsInTheNextExport)
{
    f.docs->Exec("update TRANSDEFMASTER set NoChange = 'E' where transid = 'OR'");
    f.AddThreeOrders();
    Export();
    Clock::setFixed(QDateTime(QDate(2026, 3, 2), QTime(12, 10, 0, 400)));
    double saved = 0;
    afterBlock = [&] {
        std::unique_ptr<TStoreData> store = f.docs->MakeStore("OR");
        store->StoreFieldByName("docno", 1, "SO/4");
        store->StoreFieldByName("amount", 1, "1,250.75");
        saved = f.docs->SaveCommitted(*store);
    };
    Export();
    afterBlock = nullptr;
    ASSERT_NE(saved, 0);
    EXPECT_EQ(Keys(), QList<QStringList>({{}}));
    EXPECT_EQ(Register().last(), "2026-03-02 12:10:00 fnmkuser 1");
    EXPECT_EQ(f.docs->Value("select modifiedon from ORDMAIN where ordmainid = :k", {{"k", qint64(saved)}}).toString(),
              "2026-03-02 12:10:00");
    std::unique_ptr<TStoreData> stored = f.docs->MakeStore("OR");
    stored->Load(saved);
    EXPECT_FALSE(stored->IsExported());

    Clock::setFixed(QDateTime(QDate(2026, 3, 2), QTime(12, 20, 0)));
    Export();
    EXPECT_EQ(Keys(), QList<QStringList>({{QString::number(qint64(saved))}}));
    // What travelled now counts as exported; a repeat of the incremental export carries nothing new.
    stored->Load(saved);
    EXPECT_TRUE(stored->IsExported());
    Clock::setFixed(QDateTime(QDate(2026, 3, 2), QTime(12, 30, 0)));
    Export();
    EXPECT_EQ(Keys(), QList<QStringList>({{}}));
}

// A definition that cannot be exported is left out by name, the others are written and recorded; its register
// stays as it was.
TEST_F(ExportTest, AFailingDefinitionIsLeftOutAndTheOthersAreWritten)
{
    f.AddThreeOrders();
    AddQuoteType();
    struct Case
    {
        const char *name;
        QStringList setup, undo;
        QString message;
    };
    const QList<Case> cases = {
        {"value holding the delimiter", {"update ORDMAIN set remarks = 'a|b' where ordmainid = 200"},
         {"update ORDMAIN set remarks = '' where ordmainid = 200"},
         "Value holds the packet delimiter: ordmain.remarks of record 200"},
        {"unknown column", {"alter table ORDLINE drop column rate"}, {"alter table ORDLINE add rate Double"},
         "Unknown column ordline.rate"},
        {"unknown table", {"update [PARAMETERS] set SaveTableName = 'NOSUCH' where Name = 'terms'"},
         {"update [PARAMETERS] set SaveTableName = 'ORDTERMS' where Name = 'terms'"}, "Unknown table nosuch"},
        {"failing frame query", {"drop index IX_ORDLINE_ORDMAINId", "alter table ORDLINE drop column ordmainid"}, {},
         "Invalid Sql: "},
    };
    int run = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &sql : c.setup)
            f.docs->Exec(sql);
        Clock::advance(60000);
        Export("exportall");
        ++run;
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(c.message)) << messages[0].toStdString();
        EXPECT_EQ(Keys(), QList<QStringList>({{"900"}}));
        EXPECT_EQ(Register("QT").size(), run);
        EXPECT_EQ(Register("OR"), QStringList());
        for (const QString &sql : c.undo)
            f.docs->Exec(sql);
    }
}

// An interrupted write keeps the old packet byte for byte and records nothing; a file that is no packet, or one in
// the installation's DATA or BIN folder, is refused and kept.
TEST_F(ExportTest, TheOldPacketSurvivesAFailedRunAndOnlyAPacketIsReplaced)
{
    f.AddThreeOrders();
    Export("exportall");
    const QByteArray old = ExchangeFixture::ReadBytes(packet);
    f.docs->Exec("update ORDMAIN set amount = 7");
    afterBlock = [] { throw EInOutError("No space left on device"); };
    EXPECT_THROW(Export("exportall"), EInOutError);
    EXPECT_EQ(ExchangeFixture::ReadBytes(packet), old);
    EXPECT_EQ(Register().size(), 1);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"orders.pkt"}));
    afterBlock = nullptr;

    const QString letter = dir.filePath("letter.txt");
    ExchangeFixture::WriteBytes(letter, "Dear customer,\r\n");
    const QString inData = Current().KorvexPath + "DATA/orders.pkt";
    for (const QString &target : {letter, inData}) {
        TExport exporter(nullptr, f.docs->DatabaseName);
        try {
            exporter.ExportDefinition("ORDERS", target, "exportall", {});
            ADD_FAILURE() << target.toStdString();
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), target + " is not a data packet");
        }
    }
    EXPECT_EQ(ExchangeFixture::ReadBytes(letter), "Dear customer,\r\n");
    EXPECT_FALSE(QFile::exists(inData));
    EXPECT_EQ(Register().size(), 1);
}

// Keys of the register are checked against it: a time key met again is stepped on.
TEST_F(ExportTest, RegisterKeysStepPastStoredOnes)
{
    f.AddThreeOrders();
    // A time of its own: the clock stands, so the run's key is the step after this one.
    Clock::setFixed(QDateTime(QDate(2026, 3, 2), QTime(3, 33, 33, 333)));
    const qint64 next = TExport::GenerateKey() + 3;
    f.docs->Exec("CREATE TABLE OREXPORTMAIN (texportmainid Double PRIMARY KEY, exportdatetime Date, username Text(30), "
                 "dataconsdefid Double)");
    f.docs->Exec("insert into OREXPORTMAIN values (:k, '2026-03-01 00:00:00', 'fnmkuser', 1)", {{"k", next}});
    Export("exportall");
    EXPECT_EQ(f.docs->Value("select count(*) from OREXPORTMAIN").toInt(), 2);
    EXPECT_EQ(f.docs->Value("select max(texportmainid) from OREXPORTMAIN").toLongLong(), next + 3);
}

TEST_F(ExportTest, BadModesAndSitesAreRefused)
{
    f.AddThreeOrders();
    EXPECT_THROW(Export("yesterday"), EConvertError);
    EXPECT_THROW(Export("exportall", "seven"), EConvertError);
    Export("exportall", {}, "NO SUCH DEFINITION");
    EXPECT_FALSE(QFile::exists(packet));
}

// Scripts write dpexport(definition, file, mode, site): an empty mode is the incremental export, recorded for
// site 0.
TEST(ExportScriptTest, DpExportTakesTheScriptsArgumentOrder)
{
    ExchangeFixture f;
    f.AddThreeOrders();
    QTemporaryDir dir;
    const QString packet = dir.filePath(QStringLiteral("orders.pkt"));
    f.docs->Exec(QStringLiteral("insert into EXPRSET (EXPRSETID, EXPRESSION, UTILNAME) values (1, :e, 'send')"),
                 {{"e", QStringLiteral("{OnExecute}\ndpexport({ORDERS}, {") + packet + QStringLiteral("}, {}, 0)")}});
    TRunUtil run(nullptr, f.docs->DatabaseName);
    run.SetUtilName(QStringLiteral("send"));
    ASSERT_TRUE(run.FireOnExecute());
    EXPECT_TRUE(PrintGolden::BytesMatch(ExchangeFixture::ReadBytes(packet),
                                        Golden("first-export.pkt")));
    EXPECT_EQ(f.docs->Value(QStringLiteral("select count(*) from OREXPORTMAIN")).toInt(), 1);
}

} // namespace
