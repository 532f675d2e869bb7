// The backup utility's engine on real installations with the real zip and unzip: backup names, consistent and
// verified backups, restores into another installation, and every refusal of a restore leaving the company as it
// was.
#include "VaultFixture.h"

#include "platform/Clock.h"
#include "platform/Exception.h"
#include "testing/AgentProcess.h"
#include "vault/VaultEngine.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

#ifndef KORVEX_AGENT
#error "KORVEX_AGENT names the agent program"
#endif

namespace {

QString messageOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const Exception &e) {
        return e.Message();
    }
    return QStringLiteral("(no error)");
}

class VaultEngineTest : public VaultFixture
{
protected:
    void TearDown() override { Clock::reset(); }
    TVaultEngine m_engine{m_inst.Root()};
};

TEST_F(VaultEngineTest, BackupNamesFollowTheDateAndTimeWithoutLeadingZeros)
{
    const QDateTime at(QDate(2024, 2, 3), QTime(9, 5, 7));
    EXPECT_EQ(TVaultEngine::BackupName("ABC", at), "ABC On 3-2-2024 Time=9-5-7.zip");
    EXPECT_EQ(TVaultEngine::BackupName("ABC", QDateTime(QDate(2024, 12, 31), QTime(23, 59, 0))),
              "ABC On 31-12-2024 Time=23-59-0.zip");
    EXPECT_EQ(TVaultEngine::BackupFile("/save", "ABC", at), "/save/ABC On 3-2-2024 Time=9-5-7.zip");
    EXPECT_EQ(TVaultEngine::BackupFile("/save/", "ABC", at), "/save/ABC On 3-2-2024 Time=9-5-7.zip");

    // The backup itself, into a folder given with and without its separator.
    Clock::setFixed(at);
    for (const QString &folder : {m_backups.path(), m_backups.path() + "/"}) {
        const QString file = m_engine.Backup("ABC", folder);
        EXPECT_EQ(file, m_backups.filePath("ABC On 3-2-2024 Time=9-5-7.zip"));
        EXPECT_EQ(m_archiver.ListEntries(file), QStringList{"ABC.mdb"});
        EXPECT_EQ(entriesOf(m_backups.path()), QStringList{"ABC On 3-2-2024 Time=9-5-7.zip"});
        QFile::remove(file);
    }
}

TEST_F(VaultEngineTest, RestoreFileNamesGiveAListedCompany)
{
    const QStringList ids{"ABC", "ACME", "BETA"};
    const std::pair<const char *, const char *> cases[] = {
        {"/b/ABC On 3-2-2024 Time=9-5-7.zip", "ABC"},
        {"/b/abc On 3-2-2024 Time=9-5-7.zip", "ABC"},   // any case, the list's spelling
        {"/b/Beta On 1-1-2025 Time=0-0-0.ZIP", "BETA"},
        {"/b/ABC 3-2-2024.zip", ""},                    // no " On "
        {"/b/XYZ On 3-2-2024 Time=9-5-7.zip", ""},      // not listed
        {"/b/-rf On 3-2-2024 Time=9-5-7.zip", ""},      // no company identifier
        {"/b/AB On 3-2-2024 Time=9-5-7.zip", ""},       // a prefix is not the company
    };
    for (const auto &[file, id] : cases)
        EXPECT_EQ(TVaultEngine::RestoreCompanyId(file, ids), id) << file;
    EXPECT_EQ(TVaultEngine::RestoreFilter("ABC"),
              "ABC Company's Backup Files|ABC?On?*.zip;ABC?On?*.Zip;ABC?On?*.ZIP");
}

