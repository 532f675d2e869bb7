// The backup utility's window as a person uses it, offscreen: the type-ahead, the pages, the path prompts, a
// backup and a restore driven by clicks, and the program's own start.
#include "VaultFixture.h"

#include "foundation/Version.h"
#include "foundation/uKorvexIni.h"
#include "platform/Clock.h"
#include "platform/ScriptedDialogs.h"
#include "vault/uKorvexVault.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include "testing/TryVerify.h"

#ifndef KORVEX_VAULT_EXE
#error "KORVEX_VAULT_EXE names the program"
#endif

namespace {

// Tests get a shown window from open(), drive it with mouse and key events, and read the outcome
// from its public widgets, from the dialogs recorded in m_dialogs and from the company's files.
class VaultWindowTest : public VaultFixture
{
protected:
    void SetUp() override
    {
        VaultFixture::SetUp();
        // The window's messages and choosers are then answered by the script; a real modal dialog
        // would wait for a person.
        m_dialogs.installAsService();
    }
    // The fixed time is shared by the whole process and would otherwise carry over into the next
    // test.
    void TearDown() override { Clock::reset(); }

    // The window as the program shows it, the company box focused.
    std::unique_ptr<TfrmKorvexVault> open()
    {
        auto w = std::make_unique<TfrmKorvexVault>();
        // Showing the window loads the company list, so the grid can be read once open() returns.
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        w->activateWindow();
        return w;
    }
    // Clicks the tab itself instead of setting the index, so the page changes the way it does for
    // a user.
    static void clickPage(TfrmKorvexVault &w, int page)
    {
        QTabBar *bar = w.pgcKorvexVault->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
    }
    // Needs a current row: without one item() gives null and the text cannot be read.
    static QString selected(TfrmKorvexVault &w)
    {
        return w.sgCompany->item(w.sgCompany->currentRow(), 0)->text();
    }

