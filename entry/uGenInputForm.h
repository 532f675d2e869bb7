#pragma once
// TFRMGenInputForm: the generic entry window. One window runs one designed document type: the option name
// resolves to a TRANSDEFMASTER row (directly by description, or through OPTSTRUCTMAP), the tool bar is built
// from the type's function rows, the screen manager builds the screen and the store of the type's store class
// is created. The voucher and tree-document windows override its virtual operations.
//
// OpenEntryDocument creates and opens a window without showing it; a failed opening shows its message and
// answers nullptr: the window is neither shown nor in the open-window list.
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class TICManager;
class TStoreData;
class TTDM;
class Tprovidedata;
class TImageDB;
class IPictureSource;
struct TFileDialog;

class TFRMGenInputForm : public QWidget
{
    Q_OBJECT
public:
    explicit TFRMGenInputForm(TTDM *dataModule, QWidget *parent = nullptr);
    ~TFRMGenInputForm() override;

    // Window state
    QString TransId;
    QString OptionName;
    QString Caption;
    QString OptTransId;
    QString SubTypeField;
    QString NoChange = QStringLiteral("f");
    QString DocDateField;
    bool IsNew = true;
    double RecordId = 0;
    bool Embedded = false;
    bool FromQuery = false;
    QPointer<QWidget> CallerQuery;
    bool DocumentChanged = false;
    bool MoveOnEnter = false;
    bool OrderListValues = false;
    QString PrintMode = QStringLiteral("noprint");
    QString TemplateName;
    bool TemplateMode = false;
    bool AmendmentView = false;
    bool Busy = false;
    QStringList InitialVars;
    QList<QWidget *> ToolButtons, MirrorButtons, TemplateButtons;
    int LastTabOrder = -1;

    TTDM *DataModule() const { return m_tdm; }
    TICManager *Manager() const { return m_manager; }
    TStoreData *Store() const { return m_store.get(); }
    Tprovidedata *Transfer() const { return m_transfer.get(); }
    TImageDB *Pictures() const { return m_images.get(); }
    QWidget *ToolBar() const { return m_menubar; }

    // Builds the window for the option; false after a refusal, whose message has been shown.
    bool OpenOption(const QString &optionName);

    // Operations of the document; the voucher and tree-document windows replace them.
    virtual void FormKeyUp(int key, Qt::KeyboardModifiers modifiers);
    virtual void NewDocument();
    virtual void GoNext();
    virtual void GoPrior();
    virtual void DeleteDocument();
    virtual void CancelDocument();
    virtual void CloseWindow();
    virtual void PrintCurrentDocument();
    virtual void RunEntryAction(const QString &caption, const QString &controlName);
    virtual void LoadDefinition();
    virtual bool StoreCurrentDocument();
    virtual void LoadDocument();
    virtual bool DeleteStoredDocument();
    virtual void NextRecord();
    virtual void PriorRecord();
    virtual void OpenBrowseQuery();
    virtual void FreeDocumentObjects(bool rebuild);
    virtual void ShowSequences();
    virtual bool CancelStoredDocument();
    virtual bool ValidateGroupMaps();
    virtual void LoadMatchDefinitions();
    virtual void RefreshMatchData();
    virtual void ShowMatchForm();
    virtual void ApplyShowSubForm();
    virtual void SearchDocument();
    virtual void CopyFromDocument();
    virtual bool SaveCurrentDocument();

    // The click handler of every tool-bar control.
    void ToolButtonClick(QObject *sender);

    // Saving (uGenInputFormSave.cpp).

    // New, load, browse, search, copy-from, delete, cancel and amendments (uGenInputFormBrowse.cpp).

