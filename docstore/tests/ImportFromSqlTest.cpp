// Posting the rows of a query's result as documents of "DC": grouping, mapping, id columns, progress, and the
// two kinds of failure (an invalid group is skipped, a store error ends the run).
#include "docstore/tests/DbCallFixture.h"

#include "docstore/UImportFromSql.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"

namespace {

// Each test fills SRC through Row, posts a query over it with Post and reads back what reached
// DCMAIN and DCDTL. The importer gets its rows from the query object that the test opens, not from
// a statement of its own.
class ImportFromSqlTest : public DbCallFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, since everything below works through fx.
        DbCallFixture::SetUp();
        fx.Exec(QStringLiteral("Create Table SRC (seq Integer, grp Text(5), party Text(20), amount Double, item Text(20), "
                               "qty Double, DCMAINid Double, other Text(5))"));
        result = std::make_unique<TQuery>(nullptr, fx.DatabaseName);
        import.DataModule = &module;
        import.DatabaseName = fx.DatabaseName;
        import.TransactionDatabase = &fx.Db();
        import.ResultQuery = result.get();
        import.Progress = [this](int, int maximum, const QString &label) {
            // One label is kept per call, so the size of the list is the number of steps reported;
            // max keeps the maximum of the last call.
            labels << label;
            max = maximum;
        };
        import.SetTransId(QStringLiteral("DC"));
    }
    // The quantity repeats seq, so a line can be traced to its source row. The insert names no
    // columns, so its values must follow the column order of SRC, ending with the fixed 'zz' for
    // other.
    void Row(int seq, const char *grp, const char *party, const QVariant &amount, const char *item, double id = 0)
    {
        fx.Exec(QStringLiteral("insert into SRC values (:s, :g, :p, :a, :i, :q, :id, 'zz')"),
                {{"s", seq}, {"g", QString::fromLatin1(grp)}, {"p", QString::fromLatin1(party)}, {"a", amount},
                 {"i", QString::fromLatin1(item)}, {"q", seq}, {"id", id}});
    }
    // The default statement sorts by seq because grouping depends on which rows are neighbours.
    void Post(const QString &sql = QStringLiteral("select * from SRC order by seq"))
    {
        result->SetSQL(sql);
        import.PostQueryResult();
    }
    QList<QVariantMap> Documents()
    {
        // The left join keeps a document without lines in the list, with n = 0, because count
        // skips the NULL key of the missing line.
        return fx.Rows(QStringLiteral("select m.party, m.amount, count(d.DCDTLid) as n from DCMAIN m left join DCDTL d "
                                      "on d.DCMAINId = m.DCMAINid group by m.DCMAINid order by m.docno"));
    }

    // The importer holds plain pointers to module and result. Both are declared before it, so they
    // are destroyed after it.
    QObject module;
    std::unique_ptr<TQuery> result;
    TImportFromSql import;
    QStringList labels;
    int max = 0;
};

TEST_F(ImportFromSqlTest, ConsecutiveRowsOfAGroupMakeOneDocument)
{
    Row(1, "A", "Acme", 10, "bolt");
    Row(2, "A", "ignored", 99, "nut");
    Row(3, "B", "Beta", 20, "screw");
    Row(4, "A", "Acme", 30, "washer");
    import.GroupField = QStringLiteral("grp");
    Post();
    const QList<QVariantMap> docs = Documents();
    ASSERT_EQ(docs.size(), 3) << "A, A, B, A: the second A group is a document of its own";
    const struct { const char *party; double amount; int lines; } expected[] = {
        {"Acme", 10, 2}, {"Beta", 20, 1}, {"Acme", 30, 1}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(docs[i].value("party").toString(), QString::fromLatin1(expected[i].party)) << i;
        EXPECT_EQ(docs[i].value("amount").toDouble(), expected[i].amount) << i << ": the header from the first row";
        EXPECT_EQ(docs[i].value("n").toInt(), expected[i].lines) << i;
    }
    // Row 2 loses its party and amount to the first row of the group but still adds its own line,
    // with quantity 2.
    EXPECT_EQ(fx.Value(QStringLiteral("select qty from DCDTL where item = 'nut'")).toInt(), 2);
    EXPECT_EQ(import.RowsProcessed, 4);
    EXPECT_EQ(import.DocumentsPosted, 3);
    // Four rows of six definitions each: one step per definition and row.
    EXPECT_EQ(max, 24);
    EXPECT_EQ(labels.size(), 24);
    // The label counts the steps finished before the current one: the first is 0 of 24, the fourth
    // 3 of 24, or 12.50%.
    EXPECT_EQ(labels.value(0), QStringLiteral("0.00%"));
    EXPECT_EQ(labels.value(3), QStringLiteral("12.50%"));
    EXPECT_EQ(dialogs.texts(), QStringList());
}

TEST_F(ImportFromSqlTest, WithoutGroupFieldEveryRowIsADocument)
{
    // All five rows carry the same group value A, so the separate documents come from GroupField
    // being left unset.
    for (int i = 1; i <= 5; ++i)
        Row(i, "A", "Acme", i, "bolt");
    Post();
    const QList<QVariantMap> docs = Documents();
    ASSERT_EQ(docs.size(), 5);
    for (const QVariantMap &d : docs)
        EXPECT_EQ(d.value("n").toInt(), 1);
}

