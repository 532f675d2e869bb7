// The mapping editor opened by the inspector's map-details row: group maps against a match document, fill grids
// from a container, an SQL or an IView into a target container, and generator maps into a target document.
#include "InspectorFixture.h"
#include "ModalDriver.h"

#include "designer/ui/KorvexStringGrid.h"
#include "designer/ui/MyKorvexGrid.h"
#include "inspector/uMapping.h"
#include "platform/TQuery.h"
#include "repository/uInputSQL.h"

#include <QDir>
#include <QPushButton>
#include <QSet>
#include <QTableView>

class MappingTest : public InspectorTest
{
protected:
    void SetUp() override
    {
        InspectorTest::SetUp();
        // A match document with an id field and a system field, a target document with header and grid fields,
        // an IView whose name holds a quote.
        Exec("INSERT INTO TRANSDEFMASTER (TransDefMasterid, Transid, TransDesc, EDocType) VALUES (901, 'MD', "
             "'Match Doc', 'M')");
        Exec("INSERT INTO TRANSDEFMASTER (TransDefMasterid, Transid, TransDesc, EDocType) VALUES (902, 'TG', "
             "'Target Doc', 'E')");
        for (const char *row : {"(1001, 'MD', 'MDocNo', 'IDField', 'F', 'F', 1, 'F', 'C')",
                                "(1002, 'MD', 'MDate', 'DateField', 'F', 'F', 1, 'F', 'D')",
                                "(1003, 'MD', 'CreatedBy', '', 'T', 'F', 1, 'F', 'C')",
                                "(2001, 'TG', 'TParty', '', 'F', 'F', 1, 'T', 'C')",
                                "(2002, 'TG', 'TDate', '', 'F', 'F', 1, 'F', 'D')",
                                "(2003, 'TG', 'TItem', '', 'F', 'T', 2, 'F', 'C')",
                                "(2004, 'TG', 'TQty', '', 'F', 'T', 2, 'F', 'N')"})
            Exec(QStringLiteral("INSERT INTO [PARAMETERS] (Parameterid, Transid, Name, MatchFieldType, System, AsGrid, "
                                "FrameNo, SourceKey, Type) VALUES ")
                 + QString::fromLatin1(row));
        Exec("INSERT INTO QUERYMASTER (QueryMasterid, QueryName) VALUES (5001, 'Stock''s View')");
        Exec("INSERT INTO QUERYCOLS (QueryColsid, QueryMasterid, ColumnName, ColumnNo) VALUES (5101, 5001, 'itemname', 1)");
        Exec("INSERT INTO QUERYCOLS (QueryColsid, QueryMasterid, ColumnName, ColumnNo) VALUES (5102, 5001, 'balance', 2)");
        OpenDesigner();
    }

    // The map selected and its map-details row's "...." clicked; drive works the editor.
    QStringList Open(DesignObject *map, const char *key, const std::function<void(TfrmMapping &)> &drive)
    {
        Surface().Selection = {map};
        inspector->RefreshSelection();
        ClickRow(QString::fromLatin1(key));
        EXPECT_TRUE(inspector->btnLink->isEnabled());
        return WhileModal([&] { QTest::mouseClick(inspector->btnLink, Qt::LeftButton); },
                          [&](QDialog &d) { drive(static_cast<TfrmMapping &>(d)); });
    }

    static QString Cell(TfrmMapping &m, int col, int row) { return m.sgdMapping->Grid->Cells(col, row); }
    static QStringList Column(TfrmMapping &m, int col)
    {
        QStringList cells;
        for (int row = 1; row < m.sgdMapping->RowCount(); ++row)
            cells << Cell(m, col, row);
        return cells;
    }
    static QStringList Texts(const LookupList &list)
    {
        QStringList texts;
        for (const auto &[id, text] : list)
            texts << text;
        return texts;
    }

    // A click into the cell, then the keys typed into whatever has the focus.
    static void ClickCell(TfrmMapping &m, int col, int row)
    {
        KorvexStringGrid *grid = m.sgdMapping->Grid;
        const QRect r = grid->visualRect(grid->model()->index(row, col));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    }
    // A target chosen from the column's look-up list by its first letters.
    static void Choose(TfrmMapping &m, int col, int row, const QString &prefix)
    {
        ClickCell(m, col, row);
        TypeIntoFocus(prefix);
        KeyIntoFocus(Qt::Key_Return);
    }
    // A look-up cell emptied: a key opens the list, Escape empties the cell.
    static void Empty(TfrmMapping &m, int col, int row)
    {
        ClickCell(m, col, row);
        TypeIntoFocus("x");
        KeyIntoFocus(Qt::Key_Escape);
    }
    QStringList Shown()
    {
        const QStringList texts = dialogs.texts();
        dialogs.clear();
        return texts;
    }

