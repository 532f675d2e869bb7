// Numbering the marked rows of a result window from a series of cheque numbers: the buttons of the menu design
// (an "A_SEQ" entry or one whose caption has a NUMBERGENDEF row), the per-row series of the grid and the series
// list of the "Sequence" dialog, each number written into the document row and the series advanced in one
// transaction, and what stops the numbering: an exhausted series, another user's change, a lock held elsewhere
// and definitions that cannot be used.
#include "ResultWindowFixture.h"

#include "entry/tests/RenderCheck.h"
#include "foundation/uConnection.h"
#include "platform/TDatabase.h"
#include "testing/BoundSql.h"
#include "query/UAutoGenSequence.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QToolButton>

#include <functional>

namespace {

// Drives a result window through its tool bar as a person would, then looks at the cheque cells of
// the grid, the ITEM rows, the CHQBOOK counter and the messages shown. A test stores a numbering
// definition and, where a list is wanted, its SQL, opens the window with OpenCheques, marks the
// rows and presses the numbering command. A second connection, opened on demand, plays the other
// user. The helpers are public because the lambdas of the case table and OtherLocks are not
// members, yet act on the fixture.
class NumberMarkedRowsTest : public ResultWindowTest
{
public:
    void SetUp() override
    {
        // The base set-up has to come first: the statements below alter and fill the ITEM table,
        // which this class does not create itself.
        ResultWindowTest::SetUp();
        // ConnectionLimits() gives access to shared settings that the table tests overwrite, so
        // the values found here are kept for TearDown to put back.
        m_limits = ConnectionLimits();
        for (int i = 1; i <= 3; ++i)
            Item(i, QStringLiteral("C%1").arg(i), QStringLiteral("Payee %1").arg(i), 10 * i);
        // The new column is NULL in all three rows. Stored() gives that as "1|NULL", while the
        // grid shows an empty cell.
        fx.Exec(QStringLiteral("ALTER TABLE ITEM ADD CHEQUENO Text(10)"));
        fx.Exec(QStringLiteral("ALTER TABLE ITEM ADD CHQBOOKID Double"));
        fx.Exec(QStringLiteral("CREATE TABLE CHQBOOK (CHQBOOKID Double PRIMARY KEY, BOOKNAME Text(20), CurrentNo Integer, "
                               "LastNo Integer)"));
        // Main has just two numbers left, 101 and 102, so three marked rows use it up. Spare, from
        // 500 to 900, has room for all three.
        fx.Exec(QStringLiteral("INSERT INTO CHQBOOK VALUES (1, 'Main', 101, 102), (2, 'Spare', 500, 900)"));
        // Every item belongs to Main, so numbers from 600 up in the list test can only come from
        // the picked book and not from the row's own.
        fx.Exec(QStringLiteral("UPDATE ITEM SET CHQBOOKID = 1"));
    }
    void TearDown() override
    {
        // The hook is static and may hold a lambda with a reference to this test object, so it
        // must be emptied before the object goes.
        TAutoGenSequence::OnSeriesRead = {};
        ConnectionLimits() = m_limits;
        // The second connection exists only if a test called Other(). It is closed before the base
        // class tears down the company file it has open.
        if (m_other) {
            m_other->Close();
            m_other.reset();
        }
        ResultWindowTest::TearDown();
    }
    // With allowSelection the numbering command opens the list dialog; without it the series comes
    // from the CHQBOOKID of each row. The values go in by position, so their order must match the
    // columns of NUMBERGENDEF.
    void Definition(const QString &caption, const QString &field, bool allowSelection)
    {
        fx.Exec(QStringLiteral("INSERT INTO NUMBERGENDEF VALUES (:c, 'ITEM', :f, 'CHQBOOKID', :a)"),
                {{"c", caption}, {"f", field}, {"a", allowSelection ? "T" : "F"}});
    }
    // Stores the SQL that fills the list dialog, found by the caption of the numbering command in
    // FieldName. The fixed id 900 allows one such list per test.
    void SeriesList(const QString &caption, const QString &sql)
    {
        fx.Exec(QStringLiteral("INSERT INTO INPUTSQL (InputSqlId, TransId, FieldName, SqlText) VALUES (900, 'A_SQ', :c, :s)"),
                {{"c", caption}, {"s", sql}});
    }
    // The cheque IView with the buttons "Mark All/UnMark All" and the numbering command of that option type.
    TfrmKorvexQuery *OpenCheques(const QString &caption, const QString &optionType)
    {
        // The IView is changed after View() has made it, so it has to be saved again before the
        // window opens. The tests read the cheque number added here as grid column 5.
        IViewFixture::IView &v = View(QStringLiteral("Cheques"));
        TSQL *s = v.Sqls.front().get();
        v.AddColumn(QStringLiteral("chequeno"), QStringLiteral("Character"), s).ColumnHeading = QStringLiteral("Cheque");
        v.AddColumn(QStringLiteral("chqbookid"), QStringLiteral("Numeric"), s).ColumnHeading = QStringLiteral("Book");
        fx.Save(v);
        // The name is looked up in lower case, and the same value ties the new menu entries to the
        // IView below.
        const QVariantMap names{{"n", v.Report.Caption.toLower()}};
        const QString node = fx.Rows(QStringLiteral("SELECT KorvexFunctionsId FROM KORVEXFUNCTIONS WHERE QUERYMASTERID = "
                                                    "(SELECT QUERYMASTERID FROM QUERYMASTER WHERE QUERYNAME = :n)"),
                                     names)
                                 .value(0);
        const QStringList types{QString(), optionType};
        const QStringList captions{QStringLiteral("Mark All/UnMark All"), caption};
        // Both entries hang below the IView's own menu node and become its tool bar buttons. They
        // get the ids 9300 and 9301 and the orders ZZ0 and ZZ1, so marking stands before
        // numbering.
        for (int n = 0; n < 2; ++n)
            fx.Exec(QStringLiteral("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, OptionType, TreeOrder, "
                                   "QUERYMASTERID, FROMLIBRARY) VALUES (:i, :p, :c, :t, :o, "
                                   "(SELECT QUERYMASTERID FROM QUERYMASTER WHERE QUERYNAME = :n), 'F')"),
                    {{"i", 9300 + n}, {"p", node.toDouble()}, {"c", captions[n]}, {"t", types[n]},
                     {"o", QStringLiteral("ZZ%1").arg(n)}, {"n", names["n"]}});
        // A null window is handed back rather than failed here, so that the caller can report the
        // messages shown along with it.
        TfrmKorvexQuery *w = TfrmKorvexQuery::ShowQuery(v.Report.Caption);
        if (w)
            EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }
    // Runs on the test's own connection, in contrast to statements sent through Other(). The case
    // that moves the series in the middle of a transaction depends on this.
    void Exec(const QString &sql) { fx.Exec(sql); }
    // Another workstation on the same company file.
    QString Other()
    {
        // Opened at the first call and then kept, so later calls in a test reuse the connection.
        // Callers pass the returned name to ExecBound, which picks the database by it.
        if (!m_other) {
            m_other = std::make_unique<TDatabase>(QStringLiteral("OtherWorkstation"));
            m_other->Open(fx.Installation().CompanyFile(QStringLiteral("DEMO")));
        }
        return QStringLiteral("OtherWorkstation");
    }
    QStringList Stored() { return fx.Rows(QStringLiteral("SELECT ITEMID, CHEQUENO FROM ITEM ORDER BY ITEMID")); }
    QString Series(int book)
    {
        // An unknown book gives an empty string through value(0), which then fails the comparison
        // instead of reading past the end.
        return fx.Rows(QStringLiteral("SELECT CurrentNo FROM CHQBOOK WHERE CHQBOOKID = :b"), {{"b", book}}).value(0);
    }

