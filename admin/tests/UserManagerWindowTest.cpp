// The Access Control window on a real company, driven as a person drives it: clicks on tree items and state
// images, the pop-up menus, renaming with F2, drops, the Set Password dialog and closing.
#include "RightsFixture.h"
#include "RuntimeRoad.h"

#include "admin/ui/uFrmSetPassword.h"
#include "admin/ui/ufrmUserManager.h"
#include "designer/UFormwrightDM.h"
#include "foundation/UPassWord.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace AccessControl;

namespace {

constexpr int StateRole = Qt::UserRole + 1;

class UserManagerWindowTest : public RightsFixture
{
protected:
    void SetUp() override
    {
        RightsFixture::SetUp();
        m_dm = std::make_unique<TFormwrightDM>();
        m_dm->FormwrightDB.SetTemplateFile(m_inst.TemplateFile());
        m_dm->FormwrightDB.Open(m_file);
    }

    void TearDown() override
    {
        delete m_window.data();
        m_dm.reset();
        RightsFixture::TearDown();
    }

    TfrmUserManager &Open()
    {
        m_window = new TfrmUserManager(m_dm.get());
        m_window->resize(900, 600);
        m_window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window));
        return *m_window;
    }

    QTreeWidgetItem *UserItem(const char *name)
    {
        TUserNode *node = m_window->Model().FindUser(QString::fromLatin1(name));
        EXPECT_NE(node, nullptr) << name;
        return m_window->UserItem(node);
    }
    QTreeWidgetItem *MenuItem(qint64 key)
    {
        AccessControl::TFunctionNodeRec *rec = key == 0 ? m_window->Model().MenuRoot() : m_window->Model().FindMenuNode(key);
        EXPECT_NE(rec, nullptr) << key;
        return m_window->MenuItem(rec);
    }
    static void Click(QTreeWidget *tree, QTreeWidgetItem *item, Qt::MouseButton button = Qt::LeftButton)
    {
        tree->scrollToItem(item);
        QTest::mouseClick(tree->viewport(), button, {}, tree->visualItemRect(item).center());
    }
    // Return or Escape in an item's editor; the editor closes once the events are processed.
    static void Enter()
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
    }
    static void Escape()
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QApplication::processEvents();
    }
    // Chooses an item of a pop-up menu that is showing, with the mouse.
    static void Choose(QMenu *menu, QAction *action)
    {
        ASSERT_TRUE(menu->isVisible()) << menu->objectName().toStdString();
        ASSERT_TRUE(action->isEnabled()) << action->text().toStdString();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    }
    // Drags what is selected in the tree onto the item and drops it there; answers whether the tree accepted the
    // drag over the item.
    static bool DropOn(QTreeWidget *tree, QTreeWidgetItem *target)
    {
        const QPoint at = tree->visualItemRect(target).center();
        std::unique_ptr<QMimeData> mime(tree->model()->mimeData({tree->currentIndex()}));
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(tree->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(tree->viewport(), &move);
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(tree->viewport(), &drop);
        QApplication::processEvents();
        return move.isAccepted();
    }
    QString StoredUser(const char *name, const char *column)
    {
        return BoundValue(Db, QStringLiteral("SELECT %1 FROM KORVEXUSERS WHERE UserName = :n").arg(QLatin1String(column)),
                          {{"n", QString::fromLatin1(name)}})
            .toString();
    }

    std::unique_ptr<TFormwrightDM> m_dm;
    QPointer<TfrmUserManager> m_window;
};

