// TestSQL and its steps over a company's tables and a document's design objects: the dynamic parts, the clean
// text, the parameter scan, the field look-up with its messages, the sample values by type, and the refusal of
// anything but one SELECT, which is never executed.
#include "repository/tests/SQLBuilderTestFixture.h"

#include "designer/DesignObjects.h"
#include "platform/Clock.h"
#include "platform/SqlDialect.h"
#include "repository/uInputSQL.h"

namespace {

// These steps are free functions on plain strings, so no fixture or database is needed.
TEST(InputSQLSteps, DynamicPartsCleaningAndTheParameterScan)
{
    bool ok = false;
    // Each braced part becomes " AND 1=1 " with its own blanks, and the blanks outside the braces
    // stay. That is why two blanks stand before the first replacement and three before the second.
    EXPECT_EQ(StripDynamicParts(QStringLiteral("SELECT * FROM T WHERE 1=1 {AND A=:A} {AND B=:B}"), &ok),
              "SELECT * FROM T WHERE 1=1  AND 1=1   AND 1=1 ");
    EXPECT_TRUE(ok);
    // The flag is still true from the call before, so a false here can only come from this call.
    StripDynamicParts(QStringLiteral("SELECT * FROM T {AND A=:A} {AND B=:B"), &ok);
    EXPECT_FALSE(ok) << "a \"{\" without a \"}\" after it";

    // With true the text is also put in upper case. The braces go but their content stays, unlike
    // in StripDynamicParts.
    EXPECT_EQ(CleanSQL(QStringLiteral("  select a\r\nfrom t\nwhere {x}  "), true), "SELECT A FROM T WHERE X")
        << "every line end, with or without a carriage return, is one blank";
    // A lone carriage return also becomes one blank, and false keeps the letter case.
    EXPECT_EQ(CleanSQL(QStringLiteral("select a\rfrom t"), false), "select a from t");

    struct Case
    {
        const char *sql;
        QStringList names;
    };
    // Names are expected without the colon and in order of appearance. Commas, brackets and
    // arithmetic signs end a name, so ":X+:Y" gives X and Y.
    const Case cases[] = {
        {"SELECT * FROM T WHERE A = :CODE", {"CODE"}},
        {"SELECT * FROM T WHERE A IN (:A,:B)", {"A", "B"}},   // a parameter right after a delimiter is found
        {"SELECT :X+:Y-:Z*:W/:V FROM DUAL", {"X", "Y", "Z", "W", "V"}},
        {"SELECT * FROM T WHERE A=:P)", {"P"}},
        {"SELECT * FROM T", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ScanParameters(QString::fromLatin1(c.sql)), c.names) << c.sql;
}

TEST(InputSQLSteps, OnlyOneSelectPasses)
{
    // A semicolon inside a quoted text, a bracketed name or a comment does not end the statement,
    // and one at the very end is accepted. Empty text fails here, although TestSQL answers "" for
    // it.
    const struct
    {
        const char *sql;
        bool passes;
    } cases[] = {
        {"SELECT * FROM so1", true},
        {"  select 1 from DUAL;  ", true},
        {"(SELECT 1 FROM DUAL)", true},
        {"SELECT ';DELETE FROM so1' FROM DUAL", true},
        {"SELECT [a;b] FROM DUAL", true},
        {"SELECT 1 FROM DUAL -- ; DELETE\n", true},
        {"DELETE FROM so1", false},
        {"UPDATE so1 SET CODE = 'x'", false},
        {"INSERT INTO so1 (so1id) VALUES (3)", false},
        {"DROP TABLE so1", false},
        {"WITH x AS (SELECT 1) DELETE FROM so1", false},
        {"SELECT 1 FROM DUAL; DELETE FROM so1", false},
        {"SELECT 1 FROM DUAL /* x */ ; DROP TABLE so1", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CheckSelectOnly(QString::fromLatin1(c.sql)).isEmpty(), c.passes) << c.sql;
}

// Wires one container and four fields, all members of the fixture, into a tester by address. The
// names the tester reports as invalid are collected in a list.
class InputSQLTest : public SQLBuilderFixture
{
protected:
    void SetUp() override
    {
        SQLBuilderFixture::SetUp();
        code.DataType = QStringLiteral("Character");
        qty.DataType = QStringLiteral("Numeric");
        vdate.DataType = QStringLiteral("Date");
        party.DataType = QStringLiteral("Numeric");
        // Numeric and a source key at once, so the sample value test can see that the source key
        // decides the type.
        party.SourceKey = QStringLiteral("true");
        // The container is in the list as well, so the look-up has to tell it from a field when
        // :CODE2 is asked for.
        tester.Objects = {&frame, &code, &qty, &vdate, &party};
        tester.Query = &query;
        tester.OnInvalidField = [this](const QString &name) { invalid << name; };
        Clock::setFixed(QDateTime(QDate(2026, 3, 14), QTime(9, 30)));
    }
    void TearDown() override
    {
        Clock::reset();
        SQLBuilderFixture::TearDown();
    }

    TDesignerFrame frame{QStringLiteral("CODE2")};
    TDesignerField code{QStringLiteral("CODE")};
    TDesignerField qty{QStringLiteral("Qty")};
    TDesignerField vdate{QStringLiteral("VDATE")};
    TDesignerField party{QStringLiteral("PARTY")};
    // Constructed together with the fixture, before SetUp has run; it is handed only a database
    // name here and is opened later, through the tester.
    TQuery query{nullptr, TSQLBuilder::DesignDatabase()};
    TSQLTester tester;
    QStringList invalid;
};

TEST_F(InputSQLTest, EmptyTextsPassWithoutATest)
{
    // A null text and one of blanks and a line end both answer "", with no query opened and no
    // dialog shown.
    EXPECT_EQ(tester.TestSQL(QString()), "");
    EXPECT_EQ(tester.TestSQL(QStringLiteral("  \n ")), "");
    EXPECT_FALSE(query.Active());
    EXPECT_TRUE(m_dialogs.texts().isEmpty());
}

TEST_F(InputSQLTest, ProblemsAreShownAndAnsweredWithP)
{
    // The lower-case :code finds the field CODE, so NOSUCH is the only name reported.
    EXPECT_EQ(tester.TestSQL(QStringLiteral("SELECT * FROM so1 WHERE CODE = :code AND QTY > :NOSUCH")), "P");
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Invalid Field Name :NOSUCH"});
    EXPECT_EQ(invalid, QStringList{"NOSUCH"});
    EXPECT_EQ(tester.TestSQL(QStringLiteral("SELECT * FROM so1 WHERE CODE = :CODE2")), "P")
        << "a data container of that name is no field";
    // Drops the messages of both calls above, so the next check sees the brace message alone.
    m_dialogs.clear();
    EXPECT_EQ(tester.TestSQL(QStringLiteral("SELECT * FROM so1 WHERE 1=1 {AND CODE = :CODE")), "P");
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Please check dynamic part of the SQL."});
    EXPECT_FALSE(query.Active()) << "nothing was opened";
}

TEST_F(InputSQLTest, SampleValuesByTheFieldsTypes)
{
    // Four fields are used in five places. :NOSUCH stands only inside braces, so it is gone before
    // names are looked up and the statement still passes.
    const QString answer = tester.TestSQL(QStringLiteral(
        "SELECT :CODE AS C, :QTY AS N,\n:VDATE AS D, :PARTY AS P, :code AS C2 FROM DUAL WHERE 1=1 {AND x = :NOSUCH}"));
    ASSERT_EQ(answer, "") << answer.toStdString();
    // An entry is the type letter followed by the upper-case name, so VDATE gives "DVDATE". There
    // is one entry for each occurrence, which is why CCODE appears twice.
    EXPECT_EQ(tester.ParamTypes, (QStringList{"CCODE", "NQTY", "DVDATE", "CPARTY", "CCODE"}))
        << "the dynamic part's parameter is neither looked up nor given a value";
    EXPECT_EQ(query.FieldByName(QStringLiteral("C")).AsString(), "1");
    EXPECT_EQ(query.FieldByName(QStringLiteral("N")).AsString(), "200010");
    EXPECT_EQ(query.FieldByName(QStringLiteral("D")).AsString(), SqlDialect::IsoDate(QDate(2026, 3, 14)))
        << "today's date from the program's clock";
    EXPECT_EQ(query.FieldByName(QStringLiteral("P")).AsString(), "1") << "a source-key field is tested as text";
    EXPECT_EQ(query.FieldByName(QStringLiteral("C2")).AsString(), "1");

    // The list starts afresh with each tested statement: two entries here, not seven.
    ASSERT_EQ(tester.TestSQL(QStringLiteral("SELECT CODE FROM so1 WHERE QTY IN (:QTY,:CODE)")), "");
    EXPECT_EQ(tester.ParamTypes, (QStringList{"NQTY", "CCODE"})) << "two parameters with only a comma between";
    EXPECT_TRUE(m_dialogs.texts().isEmpty());
}

TEST_F(InputSQLTest, FailingSelectAnswersTheDatabasesMessage)
{
    // This is a single SELECT without parameters, so it gets past the earlier checks and fails
    // only in the database. The answer is then the database's text instead of "P".
    const QString answer = tester.TestSQL(QStringLiteral("SELECT NOSUCHCOLUMN FROM so1"));
    EXPECT_NE(answer, "");
    EXPECT_NE(answer, "P");
    EXPECT_TRUE(answer.contains("NOSUCHCOLUMN", Qt::CaseInsensitive)) << answer.toStdString();
    EXPECT_FALSE(m_db->InTransaction()) << "the test's transaction is over";
}

TEST_F(InputSQLTest, AnythingButOneSelectIsRefusedAndNeverRun)
{
    // Taken once before the loop, so a change made by any of the statements would also show in the
    // rounds after it.
    const QStringList before = Dump(QStringLiteral("so1"));
    for (const char *sql : {"DELETE FROM so1", "UPDATE so1 SET CODE = :CODE", "SELECT * FROM so1; DELETE FROM so1",
                            "WITH x AS (SELECT 1) DELETE FROM so1", "INSERT INTO so1 (so1id) VALUES (:QTY)",
                            "DROP TABLE so1"}) {
        // The parameters :CODE and :QTY name existing fields, so those statements are refused for
        // their kind and not for an unknown name.
        EXPECT_EQ(tester.TestSQL(QString::fromLatin1(sql)), SelectOnlyMessage) << sql;
        EXPECT_EQ(Dump(QStringLiteral("so1")), before) << sql;
    }
    EXPECT_FALSE(m_db->InTransaction());
}

} // namespace
