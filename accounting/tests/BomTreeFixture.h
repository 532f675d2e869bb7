#pragma once
// A company with a bill-of-materials document type "BM" ("Bill of Materials", TreeType "b") on BOMTREE: the
// item as a look-up of ITEMMASTER (its code shown, its ITEMMASTERID stored), BOMQTY (which must stay under 100),
// BOMID, SOURCEBOMID, EXTERNALBOM, Mparent and MSTATUS. Items P, S, X, Y, Z'Z and W; P heads the empty bill
// "P'1", S heads the bill "S" (S 1 with X 2 and Y 1 under it), written by the tree store.
#include "accounting/tests/TreeWindowFixture.h"
#include "accounting/ui/uNewBOM.h"
#include "entry/tests/ModalDriver.h"

#include <QComboBox>
#include <QPushButton>

class BomWindow : public TreeWindowTest
{
protected:
    void SetUp() override
    {
        dialogs.installAsService();
        Design(QStringLiteral("BM"), QStringLiteral("Bill of Materials"), QStringLiteral("Component"), QStringLiteral("BOMTREE"),
               {{"ITEMID", "Character", 30}, {"BOMQTY", "Numeric", 12}, {"BOMID", "Character", 20},
                {"SOURCEBOMID", "Character", 20}, {"EXTERNALBOM", "Character", 1}, {"Mparent", "Numeric", 15},
                {"MSTATUS", "Character", 1}},
               [](TDesignerField &f) {
                   if (f.Name == u"ITEMID") {
                       f.ModeOfEntry = QStringLiteral("From Item Master");
                       f.SourceKey = TrueText;
                       f.SourceTable = QStringLiteral("ITEMMASTER");
                       f.SourceField = QStringLiteral("ITEMID");
                   } else if (f.Name == u"BOMQTY") {
                       f.Decimals = 2;
                       f.ValidateExpression = QStringLiteral("iif(bomqty < 100, {t}, {Quantity too large})");
                   }
               });
        const QString items = QStringLiteral("Select ITEMMASTERID, ITEMID from ITEMMASTER order by ITEMID");
        docs.Exec("INSERT INTO INPUTSQL (InputSqlId, TransId, FieldName, SqlText, RefreshOnSave, AutoSelect) "
                  "VALUES (11, 'BM', 'ITEMID', :s, 'f', 'f')", {{"s", items}});
        docs.Exec("INSERT INTO INPUTSQL (InputSqlId, TransId, FieldName, SqlText, RefreshOnSave, AutoSelect) "
                  "VALUES (12, 'BM', 'OPENBOM', :s, 'f', 'f')", {{"s", items}});
        docs.Exec("insert into TREEDEF (transid, nooflevels, FontName, FontSize, PrimaryField, SecondaryField, TreeType, "
                  "EXPAND) values ('BM', 10, 'DejaVu Sans', 9, 'ITEMID', 'BOMID', 'b', 'T')");
        ToolBar(QStringLiteral("BM"), 300, {"NewBOM", "OpenBOM", "&New", "&Save", "&Delete", "Copy", "Copy Children",
                                             "Paste", "UpdateBOM", "Expand/Collapse"});
        int id = 0;
        for (const char *code : {"P", "S", "X", "Y", "Z'Z", "W"})
            docs.Exec("insert into ITEMMASTER (ITEMMASTERID, ITEMID) values (:i, :c)", {{"i", ++id}, {"c", QString::fromLatin1(code)}});
        docs.Exec("insert into BOMMASTER (BOMID, ITEMID) values ('P''1', 1)");
        docs.Exec("insert into BOMMASTER (BOMID, ITEMID) values ('S', 2)");
        SignIn(QStringLiteral("BM"), QStringLiteral("BOMTREE"), 10);
        const double s = AddRow("S", 2, 1, 0, "g");
        AddRow("S", 3, 2, s, "a");
        AddRow("S", 4, 1, s, "a");
    }

    void TearDown() override
    {
        m_modal.Stop();
        TreeWindowTest::TearDown();
    }

    // A row of a bill written by the tree store; answers its id.
    double AddRow(const QString &bom, int item, double qty, double parent, const QString &status)
    {
        return SaveNode([&](TStoreTree &t) {
            // The item is a key: its ITEMMASTERID is written, its code shown.
            t.StoreFieldByName(QStringLiteral("ITEMID"), 1, QStringLiteral("SXY").mid(item - 2, 1), QString(), item, 0, 0);
            t.StoreFieldByName(QStringLiteral("BOMQTY"), 1, QString::number(qty));
            t.StoreFieldByName(QStringLiteral("BOMID"), 1, bom);
            t.StoreFieldByName(QStringLiteral("SOURCEBOMID"), 1, bom);
            t.StoreFieldByName(QStringLiteral("Mparent"), 1, QString::number(qint64(parent)));
            t.StoreFieldByName(QStringLiteral("MSTATUS"), 1, status);
        });
    }

    TfrmTreeDocForm *Open() { return OpenOption(QStringLiteral("Production\\Bill of Materials")); }

    // NEWBOM or OPENBOM through the dialog: the item typed into its look-up, Tab to the BOM list, OK.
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

    // The tree's row of the first row of that item, -1 when none.
    static int RowOfItem(TfrmTreeDocForm *w, int item)
    {
        for (int r = 0; r < w->Tree()->RowCount(); ++r)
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

    ModalDriver m_modal;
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
