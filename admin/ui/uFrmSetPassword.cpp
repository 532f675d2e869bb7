/*
 * Lets the user type a new password twice and, on OK, writes it into the caller's user record; no
 * database is touched here. The constructor lays out the name and the two password boxes, and
 * btnOkClick compares them and fills the record. That record is held by reference, so it must
 * outlive the dialog.
 */
#include "admin/ui/uFrmSetPassword.h"

#include "admin/UserRights.h"
#include "platform/Dialogs.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int MaxPasswordLength = 15;

} // namespace

TfrmSetPassword::TfrmSetPassword(const QString &userName, AccessControl::TUserNodeRec &rec, QWidget *parent)
    : TPasswordDialog(parent), m_rec(rec)
{
    setObjectName(QStringLiteral("TfrmSetPassword"));
    setWindowTitle(QStringLiteral("Set Password"));
    // The dialog deletes itself when closed, so it has to be created with new and not used after
    // exec() returns.
    setAttribute(Qt::WA_DeleteOnClose);

    UserNameBox(userName);
    edtUserName->setReadOnly(true);
    edtUserName->setFocusPolicy(Qt::NoFocus);
    edtPassword = PasswordBox(QStringLiteral("edtPassword"), MaxPasswordLength);
    edtConfirm = PasswordBox(QStringLiteral("edtConfirm"), MaxPasswordLength);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("User Name"), edtUserName);
    auto *pwdLabel = new QLabel(QStringLiteral("&Password"), this);
    pwdLabel->setBuddy(edtPassword);
    form->addRow(pwdLabel, edtPassword);
    auto *confirmLabel = new QLabel(QStringLiteral("C&onfirm"), this);
    confirmLabel->setBuddy(edtConfirm);
    form->addRow(confirmLabel, edtConfirm);
    PlaceForm(form, QStringLiteral("&OK"), QStringLiteral("&Cancel"));

    connect(btnOk, &QPushButton::clicked, this, &TfrmSetPassword::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    edtPassword->setFocus();
}

void TfrmSetPassword::btnOkClick()
{
    // isModified() tells typing from an untouched box: text typed and erased again still counts,
    // and two such boxes store an empty password.
    if (!edtPassword->isModified() && !edtConfirm->isModified()) {
        accept();
        return;
    }
    if (edtPassword->text() != edtConfirm->text()) {
        ShowMessage(QStringLiteral("Confirm password does not match."));
    } else {
        m_rec.Password = edtPassword->text();
        m_rec.PasswordChanged = true;
        ShowMessage(QStringLiteral("Password changed."));
    }
    accept();
}
