// Group maps through the headless document. The receipt type "RC" matches the rows of its grid frame against
// adjustment records of the match transaction "MT", kept in the match table MTMAIN:
//   RC frame 1 "Head"  (RCMAIN): docno, docdate d
//   RC frame 2 "Lines" (RCDTL, grid): party key of PARTY (name), amount n(10,2), adjust (the control field), company
//   MT frame 1 "Match" (MTMAIN): parentdocid, groupno, grouporder, fullyadjusted, matchdate d, billdate d (the date
//                                field), party key of PARTY, amount n(10,2), adjustedvalue, companyname
// The group map "bills" (MatchDefId 7) takes its sources from MATCHRELATION: billdate <- docdate, party <- party,
// amount <- amount, companyname <- company; its IdField is party.
#include "docstore/UApprovalManager.h"
#include "docstore/tests/DbCallFixture.h"
#include "docstore/uMatchDoc.h"
#include "docstore/uValidate.h"
#include "expr/UKorvexEVAL.h"
#include "platform/Exception.h"
#include "platform/TransactionGuard.h"

#include <algorithm>
#include <cmath>

namespace {

// Keys under which the two parties end up in the tables: a row filled with "Acme" is stored as 501
// and one with "O'Brien & Co" as 502, so Records() shows entries such as "501 100/1".
constexpr double Acme = 501, OBrien = 502;

// Gives each test a receipt type, a match type and one group map between them. A test builds a
// document with Make, stages rows with Fill or SetLine, writes them with Save or SaveNew, and then
// judges the outcome from MTMAIN through Records() and Groups() or from the map's entries in
// memory.
class MatchDocTest : public DbCallFixture
{
protected:
    // The base fixture comes first because the types and definition rows below are written through
    // its database. Documents are not built here: a test may still alter the definition rows, and
    // the document it makes afterwards is built from the altered ones.
    void SetUp() override
    {
        DbCallFixture::SetUp();
        Field party = F("party", u'c', 50);
        party.sourceTable = QStringLiteral("PARTY");
        party.sourceField = QStringLiteral("name");
        // As a source key the field is filled with the party's name but stored as its number. The
        // grid and the match table therefore hold 501 where the tests write "Acme".
        party.sourceKey = true;
        DocTypeFixture::Type rc;
        rc.transId = QStringLiteral("RC");
        rc.trackChanges = false;
        rc.frames = {Frame{QStringLiteral("Head"), QStringLiteral("RCMAIN"), false, 0, true, {F("docno"), F("docdate", u'd')}},
                     Frame{QStringLiteral("Lines"), QStringLiteral("RCDTL"), true, 0, true,
                           {party, F("amount", u'n', 10, 2), F("adjust", u'c', 1), F("company")}}};
        fx.Install(rc);
        fx.AddInputSql(QStringLiteral("RC"), QStringLiteral("party"), QStringLiteral("Select PARTYid, name from PARTY order by name"));

        Field matchParty = party;
        matchParty.mayBeEmpty = false; // "empty" F: the display value is joined into the load
        DocTypeFixture::Type mt;
        mt.transId = QStringLiteral("MT");
        mt.trackChanges = false;
        mt.frames = {Frame{QStringLiteral("Match"), QStringLiteral("MTMAIN"), false, 0, true,
                           {F("parentdocid", u'n', 15), F("groupno", u'n', 15), F("grouporder", u'n', 5),
                            F("fullyadjusted", u'c', 1), F("matchdate", u'd'), F("billdate", u'd'), matchParty,
                            F("amount", u'n', 10, 2), F("adjustedvalue", u'n', 10, 2), F("companyname")}}};
        fx.Install(mt);
        // These two columns are not fields of the MT frame, so installing the type does not create
        // them. The save fills them with 7 and "RC", which tie a record to its group map and to
        // the type that wrote it.
        fx.Exec(QStringLiteral("Alter table MTMAIN add MatchDefId Double"));
        fx.Exec(QStringLiteral("Alter table MTMAIN add Transid Text(5)"));

        // FrameNo 2 points the map at the grid, so records are kept per line and not per receipt.
        // ValidateField1 names the amount that is compared with the records, and IdField the field
        // whose change makes the old records void.
        fx.Exec(QStringLiteral("insert into MATCHDEF (MatchDefid, MatchName, Transid, ControlField, ValidateField1, "
                               "ValidateField2, FrameNo, MatchTransid, IdField, DateFieldName, AutoShow) values (7, "
                               "'bills', 'RC', 'adjust', 'amount', '', 2, 'MT', 'party', 'billdate', 'F')"));
        // The targets are fields of MT and the sources fields of RC. Only "docdate" lies in the
        // header frame, so its single value serves the records of each grid row. The counter
        // merely supplies the relation rows with distinct keys 1 to 4.
        int id = 1;
        for (const auto &[target, source] : {std::pair{"billdate", "docdate"}, {"party", "party"}, {"amount", "amount"},
                                            {"companyname", "company"}})
            fx.Exec(QStringLiteral("insert into MATCHRELATION (MatchRelationid, Matchdefid, Transid, SourceField, "
                                   "TargetField) values (:k, 7, 'RC', :s, :t)"),
                    {{"k", id++}, {"s", QString::fromLatin1(source)}, {"t", QString::fromLatin1(target)}});
        // The map gets its SQL from the view that bears its name. "Bills" is found for the map
        // "bills", so the lookup does not depend on case; without the view's SQL, making the
        // document fails with the "No fields named bills" error tested below.
        AddView(QStringLiteral("Bills"), 31);
    }

    // One id serves as the key of both rows and as the link between them, so each view needs an id
    // of its own.
    void AddView(const QString &name, double id)
    {
        fx.Exec(QStringLiteral("insert into QUERYMASTER (QueryMasterid, QueryName) values (:k, :n)"), {{"k", id}, {"n", name}});
        fx.Exec(QStringLiteral("insert into QUERYSQL (QuerySQLid, QueryMasterid, SQLText) values (:k, :k, "
                               "'select * from MTMAIN')"),
                {{"k", id}});
    }

    // The definitions above yield a single group map, hence index 0. The reference is good only as
    // long as the document lives, because the map is freed along with it.
    TMatchDoc &Matcher(TDbCall &d) { return *d.Matches.at(0).Matcher; }

