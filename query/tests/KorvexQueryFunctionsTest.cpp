// The evaluator functions that the engine answers: SQL by name, formatted listings, transaction and ledger
// details, tree-id renumbering, range and text tests, cell fonts and row copies.
#include "QueryFixture.h"

#include "platform/Exception.h"
#include "platform/TQuery.h"

namespace {

using Kind = IViewFixture::SqlKind;

// "Æ" starts a field mark of a formatted listing, "¿" follows it when the value is blank.
QString Marks(const char *text)
{
    return QString::fromUtf8(text).replace(u'#', QChar(0xC6)).replace(u'?', QChar(0xBF));
}

// Runs the call and returns the message of an Exception, or "no error" when nothing is thrown, so
// that a missing failure shows up as a plain text difference. An exception of another type is not
// caught here and fails the test itself.
template <class F>
std::string MessageOf(F &&call)
{
    try {
        call();
    } catch (const Exception &e) {
        return e.Message().toStdString();
    }
    return "no error";
}

// Gives the tests an ITEM table, a LINES table and a stored IView "Funcs" that the engine has
// already loaded. Tests that need more tables create them themselves.
class FunctionsTest : public QueryTest
{
protected:
    void SetUp() override
    {
        // The base part has to come first, because the statements below already work through fx.
        QueryTest::SetUp();
        fx.Exec(QStringLiteral("CREATE TABLE ITEM (ITEMID Double PRIMARY KEY, CODE Text(10), AMOUNT Double, "
                               "NOTE Text(20), DOCDATE Date)"));
        // The three rows differ on purpose: B has a NULL note for the blank mark, and O'Brien
        // carries a quote that must survive searching, binding and formatting. CODE order and
        // ITEMID order are the same.
        fx.Exec(QStringLiteral("INSERT INTO ITEM VALUES (1, 'A', 100, 'first', NULL)"));
        fx.Exec(QStringLiteral("INSERT INTO ITEM VALUES (2, 'B', 20, NULL, NULL)"));
        fx.Exec(QStringLiteral("INSERT INTO ITEM VALUES (3, 'O''Brien', 5, 'quoted', NULL)"));
        fx.Exec(QStringLiteral("CREATE TABLE LINES (LINESID Double PRIMARY KEY, TRANSID Double, LINENO Integer, "
                               "ITEM Text(10))"));
        // Transaction 1 has two lines, transaction 2 has one, and a key of 3 finds none.
        fx.Exec(QStringLiteral("INSERT INTO LINES VALUES (1, 1, 1, 'pen')"));
        fx.Exec(QStringLiteral("INSERT INTO LINES VALUES (2, 1, 2, 'ink')"));
        fx.Exec(QStringLiteral("INSERT INTO LINES VALUES (3, 2, 1, 'pad')"));

        view = &fx.NewIView(QStringLiteral("Funcs"));
        // The columns below hang on this SQL, while the Kind::Function ones are there to be called
        // by name or id. The reference and the listing pointer are used after further AddSql
        // calls, so AddSql must not move the objects it has returned.
        TSQL &items = view->AddSql(QStringLiteral("Items"), QStringLiteral("select * from ITEM order by CODE"));
        listing = &view->AddSql(QStringLiteral("Listing"), QStringLiteral("select CODE, AMOUNT, NOTE from ITEM order by ITEMID"),
                                Kind::Function);
        view->AddSql(QStringLiteral("Lines"), QStringLiteral("select * from LINES order by TRANSID, LINENO"), Kind::Function);
        // No ITEMID is 0, which gives an SQL that opens properly but returns no rows.
        view->AddSql(QStringLiteral("Nothing"), QStringLiteral("select * from ITEM where ITEMID = 0"), Kind::Function);
        view->AddColumn(QStringLiteral("code"), QStringLiteral("Character"), &items);
        view->AddColumn(QStringLiteral("amount"), QStringLiteral("Numeric"), &items);
        view->AddColumn(QStringLiteral("docdate"), QStringLiteral("Date/Time"), &items);
        // Saving must come before SetQueryName, since the engine finds the IView by name among the
        // stored ones.
        fx.Save(*view);
        engine.SetQueryName(QStringLiteral("Funcs"));
    }

