// Bulk posting: the rows of the Picked grid posted as sales dockets, grouped into documents and lines, with the
// failures of single targets written to Results.txt.
#include "entry/tests/FillFixture.h"

#include "entry/UTransPost.h"

#include <QFile>

namespace {

// The order is that of the cells in the strings given to Rows: "A|1|I1|||" splits into six cells,
// A in PGrp, 1 in PLine, I1 in PItem and the last three empty.
const QStringList Columns{"PGrp", "PLine", "PItem", "PQty", "PDouble", "TargetTransid"};

// Each test writes a definition, fills frame 5 of the open window and runs BulkPostAction, then
// checks the stored dockets, their lines, the results file and the messages shown.
class BulkPost : public FillFixture
{
protected:
    void SetUp() override
    {
        FillFixture::SetUp();
        w = Open();
        ASSERT_NE(w, nullptr);
    }

    // A definition row for the sales docket over frame 5 and its map rows ("source>target", "!" before the source
    // for MapToId).
    void Definition(const QString &name, const QString &group, const QString &detail, const QStringList &map)
    {
        // Definitions and map rows draw on the same counter, so a definition with three map rows
        // uses four keys and none is given twice within a test.
        const int id = ++m_key;
        docs.Exec("INSERT INTO BULKPOSTDEF (BulkPostDefid, DefinitionName, Transid, GroupField, DetailGroupfield, "
                  "TargetTransid, Frameno) VALUES (:id, :n, 'SD', :g, :d, 'SD', 5)",
                  {{"id", id}, {"n", name}, {"g", group}, {"d", detail}});
        for (const QString &m : map) {
            // "!PItem>Party" gives source PItem, target Party and MapToId "t"; without the mark
            // the first character belongs to the source and the flag is "f".
            const bool toId = m.startsWith(u'!');
            docs.Exec("INSERT INTO BulkPostMap (BulkPostMapid, BulkPostDefid, SourceField, TargetField, MapToId) "
                      "VALUES (:k, :id, :s, :t, :m)",
                      {{"k", ++m_key}, {"id", id}, {"s", m.mid(toId ? 1 : 0).section(u'>', 0, 0)},
                       {"t", m.section(u'>', 1)}, {"m", toId ? "t" : "f"}});
        }
    }
    // Rows of the grid; an empty TargetTransid cell names the sales docket.
    void Rows(const QStringList &rows)
    {
        for (int r = 0; r < rows.size(); ++r) {
            QStringList cells = rows[r].split(u'|');
            // The last cell is TargetTransid. A string must therefore keep its closing "|":
            // without it the last cell would be PDouble, and an empty one would be filled with
            // "SD".
            if (cells.last().isEmpty())
                cells.last() = "SD";
            // Data rows of the grid count from 1, the list from 0.
            SetRow(Grid(w, 5), r + 1, Columns, cells);
        }
    }
    QStringList Lines(const QString &docNo)
    {
        return docs.Rows("SELECT Item, Qty FROM SDLINES WHERE SDMAINid = :m ORDER BY SDLINESid", {{"m", IdOf(docNo)}});
    }
    // An empty file splits into one empty string, so {""} means that the file was made and nothing
    // failed, while "(no file)" means it is not there. A line end at the close of the file adds an
    // empty last entry.
    static QStringList Results()
    {
        QFile f(TTransPost::ResultsPath());
        if (!f.open(QIODevice::ReadOnly))
            return {"(no file)"};
        return QString::fromUtf8(f.readAll()).split(u'\n');
    }

