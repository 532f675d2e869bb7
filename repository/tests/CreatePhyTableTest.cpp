// The tables and columns made from a document's stored definition, read back from the company database.
#include "repository/tests/PhyTableFixture.h"

#include "platform/Exception.h"
#include "platform/SqlDialect.h"

namespace {
const QStringList kStandard = {QStringLiteral("UserName"), QStringLiteral("ModifiedOn"), QStringLiteral("ParentRow"),
                               QStringLiteral("SiteNo")};
const QStringList kMainFixed = {QStringLiteral("KorvexDoc"),      QStringLiteral("Approval"),    QStringLiteral("ApprovalStatus"),
                                QStringLiteral("MaxApproved"),    QStringLiteral("Cancel"),      QStringLiteral("T1Sourceid"),
                                QStringLiteral("LaTemplateid")};
} // namespace

// Five containers: the first and third name the main table; a grid saved as "true" ('t'), a grid sub-form and
// a sub-form that is no grid. The main container says grid too, which the main table ignores.
TEST_F(PhyTableTest, ContainersMakeMainAndFrameTablesWithTheirKeyColumns)
{
    AddContainer("SI", 1, "SIMAIN", "Normal", "T");
    AddContainer("SI", 2, "SIDTL", "Normal", "t");
    AddContainer("SI", 3, "SIMAIN", "Normal", "F");
    AddContainer("SI", 4, "SIBATCH", "SubForm", "T");
    AddContainer("SI", 5, "SINOTE", "SubForm", "F");
    AddField("SI", 1, {"DocNo", "C", 20, 0, "SIMAIN"});
    AddField("SI", 2, {"Item", "C", 30, 0, "SIDTL"});
    AddField("SI", 3, {"Footnote", "C", 40, 0, "SIMAIN"});
    AddField("SI", 4, {"Batch", "C", 20, 0, "SIBATCH"});
    AddField("SI", 5, {"Note", "C", 20, 0, "SINOTE"});
    AddField("SI", 5, {"Scratch", "C", 20, 0, ""}); // not saved: no column

    Build("SI");

    EXPECT_EQ(ColumnNames("SIMAIN"), QStringList{"SIMAINid"} + kMainFixed + kStandard
                                         + QStringList({"opttransid", "ModCount", "docno", "footnote"}));
    EXPECT_EQ(ColumnNames("SIDTL"), QStringList({"SIDTLid", "SIMAINId", "SIDTLRow"}) + kStandard + QStringList({"item"}));
    EXPECT_EQ(ColumnNames("SIBATCH"),
              QStringList({"SIBATCHid", "SIMAINId", "ParentRecordid", "SIBATCHRow"}) + kStandard + QStringList{"batch"});
    EXPECT_EQ(ColumnNames("SINOTE"), QStringList({"SINOTEid", "SIMAINId", "ParentRecordid"}) + kStandard + QStringList{"note"});
    EXPECT_EQ(ColumnType("SIMAIN", "SIMAINid"), "REAL");
    EXPECT_EQ(ColumnType("SIBATCH", "ParentRecordid"), "REAL");
    // Each frame table is indexed by the main record's id its rows are read by.
    for (const char *frame : {"SIDTL", "SIBATCH", "SINOTE"})
        EXPECT_EQ(Value(QString("select group_concat(name) from pragma_index_info('IX_%1_SIMAINId')").arg(frame)).toString(),
                  "SIMAINId")
            << frame;
    EXPECT_EQ(ColumnType("SIDTL", "UserName"), "TEXT");
    EXPECT_EQ(ColumnType("SIDTL", "ParentRow"), "INTEGER");
    EXPECT_EQ(ColumnType("SIDTL", "SiteNo"), "REAL");
    EXPECT_FALSE(TableExists("SIHISTORY"));
    EXPECT_FALSE(TableExists("SIOPERATIONS"));

    // The key of a frame table refuses a second row of the same id.
    Exec("insert into SIDTL (SIDTLid, SIMAINId) values (1, 1)");
    EXPECT_THROW(Exec("insert into SIDTL (SIDTLid, SIMAINId) values (1, 2)"), EDatabaseError);

    // The main table is made once: the third container only finds it.
    EXPECT_EQ(Progress.Statuses.filter("Creating Physical Storage Space"),
              QStringList({"Linking...|SIMAIN|Creating Physical Storage Space", "Linking...|SIDTL|Creating Physical Storage Space",
                           "Linking...|SIBATCH|Creating Physical Storage Space", "Linking...|SINOTE|Creating Physical Storage Space"}));
    EXPECT_EQ(Progress.Statuses.filter("Creating Physical Link"),
              QStringList({"Linking...|simain.docno|Creating Physical Link", "Linking...|sidtl.item|Creating Physical Link",
                           "Linking...|simain.footnote|Creating Physical Link", "Linking...|sibatch.batch|Creating Physical Link",
                           "Linking...|sinote.note|Creating Physical Link"}));
    EXPECT_TRUE(Dialogs.shown().isEmpty()) << Dialogs.texts().join("\n").toStdString();
    EXPECT_TRUE(Progress.Messages.isEmpty());
}

