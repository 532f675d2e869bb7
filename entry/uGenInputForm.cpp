/*
 * Builds and runs one data entry window, from the name of a menu option to the closing of the
 * window. OpenEntryDocumentAs creates the window around its own data module and calls OpenOption,
 * which makes the screen manager, finds the definition row, builds the tool bar and then the
 * document's store with its helpers. These helpers hold plain pointers to the store, the evaluator
 * and the data module, so FreeDocumentObjects takes them down in a fixed order. The TransDefMaster
 * query stays open on the definition row throughout the opening. Showing and closing the window
 * settle the work area, the open-window list, unsaved changes and the calling query.
 */
#include "entry/uGenInputForm.h"

#include "docstore/ImageDB.h"
#include "docstore/StoreFactory.h"
#include "docstore/UApprovalManager.h"
#include "docstore/uDbCall.h"
#include "docstore/uMDMap.h"
#include "docstore/uProvideLink.h"
#include "docstore/uStoreData.h"
#include "docstore/uValueStock.h"
#include "entry/EntryHooks.h"
#include "entry/ImageComp.h"
#include "entry/UTDM.h"
#include "entry/UTprovidedata.h"
#include "entry/uICManager.h"
#include "foundation/CurrentValues.h"
#include "foundation/OpenWindows.h"
#include "foundation/UPDM.h"
#include "foundation/uDebugForm.h"
#include "foundation/uDispatch.h"
#include "foundation/uKorvexIni.h"
#include "foundation/uSkin.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/SchemaCatalogue.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"
#include "shell/UMakeToolBar.h"
#include "shell/pMain.h"
#include "shell/uBackground.h"
#include "shell/uGeneralFunctionsWindow.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

#include <optional>
#include <utility>

namespace {

// A guarded pointer: it turns null by itself when the window is destroyed, which happens on
// closing.
QPointer<TFRMGenInputForm> g_newest;

bool HasColumn(TQuery *q, const char *name)
{
    return q->HasField(QString::fromLatin1(name));
}

// A missing column reads as an empty string, the same as an empty value. Where the difference
// matters, LoadDefinition asks HasColumn itself.
QString Text(TQuery *q, const char *name)
{
    return HasColumn(q, name) ? q->FieldByName(QString::fromLatin1(name)).AsString() : QString();
}

// Without a main window the entry goes straight to the open-window list, and the tool bar is
// dropped.
void RegisterWindow(QWidget *window, const QString &caption, QWidget *toolBar)
{
    if (TKorvexForm *main = TKorvexForm::Instance())
        main->RegisterOpenWindow(window, QStringLiteral("entry"), caption, toolBar);
    else
        OpenWindows::Instance().RegisterOpenWindow(window, QStringLiteral("entry"), caption);
}

void UnregisterWindow(QWidget *window, bool showPrevious)
{
    TKorvexForm *main = TKorvexForm::Instance();
    // showPrevious chooses between the main window's CloseOpenWindow and RemoveOpenWindow. Without
    // a main window it makes no difference.
    if (main && showPrevious)
        main->CloseOpenWindow(window);
    else if (main)
        main->RemoveOpenWindow(window);
    else
        OpenWindows::Instance().RemoveOpenWindow(window);
}

// A picture field of the screen as the picture store sees it.
class ImageCompSource : public IPictureSource
{
public:
    // The control is held by a guarded pointer, so once the screen has deleted it the source
    // answers with empty values and ignores pictures handed to it.
    explicit ImageCompSource(TImageComp *control) : m_control(control) {}
    QString ControlName() const override { return m_control ? m_control->objectName() : QString(); }
    QString PictureExtension() const override { return m_control ? m_control->PictureExt : QString(); }
    QByteArray PictureBytes() const override { return m_control ? m_control->PictureData() : QByteArray(); }
    void SetPicture(const QByteArray &bytes, const QString &extension) override
    {
        if (m_control)
            m_control->LoadPictureData(bytes, extension);
    }
    void ClearPicture() override
    {
        if (m_control)
            m_control->ClearPicture();
    }

private:
    QPointer<TImageComp> m_control;
};

} // namespace