    ScriptedDialogs m_dialogs;
};

TEST_F(VaultWindowTest, TypeAheadSelectsTheFirstCompanyStartingWithTheText)
{
    auto w = open();
    ASSERT_EQ(w->sgCompany->rowCount(), 3);
    EXPECT_EQ(w->sgCompany->horizontalHeaderItem(1)->text(), "CompanyDesc");
    EXPECT_EQ(w->sgCompany->item(0, 1)->text(), "Abc Traders");
    ASSERT_EQ(QApplication::focusWidget(), w->Ecomp);

    // The text carries over from step to step. "b" finds BETA, a backspace empties the box and
    // gives ABC, "ac" gives ACME. Two backspaces and "AB" show that case is ignored, "  beT" that
    // leading blanks are. The last step makes it "  beTx", which matches nothing, so BETA stays
    // selected.
    const std::pair<const char *, const char *> steps[] = {
        {"b", "BETA"}, {"\b", "ABC"}, {"ac", "ACME"}, {"\b\bAB", "ABC"}, {"\b\b  beT", "BETA"}, {"x", "BETA"},
    };
    for (const auto &[keys, company] : steps) {
        for (const char *k = keys; *k; ++k) {
            // A "\b" in the steps stands for the Backspace key. Keys go to whichever widget has
            // the focus, so the test also fails if selecting a row takes the focus from the box.
            if (*k == '\b')
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
            else
                QTest::keyClicks(QApplication::focusWidget(), QString(QChar(*k)));
        }
        EXPECT_EQ(selected(*w), company) << keys;
    }
}

TEST_F(VaultWindowTest, PagesMoveTheCompanyPanelAndSetTheLabels)
{
    auto w = open();
    EXPECT_EQ(w->windowTitle(), "Backup / Restore");
    EXPECT_EQ(w->pnlCompany->parentWidget(), w->tsBackup);
    EXPECT_EQ(w->lblSteps->text(), "1. Select the company       2. Select Backup Path       3. Click OK");
    EXPECT_FALSE(w->rgRestoreOptions->isVisible());

    clickPage(*w, 1);
    EXPECT_EQ(w->pnlCompany->parentWidget(), w->tsRestore);
    // Qt hides a widget when its parent changes, so this fails if the page change does not show
    // the panel again.
    EXPECT_TRUE(w->pnlCompany->isVisible());
    EXPECT_EQ(w->lblOperation->text(), "Restore");
    EXPECT_EQ(w->lblSteps->text(), "1. Select the company       2. Select Restore Path      3. Click OK");
    EXPECT_FALSE(w->rgRestoreOptions->isVisible());

    // And back again: the panel must move in both directions, not just leave its first page.
    clickPage(*w, 0);
    EXPECT_EQ(w->pnlCompany->parentWidget(), w->tsBackup);
    EXPECT_TRUE(w->pnlCompany->isVisible());
    EXPECT_EQ(w->lblOperation->text(), "Backup");
    EXPECT_EQ(w->lblSteps->text(), "1. Select the company       2. Select Backup Path       3. Click OK");
}

TEST_F(VaultWindowTest, EmptyPathsAskForThemAndOpenTheDialogs)
{
    auto w = open();
    // Answers are queued before the click, because the dialogs open and close while the click is
    // being handled.
    m_dialogs.answerFolder(m_backups.path());
    QTest::mouseClick(w->bbBackupOk, Qt::LeftButton);
    // The message comes first, then the folder choice, from a single click on OK.
    ASSERT_EQ(m_dialogs.shown().size(), 2);
    EXPECT_EQ(m_dialogs.shown()[0].text, "Please select backup path.");
    EXPECT_EQ(m_dialogs.shown()[1].kind, ScriptedDialogs::Kind::Folder);
    EXPECT_EQ(w->edtBackupPath->text(), m_backups.path());

    // A folder choice closed without OK keeps the path.
    m_dialogs.answerFolder("");
    QTest::mouseClick(w->btnBrowseBackupPath, Qt::LeftButton);
    // The chooser starts in the folder already in the box.
    EXPECT_EQ(m_dialogs.shown().last().folder, m_backups.path());
    EXPECT_EQ(w->edtBackupPath->text(), m_backups.path());

    clickPage(*w, 1);
    // The row typed here decides the company named in the file filter below.
    QTest::keyClicks(w->Ecomp, "acm");
    m_dialogs.clear();
    m_dialogs.answerFile("");
    QTest::mouseClick(w->bbBackupOk, Qt::LeftButton);
    ASSERT_EQ(m_dialogs.shown().size(), 2);
    EXPECT_EQ(m_dialogs.shown()[0].text, "Please select restore file.");
    EXPECT_EQ(m_dialogs.shown()[1].kind, ScriptedDialogs::Kind::OpenFile);
    // The "?" stands for the blanks around "On", so "ACME On 1-1-2024 Time=1-1-1.zip" passes.
    // Three spellings of the extension are listed.
    EXPECT_EQ(m_dialogs.shown()[1].filter, "ACME Company's Backup Files|ACME?On?*.zip;ACME?On?*.Zip;ACME?On?*.ZIP");

    // A file whose name has no " On " is refused, and the file dialog opens again.
    m_dialogs.clear();
    m_dialogs.answerFile(m_backups.filePath("ABC.zip"));
    QTest::mouseClick(w->btnBrowseRestorePath, Qt::LeftButton);
    m_dialogs.answerFile("");
    QTest::mouseClick(w->bbBackupOk, Qt::LeftButton);
    // The first entry is the browse click; the other two come from OK. No question about
    // overwriting appears, so the refusal comes before it.
    EXPECT_EQ(m_dialogs.texts(), (QStringList{"Restore From", "Company not present in the list.", "Restore From"}));
    EXPECT_TRUE(w->isVisible());
}

TEST_F(VaultWindowTest, BackupAndRestoreDrivenByClicks)
{
    Clock::setFixed(QDateTime(QDate(2024, 2, 3), QTime(9, 5, 7)));
    // Day, month and time parts carry no leading zeros: 3 February 2024, 09:05:07 gives "3-2-2024
    // Time=9-5-7".
    const QString file = m_backups.filePath("ABC On 3-2-2024 Time=9-5-7.zip");
    {
        auto w = open();
        // A failed backup step shows its message and keeps the window.
        writeFile(m_backups.filePath("plain"), "x");
        // A plain file chosen as the folder: no working folder can be made inside it, which makes
        // the backup fail.
        m_dialogs.answerFolder(m_backups.filePath("plain"));
        QTest::mouseClick(w->btnBrowseBackupPath, Qt::LeftButton);
        QTest::mouseClick(w->bbBackupOk, Qt::LeftButton);
        ASSERT_EQ(m_dialogs.texts().size(), 2);
        EXPECT_TRUE(m_dialogs.texts()[1].startsWith("No temporary folder in ")) << m_dialogs.texts()[1].toStdString();
        EXPECT_TRUE(w->isVisible());

        m_dialogs.clear();
        m_dialogs.answerFolder(m_backups.path());
        QTest::mouseClick(w->btnBrowseBackupPath, Qt::LeftButton);
        QTest::mouseClick(w->bbBackupOk, Qt::LeftButton);
        EXPECT_EQ(m_dialogs.texts(), (QStringList{"Directory ", "Backup completed: " + file}));
        EXPECT_TRUE(w->isVisible()) << "the window stays for a restore";
        // The exact listing shows that neither the failed nor the successful backup left working
        // files behind.
        EXPECT_EQ(entriesOf(m_backups.path()), (QStringList{"ABC On 3-2-2024 Time=9-5-7.zip", "plain"}));
    }
    // Leaves row 1 alone, so a restore can be told from no restore: "1" before, "1", "2", "3"
    // after.
    execFile(m_abc, "DELETE FROM VAULTROWS WHERE n > 1");

    auto w = open();
    clickPage(*w, 1);
    QTest::keyClicks(w->Ecomp, "be");   // the grid's selection plays no part in a restore
    m_dialogs.clear();
    m_dialogs.answerFile(file);
    QTest::mouseClick(w->btnBrowseRestorePath, Qt::LeftButton);
    EXPECT_EQ(w->edtRestorePath->text(), file);
    // With No as the answer the company must keep its single row and the window must stay open.
    m_dialogs.answer(mrNo);
    QTest::mouseClick(w->bbBackupOk, Qt::LeftButton);
    EXPECT_EQ(rowsOf(m_abc), QStringList{"1"});
    EXPECT_TRUE(w->isVisible());

    m_dialogs.answer(mrYes);
    QTest::mouseClick(w->bbBackupOk, Qt::LeftButton);
    // mid(1) skips the file dialog of the browse click; the question appears twice because OK was
    // clicked twice.
    EXPECT_EQ(m_dialogs.texts().mid(1), (QStringList{"Do you want overwrite the data?", "Do you want overwrite the data?",
                                                     "Restore completed."}));
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(rowsOf(m_abc), (QStringList{"1", "2", "3"}));
}

// The window opens centred; a typed backup folder is taken; a listed company without its database
// file is named with the file, and nothing is written; the restore's "..." opens where the last file was chosen.
TEST_F(VaultWindowTest, ATypedFolderAMissingCompanyFileAndTheRestoreFolder)
{
    auto w = open();
    const QRect area = w->screen()->availableGeometry();
    // Centres are whole pixels, so rounding may shift them by one in each direction, 1 + 1 = 2 in
    // this measure.
    EXPECT_LE((w->frameGeometry().center() - area.center()).manhattanLength(), 2);

    QTest::keyClicks(w->Ecomp, "acm");
    ASSERT_EQ(selected(*w), "ACME");
    QTest::mouseClick(w->edtBackupPath, Qt::LeftButton);
    QTest::keyClicks(w->edtBackupPath, m_backups.path());
    QTest::mouseClick(w->bbBackupOk, Qt::LeftButton);
    EXPECT_EQ(m_dialogs.texts(),
              QStringList{"The database file of company ACME is missing: " + QDir::toNativeSeparators(m_inst.CompanyFile("ACME"))});
    EXPECT_TRUE(entriesOf(m_backups.path()).isEmpty());
    // The failed backup must not create the missing database as an empty file either.
    EXPECT_FALSE(QFileInfo::exists(m_inst.CompanyFile("ACME")));
    EXPECT_TRUE(w->isVisible());

    // The typed folder is where a backup goes.
    m_dialogs.clear();
    // Selects the old text so that "abc" replaces "acm" instead of being added to it.
    QTest::keyClick(w->Ecomp, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w->Ecomp, "abc");
    QTest::mouseClick(w->bbBackupOk, Qt::LeftButton);
    ASSERT_EQ(m_dialogs.texts().size(), 1);
    // The clock is not fixed here, so just the start of the file name can be compared.
    EXPECT_TRUE(m_dialogs.texts()[0].startsWith("Backup completed: " + m_backups.path() + "/ABC On ")) << m_dialogs.texts()[0].toStdString();
    EXPECT_EQ(entriesOf(m_backups.path()).size(), 1);

    clickPage(*w, 1);
    m_dialogs.clear();
    // The file need not exist: browsing merely puts its path into the box.
    const QString elsewhere = m_work.filePath("ABC On 1-1-2024 Time=1-1-1.zip");
    m_dialogs.answerFile(elsewhere);
    QTest::mouseClick(w->btnBrowseRestorePath, Qt::LeftButton);
    m_dialogs.answerFile("");
    QTest::mouseClick(w->btnBrowseRestorePath, Qt::LeftButton);
    ASSERT_EQ(m_dialogs.shown().size(), 2);
    EXPECT_EQ(m_dialogs.shown()[0].folder, m_backups.path()) << "at first, the backup folder";
    EXPECT_EQ(m_dialogs.shown()[1].folder, m_work.path()) << "then the folder of the file chosen";
    EXPECT_EQ(w->edtRestorePath->text(), elsewhere);
}

TEST_F(VaultWindowTest, AnUnconfiguredRootEndsTheProgram)
{
    WriteDataSourceFile(QString());
    // open() is not used here, as it handles events while it waits and would let the queued close
    // run early.
    auto w = std::make_unique<TfrmKorvexVault>();
    w->show();
    EXPECT_EQ(m_dialogs.texts(), QStringList{"The installation root is not configured."});
    // The close is queued, so the window is still visible after show() and goes once events are
    // handled.
    KORVEX_TRY_VERIFY(!w->isVisible());
}

// Runs the real program as a process of its own and needs no fixture, as the answer depends on no
// installation.
TEST(VaultProgram, VersionIsAnsweredBeforeAnyWindow)
{
    QProcess p;
    p.start(QStringLiteral(KORVEX_VAULT_EXE), {"--version"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), KorvexVersion);
}

} // namespace
