/*
 * Checks the rows a save writes beside the field and button rows: look-up SQL, sequences, list
 * values, tracking, search definitions and the DOS map. A test edits the fixture's document, saves
 * it through a store from MakeSideStore and reads the tables back with Rows, which joins the
 * columns with bars and shows a null as NULL. The order of writing is checked by the store's
 * journal or by the keys. TermSearch and OpenDosMaster are shared beyond a single test, so the
 * tests that set them also clear them.
 */
#include "repository/tests/SideRowsFixture.h"

#include "designer/OpenDosMaster.h"

TEST_F(SideRowsTest, EachFieldWritesItsSideRowsAfterItsParametersRow)
{
    // The store is kept in a variable because its journal is read after the save.
    auto store = MakeSideStore();
    ASSERT_TRUE(Save(*store)) << progress.Messages.join(u'\n').toStdString();

    // The look-up SQL of both source-key fields of mode FROM ITEM; "code" is not listed twice and Rate's mode differs.
    const QString lookUp = "Select Itemid ,  Code, Name from ITEM ";
    // The save puts the look-up SQL it builds into the field as well as into the table.
    EXPECT_EQ(item->SQL, lookUp);
    // Sorting by id gives the order of writing. The filter leaves out SQL rows that have a target
    // frame. An empty AutoSelect shows as nothing between two bars and so differs from a null.
    EXPECT_EQ(Rows("select FieldName, SqlText, BuildSQL, RefreshOnSave, AutoSelect, TargetFrame, Options from INPUTSQL "
                   "where TargetFrame is null order by InputSqlId"),
              (QStringList{"DocNo|select DocNo from SOMAIN|T|F|t|NULL|NULL", "Item|" + lookUp + "|T|F||NULL|NULL",
                           "ItemName|" + lookUp + "|T|F||NULL|NULL"}));
    // Both sequences belong to DocNo, and the first is the active one. The last numbers 12 and 5
    // are the starting point of the next test's idea of a saved number.
    EXPECT_EQ(Rows("select TransType, Prefix, FieldName, ActiveSequence, Description, LastNo from SEQUENCE order by Sequenceid"),
              (QStringList{"SO|SO/|DocNo|T|Orders|12", "SO|SQ/|DocNo|F|Quotes|5"}));
    // The second value contains an apostrophe and must arrive unchanged.
    EXPECT_EQ(Rows("select TransType, Name, FromListValue from FROMLISTVALUES order by FromListValueid"),
              (QStringList{"SO|Party|Cash", "SO|Party|O'Brien"}));
    EXPECT_EQ(Rows("select Transid, FieldName from TRACKFIELDS"), QStringList{"SO|DocNo"});
    EXPECT_EQ(Rows("select DosTransType, MT, KorvexTransId, DosFieldName, DosPhyfieldName, DosTableName, KorvexFieldName, "
                   "KorvexTableName, SystemMap, IdMap, EXTRAMAP from DOSTOKORVEXMAP"),
              QStringList{"IV|M|SO|P_NAME|PNAME|PRTMAST1|Party||T|F|NULL"});

    // Each field's rows follow its own [PARAMETERS] row: SQL, sequences, list values, DOS map, tracking last.
    const QString inserted = InsertedTables(store->Journal());
    // DocNo comes first with one SQL row, two sequences and its tracking row. Party follows with
    // two list values and its map row. The next [PARAMETERS] must not come before these are
    // finished.
    EXPECT_TRUE(inserted.contains("[PARAMETERS] INPUTSQL SEQUENCE SEQUENCE TRACKFIELDS [PARAMETERS] FROMLISTVALUES "
                                  "FROMLISTVALUES DOSTOKORVEXMAP [PARAMETERS] LABELDETAILS"))
        << inserted.toStdString();
    EXPECT_TRUE(inserted.contains("[PARAMETERS] INPUTSQL [PARAMETERS] INPUTSQL [PARAMETERS] [PARAMETERS] SEARCHDETAILS "
                                  "SEARCHDETAILS SEARCHDETAILS INPUTSQL"))
        << inserted.toStdString();
}

