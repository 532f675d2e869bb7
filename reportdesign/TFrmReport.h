#pragma once
// TFrmReport, the IView designer: the window in which an implementer builds one IView from its header, SQL texts,
// parameters, output columns, sub-total blocks and tool-bar buttons. It owns every component of the open IView in
// Components (the header first), shows the SQLs and blocks as icons in the icon strip, the parameters on the
// "Parameter" page and the columns in the design grid, hands the selection to the object inspector, and makes,
// names, deletes and orders the components.
//
// The main window creates one designer at a time through CreateReportDesigner and drives it through
// IReportDesigner. Every menu command, mouse and key handler runs guarded: a refusal is an information box and
// changes nothing.
#include "designer/Report.h"
#include "designer/ui/DesignServices.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QTreeWidget>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QStatusBar;
class QTabWidget;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class TButtonDropDown;
class TfrmRepView;
class TPrmField;
class TReportButtonView;
class TReportGrid;
class TFrmSubTotals;
class TfrmSlider;
class TRKorvexQuery;
class TStoreProperty;

// The inspector's place beside the designer that stands at EditorBesideInspector: the strip to its right, as high.
QRect ReportInspectorPlace(const QRect &designer, int inspectorWidth);

// The place p (counted from 0) of the icon strip: rows of 8, left 30 then 60 x column - 20, top 20 then 40 x row.
QPoint IconPlace(int place);

// The "IView Errors" window: the load errors of an IView, not modal. Closing it asks whether to save the text.
class TFrmLoadErrors : public QWidget
{
    Q_OBJECT
public:
    TFrmLoadErrors(const QStringList &lines, QWidget *parent = nullptr);
    QTextEdit *Errors = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
};

class TFrmReport : public QWidget
{
    Q_OBJECT
public:
    explicit TFrmReport(const TEditorContext &context);
    ~TFrmReport() override;

    // ---- Parts of the window, by their form names
    QWidget *PnlParent = nullptr;
    QTabWidget *PgReport = nullptr;
    QWidget *TSReportDefinition = nullptr;
    QWidget *TSPrmDefinition = nullptr;
    QWidget *PnlRGBase = nullptr;
    QWidget *pnlHeader = nullptr;
    QWidget *TBL = nullptr;
    QLineEdit *ReportName = nullptr;
    QLineEdit *H1 = nullptr;
    QLineEdit *H2 = nullptr;
    QLineEdit *H3 = nullptr;
    QWidget *pnlLine = nullptr;
    QStatusBar *SB = nullptr;
    QLabel *SBPanel0 = nullptr;
    QLabel *SBPanel1 = nullptr;
    QScrollArea *ScrollParam = nullptr;
    QWidget *ParamArea = nullptr;         // the scroll box's inside: the parameter controls' parent
    QWidget *Panel2 = nullptr;
    QWidget *PnlMultiSelect = nullptr;
    QScrollArea *Container = nullptr;
    QWidget *IconArea = nullptr;          // the icon strip's inside: the icons' parent
    QWidget *PnlRecycle = nullptr;
    QLineEdit *edtSetFocus = nullptr;
    QMenu *Pop = nullptr;
    QMenu *SQLPop = nullptr;
    QMenu *OptionPop = nullptr;
    QMenu *ParamPop = nullptr;
    QMenu *Unhide = nullptr;

    // ---- State
    QList<TReportComponent *> Components;
    QList<TReportComponent *> Selection;
    QStringList UsedNames;
    QList<TReportComponent *> DocumentList;
    QStringList LoadErrors;
    QString PendingTool;
    bool Loading = false;
    bool NoLoadErrors = true;
    bool TargetMode = false;
    QString TargetDatabase;
    bool SnapshotPending = false;
    bool RealSave = false;         // the last store was the user's save; set once that store committed
    bool SQLChanged = false;
    bool Closing = false;
    bool ParamsGathered = false;
    bool ColumnFromList = false;
    TReport *Header = nullptr;
    TReportGrid *Grid = nullptr;
    std::unique_ptr<TRKorvexQuery> Engine;
    TSQL *CurrentSQL = nullptr;
    // Hooks of the object tree view; each is called only when set.
    std::function<void(TReport *)> OnHeaderAdded;
    std::function<void(TSQL *)> OnSQLAdded;
    std::function<void(TReportButton *, TReportButton *)> OnButtonAdded;
    std::function<void(TReportCol *)> OnColumnAdded;
    std::function<void(TPrmField *)> OnParamAdded;
    std::function<void(TReportBlock *)> OnBlockAdded;
    std::function<void(TReportComponent *)> OnObjectRemoved;

