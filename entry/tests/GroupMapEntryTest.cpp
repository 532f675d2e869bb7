// Group maps in the entry window. The sales docket's grid lines (frame 4) are matched by the group map "bills"
// (MatchDefId 7) against records of the match transaction "MT" in the match table MTMAIN: item <- Item,
// qty <- Qty, matchdate <- DocDate; a line's Qty is the amount its records must cover. The match form is a
// recording presenter in EntryHooks that closes its dialog as soon as it is shown.
#include "entry/tests/DocumentWindowFixture.h"

#include "docstore/uMatchDoc.h"

namespace {

// The fixture puts a group map's definition straight into the parameter and match tables, opens a
// document window on it and types lines. Tests then save, cancel, delete or leave the grid and
// compare MTMAIN, SDMAIN and SDOPERATIONS with what they expect. A test that wants a map calls
// AddGroupMap before Typed, so that the definition rows exist when the window opens. The hook set
// in SetUp stands in for the match form and writes down who asked for it, in prepared and titles.
class GroupMaps : public DocumentWindowFixture
{
protected:
    void SetUp() override
    {
        DocumentWindowFixture::SetUp();
        // The hook sits on a singleton and captures this, so it belongs to the running test; the
        // next SetUp puts its own in place. A null return means that no form is to be shown.
        EntryHooks::Instance().PrepareMatchForm = [this](TICManager *, QObject *, TMatchDoc *match, int row) -> QDialog * {
            // Written before the decline check, so a declined request still counts in prepared but
            // leaves no entry in titles.
            prepared << QStringLiteral("%1:%2").arg(match->MatchName).arg(row);
            if (decline)
                return nullptr;
            auto *d = new QDialog;
            // The zero timer fires once events are processed again, when the caller has the dialog
            // and has given it its title; reading the title here at once would yield an empty
            // string. With d as context the timer dies with the dialog. Without the reject a modal
            // dialog would wait for a user for ever.
            QTimer::singleShot(0, d, [this, d] {
                titles << d->windowTitle();
                d->reject();
            });
            return d;
        };
    }

