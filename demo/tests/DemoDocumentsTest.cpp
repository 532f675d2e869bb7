// The demo company's document types made through the definition writer: what the writer stored, the integrity
// check over the designs, a second run that changes nothing, and a failure that leaves the company as it was.
#include "demo/DemoDocuments.h"
#include "demo/DemoManufacturing.h"
#include "demo/DemoStatements.h"

#include "expr/UParse.h"
#include "foundation/CurrentValues.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/ScriptedDialogs.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "repository/UIntegrityCheck.h"
#include "repository/UStoreProperty.h"
#include "testing/AgentProcess.h"
#include "testing/BoundSql.h"
#include "testing/TestInstallation.h"

#include <QDir>
#include <QProcess>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sqlite3.h>

// Stands in the global namespace beside QString because googletest finds PrintTo by
// argument-dependent lookup. Inside the anonymous namespace below it would not be found, and a
// failed comparison would show the string as a raw sequence of characters.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
// The items are joined without quotes, so {"a|b", "c"} prints as {a|b | c}: the bar with blanks
// parts the rows, the bare bar parts the columns within a row. An empty list and a list of one
// empty text both print as {}.
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '{' << l.join(QStringLiteral(" | ")).toStdString() << '}';
}

namespace {

// Works out the paths and takes over the dialogs, but makes no company: each test calls the maker
// itself, because several of them must prepare the folder or the template before the first run.
// Googletest builds a new fixture for each test, so they share no installation object.
class DemoDocuments : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Taken before the test can sign in or make anything, so that TearDown puts back the
        // values the process had before.
        m_saved = Current();
        // A failed save writes its journal into the working folder.
        m_savedFolder = QDir::currentPath();
        QDir::setCurrent(inst.Root());
        // Messages go to the script from here on, so no test waits for a user, and the texts can
        // be asserted afterwards.
        m_dialogs.installAsService();
        // inst.Root() already ends with a separator, while root itself does not: paths built on
        // root start with a slash.
        root = inst.Root() + QStringLiteral("demo/Fennmark/Korvex");
        company = root + QStringLiteral("/DATA/DEMO.mdb");
    }
    void TearDown() override
    {
        // Googletest runs TearDown before the fixture's members are destroyed, so the working
        // folder is left while inst still exists.
        QDir::setCurrent(m_savedFolder);
        SetCurrent(m_saved);
    }

    // Rows of a statement on the company, as "a|b|c" texts.
    QStringList Rows(const QString &sql) const
    {
        // The connection is opened and closed around the one query, so this helper leaves none
        // behind when the maker runs next. The maker leaves a company alone that a running program
        // holds.
        TDatabase db(QStringLiteral("DemoCheck"));
        db.SetTemplateFile(root + QStringLiteral("/BIN/TARNSOURCE.mdb"));
        db.Open(company);
        const QStringList rows = BoundTexts(db.DatabaseName(), sql);
        db.Close();
        return rows;
    }

    // Statements in SQLite's own dialect (a trigger's body holds several).
    void Exec(const QString &file, const QString &sql) const
    {
        TDatabase db(QStringLiteral("DemoCheck"));
        db.Open(file);
        char *error = nullptr;
        // sqlite3_exec runs the statements in order and stops at the first that fails. No
        // transaction is opened here, so the statements before a failing one keep their effect.
        const int rc = sqlite3_exec(db.Handle(), sql.toUtf8().constData(), nullptr, nullptr, &error);
        // An EXPECT and not an ASSERT, so that after a failure the message is still freed and the
        // database closed. On success error stays null, which sqlite3_free accepts.
        EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        db.Close();
    }

    // Everything a run could change: the design rows, the menu, the sequences, the documents (the workstation's
    // connection claim is bookkeeping of every run).
    QStringList Dump() const
    {
        // Each table puts its name before its rows, so equal rows in different tables cannot be
        // mistaken for one another. The rows are not sorted: a changed order counts as a
        // difference too.
        QStringList all;
        // These tables are read without asking whether they exist, so they must be there even in a
        // company that has no document types yet, as in AFailureLeavesTheCompanyAsItWas.
        for (const char *table : {"TRANSDEFMASTER", "[PARAMETERS]", "FRAMEDETAILS", "KORVEXFUNCTIONS", "SEQUENCE", "INPUTSQL",
                                  "FROMLISTVALUES", "EXPRSET", "utilities", "DataConsDef", "dataconsrelationdef", "IMPEXP",
                                  "UPDATEDETAILS"})
            all << QString::fromLatin1(table) << Rows(QStringLiteral("SELECT * FROM ") + QString::fromLatin1(table));
        // A company without the document types may lack tables of this list, and such a table adds
        // nothing, not even its name. One that a failed run left behind would therefore change the
        // dump even when empty. The comparison with sqlite_master heeds case, so the names must be
        // spelt as the tables were created.
        for (const char *table : {"CUSTOMERS", "ITEMS", "SINVMAIN", "SINVLINES", "MASTER", "TREEDEF", "QUERYMASTER",
                                  "KORVEXUSERS", "ITEMMASTER", "BOMMASTER", "BOMTREE", "DEMAND", "BILLS"})
            if (!Rows(QStringLiteral("SELECT name FROM sqlite_master WHERE name = '%1'").arg(QLatin1String(table))).isEmpty())
                all << QString::fromLatin1(table) << Rows(QStringLiteral("SELECT * FROM ") + QString::fromLatin1(table));
        return all;
    }

    TestInstallation inst;
    ScriptedDialogs m_dialogs;
    QString root, company;

