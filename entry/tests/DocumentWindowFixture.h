#pragma once
// Entry windows of the fixture company's "Sales Docket" with stored documents: the runtime's data module signed in
// on a connection of its own, documents saved through a window as a user saves them, and modal dialogs driven
// once they are active.
#include "entry/tests/EntryFixture.h"
#include "entry/tests/ModalDriver.h"

#include "docstore/uStoreData.h"
#include "entry/EntryHooks.h"
#include "entry/UKorvexGrid.h"
#include "entry/uGenInputForm.h"
#include "entry/uICManager.h"
#include "foundation/OpenWindows.h"
#include "foundation/UPDM.h"
#include "foundation/uConnection.h"
#include "foundation/uDispatch.h"
#include "testing/docs/DocumentTypeFixture.h"

#include <QDialog>
#include <QLabel>
#include <QTimer>

#include <functional>

class DocumentWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dialogs.installAsService();
        docs.Build();
        Design();
        docs.Save();
        m_saved = Current();
        m_pdm = std::make_unique<TPDM>(nullptr, QStringLiteral("DocumentWindowPDM"));
        TPDM::SetInstance(m_pdm.get());
        ASSERT_TRUE(SignInCompany(*m_pdm, QStringLiteral("DEMO"), docs.Installation().CompanyFile(QStringLiteral("DEMO"))));
    }

    void TearDown() override
    {
        m_modal.Stop();
        DeleteTopLevelWindows([](QWidget *w) { return qobject_cast<TFRMGenInputForm *>(w) != nullptr; });
        OpenWindows::Instance().Clear();
        EntryHooks::Instance() = {};
        EndDataModule(m_pdm);
        TPDM::SetInstance(nullptr);
        SetCurrent(m_saved);
    }

    // Changes to the fixture's design objects before they are saved.
    virtual void Design() {}

    TFRMGenInputForm *Open(const QString &option = QStringLiteral("Sales Docket"))
    {
        TFRMGenInputForm *w = OpenEntryDocument(option, false, 0, {}, 0, 0, 0);
        EXPECT_NE(w, nullptr) << option.toStdString();
        return w;
    }

    // Saves a new document with that number, remarks and grid lines through the window; answers its record id.
    double SaveNew(TFRMGenInputForm *w, const QString &docNo, const QStringList &items = {}, const QString &remarks = {})
    {
        TICManager *m = w->Manager();
        m->SetFieldValue(QStringLiteral("DocNo"), 0, docNo);
        m->SetFieldValue(QStringLiteral("Remarks"), 0, remarks);
        for (int i = 0; i < items.size(); ++i) {
            m->SetFieldValue(QStringLiteral("Item"), i + 1, items[i]);
            m->SetFieldValue(QStringLiteral("Qty"), i + 1, QString::number(i + 1));
        }
        EXPECT_TRUE(w->SaveCurrentDocument()) << m_dialogs.texts().join(u'|').toStdString();
        return IdOf(docNo);
    }

    double IdOf(const QString &docNo)
    {
        const QStringList ids = docs.Rows(QStringLiteral("SELECT SDMAINid FROM SDMAIN WHERE DocNo = :d"), {{"d", docNo}});
        return ids.isEmpty() ? 0 : ids.first().toDouble();
    }

    // The stored documents' numbers in id order.
    QStringList Stored() { return docs.Rows(QStringLiteral("SELECT DocNo FROM SDMAIN ORDER BY SDMAINid")); }

    static QString Shown(TFRMGenInputForm *w) { return w->Manager()->GetFieldValue(QStringLiteral("DocNo"), 0); }
    static QString Title(TFRMGenInputForm *w) { return w->findChild<QLabel *>(QStringLiteral("SLBTransaction"))->text(); }
    static TKorvexGrid *Lines(TFRMGenInputForm *w) { return qobject_cast<TKorvexGrid *>(w->Manager()->GetFrame(4)); }
    // The grid's item cells of the filled rows.
    static QStringList Items(TFRMGenInputForm *w)
    {
        QStringList out;
        TKorvexGrid *g = Lines(w);
        const int col = g->FindColumn(QStringLiteral("Item"));
        for (int r = 1; r < g->RowCount(); ++r)
            if (!g->Cells(col, r).isEmpty())
                out << g->Cells(col, r);
        return out;
    }

    // Drives the modal dialog that the next call opens, once it is active.
    void WhenModal(std::function<void(QDialog *)> drive) { m_modal.When(std::move(drive)); }

    DocumentTypeFixture docs;
    ScriptedDialogs m_dialogs;
    std::unique_ptr<TPDM> m_pdm;
    CurrentValues m_saved;
    ModalDriver m_modal;
};
