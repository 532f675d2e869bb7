#pragma once
// TICManager: the screen manager of one entry window. The window fills the configuration fields from the document
// type's TRANSDEFMASTER row and calls SetTransId; the manager reads the definition (user rights, script, field rows,
// field SQL rows, structure properties), builds one frame per normal frame ("F_" + number) and one control per field
// row, lays them out in percent of the screen's usable area, and owns the screen's evaluator.
//
// Every query comes from the window's data module by component name (GetNamedQuery). Document ids and option names
// are bound parameters; no name from the design rows is put into SQL text here.
#include "expr/UKorvexEVAL.h"
#include "foundation/TAutoFill.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QTabWidget>

#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QScrollArea;
class TImageComp;
class TKorvexGrid;
class TQuery;
class TSkin;
class TTDM;

// The scroll-box frame of an entry screen: its controls sit, absolutely placed, on Content().
class TScrollFrame : public QWidget
{
    Q_OBJECT
public:
    explicit TScrollFrame(QWidget *parent = nullptr);
    QWidget *Content() const { return m_content; }
    QMenu *PopupMenu = nullptr;                 // "Calculate", "Refresh" and the document's popup actions
    int DesignHeight = 0;                       // field heights are percentages of it
    int Tag = 0;                                // 1 while marked by Shift+click
    std::function<void(TScrollFrame *, Qt::KeyboardModifiers, QPoint)> OnMouseDown;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QScrollArea *m_area = nullptr;
    QWidget *m_content = nullptr;
};

// The page control of a split holding several frames: it turns pages on a mouse press (which allows one change)
// and by the manager's code, never from the keyboard or the wheel.
class TPageControl : public QTabWidget
{
    Q_OBJECT
public:
    explicit TPageControl(QWidget *parent = nullptr);
    // The permission flag: a page change is accepted while it is set and consumes it.
    bool AllowChange = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    // Tab past the last field of a sheet goes on to the first field of the next sheet, Shift+Tab before the first
    // one to the last field of the sheet before, as Tab moves between the fields of one sheet.
    bool focusNextPrevChild(bool next) override;

private:
    bool m_switching = false;
};

// The picture rows of EXPRSET carry this QUERYMASTERID.
inline constexpr qint64 PictureQueryMasterId = 12345678;

class TICManager : public QObject
{
    Q_OBJECT
public:
    explicit TICManager(QObject *owner = nullptr);
    ~TICManager() override;

    // Configuration, set by the entry window before SetTransId
    TTDM *DataModule = nullptr;
    QString DatabaseName;
    QWidget *Window = nullptr;
    int UserCategoryId = 0;
    QString FrameNames;
    int FrameCount = 0;
    QString AsGrids;
    int FramesTop = 0;
    QString SubTypeField;
    QString OptionName;
    bool BuildFrames = true;
    bool OrderListValues = false;
    const TSkin *Skin = nullptr;
    QWidget *ModelEdit = nullptr, *ModelLabel = nullptr, *ModelCaption = nullptr;
    // The screen's work area; an empty one means the available geometry of the window's screen.
    QRect WorkArea;
    // Window hooks
    std::function<void(QObject *sender)> OnButtonClick;
    std::function<void(QWidget *grid)> OnGridExit;
    // Opens the sub-form of the focused row (row, the action's caption or none, same-column flag) when it may be
    // invoked; it leaves the sub-form's frame number and total field in SubFormFrameNo and SubFormTotalField.
    std::function<void(int row, const QString &caption, bool sameColumn)> OnInvokeSubForm;
    // Opens the fill-grid window for the definition (its name, whether its source is a query window).
    std::function<void(const QString &name, bool fromQuery)> OnShowFillGrid;
    std::function<void()> OnSave;
    // A script removed a row of a grid frame (frame number, row), or all its rows (row 0).
    std::function<void(int frame, int row)> OnScriptRowsRemoved;