    // Actions, keys and script services (uGenInputFormActions.cpp).
    // Installs the script services on the screen's evaluator and the key preview; called once the manager exists.
    void InstallScriptServices();
    virtual void RunPrintAction(const QString &caption);
    void InsertGridRow();
    void DeleteGridRow();
    // Binds "Insert Row" and "Delete Row" of every grid frame's popup menu; called once the screen is built.
    void BindGridRowCommands();
    void ShowRowQuery(const QString &caption);
    void OpenWordPadDocument(const QString &name);
    void ExecuteOption(const QString &caption);
    void EnableButton(const QString &caption, const QString &flag);
    void PlaceForm(const QString &caption, const QString &placement);
    void PlaceDialog(QWidget *dialog);
    void ExternalSave(const QString &name);
    virtual void ShowAddAccount();
    virtual void SetCurrency();
    bool eventFilter(QObject *watched, QEvent *event) override;
    QStringList PlacementList;
    // Work of other parts of the window, reached from the actions; each does nothing until it is built.
    virtual void ShowFillGridAction(const QString &caption, int mode);
    // Runs the approval operation; answers whether the type has approval levels (its frame was shown then).
    virtual bool ProcessApproval(int operation);
    virtual void RunSubFormAction(const QString &caption);
    virtual void ShowDynamicFrame(const QString &caption);
    virtual void BulkPostAction(const QString &caption);
    virtual void ShowDataSeek(const QString &caption);
    virtual void ViewAmendment();
    virtual void DeleteAmendment();
    virtual void ShowTemplateList();
    virtual void DefineEntryTemplate();
    virtual void SaveDraft();
    virtual void LoadDraft();
    virtual void EditPrintSettings();
    virtual void ShowHistory(const QString &transId, const QString &table, double recordId);
    virtual void ApplyCurrency(const QString &name, double rate, double currencyId);
    virtual void MatchInsertRow(int frame, int row);
    virtual void MatchDeleteRow(int frame, int row);

    // Floating frames and sub-form triggers (uGenInputFormFrames.cpp).

    // Sub-forms and group maps (uGenInputFormMatch.cpp).

    // Fill grid, data seek and bulk posting (uGenInputFormFill.cpp).

    // Entry templates and drafts (uGenInputFormTemplate.cpp).

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool InitManager();
    void ResolveOption(const QString &optionName);
    void BuildToolBar();
    void LoadDefinitionValues();
    void LoadSubForms();
    bool RegisterInitialVariables();
    void WorkAreaChanged();

    TTDM *m_tdm;
    TICManager *m_manager = nullptr;
    std::unique_ptr<TStoreData> m_store;
    std::unique_ptr<Tprovidedata> m_transfer;
    std::unique_ptr<TImageDB> m_images;
    std::vector<std::unique_ptr<IPictureSource>> m_pictureSources;
    QWidget *pnlTitle;
    QLabel *SLBTransaction;
    QLabel *SLBCompany;
    QWidget *m_menubar;
    QWidget *pnlProgress;
    QLineEdit *edModel;
    QLabel *lblModel;
    bool m_closeConfirmed = false;

    // State of saving.

    // State of browsing, delete, cancel and amendments.

    // State of actions, keys and script services.
    QWidget *FocusedGrid(int *frameNo) const;
    // The focused grid frame for a row command; none (after a beep) when its frame may not change.
    QWidget *RowCommandGrid(int *frameNo);
    void RunOnclick(const QString &caption);
    std::unique_ptr<TFileDialog> m_openDialog, m_saveDialog;
    const QEvent *m_lastKeyEvent = nullptr;
    QPointer<QObject> m_lastKeyReceiver;
    QPointer<QWidget> m_popupGrid;      // the grid whose popup menu runs a row command

    // State of floating frames and sub-form triggers.

    // State of sub-forms and group maps.

    // State of fill grid, data seek and bulk posting.

    // State of entry templates and drafts.
};

// Creates the window's data module and the window and opens the option; the window is not shown. Top, Left,
// Width and Height are used only for an embedded window. nullptr after a failed opening.
TFRMGenInputForm *OpenEntryDocument(const QString &optionName, bool embedded, int top, const QStringList &initialVars,
                                    int width, int height, int left);
// The window the newest OpenEntryDocument made (nullptr after a failed opening or once it is gone).
TFRMGenInputForm *NewestEntryWindow();
// Registers the entry routines with the option dispatcher: "OpenEntryDocument" opens the window modeless.
void RegisterEntryHandlers();
