// Master rows written on a real company: saved, edited, deleted and cancelled documents of the standard type post
// item quantities, the highest and lowest rate and a per-party document count; tree parents, appended rows,
// overwrite columns, the script format, failures and the number of statements.
#include "docstore/tests/DocTypeFixture.h"
#include "docstore/uMDMap.h"
#include "docstore/uStoreData.h"
#include "platform/Exception.h"
#include "platform/TransactionGuard.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

// Runs store operations on a real database and reads the master tables back with SQL. The store
// gathers changes into the map while it saves, deletes or cancels, and UpdateMasters then writes
// them, so master rows stay unchanged until that call. Most tests go through Run, which keeps both
// steps in one transaction. After a save, a test makes a new store and loads the document again,
// so that later changes are measured against stored values. The script tests reuse the tables but
// build their map from script lines instead of rule rows.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Master tables, update rules and one shared map for the tests below. Rules must be added before
// the first Store call, because the map loads them just once.
class MDMapWriteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The limits outlive a test, so they start from their defaults here and are put back in
        // TearDown; a pause of 0 keeps the tests from waiting.
        StoreLimits() = TStoreLimits();
        StoreLimits().PauseMs = 0;
        MDMapLimits() = TMDMapLimits();
        MDMapLimits().PauseMs = 0;
        fx.Install(DocTypeFixture::StandardType());
        // No rule names the note column, so it shows whether a write leaves other columns alone.
        fx.Exec("Create Table [ITEMMAST] (ITEMMASTid Double, code Text(30), qtyin Double, maxrate Double, "
                "minrate Double, note Text(40), Constraint QPKITEMMASTid Primary Key(ITEMMASTid))");
        // The quantities start at 0 but both rates start as NULL, so the first save must set a
        // highest and a lowest rate without an earlier one.
        fx.Exec("insert into ITEMMAST (ITEMMASTid, code, qtyin, note) values (1, 'A', 0, 'keep'), (2, 'B', 0, 'keep')");
        fx.Exec("Create Table [PARTYCNT] (PARTYCNTid Double, partyid Double, docs Double, "
                "Constraint QPKPARTYCNTid Primary Key(PARTYCNTid))");
        // 501 is the party id that the tests pass along with the name "Acme".
        fx.Exec("insert into PARTYCNT (PARTYCNTid, partyid, docs) values (1, 501, 0)");
        // The codes turn into key signs when loaded: "0" gives '+', "2" gives '>', "3" gives '<',
        // and "4" gives a '+' fed by the document count.
        Rule("ITEMMAST", "code", "item", "qtyin", "qty", "0");
        Rule("ITEMMAST", "code", "item", "maxrate", "rate", "2");
        Rule("ITEMMAST", "code", "item", "minrate", "rate", "3");
        // A count needs no detail field, so that name stays empty and the map reads "__autoinc"
        // instead.
        Rule("PARTYCNT", "partyid", "party", "docs", "", "4");
    }
    void TearDown() override
    {
        MDMapLimits() = TMDMapLimits();
        StoreLimits() = TStoreLimits();
    }

    void Rule(const QString &table, const QString &search, const QString &link, const QString &column,
              const QString &detail, const QString &code)
    {
        // The type SI and the absence of a tree update are fixed here; tree tables are covered by
        // the script tests.
        fx.Exec("insert into UPDATEDETAILS (Updatedetailsid, Transid, MasterFieldName, DetailFieldName, MasterTable, "
                "UpdateType, MasterSearchField, Masterid, MasterLinkField, TreeUpdate) values (:k, 'SI', :c, :d, :t, "
                ":u, :s, 'SI', :l, 'F')",
                {{"k", ++key}, {"c", column}, {"d", detail}, {"t", table}, {"u", code}, {"s", search}, {"l", link}});
    }

    // Gives a fresh store on each call but keeps the map, as several operations of one owner would
    // share it.
    std::unique_ptr<TStoreData> Store()
    {
        auto s = fx.MakeStore(QStringLiteral("SI"));
        if (!map) {
            map = std::make_unique<TMDMap>();
            map->DatabaseName = fx.DatabaseName;
            map->LoadUpdateDetails(QStringLiteral("SI"), s->AllDefinitions);
        }
        // A plain pointer: the fixture owns the map. It must be set before the operation, or
        // nothing would be gathered for the masters.
        s->MDMap = map.get();
        return s;
    }

    void Line(TStoreData &s, int row, const QString &item, const QString &qty, const QString &rate)
    {
        // Adds at most one row, so new lines must be filled in order. On a row that exists it
        // overwrites the values.
        if (s.GetFrameRowCount(2) < row)
            s.AppendEmptyRow(2);
        s.StoreFieldByName(QStringLiteral("item"), row, item);
        s.StoreFieldByName(QStringLiteral("qty"), row, qty);
        s.StoreFieldByName(QStringLiteral("rate"), row, rate);
    }

    // One operation of the store and the master write in one transaction, as the owner runs them.
    // Answers the saved main record id.
    double Run(TStoreData &s, const std::function<void()> &op)
    {
        try {
            TransactionGuard tx(fx.Db());
            op();
            // Must follow the operation, which fills the targets, and come before the commit, so
            // that a failing master write also undoes the document.
            map->UpdateMasters();
            tx.Commit();
        } catch (...) {
            // The map outlives the failed run. Targets left in it would be written by the next
            // run, although their document was rolled back.
            map->ClearTargets();
            throw;
        }
        // The tests hand this id to Load on a new store.
        const double id = s.SavedMainRecordId;
        s.AcceptChanges();
        return id;
    }

    QString Item(const QString &code, const QString &column)
    {
        // A column name cannot be bound and is joined into the text; the code is bound, so it may
        // contain quotes. NULL and a missing row both read as an empty string.
        return fx.Value("select " + column + " from ITEMMAST where code = :c", {{"c", code}}).toString();
    }
    int Docs() { return fx.Value("select docs from PARTYCNT where partyid = 501").toInt(); }

    DocTypeFixture fx;
    // Declared after fx and therefore destroyed before it, while the database fixture still
    // exists.
    std::unique_ptr<TMDMap> map;
    double key = 800000;
};