    // A line that names only party and amount is switched on for matching and belongs to "North",
    // so tests spell out the last two fields just where they matter.
    struct Line
    {
        const char *party;
        const char *amount;
        const char *adjust = "t";
        const char *company = "North";
    };
    // Rows are numbered from 1, and the header fields are stored at row 1 too. The party is given
    // by name, not by key, and the date as day/month/year: 20/12/2026 reaches the match table as
    // 2026-12-20. Rows beyond the given lines are not cleared, so a reused document has to be
    // reset first.
    static void Fill(TDbCall &d, const QList<Line> &lines)
    {
        d.Store->StoreFieldByName(QStringLiteral("docno"), 1, QStringLiteral("R1"));
        d.Store->StoreFieldByName(QStringLiteral("docdate"), 1, QStringLiteral("20/12/2026"));
        int row = 0;
        for (const Line &l : lines) {
            ++row;
            d.Store->StoreFieldByName(QStringLiteral("party"), row, QString::fromLatin1(l.party));
            d.Store->StoreFieldByName(QStringLiteral("amount"), row, QString::fromLatin1(l.amount));
            d.Store->StoreFieldByName(QStringLiteral("adjust"), row, QString::fromLatin1(l.adjust));
            d.Store->StoreFieldByName(QStringLiteral("company"), row, QString::fromLatin1(l.company));
        }
    }
    static void SetLine(TDbCall &d, int row, const char *field, const QString &value)
    {
        d.Store->StoreFieldByName(QString::fromLatin1(field), row, value);
    }

    // Saves in a transaction of its own: empty on success (committed), else the error (rolled back, reset).
    QString Save(TDbCall &d)
    {
        try {
            // The guard lives inside the try block, so an exception destroys it, and thereby rolls
            // back, before the handler resets the document. Declared outside, the transaction
            // would still be open during the reset.
            TransactionGuard tx(fx.Db());
            d.SaveDocument();
            // A refused validation is not an exception: the function returns without a commit, so
            // the guard rolls back, but the document keeps its rows. After a success it is not
            // reset either, which lets a test look at the saved entries; callers that load again
            // reset it themselves.
            if (!d.ValidationText.isEmpty())
                return QStringLiteral("invalid: ") + d.ValidationText;
            tx.Commit();
            return QString();
        } catch (const Exception &e) {
            d.ResetDocument();
            return e.Message();
        }
    }
    // The new document's key is taken as the highest in RCMAIN, so it must be read before anything
    // else is saved. A failed save is only reported as a test failure; the function then still
    // returns the highest key there is, which belongs to an earlier document.
    double SaveNew(TDbCall &d, const QList<Line> &lines)
    {
        Fill(d, lines);
        EXPECT_EQ(Save(d), QString());
        d.ResetDocument();
        return fx.Value(QStringLiteral("select max(RCMAINid) from RCMAIN")).toDouble();
    }

    // The match table's records: "party amount/order" per record, in amount order, and how many groups they form.
    QStringList Records()
    {
        QStringList out;
        for (const QVariantMap &r : fx.Rows(QStringLiteral("select party, amount, grouporder from MTMAIN order by "
                                                           "amount, grouporder")))
            out << QStringLiteral("%1 %2/%3").arg(r.value("party").toInt()).arg(r.value("amount").toString(),
                                                                              r.value("grouporder").toString());
        return out;
    }
    int Groups() { return fx.Value(QStringLiteral("select count(distinct groupno) from MTMAIN")).toInt(); }

