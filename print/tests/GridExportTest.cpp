// A result grid written as an HTML page and as an xlsx workbook, checked in the files produced.
#include "PrintFixture.h"

#include "foundation/CurrentValues.h"
#include "platform/Exception.h"
#include "platform/ScriptedDialogs.h"
#include "print/UConvSGridToHtml.h"
#include "testing/PrintGolden.h"

#include <QDir>
#include <QFile>

namespace {

// A file that cannot be opened reads as an empty array, so a missing page shows up as a failed
// check for the content it should hold.
QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// rows: "cell|cell|...|tag", the cells of grid columns 1 on; widths of those columns (the tag column is hidden).
void Fill(ResultGrid &grid, const QStringList &rows, const QList<int> &widths, int fixedRows)
{
    // Two columns more than there are widths: column 0, which Fill leaves empty, and the tag
    // column. Four widths give six columns, with the cells in columns 1 to 4.
    grid.SetColCount(int(widths.size()) + 2);
    grid.SetRowCount(int(rows.size()));
    grid.SetFixedRows(fixedRows);
    for (int c = 0; c < widths.size(); ++c)
        grid.SetColWidth(c + 1, widths[c]);
    grid.SetColWidth(grid.TagColumn(), -1);
    for (int r = 0; r < rows.size(); ++r) {
        // The split keeps empty parts, so "Sub total||2|1,210.50|tag" gives five parts with an
        // empty Note and the later cells stay in their own columns. The last part is the tag,
        // hence the loop up to size - 1. A cell text cannot itself hold a bar.
        const QStringList cells = rows[r].split('|');
        for (int c = 0; c < cells.size() - 1; ++c)
            grid.SetCell(c + 1, r, cells[c]);
        grid.SetTag(r, cells.last());
    }
}

// One small grid with the cases the page has to deal with: characters that mean something in HTML,
// an empty cell, a hidden column whose every data text can be searched for, and two heading rows.
// The writer holds only a pointer to the grid, so both live in the fixture.
class GridHtmlTest : public PrintFixture
{
protected:
    void SetUp() override
    {
        PrintFixture::SetUp();
        // Installed before any test calls the writer, so that its messages are recorded for
        // Messages() instead of waiting for a user.
        m_dialogs.installAsService();
        // Item, a hidden note, a quantity of width 0 and an amount.
        Fill(grid,
             {"Item|Note|Qty|Amount|[b][l]", "Code|x|Nos|Rs.|[b][l]", "Pens & <Inks>|secret|2|1,200.50|[v]",
              "Say \"hi\"|secret||10.00|[v]", "Sub total||2|1,210.50|[b][u][T][ST]", "Opening||0|100.00|[b][ST][OP]",
              "Grand total||2|1,310.50|[b][GT]"},
             {120, -1, 0, 80}, 2);
        writer.Heading1 = QStringLiteral("Sales & Returns");
        writer.Heading2 = QStringLiteral("March");
        writer.Heading3 = QString();
        writer.Grid = &grid;
        // One letter for each of the four data columns, the hidden note included, so the positions
        // match the grid and not the visible page.
        writer.ColumnTypes = QStringLiteral("CCNN");
        writer.FontName = QStringLiteral("Arial");
        writer.RowHeight = 18;
    }
    QStringList Messages() const
    {
        QStringList out;
        for (const auto &shown : m_dialogs.shown())
            out << shown.text;
        return out;
    }

    ScriptedDialogs m_dialogs;
    ResultGrid grid;
    TConvertStrGridToHTML writer;
};

} // namespace

