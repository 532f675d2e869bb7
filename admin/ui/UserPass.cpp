/*
 * Runs the import question as a modal dialog whose result is the text left in the user name box.
 * Ask reads that box after the dialog closes and does not look at the result code, so reject has
 * to empty it. btnOkClick accepts only when both of its checks pass.
 */
#include "admin/ui/UserPass.h"

#include "designer/UFormwrightDM.h"
#include "foundation/uKorvexIni.h"
#include "platform/Dialogs.h"

#include <QDir>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

TFrmUserPass::TFrmUserPass(const QString &settingsFolder, QWidget *parent)
    : TPasswordDialog(parent), m_settingsFolder(settingsFolder)
{
    setObjectName(QStringLiteral("TFrmUserPass"));
    setWindowTitle(QStringLiteral("Import From User"));
    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);

    UserNameBox();
    edtPassWord = PasswordBox(QStringLiteral("edtPassWord"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("User Name:"), edtUserName);
    form->addRow(QStringLiteral("Pass Word:"), edtPassWord);
    PlaceForm(form, QStringLiteral("OK"), QStringLiteral("Cancel"))->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnOk, &QPushButton::clicked, this, &TFrmUserPass::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmUserPass::reject);
}

void TFrmUserPass::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Each showing starts without a password; a user name already in its box stays.
    edtPassWord->clear();
    edtUserName->setFocus();
}

void TFrmUserPass::btnOkClick()
{
    QString expected = ReadIniValue(m_settingsFolder, QString::fromLatin1(ImportPasswordKey));
    // An empty setting counts as none, so the default applies. The setting is read at each click.
    if (expected.isEmpty())
        expected = QString::fromLatin1(DefaultImportPassword);
    bool ok = true;
    if (edtPassWord->text().trimmed().compare(expected, Qt::CaseInsensitive) != 0) {
        ShowMessage(QStringLiteral("Wrong Pass Word"));
        edtPassWord->setFocus();
        ok = false;
    }
    // Checked even after a wrong password, so both messages can appear in turn; the focus then
    // ends in the user name box.
    if (edtUserName->text().trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("User Name is Mandatory"));
        edtUserName->setFocus();
        ok = false;
    }
    if (ok)
        accept();
}

void TFrmUserPass::reject()
{
    edtUserName->clear();
    edtPassWord->clear();
    QDialog::reject();
}

QString TFrmUserPass::Ask(const QString &settingsFolder, QWidget *parent)
{
    TFrmUserPass dialog(settingsFolder, parent);
    // The dialog lives until Ask returns, so its box can still be read once it is closed.
    dialog.exec();
    return dialog.edtUserName->text();
}

QString ShowUserPassDialog(QWidget *parent)
{
    const TFormwrightDM *dm = TFormwrightDM::Instance();
    // Without a data module the current folder supplies the settings.
    return TFrmUserPass::Ask(dm ? dm->ProgramFolder() : QDir::currentPath(), parent);
}

