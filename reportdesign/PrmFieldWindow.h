#pragma once
// The input control of an IView parameter in the designer: its caption and exactly one value editor (the combo box
// for a single value, the check list for multiple selection, the date picker for a date), shown as the model says.
// What the implementer types, picks or ticks goes into the model at once, and from there into the designer's
// evaluator. Ctrl+F11 asks the designer window for its object tree.
#include <QPointer>
#include <QWidget>

class QComboBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QMenu;
class TPrmField;

// The model must outlive its window: the window binds the model's view events and unbinds them when it goes.
class TPrmFieldWindow : public QWidget
{
    Q_OBJECT
public:
    explicit TPrmFieldWindow(TPrmField &field, QWidget *parent = nullptr);
    ~TPrmFieldWindow() override;

    TPrmField &Field() const { return m_field; }
    // Shows the model's editors, items, value and layout again.
    void Refresh();
    // FocusEditor: the combo box when visible, else the date picker when visible, else the check list.
    void FocusEditor();

    QLabel *CaptionLabel = nullptr;
    QComboBox *ValueEdit = nullptr;
    QListWidget *CheckList = nullptr;
    QMenu *CheckListMenu = nullptr;
    QDateEdit *DatePicker = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void PlaceChildren();
    // The control's own place: the model's in single selection, its whole parent in multiple selection.
    void PlaceSelf();
    // The combo box's text and picked item into the model.
    void TakeComboValue();
    void TakeTicks();

    TPrmField &m_field;
    bool m_refreshing = false;
    QPointer<QWidget> m_watchedParent;
};
