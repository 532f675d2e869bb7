// The result window's marks and exports run from the buttons of its menu design: the marks of value rows, the
// chart request, the comma-separated file and the workbook opened with the desktop's program.
#include "ResultWindowFixture.h"

#include <algorithm>

#include "platform/RecordingLauncher.h"
#include "query/ui/ChartHook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// The fixture puts two value rows, C1 and C2, behind every result window and swaps the desktop's
// launcher for a recording one, so an export can be checked without starting a program. A test
// opens its window with the buttons it needs, clicks them, and then reads the engine's grid, the
// scripted dialogs, the launcher's requests or the written file.
class ResultCommandsTest : public ResultWindowTest
{
protected:
    void SetUp() override
    {
        ResultWindowTest::SetUp();
        launcher.installAsService();
        // The quotes inside this name are there for the comma-separated file, where each must come
        // out doubled.
        Item(1, QStringLiteral("C1"), QStringLiteral("He said \"yes\""), 10);
        Item(2, QStringLiteral("C2"), QStringLiteral("Plain"), 20);
    }
    void TearDown() override
    {
        // The chart test installs a hook that holds a reference to a local vector. The hook is not
        // part of the window, so it is emptied here before a later test could call it with that
        // vector gone.
        SetShowChartHook({});
        ResultWindowTest::TearDown();
    }
    // Gives one text for each row below the fixed ones: the first five characters of its tag, "="
    // and its mark. A filter for "[v]=." thus finds marked value rows, and "=." finds marked rows
    // of whatever kind.
    static QStringList Marks(TfrmKorvexQuery *w)
    {
        QStringList marks;
        const ResultGrid &g = *w->Engine().Grid();
        for (int r = g.FixedRows(); r < g.RowCount(); ++r)
            marks << g.Tag(r).left(5) + u'=' + g.Mark(r);
        return marks;
    }

    RecordingLauncher launcher;
};

// Marks go on value rows only: a subtotal or total row takes none. "Mark All/UnMark All" flips the state; a double
// click in the grid starts it afresh, so the next one marks again.
TEST_F(ResultCommandsTest, MarksGoOnValueRowsOnlyAndMarkAllFlips)
{
    IViewFixture::IView &v = View(QStringLiteral("Marks"));
    // The grand total, the summed column and the block on code together produce the subtotal and
    // grand-total rows that must refuse a mark.
    v.Report.GrandTotal = QStringLiteral("True");
    v.Columns[2]->DisplayTotal = QStringLiteral("True");
    v.AddBlock(QStringLiteral("code"), QStringLiteral("Code {code}"), QStringLiteral("Sub {code}"));
    TfrmKorvexQuery *w = OpenWithButtons(v, {QStringLiteral("Mark/Unmark"), QStringLiteral("Mark All/UnMark All")});
    ASSERT_NE(w, nullptr) << Show(dialogs.texts());
    const ResultGrid &g = *w->Engine().Grid();
    int value = -1;
    QList<int> totals;
    for (int r = g.FixedRows(); r < g.RowCount(); ++r) {
        if (g.Tag(r).contains(QLatin1String("[v]")) && value < 0)
            value = r;
        // A row that is not a value row counts as a total only when the summed column shows
        // something, so rows with that cell empty are left out.
        if (!g.Tag(r).contains(QLatin1String("[v]")) && !g.Cell(3, r).isEmpty())
            totals << r;
    }
    ASSERT_GE(value, 0);
    // Without these two checks the loop over the totals could pass while one kind of total row was
    // absent.
    ASSERT_TRUE(std::any_of(totals.begin(), totals.end(), [&g](int r) { return g.Tag(r).contains(QLatin1String("[ST")); }))
        << "a subtotal row";
    ASSERT_TRUE(std::any_of(totals.begin(), totals.end(), [&g](int r) { return g.Tag(r).contains(QLatin1String("[GT]")); }))
        << "the grand-total row";
    // The grid's model does not count the fixed rows, so engine row r is model row r -
    // FixedRows(). The point is in viewport coordinates, which is why the clicks go to the
    // viewport and not to the grid itself.
    auto cellOf = [&](int row) {
        const QModelIndex cell = w->Grid()->model()->index(row - g.FixedRows(), 1);
        return w->Grid()->visualRect(cell).center();
    };
    auto markAt = [&](int row) {
        // The row clicked in the grid, then the button.
        QTest::mouseClick(w->Grid()->viewport(), Qt::LeftButton, {}, cellOf(row));
        // Confirms that the click moved the engine's current row, so the mark read back belongs to
        // the row the button was meant for.
        EXPECT_EQ(g.Row(), row);
        QTest::mouseClick(ToolBarButton(w, QStringLiteral("Mark/Unmark")), Qt::LeftButton);
        return g.Mark(row);
    };
    // A value row has two states, "." when marked and a blank when unmarked. A total row's mark
    // stays an empty string, which differs from the blank.
    EXPECT_EQ(markAt(value), QStringLiteral("."));
    EXPECT_EQ(markAt(value), QStringLiteral(" "));
    for (int t : totals)
        EXPECT_EQ(markAt(t), QString()) << g.Tag(t).toStdString() << ": a total row takes no mark";
    QTest::mouseClick(ToolBarButton(w, QStringLiteral("Mark All/UnMark All")), Qt::LeftButton);
    const QStringList all = Marks(w);
    // Two value rows give two marks here, and the next line counts the marks of all rows. Both
    // being 2 shows that no subtotal or total row was marked.
    EXPECT_EQ(all.filter(QStringLiteral("[v]=.")).size(), 2) << Show(all);
    EXPECT_EQ(all.filter(QStringLiteral("=.")).size(), 2) << Show(all);
    QTest::mouseClick(ToolBarButton(w, QStringLiteral("Mark All/UnMark All")), Qt::LeftButton);
    EXPECT_TRUE(Marks(w).filter(QStringLiteral("=.")).isEmpty()) << Show(Marks(w));

    // This press marks all, so a further press alone would unmark them. The double click in
    // between resets the flip, and the press after it must leave two marks, not none.
    QTest::mouseClick(ToolBarButton(w, QStringLiteral("Mark All/UnMark All")), Qt::LeftButton);
    QTest::mouseDClick(w->Grid()->viewport(), Qt::LeftButton, {}, cellOf(totals.first()));
    QTest::mouseClick(ToolBarButton(w, QStringLiteral("Mark All/UnMark All")), Qt::LeftButton);
    EXPECT_EQ(Marks(w).filter(QStringLiteral("[v]=.")).size(), 2) << "marked again after the double click: " << Show(Marks(w));
    EXPECT_TRUE(dialogs.texts().isEmpty()) << Show(dialogs.texts());
}

