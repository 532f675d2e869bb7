// The entry grid loaded as the store transfer loads a document's rows (row count, cell texts, number format,
// cell ids, then the totals bar), at 500 and 5,000 rows, and one typed cell left on the full grid. Each reports
// the time per row; the grid is shown on the offscreen platform, so the view follows every change.
#include "entry/UKorvexGrid.h"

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
