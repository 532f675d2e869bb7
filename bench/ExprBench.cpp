// The expression evaluator in one run: parse-and-evaluate and prepared evaluation of a fixed set of numeric
// expressions with variables, the same set in muparser and as native lambdas, a text-and-date set and a 10-line
// assignment script. At the end it prints the ratios ours/muparser and ours/native per evaluation, of the medians
// when run with --benchmark_repetitions. muparser is a fair floor for a run-time evaluator: it parses once to byte
// code and evaluates in doubles with no exactness rules, so it does less per evaluation than any exact evaluator.
#include "expr/UParse.h"

#include <benchmark/benchmark.h>
#include <muParser.h>

#include <QString>
#include <QStringList>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Written so that both languages read them alike: no unary minus, no relational operators, no zero divisors.
const std::array<const char *, 6> NumericSet = {
    "a+b*c",
    "(a+b)*(c-d)/e",
    "a*a+b*b-c*c",
    "(a-b)/(c+d)*e+1.5",
    "a/b+c/d+e/2",
    "((a+1)*(b+2)-(c+3))/(d+4)",
};

struct Vars
{
    // These give 12.25, 47.5, -35.1875, 1.625, 6.55 and about 0.7708 for NumericSet in order; the
    // first is 3.5 + 1.25*7.
    double a = 3.5, b = 1.25, c = 7, d = 2, e = 0.5;
};

// Entry i must be the same formula as NumericSet[i], because CheckAgreement pairs the two by
// index. The calls go through std::function, so the native time includes an indirect call per
// formula and is not that of bare inlined arithmetic.
const std::array<std::function<double(const Vars &)>, 6> NativeSet = {
    [](const Vars &v) { return v.a + v.b * v.c; },
    [](const Vars &v) { return (v.a + v.b) * (v.c - v.d) / v.e; },
    [](const Vars &v) { return v.a * v.a + v.b * v.b - v.c * v.c; },
    [](const Vars &v) { return (v.a - v.b) / (v.c + v.d) * v.e + 1.5; },
    [](const Vars &v) { return v.a / v.b + v.c / v.d + v.e / 2; },
    [](const Vars &v) { return ((v.a + 1) * (v.b + 2) - (v.c + 3)) / (v.d + 4); },
};

// Rows of an IView: the values arrive as text.
const std::array<std::array<const char *, 5>, 4> Rows = {{
    {"3.5", "1.25", "7", "2", "0.5"},
    {"12", "4.75", "0.3", "8", "2.5"},
    {"100.01", "3", "9.99", "1.5", "4"},
    {"0.7", "0.2", "15", "6", "1.25"},
}};

// The order is shared by position with the values array in Ours and with the columns of Rows;
// changing one alone would bind values to the wrong names.
const char *const VarNames[] = {"a", "b", "c", "d", "e"};

// An evaluator made ready before timing starts: vars keeps what RegisterVariable returned, for
// SetVariableAt, and ids what Prepare returned, for RunPrepared.
struct Ours
{
    TEVAL eval;
    std::array<int, 5> vars{};
    std::vector<int> ids;

    Ours()
    {
        const Vars v;
        const double values[] = {v.a, v.b, v.c, v.d, v.e};
        // QString::number keeps six significant digits by default. The present values survive that
        // exactly, but 1.2345678 would arrive as 1.23457 and CheckAgreement would fail, as the
        // native side uses the full double.
        for (int i = 0; i < 5; ++i)
            vars[size_t(i)] = eval.RegisterVariable(QString::fromLatin1(VarNames[i]), u'n', QString::number(values[i]));
        for (const char *expression : NumericSet)
            ids.push_back(eval.Prepare(QString::fromLatin1(expression)));
    }
};

// The parsers hold addresses inside this object's own v. A copied or moved Mu would have parsers
// that still point at the old object's values, so it is built in place and stays there.
struct Mu
{
    Vars v;
    // The braces still choose the count constructor, since a number does not convert to
    // mu::Parser: this makes six default parsers.
    std::vector<mu::Parser> parsers{NumericSet.size()};

    Mu()
    {
        for (size_t i = 0; i < NumericSet.size(); ++i) {
            // DefineVar stores the address, not the value, so each Eval reads what v holds at that
            // moment.
            parsers[i].DefineVar("a", &v.a);
            parsers[i].DefineVar("b", &v.b);
            parsers[i].DefineVar("c", &v.c);
            parsers[i].DefineVar("d", &v.d);
            parsers[i].DefineVar("e", &v.e);
            // Setting the text does not finish the work: muparser builds its byte code in the
            // first Eval and reuses it in later ones.
            parsers[i].SetExpr(NumericSet[i]);
        }
    }
};

