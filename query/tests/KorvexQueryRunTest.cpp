// One run of an IView: its steps, hooks and events in order, cancelling, ProceedStatus, the kinds of SQL, the
// failures and the trace; the per-run temporary tables.
#include "QueryFixture.h"

#include "platform/Exception.h"
#include "platform/SchemaCatalogue.h"
#include "platform/TQuery.h"

#include <QFile>

#include <optional>

namespace {

using Kind = IViewFixture::SqlKind;

// Drives a query engine through whole runs against a two-row ITEM table and checks what can be
// seen from outside: the order of hooks and script events, which SQLs fire, the trace, the grid,
// the error messages and the names of per-run tables. A test usually builds an IView with View,
// AddSql and AddColumns, writes it with fx.Save, loads it with SetQueryName and then calls
// RunQuery. The save has to come before the load, because the engine is handed just a name. C++
// hooks and the IView's script meet in the engine's evaluator, whose variables the tests read
// back.
class RunTestBase : public QueryTest
{
protected:
    void SetUp() override
    {
        QueryTest::SetUp();
        fx.Exec(QStringLiteral("CREATE TABLE ITEM (ITEMID Double PRIMARY KEY, CODE Text(10), AMOUNT Double)"));
        // The rows go in as B then A, so a result sorted by CODE looks different from an unsorted
        // one. Tests that compare row order rely on this.
        fx.Exec(QStringLiteral("INSERT INTO ITEM VALUES (1, 'B', 20)"));
        fx.Exec(QStringLiteral("INSERT INTO ITEM VALUES (2, 'A', 10)"));
        // What ran: an UPDATE each (an INSERT INTO would make the table a temporary table of the IView).
        fx.Exec(QStringLiteral("CREATE TABLE RUNLOG (UTIL Integer, PARAMS Integer, FUNC Integer)"));
        // The counters live in this single row. Without it the UPDATE statements of the tests
        // would match nothing and the counts could not show that an SQL ran.
        fx.Exec(QStringLiteral("INSERT INTO RUNLOG VALUES (0, 0, 0)"));
        // FixSuffix overwrites the connection number in Current(), which is not part of the
        // fixture object, so the old value is kept here and put back in TearDown.
        m_savedConnectNo = Current().ConnectNo;
    }
    void TearDown() override
    {
        Current().ConnectNo = m_savedConnectNo;
        QueryTest::TearDown();
    }

