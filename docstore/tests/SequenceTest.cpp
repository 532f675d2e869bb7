// Numbering sequences of autogenerate fields on a real company: the numbers a save hands out, peeks, kept and
// edited numbers, the prefix in use, and the sequence table's contention.
#include "docstore/tests/DocTypeFixture.h"
#include "docstore/uStoreData.h"
#include "platform/Exception.h"
#include "platform/TransactionGuard.h"

#include <gtest/gtest.h>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

class SequenceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StoreLimits() = TStoreLimits();
        StoreLimits().PauseMs = 0;
        DocTypeFixture::Type t;
        t.transId = QStringLiteral("SQ");
        t.trackChanges = false;
        DocTypeFixture::Frame head{QStringLiteral("Head"), QStringLiteral("SQMAIN"), false, 0, true, {}};
        DocTypeFixture::Field docno{QStringLiteral("docno"), u'c', 20};
        docno.mode = QStringLiteral("AutoGenerate");
        head.fields = {docno, {QStringLiteral("remarks"), u'c', 40}};
        t.frames = {head};
        fx.WriteType(t);
        fx.CreateTables(t);
    }
    void TearDown() override { StoreLimits() = TStoreLimits(); }

    std::unique_ptr<TStoreData> NewStore()
    {
        auto s = fx.MakeStore(QStringLiteral("SQ"));
        s->TraceHook = [this](const QString &line) { trace << line; };
        s->StatusPanel = [this](const QString &line) { status << line; };
        return s;
    }
    // A new document with that docno, saved and committed; answers its record id.
    double SaveNew(TStoreData &s, const QString &docno = QString(), bool keep = false)
    {
        s.StoreFieldByName(QStringLiteral("docno"), 1, docno);
        s.StoreFieldByName(QStringLiteral("remarks"), 1, QStringLiteral("r"));
        if (keep)
            s.KeepSequenceValue(QStringLiteral("DOCNO"));
        return fx.SaveCommitted(s);
    }
    QString StoredNo(double id)
    {
        return fx.Value(QStringLiteral("select docno from SQMAIN where SQMAINid = :i"), {{"i", id}}).toString();
    }
    qint64 LastNo(const QString &prefix)
    {
        return fx.Value(QStringLiteral("select LastNo from SEQUENCE where Prefix = :p"), {{"p", prefix}}).toLongLong();
    }
    QString Active(const QString &prefix)
    {
        return fx.Value(QStringLiteral("select ActiveSequence from SEQUENCE where Prefix = :p"), {{"p", prefix}}).toString();
    }

    DocTypeFixture fx;
    QStringList trace, status;
};

TEST_F(SequenceTest, NumbersArePrefixAndSixDigitsNeverCut)
{
    struct Case
    {
        qint64 lastNo;
        const char *expected;
    } cases[] = {{7, "A000007"}, {42, "A000042"}, {999999, "A999999"}, {1234567, "A1234567"}};
    for (const Case &c : cases) {
        fx.Exec(QStringLiteral("delete from SEQUENCE"));
        fx.AddSequence(QStringLiteral("SQ"), QStringLiteral("docno"), QStringLiteral("A"), c.lastNo, true);
        auto s = NewStore();
        EXPECT_EQ(s->GetNextSequenceNo(QStringLiteral("docno"), true), c.expected);
        EXPECT_EQ(s->GetNextSequenceNo(QStringLiteral("DocNo"), true), c.expected) << "a peek takes nothing";
        EXPECT_EQ(LastNo(QStringLiteral("A")), c.lastNo);
        const double id = SaveNew(*s);
        EXPECT_EQ(StoredNo(id), c.expected);
        EXPECT_EQ(LastNo(QStringLiteral("A")), c.lastNo + 1);
    }
}

TEST_F(SequenceTest, NewDocumentsNumberOnSaveEditedOnesKeepTheirNumber)
{
    fx.AddSequence(QStringLiteral("SQ"), QStringLiteral("docno"), QStringLiteral("INV"), 1, true);
    auto s = NewStore();
    const double first = SaveNew(*s, QStringLiteral("typed but not kept"));
    EXPECT_EQ(StoredNo(first), "INV000001");
    EXPECT_EQ(s->GetFieldValue(QStringLiteral("docno"), 1), "INV000001") << "read back into the record";

    // Saving the loaded document again, also with the number cleared, draws nothing.
    for (const QString &value : {QStringLiteral("INV000001"), QString()}) {
        auto e = NewStore();
        e->Load(first);
        e->StoreFieldByName(QStringLiteral("docno"), 1, value);
        TransactionGuard tx(fx.Db());
        e->Save();
        tx.Commit();
        EXPECT_EQ(StoredNo(first), value);
        EXPECT_EQ(LastNo(QStringLiteral("INV")), 2);
    }
    // A document whose field type has no sequence row gets an empty number, every time.
    fx.Exec(QStringLiteral("delete from SEQUENCE"));
    auto n = NewStore();
    EXPECT_EQ(n->GetNextSequenceNo(QStringLiteral("docno"), true), "");
    EXPECT_EQ(StoredNo(SaveNew(*n)), "");
    auto m = NewStore();
    EXPECT_NO_THROW(SaveNew(*m));
    // A field that is no autogenerate field has no number.
    EXPECT_EQ(m->GetNextSequenceNo(QStringLiteral("remarks"), false), "");
}