    // ---- The main window's links
    std::function<void()> OnClosed;
    std::function<void()> ResetIViewTools;

    // ---- Starting work
    void NewIView();
    void CreateGridAndEngine();
    void OpenInspector();
    // The designer below the main window, the inspector beside it.
    void PlaceWindows();

    // ---- Selection, status and placement
    void SelectComponent(TReportComponent *object);
    void ShowStatus(const QString &step, const QString &progress);
    void SetComponentKind(const QString &kind);
    void ShowHeaderTexts();
    // The design grid's factor-on columns shown with the header's factor: multiplied back by the factor they were
    // divided by, then divided by the new one.
    void ShowFactor();
    void PlaceHeaderPanel();
    // The one object tree window while the designer runs: made on first use, its moved nodes realigning the
    // buttons.
    void ShowObjectTreeView();
    bool ObjectTreeViewOpen() const;
    void CloseObjectTreeView();
    TfrmRepView *ObjectTreeView() const;
    // The grid's current column becomes the column's place, on the "IView" page.
    void MoveGridTo(TReportCol *column);
    void ShowLoadErrors();
    void ResetGridRows();
    // The load errors window, while one exists.
    TFrmLoadErrors *LoadErrorsWindow() const { return m_loadErrors; }

    // ---- Makers
    TReportComponent *ComponentFactory(const QString &kind, const QString &name);
    TReport *NewHeader();
    TSQL *NewSQL();
    TPrmField *NewParamField();
    TReportCol *NewColumn(const QString &name, const QString &typeLetter, TSQL *sql, int width);
    TReportBlock *NewBlock();
    void CreateComponent(TReportComponent *object, const QString &name = QString());
    // The menu commands that add components.
    void AddSQL1Click();
    void AddBlock1Click();
    void AddParameter1Click();
    void AddColumnClick();
    void InsertColumnClick();

    // ---- Tool-bar buttons
    // A new button: at the right end of the bar, or below the buttons of the drop-down; none in a System IView.
    TReportButton *NewButton(TButtonDropDown *dropDown = nullptr);
    void AddButton1Click();
    void AddSubButton(TButtonDropDown *dropDown);
    void RemoveButtonClick() { RemoveButton(); }
    // Removes the selected button: a top-level button with its whole drop-down, a drop-down button alone.
    void RemoveButton();
    // The standard tool bar at the right end of the bar; replace first removes the standard buttons there are and
    // gives "&Load Transaction" and "&Next" the option rows of the header's document type and next IView.
    void AddDefaultButtons(bool replace);
    // The description of a document type; the id itself when no document has it.
    QString DocumentDescription(const QString &id) const;
    // Numbers the buttons by their places and puts them at the end of Components: the bar's from left to right,
    // then each drop-down's from top to bottom; a hidden top-level button hides its drop-down and a drop-down whose
    // buttons are all hidden hides its top-level button.
    void OrderButtons();
    // Lines up the buttons of the node's siblings in the tree's order, in the bar or in their drop-down.
    void RealignButtons(QTreeWidgetItem *node);
    // The buttons of a stored IView, as the engine made them, take their places: top-level buttons in the bar,
    // the others in the drop-down of the top-level button they belong to.
    void PlaceLoadedButtons();
    // The bar's buttons, left to right; a top-level button's drop-down buttons, top to bottom.
    QList<TReportButton *> BarButtons() const;
    QList<TReportButton *> DropDownButtons(const TReportButton *top) const;
    TReportButtonView *ButtonView(const TReportButton *button) const;

    // ---- Names
    QString UniqueName(ReportKind kind, const QString &base);
    bool NameExists(ReportKind kind, const QString &name) const;
    TReportComponent *FindComponent(const QString &name, ReportKind kind) const;
    void RenameComponent(const QString &oldName, const QString &newName);
    // The design name of a component: the IView name, the SQL's query name, the column's full name, the
    // parameter's name, the block's caption or the button's caption.
    static QString Identity(const TReportComponent *c);

    // ---- Icons
    void PlaceIcon(TReportComponent *object, int n);
    void SetIconPicture(QObject *image, const QString &kind);