    // An IView over ITEM with the given script; the SQL texts come from the test.
    IViewFixture::IView &View(const QString &name, const QString &script = {})
    {
        // The IView exists just as an object at this point. SQLs and columns are added through the
        // returned reference, and the engine finds them after fx.Save.
        IViewFixture::IView &v = fx.NewIView(name);
        v.Report.ExpressionSet = script;
        return v;
    }
    void AddColumns(IViewFixture::IView &v, TSQL &source)
    {
        // Both columns are tied to the SQL passed in by pointer, so the caller adds that SQL first
        // and hands over the reference AddSql returned.
        v.AddColumn(QStringLiteral("code"), QStringLiteral("Character"), &source);
        v.AddColumn(QStringLiteral("amount"), QStringLiteral("Numeric"), &source);
    }
    // The suffix drawn: connection 12, random numbers from the list in turn.
    void FixSuffix(QList<int> randoms)
    {
        Current().ConnectNo = 12;
        // The lambda owns its copy of the list and uses it up from call to call. The last number
        // stays and is repeated: {345, 346} gives 345, then 346 for every later draw. The list
        // needs at least one entry, since first() on an empty list is invalid.
        engine.Random = [randoms](int bound) mutable {
            // A physical name is the connection number times 10000 plus the draw, so the bound has
            // to match that factor; a larger draw would run into the number range of the next
            // connection.
            EXPECT_EQ(bound, 10000);
            return randoms.size() > 1 ? randoms.takeFirst() : randoms.first();
        };
    }
    QString Steps() { return engine.Evaluator().GetVariable(QStringLiteral("steps")); }
    void Step(const QString &what)
    {
        // The log is kept as an evaluator variable rather than a C++ member so that script lines
        // can append to the same text. That gives one common order for hooks and events. The bar
        // in front of each step keeps neighbours apart.
        engine.Evaluator().RegisterVariable(QStringLiteral("steps"), u'c', Steps() + u'|' + what);
    }

private:
    RecordId m_savedConnectNo = 0;
};

using RunTest = OnBothEngines<RunTestBase>;
BOTH_ENGINES(RunTest);

// Uses one SQL of each kind and all the hooks, then compares a single string for the order and a
// single RUNLOG row for what was executed.
TEST_P(RunTest, StepsHooksAndEventsInOrder)
{
    // Braces have two uses in this script: alone on a line they head the code of an event, and
    // inside an expression they enclose a text. So {|beforestartreport} is the text appended to
    // steps, bar included, just as Step writes it.
    IViewFixture::IView &v = View(QStringLiteral("Run Reg"), QStringLiteral("{beforestartreport}\n"
                                                                           "steps := steps + {|beforestartreport}\n"
                                                                           "{beforeprintreport}\n"
                                                                           "steps := steps + {|beforeprintreport}\n"));
    // Each SQL that is not a result raises its own RUNLOG column, so 1|0|0 at the end says both
    // which kind ran and how often.
    v.AddSql(QStringLiteral("Log"), QStringLiteral("UPDATE RUNLOG SET UTIL = UTIL + 1"), Kind::Utility);
    TSQL &items = v.AddSql(QStringLiteral("Items"), QStringLiteral("select * from ITEM order by CODE"));
    v.AddSql(QStringLiteral("Lookup"), QStringLiteral("UPDATE RUNLOG SET PARAMS = PARAMS + 1"), Kind::Parameter);
    v.AddSql(QStringLiteral("Listing"), QStringLiteral("UPDATE RUNLOG SET FUNC = FUNC + 1"), Kind::Function);
    AddColumns(v, items);
    fx.Save(v);

    engine.SetQueryName(QStringLiteral("Run Reg"));
    // The log starts as an empty text before the run, since both the script and Step append to
    // whatever steps already holds.
    engine.Evaluator().RegisterVariable(QStringLiteral("steps"), u'c', QString());
    // At this moment one of the four SQLs is in the result list, and it is not open yet. A
    // parameter hook can therefore look at the result sets but cannot read rows from them.
    engine.OnParameters = [this](TKorvexQuery &q) {
        EXPECT_EQ(&q, &engine);
        ASSERT_EQ(q.ResultSets().size(), 1) << "the SQL list is built before the parameters";
        EXPECT_FALSE(q.ResultSets().first()->Active());
        Step(QStringLiteral("parameters"));
    };
    engine.OnParametersAccepted = [this] { Step(QStringLiteral("accepted")); };
    engine.OnBindQuery = [this](TQuery &q) { Step(QStringLiteral("bind ") + q.objectName()); };
    engine.OnRowsCounted = [this](int rows) { Step(QStringLiteral("rows ") + QString::number(rows)); };
    EXPECT_TRUE(engine.RunQuery());

    // The single bind step carries the name GenQry, while the result query checked below is called
    // Q plus its SQL id. Code that tells queries apart by name in OnBindQuery has to allow for
    // this.
    EXPECT_EQ(Steps().toStdString(),
              "|parameters|accepted|beforestartreport|bind GenQry|rows 2|beforeprintreport");
    EXPECT_EQ(fx.Rows(QStringLiteral("SELECT UTIL, PARAMS, FUNC FROM RUNLOG")), QStringList{"1|0|0"})
        << "the utility SQL ran once; parameter and function SQLs did not";
    TQuery &result = *engine.ResultSets().first();
    EXPECT_TRUE(result.Active());
    // The object name is derived from the saved SQL's id; an id of 7 would give Q7.
    EXPECT_EQ(result.objectName(), QStringLiteral("Q") + QString::number(items.QuerySQLId));
    EXPECT_TRUE(result.Eof()) << "read to its end by the fill";
    EXPECT_EQ(engine.Columns().size(), 2u) << "the columns of the run";
    EXPECT_EQ(grid.Cell(1, 1), QStringLiteral("A")) << "the rows in the order of the SQL";
    EXPECT_EQ(grid.Cell(1, 2), QStringLiteral("B"));
    EXPECT_EQ(engine.Evaluator().GetVariable(QStringLiteral("DBRow")), QStringLiteral("3")) << "one past the records";
    for (const char *variable : {"Op_StockQty", "Iss_StockValue"})
        EXPECT_EQ(engine.Evaluator().GetVariable(QString::fromLatin1(variable)), QStringLiteral("0")) << variable;
}

TEST_P(RunTest, ExactTraceOfARun)
{
    IViewFixture::IView &v = View(QStringLiteral("Traced"));
    // The failing statement comes first on purpose: the lines of the later SQL and of both rows
    // show that the run continued after it.
    v.AddSql(QStringLiteral("Broken"), QStringLiteral("DELETE FROM NOSUCH"), Kind::Utility);
    TSQL &items = v.AddSql(QStringLiteral("Items"), QStringLiteral("select * from ITEM"));
    AddColumns(v, items);
    fx.Save(v);
    engine.SetQueryName(QStringLiteral("Traced"));
    EXPECT_EQ(Trace(), QStringList{"# 1#Executing IView - Traced"});
    // Loading has already written its own line, checked just above. Clearing it lets the indexes
    // below start at the first line of the run.
    trace.clear();
    engine.RunQuery();
    const QStringList lines = Trace();
    // This has to be an ASSERT, because the lines are indexed next. The 18 are the two checked
    // singly plus the 16 compared as a block. Elapsed times are expected as N, so the speed of the
    // machine plays no part.
    ASSERT_EQ(lines.size(), 18) << Show(lines);
    EXPECT_EQ(lines[0], QStringLiteral("# 2#Creating Columns"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("# 2#")) && lines[1].contains(QStringLiteral("NOSUCH"), Qt::CaseInsensitive))
        << "a failing utility SQL is traced with the engine's reason (the server names the table lower-cased) and "
           "the run goes on: " << lines[1].toStdString();
    // There is no ORDER BY here, so the rows are expected as inserted, B with 20 before A with 10.
    // Values are traced under the column names of the IView, in lower case.
    EXPECT_EQ(lines.mid(2), (QStringList{"# 2#Firing SQL items", "# 2#Time elapsed = N", "# 2#Copying result to grid",
                                         "# 2#Row 1", "# 3#Evaluating column values", "# 4#code = B",
                                         "# 4#amount = 20", "# 3#Displaying columns", "# 2#Row 2",
                                         "# 3#Evaluating column values", "# 4#code = A", "# 4#amount = 10",
                                         "# 3#Displaying columns", "#level=1", "# 2#Time elapsed = N",
                                         "# 2#Total Time elapsed = N"}));

    // Without the trace on, nothing is composed or sent.
    Current().TraceOn = false;
    trace.clear();
    engine.RunQuery();
    EXPECT_TRUE(trace.isEmpty()) << Show(trace);
}

// A cancelled run must leave no mark: no event, no open query, no changed cell and no file. The
// second run, without the cancel, shows that the file check can tell the difference.
TEST_P(RunTest, CancelKeepsTheGridAsItWasAndSavesNothing)
{
    IViewFixture::IView &v = View(QStringLiteral("Cancelled"), QStringLiteral("{beforestartreport}\nsteps := {fired}\n"));
    TSQL &items = v.AddSql(QStringLiteral("Items"), QStringLiteral("select * from ITEM"));
    AddColumns(v, items);
    fx.Save(v);
    engine.SetQueryName(QStringLiteral("Cancelled"));
    // The grid of an earlier run.
    grid.SetColCount(4);
    // The grid is filled by hand with A above B, the reverse of what the unsorted SELECT delivers,
    // and with a column more than the heading needs. A refill would show in the cells or in the
    // size.
    grid.SetRowCount(3);
    grid.SetFixedRows(1);
    grid.SetCell(1, 0, QStringLiteral("code"));
    grid.SetCell(1, 1, QStringLiteral("A"));
    grid.SetCell(1, 2, QStringLiteral("B"));
    bool accepted = false;
    // The value is stored before the cancel, so there is something to save. The missing file then
    // proves that the save was skipped and not that it had nothing to write.
    engine.OnParameters = [](TKorvexQuery &q) {
        q.StoreRememberedValue(QStringLiteral("party"), QStringLiteral("Acme"));
        q.Cancel = true;
    };
    engine.OnParametersAccepted = [&accepted] { accepted = true; };
    // RunQuery returns true for a cancelled run as well. A caller that needs to know has to look
    // at Cancel, not at the result.
    EXPECT_TRUE(engine.RunQuery());

    EXPECT_FALSE(accepted);
    EXPECT_EQ(engine.Evaluator().GetVariable(QStringLiteral("steps")), QString()) << "no event fired";
    EXPECT_FALSE(engine.ResultSets().first()->Active()) << "nothing opened";
    EXPECT_EQ(grid.ColCount(), 4);
    EXPECT_EQ(grid.Cell(1, 0), QStringLiteral("code"));
    EXPECT_EQ(grid.RowCount(), 3) << "the earlier result stays on the screen";
    EXPECT_EQ(grid.Cell(1, 1), QStringLiteral("A"));
    EXPECT_EQ(grid.Cell(1, 2), QStringLiteral("B"));
    EXPECT_FALSE(QFile::exists(engine.RememberedValuesFile())) << "remembered values are not saved";

    // The hook clears Cancel itself, so this part does not depend on whether the engine resets the
    // flag between runs.
    engine.OnParameters = [](TKorvexQuery &q) {
        q.StoreRememberedValue(QStringLiteral("party"), QStringLiteral("Acme"));
        q.Cancel = false;
    };
    engine.RunQuery();
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(QFile::exists(engine.RememberedValuesFile())) << "a run that goes on saves them";
}

// A text the script leaves in ProceedStatus ends the run and becomes the message of the exception;
// empty, T and t let it continue.
TEST_P(RunTest, ProceedStatusStopsTheRun)
{
    // The event copies the variable status, so the cases change one variable and can share a
    // single saved and loaded IView.
    IViewFixture::IView &v = View(QStringLiteral("Guarded"), QStringLiteral("{beforestartreport}\nProceedStatus := status\n"));
    TSQL &items = v.AddSql(QStringLiteral("Items"), QStringLiteral("select * from ITEM"));
    AddColumns(v, items);
    fx.Save(v);
    engine.SetQueryName(QStringLiteral("Guarded"));
    // The stopping case has to stay first. The result set has not been opened by then, so finding
    // it inactive really says that this run did not open it.
    const struct { const char *status; bool stops; } cases[] = {{"stop!", true}, {"", false}, {"T", false}, {"t", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        engine.Evaluator().RegisterVariable(QStringLiteral("status"), u'c', QString::fromLatin1(c.status));
        if (c.stops) {
            try {
                engine.RunQuery();
                ADD_FAILURE() << "the run went on";
            } catch (const Exception &e) {
                EXPECT_EQ(e.Message(), QString::fromLatin1(c.status));
            }
            EXPECT_FALSE(engine.ResultSets().first()->Active()) << "stopped before the SQLs open";
        } else {
            EXPECT_TRUE(engine.RunQuery());
            EXPECT_TRUE(engine.ResultSets().first()->Active());
        }
    }
}

TEST_P(RunTest, SqlKindsAndTheirFailures)
{
    // A row with ForParams and UtilSQL set is no result SQL: it runs as a utility.
    IViewFixture::IView &both = View(QStringLiteral("Both Flags"));
    TSQL &log = both.AddSql(QStringLiteral("Log"), QStringLiteral("UPDATE RUNLOG SET UTIL = UTIL + 1"), Kind::Utility);
    // Kind::Utility has already marked the SQL, and this adds the parameter flag. The count of 1
    // below shows which one wins: treated as a parameter SQL it would not have run, and the count
    // would be 0.
    log.ForParams = QStringLiteral("True");
    both.AddSql(QStringLiteral("Items"), QStringLiteral("select * from ITEM"));
    fx.Save(both);
    engine.SetQueryName(QStringLiteral("Both Flags"));
    engine.RunQuery();
    EXPECT_EQ(engine.ResultSets().size(), 1);
    EXPECT_EQ(fx.Rows(QStringLiteral("SELECT UTIL FROM RUNLOG")), QStringList{"1"});

    // Has an SQL of every kind except a result, so the run has something to execute and still
    // nothing to show.
    IViewFixture::IView &none = View(QStringLiteral("No Result"));
    none.AddSql(QStringLiteral("Log"), QStringLiteral("UPDATE RUNLOG SET UTIL = UTIL + 1"), Kind::Utility);
    none.AddSql(QStringLiteral("Listing"), QStringLiteral("select * from ITEM"), Kind::Function);
    none.AddSql(QStringLiteral("Lookup"), QStringLiteral("select * from ITEM"), Kind::Parameter);
    fx.Save(none);
    IViewFixture::IView &blank = View(QStringLiteral("Blank"));
    // The text is two spaces, not an empty string, so a plain test for emptiness would let it
    // through. The id is needed later to build the expected message.
    TSQL &empty = blank.AddSql(QStringLiteral("Empty"), QStringLiteral("  "));
    fx.Save(blank);

    const struct { const char *view; QString message; } failures[] = {
        {"No Result", QStringLiteral("The IView has no result SQL")},
        {"Blank", QStringLiteral("Invalid SQL : QuerySQLIdQ") + QString::number(empty.QuerySQLId)},
    };
    // The grid is cut back to its heading row before each view, so that an empty cell in row 1
    // speaks for this run and not for the one before. An exception that is not an EDatabaseError
    // would escape the catch and fail the test.
    for (const auto &f : failures) {
        SCOPED_TRACE(f.view);
        engine.SetQueryName(QString::fromLatin1(f.view));
        grid.SetColCount(3);
        grid.SetRowCount(1);
        try {
            engine.RunQuery();
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError &e) {
            EXPECT_EQ(e.Message(), f.message);
        }
        EXPECT_EQ(grid.Cell(1, 1), QString()) << "no row written";
    }

    try {
        // No saved SQL has this id. The message ends with the id that was asked for, and here it
        // is a plain Exception that is caught.
        engine.RunUtilSQL(4242);
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message().toStdString(), "Format SQL is not Found : 4242");
    }
}

TEST_P(RunTest, DesignerPreviewsNeedARelationFieldToMerge)
{
    IViewFixture::IView &v = View(QStringLiteral("Merged"));
    // AddSql returns a reference, so the relation field is set on this SQL directly. The second
    // SQL gets none, and that gap is what the designer mode objects to.
    v.AddSql(QStringLiteral("Items"), QStringLiteral("select * from ITEM order by CODE")).RelationField = QStringLiteral("code");
    v.AddSql(QStringLiteral("More"), QStringLiteral("select * from ITEM order by CODE"));
    fx.Save(v);
    engine.SetQueryName(QStringLiteral("Merged"));
    EXPECT_NO_THROW(engine.RunQuery()) << "the runtime merges without asking";
    // The flag is set without loading the IView again, so the check belongs to RunQuery and not to
    // SetQueryName.
    engine.DesignerMode = true;
    trace.clear();
    try {
        engine.RunQuery();
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message().toStdString(), "Relation Field is not Set");
    }
    EXPECT_TRUE(trace.isEmpty()) << "the designer's previews write no trace: " << Show(trace);
}

