#pragma once
// The runtime as a window test starts it: the current values and folder kept to be restored, stored password
// hashes of few rounds, scripted dialogs and a recording launcher as services, a terminate hook that counts instead
// of ending the tests, and the data module made in the installation's BIN folder.
#include "foundation/CurrentValues.h"
#include "foundation/DemoInstallation.h"
#include "foundation/OpenWindows.h"
#include "foundation/PasswordHash.h"
#include "foundation/UPDM.h"
#include "foundation/uDispatch.h"
#include "platform/RecordingLauncher.h"
#include "platform/ScriptedDialogs.h"
#include "shell/ShellGlobals.h"
#include "testing/DataModuleSession.h"
#include "testing/TestInstallation.h"

#include <QDir>
#include <gtest/gtest.h>

#include <memory>

class RuntimeTest : public ::testing::Test
{
protected:
    // Before the installation is made. Hashes that a test stores (a password change) take few rounds; stored counts
    // are checked as stored.
    void KeepState()
    {
        m_saved = Current();
        m_savedFolder = QDir::currentPath();
        StoredPasswordIterations() = 1000;
    }

    // Once the installation is made: the services, the hook and the data module, started in that folder.
    void StartRuntime(const QString &binFolder)
    {
        QDir::setCurrent(binFolder);
        m_dialogs.installAsService();
        m_launcher.installAsService();
        SetTerminateHook([this] { ++m_terminated; });
        ClearOptionHandlers();
        m_pdm = std::make_unique<TPDM>();
    }

    // After the test's windows are gone: the data module before the installation, then all that was kept.
    void EndRuntime()
    {
        EndDataModule(m_pdm);
        OpenWindows::Instance().Clear();
        ClearOptionHandlers();
        SetTerminateHook({});
        StoredPasswordIterations() = DefaultPasswordIterations;
        QDir::setCurrent(m_savedFolder);
        SetCurrent(m_saved);
    }

    TestInstallation m_inst;
    TDemoInstallation m_demo;
    ScriptedDialogs m_dialogs;
    RecordingLauncher m_launcher;
    std::unique_ptr<TPDM> m_pdm;
    int m_terminated = 0;

private:
    CurrentValues m_saved;
    QString m_savedFolder;
};
