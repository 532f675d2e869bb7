#pragma once
// A drop-down list worked as a person works it: opened with a click on the box, the pointer moved onto the item,
// the item clicked.
#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

inline void PickFromDropDown(QComboBox *list, const QString &item)
{
    const int index = list->findText(item);
    ASSERT_GE(index, 0) << "no " << item.toStdString();
    QTest::mouseClick(list, Qt::LeftButton);
    QAbstractItemView *view = list->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    const QPoint at = view->visualRect(view->model()->index(index, 0)).center();
    QTest::mouseMove(view->viewport(), QPoint(1, 1));
    QTest::mouseMove(view->viewport(), at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
}
