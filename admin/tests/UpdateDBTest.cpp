// The designer's master-detail updater on a real company: lines gathered from saved, edited and deleted documents
// of the standard type, and the master rows they write inside the test's transaction.
#include "admin/uUpdateDB.h"
#include "docstore/UApprovalManager.h"
#include "docstore/tests/DocTypeFixture.h"
#include "docstore/uMDMap.h"
#include "docstore/uStoreData.h"
#include "foundation/CurrentValues.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Exception.h"
#include "platform/TransactionGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Installs the document type SI with two master tables and six update rules. Tests fill a store,
// pass it to Run and compare both the gathered lines and the master columns afterwards.
class UpdateDBTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The limits are global, so each test starts from the defaults with the pauses at zero,
        // which keeps retries from waiting; TearDown puts the defaults back.
        StoreLimits() = TStoreLimits();
        StoreLimits().PauseMs = 0;
        MDMapLimits() = TMDMapLimits();
        MDMapLimits().PauseMs = 0;
        fx.Install(DocTypeFixture::StandardType());
        Current().ProgramPath = m_folder.path() + u'/'; // where debug.txt goes
        // Rule names this column in its insert, so it has to exist before the first rule is added.
        fx.Exec("alter table UPDATEDETAILS add column InitOnDel Text(1)");
        fx.Exec("Create Table [ITEMMAST] (ITEMMASTid Double, code Text(30), qtyin Double, ctlqty Double, "
                "maxrate Double, lastrate Double, Constraint QPKITEMMASTid Primary Key(ITEMMASTid))");
        // maxrate and lastrate are left out and start as NULL, so the first maximum is taken
        // against no value at all.
        fx.Exec("insert into ITEMMAST (ITEMMASTid, code, qtyin, ctlqty) values (1, 'A', 0, 0), (2, 'B', 0, 0), "
                "(3, 'O''Neil', 0, 0)");
        // The keys equal the record ids the tests give to the party field, which is how a document
        // finds its customer row.
        fx.Exec("Create Table [CUSTMAST] (CUSTMASTid Double, balance Double, docs Double, "
                "Constraint QPKCUSTMASTid Primary Key(CUSTMASTid))");
        fx.Exec("insert into CUSTMAST (CUSTMASTid, balance, docs) values (501, 0, 0), (502, 0, 0)");
        // The codes as the tests show them: 0 adds the amount, 2 keeps the maximum, 4 counts
        // documents, 6 overwrites. ITEMMAST rows are found by the item's text in code; with
        // "default" the row is found by the record id stored with the link field. The ctlqty rule
        // posts only while remarks is T, and lastrate alone is emptied on a deletion.
        Rule("ITEMMAST", "code", "item", "qtyin", "qty", "0");
        Rule("ITEMMAST", "code", "item", "ctlqty", "qty", "0", "remarks");
        Rule("ITEMMAST", "code", "item", "maxrate", "rate", "2");
        Rule("ITEMMAST", "code", "item", "lastrate", "rate", "6", QString(), "T");
        Rule("CUSTMAST", "default", "party", "balance", "amount", "0");
        Rule("CUSTMAST", "default", "party", "docs", "amount", "4");
    }
    void TearDown() override
    {
        MDMapLimits() = TMDMapLimits();
        StoreLimits() = TStoreLimits();
    }

    // Adds one rule for SI without tree update. The key is incremented before use, so afterwards
    // it still holds the id of the rule just added, which tests use to delete or refer to it.
    // Control and initOnDel are null strings unless given.
    void Rule(const QString &table, const QString &search, const QString &link, const QString &column,
              const QString &detail, const QString &code, const QString &control = QString(),
              const QString &initOnDel = QString())
    {
        fx.Exec("insert into UPDATEDETAILS (Updatedetailsid, Transid, MasterFieldName, DetailFieldName, MasterTable, "
                "UpdateType, MasterSearchField, Masterid, MasterLinkField, TreeUpdate, ControlField, InitOnDel) "
                "values (:k, 'SI', :c, :d, :t, :u, :s, 'SI', :l, 'F', :ctl, :i)",
                {{"k", ++key}, {"c", column}, {"d", detail}, {"t", table}, {"u", code}, {"s", search}, {"l", link},
                 {"ctl", control}, {"i", initOnDel}});
    }

    // A new unsaved document with its header filled: party record id 501, amount 100, and remarks
    // T so that the controlled rule posts. Detail rows are left to Line.
    std::unique_ptr<TStoreData> NewStore()
    {
        auto s = fx.MakeStore(QStringLiteral("SI"));
        s->StoreFieldByName(QStringLiteral("docno"), 1, QStringLiteral("D1"));
        s->StoreFieldByName(QStringLiteral("party"), 1, QStringLiteral("Acme"), QString(), 501, 0, 0);
        s->StoreFieldByName(QStringLiteral("amount"), 1, QStringLiteral("100"));
        s->StoreFieldByName(QStringLiteral("remarks"), 1, QStringLiteral("T"));
        return s;
    }

    void Line(TStoreData &s, int row, const QString &item, const QString &qty, const QString &rate)
    {
        // At most one row is appended per call, so rows have to be filled in ascending order
        // without gaps.
        if (s.GetFrameRowCount(2) < row)
            s.AppendEmptyRow(2);
        s.StoreFieldByName(QStringLiteral("item"), row, item);
        s.StoreFieldByName(QStringLiteral("qty"), row, qty);
        s.StoreFieldByName(QStringLiteral("rate"), row, rate);
    }

    // The updater keeps a plain pointer to the store, so the store must outlive it. SetTransId
    // comes last, when the owner, database and store are already in place.
    std::unique_ptr<TUpdateDB> Updater(TStoreData &s)
    {
        auto u = std::make_unique<TUpdateDB>();
        u->Owner = s.DataModule;
        u->DatabaseName = s.DatabaseName();
        u->Store = &s;
        u->SetTransId(QStringLiteral("SI"));
        return u;
    }

    // The lines of one master field as "search value:value", reversals marked "R".
    static QStringList LinesOf(const TUpdateDB &u, const QString &field)
    {
        QStringList out;
        // MasterField is held in upper case, hence the folded comparison: "qtyin" picks the lines
        // of QTYIN. The order of the lines is kept, and the tests compare it too.
        for (const auto &l : u.Lines)
            if (l->MasterField == field.toUpper())
                out << (l->Reversal ? QStringLiteral("R ") : QString()) + l->SearchValue + u':' + l->Value;
        return out;
    }

    // Saves (or deletes) the document and writes its master rows in one transaction; answers the main record id.
    double Run(TStoreData &s, bool save, QStringList *lines = nullptr, const QString &field = "qtyin")
    {
        auto u = Updater(s);
        {
            // The document and its master rows share this transaction, so an error before Commit
            // loses both together.
            TransactionGuard tx(fx.Db());
            // A save stores the document first and then gathers its lines. A deletion gathers them
            // first, while the stored rows can still be read.
            if (save) {
                s.Save();
                u->Post(true);
            } else {
                u->Post(false);
                s.Delete();
            }
            // Read between gathering and writing, so the list shows what Post produced, whatever
            // UpdateMasters then does with it.
            if (lines)
                *lines = LinesOf(*u, field);
            u->UpdateMasters();
            tx.Commit();
        }
        // Taken before AcceptChanges, which runs only after a successful commit because an
        // exception would leave the method earlier.
        const double id = s.SavedMainRecordId;
        s.AcceptChanges();
        return id;
    }

    QString Item(const QString &code, const QString &column)
    {
        // The column name is part of the SQL text and the code is bound, so O'Neil needs no
        // escaping here. A NULL column comes back as an empty string.
        return fx.Value("select " + column + " from ITEMMAST where code = :c", {{"c", code}}).toString();
    }
    QString Cust(int id, const QString &column)
    {
        return fx.Value("select " + column + " from CUSTMAST where CUSTMASTid = :i", {{"i", id}}).toString();
    }

    QTemporaryDir m_folder;
    DocTypeFixture fx;
    // The last rule id given out; a double, like the id columns.
    double key = 800000;
};

