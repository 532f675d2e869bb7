#include "exchange/DataPacket.h"
#include "exchange/tests/ExchangeFixture.h"
#include "exchange/uExport.h"
#include "exchange/uImport.h"
#include "foundation/CurrentValues.h"
#include "platform/ScriptedDialogs.h"
#include "platform/TDatabase.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString Sender = QStringLiteral("Sender");

// The receiving company is the fixture's own; the sending one a copy of it made before any order, on a connection
// of its own, exported from by its own export.
class ImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Current().ProgramPath = work.path() + u'/';
        f.docs->Db().Checkpoint();
        const QString file = work.filePath("sender.mdb");
        TDatabase::CopyDatabaseFile(f.docs->Db().FilePath(), file);
        sender = std::make_unique<TDatabase>(Sender);
        sender->SetTemplateFile(QStringLiteral(KORVEX_TEMPLATE_DB));
        sender->Open(file);
    }

    void ExportFromSender()
    {
        Clock::advance(60000);
        TExport exporter(nullptr, Sender);
        exporter.ExportDefinition("ORDERS", packet, "exportall", {});
        ASSERT_TRUE(exporter.Messages.isEmpty()) << exporter.Messages.join("\n").toStdString();
    }
    void Import(const QString &file)
    {
        TImport importer(nullptr, f.docs->DatabaseName);
        importer.OnStatus = [this](const QString &s) { statuses << s; };
        importer.ImportDataPacket(file);
        saved = importer.Saved;
        failed = importer.Failed;
    }
    // Every stored row of the type's tables as the sender wrote it: ids, values, the sending site's user, time and
    // site.
    static QStringList Rows(const QString &db)
    {
        QStringList rows;
        for (const char *sql : {"select ordmainid, docno, docdate, amount, remarks, username, modifiedon, siteno, cancel "
                                "from ORDMAIN order by 1",
                                "select ordtermsid, ordmainid, terms from ORDTERMS order by 1",
                                "select ordlineid, ordmainid, ordlinerow, item, qty, rate from ORDLINE order by 1",
                                "select ordbatchid, ordmainid, parentrecordid, batch from ORDBATCH order by 1"})
            rows << BoundTexts(db, sql);
        return rows;
    }
    QString Results() { return QString::fromUtf8(ExchangeFixture::ReadBytes(work.filePath(TImport::ResultFileName))); }
    QString WritePacket(const QString &text)
    {
        const QString file = work.filePath("hand.pkt");
        ExchangeFixture::WriteBytes(file, text.toUtf8());
        return file;
    }
    // A packet of the order type's header and lines (no batch columns) with these data lines.
    QString LinesPacket(const QString &data, const QString &end = "[End]\r\n", const QString &type = "OR")
    {
        return WritePacket("[User Name]\r\nfnmkuser\r\n[Exclude Mapids]\r\n\r\n[Value Fields]\r\n\r\n[EntryDoc Name]\r\n" + type
                           + "\r\n[Group Field]\r\nordmainid\r\n[Column Names]\r\n"
                             "ordmainid|docno|amount|username|cancel|modifiedon|siteno|ordlineid|item|qty|rate\r\n"
                             "[Delimiter]\r\n|\r\n[Data]\r\n"
                           + data + end);
    }

    ExchangeFixture f;
    QTemporaryDir work;
    std::unique_ptr<TDatabase> sender;
    QString packet = work.filePath("orders.pkt");
    QStringList statuses;
    int saved = 0, failed = 0;
};

