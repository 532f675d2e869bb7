// Column totals add amounts as exact decimals; amount formats never write an exponent.
#include "expr/tests/DocEvalTestSupport.h"

namespace {

// The same totals are asked of a grid on the screen and then of stored rows, because the functions
// take their amounts from either place and both must add exactly.
TEST_F(DocEvalTest, ColumnTotalsAreExactInBothSettings)
{
    // A column of 0.1, 0.2 and -0.3: the binary sum leaves 5.55111512312578e-17.
    MemoryGridFrame amounts{{{QStringLiteral("Key"), u'C'}, {QStringLiteral("Amt"), u'N'}, {QStringLiteral("Ok"), u'C'}},
                            {{QStringLiteral("k"), QStringLiteral("0.1"), QStringLiteral("T")},
                             {QStringLiteral("k"), QStringLiteral("0.2"), QStringLiteral("T")},
                             {QStringLiteral("k"), QStringLiteral("-0.3"), QStringLiteral("T")}}};
    QList<IGridFrame *> screen{&amounts};
    eval.SetFrames(&screen);
    // With binary addition the total would be 5.55111512312578e-17, and formatamount, cutting that
    // text after two decimals, would show 5.55. An exact 0 gives 0.00 on the Dr side. The names
    // are written in small letters though the columns are not, so the lookup ignores case.
    RunTable({
        {"Total(amt)", "0", "grid column"},
        {"Sum(key,{k},amt)", "0", "grid rows of a key"},
        {"SumTill(key,{k},amt,3)", "0", "grid rows up to 3"},
        {"formatamount(Total(amt),2,t,,Cr,Dr)", "0.00 Dr", "a zero total is no amount of 5.55"},
    });

    store.DefineField(QStringLiteral("amt"), u'n', 2, 3);
    store.DefineField(QStringLiteral("ok"), u'c', 2, 4);
    // The first three amounts cancel out and the last two leave 0.69, so the total of five rows is
    // 0.69 and that of the first three is 0.
    const char *values[] = {"0.1", "0.2", "-0.3", "915.68", "-914.99"};
    // Stored rows count from 1 while the array counts from 0.
    for (int row = 1; row <= 5; ++row) {
        store.StoreFieldByName(QStringLiteral("amt"), row, QString::fromLatin1(values[row - 1]));
        store.StoreFieldByName(QStringLiteral("ok"), row, QStringLiteral("T"));
    }
    UseStore();
    // The last argument of getroundoff is the step in hundredths. Five rows give 0.69, the next
    // multiple of 0.05 is 0.70, and so 0.01 is missing; three rows give 0, which is a multiple
    // already.
    RunTable({
        {"Total(amt)", "0.69", "stored rows"},
        {"SumTill(item,{bolt},amt,3)", "-0.2", "0.1 and -0.3 of the bolt rows"},
        {"getroundoff(amt,ok,3,5)", "0", "0 rounded to 5 hundredths needs nothing"},
        {"getroundoff(amt,ok,5,5)", "0.01", "0.69 to 0.70"},
    });
}

TEST_F(DocEvalTest, AmountFormatsWriteAllDigitsAndNoExponent)
{
    // Rounding to 15 digits would turn 99999999999999.99 into 100000000000000, so the formats have
    // to work on the full decimal. 0.000012345 is otherwise written as 1.2345e-05, which must not
    // be cut to 1.23. The side follows the sign of the amount before cutting: 0-0.005 shows as
    // 0.00 and is still Cr.
    RunTable({
        {"formatamount(10000000000000000,2,t,t,Cr,Dr)", "10,000,000,000,000,000.00 Dr", "1e16 with every digit"},
        {"formatamount(0-0.005,2,f,,Cr,Dr)", "0.00 Cr", "cut, not rounded; the sign still names the side"},
        {"formatamount(99999999999999.99,2,f,,Cr,Dr)", "99999999999999.99 Dr", "16 significant digits kept"},
        {"formatamount(0.000012345,2,f,,Cr,Dr)", "0.00 Dr", "a small amount is no 1.23"},
        {"formataccamount(10000000000000000,0,f,,l,Cr)", "10000000000000000 cr", ""},
        {"formatamount({00012.50},1,f,,Cr,Dr)", "12.5 Dr", "leading zeros dropped"},
    });
}

} // namespace