TEST_F(VaultEngineTest, BackupCarriesCommittedRowsStillInTheWalAndRestoresIntoAnotherInstallation)
{
    // Another workstation adds a row and keeps its connection, so the row stays in the WAL.
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(m_abc).constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; BEGIN; "
                                  "INSERT INTO VAULTROWS VALUES (4, 'four')", nullptr, nullptr, nullptr), SQLITE_OK);

    Clock::setFixed(QDateTime(QDate(2024, 2, 3), QTime(9, 5, 7)));
    const QString uncommitted = m_engine.Backup("ABC", m_backups.path());
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    Clock::advance(1000);
    const QString committed = m_engine.Backup("ABC", m_backups.path());
    ASSERT_TRUE(QFileInfo(m_abc + "-wal").size() > 0);

    // Each archive is restored into an installation of its own and opens there as the company.
    auto restoredRows = [&](const QString &archive) {
        TestInstallation second;
        second.CreateCompany("ABC");
        TVaultEngine(second.Root()).Restore("ABC", archive);
        return rowsOf(second.CompanyFile("ABC"));
    };
    EXPECT_EQ(restoredRows(uncommitted), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(restoredRows(committed), (QStringList{"1", "2", "3", "4"}));
    sqlite3_close(other);
}

TEST_F(VaultEngineTest, RestoreReplacesTheCompanyAndItsWal)
{
    Clock::setFixed(QDateTime(QDate(2024, 2, 3), QTime(9, 5, 7)));
    const QString archive = m_engine.Backup("ABC", m_backups.path());
    // Later work, part of it only in the WAL of a connection that has ended without a checkpoint.
    execFile(m_abc, "DELETE FROM VAULTROWS WHERE n = 2");
    writeFile(m_abc + "-wal", "stale");
    const QStringList before = entriesOf(m_inst.DataPath());

    m_engine.Restore("ABC", archive);
    EXPECT_FALSE(QFileInfo::exists(m_abc + "-wal"));
    EXPECT_EQ(rowsOf(m_abc), (QStringList{"1", "2", "3"}));
    QStringList after = entriesOf(m_inst.DataPath());
    after.removeAll("ABC.mdb-wal");
    after.removeAll("ABC.mdb-shm");
    for (const QString &name : after)
        EXPECT_FALSE(name.startsWith(".KorvexVault")) << name.toStdString();
}

