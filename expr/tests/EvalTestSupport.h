/*
 * Lets a test run expressions under fixed conditions and see both the answer and the way to it. A
 * case's variables go through RegisterAll into an evaluator, the expression is evaluated, and
 * Result and LastType are compared with the case. While it runs, TEVAL calls back into the
 * CallFunction override, which logs the call before it answers, so a test can check order and
 * arguments as well as the value. The clock, the dialog service and the trace switch live outside
 * the fixture, so they must be set before a test evaluates; the clock and the switch are put back
 * afterwards.
 */
#pragma once
// Shared pieces of the evaluator tests: a fixture with scripted dialogs, a fixed clock and captured trace lines,
// a test evaluator with recording functions, and the table of expression cases that plain and prepared runs
// must both answer.
#include "expr/UParse.h"
#include "foundation/CurrentValues.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <functional>
#include <vector>

// Functions f, g and h (numeric) and "boom" (throws) record their calls; "inner" evaluates its argument as another
// expression on the same evaluator while the call is running; "nargs" answers how many of its slots are non-empty.
class TestEval : public TEVAL
{
public:
    explicit TestEval(TVariant variant = TVariant::Runtime) : TEVAL(variant)
    {
        for (const char *name : {"f", "g", "h", "boom", "inner", "nargs"})
            RegisterFunction(QString::fromLatin1(name), u'n');
        // The type letter given here becomes the type of the call's result: upcase({,}) ends as c,
        // while nargs() ends as n.
        RegisterFunction(QStringLiteral("upcase"), u'c');
        RegisterFunction(QStringLiteral("runprep"), u'n');
    }

    QString CallFunction(const QString &Name, const TParamArray &Args, int Reserved) override
    {
        // Expressions may write a name in any case, but the comparisons below are with small
        // letters.
        const QString name = Name.toLower();
        // Logged before the dispatch, so a call that throws is recorded too. Three slots are
        // joined whether filled or not, which is why h(2) is logged as h(2,,); Args must therefore
        // hold at least three entries.
        calls.append(name + u'(' + QStringList(Args.begin(), Args.begin() + 3).join(u',') + u')');
        if (name == u"f" || name == u"g" || name == u"h") {
            // The name's weight plus the first argument, so results show which call fed which argument.
            const int weight = name == u"f" ? 100 : name == u"g" ? 10 : 1;
            // The second argument is added as well, and an empty or non-integer one counts as 0:
            // f(1) gives 100+1+0 = 101, f(11,3) gives 100+11+3 = 114.
            return QString::number(weight + Args[0].toInt() + Args[1].toInt());
        }
        // The exception makes the running Evaluate return false, with this text in LastError.
        if (name == u"boom")
            throw Exception(QStringLiteral("boom failed"));
        if (name == u"inner") {
            // A nested pass on this same object, started while the outer one is still waiting for
            // the answer; the outer pass must keep its own state intact. With a = 2,
            // inner({a*10})+a evaluates a*10 to 20 here and then goes on to 22.
            if (!Evaluate(Args[0]))
                throw Exception(LastError);
            // Result now holds the nested value, which goes back to the outer pass as text like
            // any function answer.
            return Result.toString();
        }
        if (name == u"nargs")
            return QString::number(std::count_if(Args.begin(), Args.end(), [](const QString &a) { return !a.isEmpty(); }));
        if (name == u"upcase")
            return Args[0].toUpper();
        // The argument is an id that Prepare returned, so a prepared expression can be run from
        // inside a call. A false return becomes an exception, because an answer text alone could
        // not tell the outer pass that it failed.
        if (name == u"runprep") {
            if (!RunPrepared(Args[0].toInt()))
                throw Exception(QStringLiteral("not prepared"));
            return Result.toString();
        }
        // Names not handled above go to the base class with their case as given, not the lowered
        // copy.
        return TEVAL::CallFunction(Name, Args, Reserved);
    }

    // Entries stand in the order the calls ran, not the order they are written in. The list grows
    // over evaluations, so a test clears it before checking a second expression.
    QStringList calls;
};

class EvalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dialogs.installAsService();
        // Date() answers from this clock, hence the fixed 15/03/2024 in the expected values.
        Clock::setFixed(QDateTime(QDate(2024, 3, 15), QTime(10, 30)));
        // The hook alone is not enough: with TraceOn false no lines are composed. The hook is set
        // on eval, so a test that builds another evaluator must attach its own to see its lines.
        Current().TraceOn = true;
        eval.SetTraceHook([this](const QString &line) { trace.append(line); });
    }
    // Both settings outlive the fixture object; left in place, they would give later tests the
    // fixed date and tracing switched on. TraceOn is set to false rather than to the value it had
    // before SetUp.
    void TearDown() override
    {
        Clock::reset();
        Current().TraceOn = false;
    }

    ScriptedDialogs dialogs;
    TestEval eval;
    QStringList trace;
};

// A variable as RegisterVariable takes it: name, type letter (n number, c text, d date) and value
// as text, even for numbers and dates.
struct Var
{
    const char *name;
    char type;
    const char *value;
};

// One expression with its variables; ok false means the evaluation must fail.
struct ExprCase
{
    // Plain char literals keep the table readable; users convert them with fromLatin1, so the
    // texts must stay within Latin-1.
    const char *expression;
    std::vector<Var> vars;
    bool ok;
    const char *value;
    // The letter expected in LastType after a successful run; v stands where no typed operand or
    // operation decided a type, as for the lone constant 5.
    char lastType;
    const char *why;
};

// Values pass through the evaluator's own cleaning on the way in, so an n variable given as
// 1,200.00 is stored as 1200.00. A name that is already registered keeps its old type, so cases
// should not share an evaluator.
inline void RegisterAll(TEVAL &eval, const std::vector<Var> &vars)
{
    for (const Var &v : vars)
        eval.RegisterVariable(QString::fromLatin1(v.name), QChar(v.type), QString::fromLatin1(v.value));
}

