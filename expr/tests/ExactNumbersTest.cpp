// Exact decimal arithmetic of the operators, inputs that must fail cleanly, functions at their edges and the
// nesting limit of Eval, through plain and prepared runs.
#include "expr/tests/EvalTestSupport.h"

#include "expr/EvalEvents.h"
#include "foundation/uGeneralFunctions.h"

#include <cmath>
#include <random>

namespace {

// One run as the tests compare it. After a plain failure value holds whatever text Result has at
// that moment, after a thrown prepared run it is empty, so tables with failing rows compare it
// only where success is expected.
struct Outcome
{
    bool ok;
    QString value;
};

// Both ways of evaluating are brought to one shape here: Evaluate reports failure by returning
// false, while Prepare and RunPrepared may also throw.
Outcome RunOnce(TEVAL &eval, const QString &text, bool prepared)
{
    // The members of a braced list are evaluated from left to right, so Result is read after
    // Evaluate has set it. As arguments of an ordinary function call the two would have no fixed
    // order.
    if (!prepared)
        return {eval.Evaluate(text), eval.Result.toString()};
    // An Exception from either step counts as a failed run. Other exception types pass through and
    // fail the test.
    try {
        const bool ok = eval.RunPrepared(eval.Prepare(text));
        return {ok, eval.Result.toString()};
    } catch (const Exception &) {
        return {false, QString()};
    }
}

TEST_F(EvalTest, DifferencesOfAmountsCarryNoBinaryNoise)
{
    Current().TraceOn = false;
    eval.RegisterVariable(QStringLiteral("a"), u'n', QStringLiteral("915.68"));
    eval.RegisterVariable(QStringLiteral("b"), u'n', QStringLiteral("914.99"));
    // The expected texts fix the number format as well as the value: quotients have 15 significant
    // digits, trailing zeros are dropped and small values get an exponent. 1/3*3 shows that the
    // quotient is rounded before it is used again: 0.333333333333333*3 is 0.999999999999999.
    // Division by zero succeeds with 0.
    const struct
    {
        const char *expression;
        const char *value;
    } cases[] = {
        {"915.68-914.99", "0.69"},
        {"a-b", "0.69"},
        {"(a-b)=0.69", "1"},
        {"0.1+0.2-0.3", "0"},
        {"1.1*1.1", "1.21"},
        {"(0.1+0.2)=0.3", "1"},
        {"1/3", "0.333333333333333"},
        {"1/3*3", "0.999999999999999"},
        {"12/12.30574", "0.975154683911735"},        // the exact quotient ...7354990 rounded once
        {"10/0.5", "20"},
        {"3.5/1.25", "2.8"},
        {"(0-7)/2", "-3.5"},
        {"1/8", "0.125"},
        {"100/3", "33.3333333333333"},
        {"2/3", "0.666666666666667"},
        {"1000000000000/0.001", "1000000000000000"},
        {"5/0", "0"},
        {"123456789.123*1000", "123456789123"},
        {"1234567890123456+0", "1234567890123456"},
        {"0.000012345*1", "1.2345e-05"},
    };
    for (const auto &c : cases) {
        // Every text goes through both routes, since a prepared run may reach its result another
        // way and must still give the same characters.
        for (bool prepared : {false, true}) {
            const Outcome o = RunOnce(eval, QString::fromLatin1(c.expression), prepared);
            EXPECT_TRUE(o.ok) << c.expression;
            EXPECT_EQ(o.value, QString::fromLatin1(c.value)) << c.expression << (prepared ? " prepared" : " plain");
        }
    }
    // 1,000 differences of nearby amounts: each is the difference of the cents.
    int wrong = 0;
    // The amounts are built from whole cents, so the expected difference comes from integer
    // arithmetic. For i = 9, x is 91901 and y is 91891: the text is 919.01-918.91 and the answer
    // 0.1.
    for (int i = 0; i < 1000; ++i) {
        const qint64 x = 91568 + i * 37;
        const qint64 y = x - (i % 97) - 1;
        // The cents are padded to two digits. Without that 919.01 would be written as 919.1, which
        // is another amount.
        const QString text = QStringLiteral("%1.%2-%3.%4")
                                 .arg(x / 100).arg(x % 100, 2, 10, QChar(u'0')).arg(y / 100).arg(y % 100, 2, 10, QChar(u'0'));
        const qint64 d = x - y;
        // The evaluator writes no trailing zeros, so 10 cents is expected as 0.1 and 11 cents as
        // 0.11.
        const QString expected = d % 100 == 0 ? QString::number(d / 100)
                                              : QString::number(double(d) / 100, 'f', d % 10 == 0 ? 1 : 2);
        const Outcome o = RunOnce(eval, text, true);
        // Mismatches are counted and checked once after the loop, so a general failure gives one
        // message and not a thousand.
        if (!o.ok || o.value != expected)
            ++wrong;
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(EvalTest, ResultsOfMoreThan15DigitsAreRoundedOnceFromTheirExactDecimal)
{
    Current().TraceOn = false;
    // 17*5311752791759862 is exactly 90299797459917654, whose first 15 digits round up to
    // 902997974599177. The nearest double is 90299797459917648, and rounding that to 15 digits
    // would give ...176, so going through a double first shows up as a wrong last digit.
    const struct
    {
        const char *expression;
        const char *value;
    } cases[] = {
        {"8323709855454380+0.2", "8323709855454380"},
        {"17*5311752791759862", "9.02997974599177e+16"},
        {"356.857+24668021722411998/10", "2466802172241560"},
        {"0-17*5311752791759862", "-9.02997974599177e+16"},
        {"999999999999999.5+0", "1000000000000000"},
        {"8323709855454380+1", "8323709855454381"},             // a whole number below 2^53 keeps its digits
        {"9007199254740991*9007199254740991", "8.11296384146067e+31"},
    };
    for (const auto &c : cases) {
        for (bool prepared : {false, true}) {
            const Outcome o = RunOnce(eval, QString::fromLatin1(c.expression), prepared);
            EXPECT_TRUE(o.ok) << c.expression;
            EXPECT_EQ(o.value, QString::fromLatin1(c.value)) << c.expression << (prepared ? " prepared" : " plain");
        }
    }
    // Products of a 16-digit whole number below 2^53 (an operand read exactly) and a small one, against the exact product rounded by hand: its
    // first 15 digits, the 16th deciding (halfway away from zero), written as a 15-digit double is; a product below
    // 2^53 with all its digits.
    std::mt19937_64 random(59);
    // The generator has a fixed seed, so a failure comes back with the same operands on the next
    // run.
    int wrong = 0;
    for (int i = 0; i < 300; ++i) {
        // The modulus is 2^53 less 10^15, which puts a between 10^15 and 2^53-1: 16 digits, and
        // still exact as a double.
        const qint64 a = 1000000000000000LL + qint64(random() % 8007199254740992ULL);
        const qint64 b = 2 + qint64(random() % 98);
        const __int128 product = __int128(a) * b;
        // The number is written in two parts because QString::number takes no __int128. The low
        // part is padded to three digits, otherwise a product ending in 007 would lose two of
        // them.
        const QString digits = QString::number(qint64(product / 1000)) + QString::number(qint64(product % 1000)).rightJustified(3, u'0');
        qint64 m = digits.left(15).toLongLong();
        // The product is at least 2*10^15, so it has 16 digits or more and index 15 exists.
        // Looking at this one digit is enough for rounding halfway away from zero.
        if (digits[15] >= u'5')
            ++m;
        // From 2^53 on, m is scaled back by the digits cut off: a product of 17 digits is m times
        // 100, written with 15 significant digits and so with an exponent.
        const QString expected = product < 9007199254740992LL   // a whole number below 2^53 keeps every digit
                                     ? digits
                                     : QString::number(double(m) * std::pow(10.0, double(digits.size() - 15)), 'g', 15);
        const QString expression = QStringLiteral("%1*%2").arg(a).arg(b);
        const Outcome o = RunOnce(eval, expression, true);
        if (!o.ok || o.value != expected) {
            // The first four mismatches are written out in full, the others are only counted.
            if (++wrong < 5)
                ADD_FAILURE() << expression.toStdString() << " gave " << o.value.toStdString() << ", not "
                              << expected.toStdString();
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(EvalTest, BadInputFailsOrAnswersWithoutCrashing)
{
    Current().TraceOn = false;
    // 500 brackets around a single 1 must still evaluate; with +1 behind them the answer is 2.
    const QString nested = QString(500, u'(') + u'1' + QString(500, u')');
    const QString longText = u'{' + QString(100000, u'x') + u'}';
    // 1e308*10 is beyond the largest double, about 1.8e308, and has to fail, not answer with
    // infinity. A text whose closing brace is missing runs to the end of the input, while a
    // closing brace without an opening one is an error.
    const struct
    {
        QString expression;
        bool ok;
        QString value;
    } cases[] = {
        {QStringLiteral("1e308*10"), false, {}},
        {QStringLiteral("1e308*1e308"), false, {}},
        {QStringLiteral("1e308+0"), true, QStringLiteral("1e+308")},
        {QStringLiteral("--5"), true, QStringLiteral("-5")},  // no unary minus: the operands missing read as empty
        {nested + QStringLiteral("+1"), true, QStringLiteral("2")},
        {longText, true, QString(100000, u'x')},
        {QStringLiteral("{abc"), true, QStringLiteral("abc")},
        {QStringLiteral("abc}"), false, {}},
    };
    for (const auto &c : cases) {
        for (bool prepared : {false, true}) {
            const Outcome o = RunOnce(eval, c.expression, prepared);
            EXPECT_EQ(o.ok, c.ok) << c.expression.left(40).toStdString() << (prepared ? " prepared" : " plain");
            // The value of a failed run is left out, because the plain and the prepared route
            // leave different texts behind.
            if (c.ok)
                EXPECT_EQ(o.value, c.value) << c.expression.left(40).toStdString();
        }
    }
}

// The typed run and the general run answer alike when a value is no clean number: the general run fails it.
TEST_F(EvalTest, TypedRunFallsBackOnValuesThatAreNoNumbers)
{
    Current().TraceOn = false;
    // RegisterVariable returns the position of the variable, which SetVariableAt needs further
    // down to change the value in place.
    const int q = eval.RegisterVariable(QStringLiteral("q"), u'n', QStringLiteral("2"));
    // This prepared expression is run twice with different values of q, which shows that the value
    // is read at the run and not when preparing.
    const int id = eval.Prepare(QStringLiteral("q*3"));
    ASSERT_TRUE(eval.RunPrepared(id));
    EXPECT_EQ(eval.Result.toString(), QStringLiteral("6"));
    eval.RegisterVariable(QStringLiteral("t"), u'c', QStringLiteral("1x"));
    const int bad = eval.Prepare(QStringLiteral("t*3"));
    // Preparing succeeds, since the text of t is first read as a number when the expression runs.
    // 1x is none, so the run throws.
    EXPECT_THROW(eval.RunPrepared(bad), Exception);
    // The type of the result is numeric even though the run ended in an exception.
    EXPECT_EQ(eval.LastType, QChar(u'n'));
    // The value is now empty while the type stays numeric. The expression prepared earlier must
    // take it as 0 and succeed, unlike the text 1x above.
    eval.SetVariableAt(q, u'n', QString());
    ASSERT_TRUE(eval.RunPrepared(id));
    EXPECT_EQ(eval.Result.toString(), QStringLiteral("0")) << "an empty number reads as 0";
}

} // namespace

namespace {

TEST_F(EvalTest, NumberAndDateFunctionsAtTheirEdges)
{
    Current().TraceOn = false;
    // RevConvert reads the decimals as loose units: 25.20 with packs of 2 is 25*2+20 = 70, and
    // 1.05 with packs of 12 is 12+5 = 17. Negative arguments are written as 0-1 because the
    // evaluator has no unary minus. The two rows with | hold the same operands in opposite order
    // and answer differently, so the operands must not be swapped.
    const struct
    {
        const char *expression;
        bool ok;
        const char *value;
        const char *why;
    } cases[] = {
        {"RevConvert(25.20,2)", true, "70", "25 packs of 2 and 20 units, not 69.9999999999999"},
        {"RevConvert(1.05,12)", true, "17", ""},
        {"Round(123.456,0-1)", true, "120", "to tens"},
        {"Round(125,0-1)", true, "130", "halfway away from zero"},
        {"Round(0-125,0-1)", true, "-130", "also for negatives"},
        {"Round(123.456,0-400)", true, "0", "far before the point"},
        {"Round(2.345,2)", true, "2.35", ""},
        {"ValidEncodeDate(2024,2,0-2147483648)", false, "", "the smallest day fails without overflowing"},
        {"ValidEncodeDate(2024,2,31)", true, "29/02/2024", "three days back at most"},
        {"{ 1 }&1", true, "1", "numeric & reads trimmed operands"},
        {"0|{ 1 }", true, "0", "text | compares the texts as they are"},
        {"{ 1 }|0", true, "1", "numeric | reads trimmed operands"},
    };
    for (const auto &c : cases) {
        for (bool prepared : {false, true}) {
            const Outcome o = RunOnce(eval, QString::fromLatin1(c.expression), prepared);
            EXPECT_EQ(o.ok, c.ok) << c.expression << (prepared ? " prepared" : " plain") << ": " << c.why;
            if (c.ok)
                EXPECT_EQ(o.value, QString::fromLatin1(c.value)) << c.expression << ": " << c.why;
        }
    }
    // RegVar stores the number as text, so a value too large for an integer type has to survive
    // being written and read again.
    ASSERT_TRUE(eval.Evaluate(QStringLiteral("RegVar({big},{n},1e20)")));
    EXPECT_EQ(eval.GetVariable(QStringLiteral("big")), QStringLiteral("1e+20")) << "the exponent is kept";
    // Reading the stored text back as a number proves that the exponent is understood and not just
    // kept: 1e20/1e19 is 10.
    ASSERT_TRUE(eval.Evaluate(QStringLiteral("big/1e19")));
    EXPECT_EQ(eval.Result.toString(), QStringLiteral("10"));
}

TEST_F(EvalTest, EvalThatEvaluatesItselfStopsWithAnError)
{
    Current().TraceOn = false;
    // The value of x is the text of the call itself, so evaluating it asks for the same evaluation
    // again without end. Only a limit on the depth can stop it before the stack runs out.
    eval.RegisterVariable(QStringLiteral("x"), u'c', QStringLiteral("Eval(x)"));
    EXPECT_FALSE(eval.Evaluate(QStringLiteral("Eval(x)")));
    EXPECT_EQ(eval.LastError, QStringLiteral("Expression nested too deeply in Eval"));
    // Preparing does not follow the nesting, so it succeeds here and the error comes from the run,
    // as an exception.
    const int id = eval.Prepare(QStringLiteral("Eval(x)"));
    EXPECT_THROW(eval.RunPrepared(id), Exception);
    // A nesting through a function that evaluates on the same evaluator stops too.
    eval.RegisterVariable(QStringLiteral("y"), u'c', QStringLiteral("inner(y)"));
    EXPECT_FALSE(eval.Evaluate(QStringLiteral("inner(y)")));
    // The same evaluator must still accept ordinary nesting after the stopped runs. If they left
    // their depth counted, these two levels would fail as well.
    EXPECT_TRUE(eval.Evaluate(QStringLiteral("Eval({Eval({1+1})})")));
    EXPECT_EQ(eval.Result.toString(), QStringLiteral("2"));
}

// A prepared run stops at its Eval call: the calls after it (boom, reduced after the Eval on its right) never run,
// while a plain evaluation runs them all.
TEST_F(EvalTest, PreparedRunStopsAtEval)
{
    Current().TraceOn = false;
    // The plain evaluation fails because it does call boom. It also records its calls, so the list
    // is cleared before the prepared run is watched.
    EXPECT_FALSE(eval.Evaluate(QStringLiteral("boom()+Eval({2*3})")));
    eval.calls.clear();
    const int id = eval.Prepare(QStringLiteral("boom()+Eval({2*3})"));
    bool ran = false;
    // An exception is caught here to report its message, and the assertion on ran then ends the
    // test.
    try {
        ran = eval.RunPrepared(id);
    } catch (const Exception &e) {
        ADD_FAILURE() << e.Message().toStdString();
    }
    ASSERT_TRUE(ran) << id;
    // The result is that of Eval alone: the addition to its left is not carried out.
    EXPECT_EQ(eval.Result.toString(), QStringLiteral("6"));
    EXPECT_EQ(eval.calls, QStringList{QStringLiteral("eval(2*3,,)")}) << "boom never runs";
}

} // namespace

namespace {

// The evaluator holds its script by pointer and does not own it. An event's block must therefore
// not leave that pointer on a list which its caller may destroy straight afterwards.
TEST_F(EvalTest, FiredEventLeavesNoReferenceToTheCallersScript)
{
    const QStringList kept = {QStringLiteral("{other}")};
    eval.Script = &kept;
    {
        // The script lives only in this inner scope. When the checks below run it is gone, and a
        // pointer still leading to it would dangle.
        const QStringList script = {QStringLiteral("{aftersave}"), QStringLiteral("x := 1+2")};
        ASSERT_TRUE(FireEvent(eval, script, QStringLiteral("aftersave")));
    }
    EXPECT_EQ(eval.GetVariable(QStringLiteral("x")), QStringLiteral("3"));
    // The addresses are compared, not the contents, so a copy with equal lines would not pass.
    EXPECT_EQ(eval.Script, &kept) << "the evaluator's own script is back once the block has run";
}

} // namespace

namespace {

TEST_F(EvalTest, EmptyDateArgumentsTakeTheFunctionsFallbacks)
{
    // ~e~ and blank braces both count as an empty argument. CTOD then answers with the date the
    // test runs under, the elapsed functions with 0, and AddToDate with 01/01/1990 without adding
    // the 5 days. Dates are read day first, so 1/2/2023 is the first of February.
    const struct
    {
        const char *expression;
        const char *value;
    } cases[] = {
        {"CTOD(~e~)", "15/03/2024"},                // today, not 01/01/1900
        {"CTOD({ })", "15/03/2024"},
        {"CTOD({1/2/2023})", "01/02/2023"},
        {"DaysElapsed(~e~,{01/01/2024})", "0"},
        {"DaysElapsed({01/01/2024},{})", "0"},
        {"DaysElapsed({01/01/2024},{11/01/2024})", "10"},
        {"TimeElapsed(~e~,{02/01/2005 12:05})", "0"},
        {"AddToDate(~e~,5)", "01/01/1990"},
        {"AddToDate({01/01/2024},~e~)", "01/01/2024"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(eval.Evaluate(QString::fromLatin1(c.expression))) << c.expression;
        EXPECT_EQ(eval.Result.toString(), QString::fromLatin1(c.value)) << c.expression;
    }
}

// The hand-written reader and writer of "dd/MM/yyyy" answer as Qt's format parser and writer.
TEST(ShortDates, HandReaderAndWriterAgreeWithQt)
{
    // The lists mix good parts with ones a simple reader easily takes by mistake: too many digits,
    // signs, a leading blank, zero, and days that exist in some months or years only, such as 29
    // February.
    const char *const days[] = {"1", "01", "001", "29", "30", "31", "32", "0", "+1", " 1", "x"};
    const char *const months[] = {"2", "02", "12", "13", "0", "-1"};
    const char *const years[] = {"2024", "2023", "1900", "0001", "9999", "24", "02024", "-2024", "0000"};
    int checked = 0;
    for (const char *d : days)
        for (const char *m : months)
            for (const char *y : years)
                for (const char *separator : {"/", "-"}) {
                    // The separator is used twice, so %4 appears twice. The first combination
                    // gives 1/2/2024.
                    const QString text = QStringLiteral("%1%4%2%4%3").arg(d, m, y, separator);
                    QDate ours;
                    const bool ok = ReadShortDate(text, ours);
                    const QDate qt = QDate::fromString(text, QStringLiteral("d/M/yyyy"));
                    EXPECT_EQ(ok, qt.isValid()) << text.toStdString();
                    // The dates are compared after failures too: a text that is refused must leave
                    // the date invalid, with no half-read day or month in it.
                    EXPECT_EQ(ours, qt) << text.toStdString();
                    ++checked;
                }
    // This guards the loops themselves. A list cut short by accident would otherwise let the test
    // pass with fewer texts.
    EXPECT_EQ(checked, 11 * 6 * 9 * 2);
    // The first and the last year are walked day by day, as the ends of the range are where
    // padding and limits matter. In between steps of 97 days keep the run short and still fall on
    // varying days and months.
    for (QDate d(1, 1, 1); d.year() <= 9999; d = d.addDays(d.year() < 2 || d.year() > 9998 ? 1 : 97))
        ASSERT_EQ(ShortDateText(d), d.toString(ShortDateFormat)) << d.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(ShortDateText(QDate(2024, 3, 5)), QStringLiteral("05/03/2024"));
}

} // namespace
