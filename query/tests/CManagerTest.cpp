// The parameter-control builder on a form: definitions against the controls they make, the binding of their SQLs,
// the enter and exit steps of skipped controls, check lists in both selection modes, and an IView whose script
// holds its own parameter block.
#include "QueryFixture.h"

#include "entry/KorvexEdit.h"
#include "entry/tests/RenderCheck.h"
#include "foundation/OpenWindows.h"
#include "platform/ScriptedDialogs.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "query/uCManager.h"
#include "query/ui/ResultGridModel.h"
#include "query/ui/uCManagerWindow.h"
#include "query/ui/uKorvexQueryMain.h"
#include "query/ui/uQueryParamsWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <QToolButton>

namespace {

// Builds parameter controls from text definitions and drives them with real clicks and keys. Build
// hands the text to the manager, lets the window create its controls inside box and shows the
// form; Made then finds a control by its parameter name and Var reads the value that ended up in
// the evaluator. The later tests leave box aside and open a saved IView, whose modal parameter
// form is worked by steps queued with WhenAsked. The manager, the built window and the queries all
// share the engine's evaluator, so a value registered there by hand is seen by the next binding.
class CManagerTest : public QueryTest
{
protected:
    void SetUp() override
    {
        QueryTest::SetUp();
        dialogs.installAsService();
        fx.Exec(QStringLiteral("CREATE TABLE ITEM (ITEMID Double PRIMARY KEY, CODE Text(10), NAME Text(20), AMOUNT Double)"));
        int id = 0;
        // Gives the ids 1 to 4, the names N1 to N4 and the amounts 10 to 40. The code O'B is there
        // for its quote, which must survive both binding and selection texts.
        for (const char *code : {"A", "B", "C", "O'B"})
            fx.Exec(QStringLiteral("INSERT INTO ITEM VALUES (:i, :c, :n, :a)"),
                    {{"i", ++id}, {"c", QString::fromLatin1(code)}, {"n", QStringLiteral("N") + QString::number(id)},
                     {"a", id * 10}});
        form.resize(500, 400);
        // The controls are made inside this child of the form, so a search for a name below box
        // cannot hit anything else on the form.
        box = new QWidget(&form);
        box->setGeometry(0, 0, 500, 400);
        manager.DatabaseName = IViewFixture::DatabaseName;
        manager.QueryOwner = &form;
        manager.Evaluator = &engine.Evaluator();
    }
    void TearDown() override
    {
        // The built window is dropped before the base class's teardown runs, not left until the
        // members are destroyed after it.
        window.reset();
        QueryTest::TearDown();
    }
    // Builds the definition (lines joined by "\n") and shows the form.
    void Build(const QString &text)
    {
        // The definition has to be in place before the window builds from it. The form is then
        // shown and waited for, because the tests send mouse and key events to its controls.
        manager.Definition = text.split(u'\n');
        window = std::make_unique<TCManagerWindow>(manager, &form, box);
        window->Build();
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    template <class T = QWidget>
    T *Made(const QString &name) const
    {
        // Gives nullptr both when the name is missing and when the control is of another class, so
        // a check on the result also checks the kind of control.
        return box->findChild<T *>(name);
    }
    QString Var(const QString &name) { return engine.Evaluator().GetVariable(name); }
    // Runs the steps on the parameter form that the next call shows, once it is active; asked tells it showed.
    void WhenAsked(std::function<void(TfrmKorvexQueryParams *)> steps)
    {
        asked = false;
        // A zero timer fires only when an event loop runs, which here is the loop of the modal
        // form that the next call opens. The steps are copied into the timer, as this function has
        // returned by then; what they capture by reference must still be alive at that time.
        QTimer::singleShot(0, [this, steps] {
            auto *params = qobject_cast<TfrmKorvexQueryParams *>(QApplication::activeModalWidget());
            // A failed assertion leaves only this lambda, so the test itself must check asked to
            // learn whether the steps were reached.
            ASSERT_NE(params, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowActive(params));
            asked = true;
            steps(params);
        });
    }
    static void Click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(3, w->height() / 2)); }

