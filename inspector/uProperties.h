#pragma once
// The designer's "Object Inspector": a tool window showing the properties of the selected design objects as rows of
// a grid, one editor floating over the current row. Its rows come from the property catalogue CONTROLMASTER, read once
// with the other look-up tables when an editor opens; the values come from the objects through one getter per kind.
// It serves the visual designer, the text interface and the IView designer through the links each attaches; it never
// owns their lists.
//
// The implementation is split by concern: uPropertiesLookups.cpp (catalogue and cached look-ups),
// uPropertiesGrid.cpp (building the grid, editors, keys, layout), uPropertiesAccess.cpp (row operations, getters and
// the IView setters, value conversions).
#include "designer/ui/DesignServices.h"

#include <QHash>
#include <QRect>
#include <QWidget>

#include <functional>

class QAction;
class QActionGroup;
class FontChooser;
class QComboBox;
class QDateEdit;
class QFrame;
class QLineEdit;
class QMenu;
class QTableWidget;
class QToolButton;
class TDesignerButton;
class TDesignerFillGrid;
class TDesignerLabel;
class TDesignerLED;
class TDesignerMatchForm;
class TDesignerUpdateDetails;
class TIntegrityCheck;
class TPrmField;
class TQuery;
class TReportBlock;
class TReportButton;
class TReportCol;

// One object the inspector shows: a document object or an IView component.
struct InspectedObject
{
    DesignObject *Doc = nullptr;
    TReportComponent *View = nullptr;
    explicit operator bool() const { return Doc || View; }
    bool operator==(const InspectedObject &other) const { return Doc == other.Doc && View == other.View; }
};

// The class name the catalogue files an object's rows under ("TDesignerField", "TReportCol" ...); empty for none.
QString ClassNameOf(const InspectedObject &object);

// A row of a cached look-up query: its values by upper-cased column name.
using LookupRow = QHash<QString, QString>;

// One catalogue row as the grid uses it, the defaults applied.
struct CatalogueRow
{
    QString Kind;        // the class name, upper-cased
    QString Key;         // "Blank property Name" for an empty PNAME
    QString DataType;    // first letter, "C" for an unknown one
    QString MaxLength;   // "10" when empty
    QString ReadOnly;    // "T" or "F"
    QString ShowType;    // first letter, "C" when empty
    QString Caption;
};

// The row descriptor the grid's cells are cut from: type letter, length in three places, read-only and editor letters,
// caption and key right-aligned in fifty places each.
QString RowDescriptor(const CatalogueRow &row);

// The inspector's place: flush with the right edge of the work area, at the window's own top and size (at least 266
// wide).
QRect FlushRightPlace(const QRect &workArea, const QRect &window);

// The value conversions between stored codes and shown words (the parsers take any case).
QString PaperSizeText(qint32 code);
qint32 PaperSizeCode(const QString &text);
QString OrientationText(qint32 code);
qint32 OrientationCode(const QString &text);
QString FactorText(const QString &number);
QString FactorNumber(const QString &text);
QString UpdateTypeText(const QString &code);
QString UpdateTypeCode(const QString &text);
QString ApplyRuleText(const QString &code);
QString ApplyRuleCode(const QString &text);

class TfrmProperties : public QWidget, public IInspector, public IInspectorWindow
{
    Q_OBJECT

public:
    explicit TfrmProperties(QWidget *mainWindow = nullptr);
    ~TfrmProperties() override;