    // Loads and builds the screen of a document type; the same id (trimmed, any case) does nothing.
    void SetTransId(const QString &transId);
    const QString &TransId() const { return m_transId; }
    void ReleaseScreen(bool freeFrames);

    // The query of that component name on the data module, made on DatabaseName when missing.
    TQuery *GetNamedQuery(const QString &name);
    // The text of a REPEXPR expression; empty for 0 or a missing row.
    QString LoadExpression(qint64 id);
    bool IsFieldVisible(const QString &name);
    bool IsFieldReadOnly(const QString &name);
    // The frame of number n (position n - 1 of the frame list), or none.
    QWidget *GetFrame(int n) const;
    // The 1-based place of a frame control in the frame list, -1 when absent.
    int FrameIndexOf(const QWidget *frame) const;
    const QList<QWidget *> &FrameList() const { return m_frames; }
    // The action code of a tool-bar or menu caption: the first three letters of the matching component's name.
    QString ActionCodeOf(const QString &caption) const;
    void AddPopupActions(const QString &list);
    void MuteSubTypeField();
    void FrameMouseDown(QWidget *frame, Qt::KeyboardModifiers modifiers, QPoint pos);

    TKorvexEVAL &Evaluator() { return *m_eval; }
    TAutoFill &AutoFill() { return m_autoFill; }
    const QStringList &Script() const { return m_script; }
    const QStringList &ShortcutCodes() const { return m_shortcutCodes; }
    const QStringList &ShortcutCaptions() const { return m_shortcutCaptions; }
    // One letter per frame number: "N" normal; the floating kinds come from SUBFORMDEF.
    const QString &FrameKinds() const { return m_frameKinds; }
    // The control of a field, by its component name.
    QWidget *FieldControl(const QString &name) const;
    const QList<QPointer<TImageComp>> &Pictures() const { return m_pictures; }
    const QList<QPointer<TPageControl>> &PageControls() const { return m_pageControls; }

    // The field runtime behind the controls' hooks.
    void AdvanceAfterExit(QWidget *control, int &messageCount);
    void SetCurrentField(const QString &fieldName);
    void MoveToFrame(int direction, int frameNo);
    void FireEvent(const QString &fieldName, const QString &eventName);
    void BindQueryParams(TQuery *query, const QString &fieldName, int row);
    void FieldChanged(QObject *sender, const QString &fieldName, int row, int col);
    // The calculated header fields whose expressions read a grid's columns (a total of the lines), computed again
    // from the grid; every grid when none is named.
    void RecalculateGridTotals(const TKorvexGrid *grid = nullptr);
    bool IsFrameChangeAllowed(int frameNo) const;
    // The look-up query of a field and the value list of a "FROM LIST" field; none while no field query is defined.
    TQuery *OpenFieldQuery(const QString &fieldName);
    TQuery *OpenListValues(const QString &fieldName, bool *created);
    void SubFormGridCellEntered(TKorvexGrid *grid, const QString &columnName, int row, int flag);
    void FillGridFromDefinition(TKorvexGrid *grid);
    void FillGridGrouped(int frameNo);

    // Focus and navigation
    void FocusFirstField();
    void MoveToNextField();
    void SetValidation(bool on);
    const QString &AllowedChange() const { return m_allowedChange; }
    // The argument of the last fired event, trimmed and lower-cased.
    const QString &LastEventArgument() const { return m_lastEventArg; }
    // The screen functions of the scripts.
    void EvalAllowFrameChange(int frameNo, const QString &flag);
    void EvalAllowFieldChange(const QString &target, const QString &flag);
    void EvalActivateField(const QString &name, int row);
    void EvalResetActiveComp();
    bool EvalRefreshField(const QString &name);
    bool EvalRefreshFrame(int frameNo);
    // Entry templates and drafts (ICManagerDrafts.cpp). A template's rows fill the cleared entry; a draft is the
    // text of every field value kept under a name in FNMK_TEMPTABLE.
    void ApplyTemplate(const QString &templateName);
    void SetTemplateExpression(const QString &fieldName, int row, qint64 exprId, const QString &expression);
    // The draft text of the entry as it stands.
    QString DraftText();
    void SaveDraft(const QString &name);
    // False when there is no draft of that name or it belongs to another document type; the entry is then unchanged.
    // beforeFill runs once the draft is accepted, before the entry is cleared and filled.
    bool LoadDraft(const QString &name, const std::function<void()> &beforeFill = {});
    void DeleteDraft(const QString &name);
    bool EvalLoadDraft(const QString &name);
    // The closed work query "ICWorkQuery" with that SQL.
    TQuery *PrepareWorkQuery(const QString &sql);

