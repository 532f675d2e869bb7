#include "exchange/DataPacket.h"
#include "exchange/tests/ExchangeFixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct ReadBlock
{
    TPacketSections sections;
    QList<QStringList> lines;
    bool ended = false;
};

QList<ReadBlock> ReadAll(const QByteArray &bytes)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("p.pkt");
    ExchangeFixture::WriteBytes(file, bytes);
    TPacketReader reader(file);
    QList<ReadBlock> blocks;
    while (reader.NextBlock()) {
        ReadBlock b;
        QStringList values;
        while (reader.NextDataLine(values))
            b.lines << values;
        b.sections = reader.Sections();
        b.ended = reader.BlockEnded();
        blocks << b;
    }
    return blocks;
}

QByteArray Block(const QString &columns, const QString &delimiter, const QString &data, const QString &entryDoc = "OR")
{
    return QStringLiteral("[User Name]\r\nfnmkuser\r\n[Exclude Mapids]\r\n12,34\r\n[Value Fields]\r\nParty,Item\r\n"
                          "[EntryDoc Name]\r\n%1\r\n[Group Field]\r\nordmainid\r\n[Column Names]\r\n%2\r\n[Delimiter]\r\n%3\r\n"
                          "[Data]\r\n%4[End]\r\n")
        .arg(entryDoc, columns, delimiter, data)
        .toUtf8();
}

TEST(PacketReaderTest, SectionsDataLinesAndMessages)
{
    // Sections, values framed by commas, "~*" back to CR LF, lines ended by LF alone, Latin-1 text.
    {
        QByteArray bytes = Block("ORDMAIN.ordmainid|Docno| Remarks ", "|", "100|SO/1|two~*lines\r\n100||\r\n");
        bytes.replace("\r\n", "\n");
        bytes.replace("SO/1", "S\xe9/1");
        const QList<ReadBlock> blocks = ReadAll(bytes);
        ASSERT_EQ(blocks.size(), 1);
        const TPacketSections &s = blocks[0].sections;
        EXPECT_EQ(s.UserName, "fnmkuser");
        EXPECT_EQ(s.ExcludeMapIds, "12,34");
        EXPECT_EQ(s.ValueFields, ",party,item,");
        EXPECT_TRUE(s.IsValueField("ITEM"));
        EXPECT_FALSE(s.IsValueField("it"));
        EXPECT_EQ(s.EntryDocName, "OR");
        EXPECT_FALSE(s.ExportStruct);
        EXPECT_EQ(s.ColumnNames, QStringList({"ordmainid", "docno", "remarks"}));
        EXPECT_EQ(blocks[0].lines, QList<QStringList>({{"100", QString::fromUtf8("S\u00e9/1"), "two\r\nlines"}, {"100", "", ""}}));
        EXPECT_TRUE(blocks[0].ended);
    }
    // "[Message start]" up to "[Message end]" is invisible wherever it stands: between a header and its value,
    // among the data lines.
    {
        QByteArray bytes = Block("ordmainid|docno", "|", "100|A\r\n[Message start]\r\n999|X\r\n[End]\r\n[Message end]\r\n200|B\r\n");
        bytes.replace("[Group Field]\r\n", "[Group Field]\r\n[Message start]\r\nnot a value\r\n[Message end]\r\n");
        const QList<ReadBlock> blocks = ReadAll(bytes);
        ASSERT_EQ(blocks.size(), 1);
        EXPECT_EQ(blocks[0].sections.GroupField, "ordmainid");
        EXPECT_EQ(blocks[0].lines, QList<QStringList>({{"100", "A"}, {"200", "B"}}));
    }
    // A second block's own delimiter splits its column list, although "[Delimiter]" follows "[Column Names]";
    // sections not repeated stay in force; "[Export Struct]" is set by its block and reset by the next
    // "[EntryDoc Name]".
    {
        QByteArray second = Block("ordmainid;docno", ";", "300;C|D\r\n", "IN");
        second.replace("[EntryDoc Name]\r\nIN\r\n", "[EntryDoc Name]\r\nIN\r\n[Export Struct]\r\nOR\r\n");
        second.replace("[Value Fields]\r\nParty,Item\r\n", "");
        const QList<ReadBlock> blocks = ReadAll(Block("ordmainid|docno", "|", "100|A\r\n") + second
                                                + Block("ordmainid|docno", "|", "400|E\r\n", "OR"));
        ASSERT_EQ(blocks.size(), 3);
        EXPECT_EQ(blocks[1].sections.ColumnNames, QStringList({"ordmainid", "docno"}));
        EXPECT_EQ(blocks[1].lines, QList<QStringList>({{"300", "C|D"}}));
        EXPECT_TRUE(blocks[1].sections.ExportStruct);
        EXPECT_EQ(blocks[1].sections.EntryDocName, "IN");
        EXPECT_EQ(blocks[1].sections.ValueFields, ",party,item,");
        EXPECT_FALSE(blocks[2].sections.ExportStruct);
        EXPECT_EQ(blocks[2].lines, QList<QStringList>({{"400", "E"}}));
    }
    // A block cut off before "[End]" is told apart from a complete one.
    {
        QByteArray bytes = Block("ordmainid|docno", "|", "100|A\r\n200|B\r\n");
        bytes.chop(QByteArray("[End]\r\n").size());
        const QList<ReadBlock> blocks = ReadAll(bytes);
        ASSERT_EQ(blocks.size(), 1);
        EXPECT_EQ(blocks[0].lines.size(), 2);
        EXPECT_FALSE(blocks[0].ended);
    }
}

TEST(PacketReaderTest, AMissingFileIsNamed)
{
    try {
        TPacketReader reader("/nonexistent/p.pkt");
        ADD_FAILURE();
    } catch (const EInOutError &e) {
        EXPECT_EQ(e.Message(), "/nonexistent/p.pkt File not found");
    }
}

} // namespace
