/*
 * Saves, renames, copies and removes a document definition through the writer on a real database,
 * then reads the stored rows back with SQL. The fixture supplies the document, its frames and
 * fields, the recorded progress and the dialogs; a test changes these in place and saves again
 * with a new store, so what one save marked as saved steers the next. Failures are provoked with
 * SQLite triggers, a deferred foreign key, a view or a throwing callback, and comparing Dump
 * before and after shows that nothing stuck. Tests that call SaveDocument directly do the
 * surrounding steps, such as ListSchemaChanges and MarkSaved, themselves where they need them.
 */
#include "repository/tests/DefinitionFixture.h"

#include "designer/DesignerKeys.h"
#include "platform/Clock.h"
#include "platform/SchemaCatalogue.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Records where the plug points of other units are called, against the statements already run.
class RecordingStore : public TStoreProperty
{
public:
    // One entry for each plug point call, in call order, so that a single list comparison checks
    // both the calls and their places.
    QStringList Calls;

protected:
    // None of the three overrides calls the base version, so whatever that would write is absent
    // from a save through this class.
    void InsertMenuRow() override { Calls << QStringLiteral("menu after ") + Last(); }
    void InsertFieldSideRows(TDesignerField &field) override
    {
        Calls << QStringLiteral("side rows of ") + field.Name + QStringLiteral(" after ") + Last();
    }
    // Notes only whether the id is set, because the key itself is drawn from the clock and differs
    // between runs.
    void InsertMapRows(TDesignerMap &map) override
    {
        Calls << QStringLiteral("map %1 id %2").arg(map.Name).arg(map.Id != 0 ? "set" : "0");
    }

private:
    // Cuts the last statement at its first bracket, so " insert into TRANSDEFMASTER( ..." becomes
    // "insert into TRANSDEFMASTER". The empty check is needed because last() may not be called on
    // an empty list.
    QString Last() const { return Journal().isEmpty() ? QString() : Journal().last().section(u'(', 0, 0).trimmed(); }
};

} // namespace

