#pragma once
// TKorvexEdit: the one-line field control of an entry screen. Entering the field evaluates its default or
// calculated expression and fills it from its look-up query; typing keeps numbers in digit groups and dates in
// the dd/mm/yyyy mask; leaving it checks emptiness, the date, the width, the validation expression and the sign,
// pushes the value into the screen's evaluator and fires "onenter" / "onexit" through the owner's hooks. The
// type letters are "c", "n" and "d".
#include "entry/FieldControl.h"
#include "shell/TPGDate.h"

class TKorvexEdit : public TFilteredLineEdit, public TFieldControl
{
    Q_OBJECT
public:
    explicit TKorvexEdit(QWidget *parent = nullptr);
    ~TKorvexEdit() override;

    // Numbers read without their group separators; a number written is cut (not rounded) to its decimals and
    // grouped.
    QString DisplayText() const;
    void SetDisplayText(const QString &value);
    // A stored value shown as leaving the field shows a typed one: a number with its decimals; empty stays empty.
    void ShowStoredValue(const QString &value);

    QChar DataType() const { return m_dataType; }
    void SetDataType(QChar letter);
    int DWidth() const { return m_width; }
    void SetDWidth(int width);
    int Decimal() const { return m_decimal; }
    void SetDecimal(int decimals);
    bool LZero() const { return m_lZero; }
    void SetLZero(bool on);
    bool RZero() const { return m_rZero; }
    void SetRZero(bool on);
    bool Readonly() const { return isReadOnly(); }
    void SetReadonly(bool on) { setReadOnly(on); }
    bool TabStop() const { return focusPolicy() & Qt::TabFocus; }
    void SetTabStop(bool on) { setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus); }
    QChar Separator() const { return m_separator; }
    void SetSeparator(QChar c) { m_separator = c; }
    // The typing limit: the width for character fields, 0 (none) for numbers and dates.
    int MaxLength() const { return m_maxLength; }

    TDateFormat DateFormat = TDateFormat::dfDDMMYYYY;
    QPointer<TQuery> LookupQuery;       // not owned; closed when the control goes

    void RunDoEnter();
    // The exit with the emptiness, width and validation checks switched off.
    void RunDoExitUnchecked();
    // The "Calculate" item of the frame's menu.
    void Recalculate();
    // An empty date field to be entered shows its default at once, as entering it would.
    void ShowDefaultDate();

protected:
    QWidget *FieldWidget() override { return this; }
    bool FieldReadOnly() const override { return isReadOnly(); }
    void RunExit() override { DoExit(); }
    QString FieldText() const override { return text(); }
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void TakePaste(const QString &pasted) override;

private:
    void DoEnter();
    void DoExit();
    void RoundText();
    bool WidthFits() const;
    void FillFromQuery();
    void ShowNumber(const QString &result);
    void LiveFormat();
    void UpdateMaxLength();
    bool AcceptsChar(QChar c, const QString &text, int caret, QString *reason) const;
    void PushValue();

    QChar m_dataType = u'c';
    int m_width = 10;
    int m_decimal = 0;
    bool m_lZero = false;
    bool m_rZero = false;
    QChar m_separator = u'/';
    int m_maxLength = 10;
    bool m_deleting = false;    // a Delete or Backspace is being processed (date mask)
    bool m_formatting = false;
};

// The shortest decimal text of a number, never with an exponent.
QString ShortestDecimal(double value);
// A number taken to four decimals and written with the number mask of that many decimals.
QString MaskedNumber(double value, int decimals);
// Menu items of the frame's popup that a field control shows and binds: "Calculate" (0) and "Refresh" (1).
void ShowPopupItems(QMenu *menu, bool calculate, bool refresh);
void BindPopupItem(QMenu *menu, int index, QObject *receiver, const std::function<void()> &action);
