// The values a document prints: registration and formatting with the column options of a print format's DOCCOLDEF
// rows on a real company file, wrapping of long texts, merging of grid rows by the group column, no-repeat columns.
#include "ColumnOptions.h"
#include "PrintFixture.h"

#include "foundation/uGeneralFunctions.h"
#include "platform/TQuery.h"
#include "print/UDocObject.h"
#include "testing/TestInstallation.h"

#include <QVariant>

namespace {

// Documents in these tests read their options from a real company database, so a test first writes
// its option rows, then calls SetDocTableId(7), and only then registers fields.
class DocValuesTest : public PrintFixture
{
protected:
    void SetUp() override
    {
        PrintFixture::SetUp();
        m_db = m_install.Connect(QStringLiteral("KorvexPDM"), m_install.CreateCompany(QStringLiteral("PRNT")));
        ASSERT_TRUE(m_db);
    }

    // One option row of print format 7.
    void Option(const QString &column, const QString &collate, const QString &suppressZero, const QString &total,
                const QString &caption)
    {
        // Counting up before use gives the rows of one test the ids 1, 2, 3 and so on.
        AddColumnOption(++m_nextId, 7, column, collate, suppressZero, total, caption);
    }

    // Finds the first field with exactly this name and row, whatever its frame. A miss records a
    // failure and returns a static empty record, so the test can go on. The reference points into
    // the document, so it must not be kept across calls that change the fields.
    const Tfieldrec &Value(const Tprintdocument &doc, const QString &name, int row) const
    {
        for (const Tfieldrec &f : doc.Fields())
            if (f.name == name && f.row == row)
                return f;
        static Tfieldrec none;
        ADD_FAILURE() << "no value " << name.toStdString() << " in row " << row;
        return none;
    }

    // Declared before m_db, because members are destroyed in reverse order and the connection has
    // to go before the installation it belongs to.
    TestInstallation m_install;
    std::unique_ptr<TDatabase> m_db;
    int m_nextId = 0;
};

TEST_F(DocValuesTest, ValuesAreFormattedWithTheirColumnOptions)
{
    Option("Amount", "Sum", "F", "T", "f");
    Option("Disc", "", "T", "T", "f");
    Option("Item", "Group", "F", "F", "t");
    Option("PRINTINSTRUCTION", "onlytext", "", "", "");
    Tprintdocument doc;
    // Loads the rows of format 7, so it has to follow the Option calls. The column whose collate
    // text is "Group" becomes the group column, and the PRINTINSTRUCTION row carries its
    // instruction in the same collate field.
    doc.SetDocTableId(7);
    EXPECT_EQ(doc.GroupColumn(), "Item");
    EXPECT_EQ(doc.PrintInstruction(), "onlytext");

    // Numbers are right-aligned to the width with thousands commas: "-12" with width 8 and 2
    // decimals becomes two spaces and "-12.00". A suppressed zero becomes an empty string, not
    // blanks of the column's width, and text is not padded. The three marks are the type letter,
    // the total flag and the caption flag, so "cFt" is a text column without a total but with the
    // caption.
    const struct
    {
        const char *name, *value, *type;
        int width, decimals;
        const char *printed, *marks;
    } cases[] = {
        {"Amount", "1234.5", "n", 8, 2, "1,234.50", "nTf"},
        {"Amount", "1,234.5", "n", 8, 2, "1,234.50", "nTf"},
        {"amount", "-12", "n", 8, 2, "  -12.00", "nTf"},   // option rows match in any case
        {"Disc", "0", "n", 6, 2, "", "nTf"},
        {"Disc", "0.00", "n", 6, 2, "", "nTf"},
        {"Disc", "", "n", 6, 2, "", "nTf"},
        {"Rate", "0", "n", 6, 2, "  0.00", "nFf"},          // no option row: no suppression, no total, no caption
        {"Item", "Nails", "c", 10, 0, "Nails", "cFt"},
        {"Remark", "Nails", "c", 10, 0, "Nails", "cFf"},
    };
    int row = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.value);
        doc.AddField(2, c.name, true, ++row, c.value, c.decimals, c.width, c.type);
        EXPECT_EQ(doc.Fields().back().value, c.printed);
        EXPECT_EQ(doc.Fields().back().type, c.marks);
        EXPECT_FALSE(doc.Fields().back().header);
    }
    // A number that does not convert stops the registration.
    EXPECT_THROW(doc.AddField(2, "Disc", true, 99, "abc", 2, 6, "n"), EConvertError);
    EXPECT_THROW(doc.AddField(2, "Amount", true, 99, "12..5", 2, 8, "n"), EConvertError);
    doc.ClearFields();
    EXPECT_TRUE(doc.Fields().empty());
}

