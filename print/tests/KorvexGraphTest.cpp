// The chart window over the result grid of an IView run on a company file: its commands, its settings kept per
// IView across openings, keys, dragging, the bitmap, the two dialogs worked with clicks and keys, and a picture of
// every chart kind.
#include "print/ui/KorvexGraph.h"
#include "print/ui/RegisterPrintWindows.h"
#include "platform/ui/ProgramPrinter.h"
#include "query/ui/ChartHook.h"
#include "platform/ScriptedDialogs.h"
#include "query/ResultGrid.h"
#include "query/uKorvexQuery.h"
#include "testing/ModalWindow.h"
#include "testing/docs/IViewFixture.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QLabel>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QFontDialog>
#include <QImageReader>
#include <QIntValidator>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QPieSeries>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QValueAxis>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Looks the button up by object name at any depth below parent. A missing button fails the test,
// but ASSERT returns from this helper alone, so the calling test runs on after the failed click.
void Click(QWidget *parent, const char *name)
{
    auto *b = parent->findChild<QAbstractButton *>(QString::fromLatin1(name));
    ASSERT_NE(b, nullptr) << name;
    QTest::mouseClick(b, Qt::LeftButton);
}

// Clicks the entries of the path in the menus that open one after the other (a sub-menu opened by pointing at
// it); done is set once the last entry was clicked.
std::shared_ptr<bool> ClickMenuPath(QStringList path)
{
    // The flag is shared because the timer's callback runs after this function has returned; the
    // test polls the same bool.
    auto done = std::make_shared<bool>(false);
    auto *timer = new QTimer;
    int ticks = 0;
    // path and ticks are captured by value in a mutable lambda, so they keep their changes from
    // one tick to the next.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, path, done, ticks]() mutable {
        // A thousand ticks at 10 ms give the menus about ten seconds. After that the test is
        // failed and the open popup closed, so that code waiting for the menu to end can go on.
        if (++ticks > 1000) {
            ADD_FAILURE() << "no menu entry " << path.join(u'/').toStdString();
            if (auto *open = QApplication::activePopupWidget())
                open->close();
            timer->deleteLater();
            return;
        }
        // No popup is open until the test's own click has opened the menu, so early ticks find
        // nothing and try again.
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        QAction *entry = nullptr;
        // Menu texts carry an ampersand for the keyboard shortcut; it is removed so that the path
        // can be written as the user reads it.
        for (QAction *a : menu->actions())
            if (QString(a->text()).remove(u'&') == path.first())
                entry = a;
        if (!entry)
            return;   // the menu of the previous step is still the active one
        const QPoint at = menu->actionGeometry(entry).center();
        // Pointing opens the sub-menu, and the finished step is dropped from the path. For
        // Position, Bottom one tick hovers over Position and a later one finds Bottom in the newly
        // active menu. The path has to end at an entry without a sub-menu, or no name is left to
        // look for.
        if (entry->menu()) {
            QTest::mouseMove(menu, at);
            path.removeFirst();
            return;
        }
        // The timer stops before the click because the chosen command runs inside it and may
        // process events; another tick would then search the menus again. deleteLater leaves the
        // timer alive until this callback is over.
        timer->stop();
        timer->deleteLater();
        // A menu takes a click only after the pointer has moved onto the entry.
        QTest::mouseMove(menu, at - QPoint(0, 1));
        QTest::mouseMove(menu, at);
        QTest::mouseClick(menu, Qt::LeftButton, {}, at);
        *done = true;
    });
    // Nothing is clicked yet when this returns. The tests call it before the click that opens the
    // menu, so it also works where that click does not return until the menu closes.
    timer->start(10);
    return done;
}

// Picks the entry of a drop-down list as a person does: opens it with a click, types the entry's first letters
// and confirms with Enter.
void Choose(QComboBox *list, const QString &text)
{
    // The whole text is typed into the list's view, whose keyboard search selects the matching
    // entry. The list has to be visible first, or the keys would arrive before it can take them.
    QTest::mouseClick(list, Qt::LeftButton);
    QAbstractItemView *view = list->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }));
    QTest::keyClicks(view, text);
    QTest::keyClick(view, Qt::Key_Return);
}

// Keys go to the widget that has the focus inside the given window. With no focus, or with the
// focus in another window, the window itself gets them.
QWidget *Focused(QWidget *window)
{
    QWidget *w = QApplication::focusWidget();
    return w && w->window() == window ? w : window;
}