TEST_F(VaultEngineTest, RestoreRefusalsLeaveTheCompanyByteForByte)
{
    const QString notAlone = "The archive does not hold the database of company ABC alone.";
    auto unusable = [](const QString &archive) {
        return QDir::toNativeSeparators(archive) + " does not hold a usable company database.";
    };
    Clock::setFixed(QDateTime(QDate(2024, 2, 3), QTime(9, 5, 7)));
    const QString good = m_engine.Backup("ABC", m_backups.path());

    // Sources of the archives: a snapshot of the company, one damaged in its middle, a text file, a second file.
    QDir(m_work.path()).mkpath("db");
    QDir(m_work.path()).mkpath("bad");
    QDir(m_work.path()).mkpath("txt");
    QDir(m_work.path()).mkpath("xyz");
    const QString snapshot = m_work.filePath("db/ABC.mdb");
    execFile(m_abc, QStringLiteral("VACUUM INTO '%1'").arg(snapshot).toUtf8().constData());
    QByteArray damaged = fileBytes(snapshot);
    ASSERT_GT(damaged.size(), 3 * 4096);
    const qsizetype middle = (damaged.size() / 2) / 4096 * 4096;
    for (qsizetype i = middle; i < middle + 4096; ++i)
        damaged[i] = char(0x5a);
    writeFile(m_work.filePath("bad/ABC.mdb"), damaged);
    writeFile(m_work.filePath("txt/ABC.mdb"), "not a database\n");
    QFile::copy(snapshot, m_work.filePath("xyz/XYZ.mdb"));
    writeFile(m_work.filePath("aaaa"), "outside");
    // Another company's database under this company's name, and a database with a CONTROL table alone.
    QDir(m_work.path()).mkpath("acme");
    QDir(m_work.path()).mkpath("bare");
    const QString acme = m_inst.CreateCompany("ACME");
    execFile(acme, QStringLiteral("VACUUM INTO '%1'").arg(m_work.filePath("acme/ABC.mdb")).toUtf8().constData());
    execFile(m_work.filePath("bare/ABC.mdb"), "CREATE TABLE CONTROL (controlid Double, companyid Text(15)); "
                                              "INSERT INTO CONTROL VALUES (1, 'ABC')");

    // An entry named "../x": a stored name patched in place (the CRC covers only the data).
    const QString dotted = zipOf("dotted.zip", {m_work.filePath("aaaa")});
    QByteArray bytes = fileBytes(dotted);
    bytes.replace("aaaa", "../x");
    writeFile(dotted, bytes);
    ASSERT_EQ(m_archiver.ListEntries(dotted), QStringList{"../x"});
    writeFile(m_work.filePath("corrupt.zip"), QByteArray("PK\x03\x04 this is no archive", 24));

    struct Case
    {
        const char *what;
        QString archive;
        QString message;   // the message, or its start when it ends with "..."
    };
    const Case cases[] = {
        {"corrupt archive", m_work.filePath("corrupt.zip"), "unzip failed (exit ..."},
        {"two entries", zipOf("two.zip", {snapshot, m_work.filePath("aaaa")}), notAlone},
        {"an entry ../x", dotted, notAlone},
        {"another company", zipOf("xyz.zip", {m_work.filePath("xyz/XYZ.mdb")}), notAlone},
        {"a text file", zipOf("txt.zip", {m_work.filePath("txt/ABC.mdb")}), unusable(m_work.filePath("txt.zip"))},
        {"a damaged database", zipOf("bad.zip", {m_work.filePath("bad/ABC.mdb")}), unusable(m_work.filePath("bad.zip"))},
        {"another company's database", zipOf("ABC On 3-2-2024 Time=9-5-8.zip", {m_work.filePath("acme/ABC.mdb")}),
         "The archive holds the database of company ACME, not ABC."},
        {"no company's tables", zipOf("bare.zip", {m_work.filePath("bare/ABC.mdb")}), unusable(m_work.filePath("bare.zip"))},
    };
    const QByteArray company = fileBytes(m_abc);
    const QStringList dataBefore = entriesOf(m_inst.DataPath());
    for (const Case &c : cases) {
        const QString message = messageOf([&] { m_engine.Restore("ABC", c.archive); });
        if (c.message.endsWith("..."))
            EXPECT_TRUE(message.startsWith(c.message.chopped(3))) << c.what << ": " << message.toStdString();
        else
            EXPECT_EQ(message, c.message) << c.what;
        EXPECT_EQ(fileBytes(m_abc), company) << c.what;
        EXPECT_EQ(entriesOf(m_inst.DataPath()), dataBefore) << c.what;
    }

    // The company open in another program.
    AgentProcess agent(QStringLiteral(KORVEX_AGENT));
    ASSERT_EQ(agent.Ask("connect " + m_abc), "ok");
    const QStringList dataOpen = entriesOf(m_inst.DataPath());
    EXPECT_EQ(messageOf([&] { m_engine.Restore("ABC", good); }),
              "Company ABC is in use. Close it in every program first.");
    EXPECT_EQ(fileBytes(m_abc), company);
    EXPECT_EQ(entriesOf(m_inst.DataPath()), dataOpen);
}