TEST_F(ImportFromSqlTest, ResultNumbersArePostedAsTheyAreStored)
{
    // Small amounts in plain digits, and no digit of a long one lost on the way into the document.
    fx.Exec(QStringLiteral("update [PARAMETERS] set Width = 20 where Transid = 'DC' and Name = 'amount'"));
    import.SetTransId(QStringLiteral("DC"));
    // Default number formatting with six significant digits would turn these into 5e-05 and
    // 1.23457e+13; the first tests the exponent, the second the lost digits.
    Row(1, "A", "Acme", 0.00005, "bolt");
    Row(2, "B", "Beta", 12345678901234.56, "nut");
    Row(3, "C", "Cord", -0.0000001, "nut");
    Post();
    QList<double> amounts;
    for (const QVariantMap &r : fx.Rows(QStringLiteral("select amount from DCMAIN order by docno")))
        amounts << r.value("amount").toDouble();
    EXPECT_EQ(amounts, (QList<double>{0.00005, 12345678901234.56, -0.0000001}));
    EXPECT_EQ(import.DocumentsPosted, 3);
}

TEST_F(ImportFromSqlTest, AnInvalidGroupIsSkippedWithItsMessage)
{
    Row(1, "A", "Acme", 10, "bolt");
    // The NULL amount is what makes this group invalid; the groups on either side are good and
    // must both arrive.
    Row(2, "B", "Beta", QVariant(), "nut");
    Row(3, "C", "Gamma", 30, "screw");
    import.GroupField = QStringLiteral("grp");
    Post();
    QStringList parties;
    for (const QVariantMap &d : Documents())
        parties << d.value("party").toString();
    EXPECT_EQ(parties, (QStringList{QStringLiteral("Acme"), QStringLiteral("Gamma")}));
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts()[0].startsWith(QStringLiteral("Transaction not saved. ")));
    EXPECT_GT(dialogs.texts()[0].size(), QStringLiteral("Transaction not saved. ").size()) << "with its text";
    // One line each for Acme and Gamma; the line of the rejected group is not left behind.
    EXPECT_EQ(fx.Count(QStringLiteral("DCDTL")), 2);
    EXPECT_EQ(import.DocumentsPosted, 3);
    EXPECT_EQ(import.DocumentsCommitted, 2) << "the rejected document was built, not saved";
}

TEST_F(ImportFromSqlTest, IdColumnsGiveTheRecordIdsAndAStoreErrorEndsTheRun)
{
    StoreLimits().Attempts = 1;
    Row(1, "A", "Acme", 10, "bolt", 7001);
    Row(2, "B", "Beta", 20, "nut", 7002);
    // Repeats the id of row 1 under another group, so the third document collides with a record
    // already saved. Row 4 is valid and shows by its absence that the run stopped.
    Row(3, "C", "Gamma", 30, "screw", 7001);
    Row(4, "D", "Delta", 40, "washer", 7004);
    import.GroupField = QStringLiteral("grp");
    EXPECT_THROW(Post(), Exception);
    const QList<QVariantMap> ids = fx.Rows(QStringLiteral("select DCMAINid, party from DCMAIN order by DCMAINid"));
    ASSERT_EQ(ids.size(), 2) << "the documents before the failing one stay, none after it is posted";
    EXPECT_EQ(ids[0].value("dcmainid").toDouble(), 7001);
    EXPECT_EQ(ids[1].value("dcmainid").toDouble(), 7002);
    EXPECT_EQ(fx.Count(QStringLiteral("DCDTL")), 2) << "nothing of the failing document is written";
    // The failure must also close the transaction of the failing document, or later work on this
    // connection would run inside it.
    EXPECT_FALSE(fx.Db().InTransaction());
}

TEST_F(ImportFromSqlTest, BadSetUpAndResultsGiveClearAnswers)
{
    Row(1, "A", "Acme", 10, "bolt");
    const struct
    {
        const char *sql;
        const char *message;
    } cases[] = {
        {"select other, seq from SRC", "No column of the result names a field of DC"},
        {"select nothing from nowhere", "Invalid SQL Statement :select nothing from nowhere"},
    };
    // The first statement opens but offers no column that DC knows; the second does not open at
    // all. Both must fail before a document is made, which the count after the loop checks.
    for (const auto &c : cases) {
        import.SQL = QString::fromLatin1(c.sql);
        try {
            Post(QString::fromLatin1(c.sql));
            ADD_FAILURE() << c.sql;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.message));
        }
    }
    EXPECT_EQ(fx.Count(QStringLiteral("DCMAIN")), 0);

    // Has neither a database nor a result query. SetTransId reports the database, while
    // PostQueryResult reports the missing query, so it looks at the query first.
    TImportFromSql unset;
    try {
        unset.SetTransId(QStringLiteral("DC"));
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Database Error"));
    }
    try {
        unset.PostQueryResult();
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Result Query is not set!"));
    }
}

} // namespace
