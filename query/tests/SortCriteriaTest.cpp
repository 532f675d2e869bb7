// The "Sort" dialog of the result window as a person uses it: a heading chosen or typed, the order picked, OK.
#include "ResultWindowFixture.h"

#include "entry/tests/RenderCheck.h"
#include "query/ui/uSortCriteria.h"

#include <QComboBox>
#include <QRadioButton>

namespace {

// Drives the sort dialog through a real result window and reads the outcome back from the view. A
// test fills ITEM and opens the window, arms WhenModal with the work to do in the dialog, and then
// calls ShowSortDialog. The arming has to come first, because the modal dialog holds up the test
// until that work closes it. Column then gives the codes of the value rows in their shown order.
class SortCriteriaTest : public ResultWindowTest
{
protected:
    // The stored order B2, a1, C3 is sorted by none of the three visible columns, in either
    // direction, so a first sort that did nothing would show.
    TfrmKorvexQuery *Items()
    {
        Item(1, QStringLiteral("B2"), QStringLiteral("beta"), 20);
        Item(2, QStringLiteral("a1"), QStringLiteral("alpha"), 300);
        Item(3, QStringLiteral("C3"), QStringLiteral("gamma"), 5);
        IViewFixture::IView &v = View(QStringLiteral("Sortable"));
        v.Report.GrandTotal = QStringLiteral("True");
        return Open(v);
    }
};

TEST_F(SortCriteriaTest, TheChosenHeadingAndOrderSortTheValueRows)
{
    TfrmKorvexQuery *w = Items();
    ASSERT_NE(w, nullptr);
    // The cases share one window, so each starts from the order the one before it left. The
    // amounts are 20 for B2, 300 for a1 and 5 for C3: descending gives a1, B2, C3 and ascending
    // the reverse, which the last case expects to find unchanged.
    const struct
    {
        QString typed;
        const char *order;
        QStringList codes;
    } cases[] = {
        {QStringLiteral("item code"), "rbAscending", {"a1", "B2", "C3"}},   // the heading's "~" shows as a blank
        {QStringLiteral("Amount"), "rbDescending", {"a1", "B2", "C3"}},
        {QStringLiteral("Amount"), "rbAscending", {"C3", "B2", "a1"}},
        {QStringLiteral("Item"), "rbDescending", {"C3", "B2", "a1"}},        // no such heading: nothing sorted
    };
    for (const auto &c : cases) {
        QStringList listed;
        WhenModal(QStringLiteral("frmSortCriteria"), [&](QDialog *d) {
            auto *combo = d->findChild<QComboBox *>(QStringLiteral("Sortcolumn"));
            for (int i = 0; i < combo->count(); ++i)
                listed << combo->itemText(i);
            // The keys go to whatever holds the focus, so this also needs the dialog to open with
            // the focus on its heading field.
            QTest::keyClicks(QApplication::focusWidget(), c.typed);
            Click(d, c.order);
            Click(d, "btnOk");
        });
        w->ShowSortDialog();
        EXPECT_EQ(listed, (QStringList{"Item Code", "Name", "Amount"})) << "the visible columns only";
        EXPECT_EQ(Column(w, 1), c.codes) << c.typed.toStdString() << " " << c.order;
    }
}

TEST_F(SortCriteriaTest, CancelSortsNothing)
{
    TfrmKorvexQuery *w = Items();
    ASSERT_NE(w, nullptr);
    WhenModal(QStringLiteral("frmSortCriteria"), [&](QDialog *d) {
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Name"));
        auto *descending = d->findChild<QRadioButton *>(QStringLiteral("rbDescending"));
        Click(d, "rbDescending");
        EXPECT_FALSE(d->findChild<QRadioButton *>(QStringLiteral("rbAscending"))->isChecked());
        EXPECT_TRUE(descending->isChecked());
        SaveAndCheck(d, QStringLiteral("SortCriteria.png"));
        Click(d, "BitBtn2");
    });
    w->ShowSortDialog();
    // Name descending would give C3, B2, a1 (gamma, beta, alpha), so the query's own order shows
    // that the choices made before the click were dropped.
    EXPECT_EQ(Column(w, 1), (QStringList{"B2", "a1", "C3"}));
}

// The sort orders the value rows of a plain list, of a list with a grand total, and of each subtotal group.
TEST_F(SortCriteriaTest, APlainListATotalledOneAndEachSubtotalGroupSort)
{
    // By value -7.5, 5, 20, 1234.5 gives D4, C3, B2, a1 over the whole list; as text 1234.5 would
    // come before 20 and 5. Within the names, alpha holds D4 and a1, beta C3 and B2.
    Item(1, QStringLiteral("B2"), QStringLiteral("beta"), 20);
    Item(2, QStringLiteral("a1"), QStringLiteral("alpha"), 1234.5);
    Item(3, QStringLiteral("C3"), QStringLiteral("beta"), 5);
    Item(4, QStringLiteral("D4"), QStringLiteral("alpha"), -7.5);
    const struct
    {
        const char *why;
        bool grandTotal, subtotals;
        QStringList codes;
    } cases[] = {
        {"a plain list", false, false, {"D4", "C3", "B2", "a1"}},
        {"with a grand total", true, false, {"D4", "C3", "B2", "a1"}},
        {"each name's group apart", false, true, {"D4", "a1", "C3", "B2"}},
        {"groups and a grand total", true, true, {"D4", "a1", "C3", "B2"}},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        IViewFixture::IView &v = View(QStringLiteral("Sorted ") + QString::number(++n));
        // Replaces the query that View set. Ordering by name first puts equal names next to each
        // other, as the subtotal groups need, and makes all four cases start from a1, D4, B2, C3.
        v.Sqls[0]->SQLText = QStringLiteral("select * from ITEM order by NAME, ITEMID");
        v.Report.GrandTotal = c.grandTotal ? QStringLiteral("True") : QStringLiteral("False");
        if (c.subtotals)
            v.AddBlock(QStringLiteral("name"), QStringLiteral("Name"), QStringLiteral("Total"));
        TfrmKorvexQuery *w = Open(v);
        ASSERT_NE(w, nullptr);
        const QStringList before = Column(w, 1);
        ASSERT_EQ(before, (QStringList{"a1", "D4", "B2", "C3"}));
        WhenModal(QStringLiteral("frmSortCriteria"), [&](QDialog *d) {
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Amount"));
            Click(d, "rbAscending");
            Click(d, "btnOk");
        });
        w->ShowSortDialog();
        EXPECT_EQ(Column(w, 1), c.codes);
        // The window goes before the next case opens its own, so an earlier window cannot take the
        // focus from a later dialog. If an assertion ends the test before this, TearDown deletes
        // the windows still listed.
        delete w;
    }
}

} // namespace
