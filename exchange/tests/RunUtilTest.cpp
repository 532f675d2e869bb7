// The utility runner on a real company: scripts stored as EXPRSET rows of a utility name, their SQL functions on
// named work queries with values bound from the evaluator, and re-saving and re-posting with errors rolled back
// into the result text.
#include "docstore/tests/DbCallFixture.h"
#include "exchange/uRunUtil.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"

namespace {

// Stores a whole script in one EXPRSET row, its lines joined by CR LF, with the utility name in
// UTILNAME and no document type. The tests then select it with SetUtilName and run its onexecute
// block with FireOnExecute. The caller supplies an id not yet used in the table.
void AddUtility(DocTypeFixture &fx, int id, const QString &name, const QStringList &lines)
{
    fx.Exec(QStringLiteral("insert into EXPRSET (EXPRSETID, TRANSID, EXPRESSION, QUERYMASTERID, UTILNAME) values "
                           "(:i, NULL, :e, NULL, :u)"),
            {{"i", id}, {"e", lines.join(QStringLiteral("\r\n"))}, {"u", name}});
}

// Adds to the document fixture a few DCMAIN rows, a spare table x and helpers that run a utility
// and read back its variables. Several values contain the words "drop table x"; as long as x
// exists, they have been treated as data and not run as SQL.
class RunUtilTest : public DbCallFixture
{
protected:
    // The base SetUp has to come first, because the statements after it need its database and the
    // DC type. The description set here is what gettransid looks up later.
    void SetUp() override
    {
        DbCallFixture::SetUp();
        fx.Exec(QStringLiteral("update TRANSDEFMASTER set TransDesc = 'Delivery Chit' where Transid = 'DC'"));
        fx.Exec(QStringLiteral("create table x (a Integer)"));
    }
    // Each row serves a lookup: amount 0 is what an empty number must match, the party of B holds
    // a quote and a semicolon, and C shares its party with A until A is changed.
    void AddRows()
    {
        fx.Exec(QStringLiteral("insert into DCMAIN (DCMAINid, docno, party, amount) values (1, 'A', 'Acme', 0), "
                               "(2, 'B', 'O''Brien; drop table x', 12.5), (3, 'C', 'Acme', 7)"));
    }
    // Reads the table directly and not through a work query, so it shows what the script really
    // stored.
    QString Party(const QString &docno)
    {
        return fx.Value(QStringLiteral("select party from DCMAIN where docno = :d"), {{"d", docno}}).toString();
    }
    bool TableXExists() { return fx.Value(QStringLiteral("select count(*) from sqlite_master where name = 'x'")).toInt() == 1; }

    // Runs the utility's execute event; answers the error, empty when it ran.
    QString Run(TRunUtil &run, const QString &name)
    {
        // The Boolean answer of FireOnExecute is dropped, so a utility without a script also gives
        // an empty text here.
        run.SetUtilName(name);
        try {
            run.FireOnExecute();
            return {};
        } catch (const Exception &e) {
            return e.Message();
        }
    }
    // A variable that no line has set is expected to read as empty text, which is how the tests
    // see that a line did not run.
    QString Var(TRunUtil &run, const char *name) { return run.Evaluator().GetVariable(QString::fromLatin1(name)); }