private:
    // Private, so that the tests, which googletest derives from this class, cannot overwrite what
    // TearDown puts back.
    CurrentValues m_saved;
    QString m_savedFolder;
};

TEST_F(DemoDocuments, TypesAreWrittenWithTheirTablesMenuRowsAndMasterRows)
{
    const TDemoInstallation demo = MakeDemoCompany(root, QStringLiteral(KORVEX_TEMPLATE_DB), QStringLiteral("Demo1234"), 1000);
    // Fatal, since all the checks below read the company this run makes.
    ASSERT_TRUE(demo.Made);
    // The maker's working file must be gone after a good run, just as the failure tests expect it
    // gone after a bad one.
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/DATA/DEMO-making.mdb")));
    EXPECT_EQ(Rows("SELECT TRANSID, TRANSDESC FROM TRANSDEFMASTER ORDER BY TRANSID"),
              QStringList({"BANK|Bank Accounts", "BILL|Bills", "BOM|Bill of Materials", "CUST|Customers", "DMND|Demand",
                           "ITEM|Items", "ITMT|Item Tree", "JV|Journal Voucher", "MAST|Accounts", "PADV|Payment Advice",
                           "SINV|Sales Invoice"}));
    // The documents' rows sit under their folders; the buttons under the documents, in the designer's order.
    EXPECT_EQ(Rows("SELECT f.Caption, p.Caption, f.OptionType FROM KORVEXFUNCTIONS f JOIN KORVEXFUNCTIONS p "
                   "ON p.KorvexFunctionsId = f.ParentId WHERE f.NodeType = 'E' AND f.Transid IS NOT NULL ORDER BY f.Caption"),
              QStringList({"Accounts|Accounts|TreeDoc", "Bank Accounts|Masters|Entry", "Bill of Materials|Masters|TreeDoc",
                           "Bills|Transactions|Entry", "Customers|Masters|Entry", "Demand|Transactions|Entry",
                           "Item Tree|Masters|TreeDoc", "Items|Masters|Entry", "Journal Voucher|Transactions|Voucher",
                           "Payment Advice|Transactions|Entry", "Sales Invoice|Transactions|Entry"}));
    // The IViews' own rows under Reports; the installation's hand-made trial-balance row is gone.
    EXPECT_EQ(Rows("SELECT f.Caption, q.QUERYNAME FROM KORVEXFUNCTIONS f JOIN QUERYMASTER q ON q.QUERYMASTERID = "
                   "f.QUERYMASTERID WHERE f.ParentId = 4 ORDER BY f.Caption"),
              QStringList({"Customer Statement|customer statement", "Day Book|day book", "Trial Balance|trial balance"}));
    // The join above drops menu rows without a matching QUERYMASTER row and looks in one folder,
    // so a left-over hand-made row could hide from it. This count takes every row of the caption,
    // wherever it hangs.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM KORVEXFUNCTIONS WHERE Caption = 'Trial Balance'"), QStringList{"1"});
    // TreeOrder gives the buttons their order. DemoEntryTest expects the same seven captions on
    // the tool bar of the opened windows.
    EXPECT_EQ(Rows("SELECT Caption FROM KORVEXFUNCTIONS WHERE NodeType = 'B' AND Transid = 'SINV' ORDER BY TreeOrder"),
              QStringList({"&New", "&Save", "&Prior", "Nex&t", "&Delete", "&Options", "&Close"}));
    // One row for each of the two captions. If hand-made rows stayed beside the writer's, the
    // count would be 4.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM KORVEXFUNCTIONS WHERE Caption IN ('Customers', 'Items')"), QStringList{"2"});
    // The masters hold the entered rows; the look-ups select from them.
    EXPECT_EQ(Rows("SELECT CustomerName, City, CreditLimit FROM CUSTOMERS ORDER BY CustomerName"),
              QStringList({"Asha Traders|Pune|50000", "Bharat Stores|Mumbai|75000", "City Mart|Chennai|30000"}));
    EXPECT_EQ(Rows("SELECT ItemName, Unit, Rate FROM ITEMS ORDER BY ItemName"),
              QStringList({"Bolt M8|Nos|2.5", "Cement Bag|Kg|380", "Paint 1L|Litre|245"}));
    // COUNT(DISTINCT) skips nulls and counts equal ids once, so 3 shows that each of the three
    // customers has an id of its own.
    EXPECT_EQ(Rows("SELECT COUNT(DISTINCT CUSTOMERSid) FROM CUSTOMERS"), QStringList{"3"});
    // Trim takes off the outer blanks alone. The doubled blanks around the commas belong to the
    // stored text and are compared as they are.
    EXPECT_EQ(Rows("SELECT FieldName, Trim(SqlText) FROM INPUTSQL WHERE TransId = 'SINV' ORDER BY FieldName"),
              QStringList({"Customer|Select CUSTOMERSid ,  CustomerName, City from CUSTOMERS",
                           "Item|Select ITEMSid ,  ItemName, Rate from ITEMS"}));
    // Three invoices were saved, SINV000001 to SINV000003, and LastNo holds 4: it stands one above
    // the last number used.
    EXPECT_EQ(Rows("SELECT FieldName, Prefix, LastNo, ActiveSequence FROM SEQUENCE WHERE TransType = 'SINV'"),
              QStringList{"InvoiceNo|SINV|4|T"});
    // The choices come from the design and not from the entered items: Box is in the list although
    // none of the three items uses it.
    EXPECT_EQ(Rows("SELECT FromListValue FROM FROMLISTVALUES WHERE TransType = 'ITEM' ORDER BY FromListValue"),
              QStringList({"Box", "Kg", "Litre", "Nos"}));
    // Three invoices on two dates, numbered from the invoice's sequence, with the cities and rates of the masters.
    // The first day of the demo company's year, April to March.
    const QDate now = Clock::today();
    // A run in March gives 1 April of the year before, a run in April or later gives 1 April of
    // its own year. On 1 April itself start and today are equal, and the expected rows still hold
    // because they are sorted by invoice number.
    const QString start = SqlDialect::IsoDate(QDate(now.month() >= 4 ? now.year() : now.year() - 1, 4, 1));
    const QString today = SqlDialect::IsoDate(Clock::today());
    // The header and the lines store ids, which the joins turn back into names. They are inner
    // joins, so a line with an id that matches nothing would be missing from the result. The
    // amounts are quantity times rate: 100 x 2.5 = 250, 2 x 245 = 490, 10 x 380 = 3800 and 4 x 245
    // = 980.
    EXPECT_EQ(Rows("SELECT m.InvoiceNo, m.InvoiceDate, c.CustomerName, m.City, i.ItemName, l.Qty, l.Rate, l.Amount FROM "
                   "SINVMAIN m JOIN CUSTOMERS c ON c.CUSTOMERSid = m.Customer JOIN SINVLINES l ON l.SINVMAINId = m.SINVMAINid "
                   "JOIN ITEMS i ON i.ITEMSid = l.Item ORDER BY m.InvoiceNo, l.SINVLINESRow"),
              QStringList({"SINV000001|" + start + "|Asha Traders|Pune|Bolt M8|100|2.5|250",
                           "SINV000001|" + start + "|Asha Traders|Pune|Paint 1L|2|245|490",
                           "SINV000002|" + start + "|Bharat Stores|Mumbai|Cement Bag|10|380|3800",
                           "SINV000003|" + today + "|City Mart|Chennai|Paint 1L|4|245|980"}));
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join('|').toStdString();
}