// Takes over the data module and lays out the fixed parts of the window only. The manager, the
// store and the screen's frames come later, in OpenOption.
TFRMGenInputForm::TFRMGenInputForm(TTDM *dataModule, QWidget *parent)
    : QWidget(parent), m_tdm(dataModule), m_openDialog(std::make_unique<TFileDialog>()),
      m_saveDialog(std::make_unique<TFileDialog>())
{
    setObjectName(QStringLiteral("TFRMGenInputForm"));
    // A closed window deletes itself, so a plain pointer to it must not be used after its close
    // has been accepted.
    setAttribute(Qt::WA_DeleteOnClose);
    // OpenEntryDocumentAs takes this flag off again for an embedded window, which becomes a
    // dialog.
    setWindowFlag(Qt::FramelessWindowHint);
    resize(502, 380);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(10);
    f.setBold(true);
    setFont(f);
    // As a child, the data module is deleted by the QWidget base destructor, after this class's
    // destructor body has run. FreeDocumentObjects can therefore still reach its queries.
    m_tdm->setParent(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pnlTitle = new QWidget(this);
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    pnlTitle->setFixedHeight(28);
    auto *titleLayout = new QHBoxLayout(pnlTitle);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    SLBTransaction = new QLabel(pnlTitle);
    SLBTransaction->setObjectName(QStringLiteral("SLBTransaction"));
    SLBTransaction->setAlignment(Qt::AlignCenter);
    QFont tf(QStringLiteral("Verdana"));
    tf.setPixelSize(15);
    tf.setBold(true);
    SLBTransaction->setFont(tf);
    titleLayout->addWidget(SLBTransaction);
    SLBCompany = new QLabel(this);
    SLBCompany->setObjectName(QStringLiteral("SLBCompany"));
    SLBCompany->hide();
    m_menubar = new QWidget(this);
    m_menubar->setObjectName(QStringLiteral("menubar"));
    m_menubar->setFixedHeight(22);
    layout->addWidget(pnlTitle);
    layout->addWidget(m_menubar);
    layout->addStretch();
    // The progress panel is not in the layout; it lies over the frames at a fixed place, 2 pixels
    // below the title (28) and tool bar (22), hence 52.
    pnlProgress = new QWidget(this);
    pnlProgress->setObjectName(QStringLiteral("pnlProgress"));
    pnlProgress->setGeometry(0, 52, 502, 24);
    lblProgress = new QLabel(pnlProgress);
    lblProgress->setGeometry(pnlProgress->rect());
    pnlProgress->hide();
    edModel = new QLineEdit(this);
    edModel->setObjectName(QStringLiteral("edModel"));
    edModel->setFixedHeight(24);
    edModel->hide();
    lblModel = new QLabel(this);
    lblModel->setObjectName(QStringLiteral("lblModel"));
    lblModel->setFixedHeight(19);
    lblModel->hide();

    Trace(QStringLiteral("# 1#Creating form"));
    ScaleFormToSkin(this);
    // Only the ini value "t", in either case, turns this on. LoadDefinition lets a script variable
    // of the same name override it.
    MoveOnEnter = ReadIniValue(QStringLiteral("MoveOnEnter")).toLower() == QLatin1String("t");
    OrderListValues = ReadIniValue(QStringLiteral("OrderListValues")).toLower() == QLatin1String("t");
    if (QScreen *s = QGuiApplication::primaryScreen())
        connect(s, &QScreen::availableGeometryChanged, this, &TFRMGenInputForm::WorkAreaChanged);
}

// The document objects are released here by hand, because the order in which members are destroyed
// would follow their declaration and not their dependencies.
TFRMGenInputForm::~TFRMGenInputForm()
{
    FreeDocumentObjects(false);
}

// Opens the option as a new document and returns false when it could not. The steps build on each
// other: ResolveOption may write to the manager, LoadDefinitionValues reads the row ResolveOption
// found, and LoadDefinition needs the manager's evaluator and script. An Exception is shown to the
// user here, so the caller need not report it again.
bool TFRMGenInputForm::OpenOption(const QString &optionName)
{
    try {
        if (!InitManager())
            return false;
        ResolveOption(optionName);
        BuildToolBar();
        // A definition without a transid counts as opened, with a tool bar but no store, approvals
        // or links. Code that runs afterwards must allow for those being null.
        if (TransId.isEmpty())
            return true;
        IsNew = true;
        OptionName = optionName;
        LoadDefinitionValues();
        m_manager->SetTransId(TransId);
        LoadDefinition();
        BindGridRowCommands();
        LoadMatchDefinitions();
        // The store's definition makes every field a variable of the evaluator, empty; the caller's values
        // go back on top, so that the opening script reads what the caller handed even under a field's name.
        RegisterInitialVariables();
        // The numbers come after LoadDefinition, which binds the store to the evaluator, and
        // before the opening script, so that the script runs with them already requested.
        m_manager->ShowNextNumbers(QString(), true);
        m_manager->FireEvent(QString(), QStringLiteral("onformload"));
        // closeEvent refreshes and shows a calling query only when this is true, so a window
        // opened from a query must have it set after the opening.
        FromQuery = false;
        return true;
    } catch (const Exception &e) {
        ShowMessage(e.Message());
        return false;
    }
}

// Creates the manager and wires it to this window. A standard exception on the way becomes one
// general message and a false result, and the caller then deletes the window, which frees whatever
// was made so far.
bool TFRMGenInputForm::InitManager()
{
    try {
        // Although the window is its parent, the manager is deleted explicitly in
        // FreeDocumentObjects, while the objects it refers to can still be detached in order.
        m_manager = new TICManager(this);
        m_manager->OrderListValues = OrderListValues;
        if (TPDM *pdm = TPDM::Instance())
            m_manager->UserCategoryId = int(pdm->CategoryId);
        // The model controls the manager copies for the edits and labels it makes.
        edModel->setFont(QFont(QStringLiteral("Arial"), 8));
        ApplyInputBoxSkin(edModel);
        lblModel->setFont(QFont(QStringLiteral("Arial"), 9));
        SetWidgetColours(lblModel, QColor(), Skin().LabelTextColor);
        m_manager->Skin = &Skin();
        m_manager->ModelEdit = edModel;
        m_manager->ModelLabel = lblModel;
        m_manager->ModelCaption = SLBTransaction;
        m_manager->DataModule = m_tdm;
        m_manager->DatabaseName = m_tdm->DatabaseName();
        m_manager->Window = this;
        // The callbacks capture the window itself. This holds because the manager is deleted
        // before the window is gone.
        m_manager->OnSave = [this] { SaveCurrentDocument(); };
        m_manager->OnScriptRowsRemoved = [this](int frame, int row) { RemoveStoredRows(frame, row); };
        m_manager->OnButtonClick = [this](QObject *sender) { ToolButtonClick(sender); };
        m_manager->OnShowFillGrid = [this](const QString &name, bool fromQuery) { ShowFillGridAction(name, fromQuery ? 1 : 0); };
        m_manager->OnGridExit = [this](QWidget *grid) { GridFrameExit(grid); };
        m_manager->OnInvokeSubForm = [this](int row, const QString &caption, bool same) { InvokeSubForm(row, caption, same); };
        TKorvexEVAL &eval = m_manager->Evaluator();
        eval.RegisterVariable(QStringLiteral("ChildDoc"), u'c', QStringLiteral("F"));
        eval.RegisterVariable(QStringLiteral("recordid"), u'n', QStringLiteral("0"));
        eval.OnLoadData = [this](double id) { return LoadDataFromScript(id); };
        eval.OpenDialog = m_openDialog.get();
        eval.SaveDialog = m_saveDialog.get();
        // The evaluator gets only a plain pointer to the valuer; m_stock owns it.
        // FreeDocumentObjects clears that pointer before it frees the valuer.
        m_stock = std::make_unique<TValueStock>();
        m_stock->OwnerComponent = m_tdm;
        m_stock->DatabaseName = m_tdm->DatabaseName();
        m_stock->Reset(false);
        eval.StockValuer = m_stock.get();
        InstallScriptServices();
        // This first registration serves scripts that run while the screen is being built.
        // OpenOption repeats it once the store's definition has added its fields.
        return RegisterInitialVariables();
    } catch (const std::exception &) {
        ShowMessage(QStringLiteral("Error in initializing the Frames"));
        return false;
    }
}

// Returns false at the first entry without a type; the entries before it stay registered. An empty
// list succeeds. Running it twice with the same list is intended, so it must not change
// InitialVars.
bool TFRMGenInputForm::RegisterInitialVariables()
{
    // Each entry is "name,type~value"; text after a second "~" is not part of the value.
    for (const QString &entry : std::as_const(InitialVars)) {
        const QStringList parts = entry.split(u'~');
        // Only the part before the first "~" is split at commas, so a value may contain them:
        // "Qty,N~1,5" registers Qty with type n and value "1,5".
        const QStringList head = parts.at(0).split(u',');
        const QString type = head.value(1).trimmed();
        if (type.isEmpty()) {
            ShowMessage(QStringLiteral("Error in initializing the Frames"));
            return false;
        }
        // Just the first letter of the type counts, in lower case. An entry without "~" gets an
        // empty value.
        m_manager->Evaluator().RegisterVariable(head.at(0).trimmed(), type.at(0).toLower(), parts.value(1));
    }
    return true;
}

// Looks the option up by its description in TRANSDEFMASTER, then by name in optstructmap, whose
// transid leads back to a TRANSDEFMASTER row. It throws when neither leads to a row. On success
// def is left open on that row for LoadDefinitionValues and LoadDefinition, so nothing may close
// or reuse it in between.
void TFRMGenInputForm::ResolveOption(const QString &optionName)
{
    TQuery *def = m_tdm->Query(QStringLiteral("TransDefMaster"));
    def->Close();
    def->SetSQL(QStringLiteral("Select * from TRANSDEFMASTER where LCase(Trim(transdesc)) = Trim(:pt)"));
    def->ParamByName(QStringLiteral("pt")).SetAsString(optionName.toLower());
    Trace(QStringLiteral("# 2#Firing SQL ") + def->SQL() + QStringLiteral(" param = ") + optionName.toLower());
    def->Open();
    if (!def->Eof()) {
        Caption = def->FieldByName(QStringLiteral("transdesc")).AsString();
        // An empty OptTransId marks an option found by its own description; LoadDefinition then
        // gives the store no option name.
        OptTransId.clear();
    } else {
        bool found = false;
        TQuery *map = m_tdm->Query(QStringLiteral("OptStructMap"));
        try {
            map->Close();
            map->SetSQL(QStringLiteral("Select * from optstructmap where trim(lower(optionname)) = :optionname"));
            map->ParamByName(QStringLiteral("optionname")).SetAsString(optionName.trimmed().toLower());
            map->Open();
        } catch (const Exception &) {
            // A failed read of optstructmap is treated like an option that is not mapped: the
            // closed query fails the Active test below, and the user gets the message naming the
            // option.
            map->Close();
        }
        if (map->Active() && !map->Eof()) {
            def->Close();
            def->SetSQL(QStringLiteral("Select * from TRANSDEFMASTER where LCase(Trim(transid)) = Trim(:pt)"));
            def->ParamByName(QStringLiteral("pt")).SetAsString(map->FieldByName(QStringLiteral("transid")).AsString().toLower());
            def->Open();
            found = !def->Eof();
        }
        if (!found)
            throw Exception(QStringLiteral("Unable to find option ") + optionName);
        // For a mapped option the caption is the option's name, not the description of the
        // definition it shares.
        Caption = map->FieldByName(QStringLiteral("optionname")).AsString();
        m_manager->OptionName = Caption;
        OptTransId = map->FieldByName(QStringLiteral("opttransid")).AsString();
    }
    TransId = def->FieldByName(QStringLiteral("transid")).AsString();
    SubTypeField = Text(def, "SubTypeField");
    Trace(QStringLiteral("# 3#Transid = ") + TransId + QStringLiteral(" OptionName = ") + Caption
          + QStringLiteral(" OptionTransid = ") + OptTransId + QStringLiteral(" Subtypefield = ") + SubTypeField);
}

// The maker lives only for this call, while the buttons it leaves in ToolButtons stay with the
// window. The click handler captures the window and not the maker for that reason.
void TFRMGenInputForm::BuildToolBar()
{
    TMakeToolBar maker;
    maker.Buttons = &ToolButtons;
    maker.HiddenButtons = &MirrorButtons;
    maker.Window = this;
    maker.NoHiddenButtons = Embedded;
    maker.OnButtonClick = [this](QObject *sender) { ToolButtonClick(sender); };
    maker.BuildToolBar(QStringLiteral("transid = :transid"), m_menubar, {{QStringLiteral("transid"), TransId}});
}

// Hands the manager the frame layout from the definition row. This must precede SetTransId in
// OpenOption.
void TFRMGenInputForm::LoadDefinitionValues()
{
    TQuery *def = m_tdm->Query(QStringLiteral("TransDefMaster"));
    m_manager->FrameNames = def->FieldByName(QStringLiteral("FrameNames")).AsString();
    m_manager->FrameCount = int(def->FieldByName(QStringLiteral("FrameCount")).AsInteger());
    m_manager->AsGrids = def->FieldByName(QStringLiteral("AsGrids")).AsString();
    // The window is not shown yet, so the layout is run by hand; otherwise the geometry read below
    // could be stale. At unscaled heights the title covers 0 to 27 and the tool bar 28 to 49, so
    // the frames start at 49 + 2 = 51.
    layout()->activate();
    // Frames start below the tool bar, which sits under the title, so that its buttons stay in sight.
    m_manager->FramesTop = m_menubar->geometry().bottom() + 2;
    m_manager->SubTypeField = SubTypeField;
    // An embedded window lays its screen out in the caller's size; another one in the screen's work area.
    if (Embedded)
        m_manager->WorkArea = QRect(QPoint(0, 0), size());
    m_manager->Evaluator().RegisterVariable(QStringLiteral("TransCaption"), u'c', Caption);
    // A missing column and an empty value both end as "f".
    NoChange = Text(def, "nochange").toLower();
    if (NoChange.isEmpty())
        NoChange = QStringLiteral("f");
    DocDateField = Text(def, "docdatefield");
    Trace(QStringLiteral("# 2#Framenames ") + m_manager->FrameNames + QStringLiteral(" GridString ") + m_manager->AsGrids
          + QStringLiteral(" docdate field ") + DocDateField);
}

// Creates the store and then the objects that work on it: approvals, transfer, links, master
// updates and pictures. Each is given plain pointers to those made earlier, so a new helper
// belongs after what it uses here and before it in FreeDocumentObjects.
void TFRMGenInputForm::LoadDefinition()
{
    TQuery *def = m_tdm->Query(QStringLiteral("TransDefMaster"));
    const QString storeClass = def->FieldByName(QStringLiteral("StoreClass")).AsString().trimmed().toLower();
    // An unknown class refuses the opening by name.
    m_store = CreateStore(storeClass, TransId, m_tdm->DatabaseName());
    m_store->DataModule = m_tdm;
    m_store->TraceHook = [](const QString &line) { Trace(line); };
    // The detailed lines of a load or save are only made while the trace records them.
    m_store->TraceDetail = [] { return TTraceProtocol::Instance().Visible(); };
    m_store->StatusPanel = [this](const QString &text) { lblProgress->setText(text); };
    // A missing column is reported but does not stop the opening; changes are then simply not
    // tracked.
    if (HasColumn(def, "TrackChanges")) {
        m_store->TrackChanges = Text(def, "TrackChanges").toLower() == QLatin1String("t");
    } else {
        ShowMessage(QStringLiteral("TrackChanges FieldName Not found in Transdefmaster"));
        m_store->TrackChanges = false;
    }
    m_store->SaveControlField = Text(def, "SaveControlField");
    if (HasColumn(def, "DeleteControlField"))
        m_store->DeleteControlField = Text(def, "DeleteControlField");
    else
        ShowMessage(QStringLiteral("Add DeleteControlField to transdefmaster"));
    // The caption is passed on only for an option that has an opttransid from optstructmap.
    m_store->OptionName = OptTransId.isEmpty() ? QString() : Caption;
    if (TPDM *pdm = TPDM::Instance())
        m_store->UserName = pdm->UserName;
    m_store->SetTransId(TransId);
    m_store->AsGrids = m_manager->AsGrids;
    LoadSubForms();
    // TableName may list several tables separated by commas; the first is the main one, so
    // "orders,orderlines" gives "orders".
    m_store->SetMainTable(def->FieldByName(QStringLiteral("TableName")).AsString().section(u',', 0, 0));
    m_manager->Evaluator().RegisterVariable(QStringLiteral("ApprovalNo"), u'n', QString::number(m_store->ApprovalLevel));
    m_store->SetSiteNo(int(Current().SiteNo));
    m_approvals = std::make_unique<TApprovalManager>();
    m_approvals->Store = m_store.get();
    m_approvals->DataModule = m_tdm;
    m_approvals->DatabaseName = m_tdm->DatabaseName();
    m_approvals->Evaluator = &m_manager->Evaluator();
    m_approvals->SetTransId(TransId);
    m_transfer = std::make_unique<Tprovidedata>(m_tdm->DatabaseName());
    m_transfer->UseEvaluator(&m_manager->Evaluator());
    m_transfer->SetStore(m_store.get(), m_manager);
    m_transfer->SetTransId(TransId);
    m_links = std::make_unique<TProvideLink>();
    m_links->DataModule = m_tdm;
    m_links->DatabaseName = m_tdm->DatabaseName();
    m_links->SourceStore = m_store.get();
    m_links->SourceApprovals = m_approvals.get();
    // Copied from the store, so the store's user name has to be set before this. It stays at its
    // default without a TPDM instance.
    m_links->UserName = m_store->UserName;
    m_links->StatusPanel = [this](const QString &text) { lblProgress->setText(text); };
    m_links->SetTraceHook([](const QString &line) { Trace(line); });
    m_links->SetSourceTransId(TransId);
    // The commas at both ends let a type be looked up as a whole entry: "Inv,Ord" becomes
    // ",inv,ord,", where ",inv," is found but ",in," is not. An unset list gives ",,".
    m_links->ShowSubFormTypes =
        u',' + m_manager->Evaluator().GetVariable(QStringLiteral("showsubform")).trimmed().toLower() + u',';
    // One map gathers the master updates of the document and of all its link targets, each type's rules once.
    m_mdmap = std::make_unique<TMDMap>();
    m_mdmap->DatabaseName = m_tdm->DatabaseName();
    m_mdmap->DataModule = m_tdm;
    m_mdmap->TraceHook = [](const QString &line) { Trace(line); };
    m_mdmap->UseForStore(*m_store, m_manager->Script());
    for (const auto &target : m_links->Targets)
        m_mdmap->UseForStore(*target->Store, target->TargetScript);
    m_mdmap->TraceDefinitions();
    // The screen's scripts and next numbers work on the window's store.
    m_manager->Evaluator().BindStore(m_store.get());
    m_images = std::make_unique<TImageDB>(m_tdm->DatabaseName(), TransId, m_tdm);
    for (const QPointer<TImageComp> &picture : m_manager->Pictures())
        if (picture) {
            // m_pictureSources owns the adapters and m_images keeps plain pointers to them, so
            // m_images has to be freed first.
            m_pictureSources.push_back(std::make_unique<ImageCompSource>(picture));
            m_images->Controls.append(m_pictureSources.back().get());
        }
    // The script variable wins over the ini setting only when it is "t" or "f"; with another value
    // the setting read in the constructor stands.
    const QString move = m_manager->Evaluator().GetVariable(QStringLiteral("MoveOnEnter")).trimmed().toLower();
    if (move == QLatin1String("t"))
        MoveOnEnter = true;
    else if (move == QLatin1String("f"))
        MoveOnEnter = false;
    ApplyShowSubForm();
    m_dbCall = std::make_unique<TDbCall>();
    if (TPDM *pdm = TPDM::Instance())
        m_dbCall->DataModule = pdm;
    m_dbCall->DatabaseName = m_tdm->DatabaseName();
}

// Adds the frames of type "s" to the store. An error in the query or in adding the frames is shown
// as a message and the opening goes on. The query is left open until FreeDocumentObjects closes
// it.
void TFRMGenInputForm::LoadSubForms()
{
    TQuery *subForms = m_manager->GetNamedQuery(QStringLiteral("SubFormdef"));
    try {
        subForms->Close();
        subForms->SetSQL(QStringLiteral("select * from SUBFORMDEF where (LCase(frametype)='s') and LCase(transid) = :t"));
        subForms->ParamByName(QStringLiteral("t")).SetAsString(TransId.toLower());
        subForms->Open();
        AddSubFrames(*m_store, *subForms);
    } catch (const Exception &) {
        ShowMessage(QStringLiteral("Subformdef table definition needs to be updated"));
    }
}

void TFRMGenInputForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window restored by the window system is shown again, not opened again.
    if (event->spontaneous())
        return;
    const TSkin &skin = Skin();
    SetRoleColour(this, QPalette::Window, skin.FormColor);
    SetWidgetColours(pnlTitle, skin.TitleBarColor, Qt::white);
    SetWidgetColours(m_menubar, skin.ToolBarColor);
    SetWidgetColours(pnlProgress, skin.ToolBarColor);
    // This runs on each show by the program, before the m_shownOnce test, so a window shown again
    // after the work area changed while it was hidden is fitted anew.
    if (!Embedded)
        FitToWorkArea(this);
    SLBCompany->setText(Current().CompanyName);
    // The main bar hides its windows when it is minimised and shows them again when restored: a later show keeps
    // the screen as it stands, unsaved values and focus included.
    if (m_shownOnce)
        return;
    // Set before the document is prepared, so that a further show event raised meanwhile does not
    // prepare it twice.
    m_shownOnce = true;
    ApplyShowSubForm();
    // The currency list, then the new document's currency or the stored document a drill-down window was given.
    PrepareShownDocument();
    Trace(QStringLiteral("#level=1#"));
    if (IsNew)
        ShowDateDefaults();
    if (m_manager)
        m_manager->FocusFirstField();
}

void TFRMGenInputForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The event also comes when the window loses activation, hence the isActiveWindow test.
    // Removing and registering again renews the window's entry with its current title; false keeps
    // the removal from closing the entry by way of the main window's CloseOpenWindow.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !Embedded) {
        UnregisterWindow(this, false);
        RegisterWindow(this, SLBTransaction->text().trimmed(), m_menubar);
    }
}

void TFRMGenInputForm::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    // The mouse over the window narrows the menu explorer, which would otherwise cover the window's left side.
    if (!Embedded)
        if (TKorvexForm *main = TKorvexForm::Instance())
            if (TfmBackGround *explorer = main->Explorer())
                explorer->CollapseExplorer(this);
}

void TFRMGenInputForm::WorkAreaChanged()
{
    // A hidden window is skipped, as showEvent fits it when it is next shown.
    if (!Embedded && isVisible())
        FitToWorkArea(this);
}

// Every way of closing ends here. m_changesSettled is read and reset in one step, so an answer
// given in CloseWindow counts for a single close and a later one asks again.
void TFRMGenInputForm::closeEvent(QCloseEvent *event)
{
    // Closed by the window system or by the program's end: unsaved changes are asked about first.
    if (!std::exchange(m_changesSettled, false) && !ChangesSettled()) {
        // Ignoring the event keeps the window open with its document untouched, which is why
        // nothing is dropped or unregistered before this point.
        event->ignore();
        return;
    }
    DropGatheredMasters();
    if (!Embedded)
        UnregisterWindow(this, true);
    // The query is refreshed before it is shown, and DocumentChanged tells the refresh whether the
    // document was altered. Either hook may be unset.
    if (FromQuery && CallerQuery) {
        if (const auto &refresh = EntryHooks::Instance().RefreshAfterDocument)
            refresh(CallerQuery, DocumentChanged);
        if (const auto &show = EntryHooks::Instance().ShowQueryWindow)
            show(CallerQuery);
    }
    event->accept();
}