// One builder runs several documents one after the other, as the library import does.
TEST_F(PhyTableTest, OneBuilderRunsSeveralDocuments)
{
    AddContainer("AA", 1, "AAMAIN");
    AddContainer("AA", 2, "AADTL");
    AddField("AA", 2, {"Qty", "N", 5, 0, "AADTL"});
    AddContainer("BB", 1, "BBMAIN");
    AddContainer("BB", 2, "BBDTL");
    AddField("BB", 2, {"Qty", "N", 5, 0, "BBDTL"});
    auto b = Builder();
    b->CreateTables("AA");
    b->CreateTables("BB");
    EXPECT_EQ(ColumnNames("AADTL").mid(0, 2), QStringList({"AADTLid", "AAMAINId"}));
    EXPECT_EQ(ColumnNames("BBDTL").mid(0, 2), QStringList({"BBDTLid", "BBMAINId"}));
    EXPECT_TRUE(ColumnNames("BBDTL").contains("qty"));
    EXPECT_TRUE(Dialogs.shown().isEmpty()) << Dialogs.texts().join("\n").toStdString();
}

TEST_F(PhyTableTest, GroupStructureMainTableHasMatchColumns)
{
    AddContainer("GS", 1, "GSMAIN");
    auto b = Builder();
    b->GroupStructure = true;
    b->CreateTables("GS");
    EXPECT_EQ(ColumnNames("GSMAIN"), QStringList{"GSMAINid"} + kMainFixed + QStringList({"MatchDefId", "Transid"}) + kStandard
                                         + QStringList({"opttransid", "ModCount"}));
    EXPECT_EQ(ColumnType("GSMAIN", "Transid"), "TEXT");
}

