#pragma once
// Backups and restores of a company whose database lives on a PostgreSQL server. The server's own tools do the
// work: pg_dump writes the company's database in its custom format, pg_restore --list proves an archive readable,
// and a restore goes into a database of its own that replaces the company's only once it is checked. The tools are
// started with an argument list, never through a shell; where the server is and who signs in reach them through
// their environment, so the password is never on a command line. A failure raises Exception with the tool's or
// the server's reason and leaves the company's database as it was.
#include "platform/TDatabase.h"

#include <QString>

namespace ServerVault {

// Dumps the company's database into archive (a new file), then reads its contents back.
void Dump(const TDatabase::ServerSource &source, const QString &archive);
// The archive's list of contents; raises with pg_restore's reason when it cannot be read, and when it holds no
// company database (no CONTROL table with its rows).
QString CheckedContents(const QString &archive);
// Replaces company id's database with the archive's once the archive is whole (every table of the template file,
// CONTROL naming no other company) and no connection to the company's database is open.
void Restore(const QString &id, const TDatabase::ServerSource &source, const QString &archive, const QString &templateFile);

} // namespace ServerVault