TEST_F(MDMapWriteTest, RulesOfATableJoinOneDefinition)
{
    Store();
    // Four rules give two definitions, because the three for ITEMMAST share their table, search
    // field and link field.
    ASSERT_EQ(map->Definitions.size(), 2u);
    const TDef &items = *map->Definitions[0];
    EXPECT_EQ(items.TargetTable, "itemmast");
    // The search key comes first, then the columns in the order in which the rules were added.
    EXPECT_EQ(items.Keys, QStringList({"@code", "+qtyin", ">maxrate", "<minrate"}));
    EXPECT_EQ(items.Sources, QStringList({"item", "qty", "rate", "rate"}));
    EXPECT_EQ(items.TypeLetters, "snnn");
    EXPECT_EQ(items.SourceFrame, 2);
    const TDef &count = *map->Definitions[1];
    EXPECT_EQ(count.Keys, QStringList({"@partyid", "+docs"}));
    EXPECT_EQ(count.Sources, QStringList({"party", "__autoinc"}));
    // The party is a header field, so the document counts once and not once per grid row.
    EXPECT_EQ(count.SourceFrame, 1);
    QStringList trace;
    map->TraceHook = [&](const QString &line) { trace << line; };
    map->TraceDefinitions();
    EXPECT_EQ(trace.mid(0, 4), QStringList({"#savelevel#", "# 1#MDMap Definition : ",
                                            "# 2#Source Transid = si, SourceFrame=2, Table=itemmast, Control=",
                                            "# 3#@code=item Datatype = s dec = 0"}));
    EXPECT_EQ(trace.last(), "#resetlevel#");
}

