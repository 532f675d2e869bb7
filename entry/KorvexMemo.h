#pragma once
// TKorvexMemo: the multi-line field control (fields whose MultiLine flag is set), with word wrap and a vertical
// scroll bar. It runs the field cycle of TKorvexEdit with the differences of a memo: no rounding or live
// formatting, the value always goes to the evaluator as text, and the width is checked whatever the validation
// switch says. The type letters are "C", "N" and "D".
#include "entry/FieldControl.h"

#include <QPlainTextEdit>

class TKorvexMemo : public QPlainTextEdit, public TFieldControl
{
    Q_OBJECT
public:
    explicit TKorvexMemo(QWidget *parent = nullptr);
    ~TKorvexMemo() override;

    QString DisplayText() const { return toPlainText(); }
    void SetDisplayText(const QString &value) { setPlainText(value); }
    QString Text() const { return toPlainText(); }

    QChar DataType() const { return m_dataType; }
    void SetDataType(QChar letter);
    int DWidth() const { return m_width; }
    void SetDWidth(int width);
    int Decimal() const { return m_decimal; }
    void SetDecimal(int decimals);
    bool Readonly() const { return isReadOnly(); }
    void SetReadonly(bool on) { setReadOnly(on); }
    QChar Separator() const { return m_separator; }
    void SetSeparator(QChar c) { m_separator = c; }
    int MaxLength() const { return m_maxLength; }
    // The longest text the exit accepts.
    int MaxWidth() const;

    QPointer<TQuery> LookupQuery;       // not owned; closed when the control goes
    int Tag = 0;                        // 1 after a Shift+click

    void RunDoEnter();
    void RunDoExitUnchecked();
    void Recalculate();

protected:
    QWidget *FieldWidget() override { return this; }
    bool FieldReadOnly() const override { return isReadOnly(); }
    void RunExit() override { DoExit(); }
    QString FieldText() const override { return toPlainText(); }
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void DoEnter();
    void DoExit();
    void EvaluateInto(bool trace);
    void FillFromQuery();
    void UpdateMaxLength();

    QChar m_dataType = u'C';
    int m_width = 10;
    int m_decimal = 0;
    QChar m_separator = u'/';
    int m_maxLength = 10;
};
