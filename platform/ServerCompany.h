#pragma once
// A company database on a PostgreSQL server made from a company or template file: the file's tables with their
// columns, primary keys and indexes, and every row, written in one transaction of the server connection.
#include <QString>

class TDatabase;

// Writes the tables and rows of the file into the server database that `server` is connected to, which must
// hold none of them yet. Any failure rolls the whole copy back and is raised with the table it stopped at.
void CopyFileToServer(const QString &file, TDatabase &server);
