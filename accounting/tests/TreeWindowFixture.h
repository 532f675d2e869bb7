#pragma once
// What the tree document window's fixtures share: a company whose one document type is made by the definition
// writer (one frame in the right half of the screen, the left half free for the tree), its tool bar, the
// runtime's data module signed in, the accounting handlers registered, and a user's clicks and keys.
#include "accounting/tests/AccountingFixture.h"
#include "accounting/tests/TreeWindowKeys.h"
#include "accounting/ui/UDataTreeEX.h"
#include "accounting/ui/uBlsPlMarkingWindow.h"
#include "accounting/ui/uTreeDocForm.h"
#include "docstore/uStoreTree.h"
#include "entry/UFromListEdit.h"
#include "entry/UTDM.h"
#include "entry/uICManager.h"
#include "foundation/OpenWindows.h"
#include "foundation/uConnection.h"
#include "foundation/uDispatch.h"
#include "platform/TransactionGuard.h"
#include "testing/docs/DocumentTypeFixture.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <tuple>

class TreeWindowTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        m_seed.reset();
        DeleteTopLevelWindows();
        OpenWindows::Instance().Clear();
        ClearOptionHandlers();
        EndDataModule(m_pdm);
        TPDM::SetInstance(nullptr);
        SetCurrent(m_saved);
    }

    using FieldList = QList<std::tuple<QString, QString, int>>;
    // The document type with one frame on table; each field (name, designer type, width) passes through adjust.
    void Design(const QString &transId, const QString &caption, const QString &frameName, const QString &table,
                const FieldList &fields, const std::function<void(TDesignerField &)> &adjust = {})
    {
        TDesignerEDoc &doc = docs.doc;
        doc.TRANSID = transId;
        doc.TRANSDESC = caption;
        doc.FOLDER = QStringLiteral("7");
        doc.Bounds = QRect(0, 0, 800, 400);
        auto *frame = new TDesignerFrame(frameName);
        frame->Parent = &doc;
        frame->SetCaption(frameName);
        frame->TABLENAME = table;
        frame->Bounds = QRect(0, 0, 400, 400);
        docs.objects.emplace_back(frame);
        docs.objectList << frame;
        docs.frameList << frame;
        int top = 10;
        for (const auto &[name, type, width] : fields) {
            TDesignerField *f = docs.AddField(name, frame, type, width);
            f->SavedTop = top;
            f->SavedLeft = 100;
            f->SavedWidth = 200;
            top += 30;
            if (adjust)
                adjust(*f);
        }
        // The frame in the right half; the left half stays free for the tree.
        ScreenLayout &layout = doc.Layout;
        layout.Size = QSize(800, 400);
        SplitPanelInfo *root = &layout.CreateRootPanel();
        layout.PressPanel(root, QPoint(400, 200));
        SplitPanelInfo *right = layout.SplitVertical();
        layout.PressPanel(right, QPoint(1, 1));
        layout.AddFrame(frame);
        doc.STORECLASS = QStringLiteral("treedoc");
        docs.Save();
    }

    void ToolBar(const QString &transId, int firstId, const QStringList &captions)
    {
        int order = 0;
        for (const QString &caption : captions)
            docs.Exec("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, OptionType, TreeOrder, Transid) "
                      "SELECT :id, KorvexFunctionsId, :c, '', TreeOrder || :o, :t FROM KORVEXFUNCTIONS "
                      "WHERE Transid = :t AND NodeType = 'E'",
                      {{"id", firstId + order}, {"c", caption}, {"t", transId},
                       {"o", QStringLiteral("%1").arg(++order, 2, 10, QLatin1Char('0'))}});
    }

    // Signs the runtime in and makes the tree store that writes the fixture's nodes.
    void SignIn(const QString &transId, const QString &table, int levels)
    {
        m_saved = Current();
        m_pdm = std::make_unique<TPDM>(nullptr, QStringLiteral("TreeWindowPDM"));
        TPDM::SetInstance(m_pdm.get());
        ASSERT_TRUE(SignInCompany(*m_pdm, QStringLiteral("DEMO"), docs.Installation().CompanyFile(QStringLiteral("DEMO"))));
        m_seed = std::make_unique<TStoreTree>();
        m_seed->SetDatabaseName(m_pdm->DatabaseName);
        m_seed->UserName = QStringLiteral("tester");
        m_seed->NoOfLevels = levels;
        m_seed->SetTransId(transId);
        m_seed->SetMainTable(table);
        m_seed->SetSiteNo(1);
        ClearOptionHandlers();
        RegisterAccountingHandlers();
    }

    // A node saved through the tree store with those values; answers its id.
    double SaveNode(const std::function<void(TStoreTree &)> &fill)
    {
        m_seed->Clear();
        fill(*m_seed);
        TransactionGuard tx(*TDatabase::Find(m_pdm->DatabaseName));
        m_seed->Save();
        tx.Commit();
        m_seed->AcceptChanges();
        return m_seed->NodeId;
    }

    // Opens the option as the menu does.
    TfrmTreeDocForm *OpenOption(const QString &path)
    {
        DispatchOption(path, QStringLiteral("treedoc"));
        auto *w = qobject_cast<TfrmTreeDocForm *>(NewestEntryWindow());
        if (w)
            EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }

    // A click on the tree's row as a user clicks it.
    static void ClickRow(TfrmTreeDocForm *w, int row)
    {
        ASSERT_GE(row, 0);
        QTableView *grid = w->Tree()->TreeGrid;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 0)).center());
    }
    static void Click(TfrmTreeDocForm *w, const char *button)
    {
        auto *b = w->findChild<QToolButton *>(QString::fromLatin1(button));
        ASSERT_NE(b, nullptr) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    static QString Screen(TfrmTreeDocForm *w, const QString &field) { return w->Manager()->GetFieldValue(field, 0); }
    // Types into a screen field as a user does.
    static void Type(TfrmTreeDocForm *w, const QString &field, const QString &keys) { TypeIntoTreeField(w, field, keys); }

    DocumentTypeFixture docs;
    ScriptedDialogs dialogs;
    std::unique_ptr<TPDM> m_pdm;
    CurrentValues m_saved;
    std::unique_ptr<TStoreTree> m_seed;
};