    TFRMGenInputForm *w = nullptr;
};

TEST_F(BulkPost, TenRowsWithThreeGroupValuesGiveThreeDocumentsWithTheirRowsAsLines)
{
    Definition("Post Picked", "PGrp", "", {"PGrp>DocNo", "PItem>Item", "PQty>Qty"});
    QStringList rows;
    const QStringList groups{"A", "B", "C", "A", "B", "A", "C", "A", "B", "C"};
    // Row i + 1 carries item I1 to I10 with the same number as quantity, so a line that lands in
    // the wrong document can be recognised by either value. The groups are interleaved, so rows
    // need not be adjacent to be gathered.
    for (int i = 0; i < 10; ++i)
        rows << groups[i] + "||I" + QString::number(i + 1) + "|" + QString::number(i + 1) + "||";
    Rows(rows);
    // Removed first, so the empty file found afterwards must come from this run. The name passed
    // next is in capitals to show that the definition is found regardless of case.
    QFile::remove(TTransPost::ResultsPath());
    w->BulkPostAction("POST PICKED");
    EXPECT_EQ(m_dialogs.texts(), QStringList());
    EXPECT_EQ(Stored(), QStringList({"A", "B", "C"}));
    EXPECT_EQ(Lines("A"), QStringList({"I1|1", "I4|4", "I6|6", "I8|8"}));
    EXPECT_EQ(Lines("B"), QStringList({"I2|2", "I5|5", "I9|9"}));
    EXPECT_EQ(Lines("C"), QStringList({"I3|3", "I7|7", "I10|10"}));
    EXPECT_EQ(Results(), QStringList({""}));    // made anew and empty
}

TEST_F(BulkPost, ATargetTransidColumnPostsOnlyTheRowsOfTheTargetType)
{
    Definition("Post Picked", "PGrp", "", {"PGrp>DocNo", "PItem>Item"});
    // "sd" counts as the target type, whatever its case. Rows for PO and XX are passed over, so A
    // gets one line and C is never made. PQty is not mapped here, which leaves the stored quantity
    // 0.
    Rows({"A||I1|1||SD", "A||I2|2||PO", "B||I3|3||sd", "C||I4|4||XX"});
    w->BulkPostAction("Post Picked");
    EXPECT_EQ(Stored(), QStringList({"A", "B"}));
    EXPECT_EQ(Lines("A"), QStringList({"I1|0"}));
}

TEST_F(BulkPost, NumberCellsLoseTheirSeparatorsAndAGroupWithoutColumnMakesOneDocument)
{
    Definition("Post Picked", "", "", {"PGrp>DocNo", "PQty>Amount", "PItem>Item"});
    // With no group field both rows belong to one document. Its header comes from the first row,
    // so the number is ONE and not TWO, and the amount 1,234.50 is stored as 1234.5. Both rows
    // still become lines.
    Rows({"ONE||I1|1,234.50||", "TWO||I2|2||"});
    w->BulkPostAction("Post Picked");
    EXPECT_EQ(Stored(), QStringList({"ONE"}));
    EXPECT_EQ(docs.Rows("SELECT Amount FROM SDDETAIL WHERE SDMAINid = :m", {{"m", IdOf("ONE")}}), QStringList({"1234.5"}));
    EXPECT_EQ(Lines("ONE"), QStringList({"I1|0", "I2|0"}));
}

TEST_F(BulkPost, FailedTargetsAreWrittenToTheResultsAndTheNextGroupPosts)
{
    // Docket "DUP" exists already and numbers are unique, so its save raises; the group without a number fails its
    // validation.
    docs.Exec("CREATE UNIQUE INDEX SDMAINDocNo ON SDMAIN (DocNo)");
    docs.Exec("INSERT INTO SDMAIN (SDMAINid, DocNo) VALUES (1, 'DUP')");
    // Grouping is by PLine, not by the number, so the four rows make four targets and the row with
    // an empty number is a target of its own.
    Definition("Post Picked", "PLine", "", {"PGrp>DocNo", "PItem>Item"});
    Rows({"A|1|I1|||", "|2|I2|||", "DUP|3|I3|||", "C|4|I4|||"});
    w->BulkPostAction("Post Picked");
    // DUP is the row inserted above with id 1; the posting adds A and C around the two failures.
    EXPECT_EQ(Stored(), QStringList({"DUP", "A", "C"}));
    const QStringList out = Results();
    // The failed validation takes five lines, from "Transaction Details" to the line with a single
    // space. The raised error takes six, as "[Message start]" comes before it. The closing line
    // end gives the empty twelfth entry: 5 + 6 + 1.
    ASSERT_EQ(out.size(), 12) << out.join("\n").toStdString();
    EXPECT_EQ(out[0], "Transaction Details : SD");
    EXPECT_EQ(out[2], "Error Message :");
    EXPECT_FALSE(out[3].isEmpty());
    EXPECT_EQ(out[4], " ");
    EXPECT_EQ(out[5], "[Message start]");
    EXPECT_EQ(out[6], "Transaction Details : SD");
    EXPECT_TRUE(out[7].contains("DUP")) << out[7].toStdString();
    EXPECT_EQ(out[8], "Error Message :");
    EXPECT_EQ(out[10], " ");
    // The failed save leaves no line behind either, so its detail rows do not end up under another
    // docket.
    EXPECT_EQ(docs.Rows("SELECT COUNT(*) FROM SDLINES WHERE Item = 'I3'"), QStringList({"0"}));
}

TEST_F(BulkPost, AFieldTheTargetDoesNotDefineFailsThatTargetOnly)
{
    Definition("Post Picked", "PGrp", "", {"PGrp>DocNo", "PItem>Nowhere"});
    Rows({"A||I1|||"});
    w->BulkPostAction("Post Picked");
    EXPECT_EQ(Stored(), QStringList());
    const QStringList out = Results();
    ASSERT_GE(out.size(), 5);
    // This error is raised, so the entry opens with "[Message start]" and the error text is its
    // fifth line, index 4.
    EXPECT_EQ(out[0], "[Message start]");
    EXPECT_EQ(out[4], "Invalid field Nowhere in bulk post map");
}

TEST_F(BulkPost, AMapToIdCellThatIsNoNumberEndsTheRunAndTheSavedTargetsStay)
{
    Definition("Post Picked", "PGrp", "", {"PGrp>DocNo", "!PItem>Party"});
    // PItem supplies the id for Party. A is saved with 501, "abc" stops the run at B, and C is not
    // reached although 502 is valid. Unlike the failures of single targets, this one is checked
    // through the message shown to the user.
    Rows({"A||501|||", "B||abc|||", "C||502|||"});
    w->BulkPostAction("Post Picked");
    EXPECT_EQ(Stored(), QStringList({"A"}));
    ASSERT_EQ(m_dialogs.texts().size(), 1);
    EXPECT_TRUE(m_dialogs.texts()[0].contains("abc")) << m_dialogs.texts()[0].toStdString();
}

TEST_F(BulkPost, DetailRowsCollapseIntoParentLinesOfTheirOwnGroupWithEveryRowASubLine)
{
    // Picked is a sub-frame of Lines in the target type.
    docs.Exec("INSERT INTO SUBFORMDEF (SubformDefid, Transid, Name, FrameNo, Basedonframe, SaveTableName, FrameType) "
              "VALUES (900, 'SD', 'Picked', 5, 4, 'SDPICKED', 's')");
    // Added for the sub-frame's rows, which have to refer to their parent line. Both changes are
    // made after SetUp has opened the window.
    docs.Exec("ALTER TABLE SDPICKED ADD ParentRecordid Double");
    Definition("Post Picked", "PGrp", "PLine",
               {"PGrp>DocNo", "PLine>Item", "PQty>Qty", "PItem>PItem", "PDouble>PQty"});
    // In group A the two L1 rows become one line with quantity 1 + 2 = 3, and L2 stays a line with
    // 3. B also has an L1, placed between those of A, but keeps its own line with 4. PDouble goes
    // unsummed to the sub-lines as 10, 20 and 30.
    Rows({"A|L1|a1|1|10|", "B|L1|b1|4|40|", "A|L1|a2|2|20|", "A|L2|a3|3|30|"});
    w->BulkPostAction("Post Picked");
    EXPECT_EQ(m_dialogs.texts(), QStringList());
    EXPECT_EQ(Results(), QStringList({""}));
    EXPECT_EQ(Stored(), QStringList({"A", "B"}));
    EXPECT_EQ(Lines("A"), QStringList({"L1|3", "L2|3"}));
    EXPECT_EQ(Lines("B"), QStringList({"L1|4"}));
    EXPECT_EQ(docs.Rows("SELECT PItem, PQty FROM SDPICKED WHERE SDMAINid = :m ORDER BY SDPICKEDid", {{"m", IdOf("A")}}),
              QStringList({"a1|10", "a2|20", "a3|30"}));
}

} // namespace
