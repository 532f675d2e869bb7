#pragma once
// An installation with the companies ABC, ACME and BETA in its list, ABC with a table of numbered rows; real zip and
// unzip, real files.
#include "platform/Archiver.h"
#include "platform/TDatabase.h"
#include "testing/TestInstallation.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

// Readable QString values in failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

// Statements on a database file through a plain connection of its own.
inline void execFile(const QString &file, const char *sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    char *err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
}

inline QByteArray fileBytes(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The numbers of the rows of VAULTROWS, in order; "missing" when the file cannot be read.
inline QStringList rowsOf(const QString &file)
{
    TDatabase db(QStringLiteral("VaultRowsCheck"));
    db.Open(file);
    QStringList rows;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db.Handle(), "SELECT n FROM VAULTROWS ORDER BY n", -1, &stmt, nullptr) != SQLITE_OK)
        return {QStringLiteral("missing")};
    while (sqlite3_step(stmt) == SQLITE_ROW)
        rows << QString::number(sqlite3_column_int(stmt, 0));
    sqlite3_finalize(stmt);
    return rows;
}

class VaultFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_abc = m_inst.CreateCompany(QStringLiteral("ABC"));
        execFile(m_inst.TemplateFile(),
                 "INSERT INTO COMPANY (COMPANYID, COMPANYNAME, FINYRST, FINYRED) VALUES "
                 "('ABC', 'Abc Traders', '2024-04-01', '2025-03-31'), ('ACME', 'Acme', '2024-04-01', '2025-03-31'), "
                 "('BETA', 'Beta', '2024-04-01', '2025-03-31')");
        execFile(m_abc, "CREATE TABLE VAULTROWS (n INTEGER, t TEXT); "
                        "INSERT INTO VAULTROWS VALUES (1, 'one'), (2, 'two'), (3, 'three')");
        ASSERT_TRUE(m_backups.isValid());
        ASSERT_TRUE(m_work.isValid());
    }

    // The names in a folder, hidden ones included.
    static QStringList entriesOf(const QString &folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    // An archive made by zip of the named files (absolute paths), each stored under its own name.
    QString zipOf(const QString &name, const QStringList &files) const
    {
        const QString archive = m_work.filePath(name);
        for (const QString &f : files)
            m_archiver.PackFile(archive, f);
        return archive;
    }

    TestInstallation m_inst;
    QString m_abc;
    QTemporaryDir m_backups, m_work;
    Archiver m_archiver;
};
