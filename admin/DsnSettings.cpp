/*
 * Passes data source settings through to the configuration file and opens the DOS source from
 * three of them.
 */
#include "admin/DsnSettings.h"

#include "foundation/uKorvexIni.h"
#include "platform/DosConnection.h"

bool WriteDsnSetting(const QString &programFolder, const QString &, const QString &name, const QString &value)
{
    WriteIniValue(programFolder, name, value);
    return true;
}

QString ReadDsnSetting(const QString &programFolder, const QString &, const QString &name)
{
    return ReadIniValue(programFolder, name);
}

QSqlDatabase OpenDosSource(const QString &programFolder, const QString &connectionName)
{
    // Driver, database and folder are read afresh at each opening, so a changed setting takes
    // effect with the next one. A missing key is passed on as "".
    return OpenDosConnection(connectionName, ReadIniValue(programFolder, QString::fromLatin1(DsnKey::DosDriver)),
                             ReadIniValue(programFolder, QString::fromLatin1(DsnKey::DosDatabase)),
                             ReadDsnSetting(programFolder, QString::fromLatin1(DosDataSourceKey),
                                            QString::fromLatin1(DsnKey::DefaultDir)));
}
