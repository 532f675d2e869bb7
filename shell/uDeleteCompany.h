#pragma once
// The company deletion dialog TfrmDeleteCompany: the list of companies but the one signed in to; Cancel closes it; OK asks for a sign-in to the chosen
// company (CompanyHooks().CheckLogin, on a connection of the dialog), then for confirmation, and removes its
// database file unless it is in use, and its list row.
#include "foundation/uCompany.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

class TfrmDeleteCompany : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDeleteCompany(QWidget *parent = nullptr);

    // Fills the list from the template; the data source is left on the signed-in company.
    void Prepare();

    void btnOkClick();
    void lstListDblClick();

private:
    TCompanyDeleter m_deleter;
    QLabel *pnlHeading;
    QListWidget *lstList;
    QPushButton *btnOk;
    QPushButton *btnCancel;
};

// Shows the dialog modally; it frees itself when it closes.
void ShowDeleteCompany();
