#pragma once
// The launcher of tests: records every request and starts nothing.
#include "platform/Launcher.h"

#include <QList>

class RecordingLauncher : public Launcher
{
public:
    struct Request
    {
        QString target;              // document, address or program
        QStringList arguments;       // programs only
        QString workingFolder;       // programs only
        bool program = false;
    };

    RecordingLauncher();
    ~RecordingLauncher() override;

    // Installs itself as the program's launcher for its lifetime (the previous one comes back after).
    void installAsService();

    bool OpenDocument(const QString &pathOrAddress) override;
    bool StartProgram(const QString &program, const QStringList &arguments, const QString &workingFolder) override;

    const QList<Request> &requests() const { return m_requests; }
    bool succeed = true;             // the answer to every request

private:
    QList<Request> m_requests;
    Launcher *m_previous = nullptr;
    bool m_installed = false;
};
