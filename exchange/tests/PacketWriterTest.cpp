#include "exchange/DataPacket.h"
#include "exchange/uMakeDataPacket.h"
#include "exchange/tests/ExchangeFixture.h"
#include "platform/TQuery.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString Head = QStringLiteral("[User Name]\r\nfnmkuser\r\n[Exclude Mapids]\r\n\r\n[Value Fields]\r\nparty\r\n"
                                    "[EntryDoc Name]\r\n");
const QString Tail = QStringLiteral("[Group Field]\r\nordmainid\r\n[Column Names]\r\nordmainid|docno|remarks|item|qty|batch\r\n"
                                    "[Delimiter]\r\n|\r\n[Data]\r\n");

class PacketWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // 100: four lines, two batches; 200: no lines, a memo of LF alone; 300: three lines, no batches.
        f.AddOrder({100, "SO/1", "2026-02-27", 1, "two\r\nlines", "2026-03-01 09:00:00", 1, {},
                    {{101, "Bolt", 10, 1, {{111, "B-1"}, {112, "B-2"}}}, {102, "Nut", 20, 1}, {103, "Washer", 5, 1},
                     {104, "Pin", 1, 1}}});
        f.AddOrder({200, "SO/2", "2026-02-28", 1, "a\nb", "2026-03-01 09:00:00"});
        f.AddOrder({300, "SO/3", "2026-03-01", 1, QString(), "2026-03-01 09:00:00", 1, {},
                    {{301, "Bolt", 1, 1}, {302, "Nut", 2, 1}, {303, "Washer", 3, 1}}});
        writer.FileName = dir.filePath("orders.pkt");
        writer.DefinitionId = "1";
        writer.UserName = "fnmkuser";
        writer.ValueFields = "party";
        writer.SetExportTransId("OR");
        writer.GroupField = "ordmainid";
        writer.KeyField = "ordmainid";
        writer.ColumnNames = "ordmainid|docno|remarks|item|qty|batch";
    }

    TQuery *Open(const QString &sql)
    {
        queries.push_back(std::make_unique<TQuery>(nullptr, f.docs->DatabaseName));
        queries.back()->SetSQL(sql);
        queries.back()->Open();
        return queries.back().get();
    }
    void OpenOrderQueries(const QString &where = {})
    {
        writer.Queries = {Open("select ordmainid, docno, remarks from ORDMAIN" + where + " order by ordmainid"),
                          Open("select item, qty, ordmainid from ORDLINE" + where + " order by ordmainid, ordlinerow"),
                          Open("select batch, ordmainid from ORDBATCH" + where + " order by ordmainid, ordbatchrow")};
    }
    std::string FileText() { return ExchangeFixture::ReadBytes(writer.FileName).toStdString(); }

    ExchangeFixture f;
    QTemporaryDir dir;
    TMakeDataPacket writer;
    std::vector<std::unique_ptr<TQuery>> queries;
};

// Three grid rows give three lines with the header on the first; a frame without rows gives delimiters; frames of
// four and two rows give four lines; memo line breaks (CR LF and LF alone) are written as "~*".
TEST_F(PacketWriterTest, MergesTheHeaderAndGridQueriesByKey)
{
    OpenOrderQueries();
    writer.WritePacketBlock();
    EXPECT_EQ(FileText(), (Head + "OR\r\n" + Tail
                           + "100|SO/1|two~*lines|Bolt|10|B-1\r\n"
                             "100|||Nut|20|B-2\r\n"
                             "100|||Washer|5|\r\n"
                             "100|||Pin|1|\r\n"
                             "200|SO/2|a~*b|||\r\n"
                             "300|SO/3||Bolt|1|\r\n"
                             "300|||Nut|2|\r\n"
                             "300|||Washer|3|\r\n"
                             "[End]\r\n")
                              .toStdString());
}

// Latin-1 for old peers, when asked: a text that fits is written byte for byte.
TEST_F(PacketWriterTest, Latin1IsWrittenWhenAsked)
{
    f.docs->Exec("update ORDMAIN set remarks = :r where ordmainid = 200", {{"r", QString::fromUtf8("caf\u00e9")}});
    OpenOrderQueries(" where ordmainid = 200");
    writer.Latin1 = true;
    writer.WritePacketBlock();
    EXPECT_TRUE(ExchangeFixture::ReadBytes(writer.FileName).contains("200|SO/2|caf\xe9|||\r\n"));
}

