/*
 * Shows a report button of the designer and the drop-down of sub-buttons that can hang below it.
 * Both are child widgets of the designer, so a drop-down can extend past its button, and its
 * position is worked out in designer coordinates. A click opens the button's drop-down if it has
 * one, marks the button selected and then passes the click to the model. The drop-down's vertical
 * layout is the record of its buttons' order, and its menu reports add and remove requests through
 * the owner's callbacks.
 */
#include "reportdesign/ReportButton.h"

#include "designer/ReportButton.h"
#include "platform/ui/Guard.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QColor ButtonFace(212, 208, 200);
const QColor Grey(128, 128, 128);

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// The button

TReportButtonView::TReportButtonView(TReportButton &button, QWidget *designer)
    : QFrame(designer), m_button(button), m_designer(designer)
{
    setObjectName(QStringLiteral("TReportButton"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setFixedWidth(DefaultPanelWidth / 2);
    resize(DefaultPanelWidth / 2, DefaultPanelHeight);
    // Its parent's menu serves the button: the header's menu in the bar, the drop-down's menu in a drop-down.
    setContextMenuPolicy(Qt::NoContextMenu);
    setAutoFillBackground(true);
    SetSelected(false);
    // The passed text is ignored because paintEvent reads the caption from the model; a repaint is
    // enough. The callback captures this view, so the destructor has to clear it.
    button.CaptionView = [this](const QString &) { update(); };
}

TReportButtonView::~TReportButtonView()
{
    m_button.CaptionView = nullptr;
    // The drop-down is a child of the designer, not of this button, so Qt would not delete it
    // along with the button. Deleting it also deletes the sub-buttons parented to it.
    delete m_subPanel;
}

QString TReportButtonView::Text() const
{
    return m_button.Caption;
}

// With a panel, the view records it as its owner and, as a sub-button, joins it at half of Tag in
// height. Without one, the view gets a drop-down of its own; a repeated call keeps the existing
// one.
void TReportButtonView::AttachTo(TButtonDropDown *panel, bool asSubButton)
{
    m_ownerPanel = panel;
    if (panel) {
        if (asSubButton) {
            panel->Append(this);
            setFixedHeight(Tag / 2);
        }
        return;
    }
    if (m_subPanel)
        return;
    m_subPanel = new TButtonDropDown(*this, m_designer);
    m_subPanel->hide();
    // The left edge of 0 is provisional, since PlaceSubPanel sets it on a click; the top stays as
    // given here. The width is two thirds rounded, so a panel width of 100 would give 67.
    m_subPanel->setGeometry(0, DropDownTop, int(std::lround(DefaultPanelWidth * 2.0 / 3.0)),
                            4 * DefaultPanelHeight);
}

void TReportButtonView::PlaceSubPanel(int offset)
{
    if (!m_subPanel)
        return;
    // mapTo needs the designer to be an ancestor of this button. A button at x 120 with an offset
    // of 5 puts the drop-down at 125.
    const int left = mapTo(m_designer, QPoint(0, 0)).x();
    m_subPanel->move(left + offset, m_subPanel->y());
}

void TReportButtonView::Click()
{
    if (m_subPanel) {
        // The place is computed on each click because the button may have moved since the last
        // one. Raising the panel keeps sibling widgets of the designer from covering it.
        PlaceSubPanel(5);
        m_subPanel->show();
        m_subPanel->raise();
    }
    SetSelected(true);
    m_button.Click();
}

void TReportButtonView::SetSelected(bool on)
{
    m_selected = on;
    QPalette p = palette();
    // Only the background is set here; paintEvent picks the matching text colour from m_selected.
    p.setColor(QPalette::Window, on ? Grey : ButtonFace);
    setPalette(p);
}

void TReportButtonView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QFrame::mousePressEvent(event);
        return;
    }
    RunGuarded([this] { Click(); });
}

void TReportButtonView::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(m_selected ? Qt::white : Qt::black);
    const QRect area = contentsRect().adjusted(3, 0, -2, 0);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, m_button.Caption);
}

// ---------------------------------------------------------------------------------------------------------------
// The drop-down

TButtonDropDown::TButtonDropDown(TReportButtonView &owner, QWidget *designer)
    : QFrame(designer), m_owner(owner), m_column(new QVBoxLayout(this)), m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("DropDown"));
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, ButtonFace);
    setPalette(p);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // The stretch stays last and pushes the buttons to the top. It is a layout item without a
    // widget, so Buttons() skips it.
    m_column->addStretch(1);
    m_menu->setObjectName(QStringLiteral("DropDownMenu"));
    QAction *add = m_menu->addAction(QStringLiteral("Add Button"));
    add->setObjectName(QStringLiteral("AddButton"));
    connect(add, &QAction::triggered, this, Guarded([this] {
        if (m_owner.OnAdd)
            m_owner.OnAdd(this);
    }));
    QAction *remove = m_menu->addAction(QStringLiteral("Remove Button"));
    remove->setObjectName(QStringLiteral("RemoveButton"));
    connect(remove, &QAction::triggered, this, Guarded([this] {
        if (m_owner.OnRemove)
            m_owner.OnRemove();
    }));
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_menu->popup(mapToGlobal(at)); });
}

QList<TReportButtonView *> TButtonDropDown::Buttons() const
{
    QList<TReportButtonView *> out;
    for (int i = 0; i < m_column->count(); ++i)
        if (auto *b = qobject_cast<TReportButtonView *>(m_column->itemAt(i)->widget()))
            out << b;
    return out;
}

void TButtonDropDown::Append(TReportButtonView *button)
{
    // With two buttons present, a new one gets index 2, which is the stretch's index, and so lands
    // just before the stretch.
    Insert(int(Buttons().size()), button);
}

void TButtonDropDown::Insert(int place, TReportButtonView *button)
{
    // Removing the button first lets it be moved within the same drop-down, with the place counted
    // among the others: moving A to 2 in A, B, C gives B, C, A.
    m_column->removeWidget(button);
    button->setParent(this);
    // A drop-down button spans the drop-down's width.
    button->setMinimumWidth(0);
    // Lifts the fixed width set in the constructor, which would otherwise keep the layout from
    // stretching the button.
    button->setMaximumWidth(QWIDGETSIZE_MAX);
    m_column->insertWidget(place, button);
    // setParent hides a widget, so it has to be shown again.
    button->show();
}

int TButtonDropDown::TopOf(const TReportButtonView *button) const
{
    // Adding up heights is enough because the layout has no margins or spacing: with buttons 22
    // high, the third starts at 44. A button that is not in the drop-down yields the total height.
    int top = 0;
    for (TReportButtonView *b : Buttons()) {
        if (b == button)
            return top;
        top += b->height();
    }
    return top;
}
