// The inspector window: its controls, menus, the attachment of the editors and the window's own events.
#include "inspector/uProperties.h"

#include "designer/DesignObjects.h"
#include "designer/Report.h"
#include "platform/ui/Guard.h"
#include "query/ui/TypedDateEdit.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>

namespace {

// The colour box's entries after the custom one: standard, extended and system colours, "none" and "default".
const QStringList &ColourNames()
{
    // Built once on the first call and shared afterwards. The colour box takes its entries in this
    // order, so moving a name shifts the index of the ones behind it.
    static const QStringList names{
        QStringLiteral("clBlack"), QStringLiteral("clMaroon"), QStringLiteral("clGreen"), QStringLiteral("clOlive"),
        QStringLiteral("clNavy"), QStringLiteral("clPurple"), QStringLiteral("clTeal"), QStringLiteral("clGray"),
        QStringLiteral("clSilver"), QStringLiteral("clRed"), QStringLiteral("clLime"), QStringLiteral("clYellow"),
        QStringLiteral("clBlue"), QStringLiteral("clFuchsia"), QStringLiteral("clAqua"), QStringLiteral("clWhite"),
        QStringLiteral("clMoneyGreen"), QStringLiteral("clSkyBlue"), QStringLiteral("clCream"),
        QStringLiteral("clMedGray"), QStringLiteral("clScrollBar"), QStringLiteral("clBackground"),
        QStringLiteral("clActiveCaption"), QStringLiteral("clInactiveCaption"), QStringLiteral("clMenu"),
        QStringLiteral("clWindow"), QStringLiteral("clWindowFrame"), QStringLiteral("clMenuText"),
        QStringLiteral("clWindowText"), QStringLiteral("clCaptionText"), QStringLiteral("clActiveBorder"),
        QStringLiteral("clInactiveBorder"), QStringLiteral("clAppWorkSpace"), QStringLiteral("clHighlight"),
        QStringLiteral("clHighlightText"), QStringLiteral("clBtnFace"), QStringLiteral("clBtnShadow"),
        QStringLiteral("clGrayText"), QStringLiteral("clBtnText"), QStringLiteral("clInactiveCaptionText"),
        QStringLiteral("clBtnHighlight"), QStringLiteral("cl3DDkShadow"), QStringLiteral("cl3DLight"),
        QStringLiteral("clInfoText"), QStringLiteral("clInfoBk"), QStringLiteral("clNone"),
        QStringLiteral("clDefault")};
    return names;
}

} // namespace

// Moves a window to the right edge of the work area, keeping its top and height and widening it to
// the minimum width if it is narrower. The left edge comes from x + width because QRect::right()
// is one less than that sum. On a second screen whose work area starts at 1920 and is 1920 wide, a
// window 400 wide (if that is not below the minimum) goes to 1920 + 1920 - 400 = 3440.
QRect FlushRightPlace(const QRect &workArea, const QRect &window)
{
    const int width = qMax(window.width(), TfrmProperties::MinimumWindowWidth);
    return QRect(workArea.x() + workArea.width() - width, window.y(), width, window.height());
}

// The controls must exist before the column widths are set and LayoutEditors runs, so buildWindow
// comes first. As a Qt::Tool window the inspector floats above its main window.
TfrmProperties::TfrmProperties(QWidget *mainWindow)
    : QWidget(mainWindow, Qt::Tool)
    , MainWindow(mainWindow)
{
    setObjectName(QStringLiteral("TfrmProperties"));
    setWindowTitle(QStringLiteral("Object Inspector"));
    // The main window's action is found by its object name, so it has to exist by now. The pointer
    // stays null without a main window or such an action, which is why the hiding and closing code
    // tests it.
    if (mainWindow)
        PropertyBoxItem = mainWindow->findChild<QAction *>(QStringLiteral("mnuViewPropertyBox"));
    buildWindow();
    buildMenu();
    LoadReservedWords();
    resize(MinimumWindowWidth, 450);
    // FormCreate: the column widths and the editor panel's height.
    sgdProperties->setColumnWidth(0, 130);
    // Columns 2 to 6 stay in the table at zero width, so a row can carry data that is not seen.
    for (int c = 2; c < 7; ++c)
        sgdProperties->setColumnWidth(c, 0);
    // The value column gets what the name column leaves. The lower bound matters while the grid is
    // still small: a grid 100 wide would give 100 - 130 - 15 = -45, which becomes 0.
    sgdProperties->setColumnWidth(1, qMax(0, sgdProperties->width() - 130 - 15));
    LayoutEditors();
}

