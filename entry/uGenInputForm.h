#pragma once
// TFRMGenInputForm: the generic entry window. One window runs one designed document type: the option name
// resolves to a TRANSDEFMASTER row (directly by description, or through OPTSTRUCTMAP), the tool bar is built
// from the type's function rows, the screen manager builds the screen and the store of the type's store class
// is created. The voucher and tree-document windows override its virtual operations.
//
// OpenEntryDocument creates and opens a window without showing it; a failed opening shows its message and
// answers nullptr: the window is neither shown nor in the open-window list.
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QKeyEvent;
class QLabel;
class QTableView;
class TQueryTableModel;
class QLineEdit;
class TQuery;
class TfrmAmend;
class TApprovalManager;
class TDbCall;
struct TFileDialog;
class TICManager;
class TMDMap;
class TProvideLink;
class TStoreData;
class TValueStock;
class TTDM;
class Tprovidedata;
class TImageDB;
class IPictureSource;
class TMatchDoc;
class TKorvexGrid;
class TFrmSubFormMain;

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
    TApprovalManager *Approvals() const { return m_approvals.get(); }
    TMDMap *MDMap() const { return m_mdmap.get(); }
    TProvideLink *Links() const { return m_links.get(); }
    TValueStock *StockValuation() const { return m_stock.get(); }
    // The headless document of the type, for saves that scripts ask for.
    TDbCall *HeadlessDocument() const { return m_dbCall.get(); }
    // The file dialogs of the evaluator's "opendialog" and "savedialog".
    TFileDialog *OpenDialog1() const { return m_openDialog.get(); }
    TFileDialog *SaveDialog1() const { return m_saveDialog.get(); }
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
    // Reads the screen into the store and validates it for saving; raises on failure.
    void GatherData();
    // The linked documents of the saved document: posted, or removed by a rejecting save. A false answer fails
    // the save.
    virtual bool PostLinks();
    virtual bool UnpostLinks();
    // The save's sub-form, group-map and template steps (defined with their areas).
    virtual bool ValidateSubForms();
    virtual void RemoveMatches();
    virtual void ReapplyTemplate();

    // New, load, browse, search, copy-from, delete, cancel and amendments (uGenInputFormBrowse.cpp).
    // The stored documents of the type in browse order: the caller's dataset (drill-down) or the window's own.
    QPointer<TQuery> BrowseSet;
    bool BrowseOpen = false;
    // "id~name" entries of the CURRENCY table; the document's currency.
    QStringList CurrencyList;
    QString CurrencyName;
    QString CurrencyId;
    double ExchangeRate = 1;
    // Set by "delete amendment" for its save: the last amendment is undone inside the save's transaction.
    bool DeleteAmendmentFlag = false;
    virtual void LoadDocumentAsCopy();
    // The S_B and C_F actions with the action's caption, which names the SEARCHDETAILS row.
    void SearchDocument(const QString &caption);
    void CopyFromDocument(const QString &caption);
    void SwitchDocumentType();
    // A query window's dataset and the record it points at: the window loads that record when shown.
    void SetBrowseRecord(TQuery *dataset, double recordId);
    void UpdateTitle();
    QString DocumentCurrencyName();
    void SetDefaultCurrency();
    void ApplyChosenCurrency(const QString &name, double rate, const QString &id);
    void LoadCurrencyList();
    // The data-seek action: showDialog shows the dialog modally and calls chosen with the record id picked in
    // it; a chosen record is loaded once the dialog has closed.
    void DataSeekDocument(const std::function<void(const std::function<void(double)> &chosen)> &showDialog);
    virtual void ViewAmendment();
    virtual void DeleteAmendment();
    // Within the save transaction while DeleteAmendmentFlag is set: undoes the document's last amendment.
    void RemoveLastAmendment();
    // The script's "loaddata": true when it loaded the document of that id.
    bool LoadDataFromScript(double recordId);
    // What showing the window adds: the currency list, the title, and the new document's currency or the stored
    // document (the record a query window handed over) loaded.
    void PrepareShownDocument();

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
    // Runs the approval operation (0 approve, 1 reject, 2 pending, 3 send) on the window's approval manager, which
    // raises for an approved or rejected document; answers whether the type has approval levels, in which case
    // the operation's floating frame is shown and its OK saves.
    virtual bool ProcessApproval(int operation);
    bool eventFilter(QObject *watched, QEvent *event) override;
    QStringList PlacementList;
    // Work of other parts of the window, reached from the actions (defined with their areas; the print settings
    // do nothing while the window has no printing).
    virtual void ShowFillGridAction(const QString &caption, int mode);
    virtual void RunSubFormAction(const QString &caption);
    virtual void ShowDynamicFrame(const QString &caption);
    virtual void BulkPostAction(const QString &caption);
    virtual void ShowDataSeek(const QString &caption);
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
    // Leaves the type's sub-form definitions on the one that the grid's current column (or the caption) names;
    // raises "SubForm is not assigned" when the type has no definitions query.
    bool LocateSubFormDefinition(TKorvexGrid *grid, const QString &caption);
    // Whether the current definition's condition lets its sub-form open; a grid that no definition fits raises
    // "Invoke field or Invoke frame is wrong".
    bool IsSubFormAllowed(QWidget *control, const QString &caption);
    // The manager's sub-form callback: shows the sub-form of the row modally when it is allowed.
    void InvokeSubForm(int row, const QString &caption, bool sameColumn);
    // The exit handler of every grid frame: always-pop sub-forms and match forms of the rows.
    void GridFrameExit(QWidget *grid);
    void PopSubFormRows();
    // After loading: every sub-form row carries its parent row's key in "<IdField>_IdField".
    void LoadSubFormIds();
    void DropStaleSubFormRows();
    bool CheckSubFormTotals(int row);
    // The totals of a sub-form column under the parent row, in ten-thousandths: one per GroupField value in order
    // of first appearance, else one; none when the row has no sub-form rows.
    QList<qint64> SumSubFormColumn(int frame, int row, const QString &column);
    // The M_B and M_M actions: the match form of the group map the caption names (else the first).
    virtual void ShowMatchForm(const QString &caption);
    TMatchDoc *FindMatchDoc(const QString &name);
    void ShowMatchFormForRow(int row, bool forced);
    void MatchGridRows(TKorvexGrid *grid);
    // A new document: every group map forgets its entries.
    void ClearMatches();
    void ClearMatchValues();
    // After a save rolled back: the group maps' entries as that save found them.
    void RestoreMatches();
    int MatchDocCount() const;
    TMatchDoc *CurrentMatch() const;

    // Fill grid, data seek and bulk posting (uGenInputFormFill.cpp).
    // ShowFillGridAction (F_B and F_M mode 0, F_Q mode 1, the screen's automatic fill), BulkPostAction (B_P) and
    // ShowDataSeek (D_S), declared with the actions above, are defined there.

    // Entry templates and drafts (uGenInputFormTemplate.cpp).
    // ShowTemplateList (ENTRY TEMPLATE and "Load"), DefineEntryTemplate, SaveDraft (SAVE TO FILE: the draft named
    // by the "tempfilename" field) and LoadDraft (LOAD FROM FILE: a draft chosen in the dialog) are defined here.
    // After the draft dialog's OK: a new document filled from the draft; "Unable to load" keeps the screen.
    void LoadChosenDraft(const QString &name);
    // Fills the screen from the template of that name and names it in the title.
    void ApplyChosenTemplate(const QString &name);
    // The template tool bar's buttons.
    void EndTemplateDefinition();
    void SaveEntryTemplate();
    void EditTemplateExpression();
    void DeleteEntryTemplate();
    void NewEntryTemplate();

