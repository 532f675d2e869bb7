#pragma once
// "Set Password": changes the password of one user-tree node of the Access Control. Both boxes start empty; OK with
// neither touched keeps the stored password.
#include "admin/ui/PasswordDialog.h"

namespace AccessControl {
struct TUserNodeRec;
}

class TfrmSetPassword : public TPasswordDialog
{
    Q_OBJECT
public:
    TfrmSetPassword(const QString &userName, AccessControl::TUserNodeRec &rec, QWidget *parent = nullptr);

    QLineEdit *edtPassword = nullptr;
    QLineEdit *edtConfirm = nullptr;

    void btnOkClick();

private:
    AccessControl::TUserNodeRec &m_rec;
};
