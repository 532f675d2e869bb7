/*
 * Stores launch requests in call order and answers them with succeed; once installed, it replaces
 * the current launcher until destroyed.
 */
#include "platform/RecordingLauncher.h"

RecordingLauncher::RecordingLauncher() = default;

RecordingLauncher::~RecordingLauncher()
{
    if (m_installed)
        Launcher::install(m_previous);
}

void RecordingLauncher::installAsService()
{
    // A second call would otherwise save this object as its own predecessor, and the destructor
    // would reinstall it.
    if (m_installed)
        return;
    m_previous = Launcher::installed() ? &Launcher::instance() : nullptr;
    Launcher::install(this);
    m_installed = true;
}

bool RecordingLauncher::OpenDocument(const QString &pathOrAddress)
{
    m_requests.push_back({pathOrAddress, {}, {}, false});
    return succeed;
}

bool RecordingLauncher::StartProgram(const QString &program, const QStringList &arguments, const QString &workingFolder)
{
    m_requests.push_back({program, arguments, workingFolder, true});
    return succeed;
}
