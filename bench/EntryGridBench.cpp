// The entry grid loaded as the store transfer loads a document's rows (row count, cell texts, number format,
// cell ids, then the totals bar), at 500 and 5,000 rows, and one typed cell left on the full grid; then a whole
// entry window on a real company whose document of 5,000 lines of 20 columns is filled from its store into the
// screen and collected back with the save validation. Each reports the time per row; the windows are shown on the
// offscreen platform, so the view follows every change.
#include "docstore/uStoreData.h"
#include "entry/UKorvexGrid.h"
#include "entry/UTDM.h"
#include "entry/UTprovidedata.h"
#include "entry/uGenInputForm.h"
#include "entry/uICManager.h"
#include "foundation/UPDM.h"
#include "testing/docs/DocumentTypeFixture.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <memory>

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

BenchGrid &Grid()
{
    static BenchGrid g;
    return g;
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
    std::unique_ptr<TPDM> pdm;
    TFRMGenInputForm *window = nullptr;
    QStringList textColumns, numberColumns;

    BenchDocument()
    {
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
        window = new TFRMGenInputForm(new TTDM(pdm->DatabaseName));
        if (!window->OpenOption(QStringLiteral("Sales Docket")))
            qFatal("the bench document does not open");
        window->show();
        QApplication::processEvents();
        TStoreData *store = window->Store();
        for (int r = 1; r <= Rows; ++r) {
            store->StoreField(QStringLiteral("Item"), u'c', r, QStringLiteral("Item %1").arg(r), 4);
            store->StoreField(QStringLiteral("Qty"), u'n', r, QString::number(r % 50 + 1), 4);
            for (const QString &c : std::as_const(textColumns))
                store->StoreField(c, u'c', r, QStringLiteral("text %1").arg(r), 4);
            for (const QString &c : std::as_const(numberColumns))
                store->StoreField(c, u'n', r, QString::number(r * 0.25, 'f', 2), 4);
        }
    }
    ~BenchDocument()
    {
        delete window;
        TPDM::SetInstance(nullptr);
    }
};

BenchDocument &Document()
{
    static BenchDocument d;
    return d;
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

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
