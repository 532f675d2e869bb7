#pragma once
// The panels both preview windows share: the title panel "Preview" and the tool panel with the page buttons, the
// go-to list and the close button, and the window's place (95 % of the work area's height, its full width, centred).
#include <QString>

class QComboBox;
class QDialog;
class QLayout;
class QToolButton;

namespace PreviewPanels {

struct Tools
{
    QToolButton *first, *prev, *next, *last, *close;
    QComboBox *goTo;
};

// Frameless, placed on the work area, with the two panels added to layout.
Tools Build(QDialog &window, QLayout &layout);

} // namespace PreviewPanels