// The designs pass the designer's own check, once the masters they look up are stored.
TEST_F(DemoDocuments, DesignsPassTheIntegrityCheck)
{
    MakeDemoCompany(root, QStringLiteral(KORVEX_TEMPLATE_DB), QStringLiteral("Demo1234"), 1000);
    // This connection stays open through the whole loop, because the check is given its name and
    // not the object.
    TDatabase db(QStringLiteral("DemoCheck"));
    db.SetTemplateFile(root + QStringLiteral("/BIN/TARNSOURCE.mdb"));
    db.Open(company);
    // The vector owns the designs of all three makers. The store property, the evaluator's loop
    // and the check work with the designs' own object pointers, so the designs must outlive them.
    std::vector<std::unique_ptr<DemoDesign>> designs = DemoDocumentDesigns();
    for (auto &design : DemoStatementDesigns())
        designs.push_back(std::move(design));
    for (auto &d : DemoManufacturingDesigns())
        designs.push_back(std::move(d));
    for (auto &design : designs) {
        // Puts the document's description on every failure inside the loop, which otherwise would
        // not tell which design failed.
        SCOPED_TRACE(design->Document.TRANSDESC.toStdString());
        TStoreProperty sql;   // the look-up SQL a save generates
        sql.Objects = design->Objects;
        // The designs come straight from their makers and have not been through a save, so this
        // step of a save is taken by hand before the check.
        sql.BuildLookupSQL();
        TEVAL eval;
        for (DesignObject *o : design->Objects)
            if (o->Kind() == DesignKind::Field) {
                // The cast is unchecked and holds because Kind() has just said that the object is
                // a field.
                const auto *f = static_cast<TDesignerField *>(o);
                // Makes the field's name known to the evaluator, with the first letter of its data
                // type in lower case as the type. A type that starts with N is registered as n
                // with the value 1, another type with an empty value. DataType must not be empty,
                // since at(0) reads its first character.
                eval.RegisterVariable(f->Name, f->DataType.at(0).toLower(), f->DataType.startsWith(u'N') ? "1" : "");
            }
        // Declared before the check, so that it is destroyed after it: a child on the stack must
        // go before its parent, or the parent would delete it.
        QObject owner;
        TIntegrityCheck check(&owner, true, db.DatabaseName());
        check.Objects = design->Objects;
        // The document is checked as one of the objects, at the head of the list, besides being
        // named in Document.
        check.Objects.prepend(&design->Document);
        check.Frames = design->Frames;
        check.Document = &design->Document;
        check.Evaluator = &eval;
        EXPECT_TRUE(check.CheckValidity());
        QStringList messages;
        for (const auto &m : check.Messages)
            messages << m->Category + u'|' + m->ObjectName + u'|' + m->Message;
        // Asserted apart from the result of CheckValidity, so that a message is caught even when
        // the check passes. Comparing with an empty list makes a failure print the messages
        // themselves.
        EXPECT_EQ(messages, QStringList());
    }
    db.Close();
}

