#pragma once
// Reading the band engine's model in tests: the texts of a band's or a page's items, in the order placed.
#include "reportdesign/SddBandReport.h"

#include <QStringList>

inline QStringList ItemTexts(const QList<SddItem> &items)
{
    QStringList texts;
    for (const SddItem &item : items)
        if (item.kind == SddItem::Text)
            texts << item.text;
    return texts;
}
