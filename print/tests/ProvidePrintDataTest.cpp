// The print data of stored documents: session values, the document's fields and the rows of the print format's SQL
// sections, registered in that order, on the document type of the store's tests.
#include "docstore/tests/DocTypeFixture.h"

#include "foundation/IPrintTemplateFiller.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "print/UTprovideprintdata.h"

#include <QObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Keeps "frame|name|grid|row|value|decimals|width|type" per field, in the order given.
class RecordingFiller : public IPrintTemplateFiller
{
public:
    // The two-argument call fills the name and grid flag together; the other calls each fill the
    // lowest marker left. Test values must therefore hold no percent sign followed by a digit, or
    // a later call would replace it.
    void AddField(int frame, const QString &name, bool inGrid, int row, const QString &value, int decimals, int width,
                  const QString &dataType) override
    {
        fields << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                      .arg(frame)
                      .arg(name, inGrid ? "T" : "F")
                      .arg(row)
                      .arg(value)
                      .arg(decimals)
                      .arg(width)
                      .arg(dataType);
    }
    QStringList fields;
};

// Stores two documents and two print formats, one with SQL sections and one without, then points
// the provider at the recording filler. A test picks a document and a format, calls ProvideData
// and compares the recorded lines.
class ProvidePrintDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fixed time keeps any value taken from the clock the same on each run.
        Clock::setFixed(QDateTime(QDate(2026, 3, 14), QTime(10, 20, 30)));
        // The type has to be installed before Save can make a store for it.
        fx.Install(DocTypeFixture::StandardType());
        first = Save("INV/1", "1,250.75", {"pens", "ink"});
        second = Save("INV/2", "99", {"paper"});
        // The format and its two sections; the section names its format in another case.
        fx.Exec("INSERT INTO DOCTABLE (DocTableid, DocType, DocName) VALUES (7, 'si', 'Invoice.rtf')");
        fx.Exec("INSERT INTO DOCTABLE (DocTableid, DocType, DocName) VALUES (8, 'si', 'Bare.rtf')");
        // The first row takes :docno from the loaded document, while :NoSuchField matches no field
        // and comes out empty. The union adds a second row, so row numbering can be checked. The
        // lower-case column names still match Ref and Other.
        Section(31, "SELECT :docno AS Ref, :NoSuchField AS Other UNION ALL SELECT 'R2', 'O2'",
                {{"ref", 5, "c", 12, 0}, {"other", 5, "c", 8, 0}});
        // Rate is given no column definition here.
        Section(32, "SELECT 'a' AS Code, 1.5 AS Rate", {{"code", 6, "c", 4, 0}});
        // The provider keeps pointers to the filler and the owner, which are declared before it
        // and so outlive it.
        provider.PrintDocument = &filler;
        provider.DataModule = &owner;
        provider.DatabaseName = fx.DatabaseName;
    }
    void TearDown() override { Clock::reset(); }

    // Returns the record id that LoadRecord takes. Grid rows count from 1 and the list from 0, and
    // a row has to be appended before its fields are stored. The quantity is the row number: pens
    // 1, ink 2.
    double Save(const QString &docNo, const QString &amount, const QStringList &items)
    {
        auto store = fx.MakeStore(QStringLiteral("SI"));
        store->StoreFieldByName(QStringLiteral("docno"), 1, docNo);
        store->StoreFieldByName(QStringLiteral("amount"), 1, amount);
        for (int row = 1; row <= items.size(); ++row) {
            store->AppendEmptyRow(2);
            store->StoreFieldByName(QStringLiteral("item"), row, items[row - 1]);
            store->StoreFieldByName(QStringLiteral("qty"), row, QString::number(row));
        }
        return fx.SaveCommitted(*store);
    }
    // The member order matters, as the columns are written as plain brace lists: name, frame,
    // type, width, decimals.
    struct Column
    {
        QString name;
        int frame;
        QString type;
        int width, decimals;
    };
    // The id ties the column definitions to their SQL text. Their own keys run on across calls,
    // from 101, so two sections never share one.
    void Section(double id, const QString &sql, const QList<Column> &columns)
    {
        fx.Exec("INSERT INTO INPUTSQL (InputSqlId, TransId, FieldName, SqlText) VALUES (:id, 'SI', 'INVOICE.RTF', :s)",
                {{"id", id}, {"s", sql}});
        for (const Column &c : columns)
            fx.Exec("INSERT INTO DOCCOLDEF (DocColDefid, INPUTSQLID, COLUMNNAME, frameno, DataType, Width, Deciml) VALUES "
                    "(:k, :id, :n, :f, :t, :w, :d)",
                    {{"k", ++m_nextKey}, {"id", id}, {"n", c.name}, {"f", c.frame}, {"t", c.type}, {"w", c.width}, {"d", c.decimals}});
    }
    // The fields after the session's values (which come first and name no document field).
    QStringList DocumentPart() const
    {
        // The list search matches whole strings, hence the closing ".*". If nothing matches, the
        // result is empty and the caller's assertion reports it.
        const qsizetype from = filler.fields.indexOf(QRegularExpression(QStringLiteral("1\\|docno\\|.*")));
        return from < 0 ? QStringList() : filler.fields.mid(from);
    }
    // Compares the second part exactly, case included. The value comes later in the line, so a bar
    // inside it does no harm.
    QStringList Named(const QString &name) const
    {
        QStringList out;
        for (const QString &f : filler.fields)
            if (f.section(u'|', 1, 1) == name)
                out << f;
        return out;
    }

    DocTypeFixture fx;
    QObject owner;
    RecordingFiller filler;
    TProvidePrintdata provider;
    double first = 0, second = 0;
    int m_nextKey = 100;
};

} // namespace