    // Controls
    QComboBox *cmbPropertiesList = nullptr;
    QTableWidget *sgdProperties = nullptr;
    QFrame *pnlMove = nullptr;
    QLineEdit *lblPropertyName = nullptr;
    QFrame *pnlMiddleLine = nullptr;
    QLineEdit *edtValue = nullptr;
    QComboBox *cmbList = nullptr;
    QComboBox *clrList = nullptr;
    QDateEdit *DatePicker = nullptr;
    QToolButton *btnLink = nullptr;
    QLineEdit *lblValue = nullptr;
    QFrame *drag = nullptr;
    QMenu *PopupMenu = nullptr;
    QAction *mnuStayOnTop = nullptr;
    QAction *mnuHide = nullptr;
    QAction *mnuCheckIntegrity = nullptr;
    QAction *mnuCheckDependencies = nullptr;
    QAction *mnuArrangeBy = nullptr;
    QAction *mnuOrder1 = nullptr;
    QAction *mnuOrder2 = nullptr;
    QAction *mnuOrder3 = nullptr;
    QAction *mnuDefault = nullptr;
    QActionGroup *ArrangeGroup = nullptr;
    QAction *mnuShowValidFrameType = nullptr;
    QAction *mnuBP = nullptr;
    QAction *mnuSaveEntryDoc = nullptr;    // hidden, Ctrl+S

    static constexpr int RowHeight = 20;
    static constexpr int MinimumWindowWidth = 266;
    static constexpr int KeyCol = 6;

    // State
    QString InspectorMode = QStringLiteral("DESIGNER");
    int CurrentRowNo = -1;
    QString CurrentKey;
    QString ShownKind;
    bool SeveralSelected = false;
    QString ValueBeforeEdit;
    QString RememberedName;
    bool ShowValidFrameTypes = false;
    bool AltPressed = false;
    bool GroupStructureMode = false;
    QStringList UnsharedProperties;
    QStringList ReservedWords;
    QStringList ButtonCaptions;        // the default buttons' captions
    QStringList FolderIds;
    QStringList FolderCaptions;
    QString FailureText;
    QString OrderColumn = QStringLiteral("Porder");
    QWidget *MainWindow = nullptr;
    // The main window's "Property Box" item, unchecked when the inspector is hidden.
    QAction *PropertyBoxItem = nullptr;

    // The cached look-ups, read by OpenLookupQueries.
    QList<CatalogueRow> Catalogue;
    QList<LookupRow> ParameterRows;
    QList<LookupRow> TransDescRows;
    QList<LookupRow> QueryMasterRows;
    QList<LookupRow> RestrictionRows;
    QList<LookupRow> AllowedValueRows;

    // ---- IInspectorWindow
    IInspector *Inspector() override { return this; }
    void OpenLookupQueries(const QString &databaseName) override;
    void SetEditorKind(const QString &kind) override;
    void SetGroupStructureMode(bool on) override { GroupStructureMode = on; }
    void SetInspectorVisible(bool visible) override;

    // ---- IInspector
    QString DatabaseName() const override { return m_databaseName; }
    QString GetObjectProperty(const QString &key) override;
    void SetPropertyValue(const QString &key, const QString &value) override;
    void ApplyPropertyValue(const QString &key, const QString &value) override;
    void PrepareMatchForms() override;
    QString BuildSourceKeySQL(DesignObject *object) override;
    // The generated query of a group map over its target document's fields.
    QString BuildMatchSQL(TDesignerMatchForm *map);
    int KeyColumn() const override { return KeyCol; }
    int CurrentRow() const override { return CurrentRowNo; }
    QString CellText(int column, int row) const override;
    void SetValueLabel(const QString &text) override;
    QString EditExpression(const QString &context, const QString &text) override;
    QList<DesignObject *> Objects() const override;
    QList<DesignObject *> SelectedObjects() const override;
    QString EditorName() const override { return InspectorMode; }
    QWidget *TextInterfaceWindow() const override { return m_ti.Window; }
    QWidget *VisualDesignerWindow() const override { return m_surface.DesignerWindow; }
    void AttachDesigner(const DesignSurfaceLinks &links) override;
    void AttachTextInterface(const TextInterfaceLinks &links) override;
    void AttachReportDesigner(const ReportDesignerLinks &links) override;
    void RefreshSelection() override;
    void StartTyping(QChar c) override;
    QString NewTransId() override;
    QString NewTransDesc() override;
    int InspectorWidth() const override { return width(); }
    void PlaceInspector(const QRect &geometry) override { setGeometry(geometry); }
    void ShowInspector() override;
    void GoToProperty(const QString &key) override { MoveToRow(FindPropertyRow(key)); }
    void ShowObjectCaption(const QString &text) override { showPickerText(text); }
    void Release() override;