// The three implementations must agree before their times mean anything.
void CheckAgreement()
{
    Ours ours;
    Mu mu;
    const Vars v;
    for (size_t i = 0; i < NumericSet.size(); ++i) {
        if (!ours.eval.RunPrepared(ours.ids[i]))
            throw std::runtime_error("prepared run failed");
        const double prepared = ours.eval.Result.toString().toDouble();
        if (!ours.eval.Evaluate(QString::fromLatin1(NumericSet[i])))
            throw std::runtime_error("evaluation failed");
        const double plain = ours.eval.Result.toString().toDouble();
        const double native = NativeSet[i](v);
        const double muValue = mu.parsers[i].Eval();
        // The tolerance is relative for large results and absolute below 1: 47.5 may differ by
        // 4.75e-11, 0.7708 by 1e-12. Exact equality would be too strict, because the
        // implementations may round intermediate steps differently.
        const auto close = [native](double x) { return std::fabs(x - native) <= 1e-12 * std::max(1.0, std::fabs(native)); };
        if (!close(prepared) || !close(plain) || !close(muValue))
            throw std::runtime_error(std::string("results differ for ") + NumericSet[i]);
    }
}

void OursParseAndEvaluate(benchmark::State &state)
{
    Ours ours;
    QStringList texts;
    for (const char *expression : NumericSet)
        texts << QString::fromLatin1(expression);
    for (auto _ : state)
        for (const QString &text : texts) {
            ours.eval.Evaluate(text);
            benchmark::DoNotOptimize(ours.eval.Result);
        }
    state.SetItemsProcessed(state.iterations() * qint64(NumericSet.size()));
}

void OursPrepared(benchmark::State &state)
{
    Ours ours;
    for (auto _ : state)
        for (int id : ours.ids) {
            ours.eval.RunPrepared(id);
            benchmark::DoNotOptimize(ours.eval.Result);
        }
    state.SetItemsProcessed(state.iterations() * qint64(NumericSet.size()));
}

// The IView case: every row brings new value texts, then every column expression runs.
void OursPreparedNewRow(benchmark::State &state)
{
    Ours ours;
    std::array<std::array<QString, 5>, Rows.size()> rows;
    for (size_t r = 0; r < Rows.size(); ++r)
        for (size_t i = 0; i < 5; ++i)
            rows[r][i] = QString::fromLatin1(Rows[r][i]);
    size_t row = 0;
    for (auto _ : state) {
        // An iteration is five variable updates followed by six runs; since only the runs count as
        // items, the time per evaluation also carries its share of the updates.
        for (size_t i = 0; i < 5; ++i)
            ours.eval.SetVariableAt(ours.vars[i], u'n', rows[row][i]);
        row = (row + 1) % rows.size();
        for (int id : ours.ids) {
            ours.eval.RunPrepared(id);
            benchmark::DoNotOptimize(ours.eval.Result);
        }
    }
    state.SetItemsProcessed(state.iterations() * qint64(NumericSet.size()));
}

void MuparserParseAndEvaluate(benchmark::State &state)
{
    // Declared before parser because parser keeps pointers into mu.v; only v is used here, and the
    // six parsers inside mu stay idle.
    Mu mu;
    mu::Parser parser;
    parser.DefineVar("a", &mu.v.a);
    parser.DefineVar("b", &mu.v.b);
    parser.DefineVar("c", &mu.v.c);
    parser.DefineVar("d", &mu.v.d);
    parser.DefineVar("e", &mu.v.e);
    for (auto _ : state)
        for (const char *expression : NumericSet) {
            // A new expression discards the byte code, so the following Eval has to parse again.
            // That is what sets this loop apart from MuparserPrepared.
            parser.SetExpr(expression);
            benchmark::DoNotOptimize(parser.Eval());
        }
    state.SetItemsProcessed(state.iterations() * qint64(NumericSet.size()));
}

void MuparserPrepared(benchmark::State &state)
{
    Mu mu;
    for (auto _ : state)
        for (mu::Parser &parser : mu.parsers)
            benchmark::DoNotOptimize(parser.Eval());
    state.SetItemsProcessed(state.iterations() * qint64(NumericSet.size()));
}

void Native(benchmark::State &state)
{
    Vars v;
    for (auto _ : state) {
        // Makes the compiler assume v may have changed. Otherwise it could take the inputs as
        // constants, compute the six results once and leave nothing to time.
        benchmark::DoNotOptimize(v);
        for (const auto &f : NativeSet)
            benchmark::DoNotOptimize(f(v));
    }
    state.SetItemsProcessed(state.iterations() * qint64(NumericSet.size()));
}

