// Main block of KorvexVault.
#include "foundation/Version.h"

#include <QApplication>
#include <QMainWindow>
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
    QMainWindow window;
    window.setObjectName("KorvexVault");
    window.setWindowTitle("KorvexVault");
    window.show();
    return app.exec();
}
