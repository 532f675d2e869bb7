// An IView run as the result window runs it (wrap mode on, no view) against a bare sqlite3_step loop over the same
// SELECT that reads every column; and the result window's sort and group of a filled grid against a plain
// std::stable_sort of the same keys.
//
// The IView: 10 columns over a table of N rows, 7 read from the SQL (a group text, three texts, three numbers) and
// 3 computed by value expressions, one subtotal level on the group with a footer, and a grand total. The run is
// the engine's whole run: the SQL opened and fetched, every row evaluated, written into the grid with its wrap
// writer, the footers and the grand total. For 10k, 100k and 1M rows each side first runs once, in a process that
// has not run it yet (its memory still to be taken from the system, its statements still to be prepared): that run
// is reported apart. Then the two sides run in turn, seven times at 10k rows, five at 100k and three at 1M, as the
// result window runs an IView in a program that has been at work: each pair of runs sees the machine as it is then.
// The ratio given is of the medians of all runs of all repetitions, beside the process's peak memory so far. The
// step loop is a fair floor: no run can show the rows without reading each column of each row once, and it does
// only that, with no grid, no number formatting, no totals.
//
// SortGrid and GroupGrid: grids of 10k and 100k value rows in 100 blocks (each closed by a subtotal row), keyed by a
// text, a number (two decimals, digit groups) or a date column. SortGrid sorts every block by the key; GroupGrid
// groups the rows by the key (a tenth of the rows share each key text). The reference reads the same keys and
// stable-sorts them per block with the same order (a case-blind collator for texts), writing nothing back: the
// least any sort of those keys must do. Each line gives the time per row; from 10k to 100k rows it may grow no faster
// than n log n in the block size.
#include "BenchHome.h"
#include "RunTimes.h"
#include "foundation/CurrentValues.h"
#include "platform/TDatabase.h"
#include "query/ResultGrid.h"
#include "query/uKorvexQuery.h"
#include "query/uPQSortAndGroup.h"
#include "testing/docs/IViewFixture.h"

#include <QCollator>
#include <QDate>
#include <QGuiApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

namespace {

IViewFixture *g_fx = nullptr;
std::map<int, double> g_oursFirst, g_bareFirst;
RunTimes g_pairs; // every run of the pairs, "ours N" and "bare N"
std::map<int, long> g_oursRows, g_bareRows, g_peak;
std::map<int, double> g_gridBytes, g_gridLiveChars; // what the filled grid holds, per value row

QString Table(int n)
{
    return QStringLiteral("D") + QString::number(n);
}
QString Select(int n)
{
    return QStringLiteral("select * from ") + Table(n) + QStringLiteral(" order by GRP, ID");
}

// The rows, written by SQLite itself: 1,000 groups, texts of 8 to 20 characters, numbers with two decimals.
void MakeTable(int n)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(g_fx->Db().FilePath()).constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK)
        throw std::runtime_error("bare open");
    sqlite3_busy_timeout(db, 10000);
    const std::string t = Table(n).toStdString();
    const std::string sql = "CREATE TABLE " + t
        + " (ID Integer PRIMARY KEY, GRP Text(10), T1 Text(20), T2 Text(20), T3 Text(20), N1 Double, N2 Double, N3 Double);"
          "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < "
        + std::to_string(n) + ") INSERT INTO " + t
        + " SELECT x, printf('G%04d', x % 1000), printf('item %d', x), printf('description %d', x * 7), "
          "printf('w%d', x % 97), (x % 1000) / 4.0, (x % 313) * 1.25, (x % 17) + 0.5 FROM c;";
    char *error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
        throw std::runtime_error(error ? error : "bare fill");
    sqlite3_close_v2(db);
}

void DefineIView(int n)
{
    IViewFixture::IView &v = g_fx->NewIView(QStringLiteral("bench ") + QString::number(n));
    v.Report.GrandTotal = QStringLiteral("True");
    TSQL &sql = v.AddSql(QStringLiteral("rows"), Select(n));
    v.AddColumn(QStringLiteral("grp"), QStringLiteral("Character"), &sql, 60);
    v.AddColumn(QStringLiteral("t1"), QStringLiteral("Character"), &sql, 100);
    v.AddColumn(QStringLiteral("t2"), QStringLiteral("Character"), &sql, 140);
    v.AddColumn(QStringLiteral("t3"), QStringLiteral("Character"), &sql, 60);
    for (const char *name : {"n1", "n2", "n3"}) {
        TReportCol &c = v.AddColumn(QString::fromLatin1(name), QStringLiteral("Numeric"), &sql, 80);
        c.Decimals = 2;
        c.ApplyComma = true;
        c.DisplayTotal = QStringLiteral("True");
    }
    const char *const expressions[][2] = {{"e1", "n1 * 2"}, {"e2", "n2 + n3"}, {"e3", "n1 - n3 / 2"}};
    for (const auto &e : expressions) {
        TReportCol &c = v.AddColumn(QString::fromLatin1(e[0]), QStringLiteral("Numeric"), nullptr, 80);
        c.Expression = QString::fromLatin1(e[1]);
        c.Decimals = 2;
        c.DisplayTotal = QStringLiteral("True");
    }
    v.AddBlock(QStringLiteral("grp"), QString(), QStringLiteral("Total {grp}"));
    g_fx->Save(v);
}

long PeakMegabytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

// One run of the IView into a new grid; answers its time.
double RunOurs(int n)
{
    ResultGrid grid;
    TKorvexQuery engine;
    engine.DatabaseName = IViewFixture::DatabaseName;
    engine.GridFont = QFont(QStringLiteral("DejaVu Sans"), 9);
    engine.SetGrid(&grid);
    engine.SetQueryName(QStringLiteral("bench ") + QString::number(n));
    const auto start = std::chrono::steady_clock::now();
    engine.RunQuery();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    g_oursRows[n] = engine.ValueRowCount;
    g_gridBytes[n] = double(grid.HeldBytes()) / n;
    g_gridLiveChars[n] = double(grid.LiveCharacters()) / n;
    if (!grid.Tag(grid.RowCount() - 1).contains(QLatin1String("[GT]")))
        throw std::runtime_error("the run wrote no grand total");
    return seconds;
}

// One pass of the bare loop over the SELECT; answers its time.
double RunBare(sqlite3 *db, int n)
{
    const auto start = std::chrono::steady_clock::now();
    sqlite3_stmt *s = nullptr;
    const QByteArray sql = Select(n).toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    long rows = 0;
    double sum = 0;
    size_t bytes = 0;
    const int columns = sqlite3_column_count(s);
    while (sqlite3_step(s) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < columns; ++c) {
            if (sqlite3_column_type(s, c) == SQLITE_TEXT)
                bytes += size_t(sqlite3_column_bytes(s, c)) + (sqlite3_column_text(s, c) ? 1 : 0);
            else
                sum += sqlite3_column_double(s, c);
        }
    }
    sqlite3_finalize(s);
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(bytes);
    g_bareRows[n] = rows;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The two sides in turn: the first run of each apart, then pairs of runs.
void Pairs(benchmark::State &state)
{
    const int n = int(state.range(0));
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(g_fx->Db().FilePath()).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK)
        throw std::runtime_error("bare open");
    // The first runs only in the first repetition: the later ones run in a process that has run them.
    if (!g_oursFirst.count(n)) {
        g_oursFirst[n] = RunOurs(n);
        g_bareFirst[n] = RunBare(db, n);
    }
    for (auto _ : state) {
        g_pairs.Add("ours " + std::to_string(n), RunOurs(n));
        g_peak[n] = PeakMegabytes();
        g_pairs.Add("bare " + std::to_string(n), RunBare(db, n));
    }
    sqlite3_close_v2(db);
}

// ---- Sort and group

const char *const KeyKinds[] = {"text", "number", "date"};
constexpr int Blocks = 100;
TKorvexQuery *g_sortEngine = nullptr;
RunTimes g_sortOurs, g_sortReference;

std::string SortCase(const char *what, int kind, int n)
{
    return std::string(what) + " " + KeyKinds[kind] + " " + std::to_string(n);
}