TEST_F(SequenceTest, KeptTypedNumbersStayUnlessTheTableHoldsThemAlready)
{
    fx.AddSequence(QStringLiteral("SQ"), QStringLiteral("docno"), QStringLiteral("K"), 5, true);
    auto s = NewStore();
    const double typed = SaveNew(*s, QStringLiteral("MANUAL-1"), true);
    EXPECT_EQ(StoredNo(typed), "MANUAL-1");
    EXPECT_EQ(LastNo(QStringLiteral("K")), 5);
    EXPECT_TRUE(s->KeptSequenceFields.isEmpty()) << "emptied after the save";

    auto again = NewStore();
    again->KeepSequenceValue(QStringLiteral("remarks")); // no autogenerate field: not kept
    EXPECT_TRUE(again->KeptSequenceFields.isEmpty());
    trace.clear();
    const double dup = SaveNew(*again, QStringLiteral("MANUAL-1"), true);
    EXPECT_EQ(StoredNo(dup), "K000005");
    EXPECT_TRUE(trace.contains(QStringLiteral("# 3#Changed value of docno")));
    EXPECT_TRUE(trace.contains(QStringLiteral("# 3#to K000005")));
    EXPECT_EQ(LastNo(QStringLiteral("K")), 6);
}

TEST_F(SequenceTest, SwitchingThePrefixInUse)
{
    fx.AddSequence(QStringLiteral("SQ"), QStringLiteral("docno"), QStringLiteral("F"), 10, true);
    fx.AddSequence(QStringLiteral("SQ"), QStringLiteral("docno"), QStringLiteral("T"), 20, false);
    auto s = NewStore();
    EXPECT_EQ(s->GetNextSequenceNo(QStringLiteral("docno"), true), "F000010");
    s->SetActiveSequence(QStringLiteral("SQ"), QStringLiteral("docno"), QStringLiteral("T"));
    EXPECT_EQ(Active(QStringLiteral("F")), "F");
    EXPECT_EQ(Active(QStringLiteral("T")), "T");
    EXPECT_EQ(StoredNo(SaveNew(*s)), "T000020");
    EXPECT_EQ(NewStore()->GetNextSequenceNo(QStringLiteral("docno"), true), "T000021") << "a new store reads the row in use";

    // Without a document type only this store's choice changes.
    auto o = NewStore();
    o->SetActiveSequence(QString(), QStringLiteral("docno"), QStringLiteral("F"));
    EXPECT_EQ(Active(QStringLiteral("F")), "F");
    EXPECT_EQ(Active(QStringLiteral("T")), "T");
    EXPECT_EQ(o->GetNextSequenceNo(QStringLiteral("docno"), true), "F000010");
    // An empty or unknown field changes nothing.
    o->SetActiveSequence(QStringLiteral("SQ"), QString(), QStringLiteral("T"));
    o->SetActiveSequence(QStringLiteral("SQ"), QStringLiteral("remarks"), QStringLiteral("T"));
    EXPECT_EQ(o->GetNextSequenceNo(QStringLiteral("docno"), true), "F000010");
    EXPECT_EQ(Active(QStringLiteral("T")), "T");
}

TEST_F(SequenceTest, ALockedSequenceTableFailsTheSaveAndLeavesNothing)
{
    fx.AddSequence(QStringLiteral("SQ"), QStringLiteral("docno"), QStringLiteral("L"), 3, true);
    auto s = NewStore();
    s->StoreFieldByName(QStringLiteral("docno"), 1, QString());
    StoreLimits().FailNextSequenceUpdates = 100;
    try {
        TransactionGuard tx(fx.Db());
        s->Save();
        tx.Commit();
        FAIL() << "saved";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), "Sequence table is locked. Please retry");
    }
    const QStringList locks = status.filter(QStringLiteral("Getting lock for Sequence table : "));
    EXPECT_EQ(locks.size(), 100);
    EXPECT_EQ(locks.value(0), "Getting lock for Sequence table : 1");
    EXPECT_EQ(locks.value(99), "Getting lock for Sequence table : 100");
    EXPECT_EQ(fx.Count(QStringLiteral("SQMAIN")), 0);
    EXPECT_EQ(LastNo(QStringLiteral("L")), 3);

    // 99 failures are retried: the hundredth attempt goes through.
    StoreLimits().FailNextSequenceUpdates = 99;
    EXPECT_EQ(s->GetNextSequenceNo(QStringLiteral("docno"), false), "L000003");
    EXPECT_EQ(LastNo(QStringLiteral("L")), 4);
}

