#pragma once
// The library package file: a set of definitions carried out of a library into a plain text file, and read into
// the exporter's staging tables later. Lines end with CR LF:
//   1        the library group the definitions were taken from
//   2        "T" when menu rows took part, else "F"
//   3 ... k  the data-table names of the exported documents, as stored (leading blanks included)
//   k+1 ...  one statement per staged row: INSERT INTO TEMP<TABLE> (<columns>) VALUES (<values>), tables in
//            descending order of name; a memo value with line breaks continues over the following lines.
// Values are quoted text (every quote doubled), numbers in full (the shortest text that reads back as the same
// number) or NULL; dates are the ISO text they are stored as. Packages of older writers, whose numbers are all
// whole, read the same way.
//
// Reading trusts nothing in the file: each statement is parsed and must be exactly such an INSERT into the staging
// table of a DEFTABLES table, naming columns of that staging table, with literals only; it then runs as a prepared
// INSERT with its values bound. A statement ends only where its quotes balance, so a memo line that begins with
// "INSERT INTO" stays in its value. When any statement is refused nothing is staged, and the error gives the count
// of refused statements and the line of the first.
#include "platform/Exception.h"

#include <QString>
#include <QStringList>

// A package with statements that are not row inserts of the staging tables.
class EPackageRefused : public Exception
{
public:
    EPackageRefused(const QString &message, int refused, int firstLine) : Exception(message), Refused(refused), FirstLine(firstLine) {}
    int Refused;
    int FirstLine;
};

class TKorvexPackage
{
public:
    QString GroupId;
    bool MenuFlag = false;
    QStringList Tables;

    // The package text from the staging tables of the connection.
    QString Text(const QString &databaseName) const;
    // Writes the package text into the file, replacing it (readable by its owner only).
    void Save(const QString &fileName, const QString &databaseName) const;
    // Reads a package into the staging tables (which the caller has reset), in one transaction; takes the group,
    // the menu flag and the table names from it and answers the rows staged. A file that cannot be read raises
    // EInOutError, refused statements EPackageRefused; nothing is staged then.
    int Load(const QString &fileName, const QString &databaseName);
};
