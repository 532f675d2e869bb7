// Imports against the headless document fed from memory. A type with a header of ten columns and a grid:
//   a packet of 10,000 documents of five grid rows each imported into an empty company, against the same documents
//   (the same values and ids) stored into the headless document's store and saved through TDbCall directly, one
//   transaction each, with the same switches (automatic numbering only, the store's guards off);
//   a 10,000-line delimited file (one document a line, ten header values and one grid row) imported through an IMPEXP
//   definition, against the same values stored by name and saved through TDbCall with the same validator switches.
// The company is emptied before each run. The reference is a fair floor: it saves the same documents through the
// same store and save the import ends in, without reading or checking a file. Printed as documents/s of each and
// "Ours / Reference = x" per case, of the medians of all repetitions.
#include "BenchHome.h"
#include "RunTimes.h"
#include "docstore/tests/DocTypeFixture.h"
#include "docstore/uDbCall.h"
#include "docstore/uProvideLink.h"
#include "docstore/uStoreData.h"
#include "docstore/uValidate.h"
#include "exchange/uImport.h"
#include "foundation/CurrentValues.h"
#include "platform/TransactionGuard.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

namespace {

const int Documents = qEnvironmentVariableIsSet("KORVEX_BENCH_DOCUMENTS") ? qEnvironmentVariableIntValue("KORVEX_BENCH_DOCUMENTS")
                                                                          : 10000;
constexpr int Lines = 5;

DocTypeFixture *g_fx = nullptr;
QString g_folder;
RunTimes g_seconds; // by name, every repetition
std::map<std::string, long> g_rows;

void InstallType(DocTypeFixture &fx)
{
    DocTypeFixture::Type t;
    t.transId = QStringLiteral("BI");
    t.trackChanges = false;
    DocTypeFixture::Frame head{QStringLiteral("Head"), QStringLiteral("BIMAIN"), false, 0, true, {}};
    for (int i = 1; i <= 10; ++i)
        head.fields << DocTypeFixture::Field{QStringLiteral("h%1").arg(i), i % 2 ? u'c' : u'n', 20, i % 2 ? 0 : 2};
    DocTypeFixture::Frame grid{QStringLiteral("Lines"), QStringLiteral("BIDTL"), true, 0, true, {}};
    grid.fields << DocTypeFixture::Field{QStringLiteral("item"), u'c', 30} << DocTypeFixture::Field{QStringLiteral("qty"), u'n', 10, 2};
    t.frames = {head, grid};
    fx.Install(t);
}

QString HeaderValue(int i, int doc)
{
    return i % 2 ? QStringLiteral("head %1 of %2").arg(i).arg(doc) : QString::number(doc * 10 + i);
}
QString Item(int doc, int row)
{
    return QStringLiteral("item %1 of %2").arg(row).arg(doc);
}
qint64 MainId(int doc)
{
    return 1000000 + qint64(doc) * 10;
}

void Empty()
{
    g_fx->Exec(QStringLiteral("delete from BIDTL"));
    g_fx->Exec(QStringLiteral("delete from BIMAIN"));
}

long Rows()
{
    return g_fx->Count(QStringLiteral("BIMAIN")) + g_fx->Count(QStringLiteral("BIDTL"));
}

QString WritePacket()
{
    QString text = QStringLiteral("[User Name]\r\nfnmkuser\r\n[Exclude Mapids]\r\n\r\n[Value Fields]\r\n\r\n[EntryDoc Name]\r\nBI\r\n"
                                  "[Group Field]\r\nbimainid\r\n[Column Names]\r\nbimainid");
    for (int i = 1; i <= 10; ++i)
        text += QStringLiteral("|h%1").arg(i);
    text += QStringLiteral("|username|modifiedon|siteno|bidtlid|item|qty\r\n[Delimiter]\r\n|\r\n[Data]\r\n");
    for (int doc = 1; doc <= Documents; ++doc) {
        for (int row = 1; row <= Lines; ++row) {
            text += QString::number(MainId(doc));
            for (int i = 1; i <= 10; ++i)
                text += u'|' + (row == 1 ? HeaderValue(i, doc) : QString());
            text += row == 1 ? QStringLiteral("|clerk|01/03/2026 09:00:00|1") : QStringLiteral("|||");
            text += u'|' + QString::number(MainId(doc) + row) + u'|' + Item(doc, row) + u'|' + QString::number(row) + QStringLiteral("\r\n");
        }
    }
    text += QStringLiteral("[End]\r\n");
    const QString file = g_folder + QStringLiteral("/bench.pkt");
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(text.toUtf8());
    return file;
}

void WriteCsv()
{
    QString text;
    for (int doc = 1; doc <= Documents; ++doc) {
        for (int i = 1; i <= 10; ++i)
            text += (i > 1 ? QStringLiteral(",\"") : QStringLiteral("\"")) + HeaderValue(i, doc) + u'"';
        text += QStringLiteral(",\"") + Item(doc, 1) + QStringLiteral("\",\"3\"\r\n");
    }
    QFile f(g_folder + QStringLiteral("/bench.csv"));
    f.open(QIODevice::WriteOnly);
    f.write(text.toUtf8());
    QString definition = QStringLiteral("{importstart}\n[transid]=BI\n[importfile]=bench.csv\n");
    for (int i = 1; i <= 10; ++i)
        definition += QStringLiteral("h%1=col_%1\n").arg(i);
    definition += QStringLiteral("item=col_11\nqty=col_12\n{importend}\n");
    g_fx->Exec(QStringLiteral("insert into IMPEXP (IENAME, iedef) values ('bench', :d)"), {{"d", definition}});
}

template <typename Work>
void Timed(benchmark::State &state, const std::string &name, Work &&work)
{
    Empty();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        work();
        g_seconds.Add(name, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    g_rows[name] = Rows();
}

void OursPacket(benchmark::State &state, const QString &packet)
{
    Timed(state, "ours packet", [&] {
        TImport importer(nullptr, g_fx->DatabaseName);
        importer.ImportDataPacket(packet);
        if (importer.Failed)
            throw std::runtime_error("documents failed");
    });
}

std::unique_ptr<TDbCall> Document()
{
    auto d = std::make_unique<TDbCall>();
    d->DatabaseName = g_fx->DatabaseName;
    d->SetTransId(QStringLiteral("BI"));
    return d;
}

void Save(TDbCall &d)
{
    TransactionGuard tx(g_fx->Db());
    d.SaveDocument();
    if (!d.ValidationText.isEmpty())
        throw std::runtime_error(d.ValidationText.toStdString());
    tx.Commit();
    d.ResetDocument();
}

// The packet's documents from memory: the same values and ids, the packet import's switches.
void ReferencePacket(benchmark::State &state)
{
    Timed(state, "reference packet", [] {
        auto d = Document();
        d->Validator->ValidateFields = false;
        d->Validator->Calculate = false;
        d->Validator->KeepTypedNumbers = true;
        d->Store->CheckGuards = false;
        TStoreData &s = *d->Store;
        const QString main = QStringLiteral("BIMAIN"), dtl = QStringLiteral("BIDTL");
        for (int doc = 1; doc <= Documents; ++doc) {
            s.UserName = QStringLiteral("clerk");
            s.ModifiedOnText = QStringLiteral("2026-03-01 09:00:00");
            s.SetSiteNo(1);
            for (int i = 1; i <= 10; ++i)
                s.StoreField(QStringLiteral("h%1").arg(i), i % 2 ? u'c' : u'n', main, HeaderValue(i, doc), QString(), 1, 0, 0, 1,
                             0, false);
            s.StoreField(QStringLiteral("BIMAINid"), u'n', main, QString::number(MainId(doc)), QString(), 1, 0, 0, 1, 0, false);
            for (int row = 1; row <= Lines; ++row) {
                s.StoreField(QStringLiteral("item"), u'c', dtl, Item(doc, row), QString(), row, 0, 0, 2, 0, false);
                s.StoreField(QStringLiteral("qty"), u'n', dtl, QString::number(row), QString(), row, 0, 0, 2, 0, false);
                s.StoreField(QStringLiteral("BIDTLid"), u'n', dtl, QString::number(MainId(doc) + row), QString(), row, 0, 0, 2,
                             0, false);
            }
            Save(*d);
        }
    });
}

void OursCsv(benchmark::State &state)
{
    Timed(state, "ours csv", [] {
        TImport importer(nullptr, g_fx->DatabaseName);
        importer.ImportByDefinition(QStringLiteral("bench"));
        if (importer.Failed)
            throw std::runtime_error("lines failed");
    });
}

// The file's values from memory, stored by name as the import stores them, with its validator switches.
void ReferenceCsv(benchmark::State &state)
{
    Timed(state, "reference csv", [] {
        auto d = Document();
        d->Validator->SkipSilentSql = true;
        d->Validator->AcceptNewListValues = true;
        d->Validator->KeepTypedNumbers = true;
        TStoreData &s = *d->Store;
        for (int doc = 1; doc <= Documents; ++doc) {
            for (int i = 1; i <= 10; ++i)
                s.StoreFieldByName(QStringLiteral("h%1").arg(i), 1, HeaderValue(i, doc), QString(), 0, 0, 0);
            s.StoreFieldByName(QStringLiteral("item"), 1, Item(doc, 1), QString(), 0, 0, 0);
            s.StoreFieldByName(QStringLiteral("qty"), 1, QStringLiteral("3"), QString(), 0, 0, 0);
            Save(*d);
        }
    });
}

} // namespace

int main(int argc, char **argv)
{
    BenchHome home;
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir folder;
    g_folder = folder.path();
    DocTypeFixture fx;
    g_fx = &fx;
    InstallType(fx);
    Current().ProgramPath = g_folder + u'/';
    const QString packet = WritePacket();
    WriteCsv();

    auto reg = [](const char *title, auto &&f) { benchmark::RegisterBenchmark(title, f)->Iterations(1)->Unit(benchmark::kMillisecond); };
    reg("Reference/Packet", ReferencePacket);
    reg("Ours/Packet", [&](benchmark::State &s) { OursPacket(s, packet); });
    reg("Reference/Csv", ReferenceCsv);
    reg("Ours/Csv", OursCsv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    for (const char *c : {"packet", "csv"}) {
        const std::string ours = std::string("ours ") + c, reference = std::string("reference ") + c;
        const double a = g_seconds.Median(ours), b = g_seconds.Median(reference);
        std::printf("\n%s, %d documents: ours %.0f documents/s (%ld rows), reference %.0f documents/s (%ld rows)\n", c,
                    Documents, Documents / a, g_rows[ours], Documents / b, g_rows[reference]);
        PrintRatio(std::string("Import of a ") + c + " file against the headless document's save", a, b,
                   g_seconds.Count(ours));
    }
    return 0;
}
