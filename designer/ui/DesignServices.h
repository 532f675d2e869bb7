#pragma once
// Services one designer window offers another. Each is an interface that its window implements and hands to the
// windows it opens, so no window target includes another's main window.
#include <QChar>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

class DesignObject;
class QWidget;
class TDesignerEDoc;
class TDesignerField;
class TDesignerFrame;
class TReport;
class TReportBlock;
class TReportButton;
class TReportComponent;
class TSQL;
class TQuery;
class TEVAL;
class TKorvexEVAL;

// ---- The visual designer's links to the inspector
// What the visual designer hands the inspector when it opens: the design surface's lists (not owned, alive while the
// designer window lives), its evaluator, the document root and the two surface routines the inspector calls.
struct DesignSurfaceLinks
{
    QList<DesignObject *> *Selection = nullptr;
    QList<DesignObject *> *AllObjects = nullptr;
    QList<TDesignerFrame *> *DataContainers = nullptr;
    QStringList *UsedNames = nullptr;
    TKorvexEVAL *Evaluator = nullptr;
    TDesignerEDoc *Document = nullptr;
    QWidget *DesignerWindow = nullptr;   // brought to the front by F12 in the inspector
    // Called before the inspector changes its property page: the surface refreshes the selection's handles.
    std::function<void()> BeforePageChange;
    // The inspector's object picker: the object becomes the surface's only selected one.
    std::function<void(DesignObject *object)> SelectObject;
    // The inspector changed the object's properties: its view follows.
    std::function<void(DesignObject *object)> ObjectChanged;
};

// What the text interface hands the inspector: its lists (not owned, alive while the window lives), its evaluator and
// document root, and its callbacks. The inspector tells the text interface of every value before it applies it.
struct TextInterfaceLinks
{
    QList<DesignObject *> *Selection = nullptr;
    QList<DesignObject *> *AllObjects = nullptr;
    QList<TDesignerFrame *> *DataContainers = nullptr;
    QStringList *UsedNames = nullptr;
    TKorvexEVAL *Evaluator = nullptr;
    TDesignerEDoc *Document = nullptr;
    QWidget *Window = nullptr;                // brought to the front by F12
    // The picker chose an object: the text interface selects its row.
    std::function<void(DesignObject *object)> SelectObjectRow;
    // F12: the grid's current row with its column 2 selected.
    std::function<void()> FocusGrid;
    // A value about to be applied to the selected objects.
    std::function<void(const QString &key, const QString &value)> PropertyChanged;
    // The inspector's Ctrl+S: saves the text interface's document.
    std::function<void()> SaveDocument;
    // The name the text interface shows for the object being renamed.
    QString *SavedName = nullptr;
};

// What the IView designer hands the inspector: its component lists (the header among them), the header, the names in
// use, the evaluator and the callbacks into that window.
struct ReportDesignerLinks
{
    QList<TReportComponent *> *Selection = nullptr;
    QList<TReportComponent *> *AllObjects = nullptr;
    QStringList *UsedNames = nullptr;
    TReport *Report = nullptr;
    TEVAL *Evaluator = nullptr;
    QWidget *Window = nullptr;                // brought to the front by F12
    // Binds the current parameter values into the SQL's query before its fields are listed; answers the same object.
    std::function<TSQL *(TSQL *sql)> SQLRefreshHook;
    // The SQL's test open with test values: its output fields filled, its query answered with the fields and rows
    // fetched (none when nothing was opened). Raises the open's message.
    std::function<TQuery *(TSQL *sql)> OpenSQL;
    // The picker chose a component (the designer's picking flag is set first).
    std::function<void(TReportComponent *component)> SelectComponent;
    // A component's name changed from the old to the new text.
    std::function<void(TReportComponent *component, const QString &oldName, const QString &newName)> RenameComponent;
    // The IView designer's dialogs that the inspector's "...." rows open, modal; unset while a dialog does not exist.
    std::function<void(TSQL *sql)> EditSQL;
    std::function<void(TReport *report)> EditReportTexts;       // the IView's headings and footers
    // The option rows of a button; columnChoices are the names its column list offers, an empty one first.
    std::function<void(TReportButton *button, const QString &ownerCaption, const QStringList &columnChoices,
                       TReport *report)> ShowButtonProperties;
    std::function<void(TReportBlock *block, const QString &databaseName)> ShowBalancedView;
    std::function<void(int tag)> ShowSubTotals;                  // 1 sub-total details, 2 balance details
};