TEST_P(RunTest, TemporaryTableNamesAreSubstituted)
{
    IViewFixture::IView &v = View(QStringLiteral("Temps"));
    // The INTO targets are what make these temporary tables. They are written in lower and mixed
    // case, yet the logical names come out in upper case.
    v.AddSql(QStringLiteral("Make"), QStringLiteral("select * into tmp from ITEM"), Kind::Utility);
    v.AddSql(QStringLiteral("Pick"), QStringLiteral("select * into SelectedValues from ITEM"), Kind::Utility);
    v.AddSql(QStringLiteral("Items"), QStringLiteral("select * from TMP"));
    fx.Save(v);
    // The numbers must be fixed before SetQueryName, because the physical names already exist once
    // the IView is loaded; no run is needed.
    FixSuffix({345});
    engine.SetQueryName(QStringLiteral("Temps"));
    ASSERT_EQ(engine.TempTables().size(), 2);
    EXPECT_EQ(engine.TempTables()[0].LogicalName, QStringLiteral("TMP"));
    EXPECT_EQ(engine.TempTables()[0].PhysicalName, QStringLiteral("TMP120345"))
        << "connection 12 x 10000 + 345 (12 + 345 = 357 is shared with connection 13 and 344)";
    EXPECT_EQ(engine.SelectedValuesTable(), QStringLiteral("SELECTEDVALUES120345"));

    // A letter next to the name blocks the replacement, other neighbours do not. So xtmp and
    // tmpcode are just upper-cased in that part, while tmp2 becomes TMP120345 followed by its own
    // 2, which reads TMP1203452.
    const struct { const char *text, *expected, *why; } cases[] = {
        {"select * from tmp where tmpcode = 1", "select * from TMP120345 where TMPcode = 1",
         "found in any case; inside a longer word it stays, upper-cased"},
        {"tmp", "TMP120345", "at the very start and end"},
        {"select a from xtmp, tmp2, tmp_1, tmp.code, [tmp]",
         "select a from xTMP, TMP1203452, TMP120345_1, TMP120345.code, [TMP120345]",
         "digits, underscores, dots and brackets separate"},
        {"delete from TMP\nwhere x in (select y from selectedvalues)",
         "delete from TMP120345\nwhere x in (select y from SELECTEDVALUES120345)", "every table, line ends"},
        {"select * from ITEM", "select * from ITEM", "no temporary table"},
        {"select 'Straße' as s from tmp", "select 'Straße' as s from TMP120345", "the rest keeps its characters"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(engine.SubstituteTempTables(QString::fromUtf8(c.text)).toStdString(), c.expected) << c.why;
}

TEST_P(RunTest, SuffixDrawnAgainWhileTheTableExists)
{
    IViewFixture::IView &v = View(QStringLiteral("Temps"));
    v.AddSql(QStringLiteral("Make"), QStringLiteral("select * into TMP from ITEM"), Kind::Utility);
    v.AddSql(QStringLiteral("Items"), QStringLiteral("select * from TMP"));
    fx.Save(v);
    // Occupies the name that the first draw, 345, leads to. The engine has to notice the table and
    // draw again, which gives 346 and a free name.
    fx.Exec(QStringLiteral("CREATE TABLE TMP120345 (X Double)"));
    FixSuffix({345, 346});
    engine.SetQueryName(QStringLiteral("Temps"));
    EXPECT_EQ(engine.TempTables().first().PhysicalName, QStringLiteral("TMP120346"));
}

TEST_P(RunTest, SelectIntoMakesTheTableTheResultReadsAndLoadsDropIt)
{
    IViewFixture::IView &v = View(QStringLiteral("Temps"));
    v.AddSql(QStringLiteral("Make"), QStringLiteral("SELECT * INTO TMP1 FROM ITEM"), Kind::Utility);
    TSQL &items = v.AddSql(QStringLiteral("Items"), QStringLiteral("select * from TMP1 order by CODE"));
    AddColumns(v, items);
    fx.Save(v);
    IViewFixture::IView &other = View(QStringLiteral("Other"));
    other.AddSql(QStringLiteral("Items"), QStringLiteral("select * from ITEM"));
    fx.Save(other);

    // A separate engine in an optional can be destroyed by reset() in the middle of the test,
    // while the database is still there to be asked about the table.
    std::optional<TKorvexQuery> own(std::in_place);
    own->DatabaseName = IViewFixture::DatabaseName;
    FixSuffix({345});
    // The fixed draw was set on the fixture's engine, so it is copied over. Without it the name
    // watched by exists could not be known: TMP1 plus 120345 gives TMP1120345.
    own->Random = engine.Random;
    auto exists = [] { return SchemaCatalogue::TableExists(IViewFixture::DatabaseName, QStringLiteral("TMP1120345")); };

    own->SetQueryName(QStringLiteral("Temps"));
    own->RunQuery();
    EXPECT_TRUE(exists());
    TQuery &result = *own->ResultSets().first();
    EXPECT_EQ(result.RecordCount(), 2);
    // The run has read the query to its end while filling the grid, so it must be rewound before a
    // field is read.
    result.First();
    EXPECT_EQ(result.FieldByName(QStringLiteral("CODE")).AsString(), QStringLiteral("A"));

    own->SetQueryName(QStringLiteral("Other"));
    EXPECT_FALSE(exists()) << "dropped when another IView is loaded";
    // The same suffix comes up again, so the second run creates the table under the same name and
    // exists can go on watching it.
    own->SetQueryName(QStringLiteral("Temps"));
    own->RunQuery();
    EXPECT_TRUE(exists());
    own.reset();
    EXPECT_FALSE(exists()) << "dropped when the engine goes";
}

TEST_P(RunTest, TemporaryTableNamesMustBePlainNames)
{
    IViewFixture::IView &v = View(QStringLiteral("Odd"));
    v.AddSql(QStringLiteral("Items"), QStringLiteral("select * from ITEM"));
    fx.Save(v);
    // The row is written straight into the table, next to the saved IView, because no SQL of this
    // IView names such a table. A table name becomes part of the SQL text and cannot be bound as a
    // parameter, so the load refuses one with a semicolon before anything runs.
    fx.Exec(QStringLiteral("INSERT INTO QUERYTEMPTABLE (QUERYTEMPTABLEID, QUERYMASTERID, TEMPTABLENAME) VALUES (1, :id, 'a;drop')"),
            {{QStringLiteral("id"), v.Report.QueryMasterId}});
    try {
        engine.SetQueryName(QStringLiteral("Odd"));
        ADD_FAILURE() << "loaded";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message().toStdString(), "Invalid name: a;drop");
    }
}

} // namespace
