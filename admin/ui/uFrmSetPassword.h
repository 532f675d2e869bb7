#pragma once
// "Set Password": changes the password of one user-tree node of the Access Control. Both boxes start empty; OK with
// neither touched keeps the stored password.
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace AccessControl {
struct TUserNodeRec;
}

class TfrmSetPassword : public QDialog
{
    Q_OBJECT
public:
    TfrmSetPassword(const QString &userName, AccessControl::TUserNodeRec &rec, QWidget *parent = nullptr);

    QLineEdit *edtUserName = nullptr;
    QLineEdit *edtPassword = nullptr;
    QLineEdit *edtConfirm = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

    void btnOkClick();

private:
    AccessControl::TUserNodeRec &m_rec;
};