TEST_F(GridHtmlTest, ThePageMatchesItsGoldenFileAndReplacesAnOldOne)
{
    {
        // The inner block closes the old file, and so flushes it, before SaveAsHTML opens the same
        // name.
        QFile old(Path("Sales.htm"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older page, longer than nothing at all");
    }
    writer.SaveAsHTML(QStringLiteral("Sales"));
    const QString folder = Folder() + QLatin1Char('/');
    // Comparing the whole list also proves that exactly one message was shown. The two spaces
    // before "Folder" belong to the text.
    EXPECT_EQ(Messages(), QStringList({"Sales.htm File created in \"" + folder + "\"  Folder"}));
    const QByteArray page = ReadFile(Path("Sales.htm"));
    // The page starts with the UTF-8 byte order mark. The last hex escape ends at "<", which is
    // not a hex digit, so the literal can go on with the tag.
    EXPECT_TRUE(page.startsWith("\xEF\xBB\xBF<html>"));
    EXPECT_TRUE(PrintGolden::BytesMatch(page, PrintGolden::GoldenPath(KORVEX_TEST_SOURCE_DIR, "text/grid-page.htm")));
    // These two checks stand apart from the golden file: if that is ever regenerated, a hidden
    // text or an unescaped cell still fails here.
    EXPECT_FALSE(page.contains("secret"));
    EXPECT_FALSE(page.contains("Pens & <Inks>"));
}

TEST_F(GridHtmlTest, ANameFromTheIViewStaysInTheWorkingFolder)
{
    // The dots and slashes drop out of the file name, giving "Salesx.htm", while the title further
    // down keeps the name as it was passed.
    writer.SaveAsHTML(QStringLiteral("../Sales/x"));
    EXPECT_TRUE(QFile::exists(Path("Salesx.htm")));
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files), QStringList({"Salesx.htm"}));
    EXPECT_FALSE(QFile::exists(QDir(Folder()).filePath("../Sales/x.htm")));
    EXPECT_TRUE(ReadFile(Path("Salesx.htm")).contains("<title>../Sales/x</title>"));
}

TEST_F(GridHtmlTest, AFileThatCannotBeMadeSaysSoAndNothingElse)
{
    // Only ProgramPath is changed in the copy, to a folder that does not exist. The save has to
    // report this and must not create the folder, which the last check confirms.
    CurrentValues values = Current();
    values.ProgramPath = Path("missing/folder/");
    SetCurrent(values);
    writer.SaveAsHTML(QStringLiteral("Sales"));
    EXPECT_EQ(Messages(), QStringList({"Unable to create a html file"}));
    EXPECT_FALSE(QDir(Path("missing")).exists());
}

// ---- xlsx

#include "platform/TQuery.h"
#include "print/XlsxGridWriter.h"
#include "testing/TestInstallation.h"

#include <QProcess>
#include <QXmlStreamReader>

namespace {

// Runs the unzip tool with the given arguments and returns what it prints. A tool that does not
// start, takes over a minute or ends with a non-zero code gives an empty array, which callers must
// treat as failure.
QByteArray Unzip(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), arguments);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QByteArray();
    return p.readAllStandardOutput();
}

// The style index of each cell format as its number format code ("General" when it has none of its own).
QStringList StyleFormats(const QByteArray &styles)
{
    // Formats 0 and 14 are built into the xlsx format and have no numFmt element in the styles, so
    // they are entered here. An id found in neither place comes out as "?".
    QMap<QString, QString> codes{{"0", "General"}, {"14", "m/d/yyyy"}};
    QStringList out;
    // The styles part also has xf elements under cellStyleXfs. Counting those would shift the
    // list, and a cell's style index would then pick the wrong format. One pass is enough because
    // numFmts stands before cellXfs.
    bool inCellXfs = false;
    QXmlStreamReader xml(styles);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"numFmt")
            codes.insert(xml.attributes().value("numFmtId").toString(), xml.attributes().value("formatCode").toString());
        else if (xml.isStartElement() && xml.name() == u"cellXfs")
            inCellXfs = true;
        else if (xml.isEndElement() && xml.name() == u"cellXfs")
            inCellXfs = false;
        else if (inCellXfs && xml.isStartElement() && xml.name() == u"xf")
            out << codes.value(xml.attributes().value("numFmtId").toString(), "?");
    }
    return out;
}