    static void Render(TfrmMapping &m, const QString &name)
    {
        const QImage image = m.grab().toImage();
        ASSERT_TRUE(image.save(QDir::current().filePath(name)));
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 5)
            for (int x = 0; x < image.width(); x += 5)
                colours.insert(image.pixel(x, y));
        EXPECT_GT(colours.size(), 2) << name.toStdString();
    }
};

TEST_F(MappingTest, AGroupMapChecksItsRowsAndStoresThoseWithATarget)
{
    TDesignerMatchForm group(QStringLiteral("Match"));
    group.MATCHTRANSID = "MD";
    group.SourceFields = {"DocNo"};
    group.TargetFields = {"MDocNo"};
    const QStringList opened = Open(&group, "MAPDETAIL", [&](TfrmMapping &m) {
        EXPECT_EQ(m.windowTitle(), "GroupMap Mapping !");
        EXPECT_TRUE(m.btnSimplify->isHidden());
        EXPECT_EQ(Column(m, 1), (QStringList{"DocNo", "DocDate", "Party", "Unit", "Amount", "Remarks", "Note",
                                             "Item", "Qty"}));
        EXPECT_EQ(Column(m, 2).first(), "MDocNo");
        EXPECT_EQ(Texts(m.ColumnList(2)), (QStringList{"MDocNo", "MDate"})) << "no system field";

        // No id-field target.
        Empty(m, 2, 1);
        EXPECT_EQ(Cell(m, 2, 1), "");
        Choose(m, 2, 5, "MDa");
        EXPECT_EQ(Cell(m, 2, 5), "MDate");
        QTest::mouseClick(m.btnOk, Qt::LeftButton);
        EXPECT_EQ(Shown(), QStringList{"Field having MatchFieldType as IDField should be present in TargetField"});
        // A stored target that the match document no longer has.
        Choose(m, 2, 1, "MDo");
        m.sgdMapping->Grid->SetCells(2, 7, "Gone");
        QTest::mouseClick(m.btnOk, Qt::LeftButton);
        EXPECT_EQ(Shown(), QStringList{"Invalid Target Field Name :Gone"});
        EXPECT_EQ(m.sgdMapping->Grid->Row(), 7);
        EXPECT_TRUE(m.isVisible());
        Empty(m, 2, 7);
        // A source the document no longer has.
        m.sgdMapping->Grid->SetCells(1, 9, "Vanished");
        QTest::mouseClick(m.btnOk, Qt::LeftButton);
        EXPECT_EQ(Shown(), QStringList{"Invalid SourceField Name :Vanished"});
        m.sgdMapping->Grid->SetCells(1, 9, "Qty");
        Render(m, "Mapping-GroupMap.png");
        QTest::mouseClick(m.btnOk, Qt::LeftButton);
        EXPECT_FALSE(m.isVisible());
    });
    EXPECT_EQ(opened, QStringList{"TfrmMapping|GroupMap Mapping !"});
    EXPECT_EQ(group.SourceFields, (QStringList{"DocNo", "Amount"}));
    EXPECT_EQ(group.TargetFields, (QStringList{"MDocNo", "MDate"}));
    EXPECT_EQ(group.MAPDETAIL, "GroupMap [Mapping]");
    EXPECT_EQ(inspector->lblValue->text(), "GroupMap [Mapping]");

    // Cancel writes nothing.
    Open(&group, "MAPDETAIL", [&](TfrmMapping &m) {
        Empty(m, 2, 1);
        QTest::mouseClick(m.btnCancel, Qt::LeftButton);
    });
    EXPECT_EQ(group.SourceFields, (QStringList{"DocNo", "Amount"}));
}

