#pragma once
// The runtime's main bar driven as the user drives it: its start to the login form, the typed login, the sign-in to
// the shown menu tree, and a double click on a menu item as the window system delivers it.
#include "shell/UPassWordWindow.h"
#include "shell/pMain.h"
#include "testing/TryVerify.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

// Shows a new main bar and waits for its login form; null when it does not come.
inline TFPassWord *StartMainForm(std::unique_ptr<TKorvexForm> &form)
{
    form = std::make_unique<TKorvexForm>();
    form->show();
    if (!QTest::qWaitFor([&form] { return form->LoginForm() && form->LoginForm()->isVisible(); }, 5000))
        return nullptr;
    return form->LoginForm();
}

inline void TypeLogin(TFPassWord *login, const QString &project, const QString &user, const QString &password)
{
    const auto field = [login](const char *name) {
        auto *c = login->findChild<QLineEdit *>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    };
    field("editProject")->setText(project);
    field("EditUserName")->setText(user);
    field("EditUserPassword")->setText(password);
    auto *ok = login->findChild<QPushButton *>(QStringLiteral("PassWordOkBtn"));
    EXPECT_NE(ok, nullptr) << "PassWordOkBtn";
    QTest::mouseClick(ok, Qt::LeftButton);
}

// From the start of the main bar to the shown menu tree.
inline void SignInMainForm(std::unique_ptr<TKorvexForm> &form, const QString &project, const QString &user,
                           const QString &password)
{
    TFPassWord *login = StartMainForm(form);
    ASSERT_NE(login, nullptr) << "no login form";
    TypeLogin(login, project, user, password);
    KORVEX_TRY_VERIFY_WITH_TIMEOUT(form->Explorer() && form->Explorer()->isVisible(), 5000);
}

// Press, release, double click, release on the item's centre.
inline void DoubleClickItem(QTreeWidget *tree, QTreeWidgetItem *item)
{
    tree->scrollToItem(item);
    const QPoint at = tree->visualItemRect(item).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, at);
}
