#pragma once
// The IView designer's views of the tool-bar buttons: a button is a panel with its caption at the left; a top-level
// button stands in the designer's button bar and owns a drop-down panel, hidden until the button is clicked, that
// holds its drop-down buttons one below the other. The panels follow their TReportButton models.
#include <QFrame>

#include <functional>

class QMenu;
class QVBoxLayout;
class TButtonDropDown;
class TReportButton;

class TReportButtonView : public QFrame
{
    Q_OBJECT
public:
    // The framework's default panel size, which the button and drop-down sizes derive from.
    static constexpr int DefaultPanelWidth = 185;
    static constexpr int DefaultPanelHeight = 41;
    static constexpr int DropDownTop = 49;

    // The panel of the button, half the default panel width, in the designer window (which owns the drop-down).
    TReportButtonView(TReportButton &button, QWidget *designer);
    ~TReportButtonView() override;

    TReportButton &Model() const { return m_button; }
    QString Text() const;
    // The button's full height; a drop-down button is half of it high.
    int Tag = DefaultPanelHeight;
    // The drop-down panel of a top-level button; none for a drop-down button.
    TButtonDropDown *SubPanel() const { return m_subPanel; }
    // The drop-down panel that holds a drop-down button; none for a top-level button.
    TButtonDropDown *OwnerPanel() const { return m_ownerPanel; }

    // Links the button to the drop-down it lies in; asSubButton also puts it at the end of that drop-down's column,
    // half its full height. Without a drop-down the button gets its own: hidden, in the designer window.
    void AttachTo(TButtonDropDown *panel, bool asSubButton);
    // A top-level button shows its drop-down beside itself; the button turns grey and asks to be selected.
    void Click();
    // Grey while selected, the button face colour otherwise.
    void SetSelected(bool on);
    bool Selected() const { return m_selected; }
    // Puts a top-level button's drop-down at the button's left plus offset, in the designer window.
    void PlaceSubPanel(int offset);

    // The window's handlers of the drop-down menu's "Add Button" and "Remove Button".
    std::function<void(TButtonDropDown *panel)> OnAdd;
    std::function<void()> OnRemove;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    TReportButton &m_button;
    QWidget *m_designer;
    TButtonDropDown *m_subPanel = nullptr;
    TButtonDropDown *m_ownerPanel = nullptr;
    bool m_selected = false;
};

// The drop-down of a top-level button: its buttons in a column from the top, and a menu of "Add Button" and
// "Remove Button".
class TButtonDropDown : public QFrame
{
    Q_OBJECT
public:
    TButtonDropDown(TReportButtonView &owner, QWidget *designer);

    // The top-level button the drop-down belongs to.
    TReportButtonView &Owner() const { return m_owner; }
    QMenu *Menu() const { return m_menu; }
    // The drop-down's buttons, top to bottom.
    QList<TReportButtonView *> Buttons() const;
    // Puts the button below the ones already there, or at that place of the column.
    void Append(TReportButtonView *button);
    void Insert(int place, TReportButtonView *button);
    // The top edge of a button in the column: the heights of the buttons above it.
    int TopOf(const TReportButtonView *button) const;

private:
    TReportButtonView &m_owner;
    QVBoxLayout *m_column;
    QMenu *m_menu;
};
