#pragma once
// Lays out a document that the loader has built through the design surface's factory: data containers into their
// split panels, fields, labels, maps and pictures into their containers at their stored percentages, buttons onto
// the tool bar and their drop-down bars; stored colours and fonts applied, stored container numbers turned into
// references, field names registered in the surface's evaluator, every object hooked to the surface.
#include <QList>
#include <QRect>
#include <QString>

class TDesignerFrame;
class TDesignerToolBar;
class TSelection;

// The pixel place of stored percentages of a container of that size, each product rounded half to even.
QRect FromPercent(QSize container, double pTop, double pLeft, double pHeight, double pWidth);

class TDrawScreen
{
public:
    explicit TDrawScreen(TSelection &surface);

    // Draws the whole document; the visual designer's mode is "ScreenBuilder" (any case).
    void DrawScreen(const QString &mode);
    // The n-th data container (from 1); none for n <= 0 or beyond the end.
    TDesignerFrame *ContainerAt(int n) const;
    // The container whose stored frame order is n, else the last one; none without containers.
    TDesignerFrame *ContainerByNumber(int n) const;
    // The drop-down bar whose owner button's order is n, else the last one; none without any.
    TDesignerToolBar *DropDownByOrder(int n) const;

    QString Mode;
    TSelection &Surface;
    TDesignerToolBar *ToolBar = nullptr;
    QList<TDesignerToolBar *> DropDownBars;   // made during this drawing, in order
};
