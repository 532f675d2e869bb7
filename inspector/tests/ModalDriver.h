#pragma once
// Drives the modal windows a test's action opens: every modal window that becomes active is recorded (object name,
// caption and, for the expression window, its context) and handed to the drive, which works it as a person would;
// a window the drive leaves open is then cancelled.
#include "inspector/uExpWindow.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>

inline QStringList WhileModal(const std::function<void()> &action,
                              const std::function<void(QDialog &)> &drive = {})
{
    QStringList opened;
    QPointer<QWidget> driven;
    int waited = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!modal || modal == driven)
            return;
        // Keys go to the focused widget, so the window is worked once it is active (or after a second).
        if (!modal->isActiveWindow() && ++waited < 100)
            return;
        waited = 0;
        driven = modal;
        QString entry = modal->objectName() + QLatin1Char('|') + modal->windowTitle();
        if (auto *expression = qobject_cast<TfrmExpWindow *>(modal))
            entry += QLatin1Char('|') + expression->CallContext + QLatin1Char('|') + expression->ContextProperty;
        opened << entry;
        if (drive)
            drive(*modal);
        if (modal->isVisible())
            modal->reject();
    });
    timer.start(10);
    action();
    timer.stop();
    return opened;
}

// Keys typed one by one into whichever widget has the focus (an editor a key opened takes the next ones).
inline void TypeIntoFocus(const QString &text)
{
    for (QChar c : text)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

inline void KeyIntoFocus(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}
