// Company logic on real installations: periods, the checks of OK, creation and editing with the rows they write,
// failure cleanup with the data source put back, the company list and type-ahead, the switch and file deletion.
#include "foundation/CurrentValues.h"
#include "foundation/UPDM.h"
#include "foundation/uCompany.h"
#include "foundation/uGeneralFunctions.h"
#include "foundation/uKorvexIni.h"
#include "platform/Clock.h"
#include "platform/CompanyLock.h"
#include "platform/Exception.h"
#include "platform/ScriptedDialogs.h"
#include "platform/TQuery.h"
#include "testing/TestInstallation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

// Readable QString values in failure messages.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

QDate D(int y, int m, int d)
{
    return QDate(y, m, d);
}

TEST(CompanyPeriodsTest, MonthEndsAndDualYearEnds)
{
    struct MonthCase
    {
        int n;
        QDate from, expected;
    };
    // The day of the start date plays no part: the month is moved by n and its last day taken.
    // From February 2024, 14 months back is December 2022, hence 31 December 2022.
    const MonthCase months[] = {
        {11, D(2024, 4, 1), D(2025, 3, 31)},   // the default financial year
        {11, D(2024, 4, 30), D(2025, 3, 31)},
        {1, D(2024, 1, 31), D(2024, 2, 29)},   // into a leap February
        {1, D(2023, 1, 31), D(2023, 2, 28)},
        {0, D(2024, 6, 10), D(2024, 6, 30)},
        {1, D(2024, 12, 5), D(2025, 1, 31)},   // carries into the year
        {-3, D(2024, 3, 15), D(2023, 12, 31)}, // backwards across the year
        {-14, D(2024, 2, 29), D(2022, 12, 31)},
    };
    for (const MonthCase &c : months)
        EXPECT_EQ(MonthEndAfter(c.n, c.from), c.expected) << c.n << " after " << c.from.toString().toStdString();

    // The end is the day before the same date a year later. 29 February 2024 first becomes 28
    // February 2025 and then the 27th, while 1 March 2023 leads to 1 March 2024 and back to the
    // leap day.
    const std::pair<QDate, QDate> duals[] = {
        {D(2024, 1, 1), D(2024, 12, 31)},
        {D(2024, 4, 1), D(2025, 3, 31)},
        {D(2024, 1, 31), D(2025, 1, 30)},
        {D(2024, 2, 29), D(2025, 2, 27)},   // no 29 February in the next year
        {D(2023, 3, 1), D(2024, 2, 29)},    // ends on the leap day
    };
    for (const auto &[start, end] : duals)
        EXPECT_EQ(DualYearEnd(start), end) << start.toString().toStdString();

    // The year given is the one in which both periods start: the financial year runs from April to
    // March, the dual year is the calendar year.
    const TDefaultPeriods p = SetDefaultPeriods(2024);
    EXPECT_EQ(p.FinYrStart, D(2024, 4, 1));
    EXPECT_EQ(p.FinYrEnd, D(2025, 3, 31));
    EXPECT_EQ(p.DualFinYrStart, D(2024, 1, 1));
    EXPECT_EQ(p.DualFinYrEnd, D(2024, 12, 31));
}

