// Exporting 10,000 documents of five grid rows each (one "exportall" of the order type of the exchange tests: a
// header over two save tables, a grid, a sub-grid) against the same header and grid queries read through TQuery and
// written by a plain QTextStream loop with the same delimiter. Both sides write their file in the same folder and
// count its bytes. The reference is a fair floor: it reads the same rows with the export's own queries and writes
// the same values, without the export's definitions, conversions or checks. Printed as documents/s of each and
// "Ours / Reference = x" of the medians of all repetitions (the warm-up runs apart).
#include "BenchHome.h"
#include "RunTimes.h"
#include "exchange/tests/ExchangeFixture.h"
#include "exchange/uExport.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

namespace {

const int Documents = qEnvironmentVariableIsSet("KORVEX_BENCH_DOCUMENTS") ? qEnvironmentVariableIntValue("KORVEX_BENCH_DOCUMENTS")
                                                                          : 10000;
constexpr int Lines = 5;

ExchangeFixture *g_fx = nullptr;
QString g_folder;
RunTimes g_seconds; // by name, every repetition
std::map<std::string, qint64> g_bytes;

void Fill()
{
    TransactionGuard tx(g_fx->docs->Db());
    for (int d = 1; d <= Documents; ++d) {
        Order o{qint64(d) * 100, QStringLiteral("SO/%1").arg(d), QStringLiteral("2026-02-27"), d * 1.25,
                QStringLiteral("remarks of order %1").arg(d), QStringLiteral("2026-03-01 09:00:00"), 1,
                QStringLiteral("30 days")};
        for (int l = 1; l <= Lines; ++l)
            o.lines << OrderLine{o.id + l, QStringLiteral("Item %1").arg(l), l, l * 0.5,
                                 l == 1 ? QList<QPair<qint64, QString>>{{o.id + 10 + l, QStringLiteral("B-%1").arg(d)}}
                                        : QList<QPair<qint64, QString>>{}};
        g_fx->AddOrder(o);
    }
    tx.Commit();
}

void Ours(benchmark::State &state, const std::string &name)
{
    const QString file = g_folder + QStringLiteral("/ours.pkt");
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        TExport exporter(nullptr, g_fx->docs->DatabaseName);
        exporter.ExportDefinition(QStringLiteral("ORDERS"), file, QStringLiteral("exportall"), QString());
        g_seconds.Add(name, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!exporter.Messages.isEmpty())
            state.SkipWithError(exporter.Messages.join(u'\n').toStdString().c_str());
    }
    g_bytes["ours"] = QFileInfo(file).size();
}

// The export's own queries, merged by key and written value by value.
void Reference(benchmark::State &state, const std::string &name)
{
    const QString file = g_folder + QStringLiteral("/reference.pkt");
    const QString db = g_fx->docs->DatabaseName;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        TQuery header(nullptr, db), lines(nullptr, db), batches(nullptr, db);
        header.SetSQL(QStringLiteral(
            "Select a.\"ordmainid\", a.\"docno\", a.\"docdate\", a.\"amount\", a.\"remarks\", b.\"ordtermsid\", b.\"terms\", "
            "a.\"t1sourceid\", a.\"latemplateid\", a.\"approval\", a.\"username\", a.\"cancel\", a.\"modifiedon\", "
            "a.\"siteno\", a.\"approvalstatus\" from \"ordmain\" a left join \"ordterms\" b on a.\"ordmainid\" = "
            "b.\"ordmainid\" where a.siteno = :ownsite Order By a.\"ordmainid\""));
        header.ParamByName(QStringLiteral("ownsite")).SetValue(1);
        lines.SetSQL(QStringLiteral("Select a.\"ordlineid\", a.\"item\", a.\"qty\", a.\"rate\", a.\"ordmainid\" from "
                                    "\"ordline\" a, \"ordmain\" b where a.\"ordmainid\" = b.\"ordmainid\" and b.siteno = "
                                    ":ownsite Order By a.\"ordmainid\", a.\"ordlinerow\""));
        lines.ParamByName(QStringLiteral("ownsite")).SetValue(1);
        batches.SetSQL(QStringLiteral("Select a.\"ordbatchid\", a.\"batch\", a.\"parentrecordid\", a.\"ordmainid\" from "
                                      "\"ordbatch\" a, \"ordmain\" b where a.\"ordmainid\" = b.\"ordmainid\" and b.siteno = "
                                      ":ownsite Order By a.\"ordmainid\", a.\"ordbatchrow\""));
        batches.ParamByName(QStringLiteral("ownsite")).SetValue(1);
        header.Open();
        lines.Open();
        batches.Open();
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        QTextStream s(&out);
        const QString delimiter = QStringLiteral("|");
        auto values = [&](TQuery &q, int first, int end, bool has) {
            for (int c = first; c < end; ++c) {
                s << delimiter;
                if (has)
                    s << q.Fields(c).AsString();
            }
        };
        while (!header.Eof()) {
            const double key = header.Fields(0).AsFloat();
            bool first = true;
            for (;;) {
                const bool hasLine = !lines.Eof() && lines.Fields(4).AsFloat() == key;
                const bool hasBatch = !batches.Eof() && batches.Fields(3).AsFloat() == key;
                if (!first && !hasLine && !hasBatch)
                    break;
                s << qint64(key);
                values(header, 1, header.FieldCount(), first);
                values(lines, 0, 4, hasLine);
                values(batches, 0, 3, hasBatch);
                s << "\r\n";
                if (hasLine)
                    lines.Next();
                if (hasBatch)
                    batches.Next();
                first = false;
            }
            header.Next();
        }
        s.flush();
        out.close();
        g_seconds.Add(name, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    g_bytes["reference"] = QFileInfo(file).size();
}

} // namespace

int main(int argc, char **argv)
{
    BenchHome home;
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir folder;
    g_folder = folder.path();
    ExchangeFixture fx;
    g_fx = &fx;
    Fill();

    auto reg = [](const char *title, auto &&f) { benchmark::RegisterBenchmark(title, f)->Iterations(1)->Unit(benchmark::kMillisecond); };
    // Each side twice, alternating, so that neither runs on a colder cache; the second runs count.
    reg("Ours/warm", [](benchmark::State &s) { Ours(s, "warm ours"); });
    reg("Reference/warm", [](benchmark::State &s) { Reference(s, "warm reference"); });
    reg("Ours/ExportAll", [](benchmark::State &s) { Ours(s, "ours"); });
    reg("Reference/ExportAll", [](benchmark::State &s) { Reference(s, "reference"); });
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double ours = g_seconds.Median("ours"), reference = g_seconds.Median("reference");
    std::printf("\n%d documents of %d grid rows: ours %.0f documents/s (%lld bytes), reference %.0f documents/s (%lld bytes)\n",
                Documents, Lines, Documents / ours, g_bytes["ours"], Documents / reference, g_bytes["reference"]);
    PrintRatio("Export of all documents against a QTextStream loop", ours, reference, g_seconds.Count("ours"));
    return 0;
}