TEST_F(UserManagerWindowTest, OpensOnTheSuperUserWithBothTrees)
{
    TfrmUserManager &w = Open();
    EXPECT_EQ(w.windowTitle(), "Access Control");
    EXPECT_EQ(w.lblUser->text(), " &User Tree");
    EXPECT_EQ(w.lblFunction->text(), "&Menu Tree");
    EXPECT_EQ(w.tvwUser->currentItem(), UserItem("Korvex"));
    EXPECT_EQ(MenuItem(0)->text(0), "Korvex");
    EXPECT_EQ(MenuItem(0)->childCount(), 2) << "Sales and Stock; the library row is not shown";
    EXPECT_EQ(MenuItem(13)->child(0), MenuItem(14));
    EXPECT_TRUE(m_dialogs.texts().isEmpty());

    const QString file = QDir::current().filePath(QStringLiteral("AccessControl.png"));
    ASSERT_TRUE(w.grab().save(file));
    const QImage image(file);
    EXPECT_EQ(image.size(), w.size() * w.devicePixelRatio());
    bool varied = false;
    for (int y = 0; y < image.height() && !varied; y += 3)
        for (int x = 0; x < image.width() && !varied; x += 3)
            varied = image.pixel(x, y) != image.pixel(0, 0);
    EXPECT_TRUE(varied);
}