TEST_F(MDMapWriteTest, SaveEditDeleteRowAndDeleteDocument)
{
    auto s = Store();
    // The party id goes in beside the name; PARTYCNT is searched by 501, not by "Acme".
    s->StoreFieldByName(QStringLiteral("party"), 1, QStringLiteral("Acme"), QString(), 501, 0, 0);
    Line(*s, 1, "A", "2", "10");
    Line(*s, 2, "A", "3", "12");
    Line(*s, 3, "B", "5", "7");
    Line(*s, 4, "A", "1", "11");
    // Item A gathers 2 + 3 + 1 = 6 from three lines, with rates 10, 12 and 11; item B gets 5 at
    // rate 7.
    const double id = Run(*s, [&] { s->Save(); });
    EXPECT_EQ(Item("A", "qtyin"), "6");
    EXPECT_EQ(Item("A", "maxrate"), "12");
    EXPECT_EQ(Item("A", "minrate"), "10");
    EXPECT_EQ(Item("B", "qtyin"), "5");
    EXPECT_EQ(Docs(), 1);
    EXPECT_EQ(Item("A", "note"), "keep");

    // Loaded again: line 1 from 2 to 4, line 3 from B to A; the count stays.
    s = Store();
    // Loading supplies the old values. Without them the second save would add the full quantities
    // again.
    s->Load(id);
    s->StoreFieldByName(QStringLiteral("qty"), 1, QStringLiteral("4"));
    s->StoreFieldByName(QStringLiteral("item"), 3, QStringLiteral("A"));
    Run(*s, [&] { s->Save(); });
    EXPECT_EQ(Item("A", "qtyin"), "13");
    EXPECT_EQ(Item("B", "qtyin"), "0");
    EXPECT_EQ(Docs(), 1);

    // Deleting the stored line that holds the highest rate recomputes it from the remaining rows.
    s = Store();
    s->Load(id);
    // Takes off the 3 pieces at rate 12, so 13 - 3 = 10. A highest value cannot be reversed by
    // subtraction; the remaining rates 10, 7 and 11 have to be looked at again.
    s->DeleteRow(2, 2);
    Run(*s, [&] { s->Save(); });
    EXPECT_EQ(Item("A", "qtyin"), "10");
    EXPECT_EQ(Item("A", "maxrate"), "11");
    EXPECT_EQ(Item("A", "minrate"), "7");

    // Deleting the line that holds neither leaves both.
    s = Store();
    s->Load(id);
    s->DeleteRow(2, 1);
    Run(*s, [&] { s->Save(); });
    EXPECT_EQ(Item("A", "qtyin"), "6");
    EXPECT_EQ(Item("A", "maxrate"), "11");
    EXPECT_EQ(Item("A", "minrate"), "7");

    s = Store();
    s->Load(id);
    // The two lines left hold 5 and 1, which takes the quantity from 6 to 0.
    Run(*s, [&] { s->Delete(); });
    EXPECT_EQ(Item("A", "qtyin"), "0");
    EXPECT_EQ(Docs(), 0);
    EXPECT_EQ(fx.Count("SIDTL"), 0);
}

TEST_F(MDMapWriteTest, CancelReversesOnceOnly)
{
    auto s = Store();
    s->StoreFieldByName(QStringLiteral("party"), 1, QStringLiteral("Acme"), QString(), 501, 0, 0);
    Line(*s, 1, "A", "2", "10");
    const double id = Run(*s, [&] { s->Save(); });
    // The second pass loads the document already cancelled. Reversing it again would give a
    // quantity of -2 and a count of -1.
    for (int i = 0; i < 2; ++i) {
        s = Store();
        s->Load(id);
        Run(*s, [&] { s->Cancel(); });
        EXPECT_EQ(Item("A", "qtyin"), "0") << "cancel " << i + 1;
        EXPECT_EQ(Docs(), 0) << "cancel " << i + 1;
    }
}

