// The demo's Utilities folder as a user opens it from the menu explorer: the Tool Kit, Print Tree with the demo's
// account tree to print, and Print File.
#include "demo/tests/DemoRoadFixture.h"

#include "exchange/ui/uToolKitWindow.h"
#include "print/UPrintReport.h"
#include "print/ui/RegisterPrintWindows.h"
#include "query/tests/PreviewWords.h"

#include <QComboBox>
#include <QDialog>
#include <QPushButton>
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
    } cases[] = {{"Tool Kit", "Tool Kit", nullptr},
                 {"Print Tree", "Print Tree", "Accounts|Bill of Materials|Item Tree"},
                 {"Print File", "Print From File", nullptr}};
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

// Print Tree with the accounts chosen by keys: the preview shows the account tree, each node under its group.
TEST_F(DemoUtilities, PrintTreePreviewsTheAccountTree)
{
    QString shown;
    TPrintReport::SetPreviewPresenter([&](TPrintReport &report) { shown = PreviewWords(report, 1); });
    struct Reset
    {
        ~Reset() { TPrintReport::SetPreviewPresenter(nullptr); }
    } reset;
    auto *tree = Child<QTreeWidget>(m_form->Explorer(), QStringLiteral("tvwFunction"));
    ASSERT_NE(tree, nullptr);
    tree->expandAll();
    const QList<QTreeWidgetItem *> found = tree->findItems(QStringLiteral("Print Tree"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    QObject context;   // the check goes with the test when no dialog came
    bool asked = false;
    QTimer::singleShot(0, &context, [&] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr) << "no dialog";
        asked = true;
        auto *combo = d->findChild<QComboBox *>(QStringLiteral("TreeCombo"));
        ASSERT_NE(combo, nullptr);
        QTest::mouseClick(combo->lineEdit(), Qt::LeftButton);
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), QStringLiteral("Accounts"));
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("btnPreview")), Qt::LeftButton);
        d->reject();
    });
    DoubleClickItem(tree, found.first());
    EXPECT_TRUE(asked);
    // The company and the tree's name head the page; the seed account of a new company, which has no path, is no
    // node; braces and quotes print as typed.
    EXPECT_EQ(shown, QString::fromUtf8("Demo Company Accounts ┌─ Assets │ ├─ Cash │ ├─ Bank │ └─ Debtors ├─ Liabilities "
                                       "│ ├─ Capital │ └─ Loan; \"Term\" {5 yr} ├─ Income │ └─ Sales └─ Expenses ├─ Rent "
                                       "└─ Wages"));
    EXPECT_EQ(m_dialogs.texts(), QStringList());
}

} // namespace
