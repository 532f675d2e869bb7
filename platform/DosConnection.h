#pragma once
// The read-only connection to the DOS-era tables that the migration and the conversion map editor read. Any Qt SQL
// driver serves; for QSQLITE a bare file name is taken inside the migration folder, the file must exist, and the
// connection is opened read-only, so nothing can be written to the DOS source through it.
#include <QSqlDatabase>
#include <QString>

inline constexpr const char *DefaultDosDriver = "QSQLITE";

// Opens (again) the connection of that name. Throws Exception naming the database when it is missing or cannot be
// opened. An empty driver is QSQLITE.
QSqlDatabase OpenDosConnection(const QString &connectionName, const QString &driver, const QString &database,
                               const QString &defaultDir);
void CloseDosConnection(const QString &connectionName);