TEST_F(MDMapWriteTest, FailuresRollBackAndClearTargets)
{
    // Every write of a master row is refused by the table itself: no attempt could change that, so the first
    // error reaches the caller and the save is undone.
    ASSERT_EQ(sqlite3_exec(fx.Db().Handle(),
                           "create trigger itemlock before update on ITEMMAST begin select raise(abort, "
                           "'item row locked'); end",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    int reads = 0;
    // Captures nothing, because SQLite takes a plain function pointer; the counter travels through
    // the context argument.
    auto counter = [](unsigned, void *ctx, void *p, void *) -> int {
        // For a statement trace the third argument is the prepared statement. The text from
        // sqlite3_sql belongs to that statement and must not be freed.
        const QString sql = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(p))).toUpper();
        if (sql.startsWith(QLatin1String("SELECT")) && sql.contains(QLatin1String("ITEMMAST")))
            ++*static_cast<int *>(ctx);
        return 0;
    };
    auto s = Store();
    Line(*s, 1, "A", "2", "10");
    sqlite3_trace_v2(fx.Db().Handle(), SQLITE_TRACE_STMT, counter, &reads);
    try {
        Run(*s, [&] { s->Save(); });
        // Reached only when Run returns normally, which would mean that the refused update went
        // unnoticed.
        ADD_FAILURE() << "the save succeeded";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("item row locked"))) << e.Message().toStdString();
    }
    // Tracing stops before the local counter goes out of scope, since the connection keeps its
    // address.
    sqlite3_trace_v2(fx.Db().Handle(), 0, nullptr, nullptr);
    // One read of the master row means one attempt; a retry would have read it again.
    EXPECT_EQ(reads, 1);
    EXPECT_TRUE(map->Targets.empty());
    // The document's own rows were written before the master update failed, so empty tables prove
    // that the transaction covered both.
    EXPECT_EQ(fx.Count("SIMAIN"), 0);
    EXPECT_EQ(fx.Count("SIDTL"), 0);

    // A quote and SQL text in a search value are bound: they name the row that holds exactly that text.
    fx.Exec("drop trigger itemlock");
    const QString odd = QStringLiteral("A' or '1'='1");
    fx.Exec("insert into ITEMMAST (ITEMMASTid, code, qtyin) values (3, :c, 0)", {{"c", odd}});
    s = Store();
    Line(*s, 1, odd, "6", "1");
    Line(*s, 2, "no such item", "4", "1"); // without Append a missing master row is no error and gets nothing
    Run(*s, [&] { s->Save(); });
    EXPECT_EQ(Item(odd, "qtyin"), "6");
    // A, B and the odd code: the unknown item has not been appended.
    EXPECT_EQ(fx.Count("ITEMMAST"), 3);
    // Had the odd text been read as SQL, its condition would have matched these rows too.
    EXPECT_EQ(Item("A", "qtyin"), "0");
    EXPECT_EQ(Item("B", "qtyin"), "0");
}

