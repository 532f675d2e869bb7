#pragma once
// Window half of the shared routines: placing runtime windows below the main bar, scaling them to the skin, popup
// menus below a control, and the skin's colours applied to windows and input controls.
#include <QColor>
#include <QPalette>
#include <QRect>

class QMenu;
class QWidget;

// The work area of the screen the program runs on (the primary screen's available geometry).
QRect WorkArea();
// Places the window below the main bar: the work area less the bar's 71 + 2 pixels at the top.
void FitToWorkArea(QWidget *window);
// Scales the window by the skin's pixels per inch over the screen's (nothing under 96 dpi, as offscreen).
void ScaleFormToSkin(QWidget *window);
// Centres the window on the work area at the size it will show with (its layout's size hint at least).
void CentreOnScreen(QWidget *window);
// Pops the menu up at (control left + 2, control bottom + 3) in the control's parent.
void PopupMenuBelow(QWidget *control, QMenu *menu);
// Leaves the window as designed: controls are not coloured by their class.
void ApplyFormColours(QWidget *window, bool subForm = false);

// Skin colours on one widget: background, and the text colour when valid.
void SetWidgetColours(QWidget *widget, const QColor &background, const QColor &text = QColor());
// One skin colour on one palette role of the widget, which then fills its background; an invalid colour (a value
// the skin leaves unset) changes nothing.
void SetRoleColour(QWidget *widget, QPalette::ColorRole role, const QColor &colour);
// An edit or combo box in the skin's input colours.
void ApplyInputBoxSkin(QWidget *input);
