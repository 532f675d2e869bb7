// The data module's connect on real company files of a temporary installation: current values, the trace of a
// connect, the server clock, named work queries, the print fields, and companies the connect must refuse.
#include "foundation/CurrentValues.h"
#include "foundation/IPrintTemplateFiller.h"
#include "foundation/UPDM.h"
#include "foundation/uDebugForm.h"
#include "platform/Clock.h"
#include "platform/CompanyLock.h"
#include "platform/Exception.h"
#include "platform/Registry.h"
#include "platform/ScriptedDialogs.h"
#include "platform/TQuery.h"
#include "testing/TestInstallation.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// Every test works with one module, one ACME company and recorded dialogs. The current values, the
// clock and the trace are shared by the whole process, so the fixture puts them back after each
// test.
class PDMTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come before the module is made, because constructing a TPDM already sets
        // ProgramPath and KorvexPath in the current values.
        m_saved = Current();
        // Messages are collected in m_dialogs instead of waiting for a user. Tests compare texts()
        // to see what was shown, or that nothing was.
        m_dialogs.installAsService();
        m_company = m_inst.CreateCompany("ACME");
        m_pdm = std::make_unique<TPDM>();
    }
    void TearDown() override
    {
        // The module goes first, while the clock, the trace and the current values it works with
        // are still as the test left them. The saved values come last, so that nothing the earlier
        // steps change stays behind.
        m_pdm.reset();
        Clock::reset();
        TTraceProtocol::Instance().Reset();
        SetCurrent(m_saved);
    }

    // Runs one statement on a company file through a connection of its own.
    void Exec(const QString &file, const QString &sql, const QVariantMap &params = {})
    {
        // The query finds this connection by the name "Setup", so db must live until the statement
        // has run. It closes when the function returns and does not stay open beside the module's
        // own connection.
        auto db = m_inst.Connect(QStringLiteral("Setup"), file);
        TQuery q(nullptr, QStringLiteral("Setup"));
        q.SetSQL(sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            q.ParamByName(it.key()).SetValue(it.value());
        q.ExecSQL();
    }
    // The column name is put into the statement as text because a parameter can only stand for a
    // value, while the value itself is bound. There is no WHERE, so every row of CONTROL is
    // changed. Without a file the ACME company is meant.
    void SetControl(const QString &column, const QVariant &value, const QString &file = {})
    {
        Exec(file.isEmpty() ? m_company : file, QStringLiteral("UPDATE CONTROL SET %1 = :v").arg(column), {{"v", value}});
    }

    TestInstallation m_inst;
    ScriptedDialogs m_dialogs;
    QString m_company;
    std::unique_ptr<TPDM> m_pdm;
    CurrentValues m_saved;
};

// The installation root lies one folder above bin only when the last three folder names match, in
// any case. With the outermost of them absent, as in "x/Korvex/bin", or with a folder below bin,
// both paths are the working folder itself. Both end with a slash.
TEST_F(PDMTest, WorkingFolderGivesProgramPathAndInstallationRoot)
{
    struct Case
    {
        const char *why;
        QString folder;     // under a temporary folder
        QString programPath;
        QString korvexPath;
    };
    const Case cases[] = {
        {"the installation's bin folder", "x/Fennmark/Korvex/bin", "x/Fennmark/Korvex/bin/", "x/Fennmark/Korvex/"},
        {"any case of it", "x/FENNMARK/korvex/BIN", "x/FENNMARK/korvex/BIN/", "x/FENNMARK/korvex/"},
        {"another folder", "x/Korvex/bin", "x/Korvex/bin/", "x/Korvex/bin/"},
        {"a folder below bin is not bin", "x/Fennmark/Korvex/bin/sub", "x/Fennmark/Korvex/bin/sub/", "x/Fennmark/Korvex/bin/sub/"},
    };
    QTemporaryDir tmp;
    // A temporary folder may be reached through a symbolic link, while the working folder is
    // reported with links resolved. The canonical form makes the two comparable.
    const QString base = QFileInfo(tmp.path()).canonicalFilePath() + u'/';
    const QString saved = QDir::currentPath();
    // Releases the fixture's module, so that only one TPDM exists at a time while each pass makes
    // its own.
    m_pdm.reset();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_TRUE(QDir().mkpath(base + c.folder));
        ASSERT_TRUE(QDir::setCurrent(base + c.folder));
        // The constructor reads the working folder, so this has to stay below setCurrent.
        TPDM pdm;
        EXPECT_EQ(Current().ProgramPath, base + c.programPath);
        EXPECT_EQ(Current().KorvexPath, base + c.korvexPath);
        EXPECT_EQ(pdm.DatabaseName, "KorvexPDM");
    }
    // Later tests expect the old working folder, and the temporary one can't be removed on every
    // platform while it is still the current folder.
    QDir::setCurrent(saved);
}

