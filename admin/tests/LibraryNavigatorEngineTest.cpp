// The library navigator with the real engines and the real "Import From User" dialog, worked with the mouse and
// the keyboard: a project imported into an item with the import password (and not with a wrong one), and the
// dependencies of a picked document resolved from the imported group.
#include "LibraryFixture.h"

#include "admin/UImportLib.h"
#include "admin/uKorvexDependencies.h"
#include "admin/uKorvexExport.h"
#include "admin/ui/UserPass.h"
#include "admin/ui/uExport.h"
#include "admin/ui/uExportUserAction.h"
#include "designer/DesignerKeys.h"
#include "designer/UFormwrightDM.h"
#include "designer/ui/TreeView.h"
#include "platform/CompanyFile.h"
#include "platform/Registry.h"
#include "testing/BoundSql.h"

#include <QApplication>
#include <QComboBox>
#include <QRadioButton>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Names the connection on which the tests read the library file directly, so an assertion sees the
// stored rows and not what the window displays.
const QString Check = QStringLiteral("LibCheck");

// Fixture that drives a live navigator window. SetUp fills the library and opens the window on the
// item "Stores", the helpers work its buttons and modal dialogs with simulated input, and the
// tests then compare the message texts, the widgets and the rows read through Check.
class LibraryNavigatorEngineTest : public LibraryTest
{
protected:
    // The order counts: the documents, the library node, the registry entry and the service
    // factories are all in place before the window is built and activated.
    void SetUp() override
    {
        LibraryTest::SetUp();
        SaveDocument(stockFile, QStringLiteral("SI"), QStringLiteral("Stock issue"), QStringLiteral("SIMAIN"));
        SaveDocument(stockFile, QStringLiteral("SR"), QStringLiteral("Stock receipt"), QStringLiteral("SRMAIN"));
        // This link is what makes SI depend on SR. The dependency tree later shows SR one level
        // below SI because of this row.
        ExecOn(stockFile, QStringLiteral("INSERT INTO LINKENTRYDOC (LinkentryDocid, LinkdefName, SourceTransid, TargetTransid) "
                                         "VALUES (11, 'to receipt', 'SI', 'SR')"));
        check = inst.Connect(Check, libraryFile);
        // No USERNAME is given here, so node 1 starts without a group. The import test relies on
        // that when it checks that a refused import leaves the column empty.
        ExecBound(Check, QStringLiteral("INSERT INTO LIBTREE (NODEID, PARENTNODEID, CAPTION, NODELEVEL) VALUES (1, 420, 'Stores', 1)"));
        Registry::CreateKey(QString::fromLatin1(LibraryDataSourceKey));
        Registry::WriteString(QString::fromLatin1(LibraryDataSourceKey), QString::fromLatin1(DataSourceFileValue), libraryFile);
        dm = std::make_unique<TFormwrightDM>();
        TLibraryServices &services = BuilderServices().Library;
        // Each factory hands its caller a fresh object through a unique_ptr, so nothing carries
        // over from one import or export to the next.
        services.CreateImportLib = [] { return std::make_unique<TLibraryImport>(); };
        services.CreateDependencies = [] { return std::make_unique<TKorvexDependencyResolver>(); };
        services.ShowUserPass = ShowUserPassDialog;
        services.CreateExport = [] { return std::make_unique<TKorvexExporter>(); };
        services.ShowExport = ShowExportDialog;
        services.ShowExportUserAction = ShowExportUserActionDialog;
        // The window gets only a raw pointer to dm, so dm has to outlive it. TearDown keeps that
        // order.
        window = new TFrmLibTree(dm.get());
        window->show();
        window->FormActivate();
        // front() needs a match, so the tree must already hold "Stores" at this point. The
        // recursive flag finds the item below the top level, and making it current gives the
        // import its target.
        window->TreeView1->setCurrentItem(window->TreeView1->findItems(QStringLiteral("Stores"), Qt::MatchExactly | Qt::MatchRecursive).front());
    }

    // Undoes SetUp in reverse. The window goes first because it holds the raw dm pointer, and if
    // it is already gone the QPointer is null and the delete does nothing.
    void TearDown() override
    {
        delete window.data();
        // The services outlive a single test, so they are put back to their defaults to keep these
        // factories out of the next one.
        BuilderServices().Library = {};
        dm.reset();
        check.reset();
        LibraryTest::TearDown();
    }