// SetUp fills a sales table, saves an IView over it and runs it into the grid. A test then stores
// column and settings rows under id_, calls Open and works the window with clicks, keys and
// command tags. Rows stored after Open do not reach the window already open, so the order matters.
class KorvexGraphTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Installed before anything else, so that messages raised from here on are recorded and
        // answered from the script instead of waiting for a person.
        dialogs.installAsService();
        fx.Exec(QStringLiteral("CREATE TABLE SALES (SALESID Double PRIMARY KEY, REGION Text(10), MONTH Text(10), "
                               "AMOUNT Double, NOTE Text(10))"));
        // The amounts all differ, so a value identifies its row. The months repeat per region:
        // without grouping they give one series of six points, grouped by Region two series of
        // three.
        const struct
        {
            const char *region, *month;
            double amount;
        } rows[] = {{"North", "Jan", 1200.5}, {"North", "Feb", 800}, {"North", "Mar", 1500},
                    {"South", "Jan", 400},    {"South", "Feb", 950}, {"South", "Mar", 700}};
        int id = 1;
        for (const auto &r : rows)
            fx.Exec(QStringLiteral("INSERT INTO SALES VALUES (:i, :r, :m, :a, '')"),
                    {{"i", id++}, {"r", r.region}, {"m", r.month}, {"a", r.amount}});
        IViewFixture::IView &v = fx.NewIView(QStringLiteral("Sales by month"));
        TSQL &s = v.AddSql(QStringLiteral("Sales"), QStringLiteral("select * from SALES order by SALESID"));
        v.AddColumn(QStringLiteral("region"), QStringLiteral("Character"), &s).ColumnHeading = QStringLiteral("Region");
        v.AddColumn(QStringLiteral("month"), QStringLiteral("Character"), &s).ColumnHeading = QStringLiteral("Month");
        v.AddColumn(QStringLiteral("amount"), QStringLiteral("Numeric"), &s).ColumnHeading = QStringLiteral("Amount");
        // This blank heading and the hidden Id column below are here for the column dialog, which
        // has to leave both out of its lists.
        v.AddColumn(QStringLiteral("note"), QStringLiteral("Character"), &s).ColumnHeading = QStringLiteral(" ");
        v.AddColumn(QStringLiteral("salesid"), QStringLiteral("Numeric"), &s).ColumnHeading = QStringLiteral("Id");
        // back() is the salesid column just added, so this line has to stay directly behind that
        // call.
        v.Columns.back()->Hidden = QStringLiteral("True");
        fx.Save(v);
        // The engine finds the IView by its caption in the database, so the IView is saved first,
        // and database, grid and name are set before the run. The id read afterwards is the key of
        // the chart's column and settings rows.
        engine.DatabaseName = IViewFixture::DatabaseName;
        engine.SetGrid(&grid);
        engine.SetQueryName(v.Report.Caption);
        engine.RunQuery();
        id_ = engine.QueryMasterId();
    }
    // The controller goes first. Windows still visible after that, for instance from a test that
    // stopped at a failed assertion, are closed so that they cannot take the focus from the next
    // test.
    void TearDown() override
    {
        graph.reset();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                w->close();
    }

    // Stores the column choice that OpenGraph reads; without such a row it shows the column dialog
    // first. An empty group leaves all rows in one series.
    void Columns(const QString &x, const QString &y, const QString &group = {})
    {
        fx.Exec(QStringLiteral("INSERT INTO KORVEXGRAPHCOLS (QUERYMASTERID, XAxisColumn, YAxisColumn, GroupByColumn, "
                               "FilterColumn) VALUES (:id, :x, :y, :g, '')"),
                {{"id", double(id_)}, {"x", x}, {"y", y}, {"g", group}});
    }
    // The first call writes a complete default row, because the UPDATE needs one to change; later
    // calls alter that row. The assignments are pasted into the statement as SQL, so text values
    // bring their own quotes.
    void Setting(const QString &assignments)
    {
        if (fx.Rows(QStringLiteral("SELECT COUNT(*) FROM KORVEXGRAPHSETTING WHERE QueryMasterID = :id"), {{"id", double(id_)}})
            == QStringList{"0"}) {
            ChartSettings s = DefaultChartSettings(QSize(800, 600), QStringLiteral("Month"), QStringLiteral("Amount"),
                                                   QStringLiteral("Sales"));
            s.Fonts[ChartTitleFont] = {12, QStringLiteral("DejaVu Sans"), 1, 0, 0, 0, QStringLiteral("clYellow")};
            WriteChartSettings(fx.Db(), id_, s, nullptr);
        }
        fx.Exec(QStringLiteral("UPDATE KORVEXGRAPHSETTING SET %1 WHERE QueryMasterID = :id").arg(assignments),
                {{"id", double(id_)}});
    }
    // A new chart controller opened on the grid; the window is shown without waiting for it.
    TKorvexGraph &Open(bool expectShown = true)
    {
        // The new controller is built before the old one is released, and a reference from an
        // earlier Open is dangling afterwards.
        graph = std::make_unique<TKorvexGraph>(nullptr, QStringLiteral("Sales by month"), QImage(), id_, &grid,
                                               IViewFixture::DatabaseName);
        const bool shown = graph->OpenGraph();
        EXPECT_EQ(shown, expectShown);
        // Window() is null when nothing was shown, so the wait is made for a shown window alone.
        // Keys sent later depend on the window being active.
        if (shown)
            EXPECT_TRUE(QTest::qWaitForWindowActive(graph->Window()));
        return *graph;
    }
    QToolButton *Tool(const char *name) const
    {
        return graph->Window()->findChild<QToolButton *>(QString::fromLatin1(name));
    }
    // Gives null when no axis lies on that side, and also when the axis there is not a value axis,
    // such as one of categories.
    QValueAxis *ValueAxis(Qt::Alignment side) const
    {
        for (QAbstractAxis *a : graph->Chart()->axes())
            if (a->alignment() == side)
                return qobject_cast<QValueAxis *>(a);
        return nullptr;
    }
    // Returns the checked tags in the order given. Comparing with a list of one entry therefore
    // proves both that this entry is checked and that its neighbours are not.
    QStringList CheckedTags(std::initializer_list<int> tags) const
    {
        QStringList out;
        for (int t : tags)
            if (graph->Action(t)->isChecked())
                out << QString::number(t);
        return out;
    }

    // Members are destroyed from the last to the first, so graph has to stay below grid and fx:
    // the controller holds a pointer to the grid and goes before it.
    IViewFixture fx;
    ResultGrid grid;
    TKorvexQuery engine;
    qint64 id_ = 0;
    ScriptedDialogs dialogs;
    std::unique_ptr<TKorvexGraph> graph;
};