// The controls and menus made in buildWindow and buildMenu descend from this window, so Qt deletes
// them with it.
TfrmProperties::~TfrmProperties() = default;

// Creates a read-only grid and a single panel of editors, instead of one editor per cell. The
// panel carries one control for each way of editing a value and is placed for the current row; the
// event filters and connections at the end tie the two together.
void TfrmProperties::buildWindow()
{
    cmbPropertiesList = new QComboBox(this);
    cmbPropertiesList->setObjectName(QStringLiteral("cmbPropertiesList"));
    cmbPropertiesList->setGeometry(0, 0, MinimumWindowWidth, 22);

    sgdProperties = new QTableWidget(0, 7, this);
    sgdProperties->setObjectName(QStringLiteral("sgdProperties"));
    sgdProperties->horizontalHeader()->hide();
    sgdProperties->verticalHeader()->hide();
    sgdProperties->verticalHeader()->setMinimumSectionSize(1);
    sgdProperties->verticalHeader()->setDefaultSectionSize(RowHeight + 1);
    // A minimum of zero lets the data columns disappear completely.
    sgdProperties->horizontalHeader()->setMinimumSectionSize(0);
    // The grid's own cell editing is off because values are edited in the controls of pnlMove.
    sgdProperties->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgdProperties->setSelectionMode(QAbstractItemView::SingleSelection);
    sgdProperties->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgdProperties->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Scrolling by whole items keeps a full row at the top, so the editor panel can line up with a
    // row.
    sgdProperties->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);

    // The panel is a child of the window, not of the grid, so it does not move when the grid
    // scrolls. It is one pixel higher than a row: with a RowHeight of 16 a row takes 17 and the
    // panel 18.
    pnlMove = new QFrame(this);
    pnlMove->setObjectName(QStringLiteral("pnlMove"));
    pnlMove->setFixedHeight(RowHeight + 2);
    pnlMove->hide();
    lblPropertyName = new QLineEdit(pnlMove);
    lblPropertyName->setObjectName(QStringLiteral("lblPropertyName"));
    lblPropertyName->setReadOnly(true);
    pnlMiddleLine = new QFrame(pnlMove);
    pnlMiddleLine->setObjectName(QStringLiteral("pnlMiddleLine"));
    pnlMiddleLine->setFrameStyle(QFrame::VLine | QFrame::Sunken);
    pnlMiddleLine->setFixedSize(2, RowHeight + 4);
    edtValue = new QLineEdit(pnlMove);
    edtValue->setObjectName(QStringLiteral("edtValue"));
    cmbList = new QComboBox(pnlMove);
    cmbList->setObjectName(QStringLiteral("cmbList"));
    clrList = new QComboBox(pnlMove);
    clrList->setObjectName(QStringLiteral("clrList"));
    // The custom entry holds index 0, so the names start at index 1: clBlack is 1, clMaroon 2.
    clrList->addItem(QStringLiteral("Custom..."));
    for (const QString &name : ColourNames())
        clrList->addItem(name);
    DatePicker = new QDateEdit(pnlMove);
    DatePicker->setObjectName(QStringLiteral("DatePicker"));
    DatePicker->setCalendarPopup(true);
    DatePicker->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    btnLink = new QToolButton(pnlMove);
    btnLink->setObjectName(QStringLiteral("btnLink"));
    btnLink->setText(QStringLiteral("...."));
    lblValue = new QLineEdit(pnlMove);
    lblValue->setObjectName(QStringLiteral("lblValue"));
    lblValue->setReadOnly(true);
    // All value editors share the panel, so each starts hidden until a row needs it.
    for (QWidget *editor : std::initializer_list<QWidget *>{edtValue, cmbList, clrList, DatePicker, btnLink, lblValue})
        editor->hide();

    drag = new QFrame(this);
    drag->setObjectName(QStringLiteral("drag"));
    drag->setFixedWidth(2);
    drag->setCursor(Qt::SplitHCursor);

    // Key preview: the window sees every key of its controls first.
    for (QWidget *w : std::initializer_list<QWidget *>{sgdProperties, lblPropertyName, edtValue, cmbList, clrList,
                                                         DatePicker, btnLink, lblValue})
        w->installEventFilter(this);
    drag->installEventFilter(this);
    // A typed date is read as one text, so a 29th of February typed while the picker shows a common year is kept.
    MakeDateTypeable(DatePicker);
    // Mouse presses on cells go to the table's viewport and not to the table itself, so it needs a
    // filter of its own.
    sgdProperties->viewport()->installEventFilter(this);
    cmbPropertiesList->installEventFilter(this);

    // Runs when the grid's current row moves, and hands over the row moved to. It does nothing
    // while m_building is set, when the grid has no current row (-1), or when the row is already
    // the current one, so filling the grid or selecting the row from code commits nothing.
    connect(sgdProperties, &QTableWidget::currentCellChanged, this, Guarded([this](int row, int, int, int) {
        if (!m_building && row >= 0 && row != CurrentRowNo)
            CommitRow(row, false);
    }));
    // Places the editor panel anew after scrolling, since it would otherwise stay where it was
    // while its row moved away.
    connect(sgdProperties->verticalScrollBar(), &QScrollBar::valueChanged, this, Guarded([this] {
        if (CurrentRowNo >= 0)
            ShowRowEditor(CurrentRowNo);
    }));
    // The activated signal comes from the user's choice only, so setting an index from code does
    // not count as an edit.
    connect(cmbList, qOverload<int>(&QComboBox::activated), this, Guarded([this](int index) { listChanged(index); }));
    connect(clrList, qOverload<int>(&QComboBox::activated), this, Guarded([this](int index) { colourChanged(index); }));
    connect(cmbPropertiesList, qOverload<int>(&QComboBox::activated), this,
            Guarded([this](int index) { pickerChosen(index); }));
    // The property to edit is read at the time of the click, from the key column of the current
    // row.
    connect(btnLink, &QToolButton::clicked, this, Guarded([this] { EditLinkedProperty(CellText(KeyCol, CurrentRowNo)); }));
}

