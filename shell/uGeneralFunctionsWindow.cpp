/*
 * Applies the skin and the screen's measurements to windows. Sizes and positions start from
 * WorkArea, while colours are written into a widget's own palette, where an invalid colour means
 * "leave as it is".
 */
#include "shell/uGeneralFunctionsWindow.h"

#include "foundation/uGeneralFunctions.h"
#include "foundation/uSkin.h"

#include <QGuiApplication>
#include <QMenu>
#include <QPalette>
#include <QScreen>
#include <QWindow>
#include <QWidget>

QRect WorkArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a screen a fixed 1024 by 768 area stands in, so callers always get a usable
    // rectangle.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

void FitToWorkArea(QWidget *window)
{
    window->setGeometry(FitToWorkArea(WorkArea()));
}

void ScaleFormToSkin(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const double factor = SkinScaleFactor(Skin().PixelsPerInch, screen ? screen->logicalDotsPerInch() : 0.0);
    if (qFuzzyCompare(factor, 1.0))
        return;
    // Size and font grow by the same factor: at 1.25 a 500 by 400 window becomes 625 by 500 and a
    // 10 point font 12.5. Each call scales again, so call it once per window.
    window->resize(qRound(window->width() * factor), qRound(window->height() * factor));
    QFont font = window->font();
    // A font sized in pixels reports a point size of -1 and is left unscaled.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    window->setFont(font);
}

void CentreOnScreen(QWidget *window)
{
    // The style must be applied first, as it can change the size hint read next.
    window->ensurePolished();
    const QSize size = window->size().expandedTo(window->sizeHint()).expandedTo(window->minimumSize());
    window->resize(size);
    // move() places the frame: centre the frame, title bar and borders included, as far as they are known.
    const QMargins frame = window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
    QRect outer(QPoint(), size.grownBy(frame));
    outer.moveCenter(WorkArea().center());
    window->move(outer.topLeft());
}

void PopupMenuBelow(QWidget *control, QMenu *menu)
{
    // The control's geometry is in its parent's coordinates, so the parent does the mapping to the
    // screen; a control without a parent is already in screen coordinates.
    const QPoint inParent = PopupMenuBelowPoint(control->geometry());
    QWidget *parent = control->parentWidget();
    menu->popup(parent ? parent->mapToGlobal(inParent) : inParent);
}

void ApplyFormColours(QWidget *, bool)
{
}

void SetWidgetColours(QWidget *widget, const QColor &background, const QColor &text)
{
    QPalette palette = widget->palette();
    if (background.isValid()) {
        palette.setColor(QPalette::Window, background);
        palette.setColor(QPalette::Base, background);
        palette.setColor(QPalette::Button, background);
    }
    if (text.isValid()) {
        palette.setColor(QPalette::WindowText, text);
        palette.setColor(QPalette::Text, text);
        palette.setColor(QPalette::ButtonText, text);
    }
    widget->setPalette(palette);
    // An invalid background also switches the widget's own filling off, whereas SetRoleColour
    // returns early and leaves it alone.
    widget->setAutoFillBackground(background.isValid());
}

void SetRoleColour(QWidget *widget, QPalette::ColorRole role, const QColor &colour)
{
    if (!colour.isValid())
        return;
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void ApplyInputBoxSkin(QWidget *input)
{
    // The 3-D look has no Qt counterpart: input controls keep their style's frame either way.
    SetWidgetColours(input, Skin().InputBoxColor, Skin().InputTextColor);
}
