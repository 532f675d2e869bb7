// The master totals recomputation on a real company: documents posted by the document pipeline give the oracle,
// the recomputation must rebuild the same master values from the stored documents; a failing rule changes nothing;
// the tree roll-up rebuilds group rows.
#include "docstore/tests/DocTypeFixture.h"
#include "docstore/uDbCall.h"
#include "docstore/uMDMap.h"
#include "docstore/uStoreData.h"
#include "exchange/uReUpdateObj.h"
#include "foundation/CurrentValues.h"
#include "platform/Exception.h"
#include "platform/ScriptedDialogs.h"
#include "platform/TransactionGuard.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

namespace {

// Compares master totals written by two routes: the document pipeline, which posts while saving,
// and TReUpdateObj, which works from the stored documents. SetUp builds one source type, SI, with
// three master tables and the rules that link them. Tests then store documents through Save or, in
// the derived class, Write, spoil or zero the totals, run ReUpdate and compare snapshots from
// Masters or single values. Rule and MasterField draw their row ids from the shared counter key,
// and statuses gathers the progress texts of the runs.
class ReUpdateTest : public ::testing::Test
{
protected:
    // The SI type has to be installed before the statements that alter its definition and the
    // PARTY table. After that come the master tables, then the field rows and rules that name
    // their columns.
    void SetUp() override
    {
        dialogs.installAsService();
        // The limits are returned by reference from shared objects, so a value changed by an
        // earlier test could still be there. Defaults are assigned first and then just the pause
        // is set to zero.
        StoreLimits() = TStoreLimits();
        StoreLimits().PauseMs = 0;
        MDMapLimits() = TMDMapLimits();
        MDMapLimits().PauseMs = 0;
        Current().CurUserName = QStringLiteral("tester");
        fx.Install(DocTypeFixture::StandardType());
        fx.Exec("update TRANSDEFMASTER set docdatefield = 'docdate' where transid = 'SI'");
        fx.AddInputSql(QStringLiteral("SI"), QStringLiteral("party"), QStringLiteral("Select PARTYid, name from PARTY order by name"));
        // The start of the financial year decides which documents count. With 1 April 2026, the
        // document dated 31 March in the cases below must be left out. The table may or may not
        // have a row already, hence the two branches.
        if (fx.Count("CONTROL") == 0)
            fx.Exec("insert into CONTROL (controlid, finyrst) values (1, '2026-04-01')");
        else
            fx.Exec("update CONTROL set finyrst = '2026-04-01'");

        // Item master (type IM), party totals on the PARTY table (type PM), day totals keyed by date (type DT).
        fx.Exec("Create Table [ITEMMAST] (ITEMMASTid Double, code Text(30), qtyin Double, qtyout Double, "
                "maxrate Double, minrate Double, lastrate Double, lines Double, Constraint QPKITEMMASTid Primary Key(ITEMMASTid))");
        // The three rate columns are not listed and so start as null, while the quantities and the
        // line count start at 0.
        fx.Exec("insert into ITEMMAST (ITEMMASTid, code, qtyin, qtyout, lines) values (1, 'A', 0, 0, 0), (2, 'B', 0, 0, 0), "
                "(3, 'C', 0, 0, 0)");
        fx.Exec("Alter table [PARTY] add balance Double");
        fx.Exec("Alter table [PARTY] add docs Double");
        fx.Exec("Alter table [PARTY] add undocs Double");
        // Columns added without a default are null in the existing rows, so the totals are given a
        // numeric start.
        fx.Exec("update PARTY set balance = 0, docs = 0, undocs = 0");
        fx.Exec("Create Table [DAYTOT] (DAYTOTid Double, day Date, total Double, Constraint QPKDAYTOTid Primary Key(DAYTOTid))");
        // One row for each day from 1 to 5 May 2026, the same range from which the random
        // documents take their dates.
        for (int d = 1; d <= 5; ++d)
            fx.Exec("insert into DAYTOT (DAYTOTid, day, total) values (:id, :d, 0)",
                    {{"id", d}, {"d", QDate(2026, 5, d)}});
        MasterFields();

        // The last argument is the update type. The expectations below show that 0 adds up the
        // detail values, 2 keeps the largest and 4 counts rows, which is why a rule of type 4 has
        // no detail field. Item rules find their master row by comparing the line's item with
        // code.
        Rule("IM", "ITEMMAST", "code", "item", "qtyin", "qty", "0");
        Rule("IM", "ITEMMAST", "code", "item", "qtyout", "qty", "1");
        Rule("IM", "ITEMMAST", "code", "item", "maxrate", "rate", "2");
        Rule("IM", "ITEMMAST", "code", "item", "minrate", "rate", "3");
        Rule("IM", "ITEMMAST", "code", "item", "lastrate", "rate", "6");
        Rule("IM", "ITEMMAST", "code", "item", "lines", "", "4");
        // With "default" as search field the link value is compared with the record id of the
        // master: party 501 matches PARTYid 501, not a name.
        Rule("PM", "PARTY", "default", "party", "balance", "amount", "0");
        Rule("PM", "PARTY", "default", "party", "docs", "", "4");
        Rule("PM", "PARTY", "default", "party", "undocs", "", "5");
        // This rule is keyed by a date column, so the document date has to reach the comparison as
        // a date and not as text.
        Rule("DT", "DAYTOT", "day", "docdate", "total", "amount", "0");
    }
    // Puts the shared limits back to their defaults, so the zero pauses do not carry over into
    // other tests of the same process.
    void TearDown() override
    {
        MDMapLimits() = TMDMapLimits();
        StoreLimits() = TStoreLimits();
    }

