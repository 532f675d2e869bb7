/*
 * Saves a document through stores made by MakeSideStore and compares the map rows left in the
 * database, read back as text, with literal expectations. The tests alter the fixture's map
 * objects in memory, save, and then check both the tables and what the save wrote back into those
 * objects, such as ids. The first two tests cover saves that succeed; the other three cover saves
 * that must fail and leave the stored rows as they were. Those three start with one good save,
 * because without stored rows there would be nothing to preserve. The map objects live on between
 * the saves of a test, so a failing case has to undo its change before the next one runs.
 */
#include "repository/tests/SideRowsFixture.h"

TEST_F(SideRowsTest, EveryMapKindWritesItsRows)
{
    // Kept in a local because the store's journal is read at the end of the test.
    auto store = MakeSideStore();
    ASSERT_TRUE(Save(*store)) << progress.Messages.join(u'\n').toStdString();

    // Columns come back joined by '|'. A NULL prints as the word NULL and an empty string as
    // nothing, so the expectations tell the two apart. typeof(Masterid) pins that the id is stored
    // as text.
    EXPECT_EQ(Rows("select Transid, MasterFieldName, DetailFieldName, MasterTable, UpdateType, MasterSearchField, Masterid, "
                   "typeof(Masterid), MasterLinkField, TreeUpdate, ControlField, name, ParentFrameno, System, "
                   "CanBeDeleted1, CanBeDeleted2, CheckSum, pleft, ptop, pheight, pwidth from UPDATEDETAILS"),
              QStringList{"SO|Stock|Qty|ITEMMAST|3|Code|ITM|text|Item|t|NULL|UD1|1|F|T|T|0|10|10|8.3333|10"});

    // Fill grids: the query row, the mapping with its first qualifier cut, then the grid row.
    EXPECT_EQ(Rows("select FieldName, SqlText, BuildSQL, RefreshOnSave, AutoSelect, TargetFrame, Options from INPUTSQL "
                   "where TargetFrame is not null order by InputSqlId"),
              (QStringList{"FG1|select Code, Name from ITEM|NULL|F|NULL|2|multiselect", "FG2||NULL|F|NULL|0|NULL"}));
    // Ordering by the key gives CODE, B.C, NAME, which is not alphabetical. The source name B.C
    // keeps its dot while its target BC has none, and it is the one row with a collate type.
    EXPECT_EQ(Rows("select OptionName, Transid, SourceFieldName, TargetfieldName, CollateType from SQLGRIDMAP "
                   "order by SQLGridmapid"),
              (QStringList{"FG1|SO|CODE|Code|", "FG1|SO|B.C|BC|N", "FG1|SO|NAME|Name|"}));
    EXPECT_EQ(Rows("select TransiD, Name, ParentFrameno, FromKorvexQuery, TargetFrameNo, SourceFrameNo, MultiSelect, "
                   "AutoShow, System, CanBeDeleted1, CanBeDeleted2, CheckSum, ptop, pheight, pleft, pwidth, GroupField "
                   "from FILLGRID order by FillGridiD"),
              (QStringList{"SO|FG1|1|F|2|1|T|T|F|T|T|0|20|10|0|20|Grp", "SO|FG2|2|F|0|0|F|F|F|T|T|0|0|0|0|0|"}));

    // The group map: its generated IView under the query id it keeps, then its own rows. The heading of 300
    // characters is stored whole; an empty AutoShow is 'F'.
    ASSERT_FALSE(groupMap->GeneratedQueryId.isEmpty());
    // The save puts the query id into the map object. The expected rows below are built from it,
    // since the id is not known beforehand.
    const QString queryId = groupMap->GeneratedQueryId;
    // The query is named gm1 in lower case, while the MATCHDEF row further down keeps the map's
    // name as GM1.
    EXPECT_EQ(Rows("select QueryMasterid, QueryName, BuildSQL, QueryHeading1, QueryHeading2, QueryHeading3, GroupField, "
                   "FONTBOLD, TRAILINGSPACE, PaperSize, Orientation, PaperSizeNew, OrientationNew, NoOfCopies, FontName, "
                   "FontSize, factor, ShowWithRecord, LinesPerPage, GRAPHICMODE, ONDOUBLECLICK, ABSCHECK, REPORTSTYLE, "
                   "HEADINGLINESPACE, LINESPACE, PrintPageTotal, PrintLogo, CondensedMode, Transid from QUERYMASTER"),
              QStringList{queryId + "|gm1|T|Pending|||Party|T|0|1|1|A4 Sheet, 210- by 297 -millimeters|Landscape|1|"
                                    "Arial|8|1|T|0|T|0|F|T|T|T|T|F|F|NULL"});
    // FilterExprn holds the key of a REPEXPR row and not the expression text, so the join is what
    // proves the link.
    EXPECT_EQ(Rows("select r.Expression from REPEXPR r, QUERYMASTER q where r.Exprid = q.FilterExprn"),
              QStringList{"Amount > 0"});
    EXPECT_EQ(Rows("select QuerySQLid, QueryMasterid, QueryName, SQLText from QUERYSQL"),
              QStringList{groupMap->GeneratedSqlId + "|" + queryId + "|Query1|select GroupNo, Amount from PO"});
    // The SQL text selects two columns, yet three rows are expected: the save adds ' ParentDocId
    // ', and the blanks around it are part of the stored name and heading.
    EXPECT_EQ(Rows("select QueryMasterid, QuerySQLid, ColumnName, ColumnNo, DataType, ColumnHeading, Width, Decimals "
                   "from QUERYCOLS order by ColumnNo"),
              (QStringList{queryId + "|" + groupMap->GeneratedSqlId + "|GroupNo|1|C|GroupNo|100|0",
                           queryId + "|" + groupMap->GeneratedSqlId + "|Amount|2|N|Amount|100|0",
                           queryId + "|" + groupMap->GeneratedSqlId + "| ParentDocId |3|C| ParentDocId |100|0"}));
    // Both parameters carry paramsorder 1, so only the key can put them in a fixed order.
    EXPECT_EQ(Rows("select QueryMasterid, ParamName, ParamType, paramsorder from QUERYPARAMS order by QueryParamsid"),
              (QStringList{queryId + "|FromDate|N|1", queryId + "|ToDate|N|1"}));
    EXPECT_EQ(Rows("select QueryMasterId, MatchName, length(Heading1), Heading2, Transid, ControlField, ValidateField1, "
                   "ValidateField2, FrameNo, ParentFrameno, MatchTransid, IdField, DateFieldName, AutoShow, System, "
                   "CanBeDeleted1, CanBeDeleted2, CheckSum, ptop, pleft, pwidth, pheight from MATCHDEF"),
              QStringList{queryId + "|GM1|300|NULL|SO|Qty|Qty|NULL|2|2|PO|PoId|NULL|F|F|T|T|0|10|10|20|25"});
    // The join drops a relation row whose Matchdefid matches no map row, so getting both rows back
    // shows that they carry the key of their map.
    EXPECT_EQ(Rows("select r.Transid, r.SourceField, r.TargetField from MATCHRELATION r, MATCHDEF m "
                   "where r.Matchdefid = m.MatchDefid order by r.MatchRelationid"),
              (QStringList{"SO|Qty|PoQty", "SO|Party|Vendor"}));

    // Generator maps: an entry's empty settings get their defaults, and its empty match-to-id becomes "False" on
    // the map.
    EXPECT_EQ(Rows("select LinkdefName, SourceTransid, TargetTransid, ParentFrameno, CompanyFieldName, ControlFieldName, "
                   "Selected, ActualBasedonFrame, BasedonFrame, System, CanBeDeleted1, CanBeDeleted2, CheckSum, pleft, "
                   "ptop, pwidth, pheight from LINKENTRYDOC order by LinkentryDocid"),
              (QStringList{"LED1|SO|INV|1|NULL|Post|T|2|2|F|T|T|0|50|50|10|10", "LED2|SO|NULL|0|NULL|NULL||0|-1|F|T|T|0|0|0|0|0"}));
    // The entry with match-to-id "true" is stored as T and the one left empty as F. The join on
    // LED1 limits the result to the rows of that map.
    EXPECT_EQ(Rows("select d.SourceTransid, d.MatchToID, d.SourceFieldName, d.SourceRowNo, d.TargetFieldName, "
                   "d.TargetRowno, d.FieldValue, d.FieldIDValue, d.GroupfieldName, d.ControlFieldname, d.RowOrder "
                   "from LINKENTRYDOCDETAIL d, LINKENTRYDOC l where d.LinkEntryDocid = l.LinkentryDocid "
                   "and l.LinkdefName = 'LED1' order by d.LinkEntryDocDetailid"),
              (QStringList{"SO|T|DocNo|0|InvNo|1||0|||1", "SO|F|Qty|0|InvQty|2|5|0|Grp|Ctl|0"}));
    EXPECT_EQ(led->MatchToIds, (QStringList{"true", "False"}));

    // Purposes against their map rows; the rows of each map in their written order, in object order.
    EXPECT_EQ(Rows("select p.PURPOSE from PURPOSE p, UPDATEDETAILS u where p.DEFID = u.Updatedetailsid"),
              QStringList{"Stock update"});
    const QString inserted = InsertedTables(store->Journal());
    // The run must be contiguous, so an extra insert within it fails the test while tables before
    // or after it are left open. The first INPUTSQL, three SQLGRIDMAP and FILLGRID belong to FG1;
    // the next INPUTSQL and FILLGRID to FG2, which has no mapping. The query rows precede the
    // MATCHDEF row that names their id, whereas the REPEXPR row follows the QUERYMASTER row that
    // refers to it.
    EXPECT_TRUE(inserted.contains("SEARCHDETAILS INPUTSQL SQLGRIDMAP SQLGRIDMAP SQLGRIDMAP FILLGRID INPUTSQL FILLGRID "
                                  "QUERYMASTER QUERYSQL QUERYCOLS QUERYCOLS QUERYCOLS QUERYPARAMS QUERYPARAMS MATCHDEF "
                                  "MATCHRELATION MATCHRELATION LINKENTRYDOC LINKENTRYDOCDETAIL LINKENTRYDOCDETAIL "
                                  "LINKENTRYDOC REPEXPR"))
        << inserted.toStdString();
}

