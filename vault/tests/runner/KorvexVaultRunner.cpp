// The second process of the vault's kill tests: restores company <id> of installation <root> from <archive>, then
// backs it up into <folder> (removing the backup it made before), over and over until it is killed. A line after
// each step: "restored", "backed up", or "error <message>".
#include "platform/Exception.h"
#include "vault/VaultEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: KorvexVaultRunner <root> <id> <archive> <folder>\n");
        return 2;
    }
    const QString root = args[1], id = args[2], archive = args[3], folder = args[4];
    const TVaultEngine engine(root);
    auto say = [](const QString &line) {
        std::printf("%s\n", line.toUtf8().constData());
        std::fflush(stdout);
    };
    for (;;) {
        try {
            engine.Restore(id, archive);
            say(QStringLiteral("restored"));
            for (const QString &made : QDir(folder).entryList({QStringLiteral("*.zip")}, QDir::Files))
                QFile::remove(QDir(folder).filePath(made));
            engine.Backup(id, folder);
            say(QStringLiteral("backed up"));
        } catch (const Exception &e) {
            say(QStringLiteral("error ") + e.Message());
            return 1;
        }
    }
}
