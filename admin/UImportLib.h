#pragma once
// The library import: copies every DEFTABLES table of a database user (a project file beside the library) into the
// library's own tables, each row stamped with the group, the user name in capitals; and removes a group's rows
// again. The import is one transaction of the library database, the removal of an overwritten group included: a
// table that cannot be copied undoes everything and is named ("Problem while copying records from <T>").
#include "designer/ui/DesignServices.h"

class TLibraryImport : public TImportLib
{
public:
    // Attaches the user's file first, so it runs outside any transaction of the library connection.
    void ImportLibrary() override;
    // Deletes the group's rows from every DEFTABLES table; inside the caller's transaction when there is one.
    void DeleteGroupRows() override;

    // The columns a copy of the table takes: those of the user's table that the library's table has too, in the
    // user's order, in capitals, the group column left out (the copy stamps it).
    QStringList CommonColumns(const QString &table, const QString &alias) const;
};