    // A record of another document, later in the group of the document's record for the amount.
    void AddLaterOrder(double amount, int order = 2)
    {
        // Group, party, transid and definition are copied from the record with the given amount,
        // while the foreign parent 424242 keeps the new one out of the document's own records.
        // Tests address it by its fixed key 99, so the amount has to pick out a single record and
        // one call per test is the limit.
        fx.Exec(QStringLiteral("insert into MTMAIN (MTMAINid, parentdocid, groupno, grouporder, party, amount, transid, "
                               "MatchDefId) select 99, 424242, groupno, :o, party, 10, transid, MatchDefId from MTMAIN "
                               "where amount = :a"),
                {{"o", order}, {"a", amount}});
    }
};

// Follows one receipt line through 100, 150, 200 and 80. What happens to a changed amount depends
// on whether another document has already added a later order to the group of the line's record.
TEST_F(MatchDocTest, AGrownAmountAdjustsItsRecordOrAddsOneWhenTheGroupHasLaterOrders)
{
    auto d = Make(QStringLiteral("RC"));
    ASSERT_EQ(d->Matches.size(), 1u);
    EXPECT_EQ(d->Matches[0].MatchName, QStringLiteral("bills"));
    const double id = SaveNew(*d, {{"Acme", "100"}});
    EXPECT_EQ(Records(), QStringList{QStringLiteral("501 100/1")});
    const QVariantMap first = fx.Rows(QStringLiteral("select * from MTMAIN"))[0];
    EXPECT_EQ(first.value("transid").toString(), QStringLiteral("RC"));
    EXPECT_EQ(first.value("matchdefid").toInt(), 7);
    EXPECT_EQ(first.value("fullyadjusted").toString(), QStringLiteral("F"));
    EXPECT_EQ(first.value("companyname").toString(), QStringLiteral("North"));
    EXPECT_EQ(first.value("billdate").toString(), QStringLiteral("2026-12-20"));
    EXPECT_EQ(first.value("matchdate").toString(), QStringLiteral("2026-12-20"));
    // The parent of a match record is the grid row, not the receipt: parentdocid holds the key
    // from RCDTL, so two lines of one receipt have different parents.
    EXPECT_EQ(first.value("parentdocid").toDouble(),
              fx.Value(QStringLiteral("select RCDTLid from RCDTL where RCMAINid = :i"), {{"i", id}}).toDouble());

    // A group of one: the record follows the amount.
    d->LoadRecord(id);
    SetLine(*d, 1, "amount", QStringLiteral("150"));
    EXPECT_EQ(Save(*d), QString());
    d->ResetDocument();
    EXPECT_EQ(Records(), QStringList{QStringLiteral("501 150/1")});

    // A later order in the group: the record stays, the rest is a new record of a new group, order 1.
    AddLaterOrder(150);
    d->LoadRecord(id);
    SetLine(*d, 1, "amount", QStringLiteral("200"));
    // The records cover 150 of the new 200, so the remaining 50 becomes a record. The later
    // order's 10 is not counted, as it belongs to another parent.
    EXPECT_EQ(Save(*d), QString());
    d->ResetDocument();
    EXPECT_EQ(Records(), (QStringList{QStringLiteral("501 10/2"), QStringLiteral("501 50/1"), QStringLiteral("501 150/1")}));
    // The 150 and the foreign 10 still share the first group, and the 50 has the second to itself.
    EXPECT_EQ(Groups(), 2);

    // Shrinking below the records while the later order remains fails and rolls the save back.
    d->LoadRecord(id);
    SetLine(*d, 1, "amount", QStringLiteral("80"));
    // The line's records add up to 150 + 50 = 200, more than the new 80, and the 150 cannot be
    // lowered while order 2 builds on it.
    EXPECT_EQ(Save(*d), QStringLiteral("Improper match details"));
    EXPECT_EQ(fx.Value(QStringLiteral("select amount from RCDTL")).toDouble(), 200);
    EXPECT_EQ(Records().size(), 3);
}

// Lowering an amount is allowed when each record is alone in its group: the 100 is rewritten to 60
// in place and no group is added. The second line shows that a negative amount keeps its sign in
// the record and that an untouched line leaves its record as it was.
TEST_F(MatchDocTest, AShrunkAmountWithoutLaterOrdersFollowsAndEqualAmountsChangeNothing)
{
    auto d = Make(QStringLiteral("RC"));
    const double id = SaveNew(*d, {{"Acme", "100"}, {"O'Brien & Co", "-40"}});
    EXPECT_EQ(Records(), (QStringList{QStringLiteral("502 -40/1"), QStringLiteral("501 100/1")}));
    d->LoadRecord(id);
    SetLine(*d, 1, "amount", QStringLiteral("60"));
    EXPECT_EQ(Save(*d), QString());
    d->ResetDocument();
    EXPECT_EQ(Records(), (QStringList{QStringLiteral("502 -40/1"), QStringLiteral("501 60/1")}));
    EXPECT_EQ(Groups(), 2);
}

TEST_F(MatchDocTest, AmountsAreComparedRoundedTiesToEven)
{
    // Ties go to the even digit of the amount as written in decimals, not of its binary value.
    // 2.675 is held in a double as slightly less, yet it must give 2.68, since 7 is odd, while
    // 1.005 gives 1.00, since 0 is even. Negative decimals round left of the point: with -1 both
    // 15 and 25 become 20.
    const struct
    {
        int decimals;
        double x, rounded;
    } cases[] = {{0, 2.5, 2}, {0, 3.5, 4}, {0, -2.5, -2}, {0, 0.4, 0}, {2, 0.125, 0.12}, {2, 0.375, 0.38},
                 {2, 2.675, 2.68}, {2, -1.005, -1.0}, {2, 100.135, 100.14}, {3, 1.23456, 1.235},
                 // judged on the amount's own decimals, whatever its size
                 {2, 1.005, 1.0}, {2, 10000000000.37, 10000000000.37}, {2, 10000000000.375, 10000000000.38},
                 {2, 123456789012.345, 123456789012.34}, {2, 12345678901234.56, 12345678901234.56},
                 {2, 99.995, 100}, {2, -99.995, -100}, {2, 0.00005, 0}, {6, 0.0000005, 0}, {-1, 15, 20}, {-1, 25, 20},
                 {-2, 49, 0}, {2, 1e22, 1e22}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(TMatchDoc::RoundAmount(c.decimals, c.x), c.rounded);
    }

    // Through a save: with 0 decimals a row of 2.5 equals a record of 2, one of 3.5 a record of 4.
    fx.Exec(QStringLiteral("update [PARAMETERS] set Decimals = 0 where transid = 'MT' and name = 'amount'"));
    auto d = Make(QStringLiteral("RC"));
    const double id = SaveNew(*d, {{"Acme", "2"}, {"Acme", "4"}});
    d->LoadRecord(id);
    SetLine(*d, 1, "amount", QStringLiteral("2.5"));
    SetLine(*d, 2, "amount", QStringLiteral("3.5"));
    EXPECT_EQ(Save(*d), QString());
    EXPECT_EQ(Records(), (QStringList{QStringLiteral("501 2/1"), QStringLiteral("501 4/1")}));
}

TEST_F(MatchDocTest, AChangedIdFieldDropsTheRowsRecordsAndTheSaveDeletesThem)
{
    auto d = Make(QStringLiteral("RC"));
    const double id = SaveNew(*d, {{"Acme", "100"}, {"Acme", "30"}});
    // Remembered to prove at the end that the old record was deleted and a new one added, not the
    // old one rewritten with the other party.
    const double old = fx.Value(QStringLiteral("select MTMAINid from MTMAIN where amount = 100")).toDouble();
    d->LoadRecord(id);
    SetLine(*d, 1, "party", QStringLiteral("O'Brien & Co"));
    TMatchDoc &m = Matcher(*d);
    // Collecting the row is called by hand here to see the state between the edit and the save. It
    // compares the row's present values with the entries of its stored records and sets the flags
    // that tell why those were dropped.
    m.CollectRow(1);
    EXPECT_TRUE(m.IdChanged);
    // Dropped entries are not removed at once: they stay in the list under a negative number, from
    // which the save knows the records it has to delete. What must not remain is an entry that
    // still claims row 1 while it is marked as dropped.
    EXPECT_TRUE(std::all_of(m.Entries.begin(), m.Entries.end(),
                            [](const TMatchSaveFields &e) { return e.Row != 1 || e.EntryNo >= 0; }));
    // A stored record has one entry per match field, so a full set for row 2 means that its record
    // is untouched and has not moved up.
    EXPECT_EQ(std::count_if(m.Entries.begin(), m.Entries.end(), [](const TMatchSaveFields &e) { return e.Row == 2; }),
              long(m.MatchFields.size()))
        << "the later row keeps its number";
    EXPECT_EQ(Save(*d), QString());
    EXPECT_EQ(Records(), (QStringList{QStringLiteral("501 30/1"), QStringLiteral("502 100/1")}));
    EXPECT_EQ(fx.Value(QStringLiteral("select count(*) from MTMAIN where MTMAINid = :i"), {{"i", old}}).toInt(), 0);
}

// Changing the party would delete the record of 100, but order 2 of another document rests on it.
// The save is refused as a whole, so the line in RCDTL keeps its old party as well.
TEST_F(MatchDocTest, TheFirstRecordOfAGroupWithLaterOrdersCannotBeDeleted)
{
    auto d = Make(QStringLiteral("RC"));
    const double id = SaveNew(*d, {{"Acme", "100"}});
    AddLaterOrder(100);
    d->LoadRecord(id);
    SetLine(*d, 1, "party", QStringLiteral("O'Brien & Co"));
    EXPECT_EQ(Save(*d), QStringLiteral("Adjustments have been made. Remove adjustments & proceed"));
    EXPECT_EQ(Records(), (QStringList{QStringLiteral("501 10/2"), QStringLiteral("501 100/1")}));
    EXPECT_EQ(fx.Value(QStringLiteral("select party from RCDTL")).toDouble(), Acme) << "rolled back";
}

TEST_F(MatchDocTest, AControlFieldOffPassesARowWithoutRecordsAndChecksOneWithRecords)
{
    auto d = Make(QStringLiteral("RC"));
    const double id = SaveNew(*d, {{"Acme", "100", "t"}, {"Acme", "70", "f"}});
    EXPECT_EQ(Records(), QStringList{QStringLiteral("501 100/1")});
    d->LoadRecord(id);
    SetLine(*d, 1, "adjust", QStringLiteral("f"));
    SetLine(*d, 1, "amount", QStringLiteral("120"));
    SetLine(*d, 2, "amount", QStringLiteral("90"));
    EXPECT_EQ(Save(*d), QString());
    EXPECT_EQ(Records(), QStringList{QStringLiteral("501 120/1")});
}

TEST_F(MatchDocTest, RejectingRemovesTheDocumentsRecords)
{
    auto d = Make(QStringLiteral("RC"));
    const double id = SaveNew(*d, {{"Acme", "100"}, {"O'Brien & Co", "50"}});
    const double other = SaveNew(*d, {{"Acme", "5"}});
    EXPECT_EQ(Records().size(), 3);
    // Mode 1 turns the next save into a rejection. It removes the 100 and the 50 of the loaded
    // receipt, while the 5 of the other receipt stays, although both come from the same group map.
    d->Approvals->Mode = 1;
    d->LoadRecord(id);
    EXPECT_EQ(Save(*d), QString());
    EXPECT_EQ(Records(), QStringList{QStringLiteral("501 5/1")});
    EXPECT_NE(other, id);
}

// Once an approval level lists a group map among its operations, a save at another level leaves
// the map alone. Both saves go through without error; only their effect on MTMAIN differs.
TEST_F(MatchDocTest, GroupMapsWaitForTheLevelThatGrantsThem)
{
    fx.Exec(QStringLiteral("insert into KORVEXUSERS (KorvexUsersid, UserName, NodeLevel) values (101, 'Clerks', 1), "
                           "(102, 'Managers', 1)"));
    fx.Exec(QStringLiteral("insert into APPROVALDEF (APPROVALDEFID, USERINFOID, TRANSID, NAME, LEVELNO, APPROVALCONDITION) "
                           "values (1, 101, 'RC', 'Clerks', 1, 0), (2, 102, 'RC', 'Managers', 2, 0)"));
    // Type "m" with definition 7 refers to the map "bills", and approval definition 2 is that of
    // the managers at level 2. The clerks' level has no such row.
    fx.Exec(QStringLiteral("insert into OPERATIONDEF (OPERATIONDEFID, APPROVALDEFID, OPERATIONTYPE, TRANSID, DEFINITIONID) "
                           "values (11, 2, 'm', 'RC', 7)"));
    fx.Exec(QStringLiteral("Create Table RCOPERATIONS (RCOPERATIONSID Number, RCMAINid Number, OperationType Text(1), "
                           "DefinitionId Double, UserID Double)"));
    auto d = Make(QStringLiteral("RC"));
    for (const double category : {101.0, 102.0}) {
        // The same document serves both users, so the category is switched and the type set again
        // before each round, and ProcessSave runs before the save. The amounts differ, 100 for the
        // clerks and 200 for the managers, so that the surviving record shows whose save wrote it.
        Current().CurCategoryId = RecordId(category);
        d->Approvals->SetTransId(QStringLiteral("RC"));
        Fill(*d, {{"Acme", category == 101 ? "100" : "200"}});
        d->Approvals->ProcessSave();
        EXPECT_EQ(Save(*d), QString());
        d->ResetDocument();
    }
    EXPECT_EQ(Records(), QStringList{QStringLiteral("501 200/1")}) << "only the managers' save writes its group map";
    EXPECT_EQ(fx.Count(QStringLiteral("RCOPERATIONS")), 1);
}

// Compares the entries in memory after a save with those a second document builds from the
// database. Both ways of finding a party's name have to give the same result: joined into the
// load, or looked up for each record when the field may be empty.
TEST_F(MatchDocTest, ALoadedDocumentHoldsTheEntriesThatWereSaved)
{
    for (const bool lookedUp : {false, true}) {
        SCOPED_TRACE(lookedUp ? "display values looked up record by record" : "display values joined");
        fx.Exec(QStringLiteral("update [PARAMETERS] set Empty = :e where transid = 'MT' and name = 'party'"),
                {{"e", lookedUp ? QStringLiteral("T") : QStringLiteral("F")}});
        // Clears the first round's records, so that the lookup by party 502 further down finds a
        // single key. The receipts of that round stay, which is why the newest one is loaded.
        fx.Exec(QStringLiteral("delete from MTMAIN"));
        auto d = Make(QStringLiteral("RC"));
        EXPECT_EQ(Matcher(*d).MatchFields[size_t(Matcher(*d).FieldIndex(QStringLiteral("party")))].NoValueColumn, lookedUp);
        Fill(*d, {{"Acme", "100", "t", "North"}, {"O'Brien & Co", "-40", "t", "South"}});
        ASSERT_EQ(Save(*d), QString());
        // Turns the entries into sorted text, because their order in the list is of no concern
        // here. The entry number and the old value are left out of the comparison.
        auto text = [](const TMatchDoc &m) {
            QStringList out;
            for (const TMatchSaveFields &e : m.Entries)
                out << QStringLiteral("%1 r%2 %3 %4=%5 #%6")
                           .arg(e.TableName)
                           .arg(e.Row)
                           .arg(qint64(e.RecordId))
                           .arg(e.FieldName, e.Value)
                           .arg(qint64(e.IdValue));
            out.sort();
            return out;
        };
        const QStringList saved = text(Matcher(*d));
        // Two records with one entry for each of the ten fields of MT, including those without a
        // source.
        EXPECT_EQ(saved.size(), 2 * 10);
        EXPECT_TRUE(saved.contains(QStringLiteral("MTMAIN r2 %1 party=O'Brien & Co #502")
                                       .arg(fx.Value(QStringLiteral("select MTMAINid from MTMAIN where party = 502")).toLongLong())));

        auto loaded = Make(QStringLiteral("RC"));
        loaded->LoadRecord(fx.Value(QStringLiteral("select max(RCMAINid) from RCMAIN")).toDouble());
        EXPECT_EQ(text(Matcher(*loaded)), saved);
    }
}

TEST_F(MatchDocTest, TheAdjustedAmountIsTheCurrentGroupMapsByCompanyOrForAll)
{
    auto d = Make(QStringLiteral("RC"));
    const double id = SaveNew(*d, {{"Acme", "100", "t", "North"}, {"O'Brien & Co", "-40", "t", "South"},
                                   {"Acme", "7.5", "t", "north"}});
    // Company names are passed to the expression in braces, so an empty name becomes {}. The
    // lambda works through the document's evaluator and must not be called once the document is
    // gone.
    auto amount = [&](const QString &company) {
        EXPECT_TRUE(d->Evaluator->Evaluate(QStringLiteral("GetAdjustedAmount({") + company + QStringLiteral("})")));
        return d->Evaluator->Result.toString();
    };
    // GetAdjustedAmount has no argument for the map; it works on whichever one is set as current.
    // With none set the result is 0 and not an error.
    SetCurrentGroupMap(nullptr);
    EXPECT_EQ(amount(QStringLiteral("North")), QStringLiteral("0")) << "no group map worked on";
    d->LoadRecord(id);
    SetCurrentGroupMap(&Matcher(*d));
    // Amounts count without their sign and companies without regard to case. "North" also takes
    // the line of "north": 100 + 7.5 = 107.5. "SOUTH" turns -40 into 40, and the empty name takes
    // each company: 107.5 + 40 = 147.5, where a signed sum would give 67.5.
    const struct
    {
        const char *company, *amount;
    } cases[] = {{"North", "107.5"}, {"SOUTH", "40"}, {"", "147.5"}, {"West", "0"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.company);
        EXPECT_EQ(amount(QString::fromLatin1(c.company)), QString::fromLatin1(c.amount));
    }
    Matcher(*d).DeleteRow(2);
    EXPECT_EQ(amount(QString()), QStringLiteral("107.5")) << "deleted records are left out";
    // Freeing the document frees its map. Were the map to stay current, the next evaluation would
    // read a dangling pointer.
    d.reset();
    EXPECT_EQ(CurrentGroupMap(), nullptr) << "a freed group map is no longer current";
}

TEST_F(MatchDocTest, RowsInsertedAndDeletedMoveTheEntries)
{
    auto d = Make(QStringLiteral("RC"));
    const double id = SaveNew(*d, {{"Acme", "1"}, {"Acme", "2"}, {"Acme", "3"}});
    d->LoadRecord(id);
    TMatchDoc &m = Matcher(*d);
    // Each record has exactly one entry for the amount, so this lists one row number per record,
    // in the order of the entries.
    auto rows = [&] {
        QList<int> out;
        for (const TMatchSaveFields &e : m.Entries)
            if (e.FieldName == u"amount")
                out << e.Row;
        return out;
    };
    EXPECT_EQ(rows(), (QList<int>{1, 2, 3}));
    m.InsertRow(2); // a gap at row 2, as the store opens it
    EXPECT_EQ(rows(), (QList<int>{1, 3, 4}));
    // Row 3 now holds the record of 2, pushed down by the gap. Its entry turns negative, so that a
    // save can still find the record to delete, and the one behind it moves up from 4 to 3.
    m.DeleteRow(3);
    EXPECT_EQ(rows(), (QList<int>{1, -1, 3}));
    // Only the entry marked as deleted goes; the rows still in use keep their numbers.
    m.ClearValues();
    EXPECT_EQ(rows(), (QList<int>{1, 3}));
}

// Every error of the group map, each made by one change of the fixture (undone after the case) or of the object.
TEST_F(MatchDocTest, ErrorsAreRaisedWithTheirTexts)
{
    // Builds an action that plants an entry for record 777, which MTMAIN does not have, and saves.
    // The sign of the number picks the path: -1 stands for a dropped record to be deleted, 1 for a
    // stored record to be updated, and each path reports the missing record with its own text.
    auto gone = [](int entryNo) {
        return [entryNo](TDbCall &d) {
            TMatchSaveFields e;
            e.FieldName = QStringLiteral("amount");
            e.TableName = QStringLiteral("MTMAIN");
            e.EntryNo = e.Row = entryNo;
            e.RecordId = 777;
            d.Matches[0].Matcher->Entries.push_back(e);
            d.Matches[0].Matcher->Save();
        };
    };
    // An empty change or undo means that no SQL is run. Where act is missing, making the document
    // is already expected to raise the error.
    const struct
    {
        const char *why;
        const char *change, *undo;
        std::function<void(TDbCall &)> act;
        const char *message;
    } cases[] = {
        {"no MATCHDEF row of the name", "", "",
         [](TDbCall &d) {
             // A bare map, made without a document, needs its database and type before the name is
             // set, since setting the name starts the lookup. The quotes must be taken as part of
             // the name: inside the SQL text they would form a condition that is true for the
             // existing row, and no error would come.
             TMatchDoc m;
             m.DatabaseName = d.DatabaseName;
             m.TransId = QStringLiteral("RC");
             m.SetMatchName(QStringLiteral("x' or '1'='1"));
         },
         "SetMatchName : No fields named x' or '1'='1in MatchDef"},
        {"no IView SQL", "update QUERYSQL set QueryMasterid = -31", "update QUERYSQL set QueryMasterid = 31", {},
         "SetMatchName : No fields named billsin MatchDef"},
        {"no match fields", "update MATCHDEF set MatchTransid = 'Z''Z'", "update MATCHDEF set MatchTransid = 'MT'", {},
         "SetMatchTransId : No fields in Z'Z"},
        {"no validation field", "update MATCHDEF set ValidateField1 = 'total'", "update MATCHDEF set ValidateField1 = 'amount'",
         [](TDbCall &d) { d.Matches[0].Matcher->ValidateRow(1, true); }, "Unable to find the validation field"},
        {"a match frame without table", "update MATCHDEF set FrameNo = 5", "update MATCHDEF set FrameNo = 2",
         [](TDbCall &d) { d.Matches[0].Matcher->Load(1); },
         "TMatchDoc.Load : Invalid parent table. MatchFrameno may be improper"},
        {"no match table", "update [PARAMETERS] set SaveTableName = NULL where transid = 'MT' and name = 'parentdocid'",
         "update [PARAMETERS] set SaveTableName = 'MTMAIN' where transid = 'MT' and name = 'parentdocid'",
         [](TDbCall &d) {
             // Queues an adjustment of 5 for row 1, so that the save has a record to write and
             // needs the table name that the change has removed.
             d.Matches[0].Matcher->AddAdjustment(1, 5, 0);
             d.Matches[0].Matcher->Save();
         },
         " Component not found in DataModule"},
        {"a deleted record that is gone", "", "", gone(-1), "Match.RemoveDelRows : Record not found"},
        {"a stored record that is gone", "", "", gone(1), "Unable to locate record in save match"},
        {"a regrouped record that is gone", "", "",
         [](TDbCall &d) {
             d.Matches[0].Matcher->AddAdjustment(1, 5, 0);
             // Key 778 names no record of the match table, so the regrouping cannot find what it
             // should move.
             d.Matches[0].Matcher->GroupChanges << TMatchGroupChange{778, QStringLiteral("1"), 1, {}};
             d.Matches[0].Matcher->Save();
         },
         "SaveMatchChanges : Failed in locate"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        if (*c.change)
            fx.Exec(QString::fromLatin1(c.change));
        try {
            // Covers making the document as well, since some cases fail there. The guard undoes
            // what act wrote, but not the case's change: that was run before the transaction
            // began, hence the undo statement after the block.
            TransactionGuard tx(fx.Db());
            auto d = Make(QStringLiteral("RC"));
            if (c.act)
                c.act(*d);
            // Reached only if nothing was thrown. The failure is recorded and the loop goes on, so
            // the undo below still runs and the next case starts from the normal definitions.
            ADD_FAILURE() << "no error";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.message));
        }
        if (*c.undo)
            fx.Exec(QString::fromLatin1(c.undo));
    }
    EXPECT_EQ(fx.Count(QStringLiteral("MTMAIN")), 0) << "nothing written";
}

