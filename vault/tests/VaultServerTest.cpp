// The backup utility on a company whose database lives on the PostgreSQL server of the test run: the server's dump
// under the company's backup name, and a restore that replaces the company only when the archive is whole, is the
// same company's and no workstation is connected.
#include "foundation/uKorvexIni.h"
#include "platform/Archiver.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/ServerCompany.h"
#include "platform/TQuery.h"
#include "testing/TestInstallation.h"
#include "testing/TestServer.h"
#include "vault/ServerVault.h"
#include "vault/VaultEngine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Two sign-ins are at work here. The helpers that change and read the company connect with the
// test server's own source, while the engine finds its sign-in through the INI section and
// password file that NameCompany() writes. A wrong password in that file therefore stops the
// engine but not the checks.
class VaultServerTest : public ::testing::Test
{
protected:
    // Without a sign-in role the test is skipped before m_server is made, so the pointer stays
    // null and the helpers that dereference it must not run.
    void SetUp() override
    {
        QString whyNot;
        if (!TestServer::SignInRole(&m_user, &m_password, &whyNot))
            GTEST_SKIP() << whyNot.toStdString();
        m_server = std::make_unique<TestServer>();
        MakeServerCompany(QStringLiteral("SRVCO"), *m_server);
        // Quotes, a semicolon and braces in the name: a backup or restore that garbles them shows
        // up when CompanyName() is compared with the same text.
        Rename(QStringLiteral("Vault; \"Co\" {1}"));
        ASSERT_TRUE(m_backups.isValid());
    }

    // A company the system makes from the template, carried to a server database whole.
    void MakeServerCompany(const QString &id, const TestServer &server)
    {
        // The company is first made as a file in the installation, then its contents are copied
        // into the given server's database.
        TDatabase copy(QStringLiteral("VaultCopy"));
        copy.OpenServer(server.Source());
        CopyFileToServer(m_inst.CreateCompany(id), copy);
    }

    // The company's section in Korvex.INI and the line of the password file.
    void NameCompany(const QString &password)
    {
        // The INI section gets the address and the user but no password; that goes into the
        // password file alone.
        const QString ini = KorvexIniPath(m_inst.BinPath());
        const TDatabase::ServerSource src = m_server->Source();
        const QString section = QStringLiteral("server SRVCO");
        IniFile::writeValue(ini, section, QStringLiteral("kind"), QStringLiteral("postgres"));
        IniFile::writeValue(ini, section, QStringLiteral("host"), src.host);
        IniFile::writeValue(ini, section, QStringLiteral("port"), QString::number(src.port));
        IniFile::writeValue(ini, section, QStringLiteral("database"), src.database);
        IniFile::writeValue(ini, section, QStringLiteral("user"), m_user);
        // Truncating lets a later call replace the line, so a test can switch to a wrong password
        // and back.
        QFile f(m_inst.BinPath() + QString::fromLatin1(PasswordFileName));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The fields are host, port, database, user and password. The three asterisks match any
        // value, so the line is picked by the user's name alone.
        f.write(QStringLiteral("*:*:*:%1:%2\n").arg(m_user, password).toUtf8());
        f.close();
        // PostgreSQL's client library ignores a password file that the group or others may access,
        // so it is cut down to its owner.
        ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }

    // The same database, but signed in as the role the engine uses; it serves to play a connected
    // workstation.
    TDatabase::ServerSource Source() const
    {
        TDatabase::ServerSource src = m_server->Source();
        src.user = m_user;
        src.password = m_password;
        return src;
    }

