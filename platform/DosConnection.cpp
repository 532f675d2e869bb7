/*
 * Opens a named Qt SQL connection to the DOS tables and closes it again. Opening first closes any
 * connection of the same name, then checks the driver and, for SQLite, the file before
 * registering; a failed open unregisters the name, so an exception leaves no half-made connection.
 */
#include "platform/DosConnection.h"

#include "platform/Exception.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>

void CloseDosConnection(const QString &connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        // The inner block ends db's life before removeDatabase, which Qt requires: no handle may
        // still refer to the connection. The false keeps database() from opening it.
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

QSqlDatabase OpenDosConnection(const QString &connectionName, const QString &driverText, const QString &database,
                               const QString &defaultDir)
{
    CloseDosConnection(connectionName);
    const QString driver = driverText.trimmed().isEmpty() ? QString::fromLatin1(DefaultDosDriver) : driverText.trimmed();
    if (!QSqlDatabase::isDriverAvailable(driver))
        throw Exception(QStringLiteral("The DOS data source's driver %1 is not installed").arg(driver));
    QString name = database.trimmed();
    const bool sqlite = driver == QLatin1String("QSQLITE");
    if (sqlite) {
        if (!name.isEmpty() && QFileInfo(name).isRelative() && !defaultDir.trimmed().isEmpty())
            name = QDir(defaultDir.trimmed()).filePath(name);
        // SQLite would create a missing file, even when read-only is asked for only after the open.
        if (name.isEmpty() || !QFileInfo(name).isFile())
            throw Exception(QStringLiteral("The DOS database %1 does not exist").arg(QDir::toNativeSeparators(name)));
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, connectionName);
    db.setDatabaseName(name);
    if (sqlite)
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!db.open()) {
        const QString why = db.lastError().text();
        // The error text is taken first; then the handle is dropped so that the connection can be
        // removed.
        db = QSqlDatabase();
        CloseDosConnection(connectionName);
        throw Exception(QStringLiteral("The DOS database %1 cannot be opened: %2").arg(QDir::toNativeSeparators(name), why));
    }
    return db;
}