TEST_F(SideRowsTest, ASaveKeepsNumbersTheRuntimeDrewUnlessTheImplementerChangedThem)
{
    // A second connection to the same company file plays the running program. The variable must
    // live to the end of the test, because drawTo finds the connection by its name.
    auto runtime = inst.Connect("RuntimeDB", inst.CompanyFile("ACME"));
    ASSERT_TRUE(Save(*MakeSideStore()));
    auto lastNumbers = [&] { return Rows("select FieldName, Prefix, LastNo from SEQUENCE order by Prefix"); };
    auto drawTo = [&](const char *prefix, int number) {
        Exec("update SEQUENCE set LastNo = :n where Prefix = :p", {{"n", number}, {"p", prefix}}, "RuntimeDB");
    };

    // The runtime draws numbers meanwhile; the implementer lowers one sequence on purpose.
    drawTo("SO/", 20);
    drawTo("SQ/", 9);
    // Index 1 is the sequence SQ/. Its number changes from 5 to 2, so the 2 is written over the 9
    // drawn meanwhile. The number of SO/ still equals the saved 12, so the 20 in the table is
    // kept.
    docNo->SequenceLastNumbers[1] = "2";
    ASSERT_TRUE(Save(*MakeSideStore()));
    EXPECT_EQ(lastNumbers(), (QStringList{"DocNo|SO/|20", "DocNo|SQ/|2"}));

    // After that save the lowered number counts as saved: later draws are kept again.
    drawTo("SQ/", 3);
    // The document still holds 2 and the table 3. Since 2 now counts as saved, it is no change,
    // and the drawn 3 stays.
    ASSERT_TRUE(Save(*MakeSideStore()));
    EXPECT_EQ(lastNumbers(), (QStringList{"DocNo|SO/|20", "DocNo|SQ/|3"}));

    // A renamed field still finds the numbers stored under its former name.
    drawTo("SO/", 25);
    // The stored rows still carry "DocNo". If they were looked up by the new name, the drawn 25
    // would not be found and the document's own 12 would be written.
    docNo->Name = "DocNumber";
    ASSERT_TRUE(Save(*MakeSideStore()));
    EXPECT_EQ(lastNumbers(), (QStringList{"DocNumber|SO/|25", "DocNumber|SQ/|3"}));
}

TEST_F(SideRowsTest, SearchButtonsWriteTheirSearchDefinition)
{
    // Set to "Find" so that the button's option "find" below is taken as a search button; upper
    // and lower case do not matter.
    TermSearch = "Find";
    auto *byWord = Add(new TDesignerButton("btnWord"), nullptr);
    byWord->Order = 5;
    byWord->CAPTION = "Word";
    byWord->OPTIONTYPE = "find";   // the project's own word for a search button
    byWord->SEARCHFIELD = party;
    ASSERT_TRUE(Save(*MakeSideStore())) << progress.Messages.join(u'\n').toStdString();
    // Cleared right after the save, so that the word does not carry over into other tests.
    TermSearch.clear();
    // A look-up field without a search query gives its source; with a query, or a field of another mode, the field
    // itself.
    EXPECT_EQ(Rows("select ButtonName, TransId, SearchCaption, FieldName, SearchQuery, FieldCaption, ModeOfEntry, "
                   "SourceField, SourceTable, DataType from SEARCHDETAILS order by SearchDetailsId"),
              (QStringList{"btnFind|SO|Find Item|Item|NULL|Enter Item|FromList|Code|Item|C",
                           "btnQuery|SO|Query Item|Item|select * from ITEM|Enter Item|FromList|Item|SOMAIN|C",
                           "btnCopy|SO|Copy|Qty|NULL|Enter O'Brien's qty|FromList|Qty|SOLINES|N",
                           "btnWord|SO|Word|Party|NULL|Enter Party|FromList|Party|SOMAIN|C"}));
    // Each search row comes right after its button's menu row (keys follow the order of writing).
    EXPECT_EQ(Rows("select k from (select KorvexFunctionsId as id, 'menu ' || name as k from KORVEXFUNCTIONS where "
                   "Transid = 'SO' and NodeType <> 'E' union all select SearchDetailsId, 'search ' || ButtonName from "
                   "SEARCHDETAILS) order by id"),
              (QStringList{"menu btnFind", "search btnFind", "menu btnQuery", "search btnQuery", "menu btnCopy",
                           "search btnCopy", "menu btnPrint", "menu btnWord", "search btnWord"}));
}

