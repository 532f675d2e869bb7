#pragma once
// The login form TFPassWord: company (project), user name and password. Login points the data source at the
// company database, connects, claims a connection number and checks the user; the dialog is accepted only when
// the user signed in. Cancel gives the connection number back and rejects it.
#include <QDialog>
#include <QImage>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class TFPassWord : public QDialog
{
    Q_OBJECT
public:
    explicit TFPassWord(QWidget *parent = nullptr);

    // The login logo read from the branding file.
    void SetLoginLogo(const QImage &logo);

    void PassWordOkBtnClick();
    void PasswordResetBtnClick();
    void PassWordCancelBtnClick();
    void btnbrowseClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Connects to the typed project and claims a connection number; false when the sign-in cannot go on.
    bool ConnectProject();

    QLabel *imgLogo;
    QLineEdit *editProject;
    QPushButton *btnbrowse;
    QLineEdit *EditUserName;
    QLineEdit *EditUserPassword;
    QToolButton *imgLogin;
    QToolButton *imgReset;
    QToolButton *imgCancel;
    QPushButton *PassWordOkBtn;
    QPushButton *PasswordResetBtn;
    QPushButton *PassWordCancelBtn;
};