// The first save supplies the reference keys and the second, with a changed query text, has to
// arrive at the same ones.
TEST_F(SideRowsTest, MapsKeepTheirKeysAndTheGroupMapItsQueryAcrossSaves)
{
    // The ids that the approval operations of a save name must be those of the map rows of that save.
    const QString operationsNamingMaps =
        "select o.OPERATIONTYPE from OPERATIONDEF o where (o.OPERATIONTYPE = 'U' and o.DEFINITIONID in (select "
        "Updatedetailsid from UPDATEDETAILS)) or (o.OPERATIONTYPE = 'M' and o.DEFINITIONID in (select MatchDefid from "
        "MATCHDEF)) or (o.OPERATIONTYPE = 'L' and o.DEFINITIONID in (select LinkentryDocid from LINKENTRYDOC)) "
        "order by o.OPERATIONTYPE";
    // The letter in front keeps equal numbers from different tables apart. The M entry also
    // carries the query id, so a new query under an unchanged map would be noticed as well.
    const QString mapKeys =
        "select 'U' || Updatedetailsid from UPDATEDETAILS union all select 'F' || FillGridiD from FILLGRID union all "
        "select 'M' || MatchDefid || '/' || QueryMasterId from MATCHDEF union all select 'L' || LinkentryDocid from "
        "LINKENTRYDOC";
    QStringList keys;
    for (int save = 1; save <= 2; ++save) {
        // The text differs in each pass, "select 1 from PO" and then "select 2 from PO", so a
        // QUERYSQL row left over from the first save would show up below.
        groupMap->KORVEXQUERY = QString("select %1 from PO").arg(save);
        auto store = MakeSideStore();
        ASSERT_TRUE(Save(*store)) << save;
        QStringList now = Rows(mapKeys);
        // A union without order by promises no row order, hence the sort before comparing.
        now.sort();
        if (save == 1)
            keys = now;
        EXPECT_EQ(now, keys) << save;
        EXPECT_EQ(Rows(operationsNamingMaps), (QStringList{"L", "M", "U"})) << save;
        // After a save the map object holds the key of its row, which lets the next save reuse it.
        EXPECT_EQ(Value("select Updatedetailsid from UPDATEDETAILS"), QString::number(updateMap->Id));
        EXPECT_EQ(Value("select FillGridiD from FILLGRID where Name = 'FG1'"), QString::number(fillGrid->Id));
        // The IView is made again under the same id: the old one is deleted first, one of each row remains.
        EXPECT_EQ(store->DeletedQueries, QStringList{groupMap->GeneratedQueryId}) << save;
        EXPECT_EQ(Rows("select QueryMasterid from QUERYMASTER"), QStringList{groupMap->GeneratedQueryId}) << save;
        EXPECT_EQ(Rows("select SQLText from QUERYSQL"), QStringList{groupMap->KORVEXQUERY}) << save;
        // Still three after the second save; if the old columns stayed, there would be six.
        EXPECT_EQ(Value("select count(*) from QUERYCOLS"), "3") << save;
    }

    // A map that generates no IView names the one it holds and writes none.
    groupMap->GENKORVEXQUERY = "False";
    // With generation off, this preset id has to reach MATCHDEF unchanged.
    groupMap->GeneratedQueryId = "4711";
    auto store = MakeSideStore();
    ASSERT_TRUE(Save(*store));
    EXPECT_TRUE(store->DeletedQueries.isEmpty());
    EXPECT_EQ(Value("select QueryMasterId from MATCHDEF"), "4711");
}

