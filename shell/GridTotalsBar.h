#pragma once
// The totals bar under a data-entry grid: a status bar named "TotalBar", 19 pixels high, holding one panel per
// column. Panels are placed side by side from the left edge at the widths they are given, so that each lines up
// with its column above.
#include <QLabel>
#include <QList>
#include <QStatusBar>
#include <functional>

class GridTotalsBar : public QStatusBar
{
    Q_OBJECT
public:
    static constexpr int BarHeight = 19;

    explicit GridTotalsBar(QWidget *parent = nullptr);

    // Removes every panel and makes one per width, left to right.
    void Rebuild(const QList<int> &widths);
    // New widths for the first panels (one per width given); the other panels keep theirs.
    void SetPanelWidths(const QList<int> &widths);
    void AddPanel(int width);

    int PanelCount() const { return int(m_panels.size()); }
    int PanelWidth(int index) const;
    QString PanelText(int index) const;
    void SetPanelText(int index, const QString &text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

    // A click on the bar, and a change of its size; the owner lays the panels out again.
    std::function<void()> OnClick;
    std::function<void()> OnResize;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutPanels();

    QList<QLabel *> m_panels;
};
