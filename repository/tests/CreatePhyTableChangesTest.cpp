// Schema changes of a saved document (dropped, renamed and resized fields) and the failures of single
// statements: what is reported, and that no value is lost.
#include "repository/tests/PhyTableFixture.h"

#include "platform/Exception.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"

#include <QSqlQuery>

namespace {
class PhyTableChangesTest : public PhyTableTest
{
protected:
    // A saved document with rows: SIMAIN (docno) and the grid SIDTL (qty n(5,0), rate n(5,0), code c(10)).
    PhyTableChangesTest()
    {
        AddContainer("SI", 1, "SIMAIN");
        AddContainer("SI", 2, "SIDTL", "Normal", "T");
        AddField("SI", 1, {"DocNo", "C", 20, 0, "SIMAIN"});
        AddField("SI", 2, {"Qty", "N", 5, 0, "SIDTL"});
        AddField("SI", 2, {"Rate", "N", 5, 0, "SIDTL"});
        AddField("SI", 2, {"Code", "C", 10, 0, "SIDTL"});
        Build("SI");
        Exec("insert into SIDTL (SIDTLid, SIMAINId, qty, rate, code) values (1, 10, 7, 12, '00123')");
        Exec("insert into SIDTL (SIDTLid, SIMAINId, qty, rate, code) values (2, 10, 8, 13, '0042')");
        Progress.Messages.clear();
        Progress.Statuses.clear();
    }


    // A change run with the lists a save hands over.
    void Change(const QStringList &dropped, const QStringList &changed, const QStringList &former, const QStringList &resized)
    {
        auto b = Builder();
        b->DroppedColumns = &dropped;
        b->ChangedNames = &changed;
        b->FormerNames = &former;
        b->ResizedColumns = &resized;
        b->CreateTables("SI");
    }

    // Every update of SIDTL fails, as a step of a column change can.
    void RefuseUpdates()
    {
        // A trigger body holds ";", which the dialect does not take: this set-up goes to SQLite itself.
        QSqlQuery q(Db->Connection());
        ASSERT_TRUE(q.exec("CREATE TRIGGER SIDTL_REFUSE BEFORE UPDATE ON SIDTL BEGIN SELECT RAISE(ABORT, 'update refused'); END"));
    }
};
} // namespace

TEST_F(PhyTableChangesTest, RenameAndRetypeKeepEveryValue)
{
    UpdateField("SI", "Qty", "Name = 'Quantity'");
    UpdateField("SI", "Rate", "Width = 10, Decimals = 2");
    UpdateField("SI", "Code", "Width = 30");
    Change({}, {"quantity,sidtl"}, {"qty"}, {"rate,sidtl", "code,sidtl"});

    const QStringList columns = ColumnNames("SIDTL");
    EXPECT_FALSE(columns.contains("qty"));
    EXPECT_EQ(columns.filter("POSTGRESTEMP", Qt::CaseInsensitive), QStringList());
    EXPECT_EQ(Column("quantity"), "7|8");
    EXPECT_EQ(ColumnType("SIDTL", "quantity"), "INTEGER");
    EXPECT_EQ(Column("rate"), "12|13");
    EXPECT_EQ(ColumnType("SIDTL", "rate"), "REAL");
    EXPECT_EQ(Column("code"), "00123|0042");
    EXPECT_EQ(ColumnType("SIDTL", "code"), "TEXT");
    EXPECT_TRUE(Dialogs.shown().isEmpty()) << Dialogs.texts().join("\n").toStdString();
}

// A rename or retype whose copy step fails is undone whole: the old column keeps its name, type and values.
TEST_F(PhyTableChangesTest, FailedCopyLeavesTheOldColumnWithItsValues)
{
    RefuseUpdates();
    UpdateField("SI", "Qty", "Name = 'Quantity'");
    UpdateField("SI", "Rate", "Width = 10, Decimals = 2");
    Change({}, {"quantity,sidtl"}, {"qty"}, {"rate,sidtl"});

    const QStringList columns = ColumnNames("SIDTL");
    EXPECT_FALSE(columns.contains("quantity"));
    EXPECT_EQ(columns.filter("POSTGRESTEMP", Qt::CaseInsensitive), QStringList());
    EXPECT_EQ(Column("qty"), "7|8");
    EXPECT_EQ(Column("rate"), "12|13");
    EXPECT_EQ(ColumnType("SIDTL", "rate"), "INTEGER");
    // The rename reports the failing statement and the database's message; a retype reports nothing.
    EXPECT_EQ(Dialogs.texts(), QStringList{"Update [SIDTL] set [quantity] = [qty]update refused"});
    EXPECT_FALSE(Db->InTransaction());
}

// Inside a transaction of the caller only the failed step is undone, and the caller's transaction stays open.
TEST_F(PhyTableChangesTest, FailedStepInsideCallersTransactionUndoesOnlyItself)
{
    RefuseUpdates();
    UpdateField("SI", "Qty", "Name = 'Quantity'");
    UpdateField("SI", "Rate", "Width = 10, Decimals = 2");
    {
        TransactionGuard guard(*Db);
        Exec("insert into SIMAIN (SIMAINid, docno) values (10, 'A1')");
        Change({}, {"quantity,sidtl"}, {"qty"}, {"rate,sidtl"});
        ASSERT_TRUE(Db->InTransaction());
        guard.Commit();
    }
    EXPECT_EQ(Value("select docno from SIMAIN where SIMAINid = 10").toString(), "A1");
    EXPECT_EQ(Column("qty"), "7|8");
    EXPECT_EQ(ColumnType("SIDTL", "rate"), "INTEGER");
    EXPECT_FALSE(ColumnNames("SIDTL").contains("quantity"));
    EXPECT_EQ(Dialogs.texts().size(), 1);
}

