// The library navigator on a library database made by the system's own code: its tree, the stored descriptions and
// captions, new and removed nodes, project imports, picks, dependencies and exports driven through recording
// engines.
#include "BuilderFixture.h"

#include "designer/DesignerKeys.h"
#include "designer/UFormwrightDM.h"
#include "designer/ui/TreeView.h"
#include "foundation/uKorvexIni.h"
#include "platform/Registry.h"
#include "platform/ScriptedDialogs.h"
#include "platform/TQuery.h"
#include "testing/BoundSql.h"
#include "testing/TestInstallation.h"

#include <QAction>
#include <QDir>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// The tests open the library window on a small LIBTREE database and work it through its tree,
// grids, buttons and menu actions. The window reaches the file through the data source in the
// registry, while the fixture fills and reads the same file over a connection of its own under
// this name, so it sees what was really stored. Import, dependency and export engines are replaced
// by fakes that note their calls in one shared EngineLog and answer from it. A test therefore sets
// the log and queues the dialog answers before it triggers a command, and compares calls, dialog
// texts and rows afterwards.
const QString Check = QStringLiteral("LibCheck");

// What the recording engines were asked, and what they answer.
struct EngineLog
{
    QStringList Calls;
    // Returned by the user dialog as it stands; empty means that no user was typed.
    QString TypedUser;
    bool Confirm = true;
    TKorvexExport::Source Source = TKorvexExport::Source::Library;
    TKorvexExport::Target Target = TKorvexExport::Target::User;
    // The result of both PrepareExport and ImportPackage; false sends the window to the duplicates
    // dialog.
    bool Prepared = true;
    QList<TDependencyRow> AllRows;       // with internal dependencies
    QList<TDependencyRow> PrimaryRows;
    // The picks handed to the latest walk; each walk overwrites them, while Calls keeps growing
    // until a test clears it.
    QStringList Requests;
};

// Notes the settings the window made on the importer and touches no rows. The flag prints as 0 or
// 1, so a replacing import for BILLS reads "import BILLS ask 0 replacing".
class FakeImportLib : public TImportLib
{
public:
    explicit FakeImportLib(EngineLog &log) : m_log(log) {}
    void ImportLibrary() override
    {
        m_log.Calls << QStringLiteral("import %1 ask %2").arg(GroupId).arg(AskOverwrite)
                           + (ReplaceGroup ? QStringLiteral(" replacing") : QString());
    }
    void DeleteGroupRows() override { m_log.Calls << QStringLiteral("delete %1 on %2").arg(GroupId, DatabaseName); }

private:
    EngineLog &m_log;
};

// Stands in for the walk by copying one of two prepared row lists to Results, chosen by
// IncludeInternal. The window builds its dependency tree from those rows, so a test controls the
// tree's shape completely.
class FakeDependencies : public TKorvexDependencies
{
public:
    explicit FakeDependencies(EngineLog &log) : m_log(log) {}
    void BuildDependencies() override
    {
        m_log.Requests = RequestList;
        m_log.Calls << QStringLiteral("walk %1 internal %2").arg(GroupId).arg(IncludeInternal);
        Results = IncludeInternal ? m_log.AllRows : m_log.PrimaryRows;
    }

private:
    EngineLog &m_log;
};

class FakeExport : public TKorvexExport
{
public:
    explicit FakeExport(EngineLog &log) : m_log(log) {}
    bool PrepareExport() override
    {
        // The row count proves that the window passed on the result of its walk; -1 would mean
        // that no dependencies were attached.
        m_log.Calls << QStringLiteral("prepare %1 %2 rows, %3").arg(GroupId).arg(Dependencies ? Dependencies->Results.size() : -1)
                           .arg(RequestList.join(u','));
        return m_log.Prepared;
    }
    bool ImportPackage() override
    {
        m_log.Calls << QStringLiteral("package ") + SourceFile;
        return m_log.Prepared;
    }
    // Succeeds without an entry in Calls, so the expected call lists go straight from "prepare" to
    // "commit".
    bool ApplyChanges() override { return true; }
    // Writes a row on the navigator's connection, inside its transaction.
    void CommitExport() override
    {
        m_log.Calls << QStringLiteral("commit to ") + TargetUser;
        ExecBound(DatabaseName, QStringLiteral("INSERT INTO CONSTMASTER (VARNAME, VARVALUE) VALUES ('EXPORTED', :u)"),
                  {{QStringLiteral("u"), TargetUser}});
    }

private:
    EngineLog &m_log;
};

class LibraryNavigatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The working folder belongs to the whole process, so it is kept here and put back in
        // TearDown.
        m_savedFolder = QDir::currentPath();
        m_libFile = m_inst.CreateCompany(QStringLiteral("LIBRARY"));
        m_check = m_inst.Connect(Check, m_libFile);
        // Node 420 is the root's own id and has no row. "trading" in lower case would come after
        // "Accounts" in either kind of sorting, but before "Orphan" only by letter case rules, so
        // the three names together fix the order. Billing and Ledger share the user BILLS, which
        // the tests on removing and importing rely on, and node 7 names a parent that does not
        // exist.
        const char *rows[] = {
            "(1, 420, 'trading', 1, NULL, 'all trading')", "(2, 420, 'Accounts', 1, NULL, NULL)",
            "(3, 1, 'Stock', 2, 'STOCK', 'stock project')", "(4, 1, 'Billing', 2, 'BILLS', NULL)",
            "(5, 2, 'Ledger', 2, 'BILLS', NULL)", "(6, 2, 'Empty item', 2, NULL, NULL)",
            "(7, 99, 'Orphan', 3, NULL, NULL)"};
        for (const char *row : rows)
            Exec(QStringLiteral("INSERT INTO LIBTREE (NODEID, PARENTNODEID, CAPTION, NODELEVEL, USERNAME, DESCRIPTION) VALUES ")
                 + QLatin1String(row));
        // The receipt goes in before the issue, and "Stock ledger" before "Ageing", so a grid that
        // merely kept the order of insertion would fail the checks on its columns.
        Exec("INSERT INTO TRANSDEFMASTER (TransDefMasterid, Transid, TransDesc, GROUPID) VALUES "
             "(1, 'SR', 'Stock receipt', 'STOCK'), (2, 'SI', 'Stock issue', 'STOCK'), (3, 'BL', 'Bill', 'BILLS')");
        Exec("INSERT INTO QUERYMASTER (QueryMasterid, QueryName, GROUPID) VALUES "
             "(501, 'Stock ledger', 'STOCK'), (502, 'Ageing', 'STOCK'), (503, 'Bills due', 'BILLS')");
        Registry::CreateKey(QString::fromLatin1(LibraryDataSourceKey));
        Registry::WriteString(QString::fromLatin1(LibraryDataSourceKey), QString::fromLatin1(DataSourceFileValue), m_libFile);

        QDir::setCurrent(m_inst.BinPath());
        m_dialogs.installAsService();
        m_dm = std::make_unique<TFormwrightDM>();
        // These factories are shared by the whole program and capture this fixture, so TearDown
        // has to clear them before the fixture goes away.
        TLibraryServices &library = BuilderServices().Library;
        library.CreateImportLib = [this] { return std::make_unique<FakeImportLib>(m_log); };
        library.CreateDependencies = [this] { return std::make_unique<FakeDependencies>(m_log); };
        library.CreateExport = [this] { return std::make_unique<FakeExport>(m_log); };
        library.ShowUserPass = [this](QWidget *) {
            m_log.Calls << QStringLiteral("user dialog");
            return m_log.TypedUser;
        };
        // Plays the user filling in the export dialog: source, target and confirmation come from
        // the log, the names are fixed. The user is in lower case on purpose of the checks, since
        // the question shows BRANCH while the engine receives "branch".
        library.ShowExport = [this](QWidget *, TKorvexExport &exporter) {
            exporter.ExportSource = m_log.Source;
            exporter.ExportTarget = m_log.Target;
            exporter.SourceFile = QStringLiteral("/in/stock.pkg");
            exporter.TargetUser = QStringLiteral("branch");
            exporter.TargetFile = QStringLiteral("/out/stock.pkg");
            return m_log.Confirm;
        };
        library.ShowExportUserAction = [this](QWidget *, TKorvexExport &) { m_log.Calls << QStringLiteral("duplicates dialog"); };
        KeyBatchMode = true;
        // With a step of 3 the first key handed out is 700000003 and the second 700000006, which
        // makes the id of a new node predictable.
        LastKey = 700000000;
        KeyStep = 3;
    }

    void TearDown() override
    {
        // The window goes first, because it was built on the data module and uses the factories
        // cleared below. If the test has already deleted it, the pointer is null and the delete
        // does nothing.
        delete m_window.data();
        BuilderServices().Library = {};
        KeyBatchMode = false;
        LastKey = 0;
        m_dm.reset();
        QDir::setCurrent(m_savedFolder);
    }

    void Exec(const QString &sql) { ExecBound(Check, sql); }
    void Exec(const char *sql) { ExecBound(Check, QString::fromLatin1(sql)); }
    QString Value(const QString &sql) { return BoundValue(Check, sql).toString(); }

    // Activation is called directly after show, so the tree is filled when the reference is
    // returned. m_window remembers the latest window only; a test that opens several deletes each
    // one before the next.
    TFrmLibTree &Open()
    {
        m_window = new TFrmLibTree(m_dm.get());
        m_window->show();
        m_window->FormActivate();
        return *m_window;
    }

    // Captions have to be unique in the tree for this to work. A miss is recorded as a failure but
    // does not stop the test, and the null it returns would then be dereferenced by callers that
    // read the node directly.
    TLibTreeNode *Find(const QString &caption)
    {
        const QList<QTreeWidgetItem *> found = m_window->TreeView1->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_EQ(found.size(), 1) << caption.toStdString();
        return found.isEmpty() ? nullptr : TFrmLibTree::Node(found.front());
    }

    void Select(const QString &caption) { m_window->TreeView1->setCurrentItem(Find(caption)); }

    // The tree as shown: two blanks a level, the caption and the state picture.
    QStringList Tree()
    {
        QStringList lines;
        // The lambda calls itself, which needs a named std::function captured by reference.
        std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *item, int depth) {
            lines << QString(depth * 2, u' ') + item->text(0) + QStringLiteral("[%1]").arg(TFrmLibTree::Node(item)->StateIndex());
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i), depth + 1);
        };
        for (int i = 0; i < m_window->TreeView1->topLevelItemCount(); ++i)
            walk(m_window->TreeView1->topLevelItem(i), 0);
        return lines;
    }

    // Reads the cells from top to bottom and expects an item in each of them, even where the text
    // is empty, as in the tick column.
    static QStringList Column(QTableWidget *grid, int column)
    {
        QStringList texts;
        for (int r = 0; r < grid->rowCount(); ++r)
            texts << grid->item(r, column)->text();
        return texts;
    }
    static QStringList Items(QListWidget *list)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }
    // Same layout as Tree but for the dependency view, without state pictures.
    QStringList DependencyTree()
    {
        QStringList lines;
        std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *item, int depth) {
            lines << QString(depth * 2, u' ') + item->text(0);
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i), depth + 1);
        };
        for (int i = 0; i < m_window->tvwDep->topLevelItemCount(); ++i)
            walk(m_window->tvwDep->topLevelItem(i), 0);
        return lines;
    }

    // A double click on a grid row, as the grid reports it.
    static void DoubleClick(QTableWidget *grid, int row) { emit grid->cellDoubleClicked(row, 1); }

    TestInstallation m_inst;
    QString m_libFile;
    std::unique_ptr<TDatabase> m_check;
    ScriptedDialogs m_dialogs;
    std::unique_ptr<TFormwrightDM> m_dm;
    EngineLog m_log;
    // Turns null by itself when the window is deleted, which lets tests close it early without
    // upsetting TearDown.
    QPointer<TFrmLibTree> m_window;

