// The engine's answers to the result grid's clicks and keys, the chain of levels, the column widths it writes back
// and the refresh without parameters, on filled IViews of a real company.
#include "QueryFixture.h"

#include "platform/Exception.h"
#include "query/IDocumentFields.h"

namespace {

// Stands in for the document's form: a read answers an empty value, a write is kept as one text in
// call order, and SQL is dropped. The look-up cases can therefore compare both what was returned
// and in which order.
class RecordingFields : public IDocumentFields
{
public:
    QStringList Sets;
    TDocumentFieldValue GetFieldValue(const QString &, int) override { return {}; }
    // The text joins name, row and value, so the field partyname set to A in row 0 is kept as
    // partyname@0=A.
    void SetFieldValue(const QString &name, int row, const QString &value) override
    {
        Sets << name + u'@' + QString::number(row) + u'=' + value;
    }
    void FireSql(const QString &, const QString &) override {}
};

// The engine asks its window for things through callbacks. Here they lead straight back into the
// engine, and each one leaves a word in steps, so a test sees the route a click or key took as
// well as its result.
class EventsTest : public QueryTest
{
protected:
    void SetUp() override
    {
        QueryTest::SetUp();
        // Party A has two rows, 10 and 20, and B has one of 5. That gives subtotals of 30 and 5
        // and makes the first row of A different from its total.
        fx.Exec(QStringLiteral("CREATE TABLE SALE (SALEID Double PRIMARY KEY, PARTY Text(20), AMOUNT Double, "
                               "NEXTQ Text(40))"));
        fx.Exec(QStringLiteral("INSERT INTO SALE VALUES (1, 'A', 10, 'row level'), (2, 'A', 20, 'row level'), "
                               "(3, 'B', 5, 'row level')"));
        // The engine keeps the chain of levels and the cell positions through these pointers, so a
        // test reads them from its own members. The history starts empty, while the positions
        // start with one entry.
        engine.LevelHistory = &history;
        engine.GridPositions = &positions;
        // The step is noted before the call because NextLevel may throw. The drill-down case
        // expects both the word next and the error No Further Level.
        engine.OnNextLevel = [this] {
            steps << QStringLiteral("next");
            engine.NextLevel();
        };
        // Ctrl+Z reaches PriorLevel through this callback, so the last step proves that the key
        // asked for the level and did not change it by itself.
        engine.OnPriorLevel = [this] {
            steps << QStringLiteral("prior");
            engine.PriorLevel();
        };
        // The identifier is read at the moment of the callback, after the click has loaded the
        // row. The constant Transid column makes it INV, hence the step "open INV".
        engine.OnOpenDocument = [this] { steps << QStringLiteral("open ") + engine.CurrentTransId(); };
        engine.OnClose = [this] { steps << QStringLiteral("close"); };
    }

    // Rows of SALE: party, amount, the hidden next-IView column; a subtotal per party.
    IViewFixture::IView &Sales(const QString &name, const QString &script = {})
    {
        // The IView is returned before it is saved. A test changes its definition first and then
        // stores it with Open or fx.Save, since the engine is given nothing but the name.
        IViewFixture::IView &v = fx.NewIView(name);
        v.Report.ExpressionSet = script;
        // The order by SALEID keeps the rows of one party together. The block on party breaks when
        // the value changes, so scattered rows would give more than one total per party.
        TSQL &s = v.AddSql(QStringLiteral("Sales"), QStringLiteral("select * from SALE order by SALEID"));
        v.AddColumn(QStringLiteral("party"), QStringLiteral("Character"), &s);
        v.AddColumn(QStringLiteral("amount"), QStringLiteral("Numeric"), &s).DisplayTotal = QStringLiteral("True");
        v.AddColumn(QStringLiteral("Transid"), QStringLiteral("Character"), nullptr).Expression = QStringLiteral("{INV}");
        // The empty header caption writes no header row. In the footer the value is set between
        // blanks, so the cell reads "Total  A" with two blanks in the middle.
        v.AddBlock(QStringLiteral("party"), QString(), QStringLiteral("Total {party}"));
        return v;
    }
    void Open(IViewFixture::IView &v)
    {
        // Saving comes before SetQueryName and RunQuery, which find the IView by its caption. A
        // change made to the definition after this call does not reach the grid.
        fx.Save(v);
        engine.SetQueryName(v.Report.Caption);
        engine.RunQuery();
    }
    // The grid row whose first cell is that text, with the tag.
    int RowOf(const QString &first, const QString &tag = QStringLiteral("[v]"))
    {
        // The search starts below the headings and takes the first match, so "A" means the row
        // with amount 10. The tag keeps value rows apart from subtotal rows with the same text.
        for (int r = grid.FixedRows(); r < grid.RowCount(); ++r)
            if (grid.Cell(1, r).trimmed() == first && grid.Tag(r).contains(tag))
                return r;
        // ADD_FAILURE marks the test as failed but does not stop it, so the caller goes on with
        // row -1.
        ADD_FAILURE() << "no row " << first.toStdString();
        return -1;
    }
    QString Var(const char *name) { return engine.Evaluator().GetVariable(QString::fromLatin1(name)); }