// An empty header query writes no line, whatever the grids hold; a second call appends its block after the
// first one's "[End]"; an import type puts "[Export Struct]" between the two types.
TEST_F(PacketWriterTest, EmptyHeaderSecondBlockAndExportStruct)
{
    OpenOrderQueries(" where 1 = 0");
    writer.WritePacketBlock();
    const QString first = Head + "OR\r\n" + Tail + "[End]\r\n";
    EXPECT_EQ(FileText(), first.toStdString());

    queries.clear();
    OpenOrderQueries(" where ordmainid = 200");
    writer.ImportTransId = "IN";
    writer.SetExportTransId(QString()); // an empty type keeps the one before
    writer.WritePacketBlock();
    EXPECT_EQ(FileText(),
              (first + Head + "IN\r\n[Export Struct]\r\nOR\r\n" + Tail + "200|SO/2|a~*b|||\r\n[End]\r\n").toStdString());
}

// A value holding the delimiter or "~*" cannot travel: the block is refused by name and nothing reaches the file.
TEST_F(PacketWriterTest, AValueHoldingTheDelimiterIsRefusedAndNothingIsWritten)
{
    for (const QString &remarks : {QStringLiteral("a|b"), QStringLiteral("see ~* here")}) {
        f.docs->Exec("update ORDMAIN set remarks = :r where ordmainid = 200", {{"r", remarks}});
        queries.clear();
        OpenOrderQueries();
        writer.Columns = {{{"ordmain"}, {"ordmain"}, {"ordmain"}}};
        try {
            writer.WritePacketBlock();
            ADD_FAILURE() << "written: " << remarks.toStdString();
        } catch (const EPacketValue &e) {
            EXPECT_EQ(e.Message(), "Value holds the packet delimiter: ordmain.remarks of record 200");
        }
        EXPECT_FALSE(QFile::exists(writer.FileName));
    }
}

// Tree documents merge by "mtreeid" in character-code order ("B" before "a"), the key taken from the row of the
// node; the key and "mtreeid" columns are not written as values.
TEST_F(PacketWriterTest, TreeDocumentsMergeByPathInCharacterCodeOrder)
{
    writer.ColumnNames = "ordmainid|v|g";
    writer.Queries = {Open("select 7 as ordmainid, 'x' as v, 'a' as mtreeid union all select 8, 'y', 'B' "
                           "union all select 9, 'z', 'BA' order by 3"),
                      Open("select 'g8' as g, 8 as ordmainid, 'B' as mtreeid union all select 'g7', 7, 'a' "
                           "union all select 'g7b', 7, 'a' order by 3")};
    int started = 0, progressed = 0;
    writer.OnStart = [&](int rows) { started = rows; };
    writer.OnProgress = [&](int lines) { progressed = lines; };
    writer.WritePacketBlock();
    const QString text = QString::fromStdString(FileText());
    EXPECT_TRUE(text.endsWith("[Data]\r\n8|y|g8\r\n9|z|\r\n7|x|g7\r\n7||g7b\r\n[End]\r\n")) << text.toStdString();
    EXPECT_EQ(started, 3);
    EXPECT_EQ(progressed, 4);
}

// Keys are whole numbers in plain digits, also from 10^15 up (ids of sites 100 and above).
TEST(PacketKeyTest, KeysAreWrittenInPlainDigitsAndReadInBothForms)
{
    EXPECT_EQ(DataPacket::KeyText(1234567890123456.0), "1234567890123456");
    EXPECT_EQ(DataPacket::KeyText(100), "100");
    struct Case
    {
        const char *text;
        bool ok;
        RecordId id;
    };
    for (const Case &c : {Case{"1234567890123456", true, 1234567890123456}, Case{"1.234567890123456E15", true, 1234567890123456},
                          Case{"9007199254740991", true, 9007199254740991}, Case{"9007199254740992", false, 0},
                          Case{"1.5", false, 0}, Case{"12a", false, 0}, Case{"", false, 0}}) {
        RecordId id = 0;
        EXPECT_EQ(DataPacket::ReadKey(c.text, id), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(id, c.id) << c.text;
    }
    EXPECT_EQ(DataPacket::EscapeLineBreaks("a\r\nb\nc\rd"), "a~*b~*c~*d");
    EXPECT_EQ(DataPacket::RestoreLineBreaks("a~*b"), "a\r\nb");
}

} // namespace