TEST_F(SideRowsTest, AFailingSearchRowNamesTheButtonAndRollsTheSaveBack)
{
    // A good save comes first, so that there are rows the failing saves below must leave as they
    // are.
    ASSERT_TRUE(Save(*MakeSideStore()));
    // Each case brings a way to break the save and a way to repair it. The number counts the
    // messages that come before the one naming the button.
    struct Case
    {
        const char *why;
        std::function<void()> set, reset;
        int databaseMessages;
    };
    // In the first case the button has no field, and the save stops before the database complains.
    // In the second a trigger makes the database reject the insert, which adds two messages.
    const QList<Case> cases{
        {"no search field", [&] { findButton->SEARCHFIELD = nullptr; }, [&] { findButton->SEARCHFIELD = item; }, 0},
        {"the row is refused",
         [&] { Raw("create trigger refuse before insert on SEARCHDETAILS begin select raise(abort, 'refused'); end"); },
         [&] { Raw("drop trigger refuse"); }, 2},
    };
    for (const Case &c : cases) {
        c.set();
        ExpectFailedSaveKeepsEveryRow(c.why);
        // One message names the button in both cases, so the totals are 0 + 1 = 1 and 2 + 1 = 3.
        ASSERT_EQ(progress.Messages.size(), c.databaseMessages + 1) << c.why << progress.Messages.join(u'\n').toStdString();
        EXPECT_EQ(progress.Messages.last(), "Error while saving this Button: Find Item  (btnFind)") << c.why;
        EXPECT_TRUE(progress.Statuses.contains("Error| Process Stopped  |Error While Saving Search button details")) << c.why;
        EXPECT_EQ(progress.Statuses.last(), "Error|  |Error While Saving") << c.why;
        // Repairs the document or the database, so that the next case fails for its own reason
        // alone.
        c.reset();
    }
}

TEST_F(SideRowsTest, TheDosMapTakesTheKindOfTheOpenMaster)
{
    struct Case
    {
        const char *why;
        DosMasterInfo master;
        QString fieldKind;
        QString expected;   // DosTransType|MT
    };
    // With no master open the field's own kind is used, IV giving M and SI giving T. An open
    // master replaces it with its own kind and M, whichever of its tables is set. In the last case
    // none of the tables that count is set, so the field's SI applies again.
    const QList<Case> cases{
        {"no master open", {}, "IV", "IV|M"},
        {"a transaction kind", {}, "SI", "SI|T"},
        {"the party master open", {"PM", "PartyMast", "", "PrtMast1", "", "Prt_Mast"}, "SI", "PM|M"},
        {"the item master, open by its grid table", {"IM", "", "LocInvDetail", "", "ItMast2", ""}, "SI", "IM|M"},
        {"a kind without tables is no open master", {"PM", "", "", "PrtMast1", "", ""}, "SI", "SI|T"},
    };
    // A field gets a map row once it has a DOS field name. DocNo receives one here, so that a
    // saved field stands beside the unsaved Party.
    docNo->DosFieldName = "D_NO";
    for (const Case &c : cases) {
        OpenDosMaster = c.master;
        // Both fields get the same kind, so the two expected rows differ in field and table but
        // not in kind.
        party->DosTransType = c.fieldKind;
        docNo->DosTransType = c.fieldKind;
        ASSERT_TRUE(Save(*MakeSideStore())) << c.why;
        // A saved field maps into its container's table, an unsaved one into none.
        EXPECT_EQ(Rows("select KorvexFieldName, DosTransType || '|' || MT, KorvexTableName from DOSTOKORVEXMAP "
                       "order by KorvexFieldName"),
                  (QStringList{"DocNo|" + c.expected + "|SOMAIN", "Party|" + c.expected + "|"}))
            << c.why;
    }
    // The open master is a global value and would otherwise still hold the last case's data in
    // later tests.
    OpenDosMaster.Clear();
    EXPECT_TRUE(DosMasterKind().isEmpty());
}
