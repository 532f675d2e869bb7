// A result grid of 100,000 rows by 10 columns (4 text, 4 numbers, 2 dates) written as an xlsx workbook by the grid's
// writer, against a plain libxlsxwriter loop at constant memory writing the same values.
//
// Ours: the filled ResultGrid and its QUERYCOLS rows (made before timing) through XlsxGridWriter into a file, the
// column walk, conversions, widths and the workbook's closing inside the timing. Reference: the same sheet cells
// typed before timing (UTF-8 texts, doubles, dates) written in row order with one date format, the same widths set
// first, and the workbook closed. The reference is a fair floor: the same library writes the same cells, with none
// of the grid's reading, conversions or measuring. Printed as "Ours / Reference = x" of the medians of all
// repetitions (the warm-up runs apart).
#include "RunTimes.h"
#include "platform/TQuery.h"
#include "print/XlsxGridWriter.h"
#include "testing/TestInstallation.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int Rows = 100000;
constexpr int Columns = 10;   // 0-3 text, 4-7 numbers, 8-9 dates

QTemporaryDir *g_dir = nullptr;
RunTimes g_times; // by name, every repetition

QString Cell(int row, int col)
{
    if (col < 4)
        return QStringLiteral("Item %1-%2 & co").arg(col).arg(row % 9973);
    if (col < 8) {
        const qint64 cents = qint64(row) * (col + 13) % 100000000;
        QString whole = QString::number(cents / 100);
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, u',');
        return whole + u'.' + QString::number(cents % 100).rightJustified(2, u'0');
    }
    return QDate(2000, 1, 1).addDays((row * (col - 7)) % 9000).toString(QStringLiteral("dd/MM/yyyy"));
}

QString Longest(int col)
{
    return col < 4 ? QStringLiteral("Item 9-9999 & coWW") : col < 8 ? QStringLiteral("999,999.99WW") : QStringLiteral("99/99/9999W");
}

// ---- ours

ResultGrid *g_grid = nullptr;
TQuery *g_columns = nullptr;