// Each case: a stored document of two rows (A 2 at 5, B 4 at 7), one change, the qtyin lines it gives.
TEST_F(UpdateDBTest, LinesOfAChangedDocument)
{
    struct Case
    {
        const char *name;
        std::function<void(TStoreData &)> change;
        QString field;
        QStringList lines;
    };
    // An unchanged link posts the difference: quantity 2 to 7 gives A:5, and the untouched row
    // gives B:0. A moved link posts the full new amount to the new row and takes the old one back:
    // B:2, then A:-2. A removed row or a control turned to F gives only reversals. The party case
    // shows the same for a header field, with record ids as search values.
    const QList<Case> cases = {
        {"amount only", [](TStoreData &s) { s.StoreFieldByName(QStringLiteral("qty"), 1, QStringLiteral("7")); },
         "qtyin", {"A:5", "B:0"}},
        {"link moved", [](TStoreData &s) { s.StoreFieldByName(QStringLiteral("item"), 1, QStringLiteral("B")); },
         "qtyin", {"B:2", "R A:-2", "B:0"}},
        {"row removed", [](TStoreData &s) { s.DeleteRow(2, 2); }, "qtyin", {"A:0", "R B:-4"}},
        // An emptied link posts nothing, not even the reversal of the old row.
        {"link emptied", [](TStoreData &s) { s.StoreFieldByName(QStringLiteral("item"), 1, QString()); },
         "qtyin", {"B:0"}},
        {"control T to F", [](TStoreData &s) { s.StoreFieldByName(QStringLiteral("remarks"), 1, QStringLiteral("F")); },
         "ctlqty", {"R A:-2", "R B:-4"}},
        {"source key moved",
         [](TStoreData &s) { s.StoreFieldByName(QStringLiteral("party"), 1, QStringLiteral("O'Brien & Co"), QString(), 502, 0, 0); },
         "balance", {"502:100", "R 501:-100"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto s = NewStore();
        Line(*s, 1, "A", "2", "5");
        Line(*s, 2, "B", "4", "7");
        const double id = Run(*s, true);
        // Changed through a second store loaded from the database, so the old values are the saved
        // ones and not those of the store that wrote them.
        auto t = fx.MakeStore(QStringLiteral("SI"));
        t->Load(id);
        c.change(*t);
        QStringList lines;
        Run(*t, true, &lines, c.field);
        EXPECT_EQ(lines, c.lines);
        // Leaves no document for the next case. The master totals do carry over, but only the
        // lines are compared here.
        fx.Exec("delete from SIDTL");
        fx.Exec("delete from SIMAIN");
    }
}

TEST_F(UpdateDBTest, NewDocumentPostsFullAmountsAndWritesThem)
{
    auto s = NewStore();
    Line(*s, 1, "A", "2", "5");
    Line(*s, 2, "A", "3", "3");
    Line(*s, 3, "O'Neil", "4", "9");
    Line(*s, 4, "", "8", "1"); // no link: no line
    QStringList lines;
    // Post and write happen in one Run, so the checks below see both the lines and their effect on
    // the masters.
    Run(*s, true, &lines);
    EXPECT_EQ(lines, QStringList({"A:2", "A:3", "O'Neil:4"}));
    EXPECT_EQ(Item("A", "qtyin"), "5");       // two lines applied to the one row
    EXPECT_EQ(Item("O'Neil", "qtyin"), "4");  // a quote in the search value
    EXPECT_EQ(Item("A", "maxrate"), "5");     // 5 then 3 keeps 5
    // Overwriting follows row order: row 2 is the last one for A, so its rate 3 replaces the 5 of
    // row 1.
    EXPECT_EQ(Item("A", "lastrate"), "3");
    EXPECT_EQ(Item("A", "ctlqty"), "5");
    EXPECT_EQ(Cust(501, "balance"), "100");
    // Header rules run once per document: four detail rows still add 100 once and count one
    // document.
    EXPECT_EQ(Cust(501, "docs"), "1");
}

// The quantity itself does not change between the two saves, so a plain difference would post 0.
// Since nothing was posted while remarks was F, the whole 2 is due when it turns to T.
TEST_F(UpdateDBTest, ControlFToTPostsTheFullAmount)
{
    auto s = NewStore();
    s->StoreFieldByName(QStringLiteral("remarks"), 1, QStringLiteral("F"));
    Line(*s, 1, "A", "2", "5");
    const double id = Run(*s, true);
    EXPECT_EQ(Item("A", "ctlqty"), "0");
    auto t = fx.MakeStore(QStringLiteral("SI"));
    t->Load(id);
    t->StoreFieldByName(QStringLiteral("remarks"), 1, QStringLiteral("T"));
    QStringList lines;
    Run(*t, true, &lines, "ctlqty");
    EXPECT_EQ(lines, QStringList({"A:2"}));
    EXPECT_EQ(Item("A", "ctlqty"), "2");
}

// Two documents share item A: quantity 2 at rate 5 and quantity 3 at rate 3. Deleting the first
// leaves 5 - 2 = 3 in the quantities, 200 - 100 in the balance and one document counted.
TEST_F(UpdateDBTest, DeleteTakesBackAmountsRecomputesTheMaximumAndEmptiesTheOverwrittenField)
{
    auto s1 = NewStore();
    Line(*s1, 1, "A", "2", "5");
    const double first = Run(*s1, true);
    auto s2 = NewStore();
    Line(*s2, 1, "A", "3", "3");
    Run(*s2, true);
    EXPECT_EQ(Item("A", "maxrate"), "5");
    EXPECT_EQ(Item("A", "qtyin"), "5");

    auto d = fx.MakeStore(QStringLiteral("SI"));
    d->Load(first);
    QStringList lines;
    Run(*d, false, &lines, "maxrate");
    // For a maximum, the reversal line carries the value to put in place, not a negative amount:
    // nothing can be subtracted from 5 to find 3, so it is recomputed from the remaining
    // documents.
    EXPECT_EQ(lines, QStringList({"R A:3"})); // the other document's rate
    EXPECT_EQ(Item("A", "maxrate"), "3");
    EXPECT_EQ(Item("A", "qtyin"), "3");
    EXPECT_EQ(Item("A", "ctlqty"), "3");
    // Emptied although the remaining document was the last to write it; the earlier value is not
    // looked up.
    EXPECT_EQ(Item("A", "lastrate"), "");     // InitOnDel "T"
    EXPECT_EQ(Cust(501, "balance"), "100");
    EXPECT_EQ(Cust(501, "docs"), "1");
}

TEST_F(UpdateDBTest, OverwriteKeptOnDeleteWithoutInitOnDel)
{
    // Done before any updater reads the rules. Only the lastrate rule had a value here, so the
    // other rules behave as before.
    fx.Exec("update UPDATEDETAILS set InitOnDel = null");
    auto s = NewStore();
    Line(*s, 1, "A", "2", "5");
    const double id = Run(*s, true);
    auto d = fx.MakeStore(QStringLiteral("SI"));
    d->Load(id);
    Run(*d, false);
    EXPECT_EQ(Item("A", "lastrate"), "5");
    EXPECT_EQ(Item("A", "qtyin"), "0");
}

TEST_F(UpdateDBTest, NonNumericDetailOfAnAmountRuleIsPassedOver)
{
    // A second rule for qtyin, fed from the item text "A", which is no number.
    Rule("ITEMMAST", "code", "item", "qtyin", "item", "0");
    auto s = NewStore();
    Line(*s, 1, "A", "2", "5");
    QStringList lines;
    Run(*s, true, &lines);
    // The line is still gathered, with an empty value, and it is the write that leaves the column
    // alone: qtyin stays at the 2 of the valid rule.
    EXPECT_EQ(lines, QStringList({"A:2", "A:"}));
    EXPECT_EQ(Item("A", "qtyin"), "2");
}

// The valid rules of the fixture have lower ids than the broken one, so an empty line list shows
// that every rule is checked before any line is gathered.
TEST_F(UpdateDBTest, UnknownMasterTableOrFieldIsRefusedByNameBeforeAnyLine)
{
    struct Case
    {
        QString table, column, detail, message;
    };
    const QList<Case> cases = {
        {"NOSUCH", "qtyin", "qty", "The master table NOSUCH of an update rule does not exist"},
        {"ITEMMAST", "ghost", "qty", "The master field ghost of an update rule is not a column of ITEMMAST"},
        {"ITEMMAST", "qtyin", "ghost", "ghostdefined as detail field in update not found"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        Rule(c.table, "code", "item", c.column, c.detail, "0");
        auto s = NewStore();
        Line(*s, 1, "A", "2", "5");
        auto u = Updater(*s);
        {
            // Never committed, so the document saved inside it is gone when the block ends and the
            // next case starts without it.
            TransactionGuard tx(fx.Db());
            s->Save();
            try {
                u->Post(true);
                ADD_FAILURE() << "no error";
            } catch (const EDatabaseError &e) {
                EXPECT_EQ(e.Message(), c.message);
            }
            EXPECT_TRUE(u->Lines.empty());
        }
        // The key still names the rule added in this pass. Left in place, it would be refused
        // again in the next case and hide that case's own message.
        fx.Exec("delete from UPDATEDETAILS where Updatedetailsid = :k", {{"k", key}});
    }
}

// An account tree of three levels: 10 > 20 > 501 and 30 > 502; the party's record id names the account.
class UpdateDBTreeTest : public UpdateDBTest
{
protected:
    void SetUp() override
    {
        UpdateDBTest::SetUp();
        // The parent columns list a row's ancestors from the top down, with 0 for an unused level:
        // 501 has 10, 20, 0.
        fx.Exec("Create Table [ACCTMAST] (ACCTMASTid Double, acbal Double, MPARENT1 Double, MPARENT2 Double, "
                "MPARENT3 Double, Constraint QPKACCTMASTid Primary Key(ACCTMASTid))");
        fx.Exec("insert into ACCTMAST values (10, 0, 0, 0, 0), (20, 0, 10, 0, 0), (501, 0, 10, 20, 0), "
                "(30, 0, 0, 0, 0), (502, 0, 30, 0, 0)");
        // The number of levels is looked up under AC, the Masterid of the tree rule below, and
        // matches the three parent columns.
        fx.Exec("insert into TREEDEF (transid, nooflevels) values ('AC', 3)");
        // Written out because Rule fixes TreeUpdate to F and Masterid to SI. It is the last rule
        // added, so key holds its id when a test starts.
        fx.Exec("insert into UPDATEDETAILS (Updatedetailsid, Transid, MasterFieldName, DetailFieldName, MasterTable, "
                "UpdateType, MasterSearchField, Masterid, MasterLinkField, TreeUpdate, ControlField) values (:k, 'SI', "
                "'acbal', 'amount', 'ACCTMAST', '0', 'default', 'AC', 'party', 'T', 'remarks')",
                {{"k", ++key}});
    }
    QString Balances()
    {
        QStringList out;
        // The casts make whole numbers of the double columns, and the order by id makes the text
        // comparable as one string: 10, 20, 30, 501, 502.
        for (const QVariantMap &r : fx.Rows("select cast(ACCTMASTid as integer) k, cast(acbal as integer) v from ACCTMAST "
                                                 "order by ACCTMASTid"))
            out << r.value("k").toString() + u'=' + r.value("v").toString();
        return out.join(u' ');
    }
};

TEST_F(UpdateDBTreeTest, AncestorsOfTheRowGetTheChangeAndTakeItBack)
{
    auto s = NewStore();
    QStringList lines;
    const double id = Run(*s, true, &lines, "acbal");
    // The row's own line comes first, then its ancestors from the top down, each with the full
    // amount.
    EXPECT_EQ(lines, QStringList({"501:100", "10:100", "20:100"}));
    EXPECT_EQ(Balances(), "10=100 20=100 30=0 501=100 502=0");

    auto t = fx.MakeStore(QStringLiteral("SI"));
    t->Load(id);
    t->StoreFieldByName(QStringLiteral("party"), 1, QStringLiteral("O'Brien & Co"), QString(), 502, 0, 0);
    Run(*t, true, &lines, "acbal");
    // Moving the party gives both rows' lines first, then the new row's ancestor, then the
    // reversals for the old ancestors. Every account on the path of 501 returns to 0, while 30 and
    // 502 hold 100.
    EXPECT_EQ(lines, QStringList({"502:100", "R 501:-100", "30:100", "R 10:-100", "R 20:-100"}));
    EXPECT_EQ(Balances(), "10=0 20=0 30=100 501=0 502=100");

    auto d = fx.MakeStore(QStringLiteral("SI"));
    d->Load(id);
    Run(*d, false, &lines, "acbal");
    // Account 502 has one parent, so a deletion takes back two amounts and no more.
    EXPECT_EQ(lines, QStringList({"R 502:-100", "R 30:-100"}));
    EXPECT_EQ(Balances(), "10=0 20=0 30=0 501=0 502=0");
}

TEST_F(UpdateDBTreeTest, TopLevelRowAndUnknownRowGiveNoAncestorLines)
{
    // 30 exists but has only zeros as parents; 777 has no row to read parents from. Both give just
    // their own line. Balances are not reset between the passes, so the final check covers both.
    for (const double party : {30.0, 777.0}) {
        auto s = NewStore();
        s->StoreFieldByName(QStringLiteral("party"), 1, QStringLiteral("x"), QString(), party, 0, 0);
        QStringList lines;
        Run(*s, true, &lines, "acbal");
        EXPECT_EQ(lines, QStringList({FloatToText(party) + ":100"}));
    }
    EXPECT_EQ(Balances(), "10=0 20=0 30=100 501=0 502=0"); // no row 777: its line passed over
}

TEST_F(UpdateDBTreeTest, AWriterErrorReachesTheCallerWhoseRollbackKeepsEveryMasterRow)
{
    // Makes the write of an ancestor row fail while the row itself and account 10 stay writable.
    // Raise(abort) undoes only its own statement and leaves the transaction open, so undoing the
    // rest is up to the caller.
    ASSERT_EQ(sqlite3_exec(fx.Db().Handle(),
                           "create trigger acctlock before update on ACCTMAST when new.ACCTMASTid = 20 begin "
                           "select raise(abort, 'account row locked'); end",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    auto s = NewStore();
    Line(*s, 1, "A", "2", "5");
    auto u = Updater(*s);
    try {
        // Declared inside the try block, so it is destroyed while the exception unwinds and the
        // rollback is finished before the checks below read the tables.
        TransactionGuard tx(fx.Db());
        s->Save();
        // Gathers and writes in one call; when it throws, Commit is skipped.
        u->PostAndUpdateMasters(true);
        tx.Commit();
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("account row locked"))) << e.Message().toStdString();
    }
    EXPECT_EQ(Balances(), "10=0 20=0 30=0 501=0 502=0");
    EXPECT_EQ(Cust(501, "balance"), "0");
    EXPECT_EQ(Item("A", "qtyin"), "0");
    // The document goes too, as it was saved in the same transaction as its masters.
    EXPECT_EQ(fx.Count("SIMAIN"), 0);
}

TEST_F(UpdateDBTreeTest, TheLinesAreReportedInDebugTxt)
{
    QTemporaryDir dir;
    // A folder of its own, so the report holds only this test's lines.
    Current().ProgramPath = dir.path() + u'/';
    QFile old(dir.filePath("DEBUG.TXT"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Existing content that has to survive: the updater's report is appended after it.
    old.write("store section\n");
    old.close();
    auto s = NewStore();
    Run(*s, true);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    const QStringList text = QString::fromUtf8(old.readAll()).split(u'\n');
    // Stops the test here if the report is too short, since the fifth line is indexed below.
    ASSERT_GE(text.size(), 6);
    EXPECT_EQ(text.mid(0, 4), QStringList({"store section", " ", "SI : UPDATION", ""}));
    EXPECT_EQ(text[4], PadRight("Master table", 30) + PadRight("Master field", 30) + PadRight("Search field", 30)
                           + PadRight("Search value", 30) + "UpdType Value");
    // The line for ancestor 20 of account 501. Names appear in upper case, and the search field is
    // the table's id column because the rule says default.
    EXPECT_TRUE(text.contains(PadRight("ACCTMAST", 30) + PadRight("ACBAL", 30) + PadRight("ACCTMASTID", 30)
                              + PadRight("20", 30) + PadRight("0", 8) + "100"));
    EXPECT_FALSE(QFile::exists(dir.filePath("debug.txt"))) << "the file found without regard to case";
}

// A deletion under approval levels takes the amounts back from the row and its ancestors only when the rule's
// operation was granted for the document before: the first time the rule runs for it, there is nothing to undo.
TEST_F(UpdateDBTreeTest, ADeletionTakesBackTheTreeAmountsUnlessTheRuleRunsForTheFirstTime)
{
    // Copied at once, while key still holds the id from SetUp; it ties the operation definition
    // and the granted record to this rule.
    const double rule = key; // the tree rule of the fixture
    // One approval level for SI, held by a user group, with the tree rule as an operation of type
    // u at that level.
    fx.Exec("insert into KORVEXUSERS (KorvexUsersid, UserName, NodeLevel) values (7101, 'Clerks', 1)");
    fx.Exec("insert into APPROVALDEF (APPROVALDEFID, USERINFOID, TRANSID, NAME, LEVELNO) values (1, 7101, 'SI', "
            "'Clerks', 1)");
    fx.Exec("insert into OPERATIONDEF (OPERATIONDEFID, APPROVALDEFID, OPERATIONTYPE, TRANSID, DEFINITIONID) values "
            "(11, 1, 'u', 'SI', :d)",
            {{"d", rule}});
    // Holds the operations already granted per document; a row for this document and rule means
    // the rule has run before.
    fx.Exec("Create Table SIOPERATIONS (SIOPERATIONSID Double, SIMAINid Double, OperationType Text(1), "
            "DefinitionId Double, UserID Double)");
    for (const bool granted : {false, true}) {
        SCOPED_TRACE(granted ? "granted before" : "first time");
        fx.Exec("update ACCTMAST set acbal = 0");
        auto s = NewStore();
        // Saved without an updater, so no master row is written; the balances are set by hand in
        // the next statement.
        const double id = fx.SaveCommitted(*s);
        fx.Exec("update ACCTMAST set acbal = 100 where ACCTMASTid in (10, 20, 501)"); // as its save posted them
        if (granted)
            fx.Exec("insert into SIOPERATIONS values (1, :doc, 'u', :d, 1)", {{"doc", id}, {"d", rule}});
        auto d = fx.MakeStore(QStringLiteral("SI"));
        d->Load(id);
        // Matches the LEVELNO of the definition above.
        d->ApprovalLevel = 1;
        TApprovalManager approvals;
        approvals.Store = d.get();
        approvals.DatabaseName = d->DatabaseName();
        approvals.SetTransId(QStringLiteral("SI"));
        // Without levels the approval path would not be taken and the test would prove nothing.
        ASSERT_TRUE(approvals.HasLevels);
        auto u = Updater(*d);
        u->Approvals = &approvals;
        {
            TransactionGuard tx(fx.Db());
            u->Post(false);
            u->UpdateMasters();
            d->Delete();
            tx.Commit();
        }
        // With a granted record the 100 is taken back from 501, 20 and 10. Without one the amounts
        // stay, as the rule has nothing of its own to undo.
        EXPECT_EQ(Balances(), granted ? "10=0 20=0 30=0 501=0 502=0" : "10=100 20=100 30=0 501=100 502=0");
        // Removes the grant so that no record outlives its pass.
        fx.Exec("delete from SIOPERATIONS");
    }
}

// A master row that another workstation holds answers SQLITE_BUSY to the write. On one SQLite file that cannot
// happen inside the caller's transaction (BEGIN IMMEDIATE takes the write lock of every attached file at its
// start), so the fixture's trigger answers busy for the first writes of a CUSTMAST row, as a held row would.
// The document and its masters live in the company BETA, the store's table prefix.
class UpdateDBLockTest : public UpdateDBTest
{
protected:
    void SetUp() override
    {
        UpdateDBTest::SetUp();
        fx.CreateOtherCompany(QStringLiteral("BETA"), {});
        // BETA's tables as the builder made them here.
        QStringList statements;
        // Copies the table definitions from the first company's schema, so both companies have the
        // same columns; only the tables are made, without their rows.
        for (const QVariantMap &r : fx.Rows("select sql from sqlite_master where type = 'table' and name in "
                                            "('SIMAIN', 'SIDTL', 'SIBATCH', 'SISERIAL', 'SIHISTORY', 'ITEMMAST', "
                                            "'CUSTMAST')"))
            statements << r.value("sql").toString();
        // A name missing from the schema would otherwise go unnoticed until a later statement
        // failed.
        ASSERT_EQ(statements.size(), 7);
        // The trigger logs an attempt and then calls held_row(). When that call fails, the whole
        // statement is undone together with its log row, so WRITES counts only the writes that
        // went through.
        statements << "insert into ITEMMAST (ITEMMASTid, code, qtyin, ctlqty) values (1, 'A', 0, 0)"
                   << "insert into CUSTMAST (CUSTMASTid, balance, docs) values (501, 0, 0)"
                   << "create table WRITES (what text)"
                   << "create trigger heldrow before update on CUSTMAST begin "
                      "insert into WRITES values ('attempt'); select held_row(); end";
        // BETA is filled over a connection of its own, closed again before the store reaches the
        // file through the main one.
        sqlite3 *beta = nullptr;
        ASSERT_EQ(sqlite3_open(QFileInfo(fx.Db().FilePath()).dir().filePath("BETA.mdb").toUtf8().constData(), &beta),
                  SQLITE_OK);
        for (const QString &sql : std::as_const(statements))
            ASSERT_EQ(sqlite3_exec(beta, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK)
                << sqlite3_errmsg(beta);
        sqlite3_close(beta);
        // Functions belong to one connection, so it is registered on the one the updater writes
        // with. The fixture is passed as user data, which lets the static callback reach
        // busyWrites.
        ASSERT_EQ(sqlite3_create_function(fx.Db().Handle(), "held_row", 0, SQLITE_UTF8, this, &HeldRow, nullptr,
                                          nullptr),
                  SQLITE_OK);
        auto s = NewStore();
        s->SetTablePrefix(QStringLiteral("BETA"));
        ASSERT_EQ(s->PrefixSchema(), "BETA"); // attached now, outside any transaction
        Line(*s, 1, "A", "2", "5");
        Line(*s, 2, "A", "3", "3");
        // Saved without posting to the masters, so they are still 0 and the later reversal shows
        // as negative values: -100 for the balance and -2 - 3 = -5 for the quantity.
        const double id = fx.SaveCommitted(*s);
        doc = fx.MakeStore(QStringLiteral("SI"));
        doc->SetTablePrefix(QStringLiteral("BETA"));
        doc->Load(id);
        doc->StatusPanel = [this](const QString &text) { status << text; };
    }
    // Each call uses up one of the busy answers and fails the running statement with SQLITE_BUSY;
    // once they are spent it returns NULL and the write goes on.
    static void HeldRow(sqlite3_context *context, int, sqlite3_value **)
    {
        auto *self = static_cast<UpdateDBLockTest *>(sqlite3_user_data(context));
        if (self->busyWrites > 0) {
            --self->busyWrites;
            sqlite3_result_error_code(context, SQLITE_BUSY);
            return;
        }
        sqlite3_result_null(context);
    }
    QString Beta(const QString &sql) { return fx.Value(sql).toString(); }
    // Posts the deletion's lines without deleting the document, which is enough to write every
    // master row. If UpdateMasters throws, the guard leaves without a commit.
    void Reverse()
    {
        auto u = Updater(*doc);
        TransactionGuard tx(fx.Db());
        u->Post(false);
        u->UpdateMasters();
        tx.Commit();
    }

    // Zero during SetUp; a test sets it just before Reverse.
    int busyWrites = 0;
    QStringList status;
    std::unique_ptr<TStoreData> doc;
};

// The attempts report "Getting lock for"; a failed attempt leaves nothing behind, so once the row is free every
// master value of the reversal is applied exactly once, in the prefixed company.
TEST_F(UpdateDBLockTest, HeldMasterRowsAreRetriedAndAppliedOnce)
{
    // Three failures give three status texts, and the writes that succeed afterwards add none.
    busyWrites = 3;
    Reverse();
    EXPECT_EQ(status.filter("Getting lock for ").join(u'|'),
              "Getting lock for CUSTMAST : 1|Getting lock for CUSTMAST : 2|Getting lock for CUSTMAST : 3");
    EXPECT_EQ(Beta("select count(*) from \"BETA\".WRITES"), "2") << "the two CUSTMAST fields, once each";
    // A retry that repeated an amount already written would show here as -200, or as -10 in the
    // quantity below.
    EXPECT_EQ(Beta("select balance from \"BETA\".CUSTMAST"), "-100");
    EXPECT_EQ(Beta("select qtyin from \"BETA\".ITEMMAST"), "-5");
    EXPECT_EQ(Cust(501, "balance"), "0") << "the own company's master untouched";
    EXPECT_EQ(Item("A", "qtyin"), "0");
}

// Still held after every attempt: the table is named, and the caller's rollback keeps every master row.
TEST_F(UpdateDBLockTest, AMasterRowHeldThroughEveryAttemptIsReportedByName)
{
    MDMapLimits().Attempts = 3;
    // Far more than the three attempts can use up, so the row never becomes free.
    busyWrites = 1000;
    try {
        Reverse();
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), "CUSTMAST is locked. Please retry");
    }
    // One text for each attempt: the first CUSTMAST write gives up after three, and no further row
    // is tried.
    EXPECT_EQ(status.filter("Getting lock for ").size(), 3);
    EXPECT_EQ(Beta("select count(*) from \"BETA\".WRITES"), "0");
    EXPECT_EQ(Beta("select balance from \"BETA\".CUSTMAST"), "0");
    // The quantities belong to the same transaction, so they stay at 0 as well.
    EXPECT_EQ(Beta("select qtyin from \"BETA\".ITEMMAST"), "0");
}

} // namespace