// A document created, then changed at the sender (a header value, one grid row changed, one deleted, one added):
// the receiver holds exactly the sender's rows each time, ids included.
TEST_F(ImportTest, TheReceiverHoldsTheSendersRowsAfterEachExport)
{
    f.AddOrder({100, "SO/1", "2026-02-27", 1140.5, "first", "2026-03-01 09:00:00", 1, "30 days",
                {{101, "Bolt", 10, 2.5, {{111, "B-1"}, {112, "B-2"}}}, {102, "Nut", 20, 0.75}, {103, "Washer", 5, 0.1}}},
               Sender);
    f.AddOrder({200, "SO/2", "2026-02-28", 80, "second", "2026-03-01 09:00:00", 1, "cash"}, Sender);
    ExportFromSender();
    Import(packet);
    EXPECT_EQ(Rows(f.docs->DatabaseName), Rows(Sender));
    EXPECT_EQ(saved, 2);
    EXPECT_EQ(Results(), "");
    EXPECT_EQ(statuses, QStringList({"Status : Importing OR 100", "Status : Importing OR 200", "Completed"}));

    ExecBound(Sender, "update ORDMAIN set amount = 99, modifiedon = '2026-03-02 10:00:00' where ordmainid = 100");
    ExecBound(Sender, "update ORDLINE set qty = 21 where ordlineid = 102");
    ExecBound(Sender, "delete from ORDLINE where ordlineid = 103");
    ExecBound(Sender, "insert into ORDLINE (ordlineid, ordmainid, ordlinerow, item, qty, rate) values (104, 100, 3, 'Pin', 4, 1)");
    ExportFromSender();
    Import(packet);
    EXPECT_EQ(Rows(f.docs->DatabaseName), Rows(Sender));
    EXPECT_EQ(Results(), "");
}

// A packet that does not carry a frame leaves that frame's stored rows as they are.
TEST_F(ImportTest, AFrameThePacketDoesNotCarryKeepsItsRows)
{
    f.AddOrder({100, "SO/1", "2026-02-27", 1, "first", "2026-03-01 09:00:00", 1, {},
                {{101, "Bolt", 10, 2.5, {{111, "B-1"}}}, {102, "Nut", 20, 0.75}}});
    const char *batchRows = "select ordbatchid, ordmainid, parentrecordid, ordbatchrow, batch from ORDBATCH";
    const QStringList batches = BoundTexts(f.docs->DatabaseName, batchRows);
    Import(LinesPacket("100|SO/1|1|clerk|F|01/03/2026 10:00:00|1|101|Bolt|11|2.5\r\n100|||||||102|Nut|20|0.75\r\n"));
    EXPECT_EQ(Results(), "");
    EXPECT_EQ(BoundTexts(f.docs->DatabaseName, "select ordlineid, qty from ORDLINE order by 1"), QStringList({"101|11", "102|20"}));
    EXPECT_EQ(BoundTexts(f.docs->DatabaseName, batchRows), batches);
}

// The Part's cases on small packets: documents per line without a group column, all-zero grid rows, cancelled
// documents.
TEST_F(ImportTest, DocumentsPerLineEmptyRowsAndCancelledDocuments)
{
    f.AddOrder({300, "SO/3", "2026-02-27", 1, "kept", "2026-03-01 09:00:00"});
    QString text = QString::fromUtf8(ExchangeFixture::ReadBytes(LinesPacket(
        "500|SO/5|5|clerk|F|01/03/2026 10:00:00|1|501|Bolt|1|1\r\n"
        "500|SO/5b|6|clerk|F|01/03/2026 10:00:00|1|502|Nut|2|1\r\n"
        "600|SO/6|6|clerk|F|01/03/2026 10:00:00|1|601|Bolt|1|1\r\n"
        "600|||||||602||0|0\r\n"
        "700|SO/7|7|clerk|T|01/03/2026 10:00:00|1||||\r\n"
        "300|SO/3|8|clerk|T|01/03/2026 10:00:00|1||||\r\n")));
    // Without a group column every line is a document of its own: the second lines of 500 and 600 update them, each
    // with its own header values and only its own grid row.
    const QString withGroup = text;
    text.replace("[Group Field]\r\nordmainid\r\n", "[Group Field]\r\n\r\n");
    Import(WritePacket(text));
    EXPECT_EQ(Results(), "");
    EXPECT_EQ(BoundTexts(f.docs->DatabaseName, "select ordmainid, docno, amount, cancel from ORDMAIN order by 1"),
              QStringList({"300|SO/3|8|T", "500|SO/5b|6|F", "600||0|F"}));
    EXPECT_EQ(BoundTexts(f.docs->DatabaseName, "select ordlineid, ordmainid from ORDLINE order by 1"), QStringList({"502|500"}));

    // With it, consecutive lines of a key make one document; the all-zero row 602 is not saved.
    f.docs->Exec("delete from ORDLINE");
    f.docs->Exec("delete from ORDMAIN where ordmainid <> 300");
    Import(WritePacket(withGroup));
    EXPECT_EQ(BoundTexts(f.docs->DatabaseName, "select ordlineid, ordmainid, ordlinerow from ORDLINE order by 1"),
              QStringList({"501|500|1", "502|500|2", "601|600|1"}));
    EXPECT_EQ(BoundTexts(f.docs->DatabaseName, "select ordmainid from ORDMAIN order by 1"), QStringList({"300", "500", "600"}));
}