TEST_F(ResultCommandsTest, GraphHandsTheGridAndTheFirstHeadingToTheChart)
{
    std::vector<TChartRequest> requests;
    SetShowChartHook([&](const TChartRequest &r) { requests.push_back(r); });
    TfrmKorvexQuery *w = OpenWithButtons(View(QStringLiteral("Charted")), {QStringLiteral("&Graph")});
    ASSERT_NE(w, nullptr) << Show(dialogs.texts());
    QTest::mouseClick(ToolBarButton(w, QStringLiteral("&Graph")), Qt::LeftButton);
    // One click must make exactly one request; the test stops here otherwise, since the lines
    // below read the first element.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Owner, w);
    EXPECT_EQ(requests[0].Grid, w->Engine().Grid());
    EXPECT_EQ(requests[0].QueryMasterId, w->Engine().QueryMasterId());
    EXPECT_EQ(requests[0].DatabaseName, w->Engine().DatabaseName);
    // The expected title is the first heading that is not blank, kept untrimmed. When all are
    // blank, it is the heading at index 2.
    QString first;
    for (const QString &h : w->Engine().Headings)
        if (first.isEmpty() && !h.trimmed().isEmpty())
            first = h;
    EXPECT_EQ(requests[0].Title, first.isEmpty() ? w->Engine().Headings[2] : first);
}

TEST_F(ResultCommandsTest, SendToCsvQuotesEveryCellAndEndsALineWhoseLastColumnIsHiddenWithAComma)
{
    IViewFixture::IView &v = View(QStringLiteral("Csv"));
    v.Columns[1]->ColumnWidth = 300;   // the name on one line
    TfrmKorvexQuery *w = OpenWithButtons(v, {QStringLiteral("Send To Csv")});
    ASSERT_NE(w, nullptr) << Show(dialogs.texts());
    QTemporaryDir dir;
    // The answer has no extension; the file is expected with ".csv" added.
    dialogs.answerFile(dir.filePath(QStringLiteral("report")));
    QTest::mouseClick(ToolBarButton(w, QStringLiteral("Send To Csv")), Qt::LeftButton);
    const QString file = dir.filePath(QStringLiteral("report.csv"));
    // With no dialog shown the index is -1, and value() then returns an empty string, so the check
    // fails without a crash.
    EXPECT_EQ(dialogs.texts().value(dialogs.texts().size() - 1), QStringLiteral("File saved at \r") + file);
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(in.readAll()).split(QStringLiteral("\r\n"));
    const ResultGrid &g = *w->Engine().Grid();
    // Line n is grid row n + 1: the first heading row is not written.
    const QString first = lines.value(g.FixedRows() - 1), second = lines.value(g.FixedRows());
    EXPECT_TRUE(first.startsWith(QStringLiteral("\"C1\",\"He said \"\"yes\"\"\",\""))) << Show(lines);
    // CsvField leaves the comma out only for a field passed as the last one. With the last column
    // hidden, the last field written is not that one and keeps its comma.
    EXPECT_TRUE(first.endsWith(u',')) << first.toStdString();
    EXPECT_TRUE(second.startsWith(QStringLiteral("\"C2\",\"Plain\","))) << Show(lines);
}