// Saves the fixture's whole document once and checks table by table what was written, then the
// order of the journal and of the plug point calls. Keys are compared through joins rather than as
// numbers, since they come from the clock.
TEST_F(DefinitionTest, SaveWritesTheRowsOfEveryObject)
{
    // Filled by hand instead of through MakeStore, because the store must be the recording
    // subclass.
    RecordingStore store;
    store.Objects = objectList;
    store.Frames = frameList;
    // The store gets plain pointers while the layout keeps the panels, so the document must
    // outlive the store.
    for (const auto &panel : doc.Layout.Panels)
        store.SplitPanels << panel.get();
    store.Document = &doc;
    store.DatabaseName = QStringLiteral("FormwrightDB");
    store.Owner = &owner;
    store.Progress = &progress;
    ASSERT_TRUE(Save(store)) << progress.Messages.join(u'\n').toStdString();

    // FrameNames, TableName and AsGrids are parallel comma lists with one entry per frame: the
    // second entries, Lines, SOLINES and T, belong together. FrameCount 4 is the length of each
    // list.
    EXPECT_EQ(Rows("select Transid, TransDesc, TrackChanges, FrameNames, TableName, AsGrids, FrameCount, StoreClass, "
                   "NoChange, SubTypeField, EdocType, System, UserDefined from TRANSDEFMASTER"),
              QStringList{"SO|Sales Order|T|Header,Lines,Extra,Approve|SOMAIN,SOLINES,SOEXTRA,SOAPPR|F,T,F,F|4|Default|"
                          "F|NULL|E|F|F"});
    // The document spells the flag as a word while the row holds one letter: FALSE here is the F
    // in the row above.
    EXPECT_EQ(doc.NOCHANGE, "FALSE");
    // The first frame's table is the master and has no parent; the others point at it through its
    // key column, the table name followed by id.
    EXPECT_EQ(Rows("select Transid, DetailTable, MasterTable, MasterFieldname from RELATIONDETAILS"),
              (QStringList{"SO|SOMAIN|NULL|NULL", "SO|SOLINES|SOMAIN|SOMAINid", "SO|SOEXTRA|SOMAIN|SOMAINid",
                           "SO|SOAPPR|SOMAIN|SOMAINid"}));
    EXPECT_EQ(Rows("select Name, caption, FrameType, Tablename, ASGrid, FrameOrder from FRAMEDETAILS order by FrameOrder"),
              (QStringList{"Header|Header|Normal|SOMAIN|F|1", "Lines|Lines|SubForm|SOLINES|T|2",
                           "Extra|Extra|DynamicForm|SOEXTRA|F|3", "Approve|Approve|Approval|SOAPPR|F|4"}));
    // The three shapes of SUBFORMDEF: a normal container has none.
    EXPECT_EQ(Rows("select Name, FrameNo, InvokeField, InvokeFrame, Width, Height, [Top], [Left], FrameType, GroupField, "
                   "SaveTableName, Basedonframe, ValidateExprn1 > 0, ControlExprn, ApplyDesign from SUBFORMDEF order by FrameNo"),
              (QStringList{"Lines|2|Party|1|300|200|20|10|S||SOLINES|1|1|0|NULL",
                           "Extra|3||0|600|300|0|0|D|NULL|NULL|NULL|NULL|NULL|T",
                           "Approve|4||0|600|300|0|0|Manager|NULL|NULL|NULL|NULL|NULL|NULL"}));
    // Orders starts again in each frame: DocNo 1 and Party 2 in frame 1, then Qty 1 in frame 2.
    // Party is not saved, hence its NULL table name.
    EXPECT_EQ(Rows("select Name, caption, Type, Orders, FrameNo, AsGrid, SaveTableName, NoDuplicate, ReadOnly, Ptop, Pleft, "
                   "Pheight, Pwidth, TrackChanges from [PARAMETERS] order by Parameterid"),
              (QStringList{"DocNo|DocNo|C|1|1|F|SOMAIN|T|F|33.3333|12.5|6.6667|25|F",
                           "Party|Party|C|2|1|F|NULL|F|T|33.3333|12.5|6.6667|25|F",
                           "Qty|O'Brien's qty|N|1|2|T|SOLINES|F|F|50|25|10|50|F"}));
    // The label of DocNo carries the number its field names; the other label is linked to nothing.
    EXPECT_EQ(Rows("select l.Name from LABELDETAILS l, [PARAMETERS] p where p.Name = 'DocNo' and l.Labelid = p.captionLabel "
                   "and l.Labelid <> 0"),
              QStringList{"lblDocNo"});
    EXPECT_EQ(Rows("select Name, Caption, ParentFrameno, Labelid from LABELDETAILS where Name = 'lblNote'"),
              QStringList{"lblNote|lblNote|3|0"});
    // One bar shared by two panels: one RESIZESPLIT row, named by both panels.
    EXPECT_EQ(Rows("select Horizontal from RESIZESPLIT"), QStringList{"F"});
    // The join gives one row for each panel that names the bar on either side, so 2 means that
    // both panels point at the single RESIZESPLIT row.
    EXPECT_EQ(Rows("select count(*) from SPLITMASTER s, RESIZESPLIT r where r.ResizeSplitid in (s.RightResizeSplitterid, "
                   "s.LeftResizeSplitterid)"),
              QStringList{"2"});
    // Needed beside the join: a third panel row without a bar would not show up there.
    EXPECT_EQ(Rows("select count(*) from SPLITMASTER"), QStringList{"2"});
    // The whole expression of 2,000 characters, and the approval condition.
    EXPECT_EQ(Rows("select length(r.Expression) from REPEXPR r, [PARAMETERS] p where p.Name = 'Qty' and r.Exprid = p.Exprn"),
              QStringList{"2000"});
    // The row appears only if APPROVALCONDITION holds the key of a stored expression, so the link
    // is checked along with the values.
    EXPECT_EQ(Rows("select a.USERINFOID, a.TRANSID, a.NAME, a.LEVELNO, r.Expression from APPROVALDEF a, REPEXPR r "
                   "where r.Exprid = a.APPROVALCONDITION"),
              QStringList{"5|SO|Manager|1|amount > 1000"});
    // The map got its key before the approval rows named it, and keeps it.
    ASSERT_NE(updateMap->Id, 0);
    EXPECT_EQ(Rows("select OPERATIONTYPE, DEFINITIONID from OPERATIONDEF"),
              QStringList{QStringLiteral("U|%1").arg(updateMap->Id)});
    // Opposite of each field's own setting; the deleted field is skipped; the hidden container has no field name.
    EXPECT_EQ(Rows("select TransId, UserId, FieldName, FrameName, FrameNo, ReadOnly, Visible from ENTRYDOCCONTROL "
                   "order by EntryDocControlId"),
              (QStringList{"SO|9|DocNo|NULL|0|T|", "SO|9|Party|NULL|0|F|", "SO|9|Qty|NULL|0||F",
                           "SO|9|NULL|Extra|3|NULL|F"}));
    // The script row and the picture row.
    EXPECT_EQ(Rows("select TRANSID, EXPRESSION, QUERYMASTERID from EXPRSET where QUERYMASTERID is null"),
              QStringList{"SO||NULL"});
    // The name is made up at run time, so its prefix is checked first and the expected text below
    // is built from the name itself.
    ASSERT_TRUE(picture->Name.startsWith("IMAGE"));
    EXPECT_EQ(Rows("select EXPRESSION from EXPRSET where QUERYMASTERID = 12345678"),
              QStringList{"NAME:=" + picture->Name + "\rPLEFT:=10\rPTOP:=10\rPHEIGHT:=33.3333\rPWIDTH:=16.6667\rFRAMENO:=1"});
    // Purposes with their quotes, against the rows they belong to, written last.
    EXPECT_EQ(Rows("select p.PURPOSE from PURPOSE p, TRANSDEFMASTER t where p.DEFID = t.TransDefMasterid"),
              QStringList{"O'Brien's orders"});
    EXPECT_EQ(Rows("select p.PURPOSE from PURPOSE p, FRAMEDETAILS f where p.DEFID = f.FrameDetailsid"),
              QStringList{"The head of the order"});
    EXPECT_EQ(Rows("select p.PURPOSE from PURPOSE p, [PARAMETERS] f where p.DEFID = f.Parameterid"), QStringList{"Who buys"});
    // Three purposes were read back above, one each for the document, a frame and a field. They
    // take the last three places in the journal, so the statement at size - 4 is the one that ran
    // just before them.
    const QStringList journal = store.Journal();
    ASSERT_GE(journal.size(), 3);
    EXPECT_TRUE(journal.at(journal.size() - 1).startsWith(" insert into PURPOSE"));
    EXPECT_TRUE(journal.at(journal.size() - 3).startsWith(" insert into PURPOSE"));
    EXPECT_TRUE(journal.at(journal.size() - 4).startsWith(" insert into REPEXPR"));
    // The plug points of the other rows, each in its place.
    EXPECT_EQ(store.Calls, (QStringList{"menu after insert into TRANSDEFMASTER", "side rows of DocNo after insert into [PARAMETERS]",
                                        "side rows of Party after insert into [PARAMETERS]",
                                        "side rows of Qty after insert into [PARAMETERS]", "map UD1 id set"}));
    EXPECT_EQ(progress.Statuses.last(), "Completed|  |Saved Successfully");
    EXPECT_EQ(progress.DocumentNames, QStringList{" Sales Order "});
    // The tree order of the parent folder; the menu row of a document extends it, as in AB\x01 for
    // the first entry.
    EXPECT_EQ(store.ParentTreeOrder(), "AB");
    // The saved id is what a later save compares with TRANSID to notice a rename.
    EXPECT_EQ(doc.SavedTRANSID, "SO");
}

