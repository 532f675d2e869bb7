// The entry grid loaded as the store transfer loads a document's rows (row count, cell texts, number format,
// cell ids, then the totals bar), at 500 and 5,000 rows, and one typed cell left on the full grid; then a whole
// entry window on a real company whose document of 20 grid columns is filled from its store into the screen and
// collected back with the save validation. Each reports the time per row; the windows are shown on the
// offscreen platform, so the view follows every change.
//
// Then the window as a person meets it, each against a reference, printed as "Ours / Reference = x":
//   the first fill (the screen cleared by New) per row at 5,000 and at 50,000 lines against 500 lines;
//   a refill (the screen holding another 5,000-line document) against the first fill at 5,000 lines;
//   the load of a stored 5,000-line document (store and screen) against a bare sqlite3 read of the same rows;
// and the time of Next and Prior between two stored 5,000-line documents. The references are fair floors: a fill
// per row cannot cost less than the same fill of a small document, a refill than a first fill, and a load than a
// bare read of the same rows through the C API. The ratios are of the medians of all repetitions.
#include "RunTimes.h"
#include "docstore/uStoreData.h"
#include "entry/UKorvexGrid.h"
#include "entry/UTDM.h"
#include "entry/UTprovidedata.h"
#include "entry/uGenInputForm.h"
#include "entry/uICManager.h"
#include "foundation/UPDM.h"
#include "testing/docs/DocumentTypeFixture.h"

#include "foundation/uConnection.h"
#include "platform/ScriptedDialogs.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QFile>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

// 20 columns after "S No": 12 numeric with totals, 4 text, 2 date, 2 look-ups with cell ids.
struct Layout
{
    enum Kind { Number, Text, Date, Lookup };
    static Kind KindOf(int col)
    {
        if (col <= 12)
            return Number;
        if (col <= 16)
            return Text;
        return col <= 18 ? Date : Lookup;
    }
};

struct BenchGrid
{
    QWidget window;
    TKorvexGrid *grid = nullptr;

    BenchGrid()
    {
        window.resize(1000, 500);
        grid = new TKorvexGrid(&window);
        grid->setGeometry(0, 0, 980, 480);
        grid->SetColCount(21);
        grid->SetColumnCaption(0, QStringLiteral("S No"));
        for (int c = 1; c <= 20; ++c) {
            grid->SetColumnName(c, QStringLiteral("f%1").arg(c));
            grid->SetColumnCaption(c, QStringLiteral("F%1").arg(c));
            switch (Layout::KindOf(c)) {
            case Layout::Number:
                grid->SetColumnDataType(c, QStringLiteral("N"));
                grid->SetColumnWidth(c, 12);
                grid->SetColumnDecimals(c, 2);
                grid->SetColumnTotalFlag(c, true);
                break;
            case Layout::Date:
                grid->SetColumnDataType(c, QStringLiteral("D"));
                break;
            case Layout::Text:
            case Layout::Lookup:
                grid->SetColumnWidth(c, 30);
                break;
            }
            grid->SetColWidths(c, 60);
        }
        window.show();
        QApplication::processEvents();
    }

    void Load(int rows)
    {
        grid->SetRowCount(2);
        grid->ClearCellIds();
        grid->SetRowCount(rows + 1);
        for (int r = 1; r <= rows; ++r) {
            for (int c = 1; c <= 20; ++c) {
                switch (Layout::KindOf(c)) {
                case Layout::Number:
                    grid->SetCells(c, r, QString::number(r * 0.25 + c, 'f', 2));
                    grid->FormatNumericCell(c, r);
                    break;
                case Layout::Text:
                    grid->SetCells(c, r, QStringLiteral("text %1").arg(r));
                    break;
                case Layout::Date:
                    grid->SetCells(c, r, QStringLiteral("15/03/2024"));
                    break;
                case Layout::Lookup:
                    grid->SetCells(c, r, QStringLiteral("Party %1").arg(r % 97));
                    grid->SetCellId(c, r, r % 97 + 1);
                    break;
                }
            }
        }
        grid->UpdateTotalBar();
    }
};

std::unique_ptr<BenchGrid> g_grid;   // deleted before the application, as the document below

BenchGrid &Grid()
{
    if (!g_grid)
        g_grid = std::make_unique<BenchGrid>();
    return *g_grid;
}

