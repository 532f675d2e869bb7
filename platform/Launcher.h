#pragma once
// Opening documents and addresses with the desktop's program, and starting programs with an argument list.
// No shell is ever involved. Programs install DesktopLauncher; tests install RecordingLauncher, so no desktop
// program starts.
#include <QString>
#include <QStringList>
#include <QUrl>

class Launcher
{
public:
    virtual ~Launcher() = default;

    // A local file path, or an address with a scheme ("https://...", "mailto:..."). False when nothing opened it.
    virtual bool OpenDocument(const QString &pathOrAddress) = 0;
    // Starts program with these arguments, detached; false when it could not be started.
    virtual bool StartProgram(const QString &program, const QStringList &arguments,
                              const QString &workingFolder = QString()) = 0;

    // The installed launcher; an unset launcher is a programming error reported at once.
    static Launcher &instance();
    static void install(Launcher *launcher);   // not owned
    static bool installed();
};

// The launcher of the programs: QDesktopServices and QProcess.
class DesktopLauncher : public Launcher
{
public:
    bool OpenDocument(const QString &pathOrAddress) override;
    bool StartProgram(const QString &program, const QStringList &arguments, const QString &workingFolder) override;

    // The address OpenDocument hands to the desktop: texts with a scheme as they are, others as local files.
    static QUrl UrlOf(const QString &pathOrAddress);
};
