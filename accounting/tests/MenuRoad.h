#pragma once
// The road of a designed document to the runtime's menu: its option type set in KorvexBuilder's Access Control
// window with the mouse ("Set Option Type" on the menu node, then "Save", and closing without saving again), and the option double-clicked in the
// runtime's menu explorer, which hands it to the option dispatcher as the main bar does.
#include "admin/ui/ufrmUserManager.h"
#include "designer/UFormwrightDM.h"
#include "entry/uGenInputForm.h"
#include "foundation/UPDM.h"
#include "foundation/UPassWord.h"
#include "foundation/uDispatch.h"
#include "platform/ScriptedDialogs.h"
#include "shell/uBackground.h"
#include "shell/tests/MainFormDriver.h"
#include "testing/BoundSql.h"
#include "testing/TestInstallation.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

namespace MenuRoad {

inline QTreeWidgetItem *FindItem(QTreeWidget *tree, const QString &caption)
{
    tree->expandAll();
    const QList<QTreeWidgetItem *> found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    EXPECT_EQ(found.size(), 1) << caption.toStdString();
    return found.value(0);
}

// Chooses an item of a pop-up menu that is showing, with the mouse.
inline void Choose(QMenu *menu, QAction *action)
{
    ASSERT_TRUE(menu->isVisible()) << menu->objectName().toStdString();
    ASSERT_TRUE(action->isEnabled()) << action->text().toStdString();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

// In Access Control on the company file: the menu node of that caption gets the option type of the item of
// "Set Option Type" with that text, and the rights are saved.
inline void SetOptionType(ScriptedDialogs &dialogs, const QString &companyFile, const QString &templateFile,
                          const QString &caption, const QString &typeText)
{
    TFormwrightDM dm;
    dm.FormwrightDB.SetTemplateFile(templateFile);
    dm.FormwrightDB.Open(companyFile);
    TfrmUserManager w(&dm);
    w.resize(900, 600);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTreeWidgetItem *item = FindItem(w.tvwFunction, caption);
    ASSERT_NE(item, nullptr);
    w.tvwFunction->scrollToItem(item);
    QTest::mouseClick(w.tvwFunction->viewport(), Qt::RightButton, {}, w.tvwFunction->visualItemRect(item).center());
    Choose(w.pmnuFunction, w.SetOptionType1->menuAction());
    ASSERT_TRUE(QTest::qWaitFor([&w] { return w.SetOptionType1->isVisible(); }));
    QAction *type = nullptr;
    for (QAction *a : w.SetOptionType1->actions())
        if (a->text() == typeText)
            type = a;
    ASSERT_NE(type, nullptr) << typeText.toStdString();
    Choose(w.SetOptionType1, type);
    QTest::mouseClick(w.tvwFunction->viewport(), Qt::RightButton, {}, w.tvwFunction->visualItemRect(item).center());
    Choose(w.pmnuFunction, w.Save2);
    // Saved, so closing asks nothing.
    const qsizetype shown = dialogs.texts().size();
    w.close();
    EXPECT_EQ(dialogs.texts().mid(shown), QStringList());
}

// The runtime's menu explorer of the signed-in user, options going to the dispatcher.
struct Explorer
{
    // The data module signed in as the top user, as the login leaves it (the top user sees every option).
    Explorer()
    {
        TPDM::Instance()->UserName = QString::fromLatin1(TopUserName);
        explorer.OnOption = [](const QString &path, const QString &type) { DispatchOption(path, type); };
        explorer.MenuNodes = &nodes;
        explorer.show();
    }
    // Double-clicks the option as the window system delivers it.
    void Open(const QString &caption)
    {
        auto *tree = explorer.findChild<QTreeWidget *>(QStringLiteral("tvwFunction"));
        ASSERT_NE(tree, nullptr);
        QTreeWidgetItem *item = FindItem(tree, caption);
        ASSERT_NE(item, nullptr);
        DoubleClickItem(tree, item);
    }

    QList<TFunctionNodeRec> nodes;
    TfmBackGround explorer;
};

// The whole road for the document type: its menu node (of that caption) set to the option type in Access Control on
// the installation's company DEMO, then opened from the menu explorer; the window it opened, once active.
template <typename Window>
Window *OpenAfterAccessControl(ScriptedDialogs &dialogs, TestInstallation &installation, const QString &transId,
                               const QString &caption, const QString &typeText)
{
    SetOptionType(dialogs, installation.CompanyFile(QStringLiteral("DEMO")), installation.TemplateFile(), caption, typeText);
    EXPECT_EQ(BoundTexts(TPDM::Instance()->DatabaseName,
                         QStringLiteral("SELECT OptionType FROM KORVEXFUNCTIONS WHERE Transid = :t AND NodeType = 'E'"),
                         {{QStringLiteral("t"), transId}}),
              QStringList{typeText});
    dialogs.clear();
    Explorer menu;
    menu.Open(caption);
    auto *w = qobject_cast<Window *>(NewestEntryWindow());
    EXPECT_NE(w, nullptr) << dialogs.texts().join(u'|').toStdString();
    if (w && !QTest::qWaitForWindowActive(w))
        return nullptr;
    return w;
}

} // namespace MenuRoad
