#pragma once
// The vocabulary of the DOS-era migration: the master kinds in the order a run handles them, and which fields of a
// DOS screen definition take part in the mapping.
#include <QList>
#include <QString>

struct DosMasterKindInfo
{
    QString Kind;           // two-letter code, as DOSTOKORVEXMAP.DosTransType holds it
    QString Caption;        // progress caption of the migration dialog
    QString TargetDocument; // the document that receives the kind's rows
};

// "LM", "UM", "PM", "IM", "GM", in the order of a migration run.
const QList<DosMasterKindInfo> &DosMasterKinds();
// The kind of that code ("IGM" is the group kind "GM"); nullptr for any other code. The code is compared exactly.
const DosMasterKindInfo *FindDosMasterKind(const QString &kind);

// One row of a DOS screen definition table, with the columns that decide its part in the mapping.
struct DosScreenField
{
    QString BrowType; // BROW_TYPE
    bool Deleted = false;
    QString FldName;  // FLD_NAME
};

// A field is mapped unless its BROW_TYPE is "x", it is deleted, or its name begins with "_".
bool DosFieldTaken(const DosScreenField &field);
// A taken field belongs to the browse grid when its BROW_TYPE is "H" (any case); on the item master "V_METH"
// (trimmed, any case) stays a non-grid field.
bool DosFieldInGrid(const DosScreenField &field, bool itemMaster);
