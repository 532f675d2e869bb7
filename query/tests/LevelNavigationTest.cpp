// Moving along a chain of IViews in the result window: tool-bar captions that drill down, the switch between the
// plain and the tree engine and back, the remembered row and column, and opening the document behind a row.
#include "TreeQueryFixture.h"

#include "foundation/uDispatch.h"
#include "platform/Exception.h"
#include "query/ui/uKorvexQueryMain.h"

#include <QToolButton>

namespace {

// Each test saves its IViews through fx, opens one with ShowQuery and works the window with real
// mouse clicks. The helpers then read the state back from three places: the current engine, the
// OpenWindows list and the scripted dialogs. Buttons must run before ShowQuery, because the
// captions come from database rows.
class NavigationTestBase : public TreeQueryTest
{
protected:
    void SetUp() override
    {
        TreeQueryTest::SetUp();
        // Items I1 to I4 get the amounts 10, 20, 30 and 40.
        for (int i = 1; i <= 4; ++i)
            Item(i, QStringLiteral("I%1").arg(i), QStringLiteral("Item %1").arg(i), 10.0 * i);
        fx.Save(Accounts());
    }
    void TearDown() override
    {
        // The voucher test's hook captures a local string by reference, so it must not outlive
        // that test.
        SetOpenVoucherHook({});
        TreeQueryTest::TearDown();
    }
    // Buttons of the IView's built tool bar, by caption.
    void Buttons(const QString &view, const QStringList &captions)
    {
        // The name is looked up in lower case, and the view must have been saved already. If there
        // is no row, the id becomes 0, no node is found for it and the ASSERT below stops the
        // helper.
        const qint64 id = fx.Rows(QStringLiteral("SELECT QUERYMASTERID FROM QUERYMASTER WHERE QUERYNAME = :n"),
                                  {{"n", view.toLower()}})
                              .value(0)
                              .toLongLong();
        // Takes the first function row of this view as the parent. The buttons inserted below
        // carry the same QUERYMASTERID, so pass all captions of a view in one call; a later call
        // could pick up a button as the parent.
        const QString node =
            fx.Rows(QStringLiteral("SELECT KorvexFunctionsId FROM KORVEXFUNCTIONS WHERE QUERYMASTERID = :q"), {{"q", id}}).value(0);
        ASSERT_FALSE(node.isEmpty()) << view.toStdString();
        for (const QString &caption : captions) {
            // m_buttons counts across calls, which keeps the ids unique within a test: 9100, 9101
            // and so on. The order text is padded to three digits (ZZ000, ZZ001), so sorting it as
            // text keeps the order of the captions.
            fx.Exec(QStringLiteral("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, OptionType, TreeOrder, "
                                   "QUERYMASTERID, FROMLIBRARY) VALUES (:i, :p, :c, '', :o, :q, 'F')"),
                    {{"i", 9100 + m_buttons}, {"p", node.toDouble()}, {"c", caption},
                     {"o", QStringLiteral("ZZ%1").arg(m_buttons, 3, 10, QChar(u'0'))}, {"q", id}});
            ++m_buttons;
        }
    }
    // The caption must match exactly, including case and any ampersand, as in "&Prior". Hidden
    // buttons are passed over, so null means that the user could not press it.
    static QToolButton *Button(TfrmKorvexQuery *w, const QString &caption)
    {
        for (QToolButton *b : w->findChild<QWidget *>(QStringLiteral("tlb"))->findChildren<QToolButton *>())
            if (b->text() == caption && b->isVisible())
                return b;
        return nullptr;
    }
    static void Press(TfrmKorvexQuery *w, const QString &caption)
    {
        QToolButton *b = Button(w, caption);
        // ASSERT leaves only this helper, so a missing button is never clicked, but the calling
        // test goes on after the failure is recorded.
        ASSERT_NE(b, nullptr) << caption.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // For the window's built-in buttons, found by object name; Press is for those added through
    // Buttons, found by caption.
    static void Fixed(TfrmKorvexQuery *w, const char *name)
    {
        auto *b = w->findChild<QToolButton *>(QString::fromLatin1(name));
        ASSERT_TRUE(b && b->isVisible()) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Empty when the window is not in the open-window list.
    static QString Kind(TfrmKorvexQuery *w)
    {
        for (const TOpenWindow &o : OpenWindows::Instance().Windows())
            if (o.Window == w)
                return o.Kind;
        return {};
    }
    // Asks the window for its engine on each call, because a switch between plain and tree puts
    // another engine object in place.
    static bool IsTree(TfrmKorvexQuery *w) { return dynamic_cast<TTreeKorvexQuery *>(&w->Engine()) != nullptr; }
    int m_buttons = 0;
};

using NavigationTest = OnBothEngines<NavigationTestBase>;
BOTH_ENGINES(NavigationTest);

TEST_P(NavigationTest, ATreeQueryNamedWithItsKindSwitchesEnginesAndPriorComesBack)
{
    IViewFixture::IView &start = View(QStringLiteral("Start"));
    // SBnext follows this report setting, while the "Tree View" button follows the onclick section
    // in the script of Summary.
    start.Report.NextQueryName = QStringLiteral("summary");
    fx.Save(start);
    // The braces hold the query name and then its kind; the kind treequery is what brings in the
    // tree engine. The section name is in lower case although the button reads "Tree View".
    fx.Save(View(QStringLiteral("Summary"), QStringLiteral("{onclick tree view}\nnextqueryname := {accounts,treequery}\n")));
    Buttons(QStringLiteral("Summary"), {QStringLiteral("Tree View"), QStringLiteral("&Prior")});
    TfrmKorvexQuery *w = TfrmKorvexQuery::ShowQuery(QStringLiteral("Start"));
    ASSERT_NE(w, nullptr) << Show(dialogs.texts());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    Fixed(w, "SBnext");
    ASSERT_EQ(w->Engine().QueryName(), QStringLiteral("summary"));
    // Kept to prove by address that Prior returns to this same engine object and not to a new one
    // with the same query.
    TKorvexQuery *plain = &w->Engine();
    // The cursor on the third item's amount.
    const QModelIndex amount = w->Grid()->model()->index(2, 3);
    QTest::mouseClick(w->Grid()->viewport(), Qt::LeftButton, {}, w->Grid()->visualRect(amount).center());
    // Grid rows also count the fixed rows and so differ from model rows; the values are remembered
    // here instead of being worked out from the index.
    const int row = w->Engine().Grid()->Row(), col = w->Engine().Grid()->Col();
    ASSERT_EQ(col, 3);

    Press(w, QStringLiteral("Tree View"));
    ASSERT_TRUE(IsTree(w)) << Show(dialogs.texts());
    EXPECT_EQ(Names(w), (QStringList{"Assets", "Other", "Capital"}));
    EXPECT_EQ(Kind(w), QStringLiteral("treequery")) << "the open-window entry changes its kind";
    EXPECT_TRUE(IsTreeQueryOpen());
    EXPECT_FALSE(w->Grid()->showGrid());
    // Opening Assets puts Current and Other beneath it, so Other is listed twice, once as a child
    // and once on the first level. This adds no level to go back through: the next Prior leaves
    // the tree at once.
    DoubleClick(w, QStringLiteral("Assets"));
    EXPECT_EQ(Names(w), (QStringList{"Assets", "Current", "Other", "Other", "Capital"}));

    // Prior from the tree's first level: the plain engine again, on its query, row and column.
    Fixed(w, "SBPrior");
    EXPECT_EQ(&w->Engine(), plain) << Show(dialogs.texts());
    EXPECT_EQ(w->Engine().QueryName(), QStringLiteral("summary"));
    EXPECT_EQ(Kind(w), QStringLiteral("query"));
    // The engine's own position and the view's current index are checked separately, since one
    // could be restored without the other.
    EXPECT_EQ(w->Engine().Grid()->Row(), row);
    EXPECT_EQ(w->Engine().Grid()->Col(), col);
    EXPECT_EQ(w->Grid()->currentIndex(), amount) << "the view shows the cell";
    // The first engine kept its own levels: Prior again goes back to where it came from.
    Press(w, QStringLiteral("&Prior"));
    EXPECT_EQ(w->Engine().QueryName(), QStringLiteral("start"));
    // And the switch again finds the tree engine kept as it was.
    Fixed(w, "SBnext");
    Press(w, QStringLiteral("Tree View"));
    EXPECT_TRUE(IsTree(w));
    // The dialogs are not cleared in this test, so this covers the whole walk from the first
    // window on.
    EXPECT_TRUE(dialogs.texts().isEmpty()) << Show(dialogs.texts());
}

TEST_P(NavigationTest, CaptionsThatGoBackAndNamesWithoutAKind)
{
    fx.Save(View(QStringLiteral("Detail")));
    // "Details" and "Go Back" name the same target, so only the caption can make one a move
    // forward and the other a move back. "Nothing" gets a button below but no section here.
    fx.Save(View(QStringLiteral("Summary"), QStringLiteral("{onclick details}\nnextqueryname := {detail}\n"
                                                           "{onclick go back}\nnextqueryname := {detail}\n"
                                                           "{onclick previous page}\nnextqueryname := {Detail,Query}\n"
                                                           "{onclick to the tree}\nnextqueryname := {accounts,TreeQuery}\n"
                                                           "{onclick blank}\nnextqueryname := { }\n")));
    Buttons(QStringLiteral("Summary"), {QStringLiteral("Details"), QStringLiteral("Go Back"), QStringLiteral("Previous Page"),
                                        QStringLiteral("To The Tree"), QStringLiteral("Blank"), QStringLiteral("Nothing")});
    const struct
    {
        const char *caption;
        // Compared only in rows without a message; in the last two rows the value has no effect.
        bool drilledDown;   // opened as a move forward
        bool tree;          // on the tree engine
        const char *query;
        const char *message;
    } cases[] = {
        {"Details", true, false, "detail", ""},   // no kind: the same plain engine
        {"Go Back", false, false, "detail", ""},
        {"Previous Page", false, false, "detail", ""},
        {"To The Tree", true, true, "accounts", ""},
        {"Blank", true, false, "summary", "No option is Available!"},
        {"Nothing", true, false, "summary", "No Further Level"},
    };
    // Every case gets a new window, so no levels or engine switch carry over from the one before.
    for (const auto &c : cases) {
        TfrmKorvexQuery *w = TfrmKorvexQuery::ShowQuery(QStringLiteral("Summary"));
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        TKorvexQuery *plain = &w->Engine();
        dialogs.clear();
        Press(w, QString::fromLatin1(c.caption));
        // Lower-cased because one section writes its target as Detail.
        EXPECT_EQ(w->Engine().QueryName().toLower(), QString::fromLatin1(c.query)) << c.caption << Show(dialogs.texts());
        EXPECT_EQ(IsTree(w), c.tree) << c.caption;
        // Without a change of kind, the next query is loaded into the engine that is already
        // there.
        if (!c.tree)
            EXPECT_EQ(&w->Engine(), plain) << c.caption;
        // An empty message starts with the terminating zero, so this is false for the cases that
        // must move without a dialog.
        if (*c.message) {
            EXPECT_EQ(dialogs.texts(), QStringList{QString::fromLatin1(c.message)}) << c.caption;
        } else {
            EXPECT_EQ(w->Engine().FromDrillDown(), c.drilledDown) << c.caption;
            EXPECT_TRUE(dialogs.texts().isEmpty()) << c.caption << Show(dialogs.texts());
        }
        delete w;
    }
}

// The document behind a row: the refusals, the row a record id is read from, and the document of a linked frame.
class DocumentOpeningTestBase : public NavigationTestBase
{
protected:
    void SetUp() override
    {
        NavigationTestBase::SetUp();
        fx.Exec(QStringLiteral("CREATE TABLE LEDGER (LEDGERID Double PRIMARY KEY, TRANSID Text(10), RECID Text(10), "
                               "LINKENTRYDOCID Double, AMOUNT Double)"));
        // Only vch has a StoreClass, and it is the type the hook test opens. The type zz is left
        // out on purpose for the refusals.
        fx.Exec(QStringLiteral("INSERT INTO TRANSDEFMASTER (TransDefMasterid, Transid, TransDesc, StoreClass) VALUES "
                               "(9101, 'sinv', 'Sales Invoice', NULL), (9102, 'vch', 'Cash Voucher', 'Voucher')"));
    }
    // The IView sorts by LEDGERID, so ids 1, 2, 3 become model rows 0, 1, 2 when they are numbered
    // from 1 without gaps.
    void Ledger(int id, const QString &transId, const QString &recId, double link = 0)
    {
        fx.Exec(QStringLiteral("INSERT INTO LEDGER VALUES (:i, :t, :r, :l, 5)"),
                {{"i", id}, {"t", transId}, {"r", recId}, {"l", link}});
    }
    // Saves the IView anew on each call, so a test that calls it again must first delete the
    // stored one. Returns null when the window does not open.
    TfrmKorvexQuery *OpenLedger(const QString &recordIdColumn)
    {
        IViewFixture::IView &v = fx.NewIView(QStringLiteral("Ledger"));
        TSQL &s = v.AddSql(QStringLiteral("Rows"), QStringLiteral("select * from LEDGER order by LEDGERID"));
        v.AddColumn(QStringLiteral("transid"), QStringLiteral("Character"), &s);
        v.AddColumn(QStringLiteral("recid"), QStringLiteral("Character"), &s);
        v.AddColumn(QStringLiteral("linkentrydocid"), QStringLiteral("Numeric"), &s);
        v.AddColumn(QStringLiteral("amount"), QStringLiteral("Numeric"), &s);
        v.Report.RecordIdColumn = recordIdColumn;
        v.Report.GrandTotal = QStringLiteral("True");
        fx.Save(v);
        TfrmKorvexQuery *w = TfrmKorvexQuery::ShowQuery(QStringLiteral("Ledger"));
        // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void.
        if (w)
            EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }
    // modelRow counts from 0 and leaves out the grid's fixed rows.
    static void ClickGridRow(TfrmKorvexQuery *w, int modelRow)
    {
        const QModelIndex at = w->Grid()->model()->index(modelRow, 1);
        QTest::mouseClick(w->Grid()->viewport(), Qt::LeftButton, {}, w->Grid()->visualRect(at).center());
    }
};

using DocumentOpeningTest = OnBothEngines<DocumentOpeningTestBase>;
BOTH_ENGINES(DocumentOpeningTest);

TEST_P(DocumentOpeningTest, TheRefusalsOfARowWithoutADocument)
{
    Ledger(1, QStringLiteral("zz"), QStringLiteral("7"));
    Ledger(2, QStringLiteral("x' or 'a'='a"), QStringLiteral("7"));
    Ledger(3, QStringLiteral("sinv"), QStringLiteral("0"));
    Ledger(4, QStringLiteral("sinv"), QStringLiteral("-1"));
    Ledger(5, QStringLiteral("sinv"), QStringLiteral("12a"));
    // Row 2 appears twice: its type sinv is defined, so the missing column is reported in one case
    // and the record id "0" in the other. Rows 3 and 4 hold "-1" and "12a". The trailing space in
    // "Invalid Selection " belongs to the text, as the comparison is exact.
    const struct
    {
        const char *recordIdColumn;
        int row;
        const char *message;
    } cases[] = {
        {"recid", 0, "Transaction not Defined"},
        {"recid", 1, "Transaction not Defined"},   // bound: the quote finds no type
        {"nosuch", 2, "RecordId column is not Defined"},
        {"recid", 2, "Invalid Selection "},
        {"recid", 3, "Invalid Selection "},
        {"recid", 4, "Invalid Selection "},
    };
    for (const auto &c : cases) {
        TfrmKorvexQuery *w = OpenLedger(QString::fromLatin1(c.recordIdColumn));
        ASSERT_NE(w, nullptr) << Show(dialogs.texts());
        ClickGridRow(w, c.row);
        // Cleared after the click, so that only what the button itself reports is compared.
        dialogs.clear();
        Fixed(w, "SBLoadEntryDoc");
        EXPECT_EQ(dialogs.texts(), QStringList{QString::fromLatin1(c.message)}) << c.recordIdColumn << " row " << c.row;
        EXPECT_TRUE(w->isVisible()) << "the window stays";
        delete w;
        // Makes room for the next round, which saves an IView of the same name. The LEDGER rows
        // stay.
        fx.Exec(QStringLiteral("DELETE FROM QUERYMASTER WHERE QUERYNAME = 'ledger'"));
    }
}

TEST_P(DocumentOpeningTest, TheRecordIdOfATotalRowALinkedFrameAndAVoucher)
{
    Ledger(1, QStringLiteral("vch"), QStringLiteral("41"), 7);
    Ledger(2, QStringLiteral("vch"), QStringLiteral("42"), 7);
    TfrmKorvexQuery *w = OpenLedger(QStringLiteral("recid"));
    ASSERT_NE(w, nullptr) << Show(dialogs.texts());
    const ResultGrid &grid = *w->Engine().Grid();
    // The grand-total row takes the id of the value row above it.
    int total = -1;
    // Keeps the last row tagged as grand total; -1 means that there was none.
    for (int r = grid.FixedRows(); r < grid.RowCount(); ++r)
        if (grid.Tag(r).contains(QLatin1String("[GT]")))
            total = r;
    ASSERT_GT(total, 0);
    // Turns a grid row into a model row: with one fixed row, grid row 3 would be model row 2.
    ClickGridRow(w, total - grid.FixedRows());
    // Cell 2 is recid, the second column added; 42 comes from the last ledger row.
    EXPECT_EQ(w->ValueRowCell(2), 42);
    // Back to a value row, LEDGERID 2, before the document is opened.
    ClickGridRow(w, 1);

    // A voucher opens through the voucher window's hook, with the option name and the row's record id.
    QString opened;
    // Notes the option name and the embedded flag and opens no window. The expected text without "
    // embedded" therefore also checks that the flag is false.
    SetOpenVoucherHook([&](const QString &option, bool embedded, int, const QStringList &, int, int, int) {
        opened = option + (embedded ? QStringLiteral(" embedded") : QString());
        return nullptr;
    });
    Fixed(w, "SBLoadEntryDoc");
    EXPECT_EQ(opened, QStringLiteral("Cash Voucher"));
    EXPECT_TRUE(dialogs.texts().isEmpty()) << Show(dialogs.texts());

    // The id of a linked document's frame row gives its main row: the frame of the link's BASEDONFRAME.
    fx.Exec(QStringLiteral("CREATE TABLE VCHMAIN (VCHMAINID Double PRIMARY KEY)"));
    fx.Exec(QStringLiteral("CREATE TABLE VCHBILLS (VCHBILLSID Double PRIMARY KEY, VCHMAINID Double)"));
    fx.Exec(QStringLiteral("INSERT INTO VCHBILLS VALUES (42, 900)"));
    // Link 7 has BASEDONFRAME 3, which is the frame with FrameOrder 3, VCHBILLS. Its row 42 holds
    // VCHMAINID 900, the result expected below. VCHLINES is never created, so choosing frame 2
    // could not give that result.
    fx.Exec(QStringLiteral("INSERT INTO FRAMEDETAILS (FrameDetailsid, Transid, Name, Tablename, FrameOrder) VALUES "
                           "(9201, 'VCH', 'Main', 'VCHMAIN', 1), (9202, 'VCH', 'Lines', 'VCHLINES', 2), "
                           "(9203, 'VCH', 'Bills', 'VCHBILLS', 3)"));
    fx.Exec(QStringLiteral("INSERT INTO LINKENTRYDOC (LINKENTRYDOCID, BASEDONFRAME) VALUES (7, 3)"));
    EXPECT_EQ(w->MainRecordIdOfDetail(QStringLiteral("vch"), 7, 42), 900);
    EXPECT_EQ(w->MainRecordIdOfDetail(QStringLiteral("vch"), 7, 43), 0) << "no such frame row";
    // The name is no longer a plain identifier, so the same call that gave 900 must now throw,
    // with the whole name in its message.
    fx.Exec(QStringLiteral("UPDATE FRAMEDETAILS SET Tablename = 'VCHBILLS WHERE 1=1 --' WHERE FrameDetailsid = 9203"));
    try {
        w->MainRecordIdOfDetail(QStringLiteral("vch"), 7, 42);
        ADD_FAILURE() << "a table name from the design rows is checked";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid name: VCHBILLS WHERE 1=1 --"));
    }
    delete w;
}

} // namespace