    QStringList history, positions{QStringLiteral("1,0")};
    QStringList steps;
    RecordingFields fields;
};

TEST_F(EventsTest, DoubleClicksByRowAndDefinition)
{
    // A case gives the IView's click setting, the state before the click, the row clicked and all
    // that must follow. An empty error means that the click must not throw.
    struct Case
    {
        const char *why;
        int onDoubleClick;
        QString script;
        bool selectMode;
        QString onDblClick;          // the variable set before the click
        QString row;                 // "A" value row, "Total" the subtotal row
        QStringList steps, sets;
        QString error;
    };
    const QList<Case> cases = {
        {"a subtotal row only loads the variables", 1, {}, false, {}, QStringLiteral("Total"), {}, {}, {}},
        {"a look-up returns two fields and closes", 0, {}, true, QStringLiteral("partyname=party,amt=amount"),
         QStringLiteral("A"), {"close"}, {"partyname@0=A", "amt@0=10"}, {}},
        {"a look-up naming no column", 0, {}, true, QStringLiteral("partyname=x"), QStringLiteral("A"), {}, {},
         QStringLiteral("Not a valid column x")},
        {"the script's click event", 1, QStringLiteral("{onclick pick}\nsteps := {pick}\n"), false,
         QStringLiteral("pick"), QStringLiteral("A"), {"script pick"}, {}, {}},
        {"drill-down: the next event, then the next level", 1,
         QStringLiteral("{onclick next}\nsteps := {next event}\n"), false, {}, QStringLiteral("A"),
         {"script next event", "next"}, {}, QStringLiteral("No Further Level")},
        {"the source document", 3, {}, false, {}, QStringLiteral("A"), {"open INV"}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The first twenty characters of the description are enough to give each case an IView
        // name of its own.
        IViewFixture::IView &v = Sales(QStringLiteral("Sales ") + QString::fromLatin1(c.why).left(20), c.script);
        v.Report.OnDoubleClick = c.onDoubleClick;
        Open(v);
        // Everything a click depends on is set again for each case, because the engine and its
        // evaluator live on through the loop and would carry over the last case's mode and
        // variables.
        engine.SelectMode = c.selectMode;
        engine.SelectionTarget = &fields;
        // The variable is read in two ways. In select mode it lists pairs of field and column, as
        // in partyname=party. Otherwise it names the click event of the script, and when it is
        // empty the drill-down case still runs the next event.
        engine.Evaluator().RegisterVariable(QStringLiteral("OnDblClick"), u'c', c.onDblClick);
        engine.Evaluator().RegisterVariable(QStringLiteral("steps"), u'c', QString());
        steps.clear();
        fields.Sets.clear();
        const int row = c.row == QLatin1String("A") ? RowOf(QStringLiteral("A")) : RowOf(QStringLiteral("Total  A"), QStringLiteral("[ST]"));
        grid.SetCurrentCell(1, row);
        try {
            engine.GridDblClick();
            EXPECT_TRUE(c.error.isEmpty()) << "no error";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), c.error);
        }
        // The script can leave its trace only in an evaluator variable. It is put in front of the
        // callback steps, so "script next event" stands before "next" in the expected list.
        if (!Var("steps").isEmpty())
            steps.prepend(QStringLiteral("script ") + Var("steps"));
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(fields.Sets, c.sets);
        EXPECT_EQ(grid.Mark(row), QString()) << "no mark where an action ran";
        // The total row is loaded like a value row: party then holds the caption "Total  A" and
        // amount holds 30, which is 10 + 20.
        EXPECT_EQ(Var("party").trimmed(), grid.Cell(1, row).trimmed()) << "the row's cells became the column variables";
        EXPECT_EQ(Var("amount"), c.row == QLatin1String("A") ? QStringLiteral("10") : QStringLiteral("30"));
    }
}