private:
    QString m_savedFolder;
};

} // namespace

TEST_F(LibraryNavigatorTest, TheTreeStandsInCaptionOrderWithItsStatePicturesAndEachNodeOffersItsCommands)
{
    TFrmLibTree &w = Open();
    EXPECT_EQ(w.windowTitle(), "Library");
    // Siblings in caption order without regard to case; the row with a missing parent stands under the root.
    EXPECT_EQ(Tree(), (QStringList{"Library[3]", "  Accounts[3]", "    Empty item[1]", "    Ledger[2]", "  Orphan[1]",
                                   "  trading[3]", "    Billing[2]", "    Stock[2]"}));
    TLibTreeNode *root = w.Root();
    EXPECT_EQ(root->Data.NodeId, 420);
    EXPECT_EQ(root->Data.Description, "Library");
    EXPECT_FALSE(root->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(Find("Stock")->flags() & Qt::ItemIsEditable);

    struct Case
    {
        const char *node;
        bool import, add, remove, grids;
    } cases[] = {{"Library", false, true, false, false},
                 {"trading", false, true, false, false},
                 {"Stock", true, false, true, true},      // an item with a user gets no children
                 {"Empty item", true, true, true, false}};
    // Selecting the node is what updates the commands, so the enabled states are read right after
    // it. The menu action and the button for importing must agree.
    for (const Case &c : cases) {
        Select(QString::fromLatin1(c.node));
        EXPECT_EQ(w.import1->isEnabled(), c.import) << c.node;
        EXPECT_EQ(w.btnImport->isEnabled(), c.import) << c.node;
        EXPECT_EQ(w.addgroup1->isEnabled(), c.add) << c.node;
        EXPECT_EQ(w.remove1->isEnabled(), c.remove) << c.node;
        // The grids belong to items with a user; a group or an item without one has no definitions
        // to list.
        EXPECT_EQ(!w.dbgEntryDoc->isHidden(), c.grids) << c.node;
    }

    Select("Stock");
    EXPECT_EQ(w.LibGroup, "STOCK");
    // Only the rows of STOCK appear, sorted by their key: SI stands before SR although it was
    // inserted second.
    EXPECT_EQ(Column(w.dbgEntryDoc, 1), (QStringList{"SI", "SR"}));
    EXPECT_EQ(Column(w.dbgEntryDoc, 2), (QStringList{"Stock issue", "Stock receipt"}));
    EXPECT_TRUE(w.dbgEntryDoc->isColumnHidden(3));
    EXPECT_EQ(Column(w.dbgReport, 2), (QStringList{"Ageing", "Stock ledger"}));
    EXPECT_EQ(w.memDesc->toPlainText(), "stock project");
}

TEST_F(LibraryNavigatorTest, DescriptionsAreStoredWhenANodeIsLeftAndCaptionsWhenEdited)
{
    TFrmLibTree &w = Open();
    Select("Stock");
    w.memDesc->setPlainText("issues and receipts");
    // Moving the selection is the trigger for storing: the text goes to the node being left, both
    // to its row and to the data held in the tree.
    Select("Accounts");
    EXPECT_EQ(Value("SELECT DESCRIPTION FROM LIBTREE WHERE NODEID = 3"), "issues and receipts");
    EXPECT_EQ(Find("Stock")->Data.Description, "issues and receipts");
    // A group keeps the memo's text, and leaving it stores that text for the group as well.
    EXPECT_EQ(w.memDesc->toPlainText(), "issues and receipts");
    w.memDesc->setPlainText("ledgers");
    Select("Library");
    EXPECT_EQ(Value("SELECT DESCRIPTION FROM LIBTREE WHERE NODEID = 2"), "ledgers");

    // Setting the text of an item makes the tree widget report a change, the same signal that an
    // edit in place ends with, and the window stores the caption from there.
    Find("Billing")->setText(0, "Invoices");
    EXPECT_EQ(Value("SELECT CAPTION FROM LIBTREE WHERE NODEID = 4"), "Invoices");
    // Database errors would come up as dialogs, so an empty list means that the updates ran
    // without one.
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join(u'|').toStdString();
}

// The generator starts at 700000000 with a step of 3. Its first key, 700000003, is taken by the
// row added here, so the node must end up with the next one, 700000006.
TEST_F(LibraryNavigatorTest, ANewNodeTakesAKeyLIBTREEDoesNotHoldYet)
{
    // The next key of the generator is already a node's.
    Exec("INSERT INTO LIBTREE (NODEID, PARENTNODEID, CAPTION, NODELEVEL) VALUES (700000003, 1, 'Zeta', 2)");
    TFrmLibTree &w = Open();
    Select("Empty item");
    w.addgroup1->trigger();

    const QList<QVariantMap> rows = BoundRows(Check, "SELECT * FROM LIBTREE WHERE CAPTION = 'New Group/Item'");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["nodeid"].toLongLong(), 700000006);
    // The new node hangs under the selected one, id 6, and is one level deeper: 2 + 1 = 3.
    EXPECT_EQ(rows[0]["parentnodeid"].toLongLong(), 6);
    EXPECT_EQ(rows[0]["nodelevel"].toInt(), 3);
    EXPECT_EQ(rows[0]["isgroup"].toString(), "T");
    EXPECT_EQ(w.Selected()->text(0), "New Group/Item");
    EXPECT_EQ(w.Selected()->Data.NodeId, 700000006);
    // The slice skips the root and takes four lines. "Empty item" goes from picture 1 to 3 because
    // it now has a child.
    EXPECT_EQ(Tree().mid(1, 4), (QStringList{"  Accounts[3]", "    Empty item[3]", "      New Group/Item[1]", "    Ledger[2]"}));
}

