#pragma once
// How readers of a tree table tell its rows apart: a group is every row whose MSTATUS is other than "a" (any
// case); only "a" marks an element (an account, an item).
#include <QString>

inline bool IsTreeGroup(const QString &status)
{
    return status.trimmed().compare(u"a", Qt::CaseInsensitive) != 0;
}
