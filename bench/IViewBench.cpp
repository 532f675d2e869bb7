// An IView run as the result window runs it (wrap mode on, no view) against a bare sqlite3_step loop over the same
// SELECT that reads every column.
//
// The IView: 10 columns over a table of N rows, 7 read from the SQL (a group text, three texts, three numbers) and
// 3 computed by value expressions, one subtotal level on the group with a footer, and a grand total. The run is
// the engine's whole run: the SQL opened and fetched, every row evaluated, written into the grid with its wrap
// writer, the footers and the grand total. For 10k, 100k and 1M rows each side runs once; the line after each
// size gives the ratio of their times and the process's peak memory so far.
#include "BenchHome.h"
#include "foundation/CurrentValues.h"
#include "platform/TDatabase.h"
#include "query/ResultGrid.h"
#include "query/uKorvexQuery.h"
#include "testing/docs/IViewFixture.h"

#include <QGuiApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

namespace {

IViewFixture *g_fx = nullptr;
std::map<int, double> g_ours, g_bare;
std::map<int, long> g_oursRows, g_bareRows, g_peak;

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

void Ours(benchmark::State &state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        ResultGrid grid;
        TKorvexQuery engine;
        engine.DatabaseName = IViewFixture::DatabaseName;
        engine.GridFont = QFont(QStringLiteral("DejaVu Sans"), 9);
        engine.SetGrid(&grid);
        engine.SetQueryName(QStringLiteral("bench ") + QString::number(n));
        const auto start = std::chrono::steady_clock::now();
        engine.RunQuery();
        g_ours[n] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        g_oursRows[n] = engine.ValueRowCount;
        g_peak[n] = PeakMegabytes();
        if (!grid.Tag(grid.RowCount() - 1).contains(QLatin1String("[GT]")))
            throw std::runtime_error("the run wrote no grand total");
    }
}

void Bare(benchmark::State &state)
{
    const int n = int(state.range(0));
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(g_fx->Db().FilePath()).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK)
        throw std::runtime_error("bare open");
    for (auto _ : state) {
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
        g_bare[n] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        g_bareRows[n] = rows;
    }
    sqlite3_close_v2(db);
}

} // namespace

int main(int argc, char **argv)
{
    BenchHome home;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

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
        benchmark::RegisterBenchmark("Ours/IViewRun", Ours)->Arg(n)->Iterations(1)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("Reference/SelectLoop", Bare)->Arg(n)->Iterations(1)->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    for (int n : sizes) {
        if (!g_ours.count(n) || !g_bare.count(n))
            continue;
        std::printf("\n%d rows: ours %.3f s (%ld value rows), reference %.3f s (%ld rows), peak memory %ld MB\n", n,
                    g_ours[n], g_oursRows[n], g_bare[n], g_bareRows[n], g_peak[n]);
        std::printf("Ours / Reference = %.1f\n", g_ours[n] / g_bare[n]);
    }
    return 0;
}
