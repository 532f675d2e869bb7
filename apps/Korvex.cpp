// Main block of Korvex.
#include "accounting/ui/uBlsPlMarkingWindow.h"
#include "apps/ProgramStart.h"
#include "entry/uGenInputForm.h"
#include "exchange/ui/uToolKitWindow.h"
#include "foundation/UPDM.h"
#include "platform/PrintSpool.h"
#include "platform/SingleInstance.h"
#include "print/ui/RegisterPrintWindows.h"
#include "query/ui/uGridSearchWindow.h"
#include "query/ui/uKorvexQueryMain.h"
#include "shell/pMain.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    if (PrintVersionIfAsked(argc, argv))
        return 0;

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

    return RunProgram(argc, argv, "Korvex", [&single] {
        single.Listen();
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
            result = QApplication::exec();
        }
        RegisterGridSearch(nullptr);
        PrintSpool::install(nullptr);
        return result;
    });
}