// An apostrophe shows the difference between the two paths: the bound value arrives in the table
// unchanged, while the journal writes it as a literal with the quote doubled.
TEST_F(DefinitionTest, ValuesAreBoundAndShownAsLiteralsInTheJournal)
{
    auto store = MakeStore();
    ASSERT_TRUE(Save(*store));
    EXPECT_EQ(Value("select caption from [PARAMETERS] where Name = 'Qty'"), "O'Brien's qty");
    // value(0) gives an empty string when nothing matches, so a lost statement fails the next
    // check instead of stopping the program.
    const QString row = store->Journal().filter("insert into TRANSDEFMASTER").value(0);
    EXPECT_TRUE(row.contains("'SO', 'Sales Order', 'T', 'Header,Lines,Extra,Approve'")) << row.toStdString();
    EXPECT_TRUE(store->Journal().filter("'O''Brien''s qty'").size() == 1);
}

// Saves under SO, changes the id to SQ and saves again. The second save has to clear the rows
// under the old id, and the first has no old id to clear.
TEST_F(DefinitionTest, ANewDocumentDeletesNothingAndARenamedOneLeavesNoOldRow)
{
    auto first = MakeStore();
    ASSERT_TRUE(Save(*first));
    // Journal entries can begin with a blank, so they are trimmed before the first word is
    // compared.
    for (const QString &statement : first->Journal())
        EXPECT_FALSE(statement.trimmed().startsWith("delete", Qt::CaseInsensitive)) << statement.toStdString();
    const QStringList tables{"TRANSDEFMASTER", "FRAMEDETAILS", "RELATIONDETAILS", "SUBFORMDEF", "[PARAMETERS]",
                             "LABELDETAILS", "SPLITMASTER", "RESIZESPLIT", "EXPRSET", "REPEXPR", "PURPOSE",
                             "APPROVALDEF", "OPERATIONDEF", "ENTRYDOCCONTROL"};
    QStringList counts;
    for (const QString &t : tables)
        counts << Value("select count(*) from " + t);

    // Only TRANSID changes; the document still remembers SO as its saved id, and that is how the
    // writer knows which rows to replace.
    doc.TRANSID = "SQ";
    auto second = MakeStore();
    ASSERT_TRUE(Save(*second));
    QStringList after;
    for (const QString &t : tables) {
        EXPECT_EQ(Value("select count(*) from " + t + " where UCase(Transid) = 'SO'"), "0") << t.toStdString();
        after << Value("select count(*) from " + t);
    }
    // No row under SO and the same counts as before together mean that the rows were replaced,
    // neither doubled nor lost.
    EXPECT_EQ(after, counts);
    EXPECT_EQ(doc.SavedTRANSID, "SQ");
}

