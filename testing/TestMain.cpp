// Shared main of every test binary: offscreen Qt, a private configuration and runtime folder per process.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Test discovery runs the binaries with no display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // Every process gets its own registry store, configuration and runtime folders, so tests run in parallel
    // without touching each other or the user's real configuration.
    QTemporaryDir home(QDir::tempPath() + "/korvex-test-XXXXXX");
    if (!home.isValid())
        return 2;
    QDir(home.path()).mkpath("config");
    QDir(home.path()).mkpath("runtime");
    QFile::setPermissions(home.path() + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/config"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.path() + "/runtime"));
    qputenv("KORVEX_REGISTRY", QFile::encodeName(home.path() + "/registry.ini"));
    qputenv("KORVEX_INSTANCE", QByteArray("KorvexTest-") + QByteArray::number(QCoreApplication::applicationPid()));

    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