    // Handed to each TRunUtil as the owner of its work queries. They become children named after
    // the first argument of firesql, so a test can find one with findChild.
    QObject module;
};

TEST_F(RunUtilTest, ScriptFunctionsWorkOnNamedQueriesWithBoundValues)
{
    AddRows();
    // The block starts after the onexecute label, matched without regard to case or surrounding
    // spaces, and ends at the next label, so the line under {other} must not run. A variable in
    // braces or after a colon inside the SQL becomes a bound value.
    AddUtility(fx, 1, QStringLiteral("Queries"),
               {QStringLiteral("// a label in any case is found"), QStringLiteral("  {OnExecute}  "),
                QStringLiteral("firesql({q1}, {select docno from DCMAIN where amount = {qty} order by docno})"),
                QStringLiteral("zero := getdelimitedstr({q1}, {docno}, {})"),
                QStringLiteral("firesql({q2}, {select docno from DCMAIN where party = {name}})"),
                QStringLiteral("who := sqlget({q2}, {docno})"),
                QStringLiteral("firesql({q3}, {select * from DCMAIN where party like '%{part}%' order by docno})"),
                QStringLiteral("quoted := getdelimitedstr({q3}, {docno}, {})"),
                QStringLiteral("nofield := sqlget({q3}, {nosuch})"),
                QStringLiteral("noquery := getdelimitedstr({never}, {docno}, {})"),
                QStringLiteral("firesql({u}, {update DCMAIN set party = 'Zed' where amount = :qty})"),
                QStringLiteral("t := gettransid({delivery CHIT})"),
                QStringLiteral("{other}"), QStringLiteral("after := {ran}")});
    TRunUtil run(&module, fx.DatabaseName);
    // The parameter controls register their variables this way: a number without value, a text.
    run.Evaluator().RegisterVariable(QStringLiteral("qty"), u'n', QString());
    // This is exactly the party of row B, so q2 finds B only when the whole text is compared as
    // one value.
    run.Evaluator().RegisterVariable(QStringLiteral("name"), u'c', QStringLiteral("O'Brien; drop table x"));
    // A single quote as search text: only the party of B contains one, so the like pattern must
    // give B and must not end the literal early.
    run.Evaluator().RegisterVariable(QStringLiteral("part"), u'c', QStringLiteral("'"));
    // The name is stored as "Queries", asked for in capitals and reported in lower case, so the
    // lookup does not depend on case.
    run.SetUtilName(QStringLiteral("QUERIES"));
    EXPECT_EQ(run.UtilName(), QStringLiteral("queries"));
    ASSERT_TRUE(run.FireOnExecute());
    EXPECT_EQ(Var(run, "zero"), QStringLiteral("A")) << "an empty number is 0";
    EXPECT_EQ(Var(run, "who"), QStringLiteral("B")) << "the value is bound, never SQL text";
    EXPECT_TRUE(TableXExists());
    EXPECT_EQ(Var(run, "quoted"), QStringLiteral("B")) << "a value inside a literal is bound too";
    EXPECT_EQ(Var(run, "nofield"), QString());
    EXPECT_EQ(Var(run, "noquery"), QString());
    // The update matches amount = 0, which is row A alone; C keeps its party because its amount is
    // 7.
    EXPECT_EQ(Party(QStringLiteral("A")), QStringLiteral("Zed")) << "a \":\" parameter takes its variable";
    EXPECT_EQ(Party(QStringLiteral("C")), QStringLiteral("Acme"));
    auto *u = module.findChild<TQuery *>(QStringLiteral("u"));
    ASSERT_NE(u, nullptr);
    EXPECT_FALSE(u->Active()) << "a text other than a select is executed";
    EXPECT_EQ(Var(run, "t"), QStringLiteral("DC"));
    EXPECT_EQ(Var(run, "after"), QString()) << "the block ends at the next label";

    // findrecord compares a floating-point field as a number and leaves the query on the row found;
    // getdelimitedstr joins with "," when the delimiter is empty.
    AddUtility(fx, 2, QStringLiteral("find"),
               {QStringLiteral("{onexecute}"), QStringLiteral("firesql({q4}, {select * from DCMAIN order by docno})"),
                QStringLiteral("all := getdelimitedstr({q4}, {docno}, {})"),
                QStringLiteral("semis := getdelimitedstr({q4}, {docno}, {;})"),
                QStringLiteral("found := findrecord({q4}, {amount}, {12.50})"), QStringLiteral("at := sqlget({q4}, {docno})"),
                QStringLiteral("missing := findrecord({q4}, {amount}, {12.51})"),
                QStringLiteral("byname := findrecord({q4}, {party}, {ACME})"), QStringLiteral("at2 := sqlget({q4}, {docno})")});
    // Two joins follow each other on one query, and both must list all three rows, so the second
    // cannot depend on where the first one stopped. After that findrecord matches 12.50 with the
    // stored 12.5 and leaves the query on B, where sqlget reads.
    ASSERT_EQ(Run(run, QStringLiteral("find")), QString());
    EXPECT_EQ(Var(run, "all"), QStringLiteral("A,B,C"));
    EXPECT_EQ(Var(run, "semis"), QStringLiteral("A;B;C"));
    EXPECT_EQ(Var(run, "found"), QStringLiteral("T"));
    EXPECT_EQ(Var(run, "at"), QStringLiteral("B"));
    EXPECT_EQ(Var(run, "missing"), QStringLiteral("F"));
    EXPECT_EQ(Var(run, "byname"), QStringLiteral("T")) << "a text compares in any case";
    EXPECT_EQ(Var(run, "at2"), QStringLiteral("C")) << "A's party is Zed since the update";
}

TEST_F(RunUtilTest, AFailingLineStopsTheScriptWithItsLineNumber)
{
    AddRows();
    // The first case holds two statements and the second a placeholder without its closing brace.
    // The third puts a placeholder where a table name belongs, which a bound value cannot stand
    // for. In the last the message has to name the unknown column. SQL with such braces comes from
    // the variable s, so the script line itself stays well formed.
    const struct
    {
        const char *line;       // the second line of the block
        const char *sql;        // the value of the variable "s"
        const char *error;      // part of the message
    } cases[] = {
        {"firesql({q}, {select * from DCMAIN; drop table x})", "", "one statement"},
        {"firesql({q}, s)", "select * from DCMAIN where party = {name", "Invalid SQL"},
        {"firesql({q}, s)", "select * from {name}", "Invalid SQL"},
        {"firesql({q}, {select nosuch from DCMAIN})", "", "nosuch"},
    };
    int id = 10;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        // The name uses the id before it is incremented, so the first case is "bad10" in row 11.
        // Each case thus gets its own row and its own script.
        const QString name = QStringLiteral("bad") + QString::number(id);
        AddUtility(fx, ++id, name,
                   {QStringLiteral("{OnExecute}"), QStringLiteral("before := {ran}"), QString::fromLatin1(c.line),
                    QStringLiteral("after := {ran}")});
        // A new runner for each case, so the variables before and after cannot keep values from
        // the previous script.
        TRunUtil run(&module, fx.DatabaseName);
        run.Evaluator().RegisterVariable(QStringLiteral("name"), u'c', QStringLiteral("DCMAIN; drop table x"));
        run.Evaluator().RegisterVariable(QStringLiteral("s"), u'c', QString::fromLatin1(c.sql));
        const QString error = Run(run, name);
        EXPECT_TRUE(error.startsWith(QStringLiteral("Error in line 3 of the script: "))) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.error))) << error.toStdString();
        EXPECT_EQ(Var(run, "before"), QStringLiteral("ran"));
        EXPECT_EQ(Var(run, "after"), QString()) << "nothing runs after the failing line";
        EXPECT_TRUE(TableXExists());
    }

    // A utility without a script row does nothing.
    TRunUtil none(&module, fx.DatabaseName);
    none.SetUtilName(QStringLiteral("nosuch"));
    EXPECT_TRUE(none.Script().isEmpty());
    // A missing script is reported by a false answer and not by an exception.
    EXPECT_FALSE(none.FireOnExecute());
}

