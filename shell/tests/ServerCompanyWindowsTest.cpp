// A company on the PostgreSQL server of the test run, made, edited and deleted through the company windows by keys
// and clicks; the data module then signs in to it as to any company.
#include "foundation/CurrentValues.h"
#include "foundation/PasswordHash.h"
#include "foundation/UPDM.h"
#include "foundation/UPassWord.h"
#include "foundation/uCompany.h"
#include "foundation/uKorvexIni.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/ScriptedDialogs.h"
#include "platform/TQuery.h"
#include "shell/uDeleteCompany.h"
#include "shell/uImplementation.h"
#include "shell/uSelectCompany.h"
#include "testing/TestInstallation.h"
#include "testing/TestServer.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

template <class T>
T *child(QWidget &window, const char *name)
{
    // The lookup goes by object name and type together, so a field renamed or changed to another
    // widget class fails here with its name in the output.
    T *w = window.findChild<T *>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Clicks into a field and types, as a person does.
void type(QWidget &window, const char *name, const QString &text)
{
    auto *e = child<QLineEdit>(window, name);
    QTest::mouseClick(e, Qt::LeftButton);
    e->selectAll();
    QTest::keyClicks(e, text);
}

// Gives the first column of the first row, or an invalid QVariant when the query has no rows. The
// query finds its connection by the name TestAdmin, and the connection lasts for this one call.
QVariant adminCell(const QString &sql)
{
    TDatabase db(QStringLiteral("TestAdmin"));
    db.OpenServer(TestServer::SourceFor());
    TQuery q(nullptr, QStringLiteral("TestAdmin"));
    q.SetSQL(sql);
    q.Open();
    return q.Eof() ? QVariant() : q.Fields(0).Value();
}

bool databaseExists(const QString &name)
{
    // pg_database lists the databases of the whole server, so it does not matter which one the
    // connection is in. The name must be in lower case to match: the tests create it unquoted, and
    // PostgreSQL folds unquoted names to lower case.
    return adminCell(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = '%1'").arg(name)).toInt() == 1;
}

// Prepares a template, the file company DEMO and a data module for each test, and keeps every
// global value it changes so that TearDown can put it back.
class ServerCompanyWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString whyNot;
        // Skipping leaves SetUp at once, but TearDown still runs. The still empty m_database tells
        // it that there is nothing to undo, so the name must not be set before this point.
        if (!TestServer::SignInRole(&m_user, &m_password, &whyNot))
            GTEST_SKIP() << whyNot.toStdString();
        // The process id keeps test runs on the same server apart: process 4711 uses korvex_w4711.
        // Tests within one process share the name, so each has to drop the database at its end.
        m_database = QStringLiteral("korvex_w%1").arg(QCoreApplication::applicationPid());
        m_saved = Current();
        m_folder = QDir::currentPath();
        m_savedHooks = CompanyHooks();
        // A clock fixed at 29 February 2024 gives the same day on every run. No test types the
        // financial year, yet the first one expects 01/04/2024 to 31/03/2025.
        Clock::setFixed(QDateTime(QDate(2024, 2, 29), QTime(10, 0)));
        {
            // The installation's top user has its password, as the installation sets it in the template.
            TDatabase tpl(QStringLiteral("Template"));
            tpl.Open(m_inst.TemplateFile());
            // This has to come before any company is made, because a new company takes its users
            // from the template. The hash is made from "Top", while the tests sign in with "top"
            // and expect that to work.
            tpl.ExecSQL("UPDATE KORVEXUSERS SET UserPassword='" + HashPassword(QStringLiteral("Top"), 1000) + "' WHERE UserName='korvex'");
        }
        m_inst.CreateCompany(QStringLiteral("DEMO"));
        // Kept as it stands after DEMO was made, to show later that creating a server company
        // leaves the data source file alone.
        m_dbq = ReadDataSourceFile();
        m_dialogs.installAsService();
        m_pdm = std::make_unique<TPDM>();
        // Set after Current() was saved, so restoring the saved values undoes it.
        Current().ProgramPath = m_inst.BinPath();
    }
    void TearDown() override
    {
        if (m_database.isEmpty())
            return;   // skipped before anything was set up
        // The data module may still be signed in to the server company, so its connection ends
        // before the database is dropped.
        if (m_pdm)
            m_pdm->KorvexDB.Close();
        m_pdm.reset();
        {
            TDatabase db(QStringLiteral("Cleanup"));
            // A separate connection is needed, since PostgreSQL does not let a session drop the
            // database it is connected to.
            db.OpenServer(TestServer::SourceFor());
            // IF EXISTS covers tests that have already dropped it or never made it; FORCE ends
            // sessions a failed test left open, which would otherwise block the drop.
            db.ExecSQL(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_database));
        }
        Clock::reset();
        // The hooks are global and the first test puts its own lambdas there, so the earlier ones
        // must return before the next test.
        CompanyHooks() = m_savedHooks;
        SetCurrent(m_saved);
        QDir::setCurrent(m_folder);
    }

    // Create Company with the server as its data source, typed field by field.
    QStringList CreateThroughTheWindow(const QString &id, const QString &name, const QString &host, const QString &user,
                                       const QString &password, bool *closed)
    {
        // Earlier messages go first, so the returned list holds only what this creation said.
        m_dialogs.clear();
        // Argument 0 opens the window to create a company; the edit step below passes 1.
        TfrmImplementation dlg(0);
        dlg.show();
        dlg.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
        EXPECT_FALSE(child<QLineEdit>(dlg, "edtServerHost")->isVisibleTo(&dlg)) << "a file is the default";
        type(dlg, "edtCompanyID", id);
        type(dlg, "edtCompanyName", name);
        auto *kind = child<QComboBox>(dlg, "cmbDataSource");
        kind->setFocus();
        // One step down from the default file entry reaches the server entry, which brings up the
        // server fields typed into next.
        QTest::keyClick(kind, Qt::Key_Down);
        EXPECT_EQ(kind->currentText(), "PostgreSQL Server");
        EXPECT_TRUE(child<QLineEdit>(dlg, "edtServerHost")->isVisibleTo(&dlg));
        type(dlg, "edtServerHost", host);
        // The port is the test server's in every call, so a failing case differs only in the host,
        // user, password or database state it sets.
        type(dlg, "edtServerPort", QString::number(TestServer::SourceFor().port));
        type(dlg, "edtServerDatabase", m_database);
        type(dlg, "edtServerUser", user);
        type(dlg, "edtServerPassword", password);
        // The click is handled before mouseClick returns, so both the window's state and the
        // messages can be read straight after it.
        QTest::mouseClick(child<QPushButton>(dlg, "btnOk"), Qt::LeftButton);
        *closed = !dlg.isVisible();
        return m_dialogs.texts();
    }
    QString IniText() const
    {
        // Reads the raw file rather than single keys, so a password written under any key or
        // section would be found.
        QFile f(KorvexIniPath(m_inst.BinPath()));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    int ListRows(const QString &id)
    {
        TDatabase db(QStringLiteral("ListProbe"));
        // The list of companies is a table in the template file, so a server company has its row
        // there too and not on the server.
        db.Open(m_inst.TemplateFile());
        TQuery q(nullptr, QStringLiteral("ListProbe"));
        q.SetSQL(QStringLiteral("SELECT COUNT(*) FROM COMPANY WHERE COMPANYID='%1'").arg(id));
        q.Open();
        return q.Fields(0).AsInteger();
    }

    TestInstallation m_inst;
    ScriptedDialogs m_dialogs;
    std::unique_ptr<TPDM> m_pdm;
    CurrentValues m_saved;
    TCompanyHooks m_savedHooks;
    QString m_folder, m_dbq, m_user, m_password, m_database;
};