TEST_F(DocValuesTest, WithoutTheCaptionColumnTheCaptionMarkIsBlank)
{
    // The column has to be gone before SetDocTableId reads the options.
    TQuery drop(nullptr, QStringLiteral("KorvexPDM"));
    drop.SetSQL("ALTER TABLE DOCCOLDEF DROP COLUMN TOTALCAPTION");
    drop.ExecSQL();
    TQuery q(nullptr, QStringLiteral("KorvexPDM"));
    // Written by hand because AddColumnOption names TOTALCAPTION, which no longer exists in this
    // table.
    q.SetSQL("INSERT INTO DOCCOLDEF (DocColDefid, DOCTABLEID, COLUMNNAME, COLUMNTOTAL) VALUES (1, 7, 'Qty', 'T')");
    q.ExecSQL();
    Tprintdocument doc;
    doc.SetDocTableId(7);
    doc.AddField(2, "Qty", true, 1, "5", 0, 4, "n");
    doc.AddField(2, "Other", true, 1, "x", 0, 4, "c");
    EXPECT_EQ(doc.Fields()[0].type, "nT ");
    EXPECT_EQ(doc.Fields()[0].value, "   5");
    // A column without an option row still gets the default "f"; the blank mark appears only where
    // a row was found but has no caption field.
    EXPECT_EQ(doc.Fields()[1].type, "cFf");
}

// Rows with the same item in any letter case merge into the first of them, and the rows after a
// merged one move up. Each other column follows its own option: Qty and Amount are summed, Rate is
// averaged.
TEST_F(DocValuesTest, GridRowsMergeByTheGroupColumn)
{
    Option("Item", "GROUP", "F", "F", "f");
    Option("Qty", "sum", "F", "T", "f");
    Option("Rate", "Avg", "F", "F", "f");
    Option("Amount", "Sum", "F", "T", "f");
    Tprintdocument doc;
    doc.SetDocTableId(7);
    const struct
    {
        const char *item, *qty, *rate, *amount;
    } rows[] = {{"A", "2", "10", "1234.50"}, {"B", "1", "7", "5"}, {"a", "3", "20", "10"}, {"C", "4", "9", "-5"},
                {"C", "1", "9", "5"}};
    int r = 0;
    for (const auto &row : rows) {
        ++r;
        doc.AddField(2, "Item", true, r, row.item, 0, 6, "c");
        doc.AddField(2, "Qty", true, r, row.qty, 0, 4, "n");
        doc.AddField(2, "Rate", true, r, row.rate, 2, 6, "n");
        doc.AddField(2, "Amount", true, r, row.amount, 2, 10, "n");
        doc.AddField(2, "S.No", true, r, QString::number(r), 0, 3, "c");
    }
    doc.AddField(1, "CustName", false, 1, "Fennmark Traders", 0, 20, "c");
    doc.PrepareValues("{TableStart}\n{Item} {Qty} {Amount}\n{TableEnd}");

    // Row 3 ("a") went into row 1, B stayed row 2, C and C became row 3 with its serial lowered.
    EXPECT_EQ(Value(doc, "Item", 1).value, "A");
    // 2 + 3 from rows 1 and 3. The result is formatted again without padding, so it reads "5" and
    // not "   5" as a registered value of width 4 would.
    EXPECT_EQ(Value(doc, "Qty", 1).value, "5");
    EXPECT_EQ(Value(doc, "Rate", 1).value, "15.00");       // the average of 10 and 20
    EXPECT_EQ(Value(doc, "Amount", 1).value, "1,244.50");
    EXPECT_EQ(Value(doc, "S.No", 1).value, "1");
    EXPECT_EQ(Value(doc, "Item", 2).value, "B");
    EXPECT_EQ(Value(doc, "Item", 3).value, "C");
    // The first C row was registered with serial 4; it is lowered by one because a row above it
    // was merged away.
    EXPECT_EQ(Value(doc, "S.No", 3).value, "3");
    EXPECT_EQ(Value(doc, "Qty", 3).value, "5");
    EXPECT_EQ(Value(doc, "Amount", 3).value, "") << "amounts that cancel leave the cell empty";
    EXPECT_EQ(Value(doc, "CustName", 1).value, "Fennmark Traders");
    int gridValues = 0;
    for (const Tfieldrec &f : doc.Fields())
        gridValues += f.frame == 2;
    // Five input rows of five columns leave three rows, so the records of merged rows are removed,
    // not just blanked.
    EXPECT_EQ(gridValues, 3 * 5);
}