    // ---- Deletion
    void DeleteComponent(TReportComponent *object, bool byUser);
    QString ColumnReferences(const TReportCol *column) const;
    bool ParameterInUse(const TPrmField *parameter) const;
    void DropQueryParameters();

    // ---- Parameters
    void MoveParameterPanel(TPrmField *parameter, bool on);
    void MultiselectTrue1Click();
    bool MultiselectAllowed(const TPrmField *parameter) const;
    void RefreshParamLists(TSQL *sql);
    // The parameters on the "Parameter" page, then those in the multi-select panel, each in Components order.
    QList<QList<TPrmField *>> ParameterPanels() const;
    QString ParameterValueText(const QString &name) const;
    void ShiftParameters();
    // The top of a parameter control of that order: 30 pixels a place below the bottom edge of H3.
    int ParameterTop(int order) const;
    int H3Bottom() const;

    // ---- Order
    void OrderControls();
    void OrderSQLs();
    void OrderBlocks();
    void OrderParameters();
    void ShowTabOrder(const QString &kind);

    // ---- The store-and-reload pipeline
    void OpenIView(const QString &name);
    bool HasParameterizedSQL();
    void AssignParam1Click();
    void ResetMarks();
    void GatherParameters();
    void AcceptParameters();
    void NumberParameters();
    int ParameterPosition(const QString &name) const;
    void LayOutParameters();
    void EvaluateParameterExpressions();
    TSQL *BindSQLParameters(TSQL *sql);
    void BindFunctionSQLParameters(TSQL *sql);
    void GatherAndShow();
    void SQLParametersChanged();
    // The pipeline: true when every step succeeded (a failure has been shown as a warning).
    bool SaveIView(bool save);
    void OpenAllSQLs();
    void CollectOutputColumns();
    TReportCol *FindColumn(const QString &name, const TSQL *sql) const;
    // A column of no SQL and without an expression that bears the name, as a column added by hand in the grid.
    TReportCol *UnboundColumn(const QString &name) const;
    void FinishColumns();
    int GridPosition(const QString &name, const TSQL *sql);
    // Stores the components; a user's save (save) marks the edit saved once the store committed.
    void StoreIView(bool save);
    void MarkAfterShow();
    // The header's show-with-record flag: the trial runs open the result SQLs with real data.
    bool ShowsWithRecord() const;
    // Every column put at its grid place (places 0 to 100 inside the grid; others, such as -1, stay out).
    void PlaceColumns();
    void EndIViewEdit(const QString &name, bool accepted);
    // The names the headings, blocks and SQLs refer to that no parameter or column carries, one message a line.
    QString CheckReferences() const;
    // The user's save from the menus: the real-save flag on, then the pipeline.
    void SaveReportClick();
    // Set when an opening failed: the close then asks nothing and ends no edit.
    bool LoadFailed = false;

    // ---- Look-ups by SQL id
    QString SQLNameById(qint64 id) const;
    TSQL *SQLById(qint64 id) const;
    TQuery *SQLQueryById(qint64 id) const;

    // ---- The designer's dialogs (TFrmReportDialogs.cpp)
    // "Column Width": the slider over the current grid column's width, then the width applied to it.
    void ColumnWidthClick();
    // The balanced view settings of the first selected block, modal.
    void ShowBalancedView(int tag);
    // The option rows of a button and the IView's headings and footers, in the "Report Button Properties" dialog.
    void ShowButtonProperties(TReportButton *button, const QString &ownerCaption, const QStringList &columnChoices,
                              TReport *report);
    void EditReportTexts(TReport *report);
    // The column-width dialog once made, and the balanced view settings while one is open.
    TfrmSlider *ColumnWidthDialog() const;
    TFrmSubTotals *BalancedViewDialog() const;

