/*
 * Looks for the version switch without needing a QApplication, and otherwise wraps the caller's
 * body in an application and services that live as locals.
 */
#include "apps/ProgramStart.h"

#include "foundation/Version.h"
#include "platform/Launcher.h"
#include "platform/ui/DialogsWindow.h"

#include <QApplication>
#include <cstdio>
#include <cstring>

bool PrintVersionIfAsked(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", KorvexVersion);
            return true;
        }
    }
    return false;
}

int RunProgram(int &argc, char **argv, const char *name, const std::function<int()> &body)
{
    QApplication app(argc, argv);
    app.setApplicationName(name);

    DialogsWindow dialogs;
    Dialogs::install(&dialogs);
    DesktopLauncher launcher;
    Launcher::install(&launcher);
    const int result = body();
    // Both services are locals here, so the installed pointers are cleared before the objects are
    // destroyed.
    Dialogs::install(nullptr);
    Launcher::install(nullptr);
    return result;
}