TEST_F(DocValuesTest, AveragesRoundHalfAwayFromZeroToTheDecimals)
{
    Option("Item", "Group", "F", "F", "f");
    Option("Rate", "AVG", "F", "F", "f");
    Tprintdocument doc;
    doc.SetDocTableId(7);
    const char *rates[] = {"1.00", "2.00", "2.50"};   // 5.50 / 3 = 1.8333...
    for (int r = 1; r <= 3; ++r) {
        doc.AddField(2, "Item", true, r, "A", 0, 6, "c");
        doc.AddField(2, "Rate", true, r, rates[r - 1], 1, 6, "n");
    }
    doc.PrepareValues(QString());
    // The sum is divided once by the number of rows. Averaging step by step would give 1.5 and
    // then 2.0.
    EXPECT_EQ(Value(doc, "Rate", 1).value, "1.8");
    // One row is left, with one record each for Item and Rate.
    EXPECT_EQ(doc.Fields().size(), 2u);
}

TEST_F(DocValuesTest, NoRepeatColumnsPrintEachRunOnce)
{
    // The option is recognised with spaces around it and in lower case.
    Option("TrDate", " norepeat ", "F", "F", "f");
    Tprintdocument doc;
    doc.SetDocTableId(7);
    const char *dates[] = {"04/03/2026", "04/03/2026", "04/03/2026", "05/03/2026", "04/03/2026"};
    for (int r = 1; r <= 5; ++r) {
        doc.AddField(2, "TrDate", true, r, dates[r - 1], 0, 10, "d");
        doc.AddField(2, "Qty", true, r, "1", 0, 3, "n");
    }
    doc.PrepareValues(QString());
    // A date is compared with the run it belongs to: row 3 stays empty although the cell above it
    // was blanked too. Row 5 prints again, because row 4 ended the first run even though the date
    // is the same.
    const char *printed[] = {"04/03/2026", "", "", "05/03/2026", "04/03/2026"};
    for (int r = 1; r <= 5; ++r) {
        EXPECT_EQ(Value(doc, "TrDate", r).value, printed[r - 1]) << r;
        EXPECT_EQ(Value(doc, "Qty", r).value, "  1") << r;
    }
}

TEST_F(DocValuesTest, LongTextsOfTableRowsContinueOnAddedRows)
{
    // A column is as wide as its placeholder, so {Description} allows 13 characters and the
    // registered width 30 does not matter here. The table markers are found in either letter case.
    const QString layout = "Invoice {InvNo}\n{TABLESTART}\n{Description}{Qty}\n\n{TableEnd}";
    // Lines break after the last space that fits, and that space stays: "Bolts, nuts, " fills all
    // 13 characters. A word longer than the column is cut at 13, so the 30 letters and digits
    // become pieces of 13, 13 and 4. Rows below, here "Hinges", move down by the number of lines
    // added.
    const struct
    {
        const char *text;
        QStringList rows;   // the description rows after wrapping
    } cases[] = {
        {"Galvanised steel nails", {"Galvanised ", "steel nails", "Hinges"}},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", {"ABCDEFGHIJKLM", "NOPQRSTUVWXYZ", "0123", "Hinges"}},
        {"Bolts, nuts, washers and screws", {"Bolts, nuts, ", "washers and ", "screws", "Hinges"}},
        {"Short", {"Short", "Hinges"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Tprintdocument doc;
        doc.SetDocTableId(7);
        doc.AddField(1, "InvNo", false, 1, "A very long invoice number", 0, 30, "c");
        doc.AddField(2, "Description", true, 1, c.text, 0, 30, "c");
        doc.AddField(2, "Qty", true, 1, "12", 0, 4, "n");
        doc.AddField(2, "Description", true, 2, "Hinges", 0, 30, "c");
        doc.AddField(2, "Qty", true, 2, "3", 0, 4, "n");
        doc.PrepareValues(layout);
        QStringList rows, quantities;
        for (int r = 1; r <= c.rows.size(); ++r) {
            rows << Value(doc, "Description", r).value;
            quantities << Value(doc, "Qty", r).value.trimmed();
        }
        EXPECT_EQ(rows, c.rows);
        // Only the first line of a wrapped row carries its quantity. The 12 stays in row 1, the 3
        // moves down with "Hinges" and the rows between are empty.
        QStringList expected(c.rows.size(), QString());
        expected.first() = "12";
        expected.last() = "3";
        EXPECT_EQ(quantities, expected);
        // An added row gets a record for Qty as well as for Description, and the 1 is the invoice
        // number.
        EXPECT_EQ(doc.Fields().size(), size_t(1 + 2 * c.rows.size()));
        EXPECT_EQ(Value(doc, "InvNo", 1).value, "A very long invoice number") << "header values are never wrapped";
    }
}

} // namespace