    QWidget form;
    QWidget *box = nullptr;
    TCManager manager;
    std::unique_ptr<TCManagerWindow> window;
    ScriptedDialogs dialogs;
    bool asked = false;
};

TEST_F(CManagerTest, DefinitionsMakeTheirControls)
{
    // The first case shows the defaults: left 100, top 10, 200 by 21, and the next control at 10 +
    // 26 = 36. The second starts at 50, so its next control is at 76. In the fourth the label and
    // the hidden control come first, yet the edit still stands at the top of 10.
    const struct
    {
        const char *text;
        const char *name;    // the control looked at
        QRect at;
        const char *caption; // its label's text; nullptr: no label
        const char *next;    // the control after it, 26 pixels lower when given
    } cases[] = {
        {"{start}\nname=a\n{end}\n{start}\nname=b\n{end}", "a", QRect(100, 10, 200, 21), "", "b"},
        // The caption, the font and the top given before the first definition carry into it and on.
        {"caption=First\nfont=fontstyle=[b]\ntop=50\n{start}\nname=a\n{end}\n{start}\nname=b\n{end}", "a",
         QRect(100, 50, 200, 21), "First", "b"},
        {"{start}\nname=a\nleft=20\ntop=5\nwidth=90\nheight=30\ncaption=~nil\n{end}", "a", QRect(20, 5, 90, 30), nullptr,
         nullptr},
        // A label registers its variable and leaves the cursor; a hidden control takes no place.
        {"{start}\nname=l\ncaption=Note\nmode of entry=label\n{end}\n{start}\nname=h\nhidden\n{end}\n{start}\nname=a\n{end}",
         "a", QRect(100, 10, 200, 21), "Note", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        window.reset();
        // Controls of the case before would still answer to names such as "a". Only direct
        // children are deleted, since each takes its own children along and a full list would
        // delete those twice.
        qDeleteAll(box->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
        TCManager fresh;
        fresh.DatabaseName = IViewFixture::DatabaseName;
        fresh.QueryOwner = &form;
        fresh.Evaluator = &engine.Evaluator();
        fresh.Definition = QString::fromLatin1(c.text).split(u'\n');
        TCManagerWindow w(fresh, &form, box);
        w.Build();
        auto *control = qobject_cast<TKorvexEdit *>(Made(QString::fromLatin1(c.name)));
        ASSERT_NE(control, nullptr) << "an edit";
        EXPECT_EQ(control->geometry(), c.at);
        EXPECT_EQ(fresh.FindProps(QString::fromLatin1(c.name))->DataType, QStringLiteral("c"));
        EXPECT_EQ(fresh.FindProps(QString::fromLatin1(c.name))->DataWidth, 10);
        auto *label = Made<QLabel>(QStringLiteral("Lbl_") + QString::fromLatin1(c.name));
        // Only the fourth case has the word "label" in its text; there the caption belongs to the
        // label entry l and not to the control looked at.
        if (c.caption && QString::fromLatin1(c.text).contains(QLatin1String("label"))) {
            ASSERT_NE(Made<QLabel>(QStringLiteral("Lbl_l")), nullptr);
            EXPECT_EQ(Made<QLabel>(QStringLiteral("Lbl_l"))->text(), QStringLiteral("Note"));
            EXPECT_EQ(fresh.FindProps(QStringLiteral("l")), nullptr) << "no record for a label";
            // Called for its side effect: reading the variable sets LastVarType, which the next
            // line compares.
            engine.Evaluator().GetVariable(QStringLiteral("l"));
            EXPECT_EQ(engine.Evaluator().LastVarType, QStringLiteral("c")) << "its variable";
            EXPECT_TRUE(Made(QStringLiteral("h"))->isHidden());
        } else if (c.caption) {
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), QString::fromLatin1(c.caption));
            EXPECT_EQ(label->geometry().topLeft(), QPoint(5, c.at.top()));
        } else {
            EXPECT_EQ(label, nullptr) << "~nil: no label";
        }
        if (c.next) {
            QWidget *next = Made(QString::fromLatin1(c.next));
            ASSERT_NE(next, nullptr);
            EXPECT_EQ(next->y(), c.at.top() + 26);
            // Only the case with settings ahead of the first definition has both a next control
            // and a caption that is not empty, so what carries over to b is checked there.
            if (c.caption && *c.caption) {
                EXPECT_EQ(Made<QLabel>(QStringLiteral("Lbl_b"))->text(), QString::fromLatin1(c.caption));
                EXPECT_TRUE(next->font().bold()) << "the font carried";
            }
        }
    }
}

