// The "Import from Korvex v6.5" dialog as the implementer uses it, on a real project and DOS source: choosing the
// master to map, closing without a choice, the migration folder typed and remembered by both buttons, and the
// migration run with its progress.
#include "admin/tests/DosFixture.h"

#include "admin/ui/uImportFromDosWindow.h"
#include "designer/OpenDosMaster.h"
#include "designer/UFormwrightDM.h"
#include "designer/ui/DesignServices.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

namespace {

// Drives the import dialog with simulated clicks and keystrokes, then checks its widgets and what
// it left outside itself: the shared OpenDosMaster, the stored default folder and the project's
// tables. Open keeps the window in m_window, and TypeFolder and States work on that window, so
// Open comes first. DefaultDir and Count read the settings and the database instead, so they show
// what was really stored. The last test goes through ShowImportFromDos, which shows the dialog
// modally and hands the choice back in a context.
class ImportFromDosWindowTest : public DosFixture
{
protected:
    void SetUp() override
    {
        DosFixture::SetUp();
        // OpenDosMaster outlives a single test, so it is cleared here and again in TearDown;
        // otherwise one test's choice would be the next one's starting state.
        OpenDosMaster.Clear();
        // Only the target box shows this path; the rows are checked through Project.
        WriteDsnSetting(m_inst.BinPath(), QString::fromLatin1(ProjectDataSourceKey), QString::fromLatin1(DsnKey::DBQ),
                        QStringLiteral("/data/ACME.kvx"));
    }
    void TearDown() override
    {
        // The window was built on the base fixture's Project, so it goes before the base is torn
        // down.
        m_window.reset();
        OpenDosMaster.Clear();
        DosFixture::TearDown();
    }

    // A second call builds the new window before the old one is destroyed, and references returned
    // earlier then dangle. That is why the loop over the cases uses m_window and keeps no
    // reference.
    TfrmImportFromDos &Open(bool dataMode)
    {
        m_window = std::make_unique<TfrmImportFromDos>(Project, m_inst.BinPath(), dataMode);
        m_window->show();
        m_window->activateWindow();
        // Without an active window there is no focus widget, and TypeFolder sends its keys to the
        // focus widget.
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
        return *m_window;
    }
    // Replaces the folder box's text as a person does: click into it, select all, type.
    void TypeFolder(const QString &folder)
    {
        QTest::mouseClick(m_window->edtDos, Qt::LeftButton);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        // The typed text replaces the selection. An empty folder would send no key at all and
        // leave the old text standing.
        QTest::keyClicks(QApplication::focusWidget(), folder);
    }
    static void Click(QPushButton *button) { QTest::mouseClick(button, Qt::LeftButton); }
    QString DefaultDir() const
    {
        return ReadDsnSetting(m_inst.BinPath(), QString::fromLatin1(DosDataSourceKey), QString::fromLatin1(DsnKey::DefaultDir));
    }
    // One number per top-level row, in display order: 0 for a kind not reached, 1 for one that
    // started but did not finish, 2 for one that is done.
    QList<int> States() const
    {
        QList<int> states;
        for (int i = 0; i < m_window->tvwProgress->topLevelItemCount(); ++i)
            states << m_window->tvwProgress->topLevelItem(i)->data(0, TfrmImportFromDos::StateRole).toInt();
        return states;
    }
    int Count(const char *table) const
    {
        return BoundValue(Project, QStringLiteral("select count(*) from ") + QString::fromLatin1(table)).toInt();
    }