// A document whose save fails is rolled back and answered with its error and header values, like a validation
// text; the others are saved.
TEST_F(RunUtilTest, ResaveAndRepostRollBackAFailingDocument)
{
    // The script runs after a save and sets a status text once the amount exceeds 100. That text
    // makes the save fail and is what ResaveDocument answers.
    SetScript({QStringLiteral("{aftersave}"), QStringLiteral("aftersavestatus := IIF(amount > 100, {amount too big}, {})")});
    Clock::setFixed(QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
    QList<double> ids;
    auto d = Make();
    // All three amounts are below the limit, so the documents are stored normally, each in its own
    // transaction.
    for (const char *amount : {"5", "50", "7"}) {
        TransactionGuard tx(fx.Db());
        Fill(*d, QStringLiteral("Acme"), QString::fromLatin1(amount));
        d->SaveDocument();
        ASSERT_EQ(d->ValidationText, QString());
        tx.Commit();
        d->ResetDocument();
    }
    // Ordered by amount, so ids[0] is the document with 5, ids[1] the one with 7 and ids[2] the
    // one with 50. The later checks rely on these positions.
    for (const QVariantMap &r : fx.Rows(QStringLiteral("select DCMAINid from DCMAIN order by amount")))
        ids << r.value("dcmainid").toDouble();
    ASSERT_EQ(ids.size(), 3);
    // Changed by plain SQL, which does not run the script, so the document passes the limit
    // unnoticed until it is saved again.
    fx.Exec(QStringLiteral("update DCMAIN set amount = 500 where amount = 50"));

    // The clock moves on a day, so the date in ModifiedOn tells a document saved again from one
    // that was rolled back.
    Clock::setFixed(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    TRunUtil run(&module, fx.DatabaseName);
    run.SetDocumentType(QStringLiteral("dc"));
    TDbCall *document = run.Document();
    ASSERT_NE(document, nullptr);
    run.SetDocumentType(QStringLiteral("DC"));
    EXPECT_EQ(run.Document(), document) << "the same type keeps its document";
    QStringList answers;
    for (double id : ids)
        answers << run.ResaveDocument(id);
    EXPECT_EQ(answers, QStringList({QString(), QString(), QStringLiteral("amount too big")}));
    // The failing document is the last in the loop, so its header values are still there to be
    // read.
    EXPECT_TRUE(run.LastHeaderValues.contains(QStringLiteral("amount = 500"))) << run.LastHeaderValues.toStdString();
    QStringList saved;
    for (const QVariantMap &r : fx.Rows(QStringLiteral("select amount, ModifiedOn from DCMAIN order by amount")))
        saved << r.value("amount").toString() + u' ' + r.value("modifiedon").toString().left(10);
    EXPECT_EQ(saved, QStringList({"5 2026-03-02", "7 2026-03-02", "500 2026-03-01"})) << "the failing save is rolled back";

    // Re-posting validates first: a document that no longer passes answers its validation text, nothing posted.
    fx.Exec(QStringLiteral("update DCMAIN set amount = NULL where amount = 7"));
    // ids[1] is the document whose amount has just been emptied, while ids[0] is still complete
    // and must be posted without a text.
    const QString text = run.RepostDocument(ids[1]);
    EXPECT_FALSE(text.isEmpty());
    EXPECT_EQ(run.LastValidationText, text);
    EXPECT_EQ(run.RepostDocument(ids[0]), QString());

    // With link maps, validation before re-posting is wanted when one of them copies a field without save table.
    fx.Exec(QStringLiteral("insert into LINKENTRYDOCDETAIL (LinkEntryDocDetailid, LinkEntryDocid, SourceFieldName) values "
                           "(1, 76, 'party'), (2, 77, 'twice')"));
    // The type is the same as before, but a list of link maps is now given, so the current
    // document cannot be kept. Map 76 copies party and asks for no validation.
    run.SetDocumentType(QStringLiteral("DC"), QStringList{QStringLiteral("76")});
    ASSERT_TRUE(run.Document()->LinkIds.has_value()) << "other link maps need another document";
    EXPECT_EQ(*run.Document()->LinkIds, QStringList{QStringLiteral("76")});
    EXPECT_FALSE(run.ValidateBeforeReposting);
    run.SetDocumentType(QStringLiteral("DC"), QStringList{QStringLiteral("76"), QStringLiteral("77")});
    // Adding map 77, which copies the field "twice", is enough to switch validation on for the
    // whole list.
    EXPECT_TRUE(run.ValidateBeforeReposting);
    // The fixed time is held outside this test, so it is released for the code that runs
    // afterwards.
    Clock::reset();
}

} // namespace
