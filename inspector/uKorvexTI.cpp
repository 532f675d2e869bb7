// The text interface window: its controls and menu, a new document and the match template, the window's keys and
// its closing; and the editor the main window drives.
#include "inspector/uKorvexTI.h"

#include "designer/Terminology.h"
#include "designer/UFormwrightDM.h"
#include "designer/ui/KorvexStringGrid.h"
#include "designer/ui/MyKorvexGrid.h"
#include "designer/ui/TEdocSplitter.h"
#include "designer/ui/TSelection.h"
#include "inspector/uProperties.h"
#include "platform/Dialogs.h"
#include "platform/TQuery.h"
#include "platform/ui/Guard.h"
#include "shell/GridTotalsBar.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The template fields of a new match document, rows 3 to 10.
struct TemplateField
{
    const char *name;
    const char *dataType;
    int width;
    // Entry expression of the field; empty for those without one.
    const char *expression;
    // True for a field that createMatchTemplate also hides.
    bool system;
    const char *matchType;
};
// The order here is the row order. The system fields come first and have no match type; in the
// others the match type repeats the name.
const TemplateField MatchTemplate[] = {
    {"GroupNo", "Numeric", 38, "Gen_id({},1)", true, ""},
    {"GroupOrder", "Numeric", 3, "1", true, ""},
    {"MatchDate", "Date/Time", 10, "", true, ""},
    {"ParentDocID", "Numeric", 38, "", true, ""},
    {"DocID", "Character", 10, "", false, "DocID"},
    {"DocDate", "Date/Time", 10, "", false, "DocDate"},
    {"IDField", "Character", 10, "", false, "IDField"},
    {"ValidateField", "Numeric", 10, "", false, "ValidateField"},
};

} // namespace

QRect TextInterfacePlace(const QRect &screen, int inspectorWidth, int mainWindowHeight)
{
    return EditorBesideInspector(screen, inspectorWidth, mainWindowHeight);
}

