/*
 * Builds a frameless, disabled window that stays at the bottom of the window stack and shows one
 * centred picture, edged by thin black lines. The constructor lays out the parts, SetPicture fills
 * the label, and FitBackdrop places the window. The fit runs on every show and again whenever the
 * primary screen reports a new available area.
 */
#include "shell/TfmIconbackground.h"

#include "foundation/uGeneralFunctions.h"
#include "foundation/uSkin.h"
#include "shell/uGeneralFunctionsWindow.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

namespace {
QFrame *line(const QString &name, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::NoFrame);
    SetWidgetColours(frame, Qt::black);
    return frame;
}
} // namespace

TfmIconbackground::TfmIconbackground(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("TfmIconbackground"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setEnabled(false);

    QFrame *top = line(QStringLiteral("shpTransactionTopLine"), this);
    top->setFixedHeight(1);
    QFrame *bottom = line(QStringLiteral("shpToolBarBottomLine"), this);
    bottom->setFixedHeight(1);
    QFrame *menuArea = line(QStringLiteral("pnlMenuArea"), this);
    menuArea->setFixedWidth(1);
    UserImg = new QLabel(this);
    UserImg->setObjectName(QStringLiteral("UserImg"));
    UserImg->setAlignment(Qt::AlignCenter);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->addWidget(menuArea);
    body->addWidget(UserImg, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(bottom);
    // The stretch of 1 gives the body all the height that the two one-pixel lines leave.
    layout->addLayout(body, 1);

    ScaleFormToSkin(this);
    // This ties the window to the screen that is primary at construction; with no screen,
    // showEvent still does the fit.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        connect(screen, &QScreen::availableGeometryChanged, this, &TfmIconbackground::FitBackdrop);
}

void TfmIconbackground::SetPicture(const QImage &picture)
{
    UserImg->setPixmap(QPixmap::fromImage(picture));
}

void TfmIconbackground::FitBackdrop()
{
    const QRect area = WorkArea();
    // The bottom edge stays on the work area's: with top 0, height 1000 and a bar of 60, the
    // window starts at 61 and is 939 high.
    setGeometry(area.left(), area.top() + MainBarHeight + 1, area.width(), area.height() - MainBarHeight - 1);
}

void TfmIconbackground::showEvent(QShowEvent *event)
{
    // Colouring here and not in the constructor picks up the skin's form colour as it is at each
    // show.
    SetWidgetColours(this, Skin().FormColor);
    FitBackdrop();
    QWidget::showEvent(event);
}
