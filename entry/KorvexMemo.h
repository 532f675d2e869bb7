#pragma once
// TKorvexMemo: the multi-line field control (fields whose MultiLine flag is set), with word wrap and a vertical
// scroll bar. It runs the field cycle of TKorvexEdit with the differences of a memo: no rounding or live
// formatting, the value always goes to the evaluator as text, and the width is checked whatever the validation
// switch says. The type letters are "C", "N" and "D".
#include "entry/FieldEdit.h"

#include <QPlainTextEdit>

class TKorvexMemo : public TFieldEdit<QPlainTextEdit>
{
    Q_OBJECT
public:
    explicit TKorvexMemo(QWidget *parent = nullptr);

    QString DisplayText() const { return toPlainText(); }
    void SetDisplayText(const QString &value) { setPlainText(value); }
    QString Text() const { return toPlainText(); }

    QChar DataType() const { return m_dataType; }
    void SetDataType(QChar letter);
    // The longest text the exit accepts.
    int MaxWidth() const;

    int Tag = 0;                        // 1 after a Shift+click

    void RunDoExitUnchecked();
    void Recalculate();

protected:
    QString FieldText() const override { return toPlainText(); }
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void DoEnter() override;
    void DoExit() override;
    void EvaluateInto(bool trace);
    void FillFromQuery();
};
