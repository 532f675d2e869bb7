/*
 * Checks how a store compares each field's current values with its saved ones and lists the
 * differences as schema changes. The tests set a baseline with MarkSaved or Save, edit fields, and
 * let ListSchemaChanges fill the change entries, the fields to revert and the lists of dropped,
 * renamed and resized columns. RevertChange takes an index into the entries and puts that field
 * back to its saved values; the lists must then be made again to show it. The saved values lie on
 * the fields, so a second store over the same document sees them too.
 */
#include "repository/tests/DefinitionFixture.h"

#include <functional>

namespace {

// An entry is one text in fixed columns: the name up to nameWidth, the change up to position 175,
// then the kind. Entry("Qty", 100, ...) pads the name to 100 and the change to 75. leftJustified
// pads but does not cut, so a longer part would shift the rest.
QString Entry(const QString &name, int nameWidth, const QString &change, const QString &kind)
{
    return name.leftJustified(nameWidth) + change.leftJustified(175 - nameWidth) + kind;
}

} // namespace

// The sample document as loaded: every field's saved values are its current ones, Qty lies in table Sales.
class SchemaChangeTest : public DefinitionTest
{
protected:
    void SetUp() override
    {
        DefinitionTest::SetUp();
        // The table name is set before the store is made and marked, so that it belongs to the
        // baseline and the columns below read "qty,sales".
        lines->TABLENAME = "Sales";
        store = MakeStore();
        store->MarkSaved();
    }
    std::unique_ptr<TStoreProperty> store;
};

TEST_F(SchemaChangeTest, EachKindOfChangeGivesItsEntryAndList)
{
    // An edit of Qty, the entry it must give and the expected content of the four column lists.
    // Columns are written as field and table in lower case, joined by a comma.
    struct Case
    {
        const char *why;
        std::function<void(TDesignerField &)> change;
        QString entry;
        QStringList dropped, changed, former, resized;
    };
    // A rename fills two lists, the new name with its table and the former name alone. A type
    // change covers a rename or a new width made with it, so one entry is listed and not two. More
    // decimals count as a width change, and the entry then shows the same width twice, "10 ( 10
    // )".
    const QList<Case> cases{
        {"renamed", [](TDesignerField &f) { f.Name = "Quantity"; },
         Entry("Quantity", 50, "Quantity ( Qty )", "name"), {}, {"quantity,sales"}, {"qty"}, {}},
        {"C to N, width 10: the type change only",
         [](TDesignerField &f) {
             f.OldDataType = "Character";
             f.DataType = "Numeric";
             f.OldWidth = 20;
         },
         Entry("Qty", 100, "Numeric ( Character )", "datatype"), {"qty,sales"}, {}, {}, {}},
        {"renamed and retyped: the type change only",
         [](TDesignerField &f) {
             f.Name = "Quantity";
             f.DataType = "Date";
         },
         Entry("Quantity", 100, "Date ( numeric )", "datatype"), {"quantity,sales"}, {}, {}, {}},
        {"no longer saved", [](TDesignerField &f) { f.SaveValue = "False"; },
         Entry("Qty", 100, "", "deleted"), {"qty,sales"}, {}, {}, {}},
        {"became a key", [](TDesignerField &f) { f.SourceKey = "True"; },
         Entry("Qty", 100, "Integer ( numeric )", "sourcekey"), {"qty,sales"}, {}, {}, {}},
        {"wider", [](TDesignerField &f) { f.DataWidth = 30; },
         Entry("Qty", 150, "30 ( 10 )", "width"), {}, {}, {}, {"qty,sales"}},
        {"more decimals", [](TDesignerField &f) { f.Decimals = 2; },
         Entry("Qty", 150, "10 ( 10 )", "width"), {}, {}, {}, {"qty,sales"}},
    };
    for (const Case &c : cases) {
        // Every case starts from the same values. MarkSaved must come after they are set and
        // before the edit, or the edit would become part of the baseline.
        qty->Name = "Qty";
        qty->DataType = "numeric";
        qty->DataWidth = 10;
        qty->Decimals = 0;
        qty->SaveValue = "True";
        qty->SourceKey = "False";
        store->MarkSaved();
        c.change(*qty);
        store->ListSchemaChanges();
        ASSERT_EQ(store->ChangeList.size(), 1) << c.why;
        EXPECT_EQ(store->ChangeList[0].Text, c.entry) << c.why;
        EXPECT_TRUE(store->ChangeList[0].Checked) << c.why;
        // RevertList runs parallel to ChangeList; the index of an entry finds its field there.
        EXPECT_EQ(store->RevertList, QList<TDesignerField *>{qty}) << c.why;
        EXPECT_EQ(store->DroppedColumns, c.dropped) << c.why;
        EXPECT_EQ(store->ChangedNames, c.changed) << c.why;
        EXPECT_EQ(store->FormerNames, c.former) << c.why;
        EXPECT_EQ(store->ResizedColumns, c.resized) << c.why;
        // Listing again after the revert must give nothing, which shows that every value the case
        // changed was put back.
        store->RevertChange(0);
        store->ListSchemaChanges();
        EXPECT_TRUE(store->ChangeList.isEmpty()) << c.why << ": not reverted";
    }
}

