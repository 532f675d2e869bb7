#include "accounting/tests/BomTreeFixture.h"
#include "accounting/uMRPRun.h"
#include "foundation/UPDM.h"

TEST_F(BomWindow, OpeningAnEmptyBillCreatesItsRootAndASubAssemblyBringsItsTree)
{
    TfrmTreeDocForm *w = Open();
    ASSERT_NE(w, nullptr) << dialogs.texts().join(u'|').toStdString();
    ASSERT_NE(w->Tree(), nullptr);
    EXPECT_EQ(w->Tree()->RowCount(), 0);
    ChooseBom(w, "ASBOpenBOM", "P");
    EXPECT_EQ(w->CurrentBomId, "P'1") << dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(Bill("P'1"), QStringList{"P|1|1|P'1|"});
    EXPECT_TRUE(w->IsNew);
    EXPECT_EQ(w->Manager()->GetFieldValue("Mparent", 0).remove(u','), docs.Rows("select BOMTREEID from BOMTREE where BOMID = 'P''1'").value(0));

    // S with 2 under P: S's whole bill, every quantity doubled, the first row "p", the others "c".
    Type(w, "ITEMID", "S");
    Type(w, "BOMQTY", "2");
    Click(w, "ASBSave");
    EXPECT_EQ(Bill("P'1"), (QStringList{"P|1|1|P'1|", "S|2|2|S|p", "X|4|3|S|c", "Y|2|3|S|c"}))
        << dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(w->Tree()->RowCount(), 4);

    // A row of the included bill is changed only at its source.
    dialogs.clear();
    ClickRow(w, RowOfItem(w, 3));
    Type(w, "BOMQTY", "9");
    Click(w, "ASBSave");
    EXPECT_EQ(dialogs.texts(), QStringList{"This item does not belong to this BOM. Modifications have to be done in the Source BOM"});
    EXPECT_EQ(Bill("P'1").value(2), "X|4|3|S|c");

    // An item already under the node is not added twice; its code holds a quote.
    AddUnder(w, 0, "Z'Z", "1");
    EXPECT_EQ(Bill("P'1").value(4), "Z'Z|1|2||") << dialogs.texts().join(u'|').toStdString();
    dialogs.clear();
    AddUnder(w, 0, "Z'Z", "1");
    EXPECT_EQ(dialogs.texts(), QStringList{"Item already exists."});
    EXPECT_EQ(Bill("P'1").size(), 5);
}

TEST_F(BomWithInclusion, ASubAssemblysNewQuantityRescalesItsSubtree)
{
    TfrmTreeDocForm *w = OpenWithInclusion();
    ASSERT_NE(w, nullptr);
    ClickRow(w, RowOfItem(w, 2));
    Type(w, "BOMQTY", "3");
    Click(w, "ASBSave");
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(Bill("P'1"), (QStringList{"P|1|1|P'1|", "S|3|2|S|p", "X|6|3|S|c", "Y|3|3|S|c", "Z'Z|1|2||"}));
    EXPECT_EQ(Bill("S"), (QStringList{"S|1|1|S|NULL", "X|2|2|S|NULL", "Y|1|2|S|NULL"}));

    // From a loaded 0 nothing can be scaled.
    docs.Exec("update BOMTREE set BOMQTY = 0 where BOMID = 'P''1' and ITEMID = 2");
    ClickRow(w, RowOfItem(w, 3));
    ClickRow(w, RowOfItem(w, 2));
    const QStringList before = AllRows();
    Type(w, "BOMQTY", "5");
    Click(w, "ASBSave");
    EXPECT_EQ(dialogs.texts(), QStringList{"Cannot rescale: the quantity as loaded is 0"});
    EXPECT_EQ(AllRows(), before);
}

TEST_F(BomWithInclusion, CopyAndCopyChildrenPasteUnderTheTarget)
{
    TfrmTreeDocForm *w = OpenWithInclusion();
    ASSERT_NE(w, nullptr);
    // The children of S (X and Y) directly under Z'Z.
    ClickRow(w, RowOfItem(w, 2));
    Click(w, "ASBCopyChildren");
    ClickRow(w, RowOfItem(w, 5));
    Click(w, "ASBPaste");
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(Bill("P'1").mid(4), (QStringList{"Z'Z|1|2||", "X|4|3|P'1|x", "Y|2|3|P'1|x"}));
    // S with its children under P.
    ClickRow(w, RowOfItem(w, 2));
    Click(w, "ASBCopy");
    ClickRow(w, 0);
    Click(w, "ASBPaste");
    EXPECT_EQ(Bill("P'1").mid(7), (QStringList{"S|2|2|P'1|x", "X|4|3|P'1|x", "Y|2|3|P'1|x"}));
    EXPECT_EQ(w->Tree()->RowCount(), 10);
}