TEST_F(SequenceTest, ATableHoldingTheNextFiftyNumbersGivesUp)
{
    fx.AddSequence(QStringLiteral("SQ"), QStringLiteral("docno"), QStringLiteral("U"), 1, true);
    for (int n = 1; n <= 50; ++n)
        fx.Exec(QStringLiteral("insert into SQMAIN (SQMAINid, docno) values (:i, :d)"),
                {{"i", 100 + n}, {"d", TStoreData::SequenceText(QStringLiteral("U"), QString::number(n))}});
    auto s = NewStore();
    try {
        SaveNew(*s);
        FAIL() << "saved";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), "Unable to get unique number. Please Save again");
    }
    EXPECT_EQ(fx.Count(QStringLiteral("SQMAIN")), 50);
    EXPECT_EQ(LastNo(QStringLiteral("U")), 1) << "the rollback gives the numbers back";

    // With the first ten taken, the save skips them.
    fx.Exec(QStringLiteral("delete from SQMAIN where SQMAINid > 110"));
    auto t = NewStore();
    EXPECT_EQ(StoredNo(SaveNew(*t)), "U000011");
}

TEST_F(SequenceTest, ARowAdvancedBetweenTheReadAndTheUpdateIsReadAgain)
{
    fx.AddSequence(QStringLiteral("SQ"), QStringLiteral("docno"), QStringLiteral("C"), 7, true);
    int calls = 0;
    StoreLimits().BeforeSequenceUpdate = [&] {
        // Another workstation takes 7 and 8 right after this one read 7.
        if (calls++ == 0)
            fx.Exec(QStringLiteral("update SEQUENCE set LastNo = 9"));
    };
    auto s = NewStore();
    const double id = SaveNew(*s);
    EXPECT_EQ(StoredNo(id), "C000009");
    EXPECT_EQ(LastNo(QStringLiteral("C")), 10);
    EXPECT_EQ(calls, 2);
}

// A save after a peek takes the row the peek read only while the row is as it was read: else it hands out what a
// save without the peek would.
TEST_F(SequenceTest, ASavedNumberIsThePeekedOneOnlyWhileItsRowIsAsPeeked)
{
    struct Case
    {
        const char *between; // what another workstation or the designer does between the peek and the save
        QString sql;
        bool noneInUse;      // no row was in use when the store was made (it takes the one in use then)
        QString number;      // the number saved
        QString prefix;      // and the row whose LastNo then is
        qint64 lastNo;
    };
    const Case cases[] = {
        {"nothing", QString(), false, "P000005", "P", 6},
        {"takes 5 to 7", "update SEQUENCE set LastNo = 8 where Prefix = 'P'", false, "P000008", "P", 9},
        // The store numbers from the prefix it was made with: no row has it any more.
        {"gives the row another prefix", "update SEQUENCE set Prefix = 'P/{1}' where Prefix = 'P'", false, "", "P/{1}", 5},
        {"puts the other row in use", "update SEQUENCE set ActiveSequence = case when Prefix = 'P' then 'F' else 'T' end",
         true, "R000030", "R", 31},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.between);
        fx.Exec(QStringLiteral("delete from SEQUENCE"));
        fx.Exec(QStringLiteral("delete from SQMAIN"));
        fx.AddSequence(QStringLiteral("SQ"), QStringLiteral("docno"), QStringLiteral("P"), 5, !c.noneInUse);
        fx.AddSequence(QStringLiteral("SQ"), QStringLiteral("docno"), QStringLiteral("R"), 30, false);
        auto s = NewStore();
        if (c.noneInUse)
            fx.Exec(QStringLiteral("update SEQUENCE set ActiveSequence = 'T' where Prefix = 'P'"));
        EXPECT_EQ(s->GetNextSequenceNo(QStringLiteral("docno"), true), "P000005");
        if (!c.sql.isEmpty())
            fx.Exec(c.sql);
        EXPECT_EQ(StoredNo(SaveNew(*s)), c.number);
        EXPECT_EQ(LastNo(c.prefix), c.lastNo);
        // A store made now numbers from the row in use.
        auto t = NewStore();
        EXPECT_EQ(StoredNo(SaveNew(*t)), TStoreData::SequenceText(c.prefix, QString::number(c.lastNo)));
    }
}

} // namespace
