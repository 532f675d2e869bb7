// Main block of Korvex.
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
    app.setApplicationName("Korvex");
    QMainWindow window;
    window.setObjectName("Korvex");
    window.setWindowTitle("Korvex");
    window.show();
    return app.exec();
}
