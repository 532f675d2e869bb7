#pragma once
// The built tool bar of a result window as a person uses it: a shown button found by its caption, and a click on it.
#include "query/ui/uKorvexQueryMain.h"

#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

inline QToolButton *ToolBarButton(TfrmKorvexQuery *w, const QString &caption)
{
    for (auto *b : w->findChild<QWidget *>(QStringLiteral("tlb"))->findChildren<QToolButton *>())
        if (b->text() == caption && b->isVisibleTo(w))
            return b;
    return nullptr;
}

inline void PressToolBarButton(TfrmKorvexQuery *w, const QString &caption)
{
    QToolButton *b = ToolBarButton(w, caption);
    if (!b) {
        ADD_FAILURE() << "no button " << caption.toStdString();
        return;
    }
    QTest::mouseClick(b, Qt::LeftButton);
}