    // Owned by the fixture, so result(), Result and the widgets can still be read after a button
    // has closed the dialog.
    std::unique_ptr<TfrmImportFromDos> m_window;
};

TEST_F(ImportFromDosWindowTest, MappingModeChoosesTheMasterAndRemembersTheFolder)
{
    // "Close" answers nothing and leaves the open master and the folder as they were.
    OpenDosMaster = {QStringLiteral("IM"), QStringLiteral("ItemMaster"), QStringLiteral("LocInvDetail"),
                     QStringLiteral("ItMast1"), QStringLiteral("ItMast2"), QStringLiteral("Master")};
    // A copy, because the dialog works on the shared object itself.
    const DosMasterInfo before = OpenDosMaster;
    TfrmImportFromDos &w = Open(false);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Import from Korvex v6.5"));
    EXPECT_TRUE(w.tvwDosMenu->isVisible());
    EXPECT_FALSE(w.tvwProgress->isVisible());
    EXPECT_FALSE(w.bbtnImportData->isVisible());
    EXPECT_EQ(w.edtDos->text(), m_dosDir.path());
    EXPECT_EQ(w.edtTarn->text(), QStringLiteral("/data/ACME.kvx"));
    EXPECT_TRUE(w.edtTarn->isReadOnly());
    // Differs from the stored folder, so a "Close" that saved it would show in DefaultDir below.
    TypeFolder(QStringLiteral("/dos/typed"));
    Click(w.bbtnCancel);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), int(QDialog::Rejected));
    EXPECT_EQ(w.Result, QString());
    EXPECT_EQ(OpenDosMaster.DosKind, before.DosKind);
    EXPECT_EQ(OpenDosMaster.ScreenTable, before.ScreenTable);
    EXPECT_EQ(DefaultDir(), m_dosDir.path());

    // Opened again, "Party Master" is selected; "Open for Mapping" prepares it and stores the folder typed.
    struct Case
    {
        const char *node; // clicked first, or none
        QString answer;
        DosMasterInfo master;
    } cases[] = {
        {nullptr, "Party", {"PM", "PartyMast", "", "PrtMast1", "", "Prt_Mast"}},
        {"Item Master", "itemm", {"IM", "ItemMaster", "LocInvDetail", "ItMast1", "ItMast2", "Master"}},
    };
    // OpenDosMaster is not cleared between passes. The first starts with the item master open and
    // the second with the party master, yet "Party Master" is selected both times: the selection
    // does not follow the open master.
    for (const Case &c : cases) {
        Open(false);
        ASSERT_NE(m_window->tvwDosMenu->currentItem(), nullptr);
        EXPECT_EQ(m_window->tvwDosMenu->currentItem()->text(0), QStringLiteral("Party Master"));
        if (c.node) {
            QTreeWidget *tree = m_window->tvwDosMenu;
            // Without the recursive flag only top-level nodes are searched; value(0) gives null
            // when none matches.
            QTreeWidgetItem *item = tree->findItems(QString::fromLatin1(c.node), Qt::MatchExactly).value(0);
            ASSERT_NE(item, nullptr);
            // visualItemRect is in viewport coordinates, so the click has to go to the viewport
            // and not to the tree.
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
        }
        // Each pass types its own folder, "/dos/Party" and then "/dos/itemm", so the value stored
        // by the first cannot satisfy the second.
        const QString folder = QStringLiteral("/dos/") + c.answer;
        TypeFolder(folder);
        Click(m_window->bbtnOk);
        EXPECT_FALSE(m_window->isVisible());
        EXPECT_EQ(m_window->Result, c.answer);
        const DosMasterInfo &m = OpenDosMaster;
        EXPECT_EQ(QStringList({m.DosKind, m.MasterSaveTable, m.MasterGridTable, m.DosTable, m.DosGridTable, m.ScreenTable}),
                  QStringList({c.master.DosKind, c.master.MasterSaveTable, c.master.MasterGridTable, c.master.DosTable,
                               c.master.DosGridTable, c.master.ScreenTable}))
            << c.node;
        EXPECT_EQ(DefaultDir(), folder);
    }
    EXPECT_EQ(m_dialogs.texts(), QStringList());
}

TEST_F(ImportFromDosWindowTest, TheFolderChoiceStartsAtTheFolderTypedAndFillsTheBox)
{
    TfrmImportFromDos &w = Open(false);
    TypeFolder(QStringLiteral("/dos/start"));
    // The answer is scripted before the click, because the folder choice is over by the time Click
    // returns.
    m_dialogs.answerFolder(QStringLiteral("/dos/picked"));
    Click(w.btnBrowse);
    ASSERT_FALSE(m_dialogs.shown().isEmpty());
    EXPECT_EQ(m_dialogs.shown().last().kind, ScriptedDialogs::Kind::Folder);
    EXPECT_EQ(m_dialogs.shown().last().folder, QStringLiteral("/dos/start"));
    EXPECT_EQ(w.edtDos->text(), QStringLiteral("/dos/picked"));
    // Closing the choice without OK keeps the text.
    m_dialogs.answerFolder(QString());
    Click(w.btnBrowse);
    EXPECT_EQ(w.edtDos->text(), QStringLiteral("/dos/picked"));
}

