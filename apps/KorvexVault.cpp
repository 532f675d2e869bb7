// Main block of KorvexVault.
#include "apps/ProgramStart.h"
#include "vault/uKorvexVault.h"

#include <QApplication>

int main(int argc, char **argv)
{
    if (PrintVersionIfAsked(argc, argv))
        return 0;
    return RunProgram(argc, argv, "KorvexVault", [] {
        // Made inside the body, after the application object exists; it is destroyed before
        // RunProgram takes the services away.
        TfrmKorvexVault window;
        window.show();
        return QApplication::exec();
    });
}