// A record takes its company from the line when it is created. If the line names another company
// later, the save is refused as a whole, whereas a changed party would replace the record.
TEST_F(MatchDocTest, TheCompanyOfAStoredRecordCannotChange)
{
    auto d = Make(QStringLiteral("RC"));
    const double id = SaveNew(*d, {{"Acme", "100", "t", "North"}});
    d->LoadRecord(id);
    SetLine(*d, 1, "company", QStringLiteral("South"));
    EXPECT_EQ(Save(*d), QStringLiteral("Cannot change company name"));
    EXPECT_EQ(fx.Value(QStringLiteral("select companyname from MTMAIN")).toString(), QStringLiteral("North"));
}

TEST_F(MatchDocTest, NamesAndGroupNumbersFromDataAreBound)
{
    // A parent transid with a quote is written and read back as data.
    fx.Exec(QStringLiteral("Alter table MATCHDEF add ParentTransid Text(5)"));
    fx.Exec(QStringLiteral("update MATCHDEF set ParentTransid = :p"), {{"p", QStringLiteral("R'C")}});
    auto d = Make(QStringLiteral("RC"));
    EXPECT_EQ(Matcher(*d).ParentTransid, QStringLiteral("R'C"));
    const double id = SaveNew(*d, {{"Acme", "100"}});
    EXPECT_EQ(fx.Value(QStringLiteral("select transid from MTMAIN")).toString(), QStringLiteral("R'C"));
    d->LoadRecord(id);
    // A full set of entries for exactly one record shows that the load found the record under the
    // same transid with the quote in it that the save had written.
    EXPECT_EQ(Matcher(*d).Entries.size(), Matcher(*d).MatchFields.size());

    // Group numbers that are text match no group.
    AddLaterOrder(100);
    TMatchDoc &m = Matcher(*d);
    // Group numbers are held as text. Placed in the statement as they are, the first would match
    // each record in the table and the second would break the SQL; bound as values, they match
    // nothing.
    m.RowGroupNumbers = QStringList{QStringLiteral("0 or 1=1"), QStringLiteral("x'")};
    EXPECT_FALSE(m.GroupHasLaterOrders());
    // The group of record 99, which has order 2 in it, so the same question is now answered with
    // yes.
    m.RowGroupNumbers = QStringList{fx.Value(QStringLiteral("select groupno from MTMAIN where MTMAINid = 99")).toString()};
    EXPECT_TRUE(m.GroupHasLaterOrders());
}