protected:
    // What every load of a stored document starts with: amendment view and template name left, values a failed
    // save gathered dropped with the master-row changes of the document shown.
    void BeginDocumentLoad();
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The move that follows a removal: past the last document it clears for a new one without the browsing
    // message, which would stand over the document just removed.
    bool m_movingAfterRemoval = false;
    bool InitManager();
    void ResolveOption(const QString &optionName);
    void BuildToolBar();
    void LoadDefinitionValues();
    void LoadSubForms();
    bool RegisterInitialVariables();
    void WorkAreaChanged();
    // Drops the master-row changes gathered for the document shown (its deleted rows) when it is left unsaved.
    void DropGatheredMasters();
    // Before a delete or cancel: the approval decision of a removal ("Can not modify/Delete ..." is shown and
    // answers false).
    bool DecideRemoval();

    TTDM *m_tdm;
    TICManager *m_manager = nullptr;
    std::unique_ptr<TStoreData> m_store;
    std::unique_ptr<Tprovidedata> m_transfer;
    std::unique_ptr<TImageDB> m_images;
    std::unique_ptr<TApprovalManager> m_approvals;
    std::unique_ptr<TProvideLink> m_links;
    std::unique_ptr<TMDMap> m_mdmap;
    std::unique_ptr<TValueStock> m_stock;
    std::unique_ptr<TDbCall> m_dbCall;
    std::unique_ptr<TFileDialog> m_openDialog, m_saveDialog;
    std::vector<std::unique_ptr<IPictureSource>> m_pictureSources;
    QWidget *pnlTitle;
    QLabel *SLBTransaction;
    QLabel *SLBCompany;
    QWidget *m_menubar;
    QWidget *pnlProgress;
    QLabel *lblProgress;    // the store's progress texts
    QLineEdit *edModel;
    QLabel *lblModel;
    bool m_closeConfirmed = false;

    // State of saving.
    // What the save sets off after its commit: printing, then the next document or the stored one refreshed.
    void AfterCommit(bool wasNew);

    // State of browsing, delete, cancel and amendments.
    bool m_seekChosen = false;
    QString m_searchCaption;
    TfrmAmend *m_amendViewer = nullptr; // while "delete amendment" saves
    // After a committed delete or cancel: the next document, the browse set read again.
    void MoveAfterRemoval(bool newWhenNoBrowseSet);
    // Fires the event and applies its status variable: "_text" is shown, any other text but "t" raises.
    void ApplyEventStatus(const QString &event);
    bool CollectForRemoval();
    // The store's delete or cancel, the master rows and the script's verdict on event, then last, in one
    // transaction; false after a rollback, with the message in m_removalError.
    bool RemoveInTransaction(const std::function<void()> &storePart, const QString &event,
                             const std::function<void()> &last);
    QString m_removalError;
    // The window's link poster (made with the document type).
    TProvideLink *LinkPoster();
    // Deletes (or cancels) the documents the links of the shown document posted; raises when that fails.
    void RemoveLinkedDocuments(bool cancel);

    // State of actions, keys and script services.
    QWidget *FocusedGrid(int *frameNo) const;
    // Finishes the edit of the focused field or grid cell; false when its checks refused the value.
    bool FinishFocusedEdit();
    // Whether the stored document shown has changes the store has not saved: a value changed on the screen, a
    // cell edit in progress, or values gathered by a save that failed.
    bool HasUnsavedChanges();
    // Before the screen is dropped: with unsaved changes, asks whether to save them. True when the screen may go
    // (saved, or the changes given up); false keeps it.
    bool ChangesSettled();
    // A new document's date fields show their defaults before they are entered.
    void ShowDateDefaults();
    // SAVE, and approving a type without levels: a plain save, never the removal of an amendment.
    bool SaveAsAction();
    // The rows that a row command or a script took out of a grid frame leave the store and the matches too (row 0:
    // all the frame's rows).
    void RemoveStoredRows(int frame, int row);
    bool m_shownOnce = false;       // the first show prepared the document
    bool m_finishingEdit = false;   // an action finishes the edit in progress
    bool m_gatheredUnsaved = false; // a failed save left the screen's values in the store
    bool m_changesSettled = false;  // the close already answered the question about unsaved changes
    // The focused grid frame for a row command; none (after a beep) when its frame may not change.
    QWidget *RowCommandGrid(int *frameNo);
    void RunOnclick(const QString &caption);
    const QEvent *m_lastKeyEvent = nullptr;
    QPointer<QObject> m_lastKeyReceiver;
    QHash<int, Qt::KeyboardModifiers> m_pressedModifiers;   // key -> the modifiers held when it went down
    QPointer<QWidget> m_popupGrid;      // the grid whose popup menu runs a row command

    // State of floating frames and sub-form triggers.

    // State of sub-forms and group maps.
    struct MatchState;
    std::unique_ptr<MatchState, void (*)(MatchState *)> m_matchState{nullptr, nullptr};
    MatchState &Matches();
    TQuery *SubFormSet() const;
    TKorvexGrid *GridOfFrame(int frameNo) const;
    void PassSubFormParentKey(TFrmSubFormMain &form, int row);
    void RefreshInvokeTotal(TKorvexGrid *grid, int row);
    // Runs the enter and exit processing of every cell of the row with Busy set, then registers the row's cells.
    void RunRowCells(TKorvexGrid &grid, int row, int fromCol);
    bool SubFormCondition() const;

    // State of fill grid, data seek and bulk posting.

    // State of entry templates and drafts.
    void BuildTemplatePanel();
    void ShowTemplateButtons();
    void HideTemplatePanel();
    void ChooseListedTemplate();
    // Moves the list to the next name beginning with the letter, searching on from the row after the current one.
    void JumpToTemplate(QChar letter);
    bool TemplateKey(QKeyEvent *event);
    // Writes one TEMPLATEDEF row of the template: the row of that field and row number is updated, else added.
    void WriteTemplateRow(const QString &name, const QString &field, qint64 exprId, const QString &value, int row);
    QWidget *pnlEntryTemplate = nullptr;
    QTableView *dbgEntryTemplate = nullptr;
    TQueryTableModel *m_templateNames = nullptr;
    // The rows of the template being saved: "field/row" lower-cased to TemplateDefId.
    QHash<QString, double> m_templateRows;
};

// Creates the window's data module and the window and opens the option; the window is not shown. Top, Left,
// Width and Height are used only for an embedded window. nullptr after a failed opening.
TFRMGenInputForm *OpenEntryDocument(const QString &optionName, bool embedded, int top, const QStringList &initialVars,
                                    int width, int height, int left);
// The same for a window of a subclass, which create makes on the data module.
TFRMGenInputForm *OpenEntryDocumentAs(const std::function<TFRMGenInputForm *(TTDM *)> &create, const QString &optionName,
                                      bool embedded, int top, const QStringList &initialVars, int width, int height,
                                      int left);
// The window the newest OpenEntryDocument made (nullptr after a failed opening or once it is gone).
TFRMGenInputForm *NewestEntryWindow();
// Registers the entry routines with the option dispatcher: "OpenEntryDocument" opens the window modeless.
void RegisterEntryHandlers();
