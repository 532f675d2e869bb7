#pragma once
// The ruler of the print-format designer's rich-text editor: 100 tab ticks and three indent markers (first line,
// left, right) placed from the paragraph's indents in points and dragged with the mouse. A released marker hands
// the new indents to IndentsChanged.
#include <QWidget>

#include <functional>

struct RulerIndents
{
    int First = 0;   // the first line's indent, points
    int Left = 0;    // the other lines' indent, relative to the first line's
    int Right = 0;

    bool operator==(const RulerIndents &) const = default;
};

class PrintDocRuler : public QWidget
{
public:
    enum Marker { FirstMarker, LeftMarker, RightMarker, NoMarker };
    static constexpr int MarkerWidth = 8;
    static constexpr int Ticks = 100;
    static constexpr int TickSpacing = 48;   // pixels between tab ticks (half an inch)

    explicit PrintDocRuler(QWidget *parent = nullptr);

    // Marker positions (their left edges, pixels from the ruler's left) of the indents, and the indents a marker
    // released at a position gives; d is the distance from the marker's left edge to where it was taken.
    static int FirstMarkerX(const RulerIndents &indents);
    static int LeftMarkerX(const RulerIndents &indents);
    static int RightMarkerX(const RulerIndents &indents, int rulerWidth);
    static RulerIndents Released(Marker marker, int x, int d, const RulerIndents &before, int rulerWidth);

    void SetIndents(const RulerIndents &indents);
    const RulerIndents &Indents() const { return m_indents; }
    int MarkerX(Marker marker) const;

    std::function<void(const RulerIndents &)> IndentsChanged;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    RulerIndents m_indents;
    Marker m_dragged = NoMarker;
    int m_d = 0;
    int m_dragX = 0;
};
