#pragma once
// Keys into a screen field of the tree document window, as a user types them.
#include "accounting/ui/uTreeDocForm.h"
#include "entry/UFromListEdit.h"
#include "entry/uICManager.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

// A click into the field, its text selected, then the keys.
inline void TypeIntoTreeField(TfrmTreeDocForm *w, const QString &field, const QString &keys)
{
    QWidget *c = w->Manager()->FieldControl(field);
    if (auto *list = qobject_cast<TFromListEdit *>(c))
        c = list->InnerEdit;
    auto *edit = qobject_cast<QLineEdit *>(c);
    ASSERT_NE(edit, nullptr) << field.toStdString();
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->selectAll();
    QTest::keyClicks(edit, keys);
}
