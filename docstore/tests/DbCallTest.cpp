// The headless document on a real company with the real evaluator: the save pipeline and its status variable,
// invalid documents, loading, events, the value check, the build's messages and refusals, the store factory.
#include "docstore/tests/DbCallFixture.h"

#include "docstore/StoreFactory.h"
#include "docstore/uStoreVoucher.h"
#include "docstore/uValidate.h"
#include "expr/UKorvexEVAL.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/TransactionGuard.h"

namespace {

using DbCallTest = DbCallFixture;

// The last number taken from the sequence of type DC. Comparing it before and after a save shows
// whether the save used up a number or the rollback gave it back.
QString LastNo(DocTypeFixture &fx)
{
    return fx.Value(QStringLiteral("select LastNo from SEQUENCE where TransType = 'DC'")).toString();
}

// Each case stores its own aftersave script, builds a new document and saves it with two grid
// rows. Three of the five cases commit, so the counts end at 3 headers and 6 rows, with the
// failing cases leaving counts and sequence as they were.
TEST_F(DbCallTest, AfterSaveStatusDecidesBetweenCommitAndRollback)
{
    const struct
    {
        const char *script;     // the aftersave block's line
        const char *error;      // raised message; empty when the save commits
        const char *why;
    } cases[] = {
        {"x := 1", "", "an empty status goes on"},
        {"aftersavestatus := {no}", "no", "any other text is raised; the rollback returns the number"},
        {"aftersavestatus := {T}", "", "\"t\" in any case goes on"},
        {"aftersavestatus := {_x}", "", "a note goes on and shows nothing without a window"},
        {"aftersavestatus := iif(1 = 1, {no, {t})",
         "The aftersave event of the script of DC cannot run: line 2 holds a literal that is never closed: "
         "aftersavestatus := iif(1 = 1, {no, {t})",
         "a literal never closed is named, not read as the verdict"},
    };
    int committed = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // The script has to be stored before Make, because the blocks are loaded while the
        // document is built.
        SetScript({QStringLiteral("{aftersave}"), QString::fromLatin1(c.script)});
        auto d = Make();
        const QString before = LastNo(fx);
        {
            // The inner block ends the guard's life before the checks. In a failing case it goes
            // without a commit, and the rollback must be complete when the tables and the sequence
            // are read below.
            TransactionGuard tx(fx.Db());
            Fill(*d, QStringLiteral("Acme"), QStringLiteral("5"), 2);
            // An empty error text means the case is expected to commit; otherwise the text has to
            // match the raised message exactly.
            if (*c.error) {
                try {
                    d->SaveDocument();
                    ADD_FAILURE() << "no error";
                } catch (const Exception &e) {
                    EXPECT_EQ(e.Message(), QString::fromLatin1(c.error));
                }
            } else {
                d->SaveDocument();
                EXPECT_EQ(d->ValidationText, QString());
                tx.Commit();
                ++committed;
            }
        }
        d->ResetDocument();
        EXPECT_EQ(fx.Count(QStringLiteral("DCMAIN")), committed);
        EXPECT_EQ(fx.Count(QStringLiteral("DCDTL")), 2 * committed);
        // A committed save moves the sequence on by one, for instance from 0 to 1; a failed one
        // must leave the text found before it.
        EXPECT_EQ(LastNo(fx), *c.error ? before : QString::number(before.toInt() + 1)) << "numbers taken";
        // After ResetDocument the store holds neither fields nor a record id, after a failed save
        // as much as after a good one, so a following save could not edit the earlier record by
        // mistake.
        EXPECT_EQ(d->Store->FieldCount(), 0);
        EXPECT_EQ(d->Store->MainRecordId, 0);
        EXPECT_EQ(d->Store->SavedMainRecordId, 0);
    }
    QStringList numbers;
    for (const QVariantMap &r : fx.Rows(QStringLiteral("select docno from DCMAIN order by docno")))
        numbers << r.value("docno").toString();
    // The second case fails between the first and the third, yet the stored numbers run 0, 1, 2
    // without a gap.
    EXPECT_EQ(numbers, (QStringList{TStoreData::SequenceText(QStringLiteral("DC/"), QStringLiteral("0")),
                                    TStoreData::SequenceText(QStringLiteral("DC/"), QStringLiteral("1")),
                                    TStoreData::SequenceText(QStringLiteral("DC/"), QStringLiteral("2"))}))
        << "the rolled-back save took no number";
    // Nothing is shown in a dialog: the failures reach the caller as exceptions, and the "_x" note
    // stays silent.
    EXPECT_EQ(dialogs.texts(), QStringList());
    EXPECT_TRUE(trace.contains(QStringLiteral("# 1#Headless save of DC by tester")));
}

