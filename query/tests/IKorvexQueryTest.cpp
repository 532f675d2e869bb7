// The engine run inside a document: SQL parameters, brace parts and the group list bound from the document's
// fields, the utility SQLs, the merge of a selected group and the grid left to the calling window.
#include "QueryFixture.h"

#include "platform/Exception.h"
#include "query/IDocumentFields.h"
#include "query/uIKorvexQuery.h"

#include <QHash>

// These tests run TIKorvexQuery over a small BILL table and read the outcome from the ResultGrid,
// the database and the engine's variables. SetUp connects the engine to the grid, to a
// RecordingFields that plays the document, and to a document row. A test then describes a view in
// memory, and Run saves it, names it to the engine by its caption and runs it, so a change to a
// view counts from the next Run on. One engine serves all runs of a test, so the group settings
// are assigned again before each run in the looped cases.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using Kind = IViewFixture::SqlKind;

// A document of named fields; every read is recorded with its row.
class RecordingFields : public IDocumentFields
{
public:
    // Keyed by the lower-case name; Set and GetFieldValue both lower the name, so the case used in
    // an SQL text does not matter.
    QHash<QString, TDocumentFieldValue> Values;
    QStringList Reads;

    // Text and number are stored independently and need not agree, which lets a test see which of
    // the two the engine bound.
    void Set(const QString &name, const QString &text, double number = 0, QChar type = u'c')
    {
        Values.insert(name.toLower(), {text, number, type});
    }
    // The read is recorded before the lookup, as "party@2" for field party and row 2, so a name
    // that was never set is recorded too and yields a default value.
    TDocumentFieldValue GetFieldValue(const QString &name, int row) override
    {
        Reads << name.toLower() + u'@' + QString::number(row);
        return Values.value(name.toLower());
    }
    void SetFieldValue(const QString &, int, const QString &) override {}
    void FireSql(const QString &, const QString &) override {}
};

class IKorvexQueryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        q.DatabaseName = IViewFixture::DatabaseName;
        q.SetGrid(&grid);
        q.DocManager = &doc;
        // A row other than 0, so that "party@2" among the recorded reads can only come from the
        // row given here.
        q.DocRow = 2;
        fx.Exec(QStringLiteral("CREATE TABLE BILL (BILLID Double, GROUPNO Double, PARTY Text(20), AMOUNT Double, "
                               "PARTYID Double)"));
        fx.Exec(QStringLiteral("CREATE TABLE LOG (A Text(20), B Double)"));
        const struct
        {
            int id, group;
            const char *party;
            double amount;
            int partyId;
        } bills[] = {{1, 0, "O'Hara", 50, 12}, {2, 3, "O'Hara", 70, 12}, {3, 7, "Lee", 20, 15}, {4, 9, "Lee", 90, 15}};
        for (const auto &b : bills)
            fx.Exec(QStringLiteral("INSERT INTO BILL VALUES (:i, :g, :p, :a, :pid)"),
                    {{"i", b.id}, {"g", b.group}, {"p", QString::fromLatin1(b.party)}, {"a", b.amount}, {"pid", b.partyId}});
        doc.Set(QStringLiteral("party"), QStringLiteral("O'Hara"));
        // The number is left at 0 while the text says 60. With AMOUNT > {minimum} the 50 of bill 1
        // must drop out, which happens with 60 but not with 0.
        doc.Set(QStringLiteral("minimum"), QStringLiteral("60"), 0, u'n');
        // Modelled on a pick-from-list field: the text is what is shown and 12 is the key. PARTYID
        // = 12 finds the O'Hara bills, the text would find none.
        doc.Set(QStringLiteral("partyid"), QStringLiteral("O'Hara & Sons"), 12, u'n');
    }
    IViewFixture::IView &View(const QString &sql)
    {
        // The counter gives each view of a test its own caption, because Run picks the view by
        // caption.
        IViewFixture::IView &v = fx.NewIView(QStringLiteral("Bills ") + QString::number(++m_views));
        TSQL &s = v.AddSql(QStringLiteral("Bills"), sql);
        v.AddColumn(QStringLiteral("billid"), QStringLiteral("Numeric"), &s);
        v.AddColumn(QStringLiteral("amount"), QStringLiteral("Numeric"), &s);
        return v;
    }
    void Run(IViewFixture::IView &v)
    {
        // Saving comes first: the engine is given just the caption and has to find the definition
        // in the database.
        fx.Save(v);
        q.SetQueryName(v.Report.Caption);
        q.RunQuery();
    }
    // The value rows as "billid|amount".
    QStringList Rows() const
    {
        QStringList out;
        // Starts below the heading rows and keeps the rows tagged "[v]", so total or heading rows
        // do not disturb the comparison.
        for (int r = grid.FixedRows(); r < grid.RowCount(); ++r)
            if (grid.Tag(r).contains(QLatin1String("[v]")))
                out << grid.Cell(1, r) + u'|' + grid.Cell(2, r);
        return out;
    }

    IViewFixture fx;
    ResultGrid grid;
    RecordingFields doc;
    TIKorvexQuery q;

