// A tree query over an account tree of 50,050 nodes (50 groups of 10 groups of 99 accounts): expanding one top
// group and collapsing it again, each a fill of the grid from the tree SQL's rows that are already fetched, against
// a bare sqlite3_step loop over the same SELECT reading MLEVEL and MPARENT of every row (one pass over the rows, as
// the fill's walk makes it). Also the drawing of a screen of 40 tree cells. The reference is a fair floor: a fill
// cannot do less than read each row's level and parent once, and the reference does only that, with no grid.
// Printed as "Ours / Reference = x" of the medians of all repetitions.
#include "BenchHome.h"
#include "RunTimes.h"
#include "foundation/CurrentValues.h"
#include "platform/TDatabase.h"
#include "query/ResultGrid.h"
#include "query/UTreeKorvexQuery.h"
#include "testing/docs/IViewFixture.h"

#include <QFile>
#include <QGuiApplication>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

IViewFixture *g_fx = nullptr;
TTreeKorvexQuery *g_engine = nullptr;
RunTimes g_times;
int g_expandedRows = 0;
const char *Select = "select * from MASTER where MLEVEL > 0 order by MTREEID";

std::string Code(int i)
{
    return std::string{char('A' + i / 26), char('A' + i % 26)};
}

// The rows, written by SQLite itself in one transaction.
void MakeTree()
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(g_fx->Db().FilePath()).constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK)
        throw std::runtime_error("bare open");
    sqlite3_busy_timeout(db, 10000);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO MASTER (MASTERID, MNAME, MTREEID, MLEVEL, MPARENT, MNSIBBLESTR, MNOOFCHILD, MSTATUS) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &insert, nullptr);
    const std::string filler = "\x01\x01";
    double id = 100;
    auto row = [&](double key, const std::string &name, const std::string &path, int level, double parent,
                   const std::string &flags, int children, const char *status) {
        sqlite3_bind_double(insert, 1, key);
        sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        std::string full = path;
        while (full.size() < 8)
            full += filler;
        sqlite3_bind_text(insert, 3, full.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 4, level);
        sqlite3_bind_double(insert, 5, parent);
        sqlite3_bind_text(insert, 6, flags.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 7, children);
        sqlite3_bind_text(insert, 8, status, -1, SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db));
        sqlite3_reset(insert);
    };
    for (int a = 0; a < 50; ++a) {
        const double top = ++id;
        const std::string pa = Code(a);
        const std::string fa = a < 49 ? "1" : "0";
        row(top, "Group " + std::to_string(a), pa, 1, 0, fa, 10, "g");
        for (int b = 0; b < 10; ++b) {
            const double mid = ++id;
            const std::string fb = (b < 9 ? "1" : "0") + fa;
            row(mid, "Group " + std::to_string(a) + "." + std::to_string(b), pa + Code(b), 2, top, fb, 99, "g");
            for (int c = 0; c < 99; ++c)
                row(++id, "Account " + std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c),
                    pa + Code(b) + Code(c), 3, mid, (c < 98 ? "1" : "0") + fb, 0, "a");
        }
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
}

void DefineIView()
{
    IViewFixture::IView &v = g_fx->NewIView(QStringLiteral("tree bench"));
    TSQL &s = v.AddSql(QStringLiteral("Tree"), QString::fromLatin1(Select));
    s.TreeQuery = QStringLiteral("True");
    s.PrimaryField = QStringLiteral("MNAME");
    v.AddColumn(QStringLiteral("mname"), QStringLiteral("Character"), &s, 200);
    v.AddColumn(QStringLiteral("mlevel"), QStringLiteral("Numeric"), &s).Hidden = QStringLiteral("True");
    v.AddColumn(QStringLiteral("mnsibblestr"), QStringLiteral("Character"), &s).Hidden = QStringLiteral("True");
    v.AddColumn(QStringLiteral("masterid"), QStringLiteral("Numeric"), &s).Hidden = QStringLiteral("True");
    g_fx->Save(v);
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A double click on the row of the 26th top group.
void Toggle()
{
    ResultGrid &grid = *g_engine->Grid();
    for (int r = grid.FixedRows(); r < grid.RowCount(); ++r)
        if (grid.Cell(1, r) == QLatin1String("Group 25")) {
            grid.SetCurrentCell(1, r);
            break;
        }
    g_engine->GridDblClick();
}

void Expand(benchmark::State &state)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Toggle();
        g_times.Add("expand", Seconds(start));
        g_expandedRows = g_engine->Grid()->RowCount();
        // A screen of rows drawn: each tree cell looks its node up once.
        const auto draw = std::chrono::steady_clock::now();
        for (int r = 20; r < 60; ++r)
            benchmark::DoNotOptimize(g_engine->TreeGrid().DrawTreeCell(1, r, QSize(200, 20)));
        g_times.Add("draw", Seconds(draw));
        const auto collapse = std::chrono::steady_clock::now();
        Toggle();
        g_times.Add("collapse", Seconds(collapse));
    }
}

void Bare(benchmark::State &state)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        sqlite3 *db = nullptr;
        sqlite3_open_v2(QFile::encodeName(g_fx->Db().FilePath()).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, Select, -1, &st, nullptr);
        int level = -1, parent = -1;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            const std::string name = sqlite3_column_name(st, c);
            if (name == "MLEVEL")
                level = c;
            if (name == "MPARENT")
                parent = c;
        }
        double sum = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            sum += sqlite3_column_int(st, level) + sqlite3_column_double(st, parent);
        benchmark::DoNotOptimize(sum);
        sqlite3_finalize(st);
        sqlite3_close_v2(db);
        g_times.Add("bare", Seconds(start));
    }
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
    MakeTree();
    DefineIView();
    fx.Db().Checkpoint();

    ResultGrid grid; // made before the engine, so that the engine closes first and keeps its place from it
    TTreeKorvexQuery engine;
    engine.DatabaseName = IViewFixture::DatabaseName;
    engine.SetGrid(&grid);
    engine.SetQueryName(QStringLiteral("tree bench"));
    engine.RunQuery();
    g_engine = &engine;
    // The first toggle after a run indexes the nodes once; the timed ones after it do not.
    Toggle();
    Toggle();

    benchmark::RegisterBenchmark("Ours/ExpandAndCollapse", Expand)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Reference/SelectLoop", Bare)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double expand = g_times.Median("expand"), bare = g_times.Median("bare");
    std::printf("\n50,050 nodes: expand %.2f ms (%d grid rows), collapse %.2f ms, 40 tree cells drawn %.3f ms, "
                "reference pass %.2f ms\n",
                1e3 * expand, g_expandedRows, 1e3 * g_times.Median("collapse"), 1e3 * g_times.Median("draw"), 1e3 * bare);
    PrintRatio("Expand of a top group against one pass over the tree SQL's rows", expand, bare, g_times.Count("expand"));
    std::fflush(stdout);
    return 0;
}
