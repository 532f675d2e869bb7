#include "admin/ui/uFrmSetPassword.h"

#include "admin/UserRights.h"
#include "platform/Dialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int MaxPasswordLength = 15;

QLineEdit *PasswordBox(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setEchoMode(QLineEdit::Password);
    e->setMaxLength(MaxPasswordLength);
    return e;
}

} // namespace

TfrmSetPassword::TfrmSetPassword(const QString &userName, AccessControl::TUserNodeRec &rec, QWidget *parent)
    : QDialog(parent), m_rec(rec)
{
    setObjectName(QStringLiteral("TfrmSetPassword"));
    setWindowTitle(QStringLiteral("Set Password"));
    setAttribute(Qt::WA_DeleteOnClose);

    edtUserName = new QLineEdit(userName, this);
    edtUserName->setObjectName(QStringLiteral("edtUserName"));
    edtUserName->setReadOnly(true);
    edtUserName->setFocusPolicy(Qt::NoFocus);
    edtPassword = PasswordBox(this, "edtPassword");
    edtConfirm = PasswordBox(this, "edtConfirm");

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("User Name"), edtUserName);
    auto *pwdLabel = new QLabel(QStringLiteral("&Password"), this);
    pwdLabel->setBuddy(edtPassword);
    form->addRow(pwdLabel, edtPassword);
    auto *confirmLabel = new QLabel(QStringLiteral("C&onfirm"), this);
    confirmLabel->setBuddy(edtConfirm);
    form->addRow(confirmLabel, edtConfirm);

    btnOk = new QPushButton(QStringLiteral("&OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, &TfrmSetPassword::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    edtPassword->setFocus();
}

void TfrmSetPassword::btnOkClick()
{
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