// A renamed or resized field whose old column is not there gets its column made anew.
TEST_F(PhyTableChangesTest, ChangedFieldWithoutItsOldColumnGetsANewColumn)
{
    AddField("SI", 2, {"Price", "N", 10, 2, "SIDTL"});
    AddField("SI", 2, {"Discount", "N", 10, 2, "SIDTL"});
    Change({}, {"price,sidtl"}, {"oldprice"}, {"discount,sidtl"});
    EXPECT_EQ(ColumnType("SIDTL", "price"), "REAL");
    EXPECT_EQ(ColumnType("SIDTL", "discount"), "REAL");
    EXPECT_EQ(Column("qty"), "7|8");
    EXPECT_TRUE(Dialogs.shown().isEmpty()) << Dialogs.texts().join("\n").toStdString();
}

// A field whose type changed is listed as dropped: its column is dropped and made anew of the new type.
TEST_F(PhyTableChangesTest, DroppedColumnsAndTheirReports)
{
    UpdateField("SI", "Code", "Type = 'N', Width = 4");
    Change({"code,sidtl", "ghost,sidtl", "sidtlid,sidtl"}, {}, {}, {});

    EXPECT_EQ(ColumnType("SIDTL", "code"), "INTEGER");
    EXPECT_EQ(Column("code"), "|");
    EXPECT_EQ(Column("qty"), "7|8");
    // A column already gone: two progress lines, no message box. A key column the database refuses to drop:
    // the same lines and a message box with the database's message.
    EXPECT_EQ(Progress.Messages, QStringList({"Invalid Relation: sidtl.ghost", "Invalid Relation: sidtl.sidtlid"}));
    EXPECT_EQ(Progress.Statuses.filter("Error"),
              QStringList({"Error| Process Stopped  |Error While Saving sidtl.ghost",
                           "Error| Process Stopped  |Error While Saving sidtl.sidtlid"}));
    EXPECT_EQ(Dialogs.texts(), QStringList{"Not able to drop field 'sidtlid'\rcannot drop PRIMARY KEY column: \"sidtlid\""});
    EXPECT_EQ(Column("SIDTLid"), "1|2");
}

// Statements the database refuses are reported with the database's message and the run goes on.
TEST_F(PhyTableChangesTest, RefusedStatementsAreReportedAndTheRunGoesOn)
{
    // The owner's own work query, as the designer's data module has it: its name stays out of the messages.
    TQuery::GetQuery("GenQuery", DatabaseName, &Owner);
    Exec("CREATE INDEX SIBLOCK ON SIMAIN (docno)"); // a name that a new table cannot take
    AddContainer("SI", 3, "SIBLOCK", "Normal", "T");
    AddContainer("SI", 4, "SIMORE", "Normal", "T");
    AddField("SI", 4, {"SIMOREid", "N", 10, 0, "SIMORE"}); // the key column of the table made in this run
    AddField("SI", 4, {"Extra", "C", 10, 0, "SIMORE"});
    Build("SI");

    EXPECT_EQ(Dialogs.texts(), QStringList({"TablesCreated ~ SIBLOCK  there is already an index named SIBLOCK",
                                            "duplicate column name: simoreid", "Not able to create field '[simoreid]  DOUBLE'"}))
        << Dialogs.texts().join("\n").toStdString();
    EXPECT_TRUE(ColumnNames("SIMORE").contains("extra"));
    EXPECT_EQ(Column("qty"), "7|8");
}

// Names from the definition that are no plain identifiers never reach the database.
TEST_F(PhyTableChangesTest, BadNamesGetTheStatementsMessageAndNoDdl)
{
    const QString before = SchemaText();
    AddContainer("SI", 3, "SI BAD");
    AddField("SI", 2, {"Bad;Name", "C", 10, 0, "SIDTL"});
    AddField("SI", 2, {"Vendor", "C", 10, 0, "SIDTL", "T", "PARTY]; drop table SIMAIN; --", "F"});
    Change({"qty]--,sidtl"}, {}, {}, {});

    const QStringList texts = Dialogs.texts();
    ASSERT_EQ(texts.size(), 5) << texts.join("\n").toStdString();
    EXPECT_EQ(texts[0], "Not able to drop field 'qty]--'\rInvalid name for a table or column: 'qty]--'");
    EXPECT_EQ(texts[1], "TablesCreated ~ SI BAD  Invalid name for a table or column: 'SI BAD'");
    EXPECT_EQ(texts[2], "Invalid name for a table or column: 'bad;name'");
    EXPECT_EQ(texts[3], "Not able to create field '[bad;name]  Text(10)'");
    EXPECT_EQ(texts[4], "Alter table [SIDTL] Add CONSTRAINT FK_SIDTL_vendor FOREIGN KEY([vendor]) REFERENCES "
                        "[PARTY]; drop table SIMAIN; --] ( PARTY]; drop table SIMAIN; --id ) "
                        "Invalid name for a table or column: 'PARTY]; drop table SIMAIN; --'");
    // Only the valid column was added; every table and value stayed.
    EXPECT_TRUE(TableExists("SIMAIN"));
    EXPECT_EQ(Column("qty") + "/" + Column("rate"), "7|8/12|13");
    EXPECT_EQ(ColumnType("SIDTL", "vendor"), "REAL");
    QString after = SchemaText();
    after.replace(", vendor REAL", "");
    EXPECT_EQ(after, before);
}

TEST_F(PhyTableChangesTest, UnreadableDefinitionEndsTheRunWithTheDatabaseError)
{
    auto b = Builder();
    b->DatabaseName = "NoSuchConnection";
    EXPECT_THROW(b->CreateTables("SI"), EDatabaseError);
    EXPECT_TRUE(b->ExistingColumns.isEmpty());
}
