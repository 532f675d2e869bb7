// Main block of KorvexVault.
#include "foundation/Version.h"
#include "platform/Launcher.h"
#include "platform/ui/DialogsWindow.h"
#include "vault/uKorvexVault.h"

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

    QApplication app(argc, argv);
    app.setApplicationName("KorvexVault");

    DialogsWindow dialogs;
    Dialogs::install(&dialogs);
    DesktopLauncher launcher;
    Launcher::install(&launcher);

    TfrmKorvexVault window;
    window.show();
    const int result = app.exec();
    Dialogs::install(nullptr);
    Launcher::install(nullptr);
    return result;
}
