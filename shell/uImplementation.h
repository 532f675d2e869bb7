#pragma once
// The company dialog TfrmImplementation ("Create/Edit Company"): creates a company from the template or edits the
// signed-in company's settings through TCompanyEditor. The designer's "Create Project" is the same dialog in
// its older variant: every tab shown, a confirmation before the save.
#include "foundation/uCompany.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

class TfrmImplementation : public QDialog
{
    Q_OBJECT
public:
    // mode 0 creates, 1 edits the signed-in company.
    explicit TfrmImplementation(int mode, TCompanyEditor::Variant variant = TCompanyEditor::Variant::Runtime,
                                QWidget *parent = nullptr);
    ~TfrmImplementation() override;

    int Mode() const { return m_mode; }

    void btnOkClick();
    void btnCancelClick();
    void chkDualFinYearClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void SetSkin();
    void ClearFields();
    void ShowValues(const TCompanyValues &v);
    TCompanyValues Values() const;
    void SetDualControlsEnabled(bool enabled);
    void edtCompanyIDExit();
    void ShowDataSourceRows();

    int m_mode;
    TCompanyEditor::Variant m_variant;
    std::unique_ptr<TCompanyEditor> m_editor;
    bool m_shown = false;
    QString IdOnEnter;

    QTabWidget *tabs;
    QLineEdit *edtCompanyID, *edtCompanyName, *edtDateFormat, *edtDebitRepresentation, *edtCreditRepresentation;
    QDateEdit *dtpFinYrStart, *dtpFinYrEnd;
    QComboBox *cmbBaseCurrency1, *cmbBaseCurrency2;
    // The data source: a file, or a database on a PostgreSQL server with these settings.
    QComboBox *cmbDataSource;
    QLineEdit *edtServerHost, *edtServerPort, *edtServerDatabase, *edtServerUser, *edtServerPassword;
    QLineEdit *edtAddress1, *edtAddress2, *edtCity, *edtState, *edtPhoneNo, *edtFaxNo, *edtDBankName, *edtCountry,
        *edtEmailID, *edtWebSite;
    QLineEdit *edtSSTNo, *edtCSTNo, *edtPanNo, *edtExciseNo, *edtPFNo, *edtESINo, *edtPTaxNo;
    QDateEdit *dtpSSTDate, *dtpCSTDate;
    QCheckBox *chkSSTDate, *chkCSTDate;   // the pickers' own check boxes
    QCheckBox *chkPFApplicable, *chkESIApplicable, *chkPTaxApplicable;
    QGroupBox *grpDualFinYear;
    QCheckBox *chkDualFinYear;
    QDateEdit *dtpDualFinYrStart, *dtpDualFinYrEnd;
    QLabel *lblDualFinYrStart, *lblDualFinYeEnd;
    QPushButton *btnOk, *btnCancel, *btnDelete;
};

// Shows the dialog modally; it frees itself when it closes.
void ShowCompanyEditor(int mode);
// The designer's "&Create Project".
void ShowCreateProject();
