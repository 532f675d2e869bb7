// The dependency searches, the report and a run that a database error ends.
#include "repository/tests/IntegrityCheckFixture.h"

#include "platform/Exception.h"

#include <algorithm>

namespace {

// Adds nothing of its own. The separate type gives these tests their own suite name, while the
// project database and scripted dialogs come from the shared base and are set up once for the
// whole suite.
class IntegrityCheckDependencyTest : public IntegrityCheckSuite
{
};

// Sorts a copy and keeps duplicates, so a message reported twice still fails the comparison. It is
// for results whose order the database does not fix.
QStringList Sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

QString Blanks(int n)
{
    return QString(n, u' ');
}

} // namespace

TEST_F(IntegrityCheckDependencyTest, DocumentSearchesFindOneMessagePerReferringRow)
{
    SalesOrder so;
    auto check = so.Check(false);
    // The dependency searches return true when something refers to the object. The expected rows
    // come from IntegrityProject: SI's soqty is found although its mode is stored as "from sales
    // order " in lower case with a trailing blank, while SO's own selfref field, which names the
    // same document, is not listed.
    EXPECT_TRUE(check->CheckEDocDependencies());
    // Search 4 joins two tables, so its rows come in no fixed order.
    EXPECT_EQ(Sorted(Found(*check)), Sorted({
                                         QStringLiteral("MDMap|SO|TransId is referred in TGroupMap definition of - (RC)  ."),
                                         QStringLiteral("MDMap|SO|TransId is referred in TGenMap- (GenOrder)."),
                                         QStringLiteral("MDMap|SO|TransId is referred in IView(sopending)."),
                                         QStringLiteral("MDMap|SO|TransDesc is referred in TStruct- (Sales Invoice - SI) Field - (orderno)."),
                                         QStringLiteral("MDMap|SO|TransDesc is referred in TStruct- (Sales Invoice - SI) Field - (soqty)."),
                                     }));
}

TEST_F(IntegrityCheckDependencyTest, DocumentThatNothingRefersTo)
{
    SalesOrder so;
    // The searches go by id as well as by description, so both must be changed to values no row
    // holds. Either one left as it was would still produce messages.
    so.doc.TRANSID = QStringLiteral("ZZ");
    so.doc.TRANSDESC = QStringLiteral("Unused");
    auto check = so.Check(false);
    EXPECT_FALSE(check->CheckEDocDependencies());
    EXPECT_TRUE(check->Messages.empty());
}

TEST_F(IntegrityCheckDependencyTest, ContainerSearchesLeaveOutTheDocumentsOwnRows)
{
    SalesOrder so;
    auto check = so.Check(false);
    EXPECT_TRUE(check->CheckFrameDependencies(so.frame(QStringLiteral("Lines"))));
    // Names are matched without regard to case or outer blanks: SR stores the table as "sodtl" and
    // soqty as "sodtl ", yet both are found and reported in the open document's spelling. SO's own
    // search button on SODTL and its own container row do not appear.
    EXPECT_EQ(Found(*check), (QStringList{
                                 QStringLiteral("DC|Lines|Tablename (SODTL) referred in Search Button of TStruct(SI)."),
                                 QStringLiteral("DC|Lines|Tablename (SODTL) referred in Search Button of TStruct(SR)."),
                                 QStringLiteral("DC|Lines|Table name (SODTL) is referred in TStruct(SI), Field (soqty)."),
                                 QStringLiteral("DC|Lines|Tablename (SODTL) is referred in MDMap of TStruct(SI)."),
                                 QStringLiteral("DC|Lines|Same Tablename (SODTL) defined for TStruct(SR) ,DC(Lines)."),
                             }));

    // A second checker starts with an empty message list, so the first search cannot leak into
    // this one. No row in the database names SOBATCH, the table of Batches.
    auto unused = so.Check(false);
    EXPECT_FALSE(unused->CheckFrameDependencies(so.frame(QStringLiteral("Batches"))));
    EXPECT_TRUE(unused->Messages.empty());
}