// Checks that one moment serves the whole save. The hook moves the clock on by 60 seconds a
// reading, so a second reading would give some record, or the script's Date and Time, a different
// minute.
TEST_F(DbCallTest, ASaveReadsTheClockOnce)
{
    // Every reading moves the clock on a minute: a second reading inside the save would show in the rows.
    // Shared with the hook, which outlives the test until the next fixture sets its own.
    const auto readings = std::make_shared<int>(0);
    Clock::setFixed(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
    Clock::setReadingHook([readings] {
        ++*readings;
        Clock::advance(60 * 1000);
    });
    SetScript({QStringLiteral("{aftersave}"), QStringLiteral("stamp := Date()"), QStringLiteral("at := Time()")});
    auto d = Make();
    {
        TransactionGuard tx(fx.Db());
        Fill(*d, QStringLiteral("Acme"), QStringLiteral("5"), 30);
        *readings = 0;
        // The counter was cleared just above because building and filling may read the clock too;
        // from here on just the save's own readings are counted.
        d->SaveDocument();
        EXPECT_EQ(*readings, 1) << "validation, 31 records, the numbers and the event script";
        tx.Commit();
    }
    // The script variables show the day first, so 1 March 2026 reads 01/03/2026.
    EXPECT_EQ(d->Evaluator->GetVariable(QStringLiteral("stamp")), QStringLiteral("01/03/2026"));
    EXPECT_EQ(d->Evaluator->GetVariable(QStringLiteral("at")), QStringLiteral("10:01:00")) << "the save's own moment";
    // UNION removes duplicates across both tables, so a single row proves that the header and its
    // 30 grid rows carry the same time stamp.
    EXPECT_EQ(fx.Rows(QStringLiteral("select distinct ModifiedOn from DCMAIN union select distinct ModifiedOn from DCDTL")).size(), 1);
    // The first 16 characters end at the minute, which is the unit the hook moves the clock by.
    EXPECT_EQ(fx.Value(QStringLiteral("select ModifiedOn from DCDTL limit 1")).toString().left(16),
              QStringLiteral("2026-03-01 10:01"));
}

// An invalid document is an answer and not an exception: SaveDocument returns normally with
// ValidationText filled, writes nothing and resets the document. The same transaction can
// therefore go on with the next one.
TEST_F(DbCallTest, InvalidDocumentAnswersTextAndTheNextOneSaves)
{
    auto d = Make();
    TransactionGuard tx(fx.Db());
    // The amount is left empty, which is what makes this document invalid.
    Fill(*d, QStringLiteral("Acme"), QString());
    d->SaveDocument();
    EXPECT_NE(d->ValidationText, QString());
    // HeaderText lists the header fields as "name = value" pairs, each followed by two spaces, so
    // that a rejected document can be recognized after its fields are gone.
    EXPECT_TRUE(d->HeaderText.contains(QStringLiteral("party = Acme  "))) << d->HeaderText.toStdString();
    EXPECT_TRUE(d->HeaderText.startsWith(QStringLiteral("docno = "))) << d->HeaderText.toStdString();
    EXPECT_EQ(d->Store->FieldCount(), 0) << "the document is reset";
    EXPECT_EQ(fx.Count(QStringLiteral("DCMAIN")), 0);

    Fill(*d, QStringLiteral("Acme"), QStringLiteral("7"));
    d->SaveDocument();
    EXPECT_EQ(d->ValidationText, QString());
    // A good save also clears the texts left by the rejected document, so a caller can test them
    // after each save.
    EXPECT_EQ(d->HeaderText, QString());
    tx.Commit();
    EXPECT_EQ(fx.Value(QStringLiteral("select amount from DCMAIN")).toDouble(), 7);
}

// Saves a document, loads it by key and saves it again. Loading fills the fields, runs the
// validation and sets the evaluator's variables; the second save must then update the record and
// not add one.
TEST_F(DbCallTest, LoadRecordFillsTheDocumentAndItsVariables)
{
    auto d = Make();
    double id = 0;
    {
        TransactionGuard tx(fx.Db());
        Fill(*d, QStringLiteral("Acme"), QStringLiteral("4.5"), 3);
        d->SaveDocument();
        tx.Commit();
        id = fx.Value(QStringLiteral("select DCMAINid from DCMAIN")).toDouble();
    }
    d->LoadRecord(id);
    EXPECT_EQ(d->ValidationText, QString());
    EXPECT_EQ(d->Store->GetFieldValue(QStringLiteral("party"), 1), QStringLiteral("Acme"));
    EXPECT_EQ(d->Store->GetFrameRowCount(2), 3);
    // The amount 4.5 doubled gives 9. The dependent field is filled as part of LoadRecord, without
    // a separate validation call.
    EXPECT_EQ(d->Store->GetFieldValue(QStringLiteral("twice"), 1).toDouble(), 9) << "validated: dependent values filled";
    EXPECT_EQ(d->Evaluator->GetVariable(QStringLiteral("recordid")), QString::number(qint64(id)));
    EXPECT_EQ(d->Evaluator->GetVariable(QStringLiteral("ChildDoc")), QStringLiteral("F"));
    // Loading also validates, and this variable lets expressions tell that from a validation made
    // by a save.
    EXPECT_EQ(d->Evaluator->GetVariable(QStringLiteral("onsave")), QStringLiteral("f"));

    // The loaded document saves back as an edit of the same record.
    {
        TransactionGuard tx(fx.Db());
        d->Store->StoreFieldByName(QStringLiteral("party"), 1, QStringLiteral("Beta"));
        d->SaveDocument();
        tx.Commit();
    }
    // Still one row: the store kept the key of the loaded record, so the save was an edit.
    EXPECT_EQ(fx.Count(QStringLiteral("DCMAIN")), 1);
    EXPECT_EQ(fx.Value(QStringLiteral("select party from DCMAIN")).toString(), QStringLiteral("Beta"));
}

// An event is looked up by its name and, when a frame is given, by that frame's name. Of the two
// onscroll blocks just the one for the frame Lines may run; had the other run as well, hit could
// hold "head".
TEST_F(DbCallTest, FireEventRunsTheNamedBlockOnly)
{
    SetScript({QStringLiteral("{OnScroll Lines}"), QStringLiteral("hit := {lines}"), QStringLiteral("{onscroll head}"),
               QStringLiteral("hit := {head}"), QStringLiteral("{onformload}"), QStringLiteral("loaded := {yes}")});
    auto d = Make();
    // The frame number is trimmed and translated to the frame's name, so " 2 " with onscroll finds
    // the block "{OnScroll Lines}".
    d->FireEvent(QStringLiteral(" 2 "), QStringLiteral("onscroll"));
    EXPECT_EQ(d->Evaluator->GetVariable(QStringLiteral("hit")), QStringLiteral("lines"))
        << "the frame number names the block by the frame's name; label lines are lower-cased";
    d->FireEvent(QString(), QStringLiteral("ONFORMLOAD"));
    EXPECT_EQ(d->Evaluator->GetVariable(QStringLiteral("loaded")), QStringLiteral("yes"));
    // Running a block leaves a line in the trace, so an unchanged number of lines shows that the
    // onexit event ran nothing.
    const qsizetype lines = trace.size();
    d->FireEvent(QString(), QStringLiteral("onexit"));
    EXPECT_EQ(trace.size(), lines) << "an event without a block does nothing";
    EXPECT_TRUE(trace.contains(QStringLiteral("# 1#Executing {onscroll lines}")));
}

// A save opens nested trace levels, and an exception has to close them on its way out; otherwise
// later trace lines would stay indented or hidden at the wrong level.
TEST_F(DbCallTest, AFailedSaveClosesEveryTraceLevel)
{
    // With party as the type's save control field, saving a document whose party is "Acme" throws.
    // The change has to be stored before Make, which reads the type's definition.
    fx.Exec(QStringLiteral("update TRANSDEFMASTER set SaveControlField = 'party' where Transid = 'DC'"));
    auto d = Make();
    TransactionGuard tx(fx.Db());
    Fill(*d, QStringLiteral("Acme"), QStringLiteral("1"));
    trace.clear();
    EXPECT_THROW(d->SaveDocument(), Exception);
    // More than one level must have been opened, so the failure happens inside nested steps, where
    // equal counts on the next line mean something.
    EXPECT_GT(trace.count(QStringLiteral("#savelevel#")), 1);
    EXPECT_EQ(trace.count(QStringLiteral("#savelevel#")), trace.count(QStringLiteral("#resetlevel#")));
}

// Looks for the field's current value in the main table. The apostrophe in O'Brien and the quoted
// condition are compared as plain values, and letter case is ignored, so "o'brien & co" is found
// as well.
TEST_F(DbCallTest, ValueExistsBindsTheValueOfAFieldOfTheMainTable)
{
    auto d = Make();
    {
        TransactionGuard tx(fx.Db());
        Fill(*d, QStringLiteral("O'Brien & Co"), QStringLiteral("1"));
        d->SaveDocument();
        tx.Commit();
    }
    const struct
    {
        const char *party;
        bool exists;
    } cases[] = {{"O'Brien & Co", true}, {"o'brien & co", true}, {"x' or '1'='1", false}, {"Acme", false}};
    for (const auto &c : cases) {
        d->Store->StoreFieldByName(QStringLiteral("party"), 1, QString::fromLatin1(c.party));
        EXPECT_EQ(d->ValueExists(QStringLiteral("party")), c.exists) << c.party;
    }
    // An empty field name answers false, whereas a name that is no field of the main table throws:
    // item belongs to the grid, nope does not exist, and the last one carries SQL text after a
    // real field name.
    EXPECT_FALSE(d->ValueExists(QString()));
    for (const char *name : {"item", "nope", "party from DCMAIN --"})
        EXPECT_THROW(d->ValueExists(QString::fromLatin1(name)), Exception) << name;
}

// Definition tables lacking newer columns do not stop the build. Each missing column gives one
// message, in the order the build meets them, and the setting falls back to a default, false for
// TrackChanges; the document then saves as usual.
TEST_F(DbCallTest, MissingColumnsOfOlderTablesAreReportedAndTheBuildGoesOn)
{
    fx.Exec(QStringLiteral("ALTER TABLE TRANSDEFMASTER DROP COLUMN TrackChanges"));
    fx.Exec(QStringLiteral("ALTER TABLE TRANSDEFMASTER DROP COLUMN DeleteControlField"));
    fx.Exec(QStringLiteral("ALTER TABLE SUBFORMDEF DROP COLUMN Basedonframe"));
    auto d = Make();
    EXPECT_EQ(dialogs.texts(), (QStringList{QStringLiteral("TrackChanges FieldName Not found in TransDef"),
                                            QStringLiteral("Add DeleteControlField to TransDef"),
                                            QStringLiteral("Subformdef table definition needs to be updated")}));
    ASSERT_TRUE(d->Store);
    EXPECT_FALSE(d->Store->TrackChanges);
    TransactionGuard tx(fx.Db());
    Fill(*d, QStringLiteral("Acme"), QStringLiteral("2"));
    d->SaveDocument();
    EXPECT_EQ(d->ValidationText, QString());
    tx.Commit();
    EXPECT_EQ(fx.Count(QStringLiteral("DCMAIN")), 1);
}

// A refused type must leave the object as empty as before SetTransId: no type name, no store and
// no evaluator, so a caller that catches the error cannot go on with a half-built document.
TEST_F(DbCallTest, RefusedTypesBuildNothing)
{
    fx.Exec(QStringLiteral("update TRANSDEFMASTER set StoreClass = 'matchdef' where Transid = 'DC'"));
    const struct
    {
        const char *transId;
        const char *message;
    } cases[] = {{"ZZ", "TStruct ZZ not found"}, {"DC", "Store class matchdef is not supported"}};
    for (const auto &c : cases) {
        // Built by hand and new for each case, so that SetTransId is the first and only build and
        // nothing from an earlier type can hide what the refusal leaves behind.
        TDbCall d;
        d.DatabaseName = fx.DatabaseName;
        try {
            d.SetTransId(QString::fromLatin1(c.transId));
            ADD_FAILURE() << c.transId;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.message));
        }
        EXPECT_EQ(d.TransId, QString());
        EXPECT_FALSE(d.Store);
        EXPECT_FALSE(d.Evaluator);
    }
}