namespace {

TEST_F(DocEvalTest, TreeIdentifiersAndPaddingAtTheirEdges)
{
    // This is a text of one character whose code is 0, not an empty text, so the padding functions
    // do receive a fill character.
    eval.RegisterVariable(QStringLiteral("zero"), u'c', QString(QChar(u'\0')));
    // Twice 1073741825 is 2147483650, just above the largest 32-bit integer 2147483647, and a
    // wrapped value could pass as a valid level. Twice -1073741824 still fits, but is negative.
    RunTable({
        {"Maketreeid({ab},1073741825)", "", "a level whose double overflows 32 bits is no level of the text"},
        {"Maketreeid({ab},0-1073741824)", "", ""},
        {"pad({ab},4,zero)", "ab  ", "the character of code 0 fills with blanks"},
        {"leftpad({ab},4,zero)", "  ab", ""},
    });
    // The two bad levels each record an error besides their empty result, while padding with code
    // 0 counts as normal and records none.
    EXPECT_EQ(FunctionErrors().size(), 2) << FunctionErrors().join(u'|').toStdString();
}

} // namespace

namespace {

// The designer's reduced library: the functions up to SetTotalValue less five, "null" arguments empty, errors
// silent.
TEST_F(DocEvalTest, DesignerLibraryHasItsFunctionsAndArgumentRule)
{
    TKorvexEVAL designer(TEVAL::TVariant::Designer);
    // Both evaluators look at the same frames, so a different answer comes from the library and
    // not from the data.
    designer.SetFrames(&frames);
    QStringList designerTrace;
    designer.SetTraceHook([&](const QString &line) { designerTrace.append(line); });
    // The hook is set on both, so the designer's empty answer to FormatSQLResult cannot be put
    // down to a hook that is not there.
    for (TKorvexEVAL *e : {&eval, &designer})
        e->OnFormatSqlResult = [](const QString &, const QString &, QString &value) { value = QStringLiteral("f"); };
    // A failed evaluation gets a text of its own. An empty expected value thus means that the
    // evaluation succeeded with nothing.
    const auto run = [](TKorvexEVAL &e, const char *expression) {
        return e.Evaluate(QString::fromLatin1(expression)) ? e.Result.toString() : QStringLiteral("<failed>");
    };
    const struct
    {
        const char *expression;
        const char *runtime;
        const char *designer;
    } cases[] = {
        {"Total(qty)", "5", "5"},
        {"GetCost()", "1", "1"},
        {"GetMax(qty)", "4", "4"},
        {"GetMin(rate)", "3", ""},                  // left out: no function, so the name is an operand
        {"FormatSQLResult(a,b)", "f", ""},          // registered after SetTotalValue
        {"Trim(NULL)", "NULL", ""},                 // "null" in any case is an empty argument
        {"SubStr(Null,1,2)", "", ""},
        {"SetTotalValue(0,amount,1)", "", ""},     // fails without DBRow: empty
    };
    for (const auto &c : cases) {
        EXPECT_EQ(run(eval, c.expression), QString::fromLatin1(c.runtime)) << c.expression << " runtime";
        EXPECT_EQ(run(designer, c.expression), QString::fromLatin1(c.designer)) << c.expression << " designer";
    }
    EXPECT_TRUE(designerTrace.isEmpty()) << "the designer's errors leave no trace line";
    EXPECT_FALSE(FunctionErrors().isEmpty()) << "the runtime's do";
}

} // namespace