    // Field values. Each read leaves the record id, the type letter and the decimals of the field it read.
    QString GetFieldValue(const QString &name, int row);
    void SetFieldValue(const QString &name, int row, const QString &value);
    double LastRecordId() const { return m_lastId; }
    QChar LastTypeLetter() const { return m_lastType; }
    int LastDecimals() const { return m_lastDecimals; }
    // The first grid of the frame list with that column, and the column; none when no grid has it.
    TKorvexGrid *FindGridColumn(const QString &name, int *column = nullptr) const;
    // The grid of the open sub-form, set by the sub-form window while it is open.
    QPointer<TKorvexGrid> SubFormGrid;
    // Empties the entry: fields (but those to carry when keepCarry is set) and every grid down to one empty row.
    void ClearEntry(bool keepCarry);
    void EvalInitGrid(int frameNo);
    void EvalAddRow(const QString &frameCaption);
    void EvalDeleteRow(const QString &frameCaption, int row);
    // setproperty of the scripts.
    void SetControlProperty(const QString &name, const QString &property, const QString &value);
    // The next numbers of the numbered fields, shown without taking them; a number typed over is kept unless forced.
    void ShowNextNumbers(const QString &fieldName, bool force);
    // A stored document's autogenerated numbers take no typing; a new document's are as designed.
    void LockStoredNumbers(bool stored);
    void EvalSetSequence(const QString &documentId, const QString &fieldName, const QString &prefix);
    // Whether a saved field of the bound store differs from the screen.
    bool IsEntryChanged();
    void TouchFirstCells();
    void ClearPictures();

    // Field queries. A query made by the manager carries these settings with it.
    struct TCompanySQL
    {
        QString Template;           // the SQL when it holds "{" or "(:", rebuilt at every binding
        bool AutoSelect = false, RefreshOnSave = false, Spare = false;
    };
    static bool HasCompanySql(const TQuery *query);
    static TCompanySQL CompanySql(const TQuery *query);
    static void SetCompanySql(TQuery *query, const TCompanySQL &sql);
    static void ClearCompanySql(TQuery *query);
    // The parameter types from the fields of the same names: "C" text, "N" number, "D" date.
    void TypeQueryParams(TQuery *query);
    // The values of the filled rows of a field: a grid column's cells, or the control's value when not empty.
    QStringList FilledValues(const QString &name);
    void EvalFireSql(const QString &name, const QString &sql);
    QString EvalSqlGet(const QString &name, const QString &field);
    QString EvalFindRecord(const QString &name, const QString &field, const QString &value);
    QString EvalGetSqlValue(const QString &sql, const QString &field);
    void ResetRefreshOnSaveQueries();

