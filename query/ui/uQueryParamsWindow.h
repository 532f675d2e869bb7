#pragma once
// TfrmKorvexQueryParams: the frameless modal form that asks an IView's parameters, one labelled control per
// QUERYPARAMS row (a look-up, a date picker or a typed edit), with the stored default and validation expressions,
// and hands the values to its engine through the binding of query/uQueryParams.h. The creating window attaches the
// form to its engine (Attach), which makes the form the engine's parameter, accepted, level-change and bind-query
// hooks. The form supplies the values without showing itself when the IView needs none, on a re-run after a
// drill-down that does not ask again, and in document mode without the form.
#include "query/uQueryParams.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QScrollArea;
class QToolButton;
class QTreeWidget;
class TQuery;
class TFromListEdit;
class TKorvexEdit;
class TCManager;
class TCManagerWindow;
class TImportFromSql;
class TInformationView;
class TKorvexQuery;
class TKorvexQueryDM;
class TPrintReport;
class TPrinterSettings;

class TfrmKorvexQueryParams : public QDialog, public IParameterControls
{
    Q_OBJECT
public:
    explicit TfrmKorvexQueryParams(QWidget *parent = nullptr);
    ~TfrmKorvexQueryParams() override;

    // Makes the form the engine's parameter source (the engine outlives the form's use of it).
    void Attach(TKorvexQuery &engine);
    TQueryParamsBinding &Binding() { return *m_binding; }

    // ---- Set by the creating window
    QString IViewName;
    ResultGridRef Grid;                  // the creating window's, not owned; read by CaptureRowValues
    bool AskForParameters = false;
    // Document mode: the document's fields, its row, and whether the form is left out.
    IDocumentFields *Document = nullptr;
    int DocumentRow = 1;
    bool NoForm = false;

    // ---- Operations (the engine's hooks call them)
    void GetParameters(TKorvexQuery &engine);
    void AcceptParameters(bool rerun, bool valuesFromRow);
    void SetAskForParameters(int ask) { AskForParameters = ask != 0; }
    void CreateParameterControls();
    // The SQL of a look-up: its QUERYSQL row's text when PARAMSSQLID names one, else built from the source table
    // and field (checked against the schema), its first column the record id.
    QString BuildLookupSQL(const TQueryParamRow &param, bool markColumn);
    void LayoutParameterRows();
    void ApplyDefaultValues();
    void CollectControlValues();
    void FreeParameterControls();
    // "&View Report" in query mode: the values collected and bound, the form closed.
    void Run();
    // "&Close": the engine's cancel flag set, the form closed.
    void CancelParameters();
    // The IView's page set-up, read afresh from its QUERYMASTER row: with apply it goes to the program's printer
    // (nativePrint: the job is to go to a printer), else it is shown for editing and written back in one statement
    // when accepted. Answers the IView's show-print-dialog flag as read.
    bool QueryPrintSettings(bool apply, bool nativePrint = false);
    // The page set-up of the latest call (its margins go to the print engines); null before the first.
    TPrinterSettings *PrinterSettings() const { return m_printerSettings.get(); }
    // The IView's page set-up applied to the printer and, when its SHOWDIALOG asks for it, the print dialog
    // PrinterDlg: false when that was cancelled.
    bool ConfirmPrinter(bool nativePrint);
    bool TreeMode() const { return m_treeMode; }
    // The script's "{start parameters}" block: cut out of the engine's script, its controls built on the form;
    // after the form closes, every control's value bound as the parameter of its name.
    void BuildScriptParameters();
    void BindScriptParameters();
    TCManager *ScriptBuilder() const { return m_builder.get(); }

    // ---- The multi-select panel (a parameter row with MultiSelect "t")
    void CreateMultiSelectLists();
    void SetupMultiSelect(const QString &sql);
    // The panel takes half the form when a list is there.
    void ArrangePanels();
    // Entering the list fills it when it waits for the other parameters' values.
    void MSParamEnter();
    void FillSelectionList();
    void FillSelectionTree();
    void TypeAhead();
    // Marks of the tree: the selected node, its next level, its last level; all, and clearing.
    void ToggleSelectedNode();
    void ToggleNextLevel();
    void ToggleLastLevel();
    void MarkAllSelection(bool on);
    void InvertSelection();
    bool FindNode();
    QStringList SelectedIds() const;
    // The ids picked (or, on a re-run, those of the file "SelectedValues") into the run's "selectedvalues" table;
    // the picked ones also replace the file.
    void StoreSelectedValues(bool fromFile);