// Adds rows on both sides of each exception to the removal, removes the document and then searches
// the whole database for what is left of it.
TEST_F(DefinitionTest, ARemovalKeepsOnlyTheRowsOfOtherOwners)
{
    auto store = MakeStore();
    ASSERT_TRUE(Save(*store));
    // The field name ends in .rtf and a trailing blank, and this row must survive; the next one,
    // for an ordinary field, must go.
    Exec("insert into INPUTSQL (InputSqlId, TransId, FieldName, SqlText) values (1, 'SO', 'Invoice.rtf ', 'x')");
    Exec("insert into INPUTSQL (InputSqlId, TransId, FieldName, SqlText) values (2, 'SO', 'Party', 'y')");
    // Only this map row stays, having T in both flags, one of them in lower case. The two after it
    // have a NULL in one flag and are removed.
    Exec("insert into DOSTOKORVEXMAP (KorvexTransId, DosFieldName, IdMap, EXTRAMAP) values ('SO', 'a', 'T', 't')");
    Exec("insert into DOSTOKORVEXMAP (KorvexTransId, DosFieldName, IdMap, EXTRAMAP) values ('SO', 'b', 'T', NULL)");
    Exec("insert into DOSTOKORVEXMAP (KorvexTransId, DosFieldName, IdMap, EXTRAMAP) values ('SO', 'c', NULL, 'T')");
    // Lower case and a trailing blank in the stored id must still count as SO.
    Exec("insert into KORVEXFUNCTIONS (KorvexFunctionsId, Caption, Transid) values (8, 'Sales Order', 'so ')");
    // Here the document id sits in TransType, so a removal that looked only at Transid would miss
    // the row.
    Exec("insert into SEQUENCE (Sequenceid, TransType, FieldName, LastNo) values (1, 'SO', 'DocNo', 4)");
    Exec("insert into TRANSDEFMASTER (TransDefMasterid, Transid, TransDesc) values (2, 'PO', 'Purchase')");

    TStoreProperty removal;
    removal.Owner = &owner;
    removal.DatabaseName = "FormwrightDB";
    // Needed first, because no save has bound this store to its connection; the removal works from
    // the id alone, without a document or objects.
    removal.BindConnection();
    removal.DeleteDocument(" so ");

    QStringList left;
    // Walks the tables the database really has and tries four column names that can hold a
    // document id, so a table added later is searched too without changing the test.
    for (const QString &table : Rows("select name from sqlite_master where type = 'table' order by name"))
        for (const QString &column : {"Transid", "TransType", "KorvexTransId", "SourceTransid"})
            if (SchemaCatalogue::ColumnExists("FormwrightDB", table, column))
                for (const QString &row : Rows(QString("select '%1', * from \"%1\" where UCase(Trim(%2)) = 'SO'").arg(table, column)))
                    left << row.section(u'|', 0, 0);
    left.sort();
    // The list has one name for each surviving row, so a second survivor in the same table would
    // show as a repeated name.
    EXPECT_EQ(left, (QStringList{"DOSTOKORVEXMAP", "INPUTSQL"}));
    EXPECT_EQ(Rows("select FieldName from INPUTSQL"), QStringList{"Invoice.rtf "});
    EXPECT_EQ(Rows("select DosFieldName from DOSTOKORVEXMAP"), QStringList{"a"});
    EXPECT_EQ(Rows("select Transid from TRANSDEFMASTER"), QStringList{"PO"});
    EXPECT_FALSE(db->InTransaction());
}

// Bad input makes SaveDocument throw before it runs a statement, unlike a refusal by the database,
// which makes it answer false.
TEST_F(DefinitionTest, RefusedBeforeAnythingIsWritten)
{
    struct Case
    {
        const char *why;
        // Runs after the document is rebuilt and reads the fixture's pointers at that moment, so
        // it changes the current objects.
        std::function<void()> change;
        QString message;
    };
    const QList<Case> cases{
        {"no folder", [&] { doc.FOLDER = ""; }, "No ParentFolder has been Selected"},
        {"folder 0", [&] { doc.FOLDER = " 0 "; }, "No ParentFolder has been Selected"},
        {"TransId not a name", [&] { doc.TRANSID = "S-O"; }, "S-O"},
        {"table not a name", [&] { lines->TABLENAME = "SO LINES; drop"; }, "SO LINES; drop"},
    };
    // Taken once for all cases, since none of them may change the database.
    const QString before = Dump();
    for (const Case &c : cases) {
        // Undoes the change of the previous case; otherwise a missing folder would go on refusing
        // the cases after it.
        BuildDocument();
        c.change();
        auto store = MakeStore();
        try {
            store->SaveDocument();
            ADD_FAILURE() << c.why << ": saved";
        } catch (const Exception &e) {
            EXPECT_TRUE(e.Message().contains(c.message)) << c.why << ": " << e.Message().toStdString();
        }
        EXPECT_EQ(Dump(), before) << c.why;
        // An empty journal is stronger than an unchanged dump: it rules out statements that were
        // run and then rolled back.
        EXPECT_TRUE(store->Journal().isEmpty()) << c.why;
    }
}

