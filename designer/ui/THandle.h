#pragma once
// The eight sizing squares around a selected design object. The set lies 4 pixels outside the control on every side;
// dragging an active square resizes the control (live, or through a frame bevel), flipping the rectangle over when
// an edge passes the opposite one, and shows the coordinates while dragging when asked. The design surface keeps
// one set per selected control and decides which squares are active.
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <array>
#include <functional>

class DesignObject;
class QFrame;
class QLabel;

class THandle : public QWidget
{
    Q_OBJECT

public:
    enum Square { TL, TM, TR, LM, RM, BL, BM, BR };
    static constexpr int HandleSize = 4;
    static constexpr int MinimumSize = 10;

    explicit THandle(QWidget *owner);

    // The set moves to the control's parent, around the control; object is the control's design object, which
    // decides the active squares and takes the applied geometry.
    void Attach(QWidget *control, DesignObject *object = nullptr);
    void Release();
    // Only RM for a top-level button or a field of a grid container, none for a drop-down button, else all eight.
    void ShowActive();
    // Inactive: all squares grey.
    void ShowGrey();
    // Gives the control the set's geometry (at least 10 x 10) and places the set around it.
    void Apply();
    // Takes the control's current geometry as the set's geometry.
    void Reload();

    QWidget *Control() const { return m_control; }
    QWidget *SquareWidget(Square square) const { return m_squares[square]; }
    bool IsSquareActive(Square square) const { return Active && m_squareActive[square]; }

    QRect Geometry;            // what the set applies to the control
    QRect StartGeometry;       // the control's geometry when the current resize began
    bool Active = true;
    bool Dragging = false;
    bool LiveMove = true;
    bool ShowCoordinates = false;
    QFrame *FrameBevel = nullptr;
    QLabel *CoordinateText = nullptr;

    // Fired after the set's own handling of a press or release on that square; left unset by the surface.
    using MouseEvent = std::function<void(THandle &sender, Qt::MouseButton button, QPoint pos)>;
    MouseEvent OnTLMouseDown, OnTMMouseDown, OnTRMouseDown, OnLMMouseDown, OnRMMouseDown, OnBLMouseDown,
        OnBMMouseDown, OnBRMouseDown;
    MouseEvent OnTLMouseUp, OnTMMouseUp, OnTRMouseUp, OnLMMouseUp, OnRMMouseUp, OnBLMouseUp, OnBMMouseUp,
        OnBRMouseUp;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void SetSquare(Square square, bool active);
    void SetSquaresShown(bool shown);
    void Press(Square square, QMouseEvent *event);
    void Drag(Square square, QPoint pos);
    void Finish(Square square, QMouseEvent *event);

    std::array<QWidget *, 8> m_squares{};
    std::array<bool, 8> m_squareActive{};
    QPointer<QWidget> m_control;
    DesignObject *m_object = nullptr;
};