    TConnectionLimits m_limits;
    std::unique_ptr<TDatabase> m_other;
};

TEST_F(NumberMarkedRowsTest, ADoubleClickOnASeriesNumbersAndLeavesTheListOpen)
{
    Definition(QStringLiteral("EQ Cheques"), QStringLiteral("CHEQUENO"), true);
    SeriesList(QStringLiteral("EQ Cheques"), QStringLiteral("select CHQBOOKID, BOOKNAME, CurrentNo, LastNo from CHQBOOK"));
    TfrmKorvexQuery *w = OpenCheques(QStringLiteral("EQ Cheques"), QStringLiteral("sendtodoc"));
    ASSERT_NE(w, nullptr) << Show(dialogs.texts());
    PressToolBarButton(w, QStringLiteral("Mark All/UnMark All"));
    bool open = false;
    // The steps are registered before the button is pressed, because the press does not return
    // until the modal dialog is closed.
    WhenModal(QStringLiteral("TfrmautoGenSequence"), [&](QDialog *d) {
        auto *list = d->findChild<QTableWidget *>(QStringLiteral("sgSequence"));
        ASSERT_NE(list, nullptr);
        // Column 0 holds the id and is hidden, so the click has to aim at column 1 of the first
        // row, Main.
        const QRect main = list->visualRect(list->model()->index(0, 1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, main.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, main.center());
        // Taken after the double click and before Cancel: the numbering has run by then, and the
        // dialog must still be there.
        open = d->isVisible();
        Click(d, "btnCancel");
    });
    PressToolBarButton(w, QStringLiteral("EQ Cheques"));
    EXPECT_TRUE(open);
    // Cancel takes nothing back. Rows 1 and 2 got 101 and 102; the counter then stood at 103,
    // above the last number 102, so row 3 got none.
    EXPECT_EQ(Stored(), (QStringList{"1|101", "2|102", "3|NULL"})) << "the main book used up";
    EXPECT_EQ(Column(w, 5), (QStringList{"101", "102", ""}));
    EXPECT_EQ(Series(1), QStringLiteral("103"));
}

// A row of the table: the numbering command and what the numbering left.
struct NumberingCase
{
    // Names the case in the test output through PrintTo.
    const char *why;
    QString caption, optionType, field;
    // May be empty. It receives the fixture so that it can change data on either connection or set
    // the hook.
    std::function<void(NumberMarkedRowsTest &)> arrange;   // after the window opened, before the numbering
    QStringList cells, stored;
    QString series;
    QStringList messages;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NumberingCase; otherwise a failing case prints as raw bytes.
void PrintTo(const NumberingCase &c, std::ostream *os)
{
    *os << c.why;
}

class NumberingTable : public NumberMarkedRowsTest, public ::testing::WithParamInterface<NumberingCase>
{
};

// These constants must stay above NumberingCases, whose initializer copies them: within one source
// file such objects are initialized in the order of their definition.
const QString Aseq = QStringLiteral("EQ Cheques"), SendToDoc = QStringLiteral("sendtodoc");
const QStringList NoneStored{"1|NULL", "2|NULL", "3|NULL"};
const QStringList NoneShown{"", "", ""};

// Puts in the lock row of a foreign connection, number 99. The key is the lower-case table name
// followed by 0, as in "item0", which blocks the table and not one record.
void OtherLocks(NumberMarkedRowsTest &t, const QString &key)
{
    ExecBound(t.Other(), QStringLiteral("INSERT INTO RECORDLOCKS (lockno, tablerecord, connectno, lockedon) "
                                        "VALUES (7, :k, 99, '2026-03-01')"),
              {{"k", key}});
}

// In the case of the moved series, the hook's 140 is written inside the numbering's own
// transaction. The rollback therefore removes it together with the row's number, and the counter
// is back at 101. In the case of the document numbered elsewhere, row 1 uses up no number, so rows
// 2 and 3 get 101 and 102.
const NumberingCase NumberingCases[] = {
    {"an A_SEQ entry: 101 and 102, the series used up, the third row keeps its empty cell", Aseq, SendToDoc,
     "CHEQUENO", {}, {"101", "102", ""}, {"1|101", "2|102", "3|NULL"}, "103", {}},
    {"an entry of any kind whose caption has a definition numbers too", "Number Cheques", "", "chequeno", {},
     {"101", "102", ""}, {"1|101", "2|102", "3|NULL"}, "103", {}},
    {"a document another workstation numbered after the grid was filled keeps its number", Aseq, SendToDoc, "CHEQUENO",
     [](NumberMarkedRowsTest &t) { ExecBound(t.Other(), QStringLiteral("UPDATE ITEM SET CHEQUENO = '77' WHERE ITEMID = 1")); },
     {"", "101", "102"}, {"1|77", "2|101", "3|102"}, "103", {}},
    {"the series moved between its read and its write: the row's writes are undone", Aseq, SendToDoc, "CHEQUENO",
     [](NumberMarkedRowsTest &t) {
         // The file's write lock keeps every other connection out while the numbering's transaction runs, so the
         // change comes through the same connection, as a server database would let another workstation make it.
         TAutoGenSequence::OnSeriesRead = [&t] { t.Exec(QStringLiteral("UPDATE CHQBOOK SET CurrentNo = 140")); };
     },
     NoneShown, NoneStored, "101", {"Numbering series changed by another user"}},
    {"another workstation holds the document table's lock", Aseq, SendToDoc, "CHEQUENO",
     [](NumberMarkedRowsTest &t) { OtherLocks(t, QStringLiteral("item0")); }, NoneShown, NoneStored, "101",
     {"Unable to lock ITEM"}},
    {"another workstation holds the series table's lock", Aseq, SendToDoc, "CHEQUENO",
     [](NumberMarkedRowsTest &t) { OtherLocks(t, QStringLiteral("chqbook0")); }, NoneShown, NoneStored, "101",
     {"Unable to lock CHQBOOK"}},
    {"a column name that is no plain name", Aseq, SendToDoc, "CHEQUENO = 1; --", {}, NoneShown, NoneStored, "101",
     {"Invalid name: CHEQUENO = 1; --"}},
};

TEST_P(NumberingTable, EachMarkedRowTakesTheSeriesNextNumberUntilSomethingStopsIt)
{
    const NumberingCase &c = GetParam();
    // Two attempts without a pause let the lock cases give up at once instead of waiting for a
    // lock that nobody will release.
    ConnectionLimits().LockAttempts = 2;
    ConnectionLimits().LockPauseMs = 0;
    Definition(c.caption, c.field, false);
    TfrmKorvexQuery *w = OpenCheques(c.caption, c.optionType);
    ASSERT_NE(w, nullptr) << Show(dialogs.texts());
    // Calling an empty std::function throws, hence the test. The change comes after the window has
    // loaded its rows, so the grid still shows the old values when the numbering starts.
    if (c.arrange)
        c.arrange(*this);
    PressToolBarButton(w, QStringLiteral("Mark All/UnMark All"));
    PressToolBarButton(w, c.caption);
    EXPECT_EQ(Column(w, 5), c.cells);
    EXPECT_EQ(Stored(), c.stored);
    EXPECT_EQ(Series(1), c.series);
    EXPECT_EQ(dialogs.texts(), c.messages);
    // Connection 99 is left out because its row was planted by OtherLocks and has to survive. Any
    // other row would be a lock the numbering left behind, also after a failure.
    EXPECT_EQ(fx.Rows(QStringLiteral("SELECT COUNT(*) FROM RECORDLOCKS WHERE connectno <> 99")), QStringList{"0"})
        << "every lock of the numbering released";
    EXPECT_TRUE(w->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Cases, NumberingTable, ::testing::ValuesIn(NumberingCases));

TEST_F(NumberMarkedRowsTest, TheSeriesPickedFromTheListNumbersFromItsStoredCurrentNumber)
{
    Definition(QStringLiteral("EQ Cheques"), QStringLiteral("CHEQUENO"), true);
    // The caption is in lower case here and "EQ Cheques" in the definition, so this also covers a
    // lookup that ignores case.
    SeriesList(QStringLiteral("eq cheques"),
               QStringLiteral("select CHQBOOKID, BOOKNAME, CurrentNo, LastNo from CHQBOOK order by CHQBOOKID"));
    TfrmKorvexQuery *w = OpenCheques(QStringLiteral("EQ Cheques"), QStringLiteral("sendtodoc"));
    ASSERT_NE(w, nullptr) << Show(dialogs.texts());
    PressToolBarButton(w, QStringLiteral("Mark All/UnMark All"));
    QStringList shown;
    bool hidden = false;
    WhenModal(QStringLiteral("TfrmautoGenSequence"), [&](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Sequence"));
        auto *list = d->findChild<QTableWidget *>(QStringLiteral("sgSequence"));
        ASSERT_NE(list, nullptr);
        hidden = list->isColumnHidden(0);
        for (int r = 0; r < list->rowCount(); ++r) {
            QStringList cells;
            // The hidden id column is read too, and a cell without an item counts as empty. The
            // spare row of four empty cells thus becomes "|||".
            for (int c = 0; c < list->columnCount(); ++c)
                cells << (list->item(r, c) ? list->item(r, c)->text() : QString());
            shown << cells.join(u'|');
        }
        // The list has been read by now and shows 500 for Spare. The update to 600 makes the
        // stored number differ from the shown one.
        SaveAndCheck(d, QStringLiteral("SequenceDialog.png"));
        // Another workstation numbers from the spare book while the list is open.
        ExecBound(Other(), QStringLiteral("UPDATE CHQBOOK SET CurrentNo = 600 WHERE CHQBOOKID = 2"));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 1)).center());
        Click(d, "btnOk");
    });
    PressToolBarButton(w, QStringLiteral("EQ Cheques"));
    EXPECT_TRUE(hidden) << "the id column is not shown";
    EXPECT_EQ(shown, (QStringList{"1|Main|101|102", "2|Spare|500|900", "|||"})) << "one spare row";
    EXPECT_EQ(Column(w, 5), (QStringList{"600", "601", "602"})) << "the stored number, not the one the list showed";
    EXPECT_EQ(Stored(), (QStringList{"1|600", "2|601", "3|602"}));
    EXPECT_EQ(Series(2), QStringLiteral("603"));
    // Main is untouched although every row carries its id: the picked book takes precedence over
    // the row's own.
    EXPECT_EQ(Series(1), QStringLiteral("101"));
    EXPECT_TRUE(dialogs.texts().isEmpty()) << Show(dialogs.texts());
}

struct ListCase
{
    // The list's SQL and the exact message it must lead to.
    const char *sql, *message;
};

void PrintTo(const ListCase &c, std::ostream *os)
{
    *os << c.sql;
}

class UnusableList : public NumberMarkedRowsTest, public ::testing::WithParamInterface<ListCase>
{
};

// Each list fails before any number is given: its table is missing, or it lacks the CurrentNo or
// LastNo column. The rows stay NULL, Main stays at 101 and the window stays open.
TEST_P(UnusableList, NumbersNothing)
{
    const auto [sql, message] = GetParam();
    Definition(QStringLiteral("EQ Cheques"), QStringLiteral("CHEQUENO"), true);
    SeriesList(QStringLiteral("EQ Cheques"), QString::fromLatin1(sql));
    TfrmKorvexQuery *w = OpenCheques(QStringLiteral("EQ Cheques"), QStringLiteral("sendtodoc"));
    ASSERT_NE(w, nullptr) << Show(dialogs.texts());
    PressToolBarButton(w, QStringLiteral("Mark All/UnMark All"));
    PressToolBarButton(w, QStringLiteral("EQ Cheques"));
    EXPECT_EQ(dialogs.texts(), QStringList{QString::fromLatin1(message)});
    EXPECT_EQ(Stored(), NoneStored);
    EXPECT_EQ(Series(1), QStringLiteral("101"));
    EXPECT_TRUE(w->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Lists, UnusableList,
    ::testing::Values(ListCase{"select * from NOSUCHBOOK", "Invalid Sql :select * from NOSUCHBOOK"},
                      ListCase{"select CHQBOOKID, BOOKNAME, LastNo from CHQBOOK", "Column : CurrentNo is not exist"},
                      ListCase{"select CHQBOOKID, CurrentNo from CHQBOOK", "Column : lastno is not exist"}));

} // namespace