// Saves once, then makes the insert into LABELDETAILS fail in the middle of a second save. Rows,
// transaction, messages, journal file and the document's saved marks must all look as if only the
// first save had happened.
TEST_F(DefinitionTest, AFailingStatementRollsTheWholeSaveBack)
{
    ASSERT_TRUE(Save(*MakeStore()));
    Raw("create trigger refuse before insert on LABELDETAILS begin select raise(abort, 'labels refused'); end");
    const QString before = Dump();
    // Clears any earlier journal file, so that the text read below can only come from the failing
    // save.
    QFile::remove(inst.BinPath() + "errfile.txt");
    // With the description and a field name changed, a half-finished save could not leave the same
    // dump by chance.
    doc.TRANSDESC = "Changed";
    docNo->Name = "DocNumber";

    auto store = MakeStore();
    // Assigned in place, so the store's pointer to the progress object stays valid and sees only
    // the messages of this save.
    progress = RecordingSaveProgress();
    EXPECT_FALSE(Save(*store));

    EXPECT_EQ(Dump(), before);
    EXPECT_FALSE(db->InTransaction());
    ASSERT_GE(progress.Messages.size(), 1);
    EXPECT_TRUE(progress.Messages[0].startsWith("Error while running this sql :  insert into LABELDETAILS( "))
        << progress.Messages[0].toStdString();
    EXPECT_TRUE(progress.Statuses.contains("Error| Process Stopped  |Error While Saving Label Details"));
    EXPECT_EQ(progress.Statuses.last(), "Error|  |Error While Saving");
    EXPECT_EQ(progress.ModalShows, 1);
    // The journal: every statement of the save, the approval deletes among them, the failing one last; only its
    // owner may read it.
    QFile journal(inst.BinPath() + "errfile.txt");
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(journal.readAll());
    EXPECT_TRUE(text.startsWith("DELETE FROM REPEXPR WHERE EXPRID IN(SELECT APPROVALCONDITION FROM APPROVALDEF"));
    ASSERT_TRUE(text.endsWith(u'\n'));
    // The text ends with a line break, so without chopping it the last section would be empty
    // instead of the failing statement.
    const QString lastLine = text.chopped(1).section(u'\n', -1);
    // The prefix ends with a blank and the statement begins with one, which explains the two
    // blanks in the message checked above.
    EXPECT_EQ("Error while running this sql : " + lastLine, progress.Messages[0]);
    // Keeps only the group and other bits; an empty set means that neither may read or write the
    // file.
    EXPECT_EQ(journal.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                       | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    // Nothing was marked saved.
    EXPECT_EQ(doc.SavedTRANSDESC, "Sales Order");
    // The old name still names the stored column, so the next attempt can recognise the rename
    // from DocNo to DocNumber.
    EXPECT_EQ(docNo->OldName, "DocNo");
}

// Refuses inserts into one table at a time. Each refusal must fail the whole save and name its own
// part in the status, and only the approval rows also raise a dialog.
TEST_F(DefinitionTest, FailingApprovalScriptAndPurposeRowsFailTheSave)
{
    struct Case
    {
        const char *table;
        const char *word;
        QStringList dialogTexts;
    };
    const QList<Case> cases{
        {"APPROVALDEF", "Approval Definition", {"Approval Def Table Not Defined."}},
        {"OPERATIONDEF", "Operation Definition", {}},
        {"EXPRSET", "Script Details", {}},
        {"PURPOSE", "Purpose Details", {}},
    };
    for (const Case &c : cases) {
        Raw(QString("create trigger refuse before insert on %1 begin select raise(abort, 'refused'); end").arg(c.table).toUtf8().constData());
        // Taken after the trigger is made, so that the trigger itself cannot count as a
        // difference.
        const QString before = Dump();
        dialogs.clear();
        progress = RecordingSaveProgress();
        EXPECT_FALSE(MakeStore()->SaveDocument()) << c.table;
        EXPECT_EQ(Dump(), before) << c.table;
        EXPECT_TRUE(progress.Statuses.contains(QString("Error| Process Stopped  |Error While Saving ") + c.word)) << c.table;
        EXPECT_EQ(dialogs.texts(), c.dialogTexts) << c.table;
        // Each round uses the same trigger name, so it must be dropped before the next; the checks
        // are EXPECTs, which let the loop get this far.
        Raw("drop trigger refuse");
    }
}

TEST_F(DefinitionTest, AFailingCommitAnswersFalseAndKeepsNothing)
{
    // A deferred foreign key broken by the save makes the commit itself fail.
    Raw("create table PARENTROW (id INTEGER PRIMARY KEY)");
    Raw("create table CHILDROW (pid INTEGER REFERENCES PARENTROW(id) DEFERRABLE INITIALLY DEFERRED)");
    // No PARENTROW has id 99, but the deferred key lets the insert pass and is checked only at
    // commit. The connection must have foreign keys switched on, as SQLite otherwise ignores them.
    Raw("create trigger orphan after insert on TRANSDEFMASTER begin insert into CHILDROW values (99); end");
    const QString before = Dump();
    int built = 0;
    auto store = MakeStore();
    // Counts the calls to show that the table step did run before the commit failed.
    store->CreatePhysicalTables = [&](const TStoreProperty &) { ++built; };
    EXPECT_FALSE(store->SaveDocument());
    EXPECT_EQ(dialogs.texts(), QStringList{"Error : Error while commiting."});
    EXPECT_EQ(Dump(), before);
    EXPECT_FALSE(db->InTransaction());
    EXPECT_EQ(built, 1);   // inside the transaction that failed: undone with it
    EXPECT_EQ(progress.Statuses.last(), "Error|  |Error While Saving");
}

// The first save stores purposes, without which the delete trigger would never fire. The removal
// reports the refusal by throwing, after rolling back what it had already deleted.
TEST_F(DefinitionTest, ARemovalFailingHalfWayLeavesEveryRow)
{
    ASSERT_TRUE(Save(*MakeStore()));
    Raw("create trigger refuse before delete on PURPOSE begin select raise(abort, 'purposes stay'); end");
    const QString before = Dump();
    TStoreProperty removal;
    removal.Owner = &owner;
    removal.DatabaseName = "FormwrightDB";
    removal.BindConnection();
    EXPECT_THROW(removal.DeleteDocument("SO"), Exception);
    EXPECT_EQ(Dump(), before);
    EXPECT_FALSE(db->InTransaction());
}

TEST_F(DefinitionTest, CopyToWritesIntoTheTargetAndListsNoChange)
{
    const QString target = inst.CreateCompany("BETA");
    auto copyDb = inst.Connect("CopyDB", target);
    ASSERT_TRUE(Save(*MakeStore()));
    const QString home = Dump();
    // In an ordinary save this rename would be a schema change; in copy mode it must reach neither
    // the change list nor the home database.
    qty->Name = "Quantity";

    auto store = MakeStore("CopyDB");
    store->CopyToMode = true;
    int built = 0;
    store->CreatePhysicalTables = [&](const TStoreProperty &) { ++built; };
    store->ListSchemaChanges();
    EXPECT_TRUE(store->ChangeList.isEmpty());
    EXPECT_TRUE(store->ChangedNames.isEmpty());
    ASSERT_TRUE(store->SaveDocument());
    store->MarkSaved();
    // The table callback is left out in copy mode, even though one was set.
    EXPECT_EQ(built, 0);
    EXPECT_EQ(Dump(), home);
    // Sorted by Orders and then Name: DocNo and Quantity both have 1 in their own frames, and
    // Party has 2.
    EXPECT_EQ(Rows("select Name from [PARAMETERS] order by Orders, Name", "CopyDB"),
              (QStringList{"DocNo", "Quantity", "Party"}));
    EXPECT_EQ(qty->OldName, "Qty");   // Copy To marks nothing saved
}

// The table callback runs after the definition rows are written but before the commit. It can
// therefore read them, and an exception from it takes them back.
TEST_F(DefinitionTest, PhysicalTablesFollowInsideTheSaveAndAFailureUndoesTheRows)
{
    auto store = MakeStore();
    QString seen;
    store->CreatePhysicalTables = [&](const TStoreProperty &s) {
        EXPECT_TRUE(db->InTransaction());
        // The count of 1 is read inside the open transaction, which shows that the document row is
        // already there when the tables are built.
        seen = s.TransId() + (s.TrackChanges() ? " tracked " : " untracked ") + Value("select count(*) from TRANSDEFMASTER");
    };
    ASSERT_TRUE(store->SaveDocument());
    store->MarkSaved();
    EXPECT_EQ(seen, "SO tracked 1");

    auto failing = MakeStore();
    // SaveDocument catches the exception, passes its text to the progress window unchanged and
    // answers false.
    failing->CreatePhysicalTables = [](const TStoreProperty &) { throw Exception("no table"); };
    progress = RecordingSaveProgress();
    qty->Name = "Quantity";
    const QString before = Dump();
    EXPECT_FALSE(failing->SaveDocument());
    EXPECT_EQ(progress.Messages, QStringList{"no table"});
    EXPECT_EQ(Dump(), before);
}

TEST_F(DefinitionTest, ASavedDocumentGetsItsTablesAndARenamedFieldKeepsItsValues)
{
    auto store = MakeStore();
    ASSERT_TRUE(Save(*store));
    // Lowers the names, because SQLite ignores case in column names while a string list does not.
    const auto columns = [&](const QString &table) {
        QStringList names;
        for (const QString &row : Rows("select name from pragma_table_info('" + table + "')"))
            names << row.toLower();
        return names;
    };
    EXPECT_TRUE(columns("SOMAIN").contains("docno"));
    EXPECT_FALSE(columns("SOMAIN").contains("party")); // a field that is not saved has no column
    EXPECT_TRUE(columns("SOLINES").contains("qty"));
    EXPECT_TRUE(columns("SOHISTORY").contains("recordid"));

    // A rename through the designer's save moves the stored values to the new column.
    Exec("insert into SOLINES (SOLINESid, qty) values (1, 7)");
    qty->Name = "Quantity";
    auto second = MakeStore();
    ASSERT_TRUE(Save(*second));
    EXPECT_TRUE(columns("SOLINES").contains("quantity"));
    EXPECT_FALSE(columns("SOLINES").contains("qty"));
    EXPECT_EQ(Value("select quantity from SOLINES where SOLINESid = 1"), "7");
}

TEST_F(DefinitionTest, OptionalDocumentColumnsAreKeptOnAResave)
{
    ASSERT_TRUE(Save(*MakeStore()));
    // A lower-case n is a value the save would not write by itself, so finding it again proves
    // that it was kept.
    Exec("update TRANSDEFMASTER set nochange = 'n', docdatefield = 'DocDate'");
    // An empty property means that the document has no say, so the stored value stays; the True
    // set further down replaces it with T.
    doc.NOCHANGE.clear();
    ASSERT_TRUE(Save(*MakeStore()));
    EXPECT_EQ(Rows("select nochange, docdatefield from TRANSDEFMASTER"), QStringList{"n|DocDate"});
    doc.NOCHANGE = "True";
    ASSERT_TRUE(Save(*MakeStore()));
    EXPECT_EQ(Rows("select nochange, docdatefield from TRANSDEFMASTER"), QStringList{"T|DocDate"});
}

// The stored description differs from the document's only in case, so the unique key must ignore
// case for the clash to happen.
TEST_F(DefinitionTest, ADuplicateDescriptionIsRefusedByItsUniqueKey)
{
    Exec("insert into TRANSDEFMASTER (TransDefMasterid, Transid, TransDesc) values (2, 'PO', 'sales order')");
    EXPECT_FALSE(MakeStore()->SaveDocument());
    EXPECT_TRUE(progress.Statuses.contains("Error| Process Stopped  |Error While Saving Transaction Details"));
    // The progress window words the database's text of this clash in its own way.
    ASSERT_EQ(progress.Messages.size(), 2);
    EXPECT_TRUE(progress.KnownErrors.contains(progress.Messages[1])) << progress.Messages[1].toStdString();
    // The other document's row remains and no SO row is left beside it.
    EXPECT_EQ(Rows("select Transid from TRANSDEFMASTER"), QStringList{"PO"});
}

TEST_F(DefinitionTest, NewKeysStepPastStoredOnes)
{
    auto store = MakeStore();
    store->BindConnection();
    // The next reading of the clock gives 10:00:00.001.
    LastKey = 0;
    // 36000000 is ten hours in milliseconds, so first is 729594001, the key the clock would give
    // at 10:00:00.001.
    const qint64 first = 693594000 + 36000000 + 1;
    Exec("insert into REPEXPR (Exprid, Transid, Expression) values (:a, 'X', 'a')", {{"a", first}});
    Exec("insert into REPEXPR (Exprid, Transid, Expression) values (:a, 'X', 'b')", {{"a", first + 3}});
    // A taken key is stepped over by 3: 729594001 and 729594004 are stored, so 729594007 is the
    // first free one.
    EXPECT_EQ(store->NewKey("REPEXPR", "Exprid"), first + 6);
    // A key of this save is not given twice, though no row holds it yet.
    Clock::setFixed(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
    // Reset together with the clock, so that the second call starts from 729594001 again. It
    // passes the two stored keys and the one just handed out, and ends at 729594010.
    LastKey = 0;
    EXPECT_EQ(store->NewKey("REPEXPR", "Exprid"), first + 9);
}

// Numbered fields are indexed: renaming, retyping and dropping their columns keeps every stored value and the
// index, a change of case alone changes nothing, and a step the database refuses fails the save with the table's
// message while the definition rows and the tables stay as they were.
TEST_F(DefinitionTest, IndexedColumnsFollowRenameRetypeAndDropOrTheSaveFails)
{
    // Indexes that SQLite makes for constraints have no SQL text; without coalesce the NULL would
    // swallow the whole line.
    const auto schema = [&] { return Rows("select type || ' ' || name || ' ' || coalesce(sql, '') from sqlite_master order by name"); };
    // Origin c keeps the indexes made by CREATE INDEX and leaves out those that belong to a
    // primary key or unique constraint.
    const auto indexes = [&](const QString &table) {
        return Rows("select name from pragma_index_list('" + table + "') where origin = 'c' order by name");
    };
    // This mode of entry is what makes a field numbered, and its column indexed.
    docNo->ModeOfEntry = "AutoGenerate";
    qty->ModeOfEntry = "AutoGenerate";
    ASSERT_TRUE(Save(*MakeStore()));
    Exec("insert into SOMAIN (SOMAINid, docno) values (1, 'SO0001'), (2, 'SO0002')");
    Exec("insert into SOLINES (SOLINESid, SOMAINId, qty) values (1, 1, 7), (2, 2, 8)");
    ASSERT_EQ(indexes("SOMAIN"), QStringList{"IX_somain_docno"});

    docNo->Name = "InvoiceNo";
    qty->DataWidth = 12;
    qty->Decimals = 2;
    ASSERT_TRUE(Save(*MakeStore())) << progress.Messages.join("\n").toStdString();
    EXPECT_EQ(Rows("select invoiceno from SOMAIN order by SOMAINid"), QStringList({"SO0001", "SO0002"}));
    EXPECT_EQ(Value("select count(*) from pragma_table_info('SOMAIN') where name = 'docno'"), "0");
    EXPECT_EQ(indexes("SOMAIN"), QStringList{"IX_somain_invoiceno"});
    // typeof shows that the stored values were converted with the column: two decimals make it
    // real, so SQLite joins 7 as 7.0.
    EXPECT_EQ(Rows("select qty || ' ' || typeof(qty) from SOLINES order by SOLINESid"), QStringList({"7.0 real", "8.0 real"}));
    EXPECT_EQ(indexes("SOLINES").filter("qty", Qt::CaseInsensitive), QStringList{"IX_solines_qty"});

    // Old and new name are the same column to SQLite, so a rename step here could only clash with
    // itself.
    qty->Name = "QTY";
    ASSERT_TRUE(Save(*MakeStore()));
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join("\n").toStdString();
    EXPECT_EQ(Rows("select qty from SOLINES order by SOLINESid"), QStringList({"7", "8"}));

    // A field that is no longer saved loses its column, and the index on it has to go as well,
    // while the table's rows stay.
    docNo->SaveValue = "False";
    ASSERT_TRUE(Save(*MakeStore())) << progress.Messages.join("\n").toStdString();
    EXPECT_EQ(Value("select count(*) from pragma_table_info('SOMAIN') where name = 'invoiceno'"), "0");
    EXPECT_TRUE(indexes("SOMAIN").isEmpty());
    EXPECT_EQ(Rows("select SOMAINid from SOMAIN order by SOMAINid"), QStringList({"1", "2"}));

    // A view over the column: SQLite refuses to drop it, so the rename cannot complete.
    Raw("create view LINEQTY as select qty from SOLINES");
    // Two snapshots are needed: one for the stored rows and one for the tables, indexes and views.
    const QString rows = Dump();
    const QStringList tables = schema();
    qty->Name = "Quantity";
    auto refused = MakeStore();
    // Fills the store's change list first, so that SaveDocument knows of the rename from QTY to
    // Quantity.
    refused->ListSchemaChanges();
    EXPECT_FALSE(refused->SaveDocument());
    EXPECT_EQ(Dump(), rows);
    EXPECT_EQ(schema(), tables);
    EXPECT_FALSE(db->InTransaction());
    ASSERT_FALSE(progress.Messages.filter("Table SOLINES, column qty: ").isEmpty()) << progress.Messages.join("\n").toStdString();
    // LIKE ignores case for plain letters, so the pattern would find Quantity too; QTY alone means
    // that the field row was not renamed.
    EXPECT_EQ(Rows("select Name from [PARAMETERS] where Name like 'q%'"), QStringList{"QTY"});
    // The next save writes into the stored column again, once the view is gone.
    Raw("drop view LINEQTY");
    // The refused save marked nothing, so the field still carries its old name and the same rename
    // is simply tried again.
    ASSERT_TRUE(Save(*MakeStore()));
    EXPECT_EQ(Rows("select quantity from SOLINES order by SOLINESid"), QStringList({"7", "8"}));
}

// Keys drawn from the clock repeat at the same time of day on another day: the save checks each new map's id, a
// new group map's query id and the areas' ids against what the document and the tables hold.
TEST_F(DefinitionTest, KeysMadeAtTheSameTimeOfDayOnAnotherDayDoNotRepeat)
{
    // Adds an update map and a group map as the designer would, at nine o'clock on the next day.
    // Keys depend on the time of day, so with LastKey back at 0 each call draws the same ones. The
    // objects list takes ownership; objectList only points.
    const auto newMaps = [&] {
        Clock::setFixed(QDateTime(Clock::now().date().addDays(1), QTime(9, 0)));
        LastKey = 0;
        auto *map = new TDesignerUpdateDetails(QStringLiteral("UD%1").arg(objects.size()));
        objects.emplace_back(map);
        map->Parent = header;
        map->IsNew = true;
        map->TakeNewKeys();
        objectList << map;
        auto *group = new TDesignerMatchForm(QStringLiteral("GM%1").arg(objects.size()));
        objects.emplace_back(group);
        group->Parent = header;
        group->IsNew = true;
        group->TakeNewKeys();
        objectList << group;
        return std::pair{map, group};
    };
    // Another document's IView holds the query id the clock gives a group map at 09:00:00.001.
    Exec("insert into QUERYMASTER (QueryMasterid, QueryName) values (:id, 'stock')", {{"id", 693594000 + 32400000 + 2}});
    const auto [first, firstGroup] = newMaps();
    ASSERT_TRUE(Save(*MakeStore())) << progress.Messages.join("\n").toStdString();
    const auto [second, secondGroup] = newMaps();
    // Proves that the clash exists before the save; without it, the different ids afterwards would
    // show nothing.
    EXPECT_EQ(second->Id, first->Id) << "the clock gave the same key";
    // Gives two areas the same id on purpose, which the save must also pull apart.
    doc.Layout.Panels.back()->SplitId = doc.Layout.Panels.front()->SplitId;
    ASSERT_TRUE(Save(*MakeStore())) << progress.Messages.join("\n").toStdString();

    EXPECT_NE(second->Id, first->Id);
    EXPECT_NE(secondGroup->Id, firstGroup->Id);
    EXPECT_NE(secondGroup->GeneratedQueryId, firstGroup->GeneratedQueryId);
    // Distinct keys against rows: the fixture's own update map and the two added here make 3/3,
    // and a repeated key would lower the first number.
    EXPECT_EQ(Value("select count(distinct Updatedetailsid) || '/' || count(*) from UPDATEDETAILS"), "3/3");
    EXPECT_EQ(Value("select count(distinct MatchDefid) || '/' || count(*) from MATCHDEF"), "2/2");
    // The other document's IView must keep its row, although a new group map first drew the same
    // query id.
    EXPECT_EQ(Rows("select QueryName from QUERYMASTER where QueryName = 'stock'"), QStringList{"stock"});
    EXPECT_EQ(Value("select count(distinct Splitmasterid) || '/' || count(*) from SPLITMASTER"), "2/2");
}
