/*
 * Asks for the old password and the new one twice, and hands all three to ChangePassword together
 * with the database and user names. The caller sets DatabaseName and UserName before showing the
 * dialog, because the title is built from UserName at show time and OK reads both.
 */
#include "shell/uChangePasswordWindow.h"

#include "foundation/uChangePassword.h"
#include "foundation/uSkin.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "shell/uGeneralFunctionsWindow.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QLineEdit *passwordEdit(const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}
} // namespace

TfrmChangePassword::TfrmChangePassword(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmChangePassword"));
    // The dialog is freed on closing, so a caller must not touch its pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Change Password"));

    edtOldPwd = passwordEdit(QStringLiteral("edtOldPwd"), this);
    edtNewPwd = passwordEdit(QStringLiteral("edtNewPwd"), this);
    edtNewPwd->setMaxLength(15);
    edtConfirmPwd = passwordEdit(QStringLiteral("edtConfirmPwd"), this);
    bbtnOk = new QPushButton(QStringLiteral("OK"), this);
    bbtnOk->setObjectName(QStringLiteral("bbtnOk"));
    bbtnOk->setDefault(true);
    bbtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    bbtnCancel->setObjectName(QStringLiteral("bbtnCancel"));
    // Cancel never takes over as the default button, so Enter in a password field goes to OK.
    bbtnCancel->setAutoDefault(false);

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Existing Password"), edtOldPwd);
    fields->addRow(QStringLiteral("New Password"), edtNewPwd);
    fields->addRow(QStringLiteral("Confirm"), edtConfirmPwd);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bbtnOk);
    buttons->addWidget(bbtnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    connect(bbtnOk, &QPushButton::clicked, this, &TfrmChangePassword::bbtnOkClick);
    connect(bbtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    ScaleFormToSkin(this);
}

void TfrmChangePassword::showEvent(QShowEvent *event)
{
    // The constructor runs before UserName is filled in, so the final title can only be made here,
    // ahead of the width that is measured from it.
    setWindowTitle(QStringLiteral("Change Password - (") + UserName + QStringLiteral(")"));
    // Wide enough for the caption with the title bar's buttons.
    setMinimumWidth(qMax(minimumWidth(), fontMetrics().horizontalAdvance(windowTitle()) + 140));
    SetWidgetColours(this, Skin().FormColor);
    for (QLineEdit *edit : {edtOldPwd, edtNewPwd, edtConfirmPwd})
        ApplyInputBoxSkin(edit);
    CentreOnScreen(this);
    QDialog::showEvent(event);
}

void TfrmChangePassword::bbtnOkClick()
{
    try {
        // A false result keeps the dialog open with the entries intact; a thrown Exception does
        // the same after its message is shown.
        if (ChangePassword(DatabaseName, UserName, edtOldPwd->text(), edtNewPwd->text(), edtConfirmPwd->text()))
            accept();
    } catch (const Exception &e) {
        ShowMessage(e.Message());
    }
}
