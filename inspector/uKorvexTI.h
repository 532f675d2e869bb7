#pragma once
// TfrmKorvexTI: the text interface, the designer's second editor of a document definition. It shows the design
// objects as rows of a grid: row 1 the document, then each data container followed by the rows of the fields and
// automation maps on it, with the columns Type, Name, Caption and Purpose. Rows are added by kind from the popup
// menu or typed into the Type column, names, captions and purposes are typed into the cells, and every other
// property is edited in the Object Inspector, which always shows the object of the current row.
//
// The window owns every object it creates; deleted objects leave the lists but live until the window goes.
// Labels, tool bars and tool-bar buttons belong to the document without rows of their own.
//
// The implementation is split by concern: uKorvexTI.cpp (window, menus, new documents, keys of the window,
// closing), uKorvexTIRows.cpp (row kinds, adding and inserting rows, the objects of rows, filling the grid),
// uKorvexTICells.cpp (entering and committing cells, the grid's keys, deleting, the purpose memo).
#include "designer/DesignObjects.h"
#include "designer/TextInterfaceDefault.h"
#include "designer/ui/DesignServices.h"
#include "expr/UKorvexEVAL.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QPainter;
class QPlainTextEdit;
class TEdocSplitter;
class TfrmProperties;
class TMyKorvexGrid;
class TQuery;
class TRetriveProperty;
class TSelection;

// The rules its files share: a kind word compared in any case (an empty word matches nothing), an information box
// with OK, and the four automation maps.
namespace KorvexTI {
bool Same(const QString &text, const QString &word);
void Inform(const QString &text);
bool IsMap(DesignKind kind);
} // namespace KorvexTI

// Where the text interface stands: below the main window, as wide as the screen less the inspector, as high as the
// screen less the main window and 30 pixels.
QRect TextInterfacePlace(const QRect &screen, int inspectorWidth, int mainWindowHeight);

class TfrmKorvexTI : public QWidget
{
    Q_OBJECT

public:
    // Without an inspector of its own kind the window makes one, hidden, on the database.
    TfrmKorvexTI(IInspector *inspector, const QString &databaseName, QWidget *mainWindow = nullptr);
    ~TfrmKorvexTI() override;

    // Controls
    TMyKorvexGrid *Grid = nullptr;
    QPlainTextEdit *memPurpose = nullptr;
    QMenu *popUpControlType = nullptr;
    QMenu *mnuNew = nullptr;
    QAction *mnuNewField = nullptr;
    QAction *mnuNewFrame = nullptr;
    QAction *mnuNewLinkEntryDoc = nullptr;
    QAction *mnuNewMatchForm = nullptr;
    QAction *mnuNewFillGrid = nullptr;
    QAction *mnuNewUpdateDetails = nullptr;
    QAction *mnuInsert = nullptr;
    QAction *Delete1 = nullptr;
    QAction *mnuAlawaysAddRow = nullptr;
    QAction *mnuTabOrder = nullptr;
    QAction *SaveEntryDoc1 = nullptr;
    QAction *mnuClose = nullptr;

    // Lists (objects owned by the window)
    QList<DesignObject *> AllObjects;          // item 0 is the document row object
    QList<TDesignerFrame *> DocumentFrames;    // a container's frame number is its place plus one
    QStringList UsedNames;                     // compared without regard to case
    QList<DesignObject *> SelectedObjects;     // the object of the current row, or nothing
    QStringList AllowedKinds;
    TQuery *KindsQuery = nullptr;
    QList<TDesignerField *> MovedFields;       // saved fields moved or deleted, with the table they were saved in
    QList<TDesignerMatchForm *> RemovedMatchForms;
    QList<TDesignerToolBar *> ToolBars;
    QWidget *ToolBarPanel = nullptr;           // hidden, hosts the tool-bar buttons
    TDesignerEDoc Doc;
    TEdocSplitter *Splitter = nullptr;
    TKorvexEVAL Eval;
    std::unique_ptr<TSelection> Selection;     // the default property values of new objects
    TextInterfaceDefault Defaults;
    QString DatabaseName;
    bool MatchDocument = false;
    bool Opened = false;
    bool CopyToMode = false;
    QString CopyToDatabase;
    bool AlwaysAddRow = false;                 // Down on the last row appends a row even when it is empty

    // Editing state
    int CurrentRow = 1;
    QString SavedKind;
    QString SavedName;
    QString SavedCaption;
    QString SavedTransDesc;
    QString EnteredCellText;
    int LastEnteredRow = 0;
    int RefreshedRow = 0;
    static constexpr int ForceRefresh = 123456;

    IInspector *Inspector = nullptr;
    TfrmProperties *Properties = nullptr;      // the same inspector, for its name checks and state
    QWidget *MainWindow = nullptr;
    QObject *Owner = nullptr;                  // the designer data module, owner of the work queries
    std::function<void()> OnClosed;