// The Object Inspector: the property grid of the design surface's selection. The design dialogs that edit one
// property (the field-SQL and text dialog) read the inspector's current row and write the result through it.
class IInspector
{
public:
    virtual ~IInspector() = default;

    // The project database's connection name.
    virtual QString DatabaseName() const = 0;

    // The value the selected objects give for the property key (upper-cased); empty when none of them has it.
    virtual QString GetObjectProperty(const QString &key) = 0;
    // Writes the value into the grid row of that key (keys compared in capitals; nothing when there is no such
    // row), applies it to the selected objects through ApplyPropertyValue and, when the row is the current one,
    // shows it in the row's editor.
    virtual void SetPropertyValue(const QString &key, const QString &value) = 0;
    // Applies the value to every selected object.
    virtual void ApplyPropertyValue(const QString &key, const QString &value) = 0;
    // Sets each group map's id, validate and date field names from its other document's fields.
    virtual void PrepareMatchForms() = 0;
    // For a field whose SOURCEKEY is "TRUE": the SELECT over its source table's id column and the source fields of
    // the fields fed by the same mode of entry; empty for other objects.
    virtual QString BuildSourceKeySQL(DesignObject *object) = 0;

    // The property grid: the index of its property-key column, its current row and a cell's text.
    virtual int KeyColumn() const = 0;
    virtual int CurrentRow() const = 0;
    virtual QString CellText(int column, int row) const = 0;
    // Shows a value in the current row's value label.
    virtual void SetValueLabel(const QString &text) = 0;
    // The expression window in the given context over the text, modal; answers the window's result text (the text
    // itself when the inspector has no expression window).
    virtual QString EditExpression(const QString &context, const QString &text) { (void)context; return text; }

    // The open document's design objects, and the selected ones.
    virtual QList<DesignObject *> Objects() const = 0;
    virtual QList<DesignObject *> SelectedObjects() const = 0;

    // The editor the inspector serves: "TI" for the text interface, else the visual designer; and their windows
    // (none when not open).
    virtual QString EditorName() const = 0;
    virtual QWidget *TextInterfaceWindow() const = 0;
    virtual QWidget *VisualDesignerWindow() const = 0;

    // ---- What the visual designer asks of the inspector (each does nothing unless the inspector offers it)
    // The designer window's surface, lists and document root; called once when the window is set up.
    virtual void AttachDesigner(const DesignSurfaceLinks &links) { (void)links; }
    // The text interface's and the IView designer's lists and callbacks, handed over as the window is set up.
    virtual void AttachTextInterface(const TextInterfaceLinks &links) { (void)links; }
    virtual void AttachReportDesigner(const ReportDesignerLinks &links) { (void)links; }
    // The surface's selection changed: rebuild the grid for it.
    virtual void RefreshSelection() {}
    // A character typed on the surface: start editing the current property's value with it.
    virtual void StartTyping(QChar c) { (void)c; }
    // The first document id and description of the form word + n (n = 1 to 99) that TRANSDEFMASTER does not hold.
    virtual QString NewTransId() { return {}; }
    virtual QString NewTransDesc() { return {}; }
    // The inspector window's width, its place (right of the designer window) and its showing (F11).
    virtual int InspectorWidth() const { return 0; }
    virtual void PlaceInspector(const QRect &geometry) { (void)geometry; }
    virtual void ShowInspector() {}
    // The IView designer's header memos: the grid's current row becomes the row of the key, and the object picker
    // shows the text as the current object's caption.
    virtual void GoToProperty(const QString &key) { (void)key; }
    virtual void ShowObjectCaption(const QString &text) { (void)text; }
    // The editor that used the inspector closes: the inspector lets go of the designer's lists and its window is
    // freed by its creator. May throw; the designer ignores a failure.
    virtual void Release() {}
};

