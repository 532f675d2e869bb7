#pragma once
// The designer's login form: project ID, user name and password. Login connects the designer's data module to the
// project and checks the user; the dialog is accepted only then. At start-up Cancel ends the program (the main
// window reads Cancelled); opened again for "&Open..." (ReLogin) Cancel only closes the form.
// The runtime's login form of the same class name links into the same program, hence the namespace.
#include <QDialog>
#include <QPixmap>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TFormwrightDM;

namespace Designer {

class TFPassWord : public QDialog
{
    Q_OBJECT
public:
    explicit TFPassWord(TFormwrightDM &dm, QWidget *parent = nullptr);

    bool ReLogin = false;
    QString ProjectID;
    bool Cancelled = false;

    // The text of the project box.
    QString ProjectText() const;

    void PassWordOkBtnClick();
    void PasswordResetBtnClick();
    void PassWordCancelBtnClick();
    // Escape and the close box cancel as the Cancel button does.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A picture button drawn from three hidden pictures, and the keyboard button behind it.
    struct PictureButton
    {
        QToolButton *image = nullptr;
        QLabel *normal = nullptr;
        QLabel *pressed = nullptr;
        QLabel *focused = nullptr;
        QPushButton *key = nullptr;
    };
    PictureButton makePictureButton(const QString &name, const QString &text, QPushButton *key);
    static void showPicture(const PictureButton &button, const QLabel *picture);
    const PictureButton *pictureOf(QObject *watched) const;
    void FormShow();

    TFormwrightDM &m_dm;
    QLabel *imgLogo;
    QLineEdit *edtProjectID;
    QLineEdit *edtUserName;
    QLineEdit *edtPassword;
    QPushButton *PassWordOkBtn;
    QPushButton *PasswordResetBtn;
    QPushButton *PassWordCancelBtn;
    PictureButton m_login;
    PictureButton m_reset;
    PictureButton m_cancel;
};

} // namespace Designer