    // The design database: the Copy To target in Copy To mode, else the project's.
    QString DesignDatabase() const;
    IInspector *Inspector() const { return m_inspector; }
    TFormwrightDM *DataModule() const { return m_dm; }
    QWidget *MainWindow() const { return m_mainWindow; }
    // The label that shows a component's name in the icon strip or on the parameter page; none for other kinds.
    QLabel *NameLabelOf(TReportComponent *c) const;
    // The parameter control's widget; none for other kinds.
    QWidget *ParameterControl(const TPrmField *p) const;
    // Components of one kind, in Components order.
    template <class T>
    QList<T *> All(ReportKind kind) const
    {
        QList<T *> out;
        for (TReportComponent *c : Components)
            if (c->Kind() == kind)
                out << static_cast<T *>(c);
        return out;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildParts();
    void buildMenus();
    void bindHeaderMemos();
    void Highlight(TReportComponent *c, bool on);
    // A button loses the selection to next (none, another kind or another button): its drop-downs are hidden
    // unless the selection moves into its own drop-down.
    void DeselectButton(TReportButton *button, TReportComponent *next);
    void insertInBar(int place, TReportButtonView *view);
    void moveButtonToRecycle(TReportButtonView *view);
    void PgReportChange();
    void FormActivate();
    void FormDeactivate();
    void PopPopup();
    void SQLPopPopup();
    void ParamPopPopup();
    void GridFlagCommand(QAction *item, void (TReportCol::*setter)(const QString &));
    void FontClick();
    void ColorClick();
    void UnhideColumn(const QString &caption);
    void NameMemoEnter();
    void NameMemoLeave();
    void HeadingEnter();
    void HeadingLeave(QLineEdit *memo);
    void PlacementClick(QObject *area);
    TReportCol *CurrentGridColumn() const;
    void layOutParamArea();
    void placeParameter(TPrmField *p);
    void refuse(const QString &text) const;
    void freeComponent(TReportComponent *c);
    void moveToRecycle(TReportComponent *c);
    // Sorts the objects of one kind within the places they hold, by their order number.
    void sortKind(ReportKind kind, const std::function<int(TReportComponent *)> &order, const QString &warning);
    void releaseAll();
    void LeaveParameterFocus();
    // The definition writer on the designer's database, lists and snapshot flags.
    void bindStore(TStoreProperty &store) const;
    // Gathering and acceptance share one walk over the SQLs' parameter names.
    void walkParameters(bool accepting);

    IInspector *m_inspector = nullptr;
    TFormwrightDM *m_dm = nullptr;
    QWidget *m_mainWindow = nullptr;
    QString m_databaseName;
    std::vector<std::unique_ptr<TReportComponent>> m_owned;
    QHash<TReportComponent *, QObject *> m_views;     // icons and parameter controls, owned by the window
    QPointer<TFrmLoadErrors> m_loadErrors;
    QPointer<TfrmRepView> m_tree;
    QHBoxLayout *m_bar = nullptr;                      // the row of top-level buttons in TBL
    QWidget *m_gridViewport = nullptr;                 // the grid's viewport, watched for the placement click
    QString m_oldName;                                 // the name memo's text when it was entered
    QAction *m_delete = nullptr;                       // items of the menus that change with the selection
    QAction *m_deleteParameter = nullptr;
    QAction *m_multiselect = nullptr;
    QHash<QString, QAction *> m_gridItems;
    bool m_released = false;
    QPointer<TfrmSlider> m_slider;
    QPointer<TFrmSubTotals> m_subTotals;
};

// A tree whose nodes are dragged within it onto other nodes: over a node the rule accepts, the drop goes to DropOnto;
// anywhere else it is refused.
class TDragOrderTree : public QTreeWidget
{
public:
    explicit TDragOrderTree(QWidget *parent = nullptr);
    // The component a node holds; none for a root or folder node.
    static TReportComponent *ComponentOf(const QTreeWidgetItem *item);
    virtual bool AcceptsDrop(const QTreeWidgetItem *dragged, const QTreeWidgetItem *target) const = 0;
    virtual void DropOnto(QTreeWidgetItem *dragged, QTreeWidgetItem *target) = 0;

protected:
    // Whether the node may be dragged at all.
    virtual bool MayDrag(const QTreeWidgetItem *item) const = 0;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

// The "Order" dialog's tree: one root, children dragged only onto other children, the dragged one inserted before
// the target and moved in the designer's component list to the target's place.
class TOrderTree : public TDragOrderTree
{
    Q_OBJECT
public:
    TOrderTree(QList<TReportComponent *> &components, QWidget *parent = nullptr);
    bool AcceptsDrop(const QTreeWidgetItem *dragged, const QTreeWidgetItem *target) const override;
    void DropOnto(QTreeWidgetItem *dragged, QTreeWidgetItem *target) override;

protected:
    bool MayDrag(const QTreeWidgetItem *item) const override { return item && item->parent(); }

private:
    QList<TReportComponent *> &m_components;
};

// The IView designer behind the main window's IView commands.
std::unique_ptr<IReportDesigner> CreateReportDesigner(const TEditorContext &context);