TEST_F(KorvexGraphTest, WithoutASettingsRowABarChartOpensInTheLowerHalfWithTheColumnNamesAsTitles)
{
    Columns(QStringLiteral("Month"), QStringLiteral("Amount"));
    TKorvexGraph &g = Open();
    EXPECT_EQ(g.CurrentKind(), TKorvexGraph::Bar);
    EXPECT_EQ(CheckedTags({1, 2, 3, 4, 5}), QStringList{"1"});
    EXPECT_EQ(CheckedTags({24, 25, 26, 27}), QStringList{"24"});
    EXPECT_EQ(CheckedTags({34, 35, 36, 41}), QStringList{"34"});
    EXPECT_EQ(CheckedTags({19, 20, 21, 22, 23}), (QStringList{"19", "20", "21", "23"}));
    EXPECT_EQ(g.Chart()->legend()->alignment(), Qt::AlignLeft);
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    EXPECT_EQ(g.Window()->width(), screen.width());
    // The height is half the screen rounded up, and the top lies 30 pixels above the middle. A
    // screen 1080 high gives height 540 and y 510; one of 601 gives 301 and 270.
    EXPECT_EQ(g.Window()->height(), (screen.height() + 1) / 2);
    EXPECT_EQ(g.Window()->y(), screen.height() / 2 - 30);
    QAbstractAxis *bottom = g.Chart()->axes(Qt::Horizontal).value(0);
    ASSERT_NE(bottom, nullptr);
    EXPECT_EQ(bottom->titleText(), QStringLiteral("Month"));
    EXPECT_EQ(ValueAxis(Qt::AlignLeft)->titleText(), QStringLiteral("Amount"));
    EXPECT_TRUE(bottom->isGridLineVisible());
    EXPECT_EQ(g.Chart()->title(), QStringLiteral("Sales by month"));
    // Every value row of the grid is a bar; the title stays bold and yellow.
    ASSERT_EQ(g.ChartSeries().size(), 1);
    // Labels are trimmed, so blanks around them do not count. Jan, Feb and Mar appear twice
    // because equal months are not added together when no group column is set.
    QStringList labels;
    for (const ChartPoint &p : g.ChartSeries().first().Points)
        labels << p.Label.trimmed() + u'=' + QString::number(p.Value);
    EXPECT_EQ(labels, QStringList({"Jan=1200.5", "Feb=800", "Mar=1500", "Jan=400", "Feb=950", "Mar=700"}));
    EXPECT_TRUE(g.Chart()->titleFont().bold());
    EXPECT_FALSE(Tool("btnSaveSetting")->isEnabled());
    EXPECT_FALSE(g.Modified());
}

TEST_F(KorvexGraphTest, CommandsOverTheTags)
{
    Columns(QStringLiteral("Month"), QStringLiteral("Amount"), QStringLiteral("Region"));
    TKorvexGraph &g = Open();
    // Grouping by Region gives one list entry for North and one for South.
    ASSERT_EQ(g.SeriesList()->count(), 2);
    auto *pie = g.Window()->findChild<QAbstractButton *>(QStringLiteral("rbStyle3"));
    struct Kind
    {
        int tag;
        const char *series;   // the class of the chart's first series
        int count;
    } kinds[] = {{2, "QtCharts::QLineSeries", 2}, {3, "QtCharts::QPieSeries", 2}, {4, "QtCharts::QAreaSeries", 2},
                 {5, "QtCharts::QHorizontalBarSeries", 1}, {1, "QtCharts::QBarSeries", 2}};
    // The chart opens as bars, so tag 1 comes last and every step is a real change of kind.
    // Horizontal bars put both groups into one Qt series, hence the count 1, while ChartSeries()
    // still holds two.
    for (const Kind &k : kinds) {
        g.MenuCommand(k.tag);
        EXPECT_EQ(g.CurrentKind(), k.tag);
        EXPECT_EQ(g.ChartSeries().size(), 2) << k.tag;
        ASSERT_EQ(g.Chart()->series().size(), k.count) << k.tag;
        const QString cls = QString::fromLatin1(g.Chart()->series().first()->metaObject()->className());
        // Only the part after the last colon is compared, so the check holds whether or not the Qt
        // version puts its chart classes in a namespace. The leading Q keeps QHorizontalBarSeries
        // from passing as QBarSeries.
        EXPECT_TRUE(cls.endsWith(QString::fromLatin1(k.series).section(u':', -1))) << cls.toStdString();
        // With two series the pie button stays disabled, although the pie command itself is
        // carried out.
        EXPECT_FALSE(pie->isEnabled()) << k.tag;
        EXPECT_TRUE(g.Modified());
        EXPECT_TRUE(Tool("btnSaveSetting")->isEnabled());
    }
    // The second series holds the rows of the south.
    QStringList south;
    for (const ChartPoint &p : g.ChartSeries()[1].Points)
        south << QString::number(p.Value);
    EXPECT_EQ(south, QStringList({"400", "950", "700"}));

    // Bar position on horizontal bars and stairs on anything but areas change nothing, check marks included.
    g.MenuCommand(5);
    const QStringList before = CheckedTags({13, 14, 15, 16, 51});
    g.MenuCommand(15);
    g.MenuCommand(51);
    EXPECT_EQ(CheckedTags({13, 14, 15, 16, 51}), before);
    // On vertical bars the arrangement applies.
    g.MenuCommand(1);
    g.MenuCommand(15);
    EXPECT_EQ(CheckedTags({13, 14, 15, 16}), QStringList{"15"});
    EXPECT_TRUE(QString::fromLatin1(g.Chart()->series().first()->metaObject()->className()).endsWith("QStackedBarSeries"));
    // Stairs apply to areas, so the kind is changed before the command that was ignored above is
    // given again.
    g.MenuCommand(4);
    g.MenuCommand(51);
    EXPECT_TRUE(g.ChartSeries().first().Stairs);
    EXPECT_EQ(CheckedTags({51}), QStringList{"51"});
}