// Rows of a user are deleted only with the last item that names it. Ledger and Billing both hold
// BILLS, so removing Ledger leaves the engine alone, while Stock is the sole holder of STOCK and
// its rows go.
TEST_F(LibraryNavigatorTest, RemovingAnItemKeepsTheRowsOfAUserAnotherItemShares)
{
    struct Case
    {
        const char *node;
        TModalResult answer;
        qint64 nodeId;
        QStringList calls;
    } cases[] = {{"Ledger", mrNo, 5, {}},
                 {"Ledger", mrYes, 5, {}},   // Billing still holds BILLS
                 {"Stock", mrYes, 3, {"delete STOCK on libraryDB"}}};
    // The database carries over from case to case: the first answer, No, has to leave Ledger in
    // place for the second to remove.
    for (const Case &c : cases) {
        m_log.Calls.clear();
        m_dialogs.clear();
        TFrmLibTree &w = Open();
        Select(QString::fromLatin1(c.node));
        m_dialogs.answer(c.answer);
        w.remove1->trigger();
        EXPECT_EQ(m_dialogs.texts(), QStringList{"Do you want to delete this Project?"}) << c.node;
        const bool kept = c.answer == mrNo;
        EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM LIBTREE WHERE NODEID = %1").arg(c.nodeId)), kept ? "1" : "0");
        EXPECT_EQ(w.TreeView1->findItems(QString::fromLatin1(c.node), Qt::MatchExactly | Qt::MatchRecursive).size(), kept ? 1 : 0);
        EXPECT_EQ(m_log.Calls, c.calls) << c.node;
        // The next case opens a new window, which reads the tree from the database again.
        delete m_window.data();
    }
}