TEST_F(CManagerTest, FormSizeAndBadNumbers)
{
    // The form starts at 500 by 400, so both sizes must have come from the definition.
    Build(QStringLiteral("formwidth=640\nformheight=300\n{start}\nname=a\n{end}"));
    EXPECT_EQ(form.width(), 640);
    EXPECT_EQ(form.height(), 300);
    TCManager bad;
    bad.DatabaseName = IViewFixture::DatabaseName;
    bad.QueryOwner = &form;
    bad.Evaluator = &engine.Evaluator();
    const struct
    {
        QStringList lines;
        const char *message;
    } cases[] = {
        {{"{start}", "name=b", "width=abc", "{end}"}, "'abc' is not a valid integer value"},
        // A selection table's name must be a name before any SQL is made of it.
        {{"{start}", "name=x;drop", "mode of entry=check list", "selectinto=table", "{end}"}, "Invalid name: x;dropselection"},
    };
    for (const auto &c : cases) {
        bad.Definition = c.lines;
        try {
            // The manager is called directly, without a window, so the exception arrives here with
            // its plain message.
            bad.BuildControls();
            ADD_FAILURE() << "no message for " << c.message;
        } catch (const std::exception &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromLatin1(c.message));
        }
    }
}

TEST_F(CManagerTest, BindSqlBindsBracePartsWithTheirTypes)
{
    Build(QStringLiteral("{start}\nname=code\n{end}\n{start}\nname=amt\ntype=n\n{end}"));
    TKorvexEVAL &eval = engine.Evaluator();
    TProps props;
    props.SQL = QStringLiteral("select NAME from ITEM where CODE = {code} and AMOUNT > {amt} order by NAME");
    TQuery q(nullptr, IViewFixture::DatabaseName);
    // The amount must be greater than the bound value: A has 10, so "10" finds nothing, and B has
    // 20, so "15" finds N2. With an empty amt the rows of 10 and 40 still match, so it has to be
    // bound as a number below them and not as a null, which would match no row.
    const struct
    {
        const char *code, *amt;
        QStringList names;
    } cases[] = {{"O'B", "", {"N4"}}, {"A", "", {"N1"}}, {"A", "10", {}}, {"B", "15", {"N2"}}};
    for (const auto &c : cases) {
        eval.RegisterVariable(QStringLiteral("code"), u'c', QString::fromLatin1(c.code));
        eval.RegisterVariable(QStringLiteral("amt"), u'n', QString::fromLatin1(c.amt));
        manager.BindSQL(q, props);
        // The quoted value must not appear in the statement itself; a literal O'B there would end
        // the string early.
        EXPECT_FALSE(q.SQL().contains(QLatin1String("O'B"))) << "the value is bound, not written";
        q.Open();
        QStringList names;
        for (; !q.Eof(); q.Next())
            names << q.Fields(0).AsString();
        q.Close();
        EXPECT_EQ(names, c.names) << c.code << " " << c.amt;
    }
    // The brace is never closed, which has to be reported before any statement is run.
    props.SQL = QStringLiteral("select NAME from ITEM where CODE = {code");
    try {
        manager.BindSQL(q, props);
        ADD_FAILURE() << "no error";
    } catch (const std::exception &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Invalid SQL"));
    }
}