// One line per column width and per cell: "col 1-1 15.7" and "B2 n 1234.5 General".
QString Extract(const QByteArray &sheet, const QStringList &formats)
{
    QStringList out;
    QXmlStreamReader xml(sheet);
    QString ref, type, style, value;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"col") {
            const auto a = xml.attributes();
            out << QStringLiteral("col %1-%2 %3").arg(a.value("min"), a.value("max"), a.value("width"));
        } else if (xml.isStartElement() && xml.name() == u"c") {
            const auto a = xml.attributes();
            ref = a.value("r").toString();
            // A cell without a type attribute is a number by the format's default.
            type = a.hasAttribute("t") ? a.value("t").toString() : QStringLiteral("n");
            style = a.value("s").toString();
            value.clear();
        } else if (xml.isStartElement() && (xml.name() == u"v" || xml.name() == u"t")) {
            // Added rather than assigned, so a text split over several t elements comes out whole.
            // The value is cleared at the start of each cell, so an empty cell does not repeat the
            // one before it.
            value += xml.readElementText();
        } else if (xml.isEndElement() && xml.name() == u"c") {
            // A cell without a style uses format 0, and an index past the list prints "?". All
            // four values go into one arg call, so a "%1" inside a cell text is not replaced in
            // turn.
            out << QStringLiteral("%1 %2 %3 %4").arg(ref, type, value, formats.value(style.isEmpty() ? 0 : style.toInt(), "?"));
        }
    }
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

class GridXlsxTest : public PrintFixture
{
protected:
    void SetUp() override
    {
        PrintFixture::SetUp();
        m_db = m_install.Connect(QStringLiteral("KorvexPDM"), m_install.CreateCompany(QStringLiteral("XLSX")));
        ASSERT_TRUE(m_db);
        // item, a hidden code, amount, date, a hidden note, then f6 to f29: f29 is the 27th visible column.
        QStringList names{"item", "code", "amount", "date", "note"}, types{"c", "c", "n", "d", "c"},
            hidden{"F", "T", "f", "", "True"};
        // Two of the 29 columns are hidden, which leaves 27 visible ones and takes the last past Z
        // to the two-letter name AA.
        for (int n = 6; n <= 29; ++n) {
            names << QStringLiteral("f%1").arg(n);
            types << "c";
            hidden << "F";
        }
        for (int c = 0; c < names.size(); ++c) {
            TQuery q(nullptr, QStringLiteral("KorvexPDM"));
            q.SetSQL(QStringLiteral("INSERT INTO QUERYCOLS (QueryColsid, QueryMasterid, ColumnName, ColumnNo, DataType, Hidden) "
                                    "VALUES (:id, 1, :n, :no, :t, :h)"));
            q.ParamByName("id").SetAsInteger(c + 1);
            q.ParamByName("n").SetAsString(names[c]);
            q.ParamByName("no").SetAsInteger(c + 1);
            q.ParamByName("t").SetAsString(types[c]);
            // The flags come in several spellings: "T" and "True" hide a column, while "F", "f"
            // and an empty text leave it visible.
            q.ParamByName("h").SetAsString(hidden[c]);
            q.ExecSQL();
        }
        columns = std::make_unique<TQuery>(nullptr, QStringLiteral("KorvexPDM"));
        columns->SetSQL(QStringLiteral("SELECT * FROM QUERYCOLS WHERE QueryMasterid = 1 ORDER BY ColumnNo"));
        columns->Open();

        QStringList heading{"Item", "Code", "Amount", "Date", "Note"};
        for (int n = 6; n <= 29; ++n)
            heading << QStringLiteral("F%1").arg(n);
        // Pads the row with empty cells to 28, then adds the text of f29 and the tag, which makes
        // the 30 parts Fill needs for 29 columns.
        const auto row = [](const QStringList &first, const QString &last) {
            QStringList cells = first;
            while (cells.size() < 28)
                cells << QString();
            return (cells << last << QStringLiteral("[v]")).join('|');
        };
        // Every column gets width 64, the hidden ones too, so here a column can only be left out
        // because of its Hidden flag in QUERYCOLS. The round brackets matter: QList<int>{29, 64}
        // would be a list of two widths.
        Fill(grid,
             {heading.join('|') + "|[b][l]",
              row({"A & B <c> \"q\"", "K1", "1,234.50", "04/03/2026", "n1"}, "twenty-seven"),
              row({"abc", "K2", "abc", "31/12/1898", "n2"}, ""),
              row({"  padded  ", "K3", "", "abc", ""}, ""),
              row({"Total", "", "-7", "1/1/1900", ""}, ""),
              row({"", "", "1,00,000", "15/06/1899", ""}, "")},
             QList<int>(29, 64), 1);
        writer.Grid = &grid;
        writer.ColumnRows = columns.get();
        writer.ColumnText = [](int column) { return column == 1 ? QStringLiteral("A & B <c> \"q\"") : QString(); };
    }