// Built once on the first call and then shared; being an inline function, it has one table for the
// whole program even when several test files include it.
inline const std::vector<ExprCase> &ExpressionCases()
{
    // Each row gives expression, variables, ok, value, type and reason. In 1>2>3 the right part
    // goes first: 2>3 is 0, then 1>0 is 1. The type of the last typed operand picks the operation:
    // 1+{5} joins texts to 15, {5}+1 adds to 6. For dates, 1/1/2001 and 01/01/2001 are different
    // texts, so = gives 0, yet the same day, so < gives 0 too.
    static const std::vector<ExprCase> cases = {
        // Priorities and associativity
        {"a+b>c", {{"a", 'n', "1"}, {"b", 'n', "2"}, {"c", 'n', "0"}}, true, "2", 'n', "relational binds tighter: 1+(2>0)"},
        {"(a+b)>c", {{"a", 'n', "1"}, {"b", 'n', "2"}, {"c", 'n', "0"}}, true, "1", 'n', "parentheses first"},
        {"2+3*4", {}, true, "14", 'n', "* before +"},
        {"10-4-3", {}, true, "3", 'n', "- associates to the left"},
        {"1>2>3", {}, true, "1", 'n', "relational operators associate to the right: 1>(2>3)"},
        {"1=1|0=1&0=0", {}, true, "1", 'n', "| looser than &"},
        {"  A + B ", {{"a", 'n', "1"}, {"b", 'n', "2"}}, true, "3", 'n', "blanks and names in any case"},
        // Numbers
        {"7/0", {}, true, "0", 'n', "division by zero gives 0"},
        {"0-5", {}, true, "-5", 'n', "a negative number is written 0-5"},
        {"-5", {}, true, "5", 'n', "no unary minus: the lone operand becomes the left one"},
        {"5", {}, true, "5", 'v', "a lone numeric constant leaves the type untyped"},
        {"1/4+2", {}, true, "2.25", 'n', "fractions without trailing zeros"},
        {"1/3", {}, true, "0.333333333333333", 'n', "15 significant digits"},
        {"(0.1+0.2)=0.3", {}, true, "1", 'n', "results are compared as their 15-digit text reads"},
        {"1234567890123456+0", {}, true, "1234567890123456", 'n', "16-digit identifiers keep every digit"},
        {"amt+1", {{"amt", 'n', "1,200.00"}}, true, "1201", 'n', "numeric values lose their group separators"},
        {"x=null", {{"x", 'n', "0"}}, true, "1", 'n', "null reads as 0 in a numeric comparison"},
        {"abc+1", {}, false, "", 'n', "a name that is no variable fails the number conversion"},
        {"{12a}*2", {}, false, "", 'n', "text that is no number fails a numeric operation"},
        {"1$2", {}, true, "", 'n', "$ has no meaning on numbers"},
        // Character text
        {"{ab}+{cd}", {}, true, "abcd", 'c', "literals run together"},
        {"{b}${abc}", {}, true, "1", 'c', "containment"},
        {"{x}${abc}", {}, true, "0", 'c', "no containment"},
        {"{b}>{a}", {}, true, "1", 'c', "character codes"},
        {"{B}>{a}", {}, true, "0", 'c', "case-sensitive: B sorts before a"},
        {"s1=s2", {{"s1", 'c', "null"}, {"s2", 'c', ""}}, true, "1", 'c', "null text equals an empty value"},
        {"{a}-{b}", {}, true, "", 'c', "- has no meaning on text"},
        {"1+{5}", {}, true, "15", 'c', "the last typed operand (text) decides"},
        {"{5}+1", {}, true, "6", 'n', "the last typed operand (number) decides"},
        {"{a,b}", {}, true, "a,b", 'c', "a comma inside braces belongs to the literal"},
        {"{{x}}", {}, true, "{x}", 'c', "a doubly braced literal keeps its inner braces"},
        {"{abc", {}, true, "abc", 'v', "an unclosed literal takes the rest of the text"},
        {"upcase({,})", {}, true, ",", 'c', "a literal comma is an argument, not a separator"},
        {"e", {{"e", 'c', "   "}}, true, "", 'c', "a blank value is the empty value"},
        // Dates
        {"d1=d2", {{"d1", 'd', "  /  /    "}, {"d2", 'd', ""}}, true, "1", 'd', "empty mask and empty both read as 01/01/1900"},
        {"e2-e1", {{"e1", 'd', "01/01/2005"}, {"e2", 'd', "15/01/2005"}}, true, "14", 'd', "difference in days"},
        {"e2>e1", {{"e1", 'd', "01/01/2005"}, {"e2", 'd', "15/01/2005"}}, true, "1", 'd', "later date"},
        {"da=db", {{"da", 'd', "1/1/2001"}, {"db", 'd', "01/01/2001"}}, true, "0", 'd', "= compares the date texts"},
        {"da<db", {{"da", 'd', "1/1/2001"}, {"db", 'd', "01/01/2001"}}, true, "0", 'd', "< compares the days"},
        {"e1+5", {{"e1", 'd', "01/01/2005"}}, false, "", 'n', "the constant pushed last makes it numeric"},
        {"5+e1", {{"e1", 'd', "01/01/2005"}}, false, "", 'd', "the date pushed last: 5 is no date"},
        // Calls
        {"f(g(1),h(2))", {}, true, "114", 'n', "inner results become arguments"},
        {"nargs()", {}, true, "0", 'n', "empty parentheses pass empty arguments"},
        {"nargs(1,,3)", {}, true, "2", 'n', "two commas in a row give an empty argument"},
        {"f (1)", {}, true, "101", 'n', "blanks between a name and its ( are allowed"},
        {"Date()", {}, true, "15/03/2024", 'd', "today from the program's clock"},
        {"Date", {}, false, "", 'v', "a function name without parentheses fails"},
        {"Eval({1+2})", {}, true, "3", 'n', "Eval evaluates its value again"},
        {"nofunc(1)+1", {}, false, "", 'n', "an unknown function name is an operand that is no number"},
        {"boom()", {}, false, "", 'v', "an error of a function fails the evaluation"},
        {"inner({a*10})+a", {{"a", 'n', "2"}}, true, "22", 'n', "a call may evaluate on the same evaluator"},
        // Faults
        {"}", {}, false, "", 'v', "a } without { fails"},
        {"1+2)", {}, false, "", 'n', "more ) than ( fails"},
        {"", {}, true, "", 'v', "an empty expression has an empty value"},
    };
    return cases;
}
