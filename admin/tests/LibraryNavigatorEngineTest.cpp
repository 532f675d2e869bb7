// The library navigator with the real engines and the real "Import From User" dialog, worked with the mouse and
// the keyboard: a project imported into an item with the import password (and not with a wrong one), and the
// dependencies of a picked document resolved from the imported group.
#include "LibraryFixture.h"

#include "admin/UImportLib.h"
#include "admin/uKorvexDependencies.h"
#include "admin/ui/UserPass.h"
#include "designer/DesignerKeys.h"
#include "designer/UFormwrightDM.h"
#include "designer/ui/TreeView.h"
#include "platform/CompanyFile.h"
#include "platform/Registry.h"
#include "testing/BoundSql.h"

#include <QApplication>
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

const QString Check = QStringLiteral("LibCheck");

class LibraryNavigatorEngineTest : public LibraryTest
{
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        SaveDocument(stockFile, QStringLiteral("SI"), QStringLiteral("Stock issue"), QStringLiteral("SIMAIN"));
        SaveDocument(stockFile, QStringLiteral("SR"), QStringLiteral("Stock receipt"), QStringLiteral("SRMAIN"));
        ExecOn(stockFile, QStringLiteral("INSERT INTO LINKENTRYDOC (LinkentryDocid, LinkdefName, SourceTransid, TargetTransid) "
                                         "VALUES (11, 'to receipt', 'SI', 'SR')"));
        check = inst.Connect(Check, libraryFile);
        ExecBound(Check, QStringLiteral("INSERT INTO LIBTREE (NODEID, PARENTNODEID, CAPTION, NODELEVEL) VALUES (1, 420, 'Stores', 1)"));
        Registry::CreateKey(QString::fromLatin1(LibraryDataSourceKey));
        Registry::WriteString(QString::fromLatin1(LibraryDataSourceKey), QString::fromLatin1(DataSourceFileValue), libraryFile);
        dm = std::make_unique<TFormwrightDM>();
        TLibraryServices &services = BuilderServices().Library;
        services.CreateImportLib = [] { return std::make_unique<TLibraryImport>(); };
        services.CreateDependencies = [] { return std::make_unique<TKorvexDependencyResolver>(); };
        services.ShowUserPass = ShowUserPassDialog;
        window = new TFrmLibTree(dm.get());
        window->show();
        window->FormActivate();
        window->TreeView1->setCurrentItem(window->TreeView1->findItems(QStringLiteral("Stores"), Qt::MatchExactly | Qt::MatchRecursive).front());
    }

    void TearDown() override
    {
        delete window.data();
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
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<TFrmUserPass *>(QApplication::activeModalWidget());
            if (!d)
                return;
            seen = true;
            EXPECT_EQ(d->windowTitle(), "Import From User");
            EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == d->edtUserName; }, 5000));
            QTest::keyClicks(QApplication::focusWidget(), user);
            QTest::mouseClick(d->edtPassWord, Qt::LeftButton);
            QTest::keyClicks(QApplication::focusWidget(), password);
            EXPECT_EQ(d->edtPassWord->echoMode(), QLineEdit::Password);
            QTest::mouseClick(d->btnOk, Qt::LeftButton);
            shownWhileOpen = dialogs.texts();
            if (d->isVisible())
                QTest::mouseClick(d->btnCancel, Qt::LeftButton);
        });
        QTest::mouseClick(window->btnImport, Qt::LeftButton);
        EXPECT_TRUE(seen);
        return shownWhileOpen;
    }

    std::unique_ptr<TDatabase> check;
    std::unique_ptr<TFormwrightDM> dm;
    QPointer<TFrmLibTree> window;
};

QStringList Lines(QTreeWidget *tree)
{
    QStringList lines;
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

TEST_F(LibraryNavigatorEngineTest, AProjectIsImportedWithTheImportPasswordOnlyAndItsDependenciesResolve)
{
    // A wrong password keeps the dialog open; cancelled, nothing is imported.
    EXPECT_EQ(ImportWith(QStringLiteral("stock"), QStringLiteral("open")), QStringList{"Wrong Pass Word"});
    EXPECT_EQ(BoundValue(Check, QStringLiteral("SELECT COUNT(*) FROM TRANSDEFMASTER")).toInt(), 0);
    EXPECT_EQ(BoundValue(Check, QStringLiteral("SELECT COALESCE(USERNAME, '') FROM LIBTREE WHERE NODEID = 1")).toString(), "");

    dialogs.clear();
    EXPECT_TRUE(ImportWith(QStringLiteral("stock"), QStringLiteral(" zqk ")).isEmpty());
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(BoundTexts(Check, QStringLiteral("SELECT GROUPID, Transid FROM TRANSDEFMASTER ORDER BY Transid")),
              (QStringList{"STOCK|SI", "STOCK|SR"}));
    EXPECT_EQ(BoundValue(Check, QStringLiteral("SELECT USERNAME FROM LIBTREE WHERE NODEID = 1")).toString(), "STOCK");

    // The grid lists the group's documents; a double click picks SI, "Dependencies +" resolves it.
    QTableWidget *grid = window->dbgEntryDoc;
    ASSERT_EQ(grid->rowCount(), 2);
    ASSERT_EQ(grid->item(0, 1)->text(), "SI");
    ASSERT_FALSE(grid->isHidden());
    const QPoint at = grid->visualItemRect(grid->item(0, 1)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(window->lstEntryDoc->count(), 1);
    QTest::mouseClick(window->btnDepsPlus, Qt::LeftButton);
    EXPECT_EQ(Lines(window->tvwDep), (QStringList{"Dependencies", "  SI  -  Stock issue", "    SR  -  Stock receipt"}));
    QTest::mouseClick(window->btnDeps, Qt::LeftButton);
    EXPECT_EQ(Lines(window->tvwDep), (QStringList{"Dependencies", "  SI  -  Stock issue"}));
}