// Text and date expressions, our evaluator only.
const std::array<const char *, 6> TextDateSet = {
    "{Mr }+name+{ }+surname",
    "name${ABCDEFGHIJ}",
    "due-posted",
    "due>posted&name#{}",
    "Date()-posted",
    "code=Eval({code})",
};

TEVAL &TextDateEvaluator(TEVAL &eval)
{
    eval.RegisterVariable(QStringLiteral("name"), u'c', QStringLiteral("CDE"));
    eval.RegisterVariable(QStringLiteral("surname"), u'c', QStringLiteral("Fenn"));
    eval.RegisterVariable(QStringLiteral("code"), u'c', QStringLiteral("X-17"));
    // 15/05/2024 can only be read day first, which makes this 1 April 2024 and puts due 44 days
    // after posted.
    eval.RegisterVariable(QStringLiteral("posted"), u'd', QStringLiteral("01/04/2024"));
    eval.RegisterVariable(QStringLiteral("due"), u'd', QStringLiteral("15/05/2024"));
    return eval;
}

void OursTextDateParseAndEvaluate(benchmark::State &state)
{
    TEVAL eval;
    TextDateEvaluator(eval);
    QStringList texts;
    for (const char *expression : TextDateSet)
        texts << QString::fromLatin1(expression);
    for (auto _ : state)
        for (const QString &text : texts) {
            eval.Evaluate(text);
            benchmark::DoNotOptimize(eval.Result);
        }
    state.SetItemsProcessed(state.iterations() * qint64(TextDateSet.size()));
}

void OursTextDatePrepared(benchmark::State &state)
{
    TEVAL eval;
    TextDateEvaluator(eval);
    std::vector<int> ids;
    for (const char *expression : TextDateSet)
        ids.push_back(eval.Prepare(QString::fromLatin1(expression)));
    for (auto _ : state)
        for (int id : ids) {
            eval.RunPrepared(id);
            benchmark::DoNotOptimize(eval.Result);
        }
    state.SetItemsProcessed(state.iterations() * qint64(TextDateSet.size()));
}

// Date operators on date variables, prepared: the goal is at most twice the prepared numeric set.
const std::array<const char *, 6> DateSet = {
    "due-posted", "due>posted", "posted<due", "due#posted", "due=posted", "posted-due",
};

// DateSet has as many expressions as NumericSet, and main divides whole iteration times; an entry
// added to one set alone would distort that ratio.
void OursDatePrepared(benchmark::State &state)
{
    TEVAL eval;
    TextDateEvaluator(eval);
    std::vector<int> ids;
    for (const char *expression : DateSet)
        ids.push_back(eval.Prepare(QString::fromLatin1(expression)));
    for (auto _ : state)
        for (int id : ids) {
            eval.RunPrepared(id);
            benchmark::DoNotOptimize(eval.Result);
        }
    state.SetItemsProcessed(state.iterations() * qint64(DateSet.size()));
}

// One prepared expression run over and over, its text read each time as an IView cell would.
void PreparedSingle(benchmark::State &state, const char *expression)
{
    TEVAL eval;
    TextDateEvaluator(eval);
    const int id = eval.Prepare(QString::fromLatin1(expression));
    for (auto _ : state) {
        eval.RunPrepared(id);
        // toString lies inside the timed part for both single-expression benchmarks, so their
        // ratio compares evaluation plus text conversion.
        benchmark::DoNotOptimize(eval.Result.toString());
    }
}

void OursUpperPrepared(benchmark::State &state)
{
    PreparedSingle(state, "Upper(name)");
}

void OursLoneVariablePrepared(benchmark::State &state)
{
    PreparedSingle(state, "name");
}

void OursScript10Lines(benchmark::State &state)
{
    TEVAL eval;
    TextDateEvaluator(eval);
    // With qty 12 and rate 145.75 the script's arithmetic gives amount 1749, discount 34.98, net
    // 1714.02, tax 308.5236 and total 2022.5436; days is 44, so late compares 44>30.
    eval.RegisterVariable(QStringLiteral("qty"), u'n', QStringLiteral("12"));
    eval.RegisterVariable(QStringLiteral("rate"), u'n', QStringLiteral("145.75"));
    const QStringList script = {
        QStringLiteral("{aftersave}"),
        QStringLiteral("amount := qty*rate"),
        QStringLiteral("// discount on large orders"),
        QStringLiteral("discount := amount/100*2"),
        QStringLiteral("net := amount-discount"),
        QStringLiteral("tax := net*0.18"),
        QStringLiteral("total := net+tax"),
        QStringLiteral("label := {Invoice for }+name"),
        QStringLiteral("days := due-posted"),
        QStringLiteral("late := days>30"),
        QStringLiteral("aftersavestatus := {t}"),
        QStringLiteral("{afterdelete}"),
    };
    // Only the address is handed over, so script must stay alive and in place while eval runs it.
    eval.Script = &script;
    for (auto _ : state) {
        eval.RunScript(1);
        benchmark::DoNotOptimize(eval.Result);
    }
    // Nine of the twelve entries are assignments; the two section marks and the // line are not
    // counted as items.
    state.SetItemsProcessed(state.iterations() * 9);
}

