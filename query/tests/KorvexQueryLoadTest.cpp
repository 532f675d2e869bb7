// The engine's definition: finding an IView by name, loading it once, the failures of a load, expressions,
// script events, column records and remembered values.
#include "QueryFixture.h"

#include "foundation/TKorvexQueryDM.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"

#include <QDir>
#include <QFile>

namespace {

// "Sales Reg": one result SQL over ITEM with a code, an amount (value expression amount*2) and a date column.
class LoadTest : public QueryTest
{
protected:
    // Builds and saves the IView but does not load it, since the tests here check the loading
    // itself.
    void SetUp() override
    {
        QueryTest::SetUp();
        fx.Exec(QStringLiteral("CREATE TABLE ITEM (ITEMID Double PRIMARY KEY, CODE Text(10), AMOUNT Double, DOCDATE Date)"));
        view = &fx.NewIView(QStringLiteral("Sales Reg"));
        TSQL &items = view->AddSql(QStringLiteral("Items"), QStringLiteral("select * from ITEM order by CODE"));
        view->AddColumn(QStringLiteral("Code"), QStringLiteral("Character"), &items);
        TReportCol &amount = view->AddColumn(QStringLiteral("Amount"), QStringLiteral("Numeric"), &items);
        amount.Expression = QStringLiteral("amount*2");
        amount.FontBold = QStringLiteral("True");
        amount.FontColor = QStringLiteral("clRed");
        amount.FontSize = 14;
        view->AddColumn(QStringLiteral("DocDate"), QStringLiteral("Date/Time"), &items);
        // A line in braces is a label that starts an event's script. One label names a column and
        // the other does not, and each script leaves a different text in seen, so a test can tell
        // which one ran.
        view->Report.ExpressionSet = QStringLiteral("{BeforePrintCol Amount}\nseen := {amount}\n"
                                                    "{beforeprintcol}\nseen := {plain}\n");
        fx.Save(*view);
    }

    // Counts the loads since the trace was last cleared, relying on the line that each load writes
    // at level 1.
    int Loads() const { return int(trace.filter(QStringLiteral("# 1#Executing IView - ")).size()); }

    IViewFixture::IView *view = nullptr;
};

TEST_F(LoadTest, NameFoundTrimmedInAnyCaseAndLoadedOnce)
{
    // The blanks are ignored for finding the IView, but the trace line below shows the name
    // exactly as it was given.
    engine.SetQueryName(QStringLiteral("  Sales Reg "));
    EXPECT_EQ(engine.QueryMasterId(), view->Report.QueryMasterId);
    EXPECT_EQ(engine.ColumnNames(), (QStringList{"code", "amount", "docdate"}));
    // One letter per column, in column order: C for Character, N for Numeric and D for Date/Time.
    EXPECT_EQ(engine.ColumnTypes(), QStringLiteral("CND"));
    EXPECT_EQ(Trace().first().toStdString(), "# 1#Executing IView -   Sales Reg ");

    // The same text again loads nothing, even when the definition changed since.
    fx.Exec(QStringLiteral("UPDATE QUERYCOLS SET ColumnName = 'other' WHERE ColumnName = 'Code'"));
    engine.SetQueryName(QStringLiteral("  Sales Reg "));
    EXPECT_EQ(Loads(), 1);
    EXPECT_EQ(engine.ColumnNames().first(), QStringLiteral("code"));
    // The repeat check compares the text as given, not the IView it leads to. The same IView under
    // another spelling is therefore read again, which brings in the renamed column.
    engine.SetQueryName(QStringLiteral("sales reg"));
    EXPECT_EQ(Loads(), 2) << "another text loads";
    EXPECT_EQ(engine.ColumnNames().first(), QStringLiteral("other"));
}

TEST_F(LoadTest, FailuresOfALoad)
{
    // A fresh engine has neither a database name nor a data module, and each of the two is checked
    // on its own.
    TKorvexQuery bare;
    try {
        bare.SetQueryName(QStringLiteral("Sales Reg"));
        ADD_FAILURE() << "loaded without a database name";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message().toStdString(), "DM or databasename not set");
    }
    // With the database name in place, the missing data module is the only thing left that can
    // fail.
    bare.DatabaseName = IViewFixture::DatabaseName;
    bare.SetDataModule(nullptr);
    EXPECT_THROW(bare.SetQueryName(QStringLiteral("Sales Reg")), Exception) << "no data module";

    // A good definition is loaded first, so that the failed load has something it must clear away.
    engine.SetQueryName(QStringLiteral("Sales Reg"));
    try {
        engine.SetQueryName(QStringLiteral("Stock Reg"));
        ADD_FAILURE() << "an IView that is not stored loaded";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message().toStdString(), "Query not found");
    }
    EXPECT_TRUE(engine.QueryName().isEmpty()) << "the name is kept only once its definition loaded";
    EXPECT_TRUE(engine.ColumnNames().isEmpty()) << "nothing of the previous definition stays";
    EXPECT_THROW(engine.RunQuery(), EDatabaseError) << "a run has no SQL of the previous definition";

    // Once the IView exists the same name loads.
    IViewFixture::IView &stock = fx.NewIView(QStringLiteral("Stock Reg"));
    stock.AddSql(QStringLiteral("Stock"), QStringLiteral("select * from ITEM"));
    fx.Save(stock);
    // This load is possible because the failed attempt did not keep the name. Otherwise the same
    // text would count as already loaded and be skipped.
    engine.SetQueryName(QStringLiteral("Stock Reg"));
    EXPECT_EQ(engine.QueryMasterId(), stock.Report.QueryMasterId);
    EXPECT_EQ(engine.QueryName(), QStringLiteral("Stock Reg"));
}

