#pragma once
// TKorvexEdit: the one-line field control of an entry screen. Entering the field evaluates its default or
// calculated expression and fills it from its look-up query; typing keeps numbers in digit groups and dates in
// the dd/mm/yyyy mask; leaving it checks emptiness, the date, the width, the validation expression and the sign,
// pushes the value into the screen's evaluator and fires "onenter" / "onexit" through the owner's hooks. The
// type letters are "c", "n" and "d".
#include "entry/FieldEdit.h"
#include "shell/TPGDate.h"

class TKorvexEdit : public TFieldEdit<TFilteredLineEdit>
{
    Q_OBJECT
public:
    explicit TKorvexEdit(QWidget *parent = nullptr);

    // Numbers read without their group separators; a number written is cut (not rounded) to its decimals and
    // grouped.
    QString DisplayText() const;
    void SetDisplayText(const QString &value);
    // A stored value shown as leaving the field shows a typed one: a number with its decimals; empty stays empty.
    void ShowStoredValue(const QString &value);

    QChar DataType() const { return m_dataType; }
    void SetDataType(QChar letter);
    bool LZero() const { return m_lZero; }
    void SetLZero(bool on);
    bool RZero() const { return m_rZero; }
    void SetRZero(bool on);
    bool TabStop() const { return focusPolicy() & Qt::TabFocus; }
    void SetTabStop(bool on) { setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus); }

    TDateFormat DateFormat = TDateFormat::dfDDMMYYYY;
    // The exit with the emptiness, width and validation checks switched off.
    void RunDoExitUnchecked();
    // The "Calculate" item of the frame's menu.
    void Recalculate();
    // An empty date field to be entered shows its default at once, as entering it would.
    void ShowDefaultDate();

protected:
    QString FieldText() const override { return text(); }
    void keyPressEvent(QKeyEvent *event) override;
    void TakePaste(const QString &pasted) override;

private:
    void DoEnter() override;
    void DoExit() override;
    void RoundText();
    bool WidthFits() const;
    void FillFromQuery();
    void ShowNumber(const QString &result);
    void LiveFormat();
    bool AcceptsChar(QChar c, const QString &text, int caret, QString *reason) const;
    void PushValue();

    bool m_lZero = false;
    bool m_rZero = false;
    bool m_deleting = false;    // a Delete or Backspace is being processed (date mask)
    bool m_formatting = false;
};

// The shortest decimal text of a number, never with an exponent.
QString ShortestDecimal(double value);
// A number taken to four decimals and written with the number mask of that many decimals.
QString MaskedNumber(double value, int decimals);