TEST_F(MappingTest, AFillGridListsItsSourcesByKindAndStoresRowsWithBothSides)
{
    QList<TDesignerFrame *> frames = Surface().DataContainers;
    TDesignerFillGrid fill(QStringLiteral("Fill"));
    fill.TARGETFRAME = frames.last();   // "Lines": Item, Qty
    Exec("INSERT INTO PARTY VALUES (503, 'Kept')");
    struct Case { std::function<void()> state; QStringList sources; QStringList messages; };
    const Case cases[] = {
        {[&] { fill.SOURCEFRAME = frames.at(1); }, {"Amount", "Remarks"}, {}},
        {[&] {
             fill.SOURCEFRAME = nullptr;
             fill.SQL = "SELECT Name AS PartyName, PARTYID FROM PARTY WHERE Name <> :Nobody AND PARTYID < :Amount\r\n"
                        "{ AND Name = :Party}";
         },
         {"PartyName", "PARTYID"}, {}},
        {[&] { fill.SQL = "DELETE FROM PARTY"; }, {""}, {SelectOnlyMessage}},
        {[&] {
             fill.FROMKORVEXQUERY = "True";
             fill.Name = "Stock's View";
         },
         {"itemname", "balance"}, {}},
    };
    for (const Case &c : cases) {
        c.state();
        Open(&fill, "MAPDETAILS", [&](TfrmMapping &m) {
            EXPECT_EQ(m.windowTitle(), "FillGrid Mapping !");
            EXPECT_EQ(Column(m, 1), c.sources);
            EXPECT_EQ(Texts(m.ColumnList(2)), (QStringList{"Item", "Qty"}));
        });
        EXPECT_EQ(Shown(), c.messages) << c.sources.join(",").toStdString();
    }
    TQuery parties(nullptr, Db);
    parties.SetSQL("SELECT COUNT(*) FROM PARTY");
    parties.Open();
    EXPECT_EQ(parties.Fields(0).AsInteger(), 3) << "the DELETE ran nowhere";

    // An SQL that fails to open: the database's message, no source.
    fill.FROMKORVEXQUERY = "False";
    fill.SQL = "SELECT Name FROM NOTHERE";
    Open(&fill, "MAPDETAILS", [&](TfrmMapping &m) { EXPECT_EQ(Column(m, 1), QStringList{""}); });
    const QStringList failed = Shown();
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed.first().contains("NOTHERE", Qt::CaseInsensitive)) << failed.first().toStdString();

    // A target without source, one mapped twice, one of another container; only full rows are kept.
    fill.SQL = "DELETE FROM PARTY";
    Open(&fill, "MAPDETAILS", [&](TfrmMapping &m) {
        Shown();
        Choose(m, 2, 1, "It");
        EXPECT_EQ(Shown(), QStringList{"Without Source field you can not map a field."});
        EXPECT_EQ(Cell(m, 2, 1), "");
    });
    fill.SOURCEFRAME = frames.at(1);
    fill.SourceFieldNames = {"Remarks"};
    fill.TargetFieldNames = {"DocNo"};
    fill.CollateTypes = {"S"};
    Open(&fill, "MAPDETAILS", [&](TfrmMapping &m) {
        EXPECT_EQ(Column(m, 2), (QStringList{"", "DocNo"}));
        EXPECT_EQ(Column(m, 3), (QStringList{"", "S"}));
        QTest::mouseClick(m.btnOk, Qt::LeftButton);
        EXPECT_EQ(Shown(), QStringList{"Invalid Target Field Name :DocNo"});
        EXPECT_EQ(m.sgdMapping->Grid->Row(), 2);
        Choose(m, 2, 1, "It");
        Choose(m, 2, 2, "It");
        EXPECT_EQ(Shown(), QStringList{"Field Item already mapped"});
        EXPECT_EQ(Cell(m, 2, 2), "");
        ClickCell(m, 3, 1);
        TypeIntoFocus("N");
        KeyIntoFocus(Qt::Key_Return);
        Render(m, "Mapping-FillGrid.png");
        QTest::mouseClick(m.btnOk, Qt::LeftButton);
        EXPECT_FALSE(m.isVisible());
    });
    EXPECT_EQ(fill.SourceFieldNames, QStringList{"Amount"});
    EXPECT_EQ(fill.TargetFieldNames, QStringList{"Item"});
    EXPECT_EQ(fill.CollateTypes, QStringList{"N"});
    EXPECT_EQ(fill.MAPDETAILS, "FillGrid [Mapping]");

    Open(&fill, "MAPDETAILS", [&](TfrmMapping &m) {
        Empty(m, 2, 1);
        QTest::mouseClick(m.btnOk, Qt::LeftButton);
    });
    EXPECT_TRUE(fill.SourceFieldNames.isEmpty());
    EXPECT_EQ(fill.MAPDETAILS, "");
    EXPECT_EQ(inspector->lblValue->text(), "");

    // No SQL at all: said, and the editor closes by itself.
    fill.SOURCEFRAME = nullptr;
    fill.SQL = "  ";
    Open(&fill, "MAPDETAILS", [&](TfrmMapping &) {});
    EXPECT_EQ(Shown(), QStringList{"No SQL avalilable."});
}

