#pragma once
// The controller of the visual designer's design surface. It owns no window: it hooks the mouse events of every
// design object, data container and tool bar view, keeps the lists of the open document's design objects, the
// selection with its sizing handles and the placing tool, makes unique names, places objects with their defaults,
// moves, sizes and deletes them, answers the designer window's keys and tells its listeners when the selection
// changes. The loader builds a stored document through CreateObjectByKind and FindObjectsByName; TDrawScreen then
// lays it out. The model holds every geometry; one view widget per object follows it.
//
// Objects made here are owned here and are never freed while the surface lives: deleted ones move into the
// recycle panel. The document root, the horizontal tool bar and their views belong to the designer window.
//
// Set-up order: AttachSurface, RecyclePanel and the deleted lists, HookToolBar, SetSplitter, SetDocument. Keys typed
// into the focus box reach KeyDown, KeyPress and KeyUp; a window that previews keys itself consumes what it passes on.
#include "designer/DesignObjects.h"
#include "expr/UKorvexEVAL.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class DesignView;
class QAbstractButton;
class QAction;
class QFrame;
class QLineEdit;
class QMenu;
class QMouseEvent;
class QWidget;
class TEdocSplitter;
class THandle;

// The placing tool chosen on the designer main window.
struct TTool
{
    QString Word = QStringLiteral("arrow");
    int Width = 0;
    int Height = 0;
    bool FixedSize = false;
    QAbstractButton *Button = nullptr;   // the tool button that chose it
};

class TSelection : public QObject
{
    Q_OBJECT

public:
    explicit TSelection(QObject *parent = nullptr);
    ~TSelection() override;

    // ---- Lists and state
    QList<DesignObject *> AllObjects;          // the save order; for fields also the tab order
    QList<TDesignerFrame *> DataContainers;
    QList<DesignObject *> Selection;
    QList<THandle *> HandleSets;               // one per selected control, in the same order
    QList<THandle *> HandlePool;
    QStringList UsedNames;                     // compared without regard to case
    TTool Tool;
    QAbstractButton *PointerButton = nullptr;  // pressed down again after every placing
    QWidget *CurrentContainer = nullptr;       // the view of the last pressed container, tool bar or the window
    TDesignerEDoc *Root = nullptr;
    TKorvexEVAL Evaluator;                     // every field a variable, so expressions can be checked
    TDesignerToolBar *ToolBar = nullptr;       // the document's horizontal tool bar
    TEdocSplitter *Splitter = nullptr;
    QWidget *RecyclePanel = nullptr;
    QList<TDesignerField *> *DeletedFields = nullptr;
    QList<TDesignerMatchForm *> *DeletedGroupMaps = nullptr;
    QFrame *RubberBand = nullptr;
    QLineEdit *FocusBox = nullptr;
    QFrame *GridOutline = nullptr;
    TDesignerToolBar *OpenDropDown = nullptr;
    QMenu *ObjectMenu = nullptr;
    QMenu *ToolBarMenu = nullptr;
    bool MultiSelect = false;
    bool Dragging = false;
    bool Locked = false;
    bool LiveMove = true;
    bool ShowCoordinates = false;
    bool GridDrag = false;
    bool KeyHandled = false;
    QPoint PressPoint;
    QPoint BandOrigin;

    // Notifications: the inspector rebuilds itself, starts editing with a typed character; the window saves.
    std::function<void()> OnSelectionChanged;
    std::function<void(QChar c)> OnStartTyping;
    std::function<void()> OnSaveRequested;

    // ---- Setting up
    // The designer window becomes the current container and gets the rubber band, focus box and grid outline.
    void AttachSurface(QWidget *window);
    // The screen-area window: its container views are the surface's, its panel clicks place data containers.
    void SetSplitter(TEdocSplitter *splitter);
    // The root gets the id and design name "EDoc1" and the store class "Default", and joins all objects.
    void SetDocument(TDesignerEDoc *root, QWidget *view = nullptr);

    // ---- Names and objects
    QString UniqueName(const QString &word);
    void PlaceObject(QWidget *container);
    void PlaceButton(QWidget *bar);
    void SetDefaults(DesignObject *object);
    // The loader's factory; none for a kind it does not know.
    DesignObject *CreateObjectByKind(const QString &kind);
    QList<DesignObject *> &FindObjectsByName(const QStringList &names, QList<DesignObject *> &result) const;

    // ---- Views
    // The object's view, made on the designer window when it has none yet.
    QWidget *ViewOf(DesignObject *object);
    DesignView *DesignViewOf(DesignObject *object);
    DesignObject *ObjectOf(const QObject *view) const;
    void RegisterView(DesignObject *object, QWidget *view);
    // Brings the object's view in step with its model.
    void SyncView(DesignObject *object);
    // Puts an object into a container (the model's parent and its view's parent).
    void PutInto(DesignObject *object, DesignObject *container);

    // ---- Selection
    void ClearSelection(bool notify);
    void SelectAll(bool notify);
    void AddToSelection(DesignObject *control, bool notify);
    void Deselect(DesignObject *control, bool notify);
    void SelectControl(DesignObject *control);
    THandle *HandleOf(const DesignObject *control) const;
    bool IsSelected(const DesignObject *control) const { return Selection.contains(const_cast<DesignObject *>(control)); }