TEST_F(BomWithInclusion, DeletingASubAssemblyTakesItsSubtreeAndReturnsToTheRowAfter)
{
    TfrmTreeDocForm *w = OpenWithInclusion();
    ASSERT_NE(w, nullptr);
    ClickRow(w, RowOfItem(w, 2));
    Click(w, "ASBDelete");
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(Bill("P'1"), (QStringList{"P|1|1|P'1|", "Z'Z|1|2||"}));
    EXPECT_EQ(w->Tree()->Field(w->Tree()->CurrentRow(), "ITEMID"), "5");
    EXPECT_EQ(Bill("S").size(), 3);
    // A row of an included bill is not deleted on its own.
    AddUnder(w, 0, "S", "1");
    ClickRow(w, RowOfItem(w, 3));
    dialogs.clear();
    Click(w, "ASBDelete");
    EXPECT_EQ(dialogs.texts(), QStringList{"You can not delete the item because it is part of another BOM."});
    EXPECT_EQ(Bill("P'1").size(), 5);
}

TEST_F(BomWithInclusion, UpdateBomRefreshesEveryInclusionWithItsFactorOrLeavesThemAll)
{
    TfrmTreeDocForm *w = OpenWithInclusion();
    ASSERT_NE(w, nullptr);
    ChooseBom(w, "ASBOpenBOM", "S");
    ASSERT_EQ(w->CurrentBomId, "S");
    AddUnder(w, 0, "W", "1");
    ASSERT_EQ(Bill("S").size(), 4) << dialogs.texts().join(u'|').toStdString();
    const QStringList before = AllRows();
    // A rule that the third row fails once doubled: nothing changes, the message says why.
    docs.Exec("update BOMTREE set BOMQTY = 60 where BOMID = 'S' and ITEMID = 4");
    const QStringList beforeRule = AllRows();
    dialogs.clear();
    Click(w, "ASBUpdateBOM");
    EXPECT_EQ(dialogs.texts(), QStringList{"Quantity too large"});
    EXPECT_EQ(AllRows(), beforeRule);
    docs.Exec("update BOMTREE set BOMQTY = 1 where BOMID = 'S' and ITEMID = 4");
    ASSERT_EQ(AllRows(), before);
    dialogs.clear();
    Click(w, "ASBUpdateBOM");
    EXPECT_EQ(dialogs.texts(), QStringList{"Updation Completed"});
    EXPECT_EQ(Bill("P'1"), (QStringList{"P|1|1|P'1|", "Z'Z|1|2||", "S|2|2|S|p", "X|4|3|S|c", "Y|2|3|S|c", "W|2|3|S|c"}));
    EXPECT_EQ(w->CurrentBomId, "S");
}