TEST_F(SideRowsTest, MapsTheRowsCannotHoldAreRefusedBeforeAnythingIsWritten)
{
    // set breaks one map and reset repairs it. The maps are shared by the cases, so a change left
    // in place could make the next case fail with the wrong message.
    struct Case
    {
        const char *why;
        std::function<void()> set, reset;
        QString message;
    };
    const QList<Case> cases{
        {"a group map without query id that generates none",
         [&] {
             // Both conditions are needed for the refusal: no query id and no generation. The
             // reset only turns generation on again, because a generating map may start without an
             // id.
             groupMap->GeneratedQueryId.clear();
             groupMap->GENKORVEXQUERY = "False";
         },
         [&] { groupMap->GENKORVEXQUERY = "True"; },
         "Cannot save the TGroupMap GM1: it has no query id and its BUILDSQL is not True."},
        {"a generator-map entry without target row", [&] { led->TargetRownos[1] = " "; },
         [&] { led->TargetRownos[1] = "2"; },
         "Cannot save the TGenMap LED1: TargetRowNo is not defined for TargetField (InvQty)."},
    };
    ASSERT_TRUE(Save(*MakeSideStore()));
    for (const Case &c : cases) {
        c.set();
        const QString before = Dump();
        auto store = MakeSideStore();
        // ADD_FAILURE does not leave the test as FAIL would, so the loop reaches the reset and the
        // remaining cases still run.
        try {
            store->SaveDocument();
            ADD_FAILURE() << c.why << ": saved";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), c.message) << c.why;
        }
        EXPECT_EQ(Dump(), before) << c.why;
        // An unchanged dump would also be seen after a rollback; the empty journal is the check
        // that no write was made in the first place.
        EXPECT_TRUE(store->Journal().isEmpty()) << c.why;
        c.reset();
    }
}

