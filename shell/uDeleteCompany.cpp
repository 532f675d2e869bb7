/*
 * Lists the companies a TCompanyDeleter loads, leaving out the one signed in to, and passes the
 * chosen identifier back to it for deletion. ShowDeleteCompany must call Prepare before running
 * the dialog, since the constructor leaves the list empty.
 */
#include "shell/uDeleteCompany.h"

#include "foundation/uSkin.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "shell/uGeneralFunctionsWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfrmDeleteCompany::TfrmDeleteCompany(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmDeleteCompany"));
    setWindowTitle(QStringLiteral("Delete Company ... ... ... ..."));
    setModal(true);

    pnlHeading = new QLabel(QStringLiteral("Companies List"), this);
    pnlHeading->setObjectName(QStringLiteral("pnlHeading"));
    pnlHeading->setAlignment(Qt::AlignCenter);
    lstList = new QListWidget(this);
    lstList->setObjectName(QStringLiteral("lstList"));
    btnOk = new QPushButton(QStringLiteral("&Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pnlHeading);
    layout->addWidget(lstList, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    SetRoleColour(this, QPalette::Window, Skin().FormColor);
    SetRoleColour(lstList, QPalette::Base, Skin().GridBgColor);

    connect(btnOk, &QPushButton::clicked, this, &TfrmDeleteCompany::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lstList, &QListWidget::itemDoubleClicked, this, &TfrmDeleteCompany::lstListDblClick);
    ScaleFormToSkin(this);
}

void TfrmDeleteCompany::Prepare()
{
    lstList->clear();
    // The company signed in to is not offered: the session holds it.
    const QString signedIn = CompanyHooks().SignedInProject ? CompanyHooks().SignedInProject().trimmed() : QString();
    // Identifiers are compared trimmed and without regard to case, so " abc" is left out when
    // "ABC" is signed in. With no hook or an empty answer every company is listed.
    for (const QString &id : m_deleter.Load())
        if (signedIn.isEmpty() || id.trimmed().compare(signedIn, Qt::CaseInsensitive) != 0)
            lstList->addItem(id);
}

void TfrmDeleteCompany::btnOkClick()
{
    // A list can have a current row that is not selected, so both are checked before anything is
    // deleted.
    const QListWidgetItem *item = lstList->currentItem();
    if (!item || !item->isSelected())
        return;
    try {
        // The row text is the identifier exactly as loaded, untrimmed. A false result or an
        // exception leaves the dialog open for another choice.
        if (m_deleter.Delete(item->text()))
            accept();
    } catch (const Exception &e) {
        ShowMessage(e.Message());
    }
}

// A double click takes the same path as OK, with the same checks.
void TfrmDeleteCompany::lstListDblClick()
{
    btnOkClick();
}

void ShowDeleteCompany()
{
    auto *dialog = new TfrmDeleteCompany;
    // Closing frees the dialog, so nothing may use the pointer once exec() returns.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->Prepare();
    dialog->exec();
}
