#pragma once
// The password change dialog TfrmChangePassword: the signed-in user replaces their own password. Refusals keep
// the dialog open; a changed password closes it. The dialog deletes itself when it closes.
#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

class TfrmChangePassword : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmChangePassword(QWidget *parent = nullptr);

    QString DatabaseName;
    QString UserName;

    void bbtnOkClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *edtOldPwd;
    QLineEdit *edtNewPwd;
    QLineEdit *edtConfirmPwd;
    QPushButton *bbtnOk;
    QPushButton *bbtnCancel;
};