TEST_F(LibraryNavigatorTest, ImportingAProjectIntoAnItem)
{
    TFrmLibTree &w = Open();
    Select("Empty item");

    // No user typed: nothing happens.
    w.btnImport->click();
    EXPECT_EQ(m_log.Calls, QStringList{"user dialog"});

    // A user that another item holds: "Overwrite?", No keeps everything.
    m_log.Calls.clear();
    // Blanks and lower case are there to be normalised: " bills " has to match the stored BILLS,
    // or the question would not come up.
    m_log.TypedUser = QStringLiteral(" bills ");
    m_dialogs.answer(mrNo);
    w.import1->trigger();
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Overwrite?"});
    EXPECT_EQ(m_log.Calls, QStringList{"user dialog"});
    // The column is still NULL here, and COALESCE turns that into an empty text for the
    // comparison.
    EXPECT_EQ(Value("SELECT COALESCE(USERNAME, '') FROM LIBTREE WHERE NODEID = 6"), "");

    // Yes: the import replaces the group's rows without a question of its own and the item names the user.
    m_log.Calls.clear();
    m_dialogs.answer(mrYes);
    w.import1->trigger();
    // The window has already asked, so it tells the importer not to ask again and to replace the
    // rows.
    EXPECT_EQ(m_log.Calls, (QStringList{"user dialog", "import BILLS ask 0 replacing"}));
    EXPECT_EQ(Value("SELECT USERNAME FROM LIBTREE WHERE NODEID = 6"), "BILLS");
    EXPECT_EQ(Find("Empty item")->StateIndex(), 2);
    EXPECT_EQ(Find("Empty item")->Data.UserName, "BILLS");
    // The grid follows at once without a new selection: it shows BL, the one transaction of BILLS.
    EXPECT_EQ(Column(w.dbgEntryDoc, 1), QStringList{"BL"});
    // The item now has a user, and such an item takes no children.
    EXPECT_FALSE(w.addgroup1->isEnabled());

    // "&Import" lets the importer ask for a user the item already holds and records another one, the tree as it was.
    struct Case
    {
        const char *node;
        const char *typed;
        const char *call;
        qint64 nodeId;
        const char *stored;
    } cases[] = {{"Stock", "stock", "import STOCK ask 1", 3, "STOCK"}, {"Orphan", "new", "import NEW ask 0", 7, "NEW"}};
    // Stock already holds STOCK, so the importer is told to ask (1); NEW is held by no item, so it
    // is not (0). Both typed names are stored in upper case.
    for (const Case &c : cases) {
        m_log.Calls.clear();
        m_log.TypedUser = QString::fromLatin1(c.typed);
        Select(QString::fromLatin1(c.node));
        w.BitBtn1->click();
        EXPECT_EQ(m_log.Calls, (QStringList{"user dialog", QString::fromLatin1(c.call)})) << c.node;
        EXPECT_EQ(Value(QStringLiteral("SELECT USERNAME FROM LIBTREE WHERE NODEID = %1").arg(c.nodeId)), c.stored) << c.node;
    }
    // The row now names a user, yet the picture stays at 1, since this button leaves the tree as
    // it was.
    EXPECT_EQ(Find("Orphan")->StateIndex(), 1);
}

