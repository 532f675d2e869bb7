/*
 * Keeps a row of sunken labels in step with a list of column widths. Adding or resizing panels
 * ends in layoutPanels, which places them by the widths the labels already hold, so a width has to
 * be set before the layout runs. The calls that take an index do nothing, or answer 0 or an empty
 * text, when it lies outside the row.
 */
#include "shell/GridTotalsBar.h"

#include <QMouseEvent>
#include <QResizeEvent>

GridTotalsBar::GridTotalsBar(QWidget *parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("TotalBar"));
    setSizeGripEnabled(false);
    setFixedHeight(BarHeight);
}

void GridTotalsBar::Rebuild(const QList<int> &widths)
{
    // The labels are deleted at once, so the list must be emptied before AddPanel lays out what it
    // holds.
    qDeleteAll(m_panels);
    m_panels.clear();
    for (int w : widths)
        AddPanel(w);
}

void GridTotalsBar::AddPanel(int width)
{
    // The panels are placed by hand: the status bar's own layout would put spacing between them.
    auto *panel = new QLabel(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setFixedWidth(qMax(0, width));
    panel->setVisible(true);
    m_panels.append(panel);
    layoutPanels();
}

void GridTotalsBar::SetPanelWidths(const QList<int> &widths)
{
    // Surplus widths are ignored; no panel is made for them.
    for (int i = 0; i < widths.size() && i < m_panels.size(); ++i)
        m_panels[i]->setFixedWidth(qMax(0, widths[i]));
    layoutPanels();
}

int GridTotalsBar::PanelWidth(int index) const
{
    return index >= 0 && index < m_panels.size() ? m_panels[index]->width() : 0;
}

QString GridTotalsBar::PanelText(int index) const
{
    return index >= 0 && index < m_panels.size() ? m_panels[index]->text() : QString();
}

void GridTotalsBar::SetPanelText(int index, const QString &text, Qt::Alignment alignment)
{
    if (index < 0 || index >= m_panels.size())
        return;
    m_panels[index]->setAlignment(alignment);
    m_panels[index]->setText(text);
}

void GridTotalsBar::layoutPanels()
{
    // Widths of 50, 80 and 30 give left edges of 0, 50 and 130.
    int x = 0;
    for (QLabel *panel : m_panels) {
        panel->setGeometry(x, 0, panel->width(), height());
        x += panel->width();
    }
}

void GridTotalsBar::mousePressEvent(QMouseEvent *event)
{
    QStatusBar::mousePressEvent(event);
    if (OnClick)
        OnClick();
}

void GridTotalsBar::resizeEvent(QResizeEvent *event)
{
    QStatusBar::resizeEvent(event);
    // The callback may set new widths, so the panels are placed after it.
    if (OnResize)
        OnResize();
    layoutPanels();
}

#include "moc_GridTotalsBar.cpp"