TEST_F(BomWithInclusion, TheCollapsedViewShowsOnlyTheFirstRowOfAnInclusion)
{
    TfrmTreeDocForm *w = OpenWithInclusion();
    ASSERT_NE(w, nullptr);
    auto items = [w] {
        QStringList out;
        for (int r = 0; r < w->Tree()->RowCount(); ++r)
            out << w->Tree()->Field(r, "ITEMID");
        return out;
    };
    EXPECT_EQ(items(), (QStringList{"1", "2", "3", "4", "5"}));
    Click(w, "ASBExpand/Collapse");
    EXPECT_EQ(items(), (QStringList{"1", "2", "5"}));
    Click(w, "ASBExpand/Collapse");
    EXPECT_EQ(items(), (QStringList{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(docs.Rows("select EXPAND from TREEDEF where transid = 'BM'"), QStringList{"T"});
}

TEST_F(BomWindow, AnInclusionWhoseFourthRowFailsValidationWritesNothing)
{
    TfrmTreeDocForm *w = Open();
    ASSERT_NE(w, nullptr);
    ChooseBom(w, "ASBOpenBOM", "S");
    AddUnder(w, 0, "W", "60");
    ASSERT_EQ(Bill("S").size(), 4) << dialogs.texts().join(u'|').toStdString();
    ChooseBom(w, "ASBOpenBOM", "P");
    const QStringList before = AllRows();
    dialogs.clear();
    Type(w, "ITEMID", "S");
    Type(w, "BOMQTY", "2");
    Click(w, "ASBSave");
    EXPECT_EQ(dialogs.texts(), QStringList{"Quantity too large"});
    EXPECT_EQ(AllRows(), before);
    // The screen keeps the row, and a smaller quantity goes in whole.
    Type(w, "BOMQTY", "1");
    Click(w, "ASBSave");
    EXPECT_EQ(Bill("P'1").size(), 5) << dialogs.texts().join(u'|').toStdString();
}

TEST_F(BomWindow, NewBomAddsATopRowAndACancelledChoiceKeepsTheBillShown)
{
    TfrmTreeDocForm *w = Open();
    ASSERT_NE(w, nullptr);
    ChooseBom(w, "ASBNewBOM", "S");
    EXPECT_EQ(w->CurrentBomId, "S");
    EXPECT_EQ(Bill("S"), (QStringList{"S|1|1|S|NULL", "X|2|2|S|NULL", "Y|1|2|S|NULL", "S|1|1|S|"}));
    EXPECT_EQ(w->Tree()->RowCount(), 4);
    m_modal.When([](QDialog *d) { QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton); });
    Click(w, "ASBOpenBOM");
    EXPECT_EQ(w->CurrentBomId, "S");
    EXPECT_EQ(w->Tree()->RowCount(), 4);
    EXPECT_EQ(Bill("S").size(), 4);
}

TEST_F(BomWithInclusion, AnItemCodeThatNamesNoItemAddsNothing)
{
    TfrmTreeDocForm *w = OpenWithInclusion();
    ASSERT_NE(w, nullptr);
    const QStringList before = AllRows();
    AddUnder(w, 0, "Q'", "1");
    EXPECT_EQ(AllRows(), before);
    // The item's own check refuses it; the bill's check of the node's items finds nothing to say.
    EXPECT_EQ(dialogs.texts(), QStringList{"Invalid selection in field ITEMID [ITEMID]"});
}

// The requirements run over the bill the window wrote: its quantities are per unit of P, so 10 P need 20 S, 40 X,
// 20 Y and 10 Z'Z, level by level and tree-wise alike; after S is rescaled to 3, 30 S, 60 X and 30 Y.
TEST_F(BomWithInclusion, TheRequirementsRunTakesTheBillsQuantitiesPerUnitOfItsProduct)
{
    TfrmTreeDocForm *w = OpenWithInclusion();
    ASSERT_NE(w, nullptr);
    docs.Exec("insert into DEMAND (DEMANDID, DemandDate, ItemId, DemandQty) values (1, '2026-03-20', 1, 10)");
    auto plan = [] {
        TMRPRun run;
        run.DatabaseName = TPDM::Instance()->DatabaseName;
        run.StartDate = QDate(2026, 3, 1);
        run.EndDate = QDate(2026, 3, 31);
        run.Run();
    };
    // Item, quantity of the explosion, requirement after the tree-wise pass.
    const char *rows = "select i.ITEMID, m.DEMANDQTY, m.ACTUALQTY from MRPTABLE m join ITEMMASTER i on i.ITEMMASTERID = m.ITEMID "
                       "order by m.MRPTABLEID";
    plan();
    EXPECT_EQ(docs.Rows(rows), (QStringList{"P|10|10", "S|20|20", "X|40|40", "Y|20|20", "Z'Z|10|10"}));

    ClickRow(w, RowOfItem(w, 2));
    Type(w, "BOMQTY", "3");
    Click(w, "ASBSave");
    ASSERT_EQ(Bill("P'1").mid(1, 3), (QStringList{"S|3|2|S|p", "X|6|3|S|c", "Y|3|3|S|c"})) << dialogs.texts().join(u'|').toStdString();
    plan();
    EXPECT_EQ(docs.Rows(rows), (QStringList{"P|10|10", "S|30|30", "X|60|60", "Y|30|30", "Z'Z|10|10"}));
}