void TfrmProperties::buildMenu()
{
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    mnuStayOnTop = PopupMenu->addAction(QStringLiteral("Stay On &Top"));
    mnuStayOnTop->setObjectName(QStringLiteral("mnuStayOnTop"));
    mnuStayOnTop->setCheckable(true);
    mnuHide = PopupMenu->addAction(QStringLiteral("&Hide"));
    mnuHide->setObjectName(QStringLiteral("mnuHide"));
    mnuCheckIntegrity = PopupMenu->addAction(QStringLiteral("&Check Integrity"));
    mnuCheckIntegrity->setObjectName(QStringLiteral("mnuCheckIntegrity"));
    mnuCheckDependencies = PopupMenu->addAction(QStringLiteral("Check &Dependencies"));
    mnuCheckDependencies->setObjectName(QStringLiteral("mnuCheckDependencies"));
    PopupMenu->addSeparator();
    QMenu *arrange = PopupMenu->addMenu(QStringLiteral("&Arrange by"));
    mnuArrangeBy = arrange->menuAction();
    mnuArrangeBy->setObjectName(QStringLiteral("mnuArrangeBy"));
    ArrangeGroup = new QActionGroup(this);
    // The group is there to give one triggered signal for all the orders. It does not uncheck the
    // others, so the check marks have to be kept by the code that handles them.
    ArrangeGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    // Adds a checkable entry to the submenu and to the group; an order left out of the group would
    // never reach ArrangeClick.
    auto order = [&](const char *name, const QString &caption) {
        QAction *a = arrange->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(true);
        ArrangeGroup->addAction(a);
        return a;
    };
    mnuOrder1 = order("mnuOrder1", QStringLiteral("Order&1"));
    mnuOrder2 = order("mnuOrder2", QStringLiteral("Order&2"));
    mnuOrder3 = order("mnuOrder3", QStringLiteral("Order&3"));
    mnuDefault = order("mnuDefault", QStringLiteral("&Default"));
    mnuDefault->setChecked(true);
    mnuShowValidFrameType = PopupMenu->addAction(QStringLiteral("Show Valid Frame Type"));
    mnuShowValidFrameType->setObjectName(QStringLiteral("mnuShowValidFrameType"));
    mnuShowValidFrameType->setCheckable(true);
    mnuBP = PopupMenu->addAction(QStringLiteral("BP"));
    mnuBP->setObjectName(QStringLiteral("mnuBP"));

    mnuSaveEntryDoc = new QAction(QStringLiteral("&Save Entry Doc"), this);
    mnuSaveEntryDoc->setObjectName(QStringLiteral("mnuSaveEntryDoc"));
    mnuSaveEntryDoc->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuSaveEntryDoc->setShortcutContext(Qt::WindowShortcut);
    // The action is in no menu, so it must be added to the window for its shortcut to work. Ctrl+S
    // then applies while this window is the active one.
    addAction(mnuSaveEntryDoc);

    // Changing a window flag makes Qt hide the window and may lose its place, so the bounds are
    // saved first, put back, and the window is shown again. That show also runs showEvent.
    connect(mnuStayOnTop, &QAction::triggered, this, Guarded([this](bool on) {
        const QRect bounds = geometry();
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
        setGeometry(bounds);
        show();
    }));
    connect(mnuHide, &QAction::triggered, this, Guarded([this] { SetInspectorVisible(false); }));
    connect(mnuCheckIntegrity, &QAction::triggered, this, Guarded([this] { CheckDocumentIntegrity(true); }));
    connect(mnuCheckDependencies, &QAction::triggered, this, Guarded([this] { CheckDocumentIntegrity(false); }));
    connect(ArrangeGroup, &QActionGroup::triggered, this, Guarded([this](QAction *item) { ArrangeClick(item); }));
    connect(mnuShowValidFrameType, &QAction::triggered, this,
            Guarded([this](bool on) { ShowValidFrameTypes = on; }));
    connect(mnuSaveEntryDoc, &QAction::triggered, this, Guarded([this] {
        // Only the text interface has a document of its own to save here.
        if (InspectorMode == QLatin1String("TI") && m_ti.SaveDocument)
            m_ti.SaveDocument();
    }));

    // The editor panel can cover a grid row, so it offers the same menu as the grid.
    for (QWidget *w : std::initializer_list<QWidget *>{sgdProperties, pnlMove, cmbPropertiesList}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint &at) { PopupMenu->popup(w->mapToGlobal(at)); });
    }
}