    // Writes one complete map: the fields of MT, its table, the definition with its relations, and
    // the query of the same name. autoShow goes unchanged into MATCHDEF, "t" to show the form on
    // leaving the grid and "f" not to.
    void AddGroupMap(const QString &autoShow)
    {
        int order = 0;
        // The first element names its type and the rest are plain braces, because the list's
        // element type is deduced from that first pair.
        for (const auto &[name, type] : {std::pair{"parentdocid", "n"}, {"groupno", "n"}, {"grouporder", "n"},
                                         {"fullyadjusted", "c"}, {"matchdate", "d"}, {"item", "c"}, {"qty", "n"},
                                         {"adjustedvalue", "n"}}) {
            ++order;
            // Ids and Orders both follow the counter: parentdocid gets id 801 and order 1,
            // adjustedvalue id 808 and order 8. Type n takes two decimals, the character and date
            // fields none.
            docs.Exec(QStringLiteral("insert into [PARAMETERS] (Parameterid, Transid, Name, caption, Type, Width, Decimals, "
                                     "ModeofEntry, Orders, FrameNo, Hidden, Empty, ReadOnly, AsGrid, SaveTableName, "
                                     "Pwidth, SourceKey, NoDuplicate, suggestive, Exprn, ValidateExpr) values (:id, 'MT', "
                                     ":n, :n, :t, 15, :d, 'To Be Entered', :o, 1, 'F', 'T', 'F', 'F', 'MTMAIN', 20, "
                                     "'F', 'F', 'F', 0, 0)"),
                      {{"id", 800 + order}, {"n", QString::fromLatin1(name)}, {"t", QString::fromLatin1(type)},
                       {"d", QString::fromLatin1(type) == u"n" ? 2 : 0}, {"o", order}});
        }
        // The eight field names described above must come back here as columns. MatchDefId and
        // Transid at the end tie a record to its map, and MTMAINid is a primary key, so
        // AddLaterRecord can add its fixed id once per database.
        docs.Exec("Create Table [MTMAIN] (MTMAINid Double, KorvexDoc Text(1), Approval Double, ApprovalStatus Text(1), "
                  "MaxApproved Double, Cancel Text(1), T1Sourceid Double, LaTemplateid Double, opttransid Text(5), "
                  "UserName Text(30), ModifiedOn Date, SiteNo Integer, parentdocid Double, groupno Double, grouporder "
                  "Double, fullyadjusted Text(1), matchdate Date, item Text(30), qty Double, adjustedvalue Double, "
                  "MatchDefId Double, Transid Text(5), Constraint QPKMTMAINid Primary Key(MTMAINid))");
        // The id 7 is repeated by the relations below and by the OPERATIONDEF rows in the approval
        // tests; change them together. IdField and ValidateField1 name fields of MT, not the
        // columns of the docket's grid.
        docs.Exec("insert into MATCHDEF (MatchDefid, MatchName, Transid, ValidateField1, ValidateField2, FrameNo, "
                  "MatchTransid, IdField, DateFieldName, AutoShow) values (7, 'bills', 'SD', 'qty', '', 4, 'MT', 'item', "
                  "'matchdate', :a)",
                  {{"a", autoShow}});
        // Source is the docket's field, target the field of MT, so the third row, with key 3,
        // reads Qty and writes qty.
        int id = 0;
        for (const auto &[target, source] : {std::pair{"matchdate", "DocDate"}, {"item", "Item"}, {"qty", "Qty"}})
            docs.Exec("insert into MATCHRELATION (MatchRelationid, Matchdefid, Transid, SourceField, TargetField) values "
                      "(:k, 7, 'SD', :s, :t)",
                      {{"k", ++id}, {"s", QString::fromLatin1(source)}, {"t", QString::fromLatin1(target)}});
        // The query is found under the map's own name, so QueryName has to stay equal to
        // MatchName.
        docs.Exec("insert into QUERYMASTER (QueryMasterid, QueryName) values (31, 'bills')");
        docs.Exec("insert into QUERYSQL (QuerySQLid, QueryMasterid, SQLText) values (31, 31, 'select * from MTMAIN')");
    }

    // The window with the grid lines (item, qty) typed, shown and active.
    TFRMGenInputForm *Typed(const QList<QPair<QString, QString>> &lines)
    {
        // Values go in through the manager and not by keys, so typing itself gives no focus change
        // that could start the matching. Row 0 addresses the header fields, and the grid's lines
        // count from 1, hence i + 1.
        TFRMGenInputForm *w = Open();
        TICManager *m = w->Manager();
        m->SetFieldValue(QStringLiteral("DocNo"), 0, QStringLiteral("D1"));
        m->SetFieldValue(QStringLiteral("DocDate"), 0, QStringLiteral("01/03/2026"));
        for (int i = 0; i < lines.size(); ++i) {
            m->SetFieldValue(QStringLiteral("Item"), i + 1, lines[i].first);
            m->SetFieldValue(QStringLiteral("Qty"), i + 1, lines[i].second);
        }
        w->show();
        w->activateWindow();
        // Focus events reach the widgets of an active window, and LeaveLines depends on them.
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns the window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }

    // Gives the grid the focus and takes it away again, since leaving is what starts the matching.
    // The first wait lets the entering finish; the second gives the leaving, and the timers of
    // dialogs it shows, time to run.
    void LeaveLines(TFRMGenInputForm *w)
    {
        TKorvexGrid *g = Lines(w);
        g->SelectCell(g->FindColumn(QStringLiteral("Item")), 1);
        g->InnerGrid()->setFocus();
        QTest::qWait(5);
        w->Manager()->FieldControl(QStringLiteral("DocNo"))->setFocus(Qt::TabFocusReason);
        QTest::qWait(20);
    }

