// The document evaluator: guarded dispatch with its trace lines, the variables it registers, grid look-up over
// the frames and the current grid, frame names in the store setting, and the functions that work on the
// company database (work queries, sqlregvar, childof).
#include "expr/tests/DocEvalTestSupport.h"

#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "testing/TestInstallation.h"

#include <QObject>

#include <stdexcept>

namespace {

// Two evaluators meet here: the fixture's document evaluator, which swallows an error inside a
// function and goes on with an empty result, and a plain TEVAL, where the same error can end the
// whole expression. GetLength(Rnd({abc},5))+1 shows the difference: Rnd fails and yields an empty
// text, its length is 0, and 0+1 gives 1.
TEST_F(DocEvalTest, FailingFunctionAnswersEmptyAndTracesWhereAPlainEvaluatorFails)
{
    struct Case
    {
        const char *expression;
        const char *value;
        bool plainFails;        // the same expression on a plain TEVAL
        const char *why;
    };
    // The hook throws the program's own Exception type, and that decides the outcome: it is caught
    // at the function call and traced. ErrorsOtherThanTheProgramsOwnFailTheEvaluation throws a
    // std::runtime_error from a hook instead, and there Evaluate answers false.
    eval.OnSetProperty = [](const QString &, const QString &, const QString &) {
        throw Exception(QStringLiteral("hook failed"));
    };
    const std::vector<Case> cases = {
        {"Rnd({abc},5)", "", true, "a built-in with an argument that does not convert"},
        {"GetLength(Rnd({abc},5))+1", "1", true, "the evaluation goes on with the empty result"},
        {"GetValue(qty,{x})", "", false, "a row that is no whole number"},
        {"setproperty(a,visible,f)", "", false, "an error of a hook leaves the result empty, not T"},
        {"GetMod(7,0)", "", false, "division by zero"},
    };
    for (const Case &c : cases) {
        // FunctionErrors reads the lines gathered in trace, so a line left from the case before
        // would break the expected count of exactly one.
        trace.clear();
        EXPECT_EQ(Run(QString::fromLatin1(c.expression)).toStdString(), c.value) << c.expression << ": " << c.why;
        EXPECT_EQ(FunctionErrors().size(), 1) << c.expression << ": " << trace.join(u'\n').toStdString();
        // A fresh plain evaluator for each case keeps LastError tied to this expression, which the
        // message comparison below relies on.
        TEVAL plain;
        EXPECT_EQ(!plain.Evaluate(QString::fromLatin1(c.expression)), c.plainFails) << c.expression;
        if (c.plainFails)
            EXPECT_EQ(FunctionErrors().value(0), plain.LastError) << "the trace carries the error's message";
    }
    trace.clear();
    Run(QStringLiteral("setproperty(a,visible,f)"));
    EXPECT_EQ(FunctionErrors(), QStringList{QStringLiteral("hook failed")});

    // With the trace off the failing function must still answer empty, so catching the error may
    // not depend on whether anything is written.
    Current().TraceOn = false;
    trace.clear();
    EXPECT_EQ(Run(QStringLiteral("Rnd({abc},5)")), QString());
    EXPECT_TRUE(trace.isEmpty()) << "no trace lines while the trace is off";
}

TEST_F(DocEvalTest, ErrorsOtherThanTheProgramsOwnFailTheEvaluation)
{
    // Evaluate is called directly because its boolean answer is what the test is about; there is
    // no result to compare after a foreign exception.
    eval.OnExecuteOption = [](const QString &) { throw std::runtime_error("not ours"); };
    EXPECT_FALSE(eval.Evaluate(QStringLiteral("executeoption(x)")));
}

TEST_F(DocEvalTest, CreationRegistersStockAndPositionVariablesWithoutValues)
{
    for (const char *name : {"Op_StockQty", "Op_StockValue", "Rec_StockQty", "Rec_StockValue", "Iss_StockQty",
                             "Iss_StockValue", "ActiveRow", "ActiveCol"}) {
        // VariableIndex answers a negative number for an unknown name. The ASSERT below therefore
        // has to stop the test before VariableAt is given such an index.
        const int index = eval.VariableIndex(QString::fromLatin1(name));
        ASSERT_GE(index, 0) << name;
        EXPECT_EQ(eval.VariableAt(index).value, QStringLiteral("0")) << name;
        EXPECT_EQ(eval.VariableAt(index).type, u'n') << name;
        EXPECT_EQ(eval.VariableAt(index).setFlag, u'F') << name;
    }
    EXPECT_FALSE(eval.StoreMode);
    EXPECT_TRUE(eval.DatabaseName.isEmpty());
}

TEST_F(DocEvalTest, GridsAreFoundInTheFramesThenInTheCurrentGrid)
{
    // The second grid has one numeric column and two rows, 40 and 2, so Total(amount) gives 42
    // once it is the current grid. Its column name does not occur in the frames, which tells the
    // two places of the look-up apart.
    MemoryGridFrame other({{QStringLiteral("Amount"), u'N'}}, {{QStringLiteral("40")}, {QStringLiteral("2")}});
    // The blanks and capitals in the name show that it is trimmed and compared without regard to
    // case.
    EXPECT_EQ(eval.FindGrid(QStringLiteral(" QTY ")), &grid) << "the panel frame is passed over";
    EXPECT_EQ(eval.FindGrid(QStringLiteral("amount")), nullptr);
    SetCurrentGrid(&other);
    EXPECT_EQ(eval.FindGrid(QStringLiteral("amount")), &other);
    EXPECT_EQ(eval.FindGrid(QStringLiteral("qty")), &grid) << "the frames come first";
    EXPECT_EQ(Run(QStringLiteral("Total(amount)")), QStringLiteral("42"));
    eval.SetFrames(nullptr);
    EXPECT_EQ(eval.FindGrid(QStringLiteral("qty")), nullptr) << "the current grid has no such column";
}

TEST_F(DocEvalTest, StoreSettingTurnsFrameNamesIntoNumbers)
{
    UseStore();
    QStringList added;
    eval.OnAddRow = [&](const QString &frame) { added.append(frame); };
    EXPECT_EQ(Run(QStringLiteral("addrow(Lines)")), QStringLiteral("T"));
    // GetFieldValue answers an empty text both for a missing record and for an empty one. The
    // index check that follows is what proves that addrow really created row 5.
    EXPECT_EQ(store.GetFieldValue(QStringLiteral("qty"), 5), QString());
    EXPECT_GE(store.IndexOfField(QStringLiteral("qty"), 5), 0) << "a fifth row of frame 2";
    EXPECT_EQ(Run(QStringLiteral("addrow(nosuch)")), QStringLiteral("T"));
    EXPECT_GE(store.IndexOfField(QStringLiteral("name"), 1), 0) << "an unknown frame name addresses frame 0";
    EXPECT_EQ(added, (QStringList{QStringLiteral("Lines"), QStringLiteral("nosuch")}));

    // The item column held bolt, nut, bolt, nut and the blank fifth row added above. Deleting row
    // 1 leaves nut, bolt, nut and a blank, which is why rows 1 and 3 are both nut and the count is
    // 4 in the loop below.
    EXPECT_EQ(Run(QStringLiteral("deleterow(lines,1)")), QStringLiteral("T"));
    EXPECT_EQ(store.GetFieldValue(QStringLiteral("item"), 1), QStringLiteral("nut")) << "later rows move up";

    // Rows are numbered from 1: a row below 1 (an ActiveRow still 0) is no row, and the others stay as they are.
    for (const char *row : {"0", "0-1"}) {
        EXPECT_EQ(Run(QStringLiteral("deleterow(lines,%1)").arg(QString::fromLatin1(row))), QStringLiteral("T"));
        EXPECT_EQ(store.GetFieldValue(QStringLiteral("item"), 1), QStringLiteral("nut")) << row;
        EXPECT_EQ(store.GetFieldValue(QStringLiteral("item"), 3), QStringLiteral("nut")) << row;
        EXPECT_EQ(Run(QStringLiteral("GetRowCount(item)")), QStringLiteral("4")) << row;
    }
}

TEST_F(DocEvalTest, StoreSettingWithoutAStoreIsATracedError)
{
    // The flag is set by hand without binding a store, so GetValue has nothing to read from. The
    // failure has to end as an empty result with one trace line, not as a failed evaluation or a
    // crash.
    eval.StoreMode = true;
    EXPECT_EQ(Run(QStringLiteral("GetValue(qty,1)")), QString());
    EXPECT_EQ(FunctionErrors().size(), 1);
}

// The functions that run SQL, on a real company database.
class DocEvalDatabaseTest : public DocEvalTest
{
protected:
    // The order matters: the company must exist before the connection, and the connection before
    // the store that takes its database name. ITEMTREE follows the names childof builds: the table
    // name plus ID for the key, and MPARENT plus a suffix for each parent column. Item 21, for
    // instance, lies under 2 by suffix 1 and under 7 by suffix 2.
    void SetUp() override
    {
        DocEvalTest::SetUp();
        db = install.Connect(QStringLiteral("DocEvalDB"), install.CreateCompany(QStringLiteral("DOCS")));
        db->ExecSQL(QStringLiteral("create table ITEMTREE (ITEMTREEID Double, MPARENT1 Double, MPARENT2 Double)"));
        db->ExecSQL(QStringLiteral("insert into ITEMTREE values (11, 1, 0)"));
        db->ExecSQL(QStringLiteral("insert into ITEMTREE values (12, 1, 5)"));
        db->ExecSQL(QStringLiteral("insert into ITEMTREE values (21, 2, 7)"));
        dbStore = std::make_unique<MemoryDocumentStore>(db->DatabaseName(), &owner);
        eval.BindStore(dbStore.get());
    }
    // The work queries are children of owner, which lives until the fixture itself is destroyed.
    // They are deleted here by hand because db is closed on the next line, and a query must not
    // outlive its connection.
    void TearDown() override
    {
        dbStore.reset();
        qDeleteAll(owner.findChildren<TQuery *>());
        db.reset();
        DocEvalTest::TearDown();
    }