TEST_F(SchemaChangeTest, UntickingOneEntryRevertsThatFieldAlone)
{
    // The entries come in the order DocNo, Party, Qty, so index 1 below is Party, whose saved
    // width is 10.
    docNo->Name = "Number";
    party->DataWidth = 40;
    qty->DataType = "Character";
    store->ListSchemaChanges();
    ASSERT_EQ(store->ChangeList.size(), 3);

    store->RevertChange(1);
    EXPECT_EQ(party->DataWidth, 10);
    EXPECT_EQ(docNo->Name, "Number");
    EXPECT_EQ(qty->DataType, "Character");
    store->ListSchemaChanges();
    ASSERT_EQ(store->ChangeList.size(), 2);
    EXPECT_TRUE(store->ChangeList[0].Text.startsWith("Number "));
    EXPECT_TRUE(store->ChangeList[1].Text.startsWith("Qty "));
    // Two entries are left, so index 2 is the first one past the end.
    EXPECT_THROW(store->RevertChange(2), Exception);
}

TEST_F(SchemaChangeTest, NewFieldsAreNeverListedAndRemovedFieldsAreDropped)
{
    // This field has no saved name. The second one below has a saved name and a differing type, so
    // only its new mark keeps it out of the list. The objects stay owned by the test, and the
    // store gets plain pointers.
    auto placed = std::make_unique<TDesignerField>("Placed", &doc);
    placed->Parent = header;
    placed->DataType = "Numeric";
    placed->DataWidth = 99;
    store->Objects << placed.get();
    auto keyed = std::make_unique<TDesignerField>("Keyed", &doc);
    keyed->Parent = header;
    keyed->OldName = "Keyed";
    keyed->SourceKey = "True";
    keyed->OldDataType = "Numeric";   // would be listed, but it is still marked new
    store->Objects << keyed.get();
    deletedField->DeletedTableName = "SOMAIN";
    store->RemovedFields << deletedField.get();

    store->ListSchemaChanges();
    EXPECT_TRUE(store->ChangeList.isEmpty());
    // A removed field gives a dropped column but no entry, so there is nothing to untick for it.
    EXPECT_EQ(store->DroppedColumns, QStringList{"gone,somain"});
}

TEST_F(SchemaChangeTest, AFieldMovedToAnotherTableIsListedWithTheColumnItLeaves)
{
    header->TABLENAME = "SOMAIN";
    // Qty, saved in Sales, now lies in the header's table; its name changed on the way.
    qty->DeletedTableName = "Sales";
    qty->Parent = header;
    qty->Name = "Quantity";
    store->RemovedFields << qty;
    // Party went to the lines and came back: no change.
    party->DeletedTableName = "somain";
    store->RemovedFields << party;

    store->ListSchemaChanges();
    ASSERT_EQ(store->ChangeList.size(), 1);
    // Here the old place comes first and the new table stands in brackets, while the other entries
    // show the new value first.
    EXPECT_EQ(store->ChangeList[0].Text, Entry("Quantity", 100, "Sales.Qty ( SOMAIN )", "moved"));
    EXPECT_EQ(store->RevertList, QList<TDesignerField *>{qty});
    EXPECT_EQ(store->DroppedColumns, QStringList{"qty,sales"}) << "the column under its saved name";
    EXPECT_TRUE(store->ChangedNames.isEmpty()) << "the new table gets the column anew";
}

TEST_F(SchemaChangeTest, ARevertAfterASecondSaveGivesTheLoadedSourceSettings)
{
    // The loaded mode differs from the current one before the first save, which makes it visible
    // whether that save overwrites it.
    qty->SavedModeOfEntry = "To Be Entered";
    qty->ModeOfEntry = "From Table";
    qty->SourceTable = "ITEMS";
    ASSERT_TRUE(Save(*store));
    EXPECT_EQ(qty->SavedModeOfEntry, "To Be Entered");   // stays as loaded

    qty->Name = "Quantity";
    // A new store over the same fields takes up the baseline the first save left on them. The name
    // goes back to the one saved, but the mode of entry and the source table go back to what was
    // loaded.
    auto second = MakeStore();
    second->ListSchemaChanges();
    ASSERT_EQ(second->ChangeList.size(), 1);
    second->RevertChange(0);
    EXPECT_EQ(qty->Name, "Qty");
    EXPECT_EQ(qty->ModeOfEntry, "To Be Entered");
    EXPECT_EQ(qty->SourceTable, "");
}

TEST_F(SchemaChangeTest, MarkSavedMakesTheCurrentValuesTheSavedOnes)
{
    // A placed field starts as new and without a saved name; the header, a label and an update map
    // are marked new by hand, so that several kinds of object are covered.
    auto placed = std::make_unique<TDesignerField>("Placed", &doc);
    placed->Parent = header;
    store->Objects << placed.get();
    header->IsNew = true;
    docNoLabel->IsNew = true;
    updateMap->IsNew = true;
    qty->Name = "Quantity";
    qty->DataWidth = 12;
    qty->SaveValue = "False";

    store->MarkSaved();
    EXPECT_EQ(placed->OldName, "Placed");
    EXPECT_FALSE(placed->IsNew);
    EXPECT_FALSE(header->IsNew);
    EXPECT_FALSE(docNoLabel->IsNew);
    EXPECT_FALSE(updateMap->IsNew);
    EXPECT_EQ(qty->OldName, "Quantity");
    EXPECT_EQ(qty->OldWidth, 12);
    EXPECT_EQ(qty->SavedSaveValue, "False");
    EXPECT_EQ(doc.SavedTRANSID, "SO");
    EXPECT_EQ(doc.SavedTRANSDESC, "Sales Order");

    // Copy To marks nothing.
    qty->Name = "Amount";
    store->CopyToMode = true;
    // In this mode the call leaves the baseline alone, so "Amount" does not become the saved name
    // and the one from the first call stays.
    store->MarkSaved();
    EXPECT_EQ(qty->OldName, "Quantity");
}
