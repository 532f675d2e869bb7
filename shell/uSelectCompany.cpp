/*
 * Lists the companies in a grid and signs in to the one picked. LoadCompanyGrid keeps the result
 * of ListCompanies in m_list and puts entry r of it in grid row r, and everything after that
 * relies on this match: type-ahead turns a list index into a grid row, and OK hands the current
 * grid row back as a list index. The grid must therefore not be sorted or filtered apart from
 * m_list. ShowCompanySelect loads first and runs the dialog afterwards.
 */
#include "shell/uSelectCompany.h"

#include "foundation/uSkin.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "shell/uGeneralFunctionsWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmCompany::TfrmCompany(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmCompany"));
    setWindowTitle(QStringLiteral("Company"));
    setModal(true);
    // Without tracking, Qt sends move events only while a button is held, and mouseMoveEvent would
    // not run on plain hovering.
    setMouseTracking(true);

    Lcompany = new QLabel(QStringLiteral("Company Name"), this);
    Lcompany->setObjectName(QStringLiteral("Lcompany"));
    Ecomp = new QLineEdit(this);
    Ecomp->setObjectName(QStringLiteral("Ecomp"));
    Lcompany->setBuddy(Ecomp);

    SGcomp = new QTableWidget(0, 4, this);
    SGcomp->setObjectName(QStringLiteral("SGcomp"));
    SGcomp->setHorizontalHeaderLabels({QStringLiteral("CompanyId"), QStringLiteral("CompanyDesc"), QStringLiteral("Period"), QString()});
    SGcomp->verticalHeader()->setVisible(false);
    SGcomp->setSelectionBehavior(QAbstractItemView::SelectRows);
    SGcomp->setSelectionMode(QAbstractItemView::SingleSelection);
    SGcomp->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SGcomp->setColumnWidth(0, 115);
    SGcomp->setColumnWidth(1, 334);
    SGcomp->setColumnWidth(2, 166);
    // The fourth column carries the ProjectId of the row, kept with the cells but not shown.
    SGcomp->setColumnHidden(3, true);

    bbOk = new QPushButton(QStringLiteral("OK"), this);
    bbOk->setObjectName(QStringLiteral("bbOk"));
    bbOk->setDefault(true);
    bbCancel = new QPushButton(QStringLiteral("Cancel"), this);
    bbCancel->setObjectName(QStringLiteral("bbCancel"));

    auto *top = new QHBoxLayout;
    top->addWidget(Lcompany);
    top->addWidget(Ecomp, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bbOk);
    buttons->addWidget(bbCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(SGcomp, 1);
    layout->addLayout(buttons);
    resize(660, 360);

    // This signal also fires when the text is set by code, so such a change moves the selection
    // too.
    connect(Ecomp, &QLineEdit::textChanged, this, &TfrmCompany::EcompChange);
    connect(SGcomp, &QTableWidget::cellDoubleClicked, this, &TfrmCompany::SGcompDblClick);
    connect(bbOk, &QPushButton::clicked, this, &TfrmCompany::bbOkClick);
    connect(bbCancel, &QPushButton::clicked, this, &TfrmCompany::bbCancelClick);
    ScaleFormToSkin(this);
}

void TfrmCompany::LoadCompanyGrid()
{
    // If this raises, the assignment does not happen and the grid still matches the old list.
    m_list = ListCompanies();
    SGcomp->setRowCount(int(m_list.Rows.size()));
    for (int r = 0; r < m_list.Rows.size(); ++r) {
        const TCompanyRow &row = m_list.Rows[r];
        const QString cells[] = {row.CompanyId, row.CompanyName, row.Period, row.ProjectId};
        for (int c = 0; c < 4; ++c)
            SGcomp->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    // Selecting the first row lets OK work at once. With an empty list there is no current row,
    // and currentRow() gives -1.
    if (!m_list.Rows.isEmpty())
        SGcomp->setCurrentCell(0, 0);
}

void TfrmCompany::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmCompany::FormShow()
{
    const TSkin &skin = Skin();
    SetRoleColour(this, QPalette::Window, skin.FormColor);
    SetRoleColour(Ecomp, QPalette::Base, skin.InputBoxColor);
    SetRoleColour(SGcomp, QPalette::Base, skin.GridBgColor);
    SetRoleColour(SGcomp->horizontalHeader(), QPalette::Button, skin.GridFixedColor);
    Ecomp->setFocus();
    // The hook may be unset, so it is tested before the call.
    if (CompanyHooks().CollapseExplorer)
        CompanyHooks().CollapseExplorer();
}

void TfrmCompany::mouseMoveEvent(QMouseEvent *event)
{
    if (CompanyHooks().CollapseExplorer)
        CompanyHooks().CollapseExplorer();
    QDialog::mouseMoveEvent(event);
}

void TfrmCompany::EcompChange()
{
    // A negative result means no match; the selection then stays where it was.
    const int row = FindCompanyRow(m_list, Ecomp->text());
    if (row >= 0)
        SGcomp->setCurrentCell(row, 0);
}

void TfrmCompany::SGcompDblClick()
{
    // item() returns null when there is no such cell, for example with current row -1. A row with
    // an empty name is ignored as well.
    const QTableWidgetItem *name = SGcomp->item(SGcomp->currentRow(), 1);
    if (name && !name->text().isEmpty())
        bbOkClick();
}

void TfrmCompany::bbOkClick()
{
    try {
        // The dialog closes only on true. On false, or after the message for an exception, it
        // stays open for another choice.
        if (SwitchCompany(m_list, SGcomp->currentRow()))
            accept();
    } catch (const Exception &e) {
        ShowMessage(e.Message());
    }
}

void TfrmCompany::bbCancelClick()
{
    reject();
}

void ShowCompanySelect()
{
    TfrmCompany dialog;
    try {
        dialog.LoadCompanyGrid();
    } catch (const Exception &e) {
        ShowMessage(e.Message());
        return;
    }
    dialog.exec();
}