    // Floating frames and sub-form triggers (ICManagerFrames.cpp). The frame kinds and the trigger lists come from
    // SUBFORMDEF; a floating frame "Frame" + n is a scroll box over the window with a title panel and a button
    // panel, moved and sized with the mouse, its place stored in its own SUBFORMDEF row.
    void LoadFrameKinds();
    void CreateFloatingFrames();
    void ShowFieldDynamicFrame(const QString &fieldName);
    void ShowDynamicFrame(const QString &frameName);
    void CloseFloatingFrame(QObject *button);
    void SaveFloatingFramePosition();
    void ApplySubFormInvoke(TKorvexGrid *grid, const QString &columnName, bool silent, int row);
    int NormalFrameCount() const { return m_normalFrameCount; }
    int CurrentFloatingFrame() const { return m_floatingFrameNo; }
    const QStringList &FloatingFrameTriggers() const { return m_floatingTriggers; }
    const QStringList &SubFormTriggers() const { return m_subFormTriggers; }
    const QStringList &SubFormOptions() const { return m_subFormOptions; }
    // Left by the window's sub-form callback: the open sub-form's frame number and the field it totals.
    int SubFormFrameNo = 0;
    QString SubFormTotalField;
    // False while an empty grid cell's sub-form trigger runs.
    bool NormalMode = true;

private:
    void DisconnectGridFocus();
    struct FrameInfo
    {
        QWidget *frame = nullptr;
        double splitId = 0;
        int splitOrder = 0;
        int frameNo = 0;
        QString frameType;
        QString caption;
    };
    struct FieldInfo
    {
        QWidget *control = nullptr;
        QString name;
        int frameNo = 0;
        double captionLabel = 0;
        bool gridColumn = false;
        int column = 0;
    };
    struct Split
    {
        double id = 0;
        QList<int> normal;      // indexes into the frame-info list
        QList<int> dynamic;
        int top = 0, left = 0, height = 0, width = 0, designHeight = 0;
    };

    void BuildScreen();
    void BindTransDefMaster();
    void LoadParameters();
    void LoadInputSql();
    void LoadUserRights();
    void LoadScript();
    void CreateFrames();
    void CreateFieldControls();
    void CreateFieldControl(TQuery &row, QWidget *frame);
    QWidget *CreateEditField(TQuery &row, QWidget *frame, const QString &mode, bool memo);
    QWidget *CreateListField(TQuery &row, QWidget *frame, const QString &mode);
    void AddAutoFill(TQuery &row);
    void RegisterFieldVariable(const QString &name, const QString &type);
    void HookEvaluator();
    void ApplyDocumentProperties();
    void ApplyFieldProperties(QWidget *control, const QString &fieldName);
    bool LocateRights(const QString &fields, const QVariantList &values);
    bool LocateFieldRights(const QString &name);
    QStringList StructLines(const QString &propType, const QString &name);

    void LayoutScreen();
    void OpenLayoutQueries();
    void BuildSplits();
    void AssignFramesToSplits();
    void PlaceSplits();
    void CreateLabels();
    void PlaceFields();
    void CreatePictures();
    void PlaceControl(QWidget *control, TQuery &row);
    void PlaceFrame(QWidget *frame, const Split &split, int top);
    int DesignHeightOf(const QWidget *parent) const;
    QWidget *FrameWidget(const QWidget *control) const;
    void ApplyFrameVisibility();
    void ApplyFrameRights();
    void HideOptionFrames();
    void SetFrameVisible(QWidget *frame, bool visible, bool moveLast);
    bool IsOptionCaptionLabel(double labelId);
    QRect UsableWorkArea() const;
    bool IsFloating(int index) const;

    // Grid frames (ICManagerGrid.cpp)
    QWidget *CreateGridFrame(int frameNo, const QString &caption);
    static IGridFrame *AsGridFrame(QWidget *frame);
    // Whether frame n is a grid frame (its AsGrids item is "t").
    bool IsGridFrameNo(int frameNo) const;
    void BeginGridFrame(QWidget *frame);
    void AddGridRow(TQuery &row, int frameNo);
    void EndGridFrames();
    void PlaceGridColumn(int frameNo, int column, TQuery &row);
    void ApplyGridFrameVisibility(QWidget *frame);
    void UpdateTotalBars();
    void NameGridTotals();
    static QMenu *GridPopupMenu(QWidget *frame);
    void AddSerialColumn(TKorvexGrid &grid, int c);
    void AddGridColumn(TKorvexGrid &grid, TQuery &row, int c);
    void ApplyGridColumnProperties(TKorvexGrid &grid, int c, const QString &name);