TEST_F(DbCallTest, ADefinitionValueOutsideItsDomainBuildsNothing)
{
    // The value is beyond the range of a 32-bit integer (2147483647), so it cannot be held as a
    // number of decimals. The row is renumbered to 9001 to give the message a fixed key to name.
    fx.Exec(QStringLiteral("update [PARAMETERS] set Decimals = 99999999999, Parameterid = 9001 where Parameterid = "
                           "(select min(Parameterid) from [PARAMETERS] where Transid = 'DC')"));
    TDbCall d;
    d.DatabaseName = fx.DatabaseName;
    try {
        d.SetTransId(QStringLiteral("DC"));
        ADD_FAILURE() << "the type was built";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "PARAMETERS row 9001: Decimals holds 99999999999, which is not a valid number of decimals.");
    }
    EXPECT_FALSE(d.Store);
}

// Switches a document already built for DC to a second type. The store's type, main table and
// change tracking must come from DD, and the save must write to DDMAIN.
TEST_F(DbCallTest, AnotherTypeBuildsItsOwnPipeline)
{
    DocTypeFixture::Type t;
    t.transId = QStringLiteral("DD");
    t.trackChanges = true;
    t.frames = {Frame{QStringLiteral("Only"), QStringLiteral("DDMAIN"), false, 0, true, {F("code")}}};
    fx.Install(t);
    auto d = Make();
    d->SetTransId(QStringLiteral("DD"));
    EXPECT_EQ(d->Store->TransId, QStringLiteral("DD"));
    EXPECT_EQ(d->Store->MainTable, QStringLiteral("DDMAIN"));
    EXPECT_TRUE(d->Store->TrackChanges);
    TransactionGuard tx(fx.Db());
    d->Store->StoreFieldByName(QStringLiteral("code"), 1, QStringLiteral("K1"));
    d->SaveDocument();
    tx.Commit();
    EXPECT_EQ(fx.Value(QStringLiteral("select code from DDMAIN")).toString(), QStringLiteral("K1"));
}

// Class names are trimmed and compared without regard to case. An empty name and "default" give
// the plain store, "voucher" gives TStoreVoucher, and an unsupported name throws and creates
// nothing.
TEST(StoreFactoryTest, StoreByClass)
{
    // The cast looks at a temporary store, which lives until the end of the full expression; just
    // the null comparison is used, so no pointer outlives it.
    for (const char *cls : {"", "default", " Default "})
        EXPECT_EQ(dynamic_cast<TStoreVoucher *>(CreateStore(QString::fromLatin1(cls), QStringLiteral("DC"), QStringLiteral("KorvexPDM")).get()), nullptr) << cls;
    EXPECT_NE(dynamic_cast<TStoreVoucher *>(CreateStore(QStringLiteral("VOUCHER"), QStringLiteral("DC"), QStringLiteral("KorvexPDM")).get()), nullptr);
    try {
        CreateStore(QStringLiteral("matchdef"), QStringLiteral("DC"), QStringLiteral("KorvexPDM"));
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Store class matchdef is not supported"));
    }
}

} // namespace