TEST_F(CManagerTest, EnteringAControlRunsTheSkippedOnesInOrder)
{
    Build(QStringLiteral("{start}\nname=a\ntype=n\nexpr=2\n{end}\n{start}\nname=b\ntype=n\nexpr=a * 10\n{end}\n"
                         "{start}\nname=c\n{end}"));
    // Clicking c passes over a and b, whose expressions have not run yet. They must run in the
    // order of definition: a gives 2, then b gives 2 * 10 = 20.
    Click(Made(QStringLiteral("c")));
    EXPECT_EQ(Var(QStringLiteral("a")), QStringLiteral("2"));
    EXPECT_EQ(Var(QStringLiteral("b")), QStringLiteral("20")) << "a ran before b";
    // The value 7 is one that b's expression cannot give, so if going back to a ran the expression
    // again, the 20 would show it.
    engine.Evaluator().RegisterVariable(QStringLiteral("b"), u'n', QStringLiteral("7"));
    Click(Made(QStringLiteral("a")));
    EXPECT_EQ(Var(QStringLiteral("b")), QStringLiteral("7")) << "going back runs nothing";
    EXPECT_TRUE(dialogs.texts().isEmpty()) << Show(dialogs.texts());
    // A name without a definition leads to a message, not to an exception.
    manager.RefreshDependents(QStringLiteral("nosuch"));
    EXPECT_EQ(dialogs.texts(), QStringList{"Parameter not found"});
}