TEST_F(DemoDocuments, ASecondRunChangesNothingAndKeepsTheDocuments)
{
    MakeDemoCompany(root, QStringLiteral(KORVEX_TEMPLATE_DB), QStringLiteral("Demo1234"), 1000);
    // One change each in the customers, the accounts, the items and the demand. A second run that
    // wrote its sample rows again would put the old values back, and the dumps would differ.
    Exec(company, QStringLiteral("UPDATE CUSTOMERS SET City = 'Nagpur' WHERE CustomerName = 'City Mart'; "
                                 "UPDATE MASTER SET MOPBAL = 16000 WHERE MNAME = 'Cash'; "
                                 "UPDATE ITEMMASTER SET SafetyStock = 12 WHERE ITEMID = 'Steel Leg'; "
                                 "UPDATE DEMAND SET DemandQty = 7"));
    const QStringList before = Dump();
    // Kept apart from Dump, which leaves the connection claims out; here they must stay the same
    // as well, because this run finds nothing to do.
    const QStringList claims = Rows("SELECT * FROM CONNECTINFO");
    const TDemoInstallation again = MakeDemoCompany(root, QStringLiteral(KORVEX_TEMPLATE_DB), QString(), 1000);
    EXPECT_FALSE(again.Made);
    // Completed tells that an existing company was given what it lacked, as in
    // AnOlderDemoGetsTheToolKitAndAChangedUtilityIsKept. Here neither that nor a new company is
    // reported.
    EXPECT_FALSE(again.Completed);
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(Rows("SELECT * FROM CONNECTINFO"), claims) << "nothing lacked: not even a connection was claimed";
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM QUERYMASTER WHERE QUERYNAME = 'day book'"), QStringList{"1"});
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM KORVEXFUNCTIONS WHERE Caption = 'Day Book'"), QStringList{"1"})
        << "the IView's menu row in place of the hand-made one";
}