// Uses the store's switches for failing posts and deletes to play a locked table, with three
// attempts allowed per operation. Two failures are overcome by the third attempt; four are too
// many, and the error ends the save.
TEST_F(MatchDocTest, LockedRecordsAreRetriedAndTheLastFailureReachesTheCaller)
{
    auto d = Make(QStringLiteral("RC"));
    QStringList status;
    d->Store->StatusPanel = [&](const QString &s) { status << s; };
    StoreLimits().Attempts = 3;
    Fill(*d, {{"Acme", "100"}});
    // The match record's post fails twice as a locked table would, then goes through.
    d->Matches[0].Matcher->TraceHook = [&](const QString &line) {
        if (line.startsWith(QStringLiteral("# 2#as new record")))
            StoreLimits().FailNextPosts = 2;
    };
    EXPECT_EQ(Save(*d), QString());
    EXPECT_EQ(Records(), QStringList{QStringLiteral("501 100/1")});
    EXPECT_TRUE(status.contains(QStringLiteral("Getting lock for MTMAIN 2")));

    const double id = fx.Value(QStringLiteral("select max(RCMAINid) from RCMAIN")).toDouble();
    d->ResetDocument();
    d->LoadRecord(id);
    // A changed party makes the save delete the old match record, and that delete is the one meant
    // to fail.
    SetLine(*d, 1, "party", QStringLiteral("O'Brien & Co"));
    StoreLimits().FailNextDeletes = 4; // more than the attempts: the error reaches the save
    EXPECT_EQ(Save(*d), QStringLiteral("database table is locked: MTMAIN"));
    EXPECT_EQ(Records(), QStringList{QStringLiteral("501 100/1")});
}

} // namespace

