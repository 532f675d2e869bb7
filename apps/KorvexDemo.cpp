// Makes the demo installation once: KorvexDemo <root> [template database]. Prints how to sign in when it made the
// company, and otherwise where that was written. A run also gives the company the demo's document types it lacks;
// when that fails the company stays as it was and the program ends with the message and status 1. A company that a
// program has open is left alone, with a line saying so.
#include "demo/DemoDocuments.h"
#include "platform/Exception.h"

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
        const TDemoInstallation demo = MakeDemoCompany(root, templateFile);
        std::printf("Demo installation: %s\n", qPrintable(demo.Root));
        if (demo.InUse)
            std::printf("The company %s is in use by a running program: it was left as it is.\n", qPrintable(demo.Company));
        if (demo.Made)
            std::printf("Project: %s   User: %s   Password: %s\n", qPrintable(demo.Company), qPrintable(demo.UserName),
                        qPrintable(demo.Password));
        for (const TDemoUser &user : demo.Users)
            std::printf("Project: %s   User: %s   Password: %s\n", qPrintable(demo.Company), qPrintable(user.Name),
                        qPrintable(user.Password));
        if (demo.Made || !demo.Users.isEmpty())
            std::printf("(also written to %s, readable by you only)\n", qPrintable(demo.SignInFile));
        else
            std::printf("How to sign in was written to %s when the installation was made.\n", qPrintable(demo.SignInFile));
    } catch (const Exception &e) {
        std::fprintf(stderr, "KorvexDemo: %s\n", qPrintable(e.Message()));
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "KorvexDemo: %s\n", e.what());
        return 1;
    }
    return 0;
}
