#include "shell/uDeleteCompany.h"

#include "foundation/uSkin.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "shell/uGeneralFunctionsWindow.h"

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

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pnlHeading);
    layout->addWidget(lstList, 1);
    layout->addWidget(btnOk, 0, Qt::AlignRight);

    SetRoleColour(this, QPalette::Window, Skin().FormColor);
    SetRoleColour(lstList, QPalette::Base, Skin().GridBgColor);

    connect(btnOk, &QPushButton::clicked, this, &TfrmDeleteCompany::btnOkClick);
    connect(lstList, &QListWidget::itemDoubleClicked, this, &TfrmDeleteCompany::lstListDblClick);
    ScaleFormToSkin(this);
}

void TfrmDeleteCompany::Prepare()
{
    lstList->clear();
    lstList->addItems(m_deleter.Load());
}

void TfrmDeleteCompany::btnOkClick()
{
    const QListWidgetItem *item = lstList->currentItem();
    if (!item || !item->isSelected())
        return;
    try {
        if (m_deleter.Delete(item->text()))
            accept();
    } catch (const Exception &e) {
        ShowMessage(e.Message());
    }
}

void TfrmDeleteCompany::lstListDblClick()
{
    btnOkClick();
}

void ShowDeleteCompany()
{
    auto *dialog = new TfrmDeleteCompany;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->Prepare();
    dialog->exec();
}
