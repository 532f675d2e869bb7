#pragma once
// What the one-line and the multi-line field controls share (TKorvexEdit over a line edit, TKorvexMemo over a
// plain text edit): the width and decimals of the type letter with their rules, the typing limit, the date
// separator, the look-up query that fills the field, the steps that begin entering and leaving it, and the
// widget's focus, key-release and context-menu handling, which run the control's DoEnter and DoExit.
#include "entry/EntryGuard.h"
#include "entry/FieldControl.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>

class TFieldEditState : public TFieldControl
{
public:
    ~TFieldEditState() override;

    int DWidth() const { return m_width; }
    void SetDWidth(int width);
    int Decimal() const { return m_decimal; }
    void SetDecimal(int decimals);
    QChar Separator() const { return m_separator; }
    void SetSeparator(QChar c) { m_separator = c; }
    // The typing limit: the width for character fields, 0 (none) for numbers and dates.
    int MaxLength() const { return m_maxLength; }

    QPointer<TQuery> LookupQuery;       // not owned; closed when the control goes

    void RunDoEnter() { DoEnter(); }

protected:
    // The control's type letters are written in the case of `character` ('c' or 'C'), its first type.
    explicit TFieldEditState(QChar character) : m_dataType(character) {}

    virtual void DoEnter() = 0;
    virtual void DoExit() = 0;
    void RunExit() override { DoExit(); }

    bool IsType(char16_t upper) const { return m_dataType.toUpper() == upper; }
    void UpdateMaxLength();
    // Entering begins: the active field's variables, the enter hook, the frame menu's items hidden.
    void BeginEnter();
    // The text entered with, the cycle's messages reset, "onenter".
    void TakeEnterText(const QString &text);
    // A field with an expression: the trace level saved, "Calculate" shown and bound to the recalculation.
    void OfferCalculate(const std::function<void()> &recalculate);
    // The look-up query bound and opened when it may fill the field (an empty one, or any that is not
    // suggestive); false when there is none or it may not.
    bool OpenLookupFor(bool fieldEmpty);
    // Leaving begins; false on a tree control, where exits do nothing. countBefore is the cycle's message count.
    bool BeginExit(int &countBefore);
    // Leaving ends: held after the cycle's first message, else completed.
    void EndExit(int countBefore);

    QChar m_dataType;
    int m_width = 10;
    int m_decimal = 0;
    QChar m_separator = u'/';
    int m_maxLength = 10;
};

template <class Widget>
class TFieldEdit : public Widget, public TFieldEditState
{
public:
    bool Readonly() const { return this->isReadOnly(); }
    void SetReadonly(bool on) { this->setReadOnly(on); }

protected:
    TFieldEdit(QWidget *parent, QChar character) : Widget(parent), TFieldEditState(character) {}

    QWidget *FieldWidget() override { return this; }
    bool FieldReadOnly() const override { return this->isReadOnly(); }

    void focusInEvent(QFocusEvent *event) override
    {
        Widget::focusInEvent(event);
        FocusIn(event->reason(), [this] { DoEnter(); });
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        Widget::focusOutEvent(event);
        FocusOut(event->reason(), [this] { DoExit(); });
    }

    void keyReleaseEvent(QKeyEvent *event) override
    {
        RunGuarded([&] {
            ReleaseFrameKey(event);
            Widget::keyReleaseEvent(event);
        });
    }

    void contextMenuEvent(QContextMenuEvent *event) override
    {
        if (!ShowFramePopup(event->globalPos()))
            Widget::contextMenuEvent(event);
    }
};