    // Registers a variable in the engine's evaluator. The tests use the types c for text, n for
    // numbers and d for dates, and hand over the value as text in each case.
    void Set(const char *name, QChar type, const QString &value)
    {
        engine.Evaluator().RegisterVariable(QString::fromLatin1(name), type, value);
    }
    QString Evaluate(const QString &expression)
    {
        // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void and
        // this one returns the result.
        EXPECT_TRUE(engine.Evaluator().Evaluate(expression)) << expression.toStdString();
        return engine.Evaluator().Result.toString();
    }

    IViewFixture::IView *view = nullptr;
    TSQL *listing = nullptr;
};

TEST_F(FunctionsTest, FireSqlSqlGetAndFindRecord)
{
    // Leading blanks and an upper-case SELECT must still be recognised as a query that is opened,
    // not as a statement that is executed.
    engine.FireSql(QStringLiteral("items"), QStringLiteral("   SELECT * FROM ITEM ORDER BY CODE"));
    EXPECT_EQ(engine.SqlGet(QStringLiteral("ITEMS"), QStringLiteral("code")), QStringLiteral("A")) << "opened";
    // The field's type decides the comparison: "5.0" finds the amount 5, which a text comparison
    // would miss, and "x" against a number is simply not found instead of raising an error. Text
    // is compared without regard to case.
    const struct { const char *field, *value, *found, *code; } finds[] = {
        {"AMOUNT", "20", "T", "B"},        {"amount", "5.0", "T", "O'Brien"}, {"AMOUNT", "7", "F", ""},
        {"AMOUNT", "x", "F", ""},          {"CODE", "o'brien", "T", "O'Brien"}, {"code", "zz", "F", ""},
    };
    for (const auto &f : finds) {
        SCOPED_TRACE(std::string(f.field) + " " + f.value);
        EXPECT_EQ(engine.FindRecord(QStringLiteral("items"), QString::fromLatin1(f.field), QString::fromUtf8(f.value)),
                  QString::fromLatin1(f.found));
        // An empty code marks a search that finds nothing; the row the query is left on is then
        // not checked.
        if (*f.code)
            EXPECT_EQ(engine.SqlGet(QStringLiteral("items"), QStringLiteral("CODE")), QString::fromUtf8(f.code))
                << "left on the row found";
    }

    // A text that is no SELECT is executed; its query has no rows to read.
    engine.FireSql(QStringLiteral("upd"), QStringLiteral("UPDATE ITEM SET AMOUNT = 11 WHERE ITEMID = 1"));
    EXPECT_EQ(fx.Rows(QStringLiteral("SELECT AMOUNT FROM ITEM WHERE ITEMID = 1")), QStringList{"11"});
    // Each call runs later, in the loop below. SQLGet's message covers a query without rows, a
    // name that was not fired and an unknown field alike. FindRecord reports under the same name,
    // but adds an unknown field directly behind it, hence "SQLGetnosuch".
    const struct { std::function<void()> call; const char *message; } failures[] = {
        {[&] { engine.SqlGet(QStringLiteral("upd"), QStringLiteral("AMOUNT")); }, "Unable to Evaluate an expression : SQLGet"},
        {[&] { engine.SqlGet(QStringLiteral("never"), QStringLiteral("x")); }, "Unable to Evaluate an expression : SQLGet"},
        {[&] { engine.SqlGet(QStringLiteral("items"), QStringLiteral("nosuch")); }, "Unable to Evaluate an expression : SQLGet"},
        {[&] { engine.FindRecord(QStringLiteral("upd"), QStringLiteral("x"), QStringLiteral("1")); },
         "Unable to Evaluate an expression : SQLGet"},
        {[&] { engine.FindRecord(QStringLiteral("items"), QStringLiteral("nosuch"), QStringLiteral("1")); },
         "Unable to Evaluate an expression : SQLGetnosuch"},
        {[&] { engine.FireSql(QStringLiteral("bad"), QStringLiteral("select * from NOSUCH")); },
         "Unable to Evaluate an expression : FireSQL"},
    };
    for (const auto &f : failures)
        EXPECT_EQ(MessageOf(f.call), f.message);
}

TEST_F(FunctionsTest, SqlOfScriptsPassesTheBindHookAndTheTemporaryTables)
{
    QStringList bound;
    // The hook sees the query before it is opened and may fill its parameters. It asks for the
    // name first, so it also works on queries that have no parameter c.
    engine.OnBindQuery = [&bound](TQuery &q) {
        bound << q.objectName();
        if (q.ParamNames().contains(QStringLiteral("c")))
            q.ParamByName(QStringLiteral("c")).SetAsString(QStringLiteral("O'Brien"));
    };
    // Braces enclose the text arguments of a script function. The bound O'Brien matches the row
    // with ITEMID 3, which the next line reads, and firesql itself returns an empty text.
    EXPECT_EQ(Evaluate(QStringLiteral("firesql({who},{select ITEMID from ITEM where CODE = :c})")), QString());
    EXPECT_EQ(Evaluate(QStringLiteral("sqlget({who},{ITEMID})")), QStringLiteral("3")) << "the quote is a bound value";
    // One entry after two script calls: firesql runs the hook, and sqlget only reads the query
    // that is already open.
    EXPECT_EQ(bound, QStringList{"WHO"}) << "the query of the upper-cased name";

    trace.clear();
    // The same mistake throws when SqlGet is called directly. Inside a script the evaluation still
    // succeeds with an empty result, so the trace is the place where the error can be seen.
    EXPECT_EQ(Evaluate(QStringLiteral("sqlget({never},{x})")), QString());
    EXPECT_FALSE(trace.filter(QStringLiteral("Unable to Evaluate an expression : SQLGet")).isEmpty())
        << "the message reaches the script's trace: " << Show(trace);
}

TEST_F(FunctionsTest, FormatSqlResult)
{
    // The SQL may be named by its id written as text or by its name; the cases below use both.
    const QString id = QString::number(listing->QuerySQLId);
    // The format up to and including ~ is repeated for each row, and what follows is the tail,
    // added once. A field is %name% or %|r8|name%, with the alignment and width between the bars.
    // So r8 turns 100 into the mark, five blanks and 100. A blank value gets ¿ in addition to its
    // full width, not as a part of it.
    const struct { QString sql; const char *format, *expected, *why; } cases[] = {
        {id, "%code%~", "#A         ~#B         ~#O'Brien   ~", "one mark per row, empty tail"},
        {QStringLiteral("LISTING"), "%|r8|amount%;~", "#     100;~#      20;~#       5;~", "by name in any case; right aligned"},
        {id, "%|l3|note%|~", "#fir|~#?   |~#quo|~", "cut to the width; a blank value is marked"},
        {id, "[%code%]~Total %amount%", "[#A         ]~[#B         ]~[#O'Brien   ]~Total #100       ",
         "the tail is expanded on the first row"},
        {id, "only %code%", "only #A         ", "without ~ the whole format is the tail"},
        {id, "%|x|code%~", "#A         ~#B         ~#O'Brien   ~", "no width: 10"},
        {id, "%nosuch%~", "#?          ~#?          ~#?          ~", "a missing field is blank"},
        {QStringLiteral("Nothing"), "%code%~tail", "", "no rows: empty"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(engine.FormatSqlResult(c.sql, QString::fromLatin1(c.format)).toStdString(),
                  Marks(c.expected).toStdString())
            << c.why;
    // An unknown name and an unknown id give the same message, each with the text that was asked
    // for.
    EXPECT_EQ(MessageOf([&] { engine.FormatSqlResult(QStringLiteral("nosuch"), QStringLiteral("x")); }),
              "Format SQL is not Found : nosuch");
    EXPECT_EQ(MessageOf([&] { engine.FormatSqlResult(QStringLiteral("4242"), QStringLiteral("x")); }),
              "Format SQL is not Found : 4242");
    EXPECT_EQ(Evaluate(QStringLiteral("formatsqlresult({listing},{%code%~})")).toStdString(),
              Marks("#A         ~#B         ~#O'Brien   ~").toStdString())
        << "through the evaluator";
}

TEST_F(FunctionsTest, GetTrnDetListsTheRowsOfOneKey)
{
    // The format works as in FormatSqlResult, but only on rows whose key field matches. For key 1
    // the rows are pen and ink, and the tail takes lineno from the first of them, giving 1. A key
    // without rows gives an empty text.
    const struct { const char *key, *format, *expected; } cases[] = {
        {"1", "%item%~end %lineno%", "#pen       ~#ink       ~end #1         "},
        {"2", "%|l3|item%,~", "#pad,~"},
        {"3", "%item%~", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(engine.GetTrnDet(QStringLiteral("Lines"), QStringLiteral("transid"), QString::fromLatin1(c.key),
                                   QString::fromLatin1(c.format)).toStdString(),
                  Marks(c.expected).toStdString())
            << c.key;
    // Opened on the first use of a run and left open; the next run reads again.
    fx.Exec(QStringLiteral("UPDATE LINES SET ITEM = 'nib' WHERE LINESID = 3"));
    // The table already says nib, yet pad is returned because the query opened by the loop above
    // is still in use.
    EXPECT_EQ(engine.GetTrnDet(QStringLiteral("Lines"), QStringLiteral("TRANSID"), QStringLiteral("2"),
                               QStringLiteral("%item%~")), Marks("#pad       ~"));
    // A new run drops the rows held so far, so the next call reads the changed table.
    engine.RunQuery();
    EXPECT_EQ(engine.GetTrnDet(QStringLiteral("Lines"), QStringLiteral("TRANSID"), QStringLiteral("2"),
                               QStringLiteral("%item%~")), Marks("#nib       ~"));
}

TEST_F(FunctionsTest, GetLedgerDetails)
{
    fx.Exec(QStringLiteral("CREATE TABLE TRANS2 (TRANS2ID Double PRIMARY KEY, TRANS1ID Double, MID Double, "
                           "NDBAMOUNT Double, NCRAMOUNT Double, DBAMOUNT Double, CRAMOUNT Double, DBCR Text(2), "
                           "SDBAMOUNT Double, SCRAMOUNT Double)"));
    fx.Exec(QStringLiteral("CREATE TABLE LTEMPA (TRANS1ID Double, MNAME Text(100))"));
    // Transaction 501 posts to Cash, Sales and Tax, and 502 has a single Sales posting. LTEMPA
    // ties both transactions to Cash, the account whose details are asked for.
    for (const char *row : {"INSERT INTO MASTER (MASTERID, MNAME) VALUES (9001, 'Cash')",
                            "INSERT INTO MASTER (MASTERID, MNAME) VALUES (9002, 'Sales')",
                            "INSERT INTO MASTER (MASTERID, MNAME) VALUES (9003, 'Tax')",
                            "INSERT INTO TRANS2 VALUES (1, 501, 9001, 118, 0, 118, 0, 'Dr', 118, 0)",
                            "INSERT INTO TRANS2 VALUES (2, 501, 9002, 0, 100, 0, 100, 'Cr', 0, 100)",
                            "INSERT INTO TRANS2 VALUES (3, 501, 9003, 0, 18.5, 0, 18.5, 'Cr', 0, 18.5)",
                            "INSERT INTO TRANS2 VALUES (4, 502, 9002, 50, 0, 50, 0, 'Dr', 50, 0)",
                            "INSERT INTO LTEMPA VALUES (501, 'Cash')", "INSERT INTO LTEMPA VALUES (502, 'Cash')"})
        fx.Exec(QString::fromLatin1(row));
    // 30/12/1899 is day zero of OLE-style dates. The calls pass it in the date argument that
    // belongs to an empty reference or cheque number.
    const QDate none(1899, 12, 30), april(2024, 4, 1);
    // Long enough to need wrapping in both layouts, which break it at different words.
    const QString narration = QStringLiteral("Sale of goods to the customer against the order of the first week of "
                                             "April, paid in cash at the counter");
    auto pad = [](const char *text, int width) { return QString::fromLatin1(text).leftJustified(width).toStdString(); };

    // Cash is left out and only the other accounts are listed. A name takes 35 characters and the
    // amount 16, right-aligned with two decimals, so 18.5 becomes eleven blanks and 18.50. Under
    // the lines the narration breaks after 54 characters, as the next word would bring it to 60.
    const std::string withLines =
        pad("Sales", 35) + "          100.00 Cr~" + pad("Tax", 35) + "           18.50 Cr~" + "Ref. No: "
        + pad("R1", 15) + " Ref Dt.:01/04/2024~"
        + "Sale of goods to the customer against the order of the~first week of April, paid in cash at the counter";
    EXPECT_EQ(engine.GetLedgerDetails(QStringLiteral("R1"), {}, april, none, {}, narration, 501, QStringLiteral(" Cash "))
                  .toStdString(),
              withLines);

    // The variable stays set for the calls that follow. With ~ as its value the account lines lose
    // their amount and side, and the padded name is followed directly by the line mark.
    Set("DbAmtField", u'c', QStringLiteral("~"));
    // The second argument is the cheque number. With it the heading changes from Ref. to Chq. and
    // the bank is added.
    EXPECT_EQ(engine.GetLedgerDetails({}, QStringLiteral("C9"), none, april, QStringLiteral("City Bank"), QStringLiteral("paid"),
                                      502, QStringLiteral("cash")).toStdString(),
              pad("Sales", 35) + "~Chq. No: " + pad("C9", 15) + " Chq Dt.:01/04/2024 Bank :City Bank~paid")
        << "names only with a field of ~";

    // The first line, up to "first week", is exactly 65 characters long, so the width is inclusive
    // and words stay whole.
    EXPECT_EQ(engine.GetLedgerDetails({}, {}, none, none, {}, narration, 0, QStringLiteral("cash")).toStdString(),
              "Sale of goods to the customer against the order of the first week~of April, paid in cash at the "
              "counter")
        << "no transaction: the narration alone, 65 wide";

    // Without LTEMPA the details of a transaction cannot be worked out, and the call reports that
    // instead of returning an empty text.
    fx.Exec(QStringLiteral("DROP TABLE LTEMPA"));
    EXPECT_EQ(MessageOf([&] { engine.GetLedgerDetails({}, {}, none, none, {}, {}, 501, QStringLiteral("bank")); }),
              "Unable to find table ltempa table");
}

TEST_F(FunctionsTest, ConvertMTreeIdRenumbersInOneTransaction)
{
    // The CHECK refuses any MTID but 'old' for MASTERID 9. This is how the second half of the test
    // makes one update fail.
    fx.Exec(QStringLiteral("CREATE TABLE TREE (MASTERID Double PRIMARY KEY, MTREEID Text(20), MTID Text(10), "
                           "CHECK (MASTERID <> 9 OR MTID = 'old'))"));
    fx.Exec(QStringLiteral("INSERT INTO TREE VALUES (1, '0102', 'old')"));
    fx.Exec(QStringLiteral("INSERT INTO TREE VALUES (2, '01', 'old')"));
    fx.Exec(QStringLiteral("INSERT INTO TREE VALUES (3, '0101', 'old')"));
    const QString rows = QStringLiteral("SELECT MASTERID, MTID FROM TREE ORDER BY MASTERID");

    EXPECT_EQ(Evaluate(QStringLiteral("convertmtreeid({tree})")), QString());
    // The rows are numbered in tree order with ten digits: 01 belongs to row 2 and gets 1, 0101 to
    // row 3 gets 2, and 0102 to row 1 gets 3.
    EXPECT_EQ(fx.Rows(rows), (QStringList{"1|0000000003", "2|0000000001", "3|0000000002"})) << "in MTREEID order";

    // A failure on the last row leaves every row as it was.
    fx.Exec(QStringLiteral("UPDATE TREE SET MTID = 'old'"));
    // 0103 sorts last, so the three other rows have already been renumbered when this one fails.
    // Only a rollback can bring back their 'old'.
    fx.Exec(QStringLiteral("INSERT INTO TREE VALUES (9, '0103', 'old')"));
    EXPECT_THROW(engine.ConvertMTreeId(QStringLiteral("TREE")), std::exception);
    EXPECT_EQ(fx.Rows(rows), (QStringList{"1|old", "2|old", "3|old", "9|old"}));
    // The failure must also end the transaction, or later statements would run inside it.
    EXPECT_FALSE(fx.Db().InTransaction());

    // A table name cannot be bound as a parameter, so it has to pass a name check before it
    // becomes part of an SQL text.
    EXPECT_EQ(MessageOf([&] { engine.ConvertMTreeId(QStringLiteral("a;drop")); }), "Invalid name: a;drop");
    // A blank name is no error and changes nothing, as the row check after it confirms.
    EXPECT_NO_THROW(engine.ConvertMTreeId(QStringLiteral("  ")));
    EXPECT_EQ(fx.Rows(rows), (QStringList{"1|old", "2|old", "3|old", "9|old"}));
}

TEST_F(FunctionsTest, BetweenAndContaining)
{
    // The first three names are columns of the IView, and the column's type decides how Between
    // compares. No column is called free, so its values are compared as text.
    Set("code", u'c', QStringLiteral("M"));
    Set("amount", u'n', QStringLiteral("1,500.50"));
    Set("docdate", u'd', QStringLiteral("15/08/2024"));
    Set("free", u'c', QStringLiteral("10"));
    // The amount is read as 1500.5 despite its thousands separator; as text "1,500.50" would sort
    // before "1000". Dates are day first. The case with 01/09/2024 proves the date comparison,
    // since as text "15/08/2024" would lie inside that range. An unreadable bound gives F, not an
    // error.
    const struct { const char *variable, *low, *high, *expected, *why; } cases[] = {
        {"code", "A", "Z", "T", "text"},
        {"code", "N", "Z", "F", "text below the range"},
        {"amount", "1000", "2000", "T", "number"},
        {"amount", "1600", "2000", "F", "number below the range"},
        {"amount", "x", "2000", "F", "a bound that is no number"},
        {"docdate", "01/04/2024", "31/03/2025", "T", "dates as dates"},
        {"docdate", "01/09/2024", "31/03/2025", "F", "date below the range"},
        {"docdate", "junk", "31/03/2025", "F", "a bound that is no date"},
        {"free", "1", "9", "T", "no column of the name: text, \"10\" lies between \"1\" and \"9\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(engine.Between(QString::fromLatin1(c.variable), QString::fromLatin1(c.low), QString::fromLatin1(c.high)),
                  QString::fromLatin1(c.expected))
            << c.why;
    Set("free", u'c', QStringLiteral("Hello World"));
    EXPECT_EQ(engine.Containing(QStringLiteral("free"), QStringLiteral("WORLD")), QStringLiteral("T"));
    EXPECT_EQ(engine.Containing(QStringLiteral("free"), QStringLiteral("xyz")), QStringLiteral("F"));
    EXPECT_EQ(Evaluate(QStringLiteral("containing({free},{lo w})")), QStringLiteral("T")) << "through the evaluator";
}

TEST_F(FunctionsTest, SetCellFontNamesACellOfTheOutputRow)
{
    // SetCellFont takes only a column name; the row comes from OutputRow, which must therefore be
    // set before the call.
    engine.OutputRow = 4;
    engine.SetCellFont(QStringLiteral("Amount"), QStringLiteral("B,clRed"));
    engine.SetCellFont(QStringLiteral("nosuch"), QStringLiteral("B"));
    // The unknown column leaves no entry and raises no error. ASSERT stops here on a wrong count,
    // because first() must not be called on an empty list.
    ASSERT_EQ(engine.CellFonts().size(), 1);
    EXPECT_EQ(engine.CellFonts().first().Col, 2);
    EXPECT_EQ(engine.CellFonts().first().Row, 4);
    EXPECT_EQ(engine.CellFonts().first().FontText, QStringLiteral("B,clRed"));
}

TEST_F(FunctionsTest, RowCopiesUpdateOrAppendWithAPermanentId)
{
    // QTY has no variable of its name. It shows what happens to a column the row gives no value
    // for, once on update and once on append.
    fx.Exec(QStringLiteral("CREATE TABLE COPYT (COPYTID Double PRIMARY KEY, CODE Text(10), AMOUNT Double, NOTE Text(20), "
                           "QTY Double)"));
    fx.Exec(QStringLiteral("INSERT INTO COPYT VALUES (77, 'A', 1, 'x', 3)"));
    grid.SetColCount(5);
    grid.SetRowCount(3);
    grid.SetFixedRows(1);
    // Row 1 is tagged as a value row and row 2 is not. CopyRowToTables is tried on both below.
    grid.SetTag(1, QStringLiteral("[v]"));
    grid.SetTag(2, QStringLiteral("[b][ST]"));
    grid.SetCurrentCell(1, 1);
    Set("code", u'c', QStringLiteral("A"));
    Set("amount", u'n', QStringLiteral("1,234.50"));
    Set("note", u'c', QStringLiteral("O'Brien's"));
    const QString rows = QStringLiteral("SELECT COPYTID, CODE, AMOUNT, NOTE, QTY FROM COPYT ORDER BY COPYTID");

    // The second argument names the key column. CODE A matches row 77, so that row takes the new
    // amount and note, keeps its id, and keeps QTY at 3.
    engine.PostToTable(QStringLiteral("copyt"), QStringLiteral("code"));
    EXPECT_EQ(fx.Rows(rows), QStringList{"77|A|1234.5|O'Brien's|3"}) << "the row of the key is updated";

    // No row of COPYT has the code Z, so a copy now has to append instead of update.
    Set("code", u'c', QStringLiteral("Z"));
    engine.CopyRowToTables(QStringLiteral("COPYT"), 2);
    EXPECT_EQ(fx.Rows(rows).size(), 1) << "a row that is no value row is not copied";
    engine.CopyRowToTables(QStringLiteral("COPYT"), 1);
    // The rows are ordered by id, so the appended one comes last, its new id being far above 77.
    const QStringList after = fx.Rows(rows);
    ASSERT_EQ(after.size(), 2);
    const QStringList added = after.last().split(u'|');
    // The id is generated and cannot be compared, so it is skipped here. QTY becomes 0 on append,
    // not NULL.
    EXPECT_EQ(added.mid(1), (QStringList{"Z", "1234.5", "O'Brien's", "0"})) << "numbers start at 0";
    EXPECT_GT(added.first().toDouble(), 1e12) << "a permanent id: " << added.first().toStdString();

    // The variable named after the table with _ID appended gives the key column. An unknown column
    // and a malformed name fail with different messages.
    Set("COPY2_ID", u'c', QStringLiteral("nosuch"));
    EXPECT_EQ(MessageOf([&] { engine.PrepareCopyTables(QStringLiteral("COPY2")); }),
              "nosuch defined in CopyRecordId is improper");
    Set("COPY3_ID", u'c', QStringLiteral("code;x"));
    EXPECT_EQ(MessageOf([&] { engine.PrepareCopyTables(QStringLiteral("COPY3")); }), "Invalid name: code;x");
    EXPECT_EQ(MessageOf([&] { engine.PostToTable(QStringLiteral("a;drop"), QStringLiteral("code")); }),
              "Invalid name: a;drop");
    EXPECT_EQ(fx.Rows(rows).size(), 2);
}

TEST_F(FunctionsTest, EvaluatorReadsTheGridAndTheEnginesTotals)
{
    grid.SetColCount(5);
    grid.SetRowCount(3);
    grid.SetFixedRows(1);
    // Row 0 holds the column names and row r holds the code C followed by r and the amount r * 10,
    // so each cell read below can be told from the others.
    for (int r = 0; r < 3; ++r) {
        grid.SetMark(r, QStringLiteral("9"));
        grid.SetCell(1, r, r == 0 ? QStringLiteral("code") : QStringLiteral("C") + QString::number(r));
        grid.SetCell(2, r, r == 0 ? QStringLiteral("amount") : QString::number(r * 10));
        grid.SetTag(r, QStringLiteral("[v]"));
    }
    EXPECT_EQ(Evaluate(QStringLiteral("getrcell({amount},{2})")), QStringLiteral("20")) << "grid column 2";
    // getcell searches for a row instead of taking its number: it returns the amount of the row
    // whose code is C1, which is row 1.
    EXPECT_EQ(Evaluate(QStringLiteral("getcell({amount},{code},{C1})")), QStringLiteral("10"));

    // The lists have one entry per column, counted from 0: code is entry 0 and amount entry 1.
    // SubTotals holds one such list for each level.
    engine.GrandTotals = QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
    engine.SubTotals = {engine.GrandTotals};
    Set("DBRow", u'n', QStringLiteral("1"));
    // Level 0 addresses the grand totals and level 1 the first list of SubTotals. The value is
    // stored as text, so even "sub" is accepted.
    Evaluate(QStringLiteral("settotalvalue({0},{amount},{99})"));
    Evaluate(QStringLiteral("settotalvalue({1},{code},{sub})"));
    EXPECT_EQ(engine.GrandTotals, (QStringList{"0", "99", "0"}));
    EXPECT_EQ(engine.SubTotals.first(), (QStringList{"sub", "0", "0"}));
}

TEST_F(FunctionsTest, DesignerModeAnswersNone)
{
    engine.DesignerMode = true;
    // The UPDATE would set the amount of each row to 0. No row starts with that amount, so a count
    // of 0 proves that nothing was executed.
    EXPECT_EQ(Evaluate(QStringLiteral("firesql({who},{UPDATE ITEM SET AMOUNT = 0})")), QString());
    EXPECT_EQ(fx.Rows(QStringLiteral("SELECT count(*) FROM ITEM WHERE AMOUNT = 0")), QStringList{"0"});
    EXPECT_EQ(Evaluate(QStringLiteral("formatsqlresult({listing},{%code%~})")), QString());
}

} // namespace
