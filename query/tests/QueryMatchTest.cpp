// Row matching through the result window: bills and payments of a ledger table matched by double clicks and the
// match menu, against the grid's rows and tags and the table's rows; the definition's refusals before a run.
#include "ResultGridDriver.h"
#include "ResultWindowFixture.h"

#include "entry/tests/RenderCheck.h"
#include "platform/Exception.h"
#include "query/uQueryMatch.h"

#include <QSqlQuery>

// GoogleTest finds this through the argument's own namespace, so it has to stand in the global
// one, beside QString, and not in the unnamed namespace below. With it a failed comparison of
// QStringList values shows readable quoted texts.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The script switches the match mode on and names the definition. The name "bills" has to be that
// of the MATCHDEF row written in SetUp; the second test renames that row and gets "bills is not
// defined".
const QString MatchScript = QStringLiteral("{beforestartreport}\nMatchQuery := {true}\nmatchname := {bills}\n");

// Gives the tests one ledger seen from two sides: Rows reads what the window shows and Table reads
// what the database holds. A step that changed one without the other shows up as a difference
// between them.
class Matching : public ResultWindowTest
{
protected:
    void SetUp() override
    {
        ResultWindowTest::SetUp();
        // MATCHDATE and DOCDATE start equal in each row, so at the end of the click test a
        // difference between them shows which rows took the date of another.
        fx.Exec(QStringLiteral("CREATE TABLE LEDGER (LEDGERID Double PRIMARY KEY, AMOUNT Double, GROUPNO Double, "
                               "MATCHDATE Date, GROUPORDER Integer, DOCDATE Date, PARTYID Double, PARENTDOCID Double)"));
        // The definition reaches its table in two steps: MATCHDEF.MatchTransid 'LG' finds this
        // row, and its TableName gives the ledger. The refusal cases break one of these links at a
        // time.
        fx.Exec(QStringLiteral("insert into TRANSDEFMASTER (TransDefMasterid, Transid, TransDesc, TableName) values "
                               "(1, 'LG', 'Ledger', 'ledger')"));
        // The amount is the figure that is matched, and partyid is the field that has to agree
        // between a bill and its payment.
        fx.Exec(QStringLiteral("insert into MATCHDEF (MatchDefid, MatchName, MatchTransid, ValidateField1, IdField) "
                               "values (1, 'bills', 'LG', 'amount', 'partyid')"));
        // Positive amounts are bills, negative ones payments. For party 5, 60 and 40 close the
        // first bill of 100 exactly, while 150 against the other 100 leaves 50 over. Party 6 has
        // 300 against 200, which needs a split as well.
        const struct
        {
            int id;
            double amount;
            int party;
        } rows[] = {{1, 100, 5}, {2, -60, 5}, {3, -40, 5}, {4, -150, 5}, {5, 200, 6}, {6, 100, 5}, {7, -300, 6}};
        // The one value :d fills both date columns and GROUPORDER is 1, so each row starts as the
        // head of a group of its own. Record 4 gets group 14 and 4 February 2026 twice.
        for (const auto &r : rows)
            fx.Exec(QStringLiteral("insert into LEDGER values (:i, :a, :g, :d, 1, :d, :p, 0)"),
                    {{"i", r.id}, {"a", r.amount}, {"g", 10 + r.id}, {"d", QDate(2026, 2, r.id)}, {"p", r.party}});
    }
    // The order of the columns is part of the contract: Rows and RowOf read grid column 1 as the
    // record id, 2 as the amount, 3 as the group and 4 as the order in it. A new column belongs
    // after these.
    IViewFixture::IView &Ledger(const QString &name, bool withParent = true)
    {
        IViewFixture::IView &v = fx.NewIView(name);
        v.Report.ExpressionSet = MatchScript;
        TSQL &s = v.AddSql(QStringLiteral("Ledger"), QStringLiteral("select * from LEDGER order by GROUPNO, GROUPORDER, LEDGERID"));
        for (const char *c : {"ledgerid", "amount", "groupno", "grouporder", "partyid"})
            v.AddColumn(QString::fromLatin1(c), QStringLiteral("Numeric"), &s);
        for (const char *c : {"matchdate", "docdate"})
            v.AddColumn(QString::fromLatin1(c), QStringLiteral("Date/Time"), &s);
        // Left out for the refusal case that expects "parentdocid column not found".
        if (withParent)
            v.AddColumn(QStringLiteral("parentdocid"), QStringLiteral("Numeric"), &s);
        return v;
    }
    // The value rows: mark, amount, "@" group (up to 100; a new group "n"), "/" order, "b" for a bold row.
    static QStringList Rows(TfrmKorvexQuery *w)
    {
        const ResultGrid &g = *w->Engine().Grid();
        QStringList out;
        for (int r = g.FixedRows(); r < g.RowCount(); ++r) {
            // Rows without the "[v]" tag, such as headings or totals, hold no ledger record and
            // would upset the expected lists.
            if (!g.Tag(r).contains(QLatin1String("[v]")))
                continue;
            // The groups written in SetUp run from 11 to 17, so a number above 100 was given out
            // during the test. Its value is not fixed by the test, hence the "n".
            const double group = g.Cell(3, r).toDouble();
            out << g.Mark(r) + g.Cell(2, r) + u'@' + (group <= 100 ? g.Cell(3, r) : QStringLiteral("n")) + u'/'
                       + g.Cell(4, r) + (g.Tag(r).contains(QLatin1String("[b]")) ? QStringLiteral("b") : QString());
        }
        return out;
    }
    // The grid row showing the ledger record (the first one of that amount when no id is given).
    static int RowOf(TfrmKorvexQuery *w, int id, const QString &amount = {})
    {
        // The id decides when it is above 0. The amount serves for the open rest of a split
        // payment, whose record id the test does not rely on. The result is -1 when nothing fits,
        // which the caller has to check before clicking.
        const ResultGrid &g = *w->Engine().Grid();
        for (int r = g.FixedRows(); r < g.RowCount(); ++r)
            if ((id > 0 && g.Cell(1, r).toDouble() == id) || (id == 0 && g.Cell(2, r) == amount))
                return r;
        return -1;
    }
    static void DoubleClick(TfrmKorvexQuery *w, int gridRow)
    {
        QTableView *view = w->Grid();
        // The view's model leaves out the fixed rows, so its row 0 is the grid row FixedRows().
        // The rectangle is in viewport coordinates, which is why the click goes to the viewport
        // and not to the view.
        const QRect r = view->visualRect(view->model()->index(gridRow - w->Engine().Grid()->FixedRows(), 2));
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Uses the same limit of 100 for new groups as Rows, but sorts by amount, so the result does
    // not depend on the order in which rows were moved or written.
    QStringList Table()
    {
        return fx.Rows(QStringLiteral("select AMOUNT, case when GROUPNO <= 100 then GROUPNO else 'n' end, GROUPORDER "
                                      "from LEDGER order by AMOUNT, GROUPNO"));
    }
};

// One story in fifteen steps: each starts from the grid and table the one before left, so a step
// cannot be moved or dropped without rewriting the lists after it.
TEST_F(Matching, BillsAndPaymentsAreAdjustedByClicksAndTheRefusalsChangeNothing)
{
    TfrmKorvexQuery *w = Open(Ledger(QStringLiteral("Matching")));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->Engine().MatchMode);
    // Groups 15 to 17 are not touched until the second bill of 100 is marked, so the first four
    // steps share this tail.
    const QStringList rest{"200@15/1", "100@16/1", "-300@17/1"};
    // Double is a double click, Adjust and Remove go through the match menu, and FailInserts is a
    // double click made after the database was told to refuse new rows.
    enum Action { Double, Adjust, Remove, FailInserts };
    const struct
    {
        const char *why;
        Action action;
        int id;              // the ledger record clicked, 0: the row of the amount below
        const char *amount;
        const char *message; // the message shown, if any
        // Written as Rows gives it: ">>100@11/1" is the marked bill of 100, first in group 11. The
        // lists are in grid order, which is not that of the SQL: -40 stands above -60 in group 11
        // although its record id is higher.
        QStringList rows;
    } steps[] = {
        {"a bill marked", Double, 1, "", "", QStringList{">>100@11/1", "-60@12/1", "-40@13/1", "-150@14/1"} + rest},
        {"a payment of 60 moves below it", Double, 2, "", "",
         QStringList{">>100@11/1", "-60@11/2", "-40@13/1", "-150@14/1"} + rest},
        {"an adjusted payment is not adjusted again", Double, 2, "", "Selected element has been already adjusted",
         QStringList{">>100@11/1", "-60@11/2", "-40@13/1", "-150@14/1"} + rest},
        {"40 closes the group and the mark goes", Adjust, 3, "", "",
         QStringList{"100@11/1", "-40@11/2", "-60@11/2", "-150@14/1"} + rest},
        {"another bill of 100 marked", Double, 6, "", "",
         QStringList{"100@11/1", "-40@11/2", "-60@11/2", "-150@14/1", "200@15/1", ">>100@16/1", "-300@17/1"}},
        {"150 against 100: 50 stays open, 100 joins the bill", Double, 4, "", "",
         QStringList{"100@11/1", "-40@11/2", "-60@11/2", "-50@14/1b", "200@15/1", "100@16/1", "-100@16/2", "-300@17/1"}},
        {"the bill marked again", Double, 6, "", "",
         QStringList{"100@11/1", "-40@11/2", "-60@11/2", "-50@14/1b", "200@15/1", ">>100@16/1", "-100@16/2", "-300@17/1"}},
        {"a bill of the same sign takes the mark", Double, 1, "", "",
         QStringList{">>100@11/1", "-40@11/2", "-60@11/2", "-50@14/1b", "200@15/1", "100@16/1", "-100@16/2", "-300@17/1"}},
        {"a fully adjusted group takes nothing", Double, 0, "-50", "Selected group has been fully adjusted",
         QStringList{">>100@11/1", "-40@11/2", "-60@11/2", "-50@14/1b", "200@15/1", "100@16/1", "-100@16/2", "-300@17/1"}},
        {"the source clicked again is unmarked", Double, 1, "", "",
         QStringList{"100@11/1", "-40@11/2", "-60@11/2", "-50@14/1b", "200@15/1", "100@16/1", "-100@16/2", "-300@17/1"}},
        {"an adjusted row is no source", Double, 2, "", "Cannot mark an adjusted element",
         QStringList{"100@11/1", "-40@11/2", "-60@11/2", "-50@14/1b", "200@15/1", "100@16/1", "-100@16/2", "-300@17/1"}},
        {"the other party's bill marked", Double, 5, "", "",
         QStringList{"100@11/1", "-40@11/2", "-60@11/2", "-50@14/1b", ">>200@15/1", "100@16/1", "-100@16/2", "-300@17/1"}},
        {"no payment of another party", Double, 0, "-50", "Cannot adjust across different id values",
         QStringList{"100@11/1", "-40@11/2", "-60@11/2", "-50@14/1b", ">>200@15/1", "100@16/1", "-100@16/2", "-300@17/1"}},
        {"a failed write inside an adjustment leaves everything", FailInserts, 7, "", "no new rows",
         QStringList{"100@11/1", "-40@11/2", "-60@11/2", "-50@14/1b", ">>200@15/1", "100@16/1", "-100@16/2", "-300@17/1"}},
        {"the head of a group frees its rows", Remove, 1, "", "",
         QStringList{"100@11/1", "-40@n/1b", "-60@n/1b", "-50@14/1b", ">>200@15/1", "100@16/1", "-100@16/2", "-300@17/1"}},
    };
    for (const auto &s : steps) {
        // The dialogs gather their texts over the whole test; this count lets the step look at its
        // own messages alone.
        const int texts = int(dialogs.texts().size());
        const QStringList table = Table();
        const int row = RowOf(w, s.id, QString::fromLatin1(s.amount));
        // Stops the test here, since a row of -1 would put the click outside the grid and the
        // later steps would fail for no clear reason.
        ASSERT_GE(row, 0) << s.why;
        switch (s.action) {
        case Double:
            DoubleClick(w, row);
            break;
        case Adjust:
            ASSERT_TRUE(ChooseOption(w, row, QStringLiteral("&Adjust"), QStringLiteral("MatchQueryMenu"))) << s.why;
            break;
        case Remove:
            ASSERT_TRUE(ChooseOption(w, row, QStringLiteral("&Remove adjustment"), QStringLiteral("MatchQueryMenu")))
                << s.why;
            break;
        case FailInserts:
            // Matching 300 against the bill of 200 splits the payment, and the split needs a new
            // row, so the trigger breaks the adjustment halfway. The trigger stays for the last
            // step, which passes because freeing a group does not insert.
            ASSERT_TRUE(QSqlQuery(fx.Db().Connection())
                            .exec(QStringLiteral("CREATE TRIGGER NoNewRows BEFORE INSERT ON LEDGER BEGIN "
                                                 "SELECT RAISE(ABORT, 'no new rows'); END")));
            DoubleClick(w, row);
            break;
        }
        EXPECT_EQ(Rows(w), s.rows) << s.why;
        const QStringList shown = dialogs.texts().mid(texts);
        // A step with a message is a refusal or a failure: exactly one dialog, and the table as it
        // was before the click. The text is searched for within the dialog's, as the dialog may
        // put more around it.
        if (*s.message) {
            ASSERT_EQ(shown.size(), 1) << s.why;
            EXPECT_TRUE(shown.first().contains(QString::fromLatin1(s.message))) << s.why << ": " << shown.first().toStdString();
            EXPECT_EQ(Table(), table) << s.why;
        } else {
            EXPECT_EQ(shown, QStringList()) << s.why;
        }
        if (s.action == Adjust)
            SaveAndCheck(w, QStringLiteral("QueryMatch.png"));
    }
    // Splitting keeps the sum: the payment of 150 is now -100 in group 16 and -50 in group 14, and
    // the payments still add up to -550.
    EXPECT_EQ(Table(), QStringList({"-300|17|1", "-100|16|2", "-60|n|1", "-50|14|1", "-40|n|1", "100|11|1", "100|16|1",
                                    "200|15|1"}));
    // The row that differs is the -100 part: it took the match date of bill 6, 6 February, while
    // its payment is of 4 February.
    EXPECT_EQ(fx.Rows(QStringLiteral("select count(*) from LEDGER where MATCHDATE <> DOCDATE")), QStringList{"1"})
        << "a freed row's match date is its document date; the -100 part keeps its bill's";
}

