// The parameter form on its engine: when it is shown, the controls it builds, how the values reach SQL (real
// SQLite rows), values from documents, parent rows and remembered runs, validation, cancel and the failures.
#include "QueryFixture.h"

#include "entry/KorvexEdit.h"
#include "entry/UFromListEdit.h"
#include "entry/tests/RenderCheck.h"
#include "platform/Exception.h"
#include "platform/ScriptedDialogs.h"
#include "platform/TQuery.h"
#include "query/ui/uQueryParamsWindow.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <optional>

namespace {

using Kind = IViewFixture::SqlKind;
using IView = IViewFixture::IView;

// The document fields of an open entry screen, as a test gives them; every read is recorded.
class RecordingDocument : public IDocumentFields
{
public:
    QHash<QString, QString> Values;   // lower-cased name -> text
    // One entry for each read, as "name@row" with the name in lower case. An empty list proves
    // that a run did not ask the document.
    QStringList Reads;

    // A field that was not set reads as an empty text. The reply is marked 'c' with the number 0
    // whatever the parameter's type, so number and date parameters also get their value from here
    // as text.
    TDocumentFieldValue GetFieldValue(const QString &name, int row) override
    {
        Reads << name.toLower() + u'@' + QString::number(row);
        return {Values.value(name.toLower()), 0, u'c'};
    }
    // The row is ignored: the document holds one value for a name, the same on whichever row it is
    // read.
    void SetFieldValue(const QString &name, int row, const QString &value) override
    {
        Values.insert(name.toLower(), value);
        Q_UNUSED(row);
    }
    void FireSql(const QString &, const QString &) override {}
};

// Holds the customers, the form and the helpers that drive it. OnBothEngines runs this SetUp first
// and carries the company to the server after it, so the tables made here exist on both engines;
// what a test adds later is written where its company then is.
class ParamsTestBase : public QueryTest
{
protected:
    void SetUp() override
    {
        QueryTest::SetUp();
        // Messages go to the scripted dialogs from here on, which keep their texts for the tests;
        // a real message box would wait for a user.
        dialogs.installAsService();
        fx.Exec(QStringLiteral("CREATE TABLE CUST (CUSTID Double PRIMARY KEY, NAME Text(40), CITY Text(20), "
                               "JOINED Date, AMOUNT Double)"));
        // Each row is the one right answer to some case. Joined on 4 March 1977, amount 0, amount
        // 197704 and a blank name are what empty values turn into; the quote, the statement text
        // and the braces test how values are carried into SQL. The city is one plain word that
        // tells which row was found.
        const QStringList rows{"1|ABC|Pune|1977-03-04|10",
                               "2|O'Brien|Cork|2020-01-02|1000",
                               "3|x'); delete from ITEM; --|Nowhere|2021-01-01|0",
                               "4|a{b}c|Brace|2021-01-01|197704",
                               "5| |Blank|2021-01-01|5"};
        for (const QString &r : rows) {
            // The values hold no bar of their own, so the split gives five parts. The single blank
            // that is the name of row 5 survives it.
            const QStringList f = r.split(u'|');
            fx.Exec(QStringLiteral("INSERT INTO CUST VALUES (:i, :n, :c, :j, :a)"),
                    {{"i", f[0].toDouble()}, {"n", f[1]}, {"c", f[2]}, {"j", f[3]}, {"a", f[4].toDouble()}});
        }
        // A witness: its single row would be gone if the "delete from ITEM" inside a value ever
        // ran as a statement.
        fx.Exec(QStringLiteral("CREATE TABLE ITEM (ITEMID Double PRIMARY KEY, CODE Text(10))"));
        fx.Exec(QStringLiteral("INSERT INTO ITEM VALUES (1, 'A')"));
        form.Attach(engine);
    }
    // When the form was not shown, the steps may still be waiting on the timer. Stopping it keeps
    // them from running in a later event loop, against a form that is gone.
    void TearDown() override
    {
        m_driver.stop();
        QueryTest::TearDown();
    }

    // An IView over CUST showing NAME and CITY, with one parameter when a type is given.
    IView &View(const QString &sql, const QString &paramType = {}, const QString &paramName = QStringLiteral("p"))
    {
        // The counter keeps the captions apart, since a test may make many views and Load picks
        // one by its caption.
        IView &v = fx.NewIView(QStringLiteral("Customers ") + QString::number(++m_views));
        TSQL &s = v.AddSql(QStringLiteral("Cust"), sql);
        // The name comes first and the city second; Names reads the city from grid column 2.
        v.AddColumn(QStringLiteral("name"), QStringLiteral("Character"), &s);
        v.AddColumn(QStringLiteral("city"), QStringLiteral("Character"), &s);
        // Without a type the view has no parameter at all, so Parameters[0] must not be touched.
        if (!paramType.isEmpty())
            v.AddParameter(paramName, paramType);
        return v;
    }
    // Saves the view and points the engine at it. Whatever a test sets on the view, its parameters
    // or its SQL has to be set before this call.
    void Load(IView &v)
    {
        fx.Save(v);
        engine.SetQueryName(v.Report.Caption);
    }