void TFRMGenInputForm::CloseWindow()
{
    // With unsaved changes their question replaces the confirmation.
    if (HasUnsavedChanges()) {
        if (!ChangesSettled())
            return;
    } else if (MessageDlg(QStringLiteral("Do you want to close?"), TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes) {
        return;
    }
    // Tells closeEvent that the user has already answered, so that close() does not ask a second
    // time.
    m_changesSettled = true;
    close();
}

// Frees in reverse of use: the evaluator lets go of the store first, then the helpers go, then the
// store itself. Members not yet made are passed over, so it also serves an opening that failed
// halfway, and a second call finds nothing to do. rebuild is only passed on to the manager's
// ReleaseScreen.
void TFRMGenInputForm::FreeDocumentObjects(bool rebuild)
{
    m_dbCall.reset();
    if (m_manager)
        m_manager->Evaluator().BindStore(nullptr);
    m_transfer.reset();
    m_images.reset();
    m_pictureSources.clear();
    m_links.reset();
    m_approvals.reset();
    m_store.reset();
    m_mdmap.reset();
    if (m_manager)
        m_manager->Evaluator().StockValuer = nullptr;
    m_stock.reset();
    // FindQuery is used with a null test, since a window that failed early may have no such query.
    if (TQuery *q = m_tdm ? m_tdm->FindQuery(QStringLiteral("SubFormdef")) : nullptr)
        q->Close();
    if (m_manager) {
        m_manager->ReleaseScreen(rebuild);
        delete m_manager;
        // Cleared because the tests for a null manager here and in showEvent rely on it.
        m_manager = nullptr;
    }
}

TFRMGenInputForm *OpenEntryDocument(const QString &optionName, bool embedded, int top, const QStringList &initialVars,
                                    int width, int height, int left)
{
    return OpenEntryDocumentAs([](TTDM *dm) { return new TFRMGenInputForm(dm); }, optionName, embedded, top,
                               initialVars, width, height, left);
}

// The create function lets a caller open a derived window by the same steps. The returned window
// is not shown yet; showing it is left to the caller. Null means the opening failed and the window
// is already deleted.
TFRMGenInputForm *OpenEntryDocumentAs(const std::function<TFRMGenInputForm *(TTDM *)> &create, const QString &optionName,
                                      bool embedded, int top, const QStringList &initialVars, int width, int height,
                                      int left)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString database = TPDM::Instance() ? TPDM::Instance()->DatabaseName : QStringLiteral("KorvexPDM");
    // The new data module belongs to the window from its constructor on, so deleting the window
    // deletes it too.
    TFRMGenInputForm *window = create(new TTDM(database));
    // Embedded must be set before OpenOption, which reads it for the tool bar's hidden buttons and
    // for the work area. The same goes for the geometry below, whose size becomes the manager's
    // work area.
    window->Embedded = embedded;
    if (embedded) {
        window->setWindowFlag(Qt::FramelessWindowHint, false);
        window->setWindowFlag(Qt::Dialog);
        window->setGeometry(left, top, width, height);
    }
    // Has to be in place before OpenOption, since InitManager registers these variables right
    // after creating the evaluator's services.
    window->InitialVars = initialVars;
    const bool opened = window->OpenOption(optionName);
    QApplication::restoreOverrideCursor();
    if (!opened) {
        // The window was never shown or registered, so it is deleted directly instead of being
        // closed; closeEvent, with its questions and query refresh, does not run.
        delete window;
        g_newest = nullptr;
        return nullptr;
    }
    // The option name serves as the first caption; changeEvent replaces it with the title's text
    // when the window is activated. Embedded windows stay out of the list.
    if (!embedded)
        RegisterWindow(window, optionName, window->ToolBar());
    g_newest = window;
    return window;
}

// Returns null before the first opening, after a failed one and once the newest window has been
// destroyed.
TFRMGenInputForm *NewestEntryWindow()
{
    return g_newest;
}

void RegisterEntryHandlers()
{
    // Options opened through the dispatcher are never embedded, so position and size are passed as
    // zeros and not used. A null window needs no message here, as the opening has shown its own.
    RegisterOptionHandler(QStringLiteral("OpenEntryDocument"), [](const QString &optionName) {
        if (TFRMGenInputForm *window = OpenEntryDocument(optionName, false, 0, {}, 0, 0, 0))
            window->show();
    });
}

#include "moc_uGenInputForm.cpp"
