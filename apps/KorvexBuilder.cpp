// Main block of KorvexBuilder.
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
    app.setApplicationName("KorvexBuilder");
    QMainWindow window;
    window.setObjectName("KorvexBuilder");
    window.setWindowTitle("KorvexBuilder");
    window.show();
    return app.exec();
}
