/*
 * Keeps one process-wide state that the fuzz targets share across inputs. Init builds it on the
 * first call and must run before ScratchFolder or Dialogs, which read through its pointer. A
 * normal exit removes the scratch folder; Fail aborts, which skips that exit handler and leaves
 * the folder behind.
 */
#include "testing/fuzz/FuzzSupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace Fuzz {
namespace {

// Set up once and never destroyed: the application object must not outlive Qt's own statics at exit.
struct Process
{
    // QCoreApplication keeps a reference to argc and needs argv for its whole life, so neither may
    // be a local of Init.
    int argc = 1;
    char name[5] = "fuzz";
    char *argv[2] = {name, nullptr};
    QCoreApplication *app = nullptr;
    QString scratch;
    std::string scratchPath;
    ScriptedDialogs dialogs;
};

Process *g_process = nullptr;

void removeScratch()
{
    std::error_code ignored;
    std::filesystem::remove_all(g_process->scratchPath, ignored);
}

} // namespace

void Init()
{
    if (g_process) {
        g_process->dialogs.clear();
        return;
    }
    g_process = new Process;
    g_process->app = new QCoreApplication(g_process->argc, g_process->argv);
    QTemporaryDir scratch;
    if (!scratch.isValid())
        Fail(QStringLiteral("no scratch folder"));
    // Otherwise the local object would delete the folder as Init returns.
    scratch.setAutoRemove(false);
    g_process->scratch = scratch.path();
    g_process->scratchPath = scratch.path().toStdString();
    std::atexit(removeScratch);
    g_process->dialogs.onUnexpected = [](const QString &) {};
    g_process->dialogs.installAsService();
}

QString ScratchFolder()
{
    return g_process->scratch;
}

ScriptedDialogs &Dialogs()
{
    return g_process->dialogs;
}

QByteArray Bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

void Fail(const QString &what)
{
    QString shown = what;
    // The %s below stops at the first NUL: a, NUL, b would print as just a.
    shown.replace(QChar(0), QStringLiteral("\\0"));
    std::fprintf(stderr, "\nProperty broken: %s\n", shown.toLocal8Bit().constData());
    std::abort();
}

} // namespace Fuzz