// Sets up the controls before the inspector is attached, because the links hand out addresses of
// the lists, the document and the evaluator, and their callbacks use the grid. Placing the two
// windows comes last, as it needs the inspector's width.
TfrmKorvexTI::TfrmKorvexTI(IInspector *inspector, const QString &databaseName, QWidget *mainWindow)
    : QWidget(nullptr, Qt::Window)
    , Eval(TEVAL::TVariant::Designer)
    , DatabaseName(databaseName)
    , Inspector(inspector)
    , MainWindow(mainWindow)
{
    setObjectName(QStringLiteral("TfrmKorvexTI"));
    // Closing the window also deletes it, so whoever keeps a pointer to it must notice that;
    // TextInterface does so with a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Text Interface"));
    // Checking an expression here must never act.
    Eval.SetCheckOnly(true);
    // The cast also gives null for a null inspector. In that case, or when the inspector is of
    // another class, the window makes and owns a TfrmProperties, and both pointers are set to it
    // so that the code below needs no further check.
    Properties = dynamic_cast<TfrmProperties *>(inspector);
    if (!Properties) {
        m_ownInspector = std::make_unique<TfrmProperties>(mainWindow);
        m_ownInspector->OpenLookupQueries(databaseName);
        m_ownInspector->SetEditorKind(QStringLiteral("TI"));
        Properties = m_ownInspector.get();
        Inspector = Properties;
    }

    buildWindow();
    buildMenu();
    bindGrid();

    KindsQuery = new TQuery(this, databaseName);
    KindsQuery->setObjectName(QStringLiteral("KindsQuery"));
    // The kinds a row may have depend on the designer level: level P loses fields and match forms,
    // level U keeps only update details and frames, and other levels get all six.
    AllowedKinds = QStringList{TermField, TermLED, TermFillGrid, TermUpdateDetails, TermFrame, TermMatchForm};
    const QString level = DesignerLevel().toUpper();
    if (level == QLatin1String("P"))
        AllowedKinds = QStringList{TermLED, TermFillGrid, TermUpdateDetails, TermFrame};
    else if (level == QLatin1String("U"))
        AllowedKinds = QStringList{TermUpdateDetails, TermFrame};

    m_splitterPanel = new QWidget(this);
    m_splitterPanel->setObjectName(QStringLiteral("SplitterPanel"));
    m_splitterPanel->hide();
    // Selection refers to both the document and the splitter, which is why the destructor drops it
    // before the child widgets.
    Selection = std::make_unique<TSelection>();
    Selection->Root = &Doc;
    Splitter = new TEdocSplitter(Doc.Layout, m_splitterPanel);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->resize(Defaults.FrameWidth, Defaults.FrameHeight);
    Splitter->hide();
    Selection->Splitter = Splitter;

    // The links carry addresses of this window's own members, not snapshots. They are valid only
    // while the window lives, hence the Release call in closeEvent or, failing that, in the
    // destructor.
    TextInterfaceLinks links;
    links.Selection = &SelectedObjects;
    links.AllObjects = &AllObjects;
    links.DataContainers = &DocumentFrames;
    links.UsedNames = &UsedNames;
    links.Evaluator = &Eval;
    links.Document = &Doc;
    links.Window = this;
    links.SelectObjectRow = [this](DesignObject *object) {
        RunGuarded([&] { SelectObjectRow(object ? object->Name : QString()); });
    };
    // The window is shown and activated before the grid takes the focus, since focus set in an
    // inactive window does not bring the keyboard there. Column 2 is Name.
    links.FocusGrid = [this] {
        RunGuarded([&] {
            show();
            raise();
            activateWindow();
            Grid->Grid->setFocus();
            Grid->Grid->FocusCell(2, Grid->Grid->Row());
        });
    };
    // Reports the change against the first selected object; with nothing selected the name passed
    // is empty.
    links.PropertyChanged = [this](const QString &key, const QString &value) {
        const QString name = SelectedObjects.isEmpty() ? QString() : SelectedObjects.first()->Name;
        ShowPropertyInGrid(name, key, value);
    };
    links.SaveDocument = [this] { RunGuarded([&] { SaveDocument(); }); };
    links.SavedName = &SavedName;
    Inspector->AttachTextInterface(links);

    // FormCreate's geometry: beside the inspector, below the main window.
    const QRect screenArea = screen() ? screen()->geometry() : QRect(0, 0, 1024, 768);
    // Without a main window there is no height to stay below, so 0 is used.
    const int mainHeight = MainWindow ? MainWindow->frameGeometry().height() : 0;
    const int inspectorWidth = Inspector->InspectorWidth();
    setGeometry(TextInterfacePlace(screenArea, inspectorWidth, mainHeight));
    // Starts the inspector at this window's right edge with the same top and height: an editor at
    // x 0 and 700 wide puts it at x 700.
    Inspector->PlaceInspector(QRect(x() + width(), y(), inspectorWidth, height()));

    // Key preview: the window sees its controls' keys first.
    qApp->installEventFilter(this);
}

TfrmKorvexTI::~TfrmKorvexTI()
{
    // Done first, so that no key event enters eventFilter while the members it uses are being
    // taken down.
    qApp->removeEventFilter(this);
    // A window that went through closeEvent has released the inspector already. This covers one
    // deleted without closing; the failure is swallowed because an exception leaving a destructor
    // ends the program.
    if (!m_released && Inspector) {
        try {
            Inspector->Release();
        } catch (...) {
        }
    }
    // The views go before the objects and the document they show.
    Selection.reset();
    // Left to the base class, the children would be deleted only after this class's members, such
    // as Doc, are gone. The QPointer turns null when an earlier deletion took the child along, and
    // deleting null does nothing.
    QList<QPointer<QWidget>> children;
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        children << child;
    // A child may take another with it (the grid its look-up list).
    for (const QPointer<QWidget> &child : std::as_const(children))
        delete child.data();
}

void TfrmKorvexTI::buildWindow()
{
    Grid = new TMyKorvexGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    memPurpose = new QPlainTextEdit(this);
    memPurpose->setObjectName(QStringLiteral("memPurpose"));
    memPurpose->setFixedHeight(45);
    memPurpose->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont memoFont = memPurpose->font();
    memoFont.setPixelSize(15);
    memPurpose->setFont(memoFont);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch of 1 gives the grid all the height the memo's fixed 45 pixels leave over.
    layout->addWidget(Grid, 1);
    layout->addWidget(memPurpose);
    ToolBarPanel = new QWidget(this);
    ToolBarPanel->setObjectName(QStringLiteral("ToolBarPanel"));
    ToolBarPanel->setFixedWidth(Defaults.FrameWidth);
    ToolBarPanel->hide();
    m_mainBar.Bounds = QRect(0, 0, Defaults.FrameWidth, 25);
    // textChanged fires for text set by code as well as for typing, so purposeChanged runs in both
    // cases.
    connect(memPurpose, &QPlainTextEdit::textChanged, this, Guarded([this] { purposeChanged(); }));
}