TEST_F(ServerCompanyWindowsTest, CreateEditAndDeleteACompanyOnTheServer)
{
    const QString host = TestServer::SourceFor().host;
    // The semicolon, quotes, braces and space have a meaning in INI files or connection texts; the
    // name has to come back unchanged from the grid, the settings and the edit window.
    const QString name = QStringLiteral("Srv; \"A\" {1}");
    // An unrelated value written beforehand, so the end of the test can show that deleting SRVA
    // removes its own section and nothing else.
    WriteIniValue(KorvexIniKey::LastLogin, QStringLiteral("DEMO"));
    bool closed = false;
    // The id is typed in lower case, and everything after this finds the company as SRVA.
    EXPECT_EQ(CreateThroughTheWindow(QStringLiteral("srva"), name, host, m_user, m_password, &closed),
              QStringList{"Company created."});
    EXPECT_TRUE(closed);
    EXPECT_TRUE(databaseExists(m_database));
    EXPECT_FALSE(QFile::exists(m_inst.CompanyFile(QStringLiteral("SRVA"))));
    EXPECT_EQ(ListRows(QStringLiteral("SRVA")), 1);
    EXPECT_EQ(ReadDataSourceFile(), m_dbq);
    // The section names the server; the password is only in the owner-only password file.
    const ServerDataSource source = ReadServerDataSource(m_inst.BinPath(), QStringLiteral("SRVA"));
    ASSERT_TRUE(source.Found);
    EXPECT_EQ(source.Error, QString());
    EXPECT_EQ(source.Source.database, m_database);
    EXPECT_EQ(source.Source.user, m_user);
    EXPECT_EQ(source.Source.password, m_password);
    EXPECT_FALSE(IniText().contains(m_password));
    // Qt may report the current user's rights beside the owner's, so those two flags are masked
    // out. What remains must be exactly the owner's read and write; any group or other right fails
    // the comparison.
    EXPECT_EQ(QFile(m_inst.BinPath() + PasswordFileName).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // The selection lists it as it lists a file's company.
    {
        TfrmCompany select;
        select.LoadCompanyGrid();
        auto *grid = child<QTableWidget>(select, "SGcomp");
        // SetUp made DEMO as well, but the grid shows only the company created through the window.
        ASSERT_EQ(grid->rowCount(), 1);
        EXPECT_EQ(grid->item(0, 0)->text(), "SRVA");
        EXPECT_EQ(grid->item(0, 1)->text(), name);
        EXPECT_EQ(grid->item(0, 2)->text(), "01/04/2024 - 31/03/2025");
    }

    // The data module signs in there: the company's settings came from the window, its users from the template.
    ASSERT_TRUE(m_pdm->Connect(QStringLiteral("SRVA"))) << m_dialogs.texts().join(u'|').toStdString();
    m_pdm->ProjectName = QStringLiteral("SRVA");
    EXPECT_TRUE(m_pdm->KorvexDB.IsServer());
    EXPECT_EQ(Current().CompanyName, name);
    EXPECT_EQ(Current().FinYrSt, QDate(2024, 4, 1));
    EXPECT_EQ(Current().MainCurr, QStringLiteral("Rupees"));
    {
        // Every master row dated the day before the year, its month written by the server's Format.
        TQuery q(nullptr, m_pdm->DatabaseName);
        q.SetSQL(QStringLiteral("SELECT MODIFIEDON, MONTHNO FROM MASTER"));
        q.Open();
        ASSERT_FALSE(q.Eof());
        // The year starts on 1 April 2024, so the day before is 31 March and its month number
        // 202403.
        EXPECT_EQ(q.Fields(0).AsDate(), QDate(2024, 3, 31));
        EXPECT_EQ(q.Fields(1).AsString(), QStringLiteral("202403"));
    }
    TUserIdentity user;
    EXPECT_TRUE(ValidateUser(user, m_pdm->DatabaseName, QStringLiteral("korvex"), QStringLiteral("top")))
        << "the template's top user signs in on the server company";

    // Edit Company on the signed-in server company writes there and into its list row.
    m_dialogs.clear();
    {
        TfrmImplementation dlg(1);
        dlg.show();
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        EXPECT_EQ(child<QLineEdit>(dlg, "edtCompanyName")->text(), name);
        EXPECT_EQ(child<QComboBox>(dlg, "cmbDataSource")->currentText(), "PostgreSQL Server");
        // The kind of data source is chosen at creation and cannot be changed while editing.
        EXPECT_FALSE(child<QComboBox>(dlg, "cmbDataSource")->isEnabled());
        type(dlg, "edtCompanyName", QStringLiteral("Srv Holdings"));
        QTest::mouseClick(child<QPushButton>(dlg, "btnOk"), Qt::LeftButton);
        EXPECT_EQ(m_dialogs.texts(), QStringList{"Company Updated."});
    }
    // Closed and opened again so that the new name is read from the database and not from the row
    // fetched at sign-in.
    m_pdm->Control->Close();
    m_pdm->Control->Open();
    EXPECT_EQ(m_pdm->Control->FieldByName(QStringLiteral("companyname")).AsString(), QStringLiteral("Srv Holdings"));

    // Deleting: refused while a workstation is connected, the database dropped and the section gone when none is.
    CompanyHooks().SignedInProject = [] { return QStringLiteral("DEMO"); };
    // The check ignores the project name and signs in to whichever database the window hands over,
    // so the deletion is confirmed against the server company's own users.
    CompanyHooks().CheckLogin = [&](const QString &, const QString &databaseName) {
        TUserIdentity u;
        return ValidateUser(u, databaseName, QStringLiteral("KORVEX"), QStringLiteral("top"));
    };
    // Compared letter for letter, so the spelling here has to stay the same as in the window's
    // message.
    const QString inUse = "Selected company is currenctly connected.Unable to delete the selected company.";
    // Runs one deletion from start to end: queues the answers in the order the questions come,
    // picks SRVA, presses OK and returns all the texts shown.
    auto remove = [&](QList<TModalResult> answers) {
        m_dialogs.clear();
        for (TModalResult a : answers)
            m_dialogs.answer(a);
        TfrmDeleteCompany dlg;
        dlg.Prepare();
        dlg.show();
        auto *list = child<QListWidget>(dlg, "lstList");
        const auto found = list->findItems(QStringLiteral("SRVA"), Qt::MatchExactly);
        EXPECT_EQ(found.size(), 1);
        // first() on an empty list is not allowed, so a missing entry ends the helper after the
        // failure above is recorded.
        if (found.isEmpty())
            return QStringList();
        list->setCurrentItem(found.first());
        QTest::mouseClick(child<QPushButton>(dlg, "btnOk"), Qt::LeftButton);
        return m_dialogs.texts();
    };
    // The data module is still connected from the sign-in above, so the database may not go. The
    // No to the second question keeps the list row as well, which the next two checks confirm.
    EXPECT_EQ(remove({mrYes, mrNo}), (QStringList{"Do you want to delete the Company SRVA?", inUse, "Do you want to delete from the list?"}));
    EXPECT_TRUE(databaseExists(m_database));
    EXPECT_EQ(ListRows(QStringLiteral("SRVA")), 1);

    // This was the connection that made the company count as in use; with it closed, the same
    // steps delete the company and one Yes is enough.
    m_pdm->KorvexDB.Close();
    EXPECT_EQ(remove({mrYes}), (QStringList{"Do you want to delete the Company SRVA?", "Successfully deleted."}));
    EXPECT_FALSE(databaseExists(m_database));
    EXPECT_EQ(ListRows(QStringLiteral("SRVA")), 0);
    EXPECT_FALSE(ReadServerDataSource(m_inst.BinPath(), QStringLiteral("SRVA")).Found);
    EXPECT_EQ(ReadIniValue(KorvexIniKey::LastLogin), QStringLiteral("DEMO")) << "the rest of Korvex.INI stays";
    // Although SRVA was the company last signed in to, the data source file names DEMO's file
    // after the deletion, with the platform's own separators.
    EXPECT_EQ(ReadDataSourceFile(), QDir::toNativeSeparators(m_inst.CompanyFile(QStringLiteral("DEMO"))));
}

TEST_F(ServerCompanyWindowsTest, AFailedCreationSaysTheServersReasonAndLeavesNothing)
{
    const QString host = TestServer::SourceFor().host;
    // A database of that name already there is not the new company's: it stays as it is.
    struct Case
    {
        const char *what;
        // These three go into the window as typed; before runs just ahead of it, and reason is the
        // part of the server's message that must reach the user.
        QString host, user, password;
        std::function<void()> before;
        QString reason;
    };
    // A host beginning with a slash is a socket folder to the PostgreSQL client, so the first case
    // fails on a missing path without any name lookup. The last case creates the database and
    // leaves it there, so it has to stay last: the check after the loop and the DROP that follows
    // need it.
    const Case cases[] = {
        {"no server on that host", QStringLiteral("/nonexistent/socket"), m_user, m_password, [] {},
         QStringLiteral("No such file or directory")},
        {"unknown user", host, QStringLiteral("nosuchrole"), m_password, [] {}, QStringLiteral("role \"nosuchrole\" does not exist")},
        {"wrong password", host, m_user, QStringLiteral("Not-The-Password-7"), [] {},
         QStringLiteral("password authentication failed for user \"korvex_signin\"")},
        {"database already there", host, m_user, m_password,
         [&] {
             TDatabase db(QStringLiteral("Maker"));
             db.OpenServer(TestServer::SourceFor());
             db.ExecSQL(QStringLiteral("CREATE DATABASE %1").arg(m_database));
         },
         QStringLiteral("already exists")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        // Starts as true, so the check for false passes only if the helper really found the window
        // still open.
        bool closed = true;
        const QStringList texts = CreateThroughTheWindow(QStringLiteral("SRVB"), QStringLiteral("B"), c.host, c.user, c.password, &closed);
        // Exactly one message is expected, and the test stops otherwise because first() needs an
        // entry.
        ASSERT_EQ(texts.size(), 1);
        EXPECT_TRUE(texts.first().startsWith("Unable to create company database.\n")) << texts.first().toStdString();
        EXPECT_TRUE(texts.first().contains(c.reason)) << texts.first().toStdString();
        // Neither the right password nor the wrong one may show up in a message that quotes the
        // server.
        EXPECT_FALSE(texts.first().contains(m_password));
        EXPECT_FALSE(texts.first().contains(QLatin1String("Not-The-Password")));
        EXPECT_FALSE(closed);
        // From here on each place a creation writes to is checked: the list row, the INI section,
        // the password file and the data source file.
        EXPECT_EQ(ListRows(QStringLiteral("SRVB")), 0);
        EXPECT_FALSE(ReadServerDataSource(m_inst.BinPath(), QStringLiteral("SRVB")).Found);
        EXPECT_FALSE(QFile::exists(m_inst.BinPath() + PasswordFileName));
        EXPECT_EQ(ReadDataSourceFile(), m_dbq);
    }
    EXPECT_TRUE(databaseExists(m_database)) << "the database that was there before is not dropped";

    // A failure after the database was made (the template's country cannot be read): the database goes again.
    {
        TDatabase db(QStringLiteral("Drop"));
        db.OpenServer(TestServer::SourceFor());
        // With the name free again, the next creation gets past making the database and fails at a
        // later step.
        db.ExecSQL(QStringLiteral("DROP DATABASE %1").arg(m_database));
    }
    {
        TDatabase tpl(QStringLiteral("Template"));
        tpl.Open(m_inst.TemplateFile());
        // This row is what makes the creation fail with "Invalid values" when the country is read
        // from the template.
        tpl.ExecSQL(QStringLiteral("INSERT INTO PRODCONTROL (country) VALUES (2)"));
    }
    bool closed = true;
    const QStringList texts = CreateThroughTheWindow(QStringLiteral("SRVB"), QStringLiteral("B"), host, m_user, m_password, &closed);
    // Compared in full, since this reason comes from the program itself and not from the server,
    // whose wording the cases above match only in part.
    EXPECT_EQ(texts, QStringList{"Unable to create company database.\nInvalid values"});
    EXPECT_FALSE(closed);
    // Here the database has to go, while the one in the loop had to stay: a failed creation drops
    // only a database that it made itself.
    EXPECT_FALSE(databaseExists(m_database));
    EXPECT_EQ(ListRows(QStringLiteral("SRVB")), 0);
    EXPECT_FALSE(ReadServerDataSource(m_inst.BinPath(), QStringLiteral("SRVB")).Found);
    EXPECT_FALSE(QFile::exists(m_inst.BinPath() + PasswordFileName));
}

} // namespace