TEST_F(IntegrityCheckDependencyTest, FieldSearchesCoverTheTablesAndTheOpenDocument)
{
    SalesOrder so;
    // Both this property and SUBTYPEFIELD name the field, yet the expected list has one combined
    // message for the two.
    so.doc.SAVECONTROLFIELD = QStringLiteral("qty");
    so.doc.SUBTYPEFIELD = QStringLiteral("QTY");
    TDesignerFrame *batches = so.frame(QStringLiteral("Batches"));
    batches->INVOKEFIELD = QStringLiteral("Qty");
    batches->TARGETKEYFIELD = QStringLiteral("qty");
    batches->IDFIELD = QStringLiteral("qty");
    // The leading blank, like the mixed spellings around it, must not stop the match.
    batches->VALIDATEFIELD = QStringLiteral(" qty");
    batches->COPYCOLUMN = QStringLiteral("QTY");
    so.frame(QStringLiteral("Extra"))->INVOKEFIELD = QStringLiteral("qty");   // not a sub-grid: not searched
    so.field(QStringLiteral("docno"))->SQL = QStringLiteral("select x from t where a = :qty");
    so.field(QStringLiteral("item"))->SQL = QStringLiteral("select x from t where a = :QTY2");   // a plain text search
    so.field(QStringLiteral("rate"))->LinkField = QStringLiteral("qty");
    // The generator map GenSI needs no such line, because the fixture already has qty among its
    // source fields.
    so.fill->SourceFieldNames << QStringLiteral("qty");
    so.match->SourceFields << QStringLiteral("qty");
    so.update->SOURCEUPDATEFIELD = QStringLiteral("qty");
    // Unlike the properties above, this one holds a pointer to the field object and not its name.
    so.findButton->SEARCHFIELD = so.field(QStringLiteral("qty"));

    auto check = so.Check(false);
    EXPECT_TRUE(check->CheckFieldDependencies(so.field(QStringLiteral("qty"))));
    // The order is fixed: five findings from the database rows first, then those of the open
    // document in the order of its searches. The expressions that use qty, such as qty*rate of the
    // amount field, give no message.
    EXPECT_EQ(Found(*check), (QStringList{
                                 QStringLiteral("Field|qty|Referred in TGroupMap Definition of TStruct(RC)."),
                                 QStringLiteral("Field|qty|Referred in MDMap(UpdQty) of TStruct(SI)."),
                                 QStringLiteral("DC|qty|Referred in TGenMap- (GenOrder."),
                                 QStringLiteral("Field|qty|Referred in TStruct(SI), Field (soqty)."),
                                 QStringLiteral("Field|qty|Referred in Search Button of TStruct(SR)."),
                                 QStringLiteral("Field|qty|Defined as SaveControlField or SubTypeField."),
                                 QStringLiteral("Field|qty|Defined as InvokeField in Data Container (Batches)."),
                                 QStringLiteral("Field|qty|Defined as TargetKeyField in Data Container (Batches)."),
                                 QStringLiteral("Field|qty|Defined as IDField in Data Container (Batches)."),
                                 QStringLiteral("Field|qty|Defined as ValidateField in Data Container (Batches)."),
                                 QStringLiteral("Field|qty|Defined as CopyColumn in Data Container (Batches)."),
                                 QStringLiteral("Field|qty|Referred in the SQL of Field (docno)."),
                                 QStringLiteral("Field|qty|Referred in the SQL of Field (item)."),
                                 QStringLiteral("Field|qty|Defined as TargetKeyField in Field (rate)."),
                                 QStringLiteral("Field|qty|Used as SourceField in FillGrid (FillLines)."),
                                 QStringLiteral("Field|qty|Defined as SourceField in TGenMap (GenSI)."),
                                 QStringLiteral("Field|qty|Defined as SourceField in TGroupMap Definition (MatchRC)."),
                                 QStringLiteral("Field|qty|Defined as a SourceUpdateField in MDMap (UpdParty)."),
                                 QStringLiteral("Field|qty|Defined as SearchField in Button (&Find)."),
                             }));
}

TEST_F(IntegrityCheckDependencyTest, FieldThatNothingRefersTo)
{
    SalesOrder so;
    auto check = so.Check(false);
    // docdate does occur in the SQL of FillLines and as the date field of the match forms. The
    // empty result shows that the field searches do not report those two places.
    EXPECT_FALSE(check->CheckFieldDependencies(so.field(QStringLiteral("docdate"))));
    EXPECT_TRUE(check->Messages.empty());
}

