#pragma once
// "Import from Korvex v6.5": the designer's dialog for the DOS-era migration, in one of two modes.
// - Mapping: the implementer picks the DOS master to map; "Open for Mapping" sets the open DOS master and answers
//   the document the main window then opens in the text interface ("Party" or "itemm").
// - Data: "Import Data" runs the master-data migration, showing each kind's state in the progress tree, the
//   import's texts in the status bar and its rows in the progress bar.
// Both buttons remember the migration folder typed as "DefaultDir", also when the run fails afterwards.
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;
class QFrame;
struct TDosConversionContext;

class TfrmImportFromDos : public QDialog
{
    Q_OBJECT
public:
    // A node's state in the progress tree: 1 while its kind runs, 2 when it is done (0 before).
    static constexpr int StateRole = Qt::UserRole + 1;

    // The project is the connection the migration writes into; the program folder holds the configuration file.
    TfrmImportFromDos(const QString &projectDatabaseName, const QString &programFolder, bool dataMode,
                      QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QLineEdit *edtDos = nullptr;
    QPushButton *btnBrowse = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *edtTarn = nullptr;
    QLabel *lblSelect = nullptr;
    QTreeWidget *tvwDosMenu = nullptr;
    QTreeWidget *tvwProgress = nullptr;
    QPushButton *bbtnOk = nullptr;
    QPushButton *bbtnImportData = nullptr;
    QPushButton *bbtnCancel = nullptr;
    QStatusBar *sBar = nullptr;
    QLabel *sBarPanels[3] = {};
    QProgressBar *Pbar = nullptr;
    QFrame *msgpanel = nullptr;

    // The document chosen for mapping; empty when none was chosen.
    QString Result;

    void FormShow();
    void btnBrowseClick();
    void bbtnOkClick();
    void bbtnImportDataClick();
    void bbtnCancelClick();
    // Sets the open DOS master by the selected node and answers its document ("" for any other selection).
    QString ChooseDosMaster();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void StoreFolder();
    void SetKindState(int index, int state);

    QString m_project;
    QString m_programFolder;
    bool m_shown = false;
};

// The dialog, modal, on the designer's project: the document chosen for mapping. The context follows the open DOS
// master when "Open for Mapping" was pressed and stays as it was otherwise.
QString ShowImportFromDos(QWidget *mainWindow, bool dataMode, TDosConversionContext &context);