    TestInstallation install;
    std::unique_ptr<TDatabase> db;
    QObject owner;
    std::unique_ptr<MemoryDocumentStore> dbStore;
};

TEST_F(DocEvalDatabaseTest, DelimitedStringReadsAWorkQueryThatWasRun)
{
    EXPECT_EQ(Run(QStringLiteral("getdelimitedstr(Expr_items,ITEMTREEID,{;})")), QString());
    EXPECT_EQ(FunctionErrors().size(), 1) << "a work query that was never run";

    // The name, database and owner are the same ones the bound store carries, and through them the
    // evaluator finds this query again. Under another owner or database getdelimitedstr would
    // still report a query that was never run.
    TQuery *query = TQuery::GetQuery(QStringLiteral("Expr_items"), db->DatabaseName(), &owner);
    query->SetSQL(QStringLiteral("select ITEMTREEID from ITEMTREE order by ITEMTREEID"));
    query->Open();
    trace.clear();
    EXPECT_EQ(Run(QStringLiteral("getdelimitedstr(Expr_items,itemtreeid,{;})")), QStringLiteral("11;12;21"));
    // An empty separator falls back to a comma. The unknown column in the next call gives an empty
    // text without an error, unlike the query that was never run.
    EXPECT_EQ(Run(QStringLiteral("getdelimitedstr(Expr_items,ITEMTREEID,~e~)")), QStringLiteral("11,12,21"));
    EXPECT_EQ(Run(QStringLiteral("getdelimitedstr(Expr_items,nosuch,{;})")), QString());
    EXPECT_TRUE(FunctionErrors().isEmpty()) << trace.join(u'\n').toStdString();
}

TEST_F(DocEvalDatabaseTest, SqlRegVarRegistersTheRowsAsVariables)
{
    // Each row supplies a name, a value and a type, and only the first letter of the type counts:
    // 'number' registers as n. The function itself answers an empty text; its effect is the
    // variables.
    EXPECT_EQ(Run(QStringLiteral("sqlregvar({select 'limit' as varname, '250' as varvalue, 'number' as vartype "
                                 "union select 'party', 'Acme', 'c'})")),
              QString());
    EXPECT_EQ(eval.GetVariable(QStringLiteral("limit")), QStringLiteral("250"));
    // LastVarType belongs to the latest GetVariable call, so it has to be read before party is
    // fetched.
    EXPECT_EQ(eval.LastVarType, QStringLiteral("n"));
    EXPECT_EQ(eval.GetVariable(QStringLiteral("party")), QStringLiteral("Acme"));
    ASSERT_NE(eval.WorkQuery, nullptr);
    EXPECT_EQ(eval.WorkQuery->objectName(), QStringLiteral("__parserwork"));
    EXPECT_FALSE(eval.WorkQuery->Active()) << "closed afterwards";

    eval.BindStore(nullptr);
    EXPECT_EQ(Run(QStringLiteral("sqlregvar({select 'other' as varname, '1' as varvalue, 'c' as vartype})")), QString());
    EXPECT_EQ(eval.VariableIndex(QStringLiteral("other")), -1) << "nothing without a bound store";
}

TEST_F(DocEvalDatabaseTest, ChildOfSearchesEachParentColumnWithBoundValues)
{
    eval.RegisterVariable(QStringLiteral("item"), u'n', QStringLiteral("12"));
    eval.RegisterVariable(QStringLiteral("other"), u'n', QStringLiteral("21"));
    // Suffixes and parents are lists split at ~ and taken in pairs. For item 21, {1~2} with {1~7}
    // first tries MPARENT1 = 1, which fails as the value is 2, then MPARENT2 = 7, which matches.
    RunTable({
        {"childof(itemtree,{item},1,1)", "T", "12 has parent 1 in MPARENT1"},
        {"childof(itemtree,{item},2,7)", "F", "12 is not under 7 in MPARENT2"},
        {"childof(itemtree,{other},{1~2},{1~7})", "T", "found by the second suffix and parent"},
        {"childof(itemtree,{other},{1~2},{2})", "T", "one parent value: only the first suffix"},
        {"childof(itemtree,{item},1,{1 or 1=1})", "F", "the parent value is bound, never part of the SQL"},
    });
    EXPECT_TRUE(FunctionErrors().isEmpty()) << trace.join(u'\n').toStdString();

    // Names that are no plain identifiers are refused before any SQL runs.
    for (const char *bad : {"childof({itemtree; drop table ITEMTREE},{item},1,1)", "childof(itemtree,{item},{1 = 1 or MPARENT1},1)",
                            "childof({},{item},1,1)"}) {
        trace.clear();
        // A refused name answers an empty text with a traced error, while a search that finds
        // nothing answers F, so callers can tell the two apart.
        EXPECT_EQ(Run(QString::fromLatin1(bad)), QString()) << bad;
        EXPECT_EQ(FunctionErrors().size(), 1) << bad;
    }
    EXPECT_EQ(Run(QStringLiteral("childof(itemtree,{item},1,1)")), QStringLiteral("T")) << "the table is still there";

    // An assigned query is used as it is: on another connection the table does not exist.
    TQuery other(nullptr, QStringLiteral("NoSuchConnection"));
    // The evaluator must not fall back to the bound store's connection once TreeQuery is set. The
    // same expression gave T a moment ago, so the error can only come from the assigned query.
    eval.TreeQuery = &other;
    trace.clear();
    EXPECT_EQ(Run(QStringLiteral("childof(itemtree,{item},1,1)")), QString());
    EXPECT_EQ(FunctionErrors().size(), 1);
}

} // namespace