    // The cities of the value rows of the result (one word each, so no row wraps).
    QStringList Names() const
    {
        QStringList out;
        // Only rows tagged "[v]" carry a customer; the fixed rows and any total rows are passed
        // over.
        for (int r = grid.FixedRows(); r < grid.RowCount(); ++r)
            if (grid.Tag(r).contains(QLatin1String("[v]")))
                out << grid.Cell(2, r);
        return out;
    }

    // The steps run inside the form once it is shown; the form must have closed when they end.
    void WhenShown(std::function<void()> steps, bool staysOpen = false)
    {
        m_shown = false;
        m_driver.setSingleShot(true);
        // The timer is shared by the runs of a test. Without this the steps of earlier runs would
        // be called again along with the new ones.
        m_driver.disconnect();
        // The steps are copied into the handler, because this function has returned long before
        // the timer fires.
        QObject::connect(&m_driver, &QTimer::timeout, [this, steps, staysOpen] {
            // Any other modal window, or none, means that the steps would click into the wrong
            // place, so they are not run and Shown stays false.
            if (QApplication::activeModalWidget() != &form) {
                ADD_FAILURE() << "the parameter form is not the modal window";
                return;
            }
            m_shown = true;
            form.activateWindow();
            // Keys go to the focus widget, and there is none until the window is active.
            EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
            steps();
            // Closes a form that the steps left open, whether that was expected or not. Otherwise
            // RunQuery would wait for ever and the test run would hang.
            if (form.isVisible()) {
                if (!staysOpen)
                    ADD_FAILURE() << "the form stayed open";
                form.reject();
            }
        });
        m_driver.start(0);
    }
    // Also takes back steps that were not run, so a form that did not appear cannot set them off
    // later. Call it once the run is over.
    bool Shown()
    {
        m_driver.stop();
        return m_shown;
    }

