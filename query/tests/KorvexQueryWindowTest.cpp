// The result window as a user meets it: opened through the option dispatcher, its panels, keys and columns, the
// widths it writes back when it closes, and the grid on model/view.
#include "QueryFixture.h"

#include "entry/EntryHooks.h"
#include "entry/uICManager.h"
#include "entry/tests/RenderCheck.h"
#include "foundation/OpenWindows.h"
#include "foundation/uDispatch.h"
#include "platform/ScriptedDialogs.h"
#include "platform/TQuery.h"
#include "platform/ui/Guard.h"
#include "query/ui/ResultGridModel.h"
#include "query/ui/uKorvexQueryMain.h"
#include "query/ui/uQueryParamsWindow.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// Opens real result windows over a small ITEM table and works them with mouse, keys and script
// calls. View builds an IView, fx.Save stores it, and then DispatchOption, ShowQuery or the
// ShowQueryModal hook opens the window; dispatched windows are found again through the open-window
// list. SetUp has to install the scripted dialogs and the handlers first, because messages are
// read from dialogs.texts() and the dispatcher and hooks depend on the registration. Windows list,
// option handler and hooks are shared by the whole process, so TearDown empties them for the next
// test.
class WindowTest : public QueryTest
{
protected:
    void SetUp() override
    {
        QueryTest::SetUp();
        dialogs.installAsService();
        RegisterQueryHandlers();
        fx.Exec(QStringLiteral("CREATE TABLE ITEM (ITEMID Double PRIMARY KEY, CODE Text(10), NAME Text(20), AMOUNT Double)"));
    }
    void TearDown() override
    {
        // The windows are deleted before the base class tears down, while what they were opened on
        // is still in place. Deleting a null pointer does nothing, so an entry whose window has
        // already gone does no harm.
        for (const TOpenWindow &w : OpenWindows::Instance().Windows())
            delete w.Window.data();
        OpenWindows::Instance().Clear();
        UnregisterOptionHandler(QStringLiteral("ShowQuery"));
        EntryHooks &hooks = EntryHooks::Instance();
        // The hooks are cleared one by one. A hook added to RegisterQueryHandlers needs its line
        // here too, or it would stay set for later tests.
        hooks.ShowQueryModal = nullptr;
        hooks.RefreshAfterDocument = nullptr;
        hooks.ShowQueryWindow = nullptr;
        QueryTest::TearDown();
    }
    void Items(int count)
    {
        // Row 3 becomes C0003 with the amount 30. The padding to four digits makes the text order
        // of the codes equal to their number order, and the shared name N lets a grouping by name
        // fold the rows into one.
        for (int i = 1; i <= count; ++i)
            fx.Exec(QStringLiteral("INSERT INTO ITEM VALUES (:i, :c, :n, :a)"),
                    {{"i", i}, {"c", QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0'))}, {"n", QStringLiteral("N")},
                     {"a", i * 10}});
    }
    IViewFixture::IView &View(const QString &name, const QString &script = {})
    {
        IViewFixture::IView &v = fx.NewIView(name);
        v.Report.ExpressionSet = script;
        TSQL &s = v.AddSql(QStringLiteral("Items"), QStringLiteral("select * from ITEM order by ITEMID"));
        // The order of these calls fixes the grid columns used as numbers throughout the tests: 1
        // code, 2 name, 3 amount, 4 the hidden itemid. An inserted column would shift them.
        v.AddColumn(QStringLiteral("code"), QStringLiteral("Character"), &s);
        v.AddColumn(QStringLiteral("name"), QStringLiteral("Character"), &s);
        v.AddColumn(QStringLiteral("amount"), QStringLiteral("Numeric"), &s);
        v.AddColumn(QStringLiteral("itemid"), QStringLiteral("Numeric"), &s).Hidden = QStringLiteral("True");
        return v;
    }
    // The window the dispatcher opened for the option, from the open-window list.
    TfrmKorvexQuery *Opened(const QString &caption)
    {
        // The caption is compared exactly, and callers pass it in lower case even when the option
        // was written with capitals. The result is null when nothing matches or when the window is
        // of another class.
        for (const TOpenWindow &w : OpenWindows::Instance().Windows())
            if (w.Caption == caption && w.Kind == QLatin1String("query"))
                return qobject_cast<TfrmKorvexQuery *>(w.Window.data());
        return nullptr;
    }

    ScriptedDialogs dialogs;
};

TEST_F(WindowTest, ACancelledParameterFormOpensNoWindow)
{
    IViewFixture::IView &v = View(QStringLiteral("Asking"));
    // Replaces the SQL that View added, so that the IView has a parameter to ask for; the columns
    // stay tied to the same SQL object.
    v.Sqls[0]->SQLText = QStringLiteral("select * from ITEM where CODE = :code");
    v.AddParameter(QStringLiteral("code"), QStringLiteral("Character"));
    fx.Save(v);
    // The timer is set before the dispatch because the modal form blocks that call in an event
    // loop of its own. The zero timer fires inside that loop, when the form is the active modal
    // widget.
    QTimer::singleShot(0, [] {
        auto *form = qobject_cast<TfrmKorvexQueryParams *>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        QTest::mouseClick(form->findChild<QToolButton *>(QStringLiteral("SpeedButton4")), Qt::LeftButton);
    });
    DispatchOption(QStringLiteral("Reports\\Asking"), QStringLiteral("query"));
    EXPECT_EQ(OpenWindows::Instance().Count(), 0);
    // Cancelling is no error, so no message may appear either.
    EXPECT_TRUE(dialogs.texts().isEmpty()) << Show(dialogs.texts());
}

TEST_F(WindowTest, PanelsKeysColumnsAndWidths)
{
    Items(12);
    fx.Save(View(QStringLiteral("Items"), QStringLiteral("{beforeshowreport}\nshown := {yes}\n")));
    DispatchOption(QStringLiteral("Reports\\Items"), QStringLiteral("query"));
    TfrmKorvexQuery *w = Opened(QStringLiteral("items"));
    ASSERT_NE(w, nullptr) << "in the open-window list under the kind \"query\"";
    // Visibility, focus and mouse positions are meaningful once the window is really on the
    // screen, so the test waits here before it checks or clicks.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_EQ(w->Engine().Evaluator().GetVariable(QStringLiteral("shown")), QStringLiteral("yes"));
    EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("StatusPanel1"))->text(), QStringLiteral("Total Records : 12"));
    EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("StatusPanel0"))->text(), QStringLiteral("Current RowNo  : 1 of 12"));
    EXPECT_TRUE(w->findChild<QToolBar *>(QStringLiteral("tdToolBar"))->isVisible()) << "no button rows: the fixed bar";
    EXPECT_FALSE(w->findChild<QWidget *>(QStringLiteral("tlb"))->isVisible());
    for (const char *hidden : {"sbGraph", "btnDosPrint"})
        EXPECT_FALSE(w->findChild<QToolButton *>(QString::fromLatin1(hidden))->isVisible()) << hidden;
    EXPECT_TRUE(w->findChild<QToolButton *>(QStringLiteral("SBnext"))->isVisible());

    TResultGridView *grid = w->Grid();
    EXPECT_EQ(grid->model()->rowCount(), 12);
    EXPECT_TRUE(grid->isColumnHidden(4)) << "a hidden column";
    EXPECT_TRUE(grid->isColumnHidden(5)) << "the tag column";
    // Tab from the last visible column lands on column 1 of the next row.
    grid->setFocus();
    // Row 0, column 3 is the last visible cell, as columns 4 and 5 are hidden. Tab has to step
    // over both and wrap to the next row.
    grid->setCurrentIndex(grid->model()->index(0, 3));
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_EQ(grid->currentIndex().column(), 1);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("StatusPanel0"))->text(), QStringLiteral("Current RowNo  : 2 of 12"));
    // Moving to another row also loads its values into the evaluator, so scripts see the record
    // under the cursor: model row 1 is C0002.
    EXPECT_EQ(w->Engine().Evaluator().GetVariable(QStringLiteral("code")), QStringLiteral("C0002"));
    // Enter on a value row marks it.
    QTest::keyClick(grid, Qt::Key_Return);
    // The engine's grid counts the heading as row 0, while the model starts with the first record.
    // Model row 1 is therefore row 2 here.
    EXPECT_EQ(w->Engine().Grid()->Mark(2), QStringLiteral("."));

    // hidecolumn and unhidecolumn from a script; an unknown column changes nothing.
    TKorvexEVAL &eval = w->Engine().Evaluator();
    ASSERT_TRUE(eval.Evaluate(QStringLiteral("hidecolumn({name})")));
    EXPECT_TRUE(grid->isColumnHidden(2));
    // The call still evaluates to true for a column that does not exist, so a script cannot tell
    // from the result that nothing was hidden.
    ASSERT_TRUE(eval.Evaluate(QStringLiteral("hidecolumn({nosuch})")));
    ASSERT_TRUE(eval.Evaluate(QStringLiteral("unhidecolumn({name})")));
    EXPECT_FALSE(grid->isColumnHidden(2));
    // Hiding must not lose the width: the column comes back with 80 and not with zero.
    EXPECT_EQ(grid->columnWidth(2), 80);

    // A width dragged with the mouse is written into QUERYCOLS when the window closes.
    QHeaderView *header = grid->horizontalHeader();
    // The last pixel inside column 1. A header takes a press this close to the border as the start
    // of a resize; further in, it would be a click on the section.
    const int edge = header->sectionViewportPosition(1) + header->sectionSize(1) - 1;
    const int y = header->height() / 2;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
    // The move event is built by hand so that it reports the left button as held down. The header
    // resizes just while a button is pressed, and without that state it would drop the drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(edge + 40, y), header->viewport()->mapToGlobal(QPointF(edge + 40, y)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &move);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + 40, y));
    // The width is read back instead of being assumed to be 40 more, since the style may round the
    // handle position. The same number is expected in the database.
    const int dragged = grid->columnWidth(1);
    EXPECT_GT(dragged, 80);
    SaveAndCheck(w, QStringLiteral("QueryWindow.png"));
    // Taken now, because the window and its engine are gone when the query below needs the id.
    const qint64 id = w->Engine().QueryMasterId();
    QPointer<TfrmKorvexQuery> alive(w);
    QTest::mouseClick(w->findChild<QToolButton *>(QStringLiteral("SBClose")), Qt::LeftButton);
    // Closing leaves the deletion to a posted event, and no event loop is running here to deliver
    // it. Sending the deferred deletes by hand makes the window go at once, so that the QPointer
    // and the database can be checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull()) << "the window goes when closed";
    EXPECT_EQ(OpenWindows::Instance().Count(), 0);
    EXPECT_EQ(fx.Rows(QStringLiteral("SELECT Width FROM QUERYCOLS WHERE QUERYMASTERID = :q AND ColumnNo = 1"), {{"q", id}}),
              QStringList{QString::number(dragged)});
}

