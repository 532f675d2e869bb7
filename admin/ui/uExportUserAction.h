#pragma once
// "Duplicates Found": the staged values the export's target already holds, one by one: change the value (typed
// into the new-value box), overwrite the target's definition or ignore the staged one. "Ok" applies the changes;
// while one stays unresolved (a blank value, or one the staging tables or the target hold) the list comes again
// with "Duplicates Found again.". Otherwise the user is asked whether to export now, and the export is run and
// saved or rolled back as the navigator does it; the dialog then closes. "Cancel" closes without exporting; no
// other way of closing is taken.
#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class TKorvexExport;

class TfrmExportUserAction : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmExportUserAction(TKorvexExport &exporter, QWidget *parent = nullptr);

    QListWidget *lstDuplicates = nullptr;
    QLineEdit *edTableName = nullptr;
    QLineEdit *edFieldName = nullptr;
    QLineEdit *edValue = nullptr;
    QGroupBox *rgAction = nullptr;
    QRadioButton *rbChange = nullptr;
    QRadioButton *rbOverwrite = nullptr;
    QRadioButton *rbIgnore = nullptr;
    QLineEdit *edNewFieldValue = nullptr;
    QPushButton *btnTakeAction = nullptr;
    QPushButton *cmdCancel = nullptr;

    void FormActivate();
    void lstDuplicatesClick(int row);
    void rgActionClick(QChar action);
    void edNewFieldValueChange(const QString &text);
    void btnTakeActionClick();
    void cmdCancelClick();
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    TKorvexExport &m_exporter;
    bool m_mayClose = false;
    bool m_showing = false;
};

// The navigator's service after a failed preparation.
void ShowExportUserActionDialog(QWidget *parent, TKorvexExport &exporter);