    // The name is bound as a parameter, so its quotes and semicolon need no escaping.
    void Rename(const QString &name)
    {
        TDatabase db(QStringLiteral("VaultChange"));
        db.OpenServer(m_server->Source());
        TQuery q(nullptr, db.DatabaseName());
        q.SetSQL(QStringLiteral("UPDATE CONTROL SET companyname = :n"));
        q.ParamByName(QStringLiteral("n")).SetAsString(name);
        q.ExecSQL();
    }
    // Connects anew at each call, so after a restore it reads the database that now bears the
    // company's name.
    QString CompanyName() const
    {
        TDatabase db(QStringLiteral("VaultRead"));
        db.OpenServer(m_server->Source());
        TQuery q(nullptr, db.DatabaseName());
        q.SetSQL(QStringLiteral("SELECT companyname FROM CONTROL"));
        q.Open();
        return q.FieldByName(QStringLiteral("companyname")).AsString();
    }
    // The databases of the server whose names begin with the company's: the restore leaves none of its own behind.
    QStringList CompanyDatabases() const
    {
        TDatabase db(QStringLiteral("VaultList"));
        // pg_database lists the databases of the whole server, whichever one the connection is in.
        db.OpenServer(TestServer::SourceFor());
        TQuery q(nullptr, db.DatabaseName());
        q.SetSQL(QStringLiteral("SELECT datname FROM pg_database WHERE datname LIKE :p ORDER BY datname"));
        // A leftover called by the company's database name plus a suffix matches too and becomes a
        // second entry, which fails the comparisons with the one-name list.
        q.ParamByName(QStringLiteral("p")).SetAsString(m_server->DatabaseName() + u'%');
        q.Open();
        QStringList names;
        for (; !q.Eof(); q.Next())
            names << q.FieldByName(QStringLiteral("datname")).AsString();
        return names;
    }
    // Hidden entries are listed as well, so an unfinished file with a leading dot counts as a
    // leftover.
    QStringList Backups() const { return QDir(m_backups.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }

    // The message of the failed call, "" when it did not fail.
    static QString Failure(const std::function<void()> &call)
    {
        try {
            // Any other type of exception passes through and fails the test by itself.
            call();
        } catch (const Exception &e) {
            return e.Message();
        }
        return {};
    }

    TestInstallation m_inst;
    // A pointer, because the server database is made only once SetUp() knows that the role can
    // sign in.
    std::unique_ptr<TestServer> m_server;
    QString m_user, m_password;
    QTemporaryDir m_backups;
};

TEST_F(VaultServerTest, BackupChangeRestoreBringsTheCompanyBack)
{
    NameCompany(m_password);
    const TVaultEngine engine(m_inst.Root());
    const QString backup = engine.Backup(QStringLiteral("SRVCO"), m_backups.path());
    EXPECT_EQ(Backups(), QStringList{QFileInfo(backup).fileName()});
    EXPECT_TRUE(QFileInfo(backup).fileName().startsWith(QLatin1String("SRVCO On "))) << backup.toStdString();
    EXPECT_EQ(TVaultEngine::RestoreCompanyId(backup, {QStringLiteral("SRVCO")}), QStringLiteral("SRVCO"));
    EXPECT_TRUE(ServerVault::CheckedContents(backup).contains(QLatin1String("TABLE DATA public control")));

    // Without this change a restore that did nothing would pass the comparison below.
    Rename(QStringLiteral("Changed after the backup"));
    engine.Restore(QStringLiteral("SRVCO"), backup);
    EXPECT_EQ(CompanyName(), QStringLiteral("Vault; \"Co\" {1}"));
    EXPECT_EQ(CompanyDatabases(), QStringList{m_server->DatabaseName()});
}

// The cases share one backup and one company. Each must leave both as they were, since the next
// one starts from that state.
TEST_F(VaultServerTest, AFailedBackupOrRestoreLeavesTheCompanyAsItWas)
{
    NameCompany(m_password);
    const TVaultEngine engine(m_inst.Root());
    const QString backup = engine.Backup(QStringLiteral("SRVCO"), m_backups.path());
    // The company now differs from its backup, so a restore that went through by mistake would
    // bring the old name back and be noticed.
    Rename(QStringLiteral("Changed after the backup"));

    QTemporaryDir work;
    // The dump of another company under this company's backup name.
    TestServer otherServer;
    MakeServerCompany(QStringLiteral("OTHER"), otherServer);
    // The file name is that of a proper SRVCO backup, so the refusal has to come from what the
    // archive holds.
    const QString other = work.filePath(QFileInfo(backup).fileName());
    ServerVault::Dump(otherServer.Source(), other);
    // An archive cut short.
    const QString broken = work.filePath(QStringLiteral("SRVCO On 29-2-2024 Time=23-59-59.zip"));
    {
        QFile in(backup), out(broken);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // Half of the bytes, say 500 of 1000: the beginning is intact and the reading fails
        // further on, unlike the zip below, which is not taken for an archive at all.
        out.write(in.readAll().left(int(in.size() / 2)));
    }
    // A file company's zip archive.
    const QString zip = work.filePath(QStringLiteral("SRVCO On 1-1-2024 Time=0-0-0.zip"));
    // The name has the form of a company backup, so it is the content that gets this file refused.
    Archiver().PackFile(zip, m_inst.TemplateFile());

    // run makes the failing call and returns its message; reason is a part that the message must
    // contain.
    struct Case
    {
        const char *what;
        std::function<QString()> run;
        const char *reason;
    };
    std::unique_ptr<TDatabase> workstation;
    const Case cases[] = {
        {"a workstation is connected",
         [&] {
             workstation = std::make_unique<TDatabase>(QStringLiteral("VaultWorkstation"));
             workstation->OpenServer(Source());
             const QString failure = Failure([&] { engine.Restore(QStringLiteral("SRVCO"), backup); });
             // The connection is dropped before the next case, which would otherwise be refused
             // for the same reason.
             workstation.reset();
             return failure;
         },
         "Company SRVCO is in use. Close it in every program first."},
        {"a broken archive", [&] { return Failure([&] { engine.Restore(QStringLiteral("SRVCO"), broken); }); },
         "pg_restore failed (exit 1): pg_restore: error: could not read from input file"},
        {"a zip archive", [&] { return Failure([&] { engine.Restore(QStringLiteral("SRVCO"), zip); }); },
         "pg_restore failed (exit 1): pg_restore: error: input file does not appear to be a valid archive"},
        {"another company's archive", [&] { return Failure([&] { engine.Restore(QStringLiteral("SRVCO"), other); }); },
         "The archive holds the database of company OTHER, not SRVCO."},
        {"a wrong password for the restore",
         [&] {
             NameCompany(QStringLiteral("Not-The-Password-7"));
             const QString failure = Failure([&] { engine.Restore(QStringLiteral("SRVCO"), backup); });
             // The right password is put back so that the following cases fail for their own
             // reasons.
             NameCompany(m_password);
             return failure;
         },
         "password authentication failed for user \"korvex_signin\""},
        {"a wrong password for the backup",
         [&] {
             NameCompany(QStringLiteral("Not-The-Password-7"));
             const QString failure = Failure([&] { engine.Backup(QStringLiteral("SRVCO"), m_backups.path()); });
             NameCompany(m_password);
             return failure;
         },
         "pg_dump failed (exit 1): pg_dump: error: connection to server on socket"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString failure = c.run();
        // A call that did not fail yields "", which contains no reason, so an unexpected success
        // is caught here too.
        EXPECT_TRUE(failure.contains(QLatin1String(c.reason))) << failure.toStdString();
        // The password tried must not appear in a message that is shown to the user.
        EXPECT_FALSE(failure.contains(QLatin1String("Not-The-Password"))) << failure.toStdString();
        EXPECT_EQ(CompanyName(), QStringLiteral("Changed after the backup"));
        EXPECT_EQ(CompanyDatabases(), QStringList{m_server->DatabaseName()});
        // Holds for the failed backup as well: it may leave neither an archive nor a partial file
        // beside the first one.
        EXPECT_EQ(Backups(), QStringList{QFileInfo(backup).fileName()});
    }
}

} // namespace