TEST_F(LoadTest, ExpressionsByTheirId)
{
    engine.SetQueryName(QStringLiteral("Sales Reg"));
    // The id is read back from the stored column instead of being assumed, and the engine then
    // returns the expression's text without evaluating it.
    const QStringList ids = fx.Rows(QStringLiteral("SELECT Exprid FROM QUERYCOLS WHERE ColumnName = 'Amount'"));
    ASSERT_EQ(ids.size(), 1);
    EXPECT_EQ(engine.GetExpression(ids.first().toLongLong()), QStringLiteral("amount*2"));
    try {
        engine.GetExpression(999);
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message().toStdString(), "Expression not found :999");
    }
}

TEST_F(LoadTest, ScriptEventsByTheirLabels)
{
    engine.SetQueryName(QStringLiteral("Sales Reg"));
    EXPECT_TRUE(engine.ScriptLines().contains(QStringLiteral("{beforeprintcol amount}"))) << "labels lower-cased";
    trace.clear();
    engine.FireEvent(QStringLiteral("beforeprintcol"), QStringLiteral("Amount"));
    // Braces in an expression enclose a text, so seen holds the word amount and not the column's
    // value.
    EXPECT_EQ(engine.Evaluator().GetVariable(QStringLiteral("seen")), QStringLiteral("amount"));
    ASSERT_GE(trace.size(), 3);
    // The level is saved before the script and reset after it, so these two lines enclose
    // everything an event writes to the trace.
    EXPECT_EQ(trace.first(), QStringLiteral("#savelevel#"));
    EXPECT_EQ(trace[1], QStringLiteral("# 1#Executing {beforeprintcol amount}"));
    EXPECT_EQ(trace.last(), QStringLiteral("#resetlevel#"));

    // Without a column name the plain label is used, and the event's name is matched in any case.
    engine.FireEvent(QStringLiteral("BeforePrintCol"));
    EXPECT_EQ(engine.Evaluator().GetVariable(QStringLiteral("seen")), QStringLiteral("plain"));
    trace.clear();
    engine.FireEvent(QStringLiteral("beforeprintrow"));
    EXPECT_TRUE(trace.isEmpty()) << "an event without a label runs nothing";

    // The event for Amount would put amount into seen. That it still says plain shows that the
    // script did not run.
    engine.DesignerMode = true;
    engine.FireEvent(QStringLiteral("beforeprintcol"), QStringLiteral("Amount"));
    EXPECT_EQ(engine.Evaluator().GetVariable(QStringLiteral("seen")), QStringLiteral("plain"))
        << "the designer's previews fire no events";
    EXPECT_TRUE(trace.isEmpty());
}

TEST_F(LoadTest, ColumnIndexAndColumnVariables)
{
    engine.SetQueryName(QStringLiteral("Sales Reg"));
    // Columns are counted from 1, and -1 means there is no such column. Blanks and case do not
    // matter.
    const struct { const char *name; int index; } cases[] = {{"Code", 1}, {"AMOUNT", 2}, {" docdate ", 3}, {"nosuch", -1}};
    for (const auto &c : cases)
        EXPECT_EQ(engine.ColumnIndex(QString::fromLatin1(c.name)), c.index) << c.name;

    engine.CreateColumns();
    ASSERT_EQ(engine.Columns().size(), 3u);
    TKorvexEVAL &e = engine.Evaluator();
    // Besides the variable of its own name, a column gets ones with the prefixes group, tot and a
    // numbered tot for the levels. They have the column's type, so even the totals of a text
    // column are of type c.
    const struct { const char *variable; const char *type; } variables[] = {
        {"code", "c"}, {"groupcode", "c"}, {"totcode", "c"}, {"tot10code", "c"},
        {"amount", "n"}, {"tot1amount", "n"}, {"docdate", "d"}, {"groupdocdate", "d"}};
    for (const auto &v : variables) {
        const int index = e.VariableIndex(QString::fromLatin1(v.variable));
        // A negative index must not reach VariableAt, so the test stops here.
        ASSERT_GE(index, 0) << v.variable;
        EXPECT_EQ(e.VariableAt(index).type, QLatin1Char(v.type[0])) << v.variable;
    }
    // This list is counted from 0, so entry 1 is the column that ColumnIndex reports as 2. The
    // level totals are shifted in the same way: entry 2 belongs to tot3amount.
    const TColData &amount = engine.Columns()[1];
    EXPECT_EQ(amount.Variable, e.VariableIndex(u"amount"));
    EXPECT_EQ(amount.TotalVariable, e.VariableIndex(u"totamount"));
    EXPECT_EQ(amount.LevelTotalVariables[2], e.VariableIndex(u"tot3amount"));
    EXPECT_GE(amount.ValueExpression, 0) << "the value expression is prepared";
    // -1 marks a column without a value expression.
    EXPECT_EQ(engine.Columns()[0].ValueExpression, -1);

    ASSERT_EQ(engine.ColumnFonts().size(), 3u);
    const TRCRecord &font = engine.ColumnFonts()[1];
    EXPECT_EQ(font.ColumnNo, 2);
    EXPECT_TRUE(font.Font.bold());
    EXPECT_EQ(font.Font.pointSize(), 14);
    EXPECT_EQ(font.FontColor, QColor(Qt::red));
    EXPECT_FALSE(engine.ColumnFonts()[0].Font.bold());
    EXPECT_EQ(engine.ColumnFonts()[0].FontColor, QColor(Qt::black)) << "black by default";

    // A second run registers no further variables: the same names keep their places.
    const int count = e.VariableCount();
    engine.CreateColumns();
    EXPECT_EQ(e.VariableCount(), count);
    EXPECT_EQ(engine.Columns()[1].Variable, amount.Variable);
}