// ================================================================================================================
// What the designer's main window opens of the inspector, the text interface, the IView designer and the
// administration and migration windows. The main block registers a factory for each subsystem that exists; an
// unregistered factory leaves its command doing nothing. Editors report their real close through OnClosed, which
// sets the main window's editor state back to "NOTHING".
// ================================================================================================================

#include <memory>

class TFormwrightDM;
class QKeyEvent;
class QToolButton;

// The Object Inspector as the main window creates and sets it up; the editors reach it through Inspector().
class IInspectorWindow
{
public:
    virtual ~IInspectorWindow() = default;
    virtual IInspector *Inspector() = 0;
    // Binds the inspector's look-up queries to the project database and opens them.
    virtual void OpenLookupQueries(const QString &databaseName) = 0;
    virtual void SetEditorKind(const QString &kind) = 0;     // "DESIGNER", "TI" or "REPORT"
    virtual void SetGroupStructureMode(bool on) = 0;
    virtual void SetInspectorVisible(bool visible) = 0;
};

// The open document's design objects as the validity check reads them.
struct TDesignLists
{
    QList<DesignObject *> Objects;
    QList<TDesignerFrame *> Frames;
    QList<DesignObject *> Selection;
    TDesignerEDoc *Document = nullptr;
    TEVAL *Evaluator = nullptr;
    QList<TDesignerField *> RemovedFields;    // saved fields removed since the last save (Copy To drops their columns)
};

// What every document editor and the IView designer offer the main window.
class IDesignEditor
{
public:
    virtual ~IDesignEditor() = default;
    // Closes the window as the user would: it may ask whether to save and stay open. Its real close calls OnClosed.
    virtual void CloseEditor() = 0;
    // Copy To: saves go to the target database name and the close that follows asks nothing.
    virtual void SetCopyToMode(bool on) = 0;
    virtual void SetTargetDatabaseName(const QString &databaseName) = 0;
};

// The visual designer window.
class IVisualDesigner : public IDesignEditor
{
public:
    virtual void StartNewDocument() = 0;
    virtual void OpenDocument(const QString &transId) = 0;
    virtual bool SaveDocument() = 0;
    virtual TDesignLists Lists() = 0;
    // The surface's commands of the Edit and View menus and of the document tools.
    virtual void SelectAll() = 0;
    virtual void ShowCoordinates(bool on) = 0;
    virtual void ShowContents(bool on) = 0;
    virtual void AlignDialog() = 0;
    virtual void SizeDialog() = 0;
    virtual void LockControls(bool on) = 0;
    virtual void DeleteSelection() = 0;
    virtual void ShowTabOrder() = 0;
    // The tool to place: a kind word, its default size (0 keeps the previous size) and whether it is fixed.
    virtual void SetTool(const QString &kind, int width, int height, bool fixedSize) = 0;
    virtual void HideFrames(bool hide) = 0;
    // A key pressed anywhere in the main window, handed on with the main window as the sender.
    virtual void KeyDown(QKeyEvent *event, QWidget *sender) = 0;
};

// The text interface.
class ITextInterface : public IDesignEditor
{
public:
    virtual void SetGroupStructure(bool on) = 0;
    virtual void SetDatabaseName(const QString &databaseName) = 0;
    virtual void ShowNew() = 0;
    virtual void OpenDocument(const QString &transId) = 0;
    virtual bool SaveDocument() = 0;
    virtual TDesignLists Lists() = 0;
    virtual void ShowTabOrder() = 0;
    // Row kinds added at the current grid row: "FIELD", "FRAME", "UPDATEDETAILS", "FILLGRID", "MATCHFORM",
    // "LINKENTRYDOC".
    virtual void AddRow(const QString &kind) = 0;
    // The window the conversion map dialog is given.
    virtual QWidget *Window() = 0;
};

