#pragma once
// The master of the DOS-era product that is open for mapping in the designer. The migration dialog sets it when the
// implementer chooses a master; the main window clears it whenever it starts a new text-interface document or opens
// a stored one. A master counts as open while its save table or grid table is set; while it is, the document save
// writes its kind into the conversion map rows instead of each field's own kind.
#include <QString>

struct DosMasterInfo
{
    QString DosKind;          // the master kind code: "IM" for the item master, "PM" for the party master
    QString MasterSaveTable;  // save table of the master document
    QString MasterGridTable;  // save table of the master document's grid container
    QString DosTable;         // DOS table of the screen's non-grid fields
    QString DosGridTable;     // DOS table of the screen's grid fields
    QString ScreenTable;      // DOS screen definition table of the master

    bool IsOpen() const { return !MasterSaveTable.isEmpty() || !MasterGridTable.isEmpty(); }
    void Clear() { *this = DosMasterInfo(); }
};

extern DosMasterInfo OpenDosMaster;

// The kind of the open master; empty while none is open.
QString DosMasterKind();