TEST_F(MDMapWriteTest, DeletedSubRowsComeOffTheirMastersOnce)
{
    fx.Exec("Create Table [BATCHMAST] (BATCHMASTid Double, code Text(20), qty Double, "
            "Constraint QPKBATCHMASTid Primary Key(BATCHMASTid))");
    fx.Exec("insert into BATCHMAST (BATCHMASTid, code, qty) values (1, 'b1', 0), (2, 'b2', 0), (3, 'b3', 0)");
    // Comes before the Store call below, as the map is loaded there and would miss a later rule.
    Rule("BATCHMAST", "code", "batch", "qty", "bqty", "0");
    auto batches = [&] {
        return fx.Rows("select code, qty from BATCHMAST order by code");
    };
    // A failed ASSERT_EQ leaves this lambda only, not the test, but it still keeps the rows from
    // being indexed out of range.
    auto expect = [&](double b1, double b2, double b3) {
        const QList<QVariantMap> rows = batches();
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(rows[0].value("qty").toDouble(), b1);
        EXPECT_EQ(rows[1].value("qty").toDouble(), b2);
        EXPECT_EQ(rows[2].value("qty").toDouble(), b3);
    };
    auto s = Store();
    s->StoreFieldByName(QStringLiteral("party"), 1, QStringLiteral("Acme"), QString(), 501, 0, 0);
    Line(*s, 1, "A", "1", "1");
    Line(*s, 2, "B", "1", "1");
    const QList<std::tuple<int, QString, QString>> subRows = {{1, "b1", "5"}, {1, "b2", "7"}, {2, "b3", "11"}};
    for (int i = 0; i < subRows.size(); ++i) {
        const auto &[parent, batch, qty] = subRows[i];
        s->AppendEmptyRow(3);
        s->StoreFieldByName(QStringLiteral("batch"), i + 1, batch);
        s->StoreFieldByName(QStringLiteral("bqty"), i + 1, qty);
        // Both fields need the parent row; it ties the sub-row to its line and is what later
        // deletes go by.
        for (const char *f : {"batch", "bqty"})
            s->SetFieldParentRow(QString::fromLatin1(f), i + 1, parent);
    }
    const double id = Run(*s, [&] { s->Save(); });
    expect(5, 7, 11);

    // One sub-row of the first line goes.
    s = Store();
    s->Load(id);
    s->DeleteSubRow(3, 1, 1);
    Run(*s, [&] { s->Save(); });
    // Only b1 loses its 5. The other two batches are saved again unchanged, so their difference is
    // 0.
    expect(0, 7, 11);
    EXPECT_EQ(fx.Value("select count(*) from SIBATCH").toInt(), 2);
    EXPECT_EQ(fx.Value("select rowno from SIHISTORY where fieldname = 'bqty' and delflag = 't'").toInt(), 1)
        << "the history names the deleted row";
    EXPECT_EQ(fx.Value("select parentrow from SIHISTORY where fieldname = 'bqty' and delflag = 't'").toInt(), 1);

    // The children of the second line go, as the stale rows of a changed line do.
    s = Store();
    s->Load(id);
    // With b1 gone, b3 has moved up from row 3 to row 2 of its frame. The check makes sure that
    // the next delete meets the expected rows.
    ASSERT_EQ(s->GetFieldValue(QStringLiteral("batch"), 2), "b3");
    s->DeleteChildRows(3, 2);
    Run(*s, [&] { s->Save(); });
    expect(0, 7, 0);
    EXPECT_EQ(fx.Value("select count(*) from SIBATCH").toInt(), 1);
    // The history now holds the deletion of b1 as well, so the old quantity 11 picks out the row
    // of b3.
    EXPECT_EQ(fx.Value("select parentrow from SIHISTORY where fieldname = 'bqty' and delflag = 't' and oldvalue = '11'")
                  .toInt(),
              2);

    // Deleting the first line takes its last sub-row with it, once.
    s = Store();
    s->Load(id);
    // The sub-row is not deleted by name here, it goes with its line. Reversing it for the line
    // and again for itself would leave b2 at -7.
    s->DeleteRow(2, 1);
    Run(*s, [&] { s->Save(); });
    expect(0, 0, 0);
    EXPECT_EQ(fx.Value("select count(*) from SIBATCH").toInt(), 0);
}

TEST_F(MDMapWriteTest, FiveHundredRowsWriteFiveMasterRows)
{
    auto s = Store();
    // Row numbers modulo 5 spread 500 lines over I0 to I4, 100 lines for each item.
    for (int row = 1; row <= 500; ++row)
        Line(*s, row, QStringLiteral("I%1").arg(row % 5), "1", QString::number(row));
    // These rows must exist before the masters are written, because the rules append nothing.
    for (int i = 0; i < 5; ++i)
        fx.Exec("insert into ITEMMAST (ITEMMASTid, code, qtyin) values (:k, :c, 0)",
                {{"k", 10 + i}, {"c", QStringLiteral("I%1").arg(i)}});
    struct Count
    {
        int reads = 0, writes = 0;
    } count;
    // Counts by the first word of the statement and takes in those that mention ITEMMAST anywhere.
    auto counter = [](unsigned, void *ctx, void *p, void *) -> int {
        char *expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(p));   // the caller frees it
        const QString sql = QString::fromUtf8(expanded).toUpper();
        sqlite3_free(expanded);
        auto *c = static_cast<Count *>(ctx);
        if (sql.contains(QLatin1String("ITEMMAST"))) {
            if (sql.startsWith(QLatin1String("SELECT")))
                ++c->reads;
            else if (sql.startsWith(QLatin1String("UPDATE")) || sql.startsWith(QLatin1String("INSERT")))
                ++c->writes;
        }
        return 0;
    };
    // Run is not used, because tracing has to begin between the save and the master write;
    // otherwise the statements of the save could be counted too.
    TransactionGuard tx(fx.Db());
    s->Save();
    sqlite3_trace_v2(fx.Db().Handle(), SQLITE_TRACE_STMT, counter, &count);
    map->UpdateMasters();
    sqlite3_trace_v2(fx.Db().Handle(), 0, nullptr, nullptr);
    tx.Commit();
    // One read and one write per master row: the 500 lines were merged in memory, and quantity,
    // highest and lowest rate go out in a single statement.
    EXPECT_EQ(count.reads, 5);
    EXPECT_EQ(count.writes, 5);
    EXPECT_EQ(fx.Value("select sum(qtyin) from ITEMMAST").toInt(), 500);
    EXPECT_EQ(Item("I3", "qtyin"), "100");
    // I3 has the rows 3, 8 and so on up to 498, and the rate equals the row number.
    EXPECT_EQ(Item("I3", "maxrate"), "498");
}