// ---- Attachment

void TfrmProperties::SetEditorKind(const QString &kind)
{
    // Only stores the kind and refreshes nothing. The value "TI" is the one the save action tests
    // for.
    InspectorMode = kind;
}

void TfrmProperties::AttachDesigner(const DesignSurfaceLinks &links)
{
    // Each attach method replaces its own set of links and leaves the other two alone; the grid is
    // not refilled here.
    m_surface = links;
}

void TfrmProperties::AttachTextInterface(const TextInterfaceLinks &links)
{
    m_ti = links;
}

void TfrmProperties::AttachReportDesigner(const ReportDesignerLinks &links)
{
    m_report = links;
}

// Drops the links of all three editors, so their callbacks test as empty and are no longer called
// from here, then empties the grid that was filled through them. The editor kind is kept.
void TfrmProperties::Release()
{
    m_surface = {};
    m_ti = {};
    m_report = {};
    ClearGrid();
}

void TfrmProperties::SetInspectorVisible(bool visible)
{
    if (visible) {
        ShowInspector();
        return;
    }
    // Hiding a window sends no close event, so the menu item is unchecked here as well as in
    // closeEvent.
    hide();
    if (PropertyBoxItem)
        PropertyBoxItem->setChecked(false);
}

void TfrmProperties::ShowInspector()
{
    show();
    raise();
}

// Starts every showing afresh: editors laid out, old rows dropped, word lists loaded, then the
// selection read again. Qt also sends this event when a minimised window is restored, so the steps
// must bear repeating.
void TfrmProperties::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    RunGuarded([this] {
        ShowValidFrameTypes = mnuShowValidFrameType->isChecked();
        setMinimumWidth(MinimumWindowWidth);
        // Only the first showing moves the window to the screen edge; later ones leave it where
        // the user put it.
        if (!m_shownOnce) {
            m_shownOnce = true;
            if (QScreen *s = screen())
                setGeometry(FlushRightPlace(s->availableGeometry(), geometry()));
        }
        LayoutEditors();
        // Emptied before the refresh, because without a selection or an attached editor no refresh
        // follows and old rows would stay.
        ShownKind.clear();
        ClearGrid();
        LoadUnsharedProperties();
        LoadButtonCaptions();
        if (!Selected().isEmpty() || m_surface.Selection || m_ti.Selection || m_report.Selection)
            RefreshSelection();
        // Back to the default order. Setting a check mark from code does not emit triggered, so
        // ArrangeClick does not run.
        for (QAction *a : ArrangeGroup->actions())
            a->setChecked(a == mnuDefault);
    });
}

void TfrmProperties::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (PropertyBoxItem)
        PropertyBoxItem->setChecked(false);
}