// The IView designer.
class IReportDesigner : public IDesignEditor
{
public:
    virtual void NewIView() = 0;
    virtual void OpenIView(const QString &lowerCaseName) = 0;
    // The user's save: the saved-by-user switch on, then the save pipeline.
    virtual void SaveIView() = 0;
    // The kind of component to place: "", "SQL", "REPORTCOL", "PARAMFIELD" or "BLOCK".
    virtual void SetComponentKind(const QString &kind) = 0;
    virtual void DeleteFirstSelected() = 0;
    virtual void ShowTabOrder(const QString &kind) = 0;   // "BLOCK", "PARAMFIELD" or "SQL"
    // The IView's object tree window: shown, whether it is open, and freed.
    virtual void ShowObjectTreeView() = 0;
    virtual bool ObjectTreeViewOpen() const = 0;
    virtual void CloseObjectTreeView() = 0;
    // The IView's model list (the header TReport among them), which Copy To gives a new name, folder and keys.
    virtual QList<TReportComponent *> Components() = 0;
};

// An editor adapter lets its window go: a closed window goes once control is back in the event loop (it may be inside
// its own close still); one still open when the program ends goes now.
void FreeEditorWindow(QWidget *window);

// What an editor is created with.
struct TEditorContext
{
    QWidget *MainWindow = nullptr;
    TFormwrightDM *DataModule = nullptr;      // owner of the named queries, and the project connection
    QString DatabaseName;
    IInspector *Inspector = nullptr;          // the inspector created for this editor
    QToolButton *ArrowTool = nullptr;         // the main window's tbnArrow and tbnButton
    QToolButton *ButtonTool = nullptr;
    std::function<void()> OnClosed;           // the editor window really closed
    std::function<void()> ResetIViewTools;    // the IView designer placed a component
};

// The DOS conversion context that the import dialog of the DOS-era product fills.
struct TDosConversionContext
{
    QString MasterKind;
    QString TargetMaster1;
    QString TargetMaster2;
    QString DosTable1;
    QString DosTable2;
    QString DosScreenTable;
    bool Chosen() const { return !TargetMaster1.isEmpty() || !TargetMaster2.isEmpty(); }
};

// ================================================================================================================
// The library exchange engines and dialogs of the administration subsystem, as the library navigator drives them.
// Each engine is configured through its public fields, then run. The navigator owns the engines it creates.
// ================================================================================================================

class QObject;

// The library importer: copies a whole implementation user's definitions into the library under its group, or
// removes the rows of one group from every table DEFTABLES lists.
class TImportLib
{
public:
    virtual ~TImportLib() = default;
    QObject *Owner = nullptr;        // the designer data module
    QString DatabaseName;            // "libraryDB"
    QString GroupId;                 // the library group: the user name, in capitals
    bool AskOverwrite = false;       // ask "Overwrite?" before an import
    bool ReplaceGroup = false;       // remove the group's rows first, in the import's own transaction, unasked
    // Reads the other project's file, so it runs outside any transaction of the library connection.
    virtual void ImportLibrary() = 0;
    // Runs inside the caller's transaction on the library connection.
    virtual void DeleteGroupRows() = 0;
};

// One row of the dependency walk: the key of the definition that needs it (empty for a requested one), its id and
// its kind ("TRANSID" for documents, "QUERYMASTERID" for IViews, or another design table's key).
struct TDependencyRow
{
    QString ParentKey;
    QString Id;
    QString Kind;
    int Order = 0;                   // 1, 2, ... for the requested ones in request order, then in the order found
};

