// A graphic print of a ten-column result grid into a PDF through the grid's markup writer and the print engine,
// against a plain QPainter loop drawing the same cells into a PDF writer.
//
// The report: 10 columns by N rows (20,000 and 2,000), Arial 8, the table header repeated on every page below a page
// header, a rule under each row, the last four columns right-aligned numbers. Ours: a filled ResultGrid (made before
// timing) with its IView's QUERYMASTER and QUERYCOLS rows, turned into markup by the provider and printed into an A4
// QPdfWriter, all inside the timing. Reference: the same cells drawn at the same aligned points (texts, positions and
// the widths the provider measures, made before timing) with one QPainter into an A4 QPdfWriter, a page per the same
// number of rows, header captions and rules included. The reference is a fair floor: it draws the same marks on the
// same pages, without the markup, the layout or the engine. Printed as "Ours / Reference = x" of the medians of all
// repetitions.
#include "RunTimes.h"
#include "platform/TQuery.h"
#include "platform/TextMeasurer.h"
#include "print/UPrintReport.h"
#include "print/uPrintPreviewDataProvider.h"
#include "testing/TestInstallation.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <map>

namespace {

constexpr size_t Columns = 10;
constexpr int Numbers = 4;   // the last four columns
const QString Font = QStringLiteral("Arial");
constexpr int FontSize = 8;

QTemporaryDir *g_dir = nullptr;
RunTimes g_times; // "ours N" and "reference N", every repetition
std::map<int, int> g_oursPages, g_referencePages;

QString Cell(int row, int col)
{
    if (col >= int(Columns) - Numbers)
        return QString::number(row * (col + 7) % 100000) + QStringLiteral(".") + QString::number(row % 100).rightJustified(2, u'0');
    if (col == 0)
        return QStringLiteral("C%1").arg(row, 6, 10, QLatin1Char('0'));
    return QStringLiteral("Text %1-%2").arg(col).arg(row % 997);
}

std::unique_ptr<QPdfWriter> Writer(const QString &name)
{
    auto writer = std::make_unique<QPdfWriter>(QDir(g_dir->path()).filePath(name));
    writer->setResolution(300);
    writer->setPageSize(QPageSize(QPageSize::A4));
    writer->setPageMargins(QMarginsF(0, 0, 0, 0));
    return writer;
}

// The longest text of each column, as the query engine keeps it (padded as in wrap mode), and its printed width.
QString Longest(int col)
{
    static const std::array<const char *, 10> texts{"C000000WW",  "Text 9-996WWWWWWWWWW", "Text 9-996W", "Text 9-996W",
                                                    "Text 9-996W", "99999.99WW",           "99999.99WW",  "99999.99WW",
                                                    "99999.99WW",  "99999.99WW"};
    return QString::fromLatin1(texts[size_t(col)]);
}

std::array<int, 10> MeasuredWidths()
{
    TextMeasurer measurer(300);
    std::array<int, 10> widths{};
    for (size_t c = 0; c < widths.size(); ++c)
        widths[c] = qRound(measurer.Get(Font, FontSize).Width(Longest(int(c))));
    return widths;
}

// ---- ours

struct Definition
{
    std::unique_ptr<TQuery> master, columns;
};

Definition Define()
{
    const auto exec = [](const QString &sql) {
        TQuery q(nullptr, QStringLiteral("KorvexPDM"));
        q.SetSQL(sql);
        q.ExecSQL();
    };
    exec(QStringLiteral("INSERT INTO QUERYMASTER (QueryMasterid, QueryName, QueryHeading1, FontName, FontSize, RowSeparator, "
                        "ReportStyle) VALUES (1, 'Stock', 'Stock ledger', 'Arial', 8, 'T', 'T')"));
    for (size_t c = 0; c < Columns; ++c)
        exec(QStringLiteral("INSERT INTO QUERYCOLS (QueryColsid, QueryMasterid, ColumnName, ColumnNo, DataType, Decimals, "
                            "Hidden, FontName, FontSize, FontColor, colseparator, ALIGNMENT) VALUES (%1, 1, 'c%1', %1, '%2', 2, "
                            "'F', 'Arial', 8, 'clBlack', 'T', '%3')")
                 .arg(c + 1)
                 .arg(c >= Columns - Numbers ? "n" : "c")
                 .arg(c >= Columns - Numbers ? "r" : "l"));
    Definition d;
    d.master = std::make_unique<TQuery>(nullptr, QStringLiteral("KorvexPDM"));
    d.master->SetSQL(QStringLiteral("SELECT * FROM QUERYMASTER"));
    d.master->Open();
    d.columns = std::make_unique<TQuery>(nullptr, QStringLiteral("KorvexPDM"));
    d.columns->SetSQL(QStringLiteral("SELECT * FROM QUERYCOLS ORDER BY ColumnNo"));
    d.columns->Open();
    return d;
}

void FillGrid(ResultGrid &grid, int rows)
{
    grid.SetColCount(int(Columns) + 2);
    grid.SetRowCount(rows + 1);
    grid.SetFixedRows(1);
    grid.SetColWidth(grid.TagColumn(), -1);
    for (size_t c = 0; c < Columns; ++c)
        grid.SetCell(int(c) + 1, 0, QStringLiteral("Col %1").arg(c + 1));
    grid.SetTag(0, QStringLiteral("[b][l]"));
    for (int r = 1; r <= rows; ++r) {
        for (size_t c = 0; c < Columns; ++c)
            grid.SetCell(int(c) + 1, r, Cell(r, int(c)));
        grid.SetTag(r, QStringLiteral("[v]"));
    }
}

Definition *g_definition = nullptr;

void Ours(benchmark::State &state)
{
    const int rows = int(state.range(0));
    ResultGrid grid;
    FillGrid(grid, rows);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto writer = Writer(QStringLiteral("ours.pdf"));
        TPrintReport engine(writer.get());
        engine.BeginReport(false);
        engine.SetLeftMargin(0.5f);
        engine.SetTopMargin(0.5f);
        TPrintPreviewDataProvider provider;
        provider.Grid = &grid;
        provider.Engine = &engine;
        provider.IViewRow = g_definition->master.get();
        provider.ColumnRows = g_definition->columns.get();
        provider.Headings = {QStringLiteral("Stock ledger"), QString(), QString()};
        provider.ColumnText = [](int col) { return Longest(col - 1); };
        provider.Run(QStringLiteral("print"));
        g_oursPages[rows] = engine.PageCount();
        writer.reset();
        g_times.Add("ours " + std::to_string(rows), std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

// ---- reference

struct Placed
{
    QString text;
    int x;
};

void Reference(benchmark::State &state)
{
    const int rows = int(state.range(0));
    TextMeasurer measurer(300);
    const TextMeasurer::Font &font = measurer.Get(Font, FontSize);
    const TextMeasurer::Font &bold = measurer.Get(Font, FontSize, TextMeasurer::Bold);
    const int left = 105, top = 60, pageWidth = 2479, bottom = 3507;
    const std::array<int, 10> widths = MeasuredWidths();
    int tableWidth = 0;
    for (int w : widths)
        tableWidth += w;
    const int tableLeft = (pageWidth - qRound(0.05 * pageWidth)) / 2 + left - tableWidth / 2;
    std::array<int, Columns> colLeft{};
    for (size_t c = 0, x = size_t(tableLeft); c < Columns; x += size_t(widths[c]), ++c)
        colLeft[c] = int(x);
    const int right = colLeft.back() + widths.back();
    std::vector<Placed> captions;
    for (size_t c = 0; c < Columns; ++c) {
        const QString t = QStringLiteral("Col %1").arg(c + 1);
        captions.push_back({t, colLeft[c] + widths[c] / 2 - qRound(bold.Width(t)) / 2});
    }
    std::vector<std::array<Placed, Columns>> cells(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r)
        for (size_t c = 0; c < Columns; ++c) {
            const QString t = Cell(r + 1, int(c));
            const int x = c >= Columns - Numbers ? colLeft[c] + widths[c] - qRound(font.Width(t)) - 5 : colLeft[c] + 5;
            cells[size_t(r)][c] = {t, x};
        }
    const int rowHeight = qRound(font.cellHeight) + 8, headerHeight = qRound(bold.cellHeight) + 10;
    const int limit = bottom - qRound(0.1 * bottom);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto writer = Writer(QStringLiteral("reference.pdf"));
        QPainter p(writer.get());
        const QFont plainFont(Font, FontSize), boldFont = [] { QFont f(Font, FontSize); f.setBold(true); return f; }();
        const QPen pen(Qt::black, 1);
        int y = 0, pages = 0;
        const auto header = [&] {
            ++pages;
            y = top;
            p.setFont(plainFont);
            p.drawText(QPointF(left, y + font.ascent), QStringLiteral("Stock ledger"));
            y += qRound(font.hHeight) * 2 + 8;
            p.setFont(boldFont);
            for (const Placed &c : captions)
                p.drawText(QPointF(c.x, y + bold.ascent), c.text);
            p.setPen(pen);
            p.drawLine(tableLeft, y, right, y);
            p.drawLine(tableLeft, y + headerHeight, right, y + headerHeight);
            y += headerHeight + 4;
            p.setFont(plainFont);
        };
        header();
        for (const auto &row : cells) {
            if (y > limit) {
                writer->newPage();
                header();
            }
            for (const Placed &c : row)
                p.drawText(QPointF(c.x, y + font.ascent), c.text);
            y += rowHeight;
            p.drawLine(tableLeft, y, right, y);
            for (int x : colLeft)
                p.drawLine(x, y - rowHeight, x, y);
        }
        p.end();
        writer.reset();
        g_referencePages[rows] = pages;
        g_times.Add("reference " + std::to_string(rows), std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/korvex-bench-XXXXXX"));
    QDir(dir.path()).mkpath(QStringLiteral("config"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + QStringLiteral("/config")));
    qputenv("KORVEX_REGISTRY", QFile::encodeName(dir.path() + QStringLiteral("/registry.ini")));
    QGuiApplication app(argc, argv);
    g_dir = &dir;
    QDir::setCurrent(dir.path());   // the engine's spool goes to the working folder
    TestInstallation inst;
    auto db = inst.Connect(QStringLiteral("KorvexPDM"), inst.CreateCompany(QStringLiteral("PRN")));
    Definition definition = Define();
    g_definition = &definition;
    benchmark::Initialize(&argc, argv);
    for (int rows : {2000, 20000}) {
        benchmark::RegisterBenchmark("Ours/PrintTable", Ours)->Arg(rows)->Iterations(1)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("Reference/QPainterLoop", Reference)->Arg(rows)->Iterations(1)->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto ours = [](int rows) { return g_times.Median("ours " + std::to_string(rows)); };
    const auto reference = [](int rows) { return g_times.Median("reference " + std::to_string(rows)); };
    for (int rows : {2000, 20000}) {
        if (!g_times.Has("ours " + std::to_string(rows)) || !g_times.Has("reference " + std::to_string(rows)))
            continue;
        std::printf("\n%d rows: ours %.3f s (%d pages), reference %.3f s (%d pages)\n", rows, ours(rows), g_oursPages[rows],
                    reference(rows), g_referencePages[rows]);
        PrintRatio("Print of " + std::to_string(rows) + " rows to PDF against a QPainter loop", ours(rows), reference(rows),
                   g_times.Count("ours " + std::to_string(rows)));
    }
    if (g_times.Has("ours 2000") && g_times.Has("ours 20000"))
        std::printf("\nPer-row time at 20,000 / at 2,000 = %.2f\n", (ours(20000) / 20000) / (ours(2000) / 2000));
    std::fflush(stdout);
    return 0;
}