    void SetDatabaseName(const QString &name);
    // A new document (ordinary, or match document when MatchDocument is set) in the window, shown.
    void ShowNew();
    bool SaveDocument();
    void ShowTabOrder();
    // Loads the document and shows it; false (the loader's message shown, the window not shown) when it failed.
    bool OpenDocument(const QString &transId);

    // ---- The stored document
    // The loader's factory: plain and terminology words; none for any other word.
    DesignObject *CreateLoadedObject(const QString &kindWord);
    void FindRowObjects(const QStringList &names, QList<DesignObject *> &list) const;
    // Containers into their screen areas, buttons onto their bars, positions from the stored percentages.
    void ArrangeObjects(const TRetriveProperty &loader);
    // One tool-bar button per group map, made again before each save.
    void RebuildGroupMapButtons();
    // New fields below the lowest saved field of their container, new maps below the saved maps.
    void LayoutNewControls();

    // ---- Rows
    // Whether the kind may be chosen in the Type column (the document word is always allowed).
    bool KindAllowed(const QString &kind) const;
    // The text of the Type look-up; its values are bound in order as :k1, :k2 ...
    QString KindsQueryText() const;
    void EnableAddItems();
    void AddControlRow(const QString &kind);
    void InsertRow(int row, bool above);
    // fromLookup: the kind was chosen in the Type column's look-up.
    void SetRowKind(const QString &kind, int row, bool fromLookup = false);
    // The first name of the word followed by 1, 2 ... that UsedNames lacks.
    QString FreeName(const QString &word) const;
    DesignObject *CreateRowObject(const QString &kind, int row);
    void AttachToContainer(const QString &kind, const QString &name);
    void RefreshGrid();
    // Takes a design object made for the document outside the window (the conversion map's new fields).
    template <typename T>
    T *Adopt(std::unique_ptr<T> object)
    {
        return own(std::move(object));
    }
    // Rebuilds the rows from the lists; afterLoad groups each container's controls by kind.
    void FillGrid(bool afterLoad);
    void ShowPropertyInGrid(const QString &name, const QString &key, const QString &value);
    void SelectObjectRow(const QString &pickerText);

    // ---- Cells
    void EnterCell(int col, int row);
    void CommitRow(const QString &kind, const QString &oldName, const QString &newName, QString caption,
                   const QString &purpose);
    // The grid's row deletion asks here; false refuses it.
    bool DeleteElement(int row);
    bool MayDelete(const QString &name) const;
    // Removes the object of that name from the lists; false when a data container holds a control that may not be
    // deleted (nothing is removed then).
    bool DeleteObject(const QString &name);
    void EditPurpose();

    // ---- Lookups
    DesignObject *FindObject(const QString &name) const;
    TDesignerFrame *FindFrame(const QString &name) const;
    int RowOfName(const QString &name) const;
    QString Cell(int col, int row) const;
    void SetCell(int col, int row, const QString &text);
    TDesignerEDoc *RowDocument() const;
    bool DocumentIsSystem() const;
    bool RowHoldsSystemField(int row) const;
    bool MayAddFrames() const;

    // The menu and tool commands
    void mnuNewFieldClick();
    void mnuNewFrameClick();
    void mnuNewLinkEntryDocClick();
    void mnuNewMatchFormClick();
    void mnuNewFillGridClick();
    void mnuNewUpdateDetailsClick();
    void mnuInsertClick();
    void mnuAlawaysAddRowClick();
    void Delete1Click();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    void buildMenu();
    void bindGrid();
    void setUpColumns();
    void openKindsQuery();
    void createNewDocument();
    void createMatchTemplate();
    void updateCaption();
    void setHint(int col);
    void paintKindCell(int col, int row, const QRect &rect, QPainter *painter);
    void gridKeyPress(QChar &key);
    void gridKeyDown(int &key, Qt::KeyboardModifiers modifiers);
    void gridKeyUp();
    void purposeChanged();
    void recordSaved(DesignObject *object);
    // Whether every field and map on the container may be deleted through the row deletion.
    bool controlsDeletable(const DesignObject *frame) const;
    int emptyRowFrom(int row) const;
    void appendObjectRow(const QString &kind, DesignObject *object);
    QString inspectorKey() const;
    template <typename T>
    T *own(std::unique_ptr<T> object)
    {
        T *raw = object.get();
        m_owned.push_back(std::move(object));
        return raw;
    }

    std::vector<std::unique_ptr<DesignObject>> m_owned;
    std::unique_ptr<TfrmProperties> m_ownInspector;
    QWidget *m_splitterPanel = nullptr;
    bool m_docRowIsNew = false;
    bool m_fillingMemo = false;
    bool m_shown = false;
    bool m_released = false;               // the inspector was let go by the close
    bool m_loadFailed = false;             // a failed open closes without asking
    TDesignerToolBar m_mainBar{true};      // the main tool bar the top-level buttons are measured on
    int m_enterDepth = 0;
};

// The factory the main block registers.
std::unique_ptr<ITextInterface> CreateTextInterface(const TEditorContext &context);
