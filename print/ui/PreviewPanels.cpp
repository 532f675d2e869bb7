/*
 * Turns a plain dialog into a preview window by setting its flags and geometry, then stacking a
 * title bar and a row of tools in the caller's layout. Build wires only the close button. The
 * caller gets the other widgets back in Tools, and has to connect the page buttons, fill the page
 * list and add its own content below the panels.
 */
#include "print/ui/PreviewPanels.h"

#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QToolButton>

namespace {

// The parent owns the button. An ampersand in the caption marks the Alt shortcut letter.
QToolButton *FlatButton(const QString &name, const QString &caption, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setAutoRaise(true);
    b->setFont(QFont(QStringLiteral("Verdana"), 8));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setFixedWidth(100);
    return b;
}

} // namespace

PreviewPanels::Tools PreviewPanels::Build(QDialog &window, QLayout &layout)
{
    window.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    window.setModal(true);
    const QWidget *parent = window.parentWidget();
    // The window opens on its parent's screen, or on the primary screen when there is no parent or
    // the parent has no screen.
    const QRect area = (parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen())->availableGeometry();
    // With a work area 1040 pixels high, the window is 988 high and starts 26 below the area's
    // top.
    const int height = area.height() * 95 / 100;
    window.setGeometry(area.left(), area.top() + (area.height() - height) / 2, area.width(), height);
    layout.setContentsMargins(0, 0, 0, 0);
    layout.setSpacing(0);

    auto *title = new QLabel(QStringLiteral("Preview"), &window);
    title->setObjectName(QStringLiteral("TitlePanel"));
    title->setFixedHeight(22);
    QFont titleFont(QStringLiteral("Arial"), 11);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setStyleSheet(QStringLiteral("color: white; background: #000080; padding-left: 4px;"));
    layout.addWidget(title);

    auto *panel = new QWidget(&window);
    panel->setObjectName(QStringLiteral("ToolPanel"));
    panel->setFixedHeight(25);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The members have no initial values, so each pointer must be assigned before the return.
    Tools tools;
    tools.first = FlatButton(QStringLiteral("FirstPage"), QStringLiteral("&First Page"), panel);
    tools.prev = FlatButton(QStringLiteral("PrevPage"), QStringLiteral("&Prev Page"), panel);
    tools.next = FlatButton(QStringLiteral("NextPage"), QStringLiteral("&Next Page"), panel);
    tools.last = FlatButton(QStringLiteral("LastPage"), QStringLiteral("&Last Page"), panel);
    auto *label = new QLabel(QStringLiteral(" Go To Page "), panel);
    label->setFont(QFont(QStringLiteral("Verdana"), 8));
    label->setFixedWidth(100);
    tools.goTo = new QComboBox(panel);
    tools.goTo->setObjectName(QStringLiteral("GoToPage"));
    tools.goTo->setFixedWidth(100);
    tools.goTo->setMaxVisibleItems(5);
    tools.goTo->setFrame(false);
    tools.goTo->setFont(QFont(QStringLiteral("Verdana"), 8));
    tools.close = FlatButton(QStringLiteral("ClosePreview"), QStringLiteral("&Close Preview"), panel);
    for (QWidget *w : std::initializer_list<QWidget *>{tools.first, tools.prev, tools.next, tools.last, label, tools.goTo,
                                                       tools.close})
        row->addWidget(w);
    // The stretch takes up the spare width and keeps the tools together at the left.
    row->addStretch();
    layout.addWidget(panel);
    // Accepting the dialog ends the caller's exec.
    QObject::connect(tools.close, &QToolButton::clicked, &window, &QDialog::accept);
    return tools;
}
