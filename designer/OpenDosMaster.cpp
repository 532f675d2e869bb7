/*
 * Holds the shared master record and answers its trimmed kind while open.
 */
#include "designer/OpenDosMaster.h"

DosMasterInfo OpenDosMaster;

QString DosMasterKind()
{
    return OpenDosMaster.IsOpen() ? OpenDosMaster.DosKind.trimmed() : QString();
}
