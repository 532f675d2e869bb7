#pragma once
// The backup utility's window: the companies of the installation, a backup of one into a folder or a restore of
// one from its backup. A completed restore closes the window, which ends the program; after a completed backup,
// and after a failure, which shows its message, the window stays open.
#include "foundation/uCompany.h"
#include "vault/VaultEngine.h"

#include <QWidget>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QVBoxLayout;

class TfrmKorvexVault : public QWidget
{
public:
    explicit TfrmKorvexVault(QWidget *parent = nullptr);
    ~TfrmKorvexVault() override;

    TVaultEngine *Engine() const { return m_engine.get(); }

    QTabWidget *pgcKorvexVault;
    QWidget *tsBackup, *tsRestore;
    QWidget *pnlCompany;
    QLabel *lblCompany, *lblOperation, *lblSteps;
    QLineEdit *Ecomp;
    QTableWidget *sgCompany;
    QLineEdit *edtBackupPath, *edtRestorePath;
    QPushButton *btnBrowseBackupPath, *btnBrowseRestorePath;
    QGroupBox *rgRestoreOptions;
    QPushButton *bbBackupOk, *bbBackupCancel;

    void FormShow();
    void EcompChange();
    void pgcKorvexVaultChange();
    void btnBrowseBackupPathClick();
    void btnBrowseRestorePathClick();
    void bbBackupOkClick();
    void bbBackupCancelClick();
    void rgRestoreOptionsClick() {}
    void LoadCompanyList();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString selectedCompany() const;
    void backup();
    void restore();

    std::unique_ptr<TVaultEngine> m_engine;
    TCompanyList m_list;
    QStringList m_ids;
    QVBoxLayout *m_backupPanelSlot, *m_restorePanelSlot;
    bool m_shown = false;
};