// Grid columns: mark, key text, amount, date, tag. Value rows "[v]", each block closed by a "[ST1]" row.
ResultGrid SortGridOf(int n, int distinct)
{
    ResultGrid g;
    const int perBlock = n / Blocks;
    g.SetColCount(5);
    g.SetFixedRows(1);
    g.SetRowCount(1 + Blocks * (perBlock + 1) + 1);
    for (int c = 0; c < 5; ++c)
        g.SetColWidth(c, 60);
    quint32 seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    int row = 1;
    for (int b = 0; b < Blocks; ++b) {
        for (int i = 0; i < perBlock; ++i, ++row) {
            const quint32 r = next();
            g.SetCell(1, row, QStringLiteral("Item %1").arg(distinct > 0 ? int(r % quint32(distinct)) : int(r % 1000000)));
            g.SetCell(2, row, TKorvexQuery::FormatNumber(QString::number(double(r % 10000000) / 100.0, 'f', 2), 2, true));
            g.SetCell(3, row, QDate(2000, 1, 1).addDays(int(r % 9000)).toString(QStringLiteral("dd/MM/yyyy")));
            g.SetTag(row, QStringLiteral("[v]"));
        }
        g.SetCell(1, row, QStringLiteral("Total"));
        g.SetTag(row++, QStringLiteral("[b][ST1]"));
    }
    return g;
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void SortOurs(benchmark::State &state)
{
    const int kind = int(state.range(0)), n = int(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        ResultGrid grid = SortGridOf(n, 0);
        TPQSortAndGroupIV sorter(*g_sortEngine);
        sorter.LineSpacing = false;
        sorter.Descending = false;
        sorter.SortColumn = kind + 1;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        sorter.SortGrid(grid);
        g_sortOurs.Add(SortCase("SortGrid", kind, n), Seconds(start));
    }
}

void GroupOurs(benchmark::State &state)
{
    const int kind = int(state.range(0)), n = int(state.range(1));
    const char *const names[] = {"key", "amount", "dt"};
    for (auto _ : state) {
        state.PauseTiming();
        ResultGrid grid = SortGridOf(n, n / 10);
        TPQSortAndGroupIV sorter(*g_sortEngine);
        sorter.LineSpacing = false;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        sorter.GroupGrid(grid, QString::fromLatin1(names[kind]));
        g_sortOurs.Add(SortCase("GroupGrid", kind, n), Seconds(start));
    }
}

// The keys of every block read and stable-sorted with the sort's own order, nothing written back.
void SortReference(benchmark::State &state, const char *what, int distinct)
{
    const int kind = int(state.range(0)), n = int(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        const ResultGrid grid = SortGridOf(n, distinct);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        size_t checksum = 0;
        for (int first = 1; first < grid.RowCount() - 1;) {
            int last = first;
            while (last < grid.RowCount() && grid.Tag(last) == QLatin1String("[v]"))
                ++last;
            if (kind == 0) {
                std::vector<QString> keys;
                for (int r = first; r < last; ++r)
                    keys.push_back(grid.Cell(1, r));
                std::stable_sort(keys.begin(), keys.end(),
                                 [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
                checksum += keys.empty() ? 0 : size_t(keys.front().size());
            } else if (kind == 1) {
                std::vector<double> keys;
                for (int r = first; r < last; ++r)
                    keys.push_back(QString(grid.Cell(2, r)).remove(u',').toDouble());
                std::stable_sort(keys.begin(), keys.end());
                checksum += keys.empty() ? 0 : size_t(keys.front());
            } else {
                std::vector<QDate> keys;
                for (int r = first; r < last; ++r)
                    keys.push_back(QDate::fromString(grid.Cell(3, r), QStringLiteral("dd/MM/yyyy")));
                std::stable_sort(keys.begin(), keys.end());
                checksum += keys.empty() ? 0 : size_t(keys.front().day());
            }
            first = last + 1;
        }
        benchmark::DoNotOptimize(checksum);
        g_sortReference.Add(SortCase(what, kind, n), Seconds(start));
    }
}

void DefineSortIView()
{
    g_fx->Exec(QStringLiteral("CREATE TABLE SORTED (KEY Text(20), AMOUNT Double, DT Date)"));
    IViewFixture::IView &v = g_fx->NewIView(QStringLiteral("sort bench"));
    TSQL &sql = v.AddSql(QStringLiteral("rows"), QStringLiteral("select * from SORTED"));
    v.AddColumn(QStringLiteral("key"), QStringLiteral("Character"), &sql, 60);
    TReportCol &amount = v.AddColumn(QStringLiteral("amount"), QStringLiteral("Numeric"), &sql, 80);
    amount.Decimals = 2;
    amount.ApplyComma = true;
    v.AddColumn(QStringLiteral("dt"), QStringLiteral("Date/Time"), &sql, 80);
    g_fx->Save(v);
}

} // namespace

int main(int argc, char **argv)
{
    BenchHome home;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    // The result window runs in a program whose font database was loaded when its first window showed: it is
    // loaded here, before the timed runs, and not inside the first of them.
    benchmark::DoNotOptimize(QFontMetricsF(QFont(QStringLiteral("DejaVu Sans"), 9)).horizontalAdvance(u'W'));

    IViewFixture fx;
    g_fx = &fx;
    Current().TraceOn = false;
    // KORVEX_BENCH_MAX_ROWS leaves out the sizes above it.
    const int maxRows = qEnvironmentVariableIsSet("KORVEX_BENCH_MAX_ROWS")
        ? qEnvironmentVariableIntValue("KORVEX_BENCH_MAX_ROWS") : 1000000;
    std::vector<int> sizes;
    for (int n : {10000, 100000, 1000000})
        if (n <= maxRows)
            sizes.push_back(n);
    for (int n : sizes) {
        MakeTable(n);
        DefineIView(n);
    }
    fx.Db().Checkpoint();

    for (int n : sizes) {
        const int runs = n >= 1000000 ? 3 : (n >= 100000 ? 5 : 7);
        benchmark::RegisterBenchmark("OursAndReference/IViewRunAndSelectLoop", Pairs)
            ->Arg(n)
            ->Iterations(runs)
            ->Unit(benchmark::kMillisecond);
    }

    DefineSortIView();
    TKorvexQuery sortEngine;
    sortEngine.DatabaseName = IViewFixture::DatabaseName;
    ResultGrid sortRunGrid;
    sortEngine.SetGrid(&sortRunGrid);
    sortEngine.SetQueryName(QStringLiteral("sort bench"));
    sortEngine.RunQuery();
    g_sortEngine = &sortEngine;
    const int sortSizes[] = {10000, 100000};
    for (int kind = 0; kind < 3; ++kind)
        for (int n : sortSizes) {
            benchmark::RegisterBenchmark("Ours/SortGrid", SortOurs)->Args({kind, n})->Iterations(1)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("Reference/SortKeys", SortReference, "SortGrid", 0)
                ->Args({kind, n})->Iterations(1)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("Ours/GroupGrid", GroupOurs)->Args({kind, n})->Iterations(1)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("Reference/GroupKeys", SortReference, "GroupGrid", n / 10)
                ->Args({kind, n})->Iterations(1)->Unit(benchmark::kMillisecond);
        }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    for (int n : sizes) {
        const std::string ours = "ours " + std::to_string(n), bare = "bare " + std::to_string(n);
        if (!g_pairs.Has(ours) || !g_pairs.Has(bare))
            continue;
        std::printf("\n%d rows, median runs: ours %.3f s (%ld value rows), reference %.3f s (%ld rows), peak memory "
                    "%ld MB; first runs: ours %.3f s, reference %.3f s\n",
                    n, g_pairs.Median(ours), g_oursRows[n], g_pairs.Median(bare), g_bareRows[n], g_peak[n],
                    g_oursFirst[n], g_bareFirst[n]);
        std::printf("the filled grid holds %.0f bytes a value row (%.0f characters of texts in use)\n", g_gridBytes[n],
                    g_gridLiveChars[n]);
        PrintRatio("IView run of " + std::to_string(n) + " rows against the step loop", g_pairs.Median(ours),
                   g_pairs.Median(bare), g_pairs.Count(ours));
    }
    for (const char *what : {"SortGrid", "GroupGrid"})
        for (int kind = 0; kind < 3; ++kind) {
            for (int n : sortSizes) {
                const std::string c = SortCase(what, kind, n);
                if (!g_sortOurs.Has(c) || !g_sortReference.Has(c))
                    continue;
                const double ours = g_sortOurs.Median(c), reference = g_sortReference.Median(c);
                std::printf("\n%s by %s, %d value rows: ours %.3f us/row, reference %.3f us/row\n", what,
                            KeyKinds[kind], n, 1e6 * ours / n, 1e6 * reference / n);
                PrintRatio(std::string(what) + " by " + KeyKinds[kind] + ", " + std::to_string(n) + " rows", ours,
                           reference, g_sortOurs.Count(c));
            }
            const std::string small = SortCase(what, kind, 10000), large = SortCase(what, kind, 100000);
            // Blocks are sorted apart: n log n in the block size allows log(1000) / log(100) more per row.
            if (g_sortOurs.Has(small) && g_sortOurs.Has(large) && g_sortReference.Has(small) && g_sortReference.Has(large))
                std::printf("%s by %s: time per row grows %.2f times from 10k to 100k rows, the reference's %.2f "
                            "(n log n allows %.2f)\n",
                            what, KeyKinds[kind], (g_sortOurs.Median(large) / 100000) / (g_sortOurs.Median(small) / 10000),
                            (g_sortReference.Median(large) / 100000) / (g_sortReference.Median(small) / 10000),
                            std::log(100000.0 / Blocks) / std::log(10000.0 / Blocks));
        }
    std::fflush(stdout);
    return 0;
}