    // ---- The selection and the lists of the attached editor
    QList<InspectedObject> Selected() const;
    // The key of a document field's expression row, which takes typed text beside its "...." window.
    bool TypedExpressionKey(const QString &key) const;
    QList<InspectedObject> All() const;
    QList<TDesignerFrame *> DocumentFrames() const;
    TDesignerEDoc *DocumentObject() const;
    TReport *ReportObject() const { return m_report.Report; }
    // The evaluator of the open editor (none when it has none).
    TEVAL *Evaluator() const;

    // ---- Catalogue and look-ups
    // The catalogue rows of one kind (upper-cased class name), in the current arrangement.
    QList<CatalogueRow> CatalogueOf(const QString &kind) const;
    void ReadCatalogue();
    void LoadUnsharedProperties();
    void CloseLookupQueries();
    void ReadFolders();

    // ---- The grid
    void ClearGrid();
    void ClearValues();
    void BuildPropertyGrid();
    // The kind with the fewest catalogue rows, the earlier on a tie.
    QString PickBaseKind(const QStringList &kinds) const;
    void ChooseEditor(int row);
    QString EditorOverride(int row) const;
    void ShowRowEditor(int row);
    // Commits the current row's editor and moves to newRow; stay: the editor is not shown again (Enter, deactivation).
    void CommitRow(int newRow, bool stay);
    void SetRowValue(int row, const QString &value);
    void MoveToRow(int row);
    void JumpToInitial(QChar c);
    void LayoutEditors();
    void LayoutAfterSplit();
    // The splitter dropped at x pixels from the grid's left edge.
    void MoveSplitter(int x);
    void ArrangeClick(QAction *item);
    void RaiseEditorWindow();
    void FillValueList(int row);
    // The items the drop-down of a row offers for the first selected object.
    QStringList ValueListFor(int row);
    QStringList SourceFieldList();
    // The table names of the document the row MODEOFENTRY takes values from; the key name of a document.
    QStringList SourceDocumentTables() const;
    QString SourceKeyName(const QString &description) const;
    // ---- Edit permissions
    // Whether the key of the object may not be edited: a system IView or document, or at a restricted designer
    // level an object loaded from the design tables without a RESTRICTIONS row granting the key.
    bool CheckRestriction(const QString &key, const InspectedObject &object) const;
    void EnableValueEdit(int row);
    void EnableColourList(int row);
    void EnableValueList(int row);
    void EnableLinkButton(int row);

    // The name the RESTRICTIONS rows know an object by.
    QString RestrictionName(const InspectedObject &object) const;
    // Whether the key of the first selected object is restricted to a list of values at the designer's level, and
    // the list.
    bool LoadAllowedValues(const QString &key, QStringList &list) const;
    // The folder lists of hidden or of not hidden folders.
    void LoadFolders(bool hidden);
    // ---- Lists from the IView's SQL objects, each opened for its test run first
    // The column names and type letters of every SQL (all), or of the selected one unless it is a function or a
    // utility SQL; an SQL that fails to open is passed over.
    void CollectSQLColumns(bool all, QStringList &names, QStringList &types);
    // The field names, and the second column's values, of the SQLs of that query name.
    QStringList CollectSQLFieldNames(const QString &queryName);
    QStringList CollectSQLValues(const QString &queryName);
    // The query names of the parameter SQLs.
    QStringList CollectParamSQLNames() const;
    // Whether the IView has more than one report SQL.
    bool HasSeveralReportSQLs() const;
    // The output field names of a field's SQL, opened with sample values for its parameters; a problem with the
    // text is shown and lists nothing.
    QStringList ListSQLFields(const QString &sql);
    void SelectListValue(const QString &key, const QString &value);
    bool IsListedColour(const QString &colour) const;
    void AddCustomColour(const QString &colour);
    void SelectColour(const QString &colourName);
    // The value an edit box gives for the key before it is applied; a refused one brings back ValueBeforeEdit.
    QString CheckEditValue(const QString &key, const QString &text);
    QString CheckListValue(const QString &key, const QString &text);

