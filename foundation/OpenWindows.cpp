/*
 * Keeps the process's list of open windows in opening order. Registering, removing and reading
 * through Windows() first drop the entries whose window was destroyed, so callers get live windows
 * only.
 */
#include "foundation/OpenWindows.h"

OpenWindows &OpenWindows::Instance()
{
    static OpenWindows instance;
    return instance;
}

void OpenWindows::prune() const
{
    // The QPointer turns null when its window is destroyed; the list is mutable so that const
    // readers can prune too.
    m_windows.removeIf([](const TOpenWindow &entry) { return entry.Window.isNull(); });
}

const QList<TOpenWindow> &OpenWindows::Windows() const
{
    prune();
    return m_windows;
}

void OpenWindows::RegisterOpenWindow(QObject *window, const QString &kind, const QString &caption)
{
    prune();
    m_windows.append(TOpenWindow{window, kind, caption});
}

void OpenWindows::RemoveOpenWindow(QObject *window)
{
    prune();
    if (!window)
        return;
    for (qsizetype i = 0; i < m_windows.size(); ++i) {
        if (m_windows[i].Window == window) {
            m_windows.removeAt(i);
            return;
        }
    }
}

QObject *OpenWindows::CloseOpenWindow(QObject *window)
{
    // This prunes even for a null window, so the last entry below is alive.
    RemoveOpenWindow(window);
    // The last window still alive comes to the front.
    return m_windows.isEmpty() ? nullptr : m_windows.last().Window.data();
}

QStringList OpenWindows::Captions() const
{
    QStringList captions;
    for (const TOpenWindow &entry : Windows())
        captions.append(entry.Caption);
    return captions;
}