void TfrmKorvexTI::buildMenu()
{
    popUpControlType = new QMenu(this);
    popUpControlType->setObjectName(QStringLiteral("popUpControlType"));
    // Makes a menu item and, if it has keys, also adds the action to the window: a popup menu that
    // is not open would not make the shortcut work there. A null slot means the caller connects
    // the action itself.
    const auto item = [this](QMenu *menu, const char *name, const QString &caption, const QKeySequence &keys,
                             void (TfrmKorvexTI::*slot)()) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        if (!keys.isEmpty()) {
            action->setShortcut(keys);
            action->setShortcutContext(Qt::WindowShortcut);
            addAction(action);
        }
        if (slot)
            connect(action, &QAction::triggered, this, Guarded([this, slot] { (this->*slot)(); }));
        return action;
    };
    // The keys of the add items first enable the items as opening "Add" does, then run the item if it is enabled.
    const auto addItem = [this, &item](const char *name, const QString &caption, const QKeySequence &keys,
                                       void (TfrmKorvexTI::*slot)()) {
        // The keys are withheld from item() so that it does not register them for the window. They
        // are set on the action afterwards with a widget context, so that the menu can show them
        // while the QShortcut does the work; two window-wide shortcuts on the same keys would be
        // ambiguous and neither would run.
        QAction *action = item(mnuNew, name, caption, {}, slot);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetShortcut);
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        // Pressing the keys does not open the menu, so aboutToShow has not refreshed the enabled
        // states; that is done here before they are tested.
        connect(shortcut, &QShortcut::activated, this, Guarded([this, action] {
            EnableAddItems();
            if (action->isEnabled())
                action->trigger();
        }));
        return action;
    };
    mnuNew = popUpControlType->addMenu(QStringLiteral("Add"));
    mnuNew->setObjectName(QStringLiteral("mnuNew"));
    connect(mnuNew, &QMenu::aboutToShow, this, Guarded([this] { EnableAddItems(); }));
    mnuNewField = addItem("mnuNewField", QStringLiteral("Field"), QKeySequence(Qt::CTRL | Qt::Key_F),
                          &TfrmKorvexTI::mnuNewFieldClick);
    mnuNewFrame = addItem("mnuNewFrame", QStringLiteral("Frame"), QKeySequence(Qt::CTRL | Qt::Key_R),
                          &TfrmKorvexTI::mnuNewFrameClick);
    mnuNew->addSeparator();
    mnuNewLinkEntryDoc = addItem("mnuNewLinkEntryDoc", QStringLiteral("Link Entry Doc"),
                                 QKeySequence(Qt::CTRL | Qt::Key_L), &TfrmKorvexTI::mnuNewLinkEntryDocClick);
    mnuNewMatchForm = addItem("mnuNewMatchForm", QStringLiteral("Match Form"), QKeySequence(Qt::CTRL | Qt::Key_M),
                              &TfrmKorvexTI::mnuNewMatchFormClick);
    mnuNewFillGrid = addItem("mnuNewFillGrid", QStringLiteral("Fill Grid"), QKeySequence(Qt::CTRL | Qt::Key_G),
                             &TfrmKorvexTI::mnuNewFillGridClick);
    mnuNewUpdateDetails = addItem("mnuNewUpdateDetails", QStringLiteral("Update Details"),
                                  QKeySequence(Qt::CTRL | Qt::Key_U), &TfrmKorvexTI::mnuNewUpdateDetailsClick);
    mnuInsert = item(popUpControlType, "mnuInsert", QStringLiteral("Insert Row"), QKeySequence(Qt::CTRL | Qt::Key_Insert),
                     &TfrmKorvexTI::mnuInsertClick);
    Delete1 = item(popUpControlType, "Delete1", QStringLiteral("Delete"), QKeySequence(Qt::CTRL | Qt::Key_Delete),
                   &TfrmKorvexTI::Delete1Click);
    QMenu *setting = popUpControlType->addMenu(QStringLiteral("Setting"));
    setting->setObjectName(QStringLiteral("mnuSetting"));
    mnuAlawaysAddRow = item(setting, "mnuAlawaysAddRow", QStringLiteral("Alaways Add Row"), QKeySequence(Qt::Key_F10),
                            &TfrmKorvexTI::mnuAlawaysAddRowClick);
    mnuAlawaysAddRow->setCheckable(true);
    popUpControlType->addSeparator();
    mnuTabOrder = item(popUpControlType, "mnuTabOrder", QStringLiteral("&Tab Order"), QKeySequence(Qt::CTRL | Qt::Key_T),
                       &TfrmKorvexTI::ShowTabOrder);
    // Passed without a slot because SaveDocument returns a bool and does not fit the helper's void
    // method pointer.
    SaveEntryDoc1 = item(popUpControlType, "SaveEntryDoc1", QStringLiteral("&Save Transaction Structure"),
                         QKeySequence(Qt::CTRL | Qt::Key_S), nullptr);
    connect(SaveEntryDoc1, &QAction::triggered, this, Guarded([this] { SaveDocument(); }));
    mnuClose = item(popUpControlType, "mnuClose", QStringLiteral("&Close"), {}, nullptr);
    connect(mnuClose, &QAction::triggered, this, Guarded([this] { close(); }));
    popUpControlType->addSeparator();
}