// Renaming refuses a name held anywhere in the tree without regard to case, the node's own too.
TEST_F(UserManagerWindowTest, RenamingAUserToItsOwnNameInCapitalsIsRefused)
{
    TfrmUserManager &w = Open();
    Click(w.tvwUser, UserItem("User1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QTest::keyClicks(QApplication::focusWidget(), "USER1");
    Enter();
    EXPECT_EQ(m_dialogs.texts(), QStringList{NameExists});
    EXPECT_EQ(UserItem("User1")->text(0), "User1");

    m_dialogs.clear();
    Click(w.tvwUser, UserItem("User1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QTest::keyClicks(QApplication::focusWidget(), "Anna");
    Enter();
    EXPECT_TRUE(m_dialogs.texts().isEmpty());
    EXPECT_NE(w.Model().FindUser("Anna"), nullptr);
    EXPECT_EQ(MenuItem(0)->text(0), "Anna") << "a user's new name is the menu root's caption";
}

// A user dropped on its own category or on a user of it stays; dropped on another category it moves there and
// that category's rights are shown.
TEST_F(UserManagerWindowTest, DroppingAUserWithinItsOwnCategoryIsRefused)
{
    TfrmUserManager &w = Open();
    Click(w.tvwUser, UserItem("Clerks"), Qt::RightButton);
    Choose(w.pmnuUser, w.AddUser2);
    Escape();
    ASSERT_NE(w.Model().FindUser("User3"), nullptr);
    TUserNode *user1 = w.Model().FindUser("User1");

    for (const char *target : {"Clerks", "User3"}) {
        Click(w.tvwUser, UserItem("User1"));
        EXPECT_FALSE(DropOn(w.tvwUser, UserItem(target))) << target;
        EXPECT_EQ(user1->Parent, w.Model().FindUser("Clerks")) << target;
    }
    Click(w.tvwUser, UserItem("User1"));
    EXPECT_TRUE(DropOn(w.tvwUser, UserItem("Keepers")));
    EXPECT_EQ(user1->Parent, w.Model().FindUser("Keepers"));
    EXPECT_EQ(UserItem("User1")->parent(), UserItem("Keepers"));
    EXPECT_EQ(w.ShownNode(), w.Model().FindUser("Keepers"));
    EXPECT_EQ(user1->Rec.Position, 4);
}

// With a user selected, a click on a menu node's state image changes its category's character and selects the
// category.
TEST_F(UserManagerWindowTest, TogglingWithAUserSelectedChangesItsCategory)
{
    TfrmUserManager &w = Open();
    Click(w.tvwUser, UserItem("User1"));
    EXPECT_EQ(w.ShownNode(), w.Model().FindUser("Clerks"));
    QTreeWidgetItem *invoice = MenuItem(11);
    EXPECT_EQ(invoice->data(0, StateRole).toInt(), Allowed);
    QTest::mouseClick(w.tvwFunction->viewport(), Qt::LeftButton, {}, w.tvwFunction->StateImageRect(invoice).center());
    EXPECT_FALSE(RightAt(w.Model().FindMenuNode(11)->UserPermissions, 2));
    EXPECT_TRUE(RightAt(w.Model().FindMenuNode(11)->UserPermissions, 1)) << "the department keeps its right";
    EXPECT_EQ(w.tvwUser->currentItem(), UserItem("Clerks"));
    EXPECT_EQ(invoice->data(0, StateRole).toInt(), NotAllowed);

    // A click on the caption does not toggle.
    QTest::mouseClick(w.tvwFunction->viewport(), Qt::LeftButton, {}, w.tvwFunction->visualItemRect(invoice).center());
    EXPECT_EQ(invoice->data(0, StateRole).toInt(), NotAllowed);
}

// "Disable" on the menu root for a category disables the category and shows every node locked; the save keeps it.
TEST_F(UserManagerWindowTest, DisablingTheMenuRootDisablesTheCategory)
{
    TfrmUserManager &w = Open();
    Click(w.tvwUser, UserItem("Clerks"));
    Click(w.tvwFunction, MenuItem(0), Qt::RightButton);
    EXPECT_EQ(w.Enable1->text(), "Disable");
    EXPECT_FALSE(w.AddFolder1->isEnabled()) << "no structure edits while rights are shown";
    Choose(w.pmnuFunction, w.Enable1);
    EXPECT_EQ(w.Model().FindUser("Clerks")->Rec.Enabled, "F");
    EXPECT_EQ(MenuItem(0)->data(0, StateRole).toInt(), NotAllowed);
    for (AccessControl::TFunctionNodeRec *rec : w.Model().MenuNodes()) {
        const int state = w.MenuItem(rec)->data(0, StateRole).toInt();
        EXPECT_TRUE(state == AllowedLocked || state == NotAllowedLocked) << rec->Caption.toStdString();
    }
    Click(w.tvwFunction, MenuItem(11), Qt::RightButton);
    EXPECT_FALSE(w.Enable1->isEnabled()) << "a locked node does not toggle";
    w.pmnuFunction->hide();

    Click(w.tvwUser, UserItem("Clerks"), Qt::RightButton);
    Choose(w.pmnuUser, w.Save1);
    EXPECT_EQ(StoredUser("Clerks", "Enabled"), "F");
    EXPECT_EQ(StoredUser("Sales Dept", "Enabled"), "T");
}

// With the super user selected the menu is edited as a structure: a folder with children offers no "Remove".
TEST_F(UserManagerWindowTest, StructureEditsWithTheSuperUser)
{
    TfrmUserManager &w = Open();
    Click(w.tvwFunction, MenuItem(10), Qt::RightButton);
    EXPECT_FALSE(w.Remove1->isEnabled());
    EXPECT_TRUE(w.AddFolder1->isEnabled());
    EXPECT_FALSE(w.Enable1->isEnabled());
    w.pmnuFunction->hide();

    Click(w.tvwFunction, MenuItem(14), Qt::RightButton);
    m_dialogs.answer(mrYes);
    Choose(w.pmnuFunction, w.Remove1);
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Do you want to delete the  from the 'Korvex' menu?"});
    EXPECT_EQ(w.Model().FindMenuNode(14), nullptr);
    EXPECT_EQ(MenuItem(13)->childCount(), 0);

    Click(w.tvwFunction, MenuItem(0), Qt::RightButton);
    Choose(w.pmnuFunction, w.AddFolder1);
    QTest::keyClicks(QApplication::focusWidget(), "Reports");
    Enter();
    ASSERT_EQ(MenuItem(0)->childCount(), 3);
    EXPECT_EQ(MenuItem(0)->child(2)->text(0), "Reports");
    EXPECT_EQ(w.Model().MenuRoot()->Children.last()->Caption, "Reports");
}

// Menu nodes dragged with the super user selected: onto a document they go in front of it, onto the menu root to
// its end; a node moved under a folder withheld from a category is locked there.
TEST_F(UserManagerWindowTest, DraggingMenuNodesMovesThem)
{
    TfrmUserManager &w = Open();
    Click(w.tvwUser, UserItem("Clerks"));
    Click(w.tvwFunction, MenuItem(10), Qt::RightButton);
    Choose(w.pmnuFunction, w.Enable1);
    ASSERT_FALSE(RightAt(w.Model().FindMenuNode(10)->UserPermissions, 2));
    Click(w.tvwUser, UserItem("Korvex"));

    Click(w.tvwFunction, MenuItem(21));
    EXPECT_TRUE(DropOn(w.tvwFunction, MenuItem(11)));
    AccessControl::TFunctionNodeRec *receipt = w.Model().FindMenuNode(21);
    EXPECT_EQ(receipt->Parent, w.Model().FindMenuNode(10));
    EXPECT_EQ(MenuItem(10)->child(0), MenuItem(21)) << "in front of Invoice";
    EXPECT_EQ(w.Model().ShowNodeState(w.Model().FindUser("Clerks"), receipt), AllowedLocked);

    Click(w.tvwFunction, MenuItem(21));
    EXPECT_FALSE(DropOn(w.tvwFunction, MenuItem(21))) << "not onto itself";
    Click(w.tvwFunction, MenuItem(14));
    EXPECT_FALSE(DropOn(w.tvwFunction, MenuItem(0))) << "a report button is not dragged";
    Click(w.tvwFunction, MenuItem(21));
    EXPECT_TRUE(DropOn(w.tvwFunction, MenuItem(0)));
    EXPECT_EQ(MenuItem(0)->child(MenuItem(0)->childCount() - 1), MenuItem(21));
    EXPECT_EQ(w.Model().ShowNodeState(w.Model().FindUser("Clerks"), receipt), Allowed);

    // With a category selected nothing is dragged.
    Click(w.tvwUser, UserItem("Clerks"));
    Click(w.tvwFunction, MenuItem(21));
    EXPECT_FALSE(DropOn(w.tvwFunction, MenuItem(11)));
}

// The Set Password dialog opens empty; OK untouched keeps the password; a new one is stored as a hash the login
// takes. Without a Korvex row the window says so and the save writes the row with NULL.
TEST_F(UserManagerWindowTest, PasswordsThroughTheSetPasswordDialog)
{
    ExecBound(Db, "DELETE FROM KORVEXUSERS WHERE KorvexUsersid = 1");
    TfrmUserManager &w = Open();
    EXPECT_EQ(m_dialogs.texts(), QStringList{NoSuperUserPassword});
    m_dialogs.clear();

    const auto setPassword = [&](const char *user, const char *typed, const char *confirm) {
        Click(w.tvwUser, UserItem(user), Qt::RightButton);
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<TfrmSetPassword *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            seen = true;
            EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == d->edtPassword; }, 5000))
                << "the dialog opens in the password box";
            EXPECT_EQ(d->windowTitle(), "Set Password");
            EXPECT_EQ(d->edtUserName->text(), QString::fromLatin1(user));
            EXPECT_TRUE(d->edtPassword->text().isEmpty());
            EXPECT_TRUE(d->edtConfirm->text().isEmpty());
            EXPECT_EQ(d->edtPassword->echoMode(), QLineEdit::Password);
            EXPECT_EQ(d->edtConfirm->maxLength(), 15);
            if (typed) {
                QTest::keyClicks(QApplication::focusWidget(), typed);
                QTest::mouseClick(d->edtConfirm, Qt::LeftButton);
                QTest::keyClicks(QApplication::focusWidget(), confirm);
            }
            QTest::mouseClick(d->btnOk, Qt::LeftButton);
        });
        Choose(w.pmnuUser, w.SetPassword1);
        EXPECT_TRUE(seen);
    };

    const QString before = StoredUser("User1", "UserPassword");
    setPassword("User1", nullptr, nullptr);
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << "untouched: no change";
    setPassword("User1", "abc", "abd");
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Confirm password does not match."});
    m_dialogs.clear();
    setPassword("User1", "Pass9", "Pass9");
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Password changed."});
    EXPECT_EQ(StoredUser("User1", "UserPassword"), before) << "nothing is written before a save";

    Click(w.tvwUser, UserItem("Korvex"), Qt::RightButton);
    Choose(w.pmnuUser, w.Save1);
    EXPECT_TRUE(CheckUserPassword(Db, "User1", "Pass9"));
    EXPECT_TRUE(CheckUserPassword(Db, "User2", "two2"));
    EXPECT_EQ(BoundTexts(Db, "SELECT KorvexUsersid, UserPassword, Position FROM KORVEXUSERS WHERE NodeLevel = 0"),
              QStringList{"0|NULL|0"});
}