// The buttons the menu design gives the IView: each runs its "onclick" script line first; a script button runs only
// that, a file button asks for the file, "Next" goes to the next level (whose tool bar is built anew), "Close"
// closes.
TEST_F(WindowTest, TheBuiltToolBarRunsItsCommands)
{
    Items(3);
    // Saved as a view of its own so that the name given as the next level below can be loaded when
    // the button is clicked.
    fx.Save(View(QStringLiteral("Detail")));
    IViewFixture::IView &v = View(QStringLiteral("Commands"), QStringLiteral("{onclick run}\nran := {yes}\n"
                                                                              "{onclick next}\nwent := {yes}\n"));
    // The name is given in lower case, the form in which the engine reports it after the step.
    v.Report.NextQueryName = QStringLiteral("detail");
    fx.Save(v);
    // Asked from the database after the save, under the lower-case name. Both the menu rows and
    // their parent are tied to the IView by this id.
    const qint64 id = fx.Rows(QStringLiteral("SELECT QUERYMASTERID FROM QUERYMASTER WHERE QUERYNAME = 'commands'")).value(0).toLongLong();
    const QString node =
        fx.Rows(QStringLiteral("SELECT KorvexFunctionsId FROM KORVEXFUNCTIONS WHERE QUERYMASTERID = :q"), {{"q", id}}).value(0);
    ASSERT_FALSE(node.isEmpty());
    int n = 0;
    // The values of a braced list are evaluated from left to right, so the id uses n before the
    // order key raises it: the first button gets 9100 and ZZ1, the last 9103 and ZZ4. Swapping the
    // two entries would change the ids.
    for (const auto &[caption, type] : {std::pair{"&Run", "exprset"}, std::pair{"Pick &File", "opendialog"},
                                        std::pair{"&Next", ""}, std::pair{"&Close", ""}})
        fx.Exec(QStringLiteral("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, OptionType, TreeOrder, "
                               "QUERYMASTERID, FROMLIBRARY) VALUES (:i, :p, :c, :t, :o, :q, 'F')"),
                {{"i", 9100 + n}, {"p", node.toDouble()}, {"c", QString::fromLatin1(caption)}, {"t", QString::fromLatin1(type)},
                 {"o", QStringLiteral("ZZ%1").arg(++n)}, {"q", id}});
    DispatchOption(QStringLiteral("Reports\\Commands"), QStringLiteral("query"));
    TfrmKorvexQuery *w = Opened(QStringLiteral("commands"));
    ASSERT_NE(w, nullptr) << Show(dialogs.texts());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    auto *bar = w->findChild<QWidget *>(QStringLiteral("tlb"));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(w->findChild<QToolBar *>(QStringLiteral("tdToolBar"))->isVisible()) << "the fixed bar gives way";
    // Looks the button up afresh on each use, since a change of level rebuilds the bar and a kept
    // pointer could be stale. The names come from type and caption without ampersand and blanks:
    // Pick &File of type opendialog is O_DPickFile.
    auto button = [bar](const char *name) { return bar->findChild<QToolButton *>(QString::fromLatin1(name)); };
    TKorvexEVAL &eval = w->Engine().Evaluator();

    QTest::mouseClick(button("E_SRun"), Qt::LeftButton);
    EXPECT_EQ(eval.GetVariable(QStringLiteral("ran")), QStringLiteral("yes"));
    // A script button leaves the window on its level; the name would differ if it had moved on.
    EXPECT_EQ(w->QueryName(), QStringLiteral("commands"));
    // The answer has to be waiting before the click, because the file dialog is asked while the
    // click is being handled.
    dialogs.answerFile(QStringLiteral("/tmp/picked.txt"));
    QTest::mouseClick(button("O_DPickFile"), Qt::LeftButton);
    EXPECT_EQ(eval.GetVariable(QStringLiteral("open_filename")), QStringLiteral("/tmp/picked.txt"));

    QTest::mouseClick(button("ASBNext"), Qt::LeftButton);
    EXPECT_EQ(w->Engine().QueryName(), QStringLiteral("detail"));
    // The script line of the button ran before the change of level, and its variable can still be
    // read afterwards.
    EXPECT_EQ(w->Engine().Evaluator().GetVariable(QStringLiteral("went")), QStringLiteral("yes"));
    EXPECT_TRUE(w->findChild<QToolBar *>(QStringLiteral("tdToolBar"))->isVisible()) << "the detail has no buttons";
    EXPECT_FALSE(bar->isVisible());
    // The detail shows the fixed bar, so the way back is a button there and is looked up from the
    // window, not from the built bar.
    QTest::mouseClick(w->findChild<QToolButton *>(QStringLiteral("SBPrior")), Qt::LeftButton);
    EXPECT_EQ(w->Engine().QueryName(), QStringLiteral("commands"));
    ASSERT_TRUE(bar->isVisible());

    QPointer<TfrmKorvexQuery> alive(w);
    QTest::mouseClick(button("ASBClose"), Qt::LeftButton);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

// Guards the cost of a large result: rows have to be painted from the model, not held in widgets,
// and a fill has to tell the view once and not row by row.
TEST_F(WindowTest, AThousandRowsPutNoWidgetIntoTheGrid)
{
    Items(1000);
    fx.Save(View(QStringLiteral("Many")));
    TfrmKorvexQuery *w = TfrmKorvexQuery::ShowQuery(QStringLiteral("many"));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    TResultGridView *grid = w->Grid();
    int resets = 0;
    // Connected after the window has filled itself, so the counter sees just the second fill made
    // by ShowResult.
    QObject::connect(grid->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    w->ShowResult();
    EXPECT_EQ(resets, 1) << "one model reset per fill";
    EXPECT_EQ(grid->model()->rowCount(), 1000);
    // Scrolling to the end and handling the events makes the view lay out and paint its last rows,
    // so a widget made on demand would exist by the time of the check.
    grid->scrollToBottom();
    QApplication::processEvents();
    EXPECT_TRUE(grid->viewport()->findChildren<QWidget *>().isEmpty());
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("code"))
        << "the heading row stays in view as the header";
}

TEST_F(WindowTest, TheModalWindowShowsEvenAfterACancelledParameterForm)
{
    Items(3);
    IViewFixture::IView &v = View(QStringLiteral("Pick"));
    v.Sqls[0]->SQLText = QStringLiteral("select * from ITEM where CODE >= :code");
    v.AddParameter(QStringLiteral("code"), QStringLiteral("Character"));
    fx.Save(v);
    bool windowShown = false;
    // Two modal loops follow each other, so the timers are nested. The inner one is set before the
    // click that ends the form, and it fires in the loop of the window that opens next.
    QTimer::singleShot(0, [&] {
        auto *form = qobject_cast<TfrmKorvexQueryParams *>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        QTimer::singleShot(0, [&] {
            auto *w = qobject_cast<TfrmKorvexQuery *>(QApplication::activeModalWidget());
            ASSERT_NE(w, nullptr) << "the pick list shows anyway";
            windowShown = true;
            EXPECT_TRUE(w->Modal());
            // The modal window is open at this moment, so a count of 0 means that it was not
            // entered, not that it has already left.
            EXPECT_EQ(OpenWindows::Instance().Count(), 0) << "a modal window stays out of the open-window list";
            QTest::mouseClick(w->findChild<QToolButton *>(QStringLiteral("SBClose")), Qt::LeftButton);
        });
        QTest::mouseClick(form->findChild<QToolButton *>(QStringLiteral("SpeedButton4")), Qt::LeftButton);
    });
    EntryHooks::Instance().ShowQueryModal(QStringLiteral("pick"), nullptr, 1);
    // Checks inside a timer prove nothing if the timer finds no window. The flag shows that the
    // inner part really got as far as the pick list.
    EXPECT_TRUE(windowShown);
}

// The document's script places the pick list: each "QueryForm…" variable that is set moves or sizes it; one that is
// no whole number stops the opening with the conversion message, as the entry window shows its errors.
TEST_F(WindowTest, TheDocumentPlacesTheModalWindow)
{
    Items(3);
    fx.Save(View(QStringLiteral("Placed")));
    // The placing variables are read from the evaluator of the document that is handed to the
    // hook, not from the engine of the window being opened.
    TICManager manager;
    TKorvexEVAL &eval = manager.Evaluator();
    const struct
    {
        const char *top, *left, *height, *width;
    } cases[] = {{"40", "50", "300", "500"}, {"60", "70", "320", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        // All four are registered again in each round, so the second case replaces the width of
        // 500 by an empty text and the form's own 800 has to come back.
        eval.RegisterVariable(QStringLiteral("QueryFormTop"), u'c', QString::fromLatin1(c.top));
        eval.RegisterVariable(QStringLiteral("QueryFormLeft"), u'c', QString::fromLatin1(c.left));
        eval.RegisterVariable(QStringLiteral("QueryFormHeight"), u'c', QString::fromLatin1(c.height));
        eval.RegisterVariable(QStringLiteral("QueryFormWidth"), u'c', QString::fromLatin1(c.width));
        QRect placed;
        QTimer::singleShot(0, [&] {
            auto *w = qobject_cast<TfrmKorvexQuery *>(QApplication::activeModalWidget());
            ASSERT_NE(w, nullptr);
            // Position and size are measured differently in Qt: moving a window places its outer
            // frame, while its size leaves the frame out. Taking both from one rectangle would be
            // wrong by the frame on platforms that draw one.
            placed = QRect(w->frameGeometry().topLeft(), w->size());
            QTest::mouseClick(w->findChild<QToolButton *>(QStringLiteral("SBClose")), Qt::LeftButton);
        });
        // The call returns when the window has been closed by the timer, so placed is filled by
        // the time it is compared.
        RunGuarded([&] { EntryHooks::Instance().ShowQueryModal(QStringLiteral("placed"), &manager, 1); });
        EXPECT_EQ(placed.top(), QString::fromLatin1(c.top).toInt());
        EXPECT_EQ(placed.left(), QString::fromLatin1(c.left).toInt());
        EXPECT_EQ(placed.height(), QString::fromLatin1(c.height).toInt());
        EXPECT_EQ(placed.width(), *c.width ? QString::fromLatin1(c.width).toInt() : 800) << "an empty width keeps the form's";
    }
    EXPECT_TRUE(dialogs.texts().isEmpty()) << Show(dialogs.texts());

    eval.RegisterVariable(QStringLiteral("QueryFormTop"), u'c', QStringLiteral("abc"));
    bool shown = false;
    // No window is expected here, so its absence is no failure for the timer. Should one appear,
    // it is closed, as the modal call would otherwise block the test.
    QTimer::singleShot(0, [&] {
        if (auto *w = qobject_cast<TfrmKorvexQuery *>(QApplication::activeModalWidget())) {
            shown = true;
            w->close();
        }
    });
    RunGuarded([&] { EntryHooks::Instance().ShowQueryModal(QStringLiteral("placed"), &manager, 1); });
    // No modal loop has run, so the timer is still waiting. It is delivered here, while the
    // variable it refers to still exists and before the check reads it.
    QApplication::processEvents();
    EXPECT_FALSE(shown) << "no window";
    EXPECT_EQ(dialogs.texts(), QStringList{"'abc' is not a valid integer value"});
}

TEST_F(WindowTest, AFailedRefreshIsShownAndTheWindowGoesOn)
{
    Items(3);
    fx.Save(View(QStringLiteral("Refreshing")));
    TfrmKorvexQuery *w = TfrmKorvexQuery::ShowQuery(QStringLiteral("refreshing"));
    ASSERT_NE(w, nullptr);
    // Added behind the window's back, so that the fourth record can appear just through a refresh.
    fx.Exec(QStringLiteral("INSERT INTO ITEM VALUES (4, 'C0004', 'N', 40)"));
    EntryHooks::Instance().RefreshAfterDocument(w, true);
    EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("StatusPanel1"))->text(), QStringLiteral("Total Records : 4"))
        << "a saved document refreshes the result";
    // Without its table the SQL of the open window fails. The error must end as one message naming
    // the table and not leave the hook as an exception.
    fx.Exec(QStringLiteral("DROP TABLE ITEM"));
    EntryHooks::Instance().RefreshAfterDocument(w, true);
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts()[0].contains(QStringLiteral("ITEM"))) << Show(dialogs.texts());
    EXPECT_TRUE(w->isVisible()) << "the window stays";
    fx.Exec(QStringLiteral("CREATE TABLE ITEM (ITEMID Double PRIMARY KEY, CODE Text(10), NAME Text(20), AMOUNT Double)"));
    EntryHooks::Instance().RefreshAfterDocument(w, true);
    // The table is new and empty, yet the model reports one row: a row count of 1 does not by
    // itself mean that there is a record.
    EXPECT_EQ(w->Grid()->model()->rowCount(), 1) << "usable again: the empty result, one empty row";
    // Still the one message from the failed refresh, so this last one went through without an
    // error.
    EXPECT_EQ(dialogs.texts().size(), 1);
}

