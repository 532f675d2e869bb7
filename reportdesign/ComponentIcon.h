#pragma once
// The icon of an IView component in the designer's containers: a 16 x 16 coloured panel with a caption and a 14 x 14
// picture inside it, and an auto-sized name label beside it. A click on the panel, the picture or the label reports
// clicked, a double click doubleClicked, each with the widget clicked; the right mouse button opens the pop-up menu.
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QObject>
#include <QPointer>

class QColor;
class QWidget;

class ComponentIcon : public QObject
{
    Q_OBJECT
public:
    ComponentIcon(const QString &caption, const QColor &colour, QObject *parent = nullptr);
    ~ComponentIcon() override;

    QFrame *Icon() const { return m_icon; }
    QLabel *Image() const { return m_image; }
    QLabel *NameLabel() const { return m_label; }

    void SetContainer(QWidget *container);
    void SetIconPosition(int left, int top);
    void SetLabelPosition(int left, int top);
    void SetIconSize(int width, int height);
    void SetName(const QString &text);
    void SetPopupMenu(QMenu *menu) { m_menu = menu; }

signals:
    void clicked(QObject *sender);
    void doubleClicked(QObject *sender);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QFrame> m_icon;
    QPointer<QLabel> m_image;
    QPointer<QLabel> m_label;
    QPointer<QMenu> m_menu;
};