TEST_F(MappingTest, AGeneratorMapSetsTargetRowsGroupFieldsAndStoresItsTenLists)
{
    TDesignerLED generator(QStringLiteral("Gen"));
    generator.TARGETTRANSID = "TG";
    Open(&generator, "MAPDETAIL", [&](TfrmMapping &m) {
        using C = TfrmMapping;
        EXPECT_EQ(m.windowTitle(), "GeneratorMap Mapping !");
        EXPECT_FALSE(m.btnSimplify->isHidden());
        EXPECT_EQ(Texts(m.ColumnList(C::GenTarget)), (QStringList{"TDate", "TItem", "TParty", "TQty"}));
        EXPECT_EQ(Texts(m.ColumnList(C::GenSource)).first(), "DocNo" + QString(25, ' '));
        EXPECT_EQ(m.sgdMapping->RowCount(), 3);

        // A grid target takes row "0", a header target "1" and loses its FieldID Value.
        Choose(m, C::GenSource, 1, "Ite");
        Choose(m, C::GenTarget, 1, "TI");
        EXPECT_EQ(Cell(m, C::GenTargetRow, 1), "0");
        ClickCell(m, C::GenFieldIdValue, 2);
        TypeIntoFocus("7");
        KeyIntoFocus(Qt::Key_Return);
        Choose(m, C::GenTarget, 2, "TP");
        EXPECT_EQ(Cell(m, C::GenTargetRow, 2), "1");
        EXPECT_EQ(Cell(m, C::GenFieldIdValue, 2), "");
        // Target Row takes digits only.
        ClickCell(m, C::GenTargetRow, 1);
        TypeIntoFocus("a");
        KeyIntoFocus(Qt::Key_Escape);
        EXPECT_EQ(Cell(m, C::GenTargetRow, 1), "0");
        // Row "0" of a grid target with a grid source allows a group field; row "1" makes it read-only.
        ClickCell(m, C::GenGroupField, 1);
        EXPECT_FALSE(m.sgdMapping->GetColumnReadOnly(C::GenGroupField));
        ClickCell(m, C::GenFieldValue, 2);
        EXPECT_TRUE(m.sgdMapping->GetColumnReadOnly(C::GenGroupField));
        EXPECT_TRUE(m.sgdMapping->GetColumnReadOnly(C::GenTargetRow)) << "a header target has no row to choose";
        TypeIntoFocus("X");
        KeyIntoFocus(Qt::Key_Return);
        Render(m, "Mapping-GeneratorMap.png");
        QTest::mouseClick(m.btnOk, Qt::LeftButton);
        EXPECT_FALSE(m.isVisible());
    });
    EXPECT_EQ(generator.TargetFieldNames, (QStringList{"TItem", "TParty"}));
    EXPECT_EQ(generator.SourceFieldNames, (QStringList{"Item", ""}));
    EXPECT_EQ(generator.SourceRowNos, (QStringList{"0", "1"}));
    EXPECT_EQ(generator.TargetRownos, (QStringList{"0", "1"}));
    EXPECT_EQ(generator.FieldValues, (QStringList{"", "X"}));
    EXPECT_EQ(generator.FieldIdValues, (QStringList{"0", "0"}));
    EXPECT_EQ(generator.RowOrders, (QStringList{"1", "2"}));
    EXPECT_EQ(generator.MatchToIds, (QStringList{"FALSE", "FALSE"}));
    EXPECT_EQ(generator.MAPDETAIL, "GeneratorMap [Mapping]");
}

TEST_F(MappingTest, MatchToIdFollowsTheSourceKeyTargetAndRowOrderHasNoGaps)
{
    TDesignerLED generator(QStringLiteral("Gen"));
    generator.TARGETTRANSID = "TG";
    // Stored rows: an empty target between others is dropped on "&Ok".
    generator.SourceFieldNames = {"Amount", "DocNo", "Party", "", "DocNo"};
    generator.TargetFieldNames = {"TParty", "TParty", "", "TParty", "TQty"};
    generator.TargetRownos = {"1", "1", "", "1", "0"};
    generator.FieldValues = {"", "", "", "", ""};
    generator.FieldIdValues = {"0", "5", "", "", "3"};
    generator.GroupfieldNames = {"", "", "", "", ""};
    generator.ControlFieldnames = {"", "", "", "", ""};
    Open(&generator, "MAPFIELDS", [&](TfrmMapping &m) {
        EXPECT_EQ(m.sgdMapping->RowCount(), 8) << "two rows more than entries";
        QTest::mouseClick(m.btnOk, Qt::LeftButton);
    });
    EXPECT_EQ(generator.TargetFieldNames, (QStringList{"TParty", "TParty", "TParty", "TQty"}));
    EXPECT_EQ(generator.RowOrders, (QStringList{"1", "2", "3", "4"}));
    // Numeric source on a source-key target; a text source with FieldID 5; with none; not a source-key target.
    EXPECT_EQ(generator.MatchToIds, (QStringList{"TRUE", "TRUE", "FALSE", "FALSE"}));
    EXPECT_EQ(generator.FieldIdValues, (QStringList{"0", "5", "0", "3"}));
}