// ---------------------------------------------------------------------------------------------------------------
// Script blocks on a tree table, appended rows and overwrite columns.

class MDMapScriptTest : public MDMapWriteTest
{
protected:
    void SetUp() override
    {
        MDMapWriteTest::SetUp();
        // Drops the rules that the base SetUp has just added, so that postings come from the
        // script alone.
        fx.Exec("delete from UPDATEDETAILS");
        fx.Exec("Create Table [ACCT] (ACCTid Double, bal Double, lastitem Text(30), mstatus Text(1), mparent1 Double, "
                "mparent2 Double, mparent3 Double, Constraint QPKACCTid Primary Key(ACCTid))");
        // Account 20 names 12 and 3 as parents, 21 names 12, and 12 names 3; a 0 means no parent.
        fx.Exec("insert into ACCT (ACCTid, bal, mparent1, mparent2, mparent3) values (20, 0, 12, 3, 0), "
                "(21, 0, 12, 0, 0), (12, 0, 3, 0, 0), (3, 0, 0, 0, 0), (4, 0, 0, 0, 0)");
        fx.Exec("Create Table [ITEMLOG] (ITEMLOGid Double, code Text(30), seen Double, lastqty Double, "
                "Constraint QPKITEMLOGid Primary Key(ITEMLOGid))");
    }
    // Unlike Store, this replaces the map on every call. A store from an earlier call must not run
    // again, since the map it points to is gone.
    std::unique_ptr<TStoreData> ScriptStore(const QStringList &script)
    {
        auto s = fx.MakeStore(QStringLiteral("SI"));
        map = std::make_unique<TMDMap>();
        map->DatabaseName = fx.DatabaseName;
        map->LoadScript(script);
        s->MDMap = map.get();
        return s;
    }
    QString Acct(int id, const QString &column = QStringLiteral("bal"))
    {
        return fx.Value("select " + column + " from ACCT where ACCTid = :i", {{"i", id}}).toString();
    }
};