TEST_F(SideRowsTest, AnyFailingSideOrMapRowRollsTheWholeSaveBack)
{
    // table is where the insert is made to fail, and word is the text that the error status must
    // end with for that table.
    struct Case
    {
        const char *table;
        const char *word;
    };
    const QList<Case> cases{
        {"INPUTSQL", "SQL Details"},
        {"SEQUENCE", "Sequence Details"},
        {"FROMLISTVALUES", "From List Values Details"},
        {"TRACKFIELDS", "Track Field Details"},
        {"DOSTOKORVEXMAP", "DOS Mapping Details"},
        {"UPDATEDETAILS", "Update Details"},
        {"SQLGRIDMAP", "SQL - Map Details"},
        {"FILLGRID", "SQL Fill Grid Details"},
        {"QUERYCOLS", "MatchQuery Details"},
        {"MATCHDEF", "Match Form Details"},
        {"MATCHRELATION", "Match Relation Details"},
        {"LINKENTRYDOC", "LinkEntry Details"},
        {"LINKENTRYDOCDETAIL", "Link Entry Map Details"},
    };
    ASSERT_TRUE(Save(*MakeSideStore()));
    for (const Case &c : cases) {
        // The SQLite trigger aborts the first insert into the table, so the save breaks at that
        // point with earlier tables already written. The good save above has to come first, as it
        // fills the same tables.
        Raw(QString("create trigger refuse before insert on %1 begin select raise(abort, 'refused'); end").arg(c.table)
                .toUtf8()
                .constData());
        ExpectFailedSaveKeepsEveryRow(c.table);
        EXPECT_TRUE(progress.Statuses.contains(QString("Error| Process Stopped  |Error While Saving ") + c.word)) << c.table;
        // The name is the same in each pass, so the next create trigger would fail if this one
        // remained, and its table would go on refusing rows.
        Raw("drop trigger refuse");
    }
}

// Unlike the blank target row above, which is refused up front, these texts fail the save itself.
// "12a" shows that a number followed by other characters is not read as 12.
TEST_F(SideRowsTest, ANumberThatIsNoNumberFailsTheSaveAndKeepsTheStoredRows)
{
    struct Case
    {
        const char *why;
        std::function<void()> set, reset;
        QString message;
    };
    const QList<Case> cases{
        {"a sequence's last number", [&] { docNo->SequenceLastNumbers[0] = "12a"; },
         [&] { docNo->SequenceLastNumbers[0] = "12"; }, "The last number of sequence 'SO/' of DocNo is not a number: '12a'"},
        {"an update type", [&] { updateMap->UPDATETYPE = "add"; }, [&] { updateMap->UPDATETYPE = "3"; },
         "The update type of UD1 is not a number: 'add'"},
        {"a target row number", [&] { led->TargetRownos[1] = "two"; }, [&] { led->TargetRownos[1] = "2"; },
         "TargetRowNo of InvQty is not a number: 'two'"},
    };
    ASSERT_TRUE(Save(*MakeSideStore()));
    for (const Case &c : cases) {
        c.set();
        ExpectFailedSaveKeepsEveryRow(c.why);
        EXPECT_EQ(progress.Messages, QStringList{c.message}) << c.why;
        // The closing status names no kind of row here, whereas a refused insert in the test above
        // reports one.
        EXPECT_EQ(progress.Statuses.last(), "Error|  |Error While Saving") << c.why;
        c.reset();
    }
}
