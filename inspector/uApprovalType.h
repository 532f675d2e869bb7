#pragma once
// "Approval": the kind of an approval data container (its kind letter) and its apply-design flag. "&Ok" writes
// both into the container; "&Cancel" writes nothing.
#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class TDesignerFrame;

class TfrmApprovalType : public QDialog
{
    Q_OBJECT

public:
    TfrmApprovalType(TDesignerFrame *frame, QWidget *parent = nullptr);

    QGroupBox *optAType = nullptr;
    QButtonGroup *Kinds = nullptr;     // the items, their ids the places in the kind letters
    QCheckBox *chkApplyDesign = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

    // The kind letter of each item, in order.
    static const QString &KindLetters();
    void OkClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TDesignerFrame *m_frame;
};
