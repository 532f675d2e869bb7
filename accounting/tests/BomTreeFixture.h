#pragma once
// A company with a bill-of-materials document type "BM" ("Bill of Materials", TreeType "b") on BOMTREE: the
// item as a look-up of ITEMMASTER (its code shown, its ITEMMASTERID stored), BOMQTY (which must stay under 100),
// BOMID, SOURCEBOMID, EXTERNALBOM, Mparent and MSTATUS. Items P, S, X, Y, Z'Z and W; P heads the empty bill
// "P'1", S heads the bill "S" (S 1 with X 2 and Y 1 under it), written by the tree store.
#include "accounting/tests/AccountingFixture.h"
#include "accounting/ui/UDataTreeEX.h"
#include "accounting/ui/uBlsPlMarkingWindow.h"
#include "accounting/ui/uNewBOM.h"
#include "accounting/ui/uTreeDocForm.h"
#include "docstore/uStoreTree.h"
#include "entry/UFromListEdit.h"
#include "entry/UTDM.h"
#include "entry/tests/ModalDriver.h"
#include "entry/uICManager.h"
#include "foundation/OpenWindows.h"
#include "foundation/uConnection.h"
#include "foundation/uDispatch.h"
#include "platform/TransactionGuard.h"
#include "testing/docs/DocumentTypeFixture.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

class BomWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dialogs.installAsService();
        Design();
        docs.Save();
        const QString items = QStringLiteral("Select ITEMMASTERID, ITEMID from ITEMMASTER order by ITEMID");
        docs.Exec("INSERT INTO INPUTSQL (InputSqlId, TransId, FieldName, SqlText, RefreshOnSave, AutoSelect) "
                  "VALUES (11, 'BM', 'ITEMID', :s, 'f', 'f')", {{"s", items}});
        docs.Exec("INSERT INTO INPUTSQL (InputSqlId, TransId, FieldName, SqlText, RefreshOnSave, AutoSelect) "
                  "VALUES (12, 'BM', 'OPENBOM', :s, 'f', 'f')", {{"s", items}});
        docs.Exec("update TRANSDEFMASTER set StoreClass = 'treedoc' where Transid = 'BM'");
        docs.Exec("insert into TREEDEF (transid, nooflevels, FontName, FontSize, PrimaryField, SecondaryField, TreeType, "
                  "EXPAND) values ('BM', 10, 'DejaVu Sans', 9, 'ITEMID', 'BOMID', 'b', 'T')");
        int order = 0;
        for (const char *caption : {"NewBOM", "OpenBOM", "&New", "&Save", "&Delete", "Copy", "Copy Children", "Paste",
                                    "UpdateBOM", "Expand/Collapse"})
            docs.Exec("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, OptionType, TreeOrder, Transid) "
                      "SELECT :id, KorvexFunctionsId, :c, '', TreeOrder || :o, 'BM' FROM KORVEXFUNCTIONS "
                      "WHERE Transid = 'BM' AND NodeType = 'E'",
                      {{"id", 300 + order}, {"c", QString::fromLatin1(caption)},
                       {"o", QStringLiteral("%1").arg(++order, 2, 10, QLatin1Char('0'))}});
        int id = 0;
        for (const char *code : {"P", "S", "X", "Y", "Z'Z", "W"})
            docs.Exec("insert into ITEMMASTER (ITEMMASTERID, ITEMID) values (:i, :c)", {{"i", ++id}, {"c", QString::fromLatin1(code)}});
        docs.Exec("insert into BOMMASTER (BOMID, ITEMID) values ('P''1', 1)");
        docs.Exec("insert into BOMMASTER (BOMID, ITEMID) values ('S', 2)");
        m_saved = Current();
        m_pdm = std::make_unique<TPDM>(nullptr, QStringLiteral("BomPDM"));
        TPDM::SetInstance(m_pdm.get());
        ASSERT_TRUE(SignInCompany(*m_pdm, QStringLiteral("DEMO"), docs.Installation().CompanyFile(QStringLiteral("DEMO"))));
        m_seed = std::make_unique<TStoreTree>();
        m_seed->SetDatabaseName(m_pdm->DatabaseName);
        m_seed->UserName = QStringLiteral("tester");
        m_seed->NoOfLevels = 10;
        m_seed->SetTransId(QStringLiteral("BM"));
        m_seed->SetMainTable(QStringLiteral("BOMTREE"));
        m_seed->SetSiteNo(1);
        const double s = AddRow("S", 2, 1, 0, "g");
        AddRow("S", 3, 2, s, "a");
        AddRow("S", 4, 1, s, "a");
        ClearOptionHandlers();
        RegisterAccountingHandlers();
    }

    void TearDown() override
    {
        m_modal.Stop();
        m_seed.reset();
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
        doc.TRANSID = QStringLiteral("BM");
        doc.TRANSDESC = QStringLiteral("Bill of Materials");
        doc.FOLDER = QStringLiteral("7");
        doc.Bounds = QRect(0, 0, 800, 400);
        auto *frame = new TDesignerFrame(QStringLiteral("Component"));
        frame->Parent = &doc;
        frame->SetCaption(QStringLiteral("Component"));
        frame->TABLENAME = QStringLiteral("BOMTREE");
        frame->Bounds = QRect(0, 0, 400, 400);
        docs.objects.emplace_back(frame);
        docs.objectList << frame;
        docs.frameList << frame;
        int top = 10;
        for (const auto &[name, type, width] : QList<std::tuple<QString, QString, int>>{
                 {"ITEMID", "Character", 30}, {"BOMQTY", "Numeric", 12}, {"BOMID", "Character", 20},
                 {"SOURCEBOMID", "Character", 20}, {"EXTERNALBOM", "Character", 1}, {"Mparent", "Numeric", 15},
                 {"MSTATUS", "Character", 1}}) {
            TDesignerField *f = docs.AddField(name, frame, type, width);
            f->SavedTop = top;
            f->SavedLeft = 100;
            f->SavedWidth = 200;
            top += 30;
            if (name == u"ITEMID") {
                f->ModeOfEntry = QStringLiteral("From Item Master");
                f->SourceKey = TrueText;
                f->SourceTable = QStringLiteral("ITEMMASTER");
                f->SourceField = QStringLiteral("ITEMID");
            } else if (name == u"BOMQTY") {
                f->Decimals = 2;
                f->ValidateExpression = QStringLiteral("iif(bomqty < 100, {t}, {Quantity too large})");
            }
        }
        ScreenLayout &layout = doc.Layout;
        layout.Size = QSize(800, 400);
        SplitPanelInfo *root = &layout.CreateRootPanel();
        layout.PressPanel(root, QPoint(400, 200));
        SplitPanelInfo *right = layout.SplitVertical();
        layout.PressPanel(right, QPoint(1, 1));
        layout.AddFrame(frame);
    }

    // A row of a bill written by the tree store; answers its id.
    double AddRow(const QString &bom, int item, double qty, double parent, const QString &status)
    {
        m_seed->Clear();
        // The item is a key: its ITEMMASTERID is written, its code shown.
        m_seed->StoreFieldByName(QStringLiteral("ITEMID"), 1, QStringLiteral("SXY").mid(item - 2, 1), QString(), item, 0, 0);
        m_seed->StoreFieldByName(QStringLiteral("BOMQTY"), 1, QString::number(qty));
        m_seed->StoreFieldByName(QStringLiteral("BOMID"), 1, bom);
        m_seed->StoreFieldByName(QStringLiteral("SOURCEBOMID"), 1, bom);
        m_seed->StoreFieldByName(QStringLiteral("Mparent"), 1, QString::number(qint64(parent)));
        m_seed->StoreFieldByName(QStringLiteral("MSTATUS"), 1, status);
        TransactionGuard tx(*TDatabase::Find(m_pdm->DatabaseName));
        m_seed->Save();
        tx.Commit();
        m_seed->AcceptChanges();
        return m_seed->NodeId;
    }

    TfrmTreeDocForm *Open()
    {
        DispatchOption(QStringLiteral("Production\\Bill of Materials"), QStringLiteral("treedoc"));
        auto *w = qobject_cast<TfrmTreeDocForm *>(NewestEntryWindow());
        if (w)
            EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }

    // NEWBOM or OPENBOM through the dialog: the item typed into its look-up, the BOM list entered, OK.
    void ChooseBom(TfrmTreeDocForm *w, const char *button, const QString &itemKeys)
    {
        m_modal.When([itemKeys](QDialog *d) {
            auto *lookup = d->findChild<TFromListEdit *>(QStringLiteral("itemid"));
            ASSERT_NE(lookup, nullptr);
            QTest::mouseClick(lookup->InnerEdit, Qt::LeftButton);
            QTest::keyClicks(lookup->InnerEdit, itemKeys);
            QTest::keyClick(lookup->InnerEdit, Qt::Key_Tab);
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
        });
        Click(w, button);
    }

    static void Click(TfrmTreeDocForm *w, const char *button)
    {
        auto *b = w->findChild<QToolButton *>(QString::fromLatin1(button));
        ASSERT_NE(b, nullptr) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    static void ClickRow(TfrmTreeDocForm *w, int row)
    {
        ASSERT_GE(row, 0);
        QTableView *grid = w->Tree()->TreeGrid;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 0)).center());
    }
    // Types into a screen field: a click into it, its text selected, the keys.
    static void Type(TfrmTreeDocForm *w, const QString &field, const QString &keys)
    {
        QWidget *c = w->Manager()->FieldControl(field);
        if (auto *list = qobject_cast<TFromListEdit *>(c))
            c = list->InnerEdit;
        auto *edit = qobject_cast<QLineEdit *>(c);
        ASSERT_NE(edit, nullptr) << field.toStdString();
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->selectAll();
        QTest::keyClicks(edit, keys);
    }
    // The tree's row of the first row of that item, -1 when none.
    int RowOfItem(TfrmTreeDocForm *w, int item, int from = 0)
    {
        for (int r = from; r < w->Tree()->RowCount(); ++r)
            if (w->Tree()->Field(r, QStringLiteral("ITEMID")).toInt() == item)
                return r;
        return -1;
    }
    // A new row under the tree row: NEW, the item and quantity typed, SAVE.
    void AddUnder(TfrmTreeDocForm *w, int row, const QString &itemKeys, const QString &qty)
    {
        ClickRow(w, row);
        Click(w, "ASBNew");
        Type(w, "ITEMID", itemKeys);
        Type(w, "BOMQTY", qty);
        Click(w, "ASBSave");
    }
    // The rows of a bill in tree order as "item|qty|level|source|external".
    QStringList Bill(const QString &bom)
    {
        return docs.Rows("select i.ITEMID, b.BOMQTY, b.MLEVEL, b.SOURCEBOMID, b.EXTERNALBOM from BOMTREE b "
                         "left join ITEMMASTER i on i.ITEMMASTERID = b.ITEMID where b.BOMID = :b order by b.MTREEID",
                         {{"b", bom}});
    }
    QStringList AllRows() { return docs.Rows("select * from BOMTREE order by BOMTREEID"); }

    DocumentTypeFixture docs;
    ScriptedDialogs dialogs;
    std::unique_ptr<TPDM> m_pdm;
    CurrentValues m_saved;
    ModalDriver m_modal;
    std::unique_ptr<TStoreTree> m_seed;
};

// P's bill opened with S included twice over (S 2, X 4, Y 2) and Z'Z 1 of its own under P.
class BomWithInclusion : public BomWindow
{
protected:
    TfrmTreeDocForm *OpenWithInclusion()
    {
        TfrmTreeDocForm *w = Open();
        if (!w || !w->Tree())
            return nullptr;
        ChooseBom(w, "ASBOpenBOM", "P");
        Type(w, "ITEMID", "S");
        Type(w, "BOMQTY", "2");
        Click(w, "ASBSave");
        AddUnder(w, 0, "Z'Z", "1");
        EXPECT_EQ(Bill("P'1"), (QStringList{"P|1|1|P'1|", "S|2|2|S|p", "X|4|3|S|c", "Y|2|3|S|c", "Z'Z|1|2||"}))
            << dialogs.texts().join(u'|').toStdString();
        dialogs.clear();
        return w;
    }
};