// Each of the four dates is different or stands in a different role, so a start taken for an end,
// or one year for the other, would show. The flags are stored once as "t" and once as "T" to cover
// both cases of the letter.
TEST_F(PDMTest, ConnectLoadsTheCompanyDefaultsWhole)
{
    SetControl("siteno", 7);
    SetControl("millions", "t");
    SetControl("newgen", "T");
    SetControl("finyrst", QDate(2025, 4, 1));
    SetControl("finyred", QDate(2026, 3, 31));
    SetControl("afinyrst", QDate(2024, 4, 1));
    SetControl("afinyred", QDate(2025, 3, 31));
    SetControl("companyname", "Acme Traders");
    CurrentValues before = Current();
    // A leftover counter must not survive a connect: 55 goes back to 1. The user name set below it
    // must stay.
    before.TempIdCounter = 55;
    before.CurUserName = "anna";
    SetCurrent(before);

    ASSERT_TRUE(m_pdm->Connect("ACME", m_company));
    const CurrentValues &v = Current();
    EXPECT_EQ(v.SiteNo, 7);
    EXPECT_EQ(v.TempIdCounter, 1);
    EXPECT_TRUE(v.Millions);
    EXPECT_TRUE(v.NewGen);
    // The currency comes in two steps: CONTROL gives the base currency's id, here the new
    // company's own value 1, and the row of that id in CURRENCY gives the names and decimals
    // checked below.
    EXPECT_EQ(v.BaseCurrencyId, 1);
    EXPECT_EQ(v.MainCurr, "Rupees");
    EXPECT_EQ(v.SubCurr, "Paise");
    EXPECT_EQ(v.CurDecimal, 2);
    EXPECT_EQ(v.FinYrSt, QDate(2025, 4, 1));
    EXPECT_EQ(v.FinYrEd, QDate(2026, 3, 31));
    EXPECT_EQ(v.AFinYrSt, QDate(2024, 4, 1));
    EXPECT_EQ(v.AFinYrEd, QDate(2025, 3, 31));
    EXPECT_EQ(v.CompanyName, "Acme Traders");
    EXPECT_EQ(v.DbRep, "Db");
    EXPECT_EQ(v.CrRep, "Cr");
    EXPECT_EQ(v.CurUserName, "anna");        // not the connect's business
    EXPECT_TRUE(m_pdm->Control->Active());   // stays open for readers of other columns
    EXPECT_EQ(m_pdm->Control->FieldByName("verno").AsString(), "5.8");
    // Stops the test on a null pointer, which the next line would follow.
    ASSERT_NE(m_pdm->RecordLockQuery, nullptr);
    EXPECT_EQ(m_pdm->RecordLockQuery->SQL(), "SELECT * FROM RECORDLOCKS");
}