    // Clicks "Import" and works "Import From User" as a person: the user name, a click into the password box,
    // the password, OK; then Cancel when the dialog is still open. Answers the messages shown while it was open.
    QStringList ImportWith(const QString &user, const QString &password)
    {
        QStringList shownWhileOpen;
        // Stays false if the timer found no import dialog, which turns a click that opened nothing
        // into a failure instead of an empty list of messages.
        bool seen = false;
        // Queued before the click on Import, because that click does not return while the modal
        // dialog is open. The dialog's own event loop then runs this block.
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<TFrmUserPass *>(QApplication::activeModalWidget());
            if (!d)
                return;
            seen = true;
            EXPECT_EQ(d->windowTitle(), "Import From User");
            // Keys are sent to whichever widget has the focus, so typing waits up to five seconds
            // for the user name box to receive it. This also checks that the dialog starts in that
            // box.
            EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == d->edtUserName; }, 5000));
            QTest::keyClicks(QApplication::focusWidget(), user);
            QTest::mouseClick(d->edtPassWord, Qt::LeftButton);
            QTest::keyClicks(QApplication::focusWidget(), password);
            EXPECT_EQ(d->edtPassWord->echoMode(), QLineEdit::Password);
            QTest::mouseClick(d->btnOk, Qt::LeftButton);
            // Copied after OK and before any Cancel. The list holds everything collected since the
            // last dialogs.clear(), so a caller that expects only its own messages has to clear
            // first.
            shownWhileOpen = dialogs.texts();
            // A refused password leaves the dialog open. Without this Cancel the click on Import
            // would never return and the test would hang.
            if (d->isVisible())
                QTest::mouseClick(d->btnCancel, Qt::LeftButton);
        });
        QTest::mouseClick(window->btnImport, Qt::LeftButton);
        EXPECT_TRUE(seen);
        return shownWhileOpen;
    }

    // Runs the action while a timer works each modal window that comes up through its drive (by class name);
    // answers the windows seen, in order.
    QStringList WhileModal(const std::function<void()> &action, const QHash<QString, std::function<void(QDialog &)>> &drives)
    {
        QStringList seen;
        // Remembers the window driven last, so that later ticks do not work it a second time. As a
        // QPointer it turns null when that window is deleted, and a new dialog at the same address
        // is still driven.
        QPointer<QWidget> driven;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            // A window that is not active yet is left for a later tick, because clicks and keys
            // need it to have the focus.
            if (!modal || modal == driven || !modal->isActiveWindow())
                return;
            driven = modal;
            const QString name = modal->objectName();
            seen << name;
            // A window without a drive is only recorded. A drive for anything but TfrmExport has
            // to close its window itself, or action() stays blocked.
            if (drives.contains(name))
                drives.value(name)(*modal);
            // Closes an export dialog that its drive left open, for instance after a refused OK,
            // so that the action can return.
            if (modal->isVisible() && name == u"TfrmExport")
                modal->reject();
        });
        timer.start(10);
        action();
        timer.stop();
        return seen;
    }

    // Imports STOCK into the item as the library's group, picks SI and walks its dependencies.
    void ImportAndPick()
    {
        ImportWith(QStringLiteral("stock"), QStringLiteral("zqk"));
        QTableWidget *grid = window->dbgEntryDoc;
        // Row 0, column 1 holds the document's Transid, here SI. visualItemRect answers in
        // viewport coordinates, which is why the events go to the viewport and not to the grid.
        const QPoint at = grid->visualItemRect(grid->item(0, 1)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseClick(window->btnDepsPlus, Qt::LeftButton);
        // Drops the messages of the import and the pick, so a test that follows compares only
        // those of its own export.
        dialogs.clear();
    }

    std::unique_ptr<TDatabase> check;
    std::unique_ptr<TFormwrightDM> dm;
    QPointer<TFrmLibTree> window;
};

// Flattens the tree into one string per item, parents before children, with two blanks for each
// level. An item at depth 2 such as SR becomes "    SR  -  Stock receipt", so one list comparison
// checks both text and nesting.
QStringList Lines(QTreeWidget *tree)
{
    QStringList lines;
    // Held in a std::function because the lambda calls itself by name.
    std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *item, int depth) {
        lines << QString(depth * 2, u' ') + item->text(0);
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i), 0);
    return lines;
}

} // namespace