TEST_F(CManagerTest, CheckListsKeepTheirSelection)
{
    Build(QStringLiteral("{start}\nname=codes\nmode of entry=check list\nheight=80\nsql=select CODE from ITEM order by CODE\n{end}\n"
                         "{start}\nname=ids\ntype=n\nselectinto=table\nmode of entry=check list\nheight=80\n"
                         "sql=select ITEMID from ITEM order by ITEMID\n{end}\n"
                         "{start}\nname=after\n{end}"));
    auto *codes = Made<QListWidget>(QStringLiteral("codes"));
    auto *search = Made<QLineEdit>(QStringLiteral("Search_codes"));
    ASSERT_TRUE(codes && search && Made<QCheckBox>(QStringLiteral("Mark_codes")));
    // "string" mode: items checked through the search edit, the selection text made when the list is left.
    Click(search);
    // Counted only after the click, when the list has been entered.
    ASSERT_EQ(codes->count(), 4);
    // Each text is the start of a code in the other case: "a" finds A and "o" finds O'B. Return
    // checks the item found and empties the search edit for the next one.
    for (const char *typed : {"a", "o"}) {
        QTest::keyClicks(search, QString::fromLatin1(typed));
        QTest::keyClick(search, Qt::Key_Return);
    }
    EXPECT_TRUE(search->text().isEmpty());
    // Leaving the list is the step that writes the selection into the variable, so the click has
    // to come before the variable is read.
    Click(Made(QStringLiteral("after")));
    // Each item is put in quotes and a quote inside it is doubled, so O'B becomes 'O''B'.
    // SelectionItems has to undo exactly this.
    EXPECT_EQ(Var(QStringLiteral("codes")), QStringLiteral("'A','O''B'"));
    EXPECT_EQ(TCManager::SelectionItems(Var(QStringLiteral("codes")), QStringLiteral(",")), (QStringList{"A", "O'B"}))
        << "the items come back unchanged";
    // The mark-all box runs no SQL in "string" mode and gives the selection at once.
    QTest::mouseClick(Made(QStringLiteral("Mark_codes")), Qt::LeftButton);
    EXPECT_EQ(Var(QStringLiteral("codes")), QStringLiteral("'A','B','C','O''B'"));
    QTest::mouseClick(Made(QStringLiteral("Mark_codes")), Qt::LeftButton);
    EXPECT_EQ(Var(QStringLiteral("codes")), QString());

    // "table" mode of type "n": a temporary table of this connection with a double key column (SQLite's REAL).
    EXPECT_EQ(fx.Rows(QStringLiteral("SELECT type, pk FROM pragma_table_info('idsselection', 'temp') WHERE name = 'selection'")),
              QStringList{"REAL|1"});
    auto *ids = Made<QListWidget>(QStringLiteral("ids"));
    auto *idSearch = Made<QLineEdit>(QStringLiteral("Search_ids"));
    Click(idSearch);
    ASSERT_EQ(ids->count(), 4);
    QTest::keyClicks(idSearch, QStringLiteral("3"));
    QTest::keyClick(idSearch, Qt::Key_Return);
    // Read while the list still has the focus: in this mode Return writes the row at once and does
    // not wait for the list to be left.
    EXPECT_EQ(fx.Rows(QStringLiteral("SELECT selection FROM idsselection")), QStringList{"3"});
    QTest::mouseClick(Made(QStringLiteral("Mark_ids")), Qt::LeftButton);
    // The 3 is in the table already. The selection column is the primary key, so marking all has
    // to end with four rows and no second 3.
    EXPECT_EQ(fx.Rows(QStringLiteral("SELECT selection FROM idsselection ORDER BY selection")),
              (QStringList{"1", "2", "3", "4"}));
    for (int i = 0; i < ids->count(); ++i)
        EXPECT_EQ(ids->item(i)->checkState(), Qt::Checked);
    {
        // Opens the same database file under a second name. A temporary table belongs to the
        // connection that made it, so one of the same name on another connection cannot mix with
        // it.
        TDatabase other(QStringLiteral("CManagerOther"));
        other.Open(fx.Db().FilePath());
        TQuery q(nullptr, QStringLiteral("CManagerOther"));
        q.SetSQL(QStringLiteral("SELECT name FROM sqlite_temp_master WHERE name = 'idsselection'"));
        q.Open();
        EXPECT_TRUE(q.Eof()) << "another connection does not see the table";
        q.Close();
        other.Close();
    }
    // A second click on the box takes all marks away again and must leave the table empty.
    QTest::mouseClick(Made(QStringLiteral("Mark_ids")), Qt::LeftButton);
    EXPECT_TRUE(fx.Rows(QStringLiteral("SELECT selection FROM idsselection")).isEmpty());
    EXPECT_TRUE(dialogs.texts().isEmpty()) << Show(dialogs.texts());
}

TEST_F(CManagerTest, SearchKeysMoveInTheList)
{
    Build(QStringLiteral("{start}\nname=codes\nmode of entry=check list\nheight=60\nsql=select NAME from ITEM order by NAME\n{end}"));
    auto *list = Made<QListWidget>(QStringLiteral("codes"));
    auto *search = Made<QLineEdit>(QStringLiteral("Search_codes"));
    Click(search);
    ASSERT_EQ(list->count(), 4);
    // Each step starts from the row the one before it reached. With four rows, the page keys land
    // on the first or last row, and a further arrow key stays there instead of wrapping around.
    const struct
    {
        Qt::Key key;
        int row;
    } keys[] = {{Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Up, 1}, {Qt::Key_PageDown, 3}, {Qt::Key_Down, 3},
                {Qt::Key_PageUp, 0}, {Qt::Key_Up, 0}};
    list->setCurrentRow(0);
    for (const auto &k : keys) {
        QTest::keyClick(search, k.key);
        EXPECT_EQ(list->currentRow(), k.row) << k.key;
    }
    // The letter is typed in lower case while the names are N1 to N4, so the search ignores case.
    // Without Return the list only moves to row 2 and checks nothing.
    QTest::keyClicks(search, QStringLiteral("n3"));
    EXPECT_EQ(list->currentRow(), 2) << "the first item that begins with the text";
    EXPECT_EQ(list->item(2)->checkState(), Qt::Unchecked) << "found, not checked";
}