// A workstation that holds the company open while the maker runs twice: the maker leaves the company alone and
// says so, what the workstation saves after each run is in the file after it ends, and the next run, with the
// company free, adds what it lacked.
TEST_F(DemoDocuments, ACompanyInUseIsLeftAloneAndKeepsWhatItsHolderSaves)
{
    // Runs the maker as a process of its own and returns what it printed. The exit status must be
    // 0 even when the company is in use, since leaving it alone counts as a good end. The checks
    // are EXPECTs because googletest's ASSERTs cannot stand in a lambda that returns a value.
    auto runMaker = [&] {
        QProcess maker;
        maker.start(QStringLiteral(KORVEX_DEMO_EXE), {root});
        EXPECT_TRUE(maker.waitForFinished(60000));
        EXPECT_EQ(maker.exitCode(), 0) << maker.readAllStandardError().toStdString();
        return QString::fromLocal8Bit(maker.readAllStandardOutput());
    };
    const QString inUse = QStringLiteral("The company DEMO is in use by a running program: it was left as it is.");
    runMaker();
    // Gives the maker something to add. With a complete company it would change nothing anyway,
    // and the row still missing later would prove nothing.
    Exec(company, QStringLiteral("DELETE FROM KORVEXFUNCTIONS WHERE KorvexFunctionsId = 11"));
    const QString deleteRow = QStringLiteral("SELECT Caption FROM KORVEXFUNCTIONS WHERE KorvexFunctionsId = 11");
    {
        // The block bounds the time the company is held: the workstation ends at its closing
        // brace, and the queries and the last run of the maker come after that.
        AgentProcess workstation(QStringLiteral(KORVEX_DOCAGENT));
        ASSERT_EQ(workstation.Ask(QStringLiteral("connect ") + company), "ok");
        ASSERT_EQ(workstation.Ask(QStringLiteral("type CUST")), "ok");
        // In each round the maker runs first and the workstation saves afterwards, so a run that
        // replaced the file under the open connection would lose the customer. The second round
        // repeats this on a company that already holds a saved one.
        for (const QString name : {QStringLiteral("Delta"), QStringLiteral("Echo")}) {
            const QString output = runMaker();
            EXPECT_TRUE(output.contains(inUse)) << output.toStdString();
            const QString answer = workstation.Ask(QStringLiteral("enter CustomerName=%1 City=Agra").arg(name));
            EXPECT_TRUE(answer.startsWith("ok ")) << answer.toStdString();
        }
    }
    EXPECT_EQ(Rows("SELECT CustomerName FROM CUSTOMERS WHERE City = 'Agra' ORDER BY CustomerName"),
              QStringList({"Delta", "Echo"}));
    EXPECT_EQ(Rows(deleteRow), QStringList()) << "the company in use was left as it was";

    const QString output = runMaker();
    EXPECT_FALSE(output.contains(inUse)) << output.toStdString();
    // The deleted row is back, which shows that the two earlier runs held off because of the
    // workstation and not for want of work.
    EXPECT_EQ(Rows(deleteRow), QStringList({"Delete Company"}));
    EXPECT_EQ(Rows("SELECT CustomerName FROM CUSTOMERS WHERE City = 'Agra' ORDER BY CustomerName"),
              QStringList({"Delta", "Echo"}));
}