// The type of a field's column follows its [PARAMETERS] row.
TEST_F(PhyTableTest, FieldColumnTypesFollowTheTypeTable)
{
    struct Case
    {
        FieldRow row;
        const char *definition;
        const char *sqliteType;
    };
    const QList<Case> cases = {
        {{"Code254", "C", 254, 0, "TT"}, "[code254]  Text(254)", "TEXT"},
        {{"Note255", "C", 255, 0, "TT"}, "[note255] Memo", "TEXT"},
        {{"Qty5", "N", 5, 0, "TT"}, "[qty5]  INTEGER", "INTEGER"},
        {{"Qty6", "N", 6, 0, "TT"}, "[qty6]  DOUBLE", "REAL"},
        {{"Rate5", "N", 5, 2, "TT"}, "[rate5]  DOUBLE", "REAL"},
        {{"Lower", "n", 3, 0, "TT"}, "[lower]  INTEGER", "INTEGER"}, // the type letter in any case
        {{"DocDate", "D", 10, 0, "TT"}, "[docdate]  DATE", "DATE TEXT"},
        {{"Party", "C", 50, 0, "TT", "True", "PARTY"}, "party  Double ", "REAL"}, // a source key holds a record id
        {{"Party2", "N", 3, 0, "TT", "t", "PARTY"}, "party2  Double ", "REAL"},
        {{"MTreeId", "C", 255, 0, "TT"}, "[mtreeid] Memo COLLATE BINARY", "TEXT"}, // a tree path compares by bytes
    };
    AddContainer("TT", 1, "TT");
    for (const Case &c : cases)
        AddField("TT", 1, c.row);

    Build("TT");

    for (const Case &c : cases) {
        const QString column = c.row.name.toLower();
        EXPECT_EQ(TCreatePhysicalTable::FieldDefinition(column, c.row.type, c.row.width, c.row.decimals, c.row.sourceKey),
                  QString::fromLatin1(c.definition));
        EXPECT_EQ(ColumnType("TT", column), c.sqliteType) << column.toStdString();
    }
    EXPECT_TRUE(Dialogs.shown().isEmpty()) << Dialogs.texts().join("\n").toStdString();

    // Text columns keep what was typed; number columns hold numbers.
    Exec("insert into TT (TTid, code254, note255, qty5, rate5, docdate) values (1, :c, :n, :q, :r, :d)",
         {{"c", "00123"}, {"n", "007"}, {"q", "7"}, {"r", "2.50"}, {"d", "2026-12-26"}});
    const QVariantMap row = Rows("select code254, note255, qty5, rate5, docdate from TT").value(0);
    EXPECT_EQ(row.value("code254").toString(), "00123");
    EXPECT_EQ(row.value("note255").toString(), "007");
    EXPECT_EQ(row.value("qty5").toInt(), 7);
    EXPECT_EQ(row.value("rate5").toDouble(), 2.5);
    EXPECT_EQ(row.value("docdate").toString(), "2026-12-26");

    // The path id orders by byte: "B" (0x42) before "a" (0x61), which a case-blind order would swap.
    Exec("insert into TT (TTid, mtreeid) values (2, 'a'), (3, 'B')");
    EXPECT_EQ(Rows("select TTid from TT where mtreeid is not null order by mtreeid").value(0).value("ttid").toInt(), 3);
}

// Each field gets its column in its own table, whatever other tables of the document hold.
TEST_F(PhyTableTest, FieldGetsItsColumnWhenAnotherExistingTableHoldsTheName)
{
    AddContainer("SI", 1, "SIMAIN");
    AddContainer("SI", 2, "SIDTL", "Normal", "T");
    AddField("SI", 1, {"Remarks", "C", 40, 0, "SIMAIN"});
    Build("SI");
    ASSERT_TRUE(ColumnNames("SIMAIN").contains("remarks"));

    AddField("SI", 2, {"Remarks2", "C", 40, 0, "SIDTL"});
    Exec("update [PARAMETERS] set Name = 'Remarks' where Name = 'Remarks2'");
    Build("SI");
    EXPECT_TRUE(ColumnNames("SIDTL").contains("remarks"));
    EXPECT_TRUE(Dialogs.shown().isEmpty()) << Dialogs.texts().join("\n").toStdString();
}

TEST_F(PhyTableTest, SecondRunChangesNothingAndReportsNothing)
{
    AddContainer("SI", 1, "SIMAIN");
    AddContainer("SI", 2, "SIDTL", "SubForm", "T");
    AddField("SI", 1, {"DocNo", "C", 20, 0, "SIMAIN"});
    AddField("SI", 1, {"Party", "C", 50, 0, "SIMAIN", "T", "PARTY", "F"});
    AddField("SI", 2, {"Qty", "N", 5, 0, "SIDTL"});
    AddApprovalLevel("SI");
    Build("SI", true);
    const QString before = SchemaText();
    Dialogs.clear();
    Progress.Statuses.clear();

    auto b = Builder();
    b->TrackChanges = true;
    b->CreateTables("SI");

    EXPECT_EQ(SchemaText(), before);
    EXPECT_TRUE(Dialogs.shown().isEmpty()) << Dialogs.texts().join("\n").toStdString();
    EXPECT_TRUE(Progress.Messages.isEmpty());
    EXPECT_TRUE(Progress.Statuses.filter("Creating Physical Storage Space").isEmpty());
    EXPECT_TRUE(b->ExistingColumns.isEmpty()); // cleared at the end of every run
}