TEST_F(LibraryNavigatorTest, PicksMakeTheRequestsAndDependenciesPlusGivesTheLongerTree)
{
    TFrmLibTree &w = Open();
    Select("Stock");
    // Without a pick the window stops at the message, before any engine is called.
    w.btnDeps->click();
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Please select the Definitions first."});
    EXPECT_TRUE(m_log.Calls.isEmpty());

    // A double click toggles a row's entry and its tick; a double click on the entry removes it.
    DoubleClick(w.dbgEntryDoc, 1);
    // An entry joins the description and the key. Row 1 is the receipt, because the grid is sorted
    // by key.
    EXPECT_EQ(Items(w.lstEntryDoc), QStringList{"Stock receipt  - SR"});
    EXPECT_EQ(Column(w.dbgEntryDoc, 0), (QStringList{"", QString(QChar(0x2714))}));
    w.lstEntryDocDblClick(0);
    EXPECT_TRUE(Items(w.lstEntryDoc).isEmpty());
    EXPECT_EQ(Column(w.dbgEntryDoc, 0), (QStringList{"", ""}));
    // Row 0 is picked and stays picked to the end, to show that work on the Reports page leaves
    // the other list alone.
    DoubleClick(w.dbgEntryDoc, 0);

    // Select All on the Reports page replaces the earlier picks of IViews.
    w.TabbedNotebook1->setCurrentIndex(1);
    // The Reports page shows the purpose memo, empty, in place of the description.
    EXPECT_FALSE(w.memPurp->isHidden());
    EXPECT_TRUE(w.memDesc->isHidden());
    EXPECT_TRUE(w.memPurp->toPlainText().isEmpty());
    // Picks the second row first. If Select All only added to the list, "Stock ledger" would stand
    // before "Ageing" or appear twice.
    DoubleClick(w.dbgReport, 1);
    w.btnSelectAll->click();
    EXPECT_EQ(Items(w.lstReports), (QStringList{"Ageing  - 502", "Stock ledger  - 501"}));
    EXPECT_EQ(Items(w.lstEntryDoc), QStringList{"Stock issue  - SI"});

    // The walk of "Dependencies +" goes round a cycle once; "Dependencies" after it gives the shorter tree.
    m_log.AllRows = {{"", "si", "TRANSID"}, {"SI", "sr", "TRANSID"}, {"SR", "501", "QUERYMASTERID"},
                     {"", "502", "QUERYMASTERID"}, {"501", "si", "TRANSID"}, {"", "x9", "TRANSID"}};
    // A row holds the parent, the dependent key and the kind of key; an empty parent puts it at
    // the top. Lower case keys still have to match their parents and descriptions.
    m_log.PrimaryRows = {{"", "si", "TRANSID"}, {"", "502", "QUERYMASTERID"}};
    w.btnDepsPlus->click();
    // Requests run through the first page's picks and then the reports, in the order of their
    // lists, each as key~kind.
    EXPECT_EQ(m_log.Requests, (QStringList{"SI~TRANSID", "502~QUERYMASTERID", "501~QUERYMASTERID"}));
    // SI leads to SR, SR to 501 and 501 back to SI. The second SI is shown as a leaf, which ends
    // the cycle. X9 has no definition, so its description stays empty.
    EXPECT_EQ(DependencyTree(), (QStringList{"Dependencies", "  SI  -  Stock issue", "    SR  -  Stock receipt",
                                             "      501  -  Stock ledger", "        SI  -  Stock issue", "  502  -  Ageing",
                                             "  X9  -  "}));
    w.btnDeps->click();
    EXPECT_EQ(DependencyTree(), (QStringList{"Dependencies", "  SI  -  Stock issue", "  502  -  Ageing"}));
    EXPECT_EQ(m_log.Calls, (QStringList{"walk STOCK internal 1", "walk STOCK internal 0"}));
    // The plain walk ran with 0, as the log shows, but the window's own setting is still the one
    // left by "Dependencies +".
    EXPECT_TRUE(w.IncludeInternal);

    // Deselect All empties the list of the page shown.
    w.btnDeselectAll->click();
    // The Reports page is still the current one, so only its list is emptied.
    EXPECT_TRUE(Items(w.lstReports).isEmpty());
    EXPECT_EQ(Items(w.lstEntryDoc), QStringList{"Stock issue  - SI"});
}