    // ---- Hooks
    void HookObject(DesignObject *object);
    void HookContainer(DesignObject *container);
    void HookToolBar(TDesignerToolBar *bar, QWidget *view = nullptr);
    void HookButton(TDesignerButton *button, bool topLevel);

    // ---- Keys (modifiers as Qt gives them)
    void KeyDown(int key, Qt::KeyboardModifiers modifiers);
    void KeyPress(QChar c);
    void KeyUp(int key, Qt::KeyboardModifiers modifiers);
    void NavigateByArrow(int key);
    static bool RectsTouch(const QRect &a, const QRect &b);

    // ---- Deleting
    void DeleteSelection();
    bool DeleteObject(DesignObject *object);
    // The current container when none is given.
    void RemoveDataContainer(TDesignerFrame *frame = nullptr);

    // ---- Containers, labels, locking, switches
    void ArrangeFrame(TDesignerFrame &frame);
    // Lines the grid columns of a grid container up side by side, in the order of their left edges.
    void AlignGridColumns(TDesignerFrame &frame);
    // Lines the buttons of a bar up: side by side on the horizontal bar, one below the other on a drop-down bar.
    void AlignBar(TDesignerToolBar *bar);
    void SelectCaptionLabels();
    void LockControls();
    void UnlockControls();
    void SetLiveMove(bool on);
    void SetShowCoordinates(bool on);
    void HideDropDown();
    void RefreshHandles();

    // ---- Alignment, size, tab order and save preparation
    void ShowSizeDialog();
    void ShowAlignDialog();
    void ShowTabOrderDialog();
    void ApplySize(int widthChoice, int heightChoice);
    void ApplyAlign(int horizontalChoice, int verticalChoice);
    void SortGridFields(TDesignerFrame *frame);
    // A tab-order drop: the dragged object takes the place the target had among all objects (and, for containers,
    // among the data containers); false when the two are not siblings of the order tree or the first container
    // takes part.
    bool MoveInTabOrder(DesignObject *dragged, DesignObject *target);
    void PrepareForSave();
    void AddDefaultButtons(QAbstractButton *toolButton);

    // The object of a data container's view, of the designer window (none) and so on.
    TDesignerFrame *FrameOf(const QWidget *view) const;
    QWidget *Window() const { return m_window; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Hook { Object, Container, ToolBar, Button };

    DesignObject *Own(std::unique_ptr<DesignObject> object);
    DesignObject *MakeByWord(const QString &word, bool &isFrame);
    void Notify();
    bool AddName(const QString &name);
    void RemoveName(const QString &name);
    bool Aligned(const DesignObject *object) const;
    // Gives the control its handle set's geometry and moves a moved field's label along.
    void ApplyHandle(THandle *handle);
    void MoveControl(DesignObject *control, int dx, int dy);
    // Where a new field's caption label goes: left of the field, or above it when that would leave the container
    // or cover another object of it.
    QRect CaptionPlace(const QRect &field, const DesignObject *container, const DesignObject *label) const;
    void MoveLabelAlong(DesignObject *control, int dx, int dy);
    QList<DesignObject *> TaggedChildren(QWidget *container) const;
    QWidget *Recycle();
    void ToRecycle(QWidget *view);
    bool HasLayoutMovePending() const;
    void FinishLayoutMove(DesignObject *near);
    SplitPanelInfo *PanelHolding(const TDesignerFrame *frame) const;
    void ShowObjectMenu(QPoint globalPos, bool moveItems);

    void ObjectMouseDown(DesignObject *object, QMouseEvent *event, bool real);
    void ObjectMouseMove(DesignObject *object, QPoint pos);
    void ObjectMouseUp(DesignObject *object, QPoint pos);
    void ContainerMouseDown(DesignObject *container, QMouseEvent *event, bool real);
    void ContainerMouseMove(DesignObject *container, QPoint pos);
    void ContainerMouseUp(DesignObject *container);
    void ToolBarMouseDown(TDesignerToolBar *bar, QMouseEvent *event);
    void ToolBarMouseUp(TDesignerToolBar *bar);
    void ButtonMouseDown(TDesignerButton *button, QMouseEvent *event);
    void ButtonMouseUp(TDesignerButton *button, QMouseEvent *event);
    bool HoldsButtons(const TDesignerToolBar *bar) const;

    QWidget *m_window = nullptr;
    QWidget *m_ownRecycle = nullptr;
    std::vector<std::unique_ptr<DesignObject>> m_owned;
    std::map<const DesignObject *, QPointer<QWidget>> m_views;
    std::map<const QObject *, DesignObject *> m_objects;
    std::map<const QObject *, Hook> m_hooks;
    bool m_aligning = false;                   // lining grid columns or buttons up; their resizes are ours
    QSet<const DesignObject *> m_unaligned;    // buttons and grid fields taken out of their alignment while dragged
    QAction *m_miAlign = nullptr;
    QAction *m_miSize = nullptr;
    QAction *m_miMoveForward = nullptr;
    QAction *m_miMoveBackward = nullptr;
};
