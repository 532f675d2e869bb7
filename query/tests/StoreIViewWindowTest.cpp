// The scripts' in-grid actions through the result window as a person works it: the options they add to the grid's
// context menu, the edit panel of "editcolumn" and the split of a stored record by "splitrow".
#include "ResultGridDriver.h"
#include "ResultWindowFixture.h"

#include "entry/EntryHooks.h"
#include "entry/tests/RenderCheck.h"
#include "entry/KorvexEdit.h"
#include "query/uStoreIView.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QSqlQuery>
#include <QTableView>

// Runs small IView scripts in a real result window and checks what their options do to the grid,
// the evaluator's variables, the ITEM table and the recorded dialogs. A script adds an option
// before the report prints; ChooseOption picks it on a grid row, its onclick event runs, and for
// an edit or a split a panel opens that TypeIntoEditPanel fills and closes. PrintTo lets
// GoogleTest print a QString as quoted text in failure messages; it stands outside the unnamed
// namespace because GoogleTest finds it through the namespace of its argument type.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

class InGridActions : public ResultWindowTest
{
protected:
    // The handlers are registered before a test opens a window. The PARAMETERS row leads from the
    // document type and column name that a script passes to the table a split writes to.
    void SetUp() override
    {
        ResultWindowTest::SetUp();
        RegisterQueryHandlers();
        Item(1, QStringLiteral("A1"), QStringLiteral("Bolt"), 10);
        Item(2, QStringLiteral("B2"), QStringLiteral("Nut"), 20);
        // "amount" of the document type "IT" is saved in ITEM.
        fx.Exec(QStringLiteral("insert into [PARAMETERS] (Parameterid, Transid, Name, Type, SaveTableName) values "
                               "(1, 'IT', 'amount', 'n', 'item')"));
    }
    // The hook sits in a shared instance that outlives the test, so it is cleared here; otherwise
    // it would stay set for the tests that follow.
    void TearDown() override
    {
        EntryHooks::Instance().RunDocumentQuery = nullptr;
        ResultWindowTest::TearDown();
    }
    // Finds the panel whether it is shown or not, so tests ask isVisible() for its state and do
    // not compare the pointer with null.
    static QWidget *Panel(TfrmKorvexQuery *w) { return w->findChild<QWidget *>(QStringLiteral("pnlEditPanel")); }
};

TEST_F(InGridActions, AnAddedOptionIsOneItemWhoseClickFiresItsEventAndOpensTheNamedQuery)
{
    // Stored but not opened: the script below names it as the next query, so it has to exist
    // before the click.
    IViewFixture::IView &second = View(QStringLiteral("Second"));
    fx.Save(second);
    // The two addoption calls differ only in the "&" and make one item, which keeps the first
    // caption. The event is matched without the "&" and regardless of case, so "&Ok" fires
    // {onclick ok}.
    IViewFixture::IView &v = View(QStringLiteral("Options"), QStringLiteral("{beforeprintreport}\naddoption({&Ok})\n"
                                                                            "addoption({Ok})\n{onclick ok}\n"
                                                                            "clicked := code\nnextqueryname := {second}\n"));
    TfrmKorvexQuery *w = Open(v);
    ASSERT_NE(w, nullptr);
    auto *menu = w->findChild<QMenu *>(QStringLiteral("OptionsPop"));
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), "&Ok");
    // The row is a grid row, counted with the heading rows, so FixedRows() + 1 is the second value
    // row, the one with code B2.
    ASSERT_TRUE(ChooseOption(w, w->Engine().Grid()->FixedRows() + 1, QStringLiteral("&Ok")));
    // The same window goes on to the next query, so the test waits for the engine's query name to
    // change, for up to two seconds.
    EXPECT_TRUE(QTest::qWaitFor([w] { return w->Engine().QueryName() == QLatin1String("second"); }, 2000))
        << w->Engine().QueryName().toStdString();
    // The variable was set by the first IView's event and is read after the second has taken over,
    // so it has to outlast the change of query.
    EXPECT_EQ(w->Engine().Evaluator().GetVariable(QStringLiteral("clicked")), "B2") << "the clicked row's values";
    EXPECT_TRUE(menu->actions().isEmpty()) << "the next IView's options are its own";
}