TEST_F(MDMapScriptTest, TreeParentsAppendAndInitOnDel)
{
    // The script mixes spaces around '=', an empty line, a remark and two blocks; the definitions
    // checked below show that none of this disturbs the reading.
    auto s = ScriptStore({"{mdmap}", "// posting to the account tree", "transid=si", "sourceframe=2",
                          "tablename=ACCT", "treeupdate=true", "@acctid = qty", "+bal = rate, 2", "",
                          "*lastitem = item", "{mdmap}", "transid = SI", "sourceframe = 2", "tablename = ITEMLOG",
                          "append = true", "initondel = true", "@code = item", "^seen = anything",
                          "*lastqty = qty"});
    ASSERT_EQ(map->Definitions.size(), 2u);
    double id = 0;
    EXPECT_EQ(map->Definitions[0]->TypeLetters, "nns");
    // '^' is loaded as a '+' on the document count, and its source text "anything" is ignored.
    EXPECT_EQ(map->Definitions[1]->Keys, QStringList({"@code", "+seen", "*lastqty"}));
    EXPECT_EQ(map->Definitions[1]->Sources[1], "__autoinc");
    // Two children (20 and 21) under parent 12; 20 also under 3; 4 has no parents.
    s->StoreFieldByName(QStringLiteral("party"), 1, QStringLiteral("Acme"), QString(), 501, 0, 0);
    // The quantity serves as the account id and the rate as the amount: this line posts 100 to
    // account 20.
    Line(*s, 1, "X", "20", "100");
    Line(*s, 2, "Y", "21", "10");
    Line(*s, 3, "Z", "4", "1");
    id = Run(*s, [&] { s->Save(); });
    EXPECT_EQ(Acct(20), "100");
    EXPECT_EQ(Acct(21), "10");
    // Both children post here: 100 + 10.
    EXPECT_EQ(Acct(12), "110");
    // Gets 100 from account 20, which names it directly, and not the 10 of account 21: the parents
    // of a parent are not followed.
    EXPECT_EQ(Acct(3), "100");
    EXPECT_EQ(Acct(4), "1");
    EXPECT_EQ(Acct(20, "lastitem"), "X");
    EXPECT_EQ(Acct(20, "mstatus"), "");
    // ITEMLOG had no rows: appended with the search value and numbers from 0.
    EXPECT_EQ(fx.Value("select seen from ITEMLOG where code = 'Y'").toInt(), 1);
    EXPECT_EQ(fx.Value("select lastqty from ITEMLOG where code = 'Z'").toInt(), 4);

    // The same rules without append: the delete has to find the rows that the first save added.
    // The ACCT block still has no initondel, while the ITEMLOG block has it.
    s = ScriptStore({"{mdmap}", "transid=si", "sourceframe=2", "tablename=ACCT", "treeupdate=true",
                     "@acctid = qty", "+bal = rate, 2", "*lastitem = item", "{mdmap}", "transid = SI",
                     "sourceframe = 2", "tablename = ITEMLOG", "initondel = true", "@code = item",
                     "^seen = anything", "*lastqty = qty"});
    s->Load(id);
    Run(*s, [&] { s->Delete(); });
    // The reversal must reach the parents as well, or 12 would stay at 110 and 3 at 100.
    for (int acct : {20, 21, 12, 3, 4})
        EXPECT_EQ(Acct(acct), "0") << acct;
    EXPECT_EQ(Acct(20, "lastitem"), "X") << "kept without InitOnDel";
    EXPECT_TRUE(fx.Value("select lastqty from ITEMLOG where code = 'Z'").isNull()) << "cleared with InitOnDel";
    EXPECT_EQ(fx.Value("select seen from ITEMLOG where code = 'Z'").toInt(), 0);
}

TEST_F(MDMapScriptTest, DeletedGridRowReversesItsSubRows)
{
    // The definition reads frame 3 while the test deletes a row of frame 2, so the reversal must
    // pass from a line to its sub-rows.
    const QStringList script{"{mdmap}", "transid=si", "sourceframe=3", "tablename=ITEMLOG", "append=true",
                             "@code = batch", "+seen = bqty, 2"};
    auto s = ScriptStore(script);
    s->StoreFieldByName(QStringLiteral("party"), 1, QStringLiteral("Acme"), QString(), 501, 0, 0);
    Line(*s, 1, "X", "1", "1");
    Line(*s, 2, "Y", "1", "1");
    const QList<QPair<int, QString>> batches{{1, "B1"}, {1, "B2"}, {2, "B3"}};
    for (int i = 0; i < batches.size(); ++i) {
        s->AppendEmptyRow(3);
        s->StoreFieldByName(QStringLiteral("batch"), i + 1, batches[i].second);
        s->StoreFieldByName(QStringLiteral("bqty"), i + 1, QStringLiteral("1.5"));
        for (const char *f : {"batch", "bqty"})
            s->SetFieldParentRow(QString::fromLatin1(f), i + 1, batches[i].first);
    }
    const double id = Run(*s, [&] { s->Save(); });
    auto seen = [&](const char *code) {
        return fx.Value("select seen from ITEMLOG where code = :c", {{"c", QString::fromLatin1(code)}}).toDouble();
    };
    EXPECT_EQ(seen("B1"), 1.5);
    EXPECT_EQ(seen("B3"), 1.5);
    s = ScriptStore(script);
    s->Load(id);
    s->DeleteRow(2, 1);
    Run(*s, [&] { s->Save(); });
    EXPECT_EQ(seen("B1"), 0);
    EXPECT_EQ(seen("B2"), 0);
    EXPECT_EQ(seen("B3"), 1.5);
}

