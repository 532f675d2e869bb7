#include "foundation/OpenWindows.h"

OpenWindows &OpenWindows::Instance()
{
    static OpenWindows instance;
    return instance;
}

void OpenWindows::RegisterOpenWindow(QObject *window, const QString &kind, const QString &caption)
{
    m_windows.append(TOpenWindow{window, kind, caption});
}

void OpenWindows::RemoveOpenWindow(QObject *window)
{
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
    RemoveOpenWindow(window);
    // The last window still alive comes to the front.
    for (qsizetype i = m_windows.size() - 1; i >= 0; --i) {
        if (m_windows[i].Window)
            return m_windows[i].Window.data();
    }
    return nullptr;
}

QStringList OpenWindows::Captions() const
{
    QStringList captions;
    for (const TOpenWindow &entry : m_windows)
        captions.append(entry.Caption);
    return captions;
}