TEST_F(CManagerTest, AFailedDateDefaultShowsThePlaceholder)
{
    Build(QStringLiteral("{start}\nname=d1\ntype=d\nexpr=nosuchfunction(1)\n{end}\n{start}\nname=d2\ntype=d\n"
                         "expr=makedate(2, 3, 2004)\n{end}\n{start}\nname=after\n{end}"));
    // Both dates are passed over by this click, so both default expressions run. The first fails
    // on an unknown function and keeps the fixed date 4 March 1977; the failure must not keep the
    // second from getting its value.
    Click(Made(QStringLiteral("after")));
    EXPECT_EQ(Made<QDateEdit>(QStringLiteral("d1"))->date(), QDate(1977, 3, 4));
    EXPECT_EQ(Var(QStringLiteral("d2")), QStringLiteral("02/03/2004"));
}

// An IView whose script holds its own parameter block: the form shows the built controls, the run binds their
// values, and the block is no longer part of the script.
TEST_F(CManagerTest, TheScriptBlockAsksTheParameters)
{
    RegisterQueryHandlers();
    IViewFixture::IView &v = fx.NewIView(QStringLiteral("Picked"));
    // Only the part between the parameter markers describes controls. The section after it must
    // stay in the script and run, which the variable shown proves later on.
    v.Report.ExpressionSet = QStringLiteral(
        "{start parameters}\n{start}\nname=codes\ncaption=Codes\nmode of entry=check list\nheight=90\n"
        "sql=select CODE from ITEM order by CODE\n{end}\n{start}\nname=least\ncaption=From amount\ntype=n\n{end}\n"
        "{end parameters}\n{beforeshowreport}\nshown := {yes}\n");
    TSQL &s = v.AddSql(QStringLiteral("Items"), QStringLiteral("select * from ITEM where CODE in ({codes}) and AMOUNT >= {least} "
                                                               "order by ITEMID"));
    v.AddColumn(QStringLiteral("code"), QStringLiteral("Character"), &s);
    v.AddColumn(QStringLiteral("amount"), QStringLiteral("Numeric"), &s);
    fx.Save(v);
    // Has to be queued before ShowQuery, which does not return while the parameter form is open.
    WhenAsked([&](TfrmKorvexQueryParams *params) {
        auto *search = params->findChild<QLineEdit *>(QStringLiteral("Search_codes"));
        auto *least = params->findChild<TKorvexEdit *>(QStringLiteral("least"));
        ASSERT_TRUE(search && least);
        EXPECT_EQ(params->findChild<QLabel *>(QStringLiteral("Lbl_codes"))->text(), QStringLiteral("Codes"));
        Click(search);
        for (const char *typed : {"o", "b", "a"}) {
            QTest::keyClicks(search, QString::fromLatin1(typed));
            QTest::keyClick(search, Qt::Key_Return);
        }
        // Besides giving the edit the focus, this click leaves the check list, and with that the
        // selection text is made.
        Click(least);
        QTest::keyClicks(least, QStringLiteral("20"));
        SaveAndCheck(params, QStringLiteral("ScriptParameters.png"));
        QTest::mouseClick(params->findChild<QToolButton *>(QStringLiteral("SBPreview")), Qt::LeftButton);
    });
    TfrmKorvexQuery *w = TfrmKorvexQuery::ShowQuery(QStringLiteral("picked"));
    ASSERT_TRUE(asked);
    ASSERT_NE(w, nullptr) << Show(dialogs.texts());
    QStringList codes;
    // The first column added to the IView is found in model column 1. All three codes were
    // checked, but A has the amount 10; B has exactly 20 and stays because the comparison is >=.
    // The rows follow ITEMID, not the order of typing.
    for (int r = 0; r < w->Grid()->model()->rowCount(); ++r)
        codes << w->Grid()->model()->index(r, 1).data().toString().trimmed();
    EXPECT_EQ(codes, (QStringList{"B", "O'B"})) << "A is below the amount";
    EXPECT_EQ(w->Engine().Evaluator().GetVariable(QStringLiteral("shown")), QStringLiteral("yes"));
    // Neither a marker line nor a parameter's name line may be left, or the run would take them
    // for script.
    for (const QString &line : w->Engine().ScriptLines())
        EXPECT_FALSE(line.contains(QLatin1String("parameters")) || line.startsWith(QLatin1String("name="))) << line.toStdString();
    EXPECT_TRUE(dialogs.texts().isEmpty()) << Show(dialogs.texts());
    // The test deletes the window itself and then clears the shared list of open windows, so that
    // the next test starts with an empty one.
    delete w;
    OpenWindows::Instance().Clear();
}