    // Members are destroyed from the last to the first, so the writer goes before the grid and
    // query it points to, the query before its database, and the installation last.
    TestInstallation m_install;
    std::unique_ptr<TDatabase> m_db;
    std::unique_ptr<TQuery> columns;
    ResultGrid grid;
    XlsxGridWriter writer;
};

} // namespace

// Sheet rows count from 1 with the heading first, so grid row 1 is sheet row 2. With code hidden,
// date is the third visible column, C. 04/03/2026 is read day first, as 4 March, which gives
// serial 46085.
TEST_F(GridXlsxTest, TheWorkbookHoldsTheVisibleCellsByType)
{
    const QString file = Path("Sales.xlsx");
    writer.Write(file);
    const QStringList entries = QString::fromUtf8(Unzip({"-Z1", file})).split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(entries.contains("xl/worksheets/sheet1.xml")) << entries.join(' ').toStdString();
    EXPECT_TRUE(entries.contains("xl/styles.xml"));
    const QByteArray sheet = Unzip({"-p", file, "xl/worksheets/sheet1.xml"});
    const QByteArray styles = Unzip({"-p", file, "xl/styles.xml"});
    // An empty sheet means that the unzip failed, and nothing after this line could be judged.
    ASSERT_FALSE(sheet.isEmpty());
    const QString extract = Extract(sheet, StyleFormats(styles));
    EXPECT_TRUE(PrintGolden::BytesMatch(extract.toUtf8(), PrintGolden::GoldenPath(KORVEX_TEST_SOURCE_DIR, "text/grid-cells.txt")));
    // Checked apart from the golden extract: the date's serial counts days from 30/12/1899.
    EXPECT_TRUE(extract.contains(QStringLiteral("C2 n %1 mm/dd/yyyy").arg(QDate(1899, 12, 30).daysTo(QDate(2026, 3, 4)))))
        << extract.toStdString();
    EXPECT_TRUE(extract.contains("AA2 inlineStr twenty-seven General"));
    EXPECT_TRUE(extract.contains("A2 inlineStr A & B <c> \"q\" General"));
    EXPECT_FALSE(extract.contains("inlineStr K1 "));
    EXPECT_FALSE(extract.contains("inlineStr n1 "));
    // Three spaces on each side: two from the cell text itself and one from the separator in
    // Extract.
    EXPECT_TRUE(extract.contains("A4 inlineStr   padded   General"));
    EXPECT_TRUE(extract.contains("C4 inlineStr abc General")) << "a text in a date column (a total's caption) is kept";

    // Written again over the same name, the file is replaced.
    grid.SetCell(1, 1, QStringLiteral("changed"));
    // The same writer and the same open query serve the second write, so a write must not rely on
    // the query still standing where Open left it.
    writer.Write(file);
    EXPECT_TRUE(Unzip({"-p", file, "xl/worksheets/sheet1.xml"}).contains("changed"));
    // Hidden files are listed as well, so a leftover temporary file with a leading dot would be
    // found.
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files | QDir::Hidden), QStringList({"Sales.xlsx"}));
}

TEST_F(GridXlsxTest, APathThatCannotBeWrittenRaisesTheFileErrorAndLeavesNoFile)
{
    // Two ways to fail: the folder of the target is missing, or the target name is already taken
    // by a folder.
    for (const QString &path : {Path("missing/Sales.xlsx"), Path("folder")}) {
        SCOPED_TRACE(path.toStdString());
        QDir().mkpath(Path("folder"));
        try {
            writer.Write(path);
            ADD_FAILURE() << "no error";
        } catch (const EInOutError &e) {
            EXPECT_TRUE(e.Message().contains(QDir::toNativeSeparators(path))) << e.Message().toStdString();
        }
        // The filter takes files only, so "folder" itself does not count here. The next line
        // checks that it was not replaced.
        EXPECT_EQ(QDir(Folder()).entryList(QDir::Files | QDir::Hidden), QStringList());
        EXPECT_TRUE(QFileInfo(Path("folder")).isDir());
    }
}
