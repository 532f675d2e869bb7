/*
 * Builds the widgets of a password dialog: the box builders create and name a box with the dialog
 * as its parent, which thus owns it, and PlaceForm, called once the derived dialog has filled its
 * form, adds the buttons and the outer layout.
 */
#include "admin/ui/PasswordDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QLineEdit *TPasswordDialog::UserNameBox(const QString &text)
{
    edtUserName = new QLineEdit(text, this);
    edtUserName->setObjectName(QStringLiteral("edtUserName"));
    return edtUserName;
}

QLineEdit *TPasswordDialog::PasswordBox(const QString &name, int maxLength)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(name);
    e->setEchoMode(QLineEdit::Password);
    // 0 keeps QLineEdit's own limit, since a maximum of 0 would let nothing be typed.
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

QVBoxLayout *TPasswordDialog::PlaceForm(QFormLayout *form, const QString &okCaption, const QString &cancelCaption)
{
    btnOk = new QPushButton(okCaption, this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(cancelCaption, this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    // Built on the dialog, this becomes its one layout, so PlaceForm is called once per dialog.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    return layout;
}