void TfrmProperties::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Leaving the window commits the current row, so switching to the design surface never loses a typed value.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && CurrentRowNo >= 0 && !m_committing)
        RunGuarded([this] { CommitRow(CurrentRowNo, true); });
}

void TfrmProperties::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Below the minimum the window is widened and nothing is laid out yet; the resize brings
    // another event with the width at the minimum, and that one lays out the editors.
    if (width() <= MinimumWindowWidth && width() != MinimumWindowWidth) {
        resize(MinimumWindowWidth, height());
        return;
    }
    RunGuarded([this] { LayoutEditors(); });
}

// Handles the splitter, the value box's first click, the object list and the key preview in that
// order. A return inside the lambda ends only the lambda; the flag handled decides whether the
// control still gets the event.
bool TfrmProperties::eventFilter(QObject *watched, QEvent *event)
{
    bool handled = false;
    RunGuarded([&] {
        if (watched == drag) {
            if (event->type() == QEvent::MouseButtonPress) {
                m_splitterPress = 1;
                handled = true;
            } else if (event->type() == QEvent::MouseMove && m_splitterPress > 0) {
                auto *mouse = static_cast<QMouseEvent *>(event);
                // The pointer is converted to the grid's coordinates, because the splitter moves
                // during the drag and a position relative to itself would shift with it.
                const QPoint at = sgdProperties->mapFromGlobal(drag->mapToGlobal(mouse->position().toPoint()));
                MoveSplitter(at.x());
                handled = true;
            } else if (event->type() == QEvent::MouseButtonRelease) {
                m_splitterPress = -1;
                handled = true;
            }
            return;
        }
        // The click that gives the value box the focus keeps its whole text selected, as the row showed it, so
        // that what is typed next replaces the value rather than landing where the pointer was.
        if (watched == edtValue && event->type() == QEvent::MouseButtonPress && !edtValue->hasFocus()
            && edtValue->isEnabled()) {
            // As the press is swallowed, the focus has to be given by hand. The next press finds
            // the box focused and goes through to it, so it places the cursor as usual.
            activateWindow();
            edtValue->setFocus(Qt::MouseFocusReason);
            edtValue->selectAll();
            handled = true;
            return;
        }
        if (watched == sgdProperties->viewport() && event->type() == QEvent::MouseButtonPress) {
            AltPressed = false;
            return;
        }
        if (watched == cmbPropertiesList) {
            if (event->type() == QEvent::FocusIn) {
                // Refilling the list loses the current entry, so its text is kept and looked up
                // again. If the object is gone, findText gives -1 and the first entry is chosen.
                const QString shown = cmbPropertiesList->currentText();
                FillObjectList();
                const int at = cmbPropertiesList->findText(shown);
                // The flag is put back to its former value, not to false, so an outer rebuild in
                // progress stays protected.
                const bool wasBuilding = std::exchange(m_building, true);
                cmbPropertiesList->setCurrentIndex(at >= 0 ? at : 0);
                m_building = wasBuilding;
            }
            // Leaves for every event of the object list, so its keys are not offered to
            // formKeyDown and work as in a plain combo box.
            return;
        }
        if (event->type() != QEvent::KeyPress)
            return;
        auto *key = static_cast<QKeyEvent *>(event);
        // The window's own keys come before those of the single control; a key taken here goes no
        // further.
        if (formKeyDown(key)) {
            handled = true;
            return;
        }
        if (watched == edtValue)
            handled = editKeyPress(key);
        else if ((watched == sgdProperties || watched == lblPropertyName) && !key->text().isEmpty()
                 && key->text().at(0).isPrint()) {
            // Arrow and function keys carry no text and so reach the grid. A printable character
            // jumps to a property instead, and swallowing it keeps the table's own keyboard search
            // from moving the row too.
            JumpToInitial(key->text().at(0));
            handled = true;
        } else if (watched == cmbList && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter
                                          || key->key() == Qt::Key_Escape))
            AltPressed = false;
        else if (watched == clrList && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter))
            AltPressed = false;
    });
    // The base class is asked only when nothing above took the event.
    return handled || QWidget::eventFilter(watched, event);
}

// The caller owns the window through the returned pointer, yet it is also a Qt child of
// mainWindow. It must be destroyed before mainWindow, whose destructor deletes the children it
// still has.
std::unique_ptr<IInspectorWindow> CreateInspector(QWidget *mainWindow)
{
    return std::make_unique<TfrmProperties>(mainWindow);
}