namespace {

TEST_F(MatchDocTest, TheDefinitionGivesTheFieldsTheirSources)
{
    // Makes a new document on each call, because the definition rows change between the two calls.
    // A field is written as name<source, type, then "key" and the decimals if it has them:
    // "amount<amount n 2" has two decimals, "billdate< d" no source.
    auto fields = [&] {
        auto d = Make(QStringLiteral("RC"));
        const TMatchDoc &m = Matcher(*d);
        EXPECT_EQ(m.MatchTable, QStringLiteral("MTMAIN"));
        EXPECT_EQ(m.SQLText, QStringLiteral("select * from MTMAIN"));
        EXPECT_EQ(m.MatchFrameNo, 2);
        EXPECT_EQ(m.ParentTransid, QStringLiteral("RC")) << "no ParentTransid column: the type";
        EXPECT_EQ(m.ParentMatchDefId, 7) << "no ParentMatchDefId column: the definition";
        QStringList out;
        for (const TMatchFields &f : m.MatchFields)
            out << QStringLiteral("%1<%2 %3%4%5").arg(f.Name, f.MatchSource, f.FieldType, f.IsKey ? QStringLiteral(" key") : QString())
                       .arg(f.Decimals ? QStringLiteral(" ") + QString::number(f.Decimals) : QString());
        return out.join(u',');
    };
    EXPECT_EQ(fields(), QStringLiteral("parentdocid< n,groupno< n,grouporder< n,fullyadjusted< c,matchdate< d,"
                                       "billdate<docdate d,party<party c key,amount<amount n 2,adjustedvalue< n 2,"
                                       "companyname<company c"));

    // Without MATCHRELATION rows the sources are the fields' own match sources.
    fx.Exec(QStringLiteral("delete from MATCHRELATION"));
    fx.Exec(QStringLiteral("Alter table [PARAMETERS] add matchsource Text(64)"));
    fx.Exec(QStringLiteral("update [PARAMETERS] set matchsource = 'amount' where transid = 'MT' and name = 'amount'"));
    EXPECT_EQ(fields(), QStringLiteral("parentdocid< n,groupno< n,grouporder< n,fullyadjusted< c,matchdate< d,"
                                       "billdate< d,party< c key,amount<amount n 2,adjustedvalue< n 2,companyname< c"));
}

TEST_F(MatchDocTest, ARecordWhoseKeyNamesNoSourceRowStillLoads)
{
    auto d = Make(QStringLiteral("RC"));
    const double id = SaveNew(*d, {{"Acme", "100"}});
    // No party has the key 999. The names are joined into the load here, and a plain inner join
    // would lose the record; it has to come back complete, with an empty name and its key kept, so
    // that the save still knows of it.
    fx.Exec(QStringLiteral("update MTMAIN set party = 999"));
    d->LoadRecord(id);
    const TMatchDoc &m = Matcher(*d);
    ASSERT_EQ(m.Entries.size(), m.MatchFields.size());
    const auto party = std::find_if(m.Entries.begin(), m.Entries.end(),
                                    [](const TMatchSaveFields &e) { return e.FieldName == u"party"; });
    EXPECT_EQ(party->Value, QString());
    EXPECT_EQ(party->IdValue, 999);
}

// Takes the steps of a save one by one, without SaveDocument, to repeat them after a rollback. The
// second run has to behave like a first one and leave a single record.
TEST_F(MatchDocTest, EntriesPutBackAfterARollbackSaveAgainAsOneSave)
{
    auto d = Make(QStringLiteral("RC"));
    TMatchDoc &m = Matcher(*d);
    Fill(*d, {{"Acme", "100"}});
    ASSERT_TRUE(d->Validator->Validate());
    // Both snapshots are taken after the validation and before the first write. A rollback undoes
    // the database only; the store and the map would go on holding what the first run left in
    // memory, which is why both are put back before the second.
    const TStoreSnapshot store = d->Store->Snapshot();
    const TMatchSnapshot before = m.Snapshot();
    {
        TransactionGuard tx(fx.Db());
        d->Store->Save();
        ASSERT_TRUE(m.ValidateRow(1, false));
        m.Save();
    } // rolled back, as after a failed "aftersave"
    d->Store->Restore(store);
    m.Restore(before);
    TransactionGuard tx(fx.Db());
    d->Store->Save();
    ASSERT_TRUE(m.ValidateRow(1, false));
    m.Save();
    tx.Commit();
    EXPECT_EQ(Records(), QStringList{QStringLiteral("501 100/1")});
}

} // namespace

