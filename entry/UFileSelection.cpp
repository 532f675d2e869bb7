/*
 * Builds a file-name dialog in code, an editable combo box with OK and Cancel below it, and hands
 * the result back through a public string. The caller fills the name list before showing, each
 * show event rebuilds the combo from it, and OK copies the text out before the dialog is accepted.
 */
#include "entry/UFileSelection.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

TfrmFileselection::TfrmFileselection(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmFileselection"));
    setWindowTitle(QStringLiteral("Open"));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("File Name"), this));
    cbfilename = new QComboBox(this);
    cbfilename->setObjectName(QStringLiteral("cbfilename"));
    cbfilename->setEditable(true);
    // Pressing Enter on a typed name leaves the drop-down list as the caller gave it.
    cbfilename->setInsertPolicy(QComboBox::NoInsert);
    row->addWidget(cbfilename, 1);
    layout->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOk = new QPushButton(QStringLiteral("&OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &TfrmFileselection::BtnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmFileselection::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Without the clearing, a second showing would list each name twice.
    cbfilename->clear();
    cbfilename->addItems(FileNames);
}

void TfrmFileselection::BtnOkClick()
{
    FileName = cbfilename->currentText();
    accept();
}

#include "moc_UFileSelection.cpp"
