/*
 * Holds one process-wide pointer to the dialog service, atomic and not owned; install() must run
 * before the first instance(), which throws when none is set.
 */
#include "platform/Dialogs.h"

#include "platform/Exception.h"

#include <atomic>

namespace {
std::atomic<Dialogs *> g_dialogs{nullptr};
}

Dialogs &Dialogs::instance()
{
    Dialogs *dialogs = g_dialogs.load();
    if (!dialogs)
        throw Exception(QStringLiteral("No dialog service is installed; the program cannot show messages."));
    return *dialogs;
}

void Dialogs::install(Dialogs *dialogs)
{
    g_dialogs.store(dialogs);
}

bool Dialogs::installed()
{
    return g_dialogs.load() != nullptr;
}