TEST_F(KorvexGraphTest, AnAppliedCommandFromTheMenuEnablesSavingAndTheSavedSettingsOpenTheNextWindow)
{
    Columns(QStringLiteral("Month"), QStringLiteral("Amount"));
    Open();
    ASSERT_FALSE(Tool("btnSaveSetting")->isEnabled());
    auto done = ClickMenuPath({"Line"});
    QTest::mouseClick(Tool("btnGraph"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return *done; }));
    EXPECT_EQ(graph->CurrentKind(), TKorvexGraph::Line);
    done = ClickMenuPath({"Position", "Bottom"});
    QTest::mouseClick(Tool("btnLegend"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return *done; }));
    EXPECT_EQ(graph->Chart()->legend()->alignment(), Qt::AlignBottom);
    ASSERT_TRUE(Tool("btnSaveSetting")->isEnabled());
    QTest::mouseClick(Tool("btnSaveSetting"), Qt::LeftButton);
    EXPECT_FALSE(Tool("btnSaveSetting")->isEnabled());
    // The columns come joined by a bar. Line is 2, and the bottom legend is stored as 4 although
    // its command tag is 27; the empty end is BarStyle, which no command has set.
    EXPECT_EQ(fx.Rows(QStringLiteral("SELECT GraphStyle, LegendPosition, BarStyle FROM KORVEXGRAPHSETTING")),
              QStringList{"2|4|"});
    // Nothing is unsaved any more, so closing must not ask; the empty list of dialog texts checks
    // that.
    graph->Window()->close();
    EXPECT_TRUE(dialogs.texts().isEmpty());

    TKorvexGraph &again = Open();
    EXPECT_EQ(again.CurrentKind(), TKorvexGraph::Line);
    EXPECT_EQ(again.Chart()->legend()->alignment(), Qt::AlignBottom);
    EXPECT_EQ(CheckedTags({24, 25, 26, 27}), QStringList{"27"});
}

TEST_F(KorvexGraphTest, AnimateLeftOnWhenTheKindBecomesBarStopsAtTheNextTick)
{
    Columns(QStringLiteral("Month"), QStringLiteral("Amount"));
    TKorvexGraph &g = Open();
    g.MenuCommand(3);
    g.MenuCommand(52);
    ASSERT_TRUE(g.Timer()->isActive());
    // Waiting for an angle other than 0 proves that the timer has really turned the pie before the
    // kind changes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return g.ChartSeries().first().PieAngle != 0; }));
    g.MenuCommand(1);
    // The command does not have to stop the timer at once; the tick that finds bars does. The
    // check mark of Animate stays on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !g.Timer()->isActive(); }));
    EXPECT_EQ(g.CurrentKind(), TKorvexGraph::Bar);
    EXPECT_TRUE(g.Action(52)->isChecked());
}