// Closing asks whether to save: Cancel stays, a failed save says so and stays, Yes saves, No closes without saving.
TEST_F(UserManagerWindowTest, ClosingAsksWhetherToSave)
{
    TfrmUserManager &w = Open();
    Click(w.tvwUser, UserItem("Clerks"));
    QTest::mouseClick(w.tvwFunction->viewport(), Qt::LeftButton, {}, w.tvwFunction->StateImageRect(MenuItem(21)).center());
    ASSERT_FALSE(RightAt(w.Model().FindMenuNode(21)->UserPermissions, 2));

    m_dialogs.answer(mrCancel);
    w.close();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Do you want to save?"});

    // A row taking the key of Clerks' row makes the save fail: nothing is written and the window stays.
    m_dialogs.clear();
    Click(w.tvwUser, UserItem("Korvex"));
    Click(w.tvwFunction, MenuItem(0), Qt::RightButton);
    Choose(w.pmnuFunction, w.AddFolder1);
    Escape();
    const qint64 key = w.Model().MenuRoot()->Children.last()->Key;
    ExecBound(Db, "INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, Caption) VALUES (:k, 'Taken')", {{"k", key}});
    m_dialogs.answer(mrYes);
    w.close();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(m_dialogs.texts(), (QStringList{"Do you want to save?", SaveError}));
    EXPECT_TRUE(RightAt(StoredFunction(Db, 21, "UserPermissions"), 2));

    ExecBound(Db, "DELETE FROM KORVEXFUNCTIONS WHERE Caption = 'Taken'");
    m_dialogs.clear();
    m_dialogs.answer(mrYes);
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(RightAt(StoredFunction(Db, 21, "UserPermissions"), 2));
    EXPECT_EQ(BoundValue(Db, "SELECT COUNT(*) FROM KORVEXFUNCTIONS WHERE Caption = 'New Folder'").toInt(), 1);

    delete m_window.data();
    TfrmUserManager &again = Open();
    QTest::mouseClick(again.tvwFunction->viewport(), Qt::LeftButton, {}, {});
    Click(again.tvwFunction, MenuItem(0), Qt::RightButton);
    Choose(again.pmnuFunction, again.AddFolder1);
    Escape();
    m_dialogs.answer(mrNo);
    again.close();
    EXPECT_FALSE(again.isVisible());
    EXPECT_EQ(BoundValue(Db, "SELECT COUNT(*) FROM KORVEXFUNCTIONS WHERE Caption = 'New Folder'").toInt(), 1);
}

