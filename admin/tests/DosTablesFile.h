#pragma once
// The DOS-era tables of DosTables.sql in a new SQLite file, as the stand-in for the DOS source.
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <gtest/gtest.h>

inline void CreateDosTables(const QString &file)
{
    {
        QSqlDatabase make = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("DosMake"));
        make.setDatabaseName(file);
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
}