// Each case queues its answers, clicks Export once and compares the dialogs, the engine calls and
// the marker row. The commit to a user runs before the question about saving, so a declined export
// still shows "commit to branch" in its calls, but the rollback takes the row away. A package is
// read in before the window asks about the target user, which is why that case has a call although
// the answer is No.
TEST_F(LibraryNavigatorTest, ExportsAskAndReportAsTheTargetAndTheAnswersSay)
{
    using Source = TKorvexExport::Source;
    using Target = TKorvexExport::Target;
    struct Case
    {
        const char *name;
        bool walk;
        Source source;
        Target target;
        bool prepared;
        QList<TModalResult> answers;
        QStringList texts;
        QStringList calls;
        bool committed;
    } cases[] = {
        {"library without a walk", false, Source::Library, Target::User, true, {}, {"Please Click on Dependencies first."}, {}, false},
        {"to a user, saved", true, Source::Library, Target::User, true, {mrYes, mrYes},
         {"Do you want to export to the user BRANCH  now?", "Do you want to save changes?", "Exported Successfully"},
         {"prepare STOCK 1 rows, SI~TRANSID", "commit to branch"}, true},
        {"to a user, declined", true, Source::Library, Target::User, true, {mrYes, mrNo},
         {"Do you want to export to the user BRANCH  now?", "Do you want to save changes?", "Updates Rolled back."},
         {"prepare STOCK 1 rows, SI~TRANSID", "commit to branch"}, false},
        {"to a file", true, Source::Library, Target::PackageFile, true, {}, {"Exported to file /out/stock.pkg Successfully"},
         {"prepare STOCK 1 rows, SI~TRANSID"}, false},
        {"duplicates", true, Source::Library, Target::User, false, {}, {"Duplicates Found."},
         {"prepare STOCK 1 rows, SI~TRANSID", "duplicates dialog"}, false},
        {"a package into a user, not now", false, Source::PackageFile, Target::User, true, {mrNo},
         {"Do you want to export to the user BRANCH  now?"}, {"package /in/stock.pkg"}, false},
    };
    // One row is enough: the "1 rows" in the expected calls shows that the walk's result reached
    // the exporter.
    m_log.AllRows = {{"", "si", "TRANSID"}};
    for (const Case &c : cases) {
        TFrmLibTree &w = Open();
        Select("Stock");
        DoubleClick(w.dbgEntryDoc, 0);
        if (c.walk)
            w.btnDepsPlus->click();
        // Cleared after the walk, so that its own entry does not turn up among the calls of the
        // export.
        m_log.Calls.clear();
        m_dialogs.clear();
        m_log.Source = c.source;
        m_log.Target = c.target;
        m_log.Prepared = c.prepared;
        for (TModalResult a : c.answers)
            m_dialogs.answer(a);
        w.btnExport->click();
        EXPECT_EQ(m_dialogs.texts(), c.texts) << c.name;
        EXPECT_EQ(m_log.Calls, c.calls) << c.name;
        // Counted over the fixture's connection, which sees the row only once the window's
        // transaction has been committed.
        EXPECT_EQ(Value("SELECT COUNT(*) FROM CONSTMASTER WHERE VARNAME = 'EXPORTED'"), c.committed ? "1" : "0") << c.name;
        // Each way out of the export, including the refused and the declined ones, must leave no
        // transaction open.
        EXPECT_FALSE(w.Database1.InTransaction()) << c.name;
        // The next case counts from zero again.
        Exec("DELETE FROM CONSTMASTER WHERE VARNAME = 'EXPORTED'");
        delete m_window.data();
    }

    // An unconfirmed export dialog does nothing.
    m_log.Confirm = false;
    TFrmLibTree &w = Open();
    m_dialogs.clear();
    m_log.Calls.clear();
    w.btnExport->click();
    EXPECT_TRUE(m_dialogs.texts().isEmpty());
    EXPECT_TRUE(m_log.Calls.isEmpty());
}