    // A click into the control of that parameter, then the keys typed into the focused widget.
    void Type(const QString &name, const QString &text)
    {
        // The form names each control after its parameter. The assertion leaves this helper only,
        // not the test that called it.
        QWidget *w = form.findChild<QWidget *>(name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        // A look-up is made of several widgets, and the text is typed into its inner edit.
        if (auto *lookup = qobject_cast<TFromListEdit *>(w))
            w = lookup->InnerEdit;
        QTest::mouseClick(w, Qt::LeftButton);
        // What the field held is selected and typed over.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), text);
    }
    // Buttons are found by object name: "SBPreview" is "&View Report" and "SpeedButton4" is
    // "&Close".
    void Click(const char *button)
    {
        auto *b = form.findChild<QToolButton *>(QString::fromLatin1(button));
        ASSERT_NE(b, nullptr) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Runs the IView, the form (when shown) driven with the keys typed into the parameter p, then "&View Report".
    void RunTyping(const QString &typed)
    {
        // An empty text leaves the control alone, so the run takes the default or the empty value.
        // To test typing something empty over a default, another helper is needed.
        WhenShown([this, typed] {
            if (!typed.isEmpty())
                Type(QStringLiteral("p"), typed);
            Click("SBPreview");
        });
        engine.RunQuery();
    }
    // The result is 1 as long as no value was run as a statement.
    int ItemRows() { return int(fx.Rows(QStringLiteral("SELECT * FROM ITEM")).size()); }

    ScriptedDialogs dialogs;
    // Attached to the engine of the base class, which is built before the form and destroyed after
    // it, so the form does not outlive what it works on.
    TfrmKorvexQueryParams form;
    RecordingDocument document;

private:
    QTimer m_driver;
    bool m_shown = false;
    int m_views = 0;
};

// Needs no parameter. Its first 27 characters are "select NAME, CITY from CUST", which the cases
// below cut out to add their own condition; changing the text means changing that number too.
const QString AllRows = QStringLiteral("select NAME, CITY from CUST order by CUSTID");

using ParamsTest = OnBothEngines<ParamsTestBase>;
// Each test below runs twice, once on the file and once on the server, and the second is skipped
// with a reason when there is no server.
BOTH_ENGINES(ParamsTest);

// Goes through what decides whether the form appears: the parameter row, whether an SQL needs its
// value, AlwaysGetParam, the ask flag, document mode and a re-run. The city found tells which
// source the value came from.
TEST_P(ParamsTest, WhenTheFormIsShownAndWhereTheValuesComeFrom)
{
    struct Case
    {
        const char *why;
        QString sql;
        QString paramType;          // none: no QUERYPARAMS row
        QString alwaysGetParam;
        // ask goes to AskForParameters, rerun turns FirstRun off, fromRow sets DrilledDown and
        // gives a parent grid, and documentMode sets NoForm with a document.
        bool ask = false, rerun = false, fromRow = false, documentMode = false;
        bool shown;
        QStringList names;
    };
    // This one cannot run without a value, while "CUSTID = 1" can. That is the difference between
    // the two cases with AlwaysGetParam f: the form is left out for one and shown for the other.
    const QString byName = QStringLiteral("select NAME, CITY from CUST where NAME = :p");
    const QList<Case> cases = {
        {"no QUERYPARAMS row", AllRows, {}, {}, false, false, false, false, false,
         {"Pune", "Cork", "Nowhere", "Brace", "Blank"}},
        {"SQLs need no value, AlwaysGetParam f", AllRows.left(27) + QStringLiteral(" where CUSTID = 1"),
         QStringLiteral("Character"), QStringLiteral("f"), false, false, false, false, false, {"Pune"}},
        {"AlwaysGetParam t without the ask flag", AllRows.left(27) + QStringLiteral(" where CUSTID = 1"),
         QStringLiteral("Character"), QStringLiteral("t"), false, false, false, false, false, {"Pune"}},
        {"AlwaysGetParam t with the ask flag", AllRows.left(27) + QStringLiteral(" where CUSTID = 1"),
         QStringLiteral("Character"), QStringLiteral("t"), true, false, false, false, true, {"Pune"}},
        {"another AlwaysGetParam", AllRows.left(27) + QStringLiteral(" where CUSTID = 1"),
         QStringLiteral("Character"), QStringLiteral("x"), false, false, false, false, true, {"Pune"}},
        {"an SQL needs the value, AlwaysGetParam f", byName, QStringLiteral("Character"), QStringLiteral("f"), false,
         false, false, false, true, {"Pune"}},
        {"document mode without the form", byName, QStringLiteral("Character"), {}, false, false, false, true, false,
         {"Cork"}},
        {"a re-run after a drill-down takes the parent row", byName, QStringLiteral("Character"), {}, false, true,
         true, false, false, {"Brace"}},
        {"a re-run that asks again shows the form", byName, QStringLiteral("Character"), {}, true, true, true, false,
         true, {"Pune"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        IView &v = View(c.sql, c.paramType);
        v.Report.AlwaysGetParam = c.alwaysGetParam;
        // ParentField names the column of the parent row that feeds the parameter after a
        // drill-down.
        if (!c.paramType.isEmpty())
            v.Parameters[0]->ParentField = QStringLiteral("name");
        Load(v);
        // Form and engine live through the whole loop, so every switch is set in each turn, also
        // where it is off; otherwise a case would inherit the mode of the one before.
        engine.FirstRun = !c.rerun;
        engine.DrilledDown = c.fromRow;
        form.AskForParameters = c.ask;
        form.NoForm = c.documentMode;
        form.Document = c.documentMode ? &document : nullptr;
        // The document holds O'Brien in all cases, yet only document mode may find Cork. Elsewhere
        // the value is typed as ABC and finds Pune, or comes from the parent row and finds Brace.
        document.Values.insert(QStringLiteral("p"), QStringLiteral("O'Brien"));
        ResultGrid parent;
        if (c.fromRow) {
            // The parent level: a value row, then a subtotal row that the user stands on.
            parent.SetColCount(4);
            parent.SetRowCount(4);
            parent.SetFixedRows(1);
            parent.SetCell(1, 1, QStringLiteral("ABC"));
            parent.SetTag(1, QStringLiteral("[v]"));
            parent.SetCell(1, 2, QStringLiteral("a{b}c"));
            parent.SetTag(2, QStringLiteral("[v]"));
            parent.SetTag(3, QStringLiteral("[ST]"));
            // The current row is the subtotal in row 3, which has no name of its own. The value
            // has to come from the nearest value row above, row 2 with "a{b}c"; row 1 would give
            // ABC and the city Pune.
            parent.SetCurrentCell(1, 3);
            form.Grid = &parent;
            form.Binding().Grid = &parent;
            // Takes the values of the current row, so it has to follow SetCurrentCell.
            form.Binding().CaptureRowValues();
        }
        trace.clear();
        RunTyping(c.shown ? QStringLiteral("ABC") : QString());
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(Names(), c.names);
        const QStringList lines = Trace();
        // indexOf gives -1 when the line is missing, and 0 would leave no line before it; the
        // check for 1 covers both and makes at - 1 a valid index.
        const qsizetype at = lines.indexOf(QStringLiteral("# 1#Accepting Params"));
        ASSERT_GE(at, 1) << Show(lines);
        EXPECT_EQ(lines[at - 1], QStringLiteral("#savelevel#"));
        // The level saved before the parameters is put back in every case, also when no form was
        // shown.
        EXPECT_TRUE(lines.mid(at).contains(QStringLiteral("#resetlevel#"))) << Show(lines);
        // The document is read in document mode and at no other time, though the value is there to
        // be read.
        EXPECT_EQ(document.Reads.isEmpty(), !c.documentMode) << Show(document.Reads);
        document.Reads.clear();
        // The parent grid ends with this turn of the loop, so the form and its binding must let go
        // of it first.
        form.Grid = nullptr;
        form.Binding().Grid = nullptr;
    }
    EXPECT_TRUE(dialogs.texts().isEmpty()) << Show(dialogs.texts());
}

TEST_P(ParamsTest, ScriptEventBeforeAcceptingAndTheTreeSelection)
{
    IView &v = View(QStringLiteral("select NAME, CITY from CUST where NAME = :p"), QStringLiteral("Character"));
    v.Report.ExpressionSet = QStringLiteral("{beforeacceptparameters}\ntreeselection := {T}\n");
    Load(v);
    // The typed value still has to filter the rows with the tree selection on, hence the check for
    // the one city.
    RunTyping(QStringLiteral("ABC"));
    EXPECT_TRUE(form.TreeMode()) << "\"treeselection\" is read after the event";
    EXPECT_EQ(Names(), QStringList{"Pune"});
}

// A value may reach the SQL bound as :p, as a brace part in the place of a value, or as a brace
// part inside a quoted literal. In each form it has to stay a value: with "Brie", '%{p}%' finds
// O'Brien, and a quote does not end the literal.
TEST_P(ParamsTest, ValuesReachSqlAsValuesOnly)
{
    struct Case
    {
        const char *why;
        QString type;
        QString where;
        QString typed;
        std::optional<QString> documentValue;   // document mode with this field value
        QStringList names;
    };
    const QList<Case> cases = {
        {"a quote in a value", "Character", "NAME = :p", "O'Brien", {}, {"Cork"}},
        {"statement text in a value", "Character", "NAME = :p", "x'); delete from ITEM; --", {},
         {"Nowhere"}},
        {"a brace part in a value position", "Character", "NAME = {p}", "O'Brien", {}, {"Cork"}},
        {"statement text in a brace part", "Character", "NAME = {p}", "x'); delete from ITEM; --", {},
         {"Nowhere"}},
        {"a brace part inside a quoted literal", "Character", "NAME like '%{p}%'", "Brie", {}, {"Cork"}},
        {"statement text inside a quoted literal", "Character", "NAME like '{p}%'", "x'); delete", {},
         {"Nowhere"}},
        {"braces inside a value", "Character", "NAME = {p}", "a{b}c", {}, {"Brace"}},
        {"a number in braces loses its separators", "Numeric", "AMOUNT = {p}", "1000", {}, {"Cork"}},
        {"an empty number binds 0", "Numeric", "AMOUNT = :p", "", {}, {"Nowhere"}},
        {"document: an empty number is 197704", "Numeric", "AMOUNT = :p", "", QString(), {"Brace"}},
        {"document: an empty date is 04-03-1977", "Date/Time", "JOINED = :p", "", QString(), {"Pune"}},
        {"document: an empty text is a blank", "Character", "NAME = :p", "", QString(), {"Blank"}},
        {"document: a date in a brace part", "Date/Time", "JOINED = {p}", "", QStringLiteral("02/01/2020"),
         {"Cork"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        IView &v = View(QStringLiteral("select NAME, CITY from CUST where ") + c.where + QStringLiteral(" order by CUSTID"),
                        c.type);
        Load(v);
        form.Document = c.documentValue ? &document : nullptr;
        form.NoForm = c.documentValue.has_value();
        // Set again in each turn, because the document keeps the value of the case before.
        document.Values.insert(QStringLiteral("p"), c.documentValue.value_or(QString()));
        RunTyping(c.typed);
        // An exact list, so a condition that became true for every row fails as surely as one that
        // found nothing.
        EXPECT_EQ(Names(), c.names);
        EXPECT_EQ(ItemRows(), 1) << "no other statement ran";
    }
    EXPECT_TRUE(dialogs.texts().isEmpty()) << Show(dialogs.texts());
}

// Loads the view once and runs it twice. If the first run wrote its value into the kept SQL text,
// the second would find no brace to fill and give Pune again in place of Cork.
TEST_P(ParamsTest, TemplateRebuiltAtEveryRunAndTraced)
{
    IView &v = View(QStringLiteral("select NAME, CITY from CUST where NAME = {custname}"), QStringLiteral("Character"),
                    QStringLiteral("custname"));
    Load(v);
    for (const QString &name : {QStringLiteral("ABC"), QStringLiteral("O'Brien")}) {
        trace.clear();
        // The parameter is not called p here, so RunTyping cannot be used and the steps are
        // spelled out.
        WhenShown([this, name] {
            Type(QStringLiteral("custname"), name);
            Click("SBPreview");
        });
        engine.RunQuery();
        EXPECT_EQ(Names(), QStringList{name == QLatin1String("ABC") ? "Pune" : "Cork"}) << "the text of the next run starts from the template";
        // The trace shows the value as it was typed, with its type letter and without added
        // quotes: "custname(c) = O'Brien".
        EXPECT_TRUE(Trace().contains(QStringLiteral("# 2#custname(c) = ") + name)) << Show(Trace());
    }
}

// The type decides what a look-up hands to the SQL: the numeric one turns O'Brien into record id
// 2, which finds Cork through CUSTID, and the character one gives the text itself.
TEST_P(ParamsTest, LookupsBindTheRecordIdOrTheText)
{
    struct Case
    {
        const char *why;
        QString type;
        QString where;
        QString defaultExpression;
    };
    const QList<Case> cases = {
        {"a numeric look-up binds the record id", "Numeric", "CUSTID = :p", "{O'Brien}"},
        {"a character look-up binds its text", "Character", "NAME = :p", "{O'BRIEN}"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        IView &v = View(QStringLiteral("select NAME, CITY from CUST where ") + c.where, c.type);
        // Naming a source table and field makes the parameter a look-up. The default expression
        // picks the entry, so nothing is typed.
        v.Parameters[0]->SourceTable = QStringLiteral("cust");
        v.Parameters[0]->SourceField = QStringLiteral("NAME");
        v.Parameters[0]->Expression = c.defaultExpression;
        Load(v);
        RunTyping({});
        // The text as the expression wrote it, upper-cased: a file compares texts case-blind and finds O'Brien; a
        // server company compares them as they are, and finds no one.
        const bool caseDecides = c.type == QLatin1String("Character");
        EXPECT_EQ(Names(), caseDecides && OnServer() ? QStringList() : QStringList{"Cork"}) << Show(Trace());
    }
}

// A re-run that is not a drill-down takes its values from the memory of the earlier run, without
// the form.
TEST_P(ParamsTest, GoingBackALevelTakesTheRememberedValues)
{
    IView &v = View(QStringLiteral("select NAME, CITY from CUST where CITY = :p and JOINED = :d"),
                    QStringLiteral("Character"));
    v.AddParameter(QStringLiteral("d"), QStringLiteral("Date/Time"));
    Load(v);
    engine.LoadRememberedValues();
    // Only p is remembered. The parameter d is left without a value on purpose, to show what an
    // empty date binds.
    engine.StoreRememberedValue(QStringLiteral("p"), QStringLiteral("Pune"));
    engine.SaveRememberedValues();
    // The two flags together mean going back: not the first run, and not started from a row of the
    // parent level.
    engine.FirstRun = false;
    engine.DrilledDown = false;
    RunTyping({});
    EXPECT_FALSE(Shown());
    // Both conditions have to hold for row 1: its city is the remembered Pune and its date is 4
    // March 1977, the one bound for the empty date.
    EXPECT_EQ(Names(), QStringList{"Pune"}) << "an empty date binds 04/03/1977";
    EXPECT_EQ(engine.Evaluator().GetVariable(QStringLiteral("d")), QStringLiteral("04/03/1977"));
    // The run uses the remembered value without using it up.
    EXPECT_EQ(engine.RememberedValue(QStringLiteral("p")), QStringLiteral("Pune"));
}

// The six parameters are added in the order name, id, many, upto, from, note, and the numbers 0 to
// 5 below refer to that order.
TEST_P(ParamsTest, ControlsAndTheirLayout)
{
    IView &v = View(QStringLiteral("select NAME, CITY from CUST where NAME = :name and CUSTID = :id and JOINED <= :upto"));
    TPrmField &name = v.AddParameter(QStringLiteral("name"), QStringLiteral("Character"));
    name.SourceTable = QStringLiteral("cust");
    name.SourceField = QStringLiteral("NAME");
    name.Expression = QStringLiteral("{ABC}");
    TPrmField &id = v.AddParameter(QStringLiteral("id"), QStringLiteral("Numeric"));
    id.SourceTable = QStringLiteral("cust");
    id.SourceField = QStringLiteral("NAME");
    id.Expression = QStringLiteral("{ABC}");
    v.AddParameter(QStringLiteral("many"), QStringLiteral("Character")).Multiselect = QStringLiteral("True");
    TPrmField &hiddenDate = v.AddParameter(QStringLiteral("upto"), QStringLiteral("Date/Time"));
    // A hidden parameter takes no row in the form but still gets its default and is bound to the
    // SQL, which needs :upto.
    hiddenDate.Hidden = QStringLiteral("True");
    hiddenDate.Expression = QStringLiteral("ctod({31/12/2000})");
    hiddenDate.ValidateExpression = QStringLiteral("{t}");
    TPrmField &from = v.AddParameter(QStringLiteral("from"), QStringLiteral("Date/Time"));
    from.Expression = QStringLiteral("ctod({01/02/2003})");
    v.AddParameter(QStringLiteral("note"), QStringLiteral("Character"));
    Load(v);
    // The stored record ids are read back because the form builds object names from them: "L" and
    // the id for a label, "Psql" and the id for the query of a look-up.
    const auto ids = fx.Rows(QStringLiteral("SELECT ParamName, QueryParamsid FROM QUERYPARAMS WHERE QueryMasterid = :q "
                                            "ORDER BY paramsorder"),
                             {{"q", engine.QueryMasterId()}});
    ASSERT_EQ(ids.size(), 6);
    // A row reads "name|id", so section 1 is the id. The result is null when the form made no such
    // label.
    auto label = [&](int i) { return form.findChild<QLabel *>(QStringLiteral("L") + ids[i].section(u'|', 1)); };

    // Captures by reference, which works because the steps run inside the RunQuery call below,
    // while these locals still exist.
    WhenShown([&] {
        EXPECT_EQ(form.findChild<QWidget *>(QStringLiteral("many")), nullptr) << "multi-select rows get no control";
        EXPECT_EQ(label(2), nullptr);
        // Rows 1, 2 for the look-ups, the hidden date takes none, the visible date and the edit follow.
        const QList<std::pair<int, int>> rows = {{0, 1}, {1, 2}, {4, 3}, {5, 4}};
        // A row is 30 pixels high: the parameter "from" has index 4 but stands in row 3, as two
        // before it take no row, so its label and its control are at 90.
        for (auto [param, row] : rows) {
            ASSERT_NE(label(param), nullptr) << param;
            EXPECT_EQ(label(param)->geometry().topLeft(), QPoint(3, row * 30)) << param;
        }
        EXPECT_FALSE(label(3)->isVisible());
        EXPECT_EQ(form.findChild<QWidget *>(QStringLiteral("from"))->y(), 90);
        EXPECT_TRUE(qobject_cast<TKorvexEdit *>(form.findChild<QWidget *>(QStringLiteral("note"))));
        EXPECT_TRUE(qobject_cast<TFromListEdit *>(form.findChild<QWidget *>(QStringLiteral("id"))));

        const QString idTable = u'"' + QStringLiteral("custid") + u'"';
        // The numeric look-up selects the names as they are stored, and the character one below
        // selects them in upper case, which is why the latter binds an upper-cased text.
        EXPECT_EQ(engine.GetWorkQuery(QStringLiteral("Psql") + ids[1].section(u'|', 1))->SQL(),
                  QStringLiteral("Select ") + idTable + QStringLiteral(" ,\"NAME\" From \"CUST\" order by \"NAME\""));
        EXPECT_EQ(engine.GetWorkQuery(QStringLiteral("Psql") + ids[0].section(u'|', 1))->SQL(),
                  QStringLiteral("Select ") + idTable
                      + QStringLiteral(" , UCase(\"NAME\") AS \"NAME\" From \"CUST\" order by \"NAME\""));

        auto *date = form.findChild<QDateEdit *>(QStringLiteral("from"));
        ASSERT_NE(date, nullptr);
        EXPECT_EQ(date->date(), QDate(2003, 2, 1)) << "its default expression";
        // A date is typed as it is read, from the day's place; a click into the year changes the year of the default
        // that entering the date put back.
        auto *note = form.findChild<QWidget *>(QStringLiteral("note"));
        const struct
        {
            // Where the click lands in the date's text, in pixels from the left: 4 is within the
            // day and 60 within the year. A change of font or margins may move these places.
            int x;
            const char *keys;
            QDate date;
        } typed[] = {{4, "15/06/1999", QDate(1999, 6, 15)},
                     {4, "1/6/1999", QDate(1999, 6, 1)},
                     {4, "28021998", QDate(1998, 2, 28)},
                     {60, "2004", QDate(2004, 2, 1)}};
        for (const auto &t : typed) {
            // Takes the focus off the date, so each turn enters the control anew. The last one
            // shows it: the turn before left 28/02/1998, but typing 2004 into the year gives 1
            // February 2004, from the default 01/02/2003.
            QTest::mouseClick(note, Qt::LeftButton);
            QTest::mouseClick(date->findChild<QLineEdit *>(), Qt::LeftButton, {}, QPoint(t.x, date->height() / 2));
            QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(t.keys));
            EXPECT_EQ(date->date(), t.date) << t.keys;
        }
        SaveAndCheck(&form, QStringLiteral("QueryParamsForm.png"));
        Click("SBPreview");
    });
    engine.RunQuery();
    EXPECT_TRUE(Shown());
    EXPECT_EQ(engine.Evaluator().GetVariable(QStringLiteral("upto")), QStringLiteral("31/12/2000"))
        << "the hidden date got its default when accepted";
    // ABC passes all three conditions: the name, record id 1, and a joining date before the end of
    // 2000.
    EXPECT_EQ(Names(), QStringList{"Pune"});
    EXPECT_EQ(form.findChild<QWidget *>(QStringLiteral("note")), nullptr) << "the controls go when the form closes";
}

TEST_P(ParamsTest, ValidationKeepsTheFormOpenAndCancelStopsTheRun)
{
    IView &v = View(QStringLiteral("select NAME, CITY from CUST where NAME = :p"), QStringLiteral("Character"));
    // The expression gives {t} for a value that is accepted, and otherwise the text of the message
    // to show.
    v.Parameters[0]->ValidateExpression = QStringLiteral("iif(p = {ABC}, {t}, {Only ABC may be asked})");
    // A second control for Tab to move to. With p alone in the form, the focus could stay on it
    // without any refusal.
    v.AddParameter(QStringLiteral("other"), QStringLiteral("Character"));
    Load(v);
    WhenShown([this] {
        Type(QStringLiteral("p"), QStringLiteral("XYZ"));
        // Leaving the control validates it a first time, and "&View Report" below a second time;
        // that makes the two messages counted at the end.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), form.findChild<QWidget *>(QStringLiteral("p")))
            << "the focus stays on the refused value";
        Click("SBPreview");
        EXPECT_TRUE(form.isVisible()) << "a refused value keeps the form open";
        Click("SpeedButton4");
    });
    engine.RunQuery();
    EXPECT_TRUE(Shown());
    EXPECT_TRUE(engine.Cancel) << "\"&Close\" sets the engine's cancel flag";
    EXPECT_TRUE(Names().isEmpty());
    const QStringList texts = dialogs.texts();
    ASSERT_EQ(texts.size(), 2) << Show(texts);
    // The message shown on leaving the control has something in front of the text, and the one
    // from the button is the bare text.
    EXPECT_TRUE(texts[0].endsWith(QStringLiteral("Only ABC may be asked"))) << Show(texts);
    EXPECT_EQ(texts[1], QStringLiteral("Only ABC may be asked"));
}

// Most cases fail while the form is being prepared and come out of RunQuery as an exception. The
// one with typed text fails when the form is accepted, shows a message and leaves the form open.
TEST_P(ParamsTest, BadInput)
{
    struct Case
    {
        const char *why;
        // Changes the view before it is saved, starting from one character parameter p and an SQL
        // that needs it.
        std::function<void(IView &)> build;
        QString message;           // the engine's failure, or the message shown while the form stays open
        // Also chooses the path of the case: empty expects the exception, a text expects the
        // message in the open form.
        QString typed;             // typed into p, then "&View Report"
    };
    // Gives p an SQL of its own to choose from, in place of a source table and field.
    auto paramSql = [](IView &v, const QString &sql) {
        TSQL &s = v.AddSql(QStringLiteral("Pick"), sql, Kind::Parameter);
        v.Parameters[0]->ParamSQL = &s;
    };
    const QList<Case> cases = {
        {"a date default that is blank",
         [](IView &v) {
             TPrmField &d = v.AddParameter(QStringLiteral("d"), QStringLiteral("Date/Time"));
             d.Caption = QStringLiteral("From date");
             // An empty pair of braces is a blank text, which is no date; the message names the
             // parameter by its caption.
             d.Expression = QStringLiteral("{}");
         },
         QStringLiteral("Invalid Expression From date"), {}},
        {"a look-up parameter that is no IView parameter",
         [&](IView &v) { paramSql(v, QStringLiteral("select CUSTID, NAME from CUST where CITY = :nosuch")); },
         QStringLiteral("ParamName Notfound  : nosuch"), {}},
        {"a look-up that does not open",
         [&](IView &v) { paramSql(v, QStringLiteral("select CUSTID, NAME from NOSUCH")); },
         QStringLiteral("Error while opening Query  :p"), {}},
        {"a brace part without its end", [](IView &v) { v.Sqls[0]->SQLText += QStringLiteral(" and NAME = {p"); },
         QStringLiteral("Invalid sql select NAME, CITY from CUST where CUSTID > :p and NAME = {p"), {}},
        {"a look-up table that does not exist", [](IView &v) {
             v.Parameters[0]->SourceTable = QStringLiteral("nosuch");
             v.Parameters[0]->SourceField = QStringLiteral("NAME");
         },
         QStringLiteral("Invalid name: nosuch"), {}},
        {"a name brace holding no name", [](IView &v) { v.Sqls[0]->SQLText = QStringLiteral("select NAME, CITY from {p}"); },
         QStringLiteral("Invalid SQL"), QStringLiteral("a b")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        IView &v = View(QStringLiteral("select NAME, CITY from CUST where CUSTID > :p"), QStringLiteral("Character"));
        c.build(v);
        Load(v);
        // The message is looked for in first place below, so the texts of the case before have to
        // go.
        dialogs.clear();
        if (c.typed.isEmpty()) {
            // No steps are wanted, but should the form appear after all, the timer closes it and
            // the check of Shown fails, where otherwise the test would hang.
            WhenShown([] {}, true);
            try {
                engine.RunQuery();
                ADD_FAILURE() << "the run went on";
            } catch (const std::exception &e) {
                EXPECT_EQ(QString::fromUtf8(e.what()), c.message);
            }
            EXPECT_FALSE(Shown()) << "the failure comes before the form shows";
        } else {
            WhenShown(
                [&] {
                    Type(QStringLiteral("p"), c.typed);
                    Click("SBPreview");
                    EXPECT_TRUE(form.isVisible()) << "the form stays open";
                    // value(0) gives an empty text when no message was shown, so the comparison
                    // fails in the normal way instead of reading past the list.
                    EXPECT_EQ(dialogs.texts().value(0), c.message) << Show(dialogs.texts());
                    Click("SpeedButton4");
                },
                true);
            engine.RunQuery();
            EXPECT_TRUE(Shown());
        }
        // No run in this loop gets as far as rows, so the grid has stayed empty since the start of
        // the test.
        EXPECT_TRUE(Names().isEmpty());
        EXPECT_EQ(ItemRows(), 1);
    }

    // A default expression whose stored row went.
    IView &gone = View(AllRows, QStringLiteral("Character"));
    gone.Parameters[0]->Expression = QStringLiteral("{x}");
    Load(gone);
    // The default is stored in a row of its own, apart from the parameter. Deleting it after Load
    // leaves a parameter that refers to an expression no longer there.
    fx.Exec(QStringLiteral("DELETE FROM REPEXPR"));
    // The inner catch compares the message and throws again, so that the macro outside can still
    // see the type of the exception.
    EXPECT_THROW(
        try { engine.RunQuery(); } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Expression not found"));
            throw;
        },
        Exception);

    // A remembered text that is no date, taken for a date parameter on a re-run: the conversion message.
    IView &v = View(QStringLiteral("select NAME, CITY from CUST where JOINED = :p"), QStringLiteral("Date/Time"));
    Load(v);
    engine.LoadRememberedValues();
    engine.StoreRememberedValue(QStringLiteral("p"), QStringLiteral("abc"));
    engine.SaveRememberedValues();
    // From here on the engine takes remembered values, so cases that expect a first run have to
    // stand above this one.
    engine.FirstRun = false;
    try {
        engine.RunQuery();
        ADD_FAILURE() << "the run went on";
    } catch (const std::exception &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("'abc' is not a valid date"));
    }
    EXPECT_TRUE(Names().isEmpty());
}

// A date is typed as a whole over the default the date control shows, whatever the default's month length: the
// run is for the date typed. A text that is no date keeps the focus and the text, is refused by name when the
// control is left (Tab) or the form is run, and nothing runs.
TEST_P(ParamsTest, ATypedDateIsTheDateTypedOrItIsRefused)
{
    // The defaults are chosen to get in the way: 31 typed over a date in February does not fit
    // until the month has changed, and 29/02 does not fit until the year is 2028. The refused
    // texts have a day or month out of range, or a year of two digits.
    const struct
    {
        const char *defaultDate, *typed, *city; // city: the customer joined that day; empty: refused
        bool tab;                               // refused by leaving the control, else by "&View Report"
    } cases[] = {
        {"01/02/2026", "31/03/2026", "Mar31", false}, {"01/04/2026", "31/05/2026", "May31", false},
        {"01/03/2026", "29/02/2028", "Leap", false},  {"31/01/2026", "30/04/2026", "Apr30", false},
        {"30/06/2026", "1/6/2026", "Jun1", false},    {"15/02/2027", "31122026", "Dec31", false},
        {"28/02/2026", "28-02-2026", "Feb28", false},
        {"01/02/2026", "31/02/2026", "", false},      {"01/03/2026", "29/02/2026", "", true},
        {"01/04/2026", "31/04/2026", "", true},       {"01/01/2026", "12/13/2026", "", false},
        {"01/01/2026", "5/5/26", "", false},          {"01/01/2026", "00/01/2026", "", true},
    };
    // One customer for each accepted date, as "city|date". The city names the date, so a run for a
    // neighbouring day finds nobody or somebody else.
    const QStringList joined{"Mar31|2026-03-31", "May31|2026-05-31", "Leap|2028-02-29", "Apr30|2026-04-30",
                             "Jun1|2026-06-01",  "Dec31|2026-12-31", "Feb28|2026-02-28"};
    // Well above the ids 1 to 5 of SetUp, as CUSTID is the primary key; the first one used is 101.
    int id = 100;
    for (const QString &j : joined)
        fx.Exec(QStringLiteral("INSERT INTO CUST (CUSTID, NAME, CITY, JOINED) VALUES (:i, 'x', :c, :j)"),
                {{"i", ++id}, {"c", j.section(u'|', 0, 0)}, {"j", j.section(u'|', 1)}});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const QString typed = QString::fromLatin1(c.typed);
        // An empty city means that the date is to be refused.
        const bool valid = *c.city != 0;
        IView &v = View(QStringLiteral("select NAME, CITY from CUST where JOINED = :p"), QStringLiteral("Date/Time"));
        v.Parameters[0]->Expression = QStringLiteral("ctod({") + QString::fromLatin1(c.defaultDate) + QStringLiteral("})");
        Load(v);
        dialogs.clear();
        // Taken before the run, because a refused run has to leave the former result standing.
        const QStringList shown = Names();
        WhenShown(
            [&] {
                auto *date = form.findChild<QDateEdit *>(QStringLiteral("p"));
                ASSERT_NE(date, nullptr);
                QLineEdit *edit = date->findChild<QLineEdit *>();
                // The click lands in the day, from where a date is typed as a whole.
                QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, date->height() / 2));
                ASSERT_EQ(edit->text(), QString::fromLatin1(c.defaultDate)) << "the default is shown";
                QTest::keyClicks(QApplication::focusWidget(), typed);
                if (c.tab)
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                else
                    Click("SBPreview");
                // The form has been accepted and should be closed by now; WhenShown reports it if
                // it is not.
                if (valid)
                    return;
                EXPECT_TRUE(form.isVisible()) << "nothing runs";
                // Exactly one message so far, naming the text as it was typed and not a date
                // corrected from it.
                EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Invalid date: ") + typed});
                EXPECT_EQ(QApplication::focusWidget(), date) << "the focus stays";
                EXPECT_EQ(edit->text(), typed) << "the typed text stays";
                // A second try with the same text is refused as well: the first refusal does not
                // let it through or put the default in its place.
                Click("SBPreview");
                EXPECT_TRUE(form.isVisible());
                Click("SpeedButton4");
            },
            !valid);
        engine.RunQuery();
        EXPECT_TRUE(Shown());
        if (valid) {
            EXPECT_TRUE(dialogs.texts().isEmpty()) << Show(dialogs.texts());
            EXPECT_EQ(Names(), QStringList{QString::fromLatin1(c.city)});
            // The variable holds the date in full, whatever way it was typed, so the expected text
            // is built from the list: "Jun1" gives 2026-06-01 and then "01/06/2026", though
            // "1/6/2026" was typed.
            const QString iso = joined.filter(QString::fromLatin1(c.city) + u'|').value(0).section(u'|', 1);
            EXPECT_EQ(engine.Evaluator().GetVariable(QStringLiteral("p")),
                      QDate::fromString(iso, Qt::ISODate).toString(QStringLiteral("dd/MM/yyyy")));
        } else {
            EXPECT_TRUE(engine.Cancel);
            // For the first refused date this is still Feb28, the result of the last accepted
            // case, and it stays so to the end.
            EXPECT_EQ(Names(), shown) << "the result shown before stays";
        }
    }
}

} // namespace
