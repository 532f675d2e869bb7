#pragma once
// A company with an account-tree document type "AC" ("Account Tree", store class "treedoc", four levels) made by
// the definition writer: one frame "Account" on ACTREE with MNAME, SHORTID, Mparent, MSTATUS and the restriction
// flags, placed in the right half of the screen so that the tree stands beside it. Its tool bar offers the tree
// window's captions. The nodes are written by the tree store itself:
//
//   Assets                 Liabilities
//     Current                Loans
//       Cash                   Loan A
//       Bank                   Loan B (canmove "f")
//       Petty                  Loan C
//     Fixed                  Capital  (the last row)
//       Cash
//     Other (no children)
#include "accounting/tests/AccountingFixture.h"
#include "accounting/ui/UDataTreeEX.h"
#include "accounting/ui/uTreeDocForm.h"
#include "docstore/uStoreTree.h"
#include "entry/UTDM.h"
#include "entry/uICManager.h"
#include "foundation/OpenWindows.h"
#include "foundation/uConnection.h"
#include "foundation/uDispatch.h"
#include "accounting/ui/uBlsPlMarkingWindow.h"
#include "platform/TransactionGuard.h"
#include "testing/docs/DocumentTypeFixture.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

class TreeDocWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dialogs.installAsService();
        Design();
        docs.Save();
        AddTreeColumns(QStringLiteral("ACTREE"));
        docs.Exec("update TRANSDEFMASTER set StoreClass = 'treedoc' where Transid = 'AC'");
        docs.Exec("insert into TREEDEF (transid, nooflevels, FontName, FontSize, PrimaryField, SecondaryField, TreeType) "
                  "values ('AC', 4, 'DejaVu Sans', 9, 'MNAME', 'SHORTID', 'a')");
        int order = 0;
        for (const char *caption : {"&New", "&Insert", "AddAtFirst", "&Mark", "Mo&ve", "&Delete", "&Save", "Searc&h",
                                    "Expand/Collapse"})
            docs.Exec("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, OptionType, TreeOrder, Transid) "
                      "SELECT :id, KorvexFunctionsId, :c, '', TreeOrder || :o, 'AC' FROM KORVEXFUNCTIONS "
                      "WHERE Transid = 'AC' AND NodeType = 'E'",
                      {{"id", 200 + order}, {"c", QString::fromLatin1(caption)}, {"o", QStringLiteral("%1").arg(++order, 2, 10, QLatin1Char('0'))}});
        m_saved = Current();
        m_pdm = std::make_unique<TPDM>(nullptr, QStringLiteral("TreeDocPDM"));
        TPDM::SetInstance(m_pdm.get());
        ASSERT_TRUE(SignInCompany(*m_pdm, QStringLiteral("DEMO"), docs.Installation().CompanyFile(QStringLiteral("DEMO"))));
        Seed();
        ClearOptionHandlers();
        RegisterAccountingHandlers();
    }

    void TearDown() override
    {
        DeleteTopLevelWindows();
        OpenWindows::Instance().Clear();
        ClearOptionHandlers();
        EndDataModule(m_pdm);
        TPDM::SetInstance(nullptr);
        SetCurrent(m_saved);
    }

    void Design()
    {
        TDesignerEDoc &doc = docs.doc;
        doc.TRANSID = QStringLiteral("AC");
        doc.TRANSDESC = QStringLiteral("Account Tree");
        doc.FOLDER = QStringLiteral("7");
        doc.Bounds = QRect(0, 0, 800, 400);
        auto *frame = new TDesignerFrame(QStringLiteral("Account"));
        frame->Parent = &doc;
        frame->SetCaption(QStringLiteral("Account"));
        frame->TABLENAME = QStringLiteral("ACTREE");
        frame->Bounds = QRect(0, 0, 400, 400);
        docs.objects.emplace_back(frame);
        docs.objectList << frame;
        docs.frameList << frame;
        int top = 10;
        for (const auto &[name, type, width] : QList<std::tuple<QString, QString, int>>{
                 {"MNAME", "Character", 100}, {"SHORTID", "Character", 10}, {"Mparent", "Numeric", 15},
                 {"MSTATUS", "Character", 1}, {"canadd", "Character", 1}, {"candelete", "Character", 1},
                 {"canmove", "Character", 1}}) {
            TDesignerField *f = docs.AddField(name, frame, type, width);
            f->SavedTop = top;
            f->SavedLeft = 100;
            f->SavedWidth = 200;
            top += 30;
        }
        // The frame in the right half; the left half stays free for the tree.
        ScreenLayout &layout = doc.Layout;
        layout.Size = QSize(800, 400);
        SplitPanelInfo *root = &layout.CreateRootPanel();
        layout.PressPanel(root, QPoint(400, 200));
        SplitPanelInfo *right = layout.SplitVertical();
        layout.PressPanel(right, QPoint(1, 1));
        layout.AddFrame(frame);
    }

    void AddTreeColumns(const QString &table)
    {
        const QString t = SqlDialect::quoteIdent(table);
        docs.Exec(QStringLiteral("Alter table ") + t + QStringLiteral(" add MTREEID Text(255) COLLATE BINARY"));
        docs.Exec(QStringLiteral("Alter table ") + t + QStringLiteral(" add MLEVEL Integer"));
        for (int k = 1; k <= 19; ++k)
            docs.Exec(QStringLiteral("Alter table ") + t + QStringLiteral(" add MPARENT%1 Double").arg(k));
        docs.Exec(QStringLiteral("Alter table ") + t + QStringLiteral(" add MNSIBBLESTR Text(20)"));
        docs.Exec(QStringLiteral("Alter table ") + t + QStringLiteral(" add MLCHILD Double"));
        docs.Exec(QStringLiteral("Alter table ") + t + QStringLiteral(" add MNOOFCHILD Integer"));
    }

    // A node saved through the tree store as a document of the type; answers its id.
    double Add(const QString &name, double parent, const QString &status, const QString &canmove = QString())
    {
        m_seed->Clear();
        m_seed->StoreFieldByName(QStringLiteral("MNAME"), 1, name);
        m_seed->StoreFieldByName(QStringLiteral("SHORTID"), 1, name.left(3).toUpper());
        m_seed->StoreFieldByName(QStringLiteral("Mparent"), 1, QString::number(qint64(parent)));
        m_seed->StoreFieldByName(QStringLiteral("MSTATUS"), 1, status);
        m_seed->StoreFieldByName(QStringLiteral("canmove"), 1, canmove);
        TransactionGuard tx(*TDatabase::Find(m_pdm->DatabaseName));
        m_seed->Save();
        tx.Commit();
        m_seed->AcceptChanges();
        const double id = m_seed->NodeId;
        ids.insert(name, id);
        return id;
    }

    void Seed()
    {
        m_seed = std::make_unique<TStoreTree>();
        m_seed->SetDatabaseName(m_pdm->DatabaseName);
        m_seed->UserName = QStringLiteral("tester");
        m_seed->NoOfLevels = 4;
        m_seed->SetTransId(QStringLiteral("AC"));
        m_seed->SetMainTable(QStringLiteral("ACTREE"));
        m_seed->SetSiteNo(1);
        const double assets = Add("Assets", 0, "g");
        const double current = Add("Current", assets, "g");
        Add("Cash", current, "a");
        Add("Bank", current, "a");
        Add("Petty", current, "a");
        const double fixed = Add("Fixed", assets, "g");
        fixedCash = Add("Cash", fixed, "a");
        Add("Other", assets, "g");
        const double liabilities = Add("Liabilities", 0, "g");
        const double loans = Add("Loans", liabilities, "g");
        Add("Loan A", loans, "a");
        Add("Loan B", loans, "a", "f");
        Add("Loan C", loans, "a");
        Add("Capital", liabilities, "a");
        m_seed.reset();
    }

    // Opens the option as the menu does.
    TfrmTreeDocForm *Open()
    {
        DispatchOption(QStringLiteral("Accounts\\Account Tree"), QStringLiteral("treedoc"));
        auto *w = qobject_cast<TfrmTreeDocForm *>(NewestEntryWindow());
        if (w)
            EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }

    static TDataTreeEx *TreeOf(TfrmTreeDocForm *w) { return w->Tree(); }
    // The names shown by the tree, in its order.
    static QStringList Shown(TfrmTreeDocForm *w)
    {
        QStringList out;
        for (int r = 0; r < w->Tree()->RowCount(); ++r)
            out << w->Tree()->Field(r, QStringLiteral("MNAME"));
        return out;
    }
    static int RowOf(TfrmTreeDocForm *w, double id)
    {
        for (int r = 0; r < w->Tree()->RowCount(); ++r)
            if (w->Tree()->Field(r, QStringLiteral("ACTREEid")).toDouble() == id)
                return r;
        return -1;
    }
    // A click on the tree's row as a user clicks it.
    static void ClickRow(TfrmTreeDocForm *w, int row)
    {
        QTableView *grid = w->Tree()->TreeGrid;
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }
    static void Click(TfrmTreeDocForm *w, const char *button)
    {
        auto *b = w->findChild<QToolButton *>(QString::fromLatin1(button));
        ASSERT_NE(b, nullptr) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    static QString Screen(TfrmTreeDocForm *w, const QString &field) { return w->Manager()->GetFieldValue(field, 0); }
    // Types into a screen field as a user does: a click into it, then the keys.
    static void Type(TfrmTreeDocForm *w, const QString &field, const QString &text)
    {
        auto *edit = qobject_cast<QLineEdit *>(w->Manager()->FieldControl(field));
        ASSERT_NE(edit, nullptr) << field.toStdString();
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), text);
    }
    // A stored node as "name|parent|MTREEID codes|level|sibling flags".
    QString Stored(double id)
    {
        return docs.Rows("select MNAME, MPARENT, hex(MTREEID), MLEVEL, MNSIBBLESTR from ACTREE where ACTREEid = :id",
                         {{"id", qint64(id)}})
            .value(0);
    }
    QStringList Paths()
    {
        return docs.Rows("select MNAME, hex(MTREEID), MLEVEL, MNSIBBLESTR, MNOOFCHILD from ACTREE order by MTREEID");
    }

    DocumentTypeFixture docs;
    ScriptedDialogs dialogs;
    std::unique_ptr<TPDM> m_pdm;
    CurrentValues m_saved;
    QHash<QString, double> ids; // the last node of each name
    double fixedCash = 0;

private:
    std::unique_ptr<TStoreTree> m_seed;
};