// The ids of one kind of definition that the walk met (the requested ones included), upper-cased, each once.
struct TDefIdRec
{
    QString Kind;
    QStringList Ids;
    bool Character = false;          // character ids; else whole numbers
};

// The dependency resolver: walks DEPRELATION from the requested definitions ("<id>~TRANSID", "<id>~QUERYMASTERID").
class TKorvexDependencies
{
public:
    virtual ~TKorvexDependencies() = default;
    QStringList RequestList;
    QString GroupId;
    QString SecondGroupId;           // empty from the navigator
    QObject *Owner = nullptr;
    QString DatabaseName;
    bool IncludeInternal = true;     // internal dependencies too ("Dependencies +")
    bool Restrict = true;            // menu rows included
    // Empty: the library's tables, rows of GroupId only. "TEMP": the exporter's staging tables; "<alias>.": the
    // tables of an attached database user ("main.": the connection's own tables); neither filters by group.
    QString Prefix;
    // Filled by BuildDependencies.
    QList<TDependencyRow> Results;
    QList<TDefIdRec> IdLists;        // one per kind met, in the order met
    QStringList TableList;           // the data tables of the documents found, items as stored, each once
    virtual void BuildDependencies() = 0;
    const QStringList &GetDependencyList() const { return TableList; }
};

// A staged value that the target user already holds: a character key (a document id or description, an IView
// name) or a data-table name ("TRANSDEFMASTER", "TABLENAME"). Action 'C' changes the staged value to NewValue,
// 'O' overwrites the target's definition, 'I' leaves the staged definition out.
struct TDuplicateIds
{
    QString TableName;
    QString FieldName;
    QString Value;
    QChar Action = u'C';
    QString NewValue;
};

// The exporter: stages the selected definitions (or a package file), renumbers their keys and writes them into a
// database user's tables or into a package file.
class TKorvexExport
{
public:
    enum class Source { Library, PackageFile };
    enum class Target { User, PackageFile };
    virtual ~TKorvexExport() = default;
    Source ExportSource = Source::Library;
    QString SourceFile;
    Target ExportTarget = Target::User;
    QString TargetUser;
    QString TargetFile;
    const TKorvexDependencies *Dependencies = nullptr;   // the resolver of the last walk (library source)
    QString GroupId;
    bool Restrict = true;
    QStringList RequestList;
    QObject *Owner = nullptr;
    QString DatabaseName;
    QList<TDuplicateIds> Duplicates;   // found by the preparation, resolved by ApplyChanges and CommitExport
    // True when staged without duplicates (a file target: the package is written).
    virtual bool PrepareExport() = 0;
    virtual bool ImportPackage() = 0;
    // Carries out the 'C' actions: true when no change remains unresolved.
    virtual bool ApplyChanges() = 0;
    // Copies the staged rows into the target user's tables, inside the caller's transaction of the library
    // database; the target's own writes are committed with it. Raises the list of failures, nothing written then.
    virtual void CommitExport() = 0;
    // Undoes what CommitExport wrote into the target when the caller's transaction is rolled back.
    virtual void CancelExport() {}
};

// Runs an export's commit as the navigator and the "Duplicates Found" dialog do: inside a transaction of the
// library database, then "Do you want to save changes?". A failure is shown with its list and "Updates Rolled
// back." without the question. Answers whether the export was saved.
bool CommitExportAsked(TKorvexExport &exporter, const QString &libraryDatabaseName);

#include "platform/Dialogs.h"
#include "platform/TransactionGuard.h"