private:
    int m_views = 0;
};

TEST_F(IKorvexQueryTest, ResultSqlsTakeTheDocumentsValuesAndTheGroupListAsBoundValues)
{
    const struct
    {
        const char *why;
        const char *groups;
        const char *sql;
        QStringList rows;
    } cases[] = {
        {"an empty group list is the list 0", "", "select * from BILL where GROUPNO in (:groupno) order by BILLID",
         {"1|50"}},
        {"each group number, upper-case IN and :gno", " 3, 7", "select * from BILL where GROUPNO IN ( :gno ) order by BILLID",
         {"2|70", "3|20"}},
        {"a second in-list and a join stay as written", "3,7,9",
         "select b.* from BILL b join (select BILLID as K from BILL where BILLID in (2, 4)) s on s.K = b.BILLID "
         "where b.GROUPNO in (:groupno) order by b.BILLID",
         {"2|70", "4|90"}},
        {"two brace parts both take their values, the quote bound", "",
         "select * from BILL where PARTY = {party} and AMOUNT > {minimum} order by BILLID", {"2|70"}},
        {"a brace part inside a literal", "", "select * from BILL where PARTY like '{party}%' order by BILLID",
         {"1|50", "2|70"}},
        {"a numeric pick-from-list field binds its key", "", "select * from BILL where PARTYID = :partyid and "
                                                             "AMOUNT < {minimum} order by BILLID",
         {"1|50"}},
        {"a parameter without a definition binds the field's text", "", "select * from BILL where PARTY = :party "
                                                                        "order by BILLID",
         {"1|50", "2|70"}},
    };
    for (const auto &c : cases) {
        IViewFixture::IView &v = View(QString::fromLatin1(c.sql));
        // partyid and minimum get a definition, party gets none on purpose: the last case relies
        // on that. In the join case groups 3, 7 and 9 admit bills 2, 3 and 4, and the untouched
        // inner list (2, 4) then removes bill 3.
        v.AddParameter(QStringLiteral("partyid"), QStringLiteral("Numeric"));
        v.AddParameter(QStringLiteral("minimum"), QStringLiteral("Numeric"));
        q.GroupNoList = QString::fromLatin1(c.groups);
        Run(v);
        EXPECT_EQ(Rows(), c.rows) << c.why;
        // The list 0 used for an empty string, or the numbers taken from " 3, 7", must not be
        // written back to the caller's property.
        EXPECT_EQ(q.GroupNoList, QString::fromLatin1(c.groups)) << c.why;
    }
    EXPECT_TRUE(doc.Reads.contains(QStringLiteral("party@2"))) << "the caller's document row is read";
    EXPECT_EQ(q.Evaluator().GetVariable(QStringLiteral("party")), "O'Hara") << "the parameter is a variable";
}

TEST_F(IKorvexQueryTest, AGroupListItemThatIsNoNumberIsRefusedBeforeAnythingRuns)
{
    IViewFixture::IView &v = View(QStringLiteral("select * from BILL where GROUPNO in (:groupno)"));
    // This insert would leave a row in LOG if the run got as far as its utility SQLs, so the count
    // of 0 below proves the refusal came earlier.
    v.AddSql(QStringLiteral("Log"), QStringLiteral("insert into LOG values ('ran', 1)"), Kind::Utility);
    q.GroupNoList = QStringLiteral("3 or 1=1");
    try {
        Run(v);
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "Invalid group number: 3 or 1=1");
    }
    EXPECT_EQ(fx.Rows(QStringLiteral("select count(*) from LOG")), QStringList{"0"});
}