    // ---- Row operations and the objects
    int FindPropertyRow(const QString &key) const;
    QString GetPropertyValue(const QString &key) const;
    void RefreshValues();
    void FillObjectList();
    void SelectListedObject(const QString &entry);
    QString ObjectCaption(const InspectedObject &object) const;
    QString ObjectName(const InspectedObject &object) const;
    InspectedObject FindObjectByName(const QString &name) const;
    TDesignerFrame *FindFrameByName(const QString &name) const;
    TDesignerField *FindFieldByName(const QString &name) const;
    TSQL *FindSQLByName(const QString &name) const;
    TReportCol *FindReportColumn(const QString &name) const;
    // The getter of the object's kind: true (and the value) when the kind knows the key.
    bool GetValue(const InspectedObject &object, const QString &key, QString &value);
    // The setter of an IView component's kind.
    void SetReportProperty(TReportComponent *component, const QString &key, const QString &text);
    // The document id of a description and back, through the cached TRANSDEFMASTER rows.
    QString DocumentDescription(const QString &id) const;
    QString DocumentId(const QString &description) const;
    QString MainTableOf(const QString &id) const;
    QString FolderCaptionOf(const QString &folderId) const;
    // The frame type of a container, read under the frame-order rule while "Show Valid Frame Type" is on.
    QString FrameTypeShown(TDesignerFrame *frame);
    bool NormalFrameAllowed(TDesignerFrame *frame) const;
    void SetSingleButtonColumn(TReportButton *button, const QString &text);

    // ---- Applying values (the setters of the document kinds and the checks of typed and chosen values)
    void SetDocumentProperty(TDesignerEDoc *doc, const QString &key, const QString &value);
    void SetFrameProperty(TDesignerFrame *frame, const QString &key, const QString &value);
    void SetFieldProperty(TDesignerField *field, const QString &key, const QString &value);
    void SetLabelProperty(TDesignerLabel *label, const QString &key, const QString &value);
    void SetButtonProperty(TDesignerButton *button, const QString &key, const QString &value);
    void SetFillGridProperty(TDesignerFillGrid *grid, const QString &key, const QString &value);
    void SetMatchFormProperty(TDesignerMatchForm *map, const QString &key, const QString &value);
    void SetGenMapProperty(TDesignerLED *map, const QString &key, const QString &value);
    void SetMDMapProperty(TDesignerUpdateDetails *map, const QString &key, const QString &value);
    // Walking the containers backwards from the last: true on reaching this one before a normal container.
    bool SpecialFrameAllowed(TDesignerFrame *frame) const;
    void SetMatchFieldType(const QString &value);
    // After a value was chosen from the row's drop-down or colour list: the rows of the same object that depend on
    // it. False when the choice was refused and the row got its previous value back.
    bool ApplyDependentChanges(int row, const QString &choice);
    // The data type, width, decimals and multi-line mark of the source document's field of that name.
    void CopySourceFieldType(const QString &sourceField);
    bool CheckFrameTable(const QString &tableName) const;
    bool CheckNextQueryName(const QString &name) const;
    // Modes of entry "From <old description>" become "From <new description>": the open text interface's fields,
    // and with write-through the [PARAMETERS] rows, on the named connection inside the caller's transaction.
    void RenameSourceDocument(const QString &oldDescription, const QString &newDescription, bool writeThrough,
                              const QString &connectionName = {});
    void LoadReservedWords();
    void LoadButtonCaptions();
    bool IsDefaultButtonCaption(const QString &caption) const;
    // The smallest width or decimals a saved field allows, or empty when the typed value is allowed.
    QString MinimumWidth(const QString &typed) const;
    QString MinimumDecimals(const QString &typed) const;

