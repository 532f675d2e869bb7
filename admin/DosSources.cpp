/*
 * Holds the fixed table of master kinds and the tests that sort DOS screen fields into mapped and
 * grid fields. The tests are pure functions of the field passed in.
 */
#include "admin/DosSources.h"

const QList<DosMasterKindInfo> &DosMasterKinds()
{
    static const QList<DosMasterKindInfo> kinds{
        {QStringLiteral("LM"), QStringLiteral("Location Master"), QStringLiteral("locm")},
        {QStringLiteral("UM"), QStringLiteral("Unit Master"), QStringLiteral("Unit")},
        {QStringLiteral("PM"), QStringLiteral("Party Master"), QStringLiteral("Party")},
        {QStringLiteral("IM"), QStringLiteral("Item Tree - Items"), QStringLiteral("ItemM")},
        {QStringLiteral("GM"), QStringLiteral("Item Tree - Groups"), QStringLiteral("ItemM")},
    };
    return kinds;
}

const DosMasterKindInfo *FindDosMasterKind(const QString &kind)
{
    // Only the lookup knows this alias; the table holds the kind once, so a loop over it meets the
    // groups once.
    const QString code = kind == QLatin1String("IGM") ? QStringLiteral("GM") : kind;
    for (const DosMasterKindInfo &info : DosMasterKinds())
        if (info.Kind == code)
            return &info;
    return nullptr;
}

bool DosFieldTaken(const DosScreenField &field)
{
    return field.BrowType.trimmed() != QLatin1String("x") && !field.Deleted && !field.FldName.startsWith(u'_');
}

// This does not repeat the DosFieldTaken test: a deleted field with "h" still answers true, so
// callers must ask DosFieldTaken first.
bool DosFieldInGrid(const DosScreenField &field, bool itemMaster)
{
    if (itemMaster && field.FldName.trimmed().compare(QLatin1String("V_METH"), Qt::CaseInsensitive) == 0)
        return false;
    return field.BrowType.trimmed().compare(QLatin1String("H"), Qt::CaseInsensitive) == 0;
}