// All cases go through the same module, so each connect must also replace what the one before it
// left. The last two cases expect an empty currency name and 0 decimals although "Rupees" and 2
// were current until then.
TEST_F(PDMTest, SiteNumberNewGenAndCurrencyCases)
{
    struct Case
    {
        const char *why;
        QVariant siteno;
        std::optional<QString> newgen;   // nullopt: the column is dropped
        QVariant basecurrencyid;
        RecordId siteNo;
        bool newGen;
        QString mainCurr;
        int curDecimal;
    };
    const Case cases[] = {
        {"empty siteno gives 1", QString(""), QString("F"), 1, 1, false, "Rupees", 2},
        {"NULL siteno gives 1", QVariant(), QString("t"), 1, 1, true, "Rupees", 2},
        {"site 12", 12, QString("True"), 1, 12, true, "Rupees", 2},
        {"site 899 is the highest", 899, QString("-1"), 1, 899, true, "Rupees", 2},
        {"newgen empty is false", 3, QString(""), 1, 3, false, "Rupees", 2},
        {"no newgen column gives false", 3, std::nullopt, 1, 3, false, "Rupees", 2},
        {"no base currency", 1, QString("F"), 0, 1, false, "", 0},
        {"a base currency without a row", 1, QString("F"), 9, 1, false, "", 0},
    };
    int n = 0;
    // Every case needs a company of its own, because dropping the newgen column changes the file
    // for good.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const QString file = m_inst.CreateCompany(QStringLiteral("C%1").arg(++n));
        SetControl("siteno", c.siteno, file);
        SetControl("basecurrencyid", c.basecurrencyid, file);
        if (c.newgen)
            SetControl("newgen", *c.newgen, file);
        else
            Exec(file, "ALTER TABLE CONTROL DROP COLUMN newgen");
        ASSERT_TRUE(m_pdm->Connect("C", file));
        EXPECT_EQ(Current().SiteNo, c.siteNo);
        EXPECT_EQ(Current().NewGen, c.newGen);
        EXPECT_EQ(Current().MainCurr, c.mainCurr);
        EXPECT_EQ(Current().CurDecimal, c.curDecimal);
    }
}

// A connect must take over all values of a company or none. These failures arrive as exceptions,
// unlike a missing or locked file, for which Connect shows a message and returns false.
TEST_F(PDMTest, BadCompanyFailsTheConnectAndLeavesNoValueHalfSet)
{
    struct Case
    {
        const char *why;
        QString sql;            // run on the company before the connect
        QVariant siteno;        // set when valid
        QString messagePart;    // the error names what is wrong
        bool outside = false;   // a company file outside the installation, so no template is attached
    };
    const Case cases[] = {
        {"no CONTROL table", "DROP TABLE CONTROL", {}, "control"},
        {"no CONTROL table, no template attached", "DROP TABLE CONTROL", {}, "control", true},
        {"a CONTROL column missing", "ALTER TABLE CONTROL DROP COLUMN companyname", {}, "companyname"},
        {"a currency column missing", "ALTER TABLE CURRENCY DROP COLUMN curdecimal", {}, "curdecimal"},
        {"siteno not a number", "", "abc", "Invalid site number in CONTROL."},
        {"siteno not whole", "", 2.5, "Invalid site number in CONTROL."},
        {"siteno negative", "", -3, "Invalid site number in CONTROL."},
        {"identifiers of site 900 would pass 2^53", "", 900, "Invalid site number in CONTROL."},
    };
    QTemporaryDir elsewhere;
    SetControl("companyname", "Good Co");
    SetControl("siteno", 5);
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Connected to a good company first: its values must survive the failed connect.
        ASSERT_TRUE(m_pdm->Connect("ACME", m_company));
        // A copy, not a reference, since Current() itself is what the failed connect might change.
        // It holds "Good Co" and site 5, which differ from what the bad company contains.
        const CurrentValues good = Current();
        QString file = m_inst.CreateCompany(QStringLiteral("BAD%1").arg(++n));
        if (c.outside) {
            const QString moved = QDir(elsewhere.path()).filePath(QFileInfo(file).fileName());
            TDatabase::CopyDatabaseFile(file, moved);
            file = moved;
        }
        // These two must be written before the statement of the case runs, as that may drop the
        // column or the whole table. They are valid values in a bad company: had the connect
        // stored them before it met the error, the comparison with good would fail.
        SetControl("companyname", "Bad Co", file);
        SetControl("millions", "t", file);
        if (!c.sql.isEmpty())
            Exec(file, c.sql);
        // Set only in the cases that have no statement, so CONTROL is still whole here.
        if (c.siteno.isValid())
            SetControl("siteno", c.siteno, file);
        try {
            m_pdm->Connect("BAD", file);
            // Records the failure without leaving the test, so the state is still checked below
            // and the remaining cases still run.
            ADD_FAILURE() << "the connect did not fail";
        } catch (const Exception &e) {
            EXPECT_TRUE(e.Message().contains(c.messagePart, Qt::CaseInsensitive)) << e.Message().toStdString();
        }
        EXPECT_EQ(Current(), good);
        // The connect to the good company does not come back. After the failure the database is
        // closed, and ServerNow throws although it could answer before.
        EXPECT_FALSE(m_pdm->KorvexDB.Connected());
        EXPECT_THROW(m_pdm->ServerNow(), Exception);
    }
    EXPECT_TRUE(m_dialogs.texts().isEmpty());
}