    // ---- Document checks, new names and name rules
    void CheckDocumentIntegrity(bool mode);
    std::unique_ptr<TIntegrityCheck> CreateIntegrityCheck(bool mode);
    QString NewMatchQueryName();
    bool ValidateObjectName(const QString &oldName, const QString &newName);
    bool ValidateTransId(const QString &newId);
    bool ValidateTransDesc(const QString &newDescription);
    bool ValidateIViewName(const QString &oldName, const QString &newName);
    bool ValidateButtonCaption(const QString &oldCaption, const QString &newCaption);
    bool ValidateParamName(const QString &oldName, const QString &newName);
    bool ValidateSQLName(const QString &oldName, const QString &newName);
    static bool HasSpace(const QString &text);
    void RegisterFieldVariable(TDesignerField *field);

    // ---- Sub-editors of the "...." rows (uPropertiesLinked.cpp)
    // On while the sub-form details dialog asks for one of its expressions; the expression window then serves
    // the container's key and hands the text it accepted to SubFormExpressionAccepted (key, text).
    bool SubFormExpressionMode = false;
    std::function<void(const QString &key, const QString &text)> SubFormExpressionAccepted;
    // The font dialog, kept between uses so it offers the last font again.
    FontChooser *FontDialog = nullptr;
    // Opens the dialog that edits the key's property of the last selected object.
    void EditLinkedProperty(const QString &key);
    void EditFont();
    void ShowFrameDetails();
    // The mapping editor of a group map (1), fill grid (2) or generator map (3).
    void ShowMappingEditor(int tag);
    // The balanced view settings of sub-totals (1) or balances (2).
    void ShowSubTotals(int tag);
    // The IView's page set-up, the option rows of the selected report button and the IView's headings and footers.
    void EditPrintSettings();
    void ShowButtonProperties();
    void EditReportTexts();
    // The (id, text) look-up lists the mapping editor asks for: the match document's fields that are not system
    // fields, and the target document's fields by name. A list that cannot be read is reported and empty.
    QList<std::pair<QString, QString>> BuildMatchFieldList();
    QList<std::pair<QString, QString>> TargetFieldsSQL();

    // The window's place on a work area (flush right) and its width limit.
    QRect PlaceOnScreen(const QRect &workArea) const { return FlushRightPlace(workArea, geometry()); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildWindow();
    void buildMenu();
    bool editKeyPress(QKeyEvent *event);
    bool formKeyDown(QKeyEvent *event);
    void listChanged(int index);
    void colourChanged(int index);
    void pickerChosen(int index);
    QString fieldValue(TDesignerField *field, const QString &key, bool &known) const;
    QString frameValue(TDesignerFrame *frame, const QString &key, bool &known);
    QString documentValue(TDesignerEDoc *doc, const QString &key, bool &known) const;
    QString mapValue(DesignObject *object, const QString &key, bool &known) const;
    QString reportValue(TReportComponent *component, const QString &key, bool &known) const;
    void setHeaderProperty(TReport *report, const QString &key, const QString &text);
    void setColumnProperty(TReportCol *column, const QString &key, const QString &text);
    void setButtonProperty(TReportButton *button, const QString &key, const QString &text);
    void showPickerText(const QString &text);
    void objectChanged(DesignObject *object);
    QString refuse(const QString &message);
    void openExpressionWindow(const QString &key, const InspectedObject &subject);
    void openInputSQL(int mode, const QString &name);
    // Moves the current row to the key's row, after the message that it must be filled in first.
    void askForRow(const QString &message, const QString &key);
    // The SQL refreshed by the IView designer (written back into its place) and opened for its test run.
    TQuery *openReportSQL(TSQL *&sql);

    QString m_databaseName;
    DesignSurfaceLinks m_surface;
    TextInterfaceLinks m_ti;
    ReportDesignerLinks m_report;
    bool m_building = false;           // the grid or an editor is being filled: no change handler runs
    bool m_committing = false;
    bool m_shownOnce = false;
    bool m_listRestrictable = true;    // the last value list may be narrowed to the allowed values
    int m_splitterPress = -1;          // the splitter's drag start, -1 when not dragged
};

// The factory the main block registers.
std::unique_ptr<IInspectorWindow> CreateInspector(QWidget *mainWindow);
