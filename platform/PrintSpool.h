#pragma once
// Spool files handed to the configured print command. The command (a program and its arguments, as the user writes
// it in Korvex.INI) is split into an argument list and the spool file is appended as one more argument; no shell is
// involved. Programs install ProcessPrintSpool; tests install RecordingPrintSpool, so nothing reaches a printer.
#include <QString>
#include <QStringList>

class PrintSpool
{
public:
    // The command used when Korvex.INI names none: raw bytes to the default printer.
    static QString DefaultCommand() { return QStringLiteral("lp -o raw"); }
    // The command of key in Korvex.INI ("TextPrintCommand", "DocPrintCommand"), else DefaultCommand().
    static QString ConfiguredCommand(const QString &iniValue)
    {
        const QString command = iniValue.trimmed();
        return command.isEmpty() ? DefaultCommand() : command;
    }

    virtual ~PrintSpool() = default;

    // Prints file with command. With removeWhenDone the file is deleted once the command has ended. Failures are
    // reported through Dialogs; Submit itself never waits for the command.
    virtual void Submit(const QString &command, const QString &file, bool removeWhenDone) = 0;

    // Converts file with command (the file appended as one argument) run in folder, and waits for its end, the
    // caller's events still served. False when the program cannot be started; a non-zero exit raises Exception with
    // the program's error output.
    virtual bool Convert(const QString &command, const QString &file, const QString &folder) = 0;

    // The installed spool; an unset spool is a programming error reported at once.
    static PrintSpool &instance();
    static void install(PrintSpool *spool);   // not owned
    static bool installed();
};

// The spool of the programs: one QProcess per job, followed through its signals.
class ProcessPrintSpool : public PrintSpool
{
public:
    ~ProcessPrintSpool() override;
    void Submit(const QString &command, const QString &file, bool removeWhenDone) override;
    bool Convert(const QString &command, const QString &file, const QString &folder) override;
    // Jobs started and not yet ended.
    int Running() const { return m_running; }

private:
    int m_running = 0;
};