void TfrmKorvexTI::bindGrid()
{
    TMyKorvexGrid &g = *Grid;
    g.NumberRows = false;
    // Column 0 is hidden later by setUpColumns; 1 to 4 are Type, Name, Caption and Purpose. Row 0
    // is the header, so the grid starts with six rows for content, the first of them for the
    // document itself.
    g.SetColCount(5);
    g.SetFixedCols(0);
    g.SetRowCount(7);
    g.SetFixedRows(1);
    g.KorvexBar()->hide();
    g.Grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g.Grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette palette = g.Grid->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    g.Grid->setPalette(palette);
    g.OnDrawCell = [this](QObject *, int col, int row, const QRect &rect, QPainter *painter) {
        RunGuarded([&] { paintKindCell(col, row, rect, painter); });
    };
    // The grid's own popup gives way to the window's.
    disconnect(g.Grid, &QWidget::customContextMenuRequested, nullptr, nullptr);
    // Must follow the disconnect above, which drops all receivers of this signal and would remove
    // this one too.
    connect(g.Grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { popUpControlType->popup(Grid->Grid->mapToGlobal(at)); });

    g.OnSelectCell = [this](QObject *, int col, int row, bool &) { RunGuarded([&] { EnterCell(col, row); }); };
    // The open cell editor is committed first, so that EnterCell works with the text just typed.
    g.OnExit = [this](QObject *) {
        RunGuarded([&] {
            Grid->Grid->CommitEditor();
            EnterCell(Grid->Grid->Col(), Grid->Grid->Row());
        });
    };
    g.OnSelectElement = [this](QObject *, QString &text, int &, int &row) {
        RunGuarded([&] { SetRowKind(text, row, true); });
    };
    // Starts from "not allowed", so a DeleteElement that fails before returning also keeps the
    // row.
    g.OnDeleteElement = [this](QObject *, int &row) {
        bool allowed = false;
        RunGuarded([&] { allowed = DeleteElement(row); });
        if (!allowed)
            Grid->AllowDelete = false;
    };
    g.OnLinkButtonClick = [this](QObject *, int &, int &) { RunGuarded([&] { EditPurpose(); }); };
    g.OnKeyPress = [this](QObject *, QChar &key) { RunGuarded([&] { gridKeyPress(key); }); };
    g.OnKeyDown = [this](QObject *, int &key, Qt::KeyboardModifiers modifiers) {
        RunGuarded([&] { gridKeyDown(key, modifiers); });
    };
    g.OnKeyUp = [this](QObject *, int &, Qt::KeyboardModifiers) { RunGuarded([&] { gridKeyUp(); }); };
    g.OnClick = [this](QObject *) {
        RunGuarded([&] {
            // Row 1 holds the document's own kind; a click on that cell makes the whole Type
            // column read-only.
            if (Grid->Grid->Row() == 1 && Grid->Grid->Col() == 1)
                Grid->SetColumnReadOnly(1, true);
        });
    };
}

