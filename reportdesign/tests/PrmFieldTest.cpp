// The IView parameter control in a test window, bound to the component list with parameter SQLs on the company, the
// designer's evaluator and a recording load-error list, and driven as an implementer drives it.
#include "reportdesign/tests/SQLComponentFixture.h"

#include "entry/tests/RenderCheck.h"
#include "expr/UParse.h"
#include "platform/Clock.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Exception.h"
#include "reportdesign/PrmFieldWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>

namespace {

// Each field calls back into this fixture through lambdas that capture it, so a control made here
// must not outlive its test. A test makes controls with NewControl, finds their windows with View,
// and reads what happened from the recording members loadErrors, multiEvents, treeViews and
// runAfterLoading.
class PrmFieldTest : public SQLComponentTest
{
protected:
    void SetUp() override
    {
        SQLComponentTest::SetUp();
        Exec("CREATE TABLE PARTY (PARTYID Double, NAME Text(50), ALIAS Text(20))");
        Exec("INSERT INTO PARTY VALUES (1, 'Acme', 'A')");
        // Party 2 has an empty NAME but an ALIAS, which shows when a list falls back to the third
        // column. Party 3 carries an apostrophe, which would end a quoted SQL text early if its
        // name were pasted in unescaped.
        Exec("INSERT INTO PARTY VALUES (2, '', 'Blank Co')");
        Exec("INSERT INTO PARTY VALUES (3, 'O''Brien & Co', 'OB')");
        // The picture test derives the check list's size from this 640 by 400, so the two numbers
        // change together.
        host.resize(640, 400);
        // The host is the parent and deletes this box, so TearDown leaves it alone. Tests move the
        // focus here to take it away from a control.
        other = new QLineEdit(&host);
        other->setObjectName(QStringLiteral("other"));
        other->setGeometry(5, 360, 100, 21);
        host.show();
        host.activateWindow();
        // Focus changes and typed keys need an active window. A failed ASSERT in SetUp also keeps
        // the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    }

    void TearDown() override
    {
        // The windows go before the fields because each one was built on a reference to its field.
        // Deleting a child widget also takes it off the host, so the host does not delete it a
        // second time.
        for (TPrmFieldWindow *w : windows)
            delete w;
        windows.clear();
        controls.clear();
        SQLComponentTest::TearDown();
    }

    // A parameter control as the designer window makes one.
    TPrmField &NewControl(const char *name, const char *type, int order = 0)
    {
        // The field is wired completely before its window is built on it. The reference returned
        // at the end stays good when more controls are added, since the vector holds pointers and
        // the fields themselves do not move.
        auto field = std::make_unique<TPrmField>();
        field->Name = QString::fromLatin1(name);
        field->SetDataType(QString::fromLatin1(type));
        field->SetCaption(field->Name);
        field->PrmOrder = order;
        field->Evaluator = &evaluator;
        // This lets the parameter SQL of one control use the value of another, for example :who in
        // the pick list test. The list is searched at the time of the call, so parameters added
        // later are found too.
        field->ValueCallback = [this](const QString &n) { return TypedParameterValue(components, n); };
        // The flag is read on each call, so a test can switch loading on or off for controls that
        // already exist.
        field->IsLoading = [this] { return loading; };
        // All controls share this one list. That is how a text that fails in two controls can
        // still be reported once.
        field->LoadErrors = &loadErrors;
        field->CancelRunAfterLoading = [this] { runAfterLoading = false; };
        field->ShowObjectTreeView = [this] { ++treeViews; };
        field->OnMultiselectChanged = [this](TPrmField *f, bool on) { multiEvents << f->Name + (on ? " on" : " off"); };
        // The layout is worked out from the order set above. Whoever changes a position value
        // later has to call this again, as the picture test does after setting BaseTop.
        field->ApplyLayout(false);
        auto *view = new TPrmFieldWindow(*field, &host);
        // A child widget added to a parent that is already shown stays hidden until it is shown
        // itself, and the tests check isVisible on the editors.
        view->show();
        components << field.get();
        windows.push_back(view);
        controls.push_back(std::move(field));
        return *controls.back();
    }

    // The search goes by the field's address, since several controls in one test share a name such
    // as "Typed" or "Bad". It throws when there is no window, so callers can use the reference
    // unchecked.
    TPrmFieldWindow &View(const TPrmField &f)
    {
        for (TPrmFieldWindow *w : windows)
            if (&w->Field() == &f)
                return *w;
        throw Exception(QStringLiteral("no view"));
    }

    TSQL &ParamSQL(const char *name, const char *text)
    {
        TSQL &sql = NewSQL(QString::fromLatin1(name), QString::fromLatin1(text));
        // Flags on these components are the texts "True" and "False", not booleans.
        sql.ForParams = QStringLiteral("True");
        return sql;
    }

    // The setter is used instead of assigning the field, because the setter refuses conflicting
    // settings and fills the pick list.
    static void UseSQL(TPrmField &f, TSQL &sql) { f.SetParamSQL(&sql); }

    // Focus into the control's visible editor and out again to the window's other box, as a person tabs through.
    void EnterAndLeave(TPrmField &f)
    {
        View(f).FocusEditor();
        QApplication::processEvents();
        other->setFocus();
        QApplication::processEvents();
    }

    QWidget host;
    QLineEdit *other = nullptr;
    TEVAL evaluator{TEVAL::TVariant::Designer};
    bool loading = false;
    // Starts as true and is cleared through CancelRunAfterLoading, so false at the end of a test
    // proves that a control made the call.
    bool runAfterLoading = true;
    QStringList loadErrors;
    int treeViews = 0;
    // Entries read "Party on" or "Party off" in the order the events came, so a comparison also
    // catches an event too many.
    QStringList multiEvents;
    std::vector<TPrmFieldWindow *> windows;
    std::vector<std::unique_ptr<TPrmField>> controls;
};

// Either argument may be null and then adds nothing; the pointer is tested before count() is
// called. Combo items come first, then list items.
QStringList Items(QComboBox *c, QListWidget *list = nullptr)
{
    QStringList items;
    for (int i = 0; c && i < c->count(); ++i)
        items << c->itemText(i);
    for (int i = 0; list && i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

} // namespace

TEST_F(PrmFieldTest, ValuesGoIntoTheModelAndTheEvaluator)
{
    TSQL &parties = ParamSQL("Parties", "select PARTYID, NAME, ALIAS from PARTY order by PARTYID");
    // In "Picked" two Down presses from nothing picked reach the second row, so the value is the
    // key 2, not the name. A listed control also sets a second variable, its name with ID added.
    // With nothing picked, a listed Numeric keeps an empty value while its variables read 0.
    const struct
    {
        const char *name, *type;
        bool listed, multi;
        const char *typed;      // typed into the edit line
        int downs;              // Down presses in the pick list (0: nothing picked)
        QList<int> ticks;       // rows ticked in the check list
        const char *value;
        QStringList variables;  // name=value in the evaluator afterwards
    } cases[] = {
        {"Party", "Character", true, false, "", 0, {}, "101010", {"Party=101010", "PartyID=101010"}},
        {"Picked", "Character", true, false, "", 2, {}, "2", {"Picked=2", "PickedID=2"}},
        {"Qty", "Numeric", true, false, "", 0, {}, "", {"Qty=0", "QtyID=0"}},
        {"Count", "Numeric", true, false, "", 3, {}, "3", {"Count=3", "CountID=3"}},
        {"Typed", "Character", false, false, "O'Brien", 0, {}, "O'Brien", {"Typed=O'Brien"}},
        {"Amount", "Numeric", false, false, "12", 0, {}, "12", {"Amount=12"}},
        {"Many", "Character", true, true, "", 0, {0, 1}, "1, 2, ", {}},
    };
    int order = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TPrmField &f = NewControl(c.name, c.type, order++);
        // The SQL has to be set before the multiple selection, which is refused with "SQL does not
        // exist." when there is no source for the list.
        if (c.listed)
            UseSQL(f, parties);
        if (c.multi)
            f.SetMultiselect(QStringLiteral("True"));
        TPrmFieldWindow &view = View(f);
        EXPECT_EQ(view.ValueEdit->isVisible(), !c.multi);
        EXPECT_EQ(view.CheckList->isVisible(), c.multi);
        EXPECT_EQ(view.ValueEdit->isEditable(), !c.listed) << "a pick list takes no typing";
        // The editor that is not in use is passed as null, so the three rows are counted in the
        // one the user sees.
        if (c.listed)
            EXPECT_EQ(Items(c.multi ? nullptr : view.ValueEdit, c.multi ? view.CheckList : nullptr).size(), 3);

        view.FocusEditor();
        // The keys go to whatever widget FocusEditor gave the focus to, so this also checks that
        // it chose the right editor. An empty text sends no key.
        QTest::keyClicks(QApplication::focusWidget(), QString::fromUtf8(c.typed));
        for (int i = 0; i < c.downs; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        // Home comes first so that each row is counted from the top, wherever the last tick left
        // the cursor. Row 1 is Home, one Down, then Space. Ticking rows 0 and 1 gives the keys as
        // "1, 2, " with the separator after the last one too.
        for (int row : c.ticks) {
            QTest::keyClick(view.CheckList, Qt::Key_Home);
            for (int i = 0; i < row; ++i)
                QTest::keyClick(view.CheckList, Qt::Key_Down);
            QTest::keyClick(view.CheckList, Qt::Key_Space);
        }
        // Leaving the control and letting the events run means that whatever it does on losing the
        // focus has happened before the value is read.
        other->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(f.ParamValue, c.value);
        // The text is split at the first equals sign: "PickedID=2" asks for PickedID and expects
        // 2.
        for (const QString &v : c.variables)
            EXPECT_EQ(evaluator.GetVariable(v.section(u'=', 0, 0)), v.section(u'=', 1)) << v.toStdString();
    }
    // Of the seven controls one was switched to multiple selection, so the others must have raised
    // no event while they were made and filled.
    EXPECT_EQ(multiEvents, QStringList{"Many on"});

    // A date keeps its date when given an empty value, and refuses a text that is no date.
    TPrmField &since = NewControl("Since", "Date/Time", order++);
    EXPECT_EQ(since.ParamValue, ShortDateText(Clock::today())) << "the picker starts at today";
    since.SetParamValue(QStringLiteral("08/04/1978"));
    // Blanks count as empty, so this must leave the date alone rather than throw as the impossible
    // date below does.
    since.SetParamValue(QStringLiteral("  "));
    EXPECT_EQ(since.ParamValue, "08/04/1978");
    EXPECT_THROW(since.SetParamValue(QStringLiteral("31/02/1978")), EConvertError);
    EXPECT_EQ(since.ParamValue, "08/04/1978");
    EXPECT_TRUE(View(since).DatePicker->isVisible());
    EXPECT_FALSE(View(since).ValueEdit->isVisible());
    EXPECT_EQ(View(since).DatePicker->date(), QDate(1978, 4, 8));
    // A day typed into the picker is the value.
    View(since).FocusEditor();
    // Up raises the day part by one, from 08 to 09, and the value follows at once, without the
    // focus leaving the picker.
    QTest::keyClick(View(since).DatePicker, Qt::Key_Up);
    EXPECT_EQ(since.ParamValue, "09/04/1978");
}

// Each refused setter must leave the field as it was. The texts of all the dialogs are compared
// once at the end, so adding a refusal in the middle shifts that list.
TEST_F(PrmFieldTest, RefusalsWarnAndKeepTheOldValue)
{
    TSQL &parties = ParamSQL("Parties", "select PARTYID, NAME, ALIAS from PARTY");
    // The :nm parameter makes this SQL unfit for a multiple selection, although it is accepted as
    // a parameter SQL.
    TSQL &byName = ParamSQL("ByName", "select PARTYID, NAME, ALIAS from PARTY where NAME <> :nm");
    TPrmField &party = NewControl("Party", "Character");
    UseSQL(party, parties);
    // An answer is scripted before the call that opens the dialog, since the dialog is shown and
    // closed inside that call.
    dialogs.answer(mrOk);
    party.SetExpression(QStringLiteral("{Acme}"));
    EXPECT_EQ(party.Expression, "");

    TPrmField &withExpression = NewControl("Fixed", "Character", 1);
    withExpression.SetExpression(QStringLiteral("{Acme}"));
    dialogs.answer(mrOk);
    // The same rule from the other side: here the expression was there first, so the SQL is the
    // one refused, and neither the SQL nor its query pointer may be set.
    withExpression.SetParamSQL(&parties);
    EXPECT_EQ(withExpression.ParamSQLPointer, nullptr);
    EXPECT_EQ(withExpression.ParamSQL, nullptr);

    // Multiple selection goes with the parameter SQL.
    party.SetMultiselect(QStringLiteral("True"));
    EXPECT_EQ(party.Multiselect, "True");
    // Taking the query away also clears ParamSQL, ends the multiple selection, brings back the
    // value editor and raises the "off" event.
    party.SetParamSQLPointer(nullptr);
    EXPECT_EQ(party.Multiselect, "False");
    EXPECT_EQ(party.ParamSQL, nullptr);
    EXPECT_TRUE(View(party).ValueEdit->isVisible());
    EXPECT_EQ(multiEvents, (QStringList{"Party on", "Party off"}));

    // The SQL is gone at this point, so this gives "SQL does not exist."; the second try below has
    // an SQL again but fails on its :nm parameter.
    party.SetMultiselect(QStringLiteral("True"));
    UseSQL(party, byName);
    party.SetMultiselect(QStringLiteral("True"));
    EXPECT_EQ(party.Multiselect, "False");

    // Removing the source field of a multiple selection asks; No keeps everything.
    TPrmField &listed = NewControl("Listed", "Character", 2);
    listed.SetSourceField(QStringLiteral("NAME"));
    listed.SetSourceTable(QStringLiteral("PARTY"));
    // A source field and table are enough for a multiple selection, with no parameter SQL set.
    listed.SetMultiselect(QStringLiteral("True"));
    dialogs.answer(mrNo);
    listed.SetSourceField(QString());
    EXPECT_EQ(listed.SourceField, "NAME");
    EXPECT_EQ(listed.SourceTable, "PARTY");
    EXPECT_EQ(listed.Multiselect, "True");

    EXPECT_EQ(dialogs.texts(), (QStringList{"Both SQL and Expression cannot be set.",
                                            "Both SQL and Expression cannot be set.", "SQL does not exist.",
                                            "SQL must not contain any parameters",
                                            "This is a Multiselect field. Are you sure you want to remove Source Field?"}));
}

TEST_F(PrmFieldTest, PickListsFromATableOrAParameterSql)
{
    TPrmField &listed = NewControl("Listed", "Character");
    listed.SetSourceField(QStringLiteral("NAME"));
    listed.SetSourceTable(QStringLiteral("party"));
    // The lower-case table name comes out in capitals, and the key column PARTYID is put in front.
    // The first column becomes KeyValues and the second the shown items, so both lists run in
    // step.
    EXPECT_EQ(listed.ListSQL, "SELECT \"PARTYID\",\"NAME\" FROM \"PARTY\"");
    EXPECT_EQ(Items(View(listed).ValueEdit), (QStringList{"Acme", "", "O'Brien & Co"}));
    EXPECT_EQ(listed.KeyValues, (QStringList{"1", "2", "3"}));

    // Names that are no plain identifiers list nothing and run nothing.
    for (const char *bad : {"PARTY; drop", "PARTY--"}) {
        TPrmField &f = NewControl("Bad", "Character", 1);
        f.SetSourceField(QStringLiteral("NAME"));
        f.SetSourceTable(QString::fromLatin1(bad));
        EXPECT_TRUE(f.ComboItems.isEmpty()) << bad;
        TPrmField &g = NewControl("BadField", "Character", 2);
        g.SetSourceField(QString::fromLatin1(bad));
        g.SetSourceTable(QStringLiteral("PARTY"));
        EXPECT_TRUE(g.ComboItems.isEmpty()) << bad;
    }
    // The three rows are still there, so the "drop" in the bad name was not carried out.
    EXPECT_EQ(Value("select count(*) from PARTY"), "3");

    // "Third" shows ALIAS where NAME is empty, while the Numeric list leaves the gap. "Short" has
    // no third field to fall back on, so it stops with a warning at party 2 and keeps "Acme".
    // "Braced" drops Acme through {firm} and the empty name through the empty :who, which leaves
    // one row.
    const struct
    {
        const char *name, *text, *type;
        QStringList items;
        const char *warning;
    } lists[] = {
        {"Third", "select PARTYID, NAME, ALIAS from PARTY order by PARTYID", "Character",
         {"Acme", "Blank Co", "O'Brien & Co"}, ""},
        {"Numeric", "select PARTYID, NAME, ALIAS from PARTY order by PARTYID", "Numeric", {"Acme", "", "O'Brien & Co"}, ""},
        {"Short", "select PARTYID, NAME from PARTY order by PARTYID", "Character", {"Acme"},
         "Query must atleast contain two fields."},
        {"One", "select NAME from PARTY", "Character", {}, "Query must atleast contain two fields."},
        // A braced part takes another parameter's value; a value with a quote is bound.
        {"Braced", "select PARTYID, NAME from PARTY where NAME <> '{firm}' and NAME <> :who order by PARTYID", "Character",
         {"O'Brien & Co"}, ""},
        {"Quoted", "select PARTYID, NAME from PARTY where NAME = :quoted", "Character", {"O'Brien & Co"}, ""},
        {"Delete", "delete from ITEM", "Character", {}, "Invalid SQL statement."},
        // A statement that opens and deletes: its rows are read, then everything it did is rolled back.
        {"WithDelete", "with gone as (select 1) delete from ITEM", "Character", {}, ""},
    };
    AddParameter("who", "Character", "");
    AddParameter("firm", "Character", "Acme");
    AddParameter("quoted", "Character", "O'Brien & Co");
    for (const auto &l : lists) {
        SCOPED_TRACE(l.name);
        // Clearing the record lets each row compare its own dialogs only.
        dialogs.clear();
        if (*l.warning)
            dialogs.answer(mrOk);
        TSQL &sql = ParamSQL(l.name, l.text);
        TPrmField &f = NewControl(l.name, l.type, 3);
        UseSQL(f, sql);
        EXPECT_EQ(f.ComboItems, l.items);
        EXPECT_EQ(dialogs.texts(), *l.warning ? QStringList{QString::fromLatin1(l.warning)} : QStringList{});
        // An SQL that caused a warning is dropped from the control, and one that did not is kept,
        // even if it listed nothing.
        EXPECT_EQ(f.ParamSQLPointer == nullptr, *l.warning != 0);
        EXPECT_EQ(sql.Query().SQL(), sql.SQLText) << "the SQL keeps its own text";
    }
    EXPECT_EQ(Value("select count(*) from ITEM"), "3");

    // While the IView loads a failing list is reported once per text and the SQL is kept; afterwards it is forgotten.
    TSQL &broken = ParamSQL("Broken", "select PARTYID, NAME from NOSUCHTABLE");
    // The flag goes up before the SQLs are set, because setting one fills the list straight away.
    loading = true;
    TPrmField &first = NewControl("First", "Character", 4);
    TPrmField &second = NewControl("Second", "Character", 5);
    UseSQL(first, broken);
    UseSQL(second, broken);
    loading = false;
    EXPECT_EQ(loadErrors, QStringList{"Invalid ParamSQL: select PARTYID, NAME from NOSUCHTABLE"});
    EXPECT_FALSE(runAfterLoading);
    EXPECT_EQ(first.ParamSQLPointer, &broken.Query());
    dialogs.clear();
    dialogs.answer(mrOk);
    // The same failure outside loading now opens a dialog and drops the SQL that loading had kept.
    first.FillList();
    EXPECT_EQ(dialogs.texts(), QStringList{"Invalid SQL statement."});
    EXPECT_EQ(first.ParamSQLPointer, nullptr);
}

TEST_F(PrmFieldTest, KeysTypedFollowTheTypeAndCtrlF11AsksForTheTree)
{
    const struct
    {
        const char *type;
        int decimals;
        const char *typed, *shown;
    } cases[] = {
        {"Numeric", 2, "12.345", "12.34"},   // a third digit after the "." is refused
        {"Numeric", 0, "1.5x", "15"},        // only digits
        {"Numeric", 2, "ab.1", "ab.1"},      // before the "." any key passes
        {"Character", 0, "O'Brien & Co", "O'Brien & Co"},
    };
    int order = 0;
    for (const auto &c : cases) {
        TPrmField &f = NewControl("Typed", c.type, order++);
        // The type is already set by NewControl, which matters because a Character parameter turns
        // any number of decimals into 0.
        f.SetDecimals(c.decimals);
        View(f).FocusEditor();
        QTest::keyClicks(View(f).ValueEdit, QString::fromLatin1(c.typed));
        EXPECT_EQ(View(f).ValueEdit->currentText(), c.shown) << c.type << " " << c.typed;
        // The value follows every key, so there is no need to leave the editor first.
        EXPECT_EQ(f.ParamValue, c.shown);
    }
    TPrmField &text = NewControl("Long", "Character", order++);
    View(text).FocusEditor();
    // The 51st character is refused. Backspace must still work at the limit of 50, which the next
    // key checks.
    QTest::keyClicks(View(text).ValueEdit, QString(51, u'x'));
    EXPECT_EQ(text.ParamValue.size(), 50);
    QTest::keyClick(View(text).ValueEdit, Qt::Key_Backspace);
    EXPECT_EQ(text.ParamValue.size(), 49);
    QTest::keyClick(View(text).ValueEdit, Qt::Key_F11, Qt::ControlModifier);
    EXPECT_EQ(treeViews, 1);

    // A click on the caption puts the cursor into the value editor.
    other->setFocus();
    // The focus was moved away just before, so finding it in the editor proves that the click
    // brought it there.
    QTest::mouseClick(View(text).CaptionLabel, Qt::LeftButton);
    EXPECT_TRUE(View(text).ValueEdit->hasFocus());

    TPrmField &chars = NewControl("Chars", "Character", order++);
    chars.SetDecimals(2);
    EXPECT_EQ(chars.Decimals, 0);
}

TEST_F(PrmFieldTest, DefaultAndValidationExpressions)
{
    TPrmField &f = NewControl("Amount", "Numeric");
    f.SetExpression(QStringLiteral("2+3"));
    EXPECT_EQ(f.ParamValue, "5");
    EXPECT_EQ(View(f).ValueEdit->currentText(), "5");
    // An expression that cannot be evaluated warns and leaves the earlier result of 5 in place.
    f.SetExpression(QStringLiteral("1}"));
    EXPECT_EQ(dialogs.texts(), QStringList{"Invalid Expression."});
    EXPECT_EQ(f.ParamValue, "5");

    // The result of the check decides what is shown: T is silent, f gives the standard text, and
    // any other result is shown itself, in lower case, as "too big".
    const struct
    {
        const char *expression;
        QStringList shown;
    } validations[] = {
        {"{f}", {"Invalid input"}},
        {"{Too Big}", {"too big"}},
        {"{T}", {}},
        {"1}", {"Invalid Validate Expression"}},
    };
    TPrmField &checked = NewControl("Checked", "Character", 1);
    for (const auto &v : validations) {
        dialogs.clear();
        checked.ValidateExpression = QString::fromLatin1(v.expression);
        View(checked).FocusEditor();
        // One key is enough to run the check. The four rows type into the same control, which is
        // why it holds "aaaa" at the end.
        QTest::keyClick(View(checked).ValueEdit, Qt::Key_A);
        EXPECT_EQ(dialogs.texts(), v.shown) << v.expression;
    }
    EXPECT_EQ(checked.ParamValue, "aaaa") << "the value stays whatever the check says";
}

TEST_F(PrmFieldTest, TheControlInSingleAndMultipleSelectionIsRenderedToPictures)
{
    TSQL &parties = ParamSQL("Parties", "select PARTYID, NAME, ALIAS from PARTY order by PARTYID");
    TPrmField &f = NewControl("Party", "Character", 2);
    f.BaseTop = 10;
    f.ApplyLayout(false);
    UseSQL(f, parties);
    TPrmFieldWindow &view = View(f);
    EXPECT_EQ(view.geometry(), QRect(5, 70, 250, 21));
    EXPECT_EQ(view.CaptionLabel->geometry(), QRect(0, 0, 100, 21));
    // Caption and editor take 100 and 125 of the 250 pixels, so 25 stay free at the right.
    EXPECT_EQ(view.ValueEdit->geometry(), QRect(100, 0, 125, 21));
    EXPECT_EQ(view.CaptionLabel->text(), "Party");
    SaveAndCheck(&view, QStringLiteral("PrmFieldSingle.png"));

    f.SetMultiselect(QStringLiteral("True"));
    EXPECT_EQ(view.geometry(), host.rect());
    // The list starts below the 21 pixel caption row and ends 4 pixels above the bottom, which
    // gives a height of 375 here and 275 after the resize.
    EXPECT_EQ(view.CheckList->geometry(), QRect(0, 21, 640, 400 - 21 - 4));
    EXPECT_EQ(view.CheckList->count(), 3);
    EXPECT_TRUE(view.CheckList->isEnabled());
    SaveAndCheck(&view, QStringLiteral("PrmFieldMulti.png"));
    host.resize(500, 300);
    EXPECT_EQ(view.geometry(), host.rect()) << "the control follows its parent";
    EXPECT_EQ(view.CheckList->geometry(), QRect(0, 21, 500, 300 - 21 - 4));

    // The check list's menu, opened with the right mouse button: flip every tick, tick every item.
    const auto pick = [&](int row) {
        // The event goes to the viewport, where a scrolling widget receives its mouse events. The
        // menu must open without blocking, or sendEvent would not return to let the next lines
        // drive it.
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 5));
        QApplication::sendEvent(view.CheckList->viewport(), &click);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // A failed ASSERT in this lambda leaves the lambda only; the test itself goes on.
        ASSERT_EQ(menu, view.CheckListMenu);
        // The menu opens with no entry marked, so the first Down lands on entry 0 and entry 1
        // takes two.
        for (int i = 0; i <= row; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    };
    EXPECT_EQ(view.CheckListMenu->actions().value(0)->text(), "Select All");
    EXPECT_EQ(view.CheckListMenu->actions().value(1)->text(), "Invert Selection");
    QTest::keyClick(view.CheckList, Qt::Key_Home);
    QTest::keyClick(view.CheckList, Qt::Key_Down);
    QTest::keyClick(view.CheckList, Qt::Key_Space);
    EXPECT_EQ(f.TickedKeys(), "2, ");
    // Inverting the single tick on key 2 leaves 1 and 3; selecting all then adds 2 back, and the
    // keys stay in list order.
    pick(1);
    EXPECT_EQ(f.TickedKeys(), "1, 3, ");
    pick(0);
    EXPECT_EQ(f.TickedKeys(), "1, 2, 3, ");

    f.SetMultiselect(QStringLiteral("False"));
    // Switching back must restore exactly the geometry from before, not one based on the resized
    // host.
    EXPECT_EQ(view.geometry(), QRect(5, 70, 250, 21));
    EXPECT_FALSE(view.CheckList->isEnabled());
    EXPECT_TRUE(view.ValueEdit->isVisible());
}