// The restored company file keeps the company file's permissions, whatever the archive stored.
TEST_F(VaultEngineTest, ARestoreKeepsTheCompanyFilesMode)
{
    QDir(m_work.path()).mkpath("open");
    const QString copy = m_work.filePath("open/ABC.mdb");
    execFile(m_abc, QStringLiteral("VACUUM INTO '%1'").arg(copy).toUtf8().constData());
    const auto everyone = QFileDevice::Permissions(0x7777);
    ASSERT_TRUE(QFile::setPermissions(copy, everyone));
    const QString archive = zipOf("ABC On 3-2-2024 Time=9-5-7.zip", {copy});
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
    ASSERT_TRUE(QFile::setPermissions(m_abc, owner));
    execFile(m_abc, "DELETE FROM VAULTROWS");
    m_engine.Restore("ABC", archive);
    EXPECT_EQ(rowsOf(m_abc), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(QFile::permissions(m_abc), owner);
}

TEST_F(VaultEngineTest, AnEntryInAnotherCaseLandsOnTheCompanysOwnFile)
{
    QDir(m_work.path()).mkpath("lower");
    const QString lower = m_work.filePath("lower/abc.mdb");
    execFile(m_abc, QStringLiteral("VACUUM INTO '%1'").arg(lower).toUtf8().constData());
    execFile(m_abc, "DELETE FROM VAULTROWS");
    m_engine.Restore("ABC", zipOf("abc On 3-2-2024 Time=9-5-7.zip", {lower}));
    EXPECT_EQ(rowsOf(m_abc), (QStringList{"1", "2", "3"}));
    EXPECT_FALSE(entriesOf(m_inst.DataPath()).contains("abc.mdb"));
}

TEST_F(VaultEngineTest, FailedBackupsLeaveNoPartFileAndNoSnapshot)
{
    // The snapshots' temporary folder is watched through TMPDIR.
    QTemporaryDir tmp;
    const QByteArray savedTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    Clock::setFixed(QDateTime(QDate(2024, 2, 3), QTime(9, 5, 7)));

    // A plain file where the folder should be: the archive cannot be made there.
    writeFile(m_backups.filePath("plain"), "x");
    const QString noFolder = messageOf([&] { m_engine.Backup("ABC", m_backups.filePath("plain")); });
    EXPECT_TRUE(noFolder.startsWith("No temporary folder in " + QDir::toNativeSeparators(m_backups.filePath("plain")) + ": "))
        << noFolder.toStdString();

    // A zip that fails.
    TVaultEngine failingZip(m_inst.Root());
    failingZip.Archive().SetZipProgram(QStandardPaths::findExecutable("false"));
    const QString zipFailed = messageOf([&] { failingZip.Backup("ABC", m_backups.path()); });
    EXPECT_TRUE(zipFailed.startsWith("zip failed (exit ")) << zipFailed.toStdString();

    // No zip program at all.
    TVaultEngine noZip(m_inst.Root());
    noZip.Archive().SetZipProgram(m_work.filePath("no-such-zip"));
    EXPECT_EQ(messageOf([&] { noZip.Backup("ABC", m_backups.path()); }),
              "Error (2) \nThe specified file was not found.");
    EXPECT_EQ(entriesOf(m_backups.path()), QStringList{"plain"});

    // A backup of that name exists already: it is kept as it was.
    const QString existing = m_backups.filePath("ABC On 3-2-2024 Time=9-5-7.zip");
    writeFile(existing, "earlier");
    EXPECT_EQ(messageOf([&] { m_engine.Backup("ABC", m_backups.path()); }),
              QDir::toNativeSeparators(existing) + " already exists.");
    EXPECT_EQ(fileBytes(existing), "earlier");
    EXPECT_EQ(entriesOf(m_backups.path()), (QStringList{"ABC On 3-2-2024 Time=9-5-7.zip", "plain"}));

    // A damaged company gives no backup. The copy reads table rows (indexes are built anew), so the damage is put
    // into rows: they fill the middle of the file.
    execFile(m_abc, "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 20000) "
                    "INSERT INTO VAULTROWS SELECT i + 10, hex(randomblob(250)) FROM c; PRAGMA wal_checkpoint(TRUNCATE)");
    QByteArray company = fileBytes(m_abc);
    const qsizetype middle = (company.size() / 2) / 4096 * 4096;
    for (qsizetype i = middle; i < middle + 4096; ++i)
        company[i] = char(0x5a);
    execFile(m_abc, "PRAGMA wal_checkpoint(TRUNCATE)");
    writeFile(m_abc, company);
    Clock::advance(1000);
    const QString damaged = messageOf([&] { m_engine.Backup("ABC", m_backups.path()); });
    EXPECT_TRUE(damaged.startsWith("The company database is damaged: ")) << damaged.toStdString();
    EXPECT_TRUE(damaged.endsWith(". No backup was made.")) << damaged.toStdString();
    EXPECT_EQ(entriesOf(m_backups.path()).size(), 2);

    EXPECT_EQ(entriesOf(tmp.path()), QStringList());
    if (savedTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", savedTmp);
}

} // namespace