// Closing asks only about unsaved work: not right after opening, not after a save; a change made after the save
// is asked about again.
TEST_F(UserManagerWindowTest, ClosingAsksOnlyAboutUnsavedWork)
{
    Open().close();
    EXPECT_FALSE(m_window && m_window->isVisible());
    EXPECT_TRUE(m_dialogs.texts().isEmpty());
    delete m_window.data();

    TfrmUserManager &w = Open();
    Click(w.tvwUser, UserItem("Clerks"));
    QTest::mouseClick(w.tvwFunction->viewport(), Qt::LeftButton, {}, w.tvwFunction->StateImageRect(MenuItem(21)).center());
    Click(w.tvwUser, UserItem("Clerks"), Qt::RightButton);
    Choose(w.pmnuUser, w.Save1);
    EXPECT_FALSE(RightAt(StoredFunction(Db, 21, "UserPermissions"), 2));
    QTest::mouseClick(w.tvwFunction->viewport(), Qt::LeftButton, {}, w.tvwFunction->StateImageRect(MenuItem(21)).center());
    m_dialogs.answer(mrCancel);
    w.close();
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Do you want to save?"});
    EXPECT_TRUE(w.isVisible());
    // Withdrawn again, as saved: nothing is unsaved.
    QTest::mouseClick(w.tvwFunction->viewport(), Qt::LeftButton, {}, w.tvwFunction->StateImageRect(MenuItem(21)).center());
    m_dialogs.clear();
    w.close();
    EXPECT_TRUE(m_dialogs.texts().isEmpty());
    EXPECT_FALSE(w.isVisible());
}