// Two rows into one grid container of the target: a group field chosen on one goes to the other row of the same
// target row, leaves a row moved to another target row, and goes when the target moves to the header.
TEST_F(MappingTest, GroupFieldsFollowTheRowsOfOneContainer)
{
    TDesignerLED generator(QStringLiteral("Gen"));
    generator.TARGETTRANSID = "TG";
    Open(&generator, "MAPDETAIL", [&](TfrmMapping &m) {
        using C = TfrmMapping;
        Choose(m, C::GenSource, 1, "Ite");
        Choose(m, C::GenTarget, 1, "TI");
        Choose(m, C::GenSource, 2, "Qt");
        Choose(m, C::GenTarget, 2, "TQ");
        EXPECT_EQ(Column(m, C::GenTargetRow).mid(0, 2), (QStringList{"0", "0"}));
        ClickCell(m, C::GenGroupField, 1);
        ASSERT_FALSE(m.sgdMapping->GetColumnReadOnly(C::GenGroupField));
        Choose(m, C::GenGroupField, 1, "Ite");
        const QString group = "Item" + QString(25, ' ');
        EXPECT_EQ(Cell(m, C::GenGroupField, 1), group);
        EXPECT_EQ(Cell(m, C::GenGroupField, 2), group) << "the same container's row 0 takes it";

        // Row 2 moved to target row 1: its group field goes when another cell is selected, and since it was a
        // row 0 when selected, the container's row-0 rows take its group field, now empty, too.
        ClickCell(m, C::GenTargetRow, 2);
        KeyIntoFocus(Qt::Key_Backspace);
        TypeIntoFocus("1");
        KeyIntoFocus(Qt::Key_Return);
        ClickCell(m, C::GenFieldValue, 1);
        EXPECT_EQ(Cell(m, C::GenTargetRow, 2), "1");
        EXPECT_EQ(Cell(m, C::GenGroupField, 2), "");
        EXPECT_EQ(Cell(m, C::GenGroupField, 1), "");
        // Chosen again on row 1, it stays with row 1 alone.
        Choose(m, C::GenGroupField, 1, "Ite");
        ClickCell(m, C::GenFieldValue, 2);
        EXPECT_EQ(Cell(m, C::GenGroupField, 1), group);
        EXPECT_EQ(Cell(m, C::GenGroupField, 2), "");

        // Row 1's target moved to the header: row "1", no group field.
        Choose(m, C::GenTarget, 1, "TP");
        EXPECT_EQ(Cell(m, C::GenTargetRow, 1), "1");
        EXPECT_EQ(Cell(m, C::GenGroupField, 1), "");

        // After "&Simplify" a grid target chosen for row 2 leaves its target row as it was.
        QTest::mouseClick(m.btnSimplify, Qt::LeftButton);
        EXPECT_EQ(Cell(m, C::GenGroupField, 2), "");
        Choose(m, C::GenTarget, 2, "TI");
        EXPECT_EQ(Cell(m, C::GenTarget, 2), "TItem");
        EXPECT_EQ(Cell(m, C::GenTargetRow, 2), "1");
        QTest::mouseClick(m.btnCancel, Qt::LeftButton);
    });
    EXPECT_TRUE(generator.TargetFieldNames.isEmpty()) << "Cancel writes nothing";
}

TEST_F(MappingTest, ALookupListThatCannotBeReadIsReportedAndEmpty)
{
    TDesignerMatchForm group(QStringLiteral("Match"));
    group.MATCHTRANSID = "MD";
    Exec("ALTER TABLE TRANSDEFMASTER RENAME TO TRANSDEFGONE");
    Open(&group, "MAPDETAIL", [&](TfrmMapping &m) {
        EXPECT_TRUE(m.ColumnList(2).isEmpty());
        EXPECT_EQ(Column(m, 2), QStringList(9, QString()));
    });
    const QStringList shown = Shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().contains("TRANSDEFMASTER", Qt::CaseInsensitive)) << shown.first().toStdString();
    EXPECT_TRUE(group.SourceFields.isEmpty());
}