TEST_F(LibraryNavigatorTest, WithoutAUsableLibraryTheWindowSaysSoAndShowsTheRootAlone)
{
    // No data source, and one naming a file without LIBTREE: the error is shown, not left to escape.
    {
        // An empty file name stands for a library that was never set up; the window still has to
        // open, with one message.
        Registry::WriteString(QString::fromLatin1(LibraryDataSourceKey), QString::fromLatin1(DataSourceFileValue), QString());
        Open();
        EXPECT_EQ(m_dialogs.texts(), QStringList{"The library database \"libraryDB\" is not set up."});
        EXPECT_EQ(Tree(), QStringList{"Library[1]"});
        delete m_window.data();
    }
    m_dialogs.clear();
    // The file stays a valid database and lacks only the table, so the error now comes from the
    // query and not from the missing set-up.
    Exec("DROP TABLE LIBTREE");
    Registry::WriteString(QString::fromLatin1(LibraryDataSourceKey), QString::fromLatin1(DataSourceFileValue), m_libFile);
    TFrmLibTree &w = Open();
    // Asserted, not just expected, because the next line reads the first text and the list must
    // not be empty.
    ASSERT_EQ(m_dialogs.texts().size(), 1);
    // The wording is the database's own, so only the table's name is looked for, in either case.
    EXPECT_TRUE(m_dialogs.texts().front().contains("LIBTREE", Qt::CaseInsensitive)) << m_dialogs.texts().front().toStdString();
    EXPECT_EQ(Tree(), QStringList{"Library[1]"});
    // The root's commands stay usable: adding under it reports the database's error as well.
    m_dialogs.clear();
    w.addgroup1->trigger();
    EXPECT_EQ(m_dialogs.texts().size(), 1);
}