TEST_F(InGridActions, EditColumnOpensThePanelOnAValueRowOnlyAndOkWritesTheCellAndFiresAfterEdit)
{
    IViewFixture::IView &v = View(QStringLiteral("Edits"), QStringLiteral("{beforeprintreport}\naddoption({Edit})\n"
                                                                          "{onclick edit}\n"
                                                                          "editcolumn({IT},{amount},{New amount})\n"
                                                                          "{afteredit amount}\nedited := amount\n"));
    // The grand total adds a last row that has an amount but stands for no item, which gives the
    // test a row where the edit must be refused.
    v.Report.GrandTotal = QStringLiteral("True");
    v.Columns[2]->DisplayTotal = QStringLiteral("True");
    TfrmKorvexQuery *w = Open(v);
    ASSERT_NE(w, nullptr);
    // An edit changes this grid without running the query again, so the checks below read the new
    // values through the same reference.
    const ResultGrid &g = *w->Engine().Grid();
    const int total = g.RowCount() - 1;
    ASSERT_TRUE(g.Tag(total).contains(QLatin1String("[GT]")));
    ASSERT_TRUE(ChooseOption(w, total, QStringLiteral("Edit")));
    EXPECT_FALSE(Panel(w)->isVisible()) << "the grand total row takes no value";

    const int first = g.FixedRows();
    ASSERT_TRUE(ChooseOption(w, first, QStringLiteral("Edit")));
    ASSERT_TRUE(QTest::qWaitFor([w] { return Panel(w)->isVisible(); }, 2000));
    EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("lblPanelEdit1"))->text(), "New amount");
    // The panel opens with the focus in its edit field and the cell's present value, 10, already
    // filled in.
    EXPECT_EQ(qobject_cast<TKorvexEdit *>(QApplication::focusWidget())->text(), "10");
    SaveAndCheck(w, QStringLiteral("QueryEditPanel.png"));
    TypeIntoEditPanel(w, QStringLiteral("25"));
    EXPECT_FALSE(Panel(w)->isVisible());
    EXPECT_EQ(g.Cell(3, first), "25");
    // The afteredit event copies amount into edited, so 25 here shows that the cell was written
    // before the event ran.
    EXPECT_EQ(w->Engine().Evaluator().GetVariable(QStringLiteral("edited")), "25");
    EXPECT_EQ(Column(w, 3), QStringList({"25", "20"})) << "the view shows the new value";

    ASSERT_TRUE(ChooseOption(w, first + 1, QStringLiteral("Edit")));
    ASSERT_TRUE(QTest::qWaitFor([w] { return Panel(w)->isVisible(); }, 2000));
    TypeIntoEditPanel(w, QStringLiteral("99"), "btnEditPanelCancel");
    EXPECT_FALSE(Panel(w)->isVisible());
    EXPECT_EQ(g.Cell(3, first + 1), "20") << "Cancel writes nothing";
    EXPECT_EQ(fx.Rows(QStringLiteral("select AMOUNT from ITEM order by ITEMID")), QStringList({"10", "20"}))
        << "an edit stays in the grid";
}

