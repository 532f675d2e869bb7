#pragma once
// Copy To: copies the definition open in the designer (a document or an IView) into another project file, or into
// the current project under a new id, description and menu folder.
//
// The target gets a connection of its own ("SaveAsDB"); the project connection stays on the project. The data
// source's DBQ is pointed at the target while the dialog is connected to it, for the other programs, and set back to
// the project's file at the end of every copy and when the dialog closes. The target is the current project or a
// file chosen with "Select Company", canonical and inside the installation's data folder; the one path so resolved
// is the one compared, written as DBQ and connected.
//
// A document is saved by its open editor in Copy To mode into the target; only when that save succeeds are the
// target's physical tables brought in line. An IView gets new keys for its SQL texts and columns and is saved by
// the main window's IView save into the target.
#include "designer/ui/DesignServices.h"
#include "platform/AliasByKind.h"
#include "platform/TDatabase.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDesignerField;
class TFormwrightDM;
class TQuery;

// The open editor that Copy To copies from, as the main window has it.
struct TCopyToSource
{
    QString EditorKind;                     // "DESIGNER", "TI" or "REPORT"
    IVisualDesigner *Designer = nullptr;
    ITextInterface *TextInterface = nullptr;
    IReportDesigner *Report = nullptr;
    bool GroupStructure = false;            // the document is a group structure
    std::function<void()> SaveIView;        // the main window's IView save
};

class TfrmSaveAs : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char *TargetDatabaseName = "SaveAsDB";

    TfrmSaveAs(TFormwrightDM &dm, TCopyToSource source, QWidget *parent = nullptr);
    ~TfrmSaveAs() override;

    // Controls
    QLineEdit *edtUserName = nullptr;
    QPushButton *btnSelectCompany = nullptr;
    QPushButton *btnConnect = nullptr;
    QLabel *lblTransID = nullptr;
    QLineEdit *edtTransID = nullptr;
    QLabel *lblTransDesc = nullptr;
    QLineEdit *edtTransDesc = nullptr;
    QComboBox *cmbFolder = nullptr;
    QCheckBox *CBHidden = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    TQuery *GenQuery = nullptr;
    TQuery *qryTarget = nullptr;

    // Fields
    QString TargetFile;                     // the resolved target file
    QString ProjectDBQ;                     // the data source's DBQ when the dialog opened
    QStringList FolderKeys;                 // the folders of cmbFolder: menu id and caption at the same index
    QStringList FolderCaptions;
    QStringList DropList;                   // the target's physical-table change lists, "name,table" in lower case
    QStringList ResizeList;
    QList<TDesignerField *> ChangedFields;
    TDatabase TargetDB{QString::fromLatin1(TargetDatabaseName)};

    // Reads the data source's DBQ into ProjectDBQ while that is empty, then points DBQ at the path; without the
    // data source "Unable to connect.". Answers 1.
    int SetDataSourceFile(const QString &path);
    // Connects the target to the current project's file and proves its design tables; false (after
    // "'<file>' is not a valid Korvex User.") leaves it closed. The password is not used by the connection.
    bool ConnectTarget(const QString &fileText, const QString &password);

    void FormShow();
    void btnSelectCompanyClick();
    void btnConnectClick();
    void cmbFolderEnter();
    void CBHiddenClick();
    void btnOkClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The file that the box names, when it is the current project's file or the file chosen with
    // "Select Company", inside the data folder; "" (with the message shown) otherwise.
    QString resolveTarget();
    // The menu id of the folder whose caption the box shows; "" when the text is not one of the listed folders.
    QString chosenFolderKey() const;
    bool targetHas(const QString &sql, const QString &value);
    bool copyDocument();
    void mapIdsInTarget(const TDesignLists &lists, const QString &transId);
    void createTargetTables(const TDesignLists &lists, const QString &transId);
    bool copyIView();
    void restoreDataSource();
    void closeTarget();

    TFormwrightDM &m_dm;
    TCopyToSource m_source;
    bool m_dataSourceChanged = false;
};

// Copy To as the main window opens it: modal, on the main window's open editor; iview: the IView is copied.
void ShowCopyToDialog(QWidget *mainWindow, TFormwrightDM &dm, bool iview);
