#pragma once
// The view of one design object on the design surface. The model holds the geometry, the visibility and the texts;
// Sync brings the widget in step with it. The view holds what is the control's own: its colour and font, each with
// the colour text it was set from, so that an unreadable stored text leaves the control as it was.
#include <QLabel>

class DesignObject;
class TImageComp;

class DesignView : public QLabel
{
    Q_OBJECT

public:
    DesignView(DesignObject &object, QWidget *parent);

    DesignObject &Object;

    // Geometry (except for data containers, which their split panel places), visibility and caption; a field's
    // list mark and grid column as well.
    void Sync();

    // The colour named by the text becomes the background (or the font colour); false, and nothing changed, when
    // the text names no colour.
    bool SetColourText(const QString &text);
    bool SetFontColourText(const QString &text);
    QColor Colour() const;
    QColor FontColour() const;
    QString ColourText;
    QString FontColourText;

    // The sub-controls of a field: the list mark at the top right and the grid column filling the field.
    QLabel *ListMark = nullptr;
    QLabel *GridColumn = nullptr;
    // A picture shows the entry screen's picture control, filling the view; the surface keeps its mouse.
    TImageComp *Picture = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool SetRoleColour(QPalette::ColorRole role, const QString &text, QString &remembered);
};
