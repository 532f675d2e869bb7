#pragma once
// A person's clicks on the result window's grid: a cell clicked, an option chosen from the grid's context menu, and
// a value typed into the edit panel.
#include "query/ResultGrid.h"
#include "query/uKorvexQuery.h"
#include "query/ui/uKorvexQueryMain.h"
#include "query/ui/ResultGridModel.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTableView>
#include <QTest>

// A click on the cell of the view row (the grid row below the headings) and a column.
inline void ClickCell(TfrmKorvexQuery *w, int gridRow, int col, Qt::MouseButton button = Qt::LeftButton)
{
    QTableView *view = w->Grid();
    const int fixed = w->Engine().Grid()->FixedRows();
    const QRect r = view->visualRect(view->model()->index(gridRow - fixed, col));
    QTest::mouseClick(view->viewport(), button, {}, r.center());
}
// The grid's context menu (of that object name) opened on the row and its item of that caption clicked; false when
// the menu does not show the item.
inline bool ChooseOption(TfrmKorvexQuery *w, int gridRow, const QString &caption,
                         const QString &menuName = QStringLiteral("OptionsPop"))
{
    ClickCell(w, gridRow, 1);
    // A right click: the press and the context-menu event the window system makes of it.
    ClickCell(w, gridRow, 1, Qt::RightButton);
    QTableView *view = w->Grid();
    const QRect r = view->visualRect(view->model()->index(gridRow - w->Engine().Grid()->FixedRows(), 1));
    QContextMenuEvent click(QContextMenuEvent::Mouse, r.center(), view->viewport()->mapToGlobal(r.center()));
    QApplication::sendEvent(view->viewport(), &click);
    auto *menu = w->findChild<QMenu *>(menuName);
    if (!menu || !QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000))
        return false;
    for (QAction *a : menu->actions())
        if (a->text() == caption) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
            return true;
        }
    menu->hide();
    return false;
}
// The edit panel's value (in the focused edit) typed over and the panel's button pressed.
inline void TypeIntoEditPanel(TfrmKorvexQuery *w, const QString &text, const char *button = "btnEditPanelOk")
{
    QWidget *edit = QApplication::focusWidget();
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(edit->objectName(), "sivpedit");
    QTest::keyClick(edit, Qt::Key_End);
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
    auto *b = w->findChild<QAbstractButton *>(QString::fromLatin1(button));
    ASSERT_NE(b, nullptr) << button;
    QTest::mouseClick(b, Qt::LeftButton);
}