TEST(CompanyPeriodsTest, DualPeriodLiesAcrossOrInsideTheYear)
{
    const QDate s = D(2024, 4, 1), e = D(2025, 3, 31);
    struct Case
    {
        const char *why;
        QDate ds, de;
        bool valid;
    };
    // Two positions are valid: a start from the year's first day up to the day before its last, or
    // a start before the year with an end strictly inside it. The boundary days are listed because
    // the comparisons differ there: starting on the first day passes, ending on it fails.
    const Case cases[] = {
        {"starts with the year", s, D(2025, 6, 30), true},
        {"starts inside the year", D(2024, 10, 1), D(2025, 9, 30), true},
        {"starts on the year's last day: not before the end", e, D(2026, 3, 30), false},
        {"starts before and ends inside", D(2024, 1, 1), D(2024, 12, 31), true},
        {"starts before and ends on the start day", D(2024, 1, 1), s, false},
        {"starts before and ends on the end day", D(2024, 1, 1), e, false},
        {"starts before and ends after", D(2024, 1, 1), D(2025, 6, 30), false},
        {"starts after the year", D(2025, 4, 1), D(2026, 3, 31), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsDualPeriodValid(s, e, c.ds, c.de), c.valid) << c.why;
    // The end must be later than the start, so a period of a single day is refused.
    EXPECT_TRUE(IsPeriodValid(s, e));
    EXPECT_FALSE(IsPeriodValid(s, s));
    EXPECT_FALSE(IsPeriodValid(e, s));
}

TEST(CompanyPathsTest, InstallRootCutsBeforeTheLastWholeDataOrBinFolder)
{
    struct Case
    {
        QString dbq, root;
    };
    // The folder name must stand between separators on both sides, which is why "DATABASES" and a
    // path ending in "DATA" do not match. The root keeps its trailing separator, so file names can
    // be appended directly; an empty root means that neither folder was found.
    const Case cases[] = {
        {"D:\\DATABASES\\KV\\DATA\\X.mdb", "D:\\DATABASES\\KV\\"},   // "DATABASES" is not "DATA"
        {"C:\\KV\\DATA\\ACME.mdb", "C:\\KV\\"},
        {"/opt/Data/kv/data/ACME.mdb", "/opt/Data/kv/"},             // the last one, any case
        {"/opt/kv/Bin/TarnSource.mdb", "/opt/kv/"},
        {"/opt/BIN/kv/DATA/x.mdb", "/opt/BIN/kv/"},                  // DATA comes before BIN
        {"/opt/database/binary/x.mdb", ""},
        {"/opt/kv/DATA", ""},                                        // a file named DATA is no folder
        {"ACME.mdb", ""},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(InstallRootOf(c.dbq), c.root) << c.dbq.toStdString();
}

// A complete set of values that passes every check.
TCompanyValues validValues()
{
    // DualFinYear is left at its default, so the dual dates here are not checked until a case
    // switches it on. The table below changes this set one fault at a time; a new required value
    // has to be added here or the valid cases fail.
    TCompanyValues v;
    v.CompanyId = "ACME";
    v.CompanyName = "Acme Traders";
    v.FinYrStart = D(2024, 4, 1);
    v.FinYrEnd = D(2025, 3, 31);
    v.DateFormat = "dd/MM/yyyy";
    v.DebitRep = "Db";
    v.CreditRep = "Cr";
    v.BaseCurrency1 = "Rupees";
    v.DualFinYrStart = D(2024, 1, 1);
    v.DualFinYrEnd = D(2024, 12, 31);
    return v;
}

TEST(CompanyChecksTest, FirstFailingCheckInOrderWithItsFocus)
{
    // The date format is judged by writing today's date with it and reading that back, so the
    // result depends on the clock and the day must be fixed.
    Clock::setFixed(QDateTime(D(2024, 3, 15), QTime(10, 0)));
    const QString badId = "Invalid CompanyID.First character should not be numeric.";
    struct Case
    {
        const char *why;
        std::function<void(TCompanyValues &)> change;
        QString message, focus;
    };
    // Empty message and focus mean that the values passed. The case with both a bad id and an
    // empty format fixes the order: the first failing check alone is reported. An equal start and
    // end of the financial year names no control for the focus.
    const Case cases[] = {
        {"all valid", [](TCompanyValues &) {}, "", ""},
        {"blanks around the id are trimmed", [](TCompanyValues &v) { v.CompanyId = " ACME "; }, "", ""},
        {"15 characters", [](TCompanyValues &v) { v.CompanyId = "A23456789012345"; }, "", ""},
        {"leading digit", [](TCompanyValues &v) { v.CompanyId = "1ACME"; }, badId, "edtCompanyID"},
        {"empty id", [](TCompanyValues &v) { v.CompanyId = "  "; }, badId, "edtCompanyID"},
        {"separator", [](TCompanyValues &v) { v.CompanyId = "AC/ME"; }, badId, "edtCompanyID"},
        {"dot", [](TCompanyValues &v) { v.CompanyId = "."; }, badId, "edtCompanyID"},
        {"parent folder", [](TCompanyValues &v) { v.CompanyId = "A.."; }, badId, "edtCompanyID"},
        {"16 characters", [](TCompanyValues &v) { v.CompanyId = "A234567890123456"; }, badId, "edtCompanyID"},
        {"the id comes before the format",
         [](TCompanyValues &v) {
             v.CompanyId = "9";
             v.DateFormat = "";
         },
         badId, "edtCompanyID"},
        {"empty format", [](TCompanyValues &v) { v.DateFormat = " "; }, "Invalid Date Format.", "edtDateFormat"},
        {"a format without a day", [](TCompanyValues &v) { v.DateFormat = "mm/yyyy"; }, "Invalid Date Format.", "edtDateFormat"},
        {"no date at all", [](TCompanyValues &v) { v.DateFormat = "x"; }, "Invalid Date Format.", "edtDateFormat"},
        {"month first reads back in its own order", [](TCompanyValues &v) { v.DateFormat = "mm/dd/yyyy"; }, "", ""},
        {"ISO reads back", [](TCompanyValues &v) { v.DateFormat = "yyyy-mm-dd"; }, "", ""},
        {"two-digit year", [](TCompanyValues &v) { v.DateFormat = "dd/mm/yy"; }, "", ""},
        {"the designer's lower-case form reads back", [](TCompanyValues &v) { v.DateFormat = "dd/mm/yyyy"; }, "", ""},
        {"debit", [](TCompanyValues &v) { v.DebitRep = " "; }, "Invalid Debit Representation.", "edtDebitRepresentation"},
        {"credit", [](TCompanyValues &v) { v.CreditRep = ""; }, "Invalid Credit Representation.", "edtCreditRepresentation"},
        {"currency", [](TCompanyValues &v) { v.BaseCurrency1 = ""; }, "Please select Basecurrency1.", "cmbBaseCurrency1"},
        {"end on the start", [](TCompanyValues &v) { v.FinYrEnd = v.FinYrStart; }, "Invalid Financial period.", ""},
        {"bad dual year while unchecked", [](TCompanyValues &v) { v.DualFinYrStart = D(2030, 1, 1); }, "", ""},
        {"bad dual year while checked",
         [](TCompanyValues &v) {
             v.DualFinYear = true;
             v.DualFinYrStart = D(2030, 1, 1);
         },
         "Invalid Dual Financial period.", "dtpDualFinYrStart"},
    };
    // Each case changes a fresh copy of the valid values, so no fault carries over into the next
    // one.
    for (const Case &c : cases) {
        TCompanyValues v = validValues();
        c.change(v);
        const TCompanyRefusal r = CheckCompanyValues(v);
        EXPECT_EQ(r.Message, c.message) << c.why;
        EXPECT_EQ(r.FocusControl, c.focus) << c.why;
    }
    // The clock is shared by the process. The loop uses EXPECT, which does not leave the test, so
    // a failed case still gets here and later tests see the real time.
    Clock::reset();
}

TEST(CompanyChecksTest, DateFormatWithoutLeadingZerosIsValidOnEveryDay)
{
    // Read back strictly as "dd/MM/yyyy", "5/6/2024" failed while "15/11/2024" passed.
    for (const QDate &day : {D(2024, 6, 5), D(2024, 11, 15), D(2024, 1, 9)}) {
        // The three days cover a one-digit day with a one-digit month and two digits in both:
        // "d/m/yyyy" writes "5/6/2024", "15/11/2024" and "9/1/2024", and each must be read back.
        Clock::setFixed(QDateTime(day, QTime(10, 0)));
        EXPECT_TRUE(IsDateFormatValid("d/m/yyyy")) << day.toString().toStdString();
        EXPECT_TRUE(IsDateFormatValid("dd/MM/yyyy")) << day.toString().toStdString();
    }
    Clock::reset();
}

// Reads single values and rows of a database file on a connection of its own.
QVariantList rowOf(const QString &file, const QString &sql)
{
    // The connection lives no longer than this call. The next probe uses the same name, and a
    // probe left open on a company file would count as somebody working in it when a test
    // recreates or removes that company.
    TDatabase db("Probe");
    db.Open(file);
    TQuery q(nullptr, "Probe");
    q.SetSQL(sql);
    q.Open();
    // Stays empty when the query finds nothing, so callers can tell a missing row from a row of
    // NULL values.
    QVariantList row;
    if (!q.Eof())
        for (int i = 0; i < q.FieldCount(); ++i)
            row.append(q.Fields(i).Value());
    return row;
}
// Without a row the result is an invalid QVariant, which counts as null and reads as 0 or an empty
// string.
QVariant cellOf(const QString &file, const QString &sql)
{
    const QVariantList row = rowOf(file, sql);
    return row.isEmpty() ? QVariant() : row.first();
}
int exec(const QString &file, const QString &sql)
{
    TDatabase db("Probe");
    db.Open(file);
    return db.ExecSQL(sql);
}

// The files of a folder, without the lock files that every open of a database there leaves beside it.
QStringList FilesIn(const QString &folder)
{
    // Folders and hidden entries are listed too, so that leftovers of other kinds also show up in
    // the comparisons.
    const QDir dir(folder);
    QStringList files = dir.entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    // A lock file is dropped from the list when its database is there: ACME.ldb goes if ACME.mdb
    // exists. A lock file on its own stays listed and counts as a leftover.
    files.removeIf([&](const QString &f) {
        return f.endsWith(".ldb") && dir.exists(f.chopped(4) + ".mdb");
    });
    return files;
}

// Each test gets an installation of its own, because the framework builds a new fixture object per
// test. The members exist before SetUp runs and are destroyed after TearDown, so the process has
// left the BIN folder by the time m_inst goes away.
class CompanyEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = Current();
        m_folder = QDir::currentPath();   // the company list moves it into BIN
        // The expected dates rest on this day: 2024 is the year from which the default periods are
        // built, giving 1 April 2024 to 31 March 2025.
        Clock::setFixed(QDateTime(D(2024, 3, 15), QTime(10, 0)));
        m_dialogs.installAsService();
    }
    void TearDown() override
    {
        Clock::reset();
        SetCurrent(m_saved);
        QDir::setCurrent(m_folder);
    }

    // Creates a company through the editor; the data source is left where it was.
    TCompanyEditor::Outcome Create(const QString &id, const QString &name)
    {
        // 0 opens the editor for a new company, 1 for editing the one signed in. Apart from id and
        // name the editor's own initial values are saved, so the rows written show its defaults.
        // Answers to questions must be queued in m_dialogs before the call.
        TCompanyEditor ed(0);
        EXPECT_TRUE(ed.Load());
        TCompanyValues v = ed.Initial();
        v.CompanyId = id;
        v.CompanyName = name;
        return ed.Save(v);
    }
    QStringList DataFiles() const { return FilesIn(m_inst.DataPath()); }
    // Compares in upper case, so an entry added as "acme" is counted under "ACME" as well.
    int ListRows(const QString &id)
    {
        return cellOf(m_inst.TemplateFile(), "SELECT COUNT(*) FROM COMPANY WHERE UCase(COMPANYID)='" + id.toUpper() + "'").toInt();
    }

    CurrentValues m_saved;
    QString m_folder;
    TestInstallation m_inst;
    ScriptedDialogs m_dialogs;
};

