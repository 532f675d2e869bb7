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

// The bands a printout placed, each as its kind and texts: "Detail:1|Amount|...".
template <typename Form>
QStringList PlacedTexts(const Form &form)
{
    QStringList placed;
    for (const auto &p : form.Bands())
        placed << p.kind + u':' + ItemTexts(p.band.items).join(u'|');
    return placed;
}
