// Makes the demo installation once: KorvexDemo <root> [template database]. Prints how to sign in when it made the
// company, and otherwise where that was written. A run also gives the company the demo's document types it lacks;
// when that fails the company stays as it was and the program ends with the message and status 1. A company that a
// program has open is left alone, with a line saying so.
// With KORVEX_DEMO_DB=postgres the company made is then carried to a PostgreSQL server (KORVEX_PG_HOST, KORVEX_PG_PORT,
// KORVEX_PG_USER, KORVEX_PG_PASSWORD; the database KORVEX_DEMO_DATABASE, default korvex_demo) and BIN/Korvex.INI names
// it there; a demo that Korvex.INI names as a server's already is left on its server as it is.
#include "demo/DemoDocuments.h"
#include "foundation/uCompany.h"
#include "foundation/uKorvexIni.h"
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
        if (qEnvironmentVariable("KORVEX_DEMO_DB").compare(QLatin1String("postgres"), Qt::CaseInsensitive) == 0) {
            TDatabase::ServerSource src;
            src.host = qEnvironmentVariable("KORVEX_PG_HOST", QStringLiteral("localhost"));
            src.port = qEnvironmentVariable("KORVEX_PG_PORT", QStringLiteral("5432")).toInt();
            src.user = qEnvironmentVariable("KORVEX_PG_USER", qEnvironmentVariable("USER"));
            src.password = qEnvironmentVariable("KORVEX_PG_PASSWORD");
            src.database = qEnvironmentVariable("KORVEX_DEMO_DATABASE", QStringLiteral("korvex_demo"));
            const QString bin = demo.Root + QStringLiteral("BIN/");
            if (CarryCompanyToServer(bin, demo.Company, CompanyFilePath(demo.Root, demo.Company), src))
                std::printf("The company %s is now on the server: the database %s on %s, named in %s.\n", qPrintable(demo.Company),
                            qPrintable(src.database), qPrintable(src.host), qPrintable(KorvexIniPath(bin)));
            else
                std::printf("The company %s is on the server that %s names: it was left as it is.\n", qPrintable(demo.Company),
                            qPrintable(KorvexIniPath(bin)));
        }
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
