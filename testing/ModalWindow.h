#pragma once
// Works a modal window as a person would: once the window of that object name is the application's modal window,
// shown and active, the work runs on it. A window the work leaves open is closed after a while with a failure
// (a dialog rejected), so that a test never hangs.
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

inline void WhenModalWindow(const QString &objectName, std::function<void(QWidget *)> work)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, objectName, work] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != objectName || !modal->isVisible())
            return;
        // Only once the window is the active one do clicks and keys reach its focused control.
        if (QApplication::activeWindow() != modal) {
            modal->activateWindow();
            return;
        }
        timer->stop();
        timer->deleteLater();
        QPointer<QWidget> window(modal);
        work(modal);
        if (window && window->isVisible())
            QTimer::singleShot(20000, window, [window] {
                if (window && window->isVisible()) {
                    ADD_FAILURE() << "the window stayed open";
                    if (auto *dialog = qobject_cast<QDialog *>(window.data()))
                        dialog->reject();
                    else
                        window->close();
                }
            });
    });
    timer->start(5);
}