// Faults: each failing document rolls back alone into the results, the others are imported.
TEST_F(ImportTest, FailingDocumentsGoToTheResultsAlone)
{
    f.AddOrder({300, "SO/3", "2026-02-27", 1, "other", "2026-03-01 09:00:00", 1, {}, {{301, "Bolt", 10, 2.5}}});
    const QStringList other = Rows(f.docs->DatabaseName);
    const QString good = "500|SO/5|5|clerk|F|01/03/2026 10:00:00|1|501|Bolt|1|1\r\n";
    struct Case
    {
        const char *name;
        QString data, end, type;
        QString entry;
    };
    const QList<Case> cases = {
        {"a row id held by another document", "400|SO/4|4|clerk|F|01/03/2026 10:00:00|1|301|Stolen|1|1\r\n" + good, "[End]\r\n",
         "OR", "[Message start]\r\nTransaction Details : OR\r\n"},
        {"a value count one short", "400|SO/4|4|clerk|F|01/03/2026 10:00:00|1|401|Pin|1\r\n" + good, "[End]\r\n", "OR",
         "Error Message :\r\nThe data line of 400 holds 10 values for 11 columns\r\n \r\n"},
        {"an id of 2^53", "9007199254740992|SO/4|4|clerk|F|01/03/2026 10:00:00|1|401|Pin|1|1\r\n" + good, "[End]\r\n", "OR",
         "Error Message :\r\nInvalid record id in packet: 9007199254740992\r\n \r\n"},
        {"a time that is none", "400|SO/4|4|clerk|F|31/02/2026|1|401|Pin|1|1\r\n" + good, "[End]\r\n", "OR",
         "Invalid modifiedon in packet: 31/02/2026\r\n"},
        {"a packet cut in a document", good + "400|SO/4|4|clerk|F|01/03/2026 10:00:00|1|401|Pin|1|1\r\n400|||||||40", "", "OR",
         "Error Message :\r\nPacket ends without [End]; the last document was not imported\r\n \r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        f.docs->Exec("delete from ORDLINE where ordmainid <> 300");
        f.docs->Exec("delete from ORDMAIN where ordmainid <> 300");
        Import(LinesPacket(c.data, c.end, c.type));
        EXPECT_EQ(saved, 1);
        EXPECT_EQ(failed, 1);
        EXPECT_TRUE(Results().startsWith("[Message start]\r\nTransaction Details : OR\r\n")) << Results().toStdString();
        EXPECT_TRUE(Results().contains(c.entry)) << Results().toStdString();
        EXPECT_EQ(BoundTexts(f.docs->DatabaseName, "select ordmainid from ORDMAIN order by 1"), QStringList({"300", "500"}));
        EXPECT_EQ(BoundTexts(f.docs->DatabaseName, "select ordlineid from ORDLINE order by 1"), QStringList({"301", "501"}));
        const QStringList now = Rows(f.docs->DatabaseName);
        for (const QString &row : other)
            EXPECT_TRUE(now.contains(row)) << row.toStdString();
    }
    // A type the receiver does not know.
    Import(LinesPacket(good, "[End]\r\n", "ZZ"));
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(Results(), "[Message start]\r\nTransaction Details : ZZ\r\n\r\nError Message :\r\nUnknown document type in "
                         "packet: ZZ\r\n \r\n");
    // The results file is the owner's alone.
    EXPECT_EQ(QFile::permissions(work.filePath(TImport::ResultFileName)) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
}

TEST_F(ImportTest, AMissingPacketIsNamedBeforeAnythingIsWritten)
{
    EXPECT_THROW(Import(work.filePath("none.pkt")), EInOutError);
    EXPECT_FALSE(QFile::exists(work.filePath(TImport::ResultFileName)));
}

} // namespace

namespace {

// Delimited files through IMPEXP definitions, into the receiving company; files in the working folder.
class CsvImportTest : public ImportTest
{
protected:
    void Define(const QString &lines)
    {
        f.docs->Exec("delete from IMPEXP");
        f.docs->Exec("insert into IMPEXP (IENAME, iedef) values ('orders', :d)", {{"d", lines}});
    }
    void WriteCsv(const QString &name, const QString &text) { ExchangeFixture::WriteBytes(work.filePath(name), text.toUtf8()); }
    void Run()
    {
        TImport importer(nullptr, f.docs->DatabaseName);
        importer.ImportByDefinition("orders");
        saved = importer.Saved;
        failed = importer.Failed;
    }
    QStringList Orders()
    {
        return BoundTexts(f.docs->DatabaseName, "select docno, amount, remarks from ORDMAIN order by docno");
    }
    QStringList Lines()
    {
        return BoundTexts(f.docs->DatabaseName, "select m.docno, l.ordlinerow, l.item, l.qty, l.rate from ORDLINE l, ORDMAIN m "
                                                "where l.ordmainid = m.ordmainid order by m.docno, l.ordlinerow");
    }
};

// Without a group field each line is a document; "qty,2" fills grid row 2; a number's digit groups are dropped,
// a text keeps its commas; a doubled quote reads as one; a "+" mapping uses the "col_" values of earlier mappings.
TEST_F(CsvImportTest, OneDocumentPerLine)
{
    Define("{importstart}\n[transid]=OR\n[importfile]=in\\orders.csv\ndocno=col_1\namount=col_2\nremarks=col_3\n"
           "item=col_4\nqty,2=col_5\nrate=+col_5 * 2\n{importend}\n");
    QDir(work.path()).mkdir("in");
    WriteCsv("in/orders.csv", "\"SO/1\",\"1,234.50\",\"Smith, John\",\"Bolt\",\"7\"\r\n"
                              "\"SO/2\",\"5\",\"He said \"\"hi\"\"\",\"Nut\",\"3\"\r\n");
    Run();
    EXPECT_EQ(Results(), "");
    EXPECT_EQ(saved, 2);
    EXPECT_EQ(Orders(), QStringList({"SO/1|1234.5|Smith, John", "SO/2|5|He said \"hi\""}));
    EXPECT_EQ(Lines(), QStringList({"SO/1|1|Bolt|0|14", "SO/1|2|NULL|7|0", "SO/2|1|Nut|0|6", "SO/2|2|NULL|3|0"}));
}

// Consecutive lines of one group value make one document whose grid rows are the lines in order and whose header
// takes the group's last line; a primary field finds the stored document to update, or makes a new one.
TEST_F(CsvImportTest, GroupsAndUpdatesByPrimaryField)
{
    f.AddOrder({100, "G1", "2026-02-27", 1, "stored", "2026-03-01 09:00:00", 1, "cash", {{101, "Old", 1, 1}}});
    Define("{importstart}\n[transid]=OR\n[importfile]=orders.csv\n[primaryfield]=docno\n[groupfield]=docno\ndocno=col_1\n"
           "amount=col_2\nremarks=col_3\nitem=col_4\nqty=col_5\n{importend}\n");
    WriteCsv("orders.csv", "\"G1\",\"10\",\"first\",\"Bolt\",\"1\"\n\"G1\",\"20\",\"last\",\"Nut\",\"2\"\n"
                           "\"G2\",\"5\",\"x\",\"Pin\",\"3\"\n");
    Run();
    EXPECT_EQ(Results(), "");
    EXPECT_EQ(Orders(), QStringList({"G1|20|last", "G2|5|x"}));
    EXPECT_EQ(BoundTexts(f.docs->DatabaseName, "select ordmainid from ORDMAIN where docno = 'G1'"), QStringList({"100"}));
    // The stored row 1 is updated (its rate stays); row 2 is new.
    EXPECT_EQ(Lines(), QStringList({"G1|1|Bolt|1|1", "G1|2|Nut|2|0", "G2|1|Pin|3|0"}));
}

// Each block uses its own mapping lines only; a file that is not there stops the definition, naming it.
TEST_F(CsvImportTest, BlocksKeepTheirOwnMappingsAndAMissingFileIsNamed)
{
    Define("{importstart}\n[transid]=OR\n[importfile]=a.csv\ndocno=col_1\namount=col_2\n{importend}\n"
           "{importstart}\n[transid]=OR\n[importfile]=b.csv\ndocno=col_1\nremarks=col_2\n{importend}\n"
           "{importstart}\n[transid]=OR\n[importfile]=C:\\data\\c.csv\ndocno=col_1\n{importend}\n"
           "{importstart}\n[transid]=OR\n[importfile]=a.csv\ndocno=col_1\n{importend}\n");
    WriteCsv("a.csv", "\"A\",\"12\"\n");
    WriteCsv("b.csv", "\"B\",\"34\"\n");
    ScriptedDialogs dialogs;
    dialogs.installAsService();
    Run();
    EXPECT_EQ(Orders(), QStringList({"A|12|NULL", "B|0|34"}));
    EXPECT_EQ(dialogs.texts(), QStringList({"C:\\data\\c.csv File not found"}));
}

TEST(QuotedValueTest, ValuesWithTheirQuotes)
{
    const QString line = "\"a\",\"b,c\",\"\"\"q\"\"\",\"\"";
    EXPECT_EQ(TImport::GetQuotedValue(line, 1), "\"a\"");
    EXPECT_EQ(TImport::GetQuotedValue(line, 2), "\"b,c\"");
    EXPECT_EQ(TImport::GetQuotedValue(line, 3), "\"\"\"q\"\"\"");
    EXPECT_EQ(TImport::GetQuotedValue(line, 4), "\"\"");
    EXPECT_EQ(TImport::GetQuotedValue(line, 5), "");
    EXPECT_EQ(TImport::GetQuotedValue(line, 0), "");
}

} // namespace

namespace {

// A "mast" record without a parent is not imported; one with a parent is.
TEST_F(ImportTest, MastRecordsWithoutAParentAreNotImported)
{
    DocTypeFixture::Type t;
    t.transId = "mast";
    t.trackChanges = false;
    DocTypeFixture::Frame main{"Account", "MAST", false, 0, true, {}};
    main.fields = {DocTypeFixture::Field{"mname", u'c', 50}, DocTypeFixture::Field{"mparent", u'n', 10}};
    t.frames = {main};
    f.docs->Install(t);
    Import(WritePacket("[User Name]\r\nfnmkuser\r\n[EntryDoc Name]\r\nmast\r\n[Group Field]\r\nmastid\r\n[Column Names]\r\n"
                       "mastid|mname|mparent\r\n[Delimiter]\r\n|\r\n[Data]\r\n10|Top|0\r\n11|Empty|\r\n12|Child|10\r\n[End]\r\n"));
    EXPECT_EQ(Results(), "");
    EXPECT_EQ(BoundTexts(f.docs->DatabaseName, "select mastid, mname, mparent from MAST order by 1"), QStringList({"12|Child|10"}));
}

// A document that fails validation gets the five-line entry (the last line one blank) and the next one is saved.
TEST_F(CsvImportTest, AValidationFailureIsEnteredAndTheNextDocumentSaved)
{
    f.docs->Exec("update [PARAMETERS] set Empty = 'F' where Name = 'remarks'");
    Define("{importstart}\n[transid]=OR\n[importfile]=orders.csv\ndocno=col_1\nremarks=col_2\n{importend}\n");
    WriteCsv("orders.csv", "\"SO/1\",\"\"\n\"SO/2\",\"fine\"\n");
    Run();
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(failed, 1);
    const QStringList entry = Results().split("\r\n");
    ASSERT_EQ(entry.size(), 6) << Results().toStdString();
    EXPECT_EQ(entry[0], "Transaction Details : OR");
    EXPECT_TRUE(entry[1].startsWith("docno = SO/1")) << entry[1].toStdString();
    EXPECT_EQ(entry[2], "Error Message :");
    EXPECT_FALSE(entry[3].isEmpty());
    EXPECT_EQ(entry[4], " ");
    EXPECT_EQ(Orders(), QStringList({"SO/2|0|fine"}));
}

} // namespace

namespace {

// A type with one sub-frame takes a lone "parentrecordid" column as that sub-frame's parent (older packets).
TEST_F(ImportTest, ALoneParentColumnPlacesTheOnlySubFramesRows)
{
    Import(WritePacket("[User Name]\r\nfnmkuser\r\n[EntryDoc Name]\r\nOR\r\n[Group Field]\r\nordmainid\r\n[Column Names]\r\n"
                       "ordmainid|docno|ordlineid|item|ordbatchid|batch|parentrecordid\r\n[Delimiter]\r\n|\r\n[Data]\r\n"
                       "100|SO/1|101|Bolt|111|B-1|102\r\n100||102|Nut|112|B-2|101\r\n[End]\r\n"));
    EXPECT_EQ(Results(), "");
    EXPECT_EQ(BoundTexts(f.docs->DatabaseName, "select ordbatchid, parentrecordid from ORDBATCH order by 1"),
              QStringList({"111|102", "112|101"}));
}

} // namespace

namespace {

// A look-up field carries its record's key, whose text is looked up by the bound key; one named in "[Value Fields]"
// carries its text, which is kept with no key. A key that is no number fails its document alone.
TEST_F(ImportTest, LookUpFieldsCarryKeysUnlessNamedAsValueFields)
{
    DocTypeFixture::Type t;
    t.transId = "VF";
    t.trackChanges = false;
    DocTypeFixture::Frame main{"Visit", "VFMAIN", false, 0, true, {}};
    main.fields = {DocTypeFixture::Field{"party", u'c', 50, 0, true, "PARTY", "name", true}};
    t.frames = {main};
    f.docs->Install(t);
    const QString head = "[User Name]\r\nfnmkuser\r\n[Value Fields]\r\n%1\r\n[EntryDoc Name]\r\nVF\r\n[Group Field]\r\nvfmainid\r\n"
                         "[Column Names]\r\nvfmainid|party\r\n[Delimiter]\r\n|\r\n[Data]\r\n%2[End]\r\n";
    Import(WritePacket(head.arg("", "10|502\r\n11|Acme\r\n")));
    EXPECT_TRUE(Results().contains("Error Message :\r\nInvalid key of party in packet: Acme\r\n")) << Results().toStdString();
    Import(WritePacket(head.arg("Party", "12|Acme\r\n")));
    EXPECT_EQ(Results(), "");
    EXPECT_EQ(BoundTexts(f.docs->DatabaseName, "select vfmainid, party from VFMAIN order by 1"), QStringList({"10|502", "12|0"}));
}

} // namespace

namespace {

const char *const BadAmounts[] = {"12a", "1e400", "nan"};

// A value the store cannot write fails its document alone: the documents after it are saved through the same
// headless document.
TEST_F(ImportTest, ABadValueFailsItsDocumentAndTheNextOnesAreSaved)
{
    for (const char *bad : BadAmounts) {
        SCOPED_TRACE(bad);
        f.docs->Exec("delete from ORDLINE");
        f.docs->Exec("delete from ORDMAIN");
        Import(LinesPacket(QStringLiteral("400|SO/4|%1|clerk|F|01/03/2026 10:00:00|1|401|Pin|1|1\r\n").arg(bad)
                           + "500|SO/5|-1,234.5|clerk|F|01/03/2026 10:00:00|1|501|Bolt|1|1\r\n"
                             "500|||||||502|Nut|2|0.5\r\n"
                             "600|SO/6|6|clerk|F|01/03/2026 10:00:00|1|601|Bolt|1|1\r\n"
                             "700|SO/7|7|clerk|F|01/03/2026 10:00:00|1|701|Bolt|1|1\r\n"));
        EXPECT_EQ(saved, 3);
        EXPECT_EQ(failed, 1);
        EXPECT_TRUE(Results().contains(QStringLiteral("'%1' is not a valid floating point value").arg(bad)))
            << Results().toStdString();
        EXPECT_FALSE(Results().contains("edit or insert mode")) << Results().toStdString();
        EXPECT_EQ(BoundTexts(f.docs->DatabaseName, "select ordmainid, amount from ORDMAIN order by 1"),
                  QStringList({"500|-1234.5", "600|6", "700|7"}));
        EXPECT_EQ(BoundTexts(f.docs->DatabaseName, "select ordlineid, ordmainid from ORDLINE order by 1"),
                  QStringList({"501|500", "502|500", "601|600", "701|700"}));
    }
}

// A block whose layout is another type's is refused whole; the blocks after it are imported.
TEST_F(ImportTest, ABlockOfAnotherLayoutIsRefused)
{
    const QString good = "[EntryDoc Name]\r\nOR\r\n[Group Field]\r\nordmainid\r\n[Column Names]\r\nordmainid|docno\r\n"
                         "[Delimiter]\r\n|\r\n[Data]\r\n500|SO/5\r\n[End]\r\n";
    const struct
    {
        const char *what;
        QString group, columns, entry;
    } cases[] = {
        {"no column is a field", "vfmainid", "vfmainid|party", "No column of the block is a field of OR"},
        {"grouped by another id", "vfmainid", "vfmainid|docno", "The block of OR is grouped by vfmainid, not by its main id ordmainid"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        f.docs->Exec("delete from ORDMAIN");
        Import(WritePacket("[User Name]\r\nfnmkuser\r\n[EntryDoc Name]\r\nOR\r\n[Group Field]\r\n" + c.group
                           + "\r\n[Column Names]\r\n" + c.columns + "\r\n[Delimiter]\r\n|\r\n[Data]\r\n10|Acme\r\n11|Other\r\n[End]\r\n"
                           + good));
        EXPECT_EQ(Results(), "[Message start]\r\nTransaction Details : OR\r\n\r\nError Message :\r\n" + c.entry + "\r\n \r\n");
        EXPECT_EQ(saved, 1);
        EXPECT_EQ(failed, 1);
        EXPECT_EQ(BoundTexts(f.docs->DatabaseName, "select ordmainid, docno from ORDMAIN order by 1"), QStringList({"500|SO/5"}));
    }
}

// A packet cut anywhere before its "[End]" says so; the blocks before the cut are imported.
TEST_F(ImportTest, APacketCutAtEachSectionSaysSo)
{
    const QString first = "[User Name]\r\nfnmkuser\r\n[EntryDoc Name]\r\nOR\r\n[Group Field]\r\nordmainid\r\n[Column Names]\r\n"
                          "ordmainid|docno\r\n[Delimiter]\r\n|\r\n[Data]\r\n500|SO/5\r\n[End]\r\n";
    const QString second = "[User Name]\r\nfnmkuser\r\n[Exclude Mapids]\r\n\r\n[Value Fields]\r\n\r\n[EntryDoc Name]\r\nOR\r\n"
                           "[Group Field]\r\nordmainid\r\n[Column Names]\r\nordmainid|docno\r\n[Delimiter]\r\n|\r\n[Data]\r\n";
    // Every cut after a line of the second block's sections: after a header, after its value, after "[Data]".
    QList<qsizetype> cuts;
    for (qsizetype at = second.indexOf("\r\n"); at >= 0; at = second.indexOf("\r\n", at + 1))
        cuts << at + 2;
    cuts << 5; // inside the first header
    ASSERT_EQ(cuts.size(), 16);
    for (const qsizetype cut : std::as_const(cuts)) {
        SCOPED_TRACE(second.left(cut).toStdString());
        f.docs->Exec("delete from ORDMAIN");
        Import(WritePacket(first + second.left(cut)));
        EXPECT_EQ(saved, 1);
        EXPECT_EQ(failed, 1);
        EXPECT_TRUE(Results().contains("Error Message :\r\nPacket ends without [End]; the last document was not imported\r\n \r\n"))
            << Results().toStdString();
        EXPECT_EQ(statuses.last(), "Completed");
    }
    // A whole packet, also one with blank lines after its last "[End]", is no cut packet.
    Import(WritePacket(first + "\r\n\r\n"));
    EXPECT_EQ(Results(), "");
    EXPECT_EQ(saved, 1);
}

} // namespace

namespace {

// Delimited lines that cannot give their document whole are entered with their line number and not saved; the
// lines around them are.
TEST_F(CsvImportTest, ShortUnquotedAndBadLinesFailAloneNamingTheLine)
{
    Define("{importstart}\n[transid]=OR\n[importfile]=orders.csv\ndocno=col_1\namount=col_2\nitem=col_3\nqty=col_4\n"
           "{importend}\n");
    const QString shown = QDir::toNativeSeparators(work.filePath("orders.csv"));
    const struct
    {
        const char *what;
        QString line, entry;
    } cases[] = {
        {"a short line", "\"SO/9\",\"9\",\"Pin\"", "Line 2 of " + shown + " holds 3 values; the definition reads 4"},
        {"an unquoted line", "SO/9,9,Pin,1", "Line 2 of " + shown + " is not a line of quoted values"},
        {"an unclosed quote", "\"SO/9\",\"9\",\"Pin\",\"1", "Line 2 of " + shown + " is not a line of quoted values"},
        {"a bad amount", "\"SO/9\",\"12a\",\"Pin\",\"1\"", "'12a' is not a valid floating point value for field 'amount'"},
        {"an amount beyond doubles", "\"SO/9\",\"1e400\",\"Pin\",\"1\"", "'1e400' is not a valid floating point value for field 'amount'"},
        {"no number", "\"SO/9\",\"nan\",\"Pin\",\"1\"", "'nan' is not a valid floating point value for field 'amount'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        f.docs->Exec("delete from ORDLINE");
        f.docs->Exec("delete from ORDMAIN");
        WriteCsv("orders.csv", "\"SO/1\",\"1,234.50\",\"Bolt; {x}\",\"2\"\r\n" + c.line
                                   + "\r\n\"SO/2\",\"-5\",\"Nut\",\"3\"\r\n\r\n\"SO/3\",\"7\",\"Say \"\"hi\"\"\",\"1\"\r\n");
        Run();
        EXPECT_EQ(saved, 3);
        EXPECT_EQ(failed, 1);
        EXPECT_TRUE(Results().contains("Error Message :\r\n" + c.entry + "\r\n \r\n")) << Results().toStdString();
        EXPECT_EQ(Orders(), QStringList({"SO/1|1234.5|NULL", "SO/2|-5|NULL", "SO/3|7|NULL"}));
        EXPECT_EQ(Lines(), QStringList({"SO/1|1|Bolt; {x}|2|0", "SO/2|1|Nut|3|0", "SO/3|1|Say \"hi\"|1|0"}));
    }
}

// With a group field, a short line fails the whole document of its group, never a part of it.
TEST_F(CsvImportTest, AShortLineFailsItsWholeGroup)
{
    Define("{importstart}\n[transid]=OR\n[importfile]=orders.csv\n[groupfield]=docno\ndocno=col_1\namount=col_2\n"
           "item=col_3\nqty=col_4\n{importend}\n");
    WriteCsv("orders.csv", "\"G1\",\"1\",\"Bolt\",\"1\"\n\"G2\",\"2\",\"Nut\",\"1\"\n\"G2\",\"2\",\"Pin\"\n"
                           "\"G2\",\"2\",\"Cap\",\"3\"\n\"G3\",\"3\",\"Rod\",\"1\"\n");
    Run();
    EXPECT_EQ(saved, 2);
    EXPECT_EQ(failed, 1);
    EXPECT_TRUE(Results().contains("Line 3 of ")) << Results().toStdString();
    EXPECT_EQ(Orders(), QStringList({"G1|1|NULL", "G3|3|NULL"}));
}

} // namespace