TEST_F(PDMTest, MissingCompanyFileFailsWithTheAliasMessage)
{
    ASSERT_TRUE(m_pdm->Connect("ACME", m_company));
    const CurrentValues good = Current();
    // Gives only the path a company of this name would have; no file is made there.
    const QString missing = m_inst.CompanyFile("NOPE");
    EXPECT_FALSE(m_pdm->Connect("NOPE", missing));
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Failed During Creation Of New Alias"});
    // The failed connect must not leave an empty database behind under the wrong name.
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_FALSE(m_pdm->KorvexDB.Connected());
    EXPECT_EQ(Current(), good);
}

// A company held by a restore or a deletion: the alias message says why the connection failed.
TEST_F(PDMTest, AConnectionThatFailsNamesTheCause)
{
    // Held by the test itself in place of a restore that is still running. The exclusive mode
    // keeps the module's connection out.
    CompanyLock restoring;
    ASSERT_TRUE(restoring.TryLock(m_company, CompanyLock::Mode::Exclusive));
    EXPECT_FALSE(m_pdm->Connect("ACME", m_company));
    // The first line is the general alias message and the part after the line break is the cause
    // reported by the failed connection, including the path of the company.
    EXPECT_EQ(m_dialogs.texts(), QStringList{"DataBase Error : Exception During Creation Of Alias\nThe database " + m_company
                                             + " is locked for deletion or its lock file cannot be made"});
    EXPECT_FALSE(m_pdm->KorvexDB.Connected());
    // Once the lock is gone the same module connects, so the refusal left nothing behind that
    // blocks it. The recorded dialogs are emptied first so that the last check sees only new ones.
    restoring.Release();
    m_dialogs.clear();
    EXPECT_TRUE(m_pdm->Connect("ACME", m_company));
    EXPECT_TRUE(m_dialogs.texts().isEmpty());
}

TEST_F(PDMTest, ConnectOpensThePathJustResolvedElseTheDataSource)
{
    SetControl("companyname", "Acme");
    const QString beta = m_inst.CreateCompany("BETA");   // the data source now names BETA
    SetControl("companyname", "Beta", beta);

    // The path passed in wins over the data source, which names BETA at this point.
    ASSERT_TRUE(m_pdm->Connect("ACME", m_company));
    EXPECT_EQ(Current().CompanyName, "Acme");
    EXPECT_EQ(QFileInfo(m_pdm->KorvexDB.FilePath()).canonicalFilePath(), QFileInfo(m_company).canonicalFilePath());

    // Without a path the data source decides. The result is BETA although the module was connected
    // to ACME just before, so the earlier path is not used again.
    ASSERT_TRUE(m_pdm->Connect("BETA"));
    EXPECT_EQ(Current().CompanyName, "Beta");
}

TEST_F(PDMTest, ServerNowIsTheProgramClockOnceConnected)
{
    try {
        m_pdm->ServerNow();
        ADD_FAILURE() << "ServerNow answered before the first connect";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Date time dataset not assigned");
    }
    const QDateTime at(QDate(2026, 3, 4), QTime(10, 11, 12));
    // Fixes the program clock, so that the answers can be compared exactly instead of within a
    // tolerance.
    Clock::setFixed(at);
    ASSERT_TRUE(m_pdm->Connect("ACME", m_company));
    EXPECT_EQ(m_pdm->ServerNow(), at);
    // The clock advances in milliseconds: 90 * 1000 are the 90 seconds expected below.
    Clock::advance(90 * 1000);
    EXPECT_EQ(m_pdm->ServerNow(), at.addSecs(90));
    // In whole seconds, as the SQL now() answers.
    Clock::advance(600);
    // The clock now stands 90.6 seconds after the start. The answer is still 90, so the fraction
    // is cut off and not rounded, which would give 91.
    EXPECT_EQ(m_pdm->ServerNow(), at.addSecs(90));
}