    // The master types' field rows: item master IM, party totals PM, day totals DT.
    void MasterFields()
    {
        // Each column that a standard rule writes needs a field row under its master type. Without
        // one the run fails, as the case of the deleted PARTY.docs row shows.
        for (const auto &[type, name] : QList<QPair<QString, QString>>{
                 {"IM", "qtyin"}, {"IM", "qtyout"}, {"IM", "maxrate"}, {"IM", "minrate"}, {"IM", "lastrate"},
                 {"IM", "lines"}, {"PM", "balance"}, {"PM", "docs"}, {"PM", "undocs"}, {"DT", "total"}})
            MasterField(type, name, u'n', 2);
    }
    void MasterField(const QString &type, const QString &name, QChar kind, int decimals)
    {
        fx.Exec("insert into [PARAMETERS] (Parameterid, Transid, Name, Type, Decimals, Savetablename) values "
                "(:k, :t, :n, :y, :d, '')",
                {{"k", ++key}, {"t", type}, {"n", name}, {"y", QString(kind)}, {"d", decimals}});
    }
    // The parameter names differ from the columns they fill: search goes to MasterSearchField,
    // link to MasterLinkField, column to MasterFieldName and detail to DetailFieldName. Transid
    // receives the source document type, while the master type goes to Masterid. By default a rule
    // reads SI documents, has no control field and does not touch tree parents.
    void Rule(const QString &master, const QString &table, const QString &search, const QString &link,
              const QString &column, const QString &detail, const QString &code, const QString &control = {},
              const QString &source = QStringLiteral("SI"), const QString &tree = QStringLiteral("F"))
    {
        fx.Exec("insert into UPDATEDETAILS (Updatedetailsid, Transid, MasterFieldName, DetailFieldName, MasterTable, "
                "UpdateType, MasterSearchField, Masterid, MasterLinkField, ControlField, TreeUpdate) values (:k, :src, "
                ":c, :d, :t, :u, :s, :m, :l, :ctl, :tr)",
                {{"k", ++key}, {"src", source}, {"c", column}, {"d", detail}, {"t", table}, {"u", code}, {"s", search},
                 {"m", master}, {"l", link}, {"ctl", control}, {"tr", tree}});
    }

