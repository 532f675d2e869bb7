#pragma once
// The company selection dialog TfrmCompany ("Company"): the installation's companies in a grid with type-ahead on
// the identifier; OK signs in to the chosen company through the login over the running program and has the menu
// explorer rebuilt (CompanyHooks). Choosing the signed-in company closes the dialog without a login.
#include "foundation/uCompany.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class TfrmCompany : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCompany(QWidget *parent = nullptr);

    // Fills the grid from the template's list; raises the database or conversion error of a list it cannot read.
    void LoadCompanyGrid();
    bool HasProjectId() const { return m_list.HasProjectId; }

    void EcompChange();
    void SGcompDblClick();
    void bbOkClick();
    void bbCancelClick();

protected:
    void showEvent(QShowEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void FormShow();

    TCompanyList m_list;
    QLabel *Lcompany;
    QLineEdit *Ecomp;
    QTableWidget *SGcomp;
    QPushButton *bbOk;
    QPushButton *bbCancel;
};

// Shows the dialog modally after filling its grid; a list that cannot be read is reported and no dialog shown.
void ShowCompanySelect();
