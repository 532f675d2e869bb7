// Makes the demo installation: KorvexDemo <root> [template database]. Prints the company, user and password.
#include "platform/Exception.h"
#include "shell/DemoInstallation.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: KorvexDemo <installation root> [template database]\n");
        return 2;
    }
    // Drawing the branding logos needs a GUI application, but no display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString root = QString::fromLocal8Bit(argv[1]);
    const QString templateFile = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(KORVEX_TEMPLATE_DB);
    try {
        const TDemoInstallation demo = MakeDemoInstallation(root, templateFile);
        std::printf("Demo installation: %s\n", qPrintable(demo.Root));
        std::printf("Project: %s   User: %s   Password: %s\n", qPrintable(demo.Company), qPrintable(demo.UserName),
                    qPrintable(demo.Password));
    } catch (const Exception &e) {
        std::fprintf(stderr, "KorvexDemo: %s\n", qPrintable(e.Message()));
        return 1;
    }
    return 0;
}