TEST_F(PDMTest, ConnectTracesItsStepsButNeverThePassword)
{
    QTemporaryDir traceFolder;
    CurrentValues v = Current();
    // The trace file is written to the program path, so a temporary folder keeps it out of the
    // real one. The path needs its final slash, as the module's own ProgramPath has it.
    v.ProgramPath = traceFolder.path() + u'/';
    v.TraceOn = true;
    SetCurrent(v);
    QStringList lines;
    TTraceProtocol::Instance().SetVisible(true);
    // Collects each line as it is shown. The lambda refers to the local list, which is why lines
    // is declared before it.
    TTraceProtocol::Instance().SetLineShown([&](const QString &line) { lines << line; });
    SetControl("finyrst", QDate(2025, 4, 1));
    SetControl("finyred", QDate(2026, 3, 31));
    SetControl("millions", "T");

    ASSERT_TRUE(m_pdm->Connect("ACME", m_company));

    // The number after # is the depth of the step: 1 for the connect as a whole, 2 for its stages,
    // 3 for single values. A true Millions is traced as -1 and dates are written day first, so 1
    // April 2025 reads 01/04/2025.
    const QStringList expected = {
        "# 1#Connecting to project ACME",
        "# 2#Database parameters",
        "# 3#DATABASE NAME=",
        "# 3#ODBC DSN=RudazoVovadiZIR",
        "# 3#USER NAME=",
        "# 3#OPEN MODE=READ/WRITE",
        "# 3#SCHEMA CACHE SIZE=8",
        "# 3#LANGDRIVER=",
        "# 3#SQLQRYMODE=",
        "# 3#SQLPASSTHRU MODE=SHARED AUTOCOMMIT",
        "# 3#SCHEMA CACHE TIME=-1",
        "# 3#MAX ROWS=-1",
        "# 3#ROWSET SIZE=20",
        "# 3#BATCH COUNT=200",
        "# 3#ENABLE SCHEMA CACHE=FALSE",
        "# 3#SCHEMA CACHE DIR=",
        "# 3#ENABLE BCD=FALSE",
        "# 3#BLOBS TO CACHE=-1",
        "# 3#BLOB SIZE=-1",
        "# 2#Creating session with Microsoft Access Driver (*.mdb)",
        "# 2#Opening control table",
        "# 2#Setting defaults",
        "# 3#Site No = 1",
        "# 3#Millions = -1",
        "# 3#Finyrst = 01/04/2025",
        "# 3#Finyred = 31/03/2026",
        "# 3#DbRep = Db",
        "# 3#CrRep = Cr",
        "# 1#Successfully connected to project.",
    };
    // The database layer may add lines of its own; the connect's lines come in this order.
    QStringList ours;
    // Lines not in the list are passed over, but one that is missing, repeated or out of order
    // still makes the comparison fail.
    for (const QString &line : lines)
        if (expected.contains(line))
            ours << line;
    EXPECT_EQ(ours, expected);
    // Runs over all lines and not just the filtered ones, so a line added by the database layer
    // may not mention a password either.
    for (const QString &line : lines)
        EXPECT_FALSE(line.contains("PASSWORD", Qt::CaseInsensitive)) << line.toStdString();
    EXPECT_TRUE(QFileInfo::exists(traceFolder.filePath("trace.txt")));

    // Tracing off: the connect writes no line.
    lines.clear();
    // Current() gives access to the values themselves, so this assignment takes effect at once for
    // the next connect.
    Current().TraceOn = false;
    ASSERT_TRUE(m_pdm->Connect("ACME", m_company));
    EXPECT_TRUE(lines.isEmpty());
}

