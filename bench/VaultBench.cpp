// A backup of a 200 MB company through the vault's engine (snapshot, integrity check, zip, CRC test and listing,
// rename) against plain "zip -q -j" of a checkpointed copy of the same file. The company is one table of random
// rows with two indexes, in WAL mode, its last rows not yet checkpointed (another connection keeps the WAL). The
// reference is a fair floor: it compresses the same bytes with the same deflate the backup's zip uses, and does
// none of the backup's snapshot, checks, test or listing. Printed as "Ours / Reference = x" of the medians of all
// repetitions.
#include "RunTimes.h"
#include "platform/Archiver.h"
#include "platform/Clock.h"
#include "testing/TestInstallation.h"
#include "vault/VaultEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr qint64 CompanyBytes = 200ll * 1024 * 1024;

QString g_root, g_backups, g_company, g_plainCopy;
sqlite3 *g_holder = nullptr;
RunTimes g_times;

void exec(sqlite3 *db, const char *sql)
{
    char *err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", err ? err : sqlite3_errmsg(db));
        std::exit(1);
    }
}

// Fills the company to CompanyBytes; the last rows stay in the WAL of the connection answered.
sqlite3 *fillCompany(const QString &file)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(file).constData(), &db) != SQLITE_OK)
        std::exit(1);
    exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF; "
             "CREATE TABLE BIGROWS (id INTEGER PRIMARY KEY, a INTEGER, b TEXT, c REAL); "
             "CREATE INDEX BIGROWS_A ON BIGROWS (a); CREATE INDEX BIGROWS_C ON BIGROWS (c)");
    const char *batch = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                        "INSERT INTO BIGROWS (a, b, c) SELECT random(), hex(randomblob(100)), random() / 7.0 FROM n";
    while (QFileInfo(file).size() < CompanyBytes * 49 / 50) {
        exec(db, batch);
        exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    }
    exec(db, "PRAGMA wal_autocheckpoint=0");
    while (QFileInfo(file).size() + QFileInfo(file + "-wal").size() < CompanyBytes)
        exec(db, batch);
    return db;
}

void Ours(benchmark::State &state)
{
    TVaultEngine engine(g_root);
    for (auto _ : state) {
        Clock::advance(1000);   // a name of its own for each run
        QElapsedTimer t;
        t.start();
        const QString file = engine.Backup(QStringLiteral("ABC"), g_backups);
        g_times.Add("ours", t.nsecsElapsed() / 1e9);
        state.counters["MB"] = QFileInfo(file).size() / 1e6;
        QFile::remove(file); // the repetitions do not fill the disk
    }
}

void Reference(benchmark::State &state)
{
    // The same file, checkpointed, as a copy no connection holds; made by the first repetition, used by all.
    if (g_holder) {
        exec(g_holder, "PRAGMA wal_checkpoint(TRUNCATE)");
        sqlite3_close(g_holder);
        g_holder = nullptr;
        QFile::copy(g_company, g_plainCopy);
    }
    const QString zip = Archiver().ZipProgram();
    const QString archive = g_backups + QStringLiteral("/plain.zip");
    for (auto _ : state) {
        QFile::remove(archive);
        QElapsedTimer t;
        t.start();
        if (QProcess::execute(zip, {QStringLiteral("-q"), QStringLiteral("-j"), archive, g_plainCopy}) != 0)
            state.SkipWithError("zip failed");
        g_times.Add("reference", t.nsecsElapsed() / 1e9);
        state.counters["MB"] = QFileInfo(archive).size() / 1e6;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/korvex-bench-XXXXXX"));
    QDir(home.path()).mkpath(QStringLiteral("config"));
    QDir(home.path()).mkpath(QStringLiteral("backups"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
    qputenv("KORVEX_REGISTRY", QFile::encodeName(home.path() + QStringLiteral("/registry.ini")));
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    TestInstallation inst;
    g_root = inst.Root();
    g_backups = home.path() + QStringLiteral("/backups");
    g_company = inst.CreateCompany(QStringLiteral("ABC"));
    g_plainCopy = home.path() + QStringLiteral("/ABC.mdb");
    g_holder = fillCompany(g_company);
    Clock::setFixed(QDateTime(QDate(2024, 2, 3), QTime(9, 5, 7)));

    // Ours first, while the WAL is kept; the reference then checkpoints.
    benchmark::RegisterBenchmark("Ours/VaultBackup", Ours)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Reference/PlainZip", Reference)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double ours = g_times.Median("ours"), reference = g_times.Median("reference");
    std::printf("\nCompany of %.0f MB: ours %.2f s (snapshot, check, zip, test, rename), reference %.2f s (zip -q -j)\n",
                QFileInfo(g_plainCopy).size() / 1e6, ours, reference);
    if (reference > 0)
        PrintRatio("Backup against plain zip", ours, reference, g_times.Count("ours"));
    std::fflush(stdout);
    return 0;
}
