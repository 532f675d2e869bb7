#pragma once
// A demo installation made by the program's own routine in a temporary root, the data module started in its BIN
// folder, scripted dialogs, a recording launcher and a terminate hook that counts instead of ending the tests.
#include "foundation/CurrentValues.h"
#include "foundation/OpenWindows.h"
#include "foundation/PasswordHash.h"
#include "foundation/UPDM.h"
#include "foundation/uConnection.h"
#include "foundation/uDispatch.h"
#include "platform/RecordingLauncher.h"
#include "platform/ScriptedDialogs.h"
#include "platform/TQuery.h"
#include "foundation/DemoInstallation.h"
#include "shell/ShellGlobals.h"
#include "shell/tests/RuntimeTest.h"
#include "testing/TestInstallation.h"

#include <QApplication>
#include <QDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

class ShellFixture : public RuntimeTest
{
protected:
    static constexpr const char *Password = "Secret1";

    void SetUp() override
    {
        KeepState();
        m_demo = MakeDemoInstallation(m_inst.Root(), QStringLiteral(KORVEX_TEMPLATE_DB), QString::fromLatin1(Password), 1000);
        // Two plain entry options under "Masters" for the menu tests (the demo's document types are made above
        // the shell).
        {
            TDatabase db(QStringLiteral("ShellFixtureSetup"));
            db.Open(m_demo.CompanyFile);
            db.ExecSQL(QStringLiteral("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, NodeType, OptionType, "
                                      "MenuItem, TreeOrder, CTreeOrder, Hidden, FROMLIBRARY) VALUES (2, 1, 'Customers', 'E', "
                                      "'entry', 'T', 'AA', 'AA', 'F', 'F')"));
            db.ExecSQL(QStringLiteral("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, NodeType, OptionType, "
                                      "MenuItem, TreeOrder, CTreeOrder, Hidden, FROMLIBRARY) VALUES (3, 1, 'Items', 'E', "
                                      "'entry', 'T', 'AB', 'AB', 'F', 'F')"));
            db.Close();
        }
        StartRuntime(m_inst.BinPath());
    }

    void TearDown() override
    {
        // Every window of a test goes before the data module and the installation.
        DeleteTopLevelWindows([](QWidget *w) { return w->isWindow() && !w->parentWidget(); });
        EndRuntime();
    }

    // The active state of this run's CONNECTINFO row.
    QString ConnectionActive()
    {
        TQuery q(nullptr, m_pdm->DatabaseName);
        q.SetSQL(QStringLiteral("SELECT active FROM CONNECTINFO WHERE ConnectNo = :n"));
        q.ParamByName(QStringLiteral("n")).SetAsInteger(Current().ConnectNo);
        q.Open();
        return q.Eof() ? QString() : q.FieldByName(QStringLiteral("active")).AsString();
    }

    int ActiveConnections()
    {
        TQuery q(nullptr, m_pdm->DatabaseName);
        q.SetSQL(QStringLiteral("SELECT COUNT(*) AS n FROM CONNECTINFO WHERE active = 'T'"));
        q.Open();
        return int(q.FieldByName(QStringLiteral("n")).AsInteger());
    }

};