void Ours(benchmark::State &state, const std::string &name)
{
    for (auto _ : state) {
        const QString file = QDir(g_dir->path()).filePath(QStringLiteral("ours.xlsx"));
        const auto start = std::chrono::steady_clock::now();
        XlsxGridWriter writer;
        writer.Grid = g_grid;
        writer.ColumnRows = g_columns;
        writer.ColumnText = [](int col) { return Longest(col - 1); };
        writer.Write(file);
        g_times.Add(name, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

// ---- reference

struct Typed
{
    std::vector<std::string> texts;       // Rows * 4
    std::vector<double> numbers;          // Rows * 4
    std::vector<lxw_datetime> dates;      // Rows * 2
    std::vector<std::string> headings;
};

Typed *g_typed = nullptr;

void Reference(benchmark::State &state, const std::string &name)
{
    const Typed &t = *g_typed;
    for (auto _ : state) {
        const QByteArray file = QFile::encodeName(QDir(g_dir->path()).filePath(QStringLiteral("reference.xlsx")));
        const auto start = std::chrono::steady_clock::now();
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        lxw_workbook *book = workbook_new_opt(file.constData(), &options);
        lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
        lxw_format *date = workbook_add_format(book);
        format_set_num_format(date, "mm/dd/yyyy");
        for (int c = 0; c < Columns; ++c)
            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), double(Longest(c).size() + 1), nullptr);
        for (int c = 0; c < Columns; ++c)
            worksheet_write_string(sheet, 0, lxw_col_t(c), t.headings[size_t(c)].c_str(), nullptr);
        for (int r = 0; r < Rows; ++r) {
            const auto row = lxw_row_t(r + 1);
            for (int c = 0; c < 4; ++c)
                worksheet_write_string(sheet, row, lxw_col_t(c), t.texts[size_t(r) * 4 + size_t(c)].c_str(), nullptr);
            for (int c = 0; c < 4; ++c)
                worksheet_write_number(sheet, row, lxw_col_t(4 + c), t.numbers[size_t(r) * 4 + size_t(c)], nullptr);
            for (int c = 0; c < 2; ++c)
                worksheet_write_datetime(sheet, row, lxw_col_t(8 + c), const_cast<lxw_datetime *>(&t.dates[size_t(r) * 2 + size_t(c)]),
                                         date);
        }
        workbook_close(book);
        g_times.Add(name, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/korvex-bench-XXXXXX"));
    QDir(dir.path()).mkpath(QStringLiteral("config"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + QStringLiteral("/config")));
    qputenv("KORVEX_REGISTRY", QFile::encodeName(dir.path() + QStringLiteral("/registry.ini")));
    QCoreApplication app(argc, argv);
    g_dir = &dir;
    benchmark::Initialize(&argc, argv);

    TestInstallation inst;
    auto db = inst.Connect(QStringLiteral("KorvexPDM"), inst.CreateCompany(QStringLiteral("XLS")));
    for (int c = 0; c < Columns; ++c) {
        TQuery q(nullptr, QStringLiteral("KorvexPDM"));
        q.SetSQL(QStringLiteral("INSERT INTO QUERYCOLS (QueryColsid, QueryMasterid, ColumnName, ColumnNo, DataType, Hidden) "
                                "VALUES (%1, 1, 'c%1', %1, '%2', 'F')")
                     .arg(c + 1)
                     .arg(c < 4 ? "c" : c < 8 ? "n" : "d"));
        q.ExecSQL();
    }
    TQuery columns(nullptr, QStringLiteral("KorvexPDM"));
    columns.SetSQL(QStringLiteral("SELECT * FROM QUERYCOLS ORDER BY ColumnNo"));
    columns.Open();
    g_columns = &columns;

    ResultGrid grid;
    grid.SetColCount(Columns + 2);
    grid.SetRowCount(Rows + 1);
    grid.SetFixedRows(1);
    grid.SetColWidth(grid.TagColumn(), -1);
    Typed typed;
    for (int c = 0; c < Columns; ++c) {
        grid.SetCell(c + 1, 0, QStringLiteral("Column %1").arg(c + 1));
        typed.headings.push_back(QStringLiteral("Column %1").arg(c + 1).toStdString());
    }
    grid.SetTag(0, QStringLiteral("[b][l]"));
    for (int r = 1; r <= Rows; ++r) {
        for (int c = 0; c < Columns; ++c) {
            const QString cell = Cell(r, c);
            grid.SetCell(c + 1, r, cell);
            if (c < 4) {
                typed.texts.push_back(cell.toStdString());
            } else if (c < 8) {
                typed.numbers.push_back(QString(cell).remove(u',').toDouble());
            } else {
                const QDate d = QDate::fromString(cell, QStringLiteral("dd/MM/yyyy"));
                typed.dates.push_back(lxw_datetime{d.year(), d.month(), d.day(), 0, 0, 0.0});
            }
        }
        grid.SetTag(r, QStringLiteral("[v]"));
    }
    g_grid = &grid;
    g_typed = &typed;

    // Each side twice, alternating, so that neither runs on a colder cache; the second runs count.
    const auto reg = [](const char *title, auto &&f) {
        benchmark::RegisterBenchmark(title, f)->Iterations(1)->Unit(benchmark::kMillisecond);
    };
    reg("Ours/warm", [](benchmark::State &s) { Ours(s, "warm ours"); });
    reg("Reference/warm", [](benchmark::State &s) { Reference(s, "warm reference"); });
    reg("Ours/XlsxGridWriter", [](benchmark::State &s) { Ours(s, "ours"); });
    reg("Reference/LibxlsxwriterLoop", [](benchmark::State &s) { Reference(s, "reference"); });
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double ours = g_times.Median("ours"), reference = g_times.Median("reference");
    std::printf("\n%d rows x %d columns: ours %.3f s, reference %.3f s (%lld and %lld bytes)\n", Rows, Columns, ours,
                reference, qlonglong(QFileInfo(dir.filePath("ours.xlsx")).size()),
                qlonglong(QFileInfo(dir.filePath("reference.xlsx")).size()));
    if (reference > 0)
        PrintRatio("xlsx of the grid against a libxlsxwriter loop", ours, reference, g_times.Count("ours"));
    std::fflush(stdout);
    return 0;
}