    // Field runtime (ICManagerEvents.cpp, ICManagerValues.cpp)
    bool LocateParameter(const QString &name);
    bool PassOrStop(QWidget *control, int frameNo);
    void SetAllowEntry(const QString &name, bool allow);
    bool FrameIsShown(int frameNo) const;
    void FocusControl(QWidget *control);

    QString m_lastEventArg;
    bool m_walked = false;
    QPointer<QWidget> m_nextEnterable;
    QChar m_focusRequest = u'n';
    QString m_pendingActivation;
    QPointer<QWidget> m_rememberedControl;
    bool m_controlRemembered = false;
    void ClearGrid(TKorvexGrid *grid);
    QObject *FieldOwner(const QString &name, bool *subForm) const;
    TKorvexGrid *GridOfCaption(const QString &caption) const;
    QHash<QString, int> m_hiddenColumnWidths;     // "grid name/column": the width before setproperty hid it
    QHash<QString, QString> m_shownNumbers;       // field: the next number it showed last
    double m_lastId = 0;
    QChar m_lastType = u'C';
    int m_lastDecimals = 0;

    QString m_transId;
    std::unique_ptr<TKorvexEVAL> m_eval;
    TAutoFill m_autoFill;
    QStringList m_script;
    QStringList m_shortcutCodes;
    QStringList m_shortcutCaptions;
    QString m_frameKinds;
    QString m_allowedChange;
    QList<QWidget *> m_frames;
    QList<QMetaObject::Connection> m_gridFocusLinks;   // the grids' focus watches, cut with the screen
    QList<IGridFrame *> m_evalFrames;
    QList<FrameInfo> m_frameInfo;
    QList<FieldInfo> m_fieldInfo;
    QList<std::pair<QPointer<QWidget>, bool>> m_numberFields;   // autogenerated header fields and whether designed read-only
    QList<Split> m_splits;
    QList<QPointer<QWidget>> m_controls;      // field controls and caption labels
    QList<QPointer<TImageComp>> m_pictures;
    QList<QPointer<TPageControl>> m_pageControls;

    // State of floating frames and sub-form triggers.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void ShowFloatingFrame(int mode, const QString &name);
    void PlaceFloatingButtons(int frameNo, bool dragging);
    void FloatingMouse(QWidget *under, QEvent *event);
    QWidget *FloatingBox(int frameNo) const;
    QStringList m_floatingTriggers, m_subFormTriggers, m_subFormOptions;
    int m_normalFrameCount = 0;
    int m_floatingFrameNo = 0;
    QString m_refocusField;
    QPointer<QWidget> m_dragBox;
    bool m_moving = false, m_sizingWidth = false, m_sizingHeight = false;
    QPoint m_lastPos, m_startPos;
    TQuery *m_parameters = nullptr;
    TQuery *m_inputSql = nullptr;
    TQuery *m_rights = nullptr;
    TQuery *m_structProps = nullptr;
    TQuery *m_transDef = nullptr;
    TQuery *m_pictureRows = nullptr;
    bool m_structOpen = false;
    bool m_workOpened = false;
    int m_areaHeight = 0, m_areaWidth = 0;
    int m_popupCounter = 0;
    int m_nextColumn = 0;                     // the next column of the grid being built
    QMap<int, int> m_columnWidths;            // its remembered pixel widths by column
};

// Rounds to the nearest integer, halves to the even neighbour.
int RoundEven(double value);
// The value of a key in the text of a picture row ("KEY:=value" lines); "50" when the key, its line end or ":="
// is missing.
QString PictureRowValue(const QString &text, const QString &key);
