#include "admin/ui/UserPass.h"

#include "designer/UFormwrightDM.h"
#include "foundation/uKorvexIni.h"
#include "platform/Dialogs.h"

#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TFrmUserPass::TFrmUserPass(const QString &settingsFolder, QWidget *parent) : QDialog(parent), m_settingsFolder(settingsFolder)
{
    setObjectName(QStringLiteral("TFrmUserPass"));
    setWindowTitle(QStringLiteral("Import From User"));
    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);

    edtUserName = new QLineEdit(this);
    edtUserName->setObjectName(QStringLiteral("edtUserName"));
    edtPassWord = new QLineEdit(this);
    edtPassWord->setObjectName(QStringLiteral("edtPassWord"));
    edtPassWord->setEchoMode(QLineEdit::Password);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("User Name:"), edtUserName);
    form->addRow(QStringLiteral("Pass Word:"), edtPassWord);

    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnOk, &QPushButton::clicked, this, &TFrmUserPass::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmUserPass::reject);
}

void TFrmUserPass::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    edtPassWord->clear();
    edtUserName->setFocus();
}

void TFrmUserPass::btnOkClick()
{
    QString expected = ReadIniValue(m_settingsFolder, QString::fromLatin1(ImportPasswordKey));
    if (expected.isEmpty())
        expected = QString::fromLatin1(DefaultImportPassword);
    bool ok = true;
    if (edtPassWord->text().trimmed().compare(expected, Qt::CaseInsensitive) != 0) {
        ShowMessage(QStringLiteral("Wrong Pass Word"));
        edtPassWord->setFocus();
        ok = false;
    }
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
    dialog.exec();
    return dialog.edtUserName->text();
}

QString ShowUserPassDialog(QWidget *parent)
{
    const TFormwrightDM *dm = TFormwrightDM::Instance();
    return TFrmUserPass::Ask(dm ? dm->ProgramFolder() : QDir::currentPath(), parent);
}