// The Type cell in the colour of its kind: regular, size 8, three pixels from the left edge.
void TfrmKorvexTI::paintKindCell(int col, int row, const QRect &rect, QPainter *painter)
{
    // Leaves the header and the other columns to the grid's own drawing.
    if (col != 1 || row < 1)
        return;
    const QString kind = Cell(1, row);
    if (kind.isEmpty())
        return;
    const QPalette &palette = Grid->Grid->palette();
    QColor colour = palette.text().color();
    // Pairs each kind's current word with its configured colour. The comparison ignores case, and
    // a kind that matches none keeps the palette's text colour.
    const std::pair<const QString *, QColor> colours[] = {
        {&TermEDoc, Defaults.EDocColor},       {&TermFrame, Defaults.FrameColor},
        {&TermField, Defaults.FieldColor},     {&TermLED, Defaults.LEDColor},
        {&TermMatchForm, Defaults.MatchFormColor}, {&TermFillGrid, Defaults.FillGridColor},
        {&TermUpdateDetails, Defaults.UpdateDetailsColor}};
    for (const auto &[word, c] : colours)
        if (!word->isEmpty() && kind.compare(*word, Qt::CaseInsensitive) == 0)
            colour = c;
    const QModelIndex index = Grid->Grid->model()->index(row, col);
    const bool selected = Grid->Grid->selectionModel() && Grid->Grid->selectionModel()->isSelected(index);
    // Saved and restored so that the small font and the kind's colour do not carry over to the
    // cells drawn next.
    painter->save();
    // Fills the whole cell before drawing the text, with the highlight if the cell is selected, so
    // nothing drawn earlier shows through.
    painter->fillRect(rect, selected ? palette.highlight() : palette.base());
    QFont font = Grid->Grid->font();
    font.setBold(false);
    font.setItalic(false);
    font.setPointSize(8);
    painter->setFont(font);
    painter->setPen(colour);
    painter->drawText(rect.adjusted(3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, kind);
    painter->restore();
}

void TfrmKorvexTI::setUpColumns()
{
    TMyKorvexGrid &g = *Grid;
    // Keeps 20 pixels back and shares the rest among four columns, with + 3 to round up: 800 wide
    // gives 783 / 4 = 195, 801 gives 784 / 4 = 196. The Purpose column is 20 narrower still, so at
    // 800 the columns take 3 * 195 + 175 = 760.
    const int width = (g.Grid->width() - 20 + 3) / 4;
    g.Grid->SetColWidths(0, 0);
    g.Grid->setColumnHidden(0, true);
    for (int c = 1; c <= 3; ++c)
        g.Grid->SetColWidths(c, width);
    g.Grid->SetColWidths(4, width - 20);
    const QStringList headers{QString(), QStringLiteral("Type"), QStringLiteral("Name"), QStringLiteral("Caption"),
                              QStringLiteral("Purpose")};
    for (int c = 0; c < headers.size(); ++c) {
        g.SetColumnDataType(c, u'C');
        g.Grid->SetCells(c, 0, headers[c]);
    }
    g.SetColumnReadOnly(0, true);
    g.SetColumnLinkButton(4, true);
    // Ties the Type column to the query of permitted kinds, which ShowNew opens right after the
    // columns are set up.
    g.SetColumnQuery(1, KindsQuery);
    g.RebuildTotalBar();
}

QString TfrmKorvexTI::KindsQueryText() const
{
    // Builds one SELECT for each kind, joined by UNION: two kinds give parameters :k1 and :k2. The
    // words are bound rather than written into the text, so a quote in a term cannot break the
    // statement. A match document offers a single kind.
    if (MatchDocument)
        return QStringLiteral("SELECT 1, :k1 AS Control_Type FROM DUAL");
    QStringList pieces;
    for (int i = 0; i < AllowedKinds.size(); ++i)
        pieces << QStringLiteral("SELECT 1, :k%1 AS Control_Type FROM DUAL").arg(i + 1);
    return pieces.join(QStringLiteral(" UNION "));
}

void TfrmKorvexTI::openKindsQuery()
{
    KindsQuery->Close();
    KindsQuery->SetDatabaseName(DatabaseName);
    KindsQuery->SetSQL(KindsQueryText());
    // Must choose by the same condition as KindsQueryText, so that there is one value for each
    // parameter in the statement.
    const QStringList kinds = MatchDocument ? QStringList{TermField} : AllowedKinds;
    for (int i = 0; i < kinds.size(); ++i)
        KindsQuery->ParamByName(QStringLiteral("k%1").arg(i + 1)).SetAsString(kinds[i]);
    KindsQuery->Open();
}

void TfrmKorvexTI::SetDatabaseName(const QString &name)
{
    DatabaseName = name;
    // The query is closed before it changes database and stays closed here; openKindsQuery sets
    // the name again and opens it.
    KindsQuery->Close();
    KindsQuery->SetDatabaseName(name);
}

// ---- Showing the window

void TfrmKorvexTI::ShowNew()
{
    // Shown first because setUpColumns divides the grid's actual width, which is not settled
    // before the layout has run. MatchDocument must be set by now: both the query and the template
    // depend on it.
    show();
    setUpColumns();
    openKindsQuery();
    CurrentRow = 1;
    // A document already opened has its rows, so the new document and the template are skipped.
    if (!Opened) {
        createNewDocument();
        if (MatchDocument)
            createMatchTemplate();
    }
    // The captions given in buildMenu are placeholders; from here on the items use the current
    // terms, as the Type column does.
    SaveEntryDoc1->setText(QStringLiteral("Save ") + TermEDoc);
    mnuNewField->setText(TermField);
    mnuNewFrame->setText(TermFrame);
    mnuNewFillGrid->setText(TermFillGrid);
    mnuNewLinkEntryDoc->setText(TermLED);
    mnuNewUpdateDetails->setText(TermUpdateDetails);
    mnuNewMatchForm->setText(TermMatchForm);
    EnableAddItems();
    Grid->Grid->setFocus();
    // Puts the cursor on the name of the document itself.
    Grid->Grid->FocusCell(2, 1);
    updateCaption();
    activateWindow();
}

void TfrmKorvexTI::createNewDocument()
{
    // The document takes row 1, and the root panel is made after its object.
    SetCell(1, 1, TermEDoc);
    CreateRowObject(TermEDoc, 1);
    Splitter->CreateRootPanel();
    // The seven buttons of a new document, without rows.
    int order = 0;
    for (const TextInterfaceDefault::DefaultButton &b : Defaults.DefaultButtons) {
        // Row 0 is the header, so it serves here as "no row" for an object that the grid does not
        // list. The cast relies on CreateRowObject making a TDesignerButton for this kind.
        auto *button = static_cast<TDesignerButton *>(CreateRowObject(TermButton, 0));
        button->ControlName = b.Name;
        button->CAPTION = b.Caption;
        button->Order = ++order;
    }
}

void TfrmKorvexTI::createMatchTemplate()
{
    SetCell(1, 2, TermFrame);
    CreateRowObject(TermFrame, 2);
    QStringList generated;
    int row = 3;
    for (const TemplateField &t : MatchTemplate) {
        // Rows count from 0, so a grid of seven ends at row 6 and row 7 is the first of the
        // template to need a new one.
        if (Grid->RowCount() <= row)
            Grid->AppendRow();
        SetCell(1, row, TermField);
        auto *field = static_cast<TDesignerField *>(CreateRowObject(TermField, row));
        generated << field->Name;
        const QString name = QLatin1String(t.name);
        // CreateRowObject has already named the field. The generated name is replaced in UsedNames
        // together with the field's own, or the list would reserve a name nobody has and miss the
        // real one.
        UsedNames.removeAll(field->Name);
        field->Name = name;
        UsedNames << name;
        field->SetLabelCaption(name);
        SetCell(2, row, name);
        SetCell(3, row, name);
        field->DataType = QLatin1String(t.dataType);
        field->DataWidth = t.width;
        field->Decimals = 0;
        field->ModeOfEntry = QStringLiteral("To Be Entered");
        field->Expression = QLatin1String(t.expression);
        field->System = t.system;
        // System fields are part of the document but are not shown; the flag is passed as text.
        if (t.system)
            field->SetHidden(QStringLiteral("TRUE"));
        field->MATCHFIELDTYPE = QLatin1String(t.matchType);
        // Registered after the name, type and expression are final, so the variable is not made
        // from the generated values.
        Properties->RegisterFieldVariable(field);
        ++row;
    }
    // The removal in the loop matches exact case; this pass also drops generated names stored in
    // another case.
    for (const QString &name : std::as_const(generated))
        UsedNames.removeIf([&](const QString &n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
    SavedName.clear();
}

void TfrmKorvexTI::updateCaption()
{
    setWindowTitle(QStringLiteral("Text Interface            ") + Doc.TRANSDESC + QStringLiteral("  ( ") + Doc.TRANSID
                   + QStringLiteral(" )"));
}

void TfrmKorvexTI::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // From now on changeEvent reacts to the window losing activation; before the first showing
    // there is no row to commit.
    m_shown = true;
}

// ---- Window keys, deactivation, closing

bool TfrmKorvexTI::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sits on the application and sees the events of all its objects. The widget test
    // must come before the cast, and the window test leaves out keys meant for the inspector,
    // dialogs and other windows.
    if ((event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) || !watched->isWidgetType()
        || static_cast<QWidget *>(watched)->window() != this)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyRelease) {
        // The grid reports its own key-ups; those of its cell editor are reported here.
        auto *widget = static_cast<QWidget *>(watched);
        if (widget != Grid->Grid && Grid->Grid->isAncestorOf(widget))
            RunGuarded([&] { gridKeyUp(); });
        return QWidget::eventFilter(watched, event);
    }
    auto *key = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    // F12 brings up the inspector from any control of this window, and returning true keeps the
    // key from that control.
    if (key->key() == Qt::Key_F12 && mods == Qt::NoModifier) {
        RunGuarded([&] { Inspector->ShowInspector(); });
        return true;
    }
    const bool undo = key->key() == Qt::Key_Z && mods == Qt::ControlModifier;
    // While the look-up list is open, Escape is left to it, so the first press closes the list and
    // not the edit.
    const bool escape = key->key() == Qt::Key_Escape && mods == Qt::NoModifier && !Grid->LookupListVisible();
    // Restricted to the grid and its cell editor; in the purpose memo Ctrl+Z remains the memo's
    // own undo.
    if ((undo || escape) && (watched == Grid->Grid || Grid->Grid->isAncestorOf(static_cast<QWidget *>(watched)))) {
        RunGuarded([&] {
            KorvexStringGrid *g = Grid->Grid;
            // With an editor open the remembered text goes into the editor, since the cell itself
            // has not changed yet; otherwise it is written back to the cell.
            if (QLineEdit *editor = g->Editor())
                editor->setText(EnteredCellText);
            else
                g->SetCells(g->Col(), g->Row(), EnteredCellText);
        });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmKorvexTI::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // ActivationChange comes for gaining and losing activation alike; only the loss is of interest
    // here.
    if (event->type() != QEvent::ActivationChange || isActiveWindow() || !m_shown)
        return;
    // Leaving the window commits the current row; a failure there is not shown.
    auto *inspectorWindow = dynamic_cast<QWidget *>(Inspector);
    // With no visible inspector window nothing is committed on leaving. The cast is needed because
    // the interface is not necessarily a widget.
    if (!inspectorWindow || !inspectorWindow->isVisible())
        return;
    try {
        Grid->Grid->CommitEditor();
        EnterCell(1, Grid->Grid->Row());
    } catch (...) {
    }
}

void TfrmKorvexTI::closeEvent(QCloseEvent *event)
{
    // There is no question in copy mode or after a failed load. Otherwise Cancel keeps the window,
    // No closes it without saving, and Yes closes it unless SaveDocument returns false.
    if (!CopyToMode && !m_loadFailed) {
        const int answer = MessageDlg(QStringLiteral("Do you want to save ") + TermEDoc + QStringLiteral(" ?"),
                                      TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel);
        bool keep = answer == mrCancel;
        if (answer == mrYes)
            RunGuarded([&] { keep = !SaveDocument(); });
        if (keep) {
            event->ignore();
            return;
        }
    }
    try {
        // Properties and Inspector may be the same object, so the queries are closed while it is
        // still held, and the release follows.
        Properties->CloseLookupQueries();
        Inspector->Release();
    } catch (...) {
        // The inspector's failure does not keep the window open.
    }
    // Set even if the release failed, so that the destructor does not try a second time.
    m_released = true;
    // The main window's property box item is unchecked because the inspector goes with this
    // window; a main window without such an action is left alone.
    if (MainWindow)
        if (auto *propertyBox = MainWindow->findChild<QAction *>(QStringLiteral("mnuViewPropertyBox")))
            propertyBox->setChecked(false);
    // Runs while the window still exists, as the deletion on close follows this event.
    if (OnClosed)
        OnClosed();
    event->accept();
}

// ---- The menu commands

void TfrmKorvexTI::mnuNewFieldClick() { AddControlRow(TermField); }
void TfrmKorvexTI::mnuNewFrameClick() { AddControlRow(TermFrame); }
void TfrmKorvexTI::mnuNewLinkEntryDocClick() { AddControlRow(TermLED); }
void TfrmKorvexTI::mnuNewMatchFormClick() { AddControlRow(TermMatchForm); }
void TfrmKorvexTI::mnuNewFillGridClick() { AddControlRow(TermFillGrid); }
void TfrmKorvexTI::mnuNewUpdateDetailsClick() { AddControlRow(TermUpdateDetails); }
void TfrmKorvexTI::mnuInsertClick() { InsertRow(Grid->Grid->Row(), true); }

void TfrmKorvexTI::mnuAlawaysAddRowClick()
{
    // A checkable action switches its state before it reports the trigger, so this reads the new
    // state.
    AlwaysAddRow = mnuAlawaysAddRow->isChecked();
}

void TfrmKorvexTI::Delete1Click()
{
    Grid->DeleteRow(Grid->Grid->Row());
}

// ---- The editor the main window drives

namespace {

// Drives the window on behalf of the main window. The window deletes itself when closed, so it is
// held by a QPointer that then turns null; the commands that do not test it need the window to be
// still open.
class TextInterface : public ITextInterface
{
public:
    explicit TextInterface(const TEditorContext &context)
        : m_window(new TfrmKorvexTI(context.Inspector, context.DatabaseName, context.MainWindow))
    {
        // Set after construction, so neither is available to the window's constructor.
        m_window->Owner = context.DataModule;
        m_window->OnClosed = context.OnClosed;
    }
    ~TextInterface() override
    {
        if (!m_window)
            return;
        // Cleared first, so that freeing the window from here does not call back to an owner that
        // is itself dropping the editor.
        m_window->OnClosed = {};
        FreeEditorWindow(m_window.data());
    }

    void CloseEditor() override
    {
        if (m_window)
            m_window->close();
    }
    void SetCopyToMode(bool on) override { m_window->CopyToMode = on; }
    void SetTargetDatabaseName(const QString &databaseName) override { m_window->CopyToDatabase = databaseName; }
    // Has to come before ShowNew, which reads the flag for the kinds offered and for the template.
    void SetGroupStructure(bool on) override { m_window->MatchDocument = on; }
    void SetDatabaseName(const QString &databaseName) override { m_window->SetDatabaseName(databaseName); }
    void ShowNew() override { m_window->ShowNew(); }
    void OpenDocument(const QString &transId) override
    {
        // A document that cannot be loaded (its message shown) frees the window, and with it the inspector.
        if (!m_window->OpenDocument(transId))
            m_window->close();
    }
    bool SaveDocument() override { return m_window->SaveDocument(); }
    TDesignLists Lists() override
    {
        // The document and evaluator go out as pointers into the window, so the result must not
        // outlive it. The last list is filled from MovedFields.
        TfrmKorvexTI &w = *m_window;
        QList<TDesignerField *> removed = w.MovedFields;
        return {w.AllObjects, w.DocumentFrames, w.SelectedObjects, &w.Doc, &w.Eval, removed};
    }
    void ShowTabOrder() override { m_window->ShowTabOrder(); }
    void AddRow(const QString &kind) override
    {
        // The words are fixed keys, independent of the terms on the menu, and match in any case;
        // an unknown word does nothing. The commands run directly, without the enabled test that
        // the shortcuts make.
        static const std::pair<const char *, void (TfrmKorvexTI::*)()> Kinds[] = {
            {"FIELD", &TfrmKorvexTI::mnuNewFieldClick},
            {"FRAME", &TfrmKorvexTI::mnuNewFrameClick},
            {"UPDATEDETAILS", &TfrmKorvexTI::mnuNewUpdateDetailsClick},
            {"FILLGRID", &TfrmKorvexTI::mnuNewFillGridClick},
            {"MATCHFORM", &TfrmKorvexTI::mnuNewMatchFormClick},
            {"LINKENTRYDOC", &TfrmKorvexTI::mnuNewLinkEntryDocClick}};
        for (const auto &[word, command] : Kinds)
            if (kind.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
                RunGuarded([&] { (m_window->*command)(); });
    }
    // Null once the window has closed and been deleted.
    QWidget *Window() override { return m_window; }

private:
    QPointer<TfrmKorvexTI> m_window;
};

} // namespace

std::unique_ptr<ITextInterface> CreateTextInterface(const TEditorContext &context)
{
    return std::make_unique<TextInterface>(context);
}

