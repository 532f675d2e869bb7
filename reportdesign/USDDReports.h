#pragma once
// The "SDD Reports" dialog: collects the header data of the solution-definition printouts (kept in SDDINFO),
// chooses the structure and what to print, and runs each printout on the band engine.
#include <QStringList>
#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QToolButton;
class TfrmSDD;
class TfrmSDDButtons;
class SddBandReport;

class TfrmSDDReports : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmSDDReports(const QString &databaseName, QWidget *parent = nullptr);
    ~TfrmSDDReports() override;

    // Every blank terminology word but the approval word gets its default.
    static void FormCreate();
    void FormShow();
    void LoadHeaderData();
    // Replaces the one SDDINFO row in one transaction; on an error the old row stays.
    void SaveHeaderData();
    bool Valid();

    // 5 x the largest of 1 and the IView's SQL, parameter, column, sub-total and balance row counts, + 1.
    int CountIViewRows(const QString &queryMasterId);
    // SDDTEMP holds at least the numbers 1 to n (created when it is missing).
    void EnsureRowNumbers(int n);
    void AppendRowNumbers(int from, int to);
    QString IViewTransId(const QString &queryMasterId);
    // The folder of the print-format templates: "bin" inside the parent of the working folder, found without
    // regard to case (the working folder itself when it has no parent).
    static QString TemplateFolder(const QString &workingFolder);

    void btnShowScrLayoutClick();
    void btnShowFldLstClick();
    void btnShowButtonsClick();
    // The fill-grid, master-detail, generator-map and group-map printouts, each only when the structure has maps of
    // its kind, on one host form made by the first that prints.
    void btnAutomationsClick();
    void PrintMasterDetailMaps(std::unique_ptr<TfrmSDDButtons> &form);
    void PrintGeneratorMaps(std::unique_ptr<TfrmSDDButtons> &form);
    void PrintGroupMaps(std::unique_ptr<TfrmSDDButtons> &form);
    // The host form of the button, automation, IView, print-format and change-request printouts, with the
    // header values.
    std::unique_ptr<TfrmSDDButtons> CreateButtonsForm();
    // "IView": the chosen IView with "View Selected IView", else every IView of the structure.
    void btnPQClick();
    void PrintStructureIViews();
    void PrintSelectedIView();
    // "Print Formats": the structure's print formats with their templates, a missing one chosen instead.
    void Button1Click();
    // A name without folders, "..", or control characters.
    static bool IsBareFileName(const QString &name);
    // "CR Form": the blank change-request form.
    void SpeedButton5Click();

    // The screen-layout form of the last run, kept only while a test looks at it.
    static inline bool KeepLastForm = false;
    TfrmSDD *LastScreenForm() const { return m_lastScreens.get(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString transId() const;
    // Prints when the count statement finds rows of the structure; makes the host form when there is none yet.
    void printAutomation(std::unique_ptr<TfrmSDDButtons> &form, const QString &countSql,
                         SddBandReport &(TfrmSDDButtons::*layOut)());

    QString m_databaseName;
    QStringList m_transIds, m_iviewIds;
    bool m_shown = false;
    std::unique_ptr<TfrmSDD> m_lastScreens;

    QComboBox *cboTStruct, *cboCompany, *cboProject, *cboIView;
    QLineEdit *edtModule, *edtProjectIncharge, *edtDocNo, *edtPreparedBy, *edtRevisionNo;
    QDateEdit *dtpPrepared;
    QCheckBox *chkDCsOnNewPage, *chkWithHidden, *chkShowExprn, *chkPrint, *chkViewSelected;
};

// Opens the dialog modeless on the project's database.
void ShowSDDReports(QWidget *mainWindow, const QString &databaseName);
