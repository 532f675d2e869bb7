#pragma once
// Steps on the document designer's surface as a person takes them with the main window's tools.
#include "designer/DesignObjects.h"
#include "designer/ui/TEdocSplitter.h"
#include "designer/ui/TSelection.h"
#include "designer/ui/uEDocDesigner.h"
#include "designer/ui/uMainForm.h"

#include <QAbstractButton>
#include <QTest>
#include <gtest/gtest.h>

// A data container placed with the Frame tool on the document's first panel, and a field drawn in it with the
// Field tool.
inline void PlaceContainerAndField(TfrmBuilder &builder, TfrmEDocDesigner &w)
{
    QTest::mouseClick(builder.findChild<QAbstractButton *>(QStringLiteral("tbnFrame")), Qt::LeftButton);
    QTest::mouseClick(w.Splitter->PanelWidget(w.Document.Layout.Panels.front().get()), Qt::LeftButton, {}, QPoint(5, 5));
    TSelection &s = w.Surface();
    ASSERT_EQ(s.DataContainers.size(), 1);
    QTest::mouseClick(builder.findChild<QAbstractButton *>(QStringLiteral("tbnField1")), Qt::LeftButton);
    QWidget *frame = s.ViewOf(s.DataContainers.first());
    QTest::mousePress(frame, Qt::LeftButton, {}, QPoint(150, 30));
    QTest::mouseMove(frame, QPoint(160, 40));
    QTest::mouseRelease(frame, Qt::LeftButton, {}, QPoint(160, 40));
}

// Clicks the box that stands for the document on the design surface; the document is then the selection.
inline void ClickDocumentBox(TfrmEDocDesigner &w)
{
    TSelection &s = w.Surface();
    QTest::mouseClick(s.ViewOf(&w.Document), Qt::LeftButton, {}, QPoint(2, 2));
    ASSERT_EQ(s.Selection, QList<DesignObject *>{&w.Document});
}