TEST_F(MDMapScriptTest, ScriptFormatRules)
{
    // The first block belongs to another type and the second names none, so neither may post when
    // the SI document is saved below.
    auto s = ScriptStore({"{mdmap}", "transid=po", "sourceframe=2", "tablename=ACCT", "@acctid = qty",
                          "+bal = rate, _CurrDecimal", "{mdmap}", "sourceframe=2", "tablename=ACCT",
                          "@acctid = qty", "+bal = rate"});
    // The word _CurrDecimal stands for the decimals of the current settings and is replaced while
    // loading.
    EXPECT_EQ(map->Definitions[0]->Decimals[1], QString::number(Current().CurDecimal));
    EXPECT_EQ(map->Definitions[1]->TransId, "");

    // Without a decimals text a key takes the decimals of its column in the mastertransid type, 0 before one.
    fx.Exec("Alter table ACCT add rate Double");
    TMDMap decimals;
    decimals.DatabaseName = fx.DatabaseName;
    // "+rate=rate" appears twice on purpose: before the mastertransid line it gets 0 decimals,
    // after it the 2 of the rate column in type SI.
    decimals.LoadScript({"{mdmap}", "transid=si", "tablename=ACCT", "@acctid=qty", "+rate=rate", "mastertransid=SI",
                         "+bal=rate", "+rate=rate"});
    EXPECT_EQ(decimals.Definitions[0]->Decimals, QStringList({"0", "0", "0", "2"}));
    // Would post 100 to account 20 if either block were taken for this type.
    Line(*s, 1, "X", "20", "100");
    Run(*s, [&] { s->Save(); });
    EXPECT_EQ(Acct(20), "0") << "a block of another type or without a type posts nothing";

    struct Bad
    {
        QStringList script;
        QString message; // empty: the conversion error
    };
    // In turn: a key line without '=', a frame that is no number, decimals that are no number, and
    // a column that the table does not have.
    const QList<Bad> bad{
        {{"{mdmap}", "transid=si", "tablename=ACCT", "@acctid qty"}, "Improper Map definition@acctid qty"},
        {{"{mdmap}", "transid=si", "sourceframe=two", "tablename=ACCT", "@acctid=qty"}, ""},
        {{"{mdmap}", "transid=si", "tablename=ACCT", "@acctid=qty", "+bal=rate,x"}, ""},
        {{"{mdmap}", "transid=si", "tablename=ACCT", "@nosuch=qty"}, ""},
    };
    for (const Bad &b : bad) {
        // A new map for each script, so that a block left by one failed load cannot affect the
        // next.
        TMDMap m;
        m.DatabaseName = fx.DatabaseName;
        try {
            m.LoadScript(b.script);
            ADD_FAILURE() << b.script.join('|').toStdString();
        } catch (const Exception &e) {
            if (!b.message.isEmpty())
                EXPECT_EQ(e.Message(), b.message);
        }
    }
}

} // namespace

// A master row found by a date: the document's date reaches the stored date of the row.
TEST_F(MDMapWriteTest, ADateKeyFindsItsMasterRow)
{
    fx.Exec("Create Table [DAYCNT] (DAYCNTid Double, day Date, docs Double, Constraint QPKDAYCNTid Primary Key(DAYCNTid))");
    fx.Exec("insert into DAYCNT (DAYCNTid, day, docs) values (1, '2026-05-02', 0)");
    // The search value is a header date and the rule counts documents, so one save should add
    // exactly 1.
    Rule("DAYCNT", "day", "docdate", "docs", "", "4");
    auto s = Store();
    // Day first: this is 2 May, stored as 2026-05-02. Read month first it would be 5 February, and
    // no row would match.
    s->StoreFieldByName(QStringLiteral("docdate"), 1, QStringLiteral("02/05/2026"));
    s->StoreFieldByName(QStringLiteral("party"), 1, QStringLiteral("Acme"), QString(), 501, 0, 0);
    Line(*s, 1, "A", "2", "10");
    Run(*s, [&] { s->Save(); });
    EXPECT_EQ(fx.Value("select docs from DAYCNT where DAYCNTid = 1").toInt(), 1);
    // Still one row: the date was matched and not added as a second day.
    EXPECT_EQ(fx.Value("select count(*) from DAYCNT").toInt(), 1);
}