void PerRow(benchmark::State &state, int rows)
{
    state.counters["per_row"] =
        benchmark::Counter(rows, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_LoadRows(benchmark::State &state)
{
    const int rows = int(state.range(0));
    for (auto _ : state) {
        Grid().Load(rows);
        QApplication::processEvents();
    }
    PerRow(state, rows);
}
BENCHMARK(BM_LoadRows)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_CellExitOnFullGrid(benchmark::State &state)
{
    const int rows = 5000;
    Grid().Load(rows);
    TKorvexGrid *g = Grid().grid;
    int i = 0;
    for (auto _ : state) {
        const int row = 1 + (i++ % rows);
        g->CellEnter(3, row);
        g->SetCells(3, row, QStringLiteral("%1").arg(1000 + i));
        benchmark::DoNotOptimize(g->CellExit(3, row));
    }
    PerRow(state, rows);
}
BENCHMARK(BM_CellExitOnFullGrid)->Unit(benchmark::kMillisecond);

// The fixture's document with 18 more grid columns (9 text, 9 numeric) beside Item and Qty, open in an entry
// window, its store holding 5,000 lines.
struct BenchDocument
{
    static constexpr int Rows = 5000;
    DocumentTypeFixture docs;
    ScriptedDialogs dialogs;   // the save's messages are recorded, not shown
    std::unique_ptr<TPDM> pdm;
    TFRMGenInputForm *window = nullptr;
    QStringList textColumns, numberColumns;

    BenchDocument()
    {
        dialogs.installAsService();
        docs.Build();
        for (int i = 1; i <= 18; ++i) {
            const bool number = i % 2 == 0;
            auto *f = new TDesignerField((number ? QStringLiteral("Num%1") : QStringLiteral("Txt%1")).arg(i), &docs.doc);
            f->Parent = docs.lines;
            f->DataType = number ? QStringLiteral("Numeric") : QStringLiteral("Character");
            f->DataWidth = number ? 10 : 30;
            f->Decimals = number ? 2 : 0;
            f->SetLabelCaption(f->Name);
            f->SavedHeight = 20;
            f->SavedWidth = 80;
            (number ? numberColumns : textColumns) << f->Name;
            docs.objects.emplace_back(f);
            docs.objectList << f;
        }
        docs.Save();
        pdm = std::make_unique<TPDM>(nullptr, QStringLiteral("BenchPDM"));
        TPDM::SetInstance(pdm.get());
        if (!pdm->Connect(QStringLiteral("DEMO"), docs.Installation().CompanyFile(QStringLiteral("DEMO"))))
            qFatal("the bench company does not connect");
        // Saves draw record ids on the connection's number, as after a sign-in.
        if (!RegisterConnection())
            qFatal("the bench connection is not registered");
        window = new TFRMGenInputForm(new TTDM(pdm->DatabaseName));
        if (!window->OpenOption(QStringLiteral("Sales Docket")))
            qFatal("the bench document does not open");
        window->show();
        QApplication::processEvents();
        FillStore(Rows);
    }

    // The store holds a document of that many lines (the previous one's lines gone).
    void FillStore(int rows)
    {
        TStoreData *store = window->Store();
        store->Clear();
        for (int r = 1; r <= rows; ++r) {
            store->StoreField(QStringLiteral("Item"), u'c', r, QStringLiteral("Item %1").arg(r), 4);
            store->StoreField(QStringLiteral("Qty"), u'n', r, QString::number(r % 50 + 1), 4);
            for (const QString &c : std::as_const(textColumns))
                store->StoreField(c, u'c', r, QStringLiteral("text %1").arg(r), 4);
            for (const QString &c : std::as_const(numberColumns))
                store->StoreField(c, u'n', r, QString::number(r * 0.25, 'f', 2), 4);
        }
    }

    // Two stored documents of Rows lines, saved through the window as a person's save writes them; answers
    // their record ids.
    const std::vector<double> &Stored()
    {
        if (!stored.empty())
            return stored;
        for (const char *no : {"BENCH-1", "BENCH-2"}) {
            window->NewDocument();
            FillStore(Rows);
            window->Transfer()->FillControls();
            window->Manager()->SetFieldValue(QStringLiteral("DocNo"), 0, QString::fromLatin1(no));
            if (!window->SaveCurrentDocument())
                qFatal("the bench document is not saved: %s", qPrintable(dialogs.texts().join(u'|')));
        }
        for (const QString &id : docs.Rows(QStringLiteral("select SDMAINid from SDMAIN where DocNo like 'BENCH-%' order by DocNo")))
            stored.push_back(id.toDouble());
        if (stored.size() != 2)
            qFatal("the bench documents are not stored");
        return stored;
    }
    std::vector<double> stored;
    ~BenchDocument()
    {
        delete window;
        ReleaseConnection();
        TPDM::SetInstance(nullptr);
    }
};

// Made at its first use and deleted before the application, whose windows it holds.
std::unique_ptr<BenchDocument> g_document;

BenchDocument &Document()
{
    if (!g_document)
        g_document = std::make_unique<BenchDocument>();
    return *g_document;
}

void BM_FillControlsFromStore(benchmark::State &state)
{
    Tprovidedata *transfer = Document().window->Transfer();
    for (auto _ : state) {
        transfer->FillControls();
        QApplication::processEvents();
    }
    if (Document().window->Manager()->GetFieldValue(QStringLiteral("Item"), BenchDocument::Rows) != QStringLiteral("Item 5000"))
        state.SkipWithError("the grid does not hold the document");
    PerRow(state, BenchDocument::Rows);
}
BENCHMARK(BM_FillControlsFromStore)->Unit(benchmark::kMillisecond);

void BM_CollectControlsIntoStore(benchmark::State &state)
{
    Tprovidedata *transfer = Document().window->Transfer();
    transfer->FillControls();
    for (auto _ : state)
        transfer->CollectControls();
    if (Document().window->Store()->GetFrameRowCount(4) != BenchDocument::Rows)
        state.SkipWithError("the store does not hold the document");
    PerRow(state, BenchDocument::Rows);
}
BENCHMARK(BM_CollectControlsIntoStore)->Unit(benchmark::kMillisecond);

// ---- The window's fill and load against their references

RunTimes g_seconds;   // seconds per row (fills, loads) or per move, by name, of every repetition

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The screen after New, the store holding a document of state.range(0) lines: the fill into the screen.
void BM_FirstFill(benchmark::State &state)
{
    const int rows = int(state.range(0));
    BenchDocument &d = Document();
    d.window->NewDocument();
    d.FillStore(rows);
    double total = 0;
    for (auto _ : state) {
        d.window->Manager()->ClearEntry(false);
        QApplication::processEvents();
        const auto start = std::chrono::steady_clock::now();
        d.window->Transfer()->FillControls();
        QApplication::processEvents();
        const double t = Seconds(start);
        state.SetIterationTime(t);
        total += t;
    }
    if (d.window->Manager()->GetFieldValue(QStringLiteral("Item"), rows) != QStringLiteral("Item %1").arg(rows))
        state.SkipWithError("the grid does not hold the document");
    g_seconds.Add("first " + std::to_string(rows), total / double(state.iterations()) / rows);
    PerRow(state, rows);
}
BENCHMARK(BM_FirstFill)->Arg(500)->Arg(5000)->Arg(50000)->UseManualTime()->MinTime(1.5)->Unit(benchmark::kMillisecond);

// The screen holding a document of 5,000 lines: the fill of another one over it, the clearing included.
void BM_Refill(benchmark::State &state)
{
    const int rows = BenchDocument::Rows;
    BenchDocument &d = Document();
    d.window->NewDocument();
    d.FillStore(rows);
    d.window->Transfer()->FillControls();
    double total = 0;
    for (auto _ : state) {
        QApplication::processEvents();
        const auto start = std::chrono::steady_clock::now();
        d.window->Transfer()->FillControls();
        QApplication::processEvents();
        const double t = Seconds(start);
        state.SetIterationTime(t);
        total += t;
    }
    g_seconds.Add("refill 5000", total / double(state.iterations()) / rows);
    PerRow(state, rows);
}
BENCHMARK(BM_Refill)->UseManualTime()->MinTime(1.5)->Unit(benchmark::kMillisecond);

// A stored 5,000-line document loaded into the window after New: the store's read and the screen's fill.
void BM_LoadStored(benchmark::State &state)
{
    BenchDocument &d = Document();
    const double id = d.Stored().front();
    double total = 0;
    for (auto _ : state) {
        d.window->NewDocument();
        QApplication::processEvents();
        const auto start = std::chrono::steady_clock::now();
        d.window->RecordId = id;
        d.window->IsNew = false;
        d.window->LoadDocument();
        QApplication::processEvents();
        const double t = Seconds(start);
        state.SetIterationTime(t);
        total += t;
    }
    if (d.window->Manager()->GetFieldValue(QStringLiteral("Item"), BenchDocument::Rows) != QStringLiteral("Item 5000"))
        state.SkipWithError("the grid does not hold the document");
    g_seconds.Add("load 5000", total / double(state.iterations()) / BenchDocument::Rows);
    PerRow(state, BenchDocument::Rows);
}
BENCHMARK(BM_LoadStored)->UseManualTime()->Unit(benchmark::kMillisecond);

// The reference of the load: the same rows read with sqlite3 from the company file, every column as text.
void BM_BareRead(benchmark::State &state)
{
    BenchDocument &d = Document();
    const double id = d.Stored().front();
    sqlite3 *db = nullptr;
    const QByteArray file = QFile::encodeName(d.docs.Installation().CompanyFile(QStringLiteral("DEMO")));
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        qFatal("bare open");
    sqlite3_stmt *main = nullptr, *lines = nullptr;
    sqlite3_prepare_v2(db, "select * from SDMAIN where SDMAINid = ?1", -1, &main, nullptr);
    sqlite3_prepare_v2(db, "select * from SDLINES where SDMAINid = ?1 order by SDLINESRow", -1, &lines, nullptr);
    double total = 0;
    long read = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        read = 0;
        for (sqlite3_stmt *s : {main, lines}) {
            sqlite3_bind_double(s, 1, id);
            const int columns = sqlite3_column_count(s);
            while (sqlite3_step(s) == SQLITE_ROW) {
                for (int c = 0; c < columns; ++c) {
                    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(s, c));
                    benchmark::DoNotOptimize(QString::fromUtf8(text, sqlite3_column_bytes(s, c)));
                }
                ++read;
            }
            sqlite3_reset(s);
        }
        const double t = Seconds(start);
        state.SetIterationTime(t);
        total += t;
    }
    sqlite3_finalize(main);
    sqlite3_finalize(lines);
    sqlite3_close_v2(db);
    if (read != BenchDocument::Rows + 1)
        state.SkipWithError("the bare read does not find the document");
    g_seconds.Add("bare 5000", total / double(state.iterations()) / BenchDocument::Rows);
    PerRow(state, BenchDocument::Rows);
}
BENCHMARK(BM_BareRead)->UseManualTime()->Unit(benchmark::kMillisecond);