// A date of a script's parameter block is the same control as a form's: typed whole, a text that is no date
// refused at the run with the focus kept, and the date typed then is the one the run takes.
TEST_F(CManagerTest, AScriptBlocksDateIsTypedWholeOrRefused)
{
    RegisterQueryHandlers();
    IViewFixture::IView &v = fx.NewIView(QStringLiteral("Dated"));
    // The default date differs from both dates typed below, so the result cannot come from it.
    v.Report.ExpressionSet = QStringLiteral("{start parameters}\n{start}\nname=upto\ncaption=Up to\ntype=d\n"
                                            "expr=makedate(1, 2, 2026)\n{end}\n{end parameters}\n"
                                            "{beforeshowreport}\nasked := upto\n");
    TSQL &s = v.AddSql(QStringLiteral("Items"), QStringLiteral("select * from ITEM order by ITEMID"));
    v.AddColumn(QStringLiteral("code"), QStringLiteral("Character"), &s);
    fx.Save(v);
    WhenAsked([&](TfrmKorvexQueryParams *params) {
        auto *date = params->findChild<QDateEdit *>(QStringLiteral("upto"));
        ASSERT_NE(date, nullptr);
        QLineEdit *edit = date->findChild<QLineEdit *>();
        auto *run = params->findChild<QToolButton *>(QStringLiteral("SBPreview"));
        // 31 February does not exist, so the first run is refused and the form stays open for the
        // second pass. 2028 is a leap year, so 29/02/2028 is accepted, the form closes and the
        // loop ends by the break.
        for (const char *typed : {"31/02/2026", "29/02/2028"}) {
            QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, date->height() / 2));
            // The keys go to whichever widget has the focus after the click, as they would for a
            // user; the check below expects that to be the date control and not its inner edit.
            QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(typed));
            QTest::mouseClick(run, Qt::LeftButton);
            if (!params->isVisible())
                break;
            EXPECT_EQ(dialogs.texts(), QStringList{"Invalid date: 31/02/2026"});
            EXPECT_EQ(QApplication::focusWidget(), date);
            EXPECT_EQ(edit->text(), QStringLiteral("31/02/2026"));
        }
        if (params->isVisible()) {
            ADD_FAILURE() << "the typed leap day did not run";
            // Closes a form that is still open, so that ShowQuery returns and the test fails
            // instead of hanging.
            params->reject();
        }
    });
    TfrmKorvexQuery *w = TfrmKorvexQuery::ShowQuery(QStringLiteral("dated"));
    ASSERT_TRUE(asked);
    ASSERT_NE(w, nullptr) << Show(dialogs.texts());
    // The script copies upto while the report is being prepared, so this is the value the run
    // itself worked with.
    EXPECT_EQ(w->Engine().Evaluator().GetVariable(QStringLiteral("asked")), QStringLiteral("29/02/2028"));
    EXPECT_EQ(dialogs.texts().size(), 1) << Show(dialogs.texts());
    delete w;
    OpenWindows::Instance().Clear();
}

} // namespace