TEST_F(ImportFromDosWindowTest, DataModeRunsTheMigrationWithItsProgress)
{
    AddMasterTypes();
    MapMasters();
    TfrmImportFromDos &w = Open(true);
    EXPECT_TRUE(w.tvwProgress->isVisible());
    EXPECT_TRUE(w.bbtnImportData->isVisible());
    EXPECT_TRUE(w.sBar->isVisible());
    EXPECT_TRUE(w.Pbar->isVisible());
    EXPECT_FALSE(w.tvwDosMenu->isVisible());
    EXPECT_FALSE(w.bbtnOk->isVisible());
    EXPECT_EQ(w.height(), 355);
    EXPECT_EQ(States(), (QList<int>{0, 0, 0, 0, 0}));

    // A folder without the DOS database: named, the dialog stays, the folder is stored all the same.
    const QString missing = m_dosDir.filePath(QStringLiteral("nothing-here"));
    TypeFolder(missing);
    Click(w.bbtnImportData);
    // Stops the test here if there is no message, since the next check indexes the list.
    ASSERT_EQ(m_dialogs.texts().size(), 1);
    EXPECT_TRUE(m_dialogs.texts()[0].contains(QDir::toNativeSeparators(missing + QStringLiteral("/DOS.db"))))
        << m_dialogs.texts()[0].toStdString();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(DefaultDir(), missing);

    // A kind that fails: the kinds before it are done, it stays running, the dialog stays open.
    m_dialogs.clear();
    // With its map rows renamed to UX, the unit master finds no mapping and its statement comes
    // out empty. It is the second kind, hence the states 2, 1, 0, 0, 0 below.
    ExecBound(Project, QStringLiteral("update DOSTOKORVEXMAP set DosTransType = 'UX' where DosTransType = 'UM'"));
    // The box still holds the missing folder from the run before.
    TypeFolder(m_dosDir.path());
    Click(w.bbtnImportData);
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Unit Master: Sql Statement should not be empty"});
    EXPECT_EQ(States(), (QList<int>{2, 1, 0, 0, 0}));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(DefaultDir(), m_dosDir.path());

    // Mended, the run completes: every kind done, its rows in the project, the dialog closed.
    m_dialogs.clear();
    ExecBound(Project, QStringLiteral("update DOSTOKORVEXMAP set DosTransType = 'UM' where DosTransType = 'UX'"));
    // The failed run had already finished the kind before Unit Master. Emptying LOCM makes the
    // count of 2 below the work of the second run alone.
    ExecBound(Project, QStringLiteral("delete from LOCM"));
    // The folder is not typed again: the dialog stayed open with the right one in its box.
    Click(w.bbtnImportData);
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Completed."});
    EXPECT_EQ(States(), (QList<int>{2, 2, 2, 2, 2}));
    EXPECT_FALSE(w.sBarPanels[1]->text().isEmpty());
    // The bar is back at zero after a completed run, so the states are what tells that it
    // finished.
    EXPECT_EQ(w.Pbar->value(), 0);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), int(QDialog::Accepted));
    EXPECT_EQ(Count("LOCM"), 2);
    EXPECT_EQ(Count("UNIT"), 2);
    EXPECT_EQ(Count("PARTYMAST"), 2);
    EXPECT_EQ(Count("ITEMMASTER"), 3);
    EXPECT_EQ(Count("LOCINVDETAIL"), 2);
}

TEST_F(ImportFromDosWindowTest, TheDesignersServiceAnswersTheChoiceAndFillsTheContextOnlyThen)
{
    // The designer's data module on the project, in the designer's folder.
    m_db.reset();
    const QString cwd = QDir::currentPath();
    // The current directory belongs to the whole process, so it is the project's folder only while
    // the data module is constructed and is put back at once.
    QDir::setCurrent(m_inst.BinPath());
    TFormwrightDM dm;
    QDir::setCurrent(cwd);
    dm.FormwrightDB.SetTemplateFile(m_inst.TemplateFile());
    dm.FormwrightDB.Open(m_file);

    // Presses a button of the modal dialog once it is up.
    auto press = [](const char *button) {
        // Queued before the dialog exists: ShowImportFromDos blocks in its own event loop, and
        // that loop fires the timer. So press must be called before it, once for each showing.
        QTimer::singleShot(0, [button] {
            auto *dialog = qobject_cast<TfrmImportFromDos *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            Click(dialog->findChild<QPushButton *>(QString::fromLatin1(button)));
        });
    };
    TDosConversionContext context;
    // A marker that is no master's kind, so an untouched context can be told from a filled one.
    context.MasterKind = QStringLiteral("XX");
    press("bbtnCancel");
    EXPECT_EQ(ShowImportFromDos(nullptr, false, context), QString());
    EXPECT_EQ(context.MasterKind, QStringLiteral("XX"));
    // No node is clicked, so the answer is the preselected "Party Master", with the same tables as
    // in the mapping test.
    press("bbtnOk");
    EXPECT_EQ(ShowImportFromDos(nullptr, false, context), QStringLiteral("Party"));
    EXPECT_EQ(context.MasterKind, QStringLiteral("PM"));
    EXPECT_EQ(context.TargetMaster1, QStringLiteral("PartyMast"));
    EXPECT_EQ(context.DosScreenTable, QStringLiteral("Prt_Mast"));
    EXPECT_TRUE(context.Chosen());
}

} // namespace