// Next and Prior between the two stored 5,000-line documents, as the tool bar runs them.
void BM_NextPrior(benchmark::State &state)
{
    BenchDocument &d = Document();
    const std::vector<double> &ids = d.Stored();
    d.window->RecordId = ids.front();
    d.window->IsNew = false;
    d.window->LoadDocument();
    d.window->OpenBrowseQuery();
    bool forward = true;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (forward)
            d.window->GoNext();
        else
            d.window->GoPrior();
        QApplication::processEvents();
        const double t = Seconds(start);
        state.SetIterationTime(t);
        total += t;
        if (d.window->RecordId != ids[forward ? 1 : 0])
            state.SkipWithError("Next and Prior do not move between the two documents");
        forward = !forward;
    }
    g_seconds.Add("move", total / double(state.iterations()));
}
BENCHMARK(BM_NextPrior)->UseManualTime()->Unit(benchmark::kMillisecond);

void Ratio(const char *what, const std::string &ours, const std::string &reference)
{
    if (!g_seconds.Has(ours) || !g_seconds.Has(reference))
        return;
    const double a = g_seconds.Median(ours), b = g_seconds.Median(reference);
    std::printf("\n%s: ours %.2f us, reference %.2f us per row\n", what, a * 1e6, b * 1e6);
    PrintRatio(what, a, b, g_seconds.Count(ours));
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_document.reset();
    g_grid.reset();
    Ratio("First fill per row, 5,000 lines against 500", "first 5000", "first 500");
    Ratio("First fill per row, 50,000 lines against 500", "first 50000", "first 500");
    Ratio("Refill against first fill, 5,000 lines", "refill 5000", "first 5000");
    Ratio("Load of a stored 5,000-line document against a bare read", "load 5000", "bare 5000");
    if (g_seconds.Has("move"))
        std::printf("\nNext or Prior between two 5,000-line documents: %.3f s (median)\n", g_seconds.Median("move"));
    std::fflush(stdout);
    return 0;
}