// main looks the results up by these function names as strings, so a renamed benchmark drops out
// of the printed ratios without an error. The nanosecond unit matters too: GetAdjustedRealTime
// answers in the benchmark's own unit, and main prints the figures as ns.
BENCHMARK(OursParseAndEvaluate)->Unit(benchmark::kNanosecond);
BENCHMARK(MuparserParseAndEvaluate)->Unit(benchmark::kNanosecond);
BENCHMARK(OursPrepared)->Unit(benchmark::kNanosecond);
BENCHMARK(OursPreparedNewRow)->Unit(benchmark::kNanosecond);
BENCHMARK(MuparserPrepared)->Unit(benchmark::kNanosecond);
BENCHMARK(Native)->Unit(benchmark::kNanosecond);
BENCHMARK(OursTextDateParseAndEvaluate)->Unit(benchmark::kNanosecond);
BENCHMARK(OursTextDatePrepared)->Unit(benchmark::kNanosecond);
BENCHMARK(OursDatePrepared)->Unit(benchmark::kNanosecond);
BENCHMARK(OursUpperPrepared)->Unit(benchmark::kNanosecond);
BENCHMARK(OursLoneVariablePrepared)->Unit(benchmark::kNanosecond);
BENCHMARK(OursScript10Lines)->Unit(benchmark::kNanosecond);

// Keeps each benchmark's time per iteration (ns) beside the console output.
class RecordingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // With --benchmark_repetitions the median stands for the benchmark.
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            // Single repetitions of a repeated benchmark match neither branch, so only their
            // median is kept. That one is stored under function_name because benchmark_name()
            // would append _median to an aggregate, and main's lookups would miss it.
            if (run.run_type == Run::RT_Iteration && run.repetitions <= 1)
                perIteration[run.benchmark_name()] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                perIteration[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> perIteration;
};

} // namespace

int main(int argc, char **argv)
{
    // Runs before anything is timed. Its exceptions are not caught, so a disagreement ends the
    // program without printing a single figure.
    CheckAgreement();
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const auto &t = reporter.perIteration;
    const auto ratio = [&](const char *ours, const char *other) {
        const auto a = t.find(ours), b = t.find(other);
        // A --benchmark_filter can leave either side out; then the line is skipped. The last test
        // keeps a zero time from becoming a divisor.
        if (a == t.end() || b == t.end() || b->second <= 0)
            return;
        // Both sides do six evaluations per iteration, so the count cancels in the ratio and is
        // divided out only for the ns figures: 600 ns against 150 ns prints 4.0 with 100.0 and
        // 25.0.
        std::printf("%-30s / %-26s = %8.1f   (%.1f ns / %.1f ns per evaluation)\n", ours, other, a->second / b->second,
                    a->second / NumericSet.size(), b->second / NumericSet.size());
    };
    std::printf("\nRatios per evaluation of the numeric set:\n");
    ratio("OursPrepared", "MuparserPrepared");
    ratio("OursPreparedNewRow", "MuparserPrepared");
    ratio("OursParseAndEvaluate", "MuparserParseAndEvaluate");
    ratio("OursPrepared", "Native");
    ratio("OursPreparedNewRow", "Native");
    ratio("OursParseAndEvaluate", "Native");

    // The three figures with goals: prepared numeric set against muparser (at most 5), prepared date set against
    // the prepared numeric set (at most 2), prepared Upper(name) against a lone variable (at most 3).
    const auto goal = [&](const char *what, const char *ours, const char *reference) {
        const auto a = t.find(ours), b = t.find(reference);
        if (a == t.end() || b == t.end() || b->second <= 0)
            return;
        std::printf("\n%s (%s against %s)\nOurs / Reference = %.1f\n", what, ours, reference, a->second / b->second);
    };
    goal("Prepared numeric set against muparser", "OursPrepared", "MuparserPrepared");
    goal("Prepared numeric set with new texts every row against muparser", "OursPreparedNewRow", "MuparserPrepared");
    goal("Prepared date set against the prepared numeric set", "OursDatePrepared", "OursPrepared");
    goal("Prepared Upper(name) against a lone variable", "OursUpperPrepared", "OursLoneVariablePrepared");
    benchmark::Shutdown();
    std::fflush(stdout);
    return 0;
}