TEST_F(WindowTest, ScriptsSortAndGroupTheShownRows)
{
    Items(3);
    IViewFixture::IView &v = View(QStringLiteral("Sorting"));
    v.Report.GrandTotal = QStringLiteral("True");
    // Index 2 is the amount, the third column View added; the list counts from 0 while the grid
    // numbers this column 3.
    v.Columns[2]->DisplayTotal = QStringLiteral("True");
    fx.Save(v);
    TfrmKorvexQuery *w = TfrmKorvexQuery::ShowQuery(QStringLiteral("sorting"));
    ASSERT_NE(w, nullptr);
    // Taken after the window has loaded and filled, so that any statement prepared by the sorting
    // or grouping would raise it.
    const int statements = int(TQuery::PrepareCount());
    TKorvexEVAL &eval = w->Engine().Evaluator();
    ASSERT_TRUE(eval.Evaluate(QStringLiteral("sortiview({amount}, {descending})")));
    auto column = [w](int c) {
        QStringList cells;
        for (int r = 0; r < w->Grid()->model()->rowCount(); ++r)
            cells << w->Grid()->model()->index(r, c).data().toString().trimmed();
        return cells;
    };
    // Just the first three rows are compared, because the IView also has a grand total, which is
    // not part of the sorted records.
    EXPECT_EQ(column(1).mid(0, 3), (QStringList{"C0003", "C0002", "C0001"})) << "shown in the grid";
    ASSERT_TRUE(eval.Evaluate(QStringLiteral("groupby({name})")));
    // The three records share the name N, so they fold into one group with 10 + 20 + 30 = 60.
    EXPECT_EQ(column(3).first(), QStringLiteral("60")) << "one row for the name, the amounts summed";
    EXPECT_EQ(int(TQuery::PrepareCount()), statements) << "no SQL ran";
}

TEST_F(WindowTest, AnIViewThatDoesNotLoadOpensNoWindow)
{
    // No IView of this name was saved. The failed load has to end in a single message, with no
    // half-opened window left in the list.
    DispatchOption(QStringLiteral("Reports\\Nothing Here"), QStringLiteral("query"));
    EXPECT_EQ(OpenWindows::Instance().Count(), 0);
    EXPECT_EQ(dialogs.texts(), QStringList{"Query not found"});
}

} // namespace