// Existing tables of an earlier shape get the standard columns the store writes.
TEST_F(PhyTableTest, ExistingTablesGetTheStandardColumns)
{
    Exec("Create Table [SIMAIN] (SIMAINid Double, KorvexDoc Text(1), Constraint QPKSIMAINid Primary Key(SIMAINid))");
    Exec("Create Table [SIDTL] (SIDTLid Double, SIMAINId Double, UserName Text(30), Constraint QPKSIDTLid Primary Key(SIDTLid))");
    Exec("insert into SIDTL (SIDTLid, SIMAINId, UserName) values (1, 1, 'kept')");
    AddContainer("SI", 1, "SIMAIN");
    AddContainer("SI", 2, "SIDTL");
    Build("SI");
    // The main table also gets the columns a new one is made with, which every load reads.
    EXPECT_EQ(ColumnNames("SIMAIN"), QStringList({"SIMAINid", "KorvexDoc"}) + kStandard + kMainFixed.mid(1)
                                         + QStringList({"opttransid", "ModCount"}));
    EXPECT_EQ(ColumnNames("SIDTL"), QStringList({"SIDTLid", "SIMAINId", "UserName", "ModifiedOn", "ParentRow", "SiteNo"}));
    EXPECT_EQ(Value("select UserName from SIDTL").toString(), "kept");
    EXPECT_TRUE(Progress.Statuses.filter("Creating Physical Storage Space").isEmpty());
}

TEST_F(PhyTableTest, HistoryTableTakesManyRowsOfOneRecord)
{
    AddContainer("SI", 1, "SIMAIN");
    Build("SI", true);
    EXPECT_EQ(ColumnNames("SIHISTORY"),
              QStringList({"HISTORYID", "RecordID", "ModifiedDate", "ModifiedTime", "UserName", "FieldName", "OldValue",
                           "NewValue", "RowNo", "DelFlag", "modno", "frameno", "parentrow", "tablerecid", "idvalue",
                           "oldidvalue", "transdeleted"}));
    EXPECT_EQ(ColumnType("SIHISTORY", "HISTORYID"), "INTEGER");
    EXPECT_EQ(ColumnType("SIHISTORY", "OldValue"), "TEXT");
    EXPECT_EQ(Value("select count(*) from pragma_index_list('SIHISTORY') where name = 'IX_SIHISTORY_RecordID'").toInt(), 1);

    // Two rows of one record, as the store appends them (without a key value).
    const QString longText(300, u'x');
    for (const char *field : {"docno", "remarks"})
        Exec("insert into SIHISTORY (MODIFIEDDATE, recordid, USERNAME, fieldname, modno, frameno, parentrow, tablerecid, "
             "idvalue, oldidvalue, rowno, newvalue, delflag, oldvalue, transdeleted) values ('2026-12-26 10:00:00', "
             "1000100000001, 'tester', :f, 1, 1, 0, 1000100000001, 0, 0, 1, :v, 'f', 'old', 'F')",
             {{"f", field}, {"v", longText}});
    const QList<QVariantMap> rows = Rows("select historyid, newvalue from SIHISTORY where recordid = 1000100000001");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_NE(rows[0].value("historyid"), rows[1].value("historyid"));
    EXPECT_FALSE(rows[0].value("historyid").isNull());
    EXPECT_EQ(rows[0].value("newvalue").toString(), longText);
}

TEST_F(PhyTableTest, ExistingHistoryTableGetsTheMissingColumns)
{
    Exec("Create Table [SIHISTORY] (RecordID Double, ModifiedDate Date, ModifiedTime Varchar(10), UserName Varchar(30), "
         "FieldName Varchar(30), OldValue Varchar(30), NewValue Varchar(30), RowNo Integer, DelFlag Char(1))");
    Exec("insert into SIHISTORY (RecordID, FieldName) values (5, 'kept')");
    AddContainer("SI", 1, "SIMAIN");
    Build("SI", true);
    const QStringList columns = ColumnNames("SIHISTORY");
    for (const char *c : {"HISTORYID", "modno", "frameno", "parentrow", "tablerecid", "idvalue", "oldidvalue", "transdeleted"})
        EXPECT_TRUE(columns.contains(c)) << c;
    EXPECT_EQ(Value("select FieldName from SIHISTORY where RecordID = 5").toString(), "kept");
    EXPECT_TRUE(Dialogs.shown().isEmpty());
}

