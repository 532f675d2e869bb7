// The document functions, one table per group: grid columns and document values in both settings, the Sum
// messages, document changes and the hooks, stock, IView results, text and number formatting, opening
// balances, setsystemvar, xrun and the file dialogs.
#include "expr/tests/DocEvalTestSupport.h"

#include "foundation/uGeneralFunctions.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "testing/MemoryQueryResult.h"
#include "testing/MemoryStockValuer.h"
#include "testing/TestInstallation.h"

#include <QMap>

namespace {

// Builds a text from character codes. The tree identifiers below contain codes such as 1 and 255,
// which would be unreadable or ambiguous as literals in the source.
QString Codes(std::initializer_list<char16_t> codes)
{
    QString s;
    for (char16_t c : codes)
        s.append(QChar(c));
    return s;
}

TEST_F(DocEvalTest, ColumnFunctionsInTheGridSetting)
{
    // The identifier has 16 digits but lies below 2^53, so a double holds it exactly. Reading it
    // back through GetId also shows that it is written out in full, not in exponent form.
    grid.SetCellId(0, 1, 1234567890123456);
    // cell takes its frame from this variable, so it must be registered before the table runs.
    eval.RegisterVariable(QStringLiteral("activeframe"), u'n', QStringLiteral("2"));
    // The rate results fit together: the bolt rows give 1000.5 up to row 3 and 1007.5 in all, so
    // row 4 adds 7, and the total of 1012.5 leaves 5 for rows with another key. A negative row is
    // written 0-1, which the evaluator works out to -1 before the function sees it.
    RunTable({
        {"GetCost()", "1", "always 1"},
        {"Total(qty)", "5", "a cell that does not convert counts 0"},
        {"Total(rate)", "1012.5", "separators stripped"},
        {"Total(item)", "0", "not a numeric column"},
        {"Total(nosuch)", "0", "no grid has the column"},
        {"Sum(item,{bolt},rate)", "1007.5", "keys compared in capitals"},
        {"SumTill(item,{bolt},rate,3)", "1000.5", "rows 1 to 3"},
        {"SumTill(item,{bolt},rate,99)", "1007.5", "a last row past the grid ends at the grid"},
        {"SumTill(item,{bolt},rate,0)", "0", "no rows up to row 0"},
        {"SumTill(item,{bolt},rate,0-1)", "0", "nor up to a row before the first"},
        {"GetMax(qty)", "4", "numbers compared as numbers"},
        {"GetMin(rate)", "3", "the empty row is passed over"},
        {"GetMax(item)", "3", "texts by character codes"},
        {"GetMin(item)", "4", "capitals sort first"},
        {"GetMax(nosuch)", "-1", "no column"},
        {"GetRow(item,{nut})", "3", "first row holding the value"},
        {"GetRow(item,{NUT})", "-1", "compared exactly"},
        {"GetRowCount(qty)", "5", "the heading row counts"},
        {"GetRowCount(nosuch)", "0", "no grid"},
        {"GetValue(qty,1)", "", "without OnGetCell"},
        {"GetId(item,1)", "1234567890123456", "the identifier remembered for the cell"},
        {"GetId(item,9)", "0", "past the last row"},
        {"GetId(item,0-1)", "0", "row -1"},
        {"cell(2,1)", "1000.5", "column 2 of frame 2"},
        {"cell(1,3)", "0", "a cell that is no number"},
        {"cell(1,99)", "0", "no such row"},
    });
    eval.RegisterVariable(QStringLiteral("activeframe"), u'n', QStringLiteral("1"));
    EXPECT_EQ(Run(QStringLiteral("cell(1,1)")), QStringLiteral("0")) << "frame 1 is a panel";
    // The qty column holds a cell that does not convert, yet Total and GetMax pass it without a
    // message. Sum is the one that speaks up, as SumShowsItsMessagesAndAnswersZero shows.
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(DocEvalTest, ColumnFunctionsInTheStoreSetting)
{
    UseStore();
    // The identifier is put straight into the record so that GetId has something other than 0 to
    // find.
    store.Records()[store.IndexOfField(QStringLiteral("item"), 1)].IdValue = 77;
    // The value sourcerecordid acts as a marker: GetId then answers the identifier of the store
    // itself instead of the one kept with this record.
    store.StoreField(QStringLiteral("source"), u'c', 1, QStringLiteral("sourcerecordid"), 0, 0, 0);
    eval.RegisterVariable(QStringLiteral("activeframe"), u'n', QStringLiteral("2"));
    // The qty values are 2, empty, 3 and x. Total skips the two that do not convert and gives 5,
    // but GetMin reads them as 0, so rows 2 and 4 tie and the first one wins. Rows are counted
    // without a heading here, hence 4 where the grid setting answers 5, and keys must match in
    // case as well.
    RunTable({
        {"Total(qty)", "5", "empty and non-numeric values skipped"},
        {"Sum(item,{bolt},qty)", "5", ""},
        {"Sum(item,{BOLT},qty)", "0", "keys compared exactly"},
        {"SumTill(item,{bolt},qty,2)", "2", ""},
        {"SumTill(item,{bolt},qty,0-1)", "0", "no rows up to a row before the first"},
        {"GetMax(qty)", "3", "numeric field"},
        {"GetMin(qty)", "2", "first of equal values (empty and x read 0)"},
        {"GetMax(item)", "2", "texts"},
        {"GetMax(nosuch)", "-1", ""},
        {"GetRow(item,{nut})", "2", ""},
        {"GetRow(item,{rivet})", "-1", ""},
        {"GetRowCount(qty)", "4", "only data rows"},
        {"GetRowCount(nosuch)", "0", ""},
        {"GetValue(qty,2)", "0", "an empty numeric field"},
        {"GetValue(item,2)", "nut", ""},
        {"GetValue(item,9)", "", "no record"},
        {"GetValue(item,0-1)", "", "row -1"},
        {"GetId(item,1)", "77", "the record's identifier"},
        {"GetId(source,1)", "1000000000000017", "sourcerecordid gives the store's own identifier"},
        {"GetId(nosuch,1)", "0", ""},
        {"cell(2,3)", "3", "frame 2, column 2, row 3"},
        {"cell(2,4)", "0", "not a number"},
    });
    EXPECT_TRUE(dialogs.shown().isEmpty()) << "no messages in the store setting";
}

TEST_F(DocEvalTest, SumShowsItsMessagesAndAnswersZero)
{
    // The number in brackets is the grid row of the bad cell. The trailing blanks belong to the
    // messages and are compared too. SumTill meets the same cell because its limit of 4 lies
    // beyond row 3.
    const std::vector<std::pair<const char *, const char *>> cases = {
        {"Sum(item,{nut},qty)", "Invalid Numeric 'x' (3),discarded "},
        {"SumTill(item,{nut},qty,4)", "Invalid Numeric 'x' (3),discarded "},
        {"Sum(item,{bolt},weight)", "Field 'weight' may not be present "},
        {"Sum(qtty,{bolt},qty)", "Field 'qtty' may not be present "},
    };
    for (const auto &[expression, message] : cases) {
        // Each case must show exactly one message, so those of the previous case are dropped
        // first.
        dialogs.clear();
        EXPECT_EQ(Run(QString::fromLatin1(expression)), QStringLiteral("0")) << expression;
        EXPECT_EQ(dialogs.texts(), QStringList{QString::fromLatin1(message)}) << expression;
    }
}

TEST_F(DocEvalTest, GridValuesComeThroughTheCellHook)
{
    // The hook hands back its answer through the last two parameters. The value repeats the name
    // and row it was asked for, so the table can see that both arrived unchanged, and row 3 turns
    // into identifier 30.
    eval.OnGetCell = [](const QString &name, int row, double &id, QString &value) {
        value = name + u'@' + QString::number(row);
        id = row * 10;
    };
    // If row -1 reached the hook the result would be qty@-1; the empty answer proves that the row
    // is checked first.
    RunTable({
        {"GetValue(qty,2)", "qty@2", ""},
        {"GetId(item,3)", "30", "the hook's identifier before the grid's"},
        {"GetValue(qty,0-1)", "", "row -1 never asks"},
    });
}

TEST_F(DocEvalTest, LoadedValuesAndSubFrameRows)
{
    // The field is declared numeric before it is loaded, and this is what makes FieldChanged
    // compare 10.50 with 10.5 as numbers. The party field is loaded without such a declaration and
    // is compared as text, so Acme and acme differ.
    store.DefineField(QStringLiteral("price"), u'n', 0);
    store.Load(QStringLiteral("price"), 1, QStringLiteral("10.50"), 5);
    store.Load(QStringLiteral("party"), 1, QStringLiteral("Acme"));
    // This value is stored but never loaded, so there is no old value to compare with and
    // FieldChanged answers F although the variable holds something else.
    store.StoreFieldByName(QStringLiteral("fresh"), 1, QStringLiteral("x"));
    // Each entry is a row number, an amount and the parent row it belongs to. The row number -1
    // marks a deleted row, which must not reach the totals of parent 1.
    const char *amounts[][3] = {{"1", "1,000", "1"}, {"2", "", "1"}, {"3", "5", "2"}, {"-1", "9", "1"}};
    for (const auto &a : amounts)
        store.StoreField(QStringLiteral("amt"), u'n', QString::fromLatin1(a[0]).toInt(), QString::fromLatin1(a[1]), 3, 1,
                         QString::fromLatin1(a[2]).toInt());
    eval.RegisterVariable(QStringLiteral("price"), u'n', QStringLiteral("10.5"));
    eval.RegisterVariable(QStringLiteral("party"), u'c', QStringLiteral("acme"));
    eval.RegisterVariable(QStringLiteral("fresh"), u'c', QStringLiteral("y"));

    // These calls have to come before BindStore: without a bound store there is no old value, and
    // the functions answer quietly instead of failing.
    RunTable({{"getold({price},1)", "", "no bound store"}, {"FieldChanged({party},1)", "F", "no bound store"}});
    eval.BindStore(&store);
    // For parent 1 getsubtotal adds 1,000 and an empty amount and leaves out the deleted 9, giving
    // 1000. getstrfromsub joins the same two rows as "1,000;" and ";", then cuts the last
    // character, so the separator after the first value remains.
    RunTable({
        {"getold({price},1)", "10.50", ""},
        {"getoldid({price},1)", "5", ""},
        {"getoldid(nosuch,1)", "0", ""},
        {"FieldChanged({price},1)", "F", "numbers compared as currency values"},
        {"FieldChanged({party},1)", "T", "texts compared exactly"},
        {"FieldChanged({fresh},1)", "F", "never loaded"},
        {"getsubtotal(amt,1)", "1000", "the deleted row is left out, empty counts 0"},
        {"getsubtotal(amt,2)", "5", ""},
        {"getstrfromsub(amt,{;},1)", "1,000;", "each value and the separator, the last character cut"},
        {"SetGroupid(grp,g1)", "0", ""},
        {"SetGroupid(grp,g2)", "0", "a known name is not added again"},
    });
    // One hundredth more than the loaded 10.50 is enough to count as changed, so the comparison as
    // numbers does not round the difference away.
    eval.RegisterVariable(QStringLiteral("price"), u'n', QStringLiteral("10.51"));
    EXPECT_EQ(Run(QStringLiteral("FieldChanged({price},1)")), QStringLiteral("T"));
    // The second SetGroupid call named the same field with g2. One entry in each list, still with
    // g1, shows that the first registration stays and the lists keep the same length.
    EXPECT_EQ(store.GroupFields(), QStringList{QStringLiteral("grp")});
    EXPECT_EQ(store.Groups(), QStringList{QStringLiteral("g1")});
    EXPECT_EQ(store.GroupCounters(), QStringList{QStringLiteral("0")});
}

TEST_F(DocEvalTest, RoundOffOfAColumnTotal)
{
    UseStore();
    // Amounts with their include flags. The flag is accepted in either case, so rows 1 and 2 take
    // part and the 7 of row 3 does not.
    const char *rows[][2] = {{"10.25", "t"}, {"5.25", "T"}, {"7", "f"}};
    for (int row = 1; row <= 3; ++row) {
        store.StoreField(QStringLiteral("amt"), u'n', row, QString::fromLatin1(rows[row - 1][0]), 2, 3, 0);
        store.StoreField(QStringLiteral("inc"), u'c', row, QString::fromLatin1(rows[row - 1][1]), 2, 4, 0);
    }
    // The result is what must be added to reach the rounded total. With limit 0 every flagged row
    // counts: 10.25 + 5.25 = 15.50, rounded to 16, gives 0.5. With limit 1 only 10.25 is left,
    // rounded down to 10, which gives -0.25.
    RunTable({
        {"getroundoff(amt,inc,0,100)", "0.5", "15.50 rounds to 16 in steps of 100 hundredths"},
        {"getroundoff(amt,inc,1,100)", "-0.25", "only row 1: 10.25 rounds to 10"},
        {"getroundoff(amt,inc,9,100)", "0.5", "a limit above the row count is ignored"},
    });
}

TEST_F(DocEvalTest, DocumentChangesInTheStoreSetting)
{
    UseStore();
    // Both hooks write into the same list, so the single entry expected at the end also proves
    // that setproperty never called its hook in this setting.
    QStringList cells;
    eval.OnSetCell = [&](const QString &name, int row, const QString &value) {
        cells.append(name + u'/' + QString::number(row) + u'=' + value);
    };
    eval.OnSetProperty = [&](const QString &a, const QString &, const QString &) { cells.append(a); };
    // The answer tells whether an existing record was changed, not whether the value was stored:
    // remark answers F, yet the checks below find its new value. Without a field name, or with a
    // row below 1, setvalue answers F as well.
    RunTable({
        {"setvalue(qty,1,9)", "T", "an existing record"},
        {"setvalue(remark,1,{new})", "F", "a new record is added, the hook is not called"},
        {"setvalue(~e~,1,x)", "F", "no field"},
        {"setvalue(qty,0,x)", "F", "row below 1"},
        {"setproperty(qty,visible,f)", "T", "no screen to change"},
    });
    EXPECT_EQ(store.GetFieldValue(QStringLiteral("qty"), 1), QStringLiteral("9"));
    EXPECT_EQ(store.GetFieldValue(QStringLiteral("remark"), 1), QStringLiteral("new"));
    EXPECT_EQ(cells, QStringList{QStringLiteral("qty/1=9")});
}

TEST_F(DocEvalTest, ScreenAndQueryWindowHooks)
{
    QStringList calls;
    const auto record = [&](const QString &call) { calls.append(call); };
    const auto join = [](std::initializer_list<QString> parts) { return QStringList(parts).join(u','); };
    // This table must run before any hook is assigned. A missing hook is no error, and setsequence
    // even answers T, so an expression gives a usable result where no window is attached.
    const std::vector<DocCase> withoutHooks = {
        {"loaddata(5)", "", "no hook"}, {"loadtempfile(x)", "", "no hook"}, {"getsqlvalue(a,b)", "", "no hook"},
        {"setsequence(a,b)", "T", "no hook"}, {"refreshfield(a)", "", "no hook"}, {"between(a,1,2)", "", "no hook"},
    };
    RunTable(withoutHooks);

    eval.OnSetSequence = [&](const QString &a, const QString &b, const QString &c) { record("seq:" + join({a, b, c})); };
    eval.OnResetActiveComp = [&] { record(QStringLiteral("reset")); };
    eval.OnActivateField = [&](const QString &a, int b) { record("activate:" + join({a, QString::number(b)})); };
    eval.OnAllowFrameChange = [&](int a, const QString &b) { record("frame:" + join({QString::number(a), b})); };
    eval.OnAllowFieldChange = [&](const QString &a, const QString &b) { record("field:" + join({a, b})); };
    eval.OnRefreshFrame = [&](int a) { record("refreshframe:" + QString::number(a)); };
    eval.OnInitGrid = [&](int a) { record("initgrid:" + QString::number(a)); };
    // The boolean answer of this hook becomes the result text: true is written as a small t, and
    // the false of OnLoadTempFile as f.
    eval.OnLoadData = [&](double id) { record("load:" + FloatToText(id)); return true; };
    eval.OnLoadTempFile = [&](const QString &a) { record("temp:" + a); return false; };
    eval.OnGetSqlValue = [&](const QString &a, const QString &b, QString &v) { v = "sql:" + join({a, b}); };
    eval.OnRefreshView = [&](bool flag) { record(flag ? QStringLiteral("refresh:true") : QStringLiteral("refresh:false")); };
    eval.OnOpenTransform = [&](const QString &a, int b, int c, int d, int e, const QString &f) {
        // The four numbers are added so that one figure shows whether they were converted and
        // passed on: 1+2+3+4 gives 10.
        record("open:" + join({a, QString::number(b + c + d + e), f}));
    };
    eval.OnPostRecord = [&](const QString &a, double b) { record("post:" + join({a, FloatToText(b)})); };
    // The hook does not take its parameters in the order of the expression: the third argument
    // comes second, ahead of the two dates. In the case below the second argument is empty and
    // arrives as date zero, 30/12/1899, and the empty seventh arrives as the amount 0.
    eval.OnGetLedgerDetails = [&](const QString &a1, const QString &a3, const QDate &from, const QDate &to,
                                  const QString &a5, const QString &a6, double amount, const QString &a8, QString &v) {
        v = join({a1, a3, from.toString(ShortDateFormat), to.toString(ShortDateFormat), a5, a6, FloatToText(amount), a8});
    };
    // loadprintsql calls this hook first and OnLoadPrintSql after it. The order is checked through
    // the joined call list, fire:q,select 1|print:q.
    eval.OnFireSql = [&](const QString &a, const QString &b) { record("fire:" + join({a, b})); };
    eval.OnLoadPrintSql = [&](const QString &a) { record("print:" + a); };
    eval.OnFormatSqlResult = [&](const QString &a, const QString &b, QString &v) { v = "fmt:" + join({a, b}); };
    eval.OnBetween = [&](const QString &a, const QString &b, const QString &c, QString &v) { v = "btw:" + join({a, b, c}); };
    eval.OnContaining = [&](const QString &a, const QString &b, QString &v) { v = "cnt:" + join({a, b}); };
    eval.OnGetTrnDet = [&](const QString &a, const QString &b, const QString &c, const QString &d, QString &v) {
        v = "trn:" + join({a, b, c, d});
    };
    eval.OnSortIView = [&](const QString &a, const QString &b) { record("sort:" + join({a, b})); };
    eval.OnHideColumn = [&](const QString &a) { record("hide:" + a); };
    eval.OnSplitRow = [&](const QString &a, const QString &b, const QString &c) { record("split:" + join({a, b, c})); };

    // Hooks that only act are checked through call, the recorded calls joined with |. Those that
    // hand back a value are checked through value and leave call empty.
    struct HookCase
    {
        const char *expression;
        const char *value;
        const char *call;
    };
    // setsequence passes an empty first part where setextsequence passes all three. refreshview
    // trims its flag and ignores case, and anything but t counts as false. In the last case x is
    // no number, so the conversion fails and the hook is not reached at all.
    const std::vector<HookCase> cases = {
        {"setsequence(docno,{INV})", "T", "seq:,docno,INV"},
        {"setextsequence(a,b,c)", "T", "seq:a,b,c"},
        {"resetactivecomp()", "T", "reset"},
        {"activatefield(qty,3)", "", "activate:qty,3"},
        {"allowframechange(2,f)", "", "frame:2,f"},
        {"allowfieldchange({frameno=2},t)", "", "field:frameno=2,t"},
        {"refreshframe(2)", "", "refreshframe:2"},
        {"initgrid(1)", "", "initgrid:1"},
        {"loaddata(1234567890123456)", "t", "load:1234567890123456"},
        {"loadtempfile(draft)", "f", "temp:draft"},
        {"getsqlvalue({select 1},x)", "sql:select 1,x", ""},
        {"refreshview({ T })", "", "refresh:true"},
        {"refreshview(x)", "", "refresh:false"},
        {"opentransform(doc,1,2,3,4,x)", "", "open:doc,10,x"},
        {"postrecord(a,2.5)", "", "post:a,2.5"},
        {"getledgerdetails(a,,c,{01/04/2024},e,f,,h)", "a,c,30/12/1899,01/04/2024,e,f,0,h", ""},
        {"loadprintsql(q,{select 1})", "", "fire:q,select 1|print:q"},
        {"FormatSQLResult(q,f)", "fmt:q,f", ""},
        {"between(v,1,5)", "btw:v,1,5", ""},
        {"containing(v,ab)", "cnt:v,ab", ""},
        {"gettrndet(a,b,c,d)", "trn:a,b,c,d", ""},
        {"sortiview(party,d)", "", "sort:party,d"},
        {"hidecolumn(party)", "", "hide:party"},
        {"splitrow(a,b,c)", "", "split:a,b,c"},
        {"opentransform(doc,x,2,3,4,x)", "", ""},
    };
    for (const HookCase &c : cases) {
        calls.clear();
        EXPECT_EQ(Run(QString::fromLatin1(c.expression)).toStdString(), c.value) << c.expression;
        EXPECT_EQ(calls.join(u'|').toStdString(), c.call) << c.expression;
    }
}

TEST_F(DocEvalTest, StockFunctionsThroughTheValuer)
{
    // The current values are copied, changed and set again as a whole, so the other settings of
    // the fixture stay as they were.
    CurrentValues values = Current();
    values.FinYrSt = QDate(2024, 4, 1);
    SetCurrent(values);
    MemoryStockValuer valuer;
    // Two receipts of ten pieces, worth 100 and 300, give a rate of 10 for the first lot, 30 for
    // the second and 400/20 = 20 on average. The issue on 15/04 comes after the valuation dates
    // used for the rates, so it affects only the later checks.
    valuer.Receive(7, QDate(2024, 4, 1), 10, 100, 501);
    valuer.Receive(7, QDate(2024, 4, 10), 10, 300, 502);
    valuer.Issue(7, QDate(2024, 4, 15), 5, 0, 503);

    RunTable({{"GetCostRate(7,{12/04/2024},4,w)", "0", "no valuer"}, {"GetClosingStock(7,{30/04/2024},w)", "0", ""}});
    eval.StockValuer = &valuer;
    eval.BindStore(&store);
    // Ties row 1 of frame 2 to the movement of the first receipt, so that the saved document
    // further down has a movement of its own to leave out.
    store.SetRowRecordId(2, 1, 501);
    eval.RegisterVariable(QStringLiteral("recordid"), u'n', QStringLiteral("0"));
    // The order of the rows matters: the Op_, Rec_, Iss_ and Age_ names are variables filled by
    // the function calls above them. On 20/04 the issue has used five pieces of the first lot,
    // leaving 5 that are 19 days old and 10 that are 10 days old, hence 10 in the range 0-10 and 5
    // in 11-30.
    RunTable({
        {"GetCostRate(7,{12/04/2024},4,w)", "20", "a new document leaves nothing out"},
        {"GetCostRate(7,{12/04/2024},5,f)", "10", "first in, first out"},
        {"GetStockValue(7,{12/04/2024},2,w)", "40", ""},
        {"Op_StockQty", "20", "opening quantity"},
        {"Op_StockValue", "400", "opening value"},
        {"GetClosingStock(7,{30/04/2024},w)", "0", "always 0"},
        {"Rec_StockQty", "20", ""},
        {"Rec_StockValue", "400", ""},
        {"Iss_StockQty", "5", ""},
        {"CheckStock(7,7,{16/04/2024},{},w,15,0,)", "T", ""},
        {"CheckStock(7,7,{05/04/2024},{},w,{1,1},0,)", "Not enough stock on 05/04/2024", "11 with a separator"},
        {"GetStockAge(7,{20/04/2024},{0-10,11-30})", "", ""},
        {"Age_Qty1", "10", ""},
        {"Age_Qty2", "5", ""},
        {"GetCostRate(x,{12/04/2024},4,w)", "", "an item that is no number"},
    });
    // A saved document values its row without the row's own movement.
    eval.RegisterVariable(QStringLiteral("recordid"), u'n', QStringLiteral("99"));
    eval.RegisterVariable(QStringLiteral("ActiveFrame"), u'n', QStringLiteral("2"));
    eval.RegisterVariable(QStringLiteral("ActiveRow"), u'n', QStringLiteral("1"));
    EXPECT_EQ(Run(QStringLiteral("GetCostRate(7,{12/04/2024},1,w)")), QStringLiteral("30"));
    EXPECT_EQ(valuer.ExcludedRecordId(), 501);
    // No row is left out here, so the average over both lots applies again and one piece is worth
    // 20.
    EXPECT_EQ(Run(QStringLiteral("GetStockValue(7,{12/04/2024},1,w)")), QStringLiteral("20"));
    EXPECT_EQ(valuer.ExcludedRecordId(), 0) << "GetStockValue passes no row";

    eval.RegisterVariable(QStringLiteral("onsave"), u'c', QStringLiteral("l"));
    // Without a valuer and with 500 pieces asked for, nothing but the load mode l can explain the
    // answer T.
    eval.StockValuer = nullptr;
    EXPECT_EQ(Run(QStringLiteral("CheckStock(7,7,{05/04/2024},{},w,500,0,)")), QStringLiteral("T"))
        << "a load never asks the valuer";

    RunTable({{"GetAdjustedAmount(x)", "0", "no hook"}});
    // The hook's amount has more digits than a currency value keeps. It is rounded to four
    // decimals, so 12.345678 becomes 12.3457.
    eval.OnGetAdjustedAmount = [](const QString &, double &amount) { amount = 12.345678; };
    RunTable({{"GetAdjustedAmount(x)", "12.3457", "a currency value"}});
}

TEST_F(DocEvalTest, TextNumberAndListFunctions)
{
    // The blanks and the capital are there for includes and excludes, which trim both sides and
    // compare in small letters, so this value matches the item b.
    eval.RegisterVariable(QStringLiteral("v"), u'c', QStringLiteral(" B "));
    // Each level of a tree identifier takes two characters: 65 and 255 form the first level, 67
    // and 68 the second.
    eval.RegisterVariable(QStringLiteral("treeid"), u'c', Codes({65, 255, 67, 68}));
    // Failing calls give an empty text, as elsewhere. Width 65536 is already refused, so a
    // mistyped number cannot ask for a huge text. The smallest whole number by -1 needs its own
    // case because that division overflows in C++; the answer is 0. Indian grouping keeps the last
    // three digits together and then takes pairs, giving 12,34,567.89.
    RunTable({
        {"TrimVal({  a b  })", "a b", ""},
        {"Getinteger({-7.9})", "-7", "cut toward zero"},
        {"Getinteger(7.9)", "7", ""},
        {"Getinteger(x)", "", "no number"},
        {"GetLength({abc })", "4", ""},
        {"GetMod(0-7,3)", "-1", "the sign of a"},
        {"GetMod(7,0-3)", "1", ""},
        {"GetMod(7.5,2)", "", "not a whole number"},
        {"GetMod({-9223372036854775808},0-1)", "0", "the smallest whole number by -1"},
        {"includes({v},{a~ b ~c})", "T", "trimmed, small letters"},
        {"includes({v},{x,b})", "F", "one ~ after appending: only the first item is compared"},
        {"includes({v},{x~b,y})", "T", "a comma inside an item also separates"},
        {"includes({nosuch},{x~b})", "F", ""},
        {"excludes({v},{a~b})", "F", ""},
        {"excludes({v},{a~c})", "T", ""},
        {"findandreplace({a--b--c},{--},{ / })", "a / b / c", ""},
        {"findandreplace({aAa},a,x)", "xAx", "exact case"},
        {"findandreplace({abc},z,x)", "abc", ""},
        {"findandreplace({abc},~e~,x)", "abc", "nothing to find"},
        {"pad({ab},5,{*x})", "ab***", "the first fill character"},
        {"pad({abcdef},3,*)", "abcdef", "already as long"},
        {"leftpad(7,3,0)", "007", ""},
        {"leftpad(7,x,0)", "", "width no number"},
        {"pad({ab},2000000000,*)", "", "a width beyond any text fails instead of allocating it"},
        {"leftpad(7,65536,0)", "", ""},
        {"formatamount(1,2000000000,f,,Cr,Dr)", "", "so do decimals beyond any text"},
        {"formatamount(1234567.891,2,t,,Cr,Dr)", "12,34,567.89 Dr", "decimals cut, Indian groups"},
        {"formatamount(0-5,2,t,,br,Dr)", "(5.00)", "br puts a negative amount in parentheses"},
        {"formatamount(5,2,t,,Cr,br)", "5.00", "br leaves a positive amount bare"},
        {"formatamount(1234567.891,2,T,t,Cr,Dr)", "1,234,567.89 Dr", "groups of three"},
        {"formatamount(0-1234.5,0,f,,Cr,Dr)", "1234.5 Cr", "no decimals asked, no separators"},
        {"formatamount(12,3,f,,~e~,~e~)", "12.000", "no words"},
        {"formatamount(x,2,t,,Cr,Dr)", "", "no number"},
        {"formataccamount(0-5,2,t,,a,Dr)", "5.00 dr", "a negative asset balance is marked"},
        {"formataccamount(0-5,2,t,,A,BR)", "(5.00)", ""},
        {"formataccamount(5,2,t,,a,Dr)", "5.00", "unmarked"},
        {"formataccamount(0,2,t,,l,Cr)", "0.00", "0 is unmarked for liabilities"},
        {"formataccamount(1500,2,t,,{ i },Cr)", "1,500.00 cr", "a positive income balance is marked"},
    });
    // Several calls in the table fail on purpose and leave trace lines. They are cleared so that
    // the count at the end sees only the missing third level.
    trace.clear();
    const auto treeId = [this](const char *level) {
        // The evaluation must succeed even for the level that does not exist; the failure shows up
        // as an empty result and a trace line.
        EXPECT_TRUE(eval.Evaluate(QStringLiteral("Maketreeid(treeid,%1)").arg(QString::fromLatin1(level))));
        return eval.Result.toString();
    };
    // The low code of level 1 is already at 255, so the high code goes from 65 to 66 and the low
    // one starts again at 1, never at 0. Level 2 is left alone. In the next call 68 simply becomes
    // 69.
    EXPECT_EQ(treeId("1"), (Codes({66, 1, 67, 68}))) << "255 carries, the low code becomes 1";
    EXPECT_EQ(treeId("2"), (Codes({65, 255, 67, 69})));
    EXPECT_EQ(treeId("3"), QString()) << "no third level";
    EXPECT_EQ(FunctionErrors().size(), 1);
}

TEST_F(DocEvalTest, OpeningBalancesOfAccounts)
{
    // These two variables hold the words for the debit and credit side. The functions write them
    // into dbcr, so the texts expected below come from here.
    eval.RegisterVariable(QStringLiteral("DbRep"), u'c', QStringLiteral("Dr"));
    eval.RegisterVariable(QStringLiteral("CrRep"), u'c', QStringLiteral("Cr"));
    QMap<QString, QString> screen;
    QStringList set;
    // The map plays the entry window: reads come from it, and writes go back into it as well as
    // into a log. A field that is not in the map reads as empty, as a blank field would.
    eval.OnGetCell = [&](const QString &name, int, double &, QString &value) { value = screen.value(name); };
    eval.OnSetCell = [&](const QString &name, int, const QString &value) {
        set.append(name + u'=' + value);
        screen[name] = value;
    };
    // The opening balance functions choose their path by these three variables, so they are set
    // together before each step.
    const auto mode = [this](const char *onsave, const char *mstatus, const char *recordid) {
        eval.RegisterVariable(QStringLiteral("onsave"), u'c', QString::fromLatin1(onsave));
        eval.RegisterVariable(QStringLiteral("mstatus"), u'c', QString::fromLatin1(mstatus));
        eval.RegisterVariable(QStringLiteral("recordid"), u'n', QString::fromLatin1(recordid));
    };

    // Saving ("i"), stored ("s") and loading ("l") read the store.
    UseStore();
    store.StoreField(QStringLiteral("mb1opbal"), u'n', 1, QStringLiteral("-500"), 0, 0, 0);
    // In mode i the stored -500 is returned with its sign, and the negative balance makes the side
    // Cr.
    mode("i", "", "5");
    EXPECT_EQ(Run(QStringLiteral("actreeopbal({mb1opbal})")), QStringLiteral("-500"));
    EXPECT_EQ(store.GetFieldValue(QStringLiteral("dbcr"), 1), QStringLiteral("Cr"));
    // The stored side written by the previous step is now read back. As it is not debit the sign
    // is turned round, and -(-500) gives 500.
    mode("s", "", "5");
    EXPECT_EQ(Run(QStringLiteral("actreeopbal({mb1opbal})")), QStringLiteral("500")) << "credit read as not debit: -x";
    store.StoreField(QStringLiteral("dbcr"), u'c', 1, QStringLiteral("dr"), 0, 0, 0);
    EXPECT_EQ(Run(QStringLiteral("actreeopbal({mb1opbal})")), QStringLiteral("500")) << "debit: |x|";
    // An empty side cannot tell how to read the balance, so it is first derived from the negative
    // value and stored as Cr, then applied as before.
    store.StoreField(QStringLiteral("dbcr"), u'c', 1, QString(), 0, 0, 0);
    mode("l", "", "5");
    EXPECT_EQ(Run(QStringLiteral("actreeopbal({mb1opbal})")), QStringLiteral("500"));
    EXPECT_EQ(store.GetFieldValue(QStringLiteral("dbcr"), 1), QStringLiteral("Cr")) << "an empty side is filled";

    // Entry on the screen.
    eval.StoreMode = false;
    // A recordid of 0 means a new account. With mnopbal still empty the balance read from the
    // screen is also written back to its field; once mnopbal holds 10, the second call writes
    // nothing.
    mode("", "", "0");
    screen = {{QStringLiteral("mb1opbal"), QStringLiteral("250")}, {QStringLiteral("mnopbal"), QString()}};
    EXPECT_EQ(Run(QStringLiteral("actreeopbal({mb1opbal})")), QStringLiteral("250"));
    EXPECT_EQ(set, QStringList{QStringLiteral("mb1opbal=250")}) << "a new account writes the balance back";
    set.clear();
    screen[QStringLiteral("mnopbal")] = QStringLiteral("10");
    Run(QStringLiteral("actreeopbal({mb1opbal})"));
    EXPECT_TRUE(set.isEmpty());

    struct Case
    {
        // loaded is the balance the document was read with, value the one now entered, dbcr and
        // kind what the screen shows in dbcr and malie. written holds an expected write only if it
        // starts with dbcr=; any other text there is a remark.
        const char *onsave, *mstatus, *recordid, *value, *loaded, *dbcr, *kind, *answer, *written;
    };
    // A group (mstatus g) may keep its balance but not change it: 200 against a loaded 100 is
    // refused, while 100 against a loaded -100 passes because the absolute value is compared. An
    // empty side is filled by the kind of account, Dr for a and e, Cr for L, and one already
    // entered is kept.
    const std::vector<Case> cases = {
        {"l", "g", "0", "100", "", "", "a", "T", ""},
        {"i", "g", "0", "100", "", "", "a", "T", ""},
        {"s", "g", "5", "200", "100", "", "a", "Cannot modify opening balance for groups", ""},
        {"s", "g", "5", "100", "100", "", "a", "T", "unchanged"},
        {"s", "", "5", "200", "100", "", "a", "T", ""},
        {"", "", "5", "-5", "", "", "a", "Cannot enter negative values", ""},
        {"", "g", "0", "100", "", "", "a", "Cannot enter opening balance for groups", ""},
        {"", "g", "5", "200", "-100", "", "a", "Cannot modify opening balance for groups", ""},
        {"", "g", "5", "100", "-100", "Dr", "a", "T", "the absolute loaded value"},
        {"", "", "5", "300", "", "", "a", "T", "dbcr=Dr"},
        {"", "", "5", "300", "", "", "e", "T", "dbcr=Dr"},
        {"", "", "5", "300", "", "", "L", "T", "dbcr=Cr"},
        {"", "", "5", "300", "", "Cr", "a", "T", "a side already entered stays"},
    };
    for (const Case &c : cases) {
        // Each case gets its own store so that the old balance of the case before cannot leak in.
        // It is unbound at the end of the loop body, before it goes out of scope, or the evaluator
        // would keep a dangling pointer.
        MemoryDocumentStore loaded;
        loaded.Load(QStringLiteral("mb1opbal"), 1, QString::fromLatin1(c.loaded));
        eval.BindStore(&loaded);
        // The store supplies just the loaded balance here. With the store setting off, dbcr and
        // malie come from the screen map through the hooks.
        eval.StoreMode = false;
        mode(c.onsave, c.mstatus, c.recordid);
        eval.RegisterVariable(QStringLiteral("mb1opbal"), u'n', QString::fromLatin1(c.value));
        screen = {{QStringLiteral("dbcr"), QString::fromLatin1(c.dbcr)}, {QStringLiteral("malie"), QString::fromLatin1(c.kind)}};
        set.clear();
        EXPECT_EQ(Run(QStringLiteral("validateopbal({mb1opbal})")).toStdString(), c.answer)
            << c.onsave << "/" << c.mstatus << "/" << c.value;
        const QString written = QString::fromLatin1(c.written);
        // Remarks such as "unchanged" count as no write at all, so for those rows the log has to
        // be empty.
        EXPECT_EQ(set.join(u','), written.startsWith(u"dbcr=") ? written : QString()) << c.value << " " << c.kind;
        eval.BindStore(nullptr);
    }
}

TEST_F(DocEvalTest, SetSystemVarChangesTheProgramsValuesAndTheVariable)
{
    struct Case
    {
        // variable is the name read back afterwards, in places spelled with other capitals than
        // the name that was set. variableValue can differ too: _millions is set with t and reads
        // back as T.
        const char *name, *value, *variable, *variableValue;
        char type;
    };
    const std::vector<Case> cases = {
        {"username", "meera", "UserName", "meera", 'c'},
        {"UserCategory", "audit", "UserCategory", "audit", 'c'},
        {"companyname", "Fennmark Ltd", "CompanyName", "Fennmark Ltd", 'c'},
        {"_maincurr", "Rupee", "_MainCurr", "Rupee", 'c'},
        {"_currdecimal", "3", "_currdecimal", "3", 'n'},
        {"finyrst", "01/04/2025", "finyrst", "01/04/2025", 'd'},
        {"basecurrencyid", "2", "basecurrencyid", "2", 'n'},
        {"_millions", "t", "_millions", "T", 'c'},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Run(QStringLiteral("setsystemvar({%1},{%2})").arg(QString::fromLatin1(c.name), QString::fromLatin1(c.value))),
                  QString());
        // This read also sets LastVarType, which the next line compares, so the two must stay in
        // this order.
        EXPECT_EQ(eval.GetVariable(QString::fromLatin1(c.variable)).toStdString(), c.variableValue) << c.name;
        EXPECT_EQ(eval.LastVarType, QString(QChar(c.type))) << c.name;
    }
    // A reference is enough here because the values are only read, before anything else is set.
    const CurrentValues &now = Current();
    EXPECT_EQ(now.CurUserName, QStringLiteral("meera"));
    EXPECT_EQ(now.CurCategory, QStringLiteral("audit"));
    EXPECT_EQ(now.CompanyName, QStringLiteral("Fennmark Ltd"));
    EXPECT_EQ(now.MainCurr, QStringLiteral("Rupee"));
    EXPECT_EQ(now.CurDecimal, 3);
    EXPECT_EQ(now.FinYrSt, QDate(2025, 4, 1));
    EXPECT_EQ(now.BaseCurrencyId, 2);
    EXPECT_TRUE(now.Millions);
    EXPECT_TRUE(trace.contains(QStringLiteral("# 1#setsystemvar username = meera"))) << "every change is traced";

    Run(QStringLiteral("setsystemvar({_millions},T)"));
    EXPECT_FALSE(Current().Millions) << "only a small t sets it";
    EXPECT_EQ(eval.GetVariable(QStringLiteral("_millions")), QStringLiteral("T"));

    // This has to be a copy: a reference to the current values would change along with them, and
    // the comparisons below would hold whatever happened.
    const CurrentValues before = Current();
    Run(QStringLiteral("setsystemvar(nosuch,1)"));
    EXPECT_EQ(Current(), before);
    Run(QStringLiteral("setsystemvar({finyred},{31/13/2025})"));
    EXPECT_EQ(Current(), before) << "a date that does not convert changes nothing";
    // The trace is never cleared in this test, so a single error also shows that the unknown name
    // and the earlier changes passed without one.
    EXPECT_EQ(FunctionErrors().size(), 1);

    // Created after the changes, this evaluator can know meera only by copying the current values
    // while it is constructed.
    TKorvexEVAL later;
    EXPECT_EQ(later.GetVariable(QStringLiteral("UserName")), QStringLiteral("meera")) << "evaluators made later copy it";
}

TEST_F(DocEvalTest, XRunStartsDocumentsAndProgramsWithoutAShell)
{
    struct Case
    {
        // The command is split at the first %: the trimmed text before it is the program, the
        // words after it are its arguments. Without a % the whole text is one document to open,
        // whatever characters it holds.
        const char *command;
        bool program;
        const char *target;
        QStringList arguments;
    };
    // Characters with a meaning in a shell stay ordinary text. In the second case the semicolon is
    // part of the document name, and in the fifth | and x; arrive as plain arguments. Double
    // quotes keep my file.txt together as one argument, and nothing after the % means no
    // arguments.
    const std::vector<Case> cases = {
        {"{/data/report.pdf}", false, "/data/report.pdf", {}},
        {"{report.txt; rm -rf /tmp/x}", false, "report.txt; rm -rf /tmp/x", {}},
        {"{https://example.com/a?b=1&c=2}", false, "https://example.com/a?b=1&c=2", {}},
        {"{ notepad % a.txt \"my file.txt\"}", true, "notepad", {"a.txt", "my file.txt"}},
        {"{lp%a.txt | mail x; reboot}", true, "lp", {"a.txt", "|", "mail", "x;", "reboot"}},
        {"{viewer%}", true, "viewer", {}},
    };
    for (const Case &c : cases) {
        // The count taken beforehand proves that the command made exactly one request, and it
        // keeps back() from being read on an empty list or from returning an older request.
        const int before = int(launcher.requests().size());
        EXPECT_EQ(Run(QStringLiteral("xrun(%1)").arg(QString::fromLatin1(c.command))), QString());
        ASSERT_EQ(launcher.requests().size(), before + 1) << c.command;
        const RecordingLauncher::Request &r = launcher.requests().back();
        EXPECT_EQ(r.program, c.program) << c.command;
        EXPECT_EQ(r.target.toStdString(), c.target) << c.command;
        EXPECT_EQ(r.arguments, c.arguments) << c.command;
    }
    Run(QStringLiteral("xrun(~e~)"));
    EXPECT_EQ(launcher.requests().size(), int(cases.size())) << "an empty command does nothing";

    const QString longArgs(800, u'a');
    // In the pattern the first % stays as the separator and %1 is replaced by the long text, so
    // the command reads tool% followed by 800 letters, of which 750 are passed on.
    Run(QStringLiteral("xrun({tool%%1})").arg(longArgs));
    EXPECT_EQ(launcher.requests().back().arguments, QStringList{QString(750, u'a')}) << "at most 750 characters";

    // The launcher now reports failure, which must reach the user as a message naming the target,
    // not as an error of the expression.
    launcher.succeed = false;
    Run(QStringLiteral("xrun({missing.pdf})"));
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Unable to run missing.pdf")});
}

TEST_F(DocEvalTest, FileDialogsOfTheEntryWindow)
{
    RunTable({{"opendialog()", "", "no dialog assigned"}, {"savedialog()", "", "no dialog assigned"}});
    TFileDialog open{QStringLiteral("Open"), QStringLiteral("/data"), QStringLiteral("Text|*.txt"), QString()};
    TFileDialog save{QStringLiteral("Save As"), QString(), QString(), QString()};
    eval.OpenDialog = &open;
    eval.SaveDialog = &save;
    // The answers are used up in order: one file for the open dialog, one for the save dialog, and
    // an empty name that stands for a cancel.
    dialogs.answerFile(QStringLiteral("/data/in.txt"));
    dialogs.answerFile(QStringLiteral("/data/out.txt"));
    dialogs.answerFile(QString());
    RunTable({
        {"opendialog()", "/data/in.txt", ""},
        {"savedialog()", "/data/out.txt", ""},
        {"opendialog()", "", "cancelled"},
    });
    // Three dialogs for five calls: the two made before the dialogs were assigned showed nothing.
    // The ASSERT also protects the indexed reads below.
    ASSERT_EQ(dialogs.shown().size(), 3);
    EXPECT_EQ(dialogs.shown()[0].kind, ScriptedDialogs::Kind::OpenFile);
    EXPECT_EQ(dialogs.shown()[0].filter, QStringLiteral("Text|*.txt"));
    EXPECT_EQ(dialogs.shown()[1].kind, ScriptedDialogs::Kind::SaveFile);
    EXPECT_EQ(dialogs.shown()[1].text, QStringLiteral("Save As"));
    // The cancelled call answered an empty text, but the dialog still holds the file chosen before
    // it.
    EXPECT_EQ(open.FileName, QStringLiteral("/data/in.txt")) << "a cancel keeps the last choice";
    EXPECT_EQ(save.FileName, QStringLiteral("/data/out.txt"));
}

// IView results: a result grid and the column definitions of QUERYCOLS on a real company database.
class DocEvalIViewTest : public DocEvalTest
{
protected:
    // The column definitions must match the headings of result by name. 'Amount ' carries a
    // trailing blank on purpose, so finding it shows that the stored names are trimmed as well.
    // ColumnNo counts from 1, whereas the total lines are lists counted from 0.
    void SetUp() override
    {
        DocEvalTest::SetUp();
        db = install.Connect(QStringLiteral("IViewDB"), install.CreateCompany(QStringLiteral("IVIEW")));
        db->ExecSQL(QStringLiteral("insert into QUERYCOLS (QueryColsid, ColumnName, ColumnNo) values (1, 'Party', 1)"));
        db->ExecSQL(QStringLiteral("insert into QUERYCOLS (QueryColsid, ColumnName, ColumnNo) values (2, 'Amount ', 2)"));
        db->ExecSQL(QStringLiteral("insert into QUERYCOLS (QueryColsid, ColumnName, ColumnNo) values (3, 'Code', 3)"));
        columns = std::make_unique<TQuery>(nullptr, db->DatabaseName());
        columns->SetSQL(QStringLiteral("select QueryColsid, ColumnName, ColumnNo from QUERYCOLS order by QueryColsid"));
        columns->Open();
    }
    void TearDown() override
    {
        // The query goes before the connection it was opened on.
        columns.reset();
        db.reset();
        DocEvalTest::TearDown();
    }

