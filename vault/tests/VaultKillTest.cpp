// Backups and restores killed at random points by a second process: the company stays whole and sound, nothing
// committed is lost, and the next run leaves nothing of the dead ones behind.
#include "VaultFixture.h"

#include "platform/Clock.h"
#include "vault/VaultEngine.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <functional>
#include <random>
#include <unistd.h>

#ifndef KORVEX_VAULT_RUNNER
#error "KORVEX_VAULT_RUNNER names the second process"
#endif

namespace {

// A committed row that stays in the WAL: the connection ends without a checkpoint.
void commitInWal(const QString &file, int n)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    const QByteArray sql = QStringLiteral("PRAGMA journal_mode=WAL; INSERT INTO VAULTROWS VALUES (%1, 'marker')").arg(n).toUtf8();
    EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

class VaultKillTest : public VaultFixture
{
protected:
    void TearDown() override { Clock::reset(); }

    // The names of the folder's entries that start so (any case), in the folders given.
    static QStringList startingWith(const QStringList &folders, const QString &start)
    {
        QStringList found;
        for (const QString &folder : folders)
            for (const QString &name : entriesOf(folder))
                if (name.startsWith(start, Qt::CaseInsensitive))
                    found << folder + u'/' + name;
        return found;
    }
    // Whether some working folder of a run holds a file of that name pattern besides its lock.
    static bool holds(const QStringList &runFolders, const QString &pattern)
    {
        for (const QString &run : runFolders) {
            QStringList files = QDir(run).entryList({pattern}, QDir::Files | QDir::Hidden);
            files.removeAll("run.ldb");
            if (!files.isEmpty())
                return true;
        }
        return false;
    }

    TVaultEngine m_engine{m_inst.Root()};
    QTemporaryDir m_tmp;
};

TEST_F(VaultKillTest, KilledBackupsAndRestoresLeaveTheCompanyWholeAndTheNextRunLeavesNothing)
{
    ASSERT_TRUE(m_tmp.isValid());
    // A company large enough that each step of a run lasts a while.
    execFile(m_abc, "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 8000) "
                    "INSERT INTO VAULTROWS SELECT i + 10, hex(randomblob(250)) FROM c");
    Clock::setFixed(QDateTime(QDate(2024, 2, 29), QTime(9, 5, 7)));
    QDir(m_work.path()).mkpath("source");
    const QString archive = m_engine.Backup("ABC", m_work.filePath("source"));
    Clock::reset();
    const QStringList archived = rowsOf(m_abc);
    const QString data = m_inst.DataPath().chopped(1), tmp = m_tmp.path(), backups = m_backups.path();

    const std::vector<std::pair<const char *, std::function<bool()>>> points = {
        {"restore folder made", [&] { return !startingWith({data}, ".KorvexVault-").isEmpty(); }},
        {"restore extracting", [&] { return holds(startingWith({data}, ".KorvexVault-"), "*"); }},
        {"snapshot made", [&] { return holds(startingWith({tmp}, "KorvexVault-"), "ABC.mdb"); }},
        {"zip writing", [&] { return holds(startingWith({backups}, ".KorvexVault-"), "*"); }},
        {"a backup made", [] { return false; }}, // killed after the lines only
    };
    std::mt19937 random(std::random_device{}());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", tmp);
    const int rounds = 8;
    for (int round = 0; round < rounds; ++round) {
        // The last round is killed inside a run's working folder, so that it leaves something behind.
        const size_t at = round == rounds - 1 ? 1 + random() % 3 : random() % points.size();
        const int linesFirst = int(random() % 3);
        SCOPED_TRACE(QStringLiteral("round %1: %2 after %3 lines").arg(round).arg(points[at].first).arg(linesFirst).toStdString());
        // A row in the file and a later one only in the WAL: the company as it stands differs from the archive.
        const QString base = QString::number(200000 + round), marker = QString::number(100000 + round);
        execFile(m_abc, QStringLiteral("INSERT INTO VAULTROWS VALUES (%1, 'base')").arg(base).toUtf8().constData());
        commitInWal(m_abc, marker.toInt());

        QProcess runner;
        runner.setProcessEnvironment(env);
        runner.setChildProcessModifier([] { ::setpgid(0, 0); });
        runner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        runner.start(KORVEX_VAULT_RUNNER, {m_inst.Root(), "ABC", archive, backups});
        ASSERT_TRUE(runner.waitForStarted());
        int lines = 0;
        bool reached = false;
        const QDeadlineTimer deadline(60000);
        while (!reached && !deadline.hasExpired() && runner.state() == QProcess::Running && lines < linesFirst + 4) {
            runner.waitForReadyRead(1);
            while (runner.canReadLine()) {
                const QString line = QString::fromUtf8(runner.readLine()).trimmed();
                ASSERT_FALSE(line.startsWith("error")) << line.toStdString();
                ++lines;
            }
            reached = lines >= linesFirst && points[at].second();
        }
        ASSERT_EQ(runner.state(), QProcess::Running);
        // The runner and the zip or unzip it started die together.
        ::kill(-pid_t(runner.processId()), SIGKILL);
        ASSERT_TRUE(runner.waitForFinished(10000));

        EXPECT_EQ(TDatabase::CheckFileReadOnly(m_abc).Integrity, "ok");
        // Either the archive's company or the company as it was, its last committed row included.
        const QStringList rows = rowsOf(m_abc);
        if (rows != archived) {
            EXPECT_TRUE(rows.contains(base));
            EXPECT_TRUE(rows.contains(marker));
        }
        if (round == rounds - 1) {
            ASSERT_TRUE(reached);
            ASSERT_FALSE(startingWith({data, backups}, ".KorvexVault-").isEmpty() && startingWith({tmp}, "KorvexVault-").isEmpty());
        }
    }

    // A new backup and a new restore: the dead runs' folders are gone, the company is the archive's.
    qputenv("TMPDIR", QFile::encodeName(tmp));
    Clock::setFixed(QDateTime(QDate(2024, 3, 1), QTime(0, 0, 0)));
    const QString made = m_engine.Backup("ABC", backups);
    m_engine.Restore("ABC", archive);
    qunsetenv("TMPDIR");
    EXPECT_EQ(startingWith({data, backups}, ".KorvexVault-"), QStringList());
    EXPECT_EQ(entriesOf(tmp), QStringList());
    EXPECT_EQ(rowsOf(m_abc), archived);
    EXPECT_EQ(TDatabase::CheckFileReadOnly(m_abc).Integrity, "ok");
    EXPECT_EQ(m_archiver.ListEntries(made), QStringList{"ABC.mdb"});
}

} // namespace
