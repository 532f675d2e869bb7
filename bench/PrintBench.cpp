// A graphic print of a ten-column table into a PDF through the print engine, against a plain QPainter loop drawing
// the same cells into a PDF writer.
//
// The report: 10 columns by N rows (20,000 and 2,000), Arial 8, the table header repeated on every page below a page
// header, a rule under each row, the last four columns right-aligned numbers. Ours: the markup lines, made before
// timing, through AddLine and Print into an A4 QPdfWriter. Reference: the same cells drawn at the same aligned points
// (texts, positions and widths made before timing) with one QPainter into an A4 QPdfWriter, a page per the same
// number of rows, header captions and rules included.
#include "platform/TextMeasurer.h"
#include "print/UPrintReport.h"

#include <QDir>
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

constexpr std::array<int, 10> Widths{300, 500, 200, 200, 200, 160, 160, 160, 160, 160};
constexpr int Numbers = 4;   // the last four columns
const QString Font = QStringLiteral("Arial");
constexpr int FontSize = 8;

QTemporaryDir *g_dir = nullptr;
std::map<int, double> g_ours, g_reference;
std::map<int, int> g_oursPages, g_referencePages;

QString Cell(int row, int col)
{
    if (col >= int(Widths.size()) - Numbers)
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

// ---- ours

QStringList Markup(int rows)
{
    QStringList lines{QStringLiteral("{/PHStart}"), QStringLiteral("Stock ledger"), QStringLiteral("{/PHEnd}")};
    QString header = QStringLiteral("{/THStart Tablewidth = 2200}");
    for (size_t c = 0; c < Widths.size(); ++c)
        header += QStringLiteral("{/TCOL Width = %1; Align = %2; FontName = Arial; FontSize = 8; Value = Col %3}")
                      .arg(Widths[c])
                      .arg(c >= Widths.size() - Numbers ? "Right" : "Left")
                      .arg(c + 1);
    lines << header + QStringLiteral("{/TCOL}{/TCOLEND}{/THEND}") << QStringLiteral("{/TableStart}");
    for (int r = 1; r <= rows; ++r) {
        QString line = QStringLiteral("{/TRSTART}");
        for (size_t c = 0; c < Widths.size(); ++c)
            line += QStringLiteral("{/TD Value = %1}").arg(Cell(r, int(c)));
        lines << line + QStringLiteral("{/TREND LINE = TRUE}");
    }
    lines << QStringLiteral("{/ReportEnd}{/TableEnd}") << QStringLiteral("{/ENDOFFILE}");
    return lines;
}

void Ours(benchmark::State &state)
{
    const int rows = int(state.range(0));
    const QStringList lines = Markup(rows);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto writer = Writer(QStringLiteral("ours.pdf"));
        TPrintReport engine(writer.get());
        engine.BeginReport(false);
        engine.SetLeftMargin(0.5f);
        engine.SetTopMargin(0.5f);
        for (const QString &line : lines) {
            engine.AddLine(line);
        }
        engine.Print();
        g_oursPages[rows] = engine.PageCount();
        writer.reset();
        g_ours[rows] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
    const int tableLeft = (pageWidth - qRound(0.05 * pageWidth)) / 2 + left - 2200 / 2;
    std::array<int, Widths.size()> colLeft{};
    for (size_t c = 0, x = size_t(tableLeft); c < Widths.size(); x += size_t(Widths[c]), ++c)
        colLeft[c] = int(x);
    const int right = colLeft.back() + Widths.back();
    std::vector<Placed> captions;
    for (size_t c = 0; c < Widths.size(); ++c) {
        const QString t = QStringLiteral("Col %1").arg(c + 1);
        captions.push_back({t, colLeft[c] + Widths[c] / 2 - qRound(bold.Width(t)) / 2});
    }
    std::vector<std::array<Placed, Widths.size()>> cells(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r)
        for (size_t c = 0; c < Widths.size(); ++c) {
            const QString t = Cell(r + 1, int(c));
            const int x = c >= Widths.size() - Numbers ? colLeft[c] + Widths[c] - qRound(font.Width(t)) - 5 : colLeft[c] + 5;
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
        g_reference[rows] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/korvex-bench-XXXXXX"));
    g_dir = &dir;
    QDir::setCurrent(dir.path());   // the engine's spool goes to the working folder
    benchmark::Initialize(&argc, argv);
    for (int rows : {2000, 20000}) {
        benchmark::RegisterBenchmark("Ours/PrintTable", Ours)->Arg(rows)->Iterations(1)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("Reference/QPainterLoop", Reference)->Arg(rows)->Iterations(1)->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (int rows : {2000, 20000}) {
        if (!g_ours.count(rows) || !g_reference.count(rows))
            continue;
        std::printf("\n%d rows: ours %.3f s (%d pages), reference %.3f s (%d pages)\n", rows, g_ours[rows], g_oursPages[rows],
                    g_reference[rows], g_referencePages[rows]);
        std::printf("Ours / Reference = %.2f\n", g_ours[rows] / g_reference[rows]);
    }
    if (g_ours.count(2000) && g_ours.count(20000))
        std::printf("\nPer-row time at 20,000 / at 2,000 = %.2f\n", (g_ours[20000] / 20000) / (g_ours[2000] / 2000));
    return 0;
}
