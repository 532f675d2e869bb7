#pragma once
// What the password dialogs of the administration share: the user name box, password boxes that hide what is
// typed, and the form of labelled boxes above a right-aligned OK/Cancel row. Each dialog adds its own boxes and
// what OK does.
#include <QDialog>

class QFormLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class TPasswordDialog : public QDialog
{
    Q_OBJECT
public:
    QLineEdit *edtUserName = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    explicit TPasswordDialog(QWidget *parent) : QDialog(parent) {}

    // The user name box "edtUserName", holding text.
    QLineEdit *UserNameBox(const QString &text = QString());
    // A box whose characters are hidden; at most maxLength of them when maxLength is above 0.
    QLineEdit *PasswordBox(const QString &name, int maxLength = 0);
    // Makes OK (the default button) and Cancel with these captions and lays the form out above them; returns the
    // dialog's layout.
    QVBoxLayout *PlaceForm(QFormLayout *form, const QString &okCaption, const QString &cancelCaption);
};
