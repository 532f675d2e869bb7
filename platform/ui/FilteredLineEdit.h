#pragma once
// TFilteredLineEdit: a one-line edit whose pastes (keys, context menu, middle click, drops) go through TakePaste,
// so a control's typing filter sees a paste as a whole; the inner edit of the pickers and the field controls.
#include <QKeyEvent>
#include <QLineEdit>
#include <QString>

#include <functional>

// An Alt key with a character: a button's accelerator, never text for a field. A key that no button answers is
// dropped rather than typed. Ctrl+Alt stays text, as some layouts type characters with it.
inline bool IsAltAccelerator(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    return (mods & Qt::AltModifier) && !(mods & Qt::ControlModifier) && !event->text().isEmpty()
           && event->text().at(0).isPrint();
}

// Line breaks and tabs of a paste into a one-line control become blanks.
QString OneLinePaste(const QString &pasted);

// A one-line edit whose pastes (keys, context menu, middle click, drops) go through TakePaste.
class TFilteredLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

    // The paste of the inner edit of a composite control; a TFilteredLineEdit subclass overrides TakePaste.
    std::function<void(const QString &pasted)> OnPaste;
    void PasteText(const QString &pasted);

protected:
    virtual void TakePaste(const QString &pasted);
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    // Plain typing of the base class, for subclasses that filter keys first.
    void BaseKeyPress(QKeyEvent *event) { QLineEdit::keyPressEvent(event); }
};
