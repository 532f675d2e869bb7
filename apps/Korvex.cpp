// Main block of Korvex.
#include "accounting/ui/uBlsPlMarkingWindow.h"
#include "entry/uGenInputForm.h"
#include "exchange/ui/uToolKitWindow.h"
#include "foundation/UPDM.h"
#include "foundation/Version.h"
#include "platform/Launcher.h"
#include "platform/PrintSpool.h"
#include "platform/SingleInstance.h"
#include "platform/ui/DialogsWindow.h"
#include "print/ui/RegisterPrintWindows.h"
#include "query/ui/uGridSearchWindow.h"
#include "query/ui/uKorvexQueryMain.h"
#include "shell/pMain.h"

#include <QApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", KorvexVersion);
            return 0;
        }
    }

    // One Korvex per user: a later start tells the running one and ends before it touches the window system.
    SingleInstance single;
    switch (single.Claim()) {
    case SingleInstance::AlreadyRunning: {
        QCoreApplication app(argc, argv);
        single.NotifyRunning();
        return 0;
    }
    case SingleInstance::LockFailed:
        std::fprintf(stderr, "Korvex: %s It starts without the check for a running Korvex.\n",
                     qPrintable(single.error()));
        break;
    case SingleInstance::First:
        break;
    }

    QApplication app(argc, argv);
    app.setApplicationName("Korvex");
    single.Listen();

    DialogsWindow dialogs;
    Dialogs::install(&dialogs);
    DesktopLauncher launcher;
    Launcher::install(&launcher);
    ProcessPrintSpool spool;
    PrintSpool::install(&spool);

    // The data module first, then the main form; showing the main form runs the login.
    TPDM pdm;
    RegisterEntryHandlers();
    RegisterAccountingHandlers();
    RegisterPrintWindows();
    RegisterQueryHandlers();
    RegisterToolKitHandlers();
    // The one grid-search dialog, for every plain grid of the program.
    TfrmGridSearch gridSearch;
    RegisterGridSearch(&gridSearch);
    int result = 0;
    {
        TKorvexForm form;
        form.show();
        result = app.exec();
    }
    RegisterGridSearch(nullptr);
    Dialogs::install(nullptr);
    Launcher::install(nullptr);
    PrintSpool::install(nullptr);
    return result;
}
