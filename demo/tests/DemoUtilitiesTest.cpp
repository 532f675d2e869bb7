// The demo's Utilities folder as a user opens it from the menu explorer: the Tool Kit, Print Tree with the demo's
// account tree to print, and Print File.
#include "demo/tests/DemoRoadFixture.h"

#include "exchange/ui/uToolKitWindow.h"
#include "print/ui/RegisterPrintWindows.h"

#include <QComboBox>
#include <QDialog>
#include <QTimer>

#include <functional>

namespace {

class DemoUtilities : public DemoRoad
{
protected:
    void SetUp() override
    {
        DemoRoad::SetUp();
        SignIn();
        RegisterPrintWindows();
        RegisterToolKitHandlers();
    }
};

TEST_F(DemoUtilities, EachUtilityOpensItsWindowFromTheUtilitiesFolder)
{
    // The items of the window's combo boxes, each box's items joined by "|", the boxes by "/".
    const auto comboItems = [](QDialog *d) {
        QStringList boxes;
        for (QComboBox *box : d->findChildren<QComboBox *>()) {
            QStringList items;
            for (int i = 0; i < box->count(); ++i)
                items << box->itemText(i).trimmed();
            if (!items.isEmpty())
                boxes << items.join(u'|');
        }
        return boxes.join(u'/');
    };
    const struct
    {
        const char *option, *title;
        const char *items;   // the combo boxes' items, or nullptr when not checked
    } cases[] = {{"Tool Kit", "Tool Kit", nullptr}, {"Print Tree", "Print Tree", "Accounts"}, {"Print File", "Print From File", nullptr}};
    auto *tree = Child<QTreeWidget>(m_form->Explorer(), QStringLiteral("tvwFunction"));
    ASSERT_NE(tree, nullptr);
    tree->expandAll();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.option);
        QTreeWidgetItem *option = nullptr;
        for (QTreeWidgetItem *item : tree->findItems(QString::fromLatin1(c.option), Qt::MatchExactly | Qt::MatchRecursive))
            if (item->parent() && item->parent()->text(0) == QLatin1String("Utilities"))
                option = item;
        ASSERT_NE(option, nullptr);
        QString title, items;
        QObject inThisCase;   // the check goes with the case when no dialog came
        QTimer::singleShot(0, &inThisCase, [&] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr) << "no dialog";
            title = d->windowTitle();
            items = comboItems(d);
            d->reject();
        });
        DoubleClickItem(tree, option);
        EXPECT_EQ(title, QString::fromLatin1(c.title));
        if (c.items)
            EXPECT_EQ(items, QString::fromLatin1(c.items));
    }
    EXPECT_EQ(m_dialogs.texts(), QStringList());
}

} // namespace