// A save that fails half-way (the invoice's sequence row refused, after the masters were saved) leaves an older
// demo as it was, hand-made menu rows included; the next good run replaces those rows by the writer's.
TEST_F(DemoDocuments, AFailureLeavesTheCompanyAsItWas)
{
    // Makes the company without the document types, which stands for the older demo;
    // MakeDemoCompany then has to add the types to a company that exists.
    MakeDemoInstallation(root, QStringLiteral(KORVEX_TEMPLATE_DB), QStringLiteral("Demo1234"), 1000);
    // These rows carry no Transid, by which the last check tells them from the writer's.
    Exec(company, QStringLiteral("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, NodeType, OptionType, "
                                 "MenuItem, TreeOrder, CTreeOrder, Hidden) VALUES (2, 1, 'Customers', 'E', 'entry', 'T', "
                                 "'AA', 'AA', 'F'), (3, 1, 'Items', 'E', 'entry', 'T', 'AB', 'AB', 'F')"));
    // RAISE(ABORT) undoes the refused insert alone and leaves the earlier changes of a transaction
    // standing. The masters saved before it are therefore for the maker to take back.
    Exec(company, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON SEQUENCE BEGIN SELECT RAISE(ABORT, 'sequence refused'); END"));
    const QStringList before = Dump();
    // Caught by hand and not with EXPECT_THROW, because the message must name the document type
    // that failed. ADD_FAILURE is reached when nothing was thrown.
    try {
        MakeDemoCompany(root, QStringLiteral(KORVEX_TEMPLATE_DB), QString(), 1000);
        ADD_FAILURE() << "the failed save was not reported";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().contains("Sales Invoice")) << e.Message().toStdString();
    }
    EXPECT_EQ(Dump(), before);
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/DATA/DEMO-making.mdb")));

    Exec(company, QStringLiteral("DROP TRIGGER refuse"));
    MakeDemoCompany(root, QStringLiteral(KORVEX_TEMPLATE_DB), QString(), 1000);
    // One row for each caption, with its Transid. A hand-made row that stayed would appear as a
    // further row with no Transid text.
    EXPECT_EQ(Rows("SELECT Caption, Transid FROM KORVEXFUNCTIONS WHERE Caption IN ('Customers', 'Items') ORDER BY Caption"),
              QStringList({"Customers|CUST", "Items|ITEM"}));
}

// A new company whose types fail is not made: no file, no list row, no sign-in file.
TEST_F(DemoDocuments, ANewCompanyThatFailsIsNotMade)
{
    QDir().mkpath(root + QStringLiteral("/BIN"));
    const QString binTemplate = root + QStringLiteral("/BIN/TARNSOURCE.mdb");
    // The template is put in place before the maker runs, so that the failure can be planted in
    // it: the trigger then takes effect in the company made from it.
    TDatabase::CopyDatabaseFile(QStringLiteral(KORVEX_TEMPLATE_DB), binTemplate);
    Exec(binTemplate, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON SEQUENCE BEGIN SELECT RAISE(ABORT, 'sequence refused'); END"));
    EXPECT_THROW(MakeDemoCompany(root, QStringLiteral(KORVEX_TEMPLATE_DB), QString(), 1000), Exception);
    EXPECT_FALSE(QFileInfo::exists(company));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/DATA/DEMO-making.mdb")));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/demo-signin.txt")));
    // The list of companies is in the template in BIN, which Rows does not read, so it needs a
    // connection of its own.
    TDatabase db(QStringLiteral("DemoCheck"));
    db.Open(binTemplate);
    {
        // The block destroys the query before its database is closed.
        TQuery q(nullptr, db.DatabaseName());
        q.SetSQL(QStringLiteral("SELECT COUNT(*) AS n FROM COMPANY WHERE COMPANYID = 'DEMO'"));
        q.Open();
        EXPECT_EQ(q.FieldByName(QStringLiteral("n")).AsInteger(), 0);
    }
    db.Close();
}

// The demo maker as ./run.sh starts it: a failure ends it with the message and status 1, and makes no company.
TEST_F(DemoDocuments, TheDemoMakerEndsWithTheMessageWhenTheTypesFail)
{
    QDir().mkpath(root + QStringLiteral("/BIN"));
    const QString binTemplate = root + QStringLiteral("/BIN/TARNSOURCE.mdb");
    TDatabase::CopyDatabaseFile(QStringLiteral(KORVEX_TEMPLATE_DB), binTemplate);
    Exec(binTemplate, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON SEQUENCE BEGIN SELECT RAISE(ABORT, 'sequence refused'); END"));
    QProcess demo;
    demo.start(QStringLiteral(KORVEX_DEMO_EXE), {root});
    // Fatal, because the exit code means nothing until the process has finished.
    ASSERT_TRUE(demo.waitForFinished(60000));
    EXPECT_EQ(demo.exitCode(), 1);
    const QString error = QString::fromLocal8Bit(demo.readAllStandardError());
    EXPECT_TRUE(error.contains("KorvexDemo: The document type Sales Invoice was not made")) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(company));

    // The same folder is used again, so this also shows that the failed run left nothing behind
    // that stops a good one.
    Exec(binTemplate, QStringLiteral("DROP TRIGGER refuse"));
    demo.start(QStringLiteral(KORVEX_DEMO_EXE), {root});
    ASSERT_TRUE(demo.waitForFinished(60000));
    EXPECT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().toStdString();
    EXPECT_TRUE(QString::fromLocal8Bit(demo.readAllStandardOutput()).contains("Project: DEMO"));
    // Item Tree comes before Items because a blank sorts before a letter.
    EXPECT_EQ(Rows("SELECT TRANSDESC FROM TRANSDEFMASTER ORDER BY TRANSDESC"),
              QStringList({"Accounts", "Bank Accounts", "Bill of Materials", "Bills", "Customers", "Demand", "Item Tree", "Items",
                           "Journal Voucher", "Payment Advice", "Sales Invoice"}));
}

