#include "shell/ShellGlobals.h"

#include <QCoreApplication>

namespace {
TerminateHook &hook()
{
    static TerminateHook h;
    return h;
}
} // namespace

ShellGlobals &Shell()
{
    static ShellGlobals globals;
    return globals;
}

void SetTerminateHook(TerminateHook h)
{
    hook() = std::move(h);
}

void RequestTerminate()
{
    if (hook()) {
        hook()();
        return;
    }
    // Queued, so a request made before the event loop runs still ends it.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

void EndApplication()
{
    Shell().AppEnding = true;
    RequestTerminate();
}