TEST_F(KorvexGraphTest, StoredSettingsAreGivenToTheWindow)
{
    Columns(QStringLiteral("Month"), QStringLiteral("Amount"), QStringLiteral("Region"));
    // Row 6, South in March, moves to a third region. The query runs again because the grid still
    // holds the old rows.
    fx.Exec(QStringLiteral("UPDATE SALES SET REGION = 'West' WHERE SALESID = 6"));
    engine.RunQuery();
    // BarStyle holds one digit per series: 25 gives 2 and 5, and the third series, without a
    // digit, gets 1. GraphStyle 7 lies beyond the five kinds and falls back to bars, MarkStyle 10
    // beyond its nine tags falls back to the first. The title stays bold even with TitleFBold 0,
    // while its size of 15 is taken over.
    Setting(QStringLiteral("BarStyle = '25', TitleFBold = 0, TitleFSize = 15, GraphStyle = 7, MarkStyle = 10, "
                           "LegendValues = 3, FormBorderStyle = 1, HLineStyle = 1"));
    TKorvexGraph &g = Open();
    ASSERT_EQ(g.ChartSeries().size(), 3);
    EXPECT_EQ((QList<int>{g.ChartSeries()[0].BarStyle, g.ChartSeries()[1].BarStyle, g.ChartSeries()[2].BarStyle}),
              (QList<int>{2, 5, 1}));
    EXPECT_EQ(g.CurrentKind(), TKorvexGraph::Bar);
    EXPECT_EQ(CheckedTags({34, 35, 36, 37, 38, 39, 40, 41, 42}), QStringList{"34"});
    EXPECT_EQ(CheckedTags({28, 29}), QStringList{"28"});
    EXPECT_TRUE(g.Chart()->titleFont().bold());
    EXPECT_EQ(g.Chart()->titleFont().pointSize(), 15);
    EXPECT_TRUE(g.Window()->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(g.Window()->findChild<QPushButton *>(QStringLiteral("btnClose"))->isVisible());
    EXPECT_EQ(g.Chart()->axes(Qt::Horizontal).first()->gridLinePen().style(), Qt::DashLine);
}

TEST_F(KorvexGraphTest, ClosingAfterAChangeAsksWhetherToSave)
{
    Columns(QStringLiteral("Month"), QStringLiteral("Amount"));
    // Cancel keeps the window open, No closes it without writing, Yes writes and closes.
    struct Case
    {
        TModalResult answer;
        bool closed, saved;
    } cases[] = {{mrCancel, false, false}, {mrNo, true, false}, {mrYes, true, true}};
    for (const Case &c : cases) {
        // Every case starts without a settings row, so the count afterwards shows what this case
        // alone has written.
        fx.Exec(QStringLiteral("DELETE FROM KORVEXGRAPHSETTING"));
        TKorvexGraph &g = Open();
        // Closing may destroy the window. The guarded pointer turns null then, and the check below
        // accepts a destroyed window as well as a hidden one as closed.
        QPointer<QWidget> window = g.Window();
        // A change: the label slider moved with the keyboard.
        auto *slider = window->findChild<QSlider *>(QStringLiteral("tbRotateLabel"));
        // A click two pixels from the right end of the slider takes it away from its starting
        // value, which marks the settings as modified.
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() - 2, slider->height() / 2));
        ASSERT_TRUE(g.Modified());
        dialogs.clear();
        // The question is asked inside close(), so its answer has to be waiting before that call.
        dialogs.answer(c.answer);
        window->close();
        EXPECT_EQ(dialogs.texts(), QStringList{"Do You Like To Save The Current Settings?"});
        EXPECT_EQ(window.isNull() || !window->isVisible(), c.closed) << c.answer;
        EXPECT_EQ(fx.Rows(QStringLiteral("SELECT COUNT(*) FROM KORVEXGRAPHSETTING")), QStringList{c.saved ? "1" : "0"});
        if (c.saved)
            EXPECT_NE(fx.Rows(QStringLiteral("SELECT XLabelAngle FROM KORVEXGRAPHSETTING")), QStringList{"0"});
        // After Cancel the window is still open with its change unsaved; the controller is
        // released here so that the next case begins with a new one.
        graph.reset();
    }
}

TEST_F(KorvexGraphTest, ShiftLeftZoomsInAndSpaceUndoesIt)
{
    Columns(QStringLiteral("Month"), QStringLiteral("Amount"));
    TKorvexGraph &g = Open();
    QValueAxis *axis = ValueAxis(Qt::AlignLeft);
    ASSERT_NE(axis, nullptr);
    // The range is taken before any key, as the measure for the zoom, its undoing and the step of
    // Page Up.
    const double min = axis->min(), max = axis->max();
    QTest::keyClick(Focused(g.Window()), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_LT(axis->max() - axis->min(), max - min);
    QTest::keyClick(Focused(g.Window()), Qt::Key_Space);
    EXPECT_DOUBLE_EQ(axis->min(), min);
    EXPECT_DOUBLE_EQ(axis->max(), max);
    // Page Up moves the values up by a tenth of their range.
    QTest::keyClick(Focused(g.Window()), Qt::Key_PageUp);
    // The tolerance is a hundredth of the expected step. For a range from 0 to 1500 the minimum
    // has to move to 150, give or take 1.5.
    EXPECT_NEAR(axis->min(), min + (max - min) / 10, (max - min) / 1000);
    EXPECT_EQ(QApplication::focusWidget(), g.View());
}

TEST_F(KorvexGraphTest, AFramelessWindowIsDraggedByTheChartAndASizeableOneIsNot)
{
    Columns(QStringLiteral("Month"), QStringLiteral("Amount"));
    TKorvexGraph &g = Open();
    QWidget *viewport = g.View()->viewport();
    // Presses at 100,100, moves to 130,120, releases and returns how far the window has travelled:
    // nothing with a sizeable border, 30 by 20 without one.
    auto drag = [&] {
        const QPoint before = g.Window()->pos();
        QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(100, 100));
        // The screen position is worked out before the move, because the same viewport point lies
        // elsewhere on the screen once the window has followed the pointer.
        const QPoint pointer = viewport->mapToGlobal(QPoint(130, 120));
        QTest::mouseMove(viewport, QPoint(130, 120));
        // The pointer stays where it is on the screen while the window moves under it.
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, viewport->mapFromGlobal(pointer));
        return g.Window()->pos() - before;
    };
    EXPECT_EQ(drag(), QPoint(0, 0));
    auto done = ClickMenuPath({"Form Border Style", "None"});
    // The right button's click, as the platform hands it to the chart.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(50, 50), viewport->mapToGlobal(QPoint(50, 50)));
    QApplication::sendEvent(viewport, &rightClick);
    ASSERT_TRUE(QTest::qWaitFor([&] { return *done; }));
    ASSERT_TRUE(g.Window()->windowFlags() & Qt::FramelessWindowHint);
    // Qt hides a window whose flags change until it is shown again, so the second drag waits until
    // the window is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(g.Window()));
    EXPECT_EQ(drag(), QPoint(30, 20));
    // The "X" closes it (the moved window asks about its settings).
    QPointer<QWidget> window = g.Window();
    dialogs.answer(mrNo);
    Click(window, "btnClose");
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }));
}