namespace {

TEST_F(MatchDocTest, ARowTheValidationDropsTakesItsRecordsAlong)
{
    auto d = Make(QStringLiteral("RC"));
    const double id = SaveNew(*d, {{"Acme", "1"}, {"Acme", "2"}, {"O'Brien & Co", "3"}});
    d->LoadRecord(id);
    // With its four fields emptied, row 2 counts as blank and the validation drops it during the
    // save. Its record of 2 has to go along, while the record of 3 stays with its line, which
    // moves up to row 2.
    for (const char *field : {"party", "amount", "adjust", "company"})
        SetLine(*d, 2, field, QString());
    EXPECT_EQ(Save(*d), QString());
    EXPECT_EQ(fx.Count(QStringLiteral("RCDTL")), 2);
    EXPECT_EQ(Records(), (QStringList{QStringLiteral("501 1/1"), QStringLiteral("502 3/1")}));
}

} // namespace

namespace {

// Checks which edits make the stored records of a row void. A new amount of the same sign does
// not; another party, another sign or a control source switched off does, each with a flag of its
// own.
TEST_F(MatchDocTest, ARowsEntriesAreDroppedWhenItsIdSignOrControlChanges)
{
    auto d = Make(QStringLiteral("RC"));
    const double id = SaveNew(*d, {{"Acme", "100"}, {"Acme", "30"}});
    const struct
    {
        const char *why;
        std::function<void(TDbCall &)> change;
        bool idChanged, signChanged, controlOff;
    } cases[] = {
        {"nothing changed", [](TDbCall &) {}, false, false, false},
        {"another amount of the same sign", [](TDbCall &d) { SetLine(d, 1, "amount", QStringLiteral("120")); }, false, false, false},
        {"another party", [](TDbCall &d) { SetLine(d, 1, "party", QStringLiteral("O'Brien & Co")); }, true, false, false},
        {"the amount's sign", [](TDbCall &d) { SetLine(d, 1, "amount", QStringLiteral("-100")); }, false, true, false},
        {"a control source switched off since it was stored",
         [](TDbCall &d) {
             // The fixture's map has no match field fed by the control field, so this case adds
             // one, with an entry whose old value "t" has become "f". Without such a field,
             // switching the control off leaves the records in place, as the control field's own
             // test shows.
             TMatchDoc &m = *d.Matches[0].Matcher;
             TMatchFields flag;
             flag.Name = QStringLiteral("flag");
             flag.MatchSource = QStringLiteral("adjust");
             flag.FieldType = QStringLiteral("c");
             m.MatchFields.push_back(flag);
             TMatchSaveFields e;
             e.FieldName = flag.Name;
             e.TableName = QStringLiteral("MTMAIN");
             e.EntryNo = e.Row = 1;
             e.Value = QStringLiteral("f");
             e.OldValue = QStringLiteral("t");
             m.Entries.push_back(e);
         },
         false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // A new document per case, since collecting alters the entries and the flags. Nothing is
        // saved in the loop, so each case starts from the same stored records of 100 and 30.
        auto fresh = Make(QStringLiteral("RC"));
        fresh->LoadRecord(id);
        c.change(*fresh);
        TMatchDoc &m = Matcher(*fresh);
        m.CollectRow(1);
        EXPECT_EQ(m.IdChanged, c.idChanged);
        EXPECT_EQ(m.SignChanged, c.signChanged);
        EXPECT_EQ(m.ControlSwitchedOff, c.controlOff);
        const bool dropped = c.idChanged || c.signChanged || c.controlOff;
        EXPECT_EQ(std::count_if(m.Entries.begin(), m.Entries.end(), [](const TMatchSaveFields &e) { return e.Row == 1; }) == 0,
                  dropped);
        EXPECT_EQ(std::count_if(m.Entries.begin(), m.Entries.end(), [](const TMatchSaveFields &e) { return e.Row == 2; }), 10)
            << "the later row keeps its number";
    }

    // Through a save: the row's record with the old sign goes, one with the new sign comes.
    d->LoadRecord(id);
    SetLine(*d, 1, "amount", QStringLiteral("-100"));
    EXPECT_EQ(Save(*d), QString());
    EXPECT_EQ(Records(), (QStringList{QStringLiteral("501 -100/1"), QStringLiteral("501 30/1")}));
}

TEST_F(MatchDocTest, CollectingReadsTheScreenUnlessTheStoreIsToBeRead)
{
    auto d = Make(QStringLiteral("RC"));
    Fill(*d, {{"Acme", "100", "t", "North"}, {"Acme", "60", "t", "South"}});
    TMatchDoc &m = Matcher(*d);
    QStringList asked;
    // Stands in for the screen: it notes which field is asked for at which row, returns the text
    // and hands the key back through the reference. Only the party gets a key.
    m.ScreenValue = [&](const QString &name, int row, double &idValue) {
        asked << QStringLiteral("%1@%2").arg(name).arg(row);
        idValue = name == u"party" ? 502 : 0;
        return QStringLiteral("screen ") + name;
    };
    auto value = [&](const char *field) {
        const TMatchFields &f = m.MatchFields[size_t(m.FieldIndex(QString::fromLatin1(field)))];
        return QStringLiteral("%1 #%2").arg(f.Value).arg(qint64(f.IdValue));
    };
    // Chooses the source of the collected values. Off, they come from ScreenValue; on, from the
    // store, although the hook is still set.
    m.ReadFromStore = false;
    m.CollectRow(2);
    EXPECT_TRUE(asked.contains(QStringLiteral("amount@2")));
    EXPECT_EQ(value("party"), QStringLiteral("screen party #502"));
    m.ReadFromStore = true;
    m.CollectRow(2);
    EXPECT_EQ(value("amount"), QStringLiteral("60 #0"));
    EXPECT_EQ(value("companyname"), QStringLiteral("South #0"));
    EXPECT_EQ(value("billdate"), QStringLiteral("20/12/2026 #0")) << "a header field is read at row 1";
    EXPECT_EQ(value("parentdocid"), QStringLiteral("2 #0")) << "without a source: the row number";

    // A suggestive field keeps the value it once collected.
    m.MatchFields[size_t(m.FieldIndex(QStringLiteral("companyname")))].Suggestive = true;
    m.CollectRow(1);
    EXPECT_EQ(value("companyname"), QStringLiteral("South #0"));
    EXPECT_EQ(value("amount"), QStringLiteral("100 #0"));
}

// Moves a record of another document into a new group through GroupChanges, which the save carries
// out along with its own work.
TEST_F(MatchDocTest, RegroupedRecordsBecomeTheFirstOfTheirNewGroup)
{
    auto d = Make(QStringLiteral("RC"));
    const double id = SaveNew(*d, {{"Acme", "100"}});
    AddLaterOrder(100, 3);
    fx.Exec(QStringLiteral("update MTMAIN set billdate = '2026-11-30' where MTMAINid = 99"));
    d->LoadRecord(id);
    SetLine(*d, 1, "docno", QStringLiteral("R1a"));
    // Neither the 2 nor 01/12/2026 reaches the record. It was order 3, becomes order 1 of group
    // 4711, and gets its match date from its own date field billdate, set to 2026-11-30 above.
    Matcher(*d).GroupChanges << TMatchGroupChange{99, QStringLiteral("4711"), 2, QStringLiteral("01/12/2026")};
    EXPECT_EQ(Save(*d), QString());
    const QVariantMap r = fx.Rows(QStringLiteral("select * from MTMAIN where MTMAINid = 99"))[0];
    EXPECT_EQ(r.value("grouporder").toInt(), 1);
    EXPECT_EQ(r.value("groupno").toLongLong(), 4711);
    EXPECT_EQ(r.value("matchdate").toString(), QStringLiteral("2026-11-30")) << "the record's own date";
}

} // namespace
