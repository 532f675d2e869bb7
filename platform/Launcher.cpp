/*
 * Keeps one process-wide launcher pointer that callers reach through instance(), so install() has
 * to run before the first call to it. The desktop launcher turns its text into a URL and lets Qt
 * open it, or starts a detached process.
 */
#include "platform/Launcher.h"

#include "platform/Exception.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <atomic>

namespace {
std::atomic<Launcher *> g_launcher{nullptr};
}

Launcher &Launcher::instance()
{
    Launcher *launcher = g_launcher.load();
    if (!launcher)
        throw Exception(QStringLiteral("No program launcher is installed; the program cannot open documents."));
    return *launcher;
}

void Launcher::install(Launcher *launcher)
{
    g_launcher.store(launcher);
}

bool Launcher::installed()
{
    return g_launcher.load() != nullptr;
}

QUrl DesktopLauncher::UrlOf(const QString &pathOrAddress)
{
    // A scheme has two or more characters, so a drive letter ("C:") never counts as one.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    const QString text = pathOrAddress.trimmed();
    if (scheme.match(text).hasMatch())
        return QUrl(text, QUrl::StrictMode);
    // A bare name such as "a.txt" is made absolute against the current folder.
    return QUrl::fromLocalFile(QFileInfo(text).absoluteFilePath());
}

bool DesktopLauncher::OpenDocument(const QString &pathOrAddress)
{
    const QUrl url = UrlOf(pathOrAddress);
    // Strict parsing leaves a malformed address invalid, which is answered with false here before
    // the desktop is asked.
    return url.isValid() && QDesktopServices::openUrl(url);
}

bool DesktopLauncher::StartProgram(const QString &program, const QStringList &arguments, const QString &workingFolder)
{
    return !program.isEmpty() && QProcess::startDetached(program, arguments, workingFolder);
}