    // Another document's record, second in the group of the item's record; the stored document is loaded again.
    void AddLaterRecord(TFRMGenInputForm *w, const QString &item)
    {
        // Copies groupno, transid and MatchDefId from the item's record, so the document must have
        // been saved and the item must have exactly one record: none would insert nothing, and two
        // would clash on id 99. The parent 424242 makes it foreign to D1, and grouporder 2 puts it
        // behind the first.
        docs.Exec("insert into MTMAIN (MTMAINid, parentdocid, groupno, grouporder, item, qty, transid, MatchDefId) select "
                  "99, 424242, groupno, 2, item, 1, transid, MatchDefId from MTMAIN where item = :i",
                  {{"i", item}});
        // RecordId and IsNew come before LoadDocument, which then reads the stored D1 and so meets
        // the record just added.
        w->RecordId = IdOf(QStringLiteral("D1"));
        w->IsNew = false;
        w->LoadDocument();
    }

    // Each record comes back as "item|qty". Sorting by both keeps the expected lists independent
    // of the order of insertion, as in "Bolt|1" before "Bolt|4".
    QStringList Records() { return docs.Rows("select item, qty from MTMAIN order by item, qty"); }

    // prepared holds "map:row" for each request, titles the caption of each dialog that was really
    // shown.
    QStringList prepared, titles;
    bool decline = false;
};

// AddGroupMap is left out on purpose. Asking for the form, leaving the grid and saving must then
// all pass quietly, and the empty prepared list at the end covers the three together.
TEST_F(GroupMaps, ATypeWithoutGroupMapsDoesNoMatching)
{
    TFRMGenInputForm *w = Typed({{"Bolt", "4"}});
    EXPECT_EQ(w->MatchDocCount(), 0);
    w->ShowMatchForm(QStringLiteral("bills"));
    LeaveLines(w);
    EXPECT_TRUE(w->SaveCurrentDocument()) << m_dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(prepared, QStringList());
    EXPECT_EQ(w->CurrentMatch(), nullptr);
}

TEST_F(GroupMaps, LeavingTheGridShowsTheFormForEachRowThatDoesNotMatch)
{
    AddGroupMap(QStringLiteral("t"));
    TFRMGenInputForm *w = Typed({{"Bolt", "4"}, {"Nut", "0"}, {"Washer", "2"}});
    ASSERT_EQ(w->MatchDocCount(), 1);
    EXPECT_EQ(CurrentGroupMap(), w->FindMatchDoc(QStringLiteral("bills"))) << "getadjustedamount asks the window's map";
    LeaveLines(w);
    EXPECT_EQ(prepared, (QStringList{"bills:1", "bills:3"})) << "row 2 has nothing to match";
    EXPECT_EQ(titles, (QStringList{"bills", "bills"}));
    // Row 2 was passed over on leaving because its Qty is 0, so a form for it now can come from
    // the explicit request alone.
    Lines(w)->SelectCell(Lines(w)->FindColumn(QStringLiteral("Qty")), 2);
    w->ShowMatchForm(QStringLiteral("bills"));
    EXPECT_EQ(prepared.last(), QStringLiteral("bills:2")) << "the action shows the form of the current row, forced";
    // An unknown caption works on the first map; a declined form is not shown.
    decline = true;
    EXPECT_EQ(w->FindMatchDoc(QStringLiteral("nothing")), w->FindMatchDoc(QStringLiteral("bills")));
    w->ShowMatchForm(QStringLiteral("nothing"));
    // Two requests came from leaving the grid, one from the forced call and one was declined: four
    // prepared, but three titles, since the hook returned null before making a dialog.
    EXPECT_EQ(prepared.size(), 4);
    EXPECT_EQ(titles.size(), 3);
    EXPECT_EQ(prepared.last(), QStringLiteral("bills:2"));
}

TEST_F(GroupMaps, AnExecuteOptionWhileTheRowsAreRunForTheFormIsIgnored)
{
    AddGroupMap(QStringLiteral("t"));
    // Gives the docket type a Save option under its entry node. The script names it as {Save},
    // without the ampersand of the caption.
    docs.Exec("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, OptionType, TreeOrder, Transid) "
              "SELECT 201, KorvexFunctionsId, '&Save', '', TreeOrder || '01', 'SD' FROM KORVEXFUNCTIONS "
              "WHERE Transid = 'SD' AND NodeType = 'E'");
    docs.Exec("DELETE FROM EXPRSET WHERE TRANSID = 'SD' AND COALESCE(QUERYMASTERID, 0) <> 12345678");
    docs.Exec("INSERT INTO EXPRSET (EXPRSETID, TRANSID, EXPRESSION, QUERYMASTERID) VALUES (78, 'SD', :e, 0)",
              {{"e", QStringLiteral("{onexit qty}\r\nx := executeoption({Save})")}});
    TFRMGenInputForm *w = Typed({{"Bolt", "4"}});
    // Firing the event by hand first proves that the script does save. Without this step the
    // unchanged store at the end could just as well come from a script that does nothing.
    w->Manager()->FireEvent(QStringLiteral("Qty"), QStringLiteral("onexit"));
    ASSERT_EQ(Stored(), QStringList{"D1"}) << "the script saves when the window is not busy";
    w->NewDocument();
    w->Manager()->SetFieldValue(QStringLiteral("DocNo"), 0, QStringLiteral("D2"));
    w->Manager()->SetFieldValue(QStringLiteral("Item"), 1, QStringLiteral("Nut"));
    w->Manager()->SetFieldValue(QStringLiteral("Qty"), 1, QStringLiteral("2"));
    prepared.clear();
    // Runs the rows directly, without focus changes. D2 is filled in and could be saved, so a
    // Stored list that still holds D1 alone shows that the option was not carried out.
    w->MatchGridRows(Lines(w));
    EXPECT_EQ(prepared, QStringList{"bills:1"});
    EXPECT_EQ(Stored(), QStringList{"D1"});
}

TEST_F(GroupMaps, AUserWhoseLevelDoesNotAllowTheMapSavesWithoutIt)
{
    AddGroupMap(QStringLiteral("f"));
    // The user's category approves at level 1; the group map's operation belongs to level 2.
    docs.Exec("insert into KORVEXUSERS (KorvexUsersid, UserName, NodeLevel) values (777, 'Managers', 1)");
    // Approval definition 1 is the current user's category at level 1, definition 2 the category
    // 777 at level 2. The operation below hangs on definition 2, which puts map 7 out of this
    // user's reach.
    docs.Exec("insert into APPROVALDEF (APPROVALDEFID, USERINFOID, TRANSID, NAME, LEVELNO, APPROVALCONDITION) values "
              "(1, :u, 'SD', 'Clerks', 1, 0), (2, 777, 'SD', 'Managers', 2, 0)",
              {{"u", double(Current().CurCategoryId)}});
    docs.Exec("insert into OPERATIONDEF (OPERATIONDEFID, APPROVALDEFID, OPERATIONTYPE, TRANSID, DEFINITIONID) values "
              "(11, 2, 'm', 'SD', 7)");
    docs.Exec("Create Table SDOPERATIONS (SDOPERATIONSID Number, SDMAINid Number, OperationType Text(1), DefinitionId "
              "Double, UserID Double)");
    TFRMGenInputForm *w = Typed({{"Bolt", "4"}});
    ASSERT_TRUE(w->SaveCurrentDocument()) << m_dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(Stored(), QStringList{"D1"});
    // The document itself is stored, yet the map leaves neither a record nor an entry in the
    // operations table.
    EXPECT_EQ(Records(), QStringList());
    EXPECT_EQ(docs.Rows("select count(*) from SDOPERATIONS"), QStringList{"0"});
}

TEST_F(GroupMaps, SaveWritesTheRowsRecordsAndDeleteRemovesThemAll)
{
    AddGroupMap(QStringLiteral("f"));
    TFRMGenInputForm *w = Typed({{"Bolt", "4"}, {"Nut", "3"}, {"Washer", "2"}});
    LeaveLines(w);
    EXPECT_EQ(prepared, QStringList()) << "without AutoShow leaving the grid shows nothing";
    ASSERT_TRUE(w->SaveCurrentDocument()) << m_dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(Records(), (QStringList{"Bolt|4", "Nut|3", "Washer|2"}));
    // The window is turned to the stored document before the delete, so the records to remove are
    // found from the tables and not from the entry just made.
    w->RecordId = IdOf(QStringLiteral("D1"));
    w->IsNew = false;
    w->LoadDocument();
    m_dialogs.answer(mrYes);
    ASSERT_TRUE(w->DeleteStoredDocument()) << m_dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(Records(), QStringList());
    EXPECT_EQ(Stored(), QStringList());
}

TEST_F(GroupMaps, ACancelInAFreshWindowRemovesTheRecordsItsLevelWasGranted)
{
    AddGroupMap(QStringLiteral("f"));
    // The group map's operation belongs to the user's level 1 of two.
    docs.Exec("insert into KORVEXUSERS (KorvexUsersid, UserName, NodeLevel) select :u, 'Clerks', 1 where not exists "
              "(select 1 from KORVEXUSERS where KorvexUsersid = :u)",
              {{"u", double(Current().CurCategoryId)}});
    docs.Exec("insert into KORVEXUSERS (KorvexUsersid, UserName, NodeLevel) values (777, 'Managers', 1)");
    docs.Exec("insert into APPROVALDEF (APPROVALDEFID, USERINFOID, TRANSID, NAME, LEVELNO, APPROVALCONDITION) values "
              "(1, :u, 'SD', 'Clerks', 1, 0), (2, 777, 'SD', 'Managers', 2, 0)",
              {{"u", double(Current().CurCategoryId)}});
    // The same set-up as in the test above but for one number: the operation hangs on approval
    // definition 1, the user's own, so the save writes the map.
    docs.Exec("insert into OPERATIONDEF (OPERATIONDEFID, APPROVALDEFID, OPERATIONTYPE, TRANSID, DEFINITIONID) values "
              "(11, 1, 'm', 'SD', 7)");
    docs.Exec("Create Table SDOPERATIONS (SDOPERATIONSID Number, SDMAINid Number, OperationType Text(1), DefinitionId "
              "Double, UserID Double)");
    TFRMGenInputForm *saving = Typed({{"Bolt", "4"}, {"Nut", "3"}});
    LeaveLines(saving);
    ASSERT_TRUE(saving->SaveCurrentDocument()) << m_dialogs.texts().join(u'|').toStdString();
    ASSERT_EQ(Records(), (QStringList{"Bolt|4", "Nut|3"}));
    // The save notes the operation as type m with definition 7. The cancel has to take this row
    // away along with the records.
    ASSERT_EQ(docs.Rows("select OperationType, DefinitionId from SDOPERATIONS"), QStringList{"m|7"});
    // The saving window goes first, so that the cancel below works from what is stored and nothing
    // that the first window still held.
    delete saving;

    TFRMGenInputForm *w = Open();
    w->RecordId = IdOf(QStringLiteral("D1"));
    w->IsNew = false;
    w->LoadDocument();
    m_dialogs.clear();
    m_dialogs.answer(mrYes);
    w->CancelDocument();
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Cancelled entries cannot be recovered proceed ?"});
    EXPECT_EQ(docs.Rows("select cancel from SDMAIN"), QStringList{"T"});
    EXPECT_EQ(Records(), QStringList());
    EXPECT_EQ(docs.Rows("select count(*) from SDOPERATIONS"), QStringList{"0"});
}

// The line goes from 4 to 2 while a foreign record stands behind its own in the group. The save
// must fail as a whole: SDLINES keeps 4 and both records in MTMAIN stay as they were.
TEST_F(GroupMaps, ARowThatNoLongerMatchesFailsTheSaveAndRollsItBack)
{
    AddGroupMap(QStringLiteral("f"));
    TFRMGenInputForm *w = Typed({{"Bolt", "4"}});
    ASSERT_TRUE(w->SaveCurrentDocument()) << m_dialogs.texts().join(u'|').toStdString();
    // Another document's record follows in the group of the line's record: the line can no longer shrink.
    AddLaterRecord(w, QStringLiteral("Bolt"));
    w->Manager()->SetFieldValue(QStringLiteral("Qty"), 1, QStringLiteral("2"));
    m_dialogs.clear();
    EXPECT_FALSE(w->SaveCurrentDocument());
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Improper match details"});
    EXPECT_EQ(docs.Rows("select Qty from SDLINES"), QStringList{"4"});
    EXPECT_EQ(docs.Rows("select item, qty, grouporder from MTMAIN order by grouporder"), (QStringList{"Bolt|4|1", "Bolt|1|2"}));
}

// The script copies the variable verdict into aftersavestatus once the save has written its rows:
// empty lets the save through, "no" refuses it. The test can thus make the same save fail and then
// succeed.
TEST_F(GroupMaps, ASaveRefusedAfterTheMapsWereWrittenLeavesThemAsBeforeForTheNextSave)
{
    AddGroupMap(QStringLiteral("f"));
    docs.Exec("DELETE FROM EXPRSET WHERE TRANSID = 'SD' AND COALESCE(QUERYMASTERID, 0) <> 12345678");
    docs.Exec("INSERT INTO EXPRSET (EXPRSETID, TRANSID, EXPRESSION, QUERYMASTERID) VALUES (78, 'SD', :e, 0)",
              {{"e", QStringLiteral("{aftersave}\r\naftersavestatus := verdict")}});
    TFRMGenInputForm *w = Typed({{"Bolt", "4"}, {"Nut", "3"}});
    TKorvexEVAL &eval = w->Manager()->Evaluator();
    // The variable must exist before the first save, because the script reads it every time.
    eval.RegisterVariable(QStringLiteral("verdict"), u'c', QString());
    ASSERT_TRUE(w->SaveCurrentDocument()) << m_dialogs.texts().join(u'|').toStdString();
    // A later record in the Bolt line's group: its grown amount goes to an adjustment record of its own.
    AddLaterRecord(w, QStringLiteral("Bolt"));
    w->Manager()->SetFieldValue(QStringLiteral("Qty"), 1, QStringLiteral("6"));
    eval.RegisterVariable(QStringLiteral("verdict"), u'c', QStringLiteral("no"));
    EXPECT_FALSE(w->SaveCurrentDocument());
    // The refused save has already worked out the adjustment, but the table shows the three
    // records from before.
    EXPECT_EQ(Records(), (QStringList{"Bolt|1", "Bolt|4", "Nut|3"}));
    eval.RegisterVariable(QStringLiteral("verdict"), u'c', QString());
    ASSERT_TRUE(w->SaveCurrentDocument()) << m_dialogs.texts().join(u'|').toStdString();
    // Qty grew from 4 to 6, so the adjustment is 6 - 4 = 2 beside the untouched 4. A map that kept
    // its state from the refused save would show here as a missing or a second record of 2.
    EXPECT_EQ(Records(), (QStringList{"Bolt|1", "Bolt|2", "Bolt|4", "Nut|3"})) << "one adjustment, by the save that commits";
}

} // namespace

