#pragma once
// Layout defaults of the text-interface editor, in pixels. Set once by the constructor; nothing changes them.
#include <QColor>
#include <QList>
#include <QString>

class TextInterfaceDefault
{
public:
    TextInterfaceDefault();

    struct DefaultButton
    {
        QString Name;      // the control name the editor finds the button by
        QString Caption;
    };

    int FieldHeight = 21;
    int FieldWidth = 150;
    int LabelHeight = 15;
    int LabelWidth = 75;
    int LabelLeft = 25;
    int FieldLeft = 0;     // LabelLeft + LabelWidth + 5
    int RowGap = 15;
    int MapHeight = 25;
    int MapWidth = 125;
    int FrameWidth = 675;
    int MapLeft = 0;       // FrameWidth - MapWidth - 25
    int FrameHeight = 487;
    int DefButtonWidth = 65;

    // Font colours of the rows of each kind in the editor's object list.
    QColor EDocColor;
    QColor FrameColor;
    QColor FieldColor;
    QColor LEDColor;
    QColor MatchFormColor;
    QColor FillGridColor;
    QColor UpdateDetailsColor;

    // The seven buttons of a new document's tool bar, in order.
    QList<DefaultButton> DefaultButtons;
};
