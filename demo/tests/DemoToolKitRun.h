#pragma once
// A Tool Kit utility of the demo run as a person runs it from the "Utilities" folder of the menu explorer.
#include "exchange/ui/uToolKitWindow.h"
#include "shell/tests/MainFormDriver.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

// Double-clicks the utility under "Utilities"; in its window clicks "&Next" when it has parameters and types the
// text into the first, then clicks "&Run". Answers the status line the run ended with.
inline QString RunDemoUtility(QTreeWidget *explorer, const QString &utility, const QString &typed = QString())
{
    QString status = QStringLiteral("(no tool kit)");
    QObject inThisRun;   // the check goes with the run when no window came
    QTimer::singleShot(0, &inThisRun, [&] {
        auto *w = qobject_cast<TfmToolKit *>(QApplication::activeModalWidget());
        if (!w)
            return;
        EXPECT_EQ(w->SelectedUtility(), utility);
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        if (w->btnNext->isEnabled()) {
            QTest::mouseClick(w->btnNext, Qt::LeftButton);
            auto *edit = w->sbx->findChild<QLineEdit *>();
            EXPECT_NE(edit, nullptr) << "no parameter";
            if (edit) {
                QTest::mouseClick(edit, Qt::LeftButton);
                EXPECT_EQ(QApplication::focusWidget(), edit);
                QTest::keyClicks(edit, typed);
            }
        }
        EXPECT_TRUE(w->btnRun->isEnabled());
        QTest::mouseClick(w->btnRun, Qt::LeftButton);
        status = w->sbar->currentMessage();
        w->reject();
    });
    if (!explorer)
        return status;
    explorer->expandAll();
    QTreeWidgetItem *option = nullptr;
    for (QTreeWidgetItem *item : explorer->findItems(utility, Qt::MatchExactly | Qt::MatchRecursive))
        if (item->parent() && item->parent()->text(0) == QLatin1String("Utilities"))
            option = item;
    EXPECT_NE(option, nullptr) << utility.toStdString();
    if (option)
        DoubleClickItem(explorer, option);
    return status;
}