    struct Line
    {
        QString item;
        int qty;
        double rate;
    };
    // One document saved through the headless pipeline, with its master rows posted.
    void Save(TDbCall &d, double party, const QDate &date, double amount, const QList<Line> &lines)
    {
        // The guard spans the save and the posting of the master rows. Commit is reached only when
        // validation left no text; a failed assertion returns before it.
        TransactionGuard tx(fx.Db());
        d.Store->StoreFieldByName(QStringLiteral("docno"), 1, QStringLiteral("D") + QString::number(++docNo));
        d.Store->StoreFieldByName(QStringLiteral("docdate"), 1, date.toString(QStringLiteral("dd/MM/yyyy")));
        // The party is stored as a name together with its record id. The id is what the "default"
        // rules match on, and the name with a quote and an ampersand takes the same path.
        d.Store->StoreFieldByName(QStringLiteral("party"), 1, party == 501 ? QStringLiteral("Acme") : QStringLiteral("O'Brien & Co"),
                                  QString(), party, 0, 0);
        d.Store->StoreFieldByName(QStringLiteral("amount"), 1, QString::number(amount, 'f', 2));
        for (int row = 1; row <= lines.size(); ++row) {
            // A row is appended only when frame 2 is still too short, because the frame may
            // already hold a row to be filled.
            if (d.Store->GetFrameRowCount(2) < row)
                d.Store->AppendEmptyRow(2);
            d.Store->StoreFieldByName(QStringLiteral("item"), row, lines[row - 1].item);
            d.Store->StoreFieldByName(QStringLiteral("qty"), row, QString::number(lines[row - 1].qty));
            d.Store->StoreFieldByName(QStringLiteral("rate"), row, QString::number(lines[row - 1].rate, 'f', 2));
        }
        d.SaveDocument();
        // ASSERT_EQ returns from Save alone, so a caller that loops must check HasFatalFailure
        // itself.
        ASSERT_EQ(d.ValidationText, QString());
        tx.Commit();
        // Clears the stored values so that the next Save can reuse the same TDbCall.
        d.ResetDocument();
    }
    // Gives one document object for many Save calls; building it once spares loading the type for
    // each document.
    std::unique_ptr<TDbCall> Pipeline()
    {
        auto d = std::make_unique<TDbCall>();
        d->DatabaseName = fx.DatabaseName;
        d->SetTransId(QStringLiteral("SI"));
        return d;
    }
    // Every master value, keyed "TABLE.id.column".
    QMap<QString, QVariant> Masters()
    {
        QMap<QString, QVariant> all;
        const QList<QPair<QString, QStringList>> tables{
            {"ITEMMAST", {"qtyin", "qtyout", "maxrate", "minrate", "lastrate", "lines"}},
            {"PARTY", {"balance", "docs", "undocs"}},
            {"DAYTOT", {"total"}}};
        // Row maps have lower-case keys, so the id column is found by lowering the table name:
        // ITEMMAST gives "itemmastid", and the quantity of item 1 ends up under
        // "ITEMMAST.1.qtyin". Columns that single tests add, such as batchq and ctlbal, are not in
        // the list and are not compared by a snapshot.
        for (const auto &[table, columns] : tables)
            for (const QVariantMap &row : fx.Rows("select * from " + table))
                for (const QString &c : columns)
                    all[table + '.' + row.value(table.toLower() + "id").toString() + '.' + c] = row.value(c);
        return all;
    }
    // Removes what the posting wrote, so that equal values afterwards can only come from the
    // recomputation.
    void ZeroMasters()
    {
        fx.Exec("update ITEMMAST set qtyin = 0, qtyout = 0, maxrate = 0, minrate = 0, lastrate = 0, lines = 0");
        fx.Exec("update PARTY set balance = 0, docs = 0, undocs = 0");
        fx.Exec("update DAYTOT set total = 0");
    }
    // Answers an empty text on success and the exception's message on failure, so callers can
    // compare it directly. A return value other than 1 is recorded as a test failure here, while
    // the answer stays empty.
    QString ReUpdate(const QString &master)
    {
        try {
            TReUpdateObj obj(fx.DatabaseName, nullptr, QStringLiteral("access"));
            obj.OnStatus = [this](const QString &s) { statuses << s; };
            EXPECT_EQ(obj.ReUpdate(master), 1);
            return {};
        } catch (const Exception &e) {
            return e.Message();
        }
    }