TEST_F(PhyTableTest, OperationsTableOnlyWithApprovalLevels)
{
    AddContainer("SI", 1, "SIMAIN");
    Build("SI");
    EXPECT_FALSE(TableExists("SIOPERATIONS"));

    AddApprovalLevel("si"); // the TransId compares without regard to case
    Build("SI");
    EXPECT_EQ(ColumnNames("SIOPERATIONS"),
              QStringList({"SIOPERATIONSID", "SIMAINid", "OperationType", "DefinitionId", "UserID"}));
}

// A required source-key field gets a foreign key named after its own table and column; SQLite cannot add one
// to an existing table, so the statement is traced as skipped. An optional one gets none.
TEST_F(PhyTableTest, RequiredSourceKeyGetsForeignKeyNamedByTableAndColumn)
{
    QStringList traced;
    SqlDialect::SetTraceHooks([] { return true; }, [&](const QString &line) { traced << line; });
    struct Restore
    {
        ~Restore() { SqlDialect::SetTraceHooks({}, {}); }
    } restore;

    AddContainer("SI", 1, "SIMAIN");
    AddContainer("SI", 2, "SIDTL", "Normal", "T");
    AddField("SI", 1, {"Party", "C", 50, 0, "SIMAIN", "T", "PARTY", "F"});
    AddField("SI", 1, {"Agent", "C", 50, 0, "SIMAIN", "T", "PARTY", "T"});
    AddField("SI", 2, {"Supplier", "C", 50, 0, "SIDTL", "T", "PARTY", "False"});
    Build("SI");

    const QStringList skipped = traced.filter("Skipped:");
    ASSERT_EQ(skipped.size(), 2) << traced.join("\n").toStdString();
    EXPECT_TRUE(skipped[0].contains("CONSTRAINT FK_SIMAIN_party FOREIGN KEY([party]) REFERENCES [PARTY] ( PARTYid )"))
        << skipped[0].toStdString();
    EXPECT_TRUE(skipped[1].contains("CONSTRAINT FK_SIDTL_supplier FOREIGN KEY([supplier])")) << skipped[1].toStdString();
    EXPECT_EQ(ColumnType("SIMAIN", "party"), "REAL");
    EXPECT_EQ(ColumnType("SIMAIN", "agent"), "REAL");
    EXPECT_TRUE(Dialogs.shown().isEmpty()) << Dialogs.texts().join("\n").toStdString();
}

TEST_F(PhyTableTest, AutogenerateNumberColumnIsIndexedForTheUniquenessLookUp)
{
    AddContainer("SI", 1, "SIMAIN");
    AddField("SI", 1, {"DocNo", "C", 20, 0, "SIMAIN"});
    AddField("SI", 1, {"Remark", "C", 20, 0, "SIMAIN"});
    UpdateField("SI", "DocNo", "ModeOfEntry = 'AutoGenerate'");
    Build("SI");
    Build("SI"); // a second run keeps the one index

    EXPECT_EQ(Value("select group_concat(name) from pragma_index_info('IX_simain_docno')").toString(), "docno");
    EXPECT_EQ(Value("select count(*) from pragma_index_list('SIMAIN') where name like 'IX_%'").toInt(), 1)
        << "a field that is typed in gets no index";
}

// A grid table made before its lines were stored with their row numbers gets the row-number column; a table of
// another container does not.
TEST_F(PhyTableTest, AnOlderGridTableGetsItsRowNumberColumn)
{
    Exec("create table SIDTL (SIDTLid Double, SIMAINId Double, Constraint QPKSIDTLid Primary Key(SIDTLid))");
    Exec("create table SINOTE (SINOTEid Double, SIMAINId Double, Constraint QPKSINOTEid Primary Key(SINOTEid))");
    AddContainer("SI", 1, "SIMAIN", "Normal", "F");
    AddContainer("SI", 2, "SIDTL", "Normal", "T");
    AddContainer("SI", 3, "SINOTE", "Normal", "F");
    Build("SI");
    EXPECT_EQ(ColumnNames("SIDTL"), QStringList({"SIDTLid", "SIMAINId"}) + kStandard + QStringList{"SIDTLRow"});
    EXPECT_EQ(ColumnNames("SINOTE"), QStringList({"SINOTEid", "SIMAINId"}) + kStandard);
    EXPECT_EQ(ColumnType("SIDTL", "SIDTLRow"), "REAL");
    EXPECT_TRUE(Dialogs.shown().isEmpty()) << Dialogs.texts().join("\n").toStdString();
}