// Each export asks where to save, starting in the user's documents folder with the IView's name, writes the file
// chosen and opens it with the desktop's program; when none opens it, it says where the file is; a cancelled dialog
// writes nothing.
TEST_F(ResultCommandsTest, ExportsAskWhereToSaveAndOpenTheFileOrSayWhereItIs)
{
    const struct
    {
        const char *button, *extension, *title;
        // Workbook and document are zip packages, which begin with "PK"; the HTML file begins with
        // the UTF-8 byte order mark.
        QByteArray starts;   // the first bytes of the file
    } exports[] = {{"Send To Excel", "xlsx", "Send To Excel", "PK"},
                   {"Save As HTML", "htm", "Save As HTML", "\xEF\xBB\xBF<html>"},
                   {"Send To Word", "docx", "Send To Word", "PK"}};
    QStringList captions;
    for (const auto &e : exports)
        captions << QString::fromLatin1(e.button);
    // The name holds path characters on purpose: "../Sales/x" must be proposed as "Salesx", so
    // that it cannot lead out of the documents folder.
    TfrmKorvexQuery *w = OpenWithButtons(View(QStringLiteral("../Sales/x")), captions);
    ASSERT_NE(w, nullptr) << Show(dialogs.texts());
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QTemporaryDir dir;
    for (const auto &e : exports) {
        // The two passes write to different names, "sales a" and "sales b", so the second cannot
        // pass on the file left by the first.
        for (const bool opens : {true, false}) {
            SCOPED_TRACE(std::string(e.button) + (opens ? " opened" : " not opened"));
            dialogs.clear();
            launcher.succeed = opens;
            // The launcher's requests add up over the whole test, so each pass compares with the
            // count before its click.
            const int openedBefore = int(launcher.requests().size());
            const QString file = dir.filePath(QStringLiteral("sales ") + QString::fromLatin1(opens ? "a" : "b"));
            dialogs.answerFile(file);
            QTest::mouseClick(ToolBarButton(w, QString::fromLatin1(e.button)), Qt::LeftButton);
            const QString written = file + u'.' + QString::fromLatin1(e.extension);
            ASSERT_FALSE(dialogs.shown().isEmpty());
            const ScriptedDialogs::Shown &asked = dialogs.shown().first();
            EXPECT_EQ(asked.kind, ScriptedDialogs::Kind::SaveFile);
            EXPECT_EQ(asked.text, QString::fromLatin1(e.title));
            EXPECT_EQ(QFileInfo(asked.folder).fileName(), QStringLiteral("Salesx.") + QString::fromLatin1(e.extension));
            // The folder is compared only where the machine running the test has a documents
            // folder.
            if (QDir(documents).exists())
                EXPECT_EQ(QFileInfo(asked.folder).absolutePath(), QFileInfo(documents).absoluteFilePath());
            ASSERT_EQ(launcher.requests().size(), openedBefore + 1);
            EXPECT_EQ(launcher.requests().last().target, written);
            EXPECT_EQ(dialogs.messages(), opens ? QStringList() : QStringList{QStringLiteral("File saved at \r") + written});
            QFile out(written);
            ASSERT_TRUE(out.open(QIODevice::ReadOnly));
            EXPECT_TRUE(out.read(e.starts.size()) == e.starts);
        }
        // Cancelled: nothing is written or opened.
        dialogs.clear();
        const int openedBefore = int(launcher.requests().size());
        const int filesBefore = int(QDir(dir.path()).entryList(QDir::Files).size());
        // An empty answer stands for a cancelled dialog. Files of earlier passes are still in the
        // folder, so the count is compared, not expected to be zero.
        dialogs.answerFile(QString());
        QTest::mouseClick(ToolBarButton(w, QString::fromLatin1(e.button)), Qt::LeftButton);
        EXPECT_EQ(launcher.requests().size(), openedBefore);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), filesBefore);
        EXPECT_TRUE(dialogs.messages().isEmpty()) << Show(dialogs.texts());
    }
}

TEST(ResultCsvField, QuotedWithInnerQuotesDoubled)
{
    // The flag says whether the field is the last of its line. A null string still gives a pair of
    // quotes and a comma, so an empty cell keeps its column.
    EXPECT_EQ(TfrmKorvexQuery::CsvField(QString(), false), QStringLiteral("\"\","));
    EXPECT_EQ(TfrmKorvexQuery::CsvField(QStringLiteral("a\"b"), true), QStringLiteral("\"a\"\"b\""));
}

} // namespace
