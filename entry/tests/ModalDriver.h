#pragma once
// Drives the modal dialog that the next call opens, once it is active; a dialog still shown afterwards is
// rejected so that nothing waits. The timer goes with its owner, so a test's drive never outlives the test.
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

class ModalDriver
{
public:
    void When(std::function<void(QDialog *)> drive)
    {
        m_timer.setSingleShot(true);
        m_timer.disconnect();
        QObject::connect(&m_timer, &QTimer::timeout, [drive] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!d) {
                ADD_FAILURE() << "no modal dialog";
                return;
            }
            d->activateWindow();
            if (!QTest::qWaitForWindowActive(d) || !QTest::qWaitFor([d] { return QApplication::activeWindow() == d; }))
                ADD_FAILURE() << "the dialog did not become active";
            drive(d);
            if (d->isVisible())
                d->reject();
        });
        m_timer.start(0);
    }

    void Stop() { m_timer.stop(); }

private:
    QTimer m_timer;
};