TEST_F(KorvexGraphTest, TheChartIsSavedAsABitmapUnderABmpName)
{
    Columns(QStringLiteral("Month"), QStringLiteral("Amount"));
    TKorvexGraph &g = Open();
    QTemporaryDir dir;
    // The dialog is scripted to return a .png name; the file has to appear as chart.bmp, and
    // nothing under the chosen name.
    dialogs.answerFile(dir.filePath(QStringLiteral("chart.png")));
    QTest::mouseClick(Tool("btnSaveBmp"), Qt::LeftButton);
    QImageReader reader(dir.filePath(QStringLiteral("chart.bmp")));
    EXPECT_EQ(reader.format(), QByteArray("bmp"));
    EXPECT_EQ(reader.size(), g.View()->size());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("chart.png"))));
    // The name is cut at the first dot after the last slash, so a.b.c becomes a.bmp and the dot in
    // the folder d.x does not count. An ending that starts with .bmp in either case is kept as
    // typed, even .bmpx.
    struct Case
    {
        const char *chosen, *saved;
    } cases[] = {{"/d/chart", "/d/chart.bmp"}, {"/d/chart.BMP", "/d/chart.BMP"}, {"/d/a.b.c", "/d/a.bmp"},
                 {"/d.x/chart", "/d.x/chart.bmp"}, {"/d/chart.bmpx", "/d/chart.bmpx"}};
    for (const Case &c : cases)
        EXPECT_EQ(TKorvexGraph::BitmapFileName(QString::fromLatin1(c.chosen)), QString::fromLatin1(c.saved)) << c.chosen;
}

TEST_F(KorvexGraphTest, EveryKindIsDrawn)
{
    Columns(QStringLiteral("Month"), QStringLiteral("Amount"), QStringLiteral("Region"));
    TKorvexGraph &g = Open();
    for (int kind = 1; kind <= 5; ++kind) {
        g.MenuCommand(kind);
        // Gives the chart time to finish drawing the new kind before it is grabbed.
        QTest::qWait(200);
        const QImage image = g.View()->grab().toImage();
        // The pictures are left beside the test program for looking at; no check reads them.
        image.save(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("chart-kind-%1.png").arg(kind)));
        // Every third pixel in both directions is enough to tell a drawn chart from an empty one.
        // More than ten colours are asked for, so a blank area fails while fonts and smoothing may
        // differ between machines.
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3)
                colours.insert(image.pixel(x, y));
        EXPECT_GT(colours.size(), 10) << kind;
    }
}

