#pragma once
// "Cheque Books Details": the two cheque-book sequences of a bank account (their next and last numbers) and the
// choice of the one to print from. OK answers 1 or 2, Cancel -1; a dialog closed otherwise answers 0, which the
// caller takes as Cancel.
#include <QDialog>

class QLabel;
class QRadioButton;

class TfrmChequeSequence : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmChequeSequence(QWidget *parent = nullptr);

    void SetNumbers(qint64 start1, qint64 end1, qint64 start2, qint64 end2);
    int Answer() const { return m_answer; }

private:
    void BtOkClick();
    void btnCancelClick();

    QLabel *m_start1 = nullptr, *m_end1 = nullptr, *m_start2 = nullptr, *m_end2 = nullptr;
    QRadioButton *m_first = nullptr;
    int m_answer = 0;
};
