#pragma once
// The login form TFPassWord: company (project), user name and password. Login points the data source at the
// company database, connects, claims a connection number and checks the user; the dialog is accepted only when
// the user signed in. Cancel gives back a connection number this form claimed and rejects it.
// Two other uses run over a signed-in program:
// - a company switch signs in to the chosen company beside the running session, which (connection, number,
//   current values, data source) stays as it is unless the whole sign-in succeeded;
// - a check only tests name and password on an open connection of a company and changes nothing of the session.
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

    void SetSwitchMode();
    // The company is shown and cannot be changed; databaseName is the open connection the user is checked on.
    void SetCheckMode(const QString &companyId, const QString &databaseName);

    void PassWordOkBtnClick();
    void PasswordResetBtnClick();
    void PassWordCancelBtnClick();
    void btnbrowseClick();

    // Every way out without a sign-in (Cancel, Escape, the close box) gives back a number this form claimed.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void RefuseUser();

    enum class Mode { Start, Switch, Check } m_mode = Mode::Start;
    QString m_checkDatabase;
    bool m_connected = false;   // this form connected the data module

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