// A company of an older demo, without the Tool Kit's utilities, gets them with their menu rows and definitions; a
// utility the user changed keeps the change, and nothing is made twice.
TEST_F(DemoDocuments, AnOlderDemoGetsTheToolKitAndAChangedUtilityIsKept)
{
    MakeDemoCompany(root, QStringLiteral(KORVEX_TEMPLATE_DB), QStringLiteral("Demo1234"), 1000);
    const QStringList made = Dump();
    // The order matters: the first statement finds the definitions through the names in utilities,
    // so it must run before those rows are deleted, or its subquery would be empty and the
    // definitions would stay. The new description holds a semicolon, double quotes and braces, to
    // show that such text survives the run unaltered.
    Exec(company, QStringLiteral("DELETE FROM EXPRSET WHERE UTILNAME IN (SELECT utilname FROM utilities WHERE UtilDesc <> "
                                 "'Export Invoices'); DELETE FROM utilities WHERE UtilDesc <> 'Export Invoices'; "
                                 "DELETE FROM KORVEXFUNCTIONS WHERE ParentId = 14 AND Caption LIKE 'Import%'; "
                                 "DELETE FROM dataconsrelationdef; DELETE FROM DataConsDef; DELETE FROM IMPEXP; "
                                 "UPDATE utilities SET Description = 'Ours; \"kept\" {as typed}' WHERE UtilDesc = 'Export Invoices'"));
    const TDemoInstallation again = MakeDemoCompany(root, QStringLiteral(KORVEX_TEMPLATE_DB), QString(), 1000);
    EXPECT_TRUE(again.Completed);
    // The utility that was kept still has number 1, and the four put back follow as 2 to 5.
    EXPECT_EQ(Rows("SELECT UtilDesc, HasParam, OrdNo, utilname FROM utilities ORDER BY OrdNo"),
              (QStringList{"Export Invoices|T|1|exportinvoices", "Import Packet|T|2|importpacket",
                           "Import Customers|F|3|importcustomers", "Repair Account Tree|F|4|repairaccounts",
                           "Recompute Account Totals|F|5|recomputeaccounts"}));
    EXPECT_EQ(Rows("SELECT Description FROM utilities WHERE UtilDesc = 'Export Invoices'"),
              QStringList{"Ours; \"kept\" {as typed}"});
    // The two import rows that were deleted come back at the end of the folder, behind the rows
    // that stayed.
    EXPECT_EQ(Rows("SELECT Caption, OptionType FROM KORVEXFUNCTIONS WHERE ParentId = 14 ORDER BY CTreeOrder"),
              (QStringList{"Tool Kit|Util", "Print Tree|Util", "Print File|Util", "Export Invoices|Util",
                           "Repair Account Tree|Util", "Recompute Account Totals|Util", "Run MRP|Util", "Import Packet|Util",
                           "Import Customers|Util"}));
    EXPECT_EQ(Rows("SELECT d.DefName, r.TransId FROM DataConsDef d JOIN dataconsrelationdef r ON r.DataConsDefId = "
                   "d.DataConsDefId"),
              QStringList{"Invoices|SINV"});
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM IMPEXP WHERE IENAME = 'Customers'"), QStringList{"1"});
    // One definition for each of the five utilities: the one that was kept and the four added
    // again. A second copy of the kept one would make 6.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM EXPRSET WHERE UTILNAME IS NOT NULL"), QStringList{"5"});
    EXPECT_NE(Dump(), made) << "the changed description";
}

} // namespace
