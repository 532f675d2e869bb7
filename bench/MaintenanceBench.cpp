// The maintenance runs on a company of 20,000 documents of five grid rows (the standard type of the document tests):
//   postmdmap of two master types, an item master fed by the grid (sum, count and largest rate) and an account tree
//   of 2,000 nodes fed by the header amount with the tree roll-up, against the same totals written through the
//   sqlite3 C API by one hand-written "UPDATE ... SET f = (SELECT COALESCE(SUM(...),0) ...)" per field and one per
//   tree level;
//   fixtree on a tree of 2,000 nodes (saved once through the tree store) against one pass of plain SQL that reads
//   every row in path order and writes its tree columns (path, sibling marks, descendant count, ancestors, last
//   child, the summed amount) back with one prepared UPDATE, and empties and refills the closure table, in one
//   transaction.
// Both references are fair floors: they write the same columns of the same rows through the C API and leave out
// only the work of finding the values (the repair's walk, the engine's definitions). Both sides of each pair run on
// the same file; the totals of both postmdmap sides are compared afterwards. Printed as the seconds of each and
// "Ours / Reference = x" of the medians of all repetitions.
#include "BenchHome.h"
#include "RunTimes.h"
#include "docstore/tests/DocTypeFixture.h"
#include "docstore/tests/TreeFixture.h"
#include "exchange/TreeRepair.h"
#include "exchange/uReUpdateObj.h"
#include "platform/TransactionGuard.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <map>
#include <stdexcept>
#include <string>

