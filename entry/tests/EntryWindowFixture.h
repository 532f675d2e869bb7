#pragma once
// The entry window's fixture: the document type "SD" of the shared fixture with two tool-bar rows and a mapped
// option "Counter Sale", the runtime's data module signed in to its company, and the entry handlers registered.
#include "entry/tests/EntryFixture.h"

#include "entry/EntryHooks.h"
#include "entry/uGenInputForm.h"
#include "foundation/OpenWindows.h"
#include "foundation/UPDM.h"
#include "foundation/uConnection.h"
#include "foundation/uDispatch.h"
#include "testing/docs/DocumentTypeFixture.h"

class EntryWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dialogs.installAsService();
        docs.Install();
        // Two tool-bar rows under the document's own function row, which the definition writer made.
        ASSERT_EQ(docs.Rows("SELECT KorvexFunctionsId FROM KORVEXFUNCTIONS WHERE Transid = 'SD' AND NodeType = 'E'").size(), 1);
        docs.Exec("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, OptionType, TreeOrder, Transid) "
                  "SELECT 101, KorvexFunctionsId, '&Save', '', TreeOrder || '01', 'SD' FROM KORVEXFUNCTIONS "
                  "WHERE Transid = 'SD' AND NodeType = 'E'");
        docs.Exec("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, OptionType, TreeOrder, Transid) "
                  "SELECT 102, KorvexFunctionsId, 'Close', '', TreeOrder || '02', 'SD' FROM KORVEXFUNCTIONS "
                  "WHERE Transid = 'SD' AND NodeType = 'E'");
        docs.Exec("INSERT INTO OPTSTRUCTMAP (Transid, OptionName, FrameNo, OptTransid) VALUES ('SD', 'Counter Sale', 3, 'CS')");
        // The runtime's data module signed in to the fixture's company on a connection of its own.
        m_saved = Current();
        m_pdm = std::make_unique<TPDM>(nullptr, QStringLiteral("EntryWindowPDM"));
        TPDM::SetInstance(m_pdm.get());
        ASSERT_TRUE(SignInCompany(*m_pdm, QStringLiteral("DEMO"), docs.Installation().CompanyFile(QStringLiteral("DEMO"))));
        ClearOptionHandlers();
        RegisterEntryHandlers();
    }

    void TearDown() override
    {
        DeleteTopLevelWindows([](QWidget *w) { return qobject_cast<TFRMGenInputForm *>(w) != nullptr; });
        OpenWindows::Instance().Clear();
        ClearOptionHandlers();
        EntryHooks::Instance() = {};
        EndDataModule(m_pdm);
        TPDM::SetInstance(nullptr);
        SetCurrent(m_saved);
    }

    // Opens the option as the menu does and waits for the window to be active.
    TFRMGenInputForm *Dispatch(const QString &option)
    {
        DispatchOption(QStringLiteral("Sales\\") + option, QStringLiteral("entry"));
        TFRMGenInputForm *w = NewestEntryWindow();
        if (w)
            EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }

    int Listed(QWidget *w) const
    {
        int n = 0;
        for (const TOpenWindow &e : OpenWindows::Instance().Windows())
            n += e.Window == w ? 1 : 0;
        return n;
    }

    DocumentTypeFixture docs;
    ScriptedDialogs m_dialogs;
    std::unique_ptr<TPDM> m_pdm;
    CurrentValues m_saved;
};