TEST_F(LoadTest, RememberedValuesPerIView)
{
    engine.SetQueryName(QStringLiteral("Sales Reg"));
    const QString file = fx.Installation().Root() + QStringLiteral("Report/")
                         + QString::number(view->Report.QueryMasterId) + QStringLiteral(".Txt");
    // Both paths are cleaned first, so that a doubled separator or the like does not count as a
    // difference.
    EXPECT_EQ(QDir::cleanPath(engine.RememberedValuesFile()), QDir::cleanPath(file));

    // There is no file yet. Loading must cope with that, and it creates the folder that a later
    // save needs.
    engine.LoadRememberedValues();
    EXPECT_TRUE(QDir(fx.Installation().Root() + QStringLiteral("Report")).exists()) << "the folder is made";
    engine.SaveRememberedValues();
    EXPECT_FALSE(QFile::exists(file)) << "no file for an empty list";

    engine.StoreRememberedValue(QStringLiteral("FromDate"), QStringLiteral("01/04/2024"));
    engine.StoreRememberedValue(QStringLiteral("Party"), QStringLiteral("Acme"));
    // A name is remembered once, in lower case. The later value replaces the earlier one in its
    // old place, so fromdate stays ahead of party, while the values keep their case.
    engine.StoreRememberedValue(QStringLiteral("FROMDATE"), QStringLiteral("02/04/2024"));
    EXPECT_EQ(engine.RememberedValues(), (QStringList{"fromdate=02/04/2024", "party=Acme"}));
    engine.SaveRememberedValues();
    ASSERT_TRUE(QFile::exists(file));

    engine.LoadRememberedValues();
    EXPECT_EQ(engine.RememberedValue(QStringLiteral("fromDate")), QStringLiteral("02/04/2024"));
    EXPECT_EQ(engine.RememberedValue(QStringLiteral("nosuch")), QString());
}

TEST_F(LoadTest, OwnersDataModuleHoldsTheDefinitionSets)
{
    // The owner's module outlives the engine.
    TKorvexQueryDM dm(IViewFixture::DatabaseName);
    // Both queries are made by the test in the owner's module. DQParams is one the engine works
    // with, and Others is one it must not touch.
    TQuery *params = dm.Query(QStringLiteral("DQParams"));
    TQuery *others = dm.Query(QStringLiteral("Others"));
    others->SetSQL(QStringLiteral("SELECT 1 FROM DUAL"));
    others->Open();
    // Held by a pointer so that the engine can be destroyed while the module lives on, which the
    // last checks depend on.
    auto own = std::make_unique<TKorvexQuery>();
    own->DatabaseName = IViewFixture::DatabaseName;
    own->SetDataModule(&dm);
    own->SetQueryName(QStringLiteral("Sales Reg"));
    for (const char *set : {"QueryMaster", "QuerySQL", "QueryParams", "QueryCols", "QuerySubTotals",
                            "QueryBalanceDef", "LoadViewDef", "QueryTempTable", "ExprSet"}) {
        TQuery *q = dm.FindQuery(QString::fromLatin1(set));
        // FindQuery may return null, so the test has to stop before the pointer is used.
        ASSERT_NE(q, nullptr) << set;
        EXPECT_TRUE(q->Active()) << set;
    }
    // One record for each of the three columns of the IView.
    EXPECT_EQ(dm.FindQuery(QStringLiteral("QueryCols"))->RecordCount(), 3);
    EXPECT_TRUE(params->Active()) << "the shared module's parameter set is opened too";
    own.reset();
    // The query can still be found after the engine is gone: it stays in the owner's module and is
    // only closed.
    EXPECT_FALSE(dm.FindQuery(QStringLiteral("QueryCols"))->Active()) << "the engine closes its queries";
    EXPECT_TRUE(others->Active()) << "and leaves the owner's own alone";
}

} // namespace