namespace {

const int Documents = qEnvironmentVariableIsSet("KORVEX_BENCH_DOCUMENTS") ? qEnvironmentVariableIntValue("KORVEX_BENCH_DOCUMENTS")
                                                                          : 20000;
constexpr int Lines = 5;
constexpr int Items = 200;
constexpr int Groups = 20, SubGroups = 4, Nodes = 2000; // level-1 groups, level-2 groups under each, all nodes

DocTypeFixture *g_fx = nullptr;
RunTimes g_seconds; // by name, every repetition
int g_leaves = 0;

sqlite3 *Handle()
{
    return g_fx->Db().Handle();
}

void Exec(const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(Handle(), sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "error";
        sqlite3_free(error);
        throw std::runtime_error(message + " in " + sql);
    }
}

void Rule(int key, const QString &master, const QString &table, const QString &search, const QString &link,
          const QString &column, const QString &detail, const QString &code, const QString &tree)
{
    g_fx->Exec("insert into UPDATEDETAILS (Updatedetailsid, Transid, MasterFieldName, DetailFieldName, MasterTable, "
               "UpdateType, MasterSearchField, Masterid, MasterLinkField, TreeUpdate) values (:k, 'SI', :c, :d, :t, :u, "
               ":s, :m, :l, :tr)",
               {{"k", key}, {"c", column}, {"d", detail}, {"t", table}, {"u", code}, {"s", search}, {"m", master},
                {"l", link}, {"tr", tree}});
}

// The company: item master, account tree (its leaves are the parties), rules, documents.
void Fill()
{
    DocTypeFixture &fx = *g_fx;
    fx.Install(DocTypeFixture::StandardType());
    fx.Exec("update TRANSDEFMASTER set docdatefield = 'docdate' where transid = 'SI'");
    if (fx.Count("CONTROL") == 0)
        fx.Exec("insert into CONTROL (controlid, finyrst) values (1, '2026-04-01')");
    else
        fx.Exec("update CONTROL set finyrst = '2026-04-01'");
    fx.Exec("Create Table [ITEMMAST] (ITEMMASTid Double, code Text(30), qtyin Double, lines Double, maxrate Double, "
            "Constraint QPKITEMMASTid Primary Key(ITEMMASTid))");
    fx.Exec("Create Table [ACCT] (ACCTid Double, mstatus Text(1), MLEVEL Integer, MPARENT Double, MPARENT1 Double, "
            "MPARENT2 Double, MPARENT3 Double, bal Double, Constraint QPKACCTid Primary Key(ACCTid))");
    int key = 1000000;
    for (const char *f : {"qtyin", "lines", "maxrate"})
        fx.Exec("insert into [PARAMETERS] (Parameterid, Transid, Name, Type, Decimals) values (:k, 'IM', :n, 'n', 2)",
                {{"k", ++key}, {"n", f}});
    fx.Exec("insert into [PARAMETERS] (Parameterid, Transid, Name, Type, Decimals, UpdateParents) values (:k, 'AC', 'bal', 'n', 2, 'T')",
            {{"k", ++key}});
    Rule(++key, "IM", "ITEMMAST", "code", "item", "qtyin", "qty", "0", "F");
    Rule(++key, "IM", "ITEMMAST", "code", "item", "lines", "", "4", "F");
    Rule(++key, "IM", "ITEMMAST", "code", "item", "maxrate", "rate", "2", "F");
    Rule(++key, "AC", "ACCT", "default", "party", "bal", "amount", "0", "T");

    Exec("BEGIN IMMEDIATE");
    sqlite3_stmt *st = nullptr;
    auto prepare = [&](const char *sql) {
        sqlite3_finalize(st);
        if (sqlite3_prepare_v2(Handle(), sql, -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(Handle()));
    };
    auto step = [&] {
        if (sqlite3_step(st) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(Handle()));
        sqlite3_reset(st);
    };
    prepare("insert into ITEMMAST (ITEMMASTid, code, qtyin, lines, maxrate) values (?, ?, 0, 0, 0)");
    for (int i = 1; i <= Items; ++i) {
        sqlite3_bind_int(st, 1, i);
        const std::string code = "Item " + std::to_string(i);
        sqlite3_bind_text(st, 2, code.c_str(), -1, SQLITE_TRANSIENT);
        step();
    }
    // Ids 1..20 level-1 groups, 21..100 level-2 groups, the rest leaves spread over the level-2 groups.
    prepare("insert into ACCT (ACCTid, mstatus, MLEVEL, MPARENT, MPARENT1, MPARENT2, MPARENT3, bal) values (?, ?, ?, ?, ?, ?, 0, 0)");
    auto node = [&](int id, const char *status, int level, int parent, int p1, int p2) {
        sqlite3_bind_int(st, 1, id);
        sqlite3_bind_text(st, 2, status, -1, SQLITE_STATIC);
        sqlite3_bind_int(st, 3, level);
        sqlite3_bind_int(st, 4, parent);
        sqlite3_bind_int(st, 5, p1);
        sqlite3_bind_int(st, 6, p2);
        step();
    };
    for (int g = 1; g <= Groups; ++g)
        node(g, "g", 1, 0, 0, 0);
    for (int s = 0; s < Groups * SubGroups; ++s)
        node(Groups + 1 + s, "g", 2, 1 + s / SubGroups, 1 + s / SubGroups, 0);
    const int firstLeaf = Groups + Groups * SubGroups + 1;
    g_leaves = Nodes - firstLeaf + 1;
    for (int id = firstLeaf; id <= Nodes; ++id) {
        const int sub = Groups + 1 + (id - firstLeaf) % (Groups * SubGroups);
        node(id, "a", 3, sub, 1 + (sub - Groups - 1) / SubGroups, sub);
    }
    prepare("insert into SIMAIN (SIMAINid, docno, docdate, party, amount, cancel) values (?, ?, ?, ?, ?, ?)");
    sqlite3_stmt *line = nullptr;
    sqlite3_prepare_v2(Handle(), "insert into SIDTL (SIDTLid, SIMAINid, item, qty, rate) values (?, ?, ?, ?, ?)", -1, &line,
                       nullptr);
    for (int d = 1; d <= Documents; ++d) {
        sqlite3_bind_int64(st, 1, d * 10LL);
        const std::string no = "D" + std::to_string(d);
        sqlite3_bind_text(st, 2, no.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, d % 50 == 0 ? "2026-03-01" : "2026-05-01", -1, SQLITE_STATIC);
        sqlite3_bind_int(st, 4, firstLeaf + d % g_leaves);
        sqlite3_bind_double(st, 5, (d % 1000) * 1.25);
        sqlite3_bind_text(st, 6, d % 97 == 0 ? "T" : "F", -1, SQLITE_STATIC);
        step();
        for (int l = 1; l <= Lines; ++l) {
            sqlite3_bind_int64(line, 1, d * 10LL + l);
            sqlite3_bind_int64(line, 2, d * 10LL);
            const std::string item = "Item " + std::to_string(1 + (d * 7 + l) % Items);
            sqlite3_bind_text(line, 3, item.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(line, 4, l);
            sqlite3_bind_double(line, 5, (d % 300) * 0.5 + l);
            if (sqlite3_step(line) != SQLITE_DONE)
                throw std::runtime_error(sqlite3_errmsg(Handle()));
            sqlite3_reset(line);
        }
    }
    sqlite3_finalize(line);
    sqlite3_finalize(st);
    // The reference's correlated look-ups need these; the grouped queries of ours do not use them.
    Exec("create index IX_SIDTL_item on SIDTL (item)");
    Exec("create index IX_SIMAIN_party on SIMAIN (party)");
    Exec("COMMIT");
}

// Every total, for comparing the two sides.
std::vector<double> Totals()
{
    std::vector<double> all;
    for (const QVariantMap &r : g_fx->Rows("select qtyin, lines, maxrate from ITEMMAST order by ITEMMASTid"))
        for (const char *c : {"qtyin", "lines", "maxrate"})
            all.push_back(r.value(c).toDouble());
    for (const QVariantMap &r : g_fx->Rows("select bal from ACCT order by ACCTid"))
        all.push_back(r.value("bal").toDouble());
    return all;
}
std::vector<double> g_ours;

void Scramble()
{
    Exec("update ITEMMAST set qtyin = 1, lines = 2, maxrate = 3");
    Exec("update ACCT set bal = 7");
}

void OursPostMdMap(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Scramble();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (const char *master : {"IM", "AC"}) {
            TReUpdateObj obj(g_fx->DatabaseName, nullptr);
            obj.ReUpdate(QString::fromLatin1(master));
        }
        g_seconds.Add("postmdmap ours", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        g_ours = Totals();
    }
}

void ReferencePostMdMap(benchmark::State &state)
{
    const char *qualifies = "lower(p.cancel) = 'f' and p.docdate >= (select finyrst from CONTROL)";
    const std::string item = std::string("update ITEMMAST set qtyin = (select coalesce(sum(d.qty), 0) from SIDTL d, SIMAIN p "
                                         "where d.item = ITEMMAST.code and p.SIMAINid = d.SIMAINid and ") + qualifies + "), "
                             "lines = (select count(*) from SIDTL d, SIMAIN p where d.item = ITEMMAST.code and "
                             "p.SIMAINid = d.SIMAINid and " + qualifies + "), "
                             "maxrate = coalesce((select max(d.rate) from SIDTL d, SIMAIN p where d.item = ITEMMAST.code and "
                             "p.SIMAINid = d.SIMAINid and " + qualifies + "), 0)";
    const std::string account = std::string("update ACCT set bal = (select coalesce(sum(p.amount), 0) from SIMAIN p where "
                                            "p.party = ACCT.ACCTid and ") + qualifies + ")";
    for (auto _ : state) {
        state.PauseTiming();
        Scramble();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        Exec("BEGIN IMMEDIATE");
        Exec(item.c_str());
        Exec(account.c_str());
        Exec("update ACCT set bal = 0 where lower(mstatus) <> 'a'");
        for (int k = 1; k <= 3; ++k) {
            const std::string level = "update ACCT set bal = bal + (select coalesce(sum(m1.bal), 0) from ACCT m1 where m1.MPARENT"
                                      + std::to_string(k) + " = ACCT.ACCTid) where MLEVEL = " + std::to_string(k);
            Exec(level.c_str());
        }
        Exec("COMMIT");
        g_seconds.Add("postmdmap reference", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (Totals() != g_ours)
            state.SkipWithError("the two sides wrote different totals");
    }
}

// ---- fixtree against the tree store's save of the same nodes

std::unique_ptr<TreeFixture> g_tree;
std::function<void()> g_release; // closes the document company

// The tree of Nodes nodes saved node by node through the tree store, once whatever the repetitions; not timed.
void MakeTree(benchmark::State &state)
{
    for (auto _ : state) {
        if (g_tree)
            continue;
        if (g_release)
            g_release();
        g_tree = std::make_unique<TreeFixture>();
        g_tree->InstallTreeType(3);
        auto store = g_tree->MakeTree(QStringLiteral("TR"), 3);
        std::vector<double> groups, subs;
        for (int g = 0; g < Groups; ++g)
            groups.push_back(g_tree->AddNode(*store, QStringLiteral("G%1").arg(g), 0, QStringLiteral("g")));
        for (int s = 0; s < Groups * SubGroups; ++s)
            subs.push_back(g_tree->AddNode(*store, QStringLiteral("S%1").arg(s), groups[size_t(s / SubGroups)], QStringLiteral("g")));
        for (int n = Groups + Groups * SubGroups; n < Nodes; ++n)
            g_tree->AddNode(*store, QStringLiteral("L%1").arg(n), subs[size_t(n % subs.size())], QStringLiteral("a"),
                            {{"amount", n % 100}});
    }
}

// One pass of plain SQL over the columns the repair rebuilds: every row read in path order and its tree columns
// written back with one prepared UPDATE, and the closure table emptied and filled again with its pairs, in one
// transaction through the C API.
void ReferenceFixTree(benchmark::State &state)
{
    sqlite3 *db = g_tree->Db().Handle();
    auto prepare = [db](const char *sql) {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        return s;
    };
    auto exec = [db](const char *sql) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    };
    constexpr int Columns = 9; // path, marks, count, three ancestors, last child, amount, id
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        exec("BEGIN IMMEDIATE");
        sqlite3_stmt *read = prepare("select MTREEID, MNSIBBLESTR, MNOOFCHILD, MPARENT1, MPARENT2, MPARENT3, MLCHILD, amount, "
                                     "TRTREEid, MPARENT, MLEVEL, MSTATUS from TRTREE order by MTREEID, TRTREEid");
        sqlite3_stmt *write = prepare("update TRTREE set MTREEID = ?1, MNSIBBLESTR = ?2, MNOOFCHILD = ?3, MPARENT1 = ?4, "
                                      "MPARENT2 = ?5, MPARENT3 = ?6, MLCHILD = ?7, amount = ?8 where TRTREEid = ?9");
        // Read whole before the first write, as the repair reads them.
        std::vector<sqlite3_value *> values;
        while (sqlite3_step(read) == SQLITE_ROW)
            for (int c = 0; c < Columns; ++c)
                values.push_back(sqlite3_value_dup(sqlite3_column_value(read, c)));
        sqlite3_finalize(read);
        const int rows = int(values.size() / Columns);
        for (size_t at = 0; at < values.size(); at += Columns) {
            for (int c = 0; c < Columns; ++c)
                sqlite3_bind_value(write, c + 1, values[at + size_t(c)]);
            if (sqlite3_step(write) != SQLITE_DONE)
                throw std::runtime_error(sqlite3_errmsg(db));
            sqlite3_reset(write);
        }
        for (sqlite3_value *v : values)
            sqlite3_value_free(v);
        sqlite3_finalize(write);
        std::vector<std::pair<sqlite3_int64, sqlite3_int64>> pairs;
        sqlite3_stmt *links = prepare("select PARENTID, CHILDID from TRTREELINK");
        while (sqlite3_step(links) == SQLITE_ROW)
            pairs.emplace_back(sqlite3_column_int64(links, 0), sqlite3_column_int64(links, 1));
        sqlite3_finalize(links);
        exec("delete from TRTREELINK");
        sqlite3_stmt *add = prepare("insert into TRTREELINK (PARENTID, CHILDID) values (?1, ?2)");
        for (const auto &[parent, child] : pairs) {
            sqlite3_bind_int64(add, 1, parent);
            sqlite3_bind_int64(add, 2, child);
            if (sqlite3_step(add) != SQLITE_DONE)
                throw std::runtime_error(sqlite3_errmsg(db));
            sqlite3_reset(add);
        }
        sqlite3_finalize(add);
        exec("COMMIT");
        g_seconds.Add("fixtree reference", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (rows != Nodes)
            state.SkipWithError("the reference read another number of rows");
    }
}

void OursFixTree(benchmark::State &state)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        TTreeRepair repair(g_tree->DatabaseName);
        repair.Run(QStringLiteral("TR"));
        g_seconds.Add("fixtree ours", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (g_tree->Count(QStringLiteral("TRTREE")) != Nodes)
            state.SkipWithError("the tree lost rows");
    }
}

} // namespace

int main(int argc, char **argv)
{
    BenchHome home;
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto reg = [](const char *title, auto &&f) {
        benchmark::RegisterBenchmark(title, f)->Iterations(1)->Unit(benchmark::kMillisecond);
    };
    auto fx = std::make_unique<DocTypeFixture>();
    g_fx = fx.get();
    Fill();
    g_release = [&] {
        // One company at a time: the tree company opens the same connection name.
        g_fx = nullptr;
        fx.reset();
    };
    reg("postmdmap/ours", OursPostMdMap);
    reg("postmdmap/reference", ReferencePostMdMap);
    reg("fixtree/setup (tree store save, not timed)", MakeTree);
    reg("fixtree/reference (plain SQL pass)", ReferenceFixTree);
    reg("fixtree/ours", OursFixTree);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_tree.reset();

    const double postOurs = g_seconds.Median("postmdmap ours"), postReference = g_seconds.Median("postmdmap reference");
    const double fixOurs = g_seconds.Median("fixtree ours"), fixReference = g_seconds.Median("fixtree reference");
    std::printf("\npostmdmap, %d documents of %d grid rows, %d items, %d accounts: ours %.3f s, reference %.3f s\n", Documents,
                Lines, Items, Nodes, postOurs, postReference);
    PrintRatio("postmdmap against grouped UPDATEs", postOurs, postReference, g_seconds.Count("postmdmap ours"));
    std::printf("\nfixtree of %d nodes: ours %.3f s, one plain SQL pass over the same columns %.3f s\n", Nodes, fixOurs,
                fixReference);
    PrintRatio("fixtree against one plain SQL pass", fixOurs, fixReference, g_seconds.Count("fixtree ours"));
    std::fflush(stdout);
    return 0;
}
