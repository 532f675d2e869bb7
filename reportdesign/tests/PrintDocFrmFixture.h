#pragma once
// The print-format designer window on the company of PrintFormatFixture, with the steps a person takes in it: new
// formats through the pick list, tool-button clicks, and the answers of its modal dialogs, given from a timer.
#include "reportdesign/tests/PrintFormatFixture.h"

#include "designer/ui/DesignServices.h"
#include "designer/ui/DesignerEditors.h"
#include "designer/ui/uOpen.h"
#include "reportdesign/UPrintDocFrm.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>

#include <functional>

// Runs the step on the next modal window once it is shown; a step that leaves it open fails and closes it.
inline void OnModal(std::function<void(QWidget *)> step)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w)
            return;
        timer->stop();
        timer->deleteLater();
        // The modal window takes keys and focus once it is active; on a busy machine that comes a little later.
        if (!QTest::qWaitForWindowActive(w))
            ADD_FAILURE() << "the dialog " << w->objectName().toStdString() << " never became active";
        step(w);
        if (auto *dialog = qobject_cast<QDialog *>(w); dialog && dialog->isVisible()) {
            ADD_FAILURE() << "the dialog " << w->objectName().toStdString() << " stayed open";
            dialog->reject();
        }
    });
    timer->start(10);
}

// The pick list's answer: the entry typed into its find box, then OK.
inline void PickEntry(const QString &typed)
{
    OnModal([typed](QWidget *w) {
        auto *list = qobject_cast<TfrmOpen *>(w);
        ASSERT_NE(list, nullptr);
        // The list shows the last choice in its find box: it is typed over.
        list->edtFind->selectAll();
        QTest::keyClick(list->edtFind, Qt::Key_Backspace);
        QTest::keyClicks(list->edtFind, typed);
        QTest::mouseClick(list->btnOK, Qt::LeftButton);
    });
}
// A double click on a cell, after the click that makes it current.
inline void DoubleClick(QTableWidget *grid, QTableWidgetItem *item)
{
    grid->scrollToItem(item);
    const QPoint at = grid->visualItemRect(item).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
}

// A picture of the window in the build folder's "print-png".
inline void SaveShot(QWidget *window, const QString &name)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/print-png");
    QDir().mkpath(folder);
    const QImage shot = window->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(folder + u'/' + name));
}

class PrintDocFrmTest : public PrintFormatTest
{
protected:
    void SetUp() override
    {
        PrintFormatTest::SetUp();
        BuilderServices().PickFromList = PickFromOpenList;
    }
    void TearDown() override
    {
        for (QPointer<TPrintDocFrm> &w : windows)
            delete w.data();
        BuilderServices().PickFromList = {};
        PrintFormatTest::TearDown();
    }

    TPrintDocFrm &Window(const QString &mode)
    {
        auto *w = new TPrintDocFrm(Db, mode);
        windows << w;
        w->resize(900, 600);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        return *w;
    }

    static void Click(TPrintDocFrm &w, QAction *action)
    {
        QWidget *button = w.tlbMain->widgetForAction(action);
        ASSERT_NE(button, nullptr) << action->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static void ClickFormat(TPrintDocFrm &w, QAction *action)
    {
        auto *bar = w.findChild<QToolBar *>(QStringLiteral("tlbFormat"));
        QTest::mouseClick(bar->widgetForAction(action), Qt::LeftButton);
    }

    // A new RTF format of "Sales Docket" through the tool button and the pick list.
    void NewSalesDocketFormat(TPrintDocFrm &w)
    {
        PickEntry(QStringLiteral("Sales Docket"));
        Click(w, w.actCreateRtf);
        ASSERT_TRUE(w.reEditor->isEnabled());
        w.reEditor->setFocus();
    }

    // The save dialog's answer: the name typed, then Save.
    static void SaveAs(const QString &name)
    {
        OnModal([name](QWidget *w) {
            QTest::keyClicks(w->findChild<QLineEdit *>(QStringLiteral("edtName")), name);
            QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("btnSave")), Qt::LeftButton);
        });
    }

    static void OpenFromList(const QString &name)
    {
        OnModal([name](QWidget *w) {
            QTest::keyClicks(w->findChild<QLineEdit *>(QStringLiteral("edtSearch")), name);
            QTest::keyClick(w->findChild<QLineEdit *>(QStringLiteral("edtSearch")), Qt::Key_Return);
        });
    }

    QList<QPointer<TPrintDocFrm>> windows;
};