TEST_F(CompanyEngineTest, CreateWritesTheCountrysDefaultsInTheNewFileAndItsListRow)
{
    struct Case
    {
        int country;
        QString millions, countryh, main, sub, rep, symbol, subsymbol;
    };
    // Country 1 brings the Indian names and lakhs, 2 the dollar with millions and a placeholder
    // for the country name. The two codes differ in each column, so a value fixed in the code
    // would fail one of the cases.
    const Case cases[] = {
        {1, "F", "INDIA", "Rupees", "Paise", "Lakhs", "Rs.", "Ps."},
        {2, "T", "Enter Country Name", "Dollar", "Cent", "Millions", "$", "c"},
    };
    const QString signedIn = m_inst.CreateCompany("demo");
    // Creating a company works on another file for a while; the data source must name the same one
    // again when Save returns.
    const QString dbq = ReadDataSourceFile();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.countryh.toStdString());
        m_dialogs.clear();
        // The country is set in the template before the editor loads, because the defaults for the
        // new company are taken from there.
        exec(m_inst.TemplateFile(), QString("UPDATE PRODCONTROL SET country=%1").arg(c.country));
        const QString id = c.country == 1 ? "ACME" : "Globex";

        // The apostrophe in the name has to survive all statements that write it, both in the
        // company file and in the list row.
        EXPECT_EQ(Create(id, "It's " + id), TCompanyEditor::Outcome::Saved);
        EXPECT_EQ(m_dialogs.texts(), QStringList{"Company created."});
        EXPECT_EQ(ReadDataSourceFile(), dbq);

        const QString file = m_inst.CompanyFile(id);
        const QVariantList control = rowOf(file, "SELECT companyname, companyid, finyrst, finyred, afinyrst, afinyred, dateformat, "
                                                 "basecurrencyid, siteno, controlid, yearendvchid, dbrep, crrep, millions, countryh, "
                                                 "verno, newgen FROM CONTROL");
        // The columns afinyrst and afinyred repeat the financial year here, not the calendar-year
        // dual period. The order of the values must follow the SELECT above, since they are
        // compared by position.
        const QVariantList expected{"It's " + id, id, "2024-04-01", "2025-03-31", "2024-04-01", "2025-03-31", "dd/MM/yyyy",
                                    1, 1, 1, 0, "Db", "Cr", c.millions, c.countryh, "5.8", "F"};
        // Stops before the loop indexes into a shorter row, for instance when CONTROL is empty.
        // The loop then compares as text, so a number matches whether the column gives it as a
        // number or as a string.
        ASSERT_EQ(control.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            EXPECT_EQ(control[i].toString(), expected[i].toString()) << "CONTROL column " << i;

        const QVariantList currency = rowOf(file, "SELECT curdecimal, currid, siteno, controlid, Country, maincurr, subcurr, "
                                                  "currep, symbol, subsymbol FROM CURRENCY");
        EXPECT_EQ(currency, (QVariantList{2, 1, 1, 1, c.countryh, c.main, c.sub, c.rep, c.symbol, c.subsymbol}));
        // The base currency has the rate 1 against itself, valid from the first day of the
        // financial year.
        EXPECT_EQ(rowOf(file, "SELECT currid, ratedt, currencyid, exrate, Currname FROM CRATE"),
                  (QVariantList{1, "2024-04-01", 1, 1, c.country == 1 ? "Rupees" : "Dollar"}));
        // MONTHNO is the year and month of MODIFIEDON: 2024-03-31 gives "202403".
        EXPECT_EQ(rowOf(file, "SELECT NATIVECURRENCY, SLN, MODIFIEDON, MONTHNO FROM MASTER"),
                  (QVariantList{1, 1, "2024-03-31", "202403"}));
        // The list row holds real dates.
        EXPECT_EQ(rowOf(m_inst.TemplateFile(), "SELECT COMPANYID, COMPANYNAME, FINYRST, FINYRED FROM COMPANY WHERE COMPANYID='" + id + "'"),
                  (QVariantList{id, "It's " + id, "2024-04-01", "2025-03-31"}));
    }
    // The signed-in company is untouched.
    EXPECT_EQ(cellOf(signedIn, "SELECT companyid FROM CONTROL").toString(), "DEMO");
}

