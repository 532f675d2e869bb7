// The master-data migration run on a real project and a real SQLite stand-in for the DOS source: the five kinds
// in their order into the save tables, the implementer's scripts, a second run, and failures that stop the run
// with the kinds before them kept whole.
#include "admin/tests/DosFixture.h"

#include "admin/uMigrate.h"
#include "platform/Exception.h"

#include <QDir>

namespace {

// Fixture for full migration runs. The base class supplies the project and the DOS source, SetUp
// adds the target documents and the field mapping, and the tests compare the project's tables with
// the expected rows kept at the end of the class.
class MigrateTest : public DosFixture
{
protected:
    void SetUp() override
    {
        DosFixture::SetUp();
        AddMasterTypes();
        MapMasters();
    }

    // Puts an implementer's script into the bin path, the directory that is also handed to
    // TMigrate. It has to be written before the run that should pick it up.
    void Script(const char *name, const QByteArray &text)
    {
        QFile f(QDir(m_inst.BinPath()).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // The project's master rows, per table, values joined by "|".
    QStringList Rows(const char *sql) { return BoundTexts(Project, QString::fromLatin1(sql)); }
    // These readers sort by key, so the results do not depend on the order in which the kinds
    // wrote their rows.
    QStringList Locations() { return Rows("select LOCMid, locname from LOCM order by LOCMid"); }
    QStringList Units() { return Rows("select UNITid, unitname from UNIT order by UNITid"); }
    QStringList Parties() { return Rows("select PARTYMASTid, pcode, pname from PARTYMAST order by PARTYMASTid"); }
    QStringList Items() { return Rows("select ITEMMASTERid, icode, iname, rate from ITEMMASTER order by ITEMMASTERid"); }
    QStringList Stock() { return Rows("select LOCINVDETAILid, ITEMMASTERid, loc, qty from LOCINVDETAIL order by LOCINVDETAILid"); }

    // Runs the migration as the dialog does, with the kinds' states recorded.
    void Run(TMigrate &run)
    {
        // Records each report as "kind:state", so a single list shows the order of the kinds and
        // how far each one got.
        run.KindState = [this](int i, int state) { m_states << QStringLiteral("%1:%2").arg(i).arg(state); };
        run.Status = [this](const QString &text) { m_statuses << text; };
        run.Run();
    }

    const QStringList FirstRun{"1|Main store", "2|Yard"};
    const QStringList Units_{"1|kg", "2|m"};
    const QStringList Parties_{"1|P1|Anvil & Co", "2|P2|Brook Ltd"};
    // Row 1 comes from the groups and rows 11 and 12 from the items. Both kinds write to
    // ITEMMASTER, so their keys must not meet. The group sorts first although it is written last.
    const QStringList Items_{"1|G01|Metals|0", "11|I01|Steel rod|7.25", "12|I02|Copper wire|12.5"};
    // The second value is the key of an item above, so the stock rows are right only if the item
    // keys were carried over unchanged.
    const QStringList Stock_{"101|11|Store|3", "102|12|Yard|9"};
    QStringList m_states, m_statuses;
};

// A complete run with both scripts, where some script lines fail on purpose. A failed line is
// noted and the run goes on.
TEST_F(MigrateTest, FiveKindsInOrderBetweenTheScripts)
{
    // The before-script, spelt in another case: a good line, a failing one, and one with two statements.
    Script("userscriptsbefore.TXT", "insert into LOCM (LOCMid, locname) values (900, 'From script')\r\n"
                                    "insert into NOSUCH values (1)\r\n"
                                    "\r\n"
                                    "update LOCM set locname = 'x' where LOCMid = 900; delete from LOCM\r\n"
                                    "insert into UNIT (UNITid, unitname) values (900, 'a;b');\n");
    // The after-script runs on the rows the kinds wrote.
    Script("UserScriptsAfter.txt", "update PARTYMAST set pcode = lcase(pcode)\n");
    TMigrate run(Project, m_inst.BinPath());
    // Each entry joins a source kind and its target document. The last two share ItemM.
    EXPECT_EQ(run.Kinds, (QStringList{"LM,locm", "UM,Unit", "PM,Party", "IM,ItemM", "GM,ItemM"}));
    Run(run);
    // Each kind reports 1 and then 2 before the next begins. A kind that fails gets no further
    // than 1, as the second-run test shows.
    EXPECT_EQ(m_states, (QStringList{"0:1", "0:2", "1:1", "1:2", "2:1", "2:2", "3:1", "3:2", "4:1", "4:2"}));
    // Row 900 still has its first name, so the line with two statements was refused as a whole:
    // neither its update nor its delete ran.
    EXPECT_EQ(Locations(), (QStringList{"1|Main store", "2|Yard", "900|From script"}));
    // The semicolon within 'a;b' does not split the statement, and the one that ends the line is
    // accepted.
    EXPECT_EQ(Units(), (QStringList{"1|kg", "2|m", "900|a;b"}));
    // The lower-case codes come from the after-script, which proves that it ran once the parties
    // were written.
    EXPECT_EQ(Parties(), (QStringList{"1|p1|Anvil & Co", "2|p2|Brook Ltd"})) << "deleted parties stay out";
    EXPECT_EQ(Items(), Items_) << "items, then the groups into the same document; deleted ones stay out";
    EXPECT_EQ(Stock(), Stock_);
    EXPECT_TRUE(m_statuses.contains(QStringLiteral("Inserting into LOCINVDETAIL")));

    // An ASSERT, as the lines below index into the list.
    ASSERT_EQ(run.FailedScriptLines.size(), 2) << run.FailedScriptLines.join(u'\n').toStdString();
    EXPECT_TRUE(run.FailedScriptLines[0].startsWith(QStringLiteral("UserScriptsBefore.txt line 2: insert into NOSUCH values (1): ")));
    EXPECT_EQ(run.FailedScriptLines[1], QStringLiteral("UserScriptsBefore.txt line 4: update LOCM set locname = 'x' where "
                                                       "LOCMid = 900; delete from LOCM: one statement per line"));
    EXPECT_EQ(run.CompletionMessage(),
              QStringLiteral("Completed.\nScript lines that failed:\n") + run.FailedScriptLines.join(u'\n'));
    EXPECT_EQ(m_dialogs.texts(), QStringList());
}

// The source keys are carried over as they are, so a repeated run collides with the first one's
// rows at once, in the location kind.
TEST_F(MigrateTest, ASecondRunFailsItsFirstKindOnTheKeysOfTheFirst)
{
    {
        TMigrate run(Project, m_inst.BinPath());
        Run(run);
    }
    // Drops the states of the first run, so that the list below belongs to the second alone.
    m_states.clear();
    TMigrate again(Project, m_inst.BinPath());
    try {
        Run(again);
        ADD_FAILURE() << "a second run passed";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Location Master: "))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("LOCM.LOCMid"))) << e.Message().toStdString();
    }
    // The first kind started and never finished, and no later kind was begun.
    EXPECT_EQ(m_states, QStringList{"0:1"});
    EXPECT_EQ(Locations(), FirstRun);
    EXPECT_EQ(Parties(), Parties_);
    EXPECT_EQ(Items(), Items_);
    EXPECT_EQ(Stock(), Stock_);
}

// Breaks one thing at a time in the project and checks which kinds were written before the run
// stopped.
TEST_F(MigrateTest, AFailingKindStopsTheRunAndTheKindsBeforeItStay)
{
    struct Case
    {
        const char *what;
        const char *change;  // made to the project before the run, undone after it
        // Null for changes to the mapping table, which is rebuilt for each case. Only the renamed
        // document in TRANSDEFMASTER has to be put back by hand.
        const char *undo;
        QString error;       // the start of the run's error; empty: the run completes
        int kindsDone;       // kinds whose rows are written: locations, units, parties, items
        QString note;
    } cases[] = {
        {"a key that is text", "update DOSTOKORVEXMAP set DosPhyfieldName = 'P_Code' where DosFieldName = 'P_NO'", nullptr,
         "Party Master: Row 1 of the result: PARTYMASTid \"P1\" is not a number", 2},
        {"a SELECT that does not open", "update DOSTOKORVEXMAP set DosPhyfieldName = 'P_Nope' where DosFieldName = 'P_NAME'",
         nullptr, "Party Master: Invalid SQL Statement :SELECT ", 2},
        {"a kind without mapping rows", "delete from DOSTOKORVEXMAP where DosTransType = 'UM'", nullptr,
         "Unit Master: Sql Statement should not be empty", 1},
        {"a document that is not in the project", "update TRANSDEFMASTER set Transid = 'locx' where Transid = 'locm'",
         "update TRANSDEFMASTER set Transid = 'locm' where Transid = 'locx'", "Location Master: Invalid Transid: locm", 0},
        {"a kind without key mapping", "update DOSTOKORVEXMAP set IdMap = 'F' where DosTransType = 'PM'", nullptr, "", 4,
         "Party Master: no key mapping, nothing imported"},
    };
    for (const Case &c : cases) {
        // Empties the target tables and the mapping, so each case starts from the same state and
        // does not trip over the keys of the one before.
        for (const char *table : {"LOCM", "UNIT", "PARTYMAST", "ITEMMASTER", "LOCINVDETAIL", "DOSTOKORVEXMAP"})
            ExecBound(Project, QStringLiteral("delete from ") + QString::fromLatin1(table));
        MapMasters();
        // Has to come after MapMasters, which would otherwise write the mapping anew over the
        // change.
        ExecBound(Project, QString::fromLatin1(c.change));
        TMigrate run(Project, m_inst.BinPath());
        try {
            // Called directly and not through the fixture's helper, so these runs also show that
            // the callbacks may be left unset.
            run.Run();
            EXPECT_TRUE(c.error.isEmpty()) << c.what;
            EXPECT_EQ(run.CompletionMessage(), QStringLiteral("Completed.\n") + c.note) << c.what;
        } catch (const Exception &e) {
            EXPECT_FALSE(c.error.isEmpty()) << c.what << ": " << e.Message().toStdString();
            EXPECT_TRUE(e.Message().startsWith(c.error)) << c.what << ": " << e.Message().toStdString();
        }
        // Stands after the try block, so the change is undone whether the run completed or threw.
        if (c.undo)
            ExecBound(Project, QString::fromLatin1(c.undo));
        // kindsDone works as a threshold: with 2, locations and units must be there and parties
        // and items must be missing.
        EXPECT_EQ(Locations(), c.kindsDone > 0 ? FirstRun : QStringList()) << c.what;
        EXPECT_EQ(Units(), c.kindsDone > 1 ? Units_ : QStringList()) << c.what;
        // The case with a note is the exception. Its run completes and the items are written, yet
        // the parties stay empty because their kind was skipped.
        EXPECT_EQ(Parties(), c.kindsDone > 2 && c.note.isEmpty() ? Parties_ : QStringList()) << c.what;
        EXPECT_EQ(Items(), c.kindsDone > 3 ? Items_ : QStringList()) << c.what;
        // A run that stops halfway must not leave its transaction open.
        EXPECT_FALSE(m_db->InTransaction()) << c.what;
    }
}

// The missing file has to be reported by name from the constructor, before a script or a kind can
// touch the project.
TEST_F(MigrateTest, AMissingDosDatabaseIsNamedBeforeAnything)
{
    WriteDsnSetting(m_inst.BinPath(), QString::fromLatin1(DosDataSourceKey), QString::fromLatin1(DsnKey::DosDatabase),
                    QStringLiteral("NODOS.db"));
    // Present only to show that it is not run. Had it been, the location table would hold row 900
    // at the end.
    Script("UserScriptsBefore.txt", "insert into LOCM (LOCMid, locname) values (900, 'From script')\n");
    try {
        TMigrate run(Project, m_inst.BinPath());
        // Reached only if construction succeeded. Run is never called in this test.
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("NODOS.db"))) << e.Message().toStdString();
    }
    EXPECT_EQ(Locations(), QStringList());
}

} // namespace