// A voucher's lines table holds the contra account of each line, which the voucher store writes; a table made
// before gets the column too.
TEST_F(PhyTableTest, AVoucherLinesTableHoldsTheContraAccount)
{
    Exec("create table TRANS2 (TRANS2id Double, JVMAINId Double, Constraint QPKTRANS2id Primary Key(TRANS2id))");
    AddContainer("JV", 1, "JVMAIN", "Normal", "F");
    AddContainer("JV", 2, "TRANS2", "Normal", "T");
    AddContainer("JV", 3, "JVNOTE", "Normal", "F");
    AddField("JV", 2, {"mid", "N", 15, 0, "TRANS2"});
    Build("JV");
    EXPECT_EQ(ColumnNames("TRANS2"), QStringList({"TRANS2id", "JVMAINId"}) + kStandard + QStringList({"TRANS2Row", "cmid", "mid"}));
    EXPECT_EQ(ColumnType("TRANS2", "cmid"), "REAL");
    EXPECT_EQ(ColumnNames("JVNOTE"), QStringList({"JVNOTEid", "JVMAINId"}) + kStandard);
    EXPECT_TRUE(Dialogs.shown().isEmpty()) << Dialogs.texts().join("\n").toStdString();
}

// A tree document's main table, new or there before, gets the columns the tree store keeps and the tree window reads,
// and an index on the path; a document of another store class and the tree's frame tables get none of them.
TEST_F(PhyTableTest, ATreeDocumentsMainTableGetsTheTreeColumns)
{
    Exec("Create Table [ITEMTREE] (ITEMTREEid Double, ITEMCODE Text(30), MLEVEL Integer, Constraint QPKITEMTREEid "
         "Primary Key(ITEMTREEid))");
    const struct
    {
        const char *transId, *table, *storeClass;
        bool treeColumns;
    } cases[] = {{"IT", "ITEMTREE", "treedoc", true}, {"NT", "NEWTREE", "TreeDoc", true}, {"PL", "PLAIN", "", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.transId);
        Exec("insert into TRANSDEFMASTER (TransDefMasterid, TRANSID, TRANSDESC, storeclass) values (:k, :t, :t, :s)",
             {{"k", int(Rows("select TRANSID from TRANSDEFMASTER").size()) + 9001}, {"t", c.transId}, {"s", c.storeClass}});
        AddContainer(c.transId, 1, c.table);
        AddContainer(c.transId, 2, QString::fromLatin1(c.table) + "LINES");
        Build(c.transId);
        const QStringList columns = ColumnNames(c.table);
        EXPECT_EQ(columns.contains("MTREEID") && columns.contains("MPARENT19") && columns.contains("MNSIBBLESTR")
                      && columns.contains("MLCHILD") && columns.contains("MNOOFCHILD") && columns.contains("canmove"),
                  c.treeColumns)
            << columns.join(',').toStdString();
        EXPECT_EQ(columns.filter("MLEVEL").size(), c.treeColumns ? 1 : 0);
        EXPECT_FALSE(ColumnNames(QString::fromLatin1(c.table) + "LINES").contains("MTREEID"));
        EXPECT_EQ(Rows("select name from sqlite_master where type = 'index' and name = :n",
                       {{"n", QStringLiteral("IX_%1_MTREEID").arg(QLatin1String(c.table))}})
                      .size(),
                  c.treeColumns ? 1 : 0);
    }
    // The path sorts by its codes, byte by byte, whatever their case.
    Exec("insert into NEWTREE (NEWTREEid, MTREEID) values (1, 'a'), (2, 'B')");
    EXPECT_EQ(Value("select NEWTREEid from NEWTREE order by MTREEID").toInt(), 2);
    EXPECT_TRUE(Dialogs.shown().isEmpty()) << Dialogs.texts().join("\n").toStdString();
}