TEST_F(ProvidePrintDataTest, SessionDocumentThenEachSectionsRowsInOrder)
{
    // Lower case on purpose of the check: the type was stored as "SI" and is still found.
    provider.SetTransId(QStringLiteral("si"));
    provider.LoadRecord(first);
    provider.SetDocTableId(7);
    EXPECT_EQ(provider.DocName(), QStringLiteral("Invoice.rtf"));
    provider.ProvideData();

    const QStringList all = filler.fields;
    const QStringList doc = DocumentPart();
    ASSERT_FALSE(doc.isEmpty()) << all.join('\n').toStdString();
    EXPECT_GT(all.size(), doc.size()) << "the session's values come first";
    EXPECT_TRUE(Named("docno").contains("1|docno|F|1|INV/1|0|20|c")) << all.join('\n').toStdString();
    // The amount was entered as "1,250.75"; the grouping comma is gone from the printed value.
    EXPECT_TRUE(Named("amount").contains("1|amount|F|1|1250.75|2|10|n")) << all.join('\n').toStdString();
    EXPECT_EQ(Named("item"), QStringList({"2|item|T|1|pens|0|30|c", "2|item|T|2|ink|0|30|c"}));

    // The sections after the document: row numbers "s." + frameno from 1, the first section's rows, then the second's.
    const qsizetype sections = doc.indexOf(QRegularExpression(QStringLiteral(".*\\|s\\.\\d+\\|.*")));
    // Stops here when no section was found, since -1 is no valid start for mid.
    ASSERT_GE(sections, 0);
    // Each row opens with a marker field whose value is the row number, and the count starts again
    // at 1 for frame 6. Comparing up to the end of the list also proves that nothing follows the
    // sections.
    EXPECT_EQ(doc.mid(sections),
              QStringList({"5|s.5|T|1|1|0|3|N", "5|Ref|T|1|INV/1|0|12|c", "5|Other|T|1||0|8|c",
                           "5|s.5|T|2|2|0|3|N", "5|Ref|T|2|R2|0|12|c", "5|Other|T|2|O2|0|8|c",
                           // Rate has no DOCCOLDEF row: it takes the row found last
                           "6|s.6|T|1|1|0|3|N", "6|Code|T|1|a|0|4|c", "6|Rate|T|1|1.5|0|4|c"}));
}

TEST_F(ProvidePrintDataTest, AFormatWithoutRowsOrSectionsStillGivesTheFields)
{
    provider.SetTransId(QStringLiteral("SI"));
    provider.LoadRecord(first);
    // Format 8 exists but has no sections; 99 has no row at all. The filler is emptied each time
    // because it only ever adds, while the record loaded once serves both passes.
    for (double id : {8.0, 99.0}) {
        filler.fields.clear();
        provider.SetDocTableId(id);
        provider.ProvideData();
        EXPECT_FALSE(Named("docno").isEmpty()) << id;
        EXPECT_FALSE(filler.fields.join('\n').contains("|s.")) << id;
    }
}

// The first document has two items and the second one, so a leftover "ink" row would show. The
// format is chosen before either load, yet Ref gives INV/2: the section's parameters are filled
// from the record loaded last.
TEST_F(ProvidePrintDataTest, ASecondDocumentReplacesTheFirstsValues)
{
    provider.SetTransId(QStringLiteral("SI"));
    provider.SetDocTableId(7);
    provider.LoadRecord(first);
    provider.LoadRecord(second);
    provider.ProvideData();
    EXPECT_EQ(Named("docno"), QStringList({"1|docno|F|1|INV/2|0|20|c"}));
    EXPECT_EQ(Named("item"), QStringList({"2|item|T|1|paper|0|30|c"}));
    EXPECT_TRUE(Named("Ref").contains("5|Ref|T|1|INV/2|0|12|c"));
}

TEST_F(ProvidePrintDataTest, AFailingSectionRaisesItsDatabaseError)
{
    // Joins the sections of format 7 under a third spelling of its name. The error has to reach
    // the caller rather than leave a print with rows silently absent.
    fx.Exec("INSERT INTO INPUTSQL (InputSqlId, TransId, FieldName, SqlText) VALUES (33, 'SI', 'invoice.rtf', "
            "'SELECT * FROM NoSuchTable')");
    provider.SetTransId(QStringLiteral("SI"));
    provider.LoadRecord(first);
    provider.SetDocTableId(7);
    EXPECT_THROW(provider.ProvideData(), EDatabaseError);
}
