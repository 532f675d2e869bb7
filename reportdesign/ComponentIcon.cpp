/*
 * Builds a coloured panel, a picture inside it and a separate name label, and turns mouse events
 * on them into signals. The constructor installs this object as the event filter of the three
 * widgets, so eventFilter sees a press before the widget does. SetContainer moves the panel and
 * the label into a host widget; until then they have no parent and the destructor alone frees
 * them.
 */
#include "reportdesign/ComponentIcon.h"

#include <QColor>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>

ComponentIcon::ComponentIcon(const QString &caption, const QColor &colour, QObject *parent) : QObject(parent)
{
    m_icon = new QFrame;
    m_icon->setObjectName(QStringLiteral("Icon"));
    m_icon->setFixedSize(16, 16);
    m_icon->setAutoFillBackground(true);
    QPalette palette = m_icon->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::WindowText, Qt::white);
    m_icon->setPalette(palette);
    auto *text = new QLabel(caption, m_icon);
    QFont small = text->font();
    small.setPixelSize(5);
    text->setFont(small);
    text->setAlignment(Qt::AlignCenter);
    text->setGeometry(0, 0, 16, 16);
    // The caption covers the whole panel; letting the mouse through makes a press beside the
    // picture land on the panel, which has the filter.
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_image = new QLabel(m_icon);
    m_image->setObjectName(QStringLiteral("IconImage"));
    m_image->setGeometry(1, 1, 14, 14);
    m_image->setScaledContents(true);
    m_label = new QLabel;
    m_label->setObjectName(QStringLiteral("NameLabel"));
    for (QWidget *w : {static_cast<QWidget *>(m_icon), static_cast<QWidget *>(m_image), static_cast<QWidget *>(m_label)})
        w->installEventFilter(this);
}

ComponentIcon::~ComponentIcon()
{
    // The widgets may belong to a container by now; those still here go with the icon.
    delete m_label;
    // A QPointer reads null once a container has destroyed its widget, and the delete then does
    // nothing. The picture goes with the panel, its parent.
    delete m_icon;
}

void ComponentIcon::SetContainer(QWidget *container)
{
    for (QWidget *w : {static_cast<QWidget *>(m_icon), static_cast<QWidget *>(m_label)}) {
        w->setParent(container);
        // setParent hides a widget, so it has to be shown again; with a null container it stays
        // hidden.
        if (container)
            w->show();
    }
}

void ComponentIcon::SetIconPosition(int left, int top)
{
    m_icon->move(left, top);
}

void ComponentIcon::SetLabelPosition(int left, int top)
{
    m_label->move(left, top);
}

void ComponentIcon::SetIconSize(int width, int height)
{
    m_icon->setFixedSize(width, height);
}

void ComponentIcon::SetName(const QString &text)
{
    m_label->setText(text);
    m_label->adjustSize();
}

bool ComponentIcon::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            emit clicked(watched);
            // Consuming the press keeps it from travelling on from the picture to the panel, where
            // the filter would report a second click.
            return true;
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            emit doubleClicked(watched);
            return true;
        }
        break;
    case QEvent::ContextMenu:
        // Without a menu the event goes on to the widget as usual.
        if (m_menu) {
            m_menu->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