// Runs on the engine without a window, since the refusal is an exception thrown out of RunQuery.
TEST_F(Matching, ADefinitionThatDoesNotFitStopsTheRunWithItsMessage)
{
    const struct
    {
        const char *why;
        // One statement that spoils the definition, or empty when the missing column is the fault.
        const char *change;
        bool parent;
        const char *message;
    } cases[] = {
        {"no parentdocid column", "", false, "parentdocid column not found"},
        {"no definition of the name", "update MATCHDEF set MatchName = 'other'", true, "bills is not defined"},
        {"no document type", "update MATCHDEF set MatchTransid = 'XX'", true, "XXnot found in transdef"},
        {"no column of the id field", "update MATCHDEF set IdField = 'nosuch'", true, "nosuch column not found"},
        {"a table that is no name", "update TRANSDEFMASTER set TableName = 'LEDGER;X'", true, "Invalid name: LEDGER;X"},
    };
    // Gives each IView a caption of its own, because the engine is told which one to run by its
    // caption.
    int n = 0;
    for (const auto &c : cases) {
        // Puts the definition right again before the next change. Without this the name 'other' of
        // the second case would stay, and the cases after it would stop at "bills is not defined"
        // before reaching their own fault.
        fx.Exec(QStringLiteral("update MATCHDEF set MatchName = 'bills', MatchTransid = 'LG', IdField = 'partyid'"));
        fx.Exec(QStringLiteral("update TRANSDEFMASTER set TableName = 'ledger'"));
        if (*c.change)
            fx.Exec(QString::fromLatin1(c.change));
        IViewFixture::IView &v = Ledger(QStringLiteral("Broken ") + QString::number(++n), c.parent);
        fx.Save(v);
        engine.SetQueryName(v.Report.Caption);
        try {
            engine.RunQuery();
            ADD_FAILURE() << c.why;
        } catch (const Exception &e) {
            // The whole text is compared, so its spacing counts too, as in "XXnot found in
            // transdef".
            EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromLatin1(c.message)) << c.why;
        }
        // A refused run must not leave a match object behind that a later click could work with.
        EXPECT_EQ(engine.Match(), nullptr) << c.why;
    }
}

} // namespace