TEST_F(IntegrityCheckDependencyTest, ReportSortsByCharacterCodeAndIndentsByLevel)
{
    SalesOrder so;
    // The mode changes only the word in the heading. Sorting and indentation must be the same for
    // both kinds of check.
    for (bool mode : {true, false}) {
        SCOPED_TRACE(mode);
        auto check = so.Check(mode);
        // Added first but expected last: upper-case Q has code 81 and lower-case a has 97, so
        // "Qty" sorts before "amount". A sort that ignored case would turn them round.
        check->AddMessage(QStringLiteral("Update"), QStringLiteral("amount"), QStringLiteral("Decimals unequal."));
        check->AddMessage(QStringLiteral("Update"), QStringLiteral("Qty"), QStringLiteral("b"));
        check->AddMessage(QStringLiteral("Data Container"), QString(), QStringLiteral("Name is not defined."));
        check->AddMessage(QStringLiteral("Update"), QStringLiteral("Qty"), QStringLiteral("a"));
        check->AddMessage(QStringLiteral("Update"), QStringLiteral("Qty"), QStringLiteral("a"));
        // LastMessage must follow the order of adding, so it is checked before the report, which
        // lists the messages sorted.
        EXPECT_EQ(check->LastMessage, check->Messages.back().get());
        TextReport report;
        check->WriteReport(report);
        // Category, object and message are indented by 10, 25 and 50 blanks. A category or object
        // line is printed once for all messages below it, the repeated message "a" is kept twice,
        // and the empty object name still gets its line of 25 blanks.
        EXPECT_EQ(report.lines,
                  (QStringList{QStringLiteral("^") + (mode ? QStringLiteral("Validity") : QStringLiteral("Dependency")) +
                                   QStringLiteral(" Check for EDoc \"Sales Order\""),
                               QString(),
                               Blanks(10) + QStringLiteral("Data Container"),
                               Blanks(25),
                               Blanks(50) + QStringLiteral("Name is not defined."),
                               Blanks(10) + QStringLiteral("Update"),
                               Blanks(25) + QStringLiteral("Qty"),
                               Blanks(50) + QStringLiteral("a"),
                               Blanks(50) + QStringLiteral("a"),
                               Blanks(50) + QStringLiteral("b"),
                               Blanks(25) + QStringLiteral("amount"),
                               Blanks(50) + QStringLiteral("Decimals unequal.")}));
    }
}

TEST_F(IntegrityCheckDependencyTest, ValidityReportOfAContainerWithoutANameListsItFirst)
{
    SalesOrder so;
    TDesignerFrame *header = so.frame(QStringLiteral("Header"));
    // The pointer is fetched before this, since frame() finds containers by name and could not
    // find this one afterwards.
    header->Name.clear();
    header->TABLENAME.clear();
    so.field(QStringLiteral("docno"))->LinkField = QStringLiteral("nosuch");
    auto check = so.Check();
    // The validity check answers the other way round from the dependency searches: false means
    // that problems were found.
    EXPECT_FALSE(check->CheckValidity());
    TextReport report;
    check->WriteReport(report);
    // Only the three faults set above are listed, so the fixture's document must otherwise have no
    // findings. Both container messages share one blank name line, and DC sorts before Field.
    EXPECT_EQ(report.lines, (QStringList{QStringLiteral("^Validity Check for EDoc \"Sales Order\""), QString(),
                                         Blanks(10) + QStringLiteral("DC"), Blanks(25), Blanks(50) + QStringLiteral("Name is not defined."),
                                         Blanks(50) + QStringLiteral("TableName not defined."), Blanks(10) + QStringLiteral("Field"),
                                         Blanks(25) + QStringLiteral("docno"),
                                         Blanks(50) + QStringLiteral("TargetKeyField (nosuch) defined doesn't exist.")}));
}

TEST_F(IntegrityCheckDependencyTest, DatabaseErrorEndsTheRunAndKeepsTheMessagesFound)
{
    // Makes the IView search fail halfway, after the group map and generator map searches have
    // already added their messages. The database is shared by the whole suite, so the table must
    // get its name back before the next test.
    project->Exec(QStringLiteral("ALTER TABLE QUERYMASTER RENAME TO QUERYMASTERGONE"));
    SalesOrder so;
    auto check = so.Check(false);
    try {
        check->CheckEDocDependencies();
        ADD_FAILURE() << "the missing table did not end the run";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("IntegrityCheck: "))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("QUERYMASTER"), Qt::CaseInsensitive)) << e.Message().toStdString();
    }
    // Placed after the try block, so that it runs whether the expected error came or the check
    // returned normally.
    project->Exec(QStringLiteral("ALTER TABLE QUERYMASTERGONE RENAME TO QUERYMASTER"));
    // Just the findings from before the failing search remain. The later matches on the SI fields,
    // which a full run reports, are absent because the error ended the run.
    EXPECT_EQ(Found(*check), (QStringList{QStringLiteral("MDMap|SO|TransId is referred in TGroupMap definition of - (RC)  ."),
                                          QStringLiteral("MDMap|SO|TransId is referred in TGenMap- (GenOrder).")}));
}