TEST_F(InGridActions, ASplitLeavesTheTypedQuantityAndANewRecordOfTheRestOrNothingAtAll)
{
    // The script passes the document type, the column that holds the quantity and the label of the
    // panel.
    IViewFixture::IView &v = View(QStringLiteral("Splits"), QStringLiteral("{beforeprintreport}\naddoption({Split})\n"
                                                                           "{onclick split}\n"
                                                                           "splitrow({IT},{amount},{Split at})\n"));
    TfrmKorvexQuery *w = Open(v);
    ASSERT_NE(w, nullptr);
    const int first = w->Engine().Grid()->FixedRows();
    ASSERT_TRUE(ChooseOption(w, first, QStringLiteral("Split")));
    ASSERT_TRUE(QTest::qWaitFor([w] { return Panel(w)->isVisible(); }, 2000));
    // Splitting 10 at 4 leaves 4 in the old record and puts the rest, 10 - 4 = 6, in a new one.
    TypeIntoEditPanel(w, QStringLiteral("4"));
    EXPECT_EQ(dialogs.texts(), QStringList());
    const QStringList rows = fx.Rows(QStringLiteral("select ITEMID, CODE, NAME, AMOUNT from ITEM order by ITEMID"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.mid(0, 2), QStringList({"1|A1|Bolt|4", "2|B2|Nut|20"}));
    // The new record's id is not fixed by the test, so only the part after it is compared: code
    // and name copied, and the amount of the rest.
    EXPECT_TRUE(rows[2].endsWith(QLatin1String("|A1|Bolt|6"))) << rows[2].toStdString();
    EXPECT_EQ(Column(w, 3), QStringList({"4", "20", "6"})) << "the result runs again";

    // The second write fails: the record keeps its quantity.
    ASSERT_TRUE(QSqlQuery(fx.Db().Connection())
                    .exec(QStringLiteral("CREATE TRIGGER NoNewItem BEFORE INSERT ON ITEM BEGIN "
                                         "SELECT RAISE(ABORT, 'no new items'); END")));
    // Splitting 20 at 5 would leave 5 and add a record of 15. The trigger refuses the new record,
    // so the old one has to be back at 20, with one message recorded and the panel closed.
    ASSERT_TRUE(ChooseOption(w, first + 1, QStringLiteral("Split")));
    ASSERT_TRUE(QTest::qWaitFor([w] { return Panel(w)->isVisible(); }, 2000));
    TypeIntoEditPanel(w, QStringLiteral("5"));
    EXPECT_EQ(fx.Rows(QStringLiteral("select AMOUNT from ITEM where ITEMID = 2")), QStringList{"20"});
    EXPECT_EQ(dialogs.texts().size(), 1);
    EXPECT_FALSE(Panel(w)->isVisible());

    // A record gone since the result ran: nothing happens.
    ASSERT_TRUE(ChooseOption(w, first + 1, QStringLiteral("Split")));
    ASSERT_TRUE(QTest::qWaitFor([w] { return Panel(w)->isVisible(); }, 2000));
    // Deleted while the panel is open, so the grid still shows a row whose record is gone by the
    // time the typed quantity is confirmed.
    fx.Exec(QStringLiteral("DELETE FROM ITEM WHERE ITEMID = 2"));
    TypeIntoEditPanel(w, QStringLiteral("5"));
    // Two records remain, item 1 and the one split from it. The single message is still the one
    // from the failed split, so this attempt added none.
    EXPECT_EQ(fx.Rows(QStringLiteral("select count(*) from ITEM")), QStringList{"2"});
    EXPECT_EQ(dialogs.texts().size(), 1);
}

TEST_F(InGridActions, ASplitNeedsItsTablesIdColumnAndAnEditItsColumn)
{
    // Sends "name" to the table stock. The split then looks for the column STOCKid, while the
    // result has only ITEMID, so the record to split cannot be identified.
    fx.Exec(QStringLiteral("insert into [PARAMETERS] (Parameterid, Transid, Name, Type, SaveTableName) values "
                           "(2, 'IT', 'name', 'c', 'stock')"));
    IViewFixture::IView &v = View(QStringLiteral("Wrong"), QStringLiteral("{beforeprintreport}\naddoption({Split})\n"
                                                                          "addoption({Edit})\n{onclick split}\n"
                                                                          "splitrow({IT},{name},{Split at})\n"
                                                                          "{onclick edit}\neditcolumn({IT},{nosuch},{X})\n"));
    TfrmKorvexQuery *w = Open(v);
    ASSERT_NE(w, nullptr);
    const int first = w->Engine().Grid()->FixedRows();
    ASSERT_TRUE(ChooseOption(w, first, QStringLiteral("Split")));
    ASSERT_TRUE(ChooseOption(w, first, QStringLiteral("Edit")));
    // The messages come in the order of the two clicks, the split's first. Both actions stop
    // before the panel opens.
    EXPECT_EQ(dialogs.texts(), QStringList({"STOCKid not found in grid", "Column not found [proc EditColumn]"}));
    EXPECT_FALSE(Panel(w)->isVisible());
}

} // namespace