TEST_F(KorvexGraphTest, TheChartPrintsOnTheProgramsPrinter)
{
    Columns(QStringLiteral("Month"), QStringLiteral("Amount"));
    Open();
    QTemporaryDir dir;
    SetProgramPrinterPdfFolder(dir.path());
    QTest::mouseClick(Tool("btnPrint"), Qt::LeftButton);
    // The folder is set back before the first assertion, so that a failure below cannot leave
    // later tests printing into a deleted directory.
    SetProgramPrinterPdfFolder(QString());
    QFile pdf(dir.filePath(QStringLiteral("job1.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
    EXPECT_TRUE(dialogs.texts().isEmpty());
}

TEST_F(KorvexGraphTest, TheResultWindowsChartRequestShowsTheWindowModallyUntilItCloses)
{
    Columns(QStringLiteral("Month"), QStringLiteral("Amount"));
    RegisterPrintWindows();
    QWidget owner;
    QString caption;
    int bars = 0;
    // Set up before ShowChart, which does not return until the window closes. The callback reads
    // what it needs, then closes the window; caption and bars are filled by the time the call is
    // back.
    WhenModalWindow(QStringLiteral("KorvexGraph"), [&](QWidget *w) {
        caption = w->windowTitle();
        if (auto *view = w->findChild<QChartView *>(QStringLiteral("Chart")))
            bars = int(view->chart()->series().size());
        w->close();
    });
    TChartRequest request;
    request.Owner = &owner;
    request.Title = QStringLiteral("Sales by month");
    request.QueryMasterId = id_;
    request.Grid = &grid;
    request.DatabaseName = IViewFixture::DatabaseName;
    ASSERT_TRUE(ShowChart(request));
    EXPECT_EQ(caption, QStringLiteral("Korvex-Graph"));
    // This counts the series, not the single bars: without a group column there is one.
    EXPECT_EQ(bars, 1);
    // The owner keeps the controller of its latest chart only.
    WhenModalWindow(QStringLiteral("KorvexGraph"), [](QWidget *w) { w->close(); });
    ASSERT_TRUE(ShowChart(request));
    EXPECT_EQ(owner.findChildren<TKorvexGraph *>().size(), 1);
    // The hook is global to the program, so it is emptied again for the tests that follow.
    SetShowChartHook({});
}

// ---- The dialogs

TEST_F(KorvexGraphTest, WithoutAColumnRowTheDialogAsksYBeforeXAndOkWritesTheRowBeforeTheChartShows)
{
    // One answer for each of the two messages the dialog is about to raise.
    dialogs.answer(mrOk);
    dialogs.answer(mrOk);
    WhenModalWindow(QStringLiteral("ColumnSetting"), [&](QWidget *d) {
        // Each caption is shown whole, left of its list.
        for (QLabel *label : d->findChildren<QLabel *>()) {
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
            EXPECT_LE(label->geometry().right(), d->findChild<QComboBox *>(QStringLiteral("cbXAxis"))->x());
        }
        // The first OK finds both lists empty and asks for Y. The second, with Y chosen, asks for
        // X and puts the focus on that list; the third is accepted.
        Click(d, "btnOk");
        Choose(d->findChild<QComboBox *>(QStringLiteral("cbYAxis")), QStringLiteral("Amount"));
        Click(d, "btnOk");
        EXPECT_EQ(QApplication::focusWidget(), d->findChild<QComboBox *>(QStringLiteral("cbXAxis")));
        Choose(d->findChild<QComboBox *>(QStringLiteral("cbXAxis")), QStringLiteral("Month"));
        Click(d, "btnOk");
        // Written before the chart window shows.
        EXPECT_EQ(fx.Rows(QStringLiteral("SELECT XAxisColumn, YAxisColumn, GroupByColumn, FilterColumn FROM KORVEXGRAPHCOLS")),
                  QStringList{"Month|Amount||"});
    });
    TKorvexGraph &g = Open();
    EXPECT_EQ(dialogs.texts(), QStringList({"Please select the Y-Axis column", "Please select the X-Axis column"}));
    EXPECT_EQ(dialogs.shown().first().type, TMsgDlgType::mtInformation);
    EXPECT_FALSE(g.Cancelled());
    EXPECT_EQ(g.ChartSeries().first().Points.size(), 6);
}

TEST_F(KorvexGraphTest, CancelShowsNoChartAndWritesNothing)
{
    WhenModalWindow(QStringLiteral("ColumnSetting"), [&](QWidget *d) {
        // A choice is made before cancelling, to show that it is dropped and not written.
        Choose(d->findChild<QComboBox *>(QStringLiteral("cbYAxis")), QStringLiteral("Amount"));
        Click(d, "btnCancel");
    });
    Open(false);
    EXPECT_TRUE(graph->Cancelled());
    EXPECT_EQ(graph->Window(), nullptr);
    EXPECT_EQ(fx.Rows(QStringLiteral("SELECT COUNT(*) FROM KORVEXGRAPHCOLS")), QStringList{"0"});
}

TEST_F(KorvexGraphTest, AStoredXColumnThatIsNoLongerAHeadingOpensTheDialogWithHiddenAndBlankHeadingsLeftOut)
{
    // Quarter is no heading of the grid, so the stored row cannot be used as it is. Its Y column
    // still exists and is selected beforehand in the dialog.
    Columns(QStringLiteral("Quarter"), QStringLiteral("Amount"));
    QStringList offered;
    QString ySelected;
    WhenModalWindow(QStringLiteral("ColumnSetting"), [&](QWidget *d) {
        auto *x = d->findChild<QComboBox *>(QStringLiteral("cbXAxis"));
        for (int i = 0; i < x->count(); ++i)
            offered << x->itemText(i);
        ySelected = d->findChild<QComboBox *>(QStringLiteral("cbYAxis"))->currentText();
        Click(d, "btnCancel");
    });
    Open(false);
    // The first entry is the empty choice; the blank heading of note and the hidden Id are
    // missing.
    EXPECT_EQ(offered, QStringList({"", "Region", "Month", "Amount"}));
    EXPECT_EQ(ySelected, QStringLiteral("Amount"));
}

TEST_F(KorvexGraphTest, TheXColumnChangedTwiceMovesItsCaptionOnce)
{
    Columns(QStringLiteral("Month"), QStringLiteral("Amount"));
    TKorvexGraph &g = Open();
    // Caption and column both start as Month. Choosing Region takes the caption along; going back
    // to Month changes the column alone, so the caption still reads Region.
    for (const char *x : {"Region", "Month"}) {
        WhenModalWindow(QStringLiteral("ColumnSetting"), [&](QWidget *d) {
            Choose(d->findChild<QComboBox *>(QStringLiteral("cbXAxis")), QString::fromLatin1(x));
            Click(d, "btnOk");
        });
        QTest::mouseClick(Tool("btnColSetting"), Qt::LeftButton);
        EXPECT_EQ(g.Columns().XAxis, QString::fromLatin1(x));
    }
    EXPECT_EQ(g.Settings().XCaption, QStringLiteral("Region"));
    EXPECT_EQ(g.Chart()->axes(Qt::Horizontal).first()->titleText(), QStringLiteral("Region"));
    // The change of columns is written with the next save.
    QTest::mouseClick(Tool("btnSaveSetting"), Qt::LeftButton);
    // The two tables are joined without a condition; each holds one row here, so one line comes
    // back.
    EXPECT_EQ(fx.Rows(QStringLiteral("SELECT XAxisColumn, XCaption FROM KORVEXGRAPHCOLS, KORVEXGRAPHSETTING")),
              QStringList{"Month|Region"});
}

TEST_F(KorvexGraphTest, TheRotationSpeedIsAtMostFiveHundred)
{
    Columns(QStringLiteral("Month"), QStringLiteral("Amount"));
    TKorvexGraph &g = Open();
    // The interval is 501 minus the speed, which keeps it at 1 ms or more: 900 is cut to 500 and
    // gives 1, 0 gives 501, and 12x counts as 12 and gives 489.
    struct Case
    {
        const char *typed;
        int speed, interval;
    } cases[] = {{"900", 500, 1}, {"0", 0, 501}, {"12x", 12, 489}};
    for (const Case &c : cases) {
        WhenModalWindow(QStringLiteral("GraphSetting"), [&](QWidget *d) {
            auto *tabs = d->findChild<QTabWidget *>(QStringLiteral("pcSettings"));
            // The speed field lies on the second page, which has to be in front before the field
            // can be clicked.
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
            auto *speed = d->findChild<QLineEdit *>(QStringLiteral("edSpeed"));
            QTest::mouseClick(speed, Qt::LeftButton);
            // Selecting everything first makes the typed text replace the value left by the case
            // before.
            QTest::keyClick(speed, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(speed, QString::fromLatin1(c.typed));
            Click(d, "btnOk");
        });
        QTest::mouseClick(Tool("btnGraphSetting"), Qt::LeftButton);
        EXPECT_EQ(g.Settings().PieRotationSpeed, c.speed) << c.typed;
        EXPECT_EQ(g.Timer()->interval(), c.interval) << c.typed;
    }
    EXPECT_TRUE(g.Modified());
}

TEST_F(KorvexGraphTest, FontsChosenInTheGraphSettingDialogApplyOnOkOnly)
{
    Columns(QStringLiteral("Month"), QStringLiteral("Amount"));
    TKorvexGraph &g = Open();
    const int size = g.Chart()->titleFont().pointSize();
    // Cancel comes first: the title must keep its old size after it, which could not be told apart
    // once OK had set 21.
    for (const char *finish : {"btnCancel", "btnOk"}) {
        WhenModalWindow(QStringLiteral("GraphSetting"), [&](QWidget *d) {
            auto *tabs = d->findChild<QTabWidget *>(QStringLiteral("pcSettings"));
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
            // Set up from inside the first dialog, because the font button's click does not return
            // until the font dialog has closed.
            WhenModalWindow(QStringLiteral("FontDialog"), [](QWidget *fonts) {
                // The size field of the font dialog is recognised by its whole-number validator,
                // as the dialog gives no simpler handle to it.
                for (auto *edit : fonts->findChildren<QLineEdit *>())
                    if (qobject_cast<const QIntValidator *>(edit->validator())) {
                        QTest::mouseClick(edit, Qt::LeftButton);
                        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                        QTest::keyClicks(edit, QStringLiteral("21"));
                    }
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            });
            Click(d, "btnTitleFont");
            // The title field shows the new font inside the dialog in both rounds; whether the
            // chart takes it is decided by the button clicked next.
            EXPECT_EQ(d->findChild<QLineEdit *>(QStringLiteral("edTitle"))->font().pointSize(), 21);
            Click(d, finish);
        });
        QTest::mouseClick(Tool("btnGraphSetting"), Qt::LeftButton);
        EXPECT_EQ(g.Chart()->titleFont().pointSize(), QString::fromLatin1(finish) == "btnOk" ? 21 : size) << finish;
    }
}

// ---- Bad input

TEST_F(KorvexGraphTest, AColourTextThatIsNoColourShowsItsErrorAndNoChart)
{
    Columns(QStringLiteral("Month"), QStringLiteral("Amount"));
    // The row is complete and valid apart from this one colour, so the error can come from nothing
    // else.
    Setting(QStringLiteral("HorizLineColor = 'clNoSuchColour'"));
    Open(false);
    // ASSERT stops the test when the list is empty, since the next line reads its first entry.
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts().first().contains(QStringLiteral("clNoSuchColour"))) << dialogs.texts().first().toStdString();
    EXPECT_EQ(graph->Window(), nullptr);
}

} // namespace