TEST_F(EventsTest, TwoDoubleClicksMarkAndUnmark)
{
    Open(Sales(QStringLiteral("Marks")));
    const int row = RowOf(QStringLiteral("B"));
    grid.SetCurrentCell(2, row);
    // Return without a modifier acts as a double click does. With no action defined for the row it
    // sets the mark, and the real double click below takes it away again.
    engine.handleKey(Qt::Key_Return, Qt::NoModifier);
    EXPECT_EQ(grid.Mark(row), QStringLiteral("."));
    engine.GridDblClick();
    EXPECT_EQ(grid.Mark(row), QString());
    // Marking loads the row into the variables too, so amount is the 5 of party B.
    EXPECT_EQ(Var("amount"), QStringLiteral("5"));
}

TEST_F(EventsTest, LevelsForwardBackAndToTheFirst)
{
    // This level names its successor twice, in the script and in NextQueryName. Level two is
    // reached only if the script's choice comes first.
    IViewFixture::IView &first = Sales(QStringLiteral("Level one"), QStringLiteral("{onclick next}\nnextqueryname := {level two}\n"));
    first.Report.OnDoubleClick = 1;
    first.Report.NextQueryName = QStringLiteral("Level Three");
    fx.Save(first);
    IViewFixture::IView &second = Sales(QStringLiteral("Level two"));
    second.Report.OnDoubleClick = 1;
    second.Report.NextQueryName = QStringLiteral("Level Three");
    fx.Save(second);
    IViewFixture::IView &third = Sales(QStringLiteral("Level three"));
    // The last level has no NextQueryName, and its NextQuery cell is empty in every row, so both
    // sources of a next level fail.
    TReportCol &next = third.AddColumn(QStringLiteral("NextQuery"), QStringLiteral("Character"), nullptr);
    next.Expression = QStringLiteral("{}");
    next.Hidden = QStringLiteral("True");
    fx.Save(third);

    // Escape is pressed once before any IView is named and once on the first level. The single
    // check of steps below covers both.
    engine.handleKey(Qt::Key_Escape, Qt::NoModifier);
    engine.SetQueryName(QStringLiteral("Level one"));
    engine.RunQuery();
    engine.handleKey(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_TRUE(steps.isEmpty()) << "Escape on the first level does nothing";
    EXPECT_EQ(engine.QueryName(), QStringLiteral("Level one"));

    // The script's nextqueryname first, then the IView's NextQueryName.
    grid.SetCurrentCell(2, RowOf(QStringLiteral("B")));
    engine.GridDblClick();
    EXPECT_EQ(engine.QueryName(), QStringLiteral("level two"));
    // If the variable kept its value, the next click would open level two again instead of that
    // level's own NextQueryName.
    EXPECT_TRUE(Var("nextqueryname").isEmpty()) << "the script's choice serves one click";
    EXPECT_TRUE(engine.FromDrillDown());
    EXPECT_FALSE(engine.FirstRun);
    grid.SetCurrentCell(1, RowOf(QStringLiteral("A")));
    engine.GridDblClick();
    EXPECT_EQ(engine.QueryName(), QStringLiteral("level three"));
    // The history holds the levels that were left, not the open one. The first name keeps the case
    // given to SetQueryName, the second was lower-cased when its level was opened.
    EXPECT_EQ(history, (QStringList{"Level one,query", "level two,query"}));
    EXPECT_EQ(engine.LevelIndex, 2);
    EXPECT_THROW(engine.NextLevel(), Exception) << "no NextQueryName and an empty NextQuery column";

    // One press on the third level leads straight to the first, past level two: the history is
    // emptied and the index drops from 2 to 0.
    engine.handleKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(steps.last(), QStringLiteral("prior"));
    EXPECT_EQ(engine.QueryName(), QStringLiteral("level one"));
    EXPECT_TRUE(history.isEmpty());
    EXPECT_EQ(engine.LevelIndex, 0);
    EXPECT_EQ(grid.Row(), RowOf(QStringLiteral("B"))) << "the first level's cell comes back";
    EXPECT_EQ(grid.Col(), 2);
    EXPECT_FALSE(engine.FromDrillDown());
    // Asking for a prior level directly on the first level throws, where the Escape key was
    // silently ignored.
    EXPECT_THROW(engine.PriorLevel(), Exception);
}

TEST_F(EventsTest, NextLevelFromTheRowsColumn)
{
    IViewFixture::IView &v = Sales(QStringLiteral("By row"));
    v.AddColumn(QStringLiteral("NextQuery"), QStringLiteral("Character"), nullptr).Expression =
        QStringLiteral("{Row Level}");
    Open(v);
    // The target is saved after the first IView has run, which is enough because its name is
    // looked up when NextLevel opens it. Without a NextQueryName the row's cell decides.
    fx.Save(Sales(QStringLiteral("row level")));
    grid.SetCurrentCell(1, RowOf(QStringLiteral("A")));
    engine.NextLevel();
    EXPECT_EQ(engine.QueryName(), QStringLiteral("row level")) << "the row's NextQuery cell, lower-cased";
    EXPECT_THROW(engine.OpenLevel(QString(), false), Exception);
}

TEST_F(EventsTest, RefreshKeepsTheCellWithoutTheStartEvents)
{
    IViewFixture::IView &v = Sales(QStringLiteral("Refreshed"), QStringLiteral("{beforestartreport}\nstarts := starts + 1\n"));
    fx.Save(v);
    engine.SetQueryName(v.Report.Caption);
    // The counter is registered as a number before the run, so the script's first addition starts
    // from 0 and gives 1.
    engine.Evaluator().RegisterVariable(QStringLiteral("starts"), u'n', QStringLiteral("0"));
    engine.RunQuery();
    EXPECT_EQ(Var("starts"), QStringLiteral("1"));
    const int rows = grid.RowCount();
    grid.SetCurrentCell(2, rows - 1);
    // Party B has this one row, so its value row and its total both go: five rows below the
    // heading become three, and the old last row no longer exists.
    fx.Exec(QStringLiteral("DELETE FROM SALE WHERE SALEID = 3"));
    int locks = 0;
    // The engine hands over its work as a function. The callback has to call it, or nothing would
    // be refilled; one call shows that the whole refresh ran under a single lock.
    engine.OnLockUpdates = [&](const std::function<void()> &work) {
        ++locks;
        work();
    };
    engine.Refresh();
    EXPECT_EQ(locks, 1);
    EXPECT_LT(grid.RowCount(), rows) << "the rows of the new result";
    EXPECT_EQ(grid.Row(), grid.RowCount() - 1) << "the cell kept, clamped to the last row";
    EXPECT_EQ(grid.Col(), 2);
    EXPECT_EQ(Var("starts"), QStringLiteral("1")) << "no beforestartreport";
}

TEST_F(EventsTest, OnlyVisibleWidthsAreWritten)
{
    IViewFixture::IView &v = Sales(QStringLiteral("Widths"));
    // The third column, Transid, is hidden before saving, so that its stored width can be compared
    // with the one given to the grid.
    v.Columns[2]->Hidden = QStringLiteral("True");
    Open(v);
    const QString widths = QStringLiteral("SELECT ColumnNo, Width FROM QUERYCOLS WHERE QUERYMASTERID = :q ORDER BY ColumnNo");
    const QStringList before = fx.Rows(widths, {{"q", engine.QueryMasterId()}});
    // The hidden column gets a width in the grid too. Its 103 must not reach the table, which is
    // why the last check compares with the text read before.
    for (int c = 1; c <= 3; ++c)
        grid.SetColWidth(c, 100 + c);
    engine.SaveColumnWidths(engine.QueryMasterId());
    const QStringList after = fx.Rows(widths, {{"q", engine.QueryMasterId()}});
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(after[0], QStringLiteral("1|101"));
    EXPECT_EQ(after[1], QStringLiteral("2|102"));
    EXPECT_EQ(after[2], before[2]) << "a hidden column keeps its stored width";
}

} // namespace