// Tries a wrong password first and the right one afterwards on the same item, which also shows
// that a refused attempt does not block a later one.
TEST_F(LibraryNavigatorEngineTest, AProjectIsImportedWithTheImportPasswordOnlyAndItsDependenciesResolve)
{
    // A wrong password keeps the dialog open; cancelled, nothing is imported.
    EXPECT_EQ(ImportWith(QStringLiteral("stock"), QStringLiteral("open")), QStringList{"Wrong Pass Word"});
    EXPECT_EQ(BoundValue(Check, QStringLiteral("SELECT COUNT(*) FROM TRANSDEFMASTER")).toInt(), 0);
    // COALESCE turns the NULL of an item without a group into an empty string, so the comparison
    // works for both.
    EXPECT_EQ(BoundValue(Check, QStringLiteral("SELECT COALESCE(USERNAME, '') FROM LIBTREE WHERE NODEID = 1")).toString(), "");

    dialogs.clear();
    // The password is typed with a blank on either side and is still accepted. The user name goes
    // in as "stock" and is stored as STOCK, as the checks below show.
    EXPECT_TRUE(ImportWith(QStringLiteral("stock"), QStringLiteral(" zqk ")).isEmpty());
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(BoundTexts(Check, QStringLiteral("SELECT GROUPID, Transid FROM TRANSDEFMASTER ORDER BY Transid")),
              (QStringList{"STOCK|SI", "STOCK|SR"}));
    EXPECT_EQ(BoundValue(Check, QStringLiteral("SELECT USERNAME FROM LIBTREE WHERE NODEID = 1")).toString(), "STOCK");

    // The grid lists the group's documents; a double click picks SI, "Dependencies +" resolves it.
    QTableWidget *grid = window->dbgEntryDoc;
    // These are ASSERTs because the lines after them dereference the first cell.
    ASSERT_EQ(grid->rowCount(), 2);
    ASSERT_EQ(grid->item(0, 1)->text(), "SI");
    ASSERT_FALSE(grid->isHidden());
    const QPoint at = grid->visualItemRect(grid->item(0, 1)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(window->lstEntryDoc->count(), 1);
    QTest::mouseClick(window->btnDepsPlus, Qt::LeftButton);
    // "Dependencies +" follows the link from SI to SR, while the plain button below lists the
    // picked document alone.
    EXPECT_EQ(Lines(window->tvwDep), (QStringList{"Dependencies", "  SI  -  Stock issue", "    SR  -  Stock receipt"}));
    QTest::mouseClick(window->btnDeps, Qt::LeftButton);
    EXPECT_EQ(Lines(window->tvwDep), (QStringList{"Dependencies", "  SI  -  Stock issue"}));
}

// Looks at the export dialog with nothing imported or picked, then presses OK without a file to
// see the request for one.
TEST_F(LibraryNavigatorEngineTest, TheExportDialogListsTheUsersAndAPackageGoesIntoAUserOnly)
{
    QStringList users;
    // Each flag starts at the opposite of its expected value, so a drive that never ran fails the
    // checks at the end.
    bool toUser = false, toFileEnabled = true, browseEnabled = false;
    const QStringList seen = WhileModal([&] { QTest::mouseClick(window->btnExport, Qt::LeftButton); },
                                        {{"TfrmExport", [&](QDialog &d) {
                                              auto &e = static_cast<TfrmExport &>(d);
                                              for (int i = 0; i < e.cmbUsers->count(); ++i)
                                                  users << e.cmbUsers->itemText(i);
                                              EXPECT_EQ(e.cmbUsers->currentIndex(), -1);
                                              QTest::mouseClick(e.rbtnToFile, Qt::LeftButton);
                                              EXPECT_TRUE(e.btnToBrowse->isEnabled());
                                              // Taking the source from a file moves the target
                                              // over to a user, disables the file target and swaps
                                              // which browse button is usable.
                                              QTest::mouseClick(e.rbtnFromFile, Qt::LeftButton);
                                              toUser = e.rbtnToUser->isChecked();
                                              toFileEnabled = e.rbtnToFile->isEnabled();
                                              browseEnabled = e.btnFromBrowse->isEnabled() && !e.btnToBrowse->isEnabled();
                                              // OK without a chosen file only shows a message. The
                                              // dialog has to stay open, and the drive then
                                              // cancels it.
                                              QTest::mouseClick(e.bbtnOk, Qt::LeftButton);
                                              EXPECT_TRUE(e.isVisible());
                                              QTest::mouseClick(e.bbtnCancel, Qt::LeftButton);
                                          }}});
    EXPECT_EQ(seen, QStringList{"TfrmExport"});
    EXPECT_EQ(users, (QStringList{"BILLS", "STOCK"}));
    EXPECT_TRUE(toUser);
    EXPECT_FALSE(toFileEnabled);
    EXPECT_TRUE(browseEnabled);
    EXPECT_EQ(dialogs.texts(), QStringList{"Please Select 'Export From' File"});
}

// Exports SI into a user that already has an SI, three times: renamed but postponed, renamed to
// another taken value, and finally renamed and saved.
TEST_F(LibraryNavigatorEngineTest, DuplicatesAreResolvedInTheirDialogAndTheExportRunsFromThere)
{
    // BL serves later as a new value that is also taken. The SI below it has another description,
    // so the final check can tell the two documents apart.
    SaveDocument(billsFile, QStringLiteral("BL"), QStringLiteral("Bill"), QStringLiteral("BLMAIN"));
    SaveDocument(billsFile, QStringLiteral("SI"), QStringLiteral("Issue of bills"), QStringLiteral("BIMAIN"));
    ImportAndPick();
    // Export to BILLS, which holds SI: the duplicates dialog opens; the value changed to SJ; not now.
    const auto exportTo = [&](const QString &newValue) {
        return WhileModal([&] { QTest::mouseClick(window->btnExport, Qt::LeftButton); },
                          {{"TfrmExport", [&](QDialog &d) {
                                auto &e = static_cast<TfrmExport &>(d);
                                e.cmbUsers->setFocus();
                                // Typing B in the closed combo box selects BILLS, the only user
                                // that starts with that letter.
                                QTest::keyClick(e.cmbUsers, Qt::Key_B);
                                QTest::mouseClick(e.bbtnOk, Qt::LeftButton);
                            }},
                           {"TfrmExportUserAction", [&](QDialog &d) {
                                auto &u = static_cast<TfrmExportUserAction &>(d);
                                EXPECT_EQ(u.windowTitle(), "Duplicates Found");
                                EXPECT_EQ(u.lstDuplicates->count(), 1);
                                EXPECT_EQ(u.edFieldName->text(), "TRANSID");
                                EXPECT_EQ(u.edValue->text(), "SI");
                                // Overwrite keeps no value typed before it.
                                QTest::mouseClick(u.edNewFieldValue, Qt::LeftButton);
                                QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("XX"));
                                // A radio button takes a click on its mark or its text.
                                QTest::mouseClick(u.rbOverwrite, Qt::LeftButton, {}, QPoint(6, u.rbOverwrite->height() / 2));
                                EXPECT_TRUE(u.edNewFieldValue->text().isEmpty());
                                EXPECT_FALSE(u.edNewFieldValue->isEnabled());
                                QTest::mouseClick(u.rbChange, Qt::LeftButton, {}, QPoint(6, u.rbChange->height() / 2));
                                QTest::mouseClick(u.edNewFieldValue, Qt::LeftButton);
                                QTest::keyClicks(QApplication::focusWidget(), newValue);
                                QTest::mouseClick(u.btnTakeAction, Qt::LeftButton);
                                // The dialog is still open when the new value is a duplicate too,
                                // as with BL, and has to be cancelled for the export click to
                                // return.
                                if (u.isVisible())
                                    QTest::mouseClick(u.cmdCancel, Qt::LeftButton);
                            }}});
    };
    // Answers are used up in order and only by questions. "Duplicates Found." comes between these
    // two and takes none.
    dialogs.answer(mrYes);   // the export user is correct
    dialogs.answer(mrNo);    // not now
    EXPECT_EQ(exportTo(QStringLiteral("SJ")), (QStringList{"TfrmExport", "TfrmExportUserAction"}));
    EXPECT_EQ(dialogs.texts(), (QStringList{"'BILLS'.  Is the Export user correct?", "Duplicates Found.",
                                            "Do you want to export to the user BILLS  now?"}));
    // SI and what it needs (SR through its link) stay staged.
    EXPECT_EQ(BoundTexts(Check, QStringLiteral("SELECT Transid FROM TEMPTRANSDEFMASTER ORDER BY 1")), (QStringList{"SJ", "SR"}));
    // Postponing the export must not leave a transaction open on the window's connection.
    EXPECT_FALSE(window->Database1.InTransaction());

    // A value the target holds stays a duplicate; then SJ, exported and saved.
    dialogs.clear();
    // One answer is enough here, since the run ends at the second duplicate message and never asks
    // whether to export.
    dialogs.answer(mrYes);
    EXPECT_EQ(exportTo(QStringLiteral("BL")), (QStringList{"TfrmExport", "TfrmExportUserAction"}));
    // mid(1) skips the question about the export user, which the first round has already checked.
    EXPECT_EQ(dialogs.texts().mid(1), (QStringList{"Duplicates Found.", "Duplicates Found again."}));
    dialogs.clear();
    // The three answers confirm the user, start the export and save the changes.
    for (TModalResult a : {mrYes, mrYes, mrYes})
        dialogs.answer(a);
    exportTo(QStringLiteral("SJ"));
    EXPECT_EQ(dialogs.texts().mid(1), (QStringList{"Duplicates Found.", "Do you want to export to the user BILLS  now?",
                                                   "Do you want to save changes?", "Exported Successfully"}));
    auto bills = inst.Connect(QStringLiteral("Bills"), billsFile);
    // The SI of BILLS keeps its own description, the imported one arrives as SJ, and SR comes
    // along as its dependency.
    EXPECT_EQ(BoundTexts(QStringLiteral("Bills"), QStringLiteral("SELECT Transid, TransDesc FROM TRANSDEFMASTER ORDER BY 1")),
              (QStringList{"BL|Bill", "SI|Issue of bills", "SJ|Stock issue", "SR|Stock receipt"}));
}
