#pragma once
// The open-window list: the document and query windows that are open, in the order they were opened. Index i of
// the list is item i of the main window's switch box, which the shell renders from Captions(). The dispatcher
// reads the captions ("Option already loaded") and the kinds (an open tree query). A window destroyed without
// being removed drops out of the list by itself: no reader ever sees it.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

struct TOpenWindow
{
    QPointer<QObject> Window;   // cleared by Qt when the window is destroyed
    QString Kind;               // "entry", "voucher", "query", "treequery", ...
    QString Caption;            // the option name the window was opened under
};

class OpenWindows
{
public:
    static OpenWindows &Instance();

    // Appends the window. The shell selects the new switch-box item and shows the window's tool bar.
    void RegisterOpenWindow(QObject *window, const QString &kind, const QString &caption);
    // Drops the window and its switch-box item; a window not in the list changes nothing.
    void RemoveOpenWindow(QObject *window);
    // As RemoveOpenWindow; answers the window to bring to the front (the last one left), or nullptr.
    QObject *CloseOpenWindow(QObject *window);

    const QList<TOpenWindow> &Windows() const;
    QStringList Captions() const;
    int Count() const { return int(Windows().size()); }
    void Clear() { m_windows.clear(); }

private:
    // Drops the entries of destroyed windows.
    void prune() const;

    mutable QList<TOpenWindow> m_windows;
};