    DocTypeFixture fx;
    ScriptedDialogs dialogs;
    // Incremented before use, so the first generated id is 900001. That keeps generated rows well
    // apart from the rule inserted by hand with id 1.
    double key = 900000;
    int docNo = 0;
    // Grows over all ReUpdate calls of one test; checks therefore ask whether a text is contained,
    // not what the last one was.
    QStringList statuses;
};

// Saves 200 random documents, takes the posted totals as a snapshot, zeroes the tables and
// recomputes. Item and party totals must match the snapshot, while day totals are compared with
// sums over the documents.
TEST_F(ReUpdateTest, RebuildsWhatThePostingWrote)
{
    auto d = Pipeline();
    // A fixed seed gives the same number sequence on each run.
    QRandomGenerator random(117);
    const QStringList items{"A", "B", "C"};
    for (int i = 0; i < 200; ++i) {
        QList<Line> lines;
        const int count = 1 + int(random.bounded(3));
        // A document has one to three lines, quantities run from 1 to 9 and rates from 1.00 to
        // 50.99. Items are drawn with repetition, so one document can hit the same master row more
        // than once.
        for (int l = 0; l < count; ++l)
            lines.append({items[int(random.bounded(3))], 1 + int(random.bounded(9)), 1 + random.bounded(5000) / 100.0});
        Save(*d, random.bounded(2) ? 501 : 502, QDate(2026, 5, 1 + int(random.bounded(5))),
             1 + random.bounded(100000) / 100.0, lines);
        if (HasFatalFailure())
            return;
    }
    const QMap<QString, QVariant> posted = Masters();
    // Guards against an empty comparison: if the posting had written nothing, zeroed and rebuilt
    // values would agree without proving anything.
    ASSERT_NE(posted.value("ITEMMAST.1.qtyin").toDouble(), 0);
    ZeroMasters();
    for (const char *master : {"IM", "PM", "DT"})
        ASSERT_EQ(ReUpdate(master), QString()) << master;
    const QMap<QString, QVariant> rebuilt = Masters();
    // The key lists are compared first because value() answers an empty variant for a missing key,
    // which would pass as 0 in the loop.
    ASSERT_EQ(rebuilt.keys(), posted.keys());
    for (auto it = posted.cbegin(); it != posted.cend(); ++it) {
        // The posting matches no master row by a date column (it compares the key as text); the day totals are
        // checked against the documents themselves below.
        if (it.key().startsWith(QLatin1String("DAYTOT")))
            continue;
        // Both routes add doubles, possibly in a different order, so the sums may differ in the
        // last digits and are compared with a tolerance.
        EXPECT_NEAR(rebuilt.value(it.key()).toDouble(), it.value().toDouble(), 1e-6) << it.key().toStdString();
    }
    for (const QVariantMap &day : fx.Rows("select docdate as day, sum(amount) as total from SIMAIN group by docdate"))
        EXPECT_NEAR(fx.Value("select total from DAYTOT where day = :d", {{"d", day.value("day")}}).toDouble(),
                    day.value("total").toDouble(), 1e-6);
    EXPECT_TRUE(statuses.contains("Updating master table ITEMMAST field : qtyin From Transid :SI"));
}

// Documents written by bound SQL, for the cases below: id, date, party, amount, cancel, remarks, lines.
class ReUpdateCasesTest : public ReUpdateTest
{
protected:
    // One document as it is to stand in the tables. Amounts and quantities are variants so that a
    // case can store null, and cancel is free text because "f" and "F" both have to count as not
    // cancelled.
    struct Doc
    {
        qint64 id;
        QDate date;
        qint64 party;
        QVariant amount;
        const char *cancel;
        const char *remarks;
        QList<QPair<QString, QVariant>> lines; // item, qty
        QList<double> batches = {};            // bqty of batches under the first line
    };
    // Inserts straight into the tables, past the pipeline, so no master row is posted and any
    // total seen later comes from ReUpdate. It also allows states such as a null amount.
    void Write(const QList<Doc> &docs)
    {
        qint64 row = 0;
        for (const Doc &d : docs) {
            fx.Exec("insert into SIMAIN (SIMAINid, docno, docdate, party, amount, cancel, remarks) values "
                    "(:id, :no, :dt, :p, :a, :c, :r)",
                    {{"id", d.id}, {"no", QString::number(d.id)}, {"dt", d.date}, {"p", d.party}, {"a", d.amount},
                     {"c", d.cancel}, {"r", d.remarks}});
            // The counter row runs on across documents, so ids stay unique: the two lines of
            // document 1 get 101 and 102, its batches 103 and 104, and the line of document 2 gets
            // 205.
            for (const auto &[item, qty] : d.lines)
                fx.Exec("insert into SIDTL (SIDTLid, SIMAINid, item, qty, rate) values (:id, :m, :i, :q, 1)",
                        {{"id", d.id * 100 + ++row}, {"m", d.id}, {"i", item}, {"q", qty}});
            // A batch row carries the document id but no line id. The test expects the batches 2
            // and 3 of document 1 to be credited to A, its first line.
            for (double b : d.batches)
                fx.Exec("insert into SIBATCH (SIBATCHid, SIMAINid, batch, bqty) values (:id, :m, 'b', :q)",
                        {{"id", d.id * 100 + ++row}, {"m", d.id}, {"q", b}});
        }
    }
};

TEST_F(ReUpdateCasesTest, WhatCountsAndHowKeysAreMatched)
{
    // Item 4 has a quote in its key, and item 5 is used by no document, so its row is reached by
    // the reset alone.
    fx.Exec("insert into ITEMMAST (ITEMMASTid, code, qtyin, qtyout, lines) values (4, 'O''X', 0, 0, 0), (5, 'D', 7, 7, 7)");
    fx.Exec("Alter table [ITEMMAST] add batchq Double");
    fx.Exec("Alter table [PARTY] add ctlbal Double");
    MasterField("IM", "batchq", u'n', 2);
    MasterField("PM", "ctlbal", u'n', 2);
    // Link in the grid, value in the sub-grid, main table the third.
    Rule("IM", "ITEMMAST", "code", "item", "batchq", "bqty", "0");
    // Only documents whose remarks hold "T".
    Rule("PM", "PARTY", "default", "party", "ctlbal", "amount", "0", "remarks");
    const QVariant none;
    // The documents that must not count carry amounts far from the others, so one counted by
    // mistake shows at once. For item A the quantities 2 and 5 give 7, while 100 is cancelled and
    // 1000 lies before the year.
    Write({
        {1, QDate(2026, 5, 1), 501, 10.0, "F", "T", {{"A", 2}, {"O'X", 4}}, {2, 3}},
        {2, QDate(2026, 5, 2), 501, 20.0, "f", "", {{"A", 5}}},
        {3, QDate(2026, 5, 2), 502, 40.0, "T", "T", {{"A", 100}}, {50}},    // cancelled
        {4, QDate(2026, 3, 31), 502, 80.0, "F", "T", {{"A", 1000}}, {500}}, // before the financial year
        {5, QDate(2026, 5, 3), 502, none, "F", "T", {{"C", none}, {"C", none}}},
    });
    // Stale values make the reset visible. All lines are written with rate 1, so a maxrate of 1
    // for item A is possible only if the old 99 was discarded before the largest value was sought.
    fx.Exec("update ITEMMAST set qtyin = 99, maxrate = 99, lines = 99");
    fx.Exec("update PARTY set balance = 99, docs = 99, ctlbal = 99");
    fx.Exec("update DAYTOT set total = 99");
    const QMap<QString, QVariant> before = Masters();
    EXPECT_EQ(ReUpdate("NOSUCH"), QString()) << "a type without rules";
    EXPECT_EQ(Masters(), before) << "a type without rules changes nothing";

    for (const char *master : {"IM", "PM", "DT"})
        ASSERT_EQ(ReUpdate(master), QString()) << master;
    // Party 502 has one qualifying document, number 5, whose amount is null: it is counted in docs
    // but leaves the balance at 0. For party 501 the balance takes 10 and 20, whereas ctlbal takes
    // just the 10, since the second document's remarks are empty.
    struct Expect
    {
        const char *sql;
        double value;
        const char *why;
    } cases[] = {
        {"select qtyin from ITEMMAST where code = 'A'", 7, "a text key; cancelled and pre-year documents ignored"},
        {"select qtyin from ITEMMAST where code = 'O''X'", 4, "a text key with a quote is bound"},
        {"select qtyin from ITEMMAST where code = 'B'", 0, "no qualifying document: the reset value"},
        {"select qtyin from ITEMMAST where code = 'D'", 0, "no document at all: the reset value"},
        {"select qtyin from ITEMMAST where code = 'C'", 0, "only empty detail values: 0, not an error"},
        {"select lines from ITEMMAST where code = 'C'", 2, "rows are counted"},
        {"select maxrate from ITEMMAST where code = 'A'", 1, "largest value"},
        {"select batchq from ITEMMAST where code = 'A'", 5, "value from the sub-grid, key from the grid"},
        {"select balance from PARTY where PARTYid = 501", 30, "a record-id key"},
        {"select balance from PARTY where PARTYid = 502", 0, "an empty amount adds nothing"},
        {"select docs from PARTY where PARTYid = 502", 1, "one qualifying document"},
        {"select ctlbal from PARTY where PARTYid = 501", 10, "the control field holds T"},
        {"select total from DAYTOT where day = '2026-05-02'", 20, "a date key is bound"},
        {"select total from DAYTOT where day = '2026-05-05'", 0, "a day without documents"},
    };
    for (const Expect &c : cases)
        EXPECT_DOUBLE_EQ(fx.Value(c.sql).toDouble(), c.value) << c.why;
}

TEST_F(ReUpdateCasesTest, AFailingRuleRollsTheRunBackAndNamesTheFault)
{
    Write({{1, QDate(2026, 5, 1), 501, 10.0, "F", "", {{"A", 2}}}});
    // Each column gets its own non-zero value, so a reset or a partial update that survived the
    // failure would show in the snapshot.
    fx.Exec("update ITEMMAST set qtyin = 5, qtyout = 6, maxrate = 7, minrate = 8, lastrate = 9, lines = 10");
    fx.Exec("update PARTY set balance = 11, docs = 12");
    // The setup statements run after the standard rows are in place and break one thing; named is
    // the part of the message that must point to it.
    struct Case
    {
        const char *why;
        const char *master;
        QStringList setup;
        QString named;
    } cases[] = {
        {"a master column the table lacks", "IM",
         {"insert into UPDATEDETAILS (Updatedetailsid, Transid, MasterFieldName, DetailFieldName, MasterTable, UpdateType, "
          "MasterSearchField, Masterid, MasterLinkField, TreeUpdate) values (1, 'SI', 'nosuchcol', 'qty', 'ITEMMAST', '0', "
          "'code', 'IM', 'item', 'F')"},
         "nosuchcol"},
        {"a detail field the source type lacks", "PM",
         {"update UPDATEDETAILS set DetailFieldName = 'nosuchfield' where MasterFieldName = 'balance'"},
         "nosuchfield"},
        {"a master field of unknown kind", "PM", {"delete from [PARAMETERS] where transid = 'PM' and name = 'docs'"},
         "PARTY.docs"},
    };
    for (const Case &c : cases) {
        // Rules and field rows are rebuilt for each case, since the setup of the previous one has
        // changed them. Each master type keeps a valid rule besides the broken one, so there can
        // be work to roll back.
        fx.Exec("delete from UPDATEDETAILS");
        fx.Exec("delete from [PARAMETERS] where transid in ('IM', 'PM', 'DT')");
        MasterFields();
        Rule("IM", "ITEMMAST", "code", "item", "qtyin", "qty", "0");
        Rule("IM", "ITEMMAST", "code", "item", "lines", "", "4");
        Rule("PM", "PARTY", "default", "party", "balance", "amount", "0");
        Rule("PM", "PARTY", "default", "party", "docs", "", "4");
        for (const QString &sql : c.setup)
            fx.Exec(sql);
        // Taken after the setup, so the comparison covers the run alone.
        const QMap<QString, QVariant> before = Masters();
        const QString message = ReUpdate(c.master);
        EXPECT_TRUE(message.contains(c.named)) << c.why << ": " << message.toStdString();
        EXPECT_EQ(Masters(), before) << c.why;
    }
}

TEST_F(ReUpdateCasesTest, TreeTablesAreRolledUpIntoTheirGroups)
{
    // ACCT, a tree no document type saves into: 1 (group "G") > 2 (group "x") > 501; 1 > 502.
    fx.Exec("Create Table [ACCT] (ACCTid Double, mname Text(20), mstatus Text(1), MLEVEL Integer, MPARENT Double, "
            "MPARENT1 Double, MPARENT2 Double, MPARENT3 Double, bal Double, Constraint QPKACCTid Primary Key(ACCTid))");
    // MPARENT1 to MPARENT3 hold the ancestors from the root down: 501 on level 3 has 1 and then 2,
    // while 502 on level 2 has just 1. All four balances start at a stale 999.
    fx.Exec("insert into ACCT values (1, 'root', 'G', 1, 0, 0, 0, 0, 999), (2, 'group', 'x', 2, 1, 1, 0, 0, 999), "
            "(501, 'Acme', 'a', 3, 2, 1, 2, 0, 999), (502, 'OBrien', 'a', 2, 1, 1, 0, 0, 999)");
    MasterField("AC", "bal", u'n', 2);
    // The roll-up is asked for in two places here: UpdateParents on the master field and
    // TreeUpdate on the rule below.
    fx.Exec("update [PARAMETERS] set UpdateParents = 'T' where transid = 'AC' and name = 'bal'");
    Rule("AC", "ACCT", "default", "party", "bal", "amount", "0", {}, QStringLiteral("SI"), QStringLiteral("T"));
    Write({{1, QDate(2026, 5, 1), 501, 10.0, "F", "", {}}, {2, QDate(2026, 5, 1), 502, 5.0, "F", "", {}},
           {3, QDate(2026, 5, 2), 501, 1.5, "F", "", {}}});
    ASSERT_EQ(ReUpdate("AC"), QString());
    // Leaf 501 receives 10 and 1.5, and its group 2 the same 11.5. Root 1 adds group 2 and leaf
    // 502, 11.5 and 5, which gives 16.5.
    struct Expect
    {
        int id;
        double bal;
    } rows[] = {{501, 11.5}, {502, 5}, {2, 11.5}, {1, 16.5}};
    for (const Expect &e : rows)
        EXPECT_DOUBLE_EQ(fx.Value("select bal from ACCT where ACCTid = :id", {{"id", e.id}}).toDouble(), e.bal) << e.id;
    EXPECT_TRUE(statuses.contains("Updating parent in table : ACCT"));

    // A second run gives the same totals: groups are zeroed before the level sums are added.
    ASSERT_EQ(ReUpdate("AC"), QString());
    // Checking the root is enough here, because a doubled amount in group 2 would be carried up
    // into it.
    EXPECT_DOUBLE_EQ(fx.Value("select bal from ACCT where ACCTid = 1").toDouble(), 16.5);
}

} // namespace