TEST_F(IKorvexQueryTest, AUtilitySqlGetsEveryBracePartAndKeepsAnUnclosedRest)
{
    IViewFixture::IView &v = fx.NewIView(QStringLiteral("Logged"));
    v.AddParameter(QStringLiteral("partyid"), QStringLiteral("Numeric"));
    v.AddSql(QStringLiteral("Make"), QStringLiteral("create table NOTES (A Text(20), B Double)"), Kind::Utility);
    // The sum is 12 + 60 = 72: the key of partyid, which has a definition, plus the value of
    // minimum, which has none.
    v.AddSql(QStringLiteral("Both"), QStringLiteral("insert into NOTES values ({party}, {partyid} + {minimum})"), Kind::Utility);
    // The unclosed brace sits behind an SQL comment mark, so the statement still runs if the rest
    // is passed on unchanged. Its row has B = 1 and is therefore read before the 72.
    v.AddSql(QStringLiteral("Open"), QStringLiteral("insert into NOTES values ({party}, 1) -- {unclosed"), Kind::Utility);
    TSQL &s = v.AddSql(QStringLiteral("Read"), QStringLiteral("select A, B from NOTES order by B"));
    v.AddColumn(QStringLiteral("a"), QStringLiteral("Character"), &s);
    v.AddColumn(QStringLiteral("b"), QStringLiteral("Numeric"), &s);
    Run(v);
    EXPECT_EQ(Rows(), (QStringList{"O'Hara|1", "O'Hara|72"})) << "the numeric parameter's key, the other field's number";
}

TEST_F(IKorvexQueryTest, AMissingResultQueryIsReportedByItsId)
{
    IViewFixture::IView &v = View(QStringLiteral("select * from BILL"));
    fx.Save(v);
    q.SetQueryName(v.Report.Caption);
    // The view has a single SQL, so the first row is the id that the message must name.
    const QString id = fx.Rows(QStringLiteral("select QuerySQLid from QUERYSQL where QueryMasterid = :m"),
                               {{"m", double(q.QueryMasterId())}})
                           .value(0);
    try {
        q.BindParameters(); // before the run made its result queries
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "Query Not Found : " + id);
    }
}

TEST_F(IKorvexQueryTest, ARecordOfASelectedGroupEndsItsMergedRow)
{
    // One party, four records: the record of group 7 closes its row, the records before it merge into it.
    fx.Exec(QStringLiteral("UPDATE BILL SET PARTY = 'P'"));
    IViewFixture::IView &v = fx.NewIView(QStringLiteral("Grouped"));
    TSQL &s = v.AddSql(QStringLiteral("Bills"), QStringLiteral("select * from BILL order by BILLID"));
    TReportCol &party = v.AddColumn(QStringLiteral("party"), QStringLiteral("Character"), &s);
    v.AddColumn(QStringLiteral("groupno"), QStringLiteral("Numeric"), &s);
    v.AddColumn(QStringLiteral("amount"), QStringLiteral("Numeric"), &s);
    v.Report.GroupColumn = &party;
    // The records carry groups 0, 3, 7, 9 and amounts 50, 70, 20, 90. For "7" the first three
    // merge into 0+3+7 = 10 and 50+70+20 = 140, and the record after them stands alone as 9 and
    // 90. An empty list works as group 0, so the first record closes its row at once.
    const struct
    {
        const char *groups;
        QStringList rows;
    } cases[] = {
        {"", {"P|0|50", "P|19|180"}},
        {"7", {"P|10|140", "P|9|90"}},
        {"3,9", {"P|3|120", "P|16|110"}},
    };
    for (const auto &c : cases) {
        q.GroupNoList = QString::fromLatin1(c.groups);
        // Reset together with the list, so that no case starts with the selection state of the one
        // before.
        q.GroupSelected = false;
        Run(v);
        QStringList rows;
        for (int r = grid.FixedRows(); r < grid.RowCount(); ++r)
            if (grid.Tag(r).contains(QLatin1String("[v]")))
                rows << grid.Cell(1, r) + u'|' + grid.Cell(2, r) + u'|' + grid.Cell(3, r);
        EXPECT_EQ(rows, c.rows) << c.groups;
    }
    EXPECT_EQ(q.Evaluator().GetVariable(QStringLiteral("groupamount")), "110") << "the merged row's values";
}

TEST_F(IKorvexQueryTest, ADoubleClickNeitherDrillsDownNorMarks)
{
    IViewFixture::IView &v = View(QStringLiteral("select * from BILL order by BILLID"));
    // A double-click action and a next query are both set, so the silence checked below is not due
    // to a missing target.
    v.Report.OnDoubleClick = 1;
    v.Report.NextQueryName = QStringLiteral("elsewhere");
    Run(v);
    bool next = false;
    q.OnNextLevel = [&next] { next = true; };
    grid.SetCurrentCell(1, grid.FixedRows());
    q.GridDblClick();
    EXPECT_FALSE(next);
    EXPECT_EQ(grid.Mark(grid.FixedRows()), "");
}

} // namespace