    // ---- Report and bulk-post runs (query/ui/uQueryReportRunner.h): the form stays open through any number of
    // output actions or posts until "&Close".
    bool ReportMode = false;
    bool BulkPostMode = false;
    // A TInformationView on the data module, writing into no grid (the form's hidden grid gives its font), with the
    // form's hooks; the caller owns it.
    std::unique_ptr<TInformationView> CreateReportEngine(TKorvexQueryDM &dm);
    // The output buttons and entries for report mode (at show); the bulk-post controls (when the parameters are
    // accepted).
    void SetModeButtons();
    void SetBulkPostMode();
    // QUERYMASTER.PrintIndexPage is "t" (a company without the column prints none).
    bool ReadIndexPageFlag();
    // The output action of a button or an options entry, by its caption ("Pre&view", "&Print", "Send To File",
    // "Print in Dos Mode", "Send To File Dos Mode", "Preview in Dos Mode").
    void ReportOutput(const QString &caption);
    // The report as a graphic print or in text mode: "preview", "print" or "sendtofile" (to file).
    void PrintGraphic(const QString &action, const QString &file);
    void PrintTextMode(const QString &action, const QString &file);
    // The index page of the entries the report recorded in "indexPage.txt".
    void PrintIndexPage(const QString &action, const QString &file);
    void PrintIndexPageTextMode(const QString &action, const QString &file);
    // The BULKPOSTDEF row of the definition name (in any case) and the importer of its target type.
    void OpenBulkPostDefinition(const QString &name);
    void CreateBulkImporter();
    TImportFromSql *BulkImporter() const { return m_importer.get(); }
    // "Bulk &Post": the values gathered and the rows of the first result SQL posted.
    void BulkPost();
    void RunBulkImport();

    // ---- IParameterControls
    Kind ControlKind(const QString &name) override;
    QString ControlText(const QString &name) override;
    double ControlRecordId(const QString &name) override;
    void ShowControlValue(const QString &name, const QString &value) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The values as a run takes them: selection stored, controls collected, parameters bound and recorded.
    void gatherRunValues();
    void printIndexLines(TPrintReport &engine, bool textMode);
    struct ParamControl
    {
        TQueryParamRow Row;
        QPointer<QLabel> Label;
        QPointer<QWidget> Control;
        Kind ControlKind = Kind::None;
    };
    ParamControl *findControl(const QString &name);
    void editControlExit(const QString &name);
    void lookupControlExit(const QString &name);
    void dateControlEnter(const QString &name);
    void dateControlExit(const QString &name);
    void validate(const TQueryParamRow &row);
    const TQueryParamRow &paramRow(const QString &name) const;
    void applySkin();
    void buildMultiSelectPanel(QWidget *panel);

    TKorvexQuery *m_engine = nullptr;
    std::unique_ptr<TQueryParamsBinding> m_binding;
    std::unique_ptr<TCManager> m_builder;
    std::unique_ptr<TPrinterSettings> m_printerSettings;
    TCManagerWindow *m_builderWindow = nullptr;
    std::vector<ParamControl> m_controls;
    bool m_treeMode = false;
    bool m_collecting = false;           // the control values are being collected: exit hooks stay quiet

    QLabel *m_title = nullptr;
    QWidget *m_menuBar = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_box = nullptr;
    QMenu *m_options = nullptr;

    QLabel *m_msCaption = nullptr;
    QCheckBox *m_markUnmark = nullptr;
    QLineEdit *m_msValue = nullptr;
    QListWidget *m_msParam = nullptr;
    QTreeWidget *m_tree = nullptr;
    QWidget *m_treeSearch = nullptr;
    QComboBox *m_treeCombo = nullptr;
    QToolButton *m_findNode = nullptr;
    QMenu *m_treeMenu = nullptr;
    TQuery *m_msQuery = nullptr;         // "E" + QueryParamsid
    bool m_multiSelect = false;
    bool m_toBeFilled = false;
    bool m_refilled = false;
    std::optional<QStringList> m_ids;    // the record ids of the items, in item order; none before a fill
    int m_displayColumn = 0;

    // Report and bulk-post runs
    TInformationView *m_reportEngine = nullptr;
    std::unique_ptr<ResultGrid> m_hiddenGrid;
    std::unique_ptr<TImportFromSql> m_importer;
    QString m_bulkTargetType, m_bulkGroupField;
};