inline bool CommitExportAsked(TKorvexExport &exporter, const QString &libraryDatabaseName)
{
    TDatabase *library = TDatabase::Find(libraryDatabaseName);
    if (!library)
        throw EDatabaseError(QStringLiteral("The database %1 is not connected").arg(libraryDatabaseName));
    QString failure;
    bool saved = false;
    {
        // Declined or failed, the guard rolls the library's part back and the exporter its target's.
        TransactionGuard transaction(*library);
        try {
            exporter.CommitExport();
            saved = MessageDlg(QStringLiteral("Do you want to save changes?"), TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes;
            if (saved)
                transaction.Commit();
        } catch (const std::exception &e) {
            failure = QString::fromStdString(e.what());
            saved = false;
        }
        if (!saved)
            exporter.CancelExport();
    }
    if (!failure.isEmpty())
        ShowMessage(failure);
    ShowMessage(saved ? QStringLiteral("Exported Successfully") : QStringLiteral("Updates Rolled back."));
    return saved;
}

// What the library navigator creates and shows of the administration subsystem.
struct TLibraryServices
{
    std::function<std::unique_ptr<TImportLib>()> CreateImportLib;
    std::function<std::unique_ptr<TKorvexDependencies>()> CreateDependencies;
    std::function<std::unique_ptr<TKorvexExport>()> CreateExport;
    // "Import From User" (TFrmUserPass), modal: the text of its user box, empty for no import.
    std::function<QString(QWidget *parent)> ShowUserPass;
    // The export dialog (TfrmExport), modal: sets the exporter's source and target; true when confirmed.
    std::function<bool(QWidget *parent, TKorvexExport &exporter)> ShowExport;
    // The "Duplicates Found" dialog (TfrmExportUserAction), modal, after a failed preparation.
    std::function<void(QWidget *parent, TKorvexExport &exporter)> ShowExportUserAction;
};

struct TBuilderServices
{
    // The shared pick-list dialog: the chosen index into items, or -1. listNo selects the remembered choice.
    std::function<int(QWidget *parent, const QString &caption, const QStringList &items, int listNo)> PickFromList;

    std::function<std::unique_ptr<IInspectorWindow>(QWidget *mainWindow)> CreateInspector;
    std::function<std::unique_ptr<IVisualDesigner>(const TEditorContext &)> CreateVisualDesigner;
    std::function<std::unique_ptr<ITextInterface>(const TEditorContext &)> CreateTextInterface;
    std::function<std::unique_ptr<IReportDesigner>(const TEditorContext &)> CreateReportDesigner;

    // Tool windows placed below the main window: the user manager ("Access Control") and the library navigator.
    std::function<QWidget *(QWidget *mainWindow)> CreateUserManager;
    std::function<QWidget *(QWidget *mainWindow)> CreateLibrary;
    // The solution-definition printouts, given the project's database name; the print-format designer in mode
    // "PrintDoc" or "FormReport".
    std::function<void(QWidget *mainWindow, const QString &databaseName)> ShowSDDReports;
    std::function<void(QWidget *mainWindow, const QString &mode)> ShowPrintFormatDesigner;
    // The import dialog of the DOS-era product, modal: the chosen document id (empty for none). dataMode shows the
    // progress tree, "Import Data", status and progress bars. It fills the conversion context.
    std::function<QString(QWidget *mainWindow, bool dataMode, TDosConversionContext &context)> ImportFromDos;
    // The conversion map dialog, modal, bound to the project and given the text interface's lists and window.
    std::function<void(QWidget *mainWindow, const QString &databaseName, const TDosConversionContext &context,
                       const TDesignLists &lists, QWidget *textInterface)> ShowDosToKorvexMap;
    // The Copy To dialog, modal, with the project connection as its target connection; iview: an IView is copied.
    std::function<void(QWidget *mainWindow, TFormwrightDM &dm, bool iview)> ShowCopyTo;
    // The engines and dialogs the library navigator drives.
    TLibraryServices Library;
};

// The services of the process, filled by the main block.
TBuilderServices &BuilderServices();

// Where an editor that works beside the inspector stands when it opens: below the main window, as wide as the screen
// less the inspector, as high as the screen less the main window and 30 pixels.
QRect EditorBesideInspector(const QRect &screen, int inspectorWidth, int mainWindowHeight);

// The designer's level: empty for a full designer, "U" or "P" for a restricted one. Nothing in the program sets it.
QString &DesignerLevel();