TEST_F(CompanyEngineTest, ExistingCompanyFileAnswers)
{
    const QString dbq = ReadDataSourceFile();
    const QString file = m_inst.CompanyFile("ACME");
    // Puts back a company file marked "old data" and an empty company list. It runs before each
    // case, because the case before may have replaced the file or added a list row.
    auto makeOld = [&] {
        TDatabase::CopyDatabaseFile(m_inst.TemplateFile(), file);
        exec(file, "UPDATE CONTROL SET companyname='old data'");
        exec(m_inst.TemplateFile(), "DELETE FROM COMPANY");
    };
    struct Case
    {
        const char *why;
        QList<TModalResult> answers;
        TCompanyEditor::Outcome outcome;
        QString lastMessage;
        QString nameInFile;
        int listRows;
    };
    // Yes to the first question replaces the file; No leads to a second question, whether to list
    // the existing company. The name in the file shows which happened: "Acme" after recreating,
    // "old data" as long as the file was left alone.
    const Case cases[] = {
        {"drop and recreate", {mrYes}, TCompanyEditor::Outcome::Saved, "Company created.", "Acme", 1},
        {"list only", {mrNo, mrYes}, TCompanyEditor::Outcome::AddedToList, "Company Added To List.", "old data", 1},
        {"neither", {mrNo, mrNo}, TCompanyEditor::Outcome::Abandoned, "Do you want to add the existing Company to the list?", "old data", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        makeOld();
        m_dialogs.clear();
        for (TModalResult a : c.answers)
            m_dialogs.answer(a);
        // The id is typed in lower case on purpose: it must meet the existing ACME.mdb and not
        // create a second file beside it.
        EXPECT_EQ(Create("acme", "Acme"), c.outcome);
        EXPECT_EQ(m_dialogs.texts().first(), "Company already exists.Do You like to drop and recreate?");
        EXPECT_EQ(m_dialogs.texts().last(), c.lastMessage);
        EXPECT_EQ(cellOf(file, "SELECT companyname FROM CONTROL").toString(), c.nameInFile);
        EXPECT_EQ(ListRows("ACME"), c.listRows);
        EXPECT_EQ(ReadDataSourceFile(), dbq);
        // Whatever the answer, the folder ends with the one company file and no working copy.
        EXPECT_EQ(DataFiles(), QStringList{"ACME.mdb"}) << DataFiles().join(",").toStdString();
    }
}

TEST_F(CompanyEngineTest, RecreatingACompanyOpenAnywhereIsRefused)
{
    const QString file = m_inst.CreateCompany("ACME");
    exec(file, "UPDATE CONTROL SET companyname='in use'");
    // Signed in to another company.
    WriteDataSourceFile(QDir::toNativeSeparators(m_inst.CreateCompany("DEMO")));
    const QString dbq = ReadDataSourceFile();
    {
        // Another workstation works in ACME.
        auto other = m_inst.Connect("OtherWorkstation", file);
        // The user agrees to the replacement, so what stops it is the other connection and not the
        // answer.
        m_dialogs.answer(mrYes);
        EXPECT_EQ(Create("ACME", "Acme"), TCompanyEditor::Outcome::Failed);
        EXPECT_EQ(m_dialogs.texts(), (QStringList{"Company already exists.Do You like to drop and recreate?",
                                                  "Selected company is currenctly connected.Unable to delete the selected company."}));
        EXPECT_EQ(ReadDataSourceFile(), dbq);
        // No file with ".new-" in its name may stay in the folder after the refusal.
        EXPECT_TRUE(DataFiles().filter(".new-").isEmpty()) << DataFiles().join(",").toStdString();
        // The open connection still reads and writes the same file.
        EXPECT_EQ(other->ExecSQL("UPDATE CONTROL SET companyname = companyname || '!'"), 1);
        TQuery q(nullptr, other->DatabaseName());
        q.SetSQL("SELECT companyname FROM CONTROL");
        q.Open();
        EXPECT_EQ(q.FieldByName("companyname").AsString(), "in use!");
    }
    // Closed everywhere, the same answer replaces it.
    m_dialogs.clear();
    // The other connection ended with the block above and its hold on the company with it, so the
    // same request now goes through.
    m_dialogs.answer(mrYes);
    EXPECT_EQ(Create("ACME", "Acme"), TCompanyEditor::Outcome::Saved) << m_dialogs.texts().join('|').toStdString();
    EXPECT_EQ(cellOf(file, "SELECT companyname FROM CONTROL").toString(), "Acme");
}

TEST_F(CompanyEngineTest, EditWritesTheCompanySignedInToWhateverDbqNamesNow)
{
    ASSERT_EQ(Create("ACME", "Acme"), TCompanyEditor::Outcome::Saved);
    ASSERT_EQ(Create("OTHER", "Other"), TCompanyEditor::Outcome::Saved);
    const QString acme = m_inst.CompanyFile("ACME");
    const QString other = m_inst.CompanyFile("OTHER");
    TPDM pdm;
    ASSERT_TRUE(pdm.Connect("ACME", acme));
    // Another program of the user points the data source at OTHER after the login.
    WriteDataSourceFile(QDir::toNativeSeparators(other));

    // With a connected data module the editor follows that module's company. If it followed the
    // data source instead, the new name would end up in OTHER, which the checks below would show.
    TCompanyEditor ed(1);
    ASSERT_TRUE(ed.Load());
    EXPECT_EQ(ed.Initial().CompanyId, "ACME");
    TCompanyValues v = ed.Initial();
    v.CompanyName = "Acme Holdings";
    EXPECT_EQ(ed.Save(v), TCompanyEditor::Outcome::Saved);
    EXPECT_EQ(cellOf(acme, "SELECT companyname FROM CONTROL").toString(), "Acme Holdings");
    EXPECT_EQ(cellOf(other, "SELECT companyname FROM CONTROL").toString(), "Other");
    EXPECT_EQ(cellOf(m_inst.TemplateFile(), "SELECT COMPANYNAME FROM COMPANY WHERE COMPANYID='OTHER'").toString(), "Other");
    EXPECT_EQ(ReadDataSourceFile(), QDir::toNativeSeparators(other)) << "DBQ is put back as it was found";
}

TEST_F(CompanyEngineTest, FailedCreationLeavesNothingAndPutsTheDataSourceBack)
{
    const QString dbq = ReadDataSourceFile();
    // spoil damages the installation after the editor has loaded, so that the failure comes from
    // Save and not from opening the form.
    struct Case
    {
        const char *why;
        std::function<void(TestInstallation &)> spoil;
        QString message;
        bool existing = false;   // an older ACME.mdb is there and is to be dropped and recreated
    };
    // The cases fail at different depths: before a file exists, while values are collected, and
    // after the new file has been partly filled. The last one repeats the missing MASTER table
    // over an existing company, where undoing must also keep the older file.
    const Case cases[] = {
        {"template missing", [](TestInstallation &i) { QFile::rename(i.TemplateFile(), i.BinPath() + "gone.mdb"); },
         "Unable to create company database."},
        {"DATA is a plain file",
         [](TestInstallation &i) {
             // With a plain file in place of the folder, neither the company file nor the folder
             // itself can be created.
             QDir(i.DataPath()).removeRecursively();
             QFile f(i.Root() + "DATA");
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         },
         "Unable to create company database."},
        {"country not one row", [](TestInstallation &i) { exec(i.TemplateFile(), "INSERT INTO PRODCONTROL (country) VALUES (2)"); },
         "Invalid values"},
        {"no CONTROL row to edit", [](TestInstallation &i) { exec(i.TemplateFile(), "DELETE FROM CONTROL"); },
         "Unable To Save Control Details."},
        {"MASTER missing", [](TestInstallation &i) { exec(i.TemplateFile(), "DROP TABLE MASTER"); },
         "Unable To Save Control Details."},
        {"recreate fails: the old file stays", [](TestInstallation &i) { exec(i.TemplateFile(), "DROP TABLE MASTER"); },
         "Unable To Save Control Details.", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        TestInstallation inst;   // each case spoils an installation of its own
        // Read after the case's installation is set up, to be compared after its failed Save. The
        // value read before the loop is compared at the very end, once all these installations are
        // gone again.
        const QString saved = ReadDataSourceFile();
        if (c.existing) {
            TDatabase::CopyDatabaseFile(inst.TemplateFile(), inst.CompanyFile("ACME"));
            exec(inst.CompanyFile("ACME"), "UPDATE CONTROL SET companyname='old data'");
        }
        TCompanyEditor ed(0);
        ASSERT_TRUE(ed.Load());
        TCompanyValues v = ed.Initial();
        v.CompanyId = "ACME";
        v.CompanyName = "Acme";
        // Has to come after Load(), which needs the template that several cases damage.
        c.spoil(inst);
        m_dialogs.clear();
        if (c.existing)
            m_dialogs.answer(mrYes);
        EXPECT_EQ(ed.Save(v), TCompanyEditor::Outcome::Failed);
        // The last message is compared, because the recreate case shows its question first.
        EXPECT_EQ(m_dialogs.texts().last(), c.message);
        EXPECT_EQ(ReadDataSourceFile(), saved);
        const QStringList left = FilesIn(inst.DataPath());
        if (c.existing) {
            EXPECT_EQ(left, QStringList{"ACME.mdb"});
            EXPECT_EQ(cellOf(inst.CompanyFile("ACME"), "SELECT companyname FROM CONTROL").toString(), "old data");
        } else {
            EXPECT_TRUE(left.isEmpty()) << left.join(",").toStdString();
        }
        // The first case has moved the template away, so there is no list to query. In the others
        // the failed creation must not have added a list row.
        if (QFileInfo::exists(inst.TemplateFile()))
            EXPECT_EQ(cellOf(inst.TemplateFile(), "SELECT COUNT(*) FROM COMPANY").toInt(), 0);
    }
    EXPECT_EQ(ReadDataSourceFile(), dbq);
}

TEST_F(CompanyEngineTest, EditRewritesOnlyItsColumnsAndTheListRowInOneTransaction)
{
    exec(m_inst.TemplateFile(), "UPDATE PRODCONTROL SET country=2");
    ASSERT_EQ(Create("ACME", "Acme"), TCompanyEditor::Outcome::Saved);
    const QString file = m_inst.CompanyFile("ACME");
    // These values are set behind the editor's back. The address, the unrelated column and the
    // lower-case "t" must come through the edit exactly as they are, although the "t" is read as
    // true on loading.
    exec(file, "UPDATE CONTROL SET ADDRESS1='Main St', reqrte='x', DUALFINYEAR='t', BASECURRENCYID2=1");
    WriteDataSourceFile(QDir::toNativeSeparators(file));   // signed in to ACME

    {
    // No data module is connected in this test, so the company to edit is the one the data source
    // names.
    TCompanyEditor ed(1);
    ASSERT_TRUE(ed.Load());
    const TCompanyValues &loaded = ed.Initial();
    EXPECT_EQ(loaded.CompanyId, "ACME");
    EXPECT_EQ(loaded.CompanyName, "Acme");
    EXPECT_EQ(loaded.FinYrStart, D(2024, 4, 1));
    EXPECT_EQ(loaded.Address1, "Main St");
    EXPECT_TRUE(loaded.DualFinYear);
    // The company's own currency is selected, also when the template's list names another.
    EXPECT_EQ(loaded.BaseCurrency1, "Dollar");
    // The second currency was set by its number, 1, directly in the file, and loading turns it
    // into the name.
    EXPECT_EQ(loaded.BaseCurrency2, "Dollar");
    EXPECT_EQ(ed.Currencies(), QStringList{"Dollar"});
    EXPECT_EQ(ed.Country(), "Enter Country Name");

    TCompanyValues v = loaded;
    v.CompanyName = "Acme Holdings";
    v.FinYrEnd = D(2025, 12, 31);
    // This variant does not write the address, so CONTROL must still hold "Main St" after a Save
    // that reports success.
    v.Address1 = "ignored in the runtime";
    EXPECT_EQ(ed.Save(v), TCompanyEditor::Outcome::Saved);
    EXPECT_EQ(m_dialogs.texts().last(), "Company Updated.");
    EXPECT_EQ(rowOf(file, "SELECT companyname, finyred, ADDRESS1, reqrte, DUALFINYEAR, millions FROM CONTROL"),
              (QVariantList{"Acme Holdings", "2025-12-31", "Main St", "x", "t", "T"}));
    // The count of 1 shows that the existing list row was updated. An added second row would raise
    // the count, even with the right name in the maximum.
    EXPECT_EQ(rowOf(m_inst.TemplateFile(), "SELECT COUNT(*), MAX(COMPANYNAME), MAX(FINYRED) FROM COMPANY WHERE COMPANYID='ACME'"),
              (QVariantList{1, "Acme Holdings", "2025-12-31"}));
    EXPECT_EQ(ReadDataSourceFile(), QDir::toNativeSeparators(file));
    }

    // A failing step leaves CONTROL and the list as they were.
    exec(file, "DROP TABLE MASTER");
    // Loading does not need MASTER, so the missing table is first met during Save. CONTROL and the
    // list row are in two different files, and the new name must be missing from both.
    TCompanyEditor again(1);
    ASSERT_TRUE(again.Load());
    TCompanyValues w = again.Initial();
    w.CompanyName = "Never";
    m_dialogs.clear();
    EXPECT_EQ(again.Save(w), TCompanyEditor::Outcome::Failed);
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Unable to update Control table."});
    EXPECT_EQ(cellOf(file, "SELECT companyname FROM CONTROL").toString(), "Acme Holdings");
    EXPECT_EQ(cellOf(m_inst.TemplateFile(), "SELECT COMPANYNAME FROM COMPANY WHERE COMPANYID='ACME'").toString(), "Acme Holdings");
    EXPECT_EQ(ReadDataSourceFile(), QDir::toNativeSeparators(file));
}

TEST_F(CompanyEngineTest, DesignerVariantCompletesControlAndWritesNoCurrencyRows)
{
    // The number 7 is different from the template's own currency, so the saved BASECURRENCYID
    // shows that the chosen name was looked up.
    exec(m_inst.TemplateFile(), "INSERT INTO CURRENCY (currencyid, maincurr) VALUES (7, 'Euro')");
    TCompanyEditor ed(0, TCompanyEditor::Variant::Designer);
    ASSERT_TRUE(ed.Load());
    EXPECT_EQ(ed.Initial().DateFormat, "dd/mm/yyyy");
    EXPECT_EQ(ed.Initial().BaseCurrency1, "");   // the user must pick one
    TCompanyValues v = ed.Initial();
    v.CompanyId = "PRJ";
    v.CompanyName = "Project";
    // The name is matched without regard to case: "euro" finds "Euro" and stores its number 7.
    v.BaseCurrency1 = "euro";
    v.City = "Pune";
    v.PanNo = "P-1";
    v.DualFinYear = true;
    v.PFApplicable = true;
    ASSERT_EQ(CheckCompanyValues(v).Message, "");
    EXPECT_EQ(ed.Save(v), TCompanyEditor::Outcome::Saved);
    const QString file = m_inst.CompanyFile("PRJ");
    // The dual year's end was not set above, so 2024-12-31 is the default calendar year. Flags are
    // stored as "T" or "F", and the one not set here comes out as "F".
    EXPECT_EQ(rowOf(file, "SELECT CID, COMPANYID, COMPANYNAME, FINYRST, DUALFINYRED, BASECURRENCYID, CITY, PANNO, DATEFORMAT, "
                          "DUALFINYEAR, PFAPPLICABLE, ESIAPPLICABLE, siteno, verno FROM CONTROL"),
              (QVariantList{"1", "PRJ", "Project", "2024-04-01", "2024-12-31", 7, "Pune", "P-1", "dd/mm/yyyy", "T", "T", "F", 1, "5.8"}));
    // The CONTROL row that comes with the template is filled in; a second row would leave it open
    // which one describes the company.
    EXPECT_EQ(cellOf(file, "SELECT COUNT(*) FROM CONTROL").toInt(), 1);
    // The other variant fills in MASTER and CRATE when it creates a company; here both must stay
    // without those dates, while the list row is still written.
    EXPECT_TRUE(cellOf(file, "SELECT MODIFIEDON FROM MASTER").isNull());
    EXPECT_TRUE(cellOf(file, "SELECT ratedt FROM CRATE").isNull());
    EXPECT_EQ(cellOf(m_inst.TemplateFile(), "SELECT FINYRST FROM COMPANY WHERE COMPANYID='PRJ'").toString(), "2024-04-01");
}

TEST_F(CompanyEngineTest, CompanyListTypeAheadAndCurrentFolder)
{
    exec(m_inst.TemplateFile(), "INSERT INTO COMPANY (COMPANYID, COMPANYNAME, FINYRST, FINYRED, projectid) VALUES "
                                "('globex', 'Globex', '2024-01-01', '2024-12-31', 'GLOBEXP'), "
                                "('ACME', 'Acme', '01/04/2024', '31/03/2025', NULL), "   // an older row's text dates
                                "('ACORN', 'Acorn', NULL, NULL, NULL), (NULL, 'no id', NULL, NULL, NULL)");
    const TCompanyList list = ListCompanies();
    EXPECT_TRUE(list.HasProjectId);
    // Four rows were inserted, and the one without an id is left out. The rest are sorted by id,
    // so globex comes last although it was inserted first.
    ASSERT_EQ(list.Rows.size(), 3);
    EXPECT_EQ(list.Rows[0].CompanyId, "ACME");
    // A period is shown as dd/MM/yyyy whichever way the dates were stored: text such as 01/04/2024
    // stays as it is and 2024-01-01 is turned round. Missing dates leave just the separator.
    EXPECT_EQ(list.Rows[0].Period, "01/04/2024 - 31/03/2025");
    EXPECT_EQ(list.Rows[1].Period, " - ");
    EXPECT_EQ(list.Rows[2].CompanyId, "globex");
    EXPECT_EQ(list.Rows[2].Period, "01/01/2024 - 31/12/2024");
    EXPECT_EQ(list.Rows[2].ProjectId, "GLOBEXP");
    // Compared as canonical paths, since a temporary folder may be reached through a symbolic link
    // and then has two spellings.
    EXPECT_EQ(QFileInfo(QDir::currentPath()).canonicalFilePath(), QFileInfo(m_inst.BinPath()).canonicalFilePath());

    // The text is trimmed and matched as the beginning of an id without regard to case, and the
    // first match wins: "a" stops at ACME, "aco" goes on to ACORN. Blank text selects the first
    // row, and -1 means that there is no match or no row.
    const std::pair<QString, int> typed[] = {{"", 0}, {"  ", 0}, {"a", 0}, {"aco", 1}, {" G ", 2}, {"GLOBEXX", -1}, {"x", -1}};
    for (const auto &[text, row] : typed)
        EXPECT_EQ(FindCompanyRow(list, text), row) << text.toStdString();
    EXPECT_EQ(FindCompanyRow(TCompanyList(), ""), -1);

    // A date that cannot be read makes the whole listing fail instead of showing a row with a
    // wrong period.
    exec(m_inst.TemplateFile(), "INSERT INTO COMPANY (COMPANYID, FINYRST) VALUES ('BAD', 'someday')");
    EXPECT_THROW(ListCompanies(), Exception);
}

TEST_F(CompanyEngineTest, SwitchSignsInElsewhereAndRebuildsTheExplorer)
{
    Current().ProgramPath = m_inst.BinPath();
    TCompanyList list;
    list.HasProjectId = true;
    list.Rows = {{"DEMO", "Demo", "", ""}, {"ACME", "Acme", "", "ACMEPRJ"}, {"GLOBEX", "Globex", "", ""}};
    QStringList logins;
    int rebuilt = 0;
    TCompanyLoginResult answer = TCompanyLoginResult::SignedIn;
    TCompanyHooks &hooks = CompanyHooks();
    // The hooks are shared by the process, and those set below refer to local variables of this
    // test. The copy must be put back before the test ends, or a later call would reach variables
    // that no longer exist.
    const TCompanyHooks savedHooks = hooks;
    // Lower case and a trailing blank on purpose: the name must still be recognised as the company
    // DEMO, so that choosing it needs no login.
    hooks.SignedInProject = [] { return QString("demo "); };
    hooks.SwitchLogin = [&](const QString &project) {
        logins << project;
        return answer;
    };
    hooks.RebuildExplorer = [&] { ++rebuilt; };

    struct Case
    {
        const char *why;
        int row;
        TCompanyLoginResult answer;
        bool closes;
        QStringList logins;
        int rebuilt;
        QString lastLogin, lastCompany;
    };
    // LastLogin and LastCompany are set even when the login is cancelled, so both are written
    // before the login is asked for. The return value says whether the dialog closes: it stays
    // open after a cancel but closes when the program is ending, then without a rebuild.
    const Case cases[] = {
        {"the signed-in company: no login", 0, TCompanyLoginResult::SignedIn, true, {}, 0, "", "DEMO"},
        {"a project id is proposed", 1, TCompanyLoginResult::SignedIn, true, {"ACMEPRJ"}, 1, "ACMEPRJ", "ACME"},
        {"a row without a project id signs in by its id", 2, TCompanyLoginResult::SignedIn, true, {"GLOBEX"}, 1, "GLOBEX", "GLOBEX"},
        {"cancelled: the dialog stays", 1, TCompanyLoginResult::Cancelled, false, {"ACMEPRJ"}, 0, "ACMEPRJ", "ACME"},
        {"ending: no rebuild", 1, TCompanyLoginResult::Ending, true, {"ACMEPRJ"}, 0, "ACMEPRJ", "ACME"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Cleared for each case, so that a value found afterwards was written by this switch. The
        // first case depends on it, as it expects no LastLogin at all.
        WriteIniValue(KorvexIniKey::LastLogin, "");
        logins.clear();
        rebuilt = 0;
        answer = c.answer;
        EXPECT_EQ(SwitchCompany(list, c.row), c.closes);
        EXPECT_EQ(logins, c.logins);
        EXPECT_EQ(rebuilt, c.rebuilt);
        EXPECT_EQ(ReadIniValue(KorvexIniKey::LastLogin), c.lastLogin);
        EXPECT_EQ(ReadIniValue(KorvexIniKey::LastCompany), c.lastCompany);
    }
    hooks = savedHooks;
}

TEST_F(CompanyEngineTest, FileRemovalProbesTheInUseLockWithoutWaiting)
{
    const QString root = m_inst.Root();
    const QString file = m_inst.CreateCompany("ACME");
    {
        // Another holder of the company: a connection with its shared lock on ACME.ldb.
        auto other = m_inst.Connect("OtherWorkstation", file);
        // Refused at once, with the file kept. The id is given in lower case and must still find
        // ACME.mdb and its lock.
        EXPECT_FALSE(RemoveCompanyFile(root, "acme"));
        EXPECT_EQ(m_dialogs.texts(), QStringList{"Selected company is currenctly connected.Unable to delete the selected company."});
        EXPECT_TRUE(QFileInfo::exists(file));
    }
    m_dialogs.clear();
    EXPECT_TRUE(RemoveCompanyFile(root, "ACME"));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(m_inst.DataPath() + "ACME.ldb"));
    // Removing a company whose file no longer exists counts as success and shows no message, so a
    // repeated removal does no harm.
    EXPECT_TRUE(RemoveCompanyFile(root, "ACME"));   // already gone
    EXPECT_TRUE(m_dialogs.texts().isEmpty());

    // A file that cannot be deleted is reported.
    ASSERT_TRUE(QDir().mkpath(m_inst.DataPath() + "STUCK.mdb/inner"));
    // STUCK.mdb is a folder with another folder inside, which deleting a file cannot remove.
    // Nobody holds the company, so the message is about the deletion and not about a connection.
    EXPECT_FALSE(RemoveCompanyFile(root, "STUCK"));
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Unable to delete the company database " + QDir::toNativeSeparators(m_inst.CompanyFile("STUCK")) + "."});
    // An id with path parts would lead out of DATA to the template in BIN. It raises an exception
    // instead of returning false, and the template must still be there.
    EXPECT_THROW(RemoveCompanyFile(root, "../BIN/TARNSOURCE"), Exception);
    EXPECT_TRUE(QFileInfo::exists(m_inst.TemplateFile()));
}

} // namespace