// A query is looked up by name among the children of its owner and made there if absent. The same
// name under another owner is therefore a different query, and code that asks twice shares one
// object together with its SQL and parameters.
TEST_F(PDMTest, GetQueryAnswersOneQueryPerNameAndOwner)
{
    QObject other;
    TQuery *a = TPDM::GetQuery("workquery", m_pdm->DatabaseName, m_pdm.get());
    EXPECT_EQ(TPDM::GetQuery("workquery", m_pdm->DatabaseName, m_pdm.get()), a);
    EXPECT_EQ(a->objectName(), "workquery");
    EXPECT_EQ(a->DatabaseName(), "KorvexPDM");
    EXPECT_EQ(a->parent(), m_pdm.get());
    EXPECT_NE(TPDM::GetQuery("sd_work", m_pdm->DatabaseName, m_pdm.get()), a);
    EXPECT_NE(TPDM::GetQuery("workquery", m_pdm->DatabaseName, &other), a);
    // The module's own components are found by their names too.
    EXPECT_EQ(TPDM::GetQuery("Control", m_pdm->DatabaseName, m_pdm.get()), m_pdm->Control);
    EXPECT_EQ(TPDM::GetQuery("QDateTime", m_pdm->DatabaseName, m_pdm.get()), m_pdm->QDateTimeQry);
}

TEST_F(PDMTest, DestroyFreesTheMenuItems)
{
    // Neither object has a parent, so nothing but the module can free them. A QPointer turns null
    // when its object is deleted, which makes the deletion visible without touching freed memory.
    QPointer<QObject> first = new QObject, second = new QObject;
    m_pdm->MenuItems = {{"Sales", first.data()}, {"Purchase", second.data()}};
    m_pdm.reset();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
    // The static instance pointer has to be cleared as well, or later callers would reach a
    // destroyed module.
    EXPECT_EQ(TPDM::Instance(), nullptr);
}

// Turns each call into one line of text with the arguments in the order of the parameters, so a
// single list comparison checks the values, their number and their sequence. The bool appears as 0
// or 1.
class RecordingFiller : public IPrintTemplateFiller
{
public:
    QStringList calls;
    void AddField(int frame, const QString &name, bool inGrid, int row, const QString &value, int decimals, int width,
                  const QString &dataType) override
    {
        calls << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8").arg(frame).arg(name).arg(inGrid).arg(row).arg(value)
                     .arg(decimals).arg(width).arg(dataType);
    }
};

TEST_F(PDMTest, SessionPrintFieldsCarryCompanyAndUserValues)
{
    SetControl("finyrst", QDate(2025, 4, 1));
    SetControl("finyred", QDate(2026, 3, 31));
    SetControl("companyname", "Acme Traders");
    ASSERT_TRUE(m_pdm->Connect("ACME", m_company));
    // User name, category and department are taken from the module's own fields. The years, the Db
    // and Cr texts and the company name come from the connect, so it has to run before the fields
    // are registered.
    m_pdm->UserName = "anna";
    m_pdm->UserCategory = "Clerks";
    m_pdm->UserDepartment = "Sales";
    RecordingFiller filler;
    m_pdm->RegisterSessionPrintFields(filler);
    // Read "1|finyrst|0|1|01/04/2025|0|12|d" as frame 1, field name, not in a grid, row 1, value,
    // 0 decimals, width 12, data type d. Dates are passed as text, day first, and are marked d
    // where the other fields have c.
    EXPECT_EQ(filler.calls, QStringList({
                                "1|UserName|0|1|anna|0|30|c",
                                "1|UserCategory|0|1|Clerks|0|50|c",
                                "1|UserDepartment|0|1|Sales|0|50|c",
                                "1|finyrst|0|1|01/04/2025|0|12|d",
                                "1|finyred|0|1|31/03/2026|0|12|d",
                                "1|dbrep|0|1|Db|0|50|c",
                                "1|crrep|0|1|Cr|0|50|c",
                                "1|CompanyName|0|1|Acme Traders|0|50|c",
                            }));
}

} // namespace
