#pragma once
// Connects a database object for a database kind, the way the designer re-creates its "Korvex" alias. The kind is
// compared trimmed and without regard to case:
//   "access"   the project file named by the argument; an empty argument is the project data source's file (DBQ);
//   "postgres", "mysql", "mssql", "oracle"   a database server; the database object is a project-file connection,
//              so these fail with "Failed During Creation Of New Alias";
//   "paradox"  no driver: fails with the same message.
// For every kind but "access" an empty argument answers false at once, and any other kind answers false; both leave
// the database object as it was. Otherwise the object is closed first, and a failure leaves it closed: a file that
// cannot be opened shows "Failed During Creation Of New Alias" (missing) or "DataBase Error : Exception During
// Creation Of Alias".
#include <QString>

class TDatabase;

bool CreateAliasByKind(TDatabase &database, const QString &argument, const QString &kind);