// Access Control and the runtime on one company.
class AccessControlRoadTest : public UserManagerWindowTest
{
protected:
    void SetUp() override
    {
        UserManagerWindowTest::SetUp();
        m_runtime = std::make_unique<RuntimeRoad>(m_inst.BinPath());
    }

    void TearDown() override
    {
        m_runtime.reset();
        UserManagerWindowTest::TearDown();
    }

    QStringList SignIn(const char *user, const char *password, QStringList *menu)
    {
        return m_runtime->SignIn(m_dialogs, QStringLiteral("ACME"), QString::fromLatin1(user), QString::fromLatin1(password), menu);
    }

    // "Disable" or "Enable" on the menu root for an organisation node, then "Save".
    void ToggleGroup(const char *node, const char *expected)
    {
        Click(m_window->tvwUser, UserItem(node));
        Click(m_window->tvwFunction, MenuItem(0), Qt::RightButton);
        EXPECT_EQ(m_window->Enable1->text(), QString::fromLatin1(expected));
        Choose(m_window->pmnuFunction, m_window->Enable1);
        Click(m_window->tvwUser, UserItem(node), Qt::RightButton);
        Choose(m_window->pmnuUser, m_window->Save1);
    }

    std::unique_ptr<RuntimeRoad> m_runtime;
};

// A category, then a department, disabled in Access Control: their users are refused at the runtime's sign-in,
// and nothing of the tables changes by the refusal; enabled again, the user signs in to the menu granted.
TEST_F(AccessControlRoadTest, ADisabledCategoryOrDepartmentKeepsItsUsersOut)
{
    Open();
    QStringList menu;
    EXPECT_TRUE(SignIn("User1", "old1", &menu).isEmpty());
    const QStringList granted{"Sales", "Invoice", "Day Book", "Stock", "Receipt"};
    EXPECT_EQ(menu, granted);

    const QString rows = QStringLiteral("SELECT * FROM KORVEXUSERS UNION ALL SELECT KorvexFunctionsId, UserPermissions, DisableParent, "
                                        "Hidden, MenuItem, TreeOrder, Caption FROM KORVEXFUNCTIONS ORDER BY 1");
    for (const char *group : {"Clerks", "Sales Dept"}) {
        ToggleGroup(group, "Disable");
        EXPECT_EQ(StoredUser(group, "Enabled"), "F");
        const QStringList before = BoundTexts(Db, rows);
        EXPECT_EQ(SignIn("User1", "old1", &menu), QStringList{GroupDisabledMessage}) << group;
        EXPECT_TRUE(menu.isEmpty());
        EXPECT_EQ(BoundTexts(Db, rows), before);
        // A wrong password still says only that.
        EXPECT_EQ(SignIn("User1", "wrong", &menu), QStringList{"Invalid Username or Password"});
        // The other department's users are not touched.
        EXPECT_TRUE(SignIn("User2", "two2", &menu).isEmpty());
        EXPECT_EQ(menu, granted);
        ToggleGroup(group, "Enable");
        EXPECT_TRUE(SignIn("User1", "old1", &menu).isEmpty()) << group;
        EXPECT_EQ(menu, granted);
    }
    EXPECT_EQ(m_runtime->Terminated, 0);
}

} // namespace
