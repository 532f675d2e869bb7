#pragma once
// A project connection and a DOS-era source: the tables of DosTables.sql in a real SQLite file of a migration
// folder, named bare in the designer's configuration file as the DOS connection reads it; conversion map rows
// written as the project keeps them.
#include "admin/DsnSettings.h"
#include "platform/DosConnection.h"
#include "platform/ScriptedDialogs.h"
#include "platform/TDatabase.h"
#include "testing/BoundSql.h"
#include "testing/TestInstallation.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

inline const QString Project = QStringLiteral("vedodedav");
inline const QString Dos = QStringLiteral("dosdb");

struct MapRow
{
    const char *kind, *field, *column, *table, *target, *targetTable, *idMap;
};

class DosFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dialogs.installAsService();
        m_db = m_inst.Connect(Project, m_inst.CreateCompany(QStringLiteral("ACME")));
        // The DOS tables in a file of the migration folder, named bare in the configuration file.
        ASSERT_TRUE(m_dosDir.isValid());
        {
            QSqlDatabase make = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("DosMake"));
            make.setDatabaseName(m_dosDir.filePath(QStringLiteral("DOS.db")));
            ASSERT_TRUE(make.open());
            QFile script(QStringLiteral(KORVEX_TEST_SOURCE_DIR "/DosTables.sql"));
            ASSERT_TRUE(script.open(QIODevice::ReadOnly));
            for (const QString &statement : QString::fromUtf8(script.readAll()).split(u';')) {
                QString sql;
                for (const QString &line : statement.split(u'\n'))
                    if (!line.startsWith(QLatin1String("--")))
                        sql += line + u'\n';
                if (sql.trimmed().isEmpty())
                    continue;
                QSqlQuery q(make);
                ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
            }
            make.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("DosMake"));
        WriteDsnSetting(m_inst.BinPath(), QString::fromLatin1(DosDataSourceKey), QString::fromLatin1(DsnKey::DefaultDir),
                        m_dosDir.path());
        WriteDsnSetting(m_inst.BinPath(), QString::fromLatin1(DosDataSourceKey), QString::fromLatin1(DsnKey::DosDatabase),
                        QStringLiteral("DOS.db"));
    }

    void TearDown() override { CloseDosConnection(Dos); }

    void Map(std::initializer_list<MapRow> rows)
    {
        for (const MapRow &r : rows)
            ExecBound(Project,
                      QStringLiteral("insert into DOSTOKORVEXMAP (DosTransType, MT, DosFieldName, DosPhyfieldName, "
                                     "DosTableName, KorvexFieldName, KorvexTableName, IdMap) values "
                                     "(:k, 'M', :f, :c, :t, :kf, :kt, :id)"),
                      {{"k", r.kind}, {"f", r.field}, {"c", r.column}, {"t", r.table}, {"kf", r.target},
                       {"kt", r.targetTable}, {"id", r.idMap}});
    }

    TestInstallation m_inst;
    ScriptedDialogs m_dialogs;
    std::unique_ptr<TDatabase> m_db;
    QTemporaryDir m_dosDir;
};