    TestInstallation install;
    std::unique_ptr<TDatabase> db;
    std::unique_ptr<TQuery> columns;
    // The first row holds the headings, so data row 1 is the first Acme row. A1 occurs in rows 1
    // and 3, and B2 has blanks around it; both are needed by the GetCell cases.
    MemoryQueryResult result{{{QStringLiteral("Party"), QStringLiteral("Amount"), QStringLiteral("Code")},
                              {QStringLiteral("Acme"), QStringLiteral("1,000.00"), QStringLiteral("A1")},
                              {QStringLiteral("Bolt Co"), QStringLiteral("250"), QStringLiteral(" B2 ")},
                              {QStringLiteral("Acme"), QStringLiteral("2,500.00"), QStringLiteral("A1")}}};
};

TEST_F(DocEvalIViewTest, ResultFunctions)
{
    // The two errors have different causes: GetCell misses the result grid, while SetTotalValue
    // fails earlier, because the unknown DBRow reads as an empty text that is no whole number.
    // With DBRow registered, the missing grid merely gives F.
    RunTable({{"GetCell(amount,code,A1)", "", "no result grid"},
              {"SetTotalValue(0,amount,1)", "", "no variable DBRow: the call fails"}});
    EXPECT_EQ(FunctionErrors(), (QStringList{QStringLiteral("Not Applicable or StringGrid is not Assigned "),
                                             QStringLiteral("'' is not a valid integer value")}));
    eval.RegisterVariable(QStringLiteral("DBRow"), u'n', QStringLiteral("1"));
    RunTable({{"SetTotalValue(0,amount,1)", "F", "no result grid"}});
    trace.clear();
    eval.ResultGrid = &result;
    RunTable({{"GetColNo(amount)", "", "no column definitions"}});
    EXPECT_EQ(FunctionErrors(), QStringList{QStringLiteral("Not Applicable or Querycols is not Assigned ")});

    eval.QueryColumns = columns.get();
    // Each total line has one entry per column of the result. The evaluator is given pointers to
    // these lists and writes into them, so they must live as long as it uses them.
    QStringList grandTotals{QString(), QString(), QString()};
    QList<QStringList> subTotals{{QString(), QString(), QString()}};
    eval.GrandTotals = &grandTotals;
    eval.SubTotals = &subTotals;
    eval.RegisterVariable(QStringLiteral("DBRow"), u'n', QStringLiteral("3"));
    // Puts the dataset on its second row, so the check after the table can tell whether the
    // searches for a column return to where they began.
    columns->First();
    columns->Next();
    RunTable({
        {"GetColNo({ AMOUNT })", "2", "trimmed, any case"},
        {"GetColNo(nosuch)", "0", ""},
        {"GetCell(amount,code,{ A1 })", "2500.00", "the last matching row, without separators"},
        {"GetCell(party,code,B2)", "Bolt Co", "the key cell is trimmed"},
        {"GetCell(amount,code,zz)", "", "no row"},
        {"GetRCell(party,2)", "Bolt Co", ""},
        {"GetRCell(amount,1)", "1000.00", ""},
        {"GetRCell(party,x)", "", "any error gives empty"},
        {"SetTotalValue(0,amount,{3,750.00})", "T", "grand total line"},
        {"SetTotalValue(1,party,{Sub})", "T", "sub-total line of level 1"},
        {"SetTotalValue(0,nosuch,1)", "F", "unknown column"},
    });
    EXPECT_EQ(columns->FieldByName(QStringLiteral("QueryColsid")).AsInteger(), 2) << "the dataset keeps its row";
    EXPECT_EQ(grandTotals, (QStringList{QString(), QStringLiteral("3,750.00"), QString()}));
    EXPECT_EQ(subTotals[0][0], QStringLiteral("Sub"));
    // SetTotalValue also registers the value under the column's name, so later expressions can use
    // it as a variable.
    EXPECT_EQ(eval.GetVariable(QStringLiteral("amount")), QStringLiteral("3,750.00"));

    // DBRow is registered again, now with a text. The call must fail before it writes anything, so
    // the 9 may not replace the grand total set earlier.
    eval.RegisterVariable(QStringLiteral("DBRow"), u'c', QStringLiteral("x"));
    trace.clear();
    EXPECT_EQ(Run(QStringLiteral("SetTotalValue(0,amount,9)")), QString()) << "DBRow holds no whole number";
    EXPECT_EQ(FunctionErrors().size(), 1);
    EXPECT_EQ(grandTotals[1], QStringLiteral("3,750.00"));
}

} // namespace