// Rows are matched to records after a reload, and then the middle row goes. Washer moves up from
// row 3 to row 2 and must keep its own record instead of taking over the one of Nut.
TEST_F(GroupMaps, DeletingAGridRowDropsItsRecordAndKeepsTheLaterRowsOwn)
{
    AddGroupMap(QStringLiteral("f"));
    TFRMGenInputForm *w = Typed({{"Bolt", "4"}, {"Nut", "3"}, {"Washer", "2"}});
    ASSERT_TRUE(w->SaveCurrentDocument()) << m_dialogs.texts().join(u'|').toStdString();
    w->RecordId = IdOf(QStringLiteral("D1"));
    w->IsNew = false;
    w->LoadDocument();

    TKorvexGrid *g = Lines(w);
    g->SelectCell(g->FindColumn(QStringLiteral("Item")), 2);
    g->InnerGrid()->setFocus();
    // The key is sent to the widget with the focus, so this has to be inside the grid, be it the
    // view or a cell editor.
    ASSERT_TRUE(g->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(w->Manager()->GetFieldValue(QStringLiteral("Item"), 2), QStringLiteral("Washer"));
    m_dialogs.clear();
    ASSERT_TRUE(w->SaveCurrentDocument()) << m_dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(Records(), (QStringList{"Bolt|4", "Washer|2"}));
}
